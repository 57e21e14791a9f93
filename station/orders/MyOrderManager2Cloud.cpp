// The cloud tab of the order page: the platform's orders, for system type 0.
#include "MyOrderManager2.h"

#include "CancelableProgress.h"
#include "PageRequestGuard.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "OrderFolders.h"
#include "OrderOperateLogDlg.h"
#include "PageUtil.h"
#include "QCustomComboBox.h"
#include "QEventProcess.h"
#include "QuentaProcess.h"
#include "SettingManager.h"
#include "ToastTipWidget.h"
#include "TranslatorName.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "common/LogText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

using Platform = dbg::BraskoServicesManeger;

namespace {

// Positions in the header list of fillCloudTable. Both the refresh and the sorting hand-over read
// cells through them, so a column inserted further left must be counted here too.
const int downloadStateColumn = 1;
const int orderNoColumn = 3;

} // namespace

// Fills the filters first and connects the signals afterwards, so that setting the starting values
// sends no requests. The download button is missing here because setupForm connects it by name.
void MyOrderManager2::initCloudTab()
{
    QTableView *table = m_cloud.table;
    m_cloudSelectAllBox = createSelectAllBox(m_cloud);
    m_cloudSelectAllBox->setFixedWidth(16);
    m_cloudSelectAllBox->setProperty("isSelectAll", true);

    setOrderTableBehaviour(table, false);
    // Rows keep the service's order until the operator clicks a header.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the current indicator, which is why the indicator is
    // cleared on the line before.
    table->setSortingEnabled(true);

    m_cloud.begin->setDate(QDate::currentDate().addMonths(-6));
    m_cloud.end->setDate(QDate::currentDate());
    // The search passes the index of this box to the service, not its text, so the order of the
    // entries is part of the request.
    m_cloud.field->addItems({tr("生产单号"), tr("销售单号"), tr("自定义单号"), tr("订单名称"), tr("客户名称"), tr("批次号")});
    m_cloud.field->setCurrentIndex(0);
    fitComboBoxWidth(m_cloud.pageSize);
    // convertToOrderStatus relies on this order; an entry inserted or moved here shifts the status
    // that the others send.
    m_cloud.state->addItems({tr("已拆单"), tr("生产中"), tr("已包装"), tr("已入库"), tr("已发货"), tr("已安装"),
                             tr("已完成"), tr("已关闭"), tr("全部")});
    m_cloud.sort->setVisible(CommonConfig::instance()->getBoardSortSetting().IsOpenBoardSort);

    connect(m_cloud.text, &QLineEdit::returnPressed, this, &MyOrderManager2::slotSearchCloudOrder);
    connect(m_cloud.query, &QPushButton::clicked, this, &MyOrderManager2::slotSearchCloudOrder);
    // Any change of the page number searches, whether typed, stepped, set by a button or forced by
    // a smaller range. Code that sets the page therefore needs no search call of its own.
    connect(m_cloud.pageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this, &MyOrderManager2::slotSearchCloudOrder);
    connect(m_cloud.pageSize, &QComboBox::currentTextChanged, this, &MyOrderManager2::slotSearchCloudOrder);
    connect(m_cloud.state, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MyOrderManager2::combo_OrderSta_IndexChanged);
    QSpinBox *page = m_cloud.pageIndex;
    // 0 lies below the minimum and is clamped to 1. On page 1 already, the value does not change
    // and no search follows, though the cache is still emptied.
    connect(m_cloud.first, &QPushButton::clicked, this, [page] {
        clearOrderCache();
        page->setValue(0);
    });
    connectPageStep(m_cloud.pre, page, -1, &clearOrderCache);
    connectPageStep(m_cloud.next, page, +1, &clearOrderCache);
    connect(m_cloud.last, &QPushButton::clicked, this, [page] {
        clearOrderCache();
        // The maximum comes from the last successful answer, so this is the last page as known
        // then.
        page->setValue(page->maximum());
    });
    connect(m_cloud.reset, &QPushButton::clicked, this, &MyOrderManager2::resetCloudFilters);
}

// Puts the filters back to their starting values and searches once at the end. The page number and
// page size stay as they are; if the page no longer exists, showRecordCount pulls it down.
void MyOrderManager2::resetCloudFilters()
{
    m_cloud.begin->setDate(QDate::currentDate().addMonths(-6));
    m_cloud.end->setDate(QDate::currentDate());
    m_cloud.text->clear();
    m_cloud.field->setCurrentIndex(0);
    {
        // Without the blocker, a changed index would start a search of its own before the one
        // below.
        const QSignalBlocker quiet(m_cloud.state);
        m_cloud.state->setCurrentIndex(1);
    }
    // Equals convertToOrderStatus(1), the status of the entry just selected; the two lines must
    // stay in step.
    m_cloudOrderState = 3;
    slotSearchCloudOrder();
}

// Turns the index in the state box into the service's status number. Indexes 0 and 1 become 2 and
// 3, index 2 (已包装) is out of sequence and becomes 9, indexes 3 to 7 become 4 to 8, and index 8
// (全部) becomes 99.
int MyOrderManager2::convertToOrderStatus(int comboIndex)
{
    if (comboIndex < 2)
        return comboIndex + 2;
    if (comboIndex == 2)
        return 9;
    if (comboIndex == 8)
        return 99;
    return comboIndex + 1;
}

void MyOrderManager2::combo_OrderSta_IndexChanged(int index)
{
    m_cloudOrderState = convertToOrderStatus(index);
    slotSearchCloudOrder();
}

// Null until the first search has succeeded, so callers check it before touching rows.
QStandardItemModel *MyOrderManager2::cloudModel() const
{
    return qobject_cast<QStandardItemModel *>(m_cloud.table->model());
}

// Asks for one page with the current filters, then replaces the rows, refreshes their states and
// sets the paging. It runs for the query button, for Return, and for a change of page, page size
// or state.
void MyOrderManager2::slotSearchCloudOrder()
{
    m_firstSearchPending = false; // the first search, not run yet, is replaced
    // Off while the request runs; both the error path and showRecordCount switch them on again as
    // far as the page allows.
    for (QPushButton *b : {m_cloud.first, m_cloud.pre, m_cloud.last, m_cloud.next})
        b->setEnabled(false);
    // Kept in a local because the page box may move later; showRecordCount compares the two to
    // notice it.
    const int page = m_cloud.pageIndex->value();
    const int size = pageSizeOf(m_cloud.pageSize);
    int count = 1;
    const QList<dbg::QuentaOrderInfo> rows =
        Platform::getTorvikProduceOrderList(count, page, size, m_cloud.begin->date(), m_cloud.end->date(),
                                            m_cloud.field->currentIndex(), m_cloud.text->text(), m_cloudOrderState);
    // The returned list cannot tell a failure from an empty result, so the error text decides, and
    // it is read before another platform call is made.
    const QString error = Platform::getErrorMsg();
    if (!error.isEmpty()) {
        // A refused or broken answer is said; the rows shown before stay.
        qWarning().noquote() << tr("获取订单列表失败：%1").arg(error);
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), tr("获取订单列表失败：%1").arg(error));
        enablePaging(m_cloud, page);
        return;
    }
    m_cloudRecordCount = count;
    fillCloudTable(rows);
    refreshCloudDownloadStates();

    // Comes last because it may run a whole nested search that replaces the table; nothing after
    // it may rely on the rows filled above.
    showRecordCount(m_cloud, m_cloudRecordCount, size, page);
}

void MyOrderManager2::setCloudTableHeader(QStandardItemModel *model)
{
    // The headers are set by newOrderModel; the view takes the language's header style.
    Q_UNUSED(model)
    UICommonFunction::setTableViewStyle(m_cloud.table, CommonConfig::instance()->getUserLanguage());
}

// Builds a complete new model while the view has none, then attaches it, so the view does not have
// to follow each appended row.
void MyOrderManager2::fillCloudTable(const QList<dbg::QuentaOrderInfo> &rows)
{
    QAbstractItemModel *old = m_cloud.table->model();
    m_cloud.table->setModel(nullptr);
    // The view does not own its model and the page is its parent, so without this each search
    // would leave another model alive until the page goes.
    if (old)
        old->deleteLater();
    auto *model = newOrderModel(this,
                                {"", "下载状态", "订单名称", "生产订单号", "所属空间", "订单状态", "自定义订单号",
                                 "批次号", "销售单号", "客户名称", "客户电话", "提交时间", "拆单人员", "订单备注",
                                 "渠道销售员", "客户地址", "收货人姓名", "收货人电话", "收货人地址"},
                                m_cloudSelectAllBox);
    setCloudTableHeader(model);

    // The names of rooms and states are fetched in the language of the configured translator, once
    // per fill and ahead of the row loop.
    const QString translator =
        SettingManager::getSetting(QString())->valueToString(QStringLiteral("Translator"), QStringLiteral("TranslatorName"));
    const QMap<QString, QMap<int, QString>> lists = Platform::getQuentaEnumMap(localeNameOfTranslator(translator));
    const QMap<int, QString> rooms = lists.value(QStringLiteral("orderRoom"));
    const QMap<int, QString> states = lists.value(QStringLiteral("orderState"));

    for (const dbg::QuentaOrderInfo &o : rows) {
        // No key is stored on the tick; on this tab the order number is read from its own column.
        QStandardItem *tick = newTickItem();
        auto *state = new QStandardItem();
        // Downloaded means order files in its folder, not a folder of that name.
        setDownloadState(state, !orderfolders::orderFileNames(o.orderNo).isEmpty());
        QList<QStandardItem *> items{tick, state};
        // These cells follow the header list from its third entry on, after the tick and the
        // state. A number without a name in its list gives an empty cell.
        for (const QString &cell : {o.orderName, o.orderNo, rooms.value(o.orderRoom), states.value(o.orderState),
                                    o.diyOrderNo, o.batchNo, o.saleBillNo, o.customerName, o.customerPhone,
                                    o.submitDate, o.breakUserName, o.orderDesc, o.channelSalesMan, o.customerAddr,
                                    o.consigneeName, o.consigneePhone, o.consigneeAddr})
            items.append(new QStandardItem(cell));
        model->appendRow(items);
    }
    m_cloud.table->setModel(model);
    // Pairs of column and width. They are applied after setModel because the header has no columns
    // before it.
    const QPair<int, int> widths[] = {{0, 20}, {1, 90}, {2, 140}, {3, 140}, {7, 160}, {8, 160}, {10, 120}, {11, 180}, {15, 130}};
    for (const auto &w : widths)
        m_cloud.table->setColumnWidth(w.first, w.second);
    // The consignee's name, phone and address stay in the model and are just not shown.
    for (int c : {16, 17, 18})
        m_cloud.table->setColumnHidden(c, true);
}

// First reads the state of each row from the local folders, then asks the platform which of the
// downloaded orders have changed. With nothing downloaded it ends without a request.
void MyOrderManager2::refreshCloudDownloadStates()
{
    QStandardItemModel *model = cloudModel();
    if (!model)
        return;
    QStringList downloaded;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The number is read from the row itself, so the result holds whatever column the operator
        // has sorted by.
        const QString orderNo = model->item(row, orderNoColumn)->text();
        const bool has = !orderfolders::orderFileNames(orderNo).isEmpty();
        setDownloadState(model->item(row, downloadStateColumn), has);
        if (has)
            downloaded.append(orderNo);
    }
    m_cloud.table->style()->polish(m_cloud.table);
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
        asked = Platform::isOrderListInfoChanged(downloaded, changed, error);
    }
    if (!asked)
        qWarning().noquote() << tr("检查订单是否更新失败：%1").arg(error);
    applyChangeMarks(model, orderNoColumn, changed);
}

// Returns the paths of the order's files, reusing local ones unless force is set. Failure is
// reported through errorMsg, which callers test instead of the list.
QStringList MyOrderManager2::downloadCloudOrder(QString orderNo, QString &errorMsg, bool &reDownloaded, bool force)
{
    const QString folder = orderfolders::orderFolder(orderNo);
    if (folder.isEmpty()) {
        errorMsg = orderfolders::unusableNumberText(orderNo);
        return {};
    }
    if (QDir(folder).exists()) {
        if (force) {
            // Set before anything is fetched, so it says that an existing folder is being
            // replaced, not that this worked. Callers must check the error as well.
            reDownloaded = true;
        } else {
            // A folder without order files does not count as downloaded; the code goes on and
            // fetches the order.
            const QStringList files = orderfolders::orderFilePaths(orderNo);
            if (!files.isEmpty())
                return files;
        }
    }
    const auto fetch = [&orderNo, force](const QString &staging, QString *error) {
        if (!force) {
            // Asked for as the platform expects before part creation; its answer changes nothing here.
            QList<QSharedPointer<PartModel>> parts;
            QList<QSharedPointer<PackModel>> packs;
            QSharedPointer<OrderModel> order;
            Platform::getPart(orderNo, parts, packs, order);
        }
        // The XML is requested only after part creation has succeeded, and the error text belongs
        // to whichever of the two calls failed.
        if (!Platform::partCreate(orderNo, force) || !Platform::getXml(orderNo, staging, true)) {
            *error = Platform::getErrorMsg();
            return false;
        }
        return true;
    };
    return orderfolders::downloadStaged(orderNo, fetch, &errorMsg);
}

// Reached through the automatic connection in setupForm, so its name must keep matching the
// button's. It describes the run, and downloadTicked carries it out.
void MyOrderManager2::on_btn_download_clicked()
{
    DownloadRun run;
    // The default is column 2, which holds the order name on this tab.
    run.numberColumn = orderNoColumn;
    run.askBeforeForcing = true;
    run.failureLog = tr("CRM订单下载失败：");
    run.successLog = tr("CRM下载成功列表：");
    // Only a download over an existing folder that went through is reported as a success.
    run.one = [this](const QString &orderNo, bool force, QString &error) {
        bool reDownloaded = false;
        downloadCloudOrder(orderNo, error, reDownloaded, force);
        if (!reDownloaded || !error.isEmpty())
            return QString();
        qInfo().noquote() << tr("CRM订单[%1]数据已重新下载！").arg(velmor::forLog(orderNo));
        return tr("订单[%1]数据已重新下载！").arg(orderNo);
    };
    run.refresh = [this] { refreshCloudDownloadStates(); };
    downloadTicked(m_cloud, run);
}

// Collects the ticked orders, downloads those whose state cell says they are missing, and hands
// the files to sorting only if none of them failed.
void MyOrderManager2::importOrdersForSort()
{
    QStandardItemModel *model = cloudModel();
    if (!model)
        return;
    QStringList orders;
    QStringList missing;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, 0)->checkState() != Qt::Checked)
            continue;
        const QString orderNo = model->item(row, orderNoColumn)->text();
        orders.append(orderNo);
        if (model->item(row, downloadStateColumn)->text() == m_strNotDownloaded)
            missing.append(orderNo);
    }
    QString failures;
    if (!missing.isEmpty()) {
        // Adds a line to the failure box and takes the order out of the hand-over; a cancelled
        // order goes the same way.
        const auto failed = [&](const QString &orderNo, const QString &error) {
            failures += downloadFailureLine(orderNo, error);
            orders.removeOne(orderNo);
        };
        downloadWithProgress(
            missing,
            [&](int i) {
                QString error;
                bool reDownloaded = false;
                downloadCloudOrder(missing.at(i), error, reDownloaded, false);
                if (!error.isEmpty())
                    failed(missing.at(i), error);
            },
            [&](const QString &orderNo) { failed(orderNo, tr("已取消")); });
        // Runs after failures too, so the orders that did arrive show as downloaded and are not
        // fetched again at the next attempt.
        refreshCloudDownloadStates();
    }
    QStringList files;
    for (const QString &orderNo : qAsConst(orders))
        files += orderfolders::orderFilePaths(orderNo);
    // One failure holds back the whole hand-over. With A present and B and C missing, if C fails
    // nothing is sorted, but with the same ticks the next click fetches just C.
    if (!failures.isEmpty()) {
        showMessageBox(this, tr("存在已勾选下载失败的订单！"), failures);
        return;
    }
    // Reached with no row ticked, and also when the ticked orders have no files in their folders.
    if (files.isEmpty()) {
        showMessageBox(this, tr("提示信息"), tr("没有勾选需要分拣的订单!"));
        return;
    }
    emit sig_sortCrmOrderXmls(files, orders);
}

void MyOrderManager2::slotSearchOrdersOperateLog()
{
    QStandardItemModel *model = cloudModel();
    if (!model)
        return;
    // The map serves as a set of order numbers: a number ticked twice appears once, and the values
    // are left empty.
    QMap<QString, QString> orders;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row, 0)->checkState() == Qt::Checked)
            orders.insert(model->item(row, orderNoColumn)->text(), QString());
    if (orders.isEmpty())
        return;
    OrderOperateLogDlg dialog(orders, 0, nullptr);
    dialog.exec();
}
