/*
 * Checks how a unit keeps three things in step: the texts in its parameter data, its sizes and
 * transform as a scene node, and the children hung below it. Setters are followed from the node to
 * the stored text, pushes from the text back to the node, with formulas evaluated through a parser
 * that supplies constants such as W. The later tests cover the frame shown on selection, the
 * geometry helpers behind frames and boxes, copying, and visitors. The subject throughout is
 * TestUnit, which starts without parameter data, and several tests pin down what then happens.
 */
#include "UnitTestKinds.h"
#include "model/UnitVisitor.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osg/LineWidth>

#include <QTest>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <set>

// Lets osg::Vec3d be a test data column. It stands at global scope because the macro specialises a
// Qt template, and before postMutiMatrix_data, the first use of such a column.
Q_DECLARE_METATYPE(osg::Vec3d)

namespace {

// A new unit has no parameter data, and its size and position setters then leave no text behind.
// Tests that look at stored texts therefore start from a unit whose data has already been created.
osg::ref_ptr<TestUnit> unitWithData()
{
    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->getorCreateParamData();
    return u;
}

// The cast is unchecked, so the geometry must hold its vertices as a Vec3Array. An index past the
// end throws instead of reading stray memory.
osg::Vec3 vertex(const osg::Geometry &g, unsigned i)
{
    return static_cast<const osg::Vec3Array *>(g.getVertexArray())->at(i);
}

// Records unit names in the order they are visited and counts geodes. The using line keeps the
// base class's other apply overloads visible, which the two overrides would otherwise hide.
class CountingVisitor : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(BaseUnit &unit) override
    {
        // Noted before going down, so a parent's name comes ahead of its children's: "root", then
        // "inner".
        names.push_back(unit.getName());
        // The base call continues to the children; without it the visit would end at the first
        // unit.
        UnitVisitor::apply(unit);
    }
    void apply(osg::Geode &) override { ++geodes; }
    std::vector<std::string> names;
    int geodes = 0;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first, to
// fill the rows for the slot it is named after. Each test makes its own units, so none depends on
// what another left behind.
class TestBaseUnit : public QObject
{
    Q_OBJECT
private slots:
    void dataAndProperties();
    void sizeSetters_data();
    void sizeSetters();
    void transformUpdates();
    void postMutiMatrix_data();
    void postMutiMatrix();
    void roundPos_data();
    void roundPos();
    void pushes();
    void attitudeAndScaleTexts_data();
    void attitudeAndScaleTexts();
    void absoluteValue();
    void children();
    void selection();
    void wireBox();
    void boxGeode();
    void selectMark_data();
    void selectMark();
    void boundingFrame();
    void copies();
    void visitors();
};

void TestBaseUnit::dataAndProperties()
{
    osg::ref_ptr<TestUnit> u = new TestUnit;
    QCOMPARE(std::string(u->libraryName()), std::string("vk"));
    QVERIFY(u->isVaild());
    QCOMPARE(u->asBaseUnit(), static_cast<BaseUnit *>(u.get()));
    // Without data the text is dropped, and the read on the next line gets its fallback "d" back.
    // Unlike this call, set_width below creates the data, marked with the unit's class name and
    // condition "1".
    u->setProperty("width", "600");
    QVERIFY(!u->getParamData()); // no data is created by setProperty
    QCOMPARE(u->getProperty("width", "d"), std::string("d"));
    u->set_width("600");
    QVERIFY(u->getParamData());
    QCOMPARE(u->getParamData()->getDataType(), std::string("TestUnit"));
    QCOMPARE(u->getParamData()->getCondition(), std::string("1"));
    QCOMPARE(u->get_width(""), std::string("600"));
    u->setProperty("veneer", "oak");
    QCOMPARE(u->getProperty("veneer", ""), std::string("oak"));

    osg::ref_ptr<ParamData> other = new ParamData("Panel");
    u->setParamData(other.get());
    QCOMPARE(other->getDataType(), std::string("TestUnit")); // stamped with the class
    // Null detaches the data from the unit; the detached object keeps the type it was given while
    // attached.
    u->setParamData(nullptr);
    QVERIFY(!u->getParamData());
    QCOMPARE(other->getDataType(), std::string("TestUnit"));

    osg::ref_ptr<ParamData> push = new ParamData;
    u->setPushParamData(push.get());
    QCOMPARE(u->getPushParamData(), push.get());
}

// A size setter must not destroy a formula that already gives the size being set. "W" with W = 600
// survives setting 600, but setting 601 puts the plain number in its place, written with six
// decimals. Setting 0 where no text exists leaves the text absent.
void TestBaseUnit::sizeSetters_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("stored");

    QTest::newRow("formula gives 600, set 600: kept") << "W" << 600.0f << "W";
    QTest::newRow("formula gives 600, set 601: replaced") << "W" << 601.0f << "601.000000";
    QTest::newRow("absent, set 0: nothing stored") << "" << 0.0f << "";
    QTest::newRow("absent, set 12.5") << "" << 12.5f << "12.500000";
    QTest::newRow("failing formula, set 3") << "W+" << 3.0f << "3.000000";
}

void TestBaseUnit::sizeSetters()
{
    QFETCH(QString, formula);
    QFETCH(float, value);
    QFETCH(QString, stored);

    auto parser = std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX);
    // Gives the formulas their W. The rows' 600 and 601 are chosen around this constant.
    parser->DefineConst("W", mup::Value(600.0));
    for (const char *key : {"width", "depth", "height"}) {
        osg::ref_ptr<TestUnit> u = unitWithData();
        u->setParentParser(parser);
        // An empty formula in a row means the property is not set at all, which is a different
        // case from storing an empty text.
        if (!formula.isEmpty())
            u->getParamData()->setProperty(key, formula.toStdString());
        if (std::string(key) == "width")
            u->setWidth(value);
        else if (std::string(key) == "depth")
            u->setDepth(value);
        else
            u->setHeight(value);
        QCOMPARE(QString::fromStdString(u->getProperty(key, "")), stored);
        // Whether the text was kept or replaced, the size itself has to be the value set.
        QCOMPARE(std::string(key) == "width" ? u->getWidth()
                 : std::string(key) == "depth" ? u->getDepth()
                                               : u->getHeight(),
                 value);
    }
    // Without data the size still changes, and setting it does not create data as set_width would.
    osg::ref_ptr<TestUnit> bare = new TestUnit;
    bare->setWidth(value);
    QVERIFY(!bare->getParamData());
    QCOMPARE(bare->getWidth(), value);
}

// The update methods change the node and its texts together. Positions are stored as three
// properties with six decimals each, while attitude and scale are each one text of numbers
// separated by spaces.
void TestBaseUnit::transformUpdates()
{
    osg::ref_ptr<TestUnit> u = unitWithData();
    u->updatePosition(osg::Vec3f(1, 2, 3));
    QCOMPARE(u->getProperty("pos_x", ""), std::string("1.000000"));
    QCOMPARE(u->getProperty("pos_y", ""), std::string("2.000000"));
    QCOMPARE(u->getProperty("pos_z", ""), std::string("3.000000"));
    QCOMPARE(u->getPosition(), osg::Vec3d(1, 2, 3));
    u->updateAttitude(osg::Quat(0, 0, 0, 1));
    QCOMPARE(u->getProperty("attitude", ""), std::string("0 0 0 1"));
    u->updateScale(osg::Vec3f(2, 1, 0.5f));
    QCOMPARE(u->getProperty("scale", ""), std::string("2 1 0.5"));
    // The scale of (2, 1, 0.5) set just before must show up in neither matrix: one holds the
    // translation alone, the other the rotation alone.
    QCOMPARE(u->getTranslateMatrix(), osg::Matrixd::translate(1, 2, 3));
    QCOMPARE(u->getRotateMatrix(), osg::Matrixd::identity());
    // Only the node goes back to the origin. The stored pos_x stays at 1, so the texts still know
    // the place the unit was moved from.
    u->moveToBasePoint();
    QCOMPARE(u->getPosition(), osg::Vec3d());
    QCOMPARE(u->getProperty("pos_x", ""), std::string("1.000000"));

    osg::ref_ptr<TestUnit> bare = new TestUnit;
    bare->updatePosition(osg::Vec3f(4, 5, 6));
    QCOMPARE(bare->getPosition(), osg::Vec3d(4, 5, 6));
    QVERIFY(!bare->getParamData());
}

// The matrix is applied after the unit's own transform, so it moves the position as well. A
// quarter turn about z takes (1, 2, 3) to (-2, 1, 3), and a scale of 2 takes it to (2, 4, 6).
// Identity and a matrix containing NaN must leave the unit alone.
void TestBaseUnit::postMutiMatrix_data()
{
    QTest::addColumn<QString>("matrix");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<osg::Vec3d>("position");

    QTest::newRow("identity") << "identity" << false << osg::Vec3d(1, 2, 3);
    QTest::newRow("NaN") << "nan" << false << osg::Vec3d(1, 2, 3);
    QTest::newRow("translate x 10") << "translate" << true << osg::Vec3d(11, 2, 3);
    QTest::newRow("rotate 90 about z, after the unit") << "rotate" << true << osg::Vec3d(-2, 1, 3);
    QTest::newRow("scale 2") << "scale" << true << osg::Vec3d(2, 4, 6);
}

void TestBaseUnit::postMutiMatrix()
{
    QFETCH(QString, matrix);
    QFETCH(bool, changes);
    QFETCH(osg::Vec3d, position);

    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->setPosition(osg::Vec3d(1, 2, 3));
    ParamData *d = u->getorCreateParamData();
    // Starts as identity, so the "identity" row needs no branch below.
    osg::Matrixd m;
    if (matrix == "nan")
        m(3, 0) = std::nan("");
    else if (matrix == "translate")
        m = osg::Matrixd::translate(10, 0, 0);
    else if (matrix == "rotate")
        m = osg::Matrixd::rotate(osg::PI_2, osg::Z_AXIS);
    else if (matrix == "scale")
        m = osg::Matrixd::scale(2, 2, 2);
    u->postMutiMatrix(m);

    // The data was created empty and setPosition stored nothing in it, so any property found here
    // was written by postMutiMatrix. An unchanged unit must not gain texts.
    QCOMPARE(d->getPropertyMap().empty(), !changes);
    const osg::Vec3d p = u->getPosition();
    QVERIFY2((p - position).length() < 1e-4, qPrintable(QString("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
    if (matrix == "rotate") {
        // Turning the x axis onto the y axis settles the direction of the rotation, which the
        // length of a vector would not show.
        const osg::Vec3d x = u->getAttitude() * osg::Vec3d(1, 0, 0);
        QVERIFY((x - osg::Vec3d(0, 1, 0)).length() < 1e-6);
        QVERIFY(d->isHasProperty("attitude"));
    }
    if (matrix == "scale")
        QVERIFY((u->getScale() - osg::Vec3d(2, 2, 2)).length() < 1e-6);
}

// Rounding is to one decimal and works alike on both sides of zero. 1.25 is exact as a float, so
// it is a true half and goes up to 1.3. The negative rows catch rounding by adding a half and
// cutting off: -12.6 + 0.5 = -12.1 would be cut to -12, giving -1.2 instead of -1.3.
void TestBaseUnit::roundPos_data()
{
    QTest::addColumn<float>("in");
    QTest::addColumn<float>("out");
    QTest::newRow("1.25") << 1.25f << 1.3f;
    QTest::newRow("1.24") << 1.24f << 1.2f;
    QTest::newRow("-1.26") << -1.26f << -1.3f;
    QTest::newRow("-1.24") << -1.24f << -1.2f;
    QTest::newRow("0") << 0.0f << 0.0f;
    QTest::newRow("600.04") << 600.04f << 600.0f;
}

void TestBaseUnit::roundPos()
{
    QFETCH(float, in);
    QFETCH(float, out);
    osg::Vec3f v(in, in, in);
    // The vector is changed in place; the same number in all three components shows that none is
    // skipped.
    BaseUnit::roundPos(v);
    QCOMPARE(v, osg::Vec3f(out, out, out));
}

// A push goes from the texts to the node. Only pos_y is given here, so x and z read as 0 and the
// position becomes (0, 5, 0).
void TestBaseUnit::pushes()
{
    osg::ref_ptr<TestUnit> u = unitWithData();
    ParamData *d = u->getParamData();
    d->setName("左侧板");
    d->setProperty("pos_y", "5");
    d->setProperty("width", "300");
    // Attitude and scale are set on the node alone, away from their defaults. With no text for
    // them, the push has to bring them back to identity and (1, 1, 1) instead of leaving them as
    // they are.
    u->setAttitude(osg::Quat(1, osg::X_AXIS));
    u->setScale(osg::Vec3d(3, 3, 3));
    u->setHeight(44);
    QVERIFY(u->pushCommonParameter());
    QCOMPARE(u->getName(), std::string("左侧板"));
    QCOMPARE(u->getPosition(), osg::Vec3d(0, 5, 0));
    QCOMPARE(u->getAttitude(), osg::Quat());
    QCOMPARE(u->getScale(), osg::Vec3d(1, 1, 1));
    QCOMPARE(u->getWidth(), 300.0f);
    QCOMPARE(u->getHeight(), 44.0f); // an absent text keeps the size

    d->setProperty("attitude", "0 0 0.707107 0.707107");
    d->setProperty("scale", "1 2 3");
    u->pushPASParameter();
    QCOMPARE(u->getScale(), osg::Vec3d(1, 2, 3));
    QVERIFY(std::fabs(u->getAttitude().z() - 0.707107) < 1e-9);
    // Neither text has enough readable numbers: the attitude needs four and the scale three. The
    // result is the default as a whole, not the numbers that did read, and not the values from the
    // push before.
    d->setProperty("attitude", "0 0 garbage");
    d->setProperty("scale", "1 2");
    u->pushPASParameter();
    QCOMPARE(u->getAttitude(), osg::Quat());
    QCOMPARE(u->getScale(), osg::Vec3d(1, 1, 1));

    osg::ref_ptr<TestUnit> bare = new TestUnit;
    // The return value tells the caller that there was no data to push from.
    QVERIFY(!bare->pushCommonParameter());
}

// The attitude and scale texts read exactly as a C-locale stream reads them: its numbers,
// or identity and (1, 1, 1) when one of them does not read.
void TestBaseUnit::attitudeAndScaleTexts_data()
{
    // Each text is used both as an attitude and as a scale. "1 2 3" is therefore a good scale but
    // too short for an attitude, while in "1 2 3 4 5" the surplus is ignored. "1-2 0 0 1" splits
    // at the sign, so its first four numbers are 1, -2, 0 and 0.
    QTest::addColumn<QString>("text");
    for (const char *text :
         {"0 0 0.707107 0.707107", "0 0 0 1", "-0 0 0 1", "1e+06 -2.5e-3 0 1", "1E5 2e-05 3 4",
          "  1\t2\n3 4 extra", "1 2 3 4 5", "0.1 0.2 0.30000000000000004 1", "123456789012345678901 0 0 1",
          "4.9e-324 1e-310 0 1", "1e-400 0 0 1", "1e999 0 0 1", "-1e999 0 0 1", "+1 0 0 1", ".5 0 0 1",
          "5. 0 0 1", "1e 0 0 1", "1e+ 0 0 1", "1.5.2 0 0 1", "1,5 0 0 1", "0x10 0 0 1", "nan 0 0 1",
          "inf 0 0 1", "--1 0 0 1", "1-2 0 0 1", "1 2 3", "1 2", "", "1 2 3 x"})
        QTest::newRow(text) << text;
}

void TestBaseUnit::attitudeAndScaleTexts()
{
    QFETCH(QString, text);
    const std::string t = text.toStdString();
    // Works out the expected numbers by really reading the text from a stream, so the rows need no
    // hand-written results. It gives up at the first number that fails; the array may then be
    // partly filled, which is why both callers use it only after a true result.
    const auto byStream = [&t](double *out, int n) {
        std::istringstream in(t);
        // Fixes the decimal point whatever the global locale is, so "1,5" stops at the comma.
        in.imbue(std::locale::classic());
        for (int i = 0; i < n; ++i)
            if (!(in >> out[i]))
                return false;
        return true;
    };
    double q[4];
    const osg::Quat attitude = byStream(q, 4) ? osg::Quat(q[0], q[1], q[2], q[3]) : osg::Quat();
    double v[3];
    const osg::Vec3d scale = byStream(v, 3) ? osg::Vec3d(v[0], v[1], v[2]) : osg::Vec3d(1, 1, 1);

    osg::ref_ptr<TestUnit> u = unitWithData();
    u->getParamData()->setProperty("attitude", t);
    u->getParamData()->setProperty("scale", t);
    u->pushPASParameter();
    // Bit for bit, the sign of a zero included.
    const osg::Quat gotAttitude = u->getAttitude();
    const osg::Vec3d gotScale = u->getScale();
    QVERIFY(std::memcmp(gotAttitude._v, attitude._v, sizeof attitude._v) == 0);
    QVERIFY(std::memcmp(gotScale.ptr(), scale.ptr(), 3 * sizeof(double)) == 0);
}

// Formulas are replaced by the numbers they give, after which the texts no longer depend on W: 800
// - 36 is stored as 764 and 800 / 2 as 400. A formula that fails and a position that was never set
// both end up as the text for 0.
void TestBaseUnit::absoluteValue()
{
    osg::ref_ptr<TestUnit> u = unitWithData();
    auto parser = std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX);
    parser->DefineConst("W", mup::Value(800.0));
    u->setParentParser(parser);
    u->set_width("W-36");
    u->set_pos_x("W/2");
    u->set_depth("bad+");
    u->absoluteValue();
    QCOMPARE(u->get_width(""), std::string("764.000000"));
    QCOMPARE(u->get_pos_x(""), std::string("400.000000"));
    QCOMPARE(u->get_depth(""), std::string("0.000000"));
    QCOMPARE(u->get_pos_z(""), std::string("0.000000"));
}

// The five children mix two units with a box, an empty geode and a plain group, so each query has
// something to skip.
void TestBaseUnit::children()
{
    osg::ref_ptr<TestUnit> u = unitWithData();
    osg::ref_ptr<TestUnit> a = new TestUnit;
    a->setParamData(describe("TestUnit", "a").get());
    osg::ref_ptr<TestUnit> b = new TestUnit; // no data
    u->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(0, 0, 0, 1, 1, 1)));
    u->addChild(a.get());
    u->addChild(new osg::Geode);
    u->addChild(b.get());
    u->addChild(new osg::Group);
    u->getChild(4)->setName("面");
    // This entry sits in the unit's own data and has no node of its own among the children.
    u->getParamData()->addParamData(describe("TestUnit", "waiting").get());

    QCOMPARE(int(u->getBaseUnitChildren(false).size()), 2);
    const auto data = u->getParamDataChildren(true);
    // The two entries are the data of child a and the waiting entry, in that order. Child b is a
    // unit without data and adds nothing.
    QCOMPARE(int(data.size()), 2);
    QCOMPARE(data[0]->getName(), std::string("a"));
    QCOMPARE(data[1]->getName(), std::string("waiting"));
    QCOMPARE(u->getChildByName("面"), u->getChild(4));
    QVERIFY(!u->getChildByName("none"));

    // The box, the empty geode and the group go; the units stay in their order, so a moves up to
    // index 0. A second call finds nothing more to remove.
    QCOMPARE(u->removeNotBaseUnitChildren(), 3u);
    QCOMPARE(int(u->getNumChildren()), 2);
    QCOMPARE(u->getChild(0), static_cast<osg::Node *>(a.get()));
    QCOMPARE(u->removeNotBaseUnitChildren(), 0u);

    // A unit without data of its own still collects the data of its children.
    osg::ref_ptr<TestUnit> noData = new TestUnit;
    noData->addChild(a.get());
    QCOMPARE(int(noData->getParamDataChildren(false).size()), 1);
}

void TestBaseUnit::selection()
{
    // Its only child is a dimension mark, recognised by its name and left out of the bounds.
    // Nothing remains to be framed, so the unit becomes selected without gaining a child.
    osg::ref_ptr<TestUnit> marked = new TestUnit;
    osg::ref_ptr<osg::Geode> mark = createBoxGeode(osg::Vec4(), osg::BoundingBox(0, 0, 0, 5, 5, 5));
    mark->setName("宽度标注");
    marked->addChild(mark.get());
    marked->select();
    QVERIFY(marked->getSelectedState());
    QCOMPARE(int(marked->getNumChildren()), 1);

    osg::ref_ptr<TestUnit> u = new TestUnit;
    // This box ends at y = 0 while the mark reaches y = 5. A frame that took in the mark would
    // have its upper corner at (100, 5, 50) instead of (100, 0, 50).
    u->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(0, -10, 0, 100, 0, 50)));
    u->addChild(mark.get());
    u->select();
    QCOMPARE(int(u->getNumChildren()), 3);
    osg::Node *frame = u->getChildByName("BoundingFrame");
    QVERIFY(frame);
    osg::ComputeBoundsVisitor cbv;
    frame->accept(cbv);
    QCOMPARE(cbv.getBoundingBox()._max, osg::Vec3f(100, 0, 50)); // the mark is not framed
    u->select(); // again: still one frame
    QCOMPARE(int(u->getNumChildren()), 3);

    // A second child with the frame's name: unSelect removes every child so named, not just the
    // one select added, and the count falls from 4 to 2.
    osg::ref_ptr<osg::Geode> stray = new osg::Geode;
    stray->setName("BoundingFrame");
    u->addChild(stray.get());
    u->unSelect();
    QVERIFY(!u->getSelectedState());
    QCOMPARE(int(u->getNumChildren()), 2);
    QVERIFY(!u->getChildByName("BoundingFrame"));

    osg::ref_ptr<TestUnit> empty = new TestUnit;
    osg::BoundingBox box;
    // With no children there are no bounds, and the return value says so.
    QVERIFY(!empty->getBoundingBox(box, nullptr));
}

// Eight shared corners are joined by index pairs, two for each line, so twelve edges take 24
// indices.
void TestBaseUnit::wireBox()
{
    osg::ref_ptr<osg::Geometry> g = createWireBoxGeometry(osg::Vec4(1, 0, 0, 1), osg::Vec3(0, 0, 0),
                                                          osg::Vec3(10, 20, 30));
    QCOMPARE(int(g->getVertexArray()->getNumElements()), 8);
    const auto *lines = dynamic_cast<const osg::DrawElementsUShort *>(g->getPrimitiveSet(0));
    QVERIFY(lines);
    QCOMPARE(int(lines->getMode()), int(GL_LINES));
    QCOMPARE(int(lines->size()), 24);
    std::set<std::pair<int, int>> edges;
    float total = 0;
    for (unsigned i = 0; i < lines->size(); i += 2) {
        const osg::Vec3 a = vertex(*g, (*lines)[i]);
        const osg::Vec3 b = vertex(*g, (*lines)[i + 1]);
        const osg::Vec3 d = b - a;
        // Each edge runs along one axis.
        QCOMPARE((d.x() != 0) + (d.y() != 0) + (d.z() != 0), 1);
        total += d.length();
        // The smaller index goes first, so an edge drawn again in the other direction would not
        // count as new. minmax returns references to temporaries, so its result must be copied
        // within this statement, as the insert does.
        edges.insert(std::minmax(int((*lines)[i]), int((*lines)[i + 1])));
    }
    QCOMPARE(int(edges.size()), 12);
    // Four edges run along each axis: 4 * (10 + 20 + 30) = 240.
    QCOMPARE(total, 4.0f * (10 + 20 + 30));
    QCOMPARE(g->getColorBinding(), osg::Geometry::BIND_OVERALL);
    QCOMPARE(static_cast<osg::Vec3Array *>(g->getNormalArray())->at(0), osg::Vec3(0, 0, 1));
}

void TestBaseUnit::boxGeode()
{
    // Off-centre and with three different side lengths, so a mixed-up axis or sign shows.
    const osg::BoundingBox box(-1, -2, -3, 4, 5, 6);
    osg::ref_ptr<osg::Geode> geode = createBoxGeode(osg::Vec4(0, 0, 1, 1), box);
    QCOMPARE(int(geode->getNumDrawables()), 6);
    std::set<std::tuple<float, float, float>> normals;
    for (unsigned f = 0; f < 6; ++f) {
        const osg::Geometry *g = geode->getDrawable(f)->asGeometry();
        // The six faces share one vertex array and pick their corners from it by index.
        QCOMPARE(g->getVertexArray(), geode->getDrawable(0)->asGeometry()->getVertexArray());
        const osg::Vec3 n = static_cast<const osg::Vec3Array *>(g->getNormalArray())->at(0);
        normals.insert({n.x(), n.y(), n.z()});
        const auto *face = dynamic_cast<const osg::DrawElementsUByte *>(g->getPrimitiveSet(0));
        QVERIFY(face);
        QCOMPARE(int(face->getMode()), int(GL_POLYGON));
        QCOMPARE(int(face->size()), 4);
        // Outward: every corner lies on the box side the normal points to.
        for (unsigned i = 0; i < 4; ++i) {
            const osg::Vec3 v = vertex(*g, (*face)[i]) - box.center();
            const osg::Vec3 half = (box._max - box._min) / 2;
            // The normal lies along one axis, so this sum is half the box's size on that axis. For
            // the normal (0, 1, 0) it is 3.5, and each corner measured from the centre must give
            // +3.5; a normal pointing inward would give -3.5.
            const float reach = std::fabs(n.x()) * half.x() + std::fabs(n.y()) * half.y()
                                + std::fabs(n.z()) * half.z();
            QCOMPARE(v * n, reach);
        }
    }
    // Six different normals over six faces: no side of the box is doubled or left out.
    QCOMPARE(int(normals.size()), 6);
}

// The half width is the limit, unless the box is too low for it: at height 50 the mark gets 45,
// nine tenths of the height. A height or a limit of 0 gives no mark at all.
void TestBaseUnit::selectMark_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("limit");
    QTest::addColumn<float>("halfWidth"); // 0: no geometry

    QTest::newRow("height 0") << 0.0f << 60.0f << 0.0f;
    QTest::newRow("200 high, limit 60") << 200.0f << 60.0f << 60.0f;
    QTest::newRow("50 high, limit 60") << 50.0f << 60.0f << 45.0f;
    QTest::newRow("limit 0") << 200.0f << 0.0f << 0.0f;
}

void TestBaseUnit::selectMark()
{
    QFETCH(float, height);
    QFETCH(float, limit);
    QFETCH(float, halfWidth);

    const osg::BoundingBox box(0, 10, 0, 400, 30, height);
    osg::ref_ptr<osg::Geometry> g = createSelectMarkGeometry(osg::Vec4(1, 0, 0, 1), box, limit);
    if (halfWidth == 0.0f) {
        QVERIFY(!g);
        return;
    }
    QVERIFY(g);
    // The triangle is centred on the box's front, at x = 200 and half the height, and stands 0.1
    // before the front face at y = 10. It is as high as its half width. For the box 50 high this
    // gives a base at z 2.5 from x 155 to 245 and a tip at z 47.5, inside the box.
    QCOMPARE(vertex(*g, 0), osg::Vec3(200 - halfWidth, 9.9f, height / 2 - halfWidth / 2));
    QCOMPARE(vertex(*g, 1), osg::Vec3(200 + halfWidth, 9.9f, height / 2 - halfWidth / 2));
    QCOMPARE(vertex(*g, 2), osg::Vec3(200, 9.9f, height / 2 + halfWidth / 2));
    QCOMPARE(int(g->getPrimitiveSet(0)->getMode()), int(GL_TRIANGLES));
}

void TestBaseUnit::boundingFrame()
{
    // A default bounding box is invalid, with its minimum above its maximum, and yields no frame.
    QVERIFY(!createBoundingFrame(osg::BoundingBox()));
    osg::ref_ptr<osg::Geode> frame = createBoundingFrame(osg::BoundingBox(0, 0, 0, 1, 2, 3));
    QCOMPARE(frame->getName(), std::string("BoundingFrame"));
    const osg::StateSet *state = frame->getStateSet();
    // The high bin number draws the frame after the lower bins, and with the depth test off the
    // geometry in front cannot hide it. Both are needed for the whole frame to show.
    QCOMPARE(state->getBinNumber(), 9999);
    QCOMPARE(state->getBinName(), std::string("RenderBin"));
    QCOMPARE(state->getMode(GL_DEPTH_TEST), osg::StateAttribute::OFF);
    QCOMPARE(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    const auto *width = dynamic_cast<const osg::LineWidth *>(
        state->getAttribute(osg::StateAttribute::LINEWIDTH));
    QVERIFY(width);
    QCOMPARE(width->getWidth(), 1.3f);
    const osg::Geometry *g = frame->getDrawable(0)->asGeometry();
    QCOMPARE(static_cast<const osg::Vec4Array *>(g->getColorArray())->at(0), osg::Vec4(0, 1, 0, 1));
}

// The source carries one of each thing a copy may share or duplicate: data with a nested entry,
// push data, a parser with a constant, a size, a child and a selection frame.
void TestBaseUnit::copies()
{
    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->setParamData(describe("TestUnit", "src").get());
    u->getParamData()->addParamData(describe("TestUnit", "kid").get());
    u->setPushParamData(new ParamData);
    u->getOrCreateParser()->DefineConst("K", mup::Value(3.0));
    u->setWidth(100);
    u->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(0, 0, 0, 1, 1, 1)));
    u->select();

    // The copy constructor shares both the data and the parser, so a change to either through one
    // unit is seen by the other. A shallow clone, below, shares the data only.
    osg::ref_ptr<TestUnit> plain = new TestUnit(static_cast<const TestUnit &>(*u));
    QCOMPARE(plain->getParamData(), u->getParamData());
    QCOMPARE(plain->getParser().lock(), u->getParser().lock());
    QVERIFY(plain->getSelectedState());

    osg::ref_ptr<TestUnit> shallow =
        static_cast<TestUnit *>(u->clone(osg::CopyOp::SHALLOW_COPY));
    QCOMPARE(shallow->getParamData(), u->getParamData());
    QCOMPARE(shallow->getPushParamData(), u->getPushParamData());
    QVERIFY(shallow->getParser().lock() != u->getParser().lock()); // a copy of the parser
    // The copied parser brings its constants along: K = 3 gives 6.
    QCOMPARE(shallow->computeFormulaSelf("K*2", 0), 6.0f);
    QCOMPARE(shallow->getWidth(), 100.0f);

    // Here the data is duplicated together with its nested entries, so the copy can be edited
    // without touching the source.
    osg::ref_ptr<TestUnit> deep = static_cast<TestUnit *>(u->clone(osg::CopyOp::DEEP_COPY_ALL));
    QVERIFY(deep->getParamData() != u->getParamData());
    QCOMPARE(deep->getParamData()->getName(), std::string("src"));
    QCOMPARE(int(deep->getParamData()->getParamDataList().size()), 1);
    QVERIFY(deep->getPushParamData() != u->getPushParamData());
    // The copy's frame is its own child of that name: unSelect removes it from the copy.
    QVERIFY(deep->getChildByName("BoundingFrame") != u->getChildByName("BoundingFrame"));
    deep->unSelect();
    QVERIFY(!deep->getChildByName("BoundingFrame"));
    QVERIFY(u->getChildByName("BoundingFrame"));

    // Only children get deep-copied: the data is still cloned.
    osg::ref_ptr<TestUnit> nodesOnly =
        static_cast<TestUnit *>(u->clone(osg::CopyOp::DEEP_COPY_NODES));
    QVERIFY(nodesOnly->getParamData() != u->getParamData());
    QVERIFY(nodesOnly->isSameKindAs(u.get()));
    const osg::ref_ptr<osg::Group> group = new osg::Group;
    QVERIFY(!nodesOnly->isSameKindAs(group.get()));
}

// The tree is a unit holding a cabinet with a box, and an empty geode beside the cabinet. The
// geode count of 2 thus needs the visit to go below the inner unit as well.
void TestBaseUnit::visitors()
{
    osg::ref_ptr<TestUnit> root = new TestUnit;
    root->setName("root");
    osg::ref_ptr<TestCabinet> inner = new TestCabinet;
    inner->setName("inner");
    inner->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(0, 0, 0, 1, 1, 1)));
    root->addChild(inner.get());
    root->addChild(new osg::Geode);

    CountingVisitor v;
    // CountingVisitor does not override className, so the name is the one inherited from
    // UnitVisitor.
    QCOMPARE(std::string(v.className()), std::string("UnitVisitor"));
    QCOMPARE(v.getTraversalMode(), osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    root->accept(v);
    QCOMPARE(v.names, (std::vector<std::string>{"root", "inner"}));
    QCOMPARE(v.geodes, 2);

    // Any other visitor sees a position-attitude transform and goes on below it.
    osg::ComputeBoundsVisitor cbv;
    root->accept(cbv);
    QCOMPARE(cbv.getBoundingBox()._max, osg::Vec3f(1, 1, 1));

    // A node mask of 0 makes accept return before apply is called, so neither the root nor
    // anything below it is recorded.
    root->setNodeMask(0);
    CountingVisitor masked;
    root->accept(masked);
    QVERIFY(masked.names.empty());
}

// Nothing here is drawn; geometry and state are only inspected as objects, so the tests run
// without a GUI application or a display.
QTEST_GUILESS_MAIN(TestBaseUnit)
#include "tst_baseunit.moc"
