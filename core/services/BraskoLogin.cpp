// Account login, logout, access token and heartbeat of the platform client.
#include "BraskoServicesManeger.h"
#include "common/NestingDepth.h"

#include "AESText.h"
#include "BuiltInValues.h"
#include "JsonValue.h"
#include "OrderedJson.h"
#include "PayloadScrambler.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "common/LogText.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QNetworkInterface>

namespace dbg {

namespace {

// Raised by failed beats, back to 0 on a good beat or a login; 20 ends the session.
int heartBeatFailures = 0;
// Unsent beats add one failure each, while a refused or abnormal beat adds this whole amount. So 3
// earlier failures and one refusal make 23, and the session ends at once instead of after a run of
// bad beats.
constexpr int heartBeatLimit = 20;

QString appVersion()
{
    return QCoreApplication::applicationVersion();
}

// The {"obj": text} wrapper of the scrambled and enciphered bodies.
QByteArray objBody(const QString &text)
{
    return Velmor::OrderedJsonObject().add(QStringLiteral("obj"), text).toJson();
}

} // namespace

// Gives the current time in milliseconds but with second precision: 1700000000 seconds becomes
// "1700000000000". Callers that need the seconds part cut off the last three characters, so the
// suffix has to stay three digits long.
QString BraskoServicesManeger::timeText()
{
    return QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral("000");
}

void BraskoServicesManeger::loginSucceeded()
{
    // A new session starts healthy, and beats sent before it no longer count.
    heartBeatFailures = 0;
    // clientHeartBeat compares the send time of a beat with this moment and discards the outcome
    // of a beat that is older than the login.
    m_LastLoginTime = QDateTime::currentDateTime();
}

QString BraskoServicesManeger::EncryptionAES(QString text)
{
    return encryptAESText(text);
}

QString BraskoServicesManeger::getLocalMachineInfo()
{
    const QString host = QHostInfo::localHostName();

    QString address = QStringLiteral("127.0.0.1");
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses) {
        bool isV4 = false;
        const quint32 v4 = a.toIPv4Address(&isV4);
        if (isV4 && QHostAddress(v4) != QHostAddress(QHostAddress::LocalHost)) {
            address = QHostAddress(v4).toString();
            break;
        }
    }

    QString hardware;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack)) {
            hardware = i.hardwareAddress();
            break;
        }
    }
    return host + QLatin1Char(',') + address + QLatin1Char(',') + hardware;
}

// Sends the signed login fields as scrambled JSON inside the obj wrapper and expects an enciphered
// user object back. Success shows in a non-empty userID of the returned info; otherwise message
// says what went wrong.
CustomerInfo BraskoServicesManeger::Login_Encrypt(QString account, QString password)
{
    CustomerInfo info;
    // The old ticket goes before the input is even checked, so a failed attempt, including one
    // with an empty account or password, leaves the client logged out.
    m_UserTicket.clear();
    if (account.isEmpty() || password.isEmpty()) {
        info.message = tr("账号或密码不能为空");
        return info;
    }
    const QString time = timeText();
    // Cuts the three zeros that timeText added: "1700000000000" becomes "1700000000". The
    // signature below appends them again, so it covers exactly the text sent in the time field.
    // Both must come from one timeText call, or a second boundary between two calls could make
    // them differ.
    const QString seconds = time.left(time.size() - 3);
    QJsonObject inner;
    inner.insert(QStringLiteral("account"), account);
    inner.insert(QStringLiteral("pwd"), password);
    inner.insert(QStringLiteral("productID"), _product_id);
    inner.insert(QStringLiteral("time"), time);
    inner.insert(QStringLiteral("sign"), md5Hex(account + password + _product_id + seconds + QStringLiteral("000")));
    inner.insert(QStringLiteral("info"), getLocalMachineInfo());
    inner.insert(QStringLiteral("userLanguage"), 0);
    inner.insert(QStringLiteral("version"), appVersion());
    const QString scrambled = scramblePayload(QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Indented)));

    const ServiceReply reply = postJson(serviceUrl(QStringLiteral("MachineUrl"),
                                                   QStringLiteral("/api/login/encryptLoginII?sysCode=machine")),
                                        objBody(scrambled));
    if (!reply.ok()) {
        // The platform may quote the password it was sent.
        info.message = maskedPeerText(reply.failure(), {password});
        // A reply that arrived but was not JSON is reported to the caller through message and left
        // out of the log.
        if (reply.isJson || !reply.sent)
            qCDebug(lcPlatform).noquote() << "登录失败：" + info.message;
        return info;
    }
    // The result is a string of AES text holding the user as JSON. A result that is not a string,
    // or text that does not parse to an object, ends as an empty object and falls through to the
    // check for a missing user id.
    const QJsonObject user =
        velmor::jsonFromOutside(decryptAESText(reply.result().toString()).toUtf8()).object();
    if (!user.isEmpty()) {
        m_UserTicket = user.value(QLatin1String("userTicket")).toString();
        m_UserAccount = account;
        m_UserID = info.userID = user.value(QLatin1String("userID")).toString();
        m_UserName = info.userName = user.value(QLatin1String("userName")).toString();
        m_OrganName = info.organName = user.value(QLatin1String("organName")).toString();
        m_UserLanguage = user.value(QLatin1String("userLanguage")).toInt(0);
    }
    // One check covers both an unreadable user object and an object without an id, since
    // info.userID is still empty in either case.
    if (info.userID.isEmpty()) {
        // A login without a user id failed: it must not leave a session behind.
        m_UserTicket.clear();
        info.message = tr("解析用户信息失败！");
        qCDebug(lcPlatform) << "登录失败，用户id为空";
    } else {
        loginSucceeded();
    }
    return info;
}

// Variant that posts the fields directly, in the order added, and reads the user from result as a
// JSON object without a decoding step. Callers should judge success by userID, because an empty
// message does not prove it.
CustomerInfo BraskoServicesManeger::Login(QString account, QString password)
{
    CustomerInfo info;
    m_UserTicket.clear();
    if (account.isEmpty() || password.isEmpty()) {
        info.message = tr("账号或密码不能为空");
        return info;
    }
    const QByteArray body = Velmor::OrderedJsonObject()
                                .add(QStringLiteral("account"), account)
                                .add(QStringLiteral("pwd"), password)
                                .add(QStringLiteral("version"), appVersion())
                                .add(QStringLiteral("productID"), _product_id)
                                .add(QStringLiteral("info"), getLocalMachineInfo())
                                .toJson();
    const ServiceReply reply = postJson(
        serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/clientLogin?sysCode=machine")), body);
    if (!reply.ok()) {
        info.message = maskedPeerText(reply.failure(), {password});
        return info;
    }
    const QJsonObject user = reply.result().toObject();
    // An empty user object returns with neither a user id nor a message; the ticket was already
    // cleared above.
    if (user.isEmpty())
        return info;
    m_UserTicket = user.value(QLatin1String("userTicket")).toString();
    m_UserID = info.userID = user.value(QLatin1String("userID")).toString();
    m_UserName = info.userName = user.value(QLatin1String("userName")).toString();
    m_OrganName = info.organName = user.value(QLatin1String("organName")).toString();
    if (info.userID.isEmpty())
        m_UserTicket.clear();
    else
        loginSucceeded();
    return info;
}

// Logs in by user id in two requests. The first sends the enciphered id and obtains an access
// token; the second presents that token in a header and receives the user with the session ticket.
// A failure in the first step ends the login before the second request is made.
CustomerInfo BraskoServicesManeger::Login(QString userId)
{
    CustomerInfo info;
    m_UserTicket.clear();
    if (userId.isEmpty())
        return info;

    const QString time = timeText();
    const QByteArray inner = Velmor::OrderedJsonObject()
                                 .add(QStringLiteral("userID"), userId)
                                 .add(QStringLiteral("time"), time)
                                 .add(QStringLiteral("version"), appVersion())
                                 .add(QStringLiteral("sign"), md5Hex(userId + time))
                                 .toJson();
    const QString enciphered = EncryptionAES(QString::fromUtf8(inner));
    // Empty cipher text stands for a failed encryption, so the login stops here rather than
    // posting an empty obj.
    if (enciphered.isEmpty()) {
        m_ErrorMsg = info.message = tr("请求加密失败：平台密钥未配置");
        return info;
    }
    const QString bindUrl = serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/getBindAccess?sysCode=machine"));
    const ServiceReply bind = postJson(bindUrl, objBody(enciphered));
    if (!bind.sent || !bind.isJson) {
        m_ErrorMsg = info.message = bind.failure();
        return info;
    }
    // A reply marked successful but without a result object is handled like a refusal, because
    // there would be no access token to read from it. Refusals are logged with their URL, whereas
    // the transport and non-JSON failures above are just handed to the caller.
    if (!bind.success() || bind.result().toObject().isEmpty()) {
        m_ErrorMsg = info.message = bind.errorMessage();
        qCCritical(lcPlatform).noquote() << bindUrl + QStringLiteral(": ") + m_ErrorMsg;
        return info;
    }
    const QString accessToken = bind.result().toObject().value(QLatin1String("access_token")).toString();
    // A result object without a token ends the login with an empty info and no message, so the
    // caller has to look at userID here too.
    if (accessToken.isEmpty())
        return info;

    const QString ssoUrl = serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/ssoLogin?sysCode=machine"));
    // The access token from the first request authorises this one through the header, in place of
    // the ticket header that requests of a running session carry.
    const ServiceReply sso = postJson(ssoUrl, Velmor::OrderedJsonObject().add(QStringLiteral("productCode"), _product_id).toJson(),
                                      {{"VelmorMes", accessToken.toUtf8()}});
    if (!sso.sent || !sso.isJson) {
        m_ErrorMsg = info.message = sso.failure();
        return info;
    }
    if (!sso.success()) {
        m_ErrorMsg = info.message = sso.errorMessage();
        qCCritical(lcPlatform).noquote() << ssoUrl + QStringLiteral(": ") + m_ErrorMsg;
        return info;
    }
    const QJsonObject user = sso.result().toObject();
    if (user.isEmpty())
        return info;
    m_UserTicket = user.value(QLatin1String("userTicket")).toString();
    info.userID = user.value(QLatin1String("userID")).toString();
    info.userName = user.value(QLatin1String("userName")).toString();
    info.channelID = user.value(QLatin1String("channelID")).toString();
    info.organID = user.value(QLatin1String("organID")).toString();
    info.organName = user.value(QLatin1String("organName")).toString();
    info.message.clear();
    qCInfo(lcPlatform).noquote() << "ssoLogin:" << info.userName;
    if (info.userID.isEmpty())
        m_UserTicket.clear();
    else
        loginSucceeded();
    return info;
}

void BraskoServicesManeger::Logout()
{
    const ServiceReply reply =
        postJson(serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/logout?sysCode=machine")), QByteArray());
    if (!reply.sent)
        qCDebug(lcPlatform).noquote() << "退出登录失败：" + reply.transportError;
    // Runs whatever became of the request, so the local session ends even when the platform cannot
    // be reached.
    m_UserTicket.clear();
    m_UserID.clear();
}

// Asks the single sign-on endpoint for another product code under the current ticket. On success
// the result is a Base64 string that decodes to the address. On failure url keeps its old value,
// and m_ErrorMsg is set just for a refusal by the platform, not for a transport or format failure.
bool BraskoServicesManeger::getCutomerServicePlatformUrl(QString &url)
{
    const ServiceReply reply =
        postJson(serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/ssoLogin?sysCode=machine")),
                 Velmor::OrderedJsonObject().add(QStringLiteral("productCode"), QStringLiteral("CSS")).toJson(),
                 ticketHeader());
    if (!reply.sent || !reply.isJson)
        return false;
    if (!reply.success()) {
        m_ErrorMsg = reply.errorMessage();
        return false;
    }
    url = QString::fromUtf8(base64Decode(reply.result().toString().toLatin1()));
    return true;
}

// Returns the cached token until its expiry time and requests a new one after that. An empty
// string means failure.
QString BraskoServicesManeger::getAccessToken()
{
    if (!m_Token.isEmpty() && QDateTime::currentDateTime() < m_ExpireTime)
        return m_Token;
    // Cleared before anything can fail, so that the early returns below hand out an empty string
    // and not the expired token.
    m_Token.clear();
    const Velmor::BuiltInValue id = Velmor::builtInValue(QStringLiteral("BraskoServices"), QStringLiteral("client_id"));
    const Velmor::BuiltInValue secret = Velmor::builtInValue(QStringLiteral("BraskoServices"), QStringLiteral("client_secret"));
    if (!id.ok || !secret.ok) {
        m_ErrorMsg = id.ok ? secret.error : id.error;
        qCWarning(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
        return m_Token;
    }
    // The URL carries the client secret: it is never logged, and failures stay silent.
    const QString url = getSetting(QStringLiteral("AccessTokenUrl"), QStringLiteral("Login"))
        + QStringLiteral("/oauth/token?") + QStringLiteral("grant_type=client_credentials&")
        + QStringLiteral("client_id=") + id.value + QStringLiteral("&") + QStringLiteral("client_secret=") + secret.value;
    const ServiceReply reply = postJson(url, QByteArray(), {}, QStringLiteral("application/x-www-form-urlencoded"));
    if (!reply.sent || !reply.isJson)
        return m_Token;
    m_Token = reply.object.value(QLatin1String("access_token")).toString();
    // The lifetime counts from the arrival of the reply: 3600 keeps the token for an hour. A
    // missing expires_in reads as 0, so the token is returned this once and the next call requests
    // another.
    m_ExpireTime = QDateTime::currentDateTime().addSecs(reply.object.value(QLatin1String("expires_in")).toInt());
    qCDebug(lcPlatform) << "BraskoServicesManeger::getAccessToken";
    return m_Token;
}

// Returns whether the session goes on, not whether this beat succeeded: a single unsent beat still
// gives true while the count is below the limit. msg is written when there is something to report
// and otherwise keeps the caller's text.
bool BraskoServicesManeger::clientHeartBeat(QString &msg)
{
    if (m_UserTicket.isEmpty()) {
        msg = tr("您还未登录！");
        qCDebug(lcPlatform).noquote() << velmor::forLog(msg, velmor::logMessageChars);
        return false;
    }
    const QString time = timeText();
    const QString seconds = time.left(time.size() - 3);
    const QByteArray beat = Velmor::OrderedJsonObject()
                                .add(QStringLiteral("type"), 1)
                                .add(QStringLiteral("time"), time)
                                .add(QStringLiteral("sign"), md5Hex(m_UserTicket + seconds + QStringLiteral("000")))
                                .toJson();
    const QString url = serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/clientHeartBeatII?sysCode=machine"));
    // Taken before the request, so that a login completed while the beat was under way is
    // recognised as newer.
    const QDateTime sentAt = QDateTime::currentDateTime();
    const ServiceReply reply = postJson(url, objBody(scramblePayload(QString::fromUtf8(beat))),
                                        ticketHeader());
    // The stale beat leaves the failure count and the ticket alone; its refusal of an old ticket
    // must not end the new session.
    if (sentAt < m_LastLoginTime) {
        qCDebug(lcPlatform) << "该心跳结果被抛弃！";
        return true;
    }

    QString message;
    if (!reply.sent) {
        message = reply.transportError;
        heartBeatFailures += 1;
    } else if (!reply.isJson) {
        // Counted as nothing: neither a good beat nor a failure.
    } else if (!reply.success()) {
        message = reply.errorMessage();
        heartBeatFailures += heartBeatLimit;
    } else {
        const QJsonObject state = velmor::jsonFromOutside(decryptAESText(reply.result().toString()).toUtf8()).object();
        const QDateTime serviceTime =
            QDateTime::fromMSecsSinceEpoch(Velmor::json::whole64(state.value(QLatin1String("time"))));
        // The platform time may be less than 300 seconds ahead of the local clock. With 10:00:00
        // here, 10:04:59 passes and 10:05:00 does not. A local clock that runs ahead of the
        // platform is not limited by this test.
        if (!state.isEmpty() && state.value(QLatin1String("live")).toBool(false)
            && serviceTime.addSecs(-300) < QDateTime::currentDateTime()) {
            heartBeatFailures = 0;
        } else {
            message = QStringLiteral("状态异常，请检查是否本地时间与网络是否正常！");
            heartBeatFailures += heartBeatLimit;
        }
    }

    bool alive = true;
    // The failures need not be consecutive, as a non-JSON reply does not reset them: 19 unsent
    // beats, one non-JSON reply and one more unsent beat make 20. Dropping the ticket sends the
    // next call into the not-logged-in branch until a login brings a new one.
    if (heartBeatFailures >= heartBeatLimit) {
        m_UserTicket.clear();
        alive = false;
    }
    if (!message.isEmpty()) {
        msg = message;
        qCDebug(lcPlatform).noquote() << velmor::forLog(message, velmor::logMessageChars) + QStringLiteral(";错误次数：") + QString::number(heartBeatFailures);
    }
    return alive;
}

} // namespace dbg
