// Reading and writing a generated order XML of about 50,000 elements with
// XmlStream, against a bare QDomDocument parse of the same bytes.
#include "XmlStream.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

namespace {

using bench::peakRssKb;

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    Fixture()
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";
        int elements = 1;
        for (int c = 0; elements < 50000; ++c) {
            xml += "  <Cabinet Name=\"柜体" + QByteArray::number(c) + "\" Width=\"800\" Height=\"720\" Depth=\"560\">\n";
            xml += "    <OrderNo>DD-" + QByteArray::number(c) + "</OrderNo>\n";
            elements += 2;
            for (int p = 0; p < 12; ++p) {
                xml += "    <Panel Name=\"侧板\" Length=\"720.00\" Width=\"560.00\" Thickness=\"18\" Id=\""
                       + QByteArray::number(c * 100 + p) + "\">\n";
                xml += "      <Edge Face=\"1\" Thickness=\"1.0\"/><Edge Face=\"2\" Thickness=\"0.5\"/>\n";
                xml += "    </Panel>\n";
                elements += 3;
            }
            xml += "  </Cabinet>\n";
        }
        xml += "</Root>\n";
        bytes = xml;
        path = dir.filePath("order.xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_XmlStreamRead(benchmark::State &state)
{
    for (auto _ : state) {
        PRODENTITY::BaseModel root = PRODENTITY::XmlStream::DeserializeXml(fixture().path);
        benchmark::DoNotOptimize(root);
    }
    state.counters["peak_rss_kB"] = double(peakRssKb());
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture().bytes.size());
}

void BM_QDomParse(benchmark::State &state)
{
    for (auto _ : state) {
        QFile f(fixture().path);
        f.open(QIODevice::ReadOnly);
        QDomDocument doc;
        doc.setContent(f.readAll());
        benchmark::DoNotOptimize(doc);
    }
    state.counters["peak_rss_kB"] = double(peakRssKb());
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture().bytes.size());
}

void BM_XmlStreamWrite(benchmark::State &state)
{
    const PRODENTITY::BaseModel root = PRODENTITY::XmlStream::DeserializeXml(fixture().path);
    const QString out = fixture().dir.filePath("out.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(PRODENTITY::XmlStream::SerializeXml(root, out, true));
    state.counters["peak_rss_kB"] = double(peakRssKb());
}

} // namespace

// The DOM parse runs first so its peak is not hidden by the element tree's.
BENCHMARK(BM_QDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
