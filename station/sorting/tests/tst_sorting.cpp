// The sorting page: task building under the four conditions, import and hand-over through
// the real page, switch task, the overlay, the stack table, scans and the local record.

#include "FileBytes.h"
#include "FileDialogPick.h"
#include "MySorting.h"
#include "MySortingTestAccess.h"
#include "RecordJournal.h"
#include "SlicedLoad_p.h"
#include "SortRecord.h"
#include "SortTableCtrl.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"
#include "VoicePlayer_p.h"
#include "StationPages.h"
#include "StationStartUp.h"

#include "Cabinet.h"
#include "Machining.h"
#include "Panel.h"
#include "config/CommonConfig.h"

#include "station/app/tests/RecordingSpeech.h"
#include "station/app/tests/StationTestSupport.h"

#include "common/BaseFolder.h"
#include "common/SafePath.h"

#include "PythonRun.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>

using PRODENTITY::CCabinet;
using PRODENTITY::CPanel;


namespace {

using stationtest::saidSoFar;

// Builds a one-piece 600 x 400 x 18 board unless the caller asks for more. The name is the ID with
// a fixed prefix, so a test that knows the ID also knows the label text. An outsourced board is
// left out of the task when the back end is 0 and taken in when it is 2, as the rows of
// building_data show.
QSharedPointer<CPanel> panel(const QString &id, int quantity = 1, bool outsourced = false)
{
    auto p = QSharedPointer<CPanel>::create();
    p->set_ID(id);
    p->set_Name(QStringLiteral("板") + id);
    p->set_Length(600);
    p->set_Width(400);
    p->set_Thickness(18);
    p->set_PartQty(quantity);
    p->set_IsOutsourcing(outsourced);
    p->set_Material(QStringLiteral("暖白"));
    p->set_BasicMaterial(QStringLiteral("颗粒板"));
    return p;
}

// Builds one cabinet of an order; an order of several cabinets is several calls with the same
// orderNo. The order name is derived from the number, so "O1" gives "名O1" in the expected texts.
// An orderCount of 0 still counts each board once: p3 in smallOrder has count 0 and adds 1 to the
// total by cabinet.
QSharedPointer<CCabinet> cabinet(const QString &orderNo, const QString &name, const QString &room, const QString &uid,
                                 const QList<QSharedPointer<CPanel>> &panels, const QString &group = QString(),
                                 int orderCount = 0)
{
    auto c = QSharedPointer<CCabinet>::create();
    c->set_OrderNo(orderNo);
    c->set_OrderName(QStringLiteral("名") + orderNo);
    c->set_Name(name);
    c->set_RoomName(room);
    c->set_Uid(uid);
    c->set_GroupCabinetUID(group);
    c->set_OrderCount(orderCount);
    c->AddPanels(panels);
    return c;
}

// Rooms "B", "A" and ""; a group of two cabinets (counts 0 and 3, no group name); two
// ungrouped cabinets sharing a UID; an outsourced panel; quantity 2; a cabinet of which
// nothing is taken off the gateway back end.
SortCabinetList smallOrder(const QString &orderNo = QStringLiteral("O1"))
{
    // The IDs carry the order number, so loading O1 and O2 into one page gives boards with
    // different IDs. Tests of a shared ID build their own orders instead.
    const QString p = orderNo + QLatin1Char('-');
    return {
        cabinet(orderNo, QStringLiteral("柜1"), QStringLiteral("B"), QStringLiteral("c1"),
                {panel(p + "p1", 2), panel(p + "p2", 1, true)}),
        cabinet(orderNo, QStringLiteral("柜2"), QStringLiteral("A"), QStringLiteral("c2"), {panel(p + "p3")},
                QStringLiteral("G1"), 0),
        cabinet(orderNo, QStringLiteral("柜3"), QString(), QStringLiteral("c3"), {panel(p + "p4")}, QStringLiteral("G1"),
                3),
        cabinet(orderNo, QStringLiteral("柜4"), QStringLiteral("A"), QStringLiteral("U"), {panel(p + "p5")}),
        cabinet(orderNo, QStringLiteral("柜5"), QStringLiteral("B"), QStringLiteral("U"), {panel(p + "p6")}),
        cabinet(orderNo, QStringLiteral("柜6"), QStringLiteral("A"), QStringLiteral("c6"), {panel(p + "p7", 1, true)}),
    };
}

// A cell of an order's panel table.
QModelIndex cell(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column);
}

// Puts the stacks into one comparable string, "stackNo:orderNo:name:pieces" for each, joined by
// blanks. An empty room name leaves two colons side by side, as in "1:O1::3". Any change to this
// form must be made in the expected strings of building_data too.
QString stacksText(const MySorting &page)
{
    QStringList parts;
    for (const auto &s : page.stacks())
        parts << QStringLiteral("%1:%2:%3:%4").arg(s->stackNo).arg(s->orderNo, s->name).arg(s->num);
    return parts.join(QLatin1Char(' '));
}

// Writes the settings a page works from: condition 0 sorts by order, 1 by room, 2 by cabinet and 3
// by group cabinet. With projectList on, one scan counts one piece; with it off, a scan counts all
// pieces of the board. The settings live in a singleton that cleanup() leaves alone, so a test
// that depends on them sets them before it creates its page.
void setSort(int condition, bool projectList = false, int backEnd = 0)
{
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    sort.BoardSortCondition = condition;
    CommonConfig::instance()->setBoardSortSetting(sort);
    CommonConfig::instance()->setProjListConfig(projectList);
    CommonConfig::instance()->setSystemConfig(backEnd);
}

// Reads the label of each toast widget that exists at this moment. Equal texts are merged, so two
// toasts with the same words come back as one entry. Toasts stay in the list until they are
// deleted, which is why tests that expect an exact list call closeToasts() first.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets() + QApplication::allWidgets()) {
        if (auto *t = qobject_cast<ToastTipWidget *>(w)) {
            if (auto *l = t->findChild<QLabel *>(QStringLiteral("label")))
                texts << l->text();
        }
    }
    texts.removeDuplicates();
    return texts;
}

// deleteLater() alone would leave the toasts alive until the event loop next handled the deletion.
// Sending the deferred deletes here removes them before the function returns, so a following
// toastTexts() sees new toasts only.
void closeToasts()
{
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<ToastTipWidget *>(w))
            w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes an order of one cabinet to folder/orderNo.xml and returns that path. No quantity is
// written, and the reader counts such a board as one piece: two IDs give a total of 2 in
// importThroughDialog. The arguments go into the XML unescaped, so they must not hold quotes,
// ampersands or angle brackets. The file is closed when the function returns, so the caller can
// pass the path on at once.
QString writeOrderXml(const QString &folder, const QString &orderNo, const QStringList &panelIds)
{
    QDir().mkpath(folder);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<Cabinet Name=\"柜\" Uid=\"u-%1\" "
                                 "OrderNo=\"%1\" OrderName=\"名%1\" RoomName=\"厨房\"><Panels>\n")
                      .arg(orderNo);
    for (const QString &id : panelIds)
        xml += QStringLiteral("<Panel ID=\"%1\" Name=\"板%1\" Length=\"600\" Width=\"400\" Thickness=\"18\"/>\n").arg(id);
    xml += QStringLiteral("</Panels></Cabinet>\n</Root>\n");
    const QString path = folder + QStringLiteral("/") + orderNo + QStringLiteral(".xml");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml.toUtf8());
    return path;
}

// Answers the next box with OK and keeps what it said.
QStringList *answerBoxes()
{
    // The list is static because box handlers keep a pointer to it and run after this call has
    // returned. Each call hands out the same list, emptied, so a test calls this once and then
    // counts the entries that pile up.
    static QStringList seen;
    seen.clear();
    return &seen;
}

// Arms an answer for one box and records it as "title|text" before pressing OK. The tests call it
// ahead of the step that opens the box and once per box they expect, so the length of the list
// tells how many boxes have appeared.
void okNextBox(QStringList *seen)
{
    stationtest::whenBoxShows([seen](VelmorMessageBox *box) {
        *seen << stationtest::describe(box).title + QLatin1Char('|') + stationtest::describe(box).text;
        stationtest::clickButton(box, "btn_OK");
    });
}

// Acts as a hand scanner does: the characters of the code, then Return. The key events go straight
// to the given field, so this also works on a page that was never shown or has no focus. The scan
// has been handled when the call returns, unless the page is in the middle of loading an order.
void typeScan(QLineEdit *entry, const QString &text)
{
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

} // namespace

// Qt Test finds the tests through the private slots, so a new one must be declared here to run. A
// slot ending in _data supplies the rows for the slot of the same name. Tests make their own
// pages; what passes from one to the next is the CommonConfig singleton and the files under the
// base folder, so order numbers and folder names are kept apart between tests that look at files.
class TestSorting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void building_data();
    void building();
    void secondOrderNumbersOn();
    void refusedOrder();
    void importThroughDialog();
    void handOver();
    void handOverAtFactorySize();
    void entrySizeText();
    void switchTask();
    void conditionChange();
    void overlay();
    void table_data();
    void table();
    void tableRepeatedVoice();
    void tableButtonAndCurrentCell();
    void tableDuplicateIds();
    void tableRowsAgainstAPlainList();
    void sharedIdTwoCabinets();
    void sharedIdTwoOrders();
    void tableReadable();
    void scanAndRecord();
    void drawingLeavesImportedPanelsAsRead();
    void scannerCodesAfterTheTreeTookFocus();
    void recordFailureUncounts();
    void continueRecord();
    void sortRecordFile_data();
    void sortRecordFile();
    void journalTornLine();
    void mainWindowPage();
    void killedBetweenScans();
    void recordFolders();
    void continueRefusals_data();
    void continueRefusals();
    void continueTornJournal();
    void stackLabelStyle_data();
    void stackLabelStyle();
    void outsideTextShownPlain_data();
    void outsideTextShownPlain();
    void materialShownWithoutLoneSeparator_data();
    void materialShownWithoutLoneSeparator();
    void unsortedList();
    void unsortedListRefusals();
};

// Runs once before the first test and puts a recording engine in place of real speech. saidSoFar()
// can then tell what was spoken.
void TestSorting::initTestCase()
{
    stationtest::useRecordingEngine();
}

// Runs after each test function and after each data row, also when the test failed. Leftover
// toasts, voice settings or spoken texts would otherwise show up in the next test, such as the
// exact list that scanAndRecord expects from saidSoFar(). The sort settings are not put back here.
void TestSorting::cleanup()
{
    closeToasts();
    VoiceTips voice;
    CommonConfig::instance()->setVoiceSetting(voice);
    stationtest::takeSpoken();
}

// Each row loads smallOrder() under one condition and one back end. "stacks" has the form of
// stacksText(), and "greyed" holds stack numbers counted from 1, not row indexes.
void TestSorting::building_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QString>("stacks");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("greyed");
    using L = QList<int>;
    // The total is 2 for p1, 1 for p3, 3 for p4 (its cabinet has count 3), 1 for p5 and 1 for p6,
    // which makes 8. The outsourced p2 and p7 are left out here; the gateway row below takes them
    // in and reaches 10.
    QTest::newRow("by order") << 0 << 0 << "1:O1:名O1:8" << 8 << L{};
    QTest::newRow("by order, gateway") << 0 << 2 << "1:O1:名O1:10" << 10 << L{};
    // Stacks come in room order with the empty room first. That room holds p4 with 3 pieces, room
    // A holds p3 and p5, room B holds the two pieces of p1 and p6. With the gateway back end, p7
    // joins A and p2 joins B.
    QTest::newRow("by room") << 1 << 0 << "1:O1::3 2:O1:A:2 3:O1:B:3" << 8 << L{};
    QTest::newRow("by room, gateway") << 1 << 2 << "1:O1::3 2:O1:A:3 3:O1:B:4" << 10 << L{};
    // 柜6 holds nothing but an outsourced board. It still gets a stack and a number, with 0 pieces
    // and a greyed row, so the numbers of the other cabinets do not depend on what was left out.
    QTest::newRow("by cabinet") << 2 << 0 << "1:O1:柜1:2 2:O1:柜2:1 3:O1:柜3:3 4:O1:柜4:1 5:O1:柜5:1 6:O1:柜6:0" << 8
                                << L{6};
    QTest::newRow("by cabinet, gateway")
        << 2 << 2 << "1:O1:柜1:3 2:O1:柜2:1 3:O1:柜3:3 4:O1:柜4:1 5:O1:柜5:1 6:O1:柜6:1" << 10 << L{};
    // The two cabinets of G1 become one stack. Both take the count 3 of the later cabinet, so p3
    // and p4 give 3 each, 6 together. Of the two cabinets with UID U only p6 remains, p1 gives 2,
    // and the sum is 9. The gateway row adds p2 and p7 for 11.
    QTest::newRow("by group cabinet") << 3 << 0 << "1:O1:柜3:6 2:O1:柜5:1 3:O1:柜1:2 4:O1:柜6:0" << 9 << L{4};
    QTest::newRow("by group cabinet, gateway") << 3 << 2 << "1:O1:柜3:6 2:O1:柜5:1 3:O1:柜1:3 4:O1:柜6:1" << 11
                                               << L{};
}

// Loads the same order under each condition and compares the stacks, the total, the stack table
// and the tree node, which must all agree on the same numbers.
void TestSorting::building()
{
    QFETCH(int, condition);
    QFETCH(int, backEnd);
    QFETCH(QString, stacks);
    QFETCH(int, total);
    QFETCH(QList<int>, greyed);
    setSort(condition, false, backEnd);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    QCOMPARE(stacksText(page), stacks);
    QCOMPARE(page.totalCount(), total);
    QTableWidget *table = MySortingTestAccess::stackTable(page);
    QCOMPARE(table->rowCount(), page.stacks().size());
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
        // A stack without pieces is greyed by taking ItemIsEnabled off its cells, so the flag is
        // what gets compared with the expected stack numbers.
        const bool enabled = table->item(row, 0)->flags() & Qt::ItemIsEnabled;
        QCOMPARE(!enabled, greyed.contains(row + 1));
    }
    QTreeWidget *tree = MySortingTestAccess::tree(page);
    QCOMPARE(tree->topLevelItemCount(), 1);
    // By order the stack row is written after the node, which changes the node's text form.
    QCOMPARE(tree->topLevelItem(0)->text(0), condition == 0 ? QStringLiteral("O1/名O1  (0/%1)").arg(total)
                                                            : QStringLiteral("O1/名O1        0/%1").arg(total));
    // Every entry carries the number of the stack that holds it.
    for (const auto &s : page.stacks())
        for (const auto &e : s->panels)
            QCOMPARE(e->stackNo, QString::number(s->stackNo));
    if (condition == 3) {
        // The group's panels take the later cabinet's count, name and order fields.
        const auto &group = page.stacks().first()->panels;
        QCOMPARE(group.size(), 2);
        // p3 has quantity 1 and its own cabinet has count 0. The 3 can come only from the other
        // cabinet of the group.
        QCOMPARE(group.at(0)->num, 3);
        QCOMPARE(group.at(0)->cabinetName, QStringLiteral("柜3"));
        // Two ungrouped cabinets with one UID: only the later one's panels.
        QCOMPARE(page.stacks().at(1)->panels.first()->ID, QStringLiteral("O1-p6"));
    }
}

// Stack numbers run on across the orders of one task. The first order uses 1 to 6, so the second
// starts at 7 (index 6) and ends at 12, and the totals add up to 8 + 8. Each entry's own stackNo
// must follow the same count, because scans report that number.
void TestSorting::secondOrderNumbersOn()
{
    setSort(2);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    QVERIFY(MySortingTestAccess::load(page, smallOrder(QStringLiteral("O2"))));
    QCOMPARE(page.stacks().size(), 12);
    QCOMPARE(page.stacks().at(6)->stackNo, 7);
    QCOMPARE(page.stacks().at(6)->orderNo, QStringLiteral("O2"));
    QCOMPARE(page.stacks().at(6)->panels.first()->stackNo, QStringLiteral("7"));
    QCOMPARE(page.orders().at(1)->lastStackNo, 12);
    QCOMPARE(page.totalCount(), 16);
}

// An order of which no board is taken must be refused without leaving anything on the page. R1 has
// a single board, outsourced, and the back end is 0, so nothing of it qualifies.
void TestSorting::refusedOrder()
{
    setSort(2);
    QStringList *seen = answerBoxes();
    const SortCabinetList nothingTaken{cabinet(QStringLiteral("R1"), QStringLiteral("外"), QString(), QStringLiteral("r"),
                                               {panel(QStringLiteral("r1"), 1, true)})};
    {
        // On an empty page: nothing stays.
        MySorting page;
        okNextBox(seen);
        QVERIFY(!MySortingTestAccess::load(page, nothingTaken));
        QCOMPARE(*seen, QStringList{QStringLiteral("错误|该订单没有符合分拣条件的板件！")});
        QCOMPARE(page.stacks().size(), 0);
        QCOMPARE(MySortingTestAccess::stackTable(page)->rowCount(), 0);
        QVERIFY(page.cabinetsByOrder().isEmpty());
    }
    {
        // On a loaded page: the earlier order stays as it was, the refused one leaves no trace,
        // and a corrected file of it can come in afterwards.
        MySorting page;
        QVERIFY(MySortingTestAccess::load(page, smallOrder()));
        okNextBox(seen);
        QVERIFY(!MySortingTestAccess::load(page, nothingTaken));
        QCOMPARE(page.stacks().size(), 6);
        QCOMPARE(MySortingTestAccess::stackTable(page)->rowCount(), 6);
        QCOMPARE(page.totalCount(), 8);
        QVERIFY(!page.cabinetsByOrder().contains(QStringLiteral("R1")));
        // The same order number comes in again, this time with a board that is taken. It would be
        // refused as already imported if the failed load had kept R1. Stack number 7 shows that
        // the refused load used up no number either.
        QVERIFY(MySortingTestAccess::load(
            page, {cabinet(QStringLiteral("R1"), QStringLiteral("外"), QString(), QStringLiteral("r"),
                           {panel(QStringLiteral("r1"))})}));
        QCOMPARE(page.stacks().last()->stackNo, 7);
    }
    // Under condition 0 the box names the order, which the text for the other condition does not.
    // The list still holds the earlier boxes, so the check reads the last entry.
    setSort(0);
    {
        MySorting page;
        okNextBox(seen);
        QVERIFY(!MySortingTestAccess::load(page, nothingTaken));
        QCOMPARE(seen->last(), QStringLiteral("错误|R1订单没有符合分拣条件的板件！"));
    }
}

// Goes through the real button and file dialog: a good import, the same order again, then a
// damaged file twice. The stack count must stay at 1 after the first import.
void TestSorting::importThroughDialog()
{
    setSort(2);
    const QString folder = velmor::baseSubFolder(QStringLiteral("import"));
    const QString file = writeOrderXml(folder, QStringLiteral("IMP-1"), {QStringLiteral("i1"), QStringLiteral("i2")});
    MySorting page;
    page.show();
    auto *importButton = page.findChild<QPushButton *>(QStringLiteral("btn_importSort"));
    // The handler is set before the click because the dialog runs its own event loop inside
    // click(). Code placed after the click would not run until the dialog had closed. For the same
    // reason the stacks can be checked straight after the first click.
    stationtest::whenModalShows<QFileDialog>([file](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, file, Qt::QueuedConnection);
    });
    importButton->click();
    QCOMPARE(page.stacks().size(), 1);
    QCOMPARE(page.totalCount(), 2);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_sortBoardTotal"))->text(), QStringLiteral("2"));
    // The same order again is refused as a whole.
    QStringList *seen = answerBoxes();
    okNextBox(seen);
    stationtest::whenModalShows<QFileDialog>([file](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, file, Qt::QueuedConnection);
    });
    importButton->click();
    QTRY_COMPARE(seen->size(), 1);
    QCOMPARE(seen->first(), QStringLiteral("提示|存在已导入的IMP-1订单，取消本次订单导入！"));
    QCOMPARE(page.stacks().size(), 1);
    // Each refused file says only its own fault, however many refusals came before.
    const QString bad = folder + QStringLiteral("/bad.xml");
    // The byte 0xFF cannot occur in UTF-8, so the file contradicts its own XML declaration and
    // reading it must fail.
    QVERIFY(velmor::test::writeFile(bad, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<Cabinet Name=\"\xff\"/>\n</Root>\n"));
    for (int i = 0; i < 2; ++i) {
        okNextBox(seen);
        stationtest::whenModalShows<QFileDialog>([bad](QFileDialog *dialog) {
            velmor::test::pickInFileDialog(dialog, bad, Qt::QueuedConnection);
        });
        importButton->click();
        // The list already holds the box about the repeated order, so the first damaged import
        // brings it to 2 entries and the second to 3.
        QTRY_COMPARE(seen->size(), 2 + i);
    }
    // The failure text must appear exactly once in the box. If messages were collected from one
    // import to the next, the second box would be longer than the first, which the comparison
    // below rules out.
    QVERIFY2(seen->at(1).startsWith(QStringLiteral("错误|文件[bad.xml]导入失败：")) && seen->at(1).count(QStringLiteral("导入失败")) == 1,
             qPrintable(seen->at(1)));
    QCOMPARE(seen->at(2), seen->at(1));
    QCOMPARE(page.stacks().size(), 1);
}

// The slot takes the file paths and the order numbers as two lists in the same order. An order
// already held is dropped by its whole number, so "123" must not also take out "1234". The next
// order built continues with stack 2.
void TestSorting::handOver()
{
    setSort(2);
    const QString temp = velmor::baseSubFolder(QStringLiteral("temp"));
    const QString a = writeOrderXml(temp + QStringLiteral("/123"), QStringLiteral("123"), {QStringLiteral("h1")});
    const QString b = writeOrderXml(temp + QStringLiteral("/1234"), QStringLiteral("1234"), {QStringLiteral("h2")});
    MySorting page;
    page.slot_sortCrmOrderXmls({a}, {QStringLiteral("123")});
    QCOMPARE(page.orders().size(), 1);
    // "123" is already in the task: its file is dropped, "1234" (whose folder name contains it) is built.
    page.slot_sortCrmOrderXmls({a, b}, {QStringLiteral("123"), QStringLiteral("1234")});
    QCOMPARE(page.orders().size(), 2);
    QCOMPARE(page.orders().at(1)->orderNo, QStringLiteral("1234"));
    QCOMPARE(page.stacks().at(1)->stackNo, 2);
    // Only orders already held: nothing happens.
    page.slot_sortCrmOrderXmls({a}, {QStringLiteral("123")});
    QCOMPARE(page.orders().size(), 2);
}

// A 20,000-panel hand-over runs in slices: the event loop runs throughout (counted in
// slices cut every 500 panels, not timed), and a scan typed meanwhile is handled once
// the task is whole.
void TestSorting::handOverAtFactorySize()
{
    setSort(2);
    QStringList ids;
    // Gives F00000 to F19999, padded to five digits, so the code F12345 typed below belongs to one
    // of these boards.
    for (int i = 0; i < 20000; ++i)
        ids << QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'));
    const QString file = writeOrderXml(velmor::baseSubFolder(QStringLiteral("temp/BIG-1")), QStringLiteral("BIG-1"), ids);
    MySorting page;
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    QList<QPair<int, int>> handledAt; // total and sorted when the scan was handled
    // This connection is made after the page has set up its own, and Qt calls direct connections
    // in the order they were made. The pair is therefore read after the page has dealt with the
    // scan, which is why the expected sorted count is already 1.
    connect(entry, &QLineEdit::returnPressed, &page,
            [&] { handledAt.append({page.totalCount(), page.sortedCount()}); });
    int passes = 0;
    QTimer loop;
    // A timer of interval 0 fires each time the event loop has nothing else waiting, so counting
    // its timeouts counts how often the loop got to run during the load.
    loop.setInterval(0);
    connect(&loop, &QTimer::timeout, [&] {
        // The scan is typed in the first pass, while the order is still being built. Typing it
        // once keeps the expected list at a single entry.
        if (++passes == 1)
            typeScan(entry, QStringLiteral("F12345"));
    });
    loop.start();
    // A cut every 500 boards makes the least number of loop passes known in advance: 20000 / 500 =
    // 40. This holds on a slow machine as well as a fast one. The value is set back to 0 straight
    // after the hand-over so that later loads are not cut this way.
    slicedload::setPointsPerSlice(500);
    page.slot_sortCrmOrderXmls({file}, {QStringLiteral("BIG-1")});
    slicedload::setPointsPerSlice(0);
    loop.stop();
    QCOMPARE(page.totalCount(), 20000);
    QVERIFY2(passes >= 20000 / 500, qPrintable(QString::number(passes)));
    // When the hand-over returns, the scan has been held back but not yet handled. It follows once
    // the event loop runs again, and by then it meets all 20000 boards: the expected pair is
    // {20000, 1}.
    QVERIFY(handledAt.isEmpty());
    QTRY_COMPARE(handledAt, (QList<QPair<int, int>>{{20000, 1}}));
    QCOMPARE(MySortingTestAccess::stackLabel(page)->text(), QStringLiteral("1"));
    MySortingTestAccess::flush(page);
}

// The size text is QString::number(value, 'g', 6) of each measure, whole or not.
void TestSorting::entrySizeText()
{
    setSort(2);
    // The values lie around the points where the 'g' format with six digits changes its form:
    // 999999 stays as it is, 1e6 becomes "1e+06" and 1234567 becomes "1.23457e+06". A shortcut for
    // whole numbers would have to give these same texts.
    const QList<double> values{600, 18, 0, -0.0, -5, 999999, 1e6, 1234567, 600.5, 0.1, 1e-5, 123456.5, 2.5e20};
    QList<QSharedPointer<CPanel>> panels;
    QStringList expected;
    for (int i = 0; i < values.size(); ++i) {
        auto p = panel(QStringLiteral("S%1").arg(i));
        p->set_Length(values.at(i));
        p->set_Width(values.at(values.size() - 1 - i));
        p->set_Thickness(18);
        panels << p;
        expected << QString::number(values.at(i), 'g', 6) + QLatin1Char('*')
                        + QString::number(values.at(values.size() - 1 - i), 'g', 6) + QStringLiteral("*18");
    }
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, {cabinet(QStringLiteral("SZ"), QStringLiteral("柜"), QString(),
                                                     QStringLiteral("c"), panels)}));
    QStringList sizes;
    for (const SortPanelPtr &entry : page.stacks().first()->panels)
        sizes << entry->size;
    QCOMPARE(sizes, expected);
}

// Switching asks for confirmation only when there is a task to leave. Cancel keeps the six stacks,
// OK empties the page. The stack table must keep its four columns when emptied, since the next
// order is written into the same table.
void TestSorting::switchTask()
{
    setSort(2);
    MySorting page;
    auto *switchButton = page.findChild<QPushButton *>(QStringLiteral("btn_changeOrder"));
    QStringList *seen = answerBoxes();
    switchButton->click(); // empty page: no question
    QVERIFY(seen->isEmpty());
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    // okNextBox() would press OK, so this box gets its own handler that records the text and
    // cancels.
    stationtest::whenBoxShows([seen](VelmorMessageBox *box) {
        *seen << stationtest::describe(box).text;
        stationtest::clickButton(box, "btn_Cancel");
    });
    switchButton->click();
    QCOMPARE(*seen, QStringList{QStringLiteral("请确认是否继续切换任务(分拣记录不会删除)")});
    QCOMPARE(page.stacks().size(), 6);
    stationtest::whenBoxShows([](VelmorMessageBox *box) { stationtest::clickButton(box, "btn_OK"); });
    switchButton->click();
    QCOMPARE(page.stacks().size(), 0);
    QCOMPARE(page.totalCount(), 0);
    QCOMPARE(MySortingTestAccess::stackTable(page)->columnCount(), 4);
}

// The stacks on the page were built under the old condition, so a change empties it. The setting
// is written first and the slot called after, as the page then rebuilds its header for rooms.
// Loading O1 again must work, which shows that the old task's orders were forgotten too, and it
// now gives three stacks, one for each room.
void TestSorting::conditionChange()
{
    setSort(2);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    setSort(1);
    page.slot_sortCmdChange(1);
    QCOMPARE(page.stacks().size(), 0);
    QCOMPARE(page.sortCondition(), 1);
    QCOMPARE(MySortingTestAccess::stackTable(page)->horizontalHeaderItem(2)->text(), QStringLiteral("房间名称"));
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    QCOMPARE(page.stacks().size(), 3);
}

void TestSorting::overlay()
{
    setSort(2);
    MySorting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *overlay = MySortingTestAccess::overlay(page);
    QTableWidget *table = MySortingTestAccess::stackTable(page);
    // The overlay has to sit centred over the stack table, 150 pixels above its middle. The
    // table's position is mapped into the page first, as it may lie inside other widgets. One
    // pixel of difference is allowed because QRect::center() works in whole numbers.
    auto check = [&] {
        const QRect t(table->mapTo(&page, QPoint(0, 0)), table->size());
        return overlay->isVisible() && qAbs(overlay->geometry().center().x() - t.center().x()) <= 1
               && qAbs(overlay->geometry().center().y() - (t.center().y() - 150)) <= 1;
    };
    QTRY_VERIFY(check());
    // Layouts take a new size in the event loop, so the position is waited for after the resize
    // and not read at once.
    page.resize(1500, 1000);
    QTRY_VERIFY(check());
}

// "counts" is the number shown in the board's row after each scan, and "selects" says whether that
// scan was taken. The two lists must have the same length, because table() walks them with one
// index.
void TestSorting::table_data()
{
    QTest::addColumn<bool>("projectList");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("sortedAtFill");
    QTest::addColumn<QStringList>("counts"); // column 3 of the panel's row after each scan
    QTest::addColumn<QList<bool>>("selects");
    // With the flag off, the first scan sorts all 3 pieces at once, and the second is refused.
    QTest::newRow("flag off, 3") << false << 3 << 0 << QStringList{"3", "3"} << QList<bool>{true, false};
    // With the flag on, the column shows the pieces still missing: 2 and then 1. Once the last
    // piece is sorted it shows the full quantity 3 again, so a sorted row reads the same in both
    // modes. The fourth scan is refused.
    QTest::newRow("flag on, 3") << true << 3 << 0 << QStringList{"2", "1", "3", "3"}
                                << QList<bool>{true, true, true, false};
    // With one piece sorted beforehand the table starts at 3 - 1 = 2. The scans give 1, then the
    // finished row with 3, then a refusal.
    QTest::newRow("flag on, 3 with 1 sorted") << true << 3 << 1 << QStringList{"1", "3", "3"}
                                              << QList<bool>{true, true, false};
    // A board of 0 pieces has nothing to sort, so already the first scan is refused.
    QTest::newRow("num 0") << false << 0 << 0 << QStringList{"0"} << QList<bool>{false};
}

// Drives the table of one order without a page and checks the signal, the shown count, the row's
// place and the greying after each scan.
void TestSorting::table()
{
    QFETCH(bool, projectList);
    QFETCH(int, num);
    QFETCH(int, sortedAtFill);
    QFETCH(QStringList, counts);
    QFETCH(QList<bool>, selects);
    setSort(2, projectList);
    SortTableCtrl table;
    auto entry = SortPanelPtr::create();
    entry->ID = QStringLiteral("T1");
    entry->stackNo = QStringLiteral("4");
    entry->num = num;
    entry->sortedNum = sortedAtFill;
    auto other = SortPanelPtr::create();
    other->ID = QStringLiteral("T2");
    other->stackNo = QStringLiteral("4");
    other->num = 1;
    QSignalSpy spy(&table, &SortTableCtrl::on_selected_boardID);
    table.setPanels({entry, other});
    // Filling the table makes the first row current, and that already sends one signal. It is
    // taken out of the spy here so that the loop below can expect exactly one signal per scan.
    QCOMPARE(spy.size(), 1);
    // The third argument is true when a piece was sorted. A mere change of row sends false, true,
    // a taken scan true, true, and the button in the row true, false.
    QCOMPARE(spy.takeFirst(), (QVariantList{QStringLiteral("T1"), 4, false, true}));
    QCOMPARE(cell(table.table(), 0, 3).data().toString(), QString::number(projectList ? num - sortedAtFill : num));
    for (int i = 0; i < counts.size(); ++i) {
        table.on_selectBoardByScan(QStringLiteral("T1"), 4, true);
        QCOMPARE(spy.size(), 1);
        const QVariantList args = spy.takeFirst();
        QCOMPARE(args.at(2).toBool(), selects.at(i));
        QCOMPARE(args.at(3).toBool(), selects.at(i)); // a refused scan says false, false
        int row = 0;
        // The row has to be searched for by ID after each scan, because a finished row moves below
        // T2.
        while (cell(table.table(), row, 1).data().toString() != QLatin1String("T1"))
            ++row;
        QCOMPARE(cell(table.table(), row, 3).data().toString(), counts.at(i));
        // Without the test for num > 0, a board of 0 pieces would count as finished, since 0 == 0,
        // and the check would expect it greyed and at the bottom.
        const bool sorted = entry->num > 0 && entry->sortedNum == entry->num;
        QCOMPARE(row, sorted ? 1 : 0); // a sorted row goes last; a row of 0 pieces never moves
        QCOMPARE(bool(cell(table.table(), row, 0).flags() & Qt::ItemIsEnabled), !sorted);
        if (!selects.at(i))
            QTRY_VERIFY(toastTexts().contains(QStringLiteral("4堆垛已存在该板件T1，请勿重复扫描")));
    }
    // An ID this table does not hold: nothing.
    table.on_selectBoardByScan(QStringLiteral("nope"), 4, true);
    QCOMPARE(spy.size(), 0);
}

// A refused scan is heard in one way only: the error sound when the mp3 setting is on, the spoken
// sentence when it is off. The first scan of V1 is taken and the later two are refused, so each
// setting meets one refusal. The spoken text must be there once, with nothing from the mp3 phase
// before it.
void TestSorting::tableRepeatedVoice()
{
    setSort(2);
    VoiceTips voice;
    voice.IsOpen = true;
    voice.IsOpenMp3 = true;
    CommonConfig::instance()->setVoiceSetting(voice);
    SortTableCtrl table;
    auto entry = SortPanelPtr::create();
    entry->ID = QStringLiteral("V1");
    entry->stackNo = QStringLiteral("2");
    entry->num = 1;
    table.setPanels({entry});
    table.on_selectBoardByScan(QStringLiteral("V1"), 2, true);
    table.on_selectBoardByScan(QStringLiteral("V1"), 2, true);
    QCOMPARE(QFileInfo(VoicePlayerTestAccess::lastSound(VoicePlayer::instance())).fileName(), QStringLiteral("error.mp3"));
    QVERIFY(saidSoFar().isEmpty());
    voice.IsOpenMp3 = false;
    CommonConfig::instance()->setVoiceSetting(voice);
    table.on_selectBoardByScan(QStringLiteral("V1"), 2, true);
    QTRY_COMPARE(saidSoFar(), QStringList{QStringLiteral("2堆垛已存在该板件，请勿重复扫描")});
}

void TestSorting::tableButtonAndCurrentCell()
{
    setSort(2);
    SortTableCtrl table;
    table.resize(600, 400);
    QList<SortPanelPtr> entries;
    for (int i = 0; i < 3; ++i) {
        auto e = SortPanelPtr::create();
        e->ID = QStringLiteral("B%1").arg(i);
        e->stackNo = QStringLiteral("5");
        e->num = 1;
        entries << e;
    }
    table.setPanels(entries);
    // The table has to be on screen because visualRect() and the mouse clicks below need rows that
    // have been laid out.
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QSignalSpy spy(&table, &SortTableCtrl::on_selected_boardID);
    QTableView *view = table.table();
    // Moving into column 0 of another row sends nothing.
    view->setCurrentIndex(cell(view, 2, 0));
    QCOMPARE(spy.size(), 0);
    view->setCurrentIndex(cell(view, 2, 2));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst(), (QVariantList{QStringLiteral("B2"), 5, false, true}));
    // "选择" on row 1 acts on its own row.
    const QRect button = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst(), (QVariantList{QStringLiteral("B1"), 5, true, false}));
    // B1 is finished and has gone to the bottom, so the rows now read B0, B2, B1. This is the
    // order the double-click below starts from.
    QCOMPARE(cell(view, 2, 1).data().toString(), QStringLiteral("B1"));
    QCOMPARE(entries.at(1)->sortedNum, 1);
    // A double-click sorts its row once: B2, which moves up under the pointer, stays open.
    QCOMPARE(cell(view, 0, 1).data().toString(), QStringLiteral("B0"));
    // The first press finishes B0, which drops to the bottom and brings B2 under the pointer. The
    // second press of the double-click must not count for B2, as the operator aimed at B0.
    stationtest::doubleClickAt(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst(), (QVariantList{QStringLiteral("B0"), 5, true, false}));
    QCOMPARE(entries.at(0)->sortedNum, 1);
    QCOMPARE(entries.at(2)->sortedNum, 0);
}

// Two rows with the same ID on the same stack stand for two real boards. The scan must look for a
// row that still has pieces missing and not stop at the first match: the first scan takes the
// upper row, the second the lower.
void TestSorting::tableDuplicateIds()
{
    setSort(2);
    SortTableCtrl table;
    auto upper = SortPanelPtr::create();
    upper->ID = QStringLiteral("D");
    upper->stackNo = QStringLiteral("1");
    upper->num = 1;
    // Copies the entry's contents into a new one. Sharing the pointer would let one scan count on
    // both rows.
    auto lower = SortPanelPtr::create(*upper);
    table.setPanels({upper, lower});
    table.on_selectBoardByScan(QStringLiteral("D"), 1, true);
    QCOMPARE(upper->sortedNum, 1);
    QCOMPARE(lower->sortedNum, 0);
    // The second piece of that ID can be sorted too.
    table.on_selectBoardByScan(QStringLiteral("D"), 1, true);
    QCOMPARE(lower->sortedNum, 1);
}

// Rows after a seeded run of scans and taken-back sorts, against a plain list of rows that
// moves a sorted row to the bottom and an undone one back to its place.
void TestSorting::tableRowsAgainstAPlainList()
{
    // Both modes are run because the shown count differs: a partly sorted row shows what is
    // missing with the flag on, while with the flag off a scan finishes the row at once.
    for (const bool projectList : {false, true}) {
        setSort(2, projectList);
        SortTableCtrl table;
        QList<SortPanelPtr> entries;
        for (int i = 0; i < 60; ++i) {
            auto e = SortPanelPtr::create();
            // 60 entries share 45 IDs, so R0 to R14 occur twice, at i and i + 45. As 45 is a
            // multiple of 3, both have the same stack and quantity; R4, for example, sits on stack
            // 2 with 2 pieces at i = 4 and i = 49. The names differ, which lets the comparison
            // tell the two rows apart.
            e->ID = QStringLiteral("R%1").arg(i % 45); // some IDs twice
            e->name = QStringLiteral("板%1").arg(i);
            e->stackNo = QString::number(1 + i % 3);
            e->num = 1 + i % 3;
            entries << e;
        }
        table.setPanels(entries);
        // One line of the reference list. "entry" is the index in entries and so also the row's
        // place at the start, which an undone sort needs to find its way back. "count" is the
        // number the table should show.
        struct Row
        {
            int entry;
            int count;
            bool sorted;
        };
        QList<Row> rows;
        for (int i = 0; i < entries.size(); ++i)
            rows.append({i, entries.at(i)->num, false});
        // A fixed seed makes each run take the same steps, so a failure can be repeated. The
        // arithmetic relies on unsigned wrap-around, and the shift drops the low bits, whose
        // pattern repeats soonest in a generator of this kind.
        quint32 seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % quint32(n));
        };
        for (int step = 0; step < 300; ++step) {
            const QString id = QStringLiteral("R%1").arg(next(45));
            const int stack = 1 + next(3);
            // The counts before the scan are kept so that the entry it sorted can be found by
            // comparing. The reference list follows that entry and does not have to foresee which
            // of two equal IDs is taken. If nothing changed, the rows must stay exactly as they
            // were.
            const QList<int> sortedBefore = [&] {
                QList<int> n;
                for (const auto &e : entries)
                    n << e->sortedNum;
                return n;
            }();
            table.on_selectBoardByScan(id, stack, true);
            int changed = -1;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i)->sortedNum != sortedBefore.at(i))
                    changed = i;
            if (changed >= 0) {
                const SortPanelInfo &e = *entries.at(changed);
                int at = 0;
                while (rows.at(at).entry != changed)
                    ++at;
                // A finished row leaves its place, goes below the rows finished earlier and shows
                // its full quantity. Otherwise the row stays and shows the missing pieces, for
                // instance 3 - 1 = 2.
                if (e.sortedNum == e.num) {
                    rows.removeAt(at);
                    rows.append({changed, e.num, true});
                } else {
                    rows[at].count = e.num - e.sortedNum;
                }
                // About one sort in four is taken back at once, the way the page does it when the
                // record cannot be written.
                if (next(4) == 0) { // the record could not be written: taken back
                    table.undoLastSort();
                    // If the sort being undone had finished the row, it now lies last in the list
                    // and must go back up. If it had not, the row never moved and only its count
                    // is corrected.
                    if (rows.last().entry == changed && rows.last().sorted) {
                        rows.removeLast();
                        int place = 0;
                        // The unsorted rows stand at the top in their first order. The walk
                        // therefore stops at the first sorted row or at the first entry with a
                        // higher index: entry 2 goes back between 1 and 3.
                        while (place < rows.size() && !rows.at(place).sorted && rows.at(place).entry < changed)
                            ++place;
                        rows.insert(place, {changed, projectList ? e.num - e.sortedNum : e.num, false});
                    } else {
                        rows[at].count = projectList ? e.num - e.sortedNum : e.num;
                    }
                }
            }
            // The whole table is compared after each step and not just at the end, so a wrong move
            // is reported at the step that made it. Each row becomes "ID/name/count", with
            // "/sorted" added when it is greyed.
            QStringList shown;
            QStringList expected;
            for (int r = 0; r < table.table()->model()->rowCount(); ++r)
                shown << cell(table.table(), r, 1).data().toString() + QLatin1Char('/')
                             + cell(table.table(), r, 2).data().toString() + QLatin1Char('/')
                             + cell(table.table(), r, 3).data().toString()
                             + (cell(table.table(), r, 0).flags() & Qt::ItemIsEnabled ? "" : "/sorted");
            for (const Row &row : rows)
                expected << entries.at(row.entry)->ID + QLatin1Char('/') + entries.at(row.entry)->name + QLatin1Char('/')
                                + QString::number(row.count) + (row.sorted ? "/sorted" : "");
            QCOMPARE(shown, expected);
        }
    }
}

// Two files of one order (as the gateway delivers them) both hold X1, on stacks 1 and 2:
// each scan counts on the stack of the row it sorts, and the record says the same.
void TestSorting::sharedIdTwoCabinets()
{
    setSort(2);
    const SortCabinetList order{
        cabinet(QStringLiteral("O2"), QStringLiteral("柜1"), QString(), QStringLiteral("c1"),
                {panel(QStringLiteral("X1")), panel(QStringLiteral("a"))}),
        cabinet(QStringLiteral("O2"), QStringLiteral("柜2"), QString(), QStringLiteral("c2"),
                {panel(QStringLiteral("X1")), panel(QStringLiteral("b"))})};
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, order));
    QCOMPARE(page.stacks().size(), 2);
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    QTableWidget *stacks = MySortingTestAccess::stackTable(page);
    typeScan(entry, QStringLiteral("X1"));
    QCOMPARE(MySortingTestAccess::stackLabel(page)->text(), QStringLiteral("1"));
    typeScan(entry, QStringLiteral("X1"));
    QCOMPARE(MySortingTestAccess::stackLabel(page)->text(), QStringLiteral("2"));
    QCOMPARE(stacks->item(0, 3)->text(), QStringLiteral("1/2"));
    QCOMPARE(stacks->item(1, 3)->text(), QStringLiteral("1/2"));
    QCOMPARE(page.sortedCount(), 2);
    // The order's table: both X1 rows sorted (greyed at the bottom), each with its stack.
    auto *table = MySortingTestAccess::tree(page)->findChild<SortTableCtrl *>();
    QVERIFY(table);
    QStringList sortedRows;
    // Greyed rows are the finished ones. Column 1 holds the ID and column 4 the stack, which
    // together tell the two X1 rows apart.
    for (int r = 0; r < table->table()->model()->rowCount(); ++r)
        if (!(cell(table->table(), r, 1).flags() & Qt::ItemIsEnabled))
            sortedRows << cell(table->table(), r, 1).data().toString() + QLatin1Char('@')
                              + cell(table->table(), r, 4).data().toString();
    QCOMPARE(sortedRows, QStringList({QStringLiteral("X1@1"), QStringLiteral("X1@2")}));
    // A third scan: both taken, nothing more counts.
    typeScan(entry, QStringLiteral("X1"));
    QCOMPARE(page.sortedCount(), 2);

    // Until the page falls idle the scans may stand in the journal alone. The flush writes
    // sortRecord.json whole, so that the file read next is complete.
    MySortingTestAccess::flush(page);
    QFile file(page.taskPath() + QStringLiteral("/sortRecord.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    SortRecord parsed;
    QString error;
    QVERIFY2(SortRecord::fromJson(file.readAll(), &parsed, &error), qPrintable(error));
    QStringList recorded;
    for (const auto &o : parsed.orders)
        for (const auto &s : o.stacks)
            for (const auto &p : s.panels)
                if (p.sortedNum > 0)
                    recorded << p.id + QLatin1Char('@') + QString::number(s.stackNo);
    recorded.sort();
    QCOMPARE(recorded, sortedRows);
}

// Two orders of one task share a panel ID (the fake's orders reuse the demo's bar codes):
// each scan sorts one panel, the first order's first; a continued task counts each
// recorded panel once, on its own order.
void TestSorting::sharedIdTwoOrders()
{
    setSort(2);
    const QString temp = velmor::baseSubFolder(QStringLiteral("temp"));
    const QString a = writeOrderXml(temp + QStringLiteral("/VO-1"), QStringLiteral("VO-1"), {"X5", "a1"});
    const QString b = writeOrderXml(temp + QStringLiteral("/VO-2"), QStringLiteral("VO-2"), {"X5", "b1"});
    QString taskPath;
    // Keeps the record as it was after one scan. It is put back later, since by then the page has
    // sorted the second panel as well.
    QByteArray afterFirstScan;
    {
        MySorting page;
        page.show();
        page.slot_sortCrmOrderXmls({a}, {QStringLiteral("VO-1")});
        page.slot_sortCrmOrderXmls({b}, {QStringLiteral("VO-2")});
        QCOMPARE(page.stacks().size(), 2);
        QTableWidget *stacks = MySortingTestAccess::stackTable(page);
        auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
        // Toasts from the two imports are removed, so the empty list expected after the scan
        // speaks for the scan alone. A refusal in the other order would show up here.
        closeToasts();
        typeScan(entry, QStringLiteral("X5"));
        QCOMPARE(page.sortedCount(), 1);
        QCOMPARE(stacks->item(0, 3)->text(), QStringLiteral("1/2"));
        QCOMPARE(stacks->item(1, 3)->text(), QStringLiteral("0/2"));
        QCOMPARE(toastTexts(), QStringList());
        taskPath = page.taskPath();
        const QString journal = RecordJournal::journalPathOf(taskPath + QStringLiteral("/sortRecord.json"));
        QCOMPARE(RecordJournal::readEntries(journal).size(), 1);
        // The record as a kill here would leave it: the continue must count VO-1's panel only.
        MySortingTestAccess::flush(page);
        QFile record(taskPath + QStringLiteral("/sortRecord.json"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        afterFirstScan = record.readAll();

        typeScan(entry, QStringLiteral("X5"));
        QCOMPARE(page.sortedCount(), 2);
        QCOMPARE(stacks->item(1, 3)->text(), QStringLiteral("1/2"));
        QCOMPARE(MySortingTestAccess::stackLabel(page)->text(), QStringLiteral("2"));
        QCOMPARE(toastTexts(), QStringList());
        QCOMPARE(RecordJournal::readEntries(journal).size(), 1);
        // Both sorted: the next scan is refused once and counts nowhere.
        typeScan(entry, QStringLiteral("X5"));
        QCOMPARE(page.sortedCount(), 2);
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("1堆垛已存在该板件X5，请勿重复扫描")});
        QCOMPARE(RecordJournal::readEntries(journal).size(), 1);
        closeToasts();
    }
    // Puts the folder back to the state after the first scan. The journal has to go as well,
    // because a continue applies its lines on top of the record and would count the second scan.
    QFile::remove(RecordJournal::journalPathOf(taskPath + QStringLiteral("/sortRecord.json")));
    QFile record(taskPath + QStringLiteral("/sortRecord.json"));
    QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write(afterFirstScan);
    record.close();
    MySorting page;
    stationtest::whenModalShows<QFileDialog>([taskPath](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, taskPath, Qt::QueuedConnection);
    });
    page.findChild<QPushButton *>(QStringLiteral("btn_continueSort"))->click();
    QCOMPARE(page.taskPath(), taskPath);
    QCOMPARE(page.sortedCount(), 1);
    // The recorded X5 belongs to VO-1 and must count there alone, although VO-2 has a panel of the
    // same ID. The scan below then finds VO-1's panel taken and sorts the one of VO-2.
    QCOMPARE(page.stacks().at(0)->sortedNum, 1);
    QCOMPARE(page.stacks().at(1)->sortedNum, 0);
    QCOMPARE(toastTexts(), QStringList());
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), QStringLiteral("X5"));
    QCOMPARE(page.stacks().at(1)->sortedNum, 1);
    QCOMPARE(page.sortedCount(), 2);
}

// In a narrow order pane the panel name keeps a readable column, and a selected row's
// "选择" is not drawn in the selection's own blue.
void TestSorting::tableReadable()
{
    setSort(2);
    MySorting page;
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    auto *ctrl = MySortingTestAccess::tree(page)->findChild<SortTableCtrl *>();
    QVERIFY(ctrl);
    // The order's table sits inside its tree node, so its columns get their real widths only when
    // the node is open. The width is waited for, as the layout follows in the event loop.
    MySortingTestAccess::tree(page)->expandAll();
    QTRY_VERIFY2(ctrl->table()->columnWidth(2) >= 100, qPrintable(QString::number(ctrl->table()->columnWidth(2))));

    QTableView *table = ctrl->table();
    table->selectRow(0);
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    // The picture is taken of the viewport because visualRect() gives viewport coordinates, so the
    // cell's rectangle can be used on it directly. The conversion gives a known pixel format.
    const QImage shot = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int linkBlue = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Counts pixels within 12 steps of the blue in each channel, so a slightly blended
            // shade is found too. With the row selected, not one may remain.
            linkBlue += qAbs(c.red() - 0x19) < 12 && qAbs(c.green() - 0x8F) < 12 && qAbs(c.blue() - 0xFF) < 12;
        }
    QCOMPARE(linkBlue, 0);
}

// The page gives the tree the focus at its first show and after each task change; the
// scanner's next codes, ended by Return or Tab, still sort.
void TestSorting::scannerCodesAfterTheTreeTookFocus()
{
    setSort(2);
    MySorting page;
    page.resize(1200, 800);
    page.show();
    // Focus is given only inside an active window, so being exposed would not be enough here.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    MySortingTestAccess::tree(page)->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("scanEnter"));
    // The keys go to whatever widget holds the focus, not to the entry field by name. A scanner
    // cannot choose its target either, and a focus left on the tree would make this test fail.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("O1-p1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // O1-p1 has two pieces and the flag is off, so the one code ended by Tab counts 2.
    QCOMPARE(page.sortedCount(), 2);
    QTest::mouseClick(MySortingTestAccess::stackTable(page)->viewport(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("scanEnter"));
}

// Follows one scan through all places that show or store it, then tries the inputs that must
// change nothing, then finishes the order.
void TestSorting::scanAndRecord()
{
    setSort(2);
    VoiceTips voice;
    voice.IsOpen = true;
    voice.IsOpenSortVoice = true;
    CommonConfig::instance()->setVoiceSetting(voice);
    MySorting page;
    page.show();
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    // O1-p1 has two pieces on stack 1. With the flag off this single scan takes both, which gives
    // "2/2" for the stack and "2/8" for the task.
    typeScan(entry, QStringLiteral("O1-p1"));
    QCOMPARE(page.sortedCount(), 2);
    QCOMPARE(MySortingTestAccess::stackLabel(page)->text(), QStringLiteral("1"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardName"))->text(), QStringLiteral("板O1-p1"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardCntProgress"))->text(), QStringLiteral("2/8"));
    QCOMPARE(MySortingTestAccess::stackTable(page)->item(0, 3)->text(), QStringLiteral("2/2"));
    QCOMPARE(MySortingTestAccess::tree(page)->topLevelItem(0)->text(0), QStringLiteral("O1/名O1  (2/8)"));
    QTRY_COMPARE(saidSoFar(), QStringList{QStringLiteral("堆垛号1")});
    QVERIFY(!page.taskPath().isEmpty());
    QVERIFY(velmor::isInside(velmor::baseSubFolder(QStringLiteral("temp/localSort")), page.taskPath()));
    // The field must be empty after a scan, or the next code would be added to the end of this
    // one. The check for an empty code further down relies on this too.
    QCOMPARE(entry->text(), QString());
    // The record: the scan is in the journal at once, the whole file follows when the page falls idle.
    const QString record = page.taskPath() + QStringLiteral("/sortRecord.json");
    QCOMPARE(RecordJournal::readEntries(RecordJournal::journalPathOf(record)).size(), 1);

    // Refused scans change nothing.
    const int before = page.sortedCount();
    typeScan(entry, QStringLiteral("unknown"));
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("板件不属于当前分拣任务，请稍后扫描!")));
    // A code of 10,000 characters must be turned away like any unknown one, without changing the
    // count.
    typeScan(entry, QString(10000, QLatin1Char('x')));
    typeScan(entry, QStringLiteral("O1-p1"));
    QCOMPARE(page.sortedCount(), before);
    QStringList *seen = answerBoxes();
    okNextBox(seen);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(*seen, QStringList{QStringLiteral("提示|请输入条码")});

    MySortingTestAccess::flush(page);
    // Once the record is written whole it contains the journal's scans, so the journal is emptied.
    // A line left behind would be applied again by a continue.
    QVERIFY(RecordJournal::readEntries(RecordJournal::journalPathOf(record)).isEmpty());
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    SortRecord parsed;
    QString error;
    QVERIFY2(SortRecord::fromJson(file.readAll(), &parsed, &error), qPrintable(error));
    QCOMPARE(parsed.sortCmd, 2);
    // The record keeps the latest scan last, at the level of orders, stacks and panels alike.
    // Reading the last of each therefore gives O1-p1 on stack 1, though the task has six stacks.
    QCOMPARE(parsed.orders.last().stacks.last().stackNo, 1);
    QCOMPARE(parsed.orders.last().stacks.last().panels.last().id, QStringLiteral("O1-p1"));
    QCOMPARE(parsed.orders.last().stacks.last().panels.last().sortedNum, 2);
    // The task folder also needs the order files: a continue rebuilds the stacks from srcFiles and
    // then puts the recorded counts on them.
    QVERIFY(QFileInfo::exists(page.taskPath() + QStringLiteral("/srcFiles")));

    // Import refused while recording.
    closeToasts();
    // Once scans are recorded, the task is fixed and further orders are refused. The file named
    // here does not exist, but the answer expected is the one about the running task.
    page.slot_sortCrmOrderXmls({QStringLiteral("x.xml")}, {QStringLiteral("X")});
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("已经存在分拣任务，不允许追加导入。")));

    // The rest, to the end.
    for (const char *id : {"O1-p3", "O1-p4", "O1-p5", "O1-p6"})
        typeScan(entry, QLatin1String(id));
    QCOMPARE(page.sortedCount(), 8);
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("O1 订单板件总数 8 分拣完成!")));
}

// The drawing sorts a panel's machinings; the imported panels, which the task's files are
// written from, keep the order they were read in.
void TestSorting::drawingLeavesImportedPanelsAsRead()
{
    setSort(3);
    SortCabinetList order = smallOrder();
    const QSharedPointer<CPanel> drawn = order.first()->get_Panels().first();
    // The machinings are added in reverse order of their IDs, so a sort on the stored panel would
    // be noticed. The page shares this panel through the pointer, and drawn lets the test look at
    // it afterwards.
    for (const char *id : {"m2", "m1"}) {
        auto machining = QSharedPointer<PRODENTITY::CMachining>::create();
        machining->set_ID(QLatin1String(id));
        machining->set_Type(QStringLiteral("1"));
        drawn->AddMachines(machining);
    }
    MySorting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(MySortingTestAccess::load(page, order));
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), drawn->get_ID());
    QCOMPARE(page.sortedCount(), 2);
    // grab() makes the view paint itself at once, so the drawing has surely happened before the
    // order is compared.
    page.findChild<QWidget *>(QStringLiteral("panelView"))->grab();
    QCOMPARE(drawn->get_Machines().first()->get_ID(), QStringLiteral("m2"));
    // Shows that the test can fail: Machines() on a copy puts m1 first, while get_Machines() on
    // the original still gives m2. If Machines() stopped sorting, the check above would prove
    // nothing.
    QCOMPARE(PRODENTITY::CPanel(*drawn).Machines().first()->get_ID(), QStringLiteral("m1")); // what a drawing does
}

// A sort that cannot be recorded must not count, or it would be lost after a restart while the
// screen had shown it as done. The count is checked at the page, the stack, the panel and the
// stack table.
void TestSorting::recordFailureUncounts()
{
    setSort(2);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    // The first scan creates the task folder. Before it the page has no task path, so the
    // journal's path could not be worked out.
    typeScan(entry, QStringLiteral("O1-p5"));
    QCOMPARE(page.sortedCount(), 1);
    // The journal can no longer be written: the next panel stays unsorted everywhere.
    const QString journal = RecordJournal::journalPathOf(page.taskPath() + QStringLiteral("/sortRecord.json"));
    MySortingTestAccess::flush(page);
    QFile::remove(journal);
    // A folder of that name makes opening the file for writing fail whatever rights the user has,
    // which taking away write permission would not do for root.
    QDir().mkpath(journal); // a folder where the file should be
    QStringList *seen = answerBoxes();
    okNextBox(seen);
    typeScan(entry, QStringLiteral("O1-p6"));
    QTRY_COMPARE(seen->size(), 1);
    QVERIFY(seen->first().startsWith(QStringLiteral("提示|本地分拣记录失败：")));
    QCOMPARE(page.sortedCount(), 1);
    // Index 4 is stack 5, the cabinet that holds O1-p6.
    const auto &stack5 = page.stacks().at(4);
    QCOMPARE(stack5->sortedNum, 0);
    QCOMPARE(stack5->panels.first()->sortedNum, 0);
    QCOMPARE(MySortingTestAccess::stackTable(page)->item(4, 3)->text(), QStringLiteral("0/1"));
    QDir(journal).removeRecursively();
}

// Scans two orders, drops the page and continues from its folder. The stack numbers must come back
// in the order of the imports, because the boards already lie on stacks with those numbers.
void TestSorting::continueRecord()
{
    setSort(2, true);
    const QString temp = velmor::baseSubFolder(QStringLiteral("temp"));
    const QString b = writeOrderXml(temp + QStringLiteral("/B-2"), QStringLiteral("B-2"),
                                    {QStringLiteral("b1"), QStringLiteral("b2")});
    const QString a = writeOrderXml(temp + QStringLiteral("/A-1"), QStringLiteral("A-1"), {QStringLiteral("a1")});
    QString taskPath;
    {
        MySorting page;
        // B first: its stack is 1, A's is 2, although A sorts first by name.
        page.slot_sortCrmOrderXmls({b}, {QStringLiteral("B-2")});
        page.slot_sortCrmOrderXmls({a}, {QStringLiteral("A-1")});
        QCOMPARE(page.stacks().at(1)->orderNo, QStringLiteral("A-1"));
        auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
        typeScan(entry, QStringLiteral("a1"));
        typeScan(entry, QStringLiteral("b2"));
        taskPath = page.taskPath();
        // Killed before the record was written whole: only the journal has the scans.
    }
    MySorting page;
    auto *continueButton = page.findChild<QPushButton *>(QStringLiteral("btn_continueSort"));
    stationtest::whenModalShows<QFileDialog>([taskPath](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, taskPath, Qt::QueuedConnection);
    });
    continueButton->click();
    QCOMPARE(page.taskPath(), taskPath);
    QCOMPARE(page.stacks().size(), 2);
    QCOMPARE(page.stacks().at(0)->orderNo, QStringLiteral("B-2"));
    QCOMPARE(page.sortedCount(), 2);
    QCOMPARE(page.stacks().at(0)->sortedNum, 1);
    QCOMPARE(page.stacks().at(1)->sortedNum, 1);
    // On a loaded page a continue is refused.
    continueButton->click();
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("请先切换任务再继续分拣。")));
}

// Records that fromJson() must take or refuse. The refused ones include files that are valid JSON
// but hold a wrong type, an empty ID or counts that cannot be true.
void TestSorting::sortRecordFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("hasFlags");
    QTest::newRow("minimal") << QByteArray(R"({"sortcmd":1,"orderinfo":[]})") << true << false;
    QTest::newRow("flags") << QByteArray(R"({"sortcmd":1,"IsOutsourceSort":true,"IsOutsourceWithParent":false,
        "IsShowChildPanel":false,"IsShowParentPanel":false,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"x","num":2,"sortedNum":1}]}]}]})")
                           << true << true;
    QTest::newRow("damaged") << QByteArray(R"({"sortcmd":1,"orderinfo":[)") << false << false;
    QTest::newRow("not an object") << QByteArray("[1,2]") << false << false;
    QTest::newRow("sortcmd text") << QByteArray(R"({"sortcmd":"1","orderinfo":[]})") << false << false;
    // 1e300 is a valid JSON number but does not fit an integer. It must be refused and not turned
    // into some other stack number.
    QTest::newRow("stackNo huge") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1e300,"sortedPanelIDs":[]}]}]})") << false << false;
    // 5000 nested arrays have to end as an ordinary read error, however deep they go.
    QTest::newRow("deep") << (QByteArray(5000, '[') + QByteArray(5000, ']')) << false << false;
    QTest::newRow("panel ID empty") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"","num":2,"sortedNum":1}]}]}]})") << false << false;
    QTest::newRow("order number empty") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"x","num":2,"sortedNum":1}]}]}]})") << false << false;
    QTest::newRow("sorted count negative") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"x","num":2,"sortedNum":-1}]}]}]})") << false << false;
    QTest::newRow("more sorted than pieces") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"x","num":2,"sortedNum":3}]}]}]})") << false << false;
    // The limit itself is allowed: 2 of 2 sorted, and 0 of 0 for a board without pieces. The row
    // above it, with 3 of 2, is the first value beyond.
    QTest::newRow("all pieces sorted") << QByteArray(R"({"sortcmd":1,"orderinfo":[{"orderNo":"A","stackInfo":[
        {"stackNo":1,"sortedPanelIDs":[{"ID":"x","num":2,"sortedNum":2},{"ID":"y","num":0,"sortedNum":0}]}]}]})")
                                       << true << false;
}

void TestSorting::sortRecordFile()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(bool, hasFlags);
    SortRecord record;
    QString error;
    QCOMPARE(SortRecord::fromJson(data, &record, &error), ok);
    // The error text is filled exactly when reading fails, so callers can show it without a
    // further test.
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(record.hasFlags, hasFlags);
        // Writes the record, reads it back and writes it again. Equal texts mean that nothing is
        // lost or changed on the way, the optional flags included.
        SortRecord again;
        QVERIFY(SortRecord::fromJson(record.toJson(), &again, &error));
        QCOMPARE(again.toJson(), record.toJson());
    }
}

// A journal cut off in the middle of its last line must still give the whole lines before it. The
// test works on the journal and the record directly, without a page.
void TestSorting::journalTornLine()
{
    const QString path = velmor::baseSubFolder(QStringLiteral("journal.test"));
    {
        // The inner block ends the journal object before the file is opened again to append the
        // broken line.
        RecordJournal journal(path);
        QVERIFY(journal.append(SortRecord::updateEntry(QStringLiteral("A"), 1, QStringLiteral("x"), 1, 1)));
        QVERIFY(journal.append(SortRecord::updateEntry(QStringLiteral("A"), 1, QStringLiteral("y"), 1, 1)));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // The line has no closing brace and no newline, which is what marks it as torn.
    file.write(R"({"orderNo":"A","stackNo":1,"ID":"z")"); // killed mid-line
    file.close();
    bool torn = false;
    const QList<QJsonObject> entries = RecordJournal::readEntries(path, &torn);
    QVERIFY(torn);
    QCOMPARE(entries.size(), 2);
    // Starts from an empty record: applying an entry adds the order, the stack and the panel if
    // they are not there yet.
    SortRecord record;
    for (const QJsonObject &e : entries)
        QVERIFY(record.applyEntry(e));
    QCOMPARE(record.orders.first().stacks.first().panels.last().id, QStringLiteral("y"));
    // Update order: the panel sorted last comes last.
    record.update(QStringLiteral("A"), 1, QStringLiteral("x"), 1, 1);
    QCOMPARE(record.orders.first().stacks.first().panels.last().id, QStringLiteral("x"));
}

// The factory must return the real sorting page under the object name "tab1". It was created
// without a parent, so the test deletes it.
void TestSorting::mainWindowPage()
{
    station::registerStationPages();
    QWidget *page = station::createStationPage(station::SortingPage);
    QVERIFY(qobject_cast<MySorting *>(page));
    QCOMPARE(page->objectName(), QStringLiteral("tab1"));
    delete page;
}

// Receives what the page opens through the desktop services.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Runs the sorting in a helper process and kills it after five answered scans. It answers "ready"
// when the order is loaded and then "sorted" and the ID for each line it is sent. A scan that was
// answered must be found again by a continue.
void TestSorting::killedBetweenScans()
{
    const QString temp = velmor::baseSubFolder(QStringLiteral("temp"));
    QStringList ids;
    for (int i = 0; i < 8; ++i)
        ids << QStringLiteral("k%1").arg(i);
    const QString file = writeOrderXml(temp + QStringLiteral("/KILL-1"), QStringLiteral("KILL-1"), ids);
    QProcess child;
    // Keeps what the helper writes to stderr away from stdout, so a warning cannot be mistaken for
    // an answer.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(VELMOR_SORTING_HELPER), {file, QStringLiteral("KILL-1")});
    QVERIFY(child.waitForStarted());
    // Waits for one whole line. After 20 seconds without output it returns an empty array, and the
    // comparison at the caller fails instead of the test hanging.
    auto readLine = [&child]() -> QByteArray {
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(20000))
                return QByteArray();
        }
        return child.readLine().trimmed();
    };
    QCOMPARE(readLine(), QByteArray("ready"));
    // Holds the scans whose answer has arrived. Only k0 to k4 of the eight panels are sent. The
    // SIGKILL that follows cannot be handled, so the helper gets no chance to write anything on
    // its way out.
    QStringList confirmed;
    for (int i = 0; i < 5; ++i) {
        child.write(ids.at(i).toUtf8() + '\n');
        const QByteArray line = readLine();
        QCOMPARE(line, "sorted " + ids.at(i).toUtf8());
        confirmed << ids.at(i);
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    // The folder name begins with a time stamp that the test cannot know, so the folder is found
    // by the order number at its end.
    const QStringList records = QDir(temp + QStringLiteral("/localSort")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString folder;
    for (const QString &r : records)
        if (r.endsWith(QLatin1String("_KILL-1")))
            folder = temp + QStringLiteral("/localSort/") + r;
    QVERIFY(!folder.isEmpty());

    // The condition must be the one the helper sorted under, as a continue under another is
    // refused.
    setSort(2);
    MySorting page;
    stationtest::whenModalShows<QFileDialog>([folder](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, folder, Qt::QueuedConnection);
    });
    page.findChild<QPushButton *>(QStringLiteral("btn_continueSort"))->click();
    QCOMPARE(page.taskPath(), folder);
    QCOMPARE(page.sortedCount(), confirmed.size());
    QCOMPARE(page.stacks().first()->sortedNum, confirmed.size());
    // Checks the panels one by one: k0 to k4 have 1 and k5 to k7 have 0. The total alone would not
    // show a count put on the wrong panel.
    for (const SortPanelPtr &entry : page.stacks().first()->panels)
        QCOMPARE(entry->sortedNum, confirmed.contains(entry->ID) ? 1 : 0);
}

void TestSorting::recordFolders()
{
    setSort(3);
    const QString root = velmor::baseSubFolder(QStringLiteral("temp/localSort"));
    // Used as it stands in a path, this order number would lead out of the record folder.
    // orderPathName() must turn it into a single path component, both for the task folder and for
    // the XML inside.
    const SortCabinetList order{cabinet(QStringLiteral("../x"), QStringLiteral("柜"), QString(), QStringLiteral("u"),
                                        {panel(QStringLiteral("x1")), panel(QStringLiteral("x2"))})};
    // Folders of this second and the next already taken: the record gets its own.
    const QDateTime now = QDateTime::currentDateTime();
    // The page takes the time later than the test does, and the clock may have moved on by a
    // second. Both names are therefore occupied beforehand, so the page meets a taken one and has
    // to add "-2".
    for (int s = 0; s < 2; ++s)
        QDir().mkpath(root + QLatin1Char('/') + now.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss"))
                      + QLatin1Char('_') + velmor::orderPathName(QStringLiteral("../x")));
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, order));
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), QStringLiteral("x1"));
    QCOMPARE(page.sortedCount(), 1);
    QVERIFY2(velmor::isInside(root, page.taskPath()), qPrintable(page.taskPath()));
    QVERIFY2(page.taskPath().endsWith(QLatin1Char('_') + velmor::orderPathName(QStringLiteral("../x")) + QStringLiteral("-2")),
             qPrintable(page.taskPath()));
    // Group-cabinet mode keeps one XML per order, named as one path component.
    QCOMPARE(QDir(page.taskPath() + QStringLiteral("/srcFiles")).entryList(QDir::Files | QDir::Hidden),
             QStringList{velmor::orderPathName(QStringLiteral("../x")) + QStringLiteral(".xml")});
}

// "content" is the record file, "journal" the lines beside it, and an empty journal means that no
// journal file is written. "message" is a part of the text the box must show.
void TestSorting::continueRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("journal");
    QTest::newRow("empty") << QByteArray() << "本地分拣记录文件加载失败!" << QByteArray();
    QTest::newRow("damaged") << QByteArray("{\"sortcmd\":2,") << "本地分拣记录文件加载失败!" << QByteArray();
    // JSON that is no sort record is refused as a damaged file, and left as it is.
    QTest::newRow("another program's JSON") << QByteArray(R"({"hello":[1,2,3]})") << "本地分拣记录文件加载失败!" << QByteArray();
    QTest::newRow("an array") << QByteArray("[1,2,3]") << "本地分拣记录文件加载失败!" << QByteArray();
    QTest::newRow("an inbound record") << QByteArray(R"({"instoreOrderNo":"A","instorePackes":[]})")
                                       << "本地分拣记录文件加载失败!" << QByteArray();
    QTest::newRow("flag of the wrong type") << QByteArray(R"({"sortcmd":2,"IsOutsourceSort":"yes","orderinfo":[]})")
                                            << "本地分拣记录文件加载失败!" << QByteArray();
    QTest::newRow("panels not objects")
        << QByteArray(R"({"sortcmd":2,"orderinfo":[{"orderNo":"A","stackInfo":[{"stackNo":1,"sortedPanelIDs":[1]}]}]})")
        << "本地分拣记录文件加载失败!" << QByteArray();
    // The record was made by room (1) while the test runs by cabinet (2). Its stack numbers would
    // mean something else here, so the box names the condition to switch to.
    QTest::newRow("other condition") << QByteArray(R"({"sortcmd":1,"orderinfo":[]})")
                                     << "分拣记录文件分拣条件为房间，请切换分拣条件后重新点击继续分拣。" << QByteArray();
    QTest::newRow("other flags")
        << QByteArray(R"({"sortcmd":2,"IsOutsourceSort":true,"IsOutsourceWithParent":false,"IsShowChildPanel":false,
              "IsShowParentPanel":false,"orderinfo":[]})")
        << "当前分拣任务单外购属性为true，false，false，false，请更改配置到一致后再使用继续分拣。" << QByteArray();
    // More pieces sorted than a panel has: the replay would scan it past its last piece.
    const QByteArray record(R"({"sortcmd":2,"orderinfo":[{"orderNo":"A","stackInfo":[{"stackNo":1,"sortedPanelIDs":[
        {"ID":"x","num":2,"sortedNum":0}]}]}]})");
    // Positions in the record file are given as array indexes and count from 0, while the lines of
    // the journal count from 1.
    QTest::newRow("more sorted than pieces")
        << QByteArray(record).replace(R"("sortedNum":0)", R"("sortedNum":3)")
        << "本地分拣记录文件加载失败! 记录文件格式错误：orderinfo[0].stackInfo[0].sortedPanelIDs[0].sortedNum（3）大于 num（2）"
        << QByteArray();
    QTest::newRow("journal line with more sorted than pieces")
        << record << "sortRecord.json.journal本地分拣记录文件加载失败! 第2行：记录文件格式错误：sortedNum（5）大于 num（2）"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"x","num":2,"sortedNum":1})" "\n"
                      R"({"orderNo":"A","stackNo":1,"ID":"x","num":2,"sortedNum":5})" "\n");
    // Lines that read well but do not fit the task that srcFiles builds (order A, panel x of 1
    // piece on stack 1): applied, they would leave a record that can never be continued.
    const QByteArray fits(R"({"sortcmd":2,"orderinfo":[{"orderNo":"A","stackInfo":[{"stackNo":1,"sortedPanelIDs":[
        {"ID":"x","num":1,"sortedNum":0}]}]}]})");
    const QString refused = QStringLiteral("sortRecord.json.journal本地分拣记录文件加载失败! ");
    QTest::newRow("journal line with more pieces than the task's")
        << fits << refused + "第1行：板件x的 num（7）与任务中的数量（1）不符"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"x","num":7,"sortedNum":7})" "\n");
    QTest::newRow("journal line for a panel the task lacks")
        << fits << refused + "第1行：订单A的堆垛1中没有板件9999"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"9999","num":1,"sortedNum":1})" "\n");
    // The first line fits the task and the second does not. The whole continue is refused and the
    // good line is not applied, so the files stay as they were.
    QTest::newRow("journal line for another stack")
        << fits << refused + "第2行：订单A的堆垛99中没有板件x"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n"
                      R"({"orderNo":"A","stackNo":99,"ID":"x","num":1,"sortedNum":1})" "\n");
    QTest::newRow("journal line for another order")
        << fits << refused + "第1行：订单B的堆垛1中没有板件x"
        << QByteArray(R"({"orderNo":"B","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n");
    // Only a last line may be torn by a kill: a whole line that is no JSON is damage, and the
    // scans after it would be lost in silence.
    QTest::newRow("journal line in the middle with a byte that is no UTF-8")
        << fits << refused + "第2行：不是JSON"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":0})" "\n"
                      "{\"orderNo\":\"A\",\"stackNo\":1,\"ID\":\"\xFFx\",\"num\":1,\"sortedNum\":1}\n"
                      R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n");
    // A last line with its newline was written whole: damaged, it is no torn line.
    QTest::newRow("journal's last whole line damaged")
        << fits << refused + "第2行：不是JSON"
        << QByteArray(R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n" "garbage\n");
    // The record file's own panels are held to the task as the journal's lines are.
    const QString recordRefused = QStringLiteral("sortRecord.json本地分拣记录文件加载失败! ");
    QTest::newRow("record panel for another stack")
        << QByteArray(R"({"sortcmd":2,"orderinfo":[{"orderNo":"A","stackInfo":[{"stackNo":1,"sortedPanelIDs":[
               {"ID":"x","num":1,"sortedNum":0}]},{"stackNo":2,"sortedPanelIDs":[{"ID":"x","num":1,"sortedNum":1}]}]}]})")
        << recordRefused + "orderinfo[0].stackInfo[1].sortedPanelIDs[0]：订单A的堆垛2中没有板件x" << QByteArray();
    // The replacement puts a second panel behind x, so the refused one has index 1 while its stack
    // and order keep index 0.
    QTest::newRow("record panel the task lacks")
        << QByteArray(fits).replace(R"("sortedNum":0})", R"("sortedNum":0},{"ID":"9999","num":1,"sortedNum":1})")
        << recordRefused + "orderinfo[0].stackInfo[0].sortedPanelIDs[1]：订单A的堆垛1中没有板件9999" << QByteArray();
    QTest::newRow("record panel with more pieces than the task's")
        << QByteArray(fits).replace(R"("num":1,"sortedNum":0)", R"("num":5,"sortedNum":5)")
        << recordRefused + "orderinfo[0].stackInfo[0].sortedPanelIDs[0]：板件x的 num（5）与任务中的数量（1）不符"
        << QByteArray();
    QTest::newRow("record panel of another order")
        << QByteArray(fits).replace(R"("orderNo":"A")", R"("orderNo":"B")")
        << recordRefused + "orderinfo[0].stackInfo[0].sortedPanelIDs[0]：订单B的堆垛1中没有板件x" << QByteArray();
    // The first line is cut off like a torn one, but a newline and a good line follow it, so it
    // counts as damage.
    QTest::newRow("journal line in the middle that is not JSON")
        << fits << refused + "第1行：不是JSON"
        << QByteArray("{\"orderNo\":\"A\",\"stackNo\":1,\"ID\n"
                      R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n");
}

// Builds a task folder from the row, tries to continue it and expects one error box. The page must
// stay empty and the files unchanged to the byte, so that the sorter can still correct the cause
// and try again.
void TestSorting::continueRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QByteArray, journal);
    setSort(2);
    // Each row gets a folder of its own, named after its tag, so a journal left by one row cannot
    // reach the next.
    const QString folder = velmor::baseSubFolder(QStringLiteral("temp/localSort/bad_") + QTest::currentDataTag());
    // The sources build order A with panel x of one piece on stack 1. The record and the journal
    // lines of the rows are held against this task.
    const QString srcFile = writeOrderXml(folder + QStringLiteral("/srcFiles"), QStringLiteral("A"), {QStringLiteral("x")});
    const QByteArray source = velmor::test::readFile(srcFile);
    QFile file(folder + QStringLiteral("/sortRecord.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QString journalPath = RecordJournal::journalPathOf(file.fileName());
    if (!journal.isEmpty())
        QVERIFY(velmor::test::writeFile(journalPath, journal));
    MySorting page;
    QStringList *seen = answerBoxes();
    okNextBox(seen);
    stationtest::whenModalShows<QFileDialog>([folder](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, folder, Qt::QueuedConnection);
    });
    page.findChild<QPushButton *>(QStringLiteral("btn_continueSort"))->click();
    QTRY_COMPARE(seen->size(), 1);
    QVERIFY2(seen->first().startsWith(QStringLiteral("错误|")) && seen->first().contains(message),
             qPrintable(seen->first()));
    QVERIFY(page.taskPath().isEmpty());
    QCOMPARE(page.stacks().size(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    if (!journal.isEmpty())
        QCOMPARE(velmor::test::readFile(journalPath), journal);
    QCOMPARE(velmor::test::readFile(srcFile), source);
    QCOMPARE(page.totalCount(), 0);
}

// A kill in the middle of a journal line cuts its last line only: the scans before it are
// taken, the cut one is left out, and the sorter is told.
void TestSorting::continueTornJournal()
{
    setSort(2);
    const QString folder = velmor::baseSubFolder(QStringLiteral("temp/localSort/torn"));
    writeOrderXml(folder + QStringLiteral("/srcFiles"), QStringLiteral("A"), {QStringLiteral("x"), QStringLiteral("y")});
    const QString record = folder + QStringLiteral("/sortRecord.json");
    QVERIFY(velmor::test::writeFile(record, R"({"sortcmd":2,"orderinfo":[{"orderNo":"A","stackInfo":[{"stackNo":1,
        "sortedPanelIDs":[{"ID":"x","num":1,"sortedNum":0},{"ID":"y","num":1,"sortedNum":0}]}]}]})"));
    const QString journal = RecordJournal::journalPathOf(record);
    // The first line is whole and ends with a newline. The second stops inside a key, so y must
    // stay unsorted.
    QVERIFY(velmor::test::writeFile(journal, R"({"orderNo":"A","stackNo":1,"ID":"x","num":1,"sortedNum":1})" "\n"
                                             R"({"orderNo":"A","stackNo":1,"ID":"y","num":1,"sor)"));
    MySorting page;
    stationtest::whenModalShows<QFileDialog>([folder](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, folder, Qt::QueuedConnection);
    });
    page.findChild<QPushButton *>(QStringLiteral("btn_continueSort"))->click();
    QCOMPARE(page.taskPath(), folder);
    QCOMPARE(page.sortedCount(), 1);
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("任务torn的分拣记录最后一行写入时被中断，未完整的扫描已略去。")));
    // After the continue, the record file itself must contain the scan from the journal. x was
    // listed before y and is now last, as an updated panel moves to the end. With the scan safely
    // in the record, the journal is emptied, the torn line included.
    SortRecord kept;
    QString error;
    QVERIFY2(SortRecord::fromJson(velmor::test::readFile(record), &kept, &error), qPrintable(error));
    QCOMPARE(kept.orders.first().stacks.first().panels.last().id, QStringLiteral("x"));
    QCOMPARE(kept.orders.first().stacks.first().panels.last().sortedNum, 1);
    QCOMPARE(velmor::test::readFile(journal), QByteArray());
}

// The number is shown at 400px, and a number of three digits gets 270px. The rows lie on both
// sides of that limit: 100 and 99 in a task of 100 stacks, and 99 in a task of 99.
void TestSorting::stackLabelStyle_data()
{
    QTest::addColumn<int>("stacks");
    QTest::addColumn<int>("scanned");
    QTest::addColumn<QString>("size");
    QTest::newRow("100 stacks, stack 100") << 100 << 100 << "270px";
    QTest::newRow("100 stacks, stack 99") << 100 << 99 << "400px";
    QTest::newRow("99 stacks, stack 99") << 99 << 99 << "400px";
}

void TestSorting::stackLabelStyle()
{
    QFETCH(int, stacks);
    QFETCH(int, scanned);
    QFETCH(QString, size);
    setSort(2);
    SortCabinetList cabinets;
    // One cabinet with one panel for each stack, so panel s100 lies on stack 100 and the scanned
    // ID fixes the number shown.
    for (int i = 1; i <= stacks; ++i)
        cabinets << cabinet(QStringLiteral("S"), QStringLiteral("柜%1").arg(i), QString(), QStringLiteral("u%1").arg(i),
                            {panel(QStringLiteral("s%1").arg(i))});
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, cabinets));
    QCOMPARE(page.stacks().size(), stacks);
    // After the 270px form, a smaller number goes back to 400px only in a task of 100 or more.
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), QStringLiteral("s%1").arg(scanned));
    QLabel *label = MySortingTestAccess::stackLabel(page);
    QCOMPARE(label->text(), QString::number(scanned));
    QVERIFY2(label->styleSheet().contains(size), qPrintable(label->styleSheet()));
}

// Exports the boards still to be sorted and reads the workbook back with openpyxl, to check order,
// numbering, columns and cell style from outside the program.
void TestSorting::unsortedList()
{
    station::copyExcelTemplates();
    // The flag has to be on: the single scan of a-1 then counts one piece of three, and the list
    // must show the 2 that remain. With it off the board would be finished and missing from the
    // list.
    setSort(2, true);
    MySorting page;
    const SortCabinetList second{cabinet(QStringLiteral("A0"), QStringLiteral("柜A"), QStringLiteral("卧室"),
                                         QStringLiteral("a"), {panel(QStringLiteral("a-1"), 3)})};
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    QVERIFY(MySortingTestAccess::load(page, second));
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    typeScan(entry, QStringLiteral("a-1")); // one of three pieces
    typeScan(entry, QStringLiteral("O1-p5")); // fully sorted: not listed
    UrlSink sink;
    // The page opens the finished file through the desktop services. The handler catches this for
    // file URLs and must be removed again, as sink lives only as long as this test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    const QString target = velmor::baseSubFolder(QStringLiteral("lists/未分拣.xls"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    stationtest::whenModalShows<QFileDialog>([target](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, target, Qt::QueuedConnection);
    });
    page.findChild<QPushButton *>(QStringLiteral("btn_outputNoSort"))->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(sink.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
    QByteArray out;
    QString error;
    // An .xls name still holds an xlsx workbook: openpyxl reads it from its bytes.
    const QString program = QStringLiteral(
        "import sys, io, openpyxl\n"
        "wb = openpyxl.load_workbook(io.BytesIO(open(sys.argv[1], 'rb').read()))\n"
        "ws = wb['未分拣板件清单']\n"
        "for r in ws.iter_rows(min_row=3, values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in r))\n"
        "c = ws.cell(3, 10)\n"
        "print(c.border.left.style, c.alignment.vertical, c.font.b, c.font.sz, c.data_type)\n");
    QVERIFY2(velmor::test::runPython({QStringLiteral("-c"), program, target}, {}, &out, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    // A0 before O1 (string order); 序号 runs on; 18 columns; 数量 as the scan left it.
    QCOMPARE(lines.first(),
             QStringLiteral("1|A0||名A0|卧室|||柜A|板a-1|a-1|颗粒板|暖白|600|400|18|2||"));
    QCOMPARE(lines.at(1).split(QLatin1Char('|')).size(), 18);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("2|O1|")));
    QVERIFY(!QString::fromUtf8(out).contains(QStringLiteral("|O1-p5|")));
    QVERIFY(!QString::fromUtf8(out).contains(QStringLiteral("|O1-p2|"))); // outsourced, never built
    QCOMPARE(lines.last(), QStringLiteral("thin center False 10.0 s"));
    // One line for a-1, four for the open boards of O1 and one for the cell style make six.
    QCOMPARE(lines.size(), 1 + 4 + 1); // p1, p3, p4, p6 of O1
}

// There are two reasons for having nothing to export, and each has its own text: no boards at all,
// or none left to sort. With the flag off one scan finishes a board, so five scans complete the
// order, p1 and p4 included.
void TestSorting::unsortedListRefusals()
{
    station::copyExcelTemplates();
    setSort(2);
    QStringList *seen = answerBoxes();
    MySorting page;
    okNextBox(seen);
    page.findChild<QPushButton *>(QStringLiteral("btn_outputNoSort"))->click();
    QCOMPARE(*seen, QStringList{QStringLiteral("错误|板件列表为空！")});
    QVERIFY(MySortingTestAccess::load(page, smallOrder()));
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    for (const char *id : {"O1-p1", "O1-p3", "O1-p4", "O1-p5", "O1-p6"})
        typeScan(entry, QLatin1String(id));
    okNextBox(seen);
    page.findChild<QPushButton *>(QStringLiteral("btn_outputNoSort"))->click();
    QCOMPARE(seen->last(), QStringLiteral("错误|板件已经全部分拣完！"));
}

// Three names that Qt would read as rich text, and one with special characters that is no markup.
// The last must not be shown in an escaped form either.
void TestSorting::outsideTextShownPlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("heading") << "<h1>大字</h1>";
    QTest::newRow("font") << "<font color=red size=7>红</font>";
    QTest::newRow("image") << "<img src=\"x.png\">板";
    QTest::newRow("ampersand, no markup") << "A&B <1>";
}

// Names from the order file stand in the detail pane and its tool tips as they were written.
void TestSorting::outsideTextShownPlain()
{
    QFETCH(QString, name);
    setSort(2);
    auto p = panel(QStringLiteral("M1"));
    // The same name is used for the board, the cabinet and the room, so the loop below covers each
    // of these labels. The order name comes from the helper.
    p->set_Name(name);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, {cabinet(QStringLiteral("O1"), name, name, QStringLiteral("c1"), {p})}));
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), QStringLiteral("M1"));
    for (const char *object : {"lbl_boardName", "lbl_cabName", "lbl_roomName", "lbl_orderName"}) {
        const QLabel *label = page.findChild<QLabel *>(QLatin1String(object));
        // QLabel's own default guesses from the text whether it is rich, so the label has to be
        // set to plain text explicitly.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QTextDocument tip;
        // A tool tip has no text format setting: Qt decides by this same function. The test
        // decides likewise and compares what the reader would see, so both an escaped tip and a
        // plain one pass if they show the name as written.
        if (Qt::mightBeRichText(label->toolTip()))
            tip.setHtml(label->toolTip());
        else
            tip.setPlainText(label->toolTip());
        QCOMPARE(tip.toPlainText(), label->text());
    }
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_boardName"))->text(), name);
}

// The slash belongs between two texts and must not appear beside an empty one. A part made of
// blanks, a tab or the ideographic space U+3000 counts as empty.
void TestSorting::materialShownWithoutLoneSeparator_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("shown");
    QTest::newRow("base material and colour") << "颗粒板" << "暖白" << "颗粒板/暖白";
    QTest::newRow("colour only") << "" << "暖白颗粒板" << "暖白颗粒板";
    QTest::newRow("base material only") << "颗粒板" << "" << "颗粒板";
    QTest::newRow("neither") << "" << "" << "";
    QTest::newRow("blank base material") << " " << "暖白颗粒板" << "暖白颗粒板";
    QTest::newRow("blank colour") << "颗粒板" << "\t" << "颗粒板";
    QTest::newRow("both blank, ideographic space") << "\u3000" << " " << "";
}

void TestSorting::materialShownWithoutLoneSeparator()
{
    QFETCH(QString, base);
    QFETCH(QString, colour);
    QFETCH(QString, shown);
    setSort(2);
    auto p = panel(QStringLiteral("M1"));
    p->set_BasicMaterial(base);
    p->set_Material(colour);
    MySorting page;
    QVERIFY(MySortingTestAccess::load(page, {cabinet(QStringLiteral("O1"), QStringLiteral("柜"), QStringLiteral("厨房"),
                                                     QStringLiteral("c1"), {p})}));
    typeScan(page.findChild<QLineEdit *>(QStringLiteral("scanEnter")), QStringLiteral("M1"));
    const QLabel *material = page.findChild<QLabel *>(QStringLiteral("lbl_material"));
    QCOMPARE(material->text(), shown);
    // With nothing to show there must be no tool tip either, and with a text there must be one.
    QCOMPARE(material->toolTip().isEmpty(), shown.isEmpty());
}

// Creates the application object and runs the slots of TestSorting. The classes with Q_OBJECT are
// defined in this .cpp, so the moc output has to be included after them.
QTEST_MAIN(TestSorting)
#include "tst_sorting.moc"
