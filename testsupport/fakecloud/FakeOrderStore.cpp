#include "FakeOrderStore.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace velmor::test {

QJsonObject FakePack::toJson() const
{
    QJsonArray items;
    for (const auto &item : partItems)
        items.append(QJsonObject{{"partID", item.first}, {"partNum", item.second}});
    return QJsonObject{{"packID", packID},         {"packNo", packNo},         {"packSeq", packSeq},
                       {"packType", packType},     {"packState", packState},   {"packQty", packQty},
                       {"packConfirm", packConfirm}, {"packDate", packDate},  {"packUserName", packUserName},
                       {"diyPackType", pkgCategory}, {"partItems", items}};
}

bool FakeOrderStore::addOrder(const QJsonObject &orderInfo, const QByteArray &xml, QString *error)
{
    const QString orderNo = orderInfo.value("orderNo").toString();
    QList<FakePart> parts;
    QXmlStreamReader reader(xml);
    QString cabinetName, cabinetUid, roomName;
    auto number = [&reader](const char *name) { return reader.attributes().value(QLatin1String(name)).toDouble(); };
    auto text = [&reader](const char *name) { return reader.attributes().value(QLatin1String(name)).toString(); };
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Cabinet")) {
            cabinetName = text("Name");
            cabinetUid = text("Uid");
            roomName = text("RoomName");
        } else if (reader.name() == QLatin1String("Panel") || reader.name() == QLatin1String("Metal")) {
            FakePart part;
            part.orderNo = orderNo;
            part.cabinetName = cabinetName;
            part.cabinetUid = cabinetUid;
            part.roomName = roomName;
            part.partName = text("Name");
            part.partID = text("PartID");
            part.length = number("Length");
            part.width = number("Width");
            part.thickness = number("Thickness");
            part.material = text("Material");
            if (reader.name() == QLatin1String("Panel")) {
                part.id = text("ID");
            } else {
                part.id = text("Id");
                part.partType = 1;
                part.num = qMax(1.0, number("Num"));
            }
            parts.append(part);
        }
    }
    if (reader.hasError()) {
        *error = reader.errorString();
        return false;
    }
    m_orders.insert(orderNo, orderInfo);
    m_parts.append(parts);
    return true;
}

QString FakeOrderStore::orderOf(const QString &query) const
{
    if (m_orders.contains(query))
        return query;
    for (const FakePart &part : m_parts)
        if (part.id == query || part.partID == query)
            return part.orderNo;
    return QString();
}

QJsonObject FakeOrderStore::partQuery(const QString &orderNo) const
{
    const QList<FakePack> orderPacks = packs(orderNo);
    QJsonArray partList;
    for (const FakePart &part : m_parts) {
        if (part.orderNo != orderNo)
            continue;
        double packed = 0;
        QString lastPack;
        QJsonArray packItems;
        for (const FakePack &pack : orderPacks) {
            for (const auto &item : pack.partItems) {
                if (item.first != part.partID)
                    continue;
                packed += item.second;
                lastPack = pack.packID;
                packItems.append(QJsonObject{{"packID", pack.packID}, {"partNum", item.second}});
            }
        }
        partList.append(QJsonObject{{"orderNo", part.orderNo},       {"partID", part.partID},
                                    {"id", part.id},                 {"partName", part.partName},
                                    {"cabinetName", part.cabinetName}, {"cabinetUid", part.cabinetUid},
                                    {"roomName", part.roomName},     {"material", part.material},
                                    {"partLength", part.length},     {"partWidth", part.width},
                                    {"thickness", part.thickness},   {"num", part.num},
                                    {"packedNum", packed},           {"partType", part.partType},
                                    {"isPack", packed >= part.num},  {"packID", lastPack},
                                    {"isCanPack", true},             {"packItems", packItems}});
    }
    QJsonArray packList;
    for (const FakePack &pack : orderPacks)
        packList.append(pack.toJson());
    return QJsonObject{{"partList", partList}, {"packList", packList}, {"orderInfo", m_orders.value(orderNo)}};
}

QString FakeOrderStore::newPackBarCode()
{
    return QStringLiteral("PK%1").arg(++m_lastBarCode, 6, 10, QLatin1Char('0'));
}

const FakePart *FakeOrderStore::findPart(const QString &partID) const
{
    for (const FakePart &part : m_parts)
        if (part.partID == partID)
            return &part;
    return nullptr;
}

bool FakeOrderStore::bookPacks(const QJsonArray &packList, const QString &userName, QString *error)
{
    QList<FakePack> booked;
    for (const QJsonValue &v : packList) {
        const QJsonObject o = v.toObject();
        FakePack pack;
        pack.packNo = o.value("packNo").toString();
        if (pack.packNo.isEmpty()) {
            *error = QStringLiteral("包条码不能为空");
            return false;
        }
        pack.packType = o.value("packType").toInt();
        pack.pkgCategory = o.value("pkgCategory").toString();
        pack.packDate = o.value("packDate").toString();
        pack.packQty = o.value("packQty").toInt();
        pack.packSeq = o.value("packSeq").toVariant().toString().toInt();
        pack.packUserName = userName;
        for (const QJsonValue &item : o.value("partItems").toArray()) {
            const QString partID = item.toObject().value("partID").toString();
            const FakePart *part = findPart(partID);
            if (!part) {
                *error = QStringLiteral("部件不存在：%1").arg(partID);
                return false;
            }
            pack.orderNo = part->orderNo;
            pack.partItems.append({partID, item.toObject().value("partNum").toVariant().toString().toDouble()});
        }
        if (pack.partItems.isEmpty()) {
            *error = QStringLiteral("包件%1没有部件").arg(pack.packNo);
            return false;
        }
        booked.append(pack);
    }
    for (FakePack &pack : booked) {
        const auto known = m_packs.constFind(pack.packNo);
        pack.packID = known != m_packs.constEnd() ? known->packID : QStringLiteral("PACK-%1").arg(++m_lastPackId);
        m_packs.insert(pack.packNo, pack);
    }
    return true;
}

bool FakeOrderStore::deletePacks(const QStringList &packIds, QString *error)
{
    QStringList numbers;
    for (const QString &id : packIds) {
        auto it = std::find_if(m_packs.cbegin(), m_packs.cend(), [&id](const FakePack &p) { return p.packID == id; });
        if (it == m_packs.cend()) {
            *error = QStringLiteral("包件不存在：%1").arg(id);
            return false;
        }
        numbers.append(it->packNo);
    }
    for (const QString &number : numbers)
        m_packs.remove(number);
    return true;
}

bool FakeOrderStore::renumberPacks(const QMap<QString, int> &packSeqs, QString *error)
{
    QMap<QString, QString> numbers; // pack id -> pack number
    for (const FakePack &pack : qAsConst(m_packs))
        numbers.insert(pack.packID, pack.packNo);
    for (auto it = packSeqs.cbegin(); it != packSeqs.cend(); ++it) {
        if (!numbers.contains(it.key())) {
            *error = QStringLiteral("包件不存在：%1").arg(it.key());
            return false;
        }
    }
    for (auto it = packSeqs.cbegin(); it != packSeqs.cend(); ++it)
        m_packs[numbers.value(it.key())].packSeq = it.value();
    return true;
}

void FakeOrderStore::putPack(const FakePack &pack)
{
    FakePack stored = pack;
    if (stored.packID.isEmpty())
        stored.packID = QStringLiteral("PACK-%1").arg(++m_lastPackId);
    m_packs.insert(stored.packNo, stored);
}

QList<FakePack> FakeOrderStore::packs(const QString &orderNo) const
{
    QList<FakePack> list;
    for (const FakePack &pack : m_packs)
        if (pack.orderNo == orderNo)
            list.append(pack);
    std::stable_sort(list.begin(), list.end(), [](const FakePack &a, const FakePack &b) { return a.packSeq < b.packSeq; });
    return list;
}

QList<FakePart> FakeOrderStore::parts(const QString &orderNo) const
{
    QList<FakePart> list;
    for (const FakePart &part : m_parts)
        if (part.orderNo == orderNo)
            list.append(part);
    return list;
}

} // namespace velmor::test
