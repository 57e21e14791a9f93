// Label data: the order XML reader against a bare QXmlStreamReader loop over the
// same bytes (a generated 2019 order XML of 10,000 panels with 20 machinings each),
// the label join against a plain scan that only matches ids, and the thumbnails of a
// 100-board job (per board and per job) against encoding blank pictures of the same
// sizes, which shows what the drawing itself costs.
#include "cCabinet.h"
#include "LabelData.h"
#include "cIntegration.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

using bench::PeakRssGrowth;


// Three fixtures supply the input: a large order file, in-memory cabinets and boards, and a job on
// disk with a board file and an order file. Each is created by a function-local static on first
// use and then shared, so generating it stays outside the timed loops. The benchmarks come in
// groups, with the label code and a simpler peer working on the same data or the same picture
// sizes. The in-memory fixture also sets the home folder, so the thumbnail benchmarks call it
// before they do any work.
struct OrderFixture
{
    // The folder and its file last until the static fixture is destroyed at program end.
    QTemporaryDir dir;
    QString path;
    OrderFixture()
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
                         "  <OrderInfo OrderNo=\"DD1\" BatchNo=\"B1\" Customer=\"客户\" Name=\"订单\"/>\n";
        for (int p = 0; p < 10000; ++p) {
            // Gives the ids 100000 to 109999, so no two panels share one.
            const QByteArray id = QByteArray::number(100000 + p);
            xml += "  <Panel ID=\"" + id + "\" Name=\"侧板" + id + "\" Material=\"颗粒板\" Length=\"720\" Width=\"560\""
                   " Thickness=\"18\" ActualLength=\"716\" ActualWidth=\"556\" Face5ID=\"F" + id + "\" IsProduce=\"true\">\n"
                   "    <EdgeGroup>\n";
            for (int e = 1; e <= 4; ++e)
                xml += "      <Edge EdgeType=\"PVC\" Thickness=\"2\" Face=\"" + QByteArray::number(e) + "\"/>\n";
            xml += "    </EdgeGroup>\n    <Machines>\n";
            // The holes lie on one line, 30 apart, from X 20 to X 590.
            for (int m = 0; m < 20; ++m) {
                xml += "      <Machining ID=\"" + QByteArray::number(m) + "\" Type=\"1\" Face=\"5\" X=\""
                    + QByteArray::number(20 + m * 30) + "\" Y=\"37\" Z=\"0\" Diameter=\"5\" Depth=\"12\"/>\n";
            }
            xml += "    </Machines>\n  </Panel>\n";
        }
        xml += "</Root>\n";
        path = dir.filePath(QStringLiteral("order.xml"));
        QFile f(path);
        // If the file cannot be opened nothing is written, and the stream loop below then reports
        // an error.
        if (f.open(QIODevice::WriteOnly))
            f.write(xml);
    }
};

// The first caller pays for generating the XML; later callers get the same file.
OrderFixture &fixture()
{
    static OrderFixture f;
    return f;
}

void BM_Read2019(benchmark::State &state)
{
    const QString path = fixture().path;
    // Must follow the fixture call: the constructor resets the peak, which keeps the memory used
    // for generating the XML out of the growth.
    const PeakRssGrowth peak;
    long panels = 0;
    for (auto _ : state) {
        cCabinet reader;
        QList<sCabinetInfo> cabinets;
        reader.read2019({path}, &cabinets);
        // Counts the panels of the first cabinet only, and 0 when the reader returned none. The
        // generated order puts its panels directly under the root.
        panels = cabinets.isEmpty() ? 0 : cabinets.first().panels.size();
        benchmark::DoNotOptimize(cabinets);
    }
    state.counters["panels"] = double(panels);
    peak.report(state);
}
BENCHMARK(BM_Read2019)->Unit(benchmark::kMillisecond);

// Peer: the same bytes pulled through QXmlStreamReader with attributes touched, no records.
void BM_BareStreamLoop(benchmark::State &state)
{
    const QString path = fixture().path;
    const PeakRssGrowth peak;
    long elements = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            state.SkipWithError("cannot open fixture");
            return;
        }
        QXmlStreamReader xml(&file);
        // Reset per pass, so the counter shows one reading of the file. That is 270,002: the root,
        // the order line and 27 elements for each of 10,000 panels.
        elements = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
                benchmark::DoNotOptimize(xml.attributes().size());
            }
        }
    }
    state.counters["elements"] = double(elements);
    peak.report(state);
}
BENCHMARK(BM_BareStreamLoop)->Unit(benchmark::kMillisecond);

// An order of 6,000 panels in 60 cabinets and 200 boards with 30 placements each.
struct JoinFixture
{
    // Has to be the first member, since the constructor puts its path into the environment.
    QTemporaryDir home;
    QList<sCabinetInfo> cabinets;
    QList<sBoardInfo> boards;
    JoinFixture()
    {
        // The thumbnail benchmarks further down depend on this variable too, which is why they
        // call joinFixture() even though they use none of its records.
        qputenv("VELMOR_HOME", home.path().toLocal8Bit());
        for (int c = 0; c < 60; ++c) {
            sCabinetInfo cab;
            cab.name = QStringLiteral("柜%1").arg(c);
            // Only five different keys, k0 to k4, occur over the 60 cabinets.
            cab.extraFields.insert(QStringLiteral("k%1").arg(c % 5), QStringLiteral("v"));
            for (int p = 0; p < 100; ++p) {
                sPanelInfo panel;
                // Cabinet 1 starts at 100100, and the 6,000 ids run without a gap up to 105999.
                panel.id = QString::number(100000 + c * 100 + p);
                panel.name = QStringLiteral("板");
                panel.length = panel.actualLength = 600;
                panel.width = panel.actualWidth = 400;
                panel.thickness = 18;
                for (int e = 0; e < 4; ++e) {
                    sEdgeInfo edge;
                    edge.thickness = 1;
                    panel.edges.append(edge);
                }
                for (int m = 0; m < 6; ++m) {
                    sMachiningInfo hole;
                    hole.type = 1;
                    hole.face = 5;
                    // Six holes from x 50 to x 450.
                    hole.x = 50 + m * 80;
                    hole.y = 37;
                    panel.machinings.append(hole);
                }
                cab.panels.append(panel);
            }
            cabinets.append(cab);
        }
        for (int b = 0; b < 200; ++b) {
            sBoardInfo board;
            board.boardId = QStringLiteral("B%1").arg(b);
            board.length = QStringLiteral("2440");
            board.width = QStringLiteral("1220");
            board.thickness = QStringLiteral("18");
            board.index = b + 1;
            for (int p = 0; p < 30; ++p) {
                sPanelOffset place;
                // Covers the same range as the panel ids, so a placement has exactly one partner:
                // board 3, place 10 is 100000 + 90 + 10 = 100100, the first panel of cabinet 1.
                place.panelId = QString::number(100000 + b * 30 + p);
                place.offsetX = float((p % 4) * 600);
                // Integer division gives the row: place 29 lands in row 7, at x 600 and y 70.
                place.offsetY = float((p / 4) * 10);
                // Every second placement is turned by 90 degrees, so both orientations occur on
                // each board.
                place.rollAngle = p % 2 ? 90 : 0;
                place.stationAngle = place.rollAngle;
                board.panelOffsets.append(place);
            }
            boards.append(board);
        }
    }
};

// Besides returning the records this sets VELMOR_HOME on the first call, so code that needs the
// home folder must come after it.
JoinFixture &joinFixture()
{
    static JoinFixture f;
    return f;
}

void BM_Join(benchmark::State &state)
{
    JoinFixture &f = joinFixture();
    long labels = 0;
    for (auto _ : state) {
        // The three result lists start empty in each pass, and releasing them is part of the time.
        // The input lists belong to the fixture and are reused.
        QList<QSharedPointer<cPanel>> panels;
        QList<QSharedPointer<cBoard>> boards;
        QList<QSharedPointer<cPanelView>> views;
        cIntegration::getInstance()->integrate(&f.cabinets, &f.boards, &panels, &boards, &views, false);
        labels = panels.size();
        benchmark::DoNotOptimize(boards);
    }
    state.counters["labels"] = double(labels);
}
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond);

// Peer: the matching alone done as a cabinet-then-panel scan per placement,
// without building any record.
void BM_ScanPerPlacement(benchmark::State &state)
{
    JoinFixture &f = joinFixture();
    long matches = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter is the result of one scan and not a running total.
        matches = 0;
        // qAsConst keeps the loop from detaching the shared list, which would copy it.
        for (const sBoardInfo &board : qAsConst(f.boards)) {
            for (const sPanelOffset &place : board.panelOffsets) {
                for (const sCabinetInfo &cab : qAsConst(f.cabinets)) {
                    for (const sPanelInfo &panel : cab.panels)
                        matches += panel.id == place.panelId;
                }
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_ScanPerPlacement)->Unit(benchmark::kMillisecond);

// A job of 100 boards with 12 banded panels each, on disk.
struct ThumbnailFixture
{
    QTemporaryDir dir;
    QString boardFile;
    QString orderFile;
    ThumbnailFixture()
    {
        QByteArray boards = "<Root><BoardList>";
        QByteArray order = "<Root><Cabinet Name=\"c\"><Panels>";
        for (int b = 0; b < 100; ++b) {
            boards += "<BoardInfo BoardID=\"B" + QByteArray::number(b) + "\" Length=\"2440\" Width=\"1220\" "
                      "Thickness=\"18\" PartDistane=\"6\"><PanelList>";
            for (int p = 0; p < 12; ++p) {
                // Ids step by 100 from board to board, so board 2, panel 5 is 100205. The same id
                // goes into both files and links placement and panel.
                const QByteArray id = QByteArray::number(100000 + b * 100 + p);
                // The grid fits the board: the last column starts at 1830 and ends at 2430 of
                // 2440, the last row starts at 810 and ends at 1210 of 1220.
                boards += "<PanelOffset PanelID=\"" + id + "\" OffsetX=\"" + QByteArray::number((p % 4) * 610)
                    + "\" OffsetY=\"" + QByteArray::number((p / 4) * 405) + "\" CutIndex=\"" + QByteArray::number(p + 1)
                    + "\" AlignmentStation=\"LB,B\"/>";
                // Three edges carry a band of 2 and the fourth has thickness 0, so a panel has
                // both banded and plain sides.
                order += "<Panel ID=\"" + id + "\" Name=\"板\" Length=\"600\" Width=\"400\" Thickness=\"18\" "
                         "ActualLength=\"596\" ActualWidth=\"396\"><EdgeGroup>"
                         "<Edge EdgeType=\"PVC\" Thickness=\"2\"/><Edge EdgeType=\"PVC\" Thickness=\"2\"/>"
                         "<Edge EdgeType=\"PVC\" Thickness=\"2\"/><Edge EdgeType=\"N\" Thickness=\"0\"/>"
                         "</EdgeGroup><Machines><Machining ID=\"1\" Type=\"1\" Face=\"5\" X=\"50\" Y=\"37\" "
                         "Diameter=\"5\" Depth=\"12\"/></Machines></Panel>";
            }
            boards += "</PanelList></BoardInfo>";
        }
        boards += "</BoardList></Root>";
        order += "</Panels></Cabinet></Root>";
        boardFile = dir.filePath(QStringLiteral("boards.xml"));
        orderFile = dir.filePath(QStringLiteral("order.xml"));
        // Both files are closed when the constructor returns, so their contents are complete
        // before a benchmark opens them.
        QFile b(boardFile), o(orderFile);
        if (b.open(QIODevice::WriteOnly))
            b.write(boards);
        if (o.open(QIODevice::WriteOnly))
            o.write(order);
    }
};

ThumbnailFixture &thumbnailFixture()
{
    static ThumbnailFixture f;
    return f;
}

// Needs VELMOR_HOME to be set, because the path is built from it. The folder itself goes too, so a
// caller that writes pictures afterwards has to create it again.
void clearPanelImages()
{
    QDir(qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/temp/thumbnail/Panel")).removeRecursively();
}

void BM_JobThumbnails(benchmark::State &state)
{
    ThumbnailFixture &f = thumbnailFixture();
    joinFixture();  // sets the base folder
    for (auto _ : state) {
        QList<QSharedPointer<sPackObject>> packs;
        QList<QSharedPointer<cPanel>> panels;
        QList<QSharedPointer<cBoard>> boards;
        // A result of 0 means the job was loaded; anything else is reported as an error.
        if (openQuentaFile(&packs, &panels, &boards, nullptr, f.boardFile, f.orderFile, false, false, QString()) != 0)
            state.SkipWithError("job did not load");
    }
    // A fixed figure from the fixture, not a count of what was loaded; dividing the time by it
    // gives the share of one board.
    state.counters["boards"] = 100;
}
BENCHMARK(BM_JobThumbnails)->Unit(benchmark::kMillisecond);

void BM_BoardThumbnails(benchmark::State &state)
{
    ThumbnailFixture &f = thumbnailFixture();
    joinFixture();
    QList<QSharedPointer<sPackObject>> packs;
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    // Loading is done once and not timed. Its result is not looked at here; the check for an empty
    // board list below catches a job that gave nothing.
    openQuentaFile(&packs, &panels, &boards, nullptr, f.boardFile, f.orderFile, false, false, QString());
    if (boards.isEmpty()) {
        state.SkipWithError("job did not load");
        return;
    }
    // One board object serves all passes, so they save the same 12 panels.
    cBoard board = *boards.first();
    for (auto _ : state) {
        // Emptying and recreating the folder is kept off the clock, and each pass then starts with
        // an empty panel folder.
        state.PauseTiming();
        clearPanelImages();
        QDir().mkpath(qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/temp/thumbnail/Panel"));
        state.ResumeTiming();
        board.saveAllPanelsThumnailImage();
        board.saveBoardThumnailImage();
    }
}
BENCHMARK(BM_BoardThumbnails)->Unit(benchmark::kMillisecond);

// Peer: the same number of one-bit PNGs of the same sizes, blank, for one board.
void BM_BoardBlankPictures(benchmark::State &state)
{
    // The pictures go into the temporary home of the join fixture and disappear with it.
    const QString folder = joinFixture().home.path() + QStringLiteral("/blank");
    QDir().mkpath(folder);
    for (auto _ : state) {
        for (int p = 0; p < 12; ++p) {
            // Three sizes for each of 12 panels make 36 files. The widths differ, so names such as
            // 0_656.png and 0_796.png do not collide within a pass; later passes overwrite them.
            for (const QSize &size : {QSize(656, 456), QSize(796, 596), QSize(480, 240)}) {
                QImage image(size, QImage::Format_ARGB32);
                image.fill(Qt::white);
                // Converted only at the end: the picture is filled in 32-bit colour and stored
                // with one bit per pixel.
                image.convertToFormat(QImage::Format_Mono)
                    .save(folder + QStringLiteral("/%1_%2.png").arg(p).arg(size.width()));
            }
        }
    }
}
BENCHMARK(BM_BoardBlankPictures)->Unit(benchmark::kMillisecond);

} // namespace

// The application object exists before the first benchmark runs, and with it the fixtures are
// first created under the offscreen platform unless the caller chose another.
VELMOR_BENCHMARK_MAIN(QGuiApplication)
