/*
 * Stores the moves of an outbound run as JSON entries and reads them back to resume it. The class
 * supplies the record's two shapes, a check that ties each entry to the run's orders, the file
 * name and the error texts; PageRunRecord does the file work. update() is the usual way in: it
 * falls back to create() when there is no file, and otherwise opens the record and changes one
 * pack's entry. The keys written here, the shapes and the keys read() asks for must stay in step.
 */
#include "DeliveryRecord.h"

#include "BaseFolder.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>

namespace {

// Looks texts up in the page's translation context, since this class has none of its own; a
// different context string would miss the existing translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("MyOutStorage2", text);
}

QJsonObject entryObject(const OutStorePackRecord &entry)
{
    return QJsonObject{{QStringLiteral("isDelivery"), entry.state},
                       {QStringLiteral("packNo"), entry.packNo},
                       {QStringLiteral("orderNo"), entry.orderNo},
                       {QStringLiteral("deliveryDate"), entry.deliveryDate}};
}

// The header needs a list of orders, each an object with its own "orderNo", because runCheck()
// compares every entry against that list.
RecordShape headerShape()
{
    const RecordShape order = RecordShape::object().required(QStringLiteral("orderNo"), RecordShape::key());
    return RecordShape::object().required(QStringLiteral("loadOrders"), RecordShape::arrayOf(order));
}

// A move is taken out again with its order and time: an entry without them is damaged.
RecordShape entryShape()
{
    // The state is optional because read() doesn't use it, while the other three fields are what a
    // resumed move is rebuilt from.
    return RecordShape::object()
        .optional(QStringLiteral("isDelivery"), RecordShape::text())
        .required(QStringLiteral("packNo"), RecordShape::key())
        .required(QStringLiteral("orderNo"), RecordShape::key())
        .required(QStringLiteral("deliveryDate"), RecordShape::key());
}

// A move belongs to one of the run's orders: another order's pack would be moved out of a
// run that never loaded it.
QString runCheck(const QJsonObject &header, const QJsonObject &entry)
{
    // An empty result accepts the entry; the message names the pack and its order. With run orders
    // A and B, an entry of order C matches neither and is refused.
    const QString orderNo = entry.value(QStringLiteral("orderNo")).toString();
    for (const QJsonValue &o : header.value(QStringLiteral("loadOrders")).toArray()) {
        if (o.toObject().value(QStringLiteral("orderNo")).toString() == orderNo)
            return QString();
    }
    return tr("包%1属于订单%2，不在本次出库的订单中").arg(entry.value(QStringLiteral("packNo")).toString(), orderNo);
}

} // namespace

DeliveryRecord::DeliveryRecord(QString &recordFile, QString &errorText)
    : PageRunRecord(QStringLiteral("outStorePackes"), headerShape(), entryShape(), recordFile, errorText, runCheck)
{
}

bool DeliveryRecord::create(const OutStorePackRecord &entry, const QStringList &runOrders)
{
    // The name ends in the number of run orders: a pack moved in a run of three orders gives a
    // name ending in "_3".
    const QString stem = QStringLiteral("%1_%2_%3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
                                  velmor::orderPathName(entry.orderNo), QString::number(runOrders.size()));
    QStringList sorted = runOrders;
    sorted.sort();
    QJsonArray orders;
    for (const QString &orderNo : qAsConst(sorted))
        orders.append(QJsonObject{{QStringLiteral("orderNo"), orderNo}});
    return PageRunRecord::create(Velmor::basePath(QStringLiteral("temp/localDelivery")), stem,
                                 QJsonObject{{QStringLiteral("loadOrders"), orders}}, entryObject(entry),
                                 tr("创建本地出库断点记录文件 %1 失败!"));
}

bool DeliveryRecord::update(const OutStorePackRecord &entry, bool remove, const QStringList &runOrders)
{
    if (fileMissing()) {
        // Nothing to take a pack out of; a pack moved out starts a new record.
        if (!remove)
            return create(entry, runOrders);
        m_lastWriteOk = true;
        return true;
    }
    // The assignment is intended: a failed open counts as a failed write, and the same false is
    // returned.
    if (!open(tr("本地出库断点记录文件打开失败!")))
        return m_lastWriteOk = false;
    return change(entryObject(entry), entry.packNo, remove, tr("写入本地出库断点记录文件 %1 失败!"));
}

bool DeliveryRecord::read(QStringList &orders, QList<OutStorePackRecord> &entries)
{
    m_record.close();
    if (!open(tr("本地出库断点记录文件打开失败!")))
        return false;
    // Both lists are appended to, not cleared, so the caller passes empty ones to get just this
    // record.
    for (const QJsonValue &o : m_record.header().value(QStringLiteral("loadOrders")).toArray())
        orders.append(o.toObject().value(QStringLiteral("orderNo")).toString());
    for (const QJsonObject &e : m_record.entries()) {
        OutStorePackRecord entry;
        entry.packNo = e.value(QStringLiteral("packNo")).toString();
        entry.orderNo = e.value(QStringLiteral("orderNo")).toString();
        entry.deliveryDate = e.value(QStringLiteral("deliveryDate")).toString();
        entries.append(entry);
    }
    return true;
}
