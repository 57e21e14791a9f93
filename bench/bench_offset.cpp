// Offsetting closed outlines of 100 to 100,000 line segments, against Clipper's
// ClipperOffset (mitred joins) on the same points in the same run: a wavy ring grown by 2,
// and a spiky star shrunk by 3, whose inner spikes cross over and are cut away.

#include "shapes/Line.h"
#include "shapes/ShapeObjectExpand.h"

#include <clipper.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A clockwise wavy ring: concave and convex corners, no self-crossing after a small offset.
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

// A clockwise star whose corners alternate between two radii 4 apart, about 10 apart.
std::vector<osg::Vec3d> star(int segments)
{
    std::vector<osg::Vec3d> pts;
    const double base = 10.0 * segments / (2.0 * osg::PI);
    for (int i = 0; i < segments; ++i) {
        const double a = -2.0 * osg::PI * i / segments;
        const double r = base + (i % 2 ? 4.0 : 0.0);
        pts.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    return pts;
}

std::vector<osg::Vec3d> outline(int shape, int segments)
{
    return shape ? star(segments) : ring(segments);
}

double distance(int shape)
{
    return shape ? -3.0 : 2.0;
}

void BM_ShapeObjectExpand(benchmark::State &state)
{
    const std::vector<osg::Vec3d> pts = outline(int(state.range(1)), int(state.range(0)));
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> lines;
    std::list<std::list<osg::ref_ptr<Shapeline::ShapeObject>>> loops;
    for (auto _ : state) {
        // Making and freeing the shapes is the caller's part, outside the measure.
        state.PauseTiming();
        loops.clear();
        lines.clear();
        for (std::size_t i = 0; i < pts.size(); ++i)
            lines.push_back(new Shapeline::Line(pts[i], pts[(i + 1) % pts.size()]));
        state.ResumeTiming();
        Shapeline::ShapeObjectExpand engine;
        engine.setObjs(lines, distance(int(state.range(1))));
        loops = engine.expandMuti();
        benchmark::DoNotOptimize(loops);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShapeObjectExpand)
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ClipperOffset(benchmark::State &state)
{
    ClipperLib::Path path;
    for (const osg::Vec3d &p : outline(int(state.range(1)), int(state.range(0))))
        path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000)),
                          ClipperLib::cInt(std::llround(p.y() * 1000)));
    for (auto _ : state) {
        ClipperLib::ClipperOffset offset(1000.0);
        offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offset.Execute(solution, distance(int(state.range(1))) * 1000);
        benchmark::DoNotOptimize(solution);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipperOffset)
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
