// The order-platform tab of the order page (back end 1).
#include "MyOrderManager2.h"

#include "OrderServiceManager.h"
#include "PageRequestGuard.h"
#include "PageUtil.h"
#include "QCustomComboBox.h"
#include "QEventProcess.h"
#include "CancelableProgress.h"
#include "ServiceProxy.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Same positions as in the MES tab's file. The shared functions there use their own copies for
// this table too, so the two must be changed together.
const int stateColumn = 1;
const int numberColumn = 2;

} // namespace

// Wires the order-platform tab like the MES tab, except that the query button goes straight to
// slotSearchOrderSystem(), with no login step here. The default period is the last six months
// instead of three.
void MyOrderManager2::InitOrderSystem()
{
    m_orderSysSelectAllBox = createSelectAllBox(m_orderSys);
    QTableView *table = m_orderSys.table;
    setOrderTableBehaviour(table, true);
    m_orderSys.begin->setDate(QDate::currentDate().addMonths(-6));
    m_orderSys.end->setDate(QDate::currentDate());
    fitComboBoxWidth(m_orderSys.field);
    fitComboBoxWidth(m_orderSys.pageSize);

    connect(m_orderSys.text, &QLineEdit::returnPressed, this, &MyOrderManager2::slotSearchOrderSystem);
    connect(m_orderSys.query, &QPushButton::clicked, this, &MyOrderManager2::slotSearchOrderSystem);
    connect(m_orderSys.pageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MyOrderManager2::slotSearchOrderSystem);
    connect(m_orderSys.pageSize, &QComboBox::currentTextChanged, this, &MyOrderManager2::slotSearchOrderSystem);
    QSpinBox *page = m_orderSys.pageIndex;
    connect(m_orderSys.first, &QPushButton::clicked, page, [page] { page->setValue(1); });
    connect(m_orderSys.last, &QPushButton::clicked, page, [page] { page->setValue(page->maximum()); });
    connectPageStep(m_orderSys.pre, page, -1);
    connectPageStep(m_orderSys.next, page, +1);
    connect(m_orderSys.download, &QPushButton::clicked, this, [this] {
        DownloadRun run;
        // A forced download here first asks the operator, because it clears parts that are already
        // packed. The question appears only when each ticked order is already downloaded.
        run.askBeforeForcing = true;
        run.failureLog = tr("云订单下载失败：");
        run.successLog = tr("云订单下载成功：");
        // The lambdas capture only `this`, while `run` is a local that lives until
        // downloadTicked() returns. The download is finished by then.
        run.one = [this](const QString &orderNo, bool force, QString &error) {
            return downloadReported(orderNo, force, error);
        };
        run.refresh = [this] { RefreshDownloadState_CloudOrder(); };
        downloadTicked(m_orderSys, run);
    });
}

// Fetches one page of orders and replaces the table's model. On an error the function leaves
// before the stored total and the model are touched, so the rows shown earlier remain.
void MyOrderManager2::slotSearchOrderSystem()
{
    m_firstSearchPending = false; // the first search, not run yet, is replaced
    // The progress steps let events through: guarded throughout, a second 查询 arriving then
    // does not start a search inside this one.
    const PageRequestGuard::Scope guarded;
    for (QPushButton *b : {m_orderSys.first, m_orderSys.pre, m_orderSys.last, m_orderSys.next})
        b->setEnabled(false);
    const int page = m_orderSys.pageIndex->value();
    const int size = pageSizeOf(m_orderSys.pageSize);
    const QString title = tr("加载进度");
    // Filled by the request with the total number of matches. It is copied to
    // m_orderSysRecordCount only after the error test.
    int count = 1;
    CancelableProgress progress(1, tr("获取订单列表信息……"), title);
    dbg::OrderServiceManager *orders = dbg::OrderServiceManager::instance();
    const QList<dbg::SaleOrderModel> rows =
        orders->getTorvikProduceOrderList(count, page, size, m_orderSys.begin->date(), m_orderSys.end->date(),
                                          m_orderSys.field->currentIndex(), m_orderSys.text->text().trimmed());
    const QString error = orders->getErrorMsg();
    if (rows.isEmpty() && !error.isEmpty()) {
        progress.step(100, tr("获取订单列表信息……"));
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), tr("接口返回错误：") + error);
        return;
    }
    m_orderSysRecordCount = count;
    progress.step(80, tr("更新界面信息……"));

    QAbstractItemModel *old = m_orderSys.table->model();
    auto *model = newOrderModel(m_orderSys.table,
                                {"", "是否下载", "订单号", "订单名称", "订单日期", "自定义订单号", "交货日期",
                                 "批次号", "订单类型", "主材质", "客户名称", "客户电话", "客户地址", "门店名称",
                                 "收货人信息", "收货地址", "订单备注", "总包数", "入库包数", "发货包数"},
                                m_orderSysSelectAllBox);
    for (const dbg::SaleOrderModel &o : rows) {
        // The tick item gets the order number, as this tab uses no separate id.
        QStandardItem *tick = newTickItem(o.orderNo);
        auto *state = new QStandardItem();
        SetTableItem_CloudOrder(state, o.orderNo);
        QList<QStandardItem *> items{tick, state};
        // These 18 cells plus tick and state match the 20 headers above, position by position. The
        // width list below also relies on this order: its index 7 is 批次号.
        for (const QString &cell : {o.orderNo, o.orderName, o.createDate, o.diyOrderNo, o.deliveryDate, o.batchNo,
                                    o.orderType, o.material, o.customerName, o.customerMobile, o.customerAddress,
                                    o.shopName, o.contactInfo, o.contactAddress, o.remark,
                                    QString::number(o.orderPackNum), QString::number(o.stockPackNum),
                                    QString::number(o.deliveryPackNum)})
            items.append(new QStandardItem(cell));
        model->appendRow(items);
    }
    // The old model is released only after the table has been given the new one, and through
    // deleteLater(), so events still under way do not meet a deleted object.
    m_orderSys.table->setModel(model);
    if (old)
        old->deleteLater();
    m_orderSys.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    const QPair<int, int> widths[] = {{0, 40}, {1, 90}, {2, 220}, {7, 120}};
    for (const auto &w : widths)
        m_orderSys.table->setColumnWidth(w.first, w.second);

    if (!showRecordCount(m_orderSys, m_orderSysRecordCount, size, page))
        return;
    progress.step(100, tr("更新界面信息……"));
}

// Makes the request once as a test and, when rows come back, calls slotSearchOrderSystem(), which
// repeats it and fills the table. An empty answer ends here with a message, and the table stays as
// it is.
void MyOrderManager2::GetOrderSystem()
{
    m_firstSearchPending = false; // the first search, not run yet, is replaced
    const PageRequestGuard::Scope guarded;
    const QString title = tr("加载进度");
    CancelableProgress progress(1, tr("获取订单列表信息……"), title);
    int count = 1;
    dbg::OrderServiceManager *orders = dbg::OrderServiceManager::instance();
    const QList<dbg::SaleOrderModel> rows = orders->getTorvikProduceOrderList(
        count, m_orderSys.pageIndex->value(), pageSizeOf(m_orderSys.pageSize), m_orderSys.begin->date(),
        m_orderSys.end->date(), m_orderSys.field->currentIndex(), m_orderSys.text->text().trimmed());
    if (rows.isEmpty()) {
        progress.step(100, tr("获取订单列表信息……"));
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), orders->getErrorMsg());
        return;
    }
    progress.step(80, tr("更新界面信息……"));
    slotSearchOrderSystem();
    progress.step(100, tr("更新界面信息……"));
}

void MyOrderManager2::SetTableItem_CloudOrder(QStandardItem *item, QString text)
{
    setFolderState(item, text);
}

QStringList MyOrderManager2::DownOneCloudOrder(QString orderId, QString order, QString &errorMsg, bool isfocus)
{
    Q_UNUSED(orderId)
    return downloadOrder(order, errorMsg, isfocus);
}

// Works in two steps. First each row's state is read again from the disk, then the server is asked
// which of the downloaded orders have changed since. Only orders found on disk are sent, so a
// table without downloads causes no request.
void MyOrderManager2::RefreshDownloadState_CloudOrder()
{
    QStandardItemModel *model = modelOf(m_orderSys);
    if (!model)
        return;
    QStringList downloaded;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString orderNo = model->item(row, numberColumn)->text();
        QStandardItem *item = model->item(row, stateColumn);
        SetTableItem_CloudOrder(item, orderNo); // an icon stays until the server says otherwise
        if (item->text() == m_strDownloaded)
            downloaded.append(orderNo);
    }
    if (downloaded.isEmpty())
        return;
    QMap<QString, bool> changed;
    QString error;
    bool asked = false;
    {
        // The page waits on the answer: 取消 leaves the marks as they were. Guarded from
        // before the box opens, so that its 取消 takes clicks when the page's showing asks.
        const PageRequestGuard::Scope guarded;
        const CancelableProgress progress(0, tr("检查订单是否更新……"), tr("加载进度"));
        asked = dbg::ServiceProxy::instance()->isOrderListInfoChanged(downloaded, changed, error);
    }
    if (!asked)
        qWarning().noquote() << tr("检查订单是否更新失败：%1").arg(error);
    // The model pointer is still the one fetched at the top: the guard kept a new search from
    // replacing it while the page waited. Rows whose number the server did not mention are left
    // alone.
    applyChangeMarks(model, numberColumn, changed);
}

void MyOrderManager2::importCloudOrdersForSort()
{
    // The refresh passed in runs only if something had to be downloaded. It then includes the
    // server check for changed orders, unlike the one of the MES tab, which looks at the disk
    // alone.
    handOverTicked(m_orderSys, [this] { RefreshDownloadState_CloudOrder(); });
}
