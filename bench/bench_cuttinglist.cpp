// Cutting-list import of a 20,000-row workbook (read, column configuration, cabinets),
// against a bare QuaZip + QXmlStreamReader pass over the same sheet and shared strings,
// and openpyxl's read-only load of every value in a child process (same run).
#include "ImportExcelFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

// The program first makes its own input: main fills a temporary home with the column
// configuration, has a Python script write the workbook, and only then runs the benchmarks. They
// all read that one workbook through a global path. The two in-process readers report how far they
// raised the memory peak, while the Python reader times itself and reports the peak of its own
// process.
constexpr int Rows = 20000;
// Empty until main sets it, which has to happen before the benchmarks run.
QString g_workbook;

void BM_importCuttingList(benchmark::State &state)
{
    bench::resetPeakRss();
    // Read after the reset, so that the difference at the end leaves out peaks of earlier
    // benchmarks.
    const long before = bench::peakRssKb();
    for (auto _ : state) {
        CImportExcelFile file;
        QMap<int, QString> columns;
        // The configuration is loaded only after a successful read, and a failure of either ends
        // the benchmark with an error.
        if (!file.readExcelFile(g_workbook) || !file.loadConfig(columns)) {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(file.rowsToCabinets(columns));
    }
    state.counters["peak_rss_growth_kB"] = double(bench::peakRssKb() - before);
}

void BM_bareQuaZipXmlPass(benchmark::State &state)
{
    bench::resetPeakRss();
    const long before = bench::peakRssKb();
    for (auto _ : state) {
        QuaZip zip(g_workbook);
        if (!zip.open(QuaZip::mdUnzip)) {
            state.SkipWithError("unzip failed");
            break;
        }
        qint64 tokens = 0;
        for (const char *part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            // An absent part is passed over without an error; it only lowers the token count.
            if (!zip.setCurrentFile(QString::fromLatin1(part)))
                continue;
            // The entry borrows the archive and is destroyed before the next part is selected.
            QuaZipFile entry(&zip);
            entry.open(QIODevice::ReadOnly);
            QXmlStreamReader reader(&entry);
            // The reader is also at its end after a parse error, so malformed XML stops this loop
            // too.
            while (!reader.atEnd()) {
                if (reader.readNext() == QXmlStreamReader::Characters)
                    benchmark::DoNotOptimize(reader.text());
                ++tokens;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["peak_rss_growth_kB"] = double(bench::peakRssKb() - before);
}

void BM_openpyxlReadOnly(benchmark::State &state)
{
    // The clock starts after the imports, so interpreter start-up and loading openpyxl stay out of
    // the printed seconds. The second figure is the peak of the whole child process.
    static const char script[] = R"(
import resource, sys, time
import openpyxl
start = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for row in wb.worksheets[0].iter_rows(values_only=True):
    n += sum(1 for v in row if v is not None)
print(time.perf_counter() - start, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
)";
    double peakKb = 0;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), g_workbook});
        // No time limit applies; a Python that cannot be started also ends up here as a failure.
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            state.SkipWithError("openpyxl failed");
            break;
        }
        const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 2) {
            state.SkipWithError("openpyxl gave no figures");
            break;
        }
        // The child's own seconds count as the iteration time, which takes effect through
        // UseManualTime at the registration.
        state.SetIterationTime(out.at(0).toDouble());
        peakKb = out.at(1).toDouble();
    }
    state.counters["peak_rss_kB"] = peakKb;
}

} // namespace

BENCHMARK(BM_importCuttingList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bareQuaZipXmlPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_openpyxlReadOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("VELMOR_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // QFile::copy does not create folders, so this one must exist first.
    QDir().mkpath(home.path() + QStringLiteral("/Config"));
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/import/config/ExcelConfig.xml"),
                home.path() + QStringLiteral("/Config/ExcelConfig.xml"));
    g_workbook = home.path() + QStringLiteral("/list.xlsx");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELMOR_SOURCE_DIR "/station/import/tests/cuttinglists.py"), QStringLiteral("big"),
                  g_workbook, QString::number(Rows)});
    // Without the workbook there is nothing to measure, so the program ends with the script's
    // error text and status 1.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        fprintf(stderr, "cannot make the workbook: %s\n", python.readAllStandardError().constData());
        return 1;
    }

    return bench::runBenchmarks(argc, argv);
}
