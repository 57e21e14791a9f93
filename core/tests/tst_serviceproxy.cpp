// The back-end switch against the fake platform, order platform and gateway.
#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "OrderServiceManager.h"
#include "ServiceProxy.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "FileBytes.h"
#include "GatewaySetup.h"
#include "PlatformFake.h"
#include "PythonRun.h"

#include "common/SafePath.h"

#include <QDomDocument>
#include <QTest>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace velmor::test;
using Proxy = dbg::ServiceProxy;

namespace {

// Deriving from the service class gives setLogin access to its static session members, so a test
// can set up a login without sending a request to the fake platform.
struct Platform : dbg::BraskoServicesManeger
{
    static void setLogin(const QString &ticket, const QString &account)
    {
        // Both members are static, so the values hold for the whole process and outlive each
        // replacement of m_proxy in init().
        m_UserTicket = ticket;
        m_UserAccount = account;
    }
};

enum Service { PlatformService, OrderService, GatewayService };

// The three prefixes end in a slash, so a test appends the bare operation name: platformApi +
// "packDelete" gives "/api/torvik/packDelete". The differing prefixes let the routing test tell
// which back end's address was used.
const QString platformApi = QStringLiteral("/api/torvik/");
const QString orderApi = QStringLiteral("/api/kavu/torvik/");
const QString gatewayApi = QStringLiteral("/nivexa-webapi/api/torvik/");

// Builds the smallest filled pack: one piece with one part. partIDs and partNums are parallel
// lists, so an entry added to one needs its partner in the other.
QSharedPointer<PackPartModel> pack()
{
    auto p = QSharedPointer<PackPartModel>::create();
    p->packNo = QStringLiteral("P1");
    p->packQty = 1;
    p->packSeq = QStringLiteral("1");
    p->partIDs = QStringList{QStringLiteral("a")};
    p->partNums = QStringList{QStringLiteral("1")};
    return p;
}

// The order platform names its error member per operation: a refusal carries both.
FakeReply refusal(const QString &text)
{
    // The same text goes under both member names, so one helper serves operations that read either
    // "msg" or "errorMessage".
    return FakeReply::json(QJsonObject{{"success", false}, {"msg", text}, {"errorMessage", text}});
}

// One forwarder call with what it should send; true when the call succeeded.
using Forward = std::function<bool(Proxy &)>;
using ChangeMap = QMap<QString, bool>;

// python3's json reads the file; the parsed document comes back compact.
QJsonDocument pythonJson(const QString &path)
{
    QByteArray out;
    runPython({QStringLiteral("-c"),
               QStringLiteral("import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))))"), path},
              QByteArray(), &out);
    // QJsonObject keeps its keys sorted, so the order of members in the file does not matter to a
    // comparison, while the order of array entries does. Expected texts must therefore list their
    // members alphabetically, as "orderNo" before "xmlInfo".
    return QJsonDocument::fromJson(out);
}

} // namespace

// The routing and errorTexts tables store Forward values in test data columns, which need a
// registered metatype. The macro specialises a Qt template and so stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Forward)

class TestServiceProxy : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slots in the order declared here and runs this one once, before the tests.
    // Routes set on the fakes stay for the tests after it, so a test that replaces a shared answer
    // has to put a good one back.
    void initTestCase();
    // Runs before each test function and again before each of its data rows, so rows do not see
    // one another's requests or error text.
    void init();
    void cleanup();
    void routing_data();
    void routing();
    void errorTexts_data();
    void errorTexts();
    void orderListRows();
    void orderListErrorText();
    void gatewayPartWithCode();
    void xmlFailures_data();
    void xmlFailures();
    void xmlPlatform();
    void xmlOrderPlatformKeepsGoodFile();
    void gatewayFailureKeepsTheOlderFiles_data();
    void gatewayFailureKeepsTheOlderFiles();
    void webPageRefused_data();
    void webPageRefused();
    void regrouping_data();
    void regrouping();
    void partIdsToThirdLevel();
    void changeCheck_data();
    void changeCheck();
    void damagedCacheRebuilt();
    void redownloadedOrderUnchanged();
    void changeCheckRouting();
    void oneInstance();

private:
    // Counts requests to the three back ends; downloads from m_files are left out.
    int requestCount() const;
    // Stands in for the back end of type 0. It also answers the call for the base address of
    // stored files.
    FakeHttpService m_platform;
    // The raw HTTP side of the gateway: tests read recorded requests here, but set answers through
    // m_gateway, which is built on top of it.
    FakeHttpService m_gatewayService;
    // The raw HTTP side of the order platform, paired with m_order in the same way.
    FakeHttpService m_orderService;
    // Serves the order files themselves. It is kept apart from the back ends so that a test can
    // stall, cut or replace a download while the call that lists the files still succeeds.
    FakeHttpService m_files;
    // Holds the RSA key files for the whole run; the directory is deleted together with the test
    // object.
    QTemporaryDir m_keyDir;
    TestRsaKey m_key;
    // Declared after the services, so both gateway objects are destroyed before the services they
    // were built on.
    QScopedPointer<FakeGateway> m_gateway;
    QScopedPointer<FakeGateway> m_order;
    // The object under test, replaced with a fresh one before each test and row.
    Proxy m_proxy;
};

// A failed check here ends the whole run, since Qt Test does not go on to the tests when
// initTestCase fails. The order matters: listen first, because the base addresses are needed for
// the settings, then install the key, then store the settings, then log in.
void TestServiceProxy::initTestCase()
{
    QVERIFY(m_platform.listen());
    QVERIFY(m_gatewayService.listen());
    QVERIFY(m_orderService.listen());
    QVERIFY(m_files.listen());
    QVERIFY2(installTestRsaKey(m_keyDir.path(), m_key), qPrintable(m_key.error));
    m_gateway.reset(newFakeGateway(m_gatewayService, m_key));
    m_order.reset(newFakeGateway(m_orderService, m_key));
    // Both fakes know both accounts, although the logins below use "mes01" for the gateway and
    // "order01" for the order platform.
    for (FakeGateway *g : {m_gateway.data(), m_order.data()}) {
        g->addAccount("mes01", "pw", "GTK");
        g->addAccount("order01", "pw", "OTK");
    }
    auto settings = SettingManager::getSetting();
    // The addresses are stored before the logins so that the managers reach the local fakes.
    // "OmsUrl" and "MachineUrl" both point to the same fake platform.
    QVERIFY(settings->setValue("Login", "OmsUrl", m_platform.baseUrl()));
    QVERIFY(settings->setValue("Login", "MachineUrl", m_platform.baseUrl()));
    QVERIFY(settings->setValue("Login", "GatewayUrl", m_gatewayService.baseUrl()));
    QVERIFY(settings->setValue("Login", "AccessConfigUrl", m_orderService.baseUrl()));
    // The login requests do not disturb the later counts, because init() clears the recorded
    // requests before each test.
    QVERIFY2(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw"), qPrintable(dbg::KeltraServiceManager::getErrorMsg()));
    QString error;
    QVERIFY2(dbg::OrderServiceManager::instance()->Login("order01", "pw", "", "", "", error), qPrintable(error));
    // The account set here is also the one the gateway must receive: the routing rows expect
    // "operateUserCode" to be "acc01" although the gateway login used "mes01".
    Platform::setLogin("TK", "acc01");

    const QStringList operations{"packPart", "packDelete", "packDelivery", "packStore", "updatePackSeq",
                                 "getPackList", "getPart", "getPkgBarCode"};
    // Gives each of these operations one good answer on all three back ends, so a call succeeds
    // wherever it is sent and the routing test must look at the recorded requests to tell the
    // targets apart.
    for (const QString &op : operations) {
        // The bar code call reports success by returning a list that is not empty, so its answer
        // needs at least one code. For the others an empty object is enough.
        const QJsonValue result = op == "getPkgBarCode" ? QJsonValue(QJsonArray{"PK-1"}) : QJsonValue(QJsonObject());
        m_platform.route("POST", platformApi + op, platformReply(result));
        m_order->route(orderApi + op, gatewayReply(result));
        m_gateway->route(gatewayApi + op, gatewayReply(result));
    }
    // The order list is the operation whose name differs: the platform calls it "getOrder" and
    // puts its rows under "data", while the other two answer to "pageOrder".
    m_platform.route("POST", platformApi + "getOrder", platformReply(QJsonObject{{"total", 0}, {"data", QJsonArray()}}));
    m_order->route(orderApi + "pageOrder", gatewayReply(QJsonObject{{"total", 0}, {"records", QJsonArray()}}));
    m_gateway->route(gatewayApi + "pageOrder", gatewayReply(QJsonObject{{"total", 0}, {"records", QJsonArray()}}));
}

// Clears what the fakes recorded but leaves their routes in place, so the answers given in
// initTestCase() still serve.
void TestServiceProxy::init()
{
    for (FakeHttpService *s : {&m_platform, &m_gatewayService, &m_orderService, &m_files})
        s->clearRequests();
    // A new object drops both the service type and the last error text, which would otherwise
    // carry over to the next row.
    m_proxy = Proxy();
}

void TestServiceProxy::cleanup()
{
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
}

// Because m_files is left out, an order download that fetches one list and two files counts as 1.
// The xmlFailures rows rely on this in their "sent" column.
int TestServiceProxy::requestCount() const
{
    return m_platform.requests().size() + m_gatewayService.requests().size() + m_orderService.requests().size();
}

// Crosses ten calls with the types 0 to 4, giving 50 rows. The members in the last column are
// checked just for the types that go to the gateway.
void TestServiceProxy::routing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Forward>("forward");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QJsonObject>("gatewayMembers"); // what the gateway must receive besides

    // These receive the results of getPackList and getPart. They are static because the stored
    // lambdas run after this function has returned, when ordinary locals would be gone; static
    // locals also need no capture.
    static QList<QSharedPointer<PackModel>> packs;
    static QList<QSharedPointer<PartModel>> parts;
    static QSharedPointer<OrderModel> order;
    // Each entry holds the row name, the operation in the request path, the call and the expected
    // members. The two bar code entries pin the conversion of the quantity text: "3" must arrive
    // as the number 3, and "x", which is no number, as 0.
    const QList<std::tuple<QString, QString, Forward, QJsonObject>> calls{
        {"packPart", "packPart", Forward([](Proxy &p) {
             // This local list is the input of the call and hides the static list of the same
             // name, which holds output and has another element type.
             QList<QSharedPointer<PackPartModel>> packs;
             packs.append(pack());
             return p.packPart(packs, "D1");
         }),
         QJsonObject{{"orderNo", "D1"}, {"operateUserCode", "acc01"}}},
        {"packDelete", "packDelete", Forward([](Proxy &p) { return p.packDelete({"K1"}); }),
         QJsonObject{{"operateUserCode", "acc01"}}},
        {"packDelivery", "packDelivery",
         Forward([](Proxy &p) { return p.packDelivery("DL1", "2024-05-02 10:00:00", {"K1"}); }),
         QJsonObject{{"deliveryNo", "DL1"}, {"deliveryDate", "2024-05-02 10:00:00"}, {"operateUserCode", "acc01"}}},
        {"packStore", "packStore", Forward([](Proxy &p) {
             // One default-made row is enough, as the test looks at where the call goes and which
             // user code it carries, not at the row's contents.
             QList<QSharedPointer<PackStoreModel>> rows;
             rows.append(QSharedPointer<PackStoreModel>::create());
             return p.packStore(rows);
         }),
         QJsonObject{{"operateUserCode", "acc01"}}},
        {"updatePackSeq", "updatePackSeq", Forward([](Proxy &p) { return p.updatePackSeq({{"K1", 2}}); }),
         QJsonObject{{"operateUserCode", "acc01"}}},
        {"getPackList", "getPackList", Forward([](Proxy &p) { return p.getPackList("D1", {}, packs, order); }),
         QJsonObject()},
        {"getPart", "getPart", Forward([](Proxy &p) { return p.getPart("D1", parts, packs, order); }), QJsonObject()},
        {"getPkgBarCode", "getPkgBarCode", Forward([](Proxy &p) { return !p.getPkgBarCode("3", "F9", 4).isEmpty(); }),
         QJsonObject{{"qty", 3}, {"factoryOrderId", "F9"}, {"packSeq", 4}}},
        {"getPkgBarCode, quantity not a number", "getPkgBarCode",
         Forward([](Proxy &p) { return !p.getPkgBarCode("x", "", 1).isEmpty(); }), QJsonObject{{"qty", 0}}},
        {"order list", "pageOrder", Forward([](Proxy &p) {
             // Starting at -1 makes the result meaningful: total reaches 0 only when the call has
             // written it, so a call that leaves it alone counts as failed.
             int total = -1;
             p.getTorvikProduceOrderList2(total, 1, 20, QDate(2024, 5, 1), QDate(2024, 5, 2), 0, "", {});
             return total == 0;
         }),
         QJsonObject{{"currentPage", 1}, {"pageSize", 20}}},
    };
    // Type 4 is included on purpose: these calls go to the gateway for it, while getXml refuses
    // the same type without sending anything.
    for (int type = 0; type <= 4; ++type)
        for (const auto &c : calls)
            QTest::newRow(qPrintable(QStringLiteral("type %1: %2").arg(type).arg(std::get<0>(c))))
                << type << std::get<2>(c) << std::get<1>(c) << std::get<3>(c);
}

// The call must succeed, and the recorded request must then be found at the one back end that
// belongs to the type: 0 is the platform, 1 the order platform and 2, 3 and 4 the gateway.
void TestServiceProxy::routing()
{
    QFETCH(int, type);
    QFETCH(Forward, forward);
    QFETCH(QString, operation);
    QFETCH(QJsonObject, gatewayMembers);
    m_proxy.setServiceType(type);
    QVERIFY2(forward(m_proxy), qPrintable(m_proxy.getErrorMsg()));
    // Exactly one request over all three back ends rules out a call that is sent twice or to a
    // second back end as well.
    QCOMPARE(requestCount(), 1);
    if (type == 0) {
        // Rows carry the name "pageOrder", which the platform knows as "getOrder"; the other names
        // are the same on both sides.
        const QString path = platformApi + (operation == "pageOrder" ? QStringLiteral("getOrder") : operation);
        QCOMPARE(m_platform.requests(path).size(), 1);
        // A request to the platform must also carry a filled "VelmorMes" header.
        QCOMPARE(m_platform.lastRequest().header("VelmorMes").isEmpty(), false);
    } else if (type == 1) {
        QCOMPARE(m_orderService.requests(orderApi + operation).size(), 1);
    } else {
        const auto requests = m_gatewayService.requests(gatewayApi + operation);
        QCOMPARE(requests.size(), 1);
        const QJsonObject body = requests.first().json();
        // Just the members named in the row are compared, so the body may hold more. The
        // contains() check comes first so that a member left out is reported by its name.
        for (auto it = gatewayMembers.begin(); it != gatewayMembers.end(); ++it) {
            QVERIFY2(body.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(body.value(it.key()), it.value()); // also the type: a number stays a number
        }
    }
}

// The rows take one call that returns bool and one that returns a list, because both must clear
// the error text on success and fill it on failure.
void TestServiceProxy::errorTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Forward>("forward");
    const Forward del([](Proxy &p) { return p.packDelete({"K1"}); });
    // A list has no success flag, so an empty one counts as the failure here.
    const Forward code([](Proxy &p) { return !p.getPkgBarCode("1", "", 1).isEmpty(); });
    QTest::newRow("platform packDelete") << 0 << platformApi + "packDelete" << del;
    QTest::newRow("order platform packDelete") << 1 << orderApi + "packDelete" << del;
    QTest::newRow("gateway packDelete") << 2 << gatewayApi + "packDelete" << del;
    QTest::newRow("order platform bar code") << 1 << orderApi + "getPkgBarCode" << code;
    QTest::newRow("gateway bar code") << 3 << gatewayApi + "getPkgBarCode" << code;
}

// Follows the error text through three states: left by an older failure, cleared by a success,
// then filled with the refusal's own text.
void TestServiceProxy::errorTexts()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(Forward, forward);
    m_proxy.setServiceType(type);
    // An older failure's text first.
    m_proxy.setServiceType(9);
    // Type 9 has no download, so getXml fails without any back end and leaves a text to be
    // cleared.
    QVERIFY(!m_proxy.getXml("D1", false, Velmor::basePath("temp/x")));
    const QString older = m_proxy.getErrorMsg();
    QVERIFY(!older.isEmpty());
    // Changing the type does not have to clear the text; it is the successful call after this that
    // must do so.
    m_proxy.setServiceType(type);

    // Success clears the older text.
    QVERIFY(forward(m_proxy));
    QVERIFY(m_proxy.getErrorMsg().isEmpty());

    // Failure: the back end's own text.
    const auto refuse = [&](const QString &text) {
        // Each back end wraps a refusal in its own form, so the type picks both the fake and the
        // helper. Types 2 and 3 share the gateway branch.
        if (type == 0)
            m_platform.route("POST", path, platformRefusal(text));
        else if (type == 1)
            m_order->route(path, refusal(text));
        else
            m_gateway->route(path, gatewayRefusal(text));
    };
    // The path makes the text differ from row to row, so a text left from elsewhere cannot pass
    // the comparison.
    refuse("拒绝：" + path);
    QVERIFY(!forward(m_proxy));
    QCOMPARE(m_proxy.getErrorMsg(), "拒绝：" + path);

    // Restore the route's good answer for later tests.
    const QString op = path.section('/', -1);
    // The last path section is the operation, "packDelete" for "/api/torvik/packDelete", and the
    // answers follow the same rule as in initTestCase().
    const QJsonValue result = op == "getPkgBarCode" ? QJsonValue(QJsonArray{"PK-1"}) : QJsonValue(QJsonObject());
    if (type == 0)
        m_platform.route("POST", path, platformReply(result));
    else if (type == 1)
        m_order->route(path, gatewayReply(result));
    else
        m_gateway->route(path, gatewayReply(result));
}

// Reads one gateway row twice, once straight from the gateway manager and once through the proxy,
// so the proxy's conversion can be checked against the manager's result.
void TestServiceProxy::orderListRows()
{
    // The MES rows become common order rows; the total comes through unchanged.
    m_gateway->route(gatewayApi + "pageOrder", gatewayReply(QJsonObject{{"total", "41"}, {"orderList", QJsonArray{QJsonObject{
        {"orderName", "王宅"}, {"orderCode", "MES-1"}, {"batchNo", "B7"}, {"orderRoomName", "厨房"},
        {"diyOrderNo", "DIY-1"}, {"saleBillNo", "S-1"}, {"customerName", "王先生"}, {"customerPhone", "138"},
        {"customerAddr", "上海"}, {"receiverName", "李女士"}, {"receiverPhone", "139"}, {"breakUserName", "拆单员"},
        {"shopOrderSubmitTime", "2024-05-02 10:00:00"}, {"orderState", "生产中"}}}}}));
    int mesTotal = 0;
    // This direct reading supplies the submit time to compare with, so the test does not depend on
    // the time zone of the machine it runs on.
    const auto records = dbg::KeltraServiceManager::getMesOrderPageList(mesTotal, QDate(2024, 5, 1), QDate(2024, 5, 2), 1, 20, 0, "", {});
    QCOMPARE(records.size(), 1);
    m_proxy.setServiceType(2);
    int total = 0;
    const QList<dbg::QuentaOrderInfo> rows =
        m_proxy.getTorvikProduceOrderList2(total, 1, 20, QDate(2024, 5, 1), QDate(2024, 5, 2), 0, "", {});
    // The total was sent as the text "41" and must come out as a number. It need not match the
    // rows on the page, of which there is one.
    QCOMPARE(total, 41);
    QCOMPARE(rows.size(), 1);
    const dbg::QuentaOrderInfo &r = rows.first();
    QCOMPARE(r.orderName, QStringLiteral("王宅"));
    QCOMPARE(r.orderNo, QStringLiteral("MES-1"));
    QCOMPARE(r.batchNo, QStringLiteral("B7"));
    QCOMPARE(r.roomName, QStringLiteral("厨房"));
    QCOMPARE(r.diyOrderNo, QStringLiteral("DIY-1"));
    QCOMPARE(r.saleBillNo, QStringLiteral("S-1"));
    QCOMPARE(r.customerName, QStringLiteral("王先生"));
    QCOMPARE(r.customerPhone, QStringLiteral("138"));
    QCOMPARE(r.customerAddr, QStringLiteral("上海"));
    // The gateway's receiver fields become the consignee fields of the common row, while the
    // customer fields keep their names.
    QCOMPARE(r.consigneeName, QStringLiteral("李女士"));
    QCOMPARE(r.consigneePhone, QStringLiteral("139"));
    QCOMPARE(r.breakUserName, QStringLiteral("拆单员"));
    QCOMPARE(r.submitDate, records.first().shopOrderSubmitTime); // already in local time
    QVERIFY(!r.submitDate.isEmpty());
    // The gateway sends its order state as text, so it goes to orderStateText. The numeric
    // orderState and orderRoom have no source in such a row and stay 0.
    QCOMPARE(r.orderStateText, QStringLiteral("生产中"));
    QCOMPARE(r.orderState, 0);
    QCOMPARE(r.orderRoom, 0);
    QVERIFY(r.consigneeAddr.isEmpty());
    // Puts back an empty page for the tests that follow.
    m_gateway->route(gatewayApi + "pageOrder", gatewayReply(QJsonObject{{"total", 0}, {"records", QJsonArray()}}));
}

// The three steps build on one another: each starts with the text the step before it left, so
// their order matters.
void TestServiceProxy::orderListErrorText()
{
    // The order list never clears the text first; an empty page takes the back end's text,
    // even an empty one.
    m_proxy.setServiceType(9);
    // Leaves a known text behind through a type that cannot download.
    QVERIFY(!m_proxy.getXml("D1", false, Velmor::basePath("temp/x")));
    const QString older = m_proxy.getErrorMsg();
    m_proxy.setServiceType(2);
    // Returns the number of rows on the page; the total is of no interest here.
    const auto page = [this] {
        int total = 0;
        return m_proxy.getTorvikProduceOrderList2(total, 1, 20, QDate(2024, 5, 1), QDate(2024, 5, 2), 0, "", {}).size();
    };
    // A page with a row leaves the older text standing, so a filled text after this call does not
    // mean that the call failed.
    m_gateway->route(gatewayApi + "pageOrder", gatewayReply(QJsonObject{{"total", "1"}, {"orderList", QJsonArray{QJsonObject{{"orderCode", "M1"}}}}}));
    QCOMPARE(page(), 1);
    QCOMPARE(m_proxy.getErrorMsg(), older);
    // A refusal gives an empty page, and its text replaces the older one.
    m_gateway->route(gatewayApi + "pageOrder", gatewayRefusal("查询失败"));
    QCOMPARE(page(), 0);
    QCOMPARE(m_proxy.getErrorMsg(), QStringLiteral("查询失败"));
    // A good but empty answer has no text of its own, so the refusal's text must give way to an
    // empty string.
    m_gateway->route(gatewayApi + "pageOrder", gatewayReply(QJsonObject{{"total", "0"}, {"orderList", QJsonArray()}}));
    QCOMPARE(page(), 0);
    QCOMPARE(m_proxy.getErrorMsg(), QString());
}

// A bare number where an object is expected makes getPart fail although the reply itself reports
// success. The number in decimal digits becomes the error text, so 18009500 is read back as
// "18009500".
void TestServiceProxy::gatewayPartWithCode()
{
    // The whole-line service answers "parts not made yet" with a code instead of the lists.
    m_gateway->route(gatewayApi + "getPart", gatewayReply(18009500));
    m_proxy.setServiceType(3);
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(!m_proxy.getPart("D1", parts, packs, order));
    QCOMPARE(m_proxy.getErrorMsg(), QStringLiteral("18009500"));
    // Puts the good answer back for later calls of getPart.
    m_gateway->route(gatewayApi + "getPart", gatewayReply(QJsonObject()));
}

// "sent" counts back-end requests without the file download, so it is 1 even where a file was
// tried. An "%1" in the error text stands for the target folder, while the one in the reply body
// stands for the port of the file service.
void TestServiceProxy::xmlFailures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<FakeReply>("listReply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("sent");
    // The port is filled in by the test itself, which knows the file service's address.
    const QString stalled = "http://127.0.0.1:%1/stall.xml";
    // An empty address is reported as such, before any download is tried.
    QTest::newRow("order platform, empty address") << 1 << "K1" << gatewayReply(QJsonObject{{"xmlOssKey", ""}})
                                                   << QStringLiteral("订单 K1 下载xml出错：未返回文件地址！") << 1;
    QTest::newRow("order platform, refused") << 1 << "K2" << refusal("无此订单")
                                             << QStringLiteral("订单 K2 下载xml出错：无此订单！") << 1;
    // The list call succeeds and the file server then stays silent, so the failure comes from the
    // download and names the target path.
    QTest::newRow("order platform, silent file") << 1 << "K3" << gatewayReply(QJsonObject{{"xmlOssKey", stalled}})
                                                 << QStringLiteral("请检查路径是否有特殊字符，%1/K3.xml") << 1;
    // An order number that is no file name is stored under its name by the one order rule.
    QTest::newRow("order platform, ../x") << 1 << "../x" << gatewayReply(QJsonObject{{"xmlOssKey", stalled}})
                                          << QStringLiteral("请检查路径是否有特殊字符，%1/") + velmor::orderPathName("../x")
                                                 + QStringLiteral(".xml")
                                          << 1;
    // An address that is not HTTP ends in the same message as a failed download, and nothing is
    // stored.
    QTest::newRow("order platform, file address") << 1 << "K4" << gatewayReply(QJsonObject{{"xmlOssKey", "file:///etc/passwd"}})
                                                  << QStringLiteral("请检查路径是否有特殊字符，%1/K4.xml") << 1;
    QTest::newRow("gateway, empty list") << 2 << "G1" << gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray()}})
                                         << QStringLiteral("订单 G1 所属的XML文件路径不存在！") << 1;
    // The gateway can list several files for an order, so their names carry a number from 1: order
    // G2 gives "G2-1.xml". The order platform has one file and uses "K3.xml" without a number.
    QTest::newRow("gateway, silent file") << 3 << "G2" << gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{stalled}}})
                                          << QStringLiteral("请检查路径是否有特殊字符，%1/G2-1.xml") << 1;
    QTest::newRow("gateway, ../x") << 2 << "../x" << gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{stalled}}})
                                   << QStringLiteral("请检查路径是否有特殊字符，%1/") + velmor::orderPathName("../x")
                                          + QStringLiteral("-1.xml")
                                   << 1;
    // The type is refused before anything is sent, hence the 0. The list reply is not used for
    // this row.
    QTest::newRow("type outside 0 to 3") << 4 << "D1" << FakeReply() << QStringLiteral("不支持的后台类型：4，无法下载订单 D1") << 0;
}

// Runs one failing download per row and checks three things: the exact error text, the number of
// requests and that the target folder holds no file afterwards.
void TestServiceProxy::xmlFailures()
{
    QFETCH(int, type);
    QFETCH(QString, orderNo);
    QFETCH(FakeReply, listReply);
    QFETCH(QString, error);
    QFETCH(int, sent);
    m_files.route("GET", "/stall.xml", FakeReply::stall());
    const QString file = m_files.baseUrl().section(':', -1);
    // Replies without an "%1" pass through unchanged, so the step needs no condition.
    listReply.body.replace("%1", file.toUtf8());
    if (type == 1)
        m_order->route(orderApi + "getXmlOssKey", listReply);
    else if (type != 4)
        m_gateway->route(gatewayApi + "getXml", listReply);
    // Each row gets a folder of its own. A slash in the row name makes it a nested one: "gateway,
    // ../x" becomes "gateway_../x", so the parent also belongs to that row alone and can be
    // searched for stray files.
    const QString folder = Velmor::basePath("temp/xml/" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
    m_proxy.setServiceType(type);
    // Silence for 3000 ms is the download's limit; the stalled route waits that long once per row.
    QVERIFY(!m_proxy.getXml(orderNo, true, folder));
    // The message shows the path in its normalised form, so the folder is cleaned first. arg() is
    // used just for texts with a placeholder, as it prints a warning for others.
    QCOMPARE(m_proxy.getErrorMsg(), error.contains("%1") ? error.arg(QDir::cleanPath(folder)) : error);
    QCOMPARE(requestCount(), sent);
    // Nothing under a final name, and no temp file left.
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Used raw, "../x" would put the file one level up, as "gateway_../x.xml" beside the folder
    // "gateway_../x". The parent is therefore searched for XML files too.
    if (orderNo == "../x") // nothing beside the folder
        QVERIFY(QDir(folder + "/..").entryList({"*.xml"}, QDir::Files | QDir::Hidden).isEmpty());
    // With an empty file list there is nothing to store, so the folder must not be there either.
    if (type == 2 && orderNo == "G1")
        QVERIFY(!QDir(folder).exists());
    if (type == 1)
        QVERIFY(m_orderService.requests(orderApi + "getXmlOssKey").size() == sent);
}

// First a refusal, then a good download into the same folder, which must be created anew because
// the refusal removed it.
void TestServiceProxy::xmlPlatform()
{
    m_proxy.setServiceType(0);
    const QString folder = Velmor::basePath("temp/xml/platform");
    // The folder is made beforehand, so that the check below shows a removal and not merely a
    // folder that was never created.
    QVERIFY(QDir().mkpath(folder));
    m_platform.route("POST", platformApi + "getXml", platformRefusal("订单不存在"));
    QVERIFY(!m_proxy.getXml("D9", true, folder));
    QCOMPARE(m_proxy.getErrorMsg(), QStringLiteral("订单不存在"));
    QVERIFY(!QDir(folder).exists()); // the empty folder is removed

    // Type 0 puts the file address together from two answers: this base and the key of the file.
    // Here base + "/oss" and "k/a.xml" give "/oss/k/a.xml".
    m_platform.route("POST", "/api/login/getOssCdnUrl", platformReply(m_files.baseUrl() + "/oss"));
    m_platform.route("POST", platformApi + "getXml",
                     platformReply(QJsonArray{QJsonObject{{"fileName", "a.xml"}, {"fileOssKey", "k/a.xml"}}}));
    m_files.route("GET", "/oss/k/a.xml", FakeReply::text("<Root><Cabinet/></Root>", 200, "application/xml"));
    QVERIFY2(m_proxy.getXml("D9", true, folder), qPrintable(m_proxy.getErrorMsg()));
    // The file is stored under the name from the list, "a.xml", and not under the order number D9.
    QCOMPARE(readFile(folder + "/a.xml"), QByteArray("<Root><Cabinet/></Root>"));
    // The platform client records no keys for the switch.
    QVERIFY(m_platform.requests(platformApi + "getProduceFileList").isEmpty());
}

// Downloads an order once, then lets the second download break off, and expects the folder to look
// as it did after the first.
void TestServiceProxy::xmlOrderPlatformKeepsGoodFile()
{
    m_proxy.setServiceType(1);
    const QString folder = Velmor::basePath("temp/xml/kept");
    const QByteArray good = "<Root><Cabinet/></Root>";
    m_order->route(orderApi + "getXmlOssKey", gatewayReply(QJsonObject{{"xmlOssKey", m_files.baseUrl() + "/K5.xml"}}));
    // A download with true as its second argument also records the order's file keys, so this list
    // must have an answer or the recording logs a warning.
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray{QJsonObject{{"orderNo", "K5"}, {"fileOssKey", "k5"}}}));
    m_files.route("GET", "/K5.xml", FakeReply::text(good, 200, "application/xml"));
    QVERIFY2(m_proxy.getXml("K5", true, folder), qPrintable(m_proxy.getErrorMsg()));
    QCOMPARE(readFile(folder + "/K5.xml"), good); // used as downloaded
    // The second argument of getXml reaches the order platform as "isDownload", as a JSON boolean.
    QCOMPARE(m_orderService.requests(orderApi + "getXmlOssKey").first().json().value("isDownload"), QJsonValue(true));

    // A later download whose connection is cut leaves the good file.
    m_files.route("GET", "/K5.xml", FakeReply::cut());
    // The file being replaced already exists, so this shows that the new bytes do not go straight
    // into it.
    QVERIFY(!m_proxy.getXml("K5", false, folder));
    QCOMPARE(readFile(folder + "/K5.xml"), good);
    // Hidden files are listed as well, so a leftover partial file would show up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"K5.xml"});
}

// Both rows let the first file succeed and spoil the second, once in transport and once in
// content.
void TestServiceProxy::gatewayFailureKeepsTheOlderFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("second download cut") << "cut";
    QTest::newRow("second file not XML") << "notxml";
}

// An order of two files is replaced whole or not at all.
void TestServiceProxy::gatewayFailureKeepsTheOlderFiles()
{
    QFETCH(QString, failure);
    const QString folder = Velmor::basePath("temp/xml/two-" + failure);
    // The position in this list decides the file name: t1.xml becomes "T2-1.xml" and t2.xml
    // becomes "T2-2.xml".
    m_gateway->route(gatewayApi + "getXml", gatewayReply(QJsonObject{
        {"xmlFilePaths", QJsonArray{m_files.baseUrl() + "/t1.xml", m_files.baseUrl() + "/t2.xml"}}}));
    m_files.route("GET", "/t1.xml", FakeReply::text("<Root><Cabinet Id=\"A\"/></Root>", 200, "application/xml"));
    m_files.route("GET", "/t2.xml", FakeReply::text("<Root><Cabinet Id=\"B\"/></Root>", 200, "application/xml"));
    m_proxy.setServiceType(2);
    QVERIFY2(m_proxy.getXml("T2", false, folder), qPrintable(m_proxy.getErrorMsg()));
    // The stored bytes are kept for the comparison, because the stored files are written anew and
    // need not equal what was served.
    const QByteArray first = readFile(folder + "/T2-1.xml");
    const QByteArray second = readFile(folder + "/T2-2.xml");
    QVERIFY(first.contains("Id=\"A\"") && second.contains("Id=\"B\""));

    // The first file now has new, valid content. Storing it as soon as it arrives would leave
    // "NEW" next to the old second file, which is the mixture this test rules out.
    m_files.route("GET", "/t1.xml", FakeReply::text("<Root><Cabinet Id=\"NEW\"/></Root>", 200, "application/xml"));
    // "cut" breaks the connection, while the other row ends normally with status 200 but with XML
    // that stops inside a tag, so just parsing can find it.
    m_files.route("GET", "/t2.xml", failure == "cut" ? FakeReply::cut() : FakeReply::text("<Root><Cab", 200, "application/xml"));
    QVERIFY(!m_proxy.getXml("T2", false, folder));
    QCOMPARE(readFile(folder + "/T2-1.xml"), first);
    QCOMPARE(readFile(folder + "/T2-2.xml"), second);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"T2-1.xml", "T2-2.xml"}));
}

// The name depends on the back end: the platform dictates it in its list, the order platform uses
// the order number, and types 2 and 3 add "-1".
void TestServiceProxy::webPageRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("file"); // the name the order's file takes
    QTest::newRow("platform") << 0 << "W0" << "W0-a.xml";
    QTest::newRow("order platform") << 1 << "W1" << "W1.xml";
    QTest::newRow("MES gateway") << 2 << "W2" << "W2-1.xml";
    QTest::newRow("whole line") << 3 << "W3" << "W3-1.xml";
}

// A proxy's error page served with 200 in place of an order file: every back end refuses it
// before anything reads or regroups it, naming the file, and the order's good file stays.
void TestServiceProxy::webPageRefused()
{
    QFETCH(int, type);
    QFETCH(QString, orderNo);
    QFETCH(QString, file);
    const QString folder = Velmor::basePath("temp/xml/page-" + orderNo);
    // One key serves all types: type 0 sends it with a separate base address, the others send the
    // complete URL. All lead to the same route, such as "/oss/w/W1.xml".
    const QString key = "w/" + orderNo + ".xml";
    const QString url = m_files.baseUrl() + "/oss/" + key;
    // Only the way to the file differs here, so the checks after the switch hold for each type
    // alike.
    switch (type) {
    case 0:
        m_platform.route("POST", "/api/login/getOssCdnUrl", platformReply(m_files.baseUrl() + "/oss"));
        m_platform.route("POST", platformApi + "getXml",
                         platformReply(QJsonArray{QJsonObject{{"fileName", file}, {"fileOssKey", key}}}));
        break;
    case 1:
        m_order->route(orderApi + "getXmlOssKey", gatewayReply(QJsonObject{{"xmlOssKey", url}}));
        m_order->route(orderApi + "getProduceFileList",
                       gatewayReply(QJsonArray{QJsonObject{{"orderNo", orderNo}, {"fileOssKey", key}}}));
        break;
    default:
        m_gateway->route(gatewayApi + "getXml", gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{url}}}));
        break;
    }
    // A good download comes first, so there is an older file for the refused pages to endanger.
    m_files.route("GET", "/oss/" + key, FakeReply::text("<Root><Cabinet Id=\"A\"/></Root>", 200, "application/xml"));
    m_proxy.setServiceType(type);
    QVERIFY2(m_proxy.getXml(orderNo, false, folder), qPrintable(m_proxy.getErrorMsg()));
    const QByteArray good = readFile(folder + "/" + file);
    QVERIFY(good.contains("Cabinet"));

    m_files.route("GET", "/oss/" + key, FakeReply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html"));
    QVERIFY(!m_proxy.getXml(orderNo, false, folder));
    QCOMPARE(m_proxy.getErrorMsg(), QStringLiteral("文件[%1]是网页，不是订单XML").arg(file));
    QCOMPARE(readFile(folder + "/" + file), good);
    // Directories are listed too, so a leftover temporary folder would also fail the test.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});

    // Other well-formed answers of a store or a proxy, served with 200: only the order root
    // with elements, naming no other order only, is an order file.
    const std::pair<QByteArray, QString> pages[] = {
        {"<Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message></Error>",
         "的根元素是Error，不是订单XML"},
        {"<body><h1>503 Service Temporarily Unavailable</h1></body>", "的根元素是body，不是订单XML"},
        {"<h1>502 Bad Gateway</h1>", "的根元素是h1，不是订单XML"},
        {"<svg/>", "的根元素是svg，不是订单XML"},
        {"<?xml version=\"1.0\"?>\n<Root/>", "中没有订单数据，不是订单XML"},
        {"<Root OrderNo=\"OTHER-1\"><Cabinet OrderNo=\"OTHER-1\"/></Root>", "是订单[OTHER-1]的，不是订单[" + orderNo + "]的订单XML"},
        {"<Root orderNo=\"OTHER-2\"><Cabinet/></Root>", "是订单[OTHER-2]的，不是订单[" + orderNo + "]的订单XML"},
        {"\xEF\xBB\xBF<html><body>502</body></html>", "是网页，不是订单XML"},
        {"<Root OrderNo=\"" + orderNo.toUtf8() + "\"><Cabinet Id=\"B\"><Pan", "不是有效的订单XML：XML格式错误"},
        {"{\"code\":500,\"msg\":\"error\"}", "不是有效的订单XML：XML格式错误"},
    };
    // The texts are compared by their beginning, since a parse error goes on with details. The
    // page that stops inside a tag names the right order, so its broken XML is the sole reason to
    // refuse it.
    for (const auto &[page, reason] : pages) {
        m_files.route("GET", "/oss/" + key, FakeReply::text(page, 200, "application/xml"));
        QVERIFY2(!m_proxy.getXml(orderNo, false, folder), page.constData());
        QVERIFY2(m_proxy.getErrorMsg().startsWith(QStringLiteral("文件[%1]").arg(file) + reason),
                 qPrintable(m_proxy.getErrorMsg()));
        QCOMPARE(readFile(folder + "/" + file), good);
    }
    // After all the refusals an order file that names its own order is accepted, which shows that
    // an earlier refusal has no lasting effect.
    m_files.route("GET", "/oss/" + key,
                  FakeReply::text("<Root OrderNo=\"" + orderNo.toUtf8() + "\"><Cabinet Id=\"B\"/></Root>", 200, "application/xml"));
    QVERIFY2(m_proxy.getXml(orderNo, false, folder), qPrintable(m_proxy.getErrorMsg()));
}

// The rows describe how a gateway file is flattened: cabinets leave their GroupCabinet and become
// direct children of the root, in document order.
void TestServiceProxy::regrouping_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("cabinets"); // Ids of the cabinets in the result, in order
    QTest::addColumn<bool>("ok");
    const QByteArray a = "<Cabinet Id=\"A\"/>";
    const QByteArray b = "<Cabinet Id=\"B\"/>";
    const QByteArray c = "<Cabinet Id=\"C\"/>";
    QTest::newRow("group of two, then a loose one")
        << "<Root><GroupCabinet>" + a + b + "</GroupCabinet>" + c + "</Root>" << QStringList{"A", "B", "C"} << true;
    // The loose cabinet stands first in the source, so C must come before A and B. Collecting the
    // groups first would give A, B, C and fail.
    QTest::newRow("loose one first") << "<Root>" + c + "<GroupCabinet>" + a + b + "</GroupCabinet></Root>"
                                     << QStringList{"C", "A", "B"} << true;
    // Elements other than cabinets vanish both inside a group (Door) and directly below the root
    // (Metal).
    QTest::newRow("foreign children dropped")
        << "<Root><GroupCabinet>" + a + "<Door Id=\"X\"/></GroupCabinet><Metal Id=\"Y\"/>" + b + "</Root>"
        << QStringList{"A", "B"} << true;
    // The page is broken off as well, yet it must be reported as a web page and not as malformed
    // XML.
    QTest::newRow("not XML") << QByteArray("<html><body>login") << QStringList() << false;
}

// Downloads the row's XML as order G7 and reads the stored "G7-1.xml" back, so what is checked is
// the file on disk after regrouping.
void TestServiceProxy::regrouping()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, cabinets);
    QFETCH(bool, ok);
    const QString folder = Velmor::basePath("temp/xml/regroup-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
    m_gateway->route(gatewayApi + "getXml", gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{m_files.baseUrl() + "/g1.xml"}}}));
    m_files.route("GET", "/g1.xml", FakeReply::text(xml, 200, "application/xml"));
    m_proxy.setServiceType(2);
    QCOMPARE(m_proxy.getXml("G7", false, folder), ok);
    const QString path = folder + "/G7-1.xml";
    if (!ok) {
        QCOMPARE(m_proxy.getErrorMsg(), QStringLiteral("文件[G7-1.xml]是网页，不是订单XML"));
        QVERIFY(!QFile::exists(path)); // a file that is no order never takes an order's name
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QDomDocument doc;
    QVERIFY(doc.setContent(readFile(path)));
    QVERIFY(readFile(path).startsWith("<?xml"));
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Root"));
    QStringList got;
    // Visits just the direct children of the root. A GroupCabinet that was left in place would
    // fail the tag name check.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QCOMPARE(e.tagName(), QStringLiteral("Cabinet"));
        got << e.attribute("Id");
    }
    QCOMPARE(got, cabinets);
}

// Panels are nested four deep to find where the rewriting of part ids stops: the first three
// levels get their ID as panelID, and the fourth keeps its old value. Metals take theirs from
// "Id", spelled differently from the panels' "ID".
void TestServiceProxy::partIdsToThirdLevel()
{
    const QByteArray xml =
        "<Root><GroupCabinet><Cabinet Id=\"A\"><Panels>"
        "<Panel ID=\"P1\" panelID=\"old1\"><Panels>"
        "<Panel ID=\"P2\" panelID=\"old2\"><Panels>"
        "<Panel ID=\"P3\" panelID=\"old3\"><Panels>"
        "<Panel ID=\"P4\" panelID=\"old4\"/>"
        "</Panels></Panel></Panels></Panel></Panels></Panel>"
        "</Panels><Metals><Metal Id=\"M1\" metalID=\"oldM\"/></Metals></Cabinet></GroupCabinet></Root>";
    const QString folder = Velmor::basePath("temp/xml/partids");
    m_gateway->route(gatewayApi + "getXml", gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{m_files.baseUrl() + "/p.xml"}}}));
    m_files.route("GET", "/p.xml", FakeReply::text(xml, 200, "application/xml"));
    m_proxy.setServiceType(2);
    QVERIFY2(m_proxy.getXml("G8", false, folder), qPrintable(m_proxy.getErrorMsg()));
    QDomDocument doc;
    QVERIFY(doc.setContent(readFile(folder + "/G8-1.xml")));
    QMap<QString, QString> partIds;
    // elementsByTagName searches the whole tree, so nested panels are found without walking down
    // level by level.
    const QDomNodeList panels = doc.elementsByTagName("Panel");
    for (int i = 0; i < panels.size(); ++i)
        partIds.insert(panels.at(i).toElement().attribute("ID"), panels.at(i).toElement().attribute("panelID"));
    QCOMPARE(partIds.value("P1"), QStringLiteral("P1"));
    QCOMPARE(partIds.value("P2"), QStringLiteral("P2"));
    QCOMPARE(partIds.value("P3"), QStringLiteral("P3"));
    // The limit is part of the expected behaviour: P4 must still hold "old4".
    QCOMPARE(partIds.value("P4"), QStringLiteral("old4"));
    QCOMPARE(doc.elementsByTagName("Metal").at(0).toElement().attribute("metalID"), QStringLiteral("M1"));
}

// Each row gives the cache before the call, the answer of the server, the reported changes and the
// cache afterwards. An order counts as changed when its recorded key list differs from the
// server's.
void TestServiceProxy::changeCheck_data()
{
    QTest::addColumn<QByteArray>("cache");                      // empty: no cache file
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QJsonArray>("serverFiles");                // {orderNo, fileOssKey} rows
    QTest::addColumn<ChangeMap>("changed");
    QTest::addColumn<QByteArray>("cacheAfter");                 // compact JSON as python3 reads it
    const auto row = [](const QString &order, const QString &key) {
        return QJsonObject{{"orderNo", order}, {"fileOssKey", key}};
    };
    // Two keys recorded for O1. The text is both a starting cache and an expected result, so its
    // members stand in the sorted order that pythonJson() produces.
    const QByteArray ab = R"({"orderInfo":[{"orderNo":"O1","xmlInfo":[{"fileOssKey":"a"},{"fileOssKey":"b"}]}]})";
    // With no cache the server's list becomes the record and nothing counts as changed. O2 has no
    // rows on the server and so gets no entry.
    QTest::newRow("no cache: [a, b] and []") << QByteArray() << QStringList{"O1", "O2"}
        << QJsonArray{row("O1", "a"), row("O1", "b")} << QMap<QString, bool>{{"O1", false}, {"O2", false}} << ab;
    // The same keys in another order count as a change. The cache keeps [a, b], because a check
    // does not overwrite the record of an order that has changed.
    QTest::newRow("recorded [a, b], now [b, a]") << ab << QStringList{"O1"} << QJsonArray{row("O1", "b"), row("O1", "a")}
        << QMap<QString, bool>{{"O1", true}} << ab;
    // The recorded list is only a prefix of the new one, which is a change too; c is not added to
    // the cache.
    QTest::newRow("recorded [a], now [a, c]")
        << QByteArray(R"({"orderInfo":[{"orderNo":"O1","xmlInfo":[{"fileOssKey":"a"}]}]})") << QStringList{"O1"}
        << QJsonArray{row("O1", "a"), row("O1", "c")} << QMap<QString, bool>{{"O1", true}}
        << QByteArray(R"({"orderInfo":[{"orderNo":"O1","xmlInfo":[{"fileOssKey":"a"}]}]})");
    // O3 is not in an existing cache and the server has no keys for it. It is reported unchanged
    // and gains an entry with an empty list, unlike O2 in the row without a cache.
    QTest::newRow("unrecorded order with no keys") << ab << QStringList{"O1", "O3"} << QJsonArray{row("O1", "a"), row("O1", "b")}
        << QMap<QString, bool>{{"O1", false}, {"O3", false}}
        << QByteArray(R"({"orderInfo":[{"orderNo":"O1","xmlInfo":[{"fileOssKey":"a"},{"fileOssKey":"b"}]},{"orderNo":"O3","xmlInfo":[]}]})");
    QTest::newRow("extra top key dropped")
        << QByteArray(R"({"note":"x","orderInfo":[]})") << QStringList{"O1"} << QJsonArray{row("O1", "a"), row("O1", "b")}
        << QMap<QString, bool>{{"O1", false}} << ab;
    // Valid JSON of the wrong shape is handled like a cache that does not exist: it is built anew
    // from the server's answer.
    QTest::newRow("top-level array") << QByteArray(R"([{"orderNo":"O1"}])") << QStringList{"O1"}
        << QJsonArray{row("O1", "a"), row("O1", "b")} << QMap<QString, bool>{{"O1", false}} << ab;
}

void TestServiceProxy::changeCheck()
{
    QFETCH(QByteArray, cache);
    QFETCH(QStringList, orders);
    QFETCH(QJsonArray, serverFiles);
    // The alias is needed because QFETCH is a macro, and the comma in QMap<QString, bool> would
    // split its arguments.
    QFETCH(ChangeMap, changed);
    QFETCH(QByteArray, cacheAfter);
    const QString path = Velmor::basePath("temp/local/KavuOrderKeyInfo.json");
    // The cache lies at a fixed path shared by several tests, so each row starts by removing what
    // an earlier one left.
    QFile::remove(path);
    if (!cache.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The file object ends with this block, which closes the file and flushes its data before
        // the check reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cache);
    }
    m_order->route(orderApi + "getProduceFileList", gatewayReply(serverFiles));
    m_proxy.setServiceType(1);
    // An entry for an order outside the question shows that the call adds to the caller's map and
    // does not replace it.
    QMap<QString, bool> got{{"other", true}};
    QString error = "untouched";
    QVERIFY2(m_proxy.isOrderListInfoChanged(orders, got, error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));
    // take() also removes the entry, so the map can then be compared with the row's expectation as
    // a whole.
    QCOMPARE(got.take("other"), true); // other orders' entries stay
    QCOMPARE(got, changed);
    // The order numbers must be sent complete and in the caller's order, as JSON arrays compare by
    // position.
    QCOMPARE(m_orderService.requests(orderApi + "getProduceFileList").first().json().value("orderNos").toArray(),
             QJsonArray::fromStringList(orders));
    QCOMPARE(pythonJson(path).toJson(QJsonDocument::Compact), cacheAfter);
}

// Unlike the wrong shape in changeCheck(), this cache is not JSON at all. The check must still
// succeed, start a new record and set the old file aside.
void TestServiceProxy::damagedCacheRebuilt()
{
    const QString path = Velmor::basePath("temp/local/KavuOrderKeyInfo.json");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"orderInfo\":[{\"orderNo\":");
    // Closing flushes the bytes; without it the check might read an empty file, since the object
    // lives until the end of the test.
    f.close();
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray{QJsonObject{{"orderNo", "O5"}, {"fileOssKey", "k"}}}));
    m_proxy.setServiceType(1);
    QMap<QString, bool> changed;
    QString error;
    // The expected warning is announced before the call that logs it. The test also fails if the
    // warning does not come, so this pins the logging as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("order key cache does not parse"));
    QVERIFY2(m_proxy.isOrderListInfoChanged({"O5"}, changed, error), qPrintable(error));
    // A rebuilt cache has nothing to compare with, so the order counts as unchanged, as with no
    // cache at all.
    QCOMPARE(changed.value("O5"), false);
    QCOMPARE(pythonJson(path).toJson(QJsonDocument::Compact),
             QByteArray(R"({"orderInfo":[{"orderNo":"O5","xmlInfo":[{"fileOssKey":"k"}]}]})"));
    // The damaged file is kept beside it for a look.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({"KavuOrderKeyInfo.json.damaged-*"}).size(), 1);
}

// Follows one order through its life in the cache: v1 is recorded by the first check, v2 is
// reported as changed, and a new download records v2.
void TestServiceProxy::redownloadedOrderUnchanged()
{
    const QString path = Velmor::basePath("temp/local/KavuOrderKeyInfo.json");
    QFile::remove(path);
    m_proxy.setServiceType(1);
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray{QJsonObject{{"orderNo", "O6"}, {"fileOssKey", "v1"}}}));
    QMap<QString, bool> changed;
    QString error;
    QVERIFY(m_proxy.isOrderListInfoChanged({"O6"}, changed, error));
    QCOMPARE(changed.value("O6"), false);

    // The platform replaces the order's file: changed, and it stays so until downloaded again.
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray{QJsonObject{{"orderNo", "O6"}, {"fileOssKey", "v2"}}}));
    QVERIFY(m_proxy.isOrderListInfoChanged({"O6"}, changed, error));
    QCOMPARE(changed.value("O6"), true);
    // Asked twice with the same answer, to show that the check itself does not take v2 over.
    // Otherwise the second call would report false.
    QVERIFY(m_proxy.isOrderListInfoChanged({"O6"}, changed, error));
    QCOMPARE(changed.value("O6"), true);

    m_order->route(orderApi + "getXmlOssKey", gatewayReply(QJsonObject{{"xmlOssKey", m_files.baseUrl() + "/O6.xml"}}));
    m_files.route("GET", "/O6.xml", FakeReply::text("<Root><Cabinet/></Root>", 200, "application/xml"));
    // The download is what moves the record: with true as second argument it stores the keys the
    // server now lists, here v2.
    QVERIFY2(m_proxy.getXml("O6", true, Velmor::basePath("temp/xml/O6")), qPrintable(m_proxy.getErrorMsg()));
    QVERIFY(m_proxy.isOrderListInfoChanged({"O6"}, changed, error));
    QCOMPARE(changed.value("O6"), false);

    // A recording that fails does not fail the download.
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("file keys not recorded"));
    QVERIFY(m_proxy.getXml("O6", true, Velmor::basePath("temp/xml/O6")));
}

// Takes the three kinds of back end in turn. They differ in where the failure text comes from: the
// proxy itself, the order platform's check or the platform's check.
void TestServiceProxy::changeCheckRouting()
{
    // The gateway keeps no order cache: a loud failure, the caller's map untouched.
    m_proxy.setServiceType(2);
    QMap<QString, bool> changed{{"O1", true}};
    QString error;
    QVERIFY(!m_proxy.isOrderListInfoChanged({"O1", "O2"}, changed, error));
    QCOMPARE(error, QStringLiteral("当前后台（类型 2）不提供订单变更检查"));
    // O1 keeps its value and O2 is not added, so the caller cannot take an unanswered question for
    // "unchanged".
    QCOMPARE(changed, (QMap<QString, bool>{{"O1", true}}));
    QCOMPARE(requestCount(), 0);

    // The order platform's failure reaches the caller's text.
    m_proxy.setServiceType(1);
    // An empty list of files for the whole request counts as a failure here, whereas a single
    // order without files, as in changeCheck(), does not.
    m_order->route(orderApi + "getProduceFileList", gatewayReply(QJsonArray()));
    QVERIFY(!m_proxy.isOrderListInfoChanged({}, changed, error));
    QCOMPARE(error, QStringLiteral("查询的已下载列表无拆单文件！"));
    // Even an empty question is sent, with "orderNos" as an empty array and not left out.
    QCOMPARE(m_orderService.requests(orderApi + "getProduceFileList").last().json().value("orderNos"), QJsonValue(QJsonArray()));

    // The platform's own check for type 0.
    m_proxy.setServiceType(0);
    // The refusal's own text "x" does not reach the caller for type 0; the check reports a fixed
    // text instead.
    m_platform.route("POST", platformApi + "getProduceFileList", platformRefusal("x"));
    QVERIFY(!m_proxy.isOrderListInfoChanged({"O1"}, changed, error));
    QCOMPARE(error, QStringLiteral("请求失败！"));
}

// Pointers are compared, so both managers must hand out the same object on each call.
void TestServiceProxy::oneInstance()
{
    QCOMPARE(Proxy::instance(), Proxy::instance());
    QCOMPARE(dbg::OrderServiceManager::instance(), dbg::OrderServiceManager::instance());
    // A copy carries the type and the text.
    Proxy::instance()->setServiceType(7);
    QVERIFY(!Proxy::instance()->getXml("D1", false, Velmor::basePath("temp/none")));
    Proxy copy = *Proxy::instance();
    QCOMPARE(copy.getErrorMsg(), Proxy::instance()->getErrorMsg());
    // The copy was never given a type of its own. The 7 in its message shows that the type came
    // along with the copy, and D2 shows that the text is new and not the copied one.
    QVERIFY(!copy.getXml("D2", false, Velmor::basePath("temp/none")));
    QCOMPARE(copy.getErrorMsg(), QStringLiteral("不支持的后台类型：7，无法下载订单 D2"));
    Proxy::instance()->setServiceType(0);
}

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestServiceProxy)
#include "tst_serviceproxy.moc"
