// scan-typing <wm> <code>...: a fresh station window whose entry takes scanned codes, each
// one a page action that waits for a request under the 加载进度 box (the process's first
// one is mapped then) and refuses "9999" with an error box. A scanner process types the
// codes, each with its Return, through XTest at 10 ms a key, with openbox running when <wm>
// is 1. Prints "code <text>" for each code the page receives, then "done".
// type-keys <text>: the scanner, a process of its own.
#include "PageRequestGuard.h"
#include "QuentaProcess.h"
#include "VelmorMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Types `text` ('\n' is Return) on its own connection, 10 ms a key.
int typeThroughServer(const QByteArray &text)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char c : text) {
        const KeySym sym = c == '\n' ? XK_Return : c == '-' ? XK_minus : KeySym(c);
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

int scanTyping(bool wm, const QStringList &expected)
{
    QProcess openbox;
    if (wm) {
        openbox.start(QStringLiteral("openbox"), QStringList());
        if (!waitUntil(windowManagerRuns, 20000)) {
            std::printf("no window manager\n");
            return 2;
        }
    }
    PageRequestGuard::install();

    QByteArray typed;
    for (const QString &code : expected)
        typed += code.toLatin1() + '\n';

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
        std::printf("code %s\n", qPrintable(code));
        std::fflush(stdout);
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
    window.show();
    entry->setFocus();
    window.activateWindow();
    if (!waitUntil([&] { return QApplication::activeWindow() == &window && entry->hasFocus(); }, 20000)) {
        std::printf("window not active\n");
        return 2;
    }

    // The scanner is a process of its own, as the window system sees it.
    QProcess typist;
    bool finished = false;
    QObject::connect(&typist, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), [&] { finished = true; });
    QObject::connect(&typist, &QProcess::errorOccurred, [&] { finished = true; });
    typist.start(QCoreApplication::applicationFilePath(), {QStringLiteral("type-keys"), QString::fromLatin1(typed)});
    // The operator answers the error box once the scanner is done (the codes typed into it
    // wait for the entry meanwhile).
    // With VELMOR_SCAN_ANSWER_EARLY the operator answers it while the next code is typed.
    const bool early = qEnvironmentVariableIsSet("VELMOR_SCAN_ANSWER_EARLY");
    QElapsedTimer boxShown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            boxShown.invalidate();
            return;
        }
        if (!boxShown.isValid())
            boxShown.start();
        if (finished || (early && boxShown.elapsed() >= 40))
            box->findChild<QPushButton *>(QStringLiteral("btn_OK"))->click();
    });
    answer.start(early ? 10 : 300);
    waitUntil([&] { return finished && received.size() >= expected.size(); }, 90000);
    // Anything late still shows.
    waitUntil([] { return false; }, 500);
    typist.waitForFinished(10000);
    answer.stop();
    std::printf("done\n");
    std::fflush(stdout);
    if (wm) {
        openbox.terminate();
        openbox.waitForFinished(5000);
    }
    return 0;
}
