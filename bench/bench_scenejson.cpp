// Reading and writing the JSON of a carving scene of 1,000 units and 100 knife paths,
// against a bare jsoncpp parse and write of the same bytes (the floor any scene form reaches).

#include "PeakRss.h"

#include "carving/Scene.h"
#include "carving/SceneReader.h"
#include "carving/SceneWriter.h"
#include "shapes/Circle.h"
#include "shapes/KnifePath.h"
#include "shapes/LineUnit.h"
#include "shapes/PolylineUnit.h"

#include <json/json.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

const int kPolylines = 200; // each with four line units: 1,000 units in all
// Must not exceed kPolylines: makeScene() steps through the scene's objects once per path and does
// not check for the end.
const int kKnifePaths = 100;

// Builds 200 polylines with four lines apiece, 200 × 5 = 1,000 units; the circle added to each
// polyline comes on top of that count. It takes no input, so the read and write benchmarks work on
// scenes of the same shape.
felsig::Scene makeScene()
{
    felsig::Scene scene;
    scene.setWidth(600);
    scene.setHeight(400);
    for (int i = 0; i < kPolylines; ++i) {
        const std::string k = std::to_string(i);
        Shapeline::PolylineUnit::ShapeData pd;
        pd.begin = Shapeline::SPoint("w/2-" + k, "h/2");
        osg::ref_ptr<Shapeline::PolylineUnit> poly = new Shapeline::PolylineUnit(pd);
        poly->setName("外框" + k);
        for (int j = 0; j < 4; ++j) {
            Shapeline::LineUnit::ShapeData ld;
            // Points are given as text, some of it formulas. For polyline 7 and j = 2 the line
            // runs from ("20", "0") to ("w-2", "h*0.5+7").
            ld.begin = Shapeline::SPoint(std::to_string(j * 10), "0");
            ld.end = Shapeline::SPoint("w-" + std::to_string(j), "h*0.5+" + k);
            osg::ref_ptr<Shapeline::LineUnit> line = new Shapeline::LineUnit(ld);
            line->setID(felsig::Scene::CreateGUID(Shapeline::ShapeType::lineType));
            poly->addShapeObject(static_cast<Shapeline::IShapeUnit *>(line.get()));
        }
        osg::ref_ptr<Shapeline::Circle> hole = new Shapeline::Circle(osg::Vec3d(i, 5, 0), 2.5);
        poly->addShapeObject(hole.get());
        poly->setID(felsig::Scene::CreateGUID(Shapeline::ShapeType::polylineType));
        scene.addObj(static_cast<Shapeline::IShapeUnit *>(poly.get()));
    }
    auto shape = scene.getObjs().begin();
    // Path and object advance together, so the first hundred objects get one path apiece, k0 to
    // k99.
    for (int i = 0; i < kKnifePaths; ++i, ++shape) {
        auto *path = new felsig::ShapeKnifePath;
        path->setID("k" + std::to_string(i));
        path->setDependObjs({*shape});
        scene.addKnifePath(path);
    }
    return scene;
}

// Goes through SceneWriter, so the reader is measured on text in the writer's own form. Callers
// keep this outside their timed loops.
std::string sceneText()
{
    Json::Value doc;
    felsig::SceneIO::SceneWriter().write(makeScene(), doc);
    return felsig::SceneIO::SceneWriter::toCompactText(doc);
}

void BM_SceneRead(benchmark::State &state)
{
    const std::string text = sceneText();
    // Comes after the text is built, so that the peak reported below does not take in the memory
    // used to build the scene.
    bench::resetPeakRss();
    for (auto _ : state) {
        // Document and scene are new in each iteration: nothing carries over from the last read,
        // and freeing them is part of the time.
        Json::Value doc;
        std::string errors;
        felsig::SceneIO::SceneReader::parseText(text, doc, errors);
        felsig::Scene scene;
        felsig::SceneIO::SceneReader().read(doc, scene);
        benchmark::DoNotOptimize(scene.getObjs().size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["peak_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_SceneRead)->Unit(benchmark::kMillisecond);

void BM_BareJsoncppParse(benchmark::State &state)
{
    const std::string text = sceneText();
    bench::resetPeakRss();
    Json::CharReaderBuilder builder;
    // newCharReader() hands over ownership. The reader is made once and reused, so its setup is
    // not timed.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        Json::Value doc;
        std::string errors;
        reader->parse(text.data(), text.data() + text.size(), &doc, &errors);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["peak_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_BareJsoncppParse)->Unit(benchmark::kMillisecond);

// Times the way from a finished scene to text; the scene is built once beforehand and stays const
// across the iterations.
void BM_SceneWrite(benchmark::State &state)
{
    const felsig::Scene scene = makeScene();
    bench::resetPeakRss();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = felsig::SceneIO::SceneWriter().writeCompactText(scene);
        // The size is known only after a write; the last one stands for the others in the byte
        // rate.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    state.counters["peak_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_SceneWrite)->Unit(benchmark::kMillisecond);

// The document is parsed before the loop, so the time is that of turning a ready Json::Value into
// text, whereas BM_SceneWrite starts from the scene objects.
void BM_BareJsoncppWrite(benchmark::State &state)
{
    const std::string text = sceneText();
    Json::Value doc;
    std::string errors;
    felsig::SceneIO::SceneReader::parseText(text, doc, errors);
    bench::resetPeakRss();
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    for (auto _ : state) {
        const std::string out = Json::writeString(builder, doc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["peak_kB"] = double(bench::peakRssKb());
}
BENCHMARK(BM_BareJsoncppWrite)->Unit(benchmark::kMillisecond);

// 8,000 line units and one knife path that depends on all of them: each dependency is looked
// up by id while reading, so the lookup must not walk the scene once per id.
std::string linkedSceneText()
{
    felsig::Scene scene;
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> all;
    // With a walk per id, finding 8,000 ids among 8,000 units would take about 4,000 steps each on
    // average, some 32 million per read.
    for (int i = 0; i < 8000; ++i) {
        Shapeline::LineUnit::ShapeData ld;
        ld.begin = Shapeline::SPoint(std::to_string(i), "0");
        ld.end = Shapeline::SPoint(std::to_string(i + 1), "0");
        osg::ref_ptr<Shapeline::LineUnit> line = new Shapeline::LineUnit(ld);
        line->setID("l" + std::to_string(i));
        scene.addObj(static_cast<Shapeline::IShapeUnit *>(line.get()));
        all.push_back(line.get());
    }
    auto *path = new felsig::ShapeKnifePath;
    path->setID("all");
    path->setDependObjs(all);
    scene.addKnifePath(path);
    Json::Value doc;
    felsig::SceneIO::SceneWriter().write(scene, doc);
    return felsig::SceneIO::SceneWriter::toCompactText(doc);
}

// Takes the same steps as BM_SceneRead; the time beyond BM_BareJsoncppParseLinkedPath goes into
// building the scene and resolving the path's 8,000 links.
void BM_SceneReadLinkedPath(benchmark::State &state)
{
    const std::string text = linkedSceneText();
    for (auto _ : state) {
        Json::Value doc;
        std::string errors;
        felsig::SceneIO::SceneReader::parseText(text, doc, errors);
        felsig::Scene scene;
        felsig::SceneIO::SceneReader().read(doc, scene);
        benchmark::DoNotOptimize(scene.getKnifePaths().size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_SceneReadLinkedPath)->Unit(benchmark::kMillisecond);

void BM_BareJsoncppParseLinkedPath(benchmark::State &state)
{
    const std::string text = linkedSceneText();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        Json::Value doc;
        std::string errors;
        reader->parse(text.data(), text.data() + text.size(), &doc, &errors);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_BareJsoncppParseLinkedPath)->Unit(benchmark::kMillisecond);

} // namespace

// The BENCHMARK lines above register their functions during static initialization, before main
// runs them.
BENCHMARK_MAIN();
