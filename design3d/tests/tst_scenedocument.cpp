/*
 * Drives the design reader and writer through files and in-memory XML, comparing scenes as lists
 * of text lines and documents as compact strings. Each slot ending in _data fills the rows for the
 * slot of the same name, which Qt Test then runs once per row. Most cases write a file under the
 * base folder, load it back and compare descriptions; the failure cases also compare the bytes on
 * disk before and after. File names are reused between rows, so a slot writes its file before it
 * relies on the contents.
 */
#include "DesignFixture.h"
#include "NotifyCapture.h"
#include "UnitTestKinds.h"

#include "io/SceneDocument.h"
#include "io/SceneDocument_p.h"
#include "io/UnitFactories.h"

#include "common/BaseFolder.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/DamagedUtf8.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/PythonRun.h"

#include <osg/Geode>
#include <osg/MatrixTransform>

#include <QTextCodec>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using velmor::test::describeScene;
using velmor::test::readFile;
using velmor::test::writeFile;

using SceneMaker = std::function<osg::ref_ptr<osg::Node>()>;
// QTest columns hold their values as QVariant, which needs the type declared as a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(SceneMaker)

namespace {

// Elements as tag[attributes]{children}, top-level elements separated by " ; ".
QString shape(const tinyxml2::XMLElement *e)
{
    // Works depth first: <Model Name="a"><Property/></Model> becomes Model[Name=a]{Property}. The
    // loops walk attributes and child elements, so text nodes and XML comments leave no trace in
    // the result.
    QString text = QString::fromUtf8(e->Name());
    QStringList attributes;
    // Attributes are taken in document order and not sorted here, so a comparison with this string
    // also pins the order in which the writer puts them.
    for (const tinyxml2::XMLAttribute *a = e->FirstAttribute(); a; a = a->Next())
        attributes << QString::fromUtf8(a->Name()) + "=" + QString::fromUtf8(a->Value());
    if (!attributes.isEmpty())
        text += "[" + attributes.join(',') + "]";
    QStringList children;
    for (const tinyxml2::XMLElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        children << shape(c);
    if (!children.isEmpty())
        text += "{" + children.join(' ') + "}";
    return text;
}

// The XML declaration is not an element and is passed over here, which is why documentShapes
// checks for it separately.
QString shape(const tinyxml2::XMLDocument &document)
{
    QStringList top;
    for (const tinyxml2::XMLElement *e = document.FirstChildElement(); e; e = e->NextSiblingElement())
        top << shape(e);
    return top.join(" ; ");
}

// A unit with a name and an emptied property table, so that expected strings need list no
// properties. The Condition=1 seen in those strings is not set here; it comes with the parameter
// data.
osg::ref_ptr<Model> bareModel(const std::string &name)
{
    osg::ref_ptr<Model> m = new Model;
    m->getorCreateParamData()->setName(name);
    m->getParamData()->getPropertyMap().clear();
    return m;
}

// Keeps the tests' files in the application's base folder. A caller that reuses a name overwrites
// the earlier file.
QString home(const QString &name)
{
    return velmor::baseFolder() + "/" + name;
}

} // namespace

class TestSceneDocument : public QObject
{
    Q_OBJECT

private slots:
    // Numbers in files never follow the user's locale: every test runs under a comma one.
    void initTestCase() { m_comma = std::make_unique<velmor::test::CommaLocale>(); }
    // Ends the locale object here, at the close of the run, rather than whenever the test object
    // is destroyed.
    void cleanupTestCase() { m_comma.reset(); }
    void fixtureRoundTrip();
    void documentShapes_data();
    void documentShapes();
    void loadDocuments_data();
    void loadDocuments();
    void brokenFiles_data();
    void brokenFiles();
    void failedSaves();
    void olderEncodings();
    void damagedUtf8_data();
    void damagedUtf8();
    void byteOrderMarkAgainstDeclaration_data();
    void byteOrderMarkAgainstDeclaration();
    void savesOnlyWhatOpens();

private:
    std::unique_ptr<velmor::test::CommaLocale> m_comma;
};

void TestSceneDocument::fixtureRoundTrip()
{
    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign();
    // The scene is flattened to text before saving, so the later comparison does not depend on the
    // two trees sharing any node.
    const QStringList before = describeScene(design.get());
    // These three checks guard the test itself: if the fixture lost its conditional sub data, its
    // dimension or its hidden panel, the round trip would still compare equal while covering less.
    QVERIFY(before.join('\n').contains("sub data Panel [Condition=dw>900,Name=暗板]"));
    QVERIFY(before.join('\n').contains("dimension 组宽"));
    QVERIFY(before.join('\n').contains("data Panel [Condition=1,Name=隐藏板]"));

    // The file name is Chinese on purpose: the path goes in as UTF-8 bytes and readFile must then
    // find the file under the same name.
    const QString path = home("一号设计.xml");
    QVERIFY(SceneDocument::save(design.get(), path.toUtf8().constData()));
    const QByteArray saved = readFile(path);
    // Pins the layout as bytes: the declaration on its own line, then the group, then children
    // indented by four spaces.
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Group Name=\"客厅设计\">\n    <Cupboard "));

    osg::ref_ptr<osg::Node> loaded = SceneDocument::load(path.toUtf8().constData());
    QVERIFY(loaded);
    QCOMPARE(loaded->referenceCount(), 1); // the caller's reference only
    // A parent left over would mean the node still hangs in some group used while reading.
    QCOMPARE(loaded->getNumParents(), 0u);
    const QStringList after = describeScene(loaded.get());
    // Prints each differing line before the comparison below ends the test. value(i) gives an
    // empty string past the end, so lists of unequal length can be walked to the longer one's end.
    if (after != before) {
        for (int i = 0; i < std::max(before.size(), after.size()); ++i)
            if (before.value(i) != after.value(i))
                qWarning().noquote() << i << before.value(i) << "|" << after.value(i);
    }
    QCOMPARE(after, before);

    // Save, load, save gives the same bytes: tables are written in key order.
    QVERIFY(SceneDocument::save(loaded.get(), path.toUtf8().constData()));
    QCOMPARE(readFile(path), saved);

    // An independent reader sees the element order of the format (the file has two
    // top-level elements, so it is read wrapped).
    const char *program = R"(
import sys, re, xml.etree.ElementTree as ET
text = sys.stdin.buffer.read().decode('utf-8')
text = re.sub(r'^<\?xml[^>]*\?>', '', text)
doc = ET.fromstring('<doc>' + text + '</doc>')
top = [e.tag for e in doc]
cab = doc[0][0]
print(' '.join(top), doc[1].get('version'))
print(cab.tag, cab.get('Name'), ' '.join(c.tag for c in cab))
pl = cab.find('ParameterList')
print(pl.get('Name'), ' '.join(c.tag + '=' + c.get('Value') for c in pl))
print(' '.join(c.tag for c in cab.find('Property')))
drawer = cab.find('Drawer')
print(' '.join(c.tag for c in drawer), ' '.join(p.get('Name') + ':' + p.get('Condition') for p in drawer.findall('Panel')))
group = cab.find('UnitGroup')
print(' '.join(c.tag for c in group), group.find('FreeEditDimension').get('pos2'))
)";
    QByteArray out;
    QString error;
    // The saved bytes go to the script's standard input, and its error text becomes the failure
    // message. Parsing with Python keeps a mistake shared by this program's writer and reader from
    // cancelling itself out.
    QVERIFY2(velmor::test::runPython({"-c", program}, saved, &out, &error), qPrintable(error));
    // Drops the empty piece after the last newline. The checks below use value(), so a missing
    // line shows up as a failed comparison with an empty string, not as an access out of range.
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("Group VersionInfo 1"));
    // Order matters here: Property and ParameterList come before the child units, and the free
    // dimensions come last.
    QCOMPARE(lines.value(1), QStringLiteral("Cupboard 柜1 Property ParameterList Panel Panel Panel Panel Panel DoorGroup "
                                            "Drawer VHoldProduce ConnectIronware Panel UnitGroup "
                                            "FreeEditDimension FreeEditDimension"));
    QCOMPARE(lines.value(2), QStringLiteral("参数列表 W=600 D=400 H=720 CT=18"));
    QCOMPARE(lines.value(3), QStringLiteral("baseMaterial"));
    // The second panel's condition is written as the expression dw>900, not as a result worked out
    // at save time; the same text appears in the fixture's description.
    QCOMPARE(lines.value(4), QStringLiteral("Property ParameterList Panel Panel 抽屉面板:1 暗板:dw>900"));
    QCOMPARE(lines.value(5), QStringLiteral("Property ParameterList Panel FreeEditDimension 300 0 0"));
}

void TestSceneDocument::documentShapes_data()
{
    // The column holds a function rather than a node, so each scene is built when its row runs and
    // not while the table is being filled.
    QTest::addColumn<SceneMaker>("scene");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("loaded");

    // Follows the scene element in rows that have one. Rows whose root is not written expect
    // VersionInfo alone, without the separator.
    const QString version = " ; VersionInfo[version=1]";
    QTest::newRow("empty plain group stays as the scene element")
        << SceneMaker([] {
               osg::ref_ptr<osg::Group> g = new osg::Group;
               g->setName("空");
               return osg::ref_ptr<osg::Node>(g);
           })
        << "Group[Name=空]" + version << QStringList({"Group 空"});
    // Both inner groups vanish, the one holding just geometry and the empty one, while the root
    // stays although nothing is left inside it.
    QTest::newRow("unnamed group, nested group of geometry dropped")
        << SceneMaker([] {
               osg::ref_ptr<osg::Group> g = new osg::Group;
               osg::ref_ptr<osg::Group> inner = new osg::Group;
               inner->addChild(new osg::Geode);
               g->addChild(inner.get());
               g->addChild(new osg::Group);
               return osg::ref_ptr<osg::Node>(g);
           })
        << "Group[Name=]" + version << QStringList({"Group "});
    // Saving still succeeds when the root yields no element: the document then holds just the
    // version, and loading it gives null.
    QTest::newRow("geometry node") << SceneMaker([] { return osg::ref_ptr<osg::Node>(new osg::Geode); })
                                   << "VersionInfo[version=1]" << QStringList();
    // A MatrixTransform is an osg::Group by inheritance, yet it is not written as a plain group,
    // and the unit below it is not written either.
    QTest::newRow("group of another class, with a unit inside")
        << SceneMaker([] {
               osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
               t->addChild(bareModel("m").get());
               return osg::ref_ptr<osg::Node>(t);
           })
        << "VersionInfo[version=1]" << QStringList();
    QTest::newRow("unit without data")
        << SceneMaker([] {
               osg::ref_ptr<Model> m = new Model;
               m->setParamData(nullptr);
               return osg::ref_ptr<osg::Node>(m);
           })
        << "VersionInfo[version=1]" << QStringList();
    // An empty property table still gives a Property element, so the expected shape has {Property}
    // and not a bare Model.
    QTest::newRow("unit with empty property table")
        << SceneMaker([] { return osg::ref_ptr<osg::Node>(bareModel("空模型")); })
        << "Model[Condition=1,Name=空模型]{Property}" + version << QStringList({"Model", "  data Model [Condition=1,Name=空模型] {}"});
    // Zeta is set before Alpha, and 宽 before Height, but both come out sorted; in UTF-8 the
    // Chinese key sorts after the Latin one. No ParameterList element is expected when the list is
    // empty.
    QTest::newRow("cabinet with empty parameter list, attributes in key order")
        << SceneMaker([] {
               osg::ref_ptr<UnitGroup> u = new UnitGroup;
               ExpressionData *d = u->getorCreateParamData();
               d->setName("组");
               d->setAttribute("Zeta", "z");
               d->setAttribute("Alpha", "a");
               d->setProperty("宽", std::string("1"));
               d->setProperty("Height", std::string("2"));
               return osg::ref_ptr<osg::Node>(u);
           })
        << "UnitGroup[Alpha=a,Condition=1,Name=组,Zeta=z]{Property{Height[Value=2] 宽[Value=1]}}" + version
        << QStringList({"UnitGroup", "  data UnitGroup [Alpha=a,Condition=1,Name=组,Zeta=z] {Height=2,宽=1}"});
    // The hidden dimension, with node mask 0, is not written, and the outer cabinet does not
    // repeat the inner one's dimension. The document string is what pins the number format: 1e6
    // becomes 1e+06 and 0.000125 keeps its digits, whereas the loaded description rounds that
    // value to 0.000.
    QTest::newRow("plain group between units is kept, free dimension of the nested cabinet written once")
        << SceneMaker([] {
               osg::ref_ptr<osg::Group> g = new osg::Group;
               g->setName("g");
               osg::ref_ptr<UnitGroup> outer = new UnitGroup;
               outer->getorCreateParamData()->getPropertyMap().clear();
               osg::ref_ptr<UnitGroup> inner = new UnitGroup;
               inner->getorCreateParamData()->getPropertyMap().clear();
               inner->addChild(velmor::test::freeDimension("d", {}, osg::Vec3f(1e6f, 0.000125f, -18.5f), {}).get());
               osg::ref_ptr<dimension::FreeEditDimension> hidden = velmor::test::freeDimension("h", {}, {}, {});
               hidden->setNodeMask(0);
               inner->addChild(hidden.get());
               osg::ref_ptr<osg::Group> plain = new osg::Group;
               plain->setName("p");
               plain->addChild(inner.get());
               outer->addChild(plain.get());
               g->addChild(outer.get());
               return osg::ref_ptr<osg::Node>(g);
           })
        << "Group[Name=g]{UnitGroup[Condition=1]{Property Group[Name=p]{UnitGroup[Condition=1]{Property "
           "FreeEditDimension[text=d,pos1=0 0 0,pos2=1e+06 0.000125 -18.5,offset=0 0 0]}}}}" + version
        << QStringList({"Group g", "  UnitGroup", "    data UnitGroup [Condition=1] {}", "    Group p",
                        "      UnitGroup", "        data UnitGroup [Condition=1] {}",
                        "        dimension d | 0.000 0.000 0.000 | 1000000.000 0.000 -18.500 | 0.000 0.000 0.000"});
}

void TestSceneDocument::documentShapes()
{
    QFETCH(SceneMaker, scene);
    QFETCH(QString, document);
    QFETCH(QStringList, loaded);

    osg::ref_ptr<osg::Node> node = scene();
    tinyxml2::XMLDocument out(true, tinyxml2::PRESERVE_WHITESPACE);
    QVERIFY(SceneDocument::save(node.get(), out));
    // shape() leaves the declaration out, so its presence as the first node is checked here.
    QVERIFY(out.FirstChild() && out.FirstChild()->ToDeclaration());
    QCOMPARE(shape(out), document);

    const QString path = home("shape.xml");
    QVERIFY(SceneDocument::save(node.get(), path.toUtf8().constData()));
    osg::ref_ptr<osg::Node> back = SceneDocument::load(path.toUtf8().constData());
    QCOMPARE(describeScene(back.get()), loaded);
    // Ties the two outcomes together: a row with an empty list expects a null node, and any other
    // row expects a real one.
    QCOMPARE(back.valid(), !loaded.isEmpty());
}

void TestSceneDocument::loadDocuments_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("loaded");

    // The version element need not come last; the reader passes over it and takes the unit that
    // follows.
    QTest::newRow("version first, then a unit")
        << QByteArray(R"(<VersionInfo version="1"/><Model Name="a"><Property/></Model>)")
        << QStringList({"Model", "  data Model [Condition=1,Name=a] {}"});
    // Neither unit has a Property element, and the first still loads, with an empty table.
    QTest::newRow("two top-level units: the first")
        << QByteArray(R"(<Model Name="a"/><Model Name="b"/>)")
        << QStringList({"Model", "  data Model [Condition=1,Name=a] {}"});
    QTest::newRow("only version info") << QByteArray(R"(<VersionInfo version="1"/>)") << QStringList();
    QTest::newRow("empty document") << QByteArray("") << QStringList();
    QTest::newRow("unknown tags skipped with their content")
        << QByteArray(R"(<Group Name="r"><Sofa><Model Name="in"/></Sofa><Model Name="b"/></Group>)")
        << QStringList({"Group r", "  Model", "    data Model [Condition=1,Name=b] {}"});
    // What stands under Sofa is lost with it, the Model after Chair included, but b beside Sofa is
    // still read.
    QTest::newRow("after an unbuilt unit, its siblings are not visited")
        << QByteArray(R"(<Group Name="r"><Sofa><Chair/><Model Name="skipped"/></Sofa><Model Name="b"/></Group>)")
        << QStringList({"Group r", "  Model", "    data Model [Condition=1,Name=b] {}"});
    // Max="abc" reads as 0 and Min="-1.5e1" as -15. D has no attributes, so its name and value are
    // empty texts and its limits 0. The X in the second ParameterList is not among the expected
    // parameters.
    QTest::newRow("parameters that are not numbers read as 0")
        << QByteArray(R"(<UnitGroup><Property/><ParameterList Name="参数列表"><W Name="宽" Value="600" Max="abc" Min="-1.5e1"/><D/></ParameterList>
                         <ParameterList><X Value="1"/></ParameterList></UnitGroup>)")
        << QStringList({"UnitGroup", "  data UnitGroup [Condition=1] {}", "  param W 宽 600 0 -15", "  param D   0 0"});
    // Missing coordinates become 0, so "1 2" gives 1 2 0. In "3 x 4" reading stops at the x: the
    // result is 3 0 0, and the 4 is not moved up into another coordinate.
    QTest::newRow("free dimension in a panel, short and broken points")
        << QByteArray(R"(<Model><Property/><FreeEditDimension text="t" pos1="1 2" pos2="3 x 4" offset=""/></Model>)")
        << QStringList({"Model", "  data Model [Condition=1] {}",
                        "  dimension t | 1.000 2.000 0.000 | 3.000 0.000 0.000 | 0.000 0.000 0.000"});
    // The blanks before the first bar count: compared with the row above, a blank stands where the
    // t was.
    QTest::newRow("free dimension without attributes")
        << QByteArray(R"(<UnitGroup><FreeEditDimension/></UnitGroup>)")
        << QStringList({"UnitGroup", "  data UnitGroup [Condition=1] {}",
                        "  dimension   | 0.000 0.000 0.000 | 0.000 0.000 0.000 | 0.000 0.000 0.000"});
}

void TestSceneDocument::loadDocuments()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, loaded);
    tinyxml2::XMLDocument document;
    // The parse result is left unchecked because the empty row does fail to parse; load is
    // expected to answer null for such a document.
    document.Parse(xml.constData(), size_t(xml.size()));
    osg::ref_ptr<osg::Node> node = SceneDocument::load(document);
    QCOMPARE(describeScene(node.get()), loaded);
}

void TestSceneDocument::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = R"(<?xml version="1.0"?><Group Name="g"><Model Name="m"><Property/></Model></Group>)";
    // The string has 80 bytes, so the cut falls at 40, inside the Model start tag, after "<Mo".
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("not well-formed") << QByteArray(R"(<Group Name="g"><Model></Group>)");
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary");
    QTest::newRow("empty") << QByteArray();
    // 5000 start tags and no end tag. The load has to come back with null instead of recursing
    // until the stack runs out.
    QTest::newRow("nested too deep") << QByteArray("<Group>").repeated(5000);
}

void TestSceneDocument::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    const QString path = home("broken.xml");
    QVERIFY(writeFile(path, bytes));
    QVERIFY(!SceneDocument::load(path.toUtf8().constData()));
    // A failed load must leave the user's file byte for byte as it was.
    QCOMPARE(readFile(path), bytes);
}

void TestSceneDocument::failedSaves()
{
    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign();
    tinyxml2::XMLDocument document;
    QVERIFY(!SceneDocument::save(nullptr, document));
    // The casts pick the overloads that take a path.
    QVERIFY(!SceneDocument::save(design.get(), static_cast<const char *>(nullptr)));
    QVERIFY(!SceneDocument::load(static_cast<const char *>(nullptr)));
    QVERIFY(!SceneDocument::load(home("missing.xml").toUtf8().constData()));
    QVERIFY(!SceneDocument::save(design.get(), home("no/such/folder/d.xml").toUtf8().constData()));
    // A failed save must not create the missing folders or leave a file there.
    QVERIFY(!QFileInfo::exists(home("no/such/folder/d.xml")));

    const QString path = home("kept.xml");
    QVERIFY(SceneDocument::save(bareModel("旧").get(), path.toUtf8().constData()));
    // The reference for the rest of this test: each failed save below targets this same path and
    // must leave these bytes in place.
    const QByteArray old = readFile(path);
    {
        // The fixture has to need more than 1000 bytes for the saves in this block to fail. The
        // braces end the limit's life before the steps that follow.
        velmor::test::FileSizeLimit full(1000); // a disk that fills up during the write
        QVERIFY(!SceneDocument::save(design.get(), path.toUtf8().constData()));
        // The cause is named as the system names it, not "Unknown error".
        std::string cause;
        // Same save through the function that also reports a cause. EFBIG is the system's error
        // for a file that exceeds the size limit, and strerror gives its text in the local
        // encoding, hence fromLocal8Bit.
        QVERIFY(!velmor::design3d::saveDesignXml(design.get(), path.toUtf8().constData(), &cause));
        QVERIFY2(QString::fromStdString(cause).contains(QString::fromLocal8Bit(std::strerror(EFBIG))), cause.c_str());
    }
    QCOMPARE(readFile(path), old);

    // A key that cannot stand as an XML name would give a file that never loads again.
    osg::ref_ptr<Model> bad = bareModel("坏");
    // Property keys become element names, so this one would be written as <a b Value="1"/>, where
    // b reads as an attribute without a value.
    bad->getParamData()->setProperty("a b", std::string("1"));
    QVERIFY(!SceneDocument::save(bad.get(), path.toUtf8().constData()));
    QCOMPARE(readFile(path), old);
    // Beyond equal bytes, the earlier design still opens after the failures.
    osg::ref_ptr<osg::Node> back = SceneDocument::load(path.toUtf8().constData());
    QCOMPARE(describeScene(back.get()), QStringList({"Model", "  data Model [Condition=1,Name=旧] {}"}));
}

void TestSceneDocument::olderEncodings()
{
    // 材料 is an element name and not just a value, so the conversion has to reach the tags as well
    // as the attributes.
    const QString text = R"(<?xml version="1.0" encoding="GB2312"?><Group Name="客厅"><Model Name="拉手"><Property><材料 Value="铝"/></Property></Model></Group>)";
    const QStringList expected({"Group 客厅", "  Model", "    data Model [Condition=1,Name=拉手] {材料=铝}"});
    const QString path = home("gb.xml");
    QVERIFY(writeFile(path, QTextCodec::codecForName("GB2312")->fromUnicode(text)));
    osg::ref_ptr<osg::Node> gb = SceneDocument::load(path.toUtf8().constData());
    QCOMPARE(describeScene(gb.get()), expected);
    // UTF-8 that still declares GB2312 is read as UTF-8, not converted twice.
    QVERIFY(writeFile(path, text.toUtf8()));
    osg::ref_ptr<osg::Node> utf8 = SceneDocument::load(path.toUtf8().constData());
    QCOMPARE(describeScene(utf8.get()), expected);
}

void TestSceneDocument::damagedUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("damagedLine"); // 0: reads
    const QByteArray design = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Group Name=\"标准柜\">"
                                             "<Model Name=\"拉手\"><Property><材料 Value=\"铝\"/></Property></Model>"
                                             "</Group><VersionInfo version=\"1\"/>").toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(design, QStringLiteral("拉手")))
        QTest::newRow(copy.name) << copy.bytes << copy.line;
    for (const auto &damage : velmor::test::shortValueDamages(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Group Name=\"G\"><Model Name=\"%1\"/></Group><VersionInfo version=\"1\"/>"))
        QTest::newRow(damage.name.constData()) << damage.bytes << damage.line;
    QByteArray quoted = design;
    // 0xFF occurs nowhere in valid UTF-8. The other replacement changes quotes and letter case, so
    // the declaration has to be understood in that spelling too.
    quoted.replace("version=\"1.0\" encoding=\"UTF-8\"", "version='1.0' encoding='utf-8'").replace("拉手", "拉手\xFF");
    QTest::newRow("utf-8 in single quotes, one damaged byte") << quoted << 2;
    const QByteArray gb = velmor::test::gb18030Copy(design);
    // The same GB18030 bytes are used twice: with a UTF-8 mark and a UTF-8 declaration they are
    // refused, without the mark they are read.
    QTest::newRow("byte-order mark before GB18030 bytes") << "\xEF\xBB\xBF" + gb << 2;
    QTest::newRow("GB18030 under a UTF-8 declaration") << gb << 0;
}

// A character cut in half or a stray byte in a design that is UTF-8 is refused with the
// line, the file as it was; read as GB18030 every name came out garbled. A design in
// GB18030 throughout under a UTF-8 declaration, as older tools wrote it, still reads.
void TestSceneDocument::damagedUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, damagedLine);
    const QString path = home("damaged.xml");
    QVERIFY(writeFile(path, bytes));
    // Has to exist before the load so that notices raised during it are caught.
    velmor::test::CatchNotices notices;
    osg::ref_ptr<osg::Node> loaded = SceneDocument::load(path.toUtf8().constData());
    // Checked ahead of the branch, so it holds for refused and accepted files alike.
    QCOMPARE(readFile(path), bytes);
    if (damagedLine > 0) {
        QVERIFY(!loaded);
        // The whole list is compared, so a second notice would fail the test just as a missing one
        // would.
        QCOMPARE(notices.catcher->lines, QStringList(path + ": " + velmor::test::damagedLineText(damagedLine)));
        return;
    }
    QCOMPARE(describeScene(loaded.get()),
             QStringList({"Group 标准柜", "  Model", "    data Model [Condition=1,Name=拉手] {材料=铝}"}));
    QVERIFY(notices.catcher->lines.isEmpty());
}

void TestSceneDocument::byteOrderMarkAgainstDeclaration_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // The text expected after the file's path; an empty string means that no notice may appear.
    QTest::addColumn<QString>("notice");
    const QString text = R"(<Group Name="客厅"><Model Name="拉手"><Property/></Model></Group>)";
    const QByteArray mark("\xEF\xBB\xBF");
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    QTest::newRow("mark, GB18030 declared, GB18030 bytes: the declaration is followed")
        << mark + R"(<?xml version="1.0" encoding="GB18030"?>)" + gb->fromUnicode(text) << "拉手"
        << ": the byte-order mark says UTF-8, the declaration GB18030; read as GB18030";
    QTest::newRow("mark, GBK declared") << mark + R"(<?xml version="1.0" encoding="GBK"?>)" + gb->fromUnicode(text)
                                        << "拉手" << ": the byte-order mark says UTF-8, the declaration GBK; read as GBK";
    QTest::newRow("mark and UTF-8: nothing to say") << mark + text.toUtf8() << "拉手" << "";
    // The notice names the codec as GBK, not in the spelling gb2312 found in the file.
    QTest::newRow("mark, gb2312 declared in lower case: read by its codec")
        << mark + R"(<?xml version="1.0" encoding="gb2312"?>)" + gb->fromUnicode(text) << "拉手"
        << ": the byte-order mark says UTF-8, the declaration GBK; read as GBK";
    QTest::newRow("no mark, GB18030 declared: read as declared")
        << QByteArray(R"(<?xml version="1.0" encoding="GB18030"?>)") + gb->fromUnicode(text) << "拉手" << "";
}

// A byte-order mark says UTF-8 while the declaration names a Chinese code page and the
// bytes are in it: the names are read by the declaration and the disagreement is told.
// Never garbled in silence.
void TestSceneDocument::byteOrderMarkAgainstDeclaration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, notice);
    const QString path = home("marked.xml");
    QVERIFY(writeFile(path, bytes));
    velmor::test::CatchNotices notices;
    osg::ref_ptr<osg::Node> loaded = SceneDocument::load(path.toUtf8().constData());
    QVERIFY(loaded);
    QCOMPARE(describeScene(loaded.get()).value(1), QString("  Model"));
    QVERIFY2(describeScene(loaded.get()).value(2).contains("Name=" + name), qPrintable(describeScene(loaded.get()).join('\n')));
    QCOMPARE(notices.catcher->lines, notice.isEmpty() ? QStringList() : QStringList(path + notice));
}

// A design nested deeper than the reader takes is refused by the save, with the reason,
// and the old file kept: at every depth a save succeeds exactly when the file opens.
void TestSceneDocument::savesOnlyWhatOpens()
{
    const QString path = home("deep.xml");
    // Puts a readable file in place first, so a refused save has something to preserve whatever
    // the depth.
    QVERIFY(SceneDocument::save(bareModel("旧").get(), path.toUtf8().constData()));
    int deepestSaved = 0;
    for (int levels = 90; levels <= 110; ++levels) {
        osg::ref_ptr<osg::Group> top = new osg::Group;
        top->setName("组0");
        osg::Group *at = top.get();
        // Starts at 1 because the top group is the first level: 90 levels are 组0 to 组89. The Model
        // and its Property lie below them, so the elements nest two deeper than the count.
        for (int i = 1; i < levels; ++i) {
            osg::ref_ptr<osg::Group> inner = new osg::Group;
            inner->setName("组" + std::to_string(i));
            at->addChild(inner.get());
            // The raw pointer stays valid after the local reference goes, because the parent took
            // its own in addChild.
            at = inner.get();
        }
        at->addChild(bareModel("底").get());
        const QByteArray before = readFile(path);
        std::string cause;
        const bool saved = velmor::design3d::saveDesignXml(top.get(), path.toUtf8().constData(), &cause);
        // After a refused save this opens the previous file, so the result is examined just in the
        // branch where the save succeeded.
        osg::ref_ptr<osg::Node> back = SceneDocument::load(path.toUtf8().constData());
        // What the reader makes of the same document.
        tinyxml2::XMLDocument document;
        // Filling a document in memory is expected to succeed at each of these depths; the refusal
        // belongs to saving to a file.
        QVERIFY(SceneDocument::save(top.get(), document));
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        tinyxml2::XMLDocument reread;
        // Printing and parsing again asks the XML library itself whether the depth is accepted, so
        // the test needs no limit written into it.
        const bool opens = reread.Parse(printer.CStr()) == tinyxml2::XML_SUCCESS;
        QCOMPARE(saved, opens);
        if (saved) {
            deepestSaved = levels;
            QVERIFY2(back, qPrintable(QString("%1 levels saved, not opened").arg(levels)));
        } else {
            QCOMPARE(readFile(path), before);
            QVERIFY2(QString::fromStdString(cause).contains("nests"), cause.c_str());
        }
    }
    // Makes sure the range straddles the limit. If all 21 depths had been saved, or none, the loop
    // would have exercised a single branch.
    QVERIFY2(deepestSaved > 90 && deepestSaved < 110, qPrintable(QString::number(deepestSaved)));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSceneDocument)
#include "tst_scenedocument.moc"
