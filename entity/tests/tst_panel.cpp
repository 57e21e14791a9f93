/*
 * Checks how panels, machinings, lines, edges, parts and production values are read from XML, what
 * they derive from it and what they write back, using Qt Test. Most cases turn a small XML string
 * into a BaseModel with fromXml, build the entity from it, and compare its getters or the text
 * that toXml makes of Serialize(). For panels, machinings and parts the second constructor
 * argument says whether child elements are read as well. A slot ending in _data fills the rows for
 * the slot of the same name, which runs once per row. The cases share just the constant
 * panelFixture and build their own objects, so none depends on another having run.
 */
#include "EntityXml.h"
#include "Machining.h"
#include "Panel.h"
#include "Part.h"

#include <QTest>
#include <QRegularExpression>

using namespace PRODENTITY;
using PRODENTITY::test::fromXml;
using PRODENTITY::test::toXml;

namespace {

// Reads the children too, and returns the shared pointer type that AddMachines takes.
QSharedPointer<CMachining> machining(const QString &xml)
{
    return QSharedPointer<CMachining>::create(fromXml(xml), true);
}

// A null entry becomes the text "null", so the place of null pointers in a list can be compared
// along with the real IDs.
QStringList machiningIds(const QList<QSharedPointer<CMachining>> &list)
{
    QStringList ids;
    for (const auto &m : list)
        ids << (m ? m->get_ID() : QStringLiteral("null"));
    return ids;
}

// Unlike machiningIds this dereferences each entry unchecked, so the list must hold no null.
QList<int> lineIds(const QList<QSharedPointer<CLine>> &list)
{
    QList<int> ids;
    for (const auto &l : list)
        ids << l->get_LineID();
    return ids;
}

// A panel with a sub-panel that holds its own sub-panel, an outline with an arc,
// a hole, two edge bands out of order and production values with an extra attribute.
const char *const panelFixture = R"(
<Panel ID="P12" Name="左侧板" Length="720" Width="560.5" Thickness="18" IsProduce="TRUE"
       IsOutsourcing="false" HasHorizontalHole="2" Face5ID="stale" Unknown="dropped" Category="Board">
  <Panels>
    <Panel ID="S1" IsProduce="true">
      <Panels><Panel ID="T1"/></Panels>
    </Panel>
  </Panels>
  <Machines>
    <Machining ID="M2" Type="2" Face="6" Diameter="5" Depth="12" Width="4"/>
    <Machining ID="M1" Type="3" Face="5" Width="0" Depth="18">
      <Lines>
        <Line LineID="2" EndX="600" EndY="0" Angle="-90"/>
        <Line LineID="1" EndX="0" EndY="0"/>
      </Lines>
    </Machining>
  </Machines>
  <EdgeGroup>
    <Edge LindID="2" Face="B" Thickness="1"/>
    <Edge LindID="1" Face="A" Thickness="2"/>
  </EdgeGroup>
  <ProduceValues 生产属性="门板" Color="red"/>
</Panel>)";

} // namespace

// Qt Test finds the cases through the private slots and runs them in the order declared here. A
// new case needs its declaration in this section; a data slot must carry the exact name of its
// test plus _data.
class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void emptyPanelElement();
    void wrongNameGivesDefaults();
    void faceIdsAndCnc();
    void isAccurateAndOutline_data();
    void isAccurateAndOutline();
    void childrenFlagFalse();
    void nestedSubPanelsKeptOnce();
    void lastProduceValuesWins();
    void sortedViews();
    void categoryName_data();
    void categoryName();
    void hasArcSegment_data();
    void hasArcSegment();
    void listOperationsGuardIndices();
    void uniqueId();
    void fixtureRoundTrip();

    void machiningDerivedFields_data();
    void machiningDerivedFields();
    void machiningWidthWritten_data();
    void machiningWidthWritten();
    void machiningLines();
    void swapLines();
    void bugle_data();
    void bugle();
    void lineAndEdgeReading();

    void partReading();
    void partValuesReplaced();
    void faceBoardInMemoryOnly();
    void produceValuesKeepsAttributes();
};

// An element with the right name but no attributes is not the same as a default panel: a missing
// IsProduce reads as false here, while wrongNameGivesDefaults expects true.
void TestPanel::emptyPanelElement()
{
    CPanel p(fromXml("<Panel/>"), true);
    QCOMPARE(p.get_ID(), QString());
    QCOMPARE(p.get_Length(), 0.0);
    QCOMPARE(p.get_IsProduce(), false);
    QCOMPARE(p.get_IsOutsourcing(), false);
    QCOMPARE(p.get_Face5ID(), QString());
    // Face6ID is the panel ID followed by "6", so an empty ID still leaves "6".
    QCOMPARE(p.get_Face6ID(), QStringLiteral("6"));
    QCOMPARE(p.get_IsAccurate(), QStringLiteral("0"));
    // The middle part reports face 5 and the last part face 6. Face5ID is empty and gives 无,
    // Face6ID is "6" and gives 反.
    QCOMPARE(p.CNC(), QStringLiteral("CNC/无/反"));
    QCOMPARE(p.get_PartQty(), 1);
}

// The element name is matched with case, so "panel" is not read at all and the object keeps its
// constructor defaults. IsProduce="false" is in the input because it differs from the default
// true, which shows that the attribute was skipped. The face IDs and IsAccurate are not derived
// either and stay empty.
void TestPanel::wrongNameGivesDefaults()
{
    CPanel p(fromXml(R"(<panel ID="A1" IsProduce="false"/>)"), true);
    QCOMPARE(p.get_ID(), QString());
    QCOMPARE(p.get_IsProduce(), true);
    QCOMPARE(p.get_Face6ID(), QString());
    QCOMPARE(p.get_IsAccurate(), QString());
    QCOMPARE(p.CNC(), QStringLiteral("CNC/无/无"));
    QCOMPARE(CPanel().CNC(), QStringLiteral("CNC/无/无"));
}

// Stored face IDs are ignored on reading and rebuilt from the ID: "X" and "Y" give way to "A1" and
// "A1" + "6" = "A16".
void TestPanel::faceIdsAndCnc()
{
    CPanel p(fromXml(R"(<Panel ID="A1" Face5ID="X" Face6ID="Y"/>)"), true);
    QCOMPARE(p.get_Face5ID(), QStringLiteral("A1"));
    QCOMPARE(p.get_Face6ID(), QStringLiteral("A16"));
    QCOMPARE(p.CNC(), QStringLiteral("CNC/正/反"));
    p.set_ID(QStringLiteral("P12"));
    // The new face ID is compared after an explicit refresh, so this case says nothing about what
    // set_ID does to the face IDs by itself.
    p.RefreshFaceID();
    QCOMPARE(p.get_Face6ID(), QStringLiteral("P126"));
}

// The two expectations are separate because accuracy and outline follow different rules: a
// machining can count for one and not for the other.
void TestPanel::isAccurateAndOutline_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("isAccurate");
    QTest::addColumn<bool>("hasMilling");

    // A stored IsAccurate wins over the computed one. The same machining without the attribute
    // gives "1" in the next row.
    QTest::newRow("stored 0 kept despite accurate machining")
        << R"(<Panel IsAccurate="0"><Machines><Machining ID="m" Type="3" Face="5" Width="0"/></Machines></Panel>)"
        << "0" << true;
    QTest::newRow("absent, accurate machining")
        << R"(<Panel><Machines><Machining ID="m" Type="3" Face="5" Width="0"/></Machines></Panel>)" << "1" << true;
    // A groove type other than 0 rules the machining out for both results.
    QTest::newRow("absent, groove type set")
        << R"(<Panel><Machines><Machining ID="m" Type="3" Face="5" Width="0" GrooveType="1"/></Machines></Panel>)"
        << "0" << false;
    // The outline test accepts a width of 1e-7 as zero, while the accuracy test does not, so the
    // two must not be merged into one comparison.
    QTest::newRow("width within tolerance: outline, not accurate")
        << R"(<Panel><Machines><Machining ID="m" Type="3" Face="5" Width="0.0000001"/></Machines></Panel>)"
        << "0" << true;
    // Accuracy also counts a machining on face 6; the outline has to be on face 5.
    QTest::newRow("face 6: accurate, no outline")
        << R"(<Panel><Machines><Machining ID="m" Type="3" Face="6" Width="0"/></Machines></Panel>)" << "1" << false;
    QTest::newRow("type 2 hole") << R"(<Panel><Machines><Machining ID="m" Type="2" Face="5"/></Machines></Panel>)"
                                 << "0" << false;
}

void TestPanel::isAccurateAndOutline()
{
    QFETCH(QString, panel);
    QFETCH(QString, isAccurate);
    QFETCH(bool, hasMilling);
    CPanel p(fromXml(panel), true);
    QCOMPARE(p.get_IsAccurate(), isAccurate);
    QCOMPARE(p.HasMilling(), hasMilling);
    // HasMilling and GetOutLine must agree: there is an outline pointer exactly when milling is
    // reported.
    QCOMPARE(p.GetOutLine() != nullptr, hasMilling);
    // GetOutLine hands out the very object held in the machining list, not a copy, so the pointer
    // is good only while something still owns that machining.
    if (hasMilling)
        QCOMPARE(p.GetOutLine(), p.get_Machines().first().data());
}

// With the flag off the panel's own attributes are still read and the face IDs still derived, but
// no child is loaded.
void TestPanel::childrenFlagFalse()
{
    CPanel p(fromXml(panelFixture), false);
    QVERIFY(p.get_Panels().isEmpty());
    QVERIFY(p.get_Machines().isEmpty());
    QVERIFY(p.get_Edges().isEmpty());
    QVERIFY(!p.get_ProduceValues());
    QCOMPARE(p.get_Face5ID(), QStringLiteral("P12"));
    // M1 would make this "1", as fixtureRoundTrip shows. It is not loaded here, so the computed
    // value falls back to "0".
    QCOMPARE(p.get_IsAccurate(), QStringLiteral("0"));
}

// T1 sits two levels down and must turn up under S1 alone. The size of 1 at the top level would
// become 2 if the reader collected panels from deeper levels as well.
void TestPanel::nestedSubPanelsKeptOnce()
{
    CPanel p(fromXml(panelFixture), true);
    QCOMPARE(p.get_Panels().size(), 1);
    const QSharedPointer<CPanel> s = p.get_Panels().first();
    QCOMPARE(s->get_ID(), QStringLiteral("S1"));
    QCOMPARE(s->get_Panels().size(), 1);
    QCOMPARE(s->get_Panels().first()->get_ID(), QStringLiteral("T1"));
}

// The panel holds a single production values object, so a later element replaces an earlier one.
void TestPanel::lastProduceValuesWins()
{
    CPanel p(fromXml(R"(<Panel><ProduceValues FXFA="a"/><ProduceValues FXFA="b"/></Panel>)"), true);
    QCOMPARE(p.get_ProduceValues()->get_FXFA(), QStringLiteral("b"));
}

// Machines() orders by ID as text, which puts "10" before "2" and "9", and EdgeGroup() orders by
// LindID. Both have to cope with null entries.
void TestPanel::sortedViews()
{
    CPanel p;
    for (const char *id : {"10", "9", "2"})
        p.AddMachines(machining(QStringLiteral(R"(<Machining ID="%1"/>)").arg(id)));
    p.AddMachines(QSharedPointer<CMachining>());
    p.AddMachines(machining(R"(<Machining ID="1"/>)"));
    QCOMPARE(machiningIds(p.Machines()), QStringList({"1", "10", "2", "9", "null"}));
    // Machines() sorts the stored list itself, so the plain getter now returns the sorted order
    // too. This holds only after the call above; before it the list is in the order of adding.
    QCOMPARE(machiningIds(p.get_Machines()), QStringList({"1", "10", "2", "9", "null"}));

    // Equal keys keep their order; nulls go last.
    CPanel e;
    for (const char *xml : {R"(<Edge LindID="2" Face="b"/>)", R"(<Edge LindID="1" Face="x"/>)",
                            R"(<Edge LindID="2" Face="c"/>)"}) {
        // A null goes in before each edge, so the stored order is null, b, null, x, null, c. The
        // sort has to carry the nulls past real edges without swapping b and c, which share LindID
        // 2.
        e.AddEdges(QSharedPointer<CEdge>());
        e.AddEdges(QSharedPointer<CEdge>::create(fromXml(xml)));
    }
    QStringList faces;
    for (const auto &edge : e.EdgeGroup())
        faces << (edge ? edge->get_Face() : QStringLiteral("null"));
    QCOMPARE(faces, QStringList({"x", "b", "c", "null", "null", "null"}));
}

// The category is looked at first and decides alone when it is exactly "Board". Otherwise the sub
// type picks the name, and a sub type that matches nothing ends at 门板.
void TestPanel::categoryName_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("subType");
    QTest::addColumn<QString>("name");
    QTest::newRow("board wins over door kind") << "Board" << "Clad_door" << "柜体板";
    // "board" fails the exact match, so the sub type decides and the result changes from 柜体板 to
    // 包覆门.
    QTest::newRow("category is case-sensitive") << "board" << "Clad_door" << "包覆门";
    QTest::newRow("solid wood") << "" << "solid_wood_door_board" << "实木门板";
    QTest::newRow("plastic") << "" << "Plastic_door_plate" << "吸塑门板";
    QTest::newRow("painting") << "" << "Painting_door" << "烤漆门";
    QTest::newRow("aluminium") << "" << "aluminum_frame_door_board" << "铝框门";
    QTest::newRow("handle-less") << "" << "handelPart" << "免拉手门";
    QTest::newRow("crystal steel") << "" << "Crystal_steel" << "晶钢门";
    QTest::newRow("flat") << "" << "not" << "平板门";
    // The lower-case c is enough to miss 包覆门 and drop to the same fallback that an empty sub type
    // gets.
    QTest::newRow("sub type is case-sensitive") << "" << "clad_door" << "门板";
    QTest::newRow("empty") << "" << "" << "门板";
}

void TestPanel::categoryName()
{
    QFETCH(QString, category);
    QFETCH(QString, subType);
    QFETCH(QString, name);
    CPanel p;
    p.set_Category(category);
    p.set_SubType(subType);
    QCOMPARE(p.CategoryName(), name);
}

// The rows give no Width, which reads as 0 and so lets a type 3 machining on face 5 without a
// groove type count as an outline.
void TestPanel::hasArcSegment_data()
{
    QTest::addColumn<QString>("machines");
    QTest::addColumn<bool>("arc");
    QTest::newRow("no machining") << "" << false;
    QTest::newRow("straight outline")
        << R"(<Machining Type="3" Face="5"><Lines><Line LineID="1"/><Line LineID="2"/></Lines></Machining>)" << false;
    // A negative angle is an arc as well; a test for angles above 0 would miss it.
    QTest::newRow("arc of -90")
        << R"(<Machining Type="3" Face="5"><Lines><Line LineID="1"/><Line LineID="2" Angle="-90"/></Lines></Machining>)"
        << true;
    // An arc counts only on an outline, and groove type 2 takes this machining out of that group.
    QTest::newRow("arc on a groove, not an outline")
        << R"(<Machining Type="3" Face="5" GrooveType="2"><Lines><Line Angle="45"/></Lines></Machining>)" << false;
    // The first outline has no lines, so the search must go on to later outlines instead of
    // stopping at the first. An angle as small as 0.001 still counts as an arc.
    QTest::newRow("arc on the second outline")
        << R"(<Machining Type="3" Face="5"/><Machining Type="3" Face="5"><Lines><Line Angle="0.001"/></Lines></Machining>)"
        << true;
}

void TestPanel::hasArcSegment()
{
    QFETCH(QString, machines);
    QFETCH(bool, arc);
    CPanel p(fromXml(QStringLiteral("<Panel><Machines>%1</Machines></Panel>").arg(machines)), true);
    QCOMPARE(p.HasArcSegment(), arc);
}

// The fixture has two machinings and two edges, so the valid indices are 0 and 1. Calls with an
// index outside that range must leave the list as it was.
void TestPanel::listOperationsGuardIndices()
{
    CPanel p(fromXml(panelFixture), true);
    p.RemoveMachines(-1);
    p.RemoveMachines(2);
    // Also shows that reading keeps document order: M2 stands first in the fixture, and nothing
    // has sorted the list yet.
    QCOMPARE(machiningIds(p.get_Machines()), QStringList({"M2", "M1"}));
    p.RemoveMachines(0);
    QCOMPARE(machiningIds(p.get_Machines()), QStringList({"M1"}));

    // A copy of the pointer list from before the swaps. Comparing with it checks that the same
    // objects are in the same places, not just equal content.
    const auto edges = p.get_Edges();
    // One valid index is not enough: if either is out of range, nothing is swapped.
    p.SwapEdges(0, 2);
    p.SwapEdges(-1, 0);
    QCOMPARE(p.get_Edges(), edges);
    p.SwapEdges(0, 1);
    QCOMPARE(p.get_Edges().first(), edges.at(1));
}

// The ID is made up of the prefix, 17 digits and a hexadecimal part, and stays the same once it
// has been asked for.
void TestPanel::uniqueId()
{
    CPanel p;
    const QString first = p.UniqueID();
    QVERIFY2(QRegularExpression(QStringLiteral("^Panel_\\d{17}_0x[0-9a-f]+$")).match(first).hasMatch(),
             qPrintable(first));
    // The pause lets the clock move on, so an ID built afresh from the current time on each call
    // would show up as a difference.
    QTest::qWait(5);
    QCOMPARE(p.UniqueID(), first);
    // The copy is made after the ID exists and carries it along. A copied machining behaves
    // differently and has an ID of its own, see machiningLines.
    CPanel copyAfter = p;
    QCOMPARE(copyAfter.UniqueID(), first);
    CPanel other;
    QVERIFY(other.UniqueID() != first);
}

// Reads the fixture, checks the derived values, then compares the written text piece by piece and
// repeats the cycle. Some getters called on the way sort the stored lists, so the text is compared
// for a panel whose lines and machinings are already in order.
void TestPanel::fixtureRoundTrip()
{
    CPanel p(fromXml(panelFixture), true);
    // The fixture stores "stale" here, which the value derived from the ID replaces.
    QCOMPARE(p.get_Face5ID(), QStringLiteral("P12"));
    QCOMPARE(p.get_Face6ID(), QStringLiteral("P126"));
    QCOMPARE(p.get_IsAccurate(), QStringLiteral("1"));
    QCOMPARE(p.get_IsProduce(), true);
    QCOMPARE(p.get_HasHorizontalHole(), 2);
    // M2 comes first in the fixture but is type 2, so the outline is M1.
    QCOMPARE(p.GetOutLine()->get_ID(), QStringLiteral("M1"));
    QVERIFY(p.HasArcSegment());
    QCOMPARE(lineIds(p.GetOutLine()->get_Lines()), QList<int>({1, 2}));   // sorted by HasArcSegment
    QCOMPARE(p.CategoryName(), QStringLiteral("柜体板"));
    QCOMPARE(machiningIds(p.Machines()), QStringList({"M1", "M2"}));
    QCOMPARE(p.EdgeGroup().first()->get_Face(), QStringLiteral("A"));

    // Attributes are written in a fixed order, with missing ones as empty or zero. Lengths get two
    // decimals, so 560.5 becomes 560.50, while HasHorizontalHole stays a whole number. Each piece
    // ends in a space because the compiler joins the pieces without adding one.
    const QString attributes = QStringLiteral(
        R"(panelID="" IsProduce="true" Thickness="18.00" CraftMark="" ProduceNumber="" Length="720.00" )"
        R"(Width="560.50" ID="P12" CabinetPanelNo="" Name="左侧板" MaterialCode="" StandardCategory="" Uid="" )"
        R"(Material="" MaterialId="" BaseMaterialCategoryId="" MaterialCategoryId="" Model="" Type="" )"
        R"(CabinetType="" SubType="" EdgeMaterial="" IsAccurate="1" MachiningPoint="" Grain="" ProdutionNo="" )"
        R"(ProductionName="" Face5ID="P12" Face6ID="P126" Clerk="" PkgNo="" BasicMaterial="" PartNumber="" )"
        R"(DoorDirection="" Category="Board" BasicMaterialCode="" BasicMaterialMCode="" BasicMaterialColorNumber="" )"
        R"(BasicMaterialColorCode="" EdgeThickCodeNo="" EdgeThickName="" EdgeThickMaterialCode="" EdgeThickWidth="" )"
        R"(EdgeThickThickness="" EdgeThickType="" EdgeThinCodeNo="" EdgeThinName="" EdgeThinMaterialCode="" )"
        R"(EdgeThinWidth="" EdgeThinThickness="" EdgeThinType="" EdgeGroupType="" EdgeGroupTypeName="" )"
        R"(ThickLength="0.00" ThinLength="0.00" CustomLength="0.00" HasHorizontalHole="2" ActualLength="0.00" )"
        R"(ActualWidth="0.00" Series="" IsOutsourcing="false" PriceP="" FXFA="")");
    const QString written = toXml(p.Serialize());
    // The closing bracket in the compared text proves that no further attribute follows FXFA.
    QVERIFY2(written.startsWith(QStringLiteral("<Panel ") + attributes + QLatin1Char('>')), qPrintable(written));
    QVERIFY(!written.contains(QStringLiteral("Unknown")));

    const QString children = QStringLiteral(
        R"(<Panels><Panel panelID="" IsProduce="true")");
    QVERIFY(written.contains(children));
    // One S1 holding one T1, and T1 nowhere else.
    QCOMPARE(written.count(QStringLiteral(" ID=\"S1\"")), 1);
    // The leading space in the search text matters: Face5ID of the same panel also ends in
    // ID="T1", and without the space it would be counted too.
    QCOMPARE(written.count(QStringLiteral(" ID=\"T1\"")), 1);
    // This edge stands second in the fixture and is written first because its LindID is 1.
    QVERIFY(written.contains(QStringLiteral(
        R"(<EdgeGroup><Edge Face="A" LindID="1" Thickness="2.00" EdgeType="" Length="0.00" Pre_Milling="0.00" X="0.00" Y="0.00" CentralAngle="0.00"/>)")));
    // Neither machining has a Width here: M2 is type 2, so its 4 is left out, and M1 is type 3
    // with width 0. OldDepth was absent in the input and repeats Depth. M2 has no lines but still
    // gets an empty Lines element.
    QVERIFY2(written.contains(QStringLiteral(
        R"(<Machines><Machining ID="M1" Type="3" IsGenCode="" Face="5" X="0.00" Y="0.00" Z="0.00" Diameter="0.00" )"
        R"(HoleType="0" IsMillingTranf="false" Depth="18.00" Height="0.00" Length="0.00" GrooveType="0" ToolName="" )"
        R"(ToolOffset="" EdgeABThickness="0.00" OldDepth="18.00" ToolMark=""><Lines>)"
        R"(<Line LineID="1" EndX="0.00" EndY="0.00" EndZ="0.00" Angle="0.00" Thickness="0.00"/>)"
        R"(<Line LineID="2" EndX="600.00" EndY="0.00" EndZ="0.00" Angle="-90.00" Thickness="0.00"/></Lines></Machining>)"
        R"(<Machining ID="M2" Type="2" IsGenCode="" Face="6" X="0.00" Y="0.00" Z="0.00" Diameter="5.00" HoleType="0" )"
        R"(IsMillingTranf="false" Depth="12.00" Height="0.00" Length="0.00" GrooveType="0" ToolName="" ToolOffset="" )"
        R"(EdgeABThickness="0.00" OldDepth="12.00" ToolMark=""><Lines/></Machining></Machines>)")),
        qPrintable(written));
    // Attributes that were read come first, in key order, and those missing from the input follow.
    // That puts Color and 生产属性 ahead of 生产区域 and FXFA.
    QVERIFY(written.endsWith(QStringLiteral(
        R"(<ProduceValues Color="red" 生产属性="门板" 生产区域="" FXFA=""/></Panel>)")));
    // Children come in the order Panels, EdgeGroup, Machines, ProduceValues.
    const BaseModel tree = p.Serialize();
    QStringList names;
    for (const BaseModel &child : tree.ChildNodes())
        names << child.get_Name();
    QCOMPARE(names, QStringList({"Panels", "EdgeGroup", "Machines", "ProduceValues"}));

    // A second cycle changes no content; the kept attributes of the production values
    // then stand in key order, and every further cycle is identical.
    const BaseModel second = CPanel(p.Serialize(), true).Serialize();
    // IsEqual holds although the attribute order of the production values differs between the two
    // trees, so it must not be replaced by a comparison of the texts.
    QVERIFY(second.IsEqual(p.Serialize()));
    QVERIFY(toXml(second).endsWith(QStringLiteral(
        R"(<ProduceValues Color="red" FXFA="" 生产区域="" 生产属性="门板"/></Panel>)")));
    QCOMPARE(toXml(CPanel(second, true).Serialize()), toXml(second));
}

// Both fields fall back to a derived value only when their attribute is absent. An attribute that
// is present but empty counts as given.
void TestPanel::machiningDerivedFields_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("oldDepth");
    QTest::addColumn<bool>("millingTranf");
    QTest::newRow("OldDepth absent takes Depth") << R"(Depth="12.5")" << 12.5 << false;
    // The empty text reads as 0, and Depth is not used in its place.
    QTest::newRow("OldDepth present but empty") << R"(Depth="12.5" OldDepth="")" << 0.0 << false;
    // The one derived case that gives true: type 3, a width other than 0 and hole type 1 together.
    // Each of the next three rows changes one of these and gets false.
    QTest::newRow("milled, width, hole type 1") << R"(Type="3" Width="8" HoleType="1")" << 0.0 << true;
    QTest::newRow("hole type 0") << R"(Type="3" Width="8" HoleType="0")" << 0.0 << false;
    QTest::newRow("width 0") << R"(Type="3" Width="0" HoleType="1")" << 0.0 << false;
    QTest::newRow("type 2") << R"(Type="2" Width="8" HoleType="1")" << 0.0 << false;
    // The other values would derive true, but the empty attribute is present and reads as false.
    QTest::newRow("present and empty") << R"(Type="3" Width="8" HoleType="1" IsMillingTranf="")" << 0.0 << false;
    QTest::newRow("present TRUE") << R"(IsMillingTranf="TRUE")" << 0.0 << true;
}

void TestPanel::machiningDerivedFields()
{
    QFETCH(QString, attributes);
    QFETCH(double, oldDepth);
    QFETCH(bool, millingTranf);
    CMachining m(fromXml(QStringLiteral("<Machining %1/>").arg(attributes)), true);
    QCOMPARE(m.get_OldDepth(), oldDepth);
    QCOMPARE(m.get_IsMillingTranf(), millingTranf);
    BaseModel written = m.Serialize(false);
    // Counted from 0, the keys ID, Type, IsGenCode, Face, X, Y, Z, Diameter and HoleType take 0 to
    // 8. The index holds in the rows that write a Width as well, so Width has to come later.
    QCOMPARE(written.Keys().indexOf(QStringLiteral("IsMillingTranf")), 9);   // right after HoleType
    QCOMPARE(written.GetProperty(QStringLiteral("IsMillingTranf")), EntityValue::fromBool(millingTranf));
    QCOMPARE(written.GetProperty(QStringLiteral("OldDepth")), EntityValue::fromDouble(oldDepth));
    // Serialize(false) leaves out the Lines element, which Serialize(true) writes even when there
    // are no lines.
    QVERIFY(written.ChildNodes().isEmpty());
}

// Types 1 and 2 leave the width out even at 5, type 3 leaves it out only when it is 0, and the
// other type shown writes it even at 0.
void TestPanel::machiningWidthWritten_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("written");   // "-" when absent
    QTest::newRow("type 1") << "1" << 5.0 << "-";
    QTest::newRow("type 2") << "2" << 5.0 << "-";
    QTest::newRow("type 3, width 0") << "3" << 0.0 << "-";
    // The decision is made on the number before rounding: 0.001 is not 0, so the attribute is
    // written, although two decimals turn it into 0.00.
    QTest::newRow("type 3, tiny width") << "3" << 0.001 << "0.00";
    QTest::newRow("type 3, width 8") << "3" << 8.0 << "8.00";
    QTest::newRow("other type, width 0") << "4" << 0.0 << "0.00";
}

void TestPanel::machiningWidthWritten()
{
    QFETCH(QString, type);
    QFETCH(double, width);
    QFETCH(QString, written);
    CMachining m;
    m.set_Type(type);
    m.set_Width(width);
    const BaseModel e = m.Serialize(true);
    if (written == QLatin1String("-")) {
        QVERIFY(!e.Contains(QStringLiteral("Width")));
        // A width that is left out is lost in a round trip: the 5 of types 1 and 2 comes back as
        // 0.
        QCOMPARE(CMachining(e, true).get_Width(), 0.0);
    } else {
        BaseModel copy = e;
        QCOMPARE(copy.GetProperty(QStringLiteral("Width")), written);
    }
    QCOMPARE(e.ChildNodes().size(), 1);
    QCOMPARE(e.ChildNodes().first().get_Name(), QStringLiteral("Lines"));
}

// Lines are gathered from both Lines elements in document order. The Other element is skipped, and
// so is LineID 9, which stands directly under the machining.
void TestPanel::machiningLines()
{
    CMachining m(fromXml(R"(<Machining ID="7"><Lines><Line LineID="3"/><Other/><Line LineID="1"/></Lines>
                            <Line LineID="9"/><Lines><Line LineID="2"/></Lines></Machining>)"),
                 true);
    QCOMPARE(lineIds(m.get_Lines()), QList<int>({3, 1, 2}));
    // Lines() sorts the stored list by LineID, so the check above must come before it and the one
    // below after it.
    QCOMPARE(lineIds(m.Lines()), QList<int>({1, 2, 3}));
    QCOMPARE(lineIds(m.get_Lines()), QList<int>({1, 2, 3}));
    QVERIFY(CMachining(fromXml(R"(<Machining><Lines><Line/></Lines></Machining>)"), false).get_Lines().isEmpty());

    QVERIFY(m.UniqueID().startsWith(QStringLiteral("Machining_7_0x")));
    QCOMPARE(m.UniqueID(), m.UniqueID());
    const CMachining copy = m;
    // The machining ID is "7" in both, so the part after it must differ. The object itself, not
    // its content, decides the unique ID.
    QVERIFY(copy.UniqueID() != m.UniqueID());
    // Copying a machining copies the pointers only: a change to a line through one of the two
    // shows in the other.
    QCOMPARE(copy.get_Lines(), m.get_Lines());   // the lines are shared
}

// Swapping exchanges the geometry but leaves each LineID at its position. After the swap EndX 20
// stands first with LineID 1, so a later sort by LineID does not undo the swap.
void TestPanel::swapLines()
{
    CMachining m(fromXml(R"(<Machining><Lines><Line LineID="1" EndX="10"/><Line LineID="2" EndX="20"/></Lines></Machining>)"),
                 true);
    m.SwapLines(0, 1);
    QCOMPARE(m.get_Lines().at(0)->get_EndX(), 20.0);
    QCOMPARE(m.get_Lines().at(0)->get_LineID(), 1);
    QCOMPARE(m.get_Lines().at(1)->get_EndX(), 10.0);
    QCOMPARE(m.get_Lines().at(1)->get_LineID(), 2);
    m.SwapLines(1, 2);
    m.SwapLines(-1, 0);
    QCOMPARE(m.get_Lines().at(0)->get_EndX(), 20.0);
    QCOMPARE(m.get_Lines().at(1)->get_LineID(), 2);
}

// The expected values are the tangent of a quarter of the angle: 180 gives tan 45° = 1, and 90
// gives tan 22.5° = 0.41421356. The sign follows the direction of the arc.
void TestPanel::bugle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("bugle");
    QTest::newRow("straight") << 0.0 << 0.0;
    // Without the tolerance this angle would give about 2.2e-9, well above the 1e-12 allowed in
    // the check, so the row does tell the two apart.
    QTest::newRow("below tolerance") << 0.0000005 << 0.0;
    QTest::newRow("half circle") << 180.0 << 1.0;
    QTest::newRow("half circle, other way") << -180.0 << -1.0;
    QTest::newRow("quarter circle") << 90.0 << 0.41421356237309503;
}

void TestPanel::bugle()
{
    QFETCH(double, angle);
    QFETCH(double, bugle);
    CLine line;
    line.set_Angle(angle);
    // Uses an absolute limit because QCOMPARE compares doubles relative to their size, which does
    // not work for an expected 0.
    QVERIFY2(qAbs(line.Bugle() - bugle) < 1e-12, qPrintable(QString::number(line.Bugle(), 'g', 17)));
}

void TestPanel::lineAndEdgeReading()
{
    // LineID is read as a whole number, so "2.0" does not parse and gives 0, while EndX accepts
    // the exponent form.
    QCOMPARE(CLine(fromXml(R"(<Line LineID="2.0" EndX="1e3"/>)"), true).get_LineID(), 0);
    QCOMPARE(CLine(fromXml(R"(<Line LineID="2.0" EndX="1e3"/>)"), true).get_EndX(), 1000.0);
    // The lower-case element name does not match, so the edge keeps its defaults.
    QCOMPARE(CEdge(fromXml(R"(<edge Face="A" LindID="3"/>)")).get_LindID(), 0);
    const CEdge edge(fromXml(R"(<Edge Face="A" LindID="3" Pre_Milling="0.5"/>)"));
    QCOMPARE(toXml(edge.Serialize()),
             QStringLiteral(R"(<Edge Face="A" LindID="3" Thickness="0.00" EdgeType="" Length="0.00" )"
                            R"(Pre_Milling="0.50" X="0.00" Y="0.00" CentralAngle="0.00"/>)"));
}

// Only Part elements directly below a part become its children, so the one inside Values is not
// counted. The nesting a, b, c checks that the flag is handed down through the levels.
void TestPanel::partReading()
{
    CPart part(fromXml(R"(<Part Name="柜" IsSplit="True"><Values W="1"><Part Name="ignored"/></Values>
                          <Part Name="a"><Part Name="b"><Part Name="c"/></Part></Part></Part>)"),
               true);
    QCOMPARE(part.get_IsSplit(), true);
    QCOMPARE(part.get_Parts().size(), 1);
    QCOMPARE(part.get_Parts().first()->get_Parts().first()->get_Parts().first()->get_Name(), QStringLiteral("c"));
    const BaseModel written = part.Serialize();
    QVERIFY(toXml(written).startsWith(QStringLiteral(
        R"(<Part Name="柜" SubType="" PartNumber="" Type="" IsSplit="true" Id="" MaterialId="" ImagePath="" )"
        R"(BasicMaterial="" Material=""><Values W="1.00" D="0.00")")));

    // With the flag off the Values element is skipped along with the sub-parts, so W="5" is
    // written back as 0.00. The Values element itself is still written.
    CPart flat(fromXml(R"(<Part><Values W="5"/><Part/></Part>)"), false);
    QVERIFY(flat.get_Parts().isEmpty());
    QCOMPARE(toXml(flat.Serialize()),
             QStringLiteral(R"(<Part Name="" SubType="" PartNumber="" Type="" IsSplit="false" Id="" MaterialId="" )"
                            R"(ImagePath="" BasicMaterial="" Material=""><Values W="0.00" D="0.00" H="0.00" )"
                            R"(PX="0.00" PY="0.00" PZ="0.00" RX="0.00" RY="0.00" RZ="0.00" BLM="0.00" BRM="0.00" )"
                            R"(BUM="0.00" BDM="0.00" BFM="0.00" BBM="0.00" FXFA="" subType=""/></Part>)"));
}

// A second Values element replaces the first as a whole. W goes back to 0 instead of keeping 1200,
// and subType becomes empty.
void TestPanel::partValuesReplaced()
{
    CPart part(fromXml(R"(<Part><Values W="1200" subType="x"/><Values D="500"/></Part>)"), true);
    QCOMPARE(part.get_Value().W, 0.0);
    QCOMPARE(part.get_Value().D, 500.0);
    QCOMPARE(part.get_Value().subType, QString());
}

// The face board goes along when a part is copied but is not part of the XML, so a round trip
// through Serialize() loses it.
void TestPanel::faceBoardInMemoryOnly()
{
    CPart part;
    PointDef point;
    point.Id = 3;
    point.X = 1.5;
    part.SetFaceBoard({point});
    const CPart copy = part;
    QCOMPARE(copy.FaceBoard().size(), 1);
    QCOMPARE(copy.FaceBoard().first().X, 1.5);
    QVERIFY(CPart(part.Serialize(), true).FaceBoard().isEmpty());
}

// Attributes without a getter, such as Color, are kept from the input and written back in key
// order with the rest. Only FXFA was missing, so it comes last.
void TestPanel::produceValuesKeepsAttributes()
{
    const CProduceValues values(fromXml(R"(<ProduceValues 生产属性="门板" 生产区域="A" Color="red"/>)"));
    QCOMPARE(values.get_ProduceAtt(), QStringLiteral("门板"));
    QCOMPARE(values.get_ProduceArea(), QStringLiteral("A"));
    QCOMPARE(toXml(values.Serialize()),
             QStringLiteral(R"(<ProduceValues Color="red" 生产区域="A" 生产属性="门板" FXFA=""/>)"));
    // The element name does not match, so nothing is kept: FXFA="1" is gone and the defaults are
    // written.
    QCOMPARE(toXml(CProduceValues(fromXml(R"(<produceValues FXFA="1"/>)")).Serialize()),
             QStringLiteral(R"(<ProduceValues 生产属性="" 生产区域="" FXFA=""/>)"));
}

// Runs without a GUI application. The .moc include has to stay below the class because the
// generated code needs its full definition.
QTEST_GUILESS_MAIN(TestPanel)
#include "tst_panel.moc"
