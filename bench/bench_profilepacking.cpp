// The profile packing page against the gateway fake on 127.0.0.1, with profile orders of
// 200 and 20,000 packs: one profile scan (the order reloaded with every pack, the scan sent,
// the table rebuilt) and a refused scan, against a bare QHash lookup of the same codes.
#include "MyDoveZavPack.h"

#include "CommonConfig.h"
#include "FakeCloud.h"
#include "ServiceProxy.h"
#include "VoicePlayer_p.h"
#include "core/tests/GatewaySetup.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

// Members are destroyed from last to first: the page goes before the fakes, and the fakes before
// the services they were built on.
struct Bench
{
    velmor::test::FakeHttpService platform;
    velmor::test::FakeHttpService gatewayService;
    QTemporaryDir keyDir;
    velmor::test::TestRsaKey key;
    QScopedPointer<velmor::test::FakeGateway> gateway;
    QScopedPointer<velmor::test::FakeCloud> cloud;
    QScopedPointer<MyDoveZavPack> page;
    // Shared by both runs of BM_ProfileScan, so each scan meets a fresh pack: the first run takes
    // packs 0 to 19, the second 20 to 22. It must stay below the pack count of the order being
    // scanned.
    int next = 0;
};
Bench *g = nullptr;

// The pack count doubles as the order's name, so a benchmark's argument is enough to pick its
// order: 200 gives "XC-200".
QString orderOf(int packs)
{
    return QStringLiteral("XC-%1").arg(packs);
}

// Each pack holds two profiles, so scanning the first leaves it incomplete: nothing prints.
QString profileOf(int packs, int i, int half)
{
    // The pack count in the code keeps the two orders' profiles apart: "P200-5-1" and "P20000-5-1"
    // are different profiles.
    return QStringLiteral("P%1-%2-%3").arg(packs).arg(i).arg(half);
}

// Pack 5 of the 200 order becomes "ID-200-5" with number "XC-200-00005" and type "T5"; types
// repeat after seven, so pack 7 is "T0" again. Needs g->cloud to be set.
void addOrder(int packs)
{
    for (int i = 0; i < packs; ++i) {
        velmor::test::FakeProfilePack p;
        p.id = QStringLiteral("ID-%1-%2").arg(packs).arg(i);
        p.packNo = QStringLiteral("%1-%2").arg(orderOf(packs)).arg(i, 5, 10, QLatin1Char('0'));
        p.orderCode = orderOf(packs);
        p.orderId = p.orderCode + QStringLiteral("-ID");
        p.typeCode = QStringLiteral("T%1").arg(i % 7);
        p.typeName = QStringLiteral("型材%1").arg(i % 7);
        p.productName = QStringLiteral("铝框玻璃门");
        p.profiles = QStringList{profileOf(packs, i, 1), profileOf(packs, i, 2)};
        g->cloud->store().putProfilePack(p);
    }
}

// Calls the page's slot directly instead of sending key events, so the time ends when the slot
// returns. The search for the edit field is part of it. The page must exist by then.
void scan(const QString &code)
{
    g->page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->setText(code);
    g->page->slotEdit_clicked();
}

void BM_ProfileScan(benchmark::State &state)
{
    const int packs = int(state.range(0));
    for (auto _ : state)
        scan(profileOf(packs, g->next++, 1));
    QApplication::processEvents(); // the toasts go
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}

void BM_ProfileScanRefused(benchmark::State &state)
{
    const int packs = int(state.range(0));
    // Scanned once outside the timing, so that the refusals follow a scan of this order. "NOPE"
    // equals no code made by profileOf or orderOf.
    scan(orderOf(packs));
    for (auto _ : state)
        scan(QStringLiteral("NOPE"));
    QApplication::processEvents();
}

// Holds the first profile of each pack, the same half that BM_ProfileScan scans. Codes and index
// are built before the timing.
void BM_ProfileBareHash(benchmark::State &state)
{
    const int packs = int(state.range(0));
    QHash<QString, int> index;
    index.reserve(packs);
    QStringList codes;
    for (int i = 0; i < packs; ++i) {
        codes << profileOf(packs, i, 1);
        index.insert(codes.last(), i);
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.value(codes.at(i)));
        // Wraps around because the framework picks the number of iterations here, which can exceed
        // the number of codes.
        i = (i + 1) % packs;
    }
}

} // namespace

// The iterations are fixed because every scan uses up a pack; a count chosen by the framework
// could run past the end of the order.
BENCHMARK(BM_ProfileScan)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileScan)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileScanRefused)->Arg(200)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileBareHash)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    bench::useStationBenchHome(home.path());
    QApplication app(argc, argv);
    setSpeechEngineFactoryForTesting([] { return std::unique_ptr<SpeechEngine>(); });

    // Declared after app, so the page inside is destroyed before the QApplication on every way
    // out.
    Bench bench;
    // addOrder and scan reach the fakes and the page through g.
    g = &bench;
    if (!bench.platform.listen() || !bench.gatewayService.listen())
        return 1;
    // The key must be in place before the gateway, which is constructed with it.
    if (!velmor::test::installTestRsaKey(bench.keyDir.path(), bench.key)) {
        fprintf(stderr, "no RSA key: %s\n", qPrintable(bench.key.error));
        return 1;
    }
    bench.gateway.reset(velmor::test::newFakeGateway(bench.gatewayService, bench.key));
    bench.cloud.reset(new velmor::test::FakeCloud(bench.platform));
    bench.cloud->serveGateway(*bench.gateway);
    CommonConfig::instance()->setSystemConfig(3);
    dbg::ServiceProxy::instance()->setServiceType(3);
    if (!velmor::test::logInMes01(bench.gatewayService, *bench.gateway))
        return 1;
    // The sizes match the Arg values of the registrations above; a new Arg for the scans needs its
    // own order here.
    addOrder(200);
    addOrder(20000);
    bench.page.reset(new MyDoveZavPack());
    bench.page->show();

    const int status = bench::runBenchmarks(argc, argv);
    bench.page.reset();
    return status;
}
