/*
 * Logs in to a fake gateway on a local HTTP service and checks what the login returns, what it
 * keeps and what it sends. The token and the user name are static in KeltraServiceManager and
 * outlive a test, so init() clears them before the next one. login() runs a table of replies,
 * heldToken() shows when a login is answered without a request, and road() carries the token on to
 * a later call. The log is captured so that login() can look for its critical lines and
 * cleanupTestCase() for passwords and tokens.
 */
#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "GatewaySetup.h"
#include "LogCapture.h"

#include <QTest>

using namespace velmor::test;
using Keltra = dbg::KeltraServiceManager;

namespace {

const QString account = QStringLiteral("mes01");
// A quote, two Chinese characters and an ampersand: text that comes through unchanged only if it
// is encoded as UTF-8 and not cut or escaped on the way.
const QString password = QStringLiteral("pw\"秘密&1");
const QString token = QStringLiteral("TOKEN-ab12/cd");

// A held token answers the next login of the same account without a request. Left in place, it
// would make the request counts of the following test wrong.
void forgetLogin()
{
    Keltra::m_token.clear();
    Keltra::m_userName.clear();
}

} // namespace

class TestGatewayLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void login_data();
    void login();
    void heldToken();
    void placeholderKeySendsNothing();
    void road();

private:
    FakeHttpService m_service;
    QTemporaryDir m_keyDir;
    TestRsaKey m_key;
    // Null until initTestCase() has filled the service and the key it is made from. Declared after
    // both, it is destroyed before them.
    QScopedPointer<FakeGateway> m_gateway;
    QString m_appId;
};

void TestGatewayLogin::initTestCase()
{
    startLogCapture();
    QVERIFY(m_service.listen());
    // Fills m_key, which the fake gateway needs below and cleanup() needs to put the key back.
    QVERIFY2(installTestRsaKey(m_keyDir.path(), m_key), qPrintable(m_key.error));
    const Velmor::BuiltInValue appId = Velmor::builtInValue("Gateway", "appId");
    QVERIFY2(appId.ok, qPrintable(appId.error));
    m_appId = appId.value;
    QCOMPARE(m_appId.size(), 32);
    m_gateway.reset(new FakeGateway(m_service, m_key, m_appId));
    m_gateway->addAccount(account, password, token);
    // The second account lets heldToken() change the user while a token is held.
    m_gateway->addAccount("mes02", "other", "TOKEN-2");
}

void TestGatewayLogin::init()
{
    forgetLogin();
    // A reply set by an earlier row would otherwise answer this login too, instead of the account
    // check.
    m_gateway->clearLoginReply();
    m_service.clearRequests();
    // Written anew before each row because the row "empty GatewayUrl" leaves the setting empty.
    QVERIFY(SettingManager::getSetting()->setValue("Login", "GatewayUrl", m_service.baseUrl()));
}

// Runs after a failed test as well, so a short time-out or the placeholder key does not reach the
// next one.
void TestGatewayLogin::cleanup()
{
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    setRsaPublicKeyForTest(m_key.publicKeyBase64.toStdString());
}

void TestGatewayLogin::cleanupTestCase()
{
    stopLogCapture();
    const QString all = capturedLog().join('\n');
    // With an empty log the three searches below would pass without having looked at anything.
    QVERIFY(!capturedLog().isEmpty());
    QVERIFY2(!all.contains(password), "a password reached the log");
    QVERIFY2(!all.contains(token), "a token reached the log");
    QVERIFY2(!all.contains("TOKEN-2"), "a token reached the log");
}

void TestGatewayLogin::login_data()
{
    QTest::addColumn<bool>("useFake");     // else the row's reply answers the login
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("gatewayUrl"); // "" keeps the fake's address, "-" an empty setting
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");     // exact, or "^..." for a start
    QTest::addColumn<QString>("critical");  // a log line that must appear; empty: none about the login
    QTest::addColumn<int>("sent");

    const QString url = "http://127.0.0.1:%1/sso-plus/lgr/passLogin";
    FakeReply slow = gatewayReply(QJsonObject{{"token", "late"}}, "data");
    // Ten times the 300 ms that login() allows a delayed reply, so the time-out comes first by a
    // wide margin.
    slow.delayMs = 3000;
    QTest::newRow("accepted") << true << FakeReply() << "" << true << "" << "" << 1;
    QTest::newRow("refused") << false << gatewayRefusal("账号已停用") << "" << false << "账号已停用"
                             << url + ": 账号已停用" << 1;
    // Without a msg the error text is empty and the log line ends after the colon; just the return
    // value tells the caller of the failure.
    QTest::newRow("refused without msg") << false << FakeReply::json(QByteArray("{\"success\":false}")) << ""
                                         << false << "" << url + ": " << 1;
    // The text "true" does not count as success, even with a token beside it, and the msg becomes
    // the error.
    QTest::newRow("success as a text") << false << FakeReply::json(QByteArray("{\"success\":\"true\",\"msg\":\"x\",\"data\":{\"token\":\"t\"}}"))
                                       << "" << false << "x" << url + ": x" << 1;
    QTest::newRow("no token") << false << gatewayReply(QJsonObject{}, "data") << "" << false
                              << "登录应答中没有令牌" << url + ": 登录应答中没有令牌" << 1;
    QTest::newRow("html page") << false << FakeReply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html")
                               << "" << false << "服务器应答不是JSON：<html><body>502 Bad Gateway</body></html>" << ""
                               << 1;
    QTest::newRow("time-out") << false << slow << "" << false << "通讯连接超时" << "" << 1;
    // The address is refused before anything goes out, hence 0 requests.
    QTest::newRow("empty GatewayUrl") << true << FakeReply() << "-" << false << "^不支持的地址协议" << "" << 0;
    // The length is given because the text holds zero bytes: 39 bytes of JSON, 2 zeros and 4 of
    // "junk" make 45. What follows the JSON must not spoil the login.
    QTest::newRow("padded with zero bytes") << false
        << FakeReply::json(QByteArray("{\"success\":true,\"data\":{\"token\":\"PAD\"}}\0\0junk", 45)) << "" << true
        << "" << "" << 1;
    // JSON may write "/" as "\/". The token is then "ab/cd", while the reply's text holds another
    // spelling of it that has to be masked too.
    QTest::newRow("token written with escapes") << false
        << FakeReply::json(QByteArray("{\"success\":true,\"data\":{\"token\":\"ab\\/cd\"}}")) << "" << true << ""
        << "" << 1;
}

void TestGatewayLogin::login()
{
    QFETCH(bool, useFake);
    QFETCH(FakeReply, reply);
    QFETCH(QString, gatewayUrl);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    QFETCH(QString, critical);
    QFETCH(int, sent);

    if (!useFake)
        m_gateway->setLoginReply(reply);
    if (gatewayUrl == "-")
        QVERIFY(SettingManager::getSetting()->setValue("Login", "GatewayUrl", ""));
    // Only the stalled reply gets a short time-out: on a busy machine a good answer can take longer.
    dbg::HttpUtil::setTimeoutsForTest(0, reply.delayMs > 0 ? 300 : 0);
    // Emptied so that a line found below comes from this row's login.
    capturedLog().clear();

    QCOMPARE(Keltra::KeltraLogin(account, password), accepted);
    QCOMPARE(m_service.requests().size(), sent);
    QCOMPARE(Keltra::IsLogin(), accepted);
    // Other calls keep their request body here, as road() shows; the login leaves the text empty
    // even when it has sent one.
    QCOMPARE(Keltra::getRequestMsg(), QString());
    // The "^" is this table's own mark, not a regular expression, and mid(1) takes it off.
    if (error.startsWith('^'))
        QVERIFY2(Keltra::getErrorMsg().startsWith(error.mid(1)), qPrintable(Keltra::getErrorMsg()));
    else
        QCOMPARE(Keltra::getErrorMsg(), error);
    if (!critical.isEmpty())
        QVERIFY2(capturedLog().contains(critical.arg(m_service.port())), qPrintable(capturedLog().join('\n')));

    if (sent == 1) {
        const RecordedRequest r = m_service.lastRequest();
        QCOMPARE(r.path, FakeGateway::loginPath);
        QCOMPARE(r.header("Content-Type"), QByteArray("multipart/form-data;boundary=duqigqse_.Hxayaz._"));
        QCOMPARE(r.header("User-Agent"), FakeGateway::userAgent);
        QCOMPARE(r.parts.size(), 3);
        QCOMPARE(r.parts.at(0).name, QStringLiteral("account"));
        QCOMPARE(r.parts.at(0).body, account.toUtf8());
        QCOMPARE(r.parts.at(1).name, QStringLiteral("appId"));
        QCOMPARE(r.parts.at(1).body, m_appId.toUtf8());
        QCOMPARE(r.parts.at(2).name, QStringLiteral("password"));
        // The part's body is not compared directly: what counts is that the gateway gets the typed
        // password back out of it.
        QCOMPARE(m_gateway->lastPassword(), password.toUtf8());
        QCOMPARE(m_gateway->lastLoginProblem(), QString());
        // Base64 in lines of 72: the password never travels as it was typed.
        QVERIFY(!r.body.contains(password.toUtf8()));
    }
    if (accepted) {
        QVERIFY(!Keltra::getToken().isEmpty());
        QCOMPARE(Keltra::m_userName, account);
        // The reply's text is kept with the token replaced by "***".
        QVERIFY(Keltra::getResponseMsg().contains("***"));
        QVERIFY(!Keltra::getResponseMsg().contains(Keltra::getToken()));
    } else {
        QCOMPARE(Keltra::m_userName, QString());
        QCOMPARE(Keltra::getToken(), QString());
    }
    if (QByteArray(QTest::currentDataTag()) == "html page")
        QCOMPARE(Keltra::getResponseMsg(), QStringLiteral("<html><body>502 Bad Gateway</body></html>"));
    if (QByteArray(QTest::currentDataTag()) == "token written with escapes") {
        QCOMPARE(Keltra::getToken(), QStringLiteral("ab/cd"));
        QVERIFY(!Keltra::getResponseMsg().contains("ab\\/cd"));
    }
    if (QByteArray(QTest::currentDataTag()) == "accepted")
        QCOMPARE(Keltra::getToken(), token);
}

// The requests are not cleared on the way, so the counts add up: 1 after the first login, still 1
// after the repeated one, 2 after the refusal, 3 after the change of account.
void TestGatewayLogin::heldToken()
{
    QVERIFY(Keltra::KeltraLogin(account, password));
    QCOMPARE(m_service.requests().size(), 1);

    // The same account: answered from the held token, nothing sent, the texts empty.
    QVERIFY(Keltra::KeltraLogin(account, "anything"));
    QCOMPARE(m_service.requests().size(), 1);
    QCOMPARE(Keltra::getResponseMsg(), QString());
    QCOMPARE(Keltra::getErrorMsg(), QString());
    QCOMPARE(Keltra::m_userName, account);

    // Another account logs in anew and a refused one keeps the held login.
    QVERIFY(!Keltra::KeltraLogin("mes02", "wrong"));
    QCOMPARE(m_service.requests().size(), 2);
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("用户名或密码错误"));
    QCOMPARE(Keltra::getToken(), token);
    QCOMPARE(Keltra::m_userName, account);
    QVERIFY(Keltra::KeltraLogin("mes02", "other"));
    QCOMPARE(m_service.requests().size(), 3);
    QCOMPARE(Keltra::getToken(), QStringLiteral("TOKEN-2"));
    QCOMPARE(Keltra::m_userName, QStringLiteral("mes02"));
}

// Encrypting the password comes before sending, so without a usable key the login ends with its
// own error text and no request.
void TestGatewayLogin::placeholderKeySendsNothing()
{
    setRsaPublicKeyForTest(std::string()); // back to the shipped placeholder
    QVERIFY(!Keltra::KeltraLogin(account, password));
    QCOMPARE(m_service.requests().size(), 0);
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("密码加密失败：未配置网关的RSA公钥"));
    QVERIFY(!Keltra::IsLogin());
}

void TestGatewayLogin::road()
{
    m_gateway->route("/nivexa-webapi/api/torvik/createTorvikData", gatewayReply(QJsonValue()));

    // Without a token nothing is sent.
    QVERIFY(!Keltra::createTorvikData("D1"));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("您还未登录！"));
    QCOMPARE(m_service.requests().size(), 0);

    QVERIFY(Keltra::KeltraLogin(account, password));
    m_service.clearRequests();
    QVERIFY(Keltra::createTorvikData("D1"));
    const RecordedRequest r = m_service.lastRequest();
    QCOMPARE(r.header("Hexaloom-Token"), token.toUtf8());
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    QCOMPARE(Keltra::getRequestMsg(), QString::fromUtf8(r.body));
    // The body is indented by four spaces and ends with a line feed. The comparison is by bytes,
    // so a change of the JSON format shows here.
    QCOMPARE(r.body, QByteArray("{\n    \"stringValue\": \"D1\"\n}\n"));
    QCOMPARE(Keltra::getErrorMsg(), QString());

    // A token the gateway does not know is refused by it like any other refusal.
    Keltra::m_token = "stale";
    // The token is not empty, so the local check lets the call through and the refusal comes from
    // the gateway.
    QVERIFY(!Keltra::createTorvikData("D1"));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("token无效"));
    QVERIFY(Keltra::getResponseMsg().contains("token无效"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestGatewayLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gatewaylogin.moc"
