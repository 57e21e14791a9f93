/*
 * Forwards order, part and pack calls to one of three back-end managers, picked on each call from
 * m_serviceType: 0 goes to BraskoServicesManeger, 1 to OrderServiceManager, other values to
 * KeltraServiceManager. The methods that answer true or false clear m_errorMsg first, and most of
 * them copy the manager's text into it through fail when the call did not succeed. The type
 * therefore has to be set before the first call unless 0 is wanted, and getErrorMsg belongs right
 * after a failed one. isOrderListInfoChanged hands its text out through a parameter instead.
 */
#include "ServiceProxy.h"

#include "BraskoServicesManeger.h"
#include "KeltraServiceManager.h"
#include "OrderServiceManager.h"

namespace dbg {

namespace {

// The account is kept by the platform's manager, yet it is the Keltra calls below that need it
// passed in; the other two managers get no account from here.
QString operatorAccount()
{
    return BraskoServicesManeger::getUserAccount();
}

// Maps a gateway record to the row type shared by the back ends. The record's state goes to
// orderStateText, so the numeric orderState stays 0, as does orderRoom; consigneeAddr and the
// other unassigned members stay empty.
QuentaOrderInfo orderRow(const Nivexa_Order_Record &r)
{
    QuentaOrderInfo row;
    row.orderName = r.orderName;
    row.orderNo = r.orderCode;
    row.batchNo = r.batchNo;
    row.roomName = r.orderRoomName;
    row.diyOrderNo = r.diyOrderNo;
    row.saleBillNo = r.saleBillNo;
    row.customerName = r.customerName;
    row.customerPhone = r.customerPhone;
    row.customerAddr = r.customerAddr;
    row.consigneeName = r.receiverName;
    row.consigneePhone = r.receiverPhone;
    row.breakUserName = r.breakUserName;
    row.submitDate = r.shopOrderSubmitTime;
    row.orderStateText = r.orderState;
    return row;
}

} // namespace

// A function-local static, built on the first call. Everyone using it shares one service type and
// one error text.
ServiceProxy *ServiceProxy::instance()
{
    static ServiceProxy proxy;
    return &proxy;
}

// Stored as given. The routing below tells only 0 and 1 apart, so 2 and 3 run the same Keltra
// calls.
void ServiceProxy::setServiceType(int type)
{
    m_serviceType = type;
}

QString ServiceProxy::getErrorMsg()
{
    return m_errorMsg;
}

// Returns false so that it can end an expression of the form "call || fail(text)". The right side
// is evaluated only after the call answered false, so the manager's text is fetched after the
// failure and a success leaves m_errorMsg empty.
bool ServiceProxy::fail(const QString &text)
{
    m_errorMsg = text;
    return false;
}

QList<QuentaOrderInfo> ServiceProxy::getTorvikProduceOrderList2(int &total, int pageIndex, int pageSize, QDate from,
                                                                QDate to, int searchField, QString searchText,
                                                                QList<int> orderStates)
{
    QList<QuentaOrderInfo> rows;
    QString error;
    if (isPlatform()) {
        rows = BraskoServicesManeger::getTorvikProduceOrderList2(total, pageIndex, pageSize, from, to, searchField,
                                                                 searchText, orderStates);
        error = BraskoServicesManeger::getErrorMsg();
    } else if (isOrderPlatform()) {
        rows = OrderServiceManager::instance()->getTorvikProduceOrderList2(total, pageIndex, pageSize, from, to,
                                                                           searchField, searchText, orderStates);
        error = OrderServiceManager::instance()->getErrorMsg();
    } else {
        // This call takes the dates before the page numbers, the other two after them. Its records
        // are of another type and are converted one by one.
        const QList<Nivexa_Order_Record> records = KeltraServiceManager::getMesOrderPageList(
            total, from, to, pageIndex, pageSize, searchField, searchText, orderStates);
        for (const Nivexa_Order_Record &record : records)
            rows.append(orderRow(record));
        error = KeltraServiceManager::getErrorMsg();
    }
    // An empty page takes the back end's text, also when it had none.
    if (rows.isEmpty())
        m_errorMsg = error;
    return rows;
}

bool ServiceProxy::getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                               QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::getPackList(orderNoOrPackNo, packStates, packs, order)
            || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->getPackList(orderNoOrPackNo, packStates, packs, order)
            || fail(OrderServiceManager::instance()->getErrorMsg());
    // The gateway call works on local copies, so the caller's const number and states cannot
    // change through it.
    QString number = orderNoOrPackNo;
    QStringList states = packStates;
    return KeltraServiceManager::getPackList(number, states, packs, order) || fail(KeltraServiceManager::getErrorMsg());
}

bool ServiceProxy::getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                           QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::getPart(orderNoOrPartNo, parts, packs, order)
            || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->getPart(orderNoOrPartNo, parts, packs, order)
            || fail(OrderServiceManager::instance()->getErrorMsg());
    // The whole-line service answers some refusals as a success with a text ("18009500").
    const bool ok = KeltraServiceManager::getPart(orderNoOrPartNo, parts, packs, order);
    const QString error = KeltraServiceManager::getErrorMsg();
    // Success needs both a true result and an empty text. A true result with a text is turned into
    // a failure carrying that text.
    return (ok && error.isEmpty()) || fail(error);
}

// An empty code is the sign of failure, as there is no separate result flag. factoryOrderId and
// packSeq matter to the gateway alone.
QString ServiceProxy::getPkgBarCode(QString quantity, QString factoryOrderId, int packSeq)
{
    m_errorMsg.clear();
    QString code;
    QString error;
    if (isPlatform()) {
        code = BraskoServicesManeger::getPkgBarCode(quantity);
        error = BraskoServicesManeger::getErrorMsg();
    } else if (isOrderPlatform()) {
        code = OrderServiceManager::instance()->getPkgBarCode(quantity);
        error = OrderServiceManager::instance()->getErrorMsg();
    } else {
        bool ok = false;
        // The gateway takes the quantity as a number: "12" is sent as 12, while "2.5" or an empty
        // text does not parse and is sent as 0.
        const int qty = quantity.toInt(&ok, 10);
        code = KeltraServiceManager::getPkgBarCode(ok ? qty : 0, factoryOrderId, packSeq);
        error = KeltraServiceManager::getErrorMsg();
    }
    if (code.isEmpty())
        m_errorMsg = error;
    return code;
}

bool ServiceProxy::packDelete(const QStringList &packIds)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::packDelete(packIds) || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->packDelete(packIds) || fail(OrderServiceManager::instance()->getErrorMsg());
    QStringList ids = packIds;
    return KeltraServiceManager::packDelete(ids, operatorAccount()) || fail(KeltraServiceManager::getErrorMsg());
}

// deliveryDate reaches the gateway only; the other two managers are given just the delivery number
// and the pack ids.
bool ServiceProxy::packDelivery(const QString &deliveryNo, QString deliveryDate, QStringList packIds)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::packDelivery(deliveryNo, packIds) || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->packDelivery(deliveryNo, packIds)
            || fail(OrderServiceManager::instance()->getErrorMsg());
    return KeltraServiceManager::packDelivery(deliveryNo, packIds, deliveryDate, operatorAccount())
        || fail(KeltraServiceManager::getErrorMsg());
}

bool ServiceProxy::packPart(const QList<QSharedPointer<PackPartModel>> &packs, QString orderNo)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::packPart(packs) || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->packPart(packs) || fail(OrderServiceManager::instance()->getErrorMsg());
    // The copied list holds the same shared pointers: a change to the list stays here, but a
    // change to a model would be seen by the caller.
    QList<QSharedPointer<PackPartModel>> list = packs;
    return KeltraServiceManager::packPart(list, orderNo, operatorAccount()) || fail(KeltraServiceManager::getErrorMsg());
}

bool ServiceProxy::packStore(const QList<QSharedPointer<PackStoreModel>> &records)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::packStore(records) || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->packStore(records) || fail(OrderServiceManager::instance()->getErrorMsg());
    QList<QSharedPointer<PackStoreModel>> list = records;
    return KeltraServiceManager::packStore(list, operatorAccount()) || fail(KeltraServiceManager::getErrorMsg());
}

bool ServiceProxy::updatePackSeq(const QMap<QString, int> &packSeqs)
{
    m_errorMsg.clear();
    if (isPlatform())
        return BraskoServicesManeger::updatePackSeq(packSeqs) || fail(BraskoServicesManeger::getErrorMsg());
    if (isOrderPlatform())
        return OrderServiceManager::instance()->updatePackSeq(packSeqs)
            || fail(OrderServiceManager::instance()->getErrorMsg());
    QMap<QString, int> seqs = packSeqs;
    return KeltraServiceManager::updatePackSeq(seqs, operatorAccount()) || fail(KeltraServiceManager::getErrorMsg());
}

// On failure the text goes to `error` and m_errorMsg stays empty; on success `error` is left as
// the caller passed it. With a type other than 0 or 1 no manager is asked, `changed` is not
// touched and the answer is false.
bool ServiceProxy::isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &error)
{
    m_errorMsg.clear();
    QString text;
    bool ok = false;
    if (isPlatform())
        ok = BraskoServicesManeger::isOrderListInfoChanged(orderNos, changed, text);
    else if (isOrderPlatform())
        ok = OrderServiceManager::instance()->isOrderListInfoChanged(orderNos, changed, text);
    else
        text = tr("当前后台（类型 %1）不提供订单变更检查").arg(m_serviceType);
    if (!ok)
        error = text;
    return ok;
}

} // namespace dbg
