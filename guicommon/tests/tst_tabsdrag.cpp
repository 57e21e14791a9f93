// The tab style and the window drag manager on real widgets, offscreen.
#include "TabStyle.h"
#include "UICommonFunction.h"
#include "WindowDragManager.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include "WidgetEvents.h"

#include <QTest>

using velmor::test::moveMouse;

namespace {


// The first column with a dark pixel; -1 when the image is blank.
int firstInkColumn(const QImage &image)
{
    // Walks column by column, so the first dark pixel met is also the leftmost. Anything of grey
    // 128 or lighter counts as background, which skips the faint edge of smoothed text.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

} // namespace

// The drag tests all use the one WindowDragManager instance. Each registers a window of its own,
// so they share the manager but not the window state, which is kept in properties on the window.
class TestTabsDrag : public QObject
{
    Q_OBJECT
private slots:
    void tabWidgetStyle_data();
    void tabWidgetStyle();
    void tabWidgetStyleNull();
    void tabLabelDrawnTenPixelsIn_data();
    void tabLabelDrawnTenPixelsIn();
    void dragBand_data();
    void dragBand();
    void dragRestoresMaximised();
    void releaseResetsCursor();
    void doubleClickTogglesMaximised();
};

void TestTabsDrag::tabWidgetStyle_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("mode 0") << 0 << false;
    QTest::newRow("mode 1") << 1 << false;
    QTest::newRow("mode 2") << 2 << true;
}

void TestTabsDrag::tabWidgetStyle()
{
    QFETCH(int, mode);
    QFETCH(bool, fixed);
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("订单"));
    tabs.addTab(new QWidget, QStringLiteral("一个很长很长的仓库页名称"));
    tabs.addTab(new QWidget, QString());
    tabs.resize(800, 300);
    // Taken before the call, to prove that modes 0 and 1 leave the tab bar's style object as it
    // was.
    QStyle *before = tabs.tabBar()->style();
    UICommonFunction::setTabWidgetStyle(&tabs, mode, 120);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    QCOMPARE(tabs.tabToolTip(0), QStringLiteral("订单"));
    QCOMPARE(tabs.tabToolTip(1), QStringLiteral("一个很长很长的仓库页名称"));
    QCOMPARE(tabs.tabToolTip(2), QString());
    // The style is looked up among the tab bar's children. Being a child, it is destroyed together
    // with the tab bar and needs no delete.
    const QList<TabStyle *> owned = tabs.tabBar()->findChildren<TabStyle *>();
    QCOMPARE(owned.size(), fixed ? 1 : 0);
    // The short, the long and the empty title must all come out at 135 px.
    if (fixed) {
        // 120 px of content, plus the rule's 10 px left padding and 5 px right margin.
        for (int i = 0; i < tabs.count(); ++i)
            QCOMPARE(tabs.tabBar()->tabRect(i).width(), 120 + 10 + 5);
        QVERIFY(tabs.styleSheet().contains(QStringLiteral("QTabWidget QTabBar::tab")));
    } else {
        QCOMPARE(tabs.tabBar()->style(), before);
        QVERIFY(tabs.styleSheet().isEmpty());
        // Without the fixed width each tab follows its text, so the short and the long title must
        // differ.
        QVERIFY(tabs.tabBar()->tabRect(1).width() != tabs.tabBar()->tabRect(0).width());
    }
}

void TestTabsDrag::tabWidgetStyleNull()
{
    // There is nothing to compare afterwards. The test passes when a null widget makes the call
    // return without a crash.
    UICommonFunction::setTabWidgetStyle(nullptr, 2, 120);
}

// With the rectangle at 0 the text must start in columns 10 to 13, and with it at 30 in columns 40
// to 43. The last row shows that the offset counts from the tab's rectangle and not from the image
// edge.
void TestTabsDrag::tabLabelDrawnTenPixelsIn_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("left");
    QTest::newRow("north tab") << int(QTabBar::RoundedNorth) << 0;
    QTest::newRow("west tab is not rotated") << int(QTabBar::RoundedWest) << 0;
    QTest::newRow("rectangle 30 px in") << int(QTabBar::RoundedNorth) << 30;
}

// Draws a single tab label straight into an image, without a tab bar, and judges the result from
// its dark pixels alone.
void TestTabsDrag::tabLabelDrawnTenPixelsIn()
{
    QFETCH(int, shape);
    QFETCH(int, left);
    TabStyle style;
    QImage image(240, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill the search for ink could hit
    // leftovers.
    image.fill(Qt::white);
    QStyleOptionTab option;
    option.rect = QRect(left, 0, 200, 40);
    option.text = QStringLiteral("HHHH");
    option.shape = QTabBar::Shape(shape);
    // The option carries an icon, yet the first ink is still expected about 10 px in, as for a
    // label of text alone.
    option.icon = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton);
    option.iconSize = QSize(16, 16);
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::WindowText, Qt::black);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        style.drawControl(QStyle::CE_TabBarTabLabel, &option, &painter);
    }
    const int ink = firstInkColumn(image);
    // The text starts at the rectangle's left edge + 10 (an 'H' has at most a pixel or two of bearing).
    QVERIFY2(ink >= left + 10 && ink <= left + 13, qPrintable(QString::number(ink)));
    // Left-aligned, vertically centred, not rotated: the ink is wider than it is tall.
    int right = ink, top = image.height(), bottom = -1;
    // Grows the box around all dark pixels, starting from an inverted range so that the first one
    // found sets both top and bottom.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QVERIFY(right - ink > bottom - top);
    // The tab is 40 px high, so its middle is row 20. The 3 px allow for a font whose capitals do
    // not sit exactly in the middle.
    QVERIFY(qAbs((top + bottom) / 2 - 20) <= 3);
}

// The band is titleHeight rows high but at least 40, and its last row is one less: 39 by default,
// 59 for a titleHeight of 60. A value of 20 is raised to 40, so row 39 still drags. Row 0, column
// 0 and the column equal to the width of 400 lie outside.
void TestTabsDrag::dragBand_data()
{
    QTest::addColumn<QVariant>("titleHeight");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("drags");
    // An invalid QVariant stands for "property not set", and the test then skips setProperty().
    const QVariant none;
    QTest::newRow("no titleHeight, row 1") << none << QPoint(50, 1) << true;
    QTest::newRow("no titleHeight, row 39") << none << QPoint(50, 39) << true;
    QTest::newRow("no titleHeight, row 40") << none << QPoint(50, 40) << false;
    QTest::newRow("titleHeight 60, row 59") << QVariant(60) << QPoint(50, 59) << true;
    QTest::newRow("titleHeight 60, row 60") << QVariant(60) << QPoint(50, 60) << false;
    QTest::newRow("titleHeight 20 counts as 40") << QVariant(20) << QPoint(50, 39) << true;
    QTest::newRow("y of 0") << none << QPoint(50, 0) << false;
    QTest::newRow("x of 0") << none << QPoint(0, 10) << false;
    QTest::newRow("x at the width") << none << QPoint(400, 10) << false;
}

void TestTabsDrag::dragBand()
{
    QFETCH(QVariant, titleHeight);
    QFETCH(QPoint, press);
    QFETCH(bool, drags);
    // Without a frame, pos() and the top left corner of the client area are the same point, so the
    // distances can be compared directly.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 400, 300);
    if (titleHeight.isValid())
        window.setProperty("titleHeight", titleHeight);
    // titleHeight is already set at this point, so the result does not depend on whether it is
    // read at registration or at the press.
    WindowDragManager::getInstance()->Register(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();

    QTest::mousePress(&window, Qt::LeftButton, {}, press);
    QCOMPARE(window.property("isMousePressed").toBool(), drags);
    QCOMPARE(window.cursor().shape(), drags ? Qt::PointingHandCursor : Qt::ArrowCursor);
    moveMouse(&window, press + QPoint(30, 20));
    // Inside the band the window follows the mouse from (100, 100) to (130, 120); outside it must
    // not move at all.
    QCOMPARE(window.pos(), drags ? start + QPoint(30, 20) : start);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, press + QPoint(30, 20));
    QCOMPARE(window.property("isMousePressed").toBool(), false);
}

void TestTabsDrag::dragRestoresMaximised()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 400, 300);
    WindowDragManager::getInstance()->Register(&window);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.isMaximized());

    const QPoint press(50, 10);
    QTest::mousePress(&window, Qt::LeftButton, {}, press);
    // Worked out before the event is sent, because the same local point maps elsewhere once the
    // window has been restored and moved.
    const QPoint global = window.mapToGlobal(press + QPoint(5, 5));
    // Built by hand so that the global position is exact. A move has no button of its own, hence
    // NoButton, while the held left button goes into the button state.
    QMouseEvent move(QEvent::MouseMove, press + QPoint(5, 5), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QVERIFY(!window.isMaximized());
    // The restored window is placed so that the point first pressed, (50, 10), lies under the
    // cursor again.
    QCOMPARE(window.pos(), global - press);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, press);
}

// A press below the band starts no drag and leaves the cursor alone, yet the release still sets
// the arrow. A cursor that a window chose for itself is therefore lost at the next left click.
void TestTabsDrag::releaseResetsCursor()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(400, 300);
    WindowDragManager::getInstance()->Register(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setCursor(Qt::WaitCursor);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 200)); // outside the band
    QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 200));
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

// Only a double click inside the band switches the state: row 200 does nothing, row 10 maximises
// and a second one there restores. The platform may report a new window state late, so both
// changes are waited for.
void TestTabsDrag::doubleClickTogglesMaximised()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 400, 300);
    WindowDragManager::getInstance()->Register(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(50, 200)); // below the band
    QVERIFY(!window.isMaximized());
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(50, 10));
    QTRY_VERIFY(window.isMaximized());
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(50, 10));
    QTRY_VERIFY(!window.isMaximized());
}

QTEST_MAIN(TestTabsDrag)
#include "tst_tabsdrag.moc"
