// Reading and writing a generated order XML of about 50,000 elements with
// XmlStream, against a bare QDomDocument parse of the same bytes.
//
// Runs under a QCoreApplication, so the reader's event processing is measured as
// the station pays it. The input is made before any timing. Peak memory is measured
// per case in a child process of its own (the growth of the resident set over the
// child's baseline once the input is ready), so one case's freed heap does not hide
// the next one's.
#include "XmlStream.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString path;           // UTF-8, declared UTF-8
    QString gb2312Path;     // the same UTF-8 bytes declaring GB2312, read through the decoding rule
    QByteArray bytes;
    PRODENTITY::BaseModel tree;
    Fixture()
    {
        QByteArray body = "<Root>\n";
        int elements = 1;
        for (int c = 0; elements < 50000; ++c) {
            body += "  <Cabinet Name=\"柜体" + QByteArray::number(c) + "\" Width=\"800\" Height=\"720\" Depth=\"560\">\n";
            body += "    <OrderNo>DD-" + QByteArray::number(c) + "</OrderNo>\n";
            elements += 2;
            for (int p = 0; p < 12; ++p) {
                body += "    <Panel Name=\"侧板\" Length=\"720.00\" Width=\"560.00\" Thickness=\"18\" Id=\""
                        + QByteArray::number(c * 100 + p) + "\">\n";
                body += "      <Edge Face=\"1\" Thickness=\"1.0\"/><Edge Face=\"2\" Thickness=\"0.5\"/>\n";
                body += "    </Panel>\n";
                elements += 3;
            }
            body += "  </Cabinet>\n";
        }
        body += "</Root>\n";
        bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
        path = write("order.xml", bytes);
        gb2312Path = write("order-gb2312.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + body);
        tree = PRODENTITY::XmlStream::DeserializeXml(path);
    }
    QString write(const char *name, const QByteArray &data)
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            std::cerr << "cannot write the fixture " << p.toStdString() << '\n';
        return p;
    }
};

Fixture *g_fixture = nullptr;
QMap<QString, long> g_peakGrowthKb;

// One run of each case; the benchmarks time these and the children measure them.
void runDomParse()
{
    QFile f(g_fixture->path);
    f.open(QIODevice::ReadOnly);
    QDomDocument doc;
    doc.setContent(f.readAll());
    benchmark::DoNotOptimize(doc);
}

void runXmlStreamRead()
{
    PRODENTITY::BaseModel root = PRODENTITY::XmlStream::DeserializeXml(g_fixture->path);
    benchmark::DoNotOptimize(root);
}

void runXmlStreamReadGb2312()
{
    PRODENTITY::BaseModel root = PRODENTITY::XmlStream::DeserializeXml(g_fixture->gb2312Path);
    benchmark::DoNotOptimize(root);
}

void runXmlStreamWrite()
{
    const bool ok = PRODENTITY::XmlStream::SerializeXml(g_fixture->tree, g_fixture->dir.filePath("out.xml"), true);
    benchmark::DoNotOptimize(ok);
}

struct Case
{
    const char *name;
    void (*run)();
};
const Case kCases[] = {
    {"BM_QDomParse", runDomParse},
    {"BM_XmlStreamRead", runXmlStreamRead},
    {"BM_XmlStreamReadDeclaredGb2312", runXmlStreamReadGb2312},
    {"BM_XmlStreamWrite", runXmlStreamWrite},
};

void runCase(benchmark::State &state, void (*run)(), const char *name)
{
    for (auto _ : state)
        run();
    state.counters["peak_growth_kB"] = double(g_peakGrowthKb.value(QString::fromLatin1(name), -1));
    state.SetBytesProcessed(int64_t(state.iterations()) * g_fixture->bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Fixture fixture;
    g_fixture = &fixture;

    // Child mode: one run of one case, printing the growth of the resident set.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--peak-of") != 0)
            continue;
        for (const Case &c : kCases) {
            if (std::strcmp(c.name, argv[i + 1]) == 0) {
                bench::resetPeakRss();
                const long before = bench::currentRssKb();
                c.run();
                std::cout << bench::peakRssKb() - before << std::endl;
                return 0;
            }
        }
        return 2;
    }

    for (const Case &c : kCases) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-of"), QString::fromLatin1(c.name)});
        if (child.waitForFinished(600000) && child.exitCode() == 0)
            g_peakGrowthKb.insert(QString::fromLatin1(c.name), child.readAllStandardOutput().trimmed().toLong());
        benchmark::RegisterBenchmark(c.name, runCase, c.run, c.name)->Unit(benchmark::kMillisecond);
    }

    return bench::runBenchmarks(argc, argv);
}
