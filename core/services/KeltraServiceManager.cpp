// Login state and the request road of the gateway client.
#include "KeltraServiceManager.h"

#include "BraskoServicesManeger.h"
#include "GatewayRoad_p.h"

namespace dbg {

// One set of values for the whole process. A caller has to read the three message texts before the
// next call, because beginCall empties them.
QString KeltraServiceManager::m_token;
QString KeltraServiceManager::m_userName;
QString KeltraServiceManager::m_appId;
QString KeltraServiceManager::m_requestMsg;
QString KeltraServiceManager::m_responseMsg;
QString KeltraServiceManager::m_ErrorMsg;

bool KeltraServiceManager::IsLogin() { return !m_token.isEmpty(); }
QString KeltraServiceManager::getToken() { return m_token; }
QString KeltraServiceManager::getRequestMsg() { return m_requestMsg; }
QString KeltraServiceManager::getResponseMsg() { return m_responseMsg; }
QString KeltraServiceManager::getErrorMsg() { return m_ErrorMsg; }

QString KeltraServiceManager::getSetting(QString key, QString group)
{
    return BraskoServicesManeger::getSetting(key, group);
}

// Leaves the token, user name and app id alone, so the login outlasts the call.
void KeltraServiceManager::beginCall()
{
    m_ErrorMsg.clear();
    m_responseMsg.clear();
    m_requestMsg.clear();
}

// A failed login for another account leaves the held token and its user name in place, since both
// are replaced after success alone.
bool KeltraServiceManager::KeltraLogin(QString account, QString password)
{
    beginCall();
    // A held token belongs to one account: another account needs its own login.
    if (!m_token.isEmpty() && account == m_userName)
        return true;
    if (m_appId.isEmpty())
        m_appId = gatewayAppId();

    const GatewayLogin login = gatewayPasswordLogin(account, password);
    // Kept before the result is checked, so that a refused login can be looked into as well.
    m_responseMsg = login.responseText;
    if (!login.ok) {
        m_ErrorMsg = login.errorText;
        return false;
    }
    // Token and name change together; the early return above relies on the name being the token's
    // owner.
    m_token = login.token;
    m_userName = account;
    return true;
}

bool KeltraServiceManager::needToken()
{
    if (!m_token.isEmpty())
        return true;
    m_ErrorMsg = gatewayNotLoggedInText();
    return false;
}

// `reply` is written on success alone. With a null body the request goes out empty and
// m_requestMsg stays empty too.
bool KeltraServiceManager::post(const QString &path, const QJsonDocument *body, QJsonObject &reply)
{
    if (!needToken())
        return false;
    const QString url = gatewayUrl(path);
    QByteArray data;
    if (body) {
        data = body->toJson(QJsonDocument::Indented);
        m_requestMsg = QString::fromUtf8(data);
    }
    const ServiceReply answer = gatewayPost(url, m_token, data);
    // A request that never went out has no response text, so the cleared one stays.
    if (answer.sent)
        m_responseMsg = answer.text();
    if (!answer.ok()) {
        m_ErrorMsg = gatewayFailure(answer, url);
        return false;
    }
    reply = answer.object;
    return true;
}

bool KeltraServiceManager::call(const QString &path, const QJsonObject &body, QJsonObject &reply)
{
    const QJsonDocument document(body);
    return post(path, &document, reply);
}

} // namespace dbg
