/*
 * Builds a dialog for finding orders page by page and ticking the wanted ones, while a subclass
 * supplies the search itself. The constructor creates the widgets but connects no search trigger;
 * connectSearchTriggers does that later. A search can take its filters from readInputs, show its
 * result through rebuildTable and then bring the paging row in line through updatePaging. The
 * ticks live only in the table's current model, so a rebuild drops them. The base OK action copies
 * the ticked rows into the shared OrderDataCache before the dialog is accepted.
 */
#include "OrderPickerDialog.h"

#include "OrderDataCache.h"
#include "PageUtil.h"
#include "QCustomComboBox.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "common/LogText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Indexed by the position in combo_PageSize, whose entries setupForm adds in this same order.
// Adding a size means changing this table, the entries there and the bound in readInputs together.
const int pageSizes[] = {20, 50, 100};

// A push button inside a QDialog is auto-default unless told otherwise, and a focused auto-default
// button clicks itself on Return before keyPressEvent of the dialog sees the key. A button created
// without this helper would react to Return again.
QPushButton *button(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // Return never presses a button of a picker: a scanner ends every code with it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel *label(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

} // namespace

// The order of the calls matters: setupForm creates the title layout, the frame, the table and the
// page-size box, which initTitleBar and setupTableBehaviour then use.
OrderPickerDialog::OrderPickerDialog(QWidget *parent, const QString &objectName, const QSize &size,
                                     const QString &stateLabelName, const RecordColumns &recordColumns)
    : MyDialog(parent), m_recordColumns(recordColumns)
{
    setObjectName(objectName);
    resize(size);
    setupForm(stateLabelName);
    initTitleBar(m_titleLayout, frameBg, false);
    setupTableBehaviour();
}

OrderPickerDialog::~OrderPickerDialog() = default;

void OrderPickerDialog::setupForm(const QString &stateLabelName)
{
    // While the base constructor runs, metaObject() still yields OrderPickerDialog, so the form
    // texts are looked up in that context. The same call in methods that run after construction
    // yields the subclass's name.
    const char *context = metaObject()->className();
    const auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    setWindowTitle(tr("创建出库单"));

    auto *outer = new QVBoxLayout(this);
    frameBg = new QFrame(this);
    frameBg->setObjectName(QStringLiteral("frameBg"));
    outer->addWidget(frameBg);
    auto *column = new QVBoxLayout(frameBg);
    m_titleLayout = new QHBoxLayout();
    m_titleLayout->setObjectName(QStringLiteral("m_titleLayout"));
    column->addLayout(m_titleLayout);

    auto *search = new QHBoxLayout();
    search->setObjectName(QStringLiteral("horizontalLayout_search"));
    search->addWidget(label(QStringLiteral("label_2"), tr("开始日期"), frameBg));
    dateEdit_begin = new QDateEdit(frameBg);
    dateEdit_begin->setObjectName(QStringLiteral("dateEdit_begin"));
    dateEdit_begin->setCalendarPopup(true);
    // Dates read the same in every UI language, not as the C locale's "16 Sep 2026".
    dateEdit_begin->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit_begin->setCurrentSection(QDateTimeEdit::DaySection);
    search->addWidget(dateEdit_begin);
    search->addWidget(label(QStringLiteral("label_3"), tr("结束日期"), frameBg));
    dateEdit_end = new QDateEdit(frameBg);
    dateEdit_end->setObjectName(QStringLiteral("dateEdit_end"));
    dateEdit_end->setCalendarPopup(true);
    dateEdit_end->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    search->addWidget(dateEdit_end);
    search->addWidget(label(QStringLiteral("label_4"), tr("筛选项"), frameBg));
    selectBox = new QCustomComboBox(frameBg);
    selectBox->setObjectName(QStringLiteral("selectBox"));
    search->addWidget(selectBox);
    selectLineEdit = new QLineEdit(frameBg);
    selectLineEdit->setObjectName(QStringLiteral("selectLineEdit"));
    selectLineEdit->setMinimumWidth(200);
    search->addWidget(selectLineEdit);
    stateLabel = label(stateLabelName, tr("订单状态"), frameBg);
    search->addWidget(stateLabel);
    cbx_orderState = new QCustomComboBox(frameBg);
    cbx_orderState->setObjectName(QStringLiteral("cbx_orderState"));
    search->addWidget(cbx_orderState);
    search->addStretch();
    btnQuery = button(QStringLiteral("btnQuery"), tr("查询"), frameBg);
    search->addWidget(btnQuery);
    resetBtn = button(QStringLiteral("resetBtn"), tr("重置"), frameBg);
    // Takes back the hand cursor that button() has set, so this button shows its parent's cursor.
    resetBtn->unsetCursor();
    search->addWidget(resetBtn);
    column->addLayout(search);

    tableView__Cloud = new QTableView(frameBg);
    tableView__Cloud->setObjectName(QStringLiteral("tableView__Cloud"));
    column->addWidget(tableView__Cloud);

    auto *paging = new QHBoxLayout();
    paging->setObjectName(QStringLiteral("horizontalLayout_page"));
    paging->addStretch();
    label_PageCount = label(QStringLiteral("label_PageCount"), tr("共1页"), frameBg);
    label_PageCount->setAlignment(Qt::AlignCenter);
    paging->addWidget(label_PageCount);
    btn_first = button(QStringLiteral("btn_first"), tr("首页"), frameBg);
    btn_pre = button(QStringLiteral("btn_pre"), tr("<"), frameBg);
    spinBox_PageIndex = new QSpinBox(frameBg);
    spinBox_PageIndex->setObjectName(QStringLiteral("spinBox_PageIndex"));
    // Until updatePaging has a record count there is one page only. No search trigger is connected
    // yet, so setting the range and value here starts nothing.
    spinBox_PageIndex->setRange(1, 1);
    spinBox_PageIndex->setValue(1);
    spinBox_PageIndex->setAlignment(Qt::AlignCenter);
    btn_next = button(QStringLiteral("btn_next"), tr(">"), frameBg);
    btn_end = button(QStringLiteral("btn_end"), tr("尾页"), frameBg);
    for (QPushButton *b : {btn_first, btn_pre, btn_next, btn_end})
        b->setProperty("SelectedTypeBtn", true);
    paging->addWidget(btn_first);
    paging->addWidget(btn_pre);
    paging->addWidget(spinBox_PageIndex);
    paging->addWidget(btn_next);
    paging->addWidget(btn_end);
    combo_PageSize = new QComboBox(frameBg);
    combo_PageSize->setObjectName(QStringLiteral("combo_PageSize"));
    combo_PageSize->setEditable(false);
    combo_PageSize->addItems({tr("20条/页"), tr("50条/页"), tr("100条/页")});
    paging->addWidget(combo_PageSize);
    column->addLayout(paging);

    auto *commit = new QHBoxLayout();
    commit->setObjectName(QStringLiteral("m_hLayoutCommit"));
    commit->addStretch();
    btnSubmit = button(QStringLiteral("btnSubmit"), tr("确定"), frameBg);
    btnCancle = button(QStringLiteral("btnCancle"), tr("取消"), frameBg);
    // Without a focus policy, a click on OK or Cancel leaves the keyboard focus where it was and
    // Tab skips both buttons.
    btnSubmit->setFocusPolicy(Qt::NoFocus);
    btnCancle->setFocusPolicy(Qt::NoFocus);
    commit->addWidget(btnSubmit);
    commit->addWidget(btnCancle);
    column->addLayout(commit);
}

void OrderPickerDialog::setupTableBehaviour()
{
    // The shared header check box keeps its place over column 0 and hides once scrolled.
    m_checkAll = QCheckBox_SelectAll::GetSelectAllCheckBox(0, QString(), tableView__Cloud);
    m_checkAll->setFixedWidth(16);
    // Set before the connect below, so setAllRowsChecked does not run because of it. rebuildTable
    // clears the box whenever new rows arrive.
    m_checkAll->setChecked(true);
    m_checkAll->hide();
    connect(m_checkAll, &QCheckBox::toggled, this, &OrderPickerDialog::setAllRowsChecked);

    // No column is sorted until the operator clicks a header: rows keep the reply's order.
    tableView__Cloud->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Has to follow the line above: switching sorting on sorts at once by whatever column the
    // header's indicator names.
    tableView__Cloud->setSortingEnabled(true);
    // Blocks only text editing; the tick in column 0 can still be clicked, because a checkable
    // item does not need an edit trigger.
    tableView__Cloud->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView__Cloud->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView__Cloud->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView__Cloud->verticalHeader()->hide();
    tableView__Cloud->horizontalHeader()->setHighlightSections(false);
    tableView__Cloud->horizontalHeader()->setStretchLastSection(false);
    fitComboBoxWidth(combo_PageSize);
}

// Kept apart from the constructor so that filters can be preset before any change of them starts a
// search. The slot is connected through the base class but is virtual, so the subclass's search
// runs. The page buttons only move the spin box, whose change of value then searches.
void OrderPickerDialog::connectSearchTriggers()
{
    connect(btnQuery, &QPushButton::clicked, this, &OrderPickerDialog::slotSearchCloudOrder);
    connect(spinBox_PageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OrderPickerDialog::slotSearchCloudOrder);
    connect(combo_PageSize, &QComboBox::currentTextChanged, this, &OrderPickerDialog::slotSearchCloudOrder);
    // The spin box raises 0 to its minimum of 1. When page 1 is already shown the value does not
    // change, so no search runs.
    connect(btn_first, &QPushButton::clicked, this, [this] { spinBox_PageIndex->setValue(0); });
    connectPageStep(btn_pre, spinBox_PageIndex, -1);
    connectPageStep(btn_next, spinBox_PageIndex, +1);
    connect(btn_end, &QPushButton::clicked, this, [this] { spinBox_PageIndex->setValue(spinBox_PageIndex->maximum()); });
}

// A negative count goes back in time. QDate falls back to the last day of a shorter month: one
// month before 31 March is 28 or 29 February.
QDate OrderPickerDialog::monthsFromToday(int months)
{
    return QDate::currentDate().addMonths(months);
}

// Takes one snapshot of the filters, so a search works with values that cannot change under it.
// The spaces around the search text are dropped.
OrderPickerDialog::SearchInputs OrderPickerDialog::readInputs() const
{
    SearchInputs in;
    in.page = spinBox_PageIndex->value();
    const int sizeIndex = combo_PageSize->currentIndex();
    // An index outside the table, such as -1 when nothing is selected, falls back to 20 rows.
    in.pageSize = pageSizes[sizeIndex >= 0 && sizeIndex < 3 ? sizeIndex : 0];
    in.begin = dateEdit_begin->date();
    in.end = dateEdit_end->date();
    in.field = selectBox->currentIndex();
    in.text = selectLineEdit->text().trimmed();
    return in;
}

// Null until rebuildTable has run for the first time, so callers have to check the result.
QStandardItemModel *OrderPickerDialog::model() const
{
    return qobject_cast<QStandardItemModel *>(tableView__Cloud->model());
}

// Replaces the whole model instead of updating it, which also discards every tick. Cell 0 of each
// row is never shown, as column 0 holds the tick: with four columns, a row of "", "A", "B" fills
// columns 1 and 2 and leaves column 3 blank.
void OrderPickerDialog::rebuildTable(const QList<Column> &columns, const QList<QStringList> &rows, int stretchColumn)
{
    const char *context = metaObject()->className();
    QAbstractItemModel *old = tableView__Cloud->model();
    // The view does not own its model, so the old one is detached first and then deleted once
    // control is back in the event loop.
    tableView__Cloud->setModel(nullptr);
    if (old)
        old->deleteLater();

    auto *m = new QStandardItemModel(tableView__Cloud);
    QStringList headers;
    for (const Column &c : columns)
        headers << (*c.header ? QCoreApplication::translate(context, c.header) : QString());
    m->setColumnCount(columns.size());
    m->setHorizontalHeaderLabels(headers);
    {
        // The new rows start unticked, so the header box is cleared with them. Blocking its
        // signals keeps toggled from calling setAllRowsChecked in the middle of the rebuild.
        const QSignalBlocker quiet(m_checkAll);
        m_checkAll->setChecked(false);
    }
    for (const QStringList &cells : rows) {
        QList<QStandardItem *> items;
        auto *tick = new QStandardItem();
        tick->setCheckable(true);
        tick->setCheckState(Qt::Unchecked);
        tick->setTextAlignment(Qt::AlignCenter);
        items << tick;
        // value() gives an empty string past the end of the list, so a row that is too short is
        // padded rather than read out of bounds.
        for (int c = 1; c < columns.size(); ++c)
            items << new QStandardItem(cells.value(c));
        m->appendRow(items);
    }
    tableView__Cloud->setModel(m);

    QHeaderView *header = tableView__Cloud->horizontalHeader();
    // Widths and hidden flags belong to the header's sections, which exist only once the view has
    // its model; set any earlier they would have no effect.
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).width > 0)
            tableView__Cloud->setColumnWidth(c, columns.at(c).width);
        tableView__Cloud->setColumnHidden(c, columns.at(c).hidden);
    }
    if (stretchColumn >= 0) {
        // The last section must stop stretching here, or it would share the spare width with the
        // chosen column.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    } else {
        header->setStretchLastSection(true);
    }
}

// Needs m_recordCount to hold the count of the latest search. askedPage is the page that search
// was made for, which may no longer exist when the number of records has shrunk.
void OrderPickerDialog::updatePaging(int askedPage)
{
    const char *context = metaObject()->className();
    const int size = readInputs().pageSize;
    // Whole pages only: 40 records at 20 a page are 2 pages, not 3 with an empty last one.
    const int highest = pageCountOf(m_recordCount, size);
    label_PageCount->setText(QCoreApplication::translate(context, "共 ") + QString::number(m_recordCount)
                             + QCoreApplication::translate(context, " 条"));
    // With the triggers connected, lowering the maximum can start a nested search before this call
    // returns. Asked for page 5 of now 3, the box jumps to 3, that search sets the buttons for
    // page 3, and the check below keeps this outer call from setting them for page 5.
    spinBox_PageIndex->setMaximum(highest);
    // A lower maximum pulled the page down, which searched again and set the row itself.
    if (spinBox_PageIndex->value() != askedPage)
        return;
    // On page 1 of 3 only next and last are enabled, on page 3 only first and previous; with a
    // single page all four are off.
    btn_first->setEnabled(askedPage > spinBox_PageIndex->minimum());
    btn_pre->setEnabled(askedPage > spinBox_PageIndex->minimum());
    btn_next->setEnabled(askedPage < highest);
    btn_end->setEnabled(askedPage < highest);
}

// Reaches only the rows of the page now loaded. Each row has an item in column 0, because
// rebuildTable puts one there.
void OrderPickerDialog::setAllRowsChecked(bool checked)
{
    QStandardItemModel *m = model();
    if (!m)
        return;
    for (int row = 0; row < m->rowCount(); ++row)
        m->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The page number and page size are left as they stand, so the search runs for the page currently
// shown in the spin box.
void OrderPickerDialog::resetFilters(const QDate &begin, const QDate &end, int field)
{
    selectLineEdit->clear();
    dateEdit_begin->setDate(begin);
    dateEdit_end->setDate(end);
    selectBox->setCurrentIndex(field);
    {
        // The state box is set back silently, so a handler of its index change cannot add a search
        // to the one started below.
        const QSignalBlocker quiet(cbx_orderState);
        cbx_orderState->setCurrentIndex(0);
    }
    slotSearchCloudOrder();
}

// The field emits no signals while the search runs, so one of its own signals cannot start a
// second search inside the first.
void OrderPickerDialog::slotEdit_clicked()
{
    const QSignalBlocker quiet(selectLineEdit);
    slotSearchCloudOrder();
}

// Return and Enter are kept from the base class, since QDialog would look for a default button to
// press. Other keys, Escape among them, are handled there as usual.
void OrderPickerDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The search field's own return signal has already searched; a second search
        // would only ask the back end again for the same page.
        if (selectLineEdit->hasFocus())
            event->accept();
        else
            event->ignore();
        return;
    }
    MyDialog::keyPressEvent(event);
}

// The topmost ticked row sets the reference customer, and one ticked row with another name is
// enough for a true result: customers X, X, Y give true, X, X give false. Sorting by a header
// reorders the model itself, so the row order here is the one on screen and a row's tick and cells
// stay together.
bool OrderPickerDialog::collectCheckedOrders()
{
    OrderDataCache &cache = OrderDataCache::instance();
    cache.clearSelectedOrders();
    QMap<QString, OrderRowRecord> records;
    bool differentCustomers = false;
    if (QStandardItemModel *m = model()) {
        const RecordColumns &rc = m_recordColumns;
        const auto cell = [m](int row, int column) {
            // A field the picker does not record has column -1 and ends up as an empty string.
            return column < 0 ? QString() : m->index(row, column).data().toString();
        };
        bool first = true;
        QString referenceCustomer;
        for (int row = 0; row < m->rowCount(); ++row) {
            if (m->item(row, 0)->checkState() != Qt::Checked)
                continue;
            const QString orderNo = cell(row, rc.orderNo);
            const QString customer = cell(row, rc.customerName);
            if (first) {
                first = false;
                referenceCustomer = customer;
                cache.addSelectedOrder(orderNo);
            } else if (customer != referenceCustomer) {
                differentCustomers = true;
                cache.addSelectedOrder(orderNo);
            }
            OrderRowRecord r;
            r.customerName = customer;
            r.customerPhone = cell(row, rc.customerPhone);
            r.customOrderNo = cell(row, rc.customOrderNo);
            r.orderName = cell(row, rc.orderName);
            r.orderNo = orderNo;
            r.customerAddress = cell(row, rc.customerAddress);
            r.receiverName = cell(row, rc.receiverName);
            r.receiverPhone = cell(row, rc.receiverPhone);
            r.receiverAddress = cell(row, rc.receiverAddress);
            r.factoryDeliveryDate = cell(row, rc.factoryDeliveryDate);
            // Keyed by order number, so of two ticked rows with the same number the lower one's
            // record remains.
            records.insert(orderNo, r);
        }
    }
    cache.setSelectedOrderRecords(records);
    return differentCustomers;
}

// The ticked rows are already in the cache when the question appears. If the operator declines,
// the dialog stays open, and the next OK clears the selected orders and collects again.
void OrderPickerDialog::btn_ok_Action()
{
    const char *context = metaObject()->className();
    if (collectCheckedOrders()) {
        const int answer = showMessageBox(
            this, QCoreApplication::translate(context, "操作异常确认"),
            QCoreApplication::translate(context, "您选择的订单中存在不同客户，请确认是否生成出库单!"), 0, 0, true);
        if (answer != VelmorMessageBox::OkCode)
            return;
    }
    accept();
}

void OrderPickerDialog::selectOrders(QStringList orderNumbers)
{
    // The last entry is the 100-row page. With the triggers connected, a change here searches, and
    // the rows are read straight afterwards, so that search must have filled the table before it
    // returns. If the box is already on this entry, no signal is sent and the rows present are
    // used.
    combo_PageSize->setCurrentIndex(combo_PageSize->count() - 1);
    QStandardItemModel *m = model();
    if (!m)
        return;
    for (int row = 0; row < m->rowCount() && !orderNumbers.isEmpty(); ++row) {
        // Column 2 must hold the order number in any picker that uses this method; m_recordColumns
        // is not consulted here.
        const int at = orderNumbers.indexOf(m->index(row, 2).data().toString());
        if (at < 0)
            continue;
        m->item(row, 0)->setCheckState(Qt::Checked);
        // Removes one occurrence only, so a number listed twice needs two rows. What remains in
        // the list after the loop are the numbers not found.
        orderNumbers.removeAt(at);
    }
    if (orderNumbers.isEmpty()) {
        // Accepts directly instead of going through btn_ok_Action, so the question about different
        // customers is not asked here.
        accept();
        return;
    }
    QString missing;
    for (const QString &number : qAsConst(orderNumbers))
        missing += number + QLatin1Char(' ');
    const char *context = metaObject()->className();
    const QString message = QCoreApplication::translate(context, "未搜索到的订单号为：%1").arg(missing);
    qDebug().noquote() << velmor::forLog(message, velmor::logMessageChars);
    showMessageBox(this, QCoreApplication::translate(context, "错误"), message);
}
