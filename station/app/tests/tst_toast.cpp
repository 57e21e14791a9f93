/*
 * Checks the toast popup from two sides: the pure helpers in the toast namespace (level from title
 * and text, icon path, position), and real widgets made through showTip and showToast. Neither
 * call is used for a return value, so the tests find the popup by scanning the application's
 * top-level widgets. That list is shared by the whole process, so a toast left over from one test
 * would be counted in the next; the tests rely on cleanup() to empty it.
 */
#include "ToastTipWidget.h"
#include "ToastTipWidget_p.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QTest>

namespace {

// Returns a snapshot, hidden toasts included. A toast with a parent is found too, as long as it is
// a window of its own. The order is unspecified, so callers check for a size of 1 before taking
// first().
QList<ToastTipWidget *> toasts()
{
    QList<ToastTipWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<ToastTipWidget *>(w))
            found.append(t);
    }
    return found;
}

} // namespace

class TestToast : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void levels_data();
    void levels();
    void icons_data();
    void icons();
    void placement();
    void showsAndGoes_data();
    void showsAndGoes();
    void levelOutOfRangeShowsNothing_data();
    void levelOutOfRangeShowsNothing();
    void scannerKeysReachTheEntry();
};

// Qt Test runs this after each data row, also after a failed one. A toast outlives a short test by
// seconds, and would break the next count of 1. Deleting inside the loop is fine because toasts()
// returned a separate list.
void TestToast::cleanup()
{
    for (ToastTipWidget *t : toasts())
        delete t;
}

// The rows fix the precedence: 警告, 错误, 成功 and Animation decide by title alone, so "未成功" under 错误
// stays an Error although it contains 成功. With any other title tried here, 提示 and the empty one
// included, the text decides: Success if it contains 成功, otherwise Information.
void TestToast::levels_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::newRow("提示, text with 成功") << "提示" << "包装成功" << int(ToastTipWidget::Success);
    QTest::newRow("提示, text without") << "提示" << "请扫描部件" << int(ToastTipWidget::Information);
    QTest::newRow("警告 wins over the text") << "警告" << "成功了一半" << int(ToastTipWidget::Warning);
    QTest::newRow("错误 wins over the text") << "错误" << "未成功" << int(ToastTipWidget::Error);
    QTest::newRow("成功") << "成功" << "done" << int(ToastTipWidget::Success);
    QTest::newRow("Animation") << "Animation" << "加载中成功" << int(ToastTipWidget::Animation);
    QTest::newRow("empty title and text") << "" << "" << int(ToastTipWidget::Information);
    QTest::newRow("other title, text with 成功") << "Info" << "成功" << int(ToastTipWidget::Success);
    QTest::newRow("title matched exactly") << "错误!" << "x" << int(ToastTipWidget::Information);
}

void TestToast::levels()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, level);
    QCOMPARE(toast::levelFor(title, text), level);
}

void TestToast::icons_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    QTest::newRow("0") << 0 << ":/MainWidget/Resources/tosat_anlimaton_32.gif";
    QTest::newRow("1") << 1 << ":/MainWidget/Resources/icon_toast_information.png";
    QTest::newRow("2") << 2 << ":/MainWidget/Resources/icon_toast_warning.png";
    QTest::newRow("3") << 3 << ":/MainWidget/Resources/icon_toast_error.png";
    QTest::newRow("4") << 4 << ":/MainWidget/Resources/icon_toast_success.png";
}

void TestToast::icons()
{
    QFETCH(int, level);
    QFETCH(QString, icon);
    QCOMPARE(toast::iconFor(level), icon);
    if (level == 0) {
        QMovie movie(icon);
        QVERIFY(movie.isValid());
        // A single frame would load as a valid movie but stand still.
        QVERIFY(movie.frameCount() > 1);
    } else {
        QVERIFY(!QPixmap(icon).isNull());
    }
}

void TestToast::placement()
{
    // The right edge sits on the screen's vertical centre line, a third of the way down.
    QCOMPARE(toast::topLeft(QSize(1920, 1080), 279), QPoint(681, 360));
    // 1366 / 2 - 300 = 383 and 768 / 3 = 256.
    QCOMPARE(toast::topLeft(QSize(1366, 768), 300), QPoint(383, 256));

    ToastTipWidget::showTip(QStringLiteral("已完成"), ToastTipWidget::Information);
    QCOMPARE(toasts().size(), 1);
    ToastTipWidget *t = toasts().first();
    QCOMPARE(t->pos(), toast::topLeft(QGuiApplication::primaryScreen()->size(), t->width()));
}

void TestToast::showsAndGoes_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("withParent");
    QTest::newRow("information, no parent") << 1 << false;
    QTest::newRow("success over a window") << 4 << true;
    QTest::newRow("animation") << 0 << false;
}

void TestToast::showsAndGoes()
{
    QFETCH(int, level);
    QFETCH(bool, withParent);
    QWidget window;
    window.show();
    // The level is not passed on; it only picks the title. Level 1 uses 提示, which gives
    // Information because the text has no 成功.
    showToast(withParent ? &window : nullptr,
              level == 0 ? QStringLiteral("Animation") : level == 4 ? QStringLiteral("成功") : QStringLiteral("提示"),
              QStringLiteral("包装 <b>P001</b>"));
    QCOMPARE(toasts().size(), 1);
    // Turns null when the toast is deleted, which the final wait depends on.
    QPointer<ToastTipWidget> t = toasts().first();
    QVERIFY(t->isVisible());
    // A widget with a parent is embedded in it unless it has a window flag.
    QVERIFY(t->isWindow());
    QCOMPARE(t->parentWidget(), withParent ? &window : nullptr);
    QVERIFY(t->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(t->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(t->windowModality(), Qt::NonModal);
    QCOMPARE(t->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("包装 <b>P001</b>"));
    auto *icon = t->findChild<QLabel *>(QStringLiteral("label_Icon"));
    if (level == 0) {
        QVERIFY(icon->movie());
        // A QLabel does not start its movie, so the toast has to.
        QCOMPARE(icon->movie()->state(), QMovie::Running);
    } else {
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    }
    // It fades out and deletes itself (about 2.5 s in all).
    QTRY_VERIFY_WITH_TIMEOUT(t.isNull(), 10000);
}

// The nearest values on either side of the valid range 0 to 4.
void TestToast::levelOutOfRangeShowsNothing_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("-1") << -1;
    QTest::newRow("5") << 5;
}

void TestToast::levelOutOfRangeShowsNothing()
{
    QFETCH(int, level);
    ToastTipWidget::showTip(QStringLiteral("x"), level);
    QVERIFY(toasts().isEmpty());
}

void TestToast::scannerKeysReachTheEntry()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *entry = new QLineEdit(&window);
    layout->addWidget(entry);
    window.show();
    window.activateWindow();
    // Activation is asynchronous; before it completes, focusWidget() would not report the entry.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    QCOMPARE(QApplication::focusWidget(), entry);

    showToast(&window, QStringLiteral("成功"), QStringLiteral("部件已装入包装"));
    QCOMPARE(toasts().size(), 1);
    QPointer<ToastTipWidget> t = toasts().first();
    // Lets the event loop run, so that a toast taking activation or focus would have done so
    // before the checks.
    QTest::qWait(50);
    QVERIFY(t && t->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), entry);

    // Typed as the window system delivers them, to the window that has the focus.
    for (char c : QByteArray("P0012345"))
        QTest::keyClick(window.windowHandle(), c);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QCOMPARE(entry->text(), QStringLiteral("P0012345"));
    // Proves the keys were typed while the toast was still up; otherwise the test would say
    // nothing about it.
    QVERIFY(t && t->isVisible());
}

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
