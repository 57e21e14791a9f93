/*
 * Checks the geometry helpers that knife paths build on: comparing vectors with a tolerance,
 * signed angles, text forms, the direction of a closed outline, and whether a list of shapes
 * closes. Direction gets the most cases, first on hand-made point lists, then on random polygons
 * and finely divided circles, where a single corner says little. Closure is asked in two ways,
 * through IsClose and through IsLinkAndClose, which also takes shapes out of path order. A last
 * slot covers how PanelShapes copies, links and removes its shapes.
 */
#include "Circle.h"
#include "Line.h"
#include "PanelShapes.h"
#include "Polyline.h"
#include "ShapeTestUtil.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;
using ShapeList = std::list<osg::ref_ptr<ShapeObject>>;

namespace {

// The returned ref_ptr owns the array, so callers keep it in a local variable while IsClockwise
// works on the raw pointer.
osg::ref_ptr<osg::Vec3dArray> array(const Pts &pts)
{
    return new osg::Vec3dArray(pts.begin(), pts.end());
}

} // namespace

class TestGeometryOps : public QObject
{
    Q_OBJECT
private slots:
    void equivalent_data();
    void equivalent();
    void angle_data();
    void angle();
    void textForms();
    void orientation_data();
    void orientation();
    void orientationFailures_data();
    void orientationFailures();
    void orientationOfShapeList();
    void orientationNearDuplicates_data();
    void orientationNearDuplicates();
    void orientationOfTessellatedCircles_data();
    void orientationOfTessellatedCircles();
    void angleNearHalfTurn_data();
    void angleNearHalfTurn();
    void closure_data();
    void closure();
    void linkAndClose_data();
    void linkAndClose();
    void panelShapes();
};

void TestGeometryOps::equivalent_data()
{
    QTest::addColumn<V>("a");
    QTest::addColumn<V>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("0.01 apart, tolerance 0.01: bound included") << V(0, 0, 0) << V(0.01, 0, 0) << true;
    QTest::newRow("0.0101 apart") << V(0, 0, 0) << V(0.0101, 0, 0) << false;
    QTest::newRow("z only 0.02 apart") << V(1, 1, 0) << V(1, 1, 0.02) << false;
    QTest::newRow("NaN differs") << V(0, 0, 0) << V(std::nan(""), 0, 0) << false;
}

void TestGeometryOps::equivalent()
{
    QFETCH(V, a);
    QFETCH(V, b);
    QFETCH(bool, same);
    QCOMPARE(osg::equivalent(a, b, 0.01), same);
    // The 2D form cannot see z, so points that differ only there must compare equal: for (1, 1, 0)
    // and (1, 1, 0.02) the 3D answer is false and this one true. The NaN row has equal z values
    // and stays false.
    QCOMPARE(osg::equivalent(osg::Vec2d(a.x(), a.y()), osg::Vec2d(b.x(), b.y()), 0.01),
             same || std::fabs(a.z() - b.z()) > 0.01);
    // The coordinate 0.01 and the tolerance round to the same float, so the included bound
    // survives the change of precision.
    QCOMPARE(osg::equivalent(osg::Vec3f(a), osg::Vec3f(b), 0.01f), same);
}

// Angles are measured from +X, counter-clockwise positive, and run from -π to π: (-1, -1) gives
// -3π/4, not 5π/4. Length plays no part, as (5, 0, 0) shows.
void TestGeometryOps::angle_data()
{
    QTest::addColumn<V>("v");
    QTest::addColumn<double>("expected");
    QTest::newRow("+Y: π/2") << V(0, 1, 0) << osg::PI_2;
    QTest::newRow("-Y: -π/2") << V(0, -1, 0) << -osg::PI_2;
    QTest::newRow("+X: 0") << V(5, 0, 0) << 0.0;
    QTest::newRow("(-1,-1): -3π/4") << V(-1, -1, 0) << -3 * osg::PI_4;
    QTest::newRow("(-1,1): 3π/4") << V(-1, 1, 0) << 3 * osg::PI_4;
}

void TestGeometryOps::angle()
{
    QFETCH(V, v);
    QFETCH(double, expected);
    QVERIFY(std::fabs(GetAngle(v, V(1, 0, 0)) - expected) < 1e-6);
    QVERIFY(std::fabs(GetAngle(v, osg::Vec3f(1, 0, 0)) - expected) < 1e-6);
    // Opposite vectors: magnitude π.
    QVERIFY(std::fabs(std::fabs(GetAngle(V(-1, 0, 0), V(1, 0, 0))) - osg::PI) < 1e-6);
}

void TestGeometryOps::textForms()
{
    QCOMPARE(std::to_string(V(1, 2.5, -3)), std::string("1.00000 2.50000 -3.00000"));
    QCOMPARE(std::to_string(V(0.1, 0, 0)), std::string("0.10000 0.00000 0.00000"));
    QCOMPARE(std::to_string(osg::Vec3f(1, 2.5f, -3)), std::string("1.00000 2.50000 -3.00000"));
    QCOMPARE(std::to_string(osg::Vec4d(1, 2, 3, 4)), std::string("1.00000 2.00000 3.00000 4.00000"));
    // A rotation prints as its angle followed by its axis, not as the four stored components,
    // which would be 0, 0, 0.7071, 0.7071 here.
    QCOMPARE(std::to_string(osg::Quat(osg::PI_2, V(0, 0, 1))), std::string("1.57080 0.00000 0.00000 1.00000"));
}

void TestGeometryOps::orientation_data()
{
    QTest::addColumn<Pts>("points");
    QTest::addColumn<bool>("clockwise");
    const Pts square{V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)};
    QTest::newRow("square ccw") << square << false;
    QTest::newRow("square reversed: cw") << Pts(square.rbegin(), square.rend()) << true;
    QTest::newRow("square ccw, first point repeated") << Pts{V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(0, 0, 0)} << false;
    QTest::newRow("square cw, first point repeated") << Pts{V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(1, 0, 0), V(0, 0, 0)} << true;
    // The third point lies 0.0005 from the second. Left in, it would add a tiny edge whose
    // direction says nothing about the outline.
    QTest::newRow("near-duplicate (1,0.0005) removed") << Pts{V(0, 0, 0), V(1, 0, 0), V(1, 0.0005, 0), V(1, 1, 0), V(0, 1, 0)} << false;
    // At (1, 1) this counter-clockwise outline turns right, so the turn at one arbitrary corner
    // does not give the direction.
    QTest::newRow("concave L, ccw") << Pts{V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0), V(1, 2, 0), V(0, 2, 0)} << false;
}

void TestGeometryOps::orientation()
{
    QFETCH(Pts, points);
    QFETCH(bool, clockwise);
    osg::ref_ptr<osg::Vec3dArray> a = array(points);
    QCOMPARE(ShapeObject::IsClockwise(a.get()), clockwise);
}

void TestGeometryOps::orientationFailures_data()
{
    // The two texts keep two cases apart: "顶点数小于3个" means fewer than 3 vertices, "无法判断图形顺逆时针方向"
    // that the direction cannot be determined. Vertices are counted after near-duplicates are
    // dropped, so three points with a repeated one fall under the first.
    QTest::addColumn<Pts>("points");
    QTest::addColumn<QString>("text");
    QTest::newRow("three collinear") << Pts{V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)} << QStringLiteral("无法判断图形顺逆时针方向");
    QTest::newRow("two points") << Pts{V(0, 0, 0), V(1, 0, 0)} << QStringLiteral("顶点数小于3个");
    QTest::newRow("three, two of them consecutive duplicates") << Pts{V(0, 0, 0), V(1, 0, 0), V(1, 0, 0)} << QStringLiteral("顶点数小于3个");
    // Seen along z this triangle has an area of 0.5, but its normal is (-1, 0, 1). A shape tilted
    // out of the XY plane is refused rather than judged by its projection.
    QTest::newRow("tilted plane (x = z)") << Pts{V(0, 0, 0), V(1, 0, 1), V(1, 1, 1)} << QStringLiteral("无法判断图形顺逆时针方向");
}

void TestGeometryOps::orientationFailures()
{
    QFETCH(Pts, points);
    QFETCH(QString, text);
    osg::ref_ptr<osg::Vec3dArray> a = array(points);
    // Kept in a local because constData() points into it and both checks below read that pointer.
    const QByteArray t = text.toUtf8();
    VERIFY_THROWS_TEXT(std::logic_error, ShapeObject::IsClockwise(a.get()), t.constData());
    osg::ref_ptr<Line> line = new Line;
    // The same points go through a shape's own isClockwise, which must fail with the same text as
    // the static function.
    line->setPoints(points);
    VERIFY_THROWS_TEXT(std::logic_error, line->isClockwise(), t.constData());
}

void TestGeometryOps::orientationNearDuplicates_data()
{
    QTest::addColumn<double>("gap");
    // These gaps are wider than the 0.0005 of the near-duplicate row above, so the extra point may
    // count as a corner of its own.
    for (double gap : {0.0011, 0.002, 0.005, 0.0099, 0.02})
        QTest::newRow(qPrintable(QString("neighbour %1 from the rightmost corner").arg(gap))) << gap;
}

// Random star polygons with one corner doubled by a point just beside it, compared with the
// sign of their area worked out here.
void TestGeometryOps::orientationNearDuplicates()
{
    QFETCH(double, gap);
    // The seed comes from the gap, so a row repeats the same polygons from run to run and a
    // reported round can be looked at again.
    std::mt19937 rng(unsigned(gap * 1e6));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 2000; ++round) {
        const int n = 3 + int(unit(rng) * 12);
        Pts pts;
        for (int i = 0; i < n; ++i) {
            // Corner i stays within the first 90 % of its own sector of 360° / n, so the angles
            // rise strictly and the outline does not cross itself. With n = 3 two neighbours can
            // still be up to 228° apart, which can turn the triangle clockwise.
            const double a = 2 * osg::PI * (i + 0.9 * unit(rng)) / n;
            const double r = 1 + 99 * unit(rng);
            pts.push_back(V(r * std::cos(a), r * std::sin(a), 0));
        }
        if (unit(rng) < 0.5)
            std::reverse(pts.begin(), pts.end());
        // The rightmost corner is never concave, which makes it the natural place to read the
        // direction from. The extra point goes right behind it, where the short edge it creates
        // can point any way.
        std::size_t right = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (pts[i].x() > pts[right].x())
                right = i;
        const double turn = 2 * osg::PI * unit(rng);
        pts.insert(pts.begin() + long(right) + 1, pts[right] + V(gap * std::cos(turn), gap * std::sin(turn), 0));
        // Twice the signed area, summed over the edges: positive for counter-clockwise, negative
        // for clockwise. The unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2.
        // Taking the sign from the finished points covers the reversal, the extra point and the n
        // = 3 case alike.
        double twice = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const V &p = pts[i], &q = pts[(i + 1) % pts.size()];
            twice += p.x() * q.y() - q.x() * p.y();
        }
        osg::ref_ptr<osg::Vec3dArray> a = array(pts);
        QVERIFY2(ShapeObject::IsClockwise(a.get()) == (twice < 0), qPrintable(QString("round %1").arg(round)));
    }
}

// The more segments, the straighter the corners: 200 segments turn 1.8° at each one, 20000 only
// 0.018°. A test for collinear points at one corner could take such a circle for a line.
void TestGeometryOps::orientationOfTessellatedCircles_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("segments");
    QTest::newRow("r 1, 200 segments") << 1.0 << 200;
    QTest::newRow("r 10, 136 segments") << 10.0 << 136;
    QTest::newRow("r 10, 2000 segments") << 10.0 << 2000;
    QTest::newRow("r 100, 630 segments") << 100.0 << 630;
    QTest::newRow("r 1000, 20000 segments") << 1000.0 << 20000;
}

void TestGeometryOps::orientationOfTessellatedCircles()
{
    QFETCH(double, radius);
    QFETCH(int, segments);
    for (bool cw : {true, false}) {
        ShapeList lines;
        for (int i = 0; i < segments; ++i) {
            // A negative factor runs the angle downwards, which makes the circle clockwise. The
            // last line ends at ±2π, where sine is not quite 0, so the ring closes only up to
            // rounding.
            const double a = (cw ? -1 : 1) * 2 * osg::PI * i / segments;
            const double b = (cw ? -1 : 1) * 2 * osg::PI * (i + 1) / segments;
            lines.push_back(new Line(V(radius * std::cos(a), radius * std::sin(a), 0),
                                     V(radius * std::cos(b), radius * std::sin(b), 0)));
        }
        QCOMPARE(ShapeObject::IsClockwise(lines), cw);
    }
}

// Close to a half turn the cosine hardly changes: cos(π - 1e-8) differs from -1 by 5e-17, which a
// double cannot hold. An angle taken from acos would come out as π, wrong by 1e-8, far beyond the
// 1e-12 allowed below.
void TestGeometryOps::angleNearHalfTurn_data()
{
    QTest::addColumn<double>("angle");
    for (double e : {1e-3, 1e-5, 1e-8}) {
        QTest::newRow(qPrintable(QString("pi - %1").arg(e))) << osg::PI - e;
        QTest::newRow(qPrintable(QString("-pi + %1").arg(e))) << -osg::PI + e;
    }
    QTest::newRow("pi / 2") << osg::PI_2;
}

void TestGeometryOps::angleNearHalfTurn()
{
    QFETCH(double, angle);
    const V v(3 * std::cos(angle), 3 * std::sin(angle), 0);
    QVERIFY2(std::fabs(GetAngle(v, V(1, 0, 0)) - angle) < 1e-12,
             qPrintable(QString::number(GetAngle(v, V(1, 0, 0)), 'g', 17)));
}

void TestGeometryOps::orientationOfShapeList()
{
    osg::ref_ptr<Polyline> owner = new Polyline;
    osg::ref_ptr<Line> a = new Line(V(0, 0, 0), V(0, 10, 0));
    osg::ref_ptr<Line> b = new Line(V(0, 10, 0), V(10, 10, 0));
    osg::ref_ptr<Line> c = new Line(V(10, 10, 0), V(0, 0, 0));
    // Only a gets a parent. The checks after the calls show that reading a list neither takes a
    // away from its owner nor gives b one.
    owner->addShapeObject(a.get());
    const ShapeList list{a.get(), b.get(), c.get()};
    QVERIFY(ShapeObject::IsClockwise(list));
    // Three lines have six end points. The two inner joints count once each and the return to the
    // start is kept, which leaves 4.
    QCOMPARE(int(ShapeObject::GetPoints(list)->size()), 4);
    QVERIFY(a->getParent() == owner.get());
    QVERIFY(b->getParent() == nullptr);

    // A circle enters with its interpolated points.
    osg::ref_ptr<Circle> circle = new Circle(V(0, 0, 0), 10);
    QVERIFY(ShapeObject::IsClockwise(ShapeList{circle.get()}));
    circle->reverse();
    QVERIFY(!ShapeObject::IsClockwise(ShapeList{circle.get()}));
}

void TestGeometryOps::closure_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("closed");
    QTest::newRow("one closed polyline") << 0 << 0.0 << true;
    // The ends lie 0.005 apart and count as closed at tolerance 0 as well as at 100, while 0.02
    // stays open at tolerance 1. The answer does not follow the argument in these rows.
    QTest::newRow("(0,0)-(1,0), (1,0)-(0,0.005), tolerance 0") << 1 << 0.0 << true;
    QTest::newRow("same chain, tolerance 100 changes nothing") << 1 << 100.0 << true;
    QTest::newRow("gap 0.02 stays open") << 2 << 1.0 << false;
    QTest::newRow("empty list") << 3 << 1.0 << false;
    QTest::newRow("shape without points") << 4 << 1.0 << false;
    QTest::newRow("two lines meeting at one end only: open") << 5 << 1.0 << false;
}

void TestGeometryOps::closure()
{
    QFETCH(int, fixture);
    QFETCH(double, tolerance);
    QFETCH(bool, closed);
    // Fixture 3 has no branch below, so the list stays empty and must count as open.
    ShapeList list;
    if (fixture == 0) {
        osg::ref_ptr<Polyline> p = new Polyline;
        p->addShapeObject(new Line(V(0, 0, 0), V(1, 0, 0)));
        p->addShapeObject(new Line(V(1, 0, 0), V(1, 1, 0)));
        p->addShapeObject(new Line(V(1, 1, 0), V(0, 0, 0)));
        list.push_back(p.get());
    } else if (fixture == 1) {
        list = {new Line(V(0, 0, 0), V(1, 0, 0)), new Line(V(1, 0, 0), V(0, 0.005, 0))};
    } else if (fixture == 2) {
        list = {new Line(V(0, 0, 0), V(1, 0, 0)), new Line(V(2, 0, 0), V(0, 0.02, 0))};
    } else if (fixture == 4) {
        list = {new Line};
    } else if (fixture == 5) {
        list = {new Line(V(0, 0, 0), V(10, 0, 0)), new Line(V(10, 0, 0), V(10, 10, 0))};
    }
    QCOMPARE(ShapeObject::IsClose(list, tolerance), closed);
}

void TestGeometryOps::linkAndClose_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<bool>("linked");
    QTest::newRow("A-B, C-A, B-C: start and end meet at C") << 0 << true;
    QTest::newRow("two lines that touch nowhere") << 1 << false;
    QTest::newRow("empty list") << 2 << false;
    QTest::newRow("open chain A-B, B-C") << 3 << false;
}

void TestGeometryOps::linkAndClose()
{
    QFETCH(int, fixture);
    QFETCH(bool, linked);
    // The corners of a triangle. Fixture 0 lists its sides as A-B, C-A, B-C, so the second line
    // has to go in front of the first to give the chain C-A-B-C. Fixture 3 leaves out C-A, which
    // links but does not close.
    const V a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
    ShapeList list;
    if (fixture == 0)
        list = {new Line(a, b), new Line(c, a), new Line(b, c)};
    else if (fixture == 1)
        list = {new Line(a, b), new Line(V(50, 50, 0), V(60, 50, 0))};
    else if (fixture == 3)
        list = {new Line(a, b), new Line(b, c)};
    QCOMPARE(ShapeObject::IsLinkAndClose(list, 0.01), linked);
}

void TestGeometryOps::panelShapes()
{
    osg::ref_ptr<PanelShapes> rec = new PanelShapes;
    QVERIFY(!rec->getOutlines());
    QVERIFY(!rec->getOutlinesCut());
    osg::ref_ptr<Line> a = new Line(V(0, 0, 0), V(1, 0, 0));
    osg::ref_ptr<Line> b = new Line(V(1, 0, 0), V(1, 1, 0));
    rec->addShapeObject(a.get());
    // A null shape is skipped: the clone below counts 2 originals, not 3.
    rec->addShapeObject(nullptr);
    rec->addShapeObject(b.get());
    rec->setOutlines(new Polyline);
    rec->link();
    // link() is not idempotent. A second call adds the two shapes again, which gives 4 inner
    // shapes.
    rec->link();
    QCOMPARE(int(rec->getInnerShape().size()), 4);

    // clone() makes new copies of the original shapes and leaves out what was derived or set
    // later: the inner shapes and the outline.
    osg::ref_ptr<PanelShapes> c = rec->clone();
    QCOMPARE(int(c->getOutlinesOrignal().size()), 2);
    QVERIFY(c->getOutlinesOrignal().front().get() != a.get());
    QVERIFY(c->getInnerShape().empty());
    QVERIFY(!c->getOutlines());

    // Copy construction and assignment differ. The constructor leaves the originals empty, whereas
    // assignment takes over the inner shapes and shares the same outline object.
    osg::ref_ptr<PanelShapes> copied = new PanelShapes(*rec);
    QVERIFY(copied->getOutlinesOrignal().empty());
    *copied = *rec;
    QCOMPARE(copied->getOutlines(), rec->getOutlines());
    QCOMPARE(int(copied->getInnerShape().size()), 4);

    rec->removeShapeObject(a.get());
    QCOMPARE(int(rec->getOutlinesOrignal().size()), 1);
    QCOMPARE(rec->getOutlinesOrignal().front().get(), static_cast<ShapeObject *>(b.get()));
}

QTEST_GUILESS_MAIN(TestGeometryOps)
#include "tst_geometryops.moc"
