/*
 * Builds the order page's form from tables of names and sets it going for one back end, chosen by
 * the configured system type. The constructor builds three tabs, takes two out again and queues
 * the first cloud search; the other two back ends queue theirs from showEvent. Queued searches
 * wait for the event loop and an idle page, and a shared flag lets an operator's search replace
 * one still waiting. The paging helpers tie the page box's range to the record count of the last
 * answer. Re-download requests arrive as application events and end in the same order download as
 * the cloud tab's button.
 */
#include "MyOrderManager2.h"

#include "CancelableProgress.h"
#include "CommonConfig.h"
#include "OrderDataCache.h"
#include "OrderFolders.h"
#include "PageRequestGuard.h"
#include "PageUtil.h"
#include "QCustomComboBox.h"
#include "QEventProcess.h"
#include "ToastTipWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItem>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// Object names and texts of one tab's controls; null names stand for controls the tab lacks.
struct MyOrderManager2::TabNames
{
    // The tables in setupForm fill these fields by position, so a field added or moved here must
    // be added or moved in each of them.
    const char *page;
    const char *beginLabel, *beginText, *begin;
    const char *endLabel, *endText, *end;
    const char *fieldLabel, *field, *text;
    // buildTab tests state alone: when it is null, stateLabel is not read and the tab gets neither
    // label nor box.
    const char *stateLabel, *state;
    const char *log;
    const char *query, *reset, *download, *sort;
    const char *table;
    const char *pageCount, *pageCountText;
    const char *first, *pre, *pageIndex, *next, *last, *pageSize;
    bool handCursors; // search and download buttons too
};

namespace {

// Has to equal the class name, because tr() in this class looks its texts up under that context.
const char *const context = "MyOrderManager2";

// Translates a text that comes from a TabNames table, giving the same result as tr() would inside
// the class.
QString trForm(const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

MyOrderManager2::MyOrderManager2(QWidget *parent) : BaseWidget(parent)
{
    // Both texts double as the state itself: setDownloadState writes them into the cell and
    // importOrdersForSort compares the cell with m_strNotDownloaded. They must be set before the
    // first row is made.
    m_strDownloaded = tr("已下载");
    m_strNotDownloaded = tr("未下载");
    setupForm();
    // Runs before the first search is queued, so the download states shown in the list are read
    // from the folders after it.
    orderfolders::recoverInterruptedDownloads();

    m_systemType = CommonConfig::instance()->getSystemConfig();
    // 0 keeps the cloud tab, 1 the order platform, and any other value falls through to MES; the
    // branches below split the same way.
    QWidget *kept = m_systemType == 0 ? m_cloud.page : m_systemType == 1 ? m_orderSys.page : m_mes.page;
    // removeTab does not delete the page, so the controls of the two dropped tabs still exist and
    // their pointers in OrderTab stay valid, here and in showEvent.
    for (QWidget *page : {m_cloud.page, m_orderSys.page, m_mes.page})
        if (page != kept)
            tabWidget->removeTab(tabWidget->indexOf(page));
    tabWidget->setCurrentIndex(0);
    setComboBoxesListView(this);

    // Return in a search field must search only, never press a download button.
    for (const OrderTab *tab : {&m_cloud, &m_orderSys, &m_mes})
        for (QPushButton *b : tab->page->findChildren<QPushButton *>())
            b->setAutoDefault(false);

    // Default buttons are set after the loop above has switched autoDefault off, so the download
    // button is the one default that remains on the tab.
    if (m_systemType == 0) {
        m_cloud.download->setDefault(true);
        initCloudTab();
        {
            // initCloudTab has already connected this box to a search. Without the blocker the
            // preselection would send a request at once, from inside the constructor.
            const QSignalBlocker quiet(m_cloud.state);
            m_cloud.state->setCurrentIndex(1);
        }
        // The blocked signal would have set this, so it is done by hand: index 1 (生产中) gives
        // status 3.
        m_cloudOrderState = convertToOrderStatus(1);
        searchWhenIdle([this] { slotSearchCloudOrder(); });
        connect(m_cloud.sort, &QPushButton::clicked, this, &MyOrderManager2::importOrdersForSort);
        connect(m_cloud.log, &QPushButton::clicked, this, &MyOrderManager2::slotSearchOrdersOperateLog);
    } else if (m_systemType == 1) {
        m_orderSys.download->setDefault(true);
        connect(m_orderSys.sort, &QPushButton::clicked, this, &MyOrderManager2::importCloudOrdersForSort);
    } else {
        m_mes.download->setDefault(true);
        InitMesSystem();
        connect(m_mes.sort, &QPushButton::clicked, this, &MyOrderManager2::importMesOrdersForSort);
        connect(m_mes.log, &QPushButton::clicked, this, &MyOrderManager2::slotSearchSorvelOrdersOperateLog);
    }
    tabWidget->tabBar()->hide();
}

MyOrderManager2::~MyOrderManager2() = default;

void MyOrderManager2::setupForm()
{
    setObjectName(QStringLiteral("MyOrderManager2"));
    resize(1164, 491);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(tabWidget, 0, 0);

    // Entries follow the field order of TabNames; nullptr marks a control that the tab does not
    // get, such as the order state in the next two tables.
    static const TabNames cloud{"tab", "label_2", "开始日期", "dateEdit_begin", "label_3", "结束日期", "dateEdit_end",
                                "label_4", "selectBox", "selectLineEdit", "label_8", "combo_OrderSta",
                                "btn_queryOrdersLog", "btnQuery", "resetBtn", "btn_download", "btnOrderSort",
                                "tableView__Cloud", "label_PageCount", "共1条", "btn_first", "btn_pre",
                                "spinBox_PageIndex", "btn_next", "btn_end", "combo_PageSize", true};
    static const TabNames orderSys{"tab_2", "label", "开始日期", "ordersystem_begindate", "label_13", "结束日期",
                                   "ordersystem_enddate", "label_14", "orderSys_queryCbx", "orderSys_queryValue",
                                   nullptr, nullptr, nullptr, "ordersystem_Query", nullptr, "ordersystem_Download",
                                   "ordersystem_orderSort", "ordersystem_table", "ordersystem_PageCount", "共1页",
                                   "ordersystem_first", "ordersystem_pre", "ordersystem_PageIndex", "ordersystem_next",
                                   "ordersystem_end", "ordersystem_PageSize", false};
    static const TabNames mes{"tab_3", "label_5", "下单开始日期", "dateEdit_begin_mes", "label_6", "下单结束日期",
                              "dateEdit_end_mes", "label_7", "mesSys_queryCbx", "mesSys_queryValue", nullptr, nullptr,
                              "btn_querySorvelOrdersLog", "btnQuery_mes", "resetBtn_mes", "btn_download_mes",
                              "btnOrderSort_mes", "tableView__Cloud_mes", "label_PageCount_mes", "共1页",
                              "btn_first_mes", "btn_pre_mes", "spinBox_PageIndex_mes", "btn_next_mes", "btn_end_mes",
                              "combo_PageSize_mes", true};
    m_cloud = buildTab(cloud);
    m_orderSys = buildTab(orderSys);
    m_mes = buildTab(mes);
    m_orderSys.field->addItems({tr("订单编号"), tr("批次号"), tr("订单名称"), tr("自定义单号"), tr("客户名称")});
    // Connects on_btn_download_clicked to the button named "btn_download". It finds children by
    // object name, so it must run after the tabs are built, and renaming either the button or the
    // slot would silently cut the connection.
    QMetaObject::connectSlotsByName(this);
}

// Builds one tab and returns pointers to its controls by role. The struct owns nothing: the
// controls are children of the page, which belongs to the tab widget. Roles whose name is null in
// the table keep their nullptr, so code shared between tabs must not assume state, log or reset.
MyOrderManager2::OrderTab MyOrderManager2::buildTab(const TabNames &n)
{
    OrderTab t;
    t.page = new QWidget();
    t.page->setObjectName(QLatin1String(n.page));
    tabWidget->addTab(t.page, tr("云端下载"));
    auto *column = new QVBoxLayout(t.page);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);

    // The three helpers read t.page when called, so the page has to exist before the first of them
    // is used.
    const auto label = [&t](const char *name, const char *text) {
        auto *l = new QLabel(trForm(text), t.page);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto button = [&t](const char *name, const char *text) {
        auto *b = new QPushButton(trForm(text), t.page);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const auto date = [&t](const char *name) {
        auto *d = new QDateEdit(t.page);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        // Dates read the same in every UI language, not as the C locale's "16 Sep 2026".
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };

    auto *filters = new QHBoxLayout();
    filters->addWidget(label(n.beginLabel, n.beginText));
    filters->addWidget(t.begin = date(n.begin));
    filters->addWidget(label(n.endLabel, n.endText));
    filters->addWidget(t.end = date(n.end));
    filters->addWidget(label(n.fieldLabel, "筛选项"));
    t.field = new QCustomComboBox(t.page);
    t.field->setObjectName(QLatin1String(n.field));
    filters->addWidget(t.field);
    t.text = new QLineEdit(t.page);
    t.text->setObjectName(QLatin1String(n.text));
    t.text->setMinimumWidth(150);
    keepCodeWidth(t.text);
    filters->addWidget(t.text);
    if (n.state) {
        filters->addWidget(label(n.stateLabel, "订单状态"));
        t.state = new QCustomComboBox(t.page);
        t.state->setObjectName(QLatin1String(n.state));
        filters->addWidget(t.state);
    }
    if (n.log)
        filters->addWidget(t.log = button(n.log, "查询选中订单日志"));
    filters->addStretch();
    filters->addWidget(t.query = button(n.query, "查询"));
    if (n.reset)
        filters->addWidget(t.reset = button(n.reset, "重置"));
    filters->addWidget(t.download = button(n.download, "下载"));
    filters->addWidget(t.sort = button(n.sort, "订单分拣"));
    if (n.handCursors)
        for (QPushButton *b : {t.query, t.download})
            b->setCursor(Qt::PointingHandCursor);
    // The stretch factors 1, 12 and 1 give the table nearly all of the height.
    column->addLayout(filters, 1);

    t.table = new QTableView(t.page);
    t.table->setObjectName(QLatin1String(n.table));
    column->addWidget(t.table, 12);

    auto *paging = new QHBoxLayout();
    paging->setSpacing(12);
    paging->setContentsMargins(0, 0, 0, 0);
    paging->addStretch();
    t.pageCount = label(n.pageCount, n.pageCountText);
    t.pageCount->setAlignment(Qt::AlignCenter);
    paging->addWidget(t.pageCount);
    paging->addWidget(t.first = button(n.first, "首页"));
    paging->addWidget(t.pre = button(n.pre, "<"));
    t.pageIndex = new QSpinBox(t.page);
    t.pageIndex->setObjectName(QLatin1String(n.pageIndex));
    // Until an answer arrives there is just page 1; showRecordCount raises the maximum. A value
    // set outside the range is clamped to it.
    t.pageIndex->setRange(1, 1);
    t.pageIndex->setValue(1);
    t.pageIndex->setAlignment(Qt::AlignCenter);
    paging->addWidget(t.pageIndex);
    paging->addWidget(t.next = button(n.next, ">"));
    paging->addWidget(t.last = button(n.last, "尾页"));
    for (QPushButton *b : {t.first, t.pre, t.next, t.last}) {
        b->setProperty("SelectedTypeBtn", true);
        b->setCursor(Qt::PointingHandCursor);
    }
    t.pageSize = new QComboBox(t.page);
    t.pageSize->setObjectName(QLatin1String(n.pageSize));
    t.pageSize->setEditable(false);
    // pageSizeOf maps these entries by index, so their order and its numbers have to change
    // together.
    t.pageSize->addItems({tr("20条/页"), tr("50条/页"), tr("100条/页")});
    paging->addWidget(t.pageSize);
    column->addLayout(paging, 1);
    return t;
}

// The number comes from the index and not from the translated text: 0 is 20 rows, 1 is 50, and
// anything else is 100.
int MyOrderManager2::pageSizeOf(const QComboBox *box)
{
    const int index = box->currentIndex();
    return index == 0 ? 20 : index == 1 ? 50 : 100;
}

// The column count follows the header list, so adding a header adds a column. An empty string
// gives an untitled column, but a null entry is not allowed because its first character is read.
QStandardItemModel *MyOrderManager2::newOrderModel(QObject *parent, const QList<const char *> &headers,
                                                  QCheckBox *selectAll)
{
    auto *model = new QStandardItemModel(parent);
    model->setColumnCount(headers.size());
    for (int c = 0; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, *headers.at(c) ? tr(headers.at(c)) : QString(), Qt::EditRole);
    // New rows start unticked, so the header box has to as well. Blocking its signals keeps this
    // reset from counting as a click on it.
    const QSignalBlocker quiet(selectAll);
    selectAll->setChecked(false);
    return model;
}

// The item has no owner until it is appended to a model. With an empty key the role stays unset
// and reads back as an invalid QVariant.
QStandardItem *MyOrderManager2::newTickItem(const QString &key)
{
    auto *tick = new QStandardItem();
    tick->setCheckable(true);
    tick->setCheckState(Qt::Unchecked);
    tick->setTextAlignment(Qt::AlignCenter);
    if (!key.isEmpty())
        tick->setData(key, Qt::UserRole + 1);
    return tick;
}

void MyOrderManager2::setOrderTableBehaviour(QTableView *table, bool movableSections)
{
    table->horizontalHeader()->setSectionsMovable(movableSections);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
}

// With a range of 1 to 5, page 1 enables next and last only, page 3 enables all four, and page 5
// first and previous only. With a single page all four are off.
void MyOrderManager2::enablePaging(const OrderTab &tab, int shownPage)
{
    tab.first->setEnabled(shownPage > tab.pageIndex->minimum());
    tab.pre->setEnabled(shownPage > tab.pageIndex->minimum());
    tab.next->setEnabled(shownPage < tab.pageIndex->maximum());
    tab.last->setEnabled(shownPage < tab.pageIndex->maximum());
}

// Lowering the maximum can move the page box, which on the cloud tab runs a nested search before
// setMaximum returns. If page 5 was asked for and just 3 pages are left, the box jumps to 3, that
// page is searched, and the result here is false.
bool MyOrderManager2::showRecordCount(const OrderTab &tab, int records, int pageSize, int shownPage)
{
    tab.pageIndex->setMaximum(pageCountOf(records, pageSize));
    tab.pageCount->setText(tr("共 ") + QString::number(records) + tr(" 条"));
    // The nested search has already set the buttons for its own page; setting them again for the
    // old one would undo that.
    if (tab.pageIndex->value() != shownPage)
        return false;
    enablePaging(tab, shownPage);
    return true;
}

void MyOrderManager2::clearOrderCache()
{
    OrderDataCache &cache = OrderDataCache::instance();
    cache.clearThirdMap();
    cache.clearFirstMap();
    cache.clearSecondMap();
}

// Text and colour are set together, blue for downloaded and red for not. Change the state through
// here, since other code reads it back from the text.
void MyOrderManager2::setDownloadState(QStandardItem *item, bool downloaded)
{
    item->setText(downloaded ? m_strDownloaded : m_strNotDownloaded);
    item->setForeground(downloaded ? QColor(23, 143, 255) : QColor(255, 62, 23));
}

void MyOrderManager2::showEvent(QShowEvent *event)
{
    BaseWidget::showEvent(event);
    const bool sorting = CommonConfig::instance()->getBoardSortSetting().IsOpenBoardSort;
    m_cloud.sort->setVisible(sorting);
    m_orderSys.sort->setVisible(sorting);
    // Once per process: the order-platform and MES branches share it.
    static bool firstShowHandled = false;
    // The page paints first: its requests run once the action that showed it has returned.
    if (m_systemType == 0) {
        // On the first show the list may not be loaded yet; the refresh then finds no model and
        // returns, and the search refreshes the states itself once its rows are in.
        runWhenIdle([this] { refreshCloudDownloadStates(); });
    } else if (m_systemType == 1) {
        // InitOrderSystem runs at once and the search is only queued, so the tab is set up before
        // its first request.
        if (!firstShowHandled) {
            InitOrderSystem();
            searchWhenIdle([this] { slotSearchOrderSystem(); });
            firstShowHandled = true;
        }
        runWhenIdle([this] { RefreshDownloadState_CloudOrder(); });
    } else {
        if (!firstShowHandled) {
            searchWhenIdle([this] { GetMesOrderSystem(); });
            firstShowHandled = true;
        }
        RefreshDownloadState_MesOrder();
    }
}

// The page is the context object of the timer, so a page destroyed before the timer fires drops
// the call instead of running it on a dead object.
void MyOrderManager2::runWhenIdle(std::function<void()> run)
{
    // Never inside the window's construction or the action that showed the page: from the
    // event loop, once no page action runs.
    QTimer::singleShot(0, this, [this, run = std::move(run)] { PageRequestGuard::instance()->whenIdle(this, run); });
}

// The flag is raised now and checked when the turn comes. slotSearchCloudOrder clears it on entry,
// so if the operator searches in between, the queued run finds it false and sends nothing.
void MyOrderManager2::searchWhenIdle(std::function<void()> search)
{
    m_firstSearchPending = true;
    runWhenIdle([this, search = std::move(search)] {
        // A search that the operator started meanwhile has taken its place.
        if (!std::exchange(m_firstSearchPending, false))
            return;
        // Declared before the progress box and so released after it: the guard covers the box for
        // its whole life.
        const PageRequestGuard::Scope guarded;
        CancelableProgress progress(0, tr("获取订单列表信息……"), tr("加载进度"));
        search();
    });
}

// Handles a re-download request posted to the application object and passes everything else on to
// the base class. Returning true consumes the event, on failure as well as on success.
bool MyOrderManager2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != QCoreApplication::instance() || event->type() != ReloadEvent || m_systemType == 1)
        return BaseWidget::eventFilter(watched, event);
    const QVariantList params = velmor::topEventParams();
    // value() on a list that is too short gives an empty number and a false flag rather than
    // failing.
    const QString orderNo = params.value(0).toString();
    const bool force = params.value(1).toBool();
    QString error;
    bool reDownloaded = false;
    downloadCloudOrder(orderNo, error, reDownloaded, force);
    // An error is shown to the operator and leaves "ReturnParams" untouched, so the property is
    // set to true here only after a download without an error.
    if (!error.isEmpty()) {
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), error);
        return true;
    }
    // The toast needs a folder that was there before and a forced download; a first download or
    // files already present pass without it.
    if (reDownloaded)
        showToast(this, tr("成功"), tr("订单[%1]数据已重新下载！").arg(orderNo));
    QCoreApplication::instance()->setProperty("ReturnParams", true);
    return true;
}
