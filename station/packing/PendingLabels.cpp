/*
 * Keeps one small JSON file per order, listing the packs whose labels are still to be printed.
 * Nothing is cached in the object: adding and removing both read the file, change the list and
 * write it back whole. If the read fails they stop before writing, so an unreadable record is
 * never overwritten.
 */
#include "PendingLabels.h"

#include "BaseFolder.h"
#include "common/AtomicFile.h"
#include "common/NestingDepth.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString orderKey = QStringLiteral("orderNo");
const QString packsKey = QStringLiteral("packNos");
constexpr qint64 largestFile = 4 * 1024 * 1024;

} // namespace

PendingLabels::PendingLabels(const QString &orderNo)
    : m_orderNo(orderNo)
    , m_path(Velmor::basePath(QStringLiteral("temp/labelsPending")) + QLatin1Char('/') + velmor::orderPathName(orderNo)
             + QStringLiteral(".json"))
{
}

bool PendingLabels::read(QStringList *packNos, QString *error) const
{
    packNos->clear();
    QFile file(m_path);
    // No file means that no label is owed, which is a valid empty list and not an error.
    if (!file.exists())
        return true;
    const auto refuse = [&](const QString &why) {
        *error = QDir::toNativeSeparators(m_path) + QLatin1Char(' ') + why;
        return false;
    };
    // Checked before opening, so an oversized file is not loaded into memory.
    if (file.size() > largestFile)
        return refuse(QCoreApplication::translate("PendingLabels", "文件过大"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    QJsonParseError parse;
    const QJsonDocument doc = velmor::jsonFromOutside(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        return refuse(parse.errorString());
    const QJsonObject object = doc.object();
    // The order number inside the file must match as well, so a record copied or renamed from
    // another order is refused.
    if (!doc.isObject() || object.value(orderKey).toString() != m_orderNo || !object.value(packsKey).isArray())
        return refuse(QCoreApplication::translate("PendingLabels", "不是订单%1的待打印标签记录").arg(m_orderNo));
    const QJsonArray packs = object.value(packsKey).toArray();
    for (int i = 0; i < packs.size(); ++i) {
        // One bad entry rejects the whole record: the numbers collected so far are dropped, and
        // the error names the position, such as packNos[2].
        if (!packs.at(i).isString() || packs.at(i).toString().isEmpty()) {
            packNos->clear();
            return refuse(QStringLiteral("%1[%2]").arg(packsKey).arg(i));
        }
        packNos->append(packs.at(i).toString());
    }
    return true;
}

bool PendingLabels::add(const QStringList &packNos, QStringList *added, QString *error)
{
    added->clear();
    QStringList packs;
    if (!read(&packs, error))
        return false;
    // With A and B held, adding B, C, C names only C in `added` and writes A, B, C.
    for (const QString &packNo : packNos)
        if (!packs.contains(packNo) && !added->contains(packNo))
            added->append(packNo);
    if (added->isEmpty())
        return true;
    if (write(packs + *added, error))
        return true;
    // Nothing was stored, so `added` must not name packs the file does not hold.
    added->clear();
    return false;
}

bool PendingLabels::remove(const QStringList &packNos, QString *error)
{
    QStringList packs;
    if (!read(&packs, error))
        return false;
    const int before = int(packs.size());
    for (const QString &packNo : packNos)
        packs.removeAll(packNo);
    // An unchanged size means none of the numbers were held, and the file is not rewritten.
    return packs.size() == before || write(packs, error);
}

bool PendingLabels::write(const QStringList &packNos, QString *error)
{
    // An empty list is stored as no file at all; a file that is already gone counts as success.
    if (packNos.isEmpty()) {
        if (!QFile::exists(m_path) || QFile::remove(m_path))
            return true;
        *error = QDir::toNativeSeparators(m_path) + QLatin1Char(' ')
            + QCoreApplication::translate("PendingLabels", "无法删除");
        return false;
    }
    // The result is not checked here; if the folder cannot be made, the write below fails and
    // reports it.
    QDir().mkpath(QFileInfo(m_path).path());
    const QJsonObject object{{orderKey, m_orderNo}, {packsKey, QJsonArray::fromStringList(packNos)}};
    QString why;
    if (velmor::writeFileAtomically(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact), &why))
        return true;
    *error = QDir::toNativeSeparators(m_path) + QLatin1Char(' ') + why;
    return false;
}
