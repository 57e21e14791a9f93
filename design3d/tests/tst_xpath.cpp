/*
 * Runs path strings against small parsed documents and compares the outcome as text. Table rows
 * name their start node by its id attribute; byId() turns that into a node, and find() folds a
 * hit, a miss and an exception into one string, so a single "expected" column covers all three.
 * Printed copies of the document taken before and after a call show that searching, and an append
 * that throws, leave it unchanged. One test puts the same queries to Python's ElementTree as an
 * independent reference. The remaining tests build their own input and check the returned element
 * pointers, texts or messages directly.
 */
#include "io/XPath.h"

#include "testsupport/PythonRun.h"

#include <tinyxml2.h>

#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

using namespace tinyxml2;
using namespace tinyxml2::tixml2ex;

namespace {

// Two connections whose first has no "A" parameter (backtracking), a nested group
// (descendants) and a sibling holding the same names (confinement to the subtree).
const char *const kDocument = R"(<Root id="root">
  <Connection id="c1" Name="a">
    <Parameter id="p1" Abbreviation="B" Value="1"/>
  </Connection>
  <Connection id="c2" Name="a">
    <Parameter id="p2" Abbreviation="A" Value="2"/>
    <Parameter id="p3" Abbreviation="A" Value="3"/>
    <Group id="g1"><Parameter id="p4" Abbreviation="C"/></Group>
  </Connection>
  <Other id="o1"><Parameter id="p5" Abbreviation="C"/></Other>
</Root>
)";

// Walks the elements in document order without recursion. "document" gives the document node
// itself, and an unknown id gives null, which the "nowhere" rows use to pass a null node.
XMLNode *byId(XMLDocument &doc, const QString &id)
{
    if (id == "document")
        return &doc;
    for (XMLElement *e = doc.RootElement(); e;) {
        if (id == e->Attribute("id"))
            return e;
        if (XMLElement *child = e->FirstChildElement()) {
            e = child;
            continue;
        }
        // Climbs until an element has a next sibling. From p4 this goes to g1, then c2, whose
        // sibling is o1. Above the root the parent is the document, ToElement() gives null there
        // and the walk ends.
        while (e && !e->NextSiblingElement())
            e = e->Parent() ? e->Parent()->ToElement() : nullptr;
        e = e ? e->NextSiblingElement() : nullptr;
    }
    return nullptr;
}

// A null element becomes the text "null", so a miss can stand in the same column as an id.
QString idOf(const XMLElement *e)
{
    return e ? QString::fromUtf8(e->Attribute("id")) : QStringLiteral("null");
}

QByteArray print(const XMLDocument &doc)
{
    XMLPrinter printer;
    doc.Print(&printer);
    // CStr() points into the printer's own buffer, so the text is copied before the printer goes
    // out of scope.
    return QByteArray(printer.CStr());
}

// The first match, or the exception's text.
QString find(XMLDocument &doc, const QString &start, const QString &path)
{
    try {
        return idOf(findElement(byId(doc, start), path.toStdString()));
    } catch (const XmlException &e) {
        return QStringLiteral("throws ") + e.what();
    }
}

} // namespace

class TestXPath : public QObject
{
    Q_OBJECT

private slots:
    void findElement_data();
    void findElement();
    void agreesWithElementTree();
    void appendElement_data();
    void appendElement();
    void findOrAppendAddsMissingStep();
    void repeatedDescendantSteps();
    void failedAppendLeavesDocument();
    void findOrCreateChild();
    void attributeText();
};

void TestXPath::findElement_data()
{
    // Each row is a start id, a path and the result in the form find() returns: an id, "null", or
    // "throws " followed by the message.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Both p2 and p3 match; the first in document order is returned.
    QTest::newRow("predicate") << "c2" << "Parameter[@Abbreviation='A']" << "p2";
    QTest::newRow("predicate, no match") << "c1" << "Parameter[@Abbreviation='A']" << "null";
    // c1 satisfies the first step but has no "A" parameter, so the search must go back and try c2.
    QTest::newRow("backtracks to the second connection") << "root" << "Connection/Parameter[@Abbreviation='A']" << "p2";
    QTest::newRow("two predicates") << "root" << "Connection[@Name='a'][@id='c2']" << "c2";
    QTest::newRow("presence only") << "c2" << "Parameter[@Value]" << "p2";
    // An empty value after the equals sign tests presence only: p2 matches although its Value is
    // "2".
    QTest::newRow("presence with empty value") << "c2" << "Parameter[@Value=]" << "p2";
    QTest::newRow("absent attribute") << "c2" << "Parameter[@Missing]" << "null";
    QTest::newRow("unquoted value") << "c2" << "Parameter[@Value=3]" << "p3";
    // The second Parameter is p3, so p2 shows that the number has no effect.
    QTest::newRow("position ignored") << "c2" << "Parameter[2]" << "p2";
    // With the predicate applied the answer would be c2; c1 shows that only the name was used.
    QTest::newRow("unclosed predicate dropped") << "root" << "Connection[@id='c2'" << "c1";
    // The dot is rejected even inside quotes, so such a value cannot be searched for and the
    // caller gets an exception, not a miss.
    QTest::newRow("dot in value") << "c2" << "Parameter[@Value='2.0']" << "throws ill formed XPath";
    QTest::newRow("star in value") << "c2" << "Parameter[@Value=*]" << "throws ill formed XPath";
    QTest::newRow("double equals") << "c2" << "Parameter[@Value=='2']" << "throws ill formed XPath";
    QTest::newRow("stray bracket") << "c2" << "Parameter]" << "throws ill formed XPath";
    QTest::newRow("at outside brackets") << "c2" << "Para@meter" << "throws ill formed XPath";
    QTest::newRow("three dots") << "c2" << "..." << "throws ill formed XPath";
    QTest::newRow("star then dot") << "c2" << "*." << "throws ill formed XPath";
    // A leading slash starts at the document element, wherever the start node lies.
    QTest::newRow("absolute, document element") << "p1" << "/Root" << "root";
    QTest::newRow("absolute, one step") << "p1" << "/Root/Connection" << "c1";
    QTest::newRow("absolute, deep") << "p1" << "/Root/Connection[@Name='a']/Parameter[@Value='3']" << "p3";
    // A wrong first name in an absolute path throws, unlike a later step that finds nothing, which
    // gives null.
    QTest::newRow("absolute, mismatch") << "c1" << "/Other" << "throws document element name mismatch";
    // Root has no x attribute and is still returned.
    QTest::newRow("absolute, predicates of the first step untested") << "c1" << "/Root[@x='y']" << "root";
    QTest::newRow("absolute, parent of document element") << "c1" << "/Root/.." << "null";
    QTest::newRow("descendant stays in the subtree") << "c1" << "//Parameter" << "p1";
    QTest::newRow("descendant, nested") << "c2" << "//Parameter[@Abbreviation='C']" << "p4";
    QTest::newRow("descendant after a step") << "root" << "Other//Parameter" << "p5";
    // g1 exists under c2, so null shows that the search does not leave c1.
    QTest::newRow("descendant, none in subtree") << "c1" << "//Group" << "null";
    QTest::newRow("parent") << "c1" << ".." << "root";
    QTest::newRow("parent of document element") << "root" << ".." << "null";
    QTest::newRow("self") << "c2" << "." << "c2";
    QTest::newRow("self then child") << "c2" << "./Parameter" << "p2";
    // Up from p4 to g1, then to c2, and down again to p3.
    QTest::newRow("parent then child") << "p4" << "../../Parameter[@Value='3']" << "p3";
    QTest::newRow("any child") << "root" << "*" << "c1";
    QTest::newRow("any child backtracks") << "root" << "*/Group" << "g1";
    // The slash leaves an empty last step, which matches no element.
    QTest::newRow("trailing slash") << "root" << "Connection/" << "null";
    QTest::newRow("lone slash") << "root" << "/" << "null";
    QTest::newRow("empty path") << "root" << "" << "null";
    QTest::newRow("null node") << "nowhere" << "Connection" << "null";
    // Seen from the document node, Root is itself a child and has to be named in the path.
    QTest::newRow("from the document node") << "document" << "Root/Other" << "o1";
    QTest::newRow("spaces belong to the name") << "root" << "Connection " << "null";
}

void TestXPath::findElement()
{
    QFETCH(QString, start);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    XMLDocument doc;
    QCOMPARE(doc.Parse(kDocument), XML_SUCCESS);
    const QByteArray before = print(doc);
    QCOMPARE(find(doc, start, path), expected);
    // Checked for throwing rows as well, since find() has already turned the exception into text.
    QCOMPARE(print(doc), before);
}

// Python's ElementTree reads the same paths (its spelling where it differs) and its first
// match must be ours.
void TestXPath::agreesWithElementTree()
{
    // Start id, our path, ElementTree's path. They differ where a path begins with "//", which
    // ElementTree wants as ".//" when searching from an element.
    const QList<QStringList> rows = {
        {"c2", "Parameter[@Abbreviation='A']", "Parameter[@Abbreviation='A']"},
        {"c1", "Parameter[@Abbreviation='A']", "Parameter[@Abbreviation='A']"},
        {"root", "Connection/Parameter[@Abbreviation='A']", "Connection/Parameter[@Abbreviation='A']"},
        {"root", "Connection[@Name='a'][@id='c2']", "Connection[@Name='a'][@id='c2']"},
        {"c2", "Parameter[@Value]", "Parameter[@Value]"},
        {"c1", "//Parameter", ".//Parameter"},
        {"c2", "//Parameter[@Abbreviation='C']", ".//Parameter[@Abbreviation='C']"},
        {"root", "Other//Parameter", "Other//Parameter"},
        {"root", "*/Group", "*/Group"},
        {"root", "*", "*"},
        {"c2", "./Parameter", "./Parameter"},
        {"root", "Connection/..", "Connection/.."},
        {"root", "Connection/Group/Parameter", "Connection/Group/Parameter"},
        {"root", "Missing", "Missing"},
    };
    // With -c, sys.argv[0] is "-c" itself, so the document is argument 1 and the list of queries
    // argument 2. The reply is a JSON array of ids in query order, with 'null' for a miss, the
    // same word idOf() uses.
    const QString script = QStringLiteral(
        "import sys, json, xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(sys.argv[1])\n"
        "index = {e.get('id'): e for e in root.iter()}\n"
        "out = []\n"
        "for start, path in json.loads(sys.argv[2]):\n"
        "    m = index[start].find(path)\n"
        "    out.append('null' if m is None else m.get('id'))\n"
        "print(json.dumps(out))\n");
    QJsonArray queries;
    for (const QStringList &row : rows)
        queries.append(QJsonArray{row[0], row[2]});
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", script, QString::fromUtf8(kDocument),
                                      QString::fromUtf8(QJsonDocument(queries).toJson(QJsonDocument::Compact))},
                                     {}, &out, &error),
             qPrintable(error));
    const QJsonArray theirs = QJsonDocument::fromJson(out).array();
    // Output that is not a JSON array parses to an empty one and fails here, before the answers
    // are paired with the rows by index.
    QCOMPARE(theirs.size(), rows.size());
    XMLDocument doc;
    QCOMPARE(doc.Parse(kDocument), XML_SUCCESS);
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(find(doc, rows[i][0], rows[i][1]) == theirs[i].toString(), qPrintable(rows[i][1]));
}

void TestXPath::appendElement_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // the start element's subtree afterwards, or the error

    // Value="9" and the text "t" come from the call in appendElement(); the predicate supplies
    // Abbreviation="X".
    QTest::newRow("predicate and extra attribute after the last child element")
        << "c1" << "Parameter[@Abbreviation='X']"
        << R"(<Connection id="c1" Name="a"><Parameter id="p1" Abbreviation="B" Value="1"/><Parameter Abbreviation="X" Value="9">t</Parameter></Connection>)";
    QTest::newRow("extra attribute overwrites the predicate")
        << "c1" << "Parameter[@Value='1']"
        << R"(<Connection id="c1" Name="a"><Parameter id="p1" Abbreviation="B" Value="1"/><Parameter Value="9">t</Parameter></Connection>)";
    QTest::newRow("repeated predicate keeps the last")
        << "c1" << "A[@x='1'][@x='2']"
        << R"(<Connection id="c1" Name="a"><Parameter id="p1" Abbreviation="B" Value="1"/><A x="2" Value="9">t</A></Connection>)";
    // "//" and "." create nothing, so the chain is A, B, C, and only the last element gets the
    // extra attribute and the text.
    QTest::newRow("axes play no part") << "p5" << "A//B/./C"
        << R"(<Parameter id="p5" Abbreviation="C"><A><B><C Value="9">t</C></B></A></Parameter>)";
    // /Root is checked against the document element's name but not walked to: A lands under p5.
    QTest::newRow("absolute path goes below the start node") << "p5" << "/Root/A"
        << R"(<Parameter id="p5" Abbreviation="C"><A Value="9">t</A></Parameter>)";
    QTest::newRow("star") << "c1" << "*" << "throws unable to append element";
    QTest::newRow("only dots") << "c1" << "./.." << "throws unable to append element";
    QTest::newRow("empty path") << "c1" << "" << "throws null element";
    QTest::newRow("null node") << "nowhere" << "A" << "throws null element";
    QTest::newRow("ill formed") << "c1" << "A[@x='1.5']" << "throws ill formed XPath";
    QTest::newRow("mismatch") << "c1" << "/Other/A" << "throws document element name mismatch";
    // Names XML does not allow would be saved into a file no reader opens.
    QTest::newRow("space in a name") << "c1" << "A B" << "throws invalid element name";
    // The first step is valid and the second is not; the comparison after the throw shows that no
    // lone A is left behind.
    QTest::newRow("digit first") << "c1" << "A/1B" << "throws invalid element name";
    QTest::newRow("tag characters") << "c1" << "A/B>" << "throws invalid element name";
    QTest::newRow("quote in an attribute name") << "c1" << "A[@x\"y='1']" << "throws invalid attribute name";
    QTest::newRow("Chinese name") << "c1" << "参数"
        << R"(<Connection id="c1" Name="a"><Parameter id="p1" Abbreviation="B" Value="1"/><参数 Value="9">t</参数></Connection>)";
}

void TestXPath::appendElement()
{
    QFETCH(QString, start);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    XMLDocument doc(true, COLLAPSE_WHITESPACE);
    QCOMPARE(doc.Parse(kDocument), XML_SUCCESS);
    const QByteArray before = print(doc);
    XMLNode *node = byId(doc, start);
    try {
        // Qualified because the test slot of the same name hides the library function inside this
        // class.
        XMLElement *made = tixml2ex::appendElement(node, path.toStdString(), {{"Value", "9"}}, "t");
        QVERIFY(made);
        // A null file prints to memory, and compact mode adds no line breaks or indents, so the
        // result matches the one-line expected text.
        XMLPrinter printer(nullptr, true);
        node->Accept(&printer);
        QCOMPARE(QString::fromUtf8(printer.CStr()), expected);
    } catch (const XmlException &e) {
        // A row that should throw but does not fails above instead, because printed XML never
        // equals "throws ...".
        QCOMPARE(QStringLiteral("throws ") + e.what(), expected);
        QCOMPARE(print(doc), before);
    }
}

void TestXPath::findOrAppendAddsMissingStep()
{
    XMLDocument doc;
    QCOMPARE(doc.Parse(kDocument), XML_SUCCESS);
    XMLElement *root = doc.RootElement();
    // The whole path already exists, so p5 is returned and nothing is added.
    QCOMPARE(idOf(findOrAppendElement(root, "Other/Parameter", {}, "")), QStringLiteral("p5"));
    XMLElement *made = findOrAppendElement(root, "Other/New[@k='v']", {{"a", "b"}}, "text");
    QVERIFY(made);
    QCOMPARE(QString(made->Parent()->ToElement()->Name()), QStringLiteral("Other"));
    // A second "Other" after the last child element, holding the new step.
    QCOMPARE(made->Parent(), root->LastChildElement());
    QVERIFY(root->LastChildElement() != root->FirstChildElement("Other"));
    QCOMPARE(QString(made->Attribute("k")), QStringLiteral("v"));
    QCOMPARE(QString(made->Attribute("a")), QStringLiteral("b"));
    QCOMPARE(QString(made->GetText()), QStringLiteral("text"));
    // Found from then on.
    QCOMPARE(findOrAppendElement(root, "Other/New[@k='v']", {}, ""), made);
}

// Eight descendant steps over 40 nested elements: a search that tries every way of
// placing the steps is C(40, 8) deep; each (step, element) is tried once.
void TestXPath::repeatedDescendantSteps()
{
    // Nests a0 to a39, with c inside the innermost and no b anywhere, so the "//b" search has to
    // run out of possibilities before it returns null.
    QByteArray xml;
    for (int i = 0; i < 40; ++i)
        xml += "<a id=\"a" + QByteArray::number(i) + "\">";
    xml += "<c id=\"c\"/>";
    for (int i = 0; i < 40; ++i)
        xml += "</a>";
    XMLDocument doc;
    QCOMPARE(doc.Parse(xml.constData()), XML_SUCCESS);
    const QString steps = "//a//a//a//a//a//a//a//a";
    QCOMPARE(find(doc, "document", steps + "//b"), QStringLiteral("null"));
    QCOMPARE(find(doc, "document", steps + "//c"), QStringLiteral("c"));
    // Each step goes down at least one level: the first match of step one is a0, so that of step
    // eight is a7.
    QCOMPARE(find(doc, "document", steps), QStringLiteral("a7"));
}

void TestXPath::failedAppendLeavesDocument()
{
    XMLDocument doc;
    QCOMPARE(doc.Parse(kDocument), XML_SUCCESS);
    const QByteArray before = print(doc);
    // Neither "*" nor ".." gives a name to create, so there is nothing to append.
    QVERIFY_EXCEPTION_THROWN(tixml2ex::appendElement(doc.RootElement(), "*/..", {{"a", "b"}}, "x"), XmlException);
    QCOMPARE(print(doc), before);
}

void TestXPath::findOrCreateChild()
{
    XMLDocument doc;
    // The text and the comment come before A, so the lookup has to pass over children that are not
    // elements.
    QCOMPARE(doc.Parse("<R>text<!--c--><A/></R>"), XML_SUCCESS);
    XMLElement *root = doc.RootElement();
    QCOMPARE(tixml2ex::findOrCreateChild(root, "A"), root->FirstChildElement("A"));
    XMLElement *b = tixml2ex::findOrCreateChild(root, "B");
    QCOMPARE(root->LastChild(), static_cast<XMLNode *>(b));
    // The second call returns the element made by the first instead of adding another B.
    QCOMPARE(tixml2ex::findOrCreateChild(root, "B"), b);
    try {
        tixml2ex::findOrCreateChild(nullptr, "B");
        QFAIL("no exception");
    } catch (const XmlException &e) {
        QCOMPARE(QString(e.what()), QStringLiteral("null element"));
    }
}

void TestXPath::attributeText()
{
    XMLDocument doc;
    QCOMPARE(doc.Parse(R"(<R a="x" e=""/>)"), XML_SUCCESS);
    const XMLElement *root = doc.RootElement();
    QCOMPARE(getAttributeText(root, "a", true), std::string("x"));
    // An attribute that is present but empty satisfies the required flag; only an absent one
    // throws.
    QCOMPARE(getAttributeText(root, "e", true), std::string());
    QCOMPARE(getAttributeText(root, "b", false), std::string());
    // Returns the exception's text, or an empty string if nothing was thrown, which then fails the
    // comparisons below.
    const auto message = [&](const XMLElement *e, const std::string &name) {
        try {
            getAttributeText(e, name, true);
        } catch (const XmlException &error) {
            const std::logic_error &asLogic = error; // caught by callers as a logic error
            return QString(asLogic.what());
        }
        return QString();
    };
    QCOMPARE(message(root, "b"), QStringLiteral("attribute not present"));
    QCOMPARE(message(root, ""), QStringLiteral("missing attribute name"));
    QCOMPARE(message(nullptr, "a"), QStringLiteral("null element"));
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestXPath)
#include "tst_xpath.moc"
