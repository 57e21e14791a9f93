// Order platform: pack operations, the paged order queries and the lists on them, re-parse.
#include "OrderServiceManager.h"

#include "BaseFolder.h"
#include "OrderFolder.h"
#include "BraskoServicesManeger.h"
#include "GatewayRoad_p.h"
#include "JsonValue.h"
#include "OrderRoad_p.h"
#include "common/SafePath.h"
#include "cSqlOperator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

using namespace Velmor::json;
using namespace dbg::orderplatform;

namespace dbg {

namespace {

// Sends pack changes to the order platform, reads its paged order lists and fetches an order's
// file again. Requests go through post, which needs an earlier login and leaves the reason of a
// failure in requestError; the methods here copy that text to m_ErrorMsg, where getErrorMsg finds
// it. The two page queries build their rows through deliveryRow and saleOrder, and the list
// methods wrap them and turn an empty page into an error text. partCreate first settles the state
// of the local folder, file and database, then hands over to DownloadOrder.
const QString api = QStringLiteral("/api/kavu/torvik/");
const QString errorMessageKey = QStringLiteral("errorMessage");

// The platform login's account and user name, read at the call.
void addOperator(QJsonObject &body)
{
    // packPart, packDelivery and packStore add these two members to their bodies; packDelete and
    // updatePackSeq send no operator.
    body.insert(QStringLiteral("operateUserCode"), BraskoServicesManeger::getUserAccount());
    body.insert(QStringLiteral("operateUserName"), BraskoServicesManeger::getUserName());
}

// Several members change their name on the way: productionOrderCode becomes orderNo, shopOrderCode
// becomes saleBillNo and customOrderNo becomes diyOrderNo. The delivery date stays text.
QuentaOrderInfo deliveryRow(const QJsonObject &o)
{
    auto t = [&o](const char *key) { return text(o.value(QLatin1String(key))); };
    QuentaOrderInfo info;
    info.orderName = t("orderName");
    info.orderNo = t("productionOrderCode");
    info.roomName = t("roomName");
    info.diyOrderNo = t("customOrderNo");
    info.saleBillNo = t("shopOrderCode");
    info.customerName = t("customerName");
    info.customerPhone = t("customerPhone");
    info.factoryDeliveryDate = t("factoryDeliveryDate");
    return info;
}

// Member names match the platform's here, so a new text field needs one line with the same key.
// Dates are kept as the text received and are not parsed.
SaleOrderModel saleOrder(const QJsonObject &o)
{
    auto t = [&o](const char *key) { return text(o.value(QLatin1String(key))); };
    SaleOrderModel m;
    m.orderNo = t("orderNo");
    m.orderName = t("orderName");
    m.createDate = t("createDate");
    m.diyOrderNo = t("diyOrderNo");
    m.deliveryDate = t("deliveryDate");
    m.batchNo = t("batchNo");
    m.orderType = t("orderType");
    m.material = t("material");
    m.customerName = t("customerName");
    m.customerMobile = t("customerMobile");
    m.customerAddress = t("customerAddress");
    m.shopName = t("shopName");
    m.contactName = t("contactName");
    m.contactInfo = t("contactInfo");
    m.contactAddress = t("contactAddress");
    m.remark = t("remark");
    // The three pack counts are read as numbers through whole, unlike the fields above, which go
    // through text.
    m.orderPackNum = whole(o.value(QLatin1String("orderPackNum")));
    m.stockPackNum = whole(o.value(QLatin1String("stockPackNum")));
    m.deliveryPackNum = whole(o.value(QLatin1String("deliveryPackNum")));
    return m;
}

} // namespace

// The whole list is checked before anything is sent. If the third of five packs lacks part
// numbers, the first two are not submitted either.
bool OrderServiceManager::packPart(const QList<QSharedPointer<PackPartModel>> &packs)
{
    QJsonArray packList;
    for (const QSharedPointer<PackPartModel> &pack : packs) {
        // A null entry refuses the list just like an incomplete pack; the message then carries an
        // empty pack number. No request runs on this path, so requestError has to be set by hand
        // to agree with m_ErrorMsg.
        if (!pack || !pack->hasAllPartNums()) {
            requestError = tr("包件%1的板件数量不全，未提交").arg(pack ? pack->packNo : QString());
            m_ErrorMsg = requestError;
            return false;
        }
        packList.append(pack->toGatewayJson());
    }
    QJsonObject body{{QStringLiteral("packList"), packList}};
    addOperator(body);
    QJsonObject reply;
    if (post(api + QStringLiteral("packPart"), body, errorMessageKey, reply))
        return true;
    m_ErrorMsg = requestError;
    return false;
}

// An empty id list is still posted; what it means is left to the platform.
bool OrderServiceManager::packDelete(const QStringList &packIds)
{
    QJsonObject reply;
    if (post(api + QStringLiteral("packDelete"), QJsonObject{{QStringLiteral("packIds"), QJsonArray::fromStringList(packIds)}},
             errorMessageKey, reply))
        return true;
    m_ErrorMsg = requestError;
    return false;
}

bool OrderServiceManager::packDelivery(const QString &deliveryNo, QStringList packIds)
{
    // The key is spelled packIDs here but packIds in packDelete. JSON keys are case-sensitive, so
    // the two must not be merged into one constant.
    QJsonObject body{{QStringLiteral("deliveryNo"), deliveryNo},
                     {QStringLiteral("packIDs"), QJsonArray::fromStringList(packIds)}};
    addOperator(body);
    QJsonObject reply;
    if (post(api + QStringLiteral("packDelivery"), body, errorMessageKey, reply))
        return true;
    m_ErrorMsg = requestError;
    return false;
}

// Null records are skipped and the rest are sent, whereas packPart refuses its whole list for one
// null. The call can therefore succeed with fewer entries than records had.
bool OrderServiceManager::packStore(const QList<QSharedPointer<PackStoreModel>> &records)
{
    QJsonArray storeList;
    for (const QSharedPointer<PackStoreModel> &r : records) {
        if (!r)
            continue;
        storeList.append(QJsonObject{{QStringLiteral("packID"), r->packID},
                                     {QStringLiteral("packNo"), r->packNo},
                                     {QStringLiteral("storeArea"), r->storeArea},
                                     {QStringLiteral("storeDate"), r->storeDate}});
    }
    QJsonObject body{{QStringLiteral("storeList"), storeList}};
    addOperator(body);
    QJsonObject reply;
    if (post(api + QStringLiteral("packStore"), body, errorMessageKey, reply))
        return true;
    m_ErrorMsg = requestError;
    return false;
}

bool OrderServiceManager::updatePackSeq(QMap<QString, int> packSeqs)
{
    QJsonArray list;
    // QMap iterates by key, so entries go out sorted by pack id and not by sequence. With B at 1
    // and A at 2 the list starts with A; the order to apply is in packSeq, not in the position.
    for (auto it = packSeqs.constBegin(); it != packSeqs.constEnd(); ++it)
        list.append(QJsonObject{{QStringLiteral("packID"), it.key()}, {QStringLiteral("packSeq"), it.value()}});
    QJsonObject reply;
    if (post(api + QStringLiteral("updatePackSeq"), QJsonObject{{QStringLiteral("list"), list}}, errorMessageKey, reply))
        return true;
    m_ErrorMsg = requestError;
    return false;
}

// Failure and "no orders" both return an empty list; requestError tells them apart, being empty
// after a good reply. total is set to 0 before the request, so a failed call never leaves the
// caller's old count.
QList<QuentaOrderInfo> OrderServiceManager::pageOrderForDelivery(int &total, int page, int pageSize, QDate from,
                                                                 QDate to, int searchKind, QString searchText)
{
    // The position in this table is the searchKind of the caller: 1 searches productionOrderCode,
    // 4 searches orderName. Adding a key means raising the upper bound of the check below as well.
    static const char *const searchKeys[] = {"customerName", "productionOrderCode", "shopOrderCode", "customOrderNo",
                                             "orderName"};
    QList<QuentaOrderInfo> rows;
    requestError.clear();
    qCDebug(lcGateway) << "OrderServiceManager::pageOrderForDelivery start!";
    total = 0;
    // Both dates are sent as year, month and day without a time. Qt formats an invalid QDate as an
    // empty string, so such a bound goes out empty.
    QJsonObject body{{QStringLiteral("currentPage"), page},
                     {QStringLiteral("factoryDeliveryDateBegin"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("factoryDeliveryDateEnd"), to.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("pageSize"), pageSize}};
    // An empty text or a kind outside 0 to 4 adds no search member, and the query is then limited
    // by the dates and the page alone. The range check also keeps the index inside the table.
    if (!searchText.isEmpty() && searchKind >= 0 && searchKind <= 4)
        body.insert(QLatin1String(searchKeys[searchKind]), searchText);
    QJsonObject reply;
    bool ok = post(api + QStringLiteral("pageOrderForDelivery"), body, errorMessageKey, reply);
    if (ok) {
        // Checked in two steps, because toObject on something that is not an object gives an empty
        // one: the second test would then blame orderList when result itself is wrong.
        requestError = malformedMember(reply, {{"result", MemberKind::Object}});
        if (requestError.isEmpty())
            requestError = malformedMember(reply.value(QLatin1String("result")).toObject(),
                                           {{"orderList", MemberKind::Array}},
                                           QStringLiteral("result"));
        ok = requestError.isEmpty();
        // This text is written here directly, as the reply was a success for post and only its
        // shape was refused.
        if (!ok)
            m_ErrorMsg = requestError;
    }
    if (ok) {
        const QJsonObject result = reply.value(QLatin1String("result")).toObject();
        // total comes from the platform and is not the number of rows on this page.
        total = whole(result.value(QLatin1String("total")));
        appendObjects(rows, result.value(QLatin1String("orderList")).toArray(), deliveryRow);
    } else if (!loginToken.isEmpty()) {
        qCDebug(lcGateway) << "OrderServiceManager::pageOrderForDelivery end!";
    }
    return rows;
}

QList<SaleOrderModel> OrderServiceManager::pageOrderForQuery(int &total, int page, int pageSize, QDate from, QDate to,
                                                             int searchKind, QString searchText)
{
    // Same scheme as in pageOrderForDelivery but another order of meanings: kind 1 is the batch
    // number here and the production order code there, so a searchKind cannot be carried from one
    // query to the other.
    static const char *const searchKeys[] = {"likeOrderNo", "likeBatchNo", "likeOrderName", "likeDiyOrderNo",
                                             "likeCustomerName"};
    QList<SaleOrderModel> rows;
    requestError.clear();
    qCDebug(lcGateway) << "OrderServiceManager::pageOrderForQuery start!";
    total = 0;
    QJsonObject body{{QStringLiteral("pageIndex"), page},
                     {QStringLiteral("pageSize"), pageSize},
                     {QStringLiteral("createTimeStart"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("createTimeEnd"), to.toString(QStringLiteral("yyyy-MM-dd"))}};
    // Unlike the delivery query, a valid kind is sent even when the text is empty.
    if (searchKind >= 0 && searchKind <= 4)
        body.insert(QLatin1String(searchKeys[searchKind]), searchText);
    QJsonObject reply;
    // This endpoint's refusal text is read from msg, not from errorMessage as in the other calls
    // here.
    bool ok = post(api + QStringLiteral("pageOrder"), body, QStringLiteral("msg"), reply);
    if (ok) {
        // The rows sit one level deeper than the name suggests: the outer result is an object
        // holding recordCount and an inner result, which is the array.
        requestError = malformedValue(reply.value(QLatin1String("result")), MemberKind::Object,
                                      {{"result", MemberKind::Array}});
        ok = requestError.isEmpty();
        if (!ok)
            m_ErrorMsg = requestError;
    }
    if (ok) {
        const QJsonObject result = reply.value(QLatin1String("result")).toObject();
        total = whole(result.value(QLatin1String("recordCount")));
        appendObjects(rows, result.value(QLatin1String("result")).toArray(), saleOrder);
    } else if (!loginToken.isEmpty()) {
        qCDebug(lcGateway) << "OrderServiceManager::pageOrderForQuery end!";
    }
    return rows;
}

QList<SaleOrderModel> OrderServiceManager::getTorvikProduceOrderList(int &total, int pageIndex, int pageSize,
                                                                     QDate from, QDate to, int searchKind,
                                                                     QString searchText)
{
    // Cleared first so that no text of an earlier call survives when rows are returned.
    m_ErrorMsg.clear();
    const QList<SaleOrderModel> rows = pageOrderForQuery(total, pageIndex, pageSize, from, to, searchKind, searchText);
    // After a successful query without matches requestError is empty, so an empty list with an
    // empty message means that nothing was found.
    if (rows.isEmpty())
        m_ErrorMsg = requestError;
    return rows;
}

QList<QuentaOrderInfo> OrderServiceManager::getTorvikDeliveryProduceOrderList(int &total, int pageIndex, int pageSize,
                                                                              QDate from, QDate to, int searchKind,
                                                                              QString searchText)
{
    m_ErrorMsg.clear();
    const QList<QuentaOrderInfo> rows =
        pageOrderForDelivery(total, pageIndex, pageSize, from, to, searchKind, searchText);
    if (rows.isEmpty())
        m_ErrorMsg = requestError;
    return rows;
}

// The last parameter has no name and is ignored: order states do not filter the list. The rows
// come from the same query as getTorvikProduceOrderList, reshaped to the type of the delivery
// list.
QList<QuentaOrderInfo> OrderServiceManager::getTorvikProduceOrderList2(int &total, int pageIndex, int pageSize,
                                                                       QDate from, QDate to, int searchKind,
                                                                       QString searchText, QList<int>)
{
    total = 0;
    QList<QuentaOrderInfo> rows;
    const QList<SaleOrderModel> orders = pageOrderForQuery(total, pageIndex, pageSize, from, to, searchKind, searchText);
    // m_ErrorMsg is written only for an empty page; when there are rows it keeps what it held, so
    // callers must go by the list and not by the text.
    if (orders.isEmpty()) {
        m_ErrorMsg = requestError;
        return rows;
    }
    for (const SaleOrderModel &o : orders) {
        QuentaOrderInfo info;
        info.orderNo = o.orderNo;
        info.orderName = o.orderName;
        info.diyOrderNo = o.diyOrderNo;
        info.batchNo = o.batchNo;
        info.customerName = o.customerName;
        // The order's contact becomes the consignee, while the customer keeps its own name, phone
        // and address fields. Fields not named here stay as QuentaOrderInfo creates them.
        info.customerPhone = o.customerMobile;
        info.customerAddr = o.customerAddress;
        info.consigneeName = o.contactName;
        info.consigneeAddr = o.contactAddress;
        info.submitDate = o.createDate;
        rows.append(info);
    }
    return rows;
}

bool OrderServiceManager::partCreate(QString orderNo, QString shopOrderId, bool force)
{
    // Both names come from outside: each becomes one component inside temp by the order rule.
    const QString orderFolder = Velmor::orderFolderPath(orderNo);
    const QString path = orderFolder.isEmpty()
                             ? QString()
                             : velmor::joinInside(orderFolder, velmor::orderPathName(shopOrderId) + QStringLiteral(".xml"));
    if (path.isEmpty()) {
        m_ErrorMsg = tr("订单号或门店订单号不能用作文件名：%1/%2").arg(orderNo, shopOrderId);
        return false;
    }
    // Claiming comes before the file is looked at; on refusal the claim itself fills m_ErrorMsg
    // and nothing has been deleted or downloaded.
    if (!Velmor::claimOrderFolder(orderFolder, orderNo, &m_ErrorMsg))
        return false;
    const bool exists = QFileInfo::exists(path);
    // Without force an existing file counts as done: true is returned with no request and no
    // change to the database.
    if (exists && !force)
        return true;
    // With no file there is nothing to replace, so neither the stored-pack check nor the delete
    // below runs, whatever force says.
    if (!exists)
        return DownloadOrder(path, shopOrderId);

    cSqlOperator *db = cSqlOperator::getInstance();
    bool counted = false;
    // The join yields one row per part, so a stored pack with three parts of this order counts as
    // 3. Only zero or more than zero matters. States above 1 count as stored here.
    const int stored = db->executeCountSql(
        QStringLiteral("SELECT COUNT(*) FROM torvik_pack p LEFT JOIN torvik_part t ON p.packID = t.packID "
                       "WHERE p.packState > 1 AND t.orderNo = ?"),
        {orderNo}, &counted);
    // A count that failed is no "none stored": the order's rows stay.
    if (!counted) {
        m_ErrorMsg = tr("清空历史数据失败：%1！").arg(db->errorMessage());
        return false;
    }
    if (stored >= 1) {
        m_ErrorMsg = tr("存在已入库的包裹，不允许重新解析！");
        return false;
    }
    // Deleting must follow the count, since it removes the local rows on which the refusal above
    // rests.
    if (!db->deleteOrderData(orderNo)) {
        m_ErrorMsg = tr("清空历史数据失败：%1！").arg(db->errorMessage());
        return false;
    }
    return DownloadOrder(path, shopOrderId);
}

} // namespace dbg
