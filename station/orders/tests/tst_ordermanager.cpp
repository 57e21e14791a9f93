// The order page's cloud tab and the operation log dialog against the fake cloud: search,
// paging, downloads into the order folders (bad numbers, failures, a kill mid-download),
// change marks, the hand-over to sorting, end to end in the main window.

#include "MyOrderManager2.h"
#include "OrderFolders.h"
#include "OrderOperateLogDlg.h"
#include "OrderSystemIOMsgDlg.h"

#include "MainWindow.h"
#include "MySorting.h"
#include "PageRequestGuard.h"
#include "QEventProcess.h"
#include "StationPages.h"
#include "ToastTipWidget.h"

#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "OrderFolder.h"
#include "CommonConfig.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "OrderServiceManager.h"
#include "ServiceProxy.h"

#include "station/app/tests/CloudFixture.h"
#include "station/app/tests/StationTestSupport.h"

#include "FileBytes.h"
#include "LogCapture.h"
#include "PlatformFake.h"

#include "common/SafePath.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QDateEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using velmor::test::FakeCloud;
using velmor::test::FakeOrderFile;
using velmor::test::FakeReply;
using Fault = FakeCloud::PackingFault;

namespace {

using stationtest::widgets::child;

// The helpers from here to tick read the cloud tab's table by column: 0 holds the tick box, 1 the
// download state, 3 the order number, 4 the room and 5 the order state.
QStandardItemModel *cloudModel(QWidget *page)
{
    return stationtest::widgets::model(page, "tableView__Cloud");
}

QStringList column(QWidget *page, int c)
{
    return stationtest::widgets::column(page, "tableView__Cloud", c);
}

// Gives -1 for an order that is not listed, so callers compare with 0 before they use the row.
int rowOf(QWidget *page, const QString &orderNo)
{
    return column(page, 3).indexOf(orderNo);
}

// Null when the order is not listed. The item belongs to the table's model, so look it up again
// after a search has refilled the table.
QStandardItem *stateItem(QWidget *page, const QString &orderNo)
{
    const int row = rowOf(page, orderNo);
    return row < 0 ? nullptr : cloudModel(page)->item(row, 1);
}

// Sets the box of every row, so ticks from an earlier step are cleared as well. A number that is
// not listed is passed over silently.
void tick(QWidget *page, const QStringList &orderNos)
{
    QStandardItemModel *m = cloudModel(page);
    for (int row = 0; row < m->rowCount(); ++row)
        m->item(row, 0)->setCheckState(orderNos.contains(m->item(row, 3)->text()) ? Qt::Checked : Qt::Unchecked);
}

// Searches the orders whose number holds `text`, in every state.
void search(QWidget *page, const QString &text, int field = 0)
{
    // Field 0 searches by order number; the test for unusable numbers passes 3 to search by order
    // name instead.
    child<QComboBox>(page, "selectBox")->setCurrentIndex(field);
    child<QLineEdit>(page, "selectLineEdit")->setText(text);
    // Index 8 is 全部. Choosing it starts the search by itself, so the button is clicked only when 8
    // is already chosen and setCurrentIndex would emit nothing. Either way one search runs.
    auto *state = child<QComboBox>(page, "combo_OrderSta");
    if (state->currentIndex() != 8)
        state->setCurrentIndex(8);
    else
        child<QPushButton>(page, "btnQuery")->click();
}

// Runs what the page left to the event loop when it was built or shown (its first search,
// the change marks): it runs as soon as no page action runs, which in these tests is now.
void runPageWork()
{
    // Posted events go first, then whatever else is pending, such as timers that have run out.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Hidden first, because show() on a page that is already visible sends no show event, and the
// page's work on showing would not run.
void showAgain(QWidget *page)
{
    page->hide();
    page->show();
    runPageWork();
}

// The order tab of a back end: the platform's (0) or the MES gateway's (2, 3).
struct OrderTabNames
{
    const char *table;
    int numberColumn;
    const char *download;
    const char *sort;
};

// Back ends 2 and 3 share the widgets of the MES tab, whose table has the order number in column 2
// instead of 3. The order platform, back end 1, uses other widget names and has no entry here.
OrderTabNames tabNames(int backEnd)
{
    if (backEnd == 0)
        return {"tableView__Cloud", 3, "btn_download", "btnOrderSort"};
    return {"tableView__Cloud_mes", 2, "btn_download_mes", "btnOrderSort_mes"};
}

void searchTab(QWidget *page, int backEnd, const QString &text)
{
    if (backEnd == 0)
        return search(page, text);
    // This tab has no state filter to set here, so a click on the button is enough to search.
    child<QLineEdit>(page, "mesSys_queryValue")->setText(text);
    child<QPushButton>(page, "btnQuery_mes")->click();
}

// Ticks `orderNos` only; answers the state shown for `orderNo` (empty when not listed).
QString tickTab(QWidget *page, int backEnd, const QStringList &orderNos, const QString &orderNo = QString())
{
    const OrderTabNames names = tabNames(backEnd);
    QStandardItemModel *m = stationtest::widgets::model(page, names.table);
    QString state;
    // Ticks and state are handled in one pass, so a call with an empty list and an order number
    // clears the ticks and reads that order's state.
    for (int row = 0; row < m->rowCount(); ++row) {
        const QString number = m->item(row, names.numberColumn)->text();
        m->item(row, 0)->setCheckState(orderNos.contains(number) ? Qt::Checked : Qt::Unchecked);
        if (number == orderNo)
            state = m->item(row, 1)->text();
    }
    return state;
}

// Joins the number to temp as it stands, which fits only numbers that serve as their own folder
// name, such as NF-1. Tests with odd numbers ask orderfolders::orderFolder instead.
QString orderFolder(const QString &orderNo)
{
    return Velmor::basePath(QStringLiteral("temp/") + orderNo);
}

// Lists plain files directly in the folder, sorted by name. Names that start with a dot count as
// hidden and are left out, so comparing with an exact list does not trip over them.
QStringList folderFiles(const QString &orderNo)
{
    return QDir(orderFolder(orderNo)).entryList(QDir::Files, QDir::Name);
}

using velmor::test::readFile;

// Puts the order's number into the demo order. The mark is appended after the document's end,
// where an XML comment such as <!--a--> is still allowed, so files of one order differ in their
// bytes but stay order files.
QByteArray orderXml(const QString &orderNo, const QString &mark = QString())
{
    QByteArray xml = FakeCloud::demoOrderXml();
    xml.replace("DEMO-0001", orderNo.toUtf8());
    return xml + mark.toUtf8();
}

} // namespace

// Drives the order page and its dialogs through their widgets while fake services in the same
// process answer, and checks what is shown, what was requested and what lies on disk. Qt Test runs
// the slots in the order declared, with init and cleanup around each data row. The fake store is
// set up once and shared by all slots, so the tests keep apart by order number prefixes such as
// DL-, CN- and FD-. A new test should take a prefix of its own.
class TestOrderManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keptTab_data();
    void keptTab();
    void firstPageAndSortButton();
    void stateFilter_data();
    void stateFilter();
    void paging_data();
    void paging();
    void unknownCodes();
    void resetSearchesOnce();
    void searchesWhileOneIsOut();
    void badListAnswers_data();
    void badListAnswers();

    void downloadNewOnly();
    void downloadClickedTwice();
    void downloadCanceled_data();
    void downloadCanceled();
    void forcedDownload_data();
    void forcedDownload();
    void forcedDownloadFailing();
    void progressSteps_data();
    void progressSteps();
    void changeMarks();
    void changeMarksCanceled();
    void unusableOrderNumbers_data();
    void unusableOrderNumbers();
    void orderPathNames_data();
    void orderPathNames();
    void orderNumbersNamingFolders_data();
    void orderNumbersNamingFolders();
    void folderRecordsItsOrder_data();
    void folderRecordsItsOrder();
    void fileMissingKeepsOldFiles();
    void notAnOrderFile_data();
    void notAnOrderFile();
    void redownloadRefusedKeepsFiles_data();
    void redownloadRefusedKeepsFiles();
    void redownloadFewerFiles();
    void killedDownloadKeepsFiles();
    void killedAtEachFileStep();
    void killedDuringRecovery();
    void handOver_data();
    void handOver();
    void reloadEvent();

    void logFirstPage();
    void logPageBeyondOtherOrder();
    void logExactPages();
    void logFailureKeepsCount();
    void logGateway();

    void endToEndMainWindow();
    void startWhileListIsSlow_data();
    void startWhileListIsSlow();

    void mesLoginFailure_data();
    void mesLoginFailure();
    void mesSearchFields_data();
    void mesSearchFields();
    void mesDownloadsAndHandOver();
    void mesBadListAnswers_data();
    void mesBadListAnswers();
    void mesFailuresAndLogWithoutId();
    void orderPlatformTab();
    void viewerTexts_data();
    void viewerTexts();
    void viewerShowsNoSecret();
    void endToEndMesMainWindow();

    void cleanupTestCase();

private:
    std::unique_ptr<MyOrderManager2> makePage(int systemType = 0);
    // An order in the store with one order file (or the given files).
    void addOrder(const QString &orderNo, int state = 3, QList<FakeOrderFile> files = {});
    // Ticks `orderNos` and downloads them (answering a question with OK).
    void download(QWidget *page, const QStringList &orderNos);
    // Counts the requests since the last clearRequests on the platform fake; the gateway's
    // requests have to be read from m_cloud.gateway.
    int requestCount(const QString &path) const { return m_cloud.platform.requests(path).size(); }

    stationtest::CloudFixture m_cloud;
    // Parented to the test object, so it lives for the whole run and is deleted with it.
    QEventProcess *m_bridge = nullptr;
};

// The log capture starts before the services, so their first lines are recorded too. If a QVERIFY
// fails here, Qt Test runs none of the tests.
void TestOrderManager::initTestCase()
{
    velmor::test::startLogCapture();
    QVERIFY(m_cloud.start());
    QString error;
    QVERIFY2(m_cloud.cloud->addDemoOrder(&error), qPrintable(error));
    m_cloud.cloud->addSampleOrders(43);
    // The gateway fake answers from the same store as the platform fake, so an order added once
    // can be searched and downloaded on either back end.
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
    m_bridge = new QEventProcess(this);
}

void TestOrderManager::cleanupTestCase()
{
    velmor::test::stopLogCapture();
}

// Puts each data row back on back end 0 with a fresh login, whatever the row before had set. The
// requests are cleared last, so those of the login do not show up in a test's counts.
void TestOrderManager::init()
{
    stationtest::CloudFixture::configure(0, true, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    m_cloud.platform.clearRequests();
}

// The faults go before the check, because a failed check returns at once and would leave them to
// the next test. Faults set with setRouteFault are lifted by the tests that set them. A modal
// widget still open here means that a test left a box unanswered.
void TestOrderManager::cleanup()
{
    m_cloud.platform.clearFaults();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

std::unique_ptr<MyOrderManager2> TestOrderManager::makePage(int systemType)
{
    // Set before the page is built: the page keeps the tab of the back end configured at that
    // moment.
    CommonConfig::instance()->setSystemConfig(systemType);
    auto page = std::make_unique<MyOrderManager2>();
    // The cloud tab's first search runs once the page is built and nothing else runs.
    const int before = requestCount("/api/torvik/getOrder");
    // Waits until a list request has gone out and the guard no longer waits for its reply, so a
    // test starts with a filled table and an idle page. The other back ends return at once.
    // Running out of the 30 seconds only warns, and the test's own checks fail afterwards.
    if (systemType == 0 && !QTest::qWaitFor([&] {
            return requestCount("/api/torvik/getOrder") > before && !PageRequestGuard::instance()->isWaiting();
        }, 30000))
        qWarning() << "the first search did not end";
    return page;
}

// State 3 is 生产中. Without a file list the order gets one file named after it: addOrder("DL-1")
// serves DL-1.xml from the path t/DL-1.xml. An empty list therefore cannot stand for an order
// without files.
void TestOrderManager::addOrder(const QString &orderNo, int state, QList<FakeOrderFile> files)
{
    m_cloud.cloud->store().putOrder(QJsonObject{{"orderNo", orderNo},
                                                {"orderName", QStringLiteral("测试订单")},
                                                {"orderState", state},
                                                {"orderRoom", 2},
                                                {"customerName", QStringLiteral("测试客户")}});
    if (files.isEmpty())
        files = {{orderNo + QStringLiteral(".xml"), QStringLiteral("t/%1.xml").arg(orderNo), orderXml(orderNo)}};
    m_cloud.cloud->store().setOrderFiles(orderNo, files);
}

// The collector has to exist before the click, since a question opens inside click() and would
// otherwise wait for an answer. The boxes it saw are dropped here, so a failed download shows up
// only in the caller's later checks.
void TestOrderManager::download(QWidget *page, const QStringList &orderNos)
{
    tick(page, orderNos);
    stationtest::BoxCollector boxes;
    child<QPushButton>(page, "btn_download")->click();
}

// Only the tab of the back end stays, without a tab bar; the order platform searches nothing
// before its first show. The cloud tab's first search runs after the page is built.
void TestOrderManager::keptTab_data()
{
    QTest::addColumn<int>("systemType");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("listRequests");
    // One list request: the state filter's selection searches, nothing asks the same page again.
    QTest::newRow("platform") << 0 << "tab" << 1;
    // The other back ends take their lists from the gateway, so a zero on the platform's path says
    // that the cloud tab they do not show asked for nothing.
    QTest::newRow("order platform") << 1 << "tab_2" << 0;
    QTest::newRow("MES gateway") << 2 << "tab_3" << 0;
    QTest::newRow("whole line") << 3 << "tab_3" << 0;
}

void TestOrderManager::keptTab()
{
    QFETCH(int, systemType);
    QFETCH(QString, tab);
    QFETCH(int, listRequests);
    auto page = makePage(systemType);
    // Gives a second, unwanted search the chance to run before the requests are counted.
    runPageWork();
    auto *tabs = child<QTabWidget>(page.get(), "tabWidget");
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0)->objectName(), tab);
    QVERIFY(tabs->tabBar()->isHidden());
    QCOMPARE(requestCount("/api/torvik/getOrder"), listRequests);
    // Dates read as yyyy-MM-dd under any locale, the test's C locale included.
    for (QDateEdit *edit : page->findChildren<QDateEdit *>()) {
        // September 16 shows both the leading zero and the order of month and day, because 16
        // cannot be a month.
        edit->setDate(QDate(2026, 9, 16));
        QCOMPARE(edit->text(), QStringLiteral("2026-09-16"));
    }
}

// The first page of orders "生产中" once the page is built; the hand-over button follows the
// setting at each show.
void TestOrderManager::firstPageAndSortButton()
{
    auto page = makePage();
    const auto lists = m_cloud.platform.requests("/api/torvik/getOrder");
    QVERIFY(!lists.isEmpty());
    for (const auto &r : lists)
        QCOMPARE(r.json().value("orderStates").toArray(), QJsonArray({3}));
    QVERIFY(rowOf(page.get(), "DEMO-0001") >= 0);
    const QStringList states = column(page.get(), 5);
    // Compared as a set, so the check holds for any number of rows as long as they share one
    // state.
    QCOMPARE(QSet<QString>(states.begin(), states.end()), QSet<QString>({QStringLiteral("生产中")}));
    QCOMPARE(column(page.get(), 4).at(rowOf(page.get(), "DEMO-0001")), QStringLiteral("厨房"));
    QCOMPARE(stateItem(page.get(), "DEMO-0001")->text(), QStringLiteral("未下载"));
    // Red stands for not downloaded; the tests below expect blue for downloaded and amber for
    // changed on the server.
    QCOMPARE(stateItem(page.get(), "DEMO-0001")->foreground().color(), QColor(255, 62, 23));

    auto *sortButton = child<QPushButton>(page.get(), "btnOrderSort");
    BoardSortConfig sort;
    sort.IsOpenBoardSort = false;
    CommonConfig::instance()->setBoardSortSetting(sort);
    page->show();
    // isHidden reads the button's own flag, which does not depend on whether the page around it is
    // on screen.
    QVERIFY(sortButton->isHidden());
    // The page reads the setting when it is shown, so it is hidden before the change and shown
    // again after it.
    page->hide();
    sort.IsOpenBoardSort = true;
    CommonConfig::instance()->setBoardSortSetting(sort);
    page->show();
    QVERIFY(!sortButton->isHidden());
}

// The codes do not follow the list's order: index 2 (已包装) has code 9, while index 3 (已入库) has code
// 4.
void TestOrderManager::stateFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    const char *names[] = {"已拆单", "生产中", "已包装", "已入库", "已发货", "已安装", "已完成", "已关闭", "全部"};
    const int codes[] = {2, 3, 9, 4, 5, 6, 7, 8, 99};
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << i << codes[i];
}

// Each state index asks for its code; "全部" (99) sends no state at all.
void TestOrderManager::stateFilter()
{
    QFETCH(int, index);
    QFETCH(int, code);
    auto page = makePage();
    QCOMPARE(page->convertToOrderStatus(index), code);
    // The page starts on index 1, and choosing 1 again would ask nothing, so that row goes by way
    // of 7. For index 4 both calls name 4, and the first one already is the change that searches.
    child<QComboBox>(page.get(), "combo_OrderSta")->setCurrentIndex(8 - index); // a change either way
    child<QComboBox>(page.get(), "combo_OrderSta")->setCurrentIndex(index);
    const QJsonObject body = m_cloud.platform.requests("/api/torvik/getOrder").last().json();
    if (code == 99) {
        QVERIFY(!body.contains("orderStates"));
    } else {
        QCOMPARE(body.value("orderStates").toArray(), QJsonArray({code}));
        const QString name = velmor::test::FakeOrderStore::stateNames().value(code);
        for (const QString &state : column(page.get(), 5))
            QCOMPARE(state, name);
        // The loop above passes on an empty table, so the rows have to be there for it to mean
        // anything.
        QVERIFY(!column(page.get(), 5).isEmpty());
    }
}

void TestOrderManager::paging_data()
{
    QTest::addColumn<int>("systemType");
    QTest::addColumn<int>("pagesAt50");   // the page box's maximum after the change to 50 a page
    QTest::addColumn<int>("pageAt50");    // the page shown then
    QTest::addColumn<int>("rowsAt50");
    QTest::addColumn<int>("firstPageSearches"); // list requests of 首页 after that
    // The cloud tab moves down to the new last page and shows it; 首页 on page 1 searches nothing.
    QTest::newRow("cloud tab") << 0 << 1 << 1 << 45 << 0;
    // The MES tab's pager follows every answer too: no page beyond the last.
    QTest::newRow("MES tab") << 2 << 1 << 1 << 45 << 0;
}

// 45 orders at 20 a page are 3 pages; then 50 a page.
void TestOrderManager::paging()
{
    QFETCH(int, systemType);
    QFETCH(int, pagesAt50);
    QFETCH(int, pageAt50);
    QFETCH(int, rowsAt50);
    QFETCH(int, firstPageSearches);
    const bool mes = systemType == 2;
    const QString suffix = mes ? QStringLiteral("_mes") : QString();
    // Both tabs name their pager widgets alike, with _mes added on the MES tab, so one test body
    // drives both.
    const auto named = [&suffix](const char *name) { return (QLatin1String(name) + suffix).toLatin1(); };
    velmor::test::FakeHttpService &service = mes ? m_cloud.gateway : m_cloud.platform;
    const QString listPath = mes ? QStringLiteral("/nivexa-webapi/api/torvik/pageOrder") : QStringLiteral("/api/torvik/getOrder");
    const QString pageKey = mes ? QStringLiteral("currentPage") : QStringLiteral("pageIndex");
    if (mes) {
        stationtest::CloudFixture::configure(2, true);
        // A token left from an earlier test is dropped, so the page has to log in for itself.
        dbg::KeltraServiceManager::m_token.clear();
    }
    // The numbers run from PG-001 to PG-045 and the states from 2 to 9, so a search limited to one
    // state would not count 45. Both data rows put the same numbers and expect 45 each time, which
    // relies on putOrder replacing an order of the same number.
    for (int i = 1; i <= 45; ++i)
        m_cloud.cloud->store().putOrder(QJsonObject{{"orderNo", QStringLiteral("PG-%1").arg(i, 3, 10, QLatin1Char('0'))},
                                                    {"orderState", 2 + i % 8}});
    auto page = makePage(systemType);
    const auto numbers = [&page, mes] {
        return mes ? stationtest::widgets::column(page.get(), "tableView__Cloud_mes", 2) : column(page.get(), 3);
    };
    // The QByteArray with the name is a temporary that lives until the end of the full expression,
    // so constData() stays valid during the lookup.
    const auto button = [&page, &named](const char *name) {
        return child<QPushButton>(page.get(), named(name).constData());
    };
    if (mes) {
        child<QLineEdit>(page.get(), "mesSys_queryValue")->setText("PG-");
        button("btnQuery")->click();
    } else {
        search(page.get(), "PG-");
    }
    auto *spin = child<QSpinBox>(page.get(), named("spinBox_PageIndex").constData());
    auto *count = child<QLabel>(page.get(), named("label_PageCount").constData());
    QCOMPARE(spin->maximum(), 3);
    QCOMPARE(count->text(), QStringLiteral("共 45 条"));
    QCOMPARE(numbers().size(), 20);
    QVERIFY(!button("btn_first")->isEnabled());
    QVERIFY(button("btn_next")->isEnabled());

    // Two full pages hold 40 orders, which leaves 5 for page 3.
    button("btn_end")->click();
    QCOMPARE(spin->value(), 3);
    QCOMPARE(numbers().size(), 5);
    QCOMPARE(service.requests(listPath).last().json().value(pageKey).toInt(), 3);
    QVERIFY(!button("btn_next")->isEnabled());
    QVERIFY(button("btn_pre")->isEnabled());

    // Cleared so that the first request recorded is the one caused by the change of page size.
    service.clearRequests();
    // Index 1 is 50 a page, which turns 45 orders into a single page while page 3 is still shown.
    child<QComboBox>(page.get(), named("combo_PageSize").constData())->setCurrentIndex(1);
    QCOMPARE(spin->maximum(), pagesAt50);
    QCOMPARE(spin->value(), pageAt50);
    QCOMPARE(numbers().size(), rowsAt50);
    QCOMPARE(count->text(), QStringLiteral("共 45 条"));
    const auto asked = service.requests(listPath);
    QVERIFY(!asked.isEmpty());
    // The first request still names page 3. Its answer leaves one page, the box drops to 1, and
    // that change asks again, so the last request names page 1.
    QCOMPARE(asked.first().json().value(pageKey).toInt(), 3);
    QCOMPARE(asked.last().json().value(pageKey).toInt(), pageAt50);

    service.clearRequests();
    button("btn_first")->click();
    // The box already stands on 1, so the button changes no value and no request goes out.
    QCOMPARE(spin->value(), 1);
    QCOMPARE(service.requests(listPath).size(), firstPageSearches);
    QCOMPARE(numbers().size(), 45);

    // A narrower search typed into the field: count and pages are those of its answer.
    child<QComboBox>(page.get(), named("combo_PageSize").constData())->setCurrentIndex(0);
    auto *text = child<QLineEdit>(page.get(), mes ? "mesSys_queryValue" : "selectLineEdit");
    // PG-00 matches PG-001 to PG-009, nine orders, which is less than one page of 20.
    text->setText("PG-00");
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(numbers().size(), 9);
    QCOMPARE(count->text(), QStringLiteral("共 9 条"));
    QCOMPARE(spin->maximum(), 1);
    QVERIFY(!button("btn_next")->isEnabled());
    QVERIFY(!button("btn_end")->isEnabled());
}

// Codes the drop-down lists do not know show empty cells.
void TestOrderManager::unknownCodes()
{
    m_cloud.cloud->store().putOrder(QJsonObject{{"orderNo", "UC-1"}, {"orderState", 66}, {"orderRoom", 77}});
    auto page = makePage();
    // The helper searches in every state, so an order with the unknown state 66 is still found.
    search(page.get(), "UC-1");
    QCOMPARE(column(page.get(), 3), QStringList{"UC-1"});
    QCOMPARE(column(page.get(), 4), QStringList{""});
    QCOMPARE(column(page.get(), 5), QStringList{""});
}

// While a search is out, 查询 does nothing and a search typed meanwhile runs after the reply:
// one request at a time, and the table ends with the newer search's orders.
void TestOrderManager::searchesWhileOneIsOut()
{
    auto page = makePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Also sets the state filter to 全部, so the clicks on 查询 below search in every state.
    search(page.get(), "DEMO");
    auto *text = child<QLineEdit>(page.get(), "selectLineEdit");
    auto *query = child<QPushButton>(page.get(), "btnQuery");
    text->setText("VO-2600");
    // The 600 ms leave time for the clicks and keys below to arrive while the first request is
    // still unanswered.
    m_cloud.platform.addFault("/api/torvik/getOrder", {velmor::test::FakeFault::Delay, 600, 0});
    m_cloud.platform.clearRequests();
    // Runs in this process as the fake receives the request, while the page waits for the reply in
    // its event loop. This is how the test acts as a user in the middle of a search.
    m_cloud.platform.whenRequestArrives("/api/torvik/getOrder", [&] {
        QTest::mouseClick(query, Qt::LeftButton);
        QTest::mouseClick(query, Qt::LeftButton);
        // Ctrl+A selects the old text, so the typed number replaces it instead of being added to
        // it.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, "DEMO-0001");
        QTest::keyClick(text, Qt::Key_Return);
    });
    QTest::mouseClick(query, Qt::LeftButton);
    // The click returns once the delayed reply has been handled. Dropping the delay now lets the
    // held search be answered at once.
    m_cloud.platform.clearFaults();
    // The two clicks added no request, and the search typed meanwhile has not run yet, because it
    // needs the event loop.
    QCOMPARE(requestCount("/api/torvik/getOrder"), 1);
    QCOMPARE(column(page.get(), 3).size(), 9);
    // QTRY_COMPARE keeps the event loop running, and that is what lets the held search start.
    QTRY_COMPARE(column(page.get(), 3), QStringList({"DEMO-0001"}));
    QCOMPARE(requestCount("/api/torvik/getOrder"), 2);
    QCOMPARE(text->text(), QStringLiteral("DEMO-0001"));
}

void TestOrderManager::resetSearchesOnce()
{
    auto page = makePage();
    child<QLineEdit>(page.get(), "selectLineEdit")->setText("DEMO");
    m_cloud.platform.clearRequests();
    // The reset empties the text and puts the state back to 生产中. The change of state can search by
    // itself, so the count shows that the reset does not add a second request.
    child<QPushButton>(page.get(), "resetBtn")->click();
    const auto asked = m_cloud.platform.requests("/api/torvik/getOrder");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().json().value("orderStates").toArray(), QJsonArray({3}));
    QVERIFY(!asked.first().json().contains("orderNo"));
    QVERIFY(child<QLineEdit>(page.get(), "selectLineEdit")->text().isEmpty());
}

void TestOrderManager::badListAnswers_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("refused") << int(Fault::Refuse);
    QTest::newRow("HTML page") << int(Fault::NonJson);
    // A stalled request gets no answer, so it ends by the time-out, which the test shortens.
    QTest::newRow("time-out") << int(Fault::Stall);
}

// A list that fails is said through the bridge and the rows shown stay.
void TestOrderManager::badListAnswers()
{
    QFETCH(int, fault);
    auto page = makePage();
    search(page.get(), "DEMO");
    QCOMPARE(column(page.get(), 3), QStringList({"DEMO-0001", "DEMO-0002"}));
    m_cloud.cloud->setRouteFault("/api/torvik/getOrder", Fault(fault), QStringLiteral("列表服务维护中"));
    // 800 ms keep the time-out row short. The regular values are put back below, or later tests
    // would run with these.
    dbg::HttpUtil::setTimeoutsForTest(800, 800);
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btnQuery")->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("提示信息"));
        QVERIFY2(boxes.seen.first().text.startsWith(QStringLiteral("获取订单列表失败：")), qPrintable(boxes.seen.first().text));
        // A refusal carries the server's own text. For the other two faults only the prefix is
        // checked, as their reason does not come from the server.
        if (Fault(fault) == Fault::Refuse)
            QCOMPARE(boxes.seen.first().text, QStringLiteral("获取订单列表失败：列表服务维护中"));
    }
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
    m_cloud.cloud->setRouteFault("/api/torvik/getOrder", Fault::None);
    QCOMPARE(column(page.get(), 3), QStringList({"DEMO-0001", "DEMO-0002"}));
    // The failed search must give the button back, or the operator could not try again.
    QVERIFY(child<QPushButton>(page.get(), "btnQuery")->isEnabled());
}

// One downloaded and one new order ticked: the new one only, without a question.
void TestOrderManager::downloadNewOnly()
{
    addOrder("DL-1");
    addOrder("DL-2");
    auto page = makePage();
    search(page.get(), "DL-");
    download(page.get(), {"DL-1"});
    QCOMPARE(stateItem(page.get(), "DL-1")->text(), QStringLiteral("已下载"));
    // The requests of the first download are dropped, so the counts below belong to the second run
    // alone.
    m_cloud.platform.clearRequests();

    tick(page.get(), {"DL-1", "DL-2"});
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), "btn_download")->click();
    QVERIFY(boxes.seen.isEmpty());
    const auto creates = m_cloud.platform.requests("/api/torvik/partCreate");
    QCOMPARE(creates.size(), 1);
    QCOMPARE(creates.first().json().value("orderNo").toString(), QStringLiteral("DL-2"));
    // isDelete is false for an order that was not downloaded before; the forced download below
    // expects true.
    QCOMPARE(creates.first().json().value("isDelete").toBool(), false);
    // A new order asks for its parts once after their creation. A forced download is expected to
    // make no such request.
    QCOMPARE(requestCount("/api/torvik/getPart"), 1);
    QCOMPARE(folderFiles("DL-2"), QStringList{"DL-2.xml"});
    // The platform's files are stored byte for byte under the name the server gives.
    QCOMPARE(readFile(orderFolder("DL-2") + "/DL-2.xml"), orderXml("DL-2"));
    QCOMPARE(stateItem(page.get(), "DL-2")->text(), QStringLiteral("已下载"));
    QCOMPARE(stateItem(page.get(), "DL-2")->foreground().color(), QColor(23, 143, 255));
}

// 下载 clicked again while the run's requests are out starts no second run.
void TestOrderManager::downloadClickedTwice()
{
    addOrder("DL-3");
    auto page = makePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    search(page.get(), "DL-3");
    tick(page.get(), {"DL-3"});
    m_cloud.platform.clearRequests();
    // Keeps the first partCreate open for 500 ms, so the second click lands while the run is busy.
    m_cloud.platform.addFault("/api/torvik/partCreate", {velmor::test::FakeFault::Delay, 500, 0});
    auto *button = child<QPushButton>(page.get(), "btn_download");
    stationtest::BoxCollector boxes;
    m_cloud.platform.whenRequestArrives("/api/torvik/partCreate", [button] { QTest::mouseClick(button, Qt::LeftButton); });
    QTest::mouseClick(button, Qt::LeftButton);
    // A click that was held back instead of dropped would start its run in this time and raise the
    // count.
    QTest::qWait(100);
    QCOMPARE(requestCount("/api/torvik/partCreate"), 1);
    QCOMPARE(stateItem(page.get(), "DL-3")->text(), QStringLiteral("已下载"));
    QVERIFY(boxes.seen.isEmpty());
}

void TestOrderManager::downloadCanceled_data()
{
    QTest::addColumn<int>("stalled"); // the order whose fetch never gets an answer (from 1)
    QTest::addColumn<QStringList>("downloaded");
    QTest::addColumn<QString>("button");
    // The rows depend on their order: a run stalled at the first order downloads nothing, so the
    // next row with the same prefix again finds three orders to fetch.
    QTest::newRow("first order") << 1 << QStringList() << "btn_download";
    // The dialog and its 取消 are there up to the last order's end.
    QTest::newRow("last order") << 3 << QStringList{"CN-1", "CN-2"} << "btn_download";
    // 订单分拣 fetches what is not downloaded yet the same way.
    QTest::newRow("sort, first order") << 1 << QStringList() << "btnOrderSort";
    QTest::newRow("sort, second order") << 2 << QStringList{"SN-1"} << "btnOrderSort";
}

// A download run against a silent cloud: 取消 on the progress dialog ends the request that
// waits and skips the orders after it, each reported; those not fetched stay undownloaded,
// and the page is usable at once. The cancel ends that run only: the refresh after it asks.
void TestOrderManager::downloadCanceled()
{
    QFETCH(int, stalled);
    QFETCH(QStringList, downloaded);
    QFETCH(QString, button);
    const bool sorting = button == QLatin1String("btnOrderSort");
    // Separate prefixes keep the hand-over rows away from the orders that the download rows have
    // already fetched.
    const QString prefix = sorting ? QStringLiteral("SN-") : QStringLiteral("CN-");
    const QStringList orders{prefix + "1", prefix + "2", prefix + "3"};
    for (const QString &o : orders)
        addOrder(o);
    auto page = makePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    search(page.get(), prefix);
    tick(page.get(), orders);
    m_cloud.platform.clearRequests();
    QString cancelText;
    int fetches = 0;
    // Counts the orders as their partCreate requests arrive and acts on the one the row names. The
    // stall is added at that moment, so the orders before it get normal answers.
    const auto connection = connect(&m_cloud.platform, &velmor::test::FakeHttpService::requestReceived, this,
                                    [&](const velmor::test::RecordedRequest &r) {
                                        if (r.path != QLatin1String("/api/torvik/partCreate") || ++fetches != stalled)
                                            return;
                                        m_cloud.platform.addFault(r.path, {velmor::test::FakeFault::Stall, 0, 0});
                                        // Finds the progress dialog among all widgets. It has to
                                        // be visible with a visible button while this order is
                                        // fetched; otherwise nothing is clicked and cancelText
                                        // stays empty.
                                        for (QWidget *w : QApplication::allWidgets()) {
                                            auto *dialog = qobject_cast<QProgressDialog *>(w);
                                            auto *cancel = dialog ? dialog->findChild<QPushButton *>() : nullptr;
                                            if (!dialog || !dialog->isVisible() || !cancel || !cancel->isVisible())
                                                continue;
                                            cancelText = cancel->text();
                                            QTest::mouseClick(cancel, Qt::LeftButton);
                                        }
                                    });
    stationtest::BoxCollector boxes;
    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    // The length of the log before the run, so that the check on the log further down reads the
    // new lines only.
    const int logged = velmor::test::capturedLog().size();
    auto *start = child<QPushButton>(page.get(), qPrintable(button));
    // The hand-over button depends on a setting, and a mouse click on a hidden button would start
    // nothing.
    QVERIFY(start->isVisible());
    QElapsedTimer run;
    run.start();
    QTest::mouseClick(start, Qt::LeftButton);
    // Ended by the 取消, not by the request's time-out.
    QVERIFY2(run.elapsed() < 15000, qPrintable(QString::number(run.elapsed())));
    // The handler refers to local variables and would act on later partCreate requests, so it goes
    // as soon as the run is over.
    disconnect(connection);
    m_cloud.platform.clearFaults();
    QCOMPARE(cancelText, QStringLiteral("取消"));
    // The count equals the stalled order's position: the orders after it were skipped without a
    // request.
    QCOMPARE(requestCount("/api/torvik/partCreate"), stalled);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, sorting ? QStringLiteral("存在已勾选下载失败的订单！") : QStringLiteral("下载失败！"));
    QCOMPARE(handed.size(), 0);
    // One reason a line.
    const QStringList lines = boxes.seen.first().text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With the second order stalled and SN-1 downloaded, two lines remain, one for SN-2 and one
    // for SN-3.
    QCOMPARE(lines.size(), orders.size() - downloaded.size());
    for (const QString &o : orders) {
        const bool done = downloaded.contains(o);
        QCOMPARE(lines.contains(QStringLiteral("订单[%1]下载失败！原因：已取消").arg(o)), !done);
        if (!sorting)
            QCOMPARE(stateItem(page.get(), o)->text(), done ? QStringLiteral("已下载") : QStringLiteral("未下载"));
    }
    const QWidgetList all = QApplication::allWidgets();
    QVERIFY(std::none_of(all.begin(), all.end(), [](QWidget *w) { return qobject_cast<QProgressDialog *>(w) && w->isVisible(); }));
    const QStringList after = velmor::test::capturedLog().mid(logged);
    // A line with both texts would mean that the cancel had also ended the change check that
    // follows the run.
    QVERIFY2(std::none_of(after.begin(), after.end(), [](const QString &line) { return line.contains(QStringLiteral("已取消")) && line.contains(QStringLiteral("检查订单是否更新失败")); }),
             qPrintable(after.join('\n')));

    // The page takes the next action at once.
    m_cloud.platform.clearRequests();
    search(page.get(), prefix);
    QVERIFY(requestCount("/api/torvik/getOrder") > 0);
    // The collector is still active, so this shows that the new search raised no further box.
    QVERIFY(boxes.seen.size() == 1);
}

void TestOrderManager::forcedDownload_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// Only downloaded orders ticked: the question; OK downloads them again with isDelete true
// and says so in one toast, one line per order; Cancel does nothing.
void TestOrderManager::forcedDownload()
{
    QFETCH(bool, confirm);
    // Each row has its own numbers, so the second row does not start with orders the first one
    // downloaded.
    const QString a = confirm ? "FD-1" : "FC-1";
    const QString b = confirm ? "FD-2" : "FC-2";
    addOrder(a);
    addOrder(b);
    auto page = makePage();
    search(page.get(), a.left(3));
    // The first download makes both orders count as downloaded, so the next click has nothing new
    // to fetch and must ask.
    download(page.get(), {a, b});
    m_cloud.platform.clearRequests();

    tick(page.get(), {a, b});
    stationtest::SeenBox question;
    // Registered before the click, because the question runs inside it. The box is described
    // before it is answered, as it closes with the answer.
    stationtest::whenBoxShows([&](VelmorMessageBox *box) {
        question = stationtest::describe(box);
        stationtest::clickButton(box, confirm ? "btn_OK" : "btn_Cancel");
    });
    child<QPushButton>(page.get(), "btn_download")->click();
    QCOMPARE(question.title, QStringLiteral("强制下载确认"));
    QCOMPARE(question.text, QStringLiteral("【%1、%2】已下载，继续下载会将已包装部件清空，是否继续？").arg(a, b));
    const auto creates = m_cloud.platform.requests("/api/torvik/partCreate");
    if (!confirm) {
        QVERIFY(creates.isEmpty());
        QVERIFY(stationtest::widgets::toastTexts(page.get()).isEmpty());
        return;
    }
    QCOMPARE(creates.size(), 2);
    for (const auto &r : creates)
        QCOMPARE(r.json().value("isDelete").toBool(), true);
    // The forced run creates the parts anew without asking for the existing ones first.
    QCOMPARE(requestCount("/api/torvik/getPart"), 0);
    QCOMPARE(stationtest::widgets::toastTexts(page.get()),
             QStringList{QStringLiteral("订单[%1]数据已重新下载！\n订单[%2]数据已重新下载！").arg(a, b)});
}

// A download again that fails (or is canceled) is reported as failed, on screen and in the
// log alike: nothing says the order was downloaded again.
void TestOrderManager::forcedDownloadFailing()
{
    const QStringList orders{"FF-1", "FF-2"};
    for (const QString &o : orders)
        addOrder(o);
    auto page = makePage();
    search(page.get(), "FF-");
    // Without this download the orders would be new, and neither the question nor the re-download
    // would come up.
    download(page.get(), orders);
    tick(page.get(), orders);
    // partCreate now answers with HTTP status 500, for both orders.
    m_cloud.platform.addFault("/api/torvik/partCreate", {velmor::test::FakeFault::Error, 0, 500});
    const int logFrom = velmor::test::capturedLog().size();
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), "btn_download")->click();
    // The collector answers the question with OK, so two boxes are seen: the question and then the
    // failure.
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.at(0).title, QStringLiteral("强制下载确认"));
    QCOMPARE(boxes.seen.at(1).title, QStringLiteral("下载失败！"));
    const QStringList log = velmor::test::capturedLog().mid(logFrom);
    for (const QString &o : orders) {
        QVERIFY(boxes.seen.at(1).text.contains(QStringLiteral("订单[%1]下载失败！").arg(o)));
        for (const QString &line : log)
            QVERIFY2(!line.contains(QStringLiteral("[%1]数据已重新下载").arg(o)), qPrintable(line));
    }
    QVERIFY(stationtest::widgets::toastTexts(page.get()).isEmpty());
}

void TestOrderManager::progressSteps_data()
{
    QTest::addColumn<int>("systemType");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("seen"); // the progress as each order is fetched
    QTest::newRow("cloud tab: three orders") << 0 << QStringList{"PS-1", "PS-2", "PS-3"}
                                             << QStringList{"0", "33", "66"};
    QTest::newRow("MES tab: three orders") << 2 << QStringList{"PM-1", "PM-2", "PM-3"}
                                           << QStringList{"0", "33", "66"};
    // With a single order there is no step between, so the bar has to read 0 while that order is
    // fetched.
    QTest::newRow("MES tab, one order: 0 until it is done") << 2 << QStringList{"PO-1"} << QStringList{"0"};
}

// The progress counts the orders done: 100·i/n while the i-th order (from 0) is fetched, and
// is gone once the run is over.
void TestOrderManager::progressSteps()
{
    QFETCH(int, systemType);
    QFETCH(QStringList, orders);
    QFETCH(QStringList, seen);
    const bool mes = systemType == 2;
    if (mes) {
        stationtest::CloudFixture::configure(2, true);
        dbg::ServiceProxy::instance()->setServiceType(2);
    }
    for (const QString &no : orders)
        addOrder(no);
    auto page = makePage(systemType);
    // The first three characters, such as PS-, find the orders of this row and no others.
    const QString prefix = orders.first().left(3);
    if (mes) {
        child<QLineEdit>(page.get(), "mesSys_queryValue")->setText(prefix);
        child<QPushButton>(page.get(), "btnQuery_mes")->click();
        auto *model = stationtest::widgets::model(page.get(), "tableView__Cloud_mes");
        QCOMPARE(model->rowCount(), orders.size());
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row, 0)->setCheckState(Qt::Checked);
    } else {
        search(page.get(), prefix);
        tick(page.get(), orders);
    }
    // The request that marks the start of an order: getXml on the gateway, partCreate on the
    // platform.
    const QString fetch = mes ? QStringLiteral("/nivexa-webapi/api/torvik/getXml") : QStringLiteral("/api/torvik/partCreate");
    QStringList values;
    // Reads the visible progress dialog as each order's request arrives. For three orders the
    // integer division gives 100·0/3 = 0, 100·1/3 = 33 and 100·2/3 = 66.
    const auto connection = connect(mes ? &m_cloud.gateway : &m_cloud.platform, &velmor::test::FakeHttpService::requestReceived,
                                    this, [&values, &fetch](const velmor::test::RecordedRequest &r) {
                                        if (r.path != fetch)
                                            return;
                                        // Stays in the list if no dialog is visible, so a failure
                                        // shows that the dialog was gone rather than at a wrong
                                        // value.
                                        QString value = QStringLiteral("closed");
                                        for (QWidget *w : QApplication::topLevelWidgets())
                                            if (auto *d = qobject_cast<QProgressDialog *>(w))
                                                if (d->isVisible())
                                                    value = QString::number(d->value());
                                        values << value;
                                    });
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), mes ? "btn_download_mes" : "btn_download")->click();
    }
    disconnect(connection);
    // Put back before the checks, because a failed QCOMPARE leaves the function at once.
    dbg::ServiceProxy::instance()->setServiceType(0);
    QCOMPARE(values, seen);
    const QWidgetList all = QApplication::allWidgets();
    QVERIFY(std::none_of(all.begin(), all.end(), [](QWidget *w) { return qobject_cast<QProgressDialog *>(w) && w->isVisible(); }));
    const QStringList states =
        mes ? stationtest::widgets::column(page.get(), "tableView__Cloud_mes", 1) : column(page.get(), 1);
    // The set below drops duplicates, so the number of rows is checked on its own.
    QCOMPARE(states.size(), orders.size());
    QCOMPARE(QSet<QString>(states.cbegin(), states.cend()), QSet<QString>{QStringLiteral("已下载")});
}

// Blue when downloaded; amber with the warning icon once the server's file key changed; blue
// again after a new download. A failed check is only logged.
void TestOrderManager::changeMarks()
{
    addOrder("CM-1");
    auto page = makePage();
    search(page.get(), "CM-1");
    download(page.get(), {"CM-1"});
    page->show();
    runPageWork();
    // The same item is read through all the steps below, so the marks have to change on the
    // existing row, without a new search.
    QStandardItem *item = stateItem(page.get(), "CM-1");
    QCOMPARE(item->foreground().color(), QColor(23, 143, 255));
    QVERIFY(item->icon().isNull());

    m_cloud.cloud->setRouteFault("/api/torvik/getProduceFileList", Fault::Refuse, QStringLiteral("稍后再试"));
    // Emptied so that exactly one failure line can be expected from the next showing.
    velmor::test::capturedLog().clear();
    {
        stationtest::BoxCollector boxes;
        showAgain(page.get());
        // The check runs by itself whenever the page shows, so its failure must not interrupt the
        // operator with a box.
        QVERIFY(boxes.seen.isEmpty());
    }
    QVERIFY(velmor::test::capturedLog().filter(QStringLiteral("检查订单是否更新失败：")).size() == 1);
    QCOMPARE(item->text(), QStringLiteral("已下载"));
    m_cloud.cloud->setRouteFault("/api/torvik/getProduceFileList", Fault::None);

    // Gives the order's file a new key on the server. An empty answer would mean that nothing
    // changed, and the amber check below would have no cause.
    QVERIFY(!m_cloud.cloud->store().changeFileKey("CM-1").isEmpty());
    showAgain(page.get());
    QCOMPARE(item->text(), QStringLiteral("已下载"));
    QCOMPARE(item->foreground().color(), QColor(251, 173, 21));
    QVERIFY(!item->icon().isNull());

    tick(page.get(), {"CM-1"});
    // The order counts as downloaded, so the click asks first; without this answer the box would
    // stay open.
    stationtest::whenBoxShows([](VelmorMessageBox *box) { stationtest::clickButton(box, "btn_OK"); });
    child<QPushButton>(page.get(), "btn_download")->click();
    // The new download brings the file of the new key, so the next comparison with the server
    // finds no difference.
    QCOMPARE(item->foreground().color(), QColor(23, 143, 255));
    QVERIFY(item->icon().isNull());
}

// The change check that runs when the page shows waits behind the progress box with its 取消:
// on a stalled cloud 取消 ends it at once, the marks stay as they were, and the next showing
// asks again.
void TestOrderManager::changeMarksCanceled()
{
    addOrder("CM-2");
    auto page = makePage();
    search(page.get(), "CM-2");
    download(page.get(), {"CM-2"});
    page->show();
    runPageWork();
    const QString route = QStringLiteral("/api/torvik/getProduceFileList");
    // Requests from the first showing are dropped, so the count of 2 at the end covers the
    // canceled check and the one after it.
    m_cloud.platform.clearRequests();
    m_cloud.platform.addFault(route, {velmor::test::FakeFault::Stall, 0, 0});
    QString label;
    // Acts while the check waits for its answer. If no dialog or button is found, the label stays
    // empty and the comparison below fails.
    m_cloud.platform.whenRequestArrives(route, [&label] {
        QPushButton *cancel = nullptr;
        QProgressDialog *dialog = stationtest::widgets::shownProgress(&cancel);
        if (!dialog || !cancel)
            return;
        label = dialog->labelText();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    velmor::test::capturedLog().clear();
    QElapsedTimer run;
    run.start();
    showAgain(page.get());
    // Shows that the button ended the wait; a stalled request gets no answer of its own.
    QVERIFY2(run.elapsed() < 60000, qPrintable(QString::number(run.elapsed())));
    m_cloud.platform.clearFaults();
    QCOMPARE(label, QStringLiteral("检查订单是否更新……"));
    // The cancel goes to the log like any failed check, and just once for the whole showing.
    QCOMPARE(velmor::test::capturedLog().filter(QStringLiteral("检查订单是否更新失败：已取消")).size(), 1);
    QCOMPARE(stateItem(page.get(), "CM-2")->text(), QStringLiteral("已下载"));
    QVERIFY(!stationtest::widgets::shownProgress());

    showAgain(page.get());
    // One request from the canceled check and one from the showing after it: the cancel does not
    // switch the check off.
    QCOMPARE(m_cloud.platform.requests(route).size(), 2);
}

void TestOrderManager::unusableOrderNumbers_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::newRow("empty") << "";
}

// An order number that is not one path component reads "未下载" and fails before any request.
void TestOrderManager::unusableOrderNumbers()
{
    QFETCH(QString, orderNo);
    // The order gets a name made from the row's tag, since an empty number cannot be searched for.
    const QString name = QStringLiteral("坏单号%1").arg(QTest::currentDataTag());
    m_cloud.cloud->store().putOrder(QJsonObject{{"orderNo", orderNo}, {"orderName", name}, {"orderState", 3}});
    QDir(Velmor::basePath("temp")).mkpath("a/b"); // a folder of that name does not make it downloaded
    auto page = makePage();
    search(page.get(), name, 3);
    QCOMPARE(column(page.get(), 3), QStringList{orderNo});
    QCOMPARE(column(page.get(), 1), QStringList{"未下载"});
    m_cloud.platform.clearRequests();
    tick(page.get(), {orderNo});
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), "btn_download")->click();
    // The path in the message ends with a slash here, because the number after it is empty.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("下载失败！|订单[%1]下载失败！原因：请检查路径是否有特殊字符，%2\n")
                                            .arg(orderNo, Velmor::basePath("temp") + QLatin1Char('/') + orderNo)});
    // None of the three requests a download can make has gone out, so the number was refused
    // before the network was used.
    QCOMPARE(requestCount("/api/torvik/partCreate") + requestCount("/api/torvik/getPart")
                 + requestCount("/api/torvik/getXml"),
             0);
    QVERIFY(!QFileInfo::exists(Velmor::basePath("x")));
    QDir(Velmor::basePath("temp/a")).removeRecursively();
}

void TestOrderManager::orderPathNames_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("kept"); // empty: a made name
    QTest::newRow("plain") << "XS-2024-001" << "XS-2024-001";
    QTest::newRow("Chinese") << "订单一" << "订单一";
    QTest::newRow("slashes") << "XS/2024/001" << "";
    // This number is usable and keeps its name, so the name made for XS/2024/001 must not simply
    // be XS_2024_001.
    QTest::newRow("what slashes become") << "XS_2024_001" << "XS_2024_001";
    QTest::newRow("backslash") << "XS\\2024" << "";
    QTest::newRow("reserved") << "localSort" << "";
    QTest::newRow("reserved, other case") << "LocalDelivery" << "";
    // A number that already looks like a made name gets a made name too; if it were kept, it could
    // equal the name of another order.
    QTest::newRow("like a made name") << "A~0123abcd" << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("hidden") << ".x" << "";
    QTest::newRow("trailing dot") << "A." << "";
    QTest::newRow("control character") << "A\tB" << "";
    // Two long numbers that differ in length only: cut to the same start, they need something else
    // to tell them apart.
    QTest::newRow("250 characters") << QString(250, QLatin1Char('9')) << "";
    QTest::newRow("249 characters") << QString(249, QLatin1Char('9')) << "";
    QTest::newRow("200 Chinese characters") << QString(200, QChar(0x5355)) << "";
    // 57 letters of one byte and then emoji of four bytes each, so a cut at a fixed length can
    // fall inside a character and must not leave half of it.
    QTest::newRow("emoji at the cut") << QString(57, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30) << "";
    // Two numbers that shared a name under the 8-character digest.
    QTest::newRow("digest pair, first") << "PO-/|**||" << "";
    QTest::newRow("digest pair, second") << "PO-:?:*/*" << "";
    QTest::newRow("like a made name, long digest") << "A~0123456789abcdef01234567" << "";
    // A lone surrogate has no UTF-8 form. If encoding replaced it, A with 0xD800 and A with 0xD801
    // would become the same text, so the rows check that they still get different names.
    QTest::newRow("lone high surrogate") << QStringLiteral("A") + QChar(0xD800) << "";
    QTest::newRow("another lone high surrogate") << QStringLiteral("A") + QChar(0xD801) << "";
    QTest::newRow("lone low surrogate") << QStringLiteral("A") + QChar(0xDC00) << "";
    QTest::newRow("what a lone surrogate becomes") << QStringLiteral("A_") << "A_";
}

// One name per order number: a path component, never a station folder, within the length
// every page's record name has room for, different for every number in the table.
void TestOrderManager::orderPathNames()
{
    QFETCH(QString, orderNo);
    QFETCH(QString, kept);
    const QString name = velmor::orderPathName(orderNo);
    QVERIFY(velmor::isSafePathComponent(name));
    // The name must already be a valid visible file name, so a second cleaning on the way to the
    // disk changes nothing.
    QCOMPARE(velmor::sanitizeVisibleFileName(name), name);
    // Compared without regard to case, so LocalDelivery is held to be as reserved as its other
    // spellings.
    QVERIFY(!velmor::reservedStationFolders().contains(name, Qt::CaseInsensitive));
    // The limit is in bytes: 200 Chinese characters are 600 bytes in UTF-8 and have to be
    // shortened as well.
    QVERIFY(name.toUtf8().size() <= 120);
    QVERIFY(QString::fromUtf8(name.toUtf8()) == name); // no half of a surrogate pair
    // The same number gives the same name on each call; otherwise an order's folder could not be
    // found again.
    QCOMPARE(velmor::orderPathName(orderNo), name);
    if (!kept.isEmpty())
        QCOMPARE(name, kept);
    else
        QVERIFY(name != orderNo);

    // Static, so it outlives the single row and compares each name with those of the rows before.
    // When one row is run alone, it has nothing to compare.
    static QHash<QString, QString> seen; // name -> number, over the whole table
    QVERIFY2(!seen.contains(name) || seen.value(name) == orderNo, qPrintable(name));
    seen.insert(name, orderNo);
    QVERIFY(velmor::orderPathName(QString()).isEmpty());
}

void TestOrderManager::orderNumbersNamingFolders_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::newRow("the packing runs' folder") << "local";
    QTest::newRow("the scripts' folder, other case") << "LUA";
    QTest::newRow("slashes") << "XS/2024/001";
    QTest::newRow("up a folder") << "../x";
}

// An order whose number names one of the station's folders or is not a file name downloads
// into a folder of its own; the station's folders keep every byte.
void TestOrderManager::orderNumbersNamingFolders()
{
    QFETCH(QString, orderNo);
    // Files as other parts of the station keep them in temp. They are written before the download
    // and compared byte for byte after it.
    const QMap<QString, QByteArray> stationFiles{
        {"temp/local/20260101_080000_P-1/packages.json", "{\"packages\": [\"P-1\"]}"},
        {"temp/lua/edge.lua", "return 1"},
        {"temp/localSort/20260101_080000_S/sortRecord.json", "{}"}};
    for (auto it = stationFiles.cbegin(); it != stationFiles.cend(); ++it) {
        QDir().mkpath(QFileInfo(Velmor::basePath(it.key())).absolutePath());
        QFile f(Velmor::basePath(it.key()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    // The file is served under the row's tag with its blanks replaced, because a number with
    // slashes or dots would not make a usable URL path.
    addOrder(orderNo, 3, {{orderNo + QStringLiteral(".xml"), QStringLiteral("odd/%1.xml").arg(QTest::currentDataTag()).replace(' ', '-'),
                           orderXml(orderNo)}});
    auto page = makePage();
    search(page.get(), orderNo);
    QCOMPARE(column(page.get(), 3), QStringList{orderNo});
    QCOMPARE(column(page.get(), 1), QStringList{"未下载"});
    download(page.get(), {orderNo});
    QCOMPARE(column(page.get(), 1), QStringList{"已下载"});
    for (auto it = stationFiles.cbegin(); it != stationFiles.cend(); ++it)
        QCOMPARE(readFile(Velmor::basePath(it.key())), it.value());
    // Uses the station's own function here, as the local helper would join the raw number and
    // point into lua or out of temp.
    const QString folder = orderfolders::orderFolder(orderNo);
    // The folder's parent is temp itself, so neither the slashes nor the dots in a number led into
    // another folder.
    QCOMPARE(QFileInfo(folder).absolutePath(), Velmor::basePath("temp"));
    QCOMPARE(orderfolders::orderFileNames(orderNo).size(), 1);
    // Readable as every other station file is, not private as the download's temp file was.
    const QFileDevice::Permissions mode = QFileInfo(orderfolders::orderFilePaths(orderNo).first()).permissions();
    QVERIFY(mode & QFileDevice::ReadGroup);
    QVERIFY(mode & QFileDevice::ReadOther);
    // Removed so that no odd folder stays in temp for the tests that follow.
    QDir(folder).removeRecursively();
}

void TestOrderManager::folderRecordsItsOrder_data()
{
    QTest::addColumn<QString>("owner"); // the order the folder records; empty: none
    QTest::addColumn<QString>("state");
    // The two numbers in this table are the ones from the table of path names whose short digests
    // were equal.
    QTest::newRow("another order's folder") << "PO-:?:*/*" << "未下载";
    QTest::newRow("this order's folder") << "PO-/|**||" << "已下载";
    QTest::newRow("a folder from before the record") << "" << "已下载";
}

// A folder that another order fills under the same name is not this order's download, and
// a download never mixes this order's files into it.
void TestOrderManager::folderRecordsItsOrder()
{
    QFETCH(QString, owner);
    QFETCH(QString, state);
    const QString orderNo = QStringLiteral("PO-/|**||");
    addOrder(orderNo);
    const QString folder = orderfolders::orderFolder(orderNo);
    // With an owner the folder is created with a record of that order; without one it is a plain
    // folder that carries no record.
    QVERIFY(!owner.isEmpty() ? Velmor::claimOrderFolder(folder, owner, nullptr) : QDir().mkpath(folder));
    const QByteArray before = orderXml(owner.isEmpty() ? orderNo : owner);
    // One order file is enough for the folder to look like a download, so the state shown depends
    // on the record alone.
    QVERIFY(velmor::test::writeFile(folder + QStringLiteral("/kept.xml"), before));
    auto page = makePage();
    search(page.get(), orderNo);
    QCOMPARE(column(page.get(), 1), QStringList{state});
    // The rows that read 已下载 end here; only a folder of another order has a refused download to
    // check.
    if (state == QStringLiteral("未下载")) {
        tick(page.get(), {orderNo});
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btn_download")->click();
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("已属于其他订单")), qPrintable(boxes.seen.first().text));
        QCOMPARE(QDir(folder).entryList({"*.xml"}, QDir::Files), QStringList{"kept.xml"});
        QCOMPARE(readFile(folder + QStringLiteral("/kept.xml")), before);
        QCOMPARE(column(page.get(), 1), QStringList{state});
    }
    // The next row needs the folder without this row's record.
    QDir(folder).removeRecursively();
}

// A file that answers 404: the failure is listed and the files of the last download stay.
void TestOrderManager::fileMissingKeepsOldFiles()
{
    addOrder("NF-1");
    auto page = makePage();
    search(page.get(), "NF-1");
    download(page.get(), {"NF-1"});
    // Keeps the bytes of the first download, so the check after the failure covers the content and
    // not just the name.
    const QByteArray before = readFile(orderFolder("NF-1") + "/NF-1.xml");
    QVERIFY(!before.isEmpty());

    // The order now points to a new key, and that key's address answers 404, so the re-download
    // gets as far as the file and fails there.
    const QString key = m_cloud.cloud->store().changeFileKey("NF-1");
    m_cloud.platform.route("GET", "/oss/" + key, FakeReply::text("gone", 404));
    tick(page.get(), {"NF-1"});
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), "btn_download")->click(); // the question, then the failure
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.last().title, QStringLiteral("下载失败！"));
    QVERIFY2(boxes.seen.last().text.startsWith(QStringLiteral("订单[NF-1]下载失败！原因：")), qPrintable(boxes.seen.last().text));
    QCOMPARE(folderFiles("NF-1"), QStringList{"NF-1.xml"});
    QCOMPARE(readFile(orderFolder("NF-1") + "/NF-1.xml"), before);
    QCOMPARE(stateItem(page.get(), "NF-1")->text(), QStringLiteral("已下载"));
    // The staging folder holds nothing after a failure, so a later download starts clean.
    QVERIFY(QDir(Velmor::basePath("downloading/new")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestOrderManager::notAnOrderFile_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<int>("fault"); // -1: the store's file is empty
    QTest::addColumn<bool>("sort"); // the hand-over to sorting, else 下载
    QTest::addColumn<QString>("reason");
    // Three back ends, two buttons and three kinds of bad file make 18 rows.
    const std::pair<int, const char *> backEnds[] = {{0, "platform"}, {2, "MES gateway"}, {3, "whole line"}};
    for (const auto &[backEnd, name] : backEnds) {
        for (const bool sort : {false, true}) {
            const char *button = sort ? "hand-over" : "download";
            QTest::addRow("%s, html page, %s", name, button)
                << backEnd << int(velmor::test::FakeFault::Html) << sort << "是网页，不是订单XML";
            QTest::addRow("%s, damaged bytes, %s", name, button)
                << backEnd << int(velmor::test::FakeFault::Garbage) << sort << "不是有效的订单XML";
            QTest::addRow("%s, empty file, %s", name, button) << backEnd << -1 << sort << "为空";
        }
    }
}

// A file served with 200 that is no order XML fails that order with its reason, whatever
// the back end (the gateway's files are checked before they are regrouped): nothing is kept
// in the order folder, the row stays 未下载 and nothing goes to sorting.
void TestOrderManager::notAnOrderFile()
{
    QFETCH(int, backEnd);
    QFETCH(int, fault);
    QFETCH(bool, sort);
    QFETCH(QString, reason);
    // Keeps counting from row to row, so each row gets a number of its own, from NX-1 on, and no
    // state from the row before.
    static int run = 0;
    const QString orderNo = QStringLiteral("NX-%1").arg(++run);
    QDir(orderFolder(orderNo)).removeRecursively();
    if (backEnd != 0) {
        stationtest::CloudFixture::configure(backEnd, true);
        dbg::ServiceProxy::instance()->setServiceType(backEnd);
    }
    // Named <number>-1.xml because the gateway renames files to this pattern and the platform
    // keeps the server's name. The message then names the same file on all back ends.
    addOrder(orderNo, 3, {{orderNo + "-1.xml", "nx/" + orderNo + ".xml", fault < 0 ? QByteArray() : orderXml(orderNo)}});
    // The fault lies on the platform fake for all back ends, as the gateway's orders point to
    // files served from there too. Status 200 makes the content the only sign that something is
    // wrong.
    if (fault >= 0)
        m_cloud.platform.addFault("/oss/nx/" + orderNo + ".xml", {velmor::test::FakeFault::Kind(fault), 0, 200});
    auto page = makePage(backEnd);
    searchTab(page.get(), backEnd, orderNo);
    tickTab(page.get(), backEnd, {orderNo});
    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    stationtest::BoxCollector boxes;
    const OrderTabNames names = tabNames(backEnd);
    child<QPushButton>(page.get(), sort ? names.sort : names.download)->click();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, sort ? QStringLiteral("存在已勾选下载失败的订单！") : QStringLiteral("下载失败！"));
    // The reason has to name the order and the file; the text after that differs with the kind of
    // content.
    const QString text = boxes.seen.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("订单[%1]下载失败！原因：文件[%1-1.xml]").arg(orderNo)), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(handed.size(), 0);
    QCOMPARE(folderFiles(orderNo), QStringList());
    // Called with an empty list, tickTab only clears the ticks and reads the state shown.
    QCOMPARE(tickTab(page.get(), backEnd, {}, orderNo), QStringLiteral("未下载"));
    QVERIFY(QDir(Velmor::basePath("downloading/new")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Nor do the platform's file keys say that the order's files are current.
    QVERIFY(!readFile(Velmor::basePath("temp/local/CRMOrderKeyInfo.json")).contains(QString("\"" + orderNo + "\"").toUtf8()));
}

void TestOrderManager::redownloadRefusedKeepsFiles_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::newRow("MES gateway") << 2;
    QTest::newRow("whole line") << 3;
}

// A re-download whose second file comes as a web page with 200: a listed failure, and the
// order's files stay byte for byte; nothing says the order was downloaded again.
void TestOrderManager::redownloadRefusedKeepsFiles()
{
    QFETCH(int, backEnd);
    const QString orderNo = QStringLiteral("RR-%1").arg(backEnd);
    QDir(orderFolder(orderNo)).removeRecursively();
    stationtest::CloudFixture::configure(backEnd, true);
    dbg::ServiceProxy::instance()->setServiceType(backEnd);
    // Two files, so that the second can fail after the first has arrived whole.
    addOrder(orderNo, 3,
             {{orderNo + "-a.xml", "rr/" + orderNo + "-a.xml", orderXml(orderNo, "<!--a-->")},
              {orderNo + "-b.xml", "rr/" + orderNo + "-b.xml", orderXml(orderNo, "<!--b-->")}});
    auto page = makePage(backEnd);
    searchTab(page.get(), backEnd, orderNo);
    tickTab(page.get(), backEnd, {orderNo});
    const OrderTabNames names = tabNames(backEnd);
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), names.download)->click();
        QVERIFY(boxes.seen.isEmpty());
    }
    // The gateway's files are regrouped by number: -a.xml is stored as -1.xml and -b.xml as
    // -2.xml.
    const QStringList files{orderNo + "-1.xml", orderNo + "-2.xml"};
    QCOMPARE(folderFiles(orderNo), files);
    const QByteArray first = readFile(orderFolder(orderNo) + "/" + files.at(0));
    const QByteArray second = readFile(orderFolder(orderNo) + "/" + files.at(1));
    QVERIFY(second.contains("Cabinet"));
    // The toast of the first download is dropped, so the empty list expected below speaks for the
    // re-download alone.
    stationtest::widgets::dropToasts(page.get());

    // The first file still arrives intact; a download that wrote straight into the order folder
    // would now leave a mix of old and new.
    m_cloud.platform.addFault("/oss/rr/" + orderNo + "-b.xml", {velmor::test::FakeFault::Html, 0, 200});
    QCOMPARE(tickTab(page.get(), backEnd, {orderNo}, orderNo), QStringLiteral("已下载"));
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), names.download)->click();
    // One box, the failure: this tab downloads an order again without asking.
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, QStringLiteral("下载失败！"));
    QVERIFY2(boxes.seen.first().text.startsWith(
                 QStringLiteral("订单[%1]下载失败！原因：文件[%2]是网页，不是订单XML").arg(orderNo, files.at(1))),
             qPrintable(boxes.seen.first().text));
    // The progress dialog has to be closed before the failure box opens.
    QVERIFY(!boxes.seen.first().progressUnder);
    QCOMPARE(stationtest::widgets::toastTexts(page.get()), QStringList());
    QCOMPARE(folderFiles(orderNo), files);
    // The first file was fetched again without trouble, yet even this one must be the old copy,
    // since the download counts as a whole.
    QCOMPARE(readFile(orderFolder(orderNo) + "/" + files.at(0)), first);
    QCOMPARE(readFile(orderFolder(orderNo) + "/" + files.at(1)), second);
    QCOMPARE(tickTab(page.get(), backEnd, {}, orderNo), QStringLiteral("已下载"));
    QVERIFY(QDir(Velmor::basePath("downloading/new")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The server now has one file where it had two: exactly the new file is handed on.
void TestOrderManager::redownloadFewerFiles()
{
    // Both files carry a mark of their own, so each can be told from the other by its bytes.
    addOrder("RF-1", 3,
             {{"RF-1-a.xml", "rf/a.xml", orderXml("RF-1", "<!--a-->")},
              {"RF-1-b.xml", "rf/b.xml", orderXml("RF-1", "<!--b-->")}});
    auto page = makePage();
    search(page.get(), "RF-1");
    download(page.get(), {"RF-1"});
    QCOMPARE(folderFiles("RF-1"), QStringList({"RF-1-a.xml", "RF-1-b.xml"}));
    // What else lives in the order folder is not the download's to replace.
    {
        QFile note(orderFolder("RF-1") + "/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("kept");
    }

    // The server's list shrinks to one file with a new name, so nothing is overwritten by name and
    // the old files have to be removed.
    m_cloud.cloud->store().setOrderFiles("RF-1", {{"RF-1-c.xml", "rf/c.xml", orderXml("RF-1", "<!--c-->")}});
    download(page.get(), {"RF-1"});
    QCOMPARE(folderFiles("RF-1"), QStringList({"RF-1-c.xml", "notes.txt"}));
    QCOMPARE(readFile(orderFolder("RF-1") + "/notes.txt"), QByteArray("kept"));

    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    tick(page.get(), {"RF-1"});
    // Called directly instead of through the button, so the hand-over is tested whatever the
    // setting for the button says.
    page->importOrdersForSort();
    QCOMPARE(handed.size(), 1);
    // The old files and notes.txt are missing from the list: the hand-over takes the order files
    // found in the folder now.
    QCOMPARE(handed.first().at(0).toStringList(), QStringList{orderFolder("RF-1") + "/RF-1-c.xml"});
}

// A station killed while the second of three files comes in: after the restart the order
// reads as it did, its folder holds the old file only and nothing half-fetched.
void TestOrderManager::killedDownloadKeepsFiles()
{
    addOrder("KL-1", 3, {{"KL-1-old.xml", "kl/old.xml", orderXml("KL-1", "<!--old-->")}});
    {
        // The page goes out of scope before the child process starts, so the two do not work on
        // the order folder at the same time.
        auto page = makePage();
        search(page.get(), "KL-1");
        download(page.get(), {"KL-1"});
    }
    QCOMPARE(folderFiles("KL-1"), QStringList{"KL-1-old.xml"});
    m_cloud.cloud->store().setOrderFiles("KL-1", {{"KL-1-p1.xml", "kl/p1.xml", orderXml("KL-1", "<!--1-->")},
                                                  {"KL-1-p2.xml", "kl/p2.xml", orderXml("KL-1", "<!--2-->")},
                                                  {"KL-1-p3.xml", "kl/p3.xml", orderXml("KL-1", "<!--3-->")}});
    // The second file gets no answer, which holds the child in the middle of the download, with
    // one file fetched and two missing.
    m_cloud.platform.route("GET", "/oss/kl/p2.xml", FakeReply::stall());

    // A separate process is needed, since a kill has to end the station without any destructor or
    // cleanup running.
    QProcess station;
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.start(QStringLiteral(VELMOR_ORDERS_HELPER), {"KL-1", "demo", "demo"});
    QVERIFY(station.waitForStarted(30000));
    // Keeps the event loop of this process running, where the fake that the child talks to lives.
    // A blocking wait would leave the child without answers.
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.platform.requests("/oss/kl/p2.xml").size(), 1, 30000);
    QCOMPARE(m_cloud.platform.requests("/oss/kl/p1.xml").size(), 1);
    station.kill(); // SIGKILL
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitStatus(), QProcess::CrashExit);

    // Checked before any recovery has run: the order folder was not touched while the files were
    // still coming in.
    QCOMPARE(folderFiles("KL-1"), QStringList{"KL-1-old.xml"});
    // A new page stands for the restart; building it finishes what the kill left behind.
    auto page = makePage();
    search(page.get(), "KL-1");
    QCOMPARE(column(page.get(), 1), QStringList{"已下载"});
    // Nothing half-fetched is left beside the order folders either.
    const QString staging = Velmor::basePath("downloading");
    for (const QString &entry : QDir(staging).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        // Only the empty folder for files moved aside may remain in the staging area.
        QCOMPARE(entry, QStringLiteral("old"));
        QVERIFY(QDir(staging + "/old").isEmpty());
    }
}

// A station killed (SIGKILL, from strace) at each file step of a forced re-download in
// turn: a fetched file's rename, an old order file moved aside, a new one moved in, the
// staging folders removed. After the restart the order folder holds the old files or the new
// ones, whole and never mixed, and nothing is left beside it in the staging folder.
void TestOrderManager::killedAtEachFileStep()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    QVERIFY2(!strace.isEmpty(), "strace (scripts/setup) is missing");
    // The old bytes are kept in a variable, as they are compared after each kill and written back
    // for each new run.
    const QByteArray oldXml = orderXml("KS-1", "<!--old-->");
    addOrder("KS-1", 3, {{"KS-1-old.xml", "ks/old.xml", oldXml}});
    {
        auto page = makePage();
        search(page.get(), "KS-1");
        download(page.get(), {"KS-1"});
    }
    QCOMPARE(folderFiles("KS-1"), QStringList{"KS-1-old.xml"});
    const QMap<QString, QByteArray> newFiles{{"KS-1-p1.xml", orderXml("KS-1", "<!--1-->")},
                                             {"KS-1-p2.xml", orderXml("KS-1", "<!--2-->")}};
    m_cloud.cloud->store().setOrderFiles("KS-1", {{"KS-1-p1.xml", "ks/p1.xml", newFiles.value("KS-1-p1.xml")},
                                                  {"KS-1-p2.xml", "ks/p2.xml", newFiles.value("KS-1-p2.xml")}});
    const QString staging = Velmor::basePath("downloading");
    // kills counts the runs that were cut. The two flags show that both allowed outcomes occurred;
    // without them the test could pass on kills that all fell on one side of the swap.
    int kills = 0;
    bool oldKept = false;
    bool newIn = false;
    // strace counts each call on its own: the k-th call of each in turn, until a run has none.
    for (const char *call : {"rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir"}) {
        // Which of these system calls a rename or a removal uses depends on Qt and the C library,
        // so all of them are tried. A call that is not used lets the first run finish.
        for (int k = 1;; ++k) {
            const QString at = QStringLiteral("%1 #%2").arg(QLatin1String(call)).arg(k);
            // A guard against an endless loop, in case no run ever gets past the injected kill.
            QVERIFY2(k < 100, qPrintable(at + ": the download never ended"));
            QProcess station;
            station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The call is not made: the kill lands before it.
            station.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", QStringLiteral("trace=%1").arg(call), "-e",
                                   QStringLiteral("inject=%1:error=EIO:signal=KILL:when=%2").arg(call).arg(k),
                                   QStringLiteral(VELMOR_ORDERS_HELPER), "KS-1", "demo", "demo"});
            QVERIFY(station.waitForStarted(30000));
            // The fake answers from this process: its events run while the child works.
            QVERIFY(QTest::qWaitFor([&] { return station.state() == QProcess::NotRunning; }, 60000));
            // The helper prints done only after a successful download, and a killed one prints
            // nothing.
            const bool finished = station.readAllStandardOutput().contains("done");

            // Called in this process in place of a restart, on exactly the files the kill left.
            orderfolders::recoverInterruptedDownloads();
            const QStringList files = folderFiles("KS-1");
            // Two states are allowed: the old file alone or both new files. Any other list is a
            // mix and fails with the call and its count in the message.
            if (files == QStringList{"KS-1-old.xml"}) {
                QVERIFY2(readFile(orderFolder("KS-1") + "/KS-1-old.xml") == oldXml, qPrintable(at));
                oldKept = true;
            } else {
                QVERIFY2(files == newFiles.keys(), qPrintable(at + ": " + files.join(',')));
                for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
                    QVERIFY2(readFile(orderFolder("KS-1") + "/" + it.key()) == it.value(), qPrintable(at + " " + it.key()));
                // Counts only for a killed run, because a run that finished has the new files
                // anyway.
                newIn = newIn || !finished;
            }
            QVERIFY2(!QDir(staging + "/new").exists() || QDir(staging + "/new").isEmpty(), qPrintable(at));
            QVERIFY2(!QDir(staging + "/old").exists() || QDir(staging + "/old").isEmpty(), qPrintable(at));
            // No k-th call was left to hit, so the kills for this system call are complete and the
            // next one begins.
            if (finished) {
                QVERIFY2(files == newFiles.keys(), qPrintable(at));
                break;
            }
            ++kills;
            // The next run replaces the old files again.
            for (const QString &name : files)
                QVERIFY(QFile::remove(orderFolder("KS-1") + "/" + name));
            // Brings back the starting state by hand, since the killed run may have ended with the
            // new files in place.
            QVERIFY(velmor::test::writeFile(orderFolder("KS-1") + "/KS-1-old.xml", oldXml));
        }
    }
    // Kills before the new files were all in, and after.
    QVERIFY(kills >= 8);
    QVERIFY(oldKept);
    QVERIFY(newIn);
}

// The recovery of a swap cut after some new files moved in is itself killed at each file
// step in turn; the next start's recovery brings back every old file, whole.
void TestOrderManager::killedDuringRecovery()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    QVERIFY2(!strace.isEmpty(), "strace (scripts/setup) is missing");
    // While files are swapped, the old ones wait in old/<order> and the new ones come from
    // new/<order>.
    const QString aside = Velmor::basePath("downloading/old/KR-1");
    const QString incoming = Velmor::basePath("downloading/new/KR-1");
    const QMap<QString, QByteArray> oldFiles{{"KR-1-a.xml", orderXml("KR-1", "<!--a-->")},
                                             {"KR-1-b.xml", orderXml("KR-1", "<!--b-->")}};
    int kills = 0;
    for (const char *call : {"rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir"}) {
        for (int k = 1;; ++k) {
            const QString at = QStringLiteral("%1 #%2").arg(QLatin1String(call)).arg(k);
            QVERIFY2(k < 100, qPrintable(at + ": the recovery never ended"));
            // Cut during the swap: the old files and the mark aside, one new file in, one to come.
            QVERIFY(QDir(orderFolder("KR-1")).removeRecursively());
            QVERIFY(QDir(Velmor::basePath("downloading")).removeRecursively());
            for (const QString &folder : {aside, incoming, orderFolder("KR-1")})
                QVERIFY(QDir().mkpath(folder));
            for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
                QVERIFY(velmor::test::writeFile(aside + "/" + it.key(), it.value()));
            // The empty mark file lies beside the old files, as it would in a swap that had begun.
            QVERIFY(velmor::test::writeFile(aside + "/.replaced", QByteArray()));
            // This new file is already in place and has to go again: the recovery returns to the
            // old set rather than completing the new one.
            QVERIFY(velmor::test::writeFile(orderFolder("KR-1") + "/KR-1-p1.xml", orderXml("KR-1", "<!--1-->")));
            QVERIFY(velmor::test::writeFile(incoming + "/KR-1-p2.xml", orderXml("KR-1", "<!--2-->")));

            QProcess station;
            station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            station.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", QStringLiteral("trace=%1").arg(call), "-e",
                                   QStringLiteral("inject=%1:error=EIO:signal=KILL:when=%2").arg(call).arg(k),
                                   QStringLiteral(VELMOR_ORDERS_HELPER), "--recover"});
            QVERIFY(station.waitForStarted(30000));
            // A blocking wait is enough here, because with --recover the helper asks no service
            // that this process would have to answer.
            QVERIFY(station.waitForFinished(60000));
            const bool finished = station.readAllStandardOutput().contains("done");

            // Runs after the killed one and has to cope with a state in which some of the old
            // files are already back.
            orderfolders::recoverInterruptedDownloads();
            // Both lists are sorted by name. An exact match also shows that KR-1-p1.xml is gone.
            QVERIFY2(folderFiles("KR-1") == oldFiles.keys(), qPrintable(at + ": " + folderFiles("KR-1").join(',')));
            for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
                QVERIFY2(readFile(orderFolder("KR-1") + "/" + it.key()) == it.value(), qPrintable(at + " " + it.key()));
            // Both staging folders of the order are gone, so a further start finds nothing to
            // recover.
            QVERIFY2(!QDir(aside).exists() && !QDir(incoming).exists(), qPrintable(at));
            if (finished)
                break;
            ++kills;
        }
    }
    QVERIFY(kills >= 4);
}

void TestOrderManager::handOver_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("refusal"); // of part creation
    QTest::addColumn<QStringList>("handedOrders");
    QTest::addColumn<QStringList>("handedFiles");
    QTest::addColumn<QString>("box");
    QTest::newRow("downloaded") << QStringList{"HO-1"} << "" << QStringList{"HO-1"} << QStringList{"HO-1/HO-1.xml"} << "";
    // HO-2 is not downloaded beforehand, so the hand-over has to fetch it before both orders go to
    // sorting together.
    QTest::newRow("downloaded first") << QStringList{"HO-1", "HO-2"} << "" << QStringList{"HO-1", "HO-2"}
                                      << QStringList{"HO-1/HO-1.xml", "HO-2/HO-2.xml"} << "";
    // HO-1 is ready, but the refusal hits HO-2, so neither of the two is handed over.
    QTest::newRow("one fails") << QStringList{"HO-1", "HO-2"} << "订单已关闭" << QStringList() << QStringList()
                               << "存在已勾选下载失败的订单！|订单[HO-2]下载失败！原因：订单已关闭\n";
    QTest::newRow("no order file left") << QStringList{"HO-3"} << "" << QStringList() << QStringList()
                                        << "提示信息|没有勾选需要分拣的订单!";
}

// The hand-over downloads what is missing first and hands nothing when one order fails.
void TestOrderManager::handOver()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, refusal);
    QFETCH(QStringList, handedOrders);
    QFETCH(QStringList, handedFiles);
    QFETCH(QString, box);
    // Each row starts with empty folders, or HO-2 would count as downloaded from the row before.
    for (const char *no : {"HO-1", "HO-2", "HO-3"}) {
        addOrder(no);
        QDir(orderFolder(no)).removeRecursively();
    }
    auto page = makePage();
    search(page.get(), "HO-");
    download(page.get(), {"HO-1", "HO-3"});
    QVERIFY(QFile::remove(orderFolder("HO-3") + "/HO-3.xml")); // still shown as downloaded
    // Set after the preparing download, so that only the download made by the hand-over is
    // refused.
    if (!refusal.isEmpty())
        m_cloud.cloud->setRouteFault("/api/torvik/partCreate", Fault::Refuse, refusal);

    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    tick(page.get(), ticked);
    stationtest::BoxCollector boxes;
    child<QPushButton>(page.get(), "btnOrderSort")->click();
    // Lifted before the first check, because a failed check would skip it and the next row could
    // not download.
    m_cloud.cloud->setRouteFault("/api/torvik/partCreate", Fault::None);
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (handedOrders.isEmpty()) {
        QCOMPARE(handed.size(), 0);
        return;
    }
    QCOMPARE(handed.size(), 1);
    QStringList files;
    for (const QString &f : handedFiles)
        files << Velmor::basePath("temp") + QLatin1Char('/') + f;
    QCOMPARE(handed.first().at(0).toStringList(), files);
    // The second argument lists the orders, the first their files by full path.
    QCOMPARE(handed.first().at(1).toStringList(), handedOrders);
    // Orders the hand-over fetched show so at once.
    for (const QString &o : handedOrders)
        QCOMPARE(stateItem(page.get(), o)->text(), QStringLiteral("已下载"));
}

// The re-download request (event 1008): downloads, answers true, says a re-download in a
// toast and a failure through the bridge; not handled on the order platform.
void TestOrderManager::reloadEvent()
{
    addOrder("RE-1");
    // Sends the event as another part of the station would: the answer is cleared, the parameters
    // are pushed, the event is delivered and the parameters are popped again. sendEvent returns
    // after delivery, so the answer can be read right away.
    const auto send = [](const QVariantList &params) {
        // An answer from an earlier call would otherwise look like the one to this event.
        qApp->setProperty("ReturnParams", QVariant());
        velmor::pushEventParams(params);
        QEvent request(static_cast<QEvent::Type>(MyOrderManager2::ReloadEvent));
        QCoreApplication::sendEvent(qApp, &request);
        velmor::popEventParams();
        return qApp->property("ReturnParams");
    };
    auto page = makePage();
    qApp->installEventFilter(page.get());
    // Without the second parameter this is a plain download, which succeeds without a toast; the
    // forced one below has to say so.
    QCOMPARE(send({"RE-1"}), QVariant(true));
    QCOMPARE(folderFiles("RE-1"), QStringList{"RE-1.xml"});
    QVERIFY(stationtest::widgets::toastTexts(page.get()).isEmpty());
    QCOMPARE(send({"RE-1", true}), QVariant(true));
    QCOMPARE(stationtest::widgets::toastTexts(page.get()), QStringList{"订单[RE-1]数据已重新下载！"});
    {
        stationtest::BoxCollector boxes;
        QVERIFY(!send({"RE-unknown"}).toBool());
        QCOMPARE(boxes.texts(), QStringList{"提示信息|订单不存在：RE-unknown"});
    }
    // Deleting the page also removes its event filter. Otherwise it would still answer the event
    // meant for the page on the order platform.
    page.reset();

    auto orderPlatform = makePage(1);
    qApp->installEventFilter(orderPlatform.get());
    m_cloud.platform.clearRequests();
    // An invalid QVariant means that nobody set an answer, which differs from the false of a
    // failed download.
    QCOMPARE(send({"RE-1", true}), QVariant());
    QCOMPARE(requestCount("/api/torvik/partCreate"), 0);
}

void TestOrderManager::logFirstPage()
{
    OrderOperateLogDlg dialog({{"DEMO-0001", ""}}, 0);
    auto *table = child<QTableWidget>(&dialog, "tableWidget");
    // The demo order has 25 log entries, so page 1 is full with 20 and page 2 holds the other 5.
    QCOMPARE(table->rowCount(), 20);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    for (int row = 0; row < 20; ++row)
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("云端记录"));
    QVERIFY(table->item(0, 3)->text().startsWith(QStringLiteral("订单导入")));
    QCOMPARE(child<QLabel>(&dialog, "label_PageCount")->text(), QStringLiteral("共25条"));
    QCOMPARE(child<QSpinBox>(&dialog, "spinBox_PageIndex")->maximum(), 2);
    QVERIFY(!child<QPushButton>(&dialog, "btn_pre")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "btn_next")->isEnabled());
    const auto asked = m_cloud.platform.requests("/api/quenta/getOrderLog");
    // A single request: filling the order box while the dialog is built must not load the log a
    // second time.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().json().value("pageIndex").toInt(), 1);
    QCOMPARE(asked.first().json().value("orderNo").toString(), QStringLiteral("DEMO-0001"));
}

// Page 3 of one order, then an order with fewer entries: page 3 is asked for, then the last page.
void TestOrderManager::logPageBeyondOtherOrder()
{
    QList<QJsonObject> entries;
    // The texts are the positions 0 to 59, so the text of a row tells which page it came from.
    for (int i = 0; i < 60; ++i)
        entries << QJsonObject{{"createUserName", "u"}, {"logDesc", QString::number(i)}, {"createDate", "2026-01-01"}};
    m_cloud.cloud->store().setOrderLog("LG-60", entries);
    OrderOperateLogDlg dialog({{"DEMO-0001", ""}, {"LG-60", ""}}, 0);
    auto *orders = child<QComboBox>(&dialog, "cbx_ordersList");
    auto *spin = child<QSpinBox>(&dialog, "spinBox_PageIndex");
    // The map sorts its keys, so DEMO-0001 comes before LG-60 and is the order first shown.
    QCOMPARE(orders->currentText(), QStringLiteral("DEMO-0001"));
    orders->setCurrentText("LG-60");
    QCOMPARE(spin->maximum(), 3);
    spin->setValue(3);
    // Page 3 at 20 a page starts with entry 40, after the two pages with 0 to 39.
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidget")->item(0, 3)->text(), QStringLiteral("40"));
    m_cloud.platform.clearRequests();
    orders->setCurrentText("DEMO-0001");
    const auto asked = m_cloud.platform.requests("/api/quenta/getOrderLog");
    // The box still stands on 3 when the order changes, so page 3 is asked for first. The answer
    // of 25 entries lowers the maximum to 2, and that change asks for page 2.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).json().value("pageIndex").toInt(), 3);
    QCOMPARE(asked.at(1).json().value("pageIndex").toInt(), 2);
    QCOMPARE(spin->value(), 2);
    // The rows are those of the second request: 25 entries less the 20 of page 1.
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidget")->rowCount(), 5);
    QVERIFY(!child<QPushButton>(&dialog, "btn_next")->isEnabled());
}

// 40 entries at 20 a page are 2 pages, not 3 with an empty one.
void TestOrderManager::logExactPages()
{
    QList<QJsonObject> entries;
    for (int i = 0; i < 40; ++i)
        entries << QJsonObject{{"createUserName", "u"}, {"logDesc", QString::number(i)}, {"createDate", "2026-01-01"}};
    m_cloud.cloud->store().setOrderLog("LG-40", entries);
    OrderOperateLogDlg dialog({{"LG-40", ""}}, 0);
    auto *spin = child<QSpinBox>(&dialog, "spinBox_PageIndex");
    QCOMPARE(spin->maximum(), 2);
    child<QPushButton>(&dialog, "btn_next")->click();
    QCOMPARE(spin->value(), 2);
    // Page 2 is full and also the last one, so the next button must be off even though no short
    // page marks the end.
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidget")->rowCount(), 20);
    QVERIFY(!child<QPushButton>(&dialog, "btn_next")->isEnabled());
}

// A refused log is said in a toast "错误"; the count of the last good answer stays.
void TestOrderManager::logFailureKeepsCount()
{
    OrderOperateLogDlg dialog({{"DEMO-0001", ""}, {"LG-none", ""}}, 0);
    QCOMPARE(child<QLabel>(&dialog, "label_PageCount")->text(), QStringLiteral("共25条"));
    // The refusal is set after the dialog has loaded the first order, so there is a good count
    // that can stay.
    m_cloud.cloud->setRouteFault("/api/quenta/getOrderLog", Fault::Refuse, QStringLiteral("日志服务不可用"));
    child<QComboBox>(&dialog, "cbx_ordersList")->setCurrentText("LG-none");
    m_cloud.cloud->setRouteFault("/api/quenta/getOrderLog", Fault::None);
    QCOMPARE(stationtest::widgets::toastTexts(&dialog), QStringList{"日志服务不可用"});
    // The old rows are gone although the count stays: rows of DEMO-0001 under the number LG-none
    // would mislead.
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidget")->rowCount(), 0);
    QCOMPARE(child<QLabel>(&dialog, "label_PageCount")->text(), QStringLiteral("共25条"));
}

// Type 3: the gateway's log, asked for by the order's record id.
void TestOrderManager::logGateway()
{
    // The dialog does not log in by itself, so the test gets the gateway's token first.
    QVERIFY2(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw-mes"), qPrintable(dbg::KeltraServiceManager::getErrorMsg()));
    m_cloud.gateway.clearRequests();
    // The value beside the number is the record id, which is what the request has to carry as
    // bizId.
    OrderOperateLogDlg dialog({{"DEMO-0001", "ID-DEMO-0001"}}, 3);
    auto *table = child<QTableWidget>(&dialog, "tableWidget");
    QCOMPARE(table->rowCount(), 20);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("生产"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("演示用户"));
    QCOMPARE(child<QLabel>(&dialog, "label_PageCount")->text(), QStringLiteral("共25条"));
    const auto asked = m_cloud.gateway.requests("/nivexa-webapi/api/torvik/getTorvikOperationLog");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().json().value("bizId").toString(), QStringLiteral("ID-DEMO-0001"));
}

// As an operator: the order number typed as a scanner types, ticked, downloaded and handed
// over; the sorting tab shows its stacks.
void TestOrderManager::endToEndMainWindow()
{
    CommonConfig::instance()->setSystemConfig(0);
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    sort.BoardSortCondition = 2;
    CommonConfig::instance()->setBoardSortSetting(sort);
    // The pages of this road, registered as the station registers them.
    station::registerStationPage(station::OrderPage, [] { return new MyOrderManager2(); });
    // Both pages are registered before the window is built, which looks them up while it sets up
    // its tabs.
    station::registerStationPage(station::SortingPage, [] { return new MySorting(); });
    MainWindow window(false);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = window.findChild<MyOrderManager2 *>();
    QVERIFY(page);
    // The first page comes once the window is up.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(page, "DEMO-0001") >= 0, 30000);
    // The requests of the first page are dropped, so the counts at the end belong to the
    // operator's steps.
    m_cloud.platform.clearRequests();

    auto *entry = child<QLineEdit>(page, "selectLineEdit");
    entry->setFocus();
    // A scanner acts as a keyboard that ends with Return, so typed keys stand for the scan and no
    // button is needed to search.
    QTest::keyClicks(entry, "DEMO-0001");
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(column(page, 3), QStringList{"DEMO-0001"});
    QCOMPARE(column(page, 1), QStringList{"未下载"});
    cloudModel(page)->item(0, 0)->setCheckState(Qt::Checked);
    {
        stationtest::BoxCollector boxes;
        QTest::mouseClick(child<QPushButton>(page, "btn_download"), Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());
    }
    QCOMPARE(column(page, 1), QStringList{"已下载"});
    QTest::mouseClick(child<QPushButton>(page, "btnOrderSort"), Qt::LeftButton);

    auto *tabs = child<QTabWidget>(&window, "tabMenu");
    auto *sorting = window.findChild<MySorting *>();
    QVERIFY(sorting);
    // The hand-over also brings the sorting tab to the front, so the operator sees the stacks at
    // once.
    QCOMPARE(tabs->currentWidget(), sorting);
    QCOMPARE(sorting->stacks().size(), 3);
    QCOMPARE(sorting->totalCount(), 12);
    // One creation for the whole road: the hand-over used the files already downloaded instead of
    // fetching them again.
    QCOMPARE(m_cloud.platform.requests("/api/torvik/partCreate").size(), 1);
    QCOMPARE(m_cloud.platform.requests("/api/torvik/partCreate").first().json().value("orderNo").toString(),
             QStringLiteral("DEMO-0001"));
    QCOMPARE(m_cloud.platform.requests("/api/torvik/getXml").size(), 1);
    QCOMPARE(folderFiles("DEMO-0001"), QStringList{"DEMO-0001.xml"});
}

void TestOrderManager::startWhileListIsSlow_data()
{
    QTest::addColumn<bool>("stalled");
    QTest::newRow("list late") << false;
    QTest::newRow("list stalled, 取消") << true;
}

// A slow order list holds neither the window nor a scan: the window is built without asking
// for it and is on screen; the first search runs after, guarded, behind its progress box with
// 取消; a search typed meanwhile is held, not lost, and runs once the first one is over.
void TestOrderManager::startWhileListIsSlow()
{
    QFETCH(bool, stalled);
    CommonConfig::instance()->setSystemConfig(0);
    station::registerStationPage(station::OrderPage, [] { return new MyOrderManager2(); });
    const QString path = QStringLiteral("/api/torvik/getOrder");
    // The fault is set before the window exists, so it hits the very first list request.
    m_cloud.platform.addFault(path, {stalled ? velmor::test::FakeFault::Stall : velmor::test::FakeFault::Delay, 1500, 0});
    MainWindow window(false);
    // Building the window must not ask for the list, since a stalled cloud would then keep the
    // window off the screen.
    QCOMPARE(requestCount(path), 0);
    auto *page = window.findChild<MyOrderManager2 *>();
    QVERIFY(page);
    QVERIFY(QMetaObject::invokeMethod(&window, "on_btn_orderManager_clicked"));
    auto *entry = child<QLineEdit>(page, "selectLineEdit");
    bool exposed = false;
    bool guarded = false;
    QString cancelText;
    // Runs while the first search waits. It records whether the window was already on screen and
    // the guard active, and types the next search in the meantime.
    m_cloud.platform.whenRequestArrives(path, [&] {
        exposed = window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
        guarded = PageRequestGuard::instance()->isWaiting();
        entry->setFocus();
        QTest::keyClicks(entry, "DEMO-0001");
        QTest::keyClick(entry, Qt::Key_Return);
        QPushButton *cancel = nullptr;
        // Without a visible dialog and button cancelText stays empty, and the check on it fails
        // below.
        if (!stationtest::widgets::shownProgress(&cancel) || !cancel)
            return;
        cancelText = cancel->text();
        if (stalled) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            // Dropped here, after the stalled request has arrived, so that the typed search gets a
            // normal answer.
            m_cloud.platform.clearFaults(); // for the search typed meanwhile
        }
    });
    // Created before the window shows, because in the stalled row the failure box appears while
    // the test waits.
    stationtest::BoxCollector boxes;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(column(page, 3), QStringList{"DEMO-0001"}, 30000);
    m_cloud.platform.clearFaults();
    QVERIFY(exposed);
    QVERIFY(guarded);
    QCOMPARE(cancelText, QStringLiteral("取消"));
    const auto asked = m_cloud.platform.requests(path);
    // The first search and the typed one. The next two checks tell them apart by what they asked
    // for.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.first().json().value("orderStates").toArray(), QJsonArray({3}));
    QCOMPARE(asked.last().json().value("orderNo").toString(), QStringLiteral("DEMO-0001"));
    QCOMPARE(entry->text(), QStringLiteral("DEMO-0001"));
    QCOMPARE(boxes.texts(), stalled ? QStringList{"提示信息|获取订单列表失败：已取消"} : QStringList());
    QVERIFY(!stationtest::widgets::shownProgress());
}

void TestOrderManager::mesLoginFailure_data()
{
    QTest::addColumn<int>("systemType");
    QTest::addColumn<QString>("box");
    QTest::newRow("MES gateway") << 2 << "提示|Nivexa登陆失败(账号已停用)";
    // The whole-line back end uses the same login but names another system in its message.
    QTest::newRow("whole line") << 3 << "提示|Sorvel登陆失败(账号已停用)";
}

// A refused gateway login is said and no list is asked for.
void TestOrderManager::mesLoginFailure()
{
    QFETCH(int, systemType);
    QFETCH(QString, box);
    stationtest::CloudFixture::configure(systemType, true);
    dbg::KeltraServiceManager::m_token.clear();
    // The reply is set before the page is built, so no token can come from there and the search
    // has to try the login again.
    m_cloud.fakeGateway->setLoginReply(velmor::test::gatewayRefusal(QStringLiteral("账号已停用")));
    auto page = makePage(systemType);
    m_cloud.gateway.clearRequests();
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btnQuery_mes")->click();
        QCOMPARE(boxes.texts(), QStringList{box});
    }
    // Taken back before the last check, so a failure there does not leave later tests without a
    // login.
    m_cloud.fakeGateway->clearLoginReply();
    QVERIFY(m_cloud.gateway.requests("/nivexa-webapi/api/torvik/pageOrder").isEmpty());
}

void TestOrderManager::mesSearchFields_data()
{
    QTest::addColumn<int>("systemType");
    QTest::addColumn<int>("fields");
    QTest::newRow("MES gateway") << 2 << 2;
    // The whole line offers six search fields where the gateway alone has two.
    QTest::newRow("whole line") << 3 << 6;
}

void TestOrderManager::mesSearchFields()
{
    QFETCH(int, systemType);
    QFETCH(int, fields);
    auto page = makePage(systemType);
    QCOMPARE(child<QComboBox>(page.get(), "mesSys_queryCbx")->count(), fields);
    QVERIFY(!child<QPushButton>(page.get(), "btnOrderSort_mes")->isHidden());
}

// The MES tab: a full search sets count and pages, a page search keeps them; a new order is
// fetched, a downloaded one again only alone and without a question; the hand-over and the
// gateway log by record id.
void TestOrderManager::mesDownloadsAndHandOver()
{
    stationtest::CloudFixture::configure(2, true);
    dbg::ServiceProxy::instance()->setServiceType(2);
    dbg::KeltraServiceManager::m_token.clear();
    // Two files with unlike names, to show that they are stored as MS-1-1.xml and MS-1-2.xml.
    addOrder("MS-1", 3,
             {{"MS-1.xml", "ms/1a.xml", orderXml("MS-1", "<!--a-->")}, {"MS-1-b.xml", "ms/1b.xml", orderXml("MS-1", "<!--b-->")}});
    addOrder("MS-2");
    auto page = makePage(2);
    child<QLineEdit>(page.get(), "mesSys_queryValue")->setText("MS-");
    child<QPushButton>(page.get(), "btnQuery_mes")->click();
    const auto mesColumn = [&page](int c) { return stationtest::widgets::column(page.get(), "tableView__Cloud_mes", c); };
    QCOMPARE(mesColumn(2), QStringList({"MS-1", "MS-2"}));
    QCOMPARE(mesColumn(1), QStringList({"未下载", "未下载"}));
    QCOMPARE(child<QLabel>(page.get(), "label_PageCount_mes")->text(), QStringLiteral("共 2 条"));
    // Changes the page size without a new full search, so the total has to survive.
    child<QComboBox>(page.get(), "combo_PageSize_mes")->setCurrentIndex(1);
    QCOMPARE(child<QLabel>(page.get(), "label_PageCount_mes")->text(), QStringLiteral("共 2 条"));
    QCOMPARE(mesColumn(2).size(), 2);

    auto *model = stationtest::widgets::model(page.get(), "tableView__Cloud_mes");
    const auto tickMes = [model](const QStringList &orders) {
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row, 0)->setCheckState(orders.contains(model->item(row, 2)->text()) ? Qt::Checked : Qt::Unchecked);
    };
    tickMes({"MS-1"});
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btn_download_mes")->click();
        QVERIFY(boxes.seen.isEmpty());
    }
    QCOMPARE(folderFiles("MS-1"), QStringList({"MS-1-1.xml", "MS-1-2.xml"}));
    QCOMPARE(stationtest::widgets::toastTexts(page.get()), QStringList{"订单[MS-1]数据下载成功！"});
    // Toasts add up on the page, so they are dropped before each step that expects its own.
    stationtest::widgets::dropToasts(page.get());
    QCOMPARE(mesColumn(1), QStringList({"已下载", "未下载"}));

    m_cloud.gateway.clearRequests();
    model = stationtest::widgets::model(page.get(), "tableView__Cloud_mes");
    tickMes({"MS-1", "MS-2"});
    child<QPushButton>(page.get(), "btn_download_mes")->click();
    const auto fetched = m_cloud.gateway.requests("/nivexa-webapi/api/torvik/getXml");
    // Both orders are ticked, but the one already downloaded is left out as soon as a new one is
    // among them.
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched.first().json().value("orderNo").toString(), QStringLiteral("MS-2"));
    stationtest::widgets::dropToasts(page.get());

    tickMes({"MS-1"});
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btn_download_mes")->click();
        QVERIFY(boxes.seen.isEmpty()); // no question on this tab
    }
    // Ticked alone, the downloaded order is fetched again, and the toast uses the wording for a
    // re-download.
    QCOMPARE(stationtest::widgets::toastTexts(page.get()), QStringList{"订单[MS-1]数据已重新下载！"});

    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    tickMes({"MS-1", "MS-2"});
    child<QPushButton>(page.get(), "btnOrderSort_mes")->click();
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed.first().at(1).toStringList(), QStringList({"MS-1", "MS-2"}));
    // Two files from MS-1 and one from MS-2.
    QCOMPARE(handed.first().at(0).toStringList().size(), 3);

    QString shown;
    // Registered before the click, since the dialog is modal and the click does not return until
    // it closes. The handler reads the order and then closes it.
    stationtest::whenModalShows<OrderOperateLogDlg>([&shown](OrderOperateLogDlg *dialog) {
        shown = child<QComboBox>(dialog, "cbx_ordersList")->currentText();
        dialog->reject();
    });
    m_cloud.gateway.clearRequests();
    tickMes({"MS-2"});
    child<QPushButton>(page.get(), "btn_querySorvelOrdersLog")->click();
    QCOMPARE(shown, QStringLiteral("MS-2"));
    // The fake gives an order the id made of ID- and its number, so this shows that the row's
    // record id was sent and not the order number.
    QCOMPARE(m_cloud.gateway.requests("/nivexa-webapi/api/torvik/getTorvikOperationLog").first().json().value("bizId").toString(),
             QStringLiteral("ID-MS-2"));
    dbg::ServiceProxy::instance()->setServiceType(0);
}

void TestOrderManager::mesBadListAnswers_data()
{
    // The same three faults as on the cloud tab, aimed at the gateway's list.
    badListAnswers_data();
}

// A page search that fails is said through the bridge; the rows shown stay.
void TestOrderManager::mesBadListAnswers()
{
    QFETCH(int, fault);
    stationtest::CloudFixture::configure(2, true);
    addOrder("MB-1");
    auto page = makePage(2);
    auto *entry = child<QLineEdit>(page.get(), "mesSys_queryValue");
    entry->setText("MB-1");
    child<QPushButton>(page.get(), "btnQuery_mes")->click();
    QCOMPARE(stationtest::widgets::column(page.get(), "tableView__Cloud_mes", 2), QStringList{"MB-1"});
    // Set after the first good search, so there are rows on screen that can stay.
    m_cloud.cloud->setRouteFault("/nivexa-webapi/api/torvik/pageOrder", Fault(fault), QStringLiteral("网关维护中"));
    dbg::HttpUtil::setTimeoutsForTest(800, 800);
    {
        stationtest::BoxCollector boxes;
        // Return in the field runs a search that does not log in again, so the fault on the list
        // is what gets reported.
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.first().text.startsWith(QStringLiteral("获取订单列表失败：")), qPrintable(boxes.seen.first().text));
    }
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
    m_cloud.cloud->setRouteFault("/nivexa-webapi/api/torvik/pageOrder", Fault::None);
    QCOMPARE(stationtest::widgets::column(page.get(), "tableView__Cloud_mes", 2), QStringList{"MB-1"});
}

// A hand-over whose download fails hands nothing; a search before any login is said; a row
// without a record id opens no log.
void TestOrderManager::mesFailuresAndLogWithoutId()
{
    stationtest::CloudFixture::configure(2, true);
    dbg::ServiceProxy::instance()->setServiceType(2);
    addOrder("MF-1");
    auto page = makePage(2);
    auto *entry = child<QLineEdit>(page.get(), "mesSys_queryValue");
    entry->setText("MF-1");
    child<QPushButton>(page.get(), "btnQuery_mes")->click();
    auto *model = stationtest::widgets::model(page.get(), "tableView__Cloud_mes");
    QCOMPARE(model->rowCount(), 1);
    model->item(0, 0)->setCheckState(Qt::Checked);

    m_cloud.cloud->setRouteFault("/nivexa-webapi/api/torvik/getXml", Fault::Refuse, QStringLiteral("文件服务不可用"));
    QSignalSpy handed(page.get(), &MyOrderManager2::sig_sortCrmOrderXmls);
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "btnOrderSort_mes")->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("存在已勾选下载失败的订单！"));
        QVERIFY2(boxes.seen.first().text.startsWith(QStringLiteral("订单[MF-1]下载失败！原因：")), qPrintable(boxes.seen.first().text));
        QVERIFY(boxes.seen.first().text.contains(QStringLiteral("文件服务不可用")));
    }
    m_cloud.cloud->setRouteFault("/nivexa-webapi/api/torvik/getXml", Fault::None);
    QCOMPARE(handed.size(), 0);
    // The refused download left no file, so the order cannot pass for downloaded later.
    QVERIFY(folderFiles("MF-1").isEmpty());

    // The row keeps its record id in this role of the first column. Emptied, it leaves the log
    // button nothing to ask for.
    model->item(0, 0)->setData(QString(), Qt::UserRole + 1);
    m_cloud.gateway.clearRequests();
    child<QPushButton>(page.get(), "btn_querySorvelOrdersLog")->click();
    QVERIFY(m_cloud.gateway.requests("/nivexa-webapi/api/torvik/getTorvikOperationLog").isEmpty());

    // Without a token the search started by Return fails and says so instead of logging in, and
    // the row shown stays.
    dbg::KeltraServiceManager::m_token.clear();
    {
        stationtest::BoxCollector boxes;
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.first().text.startsWith(QStringLiteral("获取订单列表失败：")), qPrintable(boxes.seen.first().text));
    }
    QCOMPARE(stationtest::widgets::column(page.get(), "tableView__Cloud_mes", 2), QStringList{"MF-1"});
    dbg::ServiceProxy::instance()->setServiceType(0);
}

// The order-platform tab: searched at the first show only, then refreshed; the question
// before a forced download; change marks from the platform's file keys; a mark stays on a row
// whose folder lost its files until the next search.
void TestOrderManager::orderPlatformTab()
{
    stationtest::CloudFixture::configure(1, true, true);
    dbg::ServiceProxy::instance()->setServiceType(1);
    QString error;
    // This back end has a login of its own, separate from the platform login made in init.
    QVERIFY2(dbg::OrderServiceManager::instance()->Login("mes01", "pw-mes", {}, {}, {}, error), qPrintable(error));
    addOrder("OP-1", 3, {{"OP-1.xml", "op/1.xml", orderXml("OP-1")}});
    addOrder("OP-2", 3, {{"OP-2.xml", "op/2.xml", orderXml("OP-2")}});
    const QString list = QStringLiteral("/api/kavu/torvik/pageOrder");
    m_cloud.gateway.clearRequests();
    auto page = makePage(1);
    QCOMPARE(m_cloud.gateway.requests(list).size(), 0);
    // The blanks around the text must not reach the request, which is expected to carry OP- alone.
    child<QLineEdit>(page.get(), "orderSys_queryValue")->setText("  OP-  ");
    page->show();
    // The first show searches, once the page is on screen.
    QCOMPARE(m_cloud.gateway.requests(list).size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.gateway.requests(list).size(), 1, 30000);
    QCOMPARE(m_cloud.gateway.requests(list).first().json().value("likeOrderNo").toString(), QStringLiteral("OP-"));
    showAgain(page.get());
    // Showing the page a second time refreshes the marks but does not ask for the list again.
    QCOMPARE(m_cloud.gateway.requests(list).size(), 1);
    const auto opColumn = [&page](int c) { return stationtest::widgets::column(page.get(), "ordersystem_table", c); };
    QCOMPARE(opColumn(2), QStringList({"OP-1", "OP-2"}));
    const auto tickOp = [&page](const QStringList &orders) {
        QStandardItemModel *m = stationtest::widgets::model(page.get(), "ordersystem_table");
        for (int row = 0; row < m->rowCount(); ++row)
            m->item(row, 0)->setCheckState(orders.contains(m->item(row, 2)->text()) ? Qt::Checked : Qt::Unchecked);
    };

    tickOp({"OP-1"});
    {
        stationtest::BoxCollector boxes;
        child<QPushButton>(page.get(), "ordersystem_Download")->click();
        QVERIFY(boxes.seen.isEmpty());
    }
    QCOMPARE(folderFiles("OP-1"), QStringList{"OP-1.xml"});
    QCOMPARE(opColumn(1), QStringList({"已下载", "未下载"}));

    tickOp({"OP-1"});
    {
        stationtest::BoxCollector boxes; // the question, answered OK
        child<QPushButton>(page.get(), "ordersystem_Download")->click();
        QCOMPARE(boxes.texts(), QStringList{"强制下载确认|【OP-1】已下载，继续下载会将已包装部件清空，是否继续？"});
    }
    const auto keys = m_cloud.gateway.requests("/api/kavu/torvik/getXmlOssKey");
    // Tells the server that this is a repeated download, after the question has been answered.
    QCOMPARE(keys.last().json().value("isDownload").toBool(), true);

    auto *model = stationtest::widgets::model(page.get(), "ordersystem_table");
    QStandardItem *item = model->item(0, 1);
    QVERIFY(item->icon().isNull());
    m_cloud.cloud->store().changeFileKey("OP-1");
    showAgain(page.get());
    QCOMPARE(item->foreground().color(), QColor(251, 173, 21));
    QVERIFY(!item->icon().isNull());

    // Without its files the order reads 未下载 at the next showing, while the icon set before is not
    // taken away.
    QVERIFY(QDir(orderFolder("OP-1")).removeRecursively());
    showAgain(page.get());
    QCOMPARE(item->text(), QStringLiteral("未下载"));
    QVERIFY(!item->icon().isNull());
    child<QPushButton>(page.get(), "ordersystem_Query")->click();
    // The search fills the table with new rows, so the item is looked up again instead of using
    // the old pointer.
    QVERIFY(stationtest::widgets::model(page.get(), "ordersystem_table")->item(0, 1)->icon().isNull());

    // 首页 on page 1 runs no search.
    const int before = m_cloud.gateway.requests(list).size();
    child<QPushButton>(page.get(), "ordersystem_first")->click();
    QCOMPARE(m_cloud.gateway.requests(list).size(), before);
    dbg::ServiceProxy::instance()->setServiceType(0);
}

void TestOrderManager::viewerTexts_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");
    QTest::newRow("empty") << "" << "";
    // Markup in both texts: a pane that interpreted it would drop the tags and give back another
    // text.
    QTest::newRow("markup") << "<b>bold</b> &amp;" << "<html><body>502</body></html>";
}

// The texts stand as they are, markup literally, in panes that take no edits.
void TestOrderManager::viewerTexts()
{
    QFETCH(QString, request);
    QFETCH(QString, response);
    OrderSystemIOMsgDlg dialog(nullptr, request, response);
    QCOMPARE(dialog.size(), QSize(1024, 768));
    auto *left = child<QPlainTextEdit>(&dialog, "plainTextEdit");
    auto *right = child<QPlainTextEdit>(&dialog, "plainTextEdit_2");
    QCOMPARE(left->toPlainText(), request);
    QCOMPARE(right->toPlainText(), response);
    QVERIFY(left->isReadOnly() && right->isReadOnly());
}

// After a gateway login and a search the main window's viewer holds neither the token nor
// the typed password.
void TestOrderManager::viewerShowsNoSecret()
{
    stationtest::CloudFixture::configure(2, true);
    dbg::ServiceProxy::instance()->setServiceType(2);
    dbg::KeltraServiceManager::m_token.clear();
    station::registerStationPage(station::OrderPage, [] { return new MyOrderManager2(); });
    MainWindow window(false);
    auto *page = window.findChild<MyOrderManager2 *>();
    QVERIFY(page);
    // There has to be a token after the window is built; without one the checks below would pass
    // with nothing to hide.
    QVERIFY(!dbg::KeltraServiceManager::getToken().isEmpty());
    // Opens the viewer from the main window and reads both panes before closing it. A failed
    // QVERIFY in a lambda leaves the lambda only, so the step name in the message tells which of
    // the two calls failed.
    const auto check = [&window](const char *step) {
        QString left, right;
        stationtest::whenModalShows<OrderSystemIOMsgDlg>([&](OrderSystemIOMsgDlg *dialog) {
            left = child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText();
            right = child<QPlainTextEdit>(dialog, "plainTextEdit_2")->toPlainText();
            dialog->reject();
        });
        QVERIFY(QMetaObject::invokeMethod(&window, "on_btn_IOParam_clicked"));
        // An empty pane would contain no secret either, so the reply has to be there for the check
        // to count.
        QVERIFY2(!right.isEmpty(), step);
        for (const QString &secret : {QStringLiteral("GW-TOKEN"), QStringLiteral("pw-mes")}) {
            QVERIFY2(!left.contains(secret), qPrintable(QStringLiteral("%1: %2").arg(step, left)));
            QVERIFY2(!right.contains(secret), qPrintable(QStringLiteral("%1: %2").arg(step, right)));
        }
    };
    check("after the login");
    child<QLineEdit>(page, "mesSys_queryValue")->setText("DEMO");
    child<QPushButton>(page, "btnQuery_mes")->click();
    // Checked again because the search replaces the recorded request and reply, and its request is
    // made with the token.
    check("after a search");
    dbg::ServiceProxy::instance()->setServiceType(0);
}

// As an operator on back end 2: a MES order code typed as a scanner types, ticked,
// downloaded (regrouped as <code>-1.xml, <code>-2.xml) and handed over to sorting.
void TestOrderManager::endToEndMesMainWindow()
{
    stationtest::CloudFixture::configure(2, true, true);
    dbg::ServiceProxy::instance()->setServiceType(2);
    // Makes the page log in to the gateway as it would after a start.
    dbg::KeltraServiceManager::m_token.clear();
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    sort.BoardSortCondition = 2;
    CommonConfig::instance()->setBoardSortSetting(sort);
    // The names a.xml and b.xml do not contain the order's number, so the stored names can only
    // come from the regrouping.
    addOrder("ME-1", 3, {{"a.xml", "me/a.xml", orderXml("ME-1")}, {"b.xml", "me/b.xml", orderXml("ME-1", "<!--b-->")}});
    station::registerStationPage(station::OrderPage, [] { return new MyOrderManager2(); });
    station::registerStationPage(station::SortingPage, [] { return new MySorting(); });
    MainWindow window(false);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = window.findChild<MyOrderManager2 *>();
    QVERIFY(page);
    auto *entry = child<QLineEdit>(page, "mesSys_queryValue");
    entry->setFocus();
    QTest::keyClicks(entry, "ME-1");
    QTest::keyClick(entry, Qt::Key_Return);
    auto *model = stationtest::widgets::model(page, "tableView__Cloud_mes");
    // The scanned number alone found the order; the search button was not used.
    QCOMPARE(stationtest::widgets::column(page, "tableView__Cloud_mes", 2), QStringList{"ME-1"});
    model->item(0, 0)->setCheckState(Qt::Checked);
    {
        stationtest::BoxCollector boxes;
        QTest::mouseClick(child<QPushButton>(page, "btn_download_mes"), Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());
    }
    QCOMPARE(folderFiles("ME-1"), QStringList({"ME-1-1.xml", "ME-1-2.xml"}));
    QTest::mouseClick(child<QPushButton>(page, "btnOrderSort_mes"), Qt::LeftButton);
    auto *sorting = window.findChild<MySorting *>();
    QVERIFY(sorting);
    QCOMPARE(child<QTabWidget>(&window, "tabMenu")->currentWidget(), sorting);
    // Stacks on the sorting page show that the regrouped files could be read as order files.
    QVERIFY(!sorting->stacks().isEmpty());
    dbg::ServiceProxy::instance()->setServiceType(0);
}

// Creates the application object and runs the slots. The moc output is included after it because
// the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestOrderManager)
#include "tst_ordermanager.moc"
