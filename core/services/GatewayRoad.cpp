/*
 * Signs in to the gateway and sends JSON requests that carry the resulting token.
 * gatewayPasswordLogin takes the address from the settings, looks up the application id, enciphers
 * the password and posts the form, filling one GatewayLogin as it goes and returning at the first
 * step that fails. Nothing is stored here: the caller keeps the token and passes it to gatewayPost
 * with each request. Refusals reach the log through logRefusal, which masks the peer's text first.
 */
#include "GatewayRoad_p.h"

#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "SecretText.h"
#include "StringCipher.h"

Q_LOGGING_CATEGORY(lcGateway, "velmor.core.gateway")

namespace dbg {

QString gatewayNotLoggedInText()
{
    return QCoreApplication::translate("KeltraServiceManager", "您还未登录！");
}

QString gatewayUrl(const QString &path)
{
    return BraskoServicesManeger::getSetting(QStringLiteral("GatewayUrl"), QStringLiteral("Login")) + path;
}

void logRefusal(const QString &url, const QString &text)
{
    qCCritical(lcGateway).noquote() << url + QStringLiteral(": ") + maskedPeerText(text);
}

QString gatewayFailure(const ServiceReply &reply, const QString &url)
{
    const QString text = reply.failure();
    // A transport failure or a reply that is not JSON returns its text without a log line; only a
    // JSON reply that does not report success is logged as a refusal.
    if (reply.sent && reply.isJson && !reply.success())
        logRefusal(url, text);
    return text;
}

QString gatewayAppId(QString *error)
{
    const Velmor::BuiltInValue id = Velmor::builtInValue(QStringLiteral("Gateway"), QStringLiteral("appId"));
    if (!id.ok && error)
        *error = id.error;
    return id.ok ? id.value : QString();
}

GatewayLogin gatewayPasswordLogin(const QString &account, const QString &password)
{
    GatewayLogin login;
    login.url = gatewayUrl(QStringLiteral("/sso-plus/lgr/passLogin"));

    const QString appId = gatewayAppId(&login.errorText);
    if (appId.isEmpty())
        return login;
    const std::string enciphered = CFB_RSAEncryptStr(std::string(), password.toUtf8().constData());
    if (enciphered.empty()) {
        login.errorText = QCoreApplication::translate("KeltraServiceManager", "密码加密失败：未配置网关的RSA公钥");
        return login;
    }
    const QMap<QString, QString> fields{{QStringLiteral("account"), account},
                                        {QStringLiteral("appId"), appId},
                                        {QStringLiteral("password"), QString::fromStdString(enciphered)}};
    const ServiceReply reply = postForm(login.url, fields, {{"User-Agent", "TorvikClient/1.7.7.5"}}, QStringLiteral("msg"));
    if (!reply.sent) {
        login.errorText = reply.transportError;
        return login;
    }
    // Set before the reply is judged, so a refused login still hands its masked body to the
    // caller.
    login.replied = true;
    // Read ahead of the success check because the masking needs it; a reply without "data" or
    // "token" gives an empty text here.
    const QString token = reply.object.value(QLatin1String("data")).toObject().value(QLatin1String("token")).toString();
    // The reply as the request viewer may show it: the token never appears.
    login.responseText = Velmor::maskSecrets(QString::fromUtf8(reply.data), {token});
    if (!reply.ok()) {
        login.errorText = gatewayFailure(reply, login.url);
        return login;
    }
    if (token.isEmpty()) {
        login.errorText = QCoreApplication::translate("KeltraServiceManager", "登录应答中没有令牌");
        logRefusal(login.url, login.errorText);
        return login;
    }
    login.ok = true;
    login.token = token;
    return login;
}

ServiceReply gatewayPost(const QString &url, const QString &token, const QByteArray &body, const QString &errorKey)
{
    return postJson(url, body, {{"Hexaloom-Token", token.toUtf8()}}, QStringLiteral("application/json"), errorKey);
}

} // namespace dbg
