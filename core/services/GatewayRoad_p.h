#pragma once
// What the two clients of the maker's gateway share: the password login and the JSON
// request with the gateway token.

#include "ServiceReply_p.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcGateway)

namespace dbg {

struct GatewayLogin
{
    bool ok = false;
    QString url;           // the login address
    QString token;         // set when ok
    QString errorText;     // why it failed
    QString responseText;  // the reply body for display, masked by Velmor::maskSecrets
    bool replied = false;  // the transport delivered a reply (responseText is set)
};

// The gateway's password login: the password enciphered with the built-in RSA key,
// posted as a multipart form to "GatewayUrl" of [Login] + "/sso-plus/lgr/passLogin".
// A reply without a token is a failed login. Nothing is sent when the password cannot
// be enciphered or the application id is missing.
GatewayLogin gatewayPasswordLogin(const QString &account, const QString &password);

// The application id that the login sends; the empty text (and `error` set) when the
// defaults file has none.
QString gatewayAppId(QString *error = nullptr);

// A JSON POST carrying the token in "Hexaloom-Token"; the reply is read with `errorKey`.
ServiceReply gatewayPost(const QString &url, const QString &token, const QByteArray &body,
                         const QString &errorKey = QStringLiteral("msg"));

// The failure text of a reply that is not ok(); a refusal also writes the critical line
// "<url>: <text>".
QString gatewayFailure(const ServiceReply &reply, const QString &url);

// Logs a refusal the way every gateway call does.
void logRefusal(const QString &url, const QString &text);

// "您还未登录！"
QString gatewayNotLoggedInText();

// The address of the gateway ("GatewayUrl" of [Login]) followed by `path`.
QString gatewayUrl(const QString &path);

} // namespace dbg
