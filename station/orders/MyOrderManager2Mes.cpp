// The MES tab of the order page (back ends 2 and 3, through the gateway), and what it shares
// with the order-platform tab: the state cell, one order's download, the download action and
// the hand-over.
#include "MyOrderManager2.h"

#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "OrderFolders.h"
#include "OrderOperateLogDlg.h"
#include "PageUtil.h"
#include "QCustomComboBox.h"
#include "QEventProcess.h"
#include "CancelableProgress.h"
#include "PageRequestGuard.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "common/LogText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

using Gateway = dbg::KeltraServiceManager;

namespace {

// Role under which a tick item in column 0 carries the order's id.
// slotSearchSorvelOrdersOperateLog() reads it back, since the id has no visible column.
const int idRole = Qt::UserRole + 1;
// applyChangeMarks(), downloadTicked() and handOverTicked() use this column for both tabs, so the
// two tables must both keep the state directly after the tick column.
const int stateColumn = 1;
const int numberColumn = 2;

QString progressTitle()
{
    // A free function has no tr() of the class, so the context is named by hand to find the same
    // translations.
    return QCoreApplication::translate("MyOrderManager2", "加载进度");
}

} // namespace

QStandardItemModel *MyOrderManager2::modelOf(const OrderTab &tab) const
{
    // Null until the first successful search has installed a model. The functions that use the
    // result test for that and then do nothing.
    return qobject_cast<QStandardItemModel *>(tab.table->model());
}

// Builds the header box that ticks or unticks a whole table. The lambda keeps the table rather
// than its model, because each successful search replaces the model. It looks the current one up
// on each change and does nothing while there is none.
QCheckBox *MyOrderManager2::createSelectAllBox(const OrderTab &tab)
{
    QCheckBox *box = QCheckBox_SelectAll::GetSelectAllCheckBox(0, QString(), tab.table);
    box->hide();
    // Set before the connect below, so this initial tick does not run the lambda.
    box->setChecked(true);
    QTableView *table = tab.table;
    connect(box, &QCheckBox::stateChanged, this, [table](int state) {
        auto *model = qobject_cast<QStandardItemModel *>(table->model());
        for (int row = 0; model && row < model->rowCount(); ++row)
            model->item(row, 0)->setCheckState(static_cast<Qt::CheckState>(state));
    });
    return box;
}

// Fills the search fields of the MES tab and wires its controls. The pager buttons only move the
// page spin box. The search follows from the box's valueChanged signal, so a button that leaves
// the page number as it was starts no request.
void MyOrderManager2::InitMesSystem()
{
    m_mes.field->addItems({tr("工厂单号"), tr("订单名称")});
    // The searches send the index of the chosen entry, not its text, so the order of the entries
    // is part of the request. New entries must not shift these: 批次号, for example, is index 2.
    if (m_systemType == 3)
        m_mes.field->addItems({tr("批次号"), tr("销售单号"), tr("自定义单号"), tr("客户名称")});
    m_mesSelectAllBox = createSelectAllBox(m_mes);
    // Text, dates and field are put back first, so the one explicit search at the end already runs
    // with the restored values.
    connect(m_mes.reset, &QPushButton::clicked, this, [this] {
        m_mes.text->clear();
        m_mes.begin->setDate(QDate::currentDate().addMonths(-3));
        m_mes.end->setDate(QDate::currentDate());
        m_mes.field->setCurrentIndex(0);
        slotSearchMesSystem();
    });
    setOrderTableBehaviour(m_mes.table, true);
    m_mes.begin->setDate(QDate::currentDate().addMonths(-3));
    m_mes.end->setDate(QDate::currentDate());
    fitComboBoxWidth(m_mes.pageSize);
    fitComboBoxWidth(m_mes.field);

    connect(m_mes.text, &QLineEdit::returnPressed, this, &MyOrderManager2::slotSearchMesSystem);
    connect(m_mes.pageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this, &MyOrderManager2::slotSearchMesSystem);
    connect(m_mes.pageSize, &QComboBox::currentTextChanged, this, &MyOrderManager2::slotSearchMesSystem);
    connect(m_mes.query, &QPushButton::clicked, this, &MyOrderManager2::GetMesOrderSystem);
    connect(m_mes.download, &QPushButton::clicked, this, &MyOrderManager2::downloadMesOrders);
    QSpinBox *page = m_mes.pageIndex;
    connect(m_mes.first, &QPushButton::clicked, page, [page] { page->setValue(0); });
    connect(m_mes.last, &QPushButton::clicked, page, [page] { page->setValue(page->maximum()); });
    connectPageStep(m_mes.pre, page, -1);
    connectPageStep(m_mes.next, page, +1);
}

// Logs in when there is no token yet, asks for page 1 to learn the total, sets the pager's range
// and then lets slotSearchMesSystem() fetch and show the page. The rows of the first request are
// used only to tell failure from success.
void MyOrderManager2::GetMesOrderSystem()
{
    m_firstSearchPending = false; // the first search, not run yet, is replaced
    // The login and the progress steps let events through between the requests: the page
    // stays guarded throughout, so a second 查询 does not start a search inside this one.
    const PageRequestGuard::Scope guarded;
    // A token already held is reused. Otherwise system type 2 takes the one stored login and any
    // other type the second. A failed login ends here, with the table untouched.
    if (Gateway::getToken().isEmpty()) {
        CommonConfig *config = CommonConfig::instance();
        const bool nivexa = m_systemType == 2;
        const QString account = nivexa ? config->getNivexaLogin().NivexaUserName : config->getSorvelLogin().SorvelUserName;
        const QString password = nivexa ? config->getNivexaLogin().NivexaPassword : config->getSorvelLogin().SorvelPassword;
        if (!Gateway::KeltraLogin(account, password)) {
            const QString error = Gateway::getErrorMsg();
            const QString text = nivexa ? tr("Nivexa登陆失败(%1)").arg(error) : tr("Sorvel登陆失败(%1)").arg(error);
            showMessageBox(this, tr("提示"), text);
            qWarning().noquote() << velmor::forLog(text, velmor::logMessageChars);
            return;
        }
    }
    const int size = pageSizeOf(m_mes.pageSize);
    CancelableProgress progress(1, tr("获取订单列表信息……"), progressTitle());
    m_mesRecordCount = 0;
    const QList<dbg::Nivexa_Order_Record> rows =
        Gateway::getMesOrderPageList(m_mesRecordCount, m_mes.begin->date(), m_mes.end->date(), 1, size,
                                     m_mes.field->currentIndex(), m_mes.text->text(), {});
    const QString error = Gateway::getErrorMsg();
    // An empty list alone is a valid answer, meaning no order matches. It counts as a failure only
    // together with an error text.
    if (rows.isEmpty() && !error.isEmpty()) {
        const QString text = tr("获取订单列表失败：%1").arg(error);
        qWarning().noquote() << velmor::forLog(text, velmor::logMessageChars);
        progress.step(100, tr("获取订单列表信息……"));
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), text);
        return;
    }
    // Must come before the search below, which reads the page from this box. QSpinBox clamps its
    // value to the maximum: if the box stands on 5 and the new maximum is 3, page 3 is requested
    // instead of one past the end.
    m_mes.pageIndex->setMaximum(pageCountOf(m_mesRecordCount, size));
    progress.step(80, tr("更新界面信息……"));
    slotSearchMesSystem();
    // A successful slotSearchMesSystem() has by now stored its own total in m_mesRecordCount. If
    // it failed, the total of the first request still stands here.
    m_mes.pageCount->setText(tr("共 ") + QString::number(m_mesRecordCount) + tr(" 条"));
    progress.step(100, tr("更新界面信息……"));
}

// Fetches the page the controls describe and replaces the table's model with a new one. Return
// key, page box, page size, reset and GetMesOrderSystem() all end up here. It does not log in
// itself.
void MyOrderManager2::slotSearchMesSystem()
{
    m_firstSearchPending = false; // the first search, not run yet, is replaced
    for (QPushButton *b : {m_mes.first, m_mes.pre, m_mes.last, m_mes.next})
        b->setEnabled(false);
    const int page = m_mes.pageIndex->value();
    const int size = pageSizeOf(m_mes.pageSize);
    int count = 0;
    const QList<dbg::Nivexa_Order_Record> rows =
        Gateway::getMesOrderPageList(count, m_mes.begin->date(), m_mes.end->date(), page, size,
                                     m_mes.field->currentIndex(), m_mes.text->text(), {});
    const QString error = Gateway::getErrorMsg();
    if (rows.isEmpty() && !error.isEmpty()) {
        // Said, and the rows shown before stay.
        const QString text = tr("获取订单列表失败：%1").arg(error);
        qWarning().noquote() << velmor::forLog(text, velmor::logMessageChars);
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), text);
        return;
    }

    // Remembered before the swap: a view does not delete the model it is taken off, so the old one
    // is released below, once the table no longer shows it.
    QAbstractItemModel *old = m_mes.table->model();
    auto *model = newOrderModel(m_mes.table,
                                {"", "状态", "订单号", "订单名称", "订单套数", "订单品类", "空间名称", "主材质",
                                 "批次号", "自定义单号", "销售单号", "工厂订单状态", "下单类型", "门店名称",
                                 "客户名称", "客户地址", "下单时间", "拆单员", "订单备注"},
                                m_mesSelectAllBox);
    for (const dbg::Nivexa_Order_Record &r : rows) {
        QStandardItem *tick = newTickItem(r.id);
        auto *state = new QStandardItem();
        SetTableItem_MesOrder(state, r.orderCode);
        QList<QStandardItem *> items{tick, state};
        // These 17 cells follow the tick and the state, and together they match the 19 headers
        // above. A column added or moved in one list must be changed in the other too, and the
        // order number must stay at index 2.
        for (const QString &cell : {r.orderCode, r.orderName, QString::number(r.orderSuit), r.category, r.orderRoomName,
                                    r.material, r.batchNo, r.diyOrderNo, r.saleBillNo, r.orderState, r.orderType,
                                    r.shopName, r.customerName, r.customerAddr, r.shopOrderSubmitTime, r.breakUserName,
                                    r.remark})
            items.append(new QStandardItem(cell));
        model->appendRow(items);
    }
    m_mes.table->setModel(model);
    if (old)
        old->deleteLater();
    m_mes.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    const int widths[] = {40, 80, 160, 180, 80};
    for (int c = 0; c < 5; ++c)
        m_mes.table->setColumnWidth(c, widths[c]);

    // The pager follows every answer: a search typed into the field narrows the total too.
    m_mesRecordCount = count;
    showRecordCount(m_mes, m_mesRecordCount, size, page);
}

// The state comes from the disk, not from the server or a stored flag: an order counts as
// downloaded when its own folder holds at least one readable xml file. Both tabs use this, so an
// order fetched on one tab reads as downloaded on the other after its next refresh.
void MyOrderManager2::setFolderState(QStandardItem *item, const QString &orderNo)
{
    setDownloadState(item, !orderfolders::orderFileNames(orderNo).isEmpty());
}

void MyOrderManager2::SetTableItem_MesOrder(QStandardItem *item, QString text)
{
    setFolderState(item, text);
}

void MyOrderManager2::RefreshDownloadState_MesOrder()
{
    QStandardItemModel *model = modelOf(m_mes);
    for (int row = 0; model && row < model->rowCount(); ++row)
        SetTableItem_MesOrder(model->item(row, stateColumn), model->item(row, numberColumn)->text());
}

// Fetches one order into a staging folder and returns the names of the files now in its order
// folder. The files are checked there before they replace earlier ones, so a failed request leaves
// the previous download in place. errorMsg is written only on failure, so callers must pass it in
// empty.
QStringList MyOrderManager2::downloadOrder(const QString &orderNo, QString &errorMsg, bool force)
{
    // Called by downloadStaged() with the staging folder. `force` goes to the server proxy
    // unchanged and has no influence on the staging or the swap.
    const auto fetch = [&orderNo, force](const QString &staging, QString *error) {
        dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
        if (proxy->getXml(orderNo, force, staging))
            return true;
        *error = proxy->getErrorMsg();
        return false;
    };
    QString error;
    const QStringList paths = orderfolders::downloadStaged(orderNo, fetch, &error);
    if (paths.isEmpty())
        errorMsg = error;
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

QStringList MyOrderManager2::DownOneMesOrder(QString orderId, QString order, QString &errorMsg, bool isfocus)
{
    Q_UNUSED(orderId)
    return downloadOrder(order, errorMsg, isfocus);
}

void MyOrderManager2::downloadMesOrders()
{
    DownloadRun run;
    run.failureLog = tr("MES订单下载失败：");
    run.successLog = tr("MES订单下载成功：");
    run.one = [this](const QString &orderNo, bool force, QString &error) {
        return downloadReported(orderNo, force, error);
    };
    run.refresh = [this] { RefreshDownloadState_MesOrder(); };
    downloadTicked(m_mes, run);
}

// Turns one download into the text for the success toast. An empty result means there is no
// success to report, and the reason, if there is one, is in `error`.
QString MyOrderManager2::downloadReported(const QString &orderNo, bool force, QString &error)
{
    const QStringList files = downloadOrder(orderNo, error, force);
    if (!error.isEmpty() || files.isEmpty())
        return QString();
    return force ? tr("订单[%1]数据已重新下载！").arg(orderNo) : tr("订单[%1]数据下载成功！").arg(orderNo);
}

// Sorts the ticked rows into new and already downloaded orders, runs `run.one` on one of the two
// groups, reports the outcome and refreshes the state column. The tabs differ only in what they
// put into `run`.
void MyOrderManager2::downloadTicked(const OrderTab &tab, const DownloadRun &run)
{
    // The progress steps let events through between the requests: the page stays guarded
    // for the whole run, so a second 下载 does not start a second run inside this one.
    const PageRequestGuard::Scope guarded;
    QStandardItemModel *model = modelOf(tab);
    if (!model)
        return;
    QStringList pending;
    QStringList downloaded;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, 0)->checkState() != Qt::Checked)
            continue;
        const QString orderNo = model->item(row, run.numberColumn)->text();
        (model->item(row, stateColumn)->text() == m_strDownloaded ? downloaded : pending).append(orderNo);
    }
    // Orders already downloaded are fetched again only when nothing new is ticked. With 3 new and
    // 2 downloaded orders ticked, just the 3 are fetched; with only the 2 ticked, both are forced.
    if (!pending.isEmpty())
        downloaded.clear();
    if (run.askBeforeForcing && pending.isEmpty() && !downloaded.isEmpty()) {
        const int answer = showMessageBox(this, tr("强制下载确认"),
                                          tr("【%1】已下载，继续下载会将已包装部件清空，是否继续？").arg(downloaded.join(tr("、"))),
                                          0, 0, true);
        if (answer != VelmorMessageBox::OkCode)
            return;
    }
    if (pending.isEmpty() && downloaded.isEmpty()) {
        showMessageBox(this, tr("提示信息"), tr("请勾选需要下载的订单!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList all = pending + downloaded;
    QString failures;
    QStringList successes;
    downloadWithProgress(
        all,
        [&](int i) {
            QString error;
            // One of the two lists is empty here, so the run is forced entirely or not at all.
            // With 2 downloaded orders, pending.size() is 0 and both i = 0 and i = 1 give true;
            // with 3 pending ones, i stays below 3 and gives false.
            const QString success = run.one(all.at(i), i >= pending.size(), error);
            if (!error.isEmpty())
                failures += downloadFailureLine(all.at(i), error);
            if (!success.isEmpty())
                successes.append(success);
        },
        [&](const QString &orderNo) {
            failures += downloadFailureLine(orderNo, tr("已取消"));
        });
    // Failures take precedence: if 1 of 5 orders fails, the box names that one and no success
    // toast appears.
    if (!failures.isEmpty()) {
        showMessageBox(this, tr("下载失败！"), failures);
        qWarning().noquote() << run.failureLog + failures;
    } else if (!successes.isEmpty()) {
        showToast(this, tr("成功"), successes.join(QLatin1Char('\n')));
        qInfo().noquote() << run.successLog + successes.join(QLatin1Char('\n'));
    }
    QApplication::restoreOverrideCursor();
    // Runs after failures and cancelled orders too, because some orders of the run may still have
    // arrived on disk.
    run.refresh();
}

void MyOrderManager2::downloadWithProgress(const QStringList &orders, const std::function<void(int)> &one,
                                           const std::function<void(const QString &)> &skipped)
{
    // Each order is several requests, each of which may wait for the full time-out: while
    // the progress shows, the operator may cancel the run, which ends the request that
    // waits and skips the orders after it. The box counts the orders done.
    CancelableProgress progress(0, tr("订单下载中……"), progressTitle());
    for (int i = 0; i < orders.size(); ++i) {
        // Tested before each order, so the order during which the operator cancels still goes
        // through one(), which reports its own outcome. Only those after it go to skipped().
        if (progress.isCanceled()) {
            skipped(orders.at(i));
            continue;
        }
        one(i);
        // Integer percentage of the orders done: 33, 66 and 100 for three orders. An empty list
        // never enters the loop, so the division is by at least 1.
        progress.step(100 * (i + 1) / orders.size());
    }
}

QString MyOrderManager2::downloadFailureLine(const QString &orderNo, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside an order number is
    // not replaced by the reason. The closing newline lets callers simply append the lines.
    return tr("订单[%1]下载失败！原因：%2").arg(orderNo, reason) + QLatin1Char('\n');
}

// Marks downloaded orders that changed on the server with a warning icon and colour, and clears
// the mark of those that did not. An order missing from `changed` keeps its look, so an empty map
// alters nothing.
void MyOrderManager2::applyChangeMarks(QStandardItemModel *model, int numberColumn, const QMap<QString, bool> &changed)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *item = model->item(row, stateColumn);
        const QString orderNo = model->item(row, numberColumn)->text();
        if (item->text() != m_strDownloaded || !changed.contains(orderNo))
            continue;
        if (changed.value(orderNo)) {
            item->setIcon(QIcon(QStringLiteral(":/MainWidget/Resources/icon_toast_warning.png")));
            item->setForeground(QColor(251, 173, 21));
        } else if (!item->icon().isNull()) {
            item->setIcon(QIcon());
            setDownloadState(item, true);
        }
    }
}

// Downloads the ticked orders that are not on disk yet, then emits the files of all ticked orders
// for sorting. A single failed or cancelled download stops the hand-over, so no incomplete
// selection is passed on.
void MyOrderManager2::handOverTicked(const OrderTab &tab, const std::function<void()> &refresh)
{
    QStandardItemModel *model = modelOf(tab);
    if (!model)
        return;
    QStringList orders;
    QStringList missing;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, 0)->checkState() != Qt::Checked)
            continue;
        const QString orderNo = model->item(row, numberColumn)->text();
        orders.append(orderNo);
        if (model->item(row, stateColumn)->text() == m_strNotDownloaded)
            missing.append(orderNo);
    }
    QString failures;
    if (!missing.isEmpty()) {
        const auto failed = [&failures](const QString &orderNo, const QString &error) {
            failures += downloadFailureLine(orderNo, error);
        };
        downloadWithProgress(
            missing,
            [&](int i) {
                QString error;
                // Not forced, and the returned names are not needed: the paths are read from the
                // disk below, for new and earlier downloads alike.
                downloadOrder(missing.at(i), error, false);
                if (!error.isEmpty())
                    failed(missing.at(i), error);
            },
            [&](const QString &orderNo) { failed(orderNo, tr("已取消")); });
        refresh();
    }
    if (!failures.isEmpty()) {
        showMessageBox(this, tr("存在已勾选下载失败的订单！"), failures);
        return;
    }
    QStringList files;
    for (const QString &orderNo : qAsConst(orders))
        files += orderfolders::orderFilePaths(orderNo);
    // Reached with nothing ticked as well as with ticked orders that have no files.
    if (files.isEmpty()) {
        showMessageBox(this, tr("提示信息"), tr("没有勾选需要分拣的订单!"));
        return;
    }
    emit sig_sortCrmOrderXmls(files, orders);
}

void MyOrderManager2::importMesOrdersForSort()
{
    handOverTicked(m_mes, [this] { RefreshDownloadState_MesOrder(); });
}

void MyOrderManager2::slotSearchSorvelOrdersOperateLog()
{
    QStandardItemModel *model = modelOf(m_mes);
    if (!model)
        return;
    // Maps order number to id, so the dialog gets the orders sorted by number, and a number found
    // in two ticked rows appears once, with the id of the lower row.
    QMap<QString, QString> orders;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *tick = model->item(row, 0);
        const QString id = tick->data(idRole).toString();
        if (tick->checkState() == Qt::Checked && !id.isEmpty())
            orders.insert(model->item(row, numberColumn)->text(), id);
    }
    if (orders.isEmpty())
        return;
    OrderOperateLogDlg dialog(orders, 3, nullptr);
    dialog.exec();
}
