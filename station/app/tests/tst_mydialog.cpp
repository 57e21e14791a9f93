/*
 * Tests the frameless dialog base: resizing from its edges, moving it by the title bar, and the
 * look and results it gives a dialog built on it. SampleDialog stands in for a real dialog, and
 * most tests show it at startGeometry, send synthetic mouse events and compare geometry or cursor.
 * A resize in progress is visible as an application-wide override cursor, which is shared state,
 * so cleanup() clears it between tests. The last test runs a helper program on a virtual X display
 * and inspects the picture it saves.
 */
#include "MyDialog.h"
#include "StationTestSupport.h"
#include "TitleWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace stationtest;

namespace {

// At 400 x 500 the dialog has room to shrink by exactly 200 either way before it meets the minimum
// of 200 x 300 that the resize rows probe.
const QRect startGeometry(300, 200, 400, 500);

// A dialog as the station's dialogs build theirs: widgets first, then the title bar.
class SampleDialog : public MyDialog
{
public:
    SampleDialog()
    {
        setWindowTitle(QStringLiteral("新增库位"));
        auto *layout = new QVBoxLayout(this);
        card = new QWidget(this);
        layout->addWidget(card);
        auto *cardLayout = new QVBoxLayout(card);
        combo = new QComboBox(card);
        cardLayout->addWidget(combo);
        ok = new QPushButton(QStringLiteral("确定"), card);
        cardLayout->addWidget(ok);
        // Taken before initTitleBar(), which may give the combo box another view. Use it only to
        // compare addresses, as the view it points to may have been replaced.
        originalView = combo->view();
        initTitleBar(layout, withShadow ? card : nullptr, true);
    }
    // Read by the constructor, so a test sets it before building a dialog and has to put it back
    // to true afterwards.
    static inline bool withShadow = true;
    QWidget *card = nullptr;
    QComboBox *combo = nullptr;
    QPushButton *ok = nullptr;
    QAbstractItemView *originalView = nullptr;
};

// A left-button drag on the dialog from a point given in its own coordinates.
void dragFrom(MyDialog &dialog, const QPoint &local, const QPoint &delta)
{
    // Mapped once, before anything moves: dragging a left or top edge shifts the dialog's origin,
    // and mapping again would give another point.
    const QPoint start = dialog.mapToGlobal(local);
    // The real cursor is moved along with the events, so code reading QCursor::pos() and code
    // reading the event see the same point.
    QCursor::setPos(start);
    sendMouseAt(&dialog, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QCursor::setPos(start + delta);
    // No release follows, so a resize cursor may still be set when the helper returns; cleanup()
    // removes it.
    sendMouseAt(&dialog, QEvent::MouseMove, start + delta, Qt::NoButton, Qt::LeftButton);
}

// Qt returns a null pointer when no override cursor is set. BitmapCursor can mark that case
// because no region code maps to it.
Qt::CursorShape overrideShape()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor; // BitmapCursor stands for "none"
}

} // namespace

class TestMyDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void regionCodes_data();
    void regionCodes();
    void cursorPerCode_data();
    void cursorPerCode();
    void resizeDeltas_data();
    void resizeDeltas();
    void noResizeWhenMaximised();
    void titleBar();
    void dragByTitleBar();
    void comboViewsOnlyWithShadow();
    void closeButtonGivesZero();
    void defaultButton();
    void opaqueWithoutCompositor();
};

// Qt Test calls this after each test function and data row, even a failed one. Override cursors
// form a stack, so they are popped until none is left.
void TestMyDialog::cleanup()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestMyDialog::regionCodes_data()
{
    // The tens digit is the row (1 top, 2 middle, 3 bottom) and the units digit the column (1
    // left, 2 middle, 3 right). For example, (399, 5) is in the top row and right column, giving
    // 13.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("code");
    // The dialog is 400 x 500: the bands are x <= 9 and x > 390, y <= 9 and y > 490.
    QTest::newRow("top-left") << QPoint(0, 0) << 11;
    QTest::newRow("top") << QPoint(200, 9) << 12;
    QTest::newRow("top-right") << QPoint(399, 5) << 13;
    QTest::newRow("left, 9 from the edge") << QPoint(9, 250) << 21;
    QTest::newRow("inside, 10 from the left") << QPoint(10, 250) << 22;
    // The bands are not the same width: the left one covers x = 0 to 9, ten pixels, while the
    // right one covers 391 to 399, nine pixels, so 390 is still inside.
    QTest::newRow("inside, 10 from the right") << QPoint(390, 250) << 22;
    QTest::newRow("right") << QPoint(391, 250) << 23;
    QTest::newRow("bottom-left") << QPoint(3, 499) << 31;
    QTest::newRow("bottom") << QPoint(200, 491) << 32;
    QTest::newRow("inside, 10 from the bottom") << QPoint(200, 490) << 22;
    QTest::newRow("bottom-right") << QPoint(395, 495) << 33;
}

void TestMyDialog::regionCodes()
{
    QFETCH(QPoint, pos);
    QFETCH(int, code);
    QCOMPARE(resizeRegionCode(pos, startGeometry.size()), code);

    // A press there starts a resize (with its cursor) only outside the inside zone.
    SampleDialog dialog;
    dialog.setGeometry(startGeometry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint global = dialog.mapToGlobal(pos);
    sendMouseAt(&dialog, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    // Code 22 needs its own case: cursorShapeForRegion(22) is the arrow, but a press inside sets
    // no override cursor at all.
    QCOMPARE(overrideShape(), code == 22 ? Qt::BitmapCursor : cursorShapeForRegion(code));
    sendMouseAt(&dialog, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
    // The release must take the resize cursor away again, or it would stay over the whole
    // application.
    QCOMPARE(overrideShape(), Qt::BitmapCursor);
}

void TestMyDialog::cursorPerCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shape");
    // Opposite corners share a diagonal, so 11 goes with 33 and 13 with 31.
    QTest::newRow("11") << 11 << int(Qt::SizeFDiagCursor);
    QTest::newRow("33") << 33 << int(Qt::SizeFDiagCursor);
    QTest::newRow("13") << 13 << int(Qt::SizeBDiagCursor);
    QTest::newRow("31") << 31 << int(Qt::SizeBDiagCursor);
    QTest::newRow("12") << 12 << int(Qt::SizeVerCursor);
    QTest::newRow("32") << 32 << int(Qt::SizeVerCursor);
    QTest::newRow("21") << 21 << int(Qt::SizeHorCursor);
    QTest::newRow("23") << 23 << int(Qt::SizeHorCursor);
    QTest::newRow("22") << 22 << int(Qt::ArrowCursor);
    // A code that names no region falls back to the arrow.
    QTest::newRow("0") << 0 << int(Qt::ArrowCursor);
}

void TestMyDialog::cursorPerCode()
{
    QFETCH(int, code);
    QFETCH(int, shape);
    QCOMPARE(int(cursorShapeForRegion(code)), shape);
}

void TestMyDialog::resizeDeltas_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    // QRect::adjusted() takes offsets for the left, top, right and bottom edges in that order, so
    // each row shows which edges follow the mouse and which stay put.
    const QRect g = startGeometry;
    // Left goes out by 20 and top by 30 while the bottom-right corner stays, so 400 x 500 becomes
    // 420 x 530.
    QTest::newRow("11 top-left corner") << QPoint(2, 2) << QPoint(-20, -30) << g.adjusted(-20, -30, 0, 0);
    // An edge follows one axis only: the 15 pixels of sideways movement are dropped.
    QTest::newRow("12 top edge") << QPoint(200, 2) << QPoint(15, 40) << g.adjusted(0, 40, 0, 0);
    QTest::newRow("13 top-right corner") << QPoint(398, 2) << QPoint(25, -5) << g.adjusted(0, -5, 25, 0);
    QTest::newRow("21 left edge") << QPoint(2, 250) << QPoint(50, 70) << g.adjusted(50, 0, 0, 0);
    QTest::newRow("23 right edge") << QPoint(398, 250) << QPoint(-30, 9) << g.adjusted(0, 0, -30, 0);
    QTest::newRow("31 bottom-left corner") << QPoint(2, 498) << QPoint(-10, 10) << g.adjusted(-10, 0, 0, 10);
    QTest::newRow("32 bottom edge") << QPoint(200, 498) << QPoint(3, -100) << g.adjusted(0, 0, 0, -100);
    QTest::newRow("33 bottom-right corner") << QPoint(398, 498) << QPoint(60, 70) << g.adjusted(0, 0, 60, 70);
    QTest::newRow("22 inside does not resize") << QPoint(200, 250) << QPoint(60, 70) << g;
    QTest::newRow("width 200 is allowed") << QPoint(398, 250) << QPoint(-200, 0) << g.adjusted(0, 0, -200, 0);
    // 400 - 201 = 199 is below the minimum of 200. The step is refused as a whole and the geometry
    // stays as it was, rather than stopping at 200.
    QTest::newRow("width 199 is refused") << QPoint(398, 250) << QPoint(-201, 0) << g;
    // Pulling the top edge down by 200 leaves a height of 500 - 200 = 300, the smallest one
    // accepted.
    QTest::newRow("height 300 is allowed") << QPoint(200, 2) << QPoint(0, 200) << g.adjusted(0, 200, 0, 0);
    QTest::newRow("height 299 is refused") << QPoint(200, 498) << QPoint(0, -201) << g;
}

void TestMyDialog::resizeDeltas()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    SampleDialog dialog;
    dialog.setGeometry(startGeometry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Confirms the starting position first, so that a window manager which moved the dialog is not
    // mistaken for a wrong resize.
    QCOMPARE(dialog.geometry(), startGeometry);
    dragFrom(dialog, press, delta);
    QCOMPARE(dialog.geometry(), expected);
}

void TestMyDialog::noResizeWhenMaximised()
{
    SampleDialog dialog;
    dialog.setGeometry(startGeometry);
    dialog.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read after exposure, when the maximised size is in place.
    const QRect maximised = dialog.geometry();
    // At normal size (2, 2) is the top-left resize corner; maximised, a press there must neither
    // set a cursor nor change the geometry.
    dragFrom(dialog, QPoint(2, 2), QPoint(40, 40));
    QCOMPARE(overrideShape(), Qt::BitmapCursor);
    QCOMPARE(dialog.geometry(), maximised);
}

void TestMyDialog::titleBar()
{
    SampleDialog dialog;
    TitleWidget *bar = dialog.titleBar();
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &dialog);
    QCOMPARE(bar->title(), QStringLiteral("新增库位"));
    // On top of the dialog's layout, above the widgets the dialog built first.
    QCOMPARE(dialog.layout()->itemAt(0)->widget(), bar);
    QVERIFY(bar->findChild<QLabel *>(QStringLiteral("m_title"))->styleSheet().contains(QLatin1String("#252B31")));
    QVERIFY(!bar->isPressed());
    QCOMPARE(bar->dragPoint(), QPoint());
    // The point (0, 0) is refused, being the same value dragPoint() has before any press; (5, 7)
    // is accepted and stored.
    QVERIFY(!bar->setDragPoint(QPoint(0, 0)));
    QVERIFY(bar->setDragPoint(QPoint(5, 7)));
    QCOMPARE(bar->dragPoint(), QPoint(5, 7));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(dialog.card->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(2.0, 2.0));
    // The same colour as Qt::gray.
    QCOMPARE(shadow->color(), QColor(160, 160, 164));
    QCOMPARE(shadow->blurRadius(), 13.0);
}

void TestMyDialog::dragByTitleBar()
{
    SampleDialog dialog;
    dialog.setGeometry(startGeometry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TitleWidget *bar = dialog.titleBar();
    // Global coordinates, because the bar and the dialog each receive events for this one point
    // and the bar stores it as its drag point.
    const QPoint grip = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() / 2));
    sendMouseAt(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(bar->isPressed());
    QCOMPARE(bar->dragPoint(), grip);

    // Moves over the bar reach the dialog; each one moves it by the step since the last.
    sendMouseAt(&dialog, QEvent::MouseMove, grip + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), startGeometry.topLeft() + QPoint(30, 40));
    sendMouseAt(&dialog, QEvent::MouseMove, grip + QPoint(10, 45), Qt::NoButton, Qt::LeftButton);
    // The second step is (10, 45) - (30, 40) = (-20, 5), so the total offset from the start is
    // (10, 45). Adding the full distance from the grip at each move would overshoot.
    QCOMPARE(dialog.pos(), startGeometry.topLeft() + QPoint(10, 45));
    QCOMPARE(dialog.size(), startGeometry.size());

    sendMouseAt(bar, QEvent::MouseButtonRelease, grip + QPoint(10, 45), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!bar->isPressed());
    // The event still claims a held left button, yet the dialog stays: the release seen by the bar
    // ends the drag, not the button state of the move.
    sendMouseAt(&dialog, QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), startGeometry.topLeft() + QPoint(10, 45));
}

void TestMyDialog::comboViewsOnlyWithShadow()
{
    SampleDialog::withShadow = true;
    SampleDialog shadowed;
    QVERIFY(shadowed.combo->view() != shadowed.originalView);
    // The exact class name is compared because a cast to QListView would also accept a subclass,
    // such as the view a combo box creates for itself.
    QCOMPARE(shadowed.combo->view()->metaObject()->className(), "QListView");

    SampleDialog::withShadow = false;
    SampleDialog plain;
    // Put back before the checks, since a failing one returns from the function at once and would
    // leave later dialogs without a shadow.
    SampleDialog::withShadow = true;
    QCOMPARE(plain.combo->view(), plain.originalView);
    QVERIFY(!plain.card->graphicsEffect());
}

void TestMyDialog::closeButtonGivesZero()
{
    SampleDialog dialog;
    auto *close = dialog.titleBar()->findChild<QPushButton *>(QStringLiteral("m_Close"));
    QVERIFY(close);
    // Runs once exec() has started its event loop. exec() resets the result when it starts, so the
    // 7 has to be set from inside; the 0 below then comes from the close button and is not a
    // leftover.
    QTimer::singleShot(0, close, [&] {
        dialog.setResult(7);
        close->click();
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!dialog.isVisible());
}

void TestMyDialog::defaultButton()
{
    SampleDialog dialog;
    // A null button is accepted and leaves the dialog without a default.
    dialog.setDefaultButton(nullptr);
    QVERIFY(!dialog.ok->isDefault());
    dialog.setDefaultButton(dialog.ok);
    QVERIFY(dialog.ok->isDefault());
}

// On an X display without a compositing manager (Xvfb, kiosk desktops) the translucent
// login dialog is painted opaque: what the screen shows of it is not black.
void TestMyDialog::opaqueWithoutCompositor()
{
    const QString xvfb = QStringLiteral(VELMOR_SOURCE_DIR "/scripts/xvfb-exec");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("login.png"));
    // A separate process is needed because Qt picks its platform plugin when the application
    // object is created, and this test already has one.
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The helper's home is the temporary directory, which is deleted with the picture when the
    // test ends.
    env.insert(QStringLiteral("VELMOR_HOME"), dir.path());
    run.setProcessEnvironment(env);
    run.start(xvfb, {QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                     QStringLiteral(VELMOR_STATION_HELPER), QStringLiteral("translucent"), png});
    QVERIFY(run.waitForFinished(60000));
    // Checked before the picture is read, so that a helper failure is reported with its own error
    // output.
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QImage shot(png);
    QVERIFY(!shot.isNull());
    qint64 black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            black += (shot.pixel(x, y) & 0xFFFFFF) == 0;
    // Fewer than one pixel in twenty may be black, which leaves room for dark text. In a 400 x 300
    // picture of 120000 pixels, 5999 black ones pass and 6000 fail.
    QVERIFY2(black * 20 < qint64(shot.width()) * shot.height(),
             qPrintable(QStringLiteral("%1 of %2 pixels black").arg(black).arg(shot.width() * shot.height())));
    // The corner is checked by itself, because a thin black border could stay under the five
    // percent limit.
    QVERIFY((shot.pixel(1, 1) & 0xFFFFFF) != 0);
}

QTEST_MAIN(TestMyDialog)
#include "tst_mydialog.moc"
