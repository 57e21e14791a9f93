// Order lists, the order log, and the parts, panels and metals of an order.
#include "BraskoServicesManeger.h"

#include "JsonValue.h"
#include "OrderedJson.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "ServiceTime_p.h"
#include "common/LogText.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Velmor::json;

namespace dbg {

namespace {

// Turns one row of the order list into a QuentaOrderInfo. QJsonObject looks keys up by exact
// spelling and letter case, so a mistyped key raises no error and just reads as a missing value.
QuentaOrderInfo orderRow(const QJsonObject &o)
{
    QuentaOrderInfo info;
    info.breakUserName = text(o.value(QLatin1String("breakUserName")));
    info.channelSalesMan = text(o.value(QLatin1String("channelSalesMan")));
    info.customerName = text(o.value(QLatin1String("customerName")));
    info.customerPhone = text(o.value(QLatin1String("customerPhone")));
    info.customerAddr = text(o.value(QLatin1String("customerAddr")));
    info.consigneeName = text(o.value(QLatin1String("consigneeName")));
    info.consigneePhone = text(o.value(QLatin1String("consigneePhone")));
    info.consigneeAddr = text(o.value(QLatin1String("consigneeAddr")));
    info.diyOrderNo = text(o.value(QLatin1String("diyOrderNo")));
    info.orderDesc = text(o.value(QLatin1String("orderDesc")));
    info.orderName = text(o.value(QLatin1String("orderName")));
    info.orderNo = text(o.value(QLatin1String("orderNo")));
    info.orderRoom = whole(o.value(QLatin1String("orderRoom")));
    info.orderState = whole(o.value(QLatin1String("orderState")));
    info.orderType = text(o.value(QLatin1String("orderType")));
    info.patchReason = text(o.value(QLatin1String("patchReason")));
    info.saleBillNo = text(o.value(QLatin1String("saleBillNo")));
    info.sourceOrderNo = text(o.value(QLatin1String("sourceOrderNo")));
    info.submitDate = text(o.value(QLatin1String("submitDate")));
    info.batchNo = text(o.value(QLatin1String("batchNo")));
    // The submit date is read as text first and then replaced by its local form, so the conversion
    // has to follow the line that fills it.
    info.submitDate = servicetime::toLocalText(info.submitDate);
    return info;
}

// The fields both lists read under the same key.
void readSharedRelation(PanelRelation &r, const QJsonObject &o)
{
    // The service mixes lower-case and capitalised keys within one row, such as "cabinetName"
    // beside "CabinetNo". Lookups are case-sensitive, so these spellings must not be made uniform.
    r.partNumber = text(o.value(QLatin1String("partNumber")));
    r.cabinetName = text(o.value(QLatin1String("cabinetName")));
    r.roomName = text(o.value(QLatin1String("RoomName")));
    r.cabinetCraftMark = text(o.value(QLatin1String("CabinetCraftMark")));
    r.cabPartNumber = text(o.value(QLatin1String("CabPartNumber")));
    r.cabinetNo = text(o.value(QLatin1String("CabinetNo")));
    r.cabinetHeight = number(o.value(QLatin1String("CabinetHeight")));
    r.cabinetLength = number(o.value(QLatin1String("CabinetLength")));
    r.cabinetWidth = number(o.value(QLatin1String("CabinetWidth")));
    r.width = number(o.value(QLatin1String("width")));
    r.length = number(o.value(QLatin1String("length")));
    r.thickness = number(o.value(QLatin1String("thickness")));
    r.priceP = text(o.value(QLatin1String("priceP")));
    r.unit = text(o.value(QLatin1String("unit")));
    r.isOutsourcing = boolean(o.value(QLatin1String("IsOutsourcing")));
    r.craftMark = text(o.value(QLatin1String("CraftMark")));
}

// Maps a panel row onto the structure shared with metals: the panel's name goes to partName and
// its size to sizeOrStyle. Fields that only metals have, such as metalID and packBarCode, are not
// set here.
PanelRelation panelRelation(const QJsonObject &o)
{
    PanelRelation r;
    readSharedRelation(r, o);
    r.panelID = text(o.value(QLatin1String("panelID")));
    r.partName = text(o.value(QLatin1String("panelName")));
    r.sizeOrStyle = text(o.value(QLatin1String("size")));
    r.material = text(o.value(QLatin1String("material")));
    r.face5ID = text(o.value(QLatin1String("face5ID")));
    r.face6ID = text(o.value(QLatin1String("face6ID")));
    r.basicMaterial = text(o.value(QLatin1String("basicMaterial")));
    // The category is not read from the row; it is fixed here and lets a consumer tell panels from
    // the metals that metalRelation builds.
    r.category = QStringLiteral("板件");
    r.actualLength = number(o.value(QLatin1String("actualLength")));
    r.actualWidth = number(o.value(QLatin1String("actualWidth")));
    r.num = whole(o.value(QLatin1String("num")));
    r.doorDirection = text(o.value(QLatin1String("doorDirection")));
    return r;
}

// The counterpart of panelRelation: "metalName" feeds partName, "style" feeds sizeOrStyle and
// "relatedMaterial" feeds basicMaterial. Code that shows either kind can thus read the same
// fields.
PanelRelation metalRelation(const QJsonObject &o)
{
    PanelRelation r;
    readSharedRelation(r, o);
    r.orderNo = text(o.value(QLatin1String("orderNo")));
    r.partName = text(o.value(QLatin1String("metalName")));
    r.sizeOrStyle = text(o.value(QLatin1String("style")));
    r.metalID = text(o.value(QLatin1String("metalID")));
    r.packBarCode = text(o.value(QLatin1String("packBarCode")));
    r.basicMaterial = text(o.value(QLatin1String("relatedMaterial")));
    r.category = QStringLiteral("五金");
    r.num = number(o.value(QLatin1String("num")));
    return r;
}

} // namespace

// Fetches one page of orders within a range of days, optionally narrowed by one search field and a
// set of states. Failure is not returned directly: the list is empty and totalCount is 0, and when
// the reply was malformed m_ErrorMsg holds the reason.
QList<QuentaOrderInfo> BraskoServicesManeger::getTorvikProduceOrderList2(int &totalCount, int pageIndex, int pageSize,
                                                                         QDate firstDay, QDate lastDay, int searchField,
                                                                         QString searchText, QList<int> orderStates)
{
    // searchField is an index into this table, so its order is part of the interface: 0 searches
    // by orderNo, 3 by orderName and 5 by batchNo. A new key also needs the upper bound in the
    // check below raised.
    static const char *const searchKeys[] = {"orderNo", "saleBillNo", "diyOrderNo", "orderName", "customerName", "batchNo"};
    qCDebug(lcPlatform) << "BraskoServicesManeger::getTorvikProduceOrderList2 start!";
    totalCount = 0;
    QList<QuentaOrderInfo> list;

    QJsonObject body;
    body.insert(QStringLiteral("pageIndex"), pageIndex);
    body.insert(QStringLiteral("pageSize"), pageSize);
    // An empty text or an index outside 0 to 5 leaves the search out altogether, and the request
    // then covers all orders in the date range. The range check also guards the array access on
    // the next line.
    if (!searchText.isEmpty() && searchField >= 0 && searchField <= 5)
        body.insert(QLatin1String(searchKeys[searchField]), searchText);
    // No states means no "orderStates" key, so an empty list asks for orders without a state
    // filter and not for orders with no state.
    if (!orderStates.isEmpty()) {
        QJsonArray states;
        for (int state : qAsConst(orderStates))
            states.append(state);
        body.insert(QStringLiteral("orderStates"), states);
    }
    // The range runs from the first second of firstDay to the last second of lastDay, so passing
    // the same day twice still covers that whole day.
    const QDateTime begin = servicetime::dayInZone(firstDay, QTime(0, 0, 0));
    const QDateTime end = servicetime::dayInZone(lastDay, QTime(23, 59, 59));
    body.insert(QStringLiteral("beginDate"), begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    body.insert(QStringLiteral("endDate"), end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    QJsonValue result;
    // The shape check runs only after a successful call. When callService fails, the short circuit
    // leaves m_ErrorMsg as it is, and the branch below can log it; otherwise the check sets it to
    // the reason or to empty.
    if (callService(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getOrder?sysCode=oms"), indentedJson(body), &result)
        && (m_ErrorMsg = malformedValue(result, MemberKind::Object, {{"result", MemberKind::Array}})).isEmpty()) {
        const QJsonObject page = result.toObject();
        // The total is the service's own record count and not the number of rows on this page.
        // With a page size of 20 and 45 matches it is 45 while the list holds at most 20, which is
        // what paging needs.
        totalCount = whole(page.value(QLatin1String("recordCount")));
        const QJsonArray rows = page.value(QLatin1String("result")).toArray();
        for (const QJsonValue &row : rows)
            if (row.isObject())
                list.append(orderRow(row.toObject()));
    } else if (!m_UserTicket.isEmpty()) {
        // Errors are logged as critical only while a ticket is present. Being logged out is an
        // expected state and gets a debug line instead.
        qCCritical(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
    } else {
        qCDebug(lcPlatform) << "BraskoServicesManeger::getTorvikProduceOrderList2 not Login!";
    }
    qCDebug(lcPlatform) << "BraskoServicesManeger::getTorvikProduceOrderList2 end!";
    return list;
}

// The single-state form of getTorvikProduceOrderList2, to which it passes all other arguments
// unchanged.
QList<QuentaOrderInfo> BraskoServicesManeger::getTorvikProduceOrderList(int &totalCount, int pageIndex, int pageSize,
                                                                        QDate firstDay, QDate lastDay, int searchField,
                                                                        QString searchText, int orderState)
{
    // 99 stands for every state and becomes an empty list, which drops the filter. Any other value
    // is sent as a list of one, so 3 becomes {3}.
    const QList<int> states = orderState == 99 ? QList<int>() : QList<int>{orderState};
    return getTorvikProduceOrderList2(totalCount, pageIndex, pageSize, firstDay, lastDay, searchField, searchText, states);
}

// Reads one page of an order's log. New entries are added behind those already in logs, so a
// caller that wants only this page passes an empty list. On false, neither totalCount nor logs has
// been touched.
bool BraskoServicesManeger::getOrderLog(QString orderNo, int pageIndex, int pageSize, int &totalCount,
                                        QList<OrderCloundOpreateLog> &logs)
{
    QJsonObject body;
    body.insert(QStringLiteral("orderNo"), orderNo);
    body.insert(QStringLiteral("pageIndex"), pageIndex);
    body.insert(QStringLiteral("pageSize"), pageSize);
    const QString path = QStringLiteral("/api/quenta/getOrderLog?sysCode=oms");
    QJsonValue result;
    if (!callService(QStringLiteral("OmsUrl"), path, indentedJson(body), &result)) {
        // A missing login is not logged here; the caller sees it only through the false return.
        if (!m_UserTicket.isEmpty())
            qCCritical(lcPlatform).noquote() << serviceUrl(QStringLiteral("OmsUrl"), path) + QStringLiteral(": ") + m_ErrorMsg;
        return false;
    }
    m_ErrorMsg = malformedValue(result, MemberKind::Object, {{"result", MemberKind::Array}});
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    const QJsonObject page = result.toObject();
    totalCount = whole(page.value(QLatin1String("recordCount")));
    const QJsonArray rows = page.value(QLatin1String("result")).toArray();
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        // The entry is built by position: user name, description, date. This order must match the
        // member order of OrderCloundOpreateLog, since swapping two text members there would still
        // compile and mix up the columns.
        logs.append({text(o.value(QLatin1String("createUserName"))), text(o.value(QLatin1String("logDesc"))),
                     text(o.value(QLatin1String("createDate")))});
    }
    return true;
}

// Loads the parts, packs and order data for an order number or a pack number; both travel in the
// same field. The three outputs are handed to readPartQuery only after the whole reply has passed
// the shape check, so a failed call leaves them as they were.
bool BraskoServicesManeger::getPart(QString orderNoOrPackNo, QList<QSharedPointer<PartModel>> &parts,
                                    QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::getPart start orderNoOrPanelID:" + velmor::forLog(orderNoOrPackNo);
    QJsonValue result;
    QJsonObject reply;
    if (!callService(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getPart?sysCode=oms"),
                     indentedJson(QJsonObject{{QStringLiteral("orderNoOrPackNo"), orderNoOrPackNo}}), &result, &reply)) {
        // A filled reply means the service answered but refused, while an empty one with a ticket
        // present means no usable answer came. Both return false and differ only in the log line.
        // Without a login nothing is logged here.
        if (!reply.isEmpty())
            qCDebug(lcPlatform) << "BraskoServicesManeger::getPart end return status status=" << false;
        else if (!m_UserTicket.isEmpty())
            qCDebug(lcPlatform) << "BraskoServicesManeger::getPart end return false";
        return false;
    }
    // The check goes down into the rows: the part and pack lists each bring their own description
    // of what a row must look like, so a malformed row rejects the reply before any model is
    // built.
    m_ErrorMsg = malformedValue(result, MemberKind::Object,
                                {{"partList", MemberKind::Array, &partRows()},
                                 {"packList", MemberKind::Array, &packRows()},
                                 {"orderInfo", MemberKind::Object}});
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    // Lets go of the full reply before the models are built. result is a value of its own and
    // stays valid.
    reply = QJsonObject();
    readPartQuery(result, parts, packs, order);
    qCDebug(lcPlatform) << "BraskoServicesManeger::getPart end return status status=" << true;
    return true;
}

// Asks the service to create the parts of an order. With isDelete false, error 10001 still returns
// true, so repeating the call for the same order is accepted; with isDelete true the same code is
// a failure. Every other refusal returns false in both cases.
bool BraskoServicesManeger::partCreate(QString orderNo, bool isDelete)
{
    QJsonObject body;
    body.insert(QStringLiteral("orderNo"), orderNo);
    body.insert(QStringLiteral("isDelete"), isDelete);
    QJsonObject reply;
    if (callService(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/partCreate?sysCode=oms"), indentedJson(body),
                    nullptr, &reply))
        return true;
    // 10001: the parts exist already, which a download without deletion accepts.
    return !isDelete && whole(reply.value(QLatin1String("errorCode"))) == 10001;
}

// The shared body of getPanelInfoList and getMetalInfoList. The metal flag picks the row reader
// and the closing log text, so it must fit the path: reading metal rows as panels would look for
// keys such as "panelName" that metalRelation does not use.
QList<QSharedPointer<PanelRelation>> BraskoServicesManeger::relationList(const QString &path, const QString &orderNo,
                                                                       const QString &packBarCode, bool metal)
{
    QList<QSharedPointer<PanelRelation>> list;
    // Both the order number and the pack bar code are required. If either is empty, or nobody is
    // logged in, no request is sent and the list comes back empty.
    if (orderNo.isEmpty() || packBarCode.isEmpty() || m_UserTicket.isEmpty())
        return list;
    const ServiceReply reply = postJson(
        serviceUrl(QStringLiteral("OmsUrl"), path),
        Velmor::OrderedJsonObject().add(QStringLiteral("orderNo"), orderNo).add(QStringLiteral("packBarCode"), packBarCode).toJson(),
        ticketHeader());
    // reply.ok() is tested first, so m_ErrorMsg is assigned here only for an accepted reply: the
    // reason if the result is no array, empty if it is one. A reply that is not ok falls past both
    // branches and gives an empty list.
    if (reply.ok() && !(m_ErrorMsg = malformedValue(reply.result(), MemberKind::Array)).isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
    } else if (reply.ok()) {
        const QJsonArray rows = reply.result().toArray();
        // Each row becomes its own shared object. Values that are not objects are left out, so the
        // list can be shorter than the array.
        for (const QJsonValue &row : rows)
            if (row.isObject())
                list.append(QSharedPointer<PanelRelation>::create(metal ? metalRelation(row.toObject())
                                                                        : panelRelation(row.toObject())));
    }
    qCDebug(lcPlatform).noquote() << (metal ? "BraskoServicesManeger::getMetalInfoList end!"
                                            : "BraskoServicesManeger::getPanelInfoList end! ");
    return list;
}

// The false passed to relationList selects panelRelation, matching the getPanel path.
QList<QSharedPointer<PanelRelation>> BraskoServicesManeger::getPanelInfoList(QString orderNo, QString packBarCode)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::getPanelInfoList start! orderNo=" + velmor::forLog(orderNo);
    return relationList(QStringLiteral("/api/torvik/getPanel?sysCode=oms"), orderNo, packBarCode, false);
}

// The true passed to relationList selects metalRelation, matching the getMetal path.
QList<QSharedPointer<PanelRelation>> BraskoServicesManeger::getMetalInfoList(QString orderNo, QString packBarCode)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::getMetalInfoList start! orderNo=" + velmor::forLog(orderNo)
                                         + " packBarCode=" + packBarCode;
    return relationList(QStringLiteral("/api/torvik/getMetal?sysCode=oms"), orderNo, packBarCode, true);
}

// Returns the type codes in the order the service lists them, duplicates included. An empty list
// has two meanings that only errorText separates: with a message the request failed, without one
// the service reported no types.
QList<int> BraskoServicesManeger::getPackedType(QString orderNo, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "dbg::BraskoServicesManeger::getPackedType orderNo:" + velmor::forLog(orderNo);
    errorText.clear();
    QList<int> types;
    if (m_UserTicket.isEmpty()) {
        errorText = notLoggedInText();
        return types;
    }
    // An empty order number is left out of the body, as in getTorvikProduceFile, so the service
    // gets an empty object and not a blank number.
    Velmor::OrderedJsonObject body;
    if (!orderNo.isEmpty())
        body.add(QStringLiteral("orderNo"), orderNo);
    const ServiceReply reply = postJson(
        serviceUrl(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getPackedType?sysCode=oms")), body.toJson(),
        ticketHeader());
    if (!reply.sent) {
        errorText = reply.transportError;
        return types;
    }
    if (!reply.isJson) {
        errorText = tr("请求未收到结果！");
        return types;
    }
    if (!reply.success()) {
        // A refusal passes on the service's own message, whereas getProduceFileList shows a fixed
        // text at the same step.
        errorText = reply.errorMessage();
        return types;
    }
    // Resets errorText to empty for a well-formed list, so a message left after this line means
    // the codes were never read.
    errorText = malformedValue(reply.result(), MemberKind::CountArray);
    if (!errorText.isEmpty())
        return types;
    const QJsonArray codes = reply.result().toArray();
    qCDebug(lcPlatform) << "dbg::BraskoServicesManeger::getPackedType count:" << codes.size();
    for (const QJsonValue &code : codes)
        types.append(whole(code));
    return types;
}

} // namespace dbg
