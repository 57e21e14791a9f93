#pragma once
// The maker's gateway as the gateway clients meet it: the multipart password login,
// whose password the test deciphers with its own RSA private key, the "Hexaloom-Token"
// check and the {"success", "msg", "result"|"data"} envelope.

#include "FakeHttpService.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace velmor::test {

// An RSA key pair made by the openssl command for one test.
class TestRsaKey
{
public:
    static TestRsaKey create(const QString &folder);
    // The pair of an existing private key (PEM); its folder takes the decipher's temp files.
    static TestRsaKey fromPrivateKey(const QString &privateKeyPath);

    bool isValid() const { return !publicKeyBase64.isEmpty(); }
    // Deciphers Base64 text (line breaks allowed) made with the public half; false when it
    // does not decipher.
    bool decrypt(const QByteArray &base64, QByteArray *plain) const;

    QByteArray publicKeyBase64; // one line: Base64 of the DER SubjectPublicKeyInfo
    QString privateKeyPath;
    QString folder;
    QString error;
};

// {"success": true, "msg": "", <payloadKey>: payload}
FakeReply gatewayReply(const QJsonValue &payload, const QString &payloadKey = QStringLiteral("result"));
// {"success": false, "msg": text}
FakeReply gatewayRefusal(const QString &msg);

class FakeGateway
{
public:
    static const QString loginPath; // "/sso-plus/lgr/passLogin"
    static const QByteArray userAgent;

    // Routes on `service`; the login answers for `appId` only.
    FakeGateway(FakeHttpService &service, const TestRsaKey &key, const QString &appId);

    // A login of `account` with `password` answers `token`.
    void addAccount(const QString &account, const QString &password, const QString &token);
    // Replaces the login's answer (a refusal, an HTML page, a stall, a login without token).
    void setLoginReply(const FakeReply &reply);
    void clearLoginReply();
    // A route that answers only requests carrying a token of a login; others are refused
    // with "msg" "token无效".
    void route(const QString &path, FakeHandler handler);
    void route(const QString &path, const FakeReply &reply);
    // Whether `token` is the token of one of its logins.
    bool knowsToken(const QString &token) const;
    FakeHttpService &service() { return m_service; }

    // The password of the last login request, deciphered; empty when it did not decipher.
    QByteArray lastPassword() const { return m_lastPassword; }
    // Why the last login request was refused by the checks; empty when it passed.
    QString lastLoginProblem() const { return m_lastProblem; }
    // Told of every login request once it is answered: the account, whether a token went back
    // and the reply's "msg".
    using LoginObserver = std::function<void(const QString &account, bool accepted, const QString &message)>;
    void setLoginObserver(LoginObserver observer) { m_loginObserver = std::move(observer); }

private:
    FakeReply login(const RecordedRequest &request);
    FakeReply checkedLogin(const RecordedRequest &request);

    FakeHttpService &m_service;
    const TestRsaKey &m_key;
    QString m_appId;
    QHash<QString, QPair<QString, QString>> m_accounts; // account -> password, token
    bool m_hasLoginReply = false;
    FakeReply m_loginReply;
    QByteArray m_lastPassword;
    QString m_lastProblem;
    LoginObserver m_loginObserver;
};

} // namespace velmor::test
