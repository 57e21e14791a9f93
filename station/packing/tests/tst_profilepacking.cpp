// The profile packing page and its custom pack count dialog offscreen against the gateway
// fake, typed into as a scanner does (the keys of a code, then Return); labels are printed
// into PDF files and read back with pdftotext and zbarimg.
#include "MyDoveZavPack.h"
#include "diyPkgCntSetDlg.h"

#include "app/tests/CloudFixture.h"
#include "app/tests/RecordingSpeech.h"
#include "app/tests/StationTestSupport.h"
#include "platform/reportengine/tests/ToolRun.h"

#include "BaseFolder.h"
#include "GatewayFake.h"
#include "HttpUtil.h"
#include "LabelReportTestHooks_p.h"
#include "ReportEngineTestHooks_p.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"

#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor::test;
using stationtest::BoxCollector;

namespace {

// The full paths serve both for setting a fault on a route and for reading its recorded requests.
const QString api = QStringLiteral("/nivexa-webapi/api/AluminumPackage/");
const QString orderPath = api + "getScanData";
const QString scanPath = api + "scanPartBarCode";
const QString statePath = api + "updatePackage";
const QString countPath = api + "updatePackageTypeCount";

// The dynamic gateway-token peek: a test logs the client out.
struct GatewayPeek : dbg::KeltraServiceManager
{
    // Clears inherited static members, so the logout holds for the whole process until init() logs
    // in again.
    static void logOut() { m_token.clear(); m_userName.clear(); }
};

using stationtest::takeSpoken;

// Returns the texts of the toasts visible now and removes them, so the next call sees just newer
// ones. Calling it and ignoring the result is how tests drop toasts they do not care about.
QStringList takeToasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *toast = qobject_cast<ToastTipWidget *>(w)) {
            if (toast->isVisible())
                if (auto *label = toast->findChild<QLabel *>("label"))
                    texts << label->text();
            // deleteLater() takes effect only once the event loop runs, so without hide() a second
            // call right after this one would report the same toast again.
            toast->hide();
            toast->deleteLater();
        }
    }
    return texts;
}

// A pack of a test order "PO-7" (production order id "PO-7-ID").
FakeProfilePack profilePack(const QString &id, const QString &type, const QString &name, int group, int custom,
                            const QStringList &profiles)
{
    FakeProfilePack p;
    p.id = id;
    // The id is the tail of the pack number: "K" gives "PO-7-K". Custom packs are numbered anew
    // after a count update, for example "PO-7-Z901".
    p.packNo = QStringLiteral("PO-7-") + id;
    p.orderCode = QStringLiteral("PO-7");
    p.orderId = QStringLiteral("PO-7-ID");
    p.typeCode = type;
    p.typeName = name;
    p.labelGroup = group;
    p.customCount = custom;
    p.profiles = profiles;
    return p;
}

} // namespace

// Each test gets its own page, PDF folder and box collector from init(). A test scans or clicks,
// then compares four traces: requests at the gateway, printed labels, toasts or boxes, and spoken
// prompts.
class TestProfilePacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void orderNumberOnlyLoads();
    void profileOfUnloadedOrderPrints();
    void labelGroupPrintsTheWholeGroup();
    void rowButtons();
    void customCounts_data();
    void customCounts();
    void twoCopiesEach();
    void failedReload();
    void failedCountUpdate();
    void failedPrint();
    void changeOrder();
    void badInput_data();
    void badInput();

    void dialogRows_data();
    void dialogRows();
    void dialogConfirmsOnce();
    void dialogCancelAndClose();

private:
    // Types a code and Return into the page's entry field.
    void scan(const QString &code);
    // Gives an empty string for a cell without an item, and also for row -1 when rowOf() found
    // nothing, so a comparison fails instead of the test crashing.
    QString cell(int row, int column) const;
    int rows() const { return table()->rowCount(); }
    // Looked up on each call because init() builds a new page for every test and a kept pointer
    // would dangle.
    QTableWidget *table() const { return m_page->findChild<QTableWidget *>("tableWidget_pack"); }
    int rowOf(const QString &packNo) const;
    void clickRowButton(int row, int column);
    // The pack numbers on the labels printed since the last call, one per PDF in print order.
    QStringList printedLabels();
    QList<QJsonObject> bodies(const QString &path) const;

    stationtest::CloudFixture m_cloud;
    QScopedPointer<QTemporaryDir> m_pdfDir;
    QScopedPointer<MyDoveZavPack> m_page;
    QScopedPointer<BoxCollector> m_boxes;
};

void TestProfilePacking::initTestCase()
{
    // Checked first, so a missing tool fails the run under its own name and not later as an
    // unreadable label.
    for (const char *t : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    QVERIFY(m_cloud.start());
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
    QVERIFY(QDir().mkpath(Velmor::basePath("Config/LabelConfig")));
    QVERIFY(QDir().mkpath(Velmor::basePath("temp")));
    // QFile::copy() does not overwrite, so this fails if the base folder still holds the template
    // from an earlier run.
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/Label.lrxml"),
                        Velmor::basePath("Config/LabelConfig/Label.lrxml")));
    // Comes before initSpeech() so that the voice player starts on the recording engine, whose
    // prompts takeSpoken() reads.
    stationtest::useRecordingEngine(stationtest::RecordingEngine::WaitForFinish, {});
    QVERIFY(VoicePlayer::instance()->initSpeech(3));
}

// Brings gateway, store, settings and page back to a known state. The page is created last, after
// the settings and the output folder it works with are in place.
void TestProfilePacking::init()
{
    stationtest::CloudFixture::configure(3, true);
    dbg::ServiceProxy::instance()->setServiceType(3);
    QVERIFY(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw-mes"));
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway); // a test may have replaced a route
    FakeOrderStore &store = m_cloud.cloud->store();
    // Tests mark packs as printed and add packs of their own, so the store is emptied and filled
    // with the demo packs again.
    store.clear();
    for (const FakeProfilePack &p : FakeOrderStore::demoProfilePacks())
        store.putProfilePack(p);
    m_cloud.gateway.clearRequests();

    CommonConfig *config = CommonConfig::instance();
    // One copy per label is the base for the expected label lists; tests for two copies raise it
    // themselves.
    config->setXcPrintCnt(1);
    config->setPrintSetting(PrintSetting());
    VoiceTips voice;
    voice.IsOpen = true;
    config->setVoiceSetting(voice);
    // A value that matches no test order, so orderNumberOnlyLoads() can see that a scan really
    // replaced it.
    config->setCurOrderNo(QStringLiteral("OLD"));

    m_pdfDir.reset(new QTemporaryDir);
    QVERIFY(m_pdfDir->isValid());
    // Sends the labels as PDF files into this test's own folder, where printedLabels() collects
    // them.
    qputenv("VELMOR_LABEL_PDF_DIR", m_pdfDir->path().toUtf8());

    m_boxes.reset(new BoxCollector);
    m_page.reset(new MyDoveZavPack);
    m_page->show();
    // Keys and clicks go to a real window, so wait until it is exposed before a test begins.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
    // Drops toasts and prompts from the set-up so that tests can compare complete lists.
    takeToasts();
    takeSpoken();
}

void TestProfilePacking::cleanup()
{
    // The page goes before the collector, and the collector's texts are logged before it is
    // destroyed too.
    m_page.reset();
    if (QTest::currentTestFailed())
        qWarning() << "boxes shown:" << m_boxes->texts();
    m_boxes.reset();
    qunsetenv("VELMOR_LABEL_PDF_DIR");
    // Takes back the output file that failedPrint() sets; left in place, it would make later tests
    // fail to print.
    LimeReport::setPrinterOutputFileForTesting(labelReportEngineForTesting(), QString());
    // The fake cloud lives for the whole run, so a fault set by one test would still hit the next.
    for (const QString &path : {orderPath, scanPath, statePath, countPath})
        m_cloud.cloud->setRouteFault(path, FakeCloud::PackingFault::None);
    dbg::HttpUtil::setTimeoutsForTest(dbg::HttpUtil::RequestTimeoutMs, dbg::HttpUtil::MultipartTimeoutMs);
    takeToasts();
}

// Tests read tables, requests and labels straight after this returns, so they count on the page
// finishing its work within the Return key event. An empty code sends Return alone.
void TestProfilePacking::scan(const QString &code)
{
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    entry->setFocus();
    QTest::keyClicks(entry, code);
    QTest::keyClick(entry, Qt::Key_Return);
}

QString TestProfilePacking::cell(int row, int column) const
{
    const QTableWidgetItem *item = table()->item(row, column);
    return item ? item->text() : QString();
}

// Column 2 holds the pack number. Rows are looked up again after each reload because their order
// is not promised.
int TestProfilePacking::rowOf(const QString &packNo) const
{
    for (int r = 0; r < rows(); ++r)
        if (cell(r, 2) == packNo)
            return r;
    return -1;
}

void TestProfilePacking::clickRowButton(int row, int column)
{
    QTableWidget *t = table();
    // The button is drawn inside the cell and is no widget of its own, so the click goes to the
    // cell's centre in viewport coordinates.
    const QRect rect = t->visualRect(t->model()->index(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCoreApplication::processEvents(); // the delegate delivers the click once the event is done
}

// Empties the folder as it reads, so each call reports what was printed since the previous one.
QStringList TestProfilePacking::printedLabels()
{
    // One image per page; then one zbarimg run over all of them, reading only the linear
    // code (it holds the pack number): a PDF of one label gives exactly one line.
    QDir dir(m_pdfDir->path());
    const QStringList pdfs = dir.entryList({"*.pdf"}, QDir::Files, QDir::Name);
    QStringList images;
    for (int i = 0; i < pdfs.size(); ++i) {
        // The index is padded to three digits so that sorting by name keeps the print order;
        // "label10" would otherwise come before "label2".
        const QString prefix = dir.filePath(QStringLiteral("label%1").arg(i, 3, 10, QLatin1Char('0')));
        tool::run(QStringLiteral("pdftoppm"), {"-r", "100", "-png", dir.filePath(pdfs.at(i)), prefix});
        // Removed once converted, or the next call would count this label again.
        QFile::remove(dir.filePath(pdfs.at(i)));
    }
    for (const QString &png : dir.entryList({"label*.png"}, QDir::Files, QDir::Name))
        images << dir.filePath(png);
    QStringList packNos;
    if (!images.isEmpty()) {
        // Raw output leaves out the "CODE-128:" prefix. All code types are switched off and only
        // Code 128 on again, since the QR code carries the same number and would double each line.
        QStringList args{"-q", "--raw", "-Sdisable", "-Scode128.enable"};
        packNos = tool::run(QStringLiteral("zbarimg"), args + images).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A label that spills onto a second page gives more images than PDFs. The added line, such as
    // "3 pages in 2 PDFs", then makes the caller's comparison fail with the reason in it.
    if (images.size() != pdfs.size())
        packNos << QStringLiteral("%1 pages in %2 PDFs").arg(images.size()).arg(pdfs.size());
    // Numbering starts at label000 on every call, so leftover images would mix with the next
    // batch.
    for (const QString &png : qAsConst(images))
        QFile::remove(png);
    return packNos;
}

// Keeps the order in which the requests arrived. Tests use value(0) on the result where a request
// may be missing, which then gives an empty object.
QList<QJsonObject> TestProfilePacking::bodies(const QString &path) const
{
    QList<QJsonObject> out;
    for (const RecordedRequest &r : m_cloud.gateway.requests(path))
        out << r.json();
    return out;
}

// Scanning an order number fills the table and nothing more: no profile scan, no state update, no
// label and no prompt.
void TestProfilePacking::orderNumberOnlyLoads()
{
    scan("XC-0001");
    QCOMPARE(rows(), 5);
    QStringList first;
    for (int c = 0; c < 19; ++c)
        first << cell(0, c);
    // Fixes the column layout that the other tests rely on: 0 and 1 are the print and reprint
    // buttons, 2 the pack number, 13 the print state and 14 who printed.
    QCOMPARE(first, (QStringList{"打印", "补打标签", "XC-0001-01", "门框型材", "否", "1", "XC-0001", "型材",
                                 "铝框玻璃门", "极窄系列", "深灰", "2100*600", "2090*596", "未打印", "", "", "铝材车间", "", ""}));
    QCOMPARE(cell(4, 4), QStringLiteral("是"));
    QCOMPARE(cell(2, 5), QStringLiteral("0"));
    // The first cell carries the gateway's pack id as item data; state updates name packs by this
    // id and not by the visible pack number.
    QCOMPARE(table()->item(0, 0)->data(Qt::UserRole + 1).toString(), QStringLiteral("XC-PACK-1"));
    QCOMPARE(table()->item(0, 0)->data(Qt::UserRole + 2).toString(), QStringLiteral("A"));
    // Nothing is complete: no print button takes a click.
    for (int r = 0; r < rows(); ++r)
        QVERIFY(!(table()->item(r, 0)->flags() & Qt::ItemIsEnabled));
    // init() had set "OLD", so the scan itself must have stored the number.
    QCOMPARE(CommonConfig::instance()->getCurOrderNo(), QStringLiteral("XC-0001"));
    QCOMPARE(m_page->findChild<QLineEdit *>("scanEnter")->text(), QString());
    QCOMPARE(m_cloud.gateway.requests(scanPath).size(), 0);
    QCOMPARE(m_cloud.gateway.requests(statePath).size(), 0);
    QCOMPARE(printedLabels(), QStringList());
    QVERIFY(m_boxes->seen.isEmpty());
    QCOMPARE(takeSpoken(), QStringList());
}

// A profile code can be scanned with no order on the page: the page looks up the order, scans the
// profile, prints the finished pack, reports it and reloads.
void TestProfilePacking::profileOfUnloadedOrderPrints()
{
    scan("X104");
    // The same code goes out twice, first to find the order and then as the profile scan.
    QCOMPARE(bodies(orderPath).value(0).value("stringValue").toString(), QStringLiteral("X104"));
    QCOMPARE(bodies(scanPath).value(0).value("stringValue").toString(), QStringLiteral("X104"));
    QCOMPARE(bodies(statePath).size(), 1);
    const QJsonObject state = bodies(statePath).first();
    QCOMPARE(state.value("ids").toArray(), (QJsonArray{"XC-PACK-3"}));
    QCOMPARE(state.value("isPrint").toInt(), 1);
    QCOMPARE(state.value("scanStatus").toInt(), 1);
    QCOMPARE(m_cloud.cloud->store().profilePack("XC-PACK-3").isPrint, 1);

    // The label: its pack number as text and as bar codes.
    const QStringList pdfs = QDir(m_pdfDir->path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    // The PDF is examined directly here, which has to happen before printedLabels() deletes it.
    QCOMPARE(pdfs.size(), 1);
    const QString pdf = QDir(m_pdfDir->path()).filePath(pdfs.first());
    QCOMPARE(tool::pdfPageSymbols(pdf, QDir(m_pdfDir->path()).filePath("page")).value(0),
             (QStringList{"CODE-128:XC-0001-03", "QR-Code:XC-0001-03"}));
    QVERIFY(tool::pdfText(pdf, 1).contains(QStringLiteral("/ 5"))); // the order's pack count
    QCOMPARE(printedLabels(), QStringList{"XC-0001-03"});

    // Reloaded: the pack shows printed, in green.
    const int row = rowOf("XC-0001-03");
    QCOMPARE(cell(row, 13), QStringLiteral("已打印"));
    QCOMPARE(cell(row, 14), QStringLiteral("mes01"));
    QCOMPARE(table()->item(row, 13)->foreground().color(), QColor(0, 100, 0));
    QCOMPARE(table()->item(row, 2)->background().color(), QColor(204, 232, 208));
    // After printing, the print button stays closed and the reprint button opens.
    QVERIFY(!(table()->item(row, 0)->flags() & Qt::ItemIsEnabled));
    QVERIFY(table()->item(row, 1)->flags() & Qt::ItemIsEnabled);
    QVERIFY(takeToasts().contains(QStringLiteral("型材打印成功.")));
    QCOMPARE(takeSpoken(), QStringList{"扫描成功"});

    // The same profile again: refused before any state update.
    scan("X104");
    // Still the one update from the first scan, so the refusal came before anything was reported
    // again.
    QCOMPARE(bodies(statePath).size(), 1);
    QCOMPARE(printedLabels(), QStringList());
    QCOMPARE(takeToasts(), QStringList{"踢脚线 已打印，不允许重复扫描，如需修改请点打印。"});
    QCOMPARE(takeSpoken(), QStringList{"踢脚线 已扫描"});
    QVERIFY(m_boxes->seen.isEmpty());
}

// Walks group 1 through three scans: X101 and X102 complete pack 01, X103 completes pack 02.
void TestProfilePacking::labelGroupPrintsTheWholeGroup()
{
    // X101 alone leaves its pack incomplete.
    scan("X101");
    // The scan itself succeeds, so the prompt says so, while the toast tells that no pack is ready
    // yet.
    QCOMPARE(takeToasts(), QStringList{"没有可打印的包数据！"});
    QCOMPARE(takeSpoken(), QStringList{"扫描成功"});
    QCOMPARE(printedLabels(), QStringList());

    // Pack 01 complete; 02 of the same group is not.
    scan("X102");
    // A finished pack prints at once and does not wait for the rest of its group.
    QCOMPARE(printedLabels(), QStringList{"XC-0001-01"});
    QCOMPARE(bodies(statePath).last().value("ids").toArray(), (QJsonArray{"XC-PACK-1"}));

    // Pack 02 complete: the whole group prints, the printed 01 included.
    scan("X103");
    // Once the group is complete all its labels come out together, so 01 is printed a second time
    // and its id is reported again with 02.
    QCOMPARE(printedLabels(), (QStringList{"XC-0001-01", "XC-0001-02"}));
    QCOMPARE(bodies(statePath).last().value("ids").toArray(), (QJsonArray{"XC-PACK-1", "XC-PACK-2"}));
    QCOMPARE(cell(rowOf("XC-0001-02"), 13), QStringLiteral("已打印"));
    // Pack 03 lies outside the group and stays untouched.
    QCOMPARE(cell(rowOf("XC-0001-03"), 13), QStringLiteral("未打印"));
    QVERIFY(m_boxes->seen.isEmpty());
}

// Covers the two buttons in a row. Printing takes the group's unprinted packs and reports them;
// reprinting takes the one printed pack and reports nothing.
void TestProfilePacking::rowButtons()
{
    // Every profile of group 1 scanned at the gateway, only pack 01 printed.
    FakeOrderStore &store = m_cloud.cloud->store();
    QString error;
    // Scans straight into the store, past the page, so all packs of the group are complete but no
    // label has been printed.
    for (const char *profile : {"X101", "X102", "X103"})
        store.scanProfile(QLatin1String(profile), &error);
    QVERIFY(store.markProfilePacks({"XC-PACK-1"}, 1, 1, "mes01", &error));
    scan("XC-0001");
    const int first = rowOf("XC-0001-01");
    const int second = rowOf("XC-0001-02");

    // A printed pack's "打印" takes no click.
    clickRowButton(first, 0);
    QCOMPARE(printedLabels(), QStringList());
    QCOMPARE(bodies(statePath).size(), 0);

    // The row's "打印": only the group's unprinted packs.
    clickRowButton(second, 0);
    QCOMPARE(printedLabels(), QStringList{"XC-0001-02"});
    QCOMPARE(bodies(statePath).last().value("ids").toArray(), (QJsonArray{"XC-PACK-2"}));
    QCOMPARE(takeSpoken(), QStringList{"扫描成功"});

    // "补打标签" prints the row's pack again, PrintCnt times, and tells the gateway nothing.
    CommonConfig::instance()->setXcPrintCnt(2);
    clickRowButton(rowOf("XC-0001-01"), 1);
    QCOMPARE(printedLabels(), (QStringList{"XC-0001-01", "XC-0001-01"}));
    // Still the one update from the print button above.
    QCOMPARE(bodies(statePath).size(), 1);
    // Not printed yet: no reprint.
    clickRowButton(rowOf("XC-0001-04"), 1);
    QCOMPARE(printedLabels(), QStringList());
    QVERIFY(m_boxes->seen.isEmpty());
}

// Each row gives the scans, the dialog rows expected with their starting counts, the counts to
// enter, and what should be sent and printed.
void TestProfilePacking::customCounts_data()
{
    QTest::addColumn<bool>("twoTypes");
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QStringList>("rowsShown"); // dialog rows: "name=count"
    QTest::addColumn<QList<int>>("chosen");     // per row; empty: cancel
    QTest::addColumn<QJsonArray>("sent");
    QTest::addColumn<QStringList>("printed");

    // The type starts with one pack. Choosing 2 makes the gateway number them D01 and D02, and
    // both are printed.
    QTest::newRow("demo type D, two packs")
        << false << QStringList{"X106", "X107"} << QStringList{"配件包=1"} << QList<int>{2}
        << QJsonArray{QJsonObject{{"proOrderId", "XC-ORDER-1"}, {"packageTypeCode", "D"}, {"count", 2}}}
        << QStringList{"XC-0001-D01", "XC-0001-D02"};
    // An empty list of counts makes customCounts() press cancel.
    QTest::newRow("cancelled: nothing sent or printed")
        << false << QStringList{"X106", "X107"} << QStringList{"配件包=1"} << QList<int>() << QJsonArray()
        << QStringList();
    // Rows follow the names (乙 before 甲), the counts go out by type code.
    QTest::newRow("two custom types of a group, by code")
        << true << QStringList{"P2", "P1"} << QStringList{"乙型=2", "甲型=1"} << QList<int>{1, 2}
        << QJsonArray{QJsonObject{{"proOrderId", "PO-7-ID"}, {"packageTypeCode", "A1"}, {"count", 1}},
                      QJsonObject{{"proOrderId", "PO-7-ID"}, {"packageTypeCode", "Z9"}, {"count", 2}}}
        << QStringList{"PO-7-Z901", "PO-7-Z902", "PO-7-A101"};
}

// The last scan completes the custom packs and opens the count dialog. Confirming sends the new
// counts, after which the packs are printed and reported in one update.
void TestProfilePacking::customCounts()
{
    QFETCH(bool, twoTypes);
    QFETCH(QStringList, scans);
    QFETCH(QStringList, rowsShown);
    QFETCH(QList<int>, chosen);
    QFETCH(QJsonArray, sent);
    QFETCH(QStringList, printed);
    // P1 completes Z, A and A-2, while K stays open without P3 and has no dialog row. 乙型 has two
    // packs and so starts at 2, 甲型 at 1. Choosing 1 and 2 sends A1=1 and Z9=2, and the labels are
    // Z901, Z902 and A101.
    if (twoTypes) {
        FakeOrderStore &store = m_cloud.cloud->store();
        store.putProfilePack(profilePack("Z", "Z9", QStringLiteral("甲型"), 2, 1, {"P1"}));
        store.putProfilePack(profilePack("A", "A1", QStringLiteral("乙型"), 2, 1, {"P1"}));
        store.putProfilePack(profilePack("A-2", "A1", QStringLiteral("乙型"), 2, 1, {"P1"}));
        store.putProfilePack(profilePack("K", "K", QStringLiteral("框"), 2, 0, {"P2", "P3"}));
    }
    // Leaves out the last scan, because that one opens the dialog and needs the handler below
    // first.
    for (int i = 0; i + 1 < scans.size(); ++i)
        scan(scans.at(i));
    takeToasts();
    takeSpoken();

    QStringList shown;
    // Registered before the scan because the scan does not return while the dialog is open; the
    // handler works the dialog from inside.
    stationtest::whenModalShows<diyPkgCntSetDlg>([&](diyPkgCntSetDlg *dialog) {
        // Records name and starting count before changing anything. If the dialog never appears
        // the list stays empty and the comparison below fails.
        for (QSpinBox *spin : dialog->findChildren<QSpinBox *>())
            shown << spin->objectName() + "=" + QString::number(spin->value());
        if (chosen.isEmpty()) {
            dialog->findChild<QPushButton *>("btnCancel")->click();
            return;
        }
        // Counts are assigned by position, so chosen follows the same order as rowsShown.
        const QList<QSpinBox *> spins = dialog->findChildren<QSpinBox *>();
        for (int i = 0; i < spins.size(); ++i)
            spins.at(i)->setValue(chosen.value(i));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnSubmit"), Qt::LeftButton); // as the operator does
    });
    scan(scans.last());
    QCOMPARE(shown, rowsShown);
    const QList<QJsonObject> counts = bodies(countPath);
    if (sent.isEmpty()) {
        QCOMPARE(counts.size(), 0);
        QCOMPARE(takeSpoken(), QStringList()); // a cancelled count gives no prompt
    } else {
        QCOMPARE(m_cloud.gateway.requests(countPath).size(), 1);
        // The body is a JSON array, so it is parsed here and not read through bodies(), which
        // yields objects.
        QCOMPARE(QJsonDocument::fromJson(m_cloud.gateway.requests(countPath).first().body).array(), sent);
        QCOMPARE(takeSpoken(), QStringList{"扫描成功"});
    }
    QCOMPARE(printedLabels(), printed);
    // One update covers all printed packs, however many labels came out.
    QCOMPARE(bodies(statePath).size(), printed.isEmpty() ? 0 : 1);
    QVERIFY(m_boxes->seen.isEmpty());
}

// The copy count multiplies labels, not reports: X102 and X104 each finish one pack, which gives
// four labels but two state updates.
void TestProfilePacking::twoCopiesEach()
{
    CommonConfig::instance()->setXcPrintCnt(2);
    scan("X101");
    scan("X102");
    QCOMPARE(printedLabels(), (QStringList{"XC-0001-01", "XC-0001-01"}));
    // Every copy shows its own pack: the data file is written again for each.
    scan("X104");
    QCOMPARE(printedLabels(), (QStringList{"XC-0001-03", "XC-0001-03"}));
    QCOMPARE(bodies(statePath).size(), 2);
}

void TestProfilePacking::failedReload()
{
    // The order loads; the reload after printing is refused.
    int loads = 0;
    FakeOrderStore &store = m_cloud.cloud->store();
    m_cloud.fakeGateway->route(orderPath, [&loads, &store](const RecordedRequest &r) {
        // The first request is the lookup on scanning and passes; the second is the reload after
        // printing and is refused.
        if (++loads == 2)
            return gatewayRefusal(QStringLiteral("服务繁忙"));
        QString error;
        const QJsonArray rows = store.profileOrder(r.json().value("stringValue").toString(), &error);
        return error.isEmpty() ? gatewayReply(rows, "data") : gatewayRefusal(error);
    });
    scan("X104");
    QCOMPARE(printedLabels(), QStringList{"XC-0001-03"});
    // Label and state update were already done when the reload failed, and neither is taken back.
    QCOMPARE(bodies(statePath).size(), 1);
    QCOMPARE(m_boxes->texts(), QStringList{"错误|获取包列表信息失败：服务繁忙"});
    QCOMPARE(takeSpoken(), QStringList{"扫描失败"});
    // The table was not refreshed.
    QCOMPARE(rows(), 5);
    // The page keeps the old rows, so the pack still reads as unprinted here although the gateway
    // has it as printed.
    QCOMPARE(cell(rowOf("XC-0001-03"), 13), QStringLiteral("未打印"));
}

// The dialog is confirmed with its starting counts, but the gateway refuses them. Printing depends
// on the new counts, so no label and no state update may follow.
void TestProfilePacking::failedCountUpdate()
{
    m_cloud.cloud->setRouteFault(countPath, FakeCloud::PackingFault::Refuse, QStringLiteral("数量无效"));
    scan("X106");
    takeToasts();
    takeSpoken();
    stationtest::whenModalShows<diyPkgCntSetDlg>(
        [](diyPkgCntSetDlg *dialog) { QTest::mouseClick(dialog->findChild<QPushButton *>("btnSubmit"), Qt::LeftButton); });
    // This scan opens the dialog, so the handler above must already be waiting.
    scan("X107");
    QCOMPARE(m_boxes->texts(), QStringList{"错误|更新自定义包数量失败：数量无效"});
    QCOMPARE(takeSpoken(), QStringList{"扫描失败"});
    QCOMPARE(printedLabels(), QStringList());
    QCOMPARE(bodies(statePath).size(), 0);
}

// The output path lies in a folder that does not exist, so the print job cannot start.
void TestProfilePacking::failedPrint()
{
    // A printer that cannot start: no pack is marked printed.
    LimeReport::setPrinterOutputFileForTesting(labelReportEngineForTesting(),
                                               m_pdfDir->filePath("no-such-folder/label.pdf"));
    scan("X104");
    QCOMPARE(m_boxes->texts(), QStringList{"错误|打印标签失败！"});
    // The state update follows a successful print, so a failed one leaves both the gateway and the
    // store unchanged.
    QCOMPARE(bodies(statePath).size(), 0);
    QCOMPARE(m_cloud.cloud->store().profilePack("XC-PACK-3").isPrint, 0);
    QCOMPARE(takeSpoken(), QStringList{"扫描失败"});
    QVERIFY(!takeToasts().contains(QStringLiteral("型材打印成功.")));
}

// Changing the order empties the table and the stored order number, which also changes how an
// unknown code is answered afterwards.
void TestProfilePacking::changeOrder()
{
    scan("XC-0001");
    QCOMPARE(rows(), 5);
    m_page->findChild<QPushButton *>("btn_changeOrder")->click();
    QCOMPARE(rows(), 0);
    QCOMPARE(CommonConfig::instance()->getCurOrderNo(), QString());
    // No order any more: an unknown code is an error box, not "not of this order".
    scan("NOPE");
    QCOMPARE(m_boxes->texts(), QStringList{"错误|获取包信息失败：未找到型材订单：NOPE"});
    QCOMPARE(takeToasts(), QStringList());
}

// The same unknown code is told in two ways: with no order loaded an error box shows the gateway's
// text, with an order loaded a toast and a prompt say that the profile is not part of it.
void TestProfilePacking::badInput_data()
{
    QTest::addColumn<bool>("orderLoaded");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("box");   // the box's "title|text" (a prefix), or empty
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QStringList>("said");

    const int none = int(FakeCloud::PackingFault::None);
    QTest::newRow("empty scan") << false << QString() << none << false << "" << "警告|请输入条码" << "" << QStringList();
    QTest::newRow("unknown code, no order") << false << QString() << none << false << "X999"
                                            << "错误|获取包信息失败：未找到型材订单：X999" << "" << QStringList();
    QTest::newRow("unknown code, order loaded") << true << QString() << none << false << "X999" << ""
                                                << "该型材不属于当前订单!" << QStringList{"该型材不属于当前订单!"};
    // The expected text ends in a colon, which badInput() takes as a sign that a reason must
    // follow.
    QTest::newRow("scan answer not JSON") << true << scanPath << int(FakeCloud::PackingFault::NonJson) << false
                                          << "X104" << "错误|获取部件所属包信息失败：" << "" << QStringList{"扫描失败"};
    QTest::newRow("order lookup stalls") << false << orderPath << int(FakeCloud::PackingFault::Stall) << false
                                         << "X104" << "错误|获取包信息失败：" << "" << QStringList();
    // In this row the label is printed before the update is refused, so badInput() leaves out its
    // check for no labels.
    QTest::newRow("state update refused") << true << statePath << int(FakeCloud::PackingFault::Refuse) << false
                                          << "X104" << "错误|更新包状态失败：维护中" << "" << QStringList{"扫描失败"};
    QTest::newRow("no gateway login") << false << QString() << none << true << "X104"
                                      << "错误|获取包信息失败：您还未登录！" << "" << QStringList();
}

// The order is loaded before the fault, the short timeouts and the logout are applied, so that
// only the scan under test runs into them.
void TestProfilePacking::badInput()
{
    QFETCH(bool, orderLoaded);
    QFETCH(QString, faultPath);
    QFETCH(int, fault);
    QFETCH(bool, loggedOut);
    QFETCH(QString, code);
    QFETCH(QString, box);
    QFETCH(QString, toast);
    QFETCH(QStringList, said);
    if (orderLoaded)
        scan("XC-0001");
    if (!faultPath.isEmpty())
        m_cloud.cloud->setRouteFault(faultPath, FakeCloud::PackingFault(fault), QStringLiteral("维护中"));
    dbg::HttpUtil::setTimeoutsForTest(300, 300);
    if (loggedOut)
        GatewayPeek::logOut();
    // Taken just before the scan, so the later check compares against this count and does not
    // assume zero.
    const int statesBefore = bodies(statePath).size();

    scan(code);
    if (box.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList());
    } else {
        QCOMPARE(m_boxes->seen.size(), 1);
        QVERIFY2(m_boxes->texts().first().startsWith(box), qPrintable(m_boxes->texts().first()));
        // A failed request says why after the page's own words.
        QVERIFY2(m_boxes->texts().first().size() > box.size() || !box.endsWith(QStringLiteral("：")),
                 qPrintable(m_boxes->texts().first()));
    }
    const QStringList toasts = takeToasts();
    // Without an expected toast both sides are false as long as no toast has an empty text;
    // otherwise the toast must be among those shown.
    QCOMPARE(toasts.contains(toast), !toast.isEmpty());
    QCOMPARE(takeSpoken(), said);
    if (faultPath != statePath) {
        QCOMPARE(bodies(statePath).size(), statesBefore);
        QCOMPARE(printedLabels(), QStringList());
    }
    // Nothing is marked printed at the gateway, unless the labels went out first.
    for (const FakeProfilePack &p : m_cloud.cloud->store().profilePacks("XC-0001"))
        QCOMPARE(p.isPrint, 0);
    // The entry field is emptied after a failure as well, so the next scan does not append to the
    // old code.
    QCOMPARE(m_page->findChild<QLineEdit *>("scanEnter")->text(), QString());
}

void TestProfilePacking::dialogRows_data()
{
    QTest::addColumn<QVariantMap>("counts");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("empty map: no rows") << QVariantMap() << QStringList() << QStringList();
    // The map sorts by key, so B, A, C become rows A, B, C. 0 is raised to 1, 120 is cut to 99 and
    // 5 stays.
    QTest::newRow("0 and 120 within 1..99")
        << QVariantMap{{"B", 120}, {"A", 0}, {"C", 5}} << QStringList{"【A】 数量:", "【B】 数量:", "【C】 数量:"}
        << QStringList{"1", "99", "5"};
}

// Opens the dialog on its own, reads its rows from the grid, then confirms and checks that the
// signal carries the same names and values.
void TestProfilePacking::dialogRows()
{
    QFETCH(QVariantMap, counts);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);
    // The data column is a QVariantMap, while the dialog takes a map of whole numbers.
    QMap<QString, int> input;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        input.insert(it.key(), it.value().toInt());
    diyPkgCntSetDlg dialog(m_page.data(), input);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印设置"));
    auto *rows = qobject_cast<QGridLayout *>(dialog.findChild<QWidget *>("widget_pack")->layout());
    QVERIFY(rows);
    QStringList shownLabels;
    QStringList shownValues;
    // An empty grid layout still reports one row, so the loop also needs an item in the first
    // column; without that test the empty map would reach a null item.
    for (int r = 0; r < rows->rowCount() && rows->itemAtPosition(r, 0); ++r) {
        shownLabels << qobject_cast<QLabel *>(rows->itemAtPosition(r, 0)->widget())->text();
        shownValues << QString::number(qobject_cast<QSpinBox *>(rows->itemAtPosition(r, 1)->widget())->value());
    }
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownValues, values);

    QSignalSpy emitted(&dialog, &diyPkgCntSetDlg::sig_diyPkgSet);
    // The timer fires once exec() runs its event loop, so the click reaches a dialog that is
    // already open.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>("btnSubmit")->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(emitted.size(), 1);
    QStringList names;
    for (const QString &label : labels)
        names << label.mid(1, label.indexOf(QStringLiteral("】")) - 1);
    QCOMPARE(emitted.first().at(0).toStringList(), names);
    // The signal carries two parallel lists, and the counts arrive as strings after clamping.
    QCOMPARE(emitted.first().at(1).toStringList(), values);
}

void TestProfilePacking::dialogConfirmsOnce()
{
    diyPkgCntSetDlg dialog(m_page.data(), {{"A", 2}});
    auto *submit = dialog.findChild<QPushButton *>("btnSubmit");
    int emissions = 0;
    // The slot of the first confirmation is still running when the second click comes.
    connect(&dialog, &diyPkgCntSetDlg::sig_diyPkgSet, &dialog, [&emissions, submit] {
        ++emissions;
        // Presses the button again from inside the signal. If the dialog accepted it, the slot
        // would run once more and the count would pass 1.
        submit->click();
    });
    QTimer::singleShot(0, &dialog, [submit] { submit->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(emissions, 1);
}

void TestProfilePacking::dialogCancelAndClose()
{
    // The first pass presses cancel, the second closes the window; both must end the same way.
    for (bool close : {false, true}) {
        diyPkgCntSetDlg dialog(m_page.data(), {{"A", 2}});
        QSignalSpy emitted(&dialog, &diyPkgCntSetDlg::sig_diyPkgSet);
        QTimer::singleShot(0, &dialog, [&dialog, close] {
            if (close)
                dialog.close();
            else
                dialog.findChild<QPushButton *>("btnCancel")->click();
        });
        // 0 is QDialog::Rejected. With no signal sent, a caller learns no counts from a cancelled
        // dialog.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(emitted.size(), 0);
    }
}

QTEST_MAIN(TestProfilePacking)
#include "tst_profilepacking.moc"
