// The warehouse pages with an order of 2,000 packs (20,000 parts) loaded from the fake cloud
// on 127.0.0.1:
//   BM_InboundScan / BM_OutboundScan: one scan's answer (look-up, row moved, journal line)
//   against BM_InboundScanBareHash / BM_OutboundScanBareHash, a bare QHash look-up of the
//   same bar codes; a scan must answer in well under 1 ms.
//   BM_InboundLoad / BM_OutboundLoad: loading the order into the tables and the record
//   against BM_BareFetchAndParse, the same reply fetched with HttpUtil and parsed with
//   QJsonDocument.
#include "FakeCloud.h"
#include "station/app/tests/StationTestSupport.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "HttpUtil.h"
#include "MyInStorage2.h"
#include "MyOutStorage2.h"
#include "OrderDataCache.h"
#include "OrderPickerDialog.h"
#include "ServiceProxy.h"
#include "SettingManager.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <memory>

namespace {

constexpr int packCount = 2000;
constexpr int partsPerPack = 10;

// Points to a local object of main, which sets it before the benchmarks run and keeps the service
// alive until they have ended. The two code lists below are filled there as well, through
// addOrder.
velmor::test::FakeHttpService *g_service = nullptr;
QStringList g_inboundCodes;
QStringList g_outboundCodes;

// Stores one order with 2,000 packs of 10 parts in the fake cloud and appends each pack number to
// codes, so that codes.at(n) belongs to the pack with packSeq n + 1.
void addOrder(velmor::test::FakeCloud &cloud, const QString &orderNo, int state, QStringList &codes)
{
    cloud.store().putOrder(QJsonObject{{"orderNo", orderNo}, {"customerName", "bench"}, {"orderState", 4}});
    for (int n = 1; n <= packCount; ++n) {
        velmor::test::FakePack pack;
        pack.orderNo = orderNo;
        // The sequence is padded to five digits: pack 7 of BENCH-IN becomes BENCH-IN-00007. This
        // number, not packID, is what the scan benchmarks enter.
        pack.packNo = QStringLiteral("%1-%2").arg(orderNo).arg(n, 5, 10, QLatin1Char('0'));
        pack.packID = pack.packNo + QStringLiteral("-ID");
        pack.packSeq = n;
        pack.packState = state;
        pack.packQty = partsPerPack;
        pack.storeArea = QStringLiteral("A区01-001");
        pack.storeDate = QStringLiteral("2026-03-01 08:00:00");
        for (int p = 0; p < partsPerPack; ++p)
            pack.partItems.append({QStringLiteral("%1-part-%2").arg(pack.packNo).arg(p), 1});
        cloud.store().putPack(pack);
        codes << pack.packNo;
    }
}

// Enters a code without key events: the text is put into the field first, since the slot is called
// without arguments. The page lives in the calling thread, so the slot has finished when this
// returns and its whole work falls into the caller's timing.
void scanInto(QWidget *page, const QString &code)
{
    page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->setText(code);
    QMetaObject::invokeMethod(page, "slotEdit_clicked");
}

// Takes the last row of the page's outbound or inbound table back.
void takeBackLast(QWidget *page, const char *view, const char *slot)
{
    auto *table = page->findChild<QTableView *>(QLatin1String(view));
    // The slot gets no argument, so the row is marked as the table's current index before the
    // call.
    table->setCurrentIndex(table->model()->index(table->model()->rowCount() - 1, 1));
    QMetaObject::invokeMethod(page, slot);
}

void BM_InboundScan(benchmark::State &state)
{
    MyInStorage2 page;
    // The location is set before any scan; it is the same one addOrder gives to the packs.
    page.findChild<QLabel *>(QStringLiteral("lineEdit_storageName"))->setText(QStringLiteral("A区01-001"));
    // Scanning the order number loads the order. It happens before the loop, so the load is not
    // part of the scan time.
    scanInto(&page, QStringLiteral("BENCH-IN"));
    int i = 0;
    for (auto _ : state) {
        // The index wraps after 2,000 scans, so codes come round again. Taking each row back keeps
        // the table from growing and lets a repeated code meet the same state as the first time.
        scanInto(&page, g_inboundCodes.at(i++ % packCount));
        state.PauseTiming();
        takeBackLast(&page, "tableView_inStorageZone", "slot_tmpDel_clicked");
        state.ResumeTiming();
    }
}

void BM_InboundScanBareHash(benchmark::State &state)
{
    QHash<QString, int> rows;
    // The index is filled before the loop, so only look-ups of codes that are present get timed.
    for (int n = 0; n < packCount; ++n)
        rows.insert(g_inboundCodes.at(n), n);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows.value(g_inboundCodes.at(i++ % packCount)));
}

void BM_OutboundScan(benchmark::State &state)
{
    MyOutStorage2 page;
    OrderRowRecord order;
    order.orderNo = QStringLiteral("BENCH-OUT");
    // The selected order has to be in the cache before the button is clicked, because the picker
    // opens during that click.
    OrderDataCache::instance().setSelectedOrderRecords({{order.orderNo, order}});
    // The handler is registered before the click, since the dialog it accepts appears while
    // click() is still running.
    stationtest::whenModalShows<OrderPickerDialog>([](OrderPickerDialog *picker) { picker->accept(); });
    page.findChild<QPushButton *>(QStringLiteral("btn_createOutOrder"))->click();
    int i = 0;
    for (auto _ : state) {
        scanInto(&page, g_outboundCodes.at(i++ % packCount));
        state.PauseTiming();
        takeBackLast(&page, "tableView_temp", "slot_tmpDel_clicked");
        state.ResumeTiming();
    }
}

void BM_OutboundScanBareHash(benchmark::State &state)
{
    QHash<QString, int> rows;
    for (int n = 0; n < packCount; ++n)
        rows.insert(g_outboundCodes.at(n), n);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows.value(g_outboundCodes.at(i++ % packCount)));
}

void BM_InboundLoad(benchmark::State &state)
{
    MyInStorage2 page;
    for (auto _ : state) {
        scanInto(&page, QStringLiteral("BENCH-IN"));
        // Changing the order between two loads is left out of the timing, so only the scan of the
        // order number is measured.
        state.PauseTiming();
        page.findChild<QPushButton *>(QStringLiteral("btn_changeOrder"))->click();
        state.ResumeTiming();
    }
}

void BM_OutboundLoad(benchmark::State &state)
{
    MyOutStorage2 page;
    OrderRowRecord order;
    order.orderNo = QStringLiteral("BENCH-OUT");
    OrderDataCache::instance().setSelectedOrderRecords({{order.orderNo, order}});
    for (auto _ : state) {
        // Every click opens the picker again, so the handler is registered anew in each iteration.
        // Opening and accepting the dialog are therefore part of the measured time.
        stationtest::whenModalShows<OrderPickerDialog>([](OrderPickerDialog *picker) { picker->accept(); });
        page.findChild<QPushButton *>(QStringLiteral("btn_createOutOrder"))->click();
    }
}

void BM_BareFetchAndParse(benchmark::State &state)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"orderNoOrPackNo", "BENCH-IN"}}).toJson();
    const QString url = g_service->baseUrl() + QStringLiteral("/api/torvik/getPackList?sysCode=oms");
    for (auto _ : state) {
        // A new HttpUtil per iteration keeps headers and reply data from carrying over; its setup
        // counts towards the time.
        dbg::HttpUtil http;
        http.setContentType(QStringLiteral("application/json"));
        // The ticket exists only after the login in main, which is why main logs in before running
        // any benchmark.
        http.m_rawHeaders.insert("VelmorMes", dbg::BraskoServicesManeger::getUserTicket().toUtf8());
        if (http.sendRequest(url, 1, body) != 0)
            state.SkipWithError("fetch failed");
        const QJsonDocument doc = QJsonDocument::fromJson(http.getReplyData());
        // Missing keys give empty values in QJson, so a reply without a packList ends up as size 0
        // here and not as an error.
        benchmark::DoNotOptimize(doc.object().value("result").toObject().value("packList").toArray().size());
    }
}

BENCHMARK(BM_InboundScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InboundScanBareHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutboundScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutboundScanBareHash)->Unit(benchmark::kMicrosecond);
// The loads run a fixed five times instead of a number the library picks from the running time.
BENCHMARK(BM_InboundLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OutboundLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareFetchAndParse)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so the directory is removed only after the application, the service and the
    // cloud are gone. The bench home is set before QApplication is constructed.
    QTemporaryDir home;
    bench::useStationBenchHome(home.path());
    QApplication app(argc, argv);
    velmor::test::FakeHttpService service;
    if (!service.listen())
        return 1;
    g_service = &service;
    // The cloud works on the service, so it is declared later and destroyed earlier.
    velmor::test::FakeCloud cloud(service);
    cloud.addAccount(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("B1"), QStringLiteral("bench"));
    addOrder(cloud, QStringLiteral("BENCH-IN"), 1, g_inboundCodes);
    addOrder(cloud, QStringLiteral("BENCH-OUT"), 2, g_outboundCodes);
    // All three addresses lead to the one local service. They are written after listen() has
    // succeeded and before the login.
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl"})
        SettingManager::getSetting()->setValue("Login", key, service.baseUrl());
    CommonConfig::instance()->setSystemConfig(0);
    dbg::ServiceProxy::instance()->setServiceType(0);
    // An empty userID means the login failed. The program then ends with 1 before any benchmark
    // runs.
    if (dbg::BraskoServicesManeger::Login(QStringLiteral("demo"), QStringLiteral("demo")).userID.isEmpty())
        return 1;

    return bench::runBenchmarks(argc, argv);
}
