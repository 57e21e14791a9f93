/*
 * Keeps a list of orders and their file keys as one JSON file that is read and written whole. load
 * sorts the file into absent, usable or failed, find scans the loaded array, and record loads,
 * swaps or appends one entry and writes everything back. Nothing is held in memory between calls,
 * so each call works on the file as it then stands, and an array loaded earlier does not show a
 * later record.
 */
#include "OrderKeyCache_p.h"
#include "common/NestingDepth.h"

#include "PlatformLog.h"
#include "common/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace dbg::orderkeys {

bool load(const QString &path, QJsonArray *entries, bool *present, QString *error)
{
    *entries = QJsonArray();
    *present = false;
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument doc = velmor::jsonFromOutside(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The time down to milliseconds keeps the names of several damaged files apart, as
        // QFile::rename does not overwrite an existing one.
        const QString aside = path + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        qCWarning(lcPlatform).noquote() << "order key cache does not parse (" + parseError.errorString()
                + "), set aside as" << aside;
        if (!QFile::rename(path, aside)) {
            *error = parseError.errorString();
            return false;
        }
        // `present` is still false here, so the caller goes on as if there had been no cache.
        return true;
    }
    *present = true;
    *entries = doc.object().value(QLatin1String("orderInfo")).toArray();
    return true;
}

QJsonObject find(const QJsonArray &entries, const QString &orderNo)
{
    for (const QJsonValue &v : entries) {
        const QJsonObject entry = v.toObject();
        if (entry.value(QLatin1String("orderNo")).toString() == orderNo)
            return entry;
    }
    return QJsonObject();
}

bool record(const QString &path, const QJsonObject &entry, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QJsonArray entries;
    bool present = false;
    // A file that cannot be read or set aside stops here, before the write could replace it.
    if (!load(path, &entries, &present, error))
        return false;
    const QString orderNo = entry.value(QLatin1String("orderNo")).toString();
    bool replaced = false;
    for (int i = 0; i < entries.size() && !replaced; ++i) {
        if (entries.at(i).toObject().value(QLatin1String("orderNo")).toString() == orderNo) {
            entries.replace(i, entry);
            replaced = true;
        }
    }
    if (!replaced)
        entries.append(entry);
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("orderInfo"), entries}}).toJson(QJsonDocument::Indented);
    return velmor::writeFileAtomically(path, data, error);
}

} // namespace dbg::orderkeys
