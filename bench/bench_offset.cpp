// Offsetting closed outlines of 100, 1,000 and 10,000 line segments, against
// Clipper's ClipperOffset (mitred joins) on the same points in the same run.

#include "shapes/Line.h"
#include "shapes/ShapeObjectExpand.h"

#include <clipper.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A clockwise wavy ring: concave and convex corners, no self-crossing after a small offset.
// Segments stay about 60 long, so the orientation test can decide at its 0.01 tolerance.
std::vector<osg::Vec3d> ring(int segments)
{
    std::vector<osg::Vec3d> pts;
    for (int i = 0; i < segments; ++i) {
        const double a = -2.0 * osg::PI * i / segments;
        const double r = 10.0 * segments + 20.0 * std::sin(a * 12.0);
        pts.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    return pts;
}

void BM_ShapeObjectExpand(benchmark::State &state)
{
    const std::vector<osg::Vec3d> pts = ring(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::list<osg::ref_ptr<Shapeline::ShapeObject>> lines;
        for (std::size_t i = 0; i < pts.size(); ++i)
            lines.push_back(new Shapeline::Line(pts[i], pts[(i + 1) % pts.size()]));
        Shapeline::ShapeObjectExpand engine;
        engine.setObjs(lines, 2.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.expandMuti());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShapeObjectExpand)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ClipperOffset(benchmark::State &state)
{
    ClipperLib::Path path;
    for (const osg::Vec3d &p : ring(int(state.range(0))))
        path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000)),
                          ClipperLib::cInt(std::llround(p.y() * 1000)));
    for (auto _ : state) {
        ClipperLib::ClipperOffset offset(1000.0);
        offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offset.Execute(solution, 2.0 * 1000);
        benchmark::DoNotOptimize(solution);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipperOffset)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
