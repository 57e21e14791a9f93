// Camera manipulators, the head-up axes, the capture callback's bookkeeping, the distance
// marks and the wire-frame keys, checked as numbers on the scene graph (no GL context).

#include "DesignFixture.h"
#include "NotifyCapture.h"
#include "PartitionFixture.h"

#include "model/UnitGroup.h"
#include "view/DimensionMark.h"
#include "view/DistanceDisplay.h"
#include "view/HUDAxis.h"
#include "view/Manipulators.h"
#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"
#include "view/WireFrameEventHandler.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Group>
#include <osg/PolygonMode>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>

#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A scene whose bound is a sphere of radius 5 around the origin.
osg::ref_ptr<osg::Group> sphereScene()
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setInitialBound(osg::BoundingSphere(osg::Vec3(0, 0, 0), 5.f));
    return group;
}

osg::Vec3d homeEye(osgGA::StandardManipulator &m)
{
    osg::Vec3d eye, centre, up;
    m.getHomePosition(eye, centre, up);
    return eye;
}

bool near(const osg::Vec3d &a, const osg::Vec3d &b) { return (a - b).length() < 1e-5; }

// Exposes the mouse movements of the panel manipulator.
struct DragPanel : PanelManipulator
{
    using PanelManipulator::performMovementLeftMouseButton;
    using PanelManipulator::performMovementRightMouseButton;
};

// A measured span: where a mark starts and ends, in its cabinet's frame.
struct Span
{
    osg::Vec3f from, to, dir;
};
using Spans = std::vector<Span>;

// Spans along x at one y and z, from the pairs of x given; their marks stand up along z.
Spans alongX(std::initializer_list<std::pair<float, float>> xs, float y, float z)
{
    Spans out;
    for (const auto &x : xs)
        out.push_back({{x.first, y, z}, {x.second, y, z}, {0, 0, 1}});
    return out;
}

// Spans down z at one x and y, from the pairs of z given; their marks stand out along x.
Spans downZ(float x, float y, std::initializer_list<std::pair<float, float>> zs)
{
    Spans out;
    for (const auto &z : zs)
        out.push_back({{x, y, z.first}, {x, y, z.second}, {1, 0, 0}});
    return out;
}

Spans operator+(Spans a, const Spans &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<osg::Group *> groupsNamed(osg::Group &cabinet, const std::string &name)
{
    std::vector<osg::Group *> out;
    for (unsigned i = 0; i < cabinet.getNumChildren(); ++i)
        if (cabinet.getChild(i)->asGroup() && cabinet.getChild(i)->getName() == name)
            out.push_back(cabinet.getChild(i)->asGroup());
    return out;
}

QString text(const osg::Vec3f &v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z());
}

// Empty when the group holds exactly the expected marks, in order.
QString compareMarks(const osg::Group *group, const Spans &expected)
{
    if (!group)
        return QStringLiteral("no group");
    if (group->getNumChildren() != expected.size()) {
        QString found;
        for (unsigned i = 0; i < group->getNumChildren(); ++i)
            if (const auto *mark = dynamic_cast<const DimensionMark *>(group->getChild(i)))
                found += QStringLiteral(" %1-%2").arg(text(mark->getPt1()), text(mark->getPt2()));
        return QStringLiteral("%1 marks, expected %2:%3").arg(group->getNumChildren()).arg(expected.size()).arg(found);
    }
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        const auto *mark = dynamic_cast<const DimensionMark *>(group->getChild(i));
        if (!mark)
            return QStringLiteral("child %1 is no mark").arg(i);
        const Span &want = expected[i];
        if ((mark->getPt1() - want.from).length() > 1e-2f || (mark->getPt2() - want.to).length() > 1e-2f)
            return QStringLiteral("mark %1: %2 to %3, expected %4 to %5")
                .arg(i)
                .arg(text(mark->getPt1()), text(mark->getPt2()), text(want.from), text(want.to));
        if (mark->getDir() != want.dir)
            return QStringLiteral("mark %1 points along %2").arg(i).arg(text(mark->getDir()));
    }
    return {};
}

// A viewer over a root holding the cabinet, as the host shows a design.
osg::ref_ptr<SceneViewer> viewerOf(osg::Node *cabinet)
{
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setSceneData(velmor::test::sceneOf(cabinet).get());
    return viewer;
}

// A cabinet whose bounds cannot be measured.
class Unmeasurable : public Cupboard
{
public:
    bool getBoundingBox(osg::BoundingBox &, osg::ComputeBoundsVisitor *) const override { return false; }
};

int overlaysIn(osg::Node &scene)
{
    struct Counter : osg::NodeVisitor
    {
        Counter()
            : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
        {
        }
        void apply(osg::Drawable &drawable) override { count += drawable.getName() == "WireFrameNode" ? 1 : 0; }
        int count = 0;
    } counter;
    scene.accept(counter);
    return counter.count;
}

osg::ref_ptr<osgGA::GUIEventAdapter> keyUp(int key)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter;
    e->setEventType(osgGA::GUIEventAdapter::KEYUP);
    e->setKey(key);
    return e;
}

} // namespace

Q_DECLARE_METATYPE(Spans)
Q_DECLARE_METATYPE(velmor::test::PartitionedLayout)
Q_DECLARE_METATYPE(osg::Vec3d)
Q_DECLARE_METATYPE(osg::BoundingBox)
Q_DECLARE_METATYPE(osg::PolygonMode::Mode)

class TestViewTools : public QObject
{
    Q_OBJECT

private slots:
    void homePositionSetsDirection();
    void computedHome_data();
    void computedHome();
    void homeIgnoresFarMarks_data();
    void homeIgnoresFarMarks();
    void homeUpAvoidsViewDirection();
    void orthographicFollow();
    void dragsPanWithoutTurning();
    void copiesKeepFields();

    void hudFollowsMainCamera();
    void hudWithoutMainCamera();
    void hudLoadsAxesModel();
    void captureMap();

    void cabinetSize_data();
    void cabinetSize();
    void nestedUnitSize_data();
    void nestedUnitSize();
    void groupSizeAmongMarks();
    void unplacedCabinetRefused_data();
    void unplacedCabinetRefused();
    void partitionRows_data();
    void partitionRows();
    void shelfColumns_data();
    void shelfColumns();
    void replacingAndRemoving();
    void distancesAmongOtherDisplays_data();
    void distancesAmongOtherDisplays();
    void leftAndRight_data();
    void leftAndRight();

    void wireFrameKeys_data();
    void wireFrameKeys();
    void wireFrameWithoutViewer();
    void wireFrameFields();
};

void TestViewTools::homePositionSetsDirection()
{
    osg::ref_ptr<PanelManipulator> panel = new PanelManipulator;
    osg::ref_ptr<HomeDirTrackballManipulator> ball = new HomeDirTrackballManipulator;
    QCOMPARE(panel->getHomeDir(), osg::Vec3f(0, 0, 1));
    QCOMPARE(panel->getMutiDist(), 1.f);
    QCOMPARE(panel->getWheelZoomFactor(), -0.2);
    QCOMPARE(ball->getWheelZoomFactor(), -0.2);
    panel->setHomePosition(osg::Vec3d(0, -10, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1), false);
    ball->setHomePosition(osg::Vec3d(0, -10, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1), false);
    QCOMPARE(panel->getHomeDir(), osg::Vec3f(0, 1, 0));
    QCOMPARE(ball->getHomeDir(), osg::Vec3f(0, 1, 0));
    QCOMPARE(panel->orbitDistance(), 10.0);
    // setHomeDir keeps the vector as given until the next home position.
    panel->setHomeDir(osg::Vec3f(0, 2, 0));
    QCOMPARE(panel->getHomeDir(), osg::Vec3f(0, 2, 0));
}

void TestViewTools::computedHome_data()
{
    QTest::addColumn<bool>("panel");
    QTest::addColumn<float>("multiplier");
    QTest::addColumn<double>("eyeY");
    QTest::newRow("panel") << true << 1.f << -20.0;
    QTest::newRow("panel, twice the distance") << true << 2.f << -40.0;
    QTest::newRow("trackball") << false << 1.f << -10.0;
    QTest::newRow("trackball, twice the distance") << false << 2.f << -20.0;
}

void TestViewTools::computedHome()
{
    QFETCH(bool, panel);
    QFETCH(float, multiplier);
    QFETCH(double, eyeY);
    osg::ref_ptr<osgGA::StandardManipulator> m;
    osg::ref_ptr<osg::Group> scene = sphereScene();
    if (panel) {
        auto *p = new PanelManipulator;
        p->setNode(scene); // computes a home view at once, normalising the direction
        p->setHomeDir(osg::Vec3f(0, 2, 0));
        p->setMutiDist(multiplier);
        m = p;
    } else {
        auto *b = new HomeDirTrackballManipulator;
        b->setNode(scene);
        b->setHomeDir(osg::Vec3f(0, 2, 0));
        b->setMutiDist(multiplier);
        m = b;
    }
    m->computeHomePosition(nullptr, false);
    QVERIFY2(near(homeEye(*m), osg::Vec3d(0, eyeY, 0)), qPrintable(QString::number(homeEye(*m).y())));
    if (panel) {
        auto *p = static_cast<PanelManipulator *>(m.get());
        QCOMPARE(p->getHomeDir(), osg::Vec3f(0, 1, 0));
        QCOMPARE(p->orbitDistance(), -eyeY);
    } else {
        QCOMPARE(static_cast<HomeDirTrackballManipulator *>(m.get())->getHomeDir(), osg::Vec3f(0, 1, 0));
    }

    // A perspective camera sees the whole sphere: r / sin(atan(h)).
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setProjectionMatrixAsFrustum(-1, 1, -0.5, 0.5, 1, 100);
    m->computeHomePosition(camera, false);
    const double expected = multiplier * 5.0 / std::sin(std::atan2(0.5, 1.0));
    QVERIFY(std::abs(homeEye(*m).y() + expected) < 1e-3);

    // An orthographic one: twice the radius, or half the depth range.
    camera->setProjectionMatrixAsOrtho(-10, 10, -10, 10, 1, 41);
    m->computeHomePosition(camera, false);
    QVERIFY(std::abs(homeEye(*m).y() + multiplier * (panel ? 10.0 : 20.0)) < 1e-4);
}

void TestViewTools::homeIgnoresFarMarks_data()
{
    QTest::addColumn<double>("far");
    QTest::addColumn<bool>("useBox");
    const double inf = std::numeric_limits<double>::infinity();
    for (bool box : {true, false}) {
        const char *how = box ? "box" : "sphere";
        QTest::newRow(qPrintable(QString("1e30, %1").arg(how))) << 1e30 << box;
        QTest::newRow(qPrintable(QString("10 km, %1").arg(how))) << 1e7 << box;
        QTest::newRow(qPrintable(QString("infinite, %1").arg(how))) << inf << box;
        QTest::newRow(qPrintable(QString("not a number, %1").arg(how))) << std::nan("") << box;
        // The scene's bound overflowed to an invalid sphere: centre 0, radius -1.
        QTest::newRow(qPrintable(QString("invalid bound, %1").arg(how))) << -1.0 << box;
    }
}

// A mark typed far away (a free dimension of 1e30) leaves the home view on the cabinet.
void TestViewTools::homeIgnoresFarMarks()
{
    QFETCH(double, far);
    QFETCH(bool, useBox);
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    osg::ref_ptr<osg::Geode> cabinet = new osg::Geode;
    cabinet->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(400, -300, 360), 800, 600, 720)));
    scene->addChild(cabinet.get());
    osg::ref_ptr<osg::Geode> mark = new osg::Geode;
    osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array;
    ends->push_back(osg::Vec3(0, 0, 0));
    ends->push_back(osg::Vec3(float(far), 0, 0));
    line->setVertexArray(ends.get());
    line->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    mark->addDrawable(line.get());
    scene->addChild(mark.get());
    struct InvalidBound : osg::Node::ComputeBoundingSphereCallback
    {
        osg::BoundingSphere computeBound(const osg::Node &) const override { return osg::BoundingSphere(); }
    };
    if (far < 0) {
        ends->at(1) = osg::Vec3(0, 0, 0);
        scene->setComputeBoundingSphereCallback(new InvalidBound);
        QVERIFY(!scene->getBound().valid());
    }

    osg::ref_ptr<HomeDirTrackballManipulator> m = new HomeDirTrackballManipulator;
    m->setNode(scene.get());
    m->setHomeDir(osg::Vec3f(0, 1, 0));
    m->computeHomePosition(nullptr, useBox);
    osg::Vec3d eye, centre, up;
    m->getHomePosition(eye, centre, up);
    QVERIFY2(near(centre, osg::Vec3d(400, -300, 360)), qPrintable(QString("%1 %2 %3").arg(centre.x()).arg(centre.y()).arg(centre.z())));
    QVERIFY2(std::isfinite(eye.y()) && eye.y() < -300 && eye.y() > -5000, qPrintable(QString::number(eye.y())));
}

void TestViewTools::homeUpAvoidsViewDirection()
{
    // The default direction looks along the default up vector.
    osg::ref_ptr<HomeDirTrackballManipulator> m = new HomeDirTrackballManipulator;
    osg::ref_ptr<osg::Group> scene = sphereScene();
    m->setNode(scene);
    m->computeHomePosition(nullptr, false);
    osg::Vec3d eye, centre, up;
    m->getHomePosition(eye, centre, up);
    QVERIFY(near(eye, osg::Vec3d(0, 0, -5)));
    QVERIFY(near(up, osg::Vec3d(0, 1, 0)));
    m->home(0.0);
    const osg::Matrixd view = m->getInverseMatrix();
    QVERIFY(!view.isNaN());

    m->setHomeDir(osg::Vec3f(1, 0, 0));
    m->computeHomePosition(nullptr, false);
    m->getHomePosition(eye, centre, up);
    QVERIFY(near(up, osg::Vec3d(0, 0, 1)));
}

void TestViewTools::orthographicFollow()
{
    osg::ref_ptr<PanelManipulator> m = new PanelManipulator;
    m->setHomePosition(osg::Vec3d(0, -20, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1), false);
    m->home(0.0);
    QCOMPARE(m->orbitDistance(), 20.0);

    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setProjectionMatrixAsOrtho(-10, 10, -5, 5, 1, 100);
    m->updateCamera(*camera);
    double l, r, b, t, n, f;
    QVERIFY(camera->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
    // The smaller extent (the height, 10) becomes the orbit distance.
    QVERIFY(std::abs(l + 20) < 1e-9 && std::abs(r - 20) < 1e-9);
    QVERIFY(std::abs(b + 10) < 1e-9 && std::abs(t - 10) < 1e-9);
    QCOMPARE(n, 1.0);
    QCOMPARE(f, 100.0);
    QVERIFY(camera->getViewMatrix() == m->getInverseMatrix());

    // Extents that already match keep the very same projection.
    camera->setProjectionMatrixAsOrtho(-20, 20, -10.000001, 10.000001, 1, 100);
    const osg::Matrixd matching = camera->getProjectionMatrix();
    m->updateCamera(*camera);
    QVERIFY(camera->getProjectionMatrix() == matching);

    // A perspective camera is left to the base.
    camera->setProjectionMatrixAsPerspective(30, 1.5, 1, 100);
    const osg::Matrixd perspective = camera->getProjectionMatrix();
    m->updateCamera(*camera);
    QVERIFY(camera->getProjectionMatrix() == perspective);
}

void TestViewTools::dragsPanWithoutTurning()
{
    osg::ref_ptr<DragPanel> m = new DragPanel;
    m->setTransformation(osg::Vec3d(0, -20, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    const osg::Quat rotation = m->getRotation();
    const osg::Vec3d centre = m->getCenter();
    QVERIFY(m->performMovementLeftMouseButton(0.1, 0.2, 0.0));
    QCOMPARE(m->getRotation(), rotation);
    QVERIFY(m->getCenter() != centre);
    QCOMPARE(m->getCenter().y(), centre.y());
    const osg::Vec3d afterLeft = m->getCenter();
    QVERIFY(m->performMovementRightMouseButton(0.1, 0.0, 0.2));
    QCOMPARE(m->getRotation(), rotation);
    QVERIFY(m->getCenter().z() != afterLeft.z());
}

void TestViewTools::copiesKeepFields()
{
    PanelManipulator panel;
    panel.setHomeDir(osg::Vec3f(1, 0, 0));
    panel.setMutiDist(3.f);
    const PanelManipulator panelCopy(panel);
    QCOMPARE(panelCopy.getHomeDir(), osg::Vec3f(1, 0, 0));
    QCOMPARE(panelCopy.getMutiDist(), 3.f);
    QCOMPARE(std::string(panelCopy.className()), std::string(panel.className()));
    HomeDirTrackballManipulator ball;
    ball.setHomeDir(osg::Vec3f(0, 0, -1));
    ball.setMutiDist(0.5f);
    const HomeDirTrackballManipulator ballCopy(ball);
    QCOMPARE(ballCopy.getHomeDir(), osg::Vec3f(0, 0, -1));
    QCOMPARE(ballCopy.getMutiDist(), 0.5f);
}

void TestViewTools::hudFollowsMainCamera()
{
    osg::ref_ptr<osg::Camera> main = new osg::Camera;
    main->setProjectionMatrixAsPerspective(30, 1.6, 1, 1000);
    main->setViewMatrixAsLookAt(osg::Vec3d(300, -400, 500), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<HUDAxis> hud = new HUDAxis(main);
    QCOMPARE(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    QCOMPARE(hud->getRenderOrderNum(), 0);
    QCOMPARE(hud->getClearMask(), GLbitfield(GL_DEPTH_BUFFER_BIT));
    QVERIFY(!hud->getAllowEventFocus());
    QCOMPARE(hud->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
    auto *fill = dynamic_cast<osg::PolygonMode *>(hud->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE));
    QVERIFY(fill);
    QCOMPARE(fill->getMode(osg::PolygonMode::FRONT), osg::PolygonMode::FILL);
    QVERIFY(hud->getStateSet()->getAttributePair(osg::StateAttribute::POLYGONMODE)->second
            & osg::StateAttribute::PROTECTED);

    // An update traversal sets the projection only.
    const osg::Matrixd viewBefore = hud->getViewMatrix();
    osg::NodeVisitor update(osg::NodeVisitor::UPDATE_VISITOR);
    hud->traverse(update);
    double l, r, b, t, n, f;
    QVERIFY(hud->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
    const double expected[] = {-16, 16, -10.5, 10, 2, -2};
    const double got[] = {l, r, b, t, n, f};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(std::abs(got[i] - expected[i]) < 1e-6, qPrintable(QString::number(got[i])));
    QVERIFY(hud->getViewMatrix() == viewBefore);

    // A cull traversal turns the axes like the scene, at a fixed place.
    osg::NodeVisitor cull(osg::NodeVisitor::CULL_VISITOR);
    hud->traverse(cull);
    const osg::Matrixd view = hud->getViewMatrix();
    QVERIFY((view.getTrans() - osg::Vec3d(13.6, -8.5, -8)).length() < 1e-9);
    QCOMPARE(view.getRotate().asVec4(), main->getViewMatrix().getRotate().asVec4());
}

void TestViewTools::hudWithoutMainCamera()
{
    osg::ref_ptr<osg::Camera> main = new osg::Camera;
    main->setProjectionMatrixAsOrtho(-100, 100, -50, 50, 1, 10);
    main->setViewport(0, 0, 400, 100);
    osg::ref_ptr<HUDAxis> hud = new HUDAxis(main);
    osg::NodeVisitor update(osg::NodeVisitor::UPDATE_VISITOR);
    hud->traverse(update);
    double l, r, b, t, n, f;
    QVERIFY(hud->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
    // Not a perspective camera: the aspect of its viewport.
    QVERIFY(std::abs(r - 40) < 1e-6);
    const osg::Matrixd projection = hud->getProjectionMatrix();

    main = nullptr; // the main camera goes away
    QVERIFY(!hud->getMainCamera());
    osg::NodeVisitor cull(osg::NodeVisitor::CULL_VISITOR);
    hud->traverse(cull);
    QVERIFY(hud->getProjectionMatrix() == projection);

    osg::ref_ptr<HUDAxis> empty = new HUDAxis;
    QCOMPARE(empty->getNumChildren(), 0u);
    empty->traverse(cull);
    QCOMPARE(std::string(empty->className()), std::string("HUDAxis"));
    QCOMPARE(std::string(empty->libraryName()), std::string("osg"));
    osg::ref_ptr<osg::Object> clone = empty->clone(osg::CopyOp::SHALLOW_COPY);
    QVERIFY(dynamic_cast<HUDAxis *>(clone.get()));
    QVERIFY(empty->isSameKindAs(clone.get()));
}

void TestViewTools::hudLoadsAxesModel()
{
    // The build writes the model beside the programs; the reader scales it by 0.7.
    osg::ref_ptr<osg::Camera> main = new osg::Camera;
    osg::ref_ptr<HUDAxis> hud = new HUDAxis(main);
    QCOMPARE(hud->getNumChildren(), 1u);
    const osg::BoundingSphere bound = hud->getChild(0)->getBound();
    QVERIFY(bound.valid());
    // Three 3-unit arrows from the origin, scaled: nothing reaches beyond 0.7 × 3.
    osg::ComputeBoundsVisitor cbv;
    hud->getChild(0)->accept(cbv);
    QVERIFY(cbv.getBoundingBox().xMax() < 2.2f && cbv.getBoundingBox().xMax() > 1.9f);
}

void TestViewTools::captureMap()
{
    osg::ref_ptr<osg::Camera> a = new osg::Camera, b = new osg::Camera;
    osg::ref_ptr<CaptureCallback> capture = new CaptureCallback({a.get(), b.get()});
    QCOMPARE(capture->getCameraImageMap().size(), size_t(2));
    osg::observer_ptr<osg::Image> first = capture->getCameraImageMap().at(a.get()).get();
    QVERIFY(first.valid());
    QVERIFY(!first->data());

    const osg::ref_ptr<CaptureCallback> copy = new CaptureCallback(*capture);
    QCOMPARE(copy->getCameraImageMap().at(a.get()).get(), first.get());

    // addCammera replaces the image and releases the old one once nothing shares it.
    capture->addCammera(a.get());
    QVERIFY(capture->getCameraImageMap().at(a.get()).get() != first.get());
    QVERIFY(first.valid()); // the copy still holds it
    copy->setCameraImageMap({});
    QVERIFY(copy->getCameraImageMap().empty());
    QVERIFY(!first.valid());
}

void TestViewTools::cabinetSize_data()
{
    QTest::addColumn<bool>("inner");
    QTest::addColumn<float>("far"); // a free dimension this far above the cabinet, 0 for none
    QTest::newRow("a cabinet alone") << false << 0.0f;
    // A cabinet inside it, flush with its right, top and back, every display on: the inner
    // one's marks and dimensions stand outside the outer cabinet and do not size it.
    QTest::newRow("a cabinet inside, showing its marks") << true << 0.0f;
    QTest::newRow("a free dimension 1e30 above, rebuilt") << false << 1e30f;
}

void TestViewTools::cabinetSize()
{
    QFETCH(bool, inner);
    QFETCH(float, far);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    if (far != 0) {
        cabinet->addChild(velmor::test::freeDimension("far", {0, 0, 1020}, {300, 0, 1020}, {0, 0, far}).get());
        // The outline box is made again from the cabinet's size, not from the dimension.
        QVERIFY(cabinet->rebuild());
        osg::ComputeBoundsVisitor bounds;
        cabinet->getIntersectBox()->accept(bounds);
        QVERIFY2(bounds.getBoundingBox().zMax() <= 720.5f, qPrintable(text(bounds.getBoundingBox()._max)));
    }
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    osg::ref_ptr<Unmeasurable> unmeasurable = new Unmeasurable;
    viewer->getSceneData()->asGroup()->addChild(unmeasurable.get());
    if (inner) {
        // 200 deep: its panels (y 0..200) and its outline (y -200..0) both within the outer.
        osg::ref_ptr<Cupboard> small = velmor::test::smallCabinet(false, "200");
        small->setPosition({600, -200, 0});
        cabinet->addChild(small.get());
        viewer->showUnitDimension();
        small->addChild(velmor::test::freeDimension("300", {0, 0, 1020}, {300, 0, 1020}, {0, 0, 0}).get());
        QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
        small->select();
    }

    // Called again, the group is replaced, and the marks stay out of the box they measure.
    QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
    const std::vector<osg::Group *> groups = groupsNamed(*cabinet, "柜体标注");
    QCOMPARE(groups.size(), size_t(1));
    // Depth 400, height 720 and width 1200 along the cabinet's back top edge.
    const Spans expected{{{1200, -400, 720}, {1200, 0, 720}, {0, 0, 1}},
                         {{1200, 0, 0}, {1200, 0, 720}, {1, 0, 0}},
                         {{0, 0, 720}, {1200, 0, 720}, {0, 0, 1}}};
    const QString mismatch = compareMarks(groups.front(), expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // A cabinet without bounds gets its group, empty.
    const std::vector<osg::Group *> empty = groupsNamed(*unmeasurable, "柜体标注");
    QCOMPARE(empty.size(), size_t(1));
    QCOMPARE(empty.front()->getNumChildren(), 0u);
}

// A unit inside a cabinet is measured by its own rule, as it is when alone: an empty
// cabinet (no panels) by its size, turned and placed as it stands in the outer one.
void TestViewTools::nestedUnitSize_data()
{
    QTest::addColumn<osg::Vec3d>("place"); // the inner cabinet's, in the outer's frame
    QTest::addColumn<double>("turn");      // about z, degrees
    QTest::addColumn<osg::BoundingBox>("expected");
    // The outer cabinet: x 0..1200, y -400..0, z 0..720. The inner one: 600 x 400 x 720.
    QTest::newRow("empty cabinet sticking out to the right")
        << osg::Vec3d(1000, 0, 0) << 0.0 << osg::BoundingBox(0, -400, 0, 1600, 0, 720);
    // Turned 90: its x 0..600 runs along y, its y -400..0 along x 0..400.
    QTest::newRow("empty cabinet turned 90 beside it")
        << osg::Vec3d(1200, 0, 0) << 90.0 << osg::BoundingBox(0, -400, 0, 1600, 600, 720);
    QTest::newRow("empty cabinet on top")
        << osg::Vec3d(0, 0, 720) << 0.0 << osg::BoundingBox(0, -400, 0, 1200, 0, 1440);
    QTest::newRow("empty cabinet within: no change")
        << osg::Vec3d(100, 0, 0) << 0.0 << osg::BoundingBox(0, -400, 0, 1200, 0, 720);
}

void TestViewTools::nestedUnitSize()
{
    QFETCH(osg::Vec3d, place);
    QFETCH(double, turn);
    QFETCH(osg::BoundingBox, expected);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    osg::ref_ptr<Cupboard> inner = new Cupboard;
    velmor::test::cabinetData(inner.get(), "柜3", "600", "400", "720");
    inner->rebuild();
    inner->setPosition(place);
    inner->setAttitude(osg::Quat(osg::DegreesToRadians(turn), osg::Z_AXIS));
    cabinet->addChild(inner.get());
    osg::BoundingBox alone;
    QVERIFY(inner->getBoundingBox(alone, nullptr));
    QCOMPARE(text(alone._max), text(osg::Vec3f(600, 0, 720)));
    osg::BoundingBox box;
    QVERIFY(cabinet->getBoundingBox(box, nullptr));
    QCOMPARE(text(box._min), text(expected._min));
    QCOMPARE(text(box._max), text(expected._max));
}

// A group is sized by its cabinets as each measures itself: their marks, dimensions, unit
// dimensions and selection frames, and the group's own frame, stay out.
void TestViewTools::groupSizeAmongMarks()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    cabinet->setPosition({100, 0, 50});
    osg::ref_ptr<UnitGroup> group = new UnitGroup;
    group->addChild(cabinet.get());
    osg::ref_ptr<SceneViewer> viewer = viewerOf(group.get());
    viewer->showUnitDimension();
    cabinet->addChild(velmor::test::freeDimension("far", {0, 0, 1020}, {300, 0, 1020}, {0, 0, 1e6f}).get());
    group->addChild(velmor::test::freeDimension("near", {0, 0, 2000}, {300, 0, 2000}, {0, 0, 0}).get());
    QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
    cabinet->select();
    group->select();
    group->select();
    // 1200 x 400 x 720 standing at (100, 0, 50).
    osg::BoundingBox box;
    QVERIFY(group->getBoundingBox(box, nullptr));
    QCOMPARE(text(box._min), text(osg::Vec3f(100, -400, 50)));
    QCOMPARE(text(box._max), text(osg::Vec3f(1300, 0, 770)));
}

void TestViewTools::partitionRows_data()
{
    using velmor::test::PartitionedLayout;
    QTest::addColumn<PartitionedLayout>("layout");
    QTest::addColumn<bool>("zAsDouble");
    QTest::addColumn<osg::Vec3d>("place");
    QTest::addColumn<int>("hits");
    QTest::addColumn<Spans>("expected");

    const Spans bays = alongX({{18, 400}, {418, 818}, {836, 1182}}, -200, 342.1f);
    QTest::newRow("two partitions at z 0.1: one row") << PartitionedLayout() << false << osg::Vec3d() << 6 << bays;
    // 0.1 is not exact in single precision: held as a double, the row must still form.
    QTest::newRow("z 0.1 held in double precision") << PartitionedLayout() << true << osg::Vec3d() << 6 << bays;
    QTest::newRow("cabinet placed away from the origin")
        << PartitionedLayout() << false << osg::Vec3d(2000, 500, 100) << 6 << bays;
    // Far away the world's single precision has no millimetres left: the marks are
    // measured in the cabinet's frame.
    QTest::newRow("cabinet at 1e8") << PartitionedLayout() << false << osg::Vec3d(1e8, 1e8, 1e8) << 6 << bays;
    QTest::newRow("cabinet at -1e9") << PartitionedLayout() << false << osg::Vec3d(-1e9, 0, 1e9) << 6 << bays;
    QTest::newRow("cabinet at 1e30") << PartitionedLayout() << false << osg::Vec3d(1e30, 0, 0) << 6 << bays;

    PartitionedLayout twoHeights;
    twoHeights.partitions = {{"400", "0.1"}, {"818", "300"}};
    QTest::newRow("two heights: two rows, the higher first")
        << twoHeights << false << osg::Vec3d() << 6
        << alongX({{18, 400}, {418, 818}, {836, 1182}}, -200, 642) + bays;

    PartitionedLayout noRight;
    noRight.partitions = {{"400"}};
    noRight.rightSide = false;
    QTest::newRow("no right side: the line ends past the cabinet")
        << noRight << false << osg::Vec3d() << 4 << alongX({{18, 400}, {418, 1200}}, -200, 342.1f);
    PartitionedLayout threeHits = noRight;
    threeHits.innerBox = false;
    QTest::newRow("three hits: the third is dropped")
        << threeHits << false << osg::Vec3d() << 3 << alongX({{18, 400}}, -200, 342.1f);

    PartitionedLayout noLeft;
    noLeft.leftSide = false;
    QTest::newRow("no left side: the line starts at the cabinet's place")
        << noLeft << false << osg::Vec3d() << 6 << alongX({{0, 400}, {418, 818}, {836, 1182}}, -200, 342.1f);
    // The line runs in the cabinet's frame: where the cabinet stands does not move its ends.
    QTest::newRow("no left side, cabinet placed away")
        << noLeft << false << osg::Vec3d(2000, 500, 100) << 6
        << alongX({{0, 400}, {418, 818}, {836, 1182}}, -200, 342.1f);
    QTest::newRow("no right side, cabinet placed left of the origin")
        << noRight << false << osg::Vec3d(-3000, 0, 0) << 4 << alongX({{18, 400}, {418, 1200}}, -200, 342.1f);
    // Both sides missing: the line runs from outline to outline, wherever the cabinet stands.
    PartitionedLayout noSides;
    noSides.leftSide = false;
    noSides.rightSide = false;
    QTest::newRow("no sides at all")
        << noSides << false << osg::Vec3d() << 6 << alongX({{0, 400}, {418, 818}, {836, 1200}}, -200, 342.1f);
    QTest::newRow("no sides, cabinet placed below and behind the origin")
        << noSides << false << osg::Vec3d(-2500, 700, -50) << 6
        << alongX({{0, 400}, {418, 818}, {836, 1200}}, -200, 342.1f);
    PartitionedLayout oneUpright = noSides;
    oneUpright.partitions = {{"400"}};
    oneUpright.shelves = false;
    QTest::newRow("no sides, one partition, no shelves")
        << oneUpright << false << osg::Vec3d(10, 0, 0) << 4 << alongX({{0, 400}, {418, 1200}}, -200, 342.1f);
}

void TestViewTools::partitionRows()
{
    QFETCH(velmor::test::PartitionedLayout, layout);
    QFETCH(bool, zAsDouble);
    QFETCH(osg::Vec3d, place);
    QFETCH(int, hits);
    QFETCH(Spans, expected);

    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet(layout);
    cabinet->setPosition(place);
    std::vector<Panel *> partitions;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        if (auto *panel = dynamic_cast<Panel *>(cabinet->getChild(i)); panel && panel->getName().rfind("立板", 0) == 0)
            partitions.push_back(panel);
    if (zAsDouble)
        for (Panel *panel : partitions) {
            osg::Vec3d p = panel->getPosition();
            p.z() = 0.1;
            panel->setPosition(p);
            QVERIFY(panel->getPosition().z() != double(float(0.1)));
        }
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());

    QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
    const std::vector<osg::Group *> groups = groupsNamed(*cabinet, "立板标注");
    QCOMPARE(groups.size(), size_t(1));
    const QString mismatch = compareMarks(groups.front(), expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // The line through the first partition meets the cabinet where the marks say.
    std::vector<osg::Vec3f> points{osg::Vec3f(1, 2, 3)};
    QVERIFY(osgUtilEx::calIntersectionSet(partitions, points, cabinet.get()));
    QCOMPARE(int(points.size()), hits);
}

void TestViewTools::shelfColumns_data()
{
    QTest::addColumn<QString>("longWidth");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<osg::Vec3d>("place");
    QTest::addColumn<Spans>("expected");

    // Columns from the right. 层板B (436..736) lies within the whole-width 层板A, whose
    // line crosses it already; 层板C ends where 层板A ends and keeps its column.
    const auto column = [](float x) { return downZ(x, -240, {{702, 518}, {500, 168}, {150, 18}}); };
    QTest::newRow("a shelf within a longer one: no column of its own")
        << "W-2*CT" << true << osg::Vec3d() << column(1005.54f) + column(588.36f);
    // 层板A short (18..318): nothing lies within another.
    QTest::newRow("no shelf within another: a column each")
        << "300" << true << osg::Vec3d()
        << downZ(1005.54f, -240, {{702, 518}, {500, 18}}) + downZ(583, -240, {{702, 518}, {500, 18}})
               + downZ(165, -240, {{702, 168}, {150, 18}});
    // Without a bottom the line ends at the cabinet's outline, wherever the cabinet hangs.
    const auto open = [](float x) { return downZ(x, -240, {{702, 518}, {500, 168}, {150, 0}}); };
    QTest::newRow("no bottom, cabinet hung at z 300") << "W-2*CT" << false << osg::Vec3d(0, 0, 300)
                                                      << open(1005.54f) + open(588.36f);
    QTest::newRow("no bottom, cabinet at the origin") << "W-2*CT" << false << osg::Vec3d()
                                                      << open(1005.54f) + open(588.36f);
    QTest::newRow("no bottom, cabinet sunk below the origin") << "W-2*CT" << false << osg::Vec3d(-900, 250, -400)
                                                              << open(1005.54f) + open(588.36f);
    QTest::newRow("cabinet at 1e9") << "W-2*CT" << true << osg::Vec3d(1e9, -1e9, 1e9)
                                    << column(1005.54f) + column(588.36f);
    QTest::newRow("cabinet at 1e30") << "W-2*CT" << true << osg::Vec3d(0, 0, 1e30) << column(1005.54f) + column(588.36f);
}

void TestViewTools::shelfColumns()
{
    QFETCH(QString, longWidth);
    QFETCH(bool, bottom);
    QFETCH(osg::Vec3d, place);
    QFETCH(Spans, expected);

    velmor::test::PartitionedLayout layout;
    layout.longShelfWidth = longWidth.toStdString();
    layout.bottom = bottom;
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet(layout);
    cabinet->setPosition(place);
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
    const std::vector<osg::Group *> groups = groupsNamed(*cabinet, "层板标注");
    QCOMPARE(groups.size(), size_t(1));
    const QString mismatch = compareMarks(groups.front(), expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A cabinet placed nowhere (a NaN position) or flattened (a scale of 0) has no place to
// mark: refused with a word, no mark at all, never "nan" marks.
void TestViewTools::unplacedCabinetRefused_data()
{
    QTest::addColumn<osg::Vec3d>("place");
    QTest::addColumn<osg::Vec3d>("scale");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("NaN position") << osg::Vec3d(nan, 0, 0) << osg::Vec3d(1, 1, 1);
    QTest::newRow("infinite position") << osg::Vec3d(0, 0, std::numeric_limits<double>::infinity())
                                       << osg::Vec3d(1, 1, 1);
    QTest::newRow("zero scale") << osg::Vec3d() << osg::Vec3d(0, 0, 0);
    QTest::newRow("flat in y") << osg::Vec3d(100, 0, 0) << osg::Vec3d(1, 0, 1);
}

void TestViewTools::unplacedCabinetRefused()
{
    QFETCH(osg::Vec3d, place);
    QFETCH(osg::Vec3d, scale);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet(velmor::test::PartitionedLayout());
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    // The group the cabinet stands in is moved or scaled, as a design's groups are.
    osg::ref_ptr<osg::PositionAttitudeTransform> group = new osg::PositionAttitudeTransform;
    group->setPosition(place);
    group->setScale(scale);
    osg::Group *root = viewer->getSceneData()->asGroup();
    root->removeChild(cabinet.get());
    group->addChild(cabinet.get());
    root->addChild(group.get());

    QStringList lines;
    {
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
        lines = notices.catcher->lines;
    }
    for (const char *name : {"立板标注", "层板标注", "柜体标注"}) {
        const std::vector<osg::Group *> groups = groupsNamed(*cabinet, name);
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups.front()->getNumChildren(), 0u);
    }
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.contains("柜体位置或缩放不可用，不显示标注"), qPrintable(line));

    std::vector<Panel *> partitions;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        if (auto *panel = dynamic_cast<Panel *>(cabinet->getChild(i)); panel && panel->getName().rfind("立板", 0) == 0)
            partitions.push_back(panel);
    std::vector<osg::Vec3f> points{osg::Vec3f(1, 2, 3)};
    QVERIFY(osgUtilEx::calIntersectionSet(partitions, points, cabinet.get()));
    QVERIFY(points.empty());
}

void TestViewTools::replacingAndRemoving()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    osg::ref_ptr<Cupboard> plain = velmor::test::smallCabinet(false);
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    viewer->getSceneData()->asGroup()->addChild(plain.get());
    // A cabinet without partitions keeps what it shows; a longer name is another group.
    osg::ref_ptr<osg::Group> kept = new osg::Group;
    kept->setName("立板标注");
    kept->addChild(new osg::Group);
    plain->addChild(kept.get());
    osg::ref_ptr<osg::Group> longer = new osg::Group;
    longer->setName("立板标注1");
    cabinet->addChild(longer.get());

    for (int i = 0; i < 2; ++i) {
        QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
    }
    for (const char *name : {"柜体标注", "立板标注", "层板标注"})
        QCOMPARE(groupsNamed(*cabinet, name).size(), size_t(1));
    QCOMPARE(groupsNamed(*plain, "立板标注"), std::vector<osg::Group *>{kept.get()});
    QCOMPARE(kept->getNumChildren(), 1u);
    QCOMPARE(groupsNamed(*plain, "层板标注").size(), size_t(1));

    osgUtilEx::DeletePartitionDistance(viewer.get());
    for (const char *name : {"柜体标注", "立板标注", "层板标注"}) {
        QVERIFY(groupsNamed(*cabinet, name).empty());
        QVERIFY(groupsNamed(*plain, name).empty());
    }
    QCOMPARE(groupsNamed(*cabinet, "立板标注1"), std::vector<osg::Group *>{longer.get()});

    // Without cabinets, or without a group at the top, nothing happens.
    osg::ref_ptr<osg::Group> loose = new osg::Group;
    loose->setName("柜体标注");
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(loose.get());
    viewer->setSceneData(root.get());
    osgUtilEx::DeletePartitionDistance(viewer.get());
    QCOMPARE(root->getNumChildren(), 1u);
    viewer->setSceneData(new osg::Node);
    QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
    QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
    osgUtilEx::DeletePartitionDistance(viewer.get());
    QVERIFY(osgUtilEx::DisplayDepthDistance(nullptr));

    // The hit functions need a panel to measure at; a cabinet outside a scene is measured in
    // its own frame all the same.
    std::vector<Panel *> none;
    std::vector<osg::Vec3f> points;
    QVERIFY_EXCEPTION_THROWN(osgUtilEx::calIntersectionSet(none, points, cabinet.get()), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(osgUtilEx::calIntersectionSet2(none, points, cabinet.get()), std::out_of_range);
    osg::ref_ptr<Cupboard> alone = velmor::test::partitionedCabinet();
    std::vector<Panel *> shelf{alone->getPanelByName("层板A")};
    points.assign(3, osg::Vec3f());
    QVERIFY(osgUtilEx::calIntersectionSet2(shelf, points, alone.get()));
    QCOMPARE(int(points.size()), 6);
}

void TestViewTools::distancesAmongOtherDisplays_data()
{
    QTest::addColumn<int>("depth");        // 0: at the top; 1: under a room; 3: room > A > B; 4: > C; 5: > D > E
    QTest::addColumn<osg::Vec3d>("outer"); // group A's place
    QTest::addColumn<double>("turn");      // group A's turn about z, degrees
    QTest::addColumn<osg::Vec3d>("inner"); // group B's place
    QTest::addColumn<osg::Vec3d>("place"); // the cabinet's own
    QTest::addColumn<double>("spin");      // the cabinet's own turn about z, degrees
    QTest::newRow("cabinet at the top of the scene") << 0 << osg::Vec3d() << 0.0 << osg::Vec3d() << osg::Vec3d() << 0.0;
    // As designs are saved and converted: the cabinets under a room group.
    QTest::newRow("cabinet under a room group") << 1 << osg::Vec3d() << 0.0 << osg::Vec3d() << osg::Vec3d() << 0.0;
    // Room > group A > group B > cabinet: every transform on the path counts once.
    QTest::newRow("two groups, A at the origin") << 3 << osg::Vec3d() << 0.0 << osg::Vec3d() << osg::Vec3d() << 0.0;
    QTest::newRow("two groups, A at x 100") << 3 << osg::Vec3d(100, 0, 0) << 0.0 << osg::Vec3d() << osg::Vec3d() << 0.0;
    QTest::newRow("two groups, A at z 300") << 3 << osg::Vec3d(0, 0, 300) << 0.0 << osg::Vec3d() << osg::Vec3d() << 0.0;
    QTest::newRow("two groups, all three moved")
        << 3 << osg::Vec3d(-2500, 800, 40) << 0.0 << osg::Vec3d(300, -50, 10) << osg::Vec3d(70, 0, 5) << 0.0;
    QTest::newRow("two groups, A turned 90 and moved")
        << 3 << osg::Vec3d(100, 0, 300) << 90.0 << osg::Vec3d(0, 200, 0) << osg::Vec3d() << 0.0;
    QTest::newRow("two groups, A turned 180") << 3 << osg::Vec3d(1000, 0, 0) << 180.0 << osg::Vec3d(50, 0, 0)
                                              << osg::Vec3d(0, 30, 0) << 0.0;
    // A cabinet turned on its own, and one more group (C, turned and moved) on the path.
    QTest::newRow("two groups, the cabinet turned 90")
        << 3 << osg::Vec3d(100, 0, 300) << 0.0 << osg::Vec3d(0, 200, 0) << osg::Vec3d(40, 0, 0) << 90.0;
    QTest::newRow("two groups, the cabinet turned -90, A turned 90")
        << 3 << osg::Vec3d(100, 0, 300) << 90.0 << osg::Vec3d(0, 200, 0) << osg::Vec3d(0, 0, 12) << -90.0;
    QTest::newRow("five groups, D and E turned about x and y")
        << 5 << osg::Vec3d(-700, 90, 300) << 90.0 << osg::Vec3d(30, 200, 0) << osg::Vec3d(5, 5, 5) << 180.0;
    QTest::newRow("five groups, D mirrored and stretched")
        << 6 << osg::Vec3d(-700, 90, 300) << 90.0 << osg::Vec3d(30, 200, 0) << osg::Vec3d(5, 5, 5) << 0.0;
    QTest::newRow("three groups, A and C turned")
        << 4 << osg::Vec3d(-700, 90, 300) << 90.0 << osg::Vec3d(30, 200, 0) << osg::Vec3d(5, 5, 5) << 180.0;
}

// The measuring lines cross the marks of the other displays, the pick panels of the unit
// dimensions, a free dimension and the inner frame; only panels are measured, in the
// cabinet's frame however deep it lies. The cabinet's size marks read its W, D and H.
void TestViewTools::distancesAmongOtherDisplays()
{
    QFETCH(int, depth);
    QFETCH(osg::Vec3d, outer);
    QFETCH(double, turn);
    QFETCH(osg::Vec3d, inner);
    QFETCH(osg::Vec3d, place);
    QFETCH(double, spin);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    cabinet->setPosition(place);
    cabinet->setAttitude(osg::Quat(osg::DegreesToRadians(spin), osg::Z_AXIS));
    osg::ref_ptr<osg::Group> top = cabinet.get();
    if (depth >= 5) {
        // Two more groups below C: E turned about y, D about x; at 6, D also mirrors and stretches.
        osg::ref_ptr<UnitGroup> e = new UnitGroup;
        e->setPosition({-60, 45, 700});
        e->setAttitude(osg::Quat(osg::DegreesToRadians(90.0), osg::Y_AXIS));
        e->addChild(cabinet.get());
        osg::ref_ptr<UnitGroup> d = new UnitGroup;
        d->setPosition({10, 2000, -35});
        d->setAttitude(osg::Quat(osg::DegreesToRadians(-90.0), osg::X_AXIS));
        if (depth == 6)
            d->setScale({-2, 1, 0.5});
        d->addChild(e.get());
        top = d.get();
    }
    if (depth >= 4) {
        osg::ref_ptr<UnitGroup> c = new UnitGroup;
        c->setPosition({150, -30, 20});
        c->setAttitude(osg::Quat(osg::DegreesToRadians(90.0), osg::Z_AXIS));
        c->addChild(top.get());
        top = c.get();
    }
    if (depth >= 3) {
        osg::ref_ptr<UnitGroup> b = new UnitGroup;
        b->setPosition(inner);
        b->addChild(top.get());
        osg::ref_ptr<UnitGroup> a = new UnitGroup;
        a->setPosition(outer);
        a->setAttitude(osg::Quat(osg::DegreesToRadians(turn), osg::Z_AXIS));
        a->addChild(b.get());
        top = a.get();
    }
    if (depth > 0) {
        osg::ref_ptr<osg::Group> room = new osg::Group;
        room->setName("客厅");
        room->addChild(top.get());
        top = room;
    }
    osg::ref_ptr<SceneViewer> viewer = viewerOf(top.get());

    viewer->showUnitDimension();
    QVERIFY(viewer->createInnerBoundingFrame(osg::BoundingBox(18, -400, 168, 400, 0, 500), cabinet.get()));
    // A free dimension 300 above the cabinet, as a user draws one.
    cabinet->addChild(velmor::test::freeDimension("300", {0, 0, 1020}, {300, 0, 1020}, {0, 0, 0}).get());
    for (int round = 0; round < 2; ++round) {
        // Rebuilt with every display on, the cabinet makes its outline box again.
        if (round == 1)
            QVERIFY(cabinet->rebuild());
        QVERIFY(osgUtilEx::DisplayDepthDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPlaywoodDistance(viewer.get()));
        QVERIFY(osgUtilEx::DisplayPartitionDistance(viewer.get()));
    }

    const auto only = [&cabinet](const char *name) {
        const std::vector<osg::Group *> groups = groupsNamed(*cabinet, name);
        return groups.size() == 1 ? groups.front() : nullptr;
    };
    // Depth 400, height 720 and width 1200 along the back top edge, whatever else is shown.
    const QString size = compareMarks(only("柜体标注"), {{{1200, -400, 720}, {1200, 0, 720}, {0, 0, 1}},
                                                         {{1200, 0, 0}, {1200, 0, 720}, {1, 0, 0}},
                                                         {{0, 0, 720}, {1200, 0, 720}, {0, 0, 1}}});
    QVERIFY2(size.isEmpty(), qPrintable(size));
    // 382, 400 and 346 between the sides and the partitions.
    const QString partitions = compareMarks(only("立板标注"),
                                            alongX({{18, 400}, {418, 818}, {836, 1182}}, -200, 342.1f));
    QVERIFY2(partitions.isEmpty(), qPrintable(partitions));
    const auto column = [](float x) { return downZ(x, -240, {{702, 518}, {500, 168}, {150, 18}}); };
    const QString shelves = compareMarks(only("层板标注"), column(1005.54f) + column(588.36f));
    QVERIFY2(shelves.isEmpty(), qPrintable(shelves));
    // The hidden outline box is the cabinet's, not grown by the marks.
    osg::ComputeBoundsVisitor bounds;
    cabinet->getIntersectBox()->accept(bounds);
    QVERIFY2(bounds.getBoundingBox().xMax() <= 1200.5f && bounds.getBoundingBox().zMax() <= 720.5f,
             qPrintable(text(bounds.getBoundingBox()._max)));

    // The marks beside a partition, found along the same path.
    osg::ref_ptr<osg::Group> beside = new osg::Group;
    std::vector<Panel *> unused;
    QVERIFY(osgUtilEx::intersectToLeftAndRight(beside.get(), unused, cabinet->getPanelByName("立板2"), cabinet.get()));
    const QString besides = compareMarks(beside.get(), alongX({{436, 836}, {436, 836}}, -200, 342.1f));
    QVERIFY2(besides.isEmpty(), qPrintable(besides));
}

void TestViewTools::leftAndRight_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<Spans>("expected");

    // Partitions at x 300, 600 and 900 (own x 318, 618, 918); each one is hit on both
    // faces and measured twice.
    QTest::newRow("between two partitions")
        << "立板2" << alongX({{336, 618}, {336, 618}, {609, 918}, {609, 918}}, -200, 342.1f);
    QTest::newRow("every partition on the way is measured")
        << "立板3" << alongX({{636, 918}, {636, 918}, {336, 918}, {336, 918}}, -200, 342.1f);
    QTest::newRow("side panels are no partitions")
        << "立板1" << alongX({{309, 618}, {309, 618}, {309, 918}, {309, 918}}, -200, 342.1f);
    QTest::newRow("no panel") << "" << Spans();
}

void TestViewTools::leftAndRight()
{
    QFETCH(QString, panel);
    QFETCH(Spans, expected);

    velmor::test::PartitionedLayout layout;
    layout.partitions = {{"300"}, {"600"}, {"900"}};
    layout.shelves = false;
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet(layout);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    Panel *measured = cabinet->getPanelByName(panel.toStdString());
    QCOMPARE(measured != nullptr, !panel.isEmpty());

    osg::ref_ptr<osg::Group> group = new osg::Group;
    std::vector<Panel *> unused;
    QVERIFY(osgUtilEx::intersectToLeftAndRight(group.get(), unused, measured, cabinet.get()));
    const QString mismatch = compareMarks(group.get(), expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestViewTools::wireFrameKeys_data()
{
    QTest::addColumn<bool>("turnTexture");
    QTest::addColumn<bool>("turnFill");
    QTest::addColumn<bool>("texturesOff"); // the camera's textures switched off beforehand
    QTest::addColumn<QString>("keys");     // 'r' stands for reset()
    QTest::addColumn<bool>("answer");      // of the last key
    QTest::addColumn<int>("overlays");
    QTest::addColumn<int>("textureMode");
    QTest::addColumn<int>("fill"); // -1: no polygon mode set
    QTest::addColumn<bool>("wireFrame");

    const int inherit = osg::StateAttribute::INHERIT;
    const int off = osg::StateAttribute::OFF;
    const int forcedOff = osg::StateAttribute::OVERRIDE | osg::StateAttribute::OFF;
    const int point = osg::PolygonMode::POINT;
    const int filled = osg::PolygonMode::FILL;
    // The small cabinet has five panels: one overlay each.
    QTest::newRow("w: lines only") << true << true << false << "w" << true << 5 << forcedOff << point << true;
    QTest::newRow("w twice: faces filled again") << true << true << false << "ww" << true << 0 << inherit << filled << false;
    QTest::newRow("w, faces left alone") << true << false << false << "w" << true << 5 << forcedOff << -1 << true;
    QTest::newRow("w, textures left alone") << false << true << false << "w" << true << 5 << inherit << point << true;
    QTest::newRow("q: lines over the faces") << true << true << false << "q" << false << 5 << inherit << filled << true;
    QTest::newRow("q twice") << true << true << false << "qq" << false << 0 << inherit << filled << false;
    QTest::newRow("q after w fills but keeps textures off")
        << true << true << false << "wq" << false << 0 << forcedOff << filled << false;
    QTest::newRow("q after w, textures off before") << true << true << true << "wq" << false << 0 << off << filled << false;
    QTest::newRow("reset after w: the normal display")
        << true << true << false << "wr" << true << 0 << inherit << filled << false;
    QTest::newRow("w after reset: lines again") << true << true << false << "wrw" << true << 5 << forcedOff << point << true;
    QTest::newRow("and w once more: filled") << true << true << false << "wrww" << true << 0 << inherit << filled << false;
    QTest::newRow("other keys pass") << true << true << false << "xW" << false << 0 << inherit << -1 << false;
}

void TestViewTools::wireFrameKeys()
{
    QFETCH(bool, turnTexture);
    QFETCH(bool, turnFill);
    QFETCH(bool, texturesOff);
    QFETCH(QString, keys);
    QFETCH(bool, answer);
    QFETCH(int, overlays);
    QFETCH(int, textureMode);
    QFETCH(int, fill);
    QFETCH(bool, wireFrame);

    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    osg::StateSet *state = viewer->getCamera()->getOrCreateStateSet();
    if (texturesOff)
        state->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::OFF);
    osg::ref_ptr<WireFrameEventHandler> handler = new WireFrameEventHandler(turnTexture, turnFill);

    bool last = !answer;
    for (const QChar key : keys) {
        if (key == 'r')
            handler->reset();
        else
            last = handler->handle(*keyUp(key.unicode()), *viewer);
    }
    QCOMPARE(last, answer);
    QCOMPARE(overlaysIn(*viewer->getSceneData()), overlays);
    QCOMPARE(int(state->getTextureMode(0, GL_TEXTURE_2D)), textureMode);
    auto *mode = dynamic_cast<osg::PolygonMode *>(state->getAttribute(osg::StateAttribute::POLYGONMODE));
    QCOMPARE(mode ? int(mode->getMode(osg::PolygonMode::FRONT_AND_BACK)) : -1, fill);
    if (mode)
        QCOMPARE(mode->getMode(osg::PolygonMode::BACK), mode->getMode(osg::PolygonMode::FRONT));
    QCOMPARE(handler->getIsWireFrame(), wireFrame);
}

void TestViewTools::wireFrameWithoutViewer()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<WireFrameEventHandler> handler = new WireFrameEventHandler(true, true);
    // A plain viewer is no design view; a design view without a scene has nothing to show.
    osg::ref_ptr<osgViewer::Viewer> plain = new osgViewer::Viewer;
    plain->setSceneData(velmor::test::sceneOf(cabinet.get()).get());
    QVERIFY(!handler->handle(*keyUp('w'), *plain));
    osg::ref_ptr<SceneViewer> empty = new SceneViewer;
    QVERIFY(!handler->handle(*keyUp('w'), *empty));
    QCOMPARE(overlaysIn(*cabinet), 0);
    QVERIFY(!plain->getCamera()->getStateSet() || !plain->getCamera()->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE));
    QVERIFY(!handler->getIsWireFrame());
    handler->reset();

    // Switched off, the handler lets keys pass.
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    handler->setEnable(false);
    QVERIFY(!handler->handle(*keyUp('w'), *viewer));
    QCOMPARE(overlaysIn(*cabinet), 0);
    handler->reset();
    QVERIFY(!handler->getEnable());
}

void TestViewTools::wireFrameFields()
{
    osg::ref_ptr<WireFrameEventHandler> plain = new WireFrameEventHandler;
    QVERIFY(plain->getIsTurnTextrue());
    QVERIFY(!plain->getIsTurnFill());
    QCOMPARE(plain->getWireFrameKey(), 119u);
    QCOMPARE(plain->getWireFrameFaceKey(), 113u);

    osg::ref_ptr<WireFrameEventHandler> handler = new WireFrameEventHandler(false, true);
    QVERIFY(!handler->getIsTurnTextrue());
    QVERIFY(handler->getIsTurnFill());
    handler->setWireFrameKey('e');
    handler->setWireFrameFaceKey('f');
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<SceneViewer> viewer = viewerOf(cabinet.get());
    QVERIFY(!handler->handle(*keyUp('w'), *viewer));
    QVERIFY(handler->handle(*keyUp('e'), *viewer));
    QCOMPARE(overlaysIn(*cabinet), 5);

    // Copies carry the flags, the keys and the state of the display.
    osg::ref_ptr<osg::Object> clone = handler->clone(osg::CopyOp::SHALLOW_COPY);
    auto *copy = dynamic_cast<WireFrameEventHandler *>(clone.get());
    QVERIFY(copy);
    QCOMPARE(std::string(copy->className()), std::string("WireFrameEventHandler"));
    QVERIFY(handler->isSameKindAs(copy));
    osg::ref_ptr<WireFrameEventHandler> moved = new WireFrameEventHandler(std::move(*copy));
    for (WireFrameEventHandler *h : {copy, moved.get()}) {
        QVERIFY(!h->getIsTurnTextrue());
        QVERIFY(h->getIsTurnFill());
        QCOMPARE(h->getWireFrameKey(), unsigned('e'));
        QCOMPARE(h->getWireFrameFaceKey(), unsigned('f'));
        QVERIFY(h->getIsWireFrame());
    }
    // The copy works on the same polygon mode: its key fills the faces again.
    QVERIFY(moved->handle(*keyUp('e'), *viewer));
    auto *mode = dynamic_cast<osg::PolygonMode *>(
        viewer->getCamera()->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE));
    QVERIFY(mode);
    QCOMPARE(mode->getMode(osg::PolygonMode::FRONT_AND_BACK), osg::PolygonMode::FILL);
    QCOMPARE(overlaysIn(*cabinet), 0);
}

QTEST_GUILESS_MAIN(TestViewTools)
#include "tst_viewtools.moc"
