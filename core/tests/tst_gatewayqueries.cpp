/*
 * Checks the query calls of KeltraServiceManager: the body they send, how they read a reply into
 * the caller's lists and totals, and how they name a broken one. A test routes a reply for one
 * path on the fake gateway, makes the call and compares the last request, the results and the
 * static message texts. One login in initTestCase() serves the whole run. The process works in
 * Tokyo's time, which makes the hour between the station and the MES visible in the order list.
 * Larger sets of cases come from the _data slots, with one row for each reply or set of arguments.
 */
#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "GatewaySetup.h"
#include "TokyoStation.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace velmor::test;
using Keltra = dbg::KeltraServiceManager;

namespace {

const QString api = QStringLiteral("/nivexa-webapi/api/torvik/");
// Two days in a row, used as the first and last day of the ranges, so the expected end falls on a
// later date than the start.
const QDate may2(2024, 5, 2);
const QDate may3(2024, 5, 3);

using Call = std::function<bool()>;

// Gives the members that are the same in all rows, for page 2 of 20, and adds the row's own. The
// first day begins at 00:00:00 in Tokyo, which is 23:00:00 of the day before in Shanghai; the last
// one ends at 23:59:59, which is 22:59:59 there.
QJsonObject expectedOrderListBody(const QJsonObject &extra)
{
    QJsonObject body{{"currentPage", 2}, {"pageSize", 20},
                     // The station works in Tokyo, an hour east of the MES's Shanghai time: the
                     // station's days as Shanghai's clock reads them, the hour shifted too.
                     {"submitFactoryDateBegin", "2024-05-01 23:00:00"},
                     {"submitFactoryDateEnd", "2024-05-03 22:59:59"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// "id" and "partID" are separate arguments so that a test can give them different values and see
// which one the reader takes. The id may be any JSON value, for the case of a number in place of a
// text.
QJsonObject part(const QJsonValue &id, const QString &partId)
{
    return QJsonObject{{"id", id}, {"partID", partId}, {"partName", "侧板"}, {"num", 2}};
}

// "packId" and "packID" differ in one letter's case and hold different values. A test can tell by
// the result which one was read: "K1" or "other".
QJsonObject pack(const QString &packId, const QJsonValue &state)
{
    return QJsonObject{{"packId", packId}, {"packID", "other"}, {"packNo", "N" + packId}, {"packState", state}};
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TestGatewayQueries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void orderListBody_data();
    void orderListBody();
    void orderListReply();
    void deliveryList();
    void orderLogAndPackRecords();
    void productionLines();
    void failures_data();
    void failures();
    void wrongTypes_data();
    void wrongTypes();
    void getPart_data();
    void getPart();
    void partIds();
    void partByProdID();
    void packList_data();
    void packList();
    void barCode();
    void xml();

private:
    FakeHttpService m_service;
    QTemporaryDir m_keyDir;
    TestRsaKey m_key;
    // Owned here. Routes set on it stay from one test to the next, so a test sets the reply it
    // needs before it calls.
    QScopedPointer<FakeGateway> m_gateway;
};

void TestGatewayQueries::initTestCase()
{
    QVERIFY(m_service.listen());
    QVERIFY2(installTestRsaKey(m_keyDir.path(), m_key), qPrintable(m_key.error));
    m_gateway.reset(newFakeGateway(m_service, m_key));
    QVERIFY(logInMes01(m_service, *m_gateway));
}

// The requests alone are cleared: the login and the routes remain.
void TestGatewayQueries::init()
{
    m_service.clearRequests();
}

// "extra" lists what the search index, the search text and the states add to the common body. An
// empty object means that they add nothing.
void TestGatewayQueries::orderListBody_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QJsonObject>("extra");

    // The index chooses the member that takes the text: 0 gives orderCode, 2 batchNo and 5
    // customerName. With -1 or 6 the text is dropped and the query goes out without it.
    QTest::newRow("index -1") << -1 << "D1" << QList<int>() << QJsonObject();
    QTest::newRow("index 0") << 0 << "D1" << QList<int>() << QJsonObject{{"orderCode", "D1"}};
    QTest::newRow("index 5") << 5 << "张三" << QList<int>() << QJsonObject{{"customerName", "张三"}};
    QTest::newRow("index 6") << 6 << "D1" << QList<int>() << QJsonObject();
    // Index 1 is in range, but an empty text is not sent as a condition.
    QTest::newRow("empty text") << 1 << "" << QList<int>() << QJsonObject();
    // The states are sent as one word: 2 with 1 gives "warehouse" and 3 gives "delivery", while 4
    // adds no orderStatus.
    QTest::newRow("states 2, 1") << -1 << "" << QList<int>{2, 1} << QJsonObject{{"orderStatus", "warehouse"}};
    QTest::newRow("states 4") << -1 << "" << QList<int>{4} << QJsonObject();
    QTest::newRow("states 3") << 2 << "B7" << QList<int>{3} << QJsonObject{{"orderStatus", "delivery"}, {"batchNo", "B7"}};
}

void TestGatewayQueries::orderListBody()
{
    QFETCH(int, index);
    QFETCH(QString, search);
    QFETCH(QList<int>, states);
    QFETCH(QJsonObject, extra);
    m_gateway->route(api + "pageOrder", gatewayReply(QJsonObject{{"total", "0"}, {"orderList", QJsonArray()}}));
    int total = -1;
    // The method returns its rows directly, so an empty list can mean no orders or a failure. The
    // error text on the next line tells the two apart.
    QVERIFY(Keltra::getMesOrderPageList(total, may2, may3, 2, 20, index, search, states).isEmpty());
    QCOMPARE(Keltra::getErrorMsg(), QString());
    QCOMPARE(m_service.lastRequest().json(), expectedOrderListBody(extra));
    QCOMPARE(Keltra::getRequestMsg(), QString::fromUtf8(m_service.lastRequest().body));
}

void TestGatewayQueries::orderListReply()
{
    // Two members have the wrong type on purpose: orderSuit is a text and remark a number. In
    // these rows that gives the default value and no error.
    const QJsonObject row{{"shopOrderSubmitTime", "2024-05-02 08:00:00"}, {"batchId", 12}, {"orderSuit", "3"},
                          {"orderCode", "D1"}, {"customerName", "张三"}, {"remark", 5}};
    // The same row with a date that has no time of day, to show that such a value is left as it
    // is.
    QJsonObject bareDate = row;
    bareDate.insert("shopOrderSubmitTime", "2024-05-02");
    m_gateway->route(api + "pageOrder",
                     gatewayReply(QJsonObject{{"total", "25"}, {"orderList", QJsonArray{row, bareDate}}}));
    int total = -1;
    const QList<dbg::Nivexa_Order_Record> rows = Keltra::getMesOrderPageList(total, may2, may3, 1, 20, -1, "", {});
    QCOMPARE(total, 25);
    QCOMPARE(rows.size(), 2);
    // 08:00 in Shanghai is 09:00 in Tokyo: the reply is shifted one hour forward, the opposite way
    // to the request.
    QCOMPARE(rows.at(0).shopOrderSubmitTime, QStringLiteral("2024-05-02 09:00:00"));
    QCOMPARE(rows.at(0).batchId, 12);
    QCOMPARE(rows.at(0).orderSuit, 0); // a text where a number belongs
    QCOMPARE(rows.at(0).orderCode, QStringLiteral("D1"));
    QCOMPARE(rows.at(0).customerName, QStringLiteral("张三"));
    QCOMPARE(rows.at(0).remark, QString());
    QCOMPARE(rows.at(1).shopOrderSubmitTime, QStringLiteral("2024-05-02"));

    // The order list reads "total" as text: a number gives 0.
    m_gateway->route(api + "pageOrder", gatewayReply(QJsonObject{{"total", 25}, {"orderList", QJsonArray{row}}}));
    // Set back to -1 so that the 0 below must come from the call.
    total = -1;
    QCOMPARE(Keltra::getMesOrderPageList(total, may2, may3, 1, 20, -1, "", {}).size(), 1);
    QCOMPARE(total, 0);
}

void TestGatewayQueries::deliveryList()
{
    // Two members change their names on the way in: productionOrderCode becomes orderNo and
    // shopOrderCode becomes saleBillNo. The number under roomName reads as an empty text.
    const QJsonObject row{{"orderName", "厨房"}, {"productionOrderCode", "P1"}, {"shopOrderCode", "S1"},
                          {"consigneeName", "李四"}, {"factoryDeliveryDate", "2024-05-09"}, {"roomName", 3}};
    m_gateway->route(api + "pageOrderForDelivery",
                     gatewayReply(QJsonObject{{"total", 7}, {"orderList", QJsonArray{row}}}));
    int total = -1;
    const QList<dbg::QuentaOrderInfo> rows = Keltra::pageOrderForDelivery(total, 1, 10, may2, may3, 4, "C9");
    // Index 4 puts the text under customOrderNo. The range goes out as plain dates, with no time
    // and no shift between zones, unlike in the order list.
    QCOMPARE(m_service.lastRequest().json(),
             (QJsonObject{{"customOrderNo", "C9"}, {"currentPage", 1}, {"pageSize", 10},
                          {"factoryDeliveryDateBegin", "2024-05-02"}, {"factoryDeliveryDateEnd", "2024-05-03"}}));
    QCOMPARE(total, 7);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).orderNo, QStringLiteral("P1"));
    QCOMPARE(rows.at(0).saleBillNo, QStringLiteral("S1"));
    QCOMPARE(rows.at(0).consigneeName, QStringLiteral("李四"));
    QCOMPARE(rows.at(0).factoryDeliveryDate, QStringLiteral("2024-05-09"));
    QCOMPARE(rows.at(0).roomName, QString());

    // Here "total" is a number: a text gives 0.
    m_gateway->route(api + "pageOrderForDelivery", gatewayReply(QJsonObject{{"total", "7"}}));
    // The reply has no orderList at all, which reads as an empty page. The total still holds 7
    // from the call before, so the 0 is newly written.
    QVERIFY(Keltra::pageOrderForDelivery(total, 1, 10, may2, may3, 0, "").isEmpty());
    QCOMPARE(total, 0);
}

// Both reads append to the list they are given, so a caller that wants just one page has to pass
// an empty list.
void TestGatewayQueries::orderLogAndPackRecords()
{
    // These two replies carry their content under "data" and their rows under "records", with the
    // total as a number.
    m_gateway->route(api + "getTorvikOperationLog",
                     gatewayReply(QJsonObject{{"total", 3},
                                              {"records", QJsonArray{QJsonObject{{"creatorUserName", "王五"},
                                                                                 {"remarks", "已下单"},
                                                                                 {"type", "1"},
                                                                                 {"createTime", "2024-05-02"}},
                                                                     QJsonObject{{"type", "2"}}}}},
                                  "data"));
    QList<Keltra::Sorvel_OrdersCloundOpreateLog> logs;
    int total = -1;
    QVERIFY(Keltra::getOrderLog("O-1", 1, 50, total, logs));
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"bizId", "O-1"}, {"current", 1}, {"size", 50}}));
    QCOMPARE(total, 3);
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs.at(0).creatorUserName, QStringLiteral("王五"));
    QCOMPARE(logs.at(0).remarks, QStringLiteral("已下单"));
    QCOMPARE(logs.at(1).createTime, QString()); // a row of empty values
    // The same reply again: two rows are added to the two already held.
    QVERIFY(Keltra::getOrderLog("O-1", 1, 50, total, logs));
    QCOMPARE(logs.size(), 4);

    m_gateway->route(api + "getPackRecordList",
                     gatewayReply(QJsonObject{{"total", 1}, {"records", QJsonArray{pack("K1", 2)}}}, "data"));
    QList<QSharedPointer<PackModel>> packs;
    // The 0 after the page size is the state. It is not sent, as the full body below shows, while
    // the 3 in the later call goes out as "status".
    QVERIFY(Keltra::getPackRecordList(total, may2, may3, 1, 20, 0, "N1", "赵六", packs));
    // The range runs from the first second of the first day to the last second of the last one, in
    // the station's own clock: this query does not shift the hour.
    QCOMPARE(m_service.lastRequest().json(),
             (QJsonObject{{"searchNO", "N1"}, {"current", 1}, {"startTime", "2024-05-02 00:00:00"},
                          {"endTime", "2024-05-03 23:59:59"}, {"size", 20}, {"packUserName", "赵六"}}));
    QCOMPARE(total, 1);
    QCOMPARE(packs.size(), 1);
    QCOMPARE(packs.at(0)->packID, QStringLiteral("other")); // records keep the record reader's pack id
    QVERIFY(Keltra::getPackRecordList(total, may2, may3, 1, 20, 3, "N1", "赵六", packs));
    QCOMPARE(m_service.lastRequest().json().value("status"), QJsonValue(3));
    QCOMPARE(packs.size(), 2);
}

// Reads the lines of a query that takes no arguments.
void TestGatewayQueries::productionLines()
{
    m_gateway->route(api + "getProductionLineInfo",
                     gatewayReply(QJsonArray{QJsonObject{{"id", "L1"}, {"proCode", "C1"}, {"proName", "一号线"},
                                                         {"proMark", "A"}, {"workshopId", "W"}, {"workshopName", "车间"}},
                                             QJsonObject{{"proName", "二号线"}}}));
    QList<dbg::MES_Prodline_Info> lines;
    QVERIFY(Keltra::getProductionLineInfo(lines));
    const RecordedRequest r = m_service.lastRequest();
    // The body is empty, not "{}", though the content type still says JSON. The kept request text
    // is empty as well.
    QCOMPARE(r.body, QByteArray());
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    QCOMPARE(Keltra::getRequestMsg(), QString());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).proName, QStringLiteral("一号线"));
    QCOMPARE(lines.at(0).workshopName, QStringLiteral("车间"));
    // The second row has just a name. Missing members read as empty and the row still counts.
    QCOMPARE(lines.at(1).id, QString());
}

// The error is compared exactly, or by its start if the row begins it with "^"; the rest of an
// HTTP error is not fixed here.
void TestGatewayQueries::failures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");

    QTest::newRow("refusal") << gatewayRefusal("订单不存在") << "订单不存在";
    // A reply without "success" counts as a refusal, and its msg becomes the error.
    QTest::newRow("no success member") << FakeReply::json(QByteArray("{\"msg\":\"坏\"}")) << "坏";
    QTest::newRow("html page") << FakeReply::text("<html>oops</html>", 200, "text/html")
                               << "服务器应答不是JSON：<html>oops</html>";
    // An empty body has an error text of its own and is not reported as bad JSON.
    QTest::newRow("empty body") << FakeReply::json(QByteArray()) << "服务器返回了空的应答";
    // One zero byte and 16 bytes of JSON make 17. The length has to be given: without it the array
    // would end at the zero and repeat the row above. The error shows the byte as \x00.
    QTest::newRow("zero byte first") << FakeReply::json(QByteArray("\0{\"success\":true}", 17))
                                     << "服务器应答不是JSON：\\x00{\"success\":true}";
    QTest::newRow("http 500") << FakeReply::text("x", 500) << "^Http状态代码:500\r\n  ";
    // No status is expected after the colon, so the row checks just the part before it.
    QTest::newRow("connection cut") << FakeReply::cut() << "^Http状态代码:";
    // The message takes 40 times 3 bytes in UTF-8, which is 24 pieces of 5 bytes. Pieces decoded
    // one by one would break characters at their edges, so the exact text comes out only if the
    // bytes are gathered first.
    QTest::newRow("trickled refusal") << [] {
        FakeReply r = gatewayRefusal(QString(40, QChar(0x6162)));
        r.behaviour = FakeReply::Trickle;
        r.chunkSize = 5; // cuts UTF-8 sequences apart
        r.intervalMs = 2;
        return r;
    }() << QString(40, QChar(0x6162));
}

// Sends one broken reply through five calls, to show what each of them leaves in the caller's
// variables.
void TestGatewayQueries::failures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    for (const char *path : {"getTorvikOperationLog", "getPackRecordList", "pageOrder", "getPart", "getPkgBarCode"})
        m_gateway->route(api + path, reply);

    // A failed check inside the lambda marks the test as failed but returns from the lambda alone,
    // so the calls after it still run.
    auto checkError = [&error] {
        if (error.startsWith('^'))
            QVERIFY2(Keltra::getErrorMsg().startsWith(error.mid(1)), qPrintable(Keltra::getErrorMsg()));
        else
            QCOMPARE(Keltra::getErrorMsg(), error);
    };
    // Lists and totals the caller holds stay as they were.
    QList<Keltra::Sorvel_OrdersCloundOpreateLog> logs{{}};
    // No reply in the table holds a 9, so finding it again means that the total was not touched.
    int total = 9;
    QVERIFY(!Keltra::getOrderLog("O", 1, 1, total, logs));
    checkError();
    QCOMPARE(total, 9);
    QCOMPARE(logs.size(), 1);
    // The response text is kept when the reply arrived whole with status 200, even if it is not
    // JSON. After an HTTP error or a cut connection it is empty. The size is passed so that the
    // text with the zero byte is compared to its end.
    if (reply.status == 200 && reply.behaviour != FakeReply::Cut)
        QCOMPARE(Keltra::getResponseMsg(), QString::fromUtf8(reply.body.constData(), reply.body.size()));
    else
        QCOMPARE(Keltra::getResponseMsg(), QString());

    QList<QSharedPointer<PackModel>> packs;
    // One held pack, so that a list emptied by the failed call would be noticed.
    packs.append(QSharedPointer<PackModel>::create());
    QVERIFY(!Keltra::getPackRecordList(total, may2, may3, 1, 1, 0, "", "", packs));
    checkError();
    QCOMPARE(total, 9);
    QCOMPARE(packs.size(), 1);

    QVERIFY(Keltra::getMesOrderPageList(total, may2, may3, 1, 1, -1, "", {}).isEmpty());
    checkError();
    // This call is the exception: it sets the total to 0 on a failure, where the two before it
    // left the 9.
    QCOMPARE(total, 0);

    QList<QSharedPointer<PartModel>> parts;
    QSharedPointer<OrderModel> order;
    QVERIFY(!Keltra::getPart("D1", parts, packs, order));
    checkError();
    // A failed call creates no header. After a success getPart() fills it even if the reply had no
    // orderInfo.
    QVERIFY(order.isNull());
    // The failure gives an empty text, so the caller has to look at the error text to learn why.
    QCOMPARE(Keltra::getPkgBarCode(1, "F", 1), QString());
    checkError();
}

// The error gives the path of the first wrong field from the top of the reply, with list indexes
// counted from 0, and then the type that belongs there.
void TestGatewayQueries::wrongTypes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("records a text") << "getTorvikOperationLog"
                                    << gatewayReply(QJsonObject{{"total", 3}, {"records", "x"}}, "data")
                                    << "服务器应答格式错误：字段 data.records 应为数组";
    QTest::newRow("data an array") << "getPackRecordList" << gatewayReply(QJsonArray{1}, "data")
                                   << "服务器应答格式错误：字段 data 应为对象";
    // The total is valid here, but that does not save the reply.
    QTest::newRow("order list a number") << "pageOrder"
                                         << gatewayReply(QJsonObject{{"total", "2"}, {"orderList", 5}})
                                         << "服务器应答格式错误：字段 result.orderList 应为数组";
    QTest::newRow("result a text") << "pageOrderForDelivery" << gatewayReply(QStringLiteral("x"))
                                   << "服务器应答格式错误：字段 result 应为对象";
    QTest::newRow("part list a text") << "getPart" << gatewayReply(QJsonObject{{"partList", "x"}})
                                      << "服务器应答格式错误：字段 result.partList 应为数组";
    QTest::newRow("part query an array") << "getPart" << gatewayReply(QJsonArray{1})
                                         << "服务器应答格式错误：字段 result 应为对象";
    QTest::newRow("pack list an object") << "getPackList" << gatewayReply(QJsonObject{{"packList", QJsonObject()}})
                                         << "服务器应答格式错误：字段 result.packList 应为数组";
    // The missing packList is no error. A member that is absent is accepted, while one of the
    // wrong type is not.
    QTest::newRow("order info a list") << "getPackList" << gatewayReply(QJsonObject{{"orderInfo", QJsonArray()}})
                                       << "服务器应答格式错误：字段 result.orderInfo 应为对象";
    QTest::newRow("file paths a number") << "getXml" << gatewayReply(QJsonObject{{"xmlFilePaths", 3}})
                                         << "服务器应答格式错误：字段 result.xmlFilePaths 应为数组";
    QTest::newRow("production lines an object") << "getProductionLineInfo" << gatewayReply(QJsonObject())
                                                 << "服务器应答格式错误：字段 result 应为数组";
    // Every row of a list is checked as the list is.
    QTest::newRow("log records texts") << "getTorvikOperationLog"
                                       << gatewayReply(QJsonObject{{"total", 2}, {"records", QJsonArray{"a", "b"}}}, "data")
                                       << "服务器应答格式错误：字段 data.records[0] 应为对象";
    // The first record is fine and has no partItems, so the path points to records[1]. A count
    // written as the text "2" is an error here, whereas orderSuit in the order rows reads as 0 in
    // the same case.
    QTest::newRow("pack record's part count a text")
        << "getPackRecordList"
        << gatewayReply(QJsonObject{{"records", QJsonArray{QJsonObject{{"packNo", "K1"}},
                                                           QJsonObject{{"packNo", "K2"},
                                                                       {"partItems", QJsonArray{QJsonObject{
                                                                                         {"partID", "A"}, {"partNum", "2"}}}}}}}},
                        "data")
        << "服务器应答格式错误：字段 data.records[1].partItems[0].partNum 应为整数";
    // A number with a fraction is refused, not rounded.
    QTest::newRow("pack record's part count 2.5")
        << "getPackRecordList"
        << gatewayReply(QJsonObject{{"records", QJsonArray{QJsonObject{{"packNo", "K1"},
                                                                       {"partItems", QJsonArray{QJsonObject{
                                                                                         {"partID", "A"}, {"partNum", 2.5}}}}}}}},
                        "data")
        << "服务器应答格式错误：字段 data.records[0].partItems[0].partNum 应为整数";
    // 1e30 is a whole number but far beyond the range of an int, so it is reported like a
    // fraction.
    QTest::newRow("part's pack count 1e30")
        << "getPart"
        << gatewayReply(QJsonObject{{"partList", QJsonArray{QJsonObject{{"id", "A"},
                                                                        {"packItems", QJsonArray{QJsonObject{{"packID", "K1"},
                                                                                                             {"partNum", 1e30}}}}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].partNum 应为整数";
    // Both rows are wrong and the first one is named.
    QTest::newRow("order rows numbers") << "pageOrder" << gatewayReply(QJsonObject{{"orderList", QJsonArray{1, 2}}})
                                        << "服务器应答格式错误：字段 result.orderList[0] 应为对象";
    // An empty object is a valid row, so the error names index 1.
    QTest::newRow("delivery rows texts") << "pageOrderForDelivery"
                                         << gatewayReply(QJsonObject{{"orderList", QJsonArray{QJsonObject(), "x"}}})
                                         << "服务器应答格式错误：字段 result.orderList[1] 应为对象";
    QTest::newRow("part rows texts") << "getPart" << gatewayReply(QJsonObject{{"partList", QJsonArray{"a", "b"}}})
                                     << "服务器应答格式错误：字段 result.partList[0] 应为对象";
    // A wrong element inside a valid part is found too, and the path names both levels.
    QTest::newRow("part's pack items texts")
        << "getPart" << gatewayReply(QJsonObject{{"partList", QJsonArray{QJsonObject{{"id", "A"}, {"packItems", QJsonArray{"K1"}}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0] 应为对象";
    QTest::newRow("pack rows numbers") << "getPackList" << gatewayReply(QJsonObject{{"packList", QJsonArray{1, 2}}})
                                       << "服务器应答格式错误：字段 result.packList[0] 应为对象";
    QTest::newRow("pack's part count a text")
        << "getPackList"
        << gatewayReply(QJsonObject{{"packList", QJsonArray{QJsonObject{{"packNo", "K1"},
                                                                        {"partItems", QJsonArray{QJsonObject{{"partID", "A"},
                                                                                                             {"partNum", "2"}}}}}}}})
        << "服务器应答格式错误：字段 result.packList[0].partItems[0].partNum 应为整数";
    // The first path is a text and passes. The number behind it is named and not turned into text.
    QTest::newRow("file paths numbers") << "getXml" << gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{"a.xml", 3}}})
                                        << "服务器应答格式错误：字段 result.xmlFilePaths[1] 应为文本";
    QTest::newRow("production lines texts") << "getProductionLineInfo" << gatewayReply(QJsonArray{"L1"})
                                            << "服务器应答格式错误：字段 result[0] 应为对象";
}

// A success reply whose list is not a list is a malformed reply, not an empty page.
void TestGatewayQueries::wrongTypes()
{
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    m_gateway->route(api + path, reply);
    int total = 9;
    QList<Keltra::Sorvel_OrdersCloundOpreateLog> logs;
    QList<QSharedPointer<PackModel>> packs;
    // Picks the call that belongs to the routed path. The ones that return bool must return false
    // and the two that return rows must return none. A path not listed here ends in the last
    // branch, the delivery list, so a row for a new path needs a branch of its own.
    if (path == "getTorvikOperationLog")
        QVERIFY(!Keltra::getOrderLog("O", 1, 1, total, logs));
    else if (path == "getPackRecordList")
        QVERIFY(!Keltra::getPackRecordList(total, may2, may3, 1, 1, 0, "", "", packs));
    else if (path == "pageOrder")
        QVERIFY(Keltra::getMesOrderPageList(total, may2, may3, 1, 1, -1, "", {}).isEmpty());
    else if (path == "getPart") {
        QList<QSharedPointer<PartModel>> parts;
        QSharedPointer<OrderModel> order;
        QVERIFY(!Keltra::getPart("D1", parts, packs, order));
    } else if (path == "getPackList") {
        QString number = QStringLiteral("D1");
        QStringList states;
        QSharedPointer<OrderModel> order;
        QVERIFY(!Keltra::getPackList(number, states, packs, order));
    } else if (path == "getXml") {
        QStringList paths;
        QVERIFY(!Keltra::getXml("D1", paths));
    } else if (path == "getProductionLineInfo") {
        QList<dbg::MES_Prodline_Info> lines;
        QVERIFY(!Keltra::getProductionLineInfo(lines));
    }
    else
        QVERIFY(Keltra::pageOrderForDelivery(total, 1, 10, may2, may3, 0, "").isEmpty());
    // One check for all branches: it is the path in the error text that tells which field was at
    // fault.
    QCOMPARE(Keltra::getErrorMsg(), error);
}

// The result of this query is either an object with the lists or a bare number. "answer" is the
// expected return value and "parts" the number of parts read.
void TestGatewayQueries::getPart_data()
{
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("parts");

    const QJsonObject lists{{"partList", QJsonArray()}, {"packList", QJsonArray{pack("K1", 1)}},
                            {"orderInfo", QJsonObject{{"orderNo", "D1"}}}};
    // A number in place of the object makes the call return false, with its digits as the error
    // text. The next row shows that this does not depend on one particular number.
    QTest::newRow("not made yet") << QJsonValue(18009500) << false << "18009500" << 0;
    QTest::newRow("another code") << QJsonValue(7) << false << "7" << 0;
    // An object with no parts is still an answer: the call returns true with an empty error text.
    QTest::newRow("empty partList") << QJsonValue(lists) << true << "" << 0;
    // The packs and the order info are missing here, which gives no packs and a header with an
    // empty number.
    QTest::newRow("parts") << QJsonValue(QJsonObject{{"partList", QJsonArray{part("A", "B"), part("C", "D")}}}) << true
                           << "" << 2;
    // Read beside the window: the MES ids still stand for the part ids.
    QJsonArray whole;
    // The two ids of a part never agree, for example MES-2999 and P-2999, so taking the wrong one
    // shows in the last part.
    for (int i = 0; i < 3000; ++i)
        whole.append(part(QStringLiteral("MES-%1").arg(i), QStringLiteral("P-%1").arg(i)));
    QJsonObject wholeLists = lists;
    wholeLists.insert("partList", whole);
    QTest::newRow("a whole order") << QJsonValue(wholeLists) << true << "" << 3000;
}

void TestGatewayQueries::getPart()
{
    QFETCH(QJsonValue, result);
    QFETCH(bool, answer);
    QFETCH(QString, error);
    QFETCH(int, parts);
    m_gateway->route(api + "getPart", gatewayReply(result));
    QList<QSharedPointer<PartModel>> partList;
    QList<QSharedPointer<PackModel>> packList;
    QSharedPointer<OrderModel> order;
    QCOMPARE(Keltra::getPart("D1", partList, packList, order), answer);
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"orderNoOrPartNo", "D1"}}));
    QCOMPARE(Keltra::getErrorMsg(), error);
    QCOMPARE(partList.size(), parts);
    if (parts > 0) {
        // The part's id is taken from "id" and not from "partID": in the row "parts" the last one
        // must be "C" and not "D".
        const QJsonObject last = result.toObject().value("partList").toArray().last().toObject();
        QCOMPARE(partList.last()->partID, last.value("id").toString());
    }
    // The header is always replaced once the gateway said "success".
    QVERIFY(!order.isNull());
    // For a number, toObject() gives an empty object. The expected order number is then empty and
    // the expected count of packs is 0, so the same lines serve both kinds of result.
    QCOMPARE(order->orderNo, result.toObject().value("orderInfo").toObject().value("orderNo").toString());
    QCOMPARE(packList.size(), result.toObject().value("packList").toArray().size());
    // The pack id comes from "packId" here; the "other" under "packID" is passed over.
    if (!packList.isEmpty())
        QCOMPARE(packList.at(0)->packID, QStringLiteral("K1"));

    // A part list that already holds parts makes a code a success.
    if (!answer) {
        // The same reply is asked for again with one part in the list. The call now returns true
        // and the error text is empty, so a caller that wants to see the code must start with an
        // empty list.
        partList.append(QSharedPointer<PartModel>::create());
        QVERIFY(Keltra::getPart("D1", partList, packList, order));
        QCOMPARE(Keltra::getErrorMsg(), QString());
    }
}

// Shows where a part's two ids come from and that a second call appends to the list.
void TestGatewayQueries::partIds()
{
    m_gateway->route(api + "getPart",
                     gatewayReply(QJsonObject{{"partList", QJsonArray{part("MES-1", "P-1"), part(42, "P-2")}}}));
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(Keltra::getPart("D1", parts, packs, order));
    QVERIFY(Keltra::getPart("D1", parts, packs, order));
    // Two parts from each of the two calls.
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0)->partID, QStringLiteral("MES-1"));
    QCOMPARE(parts.at(0)->id, QStringLiteral("MES-1"));
    QCOMPARE(parts.at(0)->partName, QStringLiteral("侧板"));
    // The id 42 is a number and not a text, so both ids stay empty. "P-2" is not used in its
    // place.
    QCOMPARE(parts.at(1)->partID, QString());
    QCOMPARE(parts.at(1)->id, QString());
    // The third entry is the first part of the second call, read in the same way.
    QCOMPARE(parts.at(2)->partID, QStringLiteral("MES-1"));
}

// Uses the path of getPart() with two more members in the body: the line ids and a fixed package
// type.
void TestGatewayQueries::partByProdID()
{
    m_gateway->route(api + "getPart", gatewayReply(QJsonObject{{"partList", QJsonArray{part("A", "B")}}}));
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(Keltra::getPartByProdID("D1", parts, packs, order, {}));
    // No lines chosen means an empty array in the body, not a missing member.
    QCOMPARE(m_service.lastRequest().json(),
             (QJsonObject{{"orderNoOrPartNo", "D1"}, {"productionLineIds", QJsonArray()},
                          {"packageType", "TorvikSoftware"}}));
    QVERIFY(Keltra::getPartByProdID("D1", parts, packs, order, {"7", "3"}));
    // The ids stay texts and keep the order given.
    QCOMPARE(m_service.lastRequest().json().value("productionLineIds"), QJsonValue(QJsonArray{"7", "3"}));
    QCOMPARE(parts.size(), 2);

    // The answer code counts here as it does for getPart.
    parts.clear();
    m_gateway->route(api + "getPart", gatewayReply(18009500));
    QVERIFY(!Keltra::getPartByProdID("D1", parts, packs, order, {"7"}));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("18009500"));
}

// "kept" lists the packs that remain after the filter, in the order of the reply. No states means
// no filter.
void TestGatewayQueries::packList_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("all") << QStringList() << QStringList{"K0", "K1", "K2", "Kx"};
    QTest::newRow("1 and 2") << QStringList{"1", "2"} << QStringList{"K1", "K2"};
    // States are compared as text, so "01" does not match the state 1.
    QTest::newRow("01") << QStringList{"01"} << QStringList();
    // Kx holds its state as the text "1". That reads as 0, so the pack is kept under "0" and
    // missing from the row "1 and 2".
    QTest::newRow("0 keeps a text state") << QStringList{"0"} << QStringList{"K0", "Kx"};
}

void TestGatewayQueries::packList()
{
    QFETCH(QStringList, states);
    QFETCH(QStringList, kept);
    m_gateway->route(api + "getPackList",
                     gatewayReply(QJsonObject{{"packList", QJsonArray{pack("K0", 0), pack("K1", 1), pack("K2", 2),
                                                                      pack("Kx", "1")}}}));
    QString number = "D1";
    QList<QSharedPointer<PackModel>> packs;
    // A pack held before the call must stay in front, so the loop below starts at 1.
    packs.append(QSharedPointer<PackModel>::create());
    QSharedPointer<OrderModel> order;
    QVERIFY(Keltra::getPackList(number, states, packs, order));
    // The states are not part of the request. The gateway returns all packs and the filter works
    // on the reply.
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"orderNoOrPackNo", "D1"}}));
    QStringList ids;
    for (int i = 1; i < packs.size(); ++i)
        ids.append(packs.at(i)->packID);
    QCOMPARE(ids, kept);
    // The reply has no orderInfo, yet the header is created.
    QVERIFY(!order.isNull());
}

void TestGatewayQueries::barCode()
{
    m_gateway->route(api + "getPkgBarCode", gatewayReply(QJsonArray{"B-1", "B-2"}));
    // Of several codes the first is returned. The arguments are the quantity, the order id and the
    // sequence, as the body below shows.
    QCOMPARE(Keltra::getPkgBarCode(3, "F-9", 4), QStringLiteral("B-1"));
    const QJsonObject body = m_service.lastRequest().json();
    QCOMPARE(body, (QJsonObject{{"factoryOrderId", "F-9"}, {"packSeq", 4}, {"qty", 3}}));
    QVERIFY(body.value("packSeq").isDouble() && body.value("qty").isDouble());

    // The reply is written out in full because it needs a msg beside a true "success". With no
    // code in the result, that msg becomes the error text.
    m_service.route("POST", api + "getPkgBarCode",
                    FakeReply::json(QJsonObject{{"success", true}, {"msg", "无可用条码"}, {"result", QJsonArray()}}));
    QCOMPARE(Keltra::getPkgBarCode(3, "F-9", 4), QString());
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("无可用条码"));
}

void TestGatewayQueries::xml()
{
    m_gateway->route(api + "getXml", gatewayReply(QJsonObject{{"xmlFilePaths", QJsonArray{"a/1.xml", "b/2.xml"}}}));
    // Starts with one path to show that new ones are appended.
    QStringList paths{"old"};
    QVERIFY(Keltra::getXml("D1", paths));
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"orderNo", "D1"}}));
    QCOMPARE(paths, (QStringList{"old", "a/1.xml", "b/2.xml"}));
    // A reply without xmlFilePaths is a success that adds nothing, so the count stays at 3.
    m_gateway->route(api + "getXml", gatewayReply(QJsonObject()));
    QVERIFY(Keltra::getXml("D1", paths));
    QCOMPARE(paths.size(), 3);
}

// Supplies main() and runs the tests in Tokyo's time. The shifted hours expected in the order list
// hold in that zone, so an ordinary main() would make them depend on the machine.
VELMOR_TEST_MAIN_IN_TOKYO(TestGatewayQueries)

#include "tst_gatewayqueries.moc"
