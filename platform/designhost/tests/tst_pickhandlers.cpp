// The pickers and placement tools driven through the view widget under Xvfb: Qt presses,
// moves and keys at projected points of the small cabinet with a drawer front and a
// hardware item whose model the test writes; results checked on the viewer, the
// callbacks and the drawn pixels.

#include "ViewTestSupport.h"

#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "view/AutoPickSpaceHandler.h"
#include "view/CustomAcceptCall.h"
#include "view/CustomPickSpaceHandler.h"
#include "view/DefualtCanelCall.h"
#include "view/InnnerBoundingFrame.h"
#include "view/ModifyNodeHandler.h"
#include "view/MouseTrackTextHandler.h"
#include "view/PickHandler.h"
#include "view/PickNodeHandler.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <QTest>

#include <typeinfo>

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

// A front of 300 high at y -18..0, z 30..330.
osg::ref_ptr<Panel> drawerFront(const std::string &name = "抽屉面", const std::string &x = "18",
                                const std::string &width = "564")
{
    osg::ref_ptr<Panel> front = new Panel;
    ParamData *data = front->getorCreateParamData();
    data->setName(name);
    data->setProperty("direction", std::string("Y"));
    data->setProperty("pos_x", x);
    data->setProperty("pos_y", std::string("-18"));
    data->setProperty("pos_z", std::string("30"));
    data->setProperty("width", width);
    data->setProperty("depth", std::string("18"));
    data->setProperty("height", std::string("300"));
    front->rebuild();
    front->setName(name);
    return front;
}

// A box model written where the hardware item reads it; 80 on every side from its place.
osg::ref_ptr<Ironware> hardware(const osg::Vec3f &place = {260, 60, 369})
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
    data->setProperty("pos_x", place.x());
    data->setProperty("pos_y", place.y());
    data->setProperty("pos_z", place.z());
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

// The shelved cabinet "柜2" (y -400..0), and beside it, outside its invisible box, a
// panel "外板" (x -400..-100, y -18..0, z 30..330) with a hardware item before it
// (x -290..-210, y -120..-40, z 100..180).
Design spaceDesign()
{
    Design d;
    d.cabinet = velmor::test::shelvedCabinet();
    d.cabinet->addChild(drawerFront("外板", "-400", "300").get());
    d.item = hardware({-290, -120, 100});
    d.cabinet->addChild(d.item.get());
    d.root = velmor::test::sceneOf(d.cabinet.get());
    return d;
}

// A widget showing the design from the front, shown and drawn once.
struct Window
{
    Design d;
    SceneViewWidget widget;
    SceneViewer &viewer = *widget.viewer();
    bool exposed = false;

    explicit Window(Design made = design())
        : d(std::move(made))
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


// The automatic space picker with its search state in view.
class OpenSpacePicker : public AutoPickSpaceHandler
{
public:
    osg::Vec3f seed() const { return m_seed; }
    Cupboard *cabinet() const
    {
        osg::ref_ptr<Cupboard> cabinet;
        m_cabinet.lock(cabinet);
        return cabinet.get();
    }
    void place(const osg::Vec3f &seed, const osg::BoundingBox &bounds)
    {
        m_seed = seed;
        m_cabinetBounds = bounds;
    }
};

osg::Vec3f vec(const QVector3D &v)
{
    return osg::Vec3f(v.x(), v.y(), v.z());
}

QString boxText(const osg::BoundingBox &box)
{
    if (!box.valid())
        return "invalid";
    return QString("(%1 %2 %3)-(%4 %5 %6)")
        .arg(box.xMin())
        .arg(box.yMin())
        .arg(box.zMin())
        .arg(box.xMax())
        .arg(box.yMax())
        .arg(box.zMax());
}

bool sameBox(const osg::BoundingBox &box, const osg::Vec3f &min, const osg::Vec3f &max, float tolerance = 0.01f)
{
    return box.valid() && (box._min - min).length() <= tolerance && (box._max - max).length() <= tolerance;
}

// The world point where the view's ray through a window point meets the named node.
bool hitOn(SceneViewer &viewer, float x, float y, const std::string &name, osg::Vec3d &point)
{
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!viewer.computeIntersections(x, y, hits, ~0u))
        return false;
    for (const auto &hit : hits)
        for (const osg::Node *node : hit.nodePath)
            if (node->getName() == name) {
                point = hit.getWorldIntersectPoint();
                return true;
            }
    return false;
}

// A view from inside the middle bay of the shelved cabinet along an axis.
void lookFromMiddleBay(SceneViewer &viewer, const osg::Vec3d &direction)
{
    const osg::Vec3d eye(300, -200, 677);
    const osg::Vec3d up = direction.z() != 0 ? osg::Vec3d(0, 1, 0) : osg::Vec3d(0, 0, 1);
    viewer.getCamera()->setViewMatrixAsLookAt(eye, eye + direction, up);
}

template <class Handler>
std::vector<Handler *> handlersOfType(SceneViewer &viewer)
{
    std::vector<Handler *> found;
    for (const osg::ref_ptr<osgGA::EventHandler> &handler : viewer.getEventHandlers())
        if (typeid(*handler) == typeid(Handler))
            found.push_back(static_cast<Handler *>(handler.get()));
    return found;
}

// Points of the shelved cabinet's front view.
const osg::Vec3d kLowerBack(300, -18, 430);    // the back panel under the first shelf
const osg::Vec3d kMiddleBack(300, -18, 680);   // the back panel between the shelves
const osg::Vec3d kMiddleFrame(450, -100, 700); // inside the space between the shelves
const osg::Vec3d kSideEdge(9, -400, 677);      // the left side's front edge beside the middle bay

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

    void autoSpace_data();
    void autoSpace();
    void innerBox_data();
    void innerBox();
    void autoSpaceClicks();
    void customSpace();
    void defaultCancel_data();
    void defaultCancel();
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

void TestPickHandlers::autoSpace_data()
{
    // A double click at the point; the panel the seed is placed before and how far; the
    // frame made, if any.
    QTest::addColumn<QVector3D>("click");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<double>("step");
    QTest::addColumn<QVector3D>("min");
    QTest::addColumn<QVector3D>("max");
    // The ray passes the cabinet's box once and stops on the back panel (y -18); the
    // first shelf's front edge (y -380) is the nearest corner before the seed.
    QTest::newRow("through the front opening onto the back, lower bay")
        << QVector3D(300, -18, 430) << "背板" << 20.0 << QVector3D(18, -380, 18) << QVector3D(582, -18, 518);
    QTest::newRow("between the two shelves")
        << QVector3D(300, -18, 680) << "背板" << 20.0 << QVector3D(18, -380, 536) << QVector3D(582, -18, 818);
    QTest::newRow("between the upper shelf and the top")
        << QVector3D(450, -18, 960) << "背板" << 20.0 << QVector3D(18, -380, 836) << QVector3D(582, -18, 1082);
    // A panel outside the cabinet's box is hit before the cabinet was walked: no cabinet.
    QTest::newRow("a panel nearest") << QVector3D(-150, -18, 200) << "" << 0.0 << QVector3D() << QVector3D();
    QTest::newRow("nothing under the pointer") << QVector3D(-300, 0, 360) << "" << 0.0 << QVector3D() << QVector3D();
    // The item's path holds the cabinet and its box is not on the way: the seed is 2
    // before the panel, the space the one between item and panel.
    QTest::newRow("hardware first, then a panel")
        << QVector3D(-250, -120, 140) << "外板" << 2.0 << QVector3D(-290, -40, 100) << QVector3D(-210, -18, 180);
}

void TestPickHandlers::autoSpace()
{
    QFETCH(QVector3D, click);
    QFETCH(QString, panel);
    QFETCH(double, step);
    QFETCH(QVector3D, min);
    QFETCH(QVector3D, max);
    Window w(spaceDesign());
    osg::ref_ptr<OpenSpacePicker> picker = new OpenSpacePicker;
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    w.viewer.addEventHandler(picker.get());
    w.viewer.addEventHandler(probe.get());
    QCOMPARE(picker->getModeType(), AutoPickSpaceHandler::AUTO_SPACE);

    w.doubleClick(osg::Vec3d(click.x(), click.y(), click.z()));
    QCOMPARE(probe->count("Double"), 1);
    const ProbeHandler::Seen dbl = probe->last("Double");
    InnnerBoundingFrame *frame = w.viewer.getInnnerBoundingFrame();
    QCOMPARE(dbl.handled, frame != nullptr);
    if (panel.isEmpty()) {
        QVERIFY(!frame);
        QVERIFY(!picker->cabinet());
        return;
    }
    QCOMPARE(picker->cabinet(), w.d.cabinet.get());
    osg::Vec3d hit;
    QVERIFY(hitOn(w.viewer, dbl.x, dbl.y, panel.toStdString(), hit));
    const osg::Vec3d eye = osg::Matrixd::inverse(w.viewer.getCamera()->getViewMatrix()).getTrans();
    osg::Vec3d towardsEye = eye - hit;
    towardsEye.normalize();
    const osg::Vec3d seed = hit + towardsEye * step;
    QVERIFY2((osg::Vec3d(picker->seed()) - seed).length() < 1e-3,
             qPrintable(QString("%1 %2 %3").arg(picker->seed().x()).arg(picker->seed().y()).arg(picker->seed().z())));
    QVERIFY(frame);
    QVERIFY2(sameBox(frame->getBoundingBox(), vec(min), vec(max)), qPrintable(boxText(frame->getBoundingBox())));
    QCOMPARE(frame->getParent(0), static_cast<osg::Group *>(w.d.cabinet.get()));
    // The release that ends the double click lies on the frame: kept, not consumed.
    QCOMPARE(probe->last("LeftUp").handled, false);
}

void TestPickHandlers::innerBox_data()
{
    // Cabinet bounds (0 0 0)-(600 400 720) unless none; the seed, range points and box.
    QTest::addColumn<bool>("bounds");
    QTest::addColumn<QVector3D>("seed");
    QTest::addColumn<QVector<QVector3D>>("points");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVector3D>("min");
    QTest::addColumn<QVector3D>("max");
    const QVector<QVector3D> none;
    QTest::newRow("inside, no points: the cabinet's bounds")
        << true << QVector3D(300, 200, 360) << none << true << QVector3D(0, 0, 0) << QVector3D(600, 400, 720);
    // A point level with the seed is ahead in no other direction.
    QTest::newRow("points ahead before the corners")
        << true << QVector3D(300, 200, 360) << QVector<QVector3D>{{450, 200, 360}, {150, 200, 360}, {300, 200, 500}}
        << true << QVector3D(150, 0, 0) << QVector3D(450, 400, 500);
    // Behind the seed along +x, ahead along -x.
    QTest::newRow("a point limits only where it lies ahead")
        << true << QVector3D(300, 200, 360) << QVector<QVector3D>{{100, 200, 360}} << true << QVector3D(100, 0, 0)
        << QVector3D(600, 400, 720);
    QTest::newRow("outside beyond +x: no box") << true << QVector3D(700, 200, 360) << none << false << QVector3D()
                                               << QVector3D();
    QTest::newRow("outside beyond +y: the x directions only")
        << true << QVector3D(300, 500, 360) << none << true << QVector3D(0, 500, 360) << QVector3D(600, 500, 360);
    QTest::newRow("outside below: the lower face through the seed")
        << true << QVector3D(300, 200, -50) << none << true << QVector3D(0, 0, -50) << QVector3D(600, 400, 0);
    QTest::newRow("no bounds, no points") << false << QVector3D(300, 200, 360) << none << false << QVector3D()
                                          << QVector3D();
}

void TestPickHandlers::innerBox()
{
    QFETCH(bool, bounds);
    QFETCH(QVector3D, seed);
    QFETCH(QVector<QVector3D>, points);
    QFETCH(bool, valid);
    QFETCH(QVector3D, min);
    QFETCH(QVector3D, max);
    osg::ref_ptr<OpenSpacePicker> picker = new OpenSpacePicker;
    picker->place(vec(seed), bounds ? osg::BoundingBox(0, 0, 0, 600, 400, 720) : osg::BoundingBox());
    std::vector<osg::Vec3f> range;
    for (const QVector3D &p : points)
        range.push_back(vec(p));
    const osg::BoundingBox box = picker->getInnerBox(range);
    QCOMPARE(box.valid(), valid);
    if (valid)
        QVERIFY2(sameBox(box, vec(min), vec(max), 1e-3f), qPrintable(boxText(box)));
}

void TestPickHandlers::autoSpaceClicks()
{
    Window w(spaceDesign());
    // Placed away from the origin: the boxes stay in the cabinet's own coordinates.
    const osg::Vec3d offset(1000, 500, 0);
    w.d.cabinet->setPosition(offset);
    w.viewer.getCamera()->setViewMatrixAsLookAt(osg::Vec3d(300, -2600, 360) + offset, osg::Vec3d(300, 0, 360) + offset,
                                                {0, 0, 1});
    w.frame();
    osg::ref_ptr<OpenSpacePicker> picker = new OpenSpacePicker;
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    w.viewer.addEventHandler(picker.get());
    w.viewer.addEventHandler(probe.get());
    int made = 0;
    osg::BoundingBox madeBox;
    w.viewer.setChangeInnerFrame([&] {
        // Told of removals as well.
        if (InnnerBoundingFrame *frame = w.viewer.getInnnerBoundingFrame()) {
            ++made;
            madeBox = frame->getBoundingBox();
        }
    });
    const osg::Vec3f middleMin(18, -380, 536), middleMax(582, -18, 818);

    // Without a frame a click is not consumed.
    w.click(kMiddleFrame + offset);
    QCOMPARE(probe->last("LeftUp").handled, false);

    w.doubleClick(kMiddleBack + offset);
    QCOMPARE(made, 1);
    QVERIFY(sameBox(madeBox, middleMin, middleMax));
    // On the frame: kept, not consumed; a drag ending anywhere likewise.
    w.click(kMiddleFrame + offset);
    QVERIFY(w.viewer.getInnnerBoundingFrame());
    QCOMPARE(probe->last("LeftUp").handled, false);
    w.drag(kOutside + offset, kOutside + offset + osg::Vec3d(0, 0, 100));
    QVERIFY(w.viewer.getInnnerBoundingFrame());
    QCOMPARE(probe->last("LeftUp").handled, false);
    // On a panel outside the frame, or on nothing: removed and consumed.
    w.click(kLowerBack + offset);
    QVERIFY(!w.viewer.getInnnerBoundingFrame());
    QCOMPARE(probe->last("LeftUp").handled, true);
    w.doubleClick(kMiddleBack + offset);
    w.click(kOutside + offset);
    QVERIFY(!w.viewer.getInnnerBoundingFrame());
    QCOMPARE(probe->last("LeftUp").handled, true);

    // Escape forgets the cabinet and the frame and lets the key pass.
    w.doubleClick(kMiddleBack + offset);
    QVERIFY(picker->cabinet());
    w.key(Qt::Key_Escape);
    QVERIFY(!w.viewer.getInnnerBoundingFrame());
    QVERIFY(!picker->cabinet());
    QCOMPARE(probe->last("KeyUp").handled, false);

    // Without the search the last seed stands in the cabinet's bounds alone.
    w.doubleClick(kMiddleBack + offset);
    const osg::Vec3f seed = picker->seed();
    picker->setModeType(AutoPickSpaceHandler::KEEP_SPACE);
    QCOMPARE(picker->getModeType(), AutoPickSpaceHandler::KEEP_SPACE);
    w.doubleClick(kLowerBack + offset);
    QCOMPARE(picker->seed(), seed);
    osg::ComputeBoundsVisitor bounds;
    for (unsigned i = 0; i < w.d.cabinet->getNumChildren(); ++i)
        if (w.d.cabinet->getChild(i) != w.viewer.getInnnerBoundingFrame())
            w.d.cabinet->getChild(i)->accept(bounds);
    QVERIFY2(sameBox(madeBox, bounds.getBoundingBox()._min, bounds.getBoundingBox()._max), qPrintable(boxText(madeBox)));
    QVERIFY(w.viewer.getInnnerBoundingFrame());
}

void TestPickHandlers::customSpace()
{
    Window w(spaceDesign());
    osg::ref_ptr<CustomPickSpaceHandler> picker = new CustomPickSpaceHandler;
    QCOMPARE(picker->getPickCount(PickHandler::FACE), 6u);
    QCOMPARE(picker->getPickType(), int(PickHandler::FACE));
    QVERIFY(!picker->getAcceptCallBack() && !picker->getCancelCallBack());
    picker->reset();
    QVERIFY(dynamic_cast<CustomAcceptCall *>(picker->getAcceptCallBack()));
    w.viewer.addEventHandler(picker.get());

    // Six faces, two per axis, each seen from where it shows: the sixth accepts.
    w.click(kSideEdge);
    QCOMPARE(picker->getPickfaces().size(), size_t(1));
    const std::vector<std::pair<osg::Vec3d, osg::Vec3d>> inside = {
        {{1, 0, 0}, {582, -200, 677}}, {{-1, 0, 0}, {18, -200, 677}}, {{0, 1, 0}, {300, -18, 677}},
        {{0, 0, 1}, {300, -200, 818}}, {{0, 0, -1}, {300, -200, 536}}};
    for (size_t i = 0; i < inside.size(); ++i) {
        lookFromMiddleBay(w.viewer, inside[i].first);
        w.frame();
        w.click(inside[i].second);
        // Each click picks a new face; the sixth is taken and cleared.
        QCOMPARE(picker->getPickfaces().size(), i + 1 < inside.size() ? i + 2 : size_t(0));
    }
    InnnerBoundingFrame *frame = w.viewer.getInnnerBoundingFrame();
    QVERIFY(frame);
    QVERIFY2(sameBox(frame->getBoundingBox(), {18, -400, 536}, {582, -18, 818}), qPrintable(boxText(frame->getBoundingBox())));
    QCOMPARE(frame->getParent(0), static_cast<osg::Group *>(w.d.cabinet.get()));

    // The two sides only, then Return: the rest from the extremes of their vertices.
    picker->reset();
    for (const auto &[direction, face] : {inside[0], inside[1]}) {
        lookFromMiddleBay(w.viewer, direction);
        w.frame();
        w.click(face);
    }
    QCOMPARE(picker->getPickfaces().size(), size_t(2));
    w.key(Qt::Key_Return);
    frame = w.viewer.getInnnerBoundingFrame();
    QVERIFY(frame);
    QVERIFY2(sameBox(frame->getBoundingBox(), {18, -400, 0}, {582, 0, 1100}), qPrintable(boxText(frame->getBoundingBox())));

    // One face spans nothing across its own plane: no frame.
    w.viewer.removeInnerBoundingFrame();
    picker->reset();
    w.click(inside[1].second);
    QCOMPARE(picker->getPickfaces().size(), size_t(1));
    w.key(Qt::Key_Return);
    QVERIFY(!w.viewer.getInnnerBoundingFrame());
}

void TestPickHandlers::defaultCancel_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("BackSpace") << "backspace";
    QTest::newRow("right click") << "right";
}

void TestPickHandlers::defaultCancel()
{
    QFETCH(QString, gesture);
    Window w(spaceDesign());
    // Installed beforehand: a node picker, and the custom picker, which is no plain picker.
    osg::ref_ptr<PickNodeHandler> nodes = new PickNodeHandler;
    osg::ref_ptr<CustomPickSpaceHandler> custom = new CustomPickSpaceHandler;
    w.viewer.addEventHandler(nodes.get());
    w.viewer.addEventHandler(custom.get());
    osg::ref_ptr<DefualtCanelCall> cancel = new DefualtCanelCall(&w.viewer);
    cancel->init(&w.viewer); // finds the same four again
    QCOMPARE(handlersOfType<PickNodeHandler>(w.viewer), std::vector<PickNodeHandler *>{nodes.get()});
    QCOMPARE(handlersOfType<CustomPickSpaceHandler>(w.viewer).size(), size_t(1));
    QCOMPARE(handlersOfType<PickHandler>(w.viewer).size(), size_t(1));
    QCOMPARE(handlersOfType<MouseTrackTextHandler>(w.viewer).size(), size_t(1));
    QCOMPARE(handlersOfType<AutoPickSpaceHandler>(w.viewer).size(), size_t(1));
    PickHandler *plain = handlersOfType<PickHandler>(w.viewer).front();
    MouseTrackTextHandler *track = handlersOfType<MouseTrackTextHandler>(w.viewer).front();
    AutoPickSpaceHandler *space = handlersOfType<AutoPickSpaceHandler>(w.viewer).front();
    // While the picking runs, node and space picking are off.
    QVERIFY(!nodes->getEnable() && !space->getEnable());
    QVERIFY(plain->getEnable() && track->getEnable());

    custom->reset();
    custom->setOrAddCancelCallBack(cancel.get());
    w.click(kSideEdge);
    QCOMPARE(custom->getPickfaces().size(), size_t(1));
    if (gesture == "escape")
        w.key(Qt::Key_Escape);
    else if (gesture == "backspace")
        w.key(Qt::Key_Backspace);
    else
        QTest::mouseClick(&w.widget, Qt::RightButton, Qt::NoModifier, w.at(kSideEdge));
    w.frame();
    QVERIFY(!custom->getEnable());
    QVERIFY(custom->getPickfaces().empty());
    QVERIFY(!plain->getEnable() && !track->getEnable());
    QVERIFY(nodes->getEnable() && space->getEnable());
    // Back to automatic space picking.
    w.doubleClick(kMiddleBack);
    QVERIFY(w.viewer.getInnnerBoundingFrame());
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
