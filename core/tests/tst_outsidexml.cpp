// The one rule for outside XML: documents that declare entities are refused before any
// parser sees them, bare DOCTYPEs stay readable, and the depth bound is a stream reader's
// walk over the very text a tree reader is handed, in whatever encoding it came.
#include "common/OutsideXml.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

namespace {

// The result a rule_data() row expects. Rows carry it as an int, because the enum is not declared
// to Qt's metatype system. Read is the only success; each other value stands for its own error
// text.
enum Outcome { Read, Declares, TooDeep, Malformed, Crowded };

QByteArray deep(int levels, const QByteArray &name = "a")
{
    // Every opened tag is closed again, so nesting is the only thing unusual about the result:
    // deep(2) opens two elements, one inside the other, then closes both.
    return ("<" + name + ">").repeated(levels) + ("</" + name + ">").repeated(levels);
}

QByteArray attributes(int count, const QByteArray &value = "1")
{
    QByteArray tag("<r");
    // The number in each name keeps the names distinct (a0, a1, a2), so the tag stays well formed
    // however many it carries. The value goes between double quotes and must hold neither a double
    // quote nor '<'.
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return tag + "/>";
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    // text.size() counts 16-bit units, hence the doubling: "ab" becomes 2 + 4 = 6 bytes. The units
    // are copied in the host's byte order, which agrees with the FF FE mark on a little-endian
    // host.
    bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// A label settings file of three levels, as the label module writes it.
QString threeLevels(int params)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Root><ParamList>");
    // Parameters are siblings, so params changes the width and never the depth. The character 值 is
    // U+503C, whose low byte is 0x3C, the code of '<': each parameter therefore puts a stray '<'
    // byte into the UTF-16 data, which a count over raw bytes would take for a tag.
    for (int i = 0; i < params; ++i)
        text += QStringLiteral("<Param Name=\"p%1\" Value=\"值\" ReadOnly=\"0\" Describe=\"\"/>").arg(i);
    return text + QStringLiteral("</ParamList></Root>");
}

// Random well-formed XML with what a naive count trips over: '>' and "/>" in attribute
// values, comments, CDATA and processing instructions holding tags.
QByteArray randomElement(QRandomGenerator &random, int depth)
{
    static const char *const fillers[] = {"text", "<!-- <a> [ -->", "<![CDATA[<b></b>]]>", "<?pi <c>?>", "&lt;d&gt;"};
    // XML allows '>' and '/' inside attribute values but not '<', so these traps leave the
    // document well formed.
    QByteArray out = "<e a=\"" + QByteArray(random.bounded(2) ? "x/>y" : "1>2") + "\" b='z>'";
    // depth can arrive as -1, since a child may skip a level, hence the test for <= 0. Above that,
    // one element in four still ends here, in either of the two spellings of an empty element.
    if (depth <= 0 || random.bounded(4) == 0)
        return out + (random.bounded(2) ? " />" : "></e>");
    out += '>';
    const int children = 1 + int(random.bounded(3));
    for (int i = 0; i < children; ++i) {
        out += fillers[random.bounded(int(std::size(fillers)))];
        // Each child gets a depth lower by 1 or 2, which ends the recursion. A start depth of 11
        // gives at most 12 nested elements.
        out += randomElement(random, depth - 1 - int(random.bounded(2)));
    }
    return out + "</e>";
}

} // namespace

class TestOutsideXml : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    // The same rows go through both ways in, so a new row in rule_data() must hold for
    // streamReaders() as well as for rule().
    void streamReaders_data() { rule_data(); }
    void streamReaders();
    void fileWithLongProlog_data();
    void fileWithLongProlog();
    void cutOffPrologNeverRefused();
    void randomDocumentsAsQtReadsThem();
    void packagePartTokens_data();
    void packagePartTokens();
    void documentBounds_data();
    void documentBounds();
};

void TestOutsideXml::rule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("outcome");

    // Expanded 100,000 times, this would make 400 million characters out of a document of roughly
    // 300 KB.
    const QByteArray entity = "<!ENTITY e \"" + QByteArray(4000, 'x') + "\">";
    QTest::newRow("translation file, bare DOCTYPE")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\"><context/></TS>")
        << int(Read);
    QTest::newRow("DOCTYPE with a system id, '>' quoted")
        << QByteArray("<!DOCTYPE r SYSTEM \"a>b.dtd\"><r/>") << int(Read);
    QTest::newRow("'[' in comments and PIs before the root")
        << QByteArray("<?pi [ ?><!-- <!DOCTYPE x [ --><!DOCTYPE r><r>[</r>") << int(Read);
    // If the tags inside the instruction counted as nesting, 1,000 of them would pass the 256
    // levels that are still read.
    QTest::newRow("PI holding 1,000 tags") << "<?pi " + QByteArray("<a>").repeated(1000) + "?><r/>" << int(Read);
    QTest::newRow("one entity of 4,000 characters used 100,000 times")
        << "<!DOCTYPE Root [" + entity + "]><Root>" + QByteArray("&e;").repeated(100000) + "</Root>" << int(Declares);
    // Each entity is ten times the one before: a is 10 characters, b 100, c 1,000, d 10,000, and
    // the ten uses in the root make 100,000.
    QTest::newRow("nested entities")
        << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<r>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</r>")
        << int(Declares);
    QTest::newRow("parameter entities")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r>&e;</r>") << int(Declares);
    // No entity is declared here, yet the document is refused: an internal subset is enough,
    // whatever it holds.
    QTest::newRow("subset with only an ELEMENT declaration")
        << QByteArray("<!DOCTYPE r [<!ELEMENT r ANY>]><r/>") << int(Declares);
    // Declares, not TooDeep, is expected here: the prolog is judged before the depth is.
    QTest::newRow("unbalanced '[' in a comment, 20,000 levels behind")
        << "<!DOCTYPE Root [<!-- [ -->]>" + deep(20000) << int(Declares);
    QTest::newRow("<![> before 40,000 levels") << "<![>" + deep(40000, "s") << int(Declares);
    QTest::newRow("ENTITY outside a DOCTYPE") << QByteArray("<!ENTITY e \"x\"><r>&e;</r>") << int(Declares);
    // A scan that ended the DOCTYPE at the quoted '>' would never reach the '[' behind it.
    QTest::newRow("'>' in a quoted system id hiding a subset")
        << QByteArray("<!DOCTYPE r SYSTEM \"a>b\" [<!ENTITY e \"x\">]><r>&e;</r>") << int(Declares);
    QTest::newRow("'[' in a quoted public id") << QByteArray("<!DOCTYPE r PUBLIC \"[\" \"x\"><r/>") << int(Declares);
    QTest::newRow("subset in UTF-16")
        << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"))
        << int(Declares);
    // The subset is plain ASCII and only the entity's value needs the declared encoding, so the
    // refusal must not depend on the document being UTF-8.
    QTest::newRow("subset behind a GB18030 declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?><!DOCTYPE r [<!ENTITY e \"\xD6\xD0\">]><r>&e;</r>")
        << int(Declares);
    // The first declaration settles the encoding. Were the second one followed, the single-byte
    // text after it would be decoded in pairs.
    QTest::newRow("second declaration naming UTF-16 after a GB18030 one is not believed")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?><?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                      "<r>\xD6\xD0</r>")
        << int(Read);
    QTest::newRow("UTF-16 settings of 3 levels, 300 parameters") << utf16le(threeLevels(300)) << int(Read);
    // This row and the next pin the bound as inclusive: 256 levels are read, 257 are not.
    QTest::newRow("256 levels") << deep(256) << int(Read);
    QTest::newRow("257 levels") << deep(257) << int(TooDeep);
    QTest::newRow("100,000 levels in UTF-16") << utf16le(QString::fromLatin1(deep(100000))) << int(TooDeep);
    // U+0001 is not allowed in XML 1.0, so the walk fails on it before it meets the deep part, and
    // the error is about the format and not the depth.
    QTest::newRow("control character before 100,000 levels") << "<a>\x01" + deep(100000) + "</a>" << int(Malformed);
    QTest::newRow("1,024 attributes on one tag") << attributes(1024) << int(Read);
    QTest::newRow("200,000 attributes on one tag") << attributes(200000) << int(Crowded);
    // Each value adds two '=' to the attribute's own, 3,072 in all, so counting '=' signs would
    // refuse a tag that is within the bound.
    QTest::newRow("1,024 attributes, '=' and '>' in their values") << attributes(1024, "=>'=") << int(Read);
    QTest::newRow("200,000 attributes in UTF-16") << utf16le(QString::fromLatin1(attributes(200000))) << int(Crowded);
    QTest::newRow("'=' in text, comments and CDATA is no attribute")
        << "<r><!--" + QByteArray("=").repeated(5000) + "--><![CDATA[" + QByteArray("=").repeated(5000) + "]]>"
               + QByteArray("=").repeated(5000) + "</r>" << int(Read);
    // The declaration check covers what stands before the root element. A DOCTYPE behind it is a
    // plain syntax error, hence Malformed despite the subset.
    QTest::newRow("DOCTYPE after the root") << QByteArray("<r/><!DOCTYPE r [<!ENTITY e \"x\">]>") << int(Malformed);
}

void TestOutsideXml::rule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);

    QString text;
    QString error;
    const bool read = velmor::outsideXmlText(bytes, &text, &error);
    // Checked first, so the branches below only have to tell the refusals apart. A successful read
    // must also leave the error empty and the text filled.
    QCOMPARE(read, outcome == Read);
    if (outcome == Declares)
        QCOMPARE(error, velmor::xmlDeclarationsRefusedText());
    else if (outcome == TooDeep)
        QCOMPARE(error, velmor::xmlTooDeepText(velmor::MaxNestingDepth));
    else if (outcome == Crowded)
        QCOMPARE(error, velmor::xmlTooManyAttributesText());
    else if (outcome == Malformed)
        QVERIFY2(error.startsWith(QStringLiteral("XML格式错误")), qPrintable(error));
    else
        QVERIFY2(error.isEmpty() && !text.isEmpty(), qPrintable(error));
}

// The stream readers' way in: a refused document reaches the reader as its error.
void TestOutsideXml::streamReaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);

    QXmlStreamReader reader;
    velmor::addXmlData(reader, bytes);
    // atEnd() is already true before any readNext(), because a reader with an error raised counts
    // as finished. No token of the document gets out.
    if (outcome == Declares) {
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.errorString(), velmor::xmlDeclarationsRefusedText());
        return;
    }
    if (outcome == Crowded) {
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.errorString(), velmor::xmlTooManyAttributesText());
        return;
    }
    // Everything else reaches the reader, which bounds its own walk.
    while (!reader.atEnd())
        reader.readNext();
    // TooDeep rows must pass without an error here: this way in does not refuse depth, unlike
    // outsideXmlText().
    QCOMPARE(reader.hasError(), outcome == Malformed);
}

void TestOutsideXml::fileWithLongProlog_data()
{
    QTest::addColumn<QByteArray>("prolog");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("refusal");
    // "--" is forbidden inside an XML comment, so each pair of dashes becomes a dash and a space.
    // The length stays 300,000 characters.
    const QByteArray comment = "<!-- " + QByteArray(300000, '-').replace("--", "- ") + " -->";
    const QString declares = velmor::xmlDeclarationsRefusedText();
    QTest::newRow("300 KB comment, then a subset") << comment + "<!DOCTYPE r [<!ENTITY e \"x\">]>" << QByteArray() << declares;
    QTest::newRow("300 KB comment, then a bare DOCTYPE") << comment + "<!DOCTYPE r>" << QByteArray() << QString();
    QTest::newRow("subset at the start") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]>") << QByteArray() << declares;
    QTest::newRow("200,000 attributes on the last tag")
        << QByteArray() << attributes(200000) << velmor::xmlTooManyAttributesText();
}

// Plain UTF-8 files stream from the disk; their prolog is read as far as it goes.
void TestOutsideXml::fileWithLongProlog()
{
    QFETCH(QByteArray, prolog);
    QFETCH(QByteArray, tail);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("order.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The prolog lands before the root and the tail just before its end tag, behind 200,000 bytes
    // of small elements.
    file.write(prolog + "<r>" + QByteArray("<p/>").repeated(50000) + tail + "</r>");
    file.close();
    // Closing flushes what was written, and reopening puts the position back at the start. The
    // file is declared before the reader and so outlives it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader;
    velmor::setXmlFile(reader, file);
    int elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    if (!refusal.isEmpty()) {
        QCOMPARE(reader.errorString(), refusal);
        // This holds for the tail row too: attributes at the very end of the file must be refused
        // before the first element is delivered.
        QCOMPARE(elements, 0);
    } else {
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The 50,000 small elements plus the root. Rows that are read have an empty tail, so
        // nothing else adds to the count.
        QCOMPARE(elements, 50001);
    }
}

// A head cut anywhere inside a clean prolog is never taken for a declaration.
void TestOutsideXml::cutOffPrologNeverRefused()
{
    const QByteArray clean = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a <b> -->\n<?pi x?>\n<!DOCTYPE r SYSTEM \"r>.dtd\">\n<r/>";
    // Both ends are included, from the empty head to the whole text. Some cuts fall inside the
    // quoted system id, before or after its '>', others inside the word DOCTYPE. A cut head may
    // get any answer but Declares.
    for (int n = 0; n <= clean.size(); ++n) {
        const velmor::XmlProlog prolog = velmor::xmlProlog(clean.constData(), n);
        QVERIFY2(prolog != velmor::XmlProlog::Declares, clean.left(n).constData());
    }
    QCOMPARE(velmor::xmlProlog(clean.constData(), clean.size()), velmor::XmlProlog::Clean);
}

// The walk counts what Qt's reader reads, so a random document is read whatever the
// naive traps in it; the same document behind a subset is refused.
void TestOutsideXml::randomDocumentsAsQtReadsThem()
{
    // The fixed seed gives the same 300 documents on every run, so a failure can be repeated.
    QRandomGenerator random(105);
    for (int n = 0; n < 300; ++n) {
        // The start depth is 0 to 11, so with the outer element there are at most 13 levels, far
        // from the depth bound.
        const QByteArray body = "<r>" + randomElement(random, int(random.bounded(12))) + "</r>";
        QString text;
        QString error;
        QVERIFY2(velmor::outsideXmlText("<?xml version=\"1.0\"?><!DOCTYPE r>" + body, &text, &error), qPrintable(error));
        QVERIFY(!velmor::outsideXmlText("<!DOCTYPE r [<!ELEMENT r ANY>]>" + body, &text, &error));
    }
}

void TestOutsideXml::packagePartTokens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("bare DOCTYPE") << QByteArray("<!DOCTYPE r><r/>") << false;
    QTest::newRow("subset") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>") << true;
    QTest::newRow("subset in UTF-16")
        << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r [<!ELEMENT r ANY>]><r/>"))
        << true;
    // a0 is 1,000 characters and each of the nine that follow uses the one before it ten times, so
    // a9 would expand to 10^12 characters.
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY % a0 \"" + QByteArray(1000, 'x') + "\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY % a" + QByteArray::number(i) + " \"" + ("%a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    // Qt's reader refuses a parameter entity's use itself, at once.
    QTest::newRow("nested parameter entities") << laughs + "%a9;]><r/>" << true;
}

// Readers handed raw bytes (package parts) apply the rule to the DTD token.
void TestOutsideXml::packagePartTokens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QXmlStreamReader reader(bytes);
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Called after every token, because the DTD token comes before the root. Leaving the loop
        // at once is what keeps sawRoot false for a refused document.
        if (velmor::refuseXmlDeclarations(reader))
            break;
        sawRoot = sawRoot || reader.isStartElement();
    }
    QCOMPARE(reader.hasError(), refused);
    QCOMPARE(sawRoot, !refused);
    // The parameter entity row is told apart by its name, since its error text is Qt's own.
    // Renaming that row would change what is checked.
    if (refused && !QByteArray(QTest::currentDataTag()).contains("parameter"))
        QCOMPARE(reader.errorString(), velmor::xmlDeclarationsRefusedText());
}

// Bounds of a whole document, the same through every way in: per tag alone, a million
// comments, wide tags at every level or a large file that is never large took from 4 s to
// 45 s and up to a gigabyte.
void TestOutsideXml::documentBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("small");     // a file that is never large
    QTest::addColumn<QString>("refusal"); // empty: read
    const velmor::XmlBounds &small = velmor::SmallXmlBounds;
    const QByteArray comments = "<r>" + QByteArray("<!---->").repeated(1000000) + "</r>";
    QTest::newRow("a million comments") << comments << false << QString();
    QTest::newRow("a million comments, small") << comments << true << velmor::xmlTooManyNodesText(small.maxNodes);
    // One single node of 9,437,184 characters, so that size is what trips the small bounds and not
    // the node count.
    const QByteArray cdata = "<r><![CDATA[" + QByteArray(9 << 20, 'c') + "]]></r>";
    QTest::newRow("9 MB of CDATA") << cdata << false << QString();
    QTest::newRow("9 MB of CDATA, small") << cdata << true << velmor::xmlTooLargeText(small.maxBytes);
    QTest::newRow("16 tags of 1,024 attributes") << "<r>" + attributes(1024).repeated(16) + "</r>" << false << QString();
    QTest::newRow("17 tags of 1,024 attributes") << "<r>" + attributes(1024).repeated(17) + "</r>" << false
                                                 << velmor::xmlTooManyWideTagsText();
    // The replacement turns each empty tag into an open one, so the tags nest. 250 levels and
    // 1,000 attributes per tag each stay within their own bound; only the number of wide tags is
    // too high.
    QTest::newRow("250 levels of 1,000 attributes")
        << attributes(1000).replace("/>", ">").repeated(250) + QByteArray("</r>").repeated(250) << false
        << velmor::xmlTooManyWideTagsText();
    // 16,000 tags of 64 attributes make 1,024,000. The attributes of a tag all share one name,
    // which a parser would reject, so the expected text also shows that the count comes first.
    QTest::newRow("a million tags of 64 attributes, small")
        << "<r>" + QByteArray("<t" + QByteArray(" a=''").repeated(64) + "/>").repeated(16000) + "</r>" << true
        << velmor::xmlTooManyDocumentAttributesText(small.maxAttributes);
    QByteArray declarations("<r");
    // The <= makes one declaration more than the bound. The numbered prefixes keep them from being
    // duplicates.
    for (int i = 0; i <= velmor::MaxXmlNamespaceDeclarations; ++i)
        declarations += " xmlns:p" + QByteArray::number(i) + "='u'";
    QTest::newRow("1,025 namespace declarations") << declarations + "/>" << false << velmor::xmlTooManyNamespacesText();
    // The root makes it 200,001.
    QTest::newRow("200,001 elements, small") << "<r>" + QByteArray("<a/>").repeated(200000) + "</r>" << true
                                             << velmor::xmlTooManyNodesText(small.maxNodes);
}

void TestOutsideXml::documentBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, small);
    QFETCH(QString, refusal);
    const velmor::XmlBounds &bounds = small ? velmor::SmallXmlBounds : velmor::LargeXmlBounds;
    QString text, error;
    QCOMPARE(velmor::outsideXmlText(bytes, &text, &error, bounds), refusal.isEmpty());
    QCOMPARE(error, refusal);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // In UTF-16 the text is decoded whole before it is checked.
    const QByteArray wide = small ? QByteArray() : utf16le(QString::fromLatin1(bytes));
    for (int way = 0; way < (small ? 2 : 3); ++way) {
        // Reopened on each pass so that setXmlFile() gets the file at its start.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader reader;
        if (way == 0)
            velmor::addXmlData(reader, bytes, bounds);
        else if (way == 1)
            velmor::setXmlFile(reader, file, bounds);
        else
            velmor::addXmlData(reader, wide, bounds);
        // Read to the end, since an error may be raised at once or only during the walk.
        // errorString() is empty when there was none, which matches the empty refusal of a
        // readable row.
        while (!reader.atEnd())
            reader.readNext();
        file.close();
        QCOMPARE(reader.errorString(), refusal);
    }
}

QTEST_GUILESS_MAIN(TestOutsideXml)
#include "tst_outsidexml.moc"
