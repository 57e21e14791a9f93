// Label-data readers against a bare QXmlStreamReader loop over the same bytes:
// a generated 2019 order XML of 10,000 panels with 20 machinings each.
#include "cCabinet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

namespace {

using bench::peakRssKb;
using bench::resetPeakRss;


struct OrderFixture
{
    QTemporaryDir dir;
    QString path;
    OrderFixture()
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
                         "  <OrderInfo OrderNo=\"DD1\" BatchNo=\"B1\" Customer=\"客户\" Name=\"订单\"/>\n";
        for (int p = 0; p < 10000; ++p) {
            const QByteArray id = QByteArray::number(100000 + p);
            xml += "  <Panel ID=\"" + id + "\" Name=\"侧板" + id + "\" Material=\"颗粒板\" Length=\"720\" Width=\"560\""
                   " Thickness=\"18\" ActualLength=\"716\" ActualWidth=\"556\" Face5ID=\"F" + id + "\" IsProduce=\"true\">\n"
                   "    <EdgeGroup>\n";
            for (int e = 1; e <= 4; ++e)
                xml += "      <Edge EdgeType=\"PVC\" Thickness=\"2\" Face=\"" + QByteArray::number(e) + "\"/>\n";
            xml += "    </EdgeGroup>\n    <Machines>\n";
            for (int m = 0; m < 20; ++m) {
                xml += "      <Machining ID=\"" + QByteArray::number(m) + "\" Type=\"1\" Face=\"5\" X=\""
                    + QByteArray::number(20 + m * 30) + "\" Y=\"37\" Z=\"0\" Diameter=\"5\" Depth=\"12\"/>\n";
            }
            xml += "    </Machines>\n  </Panel>\n";
        }
        xml += "</Root>\n";
        path = dir.filePath(QStringLiteral("order.xml"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml);
    }
};

OrderFixture &fixture()
{
    static OrderFixture f;
    return f;
}

void BM_Read2019(benchmark::State &state)
{
    const QString path = fixture().path;
    resetPeakRss();
    const long before = peakRssKb();
    long panels = 0;
    for (auto _ : state) {
        cCabinet reader;
        QList<sCabinetInfo> cabinets;
        reader.read2019({path}, &cabinets);
        panels = cabinets.isEmpty() ? 0 : cabinets.first().panels.size();
        benchmark::DoNotOptimize(cabinets);
    }
    state.counters["panels"] = double(panels);
    state.counters["peak_rss_growth_kB"] = double(peakRssKb() - before);
}
BENCHMARK(BM_Read2019)->Unit(benchmark::kMillisecond);

// Peer: the same bytes pulled through QXmlStreamReader with attributes touched, no records.
void BM_BareStreamLoop(benchmark::State &state)
{
    const QString path = fixture().path;
    resetPeakRss();
    const long before = peakRssKb();
    long elements = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            state.SkipWithError("cannot open fixture");
            return;
        }
        QXmlStreamReader xml(&file);
        elements = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
                benchmark::DoNotOptimize(xml.attributes().size());
            }
        }
    }
    state.counters["elements"] = double(elements);
    state.counters["peak_rss_growth_kB"] = double(peakRssKb() - before);
}
BENCHMARK(BM_BareStreamLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
