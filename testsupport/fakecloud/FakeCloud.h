#pragma once
// The platform's cloud services as the station meets them, on one FakeHttpService:
// the account logins (the dialog's enciphered login, the plain and the bound-user silent
// logins), heartbeat, logout, the customer-service address, the language-package query
// (404: no package) and a demo order on the order list and order download routes.
// Shared by the station tests and the VelmorFakeCloud program.

#include "FakeHttpService.h"
#include "FakeOrderStore.h"

#include <QHash>
#include <QString>

namespace velmor::test {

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
    // The demo order DEMO-0001 on the order list, file list and order download routes
    // (fixture JSON), its XML on the file store and its parts in the order store.
    bool addDemoOrder(QString *error);

    // How the packing routes (getPart, getPkgBarCode, packPart, packDelete, updatePackSeq)
    // answer: normally; refused with a message; with a body that is no JSON; never; or,
    // having done the work, by closing the connection without a reply.
    enum class PackingFault { None, Refuse, NonJson, Stall, DropReply };
    void setPackingFault(PackingFault fault, const QString &message = QString());

    FakeOrderStore &store() { return m_store; }

    // The ticket handed to `account` at login.
    static QString ticketOf(const QString &userId) { return QStringLiteral("TK-") + userId; }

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
    // Runs `work` (which answers the reply, or a refusal text in `error`) under the fault switch.
    FakeReply packingReply(const RecordedRequest &request, const std::function<FakeReply(QString *error)> &work);

    FakeHttpService &m_service;
    QHash<QString, Account> m_accounts;
    QString m_loginRefusal;
    QString m_heartbeatRefusal;
    QString m_customerServiceUrl;
    FakeOrderStore m_store;
    PackingFault m_packingFault = PackingFault::None;
    QString m_packingRefusal;
};

} // namespace velmor::test
