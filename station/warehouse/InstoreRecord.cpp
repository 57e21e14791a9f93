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
    m_orderNo = m_record.header().value(orderKey).toString();
    for (const QJsonObject &entry : entries)
        packs.append(QSharedPointer<PackModel>::create(entry));
    return true;
}

QString InstoreRecord::chooseToBook(const QList<QSharedPointer<PackModel>> &packs,
                                    QList<QSharedPointer<PackModel>> &chosen) const
{
    QSet<QString> numbers;
    QSet<QString> waiting;
    for (const QSharedPointer<PackModel> &pack : packs) {
        numbers.insert(pack->packNo);
        if (pack->packState == 1)
            waiting.insert(pack->packNo);
    }
    QList<QSharedPointer<PackModel>> books;
    for (const QJsonObject &entry : m_record.entries()) {
        const QString packNo = entry.value(QLatin1String("packNo")).toString();
        const QString where = m_record.sourceOf(packNo);
        if (!numbers.contains(packNo))
            return where + QLatin1Char(' ') + tr("包%1不属于订单%2").arg(packNo, m_orderNo);
        if (!waiting.contains(packNo))
            continue;
        // The file's own state does not count: the order says the pack waits, so booked it
        // would be stored at this location and time.
        const QString area = entry.value(QLatin1String("storeArea")).toString().trimmed();
        const QString date = entry.value(QLatin1String("storeDate")).toString();
        if (area.isEmpty())
            return where + QLatin1Char(' ') + tr("包%1没有库位，不能入库").arg(packNo);
        if (!QDateTime::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            return where + QLatin1Char(' ') + tr("包%1的入库时间“%2”不是时间，不能入库").arg(packNo, date);
        // Booked as checked: the place and time without the spacing around them.
        const auto book = QSharedPointer<PackModel>::create(entry);
        book->storeArea = area;
        book->storeDate = date.trimmed();
        books.append(book);
    }
    chosen = books;
    return QString();
}
