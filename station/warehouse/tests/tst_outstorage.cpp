// The outbound page offscreen against the fake cloud: picking orders, scanning as a scanner
// types (keys, then Return), moving packs back, completing, printing the delivery list,
// and the failures of the back ends.
#include "StationPages.h"
#include "FileDialogPick.h"
#include "WarehouseTestSupport.h"

#include "station/import/tests/ListTestSupport.h"

#include "BaseFolder.h"
#include "HttpUtil.h"
#include "MyOutStorage2.h"
#include "NivexaOrderDetailDialog.h"
#include "OrderDetailDialog.h"

#include "FileBytes.h"
#include "PythonRun.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace stationtest;
using namespace warehousetest;
using velmor::test::FakeCloud;
using velmor::test::FakePack;
using velmor::test::readFile;

namespace {

// Type 0 deliveries go to this path and those of the gateway back end to the next one.
// deliveries() picks between them, and cleanup() clears the faults of all three routes.
const QString deliveryPath = QStringLiteral("/api/torvik/packDelivery");
const QString gatewayDelivery = QStringLiteral("/nivexa-webapi/api/torvik/packDelivery");
const QString outboundReport = QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikOutboundSync");

// Only the number and the customer vary. The number is what pickOrders() looks for in the picker,
// and the customer name must turn up again in the printed list.
QJsonObject orderHeader(const QString &no, const QString &customer)
{
    return QJsonObject{{"orderNo", no},         {"orderName", QStringLiteral("订单 ") + no},
                       {"customerName", customer}, {"orderState", 4},
                       {"submitDate", "2026-03-01 08:00:00"}};
}

// Everything a test later checks is derived from n. storedPack("DEMO-0002", 3, 1) gives number
// DEMO-0002-B03, ID DEMO-0002-P03, area A区01-003, quantity 4 and in-storage time 03:00:00. Keep n
// between 1 and 9: the area and the time put fixed zeros in front of it, so 10 would give the
// invalid time 010:00:00.
FakePack storedPack(const QString &orderNo, int n, int packType = 2)
{
    FakePack p;
    p.orderNo = orderNo;
    p.packNo = QStringLiteral("%1-B%2").arg(orderNo).arg(n, 2, 10, QLatin1Char('0'));
    // The ID differs from the number by its letter, so a delivery that sent scanned numbers in
    // place of IDs would fail the comparison in platformEndToEnd().
    p.packID = QStringLiteral("%1-P%2").arg(orderNo).arg(n, 2, 10, QLatin1Char('0'));
    p.packSeq = n;
    p.packType = packType;
    // The state before delivery. A successful completion turns it into 3 in the cloud's store, and
    // a failed one must leave it at 2.
    p.packState = 2;
    p.packQty = n + 1;
    p.storeArea = QStringLiteral("A区01-00%1").arg(n);
    // Each pack of an order gets its own hour, so a pack taken back can be shown to carry its own
    // time and not a neighbour's.
    p.storeDate = QStringLiteral("2026-03-02 0%1:00:00").arg(n);
    p.partItems.append({QStringLiteral("part-%1").arg(n), 1});
    return p;
}

// Pack numbers still to be moved, in row order, so comparing with a list checks the order of the
// rows as well as their content.
QStringList waiting(QWidget *page)
{
    return column(page, "tableView_Panel", 1);
}

// Pack numbers already moved out, in row order, which the tests expect to be the order of the
// moves.
QStringList out(QWidget *page)
{
    return column(page, "tableView_temp", 1);
}

// Answers the next picker by ticking `orders` and confirming.
template <typename Picker>
void pickOrders(const QStringList &orders)
{
    // Must be called before the click that opens the picker, because that click does not return
    // until the modal dialog is closed. The lambda runs after this function has returned, so it
    // holds its own copy of the orders.
    whenModalShows<Picker>([orders](Picker *picker) {
        // The template keyword is needed because Picker is a template parameter and findChild is
        // itself a template. If the model is of another kind, m is null, nothing is ticked and the
        // dialog is still submitted.
        auto *m = qobject_cast<QStandardItemModel *>(picker->template findChild<QTableView *>("tableView__Cloud")->model());
        // Column 2 holds the order number and column 0 the tick. A number that is not listed is
        // passed over silently, so a test notices it only by the packs missing from the waiting
        // table.
        for (int row = 0; m && row < m->rowCount(); ++row)
            if (orders.contains(m->index(row, 2).data().toString()))
                m->item(row, 0)->setCheckState(Qt::Checked);
        picker->template findChild<QPushButton *>("btnSubmit")->click();
    });
}

// Receives the file URLs that would otherwise open a window on the desktop, and keeps them for
// comparison.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, given as a string in initTestCase(), so
    // renaming it breaks the link without a compile error.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() and cleanup() around
// every test and every data row. The cloud fixture lives through the whole run, so a test starts
// clean only because init(), cleanup() and useOrders() reset what the one before it left.
class TestOutStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void platformEndToEnd();
    void heartbeatUnderTheQuestion();
    void badScans();
    void gatewayCompletion();
    // Qt Test pairs a function with its table by the _data suffix, so the two names must change
    // together.
    void deliveryFailures_data();
    void deliveryFailures();
    void newLoadStartsNewRecord();
    void killedBetweenScans();
    void continueDamagedOrCancelled();
    void continueForeignRecord_data();
    void continueForeignRecord();

private:
    void useOrders(const QList<QPair<QString, QString>> &orders, int packsEach);
    QList<QJsonObject> deliveries(int type) const;

    // Shared by all tests: its recorded requests, stored packs and route faults persist until
    // something clears them.
    CloudFixture m_cloud;
    UrlSink m_urls;
};

void TestOutStorage::initTestCase()
{
    // Set before the fixture starts, so that code reading TZ finds the same zone whatever the
    // machine's own setting.
    qputenv("TZ", "Asia/Shanghai");
    // A failure here makes Qt Test skip all the test functions, so none of them has to check that
    // the cloud is up.
    QVERIFY(m_cloud.start());
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
    // Reports are recorded by the same gateway server as the deliveries, which is why
    // gatewayCompletion() reads both from m_cloud.gateway.
    m_cloud.cloud->serveReporting(m_cloud.gateway);
    // The template of the delivery list has to be in place before platformEndToEnd() prints.
    listtest::installTemplate(QStringLiteral("发货清单.xlsx"));
    // Printing opens the report folder through a file URL. The handler catches it, so no file
    // manager appears and the test can compare the URL.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestOutStorage::init()
{
    // Tests count requests from zero, so the ones recorded by earlier tests have to go.
    m_cloud.platform.clearRequests();
    m_cloud.gateway.clearRequests();
    m_urls.urls.clear();
    // Several tests expect an exact number of record files, and a record left by an earlier test
    // would spoil the count.
    QDir(Velmor::basePath("temp/localDelivery")).removeRecursively();
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    // With this flag on, completion first asks a question in a modal box. Tests that do not
    // prepare an answer would hang on it, so it is off unless a test turns it on. The whole
    // configuration is read and written back so that its other settings stay as they are.
    functions.IsReturnReportAssist = false;
    CommonConfig::instance()->setFunctionnalConfig(functions);
}

void TestOutStorage::cleanup()
{
    // cleanup() also runs after a failed check has left a test early, so a fault set by
    // deliveryFailures() cannot reach the next test on the shared cloud.
    for (const QString &path : {deliveryPath, gatewayDelivery, outboundReport})
        m_cloud.cloud->setRouteFault(path, FakeCloud::PackingFault::None);
    // deliveryFailures() cuts the time-outs to 400 ms. Left like that, they would also apply to
    // the ordinary requests of later tests.
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
}

// Replaces the whole content of the store, so call it before the page loads its orders. Afterwards
// the picker can offer only the orders given here, which killedBetweenScans() relies on when it
// expects a single row.
void TestOutStorage::useOrders(const QList<QPair<QString, QString>> &orders, int packsEach)
{
    m_cloud.cloud->store().clear();
    for (const auto &o : orders) {
        m_cloud.cloud->store().putOrder(orderHeader(o.first, o.second));
        // The third pack of an order is of type 1, shown as 五金, and the others are of type 2,
        // shown as 板件. Four packs therefore read 板件, 板件, 五金, 板件, while a load of two has no 五金 at
        // all.
        for (int n = 1; n <= packsEach; ++n)
            m_cloud.cloud->store().putPack(storedPack(o.first, n, n == 3 ? 1 : 2));
    }
}

// Takes the same number as useBackEnd(): 0 reads the platform's requests, any other value the
// gateway's. Asking with the wrong type gives an empty list, so a check for zero deliveries would
// pass for the wrong reason.
QList<QJsonObject> TestOutStorage::deliveries(int type) const
{
    QList<QJsonObject> bodies;
    const auto requests = type == 0 ? m_cloud.platform.requests(deliveryPath) : m_cloud.gateway.requests(gatewayDelivery);
    for (const auto &r : requests)
        bodies << r.json();
    return bodies;
}

// The heartbeat stalls while 完成出库's question is open: the beat waits for the action, the
// operator answers and repeats 完成出库 while the beat is out; one delivery is sent and the
// page shows its packs delivered.
void TestOutStorage::heartbeatUnderTheQuestion()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    // This flag is what makes completion open its question. Without it there would be no open box
    // for the heartbeat to meet.
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}}, 4);
    // The factory is registered before the window is built, and the page is looked up only after
    // its tab has been selected.
    station::registerStationPage(station::OutStoragePage, [] { return new MyOutStorage2; });
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());
    w.settabMenuCurrentIndex(station::OutStoragePage);
    auto *page = w.findChild<MyOutStorage2 *>();
    QVERIFY(page);
    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    child<QPushButton>(page, "btn_createOutOrder")->click();
    // All four packs are moved, so completion has nothing left to refuse and the only box to
    // answer is the question.
    for (const char *code : {"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"})
        scan(page, code);
    QCOMPARE(waiting(page), QStringList());

    auto *complete = child<QPushButton>(page, "btn_compeleteOut");
    // The two clicks in the callback are the operator's repeats. They land on the same button as
    // the click below that starts the completion, so each of them could send a delivery of its own
    // if the page did not hold it back.
    StalledHeartbeat heartbeat(w, m_cloud.platform, [complete] {
        QTest::mouseClick(complete, Qt::LeftButton);
        QTest::mouseClick(complete, Qt::LeftButton);
    });
    QTest::mouseClick(complete, Qt::LeftButton);
    // No beat may run while the question is open.
    QCOMPARE(heartbeat.beatsWhileAsked, 0);
    QCOMPARE(deliveries(0).size(), 1);
    QVERIFY(heartbeat.waitForBeat());
    // Counted again once the beat is through, because a repeat that had merely been waiting behind
    // it would send its delivery only now.
    QCOMPARE(deliveries(0).size(), 1);
    // Column 6 shows the pack state: 已入库 before delivery, 3 after it.
    QCOMPARE(column(page, "tableView_temp", 6), QStringList({"3", "3", "3", "3"}));
    QCOMPARE(m_cloud.cloud->store().pack("DEMO-0002-B02").packState, 3);
}

void TestOutStorage::platformEndToEnd()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    // OTHER-1 is in the store but is never picked, so any trace of it in the tables or the printed
    // list would mean that the page does not keep to the chosen order.
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}, {"OTHER-1", QStringLiteral("别家")}}, 4);
    MyOutStorage2 page;
    page.show();

    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03", "DEMO-0002-B04"}));
    QCOMPARE(column(&page, "tableView_Panel", 4), QStringList({"板件", "板件", "五金", "板件"}));
    QCOMPARE(labelText(&page, "label_total"), QStringLiteral("4"));
    QCOMPARE(labelText(&page, "label_noOutStorage"), QStringLiteral("4"));
    // Nothing has been moved yet, so there is nothing to complete. The first moves enable the
    // button.
    QVERIFY(!child<QPushButton>(&page, "btn_compeleteOut")->isEnabled());

    // The order number moves its first waiting pack; a pack number that pack.
    scan(&page, "DEMO-0002");
    scan(&page, "DEMO-0002-B03");
    // The order number took B01, the first waiting row, and the pack number took B03 from further
    // down. That leaves 2 of 4 waiting and 2 out.
    QCOMPARE(out(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B03"}));
    QCOMPARE(labelText(&page, "label_noOutStorage"), QStringLiteral("2"));
    QCOMPARE(labelText(&page, "label_outStorage"), QStringLiteral("2"));
    QVERIFY(child<QPushButton>(&page, "btn_compeleteOut")->isEnabled());
    const QString outTime = column(&page, "tableView_temp", 7).first();
    // Only the format is checked, since the value is the moment of the scan.
    QVERIFY(QDateTime::fromString(outTime, "yyyy-MM-dd HH:mm:ss").isValid());

    // A take-back with its own row's button, whichever row is current: B03 goes back with
    // its in-storage time.
    child<QTableView>(&page, "tableView_temp")->setCurrentIndex(model(&page, "tableView_temp")->index(0, 1));
    clickRowButton(&page, "tableView_temp", 1);
    // Polled, because the row need not have moved yet when the click on its button returns.
    QTRY_COMPARE(out(&page), QStringList({"DEMO-0002-B01"}));
    // A pack taken back goes to the end of the waiting table and not to its old place, hence the
    // order B02, B04, B03 further down.
    QCOMPARE(waiting(&page).last(), QStringLiteral("DEMO-0002-B03"));
    // The hour 03 comes from storedPack() with n = 3. The out time it had in the other table must
    // not stay with it.
    QCOMPARE(column(&page, "tableView_Panel", 7).last(), QStringLiteral("2026-03-02 03:00:00"));
    QCOMPARE(labelText(&page, "label_noOutStorage"), QStringLiteral("3"));

    // The rest by the waiting rows' own buttons and by scans. A double-click moves its own
    // row only, not the row that moves up under the pointer.
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02", "DEMO-0002-B04", "DEMO-0002-B03"}));
    auto *waitView = child<QTableView>(&page, "tableView_Panel");
    // The point is worked out before the first click, while B02 is in row 0. Once B02 has gone,
    // B04 slides under the same point, and a second click taken as a new one would move it too.
    stationtest::doubleClickAt(waitView->viewport(), waitView->visualRect(waitView->model()->index(0, 0)).center());
    QTRY_COMPARE(out(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02"}));
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B04", "DEMO-0002-B03"}));
    // Row 1 is now B03. With B04 scanned after it, the moves end in the order B01, B02, B03, B04,
    // which the record has to repeat.
    clickRowButton(&page, "tableView_Panel", 1);
    QTRY_COMPARE(out(&page), QStringList({"DEMO-0002-B01", "DEMO-0002-B02", "DEMO-0002-B03"}));
    scan(&page, "DEMO-0002-B04");
    QCOMPARE(waiting(&page), QStringList());
    QCOMPARE(out(&page).size(), 4);

    // The resume file, read by Python: the run's order and every move.
    const QStringList files = QDir(Velmor::basePath("temp/localDelivery")).entryList({"*.json"}, QDir::Files);
    // One file for the whole run: moves and the take-back all belong to the same load.
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith("_DEMO-0002_1.json"));
    const QString recordPath = Velmor::basePath("temp/localDelivery/" + files.first());
    // The moves are journalled at once and folded into the file when the page falls idle.
    const auto packsInFile = [&recordPath] {
        // A file that cannot be opened or is only half written parses to an empty document and
        // counts as 0 packs, so the polling below goes on instead of failing on a passing state.
        QFile f(recordPath);
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object().value("outStorePackes").toArray().size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(packsInFile(), 4, 10000);
    QByteArray printed;
    QString error;
    // A second JSON reader shows that the file is valid UTF-8 JSON for others than Qt. Only the
    // last three characters of each number are printed, so DEMO-0002-B01 becomes B01.
    QVERIFY2(velmor::test::runPython({"-c", "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                                            "print([o['orderNo'] for o in d['loadOrders']], "
                                            "[p['packNo'][-3:] for p in d['outStorePackes']])",
                                      recordPath},
                                     {}, &printed, &error),
             qPrintable(error));
    // B03 was moved, taken back and moved again, yet it is listed once, at the place of its second
    // move.
    QCOMPARE(QString::fromUtf8(printed).trimmed(), QStringLiteral("['DEMO-0002'] ['B01', 'B02', 'B03', 'B04']"));

    // Completion sends the outbound number and exactly the moved packs.
    child<QPushButton>(&page, "btn_compeleteOut")->click();
    // Read straight after click() without polling, so this test relies on the page having finished
    // the delivery before the click returns.
    QCOMPARE(deliveries(0).size(), 1);
    const QJsonObject body = deliveries(0).first();
    QVERIFY(!body.value("deliveryNo").toString().isEmpty());
    QStringList ids;
    for (const QJsonValue &v : body.value("packIDs").toArray())
        ids << v.toString();
    // Sorted because the test asks for the right set of IDs, not for an order within the request.
    ids.sort();
    QCOMPARE(ids, QStringList({"DEMO-0002-P01", "DEMO-0002-P02", "DEMO-0002-P03", "DEMO-0002-P04"}));
    QCOMPARE(column(&page, "tableView_temp", 6), QStringList({"3", "3", "3", "3"}));
    QCOMPARE(column(&page, "tableView_temp", 0), QStringList({"", "", "", ""})); // no buttons
    QVERIFY(!child<QPushButton>(&page, "btn_compeleteOut")->isEnabled());
    // Checks the cloud's own copy, since the table alone would not prove that the delivery
    // arrived.
    QCOMPARE(m_cloud.cloud->store().pack("DEMO-0002-B02").packState, 3);
    QVERIFY(toastTexts(&page).contains(QStringLiteral("出库成功！")));

    // A second completion sends nothing.
    dropToasts(&page);
    // The button is disabled by now and click() on a disabled button does nothing, so the slot is
    // called by name to reach its own guard. The QVERIFY catches a renamed slot.
    QVERIFY(QMetaObject::invokeMethod(&page, "on_btn_compeleteOut_clicked"));
    QCOMPARE(deliveries(0).size(), 1);
    QCOMPARE(toastTexts(&page), QStringList({"当前包已经出库,不能重复出库!"}));

    // A delivered row cannot be taken back.
    SeenBox seen;
    {
        // The watch has to exist before the slot is called, as the box is modal and blocks the
        // call until OK is pressed. The braces end the watch before the next step.
        BoxWatch watch([&seen](VelmorMessageBox *box) {
            seen = describe(box);
            clickButton(box, "btn_OK");
        });
        // Delivered rows have no button to click, so the row is made current and the slot is
        // called directly.
        child<QTableView>(&page, "tableView_temp")->setCurrentIndex(model(&page, "tableView_temp")->index(0, 1));
        QVERIFY(QMetaObject::invokeMethod(&page, "slot_tmpDel_clicked"));
    }
    QCOMPARE(seen.text, QStringLiteral("当前包已出库，不能删除!"));
    QCOMPARE(out(&page).size(), 4);

    // The delivery list, read back by openpyxl, and the folder handed to the desktop.
    child<QPushButton>(&page, "btn_printOutStorage")->click();
    // The file is named after the outbound number that was sent, which ties the printed list to
    // this very delivery.
    const QString list = Velmor::basePath("Report/出库单-" + body.value("deliveryNo").toString() + ".xlsx");
    QVERIFY2(QFileInfo::exists(list), qPrintable(list));
    // All non-empty cells of all sheets are joined into one string, so the checks below do not
    // depend on where the template places a value.
    QVERIFY2(velmor::test::runPython({"-c", "import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                            "print('|'.join(str(c.value) for ws in wb for r in ws.iter_rows() "
                                            "for c in r if c.value is not None))",
                                      list},
                                     {}, &printed, &error),
             qPrintable(error));
    const QString cells = QString::fromUtf8(printed);
    // A区01-003 and 五金 both come from the third pack, the only one of its type in the order.
    for (const char *expected : {"DEMO-0002-B01", "DEMO-0002-B04", "A区01-003", "五金", "林记家居"})
        QVERIFY2(cells.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + " not in " + cells));
    QVERIFY(!cells.contains("OTHER-1"));
    QCOMPARE(m_urls.urls.size(), 1);
    // The folder is opened, not the list itself.
    QCOMPARE(m_urls.urls.first(), QUrl::fromLocalFile(QDir(Velmor::basePath("Report")).absolutePath()));
}

void TestOutStorage::badScans()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}, {"OTHER-1", QStringLiteral("别家")}}, 2);
    MyOutStorage2 page;
    page.show();
    QStringList boxes;
    // Makes a new watch for each block that expects a box. The caller owns it through a
    // unique_ptr, and all the watches write to the same list, which is why it is cleared between
    // uses.
    const auto answerBoxes = [&boxes] {
        return new BoxWatch([&boxes](VelmorMessageBox *box) {
            boxes << describe(box).text;
            clickButton(box, "btn_OK");
        });
    };

    // Before an outbound order is picked.
    {
        std::unique_ptr<BoxWatch> watch(answerBoxes());
        scan(&page, "DEMO-0002-B01");
    }
    QCOMPARE(boxes, QStringList({"请先创建出库单"}));
    // A refused code is removed from the field as well, otherwise the next scan would be typed
    // behind it.
    QCOMPARE(child<QLineEdit>(&page, "scanEnter")->text(), QString());

    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    QCOMPARE(waiting(&page).size(), 2);

    // Old toasts are dropped before the scan, so the result holds just what this one code caused.
    const auto toastOf = [&page](const QString &code) {
        dropToasts(&page);
        scan(&page, code);
        return toastTexts(&page);
    };
    QCOMPARE(toastOf("NO-SUCH-PACK"), QStringList({"包装不属于此订单，请稍后扫描。"}));
    // This pack exists in the cloud but its order was not picked. The page answers as it does for
    // an unknown code.
    QCOMPARE(toastOf("OTHER-1-B01"), QStringList({"包装不属于此订单，请稍后扫描。"}));
    dropToasts(&page);
    scanPasted(&page, QString(10000, QLatin1Char('7')));
    QCOMPARE(toastTexts(&page), QStringList({"包装不属于此订单，请稍后扫描。"}));
    QCOMPARE(toastOf("DEMO-0002-B01"), QStringList());
    // The first scan moved the pack without a toast. The same code again finds it already out and
    // must not move anything.
    QCOMPARE(toastOf("DEMO-0002-B01"), QStringList({"包装已扫描，请不要重复扫描!"}));
    boxes.clear();
    {
        std::unique_ptr<BoxWatch> watch(answerBoxes());
        // Blanks count as no input and are answered with a box, unlike the wrong codes above,
        // which get a toast.
        scan(&page, "   ");
    }
    QCOMPARE(boxes, QStringList({"请输入条码"}));
    // None of them moved anything.
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02"}));
    // Of all the scans in this test only the first one of B01 after the order was picked has moved
    // a pack, so both counters stand at 1.
    QCOMPARE(out(&page), QStringList({"DEMO-0002-B01"}));
    QCOMPARE(labelText(&page, "label_noOutStorage"), QStringLiteral("1"));
    QCOMPARE(labelText(&page, "label_outStorage"), QStringLiteral("1"));
}

void TestOutStorage::gatewayCompletion()
{
    QVERIFY(useBackEnd(m_cloud, 3));
    useOrders({{"GW-A", QStringLiteral("甲")}, {"GW-B", QStringLiteral("甲")}}, 2);
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    MyOutStorage2 page;
    page.show();
    // Both orders go into one outbound load of 2 x 2 packs, so the reports, sent per order, can be
    // told from the delivery, sent once.
    pickOrders<NivexaOrderDetailDialog>({"GW-A", "GW-B"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    QCOMPARE(waiting(&page).size(), 4);

    // The whole-line service ships an outbound order whole.
    scan(&page, "GW-A-B01");
    dropToasts(&page);
    child<QPushButton>(&page, "btn_compeleteOut")->click();
    QCOMPARE(toastTexts(&page), QStringList({"存在未出库完成的包件，请先出库完成!"}));
    // With 1 of 4 packs out, the refusal has to come before any request is sent.
    QCOMPARE(deliveries(3).size(), 0);
    for (const char *code : {"GW-A-B02", "GW-B-B01", "GW-B-B02"})
        scan(&page, code);

    // The report of the second order is refused: nothing is delivered.
    m_cloud.cloud->refuseReports("GW-B", QStringLiteral("报工服务维护"));
    QStringList asked;
    QStringList boxes;
    {
        // Every box of the completion answered with OK: the question and the error.
        QTimer answer;
        // The timer fires inside the event loop of whichever modal box is open. It has to be
        // started before the click, which returns only after both boxes have been closed.
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const SeenBox seen = describe(box);
            (seen.cancelVisible ? asked : boxes) << seen.text;
            clickButton(box, "btn_OK");
        });
        answer.start();
        child<QPushButton>(&page, "btn_compeleteOut")->click();
    }
    QCOMPARE(asked, QStringList({"是否回传数据到Lunder?"}));
    QCOMPARE(boxes, QStringList({"出库数据回传Lunder失败：报工服务维护\n"}));
    QList<velmor::test::RecordedRequest> reports = m_cloud.gateway.requests(outboundReport);
    // One report for each order, GW-A accepted and GW-B refused. The refusal stops the completion
    // before the delivery, so the packs keep their state and the operator can try again.
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).json().value("orderNo").toString(), QStringLiteral("GW-A"));
    QCOMPARE(reports.at(1).json().value("orderNo").toString(), QStringLiteral("GW-B"));
    QCOMPARE(reports.at(0).json().value("packInfoList").toArray().size(), 2);
    QCOMPARE(deliveries(3).size(), 0);
    QCOMPARE(column(&page, "tableView_temp", 6).first(), QStringLiteral("已入库"));

    // The retry reports only the order that failed, then delivers once.
    m_cloud.cloud->refuseReports("GW-B", QString());
    // Cleared so that the counts below belong to the retry alone.
    m_cloud.gateway.clearRequests();
    asked.clear();
    {
        BoxWatch question([&asked](VelmorMessageBox *box) {
            asked << describe(box).text;
            clickButton(box, "btn_OK");
        });
        child<QPushButton>(&page, "btn_compeleteOut")->click();
    }
    QCOMPARE(asked, QStringList({"是否回传数据到Lunder?"}));
    reports = m_cloud.gateway.requests(outboundReport);
    // GW-A was accepted in the first attempt and is not reported a second time, so the page has to
    // remember which orders are done between two clicks.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().json().value("orderNo").toString(), QStringLiteral("GW-B"));
    QCOMPARE(deliveries(3).size(), 1);
    // All four packs of both orders travel in one request. The gateway's key is packIds, while the
    // platform's is packIDs.
    QCOMPARE(deliveries(3).first().value("packIds").toArray().size(), 4);
    QCOMPARE(column(&page, "tableView_temp", 6), QStringList({"3", "3", "3", "3"}));
    QCOMPARE(m_cloud.cloud->store().pack("GW-B-B02").packState, 3);
}

void TestOutStorage::deliveryFailures_data()
{
    // Carried as int and cast back in the test, so the enum needs no registration as a meta-type.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    // The text is the expected beginning of the message. A refusal passes on the server's reason,
    // while for the other two rows only the fixed part is compared.
    QTest::newRow("refused") << int(FakeCloud::PackingFault::Refuse) << "出库失败:包件未入库";
    QTest::newRow("HTML") << int(FakeCloud::PackingFault::NonJson) << "出库失败:";
    QTest::newRow("time-out") << int(FakeCloud::PackingFault::Stall) << "出库失败:";
}

void TestOutStorage::deliveryFailures()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    QVERIFY(useBackEnd(m_cloud, 3));
    useOrders({{"GW-A", QStringLiteral("甲")}}, 2);
    MyOutStorage2 page;
    page.show();
    pickOrders<NivexaOrderDetailDialog>({"GW-A"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    scan(&page, "GW-A-B01");
    scan(&page, "GW-A-B02");

    // Shortened only now, so that loading the order runs with the normal limits and the stalled
    // row still ends within a moment.
    dbg::HttpUtil::setTimeoutsForTest(400, 400);
    // Set after the load for the same reason: the failure should strike the completion and nothing
    // before it.
    m_cloud.cloud->setRouteFault(gatewayDelivery, FakeCloud::PackingFault(fault), QStringLiteral("包件未入库"));
    SeenBox seen;
    {
        BoxWatch watch([&seen](VelmorMessageBox *box) {
            seen = describe(box);
            clickButton(box, "btn_OK");
        });
        child<QPushButton>(&page, "btn_compeleteOut")->click();
    }
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QVERIFY2(seen.text.startsWith(text), qPrintable(seen.text));
    // A failed delivery changes nothing: the rows keep their state, the button stays enabled and
    // the cloud still has the packs in state 2.
    QCOMPARE(column(&page, "tableView_temp", 6), QStringList({"已入库", "已入库"}));
    QVERIFY(child<QPushButton>(&page, "btn_compeleteOut")->isEnabled());
    QCOMPARE(m_cloud.cloud->store().pack("GW-A-B01").packState, 2);

    m_cloud.cloud->setRouteFault(gatewayDelivery, FakeCloud::PackingFault::None);
    m_cloud.gateway.clearRequests();
    // The retry runs on the same page without a new scan, which shows that the moved packs were
    // kept.
    child<QPushButton>(&page, "btn_compeleteOut")->click();
    QCOMPARE(deliveries(3).size(), 1);
    QCOMPARE(column(&page, "tableView_temp", 6), QStringList({"3", "3"}));
    QCOMPARE(m_cloud.cloud->store().pack("GW-A-B01").packState, 3);
}

void TestOutStorage::newLoadStartsNewRecord()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}, {"OTHER-1", QStringLiteral("别家")}}, 2);
    MyOutStorage2 page;
    page.show();
    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    scan(&page, "DEMO-0002-B01");
    // The second order is picked without pressing the change button first, so creating the load
    // must itself start a new record.
    pickOrders<OrderDetailDialog>({"OTHER-1"});
    child<QPushButton>(&page, "btn_createOutOrder")->click();
    scan(&page, "OTHER-1-B02");
    QStringList files = QDir(Velmor::basePath("temp/localDelivery")).entryList({"*.json"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // Either position is accepted, so the check does not depend on the part of the name that
    // stands before the order number.
    QVERIFY(files.first().contains("_DEMO-0002_1") || files.last().contains("_DEMO-0002_1"));
    QVERIFY(files.first().contains("_OTHER-1_1") || files.last().contains("_OTHER-1_1"));
    // The change of order announces the saved record.
    dropToasts(&page);
    child<QPushButton>(&page, "btn_changeOrder")->click();
    QCOMPARE(toastTexts(&page), QStringList({"出库记录已保存在本地localDelivery目录。"}));
    // Changing the order empties the page, while the record stays on disk.
    QCOMPARE(waiting(&page), QStringList());
    QCOMPARE(labelText(&page, "label_total"), QStringLiteral("0"));
}

void TestOutStorage::killedBetweenScans()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}}, 3);
    // The scans run in a child process against the same fake platform, and the process is killed
    // afterwards, so it gets no chance to save on closing. B03 comes before B01 so that a resume
    // which merely sorted the packs would be noticed.
    const QStringList confirmed = scanInChildThenKill("out", m_cloud.platform.baseUrl(), "DEMO-0002",
                                                      {"DEMO-0002-B03", "DEMO-0002-B01"});
    QCOMPARE(confirmed.size(), 2);
    const QStringList files = QDir(Velmor::basePath("temp/localDelivery")).entryList({"*.json"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString recordFile = Velmor::basePath("temp/localDelivery/" + files.first());

    MyOutStorage2 page;
    page.show();
    whenModalShows<QFileDialog>([recordFile](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, recordFile);
    });
    // The picker ticks the record's orders itself and waits for "确定".
    bool preTicked = false;
    whenModalShows<OrderDetailDialog>([&preTicked](OrderDetailDialog *picker) {
        auto *m = qobject_cast<QStandardItemModel *>(picker->findChild<QTableView *>("tableView__Cloud")->model());
        // The store holds one order, so exactly one row is expected, and its tick must come from
        // the record, since this lambda sets none.
        preTicked = m && m->rowCount() == 1 && m->item(0, 0)->checkState() == Qt::Checked;
        picker->findChild<QPushButton *>("btnSubmit")->click();
    });
    child<QPushButton>(&page, "btn_continueOutStore")->click();
    QVERIFY(preTicked);
    QStringList rows;
    // Builds "number time" for each row, the form in which the child confirmed its scans. Equality
    // shows that the original out times came back and not the time of the resume.
    for (int row = 0; row < out(&page).size(); ++row)
        rows << out(&page).at(row) + QLatin1Char(' ') + column(&page, "tableView_temp", 7).at(row);
    QCOMPARE(rows, confirmed);
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02"}));
    QCOMPARE(labelText(&page, "label_outStorage"), QStringLiteral("2"));
    QVERIFY(child<QPushButton>(&page, "btn_compeleteOut")->isEnabled());
}

// 继续出库 with a damaged record: the file is named and left as it is, the run's moves go
// into a new record. A picker closed without a choice leaves tables and record as they were.
void TestOutStorage::continueDamagedOrCancelled()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}}, 3);
    // Cut off in the middle of a string, so the text cannot be parsed although the order number is
    // already readable in it.
    const QByteArray damaged("{\"loadOrders\": [{\"orderNo\": \"DEMO-0002\"}], \"outStorePackes\": [{\"packNo\": \"DEMO");
    const QString damagedFile = Velmor::basePath("temp/localDelivery/20260101_080000_DEMO-0002_1.json");
    // init() has removed the folder, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(damagedFile).absolutePath());
    {
        QFile f(damagedFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    MyOutStorage2 page;
    page.show();
    QStringList listed;
    // Both dialogs are prepared before the single click below, which opens the file dialog and
    // then the picker. The picker still comes up after the damaged file, so the operator can go on
    // with a fresh load.
    whenModalShows<QFileDialog>([&](QFileDialog *dialog) {
        listed = listedFiles(dialog);
        velmor::test::pickInFileDialog(dialog, damagedFile);
    });
    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    // Lives until the end of the test and collects every box, so a count that stays at 1 means no
    // further complaint.
    BoxCollector boxes;
    child<QPushButton>(&page, "btn_continueOutStore")->click();
    QCOMPARE(listed, QStringList{QFileInfo(damagedFile).fileName()});
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.contains(QDir::toNativeSeparators(damagedFile)), qPrintable(boxes.seen.first().text));
    QCOMPARE(waiting(&page).size(), 3);
    scan(&page, "DEMO-0002-B01");
    QCOMPARE(boxes.seen.size(), 1); // the move is recorded without complaint
    QCOMPARE(readFile(damagedFile), damaged);
    QStringList files = QDir(Velmor::basePath("temp/localDelivery")).entryList({"*.json"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    files.removeOne(QFileInfo(damagedFile).fileName());
    const QString newRecord = Velmor::basePath("temp/localDelivery/" + files.first());

    // A readable record chosen, then the picker closed: nothing of that record is applied.
    const QString other = Velmor::basePath("temp/localDelivery/20260101_090000_DEMO-0002_1.json");
    {
        // The inner block closes the file, and so flushes it, before the page reads it.
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The single move names B02 with an old time, so applying this record by mistake would
        // show at once as B02 in the out table.
        f.write(R"({"loadOrders": [{"orderNo": "DEMO-0002"}], "outStorePackes": [)"
                R"({"isDelivery": "", "packNo": "DEMO-0002-B02", "orderNo": "DEMO-0002", "deliveryDate": "2020-01-01 00:00:00"}]})");
    }
    const QByteArray otherBefore = readFile(other);
    whenModalShows<QFileDialog>([&](QFileDialog *dialog) {
        velmor::test::pickInFileDialog(dialog, other);
    });
    whenModalShows<OrderDetailDialog>([](OrderDetailDialog *picker) { picker->reject(); });
    child<QPushButton>(&page, "btn_continueOutStore")->click();
    QCOMPARE(out(&page), QStringList{"DEMO-0002-B01"});
    QCOMPARE(waiting(&page), QStringList({"DEMO-0002-B02", "DEMO-0002-B03"}));
    // This move shows where the page writes after the cancelled choice: it must go on with its own
    // record and leave the chosen one untouched.
    scan(&page, "DEMO-0002-B03");
    QCOMPARE(readFile(other), otherBefore);
    QVERIFY(QFileInfo::exists(newRecord));
    child<QPushButton>(&page, "btn_changeOrder")->click(); // the record is written whole
    QFile f(newRecord);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList moved;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value("outStorePackes").toArray())
        moved << v.toObject().value("packNo").toString();
    // B01 from before the cancelled choice and B03 from after it are in the same file, so the
    // cancelling did not break the link to the record.
    QCOMPARE(moved, QStringList({"DEMO-0002-B01", "DEMO-0002-B03"}));
}

// 继续出库 of JSON that is no outbound record: refused as a damaged file and never written
// to; the run's moves go into a new record.
void TestOutStorage::continueForeignRecord_data()
{
    // Each row is well-formed JSON, so a successful parse is not enough to accept a file: the page
    // has to check keys, types and empty values too.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("another program's object") << QByteArray(R"({"hello":[1,2,3]})");
    QTest::newRow("an array") << QByteArray("[1,2,3]");
    QTest::newRow("orders not an array") << QByteArray(R"({"loadOrders":"DEMO-0002","outStorePackes":[]})");
    QTest::newRow("order number a number") << QByteArray(R"({"loadOrders":[{"orderNo":2}],"outStorePackes":[]})");
    QTest::newRow("moves missing") << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}]})");
    QTest::newRow("move without pack number")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"orderNo":"DEMO-0002"}]})");
    QTest::newRow("move time a number")
        << QByteArray(R"({"loadOrders":[],"outStorePackes":[{"packNo":"DEMO-0002-B02","deliveryDate":1}]})");
    // A record of the same program but with other keys: neither loadOrders nor outStorePackes is
    // present.
    QTest::newRow("an inbound record") << QByteArray(R"({"instoreOrderNo":"DEMO-0002","instorePackes":[]})");
    // A move is taken out again with its order and time: an entry without them is damaged.
    QTest::newRow("move without its time")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"packNo":"DEMO-0002-B02",)"
                      R"("orderNo":"DEMO-0002"}]})");
    QTest::newRow("move with an empty time")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"packNo":"DEMO-0002-B02",)"
                      R"("orderNo":"DEMO-0002","deliveryDate":""}]})");
    QTest::newRow("move without its order")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"packNo":"DEMO-0002-B02",)"
                      R"("deliveryDate":"2026-01-01 08:00:00"}]})");
    QTest::newRow("move with an empty order")
        << QByteArray(R"({"loadOrders":[{"orderNo":"DEMO-0002"}],"outStorePackes":[{"packNo":"DEMO-0002-B02",)"
                      R"("orderNo":"","deliveryDate":"2026-01-01 08:00:00"}]})");
    QTest::newRow("run order empty")
        << QByteArray(R"({"loadOrders":[{"orderNo":""}],"outStorePackes":[]})");
}

void TestOutStorage::continueForeignRecord()
{
    QFETCH(QByteArray, content);
    QVERIFY(useBackEnd(m_cloud, 0));
    useOrders({{"DEMO-0002", QStringLiteral("林记家居")}}, 3);
    const QString file = Velmor::basePath("temp/localDelivery/20260101_080000_DEMO-0002_1.json");
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    MyOutStorage2 page;
    page.show();
    // The same two steps as with a damaged file: the record is chosen, refused, and the picker
    // then opens for a new load.
    whenModalShows<QFileDialog>([file](QFileDialog *dialog) { velmor::test::pickInFileDialog(dialog, file); });
    pickOrders<OrderDetailDialog>({"DEMO-0002"});
    BoxCollector boxes;
    child<QPushButton>(&page, "btn_continueOutStore")->click();
    QCOMPARE(boxes.seen.size(), 1);
    // The message has to name the file with its path in the platform's own notation. The cause
    // after the colon differs by row and is not compared.
    QVERIFY2(boxes.seen.first().text.startsWith(
                 QStringLiteral("本地出库断点记录文件 %1 无法读取：").arg(QDir::toNativeSeparators(file))),
             qPrintable(boxes.seen.first().text));
    // Several rows contain a move of B02. None of it may be applied, which is also why B02 is the
    // pack scanned next: it must still be waiting.
    QCOMPARE(out(&page), QStringList());
    scan(&page, "DEMO-0002-B02");
    QCOMPARE(out(&page), QStringList{"DEMO-0002-B02"});
    child<QPushButton>(&page, "btn_changeOrder")->click(); // the record is written whole
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(readFile(file), content);
    const QStringList files = QDir(Velmor::basePath("temp/localDelivery")).entryList({"*.json"}, QDir::Files);
    // The refused file and the run's own new record.
    QCOMPARE(files.size(), 2);
}

// Supplies main() with a QApplication, as the tests need widgets. The include after it brings in
// the moc output for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(TestOutStorage)
#include "tst_outstorage.moc"
