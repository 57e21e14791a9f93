/*
 * Turns the bytes of packages.json into two maps that share the pack ID as key, the packs and
 * their part IDs, and turns the maps back into bytes, without opening the file itself.
 */
#include "LocalDataProxy_p.h"
#include "RecordShape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace localpackages {

// Both maps are built in locals and handed over only after the whole array has been read, so a
// refused file leaves the caller's maps as they were.
bool parse(const QByteArray &bytes, Packs &packs, PartIds &partIds, QString *reason)
{
    const RecordShape shape = RecordShape::arrayOf(
        RecordShape::pack()
            .required(QStringLiteral("packID"), RecordShape::key())
            .optional(QStringLiteral("partIDs"), RecordShape::arrayOf(RecordShape::text())));
    QJsonDocument doc;
    if (!RecordShape::read(bytes, shape, &doc, reason))
        return false;
    Packs read;
    PartIds ids;
    const QJsonArray list = doc.array();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        auto pack = QSharedPointer<PackModel>::create(object);
        // A later pack of the same ID replaces the earlier one; its part IDs add up.
        read.insert(pack->packID, pack);
        // A pack without partIDs reads as an empty array here and gets no entry in ids.
        for (const QJsonValue &id : object.value(QLatin1String("partIDs")).toArray())
            ids[pack->packID].append(id.toString());
    }
    packs = read;
    partIds = ids;
    return true;
}

QByteArray serialize(const Packs &packs, const PartIds &partIds)
{
    QJsonArray list;
    for (auto it = packs.cbegin(); it != packs.cend(); ++it) {
        QJsonObject object = packModelToJson(*it.value());
        // A pack with no entry in partIds is written with an empty array.
        object.insert(QStringLiteral("partIDs"), QJsonArray::fromStringList(partIds.value(it.key())));
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

} // namespace localpackages
