/*
 * Runs the static platform client through login, heartbeat, logout, access token and service
 * address calls, with a fake HTTP service on the other end. The route handlers rebuild each sign
 * from the request and refuse on a mismatch, so a wrongly built request shows up as a failed login
 * or beat. The session lives in static members and outlasts each test, so tests that need one
 * begin with loginAs(), which installs a known ticket. Log lines are gathered over the whole run
 * and searched for secrets at the end, which is why the test values carry fixed marks such as
 * "TK-" and "Secret".
 */
#include "AESText.h"
#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "SettingManager.h"

#include "LogCapture.h"
#include "PlatformFake.h"

#include <QHostInfo>
#include <QTest>
#include <QTimer>

using namespace velmor::test;
using Brasko = dbg::BraskoServicesManeger;

namespace {

const QString account = QStringLiteral("station01");
// The quote and the backslash make JSON escaping matter. The word "Secret" is what
// cleanupTestCase() looks for in the log, so a changed password needs a changed search too.
const QString password = QStringLiteral("pw\"Secret\\1");

struct Platform : Brasko
{
    using Brasko::getLocalMachineInfo;
    static QString lastLoginTime() { return m_LastLoginTime.toString(Qt::ISODateWithMs); }
};

// The ticket is the one field that varies, so a test can tell which login produced the current
// session. The user ID is fixed at "U1", which loginAs() checks. Callers wrap the object
// themselves: enciphered for encryptLoginII, plain for clientLogin.
QJsonObject userAnswer(const QString &ticket)
{
    return QJsonObject{{"userTicket", ticket}, {"userID", "U1"}, {"userName", "张三"}, {"organName", "维莫工厂"},
                       {"userLanguage", 1}};
}

// The account service's login: checks the sign of the scrambled body before it answers.
FakeHandler encryptLogin(const FakeReply &good)
{
    // The reply is captured by copy because the handler runs long after encryptLogin() has
    // returned.
    return [good](const RecordedRequest &r) {
        const QJsonObject in = unscrambledBody(r);
        const QString time = in.value("time").toString();
        // MD5 over account, pwd, productID and time, joined without separators. It uses the values
        // as received, so it proves that body and sign agree, while the password itself is not
        // compared.
        const QString sign = md5Hex(in.value("account").toString() + in.value("pwd").toString()
                                    + in.value("productID").toString() + time);
        // toInt(-1) makes a missing userLanguage fail, since a plain toInt() would read it as the
        // expected 0. The time must be a text ending in "000".
        if (in.isEmpty() || in.value("sign").toString() != sign || in.value("productID").toString() != "FXCPF"
            || in.value("userLanguage").toInt(-1) != 0 || !time.endsWith("000"))
            return platformRefusal("bad request");
        return good;
    };
}

// The heartbeat: checks the ticket header and the sign against it.
FakeHandler heartBeatService(const QString &ticket, std::function<FakeReply()> answer)
{
    return [ticket, answer](const RecordedRequest &r) {
        const QJsonObject in = unscrambledBody(r);
        const QString time = in.value("time").toString();
        if (r.header("VelmorMes") != ticket.toUtf8() || in.value("type").toInt() != 1
            || in.value("sign").toString() != md5Hex(ticket + time))
            return platformRefusal("bad beat");
        // The function is called once per beat, so a reply built from the current time carries the
        // time of that beat and not the time at which the data row was made.
        return answer();
    };
}

FakeReply liveAt(qint64 serviceMs, bool live = true)
{
    // JSON numbers are doubles. Milliseconds since 1970 are around 1.7e12, far below 2^53, so the
    // conversion loses nothing.
    return platformEncipheredReply(QJsonObject{{"live", live}, {"time", double(serviceMs)}});
}

} // namespace

// Needed for the std::function column in heartBeat_data(), because QTest keeps row values in
// QVariant. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<FakeReply()>)

class TestPlatformLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void loginEncrypt_data();
    void loginEncrypt();
    void loginWithPassword();
    void loginByUserId();
    void loginByUserIdRefused();
    void heartBeat_data();
    void heartBeat();
    void heartBeatOvertakenByLogin();
    void heartBeatAfterForcedRelogin();
    void heartBeatWithoutTicket();
    void logoutUnreachable();
    void accessTokenCached();
    void customerServiceUrl();
    void machineInfo();

private:
    // A check that fails in this helper returns from the helper only. The test is then marked as
    // failed, but its remaining lines still run.
    void loginAs(const QString &ticket);
    FakeHttpService m_service;
};

void TestPlatformLogin::initTestCase()
{
    // Capture starts before the first request, so the search in cleanupTestCase() covers every
    // test.
    startLogCapture();
    QVERIFY(m_service.listen());
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "MachineUrl", m_service.baseUrl()));
    QVERIFY(settings->setValue("Login", "AccessTokenUrl", m_service.baseUrl()));
}

void TestPlatformLogin::cleanup()
{
    // Undoes the short timeouts of logoutUnreachable(). Doing it here also covers the case where a
    // failed check leaves that test early. Routes are not reset: one stays in force until another
    // test replaces it.
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    m_service.clearRequests();
}

void TestPlatformLogin::cleanupTestCase()
{
    stopLogCapture();
    // No password, ticket or secret ever reached a log line.
    const QString secret = Velmor::builtInValue("BraskoServices", "client_secret").value;
    // An empty secret would be found in every line, and the loop below would then fail for the
    // wrong reason.
    QVERIFY(!secret.isEmpty());
    for (const QString &line : qAsConst(capturedLog())) {
        // The marks cover the password, the tickets and the access tokens in turn. A new test
        // value needs one of them to be included in this search.
        QVERIFY2(!line.contains("Secret"), qPrintable(line));
        QVERIFY2(!line.contains("TK-"), qPrintable(line));
        QVERIFY2(!line.contains("ACCESS-"), qPrintable(line));
        QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

void TestPlatformLogin::loginAs(const QString &ticket)
{
    // The route stays in place after the helper returns, so a test that wants another login answer
    // must set the route again afterwards.
    m_service.route("POST", "/api/login/encryptLoginII", encryptLogin(platformEncipheredReply(userAnswer(ticket))));
    const dbg::CustomerInfo info = Brasko::Login_Encrypt(account, password);
    QCOMPARE(info.userID, QStringLiteral("U1"));
    QCOMPARE(Brasko::getUserTicket(), ticket);
}

void TestPlatformLogin::loginEncrypt_data()
{
    // An empty userID column means that the login must fail. The requests column counts what may
    // reach the service during the call under test.
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("message"); // prefix
    QTest::addColumn<int>("requests");

    QTest::newRow("success") << password << platformEncipheredReply(userAnswer("TK-1")) << "U1" << QString() << 1;
    QTest::newRow("refused") << password << platformRefusal("密码错误") << QString() << "密码错误" << 1;
    QTest::newRow("not JSON") << password << FakeReply::text("<html>502</html>", 200, "text/html") << QString()
                              << "服务器应答不是JSON" << 1;
    // The envelope reports success, but its content cannot be deciphered. It ends in the same
    // message as the next row, where the content is readable and only the user ID is absent.
    QTest::newRow("deciphers to nothing") << password << platformReply("not-an-enciphered-text") << QString()
                                          << "解析用户信息失败！" << 1;
    QTest::newRow("no user id") << password << platformEncipheredReply(QJsonObject{{"userTicket", "TK-2"}})
                                << QString() << "解析用户信息失败！" << 1;
    // Refused before anything is sent, hence 0 requests. The reply column is only a filler here.
    QTest::newRow("empty password") << QString() << FakeReply() << QString() << "账号或密码不能为空" << 0;
}

void TestPlatformLogin::loginEncrypt()
{
    QFETCH(QString, pwd);
    QFETCH(FakeReply, reply);
    QFETCH(QString, userID);
    QFETCH(QString, message);
    QFETCH(int, requests);
    loginAs("TK-0"); // an earlier session must not leak into the outcome
    // Drops the request made by loginAs(), so the count below belongs to the one login under test.
    m_service.clearRequests();
    m_service.route("POST", "/api/login/encryptLoginII", encryptLogin(reply));

    const dbg::CustomerInfo info = Brasko::Login_Encrypt(account, pwd);
    QCOMPARE(m_service.requests().size(), requests);
    QCOMPARE(info.userID, userID);
    QVERIFY2(message.isEmpty() ? info.message.isEmpty() : info.message.startsWith(message), qPrintable(info.message));
    // The ticket "TK-0" must be gone after a failed login, even in the empty password row, where
    // the service was not asked at all.
    if (userID.isEmpty()) {
        QVERIFY(Brasko::getUserTicket().isEmpty());
        return;
    }
    QCOMPARE(Brasko::getUserTicket(), QStringLiteral("TK-1"));
    // Two different values: the login account is the user ID from the answer, while the user
    // account is the name that was typed in.
    QCOMPARE(Brasko::getLoginAccount(), QStringLiteral("U1"));
    QCOMPARE(Brasko::getUserAccount(), account);
    QCOMPARE(Brasko::getUserName(), QStringLiteral("张三"));
    QCOMPARE(Brasko::getOrganName(), QStringLiteral("维莫工厂"));
    QCOMPARE(info.userName, QStringLiteral("张三"));
    QCOMPARE(info.organName, QStringLiteral("维莫工厂"));
    // "TK-0" was still held when this login started, yet the request must not carry it.
    QVERIFY(m_service.lastRequest().header("VelmorMes").isEmpty());
}

void TestPlatformLogin::loginWithPassword()
{
    m_service.route("POST", "/api/login/clientLogin", [](const RecordedRequest &r) {
        const QJsonObject in = r.json();
        // The five members are account, pwd, version, productID and info. An extra or a missing
        // one is refused.
        if (in.value("pwd").toString() != password || in.keys().size() != 5)
            return platformRefusal("bad body");
        return platformReply(userAnswer("TK-P"));
    });
    const dbg::CustomerInfo info = Brasko::Login(account, password);
    QCOMPARE(info.userID, QStringLiteral("U1"));
    QCOMPARE(Brasko::getUserTicket(), QStringLiteral("TK-P"));
    const QByteArray body = m_service.lastRequest().body;
    // Compares raw bytes because the member order counts. QJsonObject writes its keys sorted, so a
    // body built with it would put "info" second.
    QVERIFY2(body.startsWith(R"({"account":"station01","pwd":"pw\"Secret\\1","version":)"), body.constData());
    QVERIFY(body.contains(R"("productID":"FXCPF","info":")"));

    // Success with an empty object gives neither a user nor a message, and it still ends the
    // session "TK-P".
    m_service.route("POST", "/api/login/clientLogin", platformReply(QJsonObject()));
    const dbg::CustomerInfo empty = Brasko::Login(account, password);
    QVERIFY(empty.userID.isEmpty());
    QVERIFY(empty.message.isEmpty());
    QVERIFY(Brasko::getUserTicket().isEmpty());
}

void TestPlatformLogin::loginByUserId()
{
    // Sets the login account to "U1", so the check further down can show that a login by user ID
    // leaves it alone.
    loginAs("TK-0");
    m_service.clearRequests();
    m_service.route("POST", "/api/login/getBindAccess", [](const RecordedRequest &r) {
        // The first step sends one enciphered text in "obj". Deciphered, it is a JSON object whose
        // sign is the MD5 of the user ID followed by the time.
        const QJsonObject in =
            QJsonDocument::fromJson(decryptAESText(r.json().value("obj").toString()).toUtf8()).object();
        if (in.value("userID").toString() != "U9" || in.value("sign").toString() != md5Hex("U9" + in.value("time").toString()))
            return platformRefusal("bad sign");
        return platformReply(QJsonObject{{"access_token", "ACCESS-9"}});
    });
    m_service.route("POST", "/api/login/ssoLogin", [](const RecordedRequest &r) {
        // The second step puts the access token from the first into the header that otherwise
        // carries the ticket.
        if (r.header("VelmorMes") != "ACCESS-9" || r.body != R"({"productCode":"FXCPF"})")
            return platformRefusal("bad sso");
        return platformReply(QJsonObject{{"userTicket", "TK-9"}, {"userID", "U9"}, {"userName", "李四"},
                                         {"channelID", "C1"}, {"organID", "O1"}, {"organName", "工厂"}});
    });

    const dbg::CustomerInfo info = Brasko::Login(QStringLiteral("U9"));
    QVERIFY2(info.message.isEmpty(), qPrintable(info.message));
    QCOMPARE(info.userID, QStringLiteral("U9"));
    QCOMPARE(info.channelID, QStringLiteral("C1"));
    QCOMPARE(info.organID, QStringLiteral("O1"));
    QCOMPARE(Brasko::getUserTicket(), QStringLiteral("TK-9"));
    QCOMPARE(Brasko::getLoginAccount(), QStringLiteral("U1")); // the account login's user stays
    const auto requests = m_service.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/api/login/getBindAccess"));
    QVERIFY(requests.at(0).header("VelmorMes").isEmpty());
    QCOMPARE(requests.at(1).path, QStringLiteral("/api/login/ssoLogin"));
}

void TestPlatformLogin::loginByUserIdRefused()
{
    m_service.route("POST", "/api/login/getBindAccess", platformRefusal("X"));
    // ignoreMessage() also demands the message: the test fails if no critical line ends with this
    // path, query and reason.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("/api/login/getBindAccess\\?sysCode=machine: X$"));
    const dbg::CustomerInfo info = Brasko::Login(QStringLiteral("U9"));
    QCOMPARE(info.message, QStringLiteral("X"));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("X"));
    // Only the first step went out. Without an access token ssoLogin is not tried.
    QCOMPARE(m_service.requests().size(), 1);
    QVERIFY(Brasko::Login(QString()).message.isEmpty());
}

void TestPlatformLogin::heartBeat_data()
{
    QTest::addColumn<std::function<FakeReply()>>("answer");
    QTest::addColumn<int>("beats");
    QTest::addColumn<bool>("alive");
    QTest::addColumn<QString>("message"); // prefix; "unchanged" when the caller's text stays

    // A lambda and not a value: the rows copy it and ask for the time when the beat is answered.
    const auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    const QString abnormal = QStringLiteral("状态异常，请检查是否本地时间与网络是否正常！");
    QTest::newRow("good beat") << std::function<FakeReply()>([=] { return liveAt(now()); }) << 1 << true << "unchanged";
    // With the next row this brackets the allowed clock difference: 299 s passes and 301 s ends
    // the session. Time spent on the way shrinks the difference, so the second row has about a
    // second to spare.
    QTest::newRow("station clock behind by 299 s")
        << std::function<FakeReply()>([=] { return liveAt(now() + 299000); }) << 1 << true << "unchanged";
    QTest::newRow("service clock 301 s ahead")
        << std::function<FakeReply()>([=] { return liveAt(now() + 301000); }) << 1 << false << abnormal;
    // Without a service time there is no clock to compare, and "live" alone decides.
    QTest::newRow("no service time")
        << std::function<FakeReply()>([] { return platformEncipheredReply(QJsonObject{{"live", true}}); }) << 1 << true
        << "unchanged";
    QTest::newRow("not live") << std::function<FakeReply()>([=] { return liveAt(now(), false); }) << 1 << false << abnormal;
    QTest::newRow("undecipherable") << std::function<FakeReply()>([] { return platformReply("####"); }) << 1 << false
                                    << abnormal;
    QTest::newRow("refused") << std::function<FakeReply()>([] { return platformRefusal("账号在别处登录"); }) << 1
                             << false << "账号在别处登录";
    // Lost connections are tolerated up to a count. The 19th still leaves the session alive and
    // the 20th ends it, and the caller gets the HTTP status text in both cases.
    QTest::newRow("19 transport failures") << std::function<FakeReply()>([] { return FakeReply::cut(); }) << 19 << true
                                           << "Http状态代码:0";
    QTest::newRow("20 transport failures") << std::function<FakeReply()>([] { return FakeReply::cut(); }) << 20 << false
                                           << "Http状态代码:0";
    // 25 is past the limit of 20, which shows that answers that are not JSON do not count as lost
    // connections.
    QTest::newRow("not JSON, many times") << std::function<FakeReply()>([] { return FakeReply::text("OK"); }) << 25
                                          << true << "unchanged";
}

void TestPlatformLogin::heartBeat()
{
    QFETCH(std::function<FakeReply()>, answer);
    QFETCH(int, beats);
    QFETCH(bool, alive);
    QFETCH(QString, message);
    // The login also restarts the failure count. Without that, the row with 20 failures would end
    // at its first beat, because the row before it leaves 19 behind.
    loginAs("TK-H");
    m_service.route("POST", "/api/login/clientHeartBeatII", heartBeatService("TK-H", answer));

    bool result = true;
    QString msg = QStringLiteral("unchanged");
    for (int i = 0; i < beats; ++i) {
        // Reset on each turn, so the check after the loop sees only what the last beat wrote. All
        // earlier beats must succeed.
        msg = QStringLiteral("unchanged");
        result = Brasko::clientHeartBeat(msg);
        if (i < beats - 1)
            QVERIFY2(result, qPrintable(QString("beat %1: %2").arg(i + 1).arg(msg)));
    }
    QCOMPARE(result, alive);
    QVERIFY2(msg.startsWith(message), qPrintable(msg));
    QCOMPARE(Brasko::getUserTicket().isEmpty(), !alive);
    // Never sent again by the HTTP stack when the connection closes before any answer.
    QCOMPARE(m_service.requests("/api/login/clientHeartBeatII").size(), beats);
}

void TestPlatformLogin::heartBeatOvertakenByLogin()
{
    loginAs("TK-A");
    FakeReply refused = platformRefusal("old session ended");
    // The beat's wait runs the event loop, so the timer below fires inside clientHeartBeat(). At
    // 50 ms the new login has ample time to finish before the refusal arrives at 400 ms.
    refused.delayMs = 400;
    m_service.route("POST", "/api/login/clientHeartBeatII", refused);
    // The operator logs in again while the beat waits for its answer.
    QTimer::singleShot(50, this, [this] { loginAs("TK-B"); });
    QString msg = QStringLiteral("unchanged");
    // The refusal concerns "TK-A", which is no longer the session. Applying it would log out the
    // user who has just logged in.
    QVERIFY(Brasko::clientHeartBeat(msg));
    QCOMPARE(msg, QStringLiteral("unchanged"));
    QCOMPARE(Brasko::getUserTicket(), QStringLiteral("TK-B"));
}

void TestPlatformLogin::heartBeatAfterForcedRelogin()
{
    // 19 failures, then the session is renewed: one more failure must not end the new one.
    loginAs("TK-R");
    m_service.route("POST", "/api/login/clientHeartBeatII", FakeReply::cut());
    QString msg;
    for (int i = 0; i < 19; ++i)
        QVERIFY(Brasko::clientHeartBeat(msg));
    // The same ticket text is used on purpose: the login itself must restart the count, not a
    // change of ticket. The next beat would otherwise be failure number 20.
    loginAs("TK-R");
    QVERIFY(Brasko::clientHeartBeat(msg));
    QCOMPARE(Brasko::getUserTicket(), QStringLiteral("TK-R"));
}

void TestPlatformLogin::heartBeatWithoutTicket()
{
    // Ends whatever session an earlier test left. The requests are cleared afterwards, so a logout
    // call is not counted.
    Brasko::Logout();
    m_service.clearRequests();
    QString msg;
    QVERIFY(!Brasko::clientHeartBeat(msg));
    QCOMPARE(msg, QStringLiteral("您还未登录！"));
    QVERIFY(m_service.requests().isEmpty());
}

void TestPlatformLogin::logoutUnreachable()
{
    loginAs("TK-L");
    m_service.route("POST", "/api/login/logout", FakeReply::stall());
    m_service.clearRequests();
    // The stalled route gives no answer, so the timeout is what ends the call. One second keeps
    // the test short.
    dbg::HttpUtil::setTimeoutsForTest(1000, 1000);
    QTest::ignoreMessage(QtDebugMsg, "退出登录失败：通讯连接超时");
    Brasko::Logout();
    // The local session ends although the service could not be told.
    QVERIFY(Brasko::getUserTicket().isEmpty());
    QVERIFY(Brasko::getLoginAccount().isEmpty());
    QVERIFY(!Brasko::isLogin());
    // On a loaded machine the service may read the request only after the client gave up.
    QTRY_VERIFY(!m_service.requests().isEmpty());
    const auto request = m_service.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/api/login/logout"));
    QVERIFY(request.body.isEmpty());
    QVERIFY(request.header("VelmorMes").isEmpty());
}

void TestPlatformLogin::accessTokenCached()
{
    m_service.route("POST", "/oauth/token", FakeReply::json(R"({"access_token":"ACCESS-T","expires_in":3600})"));
    QCOMPARE(Brasko::getAccessToken(), QStringLiteral("ACCESS-T"));
    QCOMPARE(Brasko::getAccessToken(), QStringLiteral("ACCESS-T"));
    // Two calls and one request: the second is served from the kept token. The first has to go
    // out, so no earlier test may fetch this token.
    QCOMPARE(m_service.requests().size(), 1);
    const auto request = m_service.lastRequest();
    QCOMPARE(request.query.queryItemValue("grant_type"), QStringLiteral("client_credentials"));
    QCOMPARE(request.query.queryItemValue("client_id"), Velmor::builtInValue("BraskoServices", "client_id").value);
    QCOMPARE(request.query.queryItemValue("client_secret"),
             Velmor::builtInValue("BraskoServices", "client_secret").value);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestPlatformLogin::customerServiceUrl()
{
    loginAs("TK-C");
    // The same path as the second step of loginByUserId(), but with another product code and the
    // user's own ticket in the header.
    m_service.route("POST", "/api/login/ssoLogin", [](const RecordedRequest &r) {
        if (r.header("VelmorMes") != "TK-C" || r.body != R"({"productCode":"CSS"})")
            return platformRefusal("bad");
        // The address arrives as Base64 of its UTF-8 bytes. The Chinese part shows whether the
        // decoded bytes are read as UTF-8.
        return platformReply(QString::fromLatin1(QByteArray("https://css.example/客服").toBase64()));
    });
    QString url;
    QVERIFY(Brasko::getCutomerServicePlatformUrl(url));
    QCOMPARE(url, QStringLiteral("https://css.example/客服"));
    m_service.route("POST", "/api/login/ssoLogin", platformRefusal("无权限"));
    QVERIFY(!Brasko::getCutomerServicePlatformUrl(url));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("无权限"));
}

void TestPlatformLogin::machineInfo()
{
    const QStringList parts = Platform::getLocalMachineInfo().split(',');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), QHostInfo::localHostName());
    // The second part must be an IPv4 address. The third is only counted, since it depends on the
    // machine.
    QVERIFY(!QHostAddress(parts.at(1)).isNull());
    QVERIFY(QHostAddress(parts.at(1)).protocol() == QAbstractSocket::IPv4Protocol);
}

// No window system is needed, but a QCoreApplication is, for the event loop that drives the
// requests and the timers.
QTEST_GUILESS_MAIN(TestPlatformLogin)
#include "tst_platformlogin.moc"
