#include "InstoreRecord.h"

#include "BaseFolder.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

namespace {

const QString orderKey = QStringLiteral("instoreOrderNo");

QString tr(const char *text)
{
    return QCoreApplication::translate("MyInStorage2", text);
}

// Every entry was written whole (packModelToJson): one without its location or inbound time is
// damaged, not a pack stored nowhere.
RecordShape entryShape()
{
    return RecordShape::pack()
        .required(QStringLiteral("packNo"), RecordShape::key())
        .required(QStringLiteral("storeArea"), RecordShape::text())
        .required(QStringLiteral("storeDate"), RecordShape::text());
}

} // namespace

InstoreRecord::InstoreRecord(QString &orderNo, QString &recordFile, QString &errorText)
    : PageRunRecord(QStringLiteral("instorePackes"), RecordShape::object().required(orderKey, RecordShape::key()),
                    entryShape(), recordFile, errorText)
    , m_orderNo(orderNo)
{
}

bool InstoreRecord::create(const PackModel &pack)
{
    if (m_orderNo.isEmpty())
        return fail(tr("当前订单号不能为空！"));
    const QString stem =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_')
        + velmor::orderPathName(m_orderNo);
    return PageRunRecord::create(Velmor::basePath(QStringLiteral("temp/localInstore")), stem,
                                 QJsonObject{{orderKey, m_orderNo}}, packModelToJson(pack),
                                 tr("创建本地入库断点记录文件 %1 失败!"));
}

bool InstoreRecord::update(const PackModel &pack, bool remove)
{
    if (m_orderNo.isEmpty())
        return fail(tr("当前订单号不能为空！"));
    if (fileMissing()) {
        // Nothing to take a pack out of; a pack to add starts a new record.
        if (!remove)
            return create(pack);
        m_lastWriteOk = true;
        return true;
    }
    if (!open(tr("本地入库断点记录文件打开失败!")))
        return m_lastWriteOk = false;
    const QString fileOrder = m_record.header().value(orderKey).toString();
    if (fileOrder != m_orderNo)
        return fail(tr("本地入库断点记录文件订单号 %1 与当前订单号不一致!").arg(fileOrder));
    return change(packModelToJson(pack), pack.packNo, remove, tr("写入本地入库断点记录文件 %1 失败!"));
}

void InstoreRecord::followOrder()
{
    // A file that cannot be read is reported by the next write, as before.
    if (fileMissing() || !open(tr("本地入库断点记录文件打开失败!")))
        return;
    if (m_record.header().value(orderKey).toString() == m_orderNo)
        return;
    m_record.close();
    m_recordFile.clear();
}

bool InstoreRecord::read(QList<QSharedPointer<PackModel>> &packs)
{
    m_record.close();
    if (!open(tr("本地入库断点记录文件打开失败!")))
        return false;
    const QList<QJsonObject> entries = m_record.entries();
    // A pack the run chose (the back end has not stored it yet) is restored as chosen, with
    // its location and time: without them it would be stored nowhere.
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject &entry = entries.at(i);
        if (entry.value(QLatin1String("packState")).toInt() >= 2)
            continue;
        for (const char *key : {"storeArea", "storeDate"}) {
            if (entry.value(QLatin1String(key)).toString().trimmed().isEmpty()) {
                m_record.close();
                m_errorText = QCoreApplication::translate("RecordShape", "记录文件格式错误：%1 应为%2")
                                  .arg(QStringLiteral("instorePackes[%1].%2").arg(i).arg(QLatin1String(key)),
                                       QCoreApplication::translate("RecordShape", "非空文本"));
                return false;
            }
        }
    }
    m_orderNo = m_record.header().value(orderKey).toString();
    for (const QJsonObject &entry : entries)
        packs.append(QSharedPointer<PackModel>::create(entry));
    return true;
}

QString InstoreRecord::packOutsideOrder(const QList<QSharedPointer<PackModel>> &packs) const
{
    QSet<QString> numbers;
    for (const QSharedPointer<PackModel> &pack : packs)
        numbers.insert(pack->packNo);
    for (const QJsonObject &entry : m_record.entries()) {
        const QString packNo = entry.value(QLatin1String("packNo")).toString();
        if (!numbers.contains(packNo))
            return m_record.sourceOf(packNo) + QLatin1Char(' ') + tr("包%1不属于订单%2").arg(packNo, m_orderNo);
    }
    return QString();
}
