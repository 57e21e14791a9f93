/*
 * Checks that a workbook library refuses damaged, oversized or invalid input with a usable message
 * and leaves the files and the open document as they were. The setup step builds the workbooks in
 * one temporary folder, most with the fixture script and the rest by cutting, corrupting or faking
 * bytes; the data rows then name them by file. Rows pair an input with a fragment of the expected
 * message, which is looked for in the document's error text and, for load and read faults, in the
 * logged warning too. Where the saved result matters, the script reads it back, so the library is
 * not judged by its own reader.
 */
#include "xlsxdocument.h"

#include "FileBytes.h"
#include "XlsxFixtures.h"

#include <QTest>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

using velmor::test::readFile;
using velmor::test::writeFile;
using namespace QXlsx;
using xlsxtest::fileHash;
using xlsxtest::fixtureJson;

namespace {

// Sorted by name so two listings of an unchanged folder compare equal. Hidden entries are
// included, or a leftover temporary file with a leading dot would go unnoticed.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// QtTest runs initTestCase first and skips the other tests if it fails, so they can rely on the
// folder and the template. Each _data slot fills the rows for the slot of the same name, which
// runs once per row with a Document of its own.
class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void notLoaded_data();
    void notLoaded();
    void sheetRefused_data();
    void sheetRefused();
    void manySheets();
    void sheetsOfOnePart();
    void onlyTheSheetAskedFor_data();
    void onlyTheSheetAskedFor();
    void failedSaves_data();
    void failedSaves();
    void badSheetNames_data();
    void badSheetNames();
    void overlappingMerges_data();
    void overlappingMerges();
    void refusedChanges_data();
    void refusedChanges();

private:
    // Shared by the whole run, so output of earlier tests is still there in later ones; compare
    // against a fresh listing, not a fixed one. The folder is deleted with this object.
    QTemporaryDir m_dir;
    // Path of the intact workbook. Tests change it in memory only and save elsewhere; later rows
    // depend on its bytes staying the same.
    QString m_template;
    QJsonObject m_templateEntries; // as the independent reader sees the template's parts
};

void TestBadInput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(QStringLiteral("template.xlsx"));
    // Collected first and made by a single run of the script, which saves starting Python for each
    // workbook.
    QList<QStringList> fixtures{{QStringLiteral("template"), m_template}};
    for (const char *variant : {"badsheet", "badindex", "badref", "nosheetpart", "noworkbook", "plainzip", "doctype",
                                "deepcell", "deepstring", "bomb", "stringbomb", "stylebomb", "runbomb", "colbomb",
                                "emptyrows", "mergebomb", "longstring", "longvalue", "manysheets", "onepart",
                                "sheets:bad:3", "sheets:big:3", "sheets:big:6"}) {
        // The colons are part of the script's argument but are replaced in the file name:
        // "sheets:big:6" is written to sheets-big-6.xlsx, the name the data rows must use.
        const QString path = m_dir.filePath(QStringLiteral("%1.xlsx").arg(QString::fromLatin1(variant).replace(u':', u'-')));
        fixtures.append({QStringLiteral("handmade"), path, QLatin1String(variant)});
    }
    QString error;
    QVERIFY2(xlsxtest::makeFixtures(fixtures, &error), qPrintable(error));
    const QByteArray good = readFile(m_template);

    // A zip keeps its central directory at the end, so the first half alone has lost the index of
    // its entries.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("truncated.xlsx")), good.left(good.size() / 2)));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("text.xlsx")), "订单号,板件\n1,2\n"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("empty.xlsx")), QByteArray()));
    // An Excel 97-2003 compound file starts like this.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("old.xls")),
                      QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0')));
    // A zip whose stored checksum does not match its content.
    QByteArray corrupt = good;
    // The first match is the name in the entry's local header; the central directory repeats it
    // near the end. A header precedes the name, so a valid match is above 0, and -1 means the part
    // is not there.
    const int at = corrupt.indexOf("xl/theme/theme1.xml");
    QVERIFY(at > 0);
    // The name takes 19 bytes, so offset 200 is well past it, towards the entry's content. XOR
    // with a nonzero value is certain to change the byte, and the length stays the same, so the
    // other offsets in the zip still hold.
    corrupt[at + 200] = char(corrupt[at + 200] ^ 0x55);
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("corrupt.xlsx")), corrupt));
    // A folder with a workbook's name serves twice: as something to open in notLoaded and as a
    // save target in failedSaves.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    // A failed run gives an empty object rather than an exception, hence the check for emptiness
    // with the script's error as the message.
    m_templateEntries = fixtureJson({QStringLiteral("inspect"), m_template}, &error).value(QStringLiteral("entries")).toObject();
    QVERIFY2(!m_templateEntries.isEmpty(), qPrintable(error));
}

void TestBadInput::notLoaded_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");

    // Nothing creates missing.xlsx, so its hash is empty both before and after the attempt.
    QTest::newRow("missing file") << "missing.xlsx" << "no such file";
    QTest::newRow("a folder") << "folder.xlsx" << "not a file";
    QTest::newRow("empty file") << "empty.xlsx" << "not an xlsx workbook";
    QTest::newRow("truncated zip") << "truncated.xlsx" << "not an xlsx workbook";
    QTest::newRow("text named .xlsx") << "text.xlsx" << "not an xlsx workbook";
    QTest::newRow("Excel 97-2003 .xls") << "old.xls" << "not an xlsx workbook";
    QTest::newRow("damaged entry") << "corrupt.xlsx" << "damaged";
    QTest::newRow("zip that is no workbook") << "plainzip.xlsx" << "not an xlsx workbook";
    QTest::newRow("no workbook part") << "noworkbook.xlsx" << "workbook part is missing";
    QTest::newRow("sheet part missing") << "nosheetpart.xlsx" << "has no part";
    QTest::newRow("100,000 levels in a shared string") << "deepstring.xlsx" << "nested deeper than 256 levels";
    // One budget for the whole workbook, whichever part spends it.
    QTest::newRow("2,000,000 shared strings") << "stringbomb.xlsx" << "more than 1000000 cells, shared strings";
    QTest::newRow("1,500,000 cell formats") << "stylebomb.xlsx" << "more than 1000000 cells, shared strings";
    // The counterpart is sheets-big-3.xlsx, which must load in onlyTheSheetAskedFor: the same kind
    // of sheet is refused at load only when there are enough of them.
    QTest::newRow("six 700,000-cell sheets") << "sheets-big-6.xlsx" << "unpacks to more than 48 MB";
    // Every record counts, not only cells: runs of one string are read like as many.
    QTest::newRow("one string of 1,500,000 rich runs") << "runbomb.xlsx" << "more than 1000000 cells, shared strings";
    // Copied per row by the readers of a list, one such string cost gigabytes.
    QTest::newRow("a shared string of 1,000,000 characters") << "longstring.xlsx" << "more than 32767 characters";
}

// Faults of one sheet show when that sheet is asked for; the workbook itself loads.
void TestBadInput::sheetRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");

    QTest::newRow("sheet does not parse") << "badsheet.xlsx" << "does not parse";
    QTest::newRow("string index out of range") << "badindex.xlsx" << "shared string 3";
    QTest::newRow("bad cell reference") << "badref.xlsx" << "not a cell reference";
    QTest::newRow("entity declarations") << "doctype.xlsx" << "DTD内部子集或实体声明";
    QTest::newRow("100,000 levels in a cell") << "deepcell.xlsx" << "nested deeper than 256 levels";
    QTest::newRow("2,000,000 blank cells in a small file") << "bomb.xlsx" << "more than 1000000 cells";
    QTest::newRow("1,500,000 column records") << "colbomb.xlsx" << "more than 1000000 cells";
    QTest::newRow("400,000 rows with a height and no cells") << "emptyrows.xlsx" << "more than 1000000 cells";
    QTest::newRow("1,100,000 merges") << "mergebomb.xlsx" << "more than 1000000 cells";
    QTest::newRow("a value of 100,000 characters") << "longvalue.xlsx" << "more than 32767 characters";
}

// The document has to load first; the refusal comes from selectSheet, and the calls after it must
// fail as well while the message keeps naming the original fault.
void TestBadInput::sheetRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, why);

    const QString path = m_dir.filePath(file);
    Document doc(path);
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    // Set before the call that logs, since QtTest fails the test if the announced message never
    // comes. Escaped because the fragment is plain text, not a pattern.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(why)));
    QVERIFY(!doc.selectSheet(0));
    QVERIFY2(doc.errorString().contains(why), qPrintable(doc.errorString()));
    QVERIFY(doc.errorString().contains(file));
    // The expected kind is derived from the fragment, so rewording a row can change it. "more than
    // 1000000 cells" gives TooManyRecords, "more than 32767 characters" gives CellTooLong, and
    // anything else, such as "shared string 3", gives Malformed.
    QCOMPARE(doc.readError(), why.contains(QLatin1String("more than 1000000")) ? Document::ReadError::TooManyRecords
                              : why.contains(QLatin1String("32767")) ? Document::ReadError::CellTooLong
                                                                      : Document::ReadError::Malformed);
    // Tried once: asking again gives the same answer without reading the part again.
    QVERIFY(!doc.currentWorksheet());
    QVERIFY(!doc.write(1, 1, QStringLiteral("x")));
    QVERIFY(!doc.copySheet(QStringLiteral("Hand"), QStringLiteral("copy")));
    QVERIFY2(doc.errorString().contains(why), qPrintable(doc.errorString()));
}

// Sheets and parts are found by hash, whatever case the relationships write their names in:
// found by a scan per sheet, a workbook of this size took minutes.
void TestBadInput::manySheets()
{
    Document doc(m_dir.filePath(QStringLiteral("manysheets.xlsx")));
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    QCOMPARE(doc.sheetNames().size(), 20000);
    QVERIFY2(doc.selectSheet(QStringLiteral("S19999")), qPrintable(doc.errorString()));
    QCOMPARE(doc.read(1, 1).toInt(), 19999);
    // One sheet added and one deleted keep the total at 20000, the count expected after reopening.
    QVERIFY(doc.copySheet(QStringLiteral("S19999"), QStringLiteral("copy")));
    QVERIFY(doc.deleteSheet(QStringLiteral("S2")));
    // Found by name in any case after the sheets moved; walking them all by name is linear.
    QVERIFY2(doc.selectSheet(QStringLiteral("s19999")), qPrintable(doc.errorString()));
    QCOMPARE(doc.read(1, 1).toInt(), 19999);
    QVERIFY(!doc.selectSheet(QStringLiteral("S2")));
    for (const QString &name : doc.sheetNames())
        QVERIFY2(doc.selectSheet(name), qPrintable(name));
    const QString out = m_dir.filePath(QStringLiteral("manysheets-out.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    Document again(out);
    QVERIFY2(again.isLoadPackage(), qPrintable(again.errorString()));
    QCOMPARE(again.sheetNames().size(), 20000);
    QVERIFY(again.selectSheet(QStringLiteral("copy")));
    QCOMPARE(again.read(1, 1).toInt(), 19999);
}

// Sheets read after the load take from the workbook's one budget, a part read again its
// bytes again: 50,000 sheets that all name one part cost seconds and a gigabyte.
void TestBadInput::sheetsOfOnePart()
{
    Document doc(m_dir.filePath(QStringLiteral("onepart.xlsx")));
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    const QStringList names = doc.sheetNames();
    QCOMPARE(names.size(), 50000);
    // One warning is announced because the loop stops at the first refusal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not read: the workbook unpacks to more than")));
    int read = 0;
    for (const QString &name : names) {
        // A refusal is the expected end here, not a failure; the checks after the loop decide
        // whether it came at a sensible point.
        if (!doc.selectSheet(name))
            break;
        QCOMPARE(doc.read(1, 1).toInt(), 1);
        ++read;
    }
    // The exact count depends on the size of the part, so only bounds are checked: more than 100
    // shows the budget is not spent at once, fewer than 50000 shows that it does run out.
    QVERIFY(read > 100);
    QVERIFY(read < names.size());
    QVERIFY2(doc.errorString().contains(QStringLiteral("more than 48 MB")), qPrintable(doc.errorString()));
    QCOMPARE(doc.readError(), Document::ReadError::TooManyBytes);
}

// Only the sheet asked for is read: others that are broken or big cost nothing until asked for.
void TestBadInput::onlyTheSheetAskedFor_data()
{
    QTest::addColumn<QString>("file");
    // Empty means the other sheets are not asked for, and the test ends once S1 has been read.
    QTest::addColumn<QString>("whyOthers");

    QTest::newRow("two broken sheets beside") << "sheets-bad-3.xlsx" << "does not parse";
    QTest::newRow("two 700,000-cell sheets beside") << "sheets-big-3.xlsx" << QString();
}

void TestBadInput::onlyTheSheetAskedFor()
{
    QFETCH(QString, file);
    QFETCH(QString, whyOthers);

    Document doc(m_dir.filePath(file));
    QVERIFY2(doc.isLoadPackage(), qPrintable(doc.errorString()));
    QVERIFY2(doc.selectSheet(QStringLiteral("S1")), qPrintable(doc.errorString()));
    QCOMPARE(doc.read(1, 2).toInt(), 7);
    if (whyOthers.isEmpty())
        return;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(whyOthers)));
    QVERIFY(!doc.selectSheet(QStringLiteral("S2")));
    QVERIFY2(doc.errorString().contains(whyOthers), qPrintable(doc.errorString()));
    // The sheet that read stays selected and usable.
    QCOMPARE(doc.read(1, 2).toInt(), 7);
    // Saving has to work even though S2 has just been refused: an unreadable sheet must not block
    // the rest of the workbook.
    QVERIFY(doc.saveAs(m_dir.filePath(QStringLiteral("only-first.xlsx"))));
}

// Goes through the calls a caller might still make on a document that failed to load: each must
// fail or return nothing, and neither the source nor the output path may be touched.
void TestBadInput::notLoaded()
{
    QFETCH(QString, file);
    QFETCH(QString, why);

    const QString path = m_dir.filePath(file);
    const QByteArray before = fileHash(path);
    // Must precede the constructor, which does the loading and logs the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(why)));
    Document doc(path);
    QVERIFY(!doc.isLoadPackage());
    QVERIFY2(doc.errorString().contains(why), qPrintable(doc.errorString()));
    // The rows cover different kinds of fault, so only the presence of a kind is checked, not
    // which one.
    QVERIFY(doc.readError() != Document::ReadError::None);
    QVERIFY(doc.errorString().contains(file));
    QVERIFY(doc.sheetNames().isEmpty());
    QVERIFY(!doc.currentWorksheet());
    QVERIFY(!doc.cellAt(1, 1));
    QVERIFY(!doc.dimension().isValid());
    QVERIFY(!doc.write(1, 1, QStringLiteral("x")));
    QVERIFY(!doc.selectSheet(0));
    QVERIFY(!doc.copySheet(QStringLiteral("Hand"), QStringLiteral("copy")));
    const QString out = m_dir.filePath(QStringLiteral("never.xlsx"));
    QVERIFY(!doc.saveAs(out));
    QVERIFY(!QFile::exists(out));
    QCOMPARE(fileHash(path), before);
}

void TestBadInput::failedSaves_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("why");

    QTest::newRow("into a missing folder") << "missing/out.xlsx" << "cannot be saved";
    QTest::newRow("over a folder") << "folder.xlsx" << "cannot be saved";
    QTest::newRow("over the file it was read from") << "template.xlsx" << "not saved over the file it was read from";
    // The folder "missing" does not exist, so looking this path up on disk fails; only resolving
    // ".." in the text of the path reveals that it is the template.
    QTest::newRow("over the source by another path") << "./missing/../template.xlsx" << "not saved over";
}

void TestBadInput::failedSaves()
{
    QFETCH(QString, target);
    QFETCH(QString, why);

    // Taken afresh for each row, as earlier tests have left their own files in the folder.
    const QStringList before = entries(m_dir.path());
    const QByteArray templateHash = fileHash(m_template);
    Document doc(m_template);
    QVERIFY(doc.isLoadPackage());
    // Gives the document a change, so that a save wrongly let through to the source would alter
    // its hash.
    QVERIFY(doc.write(3, 2, QStringLiteral("changed")));
    QVERIFY(!doc.saveAs(m_dir.filePath(target)));
    QVERIFY2(doc.errorString().contains(why), qPrintable(doc.errorString()));
    QCOMPARE(entries(m_dir.path()), before); // no temp file left behind
    QCOMPARE(fileHash(m_template), templateHash);
    // The listing above has shown that the folder still exists, so empty here means nothing was
    // written into it.
    QVERIFY(entries(m_dir.filePath(QStringLiteral("folder.xlsx"))).isEmpty());
}

void TestBadInput::badSheetNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << QString();
    // One character over the limit; the test itself confirms that 31 are accepted.
    QTest::newRow("32 characters") << QString(32, u'板');
    // Makes a row for each of the seven characters, the last being a single backslash. It is
    // placed mid-name, so position plays no part in the refusal.
    for (QChar c : QStringLiteral("[]:*?/\\"))
        QTest::newRow(qPrintable(QStringLiteral("holds %1").arg(c))) << (QStringLiteral("包条码") + c + QStringLiteral("1"));
    // Differs from the template's own "sheet1" in case alone, so names must be compared without
    // regard to case.
    QTest::newRow("same name in other case") << QStringLiteral("SHEET1");
    QTest::newRow("leading apostrophe") << QStringLiteral("'sheet");
    QTest::newRow("control character") << (QStringLiteral("a") + QChar(7));
}

void TestBadInput::badSheetNames()
{
    QFETCH(QString, name);

    Document doc(m_template);
    QVERIFY(doc.isLoadPackage());
    QVERIFY(!doc.copySheet(QStringLiteral("sheet1"), name));
    QVERIFY(!doc.errorString().isEmpty());
    // A refused copy must not leave a half-made sheet behind.
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("sheet1")});
    // 31 characters is still a name.
    QVERIFY2(doc.copySheet(QStringLiteral("sheet1"), QString(31, u'板')), qPrintable(doc.errorString()));
}

// The template has A1:I1, B2:E2 and G2:I2 merged, and the test adds K5:K6. H1:J2 therefore cuts
// through A1:I1 and G2:I2, A1:J3 encloses the three from the template, and K6:L7 shares only K6
// with the added one. The last two rows overlap nothing and are refused for their form.
void TestBadInput::overlappingMerges_data()
{
    QTest::addColumn<QString>("range");

    QTest::newRow("overlaps a template merge") << "H1:J2";
    QTest::newRow("same range as a template merge") << "B2:E2";
    QTest::newRow("inside a template merge") << "C2:D2";
    QTest::newRow("around a template merge") << "A1:J3";
    QTest::newRow("overlaps an earlier merge") << "K6:L7";
    QTest::newRow("one cell") << "K10";
    QTest::newRow("no range") << "K10:";
}

void TestBadInput::overlappingMerges()
{
    QFETCH(QString, range);

    const QString out = m_dir.filePath(QStringLiteral("merges.xlsx"));
    {
        Document doc(m_template);
        QVERIFY(doc.isLoadPackage());
        // Merged without a format, so the styles part should still match the template's when the
        // two are compared at the end.
        QVERIFY(doc.mergeCells(CellRange(QStringLiteral("K5:K6"))));
        // The refused merge carries a format so that a refusal coming too late, after the style
        // was registered, would show in the saved styles.
        Format bold;
        bold.setFontBold(true);
        QVERIFY(!doc.mergeCells(CellRange(range), bold));
        QVERIFY(!doc.errorString().isEmpty());
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    }
    QString error;
    const QJsonObject view = fixtureJson({QStringLiteral("inspect"), out}, &error);
    QVERIFY2(!view.isEmpty(), qPrintable(error));
    // Arrays compare in order, so this expects exactly these four merges, with the added one last.
    const QJsonArray merged = view.value(QStringLiteral("sheet1")).toObject().value(QStringLiteral("merged")).toArray();
    QCOMPARE(merged, (QJsonArray{QStringLiteral("A1:I1"), QStringLiteral("B2:E2"), QStringLiteral("G2:I2"), QStringLiteral("K5:K6")}));
    // The refused merge's format was not added to the styles either.
    QCOMPARE(view.value(QStringLiteral("entries")).toObject().value(QStringLiteral("xl/styles.xml")),
             m_templateEntries.value(QStringLiteral("xl/styles.xml")));
}

void TestBadInput::refusedChanges_data()
{
    // The number selects the case in refusedChanges, so a new row needs a matching case there.
    QTest::addColumn<int>("change");
    QTest::newRow("row 0") << 0;
    QTest::newRow("column beyond XFD") << 1;
    QTest::newRow("text longer than a cell holds") << 2;
    QTest::newRow("not a number") << 3;
    QTest::newRow("row height beyond 409") << 4;
    QTest::newRow("negative column width") << 5;
    QTest::newRow("delete the last sheet") << 6;
    QTest::newRow("delete a sheet that is not there") << 7;
    QTest::newRow("copy a sheet that is not there") << 8;
    QTest::newRow("select a sheet that is not there") << 9;
}

void TestBadInput::refusedChanges()
{
    QFETCH(int, change);

    Document doc(m_template);
    QVERIFY(doc.isLoadPackage());
    const Format none;
    // Starts as true so that a number without a case fails the test instead of passing unnoticed.
    bool done = true;
    switch (change) {
    case 0: done = doc.write(0, 1, 1); break;
    // XFD is column 16384, so this is the first column beyond the sheet. The text length of 32768
    // and the height of 410 likewise sit one past their limits.
    case 1: done = doc.write(1, 16385, 1); break;
    case 2: done = doc.write(1, 1, QString(32768, u'x')); break;
    case 3: done = doc.write(1, 1, qQNaN()); break;
    case 4: done = doc.setRowHeight(1, 2, 410); break;
    case 5: done = doc.setColumnWidth(1, 2, -1); break;
    // The template has one sheet, so deleting it would leave a workbook with none.
    case 6: done = doc.deleteSheet(QStringLiteral("sheet1")); break;
    case 7: done = doc.deleteSheet(QStringLiteral("nope")); break;
    case 8: done = doc.copySheet(QStringLiteral("nope"), QStringLiteral("copy")); break;
    case 9: done = doc.selectSheet(QStringLiteral("nope")); break;
    }
    QVERIFY(!done);
    QVERIFY(!doc.errorString().isEmpty());
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("sheet1")});
    // Two of the refused writes aim at this very cell, so its old text shows that they were turned
    // down before anything was stored.
    QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("订单装箱清单"));
    // A failed selection or deletion must leave the current sheet selected.
    QVERIFY(doc.currentWorksheet());
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
