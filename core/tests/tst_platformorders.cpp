/*
 * Checks the order side of the platform client against two fake servers: m_service answers the
 * JSON calls, and m_cdn hands out file bytes at the address that getOssCdnUrl returns. The table
 * tests feed one call many replies and check the returned records, the caller's lists and the
 * static error text. The download tests look at the order folder and at the key record in
 * CRMOrderKeyInfo.json. Ticket, error text, routes and saved files outlast a test, so init()
 * restores the ticket and the download tests each use order numbers of their own. Expected times
 * assume that the process runs in Tokyo time.
 */
#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "HttpUtil.h"
#include "SettingManager.h"

#include "FileBytes.h"
#include "PlatformFake.h"
#include "TempHome.h"
#include "TokyoStation.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <ctime>

using namespace velmor::test;
using Brasko = dbg::BraskoServicesManeger;

namespace {

// Derives from the client to write its static session fields directly. Brasko then sees a
// logged-in state without any login request being made.
struct Platform : Brasko
{
    static void setTicket(const QString &ticket) { m_UserTicket = ticket; }
    static void setError(const QString &text) { m_ErrorMsg = text; }
};

QJsonObject fileRow(const QString &order, const QString &name, const QString &key)
{
    return QJsonObject{{"orderNo", order}, {"fileName", name}, {"fileOssKey", key}};
}

} // namespace

class TestPlatformOrders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void orderListBody_data();
    void orderListBody();
    void orderListRows();
    void orderListFailures_data();
    void partListsWrongTypes_data();
    void partListsWrongTypes();
    void orderListFailures();
    void orderLog();
    void getPartFromFixture();
    void getPartOfAWholeOrder();
    void badWholeOrderAnswer_data();
    void badWholeOrderAnswer();
    void partCreate_data();
    void partCreate();
    void panelAndMetalLists();
    void packedTypes();
    void packedTypesNotCodes_data();
    void packedTypesNotCodes();
    void partCountsRead_data();
    void partCountsRead();
    void enumMaps();
    void getXmlRecordsFiles();
    void reorderedFilesMarkChanged();
    void failedDownloadKeepsEarlierFiles();
    void unsafeFileNameStaysInside();
    void damagedCacheRecovered();
    void cdnAddressMissing_data();
    void cdnAddressMissing();
    void fileListFailures_data();
    void fileListFailures();
    void storageAddressAndCredential();
    void downloadAndSave_data();
    void downloadAndSave();
    void produceFilesByUrl();
    void collidingNamesFail();
    void statusPagesNotStored_data();
    void statusPagesNotStored();
    void loginEndsMidDownload();
    void ticketWithLineBreakNotSent();

private:
    void serveFiles(const QString &order, const QList<QPair<QString, QByteArray>> &files);
    QString orderFolder(const QString &order) const;
    // Two servers, so that API calls and file downloads are counted apart. Several tests rely on
    // this to show that no download was started, or just one.
    FakeHttpService m_service;
    FakeHttpService m_cdn;
    TempHome m_home;
};

void TestPlatformOrders::initTestCase()
{
    // Both servers listen before their baseUrl() is asked for, because the settings and the route
    // below store that address.
    QVERIFY(m_service.listen());
    QVERIFY(m_cdn.listen());
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "OmsUrl", m_service.baseUrl()));
    QVERIFY(settings->setValue("Login", "MachineUrl", m_service.baseUrl()));
    // File keys are appended to this address: "orders/D100/1.xml" is fetched as
    // "/oss/orders/D100/1.xml". The route is set once for all tests, so a test that replaces it
    // must put it back.
    m_service.route("POST", "/api/login/getOssCdnUrl", platformReply(m_cdn.baseUrl() + "/oss"));
}

void TestPlatformOrders::init()
{
    // Runs before each test and each data row. Some tests empty or spoil the ticket, and the
    // following ones need a valid one.
    Platform::setTicket("TK-O");
    m_service.clearRequests();
    m_cdn.clearRequests();
}

QString TestPlatformOrders::orderFolder(const QString &order) const
{
    return Velmor::basePath("temp/orders/" + order);
}

// The order service lists `files` for `order`; the CDN serves their bytes.
void TestPlatformOrders::serveFiles(const QString &order, const QList<QPair<QString, QByteArray>> &files)
{
    // The two lists describe the same files for two calls: getXml rows carry a uid,
    // getProduceFileList rows carry the order number.
    QJsonArray xml;
    QJsonArray list;
    for (const auto &f : files) {
        // The key uses a hash of the name, so names such as "../../x.xml" do not get into the URL.
        // Tests that replace the reply for one file compute the same hash again to find its route.
        const QString key = "orders/" + order + "/" + QString::number(qHash(f.first)) + ".xml";
        xml.append(QJsonObject{{"fileName", f.first}, {"fileUid", "uid-" + f.first}, {"fileOssKey", key}});
        list.append(fileRow(order, f.first, key));
        m_cdn.route("GET", "/oss/" + key, FakeReply::text(f.second, 200, "application/xml"));
    }
    // Both routes are replaced as a whole, so after a second call the lists describe only the
    // order served last.
    m_service.route("POST", "/api/torvik/getXml", platformReply(xml));
    m_service.route("POST", "/api/torvik/getProduceFileList", platformReply(list));
}

void TestPlatformOrders::orderListBody_data()
{
    // "field" is an index that picks the search member, from 0 for orderNo to 5 for batchNo. A
    // "state" of 99 asks for all states.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("searchKey"); // empty: no search member
    QTest::addColumn<QJsonValue>("states");

    QTest::newRow("order number, one state") << 0 << "D001" << 0 << "orderNo" << QJsonValue(QJsonArray{0});
    // An undefined value is what QJsonObject::value() returns for an absent member, so this row
    // requires that orderStates is not sent at all.
    QTest::newRow("batch, all states") << 5 << "B7" << 99 << "batchNo" << QJsonValue(QJsonValue::Undefined);
    // The quote inside the search text has to survive the JSON escaping.
    QTest::newRow("customer") << 4 << "张\"三" << 2 << "customerName" << QJsonValue(QJsonArray{2});
    // The indexes 6 and -1 lie just outside the six search fields. The search text is then left
    // out and the request still goes out.
    QTest::newRow("field 6") << 6 << "x" << 99 << QString() << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("field -1") << -1 << "x" << 99 << QString() << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty search") << 0 << QString() << 99 << QString() << QJsonValue(QJsonValue::Undefined);
}

void TestPlatformOrders::orderListBody()
{
    QFETCH(int, field);
    QFETCH(QString, search);
    QFETCH(int, state);
    QFETCH(QString, searchKey);
    QFETCH(QJsonValue, states);
    m_service.route("POST", "/api/torvik/getOrder", platformReply(QJsonObject{{"recordCount", 0}, {"result", QJsonArray()}}));
    // Starts at -1 so that the 0 checked at the end proves that the call wrote the total.
    int total = -1;
    Brasko::getTorvikProduceOrderList(total, 2, 20, QDate(2024, 3, 1), QDate(2024, 3, 1), field, search, state);

    const auto request = m_service.lastRequest();
    const QJsonObject body = request.json();
    QCOMPARE(request.header("VelmorMes"), QByteArray("TK-O"));
    QCOMPARE(body.value("pageIndex").toInt(), 2);
    QCOMPARE(body.value("pageSize").toInt(), 20);
    // The station runs at UTC+9; the service counts in Shanghai (UTC+8): the station's day
    // from its first to its last second, neither a day more nor a day less.
    QCOMPARE(body.value("beginDate").toString(), QStringLiteral("2024-02-29 23:00:00"));
    // Shanghai is one hour behind Tokyo: 23:59:59 on 1 March at the station is 22:59:59 there, and
    // midnight becomes 23:00 of the day before, which is 29 February in the leap year 2024.
    QCOMPARE(body.value("endDate").toString(), QStringLiteral("2024-03-01 22:59:59"));
    QCOMPARE(body.value("orderStates"), states);
    const QStringList searchKeys{"orderNo", "saleBillNo", "diyOrderNo", "orderName", "customerName", "batchNo"};
    // An absent member reads as an empty text, so the loop requires the expected key to hold the
    // search text and the other keys to hold nothing.
    for (const QString &key : searchKeys)
        QCOMPARE(body.value(key).toString(), key == searchKey ? search : QString());
    QVERIFY(request.body.endsWith("}\n")); // the framework's indented writer
    QCOMPARE(total, 0);
}

void TestPlatformOrders::orderListRows()
{
    // The three rows go from complete to nearly empty. The second has its state as a text and its
    // date with slashes, the third has an empty date and no state.
    const QJsonArray rows{
        QJsonObject{{"orderNo", "D001"}, {"orderName", "主卧"}, {"orderState", 3}, {"orderRoom", 2},
                    {"submitDate", "2024-03-01 10:00:00"}, {"customerName", "张三"}, {"batchNo", "B1"}},
        QJsonObject{{"orderNo", "D002"}, {"orderState", "3"}, {"submitDate", "2024/03/01"}},
        QJsonObject{{"orderNo", "D003"}, {"submitDate", ""}}};
    m_service.route("POST", "/api/torvik/getOrder", platformReply(QJsonObject{{"recordCount", 41}, {"result", rows}}));
    int total = 0;
    const auto list = Brasko::getTorvikProduceOrderList2(total, 1, 20, QDate(2024, 3, 1), QDate(2024, 3, 2), 0, "", {1, 3});
    // The total is the service's recordCount over all pages, not the three rows on this page.
    QCOMPARE(total, 41);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).orderNo, QStringLiteral("D001"));
    QCOMPARE(list.at(0).orderState, 3);
    QCOMPARE(list.at(0).orderRoom, 2);
    QCOMPARE(list.at(0).customerName, QStringLiteral("张三"));
    // 10:00 in Shanghai is 11:00 in Tokyo, the opposite direction to the dates in the request.
    QCOMPARE(list.at(0).submitDate, QStringLiteral("2024-03-01 11:00:00"));
    // The text "3" is not converted: a state that is not a number reads as 0, and the row is kept.
    QCOMPARE(list.at(1).orderState, 0);
    // A date in another form is passed on as received instead of being dropped or shifted.
    QCOMPARE(list.at(1).submitDate, QStringLiteral("2024/03/01"));
    QCOMPARE(list.at(2).submitDate, QString());
    QCOMPARE(m_service.lastRequest().json().value("orderStates"), QJsonValue(QJsonArray{1, 3}));
    QVERIFY(Brasko::getErrorMsg().isEmpty());
}

void TestPlatformOrders::orderListFailures_data()
{
    QTest::addColumn<FakeReply>("reply");
    // An empty error means that the call succeeds with an empty page. Otherwise the error text
    // must begin with the given one.
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << platformRefusal("无权限") << "无权限";
    QTest::newRow("not JSON") << FakeReply::text("<html>gateway</html>") << "服务器应答不是JSON";
    QTest::newRow("success, empty page") << platformReply(QJsonObject{{"recordCount", 0}}) << QString();
    QTest::newRow("success, list a text") << platformReply(QJsonObject{{"recordCount", 1}, {"result", "x"}})
                                          << "服务器应答格式错误：字段 result.result 应为数组";
    // The first bad row is the one reported. Row 0 is an object and passes, row 1 is named, and
    // the number in row 2 is not mentioned.
    QTest::newRow("success, rows a text and a number")
        << platformReply(QJsonObject{{"recordCount", 3}, {"result", QJsonArray{QJsonObject(), "a text row", 7}}})
        << "服务器应答格式错误：字段 result.result[1] 应为对象";
    QTest::newRow("success, page a list") << platformReply(QJsonArray{1}) << "服务器应答格式错误：字段 result 应为对象";
}

void TestPlatformOrders::partListsWrongTypes_data()
{
    // "path" chooses the client call, "result" is placed in a reply that reports success, and
    // "error" is the whole text, including the path to the field at fault.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("part list a text") << "getPart" << QJsonValue(QJsonObject{{"partList", "x"}})
                                      << "服务器应答格式错误：字段 result.partList 应为数组";
    QTest::newRow("parts a number") << "getPart" << QJsonValue(7) << "服务器应答格式错误：字段 result 应为对象";
    QTest::newRow("pack list an object") << "getPackList" << QJsonValue(QJsonObject{{"packList", QJsonObject()}})
                                         << "服务器应答格式错误：字段 result.packList 应为数组";
    QTest::newRow("order info a text") << "getPackList" << QJsonValue(QJsonObject{{"orderInfo", "D1"}})
                                       << "服务器应答格式错误：字段 result.orderInfo 应为对象";
    QTest::newRow("drop lists a list") << "getDropList" << QJsonValue(QJsonArray{1})
                                       << "服务器应答格式错误：字段 result 应为对象";
    QTest::newRow("state drop list a text") << "getDropList" << QJsonValue(QJsonObject{{"orderStateData", "x"}})
                                            << "服务器应答格式错误：字段 result.orderStateData 应为数组";
    QTest::newRow("room drop list an object") << "getEnumMap" << QJsonValue(QJsonObject{{"code", 1}})
                                              << "服务器应答格式错误：字段 result 应为数组";
    // Every row of a list is checked as the list is.
    QTest::newRow("part rows texts") << "getPart" << QJsonValue(QJsonObject{{"partList", QJsonArray{"a", "b"}}})
                                     << "服务器应答格式错误：字段 result.partList[0] 应为对象";
    QTest::newRow("pack rows numbers") << "getPackList" << QJsonValue(QJsonObject{{"packList", QJsonArray{1, 2}}})
                                       << "服务器应答格式错误：字段 result.packList[0] 应为对象";
    // Indexes count from 0, so the second part of the second pack is packList[1].partItems[1]. The
    // count "2" is refused as a text, although a part's own "num" may be one.
    QTest::newRow("pack's part count a text")
        << "getPart"
        << QJsonValue(QJsonObject{{"packList", QJsonArray{QJsonObject{{"packNo", "P1"}},
                                                          QJsonObject{{"packNo", "P2"},
                                                                      {"partItems", QJsonArray{QJsonObject{{"partID", "A"}},
                                                                                               QJsonObject{{"partID", "B"},
                                                                                                           {"partNum", "2"}}}}}}}})
        << "服务器应答格式错误：字段 result.packList[1].partItems[1].partNum 应为整数";
    QTest::newRow("pack's part items a text") << "getPackList"
                                              << QJsonValue(QJsonObject{{"packList", QJsonArray{QJsonObject{{"partItems", "x"}}}}})
                                              << "服务器应答格式错误：字段 result.packList[0].partItems 应为数组";
    QTest::newRow("part's pack count a text")
        << "getPart"
        << QJsonValue(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "A"},
                                                                      {"packItems", QJsonArray{QJsonObject{{"packID", "P1"},
                                                                                                           {"partNum", "1"}}}}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].partNum 应为整数";
    QTest::newRow("part's pack ID a number")
        << "getPart"
        << QJsonValue(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "A"},
                                                                      {"packItems", QJsonArray{QJsonObject{{"packID", 7},
                                                                                                           {"partNum", 1}}}}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].packID 应为文本";
    QTest::newRow("state drop list rows texts") << "getDropList" << QJsonValue(QJsonObject{{"orderStateData", QJsonArray{"x"}}})
                                                << "服务器应答格式错误：字段 result.orderStateData[0] 应为对象";
    QTest::newRow("room drop list rows numbers") << "getEnumMap" << QJsonValue(QJsonArray{QJsonObject(), 1})
                                                 << "服务器应答格式错误：字段 result[1] 应为对象";
    QTest::newRow("package rows texts") << "getPackage" << QJsonValue(QJsonArray{"P1", "P2"})
                                        << "服务器应答格式错误：字段 result[0] 应为对象";
    // 1e30 is a whole number as a double but far beyond an int, so it gets the same message as a
    // text or a fraction.
    QTest::newRow("part's pack count 1e30")
        << "getPart"
        << QJsonValue(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "A"},
                                                                      {"packItems", QJsonArray{QJsonObject{{"packID", "P1"},
                                                                                                           {"partNum", 1e30}}}}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].partNum 应为整数";
    QTest::newRow("pack's part count 2.5")
        << "getPackList"
        << QJsonValue(QJsonObject{{"packList", QJsonArray{QJsonObject{{"partItems", QJsonArray{QJsonObject{{"partID", "A"}, {"partNum", 2.5}}}}}}}})
        << "服务器应答格式错误：字段 result.packList[0].partItems[0].partNum 应为整数";
    // Counts are whole numbers of 0 or more; every row carries its key.
    const auto packItem = [](const QJsonObject &item) {
        // Wraps one item as the only part of the only pack, so the indexes in the expected errors
        // are all 0.
        return QJsonValue(QJsonObject{{"packList", QJsonArray{QJsonObject{{"partItems", QJsonArray{item}}}}}});
    };
    const auto partRow = [](const QJsonObject &row) { return QJsonValue(QJsonObject{{"partList", QJsonArray{row}}}); };
    // A negative whole number has its own message, "非负整数" instead of "整数", because its type is
    // right and only its range is not.
    QTest::newRow("pack's part count -1") << "getPackList" << packItem({{"partID", "A"}, {"partNum", -1}})
                                          << "服务器应答格式错误：字段 result.packList[0].partItems[0].partNum 应为非负整数";
    QTest::newRow("part's pack count -1")
        << "getPart" << partRow({{"partID", "A"}, {"packItems", QJsonArray{QJsonObject{{"packID", "P1"}, {"partNum", -1}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].partNum 应为非负整数";
    // This row and the next two show that null, missing and blank IDs are treated alike. The blank
    // row uses a single space, so a length check alone would not be enough.
    QTest::newRow("pack's part ID null") << "getPackList" << packItem({{"partID", QJsonValue()}, {"partNum", 1}})
                                         << "服务器应答格式错误：字段 result.packList[0].partItems[0].partID 应为非空文本";
    QTest::newRow("pack's part ID missing") << "getPart" << packItem({{"partNum", 1}})
                                            << "服务器应答格式错误：字段 result.packList[0].partItems[0].partID 应为非空文本";
    QTest::newRow("pack's part ID empty") << "getPackList" << packItem({{"partID", " "}, {"partNum", 1}})
                                          << "服务器应答格式错误：字段 result.packList[0].partItems[0].partID 应为非空文本";
    QTest::newRow("part's pack ID missing")
        << "getPart" << partRow({{"partID", "A"}, {"packItems", QJsonArray{QJsonObject{{"partNum", 1}}}}})
        << "服务器应答格式错误：字段 result.partList[0].packItems[0].packID 应为非空文本";
    QTest::newRow("part row without its keys") << "getPart" << partRow({{"partName", "侧板"}, {"num", 1}})
                                               << "服务器应答格式错误：字段 result.partList[0].partID 应为非空文本";
    QTest::newRow("part ID null") << "getPart" << partRow({{"partID", QJsonValue()}})
                                  << "服务器应答格式错误：字段 result.partList[0].partID 应为非空文本";
    // With both partID and id blank, the error still names partID.
    QTest::newRow("part ID and bar code empty") << "getPart" << partRow({{"partID", ""}, {"id", " "}})
                                                << "服务器应答格式错误：字段 result.partList[0].partID 应为非空文本";
    const QString numWrong = "服务器应答格式错误：字段 result.partList[0].num 应为非负数量";
    // "num" may be a number or the text of one. An array, an object, a boolean, the text "NaN", a
    // word, a negative or a huge value all end in the same message.
    QTest::newRow("part's num [3]") << "getPart" << partRow({{"partID", "A"}, {"num", QJsonArray{3}}}) << numWrong;
    QTest::newRow("part's num {}") << "getPart" << partRow({{"partID", "A"}, {"num", QJsonObject()}}) << numWrong;
    QTest::newRow("part's num true") << "getPart" << partRow({{"partID", "A"}, {"num", true}}) << numWrong;
    QTest::newRow("part's num NaN") << "getPart" << partRow({{"partID", "A"}, {"num", "NaN"}}) << numWrong;
    QTest::newRow("part's num 1e300") << "getPart" << partRow({{"partID", "A"}, {"num", 1e300}}) << numWrong;
    QTest::newRow("part's num -1") << "getPart" << partRow({{"partID", "A"}, {"num", -1}}) << numWrong;
    QTest::newRow("part's num a word") << "getPart" << partRow({{"partID", "A"}, {"num", "three"}}) << numWrong;
    // The first part is valid and the second is not, so the error must carry index 1.
    QTest::newRow("second part's packed count 1e300")
        << "getPart" << QJsonValue(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "A"}, {"num", 3}},
                                                                      QJsonObject{{"partID", "B"}, {"packedNum", 1e300}}}}})
        << "服务器应答格式错误：字段 result.partList[1].packedNum 应为非负数量";
    QTest::newRow("part's packed count -1") << "getPart" << partRow({{"partID", "A"}, {"num", 3}, {"packedNum", -1}})
                                            << "服务器应答格式错误：字段 result.partList[0].packedNum 应为非负数量";
    // packedNum is stricter than num: the text "3" is refused here, while partCountsRead() accepts
    // it for num.
    QTest::newRow("part's packed count a text") << "getPart" << partRow({{"partID", "A"}, {"num", 3}, {"packedNum", "3"}})
                                                << "服务器应答格式错误：字段 result.partList[0].packedNum 应为非负数量";
    QTest::newRow("pack's own count -1")
        << "getPackList" << QJsonValue(QJsonObject{{"packList", QJsonArray{QJsonObject{{"packNo", "X"}, {"packQty", -1}}}}})
        << "服务器应答格式错误：字段 result.packList[0].packQty 应为非负整数";
    // 1e-320 is above zero, but below the smallest normal double of about 2.2e-308. It is refused
    // and not rounded to 0.
    QTest::newRow("part's num a denormal") << "getPart" << partRow({{"partID", "A"}, {"num", 1e-320}}) << numWrong;
    QTest::newRow("panel rows, one a text") << "getPanel" << QJsonValue(QJsonArray{QJsonObject{{"panelID", "P1"}}, "skip"})
                                            << "服务器应答格式错误：字段 result[1] 应为对象";
}

// A success reply whose list is not a list names the field, as the order lists do; it is
// not an order without parts or packs.
void TestPlatformOrders::partListsWrongTypes()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, result);
    QFETCH(QString, error);
    // Two rows share the drop list address. Their "path" only selects which client call is made;
    // the other values are the last part of a real path.
    const bool dropList = path == "getDropList" || path == "getEnumMap";
    m_service.route("POST", dropList ? QStringLiteral("/api/quenta/getDropList") : "/api/torvik/" + path,
                    platformReply(result));
    // Clears the static error text so that the text compared at the end must come from this call.
    Platform::setError(QString());
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    // The same text must also be logged as a warning. QTest fails the test if that line does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(error));
    // The map and list calls can only return something empty, whereas getPart() and getPackList()
    // return false as well. The error text is what tells a bad reply from an order that really has
    // nothing.
    if (path == "getDropList")
        QVERIFY(Brasko::getQuentaEnumMap("zh_CN").value("orderState").isEmpty());
    else if (path == "getEnumMap")
        QVERIFY(Brasko::getEnumMap(dbg::ComboxEnumOrderRoom).isEmpty());
    else if (path == "getPackage")
        QVERIFY(Brasko::getPackageInfoList({"D001"}, 5, "").isEmpty());
    else if (path == "getPanel")
        QVERIFY(Brasko::getPanelInfoList("D001", "PK1").isEmpty());
    else if (path == "getPart")
        QVERIFY(!Brasko::getPart("D001", parts, packs, order));
    else
        QVERIFY(!Brasko::getPackList("D001", {}, packs, order));
    QCOMPARE(Brasko::getErrorMsg(), error);
    // Nothing half read reaches the caller. In the row where only the second pack is bad, the
    // first, good pack is not handed over either.
    QVERIFY(parts.isEmpty() && packs.isEmpty());
}

void TestPlatformOrders::orderListFailures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    m_service.route("POST", "/api/torvik/getOrder", reply);
    // Both calls read a page made of recordCount and result, so each reply is tried on both.
    m_service.route("POST", "/api/quenta/getOrderLog", reply);
    // An old text is put in place first, so the rows without an error also show that a successful
    // call clears it.
    Platform::setError("an old error");
    int total = 5;
    QVERIFY(Brasko::getTorvikProduceOrderList2(total, 1, 20, QDate(2024, 3, 1), QDate(2024, 3, 1), 0, "", {}).isEmpty());
    // The total is reset from 5 to 0 on failure too, even in the row whose reply claims a
    // recordCount of 3 beside bad rows.
    QCOMPARE(total, 0);
    QVERIFY2(error.isEmpty() ? Brasko::getErrorMsg().isEmpty() : Brasko::getErrorMsg().startsWith(error),
             qPrintable(Brasko::getErrorMsg()));

    QList<Brasko::OrderCloundOpreateLog> logs;
    // The return value follows the table: true exactly when no error is expected, which includes
    // the page without a list.
    QCOMPARE(Brasko::getOrderLog("D001", 1, 20, total, logs), error.isEmpty());
    QVERIFY(logs.isEmpty());
    QVERIFY(error.isEmpty() ? Brasko::getErrorMsg().isEmpty() : Brasko::getErrorMsg().startsWith(error));
}

void TestPlatformOrders::orderLog()
{
    m_service.route("POST", "/api/quenta/getOrderLog", platformReply(QJsonObject{
        {"recordCount", 2},
        {"result", QJsonArray{QJsonObject{{"createUserName", "李四"}, {"logDesc", "下单"}, {"createDate", "2024-03-01 09:00:00"}},
                              QJsonObject{{"createUserName", "王五"}}}}}));
    int total = 0;
    QList<Brasko::OrderCloundOpreateLog> logs;
    // The order number contains a quote. Reading it back from the recorded request shows that it
    // was escaped in the body.
    QVERIFY(Brasko::getOrderLog("D\"1", 2, 50, total, logs));
    QCOMPARE(total, 2);
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs.at(0).createUserName, QStringLiteral("李四"));
    QCOMPARE(logs.at(0).logDesc, QStringLiteral("下单"));
    QVERIFY(logs.at(1).createDate.isEmpty());
    const QJsonObject body = m_service.lastRequest().json();
    QCOMPARE(body.value("orderNo").toString(), QStringLiteral("D\"1"));
    QCOMPARE(body.value("pageSize").toInt(), 50);

    // Without a ticket the call fails with its own message.
    Platform::setTicket(QString());
    QVERIFY(!Brasko::getOrderLog("D1", 1, 20, total, logs));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("用户未登陆！"));
}

void TestPlatformOrders::getPartFromFixture()
{
    // The fixture holds two parts, one pack and the order record, and the checks below depend on
    // its values.
    m_service.route("POST", "/api/torvik/getPart", FakeReply::json(readFile(VELMOR_TEST_DATA_DIR "/data/getPart.json")));
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(Brasko::getPart("D001", parts, packs, order));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->partName, QStringLiteral("左侧板"));
    QVERIFY(parts.at(0)->isPack);
    QCOMPARE(parts.at(0)->packedNum, 1.0);
    QCOMPARE(parts.at(1)->num, 4.0);
    QCOMPARE(packs.size(), 1);
    QCOMPARE(packs.at(0)->packSeq, 1);
    // partItems maps a part ID to the number of pieces of that part in the pack.
    QCOMPARE(packs.at(0)->partItems.value("P1"), 1);
    QVERIFY(order);
    QCOMPARE(order->orderName, QStringLiteral("主卧衣柜"));
    QCOMPARE(m_service.lastRequest().json().value("orderNoOrPackNo").toString(), QStringLiteral("D001"));

    // A second call appends; the order record is the newer one.
    m_service.route("POST", "/api/torvik/getPart", platformReply(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "P9"}}}}}));
    // The lists grow: 2 parts plus 1 make 3. This reply has no packs, so the earlier pack stays as
    // the only one.
    QVERIFY(Brasko::getPart("D002", parts, packs, order));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(packs.size(), 1);
    // The order record is replaced even though the reply has no orderInfo, so the name from the
    // first call is gone.
    QVERIFY(order->orderName.isEmpty());

    m_service.route("POST", "/api/torvik/getPart", platformRefusal("订单不存在"));
    QTest::ignoreMessage(QtDebugMsg, "BraskoServicesManeger::getPart end return status status= false");
    QVERIFY(!Brasko::getPart("D003", parts, packs, order));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("订单不存在"));
    // A refused call adds nothing: the three parts from the two good calls are still there.
    QCOMPARE(parts.size(), 3);
}

void TestPlatformOrders::getPartOfAWholeOrder()
{
    // 20,000 parts' answer in small: big enough to be read beside the window.
    constexpr int partCount = 3000;
    QJsonArray partList;
    // The values follow from the index: the last part, i = 2999, has partID "P2999" and id
    // "102999". Only the first six parts are in pack "K1", so index 5 is the last packed one.
    for (int i = 0; i < partCount; ++i)
        partList.append(QJsonObject{{"partID", QStringLiteral("P%1").arg(i)},
                                    {"id", QStringLiteral("%1").arg(100000 + i)},
                                    {"partName", QStringLiteral("侧板%1").arg(i)},
                                    {"material", QStringLiteral("暖白颗粒板")},
                                    {"num", 1},
                                    {"packID", i < 6 ? "K1" : ""},
                                    {"packItems", i < 6 ? QJsonArray{QJsonObject{{"packID", "K1"}, {"partNum", 1}}} : QJsonArray()}});
    const QJsonObject result{{"partList", partList},
                             {"packList", QJsonArray{QJsonObject{{"packID", "K1"}, {"packNo", "N1"}, {"packSeq", 1}}}},
                             {"orderInfo", QJsonObject{{"orderNo", "D1"}, {"orderName", "整单"}}}};
    m_service.route("POST", "/api/torvik/getPart", platformReply(result));
    int waits = 0;
    // The observer is told when a wait starts and when it ends. Only the starts are counted.
    dbg::HttpUtil::setGuiWaitObserver([&waits](bool waiting, bool) { waits += waiting ? 1 : 0; });
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    const bool read = Brasko::getPart("D1", parts, packs, order);
    // Removed before any check can leave the test, because the observer refers to the local
    // variable "waits".
    dbg::HttpUtil::setGuiWaitObserver({});
    QVERIFY(read);
    // The answer's arrival, its parse and its records: each a wait in which the window goes on.
    QCOMPARE(waits, 3);
    QCOMPARE(parts.size(), partCount);
    QCOMPARE(parts.at(5)->packID, QStringLiteral("K1"));
    QCOMPARE(parts.at(5)->packItems.value("K1"), 1);
    QCOMPARE(parts.last()->partID, QStringLiteral("P2999"));
    QCOMPARE(parts.last()->id, QStringLiteral("102999"));
    QCOMPARE(parts.last()->partName, QStringLiteral("侧板2999"));
    QVERIFY(parts.last()->packID.isEmpty());
    QCOMPARE(packs.size(), 1);
    QCOMPARE(packs.first()->packNo, QStringLiteral("N1"));
    QCOMPARE(order->orderName, QStringLiteral("整单"));
}

void TestPlatformOrders::badWholeOrderAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // A whole order's answer is read beside the window from 256 KB on: each is that big.
    QJsonArray partList;
    // A part takes about 95 bytes as compact JSON, so 6000 of them make some 570 KB. Even half of
    // that stays above the limit of 262,144 bytes, as the row that cuts the answer in the middle
    // needs.
    for (int i = 0; i < 6000; ++i)
        partList.append(QJsonObject{{"partID", QStringLiteral("P%1").arg(i)}, {"partName", QStringLiteral("侧板%1").arg(i)},
                                    {"material", QStringLiteral("暖白颗粒板暖白颗粒板")}, {"num", 1}});
    const auto answer = [](const QJsonObject &result) {
        return QJsonDocument(QJsonObject{{"success", true}, {"result", result}}).toJson(QJsonDocument::Compact);
    };
    const QByteArray whole = answer(QJsonObject{{"partList", partList}, {"packList", QJsonArray()},
                                                {"orderInfo", QJsonObject{{"orderNo", "D1"}}}});
    // Guards the size, so that a shorter row text cannot quietly move these cases to the path for
    // small answers.
    QVERIFY(whole.size() >= 256 * 1024);
    QTest::newRow("cut in the middle") << whole.left(whole.size() / 2) << "服务器应答不是JSON";
    // Each of these Chinese characters takes three bytes in UTF-8. Adding 3 cuts after the first
    // one, on a character boundary but inside a string that is still open.
    QTest::newRow("cut in a string") << whole.left(whole.indexOf("侧板4000") + 3) << "服务器应答不是JSON";
    // The message only has to contain the field's path, so the rows give that and not the full
    // text.
    QTest::newRow("packList a text") << answer(QJsonObject{{"partList", partList}, {"packList", "none"}})
                                     << "result.packList";
    QTest::newRow("orderInfo a list") << answer(QJsonObject{{"partList", partList}, {"orderInfo", QJsonArray{1}}})
                                      << "result.orderInfo";
    QTest::newRow("result a list") << QJsonDocument(QJsonObject{{"success", true}, {"result", partList}})
                                          .toJson(QJsonDocument::Compact)
                                   << "result";
}

// A bad answer read beside the window fails the call with its reason and leaves the
// caller's records as they were.
void TestPlatformOrders::badWholeOrderAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // Checked again for each row, because the cut bodies are shorter than the whole answer
    // measured in the data function.
    QVERIFY(body.size() >= 256 * 1024);
    m_service.route("POST", "/api/torvik/getPart", FakeReply::json(body));
    // The caller's list and order start with "OLD" entries. If the call appended or replaced
    // anything before failing, the checks below would see it.
    QList<QSharedPointer<PartModel>> parts{QSharedPointer<PartModel>::create(QJsonObject{{"partID", "OLD"}})};
    QList<QSharedPointer<PackModel>> packs;
    auto order = QSharedPointer<OrderModel>::create(QJsonObject{{"orderNo", "OLD"}});
    const bool read = Brasko::getPart("D1", parts, packs, order);
    QVERIFY(!read);
    QVERIFY2(Brasko::getErrorMsg().contains(error), qPrintable(Brasko::getErrorMsg()));
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first()->partID, QStringLiteral("OLD"));
    QVERIFY(packs.isEmpty());
    QCOMPARE(order->orderNo, QStringLiteral("OLD"));
}

void TestPlatformOrders::partCreate_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("isDelete");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    // Error 10001 says that the order's split data already exists. The next rows show that its
    // meaning depends on isDelete.
    const FakeReply exists = FakeReply::json(R"({"success":false,"errorCode":10001,"errorMessage":"拆单数据已存在"})");
    QTest::newRow("created") << platformReply(QJsonValue()) << false << true << QString();
    // Without delete, existing data is what the caller wanted, so the call returns true. The
    // service's message is still left in the error text.
    QTest::newRow("10001 without delete") << exists << false << true << "拆单数据已存在";
    // With delete the data should have been made anew, so the same answer counts as a failure.
    QTest::newRow("10001 with delete") << exists << true << false << "拆单数据已存在";
    QTest::newRow("other refusal") << FakeReply::json(R"({"success":false,"errorCode":500,"errorMessage":"失败"})") << false
                                   << false << "失败";
}

void TestPlatformOrders::partCreate()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, isDelete);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    m_service.route("POST", "/api/torvik/partCreate", reply);
    QCOMPARE(Brasko::partCreate("D001", isDelete), ok);
    QCOMPARE(Brasko::getErrorMsg(), error);
    // The whole object is compared, so an additional member in the request would fail the test.
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"orderNo", "D001"}, {"isDelete", isDelete}}));
}

void TestPlatformOrders::panelAndMetalLists()
{
    m_service.route("POST", "/api/torvik/getPanel", platformReply(QJsonArray{
        QJsonObject{{"panelID", "P1"}, {"panelName", "顶板"}, {"size", "600*400"}, {"num", 2.5}, {"IsOutsourcing", true},
                    {"RoomName", "主卧"}, {"basicMaterial", "颗粒板"}}}));
    m_service.route("POST", "/api/torvik/getMetal", platformReply(QJsonArray{
        QJsonObject{{"metalID", "M1"}, {"metalName", "拉手"}, {"style", "黑色"}, {"num", 2.5}, {"relatedMaterial", "铝"}}}));
    const auto panels = Brasko::getPanelInfoList("D\"1", "PK1");
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.at(0)->partName, QStringLiteral("顶板"));
    QCOMPARE(panels.at(0)->sizeOrStyle, QStringLiteral("600*400"));
    // A panel's count of 2.5 reads as 0, while the same 2.5 in a metal row below is kept as it is.
    QCOMPARE(panels.at(0)->num, 0.0);
    // The category does not come from the reply: the client sets it according to which of the two
    // lists was asked for.
    QCOMPARE(panels.at(0)->category, QStringLiteral("板件"));
    QVERIFY(panels.at(0)->isOutsourcing);
    // Compared byte for byte, which covers the member order and the escaped quote in the order
    // number.
    QCOMPARE(m_service.lastRequest().body, QByteArray(R"({"orderNo":"D\"1","packBarCode":"PK1"})"));

    const auto metals = Brasko::getMetalInfoList("D1", "PK1");
    QCOMPARE(metals.size(), 1);
    QCOMPARE(metals.at(0)->num, 2.5);
    // Panels and metals share one record type. sizeOrStyle takes "size" from a panel and "style"
    // from a metal, and basicMaterial takes "relatedMaterial" from a metal.
    QCOMPARE(metals.at(0)->sizeOrStyle, QStringLiteral("黑色"));
    QCOMPARE(metals.at(0)->basicMaterial, QStringLiteral("铝"));
    QCOMPARE(metals.at(0)->category, QStringLiteral("五金"));

    m_service.clearRequests();
    // An empty pack code gives an empty list without asking the service.
    QVERIFY(Brasko::getPanelInfoList("D1", "").isEmpty());
    QVERIFY(m_service.requests().isEmpty());
}

void TestPlatformOrders::packedTypes()
{
    m_service.route("POST", "/api/torvik/getPackedType", platformReply(QJsonArray{1, 2, 0}));
    QString error = "old";
    // The codes keep the order of the reply, and 0 is a valid code among them.
    QCOMPARE(Brasko::getPackedType("", error), (QList<int>{1, 2, 0}));
    QVERIFY(error.isEmpty());
    // An empty order number is left out of the body instead of being sent as an empty text.
    QCOMPARE(m_service.lastRequest().body, QByteArray("{}"));
    m_service.route("POST", "/api/torvik/getPackedType", FakeReply::text("oops"));
    QVERIFY(Brasko::getPackedType("D1", error).isEmpty());
    // This call has its own wording for an answer that is not JSON, unlike the order lists.
    QCOMPARE(error, QStringLiteral("请求未收到结果！"));
}

void TestPlatformOrders::packedTypesNotCodes_data()
{
    QTest::addColumn<QJsonArray>("codes");
    QTest::addColumn<QString>("error");
    // The 1 before the bad value is good, yet the result is empty: one bad code discards the whole
    // list.
    QTest::newRow("2.5") << QJsonArray{1, 2.5} << "服务器应答格式错误：字段 result[1] 应为非负整数";
    QTest::newRow("1e300") << QJsonArray{1e300} << "服务器应答格式错误：字段 result[0] 应为非负整数";
    // An int ends at 2,147,483,647. 3e9 is whole and positive but would not fit.
    QTest::newRow("3e9, past int") << QJsonArray{3e9} << "服务器应答格式错误：字段 result[0] 应为非负整数";
    QTest::newRow("-1") << QJsonArray{-1} << "服务器应答格式错误：字段 result[0] 应为非负整数";
    QTest::newRow("a text") << QJsonArray{"1"} << "服务器应答格式错误：字段 result[0] 应为非负整数";
}

// A code that is no whole number of 0 or more is named, not read as type 0.
void TestPlatformOrders::packedTypesNotCodes()
{
    QFETCH(QJsonArray, codes);
    QFETCH(QString, error);
    m_service.route("POST", "/api/torvik/getPackedType", platformReply(codes));
    QString text;
    QVERIFY(Brasko::getPackedType("D1", text).isEmpty());
    QCOMPARE(text, error);
}

void TestPlatformOrders::partCountsRead_data()
{
    QTest::addColumn<QJsonValue>("num");
    QTest::addColumn<double>("read");
    QTest::newRow("3") << QJsonValue(3) << 3.0;
    QTest::newRow("text 3") << QJsonValue("3") << 3.0;
    // The leading space is ignored when the text is read as a number.
    QTest::newRow("text 2.5") << QJsonValue(" 2.5") << 2.5;
    QTest::newRow("0") << QJsonValue(0) << 0.0;
    // Null means that no count was given. It reads as 0 and is not an error, unlike a word or a
    // boolean.
    QTest::newRow("null, none given") << QJsonValue() << 0.0;
    QTest::newRow("2.0") << QJsonValue(2.0) << 2.0;
    QTest::newRow("text 3.0") << QJsonValue("3.0") << 3.0;
    QTest::newRow("-0") << QJsonValue(-0.0) << 0.0;
}

// A part's count as a number or as the text of one reads as that number.
void TestPlatformOrders::partCountsRead()
{
    QFETCH(QJsonValue, num);
    QFETCH(double, read);
    m_service.route("POST", "/api/torvik/getPart",
                    platformReply(QJsonObject{{"partList", QJsonArray{QJsonObject{{"partID", "A"}, {"num", num}}}}}));
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY(Brasko::getPart("D001", parts, packs, order));
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first()->num, read);
    // -0.0 compares equal to 0.0, so the check above cannot tell them apart. Only the sign bit
    // can.
    QVERIFY(!std::signbit(parts.first()->num)); // shown as "0", not "-0"
}

void TestPlatformOrders::enumMaps()
{
    // One address serves two calls. A body with enumType asks for a single list, and one without
    // it asks for the set of lists by name.
    m_service.route("POST", "/api/quenta/getDropList", [](const RecordedRequest &r) {
        if (r.json().contains("enumType"))
            return platformReply(QJsonArray{QJsonObject{{"code", 1}, {"desc", "a"}}, QJsonObject{{"code", 1}, {"desc", "b"}}});
        return platformReply(QJsonObject{{"orderStateData", QJsonArray{QJsonObject{{"code", 3}, {"desc", "生产中"}}}}});
    });
    const auto maps = Brasko::getQuentaEnumMap("en-US");
    // Both names are in the map although the reply has only the states. The list that is not in
    // the reply is present and empty.
    QCOMPARE(maps.keys(), (QStringList{"orderRoom", "orderState"}));
    QCOMPARE(maps.value("orderState").value(3), QStringLiteral("生产中"));
    QVERIFY(maps.value("orderRoom").isEmpty());
    QCOMPARE(m_service.lastRequest().body, QByteArray(R"({"productID":"FXCPF"})"));

    // The reply has code 1 twice, with "a" and then "b". The later entry wins.
    QCOMPARE(Brasko::getEnumMap(dbg::ComboxEnumOrderRoom), (QMap<int, QString>{{1, "b"}}));
    QCOMPARE(m_service.lastRequest().body, QByteArray(R"({"productID":"FXCPF","enumType":1})"));
    // With ComboxEnumNone the enumType member is left out, and the body equals that of the call
    // for all lists.
    Brasko::getEnumMap(dbg::ComboxEnumNone);
    QCOMPARE(m_service.lastRequest().body, QByteArray(R"({"productID":"FXCPF"})"));
}

void TestPlatformOrders::getXmlRecordsFiles()
{
    // Starts without a key record, so the count of one entry below belongs to this order alone.
    QFile::remove(Velmor::basePath("temp/local/CRMOrderKeyInfo.json"));
    serveFiles("D100", {{"a.xml", "<Root><a/></Root>"}, {"b.xml", "<Root><b/></Root>"}, {"c.xml", "<Root><c/></Root>"}});
    const QString folder = orderFolder("D100");
    // The last argument asks for the files to be entered in the key record after the download.
    // With false only the files are saved.
    QVERIFY2(Brasko::getXml("D100", folder, true), qPrintable(Brasko::getErrorMsg()));
    QCOMPARE(readFile(folder + "/a.xml"), QByteArray("<Root><a/></Root>"));
    QCOMPARE(readFile(folder + "/c.xml"), QByteArray("<Root><c/></Root>"));
    // Exactly the three files and no leftovers of the download.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);

    const QJsonObject cache = QJsonDocument::fromJson(readFile(Velmor::basePath("temp/local/CRMOrderKeyInfo.json"))).object();
    const QJsonArray entries = cache.value("orderInfo").toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toObject().value("orderNo").toString(), QStringLiteral("D100"));
    const QJsonArray files = entries.at(0).toObject().value("xmlInfo").toArray();
    QCOMPARE(files.size(), 3);
    // "fileNmae" is how the member is spelt in the stored record. Reading and writing must both
    // keep this spelling, or records already on disk would no longer match.
    QCOMPARE(files.at(1).toObject().value("fileNmae").toString(), QStringLiteral("b.xml"));

    QMap<QString, bool> changed;
    QString error;
    // The service still lists the same files in the same order with the same keys, so the
    // comparison with the record finds no change.
    QVERIFY(Brasko::isOrderListInfoChanged({"D100"}, changed, error));
    QCOMPARE(changed.value("D100"), false);
}

void TestPlatformOrders::reorderedFilesMarkChanged()
{
    serveFiles("D200", {{"a.xml", "<Root><a/></Root>"}, {"b.xml", "<Root><b/></Root>"}});
    QVERIFY(Brasko::getXml("D200", orderFolder("D200"), true));
    serveFiles("D200", {{"b.xml", "<Root><b/></Root>"}, {"a.xml", "<Root><a/></Root>"}});
    // Replaces the list that serveFiles() has just set by one answer with the rows of two orders.
    // The D200 rows differ from the recorded ones both in their order and in their keys.
    m_service.route("POST", "/api/torvik/getProduceFileList", platformReply(QJsonArray{
        fileRow("D200", "b.xml", "k2"), fileRow("D200", "a.xml", "k1"), fileRow("D201", "x.xml", "kx")}));

    // The entry for "other" was put in by the caller and must still be there afterwards: the call
    // adds to the map and does not clear it.
    QMap<QString, bool> changed{{"other", true}};
    QString error;
    QVERIFY(Brasko::isOrderListInfoChanged({"D200", "D201"}, changed, error));
    QCOMPARE(changed.value("D200"), true);
    QCOMPARE(changed.value("D201"), false); // first sight: recorded as the reference
    QCOMPARE(changed.value("other"), true);
    // Both orders are asked for in a single request.
    QCOMPARE(m_service.lastRequest().json().value("orderNos"), QJsonValue(QJsonArray{"D200", "D201"}));
    // The order seen for the first time is written to the record, so a later check has something
    // to compare with.
    QVERIFY(readFile(Velmor::basePath("temp/local/CRMOrderKeyInfo.json")).contains("D201"));
}

void TestPlatformOrders::failedDownloadKeepsEarlierFiles()
{
    const QString folder = orderFolder("D300");
    serveFiles("D300", {{"a.xml", "<Root><a v='1'/></Root>"}, {"b.xml", "<Root><b v='1'/></Root>"}});
    QVERIFY(Brasko::getXml("D300", folder, false));
    // The second file is gone from storage now.
    serveFiles("D300", {{"a.xml", "<Root><a v='2'/></Root>"}, {"b.xml", "<Root><b v='2'/></Root>"}});
    // Replaces only the reply for b.xml. The path is built with the same hash as in serveFiles().
    m_cdn.route("GET", "/oss/orders/D300/" + QString::number(qHash(QStringLiteral("b.xml"))) + ".xml", FakeReply::text("gone", 404));
    QVERIFY(!Brasko::getXml("D300", folder, false));
    QVERIFY2(Brasko::getErrorMsg().startsWith("Http状态代码:404"), qPrintable(Brasko::getErrorMsg()));
    // Files are replaced one at a time and not as a set: a.xml is already the new version when
    // b.xml fails.
    QCOMPARE(readFile(folder + "/a.xml"), QByteArray("<Root><a v='2'/></Root>"));
    QCOMPARE(readFile(folder + "/b.xml"), QByteArray("<Root><b v='1'/></Root>")); // the good file was not spoiled
    // The failed download leaves no temporary file in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a.xml", "b.xml"}));
}

void TestPlatformOrders::unsafeFileNameStaysInside()
{
    const QString folder = orderFolder("D400");
    // From temp/orders/D400 two steps up lead to temp, so taken literally this name would write
    // temp/x.xml. That path is checked next.
    serveFiles("D400", {{"../../x.xml", "<evil/>"}, {"", "<uid/>"}});
    QVERIFY2(Brasko::getXml("D400", folder, false), qPrintable(Brasko::getErrorMsg()));
    QVERIFY(!QFile::exists(Velmor::basePath("temp/x.xml")));
    QVERIFY(!QFile::exists(Velmor::basePath("x.xml")));
    // Hidden files are included because a cleaned name could begin with a dot.
    const QStringList saved = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(saved.size(), 2);
    QVERIFY(saved.contains("uid-")); // an empty name falls back to the file's uid
    for (const QString &name : saved)
        QVERIFY(!name.contains('/'));

    // ".." names a folder and has no usable file name in it, so the call fails and shows the name
    // in its error.
    serveFiles("D401", {{"..", "<x/>"}});
    QVERIFY(!Brasko::getXml("D401", orderFolder("D401"), false));
    QVERIFY(Brasko::getErrorMsg().contains(".."));
}

void TestPlatformOrders::damagedCacheRecovered()
{
    const QString cache = Velmor::basePath("temp/local/CRMOrderKeyInfo.json");
    QDir().mkpath(QFileInfo(cache).absolutePath());
    QFile f(cache);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON that stops inside the array, as a write that was cut off would leave it.
    f.write("{\"orderInfo\": [ {\"orderNo\": \"D1\"");
    f.close();

    serveFiles("D500", {{"a.xml", "<Root><a/></Root>"}});
    QVERIFY2(Brasko::getXml("D500", orderFolder("D500"), true), qPrintable(Brasko::getErrorMsg()));
    const QJsonObject rebuilt = QJsonDocument::fromJson(readFile(cache)).object();
    // The rebuilt record has a single entry, for the order just downloaded. Nothing is taken over
    // from the damaged text, not even the readable "D1".
    QCOMPARE(rebuilt.value("orderInfo").toArray().size(), 1);
    // The damaged file is kept beside the new one under another name instead of being overwritten.
    const QStringList aside = QDir(QFileInfo(cache).absolutePath()).entryList({"CRMOrderKeyInfo.json.damaged-*"});
    QCOMPARE(aside.size(), 1);
}

void TestPlatformOrders::cdnAddressMissing_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("gateway error 502") << FakeReply::text("<html>502</html>", 502, "text/html") << "Http状态代码:502";
    // The status is fine but the body holds no address, so the client reports its own message and
    // no HTTP status.
    QTest::newRow("HTML with status 200") << FakeReply::text("<html>login</html>", 200, "text/html") << "获取ossUrl失败！";
    QTest::newRow("empty address") << platformReply(QString()) << "获取ossUrl失败！";
    QTest::newRow("refused") << platformRefusal("存储未开通") << "存储未开通";
}

// Without the storage address no file can be fetched; the order page must still say why.
void TestPlatformOrders::cdnAddressMissing()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    serveFiles("D700", {{"a.xml", "<Root><a/></Root>"}});
    m_service.route("POST", "/api/login/getOssCdnUrl", reply);
    // The result is kept in a variable and the good route is restored before the first check. A
    // failed check returns at once and would otherwise leave every later download without an
    // address.
    const bool ok = Brasko::getXml("D700", orderFolder("D700"), false);
    m_service.route("POST", "/api/login/getOssCdnUrl", platformReply(m_cdn.baseUrl() + "/oss"));
    QVERIFY(!ok);
    QVERIFY2(Brasko::getErrorMsg().startsWith(error), qPrintable(Brasko::getErrorMsg()));
    QVERIFY(!QFile::exists(orderFolder("D700") + "/a.xml"));
    // The address is asked for without the ticket, although one is held at this point.
    QVERIFY(m_service.requests("/api/login/getOssCdnUrl").at(0).header("VelmorMes").isEmpty());
}

void TestPlatformOrders::fileListFailures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    // The service's reason is not passed on here: the caller gets a general text in its place.
    QTest::newRow("refused, with a message") << platformRefusal("订单不存在") << "请求失败！";
    QTest::newRow("no files") << platformReply(QJsonArray()) << "查询的已下载列表无拆单文件！";
    QTest::newRow("not JSON") << FakeReply::text("busy") << "请求未收到结果！";
}

// The files arrive, but the key record cannot be made: the download reports it.
void TestPlatformOrders::fileListFailures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    const QString folder = orderFolder("D800");
    serveFiles("D800", {{"a.xml", "<Root><a/></Root>"}});
    m_service.route("POST", "/api/torvik/getProduceFileList", reply);
    // The call fails because the keys cannot be recorded, yet a.xml has been saved, as the next
    // lines check.
    QVERIFY(!Brasko::getXml("D800", folder, true));
    QCOMPARE(Brasko::getErrorMsg(), error);
    QCOMPARE(readFile(folder + "/a.xml"), QByteArray("<Root><a/></Root>"));
    // The same download without the record succeeds, since it does not need the file list.
    QVERIFY(Brasko::getXml("D800", folder, false));

    QMap<QString, bool> changed;
    QString listError;
    QVERIFY(!Brasko::isOrderListInfoChanged({"D800"}, changed, listError));
    QCOMPARE(listError, error);
    // The default of true makes a missing entry visible: the call must have stored false for the
    // order even though it failed.
    QCOMPARE(changed.value("D800", true), false);
}

void TestPlatformOrders::storageAddressAndCredential()
{
    m_service.route("POST", "/api/system/getOssCredential", platformReply(QJsonObject{
        {"accessKeyId", "id"}, {"accessKeySecret", "secret"}, {"bucketName", "bucket"}, {"endpoint", "ep"},
        {"expiration", "exp"}, {"ossRequestId", "req"}, {"regionID", "region"}, {"securityToken", "token"}}));
    // The eight output texts are filled in argument order. The comparison below lists them in that
    // order, so two swapped arguments would be noticed.
    QString out[8];
    const auto fetch = [&out] {
        return Brasko::getOssCredential(out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7]);
    };
    QVERIFY(fetch());
    QCOMPARE(QStringList(std::begin(out), std::end(out)),
             (QStringList{"id", "secret", "bucket", "ep", "exp", "req", "region", "token"}));
    QCOMPARE(m_service.lastRequest().header("VelmorMes"), QByteArray("TK-O"));
    QVERIFY(m_service.lastRequest().body.isEmpty());

    m_service.route("POST", "/api/system/getOssCredential", platformRefusal("凭证已停用"));
    QTest::ignoreMessage(QtCriticalMsg, "凭证已停用");
    QVERIFY(!fetch());
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("凭证已停用"));
    // A failed call empties the outputs, so the caller cannot go on with the credential from the
    // earlier success.
    QVERIFY(out[0].isEmpty() && out[7].isEmpty());

    // The storage address needs no login; the credential does.
    Platform::setTicket(QString());
    m_service.clearRequests();
    QCOMPARE(Brasko::getOssCdnUrl(), m_cdn.baseUrl() + "/oss");
    QVERIFY(!fetch());
    // The one request is the one for the storage address. Without a ticket the credential call
    // stops before it sends anything.
    QCOMPARE(m_service.requests().size(), 1);
}

void TestPlatformOrders::downloadAndSave_data()
{
    // The enum is carried as an int, so that it needs no metatype declaration. The test casts it
    // back.
    QTest::addColumn<int>("encode");
    QTest::addColumn<bool>("inPieces");
    QTest::newRow("as received") << int(dbg::EncodeNone) << false;
    QTest::newRow("base64") << int(dbg::EncodeBase64) << false;
    // Pieces of 7 bytes never fall on Base64's groups of three.
    QTest::newRow("base64 in pieces") << int(dbg::EncodeBase64) << true;
}

void TestPlatformOrders::downloadAndSave()
{
    QFETCH(int, encode);
    QFETCH(bool, inPieces);
    // Starts with bytes that are not printable, so the content cannot pass through a text
    // conversion unnoticed. The hex escape ends before "zip" because z is not a hex digit.
    QByteArray body("\x01\x02zip");
    // Adds 300 bytes to the first 5. The 305 bytes arrive as 43 pieces of 7 and one of 4, and
    // since 305 leaves 2 when divided by 3, the Base64 text also ends with padding.
    for (int i = 0; inPieces && i < 300; ++i)
        body.append(char(i * 37));
    // The expected text is encoded in one go, so bytes that are encoded as they arrive must give
    // the same result as the whole.
    const QByteArray expected = encode == dbg::EncodeBase64 ? body.toBase64() : body;
    FakeReply reply = FakeReply::text(body);
    if (inPieces) {
        reply.behaviour = FakeReply::Trickle;
        reply.chunkSize = 7;
        reply.intervalMs = 1;
    }
    m_cdn.route("GET", "/pkg.bin", reply);
    // The call has to create these folders itself, as no other test uses them.
    const QString target = Velmor::basePath("temp/deep/er/pkg.bin");
    QVERIFY(Brasko::downloadAndSaveFile(m_cdn.baseUrl() + "/pkg.bin", target, dbg::EncodeEnum(encode)));
    QCOMPARE(readFile(target), expected);

    // An empty address is refused before the target is touched, so the file from the first
    // download must still be complete.
    QVERIFY(!Brasko::downloadAndSaveFile("", target, dbg::EncodeNone));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("url地址或本地路径不能为空!"));
    QCOMPARE(readFile(target), expected);
}

void TestPlatformOrders::produceFilesByUrl()
{
    m_cdn.route("GET", "/f/ok.xml", FakeReply::text("<ok/>"));
    // No route exists for missing.xml, so the first file fails. The second must be fetched all the
    // same.
    m_service.route("POST", "/api/torvik/getProduceFile", platformReply(QJsonArray{
        QJsonObject{{"fileName", "bad.xml"}, {"fileUrl", m_cdn.baseUrl() + "/f/missing.xml"}},
        QJsonObject{{"fileName", "ok.xml"}, {"fileUrl", m_cdn.baseUrl() + "/f/ok.xml"}}}));
    const QString folder = orderFolder("D600") + "/";
    QString error;
    const QStringList saved = Brasko::getTorvikProduceFile("D600", folder, error);
    // Only saved files are returned, with a cleaned path: the trailing slash of the folder does
    // not become a double one.
    QCOMPARE(saved, QStringList{QDir::cleanPath(folder + "ok.xml")});
    QCOMPARE(error, QStringLiteral("下载文件失败：bad.xml"));
}

void TestPlatformOrders::collidingNamesFail()
{
    // Both names clean to "cab_1.xml": one file would stay while the cache records two.
    const QString folder = orderFolder("D410");
    serveFiles("D410", {{"cab/1.xml", "<Root><a/></Root>"}, {"cab_1.xml", "<Root><b/></Root>"}});
    QVERIFY(!Brasko::getXml("D410", folder, true));
    // The error shows both original names, because the cleaned name alone would not tell which
    // entries clash.
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("订单文件名冲突：cab/1.xml 与 cab_1.xml 会保存为同一个文件"));
    // The clash is found from the list before anything is fetched, so neither file is downloaded
    // and the folder stays empty.
    QVERIFY(m_cdn.requests().isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!readFile(Velmor::basePath("temp/local/CRMOrderKeyInfo.json")).contains("D410"));
}

void TestPlatformOrders::statusPagesNotStored_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("302") << 302;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
}

void TestPlatformOrders::statusPagesNotStored()
{
    // The content host answers with a page that is well-formed XML but not the order's file.
    QFETCH(int, status);
    // The status becomes part of the order number, for example "D42302", so each row has a folder
    // and a record entry of its own.
    const QString order = QStringLiteral("D42%1").arg(status);
    const QString folder = orderFolder(order);
    serveFiles(order, {{"a.xml", "<Root><a/></Root>"}});
    FakeReply page = FakeReply::text("<html><body>login</body></html>", status, "text/html");
    // Gives the redirect somewhere to go. If the client followed it, a second request would reach
    // the content host, and the count of 1 below rules that out.
    page.headers.append(qMakePair(QByteArray("Location"), (m_cdn.baseUrl() + "/login").toUtf8()));
    m_cdn.route("GET", "/oss/orders/" + order + "/" + QString::number(qHash(QStringLiteral("a.xml"))) + ".xml", page);
    QVERIFY(!Brasko::getXml(order, folder, true));
    // The text is the status, a line break and two spaces, followed by details that are not
    // compared.
    QVERIFY2(Brasko::getErrorMsg().startsWith(QStringLiteral("Http状态代码:%1\r\n  ").arg(status)), qPrintable(Brasko::getErrorMsg()));
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(m_cdn.requests().size(), 1);
    // A failed download must not enter the record, or a later check would treat the order as
    // already fetched.
    QVERIFY(!readFile(Velmor::basePath("temp/local/CRMOrderKeyInfo.json")).contains(order.toUtf8()));
}

void TestPlatformOrders::loginEndsMidDownload()
{
    // Another page logs out while the first file comes in: the second cannot be fetched.
    const QString folder = orderFolder("D430");
    serveFiles("D430", {{"a.xml", "<Root><a/></Root>"}, {"b.xml", "<Root><b/></Root>"}});
    // The handler runs while the client waits for a.xml, so the ticket disappears in the middle of
    // getXml(). The file itself is still delivered in full.
    m_cdn.route("GET", "/oss/orders/D430/" + QString::number(qHash(QStringLiteral("a.xml"))) + ".xml",
                [](const RecordedRequest &) {
                    Platform::setTicket(QString());
                    return FakeReply::text("<Root><a/></Root>", 200, "application/xml");
                });
    QVERIFY(!Brasko::getXml("D430", folder, false));
    // The ticket is looked at again for the second file and not just once at the start. What was
    // already saved stays.
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("用户未登陆！"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"a.xml"});
}

void TestPlatformOrders::ticketWithLineBreakNotSent()
{
    // The ticket comes from the login's answer; a line break in it would add a header.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^请求头含有控制字符")));
    // Sent as it is, the part after the line break would become a header line of its own.
    Platform::setTicket("TK-O\r\nX-Admin: 1");
    QVERIFY(!Brasko::getXml("D440", orderFolder("D440"), false));
    QVERIFY2(Brasko::getErrorMsg().startsWith(QStringLiteral("请求头含有控制字符，请求未发送：")), qPrintable(Brasko::getErrorMsg()));
    // Refused before anything is sent: the service does not see even the request for the file
    // list.
    QVERIFY(m_service.requests().isEmpty());
}

// Sets the time zone that orderListBody() and orderListRows() count on. In another zone their
// expected hours would be wrong.
VELMOR_TEST_MAIN_IN_TOKYO(TestPlatformOrders)

#include "tst_platformorders.moc"
