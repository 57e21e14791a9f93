/*
 * Checks reading and writing of countertop orders, with their slabs, sub-slabs and water bars, and
 * of line product lists. XML strings go through fromXml into the entities, and the result is
 * compared through getters or as the exact text from toXml. Much of it turns on how slabs, water
 * bars and lines keep attributes they do not know and write the ones they read first, in key
 * order, before the missing ones. The constants at the top are shared by several cases and not
 * changed.
 */
#include "BaseLine.h"
#include "EntityXml.h"
#include "Table.h"

#include <QTest>

using namespace PRODENTITY;
using PRODENTITY::test::fromXml;
using PRODENTITY::test::toXml;

namespace {

// The attributes a water bar writes when none were read, in their fixed order. It cannot be used
// for a bar that did read some, since those move to the front.
const QString waterbarEmpty = QStringLiteral(
    R"(type="" name="" classType="" isQuote="" width="" depth="" height="" partNumber="" materialId="" )"
    R"(materialName="" materialCategoryName="" ProcessRes="")");
// A slab's defaults: its numbers appear as a plain 0 without decimals, and isQuote as false
// instead of empty.
const QString tabDefaults = QStringLiteral(
    R"(basinType="" classType="" D1="" depth="0" height="0" isQuote="false" materialCategoryName="" materialId="" )"
    R"(materialName="" name="" ID="" partID="" OrderNo="" partNumber="" realDepth="0" realWidth="0" type="" width="0")");

// One countertop order: a slab with a sub-slab and an unknown attribute, water bars
// with lines, and a second countertop whose first child is not a board.
const char *const tablesFixture = R"(
<tables OrderNo="D-1">
  <table>
    <TableBoard type="L">
      <Table name="台面" width="1234567" depth="600" realWidth="0.1" isQuote="TRUE" color="grey">
        <SubTable width="300" depth="200" note="cut"/>
      </Table>
      <FrontWaterbar name="前挡水" height="40" shade="x">
        <Line width="10" StartEndProcess="1" extra="e"/>
        <Line width="20"/>
      </FrontWaterbar>
      <BackWaterbar name="后挡水"/>
      <Ignored/>
    </TableBoard>
  </table>
  <Cabinet/>
</tables>)";

} // namespace

// The order of the slots is the order in which Qt Test runs them.
class TestTable : public QObject
{
    Q_OBJECT
private slots:
    void tablesFixtureRoundTrip();
    void tableReadsFirstChildOnly();
    void childrenFlag();
    void defaultBoard();
    void tabNumbers_data();
    void tabNumbers();
    void lastSubTableWins();

    void baseLineReading();
    void lineEntityKeepsAttributes();
    void addLines();
};

// Compares the whole written text, so a change in attribute order, number format or defaults shows
// up here.
void TestTable::tablesFixtureRoundTrip()
{
    const CTables tables(fromXml(tablesFixture), true);
    QCOMPARE(tables.get_OrderNo(), QStringLiteral("D-1"));
    // The Cabinet element counts too: each child of the order becomes a countertop, and one with
    // another name yields a default countertop.
    QCOMPARE(tables.get_cTables().size(), 2);
    const CTableBoard board = tables.get_cTables().first()->get_TableBoard();
    QCOMPARE(board.get_Type(), QStringLiteral("L"));
    QCOMPARE(board.get_Table().get_IsQuote(), true);
    QCOMPARE(board.get_Table().get_SubTable()->get_width(), QStringLiteral("300"));
    QCOMPARE(board.get_FrontWaterbar().get_Lines().size(), 2);
    QCOMPARE(board.get_FrontWaterbar().get_height(), QStringLiteral("40"));

    const QString written = toXml(tables.Serialize());
    // Key order puts capitals first, so StartEndProcess comes before extra. The width 1234567 is
    // written with six significant digits as 1.23457e+06. The Ignored element is gone, while
    // unknown attributes such as color, note, shade and extra are kept.
    const QString expected = QStringLiteral(
        R"(<tables OrderNo="D-1"><table><TableBoard type="L">)"
        R"(<Table color="grey" depth="600" isQuote="true" name="台面" realWidth="0.1" width="1.23457e+06" basinType="" )"
        R"(classType="" D1="" height="0" materialCategoryName="" materialId="" materialName="" ID="" partID="" OrderNo="" )"
        R"(partNumber="" realDepth="0" type=""><SubTable depth="200" note="cut" width="300"/></Table>)"
        R"(<FrontWaterbar height="40" name="前挡水" shade="x" type="" classType="" isQuote="" width="" depth="" )"
        R"(partNumber="" materialId="" materialName="" materialCategoryName="" ProcessRes="">)"
        R"(<Line StartEndProcess="1" extra="e" width="10" depth="" height=""/><Line width="20" depth="" height="" StartEndProcess=""/>)"
        R"(</FrontWaterbar><BackWaterbar name="后挡水" type="" classType="" isQuote="" width="" depth="" height="" )"
        R"(partNumber="" materialId="" materialName="" materialCategoryName="" ProcessRes=""/></TableBoard></table>)"
        R"(<table><TableBoard type=""><Table )") + tabDefaults + "/><FrontWaterbar " + waterbarEmpty
        + "/><BackWaterbar " + waterbarEmpty + "/></TableBoard></table></tables>";
    QCOMPARE(written, expected);

    const BaseModel second = CTables(tables.Serialize(), true).Serialize();
    // The second cycle may reorder attributes, since the ones added as defaults are now read and
    // sorted with the others. IsEqual accepts that, and from then on the text stays identical.
    QVERIFY(second.IsEqual(tables.Serialize()));
    QCOMPARE(toXml(CTables(second, true).Serialize()), toXml(second));
}

// Only the first child is looked at. Other takes that place, so the board behind it is not found
// and the type stays empty. The second check shows that "Table" does not match "table".
void TestTable::tableReadsFirstChildOnly()
{
    const CTable table(fromXml(R"(<table><Other/><TableBoard type="T"/></table>)"), true);
    QCOMPARE(table.get_TableBoard().get_Type(), QString());
    QCOMPARE(CTable(fromXml(R"(<Table><TableBoard type="T"/></Table>)"), true).get_TableBoard().get_Type(), QString());
}

void TestTable::childrenFlag()
{
    // Steps down from tables to its first table and on to the TableBoard.
    const BaseModel board = fromXml(tablesFixture).ChildNodes().first().ChildNodes().first();
    const CTableBoard flat(board, false);
    QCOMPARE(flat.get_Type(), QStringLiteral("L"));
    // The board's own type is read, but with the flag off the slab and water bars stay at their
    // defaults.
    QCOMPARE(flat.get_Table().get_Name(), QString());
    QVERIFY(flat.get_FrontWaterbar().get_Lines().isEmpty());

    // The slab and the water bar read their own children whatever the flag says.
    QVERIFY(CTab(board.ChildNodes().at(0), false).get_SubTable());
    QCOMPARE(CFrontWaterbar(board.ChildNodes().at(1), false).get_Lines().size(), 2);
    // A water bar and its lines read any element name.
    QCOMPARE(CWaterbar(fromXml(R"(<Anything name="w"><Line/></Anything>)"), false).get_name(), QStringLiteral("w"));
    QCOMPARE(CTableLine(fromXml(R"(<Row width="5"/>)"), false).get_width(), QStringLiteral("5"));
    // A plain water bar has no element name of its own, so the name in the written XML has to come
    // from elsewhere, as with FrontWaterbar and BackWaterbar.
    QCOMPARE(CWaterbar().Serialize().get_Name(), QString());
}

// The slab and both water bars are written even when nothing was set. A sub-slab is not: the Table
// element closes without children.
void TestTable::defaultBoard()
{
    QCOMPARE(toXml(CTableBoard().Serialize()),
             "<TableBoard type=\"\"><Table " + tabDefaults + "/><FrontWaterbar " + waterbarEmpty + "/><BackWaterbar "
                 + waterbarEmpty + "/></TableBoard>");
}

// Numbers pass through a double and come out with up to six significant digits, without trailing
// zeros. For isQuote the word true counts in any case shown, while "yes" and "1" are false.
void TestTable::tabNumbers_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("isQuote");
    QTest::newRow("whole number") << R"(width="600" isQuote="True")" << "600" << true;
    QTest::newRow("fraction") << R"(width="0.1" isQuote="yes")" << "0.1" << false;
    QTest::newRow("seven digits") << R"(width="1234567" isQuote="1")" << "1.23457e+06" << false;
    // Text that is no number becomes 0, so the original text is lost on writing.
    QTest::newRow("not a number") << R"(width="wide")" << "0" << false;
}

void TestTable::tabNumbers()
{
    QFETCH(QString, attributes);
    QFETCH(QString, width);
    QFETCH(bool, isQuote);
    const CTab tab(fromXml(QStringLiteral("<Table %1/>").arg(attributes)), true);
    QCOMPARE(tab.get_IsQuote(), isQuote);
    BaseModel written = tab.Serialize();
    QCOMPARE(written.GetProperty(QStringLiteral("width")), width);
    QCOMPARE(written.GetProperty(QStringLiteral("isQuote")), EntityValue::fromBool(isQuote));
}

// The slab has room for one sub-slab, so the second element replaces the first and just one child
// is written.
void TestTable::lastSubTableWins()
{
    const CTab tab(fromXml(R"(<Table><SubTable width="1"/><SubTable width="2"/></Table>)"), true);
    QCOMPARE(tab.get_SubTable()->get_width(), QStringLiteral("2"));
    QCOMPARE(tab.Serialize().ChildNodes().size(), 1);
}

void TestTable::baseLineReading()
{
    // The lines are read although the flag is false. Both lines groups are joined into one list,
    // and the Other element between them is skipped.
    const CBaseLine two(fromXml(R"(<baseLine OrderNo="L-1"><lines><Line name="a"/></lines><Other/>
                                   <lines><Row name="b"/><Line/></lines></baseLine>)"),
                        false);
    QCOMPARE(two.get_OrderNo(), QStringLiteral("L-1"));
    QCOMPARE(two.get_Lines().size(), 3);
    QCOMPARE(two.get_Lines().at(0)->get_name(), QStringLiteral("a"));
    // Row still takes a place in the list, but its attributes are not read because of its name.
    QCOMPARE(two.get_Lines().at(1)->get_name(), QString());   // not named "Line"
    const BaseModel written = two.Serialize();
    // The two groups of the input are written back as a single one holding the three entries.
    QCOMPARE(written.ChildNodes().size(), 1);
    QCOMPARE(written.ChildNodes().first().ChildNodes().size(), 3);
    // The entry from Row has no attributes of its own, so these 19 keys are the defaults a line
    // writes.
    QCOMPARE(written.ChildNodes().first().ChildNodes().at(1).Keys().size(), 19);

    // The order number survives even without line products.
    const CBaseLine empty(fromXml(R"(<baseLine OrderNo="L-2"/>)"), true);
    QCOMPARE(empty.get_OrderNo(), QStringLiteral("L-2"));
    QCOMPARE(toXml(empty.Serialize()), QStringLiteral(R"(<baseLine OrderNo="L-2"/>)"));
    // The root name is matched with case as well: "BaseLine" is not read, so its line is not
    // found.
    QCOMPARE(CBaseLine(fromXml(R"(<BaseLine OrderNo="x"><lines><Line/></lines></BaseLine>)"), true).get_Lines().size(), 0);
}

// The width stays the text it was: "20.50" keeps its last zero, unlike the numbers of a slab. The
// name set later was not in the input, so it is written after the three attributes that were.
void TestTable::lineEntityKeepsAttributes()
{
    CLineEntity line(fromXml(R"(<Line colour="red" width="20.50" FXFA="f"/>)"), true);
    QCOMPARE(line.get_width(), QStringLiteral("20.50"));
    line.set_name(QStringLiteral("踢脚线"));
    QCOMPARE(toXml(line.Serialize()),
             QStringLiteral(R"(<Line FXFA="f" colour="red" width="20.50" name="踢脚线" ID="" partID="" CabinetNo="" )"
                            R"(CabinetPanelNo="" PositionNumber="" materialId="" type="" classType="" isQuote="" depth="" )"
                            R"(height="" partNumber="" materialName="" materialCategoryName="" standardLength="" specialValue=""/>)"));
}

void TestTable::addLines()
{
    CBaseLine baseLine;
    // The list type is spelled out to pick the list overload, since a bare {} could also stand for
    // a null pointer. An empty list adds nothing, and no lines element is written.
    baseLine.AddLines(QList<QSharedPointer<CLineEntity>>());
    QVERIFY(baseLine.get_Lines().isEmpty());
    QCOMPARE(toXml(baseLine.Serialize()), QStringLiteral(R"(<baseLine OrderNo=""/>)"));
    baseLine.AddLines(QSharedPointer<CLineEntity>::create());
    baseLine.AddLines({QSharedPointer<CLineEntity>::create(), QSharedPointer<CLineEntity>::create()});
    QCOMPARE(baseLine.get_Lines().size(), 3);
    const CBaseLine copy = baseLine;
    // Copying the list object copies the pointers, so both hold the same line objects.
    QCOMPARE(copy.get_Lines().first(), baseLine.get_Lines().first());
}

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
