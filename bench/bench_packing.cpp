// The packing page with an order of 20,000 parts from the fake cloud on 127.0.0.1:
// loading the order against a bare pass over the same reply and XML (QJsonDocument,
// QXmlStreamReader), and one scan (lookup, state change, table and counter update)
// against a bare QHash lookup of the same bar codes.
// The same order size with 3,000 finished packs listed, the event loop run after every
// step so that painting counts: loading, a scan and a pack completion through the real
// page, against bare QTableWidgets of the same rows (plain items, the same event loop).
// The completion again with its label printed (to PDF), beside the completion without:
// both count the longest time the event loop went unserved ("gui_stall_ms").
#include "MyPacking2.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "FakeCloud.h"
#include "PlatformFake.h"
#include "ServiceProxy.h"
#include "SettingManager.h"
#include "VoicePlayer_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/BenchMain.h"

namespace {

constexpr int Cabinets = 200;
constexpr int PanelsPerCabinet = 100;
constexpr int Parts = Cabinets * PanelsPerCabinet;
const QString OrderNo = QStringLiteral("BENCH-1");
// The order with 3,000 packs of 6 panels: 18,000 parts packed, 2,000 waiting.
const QString PackedOrderNo = QStringLiteral("BENCH-2");
constexpr int Packs = 3000;
constexpr int PartsPerPack = 6;

struct Bench
{
    velmor::test::FakeHttpService service;
    QScopedPointer<velmor::test::FakeCloud> cloud;
    QByteArray xml;
    QByteArray reply; // the part query's reply body
    QByteArray packedXml;
    QByteArray packedReply;
    QStringList codes;
    QScopedPointer<MyPacking2> page;
    int next = 0; // the next waiting part to scan
};
Bench *g = nullptr;

QString codeOf(int i)
{
    return QString::number(100000 + i);
}

// Part IDs are the service's keys across orders: each order has its own, so a pack booked
// for one order's parts lands in that order.
QString partIdOf(const QString &orderNo, int i)
{
    return QStringLiteral("%1-P%2").arg(orderNo).arg(i);
}

QByteArray orderXml(const QString &orderNo = OrderNo)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";
    for (int c = 0; c < Cabinets; ++c) {
        xml += QStringLiteral("<Cabinet Name=\"柜%1\" Uid=\"U%1\" RoomName=\"房间%2\" OrderNo=\"%3\" OrderName=\"基准订单\"><Panels>\n")
                   .arg(c)
                   .arg(c % 10)
                   .arg(orderNo)
                   .toUtf8();
        for (int p = 0; p < PanelsPerCabinet; ++p) {
            const int i = c * PanelsPerCabinet + p;
            xml += QStringLiteral("<Panel ID=\"%1\" panelID=\"%2\" Name=\"板件%3\" Length=\"720\" Width=\"560\" "
                                  "Thickness=\"18\" Material=\"暖白颗粒板\"/>\n")
                       .arg(codeOf(i))
                       .arg(partIdOf(orderNo, i))
                       .arg(p)
                       .toUtf8();
        }
        xml += "</Panels></Cabinet>\n";
    }
    return xml + "</Root>\n";
}

void scan(const QString &code)
{
    g->page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->setText(code);
    g->page->slotEdit_clicked();
}

void BM_PackingLoadBare(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(g->reply);
        int parts = doc.object().value(QLatin1String("result")).toObject().value(QLatin1String("partList")).toArray().size();
        QXmlStreamReader reader(g->xml);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
                ++parts;
        benchmark::DoNotOptimize(parts);
    }
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}

// The server's share of a load: the fake building the part query's reply for the same
// order, as its route does. A real server spends this on its own machine; here the fake
// answers from a thread of its own (the page's benchmarks wait for it as for a server).
void BM_PackingLoadServerShare(benchmark::State &state)
{
    for (auto _ : state) {
        const velmor::test::FakeReply reply = velmor::test::platformReply(g->cloud->store().partQuery(OrderNo, true));
        benchmark::DoNotOptimize(reply);
    }
}

// A first load of the order, from the order number, its XML already in the order folder.
void BM_PackingLoad(benchmark::State &state)
{
    for (auto _ : state) {
        g->page->changeOrder();
        scan(OrderNo);
    }
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}

// The first part opens a pack: a bar code from the service and the wait table narrowed.
void BM_PackingScanOpensPack(benchmark::State &state)
{
    for (auto _ : state)
        scan(g->codes.at(g->next++));
}

void BM_PackingScanJoin(benchmark::State &state)
{
    for (auto _ : state)
        scan(g->codes.at(g->next++));
}

void BM_PackingScanRepeat(benchmark::State &state)
{
    for (auto _ : state)
        scan(g->codes.at(0));
    QApplication::processEvents(); // the toasts go
}

void BM_PackingScanRefuse(benchmark::State &state)
{
    for (auto _ : state)
        scan(QStringLiteral("NOPE"));
    QApplication::processEvents();
}

void BM_PackingScanBareHash(benchmark::State &state)
{
    QHash<QString, int> index;
    index.reserve(Parts);
    for (int i = 0; i < Parts; ++i)
        index.insert(g->codes.at(i), i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.value(g->codes.at(i)));
        i = (i + 1) % Parts;
    }
}

// Completing the pack: stored at the fake, then the order reloaded.
void BM_PackingComplete(benchmark::State &state)
{
    for (auto _ : state)
        scan(QStringLiteral("00000000"));
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}

void settle()
{
    QApplication::processEvents();
}

// The 3,000-pack order: a first load, the wait table and pack list painted.
void BM_Packs3000Load(benchmark::State &state)
{
    for (auto _ : state) {
        g->page->changeOrder();
        scan(PackedOrderNo);
        settle();
    }
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}

// One scan into the open pack, answered and painted. The pack is opened (a bar code from
// the service) outside the timing.
void BM_Packs3000Scan(benchmark::State &state)
{
    static int next = Packs * PartsPerPack;
    for (auto _ : state) {
        if (next == Packs * PartsPerPack) {
            state.PauseTiming();
            scan(codeOf(next++));
            settle();
            state.ResumeTiming();
        }
        scan(codeOf(next++));
        settle();
    }
}

// The longest stretch in which the event loop ran nothing, between start() and stop(): what
// the operator sees as a frozen window. A 1 ms timer notes each time the loop comes round.
class StallProbe
{
public:
    StallProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    double stop()
    {
        note();
        m_tick.stop();
        return double(m_longest) / 1e6;
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The waiting parts the completions take one at a time, from the end of the order.
int g_nextSingle = Parts - 1;
// The completions without printing so far: the printed ones are compared with their mean.
double g_bareCompleteMs = 0;
int g_bareCompletes = 0;

// Completing a pack of one part: stored at the fake, the order reloaded, the tables painted;
// with `printed`, its label printed to PDF as automatic printing does after each pack, and
// "vs_unprinted" its time over the mean completion without printing.
void completeSinglePacks(benchmark::State &state, bool printed)
{
    static bool scansDone = false;
    PrintSetting print;
    print.autoPrint = printed;
    print.printTime = 0;
    CommonConfig::instance()->setPrintSetting(print);
    const auto *packTable = g->page->findChild<QTableWidget *>(QStringLiteral("tableWidget_Package"));
    StallProbe probe;
    QElapsedTimer clock;
    double stall = 0;
    double elapsedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!scansDone) {
            // The pack the scans filled is no pack of one part.
            scan(QStringLiteral("00000000"));
            settle();
            scansDone = true;
        }
        scan(codeOf(g_nextSingle--));
        settle();
        const int packs = packTable->rowCount();
        probe.start();
        clock.start();
        state.ResumeTiming();
        scan(QStringLiteral("00000000"));
        settle();
        state.PauseTiming();
        elapsedMs += clock.nsecsElapsed() / 1e6;
        stall = std::max(stall, probe.stop());
        // A pack that the service did not book is no completion.
        if (packTable->rowCount() != packs) {
            state.SkipWithError("the completed pack is not listed after the reload");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["gui_stall_ms"] = stall;
    if (!printed) {
        g_bareCompleteMs += elapsedMs;
        g_bareCompletes += int(state.iterations());
    } else if (g_bareCompletes > 0 && state.iterations() > 0) {
        state.counters["vs_unprinted"] = elapsedMs / state.iterations() / (g_bareCompleteMs / g_bareCompletes);
    }
    CommonConfig::instance()->setPrintSetting(PrintSetting());
}

void BM_Packs3000Complete(benchmark::State &state)
{
    completeSinglePacks(state, false);
}

void BM_Packs3000CompletePrinted(benchmark::State &state)
{
    completeSinglePacks(state, true);
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The bare peer: the same rows in plain QTableWidgets (10 columns, one record per row),
// shown in a window of the page's size and painted by the same event loop.
struct BareTables
{
    QWidget window;
    QTableWidget *wait = new QTableWidget(&window);
    QTableWidget *packs = new QTableWidget(&window);
    QTableWidget *current = new QTableWidget(&window);
    BareTables()
    {
        window.resize(1044, 780);
        wait->setGeometry(0, 0, 500, 780);
        current->setGeometry(500, 0, 544, 390);
        packs->setGeometry(500, 390, 544, 390);
        for (QTableWidget *t : {wait, packs, current})
            t->setColumnCount(10);
        window.show();
    }
    void fill(int waiting, int packed)
    {
        auto row = [](QTableWidget *t, int r, const QString &code) {
            for (int c = 0; c < 10; ++c)
                t->setItem(r, c, new QTableWidgetItem(c == 1 ? code : QStringLiteral("x")));
        };
        wait->setRowCount(0);
        wait->setRowCount(waiting);
        for (int r = 0; r < waiting; ++r)
            row(wait, r, codeOf(r));
        packs->setRowCount(0);
        packs->setRowCount(packed);
        for (int r = 0; r < packed; ++r)
            row(packs, r, QString::number(r));
    }
};

void BM_Packs3000LoadBare(benchmark::State &state)
{
    BareTables bare;
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(g->packedReply);
        int parts = doc.object().value(QLatin1String("result")).toObject().value(QLatin1String("partList")).toArray().size();
        QXmlStreamReader reader(g->packedXml);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
                ++parts;
        benchmark::DoNotOptimize(parts);
        bare.fill(Parts - Packs * PartsPerPack, Packs);
        settle();
    }
}

// A scan's bare share: a row leaves the wait table and joins the current pack, painted.
void BM_Packs3000ScanBare(benchmark::State &state)
{
    BareTables bare;
    bare.fill(Parts - Packs * PartsPerPack, Packs);
    settle();
    for (auto _ : state) {
        const int r = bare.current->rowCount();
        bare.current->insertRow(r);
        for (int c = 0; c < 10; ++c)
            bare.current->setItem(r, c, bare.wait->takeItem(0, c));
        bare.wait->removeRow(0);
        settle();
    }
}

} // namespace

BENCHMARK(BM_PackingLoadBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackingLoadServerShare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackingLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackingScanOpensPack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PackingScanJoin)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_PackingScanRepeat)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PackingScanRefuse)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PackingScanBareHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackingComplete)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Packs3000LoadBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Packs3000Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Packs3000ScanBare)->Unit(benchmark::kMicrosecond)->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true);
BENCHMARK(BM_Packs3000Scan)->Unit(benchmark::kMicrosecond)->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true);
BENCHMARK(BM_Packs3000Complete)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("max", maxOf)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Packs3000CompletePrinted)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("max", maxOf)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    bench::useStationBenchHome(home.path());
    QApplication app(argc, argv);
    QDir().mkpath(home.path() + QStringLiteral("/Config/LabelConfig"));
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml"),
                home.path() + QStringLiteral("/Config/diyWaitPackTableCfg.xml"));
    // The package label, printed as a station without a label printer does: one PDF a job.
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/Label.lrxml"),
                home.path() + QStringLiteral("/Config/LabelConfig/Label.lrxml"));
    QDir().mkpath(home.path() + QStringLiteral("/Report/labels"));
    qputenv("VELMOR_LABEL_PDF_DIR", QString(home.path() + QStringLiteral("/Report/labels")).toLocal8Bit());

    // No speech engine: the completion's spoken phrase is not what is measured.
    setSpeechEngineFactoryForTesting([] { return std::unique_ptr<SpeechEngine>(); });
    Bench bench;
    g = &bench;
    if (!bench.service.listen())
        return 1;
    bench.cloud.reset(new velmor::test::FakeCloud(bench.service));
    bench.cloud->addAccount(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("U1"), QStringLiteral("演示用户"));
    bench.xml = orderXml();
    QString error;
    if (!bench.cloud->store().addOrder(QJsonObject{{"orderNo", OrderNo}, {"orderId", "B-1"}}, bench.xml, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bench.packedXml = orderXml(PackedOrderNo);
    if (!bench.cloud->store().addOrder(QJsonObject{{"orderNo", PackedOrderNo}, {"orderId", "B-2"}}, bench.packedXml, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Each order's file is served from the fake's file store.
    bench.service.route("POST", "/api/login/getOssCdnUrl", velmor::test::platformReply(bench.service.baseUrl() + "/oss"));
    bench.cloud->store().setOrderFiles(OrderNo, {{OrderNo + ".xml", "bench/order.xml", bench.xml}});
    bench.cloud->store().setOrderFiles(PackedOrderNo, {{PackedOrderNo + ".xml", "bench/packed.xml", bench.packedXml}});
    for (int p = 0; p < Packs; ++p) {
        velmor::test::FakePack pack;
        pack.orderNo = PackedOrderNo;
        pack.packNo = QStringLiteral("BP%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        pack.packSeq = p + 1;
        pack.packQty = PartsPerPack;
        for (int i = 0; i < PartsPerPack; ++i)
            pack.partItems.append({partIdOf(PackedOrderNo, p * PartsPerPack + i), 1});
        bench.cloud->store().putPack(pack);
    }
    bench.reply = QJsonDocument(QJsonObject{{"success", true}, {"result", bench.cloud->store().partQuery(OrderNo)}}).toJson();
    bench.packedReply =
        QJsonDocument(QJsonObject{{"success", true}, {"result", bench.cloud->store().partQuery(PackedOrderNo)}}).toJson();
    for (int i = 0; i < Parts; ++i)
        bench.codes << codeOf(i);

    auto settings = SettingManager::getSetting();
    for (const char *key : {"MachineUrl", "OmsUrl"})
        settings->setValue("Login", key, bench.service.baseUrl());
    CommonConfig::instance()->setSystemConfig(0);
    dbg::ServiceProxy::instance()->setServiceType(0);
    if (dbg::BraskoServicesManeger::Login(QStringLiteral("demo"), QStringLiteral("demo")).userID.isEmpty())
        return 1;
    // The fake answers as a server would, beside the window: its work is no stall of the page.
    QThread server;
    bench.service.moveToThread(&server);
    server.start();
    bench.page.reset(new MyPacking2());
    bench.page->show();
    scan(OrderNo); // the XML lands in the order folder
    const bool loaded = !bench.page->findChild<QLineEdit *>(QStringLiteral("scanEnter"))->signalsBlocked();

    const int status = loaded ? bench::runBenchmarks(argc, argv) : 1;
    bench.page.reset();
    QMetaObject::invokeMethod(
        &bench.service, [&] { bench.service.moveToThread(app.thread()); }, Qt::BlockingQueuedConnection);
    server.quit();
    server.wait();
    return status;
}
