/*
 * Runs the shape visitors over small shapes and outlines and checks the order of calls, the moved
 * coordinates and the boxes they gather. A shape goes in through visit(), which leads to the
 * apply() overload for its type, and a plain polyline's children are reached in the order they
 * were added. The transform and offset visitors change the shape's own coordinates, while a
 * bounding visitor keeps adding to one box until reset(). The transform() and offset() tests take
 * their rows from the matching _data slots.
 */
#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "LineUnit.h"
#include "Polyline.h"
#include "PolylineUnit.h"
#include "Rectangle.h"
#include "ShapeObjectVisitor.h"
#include "ShapeTestUtil.h"
#include "Spline.h"
#include "UnitVisitors.h"

#include <QTest>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

namespace {

// Each override logs its name before handing on to the base, so the log also shows the base
// falling back to the ShapeObject overload. Leaving out the base call would lose that second
// entry.
class Recorder : public ShapeObjectVisitor
{
public:
    QStringList calls;
    void apply(Rectangle &r) override { calls << "Rectangle"; ShapeObjectVisitor::apply(r); }
    void apply(Polyline &p) override { calls << "Polyline"; ShapeObjectVisitor::apply(p); }
    void apply(Circle &c) override { calls << "Circle"; ShapeObjectVisitor::apply(c); }
    void apply(Arc &a) override { calls << "Arc"; ShapeObjectVisitor::apply(a); }
    void apply(Line &l) override { calls << "Line"; ShapeObjectVisitor::apply(l); }
    void apply(ShapeObject &s) override { calls << "ShapeObject"; ShapeObjectVisitor::apply(s); }
};

class UnitRecorder : public ShapeUnitVistor
{
public:
    QStringList units;
    using ShapeUnitVistor::apply;
    // Does not call the base, so a unit is logged and nothing below it is walked from here. The
    // using line above keeps the other apply() overloads visible, which this override would
    // otherwise hide.
    void apply(IShapeUnit &u) override { units << QString::fromStdString(u.getID()); }
};

// A line that claims to be an arc.
class Impostor : public Line
{
public:
    // ShapeObject is a virtual base, so the most derived class has to construct it. The type is
    // changed in the body, after the base constructors have run.
    Impostor() : ShapeObject(ShapeType::lineType) { setShapeType(ShapeType::arcType); }
};

// Line, arc and a nested polyline with a circle, in the order dispatchOrder() expects to meet
// them. The arc starts at angle -90 degrees, (10, 5 - 5) = (10, 0), where the line ends.
osg::ref_ptr<Polyline> mixedPolyline()
{
    osg::ref_ptr<Polyline> outer = new Polyline;
    outer->addShapeObject(new Line(V(0, 0, 0), V(10, 0, 0)));
    outer->addShapeObject(new Arc(V(10, 5, 0), 5, -osg::PI_2, osg::PI_2));
    osg::ref_ptr<Polyline> inner = new Polyline;
    inner->addShapeObject(new Circle(V(3, 3, 0), 1));
    outer->addShapeObject(inner.get());
    return outer;
}

} // namespace

class TestVisitors : public QObject
{
    Q_OBJECT
private slots:
    void dispatchOrder();
    void mismatchedTypeSkipped();
    void transform_data();
    void transform();
    void transformKeepsSplineOutlineClosed();
    void offset_data();
    void offset();
    void unitVisitorSeesUnitsOnce();
    void boundingBox();
    void unitBoundingDoesNotDescend();
};

void TestVisitors::dispatchOrder()
{
    osg::ref_ptr<Polyline> outer = mixedPolyline();
    Recorder r;
    r.visit(*outer);
    // Every shape gives two entries, its own overload and then ShapeObject. The outer polyline's
    // pair comes before its children, and the nested polyline's pair before its circle.
    QCOMPARE(r.calls, QStringList({"Polyline", "ShapeObject", "Line", "ShapeObject", "Arc",
                                   "ShapeObject", "Polyline", "ShapeObject", "Circle",
                                   "ShapeObject"}));
    Recorder s;
    osg::ref_ptr<Spline> spline = new Spline;
    std::list<ShapeObject *> list{nullptr, spline.get()};
    s.visit(list);
    // The null entry is skipped, and the spline, which has no overload of its own in Recorder,
    // arrives as a plain ShapeObject.
    QCOMPARE(s.calls, QStringList({"ShapeObject"}));
}

void TestVisitors::mismatchedTypeSkipped()
{
    osg::ref_ptr<Impostor> i = new Impostor;
    Recorder r;
    r.visit(*i);
    // The type value says arc but the object is no Arc, so no overload is called, not even the
    // ShapeObject one.
    QVERIFY(r.calls.isEmpty());
}

void TestVisitors::transform_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Pts>("expected");
    QTest::newRow("rectangle 4x2 at origin, move (5,0)")
        << "rectangle" << Pts{V(3, -1, 0), V(7, -1, 0), V(7, 1, 0), V(3, 1, 0), V(3, -1, 0)};
    QTest::newRow("line") << "line" << Pts{V(5, 0, 0), V(6, 1, 0)};
    QTest::newRow("arc ends") << "arc" << Pts{V(15, 0, 0), V(5, 10, 0)};
}

void TestVisitors::transform()
{
    QFETCH(QString, kind);
    QFETCH(Pts, expected);
    osg::ref_ptr<ShapeObject> shape;
    if (kind == "rectangle")
        shape = new Rectangle(0, 0, 4, 2);
    else if (kind == "line")
        shape = new Line(V(0, 0, 0), V(1, 1, 0));
    else
        shape = new Arc(V(0, 0, 0), 10, 0, osg::PI_2);
    // This matrix must survive the visit and stay out of the points: the line's end (1, 1, 0)
    // becomes (6, 1, 0), with no factor of 3.
    shape->setMatrix(osg::Matrixd::scale(3, 3, 3));
    ShapeObjectTransfrom t(osg::Matrixd::translate(5, 0, 0));
    t.visit(*shape);
    Pts pts = shapetest::toVector(shape->getPoints().get());
    // Only the ends are compared, since the row does not fix how many points lie between them.
    if (kind == "arc")
        pts = {pts.front(), pts.back()};
    VERIFY_POINTS(pts, expected, 1e-9);
    QCOMPARE(shape->getMatrix(), osg::Matrixd::scale(3, 3, 3));
    // The move goes into the centre; width and height stay, so the shape is still described as a
    // rectangle.
    if (auto *r = dynamic_cast<Rectangle *>(shape.get())) {
        VERIFY_VEC(r->getCenter(), V(5, 0, 0), 0.0);
        QCOMPARE(r->getWidth(), 4.0);
        QCOMPARE(r->getHeight(), 2.0);
    }
}

void TestVisitors::transformKeepsSplineOutlineClosed()
{
    // line (0,0)-(10,0), spline back through (5,5) to (0,0)
    osg::ref_ptr<Polyline> outline = new Polyline;
    outline->addShapeObject(new Line(V(0, 0, 0), V(10, 0, 0)));
    osg::ref_ptr<Spline> spline = new Spline;
    spline->setPoints(Pts{V(10, 0, 0), V(5, 5, 0), V(0, 0, 0)});
    spline->setMatrix(osg::Matrixd::scale(2, 2, 2));
    outline->addShapeObject(spline.get());
    QVERIFY(ShapeObject::IsClose(outline->getShapelines(), 0.01));

    // OSG multiplies row vectors, so the left matrix acts first: (10, 0) turns to (0, 10) and then
    // moves to (100, 10). Swapping the factors would give (0, 110).
    ShapeObjectTransfrom t(osg::Matrixd::rotate(osg::PI_2, V(0, 0, 1)) * osg::Matrixd::translate(100, 0, 0));
    t.visit(*outline);
    VERIFY_VEC(spline->getPoint(0), V(100, 10, 0), 1e-9);
    VERIFY_VEC(spline->getPoint(2), V(100, 0, 0), 1e-9);
    QCOMPARE(spline->getMatrix(), osg::Matrixd::scale(2, 2, 2));
    // The scale would now take the spline's end from (100, 0) to (200, 0). With an identity matrix
    // the check sees the transformed points themselves.
    spline->setMatrix(osg::Matrixd::identity());
    QVERIFY(ShapeObject::IsClose(outline->getShapelines(), 0.01));

    ShapeOffsetVisitor o(V(0, 7, 0));
    o.visit(*outline);
    VERIFY_VEC(spline->getPoint(0), V(100, 17, 0), 1e-9);
    QVERIFY(ShapeObject::IsClose(outline->getShapelines(), 0.01));
}

void TestVisitors::offset_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Pts>("expected");
    // The middle point lies on the arc at 45 degrees: 10 / sqrt(2) is about 7.071, giving (9.571,
    // 8.071). getPointCenter() therefore means the arc's midpoint, not the centre of its circle.
    QTest::newRow("arc moved by floats 2.5, 1.0")
        << "arc" << Pts{V(12.5, 1, 0), V(2.5 + 10 / std::sqrt(2.0), 1 + 10 / std::sqrt(2.0), 0), V(2.5, 11, 0)};
    // The centre moves to (2.5, 1), so the corners lie at x = 2.5 - 2 and 2.5 + 2, y = 1 - 1 and 1
    // + 1.
    QTest::newRow("reversed rectangle rebuilt counter-clockwise")
        << "rectangle" << Pts{V(0.5, 0, 0), V(4.5, 0, 0), V(4.5, 2, 0), V(0.5, 2, 0), V(0.5, 0, 0)};
    QTest::newRow("circle centre") << "circle" << Pts{V(2.5, 1, 0)};
    QTest::newRow("line") << "line" << Pts{V(2.5, 1, 0), V(3.5, 1, 0)};
}

void TestVisitors::offset()
{
    QFETCH(QString, kind);
    QFETCH(Pts, expected);
    // 2.5 and 1.0 are exact in a float, so the offset can be compared with a tolerance of 0.
    ShapeOffsetVisitor o(2.5f, 1.0f);
    VERIFY_VEC(o.getOffset(), V(2.5, 1, 0), 0.0);
    if (kind == "arc") {
        osg::ref_ptr<Arc> a = new Arc(V(0, 0, 0), 10, 0, osg::PI_2);
        o.visit(*a);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        VERIFY_POINTS((Pts{a->getPointBegin(), a->getPointCenter(), a->getPointEnd()}), expected, 1e-9);
    } else if (kind == "rectangle") {
        osg::ref_ptr<Rectangle> r = new Rectangle(0, 0, 4, 2);
        r->setClockwise(false);
        o.visit(*r);
        VERIFY_POINTS(shapetest::toVector(r->getPoints().get()), expected, 0.0);
        QVERIFY(!r->getIsClockwise());
    } else if (kind == "circle") {
        osg::ref_ptr<Circle> c = new Circle(V(0, 0, 0), 3);
        o.visit(*c);
        VERIFY_POINTS(Pts{c->getCenter()}, expected, 0.0);
    } else {
        osg::ref_ptr<Line> l = new Line(V(0, 0, 0), V(1, 0, 0));
        o.visit(*l);
        VERIFY_POINTS(shapetest::toVector(l->getPoints().get()), expected, 0.0);
    }
}

void TestVisitors::unitVisitorSeesUnitsOnce()
{
    osg::ref_ptr<PolylineUnit> group = new PolylineUnit;
    group->setID("group");
    osg::ref_ptr<LineUnit> a = new LineUnit;
    a->setID("a");
    group->addShapeObject(static_cast<IShapeUnit *>(a.get()));
    group->addShapeObject(new Line(V(0, 0, 0), V(1, 0, 0)));
    osg::ref_ptr<Polyline> plain = new Polyline;
    osg::ref_ptr<LineUnit> b = new LineUnit;
    b->setID("b");
    plain->addShapeObject(b.get());
    plain->addShapeObject(group.get());

    UnitRecorder r;
    r.visit(*plain);
    // The units come in the order they were added to the plain polyline. "a" is missing because it
    // sits inside the group, and UnitRecorder stops there.
    QCOMPARE(r.units, QStringList({"b", "group"})); // the group's children only if it walks them
    UnitRecorder direct;
    direct.visit(*static_cast<IShapeUnit *>(a.get()));
    QCOMPARE(direct.units, QStringList({"a"}));
}

void TestVisitors::boundingBox()
{
    ShapeBoundingVisitor v;
    QVERIFY(!v.getBoundingBox().valid());
    osg::ref_ptr<Line> l = new Line(V(0, 0, 0), V(10, 5, 0));
    v.visit(*l);
    VERIFY_VEC(V(v.getBoundingBox()._min), V(0, 0, 0), 0.0);
    VERIFY_VEC(V(v.getBoundingBox()._max), V(10, 5, 0), 0.0);
    // Without the reset the first line's box would remain, and the minimum x below would be 0
    // instead of 100.
    v.reset();
    QVERIFY(!v.getBoundingBox().valid());

    osg::ref_ptr<Polyline> p = new Polyline;
    p->setMatrix(osg::Matrixd::translate(100, 0, 0));
    p->addShapeObject(new Line(V(0, 0, 0), V(1, 0, 0)));
    v.visit(*p);
    // The polyline's matrix counts: x from 0 to 1 becomes 100 to 101. A minimum of 100 also shows
    // that the child's unmoved points do not enter the box.
    QCOMPARE(double(v.getBoundingBox()._min.x()), 100.0);
    QCOMPARE(double(v.getBoundingBox()._max.x()), 101.0);
}

void TestVisitors::unitBoundingDoesNotDescend()
{
    // The child's own matrix moves it in the group's points but not in its own.
    osg::ref_ptr<PolylineUnit> group = new PolylineUnit;
    osg::ref_ptr<Line> child = new Line(V(0, 0, 0), V(1, 0, 0));
    child->setMatrix(osg::Matrixd::translate(50, 0, 0));
    group->addShapeObject(child.get());

    ShapeBoundingVisitor all;
    all.visit(static_cast<ShapeObject &>(*group));
    // The box joins the child's own points, 0 to 1, with the group's points, 50 to 51.
    QCOMPARE(double(all.getBoundingBox()._min.x()), 0.0);
    QCOMPARE(double(all.getBoundingBox()._max.x()), 51.0);

    UnitBoundingVisitor own;
    own.visit(static_cast<ShapeObject &>(*group));
    // Only the group's points count here, so the child's own 0 to 1 is absent.
    QCOMPARE(double(own.getBoundingBox()._min.x()), 50.0);
    QCOMPARE(double(own.getBoundingBox()._max.x()), 51.0);

    UnitBoundingVisitor direct;
    // Called directly with the unit, apply() adds nothing; the box above was filled by going
    // through visit() with the ShapeObject.
    direct.apply(*static_cast<IShapeUnit *>(group.get()));
    QVERIFY(!direct.getBoundingBox().valid());
}

QTEST_GUILESS_MAIN(TestVisitors)
#include "tst_visitors.moc"
