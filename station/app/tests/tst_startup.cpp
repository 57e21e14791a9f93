// The station's start-up: command line, start message, single instance, translation
// choice, Excel templates, the login loop, and the built program in platform mode.
#include "CloudFixture.h"
#include "StationTestSupport.h"

#include "AppIdentity.h"
#include "MainWindow.h"
#include "StationStartUp.h"

#include "BaseFolder.h"
#include "HttpUtil.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>

#include <csignal>

using namespace stationtest;
using velmor::test::FakeReply;
using velmor::test::RecordedRequest;

namespace {

// Texts of the messages logged since the current test function or data row began: captureLog()
// appends, init() empties. Checks on log lines look only here.
QStringList logLines;
// The handler that captureLog() took over from. It is null until initTestCase() has installed the
// capture.
QtMessageHandler previousHandler = nullptr;

// Keeps the bare text without its type or place, then passes the message on, so a failing run
// still prints its log as usual.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logLines.append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

// Compared byte for byte, line breaks and four-space indents included, with what
// station::startMessage() returns and with what the child processes print.
const QByteArray expectedStartMessage = "{\n    \"code\": 1,\n    \"type\": 1\n}\n";

// The smallest Qt TS file with one message: 设置 in the context MainWindow. `settingsText` goes in
// unescaped, so it must hold no `<` or `&`.
QByteArray tsFile(const QString &settingsText)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"en_US\">\n"
                      "<context><name>MainWindow</name><message><source>设置</source><translation>")
        + settingsText.toUtf8() + "</translation></message></context>\n</TS>\n";
}

// A child process that has ended: its id names no running process.
qint64 deadProcessId()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

// Path on the gateway where the start asks for a language package. The reply holds only the
// package's URL in `data`; the file itself comes from a second request, a GET to that URL. Tests
// use this path both to route the reply and to count how often it was asked.
QString languagePath()
{
    return QStringLiteral("/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode");
}

} // namespace

// Qt Test runs the slots in the order they are declared, and some rely on it:
// platformModeWithoutAccount() has to stay last, because the whole start-up it runs installs
// process-wide handlers.
class TestStartUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parseStartMode_data();
    void parseStartMode();
    void launchArguments_data();
    void launchArguments();
    void startMessage();
    void appFolders();
    void singleInstance();
    void staleLockTakenOver();
    void lockCannotBeMade();
    void translationFile_data();
    void translationFile();
    void languageServiceThatNeverAnswers();
    void languagePackageThatTrickles();
    void translationInstalled();
    void excelTemplates();
    void loginLoopLogsInAgain();
    void loginLoopRefused_data();
    void loginLoopRefused();
    void programInPlatformMode();
    void closeDuringActionEndsTheProgram();
    void platformModeWithoutAccount();

private:
    // One pair of fake servers for the whole run. A test that depends on the language service sets
    // its route itself, so it does not inherit the reply an earlier test asked for.
    CloudFixture m_fixture;
};

void TestStartUp::initTestCase()
{
    station::setApplicationIdentity();
    QVERIFY(m_fixture.start());
    // Installed once the fixture is up, and left in place for all the tests that read logLines.
    previousHandler = qInstallMessageHandler(captureLog);
}

void TestStartUp::init()
{
    logLines.clear();
    m_fixture.platform.clearRequests();
    m_fixture.gateway.clearRequests();
    // An empty reason lifts the refusal that loginLoopRefused() sets; the tests after it need
    // logins to work again.
    m_fixture.cloud->refuseLogins(QString());
}

void TestStartUp::cleanup()
{
    // A box or dialog left open fails the test that opened it, before the next test's hook could
    // take it for its own.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// The number is read as C's atoi() reads it: blanks, a sign, then digits up to the first other
// character, so "1abc" is 1 and "x1" is 0. A value too large for an int, which atoi() leaves
// undefined, must give 0.
void TestStartUp::parseStartMode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("1abc") << QByteArray("1abc") << 1;
    QTest::newRow("01") << QByteArray("01") << 1;
    QTest::newRow("x1") << QByteArray("x1") << 0;
    QTest::newRow("leading blanks and sign") << QByteArray("  +1") << 1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("too large") << QByteArray("99999999999999999999") << 0;
}

void TestStartUp::parseStartMode()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QCOMPARE(station::parseStartMode(text.constData()), mode);
}

// A platform launch needs both mode 1 and an account; the password may be missing. In any other
// mode the account and password are ignored, as the "x1" row shows: both are given and both read
// back empty.
void TestStartUp::launchArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("platformLaunch");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("no arguments") << QStringList{"station"} << 0 << false << "" << "";
    QTest::newRow("1 without account") << QStringList{"station", "1"} << 1 << false << "" << "";
    QTest::newRow("1 with account, no password") << QStringList{"station", "1", "demo"} << 1 << true << "demo" << "";
    QTest::newRow("1 with account and password") << QStringList{"station", "1abc", "demo", "pw-秘密"} << 1 << true << "demo"
                                                 << "pw-秘密";
    QTest::newRow("0 with account") << QStringList{"station", "x1", "demo", "pw"} << 0 << false << "" << "";
}

void TestStartUp::launchArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(bool, platformLaunch);
    QFETCH(QString, account);
    QFETCH(QString, password);
    // Writable copies of the arguments, because the password is overwritten in place. argv points
    // into these buffers, so the list must neither change nor go away while argv is in use.
    QList<QByteArray> storage;
    for (const QString &a : arguments)
        storage.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    // argv has no closing null pointer here, unlike the one main() gets, so the reader has to keep
    // to the count.
    const station::LaunchArguments read = station::readLaunchArguments(int(argv.size()), argv.data());
    QCOMPARE(read.mode, mode);
    QCOMPARE(read.isPlatformLaunch, platformLaunch);
    QCOMPARE(read.account, account);
    // The password must be read out before its bytes are wiped. With UTF-8 as the local encoding
    // "pw-秘密" takes 3 + 2 × 3 = 9 bytes, so nine zero bytes are expected below. In the "x1" row no
    // password is read, and "pw" must still stand there untouched.
    QCOMPARE(read.password, password);
    // The password no longer stands in the process's argument memory.
    if (!password.isEmpty())
        QCOMPARE(storage.at(3), QByteArray(password.toLocal8Bit().size(), '\0'));
    else if (storage.size() > 3)
        QCOMPARE(storage.at(3), arguments.at(3).toLocal8Bit());
}

void TestStartUp::startMessage()
{
    QCOMPARE(station::startMessage(), expectedStartMessage);
    // The same message once more from a real process: its standard output must hold these bytes
    // and nothing else.
    QProcess helper;
    helper.start(QStringLiteral(VELMOR_STATION_HELPER), {QStringLiteral("started")});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(helper.readAllStandardOutput(), expectedStartMessage);
}

void TestStartUp::appFolders()
{
    station::createAppFolders();
    // translations/ too: without it a fresh home never fetches the language package.
    for (const char *folder : {"Log", "Report", "Config", "translations"})
        QVERIFY2(QFileInfo(Velmor::basePath(QLatin1String(folder))).isDir(), folder);
    // A second call leaves what is there.
    QVERIFY(velmor::writeFileAtomically(Velmor::basePath("Log/keep.txt"), "x"));
    station::createAppFolders();
    QVERIFY(QFileInfo::exists(Velmor::basePath("Log/keep.txt")));
}

void TestStartUp::singleInstance()
{
    station::InstanceLock first;
    // 7 is a value the call would not set by itself: it must survive a successful take, while a
    // refusal overwrites it with 0.
    int code = 7;
    QVERIFY(station::takeSingleInstance(first, &code));
    QCOMPARE(code, 7);
    QCOMPARE(station::InstanceLock::lockPath(), Velmor::baseFolder() + QStringLiteral("/gayaufuldjgcm"));
    QVERIFY(QFileInfo::exists(station::InstanceLock::lockPath()));

    // A second station is refused and the first keeps its lock.
    station::InstanceLock second;
    SeenBox seen;
    // Set up before the call, since takeSingleInstance() does not return until its box is
    // answered. The box is described first, as it may be gone after the click.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    QVERIFY(!station::takeSingleInstance(second, &code));
    QCOMPARE(code, 0);
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QCOMPARE(seen.text, QStringLiteral("不允许同时启动多个程序！"));
    // No window exists this early in the start, so the box has no parent.
    QVERIFY(seen.parent == nullptr);
    QVERIFY(std::any_of(logLines.cbegin(), logLines.cend(),
                        [](const QString &l) { return l.startsWith(QStringLiteral("已经有一个程序存在，该程序自动关闭。")); }));
    QVERIFY(QFileInfo::exists(station::InstanceLock::lockPath()));

    QVERIFY(first.release());
    QString error;
    // The refused object can be used again: once the first has let go, the same `second` gets the
    // lock.
    QCOMPARE(second.acquire(&error), station::InstanceLock::Acquired);
    QVERIFY(second.release());
}

void TestStartUp::staleLockTakenOver()
{
    // A lock file as a station that has since died left it, older than any age limit.
    const QByteArray content = QByteArray::number(deadProcessId()) + "\nVelmor.Station\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    // The three lines are laid out as QLockFile writes them: process id, application name, host
    // name. The host must be this machine, since a process id says nothing about a process on
    // another one.
    QVERIFY(velmor::writeFileAtomically(station::InstanceLock::lockPath(), content));
    QFile lockFile(station::InstanceLock::lockPath());
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    // setFileTime() works only on an open file, hence the open and close around it.
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    lockFile.close();
    station::InstanceLock lock;
    QString error;
    QCOMPARE(lock.acquire(&error), station::InstanceLock::Acquired);
    QVERIFY(lock.release());
}

void TestStartUp::lockCannotBeMade()
{
    const QByteArray home = qgetenv("VELMOR_HOME");
    // With its parent folders missing the lock file cannot be created. That is a different failure
    // from a lock held by another station, and it has its own box text and log line.
    qputenv("VELMOR_HOME", home + "/no/such/folder");
    station::InstanceLock lock;
    SeenBox seen;
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    int code = 7;
    const bool taken = station::takeSingleInstance(lock, &code);
    // Put back before the first check: a failed QVERIFY returns at once, and the tests after it
    // would then run in a folder that does not exist.
    qputenv("VELMOR_HOME", home);
    QVERIFY(!taken);
    QCOMPARE(code, 0);
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QCOMPARE(seen.text, QStringLiteral("程序进行锁定时失败，请尝试重启！"));
    QVERIFY(logLines.filter(QStringLiteral("锁定共享内存失败，该程序自动关闭。")).size() == 1);
}

// How name and offer decide the file: torvik_vi is asked for as vi-VN, and a package is stored as
// torvik_vi-VN.xml; without one the name itself gives torvik_vi.xml. An unknown name is asked for
// as it stands. Path separators become underscores, so "../../evil" ends as ".._.._evil.xml"
// inside translations/ and not two folders above it.
void TestStartUp::translationFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("file");
    QTest::newRow("vi, no package") << "torvik_vi" << false << "torvik_vi.xml";
    QTest::newRow("vi, package") << "torvik_vi" << true << "torvik_vi-VN.xml";
    QTest::newRow("unknown name, package") << "abc" << true << "torvik_abc.xml";
    QTest::newRow("unknown name, no package") << "abc" << false << "abc.xml";
    QTest::newRow("name with separators") << "../../evil" << false << ".._.._evil.xml";
}

void TestStartUp::translationFile()
{
    QFETCH(QString, name);
    QFETCH(bool, offered);
    QFETCH(QString, file);
    // Made here as well, so that the test does not depend on appFolders() having run before it.
    QVERIFY(QDir().mkpath(Velmor::basePath("translations")));
    if (offered) {
        m_fixture.gateway.route("POST", languagePath(),
                                FakeReply::json(QJsonObject{{"success", true}, {"data", m_fixture.gateway.baseUrl() + "/pkg/lang.xml"}}));
        m_fixture.gateway.route("GET", "/pkg/lang.xml", FakeReply::text(tsFile("Settings"), 200, "text/xml"));
    } else {
        m_fixture.gateway.route("POST", languagePath(), FakeReply::text("no package", 404));
    }
    // A path comes back in every row, even where no such file exists; only the rows with a package
    // check that it is there.
    const QString chosen = station::chooseTranslationFile(name);
    QCOMPARE(chosen, Velmor::basePath("translations") + QLatin1Char('/') + file);
    // Asked once only: the 404 of the rows without a package must not lead to another try.
    QCOMPARE(m_fixture.gateway.requests(languagePath()).size(), 1);
    const QJsonObject asked = m_fixture.gateway.requests(languagePath()).first().json();
    QCOMPARE(asked.value("acceptLanguage").toString(), name == "torvik_vi" ? QStringLiteral("vi-VN") : name);
    if (offered) {
        QVERIFY(QFileInfo::exists(chosen));
        // Removes the downloaded package again. languagePackageThatTrickles() later checks that
        // torvik_vi-VN.xml does not exist, and a file left from here would fail it.
        QVERIFY(QFile::remove(chosen));
    }
}

void TestStartUp::languageServiceThatNeverAnswers()
{
    // Asked before any window shows: a service that accepts and never answers costs
    // seconds, not the two minutes of an ordinary request, and the local file serves.
    m_fixture.gateway.route("POST", languagePath(), FakeReply::stall());
    QElapsedTimer clock;
    clock.start();
    const QString chosen = station::chooseTranslationFile(QStringLiteral("torvik_vi"));
    // The bound is generous for slow machines but far below two minutes. The single request
    // checked further down shows that the silence is not answered with a second try, which would
    // double the wait.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(chosen, Velmor::basePath("translations/torvik_vi.xml"));
    QCOMPARE(m_fixture.gateway.requests(languagePath()).size(), 1);
}

// A package that trickles a byte a second is never silent for long, but start-up gives it up
// at the request's total deadline (shortened here), not when the last byte comes; the local
// file serves and nothing half-downloaded is installed.
void TestStartUp::languagePackageThatTrickles()
{
    QVERIFY(QDir().mkpath(Velmor::basePath("translations")));
    dbg::HttpUtil::setTimeoutsForTest(3000, 3000, 3000);
    m_fixture.gateway.route("POST", languagePath(),
                            FakeReply::json(QJsonObject{{"success", true}, {"data", m_fixture.gateway.baseUrl() + "/pkg/lang.xml"}}));
    FakeReply trickle = FakeReply::text(tsFile("Settings"), 200, "text/xml");
    trickle.behaviour = FakeReply::Trickle;
    // One byte each second keeps every pause below the 3 s set above, so only a limit on the whole
    // request can end it. The file has over 200 bytes and would take more than 200 s, while the
    // test allows 20.
    trickle.chunkSize = 1;
    trickle.intervalMs = 1000;
    m_fixture.gateway.route("GET", "/pkg/lang.xml", trickle);
    QElapsedTimer clock;
    clock.start();
    const QString chosen = station::chooseTranslationFile(QStringLiteral("torvik_vi"));
    const qint64 took = clock.elapsed();
    // Reset before the checks, so that a failed one cannot leave the short limits to the tests
    // that follow.
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    QCOMPARE(m_fixture.gateway.requests("/pkg/lang.xml").size(), 1);
    QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    QCOMPARE(chosen, Velmor::basePath("translations/torvik_vi.xml"));
    QVERIFY(!QFileInfo::exists(Velmor::basePath("translations/torvik_vi-VN.xml")));
}

void TestStartUp::translationInstalled()
{
    // With no package on offer the local file named in the setting is used, here torvik_en.xml,
    // which the test writes itself.
    m_fixture.gateway.route("POST", languagePath(), FakeReply::text("no package", 404));
    QVERIFY(SettingManager::getSetting()->setValue("Translator", "TranslatorName", "torvik_en"));
    QVERIFY(velmor::writeFileAtomically(Velmor::basePath("translations/torvik_en.xml"), tsFile("Settings")));
    station::installTranslation();
    QCOMPARE(QCoreApplication::translate("MainWindow", "设置"), QStringLiteral("Settings"));

    // A missing file is logged, the earlier texts stay and the translator stays installed.
    QVERIFY(SettingManager::getSetting()->setValue("Translator", "TranslatorName", "torvik_tw"));
    // The setting is read again on each call, so the second call looks for torvik_tw.xml, which no
    // test has written.
    station::installTranslation();
    QVERIFY(logLines.contains(QStringLiteral("语言包加载失败！请检查语言包文件[%1]是否存在！")
                                  .arg(Velmor::basePath("translations/torvik_tw.xml"))));
    QCOMPARE(QCoreApplication::translate("MainWindow", "设置"), QStringLiteral("Settings"));
}

void TestStartUp::excelTemplates()
{
    const QString folder = Velmor::basePath("Config/ExcelFormTemplate");
    // Starts without the folder, so the first copy has to create it as well as the files.
    QDir(folder).removeRecursively();
    station::copyExcelTemplates();
    const QStringList names{"包装清单.xlsx", "包装遗留部件清单.xlsx", "发货清单.xlsx", "未分拣板件清单.xlsx"};
    for (const QString &name : names) {
        const QFileInfo info(folder + "/" + name);
        QVERIFY2(info.isFile(), qPrintable(name));
        // The mask 0x7077 keeps the owner, group and other bits and drops 0x0700, Qt's bits for
        // the current user, which depend on who runs the test. What must remain is 0x4000 + 0x2000
        // + 0x0040 + 0x0004 = 0x6044, that is rw-r--r--: the owner can edit the templates.
        QCOMPARE(int(info.permissions() & 0x7077),
                 int((QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther) & 0x7077));
    }
    // Each is a workbook that openpyxl opens.
    QProcess python;
    // "ok" is printed after the loop, so a workbook that fails to load, or a missing openpyxl,
    // leaves the output empty and fails the comparison.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", "import sys, openpyxl\nfor p in sys.argv[1:]: openpyxl.load_workbook(p)\nprint('ok')",
                  folder + "/" + names.at(0), folder + "/" + names.at(3)});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("ok"));

    // An edited template stays; a deleted one comes back.
    QVERIFY(velmor::writeFileAtomically(folder + "/" + names.at(0), "edited"));
    QVERIFY(QFile::remove(folder + "/" + names.at(2)));
    station::copyExcelTemplates();
    QFile edited(folder + "/" + names.at(0));
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), QByteArray("edited"));
    // The size shows that the contents came back, not just an empty file of that name.
    QVERIFY(QFileInfo(folder + "/" + names.at(2)).size() > 100);
}

void TestStartUp::loginLoopLogsInAgain()
{
    station::InstanceLock lock;
    QString error;
    QCOMPARE(lock.acquire(&error), station::InstanceLock::Acquired);
    CloudFixture::configure(0, false);
    // The first window is logged out of (1), the second closes the program (0).
    int windows = 0;
    // runLoginLoop() blocks until the program would end, so a timer has to find each main window
    // from inside its event loop.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<MainWindow *>(w);
            if (!main || !main->isVisible() || main->property("seen").toBool())
                continue;
            // The timer can fire again while the same window is still up; the mark keeps it from
            // being counted twice.
            main->setProperty("seen", true);
            ++windows;
            // The exit code steers the loop. The first window ends with 1, which means logged out,
            // so the loop logs in again; the second ends with 0, which the loop returns.
            QCoreApplication::exit(windows == 1 ? 1 : 0);
        }
    });
    watcher.start(10);
    station::LaunchArguments arguments;
    arguments.mode = 1;
    arguments.isPlatformLaunch = true;
    arguments.account = QStringLiteral("demo");
    arguments.password = QStringLiteral("demo");
    QCOMPARE(station::runLoginLoop(arguments, lock), 0);
    QCOMPARE(windows, 2);
    // Both logins silent, with the same account and password.
    QCOMPARE(m_fixture.platform.requests("/api/login/clientLogin").size(), 2);
    QCOMPARE(m_fixture.platform.requests("/api/login/clientLogin").last().json().value("pwd").toString(), QStringLiteral("demo"));
    const QStringList expected{"用户[演示用户]登录成功！", "用户:[演示用户]退出登录！", "用户[演示用户]登录成功！",
                               "用户:[演示用户]退出软件！"};
    QStringList seen;
    for (const QString &l : qAsConst(logLines))
        if (expected.contains(l))
            seen << l;
    // Only these exact lines are picked from the log, so other messages do not matter, but their
    // order and number do: 退出登录 after exit code 1, 退出软件 after 0.
    QCOMPARE(seen, expected);
    const QString base = Velmor::baseFolder();
    QCOMPARE(CommonConfig::instance()->getSettingCfgPath(), base + "/Config/setting.ini");
    QCOMPARE(CommonConfig::instance()->getUserCfgPath(), base + "/Config/UserConfig.ini");
    QCOMPARE(CommonConfig::instance()->getLocalCfgPath(), base + "/Config/LocalConfig.ini");
    QCOMPARE(CommonConfig::instance()->getLoginUserName(), QStringLiteral("演示用户"));
    // Both main windows must have been destroyed by the time the loop returns, not merely hidden.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<MainWindow *>(w));
    QVERIFY(lock.release());
}

void TestStartUp::loginLoopRefused_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("secret"); // on no log line
    QTest::newRow("plain") << "账号已停用" << "账号已停用" << QString();
    // The server's text is cut off inside the value, so it is no valid JSON, and the value must be
    // masked all the same: `"hunter4` becomes `"***"`, while the key and name stay readable.
    QTest::newRow("cut name/value pair") << R"({"key":"token","value":"hunter4)" << R"({"key":"token","value":"***")"
                                         << "hunter4";
}

void TestStartUp::loginLoopRefused()
{
    QFETCH(QString, refusal);
    QFETCH(QString, logged);
    QFETCH(QString, secret);
    station::InstanceLock lock;
    QString error;
    QCOMPARE(lock.acquire(&error), station::InstanceLock::Acquired);
    m_fixture.cloud->refuseLogins(refusal);
    station::LaunchArguments arguments;
    arguments.mode = 1;
    arguments.isPlatformLaunch = true;
    arguments.account = QStringLiteral("demo");
    arguments.password = QStringLiteral("demo");
    // A refused platform login ends the loop with -1 and opens no main window.
    QCOMPARE(station::runLoginLoop(arguments, lock), -1);
    QVERIFY(logLines.contains(QStringLiteral("VelmorTorvik扫描信息管理软件退出!版本号:V1.13.1029.0")));
    QVERIFY2(logLines.contains(QStringLiteral("登录失败，原因：") + logged), qPrintable(logLines.join('\n')));
    // Looks through every captured line, not only the one with the reason. The guard is needed
    // because filtering by an empty string matches every line.
    if (!secret.isEmpty())
        QVERIFY2(logLines.filter(secret).isEmpty(), qPrintable(logLines.filter(secret).join('\n')));
    // The test never releases the lock itself, so the loop must have done so before it returned.
    QVERIFY(!QFileInfo::exists(station::InstanceLock::lockPath()));
}

void TestStartUp::programInPlatformMode()
{
    // A home of its own keeps the lock, log and settings of the started program apart from those
    // of this process.
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.path() + "/Config"));
    QVERIFY(velmor::writeFileAtomically(home.path() + "/Config/setting.ini",
                                        QStringLiteral("[Login]\nMachineUrl=%1\nOmsUrl=%1\nGatewayUrl=%2\n"
                                                       "CustomerServicePlatform=%1/customer-service\n")
                                            .arg(m_fixture.platform.baseUrl(), m_fixture.gateway.baseUrl())
                                            .toUtf8()));
    // The packing page's column file, as installed with the program.
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml",
                        home.path() + "/Config/diyWaitPackTableCfg.xml"));
    m_fixture.gateway.route("POST", languagePath(), FakeReply::text("no package", 404));
    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.setProcessEnvironment(env);
    station.start(QStringLiteral(VELMOR_STATION_PROGRAM), {"1", "demo", "demo"});
    QVERIFY(station.waitForStarted());
    QByteArray out;
    // The macro evaluates its expression anew on each try. Adding to `out` inside it gathers
    // output that arrives in pieces, where a plain read would lose the earlier ones.
    QTRY_VERIFY_WITH_TIMEOUT((out += station.readAllStandardOutput()).contains(expectedStartMessage), 30000);
    QCOMPARE(out, expectedStartMessage);

    // The password is gone from the process's command line.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(station.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    // The kernel separates the arguments with zero bytes: 0 is the program, 1 the mode, 2 the
    // account, 3 the password. A password overwritten with zeros therefore splits into empty
    // pieces, and index 3 is empty.
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    QCOMPARE(args.value(2), QByteArray("demo"));
    QVERIFY(args.value(3).isEmpty());

    ::kill(pid_t(station.processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(station.state() == QProcess::NotRunning, 30000);
    // SIGTERM must lead to an orderly end. Had the signal itself killed the process, QProcess
    // would report CrashExit, and the logout line and the lock's removal checked below could not
    // be relied on.
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);

    const QStringList logs = QDir(home.path() + "/Log").entryList({"Torvik_*_log.log"});
    QCOMPARE(logs.size(), 1);
    QFile log(home.path() + "/Log/" + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY(text.contains("VelmorTorvik扫描信息管理软件启动!版本号:V1.13.1029.0"));
    QVERIFY(text.contains("用户[演示用户]登录成功！"));
    QVERIFY(text.contains("用户:[演示用户]退出软件！"));
    QVERIFY(!QFileInfo::exists(home.path() + "/gayaufuldjgcm"));
    QVERIFY(QFileInfo(home.path() + "/Config/ExcelFormTemplate/发货清单.xlsx").isFile());
}

// The window closed while 查询 waits for its reply: the question comes after the reply, 确定
// ends the process, and the next start takes the instance lock and logs in.
void TestStartUp::closeDuringActionEndsTheProgram()
{
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.path() + "/Config"));
    QVERIFY(velmor::writeFileAtomically(home.path() + "/Config/setting.ini",
                                        QStringLiteral("[Login]\nMachineUrl=%1\nOmsUrl=%1\nGatewayUrl=%2\n")
                                            .arg(m_fixture.platform.baseUrl(), m_fixture.gateway.baseUrl())
                                            .toUtf8()));
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml",
                        home.path() + "/Config/diyWaitPackTableCfg.xml"));
    m_fixture.gateway.route("POST", languagePath(), FakeReply::text("no package", 404));
    // The 1.5 s delay leaves time to close the window while the search is still waiting for its
    // reply.
    m_fixture.platform.addFault("/api/torvik/getOrder", {velmor::test::FakeFault::Delay, 1500, 0});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess station;
    station.setProcessEnvironment(env);
    station.start(QStringLiteral(VELMOR_STATION_HELPER), {"close-during-action", "demo", "demo"});
    QVERIFY(station.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(station.state() == QProcess::NotRunning, 30000);
    // Lifted before the checks, so that a failed one does not leave the delay to later tests.
    m_fixture.platform.clearFaults();
    const QByteArray out = station.readAllStandardOutput();
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
    // The start message goes out from a timer of its own, before or after the first click.
    QVERIFY(out.contains(expectedStartMessage));
    // The start message is taken out wherever it landed, so the remaining steps can be compared as
    // one exact sequence.
    QByteArray steps = out;
    steps.replace(expectedStartMessage, "");
    QVERIFY2(steps == "click\nclose\naction returned\nbox 确认关闭软件?\n",
             (steps + station.readAllStandardError().right(3000)).constData());
    QVERIFY(!QFileInfo::exists(home.path() + "/gayaufuldjgcm"));

    // Uses the same home and so the same lock file: if the first process had left it held, this
    // start would be refused and never log in.
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(QStringLiteral(VELMOR_STATION_PROGRAM), {"1", "demo", "demo"});
    QVERIFY(next.waitForStarted());
    QByteArray started;
    QTRY_VERIFY_WITH_TIMEOUT((started += next.readAllStandardOutput()).contains(expectedStartMessage), 30000);
    ::kill(pid_t(next.processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(next.state() == QProcess::NotRunning, 30000);
    QCOMPARE(next.exitCode(), 0);
}

// Last: it runs the whole start-up in this process (log, crash and signal handlers).
void TestStartUp::platformModeWithoutAccount()
{
    m_fixture.gateway.route("POST", languagePath(), FakeReply::text("no package", 404));
    // Cleared first, so the check at the end proves that runStation() set it.
    qApp->setProperty("IsPlatform", QVariant());
    bool dialogShown = false;
    // Mode 1 without an account is no platform launch, so the login dialog opens instead of a
    // silent login. Closing it must end the start with -1. The hook is set beforehand because
    // runStation() blocks while the dialog is open.
    whenModalShows<QDialog>([&](QDialog *login) {
        dialogShown = login->objectName() == QLatin1String("CustomDialog");
        login->findChild<QPushButton *>("ButtonClose")->click();
    });
    // Named arrays give the arguments writable memory that lasts through the call; the array of
    // pointers ends with null as main()'s does.
    QByteArray program = QByteArrayLiteral("Velmor.Station");
    QByteArray mode = QByteArrayLiteral("1");
    char *argv[] = {program.data(), mode.data(), nullptr};
    QCOMPARE(station::runStation(2, argv), -1);
    QVERIFY(dialogShown);
    QCOMPARE(qApp->property("IsPlatform").toBool(), true);
    QVERIFY(!QFileInfo::exists(station::InstanceLock::lockPath()));
}

// Creates a QApplication, which the message boxes, login dialog and main windows of these tests
// need.
QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
