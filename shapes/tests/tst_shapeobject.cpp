/*
 * Checks the state that every shape inherits from ShapeObject: produce data, thickness, matrix,
 * id, parent and depths. The tests show which of these a new shape starts with, and which of them
 * travel with copy construction, assignment and clone(). Much of the checking is for unwanted
 * sharing, where a change to one shape would show up in another. The final test fixes the order in
 * which the matrices of nested shapes are multiplied.
 */
#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeTestUtil.h"

#include <QTest>

#include <json/value.h>

using namespace Shapeline;

namespace {

// Gives one sample of each kind the data rows name. A text that matches none of the comparisons
// falls through to the two-line polyline, so a mistyped kind would silently test that one.
osg::ref_ptr<ShapeObject> makeShape(const QString &kind)
{
    if (kind == "line")
        return new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(10, 0, 0));
    if (kind == "rectangle")
        return new Rectangle(0, 0, 4, 2);
    if (kind == "arc")
        return new Arc(osg::Vec3d(0, 0, 0), 10, 0, osg::PI_2);
    if (kind == "circle")
        return new Circle(osg::Vec3d(1, 2, 0), 3);
    osg::ref_ptr<Polyline> p = new Polyline;
    p->addShapeObject(new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0)));
    p->addShapeObject(new Line(osg::Vec3d(1, 0, 0), osg::Vec3d(1, 1, 0)));
    return p;
}

} // namespace

class TestShapeObject : public QObject
{
    Q_OBJECT
private slots:
    void newShapeDefaults();
    void changeStaysWithItsShape_data();
    void changeStaysWithItsShape();
    void thickness_data();
    void thickness();
    void produceDataByKey();
    void copyDropsParentAndId();
    void assignmentKeepsTargetFields();
    void cloneSharesNothingMutable_data();
    void cloneSharesNothingMutable();
    void classNames_data();
    void classNames();
    void worldMatrix();
};

void TestShapeObject::newShapeDefaults()
{
    osg::ref_ptr<Line> line = new Line;
    const Json::Value &pd = line->getProduceData();
    QCOMPARE(int(pd.size()), 4);
    // The stored type is checked apart from the value because asInt() and asDouble() convert
    // between numbers: an integer 0 would pass asDouble() == 0.0 as well.
    QCOMPARE(pd["ProduceStyle"].type(), Json::intValue);
    QCOMPARE(pd["ProduceStyle"].asInt(), 0);
    QCOMPARE(pd["thickness"].type(), Json::realValue);
    QCOMPARE(pd["thickness"].asDouble(), 0.0);
    QCOMPARE(pd["depth"].type(), Json::realValue);
    // face starts at -1, unlike the other numbers, so 0 is a value that has to be set.
    QCOMPARE(pd["face"].asInt(), -1);
    QVERIFY(line->getMatrix().isIdentity());
    QVERIFY(line->getID().empty());
    QVERIFY(line->getParent() == nullptr);
    QCOMPARE(line->getBeginDepth(), 0.0);
    QCOMPARE(line->getEndDepth(), 0.0);
    QVERIFY(!line->getIsClosed());
    QCOMPARE(int(line->getShapeType()), int(ShapeType::lineType));
}

void TestShapeObject::changeStaysWithItsShape_data()
{
    QTest::addColumn<QString>("change");
    for (const char *c : {"produce data by reference", "produce data by key", "whole produce data",
                          "thickness", "matrix", "id", "matrix applied"})
        QTest::newRow(c) << QString(c);
}

// Shapes left at their defaults share them; a change to one shape must not reach the
// others, made before or after it, and must read back through a const view.
void TestShapeObject::changeStaysWithItsShape()
{
    QFETCH(QString, change);
    osg::ref_ptr<Line> before = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));
    osg::ref_ptr<Line> line = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));
    // A copy by value, not a reference, so it still holds the original defaults if a change leaks
    // into the shared ones.
    const Json::Value defaults = before->getProduceData();
    const osg::Matrixd moved = osg::Matrixd::translate(3, 4, 0);
    if (change == "produce data by reference")
        line->getProduceData()["face"] = 7;
    else if (change == "produce data by key")
        line->setProduceData("face", Json::Value(7));
    else if (change == "whole produce data")
        line->setProduceData(Json::Value(7));
    else if (change == "thickness")
        line->setThickness(7);
    else if (change == "matrix")
        line->setMatrix(moved);
    else if (change == "id")
        line->setID("seven");
    else {
        // Applying the matrix moves it into the points: (1, 0) shifted by (3, 4) reads (4, 4), and
        // the matrix is identity again afterwards.
        line->setMatrix(moved);
        line->applyMatrix(true);
    }
    osg::ref_ptr<Line> after = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));

    // The const reference makes these calls go through const access, where no private copy of the
    // shared defaults can be created on the way to the answer.
    const ShapeObject &view = *line;
    if (change == "produce data by reference" || change == "produce data by key")
        QCOMPARE(view.getProduceData()["face"].asInt(), 7);
    else if (change == "whole produce data")
        QCOMPARE(view.getProduceData(), Json::Value(7));
    else if (change == "thickness")
        QCOMPARE(view.getThickness(), 7.0);
    else if (change == "matrix")
        QCOMPARE(view.getMatrix(), moved);
    else if (change == "id")
        QCOMPARE(view.getID(), std::string("seven"));
    else
        VERIFY_VEC(line->getPoint(1), osg::Vec3d(4, 4, 0), 0.0);
    // Applying has to leave no matrix behind, or the shift would count twice. Setting an id must
    // not disturb the matrix at all.
    if (change == "matrix applied" || change == "id")
        QVERIFY(view.getMatrix().isIdentity());
    // One neighbour was made before the change and one after it, so both a shared live value and
    // an altered default would be caught.
    for (const Line *other : {before.get(), after.get()}) {
        const ShapeObject &o = *other;
        QCOMPARE(o.getProduceData(), defaults);
        QVERIFY(o.getMatrix().isIdentity());
        QVERIFY(o.getID().empty());
        QCOMPARE(o.getThickness(), 0.0);
    }
    QCOMPARE(Line().getProduceData(), defaults);
}

void TestShapeObject::thickness_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("throws");
    // The getter passes through float, so 0.1 returns as 0.10000000149011612. QCOMPARE on doubles
    // allows a relative difference of about 1e-12, while the two differ by about 1.5e-8, so the
    // row does tell single from double precision.
    QTest::newRow("set 0.1 reads back in single precision") << "set0.1" << 0.10000000149011612 << false;
    QTest::newRow("real 18.3 reads 18.299999237060547") << "set18.3" << 18.299999237060547 << false;
    // A missing member reads as a JSON null, which converts to 0 instead of failing.
    QTest::newRow("member removed reads 0") << "remove" << 0.0 << false;
    QTest::newRow("integer 5") << "int5" << 5.0 << false;
    QTest::newRow("true reads 1") << "true" << 1.0 << false;
    // Text is refused even when it looks like a number: "18" throws and is not parsed.
    QTest::newRow("text throws") << "text" << 0.0 << true;
}

void TestShapeObject::thickness()
{
    QFETCH(QString, stored);
    QFETCH(double, expected);
    QFETCH(bool, throws);
    osg::ref_ptr<Line> line = new Line;
    if (stored == "set0.1")
        line->setThickness(0.1);
    else if (stored == "set18.3")
        line->setThickness(18.3);
    else if (stored == "remove")
        line->getProduceData().removeMember("thickness");
    else if (stored == "int5")
        line->getProduceData()["thickness"] = 5;
    else if (stored == "true")
        line->getProduceData()["thickness"] = true;
    else
        line->getProduceData()["thickness"] = "18";

    if (throws) {
        // The failed read must leave the stored text as it was, which the next line checks.
        VERIFY_THROWS_TEXT(Json::LogicError, line->getThickness(), "Value is not convertible to float.");
        QCOMPARE(line->getProduceData()["thickness"].asString(), std::string("18"));
        return;
    }
    QCOMPARE(line->getThickness(), expected);
    // Precision is lost on reading, not on storing. mid(3) cuts off "set", so "set18.3" gives
    // 18.3, and the JSON member has to hold that double.
    if (stored.startsWith("set")) // stored as a double-precision real
        QCOMPARE(line->getProduceData()["thickness"].asDouble(), stored.mid(3).toDouble());
}

void TestShapeObject::produceDataByKey()
{
    osg::ref_ptr<Line> line = new Line;
    const Json::Value before = line->getProduceData();
    // A null key is ignored: nothing is added, and the whole value is not replaced by 7 either.
    line->setProduceData(nullptr, Json::Value(7));
    QCOMPARE(line->getProduceData(), before);

    line->setProduceData("face", Json::Value(1));
    Json::Value expected = before;
    // Writing by key changes that one member; the other three defaults stay.
    expected["face"] = 1;
    QCOMPARE(line->getProduceData(), expected);

    Json::Value whole(Json::objectValue);
    whole["x"] = "y";
    // Without a key the call replaces and does not merge, so the default members are gone and x is
    // the only one left.
    line->setProduceData(whole);
    QCOMPARE(line->getProduceData(), whole);
}

void TestShapeObject::copyDropsParentAndId()
{
    osg::ref_ptr<Polyline> parent = new Polyline;
    osg::ref_ptr<Line> line = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));
    // Gives the line a parent, so that the null parent of the copy below means something.
    parent->addShapeObject(line.get());
    line->setID("L1");
    line->setMatrix(osg::Matrixd::translate(1, 2, 3));
    line->setProduceData("face", Json::Value(1));
    line->setBeginDepth(2);
    line->setEndDepth(3);
    line->setIsClosed(true);

    // Copy construction carries matrix, produce data, depths and the closed flag. Id and parent
    // stay behind: the copy is in no parent's list, and the source keeps its place in its own.
    osg::ref_ptr<Line> copy = new Line(*line);
    QVERIFY(copy->getID().empty());
    QVERIFY(copy->getParent() == nullptr);
    QCOMPARE(copy->getMatrix(), line->getMatrix());
    QCOMPARE(copy->getProduceData(), line->getProduceData());
    QCOMPARE(copy->getBeginDepth(), 2.0);
    QCOMPARE(copy->getEndDepth(), 3.0);
    QVERIFY(copy->getIsClosed());
    QVERIFY(line->getParent() == parent.get());
}

void TestShapeObject::assignmentKeepsTargetFields()
{
    // Both lines get different points and fields, so every comparison below can tell whose value
    // survived.
    osg::ref_ptr<Line> a = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));
    osg::ref_ptr<Line> b = new Line(osg::Vec3d(5, 5, 0), osg::Vec3d(6, 6, 0));
    a->setID("a");
    a->setMatrix(osg::Matrixd::translate(1, 0, 0));
    a->setBeginDepth(4);
    a->setProduceData("face", Json::Value(1));
    const Json::Value pdBefore = a->getProduceData();
    b->setBeginDepth(9);
    b->setID("b");

    *a = *b;
    // Assignment differs from copy construction: the target keeps its own id, matrix, depth and
    // produce data, and takes over the geometry.
    QCOMPARE(a->getID(), std::string("a"));
    QCOMPARE(a->getMatrix(), osg::Matrixd::translate(1, 0, 0));
    QCOMPARE(a->getBeginDepth(), 4.0);
    QCOMPARE(a->getProduceData(), pdBefore);
    // The point array is now shared.
    a->setPoint(0, osg::Vec3d(-1, -1, 0));
    // Writing through a shows up in b, because assignment passed on the array itself and not its
    // contents. Use clone() where the two must be independent.
    VERIFY_VEC(b->getPoint(0), osg::Vec3d(-1, -1, 0), 0.0);
}

void TestShapeObject::cloneSharesNothingMutable_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"line", "rectangle", "arc", "circle", "polyline"})
        QTest::newRow(k) << QString(k);
}

void TestShapeObject::cloneSharesNothingMutable()
{
    QFETCH(QString, kind);
    osg::ref_ptr<ShapeObject> src = makeShape(kind);
    src->setProduceData("face", Json::Value(2));
    src->setBeginDepth(1.5);
    // Copies the points out, so later edits to the source array could not change the reference
    // too.
    const std::vector<osg::Vec3d> before = shapetest::toVector(src->getPoints().get());

    osg::ref_ptr<ShapeObject> copy = src->clone();
    QCOMPARE(int(copy->getShapeType()), int(src->getShapeType()));
    QVERIFY(copy->getParent() == nullptr);
    QCOMPARE(copy->getProduceData(), src->getProduceData());
    QCOMPARE(copy->getBeginDepth(), 1.5);
    VERIFY_POINTS(shapetest::toVector(copy->getPoints().get()), before, 1e-12);
    // Called through osg::Object, this reaches the virtual clone(CopyOp) that OSG uses, and the
    // result must still be a ShapeObject.
    osg::ref_ptr<osg::Object> viaOsg = static_cast<osg::Object *>(src.get())->clone(osg::CopyOp::DEEP_COPY_ALL);
    QVERIFY(dynamic_cast<ShapeObject *>(viaOsg.get()));

    // Change everything on the copy; the source must not move.
    copy->getProduceData()["face"] = 9;
    // Moving by (50, 50), applying and reversing writes to the copy's points. If any array were
    // shared, the source would no longer match the snapshot.
    copy->setMatrix(osg::Matrixd::translate(50, 50, 0));
    copy->applyMatrix(true);
    copy->reverse();
    QCOMPARE(src->getProduceData()["face"].asInt(), 2);
    QCOMPARE(src->getBeginDepth(), 1.5);
    VERIFY_POINTS(shapetest::toVector(src->getPoints().get()), before, 1e-12);
}

void TestShapeObject::classNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("line") << "line" << "Line";
    QTest::newRow("rectangle") << "rectangle" << "Rectangle";
    QTest::newRow("arc") << "arc" << "Arc";
    QTest::newRow("circle") << "circle" << "Circle";
    // Polyline reports the name of its base class, so className() cannot tell it from a plain
    // ShapeObject; getShapeType() can.
    QTest::newRow("polyline keeps the base name") << "polyline" << "ShapeObject";
}

void TestShapeObject::classNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    osg::ref_ptr<ShapeObject> s = makeShape(kind);
    QCOMPARE(QString(s->className()), name);
    QCOMPARE(QString(s->libraryName()), QString());
    // cloneType() makes an empty object of the same kind, checked here by name and by shape type,
    // which also covers the polyline.
    osg::ref_ptr<ShapeObject> blank = s->cloneType();
    QCOMPARE(QString(blank->className()), name);
    QCOMPARE(int(blank->getShapeType()), int(s->getShapeType()));
}

void TestShapeObject::worldMatrix()
{
    osg::ref_ptr<Polyline> grand = new Polyline;
    osg::ref_ptr<Polyline> parent = new Polyline;
    osg::ref_ptr<Line> line = new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0));
    grand->addShapeObject(parent.get());
    parent->addShapeObject(line.get());
    // Rotation, translation and scaling do not commute, so a wrong order of factors shows. In
    // OSG's row-vector form the origin times p * own is (20, 0, 0), while own * p would give (10,
    // 0, 0).
    const osg::Matrixd g = osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1));
    const osg::Matrixd p = osg::Matrixd::translate(10, 0, 0);
    const osg::Matrixd own = osg::Matrixd::scale(2, 2, 2);
    grand->setMatrix(g);
    parent->setMatrix(p);
    line->setMatrix(own);

    // The factors run from the outermost ancestor down to the shape. Null walks to the root; a
    // given ancestor ends the walk and its own matrix is left out, so passing the direct parent
    // leaves just own.
    QCOMPARE(line->getWordMatrix(nullptr), g * p * own);
    QCOMPARE(line->getWordMatrix(parent.get()), own);
    QCOMPARE(line->getWordMatrix(grand.get()), p * own);
}

QTEST_GUILESS_MAIN(TestShapeObject)
#include "tst_shapeobject.moc"
