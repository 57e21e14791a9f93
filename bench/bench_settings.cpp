// The storage-location table of the settings page with 1,000 locations (ten areas of 100).
// BM_StorageGridRebuild: the page shown again, which empties and refills the grid of radio
// buttons and in-use buttons from UserConfig.ini, laid out ready to paint; against
// BM_StorageGridBare, the same 1,000 radio buttons and push buttons created in a bare
// grid layout, laid out and deleted.
#include "MySysSetting.h"

#include "CommonConfig.h"

#include "PeakRss.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

constexpr int Areas = 10;
constexpr int PerArea = 100;

// Building a Fixture writes UserConfig.ini into a temporary directory and then points CommonConfig
// at it, so the page reads 1,000 known locations. The directory is deleted with the object.
struct Fixture
{
    QTemporaryDir home;
    QStringList names;
    Fixture()
    {
        // The variable is set before the first CommonConfig::instance() call in this constructor,
        // so whatever reads VELMOR_HOME from there on gets the temporary directory.
        qputenv("VELMOR_HOME", home.path().toLocal8Bit());
        QByteArray ini;
        // The sort section is collected apart from ini, because SortOrder_ keys added straight to
        // ini would fall under the last StorageArea section.
        QByteArray order = "[StorageSort]\nAreas=";
        for (int a = 0; a < Areas; ++a)
            order += QByteArray(a ? ", " : "") + char('A' + a);
        order += '\n';
        for (int a = 0; a < Areas; ++a) {
            QStringList area;
            for (int i = 1; i <= PerArea; ++i) {
                const QString name = QStringLiteral("%1区01-%2").arg(QChar('A' + a)).arg(i, 3, 10, QLatin1Char('0'));
                names << name;
                area << name;
                // The section number is the running size of names, so it goes on across areas: the
                // first location of area B is StorageArea101. Every seventh location of an area is
                // written with status=false, 14 per area and 140 in all.
                ini += QStringLiteral("[StorageArea%1]\nstorageName=%2\nstatus=%3\n")
                           .arg(names.size())
                           .arg(name, i % 7 ? QStringLiteral("true") : QStringLiteral("false"))
                           .toUtf8();
            }
            order += QStringLiteral("SortOrder_%1=%2\n").arg(QChar('A' + a)).arg(area.join(QStringLiteral(", "))).toUtf8();
        }
        QFile out(home.filePath(QStringLiteral("UserConfig.ini")));
        out.open(QIODevice::WriteOnly);
        out.write(ini + order);
        // Closing flushes the file before CommonConfig is given its path.
        out.close();
        CommonConfig::instance()->setUserCfgPath(home.filePath(QStringLiteral("UserConfig.ini")));
        CommonConfig::instance()->setLocalCfgPath(home.filePath(QStringLiteral("LocalConfig.ini")));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_StorageGridRebuild(benchmark::State &state)
{
    Fixture &f = fixture();
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    // The first show is finished here, so building the page is not timed.
    QCoreApplication::processEvents();
    auto *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));
    for (auto _ : state) {
        // show() on a visible widget does nothing, so the page has to be hidden first.
        page.hide();
        page.show();
        QCoreApplication::processEvents();
    }
    // The search is recursive, so buttons left over from an earlier fill would also break the
    // equality.
    if (area->findChildren<QRadioButton *>().size() != f.names.size())
        state.SkipWithError("the grid does not show every location");
    state.counters["peak_rss_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_StorageGridRebuild)->Unit(benchmark::kMillisecond);

void BM_StorageGridBare(benchmark::State &state)
{
    Fixture &f = fixture();
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    const int columns = 1200 / 200;
    for (auto _ : state) {
        auto *host = new QWidget(&window);
        auto *grid = new QGridLayout(host);
        for (int i = 0; i < f.names.size(); ++i) {
            auto *radio = new QRadioButton(f.names.at(i), host);
            auto *button = new QPushButton(QStringLiteral("停用"), host);
            button->setCheckable(true);
            // Each location takes two grid columns: with six per row, i = 7 puts its radio button
            // at row 1, column 2 and its push button in column 3.
            grid->addWidget(radio, i / columns, 2 * (i % columns));
            grid->addWidget(button, i / columns, 2 * (i % columns) + 1);
        }
        // A child added to a window that is already visible stays hidden until it is shown.
        host->show();
        QCoreApplication::processEvents();
        delete host;
    }
}
BENCHMARK(BM_StorageGridBare)->Unit(benchmark::kMillisecond);

} // namespace

VELMOR_BENCHMARK_MAIN(QApplication)
