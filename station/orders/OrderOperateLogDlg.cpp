/*
 * Shows one page of one order's operation log at a time. The order box, the page box and the page
 * size box lead to slotOrderLogChanged, which empties the table, asks the service chosen by the
 * dialog's type and fills the rows again. The record count of the answer sets the page box's
 * maximum, and lowering that maximum can change the page and run the slot again inside itself. The
 * widgets have to exist before they are filled and connected, so the constructor calls setupForm
 * first and makes the first request last.
 */
#include "OrderOperateLogDlg.h"

#include "CancelableProgress.h"
#include "BraskoServicesManeger.h"
#include "KeltraServiceManager.h"
#include "PageUtil.h"
#include "ToastTipWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// One table row in a form shared by both log sources, so the code that fills the table does not
// depend on which service answered.
struct LogRow
{
    QString user;
    QString type;
    QString remark;
    QString time;
};

} // namespace

OrderOperateLogDlg::OrderOperateLogDlg(QMap<QString, QString> orders, int type, QWidget *parent)
    : QDialog(parent), m_orders(std::move(orders)), m_type(type)
{
    setupForm();
    // Filled before the connections below: the first item added becomes current, and a connected
    // slot would then load the log once here and again at the end of the constructor.
    cbx_ordersList->addItems(m_orders.keys());

    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->hide();
    tableWidget->horizontalHeader()->setHighlightSections(false);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {50, 100, 80, 450, 100};
    for (int c = 0; c < 5; ++c)
        tableWidget->setColumnWidth(c, widths[c]);

    // The two signals carry a page number and a size text, while the slot expects an order number,
    // so the lambdas pass the order currently chosen.
    connect(spinBox_PageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { slotOrderLogChanged(cbx_ordersList->currentText()); });
    connect(combo_PageSize, &QComboBox::currentTextChanged, this,
            [this] { slotOrderLogChanged(cbx_ordersList->currentText()); });
    connectPageStep(btn_pre, spinBox_PageIndex, -1);
    connectPageStep(btn_next, spinBox_PageIndex, +1);
    connect(cbx_ordersList, &QComboBox::currentTextChanged, this, &OrderOperateLogDlg::slotOrderLogChanged);

    // firstKey needs a non-empty map. It names the order the box shows, because keys() lists the
    // same map in ascending order.
    if (!m_orders.isEmpty())
        slotOrderLogChanged(m_orders.firstKey());
}

OrderOperateLogDlg::~OrderOperateLogDlg() = default;

void OrderOperateLogDlg::setupForm()
{
    setObjectName(QStringLiteral("OrderOperateLogDlg"));
    setWindowTitle(tr("订单操作日志查询"));
    resize(1035, 603);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(tr("订单号"), this);
    label->setObjectName(QStringLiteral("label_4"));
    top->addWidget(label);
    cbx_ordersList = new QComboBox(this);
    cbx_ordersList->setObjectName(QStringLiteral("cbx_ordersList"));
    top->addWidget(cbx_ordersList);
    top->addStretch();
    grid->addLayout(top, 0, 0);

    tableWidget = new QTableWidget(0, 5, this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({tr("序号"), tr("操作人"), tr("类型"), tr("备注"), tr("时间")});
    grid->addWidget(tableWidget, 1, 0);

    auto *pageManager = new QWidget(this);
    pageManager->setObjectName(QStringLiteral("pageManager"));
    auto *paging = new QHBoxLayout(pageManager);
    paging->setObjectName(QStringLiteral("horizontalLayout_page"));
    paging->addStretch();
    label_PageCount = new QLabel(tr("共1页"), pageManager);
    label_PageCount->setObjectName(QStringLiteral("label_PageCount"));
    paging->addWidget(label_PageCount);
    const auto pageButton = [pageManager](const char *name, const QString &text) {
        auto *b = new QPushButton(text, pageManager);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("SelectedTypeBtn", true);
        return b;
    };
    btn_pre = pageButton("btn_pre", tr("<"));
    paging->addWidget(btn_pre);
    spinBox_PageIndex = new QSpinBox(pageManager);
    spinBox_PageIndex->setObjectName(QStringLiteral("spinBox_PageIndex"));
    // The upper limit of 99 is a placeholder until an answer sets the real page count.
    spinBox_PageIndex->setRange(1, 99);
    spinBox_PageIndex->setValue(1);
    spinBox_PageIndex->setAlignment(Qt::AlignCenter);
    paging->addWidget(spinBox_PageIndex);
    btn_next = pageButton("btn_next", tr(">"));
    paging->addWidget(btn_next);
    combo_PageSize = new QComboBox(pageManager);
    combo_PageSize->setObjectName(QStringLiteral("combo_PageSize"));
    combo_PageSize->addItems({tr("20条/页"), tr("50条/页"), tr("100条/页")});
    paging->addWidget(combo_PageSize);
    grid->addWidget(pageManager, 2, 0);
}

// Maps by position, so the order must match the items added in setupForm: index 0 gives 20, index
// 1 gives 50, and any other value, including -1 for no selection, gives 100.
int OrderOperateLogDlg::pageSize() const
{
    const int index = combo_PageSize->currentIndex();
    return index == 0 ? 20 : index == 1 ? 50 : 100;
}

void OrderOperateLogDlg::slotOrderLogChanged(QString curOrderNo)
{
    const int page = spinBox_PageIndex->value();
    const int size = pageSize();
    // Emptied before the request, so a refused log does not leave another order's rows under the
    // newly chosen number.
    tableWidget->setRowCount(0);

    QList<LogRow> rows;
    // Stays true for the types that have a log source; any other type shows an empty table without
    // an error toast.
    bool asked = true;
    bool ok = false;
    QString error;
    // The dialog waits on the answer: 取消 ends it, and the failure says so.
    CancelableProgress progress(0, tr("获取订单操作日志……"), tr("加载进度"));
    if (m_type == 0) {
        QList<dbg::BraskoServicesManeger::OrderCloundOpreateLog> logs;
        ok = dbg::BraskoServicesManeger::getOrderLog(curOrderNo, page, size, m_recordCount, logs);
        error = dbg::BraskoServicesManeger::getErrorMsg();
        for (const auto &log : qAsConst(logs))
            rows.append({log.createUserName, tr("云端记录"), log.logDesc, log.createDate});
    } else if (m_type == 3) {
        QList<dbg::KeltraServiceManager::Sorvel_OrdersCloundOpreateLog> logs;
        // This service knows the order by the value stored under its number in the map; a number
        // missing from the map gives an empty key.
        ok = dbg::KeltraServiceManager::getOrderLog(m_orders.value(curOrderNo), page, size, m_recordCount, logs);
        error = dbg::KeltraServiceManager::getErrorMsg();
        for (const auto &log : qAsConst(logs))
            rows.append({log.creatorUserName, log.type, log.remarks, log.createTime});
    } else {
        asked = false;
    }
    progress.step(100);
    // A refused log is said, not shown as an empty one; the count stays the last good one.
    if (asked && !ok)
        showToast(this, tr("错误"), error.isEmpty() ? tr("获取订单日志失败") : error);

    for (int i = 0; i < rows.size(); ++i) {
        const LogRow &r = rows.at(i);
        tableWidget->insertRow(i);
        // The number counts the rows of this page, so page 2 starts at 1 again.
        const QString cells[] = {QString::number(i + 1), r.user, r.type, r.remark, r.time};
        for (int c = 0; c < 5; ++c)
            tableWidget->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // Skipped without rows, as fitting an empty column would shrink it to its header.
    if (m_type == 3 && !rows.isEmpty())
        tableWidget->resizeColumnToContents(3);

    // With 20 a page, 25 records give 2 pages and 40 records also give 2.
    const int pages = pageCountOf(m_recordCount, size);
    label_PageCount->setText(tr("共") + QString::number(m_recordCount) + tr("条"));
    // If page 3 is shown and the answer leaves 2 pages, the box clamps to 2 and emits
    // valueChanged, so the slot has already run for page 2 when this call returns. The outer run
    // must then leave the buttons as the inner one set them.
    spinBox_PageIndex->setMaximum(pages);
    // A lower maximum pulled the page down and loaded that page already.
    if (spinBox_PageIndex->value() != page)
        return;
    btn_pre->setEnabled(page > spinBox_PageIndex->minimum());
    btn_next->setEnabled(page < spinBox_PageIndex->maximum());
}
