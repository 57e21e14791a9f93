/*
 * Checks how a panel turns stored shape data into geometry, and how inner shapes are read from and
 * written to XML. The panel tests take a 600 x 400 panel 18 thick, give it a scene, a shape list,
 * parameters or raw property text, and look at the outline, vertex arrays, inner shapes or
 * exception that come out. The last tests read and write shape objects without a panel. The run
 * shares one notify handler that records notices; it is installed before the first test and
 * emptied before each one. Panels lie below the x axis, so their y runs from 0 down.
 */
#include "PanelFixtures.h"
#include "UnitTestKinds.h"

#include "io/ShapeXml.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "Spline.h"


#include <tinyxml.h>

#include <QTest>

// QFETCH and addColumn carry values in a QVariant, which needs these types declared as metatypes,
// at global scope and before their first use in a data table.
Q_DECLARE_METATYPE(osg::Vec3d)
Q_DECLARE_METATYPE(Json::Value)

namespace {

// A closed rectangle of four line units from (x0, y0) to (x1, y1).
void addBox(felsig::Scene &scene, double x0, double y0, double x1, double y1)
{
    // Line units take coordinates as text. QByteArray::number gives six significant digits with a
    // dot in any locale, so -3.2 turns into "-3.2"; a coordinate with more digits would be rounded
    // here.
    const std::string a = QByteArray::number(x0).toStdString();
    const std::string b = QByteArray::number(y0).toStdString();
    const std::string c = QByteArray::number(x1).toStdString();
    const std::string d = QByteArray::number(y1).toStdString();
    // Each unit begins with the same two strings the one before ended with, so the corners meet
    // exactly and the loop closes.
    scene.addObj(new Shapeline::LineUnit({{a, b}, {c, b}}));
    scene.addObj(new Shapeline::LineUnit({{c, b}, {c, d}}));
    scene.addObj(new Shapeline::LineUnit({{c, d}, {a, d}}));
    scene.addObj(new Shapeline::LineUnit({{a, d}, {a, b}}));
}

std::string formula(const felsig::Scene &scene, const std::string &name)
{
    const felsig::FormulaInfo *info = scene.getFormulaInfo(name);
    return info ? info->value : std::string("<none>");
}

} // namespace

// Qt Test finds the tests as private slots. A slot ending in _data fills the table for the test of
// the same name, which then runs once for each row.
class TestPanelShape : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each data row too, so a notice from an earlier row can't disturb the check in
    // analysisFailures().
    void init() { m_capture->lines.clear(); }

    void defaultRectangle();
    void analysisFailures_data();
    void analysisFailures();
    void largestAreaAsWholeNumber();
    void shapeParameters();
    void storingScenes();
    void clockwiseOutlineReversed();
    void innerShapeProperty_data();
    void innerShapeProperty();
    void shapeXmlReaders();
    void shapeXmlWriters_data();
    void shapeXmlWriters();
    void shapeXmlPolylines();

private:
    osg::ref_ptr<NotifyCapture> m_capture;
    osg::ref_ptr<osg::NotifyHandler> m_previous;
};

void TestPanelShape::initTestCase()
{
    m_capture = new NotifyCapture;
    // The former handler has to be read before the capture is installed; the other way round, the
    // clean-up would put the capture back.
    m_previous = osg::getNotifyHandler();
    osg::setNotifyHandler(m_capture.get());
}

void TestPanelShape::cleanupTestCase()
{
    osg::setNotifyHandler(m_previous.get());
}

// A panel with no stored shape counts as a rectangle. Its scene is written in w and h instead of
// numbers, and the build supplies their values.
void TestPanelShape::defaultRectangle()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->isRectangle());
    felsig::Scene scene = panel->makeRectangleShape();
    QCOMPARE(scene.getObjs().size(), size_t(4));
    QVERIFY(scene.getFormulaInfoMap().empty());
    // Begin x, begin y, end x and end y of the units in drawing order: up the left edge, along the
    // top, down the right and back along the bottom.
    const char *expected[][4] = {{"0", "-h", "0", "0"}, {"0", "0", "w", "0"},
                                 {"w", "0", "w", "-h"}, {"w", "-h", "0", "-h"}};
    int i = 0;
    for (const auto &shape : scene.getObjs()) {
        auto *line = dynamic_cast<Shapeline::LineUnit *>(shape.get());
        QVERIFY(line);
        QVERIFY(line->getID().empty());
        const auto &d = line->getShapeData();
        QCOMPARE(d.begin.x, std::string(expected[i][0]));
        QCOMPARE(d.begin.y, std::string(expected[i][1]));
        QCOMPARE(d.end.x, std::string(expected[i][2]));
        QCOMPARE(d.end.y, std::string(expected[i][3]));
        ++i;
    }
    QVERIFY(panel->rebuild());
    QVERIFY(panel->getOutlineShape());
    QVERIFY(panel->getInnerShape().empty());
}

void TestPanelShape::analysisFailures_data()
{
    // The number picks the input in analysisFailures(). An empty message means that the build has
    // to succeed.
    QTest::addColumn<int>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("open line only") << 0 << "在图形中没有任何闭合的形状";
    QTest::newRow("closed but flat") << 1
                                     << "在图形中没有找到闭合的外轮廓线，请尝试闭合图形，异形数据错误";
    // This row and the next bracket the lower area limit: 3 x 3 is 9 and refused, 3.2 x 3.2 is
    // 10.24 and accepted.
    QTest::newRow("3 x 3") << 2 << "图形面积太小不能被使用，可能是图形存在杂线，异形数据错误";
    QTest::newRow("3.2 x 3.2 passes") << 3 << "";
    QTest::newRow("above the x axis") << 4 << "图形必须要在第四象限";
    QTest::newRow("x from -0.4 passes") << 5 << "";
    QTest::newRow("x from -0.5") << 6 << "图形必须要在第四象限";
    QTest::newRow("not JSON") << 7 << "形状解析错误";
    QTest::newRow("nested beyond the parser's depth limit") << 8 << "形状解析错误";
}

void TestPanelShape::analysisFailures()
{
    QFETCH(int, fixture);
    QFETCH(QString, message);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    felsig::Scene scene;
    switch (fixture) {
    case 0:
        scene.addObj(lineUnit("0", "0", "100", "-100"));
        break;
    case 1:
        scene.addObj(lineUnit("0", "0", "100", "0"));
        scene.addObj(lineUnit("100", "0", "0", "0"));
        break;
    case 2:
        addBox(scene, 0, 0, 3, -3);
        break;
    case 3:
        addBox(scene, 0, 0, 3.2, -3.2);
        break;
    case 4:
        addBox(scene, 0, 0.6, 100, -100);
        break;
    case 5:
        addBox(scene, -0.4, 0, 100, -100);
        break;
    case 6:
        addBox(scene, -0.5, 0, 100, -100);
        break;
    }
    // setShape() writes its own text, so unreadable text has to go into the property directly. The
    // second one opens and closes 1100 arrays: valid JSON, refused for its depth alone.
    if (fixture == 7)
        panel->getParamData()->setProperty("scenedata", std::string("{\"Shapes\": [1,"));
    else if (fixture == 8)
        panel->getParamData()->setProperty("scenedata", std::string(1100, '[') + std::string(1100, ']'));
    else
        panel->setShape(&scene);
    // The child and the position are there so that the checks below can see a failed build clear
    // them; a fresh panel would pass those checks without any clearing.
    panel->addChild(new osg::Geode);
    panel->setPosition(osg::Vec3d(1, 2, 3));

    QString thrown;
    try {
        QVERIFY(panel->rebuild());
    } catch (const std::logic_error &e) {
        thrown = QString::fromUtf8(e.what());
    }
    if (message.isEmpty()) {
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
        QVERIFY(panel->getOutlineShape());
        return;
    }
    QVERIFY2(thrown.startsWith(message), qPrintable(thrown));
    if (fixture >= 7)
        QVERIFY(thrown.size() > message.size()); // the reader's own messages follow
    // The fatal notice comes only with the first message.
    QCOMPARE(m_capture->lines.contains(message), fixture == 0);
    // State left by a throwing outline: generated children gone, transform reset,
    // named and sized, no outline and no vertex arrays.
    QCOMPARE(panel->getNumChildren(), 0u);
    QCOMPARE(panel->getPosition(), osg::Vec3d());
    QCOMPARE(panel->getName(), std::string("板"));
    QCOMPARE(panel->getXoyW(), 600.0f);
    QVERIFY(!panel->getOutlineShape());
    QVERIFY(!panel->getBottomVectices());
    QVERIFY(!panel->getTopVectices());
    QVERIFY(!panel->isVaild());
}

// The area of the largest loop so far is kept as a whole number: the first box's 100.7 becomes
// 100, so the second box with 100.5 counts as larger. It becomes the outline and the first box an
// inner shape; comparing the full values would swap the two.
void TestPanelShape::largestAreaAsWholeNumber()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    felsig::Scene scene;
    addBox(scene, 0, 0, 10.07, -10);      // 100.7
    addBox(scene, 20, -20, 30.05, -30);   // 100.5 > 100: replaces the first
    panel->setShape(&scene);
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->getInnerShape().size(), size_t(1));
    const osg::BoundingBox b(panel->getBottomVectices()->front(),
                             panel->getBottomVectices()->front());
    osg::BoundingBox box;
    for (const osg::Vec3 &v : *panel->getBottomVectices())
        box.expandBy(v);
    QVERIFY(std::fabs(box.xMin() - 20) < 1e-4f);
    QVERIFY(std::fabs(box.xMax() - 30.05f) < 1e-4f);
}

// Follows properties whose key begins with shape_ into the scene, where they become variables
// named by the rest of the key. Their formulas are worked out with the cabinet's parser, so W =
// 300 makes W/2 come out as 150.
void TestPanelShape::shapeParameters()
{
    osg::ref_ptr<TestCabinet> cabinet = new TestCabinet;
    cabinet->getorCreateParamData()->setProperty("W", std::string("300"));
    QVERIFY(cabinet->rebuild());
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->setParentParser(cabinet->getParser());
    ParamData *d = panel->getParamData();
    // Of these four keys, shape_r and shape_w give the variables r and w; shape_r_1 and the bare
    // shape_ give none.
    d->setProperty("shape_r", std::string("W/2"));
    d->setProperty("shape_r_1", std::string("7"));
    d->setProperty("shape_", std::string("9"));
    d->setProperty("shape_w", std::string("100"));

    felsig::Scene scene;
    panel->pushShapeParameter(scene);
    QCOMPARE(formula(scene, "r"), std::string("150.000000"));
    QCOMPARE(formula(scene, "w"), std::string("100.000000"));
    QCOMPARE(formula(scene, "r_1"), std::string("<none>"));
    QCOMPARE(scene.getFormulaInfoMap().size(), size_t(2));

    // The build sets "w", "h" and "d" after the parameters: shape_w changes nothing.
    felsig::Scene outline;
    // The right edge ends at -d, so this outline needs all three built-in sizes. A box reaching x
    // = 600 shows that the panel's own w won over the 100 from shape_w.
    outline.addObj(lineUnit("0", "-h", "0", "0"));
    outline.addObj(lineUnit("0", "0", "w", "0"));
    outline.addObj(lineUnit("w", "0", "w", "-d"));
    outline.addObj(lineUnit("w", "-d", "0", "-h"));
    panel->setShape(&outline);
    QVERIFY(panel->rebuild());
    osg::BoundingBox box;
    for (const osg::Vec3 &v : *panel->getBottomVectices())
        box.expandBy(v);
    QCOMPARE(box.xMax(), 600.0f);
    QCOMPARE(box.yMin(), -400.0f);

    felsig::Scene read = panel->getShapeScene(false);
    QCOMPARE(formula(read, "w"), std::string("<none>"));
    read = panel->makeShapes();
    QCOMPARE(formula(read, "w"), std::string("600.000000"));
    QCOMPARE(formula(read, "h"), std::string("400.000000"));

    panel->deleteShapePorpertys();
    QVERIFY(!d->isHasProperty("shape_r"));
    QVERIFY(d->isHasProperty("shape_r_1")); // not a scene parameter
    QVERIFY(!d->isHasProperty("shape_"));
    QVERIFY(d->isHasProperty("width"));
}

// Setting a scene changes two properties together: scenedata receives the scene as text and
// shapeID is emptied. Clearing the shape removes both, and the panel counts as a rectangle again.
void TestPanelShape::storingScenes()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    ParamData *d = panel->getParamData();
    d->setProperty("shapeID", std::string("lib-42"));
    felsig::Scene scene;
    addBox(scene, 0, 0, 100, -100);
    panel->setShape(&scene);
    QVERIFY(!scene.getID().empty());
    for (const auto &shape : scene.getObjs())
        QVERIFY(!dynamic_cast<Shapeline::IShapeUnit *>(shape.get())->getID().empty());
    // The fallback "x" would come back if the property were absent, so this proves it present and
    // empty.
    QCOMPARE(d->getProperty("shapeID", "x"), std::string());
    const std::string text = d->getProperty("scenedata");
    QVERIFY(!text.empty());
    // The first line break is the last character. The emptiness check above is needed, since for
    // an empty text find() gives npos and size() - 1 wraps to the same value.
    QVERIFY(text.find('\n') == text.size() - 1); // one line

    felsig::Scene empty;
    panel->setShape(&empty);
    QVERIFY(!d->isHasProperty("scenedata"));
    QVERIFY(!d->isHasProperty("shapeID"));

    panel->setShape(&scene);
    QVERIFY(d->isHasProperty("scenedata"));
    // The cast names the scene overload, as setShape() also takes a shape list.
    panel->setShape(static_cast<felsig::Scene *>(nullptr));
    QVERIFY(!d->isHasProperty("scenedata"));
    QVERIFY(!d->isHasProperty("shapeID"));
    QVERIFY(panel->isRectangle());

    // A list of plain shapes becomes one polyline unit; it builds as the outline.
    Panel::ShapeList shapes;
    shapes.push_back(new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(50, 0, 0)));
    shapes.push_back(new Shapeline::Line(osg::Vec3d(50, 0, 0), osg::Vec3d(50, -50, 0)));
    shapes.push_back(new Shapeline::Line(osg::Vec3d(50, -50, 0), osg::Vec3d(0, 0, 0)));
    panel->setShape(shapes);
    QVERIFY(d->isHasProperty("scenedata"));
    felsig::Scene back = panel->getShapeScene(false);
    QCOMPARE(back.getObjs().size(), size_t(1));
    QVERIFY(panel->rebuild());
    // Legs of 50 and 50 give 50 * 50 / 2 = 1250. The sign counts too: the lines run clockwise and
    // the vertices have to come out counter-clockwise, or the area would be -1250.
    QVERIFY(std::fabs(loopArea(*panel->getBottomVectices()) - 1250) < 1e-3);
    panel->setShape(Panel::ShapeList());
    QVERIFY(!d->isHasProperty("scenedata"));
}

void TestPanelShape::clockwiseOutlineReversed()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    // The default rectangle runs clockwise: up the left edge, right along the top.
    Shapeline::ShapeObject *outline = panel->getOutlineShape();
    QVERIFY(outline->isClockwise());
    const osg::ref_ptr<osg::Vec3dArray> points = outline->getPoints();
    const osg::ref_ptr<osg::Vec3Array> bottom = panel->getBottomVectices();
    const osg::ref_ptr<osg::Vec3Array> top = panel->getTopVectices();
    QCOMPARE(bottom->size(), points->size());
    for (size_t i = 0; i < points->size(); ++i) {
        // Pairs the arrays from opposite ends: index 0 meets the last outline point. The outline
        // keeps its own direction and only the vertex arrays are reversed.
        QCOMPARE((*bottom)[i], osg::Vec3((*points)[points->size() - 1 - i]));
        QCOMPARE((*top)[i], (*bottom)[i] + osg::Vec3(0, 0, 18));
    }
    QVERIFY(loopArea(*bottom) > 0);
}

// The number is how many inner shapes the panel has to keep. The build must succeed in each row,
// so unreadable text costs the panel its inner shapes but not its board.
void TestPanelShape::innerShapeProperty_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("holds");
    QTest::newRow("rectangle, arc, circle") << "<Shapes>"
        "<Rectangle center=\"100 -100 0\" width=\"40\" height=\"20\" data_face=\"1\" data_depth=\"5\" data_thickness=\"18\"/>"
        "<Arc data_face=\"0\" data_depth=\"0\" data_thickness=\"0\"><points/></Arc>"
        "<Circle center=\"300 -200 0\" radius=\"10\" data_face=\"-1\" data_depth=\"0\" data_thickness=\"18\"/>"
        "</Shapes>" << 2;
    // Once unescaped, the attributes hold a JSON string, a number beyond int and an array where
    // plain numbers belong. The shape is kept all the same.
    QTest::newRow("face as text, depth beyond int") << "<Shapes>"
        "<Rectangle center=\"100 -100 0\" width=\"40\" height=\"20\" data_face=\"&quot;a&quot;\" data_depth=\"1e300\" data_thickness=\"[1]\"/>"
        "</Shapes>" << 1;
    QTest::newRow("not XML") << "<Shapes><Rectangle" << 0;
    QTest::newRow("empty") << "" << 0;
    // shapeXmlReaders() shows an exception leaving the reader for a circle with missing data; here
    // it must not leave rebuild().
    QTest::newRow("circle without data_face") << "<Shapes><Circle center=\"1 -1 0\" radius=\"1\"/></Shapes>" << 0;
    const QString rectangle = QStringLiteral("<Rectangle center=\"100 -100 0\" width=\"40\" height=\"20\" "
                                             "data_face=\"1\" data_depth=\"5\" data_thickness=\"18\"/>");
    QTest::newRow("<![> and 40,000 levels")
        << "<![>" + QStringLiteral("<s>").repeated(40000) + QStringLiteral("</s>").repeated(40000) << 0;
    // The copy is changed in place: data_depth="5" becomes data_depth="&e;", the only attribute
    // with that value. The next row has a DOCTYPE without an entity and keeps its rectangle.
    QTest::newRow("DOCTYPE declaring an entity")
        << "<!DOCTYPE Shapes [<!ENTITY e \"5\">]><Shapes>" + QString(rectangle).replace("\"5\"", "\"&e;\"") + "</Shapes>" << 0;
    QTest::newRow("bare DOCTYPE") << "<!DOCTYPE Shapes><Shapes>" + rectangle + "</Shapes>" << 1;
    // tinyxml ends a processing instruction at its first '>' and read these as elements.
    QTest::newRow("processing instruction holding 40,000 tags")
        << "<?pi " + QStringLiteral("<a>").repeated(40000) + "?><Shapes>" + rectangle + "</Shapes>" << 1;
    // The nested elements stand beside the rectangle inside Shapes, which makes 251 levels here
    // and 301 in the next row. The deeper text loses its rectangle although that comes first, so
    // the depth decides over the text as a whole.
    QTest::newRow("rectangle beside 250 levels") << "<Shapes>" + rectangle + QStringLiteral("<a>").repeated(250)
        + QStringLiteral("</a>").repeated(250) + "</Shapes>" << 1;
    QTest::newRow("rectangle beside 300 levels") << "<Shapes>" + rectangle + QStringLiteral("<a>").repeated(300)
        + QStringLiteral("</a>").repeated(300) + "</Shapes>" << 0;
}

void TestPanelShape::innerShapeProperty()
{
    QFETCH(QString, xml);
    QFETCH(int, holds);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->getParamData()->setProperty("InnerShape", xml.toStdString());
    QVERIFY(panel->rebuild());
    QCOMPARE(int(panel->getInnerHold().size()), holds);
    if (holds == 2) {
        QVERIFY(dynamic_cast<Shapeline::Rectangle *>(panel->getInnerHold().front().get()));
        QVERIFY(dynamic_cast<Shapeline::Circle *>(panel->getInnerHold().back().get()));
        // The rectangle is a pocket of face 1, the circle a through hole.
        const double full = 600.0 * 400;
        // Face 0 lacks only the hole. Radius 10 takes pi * 100, about 314, and a circle made of
        // chords takes a little less, so the area lies between about 239685 and 240000.
        const double circle = measure(*panel->getFace0()).area;
        QVERIFY(circle < full && circle > full - M_PI * 100 - 1);
        // Face 1 also lacks the pocket of 40 * 20 = 800; comparing with 799 leaves room for
        // rounding.
        QVERIFY(measure(*panel->getFace1()).area < circle - 799);
    }
}

void TestPanelShape::shapeXmlReaders()
{
    TiXmlDocument doc;
    doc.Parse("<S><Rectangle center=\"10.5 20 0\" width=\"100\" height=\"50\" data_face=\"1\" "
              "data_depth=\"5\" data_thickness=\"18\"/>"
              "<Line/><Circle center=\"1 2 3\" radius=\"0\" data_face=\"0\"/></S>");
    QVERIFY(!doc.Error());
    Shapeline::Rectangle r;
    Shapeline::readFromXML(*doc.RootElement()->FirstChildElement("Rectangle"), r);
    QCOMPARE(r.getCenter(), osg::Vec3d(10.5, 20, 0));
    QCOMPARE(r.getWidth(), 100.0);
    QCOMPARE(r.getHeight(), 50.0);
    QCOMPARE(r.getProduceData()["face"].asInt(), 1);
    QVERIFY(r.getProduceData()["depth"].isInt());
    QCOMPARE(r.getProduceData()["thickness"].asInt(), 18);

    // The circle lacks two data attributes: the JSON error leaves the reader, the
    // rectangle read before it stays.
    Panel::ShapeList list;
    bool raised = false;
    try {
        Shapeline::readFromXML(*doc.RootElement(), list);
    } catch (const Json::RuntimeError &) {
        raised = true;
    }
    QVERIFY(raised);
    // One entry also shows that the empty Line between rectangle and circle added nothing.
    QCOMPARE(list.size(), size_t(1));
    QVERIFY(dynamic_cast<Shapeline::Rectangle *>(list.front().get()));
}

namespace {

Json::Value produceData(double face, double depth, double thickness)
{
    Json::Value data(Json::objectValue);
    data["face"] = face;
    data["depth"] = depth;
    data["thickness"] = thickness;
    data["ProduceStyle"] = 3; // not one of the three written
    return data;
}

// Keeps the order found in the element, so comparing the list checks the order of writing as well
// as names and values.
QStringList attributes(const TiXmlElement &e)
{
    QStringList out;
    for (const TiXmlAttribute *a = e.FirstAttribute(); a; a = a->Next())
        out << QString::fromUtf8(a->Name()) + "=" + QString::fromUtf8(a->Value());
    return out;
}

// Writes element names only, depth first, with children in braces: a holding b and a c that holds
// d gives a{b c{d}}. The brace opens before the first child, later children get a blank, and an
// element without children stays a bare name.
QString tree(const TiXmlElement &e)
{
    QString text = QString::fromUtf8(e.Value());
    for (const TiXmlElement *c = e.FirstChildElement(); c; c = c->NextSiblingElement())
        text += (c == e.FirstChildElement() ? "{" : " ") + tree(*c);
    return e.FirstChildElement() ? text + "}" : text;
}

} // namespace

void TestPanelShape::shapeXmlWriters_data()
{
    QTest::addColumn<bool>("circle");
    QTest::addColumn<osg::Vec3d>("center");
    QTest::addColumn<double>("width"); // or radius
    QTest::addColumn<double>("height");
    QTest::addColumn<Json::Value>("data");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("rectangle with fractions")
        << false << osg::Vec3d(10.5, 20, 0) << 100.7 << 50.2 << produceData(1, 5.5, 18)
        << QStringList({"center=10.5 20 0", "width=100.7", "height=50.2", "data_face=1", "data_depth=5.5", "data_thickness=18"});
    // The center is written with six significant digits, so 1234567.25 becomes 1.23457e+06, while
    // 1/3 as a width keeps sixteen. Absent data is written as zeros.
    QTest::newRow("rectangle, long center and no data")
        << false << osg::Vec3d(-0.5, 1234567.25, 0) << 1.0 / 3 << 1e-7 << Json::Value()
        << QStringList({"center=-0.5 1.23457e+06 0", "width=0.3333333333333333", "height=1e-07", "data_face=0", "data_depth=0",
                        "data_thickness=0"});
    QTest::newRow("circle of radius 0.9")
        << true << osg::Vec3d(1, 2, 3) << 0.9 << 0.0 << produceData(-1, 2.25, 0)
        << QStringList({"center=1 2 3", "radius=0.9", "data_face=-1", "data_depth=2.25", "data_thickness=0"});
}

void TestPanelShape::shapeXmlWriters()
{
    QFETCH(bool, circle);
    QFETCH(osg::Vec3d, center);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(Json::Value, data);
    QFETCH(QStringList, written);

    TiXmlElement root("InnerShape");
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes;
    if (circle)
        shapes.push_back(new Shapeline::Circle(center, width));
    else
        shapes.push_back(new Shapeline::Rectangle(center, width, height));
    shapes.back()->setProduceData(data);
    Shapeline::writeToXML(shapes, root);
    const TiXmlElement *e = root.FirstChildElement();
    QVERIFY(e);
    QCOMPARE(QString(e->Value()), circle ? QStringLiteral("Circle") : QStringLiteral("Rectangle"));
    QCOMPARE(attributes(*e), written);

    std::list<osg::ref_ptr<Shapeline::ShapeObject>> back;
    // The center isn't compared after reading, because the long one was written rounded and can't
    // come back as 1234567.25.
    Shapeline::readFromXML(root, back);
    QCOMPARE(back.size(), size_t(1));
    if (circle) {
        auto *c = dynamic_cast<Shapeline::Circle *>(back.front().get());
        QVERIFY(c);
        QCOMPARE(float(c->getRadius()), float(width));
    } else {
        auto *r = dynamic_cast<Shapeline::Rectangle *>(back.front().get());
        QVERIFY(r);
        QCOMPARE(float(r->getWidth()), float(width));
        QCOMPARE(float(r->getHeight()), float(height));
        // In the row without data, indexing the null value gives another null, whose asDouble() is
        // 0 and so matches the 0 that was written.
        QCOMPARE(r->getProduceData()["depth"].asDouble(), data["depth"].asDouble());
    }
}

void TestPanelShape::shapeXmlPolylines()
{
    osg::ref_ptr<Shapeline::Polyline> polyline = new Shapeline::Polyline;
    polyline->addShapeObject(new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(100.5, 0, 0)));
    polyline->addShapeObject(new Shapeline::Arc(osg::Vec3d(100.5, 0, 0), osg::Vec3d(150, 50, 0), osg::Vec3d(100.5, 100, 0)));
    polyline->setProduceData(produceData(1, 3, 0));

    TiXmlElement own("x");
    Shapeline::writeToXML(*polyline, own);
    // The element came in as "x" and is renamed. Inside it sits a second ShapeObject with the
    // members: two points for the line, three for the arc.
    QCOMPARE(tree(own), QStringLiteral("ShapeObject{ShapeObject{Line{points{point point}} Arc{points{point point point}}}}"));
    QCOMPARE(attributes(own), QStringList({"data_face=1", "data_depth=3", "data_thickness=0"}));
    const TiXmlElement *line = own.FirstChildElement()->FirstChildElement("Line");
    QCOMPARE(attributes(*line->FirstChildElement()->FirstChildElement()->NextSiblingElement()),
             QStringList({"x=100.5", "y=0", "z=0"}));

    // Through the list writer: only the member element, without the polyline's data; a spline
    // writes nothing.
    TiXmlElement list("InnerShape");
    Shapeline::writeToXML({polyline.get(), new Shapeline::Spline}, list);
    QCOMPARE(tree(list), QStringLiteral("InnerShape{ShapeObject{Line{points{point point}} Arc{points{point point point}}}}"));
    QVERIFY(attributes(*list.FirstChildElement()).isEmpty());
    // Only rectangles and circles read back; the rest is passed over, not added empty.
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> back;
    Shapeline::readFromXML(list, back);
    QVERIFY(back.empty());
}

// Starts without a GUI application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPanelShape)
#include "tst_panelshape.moc"
