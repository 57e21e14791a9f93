/*
 * Fills a template workbook through Document, saves the result under another name and checks it
 * from outside, through JSON that a fixture helper returns, and in part by opening it again with
 * Document. initTestCase makes the template and keeps its hash and JSON view in members.
 * packingList fills two copies of its sheet with fillPack and leaves the view of the saved file in
 * m_filled, which packingListCells then compares cell by cell, so the first has to run before the
 * second. The other tests write their own output files and can run in any order.
 */
#include "xlsxdocument.h"

#include "XlsxFixtures.h"

#include <QTest>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace QXlsx;
using xlsxtest::fileHash;
using xlsxtest::fixtureJson;
using xlsxtest::makeFixture;

namespace {

// The C7 rows in packingListCells_data spell out this format (bold, 10, thin, centred both ways),
// so a change here has to be made there too.
Format headerFormat()
{
    Format f;
    f.setHorizontalAlignment(Format::AlignHCenter);
    f.setVerticalAlignment(Format::AlignVCenter);
    f.setBorderStyle(Format::BorderThin);
    f.setFontBold(true);
    f.setFontSize(10);
    return f;
}

Format dataFormat()
{
    Format f;
    f.setBorderStyle(Format::BorderThin);
    f.setVerticalAlignment(Format::AlignVCenter);
    f.setFontBold(false);
    f.setFontSize(10);
    return f;
}

// One packing-list sheet: a header written without formats, part rows, a total row.
void fillPack(Document &doc, const QString &order, const QStringList &cabinets)
{
    // Rows and columns count from 1, so this is B2. Passing no Format leaves the cell with the
    // bold 12-point style the template gave it, which packingListCells_data checks.
    doc.write(2, 2, order);
    doc.write(5, 7, 3);
    doc.setColumnWidth(2, 3, 10.5);
    doc.setColumnWidth(4, 5, 20);
    // Rows start at 7 and column A numbers them as row - 6. Four cabinets take rows 7 to 10,
    // numbered 1 to 4, and leave row at 11 for the total; one cabinet leaves it at 8.
    int row = 7;
    for (const QString &cabinet : cabinets) {
        doc.setRowHeight(row, row, 20);
        doc.write(row, 1, QString::number(row - 6), dataFormat());
        doc.write(row, 2, QStringLiteral("1"), headerFormat());
        doc.write(row, 3, cabinet, headerFormat());
        doc.write(row, 4, QStringLiteral("=HYPERLINK(\"x\")"), dataFormat());
        // The total below is computed as 2 * cabinets.size() and not summed from the cells, so
        // this 2 and that factor have to change together.
        doc.write(row, 6, QStringLiteral("2"), dataFormat());
        ++row;
    }
    // row now stands one past the last cabinet. With one cabinet the range would be the single
    // cell B7, and with none it would run backwards from row 7 to row 6, so merging starts at two.
    if (cabinets.size() > 1) {
        doc.mergeCells(CellRange(7, 2, row - 1, 2), headerFormat());
        doc.mergeCells(CellRange(7, 3, row - 1, 3), headerFormat());
    }
    Format total = dataFormat();
    total.setFontBold(true);
    doc.write(row, 1, QStringLiteral("合计"), headerFormat());
    // The label went into column A before the merge, A being the cell whose value a merged range
    // shows. The format goes to B to E as well, so the border runs round the whole block;
    // packingList compares their styles with A's.
    doc.mergeCells(CellRange(row, 1, row, 5), headerFormat());
    total.setFontSize(12);
    doc.write(row, 6, QString::number(2 * cabinets.size()), total);
}

// A missing sheet, cell map or cell ends in an empty object instead of a failure, as QJsonValue's
// toObject gives an empty object for anything that is not one. A caller has to test for that or
// compare a value that can't be empty.
QJsonObject cellOf(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}

} // namespace

class TestFilling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unchangedSaveKeepsEveryPart();
    // Has to stay declared above packingListCells. Qt Test runs the slots in this order, and the
    // cell checks read the m_filled set here; run by name alone they stop at their first check.
    void packingList();
    void packingListCells_data();
    void packingListCells();
    void escapedCharacters();
    void prefixedNamespace();
    void sheetBytesAsBefore_data();
    void sheetBytesAsBefore();
    void overwrittenSharedFormula();

private:
    QTemporaryDir m_dir;
    QString m_template;
    QByteArray m_templateHash;
    QJsonObject m_templateView;
    QJsonObject m_filled; // openpyxl's view of the filled packing list
};

// Qt Test skips the test functions when this one fails, so they can rely on the template being
// there and its view not being empty.
void TestFilling::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(QStringLiteral("包装清单.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("template"), m_template}, &error), qPrintable(error));
    m_templateHash = fileHash(m_template);
    m_templateView = fixtureJson({QStringLiteral("inspect"), m_template}, &error);
    QVERIFY2(!m_templateView.isEmpty(), qPrintable(error));
}

// Opens and saves without an edit. The entries are compared as one object, so a part that is added
// or dropped fails the test just as one with other contents does.
void TestFilling::unchangedSaveKeepsEveryPart()
{
    Document doc(m_template);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    const QString out = m_dir.filePath(QStringLiteral("unchanged.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    QString error;
    const QJsonObject view = fixtureJson({QStringLiteral("inspect"), out}, &error);
    QVERIFY2(!view.isEmpty(), qPrintable(error));
    QCOMPARE(view.value(QStringLiteral("entries")), m_templateView.value(QStringLiteral("entries")));
}

void TestFilling::packingList()
{
    {
        Document doc(m_template);
        QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
        // Both copies are taken from the untouched sheet1, which gets no data itself and is
        // deleted once they are filled. Copying 包条码-A for the second would carry its rows and
        // merges over.
        QVERIFY2(doc.copySheet(QStringLiteral("sheet1"), QStringLiteral("包条码-A")), qPrintable(doc.errorString()));
        QVERIFY2(doc.copySheet(QStringLiteral("sheet1"), QStringLiteral("包条码-B")), qPrintable(doc.errorString()));
        QVERIFY(doc.selectSheet(QStringLiteral("包条码-A")));
        fillPack(doc, QStringLiteral("订单A"), {QStringLiteral("柜1"), QStringLiteral("柜1"), QStringLiteral("柜1"), QStringLiteral("柜2")});
        QVERIFY(doc.selectSheet(QStringLiteral("包条码-B")));
        fillPack(doc, QStringLiteral("订单B"), {QStringLiteral("柜3")});
        QVERIFY2(doc.deleteSheet(QStringLiteral("sheet1")), qPrintable(doc.errorString()));
        QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("包条码-A"), QStringLiteral("包条码-B")}));
        QVERIFY2(doc.saveAs(m_dir.filePath(QStringLiteral("包装清单-1.xlsx"))), qPrintable(doc.errorString()));
    }
    QCOMPARE(fileHash(m_template), m_templateHash);

    QString error;
    m_filled = fixtureJson({QStringLiteral("inspect"), m_dir.filePath(QStringLiteral("包装清单-1.xlsx"))}, &error);
    QVERIFY2(!m_filled.isEmpty(), qPrintable(error));
    QCOMPARE(strings(m_filled.value(QStringLiteral("sheets"))), QStringList({QStringLiteral("包条码-A"), QStringLiteral("包条码-B")}));

    // Parts the layer does not handle are the template's bytes.
    const QJsonObject before = m_templateView.value(QStringLiteral("entries")).toObject();
    const QJsonObject after = m_filled.value(QStringLiteral("entries")).toObject();
    for (const char *part : {"customXml/item1.xml", "xl/theme/theme1.xml", "docProps/core.xml", "docProps/app.xml"})
        QCOMPARE(after.value(QLatin1String(part)), before.value(QLatin1String(part)));
    QVERIFY(!after.contains(QStringLiteral("xl/worksheets/sheet1.xml"))); // the deleted template sheet
    // A reader that streams finds every filled row.
    const QJsonObject streamed = m_filled.value(QStringLiteral("streamed")).toObject();
    QCOMPARE(streamed.value(QStringLiteral("包条码-A")).toString(), QStringLiteral("A1:I11"));
    QCOMPARE(streamed.value(QStringLiteral("包条码-B")).toString(), QStringLiteral("A1:I8"));

    const QJsonObject a = m_filled.value(QStringLiteral("包条码-A")).toObject();
    const QJsonObject b = m_filled.value(QStringLiteral("包条码-B")).toObject();
    // The list is in text order, which puts A11:E11 before A1:I1, since the digit 1 sorts before
    // the colon. fillPack adds the total row and the two cabinet columns; A1:I1, B2:E2 and G2:I2
    // are the template's and have to survive the copy.
    QCOMPARE(strings(a.value(QStringLiteral("merged"))),
             QStringList({QStringLiteral("A11:E11"), QStringLiteral("A1:I1"), QStringLiteral("B2:E2"), QStringLiteral("B7:B10"),
                          QStringLiteral("C7:C10"), QStringLiteral("G2:I2")}));
    QCOMPARE(strings(b.value(QStringLiteral("merged"))),
             QStringList({QStringLiteral("A1:I1"), QStringLiteral("A8:E8"), QStringLiteral("B2:E2"), QStringLiteral("G2:I2")}));
    for (const QJsonObject &sheet : {a, b}) {
        const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
        QCOMPARE(widths.value(QStringLiteral("A")).toDouble(), 6.875); // the template's
        QCOMPARE(widths.value(QStringLiteral("B")).toDouble(), 10.5);
        QCOMPARE(widths.value(QStringLiteral("C")).toDouble(), 10.5);
        QCOMPARE(widths.value(QStringLiteral("D")).toDouble(), 20.0); // the template's 18.25 replaced
        QCOMPARE(widths.value(QStringLiteral("E")).toDouble(), 20.0);
        const QJsonObject heights = sheet.value(QStringLiteral("heights")).toObject();
        QCOMPARE(heights.value(QStringLiteral("1")).toDouble(), 25.5);
        QCOMPARE(heights.value(QStringLiteral("7")).toDouble(), 20.0);
        // Page setup and print area are set nowhere in this test, so both sheets have to get them
        // from sheet1 through copySheet, and keep them after it is deleted.
        QCOMPARE(sheet.value(QStringLiteral("paperSize")).toInt(), 9);
        QCOMPARE(sheet.value(QStringLiteral("orientation")).toString(), QStringLiteral("portrait"));
        QCOMPARE(sheet.value(QStringLiteral("scale")).toInt(), 70);
        QCOMPARE(strings(sheet.value(QStringLiteral("printArea"))), QStringList{QStringLiteral("$A$1:$I$20")});
    }
    QVERIFY(a.value(QStringLiteral("heights")).toObject().contains(QStringLiteral("10")));

    // A merge's format reaches every cell of it (openpyxl hides merged cells, so the parts tell).
    const QJsonObject styles = m_filled.value(QStringLiteral("rawStyles")).toObject().value(QStringLiteral("包条码-A")).toObject();
    // toInt gives 0 for a missing entry, so this check comes first: without it five absent styles
    // would compare equal and pass.
    QVERIFY(styles.value(QStringLiteral("A11")).toInt() > 0);
    for (const char *ref : {"B11", "C11", "D11", "E11"})
        QCOMPARE(styles.value(QLatin1String(ref)), styles.value(QStringLiteral("A11")));
    QCOMPARE(styles.value(QStringLiteral("B9")), styles.value(QStringLiteral("B7")));
    QVERIFY(!b.value(QStringLiteral("heights")).toObject().contains(QStringLiteral("10")));

    // What was filled reads back through our own reader as well.
    Document again(m_dir.filePath(QStringLiteral("包装清单-1.xlsx")));
    QVERIFY2(again.isLoadPackage(), qPrintable(again.errorString()));
    QVERIFY(again.selectSheet(QStringLiteral("包条码-A")));
    QCOMPARE(again.read(10, 3).toString(), QStringLiteral("柜2"));
    QCOMPARE(again.read(11, 6).toString(), QStringLiteral("8"));
    QCOMPARE(again.dimension(), CellRange(1, 1, 11, 9));
}

// The value column holds the [kind, value] pair that the script reports. An empty border or
// alignment means none is stated. Sizes of 10 come from the two formats above, the other sizes
// from the template or from the total row.
void TestFilling::packingListCells_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("vertical");

    const QString a = QStringLiteral("包条码-A");
    const QString b = QStringLiteral("包条码-B");
    const auto text = [](const QString &t) { return QJsonValue(QJsonArray{QStringLiteral("text"), t}); };
    QTest::newRow("template title untouched") << a << "A1" << text(QStringLiteral("订单装箱清单")) << "s" << true << 16.0 << "" << "center" << "";
    QTest::newRow("written without a format keeps the template style")
        << a << "B2" << text(QStringLiteral("订单A")) << "s" << true << 12.0 << "thin" << "" << "";
    QTest::newRow("a number stays a number") << b << "G5" << QJsonValue(QJsonArray{QStringLiteral("number"), 3.0}) << "n" << false << 11.0 << "" << "" << "";
    QTest::newRow("data format") << a << "A7" << text(QStringLiteral("1")) << "s" << false << 10.0 << "thin" << "" << "center";
    QTest::newRow("header format") << a << "C7" << text(QStringLiteral("柜1")) << "s" << true << 10.0 << "thin" << "center" << "center";
    QTest::newRow("text that looks like a formula stays text")
        << a << "D7" << text(QStringLiteral("=HYPERLINK(\"x\")")) << "s" << false << 10.0 << "thin" << "" << "center";
    QTest::newRow("total, bold and larger") << a << "F11" << text(QStringLiteral("8")) << "s" << true << 12.0 << "thin" << "" << "center";
    QTest::newRow("second sheet, own values") << b << "C7" << text(QStringLiteral("柜3")) << "s" << true << 10.0 << "thin" << "center" << "center";
    QTest::newRow("second sheet, template header") << b << "D6" << text(QStringLiteral("部件名称")) << "s" << true << 11.0 << "" << "" << "";
}

void TestFilling::packingListCells()
{
    QFETCH(QString, sheet);
    QFETCH(QString, cell);
    QFETCH(QJsonValue, value);
    QFETCH(QString, type);
    QFETCH(bool, bold);
    QFETCH(double, size);
    QFETCH(QString, border);
    QFETCH(QString, horizontal);
    QFETCH(QString, vertical);

    QVERIFY(!m_filled.isEmpty());
    const QJsonObject c = cellOf(m_filled.value(sheet).toObject(), cell);
    QVERIFY2(!c.isEmpty(), qPrintable(cell));
    QCOMPARE(c.value(QStringLiteral("value")), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    QCOMPARE(c.value(QStringLiteral("type")).toString(), type);
    QCOMPARE(c.value(QStringLiteral("bold")).toBool(), bold);
    // A size reported as JSON null counts as 11, the size the G5 row expects. A key that is
    // missing altogether is undefined, not null, and comes out as 0.
    const double sz = c.value(QStringLiteral("size")).isNull() ? 11.0 : c.value(QStringLiteral("size")).toDouble();
    QCOMPARE(sz, size);
    const QString sides = border.isEmpty() ? QString() : border;
    for (const QJsonValue &side : c.value(QStringLiteral("border")).toArray()) {
        if (cell == QLatin1String("B2"))
            break; // the template's own border
        QCOMPARE(side.toString(), sides);
    }
    QCOMPARE(c.value(QStringLiteral("horizontal")).toString(), horizontal);
    QCOMPARE(c.value(QStringLiteral("vertical")).toString(), vertical);
}

void TestFilling::escapedCharacters()
{
    // U+0001 and U+FFFF are not allowed in XML 1.0, even as character references, so the file has
    // to hold them as _xHHHH_ escapes.
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(0xFFFF);
    // Ordinary text that looks like such an escape. Written as it stands it would be decoded on
    // reading and come back as xAy, since 0x41 is A, so its first underscore has to be escaped in
    // turn.
    const QString literal = QStringLiteral("x_x0041_y");
    const QString out = m_dir.filePath(QStringLiteral("escapes.xlsx"));
    {
        Document doc(m_template);
        QVERIFY(doc.write(10, 1, control));
        QVERIFY(doc.write(10, 2, literal));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    }
    Document again(out);
    QVERIFY2(again.isLoadPackage(), qPrintable(again.errorString()));
    QCOMPARE(again.read(10, 1).toString(), control);
    QCOMPARE(again.read(10, 2).toString(), literal);

    // openpyxl opens it and, decoding the escapes, sees the control character.
    QString error;
    const QJsonObject values = fixtureJson({QStringLiteral("values"), out}, &error);
    QVERIFY2(!values.isEmpty(), qPrintable(error));
    QCOMPARE(values.value(QStringLiteral("sheet1")).toObject().value(QStringLiteral("A10")).toArray().at(1).toString(), control);
}

// Runs the editing calls on a hand-made workbook of the prefixed variant. They come before
// copySheet, so the one set of expectations below holds for the original and its copy.
void TestFilling::prefixedNamespace()
{
    const QString path = m_dir.filePath(QStringLiteral("prefixed.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("handmade"), path, QStringLiteral("prefixed")}, &error), qPrintable(error));
    const QString out = m_dir.filePath(QStringLiteral("prefixed-out.xlsx"));
    {
        Document doc(path);
        QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
        QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("柜体 A"));
        QVERIFY(doc.write(2, 2, QStringLiteral("new"), dataFormat()));
        QVERIFY(doc.mergeCells(CellRange(QStringLiteral("B3:C3"))));
        QVERIFY(doc.setColumnWidth(2, 2, 12));
        QVERIFY(doc.copySheet(QStringLiteral("Hand"), QStringLiteral("Copy")));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    }
    const QJsonObject view = fixtureJson({QStringLiteral("inspect"), out}, &error);
    QVERIFY2(!view.isEmpty(), qPrintable(error));
    QCOMPARE(strings(view.value(QStringLiteral("sheets"))), QStringList({QStringLiteral("Hand"), QStringLiteral("Copy")}));
    for (const QString &name : {QStringLiteral("Hand"), QStringLiteral("Copy")}) {
        const QJsonObject sheet = view.value(name).toObject();
        QCOMPARE(cellOf(sheet, QStringLiteral("A1")).value(QStringLiteral("value")),
                 QJsonValue(QJsonArray{QStringLiteral("text"), QStringLiteral("柜体 A")}));
        QCOMPARE(cellOf(sheet, QStringLiteral("B2")).value(QStringLiteral("value")),
                 QJsonValue(QJsonArray{QStringLiteral("text"), QStringLiteral("new")}));
        QCOMPARE(strings(sheet.value(QStringLiteral("merged"))), QStringList{QStringLiteral("B3:C3")});
        QCOMPARE(sheet.value(QStringLiteral("widths")).toObject().value(QStringLiteral("B")).toDouble(), 12.0);
        QCOMPARE(strings(sheet.value(QStringLiteral("printArea"))), QStringList{QStringLiteral("$A$1:$C$3")});
    }
}

// The two hashes belong to the first sheet and to its copy. They depend on the exact calls in
// sheetBytesAsBefore, so a new write there, or an intended change in the XML, means taking new
// values for both variants.
void TestFilling::sheetBytesAsBefore_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("copy");
    // md5 of the sheet parts as this fill wrote them before the rows went to the part as bytes.
    QTest::newRow("plain") << "plain" << "f65e6bf20334f011b0ff97805d17366e" << "fc65406f009db62c25c825ed49539403";
    QTest::newRow("prefixed") << "prefixed" << "8cf2cf96894f349aea82aa214653e273" << "9c0edd1c7898b49dcb2428e43cbcff9b";
}

// Every kind of cell, characters the XML writer escapes or leaves to itself, a row height,
// a merge and a copy: the sheet parts stay what they were, byte for byte.
void TestFilling::sheetBytesAsBefore()
{
    QFETCH(QString, variant);
    QFETCH(QString, sheet);
    QFETCH(QString, copy);
    const QString path = m_dir.filePath(variant + QStringLiteral("-bytes.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("handmade"), path, variant}, &error), qPrintable(error));
    const QString out = m_dir.filePath(variant + QStringLiteral("-bytes-out.xlsx"));
    {
        Document doc(path);
        QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
        QVERIFY(doc.write(2, 1, QStringLiteral(" lead <&>\"' end\n"), dataFormat()));
        QVERIFY(doc.write(2, 2, QStringLiteral("x_x0041_ \U0001F600 柜\t")));
        // With six significant digits, Qt's default for doubles, 999999 stays as it is and 1000000
        // turns into 1e+06, so this pair sits on either side of that switch.
        QVERIFY(doc.write(2, 3, 999999));
        QVERIFY(doc.write(2, 4, 1000000));
        QVERIFY(doc.write(2, 5, -2.5));
        // A third has no exact decimal form, so the hash also fixes how many digits are written.
        QVERIFY(doc.write(2, 6, 1.0 / 3));
        QVERIFY(doc.write(2, 7, true));
        QVERIFY(doc.write(2, 8, QStringLiteral("=SUM(A1)")));
        QVERIFY(doc.setRowHeight(2, 2, 22.5));
        QVERIFY(doc.mergeCells(CellRange(10, 1, 11, 2), dataFormat()));
        QVERIFY(doc.copySheet(QStringLiteral("Hand"), QStringLiteral("Copy")));
        // The copy is taken after the edits and then gets two of its own. The first hash therefore
        // also shows that writing to the copy leaves the original alone.
        QVERIFY(doc.selectSheet(QStringLiteral("Copy")));
        QVERIFY(doc.write(3, 1, 4.25));
        QVERIFY(doc.setColumnWidth(1, 2, 15));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    }
    const QJsonObject entries = fixtureJson({QStringLiteral("entries"), out}, &error);
    QVERIFY2(!entries.isEmpty(), qPrintable(error));
    QCOMPARE(entries.value(QStringLiteral("xl/worksheets/sheet1.xml")).toString(), sheet);
    QCOMPARE(entries.value(QStringLiteral("xl/worksheets/sheet2.xml")).toString(), copy);
}

// Overwriting the cell that defines a shared formula leaves the cells that shared it
// with their results only: a formula without its definition would make Excel repair the file.
void TestFilling::overwrittenSharedFormula()
{
    const QString path = m_dir.filePath(QStringLiteral("shared.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("handmade"), path, QStringLiteral("sharedformula")}, &error), qPrintable(error));
    const QString kept = m_dir.filePath(QStringLiteral("shared-kept.xlsx"));
    const QString out = m_dir.filePath(QStringLiteral("shared-out.xlsx"));
    {
        Document doc(path);
        QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
        QCOMPARE(doc.read(2, 2).toDouble(), 4.0);
        QVERIFY(doc.write(1, 1, 5));
        // Two saves from one document: the first after a write that leaves the formulas alone, the
        // second after B1, which defines the shared formula, is overwritten.
        QVERIFY2(doc.saveAs(kept), qPrintable(doc.errorString()));
        QVERIFY(doc.write(1, 2, QStringLiteral("x")));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    }
    QJsonObject f = fixtureJson({QStringLiteral("formulas"), kept}, &error);
    QVERIFY2(!f.isEmpty(), qPrintable(error));
    QCOMPARE(f.value(QStringLiteral("B1")).toObject().value(QStringLiteral("ref")).toString(), QStringLiteral("B1:B3"));
    QCOMPARE(f.value(QStringLiteral("B3")).toObject().value(QStringLiteral("si")).toString(), QStringLiteral("0"));

    f = fixtureJson({QStringLiteral("formulas"), out}, &error);
    QVERIFY2(!f.isEmpty(), qPrintable(error));
    // isNull is true for JSON null but not for a missing key, so the three cells have to be
    // listed, and without a formula.
    for (const char *ref : {"B1", "B2", "B3"})
        QVERIFY2(f.value(QLatin1String(ref)).isNull(), ref);
    const QJsonObject values = fixtureJson({QStringLiteral("values"), out}, &error);
    QCOMPARE(values.value(QStringLiteral("Hand")).toObject().value(QStringLiteral("B3")),
             QJsonValue(QJsonArray{QStringLiteral("number"), 6.0}));
}

QTEST_GUILESS_MAIN(TestFilling)
#include "tst_filling.moc"
