#include "BraskoServicesManeger.h"

#include "HttpUtil.h"
#include "PlatformLog.h"
#include "SettingManager.h"

#include <QJsonDocument>
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcPlatform, "velmor.core.platform")

namespace dbg {

const QString BraskoServicesManeger::_product_id = QStringLiteral("FXCPF");
const QString BraskoServicesManeger::_config_dir = QStringLiteral("./config/");
const QString BraskoServicesManeger::_data_dir = QStringLiteral("./data/");
const QString BraskoServicesManeger::_user_dir = QStringLiteral("./userData/");

QString BraskoServicesManeger::m_UserTicket;
QString BraskoServicesManeger::m_UserID = QStringLiteral("Other");
QString BraskoServicesManeger::m_UserName;
QString BraskoServicesManeger::m_UserAccount;
QString BraskoServicesManeger::m_userPassword;
QString BraskoServicesManeger::m_OrganName;
QString BraskoServicesManeger::m_ErrorMsg;
QString BraskoServicesManeger::m_Token;
QDateTime BraskoServicesManeger::m_ExpireTime = QDateTime::currentDateTime();
QDateTime BraskoServicesManeger::m_LastLoginTime = QDateTime::currentDateTime();
QString BraskoServicesManeger::m_ReportingToken;
bool BraskoServicesManeger::m_isCRMAccount = true;
int BraskoServicesManeger::m_UserLanguage = 2;

QString BraskoServicesManeger::getUserTicket() { return m_UserTicket; }
bool BraskoServicesManeger::isLogin() { return !m_UserTicket.isEmpty(); }
QString BraskoServicesManeger::getLoginAccount() { return m_UserID; }
QString BraskoServicesManeger::getUserAccount() { return m_UserAccount; }
QString BraskoServicesManeger::getUserName() { return m_UserName; }
QString BraskoServicesManeger::getUserPassword() { return m_userPassword; }
void BraskoServicesManeger::setUserPassword(QString password) { m_userPassword = password; }
QString BraskoServicesManeger::getOrganName() { return m_OrganName; }
QString BraskoServicesManeger::getErrorMsg() { return m_ErrorMsg; }
QString BraskoServicesManeger::errorString() { return m_ErrorMsg; }
void BraskoServicesManeger::setReportingToken(QString token) { m_ReportingToken = token; }
bool BraskoServicesManeger::isReportingTokenEmpty() { return m_ReportingToken.isEmpty(); }
void BraskoServicesManeger::setCRMAccountFlag(bool isCRM) { m_isCRMAccount = isCRM; }

QString BraskoServicesManeger::getSetting(QString key, QString group)
{
    return SettingManager::getSetting()->valueToString(group, key);
}

QString BraskoServicesManeger::notLoggedInText()
{
    return tr("用户未登陆！");
}

QString BraskoServicesManeger::notJsonText(const QByteArray &reply)
{
    QString start = QString::fromUtf8(reply.left(120)).simplified();
    if (start.isEmpty())
        return tr("服务器返回了空的应答");
    return tr("服务器应答不是JSON：%1").arg(start);
}

bool BraskoServicesManeger::ServiceReply::success() const
{
    return object.value(QLatin1String("success")).toBool(false);
}

QString BraskoServicesManeger::ServiceReply::errorMessage() const
{
    return object.value(QLatin1String("errorMessage")).toString();
}

QJsonValue BraskoServicesManeger::ServiceReply::result() const
{
    return object.value(QLatin1String("result"));
}

QString BraskoServicesManeger::ServiceReply::failure() const
{
    if (!sent)
        return transportError;
    if (!isJson)
        return notJsonText(data);
    return success() ? QString() : errorMessage();
}

BraskoServicesManeger::ServiceReply BraskoServicesManeger::postJson(const QString &url, const QByteArray &body,
                                                                    const QMap<QByteArray, QByteArray> &headers,
                                                                    const QString &contentType)
{
    ServiceReply reply;
    HttpUtil http;
    http.setContentType(contentType);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        http.m_rawHeaders.insert(it.key(), it.value());
    if (http.sendRequest(url, 1, body) != 0) {
        reply.transportError = http.m_errorText;
        return reply;
    }
    reply.sent = true;
    reply.data = http.getReplyData();
    const QJsonDocument doc = QJsonDocument::fromJson(reply.data);
    reply.isJson = doc.isObject();
    reply.object = doc.object();
    return reply;
}

bool BraskoServicesManeger::acceptLogged(const ServiceReply &reply)
{
    if (!reply.sent || (reply.isJson && !reply.success())) {
        m_ErrorMsg = reply.failure();
        qCCritical(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    return reply.isJson;
}

QString BraskoServicesManeger::serviceUrl(const QString &urlKey, const QString &path)
{
    return getSetting(urlKey, QStringLiteral("Login")) + path;
}

QByteArray BraskoServicesManeger::indentedJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QMap<QByteArray, QByteArray> BraskoServicesManeger::ticketHeader()
{
    return {{"VelmorMes", m_UserTicket.toUtf8()}};
}

bool BraskoServicesManeger::callService(const QString &urlKey, const QString &path, const QByteArray &body,
                                        QJsonValue *result, QJsonObject *replyObject)
{
    m_ErrorMsg.clear();
    if (m_UserTicket.isEmpty()) {
        m_ErrorMsg = notLoggedInText();
        return false;
    }
    const ServiceReply reply = postJson(serviceUrl(urlKey, path), body, ticketHeader());
    if (replyObject)
        *replyObject = reply.object;
    if (!reply.ok()) {
        m_ErrorMsg = reply.failure();
        return false;
    }
    if (result)
        *result = reply.result();
    return true;
}

} // namespace dbg
