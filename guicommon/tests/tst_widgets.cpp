// Combo boxes, table helpers, tool tips and labels on real widgets, offscreen.
#include "HeaderToolTipFilter.h"
#include "LineEditDelegate.h"
#include "MyLabel.h"
#include "QCustomComboBox.h"
#include "UICommonFunction.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeView>
#include <QSignalSpy>
#include <QTest>

namespace {

// The using declaration makes itemText() public here, so that the tests can call it directly.
class ProbeComboBox : public QCustomComboBox
{
public:
    using QCustomComboBox::itemText;
};

// A row without a check state gives an invalid QVariant, which converts to 0 and so reads as
// unchecked.
Qt::CheckState stateOf(QComboBox *box, int row)
{
    return Qt::CheckState(box->model()->index(row, 0).data(Qt::CheckStateRole).toInt());
}

// "全部", then the items, as X (checked) or . (unchecked).
QString checks(QComboBox *box)
{
    // The first character stands for row 0, so "..X" means that neither 全部 nor the first item is
    // checked and the second item is.
    QString out;
    for (int row = 0; row < box->model()->rowCount(); ++row)
        out += stateOf(box, row) == Qt::Checked ? QLatin1Char('X') : QLatin1Char('.');
    return out;
}

// Picks a row of the check list through its popup with the keyboard, as a user would.
void activateRow(QComboBox *box, int row)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // Moving the current index only highlights the row. The Return key is what picks it, closes
    // the popup and changes the check marks.
    view->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

bool sendToolTip(QWidget *target, const QPoint &pos)
{
    // The event goes to the widget directly, through the event filters installed on it. The result
    // tells whether one of them, or the widget itself, consumed it.
    QHelpEvent help(QEvent::ToolTip, pos, target->mapToGlobal(pos));
    return QApplication::sendEvent(target, &help);
}

// The filter has no meta object of its own, so findChildren cannot tell it apart.
int headerFilters(const QObject *view)
{
    // Counts direct children only, so the filters have to be children of the view itself and not
    // of its header.
    int n = 0;
    for (const QObject *child : view->children())
        n += dynamic_cast<const HeaderToolTipFilter *>(child) ? 1 : 0;
    return n;
}

// Without a parent the caller owns the table, and the tests then hold it in a QScopedPointer. With
// a parent the window deletes it.
QTableWidget *tableWithHeaders(const QStringList &headers, QWidget *parent = nullptr)
{
    auto *table = new QTableWidget(2, headers.size(), parent);
    table->setHorizontalHeaderLabels(headers);
    return table;
}

} // namespace

// Each test builds its own widgets, but the tool tip belongs to the whole application, which is
// why cleanup() has to deal with it.
class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void comboItemText();
    void comboPopupToolTips();
    void selectAllCheckBox_data();
    void selectAllCheckBox();
    void selectAllTreeView();
    void multiComboBuild_data();
    void multiComboBuild();
    void multiComboToggle();
    void multiComboSetText_data();
    void multiComboSetText();
    void columnByName_data();
    void columnByName();
    void buttonSize_data();
    void buttonSize();
    void rightButton();
    void stringWidth();
    void headerStyle_data();
    void headerStyle();
    void toolTipsForWindow();
    void toolTipsTwice();
    void myLabel();
    void lineEditDelegate();
};

void TestWidgets::cleanup()
{
    // A tip still on screen would satisfy the isVisible() check of the next test before that test
    // has done anything.
    QToolTip::hideText();
}

void TestWidgets::comboItemText()
{
    ProbeComboBox box;
    box.addItem(QStringLiteral("A"));
    box.addItems({QStringLiteral("板件"), QStringLiteral("五金")});
    // Calls the base class by name and so bypasses the derived addItem(). This item must keep its
    // bare text, while the others read as their text with the same text again in brackets.
    box.QComboBox::addItem(QStringLiteral("plain"));
    QCOMPARE(box.itemText(0), QStringLiteral("A (A)"));
    QCOMPARE(box.itemText(1), QStringLiteral("板件 (板件)"));
    QCOMPARE(box.itemText(2), QStringLiteral("五金 (五金)"));
    QCOMPARE(box.itemText(3), QStringLiteral("plain"));
    // Items added through the class's own functions also carry their text as a tool tip, which the
    // popup shows for long names.
    QCOMPARE(box.itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("板件"));
    QCOMPARE(box.toolTipDuration(), 5000);
    QVERIFY(box.hasMouseTracking());
}

void TestWidgets::comboPopupToolTips()
{
    QWidget window;
    auto *box = new QCustomComboBox(&window);
    box->addItem(QStringLiteral("很长的订单名称"));
    box->addItem(QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    // Item views take mouse and help events on their viewport, and visualRect() gives viewport
    // coordinates, so the event must go there and not to the view.
    QWidget *viewport = box->view()->viewport();
    QTRY_VERIFY(viewport->isVisible());

    // The empty row has to come first. Once the named row has raised a tip, the check that none is
    // visible could no longer hold. The event still counts as handled, though it shows nothing.
    const QRect empty = box->view()->visualRect(box->model()->index(1, 0));
    QVERIFY(sendToolTip(viewport, empty.center())); // consumed
    QVERIFY(!QToolTip::isVisible());

    const QRect named = box->view()->visualRect(box->model()->index(0, 0));
    QVERIFY(sendToolTip(viewport, named.center()));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("很长的订单名称"));
    box->hidePopup();
}

// Two columns are scrolled away, so the box is expected at the position of section column - 2:
// column 3 follows section 1 and column 2 follows section 0. For column 1 the result is -1, and
// the box must be hidden.
void TestWidgets::selectAllCheckBox_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("section"); // the section its x follows
    QTest::newRow("column 1, scrolled past") << 1 << false << -1;
    QTest::newRow("column 3, two scrolled away") << 3 << true << 1;
    QTest::newRow("column 2, first visible") << 2 << true << 0;
}

void TestWidgets::selectAllCheckBox()
{
    QFETCH(int, column);
    QFETCH(bool, visible);
    QFETCH(int, section);
    QTableView view;
    // Twelve columns are far wider than the 300 px view, so there is room to scroll by two.
    QStandardItemModel model(5, 12);
    view.setModel(&model);
    // In this mode the scroll bar counts columns and not pixels, so a value of 2 means two whole
    // columns.
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCheckBox *box = QCheckBox_SelectAll::GetSelectAllCheckBox(column, QStringLiteral("全选"), &view);
    QCOMPARE(box->parentWidget(), view.horizontalHeader());
    QCOMPARE(box->property("isSelectAll").toBool(), true);
    QCOMPARE(box->property("tableviewcolumn").toInt(), column);
    QCOMPARE(box->text(), QStringLiteral("全选"));

    // Scrolls after the box has been made, so the box has to move or hide in answer to the
    // scrolling.
    view.horizontalScrollBar()->setValue(2);
    QCOMPARE(view.horizontalScrollBar()->value(), 2);
    QCOMPARE(box->isVisible(), visible);
    if (visible) {
        const QHeaderView *header = view.horizontalHeader();
        // Column 2 is the first visible one, so its section starts at 0 and the box sits at x 9.
        QCOMPARE(box->x(), header->sectionPosition(section) + 9);
        // The box height is halved as an integer, and the result is cut off after that. A header
        // of 25 and a box of 17 give 12.5 - 8 = 4.5, so y is 4.
        QCOMPARE(box->y(), int(header->height() * 0.5 - box->height() / 2));
    }
}

void TestWidgets::selectAllTreeView()
{
    QTreeView view;
    QStandardItemModel model(3, 4);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCheckBox *box = UICommonFunction::GetSelectAllCheckBox(1, QStringLiteral("全选"), &view);
    QCOMPARE(box->parentWidget(), view.header());
    // Section 1 starts where section 0 ends, at 77, so the box must move to 86. The move has to
    // follow from the resize alone, since nothing scrolls here.
    view.header()->resizeSection(0, 77);
    QCOMPARE(box->x(), view.header()->sectionPosition(1) + 9);
}

// The text is a list of whole names separated by commas, with or without a comma at the end. "AB"
// therefore checks neither A nor B, and "a,b" fails on case. Row 0 is checked when no item is left
// unchecked, which also holds for an empty list.
void TestWidgets::multiComboBuild_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("A,B, with trailing comma") << ab << QStringLiteral("A,B,") << QStringLiteral("XXX");
    QTest::newRow("A,B") << ab << QStringLiteral("A,B") << QStringLiteral("XXX");
    QTest::newRow("AB names neither") << ab << QStringLiteral("AB") << QStringLiteral("...");
    QTest::newRow("B only") << ab << QStringLiteral("B,") << QStringLiteral("..X");
    QTest::newRow("empty text") << ab << QString() << QStringLiteral("...");
    QTest::newRow("no items") << QStringList() << QStringLiteral("A") << QStringLiteral("X");
    QTest::newRow("case counts") << ab << QStringLiteral("a,b") << QStringLiteral("...");
}

void TestWidgets::multiComboBuild()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QComboBox box;
    // The call fills the box it was given and hands the same pointer back, so it makes no new
    // widget.
    QCOMPARE(UICommonFunction::GetMultiComboBox(&box, items, text), &box);
    // One more than the items, because row 0 holds 全部.
    QCOMPARE(box.model()->rowCount(), items.size() + 1);
    QCOMPARE(box.model()->index(0, 0).data().toString(), QStringLiteral("全部"));
    QCOMPARE(checks(&box), expected);
    QVERIFY(box.isEditable());
    // The box is editable only so that it can show a text made of several items. Typing is
    // blocked, and the text changes through the check marks.
    QVERIFY(box.lineEdit()->isReadOnly());
    // The text is kept exactly as passed in, even when it matches no item or lacks the last comma.
    QCOMPARE(box.currentText(), text);
}

// Starts with everything checked and picks four rows in turn. Each step builds on the check marks
// left by the one before, so their order matters.
void TestWidgets::multiComboToggle()
{
    QWidget window;
    auto *box = new QComboBox(&window);
    UICommonFunction::GetMultiComboBox(box, {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("A,B,"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy edits(box, &QComboBox::editTextChanged);

    // Unchecking 全部 unchecks the items too, and the text becomes empty.
    activateRow(box, 0); // "全部" was checked
    QCOMPARE(checks(box), QStringLiteral("..."));
    QCOMPARE(box->lineEdit()->text(), QString());

    activateRow(box, 0);
    QCOMPARE(checks(box), QStringLiteral("XXX"));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("A,B,"));
    // The tool tips build up row by row: each holds the names up to and including its own row, so
    // the second item shows "A,B," and not just "B,".
    QCOMPARE(box->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("A,"));
    QCOMPARE(box->model()->index(2, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("A,B,"));

    // Dropping A alone must also take the mark off 全部, since not all items are checked now.
    activateRow(box, 1);
    QCOMPARE(checks(box), QStringLiteral("..X"));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("B,"));

    // With A back, the last missing item is checked, so 全部 gets its mark again without being
    // picked.
    activateRow(box, 1);
    QCOMPARE(checks(box), QStringLiteral("XXX"));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("A,B,"));
}

// One name is the start of the other, so a plain search for the text inside the item, or the
// reverse, would check too much. "A" must leave AB alone and "AB" must leave A alone. The order of
// the names does not matter, as "AB,A," checks both.
void TestWidgets::multiComboSetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("A on rows A and AB") << QStringLiteral("A") << QStringLiteral(".X.");
    QTest::newRow("both") << QStringLiteral("AB,A,") << QStringLiteral("XXX");
    QTest::newRow("AB only") << QStringLiteral("AB") << QStringLiteral("..X");
    QTest::newRow("none") << QString() << QStringLiteral("...");
}

void TestWidgets::multiComboSetText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QComboBox box;
    // Starts with every row checked, so the later call has to clear marks as well as set them.
    UICommonFunction::GetMultiComboBox(&box, {QStringLiteral("A"), QStringLiteral("AB")}, QStringLiteral("A,AB,"));
    QCOMPARE(checks(&box), QStringLiteral("XXX"));
    // The signal may have more than one overload, and QOverload picks the one with the row number.
    QSignalSpy activated(&box, QOverload<int>::of(&QComboBox::activated));
    QCOMPARE(UICommonFunction::SetMultiComboBoxText(&box, text), &box);
    QCOMPARE(checks(&box), expected);
    QCOMPARE(box.currentText(), text);
    // activated stands for a choice by the user. Setting the text from code must not send it, or
    // slots connected to it would run as if someone had picked a row.
    QCOMPARE(activated.count(), 0);
}

// The header text must match in full and in case. Of two equal headers the left one wins, so the
// answer is 1 and not 2, and a name that is not there gives -1, also in a table without columns.
void TestWidgets::columnByName_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::newRow("first of two equal") << QStringList{"订单号", "数量", "数量"} << QStringLiteral("数量") << 1;
    QTest::newRow("missing") << QStringList{"订单号"} << QStringLiteral("数量") << -1;
    QTest::newRow("empty table") << QStringList() << QStringLiteral("数量") << -1;
    QTest::newRow("case counts") << QStringList{"Qty"} << QStringLiteral("qty") << -1;
}

void TestWidgets::columnByName()
{
    QFETCH(QStringList, headers);
    QFETCH(QString, name);
    QFETCH(int, column);
    QScopedPointer<QTableWidget> table(tableWithHeaders(headers));
    QCOMPARE(UICommonFunction::getColumnByName(table.data(), name), column);

    // A column without a header item never matches.
    QTableWidget bare(1, 3);
    QCOMPARE(UICommonFunction::getColumnByName(&bare, QStringLiteral("2")), -1);
}

void TestWidgets::buttonSize_data()
{
    QTest::addColumn<int>("flag");
    QTest::newRow("flag 0 leaves the style") << 0;
    QTest::newRow("flag 1 sets the width") << 1;
}

// The button starts with a style sheet of its own. Flag 1 replaces it, so the red colour is lost
// and only the width remains; flag 0 leaves it untouched.
void TestWidgets::buttonSize()
{
    QFETCH(int, flag);
    QPushButton button(QStringLiteral("导出清单"));
    button.setStyleSheet(QStringLiteral("color: red;"));
    UICommonFunction::setQPushButtonSize(&button, flag);
    // The width is that of the text in the button's font plus 40 px, so a text 60 px wide gives
    // "width: 100px;".
    const QString expected = flag == 0
        ? QStringLiteral("color: red;")
        : QStringLiteral("width: %1px;").arg(button.fontMetrics().horizontalAdvance(button.text()) + 40);
    QCOMPARE(button.styleSheet(), expected);
}

void TestWidgets::rightButton()
{
    QLineEdit line;
    QPushButton *b1 = UICommonFunction::createLineEditRightButton(&line);
    QCOMPARE(b1->parentWidget(), &line);
    // A child without a cursor takes over that of its parent, and a line edit has the text cursor.
    // The arrow must therefore be set on the button itself.
    QCOMPARE(b1->cursor().shape(), Qt::ArrowCursor);
    auto *layout = qobject_cast<QHBoxLayout *>(line.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(layout->count(), 2);
    // The stretch comes before the button and takes up the free space, which pushes the button to
    // the right edge.
    QVERIFY(layout->itemAt(0)->spacerItem());
    QCOMPARE(layout->itemAt(1)->widget(), b1);

    QTextEdit text;
    QPushButton *b2 = UICommonFunction::createTextEditRightButton(&text);
    QCOMPARE(b2->parentWidget(), &text);
    QVERIFY(text.layout());
}

void TestWidgets::stringWidth()
{
    QFont font;
    // The second argument of GetStringWidth() is a size in pixels, not in points, so the font to
    // compare with is set up the same way.
    font.setPixelSize(18);
    QCOMPARE(UICommonFunction::GetStringWidth(QStringLiteral("订单 A-1"), 18),
             QFontMetricsF(font).horizontalAdvance(QStringLiteral("订单 A-1")));
    QVERIFY(UICommonFunction::GetStringWidth(QStringLiteral("WWW"), 30)
            > UICommonFunction::GetStringWidth(QStringLiteral("WWW"), 10));
}

// torvik_zh centres the header text, through the table widget function and the table view function
// alike. The other keys here, the empty one included, give left alignment.
void TestWidgets::headerStyle_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("tableView");
    QTest::addColumn<int>("alignment");
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("torvik_zh, table widget") << QStringLiteral("torvik_zh") << false << int(Qt::AlignCenter);
    QTest::newRow("torvik_zh, table view") << QStringLiteral("torvik_zh") << true << int(Qt::AlignCenter);
    QTest::newRow("torvik_en") << QStringLiteral("torvik_en") << true << left;
    QTest::newRow("empty key") << QString() << false << left;
}

void TestWidgets::headerStyle()
{
    QFETCH(QString, key);
    QFETCH(bool, tableView);
    QFETCH(int, alignment);
    QScopedPointer<QTableWidget> table(tableWithHeaders({QStringLiteral("订单号"), QStringLiteral("客户名称")}));
    // A QTableWidget is also a QTableView, so one table serves both functions and the same checks
    // apply to each.
    if (tableView)
        UICommonFunction::setTableViewStyle(table.data(), key);
    else
        UICommonFunction::setTableWidgetStyle(table.data(), key);
    QCOMPARE(int(table->horizontalHeader()->defaultAlignment()), alignment);
    // Styling the table must also install the header tool tips, exactly once.
    QCOMPARE(headerFilters(table.data()), 1);

    table->resize(400, 200);
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.data()));
    QHeaderView *header = table->horizontalHeader();
    // Five pixels into the second column, so the tip has to name that header and not the first.
    // The table is shown beforehand so that its sections have real positions.
    const QPoint second(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QVERIFY(sendToolTip(header, second));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("客户名称"));
}

// Puts one widget of each supported kind into a window, makes a single call and then checks each
// of them. The widgets are given settings that differ from the expected ones wherever the call is
// meant to change something.
void TestWidgets::toolTipsForWindow()
{
    QWidget window;
    auto *line = new QLineEdit(&window);
    // This field has both a placeholder and a text, to show that the placeholder wins. The next
    // field has only a text, which is used instead, and the third has neither and gets no tip.
    line->setPlaceholderText(QStringLiteral("请输入订单号"));
    line->setText(QStringLiteral("A-1"));
    auto *lineText = new QLineEdit(QStringLiteral("仅文本"), &window);
    auto *lineEmpty = new QLineEdit(&window);
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("包装"));
    tabs->addTab(new QWidget, QString());
    // Sits inside a tab page and not directly in the window, so the call has to go down through
    // the pages to reach it.
    auto *inner = new QPushButton(QStringLiteral("内部按钮"), tabs->widget(0));
    auto *button = new QPushButton(QStringLiteral("打印"), &window);
    auto *label = new QLabel(QStringLiteral("客户"), &window);
    auto *combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("全部订单"));
    auto *table = tableWithHeaders({QStringLiteral("订单号")}, &window);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("A-1")));
    // Aligned to the right beforehand, so the left alignment found later can only come from the
    // call.
    table->item(0, 0)->setTextAlignment(Qt::AlignRight);
    auto *tree = new QTreeView(&window);
    QStandardItemModel model(1, 1);
    tree->setModel(&model);
    auto *text = new QTextEdit(QStringLiteral("备注"), &window);
    auto *plain = new QPlainTextEdit(&window);
    // Gives the empty editor an old tip, which the call must clear even though there is no text to
    // put in its place.
    plain->setToolTip(QStringLiteral("旧"));
    // Children without a direction of their own take this one over. Those found left to right
    // afterwards must have been set by the call.
    window.setLayoutDirection(Qt::RightToLeft);

    UICommonFunction::setToolTipToAllWidgets(&window);
    // A null window must simply return.
    UICommonFunction::setToolTipToAllWidgets(nullptr);

    QCOMPARE(line->toolTip(), QStringLiteral("请输入订单号"));
    QCOMPARE(line->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(lineText->toolTip(), QStringLiteral("仅文本"));
    QCOMPARE(lineEmpty->toolTip(), QString());
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("包装"));
    QCOMPARE(tabs->tabToolTip(1), QString());
    QCOMPARE(tabs->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(inner->toolTip(), QStringLiteral("内部按钮")); // reached through the tab pages
    QCOMPARE(button->toolTip(), QStringLiteral("打印"));
    QCOMPARE(button->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(label->toolTip(), QStringLiteral("客户"));
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(combo->toolTip(), QStringLiteral("全部订单"));
    QCOMPARE(headerFilters(table), 1);
    QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(table->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(headerFilters(tree), 1);
    QCOMPARE(tree->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(text->toolTip(), QStringLiteral("备注"));
    QCOMPARE(plain->toolTip(), QString()); // also when empty

    // Set once: later text changes do not follow.
    button->setText(QStringLiteral("重新打印"));
    QCOMPARE(button->toolTip(), QStringLiteral("打印"));
}

void TestWidgets::toolTipsTwice()
{
    QWidget window;
    auto *table = tableWithHeaders({QStringLiteral("客户名称")}, &window);
    window.resize(300, 200);
    UICommonFunction::setToolTipToAllWidgets(&window);
    UICommonFunction::setToolTipToAllWidgets(&window);
    // Nothing checks for an earlier filter, so a second call adds another one to the same table.
    // The tip must still appear with the right text when both are there.
    QCOMPARE(headerFilters(table), 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(sendToolTip(header, QPoint(5, header->height() / 2)));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("客户名称"));
}

void TestWidgets::myLabel()
{
    MyLabel label;
    // The rule depends on a dynamic property. Qt does not apply a style sheet again by itself when
    // such a property changes, so the label has to renew its style for the colour to follow.
    label.setStyleSheet(QStringLiteral("MyLabel[isSelected=\"true\"] { color: rgb(1, 2, 3); }"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &MyLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(label.property("isSelected").toBool(), true);
    // Reads the colour and not just the property, which proves that the style was applied again.
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(1, 2, 3));

    label.unselect();
    // unselect() stays silent, so the count is still 1. select() further down sends clicked just
    // as a mouse click does and brings it to 2.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(label.property("isSelected").toBool(), false);
    QVERIFY(label.palette().color(QPalette::WindowText) != QColor(1, 2, 3));

    label.select();
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(label.property("isSelected").toBool(), true);
}

void TestWidgets::lineEditDelegate()
{
    QTableWidget table(2, 2);
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("return first")));
    // A view does not take ownership of its delegates, so the table is made the parent here to
    // delete it.
    auto *delegate = new LineEditDelegate(&table);
    QList<QLineEdit *> handed;
    // Holds a reference to the local list, so the callback must not run after the test ends. It is
    // set to null before the last editing.
    delegate->editorCallback = [&handed](QLineEdit *editor) { handed << editor; };
    table.setItemDelegateForColumn(1, delegate);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    table.editItem(table.item(0, 1));
    // Opening the editor gives it the focus, so the focus widget is the editor the delegate has
    // just made.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(handed, QList<QLineEdit *>{editor});   // before the user sees it
    QCOMPARE(editor->text(), QStringLiteral("return first"));
    QCOMPARE(editor->parentWidget(), table.viewport());
    editor->setText(QStringLiteral("return second .. '号'"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate lets the editor handle the Return key first and commits through the event loop
    // afterwards, so the cell changes a little later and has to be waited for.
    QTRY_COMPARE(table.item(0, 1)->text(), QStringLiteral("return second .. '号'"));

    // Escape keeps the cell; each editing gets a fresh editor handed over.
    table.editItem(table.item(0, 1));
    QTRY_COMPARE(handed.size(), 2);
    handed.last()->setText(QStringLiteral("dropped"));
    QTest::keyClick(handed.last(), Qt::Key_Escape);
    // Waits until the editor is really gone, because checking the cell earlier could miss a late
    // commit of "dropped".
    QTRY_VERIFY(!table.findChild<QLineEdit *>());
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("return second .. '号'"));

    // Without a callback the delegate still edits.
    delegate->editorCallback = nullptr;
    table.setItem(1, 1, new QTableWidgetItem);
    table.editItem(table.item(1, 1));
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // Still 2, from the two earlier editings: the third editor opened without being handed to
    // anyone.
    QCOMPARE(handed.size(), 2);
}

// Creates the QApplication and runs the slots in the order in which they are declared.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
