// xlsx layer: reading a 20,000-row sheet (every cell's value) against its peer, the bare
// unzip (QuaZip) and QXmlStreamReader pass over the same parts; filling and saving the
// workbook against zipping the same parts with QuaZip alone.
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

using bench::PeakRssGrowth;

// The dimension in workbookParts is the literal A1:H20000, so it has to be changed together with
// this number.
constexpr int Rows = 20000;
const char Main[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char Rel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One file of the zip archive: its path inside the archive and its uncompressed content.
struct Part
{
    QString name;
    QByteArray data;
};

// Builds a minimal workbook by hand, without the xlsx library, so that its peers can work on the
// very same bytes. The sheet has eight filled cells in each row, 160,000 in all.
QList<Part> workbookParts()
{
    QByteArray sheet = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + Main
        + "\"><dimension ref=\"A1:H20000\"/><sheetData>";
    for (int r = 1; r <= Rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Columns A and D hold indexes into the shared strings, the others plain numbers. Row 501
        // gets string 1 in A, 501 in B, 250.5 in C and string 504 in D. H refers to cell format 1,
        // whose number format 14 is a date, so 45000.5 reads as a date with a time.
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(r % 500)
            + "</v></c><c r=\"B" + n + "\"><v>" + n + "</v></c><c r=\"C" + n + "\"><v>" + QByteArray::number(r * 0.5)
            + "</v></c><c r=\"D" + n + "\" t=\"s\"><v>" + QByteArray::number(500 + r % 7) + "</v></c><c r=\"E" + n
            + "\"><v>600</v></c><c r=\"F" + n + "\"><v>400</v></c><c r=\"G" + n + "\"><v>18</v></c><c r=\"H" + n
            + "\" s=\"1\"><v>45000.5</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    // The order of the strings is what the cells refer to: 0 to 499 are the first group, used by
    // column A, and 500 to 506 the second, used by column D. Changing either loop means changing
    // the index arithmetic in the rows.
    QByteArray sst = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + Main + "\">";
    for (int i = 0; i < 500; ++i)
        sst += "<si><t>板件" + QByteArray::number(i) + "</t></si>";
    for (int i = 0; i < 7; ++i)
        sst += "<si><t>柜" + QByteArray::number(i) + "</t></si>";
    sst += "</sst>";
    const QByteArray rel = QByteArray(Rel) + "/";
    // The relationship ids tie the parts together: rId1 in workbook.xml must match the worksheet
    // entry in its rels part. The sheet has to stay last in the list, because BM_BareZip copies it
    // through parts.last().
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         QByteArray("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + Rel
             + "\"><sheets><sheet name=\"清单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/styles.xml"),
         QByteArray("<styleSheet xmlns=\"") + Main
             + "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts><fills count=\"2\"><fill/><fill/>"
               "</fills><borders count=\"1\"><border/></borders><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
               "<xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {QStringLiteral("xl/sharedStrings.xml"), sst},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
}

bool zipParts(const QList<Part> &parts, const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Part &p : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(p.name)))
            return false;
        file.write(p.data);
        // An archive takes one entry at a time, so each must be closed before the next is opened.
        file.close();
    }
    zip.close();
    // The error is read after close(), which writes the archive's directory, so a failure there
    // also gives false.
    return zip.getZipError() == 0;
}

// Keeps the parts in memory next to the finished file, so BM_BareZip can zip them without building
// them again. The directory also takes the files the save benchmarks write.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QList<Part> parts;
    Fixture()
    {
        parts = workbookParts();
        path = dir.filePath(QStringLiteral("list.xlsx"));
        zipParts(parts, path);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_XlsxReadAllCells(benchmark::State &state)
{
    const QString path = fixture().path;
    // Created after fixture() has built the workbook, so that work comes before the measurement
    // starts.
    const PeakRssGrowth peak;
    long cells = 0;
    for (auto _ : state) {
        QXlsx::Document doc(path);
        if (!doc.isLoadPackage()) {
            // SkipWithError only marks the run as failed and does not leave the function, so the
            // return is needed.
            state.SkipWithError("workbook does not load");
            return;
        }
        const QXlsx::CellRange used = doc.dimension();
        // Reset in every iteration, so the counter shows the cells of one pass and not a sum over
        // all of them.
        cells = 0;
        for (int r = used.firstRow(); r <= used.lastRow(); ++r) {
            for (int c = used.firstColumn(); c <= used.lastColumn(); ++c) {
                // Positions without a cell give null and are not counted.
                if (const QXlsx::Cell *cell = doc.cellAt(r, c)) {
                    // The date conversion is made only for date cells, here those of column H; for
                    // the others an empty QDateTime stands in.
                    benchmark::DoNotOptimize(cell->isDateTime() ? cell->dateTime() : QDateTime());
                    benchmark::DoNotOptimize(cell->value());
                    ++cells;
                }
            }
        }
    }
    state.counters["cells"] = double(cells);
    peak.report(state);
}
BENCHMARK(BM_XlsxReadAllCells)->Unit(benchmark::kMillisecond);

// Peer: unzip every part and pull the sheet and the strings through QXmlStreamReader,
// touching each cell's attributes and text, keeping nothing.
void BM_BareUnzipAndStream(benchmark::State &state)
{
    const QString path = fixture().path;
    const PeakRssGrowth peak;
    long elements = 0;
    for (auto _ : state) {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip)) {
            state.SkipWithError("cannot unzip");
            return;
        }
        elements = 0;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            file.open(QIODevice::ReadOnly);
            const QByteArray data = file.readAll();
            file.close();
            QXmlStreamReader xml(data);
            // atEnd() also becomes true after a parse error, so a malformed part ends the loop
            // instead of hanging it.
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    ++elements;
                    benchmark::DoNotOptimize(xml.attributes().size());
                } else if (token == QXmlStreamReader::Characters) {
                    // toString() makes a copy of the text, so the peer also pays for creating a
                    // string per value.
                    benchmark::DoNotOptimize(xml.text().toString());
                }
            }
        }
    }
    state.counters["elements"] = double(elements);
    peak.report(state);
}
BENCHMARK(BM_BareUnzipAndStream)->Unit(benchmark::kMillisecond);

// A packing-list fill: a copy of the sheet, 2,000 formatted cells, merges, saved.
void BM_XlsxFillAndSave(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("filled.xlsx"));
    QXlsx::Format format;
    format.setBorderStyle(QXlsx::Format::BorderThin);
    format.setVerticalAlignment(QXlsx::Format::AlignVCenter);
    format.setFontSize(10);
    for (auto _ : state) {
        // Each iteration starts from the untouched source file and saves under another name, so
        // copySheet does not meet a sheet left by the iteration before.
        QXlsx::Document doc(f.path);
        doc.copySheet(QStringLiteral("清单"), QStringLiteral("包条码-1"));
        // Selected after the copy, so the writes below go to the new sheet and the original stays
        // as it was.
        doc.selectSheet(QStringLiteral("包条码-1"));
        // 250 rows of 8 columns make 2,000 writes but only 250 different texts, since the value
        // depends on the row alone.
        for (int r = 1; r <= 250; ++r) {
            for (int c = 1; c <= 8; ++c)
                doc.write(r, c, QStringLiteral("值%1").arg(r), format);
            // Rows 5, 10 and so on up to 250 give 50 merges, in columns 9 and 10, clear of the
            // written cells.
            if (r % 5 == 0)
                doc.mergeCells(QXlsx::CellRange(r, 9, r, 10), format);
        }
        if (!doc.saveAs(out)) {
            state.SkipWithError("cannot save");
            return;
        }
    }
}
BENCHMARK(BM_XlsxFillAndSave)->Unit(benchmark::kMillisecond);

// Peer: zipping the same parts (the sheet twice, as the filled workbook holds it) with QuaZip.
void BM_BareZip(benchmark::State &state)
{
    Fixture &f = fixture();
    QList<Part> parts = f.parts;
    // The list is a copy, so the fixture's own parts stay unchanged. No relationship names
    // sheet2.xml, which does not matter here because the result is only zipped, not read as a
    // workbook.
    parts.append({QStringLiteral("xl/worksheets/sheet2.xml"), parts.last().data});
    const QString out = f.dir.filePath(QStringLiteral("zipped.xlsx"));
    for (auto _ : state) {
        if (!zipParts(parts, out)) {
            state.SkipWithError("cannot zip");
            return;
        }
    }
}
BENCHMARK(BM_BareZip)->Unit(benchmark::kMillisecond);

// Workbooks that spend the read budget (one per workbook): 2,000,000 shared strings,
// 1,500,000 cell formats, six sheets of 700,000 cells of which only the first is asked
// for. Each must be refused (or read, for the asked sheet alone) in under 2 s and 200 MB.
// Peer: unzipping the same file and pulling every part through QXmlStreamReader.
QString bombPath(int which)
{
    // The directory and the table of finished paths are static: each workbook is built once, on
    // first request, and both benchmarks that ask for it get the same file.
    static QTemporaryDir dir;
    static QHash<int, QString> made;
    if (made.contains(which))
        return made.value(which);
    QList<Part> parts = workbookParts();
    // Returns the content of the named part for overwriting, adding an empty part if there is
    // none. The reference points into the list and may dangle after a later append, so it is to be
    // used at once.
    auto part = [&parts](const QString &name) -> QByteArray & {
        for (Part &p : parts)
            if (p.name == name)
                return p.data;
        parts.append({name, QByteArray()});
        return parts.last().data;
    };
    if (which == 0) {
        // Each entry is 17 bytes, so this part unpacks to about 34 MB, while repeated text shrinks
        // to very little in the zip.
        part(QStringLiteral("xl/sharedStrings.xml")) =
            QByteArray("<sst xmlns=\"") + Main + "\">" + QByteArray("<si><t>a</t></si>").repeated(2000000) + "</sst>";
    } else if (which == 1) {
        part(QStringLiteral("xl/styles.xml")) =
            QByteArray("<styleSheet xmlns=\"") + Main + "\"><cellXfs>" + QByteArray("<xf/>").repeated(1500000) + "</cellXfs></styleSheet>";
    } else {
        QByteArray big = QByteArray("<worksheet xmlns=\"") + Main + "\"><sheetData>";
        // 700 rows of 1,000 cells give 700,000 cells per sheet. The cells carry no reference, so
        // their column follows from their order in the row.
        for (int r = 1; r <= 700; ++r)
            big += "<row r=\"" + QByteArray::number(r) + "\">" + QByteArray("<c><v>1</v></c>").repeated(1000) + "</row>";
        big += "</sheetData></worksheet>";
        QByteArray sheets, rels;
        const QByteArray rel = QByteArray(Rel) + "/";
        for (int i = 1; i <= 6; ++i) {
            // The sheets use rId11 to rId16, which keeps them clear of rId2 and rId3 for the
            // strings and styles.
            sheets += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rId"
                + QByteArray::number(10 + i) + "\"/>";
            rels += "<Relationship Id=\"rId" + QByteArray::number(10 + i) + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet"
                + QByteArray::number(i) + ".xml\"/>";
            // Sheet 1 keeps the 20,000 rows from workbookParts; only sheets 2 to 6 get the large
            // content. Reading the first sheet alone therefore needs none of those 3,500,000
            // cells.
            if (i > 1)
                part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i)) = big;
        }
        part(QStringLiteral("xl/workbook.xml")) =
            QByteArray("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + Rel + "\"><sheets>" + sheets + "</sheets></workbook>";
        // This replaces the whole relationship part, so the entries for strings and styles have to
        // be written again beside the sheets.
        part(QStringLiteral("xl/_rels/workbook.xml.rels")) =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels
            + "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>";
    }
    const QString path = dir.filePath(QStringLiteral("bomb%1.xlsx").arg(which));
    zipParts(parts, path);
    made.insert(which, path);
    return path;
}

void BM_XlsxBudgetedWorkbook(benchmark::State &state)
{
    // The argument 0, 1 or 2 selects the workbook. Building it happens here, ahead of the peak
    // measurement and the timed loop.
    const QString path = bombPath(int(state.range(0)));
    const PeakRssGrowth peak;
    bool loaded = false;
    for (auto _ : state) {
        QXlsx::Document doc(path);
        // selectSheet is tried only if the package loaded. The read below runs in either case, so
        // a refused workbook is also asked for a cell.
        loaded = doc.isLoadPackage() && doc.selectSheet(0);
        benchmark::DoNotOptimize(doc.read(1, 1));
    }
    // 1 means that the workbook loaded and its first sheet could be selected in the last
    // iteration, 0 that it was refused.
    state.counters["read"] = loaded ? 1 : 0;
    peak.report(state);
}
BENCHMARK(BM_XlsxBudgetedWorkbook)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareUnzipAndStreamBudgeted(benchmark::State &state)
{
    const QString path = bombPath(int(state.range(0)));
    const PeakRssGrowth peak;
    for (auto _ : state) {
        QuaZip zip(path);
        zip.open(QuaZip::mdUnzip);
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            file.open(QIODevice::ReadOnly);
            // Each part is unpacked whole into memory before parsing, so the peak includes the
            // largest part at its full size.
            QXmlStreamReader xml(file.readAll());
            while (!xml.atEnd())
                xml.readNext();
        }
    }
    peak.report(state);
}
BENCHMARK(BM_BareUnzipAndStreamBudgeted)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VELMOR_BENCHMARK_MAIN(QCoreApplication)
