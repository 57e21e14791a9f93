// The label data source: 10,000 calls with three rules against a bare luaL_loadstring and
// lua_pcall of the same chunk (and its main) in one Lua state.
//
// Panel ordering of the label module: 100 boards of 80 panels (a 10 x 8 grid with small
// offsets, so every corner distance differs), in rows (order 1) and in columns (order 2),
// board by board as the label ordering runs, against a bare std::sort of the same panels by
// their distance to the corner.
#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "LabelingAPI.h"

#include <lua.hpp>

#include <QCoreApplication>
#include <QVariant>
#include <QLineF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>

namespace {

QList<QList<cPanelView>> makeBoards()
{
    QList<QList<cPanelView>> boards;
    for (int b = 0; b < 100; ++b) {
        QList<cPanelView> panels;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 10; ++col) {
                cPanelView p;
                p.setStrID(QStringLiteral("%1-%2-%3").arg(b).arg(row).arg(col));
                p.setOffset(col * 240 + (row * 7 + col * 3 + b) % 11, row * 150 + (col * 5 + row) % 7);
                p.setActualSize(220, 130);
                panels.append(p);
            }
        }
        std::reverse(panels.begin(), panels.end());
        boards.append(panels);
    }
    return boards;
}

void BM_SortPanelIDs(benchmark::State &state)
{
    const QList<QList<cPanelView>> boards = makeBoards();
    LabelManager *manager = LabelManager::getInstance(QStringLiteral("bench"), QStringLiteral("雕刻机"), QString(), QString());
    const int order = int(state.range(0));
    for (auto _ : state) {
        QStringList ids;
        for (const QList<cPanelView> &board : boards) {
            QList<cPanelView> out;
            manager->sortPanelByX(board, out, 1220, 2440, order, 1);
            for (const cPanelView &p : qAsConst(out))
                ids.append(p.getStrID());
        }
        benchmark::DoNotOptimize(ids);
    }
}

void BM_PlainSortByDistance(benchmark::State &state)
{
    const QList<QList<cPanelView>> boards = makeBoards();
    for (auto _ : state) {
        QStringList ids;
        for (QList<cPanelView> board : boards) {
            std::sort(board.begin(), board.end(), [](const cPanelView &a, const cPanelView &b) {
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
    const QByteArray chunk = LabelConfigManager::instance()->get(QStringLiteral("bench"))->getDataSrcLuaScript().toUtf8();
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            luaL_loadstring(L, chunk.constData());
            lua_pcall(L, 0, 0, 0);
            lua_getglobal(L, "main");
            lua_pushstring(L, "panel-1001");
            lua_pushstring(L, "二");
            lua_pcall(L, 2, 1, 0);
            lua_pop(L, 1);
        }
    }
    lua_close(L);
}

} // namespace

BENCHMARK(BM_GetDataSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPanelIDs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortByDistance)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The label module reads its settings through the application object.
    int qtArgc = 1;
    char name[] = "bench_labeling";
    char *qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    QTemporaryDir config;
    app.setProperty("ConfigDir", config.path());
    return bench::runBenchmarks(argc, argv);
}
