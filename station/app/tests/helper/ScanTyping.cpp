// scan-typing <wm> <code>...: a fresh station window whose entry takes scanned codes, each
// one a page action that waits for a request under the 加载进度 box (the process's first
// one is mapped then) and refuses "9999" with an error box. A scanner process types the
// codes, each with its Return, through XTest at 10 ms a key, with openbox running when <wm>
// is 1. Prints "code <text>" for each code the page receives, then "done". With
// VELMOR_SCAN_STARVE the GUI thread starves ahead of each Return the entry's window is
// given: the Return and the keys behind it are read, then the key before it runs a busy
// handler that turns the loop without user input for half a second while Qt holds the Return.
// type-keys <text>: the scanner, a process of its own.
// page-typing demo demo <wm> <page> <code>...: the station itself, logged in as the host
// platform starts it (against the cloud that Config/setting.ini names), on one of its scan
// pages (packing, sorting, inbound, outbound); the codes are typed as above into the page's
// scan entry. Prints "code <text>" for each code the entry hands the page, then "done".
// close-behind-box demo demo <wm>: the station as above; its window is asked to close by the
// window system while the order page's search waits behind its progress box; prints each
// step and the close question that follows 取消.
// login-typing <wm> <code>...: the station as an operator starts it; once its login dialog
// has the keyboard, one stream of keys at 10 ms a key: demo, Tab, demo, Return, then the
// codes at once. Prints "code <text>" for each code a page's scan entry hands its page,
// "left <text>" for what stays in the entry, then "done".
// start-box <wm>: the station as an operator starts it: demo and demo typed into the login
// dialog through XTest, 登录 clicked; once the box the start shows (a damaged settings
// file, a refused back-end login) has the keyboard, Return alone is typed. Prints "box
// <title>", then "answered" when Return closed it.
#include "PageRequestGuard.h"
#include "QuentaProcess.h"
#include "StationStartUp.h"
#include "VelmorMessageBox.h"
#include "WindowSystemEvents.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <thread>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's event names stand in the way of Qt's.
#undef KeyPress

// Types `text` ('\n' is Return, '\t' Tab, '\v' the down arrow) on its own connection, 10 ms a key.
int typeThroughServer(const QByteArray &text)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char c : text) {
        const KeySym sym = c == '\n' ? XK_Return
            : c == '\t'               ? XK_Tab
            : c == '\v'               ? XK_Down
            : c == '-'                ? XK_minus
                                      : KeySym(c);
        const KeyCode code = XKeysymToKeycode(display, sym);
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper)
            XTestFakeKeyEvent(display, shift, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        if (upper)
            XTestFakeKeyEvent(display, shift, False, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

// Presses and releases the first mouse button at `global`, on its own connection.
static void clickThroughServer(const QPoint &global)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

// Turns the mouse wheel `notches` notches down (up where negative) at `global`, on its own
// connection: buttons 5 and 4, as a wheel mouse reaches the server.
void wheelThroughServer(const QPoint &global, int notches)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
    for (int i = 0; i < qAbs(notches); ++i) {
        XTestFakeButtonEvent(display, notches > 0 ? 5 : 4, True, 0);
        XTestFakeButtonEvent(display, notches > 0 ? 5 : 4, False, 0);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

namespace {

bool windowManagerRuns()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
    XCloseDisplay(display);
    return owned;
}

// Runs the event loop until `done` holds or `ms` have passed.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

// Also for the screen-fit run.
bool startWindowManager(QProcess &openbox)
{
    openbox.start(QStringLiteral("openbox"), QStringList());
    if (!waitUntil(windowManagerRuns, 20000)) {
        std::printf("no window manager\n");
        return false;
    }
    return true;
}

void stopWindowManager(QProcess &openbox)
{
    if (openbox.state() == QProcess::NotRunning)
        return;
    openbox.terminate();
    openbox.waitForFinished(5000);
}

namespace {

void printCode(const QString &code)
{
    std::printf("code %s\n", qPrintable(code));
    std::fflush(stdout);
}

// The scanner, a process of its own as the window system sees it, types the codes; the
// operator answers each error box once the scanner is done (the codes typed into it wait for
// the entry meanwhile), or with VELMOR_SCAN_ANSWER_EARLY while the next code is typed.
// Calls `finished` once every code arrived (or the time is up) and anything late has shown.
class TypingRun : public QObject
{
public:
    // `typedFirst` goes ahead of the codes in the same stream of keys (a login).
    TypingRun(const QStringList &expected, const QStringList &received, std::function<void()> finished,
              const QByteArray &typedFirst = QByteArray())
        : m_expected(expected)
        , m_received(received)
        , m_finished(std::move(finished))
    {
        QByteArray typed = typedFirst;
        for (const QString &code : expected)
            typed += code.toLatin1() + '\n';
        connect(&m_typist, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] { m_typed = true; });
        connect(&m_typist, &QProcess::errorOccurred, this, [this] { m_typed = true; });
        m_typist.start(QCoreApplication::applicationFilePath(), {QStringLiteral("type-keys"), QString::fromLatin1(typed)});
        m_early = qEnvironmentVariableIsSet("VELMOR_SCAN_ANSWER_EARLY");
        connect(&m_answer, &QTimer::timeout, this, &TypingRun::answer);
        m_answer.start(m_early ? 10 : 300);
        m_clock.start();
        connect(&m_watch, &QTimer::timeout, this, &TypingRun::watch);
        m_watch.start(50);
    }

private:
    void answer()
    {
        auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            m_boxShown.invalidate();
            return;
        }
        if (!m_boxShown.isValid())
            m_boxShown.start();
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_OK"));
        if (m_early && m_boxShown.elapsed() >= 40 && m_clicked != box) {
            // A mouse on 确定 while the scanner types: the click reaches the box through the
            // server, in its stream of events, as an operator's does.
            m_clicked = box;
            clickThroughServer(ok->mapToGlobal(ok->rect().center()));
        } else if (m_typed && (!m_early || m_boxShown.elapsed() > 3000)) {
            ok->click();
        }
    }

    void watch()
    {
        const bool arrived = m_typed && m_received.size() >= m_expected.size();
        if (!m_lateShown.isValid() && (arrived || m_clock.elapsed() > 90000))
            m_lateShown.start();
        // Anything late still shows.
        if (!m_lateShown.isValid() || m_lateShown.elapsed() < 500)
            return;
        // The last code's request still runs (a slow machine): what it shows comes after it.
        if (PageRequestGuard::instance()->isWaiting() && m_clock.elapsed() < 120000)
            return;
        if (QWidget *box = QApplication::activeModalWidget()) {
            for (QLabel *label : box->findChildren<QLabel *>())
                std::printf("box text %s\n", qPrintable(label->text()));
        }
        m_watch.stop();
        m_typist.waitForFinished(10000);
        m_answer.stop();
        std::printf("done\n");
        std::fflush(stdout);
        m_finished();
    }

    const QStringList m_expected;
    const QStringList &m_received;
    std::function<void()> m_finished;
    QProcess m_typist;
    bool m_typed = false;
    bool m_early = false;
    QTimer m_answer;
    QTimer m_watch;
    QElapsedTimer m_boxShown;
    QPointer<QWidget> m_clicked;
    QElapsedTimer m_clock;
    QElapsedTimer m_lateShown;
};

// See VELMOR_SCAN_STARVE above. Each key the entry's window is given is read a while after
// the server sent it, so that the scanner's next keys (a Return, the next code) come in the
// same read; the key ahead of a Return that Qt still holds then runs the busy handler.
class StarveBehindReturn : public QObject, public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_KEY_PRESS
            || QApplication::activeModalWidget())
            return false;
        if (velmor::gui::keyEventOf(message, true)->key() == Qt::Key_Return)
            ++m_returnsRead;
        else if (m_returnsRead == m_returnsGiven)
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !event->spontaneous() || !qobject_cast<QWindow *>(watched))
            return false;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
            ++m_returnsGiven;
        } else if (m_returnsRead > m_returnsGiven && m_starved < m_returnsRead) {
            m_starved = m_returnsRead;
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 500) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return false;
    }

private:
    int m_returnsRead = 0;
    int m_returnsGiven = 0;
    int m_starved = 0;
};

} // namespace

int scanTyping(bool wm, const QStringList &expected)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    // Ahead of the station's own filter, which takes the keys behind a Return.
    StarveBehindReturn starve;
    if (qEnvironmentVariableIsSet("VELMOR_SCAN_STARVE")) {
        qApp->installNativeEventFilter(&starve);
        qApp->installEventFilter(&starve);
    }
    PageRequestGuard::install();

    QWidget window;
    window.setWindowTitle(QStringLiteral("scan"));
    auto *layout = new QVBoxLayout(&window);
    auto *entry = new QLineEdit(&window);
    layout->addWidget(entry);
    window.resize(480, 240);
    QStringList received;
    QObject::connect(entry, &QLineEdit::returnPressed, &window, [&] {
        const QString code = entry->text();
        entry->clear();
        received << code;
        printCode(code);
        // The page's request, waited for under the progress box.
        QuentaProcess *progress = QuentaProcess::GetInstance();
        progress->showProcess(1, QStringLiteral("加载中……"), QStringLiteral("加载进度"), 0, 100);
        {
            const PageRequestGuard::Scope request;
            QEventLoop loop;
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
            loop.exec();
        }
        progress->showProcess(100, QString(), QStringLiteral("加载进度"), 0, 100);
        if (code == QLatin1String("9999"))
            showMessageBox(&window, QStringLiteral("提示"), QStringLiteral("条码不存在：") + code);
    });
    // A filter beside the entry, as the pages have: a choice hands the entry the keyboard back.
    auto *filter = new QComboBox(&window);
    filter->addItems({QStringLiteral("全部"), QStringLiteral("板件"), QStringLiteral("五金")});
    layout->addWidget(filter);
    QObject::connect(filter, QOverload<int>::of(&QComboBox::activated), entry, [entry] { entry->setFocus(); });
    window.show();
    entry->setFocus();
    window.activateWindow();
    if (!waitUntil([&] { return QApplication::activeWindow() == &window && entry->hasFocus(); }, 20000)) {
        std::printf("window not active\n");
        return 2;
    }
    if (qEnvironmentVariableIsSet("VELMOR_SCAN_LIST_FIRST")) {
        // Before the scanner, the filter's list chosen by keyboard: the down arrow, Return.
        filter->showPopup();
        QWindow *list = filter->view()->window()->windowHandle();
        if (!waitUntil([&] { return list && list->isExposed() && QGuiApplication::focusWindow() == list; }, 20000)) {
            std::printf("list not shown\n");
            return 2;
        }
        typeThroughServer("\v\n");
        if (!waitUntil([&] { return !filter->view()->isVisible() && entry->hasFocus(); }, 20000)
            || filter->currentIndex() != 1) {
            std::printf("list not chosen\n");
            return 2;
        }
        waitUntil([] { return false; }, 300); // a Return let through would show meanwhile
    }

    QEventLoop typing;
    TypingRun run(expected, received, [&] { typing.quit(); });
    typing.exec();
    stopWindowManager(openbox);
    return 0;
}

namespace {

// The station's main window once it shows.
QMainWindow *shownMainWindow()
{
    QMainWindow *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible())
            window = m;
    return window;
}

// Ends a driver that waited too long, saying where.
void giveUp(QTimer &driver, const char *what, int step, int status)
{
    std::printf("%s (step %d)\n", what, step);
    std::fflush(stdout);
    driver.stop();
    QCoreApplication::exit(status);
}

// What the page's scan entry hands the page: its text when Return reaches it.
class EntryWatch : public QObject
{
public:
    // The codes go to `into` when given.
    explicit EntryWatch(QLineEdit *entry, QStringList *into = nullptr)
        : QObject(entry)
        , m_entry(entry)
        , m_into(into ? into : &received)
    {
        entry->installEventFilter(this);
    }
    QStringList received;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_entry && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                *m_into << m_entry->text();
                printCode(m_entry->text());
            }
        }
        return false;
    }

private:
    QLineEdit *m_entry;
    QStringList *m_into;
};

// The main window's slot that shows a scan page, and the page's class.
struct ScanPage
{
    const char *name;
    const char *slot;
    const char *className;
    // The button that makes the page's task first, and the order ticked in the picker it opens.
    const char *taskButton;
    const char *taskOrder;
    // The label whose text shows what the page made of the codes.
    const char *shownLabel;
};

const ScanPage *scanPage(const QString &name)
{
    static const ScanPage pages[] = {
        {"packing", "on_btn_pkgScaned_clicked", "MyPacking2", nullptr, nullptr, "lbl_panelCount"},
        {"sorting", "on_btn_sortScaned_clicked", "MySorting", nullptr, nullptr, nullptr},
        {"inbound", "on_btn_inStorageScaned_clicked", "MyInStorage2", nullptr, nullptr, "label_noInstorage"},
        {"outbound", "on_btn_outStorageScaned_clicked", "MyOutStorage2", "btn_createOutOrder", "DEMO-0002",
         "label_outStorage"},
    };
    for (const ScanPage &page : pages) {
        if (name == QLatin1String(page.name))
            return &page;
    }
    return nullptr;
}

} // namespace

int pageTyping(int argc, char *argv[], bool wm, const QString &name, const QStringList &expected)
{
    const ScanPage *page = scanPage(name);
    if (!page) {
        std::printf("no page %s\n", qPrintable(name));
        return 2;
    }
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;

    // As an operator would: once the window shows and waits for nothing, to the page; once
    // the page's scan entry has the keyboard, the scanner.
    QTimer driver;
    driver.setInterval(20);
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    EntryWatch *watch = nullptr;
    QPointer<QWidget> pageWidget;
    std::unique_ptr<TypingRun> run;
    // The picker that the task button opens: the order ticked, then 确定.
    QTimer picker;
    picker.setInterval(20);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *table = dialog ? dialog->findChild<QTableView *>(QStringLiteral("tableView__Cloud")) : nullptr;
        auto *model = table ? qobject_cast<QStandardItemModel *>(table->model()) : nullptr;
        if (!model || model->rowCount() == 0)
            return;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 2).data().toString() == QLatin1String(page->taskOrder))
                model->item(row, 0)->setCheckState(Qt::Checked);
        }
        picker.stop();
        dialog->findChild<QPushButton *>(QStringLiteral("btnSubmit"))->click();
    });
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000) {
            giveUp(driver, "the page did not take the keyboard", step, 2);
            return;
        }
        QMainWindow *window = shownMainWindow();
        if (!window || PageRequestGuard::instance()->isWaiting() || QApplication::activeModalWidget())
            return;
        if (step == 0) {
            QMetaObject::invokeMethod(window, page->slot);
            step = 1;
            return;
        }
        QLineEdit *entry = nullptr;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->inherits(page->className) && w->isVisible()) {
                entry = w->findChild<QLineEdit *>(QStringLiteral("scanEnter"));
                pageWidget = w;
            }
        }
        if (!entry)
            return;
        if (step == 1 && page->taskButton) {
            // From the event loop, not inside this timer's slot: the picker runs a loop of its own.
            auto *button = window->findChild<QPushButton *>(QLatin1String(page->taskButton));
            if (!button)
                return;
            picker.start();
            QTimer::singleShot(0, button, &QPushButton::click);
            step = 2;
            return;
        }
        if (step < 3) {
            window->activateWindow();
            entry->setFocus();
            step = 3;
            return;
        }
        if (QApplication::activeWindow() != window || !entry->hasFocus()) {
            entry->setFocus();
            return;
        }
        driver.stop();
        watch = new EntryWatch(entry);
        run = std::make_unique<TypingRun>(expected, watch->received, [&] {
            QLabel *shown = pageWidget && page->shownLabel ? pageWidget->findChild<QLabel *>(QLatin1String(page->shownLabel))
                                                           : nullptr;
            if (shown)
                std::printf("shown %s\n", qPrintable(shown->text()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    driver.start();
    const int status = station::runStation(argc, argv);
    run.reset();
    stopWindowManager(openbox);
    return status;
}

namespace {

// Asks the window to close as the window system does: through the window manager when one
// runs (_NET_CLOSE_WINDOW, which sends WM_DELETE_WINDOW), else with WM_DELETE_WINDOW itself.
void askWindowSystemToClose(WId id, bool wm)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(id);
    e.xclient.format = 32;
    if (wm) {
        e.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2; // a pager or the user's own tool
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, Window(id), False, NoEventMask, &e);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace

int closeBehindBox(int argc, char *argv[], bool wm)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    // As an operator would: once the order page's search (the one right after log-in, else
    // 查询) stalls behind the progress box with its 取消, the window asked to close while the box shows; 取消 a second later;
    // then the close question is awaited and answered with 确定.
    QTimer driver;
    driver.setInterval(20);
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer since;
    QPointer<QMainWindow> window;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 90000) {
            giveUp(driver, "timed out", step, 3);
            return;
        }
        if (!window) {
            window = shownMainWindow();
            if (!window)
                return;
        }
        QProgressDialog *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                box = p;
        QPushButton *cancel = box ? box->findChild<QPushButton *>() : nullptr;
        if (step == 0 && !PageRequestGuard::instance()->isWaiting() && !QApplication::activeModalWidget()) {
            QMetaObject::invokeMethod(window, "on_btn_orderManager_clicked");
            QPushButton *query = nullptr;
            for (QWidget *page : window->findChildren<QWidget *>())
                if (page->inherits("MyOrderManager2") && page->isVisible())
                    query = page->findChild<QPushButton *>(QStringLiteral("btnQuery"));
            if (!query)
                return;
            step = 1;
            QTimer::singleShot(0, query, &QPushButton::click);
            return;
        }
        // The search right after log-in may already wait behind its box.
        if (step <= 1 && cancel && cancel->isVisible()) {
            // The window and its title bar's buttons lie on the screen.
            const QRect screen = window->screen()->availableGeometry();
            bool fits = screen.contains(window->frameGeometry());
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                if (button->isVisibleTo(window) && button->window() == window)
                    fits = fits && screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
            }
            std::printf("%s\n", fits ? "on screen" : "off screen");
            std::printf("box %s\n", qPrintable(box->labelText()));
            std::printf("close\n");
            std::fflush(stdout);
            askWindowSystemToClose(window->winId(), wm);
            since.start();
            step = 2;
            return;
        }
        if (step == 2 && since.elapsed() >= 1000) {
            if (qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget()))
                std::printf("question before 取消\n");
            if (!cancel) {
                std::printf("no 取消\n");
                std::fflush(stdout);
                QCoreApplication::exit(3);
                return;
            }
            std::printf("cancel\n");
            std::fflush(stdout);
            step = 3;
            since.start();
            QTimer::singleShot(0, cancel, &QPushButton::click);
            return;
        }
        if (step == 3) {
            auto *question = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!question || !question->isVisible()) {
                if (since.elapsed() > 30000) {
                    std::printf("no question\n");
                    std::fflush(stdout);
                    QCoreApplication::exit(3);
                }
                return;
            }
            std::printf("question %s\n",
                        qPrintable(question->findChild<QLabel *>(QStringLiteral("lbl_Title"))->text()));
            std::fflush(stdout);
            step = 4;
            driver.stop();
            question->findChild<QPushButton *>(QStringLiteral("btn_OK"))->click();
        }
    });
    driver.start();
    const int status = station::runStation(argc, argv);
    std::printf("ended %d\n", status);
    std::fflush(stdout);
    stopWindowManager(openbox);
    return status;
}

int startBox(int argc, char *argv[], bool wm)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    // As an operator would: a click into each field of the login dialog and the name typed,
    // a click on 登录; Return once the box has the keyboard.
    QTimer driver;
    driver.setInterval(20);
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer since;
    int status = 0;
    const auto center = [](QWidget *w) { return w->mapToGlobal(w->rect().center()); };
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 90000) {
            status = 3;
            giveUp(driver, "timed out", step, status);
            return;
        }
        QWidget *active = QApplication::activeWindow();
        if (step <= 4) {
            QLineEdit *account = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !account)
                    account = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_Account"));
            if (!account)
                return;
            QWidget *dialog = account->window();
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"));
            auto *login = dialog->findChild<QPushButton *>(QStringLiteral("Button_login"));
            // A click before the window manager has placed the dialog misses: again after a while.
            if ((step == 1 || step == 3) && since.elapsed() > 2000)
                --step;
            if (step == 0 && dialog->windowHandle() && dialog->windowHandle()->isExposed()) {
                account->clear();
                password->clear();
                clickThroughServer(center(account));
                since.start();
                step = 1;
            } else if (step == 1 && account->hasFocus() && active == dialog) {
                typeThroughServer("demo");
                step = 2;
            } else if (step == 2 && account->text() == QLatin1String("demo")) {
                clickThroughServer(center(password));
                since.start();
                step = 3;
            } else if (step == 3 && password->hasFocus()) {
                typeThroughServer("demo");
                step = 4;
            } else if (step == 4 && password->text() == QLatin1String("demo")) {
                clickThroughServer(center(login));
                step = 5;
            }
            return;
        }
        VelmorMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<VelmorMessageBox *>(w); b && b->isVisible())
                box = b;
        if (step == 5 && box && active == box && QApplication::activeModalWidget() == box) {
            std::printf("box %s\n", qPrintable(box->findChild<QLabel *>(QStringLiteral("lbl_Title"))->text()));
            std::fflush(stdout);
            typeThroughServer("\n");
            since.start();
            step = 6;
        } else if (step == 6 && !box) {
            std::printf("answered\n");
            std::fflush(stdout);
            step = 7;
        } else if (step == 7) {
            // Asked on every turn: the box may have come while the main window was being
            // built, before the loop that this ends has started.
            QCoreApplication::exit(0);
        } else if (step == 6 && since.elapsed() > 20000) {
            std::printf("not answered\n");
            std::fflush(stdout);
            driver.stop();
            box->close();
            status = 3;
            QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
        }
    });
    driver.start();
    const int ended = station::runStation(argc, argv);
    stopWindowManager(openbox);
    return status ? status : ended;
}

namespace {

// Watches every page's scan entry from its first event on, before any key can reach it; the
// codes of all of them go to one list, in the order they arrive.
class ScanEntriesWatch : public QObject
{
public:
    QStringList received;
    QList<QPointer<QLineEdit>> entries;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        auto *entry = qobject_cast<QLineEdit *>(watched);
        if (entry && entry->objectName() == QLatin1String("scanEnter") && !entries.contains(entry)) {
            entries << entry;
            new EntryWatch(entry, &received);
        }
        return false;
    }
};

} // namespace

int loginTyping(int argc, char *argv[], bool wm, const QStringList &expected)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    ScanEntriesWatch entries;
    qApp->installEventFilter(&entries);
    // As an operator would: a click into the account field once the dialog shows, then the
    // scanner's stream from the login on.
    QTimer driver;
    driver.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TypingRun> run;
    bool clicked = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000) {
            giveUp(driver, "the login did not take the keyboard", clicked ? 1 : 0, 2);
            return;
        }
        QLineEdit *account = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !account)
                account = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_Account"));
        if (!account || !account->window()->windowHandle() || !account->window()->windowHandle()->isExposed())
            return;
        if (!clicked || (!account->hasFocus() && clock.elapsed() % 2000 < 20)) {
            clickThroughServer(account->mapToGlobal(account->rect().center()));
            clicked = true;
            return;
        }
        if (!account->hasFocus() || QApplication::activeWindow() != account->window())
            return;
        driver.stop();
        account->clear();
        account->window()->findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"))->clear();
        run = std::make_unique<TypingRun>(expected, entries.received, [&] {
            for (QLineEdit *entry : entries.entries) {
                if (entry && !entry->text().isEmpty())
                    std::printf("left %s\n", qPrintable(entry->text()));
            }
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }, QByteArrayLiteral("demo\tdemo\n"));
    });
    driver.start();
    const int status = station::runStation(argc, argv);
    run.reset();
    stopWindowManager(openbox);
    return status;
}
