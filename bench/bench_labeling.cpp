// The label data source: 10,000 calls with three rules against a bare luaL_loadstring and
// lua_pcall of the same chunk (and its main) in one Lua state.
//
// Panel ordering of the label module: 100 boards of 80 panels (a 10 x 8 grid with small
// offsets, so every corner distance differs), in rows (order 1) and in columns (order 2),
// board by board as the label ordering runs, against a bare std::sort of the same panels by
// their distance to the corner. One row of 5,000 panels the same way: the ordering must stay
// near the plain sort there too.
//
// The label export: 2,000 labels written as images and renamed after their names, against
// the report engine writing the same images alone (the export's own work is the renaming).
#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "HostBridge.h"
#include "LabelingAPI.h"

#include <lua.hpp>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QVariant>
#include <QLineF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>

namespace {

// Each comparison runs the label module and a plainer peer over the same generated input: panel
// lists for the ordering, a Lua chunk for the data source, and a job on disk for the export. The
// rules and the job are stored in records and managers looked up by name, so the setup helpers and
// the benchmarks have to use the same names. The export also asks its host a question by event,
// which a small event filter answers while that benchmark runs.
QList<QList<cPanelView>> makeBoards()
{
    QList<QList<cPanelView>> boards;
    for (int b = 0; b < 100; ++b) {
        QList<cPanelView> panels;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 10; ++col) {
                cPanelView p;
                p.setStrID(QStringLiteral("%1-%2-%3").arg(b).arg(row).arg(col));
                // The remainders add up to 10 in x and 6 in y: on board 0, row 1, column 2 lands
                // at 480 + 2 = 482 and 150 + 4 = 154. Panels of 220 x 130 still do not overlap in
                // the 240 x 150 grid.
                p.setOffset(col * 240 + (row * 7 + col * 3 + b) % 11, row * 150 + (col * 5 + row) % 7);
                p.setActualSize(220, 130);
                panels.append(p);
            }
        }
        // Reversed so that the sorters do not receive the panels in grid order.
        std::reverse(panels.begin(), panels.end());
        boards.append(panels);
    }
    return boards;
}

void BM_SortPanelIDs(benchmark::State &state)
{
    const QList<QList<cPanelView>> boards = makeBoards();
    LabelManager *manager = LabelManager::getInstance(QStringLiteral("bench"), QStringLiteral("雕刻机"), QString(), QString());
    // Comes from the registered argument: 1 for rows, 2 for columns.
    const int order = int(state.range(0));
    for (auto _ : state) {
        QStringList ids;
        for (const QList<cPanelView> &board : boards) {
            // A new result list per board; the source boards are constant and stay in their
            // reversed order for the next pass.
            QList<cPanelView> out;
            manager->sortPanelByX(board, out, 1220, 2440, order, 1);
            for (const cPanelView &p : qAsConst(out))
                ids.append(p.getStrID());
        }
        benchmark::DoNotOptimize(ids);
    }
}

// Returns a list holding a single board, which lets the plain sort loop over it just as it does
// over the grid boards.
QList<QList<cPanelView>> makeRow()
{
    QList<cPanelView> row;
    for (int i = 0; i < 5000; ++i) {
        cPanelView p;
        p.setStrID(QStringLiteral("r%1").arg(i));
        // The last panel starts at 249,950 and ends at 249,990, just inside the length of 250,000
        // that BM_SortOneRow passes.
        p.setOffset(double(i) * 50, 0);
        p.setActualSize(40, 300);
        row.append(p);
    }
    std::reverse(row.begin(), row.end());
    return {row};
}

void BM_SortOneRow(benchmark::State &state)
{
    const QList<QList<cPanelView>> boards = makeRow();
    LabelManager *manager = LabelManager::getInstance(QStringLiteral("bench"), QStringLiteral("雕刻机"), QString(), QString());
    for (auto _ : state) {
        QList<cPanelView> out;
        manager->sortPanelByX(boards.first(), out, 1220, 250000, 1, 1);
        benchmark::DoNotOptimize(out);
    }
}

void BM_PlainSortByDistance(benchmark::State &state)
{
    // Argument 0 selects the 100 grid boards and 1 the long row, matching the two ordering
    // benchmarks.
    const QList<QList<cPanelView>> boards = state.range(0) ? makeRow() : makeBoards();
    for (auto _ : state) {
        QStringList ids;
        // Taken by value on purpose: sorting detaches the copy, so the original stays unsorted for
        // the next pass. The copying is part of the time.
        for (QList<cPanelView> board : boards) {
            std::sort(board.begin(), board.end(), [](const cPanelView &a, const cPanelView &b) {
                // Both distances are computed anew in each comparison, measured from the origin to
                // the panel's offset.
                return QLineF(0, 0, a.getOffsetX(), a.getOffsetY()).length()
                    < QLineF(0, 0, b.getOffsetX(), b.getOffsetY()).length();
            });
            for (const cPanelView &p : qAsConst(board))
                ids.append(p.getStrID());
        }
        benchmark::DoNotOptimize(ids);
    }
}

QSharedPointer<PRODENTITY::DataRuleModel> rule(const QString &key, const QString &script)
{
    auto r = QSharedPointer<PRODENTITY::DataRuleModel>::create();
    r->set_Key(key);
    r->set_Script(script);
    return r;
}

// Both data source benchmarks call this, so they run the same script whichever comes first. With
// "panel-1001" as first, the second rule gives "PANEL-1001" and the third 20.
void setRules()
{
    LabelConfigManager::instance()->get(QStringLiteral("bench"))->set_DataRules(
        {rule(QStringLiteral("a"), QStringLiteral("return first .. '-' .. second")),
         rule(QStringLiteral("b"), QStringLiteral("return string.upper(first)")),
         rule(QStringLiteral("c"), QStringLiteral("return #first * 2"))});
}

void BM_GetDataSource(benchmark::State &state)
{
    setRules();
    for (auto _ : state) {
        // One iteration stands for 10,000 calls, here and in the Lua peer, so the two times
        // compare directly.
        for (int i = 0; i < 10000; ++i) {
            QString error;
            benchmark::DoNotOptimize(LABELAPI_GetDataSource(QString(), QStringLiteral("bench"), QStringLiteral("二"),
                                                            QStringLiteral("panel-1001"), error));
        }
    }
}

void BM_BareLua(benchmark::State &state)
{
    setRules();
    // The generated script is fetched once, so producing it is not part of this peer's time.
    const QByteArray chunk = LabelConfigManager::instance()->get(QStringLiteral("bench"))->getDataSrcLuaScript().toUtf8();
    lua_State *L = luaL_newstate();
    // The rules use string.upper, which needs the standard libraries.
    luaL_openlibs(L);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // The chunk is compiled again for each call. Running it has to come before main is
            // looked up, because main is a global of that chunk.
            luaL_loadstring(L, chunk.constData());
            lua_pcall(L, 0, 0, 0);
            lua_getglobal(L, "main");
            lua_pushstring(L, "panel-1001");
            lua_pushstring(L, "二");
            // Takes the function and two arguments off the stack and leaves one value, a result or
            // an error message. The pop below removes it, so the stack does not grow over the
            // calls.
            lua_pcall(L, 2, 1, 0);
            lua_pop(L, 1);
        }
    }
    lua_close(L);
}

// A job of 2,000 labels on 25 boards, as cutting data and its cabinet file.
QString writeJob(const QString &folder)
{
    QByteArray boards = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><BoardList>\n";
    QByteArray cabinet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Cabinet Name=\"c\" OrderNo=\"o\"><Panels>\n";
    for (int b = 0; b < 25; ++b) {
        boards += QStringLiteral("<BoardInfo BoardID=\"B%1\" Material=\"m\" Color=\"w\" Length=\"2440\" Width=\"1220\" "
                                 "Thickness=\"18\"><PanelList>\n").arg(b).toUtf8();
        for (int i = 0; i < 80; ++i) {
            // Numbers run on across the boards: board 3, place 5 is 245, with id P245 and name
            // N245. ExportJob derives the same ids, names and boards from its own counter.
            const int n = b * 80 + i;
            // Ten columns by eight rows: place 37 lies at x 7 * 240 = 1680 and y 3 * 150 = 450.
            boards += QStringLiteral("<PanelOffset PanelID=\"P%1\" OffsetX=\"%2\" OffsetY=\"%3\" CutIndex=\"%4\"/>\n")
                          .arg(n).arg((i % 10) * 240).arg((i / 10) * 150).arg(i + 1).toUtf8();
            cabinet += QStringLiteral("<Panel ID=\"P%1\" Name=\"N%1\" Length=\"220\" Width=\"130\" Thickness=\"18\" "
                                      "ActualLength=\"220\" ActualWidth=\"130\"/>\n").arg(n).toUtf8();
        }
        boards += "</PanelList></BoardInfo>\n";
    }
    boards += "</BoardList></Root>\n";
    cabinet += "</Panels></Cabinet></Root>\n";
    QDir().mkpath(folder);
    QFile quenta(folder + QStringLiteral("/job.Quenta"));
    QFile bak(folder + QStringLiteral("/job.bak"));
    // An empty path tells the caller that the job could not be written.
    if (!quenta.open(QIODevice::WriteOnly) || !bak.open(QIODevice::WriteOnly))
        return QString();
    quenta.write(boards);
    bak.write(cabinet);
    // Both files close as the function returns, so the job is complete on disk before anyone loads
    // it.
    return quenta.fileName();
}

// The host's side of the export: which machine a product belongs to (7004).
class ExportHost : public QObject
{
public:
    // The answer goes back through a property of the application object and is the same for any
    // product. Returning false lets the event continue to its normal receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && int(event->type()) == velmor::labeling::MachineOfProductEvent)
            qApp->setProperty("ReturnParams", QStringList{QStringLiteral("导出1"), QStringLiteral("雕刻机")});
        return false;
    }
};

struct ExportJob
{
    // Holds the job and the written images, and removes them together with this object.
    QTemporaryDir work;
    QList<QVariant> arguments;
    bool ready = false;

    ExportJob()
    {
        // The property must have been set by main before a job is constructed.
        const QString config = qApp->property("ConfigDir").toString();
        const QString templ = QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/panel.lrxml");
        const QString target = config + QStringLiteral("/Machines/导出1/LabelConfig/label.lrxml");
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy refuses to overwrite, and both export benchmarks install the template at
        // this same path, so an earlier copy has to go first.
        QFile::remove(target);
        const QString job = writeJob(work.filePath(QStringLiteral("job")));
        const auto record = LabelConfigManager::instance()->get(QStringLiteral("导出1"));
        // With both PDF settings off and a name format set, the export is left with image files
        // named after the labels.
        record->IsBoardPDF = false;
        record->IsAllLabelPDF = false;
        record->LabelResolution = 2;
        record->set_LabelNameFormat(QStringLiteral("{name}"));
        QMap<QString, QStringList> boards;
        QMap<QString, QJsonObject> records;
        QList<QSharedPointer<PRODENTITY::CPanel>> panels;
        for (int n = 0; n < 2000; ++n) {
            const QString id = QStringLiteral("P%1").arg(n);
            // Integer division repeats the split of the job file: 80 panels per board, so panel
            // 245 belongs to B3.
            boards[QStringLiteral("B%1").arg(n / 80)] << id;
            records.insert(id, QJsonObject{{QStringLiteral("Name"), QStringLiteral("N%1").arg(n)}});
            auto panel = QSharedPointer<PRODENTITY::CPanel>::create();
            panel->set_ID(id);
            panels << panel;
        }
        registerLabelExportTypes();
        qApp->setProperty("bench_MapPanelID_NCInfo", QVariant::fromValue(records));
        // The second entry stays empty here; BM_ExportLabels puts the output folder of each round
        // into it.
        arguments = {QStringLiteral("bench"), QString(), QVariant::fromValue(boards),
                     QVariant::fromValue(QMap<QString, QMap<int, QString>>()), QVariant::fromValue(panels)};
        // The order counts: the template is in place and the job file known to exist before the
        // manager is told to load. A failure at any point leaves ready false.
        ready = QFile::copy(templ, target) && !job.isEmpty()
            && LabelManager::getInstance(QStringLiteral("导出1"), QStringLiteral("雕刻机"), job, QString())->ChangeLabel(true);
    }
};

void BM_ExportLabels(benchmark::State &state)
{
    ExportJob job;
    ExportHost host;
    // Installed before the loop, since the export relies on the answer to its machine question.
    qApp->installEventFilter(&host);
    // An error reported before the loop keeps the loop from running, and the filter is still
    // removed below.
    if (!job.ready)
        state.SkipWithError("the job did not load");
    int round = 0;
    for (auto _ : state) {
        QList<QVariant> arguments = job.arguments;
        // A new folder per round, out1/, out2/ and so on, so no round meets the files of the one
        // before.
        arguments[1] = job.work.filePath(QStringLiteral("out%1/").arg(++round));
        if (!LABELAPI_ExportLabel(arguments))
            state.SkipWithError("the export failed");
    }
    qApp->removeEventFilter(&host);
}

void BM_SaveImagesOnly(benchmark::State &state)
{
    ExportJob job;
    if (!job.ready)
        state.SkipWithError("the job did not load");
    // Uses the same machine names under which ExportJob loaded the job, this time without a job
    // path.
    LabelManager *manager = LabelManager::getInstance(QStringLiteral("导出1"), QStringLiteral("雕刻机"), QString(), QString());
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("导出1"));
    int round = 0;
    for (auto _ : state) {
        // As the export writes them: the machine's format, resolution and depth.
        const QString folder = job.work.filePath(QStringLiteral("bare%1/").arg(++round));
        // The folder is made within the timed part and, as in the export, is a new one per round.
        QDir().mkpath(folder);
        if (!manager->LabelAPI_SaveImage(folder, record->get_LableFormat(),
                                         record->LabelResolution, QImage::Format(record->LabelDepthFormat)))
            state.SkipWithError("writing the images failed");
    }
}

} // namespace

BENCHMARK(BM_GetDataSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPanelIDs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Argument 0 is the peer of the grid ordering above; the registration with 1 further down is the
// peer of the long row.
BENCHMARK(BM_PlainSortByDistance)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOneRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortByDistance)->Arg(1)->Unit(benchmark::kMillisecond);
// The count is fixed because a single round already writes 2,000 images; the save benchmark uses
// the same count.
BENCHMARK(BM_ExportLabels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveImagesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The label module reads its settings through the application object.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // A separate argument list for Qt, so the benchmark flags in argv reach the benchmark library
    // untouched. It has to stay alive as long as the application object.
    int qtArgc = 1;
    char name[] = "bench_labeling";
    char *qtArgv[] = {name, nullptr};
    QGuiApplication app(qtArgc, qtArgv);   // the export draws the labels
    // Declared after the application, so the folder is removed first; its path must be published
    // before the benchmarks start, since ExportJob builds its template path from it.
    QTemporaryDir config;
    app.setProperty("ConfigDir", config.path());
    return bench::runBenchmarks(argc, argv);
}
