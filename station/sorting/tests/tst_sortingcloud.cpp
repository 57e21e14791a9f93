// End to end: the demo order downloaded from the fake cloud, handed over to the sorting
// page and scanned as a scanner types; the stack number as a picture; the record read back
// by Python.

#include "MySorting.h"
#include "VoicePlayer_p.h"

#include "ServiceProxy.h"
#include "config/CommonConfig.h"

#include "station/app/tests/CloudFixture.h"
#include "station/app/tests/RecordingSpeech.h"
#include "station/app/tests/StationTestSupport.h"

#include "PythonRun.h"
#include "common/BaseFolder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using stationtest::saidSoFar;

// Sends the text key by key and closes it with Return, so each scan reaches the entry field as key
// events. An empty text would send Return alone.
void typeScan(QLineEdit *entry, const QString &text)
{
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

// The limits are strict: 241 red with 19 green and blue passes, 240 red does not. A half-blended
// edge pixel such as (255, 128, 128) is left out, so only the solid part of the figure is
// measured.
bool isPureRed(const QColor &c)
{
    return c.red() > 240 && c.green() < 20 && c.blue() < 20;
}

} // namespace

// One instance, and so one cloud, serves both tests. Each test sets the configuration, the login
// and the sort settings itself, so neither depends on what the other left behind.
class TestSortingCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoOrderEndToEnd();
    void demoOrderStacks_data();
    void demoOrderStacks();

private:
    stationtest::CloudFixture m_cloud;
};

// Runs once before the tests; when a check fails here, Qt Test runs none of them.
void TestSortingCloud::initTestCase()
{
    QVERIFY(m_cloud.start());
    QString error;
    QVERIFY2(m_cloud.cloud->addDemoOrder(&error), qPrintable(error));
    // Has to be in place before a page speaks, since demoOrderEndToEnd() reads its prompt back
    // through saidSoFar().
    stationtest::useRecordingEngine();
}

// A single page goes through all the steps and its counts build up: 1 after the first scan, still
// 1 after the refused ones, 12 at the end. A failed check leaves the function, so the later steps
// do not run on a wrong state.
void TestSortingCloud::demoOrderEndToEnd()
{
    stationtest::CloudFixture::configure(0, true, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    // The value that demoOrderStacks_data() calls "by cabinet"; the three stacks expected below
    // depend on it.
    sort.BoardSortCondition = 2;
    sort.IsSortedPlayName = true;
    CommonConfig::instance()->setBoardSortSetting(sort);
    VoiceTips voice;
    // Both switches are on because the test waits for a spoken prompt further down.
    voice.IsOpen = true;
    voice.IsOpenSortVoice = true;
    CommonConfig::instance()->setVoiceSetting(voice);

    const QString folder = velmor::baseSubFolder(QStringLiteral("temp/DEMO-0001"));
    QVERIFY2(dbg::ServiceProxy::instance()->getXml(QStringLiteral("DEMO-0001"), false, folder),
             qPrintable(dbg::ServiceProxy::instance()->getErrorMsg()));
    // entryList() gives bare file names, so the folder is put in front again. The check for an
    // empty list keeps a download without files from showing up later as a sorting error.
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files))
        files << folder + QLatin1Char('/') + name;
    QVERIFY(!files.isEmpty());

    MySorting page;
    page.resize(1400, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.slot_sortCrmOrderXmls(files, {QStringLiteral("DEMO-0001")});
    QCOMPARE(page.stacks().size(), 3); // one stack per cabinet
    QCOMPARE(page.totalCount(), 12);

    // Widgets are looked up by object name. After a rename in the page findChild() returns null
    // here, so the names must change together.
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    typeScan(entry, QStringLiteral("1001"));
    QCOMPARE(page.sortedCount(), 1);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("stackNoLabel"))->text(), QStringLiteral("1"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardName"))->text(), QStringLiteral("左侧板"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_cabName"))->text(), QStringLiteral("转角地柜"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardSize"))->text(), QStringLiteral("720*560*18"));
    // Polls, as the prompt may arrive after the scan has returned. The whole list is compared: a
    // missing, different or additional text keeps it from matching.
    QTRY_COMPARE(saidSoFar(), QStringList{QStringLiteral("左侧板 堆垛号1")});

    // The stack number as a picture: a red figure over 200 px tall, centred across the stack table.
    const QImage image = page.grab().toImage();
    // The picture is kept only when the variable names a folder; the checks below work on the
    // image in memory either way.
    if (!qEnvironmentVariableIsEmpty("VELMOR_TEST_PICTURES"))
        image.save(QDir(qEnvironmentVariable("VELMOR_TEST_PICTURES")).filePath(QStringLiteral("sorting-page-1001.png")));
    const auto *table = page.findChild<QTableWidget *>(QStringLiteral("stackingTable"));
    // The table's place in page coordinates, which match the image's pixels at a device pixel
    // ratio of 1.
    const QRect tableRect(table->mapTo(&page, QPoint(0, 0)), table->size());
    // The bounds start inside out, so the first red pixel sets all four. Without any red pixel,
    // bottom - top is negative (-1 - 900 for an image 900 high) and the height check fails.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    // Searches the full height but only the table's columns: the figure may reach above or below
    // the table, and red elsewhere on the page is not counted.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = tableRect.left(); x <= tableRect.right(); ++x) {
            if (isPureRed(image.pixelColor(x, y))) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    QVERIFY2(bottom - top > 200, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
    // The middle of the red area may lie up to 39 px from the table's centre: with red from 300 to
    // 501 the middle is 400, which passes for a centre at 420.
    QVERIFY2(qAbs((left + right) / 2 - tableRect.center().x()) < 40,
             qPrintable(QStringLiteral("%1..%2 in %3").arg(left).arg(right).arg(tableRect.center().x())));

    // Refused scans change nothing.
    typeScan(entry, QStringLiteral("9999"));
    // This panel was sorted by the first scan, so it is a repeat; the scan before it has a number
    // outside 1001 to 1012, and the one after it is 10000 digits long.
    typeScan(entry, QStringLiteral("1001"));
    typeScan(entry, QString(10000, QLatin1Char('7')));
    QCOMPARE(page.sortedCount(), 1);

    // Eleven more panels, which with 1001 make the twelve of the order.
    for (int id = 1002; id <= 1012; ++id)
        typeScan(entry, QString::number(id));
    QCOMPARE(page.sortedCount(), 12);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardCntProgress"))->text(), QStringLiteral("12/12"));
    // Indexes count from 0: the fourth cell of the third row.
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("4/4"));

    // The record, read by Python once the page fell idle.
    page.hide();
    QByteArray out;
    QString error;
    // The literals join into one program. It adds up sortedNum over every order, stack and panel,
    // and takes the ID from the last panel of the last stack, which must be the last one scanned.
    // The encoding is named so that the result does not depend on the locale.
    const QString program = QStringLiteral(
        "import json, sys\n"
        "r = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "print(r['sortcmd'], sum(p['sortedNum'] for o in r['orderinfo'] for s in o['stackInfo'] for p in s['sortedPanelIDs']),"
        " r['orderinfo'][-1]['stackInfo'][-1]['sortedPanelIDs'][-1]['ID'])\n");
    // With -c, the argument after the program becomes sys.argv[1], here the path of the record.
    QVERIFY2(velmor::test::runPython({QStringLiteral("-c"), program, page.taskPath() + QStringLiteral("/sortRecord.json")},
                                     {}, &out, &error),
             qPrintable(error));
    QCOMPARE(out.trimmed(), QByteArray("2 12 1012"));
    QVERIFY(QFileInfo(page.taskPath() + QStringLiteral("/srcFiles/000_DEMO-0001.xml")).isFile());
}

// Condition 3 joins the two kitchen cabinets into one stack, so three names become two; the
// wardrobe stays on its own. Column names and types must match the QFETCH lines of
// demoOrderStacks().
void TestSortingCloud::demoOrderStacks_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QStringList>("stacks");
    QTest::newRow("by cabinet") << 2 << QStringList{"转角地柜", "水槽地柜", "衣柜"};
    QTest::newRow("by combined cabinet") << 3 << QStringList{"转角组合柜", "衣柜"};
}

// The demo's file, as the fake serves it and the run home holds it, groups the two kitchen
// cabinets as the README says.
void TestSortingCloud::demoOrderStacks()
{
    QFETCH(int, condition);
    QFETCH(QStringList, stacks);
    stationtest::CloudFixture::configure(0, true, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    sort.BoardSortCondition = condition;
    CommonConfig::instance()->setBoardSortSetting(sort);
    // Declared before the page, so the folder is removed only after the page is gone.
    QTemporaryDir folder;
    QVERIFY(dbg::ServiceProxy::instance()->getXml(QStringLiteral("DEMO-0001"), false, folder.path()));
    MySorting page;
    page.slot_sortCrmOrderXmls({folder.filePath(QStringLiteral("DEMO-0001.xml"))}, {QStringLiteral("DEMO-0001")});
    QStringList names;
    for (const auto &s : page.stacks())
        names << s->name;
    // Both lists are sorted, so the test checks which stacks exist and not their order on the
    // page.
    names.sort();
    stacks.sort();
    QCOMPARE(names, stacks);
    // Same total for both rows: grouping differently must neither lose nor double a panel.
    QCOMPARE(page.totalCount(), 12);
}

QTEST_MAIN(TestSortingCloud)
#include "tst_sortingcloud.moc"
