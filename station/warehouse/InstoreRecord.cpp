#include "InstoreRecord.h"

#include "BaseFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

const QString orderKey = QStringLiteral("instoreOrderNo");

QString tr(const char *text)
{
    return QCoreApplication::translate("MyInStorage2", text);
}

} // namespace

InstoreRecord::InstoreRecord(QString &orderNo, QString &recordFile, QString &errorText)
    : m_orderNo(orderNo)
    , m_recordFile(recordFile)
    , m_errorText(errorText)
    , m_record(QStringLiteral("instorePackes"))
{
}

bool InstoreRecord::fail(const QString &text)
{
    m_errorText = text;
    m_lastWriteOk = false;
    return false;
}

bool InstoreRecord::create(const PackModel &pack)
{
    if (m_orderNo.isEmpty())
        return fail(tr("当前订单号不能为空！"));
    const QString folder = Velmor::basePath(QStringLiteral("temp/localInstore"));
    const QString stem =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') + m_orderNo;
    // The order number is one file-name component; a second run in the same second gets its own name.
    const QString path = PackRunRecord::newRecordPath(folder, stem);
    m_recordFile = path.isEmpty() ? folder + QLatin1Char('/') + stem + QStringLiteral(".json") : path;
    QString error;
    if (path.isEmpty() || !m_record.create(path, QJsonObject{{orderKey, m_orderNo}}, packModelToJson(pack), &error)) {
        qWarning().noquote() << "inbound record" << m_recordFile << "not created:" << error;
        return fail(tr("创建本地入库断点记录文件 %1 失败!").arg(m_recordFile));
    }
    m_lastWriteOk = true;
    return true;
}

bool InstoreRecord::open()
{
    if (m_record.isOpen() && m_record.path() == m_recordFile)
        return true;
    if (!QFile(m_recordFile).open(QIODevice::ReadOnly)) {
        m_errorText = tr("本地入库断点记录文件打开失败!");
        return false;
    }
    QString error;
    if (!m_record.load(m_recordFile, &error)) {
        m_errorText = error;
        return false;
    }
    return true;
}

bool InstoreRecord::update(const PackModel &pack, bool remove)
{
    if (m_orderNo.isEmpty())
        return fail(tr("当前订单号不能为空！"));
    const QFileInfo file(m_recordFile);
    if (m_recordFile.isEmpty() || !file.exists() || file.size() == 0) {
        // Nothing to take a pack out of; a pack to add starts a new record.
        if (remove) {
            m_lastWriteOk = true;
            return true;
        }
        return create(pack);
    }
    if (!open()) {
        m_lastWriteOk = false;
        return false;
    }
    const QString fileOrder = m_record.header().value(orderKey).toString();
    if (fileOrder != m_orderNo)
        return fail(tr("本地入库断点记录文件订单号 %1 与当前订单号不一致!").arg(fileOrder));
    QString error;
    const bool ok = remove ? m_record.drop(pack.packNo, &error) : m_record.put(packModelToJson(pack), &error);
    if (!ok)
        return fail(tr("写入本地入库断点记录文件 %1 失败!").arg(m_recordFile) + QLatin1Char(' ') + error);
    m_lastWriteOk = true;
    return true;
}

bool InstoreRecord::read(QList<QSharedPointer<PackModel>> &packs)
{
    m_record.close();
    if (!open())
        return false;
    m_orderNo = m_record.header().value(orderKey).toString();
    for (const QJsonObject &entry : m_record.entries())
        packs.append(QSharedPointer<PackModel>::create(entry));
    return true;
}

bool InstoreRecord::flush()
{
    QString error;
    if (m_record.flush(&error))
        return true;
    qWarning().noquote() << "inbound record" << m_record.path() << "not rewritten:" << error
                         << "(its journal keeps the changes)";
    return false;
}

void InstoreRecord::close()
{
    m_record.close();
}
