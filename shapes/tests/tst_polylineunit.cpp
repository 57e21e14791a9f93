/*
 * Checks how a PolylineUnit turns its formula texts into a matrix that places a group of child
 * shapes. Most tests start from a small group of two lines whose box is easy to reckon with; the
 * data rows pair one placement with one point, and the test builds the group and sends that point
 * through the matrix. The other tests cover what build() does to the children, how children are
 * listed, copied or shared, and what stays as it was when a formula fails.
 */
#include "Line.h"
#include "LineUnit.h"
#include "PolylineUnit.h"
#include "ShapeTestUtil.h"

#include "mpParser.h"

#include <QTest>

using namespace Shapeline;
using V = osg::Vec3d;

namespace {

osg::ref_ptr<LineUnit> lineUnit(const char *bx, const char *by, const char *ex, const char *ey)
{
    LineUnit::ShapeData d;
    d.begin = SPoint(bx, by);
    d.end = SPoint(ex, ey);
    return new LineUnit(d);
}

// Children (0,0)-(100,0) and (0,0)-(0,50): box 100 x 50 centred at (50, 25).
osg::ref_ptr<PolylineUnit> group(const PolylineUnit::ShapeData &data)
{
    osg::ref_ptr<PolylineUnit> g = new PolylineUnit(data);
    // The ref_ptr from lineUnit() is a temporary that dies with this statement, so the child lives
    // on because the group takes a reference of its own. The cast picks the IShapeUnit side of a
    // LineUnit, which is a ShapeObject as well.
    g->addShapeObject(static_cast<IShapeUnit *>(lineUnit("0", "0", "100", "0").get()));
    g->addShapeObject(static_cast<IShapeUnit *>(lineUnit("0", "0", "0", "50").get()));
    return g;
}

} // namespace

// Lets QVariant carry the struct, which addColumn and QFETCH need. It has to stand at global scope
// and before their first use.
Q_DECLARE_METATYPE(PolylineUnit::ShapeData)

class TestPolylineUnit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs these two by name: the slot ending in _data fills the table, then placement()
    // runs once per row.
    void placement_data();
    void placement();
    void childrenTakeTheGroupParser();
    void childLists();
    void copyClonesChildren();
    void failureKeepsMatrix();
};

void TestPolylineUnit::placement_data()
{
    QTest::addColumn<PolylineUnit::ShapeData>("data");
    QTest::addColumn<V>("from");
    QTest::addColumn<V>("to");

    PolylineUnit::ShapeData d;
    QTest::newRow("defaults: identity in x, y; z flattened") << d << V(30, 40, 7) << V(30, 40, 0);

    // With one side given, its factor 200 / 100 = 2 serves both axes. About the centre, (0, 0)
    // goes to 50 - 50 * 2 = -50 and 25 - 25 * 2 = -25.
    PolylineUnit::ShapeData w = d;
    w.width = "200";
    QTest::newRow("width 200 only: uniform 2 about the centre") << w << V(0, 0, 0) << V(-50, -25, 0);

    PolylineUnit::ShapeData h = d;
    h.height = "100";
    QTest::newRow("height 100 only: uniform 2") << h << V(100, 50, 0) << V(150, 75, 0);

    PolylineUnit::ShapeData wh = d;
    wh.isCenterScale = false;
    wh.width = "200";
    wh.height = "100";
    QTest::newRow("not centred, 200 x 100: (2,2) about the origin") << wh << V(100, 0, 0) << V(200, 0, 0);

    // isCenterScale does not move the mirror axis: x becomes 100 - x even when scaling is about
    // the origin.
    PolylineUnit::ShapeData hm = d;
    hm.isHMirror = true;
    hm.isCenterScale = false;
    QTest::newRow("H mirror, not centred: still about the box centre") << hm << V(0, 0, 0) << V(100, 0, 0);

    PolylineUnit::ShapeData vm = d;
    vm.isVMirror = true;
    QTest::newRow("V mirror about the centre") << vm << V(0, 0, 0) << V(0, 50, 0);

    // Scaling comes before rotation. The offset (1, 0) from the centre grows to (2, 0), turns to
    // (0, 2) and lands on (50, 27); rotating first would stretch it by 3 instead.
    PolylineUnit::ShapeData xy = d;
    xy.scaleType = ScaleType::XY;
    xy.scale = SPoint("2", "3");
    xy.angle = "90";
    QTest::newRow("XY (2,3), 90°: one right of centre ends two above") << xy << V(51, 25, 0) << V(50, 27, 0);

    // begin is added last, neither scaled nor turned: (50, 27) + (10, -5) = (60, 22).
    PolylineUnit::ShapeData moved = xy;
    moved.begin = SPoint("10", "-5");
    QTest::newRow("same, moved by begin (10,-5)") << moved << V(51, 25, 0) << V(60, 22, 0);

    PolylineUnit::ShapeData both = d;
    both.isHMirror = true;
    both.isVMirror = true;
    both.angle = "180";
    QTest::newRow("both mirrors then 180°: back where it was") << both << V(10, 20, 0) << V(10, 20, 0);
}

void TestPolylineUnit::placement()
{
    QFETCH(PolylineUnit::ShapeData, data);
    QFETCH(V, from);
    QFETCH(V, to);
    osg::ref_ptr<PolylineUnit> g = group(data);
    int calls = 0;
    g->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    g->build();
    // The group reports once per build(), not once for each child it builds.
    QCOMPARE(calls, 1);
    VERIFY_VEC(from * g->getMatrix(), to, 1e-4);
}

void TestPolylineUnit::childrenTakeTheGroupParser()
{
    auto own = std::make_shared<mup::ParserX>(55);
    auto groupParser = std::make_shared<mup::ParserX>(55);
    // The parser's variable refers to this value instead of copying it, so len has to outlive the
    // build.
    mup::Value len(30.0);
    groupParser->DefineVar("len", mup::Variable(&len));

    osg::ref_ptr<PolylineUnit> g = new PolylineUnit;
    osg::ref_ptr<LineUnit> child = lineUnit("0", "0", "len", "0");
    // This parser does not know len, so the child can build only if the group's parser replaces
    // it.
    child->setmuParser(own);
    g->addShapeObject(static_cast<IShapeUnit *>(child.get()));
    g->setmuParser(groupParser);
    g->build();
    QCOMPARE(child->getmuParser(), groupParser);
    VERIFY_VEC(child->getPoint(1), V(30, 0, 0), 0.0);

    osg::ref_ptr<PolylineUnit> bare = new PolylineUnit;
    osg::ref_ptr<LineUnit> other = lineUnit("0", "0", "1", "0");
    other->setmuParser(own);
    bare->addShapeObject(static_cast<IShapeUnit *>(other.get()));
    // A group without a parser hands that down too and takes away the child's own; the plain
    // number 1 still evaluates.
    bare->build();
    QVERIFY(!other->getmuParser());
}

void TestPolylineUnit::childLists()
{
    osg::ref_ptr<PolylineUnit> g = new PolylineUnit;
    osg::ref_ptr<Line> plain = new Line(V(0, 0, 0), V(1, 0, 0));
    osg::ref_ptr<LineUnit> unit = new LineUnit;
    g->addShapeObject(plain.get());
    g->addShapeObject(static_cast<IShapeUnit *>(unit.get()));
    QCOMPARE(g->getUnits(), std::vector<IShapeUnit *>({unit.get()}));
    QCOMPARE(g->getShapesNotUnit(), std::vector<ShapeObject *>({plain.get()}));
    QCOMPARE(g->getShapes(), std::vector<ShapeObject *>({plain.get(), unit.get()}));
    QVERIFY(unit->getParent() == g.get());
}

void TestPolylineUnit::copyClonesChildren()
{
    osg::ref_ptr<PolylineUnit> g = group(PolylineUnit::ShapeData());
    g->setID("G");
    g->setBeginDepth(3);
    g->build();
    // The clone keeps the id but not the begin depth, and gets children of its own. The assignment
    // further down shares the same child objects instead.
    osg::ref_ptr<PolylineUnit> c = g->clone();
    QCOMPARE(c->getUnitData().id, std::string("G"));
    QCOMPARE(c->getBeginDepth(), 0.0);
    QCOMPARE(int(c->getShapes().size()), 2);
    QVERIFY(c->getShapes()[0] != g->getShapes()[0]);
    QCOMPARE(int(c->getUnits().size()), 2);

    osg::ref_ptr<PolylineUnit> shared = new PolylineUnit;
    *shared = *g;
    QCOMPARE(shared->getShapes()[0], g->getShapes()[0]);
}

void TestPolylineUnit::failureKeepsMatrix()
{
    PolylineUnit::ShapeData d;
    d.width = "nosuchvar";
    osg::ref_ptr<PolylineUnit> g = group(d);
    g->setMatrix(osg::Matrixd::translate(1, 2, 3));
    int calls = 0;
    g->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    // The width names an undefined variable. The throw has to come before the matrix is replaced
    // and before callbacks run.
    QVERIFY_EXCEPTION_THROWN(g->build(), mup::ParserError);
    QCOMPARE(g->getMatrix(), osg::Matrixd::translate(1, 2, 3));
    QCOMPARE(calls, 0);
    // The children were rebuilt before the failing text.
    VERIFY_VEC(dynamic_cast<LineUnit *>(g->getShapes()[0])->getPoint(1), V(100, 0, 0), 0.0);
}

QTEST_GUILESS_MAIN(TestPolylineUnit)
#include "tst_polylineunit.moc"
