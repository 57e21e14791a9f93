/*
 * Feeds control points to a Spline and checks what comes back: sampled points, copies, matrices,
 * depths, index errors and the sample cap. Qt Test runs samples_data() before samples() and calls
 * samples() once per row. The curve is read with the default spacing or through
 * getPoints(spacing), where a huge spacing leaves no samples between control points. Each test
 * builds its own splines, so no state passes from one slot to another.
 */
#include "ShapeTestUtil.h"
#include "Spline.h"

#include <QTest>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

class TestSpline : public QObject
{
    Q_OBJECT
private slots:
    void samples_data();
    void samples();
    void curvePassesControlPoints();
    void hugeSplineIsCapped();
    void copyAndAssign();
    void reverseKeepsDepths();
    void outOfRange();
};

void TestSpline::samples_data()
{
    QTest::addColumn<Pts>("control");
    QTest::addColumn<Pts>("expected");
    QTest::newRow("x = 0,10,20: v=0.44, s=1, first point twice")
        << Pts{V(0, 0, 0), V(10, 0, 0), V(20, 0, 0)}
        << Pts{V(0, 0, 0), V(0, 0, 0), V(10, 0, 0), V(20, 0, 0)};
    // The count is 1 + 3 * 5 + 1 = 17. The loop's first pass pushes (0, 0, 0) again, so the first
    // point stands twice here too.
    Pts seventeen{V(0, 0, 0)};
    for (int seg = 0; seg < 3; ++seg)
        for (int j = 0; j < 5; ++j)
            seventeen.push_back(V(100 * seg + 20 * j, 0, 0)); // evenly spaced points keep t linear
    seventeen.push_back(V(300, 0, 0));
    QTest::newRow("x = 0..300 step 100: v=5, s=5, 17 points on the axis")
        << Pts{V(0, 0, 0), V(100, 0, 0), V(200, 0, 0), V(300, 0, 0)} << seventeen;
    QTest::newRow("two control points come back unchanged")
        << Pts{V(1, 2, 3), V(4, 5, 6)} << Pts{V(1, 2, 3), V(4, 5, 6)};
}

void TestSpline::samples()
{
    QFETCH(Pts, control);
    QFETCH(Pts, expected);
    osg::ref_ptr<Spline> s = new Spline;
    s->setPoints(control);
    VERIFY_POINTS(shapetest::toVector(s->getPoints().get()), expected, 1e-4);
    QCOMPARE(s->getSize(), unsigned(expected.size()));
    // Two control points still come back from getPoints(), but the spline counts as valid only
    // from three on.
    QCOMPARE(s->isVaild(), control.size() > 2);
    QCOMPARE(int(s->getShapeType()), int(ShapeType::splineType));
    QCOMPARE(QString(s->className()), QStringLiteral("ShapeObject"));
}

void TestSpline::curvePassesControlPoints()
{
    osg::ref_ptr<Spline> s = new Spline;
    const Pts control{V(0, 0, 0), V(100, 50, 0), V(200, 0, 0), V(300, 80, 0)};
    s->setPoints(control);
    const Pts pts = shapetest::toVector(s->getPoints(10).get());
    // Searched by distance, because a control point's index depends on how many samples each
    // segment gets.
    for (const V &c : control) {
        bool found = false;
        for (const V &p : pts)
            found = found || shapetest::near(p, c, 1e-3);
        QVERIFY2(found, qPrintable(shapetest::str(c)));
    }
    // Uniform Catmull-Rom at t = 0.5 of the middle segment: (-P0 + 9P1 + 9P2 - P3) / 16.
    osg::ref_ptr<Spline> mid = new Spline;
    mid->setPoints(control);
    const Pts coarse = shapetest::toVector(mid->getPoints(1e9).get()); // s = 1: no midpoints
    // Four control points and the repeated first one make 5.
    QCOMPARE(int(coarse.size()), 5);
    // x = (-0 + 900 + 1800 - 300) / 16 = 150 and y = (-0 + 450 + 0 - 80) / 16 = 23.125.
    const V expected = (control[0] * -1 + control[1] * 9 + control[2] * 9 - control[3]) / 16.0;
    bool found = false;
    for (const V &p : pts)
        found = found || shapetest::near(p, expected, 1e-3);
    QVERIFY2(found, qPrintable(shapetest::str(expected)));
}

void TestSpline::copyAndAssign()
{
    osg::ref_ptr<Spline> s = new Spline;
    s->setPoints(Pts{V(0, 0, 0), V(1, 0, 0), V(2, 1, 0)});
    osg::ref_ptr<Spline> copy = s->clone();
    copy->setPoint(0, V(9, 9, 9));
    VERIFY_VEC(s->getPoint(0), V(0, 0, 0), 0.0);
    // Unlike clone(), assignment shares the points: a write through one spline shows in the other.
    osg::ref_ptr<Spline> shared = new Spline;
    *shared = *s;
    shared->setPoint(0, V(5, 5, 5));
    VERIFY_VEC(s->getPoint(0), V(5, 5, 5), 0.0);

    s->setMatrix(osg::Matrixd::translate(1, 0, 0));
    // Moves the matrix into the points, (2, 1, 0) to (3, 1, 0), and resets it so the shift is not
    // applied twice.
    s->applyMatrix(false);
    VERIFY_VEC(s->getPoint(2), V(3, 1, 0), 0.0);
    QVERIFY(s->getMatrix().isIdentity());
}

void TestSpline::reverseKeepsDepths()
{
    osg::ref_ptr<Spline> s = new Spline;
    s->setPoints(Pts{V(0, 0, 0), V(1, 0, 0), V(2, 1, 0)});
    s->setBeginDepth(1);
    s->setEndDepth(2);
    // Only the points change order; the depths stay with begin and end.
    s->reverse();
    QCOMPARE(s->getBeginDepth(), 1.0);
    QCOMPARE(s->getEndDepth(), 2.0);
    VERIFY_VEC(s->getPoint(0), V(2, 1, 0), 0.0);
}

void TestSpline::outOfRange()
{
    osg::ref_ptr<Spline> s = new Spline;
    QCOMPARE(int(s->getPoints()->size()), 0);
    QVERIFY(!s->isVaild());
    VERIFY_THROWS_TEXT(std::out_of_range, s->getPoint(0), "invalid vector<T> subscript");
    s->setPoints(Pts{V(0, 0, 0), V(1, 0, 0)});
    // Index 2 equals the size, the first index past the end.
    VERIFY_THROWS_TEXT(std::out_of_range, s->setPoint(2, V()), "invalid vector<T> subscript");
}

// A spline spanning 1e12 with the default spacing would want more samples than memory holds.
void TestSpline::hugeSplineIsCapped()
{
    osg::ref_ptr<Spline> s = new Spline;
    s->setPoints(Pts{V(0, 0, 0), V(1e12, 1, 0), V(2e12, 0, 0)});
    const std::size_t n = s->getPoints()->size();
    QVERIFY2(n > 3 && n <= 100002, qPrintable(QString::number(n)));
}

// Needs only a QCoreApplication, so no display.
QTEST_GUILESS_MAIN(TestSpline)
#include "tst_spline.moc"
