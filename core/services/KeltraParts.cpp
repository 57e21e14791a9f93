// MES part and pack queries: parts, packs, pack bar codes and order XML addresses.
#include "KeltraServiceManager.h"
#include "common/YieldPoint.h"

#include "GatewayRoad_p.h"
#include "JsonValue.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace Velmor::json;

namespace dbg {

namespace {

// The two part queries share this path and differ in the body they send; the refusal log lines
// build their address from it again.
const QString partPath = QStringLiteral("/nivexa-webapi/api/torvik/getPart");

// The MES names the pack id "packId", which the record's reader does not know.
QSharedPointer<PackModel> mesPack(const QJsonObject &o)
{
    // The model reads the whole object first and packID is assigned afterwards, so the MES value
    // wins over whatever the constructor left there.
    auto pack = QSharedPointer<PackModel>::create(o);
    pack->packID = text(o.value(QLatin1String("packId")));
    return pack;
}

} // namespace

// Sends the query and sorts the answer into two forms. An object with lists must pass the shape
// check before it is read; a bare number skips that check, because it is an answer code and not a
// damaged object. An object with empty lists is still a success.
bool KeltraServiceManager::partQuery(const QJsonObject &body, QList<QSharedPointer<PartModel>> &parts,
                                     QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    QJsonObject reply;
    if (!call(partPath, body, reply))
        return false;
    QJsonValue result = reply.value(QLatin1String("result"));
    // From here on `result` alone is used, so the reply lets go of its share of the JSON.
    reply = QJsonObject();
    if (!result.isDouble()) {
        // An empty text from malformedValue means the shape is right, so m_ErrorMsg doubles as the
        // test and stays empty on the good path.
        m_ErrorMsg = malformedValue(result, MemberKind::Object,
                                    {{"partList", MemberKind::Array, &partRows()},
                                     {"packList", MemberKind::Array, &packRows()},
                                     {"orderInfo", MemberKind::Object}});
        if (!m_ErrorMsg.isEmpty()) {
            logRefusal(gatewayUrl(partPath), m_ErrorMsg);
            return false;
        }
    }
    const bool answerCode = result.isDouble();
    const double code = result.toDouble();
    // The two functions passed at the end build a part and a pack from one JSON object, which is
    // where the MES ids are put in.
    readPartQuery(
        result, parts, packs, order,
        [](const QJsonObject &o) {
            auto part = QSharedPointer<PartModel>::create(o);
            // The MES id stands for the part id too.
            part->id = part->partID = text(o.value(QLatin1String("id")));
            return part;
        },
        mesPack);
    // An object answer leaves here even without parts, so the lines below deal with a number and
    // nothing else.
    if (!parts.isEmpty() || !answerCode)
        return true;
    // A number instead of the lists is the MES's answer code; 18009500 means that the
    // order's part data has not been made yet, and the packing page asks to make it.
    m_ErrorMsg = QString::number(std::trunc(code), 'f', 0);
    // For 18009500 the text is "18009500"; the default number format would have given
    // "1.80095e+07", which no caller could match against the code. A fraction is cut off, not
    // rounded.
    logRefusal(gatewayUrl(partPath), m_ErrorMsg);
    return false;
}

// Sends the number alone, without the production lines and package type that getPartByProdID adds.
bool KeltraServiceManager::getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                                   QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    beginCall();
    return partQuery(QJsonObject{{QStringLiteral("orderNoOrPartNo"), orderNoOrPartNo}}, parts, packs, order);
}

bool KeltraServiceManager::getPartByProdID(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                                           QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order,
                                           QStringList productionLineIds)
{
    // partQuery does not clear the texts of the previous call, so its callers must do it first.
    beginCall();
    // An empty line list is sent as an empty array; the member is not left out.
    const QJsonObject body{{QStringLiteral("orderNoOrPartNo"), orderNoOrPartNo},
                           {QStringLiteral("productionLineIds"), QJsonArray::fromStringList(productionLineIds)},
                           {QStringLiteral("packageType"), QStringLiteral("TorvikSoftware")}};
    return partQuery(body, parts, packs, order);
}

// The wanted states are not part of the request: the service returns the order's packs and the
// filter runs here. An empty state list keeps every pack, and a filter that drops them all still
// gives true.
bool KeltraServiceManager::getPackList(QString &orderNoOrPackNo, QStringList &packStates,
                                       QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    beginCall();
    QJsonObject reply;
    if (!call(QStringLiteral("/nivexa-webapi/api/torvik/getPackList"),
              QJsonObject{{QStringLiteral("orderNoOrPackNo"), orderNoOrPackNo}}, reply))
        return false;
    // Checked before the first append, so a malformed answer leaves both `packs` and `order` as
    // the caller passed them.
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Object,
                                {{"packList", MemberKind::Array, &packRows()}, {"orderInfo", MemberKind::Object}});
    if (!m_ErrorMsg.isEmpty()) {
        logRefusal(gatewayUrl(QStringLiteral("/nivexa-webapi/api/torvik/getPackList")), m_ErrorMsg);
        return false;
    }
    // Exact texts: "01" keeps no pack of state 1.
    const QSet<QString> keep(packStates.cbegin(), packStates.cend());
    const QJsonObject result = reply.value(QLatin1String("result")).toObject();
    const QJsonArray packList = result.value(QLatin1String("packList")).toArray();
    for (const QJsonValue &v : packList) {
        velmor::yieldPoint();
        // The pack has to be built before the filter, because the state is read from the model and
        // not from the JSON.
        auto pack = mesPack(v.toObject());
        if (keep.isEmpty() || keep.contains(QString::number(pack->packState)))
            packs.append(pack);
    }
    // The header is built even from an empty object, so `order` is not null after a success.
    order = QSharedPointer<OrderModel>::create(result.value(QLatin1String("orderInfo")).toObject());
    return true;
}

// An empty return covers three cases: the call failed, "result" was no list of texts, or the list
// was empty.
QString KeltraServiceManager::getPkgBarCode(int qty, QString factoryOrderId, int packSeq)
{
    beginCall();
    const QString path = QStringLiteral("/nivexa-webapi/api/torvik/getPkgBarCode");
    const QJsonObject body{{QStringLiteral("factoryOrderId"), factoryOrderId},
                           {QStringLiteral("packSeq"), packSeq},
                           {QStringLiteral("qty"), qty}};
    QJsonObject reply;
    if (!call(path, body, reply))
        return QString();
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::TextArray);
    if (!m_ErrorMsg.isEmpty()) {
        logRefusal(gatewayUrl(path), m_ErrorMsg);
        return QString();
    }
    const QJsonArray codes = reply.value(QLatin1String("result")).toArray();
    // An empty list passes the shape check but holds no bar code, so the service's own "msg"
    // becomes the reason.
    if (codes.isEmpty()) {
        m_ErrorMsg = maskedPeerText(text(reply.value(QLatin1String("msg"))));
        logRefusal(gatewayUrl(path), m_ErrorMsg);
        return QString();
    }
    // Further codes in the list are ignored.
    return text(codes.first());
}

bool KeltraServiceManager::getXml(QString orderNo, QStringList &paths)
{
    beginCall();
    QJsonObject reply;
    if (!call(QStringLiteral("/nivexa-webapi/api/torvik/getXml"), QJsonObject{{QStringLiteral("orderNo"), orderNo}},
              reply))
        return false;
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Object,
                                {{"xmlFilePaths", MemberKind::TextArray}});
    if (!m_ErrorMsg.isEmpty()) {
        logRefusal(gatewayUrl(QStringLiteral("/nivexa-webapi/api/torvik/getXml")), m_ErrorMsg);
        return false;
    }
    const QJsonArray list =
        reply.value(QLatin1String("result")).toObject().value(QLatin1String("xmlFilePaths")).toArray();
    // An order without XML files adds nothing to `paths` and is still a success.
    for (const QJsonValue &v : list)
        paths.append(text(v));
    return true;
}

} // namespace dbg
