// Rebuilding a cabinet of about 200 child units whose sizes and positions are formulas over
// its parameters, after "W" changed, against evaluating the same formulas with a bare
// muParserX parser holding the same constants (the floor any cabinet rebuild can reach).

#include "design3d/model/Cupboard.h"

#include "mpParser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Formula texts from one generator feed both sides: they become child properties of a cabinet, or
// go straight through a parser, so both evaluate the same 200 x 6 expressions. The cabinet is
// built and rebuilt once before timing starts, then its width parameter alternates and the rebuild
// is timed. The two cabinet benchmarks differ only in the child kind they pass down.
const int kChildren = 200;

struct ChildFormulas
{
    std::string x, y, z, w, d, h;
};

std::vector<ChildFormulas> makeFormulas()
{
    std::vector<ChildFormulas> f;
    for (int i = 0; i < kChildren; ++i) {
        // The remainders vary the texts: child 13 gets x "CT+13" = 31, z "H*3/10" = 216 and width
        // "W-2*CT-13" = 551 with the starting parameters.
        const std::string k = std::to_string(i % 20);
        f.push_back({"CT+" + k, "-D/2", "H*" + std::to_string(i % 10) + "/10", "W-2*CT-" + k, "D-20",
                     "CT"});
    }
    return f;
}

osg::ref_ptr<Cupboard> makeCabinet(const char *kind)
{
    osg::ref_ptr<Cupboard> c = new Cupboard;
    ExpressionData *data = c->getorCreateParamData();
    const char *names[] = {"W", "D", "H", "CT"};
    const char *values[] = {"600", "560", "720", "18"};
    for (int i = 0; i < 4; ++i) {
        PushParameter p;
        p.expression = names[i];
        p.value = values[i];
        data->setExpression(p);
    }
    for (const ChildFormulas &f : makeFormulas()) {
        osg::ref_ptr<ParamData> child = new ParamData(kind);
        child->setProperty("pos_x", f.x);
        child->setProperty("pos_y", f.y);
        child->setProperty("pos_z", f.z);
        child->setProperty("width", f.w);
        child->setProperty("depth", f.d);
        child->setProperty("height", f.h);
        if (std::string(kind) == "VProduce")
            child->setProperty("VProduceType", std::string("hold"));
        data->addParamData(child.get());
    }
    return c;
}

void rebuildAfterWidthChange(benchmark::State &state, const char *kind)
{
    osg::ref_ptr<Cupboard> c = makeCabinet(kind);
    // The first build stays outside the loop, so the timings cover rebuilds of an existing cabinet
    // only.
    c->rebuild();
    int step = 0;
    for (auto _ : state) {
        // The step is raised before use, so the first pass sets 700 and the next 600. W therefore
        // differs from its previous value in each pass, the first included.
        c->getParamData()->setExpressionValue("W", float(600 + (++step % 2) * 100));
        benchmark::DoNotOptimize(c->rebuild());
    }
    state.counters["children"] = double(c->getBaseUnitChildren(false).size());
}

void BM_CabinetRebuildMachiningUnits(benchmark::State &state)
{
    rebuildAfterWidthChange(state, "VProduce");
}

void BM_CabinetRebuildPanels(benchmark::State &state)
{
    rebuildAfterWidthChange(state, "Panel");
}

void BM_BareParserSameFormulas(benchmark::State &state)
{
    const std::vector<ChildFormulas> formulas = makeFormulas();
    int step = 0;
    for (auto _ : state) {
        // A new parser per pass takes the changed W as a constant; its construction is part of the
        // time.
        mup::ParserX parser(mup::pckALL_COMPLEX);
        parser.DefineConst("W", mup::Value(double(600 + (++step % 2) * 100)));
        parser.DefineConst("D", mup::Value(560.0));
        parser.DefineConst("H", mup::Value(720.0));
        parser.DefineConst("CT", mup::Value(18.0));
        double sum = 0;
        for (const ChildFormulas &f : formulas) {
            for (const std::string *text : {&f.x, &f.y, &f.z, &f.w, &f.d, &f.h}) {
                parser.SetExpr(*text);
                // Summing the results keeps the 1,200 evaluations of a pass in use.
                sum += parser.Eval().GetFloat();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_BareParserSameFormulas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetRebuildMachiningUnits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetRebuildPanels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
