// Panel ordering of the label module: 100 boards of 80 panels (a 10 x 8 grid with small
// offsets, so every corner distance differs), in rows (order 1) and in columns (order 2),
// board by board as the label ordering runs, against a bare std::sort of the same panels by
// their distance to the corner.
#include "LabelManager.h"

#include <QCoreApplication>
#include <QVariant>
#include <QLineF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
