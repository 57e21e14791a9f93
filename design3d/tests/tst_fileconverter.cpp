/*
 * Checks the conversion of old design XML into the current form, from whole files down to single
 * parameters, and that the converted result can be loaded and built. Old and new trees are
 * compared as lists of text lines, made by render() for a document and by properties() for one
 * unit. Tests that call the static converter functions directly first fill the shared table of
 * panel names with initPanelTypeTypeChsToTypeString(). The file tests write into the base folder
 * and reuse file names, so each run has to set up its own input and output. Further tests measure
 * the built-in panel outlines and the version lookup.
 */
#include "testsupport/DamagedUtf8.h"
#include "io/FileConverterV1.h"
#include "io/PanelStyleScenes_p.h"
#include "io/SceneDocument.h"
#include "io/XPath.h"
#include "io/braskodIO.h"
#include "model/Cupboard.h"
#include "panel/Panel.h"

#include "common/BaseFolder.h"
#include "common/TextDecoding.h"
#include "testsupport/FileBytes.h"

#include "PolylineLinker.h"
#include "PolylineUnit.h"
#include "Scene.h"
#include "SceneReader.h"

#include <osg/Notify>

#include <QTextCodec>
#include <QTest>

#include <cmath>
#include <functional>
#include <stdexcept>

using velmor::test::readFile;
using velmor::test::writeFile;

namespace {

// The element tree one element a line, attributes in document order; the long scene texts
// are shown by their shape ID.
void render(const tinyxml2::XMLElement *e, const QString &indent, QStringList &lines)
{
    // Elements and attributes make up the lines; text between tags does not show. A child is
    // indented by two spaces more than its parent.
    QStringList attributes;
    for (const tinyxml2::XMLAttribute *a = e->FirstAttribute(); a; a = a->Next()) {
        QString value = QString::fromUtf8(a->Value());
        // A scene text longer than 100 characters becomes "<scene 1>", a shorter one "<scene 0>".
        // The expected list can so require a real scene without holding its text; which scene it
        // is shows in the shapeID line that follows.
        if (QByteArray(e->Name()) == "scenedata")
            value = "<scene " + QString::number(value.size() > 100) + ">";
        attributes << QString::fromUtf8(a->Name()) + "=" + value;
    }
    lines << indent + QString::fromUtf8(e->Name()) + (attributes.isEmpty() ? QString() : " " + attributes.join(' '));
    for (const tinyxml2::XMLElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        render(c, indent + "  ", lines);
}

QStringList render(const tinyxml2::XMLDocument &document)
{
    QStringList lines;
    // Walks the top-level elements instead of taking RootElement(), because a converted design has
    // VersionInfo standing beside its first element.
    for (const tinyxml2::XMLElement *e = document.FirstChildElement(); e; e = e->NextSiblingElement())
        render(e, QString(), lines);
    return lines;
}

// Input for goldenConversion(), with its result in Golden. It mixes entries that must vanish (the
// top-level Parameter with its panel, the parameter without a Name) with entries that are renamed,
// split, derived or copied. A change here needs the matching change in Golden, in the same order.
const QString OldDesign = R"(<?xml version="1.0" encoding="GB2312"?>
<Parameter Name="顶层" Value="1"><Panel Name="不转换"/></Parameter>
<Group Name="客厅">
  <Construction Name="柜一" Condition="1">
    <Parameter Name="attitude" Value="1.5707963267948966 0 0 2"/>
    <Parameter Name="position" Value="100 200"/>
    <Parameter Name="PW" Value="600"/>
    <Parameter Name="PD" Value="400"/>
    <Parameter Name="Height" Value="720"/>
    <Parameter Value="无名"/>
    <Parameter Name="veneer" Value="C:\Program Files\VelmorDesign\data\texture\橡木.jpg"/>
    <ParameterList Name="参数列表">
      <Parameter Abbreviation="W" Name="柜宽" Value="600" Max="2400" Min="200"/>
      <Parameter Name="无缩写" Value="1"/>
    </ParameterList>
    <Panel Name="左侧板"><Parameter Name="PW" Value="18"/><Parameter Name="PD" Value="400"/><Parameter Name="Height" Value="720"/><Parameter Name="direction" Value="X"/><Parameter Name="textureDir" Value="0"/></Panel>
    <Panel Name="背板拉条"><Parameter Name="direction" Value="+Y"/><Parameter Name="textureDir" Value="0"/></Panel>
    <Panel Name="未命名左侧板"/>
    <Panel Name="板甲"><Parameter Name="direction" Value="-X"/></Panel>
    <Panel Name="板乙"><Parameter Name="direction" Value="Z"/></Panel>
    <Panel Name="板丙"/>
    <Drawer Name="抽屉"><Parameter Name="Width" Value="500"/><Panel Name="抽屉后板"/></Drawer>
    <DoorPlank Name="门板"><Parameter Name="PW" Value="300"/></DoorPlank>
    <Panel Name="圆角板"><Parameter Name="panelStyle" Value="1"/><Parameter Name="r1" Value="20"/></Panel>
    <Panel Name="缺口板"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="50"/><Parameter Name="lenB" Value="100"/><Parameter Name="lDir" Value="1"/></Panel>
    <Panel Name="踢脚板"><Parameter Name="panelStyle" Value="3"/><Parameter Name="styleId" Value="590"/><Parameter Name="gd" Value="18"/><Parameter Name="radius" Value="80"/></Panel>
    <Hinge Kind="铰链">text is not copied</Hinge>
  </Construction>
</Group>
)";

const QStringList Golden = {
    "Group Name=客厅",
    "  Cupboard Name=柜一 Condition=1",
    "    Property",
    "      attitude Value=0 0 0.707107 0.707107",
    "      pos_x Value=100",
    "      pos_y Value=200",
    "      pos_z Value=",
    "      width Value=600",
    "      depth Value=400",
    "      height Value=720",
    "      veneer Value=.\\data\\texture\\橡木.jpg",
    "    ParameterList Name=参数列表",
    "      W Name=柜宽 Value=600 Max=2400 Min=200",
    "      Parameter Name=无缩写 Value=1",
    "    Panel Name=左侧板",
    "      Property",
    "        width Value=18",
    "        depth Value=400",
    "        height Value=720",
    "        direction Value=X",
    "        textureDir Value=0",
    "        PanelType Value=zuoceban",
    "    Panel Name=背板拉条",
    "      Property",
    "        direction Value=+Y",
    "        textureDir Value=1",
    "        PanelType Value=beiban",
    "    Panel Name=未命名左侧板",
    "      Property",
    "        PanelType Value=unknown",
    "    Panel Name=板甲",
    "      Property",
    "        direction Value=-X",
    "        PanelType Value=liban",
    "    Panel Name=板乙",
    "      Property",
    "        direction Value=Z",
    "        PanelType Value=cengban",
    "    Panel Name=板丙",
    "      Property",
    "        PanelType Value=unknown",
    "    Drawer Name=抽屉",
    "      Property",
    "        width Value=500",
    "      Panel Name=抽屉后板",
    "        Property",
    "          PanelType Value=unknown",
    "          ConnectIronwareStyle Value=AllSides",
    "          isIronwareUp Value=0",
    "    DoorPlank Name=门板",
    "      Property",
    "        width Value=300",
    "    Panel Name=圆角板",
    "      Property",
    "        r1 Value=20",
    "        shape_r1 Value=20",
    "        shape_r2 Value=0",
    "        shape_r3 Value=0",
    "        shape_r4 Value=0",
    "        scenedata Value=<scene 1>",
    "        shapeID Value=2bba724a-f381-4c33-a8bd-36dc4837e37a",
    "        PanelType Value=unknown",
    "    Panel Name=缺口板",
    "      Property",
    "        lenA Value=50",
    "        lenB Value=100",
    "        lDir Value=1",
    "        shape_GD Value=D-(50)+CT",
    "        shape_GW Value=W-(100)-2*CT",
    "        scenedata Value=<scene 1>",
    "        shapeID Value=f4820bf7-73c1-42aa-b523-5ebace087e1d",
    "        PanelType Value=qitaban",
    "    Panel Name=踢脚板",
    "      Property",
    "        styleId Value=590",
    "        gd Value=18",
    "        radius Value=80",
    "        shape_CT Value=18",
    "        shape_r Value=80",
    "        scenedata Value=<scene 1>",
    "        shapeID Value=82908593-9643-41fe-8139-27d014f9193f",
    "        PanelType Value=unknown",
    "    Hinge Kind=铰链",
    "VersionInfo version=1",
};

// Places the test files in the base folder, the same folder that appears in the expected error
// texts of badInputs().
QString home(const QString &name)
{
    return velmor::baseFolder() + "/" + name;
}

// An old element from its text, with the document that holds it.
struct OldElement
{
    explicit OldElement(const QByteArray &xml) { document.Parse(xml.constData(), size_t(xml.size())); }
    // The reference points into `document`, so it is valid only while this object lives. The text
    // must parse to a root element, as the pointer is dereferenced without a test.
    const tinyxml2::XMLElement &element() const { return *document.RootElement(); }
    tinyxml2::XMLDocument document;
};

// The "Name=Value" texts of a converted unit's "Property" children.
QStringList properties(const tinyxml2::XMLElement *unit)
{
    QStringList out;
    const tinyxml2::XMLElement *property = unit ? unit->FirstChildElement("Property") : nullptr;
    // A missing Value shows as "-", which keeps it apart from an empty one ("ok="). A null unit or
    // one without "Property" gives an empty list.
    for (const tinyxml2::XMLElement *e = property ? property->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        out << QString::fromUtf8(e->Name()) + "=" + QString::fromUtf8(e->Attribute("Value") ? e->Attribute("Value") : "-");
    return out;
}

// Wraps the parameters in a Panel element and converts that alone. The default name matches no
// entry of the name table, so the type then depends on the direction. The returned unit belongs to
// `out`, hence its properties are copied into strings before `out` goes away.
QStringList convertedPanel(const QByteArray &parameters, const char *name = "板")
{
    FileConverterV1::initPanelTypeTypeChsToTypeString();
    OldElement old("<Panel Name=\"" + QByteArray(name) + "\">" + parameters + "</Panel>");
    tinyxml2::XMLDocument out;
    return properties(FileConverterV1::ConverterBaseUnit(old.element(), out));
}

// Shoelace formula over x and y: the cross products of neighbouring corners add up to twice the
// area. For (0,0), (2,0), (2,1), (0,1) they are 0 + 2 + 2 + 0 = 4, so the area is 2.
double polygonArea(const osg::Vec3dArray &points)
{
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const osg::Vec3d &a = points[i];
        // The modulo joins the last corner to the first, so the points need not repeat the start.
        const osg::Vec3d &b = points[(i + 1) % points.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    // The sum is negative for clockwise corners; the absolute value makes the winding irrelevant.
    return std::fabs(twice) / 2;
}

} // namespace

class TestFileConverter : public QObject
{
    Q_OBJECT

private slots:
    void goldenConversion();
    void panelTypes_data();
    void panelTypes();
    void parameters_data();
    void parameters();
    void panelStyles_data();
    void panelStyles();
    void builtInScenes_data();
    void builtInScenes();
    void notchedPanel();
    void badInputs_data();
    void badInputs();
    void versions();
};

void TestFileConverter::goldenConversion()
{
    const QString input = home("旧设计.xml");
    const QString output = home("新设计.xml");
    const QByteArray gb = QTextCodec::codecForName("GB2312")->fromUnicode(OldDesign);
    // Makes sure the sample really needs decoding: bytes that were valid UTF-8 would not reach the
    // GB2312 path.
    QVERIFY(!velmor::isValidUtf8(gb));
    QVERIFY(writeFile(input, gb));
    // An old design has no VersionInfo, which reads as version 0.
    QCOMPARE(FileConverterV1::CheckFileVersion(input.toStdString()), 0u);

    FileConverterV1 converter(input.toStdString(), output.toStdString());
    QVERIFY(converter.isgood());
    // This is the version the converter produces, not the one of its input, which is 0.
    QCOMPARE(converter.getVersion(), 1u);
    QVERIFY(converter.convert());
    QCOMPARE(readFile(input), gb);
    tinyxml2::XMLDocument written;
    QCOMPARE(written.LoadFile(output.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    const QStringList lines = render(written);
    // QCOMPARE on lists reports a single difference, so the whole result is logged first; it can
    // also serve to update Golden.
    if (lines != Golden)
        qWarning().noquote() << lines.join('\n');
    QCOMPARE(lines, Golden);
    QCOMPARE(FileConverterV1::CheckFileVersion(output.toStdString()), 1u);

    // The same design as UTF-8 (still declaring GB2312) converts to the same document.
    QVERIFY(writeFile(input, OldDesign.toUtf8()));
    FileConverterV1 again(input.toStdString(), home("again.xml").toStdString());
    QVERIFY(again.convert());
    QCOMPARE(readFile(home("again.xml")), readFile(output));

    // From documents: a second conversion gives the same document, not a second copy.
    tinyxml2::XMLDocument old;
    // tinyxml2 does not decode, so `old` still holds GB2312 strings and the conversion itself has
    // to turn them into UTF-8 to match Golden.
    old.Parse(gb.constData(), size_t(gb.size()));
    tinyxml2::XMLDocument out;
    FileConverterV1 inMemory(old, out);
    QVERIFY(inMemory.convert());
    QVERIFY(inMemory.convert());
    QCOMPARE(render(out), Golden);

    // The design reader builds its units; the door plank has no reader and is left out.
    osg::ref_ptr<osg::Node> scene = SceneDocument::load(out);
    QVERIFY(scene);
    // asGroup() is null for a node that is no group, and the cast passes null on, so a wrong scene
    // fails at the QVERIFY instead of crashing.
    auto *cabinet = dynamic_cast<Cupboard *>(scene->asGroup() ? scene->asGroup()->getChild(0) : nullptr);
    QVERIFY(cabinet);
    QCOMPARE(cabinet->getParamData()->getName(), std::string("柜一"));
    // The list parameter's abbreviation "W" must arrive as the name that formulas can use.
    QCOMPARE(cabinet->getParamData()->getPushParameterList().front().expression, std::string("W"));
    QStringList built;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i) {
        // Children that are no BaseUnit are skipped, so the check does not depend on what else the
        // cabinet holds.
        if (auto *unit = dynamic_cast<BaseUnit *>(cabinet->getChild(i)))
            built << QString(unit->className()) + ":" + QString::fromStdString(unit->getParamData()->getName());
    }
    QVERIFY2(built.contains("Panel:左侧板") && built.contains("Drawer:抽屉"), qPrintable(built.join(' ')));
    QVERIFY(!built.join(' ').contains("门板"));
}

// The name is searched for known words first. When several match, the one latest in byte order
// decides: in 层板缺口板, 缺 (E7…) sorts after 层 (E5…), so the result is qitaban, and 未命名左侧板 ends as
// unknown because 未 (E6…) sorts after 左 (E5…). Without a match the direction decides, by its
// second character if it has one, in either case: "-X" gives X, "XZ" gives Z.
void TestFileConverter::panelTypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QString>("code");
    QTest::newRow("左侧板") << QByteArray("左侧板") << QByteArray() << "zuoceban";
    QTest::newRow("the later key in byte order wins") << QByteArray("背板拉条") << QByteArray() << "beiban";
    QTest::newRow("未命名 after 左侧板") << QByteArray("未命名左侧板") << QByteArray() << "unknown";
    QTest::newRow("竖板 and 立板") << QByteArray("竖板") << QByteArray() << "liban";
    QTest::newRow("缺口板 beats 层板 by order") << QByteArray("层板缺口板") << QByteArray() << "qitaban";
    QTest::newRow("辅组板") << QByteArray("辅组板") << QByteArray() << "fuzhuban";
    QTest::newRow("name wins over direction") << QByteArray("顶板") << QByteArray("X") << "dingban";
    QTest::newRow("-X") << QByteArray("甲") << QByteArray("-X") << "liban";
    QTest::newRow("+y lower case") << QByteArray("甲") << QByteArray("+y") << "dangban";
    QTest::newRow("Z") << QByteArray("甲") << QByteArray("Z") << "cengban";
    QTest::newRow("XZ: second character") << QByteArray("甲") << QByteArray("XZ") << "cengban";
    QTest::newRow("W") << QByteArray("甲") << QByteArray("W") << "unknown";
    QTest::newRow("no direction") << QByteArray("甲") << QByteArray() << "unknown";
}

void TestFileConverter::panelTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, direction);
    QFETCH(QString, code);
    // A null direction means that the parameter is left out altogether, which differs from one
    // with an empty value.
    const QByteArray parameter = direction.isNull() ? QByteArray() : "<Parameter Name=\"direction\" Value=\"" + direction + "\"/>";
    // PanelType is added after the panel's own parameters, so it is the last entry.
    QCOMPARE(convertedPanel(parameter, name.constData()).last(), "PanelType=" + code);
}

void TestFileConverter::parameters_data()
{
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QStringList>("property");
    const QString none = "PanelType=unknown";
    // Old names map to one new name without merging: PW, Width and width give three "width"
    // elements in their old order.
    QTest::newRow("sizes") << QByteArray(R"(<Parameter Name="PW" Value="1"/><Parameter Name="Width" Value="2"/><Parameter Name="width" Value="3"/><Parameter Name="PD" Value="4"/><Parameter Name="Depth" Value="5"/>)")
                           << QStringList({"width=1", "width=2", "width=3", "depth=4", "depth=5", none});
    // Blanks and tabs around the numbers are ignored, and a number that is not there gives an
    // empty value, not 0.
    QTest::newRow("position of two numbers") << QByteArray(R"(<Parameter Name="position" Value=" 12.5	-3 "/>)")
                                             << QStringList({"pos_x=12.5", "pos_y=-3", "pos_z=", none});
    QTest::newRow("attitude 0") << QByteArray(R"(<Parameter Name="attitude" Value="0 0 0 1"/>)")
                                << QStringList({"attitude=0 0 0 1", none});
    // Both cases fall back to "no turn" (0 0 0 1); an axis of length 0 cannot be normalised.
    QTest::newRow("attitude about a zero axis, or no numbers")
        << QByteArray(R"(<Parameter Name="attitude" Value="1 0 0 0"/><Parameter Name="attitude" Value="abc"/>)")
        << QStringList({"attitude=0 0 0 1", "attitude=0 0 0 1", none});
    // The axis (5, 0, 0) is normalised to (1, 0, 0). w is the cosine of half the angle and not
    // quite 0, because the angle stops at 14 decimals: it is 3.23e-15 short of π, half of which is
    // 1.61554e-15.
    QTest::newRow("attitude half turn about x") << QByteArray(R"(<Parameter Name="attitude" Value="3.14159265358979 5 0 0"/>)")
                                                << QStringList({"attitude=1 0 0 1.61554e-15", none});
    // textureDir comes before direction here and is still swapped, so the converter may not judge
    // it from the parameters read so far.
    QTest::newRow("texture direction +Y flips, X stays")
        << QByteArray(R"(<Parameter Name="textureDir" Value="0"/><Parameter Name="direction" Value="+Y"/>)")
        << QStringList({"textureDir=1", "direction=+Y", "PanelType=dangban"});
    QTest::newRow("texture direction X stays")
        << QByteArray(R"(<Parameter Name="textureDir" Value="0"/><Parameter Name="direction" Value="X"/>)")
        << QStringList({"textureDir=0", "direction=X", "PanelType=liban"});
    // Under Z as under +Y, 0 and 1 change places; a value outside these two, such as 7, is copied.
    QTest::newRow("texture direction 1 under Z, 7 unchanged")
        << QByteArray(R"(<Parameter Name="textureDir" Value="1"/><Parameter Name="direction" Value="Z"/><Parameter Name="textureDir" Value="7"/>)")
        << QStringList({"textureDir=0", "direction=Z", "textureDir=7", "PanelType=cengban"});
    // The part of a veneer path up to the installation folder becomes ".". A path elsewhere stays
    // as it is, and so does the parameter "other", although its path contains the same folder
    // name.
    QTest::newRow("veneer under the installation, other paths as they are")
        << QByteArray(R"(<Parameter Name="veneer" Value="D:\VelmorDesign\data\a.jpg"/><Parameter Name="dveneer" Value="E:\tex\b.jpg"/><Parameter Name="other" Value="D:\VelmorDesign\c"/>)")
        << QStringList({"veneer=.\\data\\a.jpg", "dveneer=E:\\tex\\b.jpg", "other=D:\\VelmorDesign\\c", none});
    // New elements are named after the parameter, so a name that cannot be an XML name, such as "a
    // b", leaves the parameter out. A missing Value becomes an empty one.
    QTest::newRow("no name, or a name that is no XML name")
        << QByteArray(R"(<Parameter Value="1"/><Parameter Name="a b" Value="2"/><Parameter Name="" Value="3"/><Parameter Name="ok" />)")
        << QStringList({"ok=", none});
}

void TestFileConverter::parameters()
{
    QFETCH(QByteArray, parameters);
    QFETCH(QStringList, property);
    // Holds back OSG messages of NOTICE level and below during the conversion; afterwards NOTICE,
    // the OSG default, applies again.
    osg::setNotifyLevel(osg::WARN);
    QCOMPARE(convertedPanel(parameters), property);
    osg::setNotifyLevel(osg::NOTICE);
}

// Panel styles become a built-in scene with shape_ values for it. In the expected lists
// "scenedata=3" stands for the text of scene 3, filled in by panelStyles(). panelStyle itself
// disappears when a scene is assigned and stays when the panel is left unchanged.
void TestFileConverter::panelStyles_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QStringList>("property");
    QTest::addColumn<QString>("error");

    // lDir 1 selects scene 3, a front notch. lenA goes into the depth formula GD and lenB into the
    // width formula GW; the brackets keep a length that is itself a formula, such as a+b, together
    // under the minus sign.
    QTest::newRow("style 2 front left notch")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="isBevel" Value="0"/><Parameter Name="lenA" Value="50"/><Parameter Name="lenB" Value="100"/><Parameter Name="lDir" Value="1"/></Panel>)")
        << QStringList({"isBevel=0", "lenA=50", "lenB=100", "lDir=1", "shape_GD=D-(50)+CT", "shape_GW=W-(100)-2*CT",
                        "scenedata=3", "shapeID=f4820bf7-73c1-42aa-b523-5ebace087e1d", "PanelType=unknown"})
        << QString();
    // lDir 3 selects scene 2, a back notch, whose GD has no "+CT" as the front one has.
    QTest::newRow("style 2 back notch, right")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="a"/><Parameter Name="lenB" Value="b"/><Parameter Name="lDir" Value="3"/></Panel>)")
        << QStringList({"lenA=a", "lenB=b", "lDir=3", "shape_GD=D-(a)", "shape_GW=W-(b)-2*CT", "scenedata=2",
                        "shapeID=c6170137-fffe-446e-b2f4-e0a1321a0968", "PanelType=unknown"})
        << QString();
    QTest::newRow("style 2 bevelled, no style id: unchanged")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="isBevel" Value="1"/><Parameter Name="lenA" Value="50"/><Parameter Name="lenB" Value="100"/><Parameter Name="lDir" Value="1"/></Panel>)")
        << QStringList({"panelStyle=2", "isBevel=1", "lenA=50", "lenB=100", "lDir=1", "PanelType=unknown"}) << QString();
    // An empty length ends the notch conversion before lDir is looked up; with both lengths filled
    // a missing lDir is an error, as a later row shows.
    QTest::newRow("style 2 with an empty length: unchanged, lDir not needed")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value=""/><Parameter Name="lenB" Value="1"/></Panel>)")
        << QStringList({"panelStyle=2", "lenA=", "lenB=1", "PanelType=unknown"}) << QString();
    QTest::newRow("style 3 kick-board 590")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="3"/><Parameter Name="styleId" Value="590"/><Parameter Name="gd" Value="18"/><Parameter Name="radius" Value="100"/></Panel>)")
        << QStringList({"styleId=590", "gd=18", "radius=100", "shape_CT=18", "shape_r=100", "scenedata=6",
                        "shapeID=82908593-9643-41fe-8139-27d014f9193f", "PanelType=unknown"})
        << QString();
    // styleId is applied after the notch: scene and shapeID become those of 591, while shape_GD
    // and shape_GW from the notch remain beside the new shape_CT and shape_r.
    QTest::newRow("style 2 then 591 replaces the notch")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="1"/><Parameter Name="lenB" Value="2"/><Parameter Name="lDir" Value="0"/><Parameter Name="styleId" Value="591"/><Parameter Name="gd" Value="16"/><Parameter Name="radius" Value="90"/></Panel>)")
        << QStringList({"lenA=1", "lenB=2", "lDir=0", "styleId=591", "gd=16", "radius=90", "shape_CT=16", "shape_GD=D-(1)",
                        "shape_GW=W-(2)-2*CT", "shape_r=90", "scenedata=7", "shapeID=ea1247a3-1560-415a-a2c7-406fad16df2e",
                        "PanelType=unknown"})
        << QString();
    // An absent radius counts as 0, but one that is present without a Value passes on as empty.
    QTest::newRow("style 1 without radii")
        << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="1"/><Parameter Name="r3" /></Panel>)")
        << QStringList({"r3=", "shape_r1=0", "shape_r2=0", "shape_r3=", "shape_r4=0", "scenedata=5",
                        "shapeID=2bba724a-f381-4c33-a8bd-36dc4837e37a", "PanelType=unknown"})
        << QString();
    QTest::newRow("style 0") << QByteArray(R"(<Panel Name="p"><Parameter Name="panelStyle" Value="0"/><Parameter Name="styleId" Value="590"/></Panel>)")
                             << QStringList({"panelStyle=0", "styleId=590", "PanelType=unknown"}) << QString();
    // Styles apply to panels; a cabinet keeps panelStyle as a plain parameter and gets no
    // PanelType.
    QTest::newRow("a cabinet is left alone")
        << QByteArray(R"(<Construction Name="c"><Parameter Name="panelStyle" Value="1"/></Construction>)")
        << QStringList({"panelStyle=1"}) << QString();
    QTest::newRow("style 2 without lDir")
        << QByteArray(R"(<Panel Name="异形"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="1"/><Parameter Name="lenB" Value="2"/></Panel>)")
        << QStringList() << "null element: panel \"异形\" has no \"lDir\"";
    QTest::newRow("590 without gd")
        << QByteArray(R"(<Panel Name="踢脚"><Parameter Name="panelStyle" Value="3"/><Parameter Name="styleId" Value="590"/><Parameter Name="radius" Value="2"/></Panel>)")
        << QStringList() << "null element: panel \"踢脚\" has no \"gd\"";
}

void TestFileConverter::panelStyles()
{
    QFETCH(QByteArray, old);
    QFETCH(QStringList, property);
    QFETCH(QString, error);
    FileConverterV1::initPanelTypeTypeChsToTypeString();
    OldElement element(old);
    tinyxml2::XMLDocument out;
    try {
        // Rows may hold a panel or a cabinet, and these have different converter functions.
        tinyxml2::XMLElement *unit = QByteArray(element.element().Name()) == "Panel"
            ? FileConverterV1::ConverterBaseUnit(element.element(), out)
            : FileConverterV1::ConverterCstToCupboard(element.element(), out);
        // A row that expects an error must have thrown by now.
        QVERIFY(error.isEmpty());
        QStringList got = properties(unit);
        // Swaps a known scene text for its number, so that a failure prints something readable. A
        // text equal to none of them stays in full and fails the comparison.
        for (int scene = 1; scene <= 7; ++scene)
            got.replaceInStrings("scenedata=" + QString::fromStdString(velmor::design3d::builtInPanelScene(scene).first),
                                 "scenedata=" + QString::number(scene));
        QCOMPARE(got, property);
    } catch (const tinyxml2::tixml2ex::XmlException &e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
}

// The areas are worked out by hand from the outline sizes stored in the scenes: the full rectangle
// less the notch, for scene 3 for example 630 · 750 - 100 · 50 = 467500.
void TestFileConverter::builtInScenes_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("area");
    const double pi = 3.14159265358979;
    QTest::newRow("1") << 1 << "左后缺" << 464.0 * 373 - 100 * 100;
    QTest::newRow("2") << 2 << "右后缺" << 464.0 * 373 - 300 * 100;
    QTest::newRow("3") << 3 << "左前缺" << 630.0 * 750 - 100 * 50;
    QTest::newRow("4") << 4 << "右前缺" << 630.0 * 750 - 100 * 150;
    // A corner rounded with radius r loses the square r² but keeps a quarter circle, so (1 - π/4)
    // · r². For radii 30, 40, 50 and 60 that is 0.2146 · 8600, about 1846.
    QTest::newRow("5") << 5 << "四边圆弧" << 630.0 * 750 - (1 - pi / 4) * (30 * 30 + 40 * 40 + 50 * 50 + 60 * 60);
    // Two straight strips 18 thick, 100 and 145 long, joined by a quarter ring between radius 100
    // and 100 - 18 = 82: 1800 + 2610 + 2573, about 6983. Left and right versions have the same
    // area.
    const double kick = 18.0 * 100 + 145.0 * 18 + pi / 4 * (100 * 100 - 82 * 82);
    QTest::newRow("6") << 6 << "左圆弧踢脚板" << kick;
    QTest::newRow("7") << 7 << "右圆弧踢脚板" << kick;
}

void TestFileConverter::builtInScenes()
{
    QFETCH(int, scene);
    QFETCH(QString, name);
    QFETCH(double, area);
    const auto text = velmor::design3d::builtInPanelScene(scene);
    Json::Value doc;
    std::string errors;
    QVERIFY2(felsig::SceneIO::SceneReader::parseText(text.first, doc, errors), errors.c_str());
    // The scene text carries its id in braces, while the second member of the pair, written as
    // shapeID by the converter, has none.
    QCOMPARE(QString::fromStdString(doc["baseInfo"]["id"].asString()), "{" + QString::fromStdString(text.second) + "}");
    felsig::Scene read;
    felsig::SceneIO::SceneReader reader;
    reader.setReadType(felsig::SceneIO::RW_All);
    reader.read(doc, read);
    QCOMPARE(QString::fromStdString(read.getName()), name);
    QCOMPARE(read.getObjs().size(), size_t(1));
    // The outline is examined after build(), once the shapes read from the text have been worked
    // out.
    read.build();
    auto *outline = dynamic_cast<Shapeline::Polyline *>(read.getObjs().front().get());
    QVERIFY(outline);
    Shapeline::PolylineLinker linker;
    linker.addShapeObject(outline);
    linker.link();
    const auto &linked = linker.getShapesLinked();
    // Linking may reorder the segments, but must not lose or add one; a gap would show in the
    // closing test below.
    QCOMPARE(linked.size(), outline->getShapelines().size());
    QVERIFY(Shapeline::ShapeObject::IsLinkAndClose(linked, 1e-3));
    osg::ref_ptr<osg::Vec3dArray> points = Shapeline::ShapeObject::GetPoints(linked);
    QVERIFY(points && points->size() > 3);
    // Points on an arc make a polygon of chords, hence the tolerance of 0.2 %. It is still tight
    // enough to notice a lost notch: 935 allowed in scene 3 against a notch of 5000.
    QVERIFY2(std::fabs(polygonArea(*points) - area) < area * 2e-3,
             qPrintable(QString("%1 vs %2").arg(polygonArea(*points)).arg(area)));
}

void TestFileConverter::notchedPanel()
{
    // A panel of a 600 × 400 cabinet of 18 board, converted from style 2 (lenA 50, lenB 100,
    // front left): its outline lacks the notch GW × GD = (600-100-36) × min(400, 400-50+18).
    FileConverterV1::initPanelTypeTypeChsToTypeString();
    OldElement old(R"(<Panel Name="缺口层板"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="50"/><Parameter Name="lenB" Value="100"/><Parameter Name="lDir" Value="1"/>
        <Parameter Name="PW" Value="W"/><Parameter Name="PD" Value="D"/><Parameter Name="Height" Value="CT"/><Parameter Name="direction" Value="Z"/></Panel>)");
    tinyxml2::XMLDocument out;
    tinyxml2::XMLElement *converted = FileConverterV1::ConverterBaseUnit(old.element(), out);
    osg::ref_ptr<ParamData> panelData = new ParamData("Panel");
    // The converted element goes through the same reading functions as a design file, so names and
    // formulas are tested in the form the reader takes them.
    braskodIO::readAttribute(converted, *panelData);
    braskodIO::readProperty(converted, *panelData);
    panelData->setProperty("pos_y", std::string("D"));

    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = cabinet->getorCreateParamData();
    // The panel's sizes and its notch formulas refer to W, D and CT, so the cabinet must know
    // these before rebuild() evaluates them.
    for (const auto &p : {std::make_pair("W", "600"), std::make_pair("D", "400"), std::make_pair("CT", "18")}) {
        PushParameter parameter;
        parameter.expression = p.first;
        parameter.value = p.second;
        data->setExpression(parameter);
    }
    // The cabinet gets the panel's data, not a panel; rebuild() creates the Panel that is fetched
    // as child 0.
    data->addParamData(panelData.get());
    QVERIFY(cabinet->rebuild());
    auto *panel = dynamic_cast<Panel *>(cabinet->getChild(0));
    QVERIFY(panel);
    osg::ref_ptr<osg::Vec3dArray> bottom = new osg::Vec3dArray;
    for (const osg::Vec3 &v : *panel->getBottomVectices())
        bottom->push_back(osg::Vec3d(v));
    // GW = 600 - 100 - 36 = 464 and GD = 400 - 50 + 18 = 368, which leaves 240000 - 170752 =
    // 69248. The outline is straight, so no tolerance for arcs is needed.
    QCOMPARE(polygonArea(*bottom), 600.0 * 400 - 464.0 * 368);
}

// `written` tells whether convert() returns true and replaces the output. "%1" in an error stands
// for the base folder, put in by badInputs(). An empty error together with `written` false means a
// failure reported by the return value alone.
void TestFileConverter::badInputs_data()
{
    QTest::addColumn<QByteArray>("input"); // null: no input file
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("written");

    const QByteArray good = R"(<?xml version="1.0"?><Construction Name="c"><Panel Name="左侧板"/></Construction>)";
    const QString missing = "文件不存在或根节点为空";
    QTest::newRow("missing") << QByteArray() << "out.xml" << missing + ": " + "%1/in.xml: No such file or directory" << false;
    QTest::newRow("empty") << QByteArray("") << "out.xml" << missing + ": %1/in.xml: Error=XML_ERROR_EMPTY_DOCUMENT" << false;
    // 60 bytes end right after the first character of the panel's name: 21 for the declaration, 23
    // for Construction, 13 up to the quote and 3 for 左. The text is thus valid UTF-8 and fails as
    // XML, not by its encoding.
    QTest::newRow("truncated") << good.left(60) << "out.xml" << missing + ": %1/in.xml: Error=XML_ERROR_PARSING" << false;
    // Two bytes that are one GB18030 character or a UTF-8 one cut in half: refused as such.
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n") << "out.xml" << missing + ": %1/in.xml: 第1行的文字编码无法识别" << false;
    // A design that already has the target version is refused instead of being converted twice.
    QTest::newRow("version 1") << good + R"(<VersionInfo version="1"/>)" << "out.xml" << missing + ": version 1" << false;
    QTest::newRow("style 2 without lDir")
        << QByteArray(R"(<Construction><Panel Name="p"><Parameter Name="panelStyle" Value="2"/><Parameter Name="lenA" Value="1"/><Parameter Name="lenB" Value="2"/></Panel></Construction>)")
        << "out.xml" << "null element: panel \"p\" has no \"lDir\"" << false;
    QTest::newRow("590 without gd")
        << QByteArray(R"(<Construction><Panel Name="k"><Parameter Name="panelStyle" Value="3"/><Parameter Name="styleId" Value="590"/><Parameter Name="radius" Value="2"/></Panel></Construction>)")
        << "out.xml" << "null element: panel \"k\" has no \"gd\"" << false;
    // A character cut in half or a stray byte: refused with the line, never read as GB2312.
    const QByteArray utf8 = QByteArray(R"(<?xml version="1.0"?>)") + "\n" + good.mid(good.indexOf("<Construction"));
    for (const auto &copy : velmor::test::damagedUtf8Copies(utf8, QStringLiteral("左侧板")))
        QTest::newRow(copy.name) << copy.bytes << "out.xml" << missing + ": %1/in.xml: " + velmor::test::damagedLineText(copy.line)
                                 << false;
    // Whole GB18030 characters are accepted even where the declaration says UTF-8, as with the
    // mismatched declaration in goldenConversion().
    QTest::newRow("GB18030 under a UTF-8 declaration")
        << velmor::test::gb18030Copy(QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)") + good.mid(good.indexOf("<Construction")))
        << "out.xml" << QString() << true;
    // A place that cannot be written to does not throw; convert() returns false.
    QTest::newRow("output folder missing") << good << "no/folder/out.xml" << QString() << false;
    QTest::newRow("good") << good << "out.xml" << QString() << true;
}

void TestFileConverter::badInputs()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(bool, written);
    const QString in = home("in.xml");
    // in.xml may be left from the row before, and a null input has to mean that there is no file.
    QFile::remove(in);
    if (!input.isNull())
        QVERIFY(writeFile(in, input));
    const QString out = home(output);
    // Stands for the result of an earlier conversion, which a failed one must leave byte for byte
    // as it was.
    const QByteArray old = "旧的输出";
    if (QFileInfo(out).dir().exists())
        QVERIFY(writeFile(out, old));

    // Constructed outside the try block: an unusable input shows in isgood() and must not throw
    // before convert() is called.
    FileConverterV1 converter(in.toStdString(), out.toStdString());
    QString thrown;
    bool result = false;
    try {
        result = converter.convert();
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    }
    // QString::arg() prints a warning when the text has no placeholder, so it is called just for
    // the errors that have one.
    if (error.contains("%1"))
        error = error.arg(velmor::baseFolder());
    // The start of the message is compared, as the XML library may add details such as a line
    // number after the error name.
    if (error.isEmpty())
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
    else
        QVERIFY2(thrown.startsWith(error), qPrintable(thrown));
    QCOMPARE(result, written);
    // Errors starting with "文件" come from loading the input and make the converter unusable. A
    // missing panel parameter or output folder shows up during convert(), so isgood() stays true
    // there.
    QCOMPARE(converter.isgood(), !error.startsWith("文件"));
    if (!input.isNull())
        QCOMPARE(readFile(in), input);
    if (QFileInfo(out).dir().exists()) {
        if (written)
            QVERIFY(readFile(out).contains("<Cupboard"));
        else
            QCOMPARE(readFile(out), old);
    } else {
        // The converter must not create the missing folder to get its file written.
        QVERIFY(!QFileInfo::exists(out));
    }
}

void TestFileConverter::versions()
{
    tinyxml2::XMLDocument document;
    document.Parse(R"(<A/><VersionInfo version="3"/><VersionInfo version="5"/>)");
    // The search runs over the siblings of the element it is given and takes the first
    // VersionInfo, so 3 and not 5.
    QCOMPARE(braskod::CheckFileVersion(document.FirstChildElement("A")), 3u);
    document.Parse(R"(<VersionInfo version="x"/>)");
    // A version that is no number counts as 0, the same as none at all.
    QCOMPARE(braskod::CheckFileVersion(&document), 0u);
    document.Parse(R"(<A><VersionInfo version="2"/></A>)");
    // VersionInfo counts only at the top level; one inside another element is not found.
    QCOMPARE(braskod::CheckFileVersion(&document), 0u);
    QCOMPARE(FileConverterV1::CheckFileVersion(home("none.xml").toStdString()), 0u);
    QCOMPARE(FileConverterVersion<1>::GetVersion(), 1u);
    QCOMPARE(FileConverterV1::GetUnitNameMap().size(), size_t(7));
    FileConverterV1::initPanelTypeTypeChsToTypeString();
    QCOMPARE(FileConverterV1::g_PanelTypeTypeChsToTypeString.size(), size_t(14));
    // Because the later of two matching words wins in panelTypes(), the order of this table is
    // part of the rules: 其他 gives way to any other word, and 顶板 wins over them all.
    QCOMPARE(FileConverterV1::g_PanelTypeTypeChsToTypeString.begin()->first, std::string("其他"));
    QCOMPARE(FileConverterV1::g_PanelTypeTypeChsToTypeString.rbegin()->first, std::string("顶板"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileConverter)
#include "tst_fileconverter.moc"
