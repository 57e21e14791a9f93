// Dimensioning every child of a cabinet (the view's "show dimensions") against one bare
// osg::ComputeBoundsVisitor pass per child: the bounds the creator has to take at least.
// Cabinets of 20, 50 and 100 panels: columns between partitions, shelves in each column.

#include "design3d/panel/Panel.h"
#include "design3d/view/DimensionCreator.h"
#include "design3d/view/DimensionObserver.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Group>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Cabinets are put together from panels that are sized through text properties and rebuilt at
// once, so their geometry exists before anything measures it. Both benchmarks build the same
// cabinet for a given size and visit its children one by one. The dimensioning run changes the
// cabinet, so after each pass it removes the observers and the dimension group with the clock
// stopped.
osg::ref_ptr<Panel> panel(float w, float d, float h, float x, float z)
{
    osg::ref_ptr<Panel> p = new Panel;
    ParamData *data = p->getorCreateParamData();
    data->setName("板");
    data->setProperty("width", std::to_string(w));
    data->setProperty("depth", std::to_string(d));
    data->setProperty("height", std::to_string(h));
    data->setProperty("pos_x", std::to_string(x));
    data->setProperty("pos_z", std::to_string(z));
    p->rebuild();
    return p;
}

// n children: per column one partition and nine shelves 400 wide.
osg::ref_ptr<osg::Group> makeCabinet(int children)
{
    osg::ref_ptr<osg::Group> cabinet = new osg::Group;
    // Whole tens only: 50 gives five columns, while 25 would give two and thus 20 panels.
    const int columns = children / 10;
    for (int c = 0; c < columns; ++c) {
        // 418 is one partition of 18 plus one shelf of 400, so column 1 starts where the shelves
        // of column 0 end.
        const float x = c * 418.0f;
        cabinet->addChild(panel(18, 560, 2000, x, 0));
        for (int s = 0; s < 9; ++s)
            cabinet->addChild(panel(400, 560, 18, x + 18, 100 + s * 200.0f + (c % 3) * 20));
    }
    return cabinet;
}

// Returns the cabinet to its state before dimensioning; with no dimension group the second step
// does nothing.
void clearDimensions(osg::Group &cabinet)
{
    for (unsigned i = 0; i < cabinet.getNumChildren(); ++i)
        dimension::DimensionObserver::Uninstall(cabinet.getChild(i));
    if (osg::Group *g = dimension::DimensionCreator::getDimensionGroup(cabinet))
        cabinet.removeChild(g);
}

void BM_DimensionEveryChild(benchmark::State &state)
{
    osg::ref_ptr<osg::Group> cabinet = makeCabinet(int(state.range(0)));
    // Counted before any dimension exists, so nodes the creator adds to the cabinet are not
    // dimensioned themselves.
    const unsigned n = cabinet->getNumChildren();
    unsigned units = 0;
    for (auto _ : state) {
        dimension::DimensionCreator creator;
        creator.setDimensionType(1); // as the scene viewer does
        for (unsigned i = 0; i < n; ++i)
            creator.createInGroup(cabinet->getChild(i));
        state.PauseTiming();
        // Must be read before the clearing, which removes the group.
        units = dimension::DimensionCreator::getDimensionGroup(*cabinet)->getNumChildren();
        clearDimensions(*cabinet);
        state.ResumeTiming();
    }
    state.counters["units"] = units;
}

void BM_BareBoundsPerChild(benchmark::State &state)
{
    osg::ref_ptr<osg::Group> cabinet = makeCabinet(int(state.range(0)));
    for (auto _ : state) {
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i) {
            // The visitor accumulates bounds over what it visits, so each child needs a new one.
            osg::ComputeBoundsVisitor cbv;
            cabinet->getChild(i)->accept(cbv);
            benchmark::DoNotOptimize(cbv.getBoundingBox());
        }
    }
}

} // namespace

BENCHMARK(BM_BareBoundsPerChild)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DimensionEveryChild)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
