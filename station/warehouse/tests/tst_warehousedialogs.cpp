// The storage-location naming dialog and the outbound page's two order pickers, offscreen,
// against the fake cloud (platform, order platform and MES gateway on 127.0.0.1).
#include "WarehouseTestSupport.h"

#include "AddConfigName.h"
#include "HttpUtil.h"
#include "NivexaOrderDetailDialog.h"
#include "OrderDataCache.h"
#include "OrderDetailDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace stationtest;
using namespace warehousetest;
using velmor::test::FakeReply;

namespace {

// The paths double as keys into the requests the fakes record. The two /api/torvik/ paths are
// looked up on m_cloud.platform, the gateway list and the order-platform list on m_cloud.gateway.
const QString platformList = QStringLiteral("/api/torvik/getOrder");
const QString gatewayList = QStringLiteral("/nivexa-webapi/api/torvik/pageOrder");
const QString orderPlatformList = QStringLiteral("/api/kavu/torvik/pageOrder");
const QString deliveryCheck = QStringLiteral("/api/torvik/checkBeforeDelivery");

// An order header as the fake keeps it (the platform's order-list members).
QJsonObject order(const QString &no, const QString &customer, int state = 4, int room = 1)
{
    // Apart from the customer, the texts are built from the order number, so a value in a request
    // or a record can be traced to its row: "S-2" gives "SB-S-2" as sale bill and "tel-S-2" as
    // phone. Tests that need a second customer pass one. The defaults, state 4 and room 1, read as
    // 已入库 and 厨房 in the cloud picker.
    return QJsonObject{{"orderNo", no},
                       {"orderName", QStringLiteral("订单 ") + no},
                       {"customerName", customer},
                       {"customerPhone", QStringLiteral("tel-") + no},
                       {"customerAddr", QStringLiteral("addr-") + no},
                       {"consigneeName", QStringLiteral("收货-") + no},
                       {"consigneePhone", QStringLiteral("ctel-") + no},
                       {"consigneeAddr", QStringLiteral("caddr-") + no},
                       {"diyOrderNo", QStringLiteral("DIY-") + no},
                       {"saleBillNo", QStringLiteral("SB-") + no},
                       {"batchNo", QStringLiteral("BN-") + no},
                       {"submitDate", "2026-03-01 08:00:00"},
                       {"orderState", state},
                       {"orderRoom", room}};
}

QStandardItemModel *table(QWidget *picker)
{
    // The cast gives null if the view's model is not a QStandardItemModel. columnTexts() and
    // ticked() then return an empty list, while tick() needs the model to be there.
    return qobject_cast<QStandardItemModel *>(child<QTableView>(picker, "tableView__Cloud")->model());
}

// Reads the displayed text of one column from top to bottom, so the result also pins the row
// order. Both pickers keep the order number in column 2, which makes column 2 the usual way to ask
// which orders are listed.
QStringList columnTexts(QWidget *picker, int column)
{
    QStringList texts;
    if (QStandardItemModel *m = table(picker))
        for (int row = 0; row < m->rowCount(); ++row)
            texts << m->index(row, column).data().toString();
    return texts;
}

// Sets the check state on the model items directly, without a mouse click. Numbers that are not on
// the current page are skipped silently, and rows that are not named keep their state, so a second
// call adds to the first.
void tick(QWidget *picker, const QStringList &orderNos)
{
    QStandardItemModel *m = table(picker);
    for (int row = 0; row < m->rowCount(); ++row)
        if (orderNos.contains(m->index(row, 2).data().toString()))
            m->item(row, 0)->setCheckState(Qt::Checked);
}

// Returns the ticked numbers in table order, not in the order they were ticked: ticking N-003 and
// then N-001 reads back as N-001, N-003.
QStringList ticked(QWidget *picker)
{
    QStringList found;
    QStandardItemModel *m = table(picker);
    for (int row = 0; m && row < m->rowCount(); ++row)
        if (m->item(row, 0)->checkState() == Qt::Checked)
            found << m->index(row, 2).data().toString();
    return found;
}

// Looks through the widgets of the whole application, so a progress dialog is found whatever its
// parent is. Visibility is tested as well, because a finished dialog may still exist as a hidden
// widget.
bool anyProgressShown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
            return true;
    return false;
}

// Takes the list by value so that the caller's list stays as it was. Needed for lists made from a
// QSet, whose order is unspecified.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// QTest finds the private slots through the meta-object. A slot ending in _data fills the table
// for the slot it is named after, which then runs once per row. initTestCase() runs once at the
// start, init() and cleanup() around each single row.
class TestWarehouseDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addConfigName_data();
    void addConfigName();

    void cloudPickerPlatform();
    void cloudPickerSearchKeys_data();
    void cloudPickerSearchKeys();
    void cloudPickerDeliveryCheck();
    void cloudPickerOrderPlatform();
    void mesPickerDates_data();
    void mesPickerDates();
    void mesPickerFilters_data();
    void mesPickerFilters();
    void paging();
    void customers_data();
    void customers();
    void preselection_data();
    void preselection();
    void keyboardAndHeaderCheckBox();
    void badReplies_data();
    void badReplies();
    void searchClickedDuringProgress();

private:
    void putOrders(const QList<QJsonObject> &orders);
    void restoreRoutes();

    // One set of fake servers serves the whole run. Stored orders stay until putOrders() replaces
    // them, and changed routes stay until restoreRoutes(), so a test has to put its own orders
    // before it opens a picker.
    CloudFixture m_cloud;
};

void TestWarehouseDialogs::initTestCase()
{
    // A failure in initTestCase() makes QTest skip the test functions, so none of them runs
    // against a cloud that did not start.
    QVERIFY(m_cloud.start());
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
}

void TestWarehouseDialogs::init()
{
    // Request counts in the tests are absolute, such as "1 after opening the picker", so the
    // records must start empty for each row. The stored orders are not touched here.
    m_cloud.platform.clearRequests();
    m_cloud.gateway.clearRequests();
}

void TestWarehouseDialogs::cleanup()
{
    // cleanup() also runs after a failed check has left a test early. Bad routes and the 300 ms
    // time-outs of badReplies() would otherwise reach the next test.
    restoreRoutes();
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
}

void TestWarehouseDialogs::putOrders(const QList<QJsonObject> &orders)
{
    // Clearing first makes the given list the complete content of the store; without it, orders of
    // the previous test would show up in the tables.
    m_cloud.cloud->store().clear();
    for (const QJsonObject &o : orders)
        m_cloud.cloud->store().putOrder(o);
}

void TestWarehouseDialogs::restoreRoutes()
{
    // The route keeps this reference for as long as it is installed. That works because the store
    // belongs to m_cloud, which outlives the individual tests.
    velmor::test::FakeOrderStore &store = m_cloud.cloud->store();
    // Puts back the list route that badReplies() replaces with a fixed answer. The reply is
    // computed per request from the store, so it follows later putOrders() calls without a new
    // route.
    m_cloud.platform.route("POST", platformList, [&store](const velmor::test::RecordedRequest &r) {
        return velmor::test::platformReply(store.platformOrderPage(r.json()));
    });
    // Installs the gateway routes again, the order list among them, as initTestCase() did.
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
}

// --- storage-location naming ---------------------------------------------------------

void TestWarehouseDialogs::addConfigName_data()
{
    // QFETCH needs the same names and types as these columns. The name and serial columns rely on
    // the difference between a null and an empty string: null skips the input, "" types an empty
    // text.
    QTest::addColumn<QString>("typedName"); // null: left as proposed
    QTest::addColumn<QString>("serial");    // null: left at "001"
    QTest::addColumn<int>("shelf");         // combo indexes, -1 untouched
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("boxText"); // empty: no box, accepted
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("storeCount");

    const QString none;
    // The existing name belongs to another shelf (B), so it does not collide and the proposed name
    // is accepted as it stands.
    QTest::newRow("proposed name, count 1") << none << none << -1 << -1 << "1" << QStringList{"B区01-001"} << ""
                                            << "A区01-001" << 1;
    // Three spaces count as no name at all, so the prompt for a name is expected rather than
    // acceptance.
    QTest::newRow("spaces only") << "   " << none << -1 << -1 << "1" << QStringList() << "请输入名称!" << "" << 1;
    QTest::newRow("duplicate") << none << none << -1 << -1 << "1" << QStringList{"A区01-001"} << "存在相同名称!" << ""
                               << 1;
    // The comparison with the existing names is exact: one trailing space makes a different name,
    // and the space is kept in the result.
    QTest::newRow("duplicate with a trailing space")
        << "A区01-001 " << none << -1 << -1 << "1" << QStringList{"A区01-001"} << "" << "A区01-001 " << 1;
    // Changing a combo rebuilds the name from its parts and discards what was typed. Index 6 is
    // the seventh entry, "07", hence A区07-001.
    QTest::newRow("typed name replaced by a combo change")
        << "手写名称" << none << -1 << 6 << "1" << QStringList() << "" << "A区07-001" << 1;
    // Shelf index 1 is B and number index 6 is 07; the serial " 12 " loses its spaces but is not
    // padded to three digits, which gives B区07-12.
    QTest::newRow("serial trimmed") << none << " 12 " << 1 << 6 << "2" << QStringList() << "" << "B区07-12" << 2;
    // An empty serial is accepted and leaves the name ending in the dash.
    QTest::newRow("empty serial") << none << "" << -1 << -1 << "1" << QStringList() << "" << "A区01-" << 1;
    // The count combo has 12 entries, so a store count of 15 can come from the entry's text but
    // not from its index.
    QTest::newRow("15") << none << none << -1 << -1 << "15" << QStringList() << "" << "A区01-001" << 15;
}

void TestWarehouseDialogs::addConfigName()
{
    QFETCH(QString, typedName);
    QFETCH(QString, serial);
    QFETCH(int, shelf);
    QFETCH(int, number);
    QFETCH(QString, count);
    QFETCH(QStringList, existing);
    QFETCH(QString, boxText);
    QFETCH(QString, name);
    QFETCH(int, storeCount);

    // The constructor splits the proposed name into the three inputs: "A", "01" and "001". The
    // checks below pin that split before anything is changed.
    AddConfigName dialog(nullptr, QStringLiteral("A区01-001"));
    // Has to be set before the submit click, since that is when the duplicate check needs the
    // names.
    dialog.existingNames = existing;
    dialog.show();
    auto *nameEdit = child<QLineEdit>(&dialog, "lineEdit_ConfigName");
    QCOMPARE(nameEdit->text(), QStringLiteral("A区01-001"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_third")->text(), QStringLiteral("001"));
    QCOMPARE(child<QComboBox>(&dialog, "combo_first")->currentText(), QStringLiteral("A"));
    QCOMPARE(child<QComboBox>(&dialog, "combo_second")->currentText(), QStringLiteral("01"));
    QCOMPARE(child<QComboBox>(&dialog, "combo_storeCount")->count(), 12);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新增仓位"));

    // The typed name goes in before the serial and the combos. The row in which a combo change
    // replaces the typed name depends on this order.
    if (!typedName.isNull())
        nameEdit->setText(typedName);
    if (!serial.isNull())
        child<QLineEdit>(&dialog, "lineEdit_third")->setText(serial);
    // Index 0 would select the entry that is already current and emit no change, so the rows use
    // -1 for "leave alone" and a higher index for a real change.
    if (shelf >= 0)
        child<QComboBox>(&dialog, "combo_first")->setCurrentIndex(shelf);
    if (number >= 0)
        child<QComboBox>(&dialog, "combo_second")->setCurrentIndex(number);
    child<QComboBox>(&dialog, "combo_storeCount")->setCurrentText(count);

    SeenBox seen;
    // The watch has to exist before the submit click, because the result is compared directly
    // after it: a box must have been shown, recorded and answered by then.
    BoxWatch watch([&seen](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    child<QPushButton>(&dialog, "btnSubmit")->click();
    // Without a box, seen.text keeps its initial empty value, which equals the empty boxText of
    // the accepted rows. This one line therefore checks both that a box came and that none did.
    QCOMPARE(seen.text, boxText);
    if (boxText.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.configName, name);
        QCOMPARE(dialog.storeCount, storeCount);
    } else {
        // Visibility is the real check that the dialog stayed open; result() would read Rejected
        // even before the dialog is closed.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.configName, QString());
        // A missing name is a hint (提示), a duplicate is an error (错误). Both boxes offer OK without
        // Cancel.
        QCOMPARE(seen.title, boxText == QStringLiteral("请输入名称!") ? QStringLiteral("提示") : QStringLiteral("错误"));
        QVERIFY(!seen.cancelVisible);
        // Cancel leaves the name empty.
        child<QPushButton>(&dialog, "btnCancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.configName, QString());
    }
}

// --- cloud picker ----------------------------------------------------------------------

void TestWarehouseDialogs::cloudPickerPlatform()
{
    // Back end 0 is the platform, 1 the order platform, 2 the MES gateway. It has to be chosen
    // before the picker is built, because the constructor already runs the first search.
    QVERIFY(useBackEnd(m_cloud, 0));
    // P-1 is in state 1 and must stay out of the "全部" result, which covers states 4 and 5. S-2 has
    // a room number that the drop list does not know.
    putOrders({order("S-1", "林", 4, 1), order("S-2", "林", 5, 9), order("P-1", "林", 1, 2)});
    OrderDetailDialog picker(nullptr, {});
    QVERIFY(!anyProgressShown());

    // "全部" asks for stored and shipped orders; rooms and states come from the drop lists.
    QCOMPARE(m_cloud.platform.requests(platformList).size(), 1);
    QJsonObject body = m_cloud.platform.requests(platformList).last().json();
    QCOMPARE(body.value("orderStates").toArray(), QJsonArray({4, 5}));
    QCOMPARE(body.value("pageIndex").toInt(), 1);
    QCOMPARE(body.value("pageSize").toInt(), 20);
    // Three months back to today (the client states them in the service's time zone).
    QVERIFY(body.value("beginDate").toString().endsWith(" 00:00:00"));
    QVERIFY(body.value("endDate").toString().endsWith(" 23:59:59"));
    QCOMPARE(child<QDateEdit>(&picker, "dateEdit_begin")->date(), QDate::currentDate().addMonths(-3));
    QCOMPARE(child<QDateEdit>(&picker, "dateEdit_end")->date(), QDate::currentDate());
    QCOMPARE(columnTexts(&picker, 2), QStringList({"S-1", "S-2"}));
    QCOMPARE(columnTexts(&picker, 4), QStringList({"厨房", ""})); // room 9 is not in the list
    // State 4 is shown as 已入库 and state 5 as 已发货.
    QCOMPARE(columnTexts(&picker, 5), QStringList({"已入库", "已发货"}));
    QCOMPARE(columnTexts(&picker, 10), QStringList({"2026-03-01 08:00:00", "2026-03-01 08:00:00"})); // submitted
    // Rooms and states are both filled from a single drop-list request.
    QCOMPARE(m_cloud.platform.requests("/api/quenta/getDropList").size(), 1);

    auto *view = child<QTableView>(&picker, "tableView__Cloud");
    QCOMPARE(table(&picker)->columnCount(), 18);
    QCOMPARE(table(&picker)->headerData(2, Qt::Horizontal).toString(), QStringLiteral("生产订单号"));
    // Columns 0 to 10 are shown and 11 to 17 hidden. A new column shifts this border, and with it
    // the column numbers used in these tests.
    for (int c = 0; c < 18; ++c)
        QCOMPARE(view->isColumnHidden(c), c >= 11);
    QCOMPARE(child<QComboBox>(&picker, "selectBox")->count(), 6);
    QVERIFY(!child<QLabel>(&picker, "lbl_orderState")->isHidden());
    QCOMPARE(child<QLabel>(&picker, "label_PageCount")->text(), QStringLiteral("共 2 条"));

    auto *state = child<QComboBox>(&picker, "cbx_orderState");
    // Choosing a state searches by itself, without a click on 查询. Index 1 asks for state 4 alone,
    // index 2 for state 5 alone.
    state->setCurrentIndex(1);
    body = m_cloud.platform.requests(platformList).last().json();
    QCOMPARE(body.value("orderStates").toArray(), QJsonArray({4}));
    QCOMPARE(columnTexts(&picker, 2), QStringList({"S-1"}));
    state->setCurrentIndex(2);
    QCOMPARE(m_cloud.platform.requests(platformList).last().json().value("orderStates").toArray(), QJsonArray({5}));
    QCOMPARE(columnTexts(&picker, 2), QStringList({"S-2"}));
    QVERIFY(!anyProgressShown());

    // A search without a match empties the table without a toast.
    dropToasts(&picker);
    // The state filter is still at index 2 here, which the reset further down has to undo together
    // with this text.
    child<QLineEdit>(&picker, "selectLineEdit")->setText("no such order");
    child<QPushButton>(&picker, "btnQuery")->click();
    QCOMPARE(table(&picker)->rowCount(), 0);
    // The MES picker differs: it answers an empty result with a toast, as paging() shows.
    QCOMPARE(toastTexts(&picker), QStringList());
    QVERIFY(!anyProgressShown());

    // The reset goes back to "全部", index 0 and an empty text with one search.
    const int before = m_cloud.platform.requests(platformList).size();
    // Going from index 2 back to 0 is a state change, which searches by itself as seen above. The
    // exact count makes sure that the reset does not search for that change and then once more.
    child<QPushButton>(&picker, "resetBtn")->click();
    QCOMPARE(m_cloud.platform.requests(platformList).size(), before + 1);
    QCOMPARE(state->currentIndex(), 0);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"S-1", "S-2"}));
}

void TestWarehouseDialogs::cloudPickerSearchKeys_data()
{
    // field is the index in the search combo, key the request member that this index must fill.
    // Each text matches S-2 and not S-1, so the expected row is the same throughout.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("生产单号") << 0 << "orderNo"
                          << "S-2";
    QTest::newRow("销售单号") << 1 << "saleBillNo"
                          << "SB-S-2";
    QTest::newRow("自定义单号") << 2 << "diyOrderNo"
                           << "DIY-S-2";
    QTest::newRow("订单名称") << 3 << "orderName"
                          << "订单 S-2";
    QTest::newRow("客户名称") << 4 << "customerName"
                          << "王";
    QTest::newRow("批次号") << 5 << "batchNo"
                         << "BN-S-2";
}

void TestWarehouseDialogs::cloudPickerSearchKeys()
{
    QFETCH(int, field);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QVERIFY(useBackEnd(m_cloud, 0));
    putOrders({order("S-1", "林"), order("S-2", "王")});
    OrderDetailDialog picker(nullptr, {});
    child<QComboBox>(&picker, "selectBox")->setCurrentIndex(field);
    // The padding checks that the text is trimmed before it is sent: the request must carry the
    // bare text from the data row.
    child<QLineEdit>(&picker, "selectLineEdit")->setText("  " + text + " ");
    child<QPushButton>(&picker, "btnQuery")->click();
    // The first recorded request is the constructor's own search, so the one made by the click is
    // the last.
    const QJsonObject body = m_cloud.platform.requests(platformList).last().json();
    QCOMPARE(body.value(key).toString(), text);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"S-2"}));
}

void TestWarehouseDialogs::cloudPickerDeliveryCheck()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    putOrders({order("S-1", "林"), order("S-2", "林"), order("S-3", "林")});
    m_cloud.cloud->refuseDelivery("S-1", "S-1 尚未入库");
    m_cloud.cloud->refuseDelivery("S-3", "S-3 已出库");
    // Gives the cache a known earlier selection. A refused submission must leave it alone, an
    // accepted one must replace it.
    OrderRowRecord previous;
    previous.orderNo = QStringLiteral("OLD");
    OrderDataCache::instance().setSelectedOrderRecords({{"OLD", previous}});

    OrderDetailDialog picker(nullptr, {});
    picker.show();
    tick(&picker, {"S-1", "S-2", "S-3"});
    SeenBox seen;
    BoxWatch watch([&seen](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    child<QPushButton>(&picker, "btnSubmit")->click();
    // Three requests for three ticked orders: the refusal of S-1 does not stop the checks of S-2
    // and S-3. That is how the box can list both reasons, joined by a line break.
    QCOMPARE(m_cloud.platform.requests(deliveryCheck).size(), 3);
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QCOMPARE(seen.text, QStringLiteral("出库单状态异常：S-1 尚未入库\r\nS-3 已出库"));
    QVERIFY(picker.isVisible());
    QCOMPARE(OrderDataCache::instance().selectedOrderRecords().keys(), QStringList({"OLD"}));

    // Once the checks pass, one customer: accepted without a question.
    m_cloud.cloud->refuseDelivery("S-1", QString());
    // An empty reason lifts the refusal, so the same open picker can be submitted again with its
    // ticks unchanged.
    m_cloud.cloud->refuseDelivery("S-3", QString());
    child<QPushButton>(&picker, "btnSubmit")->click();
    // Three checks from the first attempt plus three new ones. S-2 is asked about again although
    // it passed before.
    QCOMPARE(m_cloud.platform.requests(deliveryCheck).size(), 6);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    const QMap<QString, OrderRowRecord> records = OrderDataCache::instance().selectedOrderRecords();
    // QMap returns its keys sorted. "OLD" is gone, so the selection is replaced and not merged.
    QCOMPARE(records.keys(), QStringList({"S-1", "S-2", "S-3"}));
    const OrderRowRecord r = records.value("S-2");
    QCOMPARE(r.orderName, QStringLiteral("订单 S-2"));
    QCOMPARE(r.customerName, QStringLiteral("林"));
    QCOMPARE(r.customerPhone, QStringLiteral("tel-S-2"));
    // diyOrderNo of the reply ends up as customOrderNo, and the consignee members below as the
    // receiver fields.
    QCOMPARE(r.customOrderNo, QStringLiteral("DIY-S-2"));
    QCOMPARE(r.customerAddress, QStringLiteral("addr-S-2"));
    QCOMPARE(r.receiverName, QStringLiteral("收货-S-2"));
    QCOMPARE(r.receiverPhone, QStringLiteral("ctel-S-2"));
    QCOMPARE(r.receiverAddress, QStringLiteral("caddr-S-2"));
    // The orders carry submitDate as their sole date, and it must not slip into this field.
    QCOMPARE(r.factoryDeliveryDate, QString());
    // The records hold the three ticked orders, this set just S-1: the other two have the same
    // customer as the first. customers_data() shows the rule with mixed customers.
    QCOMPARE(OrderDataCache::instance().selectedOrders(), QSet<QString>({"S-1"}));
}

void TestWarehouseDialogs::cloudPickerOrderPlatform()
{
    QVERIFY(useBackEnd(m_cloud, 1));
    putOrders({order("K-1", "林"), order("K-2", "王")});
    OrderDetailDialog picker(nullptr, {});
    // The order platform's list is requested through the gateway fake, not through the platform
    // fake.
    QCOMPARE(m_cloud.gateway.requests(orderPlatformList).size(), 1);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"K-1", "K-2"}));
    // One search field fewer than with the platform, and the state filter is hidden, so an index
    // in this combo need not mean the same for both back ends.
    QCOMPARE(child<QComboBox>(&picker, "selectBox")->count(), 5);
    QVERIFY(child<QLabel>(&picker, "lbl_orderState")->isHidden());
    QVERIFY(child<QComboBox>(&picker, "cbx_orderState")->isHidden());
    auto *view = child<QTableView>(&picker, "tableView__Cloud");
    QVERIFY(view->isColumnHidden(4));
    QVERIFY(view->isColumnHidden(5));
    QVERIFY(!view->isColumnHidden(3));
    // The room cells exist but stay empty; the column is hidden as well, so the operator does not
    // see a blank column.
    QCOMPARE(columnTexts(&picker, 4), QStringList({"", ""}));

    // Field 4 is the customer on the order platform.
    child<QComboBox>(&picker, "selectBox")->setCurrentIndex(4);
    child<QLineEdit>(&picker, "selectLineEdit")->setText("王");
    child<QPushButton>(&picker, "btnQuery")->click();
    // The customer goes out as likeCustomerName here, while the platform request uses
    // customerName.
    QCOMPARE(m_cloud.gateway.requests(orderPlatformList).last().json().value("likeCustomerName").toString(),
             QStringLiteral("王"));
    QCOMPARE(columnTexts(&picker, 2), QStringList({"K-2"}));

    // No pre-delivery check for the order platform.
    tick(&picker, {"K-2"});
    child<QPushButton>(&picker, "btnSubmit")->click();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    // Counted on the platform fake, which is where cloudPickerDeliveryCheck() finds these
    // requests.
    QCOMPARE(m_cloud.platform.requests(deliveryCheck).size(), 0);
    QCOMPARE(OrderDataCache::instance().selectedOrderRecords().keys(), QStringList({"K-2"}));
}

// --- MES picker ------------------------------------------------------------------------

void TestWarehouseDialogs::mesPickerDates_data()
{
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("searched");
    // The limit lies between 124 and 125 days. January to April 2026 have 31 + 28 + 31 + 30 = 120
    // days, so 1 January to 5 May is 124 days and 6 May is one too many.
    QTest::newRow("124 days") << QDate(2026, 1, 1) << QDate(2026, 5, 5) << true;
    QTest::newRow("125 days") << QDate(2026, 1, 1) << QDate(2026, 5, 6) << false;
    // December to March have 31 + 31 + 28 + 31 = 121 days, so 4 April is day 124. This catches a
    // calculation that compares days within a year.
    QTest::newRow("124 days over the turn of the year") << QDate(2025, 12, 1) << QDate(2026, 4, 4) << true;
    QTest::newRow("125 days over the turn of the year") << QDate(2025, 12, 1) << QDate(2026, 4, 5) << false;
    // The distance is -30 days, which is below the limit. The picker neither swaps the dates nor
    // refuses them.
    QTest::newRow("start after end, sent unchanged") << QDate(2026, 5, 1) << QDate(2026, 4, 1) << true;
}

void TestWarehouseDialogs::mesPickerDates()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(bool, searched);
    QVERIFY(useBackEnd(m_cloud, 2));
    putOrders({order("M-1", "林")});
    NivexaOrderDetailDialog picker(nullptr, {});
    // The suppressed first pass asks nothing; the real first search asks once.
    QCOMPARE(m_cloud.gateway.requests(gatewayList).size(), 1);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"M-1"}));

    dropToasts(&picker);
    // Setting the dates must not search by itself, otherwise the count after the click would be
    // more than 2.
    child<QDateEdit>(&picker, "dateEdit_begin")->setDate(begin);
    child<QDateEdit>(&picker, "dateEdit_end")->setDate(end);
    child<QPushButton>(&picker, "btnQuery")->click();
    // The request count is what tells the outcomes apart. The table shows M-1 either way, because
    // a refused search leaves the old rows in place.
    QCOMPARE(m_cloud.gateway.requests(gatewayList).size(), searched ? 2 : 1);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"M-1"}));
    if (searched) {
        const QJsonObject body = m_cloud.gateway.requests(gatewayList).last().json();
        // The digits and colons are not format letters for QDate, so they are copied as they
        // stand: 1 January 2026 becomes "2026-01-01 00:00:00".
        QCOMPARE(body.value("submitFactoryDateBegin").toString(), begin.toString("yyyy-MM-dd 00:00:00"));
        QCOMPARE(body.value("submitFactoryDateEnd").toString(), end.toString("yyyy-MM-dd 23:59:59"));
        QCOMPARE(toastTexts(&picker), QStringList());
    } else {
        QCOMPARE(toastTexts(&picker), QStringList({"只支持查询近4个月的订单!"}));
    }
}

void TestWarehouseDialogs::mesPickerFilters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // "M-" is a part of all three numbers, so this row also shows that the search matches parts of
    // a text. An empty status stands for "no state filter".
    QTest::newRow("全部, 订单编号") << 0 << "" << 0 << "orderCode"
                              << "M-" << QStringList{"M-1", "M-2", "M-3"};
    // "订单" occurs in the name of all three orders, so it is the state filter that narrows the
    // result to M-1.
    QTest::newRow("已生产, 订单名称") << 1 << "production" << 1 << "orderName"
                               << "订单" << QStringList{"M-1"};
    QTest::newRow("已入库, 批次号") << 2 << "warehouse" << 2 << "batchNo"
                              << "BN-M-2" << QStringList{"M-2"};
    QTest::newRow("已发货, 销售单号") << 3 << "delivery" << 3 << "saleBillNo"
                               << "SB-M-3" << QStringList{"M-3"};
    QTest::newRow("全部, 自定义单号") << 0 << "" << 4 << "diyOrderNo"
                               << "DIY-M-2" << QStringList{"M-2"};
    // The customer 王 has M-2 and M-3; the warehouse state leaves M-2. Both filters have to be
    // applied together for this row to pass.
    QTest::newRow("已入库, 客户名称") << 2 << "warehouse" << 5 << "customerName"
                               << "王" << QStringList{"M-2"};
}

void TestWarehouseDialogs::mesPickerFilters()
{
    QFETCH(int, state);
    QFETCH(QString, status);
    QFETCH(int, field);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QVERIFY(useBackEnd(m_cloud, 2));
    // States 1, 4 and 5 correspond to the request values production, warehouse and delivery.
    putOrders({order("M-1", "林", 1), order("M-2", "王", 4), order("M-3", "王", 5)});
    NivexaOrderDetailDialog picker(nullptr, {});
    QCOMPARE(child<QComboBox>(&picker, "selectBox")->currentIndex(), 1);
    QCOMPARE(table(&picker)->columnCount(), 15);
    auto *view = child<QTableView>(&picker, "tableView__Cloud");
    // Column 5 and columns 11 to 14 are hidden. Unlike the platform's table, this one has 15
    // columns.
    for (int c = 0; c < 15; ++c)
        QCOMPARE(view->isColumnHidden(c), c == 5 || c >= 11);

    child<QComboBox>(&picker, "selectBox")->setCurrentIndex(field);
    child<QLineEdit>(&picker, "selectLineEdit")->setText(text);
    auto *states = child<QComboBox>(&picker, "cbx_orderState");
    // Field and text are set first so that the search started here carries them. Setting the index
    // that is already current emits no signal, so the rows with state 0 need the click instead.
    if (states->currentIndex() != state)
        states->setCurrentIndex(state); // searches by itself
    else
        child<QPushButton>(&picker, "btnQuery")->click();
    const QJsonObject body = m_cloud.gateway.requests(gatewayList).last().json();
    QCOMPARE(body.value("orderStatus").toString(), status);
    // An absent member also reads as an empty string, so the comparison above cannot tell
    // "missing" from "empty". For 全部 the member has to be left out.
    QCOMPARE(body.contains("orderStatus"), !status.isEmpty());
    QCOMPARE(body.value(key).toString(), text);
    QCOMPARE(columnTexts(&picker, 2), rows);
}

void TestWarehouseDialogs::paging()
{
    QVERIFY(useBackEnd(m_cloud, 2));
    QList<QJsonObject> orders;
    // The first five orders are in state 1, the other 35 in state 4; the filter step at the end
    // counts on the five. Zero padding keeps the numbers in order as text: G-01 to G-40.
    for (int i = 1; i <= 40; ++i)
        orders << order(QStringLiteral("G-%1").arg(i, 2, 10, QLatin1Char('0')), "林", i <= 5 ? 1 : 4);
    putOrders(orders);
    NivexaOrderDetailDialog picker(nullptr, {});
    auto *spin = child<QSpinBox>(&picker, "spinBox_PageIndex");
    auto *first = child<QPushButton>(&picker, "btn_first");
    auto *pre = child<QPushButton>(&picker, "btn_pre");
    auto *next = child<QPushButton>(&picker, "btn_next");
    auto *end = child<QPushButton>(&picker, "btn_end");
    // Reads the buttons afresh on each call, in the order first, previous, next, last.
    const auto buttons = [&] {
        return QList<bool>{first->isEnabled(), pre->isEnabled(), next->isEnabled(), end->isEnabled()};
    };

    // 40 records at 20 a page are two whole pages.
    QCOMPARE(child<QLabel>(&picker, "label_PageCount")->text(), QStringLiteral("共 40 条"));
    // 40 / 20 is exactly 2; a page count that adds one for a remainder must not do so here.
    QCOMPARE(spin->maximum(), 2);
    QCOMPARE(table(&picker)->rowCount(), 20);
    QCOMPARE(buttons(), QList<bool>({false, false, true, true}));

    // Ticks belong to the page on screen.
    tick(&picker, {"G-01"});
    next->click();
    QCOMPARE(spin->value(), 2);
    QCOMPARE(m_cloud.gateway.requests(gatewayList).last().json().value("currentPage").toInt(), 2);
    // Page 1 holds G-01 to G-20, so page 2 starts with G-21.
    QCOMPARE(columnTexts(&picker, 2).first(), QStringLiteral("G-21"));
    QCOMPARE(buttons(), QList<bool>({true, true, false, false}));
    pre->click();
    QCOMPARE(spin->value(), 1);
    // G-01 was ticked before leaving page 1. Coming back loads the page again, and the tick is
    // gone.
    QCOMPARE(ticked(&picker), QStringList());
    end->click();
    QCOMPARE(spin->value(), 2);
    first->click();
    QCOMPARE(spin->value(), 1);

    // 50 a page: one page, the page number stays.
    child<QComboBox>(&picker, "combo_PageSize")->setCurrentIndex(1);
    QCOMPARE(m_cloud.gateway.requests(gatewayList).last().json().value("pageSize").toInt(), 50);
    QCOMPARE(spin->maximum(), 1);
    QCOMPARE(table(&picker)->rowCount(), 40);
    // On a single page there is nowhere to go, so the four buttons are disabled together.
    QCOMPARE(buttons(), QList<bool>({false, false, false, false}));
    // Back to 20 a page, because the next step needs a second page to stand on.
    child<QComboBox>(&picker, "combo_PageSize")->setCurrentIndex(0);

    // On page 2, a filter with five matches asks for page 2, finds nothing, and the new
    // highest page pulls the page number down to 1, which asks again.
    next->click();
    QCOMPARE(spin->value(), 2);
    const int before = m_cloud.gateway.requests(gatewayList).size();
    dropToasts(&picker);
    child<QComboBox>(&picker, "cbx_orderState")->setCurrentIndex(1);
    // Cuts off the requests made before the filter change, so the list holds exactly those it
    // caused.
    const QList<velmor::test::RecordedRequest> asked = m_cloud.gateway.requests(gatewayList).mid(before);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).json().value("currentPage").toInt(), 2);
    QCOMPARE(asked.at(1).json().value("currentPage").toInt(), 1);
    // Lowering a spin box's maximum below its value also lowers the value. With five matches the
    // maximum becomes 1, the value drops from 2 to 1, and that change starts the second search.
    QCOMPARE(spin->value(), 1);
    QCOMPARE(spin->maximum(), 1);
    QCOMPARE(table(&picker)->rowCount(), 5);
    QCOMPARE(child<QLabel>(&picker, "label_PageCount")->text(), QStringLiteral("共 5 条"));
    QCOMPARE(buttons(), QList<bool>({false, false, false, false}));
    // The one toast comes from the empty page 2; the repeated search finds five rows and adds
    // none. The text ends in a space because a message from the service may follow it, as in
    // badReplies().
    QCOMPARE(toastTexts(&picker), QStringList({"未找到符合条件的订单 "}));
}

void TestWarehouseDialogs::customers_data()
{
    QTest::addColumn<QStringList>("customers"); // of rows A, B, C...
    QTest::addColumn<bool>("question");
    QTest::addColumn<QStringList>("selected");
    // The selected set takes the first row and the rows whose customer differs from the first
    // row's. It is not one order per customer: B and C share Y, yet both are in.
    QTest::newRow("A/X, B/Y, C/Y") << QStringList{"X", "Y", "Y"} << true << QStringList{"A", "B", "C"};
    // B has the first row's customer and drops out, C differs and stays.
    QTest::newRow("A/X, B/X, C/Y") << QStringList{"X", "X", "Y"} << true << QStringList{"A", "C"};
    QTest::newRow("A/X, B/X") << QStringList{"X", "X"} << false << QStringList{"A"};
    // Customer names are compared with regard to case, so Lin and lin count as two customers and
    // the question is asked.
    QTest::newRow("names that differ in case") << QStringList{"Lin", "lin"} << true << QStringList{"A", "B"};
}

void TestWarehouseDialogs::customers()
{
    QFETCH(QStringList, customers);
    QFETCH(bool, question);
    QFETCH(QStringList, selected);
    QVERIFY(useBackEnd(m_cloud, 2));
    QList<QJsonObject> orders;
    QStringList numbers;
    for (int i = 0; i < customers.size(); ++i) {
        // Turns the row index into a letter: 0 gives "A", 2 gives "C".
        numbers << QString(QChar('A' + i));
        orders << order(numbers.last(), customers.at(i));
    }
    putOrders(orders);
    NivexaOrderDetailDialog picker(nullptr, {});
    picker.show();
    tick(&picker, numbers);

    int asked = 0;
    // Arms the answer to the next box and counts it. It has to be called before the submit click
    // that brings the box up, and again before the second click.
    const auto answer = [&asked](const char *button) {
        whenBoxShows([&asked, button](VelmorMessageBox *box) {
            ++asked;
            QCOMPARE(describe(box).title, QStringLiteral("操作异常确认"));
            QCOMPARE(describe(box).text, QStringLiteral("您选择的订单中存在不同客户，请确认是否生成出库单!"));
            QVERIFY(describe(box).cancelVisible);
            clickButton(box, button);
        });
    };
    if (question) {
        // Declined: the dialog stays, the cache holds the choice all the same.
        answer("btn_Cancel");
        child<QPushButton>(&picker, "btnSubmit")->click();
        QCOMPARE(asked, 1);
        QVERIFY(picker.isVisible());
        // The records are written before the question is answered, so they are there even after a
        // refusal.
        QCOMPARE(OrderDataCache::instance().selectedOrderRecords().keys(), numbers);
        answer("btn_OK");
    }
    // With mixed customers this is the second submission. The earlier refusal is not remembered,
    // so the question comes again, which makes two in total.
    child<QPushButton>(&picker, "btnSubmit")->click();
    if (!question)
        QTest::qWait(20); // a box would have shown by now
    QCOMPARE(asked, question ? 2 : 0);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(OrderDataCache::instance().selectedOrderRecords().keys(), numbers);
    // selectedOrders() is a set without a defined order, so it is sorted before the comparison.
    QCOMPARE(sorted(OrderDataCache::instance().selectedOrders().values()), selected);
    const OrderRowRecord a = OrderDataCache::instance().selectedOrderRecords().value("A");
    QCOMPARE(a.customerName, customers.first());
    QCOMPARE(a.customerAddress, QStringLiteral("addr-A"));
    QCOMPARE(a.receiverName, QStringLiteral("收货-A"));
    QCOMPARE(a.receiverPhone, QStringLiteral("ctel-A"));
    QCOMPARE(a.orderName, QStringLiteral("订单 A"));
}

void TestWarehouseDialogs::preselection_data()
{
    QTest::addColumn<int>("orderCount");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("boxText"); // empty: every number found

    // The wanted numbers are given out of order; the expected ticks are in table order.
    QTest::newRow("all found") << 3 << QStringList{"N-003", "N-001"} << QStringList{"N-001", "N-003"} << "";
    // With 105 orders and 100 rows a page, N-103 lies on page 2. It is reported as not found,
    // since the picker looks at the first page alone.
    QTest::newRow("one only on a second page")
        << 105 << QStringList{"N-002", "N-103"} << QStringList{"N-002"} << "未搜索到的订单号为：N-103 ";
    // One table row satisfies one entry of the wanted list. The second N-002 finds no row left and
    // is reported, although the order is ticked.
    QTest::newRow("one listed twice") << 3 << QStringList{"N-002", "N-002"} << QStringList{"N-002"}
                                      << "未搜索到的订单号为：N-002 ";
}

void TestWarehouseDialogs::preselection()
{
    QFETCH(int, orderCount);
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, ticked);
    QFETCH(QString, boxText);
    QVERIFY(useBackEnd(m_cloud, 2));
    QList<QJsonObject> orders;
    for (int i = 1; i <= orderCount; ++i)
        orders << order(QStringLiteral("N-%1").arg(i, 3, 10, QLatin1Char('0')), "林");
    putOrders(orders);

    SeenBox seen;
    // The box appears while the picker is being constructed, so the watch must be in place before
    // that.
    BoxWatch watch([&seen](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    NivexaOrderDetailDialog picker(nullptr, wanted);
    QCOMPARE(seen.text, boxText);
    // A picker opened with wanted numbers asks for 100 rows a page instead of the usual 20, to
    // find as many as possible with one request.
    QCOMPARE(m_cloud.gateway.requests(gatewayList).last().json().value("pageSize").toInt(), 100);
    // The fetched column "ticked" hides the helper of the same name inside this function; the
    // leading :: reaches the helper.
    QCOMPARE(::ticked(&picker), ticked);

    // Found or not, the modal run shows the ticked rows and waits for the operator.
    bool shownTicked = false;
    // exec() blocks until the dialog closes, so the check and the cancel click have to be arranged
    // beforehand. The result is carried out in shownTicked and verified after exec() returns.
    whenModalShows<NivexaOrderDetailDialog>([&](NivexaOrderDetailDialog *shown) {
        shownTicked = ::ticked(shown) == ticked;
        child<QPushButton>(shown, "btnCancle")->click();
    });
    QCOMPARE(picker.exec(), int(QDialog::Rejected));
    QVERIFY(shownTicked);
}

void TestWarehouseDialogs::keyboardAndHeaderCheckBox()
{
    QVERIFY(useBackEnd(m_cloud, 2));
    putOrders({order("M-1", "林"), order("M-2", "王"), order("M-3", "王")});
    NivexaOrderDetailDialog picker(nullptr, {});
    // Narrow enough that the columns do not fit, which gives the horizontal scroll bar the range
    // that the header check below needs.
    picker.resize(500, 400);
    picker.show();
    // Keyboard focus goes to the active window, so the focus waits below could time out without
    // this.
    QApplication::setActiveWindow(&picker);
    QVERIFY(QTest::qWaitForWindowActive(&picker));

    // Return in the search field searches once; elsewhere it presses nothing.
    auto *edit = child<QLineEdit>(&picker, "selectLineEdit");
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    int before = m_cloud.gateway.requests(gatewayList).size();
    QTest::keyClick(edit, Qt::Key_Return);
    // Exactly one more request: the key must not both search from the field and press a button of
    // the dialog.
    QCOMPARE(m_cloud.gateway.requests(gatewayList).size(), before + 1);
    QVERIFY(picker.isVisible());

    auto *view = child<QTableView>(&picker, "tableView__Cloud");
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    before = m_cloud.gateway.requests(gatewayList).size();
    // A QDialog normally turns Return and Enter into a click on its default button. Here the keys
    // are sent to the table and then to the dialog itself, and neither may search, submit or
    // close.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(m_cloud.gateway.requests(gatewayList).size(), before);
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.result(), int(QDialog::Rejected));

    // The header box ticks and unticks every row; it hides while column 0 is scrolled out.
    QCheckBox *all = nullptr;
    // The box is recognised by its isSelectAll property, not by an object name. The QVERIFY after
    // the loop stops the test before a null pointer is used.
    for (QCheckBox *box : view->horizontalHeader()->findChildren<QCheckBox *>())
        if (box->property("isSelectAll").toBool())
            all = box;
    QVERIFY(all);
    QVERIFY(!all->isChecked()); // every search unticks it
    all->setChecked(true);
    QCOMPARE(ticked(&picker), QStringList({"M-1", "M-2", "M-3"}));
    all->setChecked(false);
    QCOMPARE(ticked(&picker), QStringList());
    QTRY_VERIFY(all->isVisible());
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    // One step of the scroll bar is enough to hide the box, and going back to 0 must bring it back
    // without a new search.
    view->horizontalScrollBar()->setValue(1);
    QVERIFY(!all->isVisible());
    view->horizontalScrollBar()->setValue(0);
    QVERIFY(all->isVisible());

    // Escape still closes the dialog; the key handling blocks Return and Enter but not this.
    QTest::keyClick(&picker, Qt::Key_Escape);
    QVERIFY(!picker.isVisible());
}

// The progress steps of a search let events through: a second 查询 that arrives then is
// dropped, not run as a search inside the first.
void TestWarehouseDialogs::searchClickedDuringProgress()
{
    QVERIFY(useBackEnd(m_cloud, 0));
    putOrders({order("R-1", "林")});
    OrderDetailDialog picker(nullptr, {});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *query = child<QPushButton>(&picker, "btnQuery");
    // Taken after construction, so the constructor's own search is not part of the difference.
    const int before = m_cloud.platform.requests(platformList).size();
    // A zero timer fires when events are next processed. The direct click below starts the search
    // at once, so the mouse click can arrive during the progress steps inside that search. Using
    // the button as context cancels the timer if the button is destroyed.
    QTimer::singleShot(0, query, [query] { QTest::mouseClick(query, Qt::LeftButton); });
    query->click();
    // Gives a delayed click time to show itself. If it had not been dropped during the search, or
    // came after it, the count would be before + 2.
    QTest::qWait(50);
    QCOMPARE(m_cloud.platform.requests(platformList).size(), before + 1);
    QCOMPARE(columnTexts(&picker, 2), QStringList({"R-1"}));
}

void TestWarehouseDialogs::badReplies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error"); // the start of the toast's text

    // The status is 200 although the body is an HTML error page, so the pickers have to notice
    // that the body is not the expected JSON instead of relying on the status.
    const FakeReply html = FakeReply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html");
    QTest::newRow("platform, HTML") << 0 << html << "接口返回错误：";
    // The service's own message has to appear after the fixed prefix, so the operator sees the
    // reason.
    QTest::newRow("platform, success false")
        << 0 << velmor::test::platformRefusal(QStringLiteral("服务维护中")) << "接口返回错误：服务维护中";
    // The stalled reply never completes; the search ends through the 300 ms time-out that the test
    // sets.
    QTest::newRow("platform, time-out") << 0 << FakeReply::stall() << "接口返回错误：";
    // The MES picker uses the same opening words for a failure as for an empty result; a message
    // of the service is appended where there is one.
    QTest::newRow("MES, HTML") << 2 << html << "未找到符合条件的订单 ";
    QTest::newRow("MES, success false") << 2 << velmor::test::gatewayRefusal(QStringLiteral("网关维护中"))
                                        << "未找到符合条件的订单 网关维护中";
    QTest::newRow("MES, time-out") << 2 << FakeReply::stall() << "未找到符合条件的订单 ";
}

void TestWarehouseDialogs::badReplies()
{
    QFETCH(int, type);
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QVERIFY(useBackEnd(m_cloud, type));
    putOrders({order("R-1", "林"), order("R-2", "林")});
    // Both pickers derive from OrderPickerDialog, so the rest of the test can treat them alike.
    // Types 0 and 2 are the ones in the data table.
    std::unique_ptr<OrderPickerDialog> picker;
    if (type == 0)
        picker.reset(new OrderDetailDialog(nullptr, {}));
    else
        picker.reset(new NivexaOrderDetailDialog(nullptr, {}));
    // A good search first, with the normal time-outs, so there are rows that a bad reply could
    // keep or clear.
    QCOMPARE(columnTexts(picker.get(), 2), QStringList({"R-1", "R-2"}));
    // Dates read as yyyy-MM-dd under any locale, the test's C locale included.
    for (QDateEdit *edit : picker->findChildren<QDateEdit *>()) {
        // Both date fields get the same day, which keeps the range at 0 days. The MES picker's
        // range limit therefore does not stop the searches that follow.
        edit->setDate(QDate(2026, 9, 16));
        QCOMPARE(edit->text(), QStringLiteral("2026-09-16"));
    }
    tick(picker.get(), {"R-2"});

    // Shortened after the first good search so that the stalled rows finish quickly; cleanup()
    // sets the normal values again.
    dbg::HttpUtil::setTimeoutsForTest(300, 300);
    // Replaces the list route with the bad reply for the back end in use. The other routes keep
    // working.
    if (type == 0)
        m_cloud.platform.route("POST", platformList, reply);
    else
        m_cloud.fakeGateway->route(gatewayList, reply);
    dropToasts(picker.get());
    child<QPushButton>(picker.get(), "btnQuery")->click();
    const QStringList toasts = toastTexts(picker.get());
    // One failed search gives one toast. The text is compared by its start, because what follows
    // the prefix can vary with the kind of failure.
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts.first().startsWith(error), qPrintable(toasts.first()));
    QVERIFY(!anyProgressShown());
    if (type == 0) {
        // The cloud picker keeps the page on screen, ticks and all.
        QCOMPARE(columnTexts(picker.get(), 2), QStringList({"R-1", "R-2"}));
        QCOMPARE(ticked(picker.get()), QStringList({"R-2"}));
    } else {
        // The MES picker clears its table on a failed search, so no old rows remain that could be
        // submitted.
        QCOMPARE(table(picker.get())->rowCount(), 0);
    }
    // The next good reply fills the table again.
    restoreRoutes();
    // The same picker is used again: a failure must not leave it unable to search.
    child<QPushButton>(picker.get(), "btnQuery")->click();
    QCOMPARE(columnTexts(picker.get(), 2), QStringList({"R-1", "R-2"}));
}

// Written out instead of using QTEST_MAIN, because the time zone has to be set before the
// application object and the first date exist.
int main(int argc, char *argv[])
{
    // The station's dates are the factory's: the services answer and filter in this zone.
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and the fake servers it holds go
    // away while the application still exists.
    TestWarehouseDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_warehousedialogs.moc"
