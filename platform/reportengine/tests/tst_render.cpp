// Label pages over a real SQLite file, checked with poppler and zbar.

#include "LabelFixture.h"
#include "ReportEngine.h"
#include "ReportEngineTestHooks_p.h"
#include "ToolRun.h"

#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using LimeReport::ReportEngine;

// Renders label templates through ReportEngine and reads the results back from PDF files, images,
// signals and the log. One SQLite database is filled at the start, and its two query models are
// shared by the engines that engine() builds, so a test must leave those models as it found them.
// A typical test builds an engine, swaps in tables of its own where it needs them, renders or
// exports, and compares what landed in the common temporary folder. Expected values come from the
// fixture's packages or from small in-memory tables, whose row order and page index decide which
// page shows which label.
class RenderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase first and cleanupTestCase last. A slot ending in _data is not a
    // test of its own: it supplies the rows for the slot whose name it extends.
    void initTestCase();
    void cleanupTestCase();
    void renderSignalsInOrder();
    void pdfPagesTextsAndSymbols();
    void nothingWrittenIsNoSuccess();
    void images_data();
    void images();
    void oneImageById();
    void printing_data();
    void printing();
    void printJobsIntoPdfFolder();
    void cancelStopsTheRenderWhichStillFinishes();
    void unknownFieldsAndTablesGiveEmptyText_data();
    void unknownFieldsAndTablesGiveEmptyText();
    void refusedSymbolContentLeavesTheSymbolOut();
    void panelPagesByPanelId();
    void imageItemsShowTheFileOfTheirField();
    void printerNameMustBeInstalled();
    void modelOwnership();
    void listsOneUnderTheOther();
    void listsAcrossPages();
    void labelsOfOneIdGetFilesOfTheirOwn();

private:
    std::unique_ptr<ReportEngine> engine(const QByteArray &tpl = fixture::packageTemplate());
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The tests write into this one folder, so each output needs a name no other test uses, above
    // all where a test lists the folder's content or checks that a file is absent.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QSqlQueryModel *m_package = nullptr;
    QSqlQueryModel *m_panels = nullptr;
};

void RenderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checking the tools here stops the whole run with the name of the missing one, instead of
    // letting later tests fail on empty output.
    for (const char *t : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    // The connection has a name of its own, and cleanupTestCase must pass the same name to
    // removeDatabase.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("labels"));
    m_db.setDatabaseName(path(QStringLiteral("Velmor.Label.Database.db")));
    QVERIFY(m_db.open());
    QVERIFY(fixture::fill(m_db));
    m_package = new QSqlQueryModel(this);
    m_package->setQuery(QStringLiteral("select * from Package"), m_db);
    m_panels = new QSqlQueryModel(this);
    m_panels->setQuery(QStringLiteral("select * from Package_Panel"), m_db);
    // Later tests count on exactly three packages: page counts, signal counts and the expected
    // file lists are built on it.
    QCOMPARE(m_package->rowCount(), 3);
}

void RenderTest::cleanupTestCase()
{
    // The order matters. The models hold queries on the connection, so they go before it is
    // closed, and m_db must give up its handle before removeDatabase, which otherwise warns that
    // the connection is still in use.
    delete m_package;
    delete m_panels;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("labels"));
}

// Writes the template to label.lrxml, loads it and registers the two shared SQL models, with
// Package as the table that gives the pages. Returns null when writing or loading fails, so
// callers check the pointer before using it. The file is overwritten by each call; tests that want
// other data register a model under the same name afterwards.
std::unique_ptr<ReportEngine> RenderTest::engine(const QByteArray &tpl)
{
    const QString file = path(QStringLiteral("label.lrxml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(tpl) != tpl.size())
        return nullptr;
    // Closing flushes the buffered bytes; the engine opens the file by name and could otherwise
    // read a cut-off template.
    f.close();
    auto e = std::make_unique<ReportEngine>();
    if (!e->loadFromFile(file, false))
        return nullptr;
    // The last argument offers the model to the engine, but both models are children of the test
    // object and so outlive the engine, as modelOwnership() checks. Without that parent the first
    // engine to go would take the shared models with it.
    e->dataManager()->addModel(QStringLiteral("Package"), m_package, true);
    e->dataManager()->addModel(QStringLiteral("Package_Panel"), m_panels, true);
    e->setCurrentUseSqlTableName(QStringLiteral("Package"));
    return e;
}

// Collects the signals as text in one list, so a single comparison covers their number, their
// order and their page arguments.
void RenderTest::renderSignalsInOrder()
{
    auto e = engine();
    QVERIFY(e);
    QStringList seen;
    connect(e.get(), &ReportEngine::renderStarted, this, [&](int n) { seen << QStringLiteral("started %1").arg(n); });
    connect(e.get(), &ReportEngine::renderPageFinished, this, [&](int p) { seen << QStringLiteral("page %1").arg(p); });
    connect(e.get(), &ReportEngine::renderFinished, this, [&] { seen << QStringLiteral("finished"); });
    e->initCurrentPages(false);
    QCOMPARE(seen, QStringList({"started 3", "page 1", "page 2", "page 3", "finished"}));
    // Outputs reuse the pages; they render again only when something changed.
    seen.clear();
    QMap<QString, QStringList> files{{path("all.pdf"), {}}};
    e->saveToPdf(files);
    QVERIFY(seen.isEmpty());
    // Setting the table and registering the model again counts as a change even though both are
    // the same as before. The next export therefore renders anew and gives five entries: started,
    // three pages, finished.
    e->setCurrentUseSqlTableName(QStringLiteral("Package"));
    e->dataManager()->addModel(QStringLiteral("Package"), m_package, true);
    e->saveToPdf(files);
    QCOMPARE(seen.size(), 5);
}

// An output short of what was asked answers false and leaves no file under its name.
void RenderTest::nothingWrittenIsNoSuccess()
{
    auto e = engine();
    QVERIFY(e);
    e->initCurrentPages(false);
    const QString none = path(QStringLiteral("none.pdf"));
    const QString part = path(QStringLiteral("part.pdf"));
    // A file whose ids match no page must not be created at all, not even as an empty PDF.
    QMap<QString, QStringList> noMatch{{none, {"NO-SUCH-ID"}}};
    // ignoreMessage also works as a check: the test fails if the announced warning does not
    // arrive. It has to be set up before the call that logs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no page with id")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PDF not written.*NO-SUCH-ID")));
    QVERIFY(!e->saveToPdf(noMatch));
    QVERIFY(!QFile::exists(none));
    // One known and one unknown id: the PDF is given up as a whole. printPages() differs here,
    // since it prints the known labels and still answers false, as panelPagesByPanelId() shows.
    QMap<QString, QStringList> oneMissing{{part, {"PKG-0001", "PKG-0404"}}};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no page with id")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PDF not written.*PKG-0404")));
    QVERIFY(!e->saveToPdf(oneMissing));
    QVERIFY(!QFile::exists(part));
    // The wildcard on both sides and the Hidden filter also catch a leftover working file beside
    // the target, such as one with a leading dot or an added suffix.
    QCOMPARE(QDir(QFileInfo(part).absolutePath()).entryList({QStringLiteral("*part*")}, QDir::Files | QDir::Hidden),
             QStringList());

    // The model lives on the stack and is registered with false, so the engine must not delete it.
    QSqlQueryModel empty;
    empty.setQuery(QStringLiteral("select * from Package where 0"), m_db);
    e->dataManager()->addModel(QStringLiteral("Package"), &empty, false);
    const QString folder = path(QStringLiteral("noimages/"));
    QVERIFY(QDir().mkpath(folder));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no label pages")));
    QVERIFY(!e->saveAllLabelImage(folder, QStringLiteral("png"), 4, QImage::Format_RGB32));
    QVERIFY(QDir(folder).isEmpty());
    // Puts the shared model back before the function ends: the empty model was declared after the
    // engine and is destroyed first, which would leave the engine pointing at a dead model.
    e->dataManager()->addModel(QStringLiteral("Package"), m_package, true);
}

void RenderTest::pdfPagesTextsAndSymbols()
{
    auto e = engine();
    QVERIFY(e);
    e->initCurrentPages(false);
    const QString pdf = path(QStringLiteral("labels.pdf"));
    const QString pair = path(QStringLiteral("pair.pdf"));
    // Two files come from one call. The second lists its ids against the table order, and the
    // texts checked further down prove that pages follow the list: PKG-0003 first, then PKG-0001.
    QMap<QString, QStringList> files{
        {pdf, {"PKG-0001", "PKG-0002", "PKG-0003"}},
        {pair, {"PKG-0003", "PKG-0001"}},
    };
    QVERIFY(e->saveToPdf(files));
    QCOMPARE(tool::pdfPages(pdf), 3);
    QCOMPARE(tool::pdfPages(pair), 2);
    // The label is 100 x 80 mm. In points that is 100 / 25.4 * 72 = 283.5 and 80 / 25.4 * 72 =
    // 226.8, which the PDF carries as the whole numbers 283 and 227.
    QVERIFY(tool::run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Page size:       283 x 227 pts")));

    for (int i = 0; i < 3; ++i) {
        // Package number k of the fixture has k panels. For page index 2 the page must hold 侧板2-1
        // x1 and 侧板2-2 x2 but no 侧板2-3.
        const fixture::Package &p = fixture::packages().at(i);
        const QString text = tool::pdfText(pdf, i + 1);
        QVERIFY2(text.contains(QStringLiteral("订单 %1 客户 %2").arg(p.orderNo, p.customer)), qPrintable(text));
        // The double quote in the remark must reach the page as a plain character, not as an XML
        // entity.
        QVERIFY2(text.contains(QStringLiteral("备注 18\" 门板")), qPrintable(text));
        // One list line per panel of this package, and none of the others.
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(text.contains(QStringLiteral("侧板%1-%2 x%2").arg(p.pageIndex).arg(n)), n <= p.pageIndex);
        // Looks for panels of the next package, going round at the end: 1 checks for 2, 2 for 3,
        // and 3 for 1. A list that ignored the package id would show them.
        QVERIFY(!text.contains(QStringLiteral("侧板%1-").arg(p.pageIndex % 3 + 1)));
    }
    QVERIFY(tool::pdfText(pair, 1).contains(QStringLiteral("DD2026-003")));
    QVERIFY(tool::pdfText(pair, 2).contains(QStringLiteral("DD2026-001")));

    const QString prefix = path(QStringLiteral("page"));
    // pdftoppm appends a dash and the page number to the prefix. It pads the number to the width
    // of the page count, so the names built below hold only while the PDF has fewer than ten
    // pages.
    tool::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, prefix});
    for (int i = 0; i < 3; ++i) {
        const QString id = fixture::packages().at(i).id;
        const QString png = QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1);
        QVERIFY2(QFile::exists(png), qPrintable(png));
        // Reading the symbols from the rasterised PDF shows that both can be scanned and carry the
        // id of their own page.
        QCOMPARE(tool::symbols(png), QStringList({"CODE-128:" + id, "QR-Code:" + id}));
    }
}

void RenderTest::images_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("resolution");
    // Dots per millimetre, not dpi. For the 100 x 80 mm label, 10 gives 1000 x 800 pixels, 12
    // gives 1200 x 960 and 8 gives 800 x 640.
    QTest::addColumn<int>("format");
    // The name QImageReader reports for the written file, which can differ from the suffix: a jpg
    // file reads as jpeg.
    QTest::addColumn<QByteArray>("readFormat");
    QTest::newRow("png, 8 bit grey, 10 dots/mm") << "png" << 10 << int(QImage::Format_Grayscale8) << QByteArray("png");
    QTest::newRow("bmp, 1 bit, 12 dots/mm") << "bmp" << 12 << int(QImage::Format_Mono) << QByteArray("bmp");
    QTest::newRow("jpg, 24 bit, 8 dots/mm") << "jpg" << 8 << int(QImage::Format_RGB888) << QByteArray("jpeg");
}

// Exports every label once per data row and checks signals, file names, real file format and pixel
// size. The image format travels through the table as an int and is cast back here.
void RenderTest::images()
{
    QFETCH(QString, suffix);
    QFETCH(int, resolution);
    QFETCH(int, format);
    QFETCH(QByteArray, readFormat);
    auto e = engine();
    QVERIFY(e);
    // The separator at the end is needed, because saveAllLabelImage() puts the file name straight
    // behind the given string.
    const QString folder = path(QStringLiteral("img-") + suffix) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    QSignalSpy begin(e.get(), &ReportEngine::signalBeginSaveImage);
    QSignalSpy saved(e.get(), &ReportEngine::signalHadSavedImagePage);
    QSignalSpy end(e.get(), &ReportEngine::signalEndSaveImage);
    QVERIFY(e->saveAllLabelImage(folder, suffix, resolution, QImage::Format(format)));
    QCOMPARE(begin.count(), 1);
    QCOMPARE(end.count(), 1);
    QCOMPARE(saved.count(), 3);
    // Both arguments are 3 at the last file: the running number and the total.
    // labelsOfOneIdGetFilesOfTheirOwn() reads the second one as the number of pages.
    QCOMPARE(saved.at(2), QVariantList({3, 3}));
    QStringList expected;
    for (const fixture::Package &p : fixture::packages())
        expected << p.id + QLatin1Char('.') + suffix;
    // The listing is sorted by name while the expected list follows the fixture, so the fixture's
    // ids have to stay in ascending order.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    for (const QString &name : expected) {
        QImageReader reader(folder + name);
        QCOMPARE(reader.format(), readFormat);
        const QImage image = reader.read();
        // 100 x 80 mm at the asked dots per millimetre.
        QCOMPARE(image.size(), QSize(100 * resolution, 80 * resolution));
        // The depth check knows only 1 and 8 bits, which does not fit the 24 bit JPEG row; for
        // that row, format and size are compared.
        if (suffix != QLatin1String("jpg")) {
            QCOMPARE(image.depth(), format == QImage::Format_Mono ? 1 : 8);
            QCOMPARE(tool::symbols(folder + name).size(), 2);
        }
    }
    // The folder is taken as given: without a separator the names follow its last part.
    QVERIFY(e->saveAllLabelImage(path(QStringLiteral("flat_")), suffix, resolution, QImage::Format(format)));
    QVERIFY(QFile::exists(path(QStringLiteral("flat_PKG-0002.")) + suffix));
    // A resolution of 0 would mean an image without pixels, so the engine must refuse it with a
    // warning and answer false.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("resolution must be positive"));
    QVERIFY(!e->saveAllLabelImage(folder, suffix, 0, QImage::Format(format)));
}

void RenderTest::oneImageById()
{
    auto e = engine();
    QVERIFY(e);
    const QString folder = path(QStringLiteral("one"));
    QVERIFY(QDir().mkpath(folder));
    // Here the folder comes without a separator at the end and the file still has to land inside
    // it, unlike with saveAllLabelImage(), where the name would be glued to the last part.
    QVERIFY(e->saveLabelImage(folder, QStringLiteral("PKG-0002"), QStringLiteral("bmp"), 10));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"PKG-0002.bmp"}));
    QCOMPARE(QImage(folder + "/PKG-0002.bmp").size(), QSize(1000, 800));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no page with id"));
    QVERIFY(!e->saveLabelImage(folder, QStringLiteral("PKG-9999"), QStringLiteral("bmp"), 10));
}

// The byList column chooses between the two forms of printPages(). List rows leave from and to at
// 0, and range rows leave the ids empty.
void RenderTest::printing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("byList");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("orders");
    QTest::newRow("list of two, in list order") << QStringList{"PKG-0003", "PKG-0002"} << true << 0 << 0
                                                << QStringList{"DD2026-003", "DD2026-002"};
    QTest::newRow("null list: every page") << QStringList() << true << 0 << 0
                                           << QStringList{"DD2026-001", "DD2026-002", "DD2026-003"};
    // From and to are both inclusive, so 2 to 2 gives one label.
    QTest::newRow("range of one page index") << QStringList() << false << 2 << 2 << QStringList{"DD2026-002"};
    // Page indexes start at 1, so the 0 matches no label and must neither add a page nor repeat
    // the first one.
    QTest::newRow("0 to the row count: every page once") << QStringList() << false << 0 << 3
                                                        << QStringList{"DD2026-001", "DD2026-002", "DD2026-003"};
}

void RenderTest::printing()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, byList);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, orders);
    auto e = engine();
    QVERIFY(e);
    // The row's tag becomes part of the file name, which keeps the rows apart. A new row in
    // printing_data() must therefore not have a slash in its name.
    const QString out = path(QStringLiteral("printed-%1.pdf").arg(QTest::currentDataTag()));
    // Sends the engine's printing into a PDF file, so page count, order and text can be read back
    // without a printer.
    LimeReport::setPrinterOutputFileForTesting(e.get(), out);
    // The parameter is a pointer: an empty id list is turned into null here, and null asks for
    // every page.
    if (byList)
        QVERIFY(e->printPages(ids.isEmpty() ? nullptr : &ids));
    else
        QVERIFY(e->printPages(from, to, false));
    QCOMPARE(tool::pdfPages(out), orders.size());
    for (int i = 0; i < orders.size(); ++i)
        QVERIFY(tool::pdfText(out, i + 1).contains(orders.at(i)));
}

// With the environment variable set, each printPages() call becomes a numbered PDF in that folder.
// The variable is set after the engine is built, so the engine has to look at it later than its
// construction.
void RenderTest::printJobsIntoPdfFolder()
{
    auto e = engine();
    QVERIFY(e);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    qputenv("VELMOR_LABEL_PDF_DIR", folder.path().toUtf8());
    QStringList first{"PKG-0002"};
    QStringList second{"PKG-0003", "PKG-0001"};
    const bool printed = e->printPages(&first) && e->printPages(&second);
    // Unset before the result is checked. A failing QVERIFY leaves the function at once, and the
    // variable would then redirect the printing of the tests that follow.
    qunsetenv("VELMOR_LABEL_PDF_DIR");
    QVERIFY(printed);
    const QDir dir(folder.path());
    // The number is padded with zeros to six digits, so sorting by name gives the order of the
    // jobs.
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name), (QStringList{"label-000001.pdf", "label-000002.pdf"}));
    QCOMPARE(tool::pdfPages(dir.filePath("label-000001.pdf")), 1);
    QCOMPARE(tool::pdfPages(dir.filePath("label-000002.pdf")), 2);
    QVERIFY(tool::pdfText(dir.filePath("label-000001.pdf"), 1).contains("DD2026-002"));
    QVERIFY(tool::pdfText(dir.filePath("label-000002.pdf"), 2).contains("DD2026-001"));
}

void RenderTest::cancelStopsTheRenderWhichStillFinishes()
{
    auto e = engine();
    QVERIFY(e);
    QSignalSpy finished(e.get(), &ReportEngine::renderFinished);
    // The handler runs inside the render, right after page 2 is done. The page just finished is
    // kept and page 3 is never built, so the count is 2, while renderFinished still comes once.
    connect(e.get(), &ReportEngine::renderPageFinished, e.get(), [&](int page) {
        if (page == 2)
            e->cancelRender();
    });
    e->initCurrentPages(false);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(LimeReport::renderedPageCountForTesting(e.get()), 2);
    // A cancel with no render running leaves the next one alone.
    e->cancelRender();
    // Takes the handler off the signal; left in place, it would cancel the second render at page 2
    // as well, and the count of 3 could not be reached.
    disconnect(e.get(), &ReportEngine::renderPageFinished, nullptr, nullptr);
    e->initCurrentPages(false);
    QCOMPARE(LimeReport::renderedPageCountForTesting(e.get()), 3);
}

void RenderTest::unknownFieldsAndTablesGiveEmptyText_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("log");
    // The square brackets are plain text around the field. They remain when the field gives
    // nothing, so the test can find "[]" and tell an empty value from a missing item.
    QTest::newRow("unknown field") << "[$D{Package.noSuchField}]" << "unknown field Package.noSuchField";
    QTest::newRow("unknown table") << "[$D{NoTable.x}]" << "unknown table NoTable";
    // The database has this table, but engine() registers only Package and Package_Panel, so to
    // the engine it is as unknown as a made-up name.
    QTest::newRow("table not on the page") << "[$D{Package_Metal.name_五金名称}]" << "unknown table Package_Metal";
}

void RenderTest::unknownFieldsAndTablesGiveEmptyText()
{
    QFETCH(QString, content);
    QFETCH(QString, log);
    // The extra item goes into the package template through the fixture; %1 takes the field text
    // of the current data row.
    const QString item = QStringLiteral(R"(<item ClassName="TextItem" Type="Object">
         <geometry Type="QRect" x="0" y="200" width="500" height="60"/>
         <content Type="QString">%1</content></item>)").arg(content);
    auto e = engine(fixture::packageTemplate(item));
    QVERIFY(e);
    // Logged once per render, not once per page.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
    const QString pdf = path(QStringLiteral("unknown.pdf"));
    QMap<QString, QStringList> files{{pdf, {"PKG-0001", "PKG-0002"}}};
    QVERIFY(e->saveToPdf(files));
    QVERIFY(tool::pdfText(pdf, 1).contains(QStringLiteral("[]")));
    QVERIFY(tool::pdfText(pdf, 2).contains(QStringLiteral("[]")));
}

void RenderTest::refusedSymbolContentLeavesTheSymbolOut()
{
    // Code 128 refuses Chinese; the QR Code of the same text carries it as UTF-8.
    const QString item = QStringLiteral(R"(<item ClassName="BarcodeItem" Type="Object">
         <geometry Type="QRect" x="0" y="200" width="500" height="100"/>
         <barcodeType Type="QString">CODE128</barcodeType>
         <content Type="QString">$D{Package.customerName_客户名称}</content></item>
        <item ClassName="BarcodeItem" Type="Object">
         <geometry Type="QRect" x="520" y="130" width="170" height="170"/>
         <barcodeType Type="QString">QRCODE</barcodeType>
         <content Type="QString">客户 $D{Package.customerName_客户名称}</content></item>)");
    auto e = engine(fixture::packageTemplate(item));
    QVERIFY(e);
    // Each package's customer name is refused on its own page, so one warning per package is
    // expected, quoting the refused text.
    for (const fixture::Package &p : fixture::packages())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no CODE128 symbol for \"%1\"").arg(p.customer)));
    const QString folder = path(QStringLiteral("refused/"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(e->saveAllLabelImage(folder, QStringLiteral("png"), 10, QImage::Format_RGB32));
    // The page is still there, with its other symbols.
    QCOMPARE(tool::symbols(folder + "PKG-0003.png"),
             QStringList({"CODE-128:PKG-0003", "QR-Code:PKG-0003", "QR-Code:客户 王五"}));
}

// Builds three panel labels with the indexes 5, 6 and 7. Starting at 5 keeps the page index apart
// from the row number, so a lookup that mixes them up fails. The names hold an escaped quote that
// must print as a plain one: row 7 reads P-7 门板 7" on the page. The thumbnail is the same path in
// each row, or empty for no picture. The model belongs to the given parent.
static QStandardItemModel *panelTable(QObject *parent, const QString &thumbnail)
{
    auto *m = new QStandardItemModel(0, 4, parent);
    m->setHorizontalHeaderLabels({"pageIndex_标签页索引", "panelID_板件ID", "panelName_板件名称", "panelThumbnail_板件缩略图"});
    for (int i = 5; i <= 7; ++i)
        m->appendRow({new QStandardItem(QString::number(i)), new QStandardItem(QStringLiteral("P-%1").arg(i)),
                      new QStandardItem(QStringLiteral("门板 %1&quot;").arg(i)), new QStandardItem(thumbnail)});
    return m;
}

// One 600 x 400 page per row of Panel, in tenths of a millimetre, so the label is 60 x 40 mm. The
// text sits at the top. The picture box covers x 100 to 300 and y 200 to 400, which puts its
// centre at 200, 300; the image test reads its pixel there.
static const char kPanelTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report><object ClassName="LimeReport::ReportEnginePrivate" Type="Object"><pages Type="Collection">
 <item ClassName="LimeReport::PageDesignIntf" Type="Object"><pageItem ClassName="PageItem" Type="Object">
  <geometry Type="QRect" x="0" y="0" width="600" height="400"/>
  <children Type="Collection">
   <item ClassName="DataBand" Type="Object">
    <geometry Type="QRect" x="0" y="0" width="600" height="400"/>
    <datasource Type="QString">Panel</datasource>
    <children Type="Collection">
     <item ClassName="TextItem" Type="Object">
      <geometry Type="QRect" x="0" y="0" width="600" height="100"/>
      <font Type="QFont" family="Liberation Sans" pointSize="10"/>
      <content Type="QString">$D{Panel.panelID_板件ID} $D{Panel.panelName_板件名称}</content>
     </item>
     <item ClassName="ImageItem" Type="Object">
      <geometry Type="QRect" x="100" y="200" width="200" height="200"/>
      <datasource Type="QString">Panel</datasource>
      <field Type="QString">panelThumbnail_板件缩略图</field>
     </item>
    </children>
   </item>
  </children>
 </pageItem></item>
</pages></object></Report>
)";

void RenderTest::panelPagesByPanelId()
{
    auto e = engine(kPanelTemplate);
    QVERIFY(e);
    e->dataManager()->addModel(QStringLiteral("Panel"), panelTable(e.get(), QString()), true);
    // Must come after engine(), which has already chosen Package as the table that gives the
    // pages.
    e->setCurrentUseSqlTableName(QStringLiteral("Panel"));
    const QString byList = path(QStringLiteral("panels-list.pdf"));
    LimeReport::setPrinterOutputFileForTesting(e.get(), byList);
    // Ids are looked up in the panel id column here, and the pages come in list order: P-7 before
    // P-5.
    QStringList ids{"P-7", "P-5", "P-none"};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no page with id.*P-none"));
    // The known labels print; the unknown id makes the answer a failure.
    QVERIFY(!e->printPages(&ids));
    QCOMPARE(tool::pdfPages(byList), 2);
    QCOMPARE(tool::pdfText(byList, 1), QStringLiteral("P-7 门板 7\""));
    QCOMPARE(tool::pdfText(byList, 2), QStringLiteral("P-5 门板 5\""));
    const QString byIndex = path(QStringLiteral("panels-index.pdf"));
    // Another output file for the second print, so its page count says nothing about the first
    // one.
    LimeReport::setPrinterOutputFileForTesting(e.get(), byIndex);
    // The range is matched against the page index column, not the row number: 6 finds the second
    // row, P-6.
    QVERIFY(e->printPages(6, 6, false));
    QCOMPARE(tool::pdfPages(byIndex), 1);
    QCOMPARE(tool::pdfText(byIndex, 1), QStringLiteral("P-6 门板 6\""));
    QTest::ignoreMessage(QtWarningMsg, "nothing to print");
    // No label has an index from 8 to 20. An empty selection is a failure with a warning, not a
    // success without pages.
    QVERIFY(!e->printPages(8, 20, false));
}

void RenderTest::imageItemsShowTheFileOfTheirField()
{
    const QString picture = path(QStringLiteral("thumb.png"));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    auto e = engine(kPanelTemplate);
    QVERIFY(e);
    // The three labels share one picture path, so overwriting or removing that file affects them
    // all.
    e->dataManager()->addModel(QStringLiteral("Panel"), panelTable(e.get(), picture), true);
    e->setCurrentUseSqlTableName(QStringLiteral("Panel"));
    const QString folder = path(QStringLiteral("thumbs/"));
    QVERIFY(QDir().mkpath(folder));
    // Exports the pages as they stand and reads one pixel of label P-6. At 10 dots per millimetre
    // one template unit is one pixel, so the box centre at 200, 300 is used unchanged. PNG loses
    // nothing, so the colours can be compared exactly.
    auto centre = [&] {
        e->saveAllLabelImage(folder, QStringLiteral("png"), 10, QImage::Format_RGB32);
        return QImage(folder + QStringLiteral("P-6.png")).pixelColor(200, 300);   // 20 mm, 30 mm
    };
    e->initCurrentPages(false);
    QCOMPARE(centre(), QColor(Qt::red));
    // A redrawn thumbnail shows only when the pages are built with image reloading.
    QImage blue(red);
    blue.fill(Qt::blue);
    // Same path, new content: the field's value does not change, so only the argument of
    // initCurrentPages() decides which picture is shown.
    QVERIFY(blue.save(picture));
    e->initCurrentPages(false);
    QCOMPARE(centre(), QColor(Qt::red));
    e->initCurrentPages(true);
    QCOMPARE(centre(), QColor(Qt::blue));
    // A path that names no picture leaves the box empty and is logged once.
    QVERIFY(QFile::remove(picture));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("image .*thumb.png not read"));
    e->initCurrentPages(true);
    // White is the bare page: neither the old blue picture nor a substitute may show in the box.
    QCOMPARE(centre(), QColor(Qt::white));
}

void RenderTest::printerNameMustBeInstalled()
{
    ReportEngine e;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no printer named"));
    QVERIFY(!e.setPrintName(QStringLiteral("No Such Printer 42")));
}

void RenderTest::modelOwnership()
{
    // QPointer turns null when its object is deleted, which lets the test see what the engine did.
    // The first model has no parent, the second belongs to the test object.
    QPointer<QStandardItemModel> orphan = new QStandardItemModel;
    QPointer<QStandardItemModel> child = new QStandardItemModel(this);
    {
        ReportEngine e;
        e.dataManager()->addModel(QStringLiteral("Package"), orphan, true);
        e.dataManager()->addModel(QStringLiteral("Package"), orphan, true);   // again: still one owner
        e.dataManager()->addModel(QStringLiteral("Other"), orphan, true);     // two names, one model
        e.dataManager()->addModel(QStringLiteral("Panel"), child, true);
        e.dataManager()->addModel(QStringLiteral("Panel"), child, true);
        // Registering the same model again must not delete it as if it were being replaced by
        // another.
        QVERIFY(orphan);
    }
    QVERIFY(!orphan);          // freed once, by the engine
    QVERIFY(child);            // its parent keeps it
    // The engine left this one alone, so it is freed here rather than staying a child until the
    // test object goes.
    delete child;
}

// A hardware list under the panel list starts where the panels end, on every label, and
// a label without panels shows its hardware in the panels' place.
void RenderTest::listsOneUnderTheOther()
{
    QByteArray tpl = fixture::packageTemplate();
    // A second detail band for the hardware, followed by the closing tags it displaces. Its y of
    // 560 is only the place in the template; the checks below expect it to move to where the panel
    // list ends.
    const QByteArray metalBand = R"(
      <item ClassName="SubDetailBand" Type="Object">
       <objectName Type="QString">Metals</objectName>
       <geometry Type="QRect" x="0" y="560" width="960" height="60"/>
       <datasource Type="QString">Package_Metal</datasource>
       <children Type="Collection">
        <item ClassName="TextItem" Type="Object">
         <objectName Type="QString">MetalLine</objectName>
         <geometry Type="QRect" x="0" y="0" width="900" height="60"/>
         <content Type="QString">$D{Package_Metal.name_五金名称} x$D{Package_Metal.count_数量}</content>
        </item>
       </children>
      </item>
     </children>
    </pageItem>)";
    // The band must go in before the last closing pair, inside the page item. The search depends
    // on the exact line break and indentation of the fixture's template; if they change, it gives
    // -1 and the next line stops the test.
    const int end = tpl.lastIndexOf("</children>\n    </pageItem>");
    QVERIFY(end > 0);
    tpl.replace(end, int(qstrlen("</children>\n    </pageItem>")), metalBand);
    // The engine goes first: it keeps the model until then.
    QSqlQueryModel noPanels;
    // Leaves out the panels of PKG-0002, so the second page has hardware but no panel list.
    noPanels.setQuery(QStringLiteral("select * from Package_Panel where \"id_包ID\" <> 'PKG-0002'"), m_db);
    auto e = engine(tpl);
    QVERIFY(e);
    e->dataManager()->addModel(QStringLiteral("Package_Panel"), &noPanels, false);
    // This model has no parent and is registered with true, so the engine frees it.
    auto *metals = new QSqlQueryModel;
    metals->setQuery(QStringLiteral("select * from Package_Metal"), m_db);
    e->dataManager()->addModel(QStringLiteral("Package_Metal"), metals, true);
    e->initCurrentPages(false);
    const QString pdf = path(QStringLiteral("stacked.pdf"));
    QMap<QString, QStringList> files{{pdf, {"PKG-0001", "PKG-0002", "PKG-0003"}}};
    QVERIFY(e->saveToPdf(files));
    QCOMPARE(tool::pdfPages(pdf), 3);
    // Where each line stands on its page, from pdftotext's bounding boxes.
    auto top = [&pdf](int page, const QString &word) {
        // With -bbox, pdftotext writes one element per word with its box, and the dash sends the
        // result to standard output. yMin is measured in points from the top of the page, so
        // larger values stand lower.
        const QString html = tool::run(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), pdf, QStringLiteral("-")});
        // The word has to fill the whole element, so 侧板3-1 cannot match part of a longer word. The
        // count behind it, such as x1, is a word of its own. A word that is not on the page gives
        // -1.
        const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(word)));
        const QRegularExpressionMatch m = box.match(html);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    // The step is measured between two panel lines on page 3 instead of being worked out from the
    // template, so the checks still hold if the band height changes.
    const double lineStep = top(3, QStringLiteral("侧板3-2")) - top(3, QStringLiteral("侧板3-1"));
    QVERIFY(lineStep > 0);
    // Three panels: the hardware line is the fourth line of the list.
    QVERIFY(qAbs(top(3, QStringLiteral("铰链")) - (top(3, QStringLiteral("侧板3-1")) + 3 * lineStep)) < 1);
    // One panel on page 1, so the hardware stands one step below it. Differences under one point,
    // about a third of a millimetre, are accepted.
    QVERIFY(qAbs(top(1, QStringLiteral("铰链")) - (top(1, QStringLiteral("侧板1-1")) + lineStep)) < 1);
    // No panels: the hardware line takes the first line's place.
    QVERIFY(qAbs(top(2, QStringLiteral("铰链")) - top(1, QStringLiteral("侧板1-1"))) < 1);
    QVERIFY(!tool::pdfText(pdf, 2).contains(QStringLiteral("侧板")));
}

// Builds an in-memory table from header names and text rows. Cells go in by position, so each row
// must follow the order of the columns. Without rows it still has its headers, which lets a test
// register a table that is known but empty.
static QStandardItemModel *tableModel(QObject *parent, const QStringList &columns, const QList<QStringList> &rows)
{
    auto *m = new QStandardItemModel(0, columns.size(), parent);
    m->setHorizontalHeaderLabels(columns);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &value : row)
            items.append(new QStandardItem(value));
        m->appendRow(items);
    }
    return m;
}

// A heading band of 200 units with two lists side by side below it on a page 800 high. Each row is
// 150 high, so the 600 units under the heading take four rows, and a fifth has to go to another
// page. Both lists start at the same y, and neither may push the other down.
static const char kTwoListsTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report><object ClassName="LimeReport::ReportEnginePrivate" Type="Object"><pages Type="Collection">
 <item ClassName="LimeReport::PageDesignIntf" Type="Object"><pageItem ClassName="PageItem" Type="Object">
  <geometry Type="QRect" x="0" y="0" width="1000" height="800"/>
  <children Type="Collection">
   <item ClassName="DataBand" Type="Object"><geometry Type="QRect" x="0" y="0" width="1000" height="200"/>
    <datasource Type="QString">Package</datasource><children Type="Collection">
     <item ClassName="TextItem" Type="Object"><geometry Type="QRect" x="0" y="0" width="900" height="60"/>
      <font Type="QFont" family="Liberation Sans" pointSize="10"/>
      <content Type="QString">pkg $D{Package.id_包ID}</content></item></children></item>
   <item ClassName="SubDetailBand" Type="Object"><geometry Type="QRect" x="0" y="200" width="480" height="150"/>
    <datasource Type="QString">Package_Panel</datasource><children Type="Collection">
     <item ClassName="TextItem" Type="Object"><geometry Type="QRect" x="0" y="0" width="470" height="60"/>
      <font Type="QFont" family="Liberation Sans" pointSize="10"/>
      <content Type="QString">panel $D{Package_Panel.name_板件名称}</content></item></children></item>
   <item ClassName="SubDetailBand" Type="Object"><geometry Type="QRect" x="500" y="200" width="480" height="150"/>
    <datasource Type="QString">Package_Metal</datasource><children Type="Collection">
     <item ClassName="TextItem" Type="Object"><geometry Type="QRect" x="0" y="0" width="470" height="60"/>
      <font Type="QFont" family="Liberation Sans" pointSize="10"/>
      <content Type="QString">hinge $D{Package_Metal.name_五金名称}</content></item></children></item>
  </children></pageItem></item></pages></object></Report>
)";

// A package whose panel list runs over three pages, beside a hardware list that ends on the
// first: the later pages show no hardware again. Pages of different labels never share a
// file name, whatever the ids look like.
void RenderTest::listsAcrossPages()
{
    auto e = engine(kTwoListsTemplate);
    QVERIFY(e);
    // The ids are chosen to look like names made from "A" and a page number, which is where file
    // names could collide.
    const QStringList ids{"A", "A-2", "A~2", "A~"};
    QList<QStringList> packages, panels, metals;
    for (int i = 0; i < ids.size(); ++i)
        packages.append(QStringList{QString::number(i + 1), ids.at(i)});
    // Ten panels for "A": four fit on the first page and the rest needs two more.
    for (int n = 1; n <= 10; ++n)
        panels.append(QStringList{"A", QStringLiteral("p%1").arg(n)});
    // With the loop below, "A~" gets seven panels, q1 to q7. Four fit on its first page, so it
    // runs on to a second.
    panels.append(QStringList{"A~", "q1"});
    for (int n = 1; n <= 6; ++n)
        panels.append(QStringList{"A~", QStringLiteral("q%1").arg(n + 1)});
    metals.append(QStringList{"A", "m1"});
    metals.append(QStringList{"A", "m2"});
    // These tables replace the SQL models under the same names. The SQL models stay alive with the
    // test object, and the new ones are children of the engine and go with it.
    e->dataManager()->addModel(QStringLiteral("Package"),
                               tableModel(e.get(), {"pageIndex_标签页索引", "id_包ID"}, packages), true);
    e->dataManager()->addModel(QStringLiteral("Package_Panel"), tableModel(e.get(), {"id_包ID", "name_板件名称"}, panels), true);
    e->dataManager()->addModel(QStringLiteral("Package_Metal"), tableModel(e.get(), {"id_包ID", "name_五金名称"}, metals), true);
    e->setCurrentUseSqlTableName(QStringLiteral("Package"));

    const QString pdf = path(QStringLiteral("two-lists.pdf"));
    LimeReport::setPrinterOutputFileForTesting(e.get(), pdf);
    QStringList first{"A"};
    QVERIFY(e->printPages(&first));
    QCOMPARE(tool::pdfPages(pdf), 3);
    // Holds the whole text of each page; the word hinge occurs once per hardware row, so counting
    // it counts the rows.
    const QStringList hingesPerPage{tool::pdfText(pdf, 1), tool::pdfText(pdf, 2), tool::pdfText(pdf, 3)};
    QCOMPARE(hingesPerPage.at(0).count(QStringLiteral("hinge")), 2);
    QCOMPARE(hingesPerPage.at(1).count(QStringLiteral("hinge")), 0);
    QCOMPARE(hingesPerPage.at(2).count(QStringLiteral("hinge")), 0);
    QVERIFY(hingesPerPage.at(2).contains(QStringLiteral("panel p10")));

    // 3 pages of "A", one each of "A-2" and "A~2", 2 of "A~": seven files.
    const QString folder = path(QStringLiteral("two-lists/"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(e->saveAllLabelImage(folder, QStringLiteral("png"), 4, QImage::Format_RGB32));
    // A single ~ introduces the number of a following page, and a ~ in the id itself is doubled.
    // So "A" gives A, A~2 and A~3, the id "A~2" gives A~~2, and "A~" gives A~~ and, for its second
    // page, A~~~2.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"A-2.png", "A.png", "A~2.png", "A~3.png", "A~~.png", "A~~2.png", "A~~~2.png"}));
}

// Two rows of one panel id are two labels, each with a file of its own: written under one
// name, the second overwrote the first and the export still answered success.
void RenderTest::labelsOfOneIdGetFilesOfTheirOwn()
{
    auto e = engine(kTwoListsTemplate);
    QVERIFY(e);
    QList<QStringList> packages, panels;
    // 1003 comes three times, and 1003_2 is a real id that looks like a numbered repeat. The
    // expected names fit taking the rows in order: 1003, 1001, 1003_2, then 1003_2_2 because
    // 1003_2 is in use, then 1003_3.
    const QStringList ids{"1003", "1001", "1003", "1003_2", "1003"};
    for (int i = 0; i < ids.size(); ++i)
        packages.append(QStringList{QString::number(i + 1), ids.at(i)});
    // The first label of 1003 runs on to a second page.
    for (int n = 1; n <= 8; ++n)
        panels.append(QStringList{"1003", QStringLiteral("p%1").arg(n)});
    e->dataManager()->addModel(QStringLiteral("Package"),
                               tableModel(e.get(), {"pageIndex_标签页索引", "id_包ID"}, packages), true);
    e->dataManager()->addModel(QStringLiteral("Package_Panel"), tableModel(e.get(), {"id_包ID", "name_板件名称"}, panels), true);
    // Registered without rows, because the template names this table and would otherwise meet an
    // unknown one.
    e->dataManager()->addModel(QStringLiteral("Package_Metal"), tableModel(e.get(), {"id_包ID", "name_五金名称"}, {}), true);
    e->setCurrentUseSqlTableName(QStringLiteral("Package"));

    const QString folder = path(QStringLiteral("one-id/"));
    QVERIFY(QDir().mkpath(folder));
    QSignalSpy saved(e.get(), &ReportEngine::signalHadSavedImagePage);
    QVERIFY(e->saveAllLabelImage(folder, QStringLiteral("png"), 4, QImage::Format_RGB32));
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    int pagesOf1003 = 0;
    for (const QString &file : files)
        pagesOf1003 += file.startsWith(QLatin1String("1003")) ? 1 : 0;
    QVERIFY2(files.contains("1003.png") && files.contains("1003_2.png") && files.contains("1003_3.png")
                 && files.contains("1003_2_2.png") && files.contains("1001.png"),
             qPrintable(files.join(' ')));
    // Every page has its own file: as many files as pages.
    QVERIFY(!saved.isEmpty());
    // The second argument of the signal is the total number of pages. Had two pages shared a name,
    // the folder would hold fewer files than that.
    QCOMPARE(files.size(), saved.last().at(1).toInt());
    // Four labels have names starting with 1003, counting the id 1003_2, and at least one more
    // page follows from the long panel list: five or more.
    QVERIFY(pagesOf1003 >= 5);

    // A folder of its own, so the listing shows only what the export by id wrote.
    const QString byId = path(QStringLiteral("one-id-by-id/"));
    QVERIFY(QDir().mkpath(byId));
    QVERIFY(e->saveLabelImage(byId, QStringLiteral("1003"), QStringLiteral("png"), 4));
    // By id: the first label of the id, with the page its list runs on to.
    QCOMPARE(QDir(byId).entryList(QDir::Files, QDir::Name), QStringList({"1003.png", "1003~2.png"}));
}

// Creates the application object that fonts and painting need before it runs the slots. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(RenderTest)
#include "tst_render.moc"
