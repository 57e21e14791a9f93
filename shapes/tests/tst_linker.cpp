/*
 * Checks how PolylineLinker joins loose shapes end to end into chains. Shapes go in through
 * addShapeObject, link does the work, and the result is read from getShapesLinked and
 * getPolyLineLinked; the static functions take a whole list instead. Linking works on the given
 * objects themselves, reversing them where needed, so the tests look at the input lines afterwards
 * and build new ones for each case.
 */
#include "Line.h"
#include "Polyline.h"
#include "PolylineLinker.h"
#include "ShapeTestUtil.h"

#include <QTest>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;
using ShapeList = std::list<osg::ref_ptr<ShapeObject>>;

namespace {

// The array is held in a ref_ptr because getPoints returns a fresh copy that must live until both
// ends are read. The shape needs at least one point.
Pts ends(const ShapeObject *s)
{
    osg::ref_ptr<osg::Vec3dArray> p = s->getPoints();
    return {p->front(), p->back()};
}

// Builds three edges that already join head to tail, counter-clockwise: for dx = 0, (0, 0) to (10,
// 0) to (5, 8) and back. A clockwise result therefore means the linker has turned them round.
ShapeList triangle(double dx)
{
    return {new Line(V(dx, 0, 0), V(dx + 10, 0, 0)), new Line(V(dx + 10, 0, 0), V(dx + 5, 8, 0)),
            new Line(V(dx + 5, 8, 0), V(dx, 0, 0))};
}

} // namespace

class TestLinker : public QObject
{
    Q_OBJECT
private slots:
    void threeLinesReversedIntoClockwise();
    void gaps_data();
    void gaps();
    void singleShapes_data();
    void singleShapes();
    void strayGroup();
    void tieTakesTheEarlierShape();
    void nestedPolylinesFlattened();
    void parentsRestored();
};

void TestLinker::threeLinesReversedIntoClockwise()
{
    osg::ref_ptr<Line> a = new Line(V(0, 0, 0), V(10, 0, 0));
    osg::ref_ptr<Line> b = new Line(V(10, 10, 0), V(10, 0, 0));
    osg::ref_ptr<Line> c = new Line(V(0, 0, 0), V(10, 10, 0));
    osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
    linker->addShapeObject(a.get());
    linker->addShapeObject(b.get());
    linker->addShapeObject(c.get());
    linker->link();
    // b and c are reversed to join a; the chain c, a, b runs counter-clockwise, so it is
    // turned round as a whole: b, a, c, each reversed again.
    const ShapeList &chain = linker->getShapesLinked();
    QCOMPARE(int(chain.size()), 3);
    auto it = chain.begin();
    QCOMPARE(it->get(), static_cast<ShapeObject *>(b.get()));
    // b and c were each reversed twice, so they end as they were given; a was reversed once and is
    // the only one that differs from its input.
    VERIFY_POINTS(ends(b.get()), (Pts{V(10, 10, 0), V(10, 0, 0)}), 0.0);
    QCOMPARE((++it)->get(), static_cast<ShapeObject *>(a.get()));
    VERIFY_POINTS(ends(a.get()), (Pts{V(10, 0, 0), V(0, 0, 0)}), 0.0);
    QCOMPARE((++it)->get(), static_cast<ShapeObject *>(c.get()));
    VERIFY_POINTS(ends(c.get()), (Pts{V(0, 0, 0), V(10, 10, 0)}), 0.0);
    QVERIFY(linker->getPolyLineLinked()->isClockwise());
    // After link the shapes belong to the linked polyline, unlike in parentsRestored, where the
    // static calls give them back.
    QVERIFY(a->getParent() == linker->getPolyLineLinked());
}

// When the shapes cannot be joined the result is empty, not a chain holding just the first one,
// hence 0 instead of 1.
void TestLinker::gaps_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("linked");
    QTest::newRow("ends 0.005 apart in X link") << 0.005 << 2;
    QTest::newRow("ends 0.02 apart do not") << 0.02 << 0;
}

void TestLinker::gaps()
{
    QFETCH(double, gap);
    QFETCH(int, linked);
    osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
    linker->addShapeObject(new Line(V(0, 0, 0), V(10, 0, 0)));
    linker->addShapeObject(new Line(V(10 + gap, 0, 0), V(10, 10, 0)));
    linker->link();
    QCOMPARE(int(linker->getShapesLinked().size()), linked);
    QCOMPARE(int(linker->getPolyLineLinked()->getShapelines().size()), linked);
}

// A negative closingGap is a marker that selects the plain two-point segment. Otherwise the line's
// last point lies that far from its first, and 0.0005 is near enough to count as closed.
void TestLinker::singleShapes_data()
{
    QTest::addColumn<double>("closingGap");
    QTest::addColumn<int>("committed");
    QTest::newRow("first and last 0.0005 apart: closed, a chain of one") << 0.0005 << 1;
    QTest::newRow("a single open segment commits nothing") << -1.0 << 0;
}

void TestLinker::singleShapes()
{
    QFETCH(double, closingGap);
    QFETCH(int, committed);
    osg::ref_ptr<Line> l = new Line;
    if (closingGap >= 0)
        l->setPoints(Pts{V(0, 0, 0), V(10, 0, 0), V(10, 10, 0), V(closingGap, 0, 0)});
    else
        l->setPoints(Pts{V(0, 0, 0), V(10, 0, 0)});
    osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
    linker->addShapeObject(l.get());
    linker->link();
    QCOMPARE(int(linker->getShapesLinked().size()), committed);
    QCOMPARE(PolylineLinker::IsLinked(ShapeList{l.get()}), committed == 1);
    // An empty list counts as linked, so IsLinked alone does not tell a caller that there is a
    // chain.
    QVERIFY(PolylineLinker::IsLinked(ShapeList()));
}

// The stray segment stands between the two triangles in the list, so a shape that fits nowhere
// must not stop the search for later groups. It is left out of the result and forms no group of
// its own.
void TestLinker::strayGroup()
{
    ShapeList shapes = triangle(0);
    osg::ref_ptr<Line> stray = new Line(V(50, 50, 0), V(60, 50, 0));
    shapes.push_back(stray.get());
    for (const osg::ref_ptr<ShapeObject> &s : triangle(100))
        shapes.push_back(s);
    const auto groups = PolylineLinker::LinkSeperateGroup(shapes);
    QCOMPARE(int(groups.size()), 2);
    for (const ShapeList &g : groups) {
        QCOMPARE(int(g.size()), 3);
        QVERIFY(ShapeObject::IsClockwise(g));
        for (const osg::ref_ptr<ShapeObject> &s : g)
            QVERIFY(s.get() != stray.get());
    }
    // A triangle with a stray segment touching nothing.
    ShapeList one = triangle(0);
    one.push_back(stray.get());
    QCOMPARE(int(PolylineLinker::LinkSeperateGroup(one).size()), 1);
}

void TestLinker::tieTakesTheEarlierShape()
{
    // Two candidates start at the chain's end; the one given first is taken.
    for (int run = 0; run < 3; ++run) {
        // New lines are made in each run, so a choice that depended on object addresses could
        // vary; runs 0 and 2 offer up first, run 1 offers down first.
        osg::ref_ptr<Line> start = new Line(V(0, 0, 0), V(10, 0, 0));
        osg::ref_ptr<Line> up = new Line(V(10, 0, 0), V(10, 10, 0));
        osg::ref_ptr<Line> down = new Line(V(10, 0, 0), V(10, -10, 0));
        osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
        linker->addShapeObject(start.get());
        linker->addShapeObject(run % 2 ? down.get() : up.get());
        linker->addShapeObject(run % 2 ? up.get() : down.get());
        linker->link();
        const ShapeList &chain = linker->getShapesLinked();
        QCOMPARE(int(chain.size()), 2);
        // Only membership is checked, because the chain may be turned round to run clockwise,
        // which changes the position of the chosen line.
        QVERIFY(std::find(chain.begin(), chain.end(), run % 2 ? down : up) != chain.end());
    }
}

// Flattening goes through both levels and returns the original lines, not copies. Given outer, the
// linker therefore chains two lines instead of treating the polyline as one shape.
void TestLinker::nestedPolylinesFlattened()
{
    osg::ref_ptr<Polyline> inner = new Polyline;
    osg::ref_ptr<Line> a = new Line(V(0, 0, 0), V(1, 0, 0));
    osg::ref_ptr<Line> b = new Line(V(1, 0, 0), V(1, 1, 0));
    inner->addShapeObject(a.get());
    inner->addShapeObject(b.get());
    osg::ref_ptr<Polyline> outer = new Polyline;
    outer->addShapeObject(inner.get());
    const ShapeList flat = PolylineLinker::breakObjectInSmall(outer.get());
    QCOMPARE(int(flat.size()), 2);
    QCOMPARE(flat.front().get(), static_cast<ShapeObject *>(a.get()));
    osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
    linker->addShapeObject(outer.get());
    linker->link();
    QCOMPARE(int(linker->getShapesLinked().size()), 2);
}

// IsLinked and LinkSeperateGroup may be called on the children of a live polyline: afterwards the
// parent of each must be owner again, or walking up from a child would end in the wrong place.
void TestLinker::parentsRestored()
{
    osg::ref_ptr<Polyline> owner = new Polyline;
    for (const osg::ref_ptr<ShapeObject> &s : triangle(0))
        owner->addShapeObject(s.get());
    QVERIFY(PolylineLinker::IsLinked(owner->getShapelines()));
    PolylineLinker::LinkSeperateGroup(owner->getShapelines());
    for (const osg::ref_ptr<ShapeObject> &s : owner->getShapelines())
        QVERIFY(s->getParent() == owner.get());
}

QTEST_GUILESS_MAIN(TestLinker)
#include "tst_linker.moc"
