// The pickers and placement tools driven through the view widget under Xvfb: Qt presses,
// moves and keys at projected points of the small cabinet with a drawer front and a
// hardware item whose model the test writes; results checked on the viewer, the
// callbacks and the drawn pixels.

#include "ViewTestSupport.h"

#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "view/ModifyNodeHandler.h"
#include "view/MouseTrackTextHandler.h"
#include "view/PickHandler.h"
#include "view/PickNodeHandler.h"

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <QTest>

using namespace viewtest;

namespace {

// Counts its runs, keeps the last object handed over, answers as told and passes the call on.
class CountingCallback : public osg::Callback
{
public:
    explicit CountingCallback(bool answer = true)
        : answer(answer)
    {
    }
    bool run(osg::Object *object, osg::Object *data) override
    {
        ++runs;
        last = data;
        traverse(object, data);
        return answer;
    }
    int runs = 0;
    osg::ref_ptr<osg::Object> last;
    bool answer;
};

osg::ref_ptr<Panel> drawerFront()
{
    osg::ref_ptr<Panel> front = new Panel;
    ParamData *data = front->getorCreateParamData();
    data->setName("抽屉面");
    data->setProperty("direction", std::string("Y"));
    data->setProperty("pos_x", std::string("18"));
    data->setProperty("pos_y", std::string("-18"));
    data->setProperty("pos_z", std::string("30"));
    data->setProperty("width", std::string("564"));
    data->setProperty("depth", std::string("18"));
    data->setProperty("height", std::string("300"));
    front->rebuild();
    front->setName("抽屉面");
    return front;
}

// A box model written where the hardware item reads it.
osg::ref_ptr<Ironware> hardware()
{
    const QString folder = qEnvironmentVariable("VELMOR_HOME") + "/data/model";
    QDir().mkpath(folder);
    osg::ref_ptr<osg::Geode> model = new osg::Geode;
    model->addDrawable(new osg::ShapeDrawable(new osg::Box({0.5f, 0.5f, 0.5f}, 1.0f)));
    const bool written = osgDB::writeNodeFile(*model, (folder + "/拉篮.osgt").toUtf8().toStdString());
    if (!written)
        qWarning("the hardware model was not written");
    osg::ref_ptr<Ironware> item = new Ironware;
    ParamData *data = item->getorCreateParamData();
    data->setName("拉篮");
    data->setProperty("modelFile", std::string("data\\model\\拉篮.osgt"));
    data->setProperty("IronwareType", std::string("Basket"));
    data->setProperty("pos_x", std::string("260"));
    data->setProperty("pos_y", std::string("60"));
    data->setProperty("pos_z", std::string("369"));
    data->setProperty("width", std::string("80"));
    data->setProperty("depth", std::string("80"));
    data->setProperty("height", std::string("80"));
    item->rebuild();
    item->setName("拉篮");
    return item;
}

struct Design
{
    osg::ref_ptr<Cupboard> cabinet;
    osg::ref_ptr<osg::Group> root;
    osg::ref_ptr<Drawer> drawer;
    osg::ref_ptr<Ironware> item;
};

Design design()
{
    Design d;
    d.cabinet = velmor::test::smallCabinet(false);
    d.drawer = new Drawer;
    d.drawer->setName("抽屉");
    d.drawer->addChild(drawerFront().get());
    d.cabinet->addChild(d.drawer.get());
    d.item = hardware();
    d.cabinet->addChild(d.item.get());
    d.root = velmor::test::sceneOf(d.cabinet.get());
    return d;
}

// A widget showing the design from the front, shown and drawn once.
struct Window
{
    Design d = design();
    SceneViewWidget widget;
    SceneViewer &viewer = *widget.viewer();
    bool exposed = false;

    Window()
    {
        widget.resize(kWidth, kHeight);
        viewer.setSceneData(d.root.get());
        frontView(viewer);
        widget.show();
        exposed = QTest::qWaitForWindowExposed(&widget);
        frame();
    }
    // Draws a frame: the viewer takes the queued input first.
    QImage frame() { return widget.grabFramebuffer(); }
    QPoint at(const osg::Vec3d &world) { return pixelOf(viewer, world, widget.height()); }
    // Sent to the widget at once (QTest's move warps the X pointer, which arrives late).
    void sendMove(const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(&widget, &event);
    }
    void click(const osg::Vec3d &world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        sendMove(at(world), Qt::NoButton, modifiers);
        QTest::mouseClick(&widget, Qt::LeftButton, modifiers, at(world));
        frame();
    }
    void doubleClick(const osg::Vec3d &world)
    {
        // As a user's double click arrives: press, release, double click, release.
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at(world));
        QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, at(world));
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at(world));
        frame();
    }
    void drag(const osg::Vec3d &from, const osg::Vec3d &to)
    {
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at(from));
        frame();
        sendMove(at(to), Qt::LeftButton);
        frame();
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at(to));
        frame();
    }
    void move(const osg::Vec3d &world)
    {
        sendMove(at(world));
        frame();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&widget, key, modifiers);
        frame();
    }
    QStringList selection() const
    {
        QStringList names;
        for (const osg::ref_ptr<osg::Node> &node : viewer.getSelectedNodeList())
            names << QString::fromStdString(node->getName().empty() ? node->className() : node->getName());
        return names;
    }
};

// Points of the front view.
const osg::Vec3d kSide(9, 0, 560);           // the left side's front edge, above the drawer
const osg::Vec3d kShelf(150, 20, 360);       // the shelf's front edge, behind the cabinet's box
const osg::Vec3d kItem(300, 60, 409);        // the hardware item's front
const osg::Vec3d kInside(450, 200, 560);     // the empty upper bay: only the invisible box
const osg::Vec3d kOutside(-300, 0, 360);     // beside the cabinet
const osg::Vec3d kDrawer(300, -18, 180);     // the drawer's front panel

int countYellow(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.rect().contains(x, y) && yellowish(image.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace

class TestPickHandlers : public QObject
{
    Q_OBJECT

private slots:
    void nodePicking_data();
    void nodePicking();
    void altFaceMode();

    void faceCountAndUnpick();
    void refusedPickDragAndKeys();
    void pickCounts();
    void firstVisibleHit();
    void hoverHighlight();

    void trackTextFormats_data();
    void trackTextFormats();
    void trackTextOverlay();

    void placement();
};

void TestPickHandlers::nodePicking_data()
{
    // Steps: "click X", "ctrl X", "double X", "drag X Y", X one of side, shelf, item,
    // inside, outside, drawer; the selection's names afterwards and the callback counts.
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("cabinetCalls");
    QTest::addColumn<int>("partCalls");
    const int cst = SelectModel::CST, part = SelectModel::PART, iron = SelectModel::IRONWARE;
    QTest::newRow("cabinet: a side") << cst << "click side" << QStringList("柜1") << 1 << 0;
    QTest::newRow("cabinet: the empty inside, through the box") << cst << "click inside" << QStringList("柜1") << 1 << 0;
    QTest::newRow("cabinet: the drawer's panel behind the box") << cst << "click drawer" << QStringList("抽屉") << 1 << 0;
    QTest::newRow("cabinet: empty space clears") << cst << "click side;click outside" << QStringList() << 2 << 0;
    QTest::newRow("cabinet: empty space with Ctrl keeps") << cst << "click side;ctrl outside" << QStringList("柜1") << 2
                                                            << 0;
    QTest::newRow("part: a side") << part << "click side" << QStringList("左侧板") << 0 << 1;
    QTest::newRow("part: the shelf behind the box") << part << "click shelf" << QStringList("层板") << 0 << 1;
    QTest::newRow("part: the hardware item") << part << "click item" << QStringList("拉篮") << 0 << 1;
    QTest::newRow("part: Ctrl adds a panel") << part << "click side;ctrl shelf" << QStringList({"左侧板", "层板"}) << 0
                                             << 2;
    QTest::newRow("part: Ctrl refuses another class") << part << "click side;ctrl item" << QStringList("左侧板") << 0
                                                      << 1;
    QTest::newRow("part: Ctrl removes") << part << "click side;ctrl shelf;ctrl side" << QStringList("层板") << 0 << 2;
    QTest::newRow("part: empty space clears") << part << "click side;click outside" << QStringList() << 0 << 2;
    QTest::newRow("hardware: the item") << iron << "click item" << QStringList("拉篮") << 0 << 0;
    QTest::newRow("hardware: a panel is none") << iron << "click item;click side" << QStringList() << 0 << 0;
    QTest::newRow("double click and its release") << part << "click side;double shelf" << QStringList() << 0 << 2;
    QTest::newRow("the click after a double click") << part << "double shelf;click side" << QStringList("左侧板") << 0
                                                    << 2;
    QTest::newRow("a drag ending on the cabinet") << cst << "drag outside side" << QStringList() << 0 << 0;
}

void TestPickHandlers::nodePicking()
{
    QFETCH(int, model);
    QFETCH(QString, steps);
    QFETCH(QStringList, selected);
    QFETCH(int, cabinetCalls);
    QFETCH(int, partCalls);
    Window w;
    osg::ref_ptr<PickNodeHandler> picker = new PickNodeHandler;
    QCOMPARE(picker->getPickType(), int(PickHandler::NODE));
    w.viewer.addEventHandler(picker.get());
    w.viewer.setSelectModel(SelectModel::_from_integral(model));
    int cabinet = 0, parts = 0;
    w.viewer.setChangeCurrCst([&] { ++cabinet; });
    w.viewer.setChangeCurrPart([&] { ++parts; });

    const QMap<QString, osg::Vec3d> points = {{"side", kSide},       {"shelf", kShelf},     {"item", kItem},
                                              {"inside", kInside},   {"outside", kOutside}, {"drawer", kDrawer}};
    for (const QString &step : steps.split(';')) {
        const QStringList words = step.split(' ');
        if (words[0] == "click")
            w.click(points[words[1]]);
        else if (words[0] == "ctrl")
            w.click(points[words[1]], Qt::ControlModifier);
        else if (words[0] == "double")
            w.doubleClick(points[words[1]]);
        else if (words[0] == "drag")
            w.drag(points[words[1]], points[words[2]]);
    }
    QCOMPARE(w.selection(), selected);
    QCOMPARE(cabinet, cabinetCalls);
    QCOMPARE(parts, partCalls);
    // The picker never runs the picking callbacks.
    QVERIFY(picker->getPickNodes().empty());
}

void TestPickHandlers::altFaceMode()
{
    Window w;
    osg::ref_ptr<PickNodeHandler> picker = new PickNodeHandler;
    w.viewer.addEventHandler(picker.get());
    const QPoint side = w.at(kShelf);
    const QRect around(side - QPoint(3, 1), side + QPoint(3, 1));
    QCOMPARE(countYellow(w.frame(), around), 0);

    w.move(kShelf);
    QTest::keyPress(&w.widget, Qt::Key_Alt, Qt::AltModifier);
    QCOMPARE(countYellow(w.frame(), around), around.width() * around.height());
    QCOMPARE(picker->getPickType(), int(PickHandler::FACE));

    QTest::mouseClick(&w.widget, Qt::LeftButton, Qt::AltModifier, side);
    w.frame();
    QCOMPARE(w.viewer.getSelectedNodeList().size(), size_t(1));
    osg::ref_ptr<osg::Node> copy = w.viewer.getSelectedNodeList().front();
    QVERIFY(dynamic_cast<osg::Geometry *>(copy.get()));
    QCOMPARE(copy->getParent(0), static_cast<osg::Group *>(w.d.cabinet->getPanelByName("层板")));
    // Alt let go: node mode again at the next move; the selected copy stays.
    QTest::keyRelease(&w.widget, Qt::Key_Alt, Qt::AltModifier);
    w.move(kShelf);
    QCOMPARE(picker->getPickType(), int(PickHandler::NODE));
    QVERIFY(countYellow(w.frame(), around) > 0);

    // Clearing the selection takes the copy out of the design.
    w.viewer.clearSelectedNodeList();
    QCOMPARE(copy->getNumParents(), 0u);
    QCOMPARE(countYellow(w.frame(), around), 0);
}

void TestPickHandlers::faceCountAndUnpick()
{
    Window w;
    osg::ref_ptr<CountingCallback> accept = new CountingCallback, cancel = new CountingCallback;
    osg::ref_ptr<CountingCallback> pick = new CountingCallback, unpick = new CountingCallback;
    osg::ref_ptr<PickHandler> picker = new PickHandler(2, PickHandler::FACE, accept.get(), cancel.get());
    picker->setOrAddPickCallBack(pick.get());
    picker->setOrAddUnPickCallBack(unpick.get());
    w.viewer.addEventHandler(picker.get());

    // A face, then the same face again: picked, then unpicked with its copy.
    w.click(kSide);
    QCOMPARE(pick->runs, 1);
    QCOMPARE(picker->getPickfaces().size(), size_t(1));
    osg::ref_ptr<osg::Geometry> first = picker->getPickfaces().front();
    w.click(kSide);
    QCOMPARE(unpick->runs, 1);
    QCOMPARE(unpick->last.get(), static_cast<osg::Object *>(first.get()));
    QCOMPARE(first->getNumParents(), 0u);
    QVERIFY(picker->getPickfaces().empty());
    QCOMPARE(accept->runs, 0);

    // Two different faces: two pick calls, one acceptance, nothing left behind.
    w.click(kSide);
    w.click(kShelf);
    QCOMPARE(pick->runs, 3);
    QCOMPARE(accept->runs, 1);
    QVERIFY(!accept->last);
    QVERIFY(picker->getPickfaces().empty());
    QVERIFY(picker->getEnable());
    QCOMPARE(countYellow(w.frame(), QRect(w.at(kSide) - QPoint(2, 2), QSize(5, 5))), 0);
}

void TestPickHandlers::refusedPickDragAndKeys()
{
    Window w;
    osg::ref_ptr<CountingCallback> accept = new CountingCallback, cancel = new CountingCallback;
    osg::ref_ptr<CountingCallback> refuse = new CountingCallback(false);
    osg::ref_ptr<PickHandler> picker = new PickHandler(1, PickHandler::FACE, accept.get(), cancel.get());
    picker->setOrAddPickCallBack(refuse.get());
    w.viewer.addEventHandler(picker.get());

    w.click(kSide);
    QCOMPARE(refuse->runs, 1);
    QVERIFY(picker->getPickfaces().empty());
    QCOMPARE(accept->runs, 0);
    // The refused copy leaves the panel at the next hover.
    w.move(kOutside);
    Panel *side = w.d.cabinet->getPanelByName("左侧板");
    for (unsigned i = 0; i < side->getNumChildren(); ++i)
        QVERIFY(!dynamic_cast<osg::Geometry *>(side->getChild(i)));

    // A drag ending on a face picks nothing.
    w.drag(kOutside, kSide);
    QCOMPARE(refuse->runs, 1);

    // A right click cancels and disables, keeping the callbacks.
    QTest::mouseClick(&w.widget, Qt::RightButton, Qt::NoModifier, w.at(kSide));
    w.frame();
    QCOMPARE(cancel->runs, 1);
    QVERIFY(!picker->getEnable());
    QCOMPARE(picker->getCancelCallBack(), static_cast<osg::Callback *>(cancel.get()));

    // Escape cancels, releases the callbacks and disables.
    picker->setEnable(true);
    w.key(Qt::Key_Escape);
    QCOMPARE(cancel->runs, 2);
    QVERIFY(!picker->getEnable());
    QVERIFY(!picker->getCancelCallBack() && !picker->getAcceptCallBack() && !picker->getPickCallBack());

    // Return accepts and releases the callbacks; the handler runs on.
    picker->reset(1, PickHandler::FACE);
    picker->setOrAddAcceptCallBack(accept.get());
    w.key(Qt::Key_Return);
    QCOMPARE(accept->runs, 1);
    QVERIFY(picker->getEnable());
    QVERIFY(!picker->getAcceptCallBack());
}

void TestPickHandlers::pickCounts()
{
    osg::ref_ptr<PickHandler> faces = new PickHandler(3, PickHandler::FACE, nullptr, nullptr);
    QCOMPARE(faces->getPickCount(PickHandler::FACE), 3u);
    osg::ref_ptr<PickHandler> both = new PickHandler(3, PickHandler::PickType(6), nullptr, nullptr);
    QCOMPARE(both->getPickCount(PickHandler::FACE), 0u);
    QCOMPARE(both->getPickCount(PickHandler::NODE), 0u);
    QCOMPARE(both->getPickCount(PickHandler::PickType(6)), 3u);
    both->setPickCount(2, PickHandler::NODE);
    QCOMPARE(both->getPickCount(PickHandler::NODE), 2u);

    // Callbacks chain: the second runs when the first passes the call on.
    osg::ref_ptr<CountingCallback> a = new CountingCallback, b = new CountingCallback;
    faces->setOrAddAcceptCallBack(a.get());
    faces->setOrAddAcceptCallBack(b.get());
    faces->call(faces->getAcceptCallBack());
    QCOMPARE(a->runs, 1);
    QCOMPARE(b->runs, 1);
    QCOMPARE(faces->clear(), 1u + 4u);
    QVERIFY(!faces->getAcceptCallBack());
}

void TestPickHandlers::firstVisibleHit()
{
    Window w;
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    w.viewer.addEventHandler(probe.get());
    w.click(kShelf);
    const ProbeHandler::Seen down = probe->last("LeftDown");
    osgUtil::LineSegmentIntersector::Intersections all;
    QVERIFY(w.viewer.computeIntersections(down.x, down.y, all, ~0u));
    // The cabinet's invisible box is nearer than the shelf.
    bool boxFirst = false;
    for (osg::Node *node : all.begin()->nodePath)
        boxFirst = boxFirst || node->getName() == "hide_box";
    QVERIFY(boxFirst);
    osgUtil::LineSegmentIntersector::Intersection hit;
    QVERIFY(PickHandler::GetFristIntersection(&w.viewer, down.x, down.y, hit));
    Panel *shelf = w.d.cabinet->getPanelByName("层板");
    QVERIFY(std::find(hit.nodePath.begin(), hit.nodePath.end(), shelf) != hit.nodePath.end());
    // Only the box under the pointer: no hit, the given one untouched.
    const ProbeHandler::Seen inside = (w.click(kInside), probe->last("LeftDown"));
    QVERIFY(!PickHandler::GetFristIntersection(&w.viewer, inside.x, inside.y, hit));
    QVERIFY(std::find(hit.nodePath.begin(), hit.nodePath.end(), shelf) != hit.nodePath.end());
}

void TestPickHandlers::hoverHighlight()
{
    Window w;
    osg::ref_ptr<PickHandler> picker = new PickHandler;
    w.viewer.addEventHandler(picker.get());
    const QPoint side = w.at(kSide);
    const QRect around(side - QPoint(0, 3), QSize(1, 7));
    const QImage before = w.frame();
    QCOMPARE(countYellow(before, around), 0);
    w.move(kSide);
    QCOMPARE(countYellow(w.frame(), around), around.width() * around.height());
    w.move(kOutside);
    QCOMPARE(countYellow(w.frame(), around), 0);
    QCOMPARE(picker->clearPicks(), 1u);
}

void TestPickHandlers::trackTextFormats_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("3") << 3.0f << "3";
    QTest::newRow("3.25") << 3.25f << "3.25";
    QTest::newRow("3.5") << 3.5f << "3.50";
    QTest::newRow("-0.004") << -0.004f << "-0";
    QTest::newRow("1200.5") << 1200.5f << "1200.50";
}

void TestPickHandlers::trackTextFormats()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    osg::ref_ptr<MouseTrackTextHandler> tracker = new MouseTrackTextHandler;
    tracker->setText(value);
    QCOMPARE(QString::fromStdString(tracker->getText()), text);
    tracker->setText(int(value));
    QCOMPARE(QString::fromStdString(tracker->getText()), QString::number(int(value)));
}

void TestPickHandlers::trackTextOverlay()
{
    Window w;
    osg::ref_ptr<MouseTrackTextHandler> tracker = new MouseTrackTextHandler;
    tracker->setText(std::string("距离为：450"));
    w.viewer.addEventHandler(tracker.get());
    const QImage before = w.frame();
    const osg::Vec3d pointer(-150, 0, 600); // over the background, left of the cabinet
    w.move(pointer);
    osgText::TextBase *node = tracker->getDisplayTextNode();
    QVERIFY(node);
    QCOMPARE(node->getNodeMask(), ~0u);
    const osg::Vec3d window = project(w.viewer, pointer);
    QVERIFY(std::fabs(node->getPosition().x() - (std::floor(window.x()) + 10)) <= 1.0f);
    QVERIFY(std::fabs(node->getPosition().y() - (std::floor(window.y()) - 10)) <= 1.5f);
    // The Chinese text draws to the right of and below the pointer, nowhere above it.
    const QImage shown = w.frame();
    const QPoint at = w.at(pointer);
    int changed = 0, above = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            if (nearColour(shown.pixel(x, y), before.pixel(x, y), 20))
                continue;
            if (x >= at.x() + 8 && y >= at.y() + 8)
                ++changed;
            else if (y < at.y() - 2)
                ++above;
        }
    QVERIFY2(changed > 100, qPrintable(QString::number(changed)));
    QCOMPARE(above, 0);

    // One overlay camera, detached and attached again.
    osg::Camera *main = w.viewer.getCamera();
    auto overlays = [main] {
        std::vector<osg::Camera *> cameras;
        for (unsigned i = 0; i < main->getNumChildren(); ++i)
            if (auto *camera = dynamic_cast<osg::Camera *>(main->getChild(i)))
                cameras.push_back(camera);
        return cameras;
    };
    QCOMPARE(overlays().size(), size_t(1));
    osg::ref_ptr<osg::Node> overlay = overlays().front();
    tracker->showText(false);
    QVERIFY(overlays().empty());
    tracker->showText(true);
    // Outside an event the view is not known: the overlay returns with the next move.
    w.move(pointer);
    QCOMPARE(overlays().size(), size_t(1));
    QCOMPARE(static_cast<osg::Node *>(overlays().front()), overlay.get());

    // An empty text hides the node, a later one shows it.
    tracker->reset();
    QVERIFY(tracker->getEnable());
    QCOMPARE(node->getNodeMask(), 0u);
    tracker->reset("3.50");
    QCOMPARE(node->getNodeMask(), ~0u);

    // After a resize the overlay follows the new window at the next move.
    w.widget.resize(400, 200);
    frontView(w.viewer, 400, 200);
    w.frame();
    w.move(pointer);
    auto *camera = dynamic_cast<osg::Camera *>(overlay.get());
    QVERIFY(camera);
    QVERIFY(camera->getProjectionMatrix() == osg::Matrixd::ortho2D(0, 400, 0, 200));
}

void TestPickHandlers::placement()
{
    Window w;
    osg::ref_ptr<ModifyNodeHandler> mover = new ModifyNodeHandler;
    osg::ref_ptr<ProbeHandler> after = new ProbeHandler;
    w.viewer.addEventHandler(mover.get());
    w.viewer.addEventHandler(after.get());
    QCOMPARE(+mover->getCstPA(), +CstPosAline::PA_NULL);
    int pastes = 0, moves = 0;
    SceneViewer *pastedViewer = nullptr;
    osg::Object *pastedPanel = nullptr;
    mover->setPasteCupboardCall([&](SceneViewer *viewer, osg::Object *panel) {
        ++pastes;
        pastedViewer = viewer;
        pastedPanel = panel;
    });
    mover->setMoveCupboardCall([&](SceneViewer *, osg::Object *) { ++moves; });
    Panel *shelf = w.d.cabinet->getPanelByName("层板");
    Panel *side = w.d.cabinet->getPanelByName("左侧板");
    const QRect shelfEdge(w.at(kShelf) - QPoint(3, 3), QSize(7, 7));

    // Idle: nothing outlined.
    w.move(kShelf);
    QCOMPARE(countYellow(w.frame(), shelfEdge), 0);

    // Armed without an operator: outlined, but a click places nothing.
    mover->setCstPA(CstPosAline::Copy);
    w.move(kShelf);
    QVERIFY(countYellow(w.frame(), shelfEdge) > 0);
    w.click(kShelf);
    QCOMPARE(pastes, 0);
    QCOMPARE(+mover->getCstPA(), +CstPosAline::Copy);
    QCOMPARE(after->count("LeftUp"), 1); // not consumed

    // A drag ending on the shelf places nothing.
    mover->setOperatorCupboard(w.d.cabinet.get());
    QCOMPARE(mover->getOperatorCupboard(), w.d.cabinet.get());
    w.drag(kOutside, kShelf);
    QCOMPARE(pastes, 0);

    // A selected panel is no target: the previous outline stays.
    w.viewer.setCurrNode(side, false);
    w.move(kSide);
    QVERIFY(countYellow(w.frame(), shelfEdge) > 0);

    // The click on the shelf: one paste with the viewer and the shelf, then disarmed.
    w.click(kShelf);
    QCOMPARE(pastes, 1);
    QCOMPARE(moves, 0);
    QCOMPARE(pastedViewer, &w.viewer);
    QCOMPARE(pastedPanel, static_cast<osg::Object *>(shelf));
    QCOMPARE(+mover->getCstPA(), +CstPosAline::PA_NULL);
    QCOMPARE(countYellow(w.frame(), shelfEdge), 0);

    // Moving: the move callback; Escape disarms and is not consumed.
    mover->setCstPA(CstPosAline::Pos_Offset);
    w.move(kShelf);
    w.key(Qt::Key_Escape);
    QCOMPARE(+mover->getCstPA(), +CstPosAline::PA_NULL);
    QCOMPARE(countYellow(w.frame(), shelfEdge), 0);
    QCOMPARE(after->count("KeyDown"), 1);
    mover->setCstPA(CstPosAline::Pos_Offset);
    w.click(kShelf);
    QCOMPARE(moves, 1);
    mover->reset();
    QVERIFY(!mover->getOperatorNode());
}

int main(int argc, char **argv)
{
    // Under Xvfb the offscreen platform has no GL: draw into an X window.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestPickHandlers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pickhandlers.moc"
