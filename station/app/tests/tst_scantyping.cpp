// Codes typed through a real X server (XTest, 10 ms a key) into a fresh station window whose
// actions wait under the 加载进度 box and refuse "9999" with an error box, with and without a
// window manager: every code reaches the page whole and in order, whatever window the server
// gives its keys to while a box is mapped for the first time, opens or closes.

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
};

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
    if (windowManager)
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(), "openbox is not installed");
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMOR_HOME"), home.path());
    if (answerEarly)
        env.insert(QStringLiteral("VELMOR_SCAN_ANSWER_EARLY"), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/xvfb-exec"),
              QStringList{QStringLiteral(VELMOR_STATION_HELPER), QStringLiteral("scan-typing"),
                          windowManager ? QStringLiteral("1") : QStringLiteral("0")}
                  + codes);
    QVERIFY(run.waitForStarted());
    if (!run.waitForFinished(240000)) {
        run.kill();
        run.waitForFinished(10000);
        QFAIL("the typing run did not end");
    }
    const QByteArray out = run.readAllStandardOutput();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             (out + run.readAllStandardError().right(3000)).constData());
    QStringList received;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("code "))
            received << QString::fromUtf8(line.mid(5));
    }
    QVERIFY2(out.endsWith("done\n"), out.constData());
    QCOMPARE(received, codes);
}

QTEST_GUILESS_MAIN(TestScanTyping)
#include "tst_scantyping.moc"
