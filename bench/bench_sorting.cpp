// The sorting page at 20,000 panels (200 cabinets of 100, one stack per cabinet).
// BM_SortLoad: the hand-over of a 20,000-panel order XML (import, building, tree, stack
// table and order table ready to paint), against BM_SortLoadBareXml, a bare
// QXmlStreamReader pass over the same file. BM_SortScan: one scan's answer (lookup, count,
// journal line, rows, labels), against BM_SortScanBareHash, a bare QHash lookup of the
// same ids. Peak memory is shown as a counter.
#include "MySorting.h"

#include "config/CommonConfig.h"

#include "PeakRss.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

constexpr int Cabinets = 200;
constexpr int PanelsPerCabinet = 100;

struct Fixture
{
    QTemporaryDir home;
    QString file;
    QStringList ids;
    Fixture()
    {
        qputenv("VELMOR_HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + QStringLiteral("/temp/BENCH-1");
        QDir().mkpath(folder);
        file = folder + QStringLiteral("/BENCH-1.xml");
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";
        for (int c = 0; c < Cabinets; ++c) {
            xml += QStringLiteral("<Cabinet Name=\"柜%1\" Uid=\"u%1\" OrderNo=\"BENCH-1\" OrderName=\"基准\" RoomName=\"厨房\">"
                                  "<Panels>\n")
                       .arg(c)
                       .toUtf8();
            for (int p = 0; p < PanelsPerCabinet; ++p) {
                const QString id = QStringLiteral("B%1-%2").arg(c, 3, 10, QLatin1Char('0')).arg(p, 3, 10, QLatin1Char('0'));
                ids << id;
                xml += QStringLiteral("<Panel ID=\"%1\" Name=\"侧板\" Length=\"720\" Width=\"560\" Thickness=\"18\" "
                                      "Material=\"暖白\" BasicMaterial=\"颗粒板\"/>\n")
                           .arg(id)
                           .toUtf8();
            }
            xml += "</Panels></Cabinet>\n";
        }
        xml += "</Root>\n";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(xml);
        BoardSortConfig sort;
        sort.IsOpenBoardSort = true;
        sort.BoardSortCondition = 2;
        CommonConfig::instance()->setBoardSortSetting(sort);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SortLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        MySorting page;
        page.slot_sortCrmOrderXmls({f.file}, {QStringLiteral("BENCH-1")});
        if (page.totalCount() != Cabinets * PanelsPerCabinet)
            state.SkipWithError("load failed");
        QCoreApplication::processEvents(); // the layouts of the tables, as the first paint needs them
    }
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_SortLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortLoadBareXml(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QFile in(f.file);
        in.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&in);
        int panels = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
                ++panels;
        }
        benchmark::DoNotOptimize(panels);
    }
}
BENCHMARK(BM_SortLoadBareXml)->Unit(benchmark::kMillisecond);

void BM_SortScan(benchmark::State &state)
{
    Fixture &f = fixture();
    MySorting page;
    page.slot_sortCrmOrderXmls({f.file}, {QStringLiteral("BENCH-1")});
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    int next = 0;
    for (auto _ : state) {
        entry->setText(f.ids.at(next++));
        page.scanEnterEdit_clicked();
    }
    if (page.sortedCount() != next)
        state.SkipWithError("a scan was not counted");
}
// Each panel is scanned once: 5,000 of the 20,000.
BENCHMARK(BM_SortScan)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_SortScanBareHash(benchmark::State &state)
{
    Fixture &f = fixture();
    QHash<QString, int> index;
    for (int i = 0; i < f.ids.size(); ++i)
        index.insert(f.ids.at(i), i);
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.value(f.ids.at(next)));
        next = (next + 1) % f.ids.size();
    }
}
BENCHMARK(BM_SortScanBareHash)->Unit(benchmark::kMicrosecond);

} // namespace

VELMOR_BENCHMARK_MAIN(QApplication)
