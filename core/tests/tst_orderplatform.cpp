/*
 * Checks the order client's token-based JSON calls against two fake services, a gateway that
 * answers the login and a platform that answers the order operations. initTestCase() installs a
 * test key, starts both services and writes their addresses to the settings, where the client
 * finds them. A test then logs in, routes a reply, makes a call and compares the JSON sent, the
 * values returned and the static error text. The login is not tied to one client object: logIn()
 * uses m_client, yet the separate clients held by the data functions are then logged in too. The
 * test without a token therefore has to run before the first login.
 */
#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "OrderServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "GatewaySetup.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace velmor::test;
using Orders = dbg::OrderServiceManager;

namespace {

// Common path prefix of the platform operations; a route is this plus the operation's name.
const QString api = QStringLiteral("/api/kavu/torvik/");
// The client must send these as "2024-05-02" and "2024-05-03", whatever the field is called in the
// query.
const QDate may2(2024, 5, 2);
const QDate may3(2024, 5, 3);

// Opens the static user fields to the test. The account set here is what the client sends as
// "operateUserCode", and the name goes out as "operateUserName".
struct Platform : dbg::BraskoServicesManeger
{
    static void setUser(const QString &account, const QString &name)
    {
        m_UserAccount = account;
        m_UserName = name;
    }
};

// Exposes the client's internal operations to the test.
struct Client : Orders
{
    using Orders::getProduceFileList;
};

using Call = std::function<bool()>;

// packQty follows the ids alone, so a shorter nums list gives a pack whose numbers do not cover
// its parts, as shortPartNumbersSendNothing() needs. packSeq is a text here and has to stay one in
// the request.
QSharedPointer<PackPartModel> pack(const QString &packNo, const QStringList &ids, const QStringList &nums)
{
    auto p = QSharedPointer<PackPartModel>::create();
    p->packType = 2;
    p->packDate = QStringLiteral("2024-05-02");
    p->packNo = packNo;
    p->packQty = ids.size();
    p->packSeq = QStringLiteral("5");
    p->partIDs = ids;
    p->partNums = nums;
    return p;
}

// The state is a JSON number, whereas getPackList() is given the wanted states as texts.
QJsonObject packJson(const QString &id, int state)
{
    return QJsonObject{{"packID", id}, {"packState", state}};
}

} // namespace

// QTest stores column values in QVariant, so addColumn and QFETCH need the type declared. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)

class TestOrderPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Has to stay ahead of the tests that log in: slots run in declared order, and a login
    // outlives the test that made it.
    void noTokenSendsNothing_data();
    void noTokenSendsNothing();
    void login_data();
    void login();
    void failures_data();
    void failures();
    void packBodies();
    void shortPartNumbersSendNothing();
    void queryBodies_data();
    void queryBodies();
    void queryRows();
    void deliveryRows();
    void packList_data();
    void packList();
    void partsAndXml();
    void barCode();
    void produceFiles();

private:
    void logIn();

    FakeHttpService m_gatewayService;
    FakeHttpService m_platformService;
    // Holds the key files for as long as the test object lives and removes them with it.
    QTemporaryDir m_keyDir;
    TestRsaKey m_key;
    // Declared after the services and the key they are built from, so both gateways are destroyed
    // first.
    QScopedPointer<FakeGateway> m_gateway;
    QScopedPointer<FakeGateway> m_platform; // the order platform checks the same tokens
    Client m_client;
};

void TestOrderPlatform::initTestCase()
{
    QVERIFY(m_gatewayService.listen());
    QVERIFY(m_platformService.listen());
    // The key comes before the gateways, which are built with it.
    QVERIFY2(installTestRsaKey(m_keyDir.path(), m_key), qPrintable(m_key.error));
    m_gateway.reset(newFakeGateway(m_gatewayService, m_key));
    m_platform.reset(newFakeGateway(m_platformService, m_key));
    // Both fakes know the same account and token, so a token issued by the first is accepted by
    // the second.
    for (FakeGateway *g : {m_gateway.data(), m_platform.data()})
        g->addAccount("order01", "pw", "OTK");
    auto settings = SettingManager::getSetting();
    // The client reads its two targets from the settings: logins go to "GatewayUrl", order
    // operations to "AccessConfigUrl".
    QVERIFY(settings->setValue("Login", "GatewayUrl", m_gatewayService.baseUrl()));
    QVERIFY(settings->setValue("Login", "AccessConfigUrl", m_platformService.baseUrl()));
}

void TestOrderPlatform::init()
{
    m_gatewayService.clearRequests();
    m_platformService.clearRequests();
    // login() may have replaced the gateway's reply; without this the next logIn() would get that
    // canned one.
    m_gateway->clearLoginReply();
    // packBodies() empties the user for a while and would leave it so if a check failed in
    // between.
    Platform::setUser("acc01", "李工");
}

// Obtains a token for the calls that follow, then forgets the login request so that it does not
// count.
void TestOrderPlatform::logIn()
{
    QString error;
    QVERIFY(m_client.Login("order01", "pw", "", "", "", error));
    m_gatewayService.clearRequests();
}

void TestOrderPlatform::noTokenSendsNothing_data()
{
    QTest::addColumn<Call>("call");
    // Static, because the lambdas run after this function has returned; being static, the
    // variables also need no capture.
    static QList<QSharedPointer<PackModel>> packs;
    static QList<QSharedPointer<PartModel>> parts;
    static QSharedPointer<OrderModel> order;
    static Orders client;
    QTest::newRow("getPackList") << Call([] { return client.getPackList("D1", {}, packs, order); });
    QTest::newRow("getPart") << Call([] { return client.getPart("D1", parts, packs, order); });
    // Every row's call returns true for success. An operation that returns a text or a list is
    // therefore turned into "not empty".
    QTest::newRow("getPkgBarCode") << Call([] { return !client.getPkgBarCode("1").isEmpty(); });
    QTest::newRow("packDelete") << Call([] { return client.packDelete({"k"}); });
    QTest::newRow("updatePackSeq") << Call([] { return client.updatePackSeq({{"k", 1}}); });
    QTest::newRow("getTorvikProduceOrderList2") << Call([] {
        // Starts at 9 so that the 0 tested below can only come from the call, which must reset the
        // total even when it sends nothing.
        int total = 9;
        const bool any = !client.getTorvikProduceOrderList2(total, 1, 10, may2, may3, 0, "", {1}).isEmpty();
        return any || total != 0;
    });
}

void TestOrderPlatform::noTokenSendsNothing()
{
    QFETCH(Call, call);
    // Emptied first, so the message compared below must stem from this call.
    Orders::m_ErrorMsg.clear();
    QVERIFY(!call());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("您还未登录！"));
    QCOMPARE(m_platformService.requests().size(), 0);
}

void TestOrderPlatform::login_data()
{
    QTest::addColumn<QString>("password");
    // Tells whether "reply" replaces the gateway's own answer. Rows with false carry an empty
    // FakeReply only to fill the column.
    QTest::addColumn<bool>("useReply");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");
    // Number of requests the gateway should see.
    QTest::addColumn<int>("sent");

    // Refused inside the client, hence no request at all.
    QTest::newRow("empty password") << "" << false << FakeReply() << false << "用户名、密码不能为空！" << 0;
    // No reply is set, so the fake itself checks the password and its message is appended to the
    // fixed text.
    QTest::newRow("refused") << "wrong" << false << FakeReply() << false << "token获取失败：用户名或密码错误" << 1;
    // Only the JSON boolean true counts as success. The text "true" is a refusal even though a
    // token comes with it.
    QTest::newRow("success as a text")
        << "pw" << true << FakeReply::json(QByteArray("{\"success\":\"true\",\"msg\":\"m\",\"data\":{\"token\":\"T\"}}"))
        << false << "token获取失败：m" << 1;
    // The reply reports success but its "data" object is empty, so the client has to notice the
    // missing token itself.
    QTest::newRow("no token") << "pw" << true << gatewayReply(QJsonObject(), "data") << false
                              << "token获取失败：登录应答中没有令牌" << 1;
    QTest::newRow("html page") << "pw" << true << FakeReply::text("<html>x</html>", 200, "text/html") << false
                               << "token获取失败：服务器应答不是JSON：<html>x</html>" << 1;
    // On success the error argument keeps the value it had before the call.
    QTest::newRow("accepted") << "pw" << false << FakeReply() << true << "untouched" << 1;
}

void TestOrderPlatform::login()
{
    QFETCH(QString, password);
    QFETCH(bool, useReply);
    QFETCH(FakeReply, reply);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    QFETCH(int, sent);
    if (useReply)
        m_gateway->setLoginReply(reply);
    Orders::m_ErrorMsg = "before";
    // Preset to a known text, so the accepted row can show that Login() leaves it alone.
    QString text = "untouched";
    QCOMPARE(m_client.Login("order01", password, "", "", "", text), accepted);
    QCOMPARE(text, error);
    QCOMPARE(m_gatewayService.requests().size(), sent);
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("before")); // Login never writes it
    // What the gateway read from the request must be the password as typed, also in the row where
    // it is wrong.
    if (sent)
        QCOMPARE(m_gateway->lastPassword(), password.toUtf8());

    // Requests go to "AccessConfigUrl", the second service, with the new token.
    if (accepted) {
        // The reply has a null result, so packDelete() goes by the success flag alone.
        m_platform->route(api + "packDelete", gatewayReply(QJsonValue()));
        QVERIFY(m_client.packDelete({}));
        QCOMPARE(m_platformService.requests().size(), 1);
        // OTK is the token given to the account in initTestCase().
        QCOMPARE(m_platformService.lastRequest().header("Hexaloom-Token"), QByteArray("OTK"));
    }
}

void TestOrderPlatform::failures_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    // Name of the reply member that this operation takes its message from.
    QTest::addColumn<QString>("errorKey");

    static QList<QSharedPointer<PackModel>> packs;
    static QList<QSharedPointer<PartModel>> parts;
    static QSharedPointer<OrderModel> order;
    // A Client rather than Orders, because getProduceFileList() is reached only through the
    // derived type. It never logs in itself and relies on the login made through m_client.
    static Client client;
    const QString em = "errorMessage";
    QTest::newRow("getPackList") << Call([] { return client.getPackList("D1", {}, packs, order); }) << "getPackList" << em;
    QTest::newRow("getPart") << Call([] { return client.getPart("D1", parts, packs, order); }) << "getPart" << em;
    // This call and the production order list read "msg"; the other rows read "errorMessage".
    QTest::newRow("getPkgBarCode") << Call([] { return !client.getPkgBarCode("1").isEmpty(); }) << "getPkgBarCode"
                                   << "msg";
    QTest::newRow("getProduceFileList") << Call([] {
        QMap<QString, QStringList> files;
        return client.getProduceFileList({"D1"}, files);
    }) << "getProduceFileList" << em;
    // The path differs from the method's name: getXml() asks "getXmlOssKey".
    QTest::newRow("getXml") << Call([] {
        QString address;
        return client.getXml("D1", false, address);
    }) << "getXmlOssKey" << em;
    QTest::newRow("packPart") << Call([] { return client.packPart({}); }) << "packPart" << em;
    QTest::newRow("packDelete") << Call([] { return client.packDelete({}); }) << "packDelete" << em;
    QTest::newRow("packDelivery") << Call([] { return client.packDelivery("N", {}); }) << "packDelivery" << em;
    QTest::newRow("packStore") << Call([] { return client.packStore({}); }) << "packStore" << em;
    QTest::newRow("updatePackSeq") << Call([] { return client.updatePackSeq({}); }) << "updatePackSeq" << em;
    QTest::newRow("getTorvikProduceOrderList") << Call([] {
        int total = 0;
        return !client.getTorvikProduceOrderList(total, 1, 1, may2, may3, -1, "").isEmpty();
    }) << "pageOrder" << "msg";
    // Unlike the production list, the delivery list takes its message from "errorMessage".
    QTest::newRow("getTorvikDeliveryProduceOrderList") << Call([] {
        int total = 0;
        return !client.getTorvikDeliveryProduceOrderList(total, 1, 1, may2, may3, -1, "").isEmpty();
    }) << "pageOrderForDelivery" << em;
}

void TestOrderPlatform::failures()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QString, errorKey);
    logIn();
    // The reply carries both members with different texts, so reading the wrong one would give 别的
    // and fail.
    const QString other = errorKey == "msg" ? "errorMessage" : "msg";

    // The operation's own error member counts, the other one does not.
    m_platform->route(api + path, FakeReply::json(QJsonObject{{"success", false}, {errorKey, "拒绝了"}, {other, "别的"}}));
    // Has to be announced before the call. QTest also fails the test if the message does not come,
    // so this checks that the refusal is logged with its full address.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(m_platformService.baseUrl() + api + path + ": 拒绝了"));
    QVERIFY(!call());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("拒绝了"));

    // HTTP status 200 alone is no success: a body that is not JSON is reported with its text.
    m_platform->route(api + path, FakeReply::text("<html>down</html>", 200, "text/html"));
    QVERIFY(!call());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("服务器应答不是JSON：<html>down</html>"));
}

void TestOrderPlatform::packBodies()
{
    logIn();
    // None of these operations returns data, so a null result is enough for success.
    for (const char *path : {"packPart", "packDelete", "packDelivery", "packStore", "updatePackSeq"})
        m_platform->route(api + path, gatewayReply(QJsonValue()));

    // Part ids and numbers are paired by position: "a" with "1", "b" with "2". The pack without
    // parts still carries an empty "partItems" array.
    QVERIFY(m_client.packPart({pack("P1", {"a", "b"}, {"1", "2"}), pack("P2", {}, {})}));
    const QJsonObject packBody = m_platformService.lastRequest().json();
    QCOMPARE(packBody,
             (QJsonObject{{"packList",
                           QJsonArray{QJsonObject{{"packType", 2}, {"packDate", "2024-05-02"}, {"packNo", "P1"},
                                                  {"packQty", 2}, {"packSeq", "5"},
                                                  {"partItems", QJsonArray{QJsonObject{{"partID", "a"}, {"partNum", "1"}},
                                                                           QJsonObject{{"partID", "b"}, {"partNum", "2"}}}}},
                                      QJsonObject{{"packType", 2}, {"packDate", "2024-05-02"}, {"packNo", "P2"},
                                                  {"packQty", 0}, {"packSeq", "5"}, {"partItems", QJsonArray()}}}},
                          {"operateUserCode", "acc01"}, {"operateUserName", "李工"}}));
    // The text "5" stays a text here, while updatePackSeq() below sends its sequence as a number.
    QVERIFY(packBody.value("packList").toArray().first().toObject().value("packSeq").isString());

    // An empty list is still sent, as an empty array along with the operator, and counts as
    // success.
    QVERIFY(m_client.packPart({}));
    QCOMPARE(m_platformService.lastRequest().json(),
             (QJsonObject{{"packList", QJsonArray()}, {"operateUserCode", "acc01"}, {"operateUserName", "李工"}}));

    QVERIFY(m_client.packDelete({}));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"packIds", QJsonArray()}}));
    // Given in reverse, since the ids must keep the caller's order and not be sorted.
    QVERIFY(m_client.packDelete({"k2", "k1"}));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"packIds", QJsonArray{"k2", "k1"}}}));

    // Before any platform login the operator fields are empty.
    Platform::setUser(QString(), QString());
    // The operator fields are then sent as empty texts, not left out.
    QVERIFY(m_client.packDelivery("DN-1", {"k1"}));
    QCOMPARE(m_platformService.lastRequest().json(),
             (QJsonObject{{"deliveryNo", "DN-1"}, {"packIDs", QJsonArray{"k1"}}, {"operateUserCode", ""},
                          {"operateUserName", ""}}));
    Platform::setUser("acc01", "李工");

    auto store = QSharedPointer<PackStoreModel>::create();
    *store = PackStoreModel{"k1", "N1", "A-01", "一区", "2024-05-09", "不发送"};
    QVERIFY(m_client.packStore({store}));
    QCOMPARE(m_platformService.lastRequest().json(),
             (QJsonObject{{"storeList", QJsonArray{QJsonObject{{"packID", "k1"}, {"packNo", "N1"}, {"storeArea", "一区"},
                                                                {"storeDate", "2024-05-09"}}}},
                          {"operateUserCode", "acc01"}, {"operateUserName", "李工"}}));

    // The entries are expected in text order of their ids, not by sequence: "B10" comes before
    // "B2" because "1" sorts before "2".
    QVERIFY(m_client.updatePackSeq({{"B2", 1}, {"B10", 2}}));
    const QJsonObject seqBody = m_platformService.lastRequest().json();
    QCOMPARE(seqBody, (QJsonObject{{"list", QJsonArray{QJsonObject{{"packID", "B10"}, {"packSeq", 2}},
                                                       QJsonObject{{"packID", "B2"}, {"packSeq", 1}}}}}));
    QVERIFY(seqBody.value("list").toArray().first().toObject().value("packSeq").isDouble());
}

void TestOrderPlatform::shortPartNumbersSendNothing()
{
    logIn();
    // Two ids but one number. The pack is refused as a whole, named in the message, and no request
    // is made.
    QVERIFY(!m_client.packPart({pack("P-9", {"a", "b"}, {"1"})}));
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("包件P-9的板件数量不全，未提交"));
    QCOMPARE(m_platformService.requests().size(), 0);
}

void TestOrderPlatform::queryBodies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("search");
    // The two key columns hold only the member that the search adds to each query's fixed ones; an
    // empty object means that none is added.
    QTest::addColumn<QJsonObject>("queryKey");
    QTest::addColumn<QJsonObject>("deliveryKey");

    QTest::newRow("kind -1") << -1 << "X" << QJsonObject() << QJsonObject();
    // With an empty search text the production query still sends its member, while the delivery
    // query leaves it out.
    QTest::newRow("kind 0, empty text") << 0 << "" << QJsonObject{{"likeOrderNo", ""}} << QJsonObject();
    // One kind selects different fields: 0 is the order number in the production query but the
    // customer name in the delivery query.
    QTest::newRow("kind 0") << 0 << "X" << QJsonObject{{"likeOrderNo", "X"}} << QJsonObject{{"customerName", "X"}};
    QTest::newRow("kind 4") << 4 << "X" << QJsonObject{{"likeCustomerName", "X"}} << QJsonObject{{"orderName", "X"}};
    // A kind outside the known ones filters nothing, the same as -1.
    QTest::newRow("kind 5") << 5 << "X" << QJsonObject() << QJsonObject();
}

void TestOrderPlatform::queryBodies()
{
    QFETCH(int, kind);
    QFETCH(QString, search);
    QFETCH(QJsonObject, queryKey);
    QFETCH(QJsonObject, deliveryKey);
    logIn();
    // The replies are empty because only the requests matter here; the returned rows are not
    // looked at.
    m_platform->route(api + "pageOrder", gatewayReply(QJsonObject()));
    m_platform->route(api + "pageOrderForDelivery", gatewayReply(QJsonObject()));
    int total = 0;

    // The last argument, {1, 2}, leaves no trace in the expected body.
    m_client.getTorvikProduceOrderList2(total, 3, 15, may2, may3, kind, search, {1, 2});
    QJsonObject query{{"pageIndex", 3}, {"pageSize", 15}, {"createTimeStart", "2024-05-02"}, {"createTimeEnd", "2024-05-03"}};
    for (auto it = queryKey.begin(); it != queryKey.end(); ++it)
        query.insert(it.key(), it.value());
    // Compared before the second call, which replaces the last request.
    QCOMPARE(m_platformService.lastRequest().json(), query);

    m_client.getTorvikDeliveryProduceOrderList(total, 3, 15, may2, may3, kind, search);
    // The same page and dates travel under other names here, such as "currentPage" for
    // "pageIndex".
    QJsonObject delivery{{"currentPage", 3}, {"pageSize", 15}, {"factoryDeliveryDateBegin", "2024-05-02"},
                         {"factoryDeliveryDateEnd", "2024-05-03"}};
    for (auto it = deliveryKey.begin(); it != deliveryKey.end(); ++it)
        delivery.insert(it.key(), it.value());
    QCOMPARE(m_platformService.lastRequest().json(), delivery);
}

void TestOrderPlatform::queryRows()
{
    logIn();
    // Two members have the wrong JSON type on purpose of the checks below: "stockPackNum" is a
    // text and "remark" a number.
    const QJsonObject row{{"orderNo", "D1"}, {"orderName", "厨房"}, {"createDate", "2024-05-01"}, {"diyOrderNo", "Y1"},
                          {"batchNo", "B1"}, {"customerName", "张三"}, {"customerMobile", "138"},
                          {"customerAddress", "上海"}, {"contactName", "李四"}, {"contactInfo", "139"},
                          {"contactAddress", "苏州"}, {"orderPackNum", 4}, {"stockPackNum", "2"}, {"remark", 1}};
    m_platform->route(api + "pageOrder",
                      gatewayReply(QJsonObject{{"recordCount", 31}, {"result", QJsonArray{row}}}));
    int total = 0;
    // A successful call must clear this leftover message, or a caller could not tell an empty page
    // from a failure.
    Orders::m_ErrorMsg = "old";
    const QList<dbg::SaleOrderModel> sales = m_client.getTorvikProduceOrderList(total, 1, 10, may2, may3, -1, "");
    QCOMPARE(total, 31);
    QCOMPARE(sales.size(), 1);
    QCOMPARE(sales.at(0).customerMobile, QStringLiteral("138"));
    QCOMPARE(sales.at(0).contactInfo, QStringLiteral("139"));
    QCOMPARE(sales.at(0).orderPackNum, 4);
    // The text "2" is not converted: a member of the wrong type gives the default, 0 for a number
    // and an empty text for "remark".
    QCOMPARE(sales.at(0).stockPackNum, 0);
    QCOMPARE(sales.at(0).remark, QString());
    QCOMPARE(Orders::m_ErrorMsg, QString());

    // Reads the same reply into another record under other names: "customerMobile" becomes
    // customerPhone, "contactName" consigneeName and "createDate" submitDate.
    const QList<dbg::QuentaOrderInfo> rows = m_client.getTorvikProduceOrderList2(total, 1, 10, may2, may3, -1, "", {});
    QCOMPARE(rows.size(), 1);
    const dbg::QuentaOrderInfo &r = rows.first();
    QCOMPARE(r.orderNo, QStringLiteral("D1"));
    QCOMPARE(r.orderName, QStringLiteral("厨房"));
    QCOMPARE(r.diyOrderNo, QStringLiteral("Y1"));
    QCOMPARE(r.batchNo, QStringLiteral("B1"));
    QCOMPARE(r.customerName, QStringLiteral("张三"));
    QCOMPARE(r.customerPhone, QStringLiteral("138"));
    QCOMPARE(r.customerAddr, QStringLiteral("上海"));
    QCOMPARE(r.consigneeName, QStringLiteral("李四"));
    QCOMPARE(r.consigneeAddr, QStringLiteral("苏州"));
    QCOMPARE(r.submitDate, QStringLiteral("2024-05-01"));
    // The row does have "contactInfo" 139, but this record does not take it over.
    QCOMPARE(r.consigneePhone, QString());
    QCOMPARE(r.orderRoom, 0);

    // A row that is no record is named, not left out.
    m_platform->route(api + "pageOrder",
                      gatewayReply(QJsonObject{{"recordCount", 31}, {"result", QJsonArray{row, "x", 3}}}));
    // One bad row discards the whole page, the good first row included. The message names the
    // first offender, "x" at index 1, and not the 3 after it.
    QVERIFY(m_client.getTorvikProduceOrderList(total, 1, 10, may2, may3, -1, "").isEmpty());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("服务器应答格式错误：字段 result.result[1] 应为对象"));

    // An empty page is no error.
    m_platform->route(api + "pageOrder", gatewayReply(QJsonObject{{"recordCount", 0}, {"result", QJsonArray()}}));
    Orders::m_ErrorMsg = "old";
    QVERIFY(m_client.getTorvikProduceOrderList(total, 1, 10, may2, may3, -1, "").isEmpty());
    QCOMPARE(Orders::m_ErrorMsg, QString());

    // A failure gives total 0.
    total = 5;
    m_platform->route(api + "pageOrder", FakeReply::cut());
    QVERIFY(m_client.getTorvikProduceOrderList2(total, 1, 10, may2, may3, -1, "", {}).isEmpty());
    QCOMPARE(total, 0);
    // Only the presence of a message is checked, since its wording is not fixed here.
    QVERIFY(!Orders::m_ErrorMsg.isEmpty());
}

void TestOrderPlatform::deliveryRows()
{
    logIn();
    // "consigneeName" is in the reply but is not read, so the field stays empty below.
    const QJsonObject row{{"orderName", "厨房"}, {"productionOrderCode", "P1"}, {"roomName", "主卧"},
                          {"customOrderNo", "C1"}, {"shopOrderCode", "S1"}, {"customerName", "张三"},
                          {"customerPhone", "138"}, {"factoryDeliveryDate", "2024-05-09"}, {"consigneeName", "不读"}};
    // The delivery reply has its own member names, "total" and "orderList", where the production
    // list has "recordCount" and "result".
    m_platform->route(api + "pageOrderForDelivery", gatewayReply(QJsonObject{{"total", 12}, {"orderList", QJsonArray{row}}}));
    int total = 0;
    const QList<dbg::QuentaOrderInfo> rows = m_client.getTorvikDeliveryProduceOrderList(total, 1, 10, may2, may3, -1, "");
    QCOMPARE(total, 12);
    QCOMPARE(rows.size(), 1);
    // The order number comes from "productionOrderCode". In the same way "customOrderNo" fills
    // diyOrderNo and "shopOrderCode" fills saleBillNo.
    QCOMPARE(rows.at(0).orderNo, QStringLiteral("P1"));
    QCOMPARE(rows.at(0).roomName, QStringLiteral("主卧"));
    QCOMPARE(rows.at(0).diyOrderNo, QStringLiteral("C1"));
    QCOMPARE(rows.at(0).saleBillNo, QStringLiteral("S1"));
    QCOMPARE(rows.at(0).factoryDeliveryDate, QStringLiteral("2024-05-09"));
    QCOMPARE(rows.at(0).consigneeName, QString());

    // A row that is no record is named, not left out.
    m_platform->route(api + "pageOrderForDelivery",
                      gatewayReply(QJsonObject{{"total", 12}, {"orderList", QJsonArray{row, 1}}}));
    QVERIFY(m_client.getTorvikDeliveryProduceOrderList(total, 1, 10, may2, may3, -1, "").isEmpty());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("服务器应答格式错误：字段 result.orderList[1] 应为对象"));
}

void TestOrderPlatform::packList_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("2") << QStringList{"2"} << QStringList{"k2"};
    // States are compared as texts: the number 2 matches "2" but not "02". With no states given,
    // every pack is kept.
    QTest::newRow("02") << QStringList{"02"} << QStringList();
    QTest::newRow("none") << QStringList() << QStringList{"k1", "k2"};
}

void TestOrderPlatform::packList()
{
    QFETCH(QStringList, states);
    QFETCH(QStringList, kept);
    logIn();
    m_platform->route(api + "getPackList",
                      gatewayReply(QJsonObject{{"packList", QJsonArray{packJson("k1", 1), packJson("k2", 2)}}}));
    QList<QSharedPointer<PackModel>> packs;
    // A pack that was in the list beforehand must survive: results are appended, so the loop below
    // starts at index 1.
    packs.append(QSharedPointer<PackModel>::create());
    QSharedPointer<OrderModel> order;
    QVERIFY(m_client.getPackList("D1", states, packs, order));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"orderNoOrPackNo", "D1"}}));
    QStringList ids;
    for (int i = 1; i < packs.size(); ++i)
        ids.append(packs.at(i)->packID);
    QCOMPARE(ids, kept);
    // The reply has no order data, yet the caller gets an order object, only with empty fields.
    QVERIFY(!order.isNull());
    QCOMPARE(order->orderNo, QString());
}

void TestOrderPlatform::partsAndXml()
{
    logIn();
    m_platform->route(api + "getPart",
                      gatewayReply(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "P1"}, {"id", "I1"}}}},
                                               {"packList", QJsonArray{packJson("k1", 1)}},
                                               {"orderInfo", QJsonObject{{"orderNo", "D1"}}}}));
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(m_client.getPart("D1", parts, packs, order));
    // The second call shows that parts and packs pile up over calls, one of each per call, while
    // the order is replaced.
    QVERIFY(m_client.getPart("D1", parts, packs, order));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"orderNoOrPartNo", "D1"}}));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->partID, QStringLiteral("P1")); // taken as the record reads it
    QCOMPARE(packs.size(), 2);
    QCOMPARE(order->orderNo, QStringLiteral("D1"));

    // A whole order's rows are read beside the window and read the same.
    QJsonArray whole;
    // Enough rows to tell whether reading away from the main thread keeps their order and number.
    for (int i = 0; i < 1500; ++i)
        whole.append(QJsonObject{{"partID", QStringLiteral("W%1").arg(i)}, {"id", QStringLiteral("I%1").arg(i)}});
    m_platform->route(api + "getPart",
                      gatewayReply(QJsonObject{{"partList", whole}, {"packList", QJsonArray{packJson("k2", 2)}},
                                               {"orderInfo", QJsonObject{{"orderNo", "D2"}}}}));
    QVERIFY(m_client.getPart("D2", parts, packs, order));
    // The 2 parts from the earlier calls plus 1500 new ones. The new rows follow the old, so "W0"
    // is at index 2 and "W1499" is last.
    QCOMPARE(parts.size(), 1502);
    QCOMPARE(parts.at(2)->partID, QStringLiteral("W0"));
    QCOMPARE(parts.last()->partID, QStringLiteral("W1499"));
    QCOMPARE(parts.last()->id, QStringLiteral("I1499"));
    QCOMPARE(packs.size(), 3);
    QCOMPARE(order->orderNo, QStringLiteral("D2"));

    m_platform->route(api + "getXmlOssKey", gatewayReply(QJsonObject{{"xmlOssKey", "https://cdn/x.xml"}}));
    QString address;
    QVERIFY(m_client.getXml("D1", true, address));
    // The flag must go out as a JSON boolean.
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"orderNo", "D1"}, {"isDownload", true}}));
    QCOMPARE(address, QStringLiteral("https://cdn/x.xml"));
}

void TestOrderPlatform::barCode()
{
    logIn();
    m_platform->route(api + "getPkgBarCode", gatewayReply(QJsonArray{"C1", "C2", "C3"}));
    // "x" is no number, so the quantity becomes 0 and the request is sent all the same. Of several
    // codes only the first is returned.
    QCOMPARE(m_client.getPkgBarCode("x"), QStringLiteral("C1"));
    const QJsonObject body = m_platformService.lastRequest().json();
    QCOMPARE(body, (QJsonObject{{"qty", 0}}));
    QVERIFY(body.value("qty").isDouble());
    QCOMPARE(m_client.getPkgBarCode("3"), QStringLiteral("C1"));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"qty", 3}}));

    m_platform->route(api + "getPkgBarCode", FakeReply::json(QJsonObject{{"success", true}, {"msg", "没有条码"}, {"result", QJsonArray()}}));
    // Success without a single code gives an empty text, and the reply's "msg" serves as the
    // reason.
    QCOMPARE(m_client.getPkgBarCode("3"), QString());
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("没有条码"));
}

void TestOrderPlatform::produceFiles()
{
    logIn();
    m_platform->route(api + "getProduceFileList", gatewayReply(QJsonArray()));
    QMap<QString, QStringList> files;
    // Unlike an empty page of orders, an empty file list counts as a failure with a message of its
    // own.
    QVERIFY(!m_client.getProduceFileList({"D1", "D2"}, files));
    QCOMPARE(m_platformService.lastRequest().json(), (QJsonObject{{"orderNos", QJsonArray{"D1", "D2"}}}));
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("查询的已下载列表无拆单文件！"));

    m_platform->route(api + "getProduceFileList",
                      gatewayReply(QJsonArray{QJsonObject{{"orderNo", "D1"}, {"fileOssKey", "k/1"}},
                                              QJsonObject{{"orderNo", "D2"}},
                                              QJsonObject{{"orderNo", "D1"}, {"fileOssKey", "k/2"}}}));
    // D2's row has no key, so D2 gets no entry at all. The two rows of D1 are gathered under one
    // entry in reply order.
    QVERIFY(m_client.getProduceFileList({"D1", "D2"}, files));
    QCOMPARE(files.keys(), QStringList{"D1"});
    QCOMPARE(files.value("D1"), (QStringList{"k/1", "k/2"}));

    // A row that is no record is named, not left out.
    m_platform->route(api + "getProduceFileList",
                      gatewayReply(QJsonArray{QJsonObject{{"orderNo", "D1"}, {"fileOssKey", "k/1"}}, "x"}));
    // The valid first row does not rescue the call, and the path in the message, "result[1]",
    // counts from zero.
    QVERIFY(!m_client.getProduceFileList({"D1"}, files));
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("服务器应答格式错误：字段 result[1] 应为对象"));
}

int main(int argc, char **argv)
{
    // Created first, because the test object's fake services and the client's requests depend on
    // it.
    QCoreApplication app(argc, argv);
    TestOrderPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orderplatform.moc"
