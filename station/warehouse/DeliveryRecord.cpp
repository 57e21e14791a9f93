#include "DeliveryRecord.h"

#include "BaseFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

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

} // namespace

DeliveryRecord::DeliveryRecord(QString &recordFile, QString &errorText)
    : m_recordFile(recordFile)
    , m_errorText(errorText)
    , m_record(QStringLiteral("outStorePackes"))
{
}

bool DeliveryRecord::fail(const QString &text)
{
    m_errorText = text;
    m_lastWriteOk = false;
    return false;
}

bool DeliveryRecord::create(const OutStorePackRecord &entry, const QStringList &runOrders)
{
    const QString folder = Velmor::basePath(QStringLiteral("temp/localDelivery"));
    const QString stem = QStringLiteral("%1_%2_%3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
                                  entry.orderNo, QString::number(runOrders.size()));
    // The order number is one file-name component; a second run in the same second gets its own name.
    const QString path = PackRunRecord::newRecordPath(folder, stem);
    m_recordFile = path.isEmpty() ? folder + QLatin1Char('/') + stem + QStringLiteral(".json") : path;
    QStringList sorted = runOrders;
    sorted.sort();
    QJsonArray orders;
    for (const QString &orderNo : qAsConst(sorted))
        orders.append(QJsonObject{{QStringLiteral("orderNo"), orderNo}});
    QString error;
    if (path.isEmpty()
        || !m_record.create(path, QJsonObject{{QStringLiteral("loadOrders"), orders}}, entryObject(entry), &error)) {
        qWarning().noquote() << "outbound record" << m_recordFile << "not created:" << error;
        return fail(tr("创建本地出库断点记录文件 %1 失败!").arg(m_recordFile));
    }
    m_lastWriteOk = true;
    return true;
}

bool DeliveryRecord::open()
{
    if (m_record.isOpen() && m_record.path() == m_recordFile)
        return true;
    if (!QFile(m_recordFile).open(QIODevice::ReadOnly)) {
        m_errorText = tr("本地出库断点记录文件打开失败!");
        return false;
    }
    QString error;
    if (!m_record.load(m_recordFile, &error)) {
        m_errorText = error;
        return false;
    }
    return true;
}

bool DeliveryRecord::update(const OutStorePackRecord &entry, bool remove, const QStringList &runOrders)
{
    const QFileInfo file(m_recordFile);
    if (m_recordFile.isEmpty() || !file.exists() || file.size() == 0) {
        // Nothing to take a pack out of; a pack moved out starts a new record.
        if (remove) {
            m_lastWriteOk = true;
            return true;
        }
        return create(entry, runOrders);
    }
    if (!open()) {
        m_lastWriteOk = false;
        return false;
    }
    QString error;
    const bool ok = remove ? m_record.drop(entry.packNo, &error) : m_record.put(entryObject(entry), &error);
    if (!ok)
        return fail(tr("写入本地出库断点记录文件 %1 失败!").arg(m_recordFile) + QLatin1Char(' ') + error);
    m_lastWriteOk = true;
    return true;
}

bool DeliveryRecord::read(QStringList &orders, QList<OutStorePackRecord> &entries)
{
    m_record.close();
    if (!open())
        return false;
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

bool DeliveryRecord::flush()
{
    QString error;
    if (m_record.flush(&error))
        return true;
    qWarning().noquote() << "outbound record" << m_record.path() << "not rewritten:" << error
                         << "(its journal keeps the changes)";
    return false;
}

void DeliveryRecord::close()
{
    m_record.close();
}
