/*
 * Checks how carving shapes turn into JSON and back, mostly by comparing texts. Write tests build
 * shapes, run WriteToJson or a ShapeObjectJsonWriter, and compare compact JSON; read tests parse a
 * document, run ReadFromJson and compare the text that describe() gives for the resulting shapes.
 * The round trip joins both directions. The remaining cases cover production data, single points,
 * values of the wrong JSON type, a root that cannot take entries, copied writers and a locale with
 * a decimal comma.
 */
#include "CarvingTestUtil.h"
#include "ShapeJson.h"
#include "ShapeObjectJsonWriter.h"

#include "ShapeUnit.h"
#include "testsupport/CommaLocale.h"

#include <QTest>

#include <functional>

using namespace Shapeline;
using carvingtest::describe;
using carvingtest::parse;
using V = osg::Vec3d;
using ShapeList = std::list<osg::ref_ptr<ShapeObject>>;
using ListMaker = std::function<ShapeList()>;

// QTest columns and QFETCH pass values through QVariant, so the function type must be a known meta
// type before addColumn uses it.
Q_DECLARE_METATYPE(ListMaker)

namespace {

// Returns an object nobody owns yet; the caller must hand it to an osg::ref_ptr or to a parent
// shape, which then keeps it alive.
Line *line(std::vector<V> pts)
{
    auto *l = new Line;
    l->setPoints(pts);
    return l;
}

// The one shape kind used here for which the writer produces no entry; the tests mix it with
// others to show that it leaves no gap.
Spline *spline()
{
    auto *s = new Spline;
    s->setPoints(std::vector<V>{V(0, 0, 0), V(5, 5, 0), V(10, 0, 0)});
    return s;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row, so
// the two must be renamed together.
class TestShapeJson : public QObject
{
    Q_OBJECT
private slots:
    void write_data();
    void write();
    void read_data();
    void read();
    void roundTrip();
    void produceDataMerge();
    void pointObject();
    void wrongTypes_data();
    void wrongTypes();
    void writeIntoObjectRoot();
    void writerCopies();
    void commaLocale();
};

// A row stores a function that makes the shapes, not the shapes themselves, so they come into
// being only when write() runs that row. %PD% in an expected text stands for the default
// production data, which write() fills in.
void TestShapeJson::write_data()
{
    QTest::addColumn<ListMaker>("make");
    QTest::addColumn<QString>("expected");

    QTest::newRow("circle at (10, 20) radius 5: five-decimal point text, number radius")
        << ListMaker([] { return ShapeList{new Circle(V(10, 20, 0), 5)}; })
        << R"([{"ProduceData":%PD%,"center":"10.00000 20.00000 0.00000","radius":5.0,"type":"Circle"}])";
    QTest::newRow("polyline of a line and an arc: one entry, children in order, no ProduceData")
        << ListMaker([] {
               osg::ref_ptr<Polyline> p = new Polyline;
               // Set only to show that it does not appear: the list writer gives the polyline
               // "children" and "type" but no "ProduceData", while the line and the arc each carry
               // theirs.
               p->setProduceData("face", 1);
               p->addShapeObject(line({V(0, 0, 0), V(10, 0, 0)}));
               p->addShapeObject(new Arc(V(10, 0, 0), V(15, 5, 0), V(10, 10, 0)));
               return ShapeList{p};
           })
        << R"([{"children":[
              {"ProduceData":%PD%,"points":["0.00000 0.00000 0.00000","10.00000 0.00000 0.00000"],"type":"Line"},
              {"ProduceData":%PD%,"points":["10.00000 0.00000 0.00000","15.00000 5.00000 0.00000","10.00000 10.00000 0.00000"],"type":"Arc"}],
              "type":"Polyline"}])";
    QTest::newRow("a spline writes nothing, the shapes around it stay")
        << ListMaker([] {
               return ShapeList{line({V(0, 0, 0), V(1, 0, 0)}), spline(),
                                new Rectangle(V(1, 2, 0), 3, 4)};
           })
        << R"([{"ProduceData":%PD%,"points":["0.00000 0.00000 0.00000","1.00000 0.00000 0.00000"],"type":"Line"},
              {"ProduceData":%PD%,"center":"1.00000 2.00000 0.00000","height":4.0,"type":"Rectangle","width":3.0}])";
    // The root becomes an array only with the first entry, so a list without writable shapes gives
    // null rather than [].
    QTest::newRow("only a spline: the root stays null")
        << ListMaker([] { return ShapeList{spline()}; }) << "null";
    QTest::newRow("nested polylines nest, a spline inside writes nothing")
        << ListMaker([] {
               osg::ref_ptr<Polyline> outer = new Polyline;
               osg::ref_ptr<Polyline> inner = new Polyline;
               inner->addShapeObject(spline());
               inner->addShapeObject(new Circle(V(0, 0, 0), 1));
               outer->addShapeObject(inner.get());
               return ShapeList{outer};
           })
        << R"([{"children":[{"children":[{"ProduceData":%PD%,"center":"0.00000 0.00000 0.00000","radius":1.0,"type":"Circle"}],"type":"Polyline"}],"type":"Polyline"}])";
    QTest::newRow("production data copied, seven significant digits in point texts")
        << ListMaker([] {
               // 1234.56789 comes out as 1234.56787 because the nearest single-precision value is
               // 1234.56787109375. -0.000004 rounds to zero at five decimals but keeps its sign,
               // giving -0.00000, and 1e-6 gives 0.00000.
               osg::ref_ptr<Line> l = line({V(1234.56789, -0.000004, 1e-6), V(2, 2, 2)});
               l->setProduceData("depth", 2.5);
               l->setProduceData("face", -1);
               return ShapeList{l};
           })
        << R"([{"ProduceData":{"ProduceStyle":0,"depth":2.5,"face":-1,"thickness":0.0},"points":["1234.56787 -0.00000 0.00000","2.00000 2.00000 2.00000"],"type":"Line"}])";
}

void TestShapeJson::write()
{
    QFETCH(ListMaker, make);
    QFETCH(QString, expected);
    Json::Value root;
    WriteToJson(make(), root);
    // The placeholder must be replaced before parsing, since %PD% is not JSON. Both sides then
    // pass through compact(), so the line breaks and spaces in the expected rows don't count.
    expected.replace(QStringLiteral("%PD%"), carvingtest::compact(carvingtest::defaultProduceData()));
    QCOMPARE(carvingtest::compact(root), carvingtest::compact(parse(expected)));
}

// These rows fix what the reader tolerates: absent or unusable values fall back to a default or
// the entry is skipped. Values whose JSON type throws instead are in wrongTypes_data().
void TestShapeJson::read_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("\"point\" and unknown, missing or lower-case types give nothing, null skipped")
        << R"([{"type":"point","x":1,"y":2,"z":3}, {"type":"line"}, {}, null,
              {"type":"Circle","center":"1 2 3","radius":4}])"
        << "Circle(1,2,3 r4)";
    // Both failures end at 0: the first rectangle has no width, and the second has the height as
    // the text "3", which is not converted.
    QTest::newRow("rectangle without \"width\" keeps its default, a text height is no number")
        << R"([{"type":"Rectangle","center":"5 6 0","height":3},
              {"type":"Rectangle","center":"5 6 0","width":2,"height":"3"}])"
        << "Rectangle(5,6,0 w0 h3) | Rectangle(5,6,0 w2 h0)";
    QTest::newRow("circle without \"center\" sits at the origin")
        << R"([{"type":"Circle","radius":2.5}])" << "Circle(0,0,0 r2.5)";
    // Each coordinate is judged alone: in "1.5 abc 3" only the middle one becomes 0. Spaces and
    // tabs both separate, "" gives the origin, the fourth number of "1e2 2 3 4" is dropped, and
    // the bare number 7 reads like the text "7", giving 7,0,0.
    QTest::newRow("point texts: missing and unreadable coordinates are 0, extra ones ignored")
        << R"([{"type":"Line","points":["1.5 abc 3", "  -2\t4 ", "", "1e2 2 3 4", 7]}])"
        << "Line(1.5,0,3 -2,4,0 0,0,0 100,2,3 7,0,0)";
    // Fewer than three points leave the arc untouched rather than partly set; with four, the first
    // three are used.
    QTest::newRow("arc with two points keeps its default geometry")
        << R"([{"type":"Arc","points":["1 0 0","0 1 0"]},
              {"type":"Arc","points":["10 0 0","15 5 0","10 10 0","99 99 0"]}])"
        << "Arc(0,0,0 0,0,0 0,0,0) | Arc(10,0,0 15,5,0 10,10,0)";
    // The given object replaces the defaults as a whole: no thickness or other default key shows
    // up beside face and ProduceStyle.
    QTest::newRow("a shape gets exactly its \"ProduceData\"")
        << R"([{"type":"Circle","center":"0 0 0","radius":1,"ProduceData":{"face":0,"ProduceStyle":"槽"}}])"
        << QString::fromUtf8(R"(Circle(0,0,0 r1) pd={"ProduceStyle":"槽","face":0})");
    // The outer "face" leaves no trace in the expected text, and the "Spline" child is skipped
    // without ending the read of its siblings.
    QTest::newRow("polyline reads only its children, skipping those without a kind")
        << R"([{"type":"Polyline","ProduceData":{"face":1},"children":[
              {"type":"Line","points":["0 0 0","1 0 0"]}, {"type":"Spline"},
              {"type":"Polyline","children":[{"type":"Circle","center":"0 0 0","radius":1}]}]}])"
        << "Polyline{Line(0,0,0 1,0,0); Polyline{Circle(0,0,0 r1)}}";
    QTest::newRow("a number or null document holds no shapes") << "5" << "";
}

void TestShapeJson::read()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    ShapeList list;
    ReadFromJson(parse(json), list);
    QCOMPARE(describe(list), expected);
}

void TestShapeJson::roundTrip()
{
    osg::ref_ptr<Polyline> p = new Polyline;
    // 10.123456 is written with five decimals, so the value read back differs slightly; describe()
    // shows 10.123 for both, which lets the comparison below hold.
    p->addShapeObject(line({V(0, 0, 0), V(10.123456, 0, 0), V(10, 7, 0)}));
    p->addShapeObject(new Arc(V(10, 7, 0), V(5, 12, 0), V(0, 7, 0)));
    osg::ref_ptr<Circle> c = new Circle(V(-3, 4, 0), 2);
    c->setProduceData("face", 1);
    c->setProduceData("depth", 5.5);
    osg::ref_ptr<Rectangle> r = new Rectangle(V(1, 1, 0), 20, 10);
    const ShapeList written{p, c, r, spline()};

    Json::Value root;
    WriteToJson(written, root);
    ShapeList read;
    ReadFromJson(root, read);
    // Four shapes went in; the spline was not written, so three come back.
    QCOMPARE(int(read.size()), 3);
    QCOMPARE(describe(read), describe(ShapeList{p, c, r}));
    QCOMPARE(describe(*read.front()),
             QStringLiteral("Polyline{Line(0,0,0 10.123,0,0 10,7,0); Arc(10,7,0 5,12,0 0,7,0)}"));
    // describe() does not show parents, so the links from the children to the new polyline are
    // checked separately.
    auto *readPolyline = dynamic_cast<Polyline *>(read.front().get());
    QVERIFY(readPolyline);
    for (const osg::ref_ptr<ShapeObject> &child : readPolyline->getShapelines())
        QCOMPARE(child->getParent(), readPolyline);

    // The whole-polyline writer carries the polyline's own production data; the reader drops it.
    p->setProduceData("face", 0);
    Json::Value one;
    WriteToJson(*p, one);
    QCOMPARE(one["ProduceData"]["face"].asInt(), 0);
    QCOMPARE(one["children"].size(), 2u);
    osg::ref_ptr<ShapeObject> back = ReadXFromJson(one);
    QVERIFY(back.valid());
    QCOMPARE(back->getProduceData(), carvingtest::defaultProduceData());
}

void TestShapeJson::produceDataMerge()
{
    const Json::Value v = parse(R"({"ProduceData":{"face":1,"depth":3}})");
    Json::Value data = parse(R"({"face":0,"width":6})");
    // This overload merges into the existing value: face 0 is overwritten by 1, depth is added and
    // width 6 stays.
    ReadFromJson(v, data);
    QCOMPARE(carvingtest::compact(data), QStringLiteral(R"({"depth":3,"face":1,"width":6})"));

    // A shape read again has its earlier production data replaced, not merged.
    osg::ref_ptr<Line> l = line({V(0, 0, 0), V(1, 0, 0)});
    l->setProduceData("width", 6);
    ReadFromJson(parse(R"({"points":["0 0 0","2 0 0"],"ProduceData":{"face":1}})"), *l);
    QCOMPARE(carvingtest::compact(l->getProduceData()), QStringLiteral(R"({"face":1})"));
    // Without a "ProduceData" key the earlier data is cleared to null, so neither face 1 nor the
    // class defaults remain.
    ReadFromJson(parse(R"({"points":["0 0 0","2 0 0"]})"), *l);
    QVERIFY(l->getProduceData().isNull());

    Json::Value v2;
    WriteToJson(parse(R"({"face":-1})"), v2);
    QCOMPARE(carvingtest::compact(v2), QStringLiteral(R"({"ProduceData":{"face":-1}})"));
}

void TestShapeJson::pointObject()
{
    Json::Value v;
    // A single point is written as numbers, not as a text, so 1e-9 survives where the five-decimal
    // point text would give 0.00000.
    WriteToJson(V(1.5, -2, 1e-9), v);
    QCOMPARE(carvingtest::compact(v), QStringLiteral(R"({"type":"point","x":1.5,"y":-2.0,"z":1.0000000000000001e-09})"));
    // The form is for writing only: "point" is not a shape kind, so reading it gives a null
    // result.
    QVERIFY(!ReadXFromJson(v));
}

// A present value of an unusable JSON type makes the read throw, unlike a missing one. Even a
// valid shape earlier in the list, as in the row with the number 5, does not prevent that.
void TestShapeJson::wrongTypes_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("\"type\" is an array") << R"([{"type":["Line"]}])";
    QTest::newRow("\"type\" is an object") << R"([{"type":{"a":1}}])";
    QTest::newRow("\"center\" is an object") << R"([{"type":"Circle","center":{"x":1}}])";
    QTest::newRow("an element of \"points\" is an array") << R"([{"type":"Line","points":[[0,0,0]]}])";
    QTest::newRow("a list element is a number") << R"([{"type":"Circle"}, 5])";
    QTest::newRow("a child is a text") << R"([{"type":"Polyline","children":["Line"]}])";
    QTest::newRow("\"ProduceData\" is an array") << R"([{"type":"Line","ProduceData":[1]}])";
    QTest::newRow("the root is an object") << R"({"a":{"type":"Line"}})";
}

void TestShapeJson::wrongTypes()
{
    QFETCH(QString, json);
    ShapeList list;
    QVERIFY_EXCEPTION_THROWN(ReadFromJson(parse(json), list), Json::LogicError);
}

void TestShapeJson::writeIntoObjectRoot()
{
    Json::Value root(Json::objectValue);
    root["keep"] = 1;
    // Entries are appended, which needs a null or array root; jsoncpp throws for an object. The
    // check below shows that the root's own member survives.
    QVERIFY_EXCEPTION_THROWN(WriteToJson(ShapeList{new Circle(V(0, 0, 0), 1)}, root),
                             Json::LogicError);
    QCOMPARE(carvingtest::compact(root), QStringLiteral(R"({"keep":1})"));

    // A polyline whose entry cannot be appended leaves the writer's stack as it was.
    Json::Value bad(Json::objectValue);
    ShapeObjectJsonWriter writer(bad);
    osg::ref_ptr<Polyline> p = new Polyline;
    p->addShapeObject(new Circle(V(0, 0, 0), 1));
    QVERIFY_EXCEPTION_THROWN(writer.visit(*p), Json::LogicError);
    Json::Value array(Json::arrayValue);
    ShapeObjectJsonWriter ok(array);
    // The polyline whose write has just failed still gives one complete entry on an array root.
    ok.visit(*p);
    QCOMPARE(array.size(), 1u);
}

void TestShapeJson::writerCopies()
{
    Json::Value root;
    ShapeObjectJsonWriter writer(root);
    // Copied and moved writers go on appending to the same root, so the three visits add up to
    // three entries and root must outlive them all.
    ShapeObjectJsonWriter copy(writer);
    osg::ref_ptr<Circle> c = new Circle(V(0, 0, 0), 1);
    writer.visit(*c);
    copy.visit(*c);
    ShapeObjectJsonWriter moved(std::move(copy));
    moved.visit(*c);
    QCOMPARE(root.size(), 3u);
}

QTEST_APPLESS_MAIN(TestShapeJson)
void TestShapeJson::commaLocale()
{
    // With a decimal comma, locale-dependent formatting would turn 1.5 into "1,50000" and parsing
    // would stop at the point. Where the locale is not installed the test is skipped, as it would
    // prove nothing.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    const ShapeList written{line({V(1.5, -2.25, 0), V(10, 0.5, 0)}), new Circle(V(-3.5, 4, 0), 2.5)};
    Json::Value root;
    WriteToJson(written, root);
    QCOMPARE(QString::fromStdString(root[0]["points"][0].asString()), QStringLiteral("1.50000 -2.25000 0.00000"));
    QCOMPARE(QString::fromStdString(root[1]["center"].asString()), QStringLiteral("-3.50000 4.00000 0.00000"));
    ShapeList read;
    ReadFromJson(root, read);
    QCOMPARE(describe(read), describe(written));
    // Exact comparison works because 1.5 and -2.25 are exact in binary and fit into five decimals.
    QCOMPARE(read.front()->getPoints()->front(), V(1.5, -2.25, 0));

    // Quaternion texts and number-built points of the shape library.
    QCOMPARE(QString::fromStdString(std::to_string(osg::Quat(1.5, osg::Vec3d(0, 0, 1)))),
             QStringLiteral("1.50000 0.00000 0.00000 1.00000"));
    // x and y are held as texts with six decimals, one more than the point texts above, and must
    // also use a decimal point.
    const SPoint p(2.5, -0.75);
    QCOMPARE(QString::fromStdString(p.x + " " + p.y), QStringLiteral("2.500000 -0.750000"));
}

#include "tst_shapejson.moc"
