#include "HttpUtil.h"

#include "FakeHttpService.h"

#include <QtTest>

using velmor::test::FakeHttpService;
using velmor::test::FakeReply;
using velmor::test::TestCertificates;

class TestHttpUtil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void getAndPost_data();
    void getAndPost();
    void errorStatusText();
    void timeouts_data();
    void timeouts();
    void cutConnection();
    void multipartInFieldOrder();
    void headerSetTwiceSendsLast();
    void unknownCaRefused();
    void trustedTestCa();
    void onlyWebSchemes_data();
    void onlyWebSchemes();

private:
    QTemporaryDir m_certDir;
    TestCertificates m_certs;
};

void TestHttpUtil::initTestCase()
{
    m_certs = TestCertificates::create(m_certDir.path());
    QVERIFY2(m_certs.isValid(), qPrintable(m_certs.error));
}

void TestHttpUtil::cleanup()
{
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    dbg::HttpUtil::setExtraCaCertificatesForTest({});
}

void TestHttpUtil::getAndPost_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << 0 << QByteArray();
    QTest::newRow("POST json") << 1 << QByteArray(R"({"a":"板件"})");
}

void TestHttpUtil::getAndPost()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("*", "/api/x", FakeReply::json(R"({"ok":true})"));

    dbg::HttpUtil http;
    http.setContentType("application/json");
    QCOMPARE(http.sendRequest(service.baseUrl() + "/api/x?sysCode=oms", method, body), 0);
    QCOMPARE(http.m_errorCode, 0);
    QVERIFY(http.m_errorText.isEmpty());
    QCOMPARE(http.getReplyData(), QByteArray(R"({"ok":true})"));

    const auto request = service.lastRequest();
    QCOMPARE(request.method, QByteArray(method == 0 ? "GET" : "POST"));
    QCOMPARE(request.path, QStringLiteral("/api/x"));
    QCOMPARE(request.query.queryItemValue("sysCode"), QStringLiteral("oms"));
    QCOMPARE(request.body, body);
    if (method == 1) {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Length").toInt(), body.size());
    }
}

void TestHttpUtil::errorStatusText()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("POST", "/gone", FakeReply::text("missing page body", 404));
    dbg::HttpUtil http;
    QVERIFY(http.sendRequest(service.baseUrl() + "/gone", 1, "{}") != 0);
    QVERIFY2(http.m_errorText.startsWith(QStringLiteral("Http状态代码:404\r\n  ")), qPrintable(http.m_errorText));
    QVERIFY(http.m_errorText.size() > QStringLiteral("Http状态代码:404\r\n  ").size());
    QVERIFY(http.getReplyData().isEmpty());

    // The next request of the same instance starts clean.
    service.route("POST", "/gone", FakeReply::json("{}"));
    QCOMPARE(http.sendRequest(service.baseUrl() + "/gone", 1, "{}"), 0);
    QVERIFY(http.m_errorText.isEmpty());
}

void TestHttpUtil::timeouts_data()
{
    QTest::addColumn<bool>("multipart");
    QTest::newRow("request") << false;
    QTest::newRow("multipart") << true;
}

void TestHttpUtil::timeouts()
{
    QFETCH(bool, multipart);
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("*", "/slow", FakeReply::stall());
    // Each kind has its own time-out: the other one is far too long to be reached.
    dbg::HttpUtil::setTimeoutsForTest(multipart ? 60000 : 300, multipart ? 300 : 60000);

    dbg::HttpUtil http;
    QElapsedTimer clock;
    clock.start();
    const int code = multipart ? http.postMultipart(service.baseUrl() + "/slow", {{"a", "1"}})
                               : http.sendRequest(service.baseUrl() + "/slow", 1, "{}");
    QCOMPARE(code, 4);
    QCOMPARE(http.m_errorCode, 4);
    QCOMPARE(http.m_errorText, QStringLiteral("通讯连接超时"));
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(service.requests().size(), 1);
}

void TestHttpUtil::cutConnection()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("*", "/cut", FakeReply::cut());
    dbg::HttpUtil http;
    const int code = http.sendRequest(service.baseUrl() + "/cut", 1, "{}");
    QVERIFY(code != 0 && code != 4);
    QVERIFY2(http.m_errorText.startsWith(QStringLiteral("Http状态代码:0\r\n  ")), qPrintable(http.m_errorText));
    QVERIFY(http.getReplyData().isEmpty());
}

void TestHttpUtil::multipartInFieldOrder()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("POST", "/login", FakeReply::json(R"({"success":true})"));
    dbg::HttpUtil http;
    http.setContentType("multipart/form-data");
    QCOMPARE(http.postMultipart(service.baseUrl() + "/login", {{"password", "p\"w"}, {"account", "张三"}}), 0);

    const auto request = service.lastRequest();
    QCOMPARE(request.header("Content-Type"), QByteArray("multipart/form-data;boundary=duqigqse_.Hxayaz._"));
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name, QStringLiteral("account"));
    QCOMPARE(request.parts.at(0).body, QStringLiteral("张三").toUtf8());
    QCOMPARE(request.parts.at(1).name, QStringLiteral("password"));
    QCOMPARE(request.parts.at(1).body, QByteArray("p\"w"));
    for (const auto &part : request.parts) {
        QCOMPARE(part.headers.size(), 1);
        QCOMPARE(part.headers.first().first, QByteArray("Content-Disposition"));
    }
    QVERIFY(request.body.startsWith("--duqigqse_.Hxayaz._\r\n"));
}

void TestHttpUtil::headerSetTwiceSendsLast()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("GET", "/h", FakeReply::json("{}"));
    dbg::HttpUtil http;
    http.m_rawHeaders.insert("VelmorMes", "first");
    http.m_rawHeaders.insert("VelmorMes", "second");
    QCOMPARE(http.sendRequest(service.baseUrl() + "/h", 0, QByteArray()), 0);
    QCOMPARE(service.lastRequest().headerValues("VelmorMes"), QList<QByteArray>{"second"});
}

void TestHttpUtil::unknownCaRefused()
{
    FakeHttpService service;
    QVERIFY(service.listenTls(m_certs));
    service.route("*", "/secure", FakeReply::json("{}"));

    dbg::HttpUtil http;
    const int code = http.sendRequest(service.baseUrl() + "/secure", 1, "{}");
    QCOMPARE(code, int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(http.getReplyData().isEmpty());

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SslError:"));
    QCOMPARE(http.postMultipart(service.baseUrl() + "/secure", {{"a", "1"}}), int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(service.requests().isEmpty());
}

void TestHttpUtil::trustedTestCa()
{
    FakeHttpService service;
    QVERIFY(service.listenTls(m_certs));
    QVERIFY(service.baseUrl().startsWith("https://127.0.0.1:"));
    service.route("*", "/secure", FakeReply::json(R"({"success":true})"));
    dbg::HttpUtil::setExtraCaCertificatesForTest({m_certs.ca});

    dbg::HttpUtil http;
    QCOMPARE(http.sendRequest(service.baseUrl() + "/secure", 1, "{}"), 0);
    QCOMPARE(http.getReplyData(), QByteArray(R"({"success":true})"));
    QCOMPARE(http.postMultipart(service.baseUrl() + "/secure", {{"a", "1"}}), 0);
    QCOMPARE(service.requests().size(), 2);

    // A CA made for another test is still refused.
    QTemporaryDir otherDir;
    const TestCertificates other = TestCertificates::create(otherDir.path(), "Other CA");
    QVERIFY(other.isValid());
    dbg::HttpUtil::setExtraCaCertificatesForTest({other.ca});
    QVERIFY(http.sendRequest(service.baseUrl() + "/secure", 1, "{}") != 0);
}

void TestHttpUtil::onlyWebSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("data") << QStringLiteral("data:text/plain,secret");
    QTest::newRow("no scheme") << QStringLiteral("/etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.xml");
}

void TestHttpUtil::onlyWebSchemes()
{
    // Download links come from server answers; they must never reach local files.
    QFETCH(QString, url);
    dbg::HttpUtil http;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(http.downloadTo(url, &sink), int(QNetworkReply::ProtocolUnknownError));
    QVERIFY(sink.data().isEmpty());
    QVERIFY(http.m_errorText.startsWith(QStringLiteral("不支持的地址协议：")));
    QVERIFY(!http.m_errorText.contains(QStringLiteral("hostname")));
    QCOMPARE(http.sendRequest(url, 0, QByteArray()), int(QNetworkReply::ProtocolUnknownError));
    QVERIFY(http.getReplyData().isEmpty());
    QCOMPARE(http.postMultipart(url, {{"a", "b"}}), int(QNetworkReply::ProtocolUnknownError));
}

QTEST_GUILESS_MAIN(TestHttpUtil)
#include "tst_httputil.moc"
