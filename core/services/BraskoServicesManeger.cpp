/*
 * Holds the session data shared by the whole class and the common steps for calling a service. The
 * data is static, so there is one login, one ticket and one last error for the entire program.
 * callService is the usual path: it checks the ticket, builds the address from a setting and a
 * path, posts the body with the ticket header and leaves a reason in m_ErrorMsg on failure.
 * Because the next call overwrites that message, it must be read straight after the call that
 * failed.
 */
#include "BraskoServicesManeger.h"

#include "HttpUtil.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "BuiltInValues.h"
#include "SettingManager.h"
#include "common/LogText.h"

#include <QJsonDocument>
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcPlatform, "velmor.core.platform")

namespace dbg {

const QString BraskoServicesManeger::_product_id = QStringLiteral("FXCPF");
// This and the two directories below are relative, so they depend on the working directory of the
// process and not on where the program file lies.
const QString BraskoServicesManeger::_config_dir = QStringLiteral("./config/");
const QString BraskoServicesManeger::_data_dir = QStringLiteral("./data/");
const QString BraskoServicesManeger::_user_dir = QStringLiteral("./userData/");

QString BraskoServicesManeger::m_UserTicket;
// Not empty even before a login, so it cannot show whether someone is logged in; isLogin tests the
// ticket for that.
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
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting();
    // A file whose text cannot be read holds nothing this run: the service addresses are the
    // ones the program is built with, as the start completes them into a new file.
    if (group == QLatin1String("Login") && !settings->textFault().isEmpty()) {
        // Applies only to the "Login" group and only when the settings text could not be read. If
        // there is no built-in value either, the lookup below still decides.
        const Velmor::BuiltInValue address = Velmor::builtInValue(group, key);
        if (address.ok)
            return address.value;
    }
    return settings->valueToString(group, key);
}

QString BraskoServicesManeger::notLoggedInText()
{
    return tr("用户未登陆！");
}

bool BraskoServicesManeger::acceptLogged(const ServiceReply &reply)
{
    if (!reply.sent || (reply.isJson && !reply.success())) {
        m_ErrorMsg = reply.failure();
        // m_ErrorMsg keeps the text as it came; only the logged copy goes through forLog.
        qCCritical(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
        return false;
    }
    return reply.isJson;
}

// The two parts are simply joined, so path has to bring its own leading slash and the setting
// should not end with one.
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

// result is filled only on success, but replyObject is filled as soon as the request has been
// made, so a caller can also look into a refused reply. Without a ticket nothing is posted and
// neither is touched. Both pointers may be null.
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
