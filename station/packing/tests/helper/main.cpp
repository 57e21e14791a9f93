// A packing page run by a child process for the kill tests: it logs in to the fake cloud
// that the test's settings name, opens the page (on a local packing folder when one is
// named), then types each line of standard input into the scan entry, keys and Return as a
// scanner does, and prints "scanned <line>" once the page has taken it.
//   packing_testhelper [<local packing folder>]
// With PACKING_HELPER_AUTOPRINT set, each completed pack's label is printed ("end": every
// pack's label once the order is packed).
#include "MyPacking2.h"
#include "testsupport/FileDialogPick.h"
#include "station/app/tests/StationTestSupport.h"
#include "station/app/tests/RecordingSpeech.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "ServiceProxy.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The machine's speech daemon is not part of the run: a child killed mid-sentence can
    // leave it hung, and the next child would wait for it for ever.
    stationtest::useRecordingEngine();
    if (argc > 2)
        return 2;
    CommonConfig::instance()->setSystemConfig(0);
    dbg::ServiceProxy::instance()->setServiceType(0);
    if (dbg::BraskoServicesManeger::Login(QStringLiteral("demo"), QStringLiteral("demo")).userID.isEmpty())
        return 3;
    CommonConfig::instance()->setLoginUserName(dbg::BraskoServicesManeger::getUserName());
    if (qEnvironmentVariableIsSet("PACKING_HELPER_AUTOPRINT")) {
        PrintSetting print;
        print.autoPrint = true;
        print.printTime = qgetenv("PACKING_HELPER_AUTOPRINT") == "end" ? 1 : 0;
        CommonConfig::instance()->setPrintSetting(print);
    }

    stationtest::BoxCollector boxes; // a message would otherwise stop the run
    MyPacking2 page;
    page.show();
    if (argc == 2) {
        const QString folder = QString::fromLocal8Bit(argv[1]);
        stationtest::whenModalShows<QFileDialog>([folder](QFileDialog *dialog) {
            velmor::test::pickInFileDialog(dialog, folder, Qt::QueuedConnection);
        });
        page.findChild<QPushButton *>(QStringLiteral("btn_localEditPackage"))->click();
    }
    std::printf("ready\n");
    std::fflush(stdout);

    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString code = QString::fromStdString(line).trimmed();
        entry->setFocus();
        QTest::keyClicks(entry, code);
        QTest::keyClick(entry, Qt::Key_Return);
        std::printf("scanned %s\n", qPrintable(code));
        std::fflush(stdout);
    }
    return 0;
}
