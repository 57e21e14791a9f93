#pragma once
// What the warehouse suites share: the toasts a widget shows, and the fake cloud with the
// pickers' back ends logged in.

#include "station/app/tests/CloudFixture.h"
#include "station/app/tests/StationTestSupport.h"

#include "HttpUtil.h"
#include "MainWindow.h"
#include "OrderServiceManager.h"
#include "PlatformFake.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QStringList>
#include <QTimer>

namespace warehousetest {

using stationtest::widgets::child;
using stationtest::widgets::column;
using stationtest::widgets::model;
using stationtest::widgets::toastTexts;
using stationtest::widgets::dropToasts;

// The names a file dialog's own list shows once its folder is read, its filter applied.
inline QStringList listedFiles(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    // An empty list tells the caller the folder never showed.
    (void)QTest::qWaitFor(
        [&] {
            names.clear();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                names << view->model()->index(r, 0, root).data().toString();
            return !names.isEmpty();
        },
        3000);
    names.sort();
    return names;
}

inline QString labelText(QWidget *page, const char *name)
{
    return child<QLabel>(page, name)->text();
}

// Types as a scanner does: the characters as key presses, then Return.
inline void scan(QWidget *page, const QString &code)
{
    auto *entry = child<QLineEdit>(page, "scanEnter");
    QTest::keyClicks(entry, code);
    QTest::keyClick(entry, Qt::Key_Return);
}

// A very long code arrives at once (typing 10,000 keys one by one only slows the test).
inline void scanPasted(QWidget *page, const QString &code)
{
    auto *entry = child<QLineEdit>(page, "scanEnter");
    entry->setText(code);
    QTest::keyClick(entry, Qt::Key_Return);
}

// Clicks the painted row button of `row` in a table.
inline void clickRowButton(QWidget *page, const char *view, int row)
{
    auto *table = child<QTableView>(page, view);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// Starts the page in a child process on `order`, scans `codes` there one by one and ends it
// with SIGKILL after the last confirmation. Returns "code time" per confirmed code.
inline QStringList scanInChildThenKill(const QString &mode, const QString &base, const QString &order,
                                       const QStringList &codes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(VELMOR_WAREHOUSE_HELPER), {mode, base, order});
    QByteArray output;
    const auto waitFor = [&child, &output](const QByteArray &text) {
        // The test's own event loop keeps running: the fake cloud answers the child meanwhile.
        return QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                return output.contains(text) || child.state() == QProcess::NotRunning;
            },
            30000) && output.contains(text);
    };
    if (!waitFor("ready\n"))
        return {};
    QStringList confirmed;
    for (const QString &code : codes) {
        child.write(code.toUtf8() + '\n');
        const QByteArray line = "confirmed " + code.toUtf8() + ' ';
        if (!waitFor(line))
            return {};
        const int at = output.indexOf(line) + line.size();
        confirmed << code + QLatin1Char(' ') + QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at));
    }
    child.kill(); // SIGKILL: no chance to fold the journal into the record
    child.waitForFinished(10000);
    return confirmed;
}

// Answers the next message box while in scope; a watch that never acted is dropped at the
// end of the scope, so that it cannot answer a later test's box with this test's captures.
class BoxWatch
{
public:
    explicit BoxWatch(std::function<void(VelmorMessageBox *)> act)
        : m_timer(stationtest::whenBoxShows(std::move(act)))
    {
    }
    ~BoxWatch() { delete m_timer.data(); }
    BoxWatch(const BoxWatch &) = delete;
    BoxWatch &operator=(const BoxWatch &) = delete;

private:
    QPointer<QTimer> m_timer;
};

// The main window's own heartbeat timer beating every tick against a heartbeat route that
// never answers (the beat gives up after 1.5 s), and every message box answered (取消 for a
// question) a few ticks after it opened. `onBeat` runs once, inside the first beat's wait:
// the operator acting while the beat is out.
class StalledHeartbeat
{
public:
    StalledHeartbeat(MainWindow &window, velmor::test::FakeHttpService &platform, std::function<void()> onBeat)
        : m_platform(platform)
    {
        dbg::HttpUtil::setTimeoutsForTest(1500, 1500);
        platform.addFault(path(), {velmor::test::FakeFault::Stall, 0, 0});
        platform.clearRequests();
        for (QTimer *t : window.findChildren<QTimer *>())
            if (t->interval() == 30000)
                m_beat = t;
        if (!m_beat)
            qFatal("no heartbeat timer");
        m_answer.setInterval(150);
        QObject::connect(&m_answer, &QTimer::timeout, &m_answer, [this] {
            auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            beatsWhileAsked += m_platform.requests(path()).size();
            stationtest::clickButton(box, stationtest::describe(box).cancelVisible ? "btn_Cancel" : "btn_OK");
        });
        m_answer.start();
        platform.whenRequestArrives(path(), [this, onBeat] {
            m_beat->stop();
            beatArrived = true;
            onBeat();
        });
        m_beat->setInterval(20);
    }
    ~StalledHeartbeat()
    {
        m_beat->stop();
        m_platform.clearFaults();
    }
    StalledHeartbeat(const StalledHeartbeat &) = delete;
    StalledHeartbeat &operator=(const StalledHeartbeat &) = delete;

    static QString path() { return QStringLiteral("/api/login/clientHeartBeatII"); }
    // Waits for the first beat to have gone out and run out.
    bool waitForBeat() { return QTest::qWaitFor([this] { return beatArrived; }, 5000); }

    int beatsWhileAsked = 0;
    bool beatArrived = false;

private:
    velmor::test::FakeHttpService &m_platform;
    QTimer *m_beat = nullptr;
    QTimer m_answer;
};

// Back end `type` (0 platform, 1 order platform, 2 MES gateway), logged in on the fakes.
inline bool useBackEnd(stationtest::CloudFixture &fixture, int type)
{
    stationtest::CloudFixture::configure(type, true);
    dbg::ServiceProxy::instance()->setServiceType(type);
    if (type == 0)
        return stationtest::CloudFixture::logInToPlatform();
    if (type == 1) {
        QString error;
        return dbg::OrderServiceManager::instance()->Login(QStringLiteral("mes01"), QStringLiteral("pw-mes"), {}, {},
                                                           {}, error);
    }
    Q_UNUSED(fixture)
    return dbg::KeltraServiceManager::KeltraLogin(QStringLiteral("mes01"), QStringLiteral("pw-mes"));
}

} // namespace warehousetest
