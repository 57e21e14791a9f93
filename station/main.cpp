#include "AppIdentity.h"
#include "CrashReport.h"
#include "QEventProcess.h"
#include "StationStartUp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Answers the libraries' message requests for the whole run, the login included.
    QEventProcess bridge;
    station::setApplicationIdentity();

    // Started by the crash handler of a station that crashed: apologise and end.
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String(crashReportSwitch)) {
        showCrashApology(args.value(2), args.value(3));
        return 0;
    }
    return station::runStation(argc, argv);
}
