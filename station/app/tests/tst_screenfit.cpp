// The login dialog, the pages and the dialogs of the station on small screens of a real X
// server, with and without a window manager: they fit the screen, and what it cannot hold
// scrolls.

#include "TypingFixture.h"

#include <QTemporaryDir>

class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
    void dialogsFitTheScreen_data() { windowsFitTheScreen_data(); }
    void dialogsFitTheScreen();
};

void TestScreenFit::windowsFitTheScreen_data()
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
void TestScreenFit::windowsFitTheScreen()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, screen);
    QProcess cloud;
    QTemporaryDir home;
    if (!typing::cloudAndHome(cloud, {}, home.path()))
        return;
    QByteArray out;
    typing::runOnDisplay(typing::environment(home.path(), windowManager),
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
void TestScreenFit::dialogsFitTheScreen()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, screen);
    QTemporaryDir home;
    QByteArray out;
    typing::runOnDisplay(typing::environment(home.path(), windowManager),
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

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
