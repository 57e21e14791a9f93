// Building formula line units that share one parser, against evaluating the same
// expressions with a bare muParserX parser (the floor any unit build can reach).

#include "shapes/LineUnit.h"

#include "mpParser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kUnits = 10000;

struct Formulas
{
    std::string bx, by, ex, ey;
};

std::vector<Formulas> makeFormulas()
{
    std::vector<Formulas> f;
    f.reserve(kUnits);
    for (int i = 0; i < kUnits; ++i) {
        // There are 100 distinct sets of expressions, repeated 100 times. For i = 250, k is 50,
        // and with w = 600 and h = 400 the four results are 250, 150, 100 and 55.
        const std::string k = std::to_string(i % 100);
        f.push_back({"w/2-" + k, "h*0.25+" + k, "w-10*" + k, "min(h," + k + ")+5"});
    }
    return f;
}

// The parser is given pointers to w and h, not copies, so this object must stay in place and
// outlive every evaluation.
struct Variables
{
    std::shared_ptr<mup::ParserX> parser = std::make_shared<mup::ParserX>(55);
    mup::Value w{600.0};
    mup::Value h{400.0};
    Variables()
    {
        parser->DefineVar("w", mup::Variable(&w));
        parser->DefineVar("h", mup::Variable(&h));
    }
};

void BM_LineUnitsSharedParser(benchmark::State &state)
{
    Variables vars;
    // Declared after vars, so the units are destroyed before the variables their shared parser
    // points to.
    std::vector<osg::ref_ptr<Shapeline::LineUnit>> units;
    for (const Formulas &f : makeFormulas()) {
        Shapeline::LineUnit::ShapeData d;
        d.begin = Shapeline::SPoint(f.bx, f.by);
        d.end = Shapeline::SPoint(f.ex, f.ey);
        osg::ref_ptr<Shapeline::LineUnit> u = new Shapeline::LineUnit(d);
        u->setmuParser(vars.parser);
        units.push_back(u);
    }
    for (auto _ : state) {
        for (const auto &u : units)
            u->build();
        benchmark::DoNotOptimize(units.back()->getPoint(1));
    }
    // An item is one line unit, that is four expressions. BM_BareParserX counts the same way, so
    // the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_LineUnitsSharedParser)->Unit(benchmark::kMillisecond);

void BM_BareParserX(benchmark::State &state)
{
    Variables vars;
    const std::vector<Formulas> formulas = makeFormulas();
    mup::ParserX &p = *vars.parser;
    for (auto _ : state) {
        double sum = 0.0;
        for (const Formulas &f : formulas) {
            for (const std::string *text : {&f.bx, &f.by, &f.ex, &f.ey}) {
                // Setting the expression again makes the parser parse the text anew, so parsing is
                // part of the measured cost.
                p.SetExpr(*text);
                sum += p.Eval().GetFloat();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareParserX)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
