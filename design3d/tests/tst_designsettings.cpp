/*
 * Checks the readers and writers of four settings records (base materials, prices, split values
 * and interface schemes) against real files in the config folder under velmor::baseFolder(). A
 * test writes XML or saves a record there, then compares what comes back: the record's fields, the
 * captured warnings, or the tree that Python's ElementTree sees in a saved file. The Python view
 * is a second parser, so a writer and reader that share a mistake do not confirm each other. The
 * tests share that folder and the default file names, so each puts its own content in place before
 * it reads.
 */
#include "testsupport/DamagedUtf8.h"
#include "NotifyCapture.h"
#include "io/BaseMaterialSetInfo.h"
#include "io/InterfaceParaSchemeInfo.h"
#include "io/PriceSetInfo.h"
#include "io/SplitSetInfo.h"

#include "common/BaseFolder.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/PythonRun.h"

#include <osg/Notify>

#include <QTest>
#include <QTextCodec>

#include <stdexcept>

namespace {

// Turns a path below the base folder into a full one. The readers and writers under test are given
// the short form, such as "config/p2.xml", and the checks reach the same file through here.
QString home(const QString &relative)
{
    return velmor::baseFolder() + QLatin1Char('/') + relative;
}

// Puts the given bytes at config/name, replacing what an earlier test or data row left. QVERIFY
// returns from the function it stands in, so a failed write marks the test as failed but the
// calling test still runs on.
void writeConfig(const QString &name, const QByteArray &xml)
{
    // mkpath also succeeds when the folder exists, so tests can call this in any order.
    QDir(velmor::baseFolder()).mkpath("config");
    QVERIFY(velmor::test::writeFile(home("config/" + name), xml));
}

// The file as Python's ElementTree reads it: [tag, [[name, value]...] in order, text, [children]].
QString elementTree(const QString &path)
{
    // Attributes come out as a list of pairs because their order is part of what is compared. Text
    // is stripped, so indentation does not count, and an element without text gives "".
    // ensure_ascii=False keeps Chinese text as itself, which lets the expected strings be written
    // plainly.
    const char *script =
        "import sys, json, xml.etree.ElementTree as ET\n"
        "def walk(e):\n"
        "    return [e.tag, list(e.attrib.items()), (e.text or '').strip(), [walk(c) for c in e]]\n"
        "print(json.dumps(walk(ET.parse(sys.argv[1]).getroot()), ensure_ascii=False))\n";
    QByteArray out;
    QString error;
    // The error text takes the place of the tree, so the caller's comparison fails and shows what
    // Python said.
    if (!velmor::test::runPython({"-c", script, path}, {}, &out, &error))
        return error;
    return QString::fromUtf8(out).trimmed();
}

// Runs f and hands back the message of a std::runtime_error, or a null string if f returns
// normally. An exception of another type passes through and is not taken for the expected one.
template <class F>
QString runtimeError(F &&f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return QString();
}

} // namespace

// Stays outside the unnamed namespace: comparing two project maps happens inside standard library
// templates, which find this operator by argument-dependent lookup, and that lookup does not see
// into an unnamed namespace.
static bool operator==(const InterfaceProject &a, const InterfaceProject &b)
{
    return a.m_id == b.m_id && a.m_name == b.m_name && a.m_parameters == b.m_parameters;
}

// The map comparison covers ids as keys and whole projects as values, so a missing, extra or
// changed project makes two forms unequal.
static bool operator==(const InterfaceFormScheme &a, const InterfaceFormScheme &b)
{
    return a.m_selected == b.m_selected && a.m_projects == b.m_projects;
}

// Qt Test runs the private slots in the order declared here. A slot called X_data fills the table
// for X, which then runs once per row.
class TestDesignSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test and silences OSG notices below FATAL. Tests that look at warnings
    // set up CatchNotices with osg::WARN for themselves.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void defaultPaths();
    void baseMaterials();
    void legacyEncodingsRead_data();
    void legacyEncodingsRead();
    void pricesRead();
    void pricesBadEntries_data();
    void pricesBadEntries();
    void drawerMethodRefused_data();
    void drawerMethodRefused();
    void pricesWritten();
    void splitWritten();
    void splitRead();
    void splitUnderCommaLocale();
    void splitUnusableNumbers();
    void splitTextAfterNumbers_data();
    void splitTextAfterNumbers();
    void unreadableFiles_data();
    void unreadableFiles();
    void failedSaveKeepsOldFile();
    void interfaceSchemesRead();
    void interfaceSchemesWritten();
};

// Pins the paths that an empty file argument stands for. Other tests pass "" and then open these
// files through home(), and the expected split warnings begin with the same "./config/" spelling.
void TestDesignSettings::defaultPaths()
{
    QCOMPARE(QString(BaseMaterialSetInfo::basematerialsetfile()), QStringLiteral("./config/basematerialset.xml"));
    QCOMPARE(QString(PriceSetInfo::pricesetfile()), QStringLiteral("./config/priceset.xml"));
    QCOMPARE(QString(SplitSetInfo::splitsetfile()), QStringLiteral("./config/splitset.xml"));
    QCOMPARE(QString(InterfaceParaSchemeInfo::interfaceparasetfile()),
             QStringLiteral("./config/InterfaceParaScheme.xml"));
}

void TestDesignSettings::baseMaterials()
{
    // The root's tag and Name are not what the reader goes by: <Other> is accepted. Material and
    // BaseMaterial both count as entries, and an element without a Value adds none.
    writeConfig("basematerialset.xml",
                R"(<Other Name="x"><Material Value="颗粒板"/><BaseMaterial Value="多层板"/><Nameless/></Other>)");
    BaseMaterialSetInfo info;
    // The entry already present must be gone after the read, which shows that the list is replaced
    // and not appended to.
    info.m_baseMaterials = {"旧"};
    QVERIFY(BaseMaterialSetInfo::ReadBaseMaterialSet(info, ""));
    QCOMPARE(info.m_baseMaterials, (std::list<std::string>{"颗粒板", "多层板"}));

    // The empty name in the middle is dropped on saving, so three entries give two BaseMaterial
    // elements and two entries on reading back.
    info.m_baseMaterials = {"颗粒板", "", "生态板"};
    QVERIFY(BaseMaterialSetInfo::SaveBaseMaterialSet(info, ""));
    // The saved file begins with the root element itself, with no XML declaration or byte order
    // mark before it.
    QVERIFY(velmor::test::readFile(home("config/basematerialset.xml")).startsWith("<Setting"));
    QCOMPARE(elementTree(home("config/basematerialset.xml")),
             QStringLiteral(R"(["Setting", [["Name", "基材设置"]], "", [["BaseMaterial", [["Value", "颗粒板"]], "", []], )"
                            R"(["BaseMaterial", [["Value", "生态板"]], "", []]]])"));
    BaseMaterialSetInfo back;
    QVERIFY(BaseMaterialSetInfo::ReadBaseMaterialSet(back, ""));
    QCOMPARE(back.m_baseMaterials, (std::list<std::string>{"颗粒板", "生态板"}));
}

void TestDesignSettings::legacyEncodingsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("materials");
    // Encodes the text as GB18030. The declaration inside the text is plain ASCII and comes
    // through unchanged, so a row can declare one encoding and carry another.
    const auto gb18030 = [](const QString &text) { return QTextCodec::codecForName("GB18030")->fromUnicode(text); };
    const QString body = QStringLiteral("<Other><Material Value=\"颗粒板\"/><BaseMaterial Value=\"柜体\"/></Other>");
    const QStringList read{QStringLiteral("颗粒板"), QStringLiteral("柜体")};
    QTest::newRow("GB18030, nothing declared") << gb18030(body) << read;
    // The declaration is wrong here: the bytes below it are not UTF-8, yet the text must still be
    // read correctly.
    QTest::newRow("GB18030 under a UTF-8 declaration")
        << gb18030(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body) << read;
    // These GB2312 bytes are two-byte UTF-8 sequences ("ŷʽ", "ľ"): the declaration tells.
    QTest::newRow("GB2312 declared, bytes that read as UTF-8")
        << gb18030(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                  "<Other><Material Value=\"欧式\"/><BaseMaterial Value=\"木\"/></Other>"))
        << QStringList{QStringLiteral("欧式"), QStringLiteral("木")};
}

// Design settings from older tools decode as every design document does, and what is saved
// back holds the same text.
void TestDesignSettings::legacyEncodingsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, materials);
    writeConfig("basematerialset.xml", bytes);
    BaseMaterialSetInfo info;
    QVERIFY(BaseMaterialSetInfo::ReadBaseMaterialSet(info, ""));
    // toStdString gives UTF-8, so this also pins that the record holds UTF-8 whatever the file's
    // encoding was.
    std::list<std::string> expected;
    for (const QString &m : materials)
        expected.push_back(m.toStdString());
    QCOMPARE(info.m_baseMaterials, expected);
    QCOMPARE(velmor::test::readFile(home("config/basematerialset.xml")), bytes); // a read never writes
    QVERIFY(BaseMaterialSetInfo::SaveBaseMaterialSet(info, ""));
    BaseMaterialSetInfo back;
    QVERIFY(BaseMaterialSetInfo::ReadBaseMaterialSet(back, ""));
    QCOMPARE(back.m_baseMaterials, expected);
    // Python parses the saved file by the XML rules for encodings, so finding the last material
    // there shows that the text is right for other programs and not just for this reader.
    QVERIFY(elementTree(home("config/basematerialset.xml")).contains(materials.last()));
}

void TestDesignSettings::pricesRead()
{
    // Entries are keyed by name and thickness. 颗粒板 at 18 occurs twice, first with 40.5 and then
    // with 42, and the later price wins; at 25 it is a separate entry. A Material without a Name
    // is skipped, while 背板 without Thickness and Value is kept as thickness 0 and price 0.
    writeConfig("prices.xml", R"(<Setting>
  <Price Name="Panel">
    <Material Name="颗粒板" Thickness="18" Value="40.5"/>
    <Material Name="颗粒板" Thickness="25" Value="50"/>
    <Material Name="颗粒板" Thickness="18" Value="42"/>
    <Material Thickness="5" Value="1"/>
    <Material Name="背板"/>
  </Price>
  <Price Value="skipped without a name"/>
</Setting>)");
    PriceSetInfo info;
    // This file has no Ironware or Other group, so the hinge price and the drawer price set here
    // must survive the read.
    info.m_ironwarePrices[{"铰链", "A"}] = 3;
    info.m_drawerPrice = 7;
    QVERIFY(PriceSetInfo::ReadPriceSet(info, "config/prices.xml"));
    const std::map<std::pair<std::string, double>, double> panels = {
        {{"颗粒板", 18}, 42}, {{"颗粒板", 25}, 50}, {{"背板", 0}, 0}};
    QCOMPARE(info.m_panelPrices, panels);
    QCOMPARE(info.m_ironwarePrices.size(), size_t(1));
    QCOMPARE(info.m_drawerPrice, 7.0f);
    // The unary + gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(+info.m_drawerPriceType, +QuotationMethod::None);

    // The second read goes into the same record. The groups now present replace their part, so
    // hinge "A" disappears, while the panel prices stay because there is no Panel group.
    writeConfig("prices.xml", R"(<Setting>
  <Price Name="Other"><DrawerPriceType Value="2"/><PanelPrice Value="15.5"/><SmallSize Value="0.2"/></Price>
  <Price Name="Ironware"><Parameter Name="铰链" Specs="B" Value="4"/><Parameter Name="拉手"/></Price>
</Setting>)");
    QVERIFY(PriceSetInfo::ReadPriceSet(info, "config/prices.xml"));
    QCOMPARE(+info.m_drawerPriceType, +QuotationMethod::Unit);
    QCOMPARE(info.m_drawerPrice, 0.0f); // no "DrawerPrice" reads as 0
    QCOMPARE(info.m_panelPrice, 15.5f);
    QCOMPARE(info.m_smallSize, 0.2f);
    // A Parameter without Specs and Value is still an entry, with an empty spec and price 0.
    const std::map<std::pair<std::string, std::string>, double> ironware = {{{"铰链", "B"}, 4}, {{"拉手", ""}, 0}};
    QCOMPARE(info.m_ironwarePrices, ironware);
    QCOMPARE(info.m_panelPrices, panels);
}

void TestDesignSettings::pricesBadEntries_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    // Group names are matched by case: "Panel" is known, "panel" is not. The valid group comes
    // first, so the reader has already met a usable price when the bad name turns up.
    QTest::newRow("unknown kind") << QByteArray(R"(<S><Price Name="Panel"><Material Name="x" Value="1"/></Price><Price Name="panel"/></S>)")
                                  << "PriceType::_from_string: invalid argument";
}

// The exception leaves, the record stays as it was.
void TestDesignSettings::pricesBadEntries()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    writeConfig("priceset.xml", xml);
    PriceSetInfo info;
    info.m_panelPrices[{"a", 1}] = 2;
    QCOMPARE(runtimeError([&] { PriceSetInfo::ReadPriceSet(info, ""); }), error);
    QCOMPARE(info.m_panelPrices.size(), size_t(1));
    // 100 is the drawer price a new PriceSetInfo starts with.
    QCOMPARE(info.m_drawerPrice, 100.0f);
}

// A drawer method that names none is refused and told; it stays as it was, every other
// entry is read.
void TestDesignSettings::drawerMethodRefused_data()
{
    // The "value" column is a whole attribute, pasted into the DrawerPriceType tag, so an empty
    // one means that the tag has no Value. None is what a new record starts with, so in the
    // refused rows it stands for "kept".
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("warning");
    QTest::newRow("99") << QByteArray(R"(Value="99")") << int(QuotationMethod::None)
                        << "priceset.xml: DrawerPriceType Value = 99 不可用（不是 QuotationMethod 的值），保留原值";
    QTest::newRow("-5") << QByteArray(R"(Value="-5")") << int(QuotationMethod::None)
                        << "priceset.xml: DrawerPriceType Value = -5 不可用（不是 QuotationMethod 的值），保留原值";
    QTest::newRow("0") << QByteArray(R"(Value="0")") << int(QuotationMethod::None)
                       << "priceset.xml: DrawerPriceType Value = 0 不可用（不是 QuotationMethod 的值），保留原值";
    // Text that is no integer gets its own wording and is quoted. An integer outside the
    // enumeration, such as 99, is shown without quotes.
    QTest::newRow("text") << QByteArray(R"(Value="by unit")") << int(QuotationMethod::None)
                          << "priceset.xml: DrawerPriceType Value = \"by unit\" 不是整数，保留原值";
    // A missing Value is not an error: the method stays and no warning is given.
    QTest::newRow("absent") << QByteArray() << int(QuotationMethod::None) << "";
    // The counter-example: 1 is a valid method, so it replaces None without a warning.
    QTest::newRow("1 kept") << QByteArray(R"(Value="1")") << int(QuotationMethod::Whole) << "";
}

void TestDesignSettings::drawerMethodRefused()
{
    QFETCH(QByteArray, value);
    QFETCH(int, method);
    QFETCH(QString, warning);
    // The doubtful entry has good ones on both sides, the Panel group before it and two prices
    // after it, so a reader that stopped at the refusal would fail the checks below.
    writeConfig("priceset.xml", R"(<Setting><Price Name="Panel"><Material Name="颗粒板" Thickness="18" Value="40"/></Price>
  <Price Name="Other"><DrawerPriceType )" + value + R"(/><DrawerPrice Value="55"/><PanelPrice Value="15.5"/></Price></Setting>)");
    PriceSetInfo info;
    {
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(PriceSetInfo::ReadPriceSet(info, ""));
        QCOMPARE(notices.catcher->lines.size(), warning.isEmpty() ? 0 : 1);
        // The leading "/" allows for any folder in front but pins the file name itself.
        QVERIFY2(warning.isEmpty() || notices.catcher->lines.front().endsWith("/" + warning),
                 qPrintable(notices.catcher->lines.join('\n')));
    }
    QCOMPARE(info.m_drawerPriceType._to_integral(), method);
    QCOMPARE(info.m_drawerPrice, 55.0f);
    QCOMPARE(info.m_panelPrice, 15.5f);
    QCOMPARE(info.m_panelPrices.size(), size_t(1));
}

void TestDesignSettings::pricesWritten()
{
    // A default record still writes all three groups, the first two empty. It also fixes the
    // defaults on file: method 3, drawer price 100, panel price 13 and small size 0.1.
    QVERIFY(PriceSetInfo::SavePriceSet(PriceSetInfo(), ""));
    QCOMPARE(elementTree(home("config/priceset.xml")),
             QStringLiteral(R"(["Setting", [["Name", "报价设置"]], "", [["Price", [["Name", "Panel"]], "", []], )"
                            R"(["Price", [["Name", "Ironware"]], "", []], ["Price", [["Name", "Other"]], "", [)"
                            R"(["DrawerPriceType", [["Value", "3"]], "", []], ["DrawerPrice", [["Value", "100"]], "", []], )"
                            R"(["PanelPrice", [["Value", "13"]], "", []], ["SmallSize", [["Value", "0.1"]], "", []]]]]])"));

    PriceSetInfo info;
    info.m_drawerPriceType = QuotationMethod::Whole;
    info.m_drawerPrice = 88.5f;
    // Table prices and thicknesses are written with two decimals, so 40.126 becomes "40.13" and 18
    // becomes "18.00", while the single values keep their short form, such as "88.5". Entries
    // follow the map's key order, which compares UTF-8 bytes: 多层板 comes before 颗粒板 although it is
    // listed second here.
    info.m_panelPrices = {{{"颗粒板", 18}, 40.126}, {{"多层板", 5.5}, 9}};
    info.m_ironwarePrices = {{{"铰链", "B"}, 4}, {{"拉手", "长"}, 12.5}};
    QVERIFY(PriceSetInfo::SavePriceSet(info, "config/p2.xml"));
    QCOMPARE(elementTree(home("config/p2.xml")),
             QStringLiteral(R"(["Setting", [["Name", "报价设置"]], "", [["Price", [["Name", "Panel"]], "", [)"
                            R"(["Material", [["Name", "多层板"], ["Thickness", "5.50"], ["Value", "9.00"]], "", []], )"
                            R"(["Material", [["Name", "颗粒板"], ["Thickness", "18.00"], ["Value", "40.13"]], "", []]]], )"
                            R"(["Price", [["Name", "Ironware"]], "", [)"
                            R"(["Parameter", [["Name", "拉手"], ["Specs", "长"], ["Value", "12.50"]], "", []], )"
                            R"(["Parameter", [["Name", "铰链"], ["Specs", "B"], ["Value", "4.00"]], "", []]]], )"
                            R"(["Price", [["Name", "Other"]], "", [)"
                            R"(["DrawerPriceType", [["Value", "1"]], "", []], ["DrawerPrice", [["Value", "88.5"]], "", []], )"
                            R"(["PanelPrice", [["Value", "13"]], "", []], ["SmallSize", [["Value", "0.1"]], "", []]]]]])"));
    PriceSetInfo back;
    QVERIFY(PriceSetInfo::ReadPriceSet(back, "config/p2.xml"));
    QCOMPARE(+back.m_drawerPriceType, +QuotationMethod::Whole);
    QCOMPARE(back.m_drawerPrice, 88.5f);
    QCOMPARE(back.m_smallSize, 0.1f);
    QCOMPARE(back.m_ironwarePrices, info.m_ironwarePrices);
    info.m_panelPrices = {{{"颗粒板", 18}, 40.13}, {{"多层板", 5.5}, 9}}; // two decimals kept
    QCOMPARE(back.m_panelPrices, info.m_panelPrices);
}

void TestDesignSettings::splitWritten()
{
    SplitSetInfo info;
    // The key is the part name and its type; the pair holds val_b and val_h in that order.
    info.m_edges[{"qitaban", 0}] = {0.5, 1.0};
    info.m_edges[{"cengban", 1}] = {0.8, 2.0};
    info.m_hside = 2.5f;
    info.m_prep = 0.5f;
    info.m_mwidth = -1.25f;
    QVERIFY(SplitSetInfo::SaveSplitSet(info, ""));
    const QByteArray bytes = velmor::test::readFile(home("config/splitset.xml"));
    QVERIFY(bytes.startsWith("<Setting"));
    // Bands are written with two decimals and gaps with six, so 0.8 becomes "0.80" and 2.5 becomes
    // "2.500000". The entries come out in key order, cengban first.
    QCOMPARE(elementTree(home("config/splitset.xml")),
             QStringLiteral(R"(["Setting", [["Name", "拆单设置"]], "", [["Edge", [["Name", "柜身板封边"]], "", [)"
                            R"(["Parameter", [["Name", "cengban"], ["type", "1"], ["val_b", "0.80"], ["val_h", "2.00"]], "", []], )"
                            R"(["Parameter", [["Name", "qitaban"], ["type", "0"], ["val_b", "0.50"], ["val_h", "1.00"]], "", []]]], )"
                            R"(["Baiting", [["Name", "间隙预留值"]], "", [["Hside", [], "2.500000", []], ["Hback", [], "0.000000", []], )"
                            R"(["Vside", [], "0.000000", []], ["Vback", [], "0.000000", []], ["Prep", [], "0.500000", []], )"
                            R"(["Mlength", [], "0.000000", []], ["Mwidth", [], "-1.250000", []]]]]])"));
    SplitSetInfo back;
    QVERIFY(SplitSetInfo::ReadSplitSet(back, ""));
    QCOMPARE(back.m_edges.size(), size_t(2));
    // The value passes through a float on reading. 0.8 has no exact binary form, so the result
    // equals 0.8f widened to double and not the double 0.8.
    QCOMPARE(back.m_edges[std::make_pair(std::string("cengban"), 1)].first, double(0.8f));
    QCOMPARE(back.m_hside, 2.5f);
    QCOMPARE(back.m_prep, 0.5f);
    QCOMPARE(back.m_mwidth, -1.25f);
}

void TestDesignSettings::splitRead()
{
    // Just the first Edge group counts, so "second" must not appear. Inside it an entry is known
    // by its Name and not by its tag: X is read, while Y has no Name and is skipped. A missing
    // type, or a missing val_h, reads as 0.
    writeConfig("splitset.xml", R"(<Any>
  <Edge><Parameter Name="cengban" val_b="1" val_h="2"/><X Name="dingban" type="1" val_b="x"/><Y val_b="9"/></Edge>
  <Edge><Parameter Name="second" val_b="1"/></Edge>
  <Baiting><Hside>3.5mm</Hside><Hback/><Vside>abc</Vside><Prep> 0.5</Prep></Baiting>
</Any>)");
    SplitSetInfo info;
    // Not mentioned in the file, so it must still be there afterwards: edges from the file are
    // merged into the record, unlike the price groups, which are replaced.
    info.m_edges[{"qitaban", 0}] = {4, 5};
    info.m_hside = 1.5f;
    info.m_hback = 20;
    info.m_vside = 7;
    info.m_vback = 8;
    QStringList warnings;
    {
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(SplitSetInfo::ReadSplitSet(info, ""));
        // Copied out because the catcher ends with this block, while the lines are checked after
        // it.
        warnings = notices.catcher->lines;
    }
    const std::map<std::pair<std::string, int>, std::pair<double, double>> edges = {
        {{"cengban", 0}, {1, 2}}, {{"dingban", 1}, {0, 0}}, {{"qitaban", 0}, {4, 5}}};
    QCOMPARE(info.m_edges, edges);
    QCOMPARE(info.m_hside, 1.5f);  // "3.5mm" is no number: kept, as the other readers do
    QCOMPARE(info.m_hback, 20.0f); // no text: kept
    QCOMPARE(info.m_vside, 7.0f);  // no number: kept
    QCOMPARE(info.m_vback, 8.0f);  // not mentioned
    QCOMPARE(info.m_prep, 0.5f);   // blanks around a number are no text
    QStringList keys;
    for (const QString &line : warnings) {
        QVERIFY2(line.startsWith("./config/splitset.xml: "), qPrintable(line));
        // Cuts a warning down to its key and value. The first section drops the file name, the
        // second the reason, so a line about Hside leaves: Hside = "3.5mm".
        keys << line.section(": ", 1).section(" 不可用", 0, 0);
    }
    // Warnings come in document order. The empty Hback and the missing val_h give none, since
    // nothing unusable was written there.
    QCOMPARE(keys, (QStringList{"Edge dingban type 1 val_b = \"x\"", "Hside = \"3.5mm\"", "Vside = \"abc\""}));

    // An empty Edge group and no Baiting group at all: the edges and gaps from before must both
    // stay.
    writeConfig("splitset.xml", "<Setting><Edge/></Setting>");
    QVERIFY(SplitSetInfo::ReadSplitSet(info, ""));
    QCOMPARE(info.m_hside, 1.5f);
    QCOMPARE(info.m_edges, edges);
}

// Gaps, the pre-milling allowance and bands below zero or no number at all are refused,
// the key and value named, the values before kept; the numbers beside them are read.
// Text after a number is refused as the connector and hole-set readers refuse it, each
// warning naming the file, the counts' "不是整数" ones too.
void TestDesignSettings::splitTextAfterNumbers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("warning");
    QTest::newRow("Vside 20mm") << "splitset.xml" << "<Baiting><Vside>20mm</Vside></Baiting>"
                                << "Vside = \"20mm\" 不可用（应不小于 0），保留原值";
    QTest::newRow("Prep 0.5 0.5") << "splitset.xml" << "<Baiting><Prep>0.5 0.5</Prep></Baiting>"
                                  << "Prep = \"0.5 0.5\" 不可用（应不小于 0），保留原值";
    QTest::newRow("Mwidth 3x") << "splitset.xml" << "<Baiting><Mwidth>3x</Mwidth></Baiting>"
                               << "Mwidth = \"3x\" 不可用（应为有限数），保留原值";
    QTest::newRow("band 1mm") << "splitset.xml" << R"(<Edge><Parameter Name="menban" val_b="1mm" val_h="1"/></Edge>)"
                              << "Edge menban type 0 val_b = \"1mm\" 不可用（应不小于 0），保留原值";
    // The type is part of the key, so an entry whose type is refused has nowhere to go and is
    // skipped as a whole. The other refusals in this table speak of keeping the old value.
    QTest::newRow("type 1st") << "splitset.xml"
                              << R"(<Edge><Parameter Name="menban" type="1st" val_b="1" val_h="1"/></Edge>)"
                              << "Parameter type = \"1st\" 不是整数，跳过此项";
    // The price file's numbers are settings as well: the refused one keeps what it had
    // (drawer 100, panel 13, small size 0.1), the others read as 5.
    const auto other = [](const char *drawer, const char *panel, const char *small) {
        // The method is a valid 1 in these rows, so the one warning can come from nothing but the
        // price under test.
        return QString(R"(<Price Name="Other"><DrawerPriceType Value="1"/><DrawerPrice Value="%1"/>)"
                       R"(<PanelPrice Value="%2"/><SmallSize Value="%3"/></Price>)").arg(drawer, panel, small);
    };
    QTest::newRow("drawer price 12元") << "priceset.xml" << other("12元", "5", "5")
                                      << "DrawerPrice Value = \"12元\" 不可用（应为有限数），保留原值";
    QTest::newRow("panel price 15.5 RMB") << "priceset.xml" << other("5", "15.5 RMB", "5")
                                          << "PanelPrice Value = \"15.5 RMB\" 不可用（应为有限数），保留原值";
    // 1e39 is a well-formed number but exceeds the float range, about 3.4e38, and becomes
    // infinite. The warning therefore shows the unquoted value inf and not the quoted text.
    QTest::newRow("small size 1e39") << "priceset.xml" << other("5", "5", "1e39")
                                     << "SmallSize Value = inf 不可用（应为有限数），保留原值";
    QTest::newRow("material 18mm thick") << "priceset.xml"
                                         << R"(<Price Name="Panel"><Material Name="颗粒板" Thickness="18mm" Value="60"/></Price>)"
                                         << "Material 颗粒板 Thickness = \"18mm\" 不可用（应为有限数），保留原值";
    // A comma is not a decimal sign in these files. "3,5" counts as a number followed by text and
    // is refused, not cut to 3.
    QTest::newRow("hinge price 3,5") << "priceset.xml"
                                     << R"(<Price Name="Ironware"><Parameter Name="铰链" Specs="A" Value="3,5"/></Price>)"
                                     << "Parameter 铰链 Value = \"3,5\" 不可用（应为有限数），保留原值";
}

void TestDesignSettings::splitTextAfterNumbers()
{
    QFETCH(QString, file);
    QFETCH(QString, xml);
    QFETCH(QString, warning);
    writeConfig(file, ("<Setting>" + xml + "</Setting>").toUtf8());
    velmor::test::CatchNotices notices(osg::WARN);
    if (file == "priceset.xml") {
        PriceSetInfo info;
        // Set to the defaults on purpose, so that 13 and 0.1 below clearly mean "kept" and 5 means
        // "read from the file".
        info.m_panelPrice = 13;
        info.m_smallSize = 0.1f;
        QVERIFY(PriceSetInfo::ReadPriceSet(info, ""));
        // In the rows for the Other group the value named in the warning is kept and its
        // neighbours are read. For "12元" that means drawer 100, panel 5 and small size 5. The
        // Panel and Ironware rows have no Other group, so all three stay.
        const bool other = xml.contains("Other");
        QCOMPARE(info.m_drawerPrice, other && !xml.contains("12元") ? 5.0f : 100.0f);
        QCOMPARE(info.m_panelPrice, other && !xml.contains("RMB") ? 5.0f : 13.0f);
        QCOMPARE(info.m_smallSize, other && !xml.contains("1e39") ? 5.0f : 0.1f);
        QVERIFY(info.m_panelPrices.empty()); // a refused entry is no price of 0
        QVERIFY(info.m_ironwarePrices.empty());
    } else {
        SplitSetInfo info;
        // The values to be kept. They differ from the numbers at the start of the refused texts
        // (20 for Vside, 3 for Mwidth), so reading just the leading number would show.
        info.m_vside = 2;
        info.m_prep = 0.5f;
        info.m_mwidth = 4;
        QVERIFY(SplitSetInfo::ReadSplitSet(info, ""));
        QCOMPARE(info.m_vside, 2.0f);
        QCOMPARE(info.m_prep, 0.5f);
        QCOMPARE(info.m_mwidth, 4.0f);
    }
    // Exactly one warning: the refusal is told once, and the good entries beside it cause none.
    QCOMPARE(notices.catcher->lines.size(), 1);
    QVERIFY2(notices.catcher->lines.front().startsWith("./config/" + file + ": " + warning),
             qPrintable(notices.catcher->lines.front()));
}

void TestDesignSettings::splitUnusableNumbers()
{
    // Each edge has one bad number and one good one. The entry is still made, with 0 for the
    // refused part: cengban gives {0, 2} and menban gives {1, 0}.
    writeConfig("splitset.xml", R"(<Setting>
  <Edge><Parameter Name="cengban" val_b="-0.8" val_h="2"/><Parameter Name="menban" val_b="1" val_h="nan"/></Edge>
  <Baiting><Hside>-39.7</Hside><Hback>20</Hback><Vside>inf</Vside><Prep>nan</Prep><Mwidth>-1.25</Mwidth></Baiting>
</Setting>)");
    SplitSetInfo info;
    info.m_vside = 2;
    info.m_prep = 0.5f;
    velmor::test::CatchNotices notices(osg::WARN);
    QVERIFY(SplitSetInfo::ReadSplitSet(info, ""));
    QCOMPARE(info.m_hside, 0.0f);
    QCOMPARE(info.m_hback, 20.0f);
    QCOMPARE(info.m_vside, 2.0f);
    QCOMPARE(info.m_prep, 0.5f);
    // Mwidth has no lower limit, so a negative value is read, whereas Hside = -39.7 is refused and
    // keeps 0.
    QCOMPARE(info.m_mwidth, -1.25f); // no user: kept as written
    const std::map<std::pair<std::string, int>, std::pair<double, double>> edges = {{{"cengban", 0}, {0, 2}},
                                                                                     {{"menban", 0}, {1, 0}}};
    QCOMPARE(info.m_edges, edges);
    QStringList keys;
    for (const QString &line : notices.catcher->lines)
        keys << line.section(": ", 1).section(" 不可用", 0, 0);
    // A value that was read as a number is shown bare, such as -0.8 or inf; text that was not
    // accepted as one is quoted, which here includes "nan". The order is that of the document.
    QCOMPARE(keys, (QStringList{"Edge cengban type 0 val_b = -0.8", "Edge menban type 0 val_h = \"nan\"", "Hside = -39.7",
                                "Vside = inf", "Prep = \"nan\""}));
}

void TestDesignSettings::splitUnderCommaLocale()
{
    // Under a locale with a decimal comma, C library formatting would write 2.5 as "2,5". Saving
    // and reading both happen while it is active.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    SplitSetInfo info;
    info.m_hside = 2.5f;
    info.m_edges[{"cengban", 0}] = {0.5, 1.5};
    QVERIFY(SplitSetInfo::SaveSplitSet(info, "config/comma.xml"));
    const QByteArray bytes = velmor::test::readFile(home("config/comma.xml"));
    SplitSetInfo back;
    QVERIFY(SplitSetInfo::ReadSplitSet(back, "config/comma.xml"));
    // The normal locale is back before the checks run. The bytes are looked at too, because a
    // writer and a reader that both used a comma would still agree with each other.
    comma.restore();
    QVERIFY(bytes.contains("2.500000"));
    QVERIFY(bytes.contains(R"(val_b="0.50")"));
    QCOMPARE(back.m_hside, 2.5f);
    QCOMPARE(back.m_edges, info.m_edges);
}

void TestDesignSettings::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "-" for no file, "dir" for a folder in its place
    QTest::newRow("missing") << QByteArray("-");
    QTest::newRow("a folder") << QByteArray("dir");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("<Setting><Edge><Parameter Name=\"a\"");
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 zip");
    QTest::newRow("comment only") << QByteArray("<!-- nothing -->");
    // Well formed, with each of the 5000 elements closed, so it is the depth alone that must be
    // refused.
    QTest::newRow("nested too deep") << QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000);
    // Also well formed: a file that declares entities is refused as a whole, even though this one
    // is short and would expand to plain text.
    QTest::newRow("entity declarations")
        << QByteArray("<!DOCTYPE Setting [<!ENTITY e \"x\">]><Setting><Material Value=\"&e;\"/></Setting>");
    // A valid document for damagedUtf8Copies to work on. The damaged copies must be refused, in
    // contrast to the files in legacyEncodingsRead, whose older encodings are read.
    const QByteArray utf8 = QStringLiteral("<?xml version=\"1.0\"?>\n<Setting>\n<Material Value=\"颗粒板\"/>\n</Setting>\n").toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(utf8, QStringLiteral("颗粒板")))
        QTest::newRow(copy.name) << copy.bytes;
    for (const auto &damage :
         velmor::test::shortValueDamages("<?xml version=\"1.0\"?>\n<Setting>\n<Material Value=\"%1\"/>\n</Setting>\n"))
        QTest::newRow(damage.name.constData()) << damage.bytes;
}

// Every reader answers false and leaves its record alone.
void TestDesignSettings::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    const QString path = home("config/bad.xml");
    QDir(velmor::baseFolder()).mkpath("config");
    // The row before may have left a file or a folder at this path. QFile::remove does not delete
    // a folder, so both calls are needed for a clean start.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (bytes == "dir")
        QVERIFY(QDir().mkpath(path));
    else if (bytes != "-")
        QVERIFY(velmor::test::writeFile(path, bytes));

    BaseMaterialSetInfo materials;
    materials.m_baseMaterials = {"x"};
    QVERIFY(!BaseMaterialSetInfo::ReadBaseMaterialSet(materials, "config/bad.xml"));
    QCOMPARE(materials.m_baseMaterials.size(), size_t(1));
    PriceSetInfo prices;
    prices.m_panelPrice = 5;
    QVERIFY(!PriceSetInfo::ReadPriceSet(prices, "config/bad.xml"));
    QCOMPARE(prices.m_panelPrice, 5.0f);
    SplitSetInfo split;
    split.m_hside = 1;
    QVERIFY(!SplitSetInfo::ReadSplitSet(split, "config/bad.xml"));
    QCOMPARE(split.m_hside, 1.0f);

    // ReadInterfaceParaSet takes no file argument, so the path has to be changed through this
    // global.
    InterfaceParaSchemeInfo::g_interfaceparasetfile = "config/bad.xml";
    InterfaceParaSchemeInfo schemes;
    schemes.m_forms["f"].m_selected = 2;
    QVERIFY(!InterfaceParaSchemeInfo::ReadInterfaceParaSet(schemes));
    // Unlike the three records above, this one does not keep its old content when the read fails:
    // the form set before the call is gone.
    QVERIFY(schemes.m_forms.empty()); // emptied first
    // Put back because the interface tests that follow use the default path through the same
    // global.
    InterfaceParaSchemeInfo::g_interfaceparasetfile = "./config/InterfaceParaScheme.xml";
}

void TestDesignSettings::failedSaveKeepsOldFile()
{
    SplitSetInfo info;
    info.m_hside = 1;
    QVERIFY(SplitSetInfo::SaveSplitSet(info, "config/kept.xml"));
    const QByteArray before = velmor::test::readFile(home("config/kept.xml"));
    info.m_hside = 2;
    // Fifty edges make the new content far larger than the ten spare bytes allowed below, so the
    // save runs out of room part way.
    for (int i = 0; i < 50; ++i)
        info.m_edges[{"kind" + std::to_string(i), 0}] = {1, 2};
    {
        velmor::test::FileSizeLimit noRoom(before.size() + 10);
        QVERIFY(!SplitSetInfo::SaveSplitSet(info, "config/kept.xml"));
    }
    // The old file must be intact byte for byte, so a save may not touch it until the new content
    // has been written completely.
    QCOMPARE(velmor::test::readFile(home("config/kept.xml")), before);
    // Two more ways to fail: the target is a folder, or its parent folder does not exist. The
    // saver reports false and does not create the missing parent.
    QVERIFY(QDir().mkpath(home("config/folder.xml")));
    QVERIFY(!PriceSetInfo::SavePriceSet(PriceSetInfo(), "config/folder.xml"));
    QVERIFY(!BaseMaterialSetInfo::SaveBaseMaterialSet(BaseMaterialSetInfo(), "config/missing/x.xml"));
    // The pattern also matches names that continue after "kept.xml", so a leftover partial file
    // with such a name would be noticed.
    QCOMPARE(QDir(home("config")).entryList({"kept.xml*"}, QDir::Files), QStringList{"kept.xml"});
}

void TestDesignSettings::interfaceSchemesRead()
{
    // A repeated key replaces what came before it and nothing is merged. The second form for 柜体
    // drops the first one with its project 1, and the later project 2 has H alone, without W from
    // the earlier one. A project without an id gets 0, and a form without an Expression is stored
    // under "".
    writeConfig("InterfaceParaScheme.xml", R"(<Any>
  <Form Expression="柜体" Selected="1">
    <Project id="1" Name="old"/>
  </Form>
  <Form Expression="柜体" Selected="2">
    <Project id="2" Name="二"><Parameter Key="W" Value="600"/><Parameter Key="W" Value="800"/><Parameter Value="v"/></Project>
    <Project Name="no id"/>
    <Project id="2" Name="again"><Parameter Key="H" Value="720"/></Project>
    <Project id="1x" Name="refused id"><Parameter Key="W" Value="1"/></Project>
  </Form>
  <Form/>
</Any>)");
    InterfaceParaSchemeInfo info;
    // Must be gone afterwards: a read rebuilds the forms and does not add to them.
    info.m_forms["stale"].m_selected = 9;
    QVERIFY(InterfaceParaSchemeInfo::ReadInterfaceParaSet(info));
    // Counted before the lookups below, because operator[] would insert a missing form and hide
    // its absence.
    QCOMPARE(info.m_forms.size(), size_t(2));
    QVERIFY(!info.m_forms.count("stale"));
    const InterfaceFormScheme &form = info.m_forms["柜体"];
    QCOMPARE(form.m_selected, 2);
    QCOMPARE(form.m_projects.size(), size_t(2)); // ids 0 and 2; project 1 went with the first form
    QCOMPARE(form.m_projects.at(2).m_name, std::string("again"));
    QCOMPARE(form.m_projects.at(2).m_parameters, (std::map<std::string, std::string>{{"H", "720"}}));
    // An id that is no whole number keys nothing: skipped, it replaces no project.
    QCOMPARE(form.m_projects.at(0).m_name, std::string("no id"));
    QCOMPARE(info.m_forms[""].m_projects.size(), size_t(0));
}

void TestDesignSettings::interfaceSchemesWritten()
{
    InterfaceParaSchemeInfo info;
    InterfaceFormScheme &form = info.m_forms["柜体"];
    // Values that the writer changes: a selection of -1 is saved as 0, and the empty name of
    // project 3 is saved as 配置3, made from its id.
    form.m_selected = -1;
    form.m_projects[3] = {3, "", {{"W", "600"}, {"D", "400"}}};
    form.m_projects[1] = {1, "标准", {}};
    // A form with an empty Expression is not written, together with its projects, although the
    // reader accepts such a form.
    info.m_forms[""].m_projects[5] = {5, "dropped", {}};
    info.m_forms["A"].m_selected = 4;
    QVERIFY(InterfaceParaSchemeInfo::SaveInterfaceParaSet(info));
    const QString path = home("config/InterfaceParaScheme.xml");
    QVERIFY(velmor::test::readFile(path).startsWith("<Setting"));
    // Forms, projects and parameters come out in key order, whatever order they were added in: A
    // before 柜体, project 1 before 3, D before W.
    QCOMPARE(elementTree(path),
             QStringLiteral(R"(["Setting", [["Name", "界面设置"]], "", [["Form", [["Expression", "A"], ["Selected", "4"]], "", []], )"
                            R"(["Form", [["Expression", "柜体"], ["Selected", "0"]], "", [)"
                            R"(["Project", [["id", "1"], ["Name", "标准"]], "", []], )"
                            R"(["Project", [["id", "3"], ["Name", "配置3"]], "", [)"
                            R"(["Parameter", [["Key", "D"], ["Value", "400"]], "", []], )"
                            R"(["Parameter", [["Key", "W"], ["Value", "600"]], "", []]]]]]]])"));
    InterfaceParaSchemeInfo back;
    QVERIFY(InterfaceParaSchemeInfo::ReadInterfaceParaSet(back));
    // Brings the original in line with what the writer is expected to have changed, so that it can
    // be compared with the record read back. form refers into info.m_forms, so these edits change
    // info itself.
    form.m_selected = 0;
    form.m_projects[3].m_name = "配置3";
    info.m_forms.erase("");
    QCOMPARE(back.m_forms.size(), info.m_forms.size());
    QVERIFY(back.m_forms["柜体"] == info.m_forms["柜体"]);
    QVERIFY(back.m_forms["A"] == info.m_forms["A"]);
}

// Needs no display, since it runs the tests under a QCoreApplication. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDesignSettings)
#include "tst_designsettings.moc"
