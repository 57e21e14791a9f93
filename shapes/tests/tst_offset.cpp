/*
 * Checks the offsetting of outlines by ShapeObjectExpand against three kinds of reference:
 * Clipper's own offset, values worked out by hand, and the same outline built from plain lines.
 * The helpers build outlines as lists of shapes and measure loops by their area. A test hands
 * shapes and a distance to an engine, runs one of its expand methods, then reads the returned
 * loops or the shapes it handed in. The engine moves shapes in place, so anything wanted from the
 * outline before the offset has to be read first. Clipper sees the same outline as a flattened,
 * scaled polygon.
 */
#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "LineUnit.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeObjectExpand.h"
#include "ShapeTestUtil.h"

#include <clipper.hpp>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;
using ShapeList = std::list<osg::ref_ptr<ShapeObject>>;

namespace {

// Lengths and offsets are multiplied by this on the way into Clipper, and areas are divided by its
// square on the way out. One Clipper unit is therefore 0.001 of a shape unit.
const double kScale = 1000.0; // Clipper works on integers

// A line of its own class that counts the points set on it.
class CountingLine : public Line
{
public:
    // ShapeObject is a virtual base, so the most derived class has to initialise it here; the
    // initialiser inside Line is ignored for this object.
    CountingLine(const osg::Vec3d &begin, const osg::Vec3d &end)
        : ShapeObject(ShapeType::lineType)
        , Line(begin, end)
    {
    }
    void setPoint(unsigned int index, osg::Vec3d point) override
    {
        // The count goes up before the point is handed on, so it records calls made, whether or
        // not the point differs from the old one.
        ++sets;
        Line::setPoint(index, point);
    }
    // Setting points at construction does not count: a virtual call made while Line is being
    // constructed reaches Line's version, not this one.
    int sets = 0;
};

// Gives one line per corner, the modulo closing the last corner back to the first. The order of
// the corners sets the direction of the outline, and neighbouring lines hold exactly equal end
// points. No corners give an empty list.
ShapeList linesThrough(const Pts &corners)
{
    ShapeList out;
    for (std::size_t i = 0; i < corners.size(); ++i)
        out.push_back(new Line(corners[i], corners[(i + 1) % corners.size()]));
    return out;
}

// 100 x 60 with corners of radius 10, clockwise: lines and clockwise arcs.
ShapeList roundedRectangle()
{
    const double r = 10;
    ShapeList s;
    s.push_back(new Line(V(0, r, 0), V(0, 60 - r, 0)));
    // The angles fall from begin to end, which makes the arc clockwise: from PI at (0, 50), where
    // the left line ends, to PI/2 at (10, 60), where the top line starts.
    s.push_back(new Arc(V(r, 60 - r, 0), r, osg::PI, osg::PI_2));
    s.push_back(new Line(V(r, 60, 0), V(100 - r, 60, 0)));
    s.push_back(new Arc(V(100 - r, 60 - r, 0), r, osg::PI_2, 0));
    s.push_back(new Line(V(100, 60 - r, 0), V(100, r, 0)));
    s.push_back(new Arc(V(100 - r, r, 0), r, 0, -osg::PI_2));
    s.push_back(new Line(V(100 - r, 0, 0), V(r, 0, 0)));
    // Ends at -PI rather than PI so that the angle still falls. The end point is (0, 10), the
    // start of the first line, which closes the outline.
    s.push_back(new Arc(V(r, r, 0), r, -osg::PI_2, -osg::PI));
    return s;
}

// Builds new shapes on every call, so one test's offset cannot reach another's outline. A name
// that matches none of the tests below gives the neck.
ShapeList fixture(const QString &name)
{
    if (name == "square cw")
        return linesThrough({V(0, 0, 0), V(0, 100, 0), V(100, 100, 0), V(100, 0, 0)});
    if (name == "square ccw")
        return linesThrough({V(0, 0, 0), V(100, 0, 0), V(100, 100, 0), V(0, 100, 0)});
    if (name == "L concave")
        return linesThrough({V(0, 0, 0), V(0, 100, 0), V(40, 100, 0), V(40, 40, 0), V(100, 40, 0), V(100, 0, 0)});
    if (name == "rounded")
        return roundedRectangle();
    // Two 100 x 100 squares joined by a neck 10 wide, clockwise.
    return linesThrough({V(0, 0, 0), V(0, 100, 0), V(100, 100, 0), V(100, 55, 0), V(150, 55, 0),
                         V(150, 100, 0), V(250, 100, 0), V(250, 0, 0), V(150, 0, 0),
                         V(150, 45, 0), V(100, 45, 0), V(100, 0, 0)});
}

// Shoelace sum over a closed polygon, without its direction. A closing point that repeats the
// first adds nothing, since the cross product of a point with itself is zero, so both forms of
// point list give the same area.
double area(const Pts &pts)
{
    double a = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const V &p = pts[i], &q = pts[(i + 1) % pts.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::fabs(a) / 2;
}

// Rounds to the nearest Clipper unit rather than cutting off, so 12.3456 becomes 12346, and drops
// z.
ClipperLib::Path toPath(const Pts &pts)
{
    ClipperLib::Path path;
    for (const V &p : pts)
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * kScale)),
                                            ClipperLib::cInt(std::llround(p.y() * kScale))));
    return path;
}


// Exact area of a loop of lines and arcs, counter-clockwise positive.
double signedArea(const ShapeList &loop)
{
    // Sums twice the area, side by side. There is no wrap from the last shape to the first, so the
    // result is an area only if the shapes link up and close.
    double twice = 0;
    for (const osg::ref_ptr<ShapeObject> &s : loop) {
        if (auto *arc = dynamic_cast<Arc *>(s.get())) {
            V c;
            double r = 0, b = 0, e = 0;
            // An arc that yields no data adds nothing to the sum.
            if (!arc->getData(c, r, b, e))
                continue;
            const V p = arc->getPointBegin(), q = arc->getPointEnd();
            // The chord counts as a line would, then the segment between chord and arc is added,
            // twice its area being r²(sweep - sin sweep). For r 10 and a quarter turn that is 100
            // * (1.5708 - 1) = 57.08. The term is odd in the sweep, so a clockwise arc subtracts.
            twice += p.x() * q.y() - q.x() * p.y() + r * r * ((e - b) - std::sin(e - b));
            continue;
        }
        const Pts pts = shapetest::toVector(s->getPoints().get());
        for (std::size_t i = 1; i < pts.size(); ++i)
            twice += pts[i - 1].x() * pts[i].y() - pts[i].x() * pts[i - 1].y();
    }
    return twice / 2;
}

// A seeded outline: a convex polygon, a star, or a star with some sides bowed into arcs.
// The points of the outline come back finely flattened for Clipper.
struct RandomOutline
{
    // Both members describe one outline in the same direction; the first point of flat is not
    // repeated at its end.
    ShapeList shapes;
    Pts flat;
};

// An arc's points for Clipper, its end left to the next shape.
void flatten(const Arc &arc, Pts &flat)
{
    V c;
    double r = 0, a0 = 0, a1 = 0;
    arc.getData(c, r, a0, a1);
    // Aims at chords of about 0.25 but takes at least 8 of them. A quarter circle of radius 10 is
    // 15.7 long and gets 62 steps, while a tiny fillet still gets 8.
    const int steps = std::max(8, int(std::fabs(a1 - a0) * r / 0.25));
    // Stops one short of the end angle, because the next shape puts that point in and it would
    // otherwise appear twice.
    for (int k = 0; k < steps; ++k) {
        const double t = a0 + (a1 - a0) * k / steps;
        flat.push_back(c + V(r * std::cos(t), r * std::sin(t), 0));
    }
}

// Places corners at rising angles round the origin, then joins them with lines, bowed arcs or
// fillets, filling shapes and flat side by side. The outline depends on the order of the draws
// from rng, so adding or moving a draw changes every later outline of the same seed.
RandomOutline randomOutline(std::mt19937 &rng, const QString &kind, bool clockwise)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Stars, and stars with every corner rounded (outer and inner corners alike).
    const bool star = kind == "star" || kind == "fillets";
    // Bowed sides keep to corners of some width: where a line meets an arc the engine joins
    // on the arc's circle and Clipper on the flattened arc's first chord, and at a needle
    // corner those two tips lie far apart.
    const bool bowed = kind == "arcs";
    // The draw stays below 1, so stars and fillets get 5 to 35 corners, bowed outlines 5 to 20 and
    // convex ones 3 to 20.
    const int n = star ? 5 + int(unit(rng) * 31) : bowed ? 5 + int(unit(rng) * 16) : 3 + int(unit(rng) * 18);
    std::vector<double> angles;
    // Corner i is drawn within its own slot of 2 PI / n. Using only 0.8 of the slot keeps
    // neighbours at least a fifth of a slot apart: with 10 corners the slots are 36° and the gap
    // at least 7.2°. Convex outlines use the whole slot and may have corners close together.
    for (int i = 0; i < n; ++i)
        angles.push_back(2 * osg::PI * (i + (star || bowed ? 0.8 * unit(rng) : unit(rng))) / n);
    std::sort(angles.begin(), angles.end());
    // Scales x only, by 0.6 to 1.4. Corners on a circle then lie on an ellipse, so the polygon
    // stays convex.
    const double stretch = 0.6 + 0.8 * unit(rng);
    Pts corners;
    for (double a : angles) {
        // Stars draw a radius from 20 to 100 for each corner, which makes the inner corners; the
        // other kinds keep to 60.
        const double r = star ? 20 + 80 * unit(rng) : 60;
        corners.push_back(V(r * std::cos(a) * stretch, r * std::sin(a), 0));
    }
    // Rising angles run counter-clockwise, so only the clockwise case needs turning round.
    if (clockwise)
        std::reverse(corners.begin(), corners.end());

    RandomOutline out;
    if (kind == "fillets") {
        // Every corner rounded by a tangent arc of radius 1 to 16 (less where the sides are
        // short), so offsets past a radius make the arcs vanish.
        const std::size_t count = std::size_t(n);
        Pts enter(count), leave(count), middle(count);
        for (int i = 0; i < n; ++i) {
            // Adding n before the modulo keeps the index of the corner before the first from going
            // negative.
            const V prev = corners[std::size_t((i + n - 1) % n)], cur = corners[std::size_t(i)],
                    next = corners[std::size_t((i + 1) % n)];
            V u1 = prev - cur, u2 = next - cur;
            // Each fillet may take 0.45 of its shorter side. Two fillets on one side then use at
            // most 0.9 of it, which leaves a line of some length between them.
            const double room = 0.45 * std::min(u1.length(), u2.length());
            u1.normalize();
            u2.normalize();
            // Half the angle between the two sides. The clamp keeps a dot product that rounding
            // pushed just past 1 inside the range of acos, which would return NaN otherwise.
            const double half = std::acos(std::max(-1.0, std::min(1.0, u1 * u2))) / 2;
            double r = 1 + 15 * unit(rng);
            // Distance from the corner to where the arc touches the sides: at a right angle half
            // is 45°, so a radius of 10 touches 10 from the corner.
            double t = r / std::tan(half);
            // If the arc does not fit, the radius is worked back from the shortened distance so
            // that it stays tangent. At a right angle with a shorter side of 12, room is 5.4 and a
            // radius of 10 drops to 5.4.
            if (t > room) {
                t = room;
                r = t * std::tan(half);
            }
            // The bisector points into the angle below 180° between the sides, so inner corners of
            // a star need no case of their own.
            V w = u1 + u2;
            w.normalize();
            const V centre = cur + w * (r / std::sin(half));
            enter[std::size_t(i)] = cur + u1 * t;
            leave[std::size_t(i)] = cur + u2 * t;
            // The point of the arc nearest the corner. Passing through it picks the short arc
            // between the touching points and, with it, the direction of turn.
            middle[std::size_t(i)] = centre - w * r;
        }
        for (int i = 0; i < n; ++i) {
            osg::ref_ptr<Arc> arc = new Arc(enter[std::size_t(i)], middle[std::size_t(i)], leave[std::size_t(i)]);
            if (arc->isVaild()) {
                out.shapes.push_back(arc.get());
                flatten(*arc, out.flat);
            } else { // too flat to be an arc: a chamfer
                out.shapes.push_back(new Line(enter[std::size_t(i)], leave[std::size_t(i)]));
                out.flat.push_back(enter[std::size_t(i)]);
            }
            out.shapes.push_back(new Line(leave[std::size_t(i)], enter[std::size_t((i + 1) % n)]));
            // The arc's end, which flatten left out, or the chamfer's end; it also starts the line
            // to the next corner.
            out.flat.push_back(leave[std::size_t(i)]);
        }
        return out;
    }
    for (int i = 0; i < n; ++i) {
        const V a = corners[std::size_t(i)], b = corners[std::size_t((i + 1) % n)];
        // The draw happens only for bowed outlines, so the other kinds use no random numbers in
        // this loop.
        const bool bow = kind == "arcs" && unit(rng) < 0.5;
        if (!bow) {
            out.shapes.push_back(new Line(a, b));
            out.flat.push_back(a);
            continue;
        }
        // A bow of up to a tenth of the chord to either side.
        const V chord = b - a;
        // Left as long as the chord, which makes h a fraction of the chord: a side of 50 bows by
        // at most 5.
        const V normal(-chord.y(), chord.x(), 0);
        const double h = (unit(rng) - 0.5) / 5.0;
        osg::ref_ptr<Arc> arc = new Arc(a, (a + b) * 0.5 + normal * h, b);
        out.shapes.push_back(arc.get());
        flatten(*arc, out.flat);
    }
    return out;
}

// Clipper splits a polygon that crosses itself into several, so a single result means a simple
// outline. One that collapses to no polygon is turned down too.
bool isSimple(const Pts &flat)
{
    ClipperLib::Paths simple;
    ClipperLib::SimplifyPolygon(toPath(flat), simple);
    return simple.size() == 1;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its values with QFETCH.
class TestOffset : public QObject
{
    Q_OBJECT
private slots:
    void againstClipper_data();
    void againstClipper();
    void randomAgainstClipper_data();
    void randomAgainstClipper();
    void squareSides_data();
    void squareSides();
    void circleAndRectangle();
    void turnedRectangleAmongLines_data();
    void turnedRectangleAmongLines();
    void zeroOffsetLeavesShapes();
    void lineThenArcJunction();
    void parallelNeighboursKeepEnds();
    void lineJunctionSigned();
    void primitives();
    void cloneCallback();
    void lineClassesAlike_data();
    void lineClassesAlike();
};

void TestOffset::againstClipper_data()
{
    QTest::addColumn<QString>("outline");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("loops");
    QTest::newRow("convex square cw, +10") << "square cw" << 10.0 << 1;
    QTest::newRow("convex square ccw, -10") << "square ccw" << -10.0 << 1;
    QTest::newRow("concave L, +7") << "L concave" << 7.0 << 1;
    QTest::newRow("concave L, -12") << "L concave" << -12.0 << 1;
    QTest::newRow("lines and arcs, +5") << "rounded" << 5.0 << 1;
    QTest::newRow("lines and arcs, -4") << "rounded" << -4.0 << 1;
    // The neck is 10 wide: 3 off either side leaves 4, which still joins the squares.
    QTest::newRow("neck, -3 keeps one loop") << "neck" << -3.0 << 1;
    // Taking 8 off either side asks for 16 of a neck 10 wide, so it vanishes and two separate
    // squares remain.
    QTest::newRow("neck, -8 splits in two") << "neck" << -8.0 << 2;
}

void TestOffset::againstClipper()
{
    QFETCH(QString, outline);
    QFETCH(double, offset);
    QFETCH(int, loops);
    const ShapeList shapes = fixture(outline);
    // Read before the engine runs, since it moves these same shapes; afterwards Clipper would be
    // given an outline that is already offset.
    const Pts flat = shapetest::toVector(ShapeObject::GetPoints(shapes).get());

    ShapeObjectExpand engine;
    engine.setObjs(shapes, offset);
    const auto result = engine.expandPolylineMuti();
    // The count is checked apart from the area, because a sum of areas cannot tell one loop from
    // two.
    QCOMPARE(int(result.size()), loops);
    double ours = 0;
    for (const osg::ref_ptr<Polyline> &p : result) {
        QVERIFY(ShapeObject::IsClose(p->getShapelines(), 0.01));
        ours += area(shapetest::toVector(p->getPoints().get()));
    }

    ClipperLib::ClipperOffset co(1000.0); // sharp corners, as the engine joins them
    co.AddPath(toPath(flat), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    // Clipper turns a closed path so that its outside is positive before offsetting, so a positive
    // distance grows clockwise outlines too and the sign passes through unchanged.
    co.Execute(solution, offset * kScale);
    QCOMPARE(int(solution.size()), loops);
    double theirs = 0;
    for (const ClipperLib::Path &path : solution)
        theirs += std::fabs(ClipperLib::Area(path)) / (kScale * kScale);

    // Arcs are flattened for Clipper, so allow for the chords.
    QVERIFY2(std::fabs(ours - theirs) <= 0.005 * theirs,
             qPrintable(QString("ours %1, Clipper %2").arg(ours).arg(theirs)));
}

void TestOffset::randomAgainstClipper_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<unsigned>("seed");
    for (const char *kind : {"convex", "star", "arcs", "fillets"}) {
        for (bool cw : {true, false}) {
            const QString name = QString("%1, %2").arg(kind).arg(cw ? "clockwise" : "counter-clockwise");
            // The seed is hashed from the row's name, so renaming a row or a kind gives it other
            // outlines.
            QTest::newRow(qPrintable(name)) << QString(kind) << cw << unsigned(qHash(name));
        }
    }
}

void TestOffset::randomAgainstClipper()
{
    QFETCH(QString, kind);
    QFETCH(bool, clockwise);
    QFETCH(unsigned, seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> distance(-20.0, 20.0);
    const double ignored = 0.5; // slivers below this area are rounding, on either side
    int compared = 0;
    int differing = 0;
    // Counts only outlines that pass the filter below, so each row compares 300 cases however many
    // are turned down.
    while (compared < 300) {
        const RandomOutline outline = randomOutline(rng, kind, clockwise);
        const double offset = distance(rng);
        // Outlines that cross themselves are left out, as are offsets nearer zero than 0.5, about
        // one draw in 40.
        if (!isSimple(outline.flat) || std::fabs(offset) < 0.5)
            continue;
        ++compared;
        const QString what = QString("case %1, offset %2").arg(compared).arg(offset);

        ShapeList copies;
        for (const osg::ref_ptr<ShapeObject> &shape : outline.shapes)
            copies.push_back(shape->clone());
        ShapeObjectExpand engine;
        engine.setObjs(copies, offset);
        int ours = 0;
        double ourArea = 0;
        for (const ShapeList &loop : engine.expandMuti()) {
            QVERIFY2(ShapeObject::IsLinkAndClose(loop, 1e-6), qPrintable(what));
            const double a = signedArea(loop);
            // An offset loop has to run the way its outline did. This comes before the sliver
            // test, so small loops are held to it as well.
            QVERIFY2((a < 0) == clockwise, qPrintable(what + ": loop runs the other way"));
            if (std::fabs(a) < ignored)
                continue;
            ++ours;
            ourArea += std::fabs(a);
        }

        ClipperLib::ClipperOffset co(1000.0); // sharp corners, as the engine joins them
        co.AddPath(toPath(outline.flat), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        co.Execute(solution, offset * kScale);
        int theirs = 0;
        double theirArea = 0;
        for (const ClipperLib::Path &path : solution) {
            // Clipper returns holes with a negative area, so a hole of 50 reads -50 and falls to
            // the same test as the slivers.
            const double a = ClipperLib::Area(path) / (kScale * kScale);
            if (a < ignored) // holes and slivers
                continue;
            ++theirs;
            theirArea += a;
        }
        // Allows 1% plus one sliver: for an area of 2000 that is 20.5. A mismatch is counted and
        // printed instead of ending the test, so the remaining cases still run.
        if (ours != theirs || std::fabs(ourArea - theirArea) > 0.01 * theirArea + ignored) {
            ++differing;
            qWarning().noquote() << what << QString(": %1 loops of area %2, Clipper %3 of %4")
                                                .arg(ours).arg(ourArea).arg(theirs).arg(theirArea);
        }
    }
    // Where a side bows into an arc at a corner, the engine meets the arc's circle while
    // Clipper mitres the flattened arc's first chord: a rare spiky corner parts the two.
    QVERIFY2(differing <= 3, qPrintable(QString("%1 of %2 cases differ from Clipper").arg(differing).arg(compared)));
}

void TestOffset::squareSides_data()
{
    QTest::addColumn<QString>("outline");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("side");
    // Growth does not depend on direction: +10 moves both sides out, 100 + 2 * 10 = 120, whether
    // the square runs clockwise or not.
    QTest::newRow("cw +10: side 120") << "square cw" << 10.0 << 120.0;
    QTest::newRow("cw -10: side 80") << "square cw" << -10.0 << 80.0;
    QTest::newRow("ccw +10: side 120") << "square ccw" << 10.0 << 120.0;
    QTest::newRow("ccw -10: side 80") << "square ccw" << -10.0 << 80.0;
}

void TestOffset::squareSides()
{
    QFETCH(QString, outline);
    QFETCH(double, offset);
    QFETCH(double, side);
    ShapeObjectExpand engine;
    engine.setObjs(fixture(outline), offset);
    osg::ref_ptr<Polyline> p = engine.expandPolyline();
    // The corners are joined by lengthening the lines, so no extra sides may appear.
    QCOMPARE(int(p->getShapelines().size()), 4);
    const Pts pts = shapetest::toVector(p->getPoints().get());
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const V &q : pts) {
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    QVERIFY(std::fabs(maxX - minX - side) < 1e-4);
    QVERIFY(std::fabs(maxY - minY - side) < 1e-4);
    QVERIFY(std::fabs((minX + maxX) / 2 - 50) < 1e-4); // same centre
}

void TestOffset::circleAndRectangle()
{
    osg::ref_ptr<Circle> c = new Circle(V(0, 0, 0), 5);
    ShapeObjectExpand e1;
    e1.addShapeObject(c.get(), -7);
    // A radius of 5 less 7 would be negative; it stops at zero and the circle is dropped from the
    // result.
    QCOMPARE(int(e1.expand().size()), 0); // shrunk to nothing: no loop
    QCOMPARE(c->getRadius(), 0.0);

    osg::ref_ptr<Rectangle> r = new Rectangle(0, 0, 100, 50);
    ShapeObjectExpand e2;
    e2.addShapeObject(r.get(), 10);
    e2.expand();
    // A rectangle offset by itself gains d in width and in height, 100 + 10 and 50 + 10. That
    // differs from the outlines of lines above, where each edge moves out by d.
    QCOMPARE(r->getWidth(), 110.0); // each side grows by d
    QCOMPARE(r->getHeight(), 60.0);

    // A placed rectangle grows about where it is placed.
    osg::ref_ptr<Rectangle> placed = new Rectangle(0, 0, 100, 50);
    placed->setMatrix(osg::Matrixd::translate(200, 30, 0));
    ShapeObjectExpand e4;
    e4.addShapeObject(placed.get(), 10);
    e4.expand();
    VERIFY_VEC(placed->getCenter(), V(200, 30, 0), 1e-9);
    // The first corner lies half the new size from the centre: 200 - 110 / 2 = 145 and 30 - 60 / 2
    // = 0.
    VERIFY_VEC(placed->getPoint(0), V(145, 0, 0), 1e-9);

    ShapeObjectExpand e3;
    osg::ref_ptr<Line> tiny = new Line(V(0, 0, 0), V(0.0001, 0, 0));
    e3.addShapeObject(tiny.get(), 1); // invalid: not added
    QVERIFY(e3.getObjs().empty());
    // An engine that holds no shapes reports a zero offset.
    QVERIFY(e3.isZeroOffset());
}

void TestOffset::turnedRectangleAmongLines_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("loops");
    // The total over the loops: both grown squares less their overlap, 2(10 + 2d)² - 4d². For d =
    // 1 that is 2 * 144 - 4 = 284.
    QTest::addColumn<double>("area");
    // Grown squares of 10 + 2d overlap at the shared corner in a square of diagonal 2d√2.
    QTest::newRow("30°, +1: one loop") << 30.0 << 1.0 << 1 << 2 * 12.0 * 12.0 - 4.0;
    QTest::newRow("45°, +1: one loop") << 45.0 << 1.0 << 1 << 2 * 12.0 * 12.0 - 4.0;
    QTest::newRow("45°, +2: one loop") << 45.0 << 2.0 << 1 << 2 * 14.0 * 14.0 - 16.0;
    // Shrunk squares draw back from the shared corner, so nothing overlaps and each is a loop of 8
    // x 8.
    QTest::newRow("30°, -1: the two squares apart") << 30.0 << -1.0 << 2 << 2 * 8.0 * 8.0;
}

// A turned rectangle inside a longer outline becomes its four sides on the way, next to
// shapes that already have their distance.
void TestOffset::turnedRectangleAmongLines()
{
    QFETCH(double, angle);
    QFETCH(double, offset);
    QFETCH(int, loops);
    QFETCH(double, area);
    const osg::Matrixd turn = osg::Matrixd::rotate(osg::DegreesToRadians(angle), osg::Z_AXIS);
    osg::ref_ptr<Rectangle> square = new Rectangle(0, 0, 10, 10); // counter-clockwise
    Pts corners;
    // Takes the points before the matrix is set and turns them by hand, so the mirrored half does
    // not rest on how the rectangle applies its matrix.
    for (const V &c : shapetest::toVector(square->getPoints().get()))
        corners.push_back(c * turn);
    corners.pop_back(); // the closing point
    square->setMatrix(turn);
    // The same square turned half round its first corner: a figure of eight through it,
    // both halves counter-clockwise.
    Pts mirrored;
    // The first corner maps to itself, so the lines start where the rectangle's outline closes and
    // the two halves link up. A half turn keeps the direction.
    for (const V &c : corners)
        mirrored.push_back(corners.front() * 2.0 - c);
    ShapeList shapes{square.get()};
    shapes.splice(shapes.end(), linesThrough(mirrored));

    ShapeObjectExpand engine;
    engine.setObjs(shapes, offset);
    double total = 0;
    int count = 0;
    for (const ShapeList &loop : engine.expandMuti()) {
        QVERIFY(ShapeObject::IsLinkAndClose(loop, 1e-6));
        for (const osg::ref_ptr<ShapeObject> &s : loop)
            QCOMPARE(s->getShapeType(), ShapeType::lineType); // the rectangle went by its sides
        const double a = signedArea(loop);
        QVERIFY2(a > 0, qPrintable(QString::number(a)));
        total += a;
        ++count;
    }
    QCOMPARE(count, loops);
    QVERIFY2(std::fabs(total - area) < 1e-6 * area, qPrintable(QString("area %1").arg(total)));
}

void TestOffset::zeroOffsetLeavesShapes()
{
    const ShapeList shapes = fixture("square cw");
    const Pts before = shapetest::toVector(ShapeObject::GetPoints(shapes).get());
    ShapeObjectExpand engine;
    // Small enough for the engine to count as no offset at all.
    engine.setObjs(shapes, 0.0000005);
    QVERIFY(engine.isZeroOffset());
    const auto loops = engine.expandMuti();
    QCOMPARE(int(loops.size()), 1);
    // The loop holds the very shapes handed in, not copies.
    QCOMPARE(loops.front().front().get(), shapes.front().get());
    // The tolerance is zero because the points must not have been touched, not even by rounding.
    VERIFY_POINTS(shapetest::toVector(ShapeObject::GetPoints(shapes).get()), before, 0.0);
}

void TestOffset::lineThenArcJunction()
{
    // Clockwise: up the left side, then a clockwise half circle over the top back down.
    osg::ref_ptr<Line> up = new Line(V(0, 0, 0), V(0, 50, 0));
    osg::ref_ptr<Arc> top = new Arc(V(0, 50, 0), V(50, 100, 0), V(100, 50, 0));
    osg::ref_ptr<Line> down = new Line(V(100, 50, 0), V(100, 0, 0));
    osg::ref_ptr<Line> bottom = new Line(V(100, 0, 0), V(0, 0, 0));
    ShapeObjectExpand engine;
    // The test keeps its own references to the four shapes and reads the moved points from them
    // afterwards.
    engine.setObjs(ShapeList{up.get(), top.get(), down.get(), bottom.get()}, 5);
    QCOMPARE(int(engine.expand().size()), 4);
    // The offset line x = -5 meets the offset circle (centre (50,50), r 55) at (-5, 50).
    VERIFY_VEC(up->getPoint(1), V(-5, 50, 0), 1e-4);
    VERIFY_VEC(top->getPointBegin(), V(-5, 50, 0), 1e-4);
    // The centre stays put and the radius grows from 50 to 55, so the top of the arc rises from
    // 100 to 105.
    VERIFY_VEC(top->getPointCenter(), V(50, 105, 0), 1e-4);
    VERIFY_VEC(up->getPoint(0), V(-5, -5, 0), 1e-4);
}

void TestOffset::parallelNeighboursKeepEnds()
{
    osg::ref_ptr<Line> a = new Line(V(0, 0, 0), V(10, 0, 0));
    osg::ref_ptr<Line> b = new Line(V(10, 0, 0), V(20, 0, 0));
    ShapeObjectExpand engine;
    // Distances are given per shape here. The two lines with distance 0 only close the outline
    // into a triangle.
    engine.addShapeObject(a.get(), 1);
    engine.addShapeObject(b.get(), 3);
    engine.addShapeObject(new Line(V(20, 0, 0), V(10, 10, 0)), 0);
    engine.addShapeObject(new Line(V(10, 10, 0), V(0, 0, 0)), 0);
    engine.expandMuti();
    // No junction between parallel lines: each keeps the end its own offset gave it.
    QCOMPARE(a->getPoint(1).x(), 10.0);
    QCOMPARE(b->getPoint(0).x(), 10.0);
    // Moved to the same side by 1 and by 3, the ends lie 2 apart; joining them would bring this
    // close to 0.
    QVERIFY(std::fabs(a->getPoint(1).y() - b->getPoint(0).y()) > 1.9);
}

void TestOffset::lineJunctionSigned()
{
    bool ok = false;
    // Lines that meet behind a: the junction stays behind a.
    V p = ShapeObjectExpand::Intersection(V(0, 0, 0), V(1, 0, 0), V(-5, -1, 0), V(-5, 1, 0), &ok);
    QVERIFY(ok);
    VERIFY_VEC(p, V(-5, 0, 0), 1e-9);
    // The mirror case, with the junction ahead of a. In both, the lines meet outside the given
    // points, so they count as unbounded.
    p = ShapeObjectExpand::Intersection(V(0, 0, 0), V(1, 0, 0), V(5, -1, 0), V(5, 1, 0), &ok);
    VERIFY_VEC(p, V(5, 0, 0), 1e-9);
    // Parallel lines one apart have no junction, which is reported through ok.
    p = ShapeObjectExpand::Intersection(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0), &ok);
    QVERIFY(!ok);
    // These lie on one line, but the first ends where the second starts; that shared point comes
    // back exactly and counts as found.
    p = ShapeObjectExpand::Intersection(V(0, 0, 0), V(1, 0, 0), V(1, 0, 0), V(2, 0, 0), &ok);
    QVERIFY(ok);
    VERIFY_VEC(p, V(1, 0, 0), 0.0);
}

void TestOffset::primitives()
{
    // The start of a segment does not belong to it while its end does, so a joint between two
    // consecutive segments counts for just one of them.
    QVERIFY(!ShapeObjectExpand::isPointInShape(V(0, 0, 0), V(0, 0, 0), V(10, 0, 0)));
    QVERIFY(ShapeObjectExpand::isPointInShape(V(10, 0, 0), V(0, 0, 0), V(10, 0, 0)));
    QVERIFY(ShapeObjectExpand::isPointInShape(V(4, 0, 0), V(0, 0, 0), V(10, 0, 0)));
    QVERIFY(!ShapeObjectExpand::isPointInShape(V(11, 0, 0), V(0, 0, 0), V(10, 0, 0)));

    osg::ref_ptr<Arc> arc = new Arc(V(0, 0, 0), 10, 0, osg::PI_2);
    QVERIFY(ShapeObjectExpand::isPointInShape(V(10 / std::sqrt(2.0), 10 / std::sqrt(2.0), 0), arc.get()));
    // At angle PI the point is on the circle but outside the quarter turn the arc covers.
    QVERIFY(!ShapeObjectExpand::isPointInShape(V(-10, 0, 0), arc.get()));

    V first, second;
    bool ok = false;
    // Equal circles 8 apart cross at x = 4, with y = ±√(25 - 16) = ±3. The order of the two points
    // is checked as well.
    ShapeObjectExpand::Intersection(V(0, 0, 0), 5, V(8, 0, 0), 5, first, second, &ok);
    QVERIFY(ok);
    VERIFY_POINTS((Pts{first, second}), (Pts{V(4, -3, 0), V(4, 3, 0)}), 1e-9);
    // Circles that touch give the one point twice.
    ShapeObjectExpand::Intersection(V(0, 0, 0), 1, V(2, 0, 0), 1, first, second, &ok);
    VERIFY_POINTS((Pts{first, second}), (Pts{V(1, 0, 0), V(1, 0, 0)}), 1e-9);
    // Set to true beforehand, so the check below passes only if the call itself clears it.
    ok = true;
    ShapeObjectExpand::Intersection(V(0, 0, 0), 1, V(5, 0, 0), 1, first, second, &ok);
    QVERIFY(!ok);

    // A line at height 3 cuts a circle of radius 5 at x = ±√(25 - 9) = ±4, the points in the order
    // of the line's direction.
    ShapeObjectExpand::Intersection(V(-10, 3, 0), V(10, 3, 0), V(0, 0, 0), 5, first, second, &ok);
    VERIFY_POINTS((Pts{first, second}), (Pts{V(-4, 3, 0), V(4, 3, 0)}), 1e-9);

    // Corner of a right angle offset by 1 and 2.
    const V corner = ShapeObjectExpand::Intersection(V(10, 0, 0), V(0, 0, 0), V(0, 10, 0), 1, 2);
    // The side along y = 0 moves out by 1 to y = -1 and the side along x = 0 by 2 to x = -2, so
    // the distances follow the order of the sides.
    VERIFY_VEC(corner, V(-2, -1, 0), 1e-9);
    const std::vector<V> square = ShapeObjectExpand::Intersection(
        std::vector<V>{V(0, 0, 0), V(10, 0, 0), V(10, 10, 0), V(0, 10, 0)}, 1);
    QCOMPARE(int(square.size()), 4);
}

void TestOffset::cloneCallback()
{
    struct Counting : ShapeObjectExpand
    {
        std::set<ShapeObject *> copies;
        Counting()
        {
            m_cloneCallback = [this](ShapeObjectExpand *, ShapeObject *from, ShapeObject *to) {
                // A call with the same shape on both sides reports no copy, so it is not recorded.
                if (from != to)
                    copies.insert(to);
            };
        }
    } engine;
    engine.setObjs(fixture("neck"), -8);
    const auto loops = engine.expandMuti();
    QCOMPARE(int(loops.size()), 2);
    // After a split, every shape in the loops must have been announced to the callback as a copy.
    for (const ShapeList &loop : loops)
        for (const osg::ref_ptr<ShapeObject> &s : loop)
            QVERIFY(engine.copies.count(s.get()));
}

void TestOffset::lineClassesAlike_data()
{
    QTest::addColumn<QString>("shape");
    // per side, repeating: L a line, U a line unit, C a line class of the caller's own
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("offset");
    for (const char *shape : {"L concave", "neck"}) {
        // The pattern repeats round the outline: UUL on the six sides of the L gives UULUUL.
        for (const char *pattern : {"LU", "UUL", "U", "LC", "C"}) {
            for (double offset : {3.0, -8.0}) {
                QTest::newRow(qPrintable(QString("%1, %2, %3").arg(shape).arg(pattern).arg(offset)))
                    << QString(shape) << QString(pattern) << offset;
            }
        }
    }
}

// Line units are lines of another class: an outline mixing the two classes offsets as one
// of plain lines does, and each shape moves in place, through its own class's setPoint.
void TestOffset::lineClassesAlike()
{
    QFETCH(QString, shape);
    QFETCH(QString, pattern);
    QFETCH(double, offset);
    const ShapeList lines = fixture(shape);
    ShapeList mixed;
    int k = 0;
    for (const osg::ref_ptr<ShapeObject> &s : lines) {
        const Pts pts = shapetest::toVector(s->getPoints().get());
        // The index steps on in this test, which is why the next one reads k - 1 to look at the
        // same side.
        if (pattern[k++ % pattern.size()] == 'U') {
            osg::ref_ptr<LineUnit> unit = new LineUnit;
            unit->setPoints(pts);
            mixed.push_back(unit.get());
        } else if (pattern[(k - 1) % pattern.size()] == 'C') {
            mixed.push_back(new CountingLine(pts.front(), pts.back()));
        } else {
            mixed.push_back(new Line(pts.front(), pts.back()));
        }
    }
    // Holds on to the shapes handed in, in their first order, so their movement can be checked
    // apart from what the loops contain.
    const ShapeList given = mixed;

    ShapeObjectExpand plain;
    plain.setObjs(lines, offset);
    const auto expected = plain.expandMuti();
    ShapeObjectExpand engine;
    engine.setObjs(mixed, offset);
    const auto loops = engine.expandMuti();
    // The sizes must match before the walk below, which tests only one of its two iterators for
    // the end.
    QCOMPARE(loops.size(), expected.size());
    for (auto loop = loops.begin(), want = expected.begin(); loop != loops.end(); ++loop, ++want) {
        QCOMPARE(loop->size(), want->size());
        for (auto a = loop->begin(), b = want->begin(); a != loop->end(); ++a, ++b)
            QCOMPARE(shapetest::toVector((*a)->getPoints().get()), shapetest::toVector((*b)->getPoints().get()));
    }
    for (auto a = given.begin(), b = lines.begin(); a != given.end(); ++a, ++b) {
        // The shapes handed in must themselves have moved just as the plain lines did, without
        // tolerance.
        QCOMPARE(shapetest::toVector((*a)->getPoints().get()), shapetest::toVector((*b)->getPoints().get()));
        if (auto *counting = dynamic_cast<CountingLine *>(a->get()))
            QVERIFY(counting->sets >= 2);
    }
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestOffset)
#include "tst_offset.moc"
