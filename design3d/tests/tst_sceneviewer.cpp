// The viewer's state without a window: camera and intersection functions, the inner
// bounding frame, the scene viewer's selection and callbacks, and the event handler base
// fed with synthetic events.

#include "CabinetFixture.h"
#include "NotifyCapture.h"

#include "model/Drawer.h"
#include "panel/PanelBoundingBoxVisitor.h"
#include "view/CameraFunctions.h"
#include "view/CreateDimHandler.h"
#include "view/DimensionCreator.h"
#include "view/DimensionUnit.h"
#include "view/EditDimension.h"
#include "view/InnnerBoundingFrame.h"
#include "view/MainEventHandler.h"
#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>
#include <osg/ShapeDrawable>

#include <QTest>

#include <random>
#include <set>
#include <stdexcept>

// Needed before these types can be columns of a data table and be fetched with QFETCH.
Q_DECLARE_METATYPE(osg::Vec3f)
Q_DECLARE_METATYPE(osg::Vec3d)
Q_DECLARE_METATYPE(std::string)

namespace {

// Compares by distance, not per component. Callers widen eps where world coordinates in the
// hundreds or thousands have passed through floats.
bool near(const osg::Vec3d &a, const osg::Vec3d &b, double eps = 1e-4)
{
    return (a - b).length() < eps;
}

// Gives QVERIFY2 a message with the actual vector; QByteArray converts to the C string that the
// macro expects.
QByteArray text(const osg::Vec3d &v)
{
    return QByteArray::number(v.x()) + "," + QByteArray::number(v.y()) + "," + QByteArray::number(v.z());
}

// A cube with the given edge length, so its faces lie size / 2 from the centre: size 2 at the
// origin reaches from -1 to 1.
osg::ref_ptr<osg::Geode> boxGeode(const osg::Vec3f &center, float size)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(center, size)));
    return geode;
}

// Sets the view matrix only. The caller's reference is the sole one, which the tests on deleted
// cameras rely on.
osg::ref_ptr<osg::Camera> lookingFrom(const osg::Vec3d &eye, const osg::Vec3d &center, const osg::Vec3d &up)
{
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setViewMatrixAsLookAt(eye, center, up);
    return camera;
}

std::vector<osg::Vec3d> corners(const osg::BoundingBox &box)
{
    std::vector<osg::Vec3d> out;
    for (int i = 0; i < 8; ++i)
        out.emplace_back(box.corner(i));
    return out;
}

// Every corner of a maps by m onto a corner of b.
bool mapsOnto(const osg::BoundingBox &a, const osg::Matrixd &m, const osg::BoundingBox &b)
{
    // Tests one direction only. For a rigid move eight distinct corners land on eight distinct
    // targets, so that covers the whole of b as well.
    const std::vector<osg::Vec3d> targets = corners(b);
    for (const osg::Vec3d &c : corners(a)) {
        // Row vector times matrix, the order OSG uses; in a product the left factor acts first.
        const osg::Vec3d mapped = c * m;
        bool found = false;
        for (const osg::Vec3d &t : targets)
            found = found || near(mapped, t, 1e-3);
        if (!found)
            return false;
    }
    return true;
}

// Null when the cabinet carries no dimensions, which the tests use to see that they were removed.
osg::Group *dimensionGroupOf(osg::Group &cabinet)
{
    return dimension::DimensionCreator::getDimensionGroup(cabinet);
}

// Counts how often the viewer calls its host. The tests check exact counts, since a callback too
// many means needless refreshes and one too few a stale display.
struct Counters
{
    int cst = 0, part = 0, model = 0, frame = 0;
    SelectModel lastModel = SelectModel::PART;
    // The callbacks capture this, so the counters must stay where they are and outlive the
    // viewer's last call to them.
    void install(SceneViewer &viewer)
    {
        viewer.setChangeCurrCst([this] { ++cst; });
        viewer.setChangeCurrPart([this] { ++part; });
        viewer.setChangeSelectModel([this](const SelectModel &m) {
            ++model;
            lastModel = m;
        });
        viewer.setChangeInnerFrame([this] { ++frame; });
    }
};

// Records every operation the base dispatches to, with its answer set per test.
class RecordingHandler : public mainEventHandler
{
public:
    // Names in order of the calls, so one comparison checks both which operations ran and their
    // sequence.
    QStringList calls;
    // What each operation returns; handle() should pass it on as its own result.
    bool answer = true;
    // The drag flag as seen from inside OnLeftClickUp. It has to be caught there, because after
    // handle() returns the base has already cleared it.
    bool dragInsideUp = false;
    bool throwStd = false;
    bool throwOther = false;

    // Opens the press position kept by the base to the tests.
    float pressX() const { return m_pressX; }
    float pressY() const { return m_pressY; }
    // Changes nothing in behaviour; being public here, it can be called from a test.
    void reset() override { mainEventHandler::reset(); }

// Stringizes the name, so the recorded word and the overridden method cannot drift apart. With
// override, a name the base does not know, down to the lower-case start of onButtonUp, fails to
// build.
#define RECORD(name)                                                                               \
    bool name(osgViewer::View *, const osgGA::GUIEventAdapter &) override { return record(#name); }
    RECORD(OnLeftClickDown)
    RECORD(OnMiddleClickDown)
    RECORD(OnRightClickDown)
    RECORD(OnMiddleClickUp)
    RECORD(OnRightClickUp)
    RECORD(OnLeftDoubleClick)
    RECORD(OnLeftDrag)
    RECORD(OnMiddleDrag)
    RECORD(OnRightDrag)
    RECORD(OnMouseMove)
    RECORD(OnButtonDown)
    RECORD(onButtonUp)
    RECORD(OnScrollChange)
#undef RECORD
    bool OnLeftClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &) override
    {
        dragInsideUp = getIsDrag();
        return record("OnLeftClickUp");
    }

private:
    bool record(const char *name)
    {
        // Recorded before a possible throw, so an operation that throws still counts as called.
        calls << name;
        if (throwStd)
            throw std::runtime_error("boom");
        // An int is no std::exception and so reaches a catch-all handler. If both flags are set,
        // the std::runtime_error wins.
        if (throwOther)
            throw 42;
        return answer;
    }
};

// mask is the set of buttons held down, button the one that changed. Presses and drags are told
// apart by mask, releases by button, so a test must fill the one that its event type uses.
osg::ref_ptr<osgGA::GUIEventAdapter> makeEvent(osgGA::GUIEventAdapter::EventType type, int mask = 0, int button = 0,
                                           float x = 0, float y = 0)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter;
    e->setEventType(type);
    e->setButtonMask(mask);
    e->setButton(button);
    e->setX(x);
    e->setY(y);
    return e;
}

// A free dimension tool holding given picks on a cabinet.
class PickedDimension : public CreateDimHandler
{
public:
    // Fills the picks directly, which spares the test a window, a scene hit and two clicks.
    PickedDimension(osg::Group *cabinet, const osg::Vec3f &p0, const osg::Vec3f &p1)
    {
        m_setupNode = cabinet;
        m_points = {p0, p1};
    }
};

} // namespace

// Runs without a window: cameras are built from matrices, events by hand, and hits are computed on
// the scene graph.
class TestSceneViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Camera and intersection functions.
    void directionWords_data();
    void directionWords();
    void checkNear_data();
    void checkNear();
    void angles();
    void hudCamera();
    void nodeCameraRoundTrip();
    void directionFromCamera();
    void intersectToNode();
    void intersectToWardrobe_data();
    void intersectToWardrobe();

    // Inner bounding frame.
    void frameRebuild();
    void frameSeenFromCamera_data();
    void frameSeenFromCamera();
    void cameraIsNormal();

    // Scene viewer.
    void selection();
    void markerNodes();
    void currentCabinet();
    void innerFrame();
    void selectModelAndCreater();
    void unitDimensions();
    void unitDimensionsAsOnePerChild_data();
    void unitDimensionsAsOnePerChild();
    void unitBoxLooksAsEveryBox();

    // Event handler base.
    void dispatchTable_data();
    void dispatchTable();
    void gestures();
    void exceptionsAreNotices();
    void disabledHandler();

    // Free dimensions from two picks.
    void freeDimension_data();
    void freeDimension();
    void pointsDisplay();

private:
    // Shared by all tests of the class, so a test that compares lines clears them first. The
    // reference held here keeps the object alive when OSG lets go of it.
    osg::ref_ptr<NotifyCapture> m_notify = new NotifyCapture;
};

void TestSceneViewer::initTestCase()
{
    // NOTICE is the level at which the event handler reports exceptions; at a stricter level those
    // messages would not reach the capture.
    osg::setNotifyLevel(osg::NOTICE);
    osg::setNotifyHandler(m_notify.get());
}

void TestSceneViewer::cleanupTestCase()
{
    // OSG's notify handler is global and outlives this object, so a standard one takes the place
    // of the capture before the test object goes.
    osg::setNotifyHandler(new osg::StandardNotifyHandler);
}

// One direction, three lookups: exact takes only a unit axis, while yUp and zUp first snap to the
// nearest axis and name it for a world with that axis up. So +Z is 前 (front) with y up and 上 (up)
// with z up.
void TestSceneViewer::directionWords_data()
{
    QTest::addColumn<osg::Vec3f>("dir");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QString>("yUp");
    QTest::addColumn<QString>("zUp");
    QTest::newRow("+X") << osg::Vec3f(1, 0, 0) << "右" << "右" << "右";
    QTest::newRow("-X") << osg::Vec3f(-1, 0, 0) << "左" << "左" << "左";
    QTest::newRow("+Y") << osg::Vec3f(0, 1, 0) << "上" << "上" << "后";
    QTest::newRow("-Y") << osg::Vec3f(0, -1, 0) << "下" << "下" << "前";
    QTest::newRow("+Z") << osg::Vec3f(0, 0, 1) << "前" << "前" << "上";
    QTest::newRow("-Z") << osg::Vec3f(0, 0, -1) << "后" << "后" << "下";
    // Only 0.001 short of a unit vector, which already fails the exact lookup; the snapping ones
    // still find -Z. The next row shows the same for a vector that is too long.
    QTest::newRow("-Z, not exact") << osg::Vec3f(0, 0, -0.999f) << "" << "后" << "下";
    QTest::newRow("+X, long") << osg::Vec3f(5, 0, 0) << "" << "右" << "右";
    // Exactly between two axes there is no nearest one, so all three lookups give an empty word.
    QTest::newRow("diagonal") << osg::Vec3f(1, 1, 0) << "" << "" << "";
    QTest::newRow("zero") << osg::Vec3f(0, 0, 0) << "" << "" << "";
}

void TestSceneViewer::directionWords()
{
    QFETCH(osg::Vec3f, dir);
    QFETCH(QString, exact);
    QFETCH(QString, yUp);
    QFETCH(QString, zUp);
    QCOMPARE(QString::fromStdString(osgUtilEx::CameraDirToChs(dir)), exact);
    // A failed lookup leaves the table as it was.
    QCOMPARE(QString::fromStdString(osgUtilEx::CameraDirToChs(dir)), exact);
    // Asked after the rows that miss as well, so a miss that damaged the stored words would show
    // here.
    QCOMPARE(QString::fromStdString(osgUtilEx::CameraDirToChs(osg::Vec3f(0, 0, -1))), QString("后"));
    QCOMPARE(QString::fromStdString(osgUtilEx::toChs(dir, true)), yUp);
    QCOMPARE(QString::fromStdString(osgUtilEx::toChs(dir, false)), zUp);
}

// The rule: a direction snaps to the axis less than 45 degrees away, whatever its length, and to
// the zero vector if there is none. At most one axis can be that near, so the answer is unique.
void TestSceneViewer::checkNear_data()
{
    QTest::addColumn<osg::Vec3d>("dir");
    QTest::addColumn<osg::Vec3d>("snapped");
    QTest::newRow("mostly +X") << osg::Vec3d(0.9, 0.1, 0) << osg::Vec3d(1, 0, 0);
    QTest::newRow("mostly -Y") << osg::Vec3d(0.2, -0.9, 0.3) << osg::Vec3d(0, -1, 0);
    // 7 / sqrt(9 + 1 + 49) is about 0.91, some 24 degrees from -Z; the length of 7.7 plays no part
    // and the result has length 1.
    QTest::newRow("mostly -Z, long") << osg::Vec3d(3, 1, -7) << osg::Vec3d(0, 0, -1);
    QTest::newRow("44 degrees from +Z") << osg::Vec3d(std::sin(osg::DegreesToRadians(44.0)), 0,
                                                       std::cos(osg::DegreesToRadians(44.0)))
                                        << osg::Vec3d(0, 0, 1);
    // About 54.7 degrees from all three positive axes, so none is near enough.
    QTest::newRow("(1, 1, 1)") << osg::Vec3d(1, 1, 1) << osg::Vec3d();
    // The vector lies in the XZ plane, 46 degrees from +X and therefore 44 from +Z, so +Z is the
    // answer.
    QTest::newRow("46 degrees from +X and +Y")
        << osg::Vec3d(std::cos(osg::DegreesToRadians(46.0)), 0, std::sin(osg::DegreesToRadians(46.0))) * 1.0
        << osg::Vec3d(0, 0, 1);
    // A zero vector has no angle to anything; the result must be zero and not NaN.
    QTest::newRow("zero") << osg::Vec3d() << osg::Vec3d();
}

void TestSceneViewer::checkNear()
{
    QFETCH(osg::Vec3d, dir);
    QFETCH(osg::Vec3d, snapped);
    const osg::Vec3d got = osgUtilEx::CheckNear(dir);
    QVERIFY2(near(got, snapped), text(got));
    // The frame class has its own function of this name, and both must give the same answer.
    QVERIFY(near(InnnerBoundingFrame::CheckNear(dir), snapped));
}

// Angles are in radians and do not depend on the lengths. A NaN, as acos yields for an argument
// slightly above 1, would fail too, because any comparison with NaN is false.
void TestSceneViewer::angles()
{
    QVERIFY(std::fabs(osgUtilEx::GetAngle({1, 0, 0}, {0, 1, 0}) - osg::PI_2) < 1e-6);
    QVERIFY(std::fabs(osgUtilEx::GetAngle({1, 0, 0}, {-1, 0, 0}) - osg::PI) < 1e-6);
    QVERIFY(std::fabs(osgUtilEx::GetAngle({0, 0, 2}, {0, 0, 1})) < 1e-6);
    QVERIFY(std::fabs(osgUtilEx::GetAngle({1, 1, 0}, {1, 0, 0}) - osg::PI_4) < 1e-6);
    QVERIFY(std::fabs(InnnerBoundingFrame::GetAngle({0, 1, 0}, {0, 0, -1}) - osg::PI_2) < 1e-6);
}

// The overlay camera is drawn after the scene in pixel coordinates, without being moved by the
// scene's camera or by transforms above it.
void TestSceneViewer::hudCamera()
{
    osg::ref_ptr<osg::Camera> hud = osgUtilEx::createHUDCamera(0, 800, 0, 600);
    QCOMPARE(hud->referenceCount(), 1); // the caller's reference only
    QCOMPARE(hud->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
    // Clearing depth alone keeps the finished picture and lets the overlay lie on top of it;
    // clearing colour as well would wipe the scene.
    QCOMPARE(hud->getClearMask(), GLbitfield(GL_DEPTH_BUFFER_BIT));
    QCOMPARE(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    QCOMPARE(hud->getRenderOrderNum(), 0);
    // Mouse events must go on to the main camera instead of being taken by the overlay.
    QVERIFY(!hud->getAllowEventFocus());
    QVERIFY(hud->getProjectionMatrix() == osg::Matrixd::ortho2D(0, 800, 0, 600));
    QVERIFY(hud->getViewMatrix().isIdentity());
    const osg::StateSet *state = hud->getStateSet();
    // Filled polygons are set explicitly, so the overlay stays readable when the scene is shown as
    // wire frame.
    auto *mode = dynamic_cast<const osg::PolygonMode *>(state->getAttribute(osg::StateAttribute::POLYGONMODE));
    QVERIFY(mode);
    QCOMPARE(mode->getMode(osg::PolygonMode::FRONT), osg::PolygonMode::FILL);
    // PROTECTED keeps an OVERRIDE set further up from replacing the mode. The line looks at the
    // first entry of the list, so it relies on the polygon mode sorting before any other attribute
    // the camera may be given.
    QVERIFY(state->getAttributeList().begin()->second.second & osg::StateAttribute::PROTECTED);
    QCOMPARE(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
}

void TestSceneViewer::nodeCameraRoundTrip()
{
    // With neither a node nor a camera there is nothing to convert, and the result is the
    // identity.
    QVERIFY(osg::GetMartixNodeToCamera(nullptr, nullptr).isIdentity());

    // A node under a turned and moved transform, a camera looking at it from an angle.
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // The left factor acts first: the node is turned by 30 degrees about its own origin and only
    // then moved to (100, 50, 20).
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(
        osg::Matrixd::rotate(osg::DegreesToRadians(30.0), osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(100, 50, 20));
    osg::ref_ptr<osg::Geode> node = boxGeode({}, 10);
    place->addChild(node.get());
    root->addChild(place.get());
    osg::ref_ptr<osg::Camera> camera = lookingFrom({300, -400, 250}, {100, 50, 20}, {0, 0, 1});

    const osg::Matrixd toCamera = osg::GetMartixNodeToCamera(node.get(), camera.get());
    const osg::Matrixd toNode = osg::GetMartixCameraToNode(camera.get(), node.get());
    // The node's origin is the transform's translation: the point the camera looks at,
    // straight ahead along -Z of eye space.
    const double distance = (osg::Vec3d(300, -400, 250) - osg::Vec3d(100, 50, 20)).length();
    // The camera stands (200, -450, 230) from its target, a distance of about 543.5, so the node's
    // origin must appear at about (0, 0, -543.5).
    QVERIFY2(near(osg::Vec3d() * toCamera, osg::Vec3d(0, 0, -distance), 1e-3), text(osg::Vec3d() * toCamera));
    // Off all axes and planes, so a swapped or negated component cannot go unnoticed on the way
    // there and back.
    const osg::Vec3d p(7, -3, 11);
    QVERIFY(near(p * toCamera * toNode, p, 1e-6));
    // The node's +X is turned by 30 degrees about Z before the camera sees it.
    const osg::Vec3d worldX = osg::Matrixd::rotate(osg::DegreesToRadians(30.0), osg::Vec3d(0, 0, 1)).preMult(osg::Vec3d(1, 0, 0));
    // getRotate() drops the translation of the view matrix, which is right for a direction and
    // would be wrong for a point.
    const osg::Vec3f expected = camera->getViewMatrix().getRotate() * worldX;
    QVERIFY(near(osg::GetDirNodeToCamera({1, 0, 0}, node.get(), camera.get()), expected));
    // The inverse function must lead back to the node's own +X.
    QVERIFY(near(osg::GetDirCameraToNode(expected, camera.get(), node.get()), osg::Vec3d(1, 0, 0)));
    // Directions ignore translation: without a camera only the turn remains.
    QVERIFY(near(osg::GetDirNodeToCamera({1, 0, 0}, node.get(), nullptr), worldX));
}

// The flag says how to read the direction: false takes it as a world direction and only normalises
// it, true takes it as eye space and turns it by the camera.
void TestSceneViewer::directionFromCamera()
{
    osg::ref_ptr<osg::Camera> front = lookingFrom({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    // A zero vector cannot be normalised, so it is refused with an exception whose text is checked
    // as well.
    try {
        osg::GetDirAndTryFromCamera({0, 0, 0}, true, front.get());
        QFAIL("a zero direction must throw");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("没有指定方向"));
    }
    // With the flag false the camera is not needed and may be null; (0, 0, 2) comes back with
    // length 1. The next line shows that a camera given anyway changes nothing.
    QVERIFY(near(osg::GetDirAndTryFromCamera({0, 0, 2}, false, nullptr), osg::Vec3d(0, 0, 1)));
    QVERIFY(near(osg::GetDirAndTryFromCamera({0, 0, 2}, false, front.get()), osg::Vec3d(0, 0, 1)));
    // Eye space: -Z is where the camera looks (+Y), +X its right (+X), +Y its up (+Z).
    QVERIFY(near(osg::GetDirAndTryFromCamera({0, 0, -3}, true, front.get()), osg::Vec3d(0, 1, 0)));
    // Eye +Y is the camera's up, which for this camera is the world's +Z.
    QVERIFY(near(osg::GetDirAndTryFromCamera({0, 1, 0}, true, front.get()), osg::Vec3d(0, 0, 1)));
    QVERIFY(near(osg::GetDirAndTryFromCamera({1, 0, 0}, true, front.get()), osg::Vec3d(1, 0, 0)));
}

void TestSceneViewer::intersectToNode()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // Two cubes of edge 2 along Y: their faces across the segment lie at y = -1, 1, 9 and 11,
    // which makes four hits.
    root->addChild(boxGeode({0, 0, 0}, 2));
    root->addChild(boxGeode({0, 10, 0}, 2));
    osgUtil::LineSegmentIntersector::Intersections hits;
    // Off the boxes' diagonals, so that each face is hit once.
    QVERIFY(osgUtilEx::intersectToNode({0.3, -20, 0.2}, {0.3, 20, 0.2}, root.get(), hits));
    QCOMPARE(hits.size(), size_t(4));
    // Intersections are ordered along the segment from its start, so begin() is the hit nearest
    // the first point and rbegin() the farthest.
    QVERIFY(near(hits.begin()->getWorldIntersectPoint(), osg::Vec3d(0.3, -1, 0.2)));
    QVERIFY(near(hits.rbegin()->getWorldIntersectPoint(), osg::Vec3d(0.3, 11, 0.2)));
    osgUtil::LineSegmentIntersector::Intersection first;
    // The same line walked the other way: now the face at y = 11 comes first.
    QVERIFY(mainEventHandler::GetIntersect({0.3, 20, 0.2}, {0.3, -20, 0.2}, root.get(), first));
    QVERIFY(near(first.getWorldIntersectPoint(), osg::Vec3d(0.3, 11, 0.2)));

    // A miss leaves the caller's set and hit alone.
    QVERIFY(!osgUtilEx::intersectToNode({5, -20, 0}, {5, 20, 0}, root.get(), hits));
    // At x = 5 the segment passes beside both cubes. The old hits stay, so a caller must go by the
    // returned bool and not by the size of the set.
    QCOMPARE(hits.size(), size_t(4));
    QVERIFY(!mainEventHandler::GetIntersect({5, -20, 0}, {5, 20, 0}, root.get(), first));
    QVERIFY(near(first.getWorldIntersectPoint(), osg::Vec3d(0.3, 11, 0.2)));
    // A null node is a miss, not an error.
    QVERIFY(!osgUtilEx::intersectToNode({0, -20, 0}, {0, 20, 0}, nullptr, hits));
    QVERIFY(mainEventHandler::GetIntersect({0.3, -20, 0.2}, {0.3, 20, 0.2}, root.get(), hits));
    // Still four although the set already held four: a successful call replaces the contents
    // instead of adding to them.
    QCOMPARE(hits.size(), size_t(4));
}

// The same picks are made with different transforms above the cabinet, which shows up any mix of
// world and cabinet coordinates.
void TestSceneViewer::intersectToWardrobe_data()
{
    QTest::addColumn<osg::Vec3d>("outer"); // group A's place; (0, 0, 0) and no turn: the cabinet at the root
    QTest::addColumn<double>("turn");      // group A's turn about z, degrees
    QTest::addColumn<osg::Vec3d>("place"); // the cabinet's own
    QTest::newRow("cabinet under the root") << osg::Vec3d() << 0.0 << osg::Vec3d();
    // Root > group A > group B > cabinet, the segment and the hits in the world.
    QTest::newRow("two groups, A at x 100") << osg::Vec3d(100, 0, 0) << 0.0 << osg::Vec3d();
    // Turn, height and a cabinet position of its own together, so leaving out any one transform on
    // the way gives a wrong point.
    QTest::newRow("two groups, A at z 300, turned 90, cabinet moved")
        << osg::Vec3d(0, 0, 300) << 90.0 << osg::Vec3d(70, -40, 5);
}

// Segments given in the world, as the callers hold them, whatever lies above the cabinet.
void TestSceneViewer::intersectToWardrobe()
{
    QFETCH(osg::Vec3d, outer);
    QFETCH(double, turn);
    QFETCH(osg::Vec3d, place);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    // The invisible box of the cabinet would be the first hit everywhere: take it out so
    // that the panels alone are measured.
    for (unsigned i = cabinet->getNumChildren(); i-- > 0;)
        if (cabinet->getChild(i)->getName() == "hide_box")
            cabinet->removeChildren(i, 1);
    cabinet->setPosition(place);
    osg::ref_ptr<osg::Group> root;
    // The exact comparison with zero is sound here because the table holds literal zeros.
    if (outer == osg::Vec3d() && turn == 0) {
        root = velmor::test::sceneOf(cabinet.get());
    } else {
        osg::ref_ptr<osg::PositionAttitudeTransform> b = new osg::PositionAttitudeTransform;
        // Group B adds a fixed shift of its own, so that two transforms stand between the root and
        // the cabinet.
        b->setPosition({0, 200, 0});
        b->addChild(cabinet.get());
        osg::ref_ptr<osg::PositionAttitudeTransform> a = new osg::PositionAttitudeTransform;
        a->setPosition(outer);
        a->setAttitude(osg::Quat(osg::DegreesToRadians(turn), osg::Z_AXIS));
        a->addChild(b.get());
        root = velmor::test::sceneOf(a.get());
    }
    // The cabinet has a single path to the root, hence a single matrix. It is taken after all
    // transforms are set, since it is a copy that would not follow later changes.
    const osg::Matrixd world = cabinet->getWorldMatrices().front();
    // Turns cabinet coordinates into world ones, so the same numbers serve in all rows.
    const auto at = [&world](double x, double y, double z) { return osg::Vec3f(osg::Vec3d(x, y, z) * world); };
    Panel *top = cabinet->getPanelByName("顶板");
    QVERIFY(top);

    // A start value that no hit can give, so a point left unwritten would be noticed.
    osg::Vec3f point(-1, -1, -1);
    // Straight down through the cabinet from above: the upper face of the top, at z = 720, comes
    // first.
    QVERIFY(osgUtilEx::intersectToWardrobe(at(300, 200, 1000), at(300, 200, -100), point, nullptr, cabinet.get()));
    QVERIFY2(near(point, at(300, 200, 720), 1e-2), text(point));
    // The top is passed over: the shelf's upper face is next.
    QVERIFY(osgUtilEx::intersectToWardrobe(at(300, 200, 1000), at(300, 200, -100), point, top, cabinet.get()));
    QVERIFY2(near(point, at(300, 200, 369), 1e-2), text(point));
    // Only the top on the way: nothing, point untouched.
    QVERIFY(!osgUtilEx::intersectToWardrobe(at(300, 200, 1000), at(300, 200, 710), point, top, cabinet.get()));
    // The segment ends at z = 710, below the top's upper face but far above the shelf at 369, so
    // passing over the top leaves nothing. The point still holds the shelf's hit from the call
    // before.
    QVERIFY(near(point, at(300, 200, 369), 1e-2));
    // A cabinet outside any scene has nothing around it.
    osg::ref_ptr<Cupboard> alone = velmor::test::smallCabinet(false);
    // Without a parent there is no scene to search. A null cabinet is answered in the same way.
    QVERIFY(!osgUtilEx::intersectToWardrobe({300, 200, 1000}, {300, 200, -100}, point, nullptr, alone.get()));
    QVERIFY(!osgUtilEx::intersectToWardrobe({300, 200, 1000}, {300, 200, -100}, point, nullptr, nullptr));
}

// Pins the exact make-up of the frame: child order, colours, render bins and vertex order.
void TestSceneViewer::frameRebuild()
{
    // Extents of 100, 50 and 300, all different, so exchanged axes cannot pass.
    const osg::BoundingBox box(10, 20, 30, 110, 70, 330);
    osg::ref_ptr<InnnerBoundingFrame> frame = new InnnerBoundingFrame(box, nullptr);
    QCOMPARE(frame->getNumChildren(), 0u); // the constructor builds nothing
    frame->rebuild();
    QCOMPARE(QString::fromStdString(frame->getName()), QString("空间"));
    // In this order: the translucent space, its edges, and the invisible box.
    QCOMPARE(frame->getNumChildren(), 3u);

    auto *space = dynamic_cast<osg::ShapeDrawable *>(frame->getChild(0));
    QVERIFY(space);
    // Yellow at 30 percent opacity, so the panels behind the space stay visible.
    QCOMPARE(space->getColor(), osg::Vec4(1, 1, 0, 0.3f));
    auto *shape = dynamic_cast<osg::Box *>(space->getShape());
    QVERIFY(shape);
    QVERIFY(near(shape->getCenter(), box.center()));
    // osg::Box stores half lengths, hence the doubling.
    QVERIFY(near(shape->getHalfLengths() * 2, osg::Vec3d(100, 50, 300)));
    const osg::StateSet *spaceState = space->getStateSet();
    QCOMPARE(spaceState->getRenderingHint(), int(osg::StateSet::TRANSPARENT_BIN));
    // Render bins are drawn in rising order, so 20 puts the translucent faces after the edge lines
    // in bin 10.
    QCOMPARE(spaceState->getBinNumber(), 20);
    auto *blend = dynamic_cast<const osg::BlendFunc *>(spaceState->getAttribute(osg::StateAttribute::BLENDFUNC));
    QVERIFY(blend);
    QCOMPARE(blend->getSource(), GLenum(GL_SRC_ALPHA));
    QCOMPARE(blend->getDestination(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    QCOMPARE(spaceState->getMode(GL_BLEND), osg::StateAttribute::ON);
    auto *offset = dynamic_cast<const osg::PolygonOffset *>(spaceState->getAttribute(osg::StateAttribute::POLYGONOFFSET));
    QVERIFY(offset);
    // A positive factor pushes the faces slightly back in depth, which keeps them from flickering
    // against panels lying in the same plane.
    QCOMPARE(offset->getFactor(), 0.5f);
    QCOMPARE(offset->getUnits(), 0.0f);

    osg::Geode *edges = frame->getChild(1)->asGeode();
    QVERIFY(edges);
    const osg::StateSet *edgeState = edges->getStateSet();
    QCOMPARE(edgeState->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    // Without the depth test the edges show through whatever stands before them.
    QCOMPARE(edgeState->getMode(GL_DEPTH_TEST), osg::StateAttribute::OFF);
    auto *width = dynamic_cast<const osg::LineWidth *>(edgeState->getAttribute(osg::StateAttribute::LINEWIDTH));
    QVERIFY(width);
    QCOMPARE(width->getWidth(), 1.5f);
    osg::Geometry *lines = edges->getDrawable(0)->asGeometry();
    QVERIFY(lines);
    QCOMPARE(lines->getStateSet()->getBinNumber(), 10);
    auto *colours = dynamic_cast<osg::Vec4Array *>(lines->getColorArray());
    QCOMPARE(colours->size(), size_t(1));
    QCOMPARE(colours->front(), osg::Vec4(1, 1, 0, 1));
    // One colour for all vertices; a per-vertex binding would read past the single entry.
    QCOMPARE(lines->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
    auto *vertices = dynamic_cast<osg::Vec3Array *>(lines->getVertexArray());
    // Eight corners shared by all edges: 0 to 3 go round the bottom and 4 to 7 round the top, with
    // i + 4 directly above i. So 0 is the minimum corner and 6 the maximum.
    QCOMPARE(vertices->size(), size_t(8));
    QVERIFY(near((*vertices)[0], box._min));
    QVERIFY(near((*vertices)[2], osg::Vec3d(110, 70, 30)));
    QVERIFY(near((*vertices)[6], box._max));
    QVERIFY(near((*vertices)[7], osg::Vec3d(10, 70, 330)));
    auto *indices = dynamic_cast<osg::DrawElementsUShort *>(lines->getPrimitiveSet(0));
    QVERIFY(indices);
    QCOMPARE(indices->getMode(), GLenum(GL_LINES));
    // Pairs of corners, 24 numbers for 12 edges: four round the bottom, four round the top, then
    // the uprights 0-4, 1-5, 2-6 and 3-7.
    const std::vector<GLushort> expected = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    QVERIFY(std::vector<GLushort>(indices->begin(), indices->end()) == expected);

    QCOMPARE(QString::fromStdString(frame->getChild(2)->getName()), QString("hide_box"));

    // Rebuilding replaces the children; an invalid box leaves the frame empty; a given
    // name stays.
    frame->rebuild();
    QCOMPARE(frame->getNumChildren(), 3u);
    osg::ref_ptr<InnnerBoundingFrame> empty = new InnnerBoundingFrame;
    // A default-made frame holds an invalid box: it gets its name but no children.
    empty->build();
    QCOMPARE(empty->getNumChildren(), 0u);
    QCOMPARE(QString::fromStdString(empty->getName()), QString("空间"));
    frame->setName("我的空间");
    // The maximum x, -1, lies below the minimum, 0, which is enough to make the box invalid.
    frame->setBoundingBox(osg::BoundingBox(0, 0, 0, -1, 5, 5));
    QCOMPARE(frame->getNumChildren(), 3u); // storing a box rebuilds nothing
    frame->rebuild();
    // An invalid box also takes away the children built earlier, so no outdated space stays on the
    // screen.
    QCOMPARE(frame->getNumChildren(), 0u);
    QCOMPARE(QString::fromStdString(frame->getName()), QString("我的空间"));
}

// The extents are what the viewer sees, as width, depth along the view, and height, for a box of
// 100 by 50 by 300. From the right side the width is the box's y, 50, and the depth its x, 100.
void TestSceneViewer::frameSeenFromCamera_data()
{
    QTest::addColumn<osg::Vec3d>("dir");
    QTest::addColumn<osg::Vec3d>("up");
    QTest::addColumn<osg::Vec3d>("extents"); // (0, 0, 0) when only the mapping is checked
    // Says whether the view swaps the box's axes, which also decides whether panel names are
    // exchanged.
    QTest::addColumn<int>("exchanged"); // 1 yes, 0 no, -1 as the rotation says
    QTest::newRow("front, along +Y") << osg::Vec3d(0, 1, 0) << osg::Vec3d(0, 0, 1) << osg::Vec3d(100, 50, 300) << 0;
    QTest::newRow("right side, along -X") << osg::Vec3d(-1, 0, 0) << osg::Vec3d(0, 0, 1) << osg::Vec3d(50, 100, 300)
                                          << 1;
    // Looking down with +Y up: the width stays 100, the depth becomes the height of 300, and the
    // seen height is the box's y, 50.
    QTest::newRow("from above, down -Z") << osg::Vec3d(0, 0, -1) << osg::Vec3d(0, 1, 0) << osg::Vec3d(100, 300, 50)
                                         << 1;
    // The forward axis is 45 degrees or more from every axis: it follows from right and up.
    QVERIFY(osgUtilEx::CheckNear(osg::Vec3d(1, 0.95, 0.35)).length2() == 0);
    // The direction is about 45.4 degrees from +X, just too far to snap. The right axis, along
    // (0.95, -1, 0), is 43.5 degrees from -Y and does snap; with up on +Z, forward must be +X.
    // Width is then 50 and depth 100.
    QTest::newRow("oblique, forward unsnapped") << osg::Vec3d(1, 0.95, 0.35) << osg::Vec3d(0, 0, 1)
                                                << osg::Vec3d(50, 100, 300) << 1;
    // Here right is at 45 degrees between two axes and rounding decides where it goes, so the
    // table leaves the outcome open and the test takes it from the rotation.
    QTest::newRow("isometric, along (1, 1, 1)") << osg::Vec3d(1, 1, 1) << osg::Vec3d(0, 0, 1) << osg::Vec3d() << -1;
}

void TestSceneViewer::frameSeenFromCamera()
{
    QFETCH(osg::Vec3d, dir);
    QFETCH(osg::Vec3d, up);
    QFETCH(osg::Vec3d, extents);
    QFETCH(int, exchanged);

    // The frame lies in a cabinet placed away from the origin: the camera is read in the
    // cabinet's coordinates.
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    // With the cabinet at the origin, world and cabinet coordinates would agree and a mix-up would
    // go unseen.
    cabinet->setPosition({1000, 500, 0});
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    const osg::BoundingBox box(10, 20, 30, 110, 70, 330);
    osg::ref_ptr<InnnerBoundingFrame> frame = new InnnerBoundingFrame(box, nullptr);
    cabinet->addChild(frame.get());
    // The centre (60, 45, 180) of the box moved with the cabinet, giving (1060, 545, 180).
    const osg::Vec3d worldCenter = osg::Vec3d(box.center()) + osg::Vec3d(1000, 500, 0);
    osg::Vec3d d = dir;
    d.normalize();
    // Stands 3000 back along the normalised view direction, well outside the cabinet, and looks at
    // the centre of the space.
    osg::ref_ptr<osg::Camera> camera = lookingFrom(worldCenter - d * 3000, worldCenter, up);
    frame->setCamera(camera.get());

    const osg::Matrixd r = frame->getRotateToCamera();
    // The form without an argument must use the stored camera.
    QVERIFY(r == frame->getRotateToCamera(camera.get()));
    // A proper rotation whose rows are axes.
    QVERIFY(std::fabs(r.getRotate().length() - 1) < 1e-6);
    for (int row = 0; row < 3; ++row) {
        osg::Vec3d v(r(row, 0), r(row, 1), r(row, 2));
        // A row that snaps to itself is a unit axis, so the rotation turns by quarter turns only
        // and a box stays a box.
        QVERIFY2(near(osgUtilEx::CheckNear(v), v), text(v));
    }
    // With row vectors the columns, not the rows, of r hold the seen axes in cabinet coordinates:
    // v * r gives the parts of v along right, forward and upward.
    const osg::Vec3d right(r(0, 0), r(1, 0), r(2, 0)), forward(r(0, 1), r(1, 1), r(2, 1)), upward(r(0, 2), r(1, 2), r(2, 2));
    // Right-handed: a mirrored set of axes would give the opposite sign.
    QVERIFY(near(right ^ forward, upward));
    // Looking along +Y with +Z up is the reference view, in which nothing is turned.
    if (d == osg::Vec3d(0, 1, 0))
        QVERIFY(r.isIdentity());

    const osg::BoundingBox seen = frame->getBoundingBoxToCamera();
    // The seen box is moved to start at the origin, so its maximum corner is at the same time its
    // size.
    QVERIFY(near(seen._min, osg::Vec3d()));
    if (exchanged < 0)
        exchanged = r.isIdentity() ? 0 : 1;
    if (extents.length2() > 0) {
        QVERIFY2(near(seen._max, extents), text(seen._max));
    } else {
        // Seen along a diagonal the extents are still those of the space, in some order.
        std::multiset<float> sizes = {seen._max.x(), seen._max.y(), seen._max.z()};
        // A multiset compares the three sizes whatever their order, and it compares floats
        // exactly, so the extents may not pick up rounding errors.
        QVERIFY(sizes == std::multiset<float>({100, 50, 300}));
        QVERIFY(near(upward, osg::Vec3d(0, 0, 1)));
    }
    // Leads from the seen box back to the real one: a panel laid out in the seen box and moved by
    // this matrix lands in the space.
    const osg::Matrixd place = frame->getMatrixToCamera();
    QVERIFY(mapsOnto(seen, place, box));
    if (!exchanged)
        QVERIFY(near(osg::Vec3d() * place, osg::Vec3d(box._min), 1e-3));

    // Only the first occurrence of each word is replaced: 层板2 becomes 横板2 while 层板3 stays. In a
    // view that is not exchanged the text comes back unchanged.
    const QString name = QString::fromStdString(frame->exchangePanelName("立板1 背板 层板2 层板3"));
    QCOMPARE(name, exchanged ? QString("竖板1 挡板 横板2 层板3") : QString("立板1 背板 层板2 层板3"));

    // Without a camera: the stored box and identities.
    frame->setCamera(nullptr);
    QVERIFY(frame->getRotateToCamera().isIdentity());
    QVERIFY(frame->getMatrixToCamera().isIdentity());
    // Without a camera the box keeps its place and is not moved to the origin, which fits the
    // identity matrix above.
    QCOMPARE(frame->getBoundingBoxToCamera()._max, box._max);
    QCOMPARE(QString::fromStdString(frame->exchangePanelName("立板1")), QString("立板1"));
    // A deleted camera counts as none.
    frame->setCamera(camera.get());
    // Drops the last reference, so the camera is deleted while the frame still knows it. The frame
    // must not own it and must notice that it is gone.
    camera = nullptr;
    QVERIFY(!frame->getCamera());
    QVERIFY(frame->getRotateToCamera().isIdentity());
}

void TestSceneViewer::cameraIsNormal()
{
    QVERIFY(InnnerBoundingFrame::IsCameraIsNormal(nullptr));
    // The temporary camera lives until the end of the statement, long enough for the raw pointer
    // passed in.
    QVERIFY(InnnerBoundingFrame::IsCameraIsNormal(lookingFrom({0, -10, 0}, {0, 0, 0}, {0, 0, 1}).get()));
    // Slightly turned and tilted is still a front view.
    QVERIFY(InnnerBoundingFrame::IsCameraIsNormal(lookingFrom({3, -10, 4}, {0, 0, 0}, {0, 0, 1}).get()));
    QVERIFY(!InnnerBoundingFrame::IsCameraIsNormal(lookingFrom({0, 0, 10}, {0, 0, 0}, {0, 1, 0}).get()));
    QVERIFY(!InnnerBoundingFrame::IsCameraIsNormal(lookingFrom({10, 0, 0}, {0, 0, 0}, {0, 0, 1}).get()));
    QVERIFY(!InnnerBoundingFrame::IsCameraIsNormal(lookingFrom({0, 10, 0}, {0, 0, 0}, {0, 0, 1}).get()));
}

// Follows one viewer through a chain of selections. The counts build on one another, so an added
// step shifts the numbers after it.
void TestSceneViewer::selection()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(root.get());
    Counters n;
    n.install(*viewer);
    Panel *side = cabinet->getPanelByName("左侧板");
    Panel *top = cabinet->getPanelByName("顶板");

    // false means that the node replaces the selection; addSelectedNode is the appending form. The
    // viewer starts in the PART mode, so the part callback answers.
    viewer->setCurrNode(side, false);
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(1));
    QVERIFY(side->getSelectedState());
    QCOMPARE(n.part, 1);
    QCOMPARE(n.frame, 1);
    // Already selected, appended: nothing at all.
    viewer->addSelectedNode(side);
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(1));
    QCOMPARE(n.part, 1);
    QCOMPARE(n.frame, 1);
    // Already selected, not appended: cleared, selected again, called again.
    viewer->setCurrNode(side, false);
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(1));
    QVERIFY(side->getSelectedState());
    // Selecting the same node again is deliberately not a shortcut: the host hears of it once
    // more.
    QCOMPARE(n.part, 2);
    viewer->addSelectedNode(top);
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(2));
    QVERIFY(viewer->isSelectedNode(top));
    QVERIFY(viewer->removeSelectedNode(side));
    // Leaving the list also resets the mark on the panel itself, so list and display agree.
    QVERIFY(!side->getSelectedState());
    // The result tells whether the node was selected; a second removal finds nothing.
    QVERIFY(!viewer->removeSelectedNode(side));
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(1));

    // A null node clears and still tells the host.
    viewer->setCurrNode(nullptr, false);
    QVERIFY(viewer->getSelectedNodeList().empty());
    QVERIFY(!top->getSelectedState());
    // Two more than before: one for adding the top, one for the null node. Removing the side
    // called nothing.
    QCOMPARE(n.part, 4);

    viewer->setSelectModel(SelectModel::CST);
    viewer->setCurrNode(cabinet.get(), false);
    // In CST mode the same method calls the cabinet callback, and the part count stays at 4.
    QCOMPARE(n.cst, 1);
    QCOMPARE(n.part, 4);

    // Hardware: neither cabinet nor part, the frame callback still.
    viewer->setSelectModel(SelectModel::IRONWARE);
    // Kept as a base value, since earlier steps have already raised the frame count.
    const int frames = n.frame;
    viewer->setCurrNode(side, false);
    QCOMPARE(n.cst, 1);
    QCOMPARE(n.part, 4);
    QCOMPARE(n.frame, frames + 1);
    viewer->clearSelectedNodeList();
    QVERIFY(viewer->getSelectedNodeList().empty());
    // Clearing the list directly is silent, unlike selecting a null node.
    QCOMPARE(n.frame, frames + 1);
}

// A plain node, neither cabinet nor panel, is treated as a marker: clearing the selection also
// takes it out of the scene.
void TestSceneViewer::markerNodes()
{
    osg::ref_ptr<osg::Group> first = new osg::Group;
    osg::ref_ptr<osg::Group> second = new osg::Group;
    osg::ref_ptr<osg::Node> marker = new osg::Node;
    first->addChild(marker.get());
    // Two parents, to show which of them loses the marker.
    second->addChild(marker.get());
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;

    // Clearing takes a marker out of its last parent only.
    viewer->addSelectedNode(marker.get());
    viewer->clearSelectedNodeList();
    QCOMPARE(marker->getNumParents(), 1u);
    // The second group was the last parent and gave the marker up; the first still has it.
    QCOMPARE(marker->getParent(0), first.get());

    // Removing it from the selection leaves it in the scene.
    viewer->addSelectedNode(marker.get());
    QVERIFY(viewer->removeSelectedNode(marker.get()));
    QCOMPARE(marker->getNumParents(), 1u);

    // The copy shares the nodes and the callbacks.
    int calls = 0;
    viewer->setChangeCurrPart([&calls] { ++calls; });
    viewer->setID("v1");
    viewer->addSelectedNode(marker.get());
    osg::ref_ptr<SceneViewer> copy = new SceneViewer(*viewer);
    QCOMPARE(copy->getID(), std::string("v1"));
    QCOMPARE(copy->getSelectedNodeList().front().get(), marker.get());
    copy->getChangeCurrPart()();
    // One call came from selecting the marker on the original, the other from the callback taken
    // out of the copy: both viewers hold the same function over the same counter.
    QCOMPARE(calls, 2);
    // The class name is still that of osgViewer's viewer, so className() cannot be used to tell a
    // SceneViewer from it.
    QCOMPARE(QString(copy->className()), QString("Viewer"));
}

// Builds cabinet > drawer > group > part and asks for the current unit from different selections.
// getCurrBaseCupNode also accepts a drawer, getCurrCstNode only a cabinet.
void TestSceneViewer::currentCabinet()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    osg::ref_ptr<Drawer> drawer = new Drawer;
    cabinet->addChild(drawer.get());
    osg::ref_ptr<osg::Group> inDrawer = new osg::Group;
    osg::ref_ptr<osg::Node> part = new osg::Node;
    inDrawer->addChild(part.get());
    drawer->addChild(inDrawer.get());
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(root.get());

    // A scene alone makes nothing current; it takes a selection or an inner frame.
    QVERIFY(!viewer->getCurrBaseCupNode());
    // A part: its nearest cabinet-like ancestor, a drawer, which is no cabinet.
    viewer->setCurrNode(part.get(), false);
    // The walk goes up from the part past the plain group and stops at the first cabinet-like
    // node, without going on to the cabinet.
    QCOMPARE(viewer->getCurrBaseCupNode(), static_cast<BaseCupboard *>(drawer.get()));
    QVERIFY(!viewer->getCurrCstNode());
    // A panel: its cabinet.
    viewer->setCurrNode(cabinet->getPanelByName("底板"), false);
    QCOMPARE(viewer->getCurrCstNode(), cabinet.get());
    // A cabinet-like unit selected earlier wins over the last part.
    viewer->setCurrNode(drawer.get(), false);
    viewer->addSelectedNode(cabinet->getPanelByName("底板"));
    // The panel was selected last and would lead to the cabinet, but the drawer in the list takes
    // precedence.
    QCOMPARE(viewer->getCurrBaseCupNode(), static_cast<BaseCupboard *>(drawer.get()));
    // The scene root is never asked.
    osg::ref_ptr<osg::Node> loose = new osg::Node;
    root->addChild(loose.get());
    viewer->setCurrNode(loose.get(), false);
    QVERIFY(!viewer->getCurrBaseCupNode());

    viewer->setCurrNode(cabinet.get(), false);
    viewer->removeCurrCstNode();
    // Out of the scene but still selected; the test's own reference keeps the cabinet alive here.
    // Code that uses the selection afterwards meets a node without parents.
    QCOMPARE(cabinet->getNumParents(), 0u);
    QCOMPARE(viewer->getSelectedNodeList().size(), size_t(1));
}

// Life of the one inner frame a viewer can have: created in a unit, replaced by a new one, and
// removed by a selection or a failed creation.
void TestSceneViewer::innerFrame()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(root.get());
    Counters n;
    n.install(*viewer);

    // No frame: the callback all the same.
    viewer->removeInnerBoundingFrame();
    QCOMPARE(n.frame, 1);
    osg::BoundingBox box(1, 2, 3, 4, 5, 6);
    QVERIFY(!viewer->getInnnerBoundingBox(box));
    // On failure the caller's box keeps its old value, so the returned bool has to be checked.
    QCOMPARE(box._max, osg::Vec3f(4, 5, 6));
    // No cabinet given and none current.
    QVERIFY(!viewer->createInnerBoundingFrame(osg::BoundingBox(18, 0, 18, 582, 400, 351), nullptr));
    // Even the failed creation called the host once, because the old frame is removed before the
    // new one is checked.
    QCOMPARE(n.frame, 2);

    // Makes the cabinet current, so the null parent below means this cabinet. Selecting called the
    // frame callback too, hence the reset to 0 on the next line.
    viewer->setCurrNode(cabinet->getPanelByName("底板"), false);
    n.frame = 0;
    InnnerBoundingFrame *frame = viewer->createInnerBoundingFrame({18, 0, 18}, {582, 400, 351}, nullptr);
    QVERIFY(frame);
    QCOMPARE(n.frame, 2); // once removing the old, once after attaching
    QCOMPARE(frame->getParent(0), static_cast<osg::Group *>(cabinet.get()));
    // The frame follows the viewer's own camera, from which it works out its seen box.
    QCOMPARE(frame->getCamera(), viewer->getCamera());
    QCOMPARE(frame->getNumChildren(), 3u);
    // Creating a frame clears the selection, and the panel loses its mark.
    QVERIFY(viewer->getSelectedNodeList().empty());
    QVERIFY(!cabinet->getPanelByName("底板")->getSelectedState());
    QCOMPARE(viewer->getInnnerBoundingFrame(), frame);
    // Nothing selected: the frame's cabinet is current.
    QCOMPARE(viewer->getCurrCstNode(), cabinet.get());
    QVERIFY(viewer->getInnnerBoundingBox(box));
    QCOMPARE(box._max, osg::Vec3f(582, 400, 351));

    // An invalid box: null, and the old frame is gone.
    osg::ref_ptr<InnnerBoundingFrame> old = frame;
    // Minimum x 600 above maximum x 500 makes the box invalid.
    QVERIFY(!viewer->createInnerBoundingFrame(osg::BoundingBox(600, 0, 0, 500, 10, 10), cabinet.get()));
    QCOMPARE(old->getNumParents(), 0u);
    // The old frame goes although no new one takes its place, so after a null result the viewer
    // has no frame at all.
    QVERIFY(!viewer->getInnnerBoundingFrame());

    // Selecting removes the frame.
    frame = viewer->createInnerBoundingFrame(osg::BoundingBox(18, 0, 18, 582, 400, 351), cabinet.get());
    QVERIFY(frame);
    old = frame;
    viewer->setCurrNode(cabinet->getPanelByName("顶板"), false);
    // Selection and frame exclude each other: creating a frame clears the selection, and selecting
    // removes the frame.
    QCOMPARE(old->getNumParents(), 0u);

    // A frame in a drawer: the drawer is current, the box is not given out.
    osg::ref_ptr<Drawer> drawer = new Drawer;
    cabinet->addChild(drawer.get());
    QVERIFY(viewer->createInnerBoundingFrame(osg::BoundingBox(0, 0, 0, 10, 10, 10), drawer.get()));
    QCOMPARE(viewer->getCurrBaseCupNode(), static_cast<BaseCupboard *>(drawer.get()));
    // The box is handed out only for a frame in a real cabinet; in a drawer the call fails
    // although the frame exists.
    QVERIFY(!viewer->getInnnerBoundingBox(box));
}

void TestSceneViewer::selectModelAndCreater()
{
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    Counters n;
    n.install(*viewer);
    QCOMPARE(+viewer->getSelectModel(), +SelectModel::PART);
    viewer->setSelectModel(SelectModel::IRONWARE);
    // The callback runs once per change and receives the new mode.
    QCOMPARE(n.model, 1);
    QCOMPARE(+n.lastModel, +SelectModel::IRONWARE);
    QCOMPARE(+viewer->getSelectModel(), +SelectModel::IRONWARE);

    // The plain getter creates nothing; getOrCreate makes the object at the first call and returns
    // the same one from then on.
    QVERIFY(!viewer->getWireFrameCreater());
    WireFrameCreater *creater = viewer->getOrCreateWireFrameCreater();
    QVERIFY(creater);
    QCOMPARE(viewer->getOrCreateWireFrameCreater(), creater);
    // Made to delete only: a pass over a panel with overlays removes them, adds none.
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    // A second creater in its default state puts overlays on the panels, so that the viewer's
    // deleting one has something to remove.
    osg::ref_ptr<WireFrameCreater> drawing = new WireFrameCreater;
    cabinet->accept(*drawing);
    QVERIFY(drawing->getFirstWireFrameNode());
    cabinet->accept(*creater);
    QVERIFY(!creater->getFirstWireFrameNode());
    // The drawing creater's own pointer is null as well, so it did not keep the removed node
    // alive.
    QVERIFY(!drawing->getFirstWireFrameNode());
    viewer->setWireFrameCreater(nullptr);
    QVERIFY(!viewer->getWireFrameCreater());

    QVERIFY(!viewer->getHMark());
    viewer->setHMark(true);
    QVERIFY(viewer->getHMark());
    QVERIFY(!viewer->getDistanceState());
    viewer->setDistanceState(true);
    QVERIFY(viewer->getDistanceState());
    // The getter hands out the viewer's own list: what is added here is found by the next call.
    viewer->getHidedNodeList().emplace_back(new osg::Node);
    QCOMPARE(viewer->getHidedNodeList().size(), size_t(1));
}

namespace {

// What a cabinet's dimension group shows: per unit its value, direction, check box and text place.
std::vector<std::string> shownDimensions(osg::Group &cabinet)
{
    // Each unit becomes one line of text, so two cabinets can be compared with a single QCOMPARE
    // and a failure shows readable values. The order of the units counts as well.
    std::vector<std::string> shown;
    osg::Group *group = dimensionGroupOf(cabinet);
    if (!group)
        return shown;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        auto *unit = dynamic_cast<dimension::DimensionUnit *>(group->getChild(i));
        // Units without a text node are left out, as they have no text place to report.
        if (!unit || !unit->getTextNode())
            continue;
        const osg::BoundingBox box = unit->getCheckBox();
        const osg::Vec3f text = unit->getTextNode()->getPosition();
        // The display text is filled in last: arg() replaces the lowest marker it finds, so a
        // percent sign in that text cannot disturb the numbers.
        shown.push_back(QStringLiteral("%1 %2,%3,%4 [%5,%6,%7]-[%8,%9,%10] @%11,%12,%13 %14")
                            .arg(unit->getValue())
                            .arg(unit->getDir().x()).arg(unit->getDir().y()).arg(unit->getDir().z())
                            .arg(box._min.x()).arg(box._min.y()).arg(box._min.z())
                            .arg(box._max.x()).arg(box._max.y()).arg(box._max.z())
                            .arg(text.x()).arg(text.y()).arg(text.z())
                            .arg(QString::fromStdString(unit->getDisplayStr()))
                            .toStdString());
    }
    return shown;
}

} // namespace

// A small and a large cabinet, since a quicker single pass may differ from the plain way only once
// many panels are involved.
void TestSceneViewer::unitDimensionsAsOnePerChild_data()
{
    QTest::addColumn<bool>("large");
    QTest::newRow("shelved cabinet") << false;
    QTest::newRow("108 panels") << true;
}

// The view dimensions a whole cabinet in one pass; it must show what one call per child,
// each walking the cabinet afresh, shows.
void TestSceneViewer::unitDimensionsAsOnePerChild()
{
    QFETCH(bool, large);
    osg::ref_ptr<Cupboard> viewed = large ? velmor::test::largeCabinet() : velmor::test::shelvedCabinet();
    // A second, equal cabinet: dimensions of both ways on the same one would mix in its single
    // dimension group.
    osg::ref_ptr<Cupboard> peer = large ? velmor::test::largeCabinet() : velmor::test::shelvedCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(viewed.get());
    osg::ref_ptr<osg::Group> peerRoot = velmor::test::sceneOf(peer.get());

    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(root.get());
    // The way under test: one call on the viewer covers all cabinets of its scene.
    viewer->showUnitDimension();

    dimension::DimensionCreator creator;
    // The reference way must use the same settings as the viewer: plain units, directions x and z
    // only, nothing below 10.
    creator.setDimensionType(1);
    creator.setEnableDir({osg::Vec3f(1, 0, 0), osg::Vec3f(0, 0, 1)});
    creator.setMinValueDimension(10.0f);
    // The children are gathered before the first dimension is made. createInGroup hangs its
    // results onto the cabinet, and walking the live child list would meet them too.
    std::vector<osg::ref_ptr<osg::Node>> children;
    for (unsigned i = 0; i < peer->getNumChildren(); ++i)
        children.emplace_back(peer->getChild(i));
    for (const osg::ref_ptr<osg::Node> &child : children)
        creator.createInGroup(child.get());

    const std::vector<std::string> shown = shownDimensions(*viewed);
    // Two empty lists would compare equal, so a minimum number of dimensions is asked for first.
    QVERIFY(shown.size() >= (large ? 20u : 3u));
    QCOMPARE(shown, shownDimensions(*peer));
}

namespace {

// Opens createNodeBBMap to the test and changes nothing else.
class BoxCreator : public dimension::DimensionCreator
{
public:
    using dimension::DimensionCreator::createNodeBBMap;
};

} // namespace

// Whether a check box lies in a unit answers as a look at every unit's box would, on a
// seeded spread of boxes over the large cabinet (its top, bottom and back span it whole).
void TestSceneViewer::unitBoxLooksAsEveryBox()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::largeCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    BoxCreator creator;
    // Must come before any isIntersectWithUnit, which answers from the boxes collected here.
    creator.createNodeBBMap(cabinet.get());
    std::vector<osg::BoundingBox> boxes;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i) {
        // Skips children that are not units, such as the invisible box, which spans the cabinet
        // and would meet nearly everything.
        if (!dynamic_cast<BaseUnit *>(cabinet->getChild(i)))
            continue;
        // A new visitor for each child, so that every box belongs to one unit alone.
        PanelBoundingBoxVisitor visitor;
        cabinet->getChild(i)->accept(visitor);
        boxes.push_back(visitor.getBoundingBox());
    }
    QVERIFY(boxes.size() > 100);
    // The reference answer, found by trying all units one after another.
    const auto everyBox = [&boxes](const osg::BoundingBox &box) {
        const osg::Vec3f shrink(0.5f, 0.5f, 0.5f);
        // Taking 0.5 off each side lets a box that merely touches a unit count as outside. A box
        // thinner than 1 on some axis turns inside out, its minimum above its maximum, and so
        // meets no unit at all.
        const osg::BoundingBox inner(box._min + shrink, box._max - shrink);
        for (const osg::BoundingBox &b : boxes) {
            bool apart = false;
            // Two boxes are apart as soon as their ranges miss each other on one axis: [0, 10] and
            // [12, 20] give max of minima 12 > min of maxima 10.
            for (int i = 0; i < 3; ++i)
                apart = apart || std::max(inner._min[i], b._min[i]) > std::min(inner._max[i], b._max[i]);
            if (!apart)
                return true;
        }
        return false;
    };
    // A fixed seed repeats the same boxes from run to run. The distributions and the order in
    // which arguments are evaluated are left open by C++, so another toolchain may draw other
    // boxes.
    std::mt19937 random(129);
    std::uniform_real_distribution<float> place(-100.0f, 5000.0f);
    std::uniform_real_distribution<float> size(0.0f, 700.0f);
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
        // Scaled to the cabinet's proportions: x from -100 to 5000, y from -115 to 650, z from -50
        // to 2500, so some boxes start outside it.
        const osg::Vec3f at(place(random), place(random) * 0.15f - 100, place(random) * 0.5f);
        // Sizes go up to 700 in x and z but only 140 in y, the shallow direction.
        const osg::BoundingBox box(at, at + osg::Vec3f(size(random), size(random) * 0.2f, size(random)));
        const bool expected = everyBox(box);
        inside += expected ? 1 : 0;
        QCOMPARE(creator.isIntersectWithUnit(box), expected);
    }
    // Both answers must occur often enough among the 4000 boxes; a spread that is all inside or
    // all outside would make the comparison empty.
    QVERIFY(inside > 100 && inside < 3900);
}

void TestSceneViewer::unitDimensions()
{
    osg::ref_ptr<Cupboard> left = velmor::test::smallCabinet(false);
    osg::ref_ptr<Cupboard> right = velmor::test::smallCabinet(false);
    // Moved away from the first cabinet, so that dimensions computed for one and shown at the
    // other would not fit.
    right->setPosition({1000, 0, 0});
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(left.get());
    root->addChild(right.get());
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(root.get());

    // Nothing is selected: the call works on the cabinets it finds in the scene, and each gets its
    // own dimension group.
    viewer->showUnitDimension();
    for (Cupboard *cabinet : {left.get(), right.get()}) {
        osg::Group *group = dimensionGroupOf(*cabinet);
        QVERIFY(group);
        int alongX = 0, alongZ = 0;
        for (unsigned i = 0; i < group->getNumChildren(); ++i) {
            auto *unit = dynamic_cast<dimension::DimensionUnit *>(group->getChild(i));
            QVERIFY(unit);
            QVERIFY2(!dynamic_cast<dimension::UnitEditDimension *>(unit), "type 1 makes plain units");
            // Gaps under 10 get no dimension, which keeps edge strips and joints from cluttering
            // the view.
            QVERIFY(unit->getValue() >= 10.0f);
            const osg::Vec3f dir = unit->getDir();
            // Takes either sign of the axis; 0.99 allows for rounding in the direction.
            if (std::fabs(dir.x()) > 0.99f)
                ++alongX;
            else if (std::fabs(dir.z()) > 0.99f)
                ++alongZ;
            else
                QFAIL("a dimension along y");
        }
        // Between the sides (x) and between bottom, shelf and top (z).
        QVERIFY(alongX >= 1);
        // Bottom to shelf and shelf to top are at least two dimensions in height.
        QVERIFY(alongZ >= 2);
    }
    viewer->removeUnitDimension();
    // The groups themselves go, not just their contents.
    QVERIFY(!dimensionGroupOf(*left));
    QVERIFY(!dimensionGroupOf(*right));
}

// A press or drag is told by the mask of held buttons, which must be exactly one button; a release
// is told by the button that changed. An empty operation means that the base calls nothing and
// returns false.
void TestSceneViewer::dispatchTable_data()
{
    using E = osgGA::GUIEventAdapter;
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("operation");
    QTest::newRow("left press") << int(E::PUSH) << int(E::LEFT_MOUSE_BUTTON) << 0 << "OnLeftClickDown";
    QTest::newRow("middle press") << int(E::PUSH) << int(E::MIDDLE_MOUSE_BUTTON) << 0 << "OnMiddleClickDown";
    QTest::newRow("right press") << int(E::PUSH) << int(E::RIGHT_MOUSE_BUTTON) << 0 << "OnRightClickDown";
    // 5 is left (1) plus right (4). The mask equals neither single button, so no press operation
    // fits.
    QTest::newRow("left and right pressed") << int(E::PUSH) << 5 << 0 << "";
    QTest::newRow("left release") << int(E::RELEASE) << 0 << int(E::LEFT_MOUSE_BUTTON) << "OnLeftClickUp";
    QTest::newRow("middle release") << int(E::RELEASE) << 0 << int(E::MIDDLE_MOUSE_BUTTON) << "OnMiddleClickUp";
    // The mask still shows the left button, yet the release belongs to the right one.
    QTest::newRow("right release, left still held")
        << int(E::RELEASE) << int(E::LEFT_MOUSE_BUTTON) << int(E::RIGHT_MOUSE_BUTTON) << "OnRightClickUp";
    // 8 is none of the left, middle and right buttons, whose values are 1, 2 and 4.
    QTest::newRow("release of another button") << int(E::RELEASE) << 0 << 8 << "";
    QTest::newRow("left double click") << int(E::DOUBLECLICK) << int(E::LEFT_MOUSE_BUTTON)
                                       << int(E::LEFT_MOUSE_BUTTON) << "OnLeftDoubleClick";
    // Only the left double click has an operation.
    QTest::newRow("right double click") << int(E::DOUBLECLICK) << int(E::RIGHT_MOUSE_BUTTON)
                                        << int(E::RIGHT_MOUSE_BUTTON) << "";
    QTest::newRow("left drag") << int(E::DRAG) << int(E::LEFT_MOUSE_BUTTON) << 0 << "OnLeftDrag";
    QTest::newRow("middle drag") << int(E::DRAG) << int(E::MIDDLE_MOUSE_BUTTON) << 0 << "OnMiddleDrag";
    QTest::newRow("right drag") << int(E::DRAG) << int(E::RIGHT_MOUSE_BUTTON) << 0 << "OnRightDrag";
    // 3 is left (1) plus middle (2), again not a single button.
    QTest::newRow("two-button drag") << int(E::DRAG) << 3 << 0 << "";
    QTest::newRow("move") << int(E::MOVE) << 0 << 0 << "OnMouseMove";
    QTest::newRow("key down") << int(E::KEYDOWN) << 0 << 0 << "OnButtonDown";
    QTest::newRow("key up") << int(E::KEYUP) << 0 << 0 << "onButtonUp";
    QTest::newRow("scroll") << int(E::SCROLL) << 0 << 0 << "OnScrollChange";
    // Frame events arrive continuously; passing them on would call the tools on each drawn frame.
    QTest::newRow("frame") << int(E::FRAME) << 0 << 0 << "";
    QTest::newRow("resize") << int(E::RESIZE) << 0 << 0 << "";
}

void TestSceneViewer::dispatchTable()
{
    QFETCH(int, type);
    QFETCH(int, mask);
    QFETCH(int, button);
    QFETCH(QString, operation);
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    // Both answers are tried, so a fixed result from handle() cannot pass.
    for (bool answer : {true, false}) {
        osg::ref_ptr<RecordingHandler> handler = new RecordingHandler;
        handler->answer = answer;
        const bool result = handler->handle(*makeEvent(osgGA::GUIEventAdapter::EventType(type), mask, button, 30, 40),
                                            *viewer);
        QCOMPARE(handler->calls, operation.isEmpty() ? QStringList() : QStringList(operation));
        // The operation's answer is the result; without an operation the event counts as not
        // handled and may go on to other handlers.
        QCOMPARE(result, !operation.isEmpty() && answer);
        // The view stays reachable after an operation, and only then.
        QCOMPARE(handler->getView(), operation.isEmpty() ? nullptr : static_cast<osgViewer::View *>(viewer.get()));
        QCOMPARE(handler->getSceneView(), operation.isEmpty() ? nullptr : viewer.get());
        if (type == osgGA::GUIEventAdapter::PUSH) {
            // Every press is recorded, also with two buttons; the drag flag is cleared.
            QCOMPARE(handler->pressX(), 30.0f);
            QCOMPARE(handler->pressY(), 40.0f);
            QVERIFY(!handler->getIsDrag());
        }
    }
    // No view behind the action adapter: ignored.
    osg::ref_ptr<RecordingHandler> handler = new RecordingHandler;
    // An adapter that is no viewer at all, so the handler has no view to pass to its operations.
    struct NoView : osgGA::GUIActionAdapter
    {
        void requestRedraw() override {}
        void requestContinuousUpdate(bool) override {}
        void requestWarpPointer(float, float) override {}
    } noView;
    QVERIFY(!handler->handle(*makeEvent(osgGA::GUIEventAdapter::EventType(type), mask, button), noView));
    // No operation runs for any row of the table, not even for those that have one.
    QVERIFY(handler->calls.isEmpty());
}

// Follows the drag flag and the press position through whole gestures on one handler, so each step
// starts from the state the last one left.
void TestSceneViewer::gestures()
{
    using E = osgGA::GUIEventAdapter;
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    osg::ref_ptr<RecordingHandler> handler = new RecordingHandler;
    QVERIFY(handler->handle(*makeEvent(E::PUSH, E::LEFT_MOUSE_BUTTON, E::LEFT_MOUSE_BUTTON, 10, 20), *viewer));
    QVERIFY(!handler->getIsDrag());
    handler->handle(*makeEvent(E::DRAG, E::LEFT_MOUSE_BUTTON, 0, 12, 22), *viewer);
    // The flag is set by the first drag event, not by the press, which is how a click differs from
    // a drag.
    QVERIFY(handler->getIsDrag());
    handler->handle(*makeEvent(E::DRAG, E::LEFT_MOUSE_BUTTON, 0, 14, 24), *viewer);
    handler->handle(*makeEvent(E::RELEASE, 0, E::LEFT_MOUSE_BUTTON, 14, 24), *viewer);
    QCOMPARE(handler->calls, QStringList({"OnLeftClickDown", "OnLeftDrag", "OnLeftDrag", "OnLeftClickUp"}));
    // During the release the flag is still set, so a tool can tell the end of a drag from a click;
    // it is cleared only afterwards, as the next line shows.
    QVERIFY(handler->dragInsideUp);
    QVERIFY(!handler->getIsDrag());
    // Neither dragging to (14, 24) nor releasing there moves the recorded press.
    QCOMPARE(handler->pressX(), 10.0f);
    QCOMPARE(handler->pressY(), 20.0f);

    // A click without a drag.
    handler->handle(*makeEvent(E::PUSH, E::LEFT_MOUSE_BUTTON, E::LEFT_MOUSE_BUTTON, 1, 2), *viewer);
    handler->handle(*makeEvent(E::RELEASE, 0, E::LEFT_MOUSE_BUTTON, 1, 2), *viewer);
    // Recorded during the second release, after a press without a drag event between them.
    QVERIFY(!handler->dragInsideUp);

    // A two-button press clears the drag flag, records the press, calls nothing.
    handler->handle(*makeEvent(E::DRAG, E::LEFT_MOUSE_BUTTON, 0), *viewer);
    QVERIFY(handler->getIsDrag());
    handler->calls.clear();
    QVERIFY(!handler->handle(*makeEvent(E::PUSH, 5, E::RIGHT_MOUSE_BUTTON, 50, 60), *viewer));
    QVERIFY(!handler->getIsDrag());
    QCOMPARE(handler->pressX(), 50.0f);
    QVERIFY(handler->calls.isEmpty());
    // An event without an operation also drops the view kept from the event before.
    QVERIFY(!handler->getView());

    // A copy keeps the state, the view included.
    handler->handle(*makeEvent(E::MOVE), *viewer);
    osg::ref_ptr<RecordingHandler> copy = new RecordingHandler(*handler);
    QCOMPARE(copy->getView(), static_cast<osgViewer::View *>(viewer.get()));
    // 50 comes from the two-button press; the move since then did not change it.
    QCOMPARE(copy->pressX(), 50.0f);
    QCOMPARE(copy->getGUIActionAdapter(), static_cast<osgGA::GUIActionAdapter *>(viewer.get()));
    // A deleted view is gone for the handler.
    viewer = nullptr;
    QVERIFY(!copy->getView());
    QVERIFY(!copy->getSceneView());
}

void TestSceneViewer::exceptionsAreNotices()
{
    using E = osgGA::GUIEventAdapter;
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    osg::ref_ptr<RecordingHandler> handler = new RecordingHandler;
    handler->throwStd = true;
    // Earlier tests write into the same capture, and the comparison needs this test's lines alone.
    m_notify->lines.clear();
    // The handler's answer is set to true, so the false can only come from the caught exception.
    QVERIFY(!handler->handle(*makeEvent(E::MOVE), *viewer));
    QCOMPARE(m_notify->lines, QStringList("事件处理错误:boom"));
    // After an exception the view is given up, unlike after an operation that returned.
    QVERIFY(!handler->getView());
    handler->throwStd = false;
    handler->throwOther = true;
    QVERIFY(!handler->handle(*makeEvent(E::KEYDOWN), *viewer));
    // An int carries no message, so the text is the general one. The first line is still there,
    // since the capture keeps adding.
    QCOMPARE(m_notify->lines, QStringList({"事件处理错误:boom", "事件处理未知错误"}));
    // Below NOTICE nothing is written, and still nothing escapes.
    osg::setNotifyLevel(osg::WARN);
    QVERIFY(!handler->handle(*makeEvent(E::KEYDOWN), *viewer));
    osg::setNotifyLevel(osg::NOTICE);
    // No third line was written, though the exception was caught as before.
    QCOMPARE(m_notify->lines.size(), 2);
}

void TestSceneViewer::disabledHandler()
{
    using E = osgGA::GUIEventAdapter;
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    osg::ref_ptr<RecordingHandler> handler = new RecordingHandler;
    handler->handle(*makeEvent(E::PUSH, E::LEFT_MOUSE_BUTTON, E::LEFT_MOUSE_BUTTON, 5, 6), *viewer);
    // Leaves a drag in progress, so that there is state a disabled handler could wrongly change.
    handler->handle(*makeEvent(E::DRAG, E::LEFT_MOUSE_BUTTON, 0, 7, 8), *viewer);
    handler->setEnable(false);
    QVERIFY(!handler->getEnable());
    handler->calls.clear();
    QVERIFY(!handler->handle(*makeEvent(E::PUSH, E::LEFT_MOUSE_BUTTON, E::LEFT_MOUSE_BUTTON, 50, 60), *viewer));
    QVERIFY(!handler->handle(*makeEvent(E::RELEASE, 0, E::LEFT_MOUSE_BUTTON, 50, 60), *viewer));
    QVERIFY(handler->calls.isEmpty());
    // While disabled, neither press nor release touches anything: the drag flag stays set and the
    // press stays at 5.
    QVERIFY(handler->getIsDrag());
    QCOMPARE(handler->pressX(), 5.0f);
    handler->reset();
    // reset() also switches the handler on again, so a tool that must stay off has to be disabled
    // after a reset.
    QVERIFY(handler->getEnable());
    QVERIFY(handler->handle(*makeEvent(E::MOVE), *viewer));
}

// The first pick is the origin. The dimension follows the axis with the largest difference and
// drops the others, and its length is rounded to two decimals: -123.456 ends at -123.46 and shows
// 123.46.
void TestSceneViewer::freeDimension_data()
{
    QTest::addColumn<osg::Vec3f>("p1");
    QTest::addColumn<osg::Vec3f>("second");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("x, rounded down") << osg::Vec3f(300.004f, 20, 5) << osg::Vec3f(300, 0, 0) << 300.0f << "300";
    // Of two equal differences the later axis wins: y over x here, z over y in the next row.
    QTest::newRow("x and y tie: y") << osg::Vec3f(10, 10, 0) << osg::Vec3f(0, 10, 0) << 10.0f << "10";
    QTest::newRow("y and z tie: z") << osg::Vec3f(0, 10, 10) << osg::Vec3f(0, 0, 10) << 10.0f << "10";
    QTest::newRow("negative x, rounded up") << osg::Vec3f(-123.456f, 0, 0) << osg::Vec3f(-123.46f, 0, 0) << 123.46f
                                            << "123.46";
    // Coincident picks (the two clicks of a double click) make no dimension.
    QTest::newRow("two equal picks: none") << osg::Vec3f(0, 0, 0) << osg::Vec3f(0, 0, 0) << 0.0f << "";
    // 0.004 rounds to 0.00, so picks a hair apart are treated like equal ones.
    QTest::newRow("rounded to nothing: none") << osg::Vec3f(0.004f, 0, 0) << osg::Vec3f(0, 0, 0) << 0.0f << "";
}

void TestSceneViewer::freeDimension()
{
    QFETCH(osg::Vec3f, p1);
    QFETCH(osg::Vec3f, second);
    QFETCH(float, value);
    QFETCH(QString, shown);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<PickedDimension> handler = new PickedDimension(cabinet.get(), {0, 0, 0}, p1);
    // Also the index at which a newly added child will appear.
    const unsigned before = cabinet->getNumChildren();
    int nested = 0;
    struct Nested : osg::Callback
    {
        int *runs;
        explicit Nested(int *runs) : runs(runs) {}
        bool run(osg::Object *object, osg::Object *data) override
        {
            ++*runs;
            // Passes the run on, as a callback in a chain must, so that further nested ones are
            // reached.
            return traverse(object, data);
        }
    };
    osg::ref_ptr<CreateDimAcceptCall> accept = new CreateDimAcceptCall;
    // Stands for whatever a host chains behind the accept step; it has to run whether or not a
    // dimension comes out.
    accept->addNestedCallback(new Nested(&nested));
    accept->run(handler.get(), nullptr);
    QCOMPARE(nested, 1);
    // The picks are cleared, with or without a dimension.
    QVERIFY(handler->getPickPoints().empty());
    // Cleared together with the picks, so the next pair of clicks starts afresh and may be on
    // another cabinet.
    QVERIFY(!handler->getSetupNode());
    if (shown.isEmpty()) {
        QCOMPARE(cabinet->getNumChildren(), before);
        return;
    }
    QCOMPARE(cabinet->getNumChildren(), before + 1);
    auto *dim = dynamic_cast<dimension::FreeEditDimension *>(cabinet->getChild(before));
    QVERIFY(dim);
    QVERIFY(near(dim->getP1(), osg::Vec3d()));
    QVERIFY2(near(dim->getP2(), second, 1e-3), text(dim->getP2()));
    QVERIFY(std::fabs(dim->getValue() - value) < 1e-4f);
    // Trimmed because the display text may carry blanks around the number.
    QCOMPARE(QString::fromStdString(dim->getDisplayStr()).trimmed(), shown);
    QCOMPARE(dim->getNode1(), static_cast<osg::Node *>(cabinet.get()));
    // Both picks lie on one cabinet, which is kept as the first node; the second stays null.
    QVERIFY(!dim->getNode2());

    // Fewer than two points: only the nested callbacks.
    osg::ref_ptr<CreateDimHandler> empty = new CreateDimHandler;
    accept->run(empty.get(), nullptr);
    QCOMPARE(nested, 2);
    // The accept callback is used a second time with a handler that has no picks, and the cabinet
    // gains nothing.
    QCOMPARE(cabinet->getNumChildren(), before + 1);
}

void TestSceneViewer::pointsDisplay()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // The shift of 100 in x tells the two kinds of coordinates apart.
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(osg::Matrixd::translate(100, 0, 0));
    osg::ref_ptr<PointsDisplayNode> points = new PointsDisplayNode;
    root->addChild(place.get());
    place->addChild(points.get());
    QCOMPARE(QString::fromStdString(points->getName()), QString("PointsDisplayNode"));
    QCOMPARE(points->count(), 0u);
    points->addPoint({1, 2, 3});
    // Taken back through the parent's shift: 110 - 100 = 10.
    points->addWorldPoint({110, 0, 0}); // (10, 0, 0) in the node
    QCOMPARE(points->count(), 2u);
    QCOMPARE(points->getNumChildren(), 3u); // the line and two balls
    // Child 0 is the line, so the ball of point i is child i + 1.
    QCOMPARE(QString::fromStdString(points->getChild(2)->getName()), QString("hide_ball"));
    points->updateCurPoint({150, 5, 0});
    auto *ball = dynamic_cast<osg::PositionAttitudeTransform *>(points->getChild(2));
    // updateCurPoint takes world coordinates and moves the last point, here from x = 10 to 150 -
    // 100 = 50, without adding one.
    QVERIFY(near(ball->getPosition(), osg::Vec3d(50, 5, 0)));
    // The popped point comes back in the node's own coordinates, and its ball goes with it.
    QVERIFY(near(points->popPoint(), osg::Vec3d(50, 5, 0)));
    QCOMPARE(points->count(), 1u);
    QCOMPARE(points->getNumChildren(), 2u);
    QVERIFY(near(points->popPoint(), osg::Vec3d(1, 2, 3)));
    // Popping has no value to return when the display is empty, so it throws std::out_of_range;
    // callers must check count() first or catch it.
    try {
        points->popPoint();
        QFAIL("popping an empty display must throw");
    } catch (const std::out_of_range &) {
    }
}

// A core application is enough, since the viewers here are used for their state and are not opened
// as windows.
QTEST_GUILESS_MAIN(TestSceneViewer)
#include "tst_sceneviewer.moc"
