/*
 * Checks the connector records of each joint kind, in JSON, in XML and as placement matrices,
 * together with the hole-set settings that ConfigInfo loads and saves. The settings tests put a
 * file under velmor::baseFolder(), mostly through writeHoleSet, and have ReadConfigInfo load it;
 * an empty file name there stands for config/holeset.xml. That file is shared on disk, so a test
 * must write its own content before it reads. Table-driven tests come in pairs, where the _data
 * slot fills the rows and Qt Test runs the slot of the same name once per row. Refused values are
 * observed through a record's refusedValues() or through osg notices held by CatchNotices, and
 * Python serves as an independent reader of the written text.
 */
#include "NotifyCapture.h"
#include "machining/ConfigInfo.h"
#include "machining/ConnectionInfo.h"
#include "view/SceneUtils.h"

#include "common/BaseFolder.h"
#include "testsupport/FileBytes.h"
#include "testsupport/PythonRun.h"

#include <json/json.h>
#include <osg/Notify>
#include <tinyxml2.h>

#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>

#include <climits>
#include <cmath>
#include <stdexcept>

// Lets a matrix be a test table column: addColumn and QFETCH pass values through QVariant, which
// needs the type declared. The macro has to stand at global scope, before the first use.
Q_DECLARE_METATYPE(osg::Matrixd)

namespace {

// Paths are built from the base folder and not from the working directory, so the tests look where
// ConfigInfo resolves its relative names.
QString home(const QString &relative)
{
    return velmor::baseFolder() + QLatin1Char('/') + relative;
}

// The default name is the file that ReadConfigInfo and SaveConfigInfo use when they are given an
// empty name. A QVERIFY that fails here marks the test as failed but returns only from this
// helper, so the calling test still runs on.
void writeHoleSet(const QByteArray &xml, const QString &name = "config/holeset.xml")
{
    // mkpath also succeeds when the folder is already there, so each caller can go through this
    // without caring which test ran first.
    QDir(velmor::baseFolder()).mkpath("config");
    QVERIFY(velmor::test::writeFile(home(name), xml));
}

// Compares element by element with an absolute tolerance. An exact comparison would not do,
// because a turn by osg::PI leaves tiny remainders where the ideal matrix has zeros.
bool nearMatrix(const osg::Matrixd &a, const osg::Matrixd &b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a(r, c) - b(r, c)) > 1e-6)
                return false;
    return true;
}

QByteArray printed(const tinyxml2::XMLDocument &doc)
{
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // The text belongs to the printer and goes away with it, so it is copied into the returned
    // array.
    return QByteArray(printer.CStr());
}

// Walks both maps in step, comparing the length that is the key and then every field of the rule
// that these tests set.
bool sameRules(const IronSetupRules &a, const IronSetupRules &b)
{
    // Equal sizes are checked first because the loop tests only the end of a; a shorter b would be
    // read past its end.
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        const IronSetupRule &x = i->second;
        const IronSetupRule &y = j->second;
        if (i->first != j->first || x.connectionType != y.connectionType || x.connectionCount != y.connectionCount
            || x.woodenTenon != y.woodenTenon || x.margin != y.margin || x.marginEnd != y.marginEnd
            || x.center != y.center)
            return false;
    }
    return true;
}

// Builds an expected rule in one expression. Three ints stand side by side, in the order tenon,
// margin, marginEnd, so swapped arguments would compile unnoticed.
IronSetupRule rule(IronwareType type, int count, int tenon, int margin, int marginEnd, bool center)
{
    IronSetupRule r;
    r.connectionType = type;
    r.connectionCount = count;
    r.woodenTenon = tenon;
    r.margin = margin;
    r.marginEnd = marginEnd;
    r.center = center;
    return r;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, apart from initTestCase,
// which comes first, and the _data slots, which each run just before their partner. A _data slot
// must carry the exact name of its test plus the suffix, otherwise its rows are not found.
class TestConnectionInfo : public QObject
{
    Q_OBJECT

private slots:
    // Many tests feed bad input on purpose, so osg's output is cut down to fatal messages for the
    // whole run. Tests that look at notices create a CatchNotices for the time they need it.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void jsonReading();
    void jsonRoundTrip();
    void jsonTextReadByPython();
    void xmlForm();
    void matrices_data();
    void matrices();
    void recordsByKind();

    void rulesRead();
    void ruleTypes_data();
    void ruleTypes();
    void rulesSaveAndReadAgain();
    void savedFileReadByPython();
    void chineseModelNames_data();
    void chineseModelNames();
    void rulesLookup();
    void badRuleFiles_data();
    void badRuleFiles();
    void badPlywoodKeepsModels_data();
    void badPlywoodKeepsModels();
    void unusableNumbersRefused_data();
    void unusableNumbersRefused();
    void recordRangeCheck_data();
    void recordRangeCheck();
    void everyKeyOfEveryKind_data();
    void everyKeyOfEveryKind();
    void wholeNumbersInRules_data();
    void wholeNumbersInRules();
    void failedSave();
    void connectorStyles();
};

// One record takes several texts in turn, so each check also shows what the earlier texts left
// behind. Text that is not a JSON object gives false and changes nothing; an object gives true
// even when single members in it are refused.
void TestConnectionInfo::jsonReading()
{
    TripleConnectionInfo triple;
    QVERIFY(triple.fromJsonString("{}"));
    QCOMPARE(triple.A, 34.0f);
    // 50 differs from the default 34, so a failed read that reset the record would show up as well
    // as one that overwrote it.
    triple.A = 50;
    QVERIFY(!triple.fromJsonString("[1,2]"));
    QVERIFY(!triple.fromJsonString("null"));
    QVERIFY(!triple.fromJsonString("{\"A\": 1"));
    // Nesting this deep exceeds jsoncpp's default depth limit, which it reports by throwing
    // instead of by an ordinary parse error. The caller must still see a plain false.
    QVERIFY(!triple.fromJsonString(std::string(3000, '[')));
    QCOMPARE(triple.A, 50.0f);
    // Members are judged one by one: the text for A and the flag for D are refused, H is taken and
    // the unknown key is ignored. A stays at 50, not 34, because a refusal keeps the value the
    // record has at that moment.
    QVERIFY(triple.fromJsonString(R"({"A": "40", "D": true, "H": 14, "extra": 1})"));
    QCOMPARE(triple.A, 50.0f); // a text is no number
    QCOMPARE(triple.D, 15.0f);
    QCOMPARE(triple.H, 14.0f);

    MovablePinInfo pin;
    // Whole-number fields drop the fraction, so 3.7 becomes 3. Dis would become -2, which is below
    // its minimum of 1, so 64 stays. UpFirst accepts only a JSON flag, so the number 1 does not
    // turn it on.
    QVERIFY(pin.fromJsonString(R"({"Num": 3.7, "Dis": -2.9, "UpFirst": 1})"));
    QCOMPARE(pin.Num, 3);
    QCOMPARE(pin.Dis, 64); // refused: a row's spacing must move on
    QCOMPARE(pin.UpFirst, false);
    // 1e20 does not fit an int, so the range has to be judged before any conversion. Num keeps the
    // 3 read just above rather than the default 1, and the flag in the same text is still taken.
    QVERIFY(pin.fromJsonString(R"({"Num": 1e20, "UpFirst": true})"));
    QCOMPARE(pin.Num, 3); // refused: no row holds that many
    QCOMPARE(pin.UpFirst, true);

    UConnectionInfo u;
    // cw, cn, HD and HC are float fields that hold whole numbers: 5.9 gives 5 and 8.99 gives 8,
    // cut and not rounded. W and dw keep their fraction.
    QVERIFY(u.fromJsonString(R"({"cw": 5.9, "cn": 9.5, "W": 40.5, "HD": 8.99, "HC": 33.2, "dw": 8.5})"));
    QCOMPARE(u.cw, 5.0f);
    QCOMPARE(u.cn, 9.0f);
    QCOMPARE(u.W, 40.5f);
    QCOMPARE(u.HD, 8.0f);
    QCOMPARE(u.HC, 33.0f);
    QCOMPARE(u.dw, 8.5f);
}

void TestConnectionInfo::jsonRoundTrip()
{
    // The values are picked for their spread, from 1e-7 to 9876.54, and because most have no exact
    // binary form. Each is still inside the range its key accepts, or it would be refused on
    // reading: OF may go down to zero, while a size such as C must be at least 0.005.
    TripleConnectionInfo written;
    written.A = 33.3f;
    written.D = 0.1f;
    written.H = 7;
    written.OF = 1e-7f;
    written.d1 = 9876.54f;
    written.d0 = 3;
    written.C = 0.01f;
    TripleConnectionInfo read;
    QVERIFY(read.fromJsonString(written.toJsonString()));
    QCOMPARE(read.A, written.A);
    QCOMPARE(read.D, written.D);
    QCOMPARE(read.H, written.H);
    QCOMPARE(read.OF, written.OF);
    QCOMPARE(read.d1, written.d1);
    QCOMPARE(read.d0, written.d0);
    QCOMPARE(read.C, written.C);
}

// Every kind's text, read by Python's json: tab-indented, every key with its value.
void TestConnectionInfo::jsonTextReadByPython()
{
    // UpFirst and Num are moved off their defaults so that the output shows a true flag and a
    // count other than 1.
    MovablePinInfo pin;
    pin.UpFirst = true;
    pin.Num = 3;
    // Each entry pairs the expected keys with the text of a record. The keys stand in Python's
    // sort order, where capitals come before small letters, which is why d follows UpFirst.
    const std::vector<std::pair<QString, std::string>> texts = {
        {"A C D H OF d0 d1", TripleConnectionInfo().toJsonString()},
        {"A C D H OF d0 d1", DoubleTripleConnectionInfo().toJsonString()},
        {"A C D H OF d", ComboConnectionInfo().toJsonString()},
        {"C Dis F K Num UpFirst d", pin.toJsonString()},
        {"C1 C2 D", WoodenTenonInfo().toJsonString()},
        {"A C D H HD OF d", LaMiLuoConnectionInfo().toJsonString()},
        {"HC HD OF W cn cw dn dw", UConnectionInfo().toJsonString()},
        {"C D HC HD ML OF SD SL SW", TConnectionInfo().toJsonString()},
    };
    // The texts travel as strings inside one JSON array, so their own tabs and line breaks arrive
    // unchanged and a single Python run covers all kinds.
    QJsonArray input;
    for (const auto &t : texts)
        input.append(QString::fromStdString(t.second));
    // The first and last line of each text are the braces, so the indent check covers only the
    // lines between them. Printing with %r keeps number types apart: a float appears as 34.0, an
    // integer as 64 and a flag as True.
    const char *script =
        "import sys, json\n"
        "for text in json.load(sys.stdin):\n"
        "    lines = text.split('\\n')\n"
        "    assert all(l.startswith('\\t') for l in lines[1:-1]), text\n"
        "    v = json.loads(text)\n"
        "    print(' '.join(sorted(v)) + ' | ' + ' '.join('%s=%r' % (k, v[k]) for k in sorted(v)))\n";
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", script}, QJsonDocument(input).toJson(), &out, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(out).trimmed().split('\n');
    // The number of lines is settled before the loop uses them by index, since Python prints
    // exactly one line per text.
    QCOMPARE(lines.size(), int(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        QCOMPARE(lines[int(i)].section(" | ", 0, 0), texts[i].first);
    QCOMPARE(lines[0].section(" | ", 1), QStringLiteral("A=34.0 C=11.0 D=15.0 H=13.0 OF=9.0 d0=10.0 d1=8.0"));
    // Dis and Num appear without a decimal point, so they were written as integers, while sizes
    // such as C=7.0 were written as floats.
    QCOMPARE(lines[3].section(" | ", 1), QStringLiteral("C=7.0 Dis=64 F=1.5 K=2.5 Num=3 UpFirst=True d=5.0"));
}

void TestConnectionInfo::xmlForm()
{
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = doc.NewElement("Kinds");
    doc.InsertEndChild(root);
    // The document owns the elements it creates, so nothing is freed here. A failing QVERIFY
    // leaves only the lambda, and the remaining kinds are still added.
    const auto add = [&](const char *name, const ConnectionInfo &info) {
        tinyxml2::XMLElement *e = doc.NewElement(name);
        root->InsertEndChild(e);
        QVERIFY(info.toXML(e));
    };
    MovablePinInfo pin;
    // 2.25 is exact in binary and has two decimals, so the expected text shows whether the
    // fraction is written in full.
    pin.K = 2.25f;
    add("Triple", TripleConnectionInfo());
    add("Combo", ComboConnectionInfo());
    add("Pin", pin);
    add("Tenon", WoodenTenonInfo());
    add("LaMiLuo", LaMiLuoConnectionInfo());
    add("U", UConnectionInfo());
    add("T", TConnectionInfo());
    // The parameters are printed in document order and their values as raw text. Unlike the sorted
    // JSON check, this also fixes the order of the parameters and the spelling, 34 and not 34.0.
    const char *script =
        "import sys, xml.etree.ElementTree as ET\n"
        "for kind in ET.fromstring(sys.stdin.read()):\n"
        "    print(kind.tag + ': ' + ' '.join(p.get('Abbreviation') + '=' + p.get('Value') for p in kind))\n";
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", script}, printed(doc), &out, &error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(out).trimmed().split('\n'),
             (QStringList{"Triple: A=34 D=15 H=13 OF=9 d1=8 d0=10 C=11", "Combo: A=10 D=20 H=13 OF=9 d=5 C=12",
                          "Pin: d=5 C=7 K=2.25 F=1.5 Dis=64 Num=1 UpFirst=false", "Tenon: D=8 C1=22 C2=9",
                          "LaMiLuo: A=8 D=6 H=6 OF=9 d=4 C=6 HD=130", "U: W=40 dw=8 dn=5 OF=9 HD=8 HC=33 cw=5 cn=9",
                          "T: SL=42 SW=10 SD=10 ML=22 HD=5 HC=3 D=5 C=3 OF=0"}));

    // Read back into changed records; the first of two equal abbreviations wins.
    tinyxml2::XMLDocument in;
    // One element serves two kinds of record below. fromXML picks the abbreviations its record
    // knows and passes over the others without a refusal, so Num means nothing to the triple
    // record and A nothing to the pin.
    QCOMPARE(in.Parse(R"(<Model><Parameter Abbreviation="A" Value="40"/><Parameter Abbreviation="A" Value="50"/>
        <Parameter Abbreviation="D" Value="x"/><Parameter Abbreviation="Num" Value="3.9"/>
        <Parameter Abbreviation="UpFirst" Value="true"/><Parameter Abbreviation="d" Value="4.5"/></Model>)"),
             tinyxml2::XML_SUCCESS);
    TripleConnectionInfo triple;
    QVERIFY(triple.fromXML(in.RootElement()));
    QCOMPARE(triple.A, 40.0f);
    QCOMPARE(triple.D, 15.0f); // not a number: refused, the default kept
    // The element has no Name, so the message begins with Model; recordRangeCheck sets a Name and
    // finds that in front instead. The second A appears nowhere, neither as a value nor as a
    // refusal.
    QCOMPARE(triple.refusedValues(), std::vector<std::string>{"Model: D = \"x\" 不可用（应在 0.005 与 10000 之间），保留原值"});
    QCOMPARE(triple.H, 13.0f);
    // The pin record takes Num 3.9 as 3, just as from JSON, and Dis, which the element does not
    // mention, stays at its default of 64.
    MovablePinInfo readPin;
    QVERIFY(readPin.fromXML(in.RootElement()));
    QCOMPARE(readPin.Num, 3);
    QCOMPARE(readPin.UpFirst, true);
    QCOMPARE(readPin.d, 4.5f);
    QCOMPARE(readPin.Dis, 64);
}

void TestConnectionInfo::matrices_data()
{
    // The expected matrices follow from the default sizes of each kind, so changing a default in a
    // record means changing the rows here too.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("thickness");
    QTest::addColumn<bool>("farSide");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<osg::Matrixd>("expected");
    const auto t = [](double x, double y, double z) { return osg::Matrixd::translate(x, y, z); };
    // A half turn about X keeps X and reverses Y and Z. osg multiplies row vectors from the left,
    // so half * t(...) turns first and then moves.
    const osg::Matrixd half = osg::Matrixd::rotate(osg::PI, osg::X_AXIS);
    // x is -A, that is -34, and z lies OF = 9 in from the chosen face: 18 - 9 = 9 on the far side
    // and 9 on the near side. At thickness 18 the two agree, so the rows with 25 are the ones that
    // tell the sides apart, with 16 far and 9 near.
    QTest::newRow("triple far") << "TripleConnection" << 18.0f << true << false << t(-34, 0, 9);
    QTest::newRow("triple far, 25") << "TripleConnection" << 25.0f << true << true << t(-34, 0, 16);
    QTest::newRow("triple near, 25") << "TripleConnection" << 25.0f << false << false << t(-34, 0, 9);
    QTest::newRow("double triple far, 25") << "DoubleTripleConnection" << 25.0f << true << false << t(-34, 0, 16);
    QTest::newRow("combo far, 25") << "ComboConnection" << 25.0f << true << false << t(-10, 0, 16);
    // The pin lies outside the panel by K = 2.5, at 18 + 2.5 = 20.5 on the far side and at -2.5 on
    // the near side. The x of -8.5 equals -(C + F), with 7 and 1.5.
    QTest::newRow("pin far") << "MovablePin" << 18.0f << true << false << t(-8.5, 0, 20.5);
    QTest::newRow("pin near") << "MovablePin" << 18.0f << false << true << t(-8.5, 0, -2.5);
    QTest::newRow("lamello far") << "LaMiLuoConnection" << 18.0f << true << false << t(-16, 0, 9);
    QTest::newRow("lamello near, 25") << "LaMiLuoConnection" << 25.0f << false << false << t(-16, 0, 9);
    // The tenon sits in the middle of the thickness, 25 / 2 = 12.5, so the side makes no
    // difference to it; x is -C1 = -22.
    QTest::newRow("tenon, flags ignored") << "WoodenTenon" << 25.0f << true << true << t(-22, 0, 12.5);
    // Far side and flip each add one half turn. Both together make a full turn, which leaves the
    // plain move to mid-thickness, 18 / 2 = 9.
    QTest::newRow("T far and flipped: turns cancel") << "TConnection" << 18.0f << true << true << t(0, 0, 9);
    QTest::newRow("T far") << "TConnection" << 18.0f << true << false << half * t(0, 0, 9);
    QTest::newRow("T flipped") << "TConnection" << 18.0f << false << true << half * t(0, 0, 9);
    // Thickness 16 makes mid-thickness 8, which cannot be mistaken for this kind's OF of 9. At 18
    // the two would coincide.
    QTest::newRow("U near") << "UConnection" << 16.0f << false << false << t(0, 0, 8);
    QTest::newRow("U far") << "UConnection" << 16.0f << true << false << half * t(0, 0, 8);
}

void TestConnectionInfo::matrices()
{
    QFETCH(QString, kind);
    QFETCH(float, thickness);
    QFETCH(bool, farSide);
    QFETCH(bool, flip);
    QFETCH(osg::Matrixd, expected);
    // The table holds the kind by name because that also reads well in a failure. _from_string
    // throws on an unknown name, so a misspelt row stops the test instead of passing.
    const auto info = ConnectionInfo::GetConnectionInfo(IronwareType::_from_string(kind.toUtf8().constData()));
    QVERIFY(info);
    const osg::Matrixd m = info->getMatrix(thickness, farSide, flip);
    QVERIFY(nearMatrix(m, expected));
    // The far-side turn takes the connector's +Z to the panel's -Z.
    if (kind == "TConnection" && farSide && !flip)
        QVERIFY((osg::Vec3d(0, 0, 1) * osg::Matrixd(m.getRotate()) - osg::Vec3d(0, 0, -1)).length() < 1e-6);
}

void TestConnectionInfo::recordsByKind()
{
    // Kinds without a dimension record give a null pointer, not an exception, so callers have to
    // test the result.
    QVERIFY(!ConnectionInfo::GetConnectionInfo(IronwareType::Hinge));
    QVERIFY(!ConnectionInfo::GetConnectionInfo(IronwareType::IronwareNull));
    const auto doubleTriple = ConnectionInfo::GetConnectionInfo(IronwareType::DoubleTripleConnection);
    // The double kind has the same keys and defaults as the triple one, so the values alone could
    // not tell them apart; only the cast shows that the right class was made. The pointer is
    // borrowed from doubleTriple, which must stay alive while dt is used.
    const auto *dt = dynamic_cast<const DoubleTripleConnectionInfo *>(doubleTriple.get());
    QVERIFY(dt);
    QCOMPARE(dt->A, 34.0f);
    QCOMPARE(dt->d0, 10.0f);
    ConfigInfo config;
    // ConfigInfo hands out the address of its own member, not a copy. Writing through the pointer
    // changes the config, and the pointer is good only as long as the config exists.
    QCOMPARE(config.getConnectionInfo(IronwareType::MovablePin), static_cast<ConnectionInfo *>(&config.movablePin));
    QCOMPARE(config.getConnectionInfo(IronwareType::DoubleTripleConnection),
             static_cast<ConnectionInfo *>(&config.doubleTriple));
    QVERIFY(!config.getConnectionInfo(IronwareType::DoorHandle));
    // The const reference selects the const overload, which must lead to the same member.
    const ConfigInfo &constant = config;
    QCOMPARE(constant.getConnectionInfo(IronwareType::TConnection), static_cast<const ConnectionInfo *>(&config.tConnection));
}

void TestConnectionInfo::rulesRead()
{
    // The root element's name does not matter, and a Model may be named by its kind or by its
    // Chinese name. Two parameters share Length 300: the later one replaces the earlier as a
    // whole, so its missing tenon, margins and Center come out as defaults instead of being
    // carried over.
    writeHoleSet(R"(<Other>
  <Model Name="TripleConnection"><Parameter Abbreviation="A" Value="40"/></Model>
  <Model Name="活动层板销"><Parameter Abbreviation="F" Value="2"/></Model>
  <LayoutSet isDefault="false" Plywood="0" direction="0" Dis="30">
    <Layout Type="cengban" Dis="25">
      <Parameter Length="600" ConnectionTypeStr="tconnection" ConnectionCount="2"/>
      <Parameter Length="300" ConnectionTypeStr="MovablePin" ConnectionCount="1" WoodenTenon="2" Margin="50" MarginEnd="60" Center="true"/>
      <Parameter Length="300" ConnectionTypeStr="WoodenTenon" ConnectionCount="4"/>
    </Layout>
    <Layout Type="beiban"/>
  </LayoutSet>
</Other>)");
    ConfigInfo info;
    // An entry the file does not mention, to show that reading adds to the layouts or replaces
    // them by Type and does not clear the map first.
    info.layouts["kept"] = {1, {{5, IronSetupRule()}}};
    QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
    QCOMPARE(info.triple.A, 40.0f);
    QCOMPARE(info.movablePin.F, 2.0f);
    QCOMPARE(info.combo.A, 10.0f);
    // The unary + brings the wrapped field and the bare enumerator to the same type, so that
    // QCOMPARE gets matching arguments.
    QCOMPARE(+info.configKind, +LayoutConfigKind::CupboardConfig);
    // Plywood holds the integral value of the kind: 0 here is TripleConnection, and other tests
    // use 3 for WoodenTenon and -1 for IronwareNull.
    QCOMPARE(+info.plywoodType, +IronwareType::TripleConnection);
    QCOMPARE(info.direction, false);
    QCOMPARE(info.distance, 30);
    // The three are kept, cengban and beiban.
    QCOMPARE(info.layouts.size(), size_t(3));
    QCOMPARE(info.layouts["kept"].first, 1);
    QCOMPARE(info.layouts["beiban"].first, 30); // the set's spacing
    QVERIFY(info.layouts["beiban"].second.empty());
    QCOMPARE(info.layouts["cengban"].first, 25);
    QVERIFY(sameRules(info.layouts["cengban"].second,
                      {{300, rule(IronwareType::WoodenTenon, 4, 0, 0, 0, false)},
                       {600, rule(IronwareType::TConnection, 2, 0, 0, 0, false)}}));

    // A set without layouts leaves them as they were.
    writeHoleSet(R"(<Setting><LayoutSet Dis="abc"/></Setting>)");
    // The set's own attributes do not carry over as the layouts do. With isDefault and direction
    // absent and Dis not a number, they return to DefaultConfig, true and 32, and not to the
    // CupboardConfig, false and 30 of the first read.
    QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
    QCOMPARE(info.layouts.size(), size_t(3));
    QCOMPARE(info.distance, 32);
    QCOMPARE(info.direction, true);
    QCOMPARE(+info.configKind, +LayoutConfigKind::DefaultConfig);
}

void TestConnectionInfo::ruleTypes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("notice");
    // ConnectionType has a numbering of its own: 1 is LaMiLuoConnection and 2 is TripleConnection,
    // although the integral value of TripleConnection is 0. It must not be cast to IronwareType.
    QTest::newRow("ConnectionType 1") << R"(ConnectionType="1")" << int(IronwareType::LaMiLuoConnection) << false;
    QTest::newRow("ConnectionType 2") << R"(ConnectionType="2")" << int(IronwareType::TripleConnection) << false;
    // The name decides over the number and is matched without regard to case.
    QTest::newRow("name wins over number") << R"(ConnectionType="1" ConnectionTypeStr="UCONNECTION")"
                                           << int(IronwareType::UConnection) << false;
    // An unknown name and no type at all both end as TripleConnection, but only the latter gives
    // the notice that neither attribute was found.
    QTest::newRow("unknown name") << R"(ConnectionTypeStr="nothing")" << int(IronwareType::TripleConnection) << false;
    QTest::newRow("neither") << "" << int(IronwareType::TripleConnection) << true;
}

void TestConnectionInfo::ruleTypes()
{
    QFETCH(QString, attributes);
    QFETCH(int, type);
    QFETCH(bool, notice);
    writeHoleSet(QString(R"(<Setting><LayoutSet><Layout Type="qitaban"><Parameter Length="600" %1/></Layout></LayoutSet></Setting>)")
                     .arg(attributes)
                     .toUtf8());
    // The catcher is opened at INFO because its level decides which notices it gets to see; the
    // default set in initTestCase would hide this one.
    velmor::test::CatchNotices notices(osg::INFO);
    ConfigInfo info;
    QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
    // at() throws when no rule of length 600 was read, whereas operator[] would insert an empty
    // one and hide the loss.
    QCOMPARE(info.getRules(PanelType::qitaban).at(600).connectionType._to_integral(), type);
    QCOMPARE(notices.catcher->text.contains("没有找到配置项ConnectionType或ConnectionTypeStr"), notice);
}

// Every value set here differs from its default, so a field that is not written or not read comes
// back visibly wrong.
void TestConnectionInfo::rulesSaveAndReadAgain()
{
    ConfigInfo info;
    info.triple.A = 36;
    info.movablePin.Num = 2;
    info.movablePin.UpFirst = true;
    info.tConnection.OF = 1.5f;
    info.uConnection.W = 42.5f;
    info.plywoodType = IronwareType::WoodenTenon;
    info.distance = 28;
    info.direction = false;
    // The file records only whether the set is the default one, through isDefault, so every other
    // kind of config comes back as CupboardConfig.
    info.configKind = LayoutConfigKind::DrawerConfig;
    info.doubleTriple.A = 99; // has no Model: not written
    // The rule of length 0 is not expected back, since a length has to be at least 1. Its fields
    // are all 9 so that it could not be mistaken for another rule.
    info.layouts["cengban"] = {25, {{0, rule(IronwareType::TripleConnection, 9, 9, 9, 9, true)},
                                    {600, rule(IronwareType::MovablePin, 2, 1, 40, 50, true)},
                                    {1200, rule(IronwareType::TripleConnection, 3, 0, 0, 0, false)}}};
    // A layout without a name is dropped too, which leaves two of the three entries set here.
    info.layouts[""] = {1, {{600, IronSetupRule()}}};
    info.layouts["DefaultConfig"] = {32, {{300, rule(IronwareType::UConnection, 1, 0, 10, 10, false)}}};
    QVERIFY(ConfigInfo::SaveConfigInfo(info, "config/saved.xml"));

    ConfigInfo back;
    QVERIFY(ConfigInfo::ReadConfigInfo(back, "config/saved.xml"));
    QCOMPARE(back.triple.A, 36.0f);
    QCOMPARE(back.movablePin.Num, 2);
    QCOMPARE(back.movablePin.UpFirst, true);
    QCOMPARE(back.tConnection.OF, 1.5f);
    QCOMPARE(back.uConnection.W, 42.5f);
    QCOMPARE(back.doubleTriple.A, 34.0f);
    QCOMPARE(+back.plywoodType, +IronwareType::WoodenTenon);
    QCOMPARE(back.distance, 28);
    QCOMPARE(back.direction, false);
    QCOMPARE(+back.configKind, +LayoutConfigKind::CupboardConfig); // DrawerConfig is not kept
    QCOMPARE(back.layouts.size(), size_t(2));
    // The length 0 rule is taken out of the original before comparing, because it does not survive
    // the save.
    info.layouts["cengban"].second.erase(0);
    QCOMPARE(back.layouts["cengban"].first, 25);
    QVERIFY(sameRules(back.layouts["cengban"].second, info.layouts["cengban"].second));
    QVERIFY(sameRules(back.layouts["DefaultConfig"].second, info.layouts["DefaultConfig"].second));

    // Saved again, the same bytes.
    QVERIFY(ConfigInfo::SaveConfigInfo(back, "config/again.xml"));
    back.configKind = LayoutConfigKind::CupboardConfig;
    // Equal bytes show more than a stable layout. The first file came from a config that still had
    // the length 0 rule, the unnamed layout and DrawerConfig, the second from one without them, so
    // these are already left out or flattened when saving, not only when reading.
    QCOMPARE(velmor::test::readFile(home("config/again.xml")), velmor::test::readFile(home("config/saved.xml")));
}

void TestConnectionInfo::savedFileReadByPython()
{
    ConfigInfo info;
    info.layouts["cengban"] = {25, {{600, rule(IronwareType::MovablePin, 2, 1, 40, 50, true)}}};
    QVERIFY(ConfigInfo::SaveConfigInfo(info, ""));
    // The file starts directly with the root element, with no byte order mark or XML declaration
    // before it.
    QVERIFY(velmor::test::readFile(home("config/holeset.xml")).startsWith("<Setting"));
    // The attributes are printed as lists of pairs, so their order in the file is checked along
    // with their values. With -c, Python puts the path into sys.argv[1].
    const char *script =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "print(root.tag, root.get('Name'))\n"
        "print(' '.join(c.tag for c in root))\n"
        "s = root.find('LayoutSet')\n"
        "print(list(s.attrib.items()))\n"
        "print(list(s.find('Layout').attrib.items()))\n"
        "print(list(s.find('Layout/Parameter').attrib.items()))\n"
        "print(' '.join(m.get('Name') for m in root.findall('Model')))\n"
        "print(' '.join(p.get('Abbreviation') for p in root.findall('Model')[2]))\n";
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", script, home("config/holeset.xml")}, {}, &out, &error), qPrintable(error));
    // The seven Models use Chinese names, and the double triple kind has none. Plywood -1 is
    // IronwareNull, the untouched default. The pin rule carries ConnectionType 2, which alone
    // would be read as TripleConnection, so ConnectionTypeStr is what preserves the kind. The last
    // line lists the third Model, the movable pin.
    QCOMPARE(QString::fromUtf8(out).trimmed().split('\n'),
             (QStringList{"Setting 孔位设置", "LayoutSet Model Model Model Model Model Model Model",
                          "[('isDefault', 'true'), ('Plywood', '-1'), ('direction', '1'), ('Dis', '32')]",
                          "[('Type', 'cengban'), ('Dis', '25')]",
                          "[('Length', '600'), ('ConnectionType', '2'), ('ConnectionTypeStr', 'MovablePin'), "
                          "('ConnectionCount', '2'), ('WoodenTenon', '1'), ('Margin', '40'), ('MarginEnd', '50'), "
                          "('Center', 'true')]",
                          "三合一连接件 二合一连接件 活动层板销 木榫 拉米诺连接件 U型连接件 隐形螺丝扣件",
                          "d C K F Dis Num UpFirst"}));
}

void TestConnectionInfo::chineseModelNames_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::newRow("UTF-8, as written here") << false;
    QTest::newRow("GBK, as earlier installs wrote") << true;
}

void TestConnectionInfo::chineseModelNames()
{
    QFETCH(bool, gbk);
    const std::string name = gbk ? osgUtilEx::UTF8_To_string("三合一连接件") : std::string("三合一连接件");
    // The name has six characters, 3 bytes each in UTF-8 and 2 each in GBK, hence 18 and 12.
    // Checking the size first makes sure the conversion really happened, otherwise the GBK row
    // would only repeat the UTF-8 one.
    QCOMPARE(name.size(), gbk ? size_t(12) : size_t(18));
    // The document is put together as bytes. Going through QString would decode the GBK name as
    // UTF-8 and spoil it.
    writeHoleSet(QByteArray("<Setting><Model Name=\"") + QByteArray::fromStdString(name)
                 + "\"><Parameter Abbreviation=\"A\" Value=\"44\"/></Model></Setting>");
    ConfigInfo info;
    QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
    QCOMPARE(info.triple.A, 44.0f);
    // The combo record at its default shows that the name was matched to one kind only.
    QCOMPARE(info.combo.A, 10.0f);
}

void TestConnectionInfo::rulesLookup()
{
    ConfigInfo info;
    // Each entry has one rule with a length of its own, so the first key tells which entry
    // answered: 300 for cengban, 100 for qitaban, 200 for DefaultConfig.
    info.layouts["qitaban"] = {32, {{100, rule(IronwareType::TripleConnection, 1, 0, 0, 0, true)}}};
    info.layouts["DefaultConfig"] = {32, {{200, rule(IronwareType::MovablePin, 1, 0, 0, 0, true)}}};
    info.layouts["cengban"] = {32, {{300, rule(IronwareType::WoodenTenon, 1, 0, 0, 0, true)}}};
    QCOMPARE(info.getRules(PanelType::cengban).begin()->first, 300);
    // A panel type without an entry falls back to qitaban, and once that is gone to the entry
    // named after configKind.
    QCOMPARE(info.getRules(PanelType::beiban).begin()->first, 100);
    info.layouts.erase("qitaban");
    QCOMPARE(info.getRules(PanelType::beiban).begin()->first, 200);
    QCOMPARE(info.getRules(PanelType::qitaban).begin()->first, 200);
    info.configKind = LayoutConfigKind::CupboardConfig; // "isDefault" false: nothing named so
    // When no step of the fallback finds an entry the answer is an empty rule set, not an error.
    QVERIFY(info.getRules(PanelType::beiban).empty());
    QCOMPARE(QString(ConfigInfo::holesetfile()), QStringLiteral("./config/holeset.xml"));
}

void TestConnectionInfo::badRuleFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("truncated") << QByteArray("<Setting><LayoutSet Dis=\"30\"><Layout");
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("empty") << QByteArray();
    // The word is a marker for the test body, which makes a folder of that name instead of writing
    // these bytes.
    QTest::newRow("a folder in its place") << QByteArray("dir");
    QTest::newRow("nested too deep") << QByteArray("<a>").repeated(3000);
}

void TestConnectionInfo::badRuleFiles()
{
    QFETCH(QByteArray, bytes);
    const QString path = home("config/bad.xml");
    QDir(velmor::baseFolder()).mkpath("config");
    // The row before may have left a file or a folder at this path. One of the two calls removes
    // it and the other finds nothing to do; without them, mkpath would fail over a file and the
    // write would fail over a folder.
    QDir(path).removeRecursively();
    QFile::remove(path);
    if (bytes == "dir")
        QVERIFY(QDir().mkpath(path));
    else
        writeHoleSet(bytes, "config/bad.xml");
    ConfigInfo info;
    // 7 is neither the default 32 nor the 30 in the truncated file, so both a reset and a
    // half-finished read would be noticed.
    info.distance = 7;
    QVERIFY(!ConfigInfo::ReadConfigInfo(info, "config/bad.xml"));
    QCOMPARE(info.distance, 7);
    QVERIFY(!ConfigInfo::ReadConfigInfo(info, "config/missing.xml"));
}

// A settings table with one number the rules cannot use: the value is refused with its key
// and value named, the record keeps its default, the rest of the file is read.
void TestConnectionInfo::unusableNumbersRefused_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("warning");
    // Each row fills either model or layout, never both, so exactly one value in the file is bad.
    // The warning is a fragment to be found in the notice, naming the file, the place, the key and
    // the value.
    QTest::newRow("cam diameter -15") << QByteArray(R"(<Model Name="TripleConnection"><Parameter Abbreviation="D" Value="-15"/></Model>)")
                                      << QByteArray() << "holeset.xml: TripleConnection: D = -15 不可用";
    // nan is quoted in the message like any text that is no number, whereas inf in the next row
    // counts as a number outside the range and stands without quotes.
    QTest::newRow("dowel depth nan") << QByteArray(R"(<Model Name="WoodenTenon"><Parameter Abbreviation="C1" Value="nan"/></Model>)")
                                     << QByteArray() << "holeset.xml: WoodenTenon: C1 = \"nan\" 不可用";
    QTest::newRow("pin clearance inf") << QByteArray(R"(<Model Name="MovablePin"><Parameter Abbreviation="F" Value="inf"/></Model>)")
                                       << QByteArray() << "holeset.xml: MovablePin: F = inf 不可用";
    QTest::newRow("pin count -3") << QByteArray(R"(<Model Name="MovablePin"><Parameter Abbreviation="Num" Value="-3"/></Model>)")
                                  << QByteArray() << "holeset.xml: MovablePin: Num = -3 不可用";
    QTest::newRow("pin spacing 0") << QByteArray(R"(<Model Name="MovablePin"><Parameter Abbreviation="Dis" Value="0"/></Model>)")
                                   << QByteArray() << "holeset.xml: MovablePin: Dis = 0 不可用";
    QTest::newRow("cam distance 40mm") << QByteArray(R"(<Model Name="TripleConnection"><Parameter Abbreviation="A" Value="40mm"/></Model>)")
                                       << QByteArray() << "holeset.xml: TripleConnection: A = \"40mm\" 不可用";
    QTest::newRow("grid 0") << QByteArray() << QByteArray(R"(<LayoutSet Dis="0"/>)") << "holeset.xml: LayoutSet Dis = 0 不可用";
    QTest::newRow("count -2") << QByteArray()
                              << QByteArray(R"(<LayoutSet><Layout Type="cengban"><Parameter Length="600" ConnectionCount="-2"/></Layout></LayoutSet>)")
                              << "holeset.xml: Layout cengban Length 600 ConnectionCount = -2 不可用";
    QTest::newRow("margin -200") << QByteArray()
                                 << QByteArray(R"(<LayoutSet><Layout Type="cengban"><Parameter Length="600" Margin="-200"/></Layout></LayoutSet>)")
                                 << "holeset.xml: Layout cengban Length 600 Margin = -200 不可用";
    QTest::newRow("length 0") << QByteArray()
                              << QByteArray(R"(<LayoutSet><Layout Type="cengban"><Parameter Length="0"/></Layout></LayoutSet>)")
                              << "holeset.xml: Layout cengban Length = 0 不可用";
}

void TestConnectionInfo::unusableNumbersRefused()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, layout);
    QFETCH(QString, warning);
    // The good combo value stands before the bad Model but after the layout, so a bad layout value
    // must not stop the read that follows it.
    writeHoleSet("<Setting>" + layout
                 + R"(<Model Name="ComboConnection"><Parameter Abbreviation="D" Value="25"/></Model>)" + model
                 + "</Setting>");
    ConfigInfo info;
    {
        // The catcher lives only for the read, so the count of one line covers that call alone.
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
        QCOMPARE(notices.catcher->lines.size(), 1);
        QVERIFY2(notices.catcher->lines.front().contains(warning), qPrintable(notices.catcher->lines.front()));
    }
    // Compares with a fresh config instead of written-out numbers. All the fields that some row
    // spoils are checked in every row, so a refusal that hits the wrong field shows as well.
    const ConfigInfo defaults;
    QCOMPARE(info.combo.D, 25.0f); // the good value beside it is read
    QCOMPARE(info.triple.D, defaults.triple.D);
    QCOMPARE(info.woodenTenon.C1, defaults.woodenTenon.C1);
    QCOMPARE(info.movablePin.F, defaults.movablePin.F);
    QCOMPARE(info.movablePin.Num, defaults.movablePin.Num);
    QCOMPARE(info.movablePin.Dis, defaults.movablePin.Dis);
    QCOMPARE(info.distance, defaults.distance);
    // Only the layout rows get any rules here. A bad Length drops its rule altogether, while a bad
    // count or margin leaves the rule with a usable default.
    for (const auto &[type, rules] : info.layouts) {
        for (const auto &[length, rule] : rules.second) {
            QVERIFY(length >= 1);
            QVERIFY(rule.connectionCount >= 0 && rule.margin >= 0);
        }
    }

}

// A design file's record (JSON) and the hole-set file's (XML) go through one check: the
// same value is refused by both, the field keeps its default and the record keeps why.
void TestConnectionInfo::recordRangeCheck_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("xml");
    // The message without its leading record name, or empty when the value is to be taken. %1
    // stands where the two formats quote their input differently.
    QTest::addColumn<QString>("refused");
    QTest::newRow("cam diameter -15") << "TripleConnection" << "D" << "-15" << "-15" << "D = -15 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("dowel depth -11") << "TripleConnection" << "C" << "-11" << "-11" << "C = -11 不可用（应在 0.005 与 10000 之间），保留原值";
    // The value is judged and reported as a double. As a float, whose limit is about 3.4e38, it
    // would already be infinity and the message could not name it.
    QTest::newRow("bolt 1e39, beyond a float") << "TripleConnection" << "d1" << "1e39" << "1e39" << "d1 = 1e+39 不可用（应在 0.005 与 10000 之间），保留原值";
    // A row whose value is taken must differ from the default, here 7.5 against 8, because the
    // test body tells the two cases apart by comparing with an untouched record.
    QTest::newRow("bolt 8 kept") << "TripleConnection" << "d1" << "7.5" << "7.5" << "";
    QTest::newRow("combo offset -9") << "ComboConnection" << "OF" << "-9" << "-9" << "OF = -9 不可用（应在 0 与 10000 之间），保留原值";
    QTest::newRow("pin count -3") << "MovablePin" << "Num" << "-3" << "-3" << "Num = -3 不可用（应在 0 与 1000 之间），保留原值";
    QTest::newRow("pin spacing 0") << "MovablePin" << "Dis" << "0" << "0" << "Dis = 0 不可用（应在 1 与 10000 之间），保留原值";
    QTest::newRow("U hole depth -33") << "UConnection" << "HC" << "-33" << "-33" << "HC = -33 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("T slot length -42") << "TConnection" << "SL" << "-42" << "-42" << "SL = -42 不可用（应在 0.005 与 10000 之间），保留原值";
    // No number where one is asked for: a text in JSON, an empty or wordy value in XML.
    QTest::newRow("cam depth as text") << "TripleConnection" << "H" << "\"13mm\"" << "" << "H = %1 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("tenon depth a list or a word") << "WoodenTenon" << "C1" << "[22]" << "deep" << "C1 = %1 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("lamello 1e308, beyond a float") << "LaMiLuoConnection" << "HD" << "1e308" << "1e308" << "HD = 1e+308 不可用（应在 0.005 与 10000 之间），保留原值";
    // A whole-number field accepts exponent notation: 1e3 is 1000 and within 1 to 10000.
    QTest::newRow("pin spacing 1e3 kept") << "MovablePin" << "Dis" << "1e3" << "1e3" << "";
    // Within [0, max] but drilling nothing, a hole listed as 0, or off every panel.
    QTest::newRow("cam distance 0") << "TripleConnection" << "A" << "0" << "0" << "A = 0 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("cam distance -0") << "TripleConnection" << "A" << "-0.0" << "-0.0" << "A = -0 不可用（应在 0.005 与 10000 之间），保留原值";
    // So small a double has only a few bits left. The nearest storable value is 2024 steps of
    // about 4.94e-324, which prints as 9.99989e-321 and not as the 1e-320 that was given.
    QTest::newRow("cam distance 1e-320") << "TripleConnection" << "A" << "1e-320" << "1e-320" << "A = 9.99989e-321 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("cam diameter 1e-45") << "TripleConnection" << "D" << "1e-45" << "1e-45" << "D = 1e-45 不可用（应在 0.005 与 10000 之间），保留原值";
    // The bound itself is taken, read as given: narrowed to a float first it fell below.
    QTest::newRow("cam diameter 0.005") << "TripleConnection" << "D" << "0.005" << "0.005" << "";
    // Stated as precisely as it was refused: six digits would give the bound itself.
    QTest::newRow("cam diameter 0.0049999999") << "TripleConnection" << "D" << "0.0049999999" << "0.0049999999" << "D = 0.0049999999 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("cam diameter 10000.0001") << "TripleConnection" << "D" << "10000.0001" << "10000.0001" << "D = 10000.0001 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("cam diameter 0.001") << "TripleConnection" << "D" << "0.001" << "0.001" << "D = 0.001 不可用（应在 0.005 与 10000 之间），保留原值";
    // 3e38 still fits a float, so it is the limit of 10000 that refuses it and not an overflow.
    QTest::newRow("cam depth 3e38") << "TripleConnection" << "H" << "3e38" << "3e38" << "H = 3e+38 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("dowel 0") << "TripleConnection" << "d0" << "0" << "0" << "d0 = 0 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("pin depth 0") << "MovablePin" << "C" << "0" << "0" << "C = 0 不可用（应在 0.005 与 10000 之间），保留原值";
    QTest::newRow("pin clearance 1e30") << "MovablePin" << "F" << "1e30" << "1e30" << "F = 1e+30 不可用（应在 0 与 10000 之间），保留原值";
    QTest::newRow("pin spacing 1e9") << "MovablePin" << "Dis" << "1e9" << "1e9" << "Dis = 1e+09 不可用（应在 1 与 10000 之间），保留原值";
    QTest::newRow("pin count 1e9") << "MovablePin" << "Num" << "1e9" << "1e9" << "Num = 1e+09 不可用（应在 0 与 1000 之间），保留原值";
    QTest::newRow("combo offset 0 kept") << "ComboConnection" << "OF" << "0" << "0" << "";
    QTest::newRow("T slot depth 12mm") << "TConnection" << "SD" << "\"12mm\"" << "12mm" << "SD = %1 不可用（应在 0.005 与 10000 之间），保留原值";
}

void TestConnectionInfo::recordRangeCheck()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, json);
    QFETCH(QString, xml);
    QFETCH(QString, refused);
    const IronwareType type = IronwareType::_from_string(kind.toLatin1().constData());
    const std::shared_ptr<ConnectionInfo> defaults = ConnectionInfo::GetConnectionInfo(type);
    const std::shared_ptr<ConnectionInfo> fromJson = ConnectionInfo::GetConnectionInfo(type);
    // The json column is pasted in as it stands, so it must be valid JSON on its own, including
    // the quotes around a text.
    QVERIFY(fromJson->fromJsonString(QString("{\"%1\": %2}").arg(key, json).toStdString()));
    tinyxml2::XMLDocument document;
    document.Parse(QString(R"(<Model Name="%1"><Parameter Abbreviation="%2" Value="%3"/></Model>)")
                       .arg(kind, key, xml).toUtf8().constData());
    const std::shared_ptr<ConnectionInfo> fromXml = ConnectionInfo::GetConnectionInfo(type);
    QVERIFY(fromXml->fromXML(document.RootElement()));

    const auto lines = [](const ConnectionInfo &info) {
        QStringList out;
        for (const std::string &line : info.refusedValues())
            out << QString::fromStdString(line);
        return out;
    };
    // A text that is no number is quoted as each record gives it (%1): a JSON text without
    // its quotes, a list as JSON, an XML value as it stands.
    const auto given = [&refused](QString text) {
        return refused.contains("%1") ? refused.arg('"' + text + '"') : refused;
    };
    const QString jsonText = json.startsWith('"') ? json.mid(1, json.size() - 2) : json;
    // A record read from JSON puts connectionInfo in front of its message, one read from XML the
    // Name of its Model, which here is the kind.
    const QStringList expected = refused.isEmpty() ? QStringList() : QStringList{"connectionInfo: " + given(jsonText)};
    QCOMPARE(lines(*fromJson), expected);
    QCOMPARE(lines(*fromXml), refused.isEmpty() ? QStringList() : QStringList{kind + ": " + given(xml)});
    // Both records read the same numbers: the default where refused.
    QCOMPARE(QString::fromStdString(fromXml->toJsonString()), QString::fromStdString(fromJson->toJsonString()));
    if (!refused.isEmpty())
        QCOMPARE(QString::fromStdString(fromJson->toJsonString()), QString::fromStdString(defaults->toJsonString()));
    else
        QVERIFY(fromJson->toJsonString() != defaults->toJsonString());
}

// Every number of every kind goes through the same check: what is no number in JSON is
// refused and told; in XML the value is read as a C-locale number (spaces around it and a
// leading + allowed), and a value that is not one number is refused ("12abc" as "abc").
void TestConnectionInfo::everyKeyOfEveryKind_data()
{
    QTest::addColumn<QString>("json"); // the member's JSON text, or empty for none
    // The values to be taken, 7, 12, 16 and 1000, are whole and lie between 1 and 1000. They
    // therefore suit every key at once: the pin count ends at 1000, the pin spacing starts at 1,
    // and fields that cut fractions leave them as they are.
    QTest::addColumn<QString>("xml"); // the XML Value, or "-" for no attribute
    QTest::addColumn<bool>("jsonRefused");
    QTest::addColumn<double>("xmlValue"); // NaN: refused, the default kept
    const double refused = std::nan("");
    QTest::newRow("empty") << "\"\"" << "" << true << refused;
    QTest::newRow("spaced 12") << "\" 12 \"" << "  7 " << true << 7.0;
    QTest::newRow("12abc") << "\"12abc\"" << "12abc" << true << refused;
    QTest::newRow("flag") << "true" << "true" << true << refused;
    // A Parameter without a Value counts as refused, not as absent.
    QTest::newRow("list") << "[]" << "-" << true << refused;
    // A hexadecimal value is accepted on the XML side, so 0x10 is 16.
    QTest::newRow("object") << "{}" << "0x10" << true << 16.0;
    QTest::newRow("1e3 as text") << "\"1e3\"" << "1e3" << true << 1000.0;
    QTest::newRow("full-width 12") << "\"１２\"" << "１２" << true << refused;
    // JSON null is the one input in this table that leaves the default without a message.
    QTest::newRow("null keeps the default silently") << "null" << "+12" << false << 12.0;
    QTest::newRow("nan word") << "\"nan\"" << "nan" << true << refused;
    QTest::newRow("infinity word") << "\"-inf\"" << "-infinity" << true << refused;
}

void TestConnectionInfo::everyKeyOfEveryKind()
{
    QFETCH(QString, json);
    QFETCH(QString, xml);
    QFETCH(bool, jsonRefused);
    QFETCH(double, xmlValue);
    int keys = 0;
    // Kinds and keys are taken from the code under test and not from a list, so a new kind or
    // number is covered as soon as it has a default record. The rows must then suit its range too.
    for (const IronwareType type : IronwareType::_values()) {
        const std::shared_ptr<ConnectionInfo> defaults = ConnectionInfo::GetConnectionInfo(type);
        if (!defaults)
            continue;
        Json::Value defaultRecord;
        QVERIFY(defaults->toJson(defaultRecord));
        for (const std::string &key : defaultRecord.getMemberNames()) {
            // Flags such as UpFirst follow other rules and are skipped.
            if (!defaultRecord[key].isNumeric() || defaultRecord[key].isBool())
                continue;
            ++keys;
            const QString where = QString("%1 %2").arg(type._to_string(), QString::fromStdString(key));
            // Every key gets a fresh record, so a refusal found here can only come from that key.
            const std::shared_ptr<ConnectionInfo> fromJson = ConnectionInfo::GetConnectionInfo(type);
            QVERIFY2(fromJson->fromJsonString("{\"" + key + "\": " + json.toStdString() + "}"), qPrintable(where));
            QCOMPARE(fromJson->refusedValues().size(), size_t(jsonRefused ? 1 : 0));
            // Whether the JSON value was refused or null, no row of this table may change the
            // record.
            QCOMPARE(fromJson->toJsonString(), defaults->toJsonString());
            // jsoncpp reads a leading + as a sign, as the XML side does: 12, taken without a word.
            const std::shared_ptr<ConnectionInfo> signed12 = ConnectionInfo::GetConnectionInfo(type);
            QVERIFY(signed12->fromJsonString("{\"" + key + "\": +12}"));
            QVERIFY(signed12->refusedValues().empty());
            Json::Value plus;
            QVERIFY(signed12->toJson(plus));
            QCOMPARE(plus[key].asDouble(), 12.0);

            tinyxml2::XMLDocument document;
            const QString value = xml == "-" ? QString() : QString(" Value=\"%1\"").arg(xml);
            document.Parse(QString(R"(<Model Name="M"><Parameter Abbreviation="%1"%2/></Model>)")
                               .arg(QString::fromStdString(key), value).toUtf8().constData());
            const std::shared_ptr<ConnectionInfo> fromXml = ConnectionInfo::GetConnectionInfo(type);
            QVERIFY(fromXml->fromXML(document.RootElement()));
            Json::Value read;
            QVERIFY(fromXml->toJson(read));
            // NaN is unequal even to itself, so the marker for a refusal has to be found with
            // isnan and not by comparison.
            if (std::isnan(xmlValue)) {
                QVERIFY2(fromXml->refusedValues().size() == 1, qPrintable(where));
                QCOMPARE(fromXml->toJsonString(), defaults->toJsonString());
            } else {
                QVERIFY2(fromXml->refusedValues().empty(), qPrintable(where));
                QVERIFY2(read[key].asDouble() == xmlValue, qPrintable(where + " " + QString::number(read[key].asDouble())));
            }
        }
    }
    // Guards against a loop that passes because it checked nothing. The key lists in
    // jsonTextReadByPython add up to 53 numbers, so the bound leaves some room.
    QVERIFY(keys > 40);
}

// Counts and lengths are read as numbers in the C locale, not cut at the first character
// that is no digit: "1e3" is 1000, and "600.5" is no count, refused with a warning.
void TestConnectionInfo::wholeNumbersInRules_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("rule"); // "<length> <count> <margin>", or "-" for none
    QTest::addColumn<QString>("warning");
    QTest::newRow("plain") << R"(Length="600" ConnectionCount="3" Margin="50")" << "600 3 50" << "";
    QTest::newRow("1e3 long") << R"(Length="1e3" ConnectionCount="3")" << "1000 3 0" << "";
    QTest::newRow("600.0 is whole") << R"(Length="600.0" ConnectionCount="2")" << "600 2 0" << "";
    // A bad count costs only the count: the rule stays, with the default 0.
    QTest::newRow("count 2.7 refused") << R"(Length="600" ConnectionCount="2.7")" << "600 0 0"
                                       << "Parameter ConnectionCount = \"2.7\" 不是整数，保留原值";
    QTest::newRow("margin 1e3") << R"(Length="600" Margin="1e3")" << "600 0 1000" << "";
    // The length is the key under which a rule is stored, so without a usable one the whole rule
    // is skipped.
    QTest::newRow("length 600.5 refused") << R"(Length="600.5" ConnectionCount="2")" << "-"
                                          << "Parameter Length = \"600.5\" 不是整数，跳过此项";
    // 1e10 is whole but does not fit an int, and it gets the same message as a fraction.
    QTest::newRow("count 1e10 refused") << R"(Length="600" ConnectionCount="1e10")" << "600 0 0"
                                        << "Parameter ConnectionCount = \"1e10\" 不是整数，保留原值";
}

void TestConnectionInfo::wholeNumbersInRules()
{
    QFETCH(QString, attributes);
    QFETCH(QString, rule);
    QFETCH(QString, warning);
    writeHoleSet(QString(R"(<Setting><LayoutSet Dis="32"><Layout Type="cengban"><Parameter %1/></Layout></LayoutSet></Setting>)")
                     .arg(attributes)
                     .toUtf8());
    ConfigInfo info;
    QStringList lines;
    {
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
        // The lines are copied out because the catcher ends with this block.
        lines = notices.catcher->lines;
    }
    // Only the first notice is compared, and more may follow; a row without a warning must produce
    // none at all.
    QVERIFY2(warning.isEmpty() ? lines.isEmpty() : lines.size() >= 1 && lines.front().contains(warning),
             qPrintable(lines.join('\n')));
    // operator[] adds an empty entry if the layout was not stored, so the row that expects no rule
    // works in either case.
    const auto &rules = info.layouts["cengban"].second;
    if (rule == "-") {
        QVERIFY(rules.empty());
        return;
    }
    QCOMPARE(int(rules.size()), 1);
    const auto &[length, found] = *rules.begin();
    QCOMPARE(QString("%1 %2 %3").arg(length).arg(found.connectionCount).arg(found.margin), rule);
}

// A "Plywood" that names no joint kind is refused and told; the kind stays as it was and
// the rest of the file is read.
void TestConnectionInfo::badPlywoodKeepsModels_data()
{
    QTest::addColumn<QByteArray>("plywood");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("warning");
    QTest::newRow("99") << QByteArray("99") << int(IronwareType::IronwareNull)
                        << "holeset.xml: LayoutSet Plywood = 99 不可用（不是 IronwareType 的值），保留原值";
    // Negative values are not refused as such, since -1 is IronwareNull; -5 is refused because no
    // kind has that value.
    QTest::newRow("-5") << QByteArray("-5") << int(IronwareType::IronwareNull)
                        << "holeset.xml: LayoutSet Plywood = -5 不可用（不是 IronwareType 的值），保留原值";
    QTest::newRow("text") << QByteArray("dowel") << int(IronwareType::IronwareNull)
                          << "holeset.xml: LayoutSet Plywood = \"dowel\" 不是整数，保留原值";
    // 3 is the one usable value here, and it shows that a good Plywood does change the kind.
    QTest::newRow("3 kept") << QByteArray("3") << int(IronwareType::WoodenTenon) << "";
}

void TestConnectionInfo::badPlywoodKeepsModels()
{
    QFETCH(QByteArray, plywood);
    QFETCH(int, kind);
    QFETCH(QString, warning);
    // The bad Plywood sits between a Model and the rest of the set, so the checks below can tell
    // whether reading went on both for the later attributes and for the nested layout.
    writeHoleSet(R"(<Setting><Model Name="WoodenTenon"><Parameter Abbreviation="C1" Value="25"/></Model>
        <LayoutSet isDefault="false" Plywood=")" + plywood + R"(" direction="0" Dis="30">
        <Layout Type="cengban" Dis="40"><Parameter Length="600" ConnectionCount="3"/></Layout></LayoutSet></Setting>)");
    ConfigInfo info;
    {
        velmor::test::CatchNotices notices(osg::WARN);
        QVERIFY(ConfigInfo::ReadConfigInfo(info, ""));
        QCOMPARE(notices.catcher->lines.size(), warning.isEmpty() ? 0 : 1);
        // The notice holds the full path, which varies with the base folder. The slash makes the
        // comparison start at the file name, and everything after it must match exactly.
        QVERIFY2(warning.isEmpty() || notices.catcher->lines.front().endsWith("/" + warning),
                 qPrintable(notices.catcher->lines.join('\n')));
    }
    QCOMPARE(info.plywoodType._to_integral(), kind);
    QCOMPARE(info.woodenTenon.C1, 25.0f);
    QCOMPARE(+info.configKind, +LayoutConfigKind::CupboardConfig);
    QVERIFY(!info.direction);
    QCOMPARE(info.distance, 30);
    QCOMPARE(info.getRules(PanelType::cengban).at(600).connectionCount, 3);
}

void TestConnectionInfo::failedSave()
{
    // A file saved beforehand serves as a witness: the failed saves that follow must not touch it.
    QVERIFY(ConfigInfo::SaveConfigInfo(ConfigInfo(), "config/kept.xml"));
    const QByteArray before = velmor::test::readFile(home("config/kept.xml"));
    // A folder in the place of the target makes the save fail, whatever rights the user has.
    QVERIFY(QDir().mkpath(home("config/folder.xml")));
    {
        velmor::test::CatchNotices notices;
        QVERIFY(!ConfigInfo::SaveConfigInfo(ConfigInfo(), "config/folder.xml"));
        QVERIFY(notices.catcher->text.contains("config/folder.xml"));
    }
    // The folder must still be there, so a save may not clear away what stands at its target.
    QVERIFY(QFileInfo(home("config/folder.xml")).isDir());
    // The parent folder config/none does not exist. The save reports failure and does not create
    // it.
    QVERIFY(!ConfigInfo::SaveConfigInfo(ConfigInfo(), "config/none/x.xml"));
    QCOMPARE(velmor::test::readFile(home("config/kept.xml")), before);
}

void TestConnectionInfo::connectorStyles()
{
    // Types without a style of their own, unknown among them, get AllSides; the five types in the
    // loop below are fixed on the left and right only.
    QCOMPARE(+GetConnectIronwareStyle(PanelType::unknown), +ConnectIronwareStyle::AllSides);
    QCOMPARE(+GetConnectIronwareStyle(PanelType::beiban), +ConnectIronwareStyle::AllSides);
    for (PanelType t : {PanelType::zuoceban, PanelType::youceban, PanelType::dingban, PanelType::diban, PanelType::cengban})
        QCOMPARE(+GetConnectIronwareStyle(t), +ConnectIronwareStyle::LeftRight);
    QCOMPARE(toChs(ConnectIronwareStyle(ConnectIronwareStyle::LeftRight)), std::string("左右安装"));
    QCOMPARE(toChs(ConnectIronwareStyle(ConnectIronwareStyle::Empty)), std::string("不安装"));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestConnectionInfo)
#include "tst_connectioninfo.moc"
