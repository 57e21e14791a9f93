/*
 * Runs the inbound page, where packs are scanned or picked, given a location and booked as stored.
 * A scan on an idle page loads an order through loadOrderPacks(), which splits its packs between
 * the waiting and the stored table; later scans move packs from the first to the second and
 * collect them in m_waitStorePacks until packStore() books them and reloads the order. m_packList
 * owns the packs, while table rows and m_waitStorePacks hold plain pointers into it, so those must
 * be emptied before the list is replaced. Choices are mirrored in m_record, from which
 * on_btn_continueInstore_clicked() restores an interrupted run.
 */
#include "MyInStorage2.h"
#include "CancelableProgress.h"
#include "ScanEntryFocus.h"

#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "PageUtil.h"
#include "ReportingPackInfo.h"
#include "RowButtonDelegate.h"
#include "SelectArea.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"
#include "WarehouseRows.h"
#include "common/LogText.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using warehouse::packItem;
using warehouse::packOf;

namespace {

// InstoreRecord::chooseToBook() parses recorded times with this same format; changing it here
// alone would make a continue refuse the packs written with it.
const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A quiet page folds its record journal into the record file after this long.
constexpr int idleFlushMs = 1500;

// Both tables share this layout, and rows move between them cell by cell. The header lists follow
// the same order, the button cell carries the pack pointer, and waitingRow() uses the numbers as a
// range, so a new column touches all of these.
enum Column { ButtonColumn, PackNoColumn, QtyColumn, TypeColumn, AreaColumn, StateColumn, UserColumn, TimeColumn };

// Any type other than 1 is shown as a board pack.
QString packTypeText(int packType)
{
    return packType == 1 ? MyInStorage2::tr("五金") : MyInStorage2::tr("板件");
}

QStandardItem *textItem(const QString &text)
{
    return new QStandardItem(text);
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QFrame *verticalLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *countLabel(const QString &name, QWidget *parent)
{
    QLabel *l = label(name, QStringLiteral("0"), parent);
    QFont font = l->font();
    font.setPointSize(20);
    font.setWeight(75);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void speakText(const QString &text)
{
    VoicePlayer::instance()->speak(text.toStdWString());
}

} // namespace

// m_record is bound by reference to the order number, file path and error text of the page.
// Assigning those members therefore redirects the record, without any further call.
MyInStorage2::MyInStorage2(QWidget *parent)
    : BaseWidget(parent)
    , m_record(m_instoreOrderNo, m_recordFile, m_errorText)
{
    // The widgets come first, then the models and delegates, then the tables that use both; the
    // connections further down need all of them.
    setupForm();
    setComboBoxesListView(this);
    btn_comPacakage->setDefault(true);
    createModels();
    initWaitTable();
    initInstoreTable();
    cbx_storeLst->hide();

    connect(scanEnter, &QLineEdit::returnPressed, this, &MyInStorage2::slotEdit_clicked);
    connect(btn_changeOrder, &QPushButton::clicked, this, &MyInStorage2::changeOrder);
    connect(btn_comPacakage, &QPushButton::clicked, this, &MyInStorage2::packStore);
    connect(m_waitButtons, &RowButtonDelegate::clicked, this,
            [this](const QModelIndex &index) { rowButtonClicked(tableView_Package, index); });
    connect(m_instoreButtons, &RowButtonDelegate::clicked, this,
            [this](const QModelIndex &index) { rowButtonClicked(tableView_inStorageZone, index); });
    const QString language = CommonConfig::instance()->getUserLanguage();
    UICommonFunction::setTableViewStyle(tableView_Package, language);
    UICommonFunction::setTableViewStyle(tableView_inStorageZone, language);

    // A single-shot timer that recordChanged() restarts, so a burst of scans leads to one flush
    // after the last of them.
    m_idleFlush = new QTimer(this);
    m_idleFlush->setSingleShot(true);
    m_idleFlush->setInterval(idleFlushMs);
    connect(m_idleFlush, &QTimer::timeout, this, [this] { m_record.flush(); });
    // Wires on_btn_selectArea_clicked() and on_btn_continueInstore_clicked() by the object names
    // given in setupForm(). Renaming either button or slot leaves that button without effect, with
    // no build error. The slots connected by hand above don't follow the on_name_signal pattern.
    QMetaObject::connectSlotsByName(this);
    // Connected last: the focus comes back once an action and its dialogs are done.
    new ScanEntryFocus(this, scanEnter);
}

MyInStorage2::~MyInStorage2()
{
    // The rows point into m_packList: they go first.
    m_waitModel->clear();
    m_instoreModel->clear();
    m_record.close();
}

void MyInStorage2::setupForm()
{
    setWindowTitle(QStringLiteral("MyInStorage2"));
    resize(1022, 611);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto *splitterTotal = new QSplitter(Qt::Horizontal, this);
    splitterTotal->setObjectName(QStringLiteral("splitter_total"));
    splitterTotal->setLineWidth(0);
    grid->addWidget(splitterTotal, 0, 0);

    auto *left = new QGroupBox(splitterTotal);
    left->setObjectName(QStringLiteral("groupBox"));
    auto *leftColumn = new QVBoxLayout(left);
    lbl_noStorageList = label(QStringLiteral("lbl_noStorageList"), tr("未入库包装列表"), left);
    lbl_noStorageList->setAlignment(Qt::AlignCenter);
    leftColumn->addWidget(lbl_noStorageList);
    auto *scanRow = new QHBoxLayout();
    lbl_entry = label(QStringLiteral("lbl_entry"), tr("扫描入口"), left);
    scanRow->addWidget(lbl_entry);
    scanEnter = new QLineEdit(left);
    scanEnter->setObjectName(QStringLiteral("scanEnter"));
    scanRow->addWidget(scanEnter);
    btn_changeOrder = button(QStringLiteral("btn_changeOrder"), tr("切换订单"), left);
    btn_changeOrder->setMaximumWidth(100);
    scanRow->addWidget(btn_changeOrder);
    btn_continueInstore = button(QStringLiteral("btn_continueInstore"), tr("继续入库"), left);
    btn_continueInstore->setMaximumWidth(100);
    scanRow->addWidget(btn_continueInstore);
    scanRow->addStretch();
    scanRow->addWidget(verticalLine(left));
    lbl_curStorage = label(QStringLiteral("lbl_curStorage"), tr("当前仓位:"), left);
    lbl_curStorage->setMaximumWidth(100);
    scanRow->addWidget(lbl_curStorage);
    // A QLabel in spite of its name. Its text is where the page keeps the current location, and
    // slot_selected_clicked() copies it into each chosen pack.
    lineEdit_storageName = label(QStringLiteral("lineEdit_storageName"), QString(), left);
    scanRow->addWidget(lineEdit_storageName);
    cbx_storeLst = new QComboBox(left);
    cbx_storeLst->setObjectName(QStringLiteral("cbx_storeLst"));
    cbx_storeLst->setMinimumWidth(150);
    scanRow->addWidget(cbx_storeLst);
    scanRow->addWidget(verticalLine(left));
    btn_selectArea = button(QStringLiteral("btn_selectArea"), tr("选择仓位"), left);
    btn_selectArea->setMaximumWidth(100);
    scanRow->addWidget(btn_selectArea);
    leftColumn->addLayout(scanRow);
    tableView_Package = new QTableView(left);
    tableView_Package->setObjectName(QStringLiteral("tableView_Package"));
    leftColumn->addWidget(tableView_Package);
    auto *waitCount = new QHBoxLayout();
    waitCount->addWidget(label(QStringLiteral("label_9"), tr("待入库"), left));
    label_noInstorage = label(QStringLiteral("label_noInstorage"), QStringLiteral("0"), left);
    waitCount->addWidget(label_noInstorage);
    waitCount->addStretch();
    leftColumn->addLayout(waitCount);

    auto *splitter = new QSplitter(Qt::Vertical, splitterTotal);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *top = new QGroupBox(splitter);
    top->setObjectName(QStringLiteral("groupBox_2"));
    auto *topColumn = new QVBoxLayout(top);
    auto *titleRow = new QHBoxLayout();
    lbl_inStoragedList = label(QStringLiteral("lbl_inStoragedList"), tr("已入库包装列表"), top);
    lbl_inStoragedList->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(lbl_inStoragedList, 1);
    btn_comPacakage = button(QStringLiteral("btn_comPacakage"), tr("确认入库"), top);
    btn_comPacakage->setFixedWidth(100);
    titleRow->addWidget(btn_comPacakage);
    topColumn->addLayout(titleRow);
    tableView_inStorageZone = new QTableView(top);
    tableView_inStorageZone->setObjectName(QStringLiteral("tableView_inStorageZone"));
    topColumn->addWidget(tableView_inStorageZone);

    auto *bottom = new QGroupBox(splitter);
    bottom->setObjectName(QStringLiteral("groupBox_3"));
    auto *counts = new QHBoxLayout(bottom);
    // Stacks a caption over its number; the stretch of 1 to 10 gives nearly all the height to the
    // number.
    const auto addCount = [bottom, counts](const QString &captionName, const QString &caption, QLabel *count) {
        auto *column = new QVBoxLayout();
        QLabel *c = label(captionName, caption, bottom);
        c->setAlignment(Qt::AlignCenter);
        column->addWidget(c, 1);
        column->addWidget(count, 10);
        counts->addLayout(column);
    };
    label_pkgInstorageCount = countLabel(QStringLiteral("label_pkgInstorageCount"), bottom);
    label_InStroageTotal = countLabel(QStringLiteral("label_InStroageTotal"), bottom);
    addCount(QStringLiteral("lbl_inStoraged"), tr("已入库"), label_pkgInstorageCount);
    addCount(QStringLiteral("lbl_needStorage"), tr("共需入库"), label_InStroageTotal);

    splitterTotal->setStretchFactor(0, 1);
    splitterTotal->setStretchFactor(1, 2);
}

// The models have no parent and belong to their smart pointers, which lets the destructor clear
// them at a chosen moment. The delegates belong to the page, since a view doesn't take ownership
// of a delegate.
void MyInStorage2::createModels()
{
    m_waitModel.reset(new QStandardItemModel());
    m_instoreModel.reset(new QStandardItemModel());
    m_waitButtons = new RowButtonDelegate(this);
    m_instoreButtons = new RowButtonDelegate(this);
}

namespace {

void applyTableSettings(QTableView *view)
{
    view->setColumnWidth(PackNoColumn, 180);
    view->setColumnWidth(QtyColumn, 120);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setMouseTracking(true); // the row buttons' hover colour
}

} // namespace

void MyInStorage2::initWaitTable()
{
    tableView_Package->setModel(nullptr);
    const QStringList headers{tr("操作"), tr("包装条码"), tr("包内部件数量"), tr("包装类型"),
                              tr("仓库信息"), tr("包裹状态"), tr("操作人"), tr("打包时间")};
    m_waitModel->setColumnCount(headers.size());
    m_waitModel->setHorizontalHeaderLabels(headers);
    tableView_Package->setModel(m_waitModel.data());
    tableView_Package->setItemDelegateForColumn(ButtonColumn, m_waitButtons);
    applyTableSettings(tableView_Package);
    // A waiting pack has no location to show yet, but the hidden cells must exist: the column
    // numbers are shared with the stored table, and the state cell moves there with its row.
    tableView_Package->setColumnHidden(AreaColumn, true);
    tableView_Package->setColumnHidden(StateColumn, true);
}

void MyInStorage2::initInstoreTable()
{
    const QStringList headers{tr("操作"), tr("包装条码"), tr("包内部件数量"), tr("包装类型"),
                              tr("仓库信息"), tr("包裹状态"), tr("操作人"), tr("入库时间")};
    m_instoreModel->setColumnCount(headers.size());
    m_instoreModel->setHorizontalHeaderLabels(headers);
    tableView_inStorageZone->setModel(m_instoreModel.data());
    tableView_inStorageZone->setItemDelegateForColumn(ButtonColumn, m_instoreButtons);
    applyTableSettings(tableView_inStorageZone);
    tableView_inStorageZone->setColumnWidth(TypeColumn, 120);
    tableView_inStorageZone->setColumnHidden(StateColumn, true);
}

void MyInStorage2::showEvent(QShowEvent *event)
{
    BaseWidget::showEvent(event);
}

// One map serves both tables: it holds the pack number cell, and the cell's model tells which
// table the pack is in. Moving a row reuses that cell, so the entry stays valid without an update.
// An unknown pack, or one in the other table, gives null.
QStandardItem *MyInStorage2::rowItemOf(const QString &packNo, QStandardItemModel *model) const
{
    QStandardItem *item = m_rowItems.value(packNo);
    return item && item->model() == model ? item : nullptr;
}

void MyInStorage2::clearTables()
{
    // The map goes before the rows, because removing rows deletes the cells it points to.
    m_rowItems.clear();
    m_waitModel->removeRows(0, m_waitModel->rowCount());
    m_instoreModel->removeRows(0, m_instoreModel->rowCount());
}

// --- scanning ----------------------------------------------------------------------------

void MyInStorage2::slotEdit_clicked()
{
    // The field stays silent until this function returns, so another Enter during a dialog or a
    // load cannot start a second scan inside this one.
    const QSignalBlocker quiet(scanEnter);
    const auto finish = [this] {
        scanEnter->clear();
        scanEnter->setFocus();
    };
    QString text = scanEnter->text();
    if (text.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("请输入或者扫入包装条码"));
        finish();
        return;
    }
    text = text.trimmed();

    bool loadedNow = false;
    // With nothing waiting and nothing chosen, the text is taken as an order number or the number
    // of one of its packs. changeOrder() and a continue rely on this: they empty both so that the
    // next text loads an order.
    if (m_waitModel->rowCount() == 0 && m_waitStorePacks.isEmpty()) {
        m_instoreOrderNo = text;
        // False covers more than failure: it also means the text was the order number itself,
        // which loads the order but names no pack to choose.
        if (!loadOrderPacks()) {
            finish();
            return;
        }
        loadedNow = true;
    }
    // Once all packs are chosen, the next scan confirms the booking. The click runs packStore() to
    // its end, so the scanned text is then looked up in the reloaded tables below.
    if (m_waitModel->rowCount() == 0 && !m_waitStorePacks.isEmpty())
        btn_comPacakage->click();

    // The stored table holds both packs booked earlier and packs chosen but not yet booked;
    // scanning either again changes nothing.
    if (m_instoreModel->rowCount() > 0 && rowItemOf(text, m_instoreModel.data())) {
        showToast(this, tr("警告"), tr("包装已扫描，请不要重复扫描!"));
        finish();
        return;
    }

    if (QStandardItem *found = rowItemOf(text, m_waitModel.data())) {
        // slot_selected_clicked() works on the current row, so the found row has to become current
        // first. It answers false when no location is set, and then no success prompt is given.
        tableView_Package->setCurrentIndex(m_waitModel->index(found->row(), PackNoColumn));
        if (slot_selected_clicked())
            promptSuccess();
    } else if (text != CommonConfig::instance()->getCurInstorageOrderNo() && !m_packList.isEmpty() && !loadedNow) {
        // Reached for a text found in neither table while an order was already loaded before this
        // scan. Scanning the current order number again is ignored without a message.
        showToast(this, tr("错误"), tr("包装不属于此订单，请稍后扫描。"));
        promptError();
    }
    finish();
}

// The sound file wins over speech when both are switched on. The pack has already left the waiting
// table here: with 1 pack still waiting ScanedSuccess is spoken, with 0 left ScanedOver.
void MyInStorage2::promptSuccess()
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    if (voice.IsOpenMp3)
        VoicePlayer::instance()->playSound(true);
    else if (voice.IsOpen)
        speakText(m_waitModel->rowCount() > 0 ? voice.ScanedSuccess : voice.ScanedOver);
}

void MyInStorage2::promptError()
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    if (voice.IsOpenMp3)
        VoicePlayer::instance()->playSound(false);
    else if (voice.IsOpen)
        speakText(voice.PackageNotInOrder);
}

// Reports its own failures, including an answer without packs, so a caller that gets false has
// nothing to show. A missing order object leaves the order number empty.
bool MyInStorage2::fetchPackList(const QString &orderNoOrPackNo, QList<QSharedPointer<PackModel>> &packs,
                                 QString &orderNo)
{
    QSharedPointer<OrderModel> order;
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    bool fetched = false;
    {
        // The inner block ends the progress display before a message box can open.
        const CancelableProgress progress(0, tr("获取包裹信息……"), tr("加载进度"));
        fetched = proxy->getPackList(orderNoOrPackNo, QStringList(), packs, order);
    }
    if (!fetched) {
        showMessageBox(this, tr("提示"), tr("获取包裹信息失败，") + proxy->getErrorMsg());
        return false;
    }
    if (packs.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("没有符合条件的包!"));
        return false;
    }
    orderNo = order ? order->orderNo : QString();
    return true;
}

bool MyInStorage2::loadOrderPacks()
{
    // Kept because m_instoreOrderNo is overwritten with the order's real number below, and the
    // result compares the two.
    const QString scanned = m_instoreOrderNo;
    // Fetched into a list of its own: a failed reload keeps the packs the rows point at.
    QList<QSharedPointer<PackModel>> fresh;
    QString orderNo;
    if (!fetchPackList(scanned, fresh, orderNo))
        return false;
    // Taken and cleared in one step, so the check against the record applies to the first load of
    // a continue and not to later reloads.
    if (std::exchange(m_continuing, false)) {
        // Applied, another order's pack would be stored with this one, or dropped in silence;
        // a pack without its place or time would be stored nowhere.
        const QString wrong = m_record.chooseToBook(fresh, m_continueBooks);
        if (!wrong.isEmpty()) {
            m_errorText = tr("本地入库断点记录文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(m_recordFile), wrong);
            // The refused file is let go, so later choices are not written into it. The flag tells
            // on_btn_continueInstore_clicked() to stop, as the false returned here doesn't reach
            // it through slotEdit_clicked().
            m_record.close();
            m_recordFile.clear();
            m_continueRefused = true;
            showRecordError();
            return false;
        }
    }

    // Chosen packs and rows go before m_packList is replaced, since the assignment can free the
    // packs they point to.
    m_waitStorePacks.clear();
    clearTables();
    m_packList = fresh;
    m_instoreOrderNo = orderNo;
    // Must follow the new order number, which it compares with the one in the file. It also has to
    // run before the stored packs are recorded below, or they would be held against the previous
    // order's record.
    m_record.followOrder();

    QList<PackModel *> waiting;
    QList<PackModel *> stored;
    // State 1 means waiting; a pack in any other state goes to the stored table.
    for (const QSharedPointer<PackModel> &pack : qAsConst(m_packList))
        (pack->packState == 1 ? waiting : stored).append(pack.data());
    fillStoredTable(stored);
    fillWaitingTable(waiting);
    label_pkgInstorageCount->setText(QString::number(stored.size()));
    label_noInstorage->setText(QString::number(waiting.size()));
    label_InStroageTotal->setText(QString::number(waiting.size()));
    // Freshly loaded, no pack is chosen, so there is nothing to confirm.
    btn_comPacakage->setEnabled(false);
    // True when the text was not the order number, so the caller goes on to look for a pack.
    // Scanning pack P7 of order A1 turns "P7" into "A1" and gives true; scanning "A1" itself gives
    // false.
    return m_instoreOrderNo != scanned;
}

// Builds a row for the waiting table, either from the pack alone or by reusing cells taken from a
// stored-table row. The last cell holds the packing date, not the storing time.
QList<QStandardItem *> MyInStorage2::waitingRow(PackModel *pack, const QList<QStandardItem *> &taken)
{
    QList<QStandardItem *> row;
    row << packItem(pack, tr("选择"));
    if (taken.isEmpty()) {
        row << textItem(pack->packNo) << textItem(QString::number(pack->packQty)) << textItem(packTypeText(pack->packType))
            << textItem(pack->storeArea) << textItem(packStateName(pack->packState)) << textItem(pack->packUserName);
    } else {
        // Starts at column 1 and takes 6 cells, which are columns 1 to 6. Columns 0 and 7 are left
        // out because the caller has deleted those two.
        row << taken.mid(PackNoColumn, UserColumn);
    }
    row << textItem(pack->packDate);
    return row;
}

void MyInStorage2::fillWaitingTable(const QList<PackModel *> &packs)
{
    // slotEdit_clicked() compares unknown texts with this number. Both fill functions set it
    // before their loop, so it is right even when a list is empty.
    CommonConfig::instance()->setCurInstorageOrderNo(m_instoreOrderNo);
    const QSignalBlocker quiet(tableView_Package);
    for (PackModel *pack : packs) {
        const QList<QStandardItem *> row = waitingRow(pack, {});
        // Registered here once; the cell is then found through the map even after its row moves to
        // the other table.
        m_rowItems.insert(pack->packNo, row.at(PackNoColumn));
        m_waitModel->appendRow(row);
    }
}

void MyInStorage2::fillStoredTable(const QList<PackModel *> &packs)
{
    CommonConfig::instance()->setCurInstorageOrderNo(m_instoreOrderNo);
    const QSignalBlocker quiet(tableView_inStorageZone);
    for (PackModel *pack : packs) {
        // The button cell has an empty text, where a pack chosen in this run gets the delete text:
        // a stored pack cannot be taken back.
        const QList<QStandardItem *> row{packItem(pack, QString()),
                                         textItem(pack->packNo),
                                         textItem(QString::number(pack->packQty)),
                                         textItem(packTypeText(pack->packType)),
                                         textItem(pack->storeArea),
                                         textItem(packStateName(pack->packState)),
                                         textItem(pack->storeUserName),
                                         textItem(pack->storeDate)};
        m_rowItems.insert(pack->packNo, row.at(PackNoColumn));
        m_instoreModel->appendRow(row);
        // Packs found stored are recorded too, as copies. If no record file exists yet, the first
        // of them starts one.
        updateLocalInstoreRecord(QSharedPointer<PackModel>::create(*pack), false);
    }
}

// --- choosing and taking back ----------------------------------------------------------

void MyInStorage2::rowButtonClicked(QTableView *view, const QModelIndex &index)
{
    // The button acts on its own row, whichever row was current before.
    view->setCurrentIndex(index);
    if (view == tableView_Package)
        slot_selected_clicked();
    else
        slot_tmpDel_clicked();
}

// False means just that no location is set. A missing row or pack gives true, as does a pack whose
// record could not be written.
bool MyInStorage2::slot_selected_clicked()
{
    const QString location = lineEdit_storageName->text();
    if (location.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("您当前未选中仓位,请选择!"));
        return false;
    }
    const QModelIndex current = tableView_Package->currentIndex();
    if (!current.isValid())
        return true;
    PackModel *pack = packOf(m_waitModel->item(current.row(), ButtonColumn));
    if (!pack)
        return true;
    // takeRow() hands the cells over to this function, so each must be deleted or put into another
    // row. Three are replaced by new ones and deleted; the rest move on, among them the pack
    // number cell that m_rowItems points to.
    const QList<QStandardItem *> taken = m_waitModel->takeRow(current.row());
    delete taken.value(ButtonColumn);
    delete taken.value(TimeColumn);
    delete taken.value(AreaColumn);
    // Changes the pack held in m_packList itself; packStore() later reads the location and time
    // from there, not from the table.
    pack->storeArea = location;
    pack->storeDate = QDateTime::currentDateTime().toString(stamp);
    pack->storeUserCode = dbg::BraskoServicesManeger::getUserAccount();
    pack->storeUserName = dbg::BraskoServicesManeger::getUserName();
    m_waitStorePacks.insert(pack->packID, pack);

    m_instoreModel->appendRow({packItem(pack, tr("删除")), taken.at(PackNoColumn), taken.at(QtyColumn),
                               taken.at(TypeColumn), textItem(location), taken.at(StateColumn), taken.at(UserColumn),
                               textItem(pack->storeDate)});
    qDebug().noquote() << "MyInStorage2::slot_selected_clicked pack->packNo = " << pack->packNo
                       << "m_waitStorePacks cnt = " << m_waitStorePacks.size();

    // The record keeps a copy as chosen now.
    const auto copy = QSharedPointer<PackModel>::create(*pack);
    // A file that has vanished since the last choice is replaced by a new record starting with
    // this pack.
    const bool recorded = !m_recordFile.isEmpty() && QFileInfo::exists(m_recordFile)
        ? updateLocalInstoreRecord(copy, false)
        : createLocalInstoreRecord(copy);
    if (!recorded)
        showRecordError();
    // A record that could not be written doesn't undo the choice: the pack can still be booked.
    btn_comPacakage->setEnabled(true);
    m_recordStarted = true;
    return true;
}

void MyInStorage2::slot_tmpDel_clicked()
{
    const QModelIndex current = tableView_inStorageZone->currentIndex();
    if (!current.isValid())
        return;
    PackModel *pack = packOf(m_instoreModel->item(current.row(), ButtonColumn));
    if (!pack)
        return;
    // This table also holds packs that were booked before, and those must not return to the
    // waiting list.
    if (pack->packState > 1) {
        showMessageBox(this, tr("提示"), tr("包已经入库，不能删除!"));
        return;
    }
    // The location cell is not deleted here, unlike when choosing: waitingRow() reuses it along
    // with the other middle cells.
    const QList<QStandardItem *> taken = m_instoreModel->takeRow(current.row());
    delete taken.value(ButtonColumn);
    delete taken.value(TimeColumn);
    m_waitStorePacks.remove(pack->packID);
    // The storing time is dropped while the location stays on the pack; choosing it again
    // overwrites both.
    pack->storeDate.clear();
    m_waitModel->appendRow(waitingRow(pack, taken));
    // Taking back the last chosen pack disables the confirm button again.
    btn_comPacakage->setEnabled(!m_waitStorePacks.isEmpty());

    // A pack taken back before any record exists has nothing to take out of one.
    if (!m_recordFile.isEmpty() && !updateLocalInstoreRecord(QSharedPointer<PackModel>::create(*pack), true))
        showRecordError();
}

// m_record shares m_errorText by reference, so the text of its last failure is what appears here.
void MyInStorage2::showRecordError()
{
    qDebug().noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
    showMessageBox(this, tr("错误"), m_errorText);
}

// --- storing ---------------------------------------------------------------------------

void MyInStorage2::packStore()
{
    if (m_waitStorePacks.isEmpty())
        return;
    CommonConfig *config = CommonConfig::instance();
    const int system = config->getSystemConfig();
    if ((system == 0 || system == 3) && config->getFunctionnalConfig().IsReturnReportAssist) {
        QList<dbg::ReportingPackInfo> report;
        QStringList reported;
        for (PackModel *pack : qAsConst(m_waitStorePacks)) {
            // A pack reported before a failed booking is left out, so trying again doesn't report
            // it twice.
            if (m_reportedToLunder.contains(pack->packID))
                continue;
            dbg::ReportingPackInfo info;
            info.bizCode = pack->packNo;
            info.num = pack->packQty;
            info.operationTime = pack->storeDate;
            info.operationType = tr("入库");
            info.operationUserName = pack->storeUserCode;
            report.append(info);
            reported.append(pack->packID);
        }
        // Packs already reported in this run (the store itself failed) are not asked about again.
        if (!report.isEmpty()
            && showMessageBox(this, tr("提示"), tr("是否回传数据到Lunder?"), 0, 0, true) == VelmorMessageBox::OkCode) {
            // The report is accepted for a whole order only: with 5 packs in the list and 3
            // chosen, 5 > 3 stops here and nothing is booked. Answering no to the question skips
            // the report but still books.
            if (m_packList.size() > m_waitStorePacks.size()) {
                showMessageBox(this, tr("提示"), tr("勾选了Lunder数据返回需要全部包入库！"));
                return;
            }
            // An empty text means success. On failure the function returns before booking, so the
            // packs stay chosen and can be tried again.
            const QString failure = CancelableProgress::write(
                tr("入库数据回传Lunder……"),
                [&] { return dbg::BraskoServicesManeger::saveTorvikInboundSync(m_instoreOrderNo, report); },
                [&] { return dbg::BraskoServicesManeger::getErrorMsg(); });
            if (!failure.isEmpty()) {
                const QString message = tr("入库数据回传Lunder失败：%1\n").arg(failure);
                qDebug().noquote() << velmor::forLog(message, velmor::logMessageChars);
                showMessageBox(this, tr("错误"), message);
                return;
            }
            // Marked after success, not when the report is built, so a failed report is offered
            // again.
            for (const QString &id : qAsConst(reported))
                m_reportedToLunder.insert(id);
            showToast(this, tr("成功"), tr("入库数据回传Lunder成功。"));
        }
    }

    // The booking gets its own objects with four fields copied from each pack.
    QList<QSharedPointer<PackStoreModel>> list;
    for (PackModel *pack : qAsConst(m_waitStorePacks)) {
        auto store = QSharedPointer<PackStoreModel>::create();
        store->packID = pack->packID;
        store->packNo = pack->packNo;
        store->storeArea = pack->storeArea;
        store->storeDate = pack->storeDate;
        list.append(store);
        qDebug().noquote() << "MyInStorage2::packStore pack->packNo = " << pack->packNo
                           << "m_waitStorePacks cnt = " << m_waitStorePacks.size();
    }
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    // A failed booking keeps the packs chosen: 确认入库 again books them once.
    const QString failure = CancelableProgress::write(
        tr("包裹入库中……"),
        [&] { return proxy->packStore(list); },
        [&] { return proxy->getErrorMsg(); });
    if (!failure.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("包裹入库失败，") + failure);
        return;
    }
    // Stored: they are chosen no longer, also when the reload below fails.
    m_waitStorePacks.clear();
    // The rows are about to be deleted, so their map entries go first. If the reload then fails, a
    // later scan would otherwise look up a pack through a deleted cell.
    for (int row = 0; row < m_instoreModel->rowCount(); ++row)
        m_rowItems.remove(m_instoreModel->item(row, PackNoColumn)->text());
    m_instoreModel->removeRows(0, m_instoreModel->rowCount());
    btn_comPacakage->setEnabled(false);
    // The result is ignored on purpose: m_instoreOrderNo already holds the order number, so even a
    // successful reload gives false.
    loadOrderPacks();
    showToast(this, tr("成功"), tr("入库成功。"));
}

// --- change of order, location, continue ----------------------------------------------

void MyInStorage2::changeOrder()
{
    const QSignalBlocker quiet(btn_changeOrder);
    // Only a record that holds the last change is announced as saved.
    if (m_recordStarted && m_record.flush() && m_record.lastWriteSucceeded())
        showToast(this, tr("成功"), tr("入库记录已保存在本地localInstore目录。"));
    // Closed after the flush above and before the path is cleared, as the record works on that
    // same path member.
    m_record.close();
    m_recordFile.clear();
    m_reportedToLunder.clear();
    // Rows and chosen packs are dropped before m_packList, which frees the packs. With both empty,
    // the next scan loads a new order.
    m_waitStorePacks.clear();
    clearTables();
    m_packList.clear();
}

void MyInStorage2::on_btn_selectArea_clicked()
{
    // Cancelling keeps the current location. A new one applies to packs chosen from now on; those
    // already chosen keep the location they got.
    auto *dialog = new SelectArea(this, lineEdit_storageName->text());
    if (dialog->exec() && dialog->chosenLocation() != lineEdit_storageName->text())
        lineEdit_storageName->setText(dialog->chosenLocation());
}

void MyInStorage2::on_btn_continueInstore_clicked()
{
    const QSignalBlocker quiet(btn_continueInstore);
    const QString file = QFileDialog::getOpenFileName(this, tr("选择入库订单断点记录文件"),
                                                      Velmor::basePath(QStringLiteral("temp/localInstore/")),
                                                      tr("入库记录文件(*.json)"));
    if (file.isEmpty())
        return;
    // Remembered because reading goes through m_recordFile itself, which has to name the picked
    // file first. If the read fails, the old path is put back, and the order number and tables
    // have not been touched.
    const QString previousRecord = m_recordFile;
    m_record.close();
    m_recordFile = file;
    QList<QSharedPointer<PackModel>> recorded;
    if (!readLocalInstoreRecord(recorded)) {
        // Named and left alone; the page goes on with what it had.
        m_errorText = tr("本地入库断点记录文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), m_errorText);
        m_recordFile = previousRecord;
        showRecordError();
        return;
    }
    // Emptying both tables and the chosen packs makes the scan below take its path for loading an
    // order.
    m_waitStorePacks.clear();
    clearTables();
    m_packList.clear();
    m_reportedToLunder.clear();
    // Reading the record has set the order number, which is now scanned as if typed. As the text
    // is the order number, the scan loads the order without choosing a pack.
    scanEnter->setText(m_instoreOrderNo);
    m_continuing = true;
    m_continueRefused = false;
    m_continueBooks.clear();
    slotEdit_clicked();
    // If fetching the packs failed, the flag was never taken; left set, it would apply this record
    // to the next ordinary scan.
    m_continuing = false;
    if (m_continueRefused)
        return;
    const QList<QSharedPointer<PackModel>> chosen = std::exchange(m_continueBooks, {});
    for (const QSharedPointer<PackModel> &pack : chosen) {
        // The row is looked up afresh for each pack, since a move shifts the rows below it: after
        // row 0 is moved, the pack from row 1 is at row 0. A pack without a waiting row is passed
        // over.
        if (QStandardItem *item = rowItemOf(pack->packNo, m_waitModel.data()))
            moveRowToInstore(item->row(), *pack);
    }
    btn_comPacakage->setEnabled(!m_waitStorePacks.isEmpty());
}

// Like slot_selected_clicked(), but with the location, time and user name from the record in place
// of the current ones. Nothing is written back, because the pack comes from that record.
void MyInStorage2::moveRowToInstore(int row, const PackModel &recorded)
{
    PackModel *pack = packOf(m_waitModel->item(row, ButtonColumn));
    if (!pack)
        return;
    const QList<QStandardItem *> taken = m_waitModel->takeRow(row);
    delete taken.value(ButtonColumn);
    delete taken.value(AreaColumn);
    delete taken.value(TimeColumn);
    pack->storeArea = recorded.storeArea;
    pack->storeDate = recorded.storeDate;
    pack->storeUserName = recorded.storeUserName;
    m_waitStorePacks.insert(pack->packID, pack);
    m_instoreModel->appendRow({packItem(pack, pack->packState == 1 ? tr("删除") : QString()), taken.at(PackNoColumn),
                               taken.at(QtyColumn), taken.at(TypeColumn), textItem(pack->storeArea),
                               taken.at(StateColumn), taken.at(UserColumn), textItem(recorded.storeDate)});
}

// --- the record --------------------------------------------------------------------------

void MyInStorage2::recordChanged()
{
    // start() on a running timer begins the wait again: changes at 0 and 1000 ms lead to one flush
    // at 2500 ms.
    m_idleFlush->start();
}

bool MyInStorage2::createLocalInstoreRecord(const QSharedPointer<PackModel> &pack)
{
    if (!pack) {
        m_errorText = tr("当前入库包信息为空！");
        return false;
    }
    return m_record.create(*pack);
}

// Adds or removes one pack and, when that worked, delays the flush again. After a failure the
// reason is in m_errorText, and showing it is left to the caller.
bool MyInStorage2::updateLocalInstoreRecord(const QSharedPointer<PackModel> &pack, bool remove)
{
    if (!pack) {
        m_errorText = tr("当前入库包信息为空！");
        return false;
    }
    const bool ok = m_record.update(*pack, remove);
    if (ok)
        recordChanged();
    return ok;
}

bool MyInStorage2::readLocalInstoreRecord(QList<QSharedPointer<PackModel>> &packs)
{
    return m_record.read(packs);
}
