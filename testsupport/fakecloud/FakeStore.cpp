/*
 * Keeps the fake cloud's orders in one list and answers each back end's order-list request from
 * it. The three page methods work alike: walk the list in stored order, skip orders that fail the
 * request's filters, write the rest in that back end's own keys, then cut out the page asked for.
 * Because rows are built from the stored orders on every call, a replaced order shows up in all
 * three lists at once. The name tables supply the gateway's texts, and the demo orders take effect
 * only once a caller puts them in.
 */
#include "FakeStore.h"

#include <QJsonArray>

namespace velmor::test {

namespace {

// The request's text under `key` is found inside the order's `value` (an absent or empty one matches).
bool matches(const QJsonObject &request, const char *key, const QString &value)
{
    // A value that isn't a JSON string reads as empty text here, so a filter sent as a number
    // matches every order. The comparison is case-sensitive.
    const QString wanted = request.value(QLatin1String(key)).toString();
    return wanted.isEmpty() || value.contains(wanted);
}

// Rows [ (page-1)*size, page*size ) of `all`.
QJsonArray page(const QList<QJsonObject> &all, int pageIndex, int pageSize)
{
    // Pages count from 1. With 45 rows and size 20, page 3 holds indexes 40 to 44 and page 4 is
    // empty.
    QJsonArray rows;
    // An absent number arrives as 0, so a request without a page index or size gets no rows,
    // though its count is still filled in.
    if (pageIndex < 1 || pageSize < 1)
        return rows;
    // The size check ends the last, partly filled page; without it, at() would be called past the
    // end of the list.
    for (int i = (pageIndex - 1) * pageSize; i < all.size() && i < pageIndex * pageSize; ++i)
        rows.append(all.at(i));
    return rows;
}

int number(const QJsonObject &request, const char *key)
{
    // Gives 0 when the key is absent or its value isn't a JSON number; a number sent as text
    // counts as 0 too.
    return request.value(QLatin1String(key)).toInt();
}

// Gateway production state of an order: stored orders are "warehouse", shipped ones "delivery".
QString gatewayStatus(const FakeOrder &o)
{
    if (o.orderState == 5)
        return QStringLiteral("delivery");
    if (o.orderState == 4)
        return QStringLiteral("warehouse");
    // Every other code lands here, including 3 (packed) and the default 0.
    return QStringLiteral("production");
}

} // namespace

// Replaces in place, so a changed order keeps its position in the lists; a new one goes to the
// end. This search keeps order numbers unique, which the lookups below rely on when they stop at
// the first match.
void FakeStore::putOrder(const FakeOrder &order)
{
    for (FakeOrder &o : m_orders) {
        if (o.orderNo == order.orderNo) {
            o = order;
            return;
        }
    }
    m_orders.append(order);
}

bool FakeStore::hasOrder(const QString &orderNo) const
{
    for (const FakeOrder &o : m_orders)
        if (o.orderNo == orderNo)
            return true;
    return false;
}

FakeOrder FakeStore::order(const QString &orderNo) const
{
    for (const FakeOrder &o : m_orders)
        if (o.orderNo == orderNo)
            return o;
    // An unknown number gives a default order with empty texts and zero codes; hasOrder tells the
    // two cases apart.
    return FakeOrder();
}

// Codes start at 1. The default room 0 has no entry, so looking it up with value() gives empty
// text.
QMap<int, QString> FakeStore::roomNames()
{
    return {{1, QStringLiteral("厨房")}, {2, QStringLiteral("主卧")}, {3, QStringLiteral("客厅")}};
}

// gatewayStatus tests codes 4 and 5 of this table by number, so renumbering it means changing that
// function too.
QMap<int, QString> FakeStore::stateNames()
{
    return {{1, QStringLiteral("已下单")},
            {2, QStringLiteral("生产中")},
            {3, QStringLiteral("已包装")},
            {4, QStringLiteral("已入库")},
            {5, QStringLiteral("已发货")}};
}

QJsonObject FakeStore::platformOrderPage(const QJsonObject &request) const
{
    // An absent or empty "orderStates" leaves this list empty, which turns the state filter off
    // instead of excluding every order.
    QList<int> states;
    for (const QJsonValue &s : request.value(QLatin1String("orderStates")).toArray())
        states.append(s.toInt());
    QList<QJsonObject> found;
    for (const FakeOrder &o : m_orders) {
        // All text filters must hold together: orderNo "DEMO-000" alone finds both demo orders,
        // and adding customerName "林记" leaves DEMO-0002.
        if (!matches(request, "orderNo", o.orderNo) || !matches(request, "saleBillNo", o.saleBillNo)
            || !matches(request, "diyOrderNo", o.diyOrderNo) || !matches(request, "orderName", o.orderName)
            || !matches(request, "customerName", o.customerName) || !matches(request, "batchNo", o.batchNo))
            continue;
        if (!states.isEmpty() && !states.contains(o.orderState))
            continue;
        found.append(QJsonObject{{"orderNo", o.orderNo},
                                 {"orderName", o.orderName},
                                 {"orderState", o.orderState},
                                 {"orderType", o.orderType},
                                 {"orderRoom", o.orderRoom},
                                 {"customerName", o.customerName},
                                 {"customerPhone", o.customerPhone},
                                 {"customerAddr", o.customerAddr},
                                 {"consigneeName", o.consigneeName},
                                 {"consigneePhone", o.consigneePhone},
                                 {"consigneeAddr", o.consigneeAddr},
                                 {"diyOrderNo", o.diyOrderNo},
                                 {"saleBillNo", o.saleBillNo},
                                 {"batchNo", o.batchNo},
                                 {"submitDate", o.submitDate},
                                 {"orderDesc", o.orderDesc}});
    }
    // The count covers all matches, not just the rows of this page, so a client can work out how
    // many pages there are.
    return QJsonObject{{"recordCount", found.size()},
                       {"result", page(found, number(request, "pageIndex"), number(request, "pageSize"))}};
}

QJsonObject FakeStore::gatewayOrderPage(const QJsonObject &request) const
{
    // Compared whole, unlike the text filters. A status other than the three gatewayStatus gives
    // finds nothing.
    const QString status = request.value(QLatin1String("orderStatus")).toString();
    QList<QJsonObject> found;
    for (const FakeOrder &o : m_orders) {
        if (!matches(request, "orderCode", o.orderNo) || !matches(request, "orderName", o.orderName)
            || !matches(request, "batchNo", o.batchNo) || !matches(request, "saleBillNo", o.saleBillNo)
            || !matches(request, "diyOrderNo", o.diyOrderNo) || !matches(request, "customerName", o.customerName))
            continue;
        if (!status.isEmpty() && status != gatewayStatus(o))
            continue;
        // Room and state go out as texts here, where the platform's list sends codes: DEMO-0002
        // with room 2 and state 4 becomes "主卧" and "已入库". Its id is derived from the order number,
        // "ID-DEMO-0002", so it stays the same across calls.
        found.append(QJsonObject{{"id", QStringLiteral("ID-") + o.orderNo},
                                 {"orderCode", o.orderNo},
                                 {"orderName", o.orderName},
                                 {"batchNo", o.batchNo},
                                 {"saleBillNo", o.saleBillNo},
                                 {"diyOrderNo", o.diyOrderNo},
                                 {"customerName", o.customerName},
                                 {"customerPhone", o.customerPhone},
                                 {"customerAddr", o.customerAddr},
                                 {"receiverName", o.consigneeName},
                                 {"receiverPhone", o.consigneePhone},
                                 {"orderRoomName", roomNames().value(o.orderRoom)},
                                 {"orderState", stateNames().value(o.orderState)},
                                 {"orderType", o.orderType},
                                 {"remark", o.orderDesc},
                                 {"shopOrderSubmitTime", o.submitDate}});
    }
    // The gateway writes its count as text.
    return QJsonObject{{"total", QString::number(found.size())},
                       {"orderList", page(found, number(request, "currentPage"), number(request, "pageSize"))}};
}

// Has no state or sale bill filter; such members in the request are ignored, and the rows carry
// neither state nor room.
QJsonObject FakeStore::orderPlatformOrderPage(const QJsonObject &request) const
{
    QList<QJsonObject> found;
    for (const FakeOrder &o : m_orders) {
        if (!matches(request, "likeOrderNo", o.orderNo) || !matches(request, "likeBatchNo", o.batchNo)
            || !matches(request, "likeOrderName", o.orderName) || !matches(request, "likeDiyOrderNo", o.diyOrderNo)
            || !matches(request, "likeCustomerName", o.customerName))
            continue;
        found.append(QJsonObject{{"orderNo", o.orderNo},
                                 {"orderName", o.orderName},
                                 {"createDate", o.submitDate},
                                 {"diyOrderNo", o.diyOrderNo},
                                 {"batchNo", o.batchNo},
                                 {"orderType", o.orderType},
                                 {"customerName", o.customerName},
                                 {"customerMobile", o.customerPhone},
                                 {"customerAddress", o.customerAddr},
                                 {"contactName", o.consigneeName},
                                 {"contactInfo", o.consigneePhone},
                                 {"contactAddress", o.consigneeAddr},
                                 {"remark", o.orderDesc}});
    }
    return QJsonObject{{"recordCount", found.size()},
                       {"result", page(found, number(request, "pageIndex"), number(request, "pageSize"))}};
}

// Builds the orders afresh and stores nothing. Their states differ so that the gateway's status
// filter separates them: state 1 counts as "production", state 4 as "warehouse".
QList<FakeOrder> FakeStore::demoOrders()
{
    FakeOrder one;
    one.orderNo = QStringLiteral("DEMO-0001");
    one.orderName = QStringLiteral("演示订单");
    one.orderState = 1;
    one.orderType = QStringLiteral("标准");
    one.orderRoom = 1;
    // Phone and address stay empty in this order, so the lists also have a row with blank contact
    // fields.
    one.customerName = QStringLiteral("演示客户");
    one.consigneeName = QStringLiteral("演示客户");
    one.diyOrderNo = QStringLiteral("DIY-0001");
    one.saleBillNo = QStringLiteral("SB-0001");
    one.batchNo = QStringLiteral("B-0001");
    one.submitDate = QStringLiteral("2026-01-05 09:30:00");
    one.orderDesc = QStringLiteral("Velmor 演示订单");

    FakeOrder two;
    two.orderNo = QStringLiteral("DEMO-0002");
    two.orderName = QStringLiteral("演示订单二");
    two.orderState = 4;
    two.orderType = QStringLiteral("标准");
    two.orderRoom = 2;
    two.customerName = QStringLiteral("林记家居");
    two.customerPhone = QStringLiteral("021-5550002");
    two.customerAddr = QStringLiteral("上海市演示路 2 号");
    two.consigneeName = QStringLiteral("林先生");
    two.consigneePhone = QStringLiteral("13800000002");
    two.consigneeAddr = QStringLiteral("上海市演示路 2 号");
    two.diyOrderNo = QStringLiteral("DIY-0002");
    two.saleBillNo = QStringLiteral("SB-0002");
    two.batchNo = QStringLiteral("B-0002");
    two.submitDate = QStringLiteral("2026-01-12 14:00:00");
    two.orderDesc = QStringLiteral("Velmor 演示订单（已包装）");
    return {one, two};
}

} // namespace velmor::test
