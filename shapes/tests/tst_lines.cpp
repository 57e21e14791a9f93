/*
 * Checks how Line, Rectangle and Polyline store points, judge validity, keep winding and depths,
 * bake matrices and track parents. A slot ending in _data fills a table, and the slot of the same
 * name without that ending runs once per row, reading its columns with QFETCH. The slots share no
 * state: shapes are built inside the test, held by osg::ref_ptr, changed, and then compared point
 * by point. A tolerance of 0.0 asks for exact coordinates; the small ones appear where a matrix
 * has been multiplied in and rounding may show.
 */
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeTestUtil.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

// QFETCH carries values through QVariant, so the matrix has to be a known metatype before it can
// be a table column in rectanglePlacementBaked_data.
Q_DECLARE_METATYPE(osg::Matrixd)

class TestLines : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds private slots by name and pairs a test with its _data slot the same way, so
    // the two must be renamed together.
    void lineValidity_data();
    void lineValidity();
    void pointAccessOutOfRange();
    void separate();
    void emptyLine();
    void setPointsKeepsArray();
    void rectanglePoints_data();
    void rectanglePoints();
    void rectangleClockwiseFlag();
    void rectangleFromCorners();
    void rectangleValidity_data();
    void rectangleValidity();
    void rectangleReverseTwice();
    void rectangleCloneRebuilds();
    void rectanglePlacementBaked_data();
    void rectanglePlacementBaked();
    void polylineJoins_data();
    void polylineJoins();
    void polylineInvalidChild();
    void polylineMatrix();
    void polylineCloneAndCopy();
    void polylineChildren();
    void childOutlivesPolyline();
};

void TestLines::lineValidity_data()
{
    QTest::addColumn<Pts>("points");
    QTest::addColumn<bool>("valid");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("length 0.5") << Pts{V(0, 0, 0), V(0.5, 0, 0)} << true;
    QTest::newRow("length 0.0005") << Pts{V(0, 0, 0), V(0.0005, 0, 0)} << false;
    QTest::newRow("length exactly 0.001") << Pts{V(0, 0, 0), V(0.001, 0, 0)} << false;
    // A NaN length compares false with any limit, so a test of the form "length <= limit means
    // invalid" would let this row through.
    QTest::newRow("NaN coordinate") << Pts{V(0, 0, 0), V(1, nan, 0)} << false;
    QTest::newRow("one point") << Pts{V(0, 0, 0)} << false;
    QTest::newRow("three short pieces sum to 0.0015") << Pts{V(0, 0, 0), V(0.0005, 0, 0), V(0.001, 0, 0), V(0.0015, 0, 0)} << true;
}

void TestLines::lineValidity()
{
    QFETCH(Pts, points);
    QFETCH(bool, valid);
    osg::ref_ptr<Line> line = new Line;
    line->setPoints(points);
    QCOMPARE(line->isVaild(), valid);
    // The size counts stored points even when the line is invalid; being too short does not empty
    // it.
    QCOMPARE(line->getSize(), unsigned(points.size()));
}

// The line has two points, so index 2 is the first one out of range. The exception text is checked
// as well as its type, so rewording the message breaks this test.
void TestLines::pointAccessOutOfRange()
{
    osg::ref_ptr<Line> line = new Line(V(0, 0, 0), V(1, 0, 0));
    VERIFY_THROWS_TEXT(std::out_of_range, line->getPoint(2), "invalid vector<T> subscript");
    VERIFY_THROWS_TEXT(std::out_of_range, (*line)[5], "invalid vector<T> subscript");
    VERIFY_THROWS_TEXT(std::out_of_range, line->setPoint(2, V(9, 9, 9)), "invalid vector<T> subscript");
    // A refused setPoint must neither grow the array nor alter the points already there.
    VERIFY_POINTS(shapetest::toVector(line->getPoints().get()), (Pts{V(0, 0, 0), V(1, 0, 0)}), 0.0);
    (*line)[1] = V(2, 0, 0);
    // The write through operator[] shows up in getPoint, so the operator gives a reference into
    // the line's own storage.
    VERIFY_VEC(line->getPoint(1), V(2, 0, 0), 0.0);
}

// A line of n points splits into n - 1 pieces of two points, neighbours sharing a point: four
// points give three pieces. Those pieces start with default properties, whereas a line that is
// already a single segment comes back as one copy that keeps its own.
void TestLines::separate()
{
    osg::ref_ptr<Line> line = new Line;
    line->setPoints(Pts{V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)});
    line->setID("abc");
    line->setBeginDepth(3);
    line->setProduceData("face", Json::Value(1));
    line->setMatrix(osg::Matrixd::translate(5, 0, 0));
    const auto pieces = line->separate();
    QCOMPARE(int(pieces.size()), 3);
    const Pts expected[] = {{V(0, 0, 0), V(1, 0, 0)}, {V(1, 0, 0), V(1, 1, 0)}, {V(1, 1, 0), V(0, 1, 0)}};
    int i = 0;
    for (const osg::ref_ptr<Line> &piece : pieces) {
        VERIFY_POINTS(shapetest::toVector(piece->getPoints().get()), expected[i], 0.0);
        // The source had "face" set to 1, so -1 here shows that the produce data was not carried
        // over; the depth, ID and matrix checks below work the same way.
        QCOMPARE(piece->getProduceData()["face"].asInt(), -1);
        QCOMPARE(piece->getBeginDepth(), 0.0);
        QVERIFY(piece->getID().empty());
        QVERIFY(piece->getMatrix().isIdentity());
        ++i;
    }

    osg::ref_ptr<Line> two = new Line(V(0, 0, 0), V(2, 0, 0));
    two->setBeginDepth(3);
    const auto single = two->separate();
    QCOMPARE(int(single.size()), 1);
    // Even with nothing to split, the caller gets a new object, so changing the result leaves the
    // source line alone.
    QVERIFY(single.front().get() != two.get());
    QCOMPARE(single.front()->getBeginDepth(), 3.0);
}

// A line without points still hands out a valid, empty array, so callers need no null check.
// Separating it gives one line rather than none, and the last two calls only have to run without
// failing on zero points.
void TestLines::emptyLine()
{
    osg::ref_ptr<Line> line = new Line;
    QCOMPARE(line->getSize(), 0u);
    QVERIFY(line->getPoints().valid());
    QCOMPARE(int(line->getPoints()->size()), 0);
    QVERIFY(!line->isVaild());
    QCOMPARE(int(line->separate().size()), 1);
    osg::ref_ptr<Line> copy = new Line(*line);
    QCOMPARE(copy->getSize(), 0u);
    line->reverse();
    line->applyMatrix(true);
}

// The overload taking an osg array shares that array with the caller, unlike getPoints, which
// copies. A later write to the caller's array therefore moves the line's point to (7, 0, 0).
void TestLines::setPointsKeepsArray()
{
    osg::ref_ptr<osg::Vec3dArray> array = new osg::Vec3dArray;
    array->push_back(V(0, 0, 0));
    array->push_back(V(1, 0, 0));
    osg::ref_ptr<Line> line = new Line;
    line->setPoints(array.get());
    // Setting the array the line already holds must keep its contents; clearing the old points
    // before taking the new ones would empty both.
    line->setPoints(array.get());
    (*array)[1] = V(7, 0, 0);
    VERIFY_VEC(line->getPoint(1), V(7, 0, 0), 0.0);
    // getPoints hands out a copy, never the storage.
    line->getPoints()->front() = V(99, 0, 0);
    VERIFY_VEC(line->getPoint(0), V(0, 0, 0), 0.0);
}

void TestLines::rectanglePoints_data()
{
    QTest::addColumn<int>("ctor");
    QTest::addColumn<Pts>("points");
    // Half sizes of 2 and 1 around (10, 20) give x from 8 to 12 and y from 19 to 21. The points
    // start at the corner with the smallest x and y, run counter-clockwise, and repeat the first
    // one to close the loop.
    const Pts at10_20{V(8, 19, 0), V(12, 19, 0), V(12, 21, 0), V(8, 21, 0), V(8, 19, 0)};
    QTest::newRow("(10, 20, 4, 2)") << 0 << at10_20;
    QTest::newRow("centre (10,20,5), 4 x 2: z dropped") << 1 << at10_20;
    QTest::newRow("centre (0,0), side 2") << 2 << Pts{V(-1, -1, 0), V(1, -1, 0), V(1, 1, 0), V(-1, 1, 0), V(-1, -1, 0)};
}

void TestLines::rectanglePoints()
{
    QFETCH(int, ctor);
    QFETCH(Pts, points);
    // The ctor column picks the overload: 0 for plain numbers, 1 for a centre with width and
    // height, and anything else for a centre with one side length.
    osg::ref_ptr<Rectangle> r;
    if (ctor == 0)
        r = new Rectangle(10, 20, 4, 2);
    else if (ctor == 1)
        r = new Rectangle(V(10, 20, 5), 4, 2);
    else
        r = new Rectangle(V(0, 0, 0), 2);
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), points, 0.0);
    QVERIFY(r->getIsClockwise());
    QVERIFY(!r->isClockwise()); // the points run counter-clockwise whatever the flag says
    QCOMPARE(int(r->getShapeType()), int(ShapeType::rectangleType));
    // In the second row the centre was given with z = 5, and it must be stored flat, not merely
    // drawn flat.
    QCOMPARE(r->getCenter().z(), 0.0);
}

// Changing the flag reverses the points and swaps the depths, so begin depth goes from 1 to 2. The
// flag and the measured winding are separate: getIsClockwise reads the flag, isClockwise follows
// the points.
void TestLines::rectangleClockwiseFlag()
{
    osg::ref_ptr<Rectangle> r = new Rectangle(10, 20, 4, 2);
    r->setBeginDepth(1);
    r->setEndDepth(2);
    r->setClockwise(false);
    const Pts reversed{V(8, 19, 0), V(8, 21, 0), V(12, 21, 0), V(12, 19, 0), V(8, 19, 0)};
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), reversed, 0.0);
    QCOMPARE(r->getBeginDepth(), 2.0);
    QVERIFY(r->isClockwise());
    // Setting the same value again must do nothing; a second reversal would restore the old order
    // and put the begin depth back to 1.
    r->setClockwise(false);
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), reversed, 0.0);
    QCOMPARE(r->getBeginDepth(), 2.0);

    // A new width rebuilds the points from centre and size, 10 - 3 = 7 to 10 + 3 = 13, in the
    // order of a fresh rectangle. The earlier reversal is lost from the points while the flag
    // stays false.
    r->setWidth(6);
    const Pts rebuilt{V(7, 19, 0), V(13, 19, 0), V(13, 21, 0), V(7, 21, 0), V(7, 19, 0)};
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), rebuilt, 0.0);
    QVERIFY(!r->getIsClockwise());
}

void TestLines::rectangleFromCorners()
{
    osg::ref_ptr<Rectangle> r = new Rectangle;
    // The corners are kept in the order given, with the first repeated at the end. Width is the
    // extent along x and height along y, so the first edge, from (0, 0) to (0, 2), counts as
    // height.
    r->setData(V(0, 0, 0), V(0, 2, 0), V(4, 2, 0), V(4, 0, 0));
    QVERIFY(r->getIsClockwise());
    VERIFY_VEC(osg::Vec3d(r->getCenter().x(), r->getCenter().y(), 0), V(2, 1, 0), 0.0);
    QCOMPARE(r->getWidth(), 4.0);
    QCOMPARE(r->getHeight(), 2.0);
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()),
                  (Pts{V(0, 0, 0), V(0, 2, 0), V(4, 2, 0), V(4, 0, 0), V(0, 0, 0)}), 0.0);
    V p0, p1, p2, p3;
    r->getData(p0, p1, p2, p3);
    VERIFY_VEC(p2, V(4, 2, 0), 0.0);

    // A default rectangle has no points yet, so reading its corners throws instead of returning
    // zeros.
    osg::ref_ptr<Rectangle> empty = new Rectangle;
    VERIFY_THROWS_TEXT(std::out_of_range, empty->getData(p0, p1, p2, p3), "invalid vector<T> subscript");
}

// A side of 0.01 is refused and 0.011 accepted. The sign does not matter, as -3 is valid, but
// infinity and NaN must be refused, and so must a subnormal width, which is above zero yet far
// below the limit.
void TestLines::rectangleValidity_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("valid");
    QTest::newRow("width 0.01") << 0.01 << 5.0 << false;
    QTest::newRow("width 0.011") << 0.011 << 5.0 << true;
    QTest::newRow("height 0") << 5.0 << 0.0 << false;
    QTest::newRow("negative width -3") << -3.0 << 5.0 << true;
    QTest::newRow("infinite width") << std::numeric_limits<double>::infinity() << 5.0 << false;
    QTest::newRow("NaN height") << 5.0 << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("subnormal width") << std::numeric_limits<double>::denorm_min() << 5.0 << false;
}

void TestLines::rectangleValidity()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, valid);
    osg::ref_ptr<Rectangle> r = new Rectangle(0, 0, width, height);
    QCOMPARE(r->isVaild(), valid);
}

// One reverse flips the flag, turns the points round and moves the begin depth of 1 to the end; a
// second one must restore all three exactly.
void TestLines::rectangleReverseTwice()
{
    osg::ref_ptr<Rectangle> r = new Rectangle(0, 0, 4, 2);
    r->setBeginDepth(1);
    const Pts before = shapetest::toVector(r->getPoints().get());
    r->reverse();
    QVERIFY(!r->getIsClockwise());
    QCOMPARE(r->getEndDepth(), 1.0);
    Pts rev(before.rbegin(), before.rend());
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), rev, 0.0);
    r->reverse();
    QVERIFY(r->getIsClockwise());
    QCOMPARE(r->getBeginDepth(), 1.0);
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), before, 0.0);
}

// clone builds the points afresh from centre and size, so a point moved by hand is lost and the
// corner returns to (0 - 2, 0 - 1). The depth is still carried over. The copy constructor instead
// keeps the edited points, but in an array of its own.
void TestLines::rectangleCloneRebuilds()
{
    osg::ref_ptr<Rectangle> r = new Rectangle(0, 0, 4, 2);
    r->setPoint(0, V(100, 100, 0));
    r->setDepth(7);
    osg::ref_ptr<Rectangle> c = r->clone();
    VERIFY_VEC(c->getPoint(0), V(-2, -1, 0), 0.0);
    QCOMPARE(c->getDepth(), 7.0);
    // The copy constructor keeps the points as they are.
    osg::ref_ptr<Rectangle> copy = new Rectangle(*r);
    VERIFY_VEC(copy->getPoint(0), V(100, 100, 0), 0.0);
    copy->setPoint(0, V(0, 0, 0));
    VERIFY_VEC(r->getPoint(0), V(100, 100, 0), 0.0);
}

// The rectangle is centred at (1, 1) and measures 4 x 2. Scaling by 2 x 3 about the origin moves
// the centre to (2, 3) as well as giving 8 x 6. A quarter turn takes (1, 1) to (-1, 1) and swaps
// the extents to 2 x 4.
void TestLines::rectanglePlacementBaked_data()
{
    QTest::addColumn<osg::Matrixd>("placement");
    QTest::addColumn<V>("centre");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("moved by (10, 5)") << osg::Matrixd::translate(10, 5, 0) << V(11, 6, 0) << 4.0 << 2.0;
    QTest::newRow("scaled 2 x 3 about the origin") << osg::Matrixd::scale(2, 3, 1) << V(2, 3, 0) << 8.0 << 6.0;
    QTest::newRow("quarter turn about the origin") << osg::Matrixd::rotate(osg::PI_2, 0, 0, 1) << V(-1, 1, 0) << 2.0 << 4.0;
}

// A rectangle rebuilt after its placement was baked in stays where it was placed.
void TestLines::rectanglePlacementBaked()
{
    QFETCH(osg::Matrixd, placement);
    QFETCH(V, centre);
    QFETCH(double, width);
    QFETCH(double, height);
    osg::ref_ptr<Rectangle> r = new Rectangle(1, 1, 4, 2);
    r->setMatrix(placement);
    r->applyMatrix(true);
    QVERIFY(r->getMatrix().isIdentity());
    VERIFY_VEC(r->getCenter(), centre, 1e-9);
    QVERIFY(std::fabs(r->getWidth() - width) < 1e-9);
    QVERIFY(std::fabs(r->getHeight() - height) < 1e-9);
    QVERIFY(r->getIsClockwise()); // the flag is not touched

    // Because clone rebuilds from the stored centre and size, its bounding box shows whether these
    // followed the matrix. A box is compared rather than a point list, so the starting corner and
    // direction after a turn do not matter.
    osg::ref_ptr<Rectangle> c = r->clone();
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const V &q : shapetest::toVector(c->getPoints().get())) {
        minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
    }
    VERIFY_VEC(V(minX, minY, 0), centre - V(width / 2, height / 2, 0), 1e-9);
    VERIFY_VEC(V(maxX, maxY, 0), centre + V(width / 2, height / 2, 0), 1e-9);

    // Without a placement the stored centre and size are left alone.
    osg::ref_ptr<Rectangle> still = new Rectangle(0, 0, 4, 2);
    // The moved point would shift centre and size if they were worked out from the points again;
    // with an identity matrix they must not be.
    still->setPoint(0, V(100, 100, 0));
    still->applyMatrix(true);
    VERIFY_VEC(still->getCenter(), V(0, 0, 0), 0.0);
    QCOMPARE(still->getWidth(), 4.0);
}

// The gap applies to x, y and z alike, so the real distances are about 0.0069 and 0.0104. Merged,
// the two lines give three points; otherwise both ends of the gap are kept, making four.
void TestLines::polylineJoins_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("count");
    QTest::newRow("B' off by 0.004 on each axis: merged") << 0.004 << 3;
    QTest::newRow("B' off by 0.006: kept") << 0.006 << 4;
}

void TestLines::polylineJoins()
{
    QFETCH(double, gap);
    QFETCH(int, count);
    osg::ref_ptr<Polyline> p = new Polyline;
    const V a(0, 0, 0), b(10, 0, 0), b2(10 + gap, gap, gap), c(10, 10, 0);
    p->addShapeObject(new Line(a, b));
    p->addShapeObject(new Line(b2, c));
    const Pts pts = shapetest::toVector(p->getPoints().get());
    QCOMPARE(int(pts.size()), count);
    // When two ends merge, the end of the earlier line is the one kept, unchanged and not averaged
    // with the next start.
    VERIFY_VEC(pts[1], b, 0.0);
    VERIFY_VEC(pts.back(), c, 0.0);
}

// An empty polyline counts as valid, but one invalid child makes the whole invalid. getPoints
// leaves out the points of the 0.0001 long child and still returns those of the good one.
void TestLines::polylineInvalidChild()
{
    osg::ref_ptr<Polyline> p = new Polyline;
    QVERIFY(p->isVaild());
    p->addShapeObject(new Line(V(0, 0, 0), V(0.0001, 0, 0)));
    p->addShapeObject(new Line(V(1, 0, 0), V(2, 0, 0)));
    QVERIFY(!p->isVaild());
    VERIFY_POINTS(shapetest::toVector(p->getPoints().get()), (Pts{V(1, 0, 0), V(2, 0, 0)}), 0.0);
}

// Applying a polyline's matrix passes it down to the children and resets its own in both modes.
// Without baking, a child's points stay and its matrix becomes childM * t; with baking, the points
// take the result and the child's matrix is reset too.
void TestLines::polylineMatrix()
{
    const osg::Matrixd childM = osg::Matrixd::scale(2, 2, 2);
    const osg::Matrixd t = osg::Matrixd::translate(5, 0, 0);
    for (bool bake : {false, true}) {
        osg::ref_ptr<Polyline> p = new Polyline;
        osg::ref_ptr<Line> l = new Line(V(0, 0, 0), V(1, 0, 0));
        l->setMatrix(childM);
        p->addShapeObject(l.get());
        p->setMatrix(t);
        p->applyMatrix(bake);
        QVERIFY(p->getMatrix().isIdentity());
        if (!bake) {
            VERIFY_VEC(l->getPoint(1), V(1, 0, 0), 0.0);
            QCOMPARE(l->getMatrix(), childM * t);
        } else {
            // The child's own matrix goes first: 1 * 2 + 5 = 7. The other order would give (1 + 5)
            // * 2 = 12.
            VERIFY_VEC(l->getPoint(1), V(7, 0, 0), 1e-12); // scaled, then moved
            QVERIFY(l->getMatrix().isIdentity());
        }
    }
}

// Three ways to duplicate differ in what happens to the children: clone copies them, the copy
// constructor leaves them out, and assignment shares the same objects.
void TestLines::polylineCloneAndCopy()
{
    osg::ref_ptr<Polyline> p = new Polyline;
    p->setBeginDepth(2);
    p->addShapeObject(new Line(V(0, 0, 0), V(1, 0, 0)));
    p->addShapeObject(new Line(V(1, 0, 0), V(1, 1, 0)));
    osg::ref_ptr<Polyline> c = p->clone();
    QCOMPARE(int(c->getShapelines().size()), 2);
    QCOMPARE(c->getBeginDepth(), 2.0);
    auto it = p->getShapelines().begin();
    for (const osg::ref_ptr<ShapeObject> &child : c->getShapelines()) {
        QVERIFY(child.get() != it->get());
        // Cloned children come without a parent, so code that walks up from them does not reach
        // the clone.
        QVERIFY(child->getParent() == nullptr);
        VERIFY_POINTS(shapetest::toVector(child->getPoints().get()), shapetest::toVector((*it)->getPoints().get()), 0.0);
        ++it;
    }
    osg::ref_ptr<Polyline> copy = new Polyline(*p);
    QVERIFY(copy->getShapelines().empty());

    osg::ref_ptr<Polyline> assigned = new Polyline;
    *assigned = *p;
    QCOMPARE(assigned->getShapelines().front().get(), p->getShapelines().front().get());
    // Assignment shares the children without adopting them; their parent is still the polyline
    // they were first added to.
    QVERIFY(p->getShapelines().front()->getParent() == p.get());
}

// A null child is ignored, while adding the same child twice gives two entries.
void TestLines::polylineChildren()
{
    osg::ref_ptr<Polyline> p = new Polyline;
    osg::ref_ptr<Polyline> other = new Polyline;
    osg::ref_ptr<Line> l = new Line(V(0, 0, 0), V(1, 0, 0));
    p->addShapeObject(nullptr);
    QVERIFY(p->getShapelines().empty());
    p->addShapeObject(l.get());
    p->addShapeObject(l.get());
    QCOMPARE(int(p->getShapelines().size()), 2);
    QVERIFY(l->getParent() == p.get());

    other->removeShapeObject(l.get()); // not its child: nothing
    QCOMPARE(int(p->getShapelines().size()), 2);
    // One call drops both entries, clears the parent and releases the references, leaving only the
    // one held by l.
    p->removeShapeObject(l.get());
    QVERIFY(p->getShapelines().empty());
    QVERIFY(l->getParent() == nullptr);
    QCOMPARE(l->referenceCount(), 1);

    p->reverse();
    p->setShapelines({l.get(), new Line(V(1, 0, 0), V(2, 0, 0))});
    QCOMPARE(int(p->getShapelines().size()), 2);
    QVERIFY(p->getShapelines().back()->getParent() == p.get());

    // reverse: children reversed and their order turned round
    p->setBeginDepth(1);
    // Both steps are needed: reversing only the children would leave the pieces out of sequence.
    // The shared point (1, 0, 0) is merged, so three points remain.
    p->reverse();
    QCOMPARE(p->getEndDepth(), 1.0);
    VERIFY_POINTS(shapetest::toVector(p->getPoints().get()), (Pts{V(2, 0, 0), V(1, 0, 0), V(0, 0, 0)}), 0.0);
}

// A child knows its parent but must not be left pointing at one that is destroyed. Adding m to
// keeper changes its parent although outer also took it, so when outer goes at the end of the
// block, only l's parent may be cleared.
void TestLines::childOutlivesPolyline()
{
    osg::ref_ptr<Line> l = new Line(V(0, 0, 0), V(1, 0, 0));
    osg::ref_ptr<Line> m = new Line(V(1, 0, 0), V(2, 0, 0));
    osg::ref_ptr<Polyline> keeper = new Polyline;
    {
        osg::ref_ptr<Polyline> outer = new Polyline;
        outer->setMatrix(osg::Matrixd::translate(5, 0, 0));
        outer->addShapeObject(l.get());
        outer->addShapeObject(m.get());
        keeper->addShapeObject(m.get()); // m's parent is now keeper
        QVERIFY(l->getParent() == outer.get());
    }
    QVERIFY(l->getParent() == nullptr);
    QVERIFY(m->getParent() == keeper.get());
    // Walking the parents must not touch the polyline that is gone.
    QCOMPARE(l->getWordMatrix(nullptr), osg::Matrixd::identity());
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLines)
#include "tst_lines.moc"
