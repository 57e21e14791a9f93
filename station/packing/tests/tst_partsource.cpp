// The server part source against the fake cloud (back end 0) and the gateway fake (2, 3).
#include "NetworkDataProxy.h"

#include "app/tests/CloudFixture.h"

#include "BaseFolder.h"
#include "HttpUtil.h"
#include "PlatformFake.h"
#include "ServiceProxy.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace velmor::test;

namespace {

// Tests append the call name, for example "getPart", both to register a fake route and to read
// back its requests, so the two paths cannot differ.
const QString gatewayApi = QStringLiteral("/nivexa-webapi/api/torvik/");
// The panel ID G1-P1 is also the part id in gatewayParts() and the part packed in
// productionLine(); change the three together.
const QByteArray gatewayXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><Cabinet Name=\"线柜\" Id=\"G\"><Panels>"
    "<Panel ID=\"G1-P1\" panelID=\"G1-P1\" Name=\"侧板\" Length=\"700\" Width=\"500\" Thickness=\"18\"/>"
    "</Panels></Cabinet></Root>";

// Gathers what one loadParts() call hands back through its reference parameters. A new one per
// load keeps an earlier result from passing a later check.
struct Loaded
{
    bool ok = false;
    bool isOrderNo = false;
    QString folder;
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets;
};

// Takes the source by reference because tests load twice through one source and count on what it
// remembers. The error text is not copied here; it stays in source.m_ErrorMsg.
Loaded load(DataInterface &source, QString query)
{
    Loaded l;
    l.ok = source.loadParts(query, l.isOrderNo, l.folder, l.parts, l.packs, l.cabinets);
    return l;
}

// Builds a getPart answer for the gateway. Without parts, partList is empty but orderInfo is still
// complete, which is how productionLine() provokes a second fetch. For "G1" the order id becomes
// "GID-G1"; the suit count 3 differs from the 1 that init() sets, so a test can tell that it was
// taken over.
QJsonObject gatewayParts(const QString &orderNo, bool withParts)
{
    QJsonArray parts;
    if (withParts)
        parts.append(QJsonObject{{"id", "G1-P1"}, {"partName", "侧板"}, {"num", 1}});
    return QJsonObject{{"partList", parts},
                       {"packList", QJsonArray()},
                       {"orderInfo", QJsonObject{{"orderNo", orderNo}, {"orderId", "GID-" + orderNo}, {"suitCount", 3}}}};
}

} // namespace

// Runs each test on a new fake cloud, an emptied temp folder and a fresh login, all prepared by
// init(). Qt Test calls init() and cleanup() around each data row too, so rows do not inherit
// files or packs from one another.
class TestPartSource : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyQuery();
    void orderNumberAndBarCode();
    void orderFolder_data();
    void orderFolder();
    void secondFetchAfterDownload();
    void productionLine_data();
    void productionLine();
    void suitCountKeptOutsideLineMode();
    void orderInfoAsksOnce();
    void unsafeOrderNumber();
    void failures_data();
    void failures();
    void packOperations();
    void packBarCode_data();
    void packBarCode();

private:
    void resetCloud();
    // Counts since the last clearRequests(), which init() calls, so the number covers all loads of
    // the running test and not just the latest one.
    int count(const QString &path) const { return m_cloud.platform.requests(path).size(); }
    // One fixture serves the whole run: its services stay up while resetCloud() swaps the fake
    // behind them.
    stationtest::CloudFixture m_cloud;
};

void TestPartSource::initTestCase()
{
    QVERIFY(m_cloud.start());
}

void TestPartSource::resetCloud()
{
    // A new fake on the same service: fresh routes and an empty pack store.
    m_cloud.cloud.reset(new FakeCloud(m_cloud.platform));
    m_cloud.cloud->addAccount("demo", "demo", "U1", "演示用户");
    QString error;
    QVERIFY2(m_cloud.cloud->addDemoOrder(&error), qPrintable(error));
}

// Order matters here: the fake must be new before the logins, and the recorded requests are
// cleared after them.
void TestPartSource::init()
{
    resetCloud();
    // Tests count XML downloads, and an order file left by an earlier test would suppress one. A
    // folder that does not exist counts as removed, so the first run passes as well.
    QVERIFY(QDir(Velmor::basePath("temp")).removeRecursively());
    stationtest::CloudFixture::configure(0, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    QVERIFY2(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw-mes"), qPrintable(dbg::KeltraServiceManager::getErrorMsg()));
    // Cleared after both logins so that nothing sent during set-up is counted; emptyQuery()
    // expects exactly 0 requests on any path.
    m_cloud.platform.clearRequests();
    m_cloud.gateway.clearRequests();
    // These globals and the application property outlive a NetworkDataProxy, so a value set by one
    // test would still be there in the next.
    g_currentOrderId.clear();
    g_orderSuitCount = 1;
    qApp->setProperty("CurProdlineID", QString());
}

// Undoes settings here and not at the end of each test, because a failed QVERIFY or QCOMPARE
// returns early and would skip them.
void TestPartSource::cleanup()
{
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    FunctionnalConfig functions;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    CommonConfig::instance()->setProjListConfig(false);
}

// An empty query means two things: on a source that has loaded nothing it is refused, and after a
// successful load it repeats the last order.
void TestPartSource::emptyQuery()
{
    NetworkDataProxy source;
    Loaded l = load(source, QString());
    QVERIFY(!l.ok);
    QCOMPARE(source.m_ErrorMsg, QStringLiteral("查询内容不能为空！"));
    // Counts requests on all paths: the refusal comes from the source itself, without asking the
    // service.
    QCOMPARE(m_cloud.platform.requests().size(), 0);

    QVERIFY(load(source, "DEMO-0001").ok);
    // Must be the same source as the load before, since the remembered order number is what gets
    // sent. The two getPart requests are one per successful load; the refused query added none.
    l = load(source, QString());
    QVERIFY2(l.ok, qPrintable(source.m_ErrorMsg));
    QVERIFY(l.isOrderNo);
    const auto queries = m_cloud.platform.requests("/api/torvik/getPart");
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries.last().json().value("orderNoOrPackNo").toString(), QStringLiteral("DEMO-0001"));
}

// Loads one order by its number and then by a panel's code. Both give the same 15 parts, and
// isOrderNo tells the caller which kind of code it was.
void TestPartSource::orderNumberAndBarCode()
{
    NetworkDataProxy source;
    Loaded l = load(source, "DEMO-0001");
    QVERIFY2(l.ok, qPrintable(source.m_ErrorMsg));
    QVERIFY(l.isOrderNo);
    QCOMPARE(l.folder, Velmor::basePath("temp/DEMO-0001"));
    QCOMPARE(l.parts.size(), 15);
    QCOMPARE(l.cabinets.size(), 3);
    QCOMPARE(g_currentOrderId, QStringLiteral("DEMO-ORDER-1"));
    // init() emptied temp, so the first load has to download the XML exactly once.
    QCOMPARE(count("/api/torvik/getXml"), 1);

    // A panel's bar code names the same order; the XML is there now.
    NetworkDataProxy other;
    // A second source has no members filled by the first, so the count staying at 1 shows that the
    // file on disk spares the download.
    l = load(other, "1005");
    QVERIFY2(l.ok, qPrintable(other.m_ErrorMsg));
    QVERIFY(!l.isOrderNo);
    QCOMPARE(l.parts.size(), 15);
    QCOMPARE(count("/api/torvik/getXml"), 1);
}

void TestPartSource::orderFolder_data()
{
    QTest::addColumn<QString>("present"); // a file in the order folder before the load
    QTest::addColumn<bool>("downloads");
    // Together the rows show that the order folder alone is not enough: the download is skipped
    // only when the order's XML file is in it.
    QTest::newRow("order XML there") << "DEMO-0001.xml" << false;
    QTest::newRow("other files only") << "notes.txt" << true;
    QTest::newRow("empty folder") << "" << true;
}

void TestPartSource::orderFolder()
{
    QFETCH(QString, present);
    QFETCH(bool, downloads);
    const QString folder = Velmor::basePath("temp/DEMO-0001");
    // init() removed temp with everything below it, so the folder has to be made even for the row
    // that puts no file in it.
    QVERIFY(QDir().mkpath(folder));
    if (!present.isEmpty()) {
        // The same XML content is written under either name, so the "notes.txt" row proves that
        // the file name decides and not the content.
        QFile source(":/fakecloud/fixtures/DEMO-0001.xml");
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Both files are local to this block; leaving it closes them and flushes the data before
        // the load looks into the folder.
        QFile file(folder + "/" + present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source.readAll());
    }
    NetworkDataProxy source;
    const Loaded l = load(source, "DEMO-0001");
    QVERIFY2(l.ok, qPrintable(source.m_ErrorMsg));
    QCOMPARE(l.folder, folder);
    QCOMPARE(count("/api/torvik/getXml"), downloads ? 1 : 0);
}

// Follows the fetch order in three steps: a download without XML fails, a download after an answer
// without parts leads to a second getPart, and an XML already on disk leads to none.
void TestPartSource::secondFetchAfterDownload()
{
    // A download that leaves no XML names the order folder.
    m_cloud.platform.route("POST", "/api/torvik/getXml", platformReply(QJsonArray()));
    NetworkDataProxy source;
    Loaded l = load(source, "DEMO-0001");
    QVERIFY(!l.ok);
    QCOMPARE(source.m_ErrorMsg, QStringLiteral("订单目录DEMO-0001遍历xml文件为空或者遍历失败!"));
    // Takes back the empty getXml answer from above; otherwise the next load would stop at the
    // same missing XML.
    resetCloud();

    // The first answer has no parts yet: after the fresh download the parts are asked again.
    int calls = 0;
    m_cloud.platform.route("POST", "/api/torvik/getPart", [this, &calls](const RecordedRequest &) {
        QJsonObject answer = m_cloud.cloud->store().partQuery("DEMO-0001");
        // Empties just partList on the first call and leaves the rest of the stored answer as it
        // is. From the second call on, the full order is returned.
        if (++calls == 1)
            answer.insert("partList", QJsonArray());
        return platformReply(answer);
    });
    l = load(source, "DEMO-0001");
    QVERIFY2(l.ok, qPrintable(source.m_ErrorMsg));
    QCOMPARE(calls, 2);
    QCOMPARE(l.parts.size(), 15);

    // With the XML there, an order without parts is asked once.
    calls = 1;
    m_cloud.platform.route("POST", "/api/torvik/getPart", [&calls](const RecordedRequest &) {
        ++calls;
        return platformReply(QJsonObject{{"partList", QJsonArray()}, {"orderInfo", QJsonObject{{"orderNo", "DEMO-0001"}}}});
    });
    // Relies on the XML that the previous load left in temp. An order without parts still counts
    // as a successful load.
    l = load(source, "DEMO-0001");
    QVERIFY(l.ok);
    QCOMPARE(calls, 2);
}

// A pack can carry a line only when exactly one is chosen. "L1,L2" still filters the fetches by
// both lines, but the pack goes out without a line.
void TestPartSource::productionLine_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QJsonArray>("sentLines");
    QTest::addColumn<bool>("lineInPack");
    QTest::newRow("one line") << "L1" << QJsonArray{"L1"} << true;
    QTest::newRow("two lines") << "L1,L2" << QJsonArray{"L1", "L2"} << false;
}

// Loads and packs through the gateway with a production line chosen, and checks that the line
// reaches both part fetches and, for a single line, the pack.
void TestPartSource::productionLine()
{
    QFETCH(QString, lines);
    QFETCH(QJsonArray, sentLines);
    QFETCH(bool, lineInPack);
    dbg::ServiceProxy::instance()->setServiceType(2);
    CommonConfig::instance()->setSystemConfig(2);
    FunctionnalConfig functions;
    functions.IsProdPack = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    // The line mode needs several settings together. cleanup() resets the functional and project
    // list configurations, and init() clears the line id.
    CommonConfig::instance()->setProjListConfig(true);
    qApp->setProperty("CurProdlineID", lines);
    qApp->setProperty("CurProdlineCode", "CODE-1");
    qApp->setProperty("CurProdlineName", "一号线");
    qApp->setProperty("CurProdlineMark", "A");

    int calls = 0;
    // The first call evaluates 1 > 1 and answers without parts, the second 2 > 1 and answers with
    // one part, so the load has to fetch twice.
    m_cloud.fakeGateway->route(gatewayApi + "getPart", [&calls](const RecordedRequest &) {
        return gatewayReply(gatewayParts("G1", ++calls > 1));
    });
    // The file path points back at the gateway fake, so the XML download is answered by the
    // /files/G1.xml route below.
    m_cloud.fakeGateway->route(gatewayApi + "getXml", gatewayReply(QJsonObject{
        {"xmlFilePaths", QJsonArray{m_cloud.gateway.baseUrl() + "/files/G1.xml"}}}));
    m_cloud.gateway.route("GET", "/files/G1.xml", FakeReply::text(gatewayXml, 200, "application/xml"));
    m_cloud.fakeGateway->route(gatewayApi + "packPart", gatewayReply(QJsonValue()));

    NetworkDataProxy source;
    const Loaded l = load(source, "G1");
    QVERIFY2(l.ok, qPrintable(source.m_ErrorMsg));
    QCOMPARE(l.parts.size(), 1);
    // Both values come from gatewayParts(): init() had set the suit count to 1 and the order id to
    // empty.
    QCOMPARE(g_orderSuitCount, 3);
    QCOMPARE(g_currentOrderId, QStringLiteral("GID-G1"));
    // Both fetches keep the line filter.
    const auto fetches = m_cloud.gateway.requests(gatewayApi + "getPart");
    QCOMPARE(fetches.size(), 2);
    for (const RecordedRequest &r : fetches)
        QCOMPARE(r.json().value("productionLineIds").toArray(), sentLines);

    auto pack = QSharedPointer<PackPartModel>::create();
    pack->packNo = "PK1";
    pack->packSeq = "7";
    pack->partIDs = QStringList{"G1-P1"};
    pack->partNums = QStringList{"1"};
    QVERIFY2(source.packParts({pack}), qPrintable(source.m_ErrorMsg));
    const QJsonObject body = m_cloud.gateway.requests(gatewayApi + "packPart").last().json();
    QCOMPARE(body.value("orderNo").toString(), QStringLiteral("G1"));
    const QJsonObject sent = body.value("packList").toArray().first().toObject();
    // A missing key also reads as an empty string here, so for two lines this check accepts a pack
    // with an empty line id or none at all.
    QCOMPARE(sent.value("productionLineId").toString(), lineInPack ? QStringLiteral("L1") : QString());
    QCOMPARE(sent.contains("productionLineCode"), lineInPack);
    // With one line the mark goes before the sequence: "A" and "7" give "A7". With two lines the
    // plain "7" is sent.
    QCOMPARE(sent.value("packageNumber").toString(), lineInPack ? QStringLiteral("A7") : QStringLiteral("7"));
}

// The project list setting is on but no line is chosen and the back end is 0. The 5 differs from
// the 1 of init(), so finding it afterwards means the load left the global alone.
void TestPartSource::suitCountKeptOutsideLineMode()
{
    g_orderSuitCount = 5;
    CommonConfig::instance()->setProjListConfig(true);
    NetworkDataProxy source;
    QVERIFY(load(source, "DEMO-0001").ok);
    QCOMPARE(g_orderSuitCount, 5);
}

// Before a load there is no order to ask for, so orderInfo() is empty and sends nothing. After it
// the first call asks the service and the second is answered without a new request.
void TestPartSource::orderInfoAsksOnce()
{
    NetworkDataProxy source;
    QCOMPARE(source.orderInfo().orderNo, QString());
    QCOMPARE(count("/api/torvik/getOrder"), 0);
    QVERIFY(load(source, "DEMO-0001").ok);
    QCOMPARE(source.orderInfo().orderName, QStringLiteral("演示订单"));
    QCOMPARE(source.orderInfo().orderNo, QStringLiteral("DEMO-0001"));
    QCOMPARE(count("/api/torvik/getOrder"), 1);
    QCOMPARE(m_cloud.platform.requests("/api/torvik/getOrder").first().json().value("orderNo").toString(),
             QStringLiteral("DEMO-0001"));
}

// The answer names the order "../x" although "1001" was asked for. Joined to temp/ unchanged, that
// would mean a folder x beside temp, which the last check looks for.
void TestPartSource::unsafeOrderNumber()
{
    m_cloud.platform.route("POST", "/api/torvik/getPart", platformReply(QJsonObject{
        {"partList", QJsonArray()}, {"orderInfo", QJsonObject{{"orderNo", "../x"}}}}));
    NetworkDataProxy source;
    // The number names a folder of its own inside temp/ (the fake has no such order to fetch).
    const Loaded l = load(source, "1001");
    QVERIFY(!l.ok);
    // The load goes on to the download with this number and fails there, not earlier.
    QCOMPARE(count("/api/torvik/getXml"), 1);
    QVERIFY(!QFileInfo::exists(Velmor::basePath("x")));
}

// A fault of -1 marks the gateway row, where failures() replaces the getPart route and sets no
// fault in the fake cloud.
void TestPartSource::failures_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text"); // what the error text starts with; empty: any text
    QTest::newRow("refusal") << 0 << int(FakeCloud::PackingFault::Refuse) << "订单已关闭";
    QTest::newRow("not JSON") << 0 << int(FakeCloud::PackingFault::NonJson) << "";
    QTest::newRow("stall") << 0 << int(FakeCloud::PackingFault::Stall) << "";
    // The fake works normally here; the refusal comes from the query "NOPE", which matches no
    // order or part.
    QTest::newRow("unknown code") << 0 << int(FakeCloud::PackingFault::None) << "未找到订单或部件：NOPE";
    QTest::newRow("whole line 18009500") << 3 << -1 << "18009500";
}

void TestPartSource::failures()
{
    QFETCH(int, backEnd);
    QFETCH(int, fault);
    QFETCH(QString, text);
    // Milliseconds, kept short so that the stalling row ends quickly.
    dbg::HttpUtil::setTimeoutsForTest(300, 300);
    dbg::ServiceProxy::instance()->setServiceType(backEnd);
    if (fault >= 0)
        m_cloud.cloud->setPackingFault(FakeCloud::PackingFault(fault), "订单已关闭");
    else
        m_cloud.fakeGateway->route(gatewayApi + "getPart", gatewayReply(18009500));
    NetworkDataProxy source;
    const Loaded l = load(source, "NOPE");
    QVERIFY(!l.ok);
    // Checked on its own because startsWith() with an empty expected text is true for any message,
    // even an empty one.
    QVERIFY(!source.m_ErrorMsg.isEmpty());
    QVERIFY2(source.m_ErrorMsg.startsWith(text), qPrintable(source.m_ErrorMsg));
    QVERIFY(!QFileInfo::exists(Velmor::basePath("temp/DEMO-0001")));
}

// Takes two packs through their life at the service: fetch codes, pack, swap the sequence, delete
// one, then check that refusals are passed on.
void TestPartSource::packOperations()
{
    NetworkDataProxy source;
    QVERIFY(load(source, "DEMO-0001").ok);
    QList<QSharedPointer<PackPartModel>> packs;
    for (int i = 1; i <= 2; ++i) {
        auto pack = QSharedPointer<PackPartModel>::create();
        // The fake hands out codes in call order, so the loop gives PK000001 to the first pack and
        // PK000002 to the second.
        pack->packNo = source.packBarCode("1", QString(), 1);
        pack->packSeq = QString::number(i);
        pack->packQty = 1;
        pack->partIDs = QStringList{QStringLiteral("DEMO-0001-P0%1").arg(i)};
        pack->partNums = QStringList{"1"};
        packs.append(pack);
    }
    QVERIFY2(source.packParts(packs), qPrintable(source.m_ErrorMsg));
    const QJsonArray sent = m_cloud.platform.requests("/api/torvik/packPart").last().json().value("packList").toArray();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).toObject().value("packNo").toString(), QStringLiteral("PK000001"));
    QCOMPARE(sent.at(1).toObject().value("partItems").toArray().at(0).toObject().value("partID").toString(),
             QStringLiteral("DEMO-0001-P02"));

    // This list is a copy from before the swap, so at(0) keeps meaning PK000001 in the steps below
    // even after the service reorders the packs.
    const QList<FakePack> stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.size(), 2);
    // Gives the second pack sequence 1 and the first sequence 2, after which the store lists
    // PK000002 first.
    QVERIFY(source.updatePackSeq({{stored.at(1).packID, 1}, {stored.at(0).packID, 2}}));
    QCOMPARE(m_cloud.platform.requests("/api/torvik/updatePackSeq").last().json().value("list").toArray().size(), 2);
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").first().packNo, QStringLiteral("PK000002"));

    QStringList ids{stored.at(0).packID};
    QVERIFY(source.deletePacks(ids));
    QCOMPARE(m_cloud.platform.requests("/api/torvik/packDelete").last().json().value("packIDs").toArray(),
             QJsonArray{stored.at(0).packID});
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 1);

    // Refusals keep the service's text.
    QVERIFY(!source.deletePacks(ids));
    QCOMPARE(source.m_ErrorMsg, QStringLiteral("包件不存在：%1").arg(ids.first()));
    // Set once and still in force for both calls below, so packing and resequencing are refused
    // with the same text.
    m_cloud.cloud->setPackingFault(FakeCloud::PackingFault::Refuse, "包件已入库");
    QVERIFY(!source.packParts(packs));
    QCOMPARE(source.m_ErrorMsg, QStringLiteral("包件已入库"));
    QVERIFY(!source.updatePackSeq({{stored.at(1).packID, 1}}));
    QCOMPARE(source.m_ErrorMsg, QStringLiteral("包件已入库"));
}

void TestPartSource::packBarCode_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("code") << QByteArray(R"({"success":true,"errorMessage":"","result":["PK9"]})") << "PK9" << "";
    // A refusal comes back through the return value with "error:" in front, while m_ErrorMsg holds
    // the bare text.
    QTest::newRow("refused") << QByteArray(R"({"success":false,"errorMessage":"条码已用完"})") << "error:条码已用完"
                             << "条码已用完";
    // Success with an empty list is still an error: the code stays empty and the source supplies
    // its own message.
    QTest::newRow("empty") << QByteArray(R"({"success":true,"errorMessage":"","result":[]})") << ""
                           << "服务未返回包条码";
}

void TestPartSource::packBarCode()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, code);
    QFETCH(QString, error);
    m_cloud.platform.route("POST", "/api/torvik/getPkgBarCode", FakeReply::json(answer));
    NetworkDataProxy source;
    QCOMPARE(source.packBarCode("1", QString(), 1), code);
    QCOMPARE(source.m_ErrorMsg, error);
    // The quantity is passed as the number 1 but must go out as a JSON string; toString() on a
    // JSON number would give an empty string.
    QCOMPARE(m_cloud.platform.requests("/api/torvik/getPkgBarCode").last().json().value("qty").toString(),
             QStringLiteral("1"));
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp; without it
// the meta-object code would be missing.
QTEST_MAIN(TestPartSource)
#include "tst_partsource.moc"
