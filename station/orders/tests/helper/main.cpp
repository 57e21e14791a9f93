// An order page as a child process, for the kill-during-download test: logs in to the
// platform fake, then asks the page for a forced re-download of one order (event 1008).
//   orders_testhelper <order number> <account> <password>
//   orders_testhelper --recover   (finishes the downloads a kill cut, as a start-up does)
// VELMOR_HOME and the service addresses come from the parent.
#include "MyOrderManager2.h"
#include "OrderFolders.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "common/EventParams.h"

#include <QApplication>
#include <QEvent>
#include <QTextStream>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args.at(1) == QLatin1String("--recover")) {
        orderfolders::recoverInterruptedDownloads();
        QTextStream(stdout) << "done" << Qt::endl;
        return 0;
    }
    if (args.size() != 4)
        return 2;
    CommonConfig::instance()->setSystemConfig(0);
    if (dbg::BraskoServicesManeger::Login(args.at(2), args.at(3)).userID.isEmpty())
        return 3;
    MyOrderManager2 page;
    app.installEventFilter(&page);
    velmor::pushEventParams({args.at(1), true});
    QEvent request(static_cast<QEvent::Type>(MyOrderManager2::ReloadEvent));
    QCoreApplication::sendEvent(&app, &request);
    QTextStream(stdout) << (app.property("ReturnParams").toBool() ? "done" : "failed") << Qt::endl;
    return 0;
}
