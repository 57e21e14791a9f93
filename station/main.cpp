#include "AppIdentity.h"
#include "CrashReport.h"
#include "QEventProcess.h"
#include "StationStartUp.h"

#include <QApplication>

#include <csignal>

#include <cstring>

int main(int argc, char *argv[])
{
    // Started by the crash handler of a station that crashed: apologise and end.
    if (argc > 1 && std::strcmp(argv[1], crashReportSwitch) == 0)
        return runCrashReporter(argc, argv);

    // Past a file size limit a write fails with its cause and the record kept, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // Answers the libraries' message requests for the whole run, the login included.
    QEventProcess bridge;
    station::setApplicationIdentity();

    return station::runStation(argc, argv);
}
