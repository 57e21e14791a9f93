// A station page run by a child process for the kill tests: it logs in to the fake cloud,
// opens the inbound or the outbound page on an order, then scans each line of standard input
// and prints "confirmed <code> <time>" once the page has taken the pack.
//   warehouse_testhelper in|out <fake base address> <order>
#include "station/app/tests/StationTestSupport.h"
#include "station/app/tests/RecordingSpeech.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "MyInStorage2.h"
#include "MyOutStorage2.h"
#include "OrderPickerDialog.h"
#include "ServiceProxy.h"
#include "SettingManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The row of `code` in a table, or -1.
int rowOf(QWidget *page, const char *view, const QString &code)
{
    auto *m = page->findChild<QTableView *>(QLatin1String(view))->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 1).data().toString() == code)
            return row;
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The machine's speech daemon is not part of the run: a child killed mid-sentence can
    // leave it hung, and the next child would wait for it for ever.
    stationtest::useRecordingEngine();
    if (argc != 4)
        return 2;
    const bool inbound = qstrcmp(argv[1], "in") == 0;
    const QString base = QString::fromLocal8Bit(argv[2]);
    const QString order = QString::fromLocal8Bit(argv[3]);
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl"})
        SettingManager::getSetting()->setValue("Login", key, base);
    CommonConfig::instance()->setSystemConfig(0);
    dbg::ServiceProxy::instance()->setServiceType(0);
    if (dbg::BraskoServicesManeger::Login(QStringLiteral("demo"), QStringLiteral("demo")).userID.isEmpty())
        return 3;

    std::unique_ptr<QWidget> page;
    const char *table = nullptr;
    int timeColumn = 7;
    if (inbound) {
        page.reset(new MyInStorage2());
        page->findChild<QLabel *>(QStringLiteral("lineEdit_storageName"))->setText(QStringLiteral("A区01-002"));
        page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->setText(order);
        QMetaObject::invokeMethod(page.get(), "slotEdit_clicked");
        table = "tableView_inStorageZone";
    } else {
        page.reset(new MyOutStorage2());
        stationtest::whenModalShows<OrderPickerDialog>([order](OrderPickerDialog *picker) {
            auto *m = qobject_cast<QStandardItemModel *>(picker->findChild<QTableView *>("tableView__Cloud")->model());
            for (int row = 0; m && row < m->rowCount(); ++row)
                if (m->index(row, 2).data().toString() == order)
                    m->item(row, 0)->setCheckState(Qt::Checked);
            picker->findChild<QPushButton *>("btnSubmit")->click();
        });
        page->findChild<QPushButton *>(QStringLiteral("btn_createOutOrder"))->click();
        table = "tableView_temp";
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        const QString code = QString::fromStdString(line).trimmed();
        page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->setText(code);
        QMetaObject::invokeMethod(page.get(), "slotEdit_clicked");
        const int row = rowOf(page.get(), table, code);
        if (row < 0)
            continue;
        const QString time =
            page->findChild<QTableView *>(QLatin1String(table))->model()->index(row, timeColumn).data().toString();
        std::printf("confirmed %s %s\n", qPrintable(code), qPrintable(time));
        std::fflush(stdout);
    }
    return 0;
}
