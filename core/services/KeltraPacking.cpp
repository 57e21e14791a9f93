// MES pack operations: packing, deletion, delivery, storage, sequence and confirmation.
#include "KeltraServiceManager.h"

#include "BraskoServicesManeger.h"

#include <QJsonArray>

namespace dbg {

namespace {

// Ends with a slash, so each method appends the bare operation name.
const QString api = QStringLiteral("/nivexa-webapi/api/torvik/");

// The operator is the platform login's user, read at the call.
QString operatorName()
{
    return BraskoServicesManeger::getUserName();
}

} // namespace

// Shared by packPart and packPartByProdID, which test the token before coming here. The batch is
// all or nothing: the list is completed before the one request goes out, so a pack that fails the
// check means none are submitted. A null line leaves the packs as toGatewayJson() wrote them.
bool KeltraServiceManager::sendPacks(const QList<QSharedPointer<PackPartModel>> &packs, const QString &orderNo,
                                     const QString &operateUserCode, const MES_Prodline_Info *line)
{
    QJsonArray packList;
    for (const QSharedPointer<PackPartModel> &pack : packs) {
        // The null test comes first because hasAllPartNums() needs a pack; a null entry is
        // reported with an empty pack number.
        if (!pack || !pack->hasAllPartNums()) {
            m_ErrorMsg = tr("包件%1的板件数量不全，未提交").arg(pack ? pack->packNo : QString());
            return false;
        }
        QJsonObject o = pack->toGatewayJson();
        if (line) {
            // A line without an id adds no production line members, yet its mark still goes into
            // the package number below.
            if (!line->id.isEmpty()) {
                o.insert(QStringLiteral("productionLineCode"), line->proCode);
                o.insert(QStringLiteral("productionLineId"), line->id);
                o.insert(QStringLiteral("productionLineName"), line->proName);
            }
            // Joins the line's mark and the pack's sequence: "A" and "12" give "A12". It has to
            // follow toGatewayJson(), since insert() replaces a value already stored under the
            // same key.
            o.insert(QStringLiteral("packageNumber"), line->proMark + pack->packSeq);
        }
        packList.append(o);
    }
    const QJsonObject body{{QStringLiteral("packList"), packList},
                           {QStringLiteral("orderNo"), orderNo},
                           {QStringLiteral("operateUserCode"), operateUserCode},
                           {QStringLiteral("operateUserName"), operatorName()}};
    QJsonObject reply;
    return call(api + QStringLiteral("packPart"), body, reply);
}

bool KeltraServiceManager::packPart(QList<QSharedPointer<PackPartModel>> &packs, QString orderNo,
                                    QString operateUserCode)
{
    beginCall();
    return needToken() && sendPacks(packs, orderNo, operateUserCode, nullptr);
}

bool KeltraServiceManager::packPartByProdID(QList<QSharedPointer<PackPartModel>> &packs, QString orderNo,
                                            QString operateUserCode, MES_Prodline_Info line)
{
    beginCall();
    // The pointer refers to this call's own copy of the line, which outlives its use because
    // sendPacks reads it only while building the list.
    return needToken() && sendPacks(packs, orderNo, operateUserCode, &line);
}

bool KeltraServiceManager::packDelete(QStringList &packIds, QString operateUserCode)
{
    beginCall();
    QJsonObject reply;
    return call(api + QStringLiteral("packDelete"),
                QJsonObject{{QStringLiteral("packIds"), QJsonArray::fromStringList(packIds)},
                            {QStringLiteral("operateUserCode"), operateUserCode}},
                reply);
}

// The delivery date is passed on as the text received, so its format is up to the caller.
bool KeltraServiceManager::packDelivery(QString deliveryNo, QStringList packIds, QString deliveryDate,
                                        QString operateUserCode)
{
    beginCall();
    QJsonObject reply;
    return call(api + QStringLiteral("packDelivery"),
                QJsonObject{{QStringLiteral("deliveryNo"), deliveryNo},
                            {QStringLiteral("packIds"), QJsonArray::fromStringList(packIds)},
                            {QStringLiteral("deliveryDate"), deliveryDate},
                            {QStringLiteral("operateUserCode"), operateUserCode},
                            {QStringLiteral("operateUserName"), operatorName()}},
                reply);
}

bool KeltraServiceManager::packStore(QList<QSharedPointer<PackStoreModel>> &records, QString operateUserCode)
{
    beginCall();
    QJsonArray storeList;
    // Null records are skipped and the rest still go out, whereas sendPacks refuses the whole
    // batch for one null pack. If no record remains, the request is sent with an empty
    // "storeList".
    for (const QSharedPointer<PackStoreModel> &r : records) {
        if (!r)
            continue;
        storeList.append(QJsonObject{{QStringLiteral("packId"), r->packID},
                                     {QStringLiteral("packNo"), r->packNo},
                                     {QStringLiteral("storeArea"), r->storeArea},
                                     {QStringLiteral("storeAreaCode"), r->storeAreaCode},
                                     {QStringLiteral("storeDate"), r->storeDate}});
    }
    QJsonObject reply;
    return call(api + QStringLiteral("packStore"),
                QJsonObject{{QStringLiteral("storeList"), storeList},
                            {QStringLiteral("operateUserCode"), operateUserCode},
                            {QStringLiteral("operateUserName"), operatorName()}},
                reply);
}

bool KeltraServiceManager::updatePackSeq(QMap<QString, int> &packSeqs, QString operateUserCode)
{
    beginCall();
    QJsonArray list;
    // The map yields each pack id once, in ascending key order, so the position in the list says
    // nothing about the sequence; only "packSeq" does. For {"P2": 1, "P1": 2} the list holds P1
    // with 2, then P2 with 1.
    for (auto it = packSeqs.constBegin(); it != packSeqs.constEnd(); ++it)
        list.append(QJsonObject{{QStringLiteral("packId"), it.key()}, {QStringLiteral("packSeq"), it.value()}});
    QJsonObject reply;
    return call(api + QStringLiteral("updatePackSeq"),
                QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("operateUserCode"), operateUserCode}},
                reply);
}

// Takes an order id, not pack ids, and sends it under "stringValue" as createTorvikData does with
// its order number.
bool KeltraServiceManager::updateFactoryOrderPackConfirm(QString orderId)
{
    beginCall();
    QJsonObject reply;
    return call(api + QStringLiteral("updateFactoryOrderPackConfirm"),
                QJsonObject{{QStringLiteral("stringValue"), orderId}}, reply);
}

} // namespace dbg
