// Codes typed through a real X server (XTest, 10 ms a key), with and without a window
// manager: into a fresh station window whose actions wait under the 加载进度 box and refuse
// "9999" with an error box, and into the station's own scan pages logged in against the
// fake cloud. Every code reaches the page whole and in order, whatever window the server
// gives its keys to while a box is mapped for the first time, opens or closes.

#include "TypingFixture.h"

#include <QTemporaryDir>

class TestScanTyping : public QObject
{
    Q_OBJECT
private slots:
    void codesArriveWhole_data();
    void codesArriveWhole();
    void pagesTakeCodesWhole_data();
    void pagesTakeCodesWhole();
};

void TestScanTyping::codesArriveWhole_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("answerEarly");
    QTest::addColumn<bool>("starved");
    QTest::addColumn<bool>("listFirst"); // a filter's list chosen by keyboard before the codes
    QStringList intoBox{QStringLiteral("9999")};
    for (int i = 1; i <= 50; ++i)
        intoBox << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
    for (bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        QTest::addRow("refused then good%s", suffix) << wm << QStringList{"9999", "1001"} << false << false << false;
        QTest::addRow("refused then order number%s", suffix) << wm << QStringList{"9999", "DEMO-0001"} << false << false << false;
        QTest::addRow("50 codes into an error box%s", suffix) << wm << intoBox << false << false << false;
        QTest::addRow("first scan of a session%s", suffix) << wm << QStringList{"21001", "21002"} << false << false << false;
        // The box is answered while the next code is typed: its keys land on the closing box.
        QTest::addRow("box closed during a code%s", suffix)
            << wm << QStringList{"9999", "555514414", "9999", "444429546", "9999", "333326565"} << true << false << false;
        // Qt still holds each Return while a busy handler turns the loop without user input.
        QTest::addRow("starved behind a Return%s", suffix)
            << wm << QStringList{"1001", "1002", "9999", "1003", "1004"} << false << true << false;
        // The Return that chooses closes the list; the window-system filter hands it to the
        // window under it, where it must not end an empty code.
        QTest::addRow("list chosen by keyboard, then codes%s", suffix)
            << wm << QStringList{"1001", "9999", "1002"} << false << false << true;
    }
}

void TestScanTyping::codesArriveWhole()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, codes);
    QFETCH(bool, answerEarly);
    QFETCH(bool, starved);
    QFETCH(bool, listFirst);
    QTemporaryDir home;
    QProcessEnvironment env = typing::environment(home.path(), windowManager);
    if (answerEarly)
        env.insert(QStringLiteral("VELMOR_SCAN_ANSWER_EARLY"), QStringLiteral("1"));
    if (starved)
        env.insert(QStringLiteral("VELMOR_SCAN_STARVE"), QStringLiteral("1"));
    if (listFirst)
        env.insert(QStringLiteral("VELMOR_SCAN_LIST_FIRST"), QStringLiteral("1"));
    typing::type(env, {QStringLiteral("scan-typing"), windowManager ? QStringLiteral("1") : QStringLiteral("0")}, codes);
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
    if (!typing::cloudAndHome(cloud, {}, home.path()))
        return;

    QByteArray out;
    typing::type(typing::environment(home.path(), windowManager),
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

QTEST_GUILESS_MAIN(TestScanTyping)
#include "tst_scantyping.moc"
