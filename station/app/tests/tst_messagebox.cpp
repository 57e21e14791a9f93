/*
 * Exercises the message box as an operator meets it: what its buttons return, how its captions and
 * styling come out, whether outside text stays plain and where the box can be dragged. The modal
 * tests arm a callback with whenBoxShows() and then call showMessageBox(), which returns once the
 * callback has clicked a button. The other tests build a VelmorMessageBox directly and find its
 * widgets by object name, so renaming a widget in the form breaks them. Slots ending in _data
 * supply rows, and Qt Test runs the matching slot once per row.
 */
#include "StationTestSupport.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace stationtest;

namespace {

// A mouse event at a position in the box's own coordinates.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The mapping uses the box's position at the time of the call, so after a drag the same local
    // point gives a different global one.
    sendMouseAt(target, type, target->mapToGlobal(local), button, buttons);
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void results_data();
    void results();
    void overrideCursorRestored();
    void titles_data();
    void titles();
    void form();
    void drag_data();
    void drag();
    void outsideTextIsPlain_data();
    void outsideTextIsPlain();
};

void TestMessageBox::results_data()
{
    // Column names and types must match the QFETCH lines in results(), which look the values up by
    // name.
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("information, OK") << false << "btn_OK" << 0;
    QTest::newRow("information, close") << false << "btn_Close" << 0;
    QTest::newRow("question, OK") << true << "btn_OK" << 0x4000;
    QTest::newRow("question, Cancel") << true << "btn_Cancel" << 0x10000;
    // Closing a question gives 0, not the 0x10000 of Cancel, so a caller can tell the two apart.
    QTest::newRow("question, close") << true << "btn_Close" << 0;
}

void TestMessageBox::results()
{
    QFETCH(bool, question);
    QFETCH(QString, button);
    QFETCH(int, result);
    SeenBox seen;
    // Armed before the box opens, because showMessageBox() blocks until a button is clicked. The
    // box is described before the click, while it is still on screen.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, qPrintable(button));
    });
    // Callers pass standard-button flags; the box ignores them.
    const int flags = question ? 0x400400 : 0x400;
    // The last argument, not the flags, decides whether this is a question: with true, btn_OK
    // gives 0x4000 and Cancel is visible; with false, btn_OK gives 0.
    QCOMPARE(showMessageBox(nullptr, QStringLiteral("提示"), QStringLiteral("确认删除包装？"), flags, 0, question), result);
    QCOMPARE(seen.title, QStringLiteral("提示"));
    QCOMPARE(seen.text, QStringLiteral("确认删除包装？"));
    QCOMPARE(seen.cancelVisible, question);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageBox::overrideCursorRestored()
{
    // A page's busy cursor must not hide the box's buttons: the box takes it away once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback only clicks; the cursor is checked after the call, when the single override set
    // above must be gone.
    whenBoxShows([](VelmorMessageBox *box) { clickButton(box, "btn_OK"); });
    showMessageBox(nullptr, QStringLiteral("错误"), QStringLiteral("网络错误"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestMessageBox::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("given") << QStringLiteral("警告") << QStringLiteral("警告");
    QTest::newRow("empty gives the product") << QString() << QStringLiteral("VelmorTorvik扫描信息管理软件");
}

void TestMessageBox::titles()
{
    QFETCH(QString, title);
    QFETCH(QString, windowTitle);
    VelmorMessageBox box(title, QStringLiteral("正文"));
    // The box is never shown here, so both captions must already be set by the constructor.
    const SeenBox seen = describe(&box);
    QCOMPARE(seen.windowTitle, windowTitle);
    // Only the window title falls back to the product name; the caption inside the box stays
    // empty.
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, QStringLiteral("正文"));
}

void TestMessageBox::form()
{
    // Declared before the box so that it is destroyed after it; in the other order the owner would
    // delete a child that lives on the stack.
    QWidget owner;
    VelmorMessageBox box(QStringLiteral("提示"), QStringLiteral("<b>x</b>"), &owner);
    QCOMPARE(box.parentWidget(), &owner);
    QCOMPARE(box.size(), QSize(527, 379));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(box.findChild<QPushButton *>(QStringLiteral("btn_OK"))->isDefault());
    QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("btn_OK"))->text(), QStringLiteral("确定"));
    QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("btn_Cancel"))->text(), QStringLiteral("取消"));
    auto *message = box.findChild<QLabel *>(QStringLiteral("lbl_Msg"));
    QVERIFY(message->wordWrap());
    QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The compiled-in style sheet is appended to the box's own.
    QVERIFY(box.styleSheet().contains(QLatin1String("btn_Cancel")));
    QVERIFY(!box.windowIcon().isNull());
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(box.findChild<QWidget *>(QStringLiteral("widget"))->graphicsEffect());
    QVERIFY(shadow);
    // Alpha 51 of 255 is a black shadow at 20 percent.
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 51));
    QCOMPARE(shadow->blurRadius(), 30.0);
}

void TestMessageBox::outsideTextIsPlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an HTML error page") << "下载失败：<html><body><h1>502 Bad Gateway</h1></body></html>";
    QTest::newRow("markup alone") << "<b>x</b><img src=\"file:///etc/passwd\">";
}

// A service's error page in a box or a toast reads as the text it is, tags and all.
void TestMessageBox::outsideTextIsPlain()
{
    QFETCH(QString, text);
    VelmorMessageBox box(text, text);
    auto *message = box.findChild<QLabel *>(QStringLiteral("lbl_Msg"));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(message->text(), text);
    QWidget owner;
    owner.show();
    showToast(&owner, QStringLiteral("错误"), text);
    const auto labels = owner.findChildren<QLabel *>(QStringLiteral("label"));
    // Without this check the loop below would pass even if no label of that name were found.
    QVERIFY(!labels.isEmpty());
    for (QLabel *label : labels)
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestMessageBox::drag_data()
{
    // The draggable band is x > 0 and 0 < y < 60: (1, 59) drags, while y = 60, x = 0 and y = 0 do
    // not.
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("drags");
    QTest::newRow("in the title band") << QPoint(100, 30) << true;
    QTest::newRow("just inside the band") << QPoint(1, 59) << true;
    QTest::newRow("y = 60") << QPoint(100, 60) << false;
    QTest::newRow("x = 0") << QPoint(0, 30) << false;
    QTest::newRow("y = 0") << QPoint(100, 0) << false;
    QTest::newRow("the message") << QPoint(100, 200) << false;
}

void TestMessageBox::drag()
{
    QFETCH(QPoint, press);
    QFETCH(bool, drags);
    VelmorMessageBox box(QStringLiteral("提示"), QStringLiteral("x"));
    box.move(200, 150);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read after the window is exposed, since a window manager may place it somewhere other than
    // (200, 150).
    const QPoint start = box.pos();
    sendMouse(&box, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(box.cursor().shape(), drags ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A move event names no button of its own; the held one is in the buttons argument.
    sendMouse(&box, QEvent::MouseMove, press + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box.pos(), drags ? start + QPoint(40, 25) : start);
    sendMouse(&box, QEvent::MouseButtonRelease, press + QPoint(40, 25), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(box.cursor().shape(), Qt::ArrowCursor);
    const QPoint after = box.pos();
    // Once the button is released, a further move must leave the box where the drag put it.
    sendMouse(&box, QEvent::MouseMove, press + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    QCOMPARE(box.pos(), after);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
