// The large tables draw only what a row change moved: what is on screen after each step
// must be what a full drawing of the table shows, wherever the row was, whatever was
// current or selected, and with changes waiting to be drawn.

#include "RowTableWidget.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

enum Step { RemoveAt, Append, Select, SetText, ScrollTo, GrowAndRewrite };
struct Action
{
    Step step;
    // The row acted on, as numbered when the step runs. GrowAndRewrite takes it as the number of
    // rows to add, and Append ignores it.
    int row;
};

} // namespace
// Lets the list travel through QVariant from the data table to QFETCH. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Action>)

class TestRowTableWidget : public QObject
{
    Q_OBJECT
private slots:
    void drawnAsWhole_data();
    void drawnAsWhole();
};

void TestRowTableWidget::drawnAsWhole_data()
{
    QTest::addColumn<QList<Action>>("actions");
    QTest::addColumn<bool>("drawnInPart"); // no step needed the whole table drawn again
    QTest::addColumn<int>("rows");
    QTest::newRow("top row") << QList<Action>{{RemoveAt, 0}} << true << 50;
    QTest::newRow("middle row, current") << QList<Action>{{Select, 5}, {RemoveAt, 5}} << true << 50;
    QTest::newRow("current elsewhere, not yet drawn") << QList<Action>{{Select, 9}, {RemoveAt, 3}} << true << 50;
    QTest::newRow("text changed below, not yet drawn") << QList<Action>{{SetText, 8}, {RemoveAt, 2}} << true << 50;
    QTest::newRow("last shown row") << QList<Action>{{RemoveAt, 11}} << true << 50;
    QTest::newRow("below the view") << QList<Action>{{RemoveAt, 40}} << true << 50;
    // With false, just the limit on redrawn lines is lifted; the picture is still compared.
    QTest::newRow("above the view") << QList<Action>{{ScrollTo, 20}, {RemoveAt, 3}} << false << 50;
    QTest::newRow("scrolled, shown row") << QList<Action>{{ScrollTo, 20}, {RemoveAt, 25}} << true << 50;
    // The second step counts rows after the first, so the original rows 1 and 2 go.
    QTest::newRow("two rows in one go") << QList<Action>{{RemoveAt, 1}, {RemoveAt, 1}} << true << 50;
    QTest::newRow("appended") << QList<Action>{{Append, 0}} << true << 50;
    QTest::newRow("removed then appended") << QList<Action>{{RemoveAt, 0}, {Append, 0}} << true << 50;
    QTest::newRow("short table, appended") << QList<Action>{{Append, 0}, {Append, 0}} << true << 4;
    QTest::newRow("short table, removed") << QList<Action>{{Select, 3}, {RemoveAt, 1}} << true << 4;
    // A filter that lists more rows writes the rows it keeps in place and adds the rest.
    QTest::newRow("appended, then text changed above") << QList<Action>{{Append, 0}, {SetText, 2}} << true << 50;
    QTest::newRow("short table grown and rewritten") << QList<Action>{{GrowAndRewrite, 12}} << false << 3;
    QTest::newRow("grown and rewritten, scrolled") << QList<Action>{{ScrollTo, 20}, {GrowAndRewrite, 5}} << false << 50;
    QTest::newRow("at the end, scrolled to it") << QList<Action>{{ScrollTo, 49}, {RemoveAt, 49}} << true << 50;
}

void TestRowTableWidget::drawnAsWhole()
{
    QFETCH(QList<Action>, actions);
    QFETCH(bool, drawnInPart);
    QFETCH(int, rows);
    QWidget window;
    window.resize(420, 360);
    auto *table = new RowTableWidget(&window);
    table->setGeometry(0, 0, 420, 360);
    table->setColumnCount(3);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("行%1 列%2 板件").arg(r).arg(c)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The row "below the view" removes row 40, so a long table must not show that row in this
    // window.
    QVERIFY(rows < 40 || table->rowAt(table->viewport()->height() - 1) < 40);

    int painted = 0;
    struct Counter : QObject
    {
        int &count;
        explicit Counter(int &c) : count(c) {}
        // Returns false on each path, so the viewport still gets its paint events.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            const QRegion region = static_cast<QPaintEvent *>(event)->region();
            // Converts each painted rectangle to full-width lines: 30 pixels high at half the
            // width counts as 15.
            for (const QRect &r : region)
                count += r.height() * r.width() / static_cast<QWidget *>(watched)->width();
            return false;
        }
    } counter(painted);
    // Lets the first full drawing finish before the counter is installed.
    QApplication::processEvents();
    table->viewport()->installEventFilter(&counter);

    int added = 0;
    for (const Action &a : actions) {
        switch (a.step) {
        case RemoveAt:
            table->removeRow(a.row);
            break;
        case Append: {
            const int r = table->rowCount();
            table->insertRow(r);
            // The items come after the row is inserted, so the table gets changes to a row it has
            // not drawn yet.
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QStringLiteral("新%1 列%2").arg(++added).arg(c)));
            break;
        }
        case Select:
            table->setCurrentCell(a.row, 1);
            break;
        case SetText:
            // Nothing processes events here, so this change is still waiting when the next step
            // moves rows.
            table->item(a.row, 1)->setText(QStringLiteral("改过的文字"));
            break;
        case GrowAndRewrite: {
            const int before = table->rowCount();
            table->setRowCount(before + a.row);
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < 3; ++c) {
                    if (!table->item(r, c))
                        table->setItem(r, c, new QTableWidgetItem);
                    // Numbers run downwards so that kept rows change too: 3 rows grown by 12 give
                    // 15 in row 0 and 1 in row 14. Cells of the added rows have no item until the
                    // line above makes one.
                    table->item(r, c)->setText(QStringLiteral("重写%1 列%2").arg(before + a.row - r).arg(c));
                }
            break;
        }
        case ScrollTo:
            table->scrollToBottom();
            // Near the end the scroll bar's range limits this: row 49 of 50 ends up at the bottom
            // of the view, not at its top.
            table->scrollTo(table->model()->index(a.row, 0), QAbstractItemView::PositionAtTop);
            QApplication::processEvents();
            // Drops the lines drawn by scrolling itself; only what later steps cause is counted.
            painted = 0;
            break;
        }
    }
    // The second call takes up events that the first one caused, such as a repaint after a delayed
    // layout.
    QApplication::processEvents();
    QApplication::processEvents();
    // Taken before grab() below, which draws the whole viewport and would spoil the count.
    const int drawn = painted;
    table->viewport()->removeEventFilter(&counter);

    // What the window shows against the table drawn whole now.
    QWidget *viewport = table->viewport();
    // The viewport starts inside the table's frame and headers, so its offset in the window is
    // needed to cut out the same area.
    const QPoint at = viewport->mapTo(&window, QPoint());
    // Reads the pixels already on screen without asking for a repaint, so stale or misplaced rows
    // remain visible. It comes before grab(), which draws the viewport afresh as the reference.
    // Both become RGB32, so that the comparison sees colours and not formats.
    const QImage shown = window.screen()
                             ->grabWindow(window.winId(), at.x(), at.y(), viewport->width(), viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), whole.size());
    QVERIFY2(shown == whole, "the table on screen differs from the table drawn whole");
    // A full redraw costs about the viewport's height in lines; staying under half of it shows
    // that the table was drawn in part.
    if (drawnInPart)
        QVERIFY2(drawn < viewport->height() / 2, qPrintable(QStringLiteral("%1 lines drawn again").arg(drawn)));
}

QTEST_MAIN(TestRowTableWidget)
#include "tst_rowtablewidget.moc"
