#pragma once

#include <QJsonArray>
// The platform's cloud services as the station meets them, on one FakeHttpService:
// the account logins (the dialog's enciphered login, the plain and the bound-user silent
// logins), heartbeat, logout, the customer-service address, the language-package query
// (404: no package), the order list with its drop-down lists and the pre-delivery check over
// one store of orders, part creation, the order files and their file store, and the order log.
// Shared by the station tests and the VelmorFakeCloud program.

#include "FakeHttpService.h"
#include "FakeOrderStore.h"

#include <QHash>
#include <QString>

namespace velmor::test {

class FakeGateway;

class FakeCloud
{
public:
    explicit FakeCloud(FakeHttpService &service);

    // A login of `account` with `password` answers this user.
    void addAccount(const QString &account, const QString &password, const QString &userId, const QString &userName);
    // Every login is refused with `message` (empty: accounts decide again).
    void refuseLogins(const QString &message);
    // The heartbeat is refused with `reason` (empty: good beats again).
    void refuseHeartbeats(const QString &reason);
    void setCustomerServiceUrl(const QString &url) { m_customerServiceUrl = url; }
    // The demo orders: DEMO-0001 on the file list and order download routes (fixture JSON),
    // its XML on the file store and its parts in the order store; DEMO-0002 (another
    // customer) with its packs.
    bool addDemoOrder(QString *error);
    // The demo order list: `count` more orders (FakeOrderStore::addSampleOrders), each with two
    // order files made from the demo order's.
    void addSampleOrders(int count);
    // The demo order's XML.
    static QByteArray demoOrderXml();

    // How the packing routes (getPart, getPkgBarCode, packPart, packDelete, updatePackSeq)
    // answer: normally; refused with a message; with a body that is no JSON; never; or,
    // having done the work, by closing the connection without a reply.
    enum class PackingFault { None, Refuse, NonJson, Stall, DropReply };
    void setPackingFault(PackingFault fault, const QString &message = QString());
    // The same for one route only (its path, such as "/api/torvik/packStore"), over the
    // packing fault; PackingFault::None gives the route back to the packing fault.
    void setRouteFault(const QString &path, PackingFault fault, const QString &message = QString());

    FakeOrderStore &store() { return m_store; }
    // The pre-delivery check refuses `orderNo` with `message` (an empty message passes it again).
    void refuseDelivery(const QString &orderNo, const QString &message);
    // The gateway's production-order list, pack list, storing and delivery, its packing
    // routes (parts, order XML, bar codes, packs, deletion, renumbering, the packing
    // confirmation) and the order platform's sale-order list and packing routes, over the
    // same store on a gateway fake (all check its tokens).
    // Also the pack record query and the profile packing routes (getScanData, scanPartBarCode,
    // updatePackage, updatePackageTypeCount) over the store's profile packs, and the MES
    // production lines (demoProductionLines).
    void serveGateway(FakeGateway &gateway);
    // The reporting service's inbound, outbound and packing reports on `gatewayService` (the
    // fake's own service answers them too): recorded and answered {"success": true}. The
    // packing report needs a token: a platform ticket ("access_user_token") or a token of the
    // gateway served last ("Hexaloom-Token").
    void serveReporting(FakeHttpService &gatewayService);
    // Reports of `orderNo` are refused with `message` (an empty message takes them again).
    void refuseReports(const QString &orderNo, const QString &message);

    // The ticket handed to `account` at login.
    static QString ticketOf(const QString &userId) { return QStringLiteral("TK-") + userId; }
    // The published updates the upgrade list answers, stamped "yyyyMMddhhmmsszzz".
    static QJsonArray demoUpgrades();
    // The gateway's production lines (getProductionLineInfo): 一号线 and 二号线 of 一车间.
    static QJsonArray demoProductionLines();

private:
    struct Account
    {
        QString password;
        QString userId;
        QString userName;
    };
    FakeReply login(const QString &account, const QString &password, bool enciphered) const;
    bool hasTicket(const RecordedRequest &request) const;
    QString userNameOf(const RecordedRequest &request) const;
    void addPackingRoutes();
    void addWarehouseRoutes();
    void serveProfilePacking(FakeGateway &gateway);
    // Part creation, the order files (list, download, file store) and the order log.
    void addOrderFileRoutes();
    // Runs `work` (which answers the reply, or a refusal text in `error`) under the fault switch.
    FakeReply packingReply(const RecordedRequest &request, const std::function<FakeReply(QString *error)> &work);
    // Runs `work` under the route's fault (and, for the platform, the packing fault); a refusal
    // in `error` comes back in the gateway's or the platform's envelope.
    enum class Envelope { Platform, Gateway, OrderPlatform };
    // `packing`: a platform route that follows the packing fault too.
    FakeReply faultyReply(const RecordedRequest &request, Envelope envelope,
                          const std::function<FakeReply(QString *error)> &work, bool packing = true);
    void addGatewayPackingRoutes(FakeGateway &gateway);
    bool knowsTicket(const QString &ticket) const;

    FakeHttpService &m_service;
    FakeGateway *m_gateway = nullptr;
    QHash<QString, QString> m_deliveryRefusals;
    QHash<QString, QString> m_reportRefusals;
    QHash<QString, Account> m_accounts;
    QString m_loginRefusal;
    QString m_heartbeatRefusal;
    QString m_customerServiceUrl;
    FakeOrderStore m_store;
    PackingFault m_packingFault = PackingFault::None;
    QHash<QString, QPair<PackingFault, QString>> m_routeFaults;
    QString m_packingRefusal;
};

} // namespace velmor::test
