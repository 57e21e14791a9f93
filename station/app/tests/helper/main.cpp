// Started by the station tests as a child process:
//   stdout <text>                  writes the text through writeStdout
//   started                        writes the start message for the host platform
//   crash <segv|thread-segv|abort|fpe> <file>  opens the daily log, installs the crash report with this
//                                  program as reporter ("record <file>") and crashes
//   record <file> <code> <address> stands in for the reporter: records its arguments
//   (VELMOR_HELPER_RESTART=<file>) 1 <account> <password>: reads the arguments as start-up does,
//                                  appends "<account> <password> <arguments> <left>" to the file
//                                  (<left>: where the password is still found: "environ", "file",
//                                  or "-"; a restarted copy's own view) and,
//                                  when it was empty, restarts itself as the station restarts
//   settings-writer <file>         writes Loop/k<n> = n for n = 0, 1, ... through the settings
//                                  layer, printing "done <n>" after each write it reports done
//   storage-runs <file>            adds runs of 20 storage locations "A区<n>-001".. for n = 1, 2, ...
//                                  through the storage table, printing "done <n>" after each run
//   settings-import <base> <file> imports the settings backup into <base>/Config, printing
//                                  "begin" and then every step of its install journal
//   scan-typing <wm> <code>...     types codes through the X server into a page (see ScanTyping.cpp)
//   type-keys <text>               types the text through XTest, 10 ms a key
//   page-typing demo demo <wm> <page> <code>...  types codes into a scan page of the station
//                                  (see ScanTyping.cpp)
//   translucent <png>              shows the login dialog and saves what the screen shows of it
//   close-behind-box <account> <password> <wm>  the station's window asked to close by the
//                                  window system while a progress box blocks it (see ScanTyping.cpp)
//   start-box <wm>                 answers the box the station shows at start with Return
//                                  (see ScanTyping.cpp)
//   screen-fit <wm>                logs in as demo/demo and shows each page; prints what of the
//                                  login dialog and the pages overlaps, is cut or lies off the
//                                  screen (see ScreenFit.cpp)
//   dialog-fit <wm>                shows each of the station's dialogs in turn and prints the same
//   close-during-action <account> <password>  runs the station as the host platform starts it;
//                                  once its window shows, clicks 查询 on the order page (a
//                                  request), closes the window while the request waits and
//                                  answers the close question with 确定, printing each step
#include "CrashReport.h"
#include "DailyLog.h"
#include "PageRequestGuard.h"
#include "PageUtil.h"
#include "StationStartUp.h"
#include "SettingsBackup.h"
#include "StorageLocations.h"
#include "InstallTransaction_p.h"

#include "common/AtomicFile.h"
#include "SettingManager.h"

#include "CustomDialog.h"
#include "VelmorMessageBox.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QStringList>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

namespace {

int crash(const QString &how, const QString &recordFile)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    openDailyLog();
    qInfo() << "before the crash";
    installCrashDump(QCoreApplication::applicationFilePath(), {QStringLiteral("record"), recordFile});
    if (how == QLatin1String("segv")) {
        volatile std::uintptr_t where = 0x10;
        *reinterpret_cast<volatile int *>(where) = 1;
    } else if (how == QLatin1String("thread-segv")) {
        // A worker thread (as the label library runs one) has no alternate stack of its own.
        std::thread worker([] {
            volatile std::uintptr_t where = 0x20;
            *reinterpret_cast<volatile int *>(where) = 1;
        });
        worker.join();
    } else if (how == QLatin1String("abort")) {
        std::abort();
    } else if (how == QLatin1String("fpe")) {
        volatile int zero = 0;
        volatile int one = 1;
        return one / zero;
    }
    return 3;
}

// What the X server shows of the login dialog: the pixels a user sees, compositing or not.
int screenshotOfLoginDialog(const QString &png)
{
    CustomDialog dialog;
    dialog.move(20, 20);
    dialog.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    const QRect r = dialog.frameGeometry();
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    return image.save(png) ? 0 : 1;
}

void step(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The operator of `close-during-action`, driven from the station's own event loop.
int closeDuringAction(int argc, char *argv[])
{
    auto *driver = new QTimer(qApp);
    driver->setInterval(20);
    QObject::connect(driver, &QTimer::timeout, driver, [driver] {
        // As an operator would: once the window shows and waits for nothing, to the order
        // page; once that page's first search is in, 查询.
        static bool onOrderPage = false;
        QMainWindow *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible())
                window = m;
        if (!window || PageRequestGuard::instance()->isWaiting())
            return;
        if (!std::exchange(onOrderPage, true)) {
            QMetaObject::invokeMethod(window, "on_btn_orderManager_clicked");
            return;
        }
        driver->stop();
        QPushButton *query = nullptr;
        for (QWidget *page : window->findChildren<QWidget *>())
            if (page->inherits("MyOrderManager2"))
                query = page->findChild<QPushButton *>(QStringLiteral("btnQuery"));
        if (!query) {
            step("no 查询");
            QCoreApplication::exit(3);
            return;
        }
        // Answers the close question; closes the window while the request waits.
        auto *answer = new QTimer(qApp);
        answer->setInterval(20);
        QObject::connect(answer, &QTimer::timeout, answer, [answer] {
            auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            step(qPrintable(QStringLiteral("box ") + box->findChild<QLabel *>(QStringLiteral("lbl_Title"))->text()));
            answer->stop();
            box->findChild<QPushButton *>(QStringLiteral("btn_OK"))->click();
        });
        answer->start();
        QTimer::singleShot(300, window, [window] {
            step("close");
            window->close();
        });
        const QPoint at = query->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, query->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, query->mapToGlobal(at), Qt::LeftButton, {}, {});
        step("click");
        QApplication::sendEvent(query, &press);
        QApplication::sendEvent(query, &release);
        step("action returned");
    });
    driver->start();
    return station::runStation(argc, argv);
}

} // namespace

int restartProbe(int argc, char *argv[], const QString &file)
{
    const QString handed = qEnvironmentVariable(station::restartPasswordFileVariable);
    const station::LaunchArguments launch = station::readLaunchArguments(argc, argv);
    QStringList left;
    QFile procEnvironment(QStringLiteral("/proc/self/environ"));
    if (!launch.password.isEmpty() && procEnvironment.open(QIODevice::ReadOnly)
        && procEnvironment.readAll().contains(launch.password.toUtf8()))
        left << QStringLiteral("environ");
    if (!handed.isEmpty() && QFile::exists(handed))
        left << QStringLiteral("file");
    QFile record(file);
    const bool first = !record.exists() || record.size() == 0;
    if (!record.open(QIODevice::Append))
        return 5;
    record.write((launch.account + QLatin1Char(' ') + launch.password + QLatin1Char(' ')
                  + QCoreApplication::arguments().mid(1).join(QLatin1Char(',')) + QLatin1Char(' ')
                  + (left.isEmpty() ? QStringLiteral("-") : left.join(QLatin1Char(','))) + QLatin1Char('\n'))
                     .toUtf8());
    record.close();
    if (!first)
        return 0;
    station::setRestartContext(launch, nullptr);
    // From inside the event loop, as the settings page does it.
    QTimer::singleShot(0, [] {
        QString error;
        if (!station::restartStation(&error))
            QCoreApplication::exit(6);
    });
    return QCoreApplication::exec();
}

int scanTyping(bool wm, const QStringList &codes);
int pageTyping(int argc, char *argv[], bool wm, const QString &page, const QStringList &codes);
int typeThroughServer(const QByteArray &text);
int closeBehindBox(int argc, char *argv[], bool wm);
int startBox(int argc, char *argv[], bool wm);
int loginTyping(int argc, char *argv[], bool wm, const QStringList &codes);
int screenFit(bool wm);
int dialogFit(bool wm);

int main(int argc, char *argv[])
{
    const bool widgets = argc > 1 && (qstrcmp(argv[1], "translucent") == 0 || qstrcmp(argv[1], "scan-typing") == 0);
    const bool pageTypingMode = argc > 6 && qstrcmp(argv[1], "page-typing") == 0;
    const bool closeBehindBoxMode = argc > 4 && qstrcmp(argv[1], "close-behind-box") == 0;
    const bool startBoxMode = argc > 2 && qstrcmp(argv[1], "start-box") == 0;
    const bool loginTypingMode = argc > 3 && qstrcmp(argv[1], "login-typing") == 0;
    if (argc > 2 && qstrcmp(argv[1], "screen-fit") == 0) {
        QApplication app(argc, argv);
        return screenFit(qstrcmp(argv[2], "1") == 0);
    }
    if (argc > 2 && qstrcmp(argv[1], "dialog-fit") == 0) {
        QApplication app(argc, argv);
        return dialogFit(qstrcmp(argv[2], "1") == 0);
    }
    const bool station =
        pageTypingMode || closeBehindBoxMode || (argc > 1 && qstrcmp(argv[1], "close-during-action") == 0);
    std::unique_ptr<QCoreApplication> app(widgets || station || startBoxMode || loginTypingMode ? new QApplication(argc, argv)
                                                                             : new QCoreApplication(argc, argv));
    if (startBoxMode) {
        // The station started by hand: no arguments, its login dialog first.
        char *stationArguments[] = {argv[0], nullptr};
        return startBox(1, stationArguments, qstrcmp(argv[2], "1") == 0);
    }
    if (loginTypingMode) {
        QStringList codes;
        for (int i = 3; i < argc; ++i)
            codes << QString::fromLatin1(argv[i]);
        char *stationArguments[] = {argv[0], nullptr};
        return loginTyping(1, stationArguments, qstrcmp(argv[2], "1") == 0, codes);
    }
    if (station) {
        QStringList codes;
        for (int i = 6; i < argc; ++i)
            codes << QString::fromLatin1(argv[i]);
        const bool wm = pageTypingMode && qstrcmp(argv[4], "1") == 0;
        const QString page = pageTypingMode ? QString::fromLatin1(argv[5]) : QString();
        // The station reads its arguments as the host platform hands them: "1 account password".
        argv[1] = const_cast<char *>("1");
        if (pageTypingMode)
            return pageTyping(argc, argv, wm, page, codes);
        if (closeBehindBoxMode)
            return closeBehindBox(argc, argv, qstrcmp(argv[4], "1") == 0);
        return closeDuringAction(argc, argv);
    }
    if (qEnvironmentVariableIsSet("VELMOR_HELPER_RESTART"))
        return restartProbe(argc, argv, qEnvironmentVariable("VELMOR_HELPER_RESTART"));
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("type-keys") && args.size() >= 3)
        return typeThroughServer(args.at(2).toLatin1());
    if (args.value(1) == QLatin1String("scan-typing") && args.size() >= 4)
        return scanTyping(args.at(2) == QLatin1String("1"), args.mid(3));
    if (widgets && args.size() >= 3)
        return screenshotOfLoginDialog(args.at(2));
    const QString mode = args.value(1);
    if (mode == QLatin1String("stdout") && args.size() >= 3) {
        writeStdout(args.at(2));
        return 0;
    }
    if (mode == QLatin1String("started")) {
        station::reportStartedToParent();
        return 0;
    }
    if (mode == QLatin1String("crash") && args.size() >= 4)
        return crash(args.at(2), args.at(3));
    if (mode == QLatin1String("settings-writer") && args.size() >= 3) {
        const auto settings = SettingManager::getSetting(args.at(2));
        for (int n = 0;; ++n) {
            if (!settings->setValue(QStringLiteral("Loop"), QStringLiteral("k%1").arg(n), n))
                return 4;
            std::printf("done %d\n", n);
            std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("storage-runs") && args.size() >= 3) {
        StorageTableFile table(args.at(2));
        for (int n = 1;; ++n) {
            QString error;
            if (!table.add(storageLocationRun(QStringLiteral("A区%1-001").arg(n), 20), &error))
                return 4;
            std::printf("done %d\n", n);
            std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("settings-import") && args.size() >= 4) {
        velmor::updater::detail::setStepHook([](const char *name, int index) {
            std::printf("step %s %d\n", name, index);
            std::fflush(stdout);
        });
        std::printf("begin\n");
        std::fflush(stdout);
        QString error;
        return settingsbackup::importBackup(args.at(2), args.at(3), &error) ? 0 : 4;
    }
    if (mode == QLatin1String("record") && args.size() >= 5)
        return velmor::writeFileAtomically(args.at(2), (args.at(3) + QLatin1Char(' ') + args.at(4)).toUtf8()) ? 0 : 1;
    return 2;
}
