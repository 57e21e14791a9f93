// Codes typed through a real X server (XTest, 10 ms a key), with and without a window
// manager: into a fresh station window whose actions wait under the 加载进度 box and refuse
// "9999" with an error box, and into the station's own scan pages logged in against the
// fake cloud. Every code reaches the page whole and in order, whatever window the server
// gives its keys to while a box is mapped for the first time, opens or closes. The box the
// station shows at start, after demo was typed into its login dialog, answers Return. On the
// same displays, small screens: the login dialog and the pages fit them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestScanTyping : public QObject
{
    Q_OBJECT
private slots:
    void codesArriveWhole_data();
    void codesArriveWhole();
    void pagesTakeCodesWhole_data();
    void pagesTakeCodesWhole();
    void closeAskedAfterTheBox_data();
    void closeAskedAfterTheBox();
    void startBoxAnswersReturn_data();
    void startBoxAnswersReturn();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
    void dialogsFitTheScreen_data() { windowsFitTheScreen_data(); }
    void dialogsFitTheScreen();

private:
    void runOnDisplay(const QProcessEnvironment &env, const QStringList &arguments, QByteArray &printed,
                      const QString &screen = QString());
    void startCloud(QProcess &cloud, const QStringList &switches, QByteArray &base);
    void writeStationHome(const QString &home, const QByteArray &base);
    bool cloudAndHome(QProcess &cloud, const QStringList &switches, const QString &home);
    void type(const QProcessEnvironment &env, const QStringList &arguments, const QStringList &codes,
              QByteArray *printed = nullptr);
};

// Runs the helper on a display of its own (the server's screen `screen`, "WxH", when given);
// `printed` takes all it printed.
void TestScanTyping::runOnDisplay(const QProcessEnvironment &env, const QStringList &arguments, QByteArray &printed,
                                  const QString &screen)
{
    QProcess run;
    run.setProcessEnvironment(env);
    QStringList server;
    if (!screen.isEmpty())
        server << QStringLiteral("-s") << QStringLiteral("-screen 0 %1x24").arg(screen);
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/xvfb-exec"),
              server + QStringList{QStringLiteral(VELMOR_STATION_HELPER)} + arguments);
    QVERIFY(run.waitForStarted());
    if (!run.waitForFinished(240000)) {
        run.kill();
        run.waitForFinished(10000);
        QFAIL("the run did not end");
    }
    printed = run.readAllStandardOutput();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             ("exit " + QByteArray::number(run.exitCode()) + '\n' + printed.right(1000)
              + run.readAllStandardError().right(2000))
                 .constData());
}

// Runs the helper and compares the codes it reports with `codes`; `printed` takes all it printed.
void TestScanTyping::type(const QProcessEnvironment &env, const QStringList &arguments, const QStringList &codes,
                          QByteArray *printed)
{
    QByteArray out;
    runOnDisplay(env, arguments + codes, out);
    if (printed)
        *printed = out;
    if (QTest::currentTestFailed())
        return;
    QStringList received;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("code "))
            received << QString::fromUtf8(line.mid(5));
    }
    QVERIFY2(out.contains("\ndone\n"), out.constData());
    QCOMPARE(received, codes);
}

QProcessEnvironment typingEnvironment(const QString &home, bool windowManager)
{
    if (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        qFatal("openbox is not installed");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMOR_HOME"), home);
    return env;
}

void TestScanTyping::codesArriveWhole_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("answerEarly");
    QStringList intoBox{QStringLiteral("9999")};
    for (int i = 1; i <= 50; ++i)
        intoBox << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
    for (bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        QTest::addRow("refused then good%s", suffix) << wm << QStringList{"9999", "1001"} << false;
        QTest::addRow("refused then order number%s", suffix) << wm << QStringList{"9999", "DEMO-0001"} << false;
        QTest::addRow("50 codes into an error box%s", suffix) << wm << intoBox << false;
        QTest::addRow("first scan of a session%s", suffix) << wm << QStringList{"21001", "21002"} << false;
        // The box is answered while the next code is typed: its keys land on the closing box.
        QTest::addRow("box closed during a code%s", suffix)
            << wm << QStringList{"9999", "555514414", "9999", "444429546", "9999", "333326565"} << true;
    }
}

void TestScanTyping::codesArriveWhole()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, codes);
    QFETCH(bool, answerEarly);
    QTemporaryDir home;
    QProcessEnvironment env = typingEnvironment(home.path(), windowManager);
    if (answerEarly)
        env.insert(QStringLiteral("VELMOR_SCAN_ANSWER_EARLY"), QStringLiteral("1"));
    type(env, {QStringLiteral("scan-typing"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, codes);
}

// The first scans of a session on each scan page: a code the page refuses (with a box or a
// notice), then one it takes (packing: a panel of DEMO-0001; inbound: the packed order
// DEMO-0002; outbound: its stored pack B04, on the delivery note made for it first). Sorting
// without a task refuses both.
void TestScanTyping::pagesTakeCodesWhole_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QByteArray>("shown"); // what the page shows of them; empty: nothing checked
    for (bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        // One panel in the open pack.
        QTest::addRow("packing%s", suffix) << wm << "packing" << QStringList{"9999", "1001"} << QByteArray("1");
        QTest::addRow("sorting%s", suffix) << wm << "sorting" << QStringList{"9999", "1001"} << QByteArray();
        // B01 to B03 wait.
        QTest::addRow("inbound%s", suffix) << wm << "inbound" << QStringList{"9999", "DEMO-0002"} << QByteArray("3");
        // The stored pack of the delivery note out.
        QTest::addRow("outbound%s", suffix) << wm << "outbound" << QStringList{"9999", "DEMO-0002-B04"} << QByteArray("1");
    }
}

void TestScanTyping::pagesTakeCodesWhole()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, page);
    QFETCH(QStringList, codes);
    QFETCH(QByteArray, shown);
    // A cloud of its own for each run: the packs a run books stay out of the next.
    QProcess cloud;
    QTemporaryDir home;
    if (!cloudAndHome(cloud, {}, home.path()))
        return;

    QByteArray out;
    type(typingEnvironment(home.path(), windowManager),
         {QStringLiteral("page-typing"), QStringLiteral("demo"), QStringLiteral("demo"),
          windowManager ? QStringLiteral("1") : QStringLiteral("0"), page},
         codes, &out);
    if (QTest::currentTestFailed())
        return;
    if (!shown.isEmpty())
        QVERIFY2(out.contains("\nshown " + shown + '\n'), out.constData());
    cloud.terminate();
    QVERIFY(cloud.waitForFinished(10000));
}

// A fake cloud of its own (with `switches`) and a station home that logs in against it;
// false once either failed.
bool TestScanTyping::cloudAndHome(QProcess &cloud, const QStringList &switches, const QString &home)
{
    QByteArray base;
    startCloud(cloud, switches, base);
    if (!QTest::currentTestFailed())
        writeStationHome(home, base);
    return !QTest::currentTestFailed();
}

void TestScanTyping::startCloud(QProcess &cloud, const QStringList &switches, QByteArray &base)
{
    cloud.start(QStringLiteral(VELMOR_BUILD_DIR "/bin/VelmorFakeCloud"), switches);
    QVERIFY(cloud.waitForStarted());
    while (!base.contains('\n') && cloud.waitForReadyRead(30000))
        base += cloud.readAllStandardOutput();
    base = base.left(base.indexOf('\n')).trimmed();
    QVERIFY2(base.startsWith("http://127.0.0.1:"), base.constData());
}

// The station's settings for the cloud at `base`, and the packing page's column file as
// installed with the program.
void TestScanTyping::writeStationHome(const QString &home, const QByteArray &base)
{
    QVERIFY(QDir(home).mkpath(QStringLiteral("Config")));
    QFile settings(home + QStringLiteral("/Config/setting.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    QByteArray login("[Login]\n");
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl", "AccessTokenUrl", "AccessConfigUrl"})
        login += QByteArray(key) + '=' + base + '\n';
    QVERIFY(settings.write(login) == login.size());
    settings.close();
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml"),
                        home + QStringLiteral("/Config/diyWaitPackTableCfg.xml")));
}

void TestScanTyping::closeAskedAfterTheBox_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// The window system asks the station's window to close while the order page's search
// stalls behind its progress box, which blocks the window: once 取消 ends the search, the
// close question comes, and 确定 ends the station. The window and its buttons lie on the
// server's 1280x1024 screen.
void TestScanTyping::closeAskedAfterTheBox()
{
    QFETCH(bool, windowManager);
    QProcess cloud;
    QTemporaryDir home;
    if (!cloudAndHome(cloud, {QStringLiteral("--stall"), QStringLiteral("/api/torvik/getOrder*")}, home.path()))
        return;
    QByteArray out;
    runOnDisplay(typingEnvironment(home.path(), windowManager),
                 {QStringLiteral("close-behind-box"), QStringLiteral("demo"), QStringLiteral("demo"),
                  windowManager ? QStringLiteral("1") : QStringLiteral("0")},
                 out);
    cloud.terminate();
    cloud.waitForFinished(10000);
    if (QTest::currentTestFailed())
        return;
    QByteArray steps;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("box ") || line.endsWith(" screen") || line == "close" || line == "cancel" || line.startsWith("question")
            || line.startsWith("ended"))
            steps += line + '\n';
    }
    QVERIFY2(steps == "on screen\nbox 获取订单列表信息……\nclose\ncancel\nquestion 确认关闭软件?\nended 0\n", out.constData());
}

void TestScanTyping::startBoxAnswersReturn_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("switches");   // of the fake cloud
    QTest::addColumn<QByteArray>("settings");    // more of Config/setting.ini
    QTest::addColumn<QByteArray>("localConfig"); // Config/LocalConfig.ini, when not empty
    QTest::addColumn<QByteArray>("title");
    for (const bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        QTest::newRow(QByteArray("damaged local settings").append(suffix).constData())
            << wm << QStringList() << QByteArray() << QByteArray("[VoiceTips]\nPanelScaned=\xe6\x9d\xbf\xe4\xbb\n") << QByteArray("错误");
        QTest::newRow(QByteArray("refused back-end login").append(suffix).constData())
            << wm << QStringList{"--refuse-gateway-login", "网关账号已停用"}
            << QByteArray("[SystemConfig]\nCurrentSystem=2\n[NivexaSysLogin]\nNivexaUserName=demo\nNivexaPassword=demo\n")
            << QByteArray() << QByteArray("提示");
    }
}

// The password typed by hand and 登录 clicked are no scan: the Return pressed alone in the box
// that follows answers it.
void TestScanTyping::startBoxAnswersReturn()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, switches);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, localConfig);
    QFETCH(QByteArray, title);
    QProcess cloud;
    QTemporaryDir home;
    if (!cloudAndHome(cloud, switches, home.path()))
        return;
    QFile settingsFile(home.filePath(QStringLiteral("Config/setting.ini")));
    QVERIFY(settingsFile.open(QIODevice::Append) && settingsFile.write(settings) == settings.size());
    settingsFile.close();
    if (!localConfig.isEmpty()) {
        QFile local(home.filePath(QStringLiteral("Config/LocalConfig.ini")));
        QVERIFY(local.open(QIODevice::WriteOnly) && local.write(localConfig) == localConfig.size());
    }
    QByteArray out;
    runOnDisplay(typingEnvironment(home.path(), windowManager),
                 {QStringLiteral("start-box"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, out);
    cloud.terminate();
    cloud.waitForFinished(10000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(out.contains("box " + title + "\nanswered\n"), out.constData());
}

void TestScanTyping::windowsFitTheScreen_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QString>("screen");
    // 800x480: lower than the packing page, which scrolls.
    for (const char *screen : {"800x600", "1024x768", "1280x1024", "800x480"}) {
        QTest::addRow("%s, no window manager", screen) << false << QString::fromLatin1(screen);
        QTest::addRow("%s, openbox", screen) << true << QString::fromLatin1(screen);
    }
}

// The login dialog, then each page of the main window: no two visible controls side by side
// overlap, none is cut by what holds it or given less than its content needs, and the
// window lies on the screen; what a small screen cannot hold scrolls, and the wheel turned
// over a page's own content scrolls it; each scan or search entry shows a whole code.
void TestScanTyping::windowsFitTheScreen()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, screen);
    QProcess cloud;
    QTemporaryDir home;
    if (!cloudAndHome(cloud, {}, home.path()))
        return;
    QByteArray out;
    runOnDisplay(typingEnvironment(home.path(), windowManager),
                 {QStringLiteral("screen-fit"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, out, screen);
    cloud.terminate();
    cloud.waitForFinished(10000);
    if (QTest::currentTestFailed())
        return;
    QByteArray seen;
    for (const QByteArray &line : out.split('\n')) {
        if (line.contains(": ") || line == "done")
            seen += line + '\n';
    }
    QCOMPARE(QString::fromUtf8(seen), QStringLiteral("登录: ok\n订单管理: ok\n包装扫描: ok\n入库扫描: ok\n出库扫描: ok\n设置: ok\ndone\n"));
}

// The station's dialogs, each on its own: those larger than the screen (the global settings,
// the storage area choice, the import check, the order log, the request viewer) are fitted
// to it and scroll; the others keep their size.
void TestScanTyping::dialogsFitTheScreen()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, screen);
    QTemporaryDir home;
    QByteArray out;
    runOnDisplay(typingEnvironment(home.path(), windowManager),
                 {QStringLiteral("dialog-fit"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, out, screen);
    if (QTest::currentTestFailed())
        return;
    QByteArray seen;
    for (const QByteArray &line : out.split('\n')) {
        if ((line.contains(": ") && !line.startsWith("qt.") && !line.startsWith("QMetaObject")) || line == "done")
            seen += line + '\n';
    }
    QCOMPARE(QString::fromUtf8(seen),
             QStringLiteral("SelectArea: ok\nGlobalSettingDlg: ok\nStoreSettingDlg: ok\nVoiceSettingDlg: ok\nDlgReport: ok\n"
                            "InputLabelName: ok\nAddConfigName: ok\nDlgCheckImportInfo: ok\nOrderOperateLogDlg: ok\n"
                            "OrderSystemIOMsgDlg: ok\ndiyPkgCntSetDlg: ok\nHeartBeatStopDlg: ok\nVelmorMessageBox: ok\ndone\n"));
}

QTEST_GUILESS_MAIN(TestScanTyping)
#include "tst_scantyping.moc"
