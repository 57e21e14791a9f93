// A quit asked of the design host while its progress dialog is up, through the X server:
// Ctrl+Q typed (XTest), the close that the window system asks (WM_DELETE_WINDOW, through
// openbox when it runs) and SIGTERM. During an open of a large design the program ends
// cleanly (exit code 0); during a save the design is written whole and the window closes
// then, and a save that failed keeps the window open.

#include "DesignHostWindow.h"
#include "ViewTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's names stand in the way of Qt's.
#undef KeyPress
#undef None
#undef Bool
#undef Status

namespace {

enum class Way { Key, WindowSystemClose, Terminate, Hangup };

// A title of a window as the window system shows it (_NET_WM_NAME, else WM_NAME).
QByteArray titleOf(Display *display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray title;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetWindowProperty(display, window, netName, 0, 256, False, AnyPropertyType, &type, &format, &items, &after,
                           &data)
            == Success
        && data) {
        title = QByteArray(reinterpret_cast<const char *>(data), int(items));
        XFree(data);
    }
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// A viewable window whose title starts with `title`, anywhere in the tree (a window manager
// puts clients into frames); 0 when there is none.
Window findWindow(Display *display, Window under, const QByteArray &title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (titleOf(display, children[i]).startsWith(title))
            found = children[i];
        else
            found = findWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Waits (polling the server) for a viewable window titled `title`, or until `gaveUp` says so.
Window waitForWindow(Display *display, const QByteArray &title, const std::function<bool()> &gaveUp)
{
    for (;;) {
        if (const Window found = findWindow(display, DefaultRootWindow(display), title))
            return found;
        if (gaveUp())
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool windowManagerRuns(Display *display)
{
    return XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != 0;
}

// Ctrl+Q typed on the keyboard: the server gives it to the window that has the keyboard.
void typeQuit(Display *display)
{
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode q = XKeysymToKeycode(display, XK_q);
    XTestFakeKeyEvent(display, control, True, 0);
    XTestFakeKeyEvent(display, q, True, 0);
    XTestFakeKeyEvent(display, q, False, 0);
    XTestFakeKeyEvent(display, control, False, 0);
    XSync(display, False);
}

// Asks the window to close as the window system does: through the window manager when one
// runs (_NET_CLOSE_WINDOW, which sends WM_DELETE_WINDOW), else with WM_DELETE_WINDOW itself.
void askToClose(Display *display, Window window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    if (windowManagerRuns(display)) {
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2; // a pager or the user's own tool
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &e);
    }
    XSync(display, False);
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestHostQuit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitDuringOpen_data();
    void quitDuringOpen();
    void quitDuringSave_data();
    void quitDuringSave();
    void failedSaveKeepsWindow();
    void quitAfterDialog_data();
    void quitAfterDialog();
    void stoppedReadBuildsNothing_data();
    void stoppedReadBuildsNothing();

private:
    bool startWindowManager(QProcess &openbox);
    QTemporaryDir m_dir;
    QString m_large;
    QString m_medium;
    Display *m_display = nullptr;
};

void TestHostQuit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // The program's windows go while they are looked at.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    // Long enough to read that the dialog is up well before the read ends (13,500 panels).
    m_large = m_dir.filePath(QStringLiteral("large.qzt"));
    QVERIFY(viewtest::saveLargeRoom(125, m_large));
    // Opened whole in this process and saved again.
    m_medium = m_dir.filePath(QStringLiteral("medium.qzt"));
    QVERIFY(viewtest::saveLargeRoom(40, m_medium));
}

void TestHostQuit::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool TestHostQuit::startWindowManager(QProcess &openbox)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        qFatal("openbox is not installed");
    openbox.start(QStringLiteral("openbox"), QStringList());
    QElapsedTimer clock;
    clock.start();
    while (!windowManagerRuns(m_display) && clock.elapsed() < 30000)
        QTest::qWait(50);
    return windowManagerRuns(m_display);
}

void TestHostQuit::quitDuringOpen_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("windowManager");
    for (bool wm : {false, true}) {
        const char *suffix = wm ? ", openbox" : ", no window manager";
        QTest::addRow("Ctrl+Q%s", suffix) << Way::Key << wm;
        QTest::addRow("window system's close%s", suffix) << Way::WindowSystemClose << wm;
        QTest::addRow("SIGTERM%s", suffix) << Way::Terminate << wm;
    }
    // The terminal it was started from closed.
    QTest::newRow("SIGHUP, no window manager") << Way::Hangup << false;
}

// The program opens the large design from its command line; once its progress dialog is on
// screen the quit is asked, and the program ends by itself with exit code 0.
void TestHostQuit::quitDuringOpen()
{
    QFETCH(Way, way);
    QFETCH(bool, windowManager);
    QProcess openbox;
    if (windowManager)
        QVERIFY(startWindowManager(openbox));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    host.setProcessEnvironment(env);
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmorDesignHost"), {m_large});
    QVERIFY(host.waitForStarted(30000));
    QElapsedTimer clock;
    clock.start();
    const auto gaveUp = [&] {
        return host.waitForFinished(0) || clock.elapsed() > 120000;
    };
    const Window dialog = waitForWindow(m_display, "Opening large.qzt", gaveUp);
    const Window window = waitForWindow(m_display, "Velmor design host", gaveUp);
    QVERIFY2(dialog && window, host.readAllStandardError().constData());
    // Well into the read, past the dialog's first turns.
    QTest::qWait(1000);
    switch (way) {
    case Way::Key:
        typeQuit(m_display);
        break;
    case Way::WindowSystemClose:
        askToClose(m_display, window);
        break;
    case Way::Terminate:
        ::kill(pid_t(host.processId()), SIGTERM);
        break;
    case Way::Hangup:
        ::kill(pid_t(host.processId()), SIGHUP);
        break;
    }
    // The open stops: the window never shows the design (its name in the title) before it goes.
    bool shown = false;
    bool ended = false;
    while (!(ended = host.waitForFinished(20)) && clock.elapsed() < 300000)
        shown = shown || titleOf(m_display, window).startsWith("large.qzt");
    if (!ended) {
        host.kill();
        host.waitForFinished(10000);
    }
    const QByteArray said = host.readAllStandardError();
    if (windowManager) {
        openbox.terminate();
        openbox.waitForFinished(10000);
    }
    QVERIFY2(ended, said.constData());
    QVERIFY2(!shown, "the open went on to show the design");
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
             (QByteArray::number(host.exitCode()) + '\n' + said.right(3000)).constData());
}

void TestHostQuit::quitDuringSave_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("Ctrl+Q") << Way::Key;
    QTest::newRow("window system's close") << Way::WindowSystemClose;
}

// The window saves the large design while the quit is asked from outside (another
// connection to the server): the file is written whole, then the window closes.
void TestHostQuit::quitDuringSave()
{
    QFETCH(Way, way);
    DesignHostWindow window;
    window.view()->setFixedSize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString error;
    QVERIFY2(window.openDesign(m_medium, &error), qPrintable(error));
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    const int panels = window.counts().panels;
    window.setProgressDelay(0);
    const QString path = m_dir.filePath(QStringLiteral("saved-%1.qzt").arg(int(way)));
    const Window id = Window(window.winId());

    std::atomic<bool> saveOver{false};
    std::atomic<bool> asked{false};
    std::thread outside([&] {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return;
        if (waitForWindow(display, "Saving saved", [&] { return saveOver.load(); })) {
            if (way == Way::Key)
                typeQuit(display);
            else
                askToClose(display, id);
            asked = true;
        }
        XCloseDisplay(display);
    });
    const bool saved = window.saveDesign(path, &error);
    saveOver = true;
    outside.join();
    QVERIFY2(saved, qPrintable(error));
    QVERIFY(asked);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QCOMPARE(designhost::countUnits(designhost::loadDesignFile(path).get()).panels, panels);
}

// A save that fails while a quit is asked keeps the window and its design.
void TestHostQuit::failedSaveKeepsWindow()
{
    DesignHostWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openDesign(m_medium));
    window.setProgressDelay(0);
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QString error;
    QVERIFY(!window.saveDesign(m_dir.filePath(QStringLiteral("no folder/saved.qzt")), &error));
    QVERIFY(!error.isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
    QVERIFY(window.design());
    // Asked again once the save is over, the quit is done.
    window.close();
    QVERIFY(!window.isVisible());
}

void TestHostQuit::quitAfterDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("save dialog, no window manager") << QStringLiteral("saveXml") << QByteArray("Save the design");
    QTest::newRow("open dialog, no window manager") << QStringLiteral("open") << QByteArray("Open a design");
}

// Without a window manager nobody gives the keyboard back when a dialog closes: the window
// takes it, and Ctrl+Q typed then quits.
void TestHostQuit::quitAfterDialog()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, title);
    QVERIFY(!windowManagerRuns(m_display));
    DesignHostWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openTemplate());
    QAction *dialogAction = window.findChild<QAction *>(action);
    QVERIFY(dialogAction);

    std::atomic<bool> over{false};
    std::atomic<bool> closed{false};
    std::thread outside([&] {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return;
        if (const Window dialog = waitForWindow(display, title, [&] { return over.load(); })) {
            askToClose(display, dialog);
            closed = true;
        }
        XCloseDisplay(display);
    });
    dialogAction->trigger(); // the dialog's own loop, until the thread closes it
    over = true;
    outside.join();
    QVERIFY(closed);
    QVERIFY(window.isVisible());
    // The key goes where the X server has the focus, not where Qt believes it is.
    Window focus = 0;
    int revert = 0;
    QTRY_VERIFY_WITH_TIMEOUT((XGetInputFocus(m_display, &focus, &revert), focus == Window(window.winId())), 10000);
    typeQuit(m_display);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
}

void TestHostQuit::stoppedReadBuildsNothing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("enciphered") << QStringLiteral(".qzt");
    QTest::newRow("XML") << QStringLiteral(".xml");
}

// A read asked to stop answers no design and says why; the same file reads whole without.
void TestHostQuit::stoppedReadBuildsNothing()
{
    QFETCH(QString, suffix);
    const QString path = m_dir.filePath(QStringLiteral("stopped") + suffix);
    QVERIFY(viewtest::saveLargeRoom(2, path));
    const std::atomic<bool> stop{true};
    QString error;
    QVERIFY(!designhost::loadDesignFile(path, &error, &stop));
    QCOMPARE(error, path + QStringLiteral(": the read was stopped"));
    const std::atomic<bool> goOn{false};
    QVERIFY(designhost::countUnits(designhost::loadDesignFile(path, &error, &goOn).get()).panels > 200);
}

int main(int argc, char **argv)
{
    // Input goes through the X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestHostQuit test;
    const int status = QTest::qExec(&test, argc, argv);
    return status;
}

#include "tst_hostquit.moc"
