// The main window's back-end login of each type against the gateway and order platform
// fakes, the heartbeat and its forced-offline notice, and the host's quit flag.
#include "CloudFixture.h"
#include "StationTestSupport.h"

#include "HeartBeatStopDlg.h"
#include "MainWindow.h"
#include "PageRequestGuard.h"
#include "QEventProcess.h"

#include "BaseFolder.h"
#include "IniReader.h"
#include "LogCapture.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

using namespace stationtest;
using velmor::test::FakeReply;

namespace {

// The tests create a file or a folder at this path to stand for the host's quit request, and
// cleanup() removes it again. It has to be the path MainWindow::checkQuitFlag() looks at, or the
// quit tests wait for a question that never comes.
QString quitFlagPath()
{
    return Velmor::basePath(QStringLiteral("quitFlag.Velmor"));
}

// Finds a button by object name. findChild() gives null when no QToolButton has that name, and
// callers use the result unchecked, so the name and the class must both match; btn_IOParam is a
// QPushButton and is therefore looked up directly.
QToolButton *part(MainWindow &w, const char *name)
{
    return w.findChild<QToolButton *>(QLatin1String(name));
}

// Recognises the polling timer by its 800 ms interval, as timers carry no name here. If the
// window's interval changes, this check and the 900 ms wait in quitFlagFolder() must change with
// it.
bool quitFlagPolling(MainWindow &w)
{
    const QList<QTimer *> timers = w.findChildren<QTimer *>();
    return std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->interval() == 800 && t->isActive(); });
}

} // namespace

// Each test builds its own MainWindow against the shared fakes; init() first puts settings, tokens
// and request logs back to a known state. Logging in, the heartbeat and the quit question can
// block in modal boxes, so a test arms whenBoxShows() or whenModalShows() before the call that
// opens one and does its clicking from that callback.
class TestBackEndLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loginSucceeds_data();
    void loginSucceeds();
    void loginFails_data();
    void loginFails();
    void heartbeatFails_data();
    void heartbeatFails();
    void heartbeatNoticeLogsInAgain();
    void quitFlag_data();
    void quitFlag();
    void quitFlagFolder();
    void timersWaitForTheAction();

private:
    // Shared by all tests, so whatever a test changes in the fakes, such as a login reply or
    // refused heartbeats, lasts until init() resets it.
    CloudFixture m_fixture;
    QEventProcess m_bridge;
};

void TestBackEndLogin::initTestCase()
{
    QVERIFY(m_fixture.start());
    velmor::test::startLogCapture();
}

void TestBackEndLogin::cleanupTestCase()
{
    velmor::test::stopLogCapture();
}

// The order matters: configuration and fakes are reset first, then the platform login runs, and
// the request logs are cleared last so that this login is not counted by a test.
void TestBackEndLogin::init()
{
    // An invalid QVariant removes the dynamic property. The application object outlives each test,
    // so a value set by one would otherwise reach the next.
    qApp->setProperty("IsPlatform", QVariant());
    CloudFixture::configure(0, false);
    m_fixture.fakeGateway->clearLoginReply();
    dbg::KeltraServiceManager::m_token.clear(); // every window logs in afresh
    m_fixture.cloud->refuseHeartbeats(QString());
    QVERIFY(CloudFixture::logInToPlatform());
    // A marker set after the platform login. A successful back-end login must replace or empty it,
    // while a failed one must leave it as it is, which loginFails() checks.
    dbg::BraskoServicesManeger::setReportingToken(QStringLiteral("stale"));
    m_fixture.platform.clearRequests();
    m_fixture.gateway.clearRequests();
}

void TestBackEndLogin::cleanup()
{
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // QFile::remove() deletes the flag when it is a file but not when it is a folder; the next
    // line covers the folder that quitFlagFolder() makes.
    QFile::remove(quitFlagPath());
    QDir(quitFlagPath()).removeRecursively();
}

void TestBackEndLogin::loginSucceeds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QString>("token"); // "ticket": the platform user ticket
    // The expected PlatformPeek::isCrmAccount(). It is true in the one row where no account is
    // configured and the platform ticket serves as token, so it runs opposite to the "accounts"
    // column.
    QTest::addColumn<bool>("crmAccount");
    QTest::addColumn<int>("gatewayLogins");
    QTest::newRow("0 platform, no CRM account") << 0 << false << "ticket" << true << 0;
    QTest::newRow("0 platform, CRM account") << 0 << true << "GW-TOKEN" << false << 1;
    QTest::newRow("1 order platform") << 1 << true << "" << false << 1;
    QTest::newRow("2 MES gateway") << 2 << true << "" << false << 1;
    QTest::newRow("3 whole line") << 3 << true << "GW-TOKEN" << false << 1;
    QTest::newRow("9 no back end") << 9 << true << "" << false << 0;
}

// The window logs in inside its constructor, so the results are compared straight after it without
// running an event loop. No box handler is armed, as success is expected to ask nothing.
void TestBackEndLogin::loginSucceeds()
{
    QFETCH(int, type);
    QFETCH(bool, accounts);
    QFETCH(QString, token);
    QFETCH(bool, crmAccount);
    QFETCH(int, gatewayLogins);
    CloudFixture::configure(type, accounts);
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());
    // The ticket is worked out by the fake for user U1, so the table holds the word "ticket" and
    // it is resolved here. Types 1, 2 and 9 expect an empty token, which proves that "stale" was
    // cleared.
    QCOMPARE(PlatformPeek::reportingToken(),
             token == "ticket" ? velmor::test::FakeCloud::ticketOf("U1") : token);
    QCOMPARE(PlatformPeek::isCrmAccount(), crmAccount);
    QCOMPARE(m_fixture.gateway.requests(velmor::test::FakeGateway::loginPath).size(), gatewayLogins);
    // Tooltips show that the window finished its set-up; after a failed login they stay empty.
    QVERIFY(!part(w, "btn_pkgScaned")->toolTip().isEmpty());
}

void TestBackEndLogin::loginFails_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret"); // in neither the box nor the log
    const QString plain = QStringLiteral("账号已停用");
    // The JSON breaks off inside the value, with no closing quote or brace, so masking must also
    // work on text that does not parse as JSON.
    const QString cut = QStringLiteral(R"({"name":"password","value":"hunter2)");
    // The masked form gains a closing quote: "hunter2 without an end becomes "***" in both the box
    // text and the expected log.
    const QString masked = QStringLiteral(R"({"name":"password","value":"***")");
    QTest::newRow("0 CRM account") << 0 << plain << "提示" << "CRM报工系统账号登陆失败(账号已停用)" << QString();
    QTest::newRow("1 order platform") << 1 << plain << "提示信息"
                                      << "Grenda版订单系统用户mes01登陆失败！token获取失败：账号已停用" << QString();
    QTest::newRow("2 MES gateway") << 2 << plain << "提示" << "Nivexa登陆失败(账号已停用)" << QString();
    QTest::newRow("3 whole line") << 3 << plain << "提示" << "Sorvel登陆失败(账号已停用)" << QString();
    QTest::newRow("0 CRM account, cut pair") << 0 << cut << "提示" << "CRM报工系统账号登陆失败(" + masked + ")" << "hunter2";
    QTest::newRow("1 order platform, cut pair") << 1 << cut << "提示信息"
                                                << "Grenda版订单系统用户mes01登陆失败！token获取失败：" + masked << "hunter2";
    QTest::newRow("2 MES gateway, cut pair") << 2 << cut << "提示" << "Nivexa登陆失败(" + masked + ")" << "hunter2";
    QTest::newRow("3 whole line, cut pair") << 3 << cut << "提示" << "Sorvel登陆失败(" + masked + ")" << "hunter2";
}

// Refuses the login at the gateway, answers the resulting box, and then checks three things: what
// the user was told, what was logged, and what state the half-started window is in.
void TestBackEndLogin::loginFails()
{
    QFETCH(int, type);
    QFETCH(QString, refusal);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, secret);
    CloudFixture::configure(type, true);
    m_fixture.fakeGateway->setLoginReply(velmor::test::gatewayRefusal(refusal));
    // Remembers the length of the log so that only lines written by this window are examined, not
    // those of earlier rows.
    const int logged = velmor::test::capturedLog().size();
    SeenBox seen;
    // Must be armed before the window is built, because the constructor does not return until the
    // box is answered.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    MainWindow w(false);
    QVERIFY(!w.isBackEndLoggedIn());
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    const QStringList lines = velmor::test::capturedLog().mid(logged);
    // Proves that the login request was logged at all; without this the search for the secret
    // below could pass on an empty log.
    QVERIFY2(!lines.filter(QStringLiteral("/sso-plus/lgr/passLogin: ")).isEmpty(), qPrintable(lines.join('\n')));
    if (!secret.isEmpty())
        QVERIFY2(lines.filter(secret).isEmpty(), qPrintable(lines.filter(secret).join('\n')));
    QCOMPARE(PlatformPeek::reportingToken(), QStringLiteral("stale"));
    // Unfinished: every page button but help, sorting and the gateway viewer; no tooltips,
    // no quit-flag polling; the heartbeat runs.
    for (const char *shown : {"btn_orderManager", "btn_pkgScaned", "btn_doveZavScaned", "btn_inStorageScaned",
                              "btn_outStorageScaned", "btn_pkgRecord", "btn_sysSetting"})
        QVERIFY2(!part(w, shown)->isHidden(), shown);
    // isHidden() reports the button's own state, so the result does not depend on whether its
    // parent window is on the screen.
    QVERIFY(part(w, "btn_help")->isHidden());
    QVERIFY(part(w, "btn_sortScaned")->isHidden());
    QVERIFY(w.findChild<QPushButton *>("btn_IOParam")->isHidden());
    QVERIFY(part(w, "btn_pkgScaned")->toolTip().isEmpty());
    qApp->setProperty("IsPlatform", true);
    QVERIFY(!quitFlagPolling(w));
    const QList<QTimer *> timers = w.findChildren<QTimer *>();
    // The heartbeat timer is recognised by its 30000 ms interval.
    QVERIFY(std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->interval() == 30000 && t->isActive(); }));
}

// A bracketed list is split at its commas and each part gets a line break in front: "[a,b,c]"
// becomes three lines. Text before the bracket is kept, and text without brackets is shown
// unchanged. As the notice uses markup for its layout, the reason's own "<" and ">" must arrive
// escaped.
void TestBackEndLogin::heartbeatFails_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bracketed triple") << "[a,b,c]" << "<br/>a<br/>b<br/>c";
    QTest::newRow("plain reason") << "账号在别处登录" << "账号在别处登录";
    QTest::newRow("markup in the reason") << "<img src=x>[a<b,c,d]" << "&lt;img src=x&gt;<br/>a&lt;b<br/>c<br/>d";
}

void TestBackEndLogin::heartbeatFails()
{
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    // The order platform is configured; its keys stay, only the remembered password goes.
    CloudFixture::configure(1, true);
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "CloudAccount", "ACC-HEX"));
    QVERIFY(settings->setValue("Login", "CloudPassword", "PW-HEX"));
    QVERIFY(settings->setValue("OrderSysLogin", "OrderUserName", "mes01"));
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());

    // Refusal starts after the window has logged in, so the tick started below is the one that
    // meets it.
    m_fixture.cloud->refuseHeartbeats(reason);
    QString label;
    QString title;
    int notices = 0;
    whenModalShows<HeartBeatStopDlg>([&](HeartBeatStopDlg *notice) {
        label = notice->findChild<QLabel *>("label_msg")->text();
        title = notice->windowTitle();
        // A tick while the notice is open opens no second notice.
        w.timerUpdateEvent();
        // The open notice is itself a child of the window and counts as one; a second notice would
        // make two.
        notices = w.findChildren<HeartBeatStopDlg *>().size();
        notice->findChild<QPushButton *>("btnQuit")->click();
    });
    // Queued so that the tick runs inside exec(). Quitting from the notice ends a running event
    // loop; a direct call before exec() would have no loop to end.
    QTimer::singleShot(0, &w, &MainWindow::timerUpdateEvent);
    QCOMPARE(QApplication::exec(), -1);
    QCOMPARE(title, QStringLiteral("下线通知"));
    QCOMPARE(label, QStringLiteral("<b>Sorry，您的账号被迫下线！</b><br/><br/>原因： ") + shown);
    QCOMPARE(notices, 1);
    // Two ticks ran but one request was sent, so the tick under the open notice did not contact
    // the platform either.
    QCOMPARE(m_fixture.platform.requests("/api/login/clientHeartBeatII").size(), 1);

    // Reads the settings file itself instead of asking the settings object, so the check covers
    // what really reached the disk.
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settings->settingPath());
    QVERIFY(!ini.contains("Login/CloudPassword"));
    QCOMPARE(ini.value("Login/CloudAccount"), QStringLiteral("ACC-HEX"));
    QCOMPARE(ini.value("Login/MachineUrl"), m_fixture.platform.baseUrl());
    QCOMPARE(ini.value("OrderSysLogin/OrderUserName"), QStringLiteral("mes01"));
}

// Runs as nested modal dialogs: the tick opens the notice, the notice opens the login dialog, and
// each callback arms the next one before it clicks. The first login fails and is closed, the
// second succeeds as another user and lets the tick return.
void TestBackEndLogin::heartbeatNoticeLogsInAgain()
{
    MainWindow w(false);
    m_fixture.cloud->refuseHeartbeats(QStringLiteral("[会话,已,结束]"));
    bool firstAttemptKeptNotice = false;
    whenModalShows<HeartBeatStopDlg>([&](HeartBeatStopDlg *notice) {
        // First a wrong password: the login dialog reports it and stays; closing it keeps the notice.
        whenModalShows<QDialog>([&, notice](QDialog *login) {
            login->findChild<QLineEdit *>("lineEdit_Account")->setText("other");
            login->findChild<QLineEdit *>("lineEdit_Password")->setText("wrong");
            login->findChild<QPushButton *>("Button_login")->click();
            login->findChild<QPushButton *>("ButtonClose")->click();
            // Deferred so that the closed login dialog can return to the notice first; the
            // notice's visibility is then checked and its button pressed a second time.
            QTimer::singleShot(0, notice, [&, notice] {
                firstAttemptKeptNotice = notice->isVisible();
                // Heartbeats are accepted again before the second login, so the new session is not
                // refused in turn.
                m_fixture.cloud->refuseHeartbeats(QString());
                whenModalShows<QDialog>([](QDialog *again) {
                    again->findChild<QLineEdit *>("lineEdit_Account")->setText("other");
                    again->findChild<QLineEdit *>("lineEdit_Password")->setText("pw2");
                    again->findChild<QPushButton *>("Button_login")->click();
                }, notice);
                notice->findChild<QPushButton *>("btnReLogin")->click();
            });
        }, notice);
        notice->findChild<QPushButton *>("btnReLogin")->click();
    });
    w.timerUpdateEvent();
    QVERIFY(firstAttemptKeptNotice);
    QCOMPARE(CommonConfig::instance()->getLoginUserName(), QStringLiteral("李四"));
    QCOMPARE(part(w, "btn_customer")->text(), QStringLiteral("李四"));
    // init() configured type 0 without accounts, so the reporting token is the platform ticket and
    // must now belong to the second user, U2.
    QCOMPARE(PlatformPeek::reportingToken(), velmor::test::FakeCloud::ticketOf("U2"));
    QVERIFY(w.isVisible());
}

void TestBackEndLogin::quitFlag_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Cancel runs on") << false;
    QTest::newRow("OK ends with -1") << true;
}

// Leaves the flag file for the window's own 800 ms polling to find inside exec(), then answers the
// question either way. The exit code tells who ended the loop: -1 is the station, 42 is the test
// after Cancel.
void TestBackEndLogin::quitFlag()
{
    QFETCH(bool, confirm);
    qApp->setProperty("IsPlatform", true);
    MainWindow w(true);
    QVERIFY(quitFlagPolling(w));
    QVERIFY(velmor::writeFileAtomically(quitFlagPath(), QByteArray()));

    QStringList titles;
    QPointer<QTimer> secondWatch;
    whenBoxShows([&](VelmorMessageBox *box) {
        titles << describe(box).title;
        QCOMPARE(describe(box).text, QStringLiteral("提示:\n关闭软件将退出所有的操作，一般这在结束工作后进行！"));
        // A tick while the question is open asks nothing more.
        w.checkQuitFlag();
        if (!confirm) {
            clickButton(box, "btn_Cancel");
            // After Cancel the station runs on, so the test has to end exec() itself. The zero
            // timer lets the box finish handling the click first.
            QTimer::singleShot(0, [] { QCoreApplication::exit(42); });
            return;
        }
        // One question: no second one may follow its answer (a second box would be
        // recorded and cancelled, and the station would run on).
        secondWatch = whenBoxShows([&](VelmorMessageBox *second) {
            titles << describe(second).title;
            clickButton(second, "btn_Cancel");
        }, box);
        clickButton(box, "btn_OK");
    });
    QCOMPARE(QApplication::exec(), confirm ? -1 : 42);
    // When no second box came, the watch is still waiting and its callback refers to locals of
    // this test, so it must go before they do. After Cancel the pointer is null and the delete
    // does nothing.
    delete secondWatch;
    // The flag is used up by either answer; if it stayed after Cancel, the next poll would ask
    // again.
    QVERIFY(!QFileInfo::exists(quitFlagPath()));
    QCOMPARE(titles.first(), QStringLiteral("确认关闭软件?"));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(m_fixture.platform.requests("/api/login/logout").size(), confirm ? 1 : 0);
    QCOMPARE(w.isVisible(), !confirm);
}

// A folder at the flag's path is not a quit request: it must raise no question and must not be
// deleted. The check is made once directly and once through the timer.
void TestBackEndLogin::quitFlagFolder()
{
    qApp->setProperty("IsPlatform", true);
    MainWindow w(true);
    QVERIFY(QDir().mkpath(quitFlagPath()));
    w.checkQuitFlag();
    QTest::qWait(900); // one poll of the timer as well
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(QFileInfo(quitFlagPath()).isDir());
    QVERIFY(w.isVisible());
}

// Inside a page action neither the beat nor the quit flag starts anything; the next tick after
// the action does.
void TestBackEndLogin::timersWaitForTheAction()
{
    qApp->setProperty("IsPlatform", true);
    MainWindow w(true);
    QVERIFY(velmor::writeFileAtomically(quitFlagPath(), QByteArray()));
    // Drops the requests made while the window was built, so that the counts below cover the ticks
    // alone.
    m_fixture.platform.clearRequests();
    {
        // The guard counts as a page action until the closing brace, so the block's extent decides
        // which ticks must be held back.
        const PageRequestGuard::Scope action;
        w.timerUpdateEvent();
        w.checkQuitFlag();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(m_fixture.platform.requests("/api/login/clientHeartBeatII").size(), 0);
    }
    w.timerUpdateEvent();
    QCOMPARE(m_fixture.platform.requests("/api/login/clientHeartBeatII").size(), 1);
    QString asked;
    // The flag file written before the action is still there, since the held-back check did not
    // consume it; that is why the same file now leads to the question.
    whenBoxShows([&](VelmorMessageBox *box) {
        asked = describe(box).title;
        clickButton(box, "btn_Cancel");
    });
    w.checkQuitFlag();
    QCOMPARE(asked, QStringLiteral("确认关闭软件?"));
    QVERIFY(w.isVisible());
}

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBackEndLogin)
#include "tst_backendlogin.moc"
