// One frame of the design view: ten large cabinets (about 1,200 panels, dimensions shown)
// drawn by a SceneViewer inside the host's SceneViewWidget, against a bare
// osgViewer::Viewer drawing the same panel geometry in plain geodes (no units, no
// dimensions, no intersection boxes) in a window of the same size.
// One hover on that design: a mouse move answered by PickHandler (intersection, face copy
// placed, the previous one taken away) against a bare osgUtil::LineSegmentIntersector on
// the same window ray and scene; without kd-trees (argument 0), then with them (1).
// Opening a design of 13,500 or 27,000 panels (125 or 250 large cabinets) in the host's
// window, from the command line, from the menu, over the same large design, the template
// over it, and from the menu while the window is resized: the longest stall of the GUI
// thread from the open until a second after its progress dialog has gone, and the longest
// frame while a user turns the view, against the peer of the same design's first frame
// drawn whole (the stall that drawing in slices spares the window), its frame with and
// without its panel faces merged, and a bare viewer's frame of the same panels.
// The wire frame ("w") shown and taken away over the same large designs in the host's
// window: the longest stall of each toggle, against the peer of the design's frame while
// the wire frame shows (the floor of a toggle, whose first frame draws it). Unit
// dimensions switched on and off there, against the same peer.
// Run under xvfb-run:  scripts/xvfb-exec build/bin/bench_sceneview

#include "DesignFiles.h"
#include "DesignHostWindow.h"
#include "SceneViewWidget.h"

#include "design3d/tests/CabinetFixture.h"
#include "design3d/view/DimensionCreator.h"
#include "design3d/view/PanelDrawBatch.h"
#include "design3d/view/PickHandler.h"
#include "design3d/view/SceneViewer.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/KdTree>
#include <osg/MatrixTransform>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/Viewer>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProgressDialog>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>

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

osg::ref_ptr<osg::Node> largeDesign();

// Argument 0: the ten cabinets of the frame benchmark; 1: the 13,500 panels of the open.
void BM_BareViewerFrame(benchmark::State &state)
{
    PlainCopy copy;
    const osg::ref_ptr<osg::Node> measured = state.range(0) ? largeDesign() : osg::ref_ptr<osg::Node>(design());
    if (!measured) {
        state.SkipWithError("the design could not be read");
        return;
    }
    measured->accept(copy);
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
BENCHMARK(BM_BareViewerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view of the frame benchmark, drawn once, and the window point of a shelf front.
struct HoverView
{
    SceneViewWidget widget;
    SceneViewer &viewer = *widget.viewer();
    osg::Vec3d window;

    HoverView()
    {
        widget.resize(kWidth, kHeight);
        viewer.setSceneData(design().get());
        aim(*viewer.getCamera(), design()->getBound());
        widget.show();
        widget.grabFramebuffer();
        osg::Camera *camera = viewer.getCamera();
        // Cabinet 3's third shelf from the front, in its second bay.
        const osg::Vec3d shelf(2 * 5200.0 + 618 + 291, 0, 540 + 9);
        window = shelf * camera->getViewMatrix() * camera->getProjectionMatrix()
               * camera->getViewport()->computeWindowMatrix();
        // One real move through the widget sets the view's event state (window, y upwards).
        const QPoint pixel(int(window.x()), kHeight - 1 - int(window.y()));
        QMouseEvent event(QEvent::MouseMove, pixel, widget.mapToGlobal(pixel), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        widget.grabFramebuffer();
    }
};

// Tells whether the last move left a face highlight.
class HoverPicker : public PickHandler
{
public:
    bool hovering() const { return m_hover.valid(); }
};

void useKdTrees(bool on)
{
    static bool built = false;
    if (on && !built) {
        osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder;
        design()->accept(*builder);
        built = true;
    }
}

void BM_HoverMove(benchmark::State &state)
{
    useKdTrees(state.range(0) != 0);
    HoverView view;
    osg::ref_ptr<HoverPicker> picker = new HoverPicker;
    osg::ref_ptr<osgGA::GUIEventAdapter> move = new osgGA::GUIEventAdapter;
    move->setEventType(osgGA::GUIEventAdapter::MOVE);
    move->setX(float(view.window.x()));
    move->setY(float(view.window.y()));
    int highlighted = 0;
    for (auto _ : state) {
        picker->handle(*move, view.viewer);
        highlighted += picker->hovering() ? 1 : 0;
    }
    state.counters["kdtree"] = double(state.range(0));
    state.counters["hits"] = highlighted == 0 ? 0 : 1;
}

void BM_BareIntersector(benchmark::State &state)
{
    useKdTrees(state.range(0) != 0);
    HoverView view;
    std::size_t hits = 0;
    for (auto _ : state) {
        osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
            new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, view.window.x(), view.window.y());
        osgUtil::IntersectionVisitor visitor(ray.get());
        visitor.setTraversalMask(~0u);
        view.viewer.getCamera()->accept(visitor);
        hits += ray->getIntersections().size();
    }
    state.counters["kdtree"] = double(state.range(0));
    state.counters["hits"] = hits == 0 ? 0 : 1;
}

// Registration order is run order: the kd-trees, once built, stay.
BENCHMARK(BM_HoverMove)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareIntersector)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverMove)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareIntersector)->Arg(1)->Unit(benchmark::kMicrosecond);

constexpr int kLargeCabinets = 125; // 108 panels each

// A large design of the given number of cabinets, saved once as the host opens it.
QString largeDesignPath(int cabinets = kLargeCabinets)
{
    static QTemporaryDir dir;
    static std::map<int, QString> paths;
    QString &path = paths[cabinets];
    if (path.isEmpty()) {
        osg::ref_ptr<osg::Group> room = new osg::Group;
        room->setName("客厅");
        for (int i = 0; i < cabinets; ++i) {
            osg::ref_ptr<Cupboard> cabinet = velmor::test::largeCabinet();
            // Through the data, as the model places a cabinet: the file keeps the place.
            cabinet->updatePosition({float(i % 25) * 5000.0f, float(i / 25) * 1000.0f, 0.0f});
            room->addChild(cabinet.get());
        }
        const QString file = dir.filePath(QStringLiteral("large%1.qzt").arg(cabinets));
        if (designhost::saveDesignFile(room.get(), file))
            path = file;
    }
    return path;
}

// A design of one small cabinet, to open over the large one.
QString smallDesignPath()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        const QString file = dir.filePath(QStringLiteral("small.qzt"));
        if (designhost::saveDesignFile(velmor::test::shelvedCabinet().get(), file))
            path = file;
    }
    return path;
}

osg::ref_ptr<osg::Node> largeDesign()
{
    static osg::ref_ptr<osg::Node> design;
    if (!design && !largeDesignPath().isEmpty())
        design = designhost::loadDesignFile(largeDesignPath());
    return design;
}

// The longest gap between two turns of the event loop, read from a timer of 5 ms: a turn
// that does not come is a window that neither repaints nor answers.
class StallMeter : public QObject
{
public:
    explicit StallMeter(std::function<void()> eachTurn = {})
        : m_eachTurn(std::move(eachTurn))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            longest = std::max(longest, m_clock.restart());
            if (m_eachTurn)
                m_eachTurn();
        });
        m_clock.start();
        m_timer.start(5);
    }
    qint64 longest = 0;
    // The longest gap, the one still open counted: a stall that ends the measured span
    // never sees the timer again.
    qint64 longestSoFar() const { return std::max(longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::function<void()> m_eachTurn;
};

// Runs the event loop for a span, the longest stall in it measured; each turn may ask for
// something (a repaint).
qint64 longestStall(qint64 spanMs, std::function<void()> eachTurn = {})
{
    StallMeter meter(std::move(eachTurn));
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < spanMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return meter.longestSoFar();
}

// The ways a large design is opened: from the command line (the program's start), from
// the menu over a small design, from the menu over the large design itself, a small
// design from the menu over the large one (the large one freed), and from the menu over a
// small design while the user drags the window's edge (resized every 40 ms).
enum class OpenWay { CommandLine, Menu, OverLarge, SmallOverLarge, Resized };

// Runs the event loop until the open is over (its progress dialog gone), then a second more.
void settle(DesignHostWindow &window)
{
    QElapsedTimer span;
    span.start();
    const auto busy = [&window] {
        const QWidgetList widgets = QApplication::allWidgets();
        return window.counts().panels == 0 || QApplication::activeModalWidget()
            || std::any_of(widgets.begin(), widgets.end(), [](QWidget *widget) {
                   return qobject_cast<QProgressDialog *>(widget) && widget->isVisible();
               });
    };
    while (busy() && span.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    span.restart();
    while (span.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void showWindow(DesignHostWindow &window, bool fixedView = true)
{
    if (fixedView)
        window.view()->setFixedSize(kWidth, kHeight);
    window.show();
    while (!window.view()->isValid())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BM_OpenLargeDesign(benchmark::State &state)
{
    const auto way = OpenWay(state.range(0));
    const QString path = largeDesignPath(int(state.range(1)));
    const QString small = smallDesignPath();
    if (path.isEmpty() || small.isEmpty()) {
        state.SkipWithError("the designs could not be saved");
        return;
    }
    qint64 stall = 0;
    qint64 turning = 0;
    int panels = 0;
    for (auto _ : state) {
        DesignHostWindow window;
        QString error;
        if (way == OpenWay::CommandLine) {
            window.view()->setFixedSize(kWidth, kHeight);
            StallMeter meter;
            window.openOnStart(path);
            settle(window);
            stall = std::max(stall, meter.longestSoFar());
        } else {
            showWindow(window, way != OpenWay::Resized);
            const bool large = way == OpenWay::OverLarge || way == OpenWay::SmallOverLarge;
            if (!window.openDesign(large ? path : small, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            settle(window);
            StallMeter meter;
            QTimer drag;
            if (way == OpenWay::Resized) {
                QObject::connect(&drag, &QTimer::timeout, &window, [&window] {
                    window.resize(window.width() % 2 ? 1024 : 981, window.height() % 2 ? 720 : 677);
                });
                drag.start(40);
            }
            // As the menu's slot does: from inside the running loop.
            QTimer::singleShot(0, &window, [&window, &path, &small, way] {
                window.openDesign(way == OpenWay::SmallOverLarge ? small : path);
            });
            settle(window);
            stall = std::max(stall, meter.longestSoFar());
            drag.stop();
        }
        // Turned by a user: a repaint asked for at every turn.
        turning = std::max(turning, longestStall(1500, [&window] { window.view()->update(); }));
        panels = window.counts().panels;
    }
    state.counters["panels"] = panels;
    state.counters["stall_ms"] = double(stall);
    state.counters["frame_turning_ms"] = double(turning);
}
// Second argument: the cabinets, 125 (13,500 panels) or 250 (27,000).
BENCHMARK(BM_OpenLargeDesign)
    ->ArgNames({"way", "cabinets"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {kLargeCabinets, 2 * kLargeCabinets}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The host's window shown with the design at path opened and settled; false, the run
// skipped with the reason, where it does not open.
bool openShown(DesignHostWindow &window, const QString &path, benchmark::State &state)
{
    showWindow(window);
    QString error;
    if (!window.openDesign(path, &error)) {
        state.SkipWithError(qPrintable(error));
        return false;
    }
    settle(window);
    return true;
}

void BM_LargeWireFrame(benchmark::State &state)
{
    const QString path = largeDesignPath(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the design could not be saved");
        return;
    }
    qint64 on = 0;
    qint64 off = 0;
    qint64 again = 0;
    qint64 frame = 0;
    int panels = 0;
    for (auto _ : state) {
        DesignHostWindow window;
        if (!openShown(window, path, state))
            return;
        const auto toggle = [&window] {
            return longestStall(1500, [&window, sent = false]() mutable {
                if (std::exchange(sent, true))
                    return;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
                QCoreApplication::sendEvent(window.view(), &press);
                QCoreApplication::sendEvent(window.view(), &release);
            });
        };
        on = std::max(on, toggle());
        frame = std::max(frame, longestStall(1500, [&window] { window.view()->update(); }));
        off = std::max(off, toggle());
        // The first of a session against a later one.
        again = std::max(again, toggle());
        toggle();
        panels = window.counts().panels;
    }
    state.counters["panels"] = panels;
    state.counters["wire_on_stall_ms"] = double(on);
    state.counters["wire_on_again_stall_ms"] = double(again);
    state.counters["wire_off_stall_ms"] = double(off);
    state.counters["wire_frame_turning_ms"] = double(frame);
}
BENCHMARK(BM_LargeWireFrame)
    ->ArgNames({"cabinets"})
    ->Arg(kLargeCabinets)
    ->Arg(2 * kLargeCabinets)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Unit dimensions switched on and then off over the same large designs in the host's
// window: the longest stall of each switch, against the same peer as the wire frame (a
// frame of the design).
void BM_LargeUnitDimensionsSwitch(benchmark::State &state)
{
    const QString path = largeDesignPath(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the design could not be saved");
        return;
    }
    qint64 on = 0;
    qint64 off = 0;
    qint64 frame = 0;
    for (auto _ : state) {
        DesignHostWindow window;
        if (!openShown(window, path, state))
            return;
        QAction *dimensions = window.findChild<QAction *>(QStringLiteral("unitDimensions"));
        const auto toggle = [dimensions] {
            return longestStall(1500, [dimensions, sent = false]() mutable {
                if (!std::exchange(sent, true))
                    dimensions->trigger();
            });
        };
        on = std::max(on, toggle());
        off = std::max(off, toggle());
        frame = std::max(frame, longestStall(1500, [&window] { window.view()->update(); }));
    }
    state.counters["dimensions_on_stall_ms"] = double(on);
    state.counters["dimensions_off_stall_ms"] = double(off);
    state.counters["frame_turning_ms"] = double(frame);
}
BENCHMARK(BM_LargeUnitDimensionsSwitch)
    ->ArgNames({"cabinets"})
    ->Arg(kLargeCabinets)
    ->Arg(2 * kLargeCabinets)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The peer: the same design read and its first frame drawn whole, as before the slices;
// then its frame once drawn. Argument 1: its panel faces drawn through a PanelDrawBatch,
// as the host draws them.
void BM_LargeDesignFirstFrameWhole(benchmark::State &state)
{
    const osg::ref_ptr<osg::Node> design = largeDesign();
    if (!design) {
        state.SkipWithError("the design could not be read");
        return;
    }
    qint64 first = 0;
    qint64 frame = 0;
    for (auto _ : state) {
        osg::ref_ptr<osg::Group> root = new osg::Group;
        root->addChild(design.get());
        osg::ref_ptr<PanelDrawBatch> batch;
        if (state.range(0)) {
            batch = new PanelDrawBatch(design.get());
            root->addChild(batch.get());
        }
        SceneViewWidget widget;
        widget.resize(kWidth, kHeight);
        widget.viewer()->setSceneData(root.get());
        aim(*widget.viewer()->getCamera(), design->getBound());
        widget.show();
        while (!widget.isValid())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QElapsedTimer clock;
        clock.start();
        widget.drawFrameNow();
        first = std::max(first, clock.restart());
        for (int i = 0; i < 3; ++i) {
            widget.makeCurrent();
            widget.viewer()->frame();
            widget.context()->functions()->glFinish();
            widget.doneCurrent();
            frame = std::max(frame, clock.restart());
        }
        if (batch)
            state.counters["batched"] = double(batch->drawnLastFrame());
        widget.viewer()->setSceneData(nullptr);
    }
    state.counters["first_frame_ms"] = double(first);
    state.counters["frame_ms"] = double(frame);
}
BENCHMARK(BM_LargeDesignFirstFrameWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}

namespace {

// Unit dimensions over the large design, shown and taken away. Argument 1: the peer, the
// same creator called once per child of each cabinet, each call walking the boxes again.
void BM_LargeUnitDimensions(benchmark::State &state)
{
    const osg::ref_ptr<osg::Node> design = largeDesign();
    if (!design) {
        state.SkipWithError("the design could not be read");
        return;
    }
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(design.get());
    qint64 shown = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (state.range(0)) {
            for (Cupboard *cupboard : viewer->collectCupboards()) {
                dimension::DimensionCreator creator;
                creator.setDimensionType(1);
                creator.setEnableDir({osg::Vec3f(1, 0, 0), osg::Vec3f(0, 0, 1)});
                creator.setMinValueDimension(10.0f);
                std::vector<osg::ref_ptr<osg::Node>> children;
                for (unsigned i = 0; i < cupboard->getNumChildren(); ++i)
                    children.emplace_back(cupboard->getChild(i));
                for (const osg::ref_ptr<osg::Node> &child : children)
                    creator.createInGroup(child.get());
            }
        } else {
            viewer->showUnitDimension();
        }
        shown = std::max(shown, clock.elapsed());
        state.PauseTiming();
        viewer->removeUnitDimension();
        state.ResumeTiming();
    }
    state.counters["show_ms"] = double(shown);
    viewer->setSceneData(nullptr);
}
BENCHMARK(BM_LargeUnitDimensions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
