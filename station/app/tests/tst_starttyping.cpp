// The station started as an operator starts it, under a real X server (XTest), with and
// without a window manager: the login typed and codes scanned at once behind it reach the
// first page whole and in order, also while the cloud is slow to answer the login; the box
// the start shows answers Return; a close the window system asks while a progress box blocks
// the window comes once the box has gone.

#include "TypingFixture.h"

#include <QTemporaryDir>

class TestStartTyping : public QObject
{
    Q_OBJECT
private slots:
    void loginThenCodes_data();
    void loginThenCodes();
    void closeAskedAfterTheBox_data();
    void closeAskedAfterTheBox();
    void startBoxAnswersReturn_data();
    void startBoxAnswersReturn();
};

void TestStartTyping::loginThenCodes_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("switches"); // of the fake cloud
    QTest::addColumn<QStringList>("codes");
    // A code the page refuses (its box is answered once the scanner is done), a panel that
    // loads the order, the order's number, another panel.
    const QStringList codes{"21001", "1001", "DEMO-0001", "1002"};
    for (const bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        QTest::addRow("login answered at once%s", suffix) << wm << QStringList() << codes;
        QTest::addRow("login answered after 1.5 s%s", suffix)
            << wm << QStringList{QStringLiteral("--delay"), QStringLiteral("/api/login/*=1500")} << codes;
    }
}

// demo, Tab, demo, Return typed into the login dialog, and the codes right behind them at
// 10 ms a key: the keys typed from the login's Return until the first page shows reach its
// scan entry, and nothing is left there to join a later code.
void TestStartTyping::loginThenCodes()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, codes);
    QProcess cloud;
    QTemporaryDir home;
    if (!typing::cloudAndHome(cloud, switches, home.path()))
        return;
    QByteArray out;
    typing::type(typing::environment(home.path(), windowManager),
                 {QStringLiteral("login-typing"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, codes,
                 &out);
    cloud.terminate();
    cloud.waitForFinished(10000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!out.contains("\nleft "), out.constData());
}

void TestStartTyping::closeAskedAfterTheBox_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// The window system asks the station's window to close while the order page's search
// stalls behind its progress box, which blocks the window: once 取消 ends the search, the
// close question comes, and 确定 ends the station. The window and its buttons lie on the
// server's 1280x1024 screen.
void TestStartTyping::closeAskedAfterTheBox()
{
    QFETCH(bool, windowManager);
    QProcess cloud;
    QTemporaryDir home;
    if (!typing::cloudAndHome(cloud, {QStringLiteral("--stall"), QStringLiteral("/api/torvik/getOrder*")}, home.path()))
        return;
    QByteArray out;
    typing::runOnDisplay(typing::environment(home.path(), windowManager),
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

void TestStartTyping::startBoxAnswersReturn_data()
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
void TestStartTyping::startBoxAnswersReturn()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, switches);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, localConfig);
    QFETCH(QByteArray, title);
    QProcess cloud;
    QTemporaryDir home;
    if (!typing::cloudAndHome(cloud, switches, home.path()))
        return;
    QFile settingsFile(home.filePath(QStringLiteral("Config/setting.ini")));
    QVERIFY(settingsFile.open(QIODevice::Append) && settingsFile.write(settings) == settings.size());
    settingsFile.close();
    if (!localConfig.isEmpty()) {
        QFile local(home.filePath(QStringLiteral("Config/LocalConfig.ini")));
        QVERIFY(local.open(QIODevice::WriteOnly) && local.write(localConfig) == localConfig.size());
    }
    QByteArray out;
    typing::runOnDisplay(typing::environment(home.path(), windowManager),
                 {QStringLiteral("start-box"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, out);
    cloud.terminate();
    cloud.waitForFinished(10000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(out.contains("box " + title + "\nanswered\n"), out.constData());
}

QTEST_GUILESS_MAIN(TestStartTyping)
#include "tst_starttyping.moc"
