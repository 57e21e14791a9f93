/*
 * Exercises the bridge through which modules ask for a message box. A sender puts title and text
 * on a stack kept in the application's EventParams property and sends an event; while a
 * QEventProcess lives, it answers with a box showing the top entry, and the reply comes back
 * through ReturnParams. The send does not return until the box is closed, so the tests arm
 * whenBoxShows first and let that callback read and click the box. Both properties belong to qApp
 * and outlast a slot, which is why cleanup resets the stack and why the reply test must come
 * first.
 */
#include "StationTestSupport.h"
#include "QEventProcess.h"
#include "HostBridge.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>

#include <memory>

using namespace stationtest;

class TestEventBridge : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: the reply slot has never been written in this process.
    void replySlotWithoutAnswerer();
    void cleanup();
    void stackReads_data();
    void stackReads();
    void pushAndPop();
    void requestShowsItsTexts_data();
    void requestShowsItsTexts();
    void nestedRequest_data();
    void nestedRequest();
    void notAnswered_data();
    void notAnswered();
    void shortRequestShowsEmptyTexts();
    void topEntryIsShown();
    void messageParent_data();
    void messageParent();
    void filterRemovedWithAnswerer();
};

void TestEventBridge::replySlotWithoutAnswerer()
{
    // Nothing writes ReturnParams: the first send gets an invalid variant, later ones 0.
    QVERIFY(!qApp->property("ReturnParams").isValid());
    // No answerer exists here, so nobody handles the event. The first send hands back the invalid
    // variant it found and leaves 0 in its place, which the second send then returns.
    QVERIFY(!sendAppEvent(1234, QStringLiteral("t"), QStringLiteral("m")).isValid());
    QCOMPARE(sendAppEvent(1234, QStringLiteral("t"), QStringLiteral("m")), QVariant(0));
    // A value someone left is handed back once and reset.
    qApp->setProperty("ReturnParams", QStringLiteral("yes"));
    QCOMPARE(sendAppEvent(1234, QString(), QString()), QVariant(QStringLiteral("yes")));
    QCOMPARE(qApp->property("ReturnParams"), QVariant(0));
    // Unanswered sends must also take their own entry off the stack again.
    QVERIFY(readEventParamStack("EventParams").isEmpty());
}

// Called after each slot and each data row. It drops entries a test left on purpose, as
// topEntryIsShown does, and deletes at once what was handed to deleteLater, so that no old box is
// found by the next test.
void TestEventBridge::cleanup()
{
    qApp->setProperty("EventParams", QVariant());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEventBridge::stackReads_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("size");
    QTest::newRow("absent") << QVariant() << 0;
    QTest::newRow("a text") << QVariant(QStringLiteral("标题")) << 0;
    QTest::newRow("an integer") << QVariant(5) << 0;
    QTest::newRow("a plain list") << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}) << 0;
    // Close to a stack in content but a different type, so it must read as empty and not be
    // converted.
    QTest::newRow("a list of lists") << QVariant::fromValue(QList<QVariantList>{{1, 2}}) << 0;
    EventParamStack two;
    // Each push adds one whole list, so the stack has two entries although it holds three values.
    two.push({QStringLiteral("a"), QStringLiteral("b")});
    two.push({QStringLiteral("c")});
    QTest::newRow("a stack") << QVariant::fromValue(two) << 2;
}

void TestEventBridge::stackReads()
{
    QFETCH(QVariant, stored);
    QFETCH(int, size);
    QObject holder;
    holder.setProperty("Params", stored);
    QCOMPARE(readEventParamStack("Params", &holder).size(), size);
    QVERIFY(readEventParamStack("Other", &holder).isEmpty());
    // The type is known by its shared name, with a conversion to a generic sequence.
    QCOMPARE(QMetaType::type("QStack<QVariantList>"), qMetaTypeId<EventParamStack>());
    // Only the row with a real stack can be walked as a generic sequence; the others hold other
    // types or nothing.
    if (size)
        QCOMPARE(stored.value<QSequentialIterable>().size(), size);
}

void TestEventBridge::pushAndPop()
{
    QObject holder;
    // Popping with nothing there gives an empty list and must not create the property as a side
    // effect.
    QVERIFY(popEventParams(&holder).isEmpty());
    QVERIFY(!holder.property("EventParams").isValid());

    pushEventParams({QStringLiteral("一"), 1}, &holder);
    pushEventParams({QStringLiteral("二"), 2}, &holder);
    QCOMPARE(readEventParamStack("EventParams", &holder).size(), 2);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. The entries come back in reverse order, the second one first.
    QCOMPARE(popEventParams(&holder), (QVariantList{QStringLiteral("二"), 2}));
    QCOMPARE(popEventParams(&holder), (QVariantList{QStringLiteral("一"), 1}));
    QVERIFY(popEventParams(&holder).isEmpty());
    QVERIFY(readEventParamStack("EventParams", &holder).isEmpty());

    // Without an object the application carries the stack.
    pushEventParams({QStringLiteral("app")});
    QCOMPARE(readEventParamStack("EventParams", qApp).size(), 1);
    QCOMPARE(popEventParams(), QVariantList{QStringLiteral("app")});

    // A stack written under another name stays apart.
    EventParamStack other;
    other.push({7});
    writeEventParamStack("OtherParams", other, &holder);
    QCOMPARE(readEventParamStack("OtherParams", &holder), other);
    QVERIFY(readEventParamStack("EventParams", &holder).isEmpty());
}

void TestEventBridge::requestShowsItsTexts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("login failure") << QStringLiteral("错误") << QStringLiteral("用户名或密码错误！");
    // An empty title must reach the box as it is, with no default put in its place.
    QTest::newRow("empty title") << QString() << QStringLiteral("x");
}

void TestEventBridge::requestShowsItsTexts()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QEventProcess answerer;
    SeenBox seen;
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    sendAppEvent(QEventProcess::MessageEvent, title, text);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QVERIFY(!seen.cancelVisible);
    QVERIFY(readEventParamStack("EventParams").isEmpty());
    // The box was confirmed with OK and no answer was stored, so the reply property is back at 0
    // for the next sender.
    QCOMPARE(qApp->property("ReturnParams"), QVariant(0));
}

void TestEventBridge::nestedRequest_data()
{
    QTest::addColumn<bool>("fromLabelModule");
    QTest::newRow("station inside station") << false;
    // The label module carries its own sender; its list lands on the same stack.
    QTest::newRow("label module inside station") << true;
}

void TestEventBridge::nestedRequest()
{
    QFETCH(bool, fromLabelModule);
    QEventProcess answerer;
    QList<SeenBox> seen;
    // Neither start value can pass the checks below, so an inner send that never ran is noticed.
    QVariant innerReply = QStringLiteral("not sent");
    int stackDuringInner = -1;

    // The callbacks refer to the locals above by reference. That holds because they run inside the
    // outer sendAppEvent, which returns only when the first box has closed.
    whenBoxShows([&](VelmorMessageBox *first) {
        seen.append(describe(first));
        // A timer of another page fires while the first box is open and sends its own request.
        QTimer::singleShot(0, first, [&, first] {
            // Armed before the inner send, which blocks in its turn. The first box is still open
            // at this point, while the callback has to get the second one.
            whenBoxShows([&, first](VelmorMessageBox *second) {
                seen.append(describe(second));
                stackDuringInner = readEventParamStack("EventParams").size();
                clickButton(second, "btn_OK");
                // Back in the first box, which still shows its own texts.
                whenBoxShows([&](VelmorMessageBox *again) {
                    seen.append(describe(again));
                    clickButton(again, "btn_OK");
                });
            }, first);
            innerReply = fromLabelModule
                ? velmor::labeling::sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("警告"), QStringLiteral("第二条"))
                : sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("警告"), QStringLiteral("第二条"));
        });
    });
    sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("提示"), QStringLiteral("第一条"));

    // The entries are the first box, the second box, then the first again after the second closed,
    // with its texts unchanged. While the second was open the stack held 2 entries, the outer
    // request below the inner one, and both are gone at the end.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].title, QStringLiteral("提示"));
    QCOMPARE(seen[0].text, QStringLiteral("第一条"));
    QCOMPARE(seen[1].title, QStringLiteral("警告"));
    QCOMPARE(seen[1].text, QStringLiteral("第二条"));
    QCOMPARE(stackDuringInner, 2);
    QCOMPARE(seen[2].title, QStringLiteral("提示"));
    QCOMPARE(seen[2].text, QStringLiteral("第一条"));
    QCOMPARE(innerReply, QVariant(0));
    QVERIFY(readEventParamStack("EventParams").isEmpty());
}

void TestEventBridge::notAnswered_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toApplication");
    // This row varies the receiver: an event sent to some other object opens no box. The rows
    // after it do reach the application, but with types that get no box.
    QTest::newRow("1007 to another object") << 1007 << false;
    QTest::newRow("1008 to the application") << 1008 << true;
    QTest::newRow("1029 of the label module") << 1029 << true;
}

void TestEventBridge::notAnswered()
{
    QFETCH(int, type);
    QFETCH(bool, toApplication);
    QEventProcess answerer;
    bool boxShown = false;
    // Held in a QPointer so that the delete at the end is harmless even if the timer is already
    // gone. Left running, it would click the box of a later test and write to boxShown after this
    // function has returned.
    QPointer<QTimer> watcher = whenBoxShows([&](VelmorMessageBox *box) {
        boxShown = true;
        clickButton(box, "btn_OK");
    });
    QObject other;
    // Pushes, sends and pops by hand, because the receiver of the event differs between the rows.
    pushEventParams({QStringLiteral("t"), QStringLiteral("m")});
    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(toApplication ? static_cast<QObject *>(qApp) : &other, &event);
    popEventParams();
    // Gives a box that opens late the time to appear, so the check does not pass merely because it
    // came too early.
    QTest::qWait(30);
    QVERIFY(!boxShown);
    delete watcher; // it found nothing to act on
}

void TestEventBridge::shortRequestShowsEmptyTexts()
{
    QEventProcess answerer;
    SeenBox seen;
    // Preset to a text that no box shows here, so that empty strings at the end prove the box was
    // really read.
    seen.title = seen.text = QStringLiteral("unset");
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_Close");
    });
    // One entry without any values. The bridge must take both missing texts as empty instead of
    // reading past the end of the list.
    pushEventParams({});
    QEvent event(static_cast<QEvent::Type>(QEventProcess::MessageEvent));
    QCoreApplication::sendEvent(qApp, &event);
    popEventParams();
    QCOMPARE(seen.title, QString());
    QCOMPARE(seen.text, QString());
}

void TestEventBridge::topEntryIsShown()
{
    // A sender that never popped leaves its entry below; the newest request is on top.
    QEventProcess answerer;
    pushEventParams({QStringLiteral("旧"), QStringLiteral("old")});
    SeenBox seen;
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("新"), QStringLiteral("new"));
    QCOMPARE(seen.title, QStringLiteral("新"));
    // The send removed only its own entry; of the two, the old one stays until cleanup clears the
    // property.
    QCOMPARE(readEventParamStack("EventParams").size(), 1);
}

void TestEventBridge::messageParent_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("expected");
    // Letters: M main window, D visible dialog, H hidden dialog, T visible dialog marked IsTip,
    // P visible progress dialog.
    QTest::newRow("main window and dialog") << "MD" << "D";
    QTest::newRow("dialog and main window") << "DM" << "D";
    QTest::newRow("main window only") << "M" << "M";
    QTest::newRow("hidden dialog") << "MH" << "M";
    QTest::newRow("tip") << "MT" << "M";
    QTest::newRow("progress dialog") << "PM" << "M";
    QTest::newRow("only a progress dialog") << "P" << "";
    QTest::newRow("nothing") << "" << "";
}

void TestEventBridge::messageParent()
{
    QFETCH(QString, windows);
    QFETCH(QString, expected);
    // Owns the windows for this row only. They are destroyed when the function ends, so
    // findMessageParent does not meet them in the next row.
    std::vector<std::unique_ptr<QWidget>> owned;
    QMap<QChar, QWidget *> byLetter;
    for (QChar c : windows) {
        QWidget *w = nullptr;
        if (c == 'M') {
            w = new QMainWindow();
        } else if (c == 'P') {
            // A QProgressDialog is also a QDialog, so the search has to exclude it explicitly. It
            // may vanish when its work is done, and a box with it as parent would go too.
            auto *progress = new QProgressDialog();
            progress->setMinimumDuration(0);
            w = progress;
        } else {
            w = new QDialog();
            if (c == 'T')
                w->setProperty("IsTip", true);
        }
        owned.emplace_back(w);
        byLetter.insert(c, w);
        if (c != 'H')
            w->show();
    }
    QWidget *parent = findMessageParent();
    // The expected letter is looked up among the windows just made: for "MT" it is M, so the
    // result must be the main window and not the tip.
    QCOMPARE(parent, expected.isEmpty() ? nullptr : byLetter.value(expected.at(0)));

    // The bridge's box takes that parent.
    if (!expected.isEmpty()) {
        QEventProcess answerer;
        SeenBox seen;
        whenBoxShows([&](VelmorMessageBox *box) {
            seen = describe(box);
            clickButton(box, "btn_OK");
        });
        sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("提示"), QStringLiteral("x"));
        // Compares addresses only. The box is closed by now, but the parent is still owned by this
        // row.
        QCOMPARE(seen.parent, parent);
    }
}

// The answerer lives only in the inner block. Once it is destroyed the application must no longer
// answer, so the same request that opens a box elsewhere opens none here.
void TestEventBridge::filterRemovedWithAnswerer()
{
    bool boxShown = false;
    {
        QEventProcess answerer;
    }
    QPointer<QTimer> watcher = whenBoxShows([&](VelmorMessageBox *box) {
        boxShown = true;
        clickButton(box, "btn_OK");
    });
    sendAppEvent(QEventProcess::MessageEvent, QStringLiteral("t"), QStringLiteral("m"));
    // The wait and the deletion of the watcher serve the same ends as in notAnswered: a late box
    // is still caught, and no timer is left that refers to boxShown.
    QTest::qWait(30);
    QVERIFY(!boxShown);
    delete watcher;
}

QTEST_MAIN(TestEventBridge)
#include "tst_eventbridge.moc"
