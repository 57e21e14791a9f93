/*
 * Runs the three label data readers, for orders, boards and packages, and the number conversions
 * under them against known results. Fixture files are read, turned into text with dump::list and
 * compared with golden files, while small XML texts written into a temporary home cover single
 * rules and failures. The package reader is one shared instance that keeps its field name lists
 * between reads, so tests that check those lists read a file first. The encoding test reuses all
 * three readers through one text form, and the number tests send the same text through both the
 * bare conversions and the readers.
 */
#include "Golden.h"
#include "LabelDump.h"
#include "TempHome.h"
#include "cBoardInfo.h"
#include "cCabinet.h"
#include "cPackageXml.h"

#include "Numbers.h"

#include <QTextCodec>
#include <QTest>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// The six output lists of one package read.
struct PackageLists
{
    // The lists are kept between calls of read(), which lets a test see whether a second read
    // appends to them or a failed one leaves them alone.
    QList<sPackageLabelDesign> packages;
    QList<sPackagePanelLabelDesign> panels;
    QList<sPackageMetalLabelDesign> metals;
    QList<sPackageSlidingDoorLabelDesign> doors;
    QList<sPackageTableExLabelDesign> tables;
    QList<sPackageBaseLineLabelDesign> lines;

    // Gives back the reader's code. The tests below expect 0 for success, -1 for an empty path, -2
    // for a file that is not there and -3 for broken XML.
    int read(const QString &path)
    {
        return cPackageXml::instance()->readPackageLabelData(path, packages, panels, metals, doors, tables, lines);
    }
};

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, which fills its table. Renaming one of a pair without the other cuts the test off from
// its rows.
class TestReaders : public QObject
{
    Q_OBJECT
private slots:
    void orderGolden_data();
    void orderGolden();
    void orderCases_data();
    void orderCases();
    void orderVersion_data();
    void orderVersion();
    void orderFileList();

    void boardGolden();
    void boardCases_data();
    void boardCases();
    void boardFailures();

    void packageGolden();
    void packageCases();
    void packageFailures();
    void encodingsGiveSameRecords_data();
    void encodingsGiveSameRecords();
    void numbersTable_data();
    void numbersTable();
    void plainDecimalsAsQtReadsThem();

private:
    // Shared by all tests of the object. write() gives back the path to hand to a reader, and
    // file() names a path that the failure tests use without writing anything there.
    velmor::test::TempHome m_home;
};

void TestReaders::orderGolden_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("2018 two cabinets") << "order2018.xml";
    QTest::newRow("2019 flat panels") << "order2019.xml";
}

void TestReaders::orderGolden()
{
    // The same name picks the fixture and its golden file: order2018.xml is compared with
    // order2018.xml.golden.
    QFETCH(QString, file);
    cCabinet reader;
    QList<sCabinetInfo> cabinets;
    QVERIFY(reader.readLabelData({testData(file.toLatin1())}, &cabinets));
    QVERIFY(matchesGolden(dump::list(cabinets, "cabinet"), file + QStringLiteral(".golden")));
}

void TestReaders::orderCases_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    // The dump of the whole cabinet list. A read that must fail expects a single newline, which is
    // the dump of an empty list, so a partial result would show up.
    QTest::addColumn<QString>("expected");

    QTest::newRow("sibling Panels groups keep both")
        << QByteArray("<Root><Cabinet Name='c'><Panels><Panel ID='1'/></Panels>"
                      "<Panels><Panel ID='2'/></Panels></Cabinet></Root>")
        << true
        << "cabinet[0]\n  name=c\n  panels[0]\n    id=1\n  panels[1]\n    id=2\n";
    // The inner panel comes first in the list because it is complete before the outer one closes.
    // Its edge stays with it, the LabelInfo after it goes to the outer panel, and both take the
    // order number of the cabinet.
    QTest::newRow("nested panel keeps its own attributes")
        << QByteArray("<Root><Cabinet OrderNo='O'><Panels><Panel ID='outer' Name='A'>"
                      "<Panels><Panel ID='inner'><EdgeGroup><Edge Thickness='1'/></EdgeGroup></Panel></Panels>"
                      "<LabelInfo k='v'/></Panel></Panels></Cabinet></Root>")
        << true
        << "cabinet[0]\n  orderNo=O\n  panels[0]\n    id=inner\n    orderNo=O\n    edges[0]\n      thickness=1\n"
           "  panels[1]\n    id=outer\n    name=A\n    orderNo=O\n    extraFields[k]=v\n";
    // Cabinet a is already closed when the loose panel arrives, so the panel waits and becomes the
    // first panel of c.
    QTest::newRow("panels outside a cabinet join the next one")
        << QByteArray("<Root><Cabinet Name='a'/><Panels><Panel ID='1'/></Panels><Cabinet Name='c'/></Root>")
        << true << "cabinet[0]\n  name=a\ncabinet[1]\n  name=c\n  panels[0]\n    id=1\n";
    // With SlopeFace empty, the Angle of 3 is dropped too, but the edge still takes its place in
    // the list, so the second edge stays edges[1].
    QTest::newRow("slope edge with empty SlopeFace becomes a plain edge")
        << QByteArray("<Root><Cabinet><Panels><Panel ID='1'><EdgeGroup><Edge SlopeFace='' Angle='3'/>"
                      "<Edge EdgeType='E'/></EdgeGroup></Panel></Panels></Cabinet></Root>")
        << true << "cabinet[0]\n  panels[0]\n    id=1\n    edges[0]\n    edges[1]\n      edgeType=E\n";
    // The replace gives the bare Panel an ID before the row is stored, so the text that is read
    // does hold one panel. Unlike in the 2018 layout, the order number shows on the cabinet only
    // and not on the panel.
    QTest::newRow("2019 root without panels")
        << QByteArray("<Root><OrderInfo OrderNo='X'/><Panel/></Root>").replace("<Panel/>", "<Panel ID='p'/>")
        << true << "cabinet[0]\n  orderNo=X\n  panels[0]\n    id=p\n";
    // Both panels share one cabinet, and its name b is that of the later panel. CabinetNo leaves
    // no trace in the expected text.
    QTest::newRow("2019 last panel names the cabinet")
        << QByteArray("<Root><Panel ID='1' Name='a'/><Panel ID='2' Name='b' CabinetNo='x7'/></Root>")
        << true << "cabinet[0]\n  name=b\n  panels[0]\n    id=1\n    name=a\n  panels[1]\n    id=2\n    name=b\n";
    // Builds F0='0' to F69='69', each with a space in front so that the run can follow directly
    // after an element name.
    QByteArray many;
    for (int i = 0; i < 70; ++i)
        many += " F" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
    // The wanted attributes come after 70 others, a name of 70 letters and x:Name. The result must
    // be n and not prefixed, so a prefixed name may not pass for the plain one. The root declares
    // the prefix x to keep the text well formed.
    QTest::newRow("2019 names after 70 attributes, long and prefixed names")
        << QByteArray("<Root xmlns:x='urn:x'><Panel" + many + " " + QByteArray(70, 'N') + "='long' x:Name='prefixed'"
                      " Name='n' Length='12.5'><Machines><Machining" + many + " Type='-3' X='1.25'/></Machines>"
                      "</Panel></Root>")
        << true
        << "cabinet[0]\n  name=n\n  panels[0]\n    name=n\n    length=12.5\n    machinings[0]\n      x=1.25\n"
           "      type=-3\n";
    QTest::newRow("unknown layout") << QByteArray("<Root><Other/></Root>") << false << "\n";
    // The first cabinet is complete when the error turns up in the second, and still it must not
    // reach the caller.
    QTest::newRow("malformed 2018 keeps nothing")
        << QByteArray("<Root><Cabinet Name='c'><Panels><Panel ID='1'/></Panels></Cabinet><Cabinet><Panel></Root>")
        << false << "\n";
    QTest::newRow("truncated 2019") << QByteArray("<Root><Panel ID='1'/><Panel ID='2'") << false << "\n";
    // Refused before anything expands: read, 800 KB took 10 s and 1.5 GB.
    QTest::newRow("an entity of 4,000 characters used 100,000 times")
        << "<!DOCTYPE Root [<!ENTITY e '" + QByteArray(4000, 'x') + "'>]><Root><Cabinet Name='c'><Panels>"
               + QByteArray("<Panel ID='&e;'/>").repeated(50000) + "</Panels></Cabinet></Root>"
        << false << "\n";
    // A search that took the first '>' as the end of the DOCTYPE would stop inside 'a>b' and miss
    // the entity declared after it. Quoted text has to be stepped over.
    QTest::newRow("entity hidden behind a '>' in a quoted system id")
        << QByteArray("<!DOCTYPE Root SYSTEM 'a>b' [<!ENTITY e 'x'>]><Root><Cabinet Name='&e;'/><Panel/></Root>")
        << false << "\n";
    // The counterpart to the refused rows: a DOCTYPE that declares no entity is no reason to turn
    // the file down.
    QTest::newRow("bare DOCTYPE") << QByteArray("<!DOCTYPE Root><Root><Panel ID='1'/></Root>") << true
                                  << "cabinet[0]\n  panels[0]\n    id=1\n";
}

void TestReaders::orderCases()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const QString path = m_home.write(QStringLiteral("case.xml"), xml);
    cCabinet reader;
    QList<sCabinetInfo> cabinets;
    QCOMPARE(reader.readLabelData({path}, &cabinets), ok);
    // Compared for failing rows as well, since what a failed read leaves in the list is part of
    // what is tested.
    QCOMPARE(dump::list(cabinets, "cabinet"), expected);
}

void TestReaders::orderVersion_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("version");
    // The Cabinet sits one level deeper than the Panel but comes first in the text, so document
    // order decides and not depth.
    QTest::newRow("cabinet first") << QByteArray("<Root><X><Cabinet/></X><Panel/></Root>") << "2018";
    QTest::newRow("panel first") << QByteArray("<Root><Panel/><Cabinet/></Root>") << "2019";
    // Counting starts at Root, which need not be the outermost element here. The Cabinet ahead of
    // it would otherwise give 2018.
    QTest::newRow("before root is skipped") << QByteArray("<A><Cabinet/><Root><Panel/></Root></A>") << "2019";
    QTest::newRow("neither") << QByteArray("<Root><Metal/></Root>") << "";
    // Element names are compared with their case, and an empty string is the answer when neither
    // layout is recognised.
    QTest::newRow("wrong case") << QByteArray("<root><cabinet/></root>") << "";
    // Large files: the first 64 KB tell, or the whole file does.
    const QByteArray filler = QByteArray("<X a='名'/>").repeated(10000);
    // One filler element takes 12 bytes in UTF-8, as 名 alone takes three, so 10,000 of them make
    // 120,000 bytes. Whatever follows the filler lies well past the first 64 KB.
    QTest::newRow("large, answer near the start") << "<Root><Panel/>" + filler + "<Cabinet/></Root>" << "2019";
    QTest::newRow("large, answer beyond the first 64 KB") << "<Root>" + filler + "<Cabinet/><Panel/></Root>" << "2018";
    const QString wide = QString::fromUtf8("<Root>" + filler + "<Panel/></Root>");
    // Each character is written low byte first, so 名, U+540D, becomes 0D 54. The high byte goes
    // through the count constructor because it is zero for plain ASCII, and a C string would end
    // there.
    QByteArray utf16le;
    for (const QChar c : wide)
        utf16le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    // In UTF-16 the filler grows to 200,000 bytes, 20 for each element, so the Panel is again out
    // of reach of the first 64 KB.
    QTest::newRow("large UTF-16 with a mark, answer beyond the first 64 KB") << "\xFF\xFE" + utf16le << "2019";
    QTest::newRow("large, neither") << "<Root>" + filler + "</Root>" << "";
}

void TestReaders::orderVersion()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, version);
    cCabinet reader;
    QCOMPARE(reader.xmlVersion(m_home.write(QStringLiteral("v.xml"), xml)), version);
}

void TestReaders::orderFileList()
{
    cCabinet reader;
    QList<sCabinetInfo> cabinets;
    // No files at all counts as a failure, not as a successful read of nothing.
    QVERIFY(!reader.readLabelData({}, &cabinets));
    // The null output must be harmless when there is nothing to read.
    QVERIFY(!reader.read2018({}, nullptr));
    QVERIFY(!reader.readLabelData({m_home.file(QStringLiteral("missing.xml"))}, &cabinets));
    // A later file that cannot be opened is skipped.
    cabinets.append(sCabinetInfo());
    QVERIFY(reader.readLabelData({testData("order2019.xml"), m_home.file(QStringLiteral("missing.xml")),
                                  testData("order2019.xml")}, &cabinets));
    // One cabinet for each of the two readable files. The blank entry put in before the read is
    // gone, so this reader replaces the caller's list, where the package reader appends to it.
    QCOMPARE(cabinets.size(), 2);
    QCOMPARE(cabinets.at(1).panels.size(), 2);
}

void TestReaders::boardGolden()
{
    cBoardInfo reader;
    QList<sBoardInfo> boards;
    QList<sPackInfo> packs;
    QVERIFY(reader.read(testData("boards.xml"), &boards, &packs));
    // Boards and packs share one golden file, boards first, so the order of the two dumps must not
    // change.
    QVERIFY(matchesGolden(dump::list(boards, "board") + dump::list(packs, "pack"), QStringLiteral("boards.xml.golden")));
}

void TestReaders::boardCases_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Each board is written as id:index:color:panels:wastes: with an X at the end if it has the
    // extra attribute X. A board with only an id and index 1 therefore reads a:1:::: with four
    // colons after the number.
    QTest::addColumn<QString>("expected");
    // No board in this text has an Index, so they are numbered from 1 in document order.
    QTest::newRow("running index")
        << QByteArray("<R><BoardInfo BoardID='a'/><BoardInfo BoardID='b'/><BoardInfo BoardID='c'/></R>")
        << "a:1:::: b:2:::: c:3::::";
    // Boards come out sorted by their Index: a, b, c with 3, 1, 2 become b, c, a.
    QTest::newRow("index 3 1 2")
        << QByteArray("<R><BoardInfo BoardID='a'><Index>3</Index></BoardInfo><BoardInfo BoardID='b'><Index>1</Index>"
                      "</BoardInfo><BoardInfo BoardID='c'><Index>2</Index></BoardInfo></R>")
        << "b:1:::: c:2:::: a:3::::";
    // The sort has to be stable. b and c both have 1, and b stays ahead of c because it was read
    // first.
    QTest::newRow("equal indexes keep document order")
        << QByteArray("<R><BoardInfo BoardID='a'><Index>2</Index></BoardInfo><BoardInfo BoardID='b'><Index>1</Index>"
                      "</BoardInfo><BoardInfo BoardID='c'><Index>1</Index></BoardInfo></R>")
        << "b:1:::: c:1:::: a:2::::";
    // Board b has no Index and takes the 5 of board a, but the color, the extra attribute, the
    // panel and the leftover of a must not leak into it.
    QTest::newRow("nothing but the index inherited from the previous board")
        << QByteArray("<R><BoardInfo BoardID='a' Color='red' X='1'><Index>5</Index><PanelList><PanelOffset PanelID='p'/>"
                      "<WasteInfo ID='w'/></PanelList></BoardInfo><BoardInfo BoardID='b'><PanelList/></BoardInfo></R>")
        << "a:5:red:p:w:X b:5::::";
    // A board ends with its BoardInfo and not with its PanelList, so w still belongs to a and must
    // not be held over for b.
    QTest::newRow("leftover after the PanelList stays on its board")
        << QByteArray("<R><BoardInfo BoardID='a'><PanelList><PanelOffset PanelID='p'/></PanelList><WasteInfo ID='w'/>"
                      "</BoardInfo><BoardInfo BoardID='b'><PanelList><PanelOffset PanelID='q'/></PanelList>"
                      "</BoardInfo></R>")
        << "a:1::p:w: b:2::q::";
    QTest::newRow("placement after the PanelList stays on its board")
        << QByteArray("<R><BoardInfo BoardID='a'><PanelList><PanelOffset PanelID='p'/></PanelList>"
                      "<PanelOffset PanelID='late'/></BoardInfo><BoardInfo BoardID='b'><PanelList>"
                      "<PanelOffset PanelID='q'/></PanelList></BoardInfo></R>")
        << "a:1::p,late:: b:2::q::";
    // Here BoardInfo a is closed and b has not begun, so the stray leftover is dropped rather than
    // given to a neighbour.
    QTest::newRow("placement between boards joins neither")
        << QByteArray("<R><BoardInfo BoardID='a'><PanelList><PanelOffset PanelID='p'/></PanelList></BoardInfo>"
                      "<WasteInfo ID='stray'/><BoardInfo BoardID='b'><PanelList><PanelOffset PanelID='q'/>"
                      "</PanelList></BoardInfo></R>")
        << "a:1::p:: b:2::q::";
    // Once a has the Index 2, b copies it instead of getting a running number. Sorting 2, 2, 1
    // then puts c first and keeps a ahead of b.
    QTest::newRow("mixed index: a board without one keeps the one before")
        << QByteArray("<R><BoardInfo BoardID='a'><Index>2</Index></BoardInfo><BoardInfo BoardID='b'/>"
                      "<BoardInfo BoardID='c'><Index>1</Index></BoardInfo></R>")
        << "c:1:::: a:2:::: b:2::::";
    QTest::newRow("leftovers without panels stay on their board")
        << QByteArray("<R><BoardInfo BoardID='a'><PanelList><WasteInfo ID='w'/></PanelList></BoardInfo>"
                      "<BoardInfo BoardID='b'><PanelList><PanelOffset PanelID='p'/></PanelList></BoardInfo></R>")
        << "a:1:::w: b:2::p::";
}

void TestReaders::boardCases()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    cBoardInfo reader;
    QList<sBoardInfo> boards;
    QList<sPackInfo> packs;
    QVERIFY(reader.read(m_home.write(QStringLiteral("b.xml"), xml), &boards, &packs));
    QStringList parts;
    for (const sBoardInfo &b : boards) {
        QString s = b.boardId + QLatin1Char(':') + QString::number(b.index);
        {
            QStringList panels, wastes;
            for (const sPanelOffset &p : b.panelOffsets)
                panels << p.panelId;
            for (const sWasteInfo &w : b.wastes)
                wastes << w.id;
            s += QLatin1Char(':') + b.color + QLatin1Char(':') + panels.join(QLatin1Char(','))
                + QLatin1Char(':') + wastes.join(QLatin1Char(','));
            // The reader stores unknown board attributes under a prefixed key, so X is found as
            // 大板_X. Only its presence is tested, not its value.
            s += b.extraAttributes.contains(QStringLiteral("大板_X")) ? QStringLiteral(":X") : QStringLiteral(":");
        }
        parts << s;
    }
    QCOMPARE(parts.join(QLatin1Char(' ')), expected);
}

void TestReaders::boardFailures()
{
    cBoardInfo reader;
    // Both lists start with one blank entry. A size that is still 1 after a failure shows that the
    // reader neither cleared nor added to them.
    QList<sBoardInfo> boards{sBoardInfo()};
    QList<sPackInfo> packs{sPackInfo()};
    QVERIFY(!reader.read(m_home.file(QStringLiteral("missing.xml")), &boards, &packs));
    QVERIFY(!reader.read(testData("boards.xml"), nullptr, &packs));
    QCOMPARE(boards.size(), 1);
    // A file cut off mid-way is an error and leaves the lists as they were.
    QByteArray bytes;
    {
        QFile f(testData("boards.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    // Cutting just before PackList leaves at least the root element open. The fixture has to
    // contain that tag, or the cut would not fall where the test needs it.
    const QString cut = m_home.write(QStringLiteral("cut.xml"), bytes.left(bytes.indexOf("<PackList>")));
    QVERIFY(!reader.read(cut, &boards, &packs));
    QCOMPARE(boards.size(), 1);
    QCOMPARE(packs.size(), 1);
    // The entry that is left must be the blank one from the start, not a board read before the
    // cut.
    QVERIFY(boards.first().boardId.isEmpty());
}

void TestReaders::packageGolden()
{
    PackageLists l;
    auto &packages = l.packages;
    auto &panels = l.panels;
    auto &metals = l.metals;
    cPackageXml *reader = cPackageXml::instance();
    QCOMPARE(l.read(testData("labledata.xml")), 0);

    QStringList rest;
    // Doors, tables and base lines go into the text through their field hash alone, under a
    // heading that names the kind, as they are not dumped with dump::list like the other three.
    auto fields = [&rest](const char *what, const QHash<QString, QString> &h) {
        rest << QLatin1String(what);
        dump::put(rest, QStringLiteral("  "), "fields", h);
    };
    for (const auto &d : l.doors)
        fields("slidingDoor", d.fields);
    for (const auto &t : l.tables)
        fields("table", t.fields);
    for (const auto &b : l.lines)
        fields("baseLine", b.fields);
    // The name lists are joined in the order the reader gives them, so a change of order fails the
    // test just as a missing name does. They belong to the latest read and must be taken before
    // another one.
    rest << QStringLiteral("names package: ") + reader->packageFieldList().join(QLatin1Char(','))
         << QStringLiteral("names panel: ") + reader->panelFieldList().join(QLatin1Char(','))
         << QStringLiteral("names metal: ") + reader->metalFieldList().join(QLatin1Char(','))
         << QStringLiteral("names door: ") + reader->slidingDoorFieldList().join(QLatin1Char(','))
         << QStringLiteral("names table: ") + reader->tableFieldList().join(QLatin1Char(','))
         << QStringLiteral("names line: ") + reader->baseLineFieldList().join(QLatin1Char(','));
    const QString text = dump::list(packages, "package") + dump::list(panels, "panel")
        + dump::list(metals, "metal") + rest.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QVERIFY(matchesGolden(text, QStringLiteral("labledata.xml.golden")));
}

void TestReaders::packageCases()
{
    PackageLists l;
    auto &packages = l.packages;
    auto &panels = l.panels;
    auto &metals = l.metals;
    cPackageXml *reader = cPackageXml::instance();
    QCOMPARE(l.read(testData("labledata.xml")), 0);
    // Equal panels merge inside one package only; PK2's copy of 1001 stands alone.
    QCOMPARE(panels.size(), 3);
    // Two equal panels of the first package have become one record with a count of 2, which is why
    // the list holds three records and not four.
    QCOMPARE(panels.at(0).count, 2);
    QCOMPARE(panels.at(2).packageId, QStringLiteral("PK2"));
    QCOMPARE(panels.at(2).count, 1);
    QCOMPARE(metals.at(0).num, 5);
    QCOMPARE(metals.last().packageId, QStringLiteral("PK2"));
    QCOMPARE(metals.last().num, 1);
    QCOMPARE(packages.at(1).index, 2);

    // A second read appends to the caller's lists and restarts the name lists.
    const QString plain = m_home.write(QStringLiteral("plain.xml"),
                                       "<Root><Package ID='Z'/><Panel Name='n' Q='1'/></Root>");
    // The lists still hold the records of the first read, so the two packages there become three,
    // while the index of the new one starts again at 1.
    QCOMPARE(l.read(plain), 0);
    QCOMPARE(packages.size(), 3);
    QCOMPARE(packages.last().index, 1);
    // The Package element is closed before the Panel begins, so the panel belongs to no package
    // and has an empty id.
    QCOMPARE(panels.last().packageId, QString());
    QVERIFY(reader->packageFieldList().isEmpty());
    // Only Q is listed. Name is an attribute the reader knows by itself and so is no extra field.
    QCOMPARE(reader->panelFieldList(), QStringList{QStringLiteral("Q")});
}

void TestReaders::packageFailures()
{
    PackageLists l;
    l.packages.append(sPackageLabelDesign());
    auto &packages = l.packages;
    auto &panels = l.panels;
    cPackageXml *reader = cPackageXml::instance();
    QCOMPARE(l.read(QString()), -1);
    QCOMPARE(l.read(m_home.file(QStringLiteral("none.xml"))), -2);
    const QString good = m_home.write(QStringLiteral("good.xml"), "<Root><Package ID='A' Extra='1'/></Root>");
    QCOMPARE(l.read(good), 0);
    // The blank entry from the start plus package A.
    QCOMPARE(packages.size(), 2);
    const QString broken = m_home.write(QStringLiteral("broken.xml"),
                                        "<Root><Package ID='B' Other='2'/><Package ID='C'><Panel Name='x'></Root>");
    QCOMPARE(l.read(broken), -3);
    // Package B is complete before the error, yet it is not added: records reach the caller's
    // lists only if the whole file can be read.
    QCOMPARE(packages.size(), 2);
    QVERIFY(panels.isEmpty());
    // The name lists follow the same rule. Other from the broken file must not replace Extra from
    // the last good read.
    QCOMPARE(reader->packageFieldList(), QStringList{QStringLiteral("Extra")});
}

namespace {

enum class Reader { Order, Board, Package };

// Every record one reader makes of the file, as text.
QString readAsText(Reader reader, const QString &path)
{
    switch (reader) {
    case Reader::Order: {
        cCabinet r;
        QList<sCabinetInfo> cabinets;
        const bool ok = r.readLabelData({path}, &cabinets);
        // The result goes on the first line, so a refused file can never compare equal to a file
        // that was read but holds nothing.
        return QString::number(ok) + QLatin1Char('\n') + dump::list(cabinets, "cabinet");
    }
    case Reader::Board: {
        cBoardInfo r;
        QList<sBoardInfo> boards;
        QList<sPackInfo> packs;
        const bool ok = r.read(path, &boards, &packs);
        return QString::number(ok) + QLatin1Char('\n') + dump::list(boards, "board")
            + dump::list(packs, "pack");
    }
    case Reader::Package: {
        PackageLists l;
        const int code = l.read(path);
        // Here success is code 0, unlike the 1 of the other two readers. The panel field names are
        // added because they too come from the file and must survive each encoding.
        return QString::number(code) + QLatin1Char('\n') + dump::list(l.packages, "package")
            + dump::list(l.panels, "panel") + dump::list(l.metals, "metal")
            + cPackageXml::instance()->panelFieldList().join(QLatin1Char(','));
    }
    }
    // Not reached for the three readers above; it gives the function a return value on every path.
    return QString();
}

QByteArray encode(const QString &text, const char *codec, const QByteArray &mark = QByteArray())
{
    // IgnoreHeader keeps the codec from writing a byte order mark of its own. Without it the
    // marked texts would carry two marks and the unmarked one would have one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return mark + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

} // namespace

// Lets Reader travel through QVariant as a column of the test table. It has to stand outside any
// namespace and before the first use in addColumn.
Q_DECLARE_METATYPE(Reader)

void TestReaders::encodingsGiveSameRecords_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("encoding");
    const struct { const char *file; Reader reader; } fixtures[] = {
        {"order2018.xml", Reader::Order}, {"order2019.xml", Reader::Order},
        {"boards.xml", Reader::Board}, {"labledata.xml", Reader::Package},
    };
    // Four fixtures with seven encodings each give 28 rows. The encoding text is also the key by
    // which the test picks its bytes, so the wording must match there.
    for (const auto &f : fixtures) {
        for (const char *encoding : {"UTF-16LE with a mark", "UTF-16BE with a mark", "UTF-16LE without a mark",
                                     "GB18030, declared GB18030", "GB18030, declared UTF-8",
                                     "UTF-8, declared GB2312", "UTF-8 with a mark, declared Big5"}) {
            QTest::addRow("%s, %s", f.file, encoding)
                << f.reader << QString::fromLatin1(f.file) << QString::fromLatin1(encoding);
        }
    }
}

void TestReaders::encodingsGiveSameRecords()
{
    QFETCH(Reader, reader);
    QFETCH(QString, fixture);
    QFETCH(QString, encoding);
    QFile file(testData(fixture.toLatin1()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // Characters whose UTF-16 form holds a 0x0D byte: 名 U+540D, 不 U+4E0D, 倍 U+500D.
    text.replace(QStringLiteral("Name=\""), QStringLiteral("Name=\"名不倍"));
    // declared() below replaces exactly this text. With another header it would change nothing,
    // and the rows would quietly test the wrong declaration.
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    // Works on a copy, so text keeps its UTF-8 declaration for the reference and for the row that
    // needs it.
    auto declared = [&text](const char *name) {
        return QString(text).replace(QStringLiteral("encoding=\"UTF-8\""),
                                     QStringLiteral("encoding=\"%1\"").arg(QLatin1String(name)));
    };

    const QString reference = readAsText(reader, m_home.write(QStringLiteral("reference.xml"), text.toUtf8()));
    QVERIFY(reference.startsWith(QLatin1String("1\n")) || reference.startsWith(QLatin1String("0\n")));   // read, or code 0
    // Makes sure the inserted characters really reach the records. Otherwise the comparison could
    // succeed without testing them. The message is cut to 300 characters.
    QVERIFY2(reference.contains(QStringLiteral("名不倍")), qPrintable(reference.left(300)));

    QByteArray bytes;
    // In three of the rows the declaration contradicts the bytes: GB18030 called UTF-8, and UTF-8
    // called GB2312 or Big5. The records must come out the same, so the reader cannot rely on the
    // declared name alone.
    if (encoding == QLatin1String("UTF-16LE with a mark"))
        bytes = encode(declared("UTF-16"), "UTF-16LE", "\xFF\xFE");
    else if (encoding == QLatin1String("UTF-16BE with a mark"))
        bytes = encode(declared("UTF-16"), "UTF-16BE", "\xFE\xFF");
    else if (encoding == QLatin1String("UTF-16LE without a mark"))
        bytes = encode(declared("UTF-16"), "UTF-16LE");
    else if (encoding == QLatin1String("GB18030, declared GB18030"))
        bytes = encode(declared("GB18030"), "GB18030");
    else if (encoding == QLatin1String("GB18030, declared UTF-8"))
        bytes = encode(text, "GB18030");
    else if (encoding == QLatin1String("UTF-8, declared GB2312"))
        bytes = declared("GB2312").toUtf8();
    else
        bytes = "\xEF\xBB\xBF" + declared("Big5").toUtf8();
    QCOMPARE(readAsText(reader, m_home.write(QStringLiteral("encoded.xml"), bytes)), reference);
}

// The fast path for plain decimals against Qt's conversion, on random texts that are
// plain decimals, near misses and long digit runs.
void TestReaders::plainDecimalsAsQtReadsThem()
{
    // A fixed seed, so a failing text turns up again on the next run.
    std::mt19937 rng(1217);
    const QString alphabet = QStringLiteral("0123456789.-+e ,x");
    for (int i = 0; i < 50000; ++i) {
        QString text;
        const int n = int(rng() % 24);
        // Three out of four characters are digits, the rest come from the alphabet. That gives
        // long digit runs as well as texts that miss being a number by one sign, comma or letter.
        // Lengths run from 0 to 23.
        for (int k = 0; k < n; ++k)
            text += rng() % 4 ? QChar(ushort(u'0' + rng() % 10)) : alphabet.at(int(rng() % alphabet.size()));
        if (i % 3 == 0)
            text = QString::number(std::ldexp(double(rng()) - 2147483648.0, int(rng() % 60) - 40), 'f', int(rng() % 18));
        bool ok = false;
        const double qt = text.toDouble(&ok);
        // What Qt cannot convert, and what it converts to infinity or not-a-number, counts as 0.
        const double expected = ok && std::isfinite(qt) ? qt : 0.0;
        const double got = labeldata::doubleFrom(text);
        // Compares the bits, because == would let -0.0 pass for 0.0. The 17 digits in the message
        // are enough to tell any two doubles apart.
        if (std::memcmp(&got, &expected, sizeof got) != 0)
            QFAIL(qPrintable(QStringLiteral("%1: %2 against %3").arg(text).arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        // Integers too: the digit-run path gives what Qt's conversion gives.
        const qlonglong asLong = text.toLongLong(&ok, 10);
        // Only texts Qt accepts as whole numbers are checked. Going through double loses digits
        // above 2^53, but such values lie far outside int and end at its limit anyway.
        if (ok && labeldata::intFrom(text) != labeldata::saturatedInt(double(asLong)))
            QFAIL(qPrintable(QStringLiteral("%1: %2 as an integer").arg(text).arg(labeldata::intFrom(text))));
    }
}

void TestReaders::numbersTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<float>("asFloat");
    QTest::addColumn<int>("asInt");
    QTest::newRow("nan") << "nan" << 0.0 << 0.0f << 0;
    QTest::newRow("inf") << "inf" << 0.0 << 0.0f << 0;
    QTest::newRow("-inf") << "-inf" << 0.0 << 0.0f << 0;
    // Fits a double but not a float, whose largest value is about 3.4e38, so the float is 0 and
    // not infinity. The integer is 0 as well, since an exponent is not a plain run of digits.
    QTest::newRow("1e40") << "1e40" << 1e40 << 0.0f << 0;
    QTest::newRow("1e400") << "1e400" << 0.0 << 0.0f << 0;
    QTest::newRow("2147483647") << "2147483647" << 2147483647.0 << 2147483647.0f << 2147483647;
    // One above the largest int, so the integer stops at 2147483647 instead of wrapping to a
    // negative number.
    QTest::newRow("2147483648") << "2147483648" << 2147483648.0 << 2147483648.0f << 2147483647;
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    QTest::newRow("-99999999999999999999999") << "-99999999999999999999999" << -1e23 << -1e23f << int(-2147483647 - 1);
    QTest::newRow("empty") << "" << 0.0 << 0.0f << 0;
    QTest::newRow("abc") << "abc" << 0.0 << 0.0f << 0;
    // A fraction is not cut down to 2: the integer conversion gives 0 for it.
    QTest::newRow("2.5") << "2.5" << 2.5 << 2.5f << 0;
    QTest::newRow(" 42 ") << " 42 " << 42.0 << 42.0f << 42;
}

void TestReaders::numbersTable()
{
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(float, asFloat);
    QFETCH(int, asInt);
    QCOMPARE(labeldata::doubleFrom(text), asDouble);
    QCOMPARE(labeldata::floatFrom(QStringRef(&text)), asFloat);
    QCOMPARE(labeldata::intFrom(text), asInt);

    // The same text in every number attribute of each reader: nothing undefined
    // happens (the sanitizer builds check), and the records hold the rule's values.
    const QString order = m_home.write(QStringLiteral("numbers-order.xml"), QStringLiteral(
        "<Root><Cabinet><Panels><Panel ID='1' Length='%1' Width='%1' Thickness='%1' ActualLength='%1' "
        "ActualWidth='%1' MachiningPoint='%1'><EdgeGroup><Edge Thickness='%1' Face='%1'/></EdgeGroup>"
        "<Machines><Machining Type='3' Face='5' X='%1' Y='%1' Depth='%1' Width='%1'><Lines>"
        "<Line EndX='%1' EndY='%1' Angle='%1'/><Line EndX='1' EndY='%1' Angle='%1'/><Line EndX='%1' EndY='1'/>"
        "</Lines></Machining></Machines></Panel></Panels></Cabinet></Root>").arg(text).toUtf8());
    cCabinet cabinetReader;
    QList<sCabinetInfo> cabinets;
    QVERIFY(cabinetReader.readLabelData({order}, &cabinets));
    const sPanelInfo &panel = cabinets.first().panels.first();
    QCOMPARE(panel.length, asFloat);
    QCOMPARE(panel.machiningPoint, asInt);
    QCOMPARE(panel.edges.first().face, asInt);
    QCOMPARE(panel.machinings.first().lines.first().angle, asFloat);

    const QString boards = m_home.write(QStringLiteral("numbers-boards.xml"), QStringLiteral(
        "<Root><BoardInfo BoardID='b' Status='%1'><Index>%1</Index><PanelList><PanelOffset PanelID='1' "
        "OffsetX='%1' CutIndex='%1' RollAngle='%1' StationAngle='%1'/></PanelList></BoardInfo>"
        "<PackInfo PackID='k'><Package PanelID='1' LayerNum='%1' Angle='%1'/></PackInfo></Root>").arg(text).toUtf8());
    cBoardInfo boardReader;
    QList<sBoardInfo> boardList;
    QList<sPackInfo> packs;
    QVERIFY(boardReader.read(boards, &boardList, &packs));
    // An Index element without a usable number still counts as an Index: for the empty row the
    // board gets 0, not the running number 1.
    QCOMPARE(boardList.first().index, asInt);
    QCOMPARE(boardList.first().panelOffsets.first().offsetX, asFloat);
    // This angle is kept as a double, so 1e40 survives here while offsetX, a float, becomes 0.
    QCOMPARE(boardList.first().panelOffsets.first().stationAngle, asDouble);
    // The layer number is taken from the double value and then limited to int, so its expected
    // value is not asInt: for 1e40 asInt is 0, but here the limit applies to 1e40 itself.
    QCOMPARE(packs.first().panels.first().layerNum, labeldata::saturatedInt(asDouble));

    PackageLists l;
    QCOMPARE(l.read(m_home.write(QStringLiteral("numbers-package.xml"), QStringLiteral(
        "<Root><Package ID='P'><Metal Name='m' Num='%1'/><Metal Name='m' Num='%1'/></Package></Root>")
        .arg(text).toUtf8())), 0);
    // Two equal metals in one package become one record with their numbers added. For 42 that is
    // 84; for 2147483647 a plain int addition would overflow.
    QCOMPARE(l.metals.first().num, labeldata::saturatedAdd(asInt, asInt));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
