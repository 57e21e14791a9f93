// Started by the station tests as a child process:
//   stdout <text>                  writes the text through writeStdout
//   started                        writes the start message for the host platform
//   crash <segv|thread-segv|abort|fpe> <file>  opens the daily log, installs the crash report with this
//                                  program as reporter ("record <file>") and crashes
//   record <file> <code> <address> stands in for the reporter: records its arguments
//   settings-writer <file>         writes Loop/k<n> = n for n = 0, 1, ... through the settings
//                                  layer, printing "done <n>" after each write it reports done
#include "CrashReport.h"
#include "DailyLog.h"
#include "PageUtil.h"
#include "StationStartUp.h"

#include "common/AtomicFile.h"
#include "SettingManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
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
    if (mode == QLatin1String("record") && args.size() >= 5)
        return velmor::writeFileAtomically(args.at(2), (args.at(3) + QLatin1Char(' ') + args.at(4)).toUtf8()) ? 0 : 1;
    return 2;
}
