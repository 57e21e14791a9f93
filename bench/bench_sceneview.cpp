// One frame of the design view: ten large cabinets (about 1,200 panels, dimensions shown)
// drawn by a SceneViewer inside the host's SceneViewWidget, against a bare
// osgViewer::Viewer drawing the same panel geometry in plain geodes (no units, no
// dimensions, no intersection boxes) in a window of the same size. Run under xvfb-run:
//   xvfb-run -a build/bin/bench_sceneview

#include "SceneViewWidget.h"

#include "design3d/tests/CabinetFixture.h"
#include "design3d/view/SceneViewer.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osgViewer/Viewer>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kCabinets = 10;

osg::ref_ptr<osg::Group> design()
{
    static osg::ref_ptr<osg::Group> root;
    if (!root) {
        root = new osg::Group;
        for (int i = 0; i < kCabinets; ++i) {
            osg::ref_ptr<Cupboard> cabinet = velmor::test::largeCabinet();
            cabinet->setPosition({double(i % 5) * 5200.0, double(i / 5) * 1500.0, 0.0});
            root->addChild(cabinet.get());
        }
    }
    return root;
}

// Every panel's geodes under a plain transform of the panel's world matrix.
class PlainCopy : public osg::NodeVisitor
{
public:
    PlainCopy()
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
    {
    }
    void apply(osg::Node &node) override
    {
        if (auto *panel = dynamic_cast<Panel *>(&node)) {
            osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(panel->getWorldMatrices().front());
            for (unsigned i = 0; i < panel->getNumChildren(); ++i) {
                osg::Geode *geode = panel->getChild(i)->asGeode();
                if (!geode || geode->getName().find("hide_") != std::string::npos)
                    continue;
                osg::ref_ptr<osg::Geode> plain = new osg::Geode;
                for (unsigned d = 0; d < geode->getNumDrawables(); ++d)
                    plain->addDrawable(geode->getDrawable(d));
                place->addChild(plain.get());
            }
            root->addChild(place.get());
            ++panels;
            return;
        }
        traverse(node);
    }
    osg::ref_ptr<osg::Group> root = new osg::Group;
    int panels = 0;
};

void aim(osg::Camera &camera, const osg::BoundingSphere &bound)
{
    const osg::Vec3d center = bound.center();
    camera.setViewMatrixAsLookAt(center + osg::Vec3d(-0.3, -1, 0.4) * bound.radius() * 2.2, center, {0, 0, 1});
    camera.setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, 1.0, bound.radius() * 10);
}

void BM_SceneViewerFrame(benchmark::State &state)
{
    SceneViewWidget widget;
    widget.resize(kWidth, kHeight);
    SceneViewer &viewer = *widget.viewer();
    viewer.setSceneData(design().get());
    viewer.showUnitDimension();
    aim(*viewer.getCamera(), design()->getBound());
    widget.show();
    widget.grabFramebuffer(); // the first frame compiles the GL objects
    for (auto _ : state) {
        widget.makeCurrent();
        viewer.frame();
        widget.context()->functions()->glFinish();
        widget.doneCurrent();
    }
    PlainCopy count;
    design()->accept(count);
    state.counters["panels"] = count.panels;
    viewer.removeUnitDimension();
    widget.hide();
}
BENCHMARK(BM_SceneViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareViewerFrame(benchmark::State &state)
{
    PlainCopy copy;
    design()->accept(copy);
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    viewer->setUpViewInWindow(0, 0, kWidth, kHeight);
    viewer->setSceneData(copy.root.get());
    aim(*viewer->getCamera(), copy.root->getBound());
    viewer->realize();
    viewer->frame();
    osg::GraphicsContext *context = viewer->getCamera()->getGraphicsContext();
    for (auto _ : state) {
        viewer->frame();
        context->makeCurrent();
        glFinish();
    }
    state.counters["panels"] = copy.panels;
}
BENCHMARK(BM_BareViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
