/*
 * Offers orders for outbound delivery in a picker whose search fields, columns and final check
 * depend on the configured system type. A search reads the filters once, asks the service for one
 * page, turns the orders into rows of text and hands them to the base class for the table and
 * paging. On confirmation, system type 0 has each ticked order checked by the back end first, and
 * a single refusal keeps the whole selection from going on to the base class. The column list, the
 * row built in the search and the column numbers given to the base class share one layout.
 */
#include "OrderDetailDialog.h"
#include "PageRequestGuard.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "QCustomComboBox.h"
#include "CancelableProgress.h"
#include "ServiceProxy.h"
#include "SettingManager.h"
#include "ToastTipWidget.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "common/LogText.h"

#include <QComboBox>
#include <QDebug>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The one place that decides between the two variants of the dialog: type 0 gets the state filter,
// the room and state texts and the check before delivery, every other type goes without them.
bool isPlatform(int systemType)
{
    return systemType == 0;
}

// The drop-down lists' language code for the station's language key.
QString dropListLanguage()
{
    const QString key = SettingManager::getSetting(QString())->valueToString(QStringLiteral("Translator"),
                                                                             QStringLiteral("TranslatorName"));
    static const QHash<QString, QString> codes = {{QStringLiteral("torvik_en"), QStringLiteral("en-US")},
                                                  {QStringLiteral("torvik_zh"), QStringLiteral("zh-CN")},
                                                  {QStringLiteral("torvik_tw"), QStringLiteral("zh-TW")},
                                                  {QStringLiteral("torvik_vi"), QStringLiteral("vi-VN")}};
    // A key without an entry is passed on unchanged, so torvik_en becomes en-US while a key such
    // as en-US stays as it is.
    return codes.value(key, key);
}

} // namespace

// The numbers in RecordColumns are positions in columns(): 8 is the customer name, 2 the order
// number and 14 to 17 the customer address and the consignee's details. The last one is -1 because
// this table has no factory delivery date.
OrderDetailDialog::OrderDetailDialog(QWidget *parent, QStringList orderNumbers)
    : OrderPickerDialog(parent, QStringLiteral("OrderDetailDialog"), QSize(1247, 686), QStringLiteral("lbl_orderState"),
                        RecordColumns{8, 9, 6, 1, 2, 14, 15, 16, 17, -1})
{
    // Read before anything else, since the search fields, the filter's visibility and the columns
    // of the first search depend on it.
    m_systemType = CommonConfig::instance()->getSystemConfig();
    if (isPlatform(m_systemType))
        selectBox->addItems({tr("生产单号"), tr("销售单号"), tr("自定义单号"), tr("订单名称"), tr("客户名称"), tr("批次号")});
    else
        selectBox->addItems({tr("订单编号"), tr("批次号"), tr("订单名称"), tr("自定义单号"), tr("客户名称")});
    selectBox->setCurrentIndex(0);
    cbx_orderState->addItems({tr("全部"), tr("已入库"), tr("已发货")});
    stateLabel->setVisible(isPlatform(m_systemType));
    cbx_orderState->setVisible(isPlatform(m_systemType));
    dateEdit_begin->setDate(monthsFromToday(-3));
    dateEdit_end->setDate(QDate::currentDate());
    connectSearchTriggers();
    connect(resetBtn, &QPushButton::clicked, this, &OrderDetailDialog::reset);
    connect(cbx_orderState, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OrderDetailDialog::slotSearchCloudOrder);
    connect(btnSubmit, &QPushButton::clicked, this, &OrderDetailDialog::btn_ok_Action);
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(selectLineEdit, &QLineEdit::returnPressed, this, &OrderDetailDialog::slotEdit_clicked);

    // Runs after the filters have their starting values, because the search reads them, and before
    // selectOrders, which comes once the table has been requested.
    slotSearchCloudOrder();

    if (!orderNumbers.isEmpty())
        selectOrders(orderNumbers);
}

OrderDetailDialog::~OrderDetailDialog() = default;

// Built anew on each call because widths and flags depend on the system type. Both variants keep
// the same 18 positions, so the numbers in RecordColumns hold for either; outside type 0 the room
// and state columns stay in place with empty cells.
QList<OrderPickerDialog::Column> OrderDetailDialog::columns() const
{
    const bool platform = isPlatform(m_systemType);
    return {
        {"", 23, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "订单名称"), 160, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "生产订单号"), platform ? 140 : 160, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "批次号"), platform ? 0 : 160, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "所属空间"), 0, !platform},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "订单状态"), 0, !platform},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "自定义订单号"), 0, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "销售单号"), 140, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "客户名称"), 0, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "客户电话"), 140, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "提交时间"), 0, false},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "拆单人员"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "订单备注"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "渠道销售员"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "客户地址"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "收货人姓名"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "收货人电话"), 0, true},
        {QT_TRANSLATE_NOOP("OrderDetailDialog", "收货人地址"), 0, true},
    };
}

void OrderDetailDialog::slotSearchCloudOrder()
{
    // The progress steps let events through between the request and the table: the dialog
    // stays guarded throughout, so a second 查询 does not start a search inside this one.
    const PageRequestGuard::Scope guarded;
    // Taken once, before events are let through: the request and the paging row then use the same
    // page even if an input changes meanwhile.
    const SearchInputs in = readInputs();
    m_recordCount = 1;
    // A hidden filter stays at "全部", which asks for both stored and shipped orders.
    static const QList<int> stateCodes[] = {{4, 5}, {4}, {5}};
    const int state = cbx_orderState->currentIndex();
    // The position in the box picks the codes: 已入库 at 1 asks for {4}, 已发货 at 2 for {5}. Anything
    // outside 0 to 2, such as -1 for no choice, falls back to {4, 5}.
    const QList<int> states = stateCodes[state >= 0 && state < 3 ? state : 0];

    const QString title = tr("加载进度");
    CancelableProgress progress(1, tr("获取出库订单信息……"), title);
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    const QList<dbg::QuentaOrderInfo> orders = proxy->getTorvikProduceOrderList2(
        m_recordCount, in.page, in.pageSize, in.begin, in.end, in.field, in.text, states);
    // Only an empty result with an error text counts as a failure, and the old table then stays.
    // Without an error text it means nothing matched, and the table is rebuilt without rows.
    if (orders.isEmpty() && !proxy->getErrorMsg().isEmpty()) {
        showToast(this, tr("错误"), tr("接口返回错误：") + proxy->getErrorMsg());
        // This exit also brings the progress to 100, as the normal end does.
        progress.step(100, tr("更新界面信息……"));
        return;
    }
    progress.step(80, tr("更新界面信息……"));

    const QMap<QString, QMap<int, QString>> lists = dbg::BraskoServicesManeger::getQuentaEnumMap(dropListLanguage());
    // A list the back end did not deliver comes out as an empty map, and a code missing from a map
    // as empty text, so the cell is blank and the order is still listed.
    const QMap<int, QString> rooms = lists.value(QStringLiteral("orderRoom"));
    const QMap<int, QString> orderStates = lists.value(QStringLiteral("orderState"));
    const bool platform = isPlatform(m_systemType);
    QList<QStringList> rows;
    rows.reserve(orders.size());
    for (const dbg::QuentaOrderInfo &o : orders) {
        // Same order as columns(). The first cell has no text; its item carries the tick that
        // btn_ok_Action reads, and that method takes the order number from column 2.
        rows << QStringList{QString(),
                            o.orderName,
                            o.orderNo,
                            o.batchNo,
                            platform ? rooms.value(o.orderRoom) : QString(),
                            platform ? orderStates.value(o.orderState) : QString(),
                            o.diyOrderNo,
                            o.saleBillNo,
                            o.customerName,
                            o.customerPhone,
                            o.submitDate,
                            o.breakUserName,
                            o.orderDesc,
                            o.channelSalesMan,
                            o.customerAddr,
                            o.consigneeName,
                            o.consigneePhone,
                            o.consigneeAddr};
    }
    rebuildTable(columns(), rows, -1);
    UICommonFunction::setTableViewStyle(tableView__Cloud, CommonConfig::instance()->getUserLanguage());
    updatePaging(in.page);
    progress.step(100, tr("更新界面信息……"));
}

// Collects the refusals of all ticked orders before showing them, so the user sees them in one
// message. With three orders ticked and one refused, none is passed on and the selection can be
// corrected.
void OrderDetailDialog::btn_ok_Action()
{
    if (isPlatform(m_systemType)) {
        auto *m = qobject_cast<QStandardItemModel *>(tableView__Cloud->model());
        if (!m)
            return;
        QStringList refusals;
        {
            // One 取消 ends the checks of every ticked order: each one after it is refused too.
            const CancelableProgress progress(0, tr("检查出库单状态……"), tr("加载进度"));
            for (int row = 0; row < m->rowCount(); ++row) {
                // Relies on rebuildTable having put an item in column 0 of each row, since item()
                // returns null for a cell without one.
                if (m->item(row, 0)->checkState() != Qt::Checked)
                    continue;
                // Declared inside the loop so that each order starts with an empty text and no
                // earlier refusal is carried over.
                QString error;
                if (!dbg::BraskoServicesManeger::checkBeforeDelivery(m->index(row, 2).data().toString(), error))
                    refusals << error;
            }
        }
        // The block above has ended the progress by now, so it is gone before the message box
        // opens. With nothing ticked the list is empty too, and the base class handles that case.
        if (!refusals.isEmpty()) {
            const QString message = tr("出库单状态异常：%1").arg(refusals.join(QStringLiteral("\r\n")));
            qDebug().noquote() << velmor::forLog(message, velmor::logMessageChars);
            showMessageBox(this, tr("错误"), message);
            return;
        }
    }
    OrderPickerDialog::btn_ok_Action();
}

void OrderDetailDialog::reset()
{
    // Repeats the constructor's starting values: three months back to today and the first search
    // field. Change both together.
    resetFilters(monthsFromToday(-3), QDate::currentDate(), 0);
}
