/*
 * Writes cabinet descriptions as XML and JSON, reads them back and checks the results at three
 * levels: braskodIO, the cupboard wrapper functions and the factories behind UnitIOManager.
 * Several tests start from one sample cabinet whose expected XML is a golden text, and that text
 * is also parsed as input, so sample and text have to change together. Written documents are
 * mostly printed and reduced to an outline before comparison, which leaves attribute order out of
 * the result. Each test builds its own documents and data; what they share is the UnitIOManager
 * instance.
 */
#include "io/UnitFactories.h"
#include "io/UnitIOManager.h"
#include "io/braskodIO.h"
#include "model/Cupboard.h"

#include <json/json.h>
#include <tinyxml2.h>

#include "testsupport/CommaLocale.h"

#include <QXmlStreamReader>
#include <QTest>

#include <algorithm>

#include <stdexcept>

namespace {

// Elements with their attributes in name order, read by Qt's own XML reader, so the
// comparison does not depend on the order in which a hash keeps attributes.
QString canonical(const QByteArray &xml)
{
    // Element starts and ends alone are used, so line breaks and indentation between the tags of
    // the golden text have no effect.
    QXmlStreamReader reader(xml);
    QString out;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            QStringList attributes;
            for (const QXmlStreamAttribute &a : reader.attributes())
                attributes << a.name().toString() + "=" + a.value().toString();
            // Attributes are sorted within their element, while the elements keep document order,
            // so swapped children still make a comparison fail.
            attributes.sort();
            // Nesting is compared through the indent: in the golden text Property is at depth 1
            // and gets two blanks, veneer at depth 2 gets four.
            out += QString(depth * 2, ' ') + reader.name().toString() + " " + attributes.join(' ') + "\n";
            ++depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // Malformed XML yields the parser's message in place of the outline, so a failed comparison
    // shows the reason.
    return reader.hasError() ? reader.errorString() : out;
}

// The text is copied into the result because the printer's buffer goes away with the printer on
// return.
QByteArray print(const tinyxml2::XMLDocument &document)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return QByteArray(printer.CStr());
}

// Sets the three texts and leaves both limits at PushParameter's defaults, which appear in the
// golden text as Max 9999 and Min 0.
PushParameter parameter(const std::string &expression, const std::string &name, const std::string &value)
{
    PushParameter p;
    p.expression = expression;
    p.name = name;
    p.value = value;
    return p;
}

// Builds a fresh cabinet on each call, so a test may spoil its copy without touching another test.
osg::ref_ptr<ExpressionData> sampleCabinet()
{
    osg::ref_ptr<ExpressionData> data = new ExpressionData("Cupboard");
    data->setName("左侧柜");
    // The value holds characters that XML must escape, so writing has to produce entities and
    // reading has to undo them.
    data->setProperty("veneer", std::string("橡木 & <白>"));
    // An empty key cannot name an element. The golden text has no trace of it: the writer drops
    // this entry, whereas a non-empty key that is no XML name makes the whole write fail.
    data->setProperty("", std::string("dropped"));
    data->setExpression(parameter("W", "柜宽", "600"));
    // The child is a plain ParamData without parameters, which is why the golden Panel has no
    // ParameterList.
    osg::ref_ptr<ParamData> panel = new ParamData("Panel");
    panel->setName("左侧板");
    data->addParamData(panel.get());
    return data;
}

// The writer adds some things the sample never sets: Condition="1", the list's own Name and an
// empty Property under the panel.
const char *const SampleGolden = R"(<Cupboard Name="左侧柜" Condition="1">
  <Property><veneer Value="橡木 &amp; &lt;白&gt;"/></Property>
  <ParameterList Name="参数列表"><W Name="柜宽" Value="600" Max="9999" Min="0"/></ParameterList>
  <Panel Name="左侧板" Condition="1"><Property/></Panel>
</Cupboard>)";

} // namespace

// Qt Test runs the slots in declaration order. A slot ending in _data is not a test itself but
// fills the table for the slot it is named after.
class TestElementForms : public QObject
{
    Q_OBJECT

private slots:
    void writeAgainstGolden();
    void readBack();
    void parameterLimitsUnderCommaLocale();
    void childDescriptionsByKind();
    void namesThatAreNoXmlNames_data();
    void namesThatAreNoXmlNames();
    void json();
    void wrappers();
    void factories();
};

void TestElementForms::writeAgainstGolden()
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement *root = document.NewElement("Cupboard");
    document.InsertEndChild(root);
    // The caller makes and inserts the element, and the writer fills it. The temporary cabinet
    // lives until the end of this statement, long enough for the call.
    QVERIFY(braskodIO::writeExpressionData(*sampleCabinet(), root));
    QCOMPARE(canonical(print(document)), canonical(SampleGolden));

    // No parameters, no properties: an empty "Property" and no "ParameterList".
    tinyxml2::XMLDocument plain;
    tinyxml2::XMLElement *e = plain.NewElement("Cupboard");
    plain.InsertEndChild(e);
    osg::ref_ptr<ExpressionData> empty = new ExpressionData("Cupboard");
    QVERIFY(braskodIO::writeParamData(*empty, e));
    QCOMPARE(canonical(print(plain)), canonical(R"(<Cupboard Condition="1"><Property/></Cupboard>)"));
}

void TestElementForms::readBack()
{
    tinyxml2::XMLDocument document;
    QCOMPARE(document.Parse(SampleGolden), tinyxml2::XML_SUCCESS);
    // Created without a type, so the "Cupboard" checked below can come from nothing but the
    // element's name.
    osg::ref_ptr<ExpressionData> data = new ExpressionData;
    QVERIFY(braskodIO::readParamData(*data, document.RootElement()));
    QCOMPARE(data->getDataType(), std::string("Cupboard"));
    QCOMPARE(data->getName(), std::string("左侧柜"));
    QCOMPARE(data->getProperty("veneer"), std::string("橡木 & <白>"));
    QCOMPARE(data->getPushParameterList().size(), size_t(1));
    const PushParameter &w = data->getPushParameterList().front();
    QCOMPARE(w.expression, std::string("W"));
    QCOMPARE(w.name, std::string("柜宽"));
    QCOMPARE(w.value, std::string("600"));
    QCOMPARE(w.maxValue, 9999.0);
    QCOMPARE(w.minValue, 0.0);
    QCOMPARE(data->getParamDataList().size(), size_t(1));
    QCOMPARE(data->getParamDataList().front()->getName(), std::string("左侧板"));
    // A null element is reported by a false result, not by an exception.
    QVERIFY(!braskodIO::readParamData(*data, nullptr));

    // A parameter without "Max", one whose "Min" is no number, and a second list ignored.
    QCOMPARE(document.Parse(R"(<Cupboard><ParameterList><H Value="720" Min="x"/><H Value="1"/></ParameterList>
                               <ParameterList><D/></ParameterList><Property><a/></Property></Cupboard>)"),
             tinyxml2::XML_SUCCESS);
    osg::ref_ptr<ExpressionData> hand = new ExpressionData;
    QVERIFY(braskodIO::readParamData(*hand, document.RootElement()));
    // Both H entries are kept, since XML reading does not merge equal expressions; the JSON reader
    // does. D is in the second list and does not count.
    QCOMPARE(hand->getPushParameterList().size(), size_t(2));
    // An absent Max reads as 0, not as the default of 9999 that a new PushParameter carries. An
    // unreadable Min also ends up as 0.
    QCOMPARE(hand->getPushParameterList()[0].maxValue, 0.0);
    QCOMPARE(hand->getPushParameterList()[0].minValue, 0.0);
    QCOMPARE(hand->getPushParameterList()[0].name, std::string());
    QVERIFY(hand->isHasProperty("a"));
    // An element without Value still creates the property, with empty text, so the fallback
    // "unset" is not returned.
    QCOMPARE(hand->getProperty("a", "unset"), std::string());
}

void TestElementForms::parameterLimitsUnderCommaLocale()
{
    // Has to stay alive until the function ends, so that writing and reading both happen under the
    // comma locale.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    osg::ref_ptr<ExpressionData> data = new ExpressionData("Cupboard");
    PushParameter w = parameter("W", "柜宽", "600");
    // Fractions are needed to show the effect: locale-aware formatting would print 1200,5, and
    // locale-aware parsing of "1200.5" would stop at the point and give 1200.
    w.maxValue = 1200.5;
    w.minValue = 0.25;
    data->setExpression(w);
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement *root = document.NewElement("Cupboard");
    document.InsertEndChild(root);
    QVERIFY(braskodIO::writeExpressionData(*data, root));
    const QByteArray text = print(document);
    // Looks at the raw text, not the sorted outline, so this check also needs Max to come directly
    // before Min.
    QVERIFY2(text.contains("Max=\"1200.5\" Min=\"0.25\""), text.constData());

    tinyxml2::XMLDocument again;
    QCOMPARE(again.Parse(text.constData()), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<ExpressionData> back = new ExpressionData;
    QVERIFY(braskodIO::readParamData(*back, again.RootElement()));
    QCOMPARE(back->getPushParameterList().front().maxValue, 1200.5);
    QCOMPARE(back->getPushParameterList().front().minValue, 0.25);
}

// Children are gathered kind by kind, not in document order: Panel 1, Cupboard 2, Panel 4 come
// back as Cupboard 2, Panel 1, Panel 4. Within a kind the document order holds. Foo and Group give
// no child description.
void TestElementForms::childDescriptionsByKind()
{
    tinyxml2::XMLDocument document;
    QCOMPARE(document.Parse(R"(<UnitGroup><Panel Name="1"/><Foo/><Cupboard Name="2"><Panel Name="3"/></Cupboard>
                               <Group/><Panel Name="4"/></UnitGroup>)"),
             tinyxml2::XML_SUCCESS);
    osg::ref_ptr<ParamData> data = new ParamData;
    QVERIFY(braskodIO::readParamData(*data, document.RootElement()));
    QStringList order;
    for (const osg::ref_ptr<ParamData> &child : data->getParamDataList())
        order << QString::fromStdString(child->getDataType() + child->getName());
    QCOMPARE(order, QStringList({"Cupboard2", "Panel1", "Panel4"}));
    ParamData *cupboard = data->getParamDataList().front().get();
    // A Cupboard child becomes an ExpressionData, which can hold parameters, even though its
    // parent here is a plain ParamData.
    QVERIFY(dynamic_cast<ExpressionData *>(cupboard));
    // Panel 3 belongs to the nested cupboard and so is missing from the outer list above.
    QCOMPARE(cupboard->getParamDataList().size(), size_t(1));
}

void TestElementForms::namesThatAreNoXmlNames_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("property key") << "property";
    QTest::newRow("attribute name") << "attribute";
    QTest::newRow("parameter expression") << "parameter";
    QTest::newRow("child data type") << "child";
}

void TestElementForms::namesThatAreNoXmlNames()
{
    QFETCH(QString, where);
    osg::ref_ptr<ExpressionData> data = sampleCabinet();
    // Pasted unescaped into a tag, this text would end the element and start another one named x.
    const std::string bad = "a b\"/><x";
    // Each row puts an unusable name in a different place. "1st" and "2x" fail because an XML name
    // cannot start with a digit. The last case hides the name below the panel, so the check has to
    // reach descendants as well.
    if (where == "property")
        data->setProperty(bad, std::string("1"));
    else if (where == "attribute")
        data->setAttribute("1st", "1");
    else if (where == "parameter")
        data->setExpression(parameter("2x", "", "1"));
    else
        data->getParamDataList().front()->addParamData(new ParamData(bad));
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement *root = document.NewElement("Cupboard");
    document.InsertEndChild(root);
    QVERIFY(!braskodIO::writeParamData(*data, root));
    // A refused write leaves the element as it was, with neither children nor attributes, so no
    // half-written cabinet remains in the document.
    QVERIFY(root->NoChildren());
    QVERIFY(!root->FirstAttribute());

    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    cabinet->setParamData(data.get());
    // The same refusal surfaces in three ways: braskodIO returns false, the wrapper throws
    // std::logic_error, and the manager returns null without letting an exception out.
    QVERIFY_EXCEPTION_THROWN(writeBaseCupboard(cabinet.get(), root), std::logic_error);
    QVERIFY(!UnitIOManager::get().writeUnit(cabinet.get(), document));
}

void TestElementForms::json()
{
    osg::ref_ptr<ExpressionData> data = sampleCabinet();
    Json::Value value;
    QVERIFY(braskodIO::writeExpressionData(*data, value));
    QCOMPARE(value["DataType"].asString(), std::string("Cupboard"));
    QCOMPARE(value["attributes"]["Name"].asString(), std::string("左侧柜"));
    QCOMPARE(value["ParameterList"][0]["maxValue"].asDouble(), 9999.0);
    osg::ref_ptr<ExpressionData> back = new ExpressionData;
    QVERIFY(braskodIO::readExpressionData(*back, value));
    QCOMPARE(back->getPushParameterList().size(), size_t(1));
    QCOMPARE(back->getExpression("W")->name, std::string("柜宽"));
    QCOMPARE(back->getProperty("veneer"), data->getProperty("veneer"));

    osg::ref_ptr<ParamData> plain = new ParamData;
    Json::Value empty;
    QVERIFY(braskodIO::writeParamData(*plain, empty));
    // Without properties no value is stored under the key. Indexing a missing key gives a null
    // value, so isNull covers absence too.
    QVERIFY(empty["propertys"].isNull());

    // The other spelling of the key, a duplicate "expression" and a value that is a number.
    Json::Value host;
    Json::Reader reader;
    QVERIFY(reader.parse(R"({"DataType":"Drawer","propertys":{"":"x","dw":"400"},
        "parameterList":[{"expression":"dw","name":"宽","value":"400","maxValue":800},
                         {"expression":"dw","name":"抽宽","value":450,"minValue":null}]})",
                         host));
    osg::ref_ptr<ExpressionData> read = new ExpressionData;
    QVERIFY(braskodIO::readExpressionData(*read, host));
    QCOMPARE(read->getDataType(), std::string("Drawer"));
    // The empty key is dropped on reading as well, matching the XML writer.
    QVERIFY(!read->isHasProperty(""));
    // The second "dw" replaces the first as a whole. Its missing maxValue gives the default 9999,
    // not the 800 of the entry before it, and its null minValue is accepted.
    QCOMPARE(read->getPushParameterList().size(), size_t(1));
    QCOMPARE(read->getExpression("dw")->name, std::string("抽宽"));
    // The JSON number 450 is stored as the text "450", since a parameter's value is a string.
    QCOMPARE(read->getExpression("dw")->value, std::string("450"));
    QCOMPARE(read->getExpression("dw")->maxValue, 9999.0);

    Json::Value wrongType;
    QVERIFY(reader.parse(R"({"ParameterList":[{"expression":"W","maxValue":"big"}]})", wrongType));
    // Text where a number is expected raises an exception instead of a false result, so callers
    // have to be ready for both.
    QVERIFY_EXCEPTION_THROWN(braskodIO::readExpressionData(*read, wrongType), std::exception);
}

void TestElementForms::wrappers()
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement *root = document.NewElement("Cupboard");
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    // Turns a thrown std::logic_error into its text and a normal return into an empty string.
    // Other exception types pass through and fail the test.
    const auto message = [](auto call) {
        try {
            call();
        } catch (const std::logic_error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    QCOMPARE(message([&] { readBaseCupboard(nullptr, cabinet.get()); }), QString("参数错误，无法建立柜体"));
    QCOMPARE(message([&] { readBaseCupboard(root, nullptr); }), QString("参数错误，无法建立柜体"));
    QCOMPARE(message([&] { writeBaseCupboard(nullptr, root); }), QString("参数错误，无法保存柜体"));
    QCOMPARE(message([&] { writeBaseCupboard(cabinet.get(), nullptr); }), QString("参数错误，无法保存柜体"));

    // A cabinet without data writes nothing.
    writeBaseCupboard(cabinet.get(), root);
    QVERIFY(root->NoChildren());

    // The temporary reference ends with this statement, so the cabinet has to hold its own for the
    // write that follows.
    cabinet->setParamData(sampleCabinet().get());
    writeBaseCupboard(cabinet.get(), root);
    osg::ref_ptr<Cupboard> read = new Cupboard;
    readBaseCupboard(root, read.get());
    QCOMPARE(read->getParamData()->getDataType(), std::string("Cupboard"));
    QCOMPARE(read->getParamData()->getExpression("W")->value, std::string("600"));
    // The sample contains a Panel, yet reading the cabinet creates no child unit for it.
    QVERIFY(read->getBaseUnitChildren(false).empty());
}

void TestElementForms::factories()
{
    const std::vector<std::string> names = UnitIOManager::get().getUnitFactoieNames();
    // Checks for presence alone, so further factories may be registered without breaking this
    // test.
    for (const char *kind : {"Cupboard", "Drawer", "Group", "HangingClothes", "Ironware", "Model", "Panel",
                             "UnitGroup", "VHoldProduce", "VProduce", "VSlotProduce"})
        QVERIFY2(std::find(names.begin(), names.end(), kind) != names.end(), kind);

    tinyxml2::XMLDocument document;
    QCOMPARE(document.Parse(R"(<Cupboard Name="柜"><ParameterList><W Value="600"/></ParameterList>
                               <ParameterList><D Value="1"/></ParameterList><Panel/></Cupboard>)"),
             tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(document.RootElement());
    auto *cupboard = dynamic_cast<Cupboard *>(node.get());
    QVERIFY(cupboard);
    QCOMPARE(cupboard->getParamData()->getPushParameterList().size(), size_t(1));
    // The nested Panel is not kept as a child description here, unlike with
    // braskodIO::readParamData, which stores one for it.
    QVERIFY(cupboard->getParamData()->getParamDataList().empty());

    // Parsing again clears the document and invalidates its earlier elements. The cupboard
    // survives because node holds it.
    QCOMPARE(document.Parse("<Panel/>"), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> panel = UnitIOManager::get().createUnit(document.RootElement());
    auto *unit = dynamic_cast<BaseUnit *>(panel.get());
    QVERIFY(unit && unit->getParamData());
    QCOMPARE(unit->getParamData()->getDataType(), std::string("Panel"));
    QVERIFY(unit->getParamData()->getPropertyMap().empty());

    tinyxml2::XMLElement *written = UnitIOManager::get().writeUnit(cupboard, document);
    QVERIFY(written);
    QCOMPARE(std::string(written->Name()), std::string("Cupboard"));
    QVERIFY(written->FirstChildElement("ParameterList"));

    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setName("组");
    tinyxml2::XMLElement *g = UnitIOManager::get().writeUnit(group.get(), document);
    QVERIFY(g);
    QCOMPARE(std::string(g->Attribute("Name")), std::string("组"));
    // The cast is unchecked, so the test relies on createUnit giving an osg::Group for the element
    // just written. The ref_ptr takes over the returned node.
    osg::ref_ptr<osg::Group> back = static_cast<osg::Group *>(UnitIOManager::get().createUnit(g));
    QCOMPARE(back->getName(), std::string("组"));
    osg::ref_ptr<osg::Node> leaf = new osg::Node;
    // A node that is not a group makes the Group factory return null.
    QVERIFY(!UnitIOManager::get().getUnitFactory("Group")->writeUnit(leaf.get(), document));
}

// The guiless main needs no display. The moc include below it is required because a Q_OBJECT class
// is defined in a source file.
QTEST_GUILESS_MAIN(TestElementForms)
#include "tst_elementforms.moc"
