// The inbound page offscreen against the fake cloud: a location chosen in the chooser, the
// order and its packs scanned as a scanner types (keys, then Return), packs taken back,
// stored with and without the Lunder report, failures of the back end, and a continue from
// the record.
#include "FileDialogPick.h"
#include "WarehouseTestSupport.h"

#include "BaseFolder.h"
#include "CancelableProgress.h"
#include "HttpUtil.h"
#include "MyInStorage2.h"
#include "SelectArea.h"
#include "StationPages.h"

#include "PythonRun.h"
#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace stationtest;
using namespace warehousetest;
using velmor::test::FakeCloud;
using velmor::test::FakeOrderStore;
using velmor::test::FakePack;

namespace {

// The two packing routes are counted on the platform fake and the report route on the gateway
// fake. cleanup() takes the route fault off these three, so a test that faults another route with
// setRouteFault() has to add it there, or the fault stays on for the tests after it.
const QString storePath = QStringLiteral("/api/torvik/packStore");
const QString packListPath = QStringLiteral("/api/torvik/getPackList");
const QString inboundReport = QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikInboundSync");

// Pack numbers of the packs not chosen yet, from column 1 in row order. The comparisons therefore
// check the row order as well: a pack taken back is expected at the end.
QStringList waiting(QWidget *page)
{
    return column(page, "tableView_Package", 1);
}

// This table mixes packs the back end holds already with packs chosen in the current run. Column 0
// tells them apart: an empty label for a stored pack, 删除 for one that can still be taken back.
QStringList stored(QWidget *page)
{
    return column(page, "tableView_inStorageZone", 1);
}

// The chooser answered as an operator would: the location's radio button, then "确定".
bool chooseLocation(QWidget *page, const QString &location)
{
    // Armed before the click, because the chooser is modal: nothing after click() runs until this
    // answer has closed it.
    whenModalShows<SelectArea>([location](SelectArea *chooser) {
        // A location the chooser does not offer checks no button and the dialog is submitted all
        // the same. The caller learns of it from the comparison of the label at the end.
        for (QRadioButton *radio : chooser->findChildren<QRadioButton *>())
            if (radio->text() == location)
                radio->setChecked(true);
        chooser->findChild<QPushButton *>("btnSubmit")->click();
    });
    child<QPushButton>(page, "btn_selectArea")->click();
    // The label is read at once after the click, with no wait. The result is also true when the
    // label showed this location before the chooser opened.
    return labelText(page, "lineEdit_storageName") == location;
}

// Names sorted by name, not by age. The filter leaves out the journals, whose names end in
// ".json.journal", and a folder that does not exist, as after init(), gives an empty list.
QStringList recordFiles()
{
    return QDir(Velmor::basePath("temp/localInstore")).entryList({"*.json"}, QDir::Files, QDir::Name);
}

// Reads the record file alone and not its journal, so a change shows here only once the page has
// rewritten the file; callers wait for that or change the order first. A file that cannot be read
// or parsed gives an empty list. Numbers are cut to three characters, "DEMO-0002-B01" to "B01", so
// the order can no longer be told from them.
QStringList packsInRecord(const QString &file)
{
    QFile f(Velmor::basePath("temp/localInstore/" + file));
    f.open(QIODevice::ReadOnly);
    QStringList numbers;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value("instorePackes").toArray())
        numbers << v.toObject().value("packNo").toString().right(3);
    return numbers;
}

// Every box while in scope: question boxes (OK and Cancel) get `answer`, the others OK.
class Boxes
{
public:
    // The lambda keeps the pointer and not a copy of the text, so `answer` has to outlive the
    // object; the callers pass string literals.
    explicit Boxes(const char *answer = "btn_OK")
    {
        // The timer goes on firing in the event loop of an open modal box. That is how a box
        // opened inside click() or scan() is answered before that call returns.
        m_timer.setInterval(5);
        // m_timer is the context object and the last member, so it is destroyed first: the lambda
        // cannot run once the two lists are gone.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, answer] {
            auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text is taken before the click, since the click dismisses the box.
            const SeenBox seen = describe(box);
            (seen.cancelVisible ? questions : texts) << seen.text;
            clickButton(box, seen.cancelVisible ? answer : "btn_OK");
        });
        m_timer.start();
    }
    // Texts in the order the boxes opened, sorted by whether a Cancel button was visible. A test
    // that expects no complaint compares `texts` with an empty list, which leaves questions out of
    // account.
    QStringList questions;
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each test or data row. The fake cloud is started once and shared, so a test may
// rely on what init() sets and on nothing an earlier test left behind.
class TestInStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endToEnd();
    void lunderReport();
    void storeFailures_data();
    void storeFailures();
    void requestCanceled_data();
    void requestCanceled();
    void failedReloadAfterStoring();
    void actionsWhileStoring();
    void heartbeatUnderTheQuestion();
    void scanAcrossTheReply_data();
    void scanAcrossTheReply();
    void badScans();
    void continueFromRecord();
    void killedBetweenScans();
    void nextOrderAfterStoring();
    void continueForeignRecord_data();
    void continueForeignRecord();
    void continueBooksPlaceAndTimeAsRead();

private:
    // One state per demo pack in the order B01 to B04: 1 is waiting, 2 is in storage. The default
    // therefore leaves B04 stored by an earlier run, which matters where the Lunder report asks
    // for the whole order.
    void useDemoOrder(const QList<int> &states = {1, 1, 1, 2});
    // The packs the back end holds as stored, whatever the page shows. Tests compare it with
    // stored() to tell a pack chosen on the page from one really booked.
    QStringList storedAtFake() const;

    // One fixture for the whole suite: its request lists, faults and order store carry over from
    // test to test unless init() or cleanup() resets them.
    CloudFixture m_cloud;
};

// What is set up here lasts for the whole suite: the fakes, the report routes on the gateway and
// the user configuration with its one storage location.
void TestInStorage::initTestCase()
{
    QVERIFY(m_cloud.start());
    m_cloud.cloud->serveReporting(m_cloud.gateway);
    const QString users = Velmor::basePath("Config/UserConfig.ini");
    // QFile creates a file but not its folder, so the folder has to exist before the open below.
    QDir().mkpath(QFileInfo(users).path());
    QFile ini(users);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Defines A区01-002, the location the tests pick in the chooser. Renaming it here without
    // changing the chooseLocation() calls would leave no radio button to check.
    ini.write("[StorageArea1]\nstorageName=A区01-002\nstatus=true\n\n[StorageSort]\nAreas=A\nSortOrder_A=A区01-002\n");
    // Closed first, so that the text is on disk before the configuration is pointed at the file.
    ini.close();
    CommonConfig::instance()->setUserCfgPath(users);
}

// Brings back the state a test may count on: no recorded requests, no record files, the report
// option off, logged in to back end 0, and the demo order with B04 in storage.
void TestInStorage::init()
{
    // Tests compare exact numbers of requests, so the lists start empty. The login further down is
    // recorded after this, which does no harm because the tests count by route.
    m_cloud.platform.clearRequests();
    m_cloud.gateway.clearRequests();
    // Tests count the record files and take the first one, so a file left by an earlier test would
    // be mistaken for their own.
    QDir(Velmor::basePath("temp/localInstore")).removeRecursively();
    // The configuration is one shared object, and the tests that switch the report on do not
    // switch it off. Without this reset the next click on 确认入库 would open a question the test does
    // not expect.
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    functions.IsReturnReportAssist = false;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    QVERIFY(useBackEnd(m_cloud, 0));
    useDemoOrder();
}

// Runs after a failed test too, so a comparison that stops a test early does not leave its faults
// to the next one.
void TestInStorage::cleanup()
{
    // Two kinds of fault are in use and each needs its own reset: setRouteFault() on the cloud
    // makes a route answer wrongly, while addFault() on the platform, cleared below, holds the
    // reply back.
    for (const QString &path : {storePath, packListPath, inboundReport})
        m_cloud.cloud->setRouteFault(path, FakeCloud::PackingFault::None);
    m_cloud.platform.clearFaults();
    // storeFailures() shortens the time-outs to 400 ms for the whole process; later tests would
    // otherwise run with them.
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
}

// Empties the fake's store and fills it again. A page already open keeps its rows until its next
// request for the order, and recorded requests stay, so a test that calls this halfway clears them
// itself.
void TestInStorage::useDemoOrder(const QList<int> &states)
{
    FakeOrderStore &store = m_cloud.cloud->store();
    store.clear();
    for (const QJsonObject &header : FakeOrderStore::demoOrderHeaders())
        store.putOrder(header);
    QList<FakePack> packs = FakeOrderStore::demoPacks();
    // A pack beyond the end of `states` is waiting: with {1, 1, 1, 2} the fourth pack, B04, is
    // stored and a fifth would get state 1.
    for (int i = 0; i < packs.size(); ++i) {
        packs[i].packState = states.value(i, 1);
        store.putPack(packs.at(i));
    }
    // A waiting pack of a second order. It is scanned as a stranger while DEMO-0002 still has
    // packs waiting, and as the start of the next order once that one is finished.
    FakePack other;
    other.orderNo = "DEMO-0001";
    other.packNo = "DEMO-0001-B01";
    other.packID = "DEMO-0001-P01";
    other.packState = 1;
    store.putPack(other);
}

// Looks at DEMO-0002 alone and gives the last three characters, so "B04" is in the result from the
// start wherever the default states are used.
QStringList TestInStorage::storedAtFake() const
{
    QStringList numbers;
    for (const FakePack &p : m_cloud.cloud->store().packs("DEMO-0002"))
        if (p.packState == 2)
            numbers << p.packNo.right(3);
    return numbers;
}

// One page taken through a whole run. The steps build on each other: row numbers and expected
// lists further down depend on the packs chosen and taken back before.
void TestInStorage::endToEnd()
{
    MyInStorage2 page;
    page.show();

    // The order number loads the order: B04 is in storage already.
    scan(&page, "DEMO-0002");
    // The waiting packs come in the order's own list order; later expectations about the last row
    // start from here.
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03"}));
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04"}));
    QCOMPARE(column(&page, "tableView_inStorageZone", 0), QStringList({""})); // no button on a stored pack
    QCOMPARE(labelText(&page, "label_pkgInstorageCount"), QStringLiteral("1"));
    QCOMPARE(labelText(&page, "label_noInstorage"), QStringLiteral("3"));
    QCOMPARE(labelText(&page, "label_InStroageTotal"), QStringLiteral("3"));
    QCOMPARE(CommonConfig::instance()->getCurInstorageOrderNo(), QStringLiteral("DEMO-0002"));
    // The button stays disabled although B04 is in the lower table: a pack stored earlier does not
    // count as chosen.
    QVERIFY(!child<QPushButton>(&page, "btn_comPacakage")->isEnabled());

    // No location yet: the pack stays where it is.
    {
        Boxes boxes;
        scan(&page, "DEMO-0002-B01");
        QCOMPARE(boxes.texts, QStringList({"您当前未选中仓位,请选择!"}));
    }
    QCOMPARE(waiting(&page).size(), 3);

    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002-B01");
    // The chosen pack goes behind the rows already there, which is why the next checks read the
    // last value of each column.
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B01"}));
    QCOMPARE(column(&page, "tableView_inStorageZone", 4).last(), QStringLiteral("A区01-002"));
    // The text has to parse in exactly this format: fromString() gives an invalid time for an
    // empty or differently written one.
    QVERIFY(QDateTime::fromString(column(&page, "tableView_inStorageZone", 7).last(), "yyyy-MM-dd HH:mm:ss").isValid());
    QCOMPARE(column(&page, "tableView_inStorageZone", 6).last(), QStringLiteral("演示用户"));
    QVERIFY(child<QPushButton>(&page, "btn_comPacakage")->isEnabled());

    // Scanned again, the current order again, another order's pack.
    const auto toastOf = [&page](const QString &code) {
        // Older toasts are dropped first, so the list holds just what this one scan brought up.
        dropToasts(&page);
        scan(&page, code);
        return toastTexts(&page);
    };
    QCOMPARE(toastOf("DEMO-0002-B01"), QStringList({"包装已扫描，请不要重复扫描!"}));
    // The number of the order already open is taken quietly: no toast, and the rows stay.
    QCOMPARE(toastOf("DEMO-0002"), QStringList());
    // Refused because DEMO-0002 still has packs to store. nextOrderAfterStoring() scans the same
    // code with none left waiting, and there it opens the next order.
    QCOMPARE(toastOf("DEMO-0001-B01"), QStringList({"包装不属于此订单，请稍后扫描。"}));

    // Taken back with its own row's button: the location stays shown, the time goes.
    child<QTableView>(&page, "tableView_inStorageZone")->setCurrentIndex(model(&page, "tableView_inStorageZone")->index(0, 1));
    // The current row was just set to row 0, while the button clicked is that of row 1. B01 has to
    // go back, so a handler that went by the current row instead of the clicked one would fail
    // here.
    clickRowButton(&page, "tableView_inStorageZone", 1);
    QTRY_COMPARE(stored(&page), QStringList({"DEMO-0002-B04"}));
    // The pack returns to the end of the waiting list and not to its old place: the list is now
    // B02, B03, B01.
    QCOMPARE(waiting(&page).last(), QStringLiteral("DEMO-0002-B01"));
    QCOMPARE(column(&page, "tableView_Package", 4).last(), QStringLiteral("A区01-002"));
    // Only B04 is left in the table, stored earlier, so there is nothing to confirm.
    QVERIFY(!child<QPushButton>(&page, "btn_comPacakage")->isEnabled());

    // Chosen by a waiting row's own button, and by a scan.
    clickRowButton(&page, "tableView_Package", 2);
    // Row 2 was B01, placed behind B02 and B03 when it was taken back.
    QTRY_COMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B01"}));
    scan(&page, "DEMO-0002-B02");
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B03"}));

    // The record, folded in when the page falls idle, read by Python.
    QCOMPARE(recordFiles().size(), 1);
    QVERIFY2(recordFiles().first().endsWith("_DEMO-0002.json"), qPrintable(recordFiles().join(',')));
    // The file is read without its journal, so this waits up to ten seconds for the page to fall
    // idle and rewrite it. B04 is in the record although it was stored before the run, and B01,
    // chosen twice, appears once.
    QTRY_COMPARE_WITH_TIMEOUT(packsInRecord(recordFiles().first()), QStringList({"B04", "B01", "B02"}), 10000);
    QByteArray printed;
    QString error;
    // A parser other than Qt's reads the file as UTF-8, so a wrong encoding of the Chinese
    // location names would show up. The path goes in as an argument, which spares quoting it
    // inside the script.
    QVERIFY2(velmor::test::runPython({"-c", "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                                            "print(d['instoreOrderNo'], [(p['packNo'][-3:], p['storeArea'], p['packState']) "
                                            "for p in d['instorePackes']])",
                                      Velmor::basePath("temp/localInstore/" + recordFiles().first())},
                                     {}, &printed, &error),
             qPrintable(error));
    // B04 keeps the location it was stored at and state 2. The chosen packs still have state 1:
    // choosing a pack on the page does not mark it as stored.
    QCOMPARE(QString::fromUtf8(printed).trimmed(),
             QStringLiteral("DEMO-0002 [('B04', 'A区01-001', 2), ('B01', 'A区01-002', 1), ('B02', 'A区01-002', 1)]"));

    // "确认入库" sends the chosen packs with the location; the reload shows them stored.
    dropToasts(&page);
    // click() returns after the store request and the reload are over, so the checks below need no
    // waiting.
    child<QPushButton>(&page, "btn_comPacakage")->click();
    const QList<velmor::test::RecordedRequest> requests = m_cloud.platform.requests(storePath);
    QCOMPARE(requests.size(), 1);
    const QJsonArray list = requests.first().json().value("storeList").toArray();
    // Both chosen packs travel in a single request; B04 is left out because it is in storage
    // already.
    QCOMPARE(list.size(), 2);
    for (const QJsonValue &v : list) {
        QCOMPARE(v.toObject().value("storeArea").toString(), QStringLiteral("A区01-002"));
        QVERIFY(!v.toObject().value("storeDate").toString().isEmpty());
    }
    QCOMPARE(storedAtFake(), QStringList({"B01", "B02", "B04"}));
    // The reload builds the table anew in the order's list order, B01, B02, B04; before the click
    // it was B04, B01, B02 in the order of choosing.
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B04"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B03"}));
    QVERIFY(toastTexts(&page).contains(QStringLiteral("入库成功。")));
    QVERIFY(!child<QPushButton>(&page, "btn_comPacakage")->isEnabled());

    // The change of order announces the saved record and empties the page.
    dropToasts(&page);
    child<QPushButton>(&page, "btn_changeOrder")->click();
    QCOMPARE(toastTexts(&page), QStringList({"入库记录已保存在本地localInstore目录。"}));
    QCOMPARE(waiting(&page), QStringList());
    QCOMPARE(stored(&page), QStringList());
    // The location outlasts the change of order, so the operator can go on with the next order at
    // the same place.
    QCOMPARE(labelText(&page, "lineEdit_storageName"), QStringLiteral("A区01-002"));
}

// Three clicks on 确认入库 with the report option on: OK with an incomplete order, Cancel, and OK with
// the whole order chosen in this run.
void TestInStorage::lunderReport()
{
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    MyInStorage2 page;
    page.show();
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002-B01"); // loads the order, then chooses the pack

    // B04 was stored in an earlier run: OK asks for every pack and refuses.
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B01"}));
    {
        Boxes boxes("btn_OK");
        child<QPushButton>(&page, "btn_comPacakage")->click();
        QCOMPARE(boxes.questions, QStringList({"是否回传数据到Lunder?"}));
        QCOMPARE(boxes.texts, QStringList({"勾选了Lunder数据返回需要全部包入库！"}));
    }
    // The refusal comes before anything is sent: neither the platform nor the gateway has seen a
    // request.
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 0);
    QCOMPARE(m_cloud.gateway.requests(inboundReport).size(), 0);
    // Cancel stores without a report.
    {
        Boxes boxes("btn_Cancel");
        child<QPushButton>(&page, "btn_comPacakage")->click();
        QCOMPARE(boxes.questions.size(), 1);
    }
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 1);
    QCOMPARE(m_cloud.gateway.requests(inboundReport).size(), 0);
    QCOMPARE(storedAtFake(), QStringList({"B01", "B04"}));

    // A whole order chosen: OK reports every pack once, then stores.
    child<QPushButton>(&page, "btn_changeOrder")->click();
    // The store is refilled while the page is empty, so the scan of the order number below loads
    // the new states. B04 is waiting this time and can be chosen with the others, which the report
    // asks for.
    useDemoOrder({1, 1, 1, 1});
    // The store request from the Cancel case is still on the list; it is cleared before the second
    // half.
    m_cloud.platform.clearRequests();
    // The order number comes first, so that the packs are already waiting when their codes arrive.
    for (const char *code : {"DEMO-0002", "DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"})
        scan(&page, code);
    {
        Boxes boxes("btn_OK");
        child<QPushButton>(&page, "btn_comPacakage")->click();
        QCOMPARE(boxes.texts, QStringList());
    }
    const QList<velmor::test::RecordedRequest> reports = m_cloud.gateway.requests(inboundReport);
    QCOMPARE(reports.size(), 1);
    const QJsonObject report = reports.first().json();
    QCOMPARE(report.value("orderNo").toString(), QStringLiteral("DEMO-0002"));
    QCOMPARE(report.value("packInfoList").toArray().size(), 4);
    const QJsonObject first = report.value("packInfoList").toArray().first().toObject();
    QCOMPARE(first.value("operationType").toString(), QStringLiteral("入库"));
    QCOMPARE(first.value("num").toInt(), 2);
    QCOMPARE(storedAtFake(), QStringList({"B01", "B02", "B03", "B04"}));
}

// `text` is the beginning of the expected box. Only the refusal has a known ending, the message
// given by the fake; for HTML and the time-out the test fixes the part before the comma and leaves
// the detail open.
void TestInStorage::storeFailures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << int(FakeCloud::PackingFault::Refuse) << "包裹入库失败，仓库已满";
    QTest::newRow("HTML") << int(FakeCloud::PackingFault::NonJson) << "包裹入库失败，";
    QTest::newRow("time-out") << int(FakeCloud::PackingFault::Stall) << "包裹入库失败，";
}

void TestInStorage::storeFailures()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    // All four packs waiting, so that all can be chosen in this run and the report is not refused
    // as in lunderReport().
    useDemoOrder({1, 1, 1, 1});
    MyInStorage2 page;
    page.show();
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    for (const char *code : {"DEMO-0002", "DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"})
        scan(&page, code);

    // Set after the order is loaded, so the short limit applies from the confirmation on. It makes
    // the stalled row end after 400 ms instead of the normal time-out.
    dbg::HttpUtil::setTimeoutsForTest(400, 400);
    // The message is handed over for each row, but only the refusal is expected to show it.
    m_cloud.cloud->setRouteFault(storePath, FakeCloud::PackingFault(fault), QStringLiteral("仓库已满"));
    {
        Boxes boxes("btn_OK");
        child<QPushButton>(&page, "btn_comPacakage")->click();
        // One question, whether to report, and one message, the failed store.
        QCOMPARE(boxes.questions.size(), 1);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().startsWith(text), qPrintable(boxes.texts.first()));
    }
    // Nothing changed: the packs are still chosen, none is stored at the fake.
    QCOMPARE(stored(&page).size(), 4);
    // The 删除 label in each row shows that the packs still count as chosen; after the successful
    // retry the same column is empty.
    QCOMPARE(column(&page, "tableView_inStorageZone", 0), QStringList({"删除", "删除", "删除", "删除"}));
    QVERIFY(child<QPushButton>(&page, "btn_comPacakage")->isEnabled());
    QCOMPARE(storedAtFake(), QStringList());
    // The report goes out before the store request, so it has arrived although the storing failed.
    // The retry below must not send it again.
    QCOMPARE(m_cloud.gateway.requests(inboundReport).size(), 1);

    // The retry stores; the packs already reported are not reported again.
    m_cloud.cloud->setRouteFault(storePath, FakeCloud::PackingFault::None);
    {
        Boxes boxes("btn_OK");
        child<QPushButton>(&page, "btn_comPacakage")->click();
        QCOMPARE(boxes.texts, QStringList());
    }
    // Still one: the page remembers which packs it has reported, even though the operator answers
    // OK again.
    QCOMPARE(m_cloud.gateway.requests(inboundReport).size(), 1);
    QCOMPARE(storedAtFake(), QStringList({"B01", "B02", "B03", "B04"}));
    QCOMPARE(stored(&page).size(), 4);
    QCOMPARE(column(&page, "tableView_inStorageZone", 0), QStringList({"", "", "", ""}));
}

// A canceled load has changed nothing and is simply called canceled. A canceled store leaves the
// outcome open, because the server may have booked the packs before the answer was given up, so
// its text is a different one.
void TestInStorage::requestCanceled_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("box");
    QTest::newRow("order scanned") << packListPath << "获取包裹信息失败，已取消";
    // The server may have booked it: the packs stay chosen and the next 确认入库 settles it.
    QTest::newRow("storing") << storePath << "包裹入库失败，" + CancelableProgress::unsettledText();
}

// A request of a scan or of 确认入库 that never gets an answer: the progress box with its 取消
// shows, 取消 refuses the action at once, saying why, and nothing changes; the action again
// goes through, booking once.
void TestInStorage::requestCanceled()
{
    QFETCH(QString, route);
    QFETCH(QString, box);
    const bool storing = route == storePath;
    // With all four packs waiting, the fake's stored list starts empty and any booking shows at
    // once.
    useDemoOrder({1, 1, 1, 1});
    MyInStorage2 page;
    page.show();
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    const QStringList packs{"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"};
    // For the storing row the order is loaded and its packs chosen before the fault is set, so the
    // action under test is the one that stalls.
    if (storing) {
        scan(&page, "DEMO-0002");
        for (const QString &code : packs)
            scan(&page, code);
    }
    // The same action is run twice, first against the stalled route and then as the retry, so both
    // runs take the same path through the page.
    const auto act = [&] {
        if (storing)
            QTest::mouseClick(child<QPushButton>(&page, "btn_comPacakage"), Qt::LeftButton);
        else
            scan(&page, "DEMO-0002");
    };
    m_cloud.platform.addFault(route, {velmor::test::FakeFault::Stall, 0, 0});
    QString cancelText;
    // The callback runs while the page is waiting for the reply, the one moment when the progress
    // box can be found and clicked.
    m_cloud.platform.whenRequestArrives(route, [&] {
        QPushButton *cancel = nullptr;
        // Without a progress box nothing is clicked and cancelText stays empty, so the comparison
        // further down reports the failure.
        if (!widgets::shownProgress(&cancel) || !cancel)
            return;
        cancelText = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    {
        Boxes boxes;
        QElapsedTimer run;
        run.start();
        act();
        // The clock only catches a wait that goes on too long; that 取消 ended the request is shown
        // by the text of the box in the next check.
        QVERIFY2(run.elapsed() < 60000, qPrintable(QString::number(run.elapsed())));
        QCOMPARE(boxes.texts, QStringList{box});
    }
    // The stall has to go before the second run, which is expected to succeed.
    m_cloud.platform.clearFaults();
    QCOMPARE(cancelText, QStringLiteral("取消"));
    QVERIFY(!widgets::shownProgress());
    QCOMPARE(storedAtFake(), QStringList());
    // A canceled store keeps the four packs chosen and ready for the retry; a canceled load leaves
    // the page as empty as it was.
    QCOMPARE(stored(&page), storing ? packs : QStringList());
    QCOMPARE(waiting(&page), QStringList());

    {
        Boxes boxes;
        act();
        QCOMPARE(boxes.texts, QStringList());
    }
    // The canceled request and the retry. Only the second was answered, and the packs are booked
    // once.
    QCOMPARE(m_cloud.platform.requests(route).size(), 2);
    if (storing)
        QCOMPARE(storedAtFake(), QStringList({"B01", "B02", "B03", "B04"}));
    else
        QCOMPARE(waiting(&page), packs);
}

// While the store request is out the page takes no other action: 确认入库 clicked again and
// 切换订单 do nothing, and a pack scanned meanwhile is chosen after the reply.
void TestInStorage::actionsWhileStoring()
{
    useDemoOrder({1, 1, 1, 1});
    MyInStorage2 page;
    page.show();
    // The clicks below are real mouse events on the widgets, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002");
    scan(&page, "DEMO-0002-B01");
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B01"}));

    // The reply is held for 600 ms, which leaves the request open while the callback tries the
    // three other actions.
    m_cloud.platform.addFault(storePath, {velmor::test::FakeFault::Delay, 600, 0});
    auto *confirm = child<QPushButton>(&page, "btn_comPacakage");
    // The lambda captures locals by reference; it runs inside the click below, while they are all
    // still alive.
    m_cloud.platform.whenRequestArrives(storePath, [&] {
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&page, "btn_changeOrder"), Qt::LeftButton);
        scan(&page, "DEMO-0002-B02");
    });
    QTest::mouseClick(confirm, Qt::LeftButton);
    // One request after two clicks on 确认入库: the one made during the wait was not kept for later.
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 1);
    QCOMPARE(storedAtFake(), QStringList({"B01"}));
    // The held scan chose B02 for the next store; the order stayed.
    QTRY_COMPARE(stored(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B03", "DEMO-0002-B04"}));
    // Checked again after the held scan: it chose B02 but did not send it.
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 1);
}

// The heartbeat stalls while 确认入库's question is open: the beat waits for the action, the
// operator answers and repeats 确认入库 while the beat is out, and the packs are stored once.
void TestInStorage::heartbeatUnderTheQuestion()
{
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    // The option is on so that the click opens a question, the situation this test needs. Only two
    // of the four packs are chosen, but StalledHeartbeat answers questions with Cancel, which
    // stores without a report and so does not ask for the whole order.
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    useDemoOrder({1, 1, 1, 1});
    // The window gets its inbound page from this factory, so it is registered before the tab is
    // opened; findChild() below then finds the page it made.
    station::registerStationPage(station::InStoragePage, [] { return new MyInStorage2; });
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());
    w.settabMenuCurrentIndex(station::InStoragePage);
    auto *page = w.findChild<MyInStorage2 *>();
    QVERIFY(page);
    QVERIFY(chooseLocation(page, QStringLiteral("A区01-002")));
    scan(page, "DEMO-0002");
    scan(page, "DEMO-0002-B01");
    scan(page, "DEMO-0002-B02");
    QCOMPARE(stored(page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02"}));

    auto *confirm = child<QPushButton>(page, "btn_comPacakage");
    // Made after the scans, because its constructor clears the recorded requests and speeds the
    // beat up to 20 ms. It is declared after the window and so destroyed before it, which its
    // destructor needs to stop the window's timer.
    StalledHeartbeat heartbeat(w, m_cloud.platform, [confirm] { QTest::mouseClick(confirm, Qt::LeftButton); });
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The boxes are answered on a 150 ms timer and the beat is due every 20 ms, so about seven
    // beats could have gone out in one such interval. None did, which shows that the beat waits
    // for the action.
    QCOMPARE(heartbeat.beatsWhileAsked, 0);
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 1);
    // The beat goes out once the action is over; its stall runs out while the operator acts.
    QVERIFY(heartbeat.waitForBeat());
    // The second click, made inside the beat's wait, has sent no further store request.
    QCOMPARE(m_cloud.platform.requests(storePath).size(), 1);
    QCOMPARE(storedAtFake(), QStringList({"B01", "B02"}));
    QCOMPARE(waiting(page), QStringList({"DEMO-0002-B03", "DEMO-0002-B04"}));
    QCOMPARE(stored(page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02"}));
}

// The two gaps place the reply differently within the code. At 10 ms a few keys come before it and
// the rest follow quickly; at 120 ms only the first key is ahead and the typing goes on for well
// over a second.
void TestInStorage::scanAcrossTheReply_data()
{
    QTest::addColumn<int>("keyGapMs");
    QTest::newRow("scanner, 10 ms a key") << 10;
    QTest::newRow("by hand, 120 ms a key") << 120;
}

// A pack's code typed as the order's packs arrive, at either speed: handled once, whole, after
// the order; no box.
void TestInStorage::scanAcrossTheReply()
{
    QFETCH(int, keyGapMs);
    useDemoOrder({1, 1, 1, 1});
    MyInStorage2 page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    // Typing starts 20 ms before the reply is due, at 280 ms, so the first key falls into the wait
    // and the last ones behind it.
    const int delayMs = 300;
    m_cloud.platform.addFault(packListPath, {velmor::test::FakeFault::Delay, delayMs, 0});
    auto *entry = child<QLineEdit>(&page, "scanEnter");
    const QString code = QStringLiteral("DEMO-0002-B01");
    m_cloud.platform.whenRequestArrives(packListPath, [&] {
        // One round more than the code has characters; the extra round is the Return key. With 13
        // characters the Return comes at 280 + 13 * 10 = 410 ms for the scanner and at 280 + 13 *
        // 120 = 1840 ms by hand.
        for (int i = 0; i <= code.size(); ++i) {
            // The line edit is the context object, so keys still outstanding are dropped if it is
            // destroyed. The code is captured by value, because the timers fire after this
            // callback has returned.
            QTimer::singleShot(delayMs - 20 + i * keyGapMs, entry, [entry, code, i] {
                if (i < code.size())
                    QTest::keyClick(entry, code.at(i).toLatin1());
                else
                    QTest::keyClick(entry, Qt::Key_Return);
            });
        }
    });
    Boxes boxes;
    scan(&page, "DEMO-0002");
    // The limit of five seconds leaves room for the slow row, whose Return is sent after nearly
    // two.
    QTRY_COMPARE_WITH_TIMEOUT(stored(&page), QStringList({code}), 5000);
    // Time for a second handling of the same code to show itself; the list is then compared once
    // more.
    QTest::qWait(2 * keyGapMs);
    QCOMPARE(stored(&page), QStringList({code}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"}));
    // No characters are left over from the part typed before the reply.
    QCOMPARE(entry->text(), QString());
    QCOMPARE(boxes.texts + boxes.questions, QStringList());
    // One request for the order alone: the pack's code was not taken for another order and looked
    // up.
    QCOMPARE(m_cloud.platform.requests(packListPath).size(), 1);
}

void TestInStorage::failedReloadAfterStoring()
{
    MyInStorage2 page;
    page.show();
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002");
    scan(&page, "DEMO-0002-B01");
    // Set after the order is loaded, so the request it hits is the reload that follows the
    // storing.
    m_cloud.cloud->setRouteFault(packListPath, FakeCloud::PackingFault::Refuse, QStringLiteral("服务维护"));
    {
        Boxes boxes;
        child<QPushButton>(&page, "btn_comPacakage")->click();
        QCOMPARE(boxes.texts, QStringList({"获取包裹信息失败，服务维护"}));
    }
    // The storing itself went through: the box reports the failed reload, not a failed booking.
    QCOMPARE(storedAtFake(), QStringList({"B01", "B04"}));
    // The rows left point at packs that are still held: they can be chosen and stored.
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02", "DEMO-0002-B03"}));
    m_cloud.cloud->setRouteFault(packListPath, FakeCloud::PackingFault::None);
    scan(&page, "DEMO-0002-B02");
    // B01 and B04 are gone from the table after the failed reload, so B02 stands there alone.
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B02"}));
    child<QPushButton>(&page, "btn_comPacakage")->click();
    // The second confirmation adds B02 to what was booked before, and its reload works again.
    QCOMPARE(storedAtFake(), QStringList({"B01", "B02", "B04"}));
}

void TestInStorage::badScans()
{
    MyInStorage2 page;
    page.show();
    {
        // No order is open here, so a code is looked up at the back end as an order or pack number
        // and a failure comes as a box. The empty scan gets a text of its own.
        Boxes boxes;
        scan(&page, "NO-SUCH-ORDER");
        QTest::keyClick(child<QLineEdit>(&page, "scanEnter"), Qt::Key_Return); // empty
        scanPasted(&page, QString(10000, QLatin1Char('9')));
        // The texts are compared whole: the 10,000 digits come back in the message uncut.
        QCOMPARE(boxes.texts, QStringList({"获取包裹信息失败，未找到订单或包：NO-SUCH-ORDER", "请输入或者扫入包装条码",
                                           "获取包裹信息失败，未找到订单或包：" + QString(10000, QLatin1Char('9'))}));
    }
    QCOMPARE(waiting(&page), QStringList());
    // An order that could not be loaded leaves no record file behind.
    QCOMPARE(recordFiles(), QStringList());
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002");
    dropToasts(&page);
    scanPasted(&page, QString(10000, QLatin1Char('9')));
    // With an order open the same code gives a toast instead of a box, and the waiting packs stay.
    QCOMPARE(toastTexts(&page), QStringList({"包装不属于此订单，请稍后扫描。"}));
    QCOMPARE(waiting(&page).size(), 3);
    QCOMPARE(child<QLineEdit>(&page, "scanEnter")->text(), QString());
}

void TestInStorage::continueFromRecord()
{
    QString recordFile;
    QStringList times;
    {
        // The inner scope destroys the first page before the second one opens its record. B03 is
        // scanned before B01, against the list order, so that the continued run can show that the
        // order of scanning is kept.
        MyInStorage2 page;
        page.show();
        QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
        scan(&page, "DEMO-0002");
        scan(&page, "DEMO-0002-B03");
        scan(&page, "DEMO-0002-B01");
        // Taken from the first page and compared with the second: the times must come from the
        // record and not from the moment of continuing.
        times = column(&page, "tableView_inStorageZone", 7);
        recordFile = Velmor::basePath("temp/localInstore/" + recordFiles().first());
    } // closed without "确认入库"

    MyInStorage2 page;
    page.show();
    whenModalShows<QFileDialog>([recordFile](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, recordFile);
    });
    child<QPushButton>(&page, "btn_continueInstore")->click();
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B03", "DEMO-0002-B01"}));
    QCOMPARE(column(&page, "tableView_inStorageZone", 7), times);
    // The first row is B04, stored earlier at a place of its own, so it is skipped.
    QCOMPARE(column(&page, "tableView_inStorageZone", 4).mid(1), QStringList({"A区01-002", "A区01-002"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02"}));
    QVERIFY(child<QPushButton>(&page, "btn_comPacakage")->isEnabled());
    // The page is not told the location; the record carries it for each pack.
    child<QPushButton>(&page, "btn_comPacakage")->click();
    QCOMPARE(m_cloud.platform.requests(storePath).last().json().value("storeList").toArray().first().toObject()
                 .value("storeArea").toString(),
             QStringLiteral("A区01-002"));
    QCOMPARE(storedAtFake(), QStringList({"B01", "B03", "B04"}));
}

// The counterpart of continueFromRecord() for a process that had no chance to close its record:
// the confirmed scans have to come back from what was on disk at the kill.
void TestInStorage::killedBetweenScans()
{
    const QStringList confirmed = scanInChildThenKill("in", m_cloud.platform.baseUrl(), "DEMO-0002",
                                                      {"DEMO-0002-B02", "DEMO-0002-B01"});
    // The helper returns an empty list when the child never got ready or ended early, so this
    // check also tells that the child ran.
    QCOMPARE(confirmed.size(), 2);
    QCOMPARE(recordFiles().size(), 1);
    const QString recordFile = Velmor::basePath("temp/localInstore/" + recordFiles().first());

    MyInStorage2 page;
    page.show();
    QStringList listed;
    whenModalShows<QFileDialog>([recordFile, &listed](QFileDialog *dialog) {
        // Read before the file is picked, because picking it closes the dialog. `listed` is
        // captured by reference and outlives the click that runs this.
        listed = listedFiles(dialog);
        velmor::test::pickInFileDialog(dialog, recordFile);
    });
    child<QPushButton>(&page, "btn_continueInstore")->click();
    QCOMPARE(listed, QStringList{QFileInfo(recordFile).fileName()}); // the filter shows the records
    // Every confirmed pack is chosen again, with its location and time.
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B02", "DEMO-0002-B01"}));
    // Builds "number time" from each row, the form in which the child's confirmations were
    // collected, so the two lists can be compared directly. The loop starts at 1 because row 0 is
    // B04, which the child never scanned.
    QStringList rows;
    for (int row = 1; row < 3; ++row)
        rows << column(&page, "tableView_inStorageZone", 1).at(row) + QLatin1Char(' ')
                + column(&page, "tableView_inStorageZone", 7).at(row);
    QCOMPARE(rows, confirmed);
    QCOMPARE(column(&page, "tableView_inStorageZone", 4).mid(1), QStringList({"A区01-002", "A区01-002"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B03"}));
}

// Every pack of one order stored, then the next order's pack scanned without 切换订单: the
// next order gets a record of its own; the first order's record stays as it was.
void TestInStorage::nextOrderAfterStoring()
{
    MyInStorage2 page;
    page.show();
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    scan(&page, "DEMO-0002");
    for (const char *pack : {"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03"})
        scan(&page, QLatin1String(pack));
    child<QPushButton>(&page, "btn_comPacakage")->click();
    // B04 was in storage already, so storing the other three leaves nothing waiting; that is what
    // lets the next order's pack in below.
    QCOMPARE(waiting(&page), QStringList());
    QCOMPARE(recordFiles().size(), 1);
    // Kept by name, because the folder's list may put the second record before this one.
    const QString first = recordFiles().first();
    // The reload wrote every stored pack again, in the order's list order.
    const QStringList all{"B01", "B02", "B03", "B04"};
    QTRY_COMPARE_WITH_TIMEOUT(packsInRecord(first), all, 10000);

    Boxes boxes;
    scan(&page, "DEMO-0001-B01");
    QCOMPARE(boxes.texts, QStringList());
    // The one scan loads the new order and chooses the pack as well, since the location is still
    // set from the first order.
    QCOMPARE(stored(&page), QStringList({"DEMO-0001-B01"}));
    QCOMPARE(recordFiles().size(), 2);
    // The files are sorted by name: with equal beginnings "_DEMO-0001" comes before "_DEMO-0002".
    // The new record is therefore whichever is not the first one.
    QString second = recordFiles().at(0) == first ? recordFiles().at(1) : recordFiles().at(0);
    QVERIFY2(second.endsWith("_DEMO-0001.json"), qPrintable(second));
    // Read without waiting: a new record is written to its file together with its first entry.
    QCOMPARE(packsInRecord(second), QStringList({"B01"}));
    QCOMPARE(packsInRecord(first), all);

    // Taken back and chosen again: the new order's record follows, with no complaint.
    clickRowButton(&page, "tableView_inStorageZone", 0);
    QTRY_COMPARE(waiting(&page), QStringList({"DEMO-0001-B01"}));
    scan(&page, "DEMO-0001-B01");
    QCOMPARE(boxes.texts, QStringList());
    child<QPushButton>(&page, "btn_changeOrder")->click(); // the record is written whole
    // B01 was written again when it was chosen the second time. Entries are keyed by pack number,
    // so it appears once.
    QCOMPARE(packsInRecord(second), QStringList({"B01"}));
}

// 继续入库 of JSON that is no inbound record: refused as a damaged file, the file unchanged,
// the page empty and still working.
void TestInStorage::continueForeignRecord_data()
{
    // `content` is the record file byte for byte. `journal` is the file beside it, which the test
    // writes only when the row gives one.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("named"); // in the box, when given
    // The rows from here on break one level after the other: the object itself, the order number,
    // the array of packs, a pack, and a field of a pack.
    QTest::newRow("another program's object") << QByteArray(R"({"hello":[1,2,3]})") << QByteArray() << QString();
    QTest::newRow("an array") << QByteArray("[1,2,3]") << QByteArray() << QString();
    QTest::newRow("order number a number") << QByteArray(R"({"instoreOrderNo":2,"instorePackes":[]})") << QByteArray() << QString();
    QTest::newRow("order number empty") << QByteArray(R"({"instoreOrderNo":"","instorePackes":[]})") << QByteArray() << QString();
    QTest::newRow("packs not an array") << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":{}})") << QByteArray() << QString();
    QTest::newRow("packs missing") << QByteArray(R"({"instoreOrderNo":"DEMO-0002"})") << QByteArray() << QString();
    QTest::newRow("pack a number") << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[7]})") << QByteArray() << QString();
    QTest::newRow("pack number a number")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":7}]})") << QByteArray() << QString();
    QTest::newRow("pack state a text")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":"1"}]})") << QByteArray() << QString();
    // A proper record, but of the outbound page: it has neither the order number nor the array an
    // inbound record needs.
    QTest::newRow("an outbound record")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"packNo":"DEMO-0002-B01"}]})") << QByteArray() << QString();
    // A chosen pack is stored where and when the record says: without that it is damaged.
    QTest::newRow("chosen pack without its location")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeDate":"2026-01-01 08:00:00"}]})") << QByteArray() << QString();
    QTest::newRow("chosen pack with an empty location")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"","storeDate":"2026-01-01 08:00:00"}]})") << QByteArray() << QString();
    QTest::newRow("chosen pack without its inbound time")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"A区01-001"}]})") << QByteArray() << QString();
    // The first pack is in order and the second is not. The tables must stay empty all the same: a
    // record is taken whole or refused.
    QTest::newRow("chosen pack with an empty inbound time, after a good one")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"A区01-001","storeDate":"2026-01-01 08:00:00"},{"packNo":"DEMO-0002-B02",)"
                      R"("storeArea":"A区01-001","storeDate":""}]})") << QByteArray() << QString();
    // Two spaces count as no location, like the empty text.
    QTest::newRow("chosen pack with a blank location")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"  ","storeDate":"2026-01-01 08:00:00"}]})") << QByteArray() << QString();
    // Packs of another order, in the record or its journal: applied, they would be stored with
    // this order or dropped in silence.
    QTest::newRow("another order's pack")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0001-B01","packState":1,)"
                      R"("storeArea":"A区01-001","storeDate":"2026-01-01 08:00:00"}]})")
        << QByteArray() << QString();
    // The record file is right by itself; it is refused for what its journal would add.
    QTest::newRow("journal line of another order's pack")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"A区01-001","storeDate":"2026-01-01 08:00:00"}]})")
        << QByteArray(R"({"put":{"packNo":"DEMO-0001-B01","packState":1,"storeArea":"A区01-001",)"
                      R"("storeDate":"2026-01-01 08:00:00"}})" "\n") << QString();
    // The damaged line ends with a line break and a good line follows, so it is not the torn end
    // of a killed run, which would be left out. The whole record is refused.
    QTest::newRow("journal line in the middle that is not JSON")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[]})")
        << QByteArray("{\"put\":{\"packNo\":\"DEMO-0002-B0\n"
                      R"({"put":{"packNo":"DEMO-0002-B01","packState":1,"storeArea":"A区01-001",)"
                      R"("storeDate":"2026-01-01 08:00:00"}})" "\n") << QString();
    // Whatever state the file claims, a pack the order shows waiting is booked where and when
    // the record says: a blank place or a time that is none is refused before anything is.
    const auto b01 = [](const char *state, const char *area, const char *date) {
        // Builds a record with B01 as its only pack. The state goes in without quotes and so
        // becomes a number; place and time go inside quotes unescaped, so escape sequences in them
        // are left to the JSON parser.
        return QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":)") + state
            + R"(,"storeArea":")" + area + R"(","storeDate":")" + date + R"("}]})";
    };
    QTest::newRow("state 2, empty location") << b01("2", "", "") << QByteArray()
                                             << "instorePackes[0] 包DEMO-0002-B01没有库位";
    QTest::newRow("state 5, empty location") << b01("5", "", "2026-01-01 08:00:00") << QByteArray()
                                             << "instorePackes[0] 包DEMO-0002-B01没有库位";
    // The doubled backslash puts the two characters \t into the file, which JSON reads as a tab.
    // The location is therefore space, tab, space, and counts as none.
    QTest::newRow("state 2, spaced location") << b01("2", " \\t ", "2026-01-01 08:00:00") << QByteArray()
                                              << "instorePackes[0] 包DEMO-0002-B01没有库位";
    QTest::newRow("state 5, spaced time") << b01("5", "A区01-001", "   ") << QByteArray()
                                          << "instorePackes[0] 包DEMO-0002-B01的入库时间";
    QTest::newRow("time not a time") << b01("1", "A区01-001", "yesterday") << QByteArray()
                                     << "包DEMO-0002-B01的入库时间“yesterday”不是时间";
    // Written in the right pattern, but month 13, day 45, hour 25 and minute 61 do not exist, so a
    // check of the pattern alone would let it pass.
    QTest::newRow("time out of range") << b01("2", "A区01-001", "2026-13-45 25:61:00") << QByteArray()
                                       << "instorePackes[0] 包DEMO-0002-B01的入库时间";
    // The second entry has the same pack number as the first, which is good. The refusal has to
    // name index 1, the place of the damaged entry, and not that of the pack's first appearance.
    QTest::newRow("a duplicate entry is named by its own index")
        << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":1,)"
                      R"("storeArea":"A区01-001","storeDate":"2026-01-01 08:00:00"},{"packNo":"DEMO-0002-B01",)"
                      R"("packState":2,"storeArea":"","storeDate":"2026-01-01 08:00:00"}]})")
        << QByteArray() << "instorePackes[1] 包DEMO-0002-B01没有库位";
    // Journal lines are counted from 1 in the message, while the record's entries are counted from
    // 0.
    QTest::newRow("a journal line without a place")
        << b01("1", "A区01-001", "2026-01-01 08:00:00")
        << QByteArray(R"({"put":{"packNo":"DEMO-0002-B01","packState":5,"storeArea":" ",)"
                      R"("storeDate":"2026-01-01 08:00:00"}})" "\n")
        << "第1行： 包DEMO-0002-B01没有库位";
}

void TestInStorage::continueForeignRecord()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, journal);
    QFETCH(QString, named);
    const QString file = Velmor::basePath("temp/localInstore/20260101_080000_DEMO-0002.json");
    // init() removed the folder, so it has to be made before the file can be written.
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (!journal.isEmpty()) {
        // The journal is found by its name: the record's full path with ".journal" added.
        QFile j(file + ".journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(journal);
    }
    MyInStorage2 page;
    page.show();
    // Chosen now so that the scans after the refusal can choose a pack; the refusal itself does
    // not depend on it.
    QVERIFY(chooseLocation(&page, QStringLiteral("A区01-002")));
    whenModalShows<QFileDialog>([file](QFileDialog *dialog) { velmor::test::pickInFileDialog(dialog, file); });
    {
        Boxes boxes;
        child<QPushButton>(&page, "btn_continueInstore")->click();
        QCOMPARE(boxes.texts.size(), 1);
        // The box gives the path with the system's own separators, so the expected text is
        // converted the same way.
        QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("本地入库断点记录文件 %1 无法读取：").arg(QDir::toNativeSeparators(file))),
                 qPrintable(boxes.texts.first()));
        QVERIFY2(boxes.texts.first().contains(named), qPrintable(boxes.texts.first()));
    }
    QCOMPARE(waiting(&page), QStringList());
    QCOMPARE(stored(&page), QStringList());
    // Nothing is chosen, so 确认入库 books nothing: the fake's store is as it was.
    {
        // These boxes are only there to answer whatever the click brings up, so that it cannot
        // block; their texts are not compared.
        Boxes boxes;
        child<QPushButton>(&page, "btn_comPacakage")->click();
    }
    QCOMPARE(storedAtFake(), QStringList({"B04"}));
    // The page goes on as after a fresh start; the file was not written to.
    Boxes boxes;
    scan(&page, "DEMO-0002");
    scan(&page, "DEMO-0002-B01");
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B01"}));
    // Leaving the order writes the new record out, so the comparison of the old file below comes
    // after the page has done its writing.
    child<QPushButton>(&page, "btn_changeOrder")->click();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a rewrite with the same meaning but another layout would be
    // noticed too.
    QCOMPARE(f.readAll(), content);
    if (!journal.isEmpty()) {
        QFile j(file + ".journal");
        QVERIFY(j.open(QIODevice::ReadOnly));
        QCOMPARE(j.readAll(), journal);
    }
    // The refused file and the record of the scans just made: the page did not go on writing in
    // the file it had refused.
    QCOMPARE(recordFiles().size(), 2);
}

// A recorded place and time are booked as they were checked, without the spacing around
// them; a torn last journal line is left out.
void TestInStorage::continueBooksPlaceAndTimeAsRead()
{
    const QString file = Velmor::basePath("temp/localInstore/20260101_080000_DEMO-0002.json");
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // State 2 in the file does not count, as the order shows B01 waiting. The \t is a JSON
        // escape inside a raw string, so the place is read with a space before it and a tab behind
        // it, and the time with a space on both sides.
        f.write(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[{"packNo":"DEMO-0002-B01","packState":2,)"
                R"("storeArea":" A区01-001\t","storeDate":" 2026-01-01 10:00:00 "}]})");
        QFile j(file + ".journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        // The first line is complete and ends with a line break. The second stops in the middle of
        // a key without one, as after a kill during the write, so B03 stays waiting.
        j.write(R"({"put":{"packNo":"DEMO-0002-B02","packState":1,"storeArea":"A区01-002",)"
                R"("storeDate":"2026-01-01 10:01:00"}})" "\n"
                R"({"put":{"packNo":"DEMO-0002-B03","packState":1,"storeAr)");
    }
    MyInStorage2 page;
    page.show();
    // No location is chosen on this page, so the places booked below can only come from the
    // record.
    whenModalShows<QFileDialog>([file](QFileDialog *dialog) { velmor::test::pickInFileDialog(dialog, file); });
    child<QPushButton>(&page, "btn_continueInstore")->click();
    QCOMPARE(stored(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B01", "DEMO-0002-B02"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B03"}));
    child<QPushButton>(&page, "btn_comPacakage")->click();
    // Each pack becomes "place|time", and the list is sorted because its order in the request is
    // not what is tested here.
    QStringList booked;
    for (const QJsonValue &v : m_cloud.platform.requests(storePath).last().json().value("storeList").toArray())
        booked << v.toObject().value("storeArea").toString() + '|' + v.toObject().value("storeDate").toString();
    booked.sort();
    // The spacing around B01's place and time is gone, while the space between date and time
    // stays.
    QCOMPARE(booked, QStringList({"A区01-001|2026-01-01 10:00:00", "A区01-002|2026-01-01 10:01:00"}));
}

// Supplies main() with an application object for the widgets. The include below is needed because
// a class with Q_OBJECT is defined in a .cpp: without it the class has no meta-object code to
// link.
QTEST_MAIN(TestInStorage)
#include "tst_instorage.moc"
