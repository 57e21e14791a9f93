// The pack record query page offscreen against the gateway fake: queries typed into its
// fields (keys, then Return) or started by its buttons, page by page.
#include "MyPackagesRecord.h"

#include "app/tests/CloudFixture.h"
#include "app/tests/StationTestSupport.h"

#include "HttpUtil.h"
#include "QEventProcess.h"
#include "ServiceProxy.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace velmor::test;
using stationtest::BoxCollector;

namespace {

// The tests count requests on this path and also break it through setRouteFault, so both must use
// the same string.
const QString recordPath = QStringLiteral("/nivexa-webapi/api/torvik/getPackRecordList");

// Packs of order `orderNo`, packed today by 演示用户, numbered from 1.
void putPacks(FakeOrderStore &store, const QString &orderNo, int count, int state = 1)
{
    // The page's default range runs from three months back to today 23:59:59, so a pack dated
    // today at 08:00 falls inside it and needs no date set in the form.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd 08:00:00");
    for (int n = 1; n <= count; ++n) {
        FakePack pack;
        pack.orderNo = orderNo;
        // The counter is padded to three digits: for order R-1, n = 1 gives R-1-001 and n = 235
        // gives R-1-235. The paging checks find a record's place by this number.
        pack.packNo = QStringLiteral("%1-%2").arg(orderNo).arg(n, 3, 10, QLatin1Char('0'));
        pack.packID = QStringLiteral("ID-") + pack.packNo;
        pack.packSeq = n;
        pack.packState = state;
        pack.packQty = 2;
        pack.packDate = today;
        pack.packUserName = QStringLiteral("演示用户");
        store.putPack(pack);
    }
}

} // namespace

// QtTest runs the private slots in the order they are declared. initTestCase runs once, while init
// and cleanup run around each test and each of its data rows, so every row gets a new page but
// shares the login and the fake gateway.
class TestPackagesRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAtStart();
    void pageCount_data();
    void pageCount();
    void paging();
    void nothingFound_data();
    void nothingFound();
    void stateFilter_data();
    void stateFilter();
    void recordColumns();
    void filtersByTyping();
    void resetRunsNoQuery();
    void queryCanceled();

private:
    // Looks a widget up by object name and type, and gives null when either differs. Callers use
    // the result at once, so a widget renamed in the page's form must be renamed here too.
    template <typename T>
    T *child(const char *name) const { return m_page->findChild<T *>(QLatin1String(name)); }
    // A cell without an item reads as an empty string, so a missing item and an empty text look
    // the same to the caller.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = child<QTableWidget>("pkgTable")->item(row, column);
        return item ? item->text() : QString();
    }
    int tableRows() const { return child<QTableWidget>("pkgTable")->rowCount(); }
    // Counts what reached the gateway since init cleared the log, including requests that were
    // then refused or stalled.
    int queries() const { return m_cloud.gateway.requests(recordPath).size(); }
    // last() needs a non-empty list, so call this after a query has reached the gateway.
    QJsonObject lastQuery() const { return m_cloud.gateway.requests(recordPath).last().json(); }
    // keyClicks adds to the text already in the field, so this suits an empty one. To replace a
    // text, use setText and send Return separately, as filtersByTyping does.
    void type(const char *edit, const QString &text)
    {
        auto *line = child<QLineEdit>(edit);
        line->setFocus();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }

    // Members are destroyed in reverse order, so a page still open at the end goes before the
    // event object and the gateway it talks to.
    stationtest::CloudFixture m_cloud;
    QScopedPointer<QEventProcess> m_events;
    QScopedPointer<MyPackagesRecord> m_page;
    QScopedPointer<BoxCollector> m_boxes;
};

void TestPackagesRecord::initTestCase()
{
    QVERIFY(m_cloud.start());
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
    stationtest::CloudFixture::configure(3, true);
    dbg::ServiceProxy::instance()->setServiceType(3);
    // The login happens once for the whole run. If it fails, QtTest skips the tests, and init does
    // not repeat it.
    QVERIFY(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw-mes"));
    m_events.reset(new QEventProcess);
}

void TestPackagesRecord::init()
{
    m_cloud.cloud->store().clear();
    m_cloud.gateway.clearRequests();
    // The collector is set up before the page so that a box raised while the page is built or
    // shown is recorded too.
    m_boxes.reset(new BoxCollector);
    m_page.reset(new MyPackagesRecord);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
}

void TestPackagesRecord::cleanup()
{
    // The page goes first, while the collector is still there to catch a box shown on closing. The
    // collector must also outlive the warning below, which reads its texts.
    m_page.reset();
    if (QTest::currentTestFailed())
        qWarning() << "boxes shown:" << m_boxes->texts();
    m_boxes.reset();
    // A failed QCOMPARE or QVERIFY returns from the test at once, so the fault and the timeouts
    // are put back here and not at the end of the tests. Otherwise one failure would spoil the
    // tests after it.
    m_cloud.cloud->setRouteFault(recordPath, FakeCloud::PackingFault::None);
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
}

void TestPackagesRecord::formAtStart()
{
    // addMonths stops at the end of a shorter month, so on 31 May the range starts on the last day
    // of February. The page must use the same arithmetic to match.
    QCOMPARE(child<QDateEdit>("dateEdit_begin")->date(), QDate::currentDate().addMonths(-3));
    QCOMPARE(child<QDateEdit>("dateEdit_end")->date(), QDate::currentDate());
    // Days before 2022 cannot be chosen.
    for (const char *name : {"dateEdit_begin", "dateEdit_end"}) {
        auto *edit = child<QDateEdit>(name);
        QCOMPARE(edit->minimumDate(), QDate(2022, 1, 1));
        edit->setDate(QDate(2021, 12, 31));
        QCOMPARE(edit->date(), QDate(2022, 1, 1));
    }
    // Before the first query this label counts pages (页). After a query it counts records (条), as
    // pageCount checks.
    QCOMPARE(child<QLabel>("label_PageCount")->text(), QStringLiteral("共1页"));
    QCOMPARE(child<QSpinBox>("spinBox_PageIndex")->maximum(), 1);
    QCOMPARE(child<QTableWidget>("pkgTable")->columnCount(), 9);
    QCOMPARE(child<QTableWidget>("pkgTable")->horizontalHeaderItem(8)->text(), QStringLiteral("完成包件确认"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("edit_orderNo"));
    // Building and showing the page, and changing its dates, must not start a query by themselves.
    QCOMPARE(queries(), 0);
}

void TestPackagesRecord::pageCount_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("firstPageRows");
    QTest::newRow("one record") << 1 << 1 << 1;
    QTest::newRow("100 records: one full page, no empty one") << 100 << 1 << 100;
    QTest::newRow("101 records") << 101 << 2 << 100;
    // Pages are the records divided by 100, rounded up: 235 gives two full pages and a third with
    // 35 rows.
    QTest::newRow("235 records") << 235 << 3 << 100;
}

void TestPackagesRecord::pageCount()
{
    QFETCH(int, records);
    QFETCH(int, pages);
    QFETCH(int, firstPageRows);
    putPacks(m_cloud.cloud->store(), "R-1", records);
    // The checks follow without any wait, so the page has to finish its query and fill the table
    // before click() returns.
    child<QPushButton>("btnQuery")->click();
    QCOMPARE(queries(), 1);
    QCOMPARE(lastQuery().value("size").toInt(), 100);
    QCOMPARE(lastQuery().value("current").toInt(), 1);
    QCOMPARE(child<QSpinBox>("spinBox_PageIndex")->maximum(), pages);
    QCOMPARE(tableRows(), firstPageRows);
    QCOMPARE(child<QLabel>("label_PageCount")->text(), QStringLiteral("共%1条").arg(records));
    QVERIFY(m_boxes->seen.isEmpty());
}

void TestPackagesRecord::paging()
{
    putPacks(m_cloud.cloud->store(), "R-1", 235);
    child<QPushButton>("btnQuery")->click();
    QCOMPARE(queries(), 1);

    // At the first page "首页" and "<" change nothing and ask nothing.
    child<QPushButton>("btn_first")->click();
    child<QPushButton>("btn_pre")->click();
    QCOMPARE(queries(), 1);

    child<QPushButton>("btn_next")->click();
    QCOMPARE(queries(), 2);
    QCOMPARE(lastQuery().value("current").toInt(), 2);
    QCOMPARE(cell(0, 0), QStringLiteral("1")); // numbered within the page
    // Page 2 starts after the first 100 records, so its first row is record 101.
    QCOMPARE(cell(0, 1), QStringLiteral("R-1-101"));

    child<QPushButton>("btn_end")->click();
    QCOMPARE(queries(), 3);
    QCOMPARE(lastQuery().value("current").toInt(), 3);
    // Two full pages take 200 of the 235 records, which leaves 35 here, the last one in row 34.
    QCOMPARE(tableRows(), 35);
    QCOMPARE(cell(34, 1), QStringLiteral("R-1-235"));
    child<QPushButton>("btn_next")->click();
    child<QPushButton>("btn_end")->click();
    QCOMPARE(queries(), 3);

    child<QPushButton>("btn_pre")->click();
    QCOMPARE(lastQuery().value("current").toInt(), 2);
    child<QPushButton>("btn_first")->click();
    // Three queries so far, then "<" from page 3 to 2 and "首页" from page 2 to 1 make five.
    QCOMPARE(queries(), 5);
    QCOMPARE(lastQuery().value("current").toInt(), 1);
    QVERIFY(m_boxes->seen.isEmpty());
}

void TestPackagesRecord::nothingFound_data()
{
    // The fault travels as an int because a QtTest column of the enum type itself would need it
    // declared as a metatype. nothingFound casts it back.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("reason"); // what follows the page's own text
    QTest::newRow("no matching record") << int(FakeCloud::PackingFault::None) << "NO-SUCH" << QString();
    QTest::newRow("refused") << int(FakeCloud::PackingFault::Refuse) << "" << QStringLiteral("服务维护中");
    QTest::newRow("not JSON") << int(FakeCloud::PackingFault::NonJson) << "" << QString();
    QTest::newRow("stalled") << int(FakeCloud::PackingFault::Stall) << "" << QString();
}

void TestPackagesRecord::nothingFound()
{
    QFETCH(int, fault);
    QFETCH(QString, search);
    QFETCH(QString, reason);
    // A good query fills the table first. Without these three rows the checks at the end could not
    // tell a table left alone from one that was emptied.
    putPacks(m_cloud.cloud->store(), "R-1", 3);
    child<QPushButton>("btnQuery")->click();
    QCOMPARE(tableRows(), 3);

    m_cloud.cloud->setRouteFault(recordPath, FakeCloud::PackingFault(fault), QStringLiteral("服务维护中"));
    // Shortened after the good query, so that the stalled row gives up after 300 ms and does not
    // wait out the normal timeout.
    dbg::HttpUtil::setTimeoutsForTest(300, 300);
    child<QLineEdit>("edit_orderNo")->setText(search);
    child<QPushButton>("btnQuery")->click();

    // One message through the host-event bridge with the client's text; the table and
    // the count stay as they were.
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen.first().title, QStringLiteral("提示信息"));
    const QString text = m_boxes->seen.first().text;
    const QString own = QStringLiteral("未找到包件记录，请检查查询条件是否正确。");
    QVERIFY2(text.startsWith(own), qPrintable(text));
    // The client's error text must follow the page's sentence directly, with nothing between or
    // after. It is read before another request can replace it.
    QCOMPARE(text.mid(own.size()), dbg::KeltraServiceManager::getErrorMsg());
    if (!reason.isEmpty())
        QVERIFY2(text.contains(reason), qPrintable(text));
    if (fault != int(FakeCloud::PackingFault::None))
        QVERIFY2(text.size() > own.size(), qPrintable(text));
    QCOMPARE(tableRows(), 3);
    QCOMPARE(cell(2, 1), QStringLiteral("R-1-003"));
    QCOMPARE(child<QLabel>("label_PageCount")->text(), QStringLiteral("共3条"));
}

void TestPackagesRecord::stateFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("rows");
    QTest::newRow("全部 sends no state") << 0 << 6;
    QTest::newRow("已包装") << 1 << 1;
    QTest::newRow("已入库") << 2 << 2;
    QTest::newRow("已发货") << 3 << 3;
}

void TestPackagesRecord::stateFilter()
{
    QFETCH(int, index);
    QFETCH(int, rows);
    // Each state gets as many packs as its number, so the row count alone shows which state was
    // asked for, and all of them together make 1 + 2 + 3 = 6.
    putPacks(m_cloud.cloud->store(), "S-1", 1, 1);
    putPacks(m_cloud.cloud->store(), "S-2", 2, 2);
    putPacks(m_cloud.cloud->store(), "S-3", 3, 3);
    child<QComboBox>("cbx_packState")->setCurrentIndex(index);
    child<QPushButton>("btnQuery")->click();
    // For 全部 the key must be absent, not 0: state 0 is a state of its own, shown as 未包装 in
    // recordColumns.
    QCOMPARE(lastQuery().contains("status"), index != 0);
    if (index != 0)
        QCOMPARE(lastQuery().value("status").toInt(), index);
    QCOMPARE(tableRows(), rows);
}

void TestPackagesRecord::recordColumns()
{
    FakePack pack;
    pack.orderNo = QStringLiteral("DD-9");
    pack.packNo = QStringLiteral("DD-9-B01");
    pack.packID = QStringLiteral("P-9");
    pack.packType = 1;
    pack.packState = 0;
    pack.packQty = 7;
    pack.packConfirm = 1;
    pack.packDate = QDate::currentDate().toString("yyyy-MM-dd 09:30:00");
    pack.packUserName = QStringLiteral("李四");
    m_cloud.cloud->store().putPack(pack);
    // The same object is changed and stored again. Order, ID, quantity, date and user carry over,
    // so the two rows differ in number, type, state and confirmation.
    pack.packNo = QStringLiteral("DD-9-B02");
    pack.packType = 0;
    pack.packState = 2;
    pack.packConfirm = 0;
    m_cloud.cloud->store().putPack(pack);
    child<QPushButton>("btnQuery")->click();
    QCOMPARE(tableRows(), 2);
    QStringList first, second;
    for (int c = 0; c < 9; ++c) {
        first << cell(0, c);
        second << cell(1, c);
    }
    const QString day = QDate::currentDate().toString("yyyy-MM-dd 09:30:00");
    QCOMPARE(first, (QStringList{"1", "DD-9-B01", "7", "五金", "未包装", day, "DD-9", "李四", "已确认"}));
    QCOMPARE(second, (QStringList{"2", "DD-9-B02", "7", "板件", "已入库", day, "DD-9", "李四", "未确认"}));
}

void TestPackagesRecord::filtersByTyping()
{
    putPacks(m_cloud.cloud->store(), "T-1", 2);
    putPacks(m_cloud.cloud->store(), "T-2", 3);
    type("edit_orderNo", "T-2");
    QCOMPARE(queries(), 1);
    QCOMPARE(lastQuery().value("searchNO").toString(), QStringLiteral("T-2"));
    QCOMPARE(lastQuery().value("startTime").toString(),
             QDate::currentDate().addMonths(-3).toString("yyyy-MM-dd 00:00:00"));
    // The range covers both end days in full, from 00:00:00 on the first to 23:59:59 on the last.
    QCOMPARE(lastQuery().value("endTime").toString(), QDate::currentDate().toString("yyyy-MM-dd 23:59:59"));
    QCOMPARE(tableRows(), 3);

    // The account field runs the query too; its text goes untrimmed.
    type("edit_packAccount", QStringLiteral(" zhang"));
    QCOMPARE(queries(), 2);
    QCOMPARE(lastQuery().value("packUserName").toString(), QStringLiteral(" zhang"));
    QCOMPARE(m_boxes->seen.size(), 1); // nobody of that name
    // The query that found nobody leaves the three rows of T-2 in place.
    QCOMPARE(tableRows(), 3);
    auto *account = child<QLineEdit>("edit_packAccount");
    account->setText(QStringLiteral("演示用户"));
    QTest::keyClick(account, Qt::Key_Return);
    QCOMPARE(queries(), 3);
    // The order field still holds T-2 and both filters apply: all five packs are by this user, but
    // the two of T-1 stay out.
    QCOMPARE(tableRows(), 3);
    QCOMPARE(cell(0, 7), QStringLiteral("演示用户"));
}

void TestPackagesRecord::resetRunsNoQuery()
{
    // Each field is first moved off its starting value, so the checks after the click prove that
    // the reset put it back.
    child<QDateEdit>("dateEdit_begin")->setDate(QDate(2023, 5, 1));
    child<QDateEdit>("dateEdit_end")->setDate(QDate(2023, 6, 1));
    child<QComboBox>("cbx_packState")->setCurrentIndex(2);
    child<QLineEdit>("edit_orderNo")->setText("X");
    child<QLineEdit>("edit_packAccount")->setText("Y");
    child<QPushButton>("resetBtn")->click();
    QCOMPARE(child<QDateEdit>("dateEdit_begin")->date(), QDate::currentDate().addMonths(-3));
    QCOMPARE(child<QDateEdit>("dateEdit_end")->date(), QDate::currentDate());
    QCOMPARE(child<QComboBox>("cbx_packState")->currentIndex(), 0);
    QVERIFY(child<QLineEdit>("edit_orderNo")->text().isEmpty());
    QVERIFY(child<QLineEdit>("edit_packAccount")->text().isEmpty());
    QCOMPARE(queries(), 0);
}

// A query the gateway never answers: 取消 on its progress box ends it at once, says why, and
// the next query runs.
void TestPackagesRecord::queryCanceled()
{
    putPacks(m_cloud.cloud->store(), "R-1", 3);
    m_cloud.cloud->setRouteFault(recordPath, FakeCloud::PackingFault::Stall);
    QString cancelText;
    // Set before the click, because the click does not return while the query waits. The hook runs
    // during that wait and presses the button from inside it.
    m_cloud.gateway.whenRequestArrives(recordPath, [&] {
        QPushButton *cancel = nullptr;
        // With no progress box up, nothing is pressed and cancelText stays unset, so the
        // comparison after the click fails.
        if (!stationtest::widgets::shownProgress(&cancel) || !cancel)
            return;
        cancelText = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>("btnQuery"), Qt::LeftButton);
    QCOMPARE(cancelText, QStringLiteral("取消"));
    QCOMPARE(queries(), 1);
    QCOMPARE(m_boxes->seen.size(), 1);
    QVERIFY2(m_boxes->seen.first().text.contains(QStringLiteral("已取消")), qPrintable(m_boxes->seen.first().text));
    QVERIFY(!stationtest::widgets::shownProgress());

    m_cloud.cloud->setRouteFault(recordPath, FakeCloud::PackingFault::None);
    child<QPushButton>("btnQuery")->click();
    QCOMPARE(queries(), 2);
    QCOMPARE(tableRows(), 3);
    // Still the one box from the cancelled query: the second query succeeded without a message.
    QCOMPARE(m_boxes->seen.size(), 1);
}

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestPackagesRecord)
#include "tst_packagesrecord.moc"
