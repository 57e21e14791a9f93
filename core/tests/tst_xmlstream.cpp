/*
 * Checks that XML files become BaseModel trees and that trees become files again, by writing small
 * inputs into a temporary folder, reading them with DeserializeXml and comparing names, keys and
 * children, or by saving with SerializeXml and comparing bytes or the tree read back. An element's
 * text is held as a property whose key is the element's own name, and many expectations rest on
 * that. A read that fails gives a model with no name, keys or children, while a write that fails
 * returns false. Reader and writer are held to the same limits on names and nesting depth.
 */
#include "XmlStream.h"

#include "FileBytes.h"
#include "TempHome.h"

#include <QTest>
#include <QTextCodec>

using velmor::test::readFile;
using namespace PRODENTITY;

namespace {

// `levels` elements named e, each the only child of the one before.
BaseModel nestedChain(int levels)
{
    // Built from the innermost element outwards: each pass wraps the chain so far in a new parent,
    // so 3 gives e inside e inside e. A count of 1 or less still gives one element.
    BaseModel element(QStringLiteral("e"));
    for (int i = 1; i < levels; ++i) {
        BaseModel parent(QStringLiteral("e"));
        parent.AddChild(element);
        element = parent;
    }
    return element;
}

QString fixture(const QString &name)
{
    // The macro must expand to a string literal, since it is joined to "/data/" at compile time.
    return QStringLiteral(VELMOR_TEST_DATA_DIR "/data/") + name;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row, so the two names must stay in
// step.
class TestXmlStream : public QObject
{
    Q_OBJECT
private slots:
    void textAndAttributesOnOneElement();
    void textElementRoundTrip();
    void lastTextRunWins();
    void badInput_data();
    void badInput();
    void directoryReadsEmpty();
    void escapingSurvives();
    void withoutDeclaration();
    void declaredEncodingHonoured_data();
    void declaredEncodingHonoured();
    void misdeclaredUtf8StillReads_data();
    void misdeclaredUtf8StillReads();
    void nulEndsTheText_data();
    void nulEndsTheText();
    void orderFixtureRoundTrip();
    void unwritableTreeLeavesFileAlone_data();
    void unwritableTreeLeavesFileAlone();
    void deepestWritableTreeReadsBack();
    void attributeOrderKept();
    void prefixedNamesWritten();

private:
    // One folder serves the whole run, so tests use different file names, and a test that reuses a
    // name across rows must rewrite the file first.
    velmor::test::TempHome m_home;
};

void TestXmlStream::textAndAttributesOnOneElement()
{
    const QString path = m_home.write("a.xml", "<a x=\"1\">hi</a>");
    BaseModel a = XmlStream::DeserializeXml(path);
    QCOMPARE(a.get_Name(), QStringLiteral("a"));
    // The text arrives after the attributes, under the key "a" taken from the element name.
    QCOMPARE(a.Keys(), QStringList({"x", "a"}));
    QCOMPARE(a.GetProperty("a"), QStringLiteral("hi"));

    const QString out = m_home.file("a-out.xml");
    QVERIFY(XmlStream::SerializeXml(a, out, true));
    // With a second property present, the text is not written back as text: it becomes the
    // attribute a="hi".
    QCOMPARE(readFile(out), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" a=\"hi\"/>\n"));
}

void TestXmlStream::textElementRoundTrip()
{
    const QString path = m_home.write("code.xml", "<Code>12</Code>");
    BaseModel code = XmlStream::DeserializeXml(path);
    QCOMPARE(code.Keys(), QStringList({"Code"}));
    QCOMPARE(code.GetProperty("Code"), QStringLiteral("12"));
    const QString out = m_home.file("code-out.xml");
    QVERIFY(XmlStream::SerializeXml(code, out, true));
    // Here the only property bears the element's name, so it is written as text and the file keeps
    // its shape.
    QCOMPARE(readFile(out), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Code>12</Code>\n"));
}

void TestXmlStream::lastTextRunWins()
{
    // The child and the comment split the text into three runs. Each is stored under the same key
    // "a", so "first" and "second" are overwritten and "third" stays. The comment adds no child.
    const QString path = m_home.write("split.xml", "<a>first<b/>second<!-- c -->third</a>");
    BaseModel a = XmlStream::DeserializeXml(path);
    QCOMPARE(a.GetProperty("a"), QStringLiteral("third"));
    QCOMPARE(a.ChildNodes().size(), 1);
}

void TestXmlStream::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    QTest::newRow("two roots") << QByteArray("<a/><b/>");
    // Root and Cabinet have already been opened when the input stops, yet nothing of them may
    // appear in the result.
    QTest::newRow("truncated") << QByteArray("<Root><Cabinet Name=\"x\"><Panel");
    QTest::newRow("unclosed") << QByteArray("<Root><Cabinet></Root>");
    QTest::newRow("not XML") << QByteArray("Name,Width\nSide,560\n");
    // The length is given because the bytes end in two NULs, and the constructor without a length
    // would stop at the first.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10);
    QTest::newRow("nameless element") << QByteArray("<?xml version=\"1.0\"?>\n< />\n");
    // Well formed apart from its 600 levels, which exceed the 512 that
    // deepestWritableTreeReadsBack reads.
    QTest::newRow("too deep") << QByteArray(QByteArray("<a>").repeated(600) + QByteArray("</a>").repeated(600));
    // About 300 KB of references would expand to 400,000,000 characters, so the whole document has
    // to be refused, not shortened.
    QTest::newRow("an entity of 4,000 characters used 100,000 times")
        << "<!DOCTYPE Root [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Root><Cabinet Name=\"x\">"
               + QByteArray("&e;").repeated(100000) + "</Cabinet></Root>";
    // The GB18030 declaration alone is accepted in declaredEncodingHonoured; with an entity
    // declared in an internal subset the read must come back empty.
    QTest::newRow("subset in GB18030")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?><!DOCTYPE Root [<!ENTITY e \"\xD6\xD0\">]>"
                      "<Root><Cabinet Name=\"&e;\"/></Root>");
}

void TestXmlStream::badInput()
{
    QFETCH(QByteArray, bytes);
    // The row name becomes part of the file name, so it must not contain a slash or another
    // character that file names forbid.
    const QString path = m_home.write(QStringLiteral("bad-%1.xml").arg(QTest::currentDataTag()), bytes);
    const BaseModel e = XmlStream::DeserializeXml(path);
    QVERIFY(e.get_Name().isEmpty());
    QVERIFY(e.Keys().isEmpty());
    QVERIFY(e.ChildNodes().isEmpty());
}

void TestXmlStream::directoryReadsEmpty()
{
    // A directory, a null path and a missing file give the same empty model as malformed content,
    // so a caller can't tell these cases apart by the result.
    QVERIFY(XmlStream::DeserializeXml(m_home.path()).get_Name().isEmpty());
    QVERIFY(XmlStream::DeserializeXml(QString()).get_Name().isEmpty());
    QVERIFY(XmlStream::DeserializeXml(m_home.path() + "/missing.xml").get_Name().isEmpty());
}

void TestXmlStream::escapingSurvives()
{
    BaseModel e(QStringLiteral("Panel"));
    // An XML parser turns a raw line break or tab in an attribute into a space, so these two come
    // back only if they are written as character references.
    const QString nasty = QStringLiteral("<a> & \"b\" 'c' \n tab\t");
    e.SetProperty(QStringLiteral("Memo"), nasty);
    BaseModel text(QStringLiteral("Note"));
    // The sole property shares the name Note, so this value goes out as element text and covers
    // escaping there, while Memo covers attributes.
    text.SetProperty(QStringLiteral("Note"), QStringLiteral("1 < 2 && 3 > 2"));
    e.AddChild(text);
    const QString out = m_home.file("esc.xml");
    QVERIFY(XmlStream::SerializeXml(e, out, true));
    BaseModel back = XmlStream::DeserializeXml(out);
    QVERIFY(back.IsEqual(e));
    QCOMPARE(back.GetProperty("Memo"), nasty);
}

void TestXmlStream::withoutDeclaration()
{
    BaseModel e(QStringLiteral("门板"));
    e.SetProperty(QStringLiteral("名称"), QStringLiteral("柜门"));
    const QString out = m_home.file("nodecl.xml");
    QVERIFY(XmlStream::SerializeXml(e, out, false));
    const QByteArray bytes = readFile(out);
    QVERIFY(!bytes.startsWith("<?xml"));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // With neither declaration nor byte-order mark, XML defaults to UTF-8, so the bytes must be
    // exactly that. Trimming ignores the line end.
    QCOMPARE(QString::fromUtf8(bytes).trimmed(), QStringLiteral("<门板 名称=\"柜门\"/>"));
}

void TestXmlStream::declaredEncodingHonoured_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("GB18030") << QByteArray("GB18030");
    QTest::newRow("Big5") << QByteArray("Big5");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
}

void TestXmlStream::declaredEncodingHonoured()
{
    QFETCH(QByteArray, codec);
    // The same codec name goes into the declaration and does the encoding below. The characters
    // are traditional because Big5 has no simplified forms such as 门.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<Root Name=\"門板 右側\">門</Root>\n")
                             .arg(QString::fromLatin1(codec));
    QTextCodec *c = QTextCodec::codecForName(codec);
    // codecForName returns null for a codec the Qt build lacks, and the next statement
    // dereferences it.
    QVERIFY(c);
    const QString path = m_home.write("enc-" + codec + ".xml", c->fromUnicode(text));
    BaseModel root = XmlStream::DeserializeXml(path);
    QCOMPARE(root.GetProperty("Name"), QStringLiteral("門板 右側"));
    QCOMPARE(root.GetProperty("Root"), QStringLiteral("門"));
}

void TestXmlStream::misdeclaredUtf8StillReads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("declared utf-16") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n");
    QTest::newRow("declared ANSI") << QByteArray("<?xml version=\"1.0\" encoding=\"ANSI\"?>\n");
    QTest::newRow("byte-order mark, declared Unicode")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Unicode\"?>");
}

void TestXmlStream::misdeclaredUtf8StillReads()
{
    QFETCH(QByteArray, head);
    // The body is UTF-8 in each row, whatever the head declares. Believing "utf-16" would pair
    // single bytes into wrong characters, so the reader has to fall back on what the bytes are.
    const QString path = m_home.write("misdeclared.xml", head + QStringLiteral("<Root Name=\"左侧板\"><Cabinet/></Root>\n").toUtf8());
    BaseModel root = XmlStream::DeserializeXml(path);
    QCOMPARE(root.get_Name(), QStringLiteral("Root"));
    QCOMPARE(root.GetProperty("Name"), QStringLiteral("左侧板"));
    QCOMPARE(root.ChildNodes().size(), 1);
}

void TestXmlStream::nulEndsTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("<Root Name=\"左侧板\"/>");
    // The explicit 8 counts the leading NUL and the seven bytes after it; without it the array
    // would be empty. The invalid bytes must not affect how the text before them is decoded.
    QTest::newRow("UTF-8, bytes after the NUL not UTF-8") << text.toUtf8() + QByteArray("\0\xFF\xFE junk", 8);
    // The tail is well formed, so if it were read it would be a second root and the document would
    // be refused.
    QTest::newRow("GB18030 declared")
        << QTextCodec::codecForName("GB18030")->fromUnicode(
               QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>") + text)
               + QByteArray("\0<tail/>", 8);
    // In UTF-16 LE a plain "<" is the bytes 3C 00, so a single zero byte can't mark the end; only
    // a whole zero character does.
    QTest::newRow("UTF-16 LE with a mark")
        << "\xFF\xFE" + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text + QChar(0) + QStringLiteral("<x/>"));
}

void TestXmlStream::nulEndsTheText()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_home.write("nul.xml", bytes);
    BaseModel root = XmlStream::DeserializeXml(path);
    QCOMPARE(root.get_Name(), QStringLiteral("Root"));
    QCOMPARE(root.GetProperty("Name"), QStringLiteral("左侧板"));
}

void TestXmlStream::orderFixtureRoundTrip()
{
    BaseModel first = XmlStream::DeserializeXml(fixture("order3.xml"));
    QCOMPARE(first.get_Name(), QStringLiteral("Root"));
    QCOMPARE(first.ChildNodes().size(), 3);
    BaseModel &cab2 = first.ChildNodes()[1];
    QCOMPARE(cab2.GetNodeProperty("OrderNo"), QStringLiteral("DD-2026-001"));
    QCOMPARE(cab2.GetNodeProperty("Remark"), QStringLiteral("门板 <加厚>"));
    QCOMPARE(first.ChildNodes()[0].ChildNodes()[1].GetProperty("width"), QStringLiteral("560.5"));

    const QString out1 = m_home.file("rt1.xml");
    const QString out2 = m_home.file("rt2.xml");
    QVERIFY(XmlStream::SerializeXml(first, out1, true));
    BaseModel second = XmlStream::DeserializeXml(out1);
    QVERIFY(second.IsEqual(first));
    QVERIFY(XmlStream::SerializeXml(second, out2, true));
    // Compared with the first output and not the fixture, whose own layout may differ. Saving what
    // was just loaded must not change a byte.
    QCOMPARE(readFile(out2), readFile(out1));
    // Four spaces per level.
    QVERIFY(readFile(out1).contains("\n        <Panel Name=\"左侧板\""));
}

void TestXmlStream::unwritableTreeLeavesFileAlone_data()
{
    QTest::addColumn<BaseModel>("tree");
    QTest::newRow("empty root name") << BaseModel();
    BaseModel child(QStringLiteral("Root"));
    // The root is valid here, so the check has to reach the children before the file is touched.
    child.AddChild(BaseModel());
    QTest::newRow("empty child name") << child;
    BaseModel badKey(QStringLiteral("Root"));
    badKey.SetProperty(QStringLiteral("a b"), QStringLiteral("1"));
    QTest::newRow("attribute key with space") << badKey;
    BaseModel control(QStringLiteral("Root"));
    // XML 1.0 does not allow this character even as a character reference, so escaping can't
    // rescue the value.
    control.SetProperty(QStringLiteral("x"), QString(QChar(0x01)));
    QTest::newRow("control character in value") << control;
    // Both are refused by the reader's name tables although they lie beyond ASCII.
    BaseModel wideBracket(QStringLiteral("Root"));
    wideBracket.SetProperty(QStringLiteral("尺寸（mm）"), QStringLiteral("600"));
    QTest::newRow("attribute key with a full-width bracket") << wideBracket;
    QTest::newRow("element name with a multiplication sign") << BaseModel(QStringLiteral("规格×"));
    QTest::newRow("nested one level deeper than a read takes") << nestedChain(513);
    // Names the reader refuses, ASCII ones too, as element and as attribute names.
    const QStringList refused = {":a", "a:", "a::b", "x:1", "1a", "-a", ".a", "a b", "a\x01b", "a>b"};
    for (const QString &name : refused) {
        QString shown = name;
        shown.replace(QChar(0x01), QStringLiteral("\\x01"));
        QTest::addRow("element \"%s\"", qPrintable(shown)) << BaseModel(name);
        BaseModel attribute(QStringLiteral("Root"));
        attribute.SetProperty(name, QStringLiteral("1"));
        QTest::addRow("attribute \"%s\"", qPrintable(shown)) << attribute;
        // Third position for the name: a child whose only property repeats its own name is written
        // as text, so the name is tested on that route too.
        BaseModel textElement(QStringLiteral("Root"));
        BaseModel text(name);
        text.SetProperty(name, QStringLiteral("t"));
        textElement.AddChild(text);
        QTest::addRow("text element \"%s\"", qPrintable(shown)) << textElement;
    }
}

void TestXmlStream::unwritableTreeLeavesFileAlone()
{
    QFETCH(BaseModel, tree);
    const QString path = m_home.write("keep.xml", "<Root keep=\"yes\"/>");
    QVERIFY(!XmlStream::SerializeXml(tree, path, true));
    // The old content must remain byte for byte, so a tree has to be refused before the target is
    // truncated or replaced.
    QCOMPARE(readFile(path), QByteArray("<Root keep=\"yes\"/>"));
    // The tree is valid in both calls, so only the path can cause the failure. Missing folders are
    // not created.
    QVERIFY(!XmlStream::SerializeXml(BaseModel("ok"), QString(), true));
    QVERIFY(!XmlStream::SerializeXml(BaseModel("ok"), m_home.path() + "/no/such/folder/x.xml", true));
}

void TestXmlStream::deepestWritableTreeReadsBack()
{
    // The greatest depth both sides accept; the 513 row above is refused on writing. If one limit
    // changes, the other must follow, or a saved file could no longer be read.
    BaseModel tree = nestedChain(512);
    tree.SetProperty(QStringLiteral("生产属性"), QStringLiteral("门板"));
    const QString path = m_home.file("deep.xml");
    QVERIFY(XmlStream::SerializeXml(tree, path, true));
    BaseModel back = XmlStream::DeserializeXml(path);
    QCOMPARE(back.get_Name(), QStringLiteral("e"));
    QVERIFY(back.IsEqual(tree));
}

void TestXmlStream::attributeOrderKept()
{
    const QString path = m_home.write("order.xml", "<a z=\"1\" B=\"2\" a=\"3\" m=\"4\"/>");
    BaseModel a = XmlStream::DeserializeXml(path);
    // File order, not sorted order, which would put "B" first. Key "a" equals the element name but
    // came from an attribute, and among other keys it is written as one again.
    QCOMPARE(a.Keys(), QStringList({"z", "B", "a", "m"}));
    const QString out = m_home.file("order-out.xml");
    QVERIFY(XmlStream::SerializeXml(a, out, false));
    QCOMPARE(readFile(out).trimmed(), QByteArray("<a z=\"1\" B=\"2\" a=\"3\" m=\"4\"/>"));
}

void TestXmlStream::prefixedNamesWritten()
{
    // Names are kept with their prefix, so the reader must return "v:Root" and not "Root". The
    // xmlns:v property is an ordinary key in the tree, yet it is what declares the prefix for the
    // root and child once written.
    BaseModel root(QStringLiteral("v:Root"));
    root.SetProperty(QStringLiteral("xml:lang"), QStringLiteral("zh"));
    root.SetProperty(QStringLiteral("xmlns:v"), QStringLiteral("urn:velmor"));
    root.SetProperty(QStringLiteral("a.b-c_1"), QStringLiteral("1"));
    BaseModel child(QStringLiteral("v:板件"));
    child.SetProperty(QStringLiteral("v:名称"), QStringLiteral("左侧板"));
    root.AddChild(child);
    const QString path = m_home.file("prefixed.xml");
    QVERIFY(XmlStream::SerializeXml(root, path, true));
    BaseModel back = XmlStream::DeserializeXml(path);
    QCOMPARE(back.get_Name(), QStringLiteral("v:Root"));
    QVERIFY(back.IsEqual(root));
}

// Starts a QCoreApplication without a GUI, so the tests need no display. The moc include must
// follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestXmlStream)
#include "tst_xmlstream.moc"
