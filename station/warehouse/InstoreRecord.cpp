#include "InstoreRecord.h"

#include "BaseFolder.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

const QString orderKey = QStringLiteral("instoreOrderNo");

QString tr(const char *text)
{
    return QCoreApplication::translate("MyInStorage2", text);
}

} // namespace

InstoreRecord::InstoreRecord(QString &orderNo, QString &recordFile, QString &errorText)
    : PageRunRecord(QStringLiteral("instorePackes"), RecordShape::object().required(orderKey, RecordShape::key()),
                    RecordShape::pack().required(QStringLiteral("packNo"), RecordShape::key()), recordFile, errorText)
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
    m_orderNo = m_record.header().value(orderKey).toString();
    for (const QJsonObject &entry : m_record.entries())
        packs.append(QSharedPointer<PackModel>::create(entry));
    return true;
}
