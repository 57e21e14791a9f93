/*
 * Reads workbooks with Document and compares what comes out with fixed expectations or with what
 * the fixture script says openpyxl reads from the same file. initTestCase makes the kinds workbook
 * and a batch of hand-made ones, which cellKinds, usedRange and handZipped open; the other tests
 * make their own. Dates need care throughout: a date cell holds its serial as a double, so the
 * checks ask isDateTime before they compare a value. Two tests also copy a sheet, save, and check
 * the written result, since what was read has to be written back unchanged.
 */
#include "xlsxdocument.h"

#include "XlsxFixtures.h"

#include <QTest>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace QXlsx;
using xlsxtest::fixtureJson;
using xlsxtest::makeFixture;

namespace {

// Fixed to UTC so that comparing and counting seconds doesn't depend on the machine's time zone or
// daylight saving.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The cell as the fixture script describes what openpyxl reads: [kind, value].
QJsonArray view(const Cell *cell)
{
    // Dates are asked for first because their value is a double as well and would otherwise come
    // out as a number.
    if (cell->isDateTime())
        return {QStringLiteral("date"), cell->dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))};
    const QVariant v = cell->value();
    switch (v.userType()) {
    case QMetaType::Bool:
        return {QStringLiteral("bool"), v.toBool()};
    case QMetaType::Double:
        return {QStringLiteral("number"), v.toDouble()};
    // Catches an invalid value too, as empty text, so callers leave out cells without a value
    // before they get here.
    default:
        return {QStringLiteral("text"), v.toString()};
    }
}

// The process's memory mappings; a large allocation takes one of its own.
int mappings()
{
    // Each line of this Linux file is one mapping. Where it can't be opened the count is 0 before
    // and after, so the limit in handZipped holds without measuring anything.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll().count('\n') : 0;
}

} // namespace

class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellKinds_data();
    void cellKinds();
    void usedRange();
    void farBlankCell();
    void handZipped_data();
    void handZipped();
    void agreesWithOpenpyxl_data();
    void agreesWithOpenpyxl();
    void bigSheet();
    void plainSheetDataAsInFull();

private:
    QTemporaryDir m_dir;
    QString m_kinds;
};

void TestReading::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_kinds = m_dir.filePath(QStringLiteral("kinds.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("kinds"), m_kinds}, &error), qPrintable(error));
    // The variant names also become the file names, and the file column of handZipped_data refers
    // to them, so a new variant has to be added here before a row can use it.
    QList<QStringList> fixtures;
    for (const char *variant : {"rich", "1904", "statedsizes", "rowcounter", "rowcounter-full"})
        fixtures.append({QStringLiteral("handmade"), m_dir.filePath(QStringLiteral("%1.xlsx").arg(QLatin1String(variant))),
                         QLatin1String(variant)});
    QVERIFY2(xlsxtest::makeFixtures(fixtures, &error), qPrintable(error));
}

void TestReading::cellKinds_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value"); // not checked for dates
    QTest::addColumn<QDateTime>("when"); // invalid: not a date

    // An invalid QDateTime marks a row as not being a date; cellKinds takes the isDateTime it
    // expects from that.
    const QDateTime none;
    QTest::newRow("text") << "A1" << QVariant(QStringLiteral("板件")) << none;
    QTest::newRow("number") << "B1" << QVariant(600.5) << none;
    QTest::newRow("custom date and time") << "C1" << QVariant() << at(2024, 3, 5, 14, 30);
    QTest::newRow("built-in date 14") << "D1" << QVariant() << at(2024, 3, 5);
    // Day 1 is 1 January 1900, so a serial below 1 lands on 31 December 1899. 8:15 is 8.25 / 24 =
    // 0.34375 of a day.
    QTest::newRow("time only falls in 1899") << "E1" << QVariant() << at(1899, 12, 31, 8, 15);
    QTest::newRow("boolean") << "F1" << QVariant(true) << none;
    // The cell exists but its value is an invalid QVariant, so QVERIFY(c) passes and the
    // comparison is between two invalid values.
    QTest::newRow("formula without cached result") << "G1" << QVariant() << none;
    QTest::newRow("after a gap") << "I1" << QVariant(QStringLiteral("after gap")) << none;
    // Read as a date, 45000 would be 15 March 2023, the day C2 expects; what decides is the number
    // format, not the size of the number.
    QTest::newRow("quoted letters are no date") << "A2" << QVariant(45000.0) << none;
    QTest::newRow("a bracketed colour is no date") << "B2" << QVariant(1.5) << none;
    QTest::newRow("Chinese date format") << "C2" << QVariant() << at(2023, 3, 15);
    QTest::newRow("exponent is no date") << "D2" << QVariant(12345.678) << none;
    QTest::newRow("locale prefix, date and time") << "E2" << QVariant() << at(2023, 3, 15, 18);
    QTest::newRow("day 59") << "F2" << QVariant() << at(1900, 2, 28);
    // Excel counts a 29 February 1900, which did not exist, as day 60. Days up to 59 count from 31
    // December 1899 and later ones from 30 December, so 59 and 60 both give 28 February and 61
    // gives 1 March.
    QTest::newRow("Excel's day 60") << "G2" << QVariant() << at(1900, 2, 28);
    QTest::newRow("day 61") << "H2" << QVariant() << at(1900, 3, 1);
    QTest::newRow("whole number") << "I2" << QVariant(600.0) << none;
    QTest::newRow("spaces and line break kept") << "A4" << QVariant(QStringLiteral("  spaced\nline  ")) << none;
}

void TestReading::cellKinds()
{
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    QFETCH(QDateTime, when);

    Document doc(m_kinds);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("数据")});
    const CellRange ref(cell);
    const Cell *c = doc.cellAt(ref.firstRow(), ref.firstColumn());
    QVERIFY(c);
    QCOMPARE(c->isDateTime(), when.isValid());
    if (when.isValid()) {
        QCOMPARE(c->dateTime(), when);
        // Two ways to ask: read turns the cell into a date, while value keeps the serial as a
        // double. Code that needs a date must not take value for one.
        QCOMPARE(doc.read(ref.firstRow(), ref.firstColumn()).toDateTime(), when);
        QCOMPARE(c->value().userType(), int(QMetaType::Double));
    } else {
        QCOMPARE(c->value(), value);
        QVERIFY(!c->dateTime().isValid());
    }
}

void TestReading::usedRange()
{
    Document doc(m_kinds);
    QVERIFY(doc.isLoadPackage());
    QCOMPARE(doc.dimension().toString(), QStringLiteral("A1:I5"));
    QCOMPARE(doc.currentWorksheet()->dimension(), CellRange(1, 1, 5, 9));
    // cellAt gives null for a place without a cell even inside the used range, so callers have to
    // check before using the pointer.
    QVERIFY(!doc.cellAt(1, 8)); // the gap
    QVERIFY(!doc.cellAt(3, 1)); // a row without cells
    QCOMPARE(doc.cellAt(2, 9)->value().toString(), QStringLiteral("600"));
}

void TestReading::farBlankCell()
{
    // A styled blank at the sheet's last cell: walking what is there costs two cells.
    const QString path = m_dir.filePath(QStringLiteral("farblank.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("handmade"), path, QStringLiteral("farblank")}, &error), qPrintable(error));
    Document doc(path);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    int maxRow = 0, maxCol = 0;
    const QVector<CellLocation> cells = doc.getFullCells(&maxRow, &maxCol);
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells.at(0).cell->value().toDouble(), 1.0);
    // The largest row and column a sheet can have, 2^20 and 2^14. Visiting the whole range would
    // mean 2^34 places, some 17 billion, where getFullCells returns the two cells that exist.
    QCOMPARE(cells.at(1).row, 1048576);
    QCOMPARE(cells.at(1).col, 16384);
    QVERIFY(!cells.at(1).cell->value().isValid());
    QCOMPARE(maxRow, 1048576);
    QCOMPARE(maxCol, 16384);
}

void TestReading::handZipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("when");

    const QDateTime none;
    QTest::newRow("rich text runs joined, readings left out") << "rich" << "A1" << QVariant(QStringLiteral("柜体 A")) << none;
    QTest::newRow("escaped carriage return") << "rich" << "B1" << QVariant(QStringLiteral("plain\rline")) << none;
    QTest::newRow("escaped underscore") << "rich" << "C1" << QVariant(QStringLiteral("_x0041_")) << none;
    // Without r a cell takes the column after the one before it, starting at A, so an empty first
    // cell still moves the next to B.
    QTest::newRow("cell without r, no value") << "rich" << "A2" << QVariant() << none;
    QTest::newRow("cell without r after it") << "rich" << "B2" << QVariant(3.25) << none;
    QTest::newRow("boolean false") << "rich" << "C2" << QVariant(false) << none;
    QTest::newRow("cached text of a formula") << "rich" << "C5" << QVariant(QStringLiteral("cached")) << none;
    QTest::newRow("error value") << "rich" << "D5" << QVariant(QStringLiteral("#N/A")) << none;
    QTest::newRow("inline string with escape") << "rich" << "E5" << QVariant(QStringLiteral("in\tline")) << none;
    QTest::newRow("cached number of a formula") << "rich" << "F5" << QVariant(2.0) << none;
    // Day 0 and a bare time land on 31 December 1899 here too, as the time in E1 of the kinds
    // workbook does, and not in 1904.
    QTest::newRow("1904: day 0") << "1904" << "A1" << QVariant() << at(1899, 12, 31);
    QTest::newRow("1904: a later day") << "1904" << "A2" << QVariant() << at(1908, 1, 2, 12);
    QTest::newRow("1904: time only") << "1904" << "A3" << QVariant() << at(1899, 12, 31, 6);
    for (const char *file : {"rowcounter", "rowcounter-full"}) {
        const QString in = QStringLiteral(" (%1)").arg(QLatin1String(file));
        QTest::newRow(qPrintable("row without r" + in)) << file << "A1" << QVariant(1.0) << none;
        QTest::newRow(qPrintable("cell with r in a row without r" + in)) << file << "C5" << QVariant(5.0) << none;
        // The row holding C5 has no r and is the second one, so the next row without r is 3, not
        // 6. Likewise the cell without r after B9 is C7: column from the cell before, row from its
        // own row.
        QTest::newRow(qPrintable("row without r after it follows the row, not its cell" + in)) << file << "A3" << QVariant(3.0) << none;
        QTest::newRow(qPrintable("cell with r in a row with other r" + in)) << file << "B9" << QVariant(9.0) << none;
        QTest::newRow(qPrintable("cell without r after it stays in the row" + in)) << file << "C7" << QVariant(10.0) << none;
    }
    // Each stated size was reserved: a mapping per part, seconds and hundreds of MB.
    QTest::newRow("20,000 tiny parts that each state a megabyte") << "statedsizes" << "A1" << QVariant(1.0) << none;
}

void TestReading::handZipped()
{
    QFETCH(QString, file);
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    QFETCH(QDateTime, when);

    // Counted before loading and again while the document is alive, so the difference is what its
    // parts hold on to. One mapping for each of 20,000 parts would go far over the limit of 1000.
    const int mappingsBefore = mappings();
    Document doc(m_dir.filePath(file + QStringLiteral(".xlsx")));
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    // What a part takes follows what it holds, not what its header claims.
    QVERIFY2(mappings() - mappingsBefore < 1000, qPrintable(QString::number(mappings() - mappingsBefore)));
    const CellRange ref(cell);
    const Cell *c = doc.cellAt(ref.firstRow(), ref.firstColumn());
    QVERIFY(c);
    QCOMPARE(c->isDateTime(), when.isValid());
    if (when.isValid())
        QCOMPARE(c->dateTime(), when);
    else
        QCOMPARE(c->value(), value);
}

void TestReading::agreesWithOpenpyxl_data()
{
    QTest::addColumn<int>("seed");
    for (int seed : {1, 2, 3})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestReading::agreesWithOpenpyxl()
{
    QFETCH(int, seed);
    const QString path = m_dir.filePath(QStringLiteral("random%1.xlsx").arg(seed));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("random"), path, QString::number(seed)}, &error), qPrintable(error));
    // Three readings of one file meet here: openpyxl's values as the reference, cellAt over the
    // used range, and getFullCells.
    const QJsonObject expected = fixtureJson({QStringLiteral("values"), path}, &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));

    Document doc(path);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    QCOMPARE(doc.sheetNames(), expected.keys().size() == 2 ? QStringList({QStringLiteral("表0"), QStringLiteral("表1")}) : QStringList());
    for (const QString &name : doc.sheetNames()) {
        QVERIFY(doc.selectSheet(name));
        const CellRange used = doc.dimension();
        QJsonObject ours;
        for (int r = used.firstRow(); r <= used.lastRow(); ++r) {
            for (int c = used.firstColumn(); c <= used.lastColumn(); ++c) {
                if (const Cell *cell = doc.cellAt(r, c); cell && cell->value().isValid())
                    ours.insert(CellRange(r, c, r, c).toString(), view(cell));
            }
        }
        // The walk over the cells present sees the same values as the walk over the range.
        QJsonObject walked;
        int maxRow = -1, maxCol = -1;
        // getFullCells runs once, before the first pass of the loop, so maxRow and maxCol are
        // already final when the body checks against them.
        for (const CellLocation &at : doc.getFullCells(&maxRow, &maxCol)) {
            QVERIFY(at.row <= maxRow && at.col <= maxCol);
            if (at.cell->value().isValid())
                walked.insert(CellRange(at.row, at.col, at.row, at.col).toString(), view(at.cell));
        }
        QCOMPARE(walked, ours);
        const QJsonObject theirs = expected.value(name).toObject();
        // Checked before the values, so that a lookup in the loop below can't meet a key we lack.
        // QJsonObject sorts its keys, which makes the two lists comparable.
        QCOMPARE(ours.keys(), theirs.keys());
        for (const QString &key : theirs.keys()) {
            const QJsonArray a = ours.value(key).toArray();
            const QJsonArray b = theirs.value(key).toArray();
            // A negative number under a date format is no date: Excel shows ####, openpyxl an error.
            if (b == QJsonArray{QStringLiteral("text"), QStringLiteral("#VALUE!")} && a.at(0) == QLatin1String("number")
                && a.at(1).toDouble() < 0)
                continue;
            if (b.at(0).toString() == QLatin1String("date") && a.at(0).toString() == QLatin1String("date")) {
                // Both round the serial to whole seconds in their own way.
                const QDateTime x = QDateTime::fromString(a.at(1).toString(), Qt::ISODate);
                const QDateTime y = QDateTime::fromString(b.at(1).toString(), Qt::ISODate);
                QVERIFY2(qAbs(x.secsTo(y)) <= 1, qPrintable(name + u' ' + key));
                continue;
            }
            QVERIFY2(a == b, qPrintable(QStringLiteral("%1 %2: ours %3, openpyxl %4")
                                            .arg(name, key, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)),
                                                 QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact)))));
        }
    }
}

void TestReading::bigSheet()
{
    const QString path = m_dir.filePath(QStringLiteral("big.xlsx"));
    QString error;
    QVERIFY2(makeFixture({QStringLiteral("big"), path, QStringLiteral("20000")}, &error), qPrintable(error));
    Document doc(path);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    QCOMPARE(doc.dimension(), CellRange(1, 1, 20000, 8));
    QCOMPARE(doc.read(20000, 1).toString(), QStringLiteral("P20000"));
    QCOMPARE(doc.read(12345, 3).toDouble(), 6172.5);
    QCOMPARE(doc.read(7, 4).toString(), QStringLiteral("柜0"));
    QCOMPARE(doc.read(2, 8).toBool(), true);

    // Copied and saved as a whole, it reads back the same.
    QVERIFY(doc.copySheet(QStringLiteral("大表"), QStringLiteral("副本")));
    const QString saved = m_dir.filePath(QStringLiteral("big-saved.xlsx"));
    QVERIFY2(doc.saveAs(saved), qPrintable(doc.errorString()));
    Document again(saved);
    QVERIFY2(again.isLoadPackage(), qPrintable(again.errorString()));
    // The copy is checked in the saved file, so its range of 20,000 rows by 8 columns went through
    // reading, copySheet, saving and reading again.
    QVERIFY(again.selectSheet(QStringLiteral("副本")));
    QCOMPARE(again.dimension(), CellRange(1, 1, 20000, 8));
    QCOMPARE(again.read(20000, 1).toString(), QStringLiteral("P20000"));
    QCOMPARE(again.read(12345, 3).toDouble(), 6172.5);
}

// Runs on a QCoreApplication, so no display is needed. The moc include at the end has to stay in
// this file because the Q_OBJECT class is declared in it.
QTEST_GUILESS_MAIN(TestReading)
// Plain sheet data is read straight from the bytes; it must give what the full XML reader
// gives (the comment sends the second file there), and be written back the same.
void TestReading::plainSheetDataAsInFull()
{
    QString error;
    QJsonObject written[2];
    QVector<QStringList> cells[2];
    const QStringList variants = {QStringLiteral("plain"), QStringLiteral("plain-full")};
    for (int i = 0; i < 2; ++i) {
        const QString path = m_dir.filePath(variants[i] + QStringLiteral(".xlsx"));
        QVERIFY2(makeFixture({QStringLiteral("handmade"), path, variants[i]}, &error), qPrintable(error));
        Document doc(path);
        QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
        QCOMPARE(doc.dimension().toString(), QStringLiteral("A1:K4"));
        int maxRow = 0, maxCol = 0;
        for (const CellLocation &c : doc.getFullCells(&maxRow, &maxCol)) {
            const QVariant v = c.cell->value();
            // The type name is part of the record because toString alone would make the number 1
            // and the text 1 look equal.
            cells[i].append({QString::number(c.row), QString::number(c.col), QString::fromLatin1(v.typeName()),
                             v.toString(), c.cell->dateTime().toString(Qt::ISODate)});
        }
        QVERIFY(doc.copySheet(QStringLiteral("Hand"), QStringLiteral("Copy")));
        QVERIFY(doc.write(2, 2, QStringLiteral("new")));
        QVERIFY(doc.selectSheet(QStringLiteral("Copy")));
        QVERIFY(doc.write(1, 5, 5.5));
        const QString out = m_dir.filePath(variants[i] + QStringLiteral("-out.xlsx"));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
        written[i] = fixtureJson({QStringLiteral("entries"), out}, &error);
        QVERIFY2(!written[i].isEmpty(), qPrintable(error));
    }
    // The fixed count comes first: two readers that both found nothing would agree as well. Of the
    // 44 places in A1:K4, 16 have a cell.
    QCOMPARE(cells[0].size(), 16);
    QCOMPARE(cells[0], cells[1]);
    for (const QString &part : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}) {
        // A missing part gives an undefined value, and two of those are equal, so presence is
        // checked before comparing.
        QVERIFY2(written[0].value(part).isString(), qPrintable(part));
        QCOMPARE(written[0].value(part), written[1].value(part));
    }
}

#include "tst_reading.moc"
