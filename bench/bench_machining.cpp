// Collecting the holes of the large cabinet (9 uprights, 96 shelves, top, bottom, back):
// braskod::HoldCollecter::run with 1,000 holes drilled into the uprights, against a bare
// pass of OpenSceneGraph's own IntersectionVisitor with one LineSegmentIntersector per hole
// over the same panels (what any hole-to-panel assignment has to beat).
//
// Placing the connectors of rows of cabinets (200, 1,728 and 5,000 panels):
// braskod::ConnectIronwareCreater::installAll against a bare pass over the same panels that
// computes their world boxes and tests every pair for overlap, the neighbour test alone; and
// against the bare making of the same connector nodes, the floor under any placement.
//
// The panel list of the same cabinet and its holes: braskod::CollectPanelVisitor (one
// production record per panel, holes included) and braskod::NumberVisitor, against a bare
// osg::NodeVisitor that walks the same panels and reads their sizes.

#include "design3d/machining/CollectPanelVisitor.h"
#include "design3d/machining/ConnectIronware.h"
#include "design3d/machining/ConnectIronwareCreater.h"
#include "design3d/machining/HoldCollecter.h"
#include "design3d/machining/NumberVisitor.h"
#include "design3d/model/ProduceNode.h"
#include "design3d/model/UnitVisitor.h"
#include "design3d/tests/CabinetFixture.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Notify>
#include <osg/PositionAttitudeTransform>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class PanelList : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(Panel &panel) override { panels.push_back(&panel); }
    std::vector<Panel *> panels;
};

struct LargeCabinetHoles
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::largeCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    std::vector<Panel *> panels;
    std::vector<osg::ref_ptr<HoldProduceNode>> holes;

    LargeCabinetHoles()
    {
        osg::setNotifyLevel(osg::FATAL);
        PanelList list;
        cabinet->accept(list);
        panels = list.panels;
        for (int i = 0; i < 1000; ++i) {
            // 12 deep into upright i % 9, from 2 before its left face.
            const float x = float(i % 9) * 600 - 2;
            const float y = 40 + float((i * 53) % 500);
            const float z = 100 + float((i * 37) % 2200);
            osg::ref_ptr<HoldProduceNode> hole = new HoldProduceNode(5, 12, osg::Vec3f(x, y, z), osg::Vec3f(1, 0, 0));
            hole->rebuild();
            root->addChild(hole.get());
            holes.push_back(hole);
        }
    }
};

LargeCabinetHoles &scene()
{
    static LargeCabinetHoles s;
    return s;
}

void BM_HoldCollecter(benchmark::State &state)
{
    LargeCabinetHoles &s = scene();
    braskod::HoldCollecter::HoldSet holds(s.holes.begin(), s.holes.end());
    std::size_t found = 0;
    for (auto _ : state) {
        braskod::HoldCollecter collecter({s.panels.begin(), s.panels.end()});
        collecter.setHolds(holds);
        collecter.run();
        found = 0;
        for (const auto &entry : collecter.getPanelHoldInfoMap())
            found += entry.second.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["holes found"] = double(found);
}
BENCHMARK(BM_HoldCollecter)->Unit(benchmark::kMillisecond);

void BM_BareIntersectionVisitor(benchmark::State &state)
{
    LargeCabinetHoles &s = scene();
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto &hole : s.holes) {
            const osg::Matrixd world = hole->getWorldMatrices().front();
            for (Panel *panel : s.panels) {
                osg::ref_ptr<osgUtil::LineSegmentIntersector> line = new osgUtil::LineSegmentIntersector(
                    osg::Vec3d(0, 0, 0) * world, osg::Vec3d(0, 0, 1) * world);
                osgUtil::IntersectionVisitor visitor(line.get());
                panel->accept(visitor);
                hits += line->getIntersections().size();
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["face hits"] = double(hits);
}
BENCHMARK(BM_BareIntersectionVisitor)->Unit(benchmark::kMillisecond);

ConfigInfo placementRules()
{
    IronSetupRule two;
    two.connectionType = IronwareType::TripleConnection;
    two.connectionCount = 2;
    IronSetupRule three = two;
    three.connectionCount = 3;
    ConfigInfo config;
    config.layouts["DefaultConfig"] = {32, {{600, two}, {2400, three}}};
    return config;
}

std::vector<Panel *> panelsOf(osg::Node *cabinet)
{
    PanelList list;
    cabinet->accept(list);
    return list.panels;
}

// Rows of 25 cabinets "柜2" with a third shelf (8 panels each) side by side along x, the rows
// stacked in z: 200, 1,728 and 5,000 panels.
osg::ref_ptr<osg::Group> cabinetRows(int panels)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    const int cabinets = panels / 8;
    for (int i = 0; i < cabinets; ++i) {
        osg::ref_ptr<Cupboard> cabinet = new Cupboard;
        ExpressionData *data = velmor::test::cabinetData(cabinet.get(), "柜" + std::to_string(i), "600", "400", "1100");
        using velmor::test::panelData;
        data->addParamData(panelData({"左侧板", "zuoceban", "X", "0", "-D", "0", "CT", "D", "H"}).get());
        data->addParamData(panelData({"右侧板", "youceban", "X", "W-CT", "-D", "0", "CT", "D", "H"}).get());
        data->addParamData(panelData({"顶板", "dingban", "Z", "CT", "0", "H-CT", "W-2*CT", "D", "CT"}).get());
        data->addParamData(panelData({"底板", "diban", "Z", "CT", "0", "0", "W-2*CT", "D", "CT"}).get());
        data->addParamData(panelData({"背板", "beiban", "Y", "CT", "-CT", "CT", "W-2*CT", "CT", "H-2*CT"}).get());
        for (const char *z : {"300", "600", "850"})
            data->addParamData(panelData({"层板", "cengban", "Z", "CT", "0", z, "W-2*CT", "D-20", "CT"}).get());
        cabinet->rebuild();
        osg::ref_ptr<osg::PositionAttitudeTransform> place = new osg::PositionAttitudeTransform;
        place->setPosition(osg::Vec3d(600.0 * (i % 25), 0, 1100.0 * (i / 25)));
        place->addChild(cabinet.get());
        root->addChild(place.get());
    }
    return root;
}

void BM_ConnectorInstallAll(benchmark::State &state)
{
    osg::setNotifyLevel(osg::FATAL);
    const ConfigInfo config = placementRules();
    std::size_t placed = 0;
    std::size_t panelCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        osg::ref_ptr<osg::Group> root = cabinetRows(int(state.range(0)));
        const std::vector<Panel *> panels = panelsOf(root.get());
        panelCount = panels.size();
        state.ResumeTiming();
        {
            // Ends before the teardown below: freed after it, its big blocks would make
            // malloc sort out the whole freed scene inside the timing.
            braskod::ConnectIronwareCreater creater(config);
            creater.setPanels({panels.begin(), panels.end()});
            placed = creater.installAll().size();
            benchmark::DoNotOptimize(placed);
        }
        state.PauseTiming();
        root = nullptr; // the scene's teardown is no part of the placement
        state.ResumeTiming();
    }
    state.counters["panels"] = double(panelCount);
    state.counters["connectors"] = double(placed);
}
BENCHMARK(BM_ConnectorInstallAll)->Arg(200)->Arg(1728)->Arg(5000)->Unit(benchmark::kMillisecond);

// The neighbour test alone: every panel's world box, every pair tested for overlap.
void BM_BareNeighbourPass(benchmark::State &state)
{
    osg::setNotifyLevel(osg::FATAL);
    osg::ref_ptr<osg::Group> root = cabinetRows(int(state.range(0)));
    const std::vector<Panel *> panels = panelsOf(root.get());
    std::size_t pairs = 0;
    for (auto _ : state) {
        std::vector<osg::BoundingBox> boxes;
        boxes.reserve(panels.size());
        for (Panel *panel : panels) {
            osg::ComputeBoundsVisitor bounds;
            bounds.pushMatrix(panel->getWorldMatrices().front());
            panel->traverse(bounds);
            boxes.push_back(bounds.getBoundingBox());
        }
        pairs = 0;
        for (const osg::BoundingBox &a : boxes)
            for (const osg::BoundingBox &b : boxes)
                pairs += a.intersects(b) ? 1 : 0;
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["panels"] = double(panels.size());
    state.counters["touching pairs"] = double(pairs);
}
BENCHMARK(BM_BareNeighbourPass)->Arg(200)->Arg(1728)->Arg(5000)->Unit(benchmark::kMillisecond);

// The floor under any placement that gives this output: the connectors of one run made again
// the bare way, each a transform with its property table and its hole transforms over a
// shared marker, added to its panel; no rule, face or collision work. Registered after the
// neighbour pass: the many small blocks it frees would scatter that pass's scene in memory.
void BM_ConnectorNodesBare(benchmark::State &state)
{
    osg::setNotifyLevel(osg::FATAL);
    const ConfigInfo config = placementRules();
    osg::ref_ptr<osg::Group> root = cabinetRows(int(state.range(0)));
    const std::vector<Panel *> panels = panelsOf(root.get());
    struct Made
    {
        osg::ref_ptr<Panel> panel;
        osg::ref_ptr<ConnectIronware> connector;
    };
    std::vector<Made> made;
    {
        braskod::ConnectIronwareCreater creater(config);
        creater.setPanels({panels.begin(), panels.end()});
        for (ConnectIronware *connector : creater.installAll())
            made.push_back({static_cast<Panel *>(connector->getParent(0)), connector});
    }
    for (const Made &m : made)
        m.panel->removeChild(m.connector.get());
    osg::ref_ptr<osg::Geode> marker = new osg::Geode;
    std::vector<osg::ref_ptr<osg::Node>> added;
    added.reserve(made.size());
    for (auto _ : state) {
        for (const Made &m : made) {
            osg::ref_ptr<osg::PositionAttitudeTransform> node = new osg::PositionAttitudeTransform;
            node->setName(m.connector->getName());
            node->setPosition(m.connector->getPosition());
            node->setAttitude(m.connector->getAttitude());
            osg::ref_ptr<ParamData> data = new ParamData(*m.connector->getParamData());
            node->setUserData(data.get());
            node->getOrCreateStateSet()->setMode(GL_BLEND, osg::StateAttribute::OFF);
            for (unsigned i = 0; i < m.connector->getNumChildren(); ++i) {
                const auto *from = dynamic_cast<const osg::PositionAttitudeTransform *>(m.connector->getChild(i));
                if (!from)
                    continue;
                osg::ref_ptr<osg::PositionAttitudeTransform> hole = new osg::PositionAttitudeTransform;
                hole->setName(from->getName());
                hole->setPosition(from->getPosition());
                hole->setAttitude(from->getAttitude());
                hole->setScale(from->getScale());
                hole->addChild(marker.get());
                node->addChild(hole.get());
            }
            m.panel->addChild(node.get());
            added.push_back(node);
        }
        benchmark::DoNotOptimize(added.data());
        state.PauseTiming();
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i].panel->removeChild(added[i].get());
        added.clear();
        state.ResumeTiming();
    }
    state.counters["panels"] = double(panels.size());
    state.counters["connectors"] = double(made.size());
}
BENCHMARK(BM_ConnectorNodesBare)->Arg(200)->Arg(1728)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CollectPanelsAndNumbers(benchmark::State &state)
{
    LargeCabinetHoles &s = scene();
    braskod::HoldCollecter holes({s.panels.begin(), s.panels.end()});
    holes.setHolds({s.holes.begin(), s.holes.end()});
    holes.run();
    std::size_t records = 0;
    for (auto _ : state) {
        braskod::CollectPanelVisitor collect;
        collect.setFileId("B");
        collect.getOrCreateCollecter()->setHoldCollecter(&holes);
        s.root->accept(collect);
        braskod::NumberVisitor numbers;
        s.root->accept(numbers);
        records = collect.getResult()["List"].size() + numbers.getNumberRanges().size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records and numbers"] = double(records);
}
BENCHMARK(BM_CollectPanelsAndNumbers)->Unit(benchmark::kMillisecond);

// Reads every panel's sizes in a plain walk.
class PanelSizes : public osg::NodeVisitor
{
public:
    PanelSizes()
        : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
    {
    }
    void apply(osg::Transform &node) override
    {
        if (auto *panel = dynamic_cast<Panel *>(&node)) {
            area += double(panel->getXoyW()) * panel->getXoyD() + panel->getXoyT();
            ++count;
            return;
        }
        traverse(node);
    }
    double area = 0;
    std::size_t count = 0;
};

void BM_BarePanelWalk(benchmark::State &state)
{
    LargeCabinetHoles &s = scene();
    std::size_t count = 0;
    for (auto _ : state) {
        PanelSizes walk;
        s.root->accept(walk);
        count = walk.count;
        benchmark::DoNotOptimize(walk.area);
    }
    state.counters["panels"] = double(count);
}
BENCHMARK(BM_BarePanelWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
