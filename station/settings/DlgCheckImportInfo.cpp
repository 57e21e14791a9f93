/*
 * Lets the user check tabular text before it is imported: assign a field name to data columns,
 * add, delete, search and tick rows, and mark the first and last row to take. Column 0 holds a row
 * number with a tick box, and the data cells start at column 1, so loops over data are offset by
 * one. A click on a column header stores that column and opens a shared field menu, whose actions
 * then write the chosen name into the header. Confirming reads the table back into a list of rows
 * and a list of header names, and closes the dialog only when each required field appears among
 * those names.
 */
#include "DlgCheckImportInfo.h"

#include "InputLabelName.h"
#include "PageUtil.h"
#include "VelmorMessageBox.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QLatin1String nullField("(null)");
const QLatin1String newField("<new>");

QPushButton *formButton(QWidget *parent, const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

DlgCheckImportInfo::DlgCheckImportInfo(const QList<QStringList> &rows, const QStringList &fieldNames,
                                       const QStringList &requiredFields, QWidget *parent)
    : QDialog(parent)
    , m_requiredFields(requiredFields)
{
    // The widest row decides the number of data columns: rows of 3 and 5 cells give 5, and the
    // table then has 6 with the number column. Without rows, the field list sets the width
    // instead.
    int dataColumns = 0;
    for (const QStringList &row : rows)
        dataColumns = std::max(dataColumns, int(row.size()));
    if (rows.isEmpty())
        dataColumns = fieldNames.size();
    setupForm(dataColumns);

    // The menu must exist before the first addFieldAction() call, which uses it as parent and
    // container.
    m_fieldMenu = new QMenu(this);
    m_fieldMenu->setObjectName(QStringLiteral("fieldMenu"));
    for (const QString &name : fieldNames)
        addFieldAction(name, false);
    addFieldAction(nullField, false);
    addFieldAction(newField, false);

    // Has to be set before setSignHeaderMenu(), which adds its actions to this widget.
    m_rowMarkWidget = m_importTable;
    // With this policy Qt builds the right-click menu from the widget's own actions, so no
    // separate QMenu is created for the row marks.
    m_rowMarkWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    setSignHeaderMenu();
    connect(m_importTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &DlgCheckImportInfo::onHeaderClicked);

    fill(rows);
    m_startRow = 0;
    // One past the last row, so no end row is marked yet. With 5 rows this is 5, which gather()
    // rejects as a row index and replaces with 4.
    m_endRow = m_importTable->rowCount();
}

DlgCheckImportInfo::~DlgCheckImportInfo() = default;

void DlgCheckImportInfo::setupForm(int dataColumns)
{
    setObjectName(QStringLiteral("DlgCheckImportInfo"));
    setWindowTitle(tr("导入数据检查"));
    resize(900, 600);
    auto *column = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout();
    m_editSearch = new QLineEdit(this);
    m_editSearch->setObjectName(QStringLiteral("m_editSearch"));
    keepCodeWidth(m_editSearch);
    m_editSearch->setPlaceholderText(tr("查找内容"));
    tools->addWidget(m_editSearch);
    auto *search = formButton(this, "btnSearch", tr("查找"));
    tools->addWidget(search);
    m_labelFound = new QLabel(this);
    m_labelFound->setObjectName(QStringLiteral("m_labelFound"));
    tools->addWidget(m_labelFound);
    tools->addStretch();
    m_checkSelectAll = formButton(this, "m_checkSelectAll", tr("全选"));
    m_checkSelectAll->setCheckable(true);
    tools->addWidget(m_checkSelectAll);
    auto *clearHead = formButton(this, "btnClearHead", tr("清空表头"));
    tools->addWidget(clearHead);
    auto *add = formButton(this, "btnAdd", tr("新增行"));
    tools->addWidget(add);
    auto *remove = formButton(this, "btnDelete", tr("删除行"));
    tools->addWidget(remove);
    column->addLayout(tools);

    m_importTable = new QTableWidget(0, dataColumns + 1, this);
    m_importTable->setObjectName(QStringLiteral("m_importTable"));
    m_importTable->verticalHeader()->hide();
    m_importTable->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("序号")));
    // Each data column gets an empty header item here, because slotVisibleItemsChanged() returns
    // without effect when the column has none.
    for (int c = 1; c <= dataColumns; ++c)
        m_importTable->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    column->addWidget(m_importTable);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *ok = formButton(this, "btnOK", tr("确定"));
    auto *cancel = formButton(this, "btnCancel", tr("取消"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    connect(search, &QPushButton::clicked, this, &DlgCheckImportInfo::slotSearch);
    connect(m_editSearch, &QLineEdit::returnPressed, this, &DlgCheckImportInfo::slotSearch);
    // Connected to clicked and not to toggled: slotSearch() resets this button with setChecked(),
    // which emits toggled but not clicked, so a new search leaves the ticks on the rows alone.
    connect(m_checkSelectAll, &QPushButton::clicked, this, &DlgCheckImportInfo::slotSelectAll);
    connect(clearHead, &QPushButton::clicked, this, &DlgCheckImportInfo::slotClearHead);
    connect(add, &QPushButton::clicked, this, &DlgCheckImportInfo::slotAdd);
    connect(remove, &QPushButton::clicked, this, &DlgCheckImportInfo::slotDelete);
    connect(ok, &QPushButton::clicked, this, &DlgCheckImportInfo::slotOK);
    connect(cancel, &QPushButton::clicked, this, &DlgCheckImportInfo::slotCancel);
}

// Cell c of a row goes to table column c + 1. A row shorter than the widest one leaves its last
// cells without an item, so code reading the table must expect item() to return null.
void DlgCheckImportInfo::fill(const QList<QStringList> &rows)
{
    m_importTable->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        // Creates the item in column 0 that the next line dereferences, so the order matters.
        setNumber(r);
        m_importTable->item(r, 0)->setCheckState(Qt::Unchecked);
        for (int c = 0; c < rows.at(r).size(); ++c)
            m_importTable->setItem(r, c + 1, new QTableWidgetItem(rows.at(r).at(c)));
    }
}

// Column 0: the row's number in a checkable item; an existing item keeps its tick.
void DlgCheckImportInfo::setNumber(int row)
{
    QTableWidgetItem *item = m_importTable->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem();
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_importTable->setItem(row, 0, item);
    }
    item->setText(QString::number(row + 1));
}

QAction *DlgCheckImportInfo::addFieldAction(const QString &name, bool checked)
{
    auto *action = new QAction(name, m_fieldMenu);
    action->setObjectName(name);
    action->setCheckable(true);
    // Set before the connect below, so adding an action that starts ticked does not run the slot.
    action->setChecked(checked);
    connect(action, &QAction::toggled, this, &DlgCheckImportInfo::slotVisibleItemsChanged);
    m_fieldMenu->addAction(action);
    return action;
}

// Column 0 takes no field name. The column is kept in a member because popup() returns at once and
// the choice arrives later, in slotVisibleItemsChanged().
void DlgCheckImportInfo::onHeaderClicked(int column)
{
    if (column == 0)
        return;
    m_currentColumn = column;
    m_fieldMenu->popup(QCursor::pos());
}

// Applies a menu choice to the header of m_currentColumn. It relies on sender() to find the
// action, so it works only when reached through the signal; a direct call finds no action and
// returns.
void DlgCheckImportInfo::slotVisibleItemsChanged(bool checked)
{
    auto *action = qobject_cast<QAction *>(sender());
    QTableWidgetItem *header = m_importTable->horizontalHeaderItem(m_currentColumn);
    if (!action || !header)
        return;
    const QString name = action->objectName();
    // The setChecked() calls below would emit toggled and enter this slot again, so the action is
    // disconnected until the end. The action of the replaced field gets the same treatment.
    disconnect(action, &QAction::toggled, this, &DlgCheckImportInfo::slotVisibleItemsChanged);
    if (checked || name == nullField || name == newField) {
        // The field the column held is free again.
        if (!header->text().isEmpty()) {
            // If the column holds "A" and the user picks "B", the action for "A" is unticked here,
            // so that "A" can be picked for another column.
            const QList<QAction *> actions = m_fieldMenu->actions();
            const auto held = std::find_if(actions.begin(), actions.end(), [&](QAction *a) {
                return a != action && a->text() == header->text();
            });
            if (held != actions.end()) {
                disconnect(*held, &QAction::toggled, this, &DlgCheckImportInfo::slotVisibleItemsChanged);
                (*held)->setChecked(false);
                connect(*held, &QAction::toggled, this, &DlgCheckImportInfo::slotVisibleItemsChanged);
            }
        }
        if (name == nullField) {
            header->setText(QString());
            // This entry is a command and not a field, so it does not keep a tick.
            action->setChecked(false);
        } else if (name == newField) {
            action->setChecked(false);
            InputLabelName input(nullptr);
            input.exec();
            header->setText(input.m_labelName);
            addFieldAction(input.m_labelName, true);
        } else {
            header->setText(name);
        }
    } else {
        // A field that a column holds is released only by "(null)" on that column.
        action->setChecked(true);
    }
    connect(action, &QAction::toggled, this, &DlgCheckImportInfo::slotVisibleItemsChanged);
}

// The translated text doubles as the object name, and slotSignItemsChanged() compares that name
// with the same tr() strings. Both places must change together.
void DlgCheckImportInfo::setSignHeaderMenu()
{
    for (const QString &text : {tr("起始行"), tr("结束行")}) {
        auto *action = new QAction(text, this);
        action->setObjectName(text);
        connect(action, &QAction::triggered, this, &DlgCheckImportInfo::slotSignItemsChanged);
        m_rowMarkWidget->addAction(action);
    }
}

void DlgCheckImportInfo::slotSignItemsChanged()
{
    const QObject *action = sender();
    QTableWidgetItem *current = m_importTable->currentItem();
    if (!action || !current)
        return;
    const QString name = action->objectName();
    const int rows = m_importTable->rowCount();
    if (name == tr("起始行")) {
        if (m_startRow != 0 && m_startRow < rows && m_importTable->item(m_startRow, 0))
            m_importTable->item(m_startRow, 0)->setText(QString::number(m_startRow + 1));
        current->setText(tr("起始行"));
        m_startRow = m_importTable->currentRow();
    } else if (name == tr("结束行")) {
        if (m_endRow != rows && m_endRow >= 0 && m_endRow < rows && m_importTable->item(m_endRow, 0))
            m_importTable->item(m_endRow, 0)->setText(QString::number(m_endRow + 1));
        m_endRow = m_importTable->currentRow();
        // Marking the end on the row already stored as start, say both on row 2, needs the
        // combined label so that one text shows both marks.
        current->setText(m_endRow == m_startRow ? tr("起始行&结束行") : tr("结束行"));
    }
}

// Appends a row whose cells are prefilled from the row above, ready for editing. In an empty table
// there is no row above, and the new cells start blank.
void DlgCheckImportInfo::slotAdd()
{
    m_importTable->viewport()->update();
    m_importTable->scrollToBottom();
    const int n = m_importTable->rowCount();
    m_importTable->insertRow(n);
    setNumber(n);
    QString text;
    for (int j = 1; j < m_importTable->columnCount(); ++j) {
        if (n > 0 && m_importTable->item(n - 1, j))
            text = m_importTable->item(n - 1, j)->text();
        auto *item = new QTableWidgetItem(text);
        // The light green tint sets added rows apart from those that came with the input.
        item->setBackground(QColor(0, 255, 0, 40));
        m_importTable->setItem(n, j, item);
    }
    m_importTable->scrollToBottom();
}

void DlgCheckImportInfo::slotDelete()
{
    const int initialRows = m_importTable->rowCount();
    // The index advances only when nothing was removed, because removeRow() moves the next row
    // into position i. With rows 0 and 1 of 3 ticked, both are removed at i = 0. The bound is the
    // initial count, so i can pass the shrunken table, and the rowCount() test then yields null
    // and just moves on.
    for (int i = 0; i < initialRows;) {
        const QTableWidgetItem *number = i < m_importTable->rowCount() ? m_importTable->item(i, 0) : nullptr;
        if (number && number->checkState() == Qt::Checked) {
            m_importTable->removeRow(i);
            for (int j = i; j < m_importTable->rowCount(); ++j) {
                if (QTableWidgetItem *item = m_importTable->item(j, 0))
                    item->setText(QString::number(j + 1));
            }
        } else {
            ++i;
        }
    }
    m_importTable->viewport()->update();
    m_labelFound->clear();
}

// Filters by hiding rows that do not match. The comparison is case-sensitive, and an empty key
// matches each row, which brings the hidden ones back.
void DlgCheckImportInfo::slotSearch()
{
    m_checkSelectAll->setChecked(false);
    const QString key = m_editSearch->text();
    int count = 0;
    for (int r = 0; r < m_importTable->rowCount(); ++r) {
        QString joined;
        for (int c = 0; c < m_importTable->columnCount(); ++c) {
            if (const QTableWidgetItem *item = m_importTable->item(r, c))
                joined += item->text();
            // The space keeps neighbouring cells apart: "12" and "34" do not match "1234", but do
            // match "12 34". The row number in column 0 is searched too.
            joined += QLatin1Char(' ');
        }
        const bool found = joined.contains(key);
        m_importTable->setRowHidden(r, !found);
        if (found)
            ++count;
    }
    m_importTable->viewport()->update();
    m_labelFound->setText(tr("已查找数量：%1 ").arg(count));
}

void DlgCheckImportInfo::slotSelectAll()
{
    const bool state = m_checkSelectAll->isChecked();
    for (int r = 0; r < m_importTable->rowCount(); ++r) {
        QTableWidgetItem *item = m_importTable->item(r, 0);
        // Rows hidden by the search keep their tick state, so the button acts on the visible
        // matches only.
        if (!item || m_importTable->isRowHidden(r))
            continue;
        item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    }
}

void DlgCheckImportInfo::slotClearHead()
{
    m_headerNames.clear();
    // Starts at 1 so that column 0 keeps its caption.
    for (int c = 1; c < m_importTable->columnCount(); ++c) {
        if (QTableWidgetItem *header = m_importTable->horizontalHeaderItem(c))
            header->setText(QString());
    }
}

// Rebuilds m_importRows and m_headerNames from the table, so repeated calls do not pile up data.
// Ticks and search filtering play no part in which rows are taken.
void DlgCheckImportInfo::gather()
{
    const int rows = m_importTable->rowCount();
    const int start = m_startRow >= 0 && m_startRow <= rows ? m_startRow : 0;
    // Both ends are inclusive: start 2 and end 4 give three rows. An end outside the table becomes
    // the last row. With no rows the end is -1, and with a start after the end the loop does not
    // run either, so the result is empty.
    const int end = m_endRow >= 0 && m_endRow <= rows - 1 ? m_endRow : rows - 1;
    m_importRows.clear();
    for (int r = start; r <= end; ++r) {
        QVariantList row;
        for (int c = 1; c < m_importTable->columnCount(); ++c) {
            if (const QTableWidgetItem *item = m_importTable->item(r, c))
                row.append(item->text());
        }
        m_importRows.append(row);
    }
    m_headerNames.clear();
    // Names include column 0, unlike the row values, so in a row with no missing cells the name at
    // index c belongs to the value at index c - 1. A missing header adds an empty name to keep the
    // positions.
    for (int c = 0; c < m_importTable->columnCount(); ++c) {
        const QTableWidgetItem *header = m_importTable->horizontalHeaderItem(c);
        m_headerNames.append(header ? header->text() : QString());
    }
}

void DlgCheckImportInfo::slotOK()
{
    // Must come before the check, which reads the names collected here.
    gather();
    for (const QString &field : qAsConst(m_requiredFields)) {
        if (!m_headerNames.contains(field)) {
            showMessageBox(nullptr, tr("提示"), tr("%1未选择").arg(field));
            // The dialog stays open at the first missing field, so the user can assign it and
            // confirm again.
            return;
        }
    }
    // Ends exec() with 1, the value of QDialog::Accepted; slotCancel() ends it with 0, the value
    // of Rejected.
    done(1);
}

void DlgCheckImportInfo::slotCancel()
{
    done(0);
}

void DlgCheckImportInfo::contextMenuEvent(QContextMenuEvent *event)
{
    QDialog::contextMenuEvent(event);
}

bool DlgCheckImportInfo::containsPoint(QWidget *widget, QPoint point)
{
    const QPoint p = widget->pos();
    QRect r(QPoint(0, 0), widget->size());
    const QPoint g = widget->mapToGlobal(p);
    r.translate(g.x(), g.y() - p.y());
    return r.contains(point);
}
