// Input: either a whole .xlsx file (starts with "PK"), or up to four parts separated by
// "\n--part--\n" (worksheet, shared strings, styles, workbook) that are zipped into an
// otherwise well-formed package. Every workbook that loads is read, changed, saved and
// read again.

#include "xlsxdocument.h"
#include "xlsxpackage_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// The entries stand in part order: worksheet, shared strings, styles, workbook. They fit together,
// so that replacing one leaves the others usable: A1 holds index 0 of the single shared string,
// and B1 uses style 1, whose number format 14 is a date, so 45000.5 reads as a date with a time of
// noon.
const char *const Defaults[] = {
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000.5</v></c></row></sheetData></worksheet>",
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>",
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs>"
    "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>",
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames><definedName name=\"_xlnm.Print_Area\" "
    "localSheetId=\"0\">S!$A$1:$B$2</definedName></definedNames></workbook>"};

// Cuts the input at the separators and takes each part not given from Defaults. "X\n--part--\nY"
// gives worksheet X, shared strings Y and the default styles and workbook. An empty part counts as
// given and is not replaced, so empty input yields an empty worksheet part.
QByteArray packageOf(const QByteArray &input)
{
    QList<QByteArray> given;
    const QByteArray separator("\n--part--\n");
    int from = 0;
    // At most three cuts are made, so with the remainder appended below there are one to four
    // parts, which fits parts[4]. Further separators stay inside the fourth part.
    while (given.size() < 3) {
        const int at = input.indexOf(separator, from);
        if (at < 0)
            break;
        given.append(input.mid(from, at - from));
        from = at + separator.size();
    }
    given.append(input.mid(from));
    QByteArray parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = i < given.size() ? given[i] : QByteArray(Defaults[i]);
    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("[Content_Types].xml"),
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    files.insert(QStringLiteral("_rels/.rels"),
                 ("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>").toUtf8());
    // Targets are relative to xl/, the folder of the workbook. rId1 has to match the r:id of the
    // sheet in the default workbook, or that sheet would not lead to sheet1.xml.
    files.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                 ("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>"
                  "<Relationship Id=\"rId4\" Type=\"" + rel + "calcChain\" Target=\"calcChain.xml\"/>"
                  "</Relationships>").toUtf8());
    files.insert(QStringLiteral("xl/worksheets/sheet1.xml"), parts[0]);
    files.insert(QStringLiteral("xl/sharedStrings.xml"), parts[1]);
    files.insert(QStringLiteral("xl/styles.xml"), parts[2]);
    files.insert(QStringLiteral("xl/workbook.xml"), parts[3]);
    // The relationships above name a calcChain part, so the package has to contain one.
    files.insert(QStringLiteral("xl/calcChain.xml"), "<calcChain/>");
    QByteArray zip;
    QString error;
    QXlsx::detail::Package::write(files.keys(), files, &zip, &error);
    return zip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does. All
    // of these are static because the function runs once per input, while a process may have only
    // one application object.
    static int argc = 1;
    static char name[] = "fuzz_xlsx";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // One directory serves every run: in.xlsx and out.xlsx are overwritten instead of piling up.
    static QTemporaryDir dir;
    qputenv("QT_LOGGING_RULES", "velmor.xlsx=false");

    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QString path = dir.filePath(QStringLiteral("in.xlsx"));
    {
        // The inner block closes the file, and so flushes it, before the document opens the same
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        // Input that starts with "PK" is written unchanged, so damaged archives reach the reader
        // too.
        file.write(input.startsWith("PK") ? input : packageOf(input));
    }

    QXlsx::Document doc(path);
    if (!doc.isLoadPackage())
        return 0;
    const QStringList names = doc.sheetNames();
    for (const QString &sheet : names) {
        if (!doc.selectSheet(sheet))
            continue;
        // The sheet decides how large this range is, so the loops are capped at 51 rows and 21
        // columns, or 1071 cells per sheet. A range starting at A1 is read up to U51.
        const QXlsx::CellRange used = doc.dimension();
        for (int r = used.firstRow(); r <= qMin(used.lastRow(), used.firstRow() + 50); ++r) {
            for (int c = used.firstColumn(); c <= qMin(used.lastColumn(), used.firstColumn() + 20); ++c) {
                if (const QXlsx::Cell *cell = doc.cellAt(r, c)) {
                    // The result is dropped; the call is there to run the conversion.
                    cell->value().toString();
                    if (cell->isDateTime())
                        cell->dateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
                }
            }
        }
    }
    // The order matters: the copy must exist before it can be selected, and it must be selected
    // because the edits below go to the current sheet.
    if (!names.isEmpty() && doc.copySheet(names.first(), QStringLiteral("copy")) && doc.selectSheet(QStringLiteral("copy"))) {
        QXlsx::Format format;
        format.setBorderStyle(QXlsx::Format::BorderThin);
        format.setFontBold(true);
        // In spreadsheet XML "_x0041_" is the escape for "A", and XML 1.0 does not allow the
        // character U+0001, so this one string brings both escaping cases to the writer.
        doc.write(2, 2, QStringLiteral("x_x0041_\x01"), format);
        doc.mergeCells(QXlsx::CellRange(QStringLiteral("C3:D4")), format);
        // Columns 1 to 3 and rows 2 to 3 cover the written cell B2 and the top left cell of the
        // merge, C3.
        doc.setColumnWidth(1, 3, 12);
        doc.setRowHeight(2, 3, 20);
        // Comes last, since the copy was made from this sheet. In the default workbook it is also
        // the sheet that the print area refers to.
        doc.deleteSheet(names.first());
    }
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    // Saving is tried even when the edits were skipped. A failed save or reload is not reported;
    // both end in the same return value.
    if (doc.saveAs(out)) {
        QXlsx::Document again(out);
        if (again.isLoadPackage())
            again.dimension();
    }
    return 0;
}
