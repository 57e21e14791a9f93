/*
 * Runs the panel sorting page: it imports order files, groups their panels into stacks and shows
 * the orders, stacks, current panel and progress. An import passes from importCabinets through
 * collectCabinetsByOrder, which files cabinets under their order number, to buildNewOrders and
 * buildOrder, which calls the task builder selected by m_sortCmd. That index has to pass
 * readSortCondition before anything is built. A failed step takes its own changes back, so the
 * table rows, m_stacks and the panel maps stay in step. clearSortTask removes the table's columns
 * too, so setupStackTable has to follow it before new rows go in.
 */
#include "MySorting.h"
#include "ScanEntryFocus.h"
#include "SlicedLoad.h"

#include "QtPanel2DDrawWidget.h"
#include "RecordJournal.h"
#include "SortTableCtrl.h"
#include "SortingLog_p.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"

#include "Cabinet.h"
#include "OrderImport.h"
#include "UICommonFunction.h"
#include "config/CommonConfig.h"

#include "common/FontSubstitutes.h"
#include "common/LogText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSorting, "velmor.station.sorting")

using PRODENTITY::CCabinet;
using PRODENTITY::CPanel;

namespace {

const char *const StackLabelStyle400 = "font-size: 400px; font:PingFangSC-Medium; color: rgb(255, 0, 0);";

// One flag for the whole process, not one per page: the first show with board sorting switched on
// does the set-up in showEvent, and later shows leave the running task alone.
bool firstShowDone = false;

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The object name matters beyond look-up: connectSlotsByName in the constructor matches slots
// against it.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(120);
    return b;
}

} // namespace

MySorting::MySorting(QWidget *parent)
    : BaseWidget(parent)
{
    velmor::installFontSubstitutes();
    // The keys 0 to 3 are the values of BoardSortCondition. This map, the builder table below and
    // the header names in setupStackTable must keep the same order: 2 means cabinet in all three.
    m_sortCmdNames = {{0, tr("订单")}, {1, tr("房间")}, {2, tr("柜体")}, {3, tr("组合柜")}};
    m_sortTaskBuilders[0] = &MySorting::buildTaskByOrder;
    m_sortTaskBuilders[1] = &MySorting::buildTaskByRoom;
    m_sortTaskBuilders[2] = &MySorting::buildTaskByCabinet;
    m_sortTaskBuilders[3] = &MySorting::buildTaskByGroupCabinet;
    // Creates the widgets that everything below connects to or configures, so it has to come
    // first.
    buildForm();

    connect(btn_importSort, &QPushButton::clicked, this, &MySorting::btn_importSort_clicked);
    connect(scanEnter, &QLineEdit::returnPressed, this, &MySorting::scanEnterEdit_clicked);
    connect(btn_outputNoSort, &QPushButton::clicked, this, &MySorting::btn_outputNoSort_clicked);
    connect(btn_changeOrder, &QPushButton::clicked, this, &MySorting::switchTask);
    // Picks up slots named on_<object>_<signal>. The slots connected by hand above lack that
    // prefix, so they are not connected a second time.
    QMetaObject::connectSlotsByName(this);
    // Connected last: the focus comes back once an action and its dialogs are done.
    new ScanEntryFocus(this, scanEnter);

    sortBoardTree->setHeaderHidden(true);
    sortBoardTree->setColumnCount(1);

    // A child of the page rather than of the table, so the large figure is not clipped by the
    // table's edges. Mouse events pass through it to the rows underneath.
    m_stackOverlay = new QWidget(this);
    m_stackOverlay->setObjectName(QStringLiteral("stackOverlay"));
    m_stackOverlay->setStyleSheet(QStringLiteral("background:transparent"));
    m_stackOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stackOverlay->resize(460, 400);
    auto *overlayLayout = new QGridLayout(m_stackOverlay);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    m_stackNoLabel = label(m_stackOverlay, "stackNoLabel");
    m_stackNoLabel->setStyleSheet(QLatin1String(StackLabelStyle400));
    m_stackNoLabel->setAlignment(Qt::AlignCenter); // the figure stands over the middle of the stacks
    overlayLayout->addWidget(m_stackNoLabel);
    m_stackOverlay->hide();

    // The figure follows the table wherever the splitters and the window put it: a pane
    // that moves the table without resizing it must move the figure too.
    for (QWidget *w = stackingTable; w && w != this; w = w->parentWidget())
        w->installEventFilter(this);
    // Wide enough that the panel name keeps a readable column beside the fixed ones.
    sortBoardTree->header()->setMinimumSectionSize(sortBoardTree->indentation() + SortTableCtrl::minimumTableWidth());
    // Spare width is shared 1:2:1, which favours the stacks in the middle; the right column shares
    // its height 3:1 between panel details and progress.
    splitter_total->setStretchFactor(0, 1);
    splitter_total->setStretchFactor(1, 2);
    splitter_total->setStretchFactor(2, 1);
    splitter_sortRight->setStretchFactor(0, 3);
    splitter_sortRight->setStretchFactor(1, 1);

    // Single-shot, so starting the timer again within the 2000 ms pushes the flush back, and a
    // burst of starts ends in one flush.
    m_idleFlush.setSingleShot(true);
    m_idleFlush.setInterval(2000);
    connect(&m_idleFlush, &QTimer::timeout, this, &MySorting::flushSortRecord);
}

// The timer dies with the page, so a flush still waiting on it has to happen here.
MySorting::~MySorting()
{
    flushSortRecord();
}

// Builds the whole form in code and stores the widgets used later in members. It sets up structure
// and names only; signals, stretch factors and the stack figure are left to the constructor.
void MySorting::buildForm()
{
    setObjectName(QStringLiteral("MySorting"));
    setWindowTitle(tr("MySorting"));
    resize(1075, 705);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("topTitleWidget"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setSpacing(6);
    topLayout->setContentsMargins(16, 0, 16, 0);
    auto *entry = label(top, "lbl_entry", tr("扫描入口"));
    entry->setAlignment(Qt::AlignCenter);
    scanEnter = new QLineEdit(top);
    scanEnter->setObjectName(QStringLiteral("scanEnter"));
    scanEnter->setMaximumWidth(300);
    btn_importSort = button(top, "btn_importSort", tr("本地导入"));
    btn_continueSort = button(top, "btn_continueSort", tr("继续分拣"));
    btn_changeOrder = button(top, "btn_changeOrder", tr("切换任务"));
    btn_outputNoSort = button(top, "btn_outputNoSort", tr("缺件导出"));
    topLayout->addWidget(entry);
    topLayout->addWidget(scanEnter);
    topLayout->addWidget(btn_importSort);
    topLayout->addWidget(btn_continueSort);
    topLayout->addWidget(btn_changeOrder);
    topLayout->addStretch(1);
    topLayout->addWidget(btn_outputNoSort);
    grid->addWidget(top, 0, 0);

    // A widget created with a splitter as parent becomes its next pane. The creation order below
    // therefore fixes the pane indexes 0, 1 and 2 that the constructor's stretch factors refer to.
    splitter_total = new QSplitter(Qt::Horizontal, this);
    splitter_total->setObjectName(QStringLiteral("splitter_total"));
    grid->addWidget(splitter_total, 1, 0);
    grid->setRowStretch(1, 1);

    // First column: the order tree and the totals.
    auto *orderList = new QWidget(splitter_total);
    orderList->setObjectName(QStringLiteral("sort_orderList"));
    auto *orderLayout = new QVBoxLayout(orderList);
    auto *boardList = label(orderList, "lbl_boardList", tr("待扫描部件列表"));
    boardList->setAlignment(Qt::AlignCenter);
    orderLayout->addWidget(boardList);
    // Stands in for the tree's own header, which the constructor hides.
    auto *treeHeader = new QWidget(orderList);
    treeHeader->setObjectName(QStringLiteral("widget_treeHeader"));
    auto *treeHeaderLayout = new QHBoxLayout(treeHeader);
    treeHeaderLayout->addWidget(label(treeHeader, "lbl_treeOrderNo", tr("订单号")), 1);
    treeHeaderLayout->addWidget(label(treeHeader, "lbl_treeProgress", tr("包装进度")), 1);
    orderLayout->addWidget(treeHeader);
    sortBoardTree = new QTreeWidget(orderList);
    sortBoardTree->setObjectName(QStringLiteral("sortBoardTree"));
    // Each order's child row holds a complete panel table and can be taller than the view;
    // scrolling by item would jump over it.
    sortBoardTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    orderLayout->addWidget(sortBoardTree, 1);
    auto *totals = new QGridLayout();
    totals->addWidget(label(orderList, "label_7", tr("部件总数：")), 0, 0);
    lbl_sortBoardTotal = label(orderList, "lbl_sortBoardTotal", QStringLiteral("0"));
    totals->addWidget(lbl_sortBoardTotal, 0, 1);
    totals->addWidget(label(orderList, "label_8", tr("已扫描：")), 1, 0);
    lbl_sortedBoardTotal = label(orderList, "lbl_sortedBoardTotal", QStringLiteral("0"));
    totals->addWidget(lbl_sortedBoardTotal, 1, 1);
    totals->addWidget(label(orderList, "label_6", tr("未扫描：")), 2, 0);
    lbl_waitSortBoardTotal = label(orderList, "lbl_waitSortBoardTotal", QStringLiteral("0"));
    totals->addWidget(lbl_waitSortBoardTotal, 2, 1);
    orderLayout->addLayout(totals);

    // Second column: the stacks.
    auto *stackInfo = new QWidget(splitter_total);
    stackInfo->setObjectName(QStringLiteral("sort_stackInfo"));
    auto *stackLayout = new QVBoxLayout(stackInfo);
    auto *sortBoardList = label(stackInfo, "lbl_sortBoardList", tr("已扫描部件列表"));
    sortBoardList->setAlignment(Qt::AlignCenter);
    stackLayout->addWidget(sortBoardList);
    stackingTable = new QTableWidget(stackInfo);
    stackingTable->setObjectName(QStringLiteral("stackingTable"));
    stackLayout->addWidget(stackingTable, 1);

    // Third column: the panel's details, its drawing and the progress.
    splitter_sortRight = new QSplitter(Qt::Vertical, splitter_total);
    splitter_sortRight->setObjectName(QStringLiteral("splitter_sortRight"));
    splitter_sortRight->setMinimumWidth(240);
    auto *boardInfo = new QWidget(splitter_sortRight);
    boardInfo->setObjectName(QStringLiteral("sort_boardInfo"));
    boardInfo->setMinimumHeight(120);
    auto *boardInfoLayout = new QVBoxLayout(boardInfo);
    auto *details = new QWidget(boardInfo);
    details->setObjectName(QStringLiteral("widget_boardInfo"));
    details->setMinimumHeight(120);
    auto *detailGrid = new QGridLayout(details);
    const QFont agency(QStringLiteral("Agency FB"));
    // The value field points at the member that is to receive the label, so the loop below creates
    // each label and assigns the member in one step.
    struct Row
    {
        const char *caption;
        const char *captionText;
        QLabel **value;
        const char *valueName;
    };
    // QT_TR_NOOP only marks the captions for translation; the tr call in the loop translates them.
    // The loop bound of 7 has to follow this table when a row is added.
    const Row rows[] = {
        {"label_orderNo", QT_TR_NOOP("订单号 "), &lbl_orderNum, "lbl_orderNum"},
        {"label_orderName", QT_TR_NOOP("订单名称"), &lbl_orderName, "lbl_orderName"},
        {"label_boardName", QT_TR_NOOP("板件名称"), &lbl_boardName, "lbl_boardName"},
        {"label_material", QT_TR_NOOP("材质颜色"), &lbl_material, "lbl_material"},
        {"label_boardSize", QT_TR_NOOP("部件规格"), &lbl_boardSize, "lbl_boardSize"},
        {"label_cabName", QT_TR_NOOP("所属柜体"), &lbl_cabName, "lbl_cabName"},
        {"label_roomName", QT_TR_NOOP("所属房间"), &lbl_roomName, "lbl_roomName"},
    };
    for (int i = 0; i < 7; ++i) {
        QLabel *caption = label(details, rows[i].caption, tr(rows[i].captionText));
        caption->setFixedWidth(100);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        *rows[i].value = label(details, rows[i].valueName);
        // The first five rows, order number to panel size, get the special font; cabinet and room
        // keep the default one.
        if (i < 5) {
            caption->setFont(agency);
            (*rows[i].value)->setFont(agency);
        }
        detailGrid->addWidget(caption, i, 0);
        detailGrid->addWidget(*rows[i].value, i, 1);
    }
    boardInfoLayout->addWidget(details);
    auto *viewFrame = new QWidget(boardInfo);
    viewFrame->setObjectName(QStringLiteral("panelViewFrame"));
    viewFrame->setMinimumHeight(240);
    panelView = new QtPanel2DDrawWidget(viewFrame);
    panelView->setObjectName(QStringLiteral("panelView"));
    boardInfoLayout->addWidget(viewFrame, 1);

    auto *progress = new QWidget(splitter_sortRight);
    progress->setObjectName(QStringLiteral("sort_boardSortProgress"));
    auto *progressLayout = new QGridLayout(progress);
    auto *progressCaption = label(progress, "lbl_boardProgress", tr("分拣进度"));
    progressCaption->setFixedWidth(200);
    progressCaption->setAlignment(Qt::AlignCenter);
    progressCaption->setFont(agency);
    lbl_boardCntProgress = label(progress, "lbl_boardCntProgress", QStringLiteral("0/0"));
    lbl_boardCntProgress->setAlignment(Qt::AlignCenter);
    QFont counter(QStringLiteral("Agency FB"), 9);
    counter.setBold(true);
    lbl_boardCntProgress->setFont(counter);
    progressLayout->addWidget(progressCaption, 0, 0);
    progressLayout->addWidget(lbl_boardCntProgress, 1, 0);
    progressLayout->setRowStretch(0, 1);
    progressLayout->setRowStretch(1, 4);
}

// Centres the figure over the table and lifts it by 150 pixels. With the table at (300, 100) and
// 560 by 600 in size, a 460 by 400 overlay lands at x = 300 + 50 = 350 and y = 100 + 100 - 150 =
// 50. A table narrower than the overlay gives a negative offset, so the figure sticks out equally
// on both sides.
void MySorting::placeStackOverlay()
{
    // The table sits several parents deep, so its corner has to be mapped to page coordinates, in
    // which the overlay moves.
    const QPoint topLeft = stackingTable->mapTo(this, QPoint(0, 0));
    const int x = topLeft.x() + (stackingTable->width() - m_stackOverlay->width()) / 2;
    const int y = topLeft.y() + (stackingTable->height() - m_stackOverlay->height()) / 2 - 150;
    m_stackOverlay->move(x, y);
    // The main window's language pass sets every label of every page to the left.
    m_stackNoLabel->setAlignment(Qt::AlignCenter);
    // Brings the overlay above the splitter, its sibling, which would otherwise be able to cover
    // it.
    m_stackOverlay->raise();
    m_stackOverlay->show();
}

void MySorting::showEvent(QShowEvent *event)
{
    BaseWidget::showEvent(event);
    scanEnter->setFocus();
    if (!CommonConfig::instance()->getBoardSortSetting().IsOpenBoardSort)
        return;
    placeStackOverlay();
    // Loads the sort condition before the table is set up, because the header of column 2 depends
    // on it.
    if (!firstShowDone) {
        firstShowDone = true;
        m_sortConfig = CommonConfig::instance()->getBoardSortSetting();
        m_sortCmd = m_sortConfig.BoardSortCondition;
        clearSortTask();
        setupStackTable();
        sortBoardTree->setFocus();
    }
}

// Flushes as soon as the page is left instead of waiting for the idle timer.
void MySorting::hideEvent(QHideEvent *event)
{
    flushSortRecord();
    BaseWidget::hideEvent(event);
}

// Watches the table and its ancestors below the page. A resize of the table places the figure even
// while it is hidden, and so shows it; a move, or a resize of an ancestor, counts only while the
// figure is visible. The event is passed on to the base class, so the watched widgets still get
// it.
bool MySorting::eventFilter(QObject *watched, QEvent *event)
{
    const bool geometry = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    const bool tableResized = watched == stackingTable && event->type() == QEvent::Resize;
    // The widget type is tested before the cast, since an event filter receives plain QObjects.
    const bool tableMoved = geometry && m_stackOverlay && m_stackOverlay->isVisible() && watched->isWidgetType()
                            && (watched == stackingTable || static_cast<QWidget *>(watched)->isAncestorOf(stackingTable));
    if (tableResized || tableMoved)
        placeStackOverlay();
    return BaseWidget::eventFilter(watched, event);
}

// Gives the stack table its four columns and look. It can run again at any time and must do so
// when m_sortCmd changes, because the third header names what the stacks are grouped by.
void MySorting::setupStackTable()
{
    stackingTable->setSelectionMode(QAbstractItemView::SingleSelection);
    stackingTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    stackingTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stackingTable->horizontalScrollBar()->hide();
    stackingTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stackingTable->verticalHeader()->hide();
    stackingTable->horizontalHeader()->setStretchLastSection(true);
    static const char *const names[] = {QT_TR_NOOP("订单名称"), QT_TR_NOOP("房间名称"), QT_TR_NOOP("柜体名称"),
                                        QT_TR_NOOP("组合柜名")};
    // An index outside 0 to 3 leaves the header blank instead of reading past the array; 1 gives
    // the room name.
    const QString nameHeader = m_sortCmd >= 0 && m_sortCmd < 4 ? tr(names[m_sortCmd]) : QString();
    // The columns must exist before widths and resize modes are set on them. Columns 1 and 2 start
    // at 200 pixels, while 0 and 3 share what is left.
    stackingTable->setColumnCount(4);
    stackingTable->setHorizontalHeaderLabels({tr("堆垛"), tr("订单"), nameHeader, tr("进度")});
    stackingTable->setColumnWidth(1, 200);
    stackingTable->setColumnWidth(2, 200);
    stackingTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    stackingTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    UICommonFunction::setTableWidgetStyle(stackingTable, QString());
}

// Returns the page to the state without a task. The flush comes first, while the journal and the
// record are still there to be used.
void MySorting::clearSortTask()
{
    flushSortRecord();
    m_journal.reset();
    m_record = SortRecord();
    // The tree owns the panel tables set into its rows and deletes them here, so m_orderTables is
    // emptied in the same pass.
    sortBoardTree->clear();
    stackingTable->clear();
    stackingTable->setRowCount(0);
    stackingTable->setColumnCount(0);
    m_taskPath.clear();
    m_sourceFiles.clear();
    m_orders.clear();
    m_orderTables.clear();
    m_stacks.clear();
    m_panelShapes.clear();
    m_panelCrafts.clear();
    m_panelProduceNos.clear();
    m_panelRemaining.clear();
    m_cabinetsByOrder.clear();
    m_importedCabinets.clear();
    m_scanIndex.clear();
    m_sortedCount = 0;
    m_totalCount = 0;
    // This blanks the counters instead of setting them to 0; updateSortCounters fills them in
    // again after an import.
    for (QLabel *l : {lbl_sortBoardTotal, lbl_sortedBoardTotal, lbl_waitSortBoardTotal, lbl_orderNum, lbl_orderName,
                      lbl_boardName, lbl_material, lbl_boardSize, lbl_cabName, lbl_roomName, m_stackNoLabel,
                      lbl_boardCntProgress}) {
        l->clear();
        l->setToolTip(QString());
    }
    // The drawing receives a bare pointer, so the member keeps the empty panel alive. m_shownPanel
    // is released only after the drawing has been given this one instead.
    m_blankPanel = QSharedPointer<CPanel>::create();
    panelView->setPanel(m_blankPanel.data(), true, true, true);
    m_shownPanel.reset();
}

// Logs and shows m_errorText, which the caller must have set beforehand.
void MySorting::failBox(const QString &title)
{
    qCWarning(lcSorting).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
    showMessageBox(this, title, m_errorText);
}

// Makes sure m_sortCmd is a valid index for m_sortTaskBuilders. A negative value means the setting
// has not been read yet, as when orders arrive before the page was first shown. A stored value
// such as 5 is refused with a box and stays in m_sortCmd, so later imports are refused too until
// the setting is read again.
bool MySorting::readSortCondition()
{
    if (m_sortCmd < 0) {
        m_sortConfig = CommonConfig::instance()->getBoardSortSetting();
        m_sortCmd = m_sortConfig.BoardSortCondition;
        setupStackTable();
    }
    if (m_sortCmd < 0 || m_sortCmd > 3) {
        m_errorText = tr("分拣条件%1无效，请在设置中选择订单、房间、柜体或组合柜。").arg(m_sortCmd);
        failBox(tr("错误"));
        return false;
    }
    return true;
}

// Files the cabinets under their order number and skips null ones and those without panels. It can
// refuse after some have already been added, so the caller has to restore m_cabinetsByOrder on
// false.
bool MySorting::collectCabinetsByOrder(const SortCabinetList &cabinets)
{
    for (const QSharedPointer<CCabinet> &cabinet : cabinets) {
        if (!cabinet || cabinet->get_Panels().isEmpty())
            continue;
        const QString orderNo = cabinet->get_OrderNo();
        if (orderNo.isEmpty()) {
            m_errorText = tr("柜体没有订单号信息，取消本次订单导入！");
            return false;
        }
        // Stores a new cabinet object, so m_cabinetsByOrder and m_importedCabinets do not share
        // the same ones.
        m_cabinetsByOrder[orderNo].append(QSharedPointer<CCabinet>::create(*cabinet));
        velmor::yieldPoint();
    }
    if (m_cabinetsByOrder.isEmpty()) {
        m_errorText = tr("导入的订单没有符合分拣条件的柜体或板件.");
        return false;
    }
    return true;
}

// Builds one order with the builder for the current condition, or restores the state from before
// the call. The order nodes, m_orders and m_scanIndex are not part of that state, so a builder may
// call addOrderNode only once it can no longer fail.
bool MySorting::buildOrder(const QString &orderNo)
{
    qCInfo(lcSorting).noquote() << tr("开始导入订单%1的信息！").arg(velmor::forLog(orderNo));
    // What the order may leave behind if it is refused.
    const int rows = stackingTable->rowCount();
    const int stacks = m_stacks.size();
    const int total = m_totalCount;
    const auto shapes = m_panelShapes;
    const auto crafts = m_panelCrafts;
    const auto produceNos = m_panelProduceNos;
    const auto remaining = m_panelRemaining;
    // Counts the order's panels up front so that the maps can grow once instead of repeatedly
    // during the build.
    int panels = 0;
    for (const QSharedPointer<CCabinet> &cabinet : qAsConst(m_cabinetsByOrder[orderNo]))
        panels += cabinet->get_Panels().size();
    for (auto *map : {&m_panelCrafts, &m_panelProduceNos})
        map->reserve(map->size() + panels);
    m_panelShapes.reserve(m_panelShapes.size() + panels);
    m_panelRemaining.reserve(m_panelRemaining.size() + panels);
    if (!(this->*m_sortTaskBuilders[m_sortCmd])(m_cabinetsByOrder[orderNo])) {
        // A refused order leaves nothing: a kept empty stack would shift every later number.
        stackingTable->setRowCount(rows);
        // New stacks are at the end, so trimming is enough: with 5 stacks before and 2 added by
        // the refused order, 7 go back to 5, matching the row count set above.
        while (m_stacks.size() > stacks)
            m_stacks.removeLast();
        m_totalCount = total;
        m_panelShapes = shapes;
        m_panelCrafts = crafts;
        m_panelProduceNos = produceNos;
        m_panelRemaining = remaining;
        return false;
    }
    qCInfo(lcSorting).noquote() << tr("导入订单%1的信息成功！").arg(velmor::forLog(orderNo));
    return true;
}

// Builds the orders of the sequence that are new, skipping those held before and those the files
// did not contain. With A held and the sequence A, B, C, D, a refusal of C keeps A and B and drops
// C and D.
bool MySorting::buildNewOrders(const QStringList &sequence, const QStringList &heldBefore)
{
    for (int i = 0; i < sequence.size(); ++i) {
        const QString &orderNo = sequence.at(i);
        if (heldBefore.contains(orderNo) || !m_cabinetsByOrder.contains(orderNo))
            continue;
        if (!buildOrder(orderNo)) {
            // The orders not built leave the task, so a corrected file can come in again.
            for (int j = i; j < sequence.size(); ++j) {
                if (!heldBefore.contains(sequence.at(j)))
                    m_cabinetsByOrder.remove(sequence.at(j));
            }
            // With no order held before, the import was the whole task, so a refusal clears
            // everything, including orders already built in this run.
            if (heldBefore.isEmpty()) {
                clearSortTask();
                setupStackTable();
                sortBoardTree->setFocus();
            }
            return false;
        }
    }
    return true;
}

// Reads the files, checks them, files the cabinets by order and builds the new orders. True means
// every step succeeded. Both callers run readSortCondition first, because buildOrder uses
// m_sortCmd as an index without checking it.
bool MySorting::importCabinets(const QStringList &files, bool checkCabinets, const QStringList &sequence)
{
    // A whole order: in slices, with scans held until the task is complete.
    const SlicedLoad load;
    // The file reader adds to the text it is given: an earlier action's must not stand in this one's.
    m_errorText.clear();
    SortCabinetList cabinets;
    if (!importOrderFiles(files, cabinets, m_errorText)) {
        failBox(tr("错误"));
        return false;
    }
    if (cabinets.isEmpty()) {
        m_errorText = tr("导入订单没有带板件的柜体，取消本次订单导入！");
        failBox(tr("错误"));
        return false;
    }
    // Without checkCabinets the loop runs over an empty list. With it, an order already held
    // refuses the import before anything has been stored.
    for (const QSharedPointer<CCabinet> &cabinet : checkCabinets ? cabinets : SortCabinetList()) {
        const QString orderNo = cabinet->get_OrderNo();
        if (orderNo.isEmpty()) {
            m_errorText = tr("柜体没有订单号信息，取消本次订单导入！");
            failBox(tr("提示"));
            return false;
        }
        if (m_cabinetsByOrder.contains(orderNo)) {
            m_errorText = tr("存在已导入的%1订单，取消本次订单导入！").arg(orderNo);
            failBox(tr("提示"));
            return false;
        }
    }
    // Taken before the new cabinets are filed, since afterwards the keys no longer tell old orders
    // from new ones.
    const QStringList heldBefore = m_cabinetsByOrder.keys();
    const auto collectedBefore = m_cabinetsByOrder;
    if (!collectCabinetsByOrder(cabinets)) {
        m_cabinetsByOrder = collectedBefore; // nothing of a refused import stays
        failBox(tr("错误"));
        return false;
    }
    m_importedCabinets += cabinets;
    m_sourceFiles += files;
    // An empty sequence means the key order of the map, held orders included; buildNewOrders skips
    // those.
    return buildNewOrders(sequence.isEmpty() ? QStringList(m_cabinetsByOrder.keys()) : sequence, heldBefore);
}

void MySorting::btn_importSort_clicked()
{
    // A task path marks a task that may not be extended; orders imported without one can still be
    // added to.
    if (!m_taskPath.isEmpty()) {
        showToast(this, tr("警告"), tr("已经存在分拣任务，不允许追加导入。"));
        return;
    }
    // The import can process events while it runs in slices, so the button's clicks are muted
    // until this function returns, by whichever path.
    const QSignalBlocker blocker(btn_importSort);
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("导入拆单文件"), QStringLiteral("."),
        tr("Velmor数据格式文件(*.xml);;EXCEL文件(*.xlsx *.xls *.csv *.pnx);;所有支持格式(*.xml *.xlsx *.xls *.csv *.pnx)"));
    if (files.isEmpty())
        return;
    if (!readSortCondition())
        return;
    importCabinets(files, true, {});
    // Refreshed whatever the result: a refused import may have kept some orders or blanked the
    // labels through clearSortTask.
    updateSortCounters();
}

// Imports orders handed over by another part of the program. Orders already held are dropped
// together with their files instead of refusing the whole batch: with 123 held and 123 and 456
// offered, only the files outside folder 123 go on.
void MySorting::slot_sortCrmOrderXmls(QStringList filePaths, QStringList orderList)
{
    if (!m_taskPath.isEmpty()) {
        showToast(this, tr("警告"), tr("已经存在分拣任务，不允许追加导入。"));
        return;
    }
    if (filePaths.isEmpty())
        return;
    const QSignalBlocker blocker(btn_importSort);
    // Both loops run backwards, so removing an entry does not shift those still to be visited.
    for (int i = orderList.size() - 1; i >= 0; --i) {
        const QString orderNo = orderList.at(i);
        if (!m_cabinetsByOrder.contains(orderNo))
            continue;
        // A file belongs to an order when its folder is named after it ("123" is not "1234").
        for (int j = filePaths.size() - 1; j >= 0; --j) {
            if (QFileInfo(filePaths.at(j)).absoluteDir().dirName() == orderNo)
                filePaths.removeAt(j);
        }
        orderList.removeAt(i);
    }
    if (filePaths.isEmpty() || orderList.isEmpty())
        return;
    if (!readSortCondition())
        return;
    // No check for orders already held, because their files were taken out above.
    importCabinets(filePaths, false, {});
    updateSortCounters();
}

// Ignores the argument and reads the stored setting, which must therefore be saved before the
// signal is sent. The running task goes, since its stacks were grouped by the old condition.
void MySorting::slot_sortCmdChange(int)
{
    m_sortConfig = CommonConfig::instance()->getBoardSortSetting();
    m_sortCmd = m_sortConfig.BoardSortCondition;
    clearSortTask();
    setupStackTable();
    sortBoardTree->setFocus();
}

void MySorting::switchTask()
{
    // Asks only while the sorted and total counts differ, so a finished or empty task is cleared
    // at once. Any answer other than 0x4000 keeps the task.
    if (m_sortedCount != m_totalCount
        && showMessageBox(this, tr("询问？"), tr("请确认是否继续切换任务(分拣记录不会删除)"), 0x400, 0, true) != 0x4000)
        return;
    clearSortTask();
    setupStackTable();
    sortBoardTree->setFocus();
    qCInfo(lcSorting).noquote() << tr("切换任务");
}

// Adds a row whose first cell shows the stack number, one above the row index. The other cells get
// empty items because updateStackRow writes to them without a null check.
void MySorting::insertStackRow(int row)
{
    stackingTable->insertRow(row);
    for (int c = 0; c < 4; ++c) {
        auto *item = new QTableWidgetItem(c == 0 ? QString::number(row + 1) : QString());
        item->setTextAlignment(Qt::AlignCenter);
        stackingTable->setItem(row, c, item);
    }
}

// Registers a built order in m_orders, the scan index and the tree. No panels or no first cabinet
// means nothing is added at all.
void MySorting::addOrderNode(int lastStackNo, const QList<SortPanelPtr> &panels, int totalCount,
                             const QSharedPointer<CCabinet> &firstCabinet)
{
    if (panels.isEmpty() || !firstCabinet)
        return;
    auto order = QSharedPointer<SortOrderInfo>::create();
    order->lastStackNo = lastStackNo;
    order->num = totalCount;
    order->orderNo = firstCabinet->get_OrderNo();
    order->roomName = firstCabinet->get_RoomName();
    order->orderName = firstCabinet->get_OrderName();
    order->panels = panels;
    m_orders.append(order);
    m_scanIndex.reserve(m_scanIndex.size() + panels.size());
    const int orderIndex = m_orders.size() - 1;
    for (const SortPanelPtr &panel : panels) {
        // Keeps one hit per order for an ID. Order indexes only grow, so checking the last hit is
        // enough: an ID twice in order 0 and once in order 1 yields two hits, the first pointing
        // to the first panel of order 0.
        ScanHits &hits = m_scanIndex[panel->ID];
        if (hits.isEmpty() || hits.last().order != orderIndex)
            hits.append(ScanHit{orderIndex, panel});
    }
    // One top-level node is added for each entry in m_orders, so both share an index;
    // updateStackRow depends on that.
    auto *node = new QTreeWidgetItem(sortBoardTree);
    node->setText(0, order->orderNo + QLatin1Char('/') + order->orderName + QStringLiteral("        0/")
                         + QString::number(totalCount));
    auto *child = new QTreeWidgetItem(node);
    auto *table = new SortTableCtrl(this);
    connect(table, &SortTableCtrl::on_selected_boardID, this, &MySorting::selectBoardChanged);
    m_orderTables.append(table);
    table->setPanels(panels);
    // Hands the table over to the tree, which deletes it when the tree is cleared.
    sortBoardTree->setItemWidget(child, 0, table);
}

// Writes a stack's progress to the table and the order's progress to the tree. The stack number
// counts from 1, so 3 means row 2; a number without a row skips the table but still updates the
// tree. The tree text uses the order's own sortedNum, which must be up to date before the call.
void MySorting::updateStackRow(int stackNo, const QString &orderNo, const QString &name, int sortedNum, int num)
{
    const int row = stackNo - 1;
    if (row >= 0 && row < stackingTable->rowCount()) {
        stackingTable->item(row, 1)->setText(orderNo);
        stackingTable->item(row, 2)->setText(name);
        stackingTable->item(row, 3)->setText(QString::number(sortedNum) + QLatin1Char('/') + QString::number(num));
        // A complete stack is greyed out by disabling its cells.
        if (sortedNum == num) {
            for (int c = 0; c < 4; ++c) {
                QTableWidgetItem *item = stackingTable->item(row, c);
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            }
        }
    }
    for (int i = 0; i < m_orders.size() && i < sortBoardTree->topLevelItemCount(); ++i) {
        const SortOrderInfo &order = *m_orders.at(i);
        if (order.orderNo == orderNo) {
            sortBoardTree->topLevelItem(i)->setText(0, order.orderNo + QLatin1Char('/') + order.orderName
                                                           + QStringLiteral("  (") + QString::number(order.sortedNum)
                                                           + QLatin1Char('/') + QString::number(order.num)
                                                           + QLatin1Char(')'));
        }
    }
}

// Derives all four labels from the two counts: 5 sorted of 12 shows "5/12", 12, 5 and 7 still
// waiting. It has to be called after either count changes.
void MySorting::updateSortCounters()
{
    lbl_boardCntProgress->setText(QString::number(m_sortedCount) + QLatin1Char('/') + QString::number(m_totalCount));
    lbl_sortBoardTotal->setText(QString::number(m_totalCount));
    lbl_sortedBoardTotal->setText(QString::number(m_sortedCount));
    lbl_waitSortBoardTotal->setText(QString::number(m_totalCount - m_sortedCount));
}
