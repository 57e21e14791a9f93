// The page guard over real requests to a fake service that answers late: what an operator
// does during the wait (clicks, keys, a scanner's code) against what the page sees.
#include "HttpUtil.h"
#include "PageRequestGuard.h"

#include "FakeHttpService.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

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

} // namespace

class TestPageGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void inputDuringWait();
    void busySign();
    void windowOpenedDuringWait();
    void heldScanWaitsForTheSlotsBox();
    void heartbeatDoesNotHold();
};

void TestPageGuard::initTestCase()
{
    PageRequestGuard::install();
}

// Clicks during the wait are dropped, a scan typed meanwhile is handled once, after the reply.
void TestPageGuard::inputDuringWait()
{
    FakeHttpService service;
    QVERIFY(serveLate(service, "/slow", 400));
    Page page(service.baseUrl() + "/slow");

    QStringList seenDuringWait;
    service.whenRequestArrives("/slow", [&] {
        QVERIFY(PageRequestGuard::instance()->isWaiting());
        QTest::mouseClick(page.send, Qt::LeftButton);
        QTest::mouseClick(page.other, Qt::LeftButton);
        QTest::keyClicks(page.entry, QStringLiteral("1001"));
        QTest::keyClick(page.entry, Qt::Key_Return);
        seenDuringWait << page.entry->text() << page.scans;
    });
    QTest::mouseClick(page.send, Qt::LeftButton);
    QCOMPARE(page.requests, 1);
    QCOMPARE(service.requests("/slow").size(), 1);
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

QTEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"
