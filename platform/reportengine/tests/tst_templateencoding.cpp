// Templates from outside: damaged UTF-8 and documents past the bounds of a file that is
// never large are refused with the file and the line, the file left as it was; a template
// in GB18030 throughout still reads.

#include "DamagedUtf8.h"
#include "FileBytes.h"
#include "LabelFixture.h"
#include "LogCapture.h"
#include "ReportEngine.h"
#include "common/OutsideXml.h"

#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using velmor::test::readFile;
using velmor::test::writeFile;
using LimeReport::ReportEngine;

namespace {

// The texts of the template's content elements, in order.
QStringList contents(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // readElementText moves the reader on to the matching end tag. It raises an error if it
        // meets a child element, and that ends the loop, so the list then stops short.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("content"))
            out << reader.readElementText();
    }
    return out;
}

} // namespace

// Log capture runs from initTestCase to cleanupTestCase, because a refusal is judged by its log
// message as well as by the return value.
class TemplateEncodingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmor::test::startLogCapture();
    }
    void cleanupTestCase() { velmor::test::stopLogCapture(); }

    void refusedAndUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray good = fixture::packageTemplate();
        for (const auto &copy : velmor::test::damagedUtf8Copies(good, QStringLiteral("备注")))
            QTest::newRow(copy.name) << copy.bytes << velmor::test::damagedLineText(copy.line);
        // A template whose only Chinese is one short text, damaged.
        QByteArray small = good;
        // The placeholder goes in before the non-ASCII characters are stripped. Being ASCII
        // itself, it survives and marks the one place where Chinese text will stand.
        small.replace(QStringLiteral("备注").toUtf8(), "%1");
        small = QString::fromUtf8(small).remove(QRegularExpression(QStringLiteral("[^\\x{0}-\\x{7F}]"))).toUtf8();
        for (const auto &damage : velmor::test::shortValueDamages(small))
            QTest::newRow(damage.name.constData()) << damage.bytes << velmor::test::damagedLineText(damage.line);
        QByteArray large = good;
        // 9 << 20 is 9,437,184 bytes in a single CDATA section, so the size is exceeded with
        // hardly any nodes. The expected message is built from the bound itself, but a bound
        // raised past this size would need a larger row.
        large.replace("</Report>", "<x><![CDATA[" + QByteArray(9 << 20, 'c') + "]]></x></Report>");
        QTest::newRow("9 MB of CDATA") << large << velmor::xmlTooLargeText(velmor::SmallXmlBounds.maxBytes);
        QByteArray comments = good;
        // The opposite case: 300,000 comments of 7 bytes are only 2,100,000 bytes, but a great
        // many nodes.
        comments.replace("</Report>", QByteArray("<!---->").repeated(300000) + "</Report>");
        QTest::newRow("300,000 comments") << comments << velmor::xmlTooManyNodesText(velmor::SmallXmlBounds.maxNodes);
        QByteArray wide("<x");
        // The names run from a0 to a1023 because a repeated attribute would make the XML
        // malformed, and the file would be refused for that instead.
        for (int i = 0; i < 1024; ++i)
            wide += " a" + QByteArray::number(i) + "=\"1\"";
        QByteArray crowded = good;
        crowded.replace("</Report>", (wide + "/>").repeated(100) + "</Report>");
        QTest::newRow("100 tags of 1,024 attributes") << crowded << velmor::xmlTooManyWideTagsText();
    }

    void refusedAndUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = m_dir.filePath(QStringLiteral("bad.lrxml"));
        QVERIFY(writeFile(path, bytes));
        // All rows use the same path, so a message left by an earlier row could otherwise satisfy
        // the search below.
        velmor::test::capturedLog().clear();
        ReportEngine engine;
        QVERIFY(!engine.loadFromFile(path, false));
        QVERIFY(readFile(path) == bytes);
        // Filtering twice demands that a single log entry holds both the path and the reason.
        const QStringList named = velmor::test::capturedLog().filter(path).filter(why);
        QVERIFY2(!named.isEmpty(), qPrintable(velmor::test::capturedLog().join(QLatin1Char('\n')).left(2000)));
    }

    // Older tools wrote templates in GB18030 under the same declaration.
    void gb18030Throughout()
    {
        const QByteArray good = fixture::packageTemplate();
        const QString path = m_dir.filePath(QStringLiteral("gb.lrxml"));
        const QString saved = m_dir.filePath(QStringLiteral("saved.lrxml"));
        QVERIFY(writeFile(path, velmor::test::gb18030Copy(good)));
        ReportEngine engine;
        QVERIFY(engine.loadFromFile(path, false));
        QVERIFY(engine.saveToFile(saved));
        QCOMPARE(contents(readFile(saved)), contents(good));
        // Two empty lists would also compare equal. This shows that the comparison above covered
        // Chinese text.
        QVERIFY(contents(good).join(QString()).contains(QStringLiteral("备注")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TemplateEncodingTest)
#include "tst_templateencoding.moc"
