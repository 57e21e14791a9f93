#include "LocalDataProxy_p.h"
#include "common/NestingDepth.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace localpackages {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LocalDataProxy", text);
}

} // namespace

bool parse(const QByteArray &bytes, Packs &packs, PartIds &partIds, QString *reason)
{
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *reason = error.errorString();
        return false;
    }
    if (!doc.isArray()) {
        *reason = tr("内容不是包件列表");
        return false;
    }
    Packs read;
    PartIds ids;
    const QJsonArray list = doc.array();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject object = list.at(i).toObject();
        auto pack = QSharedPointer<PackModel>::create(object);
        if (!list.at(i).isObject() || pack->packID.isEmpty()) {
            *reason = tr("第%1个包件无效").arg(i + 1);
            return false;
        }
        // A later pack of the same ID replaces the earlier one; its part IDs add up.
        read.insert(pack->packID, pack);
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
        object.insert(QStringLiteral("partIDs"), QJsonArray::fromStringList(partIds.value(it.key())));
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

} // namespace localpackages
