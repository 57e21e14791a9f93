// Local packing folders, the packing page's label and list printing and the leftover parts
// list.
#include "FileDialogPick.h"
#include "PackingPageFixture.h"

#include "LabelPrintBridge.h"
#include "PythonRun.h"
#include "Sqlite3Tool.h"
#include "platform/reportengine/tests/ToolRun.h"

#include <QDesktopServices>
#include <QTemporaryDir>

using namespace packingtest;

namespace {

// Rows 3 onwards of a workbook's active sheet, read by openpyxl: the cells of each row
// joined by "|".
QStringList sheetRows(const QString &xlsx)
{
    // Wholly empty rows are skipped, while an empty cell inside a row becomes an empty field, so
    // field numbers match the sheet's columns. When Python fails, the result is an empty list with
    // a warning, and the caller's own comparison fails.
    QByteArray out;
    QString error;
    const QString program = QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows(min_row=3, values_only=True):\n"
        "    if any(v is not None for v in row):\n"
        "        print('|'.join('' if v is None else str(v) for v in row))\n");
    if (!runPython({QStringLiteral("-c"), program, xlsx}, QByteArray(), &out, &error))
        qWarning().noquote() << error;
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Stands in for the desktop's file opener and notes what would have been opened. QDesktopServices
// calls the handler by its name, so open must remain a slot that takes a QUrl.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

} // namespace

// QObject must stay the first base, as moc requires. The fixture is started once, reset before
// each test and ended after each one.
class TestLocalPacking : public QObject, public PackingPageFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { endFixture(); }
    void importAndResume();
    void importRefusals();
    void damagedPackages_data();
    void damagedPackages();
    void failedSave();
    void sourceRecords();
    void labelsToPdf();
    void labelFailures();
    void packingList();
    void leftoverList();
    void demoToTheEnd();

private:
    QStringList labelPdfs() const;

    // One folder takes the label files of all tests. init empties it, and the tests count on the
    // numbers starting again at label-000001.
    QTemporaryDir m_pdfs;
    UrlSink m_urls;
};

void TestLocalPacking::initTestCase()
{
    startFixture();
    // The label checks read text and bar codes through these programs. A failure here ends the run
    // before the first test, with the missing program's name.
    for (const char *t : {"pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    QVERIFY(m_pdfs.isValid());
    // Label jobs land in this folder as numbered PDF files, which the tests then count and read.
    qputenv("VELMOR_LABEL_PDF_DIR", m_pdfs.path().toLocal8Bit());
    // Takes over file URLs only. The handler is a member, so it lives as long as the tests that
    // run with it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestLocalPacking::init()
{
    resetFixture();
    // Folders of an earlier test would spoil the checks on localFolders, which expect exactly one
    // folder or none.
    QVERIFY(QDir(Velmor::basePath("temp/local")).removeRecursively());
    QVERIFY(QDir(Velmor::basePath("Report")).removeRecursively());
    for (const QString &pdf : labelPdfs())
        QFile::remove(m_pdfs.filePath(pdf));
    m_urls.urls.clear();
    installLabelTemplate();
    const QString excel = Velmor::basePath("Config/ExcelFormTemplate") + "/";
    QDir().mkpath(excel);
    for (const char *name : {"包装清单.xlsx", "包装遗留部件清单.xlsx"}) {
        // QFile::copy does not overwrite, so the old copy goes first. Copying anew for each test
        // also brings back the template that leftoverList removes.
        QFile::remove(excel + QString::fromUtf8(name));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/app/resources/MainWidget/Resources/") + QString::fromUtf8(name),
                            excel + QString::fromUtf8(name)));
        // The copy inherits the permissions of its source, so one from a read-only source tree
        // could not be written to. The owner's write right is set explicitly.
        QFile::setPermissions(excel + QString::fromUtf8(name), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The job numbers are padded with zeros, so the order by name is also the order of printing.
QStringList TestLocalPacking::labelPdfs() const
{
    return QDir(m_pdfs.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

// Imports two files as one local order, packs, continues in a new page and deletes a pack. The
// demo order brings 15 parts and extra.xml one more, hence the 16 below.
void TestLocalPacking::importAndResume()
{
    const QString sources = Velmor::basePath("import");
    const QString order = copyDemoOrder(sources);
    const QString extra = sources + "/extra.xml";
    QVERIFY(writeBytes(extra, "<Root><Cabinet Name=\"书柜\" Uid=\"DEMO-0001-C9\" OrderNo=\"DEMO-0001\" RoomName=\"书房\"><Panels>"
                              "<Panel ID=\"1099\" panelID=\"DEMO-0001-P99\" Name=\"层板\" Length=\"800\" Width=\"300\" Thickness=\"18\"/>"
                              "</Panels></Cabinet></Root>"));
    answerFileDialog({order, extra});
    m_page->findChild<QPushButton *>("btn_ImportXml")->click();

    QCOMPARE(localFolders().size(), 1);
    const QString name = localFolders().first();
    // Two files were chosen, and the name has a 2 before the order number, after eight and six
    // digits of date and time.
    QVERIFY2(QRegularExpression("^\\d{8}_\\d{6}_2_DEMO-0001$").match(name).hasMatch(), qPrintable(name));
    const QString folder = Velmor::basePath("temp/local/" + name);
    QCOMPARE(QDir(folder + "/srcFiles").entryList(QDir::Files, QDir::Name), (QStringList{"DEMO-0001.xml", "extra.xml"}));
    const QMap<QString, QString> ids = partIdsOf(folder + "/files/KeltraData.xml");
    QCOMPARE(ids.size(), 16);
    // The import gives each part a new ID of 32 hex digits; the panelID of the source, such as
    // DEMO-0001-P99, is not used for it.
    for (const QString &id : ids)
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch(), qPrintable(id));
    QCOMPARE(rows("tableWidget_Panel"), 16);
    // Importing alone writes no pack file; it first appears when a pack is completed.
    QVERIFY(!QFile::exists(folder + "/packages.json"));

    scan("1001");
    scan("1002");
    // This code completes the open panel pack, here the one with 1001 and 1002.
    scan("00000000");
    QJsonArray packs = packagesOf(folder);
    QCOMPARE(packs.size(), 1);
    QJsonObject pack = packs.first().toObject();
    // The pack refers to its parts by the IDs made at import, not by the scanned codes, and keeps
    // the scanning order.
    QCOMPARE(pack.value("partIDs").toArray(), (QJsonArray{ids.value("1001"), ids.value("1002")}));
    QCOMPARE(pack.value("packNo").toString(), QStringLiteral("PK000001"));
    QCOMPARE(pack.value("packState").toInt(), 1);
    QCOMPARE(pack.value("packType").toInt(), 0);
    QCOMPARE(pack.value("packSeq").toString(), QStringLiteral("1"));
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    // Nothing of a local order reaches the server but the bar code.
    QVERIFY(m_cloud.platform.requests("/api/torvik/packPart").isEmpty());

    // A new page continues the folder: same part IDs, the pack restored.
    m_page.reset(new MyPacking2);
    m_page->show();
    openFolder(folder);
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    // Of the 16 parts two are in the restored pack, so 14 still wait.
    QCOMPARE(rows("tableWidget_Panel"), 14);
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
    // Opening must not make new IDs: packages.json names the parts by them, and the stored packs
    // would lose their parts.
    QCOMPARE(partIdsOf(folder + "/files/KeltraData.xml"), ids);
    QCOMPARE(localFolders(), QStringList{name});

    // A second pack, then the first deleted: its parts wait again, the second is pack 1.
    scan("1003");
    scan("00000000");
    QCOMPARE(packagesOf(folder).size(), 2);
    // The button in column 0 deletes the pack of that row.
    clickRowButton("tableWidget_Package", 0, 0);
    packs = packagesOf(folder);
    QCOMPARE(packs.size(), 1);
    QCOMPARE(packs.first().toObject().value("partIDs").toArray(), QJsonArray{ids.value("1003")});
    // The remaining pack moves up from sequence 2 to 1, in the file as well as on the page.
    QCOMPARE(packs.first().toObject().value("packSeq").toString(), QStringLiteral("1"));
    // The counter follows the deletion: of three packed parts only 1003 is left.
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("1"));
    QCOMPARE(waitingUnits("1001"), QStringLiteral("1"));
}

void TestLocalPacking::importRefusals()
{
    const QString sources = Velmor::basePath("import");
    const QString order = copyDemoOrder(sources);
    // Two files of one name from two folders: nothing is imported.
    const QString twin = copyDemoOrder(sources + "/other");
    m_boxes->seen.clear();
    stationtest::whenModalShows<QFileDialog>([order, twin](QFileDialog *dialog) {
        dialog->setDirectory(QFileInfo(order).path());
        // The files lie in different folders, so both full paths are typed in quotes, as a Qt file
        // dialog takes several names.
        velmor::test::pickInFileDialog(dialog, QStringLiteral("\"%1\" \"%2\"").arg(order, twin), Qt::QueuedConnection);
    });
    m_page->findChild<QPushButton *>("btn_ImportXml")->click();
    QCOMPARE(m_boxes->texts(), QStringList{"错误|选择的文件中有同名文件：DEMO-0001.xml"});
    // The refusal comes before a folder is made, so nothing is left behind.
    QCOMPARE(localFolders(), QStringList());
    QCOMPARE(rows("tableWidget_Panel"), 0);

    // A file that is no order: the reader's reason; the page keeps its server source.
    const QString broken = sources + "/broken.xml";
    QVERIFY(writeBytes(broken, "<Root><Cabinet"));
    m_boxes->seen.clear();
    answerFileDialog({broken});
    m_page->findChild<QPushButton *>("btn_ImportXml")->click();
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen.first().title, QStringLiteral("错误"));
    QVERIFY2(m_boxes->seen.first().text.contains("broken.xml"), qPrintable(m_boxes->seen.first().text));
    // Files without a cabinet: said so, no source either (the failed folder of the same
    // second is cleared first).
    QVERIFY(QDir(Velmor::basePath("temp/local")).removeRecursively());
    const QString empty = sources + "/empty.xml";
    QVERIFY(writeBytes(empty, "<Root/>"));
    m_boxes->seen.clear();
    answerFileDialog({empty});
    m_page->findChild<QPushButton *>("btn_ImportXml")->click();
    QCOMPARE(m_boxes->texts(), QStringList{"错误|导入的文件中没有柜体！"});
    // The order loads from the server with its 15 parts, which shows that the two failed imports
    // did not turn the page to a local source.
    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Panel"), 15);

    // With an order on the page neither action starts.
    m_boxes->seen.clear();
    m_page->findChild<QPushButton *>("btn_ImportXml")->click();
    // No answer is prepared for a file dialog, because both actions must refuse before one opens.
    m_page->findChild<QPushButton *>("btn_localEditPackage")->click();
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|请先完成当前的打包操作！", "提示|请先完成当前的打包操作！"}));
}

// Each row is a packages.json that must be refused as a whole. The field types are checked
// strictly, so a number given as text, or the reverse, is enough.
void TestLocalPacking::damagedPackages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The fields are those of a pack, but the top level has to be an array.
    QTest::newRow("object") << QByteArray("{\"packID\": \"P1\", \"partIDs\": []}");
    // An empty file counts as damaged, unlike an absent one, which failedSave opens as a folder
    // without packs.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("[\n    {\n        \"packID\": \"P1\",\n        \"partIDs\": [\"a\"");
    // packID is the one field this pack lacks that the rows below do give, each with some other
    // field or type wrong.
    QTest::newRow("pack without ID") << QByteArray("[{\"packNo\": \"PK1\"}]");
    // JSON that is no pack list: refused whole, never read as an empty list and saved over.
    QTest::newRow("another program's object") << QByteArray(R"({"hello":[1,2,3]})");
    QTest::newRow("numbers") << QByteArray("[1,2,3]");
    QTest::newRow("pack ID a number") << QByteArray(R"([{"packID": 7, "partIDs": []}])");
    QTest::newRow("pack state a text") << QByteArray(R"([{"packID": "P1", "packState": "1", "partIDs": []}])");
    QTest::newRow("part IDs a text") << QByteArray(R"([{"packID": "P1", "partIDs": "a"}])");
    QTest::newRow("part ID a number") << QByteArray(R"([{"packID": "P1", "partIDs": [1]}])");
    QTest::newRow("an inbound record") << QByteArray(R"({"instoreOrderNo": "A", "instorePackes": []})");
}

void TestLocalPacking::damagedPackages()
{
    QFETCH(QByteArray, bytes);
    const QString folder = makeFolder();
    QVERIFY(writeBytes(folder + "/packages.json", bytes));
    m_boxes->seen.clear();
    openFolder(folder);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen.first().title, QStringLiteral("错误"));
    QVERIFY2(m_boxes->seen.first().text.startsWith("读取包件信息失败："), qPrintable(m_boxes->seen.first().text));
    // The refused file keeps its bytes, so its contents can still be rescued by hand.
    QCOMPARE(readFile(folder + "/packages.json"), bytes);
    // Without its packs the order is not shown either; otherwise parts already packed would appear
    // to be waiting.
    QCOMPARE(rows("tableWidget_Panel"), 0);
}

// A pack whose save fails must stay open with its part, so that the operator can scan the closing
// code again.
void TestLocalPacking::failedSave()
{
    const QString folder = makeFolder();
    openFolder(folder);
    scan("1001");
    // The file turned into a folder after the load: the save cannot replace it.
    QVERIFY(QDir().mkpath(folder + "/packages.json"));
    m_boxes->seen.clear();
    scan("00000000");
    QCOMPARE(m_boxes->seen.size(), 1);
    QVERIFY2(m_boxes->seen.first().text.contains("保存包件信息失败："), qPrintable(m_boxes->seen.first().text));
    // The page follows the file: not packed, and 1001 still lies in the open pack.
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("未包装"));
    QCOMPARE(rows("tableWidget_temp"), 1);

    QVERIFY(QDir(folder + "/packages.json").removeRecursively());
    scan("00000000");
    // The second try stores one pack; the failed one has left no trace.
    QCOMPARE(packagesOf(folder).size(), 1);
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
}

// Uses LocalDataProxy directly, without the page, on a folder that holds nothing but a source
// file. It covers saving, loading, deleting, renumbering and the return to the saved state after a
// failure.
void TestLocalPacking::sourceRecords()
{
    const QString folder = Velmor::basePath("temp/local/20260101_120000_1");
    QVERIFY(writeBytes(folder + "/srcFiles/order.xml",
                       "<Root><Cabinet Name=\"柜\" Uid=\"U1\" OrderNo=\"L-1\"><Panels>"
                       "<Panel ID=\"L1\" panelID=\"src-1\" Name=\"侧板\" Length=\"700\" Width=\"500\" Thickness=\"18\"/>"
                       "<Panel ID=\"L2\" panelID=\"src-2\" Name=\"顶板\" Length=\"600\" Width=\"500\" Thickness=\"18\"/>"
                       "</Panels><Metals><Metal Id=\"L9\" metalID=\"src-9\" Name=\"铰链\" Num=\"4\" Length=\"35\" Width=\"20\" "
                       "Height=\"12\" Style=\"35mm杯\" Unit=\"个\"/></Metals></Cabinet></Root>"));
    QString error;
    LocalDataProxy source(folder, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The constructor adds the order number to the folder's name, so the old path is no longer
    // valid and the test asks source.folder() from here on.
    QCOMPARE(source.folder(), folder + "_L-1");
    // The global path must follow the new folder name, as the part IDs are read through it next.
    QCOMPARE(g_localDataFile, folder + "_L-1/files/KeltraData.xml");
    const QMap<QString, QString> ids = partIdsOf(g_localDataFile);

    // Fills only the fields these checks need; the pack ID is left for the save to assign.
    auto record = [](const QString &packNo, const QStringList &partIds) {
        auto pack = QSharedPointer<PackPartModel>::create();
        pack->packNo = packNo;
        pack->packSeq = QStringLiteral("1");
        pack->packQty = partIds.size();
        pack->partIDs = partIds;
        return pack;
    };
    // Three records go in and two packs come out: C has no parts and is dropped without making the
    // call fail.
    QVERIFY(source.packParts({record("A", {ids["L1"]}), record("B", {ids["L9"], ids["L2"]}), record("C", {})}));
    QJsonArray packs = packagesOf(source.folder());
    QCOMPARE(packs.size(), 2);
    // Looking packs up by number keeps the checks independent of their order in the file.
    QMap<QString, QJsonObject> byNo;
    for (const QJsonValue &v : packs)
        byNo.insert(v.toObject().value("packNo").toString(), v.toObject());
    QCOMPARE(byNo["A"].value("packType").toInt(), 0);
    // One hardware item is enough for type 1: B holds the metal L9 and also the panel L2. A, with
    // a panel alone, gets 0.
    QCOMPARE(byNo["B"].value("packType").toInt(), 1);
    QVERIFY(byNo["A"].value("packID").toString() != byNo["B"].value("packID").toString());

    // A part in two packs counts in the one of the greater pack ID.
    QVERIFY(source.packParts({record("D", {ids["L1"]})}));
    QStringList withL1;
    for (const QJsonValue &v : packagesOf(source.folder()))
        if (v.toObject().value("partIDs").toArray().contains(ids["L1"]))
            withL1 << v.toObject().value("packID").toString();
    // The IDs are made while saving, so the test cannot know whether that of A or of D is greater.
    // It sorts the two and expects the last one.
    std::sort(withL1.begin(), withL1.end());
    QString query;
    bool isOrderNo = false;
    QString orderFolder;
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> stored;
    QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets;
    QVERIFY(source.loadParts(query, isOrderNo, orderFolder, parts, stored, cabinets));
    // A, B and the later D; the empty C was never stored.
    QCOMPARE(stored.size(), 3);
    QCOMPARE(cabinets.size(), 1);
    QMap<QString, PartModel *> byCode;
    for (const auto &p : parts)
        byCode.insert(p->id, p.data());
    QCOMPARE(byCode["L1"]->packID, withL1.last());
    // L9 is one part with Num 4, and packing it counts all four units.
    QCOMPARE(byCode["L9"]->packedNum, 4.0);
    QCOMPARE(byCode["L9"]->thickness, 0.0);
    // A metal's Height of 12 goes into partHeight and its thickness stays 0, while a panel's
    // Thickness of 18 fills both fields.
    QCOMPARE(byCode["L9"]->partHeight, 12.0);
    QCOMPARE(byCode["L2"]->thickness, 18.0);
    QCOMPARE(byCode["L2"]->partHeight, 18.0);

    // Unknown IDs change nothing but the file is written again.
    const QByteArray before = readFile(source.folder() + "/packages.json");
    QStringList unknown{"nope"};
    QVERIFY(source.deletePacks(unknown));
    QCOMPARE(readFile(source.folder() + "/packages.json"), before);
    // An unknown ID does not stop the others: "nope" is passed over and A gets sequence 5, which
    // is checked after the failed saves below.
    QVERIFY(source.updatePackSeq({{"nope", 9}, {byNo["A"].value("packID").toString(), 5}}));
    QCOMPARE(packagesOf(source.folder()).size(), 3);

    // A failed save keeps memory as the file is: the retry books once.
    QVERIFY(QFile::remove(source.folder() + "/packages.json"));
    QVERIFY(QDir().mkpath(source.folder() + "/packages.json"));
    QVERIFY(!source.packParts({record("E", {ids["L2"]})}));
    QVERIFY2(source.m_ErrorMsg.startsWith("保存包件信息失败："), qPrintable(source.m_ErrorMsg));
    // This 7 must be taken back when the save fails. If it stayed in memory, the next successful
    // save would write it, and A would not show the 5 expected below.
    QVERIFY(!source.updatePackSeq({{byNo["A"].value("packID").toString(), 7}}));
    QVERIFY(QDir(source.folder() + "/packages.json").removeRecursively());
    QVERIFY(source.packParts({record("E", {ids["L2"]})}));
    packs = packagesOf(source.folder());
    // The three stored packs and one E: the failed attempt to save E must not add a second.
    QCOMPARE(packs.size(), 4);
    for (const QJsonValue &v : packs)
        if (v.toObject().value("packNo").toString() == "A")
            QCOMPARE(v.toObject().value("packSeq").toString(), QStringLiteral("5"));

    // The folder loads again as it was left.
    QString again;
    LocalDataProxy resumed(source.folder(), again);
    QVERIFY2(again.isEmpty(), qPrintable(again));
    // The name already ends with the order number, and loading does not add it again.
    QCOMPARE(resumed.folder(), source.folder());
    QCOMPARE(partIdsOf(resumed.folder() + "/files/KeltraData.xml"), ids);
}

// Prints one label from its row, then all of them, and reads the PDF files back. Two packs are
// complete and a third is open.
void TestLocalPacking::labelsToPdf()
{
    scan("1001");
    scan("1002");
    scan("00000000");
    scan("1003");
    scan("00000000");
    scan("1004"); // an open pack has no labels yet
    // Drops the messages of the scans, so that the next call returns those of printing alone.
    takeToasts();
    g_hardwareTemplateLoaded = true; // as after the hardware designer: the package template loads again
    // The button in column 7 prints the label of that row's pack.
    clickRowButton("tableWidget_Package", 0, 7);
    QVERIFY(!g_hardwareTemplateLoaded);
    QCOMPARE(labelPdfs(), QStringList{"label-000001.pdf"});
    QCOMPARE(takeToasts(), QStringList{"打印标签成功!"});
    const QString first = m_pdfs.filePath("label-000001.pdf");
    const QList<QStringList> symbols = tool::pdfPageSymbols(first, m_pdfs.filePath("first"));
    QVERIFY(!symbols.isEmpty());
    QVERIFY2(symbols.first().contains("QR-Code:PK000001"), qPrintable(symbols.first().join(",")));
    QVERIFY(tool::pdfText(first, 1).contains("DEMO-0001"));

    m_page->findChild<QPushButton *>("btn_printLable")->click();
    // One file from the single print and two from printing all. The open pack with 1004 adds none
    // and raises no message.
    QCOMPARE(labelPdfs(), (QStringList{"label-000001.pdf", "label-000002.pdf", "label-000003.pdf"}));
    const QStringList toasts = takeToasts();
    QVERIFY2(toasts == (QStringList{"打印标签成功!", "打印标签成功!"}), qPrintable(toasts.join(",")));
    // The files follow the order of the packs, so the third one carries the second pack's number.
    QVERIFY(tool::pdfPageSymbols(m_pdfs.filePath("label-000003.pdf"), m_pdfs.filePath("third"))
                .first()
                .contains("QR-Code:PK000002"));
}

void TestLocalPacking::labelFailures()
{
    // The buttons are off without packs; the actions still refuse.
    m_boxes->seen.clear();
    // Called directly, since click() on a disabled button does nothing and would not reach the
    // refusal.
    m_page->printAllPackLabels();
    m_page->printPackingList();
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|当前没有标签可以打印！", "提示|当前没有打包清单可以打印！"}));

    scan("1001");
    scan("00000000");
    // The label data file cannot be written: no job, a message.
    QVERIFY(QDir().mkpath(Velmor::basePath("temp/labledata.xml")));
    m_boxes->seen.clear();
    clickRowButton("tableWidget_Package", 0, 7);
    QCOMPARE(m_boxes->texts(), QStringList{"错误|打印标签失败！"});
    QVERIFY(labelPdfs().isEmpty());
    QVERIFY(QDir(Velmor::basePath("temp/labledata.xml")).removeRecursively());

    // Another program reads the label database: the message says so.
    velmor::test::Sqlite3Holder browser;
    // The SELECT inside an open transaction keeps SQLite's read lock until release, so the print
    // meets a database in use.
    QVERIFY(browser.hold(Velmor::basePath("Velmor.Label.Database.db"), "BEGIN; SELECT count(*) FROM sqlite_master;"));
    m_boxes->seen.clear();
    clickRowButton("tableWidget_Package", 0, 7);
    browser.release();
    QCOMPARE(m_boxes->texts().size(), 1);
    const QString box = m_boxes->texts().first();
    // The text begins like the plain failure and adds the reason on a second line.
    QVERIFY2(box.startsWith(QStringLiteral("错误|打印标签失败！\n")) && box.contains(QStringLiteral("标签数据库被其他程序占用")),
             qPrintable(box));
    QVERIFY(labelPdfs().isEmpty());

    // Labels and the list come from the order as loaded: an order file damaged since then
    // is not read again.
    const QString orderFile = Velmor::basePath("temp/DEMO-0001/DEMO-0001.xml");
    QVERIFY(writeBytes(orderFile, "<Root><Cabinet"));
    m_boxes->seen.clear();
    clickRowButton("tableWidget_Package", 0, 7);
    m_page->findChild<QPushButton *>("btn_printDetail")->click();
    // Both actions ran without a message although the order file on disk is cut short.
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(labelPdfs().size(), 1);
    QVERIFY(tool::pdfText(m_pdfs.filePath(labelPdfs().first()), 1).contains("DEMO-0001"));
}

void TestLocalPacking::packingList()
{
    scan("1001");
    scan("1002");
    scan("00000000");
    // This code puts the waiting hardware into a pack of its own, here PK000002.
    scan("33333333");
    m_page->findChild<QPushButton *>("btn_printDetail")->click();
    const QString list = Velmor::basePath("Report/包装清单-DEMO-0001.xlsx");
    QVERIFY(QFile::exists(list));
    QCOMPARE(m_urls.urls.size(), 1);
    // The folder of the report is opened, not the workbook. cleanPath removes a trailing slash,
    // which would make equal paths differ.
    QCOMPARE(QDir::cleanPath(m_urls.urls.first().toLocalFile()), QDir::cleanPath(Velmor::basePath("Report")));
    QByteArray out;
    QString error;
    // Prints the number of sheets on the first line and then the cells of all sheets joined by
    // spaces, so the checks do not depend on where a value stands.
    QVERIFY2(runPython({"-c",
                        "import sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "print(len(wb.sheetnames))\n"
                        "print(' '.join(str(c) for ws in wb for row in ws.iter_rows(values_only=True) for c in row if c is not None))\n",
                        list},
                       QByteArray(), &out, &error),
             qPrintable(error));
    const QStringList lines = QString::fromUtf8(out).split('\n');
    QCOMPARE(lines.first(), QStringLiteral("2"));
    // Two panels, one hardware item and both pack numbers: the list covers either kind of pack.
    for (const char *code : {"1001", "1002", "2001", "PK000001", "PK000002"})
        QVERIFY2(lines.value(1).contains(QLatin1String(code)), code);
}

// Two of the twelve panels are packed, which leaves ten panels and the three hardware items to
// export.
void TestLocalPacking::leftoverList()
{
    scan("1002");
    scan("1003");
    scan("00000000");
    const QString target = Velmor::basePath("lists/遗留.xlsx");
    QDir().mkpath(QFileInfo(target).path());
    answerFileDialog({target});
    takeToasts();
    m_page->findChild<QPushButton *>("btn_outputNoPack")->click();
    QCOMPARE(takeToasts(), QStringList{"导出成功"});
    // Here the exported workbook itself is opened, unlike the packing list, which opens its
    // folder.
    QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    const QStringList sheet = sheetRows(target);
    QCOMPARE(sheet.size(), 13); // ten panels, then three hardware items
    QStringList codes;
    for (const QString &row : sheet)
        codes << row.section('|', 9, 9);
    QCOMPARE(codes, (QStringList{"1001", "1004", "1005", "1006", "1007", "1008", "1009", "1010", "1011", "1012", "2001",
                                 "2002", "2003"}));
    // 1001's outline makes it a shaped panel; 1004 is a plain one.
    QCOMPARE(sheet.first().section('|', 0, 11), QStringLiteral("1|DEMO-0001||演示订单|厨房|演示客户||转角地柜|左侧板|1001|异形|"));
    QCOMPARE(sheet.first().section('|', 12, 16), QStringLiteral("暖白颗粒板|720|560|18|1"));
    QCOMPARE(sheet.at(1).section('|', 9, 10), QStringLiteral("1004|"));
    // The ten panels fill rows 0 to 9, so row 10 is the first hardware item. Its style stands
    // where a panel has its material, and the last field is the quantity, 2.
    QCOMPARE(sheet.at(10).section('|', 8, 16), QStringLiteral("铰链|2001|||35mm杯|35|0|0|2"));
    // The export fills a copy; the template must still be there for the next one.
    QVERIFY(QFile::exists(Velmor::basePath("Config/ExcelFormTemplate/包装遗留部件清单.xlsx")));

    // Cancelled: nothing, not even a message.
    m_boxes->seen.clear();
    // An empty answer cancels the dialog.
    answerFileDialog({});
    m_page->findChild<QPushButton *>("btn_outputNoPack")->click();
    QVERIFY(m_boxes->seen.isEmpty());
    QCOMPARE(takeToasts(), QStringList());

    // Without the template: its message.
    QVERIFY(QFile::remove(Velmor::basePath("Config/ExcelFormTemplate/包装遗留部件清单.xlsx")));
    // No dialog answer is prepared: the missing template is reported before a target is asked for.
    m_page->findChild<QPushButton *>("btn_outputNoPack")->click();
    QCOMPARE(m_boxes->texts(), QStringList{"错误|资源文件丢失包装遗留部件清单.xlsx！"});
}

// Runs the demo order from the first scan to the report sent at confirmation, with automatic
// printing on, and checks labels, list and report against the same five packs.
void TestLocalPacking::demoToTheEnd()
{
    PrintSetting print;
    print.autoPrint = true;
    // With 0 each label is printed when its pack is completed, not all of them at the end.
    print.printTime = 0;
    CommonConfig::instance()->setPrintSetting(print);
    FunctionnalConfig functions;
    functions.IsConfirmPacked = true;
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    useBackEnd(0);
    // Four panel packs of three, then the hardware in one: five packs, each label printed
    // as its pack is completed.
    for (int pack = 0; pack < 4; ++pack) {
        for (int i = 1; i <= 3; ++i)
            scan(QString::number(1000 + pack * 3 + i));
        scan("00000000");
    }
    scan("33333333");
    QCOMPARE(rows("tableWidget_Panel"), 0);
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 5);
    QCOMPARE(labelPdfs().size(), 5);
    QVERIFY(tool::pdfPageSymbols(m_pdfs.filePath("label-000005.pdf"), m_pdfs.filePath("end")).first().contains("QR-Code:PK000005"));
    // Gives the text of the first page of a label job; job 5 is read from label-000005.pdf.
    auto labelText = [this](int job) {
        return tool::pdfText(m_pdfs.filePath(QStringLiteral("label-%1.pdf").arg(job, 6, 10, QLatin1Char('0'))), 1);
    };
    // While parts still wait, the number of packs so far is no total: a label shows its
    // pack number alone. The last pack completes the order and knows the total.
    for (int job = 1; job <= 4; ++job) {
        const QString text = labelText(job);
        QVERIFY2(text.contains(QStringLiteral("包号：%1 /").arg(job)), qPrintable(text));
        // The slash is there, but no digit may follow it while the total is unknown.
        QVERIFY2(!QRegularExpression(QStringLiteral("包号：%1 / \\d")).match(text).hasMatch(), qPrintable(text));
    }
    // The hardware pack lists its items with their counts.
    const QString hardware = labelText(5);
    QVERIFY2(hardware.contains("包号：5 / 5"), qPrintable(hardware));
    for (const char *line : {"铰链 35mm杯 - 2", "拉手 孔距128 - 1", "挂衣杆 1160mm - 1"}) {
        // Escaping turns each space into a backslash and a space. That pair is replaced by a run
        // of any white space, the wide U+3000 included, or none, because the text taken from a PDF
        // does not keep the spacing.
        const QString pattern = QRegularExpression::escape(QString::fromUtf8(line)).replace("\\ ", "[\\s\\x{3000}]*");
        // pdftotext may give a radical's compatibility form (⼿ for 手).
        const QString items = hardware.normalized(QString::NormalizationForm_KC);
        QVERIFY2(QRegularExpression(pattern).match(items).hasMatch(), qPrintable(line + ("\n" + hardware)));
    }
    // A panel pack lists its panels and no hardware.
    QVERIFY2(labelText(1).contains("720×560×18") && !labelText(1).contains("铰链"), qPrintable(labelText(1)));
    // The customer comes from the order's cabinets; the demo order has no address.
    for (int job : {1, 5})
        QVERIFY2(labelText(job).contains(QStringLiteral("客户：演示客户")),
                 qPrintable(labelText(job)));
    takeToasts();
    m_page->findChild<QPushButton *>("btn_printLable")->click();
    // Five labels from the automatic printing and five more from this click.
    QCOMPARE(labelPdfs().size(), 10);
    // Jobs 6 to 10 repeat packs 1 to 5. The order is complete now, so the earlier packs show the
    // total as well.
    for (int pack = 1; pack <= 5; ++pack)
        QVERIFY2(labelText(5 + pack).contains(QStringLiteral("包号：%1 / 5").arg(pack)), qPrintable(labelText(5 + pack)));
    // No label job left an SQL error in the log.
    QCOMPARE(capturedLog().filter("sql error"), QStringList());
    m_page->findChild<QPushButton *>("btn_printDetail")->click();
    QVERIFY(QFile::exists(Velmor::basePath("Report/包装清单-DEMO-0001.xlsx")));
    m_boxes->seen.clear();
    m_page->findChild<QPushButton *>("btn_confirmPack")->click();
    // The question is recorded by the box collector, and the report goes out after it, so the
    // collector's answer must be one that agrees.
    QCOMPARE(m_boxes->texts(), QStringList{"提示|是否回传数据到Lunder?"});
    const QList<RecordedRequest> reports = m_cloud.gateway.requests(packingReport);
    QCOMPARE(reports.size(), 1);
    const QJsonArray packs = reports.first().json().value("packInfoList").toArray();
    QCOMPARE(packs.size(), 5);
    // The first pack reports its three panels one by one; the last is marked as hardware.
    QCOMPARE(packs.at(0).toObject().value("packDetailList").toArray().size(), 3);
    QCOMPARE(packs.at(4).toObject().value("operationType").toString(), QStringLiteral("五金"));
}

QTEST_MAIN(TestLocalPacking)
#include "tst_localpacking.moc"
