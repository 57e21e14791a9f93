/*
 * Checks how the board and diversion models read XML elements and write them back. Each test
 * parses a literal with fromXml, builds a model from the element's address, inspects the getters
 * and compares the Serialize result as text or by keys. The two families treat their source
 * differently: building a CBoard adds absent attributes to the caller's element, while the
 * diversion models leave it as it was. Expected texts spell out attribute order and number format,
 * so a change to either in the models has to be matched here.
 */
#include "Board.h"
#include "Diversion.h"
#include "EntityXml.h"

#include <QTest>

using namespace PRODENTITY;
using PRODENTITY::test::fromXml;
using PRODENTITY::test::toXml;

namespace {

// Covers several cases at once: two PanelList groups, a foreign element inside the first, and an
// entry with nothing but an ID. "True" and the whole-number lengths come back respelled as "true"
// and "2440.00", so input and output texts differ on purpose.
const char *const boardFixture = R"(
<BoardInfo TaskIndex="3" UseRate="87.5%" BoardName="颗粒板" Length="2440" Width="1220" Thickness="18" IsWaste="1" Milling="M">
  <PanelList>
    <PanelOffset PanelID="P1" OffsetX="10" OffsetCos="0" OffsetSin="1" RollAngle="90" MirrorAxisX="True"/>
    <Placement PanelID="ignored"/>
  </PanelList>
  <WasteCut><Milling StartX="0" EndX="2440"/></WasteCut>
  <PanelList><PanelOffset PanelID="P2"/></PanelList>
</BoardInfo>)";

// Must match the model's built-in script character for character, including the mixed quote and
// bracket; diversionDefaults compares both the getter and the written attribute with it.
const QString templateScript = QStringLiteral(
    "--[[传入参数是：xml的部件类型（如panel/door/Metal)和cab节点，返回值是result，请设置result=true/false--]]");

} // namespace

// Qt Test runs the private slots as tests in declaration order. A slot named with the suffix _data
// fills the rows for the slot of the same name without it, so the two must be renamed together.
class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void boardFixtureRoundTrip();
    void readingThroughPointerAddsAbsentKeys();
    void isWaste_data();
    void isWaste();
    void sharedLists();
    void defaultBoardWritesEmptyLists();

    void diversionRule_data();
    void diversionRule();
    void diversionDefaults();
    void diversionConfigRoundTrip();
};

void TestBoard::boardFixtureRoundTrip()
{
    BaseModel element = fromXml(boardFixture);
    const CBoard board(&element, false);   // the flag changes nothing
    QCOMPARE(board.get_TaskIndex(), 3);
    QCOMPARE(board.get_UseRate(), QStringLiteral("87.5%"));
    // Two children of the first PanelList plus one of the second give 3. The Placement element
    // still takes a place in the list, as an entry with default values, so positions follow the
    // document.
    QCOMPARE(board.get_PanelList()->size(), 3);
    QCOMPARE(board.get_PanelList()->at(0)->get_MirrorAxisX(), true);
    QCOMPARE(board.get_PanelList()->at(1)->get_PanelID(), QString());
    QCOMPARE(board.get_PanelList()->at(1)->get_OffsetCos(), 1.0);   // another name gives defaults
    QCOMPARE(board.get_PanelList()->at(2)->get_PanelID(), QStringLiteral("P2"));
    QCOMPARE(board.get_PanelList()->at(2)->get_OffsetCos(), 0.0);   // read: an absent number is 0
    QCOMPARE(board.get_WasteCut()->size(), 1);

    const QString written = toXml(*board.Serialize());
    // Holds everything after PanelName up to the end of the element, so it serves both the
    // Placement entry and P2. P2 was really read and needs OffsetCos 0.00, hence the replace on a
    // copy below.
    const QString offsetDefaults = QStringLiteral(
        R"(OffsetX="0.00" OffsetY="0.00" BeginPosX="0.00" BeginPosY="0.00" SlopePosX="0.00" SlopePosY="0.00" )"
        R"(OffsetCos="1.00" OffsetSin="0.00" LabelX="0.00" LabelY="0.00" LabelName="" CutIndex="0" RollAngle="0" )"
        R"(MirrorAxisX="false" IsPatchPanel="false"/>)");
    // Both PanelList groups are written as one. Lengths get two decimals, RollAngle stays "90",
    // and attributes missing from the input appear with empty or zero values in the class's own
    // order.
    QCOMPARE(written,
             QStringLiteral(R"(<BoardInfo TaskIndex="3" Index="" UseRate="87.5%" BoardID="" BoardName="颗粒板" Material="" )"
                            R"(Length="2440.00" Width="1220.00" Thickness="18.00" Color="" NCName="" PartDistane="0.00" )"
                            R"(ProcessFlowName="" Milling="M" ProcessFlowID="" FolderUrl="" BladeName="" BladeRadius="0.00" )"
                            R"(FixEdgeVal="0.00" IsWaste="1"><PanelList>)"
                            R"(<PanelOffset PanelID="P1" PanelName="" OffsetX="10.00" OffsetY="0.00" BeginPosX="0.00" )"
                            R"(BeginPosY="0.00" SlopePosX="0.00" SlopePosY="0.00" OffsetCos="0.00" OffsetSin="1.00" LabelX="0.00" )"
                            R"(LabelY="0.00" LabelName="" CutIndex="0" RollAngle="90" MirrorAxisX="true" IsPatchPanel="false"/>)"
                            R"(<PanelOffset PanelID="" PanelName="" )")
                 + offsetDefaults + QStringLiteral(R"(<PanelOffset PanelID="P2" PanelName="" )")
                 + QString(offsetDefaults).replace(QStringLiteral(R"(OffsetCos="1.00")"), QStringLiteral(R"(OffsetCos="0.00")"))
                 + QStringLiteral(R"(</PanelList><WasteCut><Milling StartX="0.00" StartY="0.00" EndX="2440.00" EndY="0.00"/>)"
                                  R"(</WasteCut></BoardInfo>)"));

    // The constructor takes a pointer, so the result is copied into a named element that outlives
    // the call. Output that has been through one cycle must not change in a second.
    BaseModel again = *board.Serialize();
    QCOMPARE(toXml(*CBoard(&again, true).Serialize()), written);
}

void TestBoard::readingThroughPointerAddsAbsentKeys()
{
    BaseModel element = fromXml(R"(<BoardInfo TaskIndex="1"/>)");
    CBoard board(&element, true);
    QCOMPARE(board.get_Color(), QString());
    QVERIFY(element.Keys().contains(QStringLiteral("Color")));
    // The 20 keys are the full attribute set that Serialize writes for a board: the one present
    // plus 19 added by the read. The existing key keeps its first place.
    QCOMPARE(element.Keys().size(), 20);
    QCOMPARE(element.Keys().first(), QStringLiteral("TaskIndex"));

    // Element names are compared with letter case. On a mismatch the attributes are not touched,
    // so the element still has its single key, yet both lists are created.
    BaseModel wrong = fromXml(R"(<boardInfo TaskIndex="1"/>)");
    const CBoard none(&wrong, true);
    QCOMPARE(none.get_TaskIndex(), 0);
    QCOMPARE(wrong.Keys().size(), 1);
    QVERIFY(none.get_PanelList() && none.get_PanelList()->isEmpty());
    QVERIFY(CBoard(nullptr, true).get_WasteCut());
}

void TestBoard::isWaste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // The attribute is an integer, not a flag word: "true" and the empty text both read as 0 and
    // are written back as "0".
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("true is no number") << "true" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestBoard::isWaste()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    BaseModel element = fromXml(QStringLiteral(R"(<BoardInfo IsWaste="%1"/>)").arg(text));
    const CBoard board(&element, true);
    QCOMPARE(board.get_IsWaste(), value);
    QCOMPARE(board.Serialize()->GetProperty(QStringLiteral("IsWaste")), QString::number(value));
}

void TestBoard::sharedLists()
{
    BaseModel element = fromXml(boardFixture);
    const CBoard board(&element, true);
    // Copying a board copies the pointer to the list, not the list. The entry appended through the
    // copy therefore makes 3 + 1 = 4 in the original, both in its getter and in what it writes.
    CBoard copy = board;
    copy.get_PanelList()->append(QSharedPointer<CPanelOffset>::create());
    QCOMPARE(board.get_PanelList()->size(), 4);
    QCOMPARE(board.Serialize()->ChildNodes().first().ChildNodes().size(), 4);

    CBoard moved = std::move(copy);
    // Moving takes the list pointer along and leaves null behind, so a moved-from board must not
    // have its list dereferenced.
    QVERIFY(!copy.get_PanelList());
    QCOMPARE(moved.get_PanelList(), board.get_PanelList());
}

void TestBoard::defaultBoardWritesEmptyLists()
{
    const CBoard board;
    // A default-constructed board has null lists, unlike one built from a null or misnamed
    // element, which has empty ones. Serialize must cope with null and still write both group
    // elements.
    QVERIFY(!board.get_PanelList());
    const QSharedPointer<BaseModel> written = board.Serialize();
    QCOMPARE(written->ChildNodes().size(), 2);
    QVERIFY(written->ChildNodes().at(0).ChildNodes().isEmpty());
    QCOMPARE(written->ChildNodes().at(1).get_Name(), QStringLiteral("WasteCut"));
    QCOMPARE(CPanelOffset().get_OffsetCos(), 1.0);
}

void TestBoard::diversionRule_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("script");
    // An absent IsEnabled means enabled; "0" and "false" in any mix of case switch it off. A
    // packRule that is not a whole number, such as "1.5", gives 0 instead of being rounded.
    QTest::newRow("no IsEnabled: enabled, empty script") << "<Diversion/>" << true << 0 << "";
    QTest::newRow("IsEnabled 0") << R"(<Diversion IsEnabled="0"/>)" << false << 0 << "";
    QTest::newRow("IsEnabled FaLsE") << R"(<Diversion IsEnabled="FaLsE"/>)" << false << 0 << "";
    QTest::newRow("IsEnabled TRUE") << R"(<Diversion IsEnabled="TRUE"/>)" << true << 0 << "";
    QTest::newRow("rule 12") << R"(<Diversion packRule="12"/>)" << true << 12 << "";
    QTest::newRow("rule 1.5") << R"(<Diversion packRule="1.5"/>)" << true << 0 << "";
    QTest::newRow("rule x") << R"(<Diversion packRule="x"/>)" << true << 0 << "";
    QTest::newRow("any element name, key case ignored")
        << R"(<Rule PACKSCRIPT="result = true" packrule="3"/>)" << true << 3 << "result = true";
}

void TestBoard::diversionRule()
{
    QFETCH(QString, element);
    QFETCH(bool, enabled);
    QFETCH(int, rule);
    QFETCH(QString, script);
    BaseModel source = fromXml(element);
    // Taken before the model is built, because the comparison is meant to catch keys added by the
    // constructor.
    const QStringList keysBefore = source.Keys();
    const DiversionModel model(&source);
    QCOMPARE(source.Keys(), keysBefore);   // reading adds nothing
    QCOMPARE(model.get_IsEnabled(), enabled);
    QCOMPARE(model.get_packRule(), rule);
    QCOMPARE(model.get_packScript(), script);
    const QSharedPointer<BaseModel> written = model.Serialize();
    QCOMPARE(written->get_Name(), QStringLiteral("Diversion"));
    QCOMPARE(written->Keys(), QStringList({"IsEnabled", "packType", "packScript", "packRule", "createCode", "packedCode",
                                           "finishCode"}));
    QCOMPARE(written->GetProperty(QStringLiteral("packRule")), QString::number(rule));
}

void TestBoard::diversionDefaults()
{
    const DiversionModel fresh;
    QCOMPARE(fresh.get_IsEnabled(), true);
    QCOMPARE(fresh.get_packScript(), templateScript);
    QCOMPARE(fresh.Serialize()->GetProperty(QStringLiteral("packScript")), templateScript);
    // Passing a null pointer is not the same as passing nothing: the template script belongs to
    // the default constructor, while a null source gives an empty script.
    const DiversionModel fromNull(nullptr);
    QCOMPARE(fromNull.get_IsEnabled(), true);
    QCOMPARE(fromNull.get_packScript(), QString());
}

void TestBoard::diversionConfigRoundTrip()
{
    // Other is skipped and the two Diversion children keep their order. The outer name is not
    // preserved: Config comes back as Root, and the second cycle shows that Root is accepted as
    // input too.
    BaseModel source = fromXml(R"(<Config><Diversion packType="柜体" packRule="2" createCode="c" IsEnabled="false"/>
                                  <Other/><Diversion packScript="if x then result=true end"/></Config>)");
    const QString before = toXml(source);
    const DiversionConfigModel config(&source);
    QCOMPARE(toXml(source), before);
    QCOMPARE(config.get_DiversionList().size(), 2);
    const QString written = toXml(*config.Serialize());
    QCOMPARE(written,
             QStringLiteral(R"(<Root><Diversion IsEnabled="false" packType="柜体" packScript="" packRule="2" createCode="c" )"
                            R"(packedCode="" finishCode=""/><Diversion IsEnabled="true" packType="" )"
                            R"(packScript="if x then result=true end" packRule="0" createCode="" packedCode="" finishCode=""/></Root>)"));
    BaseModel again = *config.Serialize();
    QCOMPARE(toXml(*DiversionConfigModel(&again).Serialize()), written);
    QVERIFY(DiversionConfigModel(nullptr).get_DiversionList().isEmpty());
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include has to stay
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
