/*
 * Builds and dresses Qt widgets: select-all boxes on headers, check lists inside combo boxes,
 * buttons inside text fields, tab and header styles, and a recursive pass that sets tool tips. The
 * public methods keep no state of their own; what must last lives in the widgets, as child
 * objects, dynamic properties or model data. In a check list, row 0 stands for all items and the
 * items start at row 1. GetMultiComboBox creates that layout, and both toggleCheckListRow, run on
 * a user's choice, and SetMultiComboBoxText, run by the program, depend on it.
 */
#include "UICommonFunction.h"

#include "HeaderToolTipFilter.h"
#include "TabStyle.h"
#include "common/PlainText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>

namespace {

// The header is the parent and so owns the box. Both public overloads end here, since a table and
// a tree differ only in how they name their header.
QCheckBox *selectAllCheckBox(int column, const QString &text, QHeaderView *header, QScrollBar *scrollBar)
{
    auto *box = new QCheckBox(text, header);
    box->setVisible(true);
    box->setProperty("isSelectAll", true);
    // The column is kept as a property and read again at each placing, so a changed property moves
    // the box the next time one of the signals below arrives.
    box->setProperty("tableviewcolumn", column);

    auto place = [box, header, scrollBar]() {
        const int col = box->property("tableviewcolumn").toInt();
        // The scroll value is compared with a column number, so it is taken to count whole
        // columns: at value 2 the box of column 1 is hidden, at value 1 it shows again.
        const int first = scrollBar->value();
        if (col < first) {
            box->hide();
            return;
        }
        box->show();
        // Centred vertically: in a header 30 px high a box of 18 px gets y = 15 - 9 = 6.
        box->move(header->sectionPosition(col - first) + 9, int(header->height() * 0.5 - box->height() / 2));
    };
    // The box is the context object of all four connections, so they end with it and the lambda
    // never runs on a deleted box.
    QObject::connect(header, &QHeaderView::geometriesChanged, box, place);
    QObject::connect(header, &QHeaderView::sectionResized, box, place);
    QObject::connect(header, &QHeaderView::sectionMoved, box, place);
    QObject::connect(scrollBar, &QScrollBar::valueChanged, box, place);
    return box;
}

// Skips row 0, whose own state is derived from this answer. A list without items counts as fully
// checked, as it does in GetMultiComboBox.
bool allRowsChecked(const QAbstractItemModel *model)
{
    for (int row = 1; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked)
            return false;
    }
    return true;
}

void setChecked(QAbstractItemModel *model, int row, bool checked)
{
    model->setData(model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Flips one row after the user picked it, brings row 0 in line with the items and rebuilds the
// text shown. With A checked and B not, picking B checks both, so row 0 becomes checked too and
// the text reads "A,B,".
void toggleCheckListRow(QComboBox *comboBox, int row)
{
    QAbstractItemModel *model = comboBox->model();
    if (row < 0 || row >= model->rowCount())
        return;
    // Read before anything is written: the loop for row 0 changes that row first, and all rows
    // must get the same new state.
    const bool rowChecked = model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (row == 0) {
        for (int r = 0; r < model->rowCount(); ++r)
            setChecked(model, r, !rowChecked);
    } else {
        // The item is written before row 0, because allRowsChecked has to see its new state.
        setChecked(model, row, !rowChecked);
        setChecked(model, 0, allRowsChecked(model));
    }

    QString text;
    for (int r = 1; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r, 0);
        if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        // Each checked item adds a comma after itself, so the text ends in one. Splitting it again
        // gives an empty last part, which matches no item that has a name.
        text += index.data(Qt::DisplayRole).toString() + QLatin1Char(',');
        model->setData(index, velmor::plainToolTip(text), Qt::ToolTipRole);
    }
    // Keeps the combo box from announcing the text change that follows from its line edit.
    const QSignalBlocker blocker(comboBox);
    if (QLineEdit *edit = comboBox->lineEdit())
        edit->setText(text);
}

// The field becomes the parent of both the button and the layout. The stretch takes all free width
// and so pushes the button to the right end.
QPushButton *rightButton(QWidget *field)
{
    auto *button = new QPushButton(field);
    // A child without a cursor of its own would show the text cursor of the field.
    button->setCursor(Qt::ArrowCursor);
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(button);
    return button;
}

void setHeaderStyle(QTableView *view, const QString &languageKey)
{
    QHeaderView *header = view->horizontalHeader();
    header->installEventFilter(new HeaderToolTipFilter(view));
    // The key is compared exactly; any other one, an empty one included, gives left alignment.
    header->setDefaultAlignment(languageKey == QLatin1String("torvik_zh") ? Qt::AlignCenter
                                                                            : Qt::AlignLeft | Qt::AlignVCenter);
}

// Walks the object tree depth first and treats each widget by the first cast that fits; `parent`
// itself is left as it is. The tips are copies of the texts at the time of the call, so a text
// changed later needs another call.
void setToolTipsBelow(QObject *parent)
{
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            // The placeholder wins over the content. When both are empty, the tip the field
            // already has stays.
            const QString tip = edit->placeholderText().isEmpty() ? edit->text() : edit->placeholderText();
            if (!tip.isEmpty())
                edit->setToolTip(velmor::plainToolTip(tip));
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->tabText(i).isEmpty())
                    tabs->setTabToolTip(i, velmor::plainToolTip(tabs->tabText(i)));
            }
            tabs->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (!button->text().isEmpty())
                button->setToolTip(velmor::plainToolTip(button->text()));
            button->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Only a label declared as plain text goes through plainToolTip; for the other formats
            // the text is passed unchanged, so that markup in it can still be rendered in the tip.
            if (!label->text().isEmpty())
                label->setToolTip(label->textFormat() == Qt::PlainText ? velmor::plainToolTip(label->text())
                                                                       : label->text());
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            if (!combo->currentText().isEmpty())
                combo->setToolTip(velmor::plainToolTip(combo->currentText()));
        } else if (auto *table = qobject_cast<QTableWidget *>(widget)) {
            table->horizontalHeader()->installEventFilter(new HeaderToolTipFilter(table));
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    // A cell that was never given an item returns null here.
                    if (QTableWidgetItem *item = table->item(row, column))
                        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                }
            }
            table->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *tree = qobject_cast<QTreeView *>(widget)) {
            // QTreeWidget derives from QTreeView and is handled here too.
            if (tree->header() && tree->model())
                tree->header()->installEventFilter(new HeaderToolTipFilter(tree));
            tree->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
            text->setToolTip(velmor::plainToolTip(text->toPlainText()));
            text->setLayoutDirection(Qt::LeftToRight);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            plain->setToolTip(velmor::plainToolTip(plain->toPlainText()));
            plain->setLayoutDirection(Qt::LeftToRight);
        }
        // Containers of no special kind, and the pages of a tab widget, are reached by this step.
        // The children of a tab bar, such as its scroll buttons, are left out.
        if (!widget->children().isEmpty() && !qobject_cast<QTabBar *>(widget))
            setToolTipsBelow(widget);
    }
}

} // namespace

QCheckBox *UICommonFunction::GetSelectAllCheckBox(int column, QString text, QTableView *view)
{
    return selectAllCheckBox(column, text, view->horizontalHeader(), view->horizontalScrollBar());
}

QCheckBox *UICommonFunction::GetSelectAllCheckBox(int column, QString text, QTreeView *view)
{
    return selectAllCheckBox(column, text, view->header(), view->horizontalScrollBar());
}

QCheckBox *QCheckBox_SelectAll::GetSelectAllCheckBox(int column, QString text, QTableView *view)
{
    return UICommonFunction::GetSelectAllCheckBox(column, text, view);
}

// Call it once for each combo box: every call adds another connection, and two of them would flip
// a picked row twice, back to where it was. For the items A, B, C and the text "A,C", the rows A
// and C are checked and row 0 is not.
QComboBox *UICommonFunction::GetMultiComboBox(QComboBox *comboBox, QStringList items, QString text)
{
    // An item counts as chosen when it equals one comma-separated part of the text, the
    // rule SetMultiComboBoxText uses too: "A" is not chosen by the text "AB".
    const QStringList chosen = text.split(QLatin1Char(','));
    auto *list = new QListWidget(comboBox);
    // Created before the items so that it becomes row 0; its check state has to wait until the
    // loop has seen them all.
    auto *all = new QListWidgetItem(QObject::tr("全部"), list);
    bool everyItem = true;
    for (const QString &item : qAsConst(items)) {
        const bool checked = chosen.contains(item);
        everyItem = everyItem && checked;
        auto *row = new QListWidgetItem(item, list);
        row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(everyItem ? Qt::Checked : Qt::Unchecked);

    // A QListWidget accepts no model but its own, so the combo box takes that model before it
    // takes the list as its view.
    comboBox->setModel(list->model());
    comboBox->setView(list);
    // The text names several items at once, which only an editable combo box can show; the
    // read-only line edit keeps the user from typing into it.
    comboBox->setEditable(true);
    comboBox->lineEdit()->setReadOnly(true);
    // No single row is current, as the choice is held in the check states.
    comboBox->setCurrentIndex(-1);
    comboBox->setCurrentText(text);
    // The activated signal comes from the user's choice only, so setting the index or text in code
    // flips nothing.
    QObject::connect(comboBox, QOverload<int>::of(&QComboBox::activated), comboBox,
                     [comboBox](int row) { toggleCheckListRow(comboBox, row); });
    return comboBox;
}

// Expects a combo box prepared by GetMultiComboBox. The text is shown as given, even where one of
// its parts matches no row.
QComboBox *UICommonFunction::SetMultiComboBoxText(QComboBox *comboBox, QString text)
{
    {
        // Silences the combo box only while the checks are written; the block ends before
        // setCurrentText, so listeners still hear of the new text.
        const QSignalBlocker blocker(comboBox);
        const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
        QAbstractItemModel *model = comboBox->model();
        for (int row = 1; row < model->rowCount(); ++row)
            setChecked(model, row, parts.contains(model->index(row, 0).data(Qt::DisplayRole).toString()));
        // Last, since it depends on the rows just set; an empty model has no row 0 to write.
        if (model->rowCount() > 0)
            setChecked(model, 0, allRowsChecked(model));
    }
    comboBox->setCurrentText(text);
    return comboBox;
}

double UICommonFunction::GetStringWidth(QString text, int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    // This is the advance, the distance to where a next character would start, with its fraction
    // kept.
    return QFontMetricsF(font).horizontalAdvance(text);
}

QPushButton *UICommonFunction::createTextEditRightButton(QTextEdit *edit)
{
    return rightButton(edit);
}

QPushButton *UICommonFunction::createLineEditRightButton(QLineEdit *edit)
{
    return rightButton(edit);
}

int UICommonFunction::getColumnByName(QTableWidget *table, QString name)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->horizontalHeaderItem(column);
        // A column whose header item was never set returns null and is passed over. The comparison
        // is case-sensitive.
        if (item && item->text() == name)
            return column;
    }
    return -1;
}

void UICommonFunction::setQPushButtonSize(QPushButton *button, int flag)
{
    if (flag == 0)
        return;
    const int width = button->fontMetrics().horizontalAdvance(button->text()) + 40;
    // Replaces any style sheet set on the button itself. A text 60 px wide gives "width: 100px;".
    button->setStyleSheet(QStringLiteral("width: %1px;").arg(width));
}

// Modes 0 and 1 leave the look alone and ignore `width`; the tool tips are set in every mode.
void UICommonFunction::setTabWidgetStyle(QTabWidget *tabWidget, int mode, int width)
{
    if (!tabWidget)
        return;
    if (mode != 0 && mode != 1) {
        QTabBar *bar = tabWidget->tabBar();
        auto *style = new TabStyle;
        // The tab bar does not own the style it is given; it goes with the bar.
        style->setParent(bar);
        bar->setStyle(style);
        // The same value as width, minimum and maximum keeps a tab from growing or shrinking with
        // its text. It replaces the style sheet the tab widget had.
        tabWidget->setStyleSheet(QStringLiteral("QTabWidget QTabBar::tab{width:%1px;min-width:%1px;max-width:%1px;"
                                                "padding-left:10px;margin-right:5px;}")
                                     .arg(width));
    }
    for (int i = 0; i < tabWidget->count(); ++i)
        tabWidget->setTabToolTip(i, tabWidget->tabText(i));
}

void UICommonFunction::setTableWidgetStyle(QTableWidget *table, QString languageKey)
{
    setHeaderStyle(table, languageKey);
}

void UICommonFunction::setTableViewStyle(QTableView *view, QString languageKey)
{
    setHeaderStyle(view, languageKey);
}

// The window itself gets no tool tip, only what lies below it; null is ignored.
void UICommonFunction::setToolTipToAllWidgets(QWidget *window)
{
    if (window)
        setToolTipsBelow(window);
}
