/*
 * Fills an order picker from the order service: the filters are read, too long a date range is
 * refused, and the orders found become rows of text from which the base class builds the table and
 * paging. The column list, the cell list and the column numbers given to the base class describe
 * one layout and have to change together. A flag lets the search slot run once without a request,
 * so that an empty table exists before the first real search.
 */
#include "NivexaOrderDetailDialog.h"

#include "QCustomComboBox.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

// More than this many days between start and end is refused before asking.
constexpr qint64 longestRangeDays = 124;

// The position in this list is the table's column number. QT_TRANSLATE_NOOP only marks a title and
// returns the source text, so keeping the list static does not freeze a language.
const QList<OrderPickerDialog::Column> &columns()
{
    static const QList<OrderPickerDialog::Column> list = {
        {"", 30, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "订单名称"), 180, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "订单号"), 160, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "批次号"), 180, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "订单状态"), 0, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "所属空间"), 0, true},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "自定义订单号"), 120, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "销售单号"), 120, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "客户名称"), 140, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "客户电话"), 0, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "工厂交货期"), 140, false},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "客户地址"), 0, true},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "收货人姓名"), 0, true},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "收货人电话"), 0, true},
        {QT_TRANSLATE_NOOP("NivexaOrderDetailDialog", "收货人地址"), 0, true},
    };
    return list;
}

// Follows the order of columns(): orderNo lands in column 2 and factoryDeliveryDate in column 10,
// the numbers the constructor passes in RecordColumns.
QStringList cells(const dbg::QuentaOrderInfo &o)
{
    return {QString(),         o.orderName,   o.orderNo,      o.batchNo,         o.orderStateText,
            o.roomName,        o.diyOrderNo,  o.saleBillNo,   o.customerName,    o.customerPhone,
            o.factoryDeliveryDate, o.customerAddr, o.consigneeName, o.consigneePhone, o.consigneeAddr};
}

} // namespace

NivexaOrderDetailDialog::NivexaOrderDetailDialog(QWidget *parent, QStringList orderNumbers)
    : OrderPickerDialog(parent, QStringLiteral("NivexaOrderDetailDialog"), QSize(1236, 664), QStringLiteral("label"),
                        RecordColumns{8, 9, 6, 1, 2, 11, 12, 13, 14, 10})
{
    selectBox->addItems({tr("订单编号"), tr("订单名称"), tr("批次号"), tr("销售单号"), tr("自定义单号"), tr("客户名称")});
    selectBox->setCurrentIndex(1);
    // Filled before the box is connected below, so adding the items does not start a search. The
    // order matters, because the search sends the position as the state code.
    cbx_orderState->addItems({tr("全部"), tr("已生产"), tr("已入库"), tr("已发货")});
    dateEdit_begin->setDate(monthsFromToday(-2));
    dateEdit_end->setDate(monthsFromToday(2));
    connectSearchTriggers();
    connect(resetBtn, &QPushButton::clicked, this, &NivexaOrderDetailDialog::reset);

    // Builds the empty table and paging row without asking the back end.
    m_suppressRequest = true;
    slotSearchCloudOrder();
    m_suppressRequest = false;

    slotSearchCloudOrder();

    connect(btnSubmit, &QPushButton::clicked, this, &NivexaOrderDetailDialog::btn_ok_Action);
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(selectLineEdit, &QLineEdit::returnPressed, this, &NivexaOrderDetailDialog::slotEdit_clicked);
    connect(cbx_orderState, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NivexaOrderDetailDialog::slotSearchCloudOrder);

    if (!orderNumbers.isEmpty())
        selectOrders(orderNumbers);
}

NivexaOrderDetailDialog::~NivexaOrderDetailDialog() = default;

void NivexaOrderDetailDialog::slotSearchCloudOrder()
{
    const SearchInputs in = readInputs();
    QList<dbg::QuentaOrderInfo> orders;
    if (!m_suppressRequest) {
        // Leaves before anything changes, so the last search's rows and m_recordCount stay. 1 July
        // to 1 November is 123 days and passes; to 3 November is 125 and is refused.
        if (in.begin.daysTo(in.end) > longestRangeDays) {
            showToast(this, tr("警告"), tr("只支持查询近4个月的订单!"));
            return;
        }
        m_recordCount = 1;
        const int state = cbx_orderState->currentIndex();
        // Position 0, or -1 for no choice, gives an empty list and so names no state; 已入库 at
        // position 2 sends {2}.
        const QList<int> states = state > 0 ? QList<int>{state} : QList<int>();
        dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
        orders = proxy->getTorvikProduceOrderList2(m_recordCount, in.page, in.pageSize, in.begin, in.end, in.field,
                                                   in.text, states);
        // Does not return: the table is still rebuilt, without rows, so orders of an earlier
        // search do not stay on show.
        if (orders.isEmpty())
            showToast(this, tr("警告"), tr("未找到符合条件的订单 %1").arg(proxy->getErrorMsg()));
    }
    QList<QStringList> rows;
    rows.reserve(orders.size());
    for (const dbg::QuentaOrderInfo &o : qAsConst(orders))
        rows << cells(o);
    rebuildTable(columns(), rows, 8);
    updatePaging(in.page);
}

void NivexaOrderDetailDialog::btn_ok_Action()
{
    OrderPickerDialog::btn_ok_Action();
}

void NivexaOrderDetailDialog::reset()
{
    // The same dates and search field (position 1, 订单名称) as the constructor sets; change both
    // together.
    resetFilters(monthsFromToday(-2), monthsFromToday(2), 1);
}
