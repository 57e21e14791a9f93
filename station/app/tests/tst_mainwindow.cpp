// The main window: its form and pages, the page rules by back end and board-sort switch,
// platform launch, title-bar dragging, the close and log-out questions, customer service.
#include "CloudFixture.h"
#include "StationTestSupport.h"

#include "MainWindow.h"
#include "QEventProcess.h"
#include "StationPages.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

using namespace stationtest;

namespace {

// Stand-ins that declare the signals and slots the window connects by name.
class StandInOrders : public QWidget
{
    Q_OBJECT
signals:
    void sig_sortCrmOrderXmls(QStringList orderNos, QStringList files);
};

// Records what reaches it instead of acting, so boardSortSwitch() can compare it. A new order list
// replaces the old one, while commands are appended, so a command delivered twice would show as
// two entries.
class StandInSorting : public QWidget
{
    Q_OBJECT
public:
    QStringList orders;
    QList<int> commands;
public slots:
    void slot_sortCrmOrderXmls(QStringList orderNos, QStringList) { orders = orderNos; }
    void slot_sortCmdChange(int command) { commands.append(command); }
};

// Has no behaviour of its own: the test emits these signals itself, in the place of a user working
// the settings page.
class StandInSettings : public QWidget
{
    Q_OBJECT
signals:
    void sig_switchSortPageVisable(int state);
    void sig_sortCmdChange(int command);
};

// Takes the place of the desktop's browser. QDesktopServices calls the slot by its name and with a
// QUrl, so renaming open() or changing its argument breaks the registration in initTestCase()
// without a compile error.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Searches all descendants by object name and type, so a widget of another class under the same
// name is not found either. Callers use the result unchecked; the warning then names the widget
// before the null pointer is used.
template <typename T>
T *part(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no" << name;
    return found;
}

// Asks isHidden() and not isVisible(): it tells whether the button itself was hidden, whatever the
// state of the widgets around it.
bool visibleButton(MainWindow &w, const char *name)
{
    return !part<QToolButton>(&w, name)->isHidden();
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and each
// data row. The members live through the whole run, so whatever a test leaves in them reaches the
// next one unless init() or the test itself clears it.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAndPages();
    void pageButtons_data();
    void pageButtons();
    void visibility_data();
    void visibility();
    void boardSortSwitch();
    void platformLaunch();
    void dragAndRestore();
    void closeQuestion_data();
    void closeQuestion();
    void closeDuringAnAction();
    void logOutQuestion_data();
    void logOutQuestion();
    void customerService();
    void grabNotBlank();

private:
    CloudFixture m_fixture;
    // Registered with QDesktopServices by address, so it has to live as long as tests may open
    // URLs; as a member it does.
    UrlRecorder m_urls;
};

void TestMainWindow::initTestCase()
{
    // Has to run before init(), which logs in to this platform ahead of each test.
    QVERIFY(m_fixture.start());
    // Factories are registered before the first window is built. Only the order, sorting and
    // setting pages get one; formAndPages() relies on the packing and help pages having none.
    station::registerStationPage(station::OrderPage, [] { return new StandInOrders; });
    station::registerStationPage(station::SortingPage, [] { return new StandInSorting; });
    station::registerStationPage(station::SettingPage, [] { return new StandInSettings; });
    // Only the http scheme is diverted to the recorder, which fits the fixture's base URL that
    // customerService() expects to see opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
}

void TestMainWindow::init()
{
    // An invalid QVariant removes the dynamic property, so the true set by platformLaunch() does
    // not carry over to later tests.
    qApp->setProperty("IsPlatform", QVariant());
    // The default for each test is back end type 0. Tests that need another one call configure()
    // again before they build their window.
    CloudFixture::configure(0, false);
    QVERIFY(CloudFixture::logInToPlatform());
    // After the login, so that the login's own requests are not in the log. logOutQuestion()
    // counts requests and expects exactly one or none.
    m_fixture.platform.clearRequests();
    m_urls.opened.clear();
}

void TestMainWindow::cleanup()
{
    // A question box that nobody answered fails the test that opened it, not the one that follows.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMainWindow::formAndPages()
{
    // No test calls show(): the constructor shows the window, maximised, and the checks below rely
    // on that.
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());
    QCOMPARE(w.objectName(), QStringLiteral("MainWindowClass"));
    QCOMPARE(w.windowTitle(), QStringLiteral("VelmorTorvik扫描信息管理软件"));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    // The form's 1400 where the screen holds it, else the screen's available width.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w.minimumWidth(), qMin(available.width(), 1400));
    QVERIFY(available.contains(w.frameGeometry()));
    // Every button lies on the screen, or inside what a scroll area on the screen scrolls.
    for (QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
        // Leaves out buttons that were hidden and those on tab pages other than the current one,
        // which have no meaningful place on the screen.
        if (!button->isVisibleTo(&w))
            continue;
        QWidget *shown = button;
        // Climbs from the button to the window. At each scroll area the button must lie within the
        // scrolled content, and the area then stands in for it. With nested areas the outermost
        // one is left in the end, and only that has to fit the screen.
        for (QWidget *p = button->parentWidget(); p && p != &w; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                QVERIFY2(area->widget()->rect().contains(QRect(button->mapTo(area->widget(), QPoint(0, 0)), button->size())),
                         qPrintable(button->objectName()));
                shown = area;
            }
        }
        QVERIFY2(available.contains(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size())), qPrintable(button->objectName()));
    }

    auto *tabs = part<QTabWidget>(&w, "tabMenu");
    // Tab order is a contract here: the other tests address pages by these indexes, such as 0 for
    // orders, 1 for sorting, 2 for packing and 7 for settings.
    const QStringList names{"tab0", "tab1", "tab2", "tab_xc", "tab3", "tab4", "tab5", "tab6", "tab7"};
    const QStringList texts{"订单管理", "分拣扫描", "包装扫描", "型材扫描", "入库扫描", "出库扫描", "包件记录", "设置", "帮助"};
    QCOMPARE(tabs->count(), 9);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), names.at(i));
        QCOMPARE(tabs->tabText(i), texts.at(i));
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
        // grandparent of a page, not its parent.
        QCOMPARE(tabs->widget(i)->parentWidget()->parentWidget(), tabs);
    }
    QCOMPARE(tabs->currentIndex(), 2);
    QVERIFY(part<QToolButton>(&w, "btn_pkgScaned")->isChecked());
    QVERIFY(part<QToolButton>(&w, "btn_pkgScaned")->property("customBtn").toBool());

    // A page without a factory (here the packing page; in the program the help page) is an
    // empty widget; registered pages are theirs.
    QVERIFY(tabs->widget(2)->children().isEmpty());
    QVERIFY(tabs->widget(8)->children().isEmpty());
    QVERIFY(qobject_cast<StandInOrders *>(tabs->widget(0)));

    QCOMPARE(part<QToolButton>(&w, "btn_customer")->text(), QStringLiteral("演示用户"));
    QCOMPARE(part<QLineEdit>(&w, "label_titleMsg")->isReadOnly(), true);
    // The labels are looked up by text and not by position, so others may be added to the status
    // bar or the order changed.
    const QList<QLabel *> status = w.statusBar()->findChildren<QLabel *>();
    QStringList statusTexts;
    for (QLabel *l : status)
        statusTexts << l->text();
    QVERIFY(statusTexts.contains(QStringLiteral("已与服务器连接")));
    // Compared literally, so a new program version needs a change here too.
    QVERIFY(statusTexts.contains(QStringLiteral("V1.13.1029.0")));
    // Tooltips are set once the back end is logged in.
    QCOMPARE(part<QToolButton>(&w, "btn_pkgScaned")->toolTip(), QStringLiteral("包装扫描"));
    QVERIFY(w.isMaximized());
    // In these tests code 2 goes with a maximised window, 8 with a restored one and 1 with a
    // minimised one.
    QCOMPARE(w.windowStateCode(), 2);
}

// Index 2, the packing page, has no row: the window starts on it, and pageButtons() returns to it
// at the end of each row.
void TestMainWindow::pageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::newRow("orders") << "btn_orderManager" << 0;
    QTest::newRow("sorting") << "btn_sortScaned" << 1;
    QTest::newRow("profiles") << "btn_doveZavScaned" << 3;
    QTest::newRow("inbound") << "btn_inStorageScaned" << 4;
    QTest::newRow("outbound") << "btn_outStorageScaned" << 5;
    QTest::newRow("records") << "btn_pkgRecord" << 6;
    QTest::newRow("settings") << "btn_sysSetting" << 7;
    QTest::newRow("help") << "btn_help" << 8;
}

void TestMainWindow::pageButtons()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    MainWindow w(false);
    // click() also works on a hidden button. That lets the rows for records, profiles and help
    // test the page change although visibility() shows these buttons hidden for back end type 0.
    part<QToolButton>(&w, qPrintable(button))->click();
    QCOMPARE(part<QTabWidget>(&w, "tabMenu")->currentIndex(), page);
    QVERIFY(part<QToolButton>(&w, qPrintable(button))->isChecked());
    // The buttons exclude each other: checking one must release the packing button that was
    // checked at the start.
    QVERIFY(!part<QToolButton>(&w, "btn_pkgScaned")->isChecked());
    part<QToolButton>(&w, "btn_pkgScaned")->click();
    QCOMPARE(part<QTabWidget>(&w, "tabMenu")->currentIndex(), 2);
}

// Records show only for type 3, and sorting follows the board-sort switch alone. So type 3 with
// the switch on shows both, and type 0 with it on shows only sorting.
void TestMainWindow::visibility_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("boardSort");
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("sorting");
    QTest::newRow("platform, no sorting") << 0 << false << false << false;
    QTest::newRow("platform, sorting") << 0 << true << false << true;
    QTest::newRow("MES gateway") << 2 << false << false << false;
    QTest::newRow("whole line") << 3 << false << true << false;
    QTest::newRow("whole line, sorting") << 3 << true << true << true;
}

void TestMainWindow::visibility()
{
    QFETCH(int, type);
    QFETCH(bool, boardSort);
    QFETCH(bool, records);
    QFETCH(bool, sorting);
    // Replaces the configuration made by init() and has to come before the window is built, as the
    // checks follow its construction directly. The second argument is true for each type but 0.
    CloudFixture::configure(type, type != 0, boardSort);
    MainWindow w(false);
    QVERIFY(w.isBackEndLoggedIn());
    auto *tabs = part<QTabWidget>(&w, "tabMenu");
    QCOMPARE(visibleButton(w, "btn_pkgRecord"), records);
    // Button and tab are checked in pairs, since a page whose button is hidden must not stay
    // reachable through its tab.
    QCOMPARE(tabs->isTabVisible(6), records);
    QCOMPARE(visibleButton(w, "btn_sortScaned"), sorting);
    QCOMPARE(tabs->isTabVisible(1), sorting);
    QVERIFY(!visibleButton(w, "btn_doveZavScaned"));
    QVERIFY(!tabs->isTabVisible(3));
    for (const char *shown : {"btn_pkgScaned", "btn_inStorageScaned", "btn_outStorageScaned", "btn_orderManager",
                              "btn_sysSetting"})
        QVERIFY2(visibleButton(w, shown), shown);
    QVERIFY(!visibleButton(w, "btn_help"));
    QVERIFY(part<QPushButton>(&w, "btn_IOParam")->isHidden());
    QCOMPARE(tabs->currentIndex(), 2);
}

void TestMainWindow::boardSortSwitch()
{
    // On at start: the settings page's switch shows and hides the button and the page.
    CloudFixture::configure(0, false, true);
    {
        // The block destroys this window before the configuration is changed and the second window
        // is built.
        MainWindow w(false);
        auto *tabs = part<QTabWidget>(&w, "tabMenu");
        auto *settings = qobject_cast<StandInSettings *>(tabs->widget(7));
        auto *orders = qobject_cast<StandInOrders *>(tabs->widget(0));
        auto *sorting = qobject_cast<StandInSorting *>(tabs->widget(1));
        QVERIFY(settings && orders && sorting);

        // A default BoardSortConfig has the switch off. The setting is stored before the signal is
        // sent because the window checks the signal's state against it: 0 with the switch off
        // hides the page, 1 with it off is ignored, 1 with it on shows the page.
        BoardSortConfig off;
        CommonConfig::instance()->setBoardSortSetting(off);
        emit settings->sig_switchSortPageVisable(0);
        QVERIFY(!visibleButton(w, "btn_sortScaned"));
        QVERIFY(!tabs->isTabVisible(1));
        // A state that does not match the switch changes nothing.
        emit settings->sig_switchSortPageVisable(1);
        QVERIFY(!visibleButton(w, "btn_sortScaned"));

        BoardSortConfig on;
        on.IsOpenBoardSort = true;
        CommonConfig::instance()->setBoardSortSetting(on);
        emit settings->sig_switchSortPageVisable(1);
        QVERIFY(visibleButton(w, "btn_sortScaned"));
        QVERIFY(tabs->isTabVisible(1));

        // One signal has two effects: the order numbers reach the sorting page, and the window
        // turns to that page and checks its button.
        emit orders->sig_sortCrmOrderXmls({"DEMO-001"}, {"a.xml"});
        QCOMPARE(sorting->orders, QStringList{"DEMO-001"});
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(part<QToolButton>(&w, "btn_sortScaned")->isChecked());
        emit settings->sig_sortCmdChange(3);
        // Exactly one entry also shows that the signal is connected once; a second connection
        // would give {3, 3}.
        QCOMPARE(sorting->commands, QList<int>{3});
    }
    // Off at start: nothing is connected, so turning it on later shows nothing.
    CloudFixture::configure(0, false, false);
    MainWindow w(false);
    auto *tabs = part<QTabWidget>(&w, "tabMenu");
    BoardSortConfig on;
    on.IsOpenBoardSort = true;
    CommonConfig::instance()->setBoardSortSetting(on);
    emit qobject_cast<StandInSettings *>(tabs->widget(7))->sig_switchSortPageVisable(1);
    emit qobject_cast<StandInOrders *>(tabs->widget(0))->sig_sortCrmOrderXmls({"DEMO-001"}, {});
    QVERIFY(!visibleButton(w, "btn_sortScaned"));
    // The signal was sent with an order number, so an empty list means that it was not delivered,
    // and the current page stays the packing page.
    QVERIFY(qobject_cast<StandInSorting *>(tabs->widget(1))->orders.isEmpty());
    QCOMPARE(tabs->currentIndex(), 2);
}

void TestMainWindow::platformLaunch()
{
    // Set before the window is built, together with the constructor's true; init() removes it
    // again before the next test.
    qApp->setProperty("IsPlatform", true);
    MainWindow w(true);
    QVERIFY(part<QWidget>(&w, "w_titleBar")->isHidden());
    QVERIFY(!part<QToolButton>(&w, "btn_customer")->isEnabled());
    QVERIFY(!w.statusBar()->isSizeGripEnabled());
    QVERIFY(w.isMaximized());
    // The quit flag is polled.
    const QList<QTimer *> timers = w.findChildren<QTimer *>();
    // Timers are recognised by their exact interval and by running, as the window may own several.
    // Changing either period in the window fails here.
    QVERIFY(std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->interval() == 800 && t->isActive(); }));
    QVERIFY(std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->interval() == 30000 && t->isActive(); }));
}

void TestMainWindow::dragAndRestore()
{
    MainWindow w(false);
    auto *bar = part<QWidget>(&w, "w_titleBar");
    const QRect maximised = w.geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The screen's available area, one pixel lower.
    QCOMPARE(maximised.topLeft(), available.topLeft());
    QCOMPARE(maximised.width(), available.width());
    QCOMPARE(maximised.height(), available.height() - 1);

    // A point inside the title bar. While dragging, the window's position is the mouse's global
    // point less this grip.
    const QPoint grip(50, 10);
    sendMouseAt(bar, QEvent::MouseButtonPress, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(bar->property("isMousePressed").toBool(), true);
    QCOMPARE(bar->cursor().shape(), Qt::PointingHandCursor);
    // Within 5 (Manhattan) of the origin: nothing moves, the window stays maximised.
    sendMouseAt(bar, QEvent::MouseMove, grip + QPoint(3, 2), Qt::NoButton, Qt::LeftButton);
    // The mouse is at (53, 12); less the grip (50, 10) that is (3, 2), with a Manhattan length of
    // 5. That is exactly the limit and still does not count as a drag.
    QCOMPARE(w.windowStateCode(), 2);
    QCOMPARE(w.geometry(), maximised);
    // Further: restored first, then moved.
    sendMouseAt(bar, QEvent::MouseMove, grip + QPoint(120, 80), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.windowStateCode(), 8);
    // The mouse is at (170, 90), and less the grip that gives (120, 80).
    QCOMPARE(w.pos(), QPoint(120, 80));
    // The form's size, fitted to a smaller screen.
    const QSize normal = QSize(1400, 867).boundedTo(available.size());
    QCOMPARE(w.size(), normal);
    sendMouseAt(bar, QEvent::MouseButtonRelease, bar->mapToGlobal(grip), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(bar->property("isMousePressed").toBool(), false);
    sendMouseAt(bar, QEvent::MouseMove, bar->mapToGlobal(grip) + QPoint(40, 40), Qt::NoButton, Qt::NoButton);
    // A move without a button after the release must leave the window where the drag put it.
    QCOMPARE(w.pos(), QPoint(120, 80));

    // Double click maximises, and again restores centred on the screen.
    sendMouseAt(bar, QEvent::MouseButtonDblClick, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(w.windowStateCode(), 2);
    // The maximise and restore buttons take turns: only the one that can change the present state
    // is shown.
    QVERIFY(part<QPushButton>(&w, "btn_max")->isHidden());
    QVERIFY(!part<QPushButton>(&w, "btn_restore")->isHidden());
    sendMouseAt(bar, QEvent::MouseButtonDblClick, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(w.windowStateCode(), 8);
    // On an available area of 1920 by 1040 at the origin this is (260, 86), the half pixel of 173
    // / 2 being dropped. The area's own origin is added for screens where a panel takes the left
    // or top edge.
    QCOMPARE(w.pos(), QPoint((available.width() - normal.width()) / 2 + available.x(),
                             (available.height() - normal.height()) / 2 + available.y()));
    QVERIFY(!part<QPushButton>(&w, "btn_max")->isHidden());

    part<QPushButton>(&w, "btn_max")->click();
    QCOMPARE(w.windowStateCode(), 2);
    // The size grip is off while the window is maximised and comes back when it is restored.
    QVERIFY(!w.statusBar()->isSizeGripEnabled());
    part<QPushButton>(&w, "btn_restore")->click();
    QCOMPARE(w.windowStateCode(), 8);
    QVERIFY(w.statusBar()->isSizeGripEnabled());
    w.showMinimized();
    QCOMPARE(w.windowStateCode(), 1);
}

void TestMainWindow::closeQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("OK") << "btn_OK" << true;
    QTest::newRow("Cancel") << "btn_Cancel" << false;
    // Dismissing the box with its own close button counts as Cancel, so the window stays open.
    QTest::newRow("close button") << "btn_Close" << false;
}

void TestMainWindow::closeQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    MainWindow w(false);
    SeenBox seen;
    // Set up before the click, because the click returns only once the question is answered. The
    // box is described before the button is pressed, while it is still open.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, qPrintable(answer));
    });
    part<QPushButton>(&w, "btn_close")->click();
    QCOMPARE(seen.title, QStringLiteral("确认关闭软件?"));
    QCOMPARE(seen.text, QStringLiteral("提示:\n关闭软件将退出所有的操作，一般在结束工作后进行！"));
    QCOMPARE(seen.parent, &w);
    // Checked without waiting: by the time click() returns, the window has either closed or
    // stayed.
    QCOMPARE(w.isVisible(), !closed);
}

// The window is closed while a page action waits for its reply: the question comes once the
// action has returned, and 确定 ends the station's loop.
void TestMainWindow::closeDuringAnAction()
{
    MainWindow w(false);
    const QString path = QStringLiteral("/api/login/ssoLogin");
    // Holds back the platform's reply, so that the close request falls within the time the action
    // is waiting for it.
    m_fixture.platform.addFault(path, {velmor::test::FakeFault::Delay, 300, 0});
    QStringList order;
    // Collects the events in the order they happen; a question shown before the action has
    // returned would come out as a different sequence.
    m_fixture.platform.whenRequestArrives(path, [&] {
        // Runs when the request reaches the platform, that is, in the middle of the action.
        // close() must leave the window open at this point.
        w.close();
        order << QStringLiteral("close asked, window %1").arg(w.isVisible() ? "open" : "gone");
    });
    whenBoxShows([&](VelmorMessageBox *box) {
        order << describe(box).title;
        clickButton(box, "btn_OK");
    });
    // Queued, so the click happens inside exec() below and the later question can end that loop.
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseClick(part<QToolButton>(&w, "btn_service"), Qt::LeftButton);
        order << QStringLiteral("action returned");
    });
    // Ends the loop if the question never does. The code 42 differs from the expected 0, so the
    // test fails instead of hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(42); });
    const int code = QApplication::exec();
    // Before the comparisons, since a failed QCOMPARE returns at once and init() clears only the
    // recorded requests, not the faults.
    m_fixture.platform.clearFaults();
    QCOMPARE(code, 0);
    QCOMPARE(order, QStringList({"close asked, window open", "action returned", "确认关闭软件?"}));
    QVERIFY(!w.isVisible());
    // The interrupted action was still carried through: its page was opened once.
    QCOMPARE(m_urls.opened.size(), 1);
}

void TestMainWindow::logOutQuestion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK logs out") << true;
    QTest::newRow("Cancel stays") << false;
}

void TestMainWindow::logOutQuestion()
{
    QFETCH(bool, confirm);
    MainWindow w(false);
    SeenBox seen;
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, confirm ? "btn_OK" : "btn_Cancel");
    });
    // Queued for the same reason as any click that must end the loop: exit() has an effect only on
    // a loop that already runs.
    QTimer::singleShot(0, part<QToolButton>(&w, "btn_customer"), &QToolButton::click);
    // Cancel leaves the loop running; this ends it with a code of its own.
    if (!confirm)
        QTimer::singleShot(200, [] { QCoreApplication::exit(42); });
    const int code = QApplication::exec();
    QCOMPARE(seen.title, QStringLiteral("询问？"));
    QCOMPARE(seen.text, QStringLiteral("您确定要退出当前用户[演示用户]？"));
    // Confirming ends the loop with 1, unlike closing the window, which ends it with 0. The 42 can
    // only come from the timer, so it shows that Cancel did not end the loop.
    QCOMPARE(code, confirm ? 1 : 42);
    // Confirming also tells the platform, exactly once; Cancel must send nothing.
    QCOMPARE(m_fixture.platform.requests("/api/login/logout").size(), confirm ? 1 : 0);
}

void TestMainWindow::customerService()
{
    // Has to exist before the second click, as the refusal is shown through it.
    QEventProcess bridge;
    MainWindow w(false);
    part<QToolButton>(&w, "btn_service")->click();
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(m_fixture.platform.baseUrl() + "/customer-service")});

    // Logged out: the platform refuses, and the bridge shows why.
    dbg::BraskoServicesManeger::Logout();
    SeenBox seen;
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    part<QToolButton>(&w, "btn_service")->click();
    // Still the one URL from the first click, so the refused request opened nothing.
    QCOMPARE(m_urls.opened.size(), 1);
    QCOMPARE(seen.title, QStringLiteral("提示信息"));
    // Compared with the service's last error, so no other service call may come between the click
    // and this line. The check after it rules out that both are merely empty.
    QCOMPARE(seen.text, dbg::BraskoServicesManeger::errorString());
    QVERIFY(!seen.text.isEmpty());
}

void TestMainWindow::grabNotBlank()
{
    MainWindow w(false);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage picture = w.grab().toImage();
    QVERIFY(!picture.isNull());
    QSet<QRgb> colours;
    // Every seventh pixel in both directions is enough and keeps the loop short: a window of 1400
    // by 867 gives 200 by 124 samples. A blank window would yield a single colour, so more than
    // three means that something was drawn.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
}

// Creates the QApplication the widgets need before any test runs. The moc file is included after
// it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
