/*
 * Checks the units that keep their geometry as formula texts and turn them into points when
 * build() runs. A typical test fills a ShapeData with texts, hands over a parser that holds the
 * variables, builds, and reads the geometry back. Variables are bound by address, so changing a
 * value and building again is enough to move a shape. Further tests cover failed builds, the order
 * of evaluation, change callbacks and their ids, and what clone and assignment carry over.
 */
#include "ArcUnit.h"
#include "CircleUnit.h"
#include "LineUnit.h"
#include "RectangleUnit.h"
#include "ShapeTestUtil.h"

#include "mpParser.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace Shapeline;
using V = osg::Vec3d;
using Pts = std::vector<osg::Vec3d>;

namespace {

// The owner's side: one parser with the variables every unit reads.
struct Scene
{
    std::shared_ptr<mup::ParserX> parser = std::make_shared<mup::ParserX>(55);
    mup::Value w{100.0};
    mup::Value h{50.0};
    mup::Value one{1.0};
    // Each variable points at a member of this very Scene, so the Scene must outlive the builds
    // that use its parser. A copied Scene would share the parser, whose variables would still
    // point at the first one's values.
    Scene()
    {
        parser->DefineVar("w", mup::Variable(&w));
        parser->DefineVar("h", mup::Variable(&h));
        parser->DefineVar("one", mup::Variable(&one));
    }
};

// The texts are stored as they are; nothing is evaluated and there are no points until build().
osg::ref_ptr<LineUnit> lineUnit(const char *bx, const char *by, const char *ex, const char *ey)
{
    LineUnit::ShapeData d;
    d.begin = SPoint(bx, by);
    d.end = SPoint(ex, ey);
    return new LineUnit(d);
}

} // namespace

class TestShapeUnits : public QObject
{
    Q_OBJECT
private slots:
    void spoint();
    void defaultLineUnitBuilds();
    void lineFormulas_data();
    void lineFormulas();
    void variableChangeReachesItsUsers();
    void failedBuildChangesNothing();
    void formulaMetAgainFollowsItsParser();
    void arcCenterAngle();
    void arcThreePointOrder();
    void arcReverseRebuilds();
    void arcOtherDataTypeKeepsGeometry();
    void circleAndRectangle();
    void callbackIds();
    void callbackMayRemoveItself();
    void cloneAndAssign();
    void identity();
};

void TestShapeUnits::spoint()
{
    // Numbers become text with six decimals, 1.5 turning into 1.500000, because a unit stores
    // formulas and not values.
    const SPoint p(1.5, -2.0);
    QCOMPARE(p.x, std::string("1.500000"));
    QCOMPARE(p.y, std::string("-2.000000"));
    const SPoint d;
    QCOMPARE(d.x, std::string("0"));
    const SPoint s(std::string("a"), std::string("b"));
    QCOMPARE(s.y, std::string("b"));
}

void TestShapeUnits::defaultLineUnitBuilds()
{
    osg::ref_ptr<LineUnit> u = new LineUnit;
    // Zero points before build(), two after it, even when both ends are at the origin.
    QCOMPARE(u->getSize(), 0u);
    int calls = 0;
    u->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    // No parser is set, yet the default texts "0" evaluate.
    u->build();
    QCOMPARE(calls, 1);
    VERIFY_POINTS(shapetest::toVector(u->getPoints().get()), (Pts{V(0, 0, 0), V(0, 0, 0)}), 0.0);
    QVERIFY(!u->getmuParser());
    QCOMPARE(int(u->getShapeType()), int(ShapeType::lineType));
}

void TestShapeUnits::lineFormulas_data()
{
    QTest::addColumn<QString>("bx");
    QTest::addColumn<V>("begin");
    QTest::addColumn<bool>("valid");
    // Results pass through single precision: 1/3 comes back as 0.3333333432674408. QCOMPARE is
    // strict enough to tell this from the double 1/3.
    QTest::newRow("one/3 in single precision") << "one/3" << V(0.3333333432674408, 0, 0) << true;
    QTest::newRow("0.1 reads 0.10000000149011612") << "0.1" << V(0.10000000149011612, 0, 0) << true;
    QTest::newRow("w-h") << "w-h" << V(50, 0, 0) << true;
    QTest::newRow("sin(0)+w/4") << "sin(0)+w/4" << V(25, 0, 0) << true;
}

void TestShapeUnits::lineFormulas()
{
    QFETCH(QString, bx);
    QFETCH(V, begin);
    QFETCH(bool, valid);
    Scene scene;
    const QByteArray text = bx.toUtf8();
    osg::ref_ptr<LineUnit> u = lineUnit(text.constData(), "0", "w", "h");
    u->setmuParser(scene.parser);
    u->build();
    // The rows vary just the x text of the begin point; the end is the same w, h in all of them.
    QCOMPARE(u->getPoint(0).x(), begin.x());
    VERIFY_VEC(u->getPoint(1), V(100, 50, 0), 0.0);
    QCOMPARE(u->isVaild(), valid);
}

void TestShapeUnits::variableChangeReachesItsUsers()
{
    Scene scene;
    osg::ref_ptr<LineUnit> usesW = lineUnit("0", "0", "w", "0");
    osg::ref_ptr<LineUnit> usesH = lineUnit("0", "0", "0", "h");
    RectangleUnit::ShapeData rd;
    rd.center = SPoint("w/2", "h/2");
    rd.width = "w";
    rd.height = "h";
    osg::ref_ptr<RectangleUnit> usesBoth = new RectangleUnit(rd);
    CircleUnit::ShapeData cd;
    cd.center = SPoint("10", "10");
    cd.radius = "5";
    osg::ref_ptr<CircleUnit> usesNone = new CircleUnit(cd);
    // Plain pointers, kept alive by the ref_ptrs above. The order has to match the changed[] table
    // below.
    std::vector<IShapeUnit *> units{usesW.get(), usesH.get(), usesBoth.get(), usesNone.get()};
    for (IShapeUnit *u : units) {
        u->setmuParser(scene.parser);
        u->build();
    }
    std::vector<Pts> before;
    for (IShapeUnit *u : units)
        before.push_back(shapetest::toVector(u->asShapeObject()->getPoints().get()));

    // Writes into the value the parser already points at, so no variable has to be defined again.
    scene.w = 200.0;
    for (IShapeUnit *u : units)
        u->build();
    // All four are rebuilt, but just the two whose formulas mention w may move. The comparison is
    // exact, so the other two must come out with identical points.
    const bool changed[] = {true, false, true, false};
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Pts now = shapetest::toVector(units[i]->asShapeObject()->getPoints().get());
        QCOMPARE(!shapetest::nearAll(now, before[i], 0.0), changed[i]);
    }
    VERIFY_VEC(usesW->getPoint(1), V(200, 0, 0), 0.0);
    QCOMPARE(usesBoth->getWidth(), 200.0);
    // The centre is a formula as well: w/2 = 100, while h/2 stays 25.
    VERIFY_VEC(usesBoth->getCenter(), V(100, 25, 0), 0.0);
}

void TestShapeUnits::failedBuildChangesNothing()
{
    Scene scene;
    osg::ref_ptr<LineUnit> u = lineUnit("w", "0", "0", "h");
    u->setmuParser(scene.parser);
    u->build();
    int calls = 0;
    // Added after the first good build, so the count stays 0 unless a failing build reports a
    // change.
    u->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    // Unknown names and broken texts, and formulas that give no finite number: text, a
    // complex number, a division by zero.
    for (const char *bad : {"depth*2", "1 +", "\"abc\"", "sqrt(-1)", "1/0", "-1/0"}) {
        // Starts from the formulas in use and replaces one text, so the other three stay valid in
        // each round.
        LineUnit::ShapeData d = u->getShapeData();
        d.end.y = bad; // the last text: everything before it evaluates fine
        u->seShapetData(d);
        bool threw = false;
        try {
            u->build();
        } catch (const mup::ParserError &e) {
            threw = !e.GetMsg().empty();
        }
        QVERIFY2(threw, bad);
        // The points are still those of the good build, so new coordinates may be stored only
        // after the last text has evaluated.
        VERIFY_POINTS(shapetest::toVector(u->getPoints().get()), (Pts{V(100, 0, 0), V(0, 50, 0)}), 0.0);
        QCOMPARE(calls, 0);
    }
}

// Formulas met again are not parsed again, yet they follow what the parser defines now.
void TestShapeUnits::formulaMetAgainFollowsItsParser()
{
    Scene scene;
    osg::ref_ptr<LineUnit> u = lineUnit("w", "0", "depth", "h");
    u->setmuParser(scene.parser);
    // The failure must not be remembered: the same text has to work as soon as depth is defined.
    QVERIFY_EXCEPTION_THROWN(u->build(), mup::ParserError);

    mup::Value depth{18.0};
    scene.parser->DefineVar("depth", mup::Variable(&depth));
    u->build();
    VERIFY_POINTS(shapetest::toVector(u->getPoints().get()), (Pts{V(100, 0, 0), V(18, 50, 0)}), 0.0);

    // Same variable, new value: a formula kept from before has to read it afresh.
    depth = 25.0;
    scene.w = 300.0;
    u->build();
    VERIFY_POINTS(shapetest::toVector(u->getPoints().get()), (Pts{V(300, 0, 0), V(25, 50, 0)}), 0.0);

    // The same name bound to another value.
    mup::Value other{7.0};
    // The name now leads to a different address. A formula still bound to the old value would give
    // 25 instead of 7.
    scene.parser->RemoveVar("depth");
    scene.parser->DefineVar("depth", mup::Variable(&other));
    u->build();
    VERIFY_VEC(u->getPoint(1), V(7, 50, 0), 0.0);

    // Another parser with other values, for the same texts.
    Scene second;
    second.w = 42.0;
    mup::Value third{3.0};
    second.parser->DefineVar("depth", mup::Variable(&third));
    // Equal texts with another parser must read that parser's variables: w = 42 and depth = 3.
    u->setmuParser(second.parser);
    u->build();
    VERIFY_POINTS(shapetest::toVector(u->getPoints().get()), (Pts{V(42, 0, 0), V(3, 50, 0)}), 0.0);

    scene.parser->RemoveVar("depth");
    u->setmuParser(scene.parser);
    // depth is gone from the first parser, so its formula has to fail again, although the text has
    // just worked with the second one.
    QVERIFY_EXCEPTION_THROWN(u->build(), mup::ParserError);
}

void TestShapeUnits::arcCenterAngle()
{
    Scene scene;
    ArcUnit::ShapeData d;
    d.center = SPoint("0", "0");
    d.radius = "10";
    d.beginAngle = "90";
    d.endAngle = "180";
    osg::ref_ptr<ArcUnit> u = new ArcUnit(d);
    u->setmuParser(scene.parser);
    u->build();
    V c;
    double r = 0, a0 = 0, a1 = 0;
    QVERIFY(u->getData(c, r, a0, a1));
    // The angle texts are in degrees, getData() returns radians: 90 becomes pi/2.
    QVERIFY(std::fabs(a0 - osg::PI_2) < 1e-9);
    QVERIFY(std::fabs(a1 - osg::PI) < 1e-9);
    // cos(pi/2) in doubles is about 6e-17 and not 0. The tolerance is 0, so the expected point is
    // computed the same way instead of being written as 0.
    VERIFY_VEC(u->getPointBegin(), V(10 * std::cos(osg::PI_2), 10, 0), 0.0);
    VERIFY_VEC(u->getPointEnd(), V(-10, 10 * std::sin(osg::PI), 0), 0.0);
}

void TestShapeUnits::arcThreePointOrder()
{
    Scene scene;
    ArcUnit::ShapeData d;
    d.dataType = ArcShapeDataType::ThreePoint;
    // The formula is an assignment and changes w for whatever is evaluated after it. That makes
    // the order visible: end, centre, begin, so the begin point reads -7 and not -100.
    d.endPoint = SPoint("w=7", "0");   // evaluated first: later texts see w = 7
    d.centerPoint = SPoint("0", "w");
    d.beginPoint = SPoint("-w", "0");
    osg::ref_ptr<ArcUnit> u = new ArcUnit(d);
    u->setmuParser(scene.parser);
    u->build();
    VERIFY_VEC(u->getPointEnd(), V(7, 0, 0), 0.0);
    VERIFY_VEC(u->getPointCenter(), V(0, 7, 0), 0.0);
    VERIFY_VEC(u->getPointBegin(), V(-7, 0, 0), 0.0);
    // From (-7, 0) over (0, 7) to (7, 0) the arc passes above the origin, which is clockwise.
    QVERIFY(u->isClockwise());
}

void TestShapeUnits::arcReverseRebuilds()
{
    // One ShapeData holds the texts for both forms, and dataType decides which of them count; 1 is
    // ThreePoint.
    for (int form : {0, 1}) {
        ArcUnit::ShapeData d;
        d.dataType = ArcShapeDataType::_from_integral(form);
        d.center = SPoint("0", "0");
        d.radius = "10";
        d.beginAngle = "0";
        d.endAngle = "90";
        d.beginPoint = SPoint("10", "0");
        d.centerPoint = SPoint("7", "7");
        d.endPoint = SPoint("0", "10");
        osg::ref_ptr<ArcUnit> u = new ArcUnit(d);
        u->build();
        u->setBeginDepth(1);
        // Reversing has to rewrite the formulas along with the points. Otherwise the build() below
        // would bring back the old direction. The depths swap as well, so the begin depth 1
        // becomes the end depth.
        u->reverse();
        QCOMPARE(u->getEndDepth(), 1.0);
        const V b = u->getPointBegin(), e = u->getPointEnd();
        QVERIFY(u->isClockwise());
        u->build();
        VERIFY_VEC(u->getPointBegin(), b, 1e-6);
        VERIFY_VEC(u->getPointEnd(), e, 1e-6);
        QVERIFY(u->isClockwise());
    }
}

void TestShapeUnits::arcOtherDataTypeKeepsGeometry()
{
    ArcUnit::ShapeData d;
    // The value 5 matches neither data form. build() then evaluates no new geometry and keeps what
    // setData() stored, but still reports a change.
    d.dataType = ArcShapeDataType::_from_integral_unchecked(5);
    osg::ref_ptr<ArcUnit> u = new ArcUnit(d);
    u->setData(V(1, 0, 0), V(0, 1, 0), V(-1, 0, 0));
    int calls = 0;
    u->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    u->build();
    QCOMPARE(calls, 1);
    VERIFY_VEC(u->getPointCenter(), V(0, 1, 0), 0.0);
}

void TestShapeUnits::circleAndRectangle()
{
    Scene scene;
    CircleUnit::ShapeData cd;
    cd.center = SPoint("w", "h");
    cd.radius = "h/2";
    osg::ref_ptr<CircleUnit> c = new CircleUnit(cd);
    c->setmuParser(scene.parser);
    c->build();
    VERIFY_VEC(c->getCenter(), V(100, 50, 0), 0.0);
    QCOMPARE(c->getRadius(), 25.0);

    RectangleUnit::ShapeData rd;
    rd.width = "4";
    rd.height = "2";
    osg::ref_ptr<RectangleUnit> r = new RectangleUnit(rd);
    QCOMPARE(r->getSize(), 0u); // nothing evaluated before build
    r->build();
    // The centre defaults to the origin, so width 4 and height 2 give corners at x = ±2 and y =
    // ±1. They run counterclockwise from the lower left, and the first point is repeated to close
    // the outline.
    VERIFY_POINTS(shapetest::toVector(r->getPoints().get()),
                  (Pts{V(-2, -1, 0), V(2, -1, 0), V(2, 1, 0), V(-2, 1, 0), V(-2, -1, 0)}), 0.0);
}

void TestShapeUnits::callbackIds()
{
    osg::ref_ptr<LineUnit> u = new LineUnit;
    auto noop = [](IShapeUnit *) {};
    QCOMPARE(u->addOnChangeCall(noop), 1);
    QCOMPARE(u->addOnChangeCall(noop), 2);
    QCOMPARE(u->addOnChangeCall(noop), 3);
    QVERIFY(u->removeOnChangeCall(2));
    QVERIFY(u->removeOnChangeCall(3));
    QVERIFY(!u->removeOnChangeCall(3));
    // Freed ids are handed out again, the last freed first: 3, then 2, and after that the next new
    // number, 4. An id kept after removal may therefore belong to another callback later.
    QCOMPARE(u->addOnChangeCall(noop), 3);
    QCOMPARE(u->addOnChangeCall(noop), 2);
    QCOMPARE(u->addOnChangeCall(noop), 4);
    QVERIFY(!u->removeOnChangeCall(99));
}

void TestShapeUnits::callbackMayRemoveItself()
{
    osg::ref_ptr<LineUnit> u = new LineUnit;
    QStringList order;
    int selfId = 0;
    u->addOnChangeCall([&order](IShapeUnit *) { order << "first"; });
    // selfId is captured by reference because the id is known only once addOnChangeCall() has
    // returned.
    selfId = u->addOnChangeCall([&order, &selfId, u](IShapeUnit *unit) {
        order << "self";
        QCOMPARE(unit, static_cast<IShapeUnit *>(u.get()));
        // Removal happens while the unit is going through its callbacks. The round has to go on to
        // "last", and the second round must skip "self".
        unit->removeOnChangeCall(selfId);
    });
    u->addOnChangeCall([&order](IShapeUnit *) { order << "last"; });
    u->onchange();
    u->onchange();
    QCOMPARE(order, QStringList({"first", "self", "last", "first", "last"}));

    // An empty function is accepted when added; calling it during onchange() is what throws.
    u->addOnChangeCall(std::function<void(IShapeUnit *)>());
    QVERIFY_EXCEPTION_THROWN(u->onchange(), std::bad_function_call);
}

void TestShapeUnits::cloneAndAssign()
{
    Scene scene;
    osg::ref_ptr<LineUnit> u = lineUnit("1", "2", "3", "4");
    u->setmuParser(scene.parser);
    u->setID("L1");
    int calls = 0;
    u->addOnChangeCall([&calls](IShapeUnit *) { ++calls; });
    u->build();
    QCOMPARE(calls, 1);

    // Cloning a LineUnit drops the id, in the unit data and in ShapeObject alike, but keeps
    // formulas and parser.
    osg::ref_ptr<LineUnit> c = u->clone();
    QVERIFY(c->getUnitData().id.empty());
    QVERIFY(c->ShapeObject::getID().empty());
    QCOMPARE(c->getShapeData().end.y, std::string("4"));
    QCOMPARE(c->getmuParser(), scene.parser);
    c->build();
    QCOMPARE(calls, 1); // the callback stayed with u

    // Assignment takes identity, parser and formulas, not the callbacks.
    osg::ref_ptr<LineUnit> target = new LineUnit;
    int targetCalls = 0;
    target->addOnChangeCall([&targetCalls](IShapeUnit *) { ++targetCalls; });
    target->setBeginDepth(5);
    *target = *u;
    QCOMPARE(target->getUnitData().id, std::string("L1"));
    // Of the state checked here, the depth is the part that assignment leaves to the target.
    QCOMPARE(target->getBeginDepth(), 5.0);
    target->build();
    QCOMPARE(calls, 1);
    QCOMPARE(targetCalls, 1);
    // The target had one callback of its own, so its next id is 2: neither callbacks nor id
    // counting came over from u.
    QCOMPARE(target->addOnChangeCall([](IShapeUnit *) {}), 2);
}

void TestShapeUnits::identity()
{
    osg::ref_ptr<LineUnit> u = new LineUnit;
    u->setID("id-1");
    u->setName("left side");
    QCOMPARE(u->getID(), std::string("id-1"));
    // The id is kept in two places, the unit data and ShapeObject, and setID() writes both.
    // setName() likewise reaches the name in osg::Object.
    QCOMPARE(u->ShapeObject::getID(), std::string("id-1"));
    QCOMPARE(u->osg::Object::getName(), std::string("left side"));
    IShapeUnit *asUnit = u.get();
    // The IShapeUnit part starts at the same address as the whole object, so a pointer that went
    // through void * means the same thing from either type.
    QCOMPARE(static_cast<void *>(asUnit), static_cast<void *>(u.get()));
    QCOMPARE(asUnit->asShapeObject(), static_cast<ShapeObject *>(u.get()));
    u->setUnitData({"x", "y"});
    QCOMPARE(u->getName(), std::string("y"));
    // setUnitData() replaces the unit data alone, so the ShapeObject id stays at the old text;
    // setID() is the call that keeps the two equal.
    QCOMPARE(u->ShapeObject::getID(), std::string("id-1"));
}

QTEST_GUILESS_MAIN(TestShapeUnits)
#include "tst_shapeunits.moc"
