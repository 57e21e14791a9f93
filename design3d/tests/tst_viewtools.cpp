// Camera manipulators, the head-up axes and the capture callback's bookkeeping, checked as
// numbers on the scene graph (no GL context).

#include "view/HUDAxis.h"
#include "view/Manipulators.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Group>
#include <osg/PolygonMode>

#include <QTest>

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

} // namespace

class TestViewTools : public QObject
{
    Q_OBJECT

private slots:
    void homePositionSetsDirection();
    void computedHome_data();
    void computedHome();
    void homeUpAvoidsViewDirection();
    void orthographicFollow();
    void dragsPanWithoutTurning();
    void copiesKeepFields();

    void hudFollowsMainCamera();
    void hudWithoutMainCamera();
    void hudLoadsAxesModel();
    void captureMap();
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

QTEST_GUILESS_MAIN(TestViewTools)
#include "tst_viewtools.moc"
