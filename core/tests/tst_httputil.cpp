/*
 * Drives dbg::HttpUtil over real sockets against a local FakeHttpService and checks both sides:
 * the code, error text and reply data the caller gets, and the requests the service recorded. A
 * typical test starts the service, sets a route with a canned FakeReply, then makes a blocking
 * call that returns 0 on success. The blocking calls run an event loop inside, which is what lets
 * timers and nested requests fire in the middle of them. Time-outs and extra CA certificates are
 * set through static functions, so they are shared by all instances and cleanup() resets them
 * between tests.
 */
#include "HttpUtil.h"

#include "FakeHttpService.h"
#include "FileBytes.h"
#include "common/AtomicFile.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>
#include <QTest>
#include <QTimer>

using velmor::test::readFile;
using velmor::test::FakeHttpService;
using velmor::test::FakeReply;
using velmor::test::TestCertificates;

// Qt Test finds the private slots through the meta-object, so a new test needs only a slot here
// and its body. A Q_OBJECT class defined in a .cpp file also needs the .moc include at the end of
// the file, or its meta-object is never compiled in.
class TestHttpUtil : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. If a check fails here, Qt Test runs none of the test
    // functions.
    void initTestCase();
    // Runs after each test function and after each row of a data-driven one, also when a check has
    // failed and the test returned early.
    void cleanup();
    // A slot named after a test plus "_data" fills the table for it; the test then runs once per
    // row and reads the columns with QFETCH.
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
    void wrongHostRefused();
    void nestedRequestKeepsFinishedReply();
    void canceledRun();
    void cutConnectionSentOnce_data();
    void cutConnectionSentOnce();
    void errorStatusesFail_data();
    void errorStatusesFail();
    void controlCharactersInHeadersRefused_data();
    void controlCharactersInHeadersRefused();
    void download_data();
    void download();
    void workOffMainThread();

private:
    // A member and not a local of initTestCase(), so that the directory outlives it and is removed
    // only with the test object.
    QTemporaryDir m_certDir;
    // Made once and shared by the TLS tests; its CA is unknown to HttpUtil until a test passes it
    // to setExtraCaCertificatesForTest().
    TestCertificates m_certs;
};

void TestHttpUtil::initTestCase()
{
    m_certs = TestCertificates::create(m_certDir.path());
    QVERIFY2(m_certs.isValid(), qPrintable(m_certs.error));
}

void TestHttpUtil::cleanup()
{
    // Without this, a 300 ms time-out or an added CA would leak into the next test:
    // unknownCaRefused() relies on no extra CA being set, and canceledRun() on the ordinary
    // request time-out.
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    dbg::HttpUtil::setExtraCaCertificatesForTest({});
}

void TestHttpUtil::getAndPost_data()
{
    // The number goes straight into sendRequest(): 0 sends a GET, 1 a POST.
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << 0 << QByteArray();
    // The non-ASCII value makes the byte count differ from the character count, so a
    // Content-Length counted in characters would be caught.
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
    // The query travels in the URL for both methods; the service splits it off, so the path above
    // must compare equal without it.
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
    // Some description has to follow the status line; the prefix alone is not enough.
    QVERIFY(http.m_errorText.size() > QStringLiteral("Http状态代码:404\r\n  ").size());
    // The page sent with an error status must not be taken for an answer, so "missing page body"
    // is not handed out as reply data.
    QVERIFY(http.getReplyData().isEmpty());

    // The next request of the same instance starts clean.
    service.route("POST", "/gone", FakeReply::json("{}"));
    // Setting the route again replaces the 404 answer, so the same URL now succeeds and old error
    // state of the instance would show.
    QCOMPARE(http.sendRequest(service.baseUrl() + "/gone", 1, "{}"), 0);
    QVERIFY(http.m_errorText.isEmpty());
}

void TestHttpUtil::timeouts_data()
{
    QTest::addColumn<bool>("multipart");
    QTest::newRow("request") << false;
    QTest::newRow("multipart") << true;
}

// A route that never answers must end in code 4 with the time-out text, for both kinds of request.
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
    // Tells which limit was in force: the right one ends the call after about 300 ms, the other
    // only after 60000 ms. The wide margin keeps a slow machine from failing the test.
    QVERIFY(clock.elapsed() < 30000);
    // The request did arrive, so the time-out came from waiting for the answer, and it was not
    // sent a second time.
    QCOMPARE(service.requests().size(), 1);
}

void TestHttpUtil::cutConnection()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("*", "/cut", FakeReply::cut());
    dbg::HttpUtil http;
    const int code = http.sendRequest(service.baseUrl() + "/cut", 1, "{}");
    // A dropped connection must be told apart from a time-out, which is code 4.
    QVERIFY(code != 0 && code != 4);
    // No status line was received, so the status shown in the text is 0.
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
    // The fields are given with password first but must arrive with account first: the order on
    // the wire is by field name, not the order of the call.
    QCOMPARE(http.postMultipart(service.baseUrl() + "/login", {{"password", "p\"w"}, {"account", "张三"}}), 0);

    const auto request = service.lastRequest();
    // The caller set only "multipart/form-data"; the boundary is added to it and is a fixed
    // string, the same one that opens the body below.
    QCOMPARE(request.header("Content-Type"), QByteArray("multipart/form-data;boundary=duqigqse_.Hxayaz._"));
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name, QStringLiteral("account"));
    QCOMPARE(request.parts.at(0).body, QStringLiteral("张三").toUtf8());
    QCOMPARE(request.parts.at(1).name, QStringLiteral("password"));
    // The quote is part of the body, so it arrives as it is, without escaping.
    QCOMPARE(request.parts.at(1).body, QByteArray("p\"w"));
    // Content-Disposition is the only header of a part; a Content-Type or length added per part
    // would fail here.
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
    // Compares the list of all values received under the name, so sending both would fail as well
    // as sending the first.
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

    // Has to come before the call that logs. Qt Test also fails the test if the expected message
    // never appears, so this checks that the SSL error is logged.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SslError:"));
    QCOMPARE(http.postMultipart(service.baseUrl() + "/secure", {{"a", "1"}}), int(QNetworkReply::SslHandshakeFailedError));
    // The handshake failed before any HTTP data was sent, so neither body reached the service.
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
    // Replaces the earlier list, so the service's own CA is unknown again. The request below would
    // succeed if the connection trusted before were used once more.
    dbg::HttpUtil::setExtraCaCertificatesForTest({other.ca});
    QVERIFY(http.sendRequest(service.baseUrl() + "/secure", 1, "{}") != 0);
}

void TestHttpUtil::onlyWebSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("data") << QStringLiteral("data:text/plain,secret");
    // Without a scheme the string could be taken for a local path, so it is refused like a foreign
    // scheme.
    QTest::newRow("no scheme") << QStringLiteral("/etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.xml");
}

void TestHttpUtil::onlyWebSchemes()
{
    // Download links come from server answers; they must never reach local files.
    QFETCH(QString, url);
    dbg::HttpUtil http;
    QTemporaryDir dir;
    const QString target = dir.filePath("x.xml");
    QCOMPARE(http.downloadTo(url, target), int(QNetworkReply::ProtocolUnknownError));
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY(http.m_errorText.startsWith(QStringLiteral("不支持的地址协议：")));
    // The refusal may name the scheme but not the path of the link.
    QVERIFY(!http.m_errorText.contains(QStringLiteral("hostname")));
    QCOMPARE(http.sendRequest(url, 0, QByteArray()), int(QNetworkReply::ProtocolUnknownError));
    QVERIFY(http.getReplyData().isEmpty());
    QCOMPARE(http.postMultipart(url, {{"a", "b"}}), int(QNetworkReply::ProtocolUnknownError));
}

void TestHttpUtil::wrongHostRefused()
{
    // Signed by a trusted CA, but for another host.
    QTemporaryDir dir;
    // The same kind of certificate as m_certs, but issued for a DNS name that does not match
    // 127.0.0.1.
    const TestCertificates other = TestCertificates::create(dir.path(), "Velmor Test CA", "DNS:orders.example.com");
    QVERIFY2(other.isValid(), qPrintable(other.error));
    FakeHttpService service;
    QVERIFY(service.listenTls(other));
    service.route("*", "/secure", FakeReply::json("{}"));
    // With the CA trusted, the host name is the only thing left that can make the handshake fail.
    dbg::HttpUtil::setExtraCaCertificatesForTest({other.ca});

    dbg::HttpUtil http;
    QCOMPARE(http.sendRequest(service.baseUrl() + "/secure", 1, "{}"), int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(http.getReplyData().isEmpty());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SslError:.*"));
    QCOMPARE(http.postMultipart(service.baseUrl() + "/secure", {{"a", "1"}}), int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(service.requests().isEmpty());
}

// Timeline: /beat starts at about 10 ms inside the outer wait, the /pack answer arrives at about
// 100 ms, and /beat times out at about 1010 ms. The outer call can return only after that, when
// its own 1000 ms have passed too. It must still report the answer it has, not code 4.
void TestHttpUtil::nestedRequestKeepsFinishedReply()
{
    // The station's heartbeat starts a request inside the wait of another one; its route
    // stalls past the outer time-out while the outer reply came long before.
    FakeHttpService service;
    QVERIFY(service.listen());
    FakeReply packed = FakeReply::json(R"({"success":true})");
    packed.delayMs = 100;
    service.route("POST", "/pack", packed);
    service.route("POST", "/beat", FakeReply::stall());
    dbg::HttpUtil::setTimeoutsForTest(1000, 1000);

    int beatCode = -1;
    QString beatText;
    // Fires only once an event loop runs, which is the one inside the outer sendRequest().
    // Capturing locals by reference works because that call is still on the stack.
    QTimer::singleShot(10, [&] {
        dbg::HttpUtil beat;
        beatCode = beat.sendRequest(service.baseUrl() + "/beat", 1, "{}");
        beatText = beat.m_errorText;
    });
    dbg::HttpUtil http;
    QCOMPARE(http.sendRequest(service.baseUrl() + "/pack", 1, "{}"), 0);
    QVERIFY(http.m_errorText.isEmpty());
    QCOMPARE(http.getReplyData(), QByteArray(R"({"success":true})"));
    // Also proves that the nested request ran at all, since beatCode starts at -1.
    QCOMPARE(beatCode, 4);
    QCOMPARE(beatText, QStringLiteral("通讯连接超时"));
    QCOMPARE(service.requests("/pack").size(), 1);
}

// A run canceled while a request stalls: that request ends at once, later ones in the scope
// fail without waiting, a request of an outer scope goes on, and after the scope all is as
// before.
void TestHttpUtil::canceledRun()
{
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("POST", "/stall", FakeReply::stall());
    service.route("POST", "/ok", FakeReply::json(R"({"success":true})"));
    FakeReply slow = FakeReply::json(R"({"success":true})");
    slow.delayMs = 300;
    service.route("POST", "/outer", slow);

    QElapsedTimer clock;
    clock.start();
    // Scopes nest: this one covers the outer request, and the one made in the timer covers only
    // what starts inside it.
    dbg::HttpUtil::CancelScope outer;
    int outerCode = -1;
    int stalledCode = -1;
    int laterCode = -1;
    QString stalledText;
    QTimer::singleShot(10, [&] {
        dbg::HttpUtil::CancelScope run;
        // Registered before sendRequest(), because that call blocks until the request ends.
        // Canceling on arrival makes sure the request is really under way and waiting for its
        // answer.
        service.whenRequestArrives("/stall", [&run] { run.cancel(); });
        dbg::HttpUtil stalled;
        stalledCode = stalled.sendRequest(service.baseUrl() + "/stall", 1, "{}");
        stalledText = stalled.m_errorText;
        // A failure here leaves only the lambda, not the test; laterCode then stays -1 and the
        // check on it below fails.
        QVERIFY(run.isCanceled());
        dbg::HttpUtil later;
        // The /ok route would answer at once with success, so a canceled code can only come from
        // the scope.
        laterCode = later.sendRequest(service.baseUrl() + "/ok", 1, "{}");
    });
    dbg::HttpUtil http;
    outerCode = http.sendRequest(service.baseUrl() + "/outer", 1, "{}");
    QCOMPARE(stalledCode, int(QNetworkReply::OperationCanceledError));
    QCOMPARE(stalledText, QStringLiteral("已取消"));
    QCOMPARE(laterCode, int(QNetworkReply::OperationCanceledError));
    QCOMPARE(outerCode, 0);
    QCOMPARE(http.getReplyData(), QByteArray(R"({"success":true})"));
    QVERIFY(!outer.isCanceled());
    // /stall never answers, so a cancel that failed to end the wait would keep the call there for
    // the whole request time-out.
    QVERIFY(clock.elapsed() < dbg::HttpUtil::RequestTimeoutMs / 2);

    dbg::HttpUtil after;
    // The inner scope is gone by now, and its cancel must not stick to requests made after it.
    QCOMPARE(after.sendRequest(service.baseUrl() + "/ok", 1, "{}"), 0);
}

void TestHttpUtil::cutConnectionSentOnce_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// For a POST that changes data, a silent second sending could book the same thing twice, so the
// service has to see exactly one request, over plain HTTP and over TLS.
void TestHttpUtil::cutConnectionSentOnce()
{
    // A connection closed before any answer: Qt would send the POST again by itself.
    QFETCH(bool, tls);
    FakeHttpService service;
    QVERIFY(tls ? service.listenTls(m_certs) : service.listen());
    dbg::HttpUtil::setExtraCaCertificatesForTest({m_certs.ca});
    service.route("POST", "/pack", FakeReply::cut());
    dbg::HttpUtil http;
    http.setContentType("application/json");
    const int code = http.sendRequest(service.baseUrl() + "/pack", 1, R"({"packNo":"P1"})");
    QVERIFY(code != 0 && code != 4);
    QVERIFY2(http.m_errorText.startsWith(QStringLiteral("Http状态代码:0\r\n  ")), qPrintable(http.m_errorText));
    QVERIFY(http.getReplyData().isEmpty());
    QCOMPARE(service.requests("/pack").size(), 1);
    QCOMPARE(service.requests("/pack").first().body, QByteArray(R"({"packNo":"P1"})"));
}

void TestHttpUtil::errorStatusesFail_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("method");
    // Qt by itself reports no network error for a 302, so this row checks that HttpUtil turns the
    // status into a failure.
    QTest::newRow("302 GET") << 302 << 0;
    QTest::newRow("302 POST") << 302 << 1;
    QTest::newRow("404 GET") << 404 << 0;
    QTest::newRow("500 POST") << 500 << 1;
}

void TestHttpUtil::errorStatusesFail()
{
    QFETCH(int, status);
    QFETCH(int, method);
    FakeHttpService service;
    QVERIFY(service.listen());
    FakeReply page = FakeReply::text("<html><body>moved</body></html>", status, "text/html");
    // Points to a route that answers with success. Following it would give code 0 and a second
    // request, and both are checked.
    page.headers.append({"Location", (service.baseUrl() + "/login").toUtf8()});
    service.route("*", "/x", page);
    service.route("*", "/login", FakeReply::json("{}"));

    dbg::HttpUtil http;
    const int code = http.sendRequest(service.baseUrl() + "/x", method, "{}");
    QVERIFY(code != 0 && code != 4);
    QCOMPARE(http.m_errorCode, code);
    const QString head = QStringLiteral("Http状态代码:%1\r\n  ").arg(status);
    QVERIFY2(http.m_errorText.startsWith(head) && http.m_errorText.size() > head.size(), qPrintable(http.m_errorText));
    QVERIFY(http.getReplyData().isEmpty());
    QCOMPARE(service.requests().size(), 1); // not followed

    QTemporaryDir dir;
    const QString target = dir.filePath("order.xml");
    // An older file at the target has to survive a failed download unchanged.
    QVERIFY(velmor::writeFileAtomically(target, "<Root/>"));
    QVERIFY(http.downloadTo(service.baseUrl() + "/x", target) != 0);
    QVERIFY(http.m_errorText.startsWith(head));
    QCOMPARE(readFile(target), QByteArray("<Root/>"));
    // Hidden files are listed too, so a temp file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"order.xml"});
}

void TestHttpUtil::controlCharactersInHeadersRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("sent");
    // Sent as it is, the value would end the ticket header and start a new one, "X-Admin: 1".
    QTest::newRow("CR LF in a ticket") << QByteArray("ticket") << QByteArray("abc\r\nX-Admin: 1") << false;
    QTest::newRow("LF alone") << QByteArray("ticket") << QByteArray("abc\nX-Admin: 1") << false;
    // The length is given because a plain literal would stop at the zero byte: 3 letters, the zero
    // and 3 more letters make 7.
    QTest::newRow("zero byte") << QByteArray("ticket") << QByteArray("abc\0def", 7) << false;
    QTest::newRow("line break in a name") << QByteArray("tic\r\nket") << QByteArray("abc") << false;
    // A tab is a control character too, but it cannot end a header line, so it is let through.
    QTest::newRow("tab in a value") << QByteArray("ticket") << QByteArray("a\tb") << true;
    QTest::newRow("plain") << QByteArray("ticket") << QByteArray("0f3a-7c") << true;
}

void TestHttpUtil::controlCharactersInHeadersRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, sent);
    FakeHttpService service;
    QVERIFY(service.listen());
    service.route("*", "/h", FakeReply::json("{}"));
    dbg::HttpUtil http;
    http.m_rawHeaders.insert(name, value);
    // Only the refused rows expect the warning; in the others the unmet expectation would itself
    // fail the test.
    if (!sent)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^请求头含有控制字符")));
    const int code = http.sendRequest(service.baseUrl() + "/h", 1, "{}");
    QCOMPARE(code == 0, sent);
    // A refused header stops the whole request before it is sent; it is not merely left out.
    QCOMPARE(service.requests().size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(service.lastRequest().header(name), value);
        QVERIFY(service.lastRequest().header("X-Admin").isEmpty());
    } else {
        QVERIFY2(http.m_errorText.startsWith(QStringLiteral("请求头含有控制字符，请求未发送：")), qPrintable(http.m_errorText));
        QVERIFY(!http.m_errorText.contains("abc")); // the value may be a secret
    }
}

// In each row "how" picks the reply or the check, and "ok" says whether the new body or the old
// file must be at the target afterwards.
void TestHttpUtil::download_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("totalMs"); // the object's request time-out; 0: the default
    QTest::newRow("whole body") << "answer" << 0 << true << 0;
    QTest::newRow("slow but steady") << "trickle" << 300 << true << 0;
    QTest::newRow("stalled") << "stall" << 300 << false << 0;
    QTest::newRow("cut") << "cut" << 0 << false << 0;
    QTest::newRow("refused by the check") << "refuse" << 0 << false << 0;
    // Never silent for 300 ms, but longer in all than the request may take.
    QTest::newRow("trickle past the deadline") << "trickle" << 300 << false << 250;
}

void TestHttpUtil::download()
{
    QFETCH(QString, how);
    QFETCH(int, silenceMs);
    QFETCH(bool, ok);
    QFETCH(int, totalMs);
    // 6 + 4000 + 7 = 4013 bytes, which the trickling reply sends as five chunks of at most 1000
    // bytes.
    const QByteArray body = QByteArray("<Root>") + QByteArray(4000, 'x') + "</Root>";
    FakeHttpService service;
    QVERIFY(service.listen());
    FakeReply reply = FakeReply::text(body, 200, "application/xml");
    if (how == "trickle") {
        // Longer in all than the silence allowed, but never silent that long.
        reply.behaviour = FakeReply::Trickle;
        reply.chunkSize = 1000;
        // Five chunks 100 ms apart take about 400 ms or more. No gap reaches the 300 ms of silence
        // allowed, so the steady row succeeds, while the total exceeds the 250 ms deadline of the
        // last row.
        reply.intervalMs = 100;
    } else if (how == "stall") {
        reply = FakeReply::stall();
    } else if (how == "cut") {
        reply = FakeReply::cut();
    }
    service.route("GET", "/f.xml", reply);

    QTemporaryDir dir;
    const QString target = dir.filePath("f.xml");
    QVERIFY(velmor::writeFileAtomically(target, "<Old/>"));
    dbg::HttpUtil http;
    http.setRequestTimeout(totalMs);
    // Stays empty except in the "refuse" row, so the other rows download without a check.
    dbg::HttpUtil::DownloadCheck check;
    if (how == "refuse")
        check = [](const QString &path, QString *why) {
            *why = QStringLiteral("not a translation file");
            // The body starts with "<Root>", so the check says no, and the reason it stored in why
            // must become the error text.
            return readFile(path).startsWith("<TS");
        };
    const int code = http.downloadTo(service.baseUrl() + "/f.xml", target, silenceMs, check);
    QCOMPARE(code == 0, ok);
    // All or nothing: the target holds the complete new body or the untouched old one, never a
    // part.
    QCOMPARE(readFile(target), ok ? body : QByteArray("<Old/>"));
    // Too long a silence and a passed deadline both count as a time-out, code 4.
    if (how == "stall" || totalMs > 0)
        QCOMPARE(code, 4);
    if (how == "refuse")
        QCOMPARE(http.m_errorText, QStringLiteral("not a translation file"));
    // No temp file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.xml"});
    // A downloaded body goes to the file only, so even a successful download leaves no reply data.
    QVERIFY(http.getReplyData().isEmpty());
}

void TestHttpUtil::workOffMainThread()
{
    struct Wait
    {
        bool waiting;
        bool held;
    };
    QList<Wait> told;
    // The observer appends to a local list by reference, so it must be removed before this
    // function returns.
    dbg::HttpUtil::setGuiWaitObserver([&told](bool waiting, bool held) { told.append({waiting, held}); });
    // The work goes on only once the main thread's loop has run a timer: a work that held
    // the main thread would never see it.
    QSemaphore ticked;
    QTimer tick;
    // The timer belongs to the main thread, so it can release the semaphore only while that
    // thread's event loop is running.
    QObject::connect(&tick, &QTimer::timeout, [&ticked] { ticked.release(); });
    tick.start(1);
    Qt::HANDLE workThread = nullptr;
    bool sawTick = false;
    // Returns only when the work is done, which is why the lambda may use locals by reference and
    // the results can be read right after.
    dbg::HttpUtil::runOffMainThread([&] {
        workThread = QThread::currentThreadId();
        // Three ticks show that the loop keeps running and did not just fire once; the 10 s limit
        // makes a blocked main thread a failed check instead of a hang.
        sawTick = ticked.tryAcquire(3, 10000);
    });
    tick.stop();
    // Done before the checks, because a failing QVERIFY returns at once and would leave the
    // observer pointing to a dead list.
    dbg::HttpUtil::setGuiWaitObserver({});
    QVERIFY(sawTick);
    QVERIFY(workThread != QThread::currentThreadId());
    // Told as a request's wait is, so the pages hold their input meanwhile.
    QCOMPARE(told.size(), 2);
    // Two calls in this order: waiting begins, waiting ends, with held true both times.
    QVERIFY(told.at(0).waiting && told.at(0).held);
    QVERIFY(!told.at(1).waiting && told.at(1).held);

    // Off the main thread the work runs in place.
    Qt::HANDLE caller = nullptr;
    QScopedPointer<QThread> other(QThread::create([&] {
        caller = QThread::currentThreadId();
        dbg::HttpUtil::runOffMainThread([&] { workThread = QThread::currentThreadId(); });
    }));
    other->start();
    // Waiting first means both thread ids are written before they are compared, and the thread has
    // ended before the pointer deletes it.
    QVERIFY(other->wait(10000));
    // workThread was overwritten by the second run, so equality means the work ran on the calling
    // thread and not on another one.
    QCOMPARE(workThread, caller);
}

// Creates a QCoreApplication, enough for the event loops and network access used here, so the
// tests run without a display.
QTEST_GUILESS_MAIN(TestHttpUtil)
#include "tst_httputil.moc"
