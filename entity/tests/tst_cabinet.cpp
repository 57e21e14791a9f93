/*
 * Checks how cabinets and their contents (panels, metals, hardware, handles and sliding-door sets)
 * are read from XML, edited and written back. Single-class tests come first; orderRoundTrip then
 * sends the whole fixture through readCabinets and writeCabinets three times. Much of the checking
 * concerns attribute order: hardware, handles and sliding parts keep attributes they do not know
 * and write the kept ones first, so expected texts depend on sorting as well as on values. The
 * rest pins down which lists and objects are shared between copies, and what the children flag
 * leaves out.
 */
#include "Cabinet.h"
#include "EntityXml.h"
#include "Metal.h"
#include "Sliding.h"
#include "SlidingFrame.h"

#include <QTest>
#include <QRegularExpression>

using namespace PRODENTITY;
using PRODENTITY::test::fromXml;
using PRODENTITY::test::toXml;

namespace {

// Gives the direct children's names in document order, repeats included, so a comparison checks
// grouping, order and count together.
QStringList childNames(const BaseModel &element)
{
    QStringList names;
    for (const BaseModel &child : element.ChildNodes())
        names << child.get_Name();
    return names;
}

// A null entry shows up as the text "null", which lets the sorting test see where null pointers
// end up without dereferencing them.
QStringList panelIds(const QList<QSharedPointer<CPanel>> &panels)
{
    QStringList ids;
    for (const auto &p : panels)
        ids << (p ? p->get_ID() : QStringLiteral("null"));
    return ids;
}

// The 15 frame attributes in the order the class writes them when nothing was kept from a source.
// The rows that use it compare whole texts, so the order matters as much as the names.
const QString frameEmpty = QStringLiteral(
    R"(type="" name="" materialId="" partNumber="" subType="" classType="" isQuote="" series="" width="" )"
    R"(depth="" height="" materialName="" materialCategoryName="" specialValue="" posZ3d="")");

// Three cabinets: panels and metals; hardware with attributes the classes do not know
// and label values; a sliding-door set whose children come mixed.
const char *const orderFixture = R"(
<Root>
  <Cabinet Name="地柜" Id="C1" Length="600" OrderCount="2.5" Extra="gone">
    <Panels><Panel ID="10"/><Panel ID="9"/><Panel ID="A"/></Panels>
    <Panel ID="stray"/>
    <Metals><Metal Id="M1" Name="铰链" Num="4" Length="35"/></Metals>
  </Cabinet>
  <Cabinet Name="吊柜" Id="C2">
    <Hardwares>
      <Hardware Name="Hinge" length="35" Color="white" zOrder="1">
        <ProduceValues a="1" b="2"/>
        <LabelInfo c="3" a="9"/>
      </Hardware>
    </Hardwares>
    <Part Name="first"/>
    <Part Name="second"/>
  </Cabinet>
  <Cabinet Name="衣柜" Id="C3">
    <Sliding name="移门" Color="oak">
      <Rail name="R" Color="grey"/>
      <SlidingDoor ID="A" Hinge="left">
        <Mullion width="20" Color="white" type="M"/>
        <DoorCode name="DC" Width="600"/>
      </SlidingDoor>
      <Bumper name="B"/>
      <slidingDoor ID="lower-case"/>
      <SlidingDoor ID="B"/>
    </Sliding>
  </Cabinet>
</Root>)";

// Turns each child of the root into a cabinet without looking at its name, and reads with the
// children flag set. The result has one entry for each child, so indexes match the fixture.
QList<QSharedPointer<CCabinet>> readCabinets(const BaseModel &root)
{
    QList<QSharedPointer<CCabinet>> cabinets;
    for (const BaseModel &child : root.ChildNodes())
        cabinets << QSharedPointer<CCabinet>::create(child, true);
    return cabinets;
}

// Adds no cabinet attributes of its own and uses the same root name as the fixture, so the result
// can be fed straight back to readCabinets.
BaseModel writeCabinets(const QList<QSharedPointer<CCabinet>> &cabinets)
{
    BaseModel root(QStringLiteral("Root"));
    for (const auto &cabinet : cabinets)
        root.AddChild(cabinet->Serialize());
    return root;
}

} // namespace

// Slots with the suffix _data supply rows to the slot of the same name, a pairing that Qt Test
// makes by name alone.
class TestCabinet : public QObject
{
    Q_OBJECT
private slots:
    void cabinetAttributes();
    void cabinetChildren();
    void cabinetChildrenFlagFalse();
    void panelsSortedView();
    void delPanelByIdentity();
    void uniqueId();

    void metal();
    void hardware_data();
    void hardware();
    void handle();

    void frameMember_data();
    void frameMember();
    void frameMemberByPointer();
    void slidingWithoutChildrenKeepsAttributes();
    void slidingRegroupsChildren();
    void slidingSharing();
    void slidingDefaults();

    void orderRoundTrip();
};

void TestCabinet::cabinetAttributes()
{
    const CCabinet cabinet(fromXml(R"(<Cabinet OrderCount="2.5" Length="600" OrderSortingNo=" 7 " uid="u"/>)"), true);
    // Integer attributes are not rounded: "2.5" gives 0, while " 7 " with blanks around it gives
    // 7. Length is a decimal and is written with two places.
    QCOMPARE(cabinet.get_OrderCount(), 0);
    QCOMPARE(cabinet.get_OrderSortingNo(), 7);
    QCOMPARE(cabinet.get_Uid(), QStringLiteral("u"));
    BaseModel written = cabinet.Serialize();
    QCOMPARE(written.GetProperty(QStringLiteral("Length")), QStringLiteral("600.00"));
    // A cabinet writes its full set of 49 attributes however few were read. The spelling "uid" in
    // lower case is part of the output format, as are the first and last positions.
    QCOMPARE(written.Keys().size(), 49);
    QCOMPARE(written.Keys().first(), QStringLiteral("Name"));
    QCOMPARE(written.Keys().at(1), QStringLiteral("uid"));
    QCOMPARE(written.Keys().last(), QStringLiteral("contractNo"));
    QCOMPARE(childNames(written), QStringList({"Panels", "Metals", "Hardwares"}));
    for (const BaseModel &group : written.ChildNodes())
        QVERIFY(group.ChildNodes().isEmpty());

    // The element name must match in letter case; with "cabinet" even the Name attribute is not
    // read.
    QCOMPARE(CCabinet(fromXml(R"(<cabinet Name="x"/>)"), true).get_Name(), QString());
}

void TestCabinet::cabinetChildren()
{
    const auto cabinets = readCabinets(fromXml(orderFixture));
    QCOMPARE(panelIds(cabinets.at(0)->get_Panels()), QStringList({"10", "9", "A"}));   // "stray" ignored
    QCOMPARE(cabinets.at(0)->get_Metals().size(), 1);
    // A cabinet holds one Part, so when two are present the later one replaces the earlier. With
    // no Sliding element the pointer stays null and has to be tested before use.
    QCOMPARE(cabinets.at(1)->get_Part()->get_Name(), QStringLiteral("second"));
    QVERIFY(!cabinets.at(1)->get_Sliding());
    QCOMPARE(cabinets.at(2)->get_Sliding()->get_SlidingDoors().size(), 2);

    // Several groups all contribute, in document order.
    const CCabinet two(fromXml(R"(<Cabinet><Panels><Panel ID="1"/></Panels><Metals/><Panels><Panel ID="2"/></Panels></Cabinet>)"),
                       true);
    // A later Panels group adds to the panels already read and does not replace them, even with
    // another group in between.
    QCOMPARE(panelIds(two.get_Panels()), QStringList({"1", "2"}));
}

void TestCabinet::cabinetChildrenFlagFalse()
{
    // The second cabinet is used because it has both hardware and a Part to lose. With the flag
    // false its attributes are still read, but children are not, and the three group elements are
    // written empty.
    const CCabinet cabinet(fromXml(orderFixture).ChildNodes().at(1), false);
    QCOMPARE(cabinet.get_Name(), QStringLiteral("吊柜"));
    QVERIFY(cabinet.get_Hardwares().isEmpty());
    QVERIFY(!cabinet.get_Part());
    QCOMPARE(childNames(cabinet.Serialize()), QStringList({"Panels", "Metals", "Hardwares"}));
}

void TestCabinet::panelsSortedView()
{
    CCabinet cabinet(fromXml(orderFixture).ChildNodes().at(0), true);
    // A null panel is accepted and stored. It sorts behind the real panels and is left out when
    // writing.
    cabinet.AddPanels(QSharedPointer<CPanel>());
    const auto second9 = QSharedPointer<CPanel>::create();
    second9->set_ID(QStringLiteral("9"));
    cabinet.AddPanels(second9);
    // Must be fetched before Panels() is called, while the list still runs 10, 9, A, null, 9.
    // Afterwards index 1 could hold either panel with ID 9, and the stability check would prove
    // nothing.
    const auto first9 = cabinet.get_Panels().at(1);
    // IDs compare as text, so "10" comes before "9". Despite looking like a getter, Panels()
    // reorders the stored list, which the following get_Panels check shows; code that relies on
    // insertion order must not call it first.
    QCOMPARE(panelIds(cabinet.Panels()), QStringList({"10", "9", "9", "A", "null"}));
    QCOMPARE(panelIds(cabinet.get_Panels()), QStringList({"10", "9", "9", "A", "null"}));
    QCOMPARE(cabinet.get_Panels().at(1), first9);   // stable: equal IDs keep their order
    QCOMPARE(cabinet.get_Panels().at(2), second9);
    QCOMPARE(cabinet.Serialize().ChildNodes().first().ChildNodes().size(), 4);   // the null entry is skipped
}

void TestCabinet::delPanelByIdentity()
{
    CCabinet cabinet(fromXml(orderFixture).ChildNodes().at(0), true);
    // A copy with the same ID is a different object, and DelPanel compares pointers, so it removes
    // nothing and all three panels remain.
    const auto lookAlike = QSharedPointer<CPanel>::create(*cabinet.get_Panels().first());
    cabinet.DelPanel(lookAlike);
    QCOMPARE(cabinet.get_Panels().size(), 3);
    cabinet.DelPanel(cabinet.get_Panels().at(1));
    QCOMPARE(panelIds(cabinet.get_Panels()), QStringList({"10", "A"}));
}

void TestCabinet::uniqueId()
{
    CCabinet cabinet;
    // Copied before the first UniqueID call on purpose. The ID is made on first use and then kept,
    // so this copy makes its own later, while copyAfter takes over the finished one.
    CCabinet copyBefore = cabinet;
    const QString id = cabinet.UniqueID();
    QVERIFY2(QRegularExpression(QStringLiteral("^Cabinet_\\d{17}_0x[0-9a-f]+$")).match(id).hasMatch(), qPrintable(id));
    QCOMPARE(cabinet.UniqueID(), id);
    CCabinet copyAfter = cabinet;
    QCOMPARE(copyAfter.UniqueID(), id);
    QVERIFY(copyBefore.UniqueID() != id);
}

void TestCabinet::metal()
{
    CMetal metal(fromXml(R"(<Metal Id="7" Num="3" Length="35"/>)"), true);
    // Neither the cabinet name set here nor a part ID appears in the written element. PartID is
    // also separate from Id: it stays empty although Id is "7".
    metal.set_CabinetName(QStringLiteral("地柜"));
    QCOMPARE(metal.get_PartID(), QString());
    QCOMPARE(toXml(metal.Serialize()),
             QStringLiteral(R"(<Metal metalID="" Id="7" Name="" PartNumber="" Length="35.00" Width="0.00" Height="0.00" )"
                            R"(Num="3" Type="" SubType="" Style="" Unit="" ImagePath=""/>)"));
}

void TestCabinet::hardware_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("children");
    QTest::addColumn<QString>("written");

    // The eleven attributes that remain once Name and Length are given, in the class's own order.
    // They follow the kept attributes, which is why the rows can share this text.
    const QString defaults = QStringLiteral(
        R"(Id="" PartNumber="" Width="0.00" Height="0.00" Num="0" Type="" SubType="" Style="" Unit="" ImagePath="" CraftMark="")");
    // Kept attributes are written in sorted key order, here Color, Length, Name, whatever their
    // order in the input. Missing ones are then appended.
    QTest::newRow("unknown attribute kept, key order")
        << R"(<Hardware Name="Hinge" Length="35" Color="white"/>)" << true
        << R"(<Hardware Color="white" Length="35.00" Name="Hinge" )" + defaults + "/>";
    // The place is decided by the key as read: upper-case letters sort before lower-case, so
    // "length" comes after "Name". It is then written there as "Length".
    QTest::newRow("respelled key keeps its place (N sorts before l)")
        << R"(<Hardware length="35" Name="Hinge"/>)" << true
        << R"(<Hardware Name="Hinge" Length="35.00" )" + defaults + "/>";
    // ProduceValues and LabelInfo feed one map in document order. The later a="9" replaces a="1",
    // b and c are added, and the result is a single LabelInfo with sorted keys; Other is dropped.
    QTest::newRow("label values merged into LabelInfo")
        << R"(<Hardware Name="H" Length="1"><ProduceValues a="1" b="2"/><Other x="1"/><LabelInfo c="3" a="9"/></Hardware>)"
        << true << R"(<Hardware Length="1.00" Name="H" )" + defaults + R"(><LabelInfo a="9" b="2" c="3"/></Hardware>)";
    QTest::newRow("children flag false drops label values")
        << R"(<Hardware Name="H" Length="1"><LabelInfo c="3"/></Hardware>)" << false
        << R"(<Hardware Length="1.00" Name="H" )" + defaults + "/>";
    // Nothing is kept from an element with the wrong name, so there is no sorted part and the
    // attributes come in plain class order, with Name after Id.
    QTest::newRow("wrong name")
        << R"(<hardware Name="H"/>)" << true
        << R"(<Hardware Id="" Name="" PartNumber="" Length="0.00" Width="0.00" Height="0.00" Num="0" Type="" SubType="" Style="" Unit="" ImagePath="" CraftMark=""/>)";
}

void TestCabinet::hardware()
{
    QFETCH(QString, element);
    QFETCH(bool, children);
    QFETCH(QString, written);
    const CHardware hardware(fromXml(element), children);
    QCOMPARE(toXml(hardware.Serialize()), written);
}

void TestCabinet::handle()
{
    CHandle handle(fromXml(R"(<Handle handleDirection="2" Name="拉手" color="black"><ProduceValues p="1"/></Handle>)"));
    QCOMPARE(handle.get_HandleDirection(), 2);
    QCOMPARE(handle.get_Name(), QStringLiteral("拉手"));   // attribute names match ignoring case
    handle.set_Uid(QStringLiteral("u1"));
    // The setter's uid is written in the class's own position between handleDirection and
    // partNumber. Label values from ProduceValues come out under LabelInfo here as well.
    QCOMPARE(toXml(handle.Serialize()),
             QStringLiteral(R"(<Handle name="拉手" color="black" handleDirection="2" uid="u1" partNumber="">)"
                            R"(<LabelInfo p="1"/></Handle>)"));

    // The name exists twice inside the object, as a kept attribute and as a field. The field must
    // win on writing, or edits to a loaded item would be lost.
    CHardware hardware(fromXml(R"(<Hardware Name="old"/>)"), true);
    hardware.set_Name(QStringLiteral("new"));
    BaseModel written = hardware.Serialize();
    QCOMPARE(written.GetProperty(QStringLiteral("Name")), QStringLiteral("new"));
}

void TestCabinet::frameMember_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("written");
    // An empty element text stands for a null pointer; frameMember turns it into one. The result
    // is the same as for a misnamed element: the full attribute set with empty values.
    QTest::newRow("null pointer") << QString() << "<Mullion " + frameEmpty + "/>";
    QTest::newRow("wrong letter case") << R"(<mullion width="20"/>)" << "<Mullion " + frameEmpty + "/>";
    QTest::newRow("unknown attribute first, missing ones appended")
        << R"(<Mullion width="20" Color="white" type="M"/>)"
        << R"(<Mullion Color="white" type="M" width="20" name="" materialId="" partNumber="" subType="" classType="" )"
           R"(isQuote="" series="" depth="" height="" materialName="" materialCategoryName="" specialValue="" posZ3d=""/>)";
    // "Width" sorts between "Color" and "type", as upper case comes first, and that slot is
    // retained when the name becomes "width". In the row before, the lower-case key came last.
    QTest::newRow("respelled attribute takes the list's spelling in place")
        << R"(<Mullion Width="20" Color="white" type="M"/>)"
        << R"(<Mullion Color="white" width="20" type="M" name="" materialId="" partNumber="" subType="" classType="" )"
           R"(isQuote="" series="" depth="" height="" materialName="" materialCategoryName="" specialValue="" posZ3d=""/>)";
    // Frame members hold width and depth as text, so leading blanks, trailing zeros and "n/a"
    // survive. Hardware, by contrast, reformats its sizes as numbers.
    QTest::newRow("texts kept exactly")
        << R"(<Mullion width=" 20.50" depth="n/a"/>)"
        << R"(<Mullion depth="n/a" width=" 20.50" type="" name="" materialId="" partNumber="" subType="" classType="" )"
           R"(isQuote="" series="" height="" materialName="" materialCategoryName="" specialValue="" posZ3d=""/>)";
}

void TestCabinet::frameMember()
{
    QFETCH(QString, element);
    QFETCH(QString, written);
    BaseModel source = fromXml(element);
    const CMullion member(element.isEmpty() ? nullptr : &source, true);
    QCOMPARE(toXml(*member.Serialize()), written);
    QVERIFY(member.Serialize()->ChildNodes().isEmpty());
}

void TestCabinet::frameMemberByPointer()
{
    BaseModel source = fromXml(R"(<Mullion width="20" Color="white" type="M"/>)");
    CMullion member(&source, false);
    QCOMPARE(member.get_width(), QStringLiteral("20"));
    // Reading through a pointer adds the 13 absent attributes to the caller's element behind its
    // own three, giving 16. The source keeps its document order; sorting applies to the written
    // form.
    QCOMPARE(source.Keys(), QStringList({"width", "Color", "type", "name", "materialId", "partNumber", "subType",
                                         "classType", "isQuote", "series", "depth", "height", "materialName",
                                         "materialCategoryName", "specialValue", "posZ3d"}));
    member.set_width(QStringLiteral("35"));
    QCOMPARE(member.Serialize()->GetProperty(QStringLiteral("width")), QStringLiteral("35"));

    BaseModel up = fromXml(R"(<UpTransom a="1" height="5"/>)");
    // The copy must be made before either object is built, since construction adds keys to the
    // element it is given. The two flag values are then compared on equal input.
    BaseModel upCopy = up;
    QCOMPARE(toXml(*CUpTransom(&up, false).Serialize()), toXml(*CUpTransom(&upCopy, true).Serialize()));
    // The element has a height, but its name belongs to UpTransom, so the other class reads
    // nothing from it.
    QCOMPARE(CMiddleTrabecula(&up, true).get_height(), QString());   // another member's element
    BaseModel down = fromXml(R"(<DownTransom height="5"/>)");
    QCOMPARE(CDownTransom(&down, true).Serialize()->get_Name(), QStringLiteral("DownTransom"));

    BaseModel code = fromXml(R"(<DoorCode name="x"/>)");
    CDoorCode doorCode(&code, true);
    QCOMPARE(code.Keys().last(), QStringLiteral("Grain"));
}

void TestCabinet::slidingWithoutChildrenKeepsAttributes()
{
    const CSliding set(fromXml(R"(<Sliding name="移门" Color="oak"/>)"), true);
    QCOMPARE(set.get_name(), QStringLiteral("移门"));
    // A set read without children has empty lists, not null ones, and still keeps its attributes,
    // including the unknown Color.
    QVERIFY(set.get_RailEntitys() && set.get_RailEntitys()->isEmpty());
    QCOMPARE(toXml(*set.Serialize()),
             QStringLiteral(R"(<Sliding Color="oak" name="移门" type="" partNumber="" subType="" classType="" isQuote="" )"
                            R"(series="" width="" depth="" height="" specialValue=""/>)"));

    // Handle is not among the children a set stores. It must neither stop the attributes from
    // being read nor appear in the output.
    const CSliding handleOnly(fromXml(R"(<Sliding name="s"><Handle/></Sliding>)"), true);
    QCOMPARE(handleOnly.get_name(), QStringLiteral("s"));
    QVERIFY(handleOnly.get_BumperEntitys() && handleOnly.get_BumperEntitys()->isEmpty());
    QVERIFY(handleOnly.Serialize()->ChildNodes().isEmpty());

    BaseModel door = fromXml(R"(<SlidingDoor ID="D"/>)");
    const CSlidingDoor childless(&door, true);
    QCOMPARE(childless.get_ID(), QStringLiteral("D"));
    QVERIFY(childless.get_MullionEntitys() && childless.get_MullionEntitys()->isEmpty());
}

void TestCabinet::slidingRegroupsChildren()
{
    const BaseModel cabinet = fromXml(orderFixture).ChildNodes().at(2);
    const BaseModel element = cabinet.ChildNodes().first();
    const QString before = toXml(element);
    // The flag is false, yet the children are read, as the checks below show. CCabinet behaves
    // differently: there, false leaves the children out.
    const CSliding set(element, false);
    QCOMPARE(toXml(element), before);   // no attribute added to the caller's tree

    const BaseModel written = *set.Serialize();
    // Children are written by kind: doors, then Rail, then Bumper, although the fixture begins
    // with Rail. Within a kind the document order holds, and the lower-case slidingDoor is left
    // out.
    QCOMPARE(childNames(written), QStringList({"SlidingDoor", "SlidingDoor", "Rail", "Bumper"}));
    QCOMPARE(set.get_SlidingDoors().first()->get_ID(), QStringLiteral("A"));
    QCOMPARE(set.get_SlidingDoors().last()->get_ID(), QStringLiteral("B"));
    const BaseModel doorA = written.ChildNodes().first();
    QCOMPARE(childNames(doorA), QStringList({"DoorCode", "Mullion"}));
    BaseModel doorCode = doorA.ChildNodes().first();
    // DoorCode was read as name, Width. Sorting puts "Width" first, it is respelled "width" in
    // that slot, and the missing type follows the kept pair.
    QCOMPARE(doorCode.Keys().mid(0, 3), QStringList({"width", "name", "type"}));   // Width respelled in place
    QCOMPARE(doorCode.GetProperty(QStringLiteral("Grain")), QString());
    QVERIFY(toXml(doorA).startsWith(QStringLiteral(R"(<SlidingDoor Hinge="left" ID="A" type="" uid="")")));
}

void TestCabinet::slidingSharing()
{
    const CSliding source(fromXml(orderFixture).ChildNodes().at(2).ChildNodes().first(), true);
    CSliding copy = source;
    BaseModel railElement = fromXml(R"(<Rail name="added"/>)");
    // The rail list sits behind a shared pointer, so appending through the copy also reaches the
    // source: 1 + 1 = 2 rails are written.
    copy.get_RailEntitys()->append(QSharedPointer<CRail>::create(&railElement, true));
    QCOMPARE(childNames(*source.Serialize()).count(QStringLiteral("Rail")), 2);

    // The door list is held by value, unlike the rail list. Clearing it in the copy leaves the
    // source's two doors, and appending to the list returned by the getter changes just that local
    // list.
    copy.set_SlidingDoors({});
    QCOMPARE(source.get_SlidingDoors().size(), 2);
    auto doors = copy.get_SlidingDoors();
    doors.append(QSharedPointer<CSlidingDoor>::create());
    QCOMPARE(copy.get_SlidingDoors().size(), 0);

    CSliding another = source;
    // Though each set has its own door list, the lists point to the same door objects, so a rename
    // through one set shows in the other.
    another.get_SlidingDoors().first()->set_name(QStringLiteral("renamed"));
    QCOMPARE(source.get_SlidingDoors().first()->get_name(), QStringLiteral("renamed"));

    CSliding moved = std::move(another);
    // Moving hands over the rail list and leaves a null pointer, so the source of a move must not
    // be used as if it had an empty list.
    QVERIFY(!another.get_RailEntitys());
    QVERIFY(moved.get_RailEntitys());
}

void TestCabinet::slidingDefaults()
{
    const CSliding set;
    // Default construction leaves the child lists null, where reading an element would create them
    // empty. Serialize has to accept both and writes no children in either case.
    QVERIFY(!set.get_RailEntitys());
    QVERIFY(set.Serialize()->ChildNodes().isEmpty());
    const CSlidingDoor door;
    QVERIFY(!door.get_DoorCodeEntitys());
    QVERIFY(door.Serialize()->ChildNodes().isEmpty());
    // The attribute order differs between the parts: a bumper starts with materialId, while a
    // mullion starts with type.
    QVERIFY(toXml(*CBumper().Serialize()).startsWith(QStringLiteral(R"(<Bumper materialId="" type="" name="")")));
}

void TestCabinet::orderRoundTrip()
{
    const BaseModel source = fromXml(orderFixture);
    const BaseModel first = writeCabinets(readCabinets(source));
    const QString firstText = toXml(first);

    // Unknown attributes kept first in key order, then the class's own.
    QVERIFY2(firstText.contains(QStringLiteral(
                 R"(<Hardwares><Hardware Color="white" Name="Hinge" Length="35.00" zOrder="1" Id="" PartNumber="" )"
                 R"(Width="0.00" Height="0.00" Num="0" Type="" SubType="" Style="" Unit="" ImagePath="" CraftMark="">)"
                 R"(<LabelInfo a="9" b="2" c="3"/></Hardware></Hardwares><Part Name="second")")),
             qPrintable(firstText));
    QVERIFY(firstText.contains(QStringLiteral(
        R"(<Sliding Color="oak" name="移门" type="" partNumber="" subType="" classType="" isQuote="" series="" )"
        R"(width="" depth="" height="" specialValue=""><SlidingDoor Hinge="left" ID="A" )")));
    QVERIFY(firstText.contains(QStringLiteral(R"(<Mullion Color="white" type="M" width="20" name="" )")));
    // Cabinets, unlike hardware and sliding parts, drop attributes they do not know. Stray panels
    // outside a Panels group and misspelled doors are lost in the first cycle as well.
    QVERIFY(!firstText.contains(QStringLiteral("Extra")));
    QVERIFY(!firstText.contains(QStringLiteral("stray")));
    QVERIFY(!firstText.contains(QStringLiteral("lower-case")));
    // The input "2.5" is not a whole number, so the value becomes 0 and the original text cannot
    // be recovered from the output.
    QVERIFY(firstText.contains(QStringLiteral(R"(OrderCount="0")")));

    // The three groups are written for each cabinet even when empty, while Part and Sliding follow
    // only where one was read.
    const QList<QStringList> expectedChildren{{"Panels", "Metals", "Hardwares"},
                                              {"Panels", "Metals", "Hardwares", "Part"},
                                              {"Panels", "Metals", "Hardwares", "Sliding"}};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(childNames(first.ChildNodes().at(i)), expectedChildren.at(i));
    // Index 3 is the Sliding element, since the three group elements take places 0 to 2.
    const BaseModel set = first.ChildNodes().at(2).ChildNodes().at(3);
    QCOMPARE(childNames(set), QStringList({"SlidingDoor", "SlidingDoor", "Rail", "Bumper"}));

    // The second cycle keeps every value; the kept attributes now include the class's
    // own, so all stand in key order, and from then on every cycle is byte-identical.
    const BaseModel second = writeCabinets(readCabinets(first));
    // Compared with IsEqual and not as text, because attributes appended in class order by the
    // first cycle are kept ones in the second and move to their sorted places. Text equality is
    // required from the second to the third.
    QVERIFY(second.IsEqual(first));
    const BaseModel third = writeCabinets(readCabinets(second));
    QCOMPARE(toXml(third), toXml(second));
}

// Starts the tests without a GUI application. The moc include below provides the meta-object code
// for the class declared in this source file.
QTEST_GUILESS_MAIN(TestCabinet)
#include "tst_cabinet.moc"
