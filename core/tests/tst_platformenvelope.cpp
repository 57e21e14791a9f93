/*
 * Checks how the platform client sends a request and judges the reply, against a fake HTTP service
 * run by the test itself. The first slot starts the service and writes its address into the
 * settings, from which the client looks up where to send, so every later slot depends on it. Each
 * call then goes out with the session ticket, and the tests look at the return value, the error
 * text and the request that arrived. The ticket is static and outlives a test, so tests that call
 * the service set it first, and the start state is checked before any of them.
 */
#include "BraskoServicesManeger.h"
#include "SettingManager.h"

#include "FakeHttpService.h"
#include "TempHome.h"

#include <QTest>

using velmor::test::FakeHttpService;
using velmor::test::FakeReply;

namespace {

// Reaches the client's session state and envelope the way its own operations do.
struct Platform : dbg::BraskoServicesManeger
{
    using BraskoServicesManeger::callService;
    // Writes the static member inherited from the client, so the value stays for later tests until
    // it is set again.
    static void setTicket(const QString &ticket) { m_UserTicket = ticket; }
};

} // namespace

class TestPlatformEnvelope : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startState();
    void settingKeyFirst();
    void notLoggedInSendsNothing();
    void replies_data();
    void replies();
    void addressUsedAsRead();

private:
    FakeHttpService m_service;
};

void TestPlatformEnvelope::initTestCase()
{
    // The service has to listen before baseUrl() is asked for the address to store.
    QVERIFY(m_service.listen());
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "OmsUrl", m_service.baseUrl()));
    // The trailing slash is deliberate input for addressUsedAsRead().
    QVERIFY(settings->setValue("Login", "MachineUrl", m_service.baseUrl() + "/"));
}

void TestPlatformEnvelope::startState()
{
    // Qt Test runs slots in the order they are declared, so no ticket has been set yet at this
    // point.
    QCOMPARE(dbg::BraskoServicesManeger::getLoginAccount(), QStringLiteral("Other"));
    QVERIFY(!dbg::BraskoServicesManeger::isLogin());
    QVERIFY(dbg::BraskoServicesManeger::isReportingTokenEmpty());
    QCOMPARE(dbg::BraskoServicesManeger::_product_id, QStringLiteral("FXCPF"));
}

void TestPlatformEnvelope::settingKeyFirst()
{
    // getSetting() takes the key and then the group, the reverse of setValue() above. Swapped
    // arguments, like an unknown key, give an empty string and no error.
    QCOMPARE(dbg::BraskoServicesManeger::getSetting("OmsUrl", "Login"), m_service.baseUrl());
    QVERIFY(dbg::BraskoServicesManeger::getSetting("Login", "OmsUrl").isEmpty());
    QVERIFY(dbg::BraskoServicesManeger::getSetting("NoSuchKey", "Login").isEmpty());
}

void TestPlatformEnvelope::notLoggedInSendsNothing()
{
    Platform::setTicket(QString());
    // Emptied first, so that the empty list at the end speaks for this call alone.
    m_service.clearRequests();
    QVERIFY(!Platform::callService("OmsUrl", "/api/torvik/getPart?sysCode=oms", "{}"));
    QCOMPARE(dbg::BraskoServicesManeger::getErrorMsg(), QStringLiteral("用户未登陆！"));
    QVERIFY(m_service.requests().isEmpty());
}

void TestPlatformEnvelope::replies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error"); // prefix of the error text
    QTest::addColumn<QJsonValue>("result");

    QTest::newRow("success with result")
        << FakeReply::json(R"({"success":true,"errorMessage":"","result":{"n":1}})") << true << QString()
        << QJsonValue(QJsonObject{{"n", 1}});
    QTest::newRow("refused with message")
        << FakeReply::json(R"({"success":false,"errorMessage":"订单不存在"})") << false << "订单不存在" << QJsonValue();
    // A refusal without a message must return false and leave the error text empty, with nothing
    // kept from the row before.
    QTest::newRow("refused without message")
        << FakeReply::json(R"({"success":false})") << false << QString() << QJsonValue();
    // A result alone does not count as success.
    QTest::newRow("no success member")
        << FakeReply::json(R"({"result":[1]})") << false << QString() << QJsonValue();
    QTest::newRow("html 502 page")
        << FakeReply::text("<html><body>502 Bad Gateway</body></html>", 502, "text/html") << false
        << "Http状态代码:502" << QJsonValue();
    QTest::newRow("html with status 200")
        << FakeReply::text("<html><body>maintenance</body></html>", 200, "text/html") << false
        << "服务器应答不是JSON：<html>" << QJsonValue();
    QTest::newRow("empty body") << FakeReply::text("", 200) << false << "服务器返回了空的应答" << QJsonValue();
}

void TestPlatformEnvelope::replies()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QJsonValue, result);
    Platform::setTicket("T-42");
    // The route is the path without its query; sysCode is checked separately on the recorded
    // request.
    m_service.route("POST", "/api/torvik/getPart", reply);
    m_service.clearRequests();

    QJsonValue got;
    QCOMPARE(Platform::callService("OmsUrl", "/api/torvik/getPart?sysCode=oms", R"({"orderNo":"D1"})", &got), ok);
    // Every string starts with the empty one, so an empty expectation needs an exact comparison to
    // mean anything.
    if (error.isEmpty())
        QCOMPARE(dbg::BraskoServicesManeger::getErrorMsg(), QString());
    else
        QVERIFY2(dbg::BraskoServicesManeger::getErrorMsg().startsWith(error),
                 qPrintable(dbg::BraskoServicesManeger::getErrorMsg()));
    if (ok)
        QCOMPARE(got, result);

    // Checked for failing rows as well: whatever the reply, the request must have gone out with
    // ticket and body unchanged.
    const auto request = m_service.lastRequest();
    QCOMPARE(request.header("VelmorMes"), QByteArray("T-42"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.query.queryItemValue("sysCode"), QStringLiteral("oms"));
    QCOMPARE(request.body, QByteArray(R"({"orderNo":"D1"})"));
}

void TestPlatformEnvelope::addressUsedAsRead()
{
    // MachineUrl ends in "/": the path is appended as is (the HTTP stack folds the "//").
    Platform::setTicket("T-42");
    // The stored address ends in a slash and the path begins with one, so the request is built
    // with two, and this route with a single slash must still answer it.
    m_service.route("POST", "/api/login/logout", FakeReply::json(R"({"success":true})"));
    QVERIFY(Platform::callService("MachineUrl", "/api/login/logout?sysCode=machine", "{}"));
    QCOMPARE(m_service.lastRequest().query.queryItemValue("sysCode"), QStringLiteral("machine"));
}

QTEST_GUILESS_MAIN(TestPlatformEnvelope)
#include "tst_platformenvelope.moc"
