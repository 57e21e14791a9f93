// Profile packing: the packages of a production order and their print, scan and count states.
#include "KeltraServiceManager.h"

#include "GatewayRoad_p.h"
#include "JsonValue.h"

#include <QJsonArray>

using namespace Velmor::json;

namespace dbg {

namespace {

// Ends with a slash, so the endpoint names below are appended without one.
const QString api = QStringLiteral("/nivexa-webapi/api/AluminumPackage/");

// Copies one JSON row into the record, with key and field spelled alike. A new field needs its
// line here as well as in the struct, with the helper that fits its type: t for text, i for whole
// numbers, d for sizes with fractions.
XC_Order_Record profileRow(const QJsonObject &o)
{
    // The three helpers hold `o` by reference, so they must not outlive this function.
    auto t = [&o](const char *key) { return text(o.value(QLatin1String(key))); };
    auto i = [&o](const char *key) { return whole(o.value(QLatin1String(key))); };
    auto d = [&o](const char *key) { return number(o.value(QLatin1String(key))); };
    XC_Order_Record r;
    r.id = t("id");
    r.packNo = t("packNo");
    r.packTypeName = t("packTypeName");
    r.labelGroup = i("labelGroup");
    r.packTypeCode = t("packTypeCode");
    r.factoryOrderId = t("factoryOrderId");
    r.factoryOrderCode = t("factoryOrderCode");
    r.productionOrderId = t("productionOrderId");
    r.productionOrderCode = t("productionOrderCode");
    r.packCategory = t("packCategory");
    r.completeSize = t("completeSize");
    r.productName = t("productName");
    r.series = t("series");
    r.colour = t("colour");
    r.shapeSize = t("shapeSize");
    r.isCustomPackageCount = i("isCustomPackageCount");
    r.isPrint = i("isPrint");
    r.scanStatus = i("scanStatus");
    r.packingTime = t("packingTime");
    r.packerName = t("packerName");
    r.workshopName = t("workshopName");
    r.remarks = t("remarks");
    r.splitTime = t("splitTime");
    r.organId = t("organId");
    r.installationPosition = t("installationPosition");
    r.receivingAddress = t("receivingAddress");
    r.position = t("position");
    // The one boolean of the record, hence read without a helper.
    r.isCanPack = boolean(o.value(QLatin1String("isCanPack")));
    r.abnormalMsg = t("abnormalMsg");
    r.deliveryDate = t("deliveryDate");
    r.planDeliveryDate = t("planDeliveryDate");
    r.dealerCode = t("dealerCode");
    r.dealerName = t("dealerName");
    r.shopCode = t("shopCode");
    r.shopName = t("shopName");
    r.expectPositionCode = t("expectPositionCode");
    r.material = t("material");
    r.basicMaterial = t("basicMaterial");
    r.length = d("length");
    r.width = d("width");
    r.height = d("height");
    return r;
}

} // namespace

// Does the work of both profile reads, which differ in the path alone. The code travels as
// "stringValue" whatever it stands for, and the rows come back under "data", where the part
// queries look under "result".
bool KeltraServiceManager::readProfileRows(const QString &path, const QString &code, QList<XC_Order_Record> &rows)
{
    beginCall();
    // Has to stay ahead of call(): both failure returns below rely on the rows being gone already.
    rows.clear();
    QJsonObject reply;
    if (!call(path, QJsonObject{{QStringLiteral("stringValue"), code}}, reply))
        return false;
    // The empty braces pass no rules for members, where the part queries list theirs.
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("data")), MemberKind::Array, {}, "data");
    if (!m_ErrorMsg.isEmpty()) {
        logRefusal(gatewayUrl(path), m_ErrorMsg);
        return false;
    }
    // toObject() turns an entry that is no object into an empty one, so `rows` ends up with
    // exactly one record per entry of "data".
    const QJsonArray data = reply.value(QLatin1String("data")).toArray();
    for (const QJsonValue &v : data)
        rows.append(profileRow(v.toObject()));
    return true;
}

bool KeltraServiceManager::getDoveZavPackList(QString code, QList<XC_Order_Record> &rows)
{
    // The endpoint's name differs from the method's: this list comes from "getScanData".
    return readProfileRows(api + QStringLiteral("getScanData"), code, rows);
}

bool KeltraServiceManager::scanPartBarCode(QString code, QList<XC_Order_Record> &rows)
{
    return readProfileRows(api + QStringLiteral("scanPartBarCode"), code, rows);
}

// Sets one print state and one scan state for all the given packages together; packages that need
// different states need separate calls. The operator sent is the account of the last successful
// login.
bool KeltraServiceManager::updatePackageState(QStringList ids, int isPrint, int scanStatus)
{
    beginCall();
    // The service names the operator by "packerName"; its "packerId" is fixed.
    const QJsonObject body{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)},
                           {QStringLiteral("packerId"), 234},
                           {QStringLiteral("packerName"), m_userName},
                           {QStringLiteral("scanStatus"), scanStatus},
                           {QStringLiteral("isPrint"), isPrint}};
    // Needed as call()'s output alone; success is the whole answer here and no member is read.
    QJsonObject reply;
    return call(api + QStringLiteral("updatePackage"), body, reply);
}

// Sends one entry per package type, each repeating the order id: counts {"A": 2, "B": 5} become
// two objects with the same proOrderId, in key order. An empty map sends an empty array.
bool KeltraServiceManager::updatePackageTypeCount(QString proOrderId, QMap<QString, int> counts)
{
    beginCall();
    QJsonArray entries;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        entries.append(QJsonObject{{QStringLiteral("proOrderId"), proOrderId},
                                   {QStringLiteral("packageTypeCode"), it.key()},
                                   {QStringLiteral("count"), it.value()}});
    // The body is an array at the top level, so it goes straight to post(); call() can wrap an
    // object only.
    const QJsonDocument body(entries);
    QJsonObject reply;
    return post(api + QStringLiteral("updatePackageTypeCount"), &body, reply);
}

} // namespace dbg
