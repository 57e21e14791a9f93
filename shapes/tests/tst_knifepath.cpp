/*
 * Checks how knife paths are derived from the shapes they follow. A path is given its settings and
 * its shapes first, then build() turns them into polylines, which the tests read back and compare
 * by points, extents, area, direction and depths. The cases cover half widths, panel clearing,
 * offsets of placed, turned, finely divided and collapsing outlines, and the extra strokes at
 * oblique corners. The last two slots deal with lifetime: a path registers with the first unit it
 * follows, is rebuilt when that unit is, and must let go of it when it changes shapes or is
 * destroyed.
 */
#include "Arc.h"
#include "KnifePath.h"
#include "Line.h"
#include "LineUnit.h"
#include "PolylineUnit.h"
#include "RectangleUnit.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeTestUtil.h"

#include <QTest>

#include <cmath>

using namespace Shapeline;
using namespace felsig;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

namespace {

// Sets only type and diameter and leaves the rest at the defaults. For this type the half width is
// half the diameter, so cylinder(20) reaches 10 to each side.
knife cylinder(float diameter)
{
    knife k;
    k.cutType = KnifeType::cylinder;
    k.diameter = diameter;
    return k;
}

// The corners run up the left side first, so the square is clockwise. The modulo joins the last
// corner to the first and closes it.
osg::ref_ptr<Polyline> square(double side)
{
    osg::ref_ptr<Polyline> p = new Polyline;
    const Pts c{V(0, 0, 0), V(0, side, 0), V(side, side, 0), V(side, 0, 0)};
    for (std::size_t i = 0; i < c.size(); ++i)
        p->addShapeObject(new Line(c[i], c[(i + 1) % c.size()]));
    return p;
}


// Triangle and rounded rectangle are drawn clockwise, the slot counter-clockwise, so the collapse
// checks see both directions. An unknown name returns an empty polyline.
osg::ref_ptr<Polyline> outline(const QString &name)
{
    osg::ref_ptr<Polyline> p = new Polyline;
    if (name == "triangle") { // side 100: inner circle radius 28.87
        const Pts c{V(0, 0, 0), V(50, 100 * std::sqrt(3.0) / 2, 0), V(100, 0, 0)};
        for (std::size_t i = 0; i < c.size(); ++i)
            p->addShapeObject(new Line(c[i], c[(i + 1) % c.size()]));
    } else if (name == "slot") { // ends of radius 50
        p->addShapeObject(new Line(V(0, 0, 0), V(200, 0, 0)));
        // Three-point form: the middle point (250, 50) makes the half circle bulge outwards about
        // the centre (200, 50).
        p->addShapeObject(new Arc(V(200, 0, 0), V(250, 50, 0), V(200, 100, 0)));
        p->addShapeObject(new Line(V(200, 100, 0), V(0, 100, 0)));
        p->addShapeObject(new Arc(V(0, 100, 0), V(-50, 50, 0), V(0, 0, 0)));
    } else if (name == "rounded") { // 100 x 60, corners of radius 10
        const double r = 10;
        p->addShapeObject(new Line(V(0, r, 0), V(0, 60 - r, 0)));
        // Centre (10, 50), from (0, 50) at π to (10, 60) at π/2. The falling angle makes the
        // corner clockwise like the rest of the outline.
        p->addShapeObject(new Arc(V(r, 60 - r, 0), r, osg::PI, osg::PI_2));
        p->addShapeObject(new Line(V(r, 60, 0), V(100 - r, 60, 0)));
        p->addShapeObject(new Arc(V(100 - r, 60 - r, 0), r, osg::PI_2, 0));
        p->addShapeObject(new Line(V(100, 60 - r, 0), V(100, r, 0)));
        p->addShapeObject(new Arc(V(100 - r, r, 0), r, 0, -osg::PI_2));
        p->addShapeObject(new Line(V(100 - r, 0, 0), V(r, 0, 0)));
        // The end is written as -π, not π: from -π/2 that falls by a quarter turn to (0, 10),
        // while π would sweep three quarters the other way.
        p->addShapeObject(new Arc(V(r, r, 0), r, -osg::PI_2, -osg::PI));
    }
    return p;
}

// Area without sign, from the sum of cross products over the edges. A repeated closing point adds
// 0. Arcs enter as chords between their interpolated points, so a rounded shape reads slightly too
// small, and callers allow 1 %.
double areaOf(const Polyline &p)
{
    const Pts pts = shapetest::toVector(p.getPoints().get());
    double twice = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const V &a = pts[i], &b = pts[(i + 1) % pts.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::fabs(twice) / 2;
}

} // namespace

class TestKnifePath : public QObject
{
    Q_OBJECT
private slots:
    void halfWidth_data();
    void halfWidth();
    void panelZigZag();
    void panelRowSpacingFloor();
    void rectangleOutlineOffset();
    void placedOutlines_data();
    void placedOutlines();
    void openChain();
    void collapse_data();
    void collapse();
    void tessellatedCircles_data();
    void tessellatedCircles();
    void turnedRectangleInUnit_data();
    void turnedRectangleInUnit();
    void obliqueCorners();
    void unitChangeRebuilds();
    void copiesAndDependPath();
};

void TestKnifePath::halfWidth_data()
{
    // The type travels as a plain number and becomes a KnifeType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("beginDepth");
    QTest::addColumn<double>("expected");
    // For this type the half width is tan(angle / 2) x depth, with the depth limited to 50: tan
    // 45° x 3 = 3, while a depth of 80 counts as 50.
    QTest::newRow("custom, 90°, depth 3: tan 45° x 3") << 1 << 90.f << 3.f << 3.0;
    QTest::newRow("custom, depth above the height 50") << 1 << 90.f << 80.f << 50.0;
    // The depth part is the same tan 45° x 3 = 3. The 10 added to it is half the default diameter
    // of 20, which the test leaves untouched.
    QTest::newRow("cone, 90°, depth 3: 3 + 10") << 4 << 90.f << 3.f << 13.0;
    QTest::newRow("cylinder: half the diameter") << 2 << 90.f << 3.f << 10.0;
    QTest::newRow("unknown: half the diameter") << 0 << 90.f << 3.f << 10.0;
}

void TestKnifePath::halfWidth()
{
    QFETCH(int, type);
    QFETCH(float, angle);
    QFETCH(float, beginDepth);
    QFETCH(double, expected);
    ShapeKnifePath path;
    knife k;
    k.cutType = KnifeType::_from_integral(type);
    k.angle = angle;
    path.setKnifeInfo(k);
    path.setBeginCutDepth(beginDepth);
    QVERIFY(std::fabs(path.getDimByKnifeDepth() - expected) < 1e-5);
    QCOMPARE(path.getReadOffset(), 0.f);
    QCOMPARE(path.getKMovingLineOffset(), 0.f);
}

// The rectangle has its centre at (50, 25) and covers (0, 0) to (100, 50). With a half width of
// 10, rows and border stay 5 inside it, so they span x 5..95 and y 5..45.
void TestKnifePath::panelZigZag()
{
    ShapeKnifePath path;
    path.setKnifeInfo(cylinder(20));
    path.setKmovingType(KMovingType::panel);
    path.setID("P1");
    path.setBeginCutDepth(2);
    path.setEndCutDepth(4);
    path.setDependObj(new Rectangle(50, 25, 100, 50));
    path.build();
    // The zigzag comes first and the border last; the checks below rely on that order.
    QCOMPARE(int(path.getShapeObjs().size()), 2);
    const osg::ref_ptr<Polyline> zig = path.getShapeObjs().front();
    // Rows lie 2 x 10 - 0.2 = 19.8 apart, so neighbours overlap by 0.2: y = 5, 24.8, 44.6. The
    // next would be 64.4, past the edge, so the last row is pulled back to 45. Directions
    // alternate, so a short upright line joins the end of one row to the start of the next.
    const Pts rows{V(5, 5, 0), V(95, 5, 0), V(95, 24.8, 0), V(5, 24.8, 0),
                   V(5, 44.6, 0), V(95, 44.6, 0), V(95, 45, 0), V(5, 45, 0)};
    VERIFY_POINTS(shapetest::toVector(zig->getPoints().get()), rows, 1e-4);
    // Four rows and the three lines between them.
    QCOMPARE(int(zig->getShapelines().size()), 7);
    const osg::ref_ptr<Polyline> border = path.getShapeObjs().back();
    VERIFY_POINTS(shapetest::toVector(border->getPoints().get()),
                  (Pts{V(5, 5, 0), V(95, 5, 0), V(95, 45, 0), V(5, 45, 0), V(5, 5, 0)}), 1e-4);
    for (const osg::ref_ptr<ShapeObject> &s : border->getShapelines()) {
        QCOMPARE(s->getBeginDepth(), 2.0);
        QCOMPARE(s->getEndDepth(), 4.0);
    }
    QCOMPARE(zig->getID(), std::string("P1"));
}

void TestKnifePath::panelRowSpacingFloor()
{
    // A half width of 0.1 gives a row spacing of 0: the floor keeps the rows moving.
    ShapeKnifePath path;
    // Half width 0.1 gives 2 x 0.1 - 0.2 = 0. With no advance from row to row the build would not
    // come to an end.
    path.setKnifeInfo(cylinder(0.2f));
    path.setKmovingType(KMovingType::panel);
    path.setDependObj(new Rectangle(0.5, 0.5, 1, 1));
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 2);
    // A row brings about two lines, itself and its connector, so the bound allows roughly 200 rows
    // on a height of 1. It also catches a floor that is set far too small.
    QVERIFY(path.getShapeObjs().front()->getShapelines().size() < 400);
}

// The outline grows by the moving value alone. Half the diameter is 3 as well, so adding the two
// would put the corner at -6 instead of -3.
void TestKnifePath::rectangleOutlineOffset()
{
    ShapeKnifePath path;
    path.setKnifeInfo(cylinder(6));
    path.setMovingValue(3);
    path.setBeginCutDepth(1);
    path.setEndCutDepth(5);
    path.setID("K");
    path.setDependObj(new Rectangle(50, 25, 100, 50));
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 1);
    const osg::ref_ptr<Polyline> p = path.getShapeObjs().front();
    QCOMPARE(int(p->getShapelines().size()), 4);
    QVERIFY(p->isClockwise());
    // Extents do not depend on which corner the path starts from, so the check holds whatever the
    // order of the points.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const V &q : shapetest::toVector(p->getPoints().get())) {
        minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
    }
    VERIFY_VEC(V(minX, minY, 0), V(-3, -3, 0), 1e-4);
    VERIFY_VEC(V(maxX, maxY, 0), V(103, 53, 0), 1e-4);
    for (const osg::ref_ptr<ShapeObject> &s : p->getShapelines()) {
        QCOMPARE(s->getBeginDepth(), 1.0);
        QCOMPARE(s->getEndDepth(), 5.0);
    }
    QCOMPARE(p->getID(), std::string("K"));
}

void TestKnifePath::placedOutlines_data()
{
    // The square measures 10 and is drawn at the origin but placed at (100, 20), so a path that
    // ignores the placement comes out 100 too far left. Offset 0 is included because it must
    // respect the placement too.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<float>("moving");
    QTest::addColumn<double>("grow"); // how far each side moves out
    QTest::newRow("polyline unit moved by (100, 20), offset 0") << "unit" << 0.f << 0.0;
    QTest::newRow("polyline unit moved by (100, 20), offset 1") << "unit" << 1.f << 1.0;
    QTest::newRow("rectangle with a translation (100, 20), offset 0") << "rectangle" << 0.f << 0.0;
    QTest::newRow("rectangle with a translation (100, 20), offset 1") << "rectangle" << 1.f << 1.0;
    // An offset rectangle's width and height each grow by the offset.
    QTest::newRow("rectangle unit in a polyline unit moved by (100, 20), offset 1")
        << "rectangle in unit" << 1.f << 0.5;
}

// A path follows the outline where it is placed, not where its parts were drawn.
void TestKnifePath::placedOutlines()
{
    QFETCH(QString, shape);
    QFETCH(float, moving);
    QFETCH(double, grow);
    osg::ref_ptr<ShapeObject> followed;
    if (shape == "unit") {
        PolylineUnit::ShapeData data;
        // Coordinates can be given as text or as numbers; the sides below use the numeric form.
        data.begin = SPoint("100", "20");
        osg::ref_ptr<PolylineUnit> unit = new PolylineUnit(data);
        const Pts c{V(0, 0, 0), V(0, 10, 0), V(10, 10, 0), V(10, 0, 0)};
        for (std::size_t i = 0; i < c.size(); ++i) {
            LineUnit::ShapeData side;
            side.begin = SPoint(c[i].x(), c[i].y());
            side.end = SPoint(c[(i + 1) % c.size()].x(), c[(i + 1) % c.size()].y());
            // A unit is a ShapeObject as well as an IShapeUnit. The cast hands it over as a unit.
            unit->addShapeObject(static_cast<IShapeUnit *>(new LineUnit(side)));
        }
        unit->build(); // box centre (5, 5), so the square lands on (100..110, 20..30)
        followed = unit;
    } else if (shape == "rectangle in unit") {
        PolylineUnit::ShapeData data;
        data.begin = SPoint("100", "20");
        osg::ref_ptr<PolylineUnit> unit = new PolylineUnit(data);
        RectangleUnit::ShapeData square;
        square.center = SPoint("5", "5");
        square.width = "10";
        square.height = "10";
        unit->addShapeObject(static_cast<IShapeUnit *>(new RectangleUnit(square)));
        unit->build();
        followed = unit;
    } else {
        osg::ref_ptr<Rectangle> r = new Rectangle(5, 5, 10, 10);
        // The matrix is set but not applied, so the stored corners still read 0..10 and the path
        // itself has to take the translation into account.
        r->setMatrix(osg::Matrixd::translate(100, 20, 0));
        followed = r;
    }
    ShapeKnifePath path;
    path.setMovingValue(moving);
    path.setDependObj(followed.get());
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 1);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const V &q : shapetest::toVector(path.getShapeObjs().front()->getPoints().get())) {
        minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
    }
    VERIFY_VEC(V(minX, minY, 0), V(100 - grow, 20 - grow, 0), 1e-4);
    VERIFY_VEC(V(maxX, maxY, 0), V(110 + grow, 30 + grow, 0), 1e-4);
}

// An open chain has no inside or outside, so an offset is refused with "不连续图形不能有偏移" (a shape that
// is not continuous cannot have an offset). With offset 0 both lines pass through.
void TestKnifePath::openChain()
{
    for (float moving : {3.f, 0.f}) {
        ShapeKnifePath path;
        path.setMovingValue(moving);
        path.setDependObjs({new Line(V(0, 0, 0), V(10, 0, 0)), new Line(V(10, 0, 0), V(10, 10, 0))});
        if (moving != 0.f) {
            VERIFY_THROWS_TEXT(std::logic_error, path.build(), "不连续图形不能有偏移");
            continue;
        }
        path.build();
        QCOMPARE(int(path.getShapeObjs().size()), 1);
        QCOMPARE(int(path.getShapeObjs().front()->getShapelines().size()), 2);
    }
}

void TestKnifePath::collapse_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<float>("moving");
    QTest::addColumn<int>("loops");
    // An area of 0 stands for "not compared": either no loop is expected, or, as for the triangle
    // at -20, only the loop's presence, closure and direction are checked.
    QTest::addColumn<double>("area");
    QTest::newRow("square 100, -40: a square of 20") << "rectangle" << -40.f << 1 << 400.0;
    QTest::newRow("square 100, -60: past the middle, nothing") << "rectangle" << -60.f << 0 << 0.0;
    QTest::newRow("triangle, -20: inside its inner circle") << "triangle" << -20.f << 1 << 0.0;
    QTest::newRow("triangle, -40: past its inner circle, nothing") << "triangle" << -40.f << 0 << 0.0;
    // What is left is a 200 x 20 strip with half discs of radius 50 - 40 = 10 at its ends, which
    // together make one disc of area 100π.
    QTest::newRow("slot, -40: a slot of radius 10") << "slot" << -40.f << 1 << 200 * 20 + osg::PI * 100;
    QTest::newRow("slot, -60: past its radius, nothing") << "slot" << -60.f << 0 << 0.0;
    // The corners have radius 10, so moving in by 12 uses them up and the straight sides meet in
    // sharp corners: 100 - 24 = 76 by 60 - 24 = 36.
    QTest::newRow("rounded 100 x 60, -12: corners gone, 76 x 36") << "rounded" << -12.f << 1 << 76.0 * 36.0;
    QTest::newRow("rounded 100 x 60, -29: a strip 42 x 2") << "rounded" << -29.f << 1 << 84.0;
    // The sides have passed each other (60 - 62 = -2). An offset that only moves lines would
    // return an inverted rectangle here instead of nothing.
    QTest::newRow("rounded 100 x 60, -31: past the middle, nothing") << "rounded" << -31.f << 0 << 0.0;
}

// A knife moved inwards further than the outline is wide has nowhere to cut.
void TestKnifePath::collapse()
{
    QFETCH(QString, shape);
    QFETCH(float, moving);
    QFETCH(int, loops);
    QFETCH(double, area);
    ShapeKnifePath path;
    // The diameter does not set the distance here. A half width of 60 would leave nothing of the
    // 100 square, yet moving in by 40 must leave a square of 20.
    knife k = cylinder(120);
    path.setKnifeInfo(k);
    path.setKmovingType(KMovingType::in_line);
    path.setMovingValue(moving);
    if (shape == "rectangle")
        path.setDependObj(new Rectangle(50, 50, 100, 100));
    else
        path.setDependObj(outline(shape).get());
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), loops);
    for (const osg::ref_ptr<Polyline> &p : path.getShapeObjs()) {
        // The sides must join within 1e-6, which shows that they were trimmed or extended to meet
        // after the move and not just shifted.
        QVERIFY(ShapeObject::IsLinkAndClose(p->getShapelines(), 1e-6));
        // The loop is clockwise even for the slot, which is drawn counter-clockwise.
        QVERIFY(p->isClockwise());
        if (area > 0)
            QVERIFY2(std::fabs(areaOf(*p) - area) < 0.01 * area, qPrintable(QString::number(areaOf(*p))));
    }
}

// The single lines are far shorter than the offset, 0.03 against 0.25 in the first row, so working
// on one corner at a time is not enough. On the way in the lines shrink as well: at radius 10,
// moving in by 4 leaves them 60 % of their length.
void TestKnifePath::tessellatedCircles_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("segments");
    QTest::addColumn<float>("moving");
    QTest::newRow("r 1, 200 lines, in 0.25") << 1.0 << 200 << -0.25f;
    QTest::newRow("r 10, 200 lines round a hole, out 3") << 10.0 << 200 << 3.f;
    QTest::newRow("r 10, 1000 lines, in 4") << 10.0 << 1000 << -4.f;
    QTest::newRow("r 100, 630 lines, in 30") << 100.0 << 630 << -30.f;
    QTest::newRow("r 1000, 5000 lines, out 50") << 1000.0 << 5000 << 50.f;
}

void TestKnifePath::tessellatedCircles()
{
    QFETCH(double, radius);
    QFETCH(int, segments);
    QFETCH(float, moving);
    osg::ref_ptr<Polyline> circle = new Polyline;
    for (int i = 0; i < segments; ++i) {
        // The rising angle makes this circle counter-clockwise, so a positive offset has to mean
        // outwards whatever the direction of the input.
        const double a = 2 * osg::PI * i / segments, b = 2 * osg::PI * (i + 1) / segments;
        circle->addShapeObject(new Line(V(radius * std::cos(a), radius * std::sin(a), 0),
                                        V(radius * std::cos(b), radius * std::sin(b), 0)));
    }
    ShapeKnifePath path;
    path.setMovingValue(moving);
    path.setDependObj(circle.get());
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 1);
    // A polygon of 200 sides has only 0.02 % less area than its circle, so the 1 % allowed covers
    // the division into lines. Moving the wrong way does not fit in: radius 10 with -4 expects 6,
    // not 14.
    const double r = radius + double(moving);
    QVERIFY2(std::fabs(areaOf(*path.getShapeObjs().front()) - osg::PI * r * r) < 0.01 * osg::PI * r * r,
             qPrintable(QString::number(areaOf(*path.getShapeObjs().front()))));
}

void TestKnifePath::turnedRectangleInUnit_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<float>("moving");
    QTest::newRow("30°, out 1") << "30" << 1.f;
    QTest::newRow("45°, out 1") << "45" << 1.f;
    QTest::newRow("45°, in 2") << "45" << -2.f;
}

// A rectangle turned with its unit is cut along its four turned sides.
void TestKnifePath::turnedRectangleInUnit()
{
    QFETCH(QString, angle);
    QFETCH(float, moving);
    PolylineUnit::ShapeData data;
    data.begin = SPoint("100", "20");
    // The unit's angle is text in degrees; the test converts it to radians further down.
    data.angle = angle.toStdString();
    osg::ref_ptr<PolylineUnit> unit = new PolylineUnit(data);
    RectangleUnit::ShapeData square;
    square.center = SPoint("5", "5");
    square.width = "10";
    square.height = "10";
    unit->addShapeObject(static_cast<IShapeUnit *>(new RectangleUnit(square)));
    unit->build();

    ShapeKnifePath path;
    path.setMovingValue(moving);
    path.setDependObj(unit.get());
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 1);
    const osg::ref_ptr<Polyline> p = path.getShapeObjs().front();
    // Exactly four sides: a path that followed the upright box around the turned square would pass
    // this count, so corners and directions are checked separately below.
    QCOMPARE(int(p->getShapelines().size()), 4);
    QVERIFY(p->isClockwise());
    const double turn = angle.toDouble() * osg::PI / 180;
    // The full offset applies to each side here: 1 gives a half side of 6 and -2 gives 3. The
    // upright rectangle in a unit above moves each side by only half the offset.
    const double half = 5 + double(moving);
    for (const osg::ref_ptr<ShapeObject> &side : p->getShapelines()) {
        const Pts ends = shapetest::toVector(side->getPoints().get());
        QCOMPARE(int(ends.size()), 2);
        // Each corner lies on the turned square about the centre (105, 25).
        const V rel = ends.front() - V(105, 25, 0);
        // A corner of a square lies half x √2 from the centre whatever the turn: 8.485 for a half
        // side of 6.
        QVERIFY2(std::fabs(rel.length() - half * std::sqrt(2.0)) < 1e-3, qPrintable(shapetest::str(ends.front())));
        const V dir = ends.back() - ends.front();
        QVERIFY2(std::fabs(dir.length() - 2 * half) < 1e-3, qPrintable(shapetest::str(dir)));
        // The sides of the turned square differ from the turn angle by multiples of 90°, so the
        // remainder by π/2 must be close to 0. Adding 4π keeps the value positive, as fmod keeps
        // the sign of its first argument. Rounding can also leave it just under π/2, hence the
        // second bound.
        const double off = std::fmod(std::atan2(dir.y(), dir.x()) - turn + 4 * osg::PI, osg::PI_2);
        QVERIFY2(off < 1e-4 || off > osg::PI_2 - 1e-4, qPrintable(QString::number(off)));
    }
}

void TestKnifePath::obliqueCorners()
{
    ShapeKnifePath path;
    path.setKnifeInfo(cylinder(10));
    path.setIsOblique(true);
    path.setBeginCutDepth(2);
    path.setDependObj(square(100).get());
    path.build();
    QCOMPARE(int(path.getShapeObjs().size()), 1);
    const auto &children = path.getShapeObjs().front()->getShapelines();
    // This count also guards the loop below, which advances the iterator three times per side
    // without looking for the end; QCOMPARE leaves the test when it fails.
    QCOMPARE(int(children.size()), 12); // four sides, each followed by an out-and-back pair
    int strokes = 0;
    auto it = children.begin();
    for (int side = 0; side < 4; ++side) {
        const osg::ref_ptr<ShapeObject> edge = *it++;
        const osg::ref_ptr<ShapeObject> out = *it++;
        const osg::ref_ptr<ShapeObject> back = *it++;
        const Pts e = shapetest::toVector(edge->getPoints().get());
        const Pts o = shapetest::toVector(out->getPoints().get());
        const Pts b = shapetest::toVector(back->getPoints().get());
        VERIFY_VEC(o[0], e.back(), 1e-9);
        // The stroke is the diagonal of a square with the knife's half width as its side: 5√2 =
        // 7.071 for a diameter of 10.
        QVERIFY(std::fabs((o[1] - o[0]).length() - 5 * std::sqrt(2.0)) < 1e-6);
        VERIFY_POINTS(b, (Pts{o[1], o[0]}), 1e-12);
        // The knife rises from the cutting depth 2 to 0 on the way out and sinks back along the
        // same line, so it is at full depth again when the next side starts.
        QCOMPARE(out->getBeginDepth(), 2.0);
        QCOMPARE(out->getEndDepth(), 0.0);
        QCOMPARE(back->getBeginDepth(), 0.0);
        QCOMPARE(back->getEndDepth(), 2.0);
        ++strokes;
    }
    QCOMPARE(strokes, 4);
}

void TestKnifePath::unitChangeRebuilds()
{
    // Two units forming an open chain (0,0)-(10,0)-(10,10).
    LineUnit::ShapeData first;
    first.begin = SPoint("0", "0");
    first.end = SPoint("10", "0");
    osg::ref_ptr<LineUnit> unit = new LineUnit(first);
    unit->build();
    LineUnit::ShapeData second;
    second.begin = SPoint("10", "0");
    second.end = SPoint("10", "10");
    osg::ref_ptr<LineUnit> other = new LineUnit(second);
    other->build();
    auto reaches = [](const ShapeKnifePath &p, const V &point) {
        for (const osg::ref_ptr<Polyline> &poly : p.getShapeObjs())
            for (const V &q : shapetest::toVector(poly->getPoints().get()))
                if (shapetest::near(q, point, 1e-6))
                    return true;
        return false;
    };

    // Held by pointer so that the path can be destroyed while both units live on.
    auto path = std::make_unique<ShapeKnifePath>();
    path->setDependObjs({unit.get(), other.get()});
    path->build();
    QCOMPARE(int(path->getShapeObjs().size()), 1);
    QVERIFY(reaches(*path, V(0, 0, 0)));

    first.begin = SPoint("-20", "0");
    unit->seShapetData(first);
    unit->build(); // the first depend unit: the path follows
    // Nobody calls path->build() here: building the unit is what brings the path up to date.
    QVERIFY(reaches(*path, V(-20, 0, 0)));

    // Acts as a tripwire. Setting the value does not build, so the exception could only come from
    // a rebuild caused by other->build(). It goes back to 0 before anything else can trigger one.
    path->setMovingValue(1); // an open chain with an offset would throw if the path rebuilt
    other->build();          // not the first depend unit: no rebuild
    path->setMovingValue(0);

    // Changing the shapes moves the registration from unit to other but does not rebuild, so the
    // path still holds the lines through (-20, 0).
    path->setDependObjs({other.get()});
    first.begin = SPoint("-50", "0");
    unit->seShapetData(first);
    unit->build(); // the old unit no longer reaches the path
    // A rebuild would use only the line from (10, 0) to (10, 10) and lose this point, so finding
    // it proves that the path was left alone.
    QVERIFY(reaches(*path, V(-20, 0, 0)));
    // False means there was nothing to remove: setDependObjs had already taken the path off this
    // unit.
    QVERIFY(!unit->removeOnChangeCall(1));
    // If the path stayed registered, the last build of other would call into a destroyed object.
    path.reset(); // the destructor unregisters from the remaining unit
    QVERIFY(!other->removeOnChangeCall(1));
    other->build();
}

void TestKnifePath::copiesAndDependPath()
{
    osg::ref_ptr<LineUnit> unit = new LineUnit;
    ShapeKnifePath a;
    a.setID("A");
    a.setIsObliqueArcArc(true);
    a.setDependObj(unit.get());
    {
        // The block ends the life of both copies before unit->build() below. Copies share the
        // followed unit, so a registration made while copying would otherwise call into them after
        // their end.
        ShapeKnifePath copy(a);
        QCOMPARE(copy.getID(), std::string("A"));
        QVERIFY(copy.getIsObliqueArcArc());
        QCOMPARE(copy.getDependObj(), static_cast<ShapeObject *>(unit.get()));
        ShapeKnifePath assigned;
        // Gives the target a different unit first, so the assignment has to replace something and
        // not merely fill an empty path.
        assigned.setDependObj(new LineUnit);
        assigned = a;
        QCOMPARE(assigned.getDependObj(), static_cast<ShapeObject *>(unit.get()));
    }
    unit->build(); // only a is registered; the copies are gone and were never called

    DependKnifePath dep;
    QVERIFY(!dep.getDependPath());
    // The pointer is plain and not owned. It stays valid here because a is declared before dep and
    // therefore destroyed after it.
    dep.setDependPath(&a);
    QCOMPARE(dep.getDependPath(), static_cast<KnifePath *>(&a));
    dep.build();
    // Following another path yields no shapes of its own, so build() leaves the list empty.
    QVERIFY(dep.getShapeObjs().empty());
    QCOMPARE(int(dep.getKmovingType()), int(KMovingType::on_line));
    QCOMPARE(int(dep.getCutFace()), int(Face::frontage));
    QCOMPARE(dep.getKnifeInfo().angle, 120.f);
}

QTEST_GUILESS_MAIN(TestKnifePath)
#include "tst_knifepath.moc"
