// Packing list of 300 packs of 10 parts from the station's template, against openpyxl
// filling the same template with the same cells in a child process (same run).
#include "CommonConfig.h"
#include "PackingList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

// Both counts also go to the Python peer on its command line, so changing them here resizes both
// sides alike: 300 × 10 = 3,000 parts.
constexpr int Packs = 300;
constexpr int PartsPerPack = 10;

struct Order
{
    QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets;
    QList<QSharedPointer<PackModel>> packs;
    // Keyed by packID ("k7"), not by packNo ("P000007").
    QMap<QString, QList<QSharedPointer<PartModel>>> parts;
};

// Builds one cabinet for each pack. A part and its panel are tied only by the part ID: part 3 of
// pack 7 is "p7-3" in the cabinet's CPanel and in the PartModel alike. The PartModel gets nothing
// else, so name, material and size sit on the panel alone.
Order makeOrder()
{
    Order o;
    for (int p = 0; p < Packs; ++p) {
        auto cabinet = QSharedPointer<PRODENTITY::CCabinet>::create();
        cabinet->set_Uid(QStringLiteral("C%1").arg(p));
        cabinet->set_Name(QStringLiteral("柜%1").arg(p));
        cabinet->set_OrderNo(QStringLiteral("D%1").arg(p));
        cabinet->set_OrderName(QStringLiteral("订单%1").arg(p));
        cabinet->set_Customer(QStringLiteral("客户"));
        cabinet->set_Tel(QStringLiteral("13800000000"));
        cabinet->set_CustomAddress(QStringLiteral("地址"));
        auto pack = QSharedPointer<PackModel>::create();
        pack->packID = QStringLiteral("k%1").arg(p);
        // Padded to six digits and counted from 0, while packSeq counts from 1: p = 7 gives
        // "P000007" with sequence 8.
        pack->packNo = QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0'));
        pack->packSeq = p + 1;
        for (int i = 0; i < PartsPerPack; ++i) {
            auto panel = QSharedPointer<PRODENTITY::CPanel>::create();
            const QString partId = QStringLiteral("p%1-%2").arg(p).arg(i);
            panel->set_PartID(partId);
            panel->set_ID(QStringLiteral("ID-%1-%2").arg(p).arg(i));
            panel->set_Name(QStringLiteral("板件%1").arg(i));
            panel->set_BasicMaterial(QStringLiteral("颗粒板"));
            panel->set_Material(QStringLiteral("白"));
            panel->set_Length(600);
            panel->set_Width(400);
            panel->set_Thickness(18);
            cabinet->AddPanels(panel);
            auto part = QSharedPointer<PartModel>::create();
            part->partID = partId;
            o.parts[pack->packID].append(part);
        }
        o.cabinets.append(cabinet);
        o.packs.append(pack);
    }
    return o;
}

// Borrowed from main, whose local directory outlives the benchmark run.
QTemporaryDir *g_home = nullptr;

QString templateFile()
{
    return g_home->path() + QStringLiteral("/Config/ExcelFormTemplate/包装清单.xlsx");
}

void BM_exportPackingList(benchmark::State &state)
{
    // Built before the loop, so the timing holds the export alone.
    const Order order = makeOrder();
    // A modifiable copy, as order is const. It shares the PartModel objects, and every iteration
    // is handed this same map.
    QMap<QString, QList<QSharedPointer<PartModel>>> parts = order.parts;
    CommonConfig::instance()->setCurOrderNo(QStringLiteral("bench"));
    bench::resetPeakRss();
    // Read once the order exists, so the counter shows how far the peak rose over the exports and
    // leaves out the order's own memory.
    const long before = bench::peakRssKb();
    for (auto _ : state) {
        if (!exportPackingList(g_home->path() + QStringLiteral("/Report/"), order.cabinets, order.packs, parts))
            state.SkipWithError("export failed");
    }
    state.counters["peak_rss_growth_kB"] = double(bench::peakRssKb() - before);
}

void BM_openpyxlPeer(benchmark::State &state)
{
    double peakKb = 0;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELMOR_SOURCE_DIR "/bench/packinglist_openpyxl.py"), templateFile(),
                      g_home->path() + QStringLiteral("/Report/peer.xlsx"), QString::number(Packs),
                      QString::number(PartsPerPack)});
        // -1 waits without a time limit. A Python that cannot be started makes waitForFinished
        // return false, so it ends here too.
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            state.SkipWithError("openpyxl peer failed");
            break;
        }
        // The script's output must be two fields with a single space between them, seconds and
        // then peak kB: "1.25 84000\n" is trimmed and split into 1.25 and 84000. A second space
        // would give a third, empty field and be refused.
        const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 2) {
            state.SkipWithError("openpyxl peer gave no figures");
            break;
        }
        state.SetIterationTime(out.at(0).toDouble()); // its own work, without interpreter start-up
        // Overwritten each time: the counter shows the last run's figure, not the highest.
        peakKb = out.at(1).toDouble();
    }
    state.counters["peak_rss_kB"] = peakKb;
}

} // namespace

BENCHMARK(BM_exportPackingList)->Unit(benchmark::kMillisecond);
// UseManualTime makes the benchmark report the seconds given to SetIterationTime instead of the
// measured time, which would include starting the process.
BENCHMARK(BM_openpyxlPeer)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QTemporaryDir home;
    g_home = &home;
    qputenv("VELMOR_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // QFile::copy creates no folders, so the template's folder has to exist before the copy below.
    QDir().mkpath(home.path() + QStringLiteral("/Config/ExcelFormTemplate"));
    QDir().mkpath(home.path() + QStringLiteral("/Report"));
    QFile::copy(QStringLiteral(":/MainWidget/Resources/包装清单.xlsx"), templateFile());

    return bench::runBenchmarks(argc, argv);
}
