#pragma once
// The one store behind every route of the fake cloud: its orders (and, as the pages need
// them, their packs), so that every page and every back end's route sees the same data.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmor::test {

// One order as the fake keeps it; each back end's route writes it in that back end's keys.
struct FakeOrder
{
    QString orderNo;
    QString orderName;
    QString batchNo;
    QString saleBillNo;
    QString diyOrderNo;
    QString customerName;
    QString customerPhone;
    QString customerAddr;
    QString consigneeName;
    QString consigneePhone;
    QString consigneeAddr;
    QString orderDesc;
    QString orderType;
    QString submitDate; // "yyyy-MM-dd HH:mm:ss"
    int orderRoom = 0;  // code of the "orderRoomData" list
    int orderState = 0; // code of the "orderStateData" list
};

class FakeStore
{
public:
    // Adds or replaces (by order number) an order; orders keep the order they were added in.
    void putOrder(const FakeOrder &order);
    bool hasOrder(const QString &orderNo) const;
    FakeOrder order(const QString &orderNo) const;
    QList<FakeOrder> orders() const { return m_orders; }
    void removeOrders() { m_orders.clear(); }

    // The platform's drop-down lists: code -> text.
    static QMap<int, QString> roomNames();
    static QMap<int, QString> stateNames();

    // Order lists filter on the search texts and states, not on dates: the demo orders show in
    // whatever range a picker starts with.
    // One page of the platform's order list for a request body of its getOrder route.
    QJsonObject platformOrderPage(const QJsonObject &request) const;
    // One page of the gateway's production orders ("/nivexa-webapi/api/torvik/pageOrder").
    QJsonObject gatewayOrderPage(const QJsonObject &request) const;
    // One page of the order platform's sale orders ("/api/kavu/torvik/pageOrder").
    QJsonObject orderPlatformOrderPage(const QJsonObject &request) const;

    // The demo data: DEMO-0001 (演示客户) and DEMO-0002 (another customer).
    static QList<FakeOrder> demoOrders();

private:
    QList<FakeOrder> m_orders;
};

} // namespace velmor::test
