// The progress dialog, the titled dialog and the success tip on real widgets, offscreen.
#include "QuentaDialog.h"
#include "QuentaProcess.h"
#include "QuentaSuccessTip.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include "WidgetEvents.h"

#include <QTest>
#include <QTimer>

#include <memory>

using velmor::test::moveMouse;

namespace {

// Searches every widget the application knows, top-level or not. With visibleOnly false it also
// finds dialogs that are hidden but not yet destroyed, which is how the tests tell "ended" from
// "deleted".
QList<QProgressDialog *> progressDialogs(bool visibleOnly)
{
    QList<QProgressDialog *> found;
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && (!visibleOnly || d->isVisible()))
            found.append(d);
    }
    return found;
}

// Null means "not exactly one": it comes back when no progress dialog is visible and also when two
// or more are.
QProgressDialog *runningDialog()
{
    const QList<QProgressDialog *> shown = progressDialogs(true);
    return shown.size() == 1 ? shown.first() : nullptr;
}

// A test body runs straight through without returning to an event loop, so objects marked with
// deleteLater() would stay alive between its statements. The null receiver delivers the pending
// deletes of all objects at once.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each call uses the range 0 to 100 and the same title, so 100 is the value that ends a sequence
// in these tests. Leaving the label out passes an empty string, a case that progressLabels covers.
void show(int value, const QString &label = QString())
{
    QuentaProcess::GetInstance()->showProcess(value, label, QStringLiteral("加载进度"), 0, 100);
}


} // namespace

// Qt Test calls each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls cleanup() after each row. The progress tests share the one QuentaProcess
// instance, so a sequence left running would reach into the next test.
class TestFeedback : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void progressShowsAndEnds();
    void progressLabels();
    void progressFirstCallAtMaximum();
    void progressAboveMaximumRuns();
    void progressReentered();
    void progressDoesNotSleep();
    void progressParent_data();
    void progressParent();
    void progressLeavesNothingBehind();
    void progressEndedStaysHiddenUnderNextBox_data();
    void progressEndedStaysHiddenUnderNextBox();
    void progressEndsBeforeBox_data();
    void progressEndsBeforeBox();
    void showWindowSizeAndContentClose();
    void showWindowCloseButton();
    void dialogDragBand_data();
    void dialogDragBand();
    void tipPlacement_data();
    void tipPlacement();
    void tipClosesAfterThreeSeconds();
};

void TestFeedback::cleanup()
{
    // No test may leave a sequence running for the next one.
    if (runningDialog())
        show(100);
    // A dialog that has ended may still wait for its deferred delete. Without the flush the next
    // check, which counts hidden dialogs too, would find it.
    flushDeletes();
    QVERIFY(progressDialogs(false).isEmpty());
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        w->close();
}

void TestFeedback::progressShowsAndEnds()
{
    show(1, QStringLiteral("订单下载中……"));
    // QPointer turns null when the dialog is destroyed, so the later isNull() check proves
    // deletion and not just hiding.
    QPointer<QProgressDialog> first = runningDialog();
    QVERIFY(first);
    QCOMPARE(first->value(), 1);
    QCOMPARE(first->windowTitle(), QStringLiteral("加载进度"));
    QVERIFY(first->windowFlags().testFlag(Qt::FramelessWindowHint));
    // No window to stand on: it blocks every window, or it would block none.
    QCOMPARE(first->windowModality(), Qt::ApplicationModal);

    // A value between the ends must update the dialog that is already up. The pointer comparison
    // would fail if a second one replaced it.
    show(50);
    QCOMPARE(runningDialog(), first.data());
    QCOMPARE(first->value(), 50);

    show(100);
    QVERIFY(!runningDialog());
    flushDeletes();
    QVERIFY(first.isNull());

    // With the first dialog already destroyed, this sequence can only pass by making a dialog of
    // its own.
    show(10);
    QVERIFY(runningDialog());
    show(100);
    QVERIFY(!runningDialog());
}

// An empty label means two things, depending on when it comes. On the first call it gives the
// default text; on a later call it keeps the last label, so 获取部件信息…… stays after show(30).
void TestFeedback::progressLabels()
{
    show(1);
    QCOMPARE(runningDialog()->labelText(), QStringLiteral("加载中……"));
    show(20, QStringLiteral("获取部件信息……"));
    QCOMPARE(runningDialog()->labelText(), QStringLiteral("获取部件信息……"));
    show(30);
    QCOMPARE(runningDialog()->labelText(), QStringLiteral("获取部件信息……"));
}

void TestFeedback::progressFirstCallAtMaximum()
{
    // The sequence starts and ends within one call, so nothing may be visible once it returns.
    show(100, QStringLiteral("已完成"));
    QVERIFY(!runningDialog());
    // The next call starts a new, visible sequence rather than updating a hidden one.
    show(1, QStringLiteral("下一项"));
    QVERIFY(runningDialog());
    QCOMPARE(runningDialog()->labelText(), QStringLiteral("下一项"));
    QCOMPARE(runningDialog()->value(), 1);
}

// Only the exact maximum ends a sequence. 150 is past 100 and still leaves the same dialog up, and
// a following 70 is an ordinary update that sets the value back into the range.
void TestFeedback::progressAboveMaximumRuns()
{
    show(1);
    QPointer<QProgressDialog> dialog = runningDialog();
    show(150);
    QCOMPARE(runningDialog(), dialog.data());
    show(70);
    QCOMPARE(runningDialog(), dialog.data());
    QCOMPARE(dialog->value(), 70);
}

void TestFeedback::progressReentered()
{
    show(1, QStringLiteral("外层"));
    QPointer<QProgressDialog> outer = runningDialog();
    // A slot that runs inside the update's event pump ends this sequence and starts another.
    // Posted, not timed: the pump delivers what was posted before it, whatever the load.
    QMetaObject::invokeMethod(
        this,
        [] {
            show(100);
            show(5, QStringLiteral("内层"));
        },
        Qt::QueuedConnection);
    // While this call pumps events, the posted lambda ends the outer sequence and starts the inner
    // one at 5. When the call resumes, its own value of 100 belongs to the sequence that is
    // already over, so it must leave the inner dialog alone.
    show(100);
    QProgressDialog *inner = runningDialog();
    QVERIFY(inner);
    // The outer dialog may be destroyed or only hidden by now. The comparison holds in both cases,
    // because a destroyed one reads as null and inner is known not to be null.
    QVERIFY(inner != outer.data());
    QCOMPARE(inner->labelText(), QStringLiteral("内层"));
    show(100);
    QVERIFY(!runningDialog());
}

// An update paints and returns: the GUI thread is never put to sleep. Twenty updates took
// at least two seconds when each slept 100 ms.
void TestFeedback::progressDoesNotSleep()
{
    show(1);
    QElapsedTimer clock;
    clock.start();
    // Runs the values 2 to 21, which makes 20 updates. The limit below is 20 * 100 = 2000 ms, and
    // the last value left in the dialog is 21.
    for (int value = 2; value < 22; ++value)
        show(value);
    QVERIFY2(clock.elapsed() < 20 * 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(runningDialog()->value(), 21);
}

void TestFeedback::progressParent_data()
{
    // Which windows there are: a main window (never shown), a shown plain window, and a box
    // on it that has just closed while it still counts as the active window.
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QString>("active"); // "window", "closed box" or "none"
    QTest::addColumn<QString>("expected"); // "window", "main" or "none"
    QTest::newRow("the active window") << true << "window" << "window";
    QTest::newRow("no active window: the last main window") << true << "none" << "main";
    QTest::newRow("active box just closed: the window under it") << true << "closed box" << "window";
    QTest::newRow("no active window, no main window: the shown window") << false << "none" << "window";
}

// Puts the windows into one of the states from the table, then asks first for a progress dialog
// and then for a success tip. Both must choose the same parent, so a change to how one of them
// finds its window shows up here against the other.
void TestFeedback::progressParent()
{
    QFETCH(bool, mainWindow);
    QFETCH(QString, active);
    QFETCH(QString, expected);
    // Stays empty in the row without a main window. In the other rows the window exists but is
    // never shown, so it can be found only by searching the application's widgets.
    std::unique_ptr<QMainWindow> main;
    if (mainWindow) {
        main = std::make_unique<QMainWindow>();
        main->resize(1000, 800);
    }
    QWidget other;
    other.resize(400, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The box is a child of the plain window, which gives a path from the closed box to the window
    // under it. Declared after its parent, it is also destroyed before it.
    QDialog box(&other);
    if (active == QLatin1String("window")) {
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (active == QLatin1String("closed box")) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.hide();
        // Makes the hidden box the active window by hand, the state that lasts for a moment after
        // a real box closes.
        QApplication::setActiveWindow(&box);
    } else {
        QApplication::setActiveWindow(nullptr);
    }
    QWidget *wanted = expected == QLatin1String("main") ? main.get() : &other;
    show(1);
    QVERIFY(runningDialog());
    QCOMPARE(runningDialog()->parentWidget(), wanted);
    // It blocks the window it stands on, so that window's keys wait for it.
    QVERIFY(runningDialog()->windowModality() == Qt::WindowModal);
    show(100);
    flushDeletes();
    // The progress dialog may have changed which window is active, so the row's starting state is
    // set up again before the tip looks for its parent.
    if (active == QLatin1String("closed box"))
        QApplication::setActiveWindow(&box);
    if (active == QLatin1String("window")) {
        // The offscreen platform hands activation back to no one when the dialog goes.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    QuentaSuccessTip::information(QStringLiteral("已保存"));
    // The search starts at the expected parent, so a tip placed on another window gives null here.
    auto *tip = wanted->findChild<QuentaSuccessTip *>();
    QVERIFY(tip);
    delete tip;
}

// The three sequences follow each other with no flush between them, so a new one can start while
// earlier dialogs still wait for deletion. The main window is there as a possible parent: a dialog
// that was only hidden would pile up among its children.
void TestFeedback::progressLeavesNothingBehind()
{
    QMainWindow main;
    for (int sequence = 0; sequence < 3; ++sequence) {
        show(1);
        show(50);
        show(100);
    }
    flushDeletes();
    QVERIFY(progressDialogs(false).isEmpty());
    QVERIFY(main.findChildren<QProgressDialog *>().isEmpty());
}

// QProgressDialog has a timer of its own that shows it once its minimum duration has passed, so a
// dialog hidden early can come back. The rows end the run at 0 and at 1, with and without a cancel
// handler.
void TestFeedback::progressEndedStaysHiddenUnderNextBox_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("cancelable");
    QTest::newRow("at 0, with 取消") << 0 << true;
    QTest::newRow("at 0, plain") << 0 << false;
    QTest::newRow("at 1, with 取消") << 1 << true;
}

// A run that ends before the event loop turns, followed by an error box: the ended box must
// not come back inside the error box's loop, where its deferred delete cannot run.
void TestFeedback::progressEndedStaysHiddenUnderNextBox()
{
    QFETCH(int, value);
    QFETCH(bool, cancelable);
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QList<bool> shownInBox;
    QEventLoop outer;
    // The work runs from inside the outer loop on purpose. Qt holds back a deferred delete posted
    // at this loop level while a nested loop such as box.exec() runs, so the ended dialog still
    // exists during the whole life of the box.
    QTimer::singleShot(0, &outer, [&] {
        show(value, QStringLiteral("订单下载中……"));
        // The handler does nothing when called. Installing it is the point, since that is what
        // sets the rows with 取消 apart from the plain one.
        if (cancelable)
            QuentaProcess::GetInstance()->setCancelHandler([] {});
        QuentaProcess::GetInstance()->endProcess();
        QDialog box(&main);
        box.setModal(true);
        QTimer probe;
        probe.setInterval(20);
        // Looks every 20 ms whether a progress dialog is visible, and closes the box after the
        // tenth look, so the box stays up for about 200 ms.
        connect(&probe, &QTimer::timeout, &box, [&] {
            shownInBox.append(!progressDialogs(true).isEmpty());
            if (shownInBox.size() >= 10)
                box.accept();
        });
        probe.start();
        box.exec();
        outer.quit();
    });
    outer.exec();
    // Comparing the whole list demands exactly ten looks that all found nothing, so a dialog that
    // flashed up for a single tick fails too.
    QCOMPARE(shownInBox, QVector<bool>(10, false).toList());
    flushDeletes();
    QVERIFY(progressDialogs(false).isEmpty());
}

// canceledFirst is true only in a row where cancelable is true as well, because the early click
// needs the button that comes with the handler.
void TestFeedback::progressEndsBeforeBox_data()
{
    QTest::addColumn<bool>("cancelable");
    QTest::addColumn<bool>("canceledFirst");
    QTest::newRow("plain") << false << false;
    QTest::newRow("with 取消") << true << false;
    QTest::newRow("canceled, then the box") << true << true;
}

// The box that says why the work failed shows while the sequence still runs: the progress
// goes before the box is up, not after its 确定. Work that goes on after the box shows the
// progress again, with its 取消; a cancelled one stays hidden.
void TestFeedback::progressEndsBeforeBox()
{
    QFETCH(bool, cancelable);
    QFETCH(bool, canceledFirst);
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    int canceled = 0;
    QList<bool> shownInBox;
    bool shownAfter = false;
    bool cancelAfter = false;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        show(10, QStringLiteral("获取部件信息……"));
        if (cancelable)
            QuentaProcess::GetInstance()->setCancelHandler([&canceled] { ++canceled; });
        if (canceledFirst)
            runningDialog()->findChild<QPushButton *>()->click();
        // Nothing has called endProcess() at this point. The box coming up must be enough to take
        // the progress dialog away.
        QDialog box(&main);
        box.setWindowTitle(QStringLiteral("提示"));
        QTimer probe;
        probe.setInterval(20);
        connect(&probe, &QTimer::timeout, &box, [&] {
            shownInBox.append(!progressDialogs(true).isEmpty());
            if (shownInBox.size() >= 5)
                box.accept();
        });
        probe.start();
        box.exec();
        // In the plain row the dialog returns without a visible button. With a handler it returns
        // with its button, which is then clicked. After an early cancel it stays hidden and again
        // is null.
        show(60, QStringLiteral("重新获取部件信息……"));
        QProgressDialog *again = runningDialog();
        shownAfter = again != nullptr;
        if (again) {
            auto *button = again->findChild<QPushButton *>();
            // A button may exist among the children without being shown, so visibility is what
            // counts here.
            cancelAfter = button && button->isVisible();
            if (cancelAfter)
                button->click();
        }
        // Called in every row, the cancelled one included, so that no run is left over for the
        // next row.
        QuentaProcess::GetInstance()->endProcess();
        outer.quit();
    });
    outer.exec();
    QCOMPARE(shownInBox, QVector<bool>(5, false).toList());
    QCOMPARE(shownAfter, !canceledFirst);
    QCOMPARE(cancelAfter, cancelable && !canceledFirst);
    // The handler runs once in either cancelable row: from the click before the box in one, from
    // the click after it in the other.
    QCOMPARE(canceled, cancelable ? 1 : 0);
    flushDeletes();
    QVERIFY(progressDialogs(false).isEmpty());
}

void TestFeedback::showWindowSizeAndContentClose()
{
    QPointer<QWidget> content = new QLabel(QStringLiteral("内容"));
    QPointer<QuentaDialog> seen;
    QSize size;
    QString title;
    // showWindow() blocks until the dialog closes, so the checks are queued beforehand and run
    // inside its modal loop. The size and title are copied out because the dialog is gone when the
    // call returns.
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QuentaDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        size = seen->size();
        title = seen->findChild<QLabel *>(QStringLiteral("lbl_title"))->text();
        // Closes the content, not the dialog. That must end the dialog's loop, or showWindow()
        // would not return.
        content->close();
    });
    // The fractional sizes are cut off, not rounded: 300.9 by 200.2 gives a dialog of 300 by 200.
    QuentaDialog::showWindow(QStringLiteral("编辑"), content, nullptr, 300.9, 200.2);
    QVERIFY(seen.isNull()); // deleted once exec() returned
    QCOMPARE(size, QSize(300, 200));
    QCOMPARE(title, QStringLiteral("编辑"));
    // The test never deletes the content itself. It must be gone with the dialog, at the latest
    // once the pending deletes have run.
    flushDeletes();
    QVERIFY(content.isNull());
}

void TestFeedback::showWindowCloseButton()
{
    QWidget parent;
    parent.show();
    QPointer<QWidget> content = new QWidget;
    bool clicked = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QuentaDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("btn_close"));
        // Records what the button is like, not that it was pressed: it must exist, take no
        // keyboard focus and carry no text. The press is proved by showWindow() returning
        // Rejected.
        clicked = close && close->focusPolicy() == Qt::NoFocus && close->text().isEmpty();
        QTest::mouseClick(close, Qt::LeftButton);
    });
    const int result = QuentaDialog::showWindow(QStringLiteral("标题"), content, &parent, 400, 300);
    QVERIFY(clicked);
    QCOMPARE(result, int(QDialog::Rejected));
    // The dialog was made a child of this window, so one that outlived the call would be found
    // here.
    QVERIFY(parent.findChildren<QuentaDialog *>().isEmpty());
}

// The band ends at the title label's height plus 30. For a label 40 px high the edge is 70: a
// press at y 69 drags and one at y 70 does not. The last row presses 10 px above the edge, so only
// its x of 0 can stop the drag.
void TestFeedback::dialogDragBand_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("yFromEdge"); // y = title label height + 30 + this
    QTest::addColumn<bool>("drags");
    QTest::newRow("one pixel inside the band") << 10 << -1 << true;
    QTest::newRow("on the band's edge") << 10 << 0 << false;
    QTest::newRow("below the band") << 10 << 40 << false;
    QTest::newRow("x of 0") << 0 << -10 << false;
}

// Drags with the right button. A press inside the band makes the dialog follow the mouse, here
// from (100, 100) to (125, 115), until the button is released.
void TestFeedback::dialogDragBand()
{
    QFETCH(int, x);
    QFETCH(int, yFromEdge);
    QFETCH(bool, drags);
    QuentaDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("QuentaDialog"));
    dialog.setGeometry(100, 100, 521, 278);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read only after the dialog is shown, because the layout settles the label's height at that
    // point.
    const int edge = dialog.findChild<QLabel *>(QStringLiteral("lbl_title"))->height() + 30;
    const QPoint press(x, edge + yFromEdge);
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::RightButton, {}, press);
    moveMouse(&dialog, press + QPoint(25, 15));
    QCOMPARE(dialog.pos(), drags ? start + QPoint(25, 15) : start);
    QTest::mouseRelease(&dialog, Qt::RightButton, {}, press + QPoint(25, 15));
    // A further move after the release must leave the dialog here, which shows that the release
    // ended the drag.
    const QPoint afterRelease = dialog.pos();
    moveMouse(&dialog, press + QPoint(60, 60));
    QCOMPARE(dialog.pos(), afterRelease);
}

// Both rows fit half the width less 151 and two fifths of the height less 32. For 1000 x 800 that
// is 500 - 151 = 349 and 320 - 32 = 288. For 301 x 81 it is 150 - 151 = -1, with the half cut off
// first, and 32 - 32 = 0.
void TestFeedback::tipPlacement_data()
{
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("1000 x 800") << QSize(1000, 800) << QRect(349, 288, 302, 64);
    QTest::newRow("odd sizes truncate") << QSize(301, 81) << QRect(-1, 0, 302, 64);
}

void TestFeedback::tipPlacement()
{
    QFETCH(QSize, parentSize);
    QFETCH(QRect, geometry);
    QWidget window;
    window.resize(parentSize);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QuentaSuccessTip::information(QStringLiteral("导出完成"));
    auto *tip = window.findChild<QuentaSuccessTip *>();
    QVERIFY(tip);
    // The tip is a plain child and not a window of its own, so the geometry checked below is
    // relative to the parent's top left corner.
    QVERIFY(!tip->isWindow());
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->geometry(), geometry);
    QCOMPARE(tip->windowTitle(), QStringLiteral("操作成功"));
    QCOMPARE(tip->findChild<QLabel *>(QStringLiteral("lbl_content"))->text(), QStringLiteral("导出完成"));
}

void TestFeedback::tipClosesAfterThreeSeconds()
{
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QElapsedTimer shown;
    // Started before the tip is made, so the measured time is never shorter than the tip's real
    // life.
    shown.start();
    QuentaSuccessTip::information(QStringLiteral("保存成功！"));
    QPointer<QuentaSuccessTip> tip = window.findChild<QuentaSuccessTip *>();
    QVERIFY(tip);
    // Stays at -1 until the tip is destroyed, a value that the final comparison with 3000 rejects.
    qint64 closedAfter = -1;
    connect(tip.data(), &QObject::destroyed, this, [&] { closedAfter = shown.elapsed(); });
    // Closed, and deleted, at the first tick at or after 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(tip.isNull(), 15000);
    QVERIFY2(closedAfter >= 3000, qPrintable(QString::number(closedAfter)));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
