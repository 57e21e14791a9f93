// MES order lists, the operation log, pack records, production lines and part data.
#include "KeltraServiceManager.h"

#include "GatewayRoad_p.h"
#include "JsonValue.h"
#include "ServiceTime_p.h"

#include <QJsonArray>

using namespace Velmor::json;

namespace dbg {

namespace {

// The key of a search index, or nothing for an empty text or an index out of range.
void addSearch(QJsonObject &body, const char *const (&keys)[6], int index, const QString &searchText)
{
    // The index means whatever the caller's key table says: index 2 with the text "B7" sends
    // "batchNo" from getMesOrderPageList but "orderName" from pageOrderForDelivery. Reordering a
    // table changes which field an index searches.
    if (!searchText.isEmpty() && index >= 0 && index < 6)
        body.insert(QLatin1String(keys[index]), searchText);
}

// A page of the operation log or the pack records: "data" {"total", "records"}, each record
// fitting `rows` when given; false with the malformed member named when one is of another type.
bool pageRecords(const QJsonObject &reply, int &total, QJsonArray &records, QString *error,
                 const std::vector<MemberShape> *rows = nullptr)
{
    // Reading "data" before its check does no harm, as toObject() gives an empty object for any
    // other type. The checks run from the outside in, so a malformed "data" is reported itself and
    // not as missing records.
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    *error = malformedMember(reply, {{"data", MemberKind::Object}});
    if (error->isEmpty())
        *error = malformedMember(data, {{"records", MemberKind::Array, rows}}, QStringLiteral("data"));
    if (!error->isEmpty())
        return false;
    // Written only after both checks pass, so on a malformed reply the caller's total and records
    // keep their earlier values.
    total = whole(data.value(QLatin1String("total")));
    records = data.value(QLatin1String("records")).toArray();
    return true;
}

// The "result" {"total", "orderList"} of an order page; the malformed member named, or empty.
// A total of another type keeps the coercion rule (0); a list that is no list is an error.
QString orderPageShape(const QJsonObject &reply)
{
    // The inner list is looked at only once "result" is known to be an object; otherwise the
    // message would name "orderList" for a fault one level higher.
    const QString outer = malformedMember(reply, {{"result", MemberKind::Object}});
    if (!outer.isEmpty())
        return outer;
    return malformedMember(reply.value(QLatin1String("result")).toObject(), {{"orderList", MemberKind::Array}},
                           QStringLiteral("result"));
}

Nivexa_Order_Record orderRecord(const QJsonObject &o)
{
    auto t = [&o](const char *key) { return text(o.value(QLatin1String(key))); };
    Nivexa_Order_Record r;
    r.shopOrderSubmitTime = t("shopOrderSubmitTime");
    r.batchId = whole(o.value(QLatin1String("batchId")));
    r.batchNo = t("batchNo");
    r.orderSuit = whole(o.value(QLatin1String("orderSuit")));
    r.breakUserName = t("breakUserName");
    r.category = t("category");
    r.customerAddr = t("customerAddr");
    r.customerArea = t("customerArea");
    r.customerCity = t("customerCity");
    r.customerName = t("customerName");
    r.customerPhone = t("customerPhone");
    r.customerProvince = t("customerProvince");
    r.diyOrderNo = t("diyOrderNo");
    r.id = t("id");
    r.material = t("material");
    r.orderCode = t("orderCode");
    r.orderName = t("orderName");
    r.orderRoomName = t("orderRoomName");
    r.orderState = t("orderState");
    r.orderType = t("orderType");
    r.receiverName = t("receiverName");
    r.receiverPhone = t("receiverPhone");
    r.saleBillNo = t("saleBillNo");
    r.shopName = t("shopName");
    r.remark = t("remark");
    // The raw text read above is replaced by its converted form, so the record never leaves here
    // with the time as the service wrote it.
    r.shopOrderSubmitTime = servicetime::toLocalText(r.shopOrderSubmitTime);
    return r;
}

// Maps a delivery row onto the order type shared with the platform's lists. Two keys differ from
// the field names: orderNo comes from "productionOrderCode" and saleBillNo from "shopOrderCode".
// orderRoom and orderState are not read from the row and are fixed at 0, so callers must not take
// them as real values.
QuentaOrderInfo deliveryRow(const QJsonObject &o)
{
    auto t = [&o](const char *key) { return text(o.value(QLatin1String(key))); };
    QuentaOrderInfo info;
    info.orderName = t("orderName");
    info.orderNo = t("productionOrderCode");
    info.batchNo = t("batchNo");
    info.roomName = t("roomName");
    info.diyOrderNo = t("diyOrderNo");
    info.saleBillNo = t("shopOrderCode");
    info.customerName = t("customerName");
    info.customerPhone = t("customerPhone");
    info.customerAddr = t("customerAddr");
    info.consigneeAddr = t("consigneeAddr");
    info.consigneeName = t("consigneeName");
    info.consigneePhone = t("consigneePhone");
    info.factoryDeliveryDate = t("factoryDeliveryDate");
    info.orderRoom = 0;
    info.orderState = 0;
    return info;
}

} // namespace

// Fetches one page of MES orders between two days. The result is an empty list both when nothing
// matches and when the call fails, so a caller has to look at the error message to tell them
// apart. total is reset to 0 at the start and changes only after a well-formed reply.
QList<Nivexa_Order_Record> KeltraServiceManager::getMesOrderPageList(int &total, QDate from, QDate to, int currentPage,
                                                                     int pageSize, int searchIndex, QString searchText,
                                                                     QList<int> states)
{
    static const char *const searchKeys[6] = {"orderCode", "orderName", "batchNo", "saleBillNo", "diyOrderNo",
                                              "customerName"};
    QList<Nivexa_Order_Record> rows;
    beginCall();
    qCDebug(lcGateway) << "KeltraServiceManager::getMesOrderPageList start!";
    total = 0;

    QJsonObject body;
    addSearch(body, searchKeys, searchIndex, searchText);
    if (!states.isEmpty()) {
        static const char *const statusWords[] = {"production", "warehouse", "delivery"};
        // Only the first state counts, and it is numbered from 1: 1 sends "production", 2
        // "warehouse" and 3 "delivery", so the list {2, 3} asks for "warehouse" alone. With an
        // empty list, or a first state outside 1 to 3, "orderStatus" is left out of the request.
        const int state = states.first();
        if (state >= 1 && state <= 3)
            body.insert(QStringLiteral("orderStatus"), QLatin1String(statusWords[state - 1]));
    }
    body.insert(QStringLiteral("currentPage"), currentPage);
    body.insert(QStringLiteral("pageSize"), pageSize);
    // The station's day as the service's clock reads it: date and time both shifted.
    body.insert(QStringLiteral("submitFactoryDateBegin"),
                servicetime::dayInZone(from, QTime(0, 0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The end day is included up to its last second, so equal from and to values cover one whole
    // station day, from 00:00:00 to 23:59:59 before the shift.
    body.insert(QStringLiteral("submitFactoryDateEnd"),
                servicetime::dayInZone(to, QTime(23, 59, 59)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    if (!needToken())
        return rows;
    QJsonObject reply;
    // The shape check runs only when the call succeeded, so it cannot overwrite what a failed call
    // left in m_ErrorMsg. It assigns and tests in one step: an empty text means the page is well
    // formed, and any other text stays as the error while rows remains empty.
    if (call(QStringLiteral("/nivexa-webapi/api/torvik/pageOrder"), body, reply)
        && (m_ErrorMsg = orderPageShape(reply)).isEmpty()) {
        const QJsonObject result = reply.value(QLatin1String("result")).toObject();
        // Goes through text to a number; toInt() gives 0 when the text is not a whole number, so
        // an odd total does not discard the orders.
        total = text(result.value(QLatin1String("total"))).toInt();
        appendObjects(rows, result.value(QLatin1String("orderList")).toArray(), orderRecord);
    }
    qCDebug(lcGateway) << "KeltraServiceManager::getMesOrderPageList end!";
    return rows;
}

// Fetches one page of orders for delivery, with the same reset of total and the same empty list on
// failure as getMesOrderPageList. The token is tested before the body is built, and without one
// nothing is sent.
QList<QuentaOrderInfo> KeltraServiceManager::pageOrderForDelivery(int &total, int currentPage, int pageSize, QDate from,
                                                                  QDate to, int searchIndex, QString searchText)
{
    static const char *const searchKeys[6] = {"customerName", "productionOrderCode", "orderName", "shopOrderCode",
                                              "customOrderNo", "batchNo"};
    QList<QuentaOrderInfo> rows;
    beginCall();
    qCDebug(lcGateway) << "KeltraServiceManager::pageOrderForDelivery start!";
    total = 0;
    if (!needToken())
        return rows;

    QJsonObject body;
    addSearch(body, searchKeys, searchIndex, searchText);
    body.insert(QStringLiteral("currentPage"), currentPage);
    body.insert(QStringLiteral("pageSize"), pageSize);
    // These are plain calendar days with no clock time and no shift to the service's zone, unlike
    // the submit dates of getMesOrderPageList.
    body.insert(QStringLiteral("factoryDeliveryDateBegin"), from.toString(QStringLiteral("yyyy-MM-dd")));
    body.insert(QStringLiteral("factoryDeliveryDateEnd"), to.toString(QStringLiteral("yyyy-MM-dd")));
    QJsonObject reply;
    if (call(QStringLiteral("/nivexa-webapi/api/torvik/pageOrderForDelivery"), body, reply)
        && (m_ErrorMsg = orderPageShape(reply)).isEmpty()) {
        const QJsonObject result = reply.value(QLatin1String("result")).toObject();
        total = whole(result.value(QLatin1String("total")));
        appendObjects(rows, result.value(QLatin1String("orderList")).toArray(), deliveryRow);
    }
    qCDebug(lcGateway) << "KeltraServiceManager::pageOrderForDelivery end!";
    return rows;
}

// Appends one page of an order's operation log to rows. Rows already in the list stay, so a caller
// that reuses it for another page must clear it first. On failure neither rows nor total is
// changed.
bool KeltraServiceManager::getOrderLog(QString orderId, int page, int pageSize, int &total,
                                       QList<Sorvel_OrdersCloundOpreateLog> &rows)
{
    beginCall();
    const QJsonObject body{{QStringLiteral("bizId"), orderId},
                           {QStringLiteral("current"), page},
                           {QStringLiteral("size"), pageSize}};
    QJsonObject reply;
    if (!call(QStringLiteral("/nivexa-webapi/api/torvik/getTorvikOperationLog"), body, reply))
        return false;
    QJsonArray records;
    if (!pageRecords(reply, total, records, &m_ErrorMsg))
        return false;
    // One row is added for each record, in the order of the reply, and the creation time is kept
    // as sent without conversion.
    for (const QJsonValue &v : records) {
        const QJsonObject o = v.toObject();
        Sorvel_OrdersCloundOpreateLog row;
        row.creatorUserName = text(o.value(QLatin1String("creatorUserName")));
        row.remarks = text(o.value(QLatin1String("remarks")));
        row.type = text(o.value(QLatin1String("type")));
        row.createTime = text(o.value(QLatin1String("createTime")));
        rows.append(row);
    }
    return true;
}

bool KeltraServiceManager::getPackRecordList(int &total, QDate from, QDate to, int page, int pageSize, int state,
                                             QString searchNo, QString packerName,
                                             QList<QSharedPointer<PackModel>> &packs)
{
    beginCall();
    // The clock parts are literal digits that the date format copies unchanged, so the range runs
    // from the start of the first day to the last second of the last. The search number and packer
    // name are sent even when empty, unlike the search text of the order pages.
    QJsonObject body{{QStringLiteral("searchNO"), searchNo},
                     {QStringLiteral("current"), page},
                     {QStringLiteral("startTime"), from.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))},
                     {QStringLiteral("endTime"), to.toString(QStringLiteral("yyyy-MM-dd 23:59:59"))},
                     {QStringLiteral("size"), pageSize},
                     {QStringLiteral("packUserName"), packerName}};
    // Zero or a negative state means no filter: the key is left out instead of being sent as 0.
    if (state > 0)
        body.insert(QStringLiteral("status"), state);
    QJsonObject reply;
    if (!call(QStringLiteral("/nivexa-webapi/api/torvik/getPackRecordList"), body, reply))
        return false;
    QJsonArray records;
    // The records are checked against packRows() before the first PackModel is built, so one
    // malformed record rejects the page and packs gains nothing from it.
    if (!pageRecords(reply, total, records, &m_ErrorMsg, &packRows()))
        return false;
    for (const QJsonValue &v : records)
        packs.append(QSharedPointer<PackModel>::create(v.toObject()));
    return true;
}

// Appends the production lines to the list, which is not cleared first. The array sits directly in
// "result", without the total and inner list that the order pages have.
bool KeltraServiceManager::getProductionLineInfo(QList<MES_Prodline_Info> &lines)
{
    beginCall();
    QJsonObject reply;
    if (!post(QStringLiteral("/nivexa-webapi/api/torvik/getProductionLineInfo"), nullptr, reply))
        return false;
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Array);
    if (!m_ErrorMsg.isEmpty()) {
        // The request itself has succeeded by now, so the malformed result is logged here. The
        // path repeats the one posted above and must change with it, or the log would name another
        // address.
        logRefusal(gatewayUrl(QStringLiteral("/nivexa-webapi/api/torvik/getProductionLineInfo")), m_ErrorMsg);
        return false;
    }
    const QJsonArray result = reply.value(QLatin1String("result")).toArray();
    for (const QJsonValue &v : result) {
        const QJsonObject o = v.toObject();
        MES_Prodline_Info line;
        line.id = text(o.value(QLatin1String("id")));
        line.proCode = text(o.value(QLatin1String("proCode")));
        line.proName = text(o.value(QLatin1String("proName")));
        line.proMark = text(o.value(QLatin1String("proMark")));
        line.workshopId = text(o.value(QLatin1String("workshopId")));
        line.workshopName = text(o.value(QLatin1String("workshopName")));
        lines.append(line);
    }
    return true;
}

// Sends the order number under the generic key "stringValue". The reply's content is not read; the
// answer is just whether the call succeeded.
bool KeltraServiceManager::createTorvikData(QString orderNo)
{
    beginCall();
    QJsonObject reply;
    return call(QStringLiteral("/nivexa-webapi/api/torvik/createTorvikData"),
                QJsonObject{{QStringLiteral("stringValue"), orderNo}}, reply);
}

} // namespace dbg
