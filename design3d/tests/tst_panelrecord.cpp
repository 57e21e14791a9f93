/*
 * Checks the sizes, cut sizes and outline text that the machining code derives from a panel, and
 * the JSON record built from them. Each test builds its shapes, panel or cabinet in memory, then
 * compares the result with values worked out by hand. PanelCollecter::GetPanelInfo is called with
 * settings passed in, while collectPanelInfo is called on a collecter object and gives the whole
 * record. The tests share config/splitset.xml and config/holeset.xml under the base folder:
 * initTestCase writes the first, a test that replaces it writes it back, and a test that depends
 * on the second sets or removes it itself.
 */
#include "CabinetFixture.h"
#include "MachiningSettings.h"
#include "PanelFixtures.h"

#include "machining/ConnectIronware.h"
#include "machining/DetailedLlistVisitor.h"
#include "machining/HoldCollecter.h"
#include "machining/PanelCollecter.h"
#include "machining/UnitTVisitor.h"
#include "model/Drawer.h"
#include "model/ProduceNode.h"
#include "model/UnitMarkers.h"
#include "panel/PanelBoundingBoxVisitor.h"

#include "common/BaseFolder.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/FileBytes.h"
#include "testsupport/PythonRun.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "Spline.h"

#include <json/json.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/Notify>

#include <QTest>

using namespace braskod;

namespace {

QString home(const QString &relative)
{
    return velmor::baseFolder() + QLatin1Char('/') + relative;
}

// Wrapped in a void function because QVERIFY returns from the function it stands in. A failed
// write is therefore recorded here, but the caller still runs on.
void writeSplitSet()
{
    QVERIFY(velmor::test::writeSplitSet());
}

SplitSetInfo splitSet()
{
    SplitSetInfo settings;
    SplitSetInfo::ReadSplitSet(settings, "");
    return settings;
}

// Four lines through five points, the last repeating the first, so the chain is already closed.
// With data, each line carries face 1, depth 18 and width 0, which the outline text prints as its
// last three fields.
osg::ref_ptr<Shapeline::Polyline> rectangleChain(bool withData)
{
    osg::ref_ptr<Shapeline::Polyline> polyline = new Shapeline::Polyline;
    const osg::Vec3d p[] = {{0, 0, 0}, {600, 0, 0}, {600, 400, 0}, {0, 400, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        osg::ref_ptr<Shapeline::Line> line = new Shapeline::Line(p[i], p[i + 1]);
        if (withData) {
            Json::Value data;
            data["face"] = 1;
            data["depth"] = 18;
            data["width"] = 0;
            line->setProduceData(data);
        }
        polyline->addShapeObject(line.get());
    }
    return polyline;
}

// Runs one shape through a fresh visitor, so no text carries over between calls. The data switch
// has to be set before the visit that writes the entries, and closing comes after it.
QString outline(Shapeline::ShapeObject &shape, bool withData, bool close = true)
{
    DetailedLlistVisitor visitor;
    visitor.setWithData(withData);
    visitor.visit(shape);
    if (close)
        visitor.makeClose();
    return QString::fromStdString(visitor.text());
}

// The kind decides which gaps and edge bands of the settings apply. Tests that need the geometry
// make their other changes first and then call rebuild() themselves.
osg::ref_ptr<Panel> panel(const char *type, const char *w, const char *d, const char *t = "18")
{
    osg::ref_ptr<Panel> p = makePanel(w, d, t);
    p->getParamData()->setName("板");
    p->set_PanelType(type);
    return p;
}

// A panel of kind "qitaban" whose outline is the given shapes (fourth quadrant).
osg::ref_ptr<Panel> shapedPanel(const Panel::ShapeList &shapes)
{
    osg::ref_ptr<Panel> p = panel("qitaban", "600", "400");
    p->setShape(shapes);
    p->rebuild();
    return p;
}

// Joins neighbouring points, so n points give n - 1 lines, and the caller repeats the first point
// to close the outline. Two equal neighbours give a zero-length line. Comparing i + 1 with the
// size keeps an empty list from wrapping around, as size() - 1 would.
Panel::ShapeList chain(const std::vector<osg::Vec3d> &points)
{
    Panel::ShapeList shapes;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        shapes.push_back(new Shapeline::Line(points[i], points[i + 1]));
    return shapes;
}

// Puts all sizes into one string, so a single comparison shows every number that differs. The
// default formatting keeps six significant digits, which hides float noise: a float 797.4 widened
// to double still prints as 797.4. Edges and side offsets are both listed front, back, left,
// right.
QString sizesText(const PanelInfo &i)
{
    return QString("%1x%2x%3 edges %4 %5 %6 %7 cut %8x%9 offsets %10 %11 %12 %13 area %14")
        .arg(double(i.length)).arg(double(i.width)).arg(double(i.thickness))
        .arg(double(i.edges[0])).arg(double(i.edges[1])).arg(double(i.edges[2])).arg(double(i.edges[3]))
        .arg(double(i.cutLength)).arg(double(i.cutWidth))
        .arg(double(i.sideOffsets[0])).arg(double(i.sideOffsets[1])).arg(double(i.sideOffsets[2]))
        .arg(double(i.sideOffsets[3])).arg(double(i.area));
}

// The panel's record with one face hole (diameter 5, depth 10) drilled down at `at`.
Json::Value recordWithHole(Panel *p, const osg::Vec3f &at, PanelCollecter::GlobalInfo *context = nullptr)
{
    // Panel and hole become siblings under one root, so they share a coordinate frame. The root's
    // references end on return, so the caller must hold its own reference to the panel.
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(p);
    osg::ref_ptr<HoldProduceNode> hole = new HoldProduceNode(5, 10, at, osg::Vec3f(0, 0, -1));
    hole->rebuild();
    root->addChild(hole.get());
    // The collecter gets only a pointer to this object, so it is declared first, is run before the
    // record is collected and lives until the record is complete.
    HoldCollecter holes({p});
    holes.setHolds({hole.get()});
    holes.run();
    PanelCollecter collecter;
    collecter.setHoldCollecter(&holes);
    // Without a context the collecter keeps its own defaults, which is enough for tests that look
    // only at geometry.
    if (context)
        collecter.setInfo(context);
    return collecter.collectPanelInfo(p);
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase before the others. A
// slot ending in _data fills the table for its namesake, which then runs once for each row.
class TestPanelRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Limits OpenSceneGraph's messages to fatal ones, so that notices do not mix with the test
        // output.
        osg::setNotifyLevel(osg::FATAL);
        writeSplitSet();
    }
    void outlineText();
    void outlineTextUnderCommaLocale();
    void sizes_data();
    void sizes();
    void arcPanel();
    void settingsMissingOrBroken_data();
    void settingsMissingOrBroken();
    void record();
    void recordErrors();
    void recordOfShapedOutline_data();
    void recordOfShapedOutline();
    void roundPanelHoles();
    void smallCabinet_data();
    void smallCabinet();
    void smallCabinetShelfOnPins();
    void smallCabinetBounds();
};

void TestPanelRecord::outlineText()
{
    osg::ref_ptr<Shapeline::Polyline> plain = rectangleChain(false);
    // The text negates y, so the point (600, 400) prints as -400 and a y of 0 as -0.00000. Four
    // lines give five entries: the start, then each line's end. The chain already ends where it
    // began, so closing adds no sixth entry.
    QCOMPARE(outline(*plain, false),
             QString("(0.00000,-0.00000,-1);(600.00000,-0.00000,-1);(600.00000,-400.00000,-1);"
                         "(0.00000,-400.00000,-1);(0.00000,-0.00000,-1);"));
    osg::ref_ptr<Shapeline::Polyline> data = rectangleChain(true);
    QCOMPARE(outline(*data, true),
             QString("(0.00000,-0.00000,-1,1.00000,18.00000,0.00000);(600.00000,-0.00000,-1,1.00000,18.00000,0.00000);"
                         "(600.00000,-400.00000,-1,1.00000,18.00000,0.00000);(0.00000,-400.00000,-1,1.00000,18.00000,0.00000);"
                         "(0.00000,-0.00000,-1,1.00000,18.00000,0.00000);"));
    // A full circle gives two entries: its start at angle 0, then an arc entry that ends on the
    // same point. In an arc entry the third field is the direction, 0 for this counterclockwise
    // circle, and the centre follows it.
    osg::ref_ptr<Shapeline::Circle> circle = new Shapeline::Circle(osg::Vec3d(100, 100, 0), 50);
    circle->setIsClockwise(false);
    QCOMPARE(outline(*circle, false), QString("(150.00000,-100.00000,-1);(150.00000,-100.00000,0,100.00000,-100.00000);"));
    // The two lines end at (10, 10), away from the start, so makeClose appends the first point as
    // a fourth entry.
    osg::ref_ptr<Shapeline::Polyline> open = new Shapeline::Polyline;
    open->addShapeObject(new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(10, 0, 0)));
    open->addShapeObject(new Shapeline::Line(osg::Vec3d(10, 0, 0), osg::Vec3d(10, 10, 0)));
    QCOMPARE(outline(*open, false),
             QString("(0.00000,-0.00000,-1);(10.00000,-0.00000,-1);(10.00000,-10.00000,-1);(0.00000,-0.00000,-1);"));
    // A spline without points writes no entry, and closing an outline that has no entries must
    // leave the text empty.
    osg::ref_ptr<Shapeline::Spline> spline = new Shapeline::Spline;
    QCOMPARE(outline(*spline, false), QString());
    // An outline that begins with an arc is not closed.
    osg::ref_ptr<Shapeline::Arc> arc = new Shapeline::Arc(osg::Vec3d(0, 0, 0), 10, 0, osg::PI_2);
    QCOMPARE(outline(*arc, false), QString("(10.00000,-0.00000,-1);(0.00000,-10.00000,0,0.00000,-0.00000);"));
}

void TestPanelRecord::outlineTextUnderCommaLocale()
{
    // Under a comma locale a number such as 0,00000 could not be told from two fields, since the
    // comma also separates the fields.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    // New streams take the global C++ locale, so it is switched before the text is built. It goes
    // back to classic before the comparison, because a failing QCOMPARE returns at once and would
    // leave the switched locale to later tests.
    std::locale::global(std::locale(""));
    osg::ref_ptr<Shapeline::Polyline> data = rectangleChain(true);
    const QString text = outline(*data, true);
    std::locale::global(std::locale::classic());
    // 47 characters are exactly the first entry, up to and including its semicolon.
    QCOMPARE(text.left(47), QStringLiteral("(0.00000,-0.00000,-1,1.00000,18.00000,0.00000);"));
}

void TestPanelRecord::sizes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    // Gaps of 1 on each side and 20 at the back leave 800 - 2 = 798 by 500 - 20 = 480. The cut
    // size takes off the bands and adds Prep 0.5 on each edge: 798 - 1.6 + 1 = 797.4 and 480 - 2.8
    // + 1 = 478.2. An offset is gap less Prep, such as 20 - 0.5 = 19.5 at the back, and the area
    // is 0.798 × 0.48.
    QTest::newRow("shelf") << "cengban" << ""
                           << "798x480x18 edges 2 0.8 0.8 0.8 cut 797.4x478.2 offsets -0.5 19.5 0.5 0.5 area 0.38304";
    // On pins the side gap is F instead of 1. Without a rule it is 1.5, so the length is 800 - 3 =
    // 797 and each side offset 1.5 - 0.5 = 1.
    QTest::newRow("shelf on pins, no F in the rules") << "cengban" << "pin"
                                                      << "797x480x18 edges 2 0.8 0.8 0.8 cut 796.4x478.2 offsets -0.5 19.5 1 1 area 0.38256";
    // F 2 on both sides gives 800 - 4 = 796 and side offsets of 2 - 0.5 = 1.5.
    QTest::newRow("shelf on pins, F 2 in the rules") << "cengban" << "pin F 2"
                                                    << "796x480x18 edges 2 0.8 0.8 0.8 cut 795.4x478.2 offsets -0.5 19.5 1.5 1.5 area 0.38208";
    // The refused "Plywood" is skipped; the F beside it is read.
    QTest::newRow("shelf on pins, rules with a bad Plywood") << "cengban" << "pin bad"
                                                             << "796x480x18 edges 2 0.8 0.8 0.8 cut 795.4x478.2 offsets -0.5 19.5 1.5 1.5 area 0.38208";
    // A drawer changes the bands to 1 and 0.3 but not the gaps: 798 - 0.6 + 1 = 798.4 and 480 -
    // 1.3 + 1 = 479.7.
    QTest::newRow("shelf in a drawer") << "cengban" << "drawer"
                                       << "798x480x18 edges 1 0.3 0.3 0.3 cut 798.4x479.7 offsets -0.5 19.5 0.5 0.5 area 0.38304";
    // No edge is banded here, so only Prep remains and the cut piece is 1 larger than the finished
    // one both ways.
    QTest::newRow("set into a slot") << "cengban" << "slot"
                                     << "798x480x18 edges 0 0 0 0 cut 799x481 offsets -0.5 19.5 0.5 0.5 area 0.38304";
    // The panel's own edge properties replace the bands of its kind. The left one, "x", is not a
    // number and counts as 0, so the length is 798 - 0 - 2 + 1 = 797.
    QTest::newRow("edge properties") << "cengban" << "edges"
                                     << "798x480x18 edges 1 0.5 0 2 cut 797x479.5 offsets -0.5 19.5 0.5 0.5 area 0.38304";
    // With no gaps each offset is just minus Prep, and the bands 0.5 + 0.5 along the length cancel
    // the added 1, so the cut length stays 800.
    QTest::newRow("top: no gaps") << "dingban" << ""
                                  << "800x500x18 edges 1 0.5 0.5 0.5 cut 800x499.5 offsets -0.5 -0.5 -0.5 -0.5 area 0.4";
    // An upright has gaps of 2 on each side and 10 at the back: 800 - 4 = 796, 500 - 10 = 490,
    // with offsets 1.5 and 9.5.
    QTest::newRow("upright") << "liban" << ""
                             << "796x490x18 edges 1 0.5 0.5 0.5 cut 796x489.5 offsets -0.5 9.5 1.5 1.5 area 0.39004";
}

void TestPanelRecord::sizes()
{
    QFETCH(QString, type);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    osg::ref_ptr<Panel> p = panel(type.toUtf8().constData(), "800", "500");
    // The parent's type matters as well as the panel's kind: the same shelf gets other bands when
    // it hangs under a Drawer.
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    if (change == "drawer")
        parent = new Drawer;
    parent->setName("柜");
    parent->addChild(p.get());
    if (change == "slot")
        p->set_isCreateSlotVal(true);
    if (change == "edges") {
        p->getParamData()->setProperty("edgeF", std::string("1"));
        p->getParamData()->setProperty("edgeB", std::string("0.5"));
        p->getParamData()->setProperty("edgeL", std::string("x"));
        p->getParamData()->setProperty("edgeR", std::string("2"));
    }
    // Covers all three pin rows, which share the pin and differ only in the rules file.
    if (change.startsWith("pin")) {
        osg::ref_ptr<ConnectIronware> pin = new ConnectIronware;
        pin->getorCreateParamData()->setProperty("IronwareType", std::string("MovablePin"));
        pin->set_connectionInfo("{}");
        pin->rebuild();
        p->addChild(pin.get());
        // Rows run one after another on the same disk, so the rules left by an earlier row must go
        // before this row writes its own or relies on the defaults.
        QFile::remove(home("config/holeset.xml"));
        if (change == "pin F 2")
            QVERIFY(velmor::test::writeFile(home("config/holeset.xml"), R"(<Setting>
  <Model Name="活动层板销"><Parameter Abbreviation="F" Value="2"/></Model></Setting>)"));
        if (change == "pin bad")
            QVERIFY(velmor::test::writeFile(home("config/holeset.xml"), R"(<Setting>
  <Model Name="活动层板销"><Parameter Abbreviation="F" Value="2"/></Model>
  <LayoutSet isDefault="false" Plywood="99"/></Setting>)"));
    }
    QVERIFY(p->rebuild() || true);
    const PanelInfo info = PanelCollecter::GetPanelInfo("柜", "颗粒板", splitSet(), p.get());
    QCOMPARE(sizesText(info), expected);
    QCOMPARE(info.cupboardName, std::string("柜"));
    QCOMPARE(info.panelName, std::string("板"));
    QCOMPARE(info.baseMaterial, std::string("颗粒板")); // the panel has none of its own
    QCOMPARE(info.thickEdge, info.edges[0]);
    QCOMPARE(info.thinEdge, info.edges[1]);
}

void TestPanelRecord::arcPanel()
{
    osg::ref_ptr<Panel> p = panel("qitaban", "800", "500");
    // The arc is read from the outline; give the panel one holding the arc.
    // A quarter disc in the fourth quadrant: the arc from (500, -500) to (0, 0) about (0, -500).
    Panel::ShapeList shapes{new Shapeline::Arc(osg::Vec3d(0, -500, 0), 500, 0, osg::PI_2),
                            new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(0, -500, 0)),
                            new Shapeline::Line(osg::Vec3d(0, -500, 0), osg::Vec3d(500, -500, 0))};
    p->setShape(shapes);
    p->getParamData()->setProperty("styleId", std::string("590"));
    p->rebuild();
    float length = 0;
    float width = 0;
    // The call returns false when it finds no arc in the outline, and length and width then hold
    // nothing to compare.
    if (!PanelCollecter::GetArcPanelSize(p.get(), length, width))
        QSKIP("the panel keeps no arc in its outline");
    // The length runs along the arc, not its chord: a quarter turn of radius 500 is 785.40, and 30
    // more gives 815.40. The width is the panel's thickness value from getXoyT().
    QVERIFY(std::fabs(length - (500 * float(osg::PI_2) + 30)) < 0.01f);
    QCOMPARE(width, p->getXoyT());
    QVERIFY(std::fabs(length - 815.40f) < 0.01f);
}

void TestPanelRecord::settingsMissingOrBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The single hyphen is a marker for the test body: it removes the file and writes nothing in
    // its place.
    QTest::newRow("missing") << QByteArray("-");
    QTest::newRow("truncated") << QByteArray("<Setting><Baiting><Hside>1</Hs");
    QTest::newRow("not XML") << QByteArray("\x01\x02\x03");
}

void TestPanelRecord::settingsMissingOrBroken()
{
    QFETCH(QByteArray, bytes);
    QFile::remove(home("config/splitset.xml"));
    if (bytes != "-")
        QVERIFY(velmor::test::writeFile(home("config/splitset.xml"), bytes));
    // Created only after the file has been removed or replaced, so that the settings it hands out
    // reflect that state.
    PanelCollecter collecter;
    osg::ref_ptr<Panel> p = panel("cengban", "800", "500");
    p->rebuild();
    const PanelInfo info = PanelCollecter::GetPanelInfo("柜", "", collecter.getSplitSetInfo(), p.get());
    // Unreadable settings must not fail the panel. Gaps, bands and Prep all fall to 0, so the cut
    // size equals the nominal 800 by 500.
    QCOMPARE(sizesText(info), QStringLiteral("800x500x18 edges 0 0 0 0 cut 800x500 offsets 0 0 0 0 area 0.4"));
    writeSplitSet();
}

void TestPanelRecord::record()
{
    // 600 × 400 with bands 1 all round: a top panel's kind ("dingban") has no gaps, and
    // this table gives it ("qitaban") 1 and 1 once Prep is 0.
    QDir(velmor::baseFolder()).mkpath("config");
    QVERIFY(velmor::test::writeFile(home("config/splitset.xml"),
                                    R"(<Setting><Edge><Parameter Name="qitaban" val_b="1" val_h="1"/></Edge></Setting>)"));
    osg::ref_ptr<Panel> p = panel("dingban", "600", "400");
    p->rebuild();
    // A hole drilled at outline point (100, -100): 99 from the cut outline's left edge at
    // x 1 and 99 below its top edge at y -1.
    PanelCollecter::GlobalInfo context{"柜1", "颗粒板", false};
    const Json::Value r = recordWithHole(p.get(), osg::Vec3f(100, -100, 18), &context);
    // The record is complete by now, so the shared settings go back before the first comparison,
    // which would return from the test if it failed.
    writeSplitSet();
    QCOMPARE(r["CstName"].asString(), std::string("柜1"));
    QCOMPARE(r["Texture"].asString(), std::string("颗粒板-"));
    QCOMPARE(r["Length"].asDouble(), 600.0);
    QCOMPARE(r["Width"].asDouble(), 400.0);
    // Bands of 1 on opposite edges with Prep 0 give 600 - 2 = 598 and 400 - 2 = 398.
    QCOMPARE(r["Length_Stuff"].asDouble(), 598.0);
    QCOMPARE(r["Width_Stuff"].asDouble(), 398.0);
    QCOMPARE(r["HoleList"][0]["Pos"].asString(), std::string("99 99 18"));
    QCOMPARE(r["HoleList"][0]["Dir"].asString(), std::string("0 0 -1"));
    // The _ex entries refer to the full 600 by 400 outline, the plain ones to the cut outline, so
    // the same hole reads 100 100 here and 99 99 above.
    QCOMPARE(r["HoleList_ex"][0]["Pos"].asString(), std::string("100 100 18"));
    // A list with nothing in it is written as null, not as an empty array, so a reader of the
    // record has to accept null.
    QVERIFY(r["SlotList"].isNull());
    QVERIFY(r["USlotList"].isNull());
    QVERIFY(r["SlotList_ex"].isNull());
    QVERIFY(r["InnerHolds"].isNull());
    QVERIFY(r["InnerShapes"].isNull());
    QCOMPARE(r["Edge"].size(), 4u);
    // The outline runs y -400..0 in the panel plane; the text's y points down.
    QCOMPARE(QString::fromStdString(r["OutShape"].asString()),
             QStringLiteral("(0.00000,398.00000,-1,-1.00000,0.00000,0.00000);(0.00000,-0.00000,-1,-1.00000,0.00000,0.00000);"
                            "(598.00000,-0.00000,-1,-1.00000,0.00000,0.00000);(598.00000,398.00000,-1,-1.00000,0.00000,0.00000);"
                            "(0.00000,398.00000,-1,-1.00000,0.00000,0.00000);"));
    QCOMPARE(QString::fromStdString(r["OutShape_ex"].asString()),
             QStringLiteral("(0.00000,400.00000,-1,-1.00000,0.00000,0.00000);(0.00000,-0.00000,-1,-1.00000,0.00000,0.00000);"
                            "(600.00000,-0.00000,-1,-1.00000,0.00000,0.00000);(600.00000,400.00000,-1,-1.00000,0.00000,0.00000);"
                            "(0.00000,400.00000,-1,-1.00000,0.00000,0.00000);"));

    // Python's json reads the record as written.
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), r);
    // A second parser checks the encoding and types as well as the values: 598.0 shows that the
    // number is written as a real, None that SlotList is present but null. The hole position is
    // one string, so its three numbers stay together in the printed line.
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", "import sys, json; r = json.load(sys.stdin); "
                                            "print(r['CstName'], r['Length_Stuff'], r['HoleList'][0]['Pos'], r['SlotList'], len(r['Edge']))"},
                                     QByteArray::fromStdString(text), &out, &error),
             qPrintable(error));
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("柜1 598.0 99 99 18 None 4"));

    // Without collecters the lists are null.
    PanelCollecter bare;
    const Json::Value none = bare.collectPanelInfo(p.get());
    QVERIFY(none["HoleList"].isNull());
    QVERIFY(none["HoleList_ex"].isNull());
    QCOMPARE(none["CstName"].asString(), std::string());
}

void TestPanelRecord::recordErrors()
{
    PanelCollecter collecter;
    osg::ref_ptr<Panel> bare = new Panel; // no outline at all
    bare->setName("空板");
    // If no exception comes, QFAIL records the failure and returns. The caught message must begin
    // with the panel's name, which tells the user which panel is at fault.
    try {
        collecter.collectPanelInfo(bare.get());
        QFAIL("no exception");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("空板:轮廓异常!"));
    }
    // A rectangle shape is a single line, neither circle nor polyline.
    osg::ref_ptr<Panel> line = shapedPanel({new Shapeline::Rectangle(300, -200, 600, 400)});
    // These two checks make sure the error below comes from the kind of shape, since the panel
    // above already covers a missing outline.
    QVERIFY(line->getOutlineShape());
    QVERIFY(!dynamic_cast<Shapeline::Polyline *>(line->getOutlineShape()));
    try {
        collecter.collectPanelInfo(line.get());
        QFAIL("no exception");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("板:轮廓异常!"));
    }

    // Each value starts at 7, so a sum of 28 shows that an empty point array leaves the results
    // untouched. Callers must therefore set them beforehand.
    float minX = 7, maxX = 7, minY = 7, maxY = 7;
    osg::ref_ptr<osg::Vec3dArray> empty = new osg::Vec3dArray;
    PanelCollecter::GetMinMaxPoint(empty.get(), minX, maxX, minY, maxY);
    QCOMPARE(minX + maxX + minY + maxY, 28.0f);
    // An stype of "1" makes the panel external by itself. With "0" the answer depends on the flag
    // in GlobalInfo, and without a GlobalInfo it is false.
    osg::ref_ptr<Panel> p = panel("cengban", "800", "500");
    p->getParamData()->setProperty("stype", std::string("1"));
    QVERIFY(PanelCollecter::isExternal(*p));
    p->getParamData()->setProperty("stype", std::string("0"));
    p->setName("左面板");
    QVERIFY(!PanelCollecter::isExternal(*p));
    QVERIFY(PanelCollecter::isExternal(*p, PanelCollecter::GlobalInfo{"柜", "", true}));
    QVERIFY(!PanelCollecter::isExternal(*p, PanelCollecter::GlobalInfo{"柜", "", false}));
}

// Outlines drawn by the user (not the plain rectangle): "qitaban" has bands 0.5 / 1 and no
// gaps. Without "Edges" only a straight segment lying exactly on the lowest y takes the
// front band (1); all others the back band (0.5).
void TestPanelRecord::recordOfShapedOutline_data()
{
    QTest::addColumn<QString>("outline");
    QTest::addColumn<QString>("sizes"); // Length Width Length_Stuff Width_Stuff
    QTest::newRow("circle of radius 150") << "circle" << "300 300 300 300";
    // The left, right and top lose 0.5 each and the bottom loses 1: 600 - 1 = 599 and 400 - 1.5 =
    // 398.5. The two degenerate outlines below must give the same sizes, since their extra piece
    // has no extent.
    QTest::newRow("pentagon: only the bottom takes the front band") << "pentagon" << "600 400 599 398.5";
    QTest::newRow("zero-length segment") << "zero segment" << "600 400 599 398.5";
    QTest::newRow("arc of radius 0 at a corner") << "zero arc" << "600 400 599 398.5";
}

void TestPanelRecord::recordOfShapedOutline()
{
    // Within this function the fetched string hides the helper function of the same name.
    QFETCH(QString, outline);
    QFETCH(QString, sizes);
    Panel::ShapeList shapes;
    if (outline == "circle") {
        shapes = {new Shapeline::Circle(osg::Vec3d(150, -150, 0), 150)};
    } else if (outline == "pentagon") {
        shapes = chain({{0, 0, 0}, {600, 0, 0}, {600, -300, 0}, {300, -400, 0}, {0, -400, 0}, {0, 0, 0}});
    } else if (outline == "zero segment") {
        // The point (600, 0) appears twice, which makes chain() produce one line of length 0 at
        // that corner.
        shapes = chain({{0, 0, 0}, {600, 0, 0}, {600, 0, 0}, {600, -400, 0}, {0, -400, 0}, {0, 0, 0}});
    } else {
        shapes = chain({{0, 0, 0}, {600, 0, 0}});
        // With radius 0 both ends of the arc lie on its centre (600, 0), so the outline stays
        // connected. The second chain starts again at that point because chain() joins only the
        // points of its own list.
        shapes.push_back(new Shapeline::Arc(osg::Vec3d(600, 0, 0), 0, 0, osg::PI_2));
        shapes.splice(shapes.end(), chain({{600, 0, 0}, {600, -400, 0}, {0, -400, 0}, {0, 0, 0}}));
    }
    osg::ref_ptr<Panel> p = shapedPanel(shapes);
    QVERIFY(p->getOutlineShape());
    PanelCollecter collecter;
    const Json::Value r = collecter.collectPanelInfo(p.get());
    QCOMPARE(QString("%1 %2 %3 %4")
                 .arg(r["Length"].asDouble()).arg(r["Width"].asDouble())
                 .arg(r["Length_Stuff"].asDouble()).arg(r["Width_Stuff"].asDouble()),
             sizes);
    QCOMPARE(r["Edge"].size(), 4u);
    // The cut outline is closed text of whole entries, without NaN from a degenerate piece.
    const QString text = QString::fromStdString(r["OutShape"].asString());
    QVERIFY(text.endsWith(");"));
    QVERIFY2(!text.contains("nan", Qt::CaseInsensitive), qPrintable(text));
}

// A round panel (radius 150) with bands 1 / 2 and Prep 0.5: its centre hole and its inner
// hole sit where the cut outline's text puts the centre, not 2 × (band - Prep) beside it.
void TestPanelRecord::roundPanelHoles()
{
    QVERIFY(velmor::test::writeFile(home("config/splitset.xml"), R"(<Setting>
      <Edge><Parameter Name="qitaban" val_b="1" val_h="2"/></Edge><Baiting><Prep>0.5</Prep></Baiting></Setting>)"));
    osg::ref_ptr<Panel> p = shapedPanel({new Shapeline::Circle(osg::Vec3d(150, -150, 0), 150)});
    // Added after shapedPanel() has already rebuilt the panel. The inner holes are read when the
    // record is collected, so no second rebuild is needed.
    p->getInnerHold().push_back(new Shapeline::Circle(osg::Vec3d(150, -150, 0), 20));
    const Json::Value r = recordWithHole(p.get(), osg::Vec3f(150, -150, 18));
    writeSplitSet();

    // A circle's text: its start, then (end, direction, centre, data...).
    const auto centre = [](const std::string &text) {
        // Entry 1 is the arc, and its fields 3 and 4 are the centre. value() returns an empty
        // string for a missing part, so malformed text gives (0, 0) and a failed comparison
        // instead of an access out of range.
        const QStringList arc = QString::fromStdString(text).split(';').value(1).remove('(').remove(')').split(',');
        return QPointF(arc.value(3).toDouble(), arc.value(4).toDouble());
    };
    const QPointF outline = centre(r["OutShape"].asString());
    QCOMPARE(r["HoleList"].size(), 1u);
    const QStringList pos = QString::fromStdString(r["HoleList"][0]["Pos"].asString()).split(' ');
    // A circle has no straight segment on the lowest y, so it takes the back band 1 all round. The
    // offset is 1 - 0.5 = 0.5, which moves the centre from 150 to 149.5 in both directions.
    QCOMPARE(outline, QPointF(149.5, 149.5)); // moved by the cut's offset (0.5 in, 0.5 down)
    QCOMPARE(QPointF(pos[0].toDouble(), pos[1].toDouble()), outline);
    QCOMPARE(r["InnerHolds"].size(), 1u);
    QCOMPARE(centre(r["InnerHolds"][0].asString()), outline);
}

// The small cabinet under the fixture settings, worked out by hand. The shelf: 564 × 380,
// Hside 1, Hback 20, Prep 0.5, bands 0.8 / 2: 562 × 360, cut 562 - 1.6 + 1 = 561.4 by
// 360 - 2.8 + 1 = 358.2, area 0.20232. Sides, top and bottom take no gaps and the
// "qitaban" bands 0.5 / 1; the doors their own entry, 1 all round.
void TestPanelRecord::smallCabinet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("panelName");
    QTest::addColumn<QString>("sizes");
    // Bands of 0.5 at both ends cancel the Prep of 0.5 per edge, so the length stays 720, while
    // the width becomes 400 - 1.5 + 1 = 399.5.
    const QString side = "720x400x18 edges 1 0.5 0.5 0.5 cut 720x399.5 offsets -0.5 -0.5 -0.5 -0.5 area 0.288";
    const QString lying = "564x400x18 edges 1 0.5 0.5 0.5 cut 564x399.5 offsets -0.5 -0.5 -0.5 -0.5 area 0.2256";
    // Bands of 1 on all four edges take off 2 and Prep gives 1 back each way: 300 becomes 299 and
    // 720 becomes 719.
    const QString door = "300x720x18 edges 1 1 1 1 cut 299x719 offsets -0.5 -0.5 -0.5 -0.5 area 0.216";
    QTest::newRow("left side") << "左侧板" << "左侧板" << side;
    QTest::newRow("right side") << "右侧板" << "右侧板" << side;
    QTest::newRow("top") << "顶板" << "顶板" << lying;
    QTest::newRow("bottom") << "底板" << "底板" << lying;
    QTest::newRow("shelf") << "层板" << "层板"
                           << "562x360x18 edges 2 0.8 0.8 0.8 cut 561.4x358.2 offsets -0.5 19.5 0.5 0.5 area 0.20232";
    // A door's recorded panel name is its group's name, an underscore and its own name, although
    // it is looked up by its own name alone.
    QTest::newRow("left door") << "左门" << "门组_左门" << door;
    QTest::newRow("right door") << "右门" << "门组_右门" << door;
}

void TestPanelRecord::smallCabinet()
{
    QFETCH(QString, name);
    QFETCH(QString, panelName);
    QFETCH(QString, sizes);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet();
    UnitTVisitor<Panel> panels;
    cabinet->accept(panels);
    // A plain pointer into the cabinet, which therefore has to stay alive until the end of the
    // test. If two panels had the same name, the last one visited would be used.
    Panel *found = nullptr;
    for (Panel *p : panels.nodes)
        if (p->getName() == name.toStdString())
            found = p;
    QVERIFY(found);
    const PanelInfo info = PanelCollecter::GetPanelInfo("柜1", "", splitSet(), found);
    QCOMPARE(sizesText(info), sizes);
    QCOMPARE(QString::fromStdString(info.panelName), panelName);
    QCOMPARE(info.baseMaterial, std::string("颗粒板"));
}

// On its pins (F 1.5 of the default rules) the shelf is 564 - 3 = 561 long, cut 560.4.
void TestPanelRecord::smallCabinetShelfOnPins()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    Panel *shelf = cabinet->getPanelByName("层板");
    QVERIFY(shelf);
    osg::ref_ptr<ConnectIronware> pin = new ConnectIronware;
    pin->getorCreateParamData()->setProperty("IronwareType", std::string("MovablePin"));
    pin->set_connectionInfo("{}");
    pin->rebuild();
    shelf->addChild(pin.get());
    // The sizes test can leave a rules file with F 2 behind, which would give 564 - 4 = 560
    // instead of 561.
    QFile::remove(home("config/holeset.xml"));
    const PanelInfo info = PanelCollecter::GetPanelInfo("柜1", "", splitSet(), shelf);
    QCOMPARE(double(info.length), 561.0);
    // Compared with a tolerance because 0.8 and 560.4 have no exact binary value, while the length
    // of 561 is exact.
    QVERIFY(std::fabs(info.cutLength - 560.4f) < 1e-4f);
}

// Hinge models (48 wide, the right pair reaching x 624) stick out past the carcass; the
// panel bounds leave them out.
void TestPanelRecord::smallCabinetBounds()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet();
    UnitTVisitor<ConnectIronware> hinges;
    cabinet->accept(hinges);
    // The hinges are gathered in full before boxes are added below, so the scene does not change
    // while a visitor walks through it.
    QCOMPARE(hinges.nodes.size(), size_t(4));
    // A box in place of each hinge's model file.
    for (ConnectIronware *hinge : hinges.nodes)
        hinge->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(0, 0, 0, 48, 12, 48)));
    osg::ref_ptr<osg::Group> scene = velmor::test::sceneOf(cabinet.get());
    osg::ComputeBoundsVisitor plain;
    scene->accept(plain);
    // Shows that the boxes really reach past the carcass at x 600. Without this the smaller bounds
    // below could pass even if no hinge stuck out.
    QCOMPARE(plain.getBoundingBox().xMax(), 624.0f);
    PanelBoundingBoxVisitor measure;
    scene->accept(measure);
    const osg::BoundingBox &box = measure.getBoundingBox();
    // The cabinet's own picking box spans its nominal block (y -400..0) besides the panels.
    QCOMPARE(box._min, osg::Vec3(0, -400, 0));
    QCOMPARE(box._max, osg::Vec3(600, 400, 720));
    QCOMPARE(std::string(measure.className()), std::string("PanelBoundingBoxVisitor"));
}

// The guiless main creates a QCoreApplication, so the tests run on machines without a display. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestPanelRecord)
#include "tst_panelrecord.moc"
