/*
 * Runs the outbound page: packs of the chosen orders are loaded into a waiting table, moved to an
 * out table, and finally booked as delivered in one request. An accepted order picker leads to
 * loadOutOrderPacks, which fills the waiting table; a scan, a row button or a replayed record then
 * moves rows between the two models. m_orderPacks owns the packs and the rows only point at them,
 * so rows are removed before packs. Moves made by hand also go into a local record, which the
 * continue button reads back to repeat them. Completion changes both the packs and the row marks,
 * and printing relies on those marks.
 */
#include "MyOutStorage2.h"
#include "CancelableProgress.h"
#include "ScanEntryFocus.h"

#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "DeliveryList.h"
#include "NivexaOrderDetailDialog.h"
#include "OrderDataCache.h"
#include "OrderDetailDialog.h"
#include "PageUtil.h"
#include "ReportingPackInfo.h"
#include "RowButtonDelegate.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"
#include "WarehouseRows.h"
#include "common/LogText.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using warehouse::packItem;
using warehouse::packOf;

namespace {

// Time format of a move, both in the out table's time column and in the record entry taken from
// it.
const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A quiet page folds its record journal into the record file after this long.
constexpr int idleFlushMs = 1500;
// Written into the hidden state column of the out rows once their booking succeeded. It is the
// bare digit, not a packStateName text, and slot_tmpDel_clicked and the print check compare
// against exactly this string.
const QString deliveredMark = QStringLiteral("3");

// The order is shared by three places that must change together: both header lists in the
// constructor and the row built in fillWaitingTable. TimeColumn holds the store date while a row
// waits and the delivery time once it is out.
enum Column { ButtonColumn, PackNoColumn, OrderColumn, QtyColumn, TypeColumn, AreaColumn, StateColumn, TimeColumn };

QLabel *label(const QString &name, const QString &text, QWidget *parent, bool centred = true)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    if (centred)
        l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedWidth(100);
    return b;
}

QLabel *countLabel(const QString &name, QWidget *parent)
{
    QLabel *l = label(name, QStringLiteral("0"), parent);
    QFont font = l->font();
    font.setPointSize(20);
    font.setBold(true);
    l->setFont(font);
    return l;
}

// Needs a view that already has its model with all columns set: widths and the hidden flag belong
// to header sections, and a call for a section that does not exist has no effect. Setting another
// model rebuilds the sections, so this has to run again afterwards.
void applyTableSettings(QTableView *view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setColumnWidth(PackNoColumn, 140);
    view->setColumnWidth(OrderColumn, 140);
    // The state is not for the user, but the code reads it back from this column to tell stored
    // rows from delivered ones.
    view->setColumnHidden(StateColumn, true);
    view->setMouseTracking(true); // the row buttons' hover colour
}

} // namespace

// The order of the steps matters: the widgets and models must exist before they are joined, and
// the header lists before the column counts are taken from them. initOutTable does for the out
// table what is done here for the waiting one.
MyOutStorage2::MyOutStorage2(QWidget *parent)
    : BaseWidget(parent)
    , m_record(m_recordFile, m_errorText)
{
    setupForm();
    btn_compeleteOut->setDefault(true);
    createModels();
    m_waitHeaders = QStringList{tr("操作"), tr("条码"), tr("订单号"), tr("包内部件数量"),
                                tr("包装类型"), tr("仓库"), tr("包状态"), tr("入库时间")};
    m_outHeaders = QStringList{tr("操作"), tr("条码"), tr("订单号"), tr("包内部件数量"),
                               tr("包装类型"), tr("仓库"), tr("包状态"), tr("出库时间")};
    tableView_Panel->setModel(nullptr);
    m_waitModel->setColumnCount(m_waitHeaders.size());
    m_waitModel->setHorizontalHeaderLabels(m_waitHeaders);
    tableView_Panel->setModel(m_waitModel.data());
    tableView_Panel->setItemDelegateForColumn(ButtonColumn, m_waitButtons);
    applyTableSettings(tableView_Panel);
    initOutTable();
    connect(scanEnter, &QLineEdit::returnPressed, this, &MyOutStorage2::slotEdit_clicked);
    connect(m_waitButtons, &RowButtonDelegate::clicked, this,
            [this](const QModelIndex &index) { rowButtonClicked(tableView_Panel, index); });
    connect(m_outButtons, &RowButtonDelegate::clicked, this,
            [this](const QModelIndex &index) { rowButtonClicked(tableView_temp, index); });
    m_systemType = CommonConfig::instance()->getSystemConfig();
    const QString language = CommonConfig::instance()->getUserLanguage();
    UICommonFunction::setTableViewStyle(tableView_Panel, language);
    UICommonFunction::setTableViewStyle(tableView_temp, language);

    m_idleFlush = new QTimer(this);
    // Single shot, and started again by each successful record update, so it fires only after a
    // pause. Updates at 0, 1000 and 2000 ms lead to one flush at 3500 ms.
    m_idleFlush->setSingleShot(true);
    m_idleFlush->setInterval(idleFlushMs);
    connect(m_idleFlush, &QTimer::timeout, this, [this] { m_record.flush(); });
    // Connects the on_<object name>_clicked slots to the buttons by their object names, so it must
    // run after setupForm. Renaming a button there without its slot leaves that button without
    // effect.
    QMetaObject::connectSlotsByName(this);
    // Connected last: the focus comes back once an action and its dialogs are done.
    new ScanEntryFocus(this, scanEnter);
}

MyOutStorage2::~MyOutStorage2()
{
    // The rows point into m_orderPacks: they go first.
    m_waitModel->clear();
    m_outModel->clear();
    m_record.close();
}

// Builds the form by hand: the waiting list on the left, the out list over the two big counters on
// the right. The widgets belong to their Qt parents and are not deleted by the page. The buttons'
// object names are used by connectSlotsByName and must match the slot names.
void MyOutStorage2::setupForm()
{
    setObjectName(QStringLiteral("MyOutStorage2"));
    resize(900, 530);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *total = new QSplitter(Qt::Horizontal, this);
    total->setObjectName(QStringLiteral("splitter_total"));
    total->setLineWidth(1);
    grid->addWidget(total, 0, 0);

    auto *left = new QGroupBox(total);
    left->setObjectName(QStringLiteral("groupBox"));
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    leftColumn->setSpacing(6);
    leftColumn->setContentsMargins(11, 11, 11, 11);
    leftColumn->addWidget(label(QStringLiteral("lb_noOutStorageList"), tr("未出库包装列表"), left));
    auto *scanRow = new QHBoxLayout();
    scanRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    scanRow->addWidget(label(QStringLiteral("lbl_entry"), tr("扫描入口"), left, false));
    scanEnter = new QLineEdit(left);
    scanEnter->setObjectName(QStringLiteral("scanEnter"));
    scanRow->addWidget(scanEnter);
    btn_changeOrder = button(QStringLiteral("btn_changeOrder"), tr("切换订单"), left);
    scanRow->addWidget(btn_changeOrder);
    scanRow->addStretch();
    btn_continueOutStore = button(QStringLiteral("btn_continueOutStore"), tr("继续出库"), left);
    scanRow->addWidget(btn_continueOutStore);
    btn_createOutOrder = button(QStringLiteral("btn_createOutOrder"), tr("创建出库单"), left);
    scanRow->addWidget(btn_createOutOrder);
    leftColumn->addLayout(scanRow);
    tableView_Panel = new QTableView(left);
    tableView_Panel->setObjectName(QStringLiteral("tableView_Panel"));
    leftColumn->addWidget(tableView_Panel);
    auto *waitRow = new QHBoxLayout();
    waitRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    waitRow->addWidget(label(QStringLiteral("label_9"), tr("待出库"), left, false));
    label_noOutStorage = label(QStringLiteral("label_noOutStorage"), QStringLiteral("0"), left, false);
    waitRow->addWidget(label_noOutStorage);
    waitRow->addStretch();
    leftColumn->addLayout(waitRow);

    auto *splitter = new QSplitter(Qt::Vertical, total);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *upper = new QGroupBox(splitter);
    upper->setObjectName(QStringLiteral("groupBox_2"));
    auto *upperColumn = new QVBoxLayout(upper);
    upperColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    upperColumn->setSpacing(6);
    upperColumn->setContentsMargins(11, 11, 11, 11);
    upperColumn->addWidget(label(QStringLiteral("lb_OutStoragedList"), tr("已出库包装列表"), upper));
    auto *actions = new QHBoxLayout();
    actions->setObjectName(QStringLiteral("horizontalLayout_3"));
    actions->addStretch();
    btn_printOutStorage = button(QStringLiteral("btn_printOutStorage"), tr("打印出库单"), upper);
    actions->addWidget(btn_printOutStorage);
    btn_compeleteOut = button(QStringLiteral("btn_compeleteOut"), tr("完成出库"), upper);
    actions->addWidget(btn_compeleteOut);
    upperColumn->addLayout(actions);
    tableView_temp = new QTableView(upper);
    tableView_temp->setObjectName(QStringLiteral("tableView_temp"));
    upperColumn->addWidget(tableView_temp);

    auto *lower = new QGroupBox(splitter);
    lower->setObjectName(QStringLiteral("groupBox_3"));
    auto *counters = new QHBoxLayout(lower);
    counters->setObjectName(QStringLiteral("horizontalLayout_5"));
    auto *outColumn = new QVBoxLayout();
    outColumn->setObjectName(QStringLiteral("verticalLayout"));
    outColumn->addWidget(label(QStringLiteral("lbl_outStoraged"), tr("已出库"), lower), 1);
    label_outStorage = countLabel(QStringLiteral("label_outStorage"), lower);
    outColumn->addWidget(label_outStorage, 10);
    counters->addLayout(outColumn);
    auto *line = new QFrame(lower);
    line->setObjectName(QStringLiteral("line_4"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    counters->addWidget(line);
    auto *totalColumn = new QVBoxLayout();
    totalColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    totalColumn->addWidget(label(QStringLiteral("lbl_needOutStorage"), tr("共需出库"), lower), 1);
    label_total = countLabel(QStringLiteral("label_total"), lower);
    totalColumn->addWidget(label_total, 10);
    counters->addLayout(totalColumn);

    total->setStretchFactor(0, 1);
    total->setStretchFactor(1, 1);
}

// The models have no Qt parent and live as long as their shared pointers. The delegates are
// children of the page, since a view does not take ownership of a delegate set for a column.
void MyOutStorage2::createModels()
{
    m_waitModel.reset(new QStandardItemModel());
    m_outModel.reset(new QStandardItemModel());
    m_waitButtons = new RowButtonDelegate(this);
    m_outButtons = new RowButtonDelegate(this);
}

// Called at construction and again after a successful booking. Detaching and attaching the model
// resets the header sections, so the table settings are applied again at the end of that step.
void MyOutStorage2::initOutTable()
{
    tableView_temp->setModel(nullptr);
    m_outModel->setColumnCount(m_outHeaders.size());
    m_outModel->setHorizontalHeaderLabels(m_outHeaders);
    tableView_temp->setModel(m_outModel.data());
    tableView_temp->setItemDelegateForColumn(ButtonColumn, m_outButtons);
    applyTableSettings(tableView_temp);
    // Completion is offered only while some out row still shows the stored state. Before the first
    // move there are no rows, and after a booking each row carries deliveredMark, so in both cases
    // the button ends up disabled.
    bool anyStored = false;
    for (int row = 0; row < m_outModel->rowCount() && !anyStored; ++row)
        anyStored = m_outModel->item(row, StateColumn)->text() == packStateName(2);
    btn_compeleteOut->setEnabled(anyStored);
}

// Shows the two counts that the moves keep; label_total is left alone because a move does not
// change the sum. With 5 packs loaded and 2 moved, the labels read 3 waiting, 2 out and 5 in
// total.
void MyOutStorage2::updateCounters()
{
    label_noOutStorage->setText(QString::number(m_waitCount));
    label_outStorage->setText(QString::number(m_outCount));
}

void MyOutStorage2::clearTables()
{
    // The lookup goes first because it holds plain pointers to items that the next two lines
    // destroy. The packs follow after the rows that point at them. removeRows is used rather than
    // clear, which would drop the header labels too.
    m_rowItems.clear();
    m_outModel->removeRows(0, m_outModel->rowCount());
    m_waitModel->removeRows(0, m_waitModel->rowCount());
    m_orderPacks.clear();
    m_deliveryNo.clear();
    m_reportedOrders.clear();
    m_waitCount = 0;
    m_outCount = 0;
    updateCounters();
    label_total->setText(QStringLiteral("0"));
}

// The orders that have at least one pack in this run, in the map's key order. They are handed to
// the record with each entry, so that a later continue can pass them to the picker.
QStringList MyOutStorage2::runOrders() const
{
    return m_orderPacks.keys();
}

// --- creating and loading --------------------------------------------------------------

bool MyOutStorage2::runPicker(const QStringList &orderNumbers)
{
    // The return value only tells whether the picker was accepted. The choice itself is read from
    // OrderDataCache by loadOutOrderPacks, so that has to follow an accepted picker. orderNumbers
    // is empty for a new outbound order and holds the recorded orders when a run is continued.
    const QSignalBlocker quiet(btn_createOutOrder);
    const int system = CommonConfig::instance()->getSystemConfig();
    int result = 0;
    if (system == 0 || system == 1) {
        OrderDetailDialog picker(this, orderNumbers);
        result = picker.exec();
    } else {
        NivexaOrderDetailDialog picker(this, orderNumbers);
        result = picker.exec();
    }
    return result == QDialog::Accepted;
}

void MyOutStorage2::on_btn_createOutOrder_clicked()
{
    if (!runPicker({}))
        return;
    // A new outbound order is a new run: its moves go into a record of their own.
    m_record.close();
    // With an empty path the next move creates a record instead of updating the previous run's
    // file.
    m_recordFile.clear();
    loadOutOrderPacks();
}

bool MyOutStorage2::fetchPackList(const QString &orderNo, const QStringList &states,
                                  QList<QSharedPointer<PackModel>> &packs)
{
    QSharedPointer<OrderModel> order;
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    bool fetched = false;
    {
        // The inner block destroys the progress before the error box below can open.
        const CancelableProgress progress(0, tr("获取包裹信息……"), tr("加载进度"));
        fetched = proxy->getPackList(orderNo, states, packs, order);
    }
    if (!fetched) {
        showMessageBox(this, tr("错误"), tr("获取包裹信息失败，") + proxy->getErrorMsg());
        return false;
    }
    return true;
}

// Replaces the content of the page with the packs of the selected orders. An empty selection
// leaves an empty page and counts as success. If one order cannot be fetched the whole load is
// given up: the tables are filled only after the loop, so no row points at the packs dropped here.
bool MyOutStorage2::loadOutOrderPacks()
{
    m_selectedOrders = OrderDataCache::instance().selectedOrderRecords();
    clearTables();
    if (m_selectedOrders.isEmpty())
        return true;
    // Set after clearTables, which empties it. The number is the load time down to the second, 14
    // digits, and stays the same for all bookings and the printed list of this load.
    m_deliveryNo = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (auto it = m_selectedOrders.cbegin(); it != m_selectedOrders.cend(); ++it) {
        QList<QSharedPointer<PackModel>> packs;
        // Asks for state 2 only, the same number that completion later requires in packState.
        if (!fetchPackList(it.key(), {QStringLiteral("2")}, packs)) {
            m_orderPacks.clear();
            return false;
        }
        // An order without packs gets no entry, so it is neither recorded by runOrders nor
        // accepted as an order number when scanned.
        if (!packs.isEmpty())
            m_orderPacks.insert(it.key(), packs);
    }
    if (!m_orderPacks.isEmpty())
        fillWaitingTable(m_orderPacks);
    else
        showMessageBox(this, tr("提示"), tr("所选客户没有待出库的包裹！"));
    return true;
}

// Expects both tables to be empty, as clearTables leaves them, because the total is taken from the
// waiting rows alone. Null packs are skipped and do not count.
void MyOutStorage2::fillWaitingTable(QMap<QString, QList<QSharedPointer<PackModel>>> orderPacks)
{
    {
        const QSignalBlocker quiet(tableView_Panel);
        for (auto it = orderPacks.cbegin(); it != orderPacks.cend(); ++it) {
            for (const QSharedPointer<PackModel> &pack : it.value()) {
                if (!pack)
                    continue;
                const QList<QStandardItem *> row{
                    packItem(pack.data(), tr("选择")),
                    new QStandardItem(pack->packNo),
                    new QStandardItem(it.key()),
                    new QStandardItem(QString::number(pack->packQty)),
                    new QStandardItem(pack->packType == 1 ? tr("五金") : tr("板件")),
                    new QStandardItem(pack->storeArea),
                    new QStandardItem(packStateName(pack->packState)),
                    new QStandardItem(pack->storeDate)};
                // The lookup keeps the pack number item, not a row number: the item travels with
                // its row between the models, and its model() and row() then tell where the pack
                // is now. Whoever moves a row must therefore keep this item and never replace it.
                m_rowItems.insert(pack->packNo, row.at(PackNoColumn));
                m_waitModel->appendRow(row);
            }
        }
    }
    m_waitCount = m_waitModel->rowCount();
    m_outCount = m_outModel->rowCount();
    label_noOutStorage->setText(QString::number(m_waitCount));
    label_total->setText(QString::number(m_waitModel->rowCount()));
}

// --- scanning and moving ---------------------------------------------------------------

void MyOutStorage2::slotEdit_clicked()
{
    // Keeps a further Enter from starting this slot again while one of its message boxes is open.
    const QSignalBlocker quiet(scanEnter);
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    QString promptText = voice.ScanedSuccess;
    const QString text = scanEnter->text().trimmed();
    if (text.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("请输入条码"));
        return;
    }
    if (m_waitModel->rowCount() == 0) {
        showMessageBox(this, tr("提示"), tr("请先创建出库单"));
        scanEnter->clear();
        scanEnter->setFocus();
        return;
    }

    int row = -1;
    // An order number moves the first of its waiting packs; only then a pack number.
    if (m_orderPacks.contains(text)) {
        for (int r = 0; r < m_waitModel->rowCount() && row < 0; ++r)
            if (m_waitModel->item(r, OrderColumn)->text() == text)
                row = r;
    }
    if (row < 0) {
        // The lookup also knows packs that are already out, so the model is checked before the row
        // number is used.
        QStandardItem *item = m_rowItems.value(text);
        if (item && item->model() == m_waitModel.data())
            row = item->row();
    }

    bool success = false;
    if (row >= 0) {
        tableView_Panel->setCurrentIndex(m_waitModel->index(row, PackNoColumn));
        slot_selected_clicked();
        // The move has already taken place here, so an empty waiting table means this was the last
        // pack and the closing text is spoken instead of the usual one.
        if (m_waitModel->rowCount() == 0)
            promptText = voice.ScanedOver;
        success = true;
    } else {
        QStandardItem *item = m_rowItems.value(text);
        if (item && item->model() == m_outModel.data()) {
            showToast(this, tr("警告"), tr("包装已扫描，请不要重复扫描!"));
            promptText = voice.PanelScaned;
        } else {
            showToast(this, tr("错误"), tr("包装不属于此订单，请稍后扫描。"));
            promptText = voice.PackageNotInOutOrder;
        }
    }
    scanEnter->clear();
    scanEnter->setFocus();
    prompt(success, promptText);
}

// The sound setting comes before speech: with IsOpenMp3 only success or failure is heard and the
// text is not used. With neither setting on, the page stays silent.
void MyOutStorage2::prompt(bool success, const QString &text)
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    if (voice.IsOpenMp3)
        VoicePlayer::instance()->playSound(success);
    else if (voice.IsOpen)
        VoicePlayer::instance()->speak(text.toStdWString());
}

void MyOutStorage2::rowButtonClicked(QTableView *view, const QModelIndex &index)
{
    // The button acts on its own row, whichever row was current before.
    view->setCurrentIndex(index);
    if (view == tableView_Panel)
        slot_selected_clicked();
    else
        slot_tmpDel_clicked();
}

// Moves one waiting row to the end of the out table with the given time. takeRow hands the items
// over to the caller, so the two replaced ones are deleted here and the others go to m_outModel.
// The returned pointers belong to that model. The counts change here but the labels do not;
// callers run updateCounters.
QList<QStandardItem *> MyOutStorage2::takeOutRow(int row, const QString &time)
{
    QList<QStandardItem *> items = m_waitModel->takeRow(row);
    PackModel *pack = packOf(items.at(ButtonColumn));
    delete items.at(ButtonColumn);
    items[ButtonColumn] = packItem(pack, tr("删除"));
    delete items.at(TimeColumn);
    items[TimeColumn] = new QStandardItem(time);
    m_outModel->appendRow(items);
    --m_waitCount;
    ++m_outCount;
    return items;
}

// Moves the current waiting row out with the present time and writes the move to the record.
// Returns false only when there was nothing to move. A failed write is shown to the user but the
// row stays moved.
bool MyOutStorage2::slot_selected_clicked()
{
    const QModelIndex current = tableView_Panel->currentIndex();
    // No current row: nothing moves and nothing is written.
    if (!current.isValid() || !packOf(m_waitModel->item(current.row(), ButtonColumn)))
        return false;
    const QList<QStandardItem *> items =
        takeOutRow(current.row(), QDateTime::currentDateTime().toString(stamp));
    btn_compeleteOut->setEnabled(true);
    OutStorePackRecord entry;
    entry.state = items.at(StateColumn)->text();
    entry.packNo = items.at(PackNoColumn)->text();
    entry.orderNo = items.at(OrderColumn)->text();
    entry.deliveryDate = items.at(TimeColumn)->text();
    updateCounters();

    // The first move of a run has no file yet and creates one. The same happens when the file has
    // disappeared in the meantime; otherwise the entry is added to the existing record.
    const bool recorded = !m_recordFile.isEmpty() && QFileInfo::exists(m_recordFile)
        ? updateLocalDeliveryRecord(entry, false)
        : createLocalDeliveryRecord(entry);
    if (!recorded) {
        qDebug().noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
        showMessageBox(this, tr("错误"), m_errorText);
    }
    m_recordStarted = true;
    return true;
}

// Takes the current out row back to the waiting table and removes its entry from the record. A row
// already booked is refused. The row is appended at the end, not at its former place, which does
// not disturb the lookup by pack number.
void MyOutStorage2::slot_tmpDel_clicked()
{
    const QModelIndex current = tableView_temp->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    PackModel *pack = packOf(m_outModel->item(row, ButtonColumn));
    if (!pack)
        return;
    if (m_outModel->item(row, StateColumn)->text() == deliveredMark) {
        showMessageBox(this, tr("提示"), tr("当前包已出库，不能删除!"));
        return;
    }
    QList<QStandardItem *> items = m_outModel->takeRow(row);
    // Filled before the time cell is changed below, so the entry still carries the delivery time
    // of the move being undone.
    OutStorePackRecord entry;
    entry.state = items.at(StateColumn)->text();
    entry.packNo = items.at(PackNoColumn)->text();
    entry.orderNo = items.at(OrderColumn)->text();
    entry.deliveryDate = items.at(TimeColumn)->text();
    // The move out replaced the store date in the row; the pack itself still has it, so it is
    // restored from there.
    for (const QSharedPointer<PackModel> &p : m_orderPacks.value(entry.orderNo)) {
        if (p && p->packNo == entry.packNo) {
            items.at(TimeColumn)->setText(p->storeDate);
            break;
        }
    }
    delete items.at(ButtonColumn);
    items[ButtonColumn] = packItem(pack, tr("选择"));
    m_waitModel->appendRow(items);
    ++m_waitCount;
    --m_outCount;
    updateCounters();
    if (!updateLocalDeliveryRecord(entry, true)) {
        qDebug().noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
        showMessageBox(this, tr("错误"), m_errorText);
    }
}

// Repeats a recorded move with its recorded time. The row moved is the table's current one, so the
// caller makes it current first. Unlike slot_selected_clicked this writes nothing, as the entry is
// already in the record.
void MyOutStorage2::moveRowToOut(int, const OutStorePackRecord &entry)
{
    const QModelIndex current = tableView_Panel->currentIndex();
    if (!current.isValid() || !packOf(m_waitModel->item(current.row(), ButtonColumn)))
        return;
    takeOutRow(current.row(), entry.deliveryDate);
}

// --- continue and change of order ------------------------------------------------------

void MyOutStorage2::on_btn_continueOutStore_clicked()
{
    const QSignalBlocker quiet(btn_continueOutStore);
    const QString file = QFileDialog::getOpenFileName(this, tr("选择出库订单断点记录文件"),
                                                      Velmor::basePath(QStringLiteral("temp/localDelivery/")),
                                                      tr("出库记录文件(*.json)"));
    if (file.isEmpty())
        return;
    // Kept so that a cancelled picker can put the page back on the record it was using.
    const QString previousRecord = m_recordFile;
    m_record.close();
    m_recordFile = file;
    QStringList orders;
    QList<OutStorePackRecord> entries;
    if (!readLocalDeliveryRecord(orders, entries)) {
        // The unreadable file stays as it is for whoever looks into it; the run's moves go
        // into a new record instead of failing against it one by one.
        const QString text = tr("本地出库断点记录文件 %1 无法读取：%2\n该文件保持不变，本次出库将记录到新的断点记录文件。")
                                 .arg(QDir::toNativeSeparators(file), m_errorText);
        qDebug().noquote() << velmor::forLog(text, velmor::logMessageChars);
        showMessageBox(this, tr("错误"), text);
        m_recordFile.clear();
        orders.clear();
        entries.clear();
    }
    if (!runPicker(orders)) {
        // Nothing chosen: the page and its record stay as they were.
        m_record.close();
        m_recordFile = previousRecord;
        return;
    }
    loadOutOrderPacks(); // a readable chosen record stays the run's record
    for (const OutStorePackRecord &entry : qAsConst(entries)) {
        // Recorded packs that were not loaded, for example because their order was not chosen this
        // time or they are no longer in state 2, are passed over. A pack listed twice is moved
        // once, since its item is in the out model by the second time.
        QStandardItem *item = m_rowItems.value(entry.packNo);
        if (!item || item->model() != m_waitModel.data())
            continue;
        tableView_Panel->setCurrentIndex(m_waitModel->index(item->row(), PackNoColumn));
        moveRowToOut(item->row(), entry);
    }
    updateCounters();
    btn_compeleteOut->setEnabled(m_outModel->rowCount() > 0);
}

// Ends the run without booking anything. The flush and its result are needed before close and
// before the path is dropped, and without a recorded move there is nothing to announce.
void MyOutStorage2::on_btn_changeOrder_clicked()
{
    // Only a record that holds the last move is announced as saved.
    if (m_recordStarted && m_record.flush() && m_record.lastWriteSucceeded())
        showToast(this, tr("成功"), tr("出库记录已保存在本地localDelivery目录。"));
    const QSignalBlocker quiet(btn_changeOrder);
    m_record.close();
    m_recordFile.clear();
    clearTables();
}

// --- completion and the delivery list ---------------------------------------------------

void MyOutStorage2::on_btn_compeleteOut_clicked()
{
    if (m_outModel->rowCount() == 0) {
        showToast(this, tr("警告"), tr("当前没有需要出库的包!"));
        return;
    }
    // These two system types book only when everything is out. Elsewhere a part may be booked
    // while other packs still wait, unless the data is also to be reported below.
    if ((m_systemType == 2 || m_systemType == 3) && m_waitModel->rowCount() > 0) {
        showToast(this, tr("警告"), tr("存在未出库完成的包件，请先出库完成!"));
        return;
    }
    const QSignalBlocker quiet(btn_compeleteOut);
    // Only packs still in storage: a delivered pack is not sent again.
    QStringList packIds;
    QStringList orders;
    QList<PackModel *> packs;
    for (int row = 0; row < m_outModel->rowCount(); ++row) {
        PackModel *pack = packOf(m_outModel->item(row, ButtonColumn));
        if (!pack || pack->packState != 2)
            continue;
        packIds << pack->packID;
        packs << pack;
        const QString orderNo = m_outModel->item(row, OrderColumn)->text();
        if (!orderNo.isEmpty() && !orders.contains(orderNo))
            orders << orderNo;
    }
    // Without an AP marker hh counts 24 hours, so the text has the same form as stamp. The one
    // value serves both the report and the booking.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // After a booking the packs are in state 3, so a further try without new moves collects
    // nothing and ends here.
    if (orders.isEmpty()) {
        showToast(this, tr("错误"), tr("当前包已经出库,不能重复出库!"));
        return;
    }

    CommonConfig *config = CommonConfig::instance();
    const int system = config->getSystemConfig();
    // Reporting comes before booking, and a failed report ends the completion with nothing booked.
    // Answering no to the question skips only the report.
    if ((system == 0 || system == 3) && config->getFunctionnalConfig().IsReturnReportAssist) {
        if (m_waitModel->rowCount() > 0) {
            showMessageBox(this, tr("提示"), tr("存在待扫描出库的包，请先选择出库完成！"));
            return;
        }
        if (showMessageBox(this, tr("提示"), tr("是否回传数据到Lunder?"), 0, 0, true) == VelmorMessageBox::OkCode) {
            // One report per order, built from the same state 2 packs that are booked below.
            QMap<QString, QList<dbg::ReportingPackInfo>> reports;
            for (int row = 0; row < m_outModel->rowCount(); ++row) {
                PackModel *pack = packOf(m_outModel->item(row, ButtonColumn));
                if (!pack || pack->packState != 2)
                    continue;
                dbg::ReportingPackInfo info;
                info.bizCode = pack->packNo;
                info.num = pack->packQty;
                info.operationTime = time;
                info.operationType = tr("出库");
                info.operationUserName = pack->packUserCode;
                reports[m_outModel->item(row, OrderColumn)->text()].append(info);
            }
            for (auto it = reports.cbegin(); it != reports.cend(); ++it) {
                if (m_reportedOrders.contains(it.key()))
                    continue; // reported by an earlier try of this completion
                const QString failure = CancelableProgress::write(
                    tr("出库数据回传Lunder……"),
                    [&] { return dbg::BraskoServicesManeger::saveTorvikOutboundSync(it.key(), it.value()); },
                    [&] { return dbg::BraskoServicesManeger::getErrorMsg(); });
                if (!failure.isEmpty()) {
                    const QString message = tr("出库数据回传Lunder失败：%1\n").arg(failure);
                    qDebug().noquote() << velmor::forLog(message, velmor::logMessageChars);
                    showMessageBox(this, tr("错误"), message);
                    return;
                }
                // Remembered for a retry. If order A is reported and B fails, the next completion
                // sends B alone and then books the packs of both. clearTables forgets the set.
                m_reportedOrders.insert(it.key());
                showToast(this, tr("成功"), tr("出库数据回传Lunder成功。"));
            }
        }
    }

    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    // A failed booking keeps the packs chosen: 出库 again books them once.
    const QString failure = CancelableProgress::write(
        tr("包裹出库中……"),
        [&] { return proxy->packDelivery(m_deliveryNo, time, packIds); },
        [&] { return proxy->getErrorMsg(); });
    if (!failure.isEmpty()) {
        showMessageBox(this, tr("错误"), tr("出库失败:") + failure);
        return;
    }
    // Completion decides by packState, while the delete and print checks read the row mark, so
    // both are changed, and only after the booking succeeded. If 2 of 5 packs are booked and a
    // third is moved out later, the next booking sends just that one.
    for (PackModel *pack : qAsConst(packs))
        pack->packState = 3;
    showToast(this, tr("成功"), tr("出库成功！"));
    prompt(true, config->getVoiceSetting().OutstorageSuccess);
    for (int row = 0; row < m_outModel->rowCount(); ++row) {
        m_outModel->item(row, ButtonColumn)->setText(QString());
        m_outModel->item(row, StateColumn)->setText(deliveredMark);
    }
    initOutTable();
}

// One list row for each out row, in table order, with the cell texts as shown. orderCount receives
// the number of different orders: rows of A, A and B give 3 rows and a count of 2.
QList<DeliveryListRow> MyOutStorage2::buildDeliveryRows(int &orderCount) const
{
    QList<DeliveryListRow> rows;
    QSet<QString> orders;
    for (int row = 0; row < m_outModel->rowCount(); ++row) {
        DeliveryListRow r;
        r.orderNo = m_outModel->item(row, OrderColumn)->text();
        r.packType = m_outModel->item(row, TypeColumn)->text();
        r.packBarcode = m_outModel->item(row, PackNoColumn)->text();
        r.partCount = m_outModel->item(row, QtyColumn)->text();
        r.storageLocation = m_outModel->item(row, AreaColumn)->text();
        orders.insert(r.orderNo);
        rows.append(r);
    }
    orderCount = orders.size();
    return rows;
}

// Exports the delivery list only when each out row is marked as delivered; packs still waiting do
// not prevent it. On success the Report folder is opened, not the list itself.
void MyOutStorage2::on_btn_printOutStorage_clicked()
{
    if (m_outModel->rowCount() == 0) {
        showToast(this, tr("警告"), tr("当前没有清单可以打印！"));
        return;
    }
    const QSignalBlocker quiet(btn_printOutStorage);
    for (int row = 0; row < m_outModel->rowCount(); ++row) {
        if (m_outModel->item(row, StateColumn)->text() != deliveredMark) {
            showMessageBox(this, tr("提示"), tr("已出库包装列表中存在未出库的包件不能打印出库单!"));
            return;
        }
    }
    int orderCount = 0;
    const QList<DeliveryListRow> rows = buildDeliveryRows(orderCount);
    const QString folder = Velmor::basePath(QStringLiteral("Report"));
    QDir().mkpath(folder);
    if (!exportDeliveryList(folder, m_deliveryNo, m_deliveryNo, rows, orderCount, false)) {
        showMessageBox(this, tr("错误"), tr("生成出库单失败,请检查是否已经打开了该文件!"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath()));
}

// --- the record --------------------------------------------------------------------------

bool MyOutStorage2::createLocalDeliveryRecord(const OutStorePackRecord &entry)
{
    return m_record.create(entry, runOrders());
}

// Adds the entry, or takes it out when remove is set. Only a successful update restarts the idle
// timer.
bool MyOutStorage2::updateLocalDeliveryRecord(const OutStorePackRecord &entry, bool remove)
{
    const bool ok = m_record.update(entry, remove, runOrders());
    if (ok)
        m_idleFlush->start();
    return ok;
}

// On failure the caller must not use what the two lists hold; the continue slot clears them.
bool MyOutStorage2::readLocalDeliveryRecord(QStringList &orders, QList<OutStorePackRecord> &entries)
{
    return m_record.read(orders, entries);
}
