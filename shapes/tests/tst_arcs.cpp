/*
 * Checks Arc and Circle against values worked out by hand, mainly on a circle of radius 10 about
 * the origin. Slots with a _data partner run once per row of that partner's table, while the rest
 * carry their numbers inline, and no shape is shared between slots. The arc checks cover the ways
 * to build one (centre with angles, centre with two ends, three points), then the static helpers,
 * reversal and matrices. The circle checks put similar questions to a full turn. Angles are in
 * radians, and a falling angle means clockwise.
 */
#include "Arc.h"
#include "Circle.h"
#include "ShapeTestUtil.h"

#include <QTest>

#include <cmath>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

namespace {
const double kPi = osg::PI;
// Coordinate of the 45° points on a circle of radius 10: 10 / √2 = 7.0711, so (r2, r2) has length
// 10.
const double r2 = 10.0 / std::sqrt(2.0);
} // namespace

// QTest calls the private slots in the order they are declared here and pairs a slot with its
// table by the _data suffix, so a new check needs a declaration as well as a body. Q_OBJECT is
// what lets the slots be found by name.
class TestArcs : public QObject
{
    Q_OBJECT
private slots:
    void hugeRadiusIsCapped_data();
    void hugeRadiusIsCapped();
    void fromCentreAndAngles_data();
    void fromCentreAndAngles();
    void centreBeginEnd_data();
    void centreBeginEnd();
    void setEndOnCircle();
    void threePointForm();
    void interpolation_data();
    void interpolation();
    void arcPoints();
    void isArc_data();
    void isArc();
    void radiusCentre_data();
    void radiusCentre();
    void arcReverseAndMatrix();
    void circlePoints();
    void circleDirection();
    void circleFromPoints_data();
    void circleFromPoints();
    void circleMatrix();
};

void TestArcs::fromCentreAndAngles_data()
{
    QTest::addColumn<double>("a0");
    QTest::addColumn<double>("a1");
    QTest::addColumn<V>("begin");
    QTest::addColumn<V>("middle");
    QTest::addColumn<V>("end");
    // The angles getData must hand back have their own columns because a correct end point does
    // not prove a correct angle: π and -π, for instance, name the same point.
    QTest::addColumn<double>("readA0");
    QTest::addColumn<double>("readA1");
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("arc through 90°, r=10, ccw")
        << 0.0 << kPi / 2 << V(10, 0, 0) << V(r2, r2, 0) << V(0, 10, 0) << 0.0 << kPi / 2 << false;
    QTest::newRow("arc through 90°, r=10, cw")
        << kPi / 2 << 0.0 << V(0, 10, 0) << V(r2, r2, 0) << V(10, 0, 0) << kPi / 2 << 0.0 << true;
    // Taken alone, the end point (-r2, -r2) reads as -3π/4 through atan2. The arc has to report
    // 5π/4, because only that value lies a quarter turn above 3π/4 and keeps the sweep through
    // (-10, 0). From 3π/4 down to -3π/4 would be a clockwise sweep of 3π/2.
    QTest::newRow("ccw 3π/4 to -3π/4 written as 5π/4, through π")
        << 3 * kPi / 4 << 5 * kPi / 4 << V(-r2, r2, 0) << V(-10, 0, 0) << V(-r2, -r2, 0)
        << 3 * kPi / 4 << 5 * kPi / 4 << false;
    QTest::newRow("half circle 0 to π")
        << 0.0 << kPi << V(10, 0, 0) << V(0, 10, 0) << V(-10, 0, 0) << 0.0 << kPi << false;
}

void TestArcs::fromCentreAndAngles()
{
    QFETCH(double, a0);
    QFETCH(double, a1);
    QFETCH(V, begin);
    QFETCH(V, middle);
    QFETCH(V, end);
    QFETCH(double, readA0);
    QFETCH(double, readA1);
    QFETCH(bool, clockwise);
    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 0), 10, a0, a1);
    VERIFY_VEC(arc->getPointBegin(), begin, 1e-9);
    VERIFY_VEC(arc->getPointCenter(), middle, 1e-9);
    VERIFY_VEC(arc->getPointEnd(), end, 1e-9);
    V c;
    double r = 0, b = 0, e = 0;
    // Starts as the opposite of the expected answer, so a getData that leaves the flag untouched
    // fails.
    bool cw = !clockwise;
    QVERIFY(arc->getData(c, r, b, e, cw));
    VERIFY_VEC(c, V(0, 0, 0), 1e-9);
    QVERIFY(std::fabs(r - 10) < 1e-9);
    QVERIFY2(std::fabs(b - readA0) < 1e-9, qPrintable(QString::number(b)));
    QVERIFY2(std::fabs(e - readA1) < 1e-9, qPrintable(QString::number(e)));
    QCOMPARE(cw, clockwise);
    QCOMPARE(arc->isClockwise(), clockwise);
}

void TestArcs::centreBeginEnd_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<V>("middle");
    QTest::addColumn<double>("endAngle");
    // Clockwise from 0 the angle falls to -3π/2, the same place as π/2. Its halfway point is
    // -3π/4, hence a middle of (-r2, -r2).
    QTest::newRow("(10,0)->(0,10) clockwise: the long way") << true << V(-r2, -r2, 0) << -3 * kPi / 2;
    QTest::newRow("(10,0)->(0,10) counter-clockwise") << false << V(r2, r2, 0) << kPi / 2;
}

void TestArcs::centreBeginEnd()
{
    QFETCH(bool, clockwise);
    QFETCH(V, middle);
    QFETCH(double, endAngle);
    osg::ref_ptr<Arc> arc = new Arc;
    arc->setData(V(0, 0, 0), V(10, 0, 0), V(0, 10, 0), clockwise);
    // Tolerance 0 on both ends: they must come back as passed in, not recomputed from centre,
    // radius and angle, which would bring in rounding such as cos(π/2) = 6e-17.
    VERIFY_VEC(arc->getPointBegin(), V(10, 0, 0), 0.0);
    VERIFY_VEC(arc->getPointEnd(), V(0, 10, 0), 0.0);
    VERIFY_VEC(arc->getPointCenter(), middle, 1e-9);
    QCOMPARE(arc->isClockwise(), clockwise);
    V c;
    double r = 0, b = 0, e = 0;
    QVERIFY(arc->getData(c, r, b, e));
    QVERIFY2(std::fabs(e - endAngle) < 1e-9, qPrintable(QString::number(e)));
}

void TestArcs::setEndOnCircle()
{
    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 0), 10, 0, kPi / 2);
    // With true the arc stays on its circle and keeps its direction, so the middle point has to
    // move along with the end: the sweep grows from 0..π/2 to 0..π and its halfway point goes from
    // 45° to 90°.
    arc->setPointEnd(V(-10, 0, 0), true);
    VERIFY_VEC(arc->getPointEnd(), V(-10, 0, 0), 0.0);
    VERIFY_VEC(arc->getPointCenter(), V(0, 10, 0), 1e-9);
    QVERIFY(!arc->isClockwise());
    arc->setPointBegin(V(0, -10, 0), true);
    VERIFY_VEC(arc->getPointCenter(), V(r2, r2, 0), 1e-9); // from -90° to 180° counter-clockwise
    // With false the point is stored as given, even though (3, 3, 3) lies neither on the circle
    // nor in its plane.
    arc->setPointBegin(V(3, 3, 3), false);
    VERIFY_VEC(arc->getPointBegin(), V(3, 3, 3), 0.0);
}

void TestArcs::threePointForm()
{
    // The three points step by (3, 3, 3) and so lie on one line. They are still stored and
    // readable; only the validity check reports that no arc runs through them.
    osg::ref_ptr<Arc> arc = new Arc(V(1, 2, 3), V(4, 5, 6), V(7, 8, 9));
    V b, m, e;
    QVERIFY(arc->getData(b, m, e));
    VERIFY_VEC(m, V(4, 5, 6), 0.0);
    QVERIFY(!arc->isVaild()); // collinear
    arc->setData(V(10, 0, 0), V(0, 10, 0), V(-10, 0, 0));
    QVERIFY(arc->isVaild());
    V c;
    double r = 0, a0 = 0, a1 = 0;
    QVERIFY(arc->getData(c, r, a0, a1));
    VERIFY_VEC(c, V(0, 0, 0), 1e-9);
    QVERIFY(std::fabs(a1 - kPi) < 1e-9);
}

void TestArcs::interpolation_data()
{
    // The counts follow twice the arc length over the step, rounded down, raised to at least 1,
    // plus 2. Twice the length is 2 x 10 x π/2 = 31.4, so step 15 gives 2 + 2 = 4 points and step
    // 100 gives 0, raised to 1, hence 3.
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("count");
    QTest::newRow("0..π/2, r=10, step 15: f=2, 4 points") << 15.0 << 4;
    QTest::newRow("step 100: f=0, k=1, 3 points") << 100.0 << 3;
    // Without the lower limit of 1 on the step, 31.4 / 0.5 would give 62 + 2 = 64 points.
    QTest::newRow("step 0.5 behaves as 1: f=31") << 0.5 << 33;
    QTest::newRow("step 1: f=31") << 1.0 << 33;
}

void TestArcs::interpolation()
{
    QFETCH(double, step);
    QFETCH(int, count);
    osg::ref_ptr<osg::Vec3dArray> pts = Arc::ArcInterpolation(0, kPi / 2, 10, step, V(0, 0, 0), 3);
    QCOMPARE(int(pts->size()), count);
    for (int i = 0; i < count; ++i) {
        // Points are spaced evenly in angle with both ends included, so count points make count -
        // 1 intervals: 4 points lie 30° apart.
        const double a = (kPi / 2) * i / (count - 1);
        VERIFY_VEC((*pts)[i], V(10 * std::cos(a), 10 * std::sin(a), 0), 1e-9);
    }
}

void TestArcs::arcPoints()
{
    // Interior points at z = 0, the ends exactly as stored.
    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 5), 10, 0, kPi / 2);
    osg::ref_ptr<osg::Vec3dArray> pts = arc->getPoints();
    QCOMPARE(int(pts->size()), 4);
    VERIFY_VEC(pts->front(), V(10, 0, 5), 0.0);
    VERIFY_VEC(pts->back(), V(0, 10, 5), 1e-12);
    // Four points split the quarter turn into three steps of 30°, so the second one is (8.66, 5).
    // Its z is 0 although the arc lies at z = 5.
    VERIFY_VEC((*pts)[1], V(10 * std::cos(kPi / 6), 5, 0), 1e-9);

    // These points form a real triangle in space, so the arc is valid, but seen along z the first
    // two coincide. No circle in the XY plane passes through them, and the point list stays empty.
    osg::ref_ptr<Arc> flatInXY = new Arc(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
    QVERIFY(flatInXY->isVaild());
    QCOMPARE(int(flatInXY->getPoints()->size()), 0);
    osg::ref_ptr<Arc> line = new Arc(V(0, 0, 0), V(1, 0, 0), V(2, 0, 0));
    QCOMPARE(int(line->getPoints()->size()), 3);
}

void TestArcs::isArc_data()
{
    QTest::addColumn<V>("p1");
    QTest::addColumn<V>("p2");
    QTest::addColumn<V>("p3");
    QTest::addColumn<bool>("arc");
    QTest::newRow("collinear") << V(0, 0, 0) << V(1, 1, 0) << V(2, 2, 0) << false;
    QTest::newRow("(0,0,0) (0,0,1) (1,0,0)") << V(0, 0, 0) << V(0, 0, 1) << V(1, 0, 0) << true;
    // A comparison with NaN is false, so the check has to be written such that false means "no
    // arc".
    QTest::newRow("NaN") << V(0, 0, 0) << V(std::nan(""), 1, 0) << V(1, 0, 0) << false;
    // The cross product of (1, 0, 0) and (0, 1e-4, 0) has length 1e-4, right on the limit, and
    // still counts as collinear: an arc needs more than that.
    QTest::newRow("cross 1e-4 exactly") << V(0, 0, 0) << V(1, 0, 0) << V(0, 1e-4, 0) << false;
}

void TestArcs::isArc()
{
    QFETCH(V, p1);
    QFETCH(V, p2);
    QFETCH(V, p3);
    QFETCH(bool, arc);
    QCOMPARE(Arc::IsArc(p1, p2, p3), arc);
}

void TestArcs::radiusCentre_data()
{
    QTest::addColumn<V>("p1");
    QTest::addColumn<V>("p2");
    QTest::addColumn<V>("p3");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("radius");
    QTest::addColumn<V>("centre");
    QTest::newRow("r=10 about the origin") << V(10, 0, 0) << V(r2, r2, 0) << V(0, 10, 0) << true << 10.0 << V(0, 0, 0);
    // All three inputs have z = 7, yet the centre comes back with z = 0: the circle is worked out
    // from x and y alone.
    QTest::newRow("r=5 about (3,4), z ignored") << V(8, 4, 7) << V(3, 9, 7) << V(-2, 4, 7) << true << 5.0 << V(3, 4, 0);
    QTest::newRow("collinear: -1, centre left") << V(0, 0, 0) << V(1, 1, 0) << V(2, 2, 0) << false << -1.0 << V(42, 42, 42);
}

void TestArcs::radiusCentre()
{
    QFETCH(V, p1);
    QFETCH(V, p2);
    QFETCH(V, p3);
    QFETCH(bool, ok);
    QFETCH(double, radius);
    QFETCH(V, centre);
    double r = 0;
    // A centre no row expects as a result, which shows that a failed call leaves it alone. The
    // radius, in contrast, is overwritten with -1.
    V c(42, 42, 42);
    QCOMPARE(Arc::GetRadiusCenter(p1, p2, p3, r, c), ok);
    QVERIFY(std::fabs(r - radius) < 1e-9);
    VERIFY_VEC(c, centre, 1e-9);
}

void TestArcs::arcReverseAndMatrix()
{
    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 0), 10, 0, kPi / 2);
    // Depths belong to the ends, so reversing must swap them together with the points: the 1 set
    // at the beginning is read back at the end.
    arc->setBeginDepth(1);
    arc->reverse();
    VERIFY_VEC(arc->getPointBegin(), V(0, 10, 0), 1e-9);
    VERIFY_VEC(arc->getPointCenter(), V(r2, r2, 0), 1e-9);
    QCOMPARE(arc->getEndDepth(), 1.0);
    QVERIFY(arc->isClockwise());

    // applyMatrix moves the translation into the stored points and resets the matrix to identity;
    // were it kept, the shift would count twice. The reversed arc ends at (10, 0), so it lands on
    // (15, 0).
    arc->setMatrix(osg::Matrixd::translate(5, 0, 0));
    arc->applyMatrix(false);
    QVERIFY(arc->getMatrix().isIdentity());
    VERIFY_VEC(arc->getPointEnd(), V(15, 0, 0), 1e-9);
}

void TestArcs::circlePoints()
{
    osg::ref_ptr<Circle> c = new Circle(V(0, 0, 0), 100);
    osg::ref_ptr<osg::Vec3dArray> pts = c->getPoints();
    // First and last point coincide, so 52 points make 51 distinct places on the circle.
    QCOMPARE(int(pts->size()), 52);
    VERIFY_VEC(pts->front(), V(100, 0, 0), 1e-9);
    VERIFY_VEC(pts->back(), V(100, 0, 0), 1e-9);
    QVERIFY(c->isClockwise());
    QVERIFY(c->getIsClockwise());
}

void TestArcs::circleDirection()
{
    osg::ref_ptr<Circle> c = new Circle(V(5, 5, 2), 3);
    c->setInterpLenght(1); // 39 points instead of 3
    c->setBeginDepth(1);
    // The finer step matters here: with 3 points the circle would be start, opposite point, start
    // again, which encloses no area and leaves the second y at exactly 5.
    osg::ref_ptr<osg::Vec3dArray> pts = c->getPoints();
    VERIFY_VEC(pts->front(), V(8, 5, 2), 1e-9);
    QVERIFY((*pts)[1].y() < 5); // clockwise: from 0° downwards
    QVERIFY(c->isClockwise());
    V p1, p2, p3;
    c->getData(p1, p2, p3);
    VERIFY_VEC(p1, V(8, 5, 2), 1e-9);

    c->reverse();
    QVERIFY(!c->getIsClockwise());
    QCOMPARE(c->getEndDepth(), 1.0);
    QVERIFY(c->getPoints()->at(1).y() > 5);
    QVERIFY(!c->isClockwise());
    // Reversal also changes which point comes first: it now lies at 120°, that is (3.5, 7.598, 2),
    // so callers cannot count on p1 being at angle 0.
    c->getData(p1, p2, p3);
    VERIFY_VEC(p1, V(5 + 3 * std::cos(2 * kPi / 3), 5 + 3 * std::sin(2 * kPi / 3), 2), 1e-9);
}

void TestArcs::circleFromPoints_data()
{
    QTest::addColumn<V>("p1");
    QTest::addColumn<V>("p2");
    QTest::addColumn<V>("p3");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("ccw through three points") << V(1, 0, 0) << V(0, 1, 0) << V(-1, 0, 0) << true << true << false;
    QTest::newRow("cw through three points") << V(-1, 0, 0) << V(0, 1, 0) << V(1, 0, 0) << true << true << true;
    // Radius -1 is no circle: a collinear set leaves the circle invalid.
    QTest::newRow("collinear (0,0) (1,1) (2,2)") << V(0, 0, 0) << V(1, 1, 0) << V(2, 2, 0) << false << false << true;
}

void TestArcs::circleFromPoints()
{
    QFETCH(V, p1);
    QFETCH(V, p2);
    QFETCH(V, p3);
    QFETCH(bool, ok);
    QFETCH(bool, valid);
    QFETCH(bool, clockwise);
    // Centre and radius differ from those in the table, so a successful setData has to replace
    // both.
    osg::ref_ptr<Circle> c = new Circle(V(9, 9, 0), 4);
    QCOMPARE(c->setData(p1, p2, p3), ok);
    QCOMPARE(c->isVaild(), valid);
    QCOMPARE(c->getIsClockwise(), clockwise);
    if (ok) {
        QVERIFY(std::fabs(c->getRadius() - 1) < 1e-12);
        VERIFY_VEC(c->getCenter(), V(0, 0, 0), 1e-12);
    } else {
        // A failed setData does not keep the old circle: the radius 4 is gone and -1 marks it as
        // invalid, while the direction stays clockwise as in a new Circle.
        QCOMPARE(c->getRadius(), -1.0);
    }
}

void TestArcs::circleMatrix()
{
    osg::ref_ptr<Circle> c = new Circle(V(1, 2, 0), 3);
    c->setMatrix(osg::Matrixd::translate(10, 0, 0));
    c->applyMatrix(true);
    VERIFY_VEC(c->getCenter(), V(11, 2, 0), 1e-9);
    QVERIFY(std::fabs(c->getRadius() - 3) < 1e-9);
    QVERIFY(c->getIsClockwise());
    QVERIFY(c->getMatrix().isIdentity());

    // A mirror turns the direction round.
    c->setMatrix(osg::Matrixd::scale(-1, 1, 1));
    c->applyMatrix(true);
    QVERIFY(!c->getIsClockwise());
    // The mirror acts on the centre left by the first applyMatrix, so x goes from 11 to -11, not
    // from 1 to -1.
    VERIFY_VEC(c->getCenter(), V(-11, 2, 0), 1e-9);
}

void TestArcs::hugeRadiusIsCapped_data()
{
    QTest::addColumn<double>("radius");
    // A half turn at this radius is 3.1e9 long, which at a step of 15 would mean hundreds of
    // millions of points. At 1e300 the count would not even fit an integer type.
    QTest::newRow("radius 1e9") << 1e9;
    QTest::newRow("radius 1e300") << 1e300;
}

// Points for drawing stay bounded however large the radius.
void TestArcs::hugeRadiusIsCapped()
{
    QFETCH(double, radius);
    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 0), radius, 0, osg::PI);
    const std::size_t arcPoints = arc->getPoints()->size();
    QVERIFY2(arcPoints >= 3 && arcPoints <= 100002, qPrintable(QString::number(arcPoints)));
    osg::ref_ptr<Circle> circle = new Circle(V(0, 0, 0), radius);
    const std::size_t circlePoints = circle->getPoints()->size();
    QVERIFY2(circlePoints >= 3 && circlePoints <= 100002, qPrintable(QString::number(circlePoints)));
}

QTEST_GUILESS_MAIN(TestArcs)
#include "tst_arcs.moc"
