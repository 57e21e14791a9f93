// The page guard over real requests to a fake service that answers late: what an operator
// does during the wait (clicks, keys, a scanner's code) against what the page sees.
#include "HttpUtil.h"
#include "PageRequestGuard.h"
#include "PageRequestGuard_p.h"

#include "FakeHttpService.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using velmor::test::FakeHttpService;
using velmor::test::FakeReply;

namespace {

// A page with a search entry and a button that sends a request.
struct Page
{
    QWidget window;
    QLineEdit *entry = new QLineEdit(&window);
    QPushButton *send = new QPushButton(QStringLiteral("查询"), &window);
    QPushButton *other = new QPushButton(QStringLiteral("切换订单"), &window);
    QStringList scans;
    int requests = 0;
    int otherClicks = 0;

    Page(const QString &url)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(entry);
        layout->addWidget(send);
        layout->addWidget(other);
        QObject::connect(send, &QPushButton::clicked, send, [this, url] {
            ++requests;
            dbg::HttpUtil http;
            http.sendRequest(url, 0, {});
        });
        QObject::connect(other, &QPushButton::clicked, other, [this] { ++otherClicks; });
        QObject::connect(entry, &QLineEdit::returnPressed, entry, [this] {
            scans << entry->text();
            entry->clear();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        entry->setFocus();
    }
};

// A service on which `path` answers "ok" after `delayMs`.
bool serveLate(FakeHttpService &service, const QString &path, int delayMs)
{
    FakeReply late = FakeReply::text("ok");
    late.delayMs = delayMs;
    service.route("GET", path, late);
    return service.listen();
}

// The widget in `window` that keys reach: its focus, or the window itself.
QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

// A code and its Return typed into `window` as a scanner types them.
void scanInto(QWidget *window, const QString &code)
{
    QWidget *target = keyTarget(window);
    QTest::keyClicks(target, code);
    QTest::keyClick(target, Qt::Key_Return);
}

// A question with a default 确定 that counts its answers: 50 ms after it opens, "1002" is
// scanned into it, `seen` gets whether it stayed open and `state()`, then Return alone answers it.
// The box's default 确定, which counts its answers.
void addCountedOk(QDialog &box, int &answers)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), &box);
    ok->setDefault(true);
    (new QVBoxLayout(&box))->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &box, [&] {
        ++answers;
        box.accept();
    });
}

void askWhileScanning(QWidget *parent, int &answers, QStringList &seen, const std::function<QString()> &state)
{
    QDialog box(parent);
    addCountedOk(box, answers);
    QTimer::singleShot(50, &box, [&] {
        scanInto(&box, QStringLiteral("1002"));
        seen << (box.isVisible() ? "open" : "closed") << state();
        QTest::keyClick(keyTarget(&box), Qt::Key_Return);
    });
    box.exec();
}

} // namespace

class TestPageGuard : public QObject
{
    Q_OBJECT
private slots:
    void scanDuringProgressBox();
    void keysNeverPressTheProgressBoxCancel_data();
    void keysNeverPressTheProgressBoxCancel();
    void scanIntoTheActionsBox();
    void scanIntoABoxOpenedByABox_data();
    void scanIntoABoxOpenedByABox();
    void scanIntoABoxOpenedByATimer();
    void returnAnswersABoxAfterTypingByHand_data();
    void returnAnswersABoxAfterTypingByHand();
    void initTestCase();
    void inputDuringWait_data();
    void inputDuringWait();
    void busySign();
    void windowOpenedDuringWait();
    void heldScanWaitsForTheSlotsBox();
    void heartbeatDoesNotHold();
    void actionSpansBoxesAndRequests();
    void scansAcrossTheEndOfAnAction_data();
    void scansAcrossTheEndOfAnAction();
    void timerRequestInsideAnActionIsCaught();
    void idleWaitsForTheAction();
    void busySignOverTheActionNotItsBox();
    void keysOutliveTheWindowTheyWereTypedInto_data();
    void keysOutliveTheWindowTheyWereTypedInto();
};

void TestPageGuard::initTestCase()
{
    PageRequestGuard::install();
}

void TestPageGuard::inputDuringWait_data()
{
    QTest::addColumn<bool>("offThread");
    QTest::addRow("request") << false;
    // A whole order's answer read beside the window waits the same way.
    QTest::addRow("work off the main thread") << true;
}

// Clicks during the wait are dropped, a scan typed meanwhile is handled once, after the wait.
void TestPageGuard::inputDuringWait()
{
    QFETCH(bool, offThread);
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", 400));
    Page page(service.baseUrl() + "/slow");

    QStringList seenDuringWait;
    const auto operatorActs = [&] {
        QVERIFY(PageRequestGuard::instance()->isWaiting());
        QTest::mouseClick(page.send, Qt::LeftButton);
        QTest::mouseClick(page.other, Qt::LeftButton);
        // A click as the window system brings it: Qt hands a clicked button the focus
        // before the press is judged, and the scanner types into whatever has the focus.
        page.entry->setFocus();
        QTest::mouseClick(page.window.windowHandle(), Qt::LeftButton, {},
                          page.other->mapTo(&page.window, page.other->rect().center()));
        scanInto(&page.window, QStringLiteral("1001"));
        seenDuringWait << page.entry->text() << page.scans;
    };
    QSemaphore acted;
    bool workSawActs = !offThread;
    if (offThread) {
        // The work ends only after the operator acted inside the wait's loop.
        QObject::disconnect(page.send, &QPushButton::clicked, page.send, nullptr);
        QObject::connect(page.send, &QPushButton::clicked, page.send, [&] {
            ++page.requests;
            QTimer::singleShot(0, page.send, [&] {
                operatorActs();
                acted.release();
            });
            dbg::HttpUtil::runOffMainThread([&] { workSawActs = acted.tryAcquire(1, 10000); });
        });
    } else {
        service.whenRequestArrives("/slow", operatorActs);
    }
    QTest::mouseClick(page.send, Qt::LeftButton);
    QVERIFY(workSawActs);
    QCOMPARE(page.requests, 1);
    QCOMPARE(service.requests("/slow").size(), offThread ? 0 : 1);
    QCOMPARE(page.otherClicks, 0);
    QCOMPARE(seenDuringWait, QStringList({QString()}));
    QVERIFY(!PageRequestGuard::instance()->isWaiting());
    // The held keys arrive once the slot that waited is done.
    QTRY_COMPARE(page.scans, QStringList({"1001"}));
    QCOMPARE(page.entry->text(), QString());
    // And the page acts again.
    QTest::mouseClick(page.other, Qt::LeftButton);
    QCOMPARE(page.otherClicks, 1);
}

void TestPageGuard::busySign()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", PageRequestGuard::BusySignDelayMs + 1500));
    FakeReply quick = FakeReply::text("ok");
    service.route("GET", "/quick", quick);
    Page page(service.baseUrl() + "/slow");

    bool early = true;
    bool later = false;
    service.whenRequestArrives("/slow", [&] {
        early = PageRequestGuard::instance()->busySignShown();
        QTimer::singleShot(PageRequestGuard::BusySignDelayMs + 200, &page.window, [&] {
            later = PageRequestGuard::instance()->busySignShown() && QApplication::overrideCursor()
                && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
    });
    QTest::mouseClick(page.send, Qt::LeftButton);
    QVERIFY(!early);
    QVERIFY(later);
    QVERIFY(!PageRequestGuard::instance()->busySignShown());
    QVERIFY(!QApplication::overrideCursor());
}

// A box that opens while the page waits (a notice) takes its own clicks.
void TestPageGuard::windowOpenedDuringWait()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", 400));
    Page page(service.baseUrl() + "/slow");

    QPushButton notice(QStringLiteral("确定"));
    int noticeClicks = 0;
    QObject::connect(&notice, &QPushButton::clicked, &notice, [&] { ++noticeClicks; });
    service.whenRequestArrives("/slow", [&] {
        notice.show();
        QTest::mouseClick(&notice, Qt::LeftButton);
    });
    QTest::mouseClick(page.send, Qt::LeftButton);
    QCOMPARE(noticeClicks, 1);
}

// The slot that waited shows a box after the reply: the held scan comes after the box, not
// inside it.
void TestPageGuard::heldScanWaitsForTheSlotsBox()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", 300));
    Page page(service.baseUrl() + "/slow");
    QStringList scansWhileBoxOpen{"not run"};
    QObject::connect(page.send, &QPushButton::clicked, page.send, [&] {
        QDialog box(&page.window);
        QTimer::singleShot(200, &box, [&] {
            scansWhileBoxOpen = page.scans;
            box.accept();
        });
        box.exec();
    });
    service.whenRequestArrives("/slow", [&] {
        QTest::keyClicks(page.entry, QStringLiteral("1001"));
        QTest::keyClick(page.entry, Qt::Key_Return);
    });
    QTest::mouseClick(page.send, Qt::LeftButton);
    QCOMPARE(scansWhileBoxOpen, QStringList());
    QTRY_COMPARE(page.scans, QStringList({"1001"}));
}

// The heartbeat's request waits too, but no page waits for it: the page stays usable.
void TestPageGuard::heartbeatDoesNotHold()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/beat", 400));
    service.route("GET", "/page", FakeReply::text("ok"));
    Page page(service.baseUrl() + "/page");

    bool guardedDuringBeat = true;
    service.whenRequestArrives("/beat", [&] {
        guardedDuringBeat = PageRequestGuard::instance()->isWaiting();
        QTest::mouseClick(page.other, Qt::LeftButton);
        // A page request inside the beat's wait is guarded as ever.
        QTest::mouseClick(page.send, Qt::LeftButton);
    });
    {
        const dbg::HttpUtil::UnobservedWait unobserved;
        dbg::HttpUtil http;
        QCOMPARE(http.sendRequest(service.baseUrl() + "/beat", 0, {}), 0);
    }
    QVERIFY(!guardedDuringBeat);
    QCOMPARE(page.otherClicks, 1);
    QCOMPARE(page.requests, 1);
    QVERIFY(!PageRequestGuard::instance()->isWaiting());
}

// One click's slot: a request, a question box, a second request. From its start until it
// returns the page takes no other action, a timer that would beat finds the page busy and
// defers, and a scan typed at any point is handled once, after the slot.
void TestPageGuard::actionSpansBoxesAndRequests()
{
    FakeHttpService service;
    FakeReply late = FakeReply::text("ok");
    late.delayMs = 200;
    service.route("GET", "/first", late);
    service.route("GET", "/second", late);
    QVERIFY(service.listen());
    Page page(service.baseUrl() + "/first");
    QStringList steps;
    QObject::connect(page.send, &QPushButton::clicked, page.send, [&] {
        QDialog box(&page.window);
        QTimer::singleShot(300, &box, [&] {
            // The box is the action's own window: it takes its input.
            QTest::mouseClick(page.send, Qt::LeftButton);
            QTest::mouseClick(page.other, Qt::LeftButton);
            QTest::keyClicks(page.entry, QStringLiteral("1002"));
            QTest::keyClick(page.entry, Qt::Key_Return);
            box.accept();
        });
        steps << QStringLiteral("box %1").arg(box.exec());
        dbg::HttpUtil http;
        http.sendRequest(service.baseUrl() + "/second", 0, {});
        steps << QStringLiteral("second done, scans %1").arg(page.scans.size());
    });
    int beats = 0;
    int deferred = 0;
    QTimer beat;
    beat.setInterval(20);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        if (PageRequestGuard::instance()->isWaiting()) {
            ++deferred;
            return;
        }
        ++beats;
    });
    service.whenRequestArrives("/first", [&] {
        QTest::keyClicks(page.entry, QStringLiteral("1001"));
        QTest::keyClick(page.entry, Qt::Key_Return);
    });
    beat.start();
    QTest::mouseClick(page.send, Qt::LeftButton);
    beat.stop();
    QCOMPARE(steps, QStringList({"box 1", "second done, scans 0"}));
    QCOMPARE(beats, 0);
    QVERIFY(deferred > 0);
    QCOMPARE(page.requests, 1);
    QCOMPARE(page.otherClicks, 0);
    QCOMPARE(service.requests("/first").size(), 1);
    QCOMPARE(service.requests("/second").size(), 1);
    QTRY_COMPARE(page.scans, QStringList({"1001", "1002"}));
    QCOMPARE(page.entry->text(), QString());
}

void TestPageGuard::keysOutliveTheWindowTheyWereTypedInto_data()
{
    QTest::addColumn<int>("nextWindowAfterMs"); // after the first window has gone
    QTest::newRow("next window at once") << 0;
    QTest::newRow("next window 300 ms later") << 300;
}

// A login: its Return starts a request, and codes scanned during the wait are held for the
// dialog's entry; the dialog closes and goes when the reply is in. The codes reach the entry
// of the window that follows, whole and in order, however late it shows.
void TestPageGuard::keysOutliveTheWindowTheyWereTypedInto()
{
    QFETCH(int, nextWindowAfterMs);
    FakeHttpService service;
    QVERIFY(serveLate(service, "/login", 200));
    auto *login = new QDialog;
    auto *password = new QLineEdit(login);
    (new QVBoxLayout(login))->addWidget(password);
    QObject::connect(password, &QLineEdit::returnPressed, login, [&] {
        dbg::HttpUtil http;
        http.sendRequest(service.baseUrl() + "/login", 0, {});
        login->accept();
    });
    std::unique_ptr<Page> page;
    QObject::connect(login, &QDialog::accepted, login, [&] {
        login->deleteLater();
        QTimer::singleShot(nextWindowAfterMs, [&] { page = std::make_unique<Page>(service.baseUrl() + "/none"); });
    });
    service.whenRequestArrives("/login", [&] {
        QTimer::singleShot(50, password, [&] {
            scanInto(login, QStringLiteral("1001"));
            scanInto(login, QStringLiteral("DEMO-0001"));
        });
    });
    login->show();
    QVERIFY(QTest::qWaitForWindowActive(login));
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("demo"));
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(page && page->scans.size() >= 2,
                              qPrintable(QStringLiteral("received: ") + (page ? page->scans.join(QLatin1Char(' ')) : QString())),
                              10000);
    QCOMPARE(page->scans, QStringList({"1001", "DEMO-0001"}));
    QCOMPARE(page->entry->text(), QString());
}

void TestPageGuard::scansAcrossTheEndOfAnAction_data()
{
    QTest::addColumn<int>("keyGapMs");
    QTest::newRow("scanner, 10 ms a key") << 10;
    QTest::newRow("by hand, 120 ms a key") << 120;
}

// The slot of a scan goes on after its reply (a pause that paints, a reload, clearing the
// entry): a code typed as the reply lands, at either speed, is handled once and whole, after
// the first.
void TestPageGuard::scansAcrossTheEndOfAnAction()
{
    QFETCH(int, keyGapMs);
    FakeHttpService service;
    FakeReply late = FakeReply::text("ok");
    late.delayMs = 150;
    service.route("GET", "/lookup", late);
    service.route("GET", "/reload", FakeReply::text("ok"));
    QVERIFY(service.listen());
    Page page(service.baseUrl() + "/lookup");
    QObject::disconnect(page.entry, &QLineEdit::returnPressed, nullptr, nullptr);
    QStringList handled;
    QObject::connect(page.entry, &QLineEdit::returnPressed, page.entry, [&] {
        handled << page.entry->text();
        dbg::HttpUtil http;
        http.sendRequest(service.baseUrl() + "/lookup", 0, {});
        QEventLoop pause;
        QTimer::singleShot(3 * keyGapMs, &pause, &QEventLoop::quit);
        pause.exec();
        http.sendRequest(service.baseUrl() + "/reload", 0, {});
        page.entry->clear();
    });

    // The second code's keys start just before the first reply lands and run on past the
    // end of the first code's slot.
    const QString second = QStringLiteral("21001");
    bool typingStarted = false;
    service.whenRequestArrives("/lookup", [&] {
        if (std::exchange(typingStarted, true))
            return;
        for (int i = 0; i <= second.size(); ++i) {
            QTimer::singleShot(late.delayMs - 20 + i * keyGapMs, page.entry, [&, i] {
                if (i < second.size())
                    QTest::keyClick(page.entry, second.at(i).toLatin1());
                else
                    QTest::keyClick(page.entry, Qt::Key_Return);
            });
        }
    });
    QTest::keyClicks(page.entry, QStringLiteral("1001"));
    QTest::keyClick(page.entry, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, 5000);
    QCOMPARE(handled, QStringList({"1001", "21001"}));
    QTRY_COMPARE(service.requests("/reload").size(), 2);
    QCOMPARE(page.entry->text(), QString());
}

// A progress box the action shows takes the focus; a code scanned meanwhile goes to the
// page's entry once the action is over, not into the box.
void TestPageGuard::scanDuringProgressBox()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/lookup", 300));
    Page page(service.baseUrl() + "/lookup");
    QObject::disconnect(page.entry, &QLineEdit::returnPressed, nullptr, nullptr);
    QStringList handled;
    QObject::connect(page.entry, &QLineEdit::returnPressed, page.entry, [&] {
        handled << page.entry->text();
        page.entry->clear();
        if (handled.size() > 1)
            return;
        QProgressDialog box(&page.window);
        box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        box.setWindowModality(Qt::WindowModal);
        box.setCancelButton(nullptr);
        box.setMinimumDuration(0);
        box.show();
        box.activateWindow();
        box.setFocus();
        QTimer::singleShot(50, &box, [&box] {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
            QTest::keyClicks(target, QStringLiteral("1002"));
            QTest::keyClick(target, Qt::Key_Return);
        });
        dbg::HttpUtil http;
        http.sendRequest(service.baseUrl() + "/lookup", 0, {});
    });
    QTest::keyClicks(page.entry, QStringLiteral("1001"));
    QTest::keyClick(page.entry, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, 5000);
    QCOMPARE(handled, QStringList({"1001", "1002"}));
}

// The check that every station test runs with: a timer that starts a request inside a page
// action is reported; the same timer outside an action is not.
void TestPageGuard::timerRequestInsideAnActionIsCaught()
{
    FakeHttpService service;
    service.route("GET", "/beat", FakeReply::text("ok"));
    QVERIFY(service.listen());
    Page page(service.baseUrl() + "/beat");
    QStringList reported;
    const auto previous = pageguard::setReentryCheck([&](const QString &what) { reported << what; });
    const auto beatOnce = [&] {
        dbg::HttpUtil http;
        const dbg::HttpUtil::UnobservedWait unobserved;
        http.sendRequest(service.baseUrl() + "/beat", 0, {});
    };
    QObject::disconnect(page.other, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(page.other, &QPushButton::clicked, page.other, [&] {
        QDialog box(&page.window);
        QTimer::singleShot(10, &box, beatOnce);
        QTimer::singleShot(100, &box, &QDialog::accept);
        box.exec();
    });
    QTest::mouseClick(page.other, Qt::LeftButton);
    const QStringList inside = reported;
    reported.clear();
    QTimer::singleShot(0, &page.window, beatOnce);
    QTest::qWait(100);
    pageguard::setReentryCheck(previous);
    QCOMPARE(inside, QStringList({"a timer started a request inside a page action"}));
    QCOMPARE(reported, QStringList());
    QCOMPARE(service.requests("/beat").size(), 2);
}

// What waits for the page (a close question) runs once the action has returned.
void TestPageGuard::idleWaitsForTheAction()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", 200));
    Page page(service.baseUrl() + "/slow");
    QStringList order;
    QObject::connect(page.send, &QPushButton::clicked, page.send, [&] { order << "slot returns"; });
    service.whenRequestArrives("/slow", [&] {
        PageRequestGuard::instance()->whenIdle(&page.window, [&] { order << "idle"; });
    });
    QTest::mouseClick(page.send, Qt::LeftButton);
    order << "click returned";
    QTRY_COMPARE(order, QStringList({"slot returns", "click returned", "idle"}));
    // Idle already: now.
    PageRequestGuard::instance()->whenIdle(&page.window, [&] { order << "now"; });
    QCOMPARE(order.last(), QStringLiteral("now"));
}

// The busy sign shows half a second into an action that works, not while the action waits for
// the operator in its own box.
void TestPageGuard::busySignOverTheActionNotItsBox()
{
    Page page{QString()};
    QObject::disconnect(page.other, &QPushButton::clicked, nullptr, nullptr);
    bool signWhileWorking = false;
    bool signWhileAsking = true;
    QObject::connect(page.other, &QPushButton::clicked, page.other, [&] {
        QEventLoop work;
        QTimer::singleShot(PageRequestGuard::BusySignDelayMs + 300, &work, &QEventLoop::quit);
        work.exec();
        signWhileWorking = PageRequestGuard::instance()->busySignShown();
        QDialog box(&page.window);
        QTimer::singleShot(300, &box, [&] {
            signWhileAsking = PageRequestGuard::instance()->busySignShown();
            box.accept();
        });
        box.exec();
    });
    QTest::mouseClick(page.other, Qt::LeftButton);
    QVERIFY(signWhileWorking);
    QVERIFY(!signWhileAsking);
    QVERIFY(!PageRequestGuard::instance()->busySignShown());
    QVERIFY(!QApplication::overrideCursor());
}


void TestPageGuard::keysNeverPressTheProgressBoxCancel_data()
{
    QTest::addColumn<bool>("entryFocused");
    QTest::addColumn<QStringList>("scans");
    QTest::newRow("the entry had the focus: held for it") << true << QStringList({"VO-1"});
    QTest::newRow("a button had the focus: dropped") << false << QStringList();
}

// A run's progress box with 取消 has the focus while its request waits: a code scanned then
// never cancels the run with its Return; it goes to the page's entry, or nowhere.
void TestPageGuard::keysNeverPressTheProgressBoxCancel()
{
    QFETCH(bool, entryFocused);
    QFETCH(QStringList, scans);
    FakeHttpService service;
    QVERIFY(serveLate(service, "/download", 300));
    Page page(service.baseUrl() + "/download");
    QObject::disconnect(page.send, &QPushButton::clicked, nullptr, nullptr);
    bool canceled = false;
    bool finished = false;
    QObject::connect(page.send, &QPushButton::clicked, page.send, [&] {
        QProgressDialog box(&page.window);
        box.setWindowModality(Qt::WindowModal);
        box.setCancelButtonText(QStringLiteral("取消"));
        box.setMinimumDuration(0);
        QObject::connect(&box, &QProgressDialog::canceled, &box, [&canceled] { canceled = true; });
        box.show();
        box.activateWindow();
        QTimer::singleShot(50, &box, [&box] { scanInto(&box, QStringLiteral("VO-1")); });
        dbg::HttpUtil http;
        http.sendRequest(service.baseUrl() + "/download", 0, {});
        finished = !box.wasCanceled();
    });
    if (entryFocused)
        page.send->setFocusPolicy(Qt::NoFocus);
    else
        page.send->setFocus();
    QTest::mouseClick(page.send, Qt::LeftButton);
    QVERIFY(finished);
    QVERIFY(!canceled);
    QTest::qWait(50);
    QTRY_COMPARE(page.scans, scans);
    QCOMPARE(page.entry->text(), QString());
}

// The action's box (a question) has the focus when a code is scanned: the code and its Return
// wait for the page's entry and leave the box open; Return pressed alone answers the box.
void TestPageGuard::scanIntoTheActionsBox()
{
    Page page{QString()};
    QObject::disconnect(page.entry, &QLineEdit::returnPressed, nullptr, nullptr);
    QStringList handled;
    QStringList boxOpenAfterScan;
    int answers = 0;
    QObject::connect(page.entry, &QLineEdit::returnPressed, page.entry, [&] {
        handled << page.entry->text();
        page.entry->clear();
        if (handled.size() > 1)
            return;
        askWhileScanning(&page.window, answers, boxOpenAfterScan, [&] { return handled.join(','); });
    });
    QTest::keyClicks(page.entry, QStringLiteral("1001"));
    QTest::keyClick(page.entry, Qt::Key_Return);
    QCOMPARE(boxOpenAfterScan, QStringList({"open", "1001"}));
    QCOMPARE(answers, 1);
    QTRY_COMPARE(handled, QStringList({"1001", "1002"}));
    QCOMPARE(page.entry->text(), QString());
}

void TestPageGuard::returnAnswersABoxAfterTypingByHand_data()
{
    QTest::addColumn<bool>("space");
    QTest::newRow("a click on the button") << false;
    QTest::newRow("Space on the button") << true;
}

// Text typed by hand (a password) and a button pressed after it: the box the button opens
// answers the Return pressed alone; nothing waits for the entry.
void TestPageGuard::returnAnswersABoxAfterTypingByHand()
{
    QFETCH(bool, space);
    Page page{QString()};
    QObject::disconnect(page.other, &QPushButton::clicked, nullptr, nullptr);
    int answers = 0;
    QString stillOpen;
    QObject::connect(page.other, &QPushButton::clicked, page.other, [&] {
        QDialog box(&page.window);
        addCountedOk(box, answers);
        QTimer::singleShot(50, &box, [&] {
            QTest::keyClick(keyTarget(&box), Qt::Key_Return);
            if (box.isVisible()) {
                stillOpen = QStringLiteral("open after Return");
                box.reject();
            }
        });
        box.exec();
    });
    QTest::keyClicks(page.entry, QStringLiteral("demo"));
    if (space) {
        page.other->setFocus();
        QTest::keyClick(page.other, Qt::Key_Space);
    } else {
        QTest::mouseClick(page.other, Qt::LeftButton);
    }
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(stillOpen, QString());
    QCOMPARE(answers, 1);
    QCOMPARE(page.scans, QStringList());
}

void TestPageGuard::scanIntoABoxOpenedByABox_data()
{
    QTest::addColumn<bool>("progress");
    QTest::newRow("a question") << false;
    QTest::newRow("a progress box") << true;
}

// The action's box opens a second one over itself (its button's answer asks again, or shows a
// progress box): a code scanned into the second still reaches the page's entry, not the button
// that had the focus in the first box, and is not lost.
void TestPageGuard::scanIntoABoxOpenedByABox()
{
    QFETCH(bool, progress);
    Page page{QString()};
    QObject::disconnect(page.entry, &QLineEdit::returnPressed, nullptr, nullptr);
    QStringList handled;
    QStringList innerOpenAfterScan;
    QObject::connect(page.entry, &QLineEdit::returnPressed, page.entry, [&] {
        handled << page.entry->text();
        page.entry->clear();
        if (handled.size() > 1)
            return;
        QDialog first(&page.window);
        auto *next = new QPushButton(QStringLiteral("下一步"), &first);
        (new QVBoxLayout(&first))->addWidget(next);
        QObject::connect(next, &QPushButton::clicked, &first, [&] {
            const auto scan = [&](QWidget *inner) {
                scanInto(inner, QStringLiteral("1002"));
                innerOpenAfterScan << (inner->isVisible() ? "open" : "closed");
            };
            if (progress) {
                QProgressDialog box(&first);
                box.setWindowModality(Qt::WindowModal);
                box.setCancelButtonText(QStringLiteral("取消"));
                box.setMinimumDuration(0);
                box.show();
                box.activateWindow();
                QEventLoop loop;
                QTimer::singleShot(50, &box, [&] {
                    scan(&box);
                    loop.quit();
                });
                loop.exec();
                innerOpenAfterScan << (box.wasCanceled() ? "canceled" : "running");
            } else {
                QDialog box(&first);
                auto *ok = new QPushButton(QStringLiteral("确定"), &box);
                ok->setDefault(true);
                (new QVBoxLayout(&box))->addWidget(ok);
                QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
                QTimer::singleShot(50, &box, [&] {
                    scan(&box);
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
                });
                box.exec();
            }
            first.accept();
        });
        QTimer::singleShot(50, &first, [&] {
            next->setFocus();
            QTest::mouseClick(next, Qt::LeftButton);
        });
        first.exec();
    });
    QTest::keyClicks(page.entry, QStringLiteral("1001"));
    QTest::keyClick(page.entry, Qt::Key_Return);
    QCOMPARE(innerOpenAfterScan, progress ? QStringList({"open", "running"}) : QStringList({"open"}));
    QTRY_COMPARE(handled, QStringList({"1001", "1002"}));
    QCOMPARE(page.entry->text(), QString());
}

// A box that no action opened (a timer's question, the close question asked once an action is
// over) takes a scan as an action's box does: the code and its Return wait for the page's entry
// and leave the box open; Return pressed alone answers it.
void TestPageGuard::scanIntoABoxOpenedByATimer()
{
    Page page{QString()};
    QStringList boxOpenAfterScan;
    int answers = 0;
    QTimer::singleShot(0, &page.window, [&] {
        askWhileScanning(&page.window, answers, boxOpenAfterScan, [&] { return page.scans.join(','); });
    });
    QTRY_COMPARE(boxOpenAfterScan, QStringList({"open", ""}));
    QCOMPARE(answers, 1);
    QTRY_COMPARE(page.scans, QStringList({"1002"}));
    QCOMPARE(page.entry->text(), QString());
}

QTEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"
