/*
 * Drives the static packing, storage, delivery, reporting and update calls of
 * BraskoServicesManeger over real HTTP against two local fake servers. A typical test registers a
 * canned reply for a path, makes the call, then checks the recorded request, the return value and
 * the text from getErrorMsg(). Ticket, error text, reporting token and account flag live in static
 * state shared by the tests, so init() sets the ticket afresh and tests set whatever else they
 * depend on. The data functions supply table rows to the test of the same name, and init() and
 * cleanup() run around each row.
 */
#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "SettingManager.h"

#include "FileBytes.h"
#include "PlatformFake.h"

#include "common/SafePath.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <functional>

using namespace velmor::test;
using Brasko = dbg::BraskoServicesManeger;

namespace {

// Derives from the service class only to reach its static ticket, so a test can be logged in or
// logged out without sending a login request.
struct Platform : Brasko
{
    static void setTicket(const QString &ticket) { m_UserTicket = ticket; }
};

// Holds the characters P"01\2. A quote and a backslash both need escaping in JSON, so the wire
// form is P\"01\\2; a body built by plain concatenation would break on it.
const QString trickyPackNo = QStringLiteral("P\"01\\2");

// Builds a pack whose quantity follows the number of ids. The part numbers are a separate list on
// purpose: passing two ids and one number gives the incomplete pack that must be refused.
QSharedPointer<PackPartModel> pack(const QString &packNo, const QStringList &ids, const QStringList &nums)
{
    auto p = QSharedPointer<PackPartModel>::create();
    p->packType = 0;
    p->pkgCategory = QStringLiteral("板件");
    p->packDate = QStringLiteral("2024-03-01 10:00:00");
    p->packNo = packNo;
    p->packQty = ids.size();
    p->packSeq = QStringLiteral("3");
    p->partIDs = ids;
    p->partNums = nums;
    return p;
}

using Call = std::function<void()>;
using Operation = std::function<bool()>;

} // namespace

// QTest carries column values in QVariant, so both function types must be declared as metatypes
// before addColumn and QFETCH can use them. Call drops the result of the operation, Operation
// keeps its bool.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Operation)

class TestPlatformPacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void goldenBodies_data();
    void goldenBodies();
    void incompletePackNotSent();
    void memberTextsCannotReshapeRequest();
    void packNumberArrivesIntact();
    void packListStates();
    void barCode_data();
    void barCode();
    void errorTextOperations();
    void packageStateFilter_data();
    void packageStateFilter();
    void packageRecords();
    void lableCodeFolderAndCache();
    void reporting_data();
    void reporting();
    void upgradeList();
    void languagePackage_data();
    void languagePackage();
    void cutPackingSentOnce_data();
    void cutPackingSentOnce();
    void packWhileHeartbeatStalls();

private:
    // Stands for both the platform and the gateway; gateway requests are told apart by the /gw
    // prefix of their path.
    FakeHttpService m_service;
    // A separate host for the language file, so the download goes to an address taken from the
    // gateway's reply and not from the settings.
    FakeHttpService m_cdn;
};

// The servers must listen before their base URLs are written to the settings, and both must happen
// before the first service call, otherwise the calls would not reach the fakes.
void TestPlatformPacking::initTestCase()
{
    QVERIFY(m_service.listen());
    QVERIFY(m_cdn.listen());
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "OmsUrl", m_service.baseUrl()));
    QVERIFY(settings->setValue("Login", "MachineUrl", m_service.baseUrl()));
    QVERIFY(settings->setValue("Login", "GatewayUrl", m_service.baseUrl() + "/gw"));
}

// Several tests end with an empty ticket, and many count requests exactly, so both the ticket and
// the request logs are set again before each test and each data row. Routes are not cleared here.
void TestPlatformPacking::init()
{
    Platform::setTicket("TK-P");
    m_service.clearRequests();
    m_cdn.clearRequests();
}

// A failing check returns from the test function at once. Resetting the time-outs here and not at
// the end of the tests that shorten them keeps a failure from affecting the tests that follow.
void TestPlatformPacking::cleanup()
{
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
}

// Each row pairs a call with the path it must post to and the exact body expected. Bodies written
// through QJsonObject have their keys in sorted order; the hand-assembled ones keep the order in
// which the members were put together.
void TestPlatformPacking::goldenBodies_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("golden");
    QTest::addColumn<bool>("indented"); // written by the framework's writer: compared as compact JSON

    // The lambdas run after this function has returned, so the variables they pass by reference
    // must be static. That also lets the lambdas use them without a capture.
    static QString error;
    static QString folder = "lable";
    static int mode = 0;
    static QString json;
    static QList<dbg::AutoUpdateInfo> rows;
    static QString language = "vi-VN";
    static QSharedPointer<OrderModel> order;
    static QList<QSharedPointer<PackModel>> packs;

    QTest::newRow("packPart") << Call([] { Brasko::packPart({pack(trickyPackNo, {"a", "b"}, {"1", "2"})}); })
        << "/api/torvik/packPart"
        << QByteArray(R"({"packList":[{"packDate":"2024-03-01 10:00:00","packNo":"P\"01\\2","packQty":2,"packSeq":"3",)"
                      R"("packType":0,"partID":["a","b"],"partItems":[{"partID":"a","partNum":"1"},{"partID":"b","partNum":"2"}],)"
                      R"("pkgCategory":"板件"}]})") << true;
    // With no parts the quantity is 0 and both part lists are still sent as empty arrays, not left
    // out.
    QTest::newRow("packPart, no parts") << Call([] { Brasko::packPart({pack("P1", {}, {})}); }) << "/api/torvik/packPart"
        << QByteArray(R"({"packList":[{"packDate":"2024-03-01 10:00:00","packNo":"P1","packQty":0,"packSeq":"3",)"
                      R"("packType":0,"partID":[],"partItems":[],"pkgCategory":"板件"}]})") << true;
    // The ids go out in the order given, K2 before K1.
    QTest::newRow("packDelete") << Call([] { Brasko::packDelete({"K2", "K1"}); }) << "/api/torvik/packDelete"
        << QByteArray(R"({"packIDs":["K2","K1"]})") << true;
    // Given b then a, but sent a then b: the list leaves ordered by packID, unlike the id list of
    // packDelete.
    QTest::newRow("updatePackSeq") << Call([] { Brasko::updatePackSeq({{"b", 2}, {"a", 1}}); }) << "/api/torvik/updatePackSeq"
        << QByteArray(R"({"list":[{"packID":"a","packSeq":1},{"packID":"b","packSeq":2}]})") << true;
    QTest::newRow("getPkgBarCode") << Call([] { Brasko::getPkgBarCode("3"); }) << "/api/torvik/getPkgBarCode"
        << QByteArray(R"({"qty":"3"})") << false;
    // An empty list of wanted states adds nothing to the body. packListStates() shows that the
    // states are applied to the reply instead.
    QTest::newRow("getPackList") << Call([] { Brasko::getPackList("D1", {}, packs, order); }) << "/api/torvik/getPackList"
        << QByteArray(R"({"orderNoOrPackNo":"D1"})") << true;
    // The member texts are ready-made JSON fragments without braces. They are joined with commas
    // after orderNo, so "b":1 and "a":[2],"c":"x" end up side by side in one object.
    QTest::newRow("packPanel") << Call([] { Brasko::packPanel("D1", R"("b":1)", R"("a":[2],"c":"x")", error); })
        << "/api/torvik/packPanel" << QByteArray(R"({"orderNo":"D1","b":1,"a":[2],"c":"x"})") << false;
    // An empty order number drops the orderNo member together with its comma, so the object starts
    // directly with the first fragment.
    QTest::newRow("packPanel, no order") << Call([] { Brasko::packPanel("", R"("b":1)", R"("a":2)", error); })
        << "/api/torvik/packPanel" << QByteArray(R"({"b":1,"a":2})") << false;
    // Although the body is assembled by hand, the order number is escaped: D"1 is sent as D\"1.
    QTest::newRow("packMetal") << Call([] { Brasko::packMetal("D\"1", R"("m":1)", R"("n":2)", error); })
        << "/api/torvik/packMetal" << QByteArray(R"({"orderNo":"D\"1","m":1,"n":2})") << false;
    QTest::newRow("packOrderComplete")
        << Call([] { Brasko::packOrderComplete("D1", R"("a":1)", R"("b":2)", R"("c":3)", R"("d":4)", error); })
        << "/api/torvik/packOrderComplete" << QByteArray(R"({"orderNo":"D1","a":1,"b":2,"c":3,"d":4})") << false;
    QTest::newRow("packStore") << Call([] {
        auto s = QSharedPointer<PackStoreModel>::create();
        s->packID = "K1"; s->packNo = "P1"; s->storeAreaCode = "A"; s->storeArea = "A-01"; s->storeDate = "2024-03-01";
        s->storeName = "一号仓";
        Brasko::packStore({s});
    }) << "/api/torvik/packStore"
       << QByteArray(R"({"storeList":[{"packID":"K1","packNo":"P1","storeArea":"A-01","storeAreaCode":"A","storeDate":"2024-03-01","storeName":"一号仓"}]})")
       << true;
    QTest::newRow("packStore, empty") << Call([] { Brasko::packStore({}); }) << "/api/torvik/packStore"
        << QByteArray(R"({"storeList":[]})") << true;
    QTest::newRow("packDelivery") << Call([] { Brasko::packDelivery("DL1", {"K2", "K1"}); }) << "/api/torvik/packDelivery"
        << QByteArray(R"({"deliveryNo":"DL1","packIDs":["K2","K1"]})") << true;
    QTest::newRow("checkBeforeDelivery") << Call([] { Brasko::checkBeforeDelivery("D1", error); })
        << "/api/torvik/checkBeforeDelivery" << QByteArray(R"({"orderNo":"D1"})") << true;
    // The path ends in packageStore, which differs from the method's name; the route has to match
    // the path.
    QTest::newRow("packageInStorage") << Call([] { Brasko::packageInStorage("D1", R"("storeArea":"A")", error); })
        << "/api/torvik/packageStore" << QByteArray(R"({"orderNo":"D1","storeArea":"A"})") << false;
    QTest::newRow("OrderOutStorage") << Call([] { Brasko::OrderOutStorage({"D1", "D2"}, error, ""); })
        << "/api/torvik/orderOutStore" << QByteArray(R"({"orderNoList":["D1","D2"]})") << false;
    // orderNoList is sent even when empty, while deliveryID appears only when an id is given, as
    // the row before shows.
    QTest::newRow("OrderOutStorage, delivery id") << Call([] { Brasko::OrderOutStorage({}, error, "X9"); })
        << "/api/torvik/orderOutStore" << QByteArray(R"({"orderNoList":[],"deliveryID":"X9"})") << false;
    // The pack type is passed as the integer 12 but sent as the text "12".
    QTest::newRow("deletePackage") << Call([] { Brasko::deletePackage("D1", 12, error); }) << "/api/torvik/deletePackage"
        << QByteArray(R"({"orderNo":"D1","packType":"12"})") << false;
    QTest::newRow("deletePackage, no order") << Call([] { Brasko::deletePackage("", 2, error); })
        << "/api/torvik/deletePackage" << QByteArray(R"({"packType":"2"})") << false;
    QTest::newRow("QueryDataByLableCode") << Call([] { Brasko::QueryDataByLableCode("C\\1", folder, mode, json); })
        << "/api/torvik/GetOrderResources" << QByteArray(R"({"orderNoOrPackageCode":"C\\1"})") << false;
    QTest::newRow("getPackageInfoByPkgBarCode") << Call([] { Brasko::getPackageInfoByPkgBarCode("B1"); })
        << "/api/torvik/getPackage" << QByteArray(R"({"packBarCode":"B1"})") << false;
    // State 5 is sent to the service as packState, and an empty bar code is still sent as an empty
    // text.
    QTest::newRow("getPackageInfoList, state 5") << Call([] { Brasko::getPackageInfoList({"D1", "D2"}, 5, ""); })
        << "/api/torvik/getPackage" << QByteArray(R"({"orderNos":["D1","D2"],"packState":5,"packBarCode":""})") << false;
    // A state of -2 is kept out of the body: it selects by pack type on the client, as
    // packageStateFilter() shows.
    QTest::newRow("getPackageInfoList, state -2") << Call([] { Brasko::getPackageInfoList({"D1"}, -2, "B"); })
        << "/api/torvik/getPackage" << QByteArray(R"({"orderNos":["D1"],"packBarCode":"B"})") << false;
    // The millisecond stamp must appear with all its digits and not in exponent form. Empty
    // version and folder arguments add no members.
    QTest::newRow("getUpgradeList") << Call([] { Brasko::getUpgradeList(rows, 1700000000000, "", ""); })
        << "/api/login/getUpgradeList" << QByteArray(R"({"productCode":"FXCPF","updateTimeStamp":1700000000000})") << false;
    QTest::newRow("getUpgradeList, version and folder") << Call([] { Brasko::getUpgradeList(rows, 5, "V1.2", "bin"); })
        << "/api/login/getUpgradeList"
        << QByteArray(R"({"productCode":"FXCPF","updateTimeStamp":5,"updateVersion":"V1.2","fileDir":"bin"})") << false;
    QTest::newRow("getPackageUrlByCode") << Call([] { Brasko::getPackageUrlByCode(Velmor::basePath("x.xml"), language); })
        << "/gw/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode"
        << QByteArray(R"({"acceptLanguage":"vi-VN","packageCode":"brasko-torvik"})") << true;
}

// The reply carries a null result, which some calls may not accept. Their return values are
// dropped because only the request that was sent matters here.
void TestPlatformPacking::goldenBodies()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, golden);
    QFETCH(bool, indented);
    m_service.route("POST", path, FakeReply::json(R"({"success":true,"errorMessage":"","result":null})"));
    call();
    const auto requests = m_service.requests(path);
    QCOMPARE(requests.size(), 1);
    const QByteArray body = requests.first().body;
    // Proves that the hand-assembled bodies parse as JSON, and prints the body if one does not.
    QVERIFY2(!QJsonDocument::fromJson(body).isNull(), body.constData());
    if (indented) {
        // QJsonDocument's indented form ends with a brace and a newline, so this checks that the
        // body came from that writer. Parsing and compacting it then removes the whitespace before
        // the comparison.
        QVERIFY(body.endsWith("}\n"));
        QCOMPARE(QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact), golden);
    } else {
        QCOMPARE(body, golden);
    }
    // Gateway and login paths are left out of the check for the ticket header; the other rows must
    // carry the ticket set in init().
    if (!path.startsWith("/gw") && !path.startsWith("/api/login"))
        QCOMPARE(requests.first().header("VelmorMes"), QByteArray("TK-P"));
}

// Two ids with one part number make a pack that cannot be paired up. The call must fail before
// anything is sent, and the error must name the pack so that it can be found.
void TestPlatformPacking::incompletePackNotSent()
{
    QVERIFY(!Brasko::packPart({pack("P7", {"a", "b"}, {"1"})}));
    QVERIFY(Brasko::getErrorMsg().contains("P7"));
    QVERIFY(m_service.requests().isEmpty());

    // Without a ticket, an empty sequence list still succeeds and clears the error left by P7.
    // Having nothing to do is therefore decided before the login check.
    Platform::setTicket(QString());
    QVERIFY(Brasko::updatePackSeq({}));
    QVERIFY(Brasko::getErrorMsg().isEmpty());
    QVERIFY(m_service.requests().isEmpty());
}

// Member texts are spliced into a larger object, so each must be a valid list of members by
// itself. The first text here closes the object and opens a second one; it must be refused, and
// the error must quote it.
void TestPlatformPacking::memberTextsCannotReshapeRequest()
{
    QString error;
    QVERIFY(!Brasko::packPanel("D1", R"("a":1},{"injected":true)", R"("b":2)", error));
    QVERIFY(error.contains("injected"));
    // An empty member text is refused too, also without a request.
    QVERIFY(!Brasko::packageInStorage("D1", "", error));
    QVERIFY(m_service.requests().isEmpty());
    // packSliding with two empty texts returns false but leaves the caller's error text alone, so
    // a caller cannot rely on that text being set after this failure.
    QString untouched = "as passed";
    QVERIFY(!Brasko::packSliding("D1", "", "", untouched));
    QCOMPARE(untouched, QStringLiteral("as passed"));
}

// Checks the values after parsing, as a receiver would see them. The pack number goes through both
// ways of building a body: the JSON writer in packPart and the hand-assembled text in
// getPkgBarCode.
void TestPlatformPacking::packNumberArrivesIntact()
{
    m_service.route("POST", "/api/torvik/packPart", platformReply(QJsonValue()));
    QVERIFY(Brasko::packPart({pack(trickyPackNo, {"a\"b"}, {"1"})}));
    const QJsonObject sent = m_service.lastRequest().json().value("packList").toArray().at(0).toObject();
    QCOMPARE(sent.value("packNo").toString(), trickyPackNo);
    QCOMPARE(sent.value("partID").toArray().at(0).toString(), QStringLiteral("a\"b"));

    m_service.route("POST", "/api/torvik/getPkgBarCode", platformReply(QJsonArray{"BAR-1"}));
    Brasko::getPkgBarCode(trickyPackNo);
    QCOMPARE(m_service.lastRequest().json().value("qty").toString(), trickyPackNo);
}

// The service answers with packs in states 1, 2 and 3, and the client keeps those whose state is
// among the wanted texts.
void TestPlatformPacking::packListStates()
{
    m_service.route("POST", "/api/torvik/getPackList", platformReply(QJsonObject{
        {"packList", QJsonArray{QJsonObject{{"packID", "K1"}, {"packState", 1}}, QJsonObject{{"packID", "K2"}, {"packState", 2}},
                                QJsonObject{{"packID", "K3"}, {"packState", 3}}}},
        {"orderInfo", QJsonObject{{"orderNo", "D1"}}}}));
    QList<QSharedPointer<PackModel>> packs;
    // One entry is already in the list to show that getPackList appends. After the first call
    // there are 1 + 2 = 3 entries, with K1 at index 1; callers that want only new packs must clear
    // the list first.
    packs.append(QSharedPointer<PackModel>::create());
    QSharedPointer<OrderModel> order;
    QVERIFY(Brasko::getPackList("D1", {"1", "2"}, packs, order));
    QCOMPARE(packs.size(), 3);
    QCOMPARE(packs.at(1)->packID, QStringLiteral("K1"));
    QCOMPARE(packs.at(2)->packID, QStringLiteral("K2"));
    QCOMPARE(order->orderNo, QStringLiteral("D1"));
    // An empty list of states means no filter, so all three packs are added to the three already
    // there, giving 6.
    QVERIFY(Brasko::getPackList("D1", {}, packs, order));
    QCOMPARE(packs.size(), 6);
}

// Failures are reported in two ways. A refusal by the service comes back in the returned text
// behind "error:" with the error message left empty; transport and format failures return an empty
// code and set the error message.
void TestPlatformPacking::barCode_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error"); // prefix of m_ErrorMsg
    // Of several codes the first is used.
    QTest::newRow("new code") << platformReply(QJsonArray{"BAR-1", "BAR-2"}) << "BAR-1" << QString();
    QTest::newRow("refused") << platformRefusal("订单已完成") << "error:订单已完成" << QString();
    QTest::newRow("cut connection") << FakeReply::cut() << QString() << "Http状态代码:0";
    QTest::newRow("not JSON") << FakeReply::text("busy") << QString() << "服务器应答不是JSON";
    QTest::newRow("no code") << platformReply(QJsonArray()) << QString() << "服务未返回包条码";
    QTest::newRow("codes a text") << platformReply(QStringLiteral("BAR-1")) << QString()
                                  << "服务器应答格式错误：字段 result 应为数组";
    // Format errors name the exact element: the number 7 sits at index 0, hence result[0].
    QTest::newRow("a code a number") << platformReply(QJsonArray{7}) << QString()
                                     << "服务器应答格式错误：字段 result[0] 应为文本";
}

void TestPlatformPacking::barCode()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, code);
    QFETCH(QString, error);
    m_service.route("POST", "/api/torvik/getPkgBarCode", reply);
    QCOMPARE(Brasko::getPkgBarCode("1"), code);
    // An empty expected prefix demands an empty error message. Using startsWith alone would accept
    // any message here, since every text starts with the empty one.
    QVERIFY2(error.isEmpty() ? Brasko::getErrorMsg().isEmpty() : Brasko::getErrorMsg().startsWith(error),
             qPrintable(Brasko::getErrorMsg()));
    // A lost login is also returned behind "error:", whatever reply the row has registered. This
    // text ends in an ASCII exclamation mark, while deletePackage and QueryDataByLableCode use the
    // full-width one.
    Platform::setTicket(QString());
    QCOMPARE(Brasko::getPkgBarCode("1"), QStringLiteral("error:用户未登陆!"));
}

// These operations report through the caller's error text: it is overwritten on refusal and
// emptied on success, so text from an earlier call does not linger.
void TestPlatformPacking::errorTextOperations()
{
    QString error = "old";
    m_service.route("POST", "/api/torvik/checkBeforeDelivery", platformRefusal("订单未完成包装"));
    QVERIFY(!Brasko::checkBeforeDelivery("D1", error));
    QCOMPARE(error, QStringLiteral("订单未完成包装"));
    m_service.route("POST", "/api/torvik/checkBeforeDelivery", platformReply(QJsonValue()));
    QVERIFY(Brasko::checkBeforeDelivery("D1", error));
    QVERIFY(error.isEmpty());
    Platform::setTicket(QString());
    QVERIFY(!Brasko::deletePackage("D1", 0, error));
    QCOMPARE(error, QStringLiteral("用户未登陆！"));
}

// For -3, -2 and -1 the kept pack type is the state plus 3, so -2 keeps type 1. States 5 and -4
// keep all three packs, and 0 keeps none.
void TestPlatformPacking::packageStateFilter_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("state 5: all") << 5 << QStringList{"B0", "B1", "B2"};
    QTest::newRow("-3: panels") << -3 << QStringList{"B0"};
    QTest::newRow("-2: hardware") << -2 << QStringList{"B1"};
    QTest::newRow("-1: type 2") << -1 << QStringList{"B2"};
    QTest::newRow("-4: all") << -4 << QStringList{"B0", "B1", "B2"};
    QTest::newRow("0: none") << 0 << QStringList();
}

// The fake returns the same three packs whatever state is asked for, so any difference between the
// rows comes from filtering on the client.
void TestPlatformPacking::packageStateFilter()
{
    QFETCH(int, state);
    QFETCH(QStringList, kept);
    m_service.route("POST", "/api/torvik/getPackage", platformReply(QJsonArray{
        QJsonObject{{"packBarCode", "B0"}, {"packType", 0}}, QJsonObject{{"packBarCode", "B1"}, {"packType", 1}},
        QJsonObject{{"packBarCode", "B2"}, {"packType", 2}}}));
    QStringList got;
    for (const auto &p : Brasko::getPackageInfoList({"D1"}, state, ""))
        got << p->packBarCode;
    QCOMPARE(got, kept);
}

// With two records in the reply the second is returned. Type 1 becomes the text 五金 and the part
// count 12 becomes text, while packState stays a number and createDate is parsed into a QDateTime.
void TestPlatformPacking::packageRecords()
{
    m_service.route("POST", "/api/torvik/getPackage", platformReply(QJsonArray{
        QJsonObject{{"pkgNo", "first"}},
        QJsonObject{{"orderNo", "D1"}, {"pkgNo", "second"}, {"packType", 1}, {"partCount", 12}, {"packState", 2},
                    {"storeName", "一号仓"}, {"createDate", "2024-03-01 08:30:00"}}}));
    const auto info = Brasko::getPackageInfoByPkgBarCode("B1");
    QVERIFY(info);
    QCOMPARE(info->pkgNo, QStringLiteral("second"));
    QCOMPARE(info->packType, QStringLiteral("五金"));
    QCOMPARE(info->partCount, QStringLiteral("12"));
    QCOMPARE(info->packState, 2);
    QCOMPARE(info->createDate, QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    m_service.route("POST", "/api/torvik/getPackage", platformRefusal("无"));
    // A refusal yields a null pointer, so callers must test the result before using it.
    QVERIFY(!Brasko::getPackageInfoByPkgBarCode("B1"));
}

// The result field is Base64 text around a JSON document, which the call decodes into json. An
// empty return value means success; anything else is an error text.
void TestPlatformPacking::lableCodeFolderAndCache()
{
    const QByteArray resources = QJsonDocument(QJsonObject{{"order", "D1"}}).toJson(QJsonDocument::Compact);
    m_service.route("POST", "/api/torvik/GetOrderResources", platformReply(QString::fromLatin1(resources.toBase64())));
    QString folder = "store";
    const QString cache = Velmor::basePath("temp/store/NivexaStore.json");
    int mode = 0;
    QString json;
    QCOMPARE(Brasko::QueryDataByLableCode("C1", folder, mode, json), QString());
    QCOMPARE(mode, 0);
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value("order").toString(), QStringLiteral("D1"));
    QVERIFY(QFileInfo(Velmor::basePath("temp/store")).isDir());

    // Creates an empty cache file. Its existence alone is enough to turn mode 0 into 9 in the next
    // call; the content plays no part.
    QFile f(cache);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(Brasko::QueryDataByLableCode("C1", folder, mode, json), QString());
    QCOMPARE(mode, 9);
    // Calling with mode 1 while the cache file exists removes that file.
    mode = 1;
    QCOMPARE(Brasko::QueryDataByLableCode("C1", folder, mode, json), QString());
    QVERIFY(!QFile::exists(cache));

    // A folder name that would leave temp/ names a folder inside it by the one order rule.
    const QString outside = Velmor::basePath("outside.json");
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // size check further down relies on it starting at 0 bytes.
    QVERIFY(QFile(outside).open(QIODevice::WriteOnly));
    // Joined to temp/ as it stands, this name would step out to outside.json, and ".." below would
    // place the cache file in the base folder. The checks that follow look for traces of both.
    QString escape = "../outside.json/..";
    Brasko::QueryDataByLableCode("C1", escape, mode, json);
    QString up = "..";
    Brasko::QueryDataByLableCode("C1", up, mode, json);
    QVERIFY(QFile::exists(outside));
    QCOMPARE(QFileInfo(outside).size(), 0);
    QVERIFY(!QFileInfo::exists(Velmor::basePath("NivexaStore.json")));
    // The folder actually made is the one orderPathName derives from the text, directly under
    // temp/.
    QVERIFY(QFileInfo::exists(Velmor::basePath("temp/" + velmor::orderPathName(escape))));

    // The error forms differ: a refusal comes back behind "error:", but a lost login comes back
    // without that prefix.
    m_service.route("POST", "/api/torvik/GetOrderResources", platformRefusal("无资源"));
    QCOMPARE(Brasko::QueryDataByLableCode("C1", folder, mode, json), QStringLiteral("error:无资源"));
    Platform::setTicket(QString());
    QCOMPARE(Brasko::QueryDataByLableCode("C1", folder, mode, json), QStringLiteral("用户未登陆！"));
}

// The three kinds report the same input in different shapes. Storage reports leave out area and
// packDetailList; packing reports include both, and the detail fields depend on the operation
// type.
void TestPlatformPacking::reporting_data()
{
    QTest::addColumn<int>("kind"); // 0 in, 1 out, 2 packing
    QTest::addColumn<bool>("crm");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("golden");
    // The part common to all rows ends with a comma so that operationType can follow. It sits
    // after area because the compacted keys are in sorted order.
    const QByteArray row = R"("bizCode":"P\"1","num":2,"operationTime":"2024-03-01 10:00:00",)";
    QTest::newRow("in-storage, CRM") << 0 << true << "入库"
        << QByteArray(R"({"orderNo":"D1","packInfoList":[{)" + row + R"("operationType":"入库","operationUserName":"U7"}]})");
    QTest::newRow("out-storage, gateway account") << 1 << false << "出库"
        << QByteArray(R"({"orderNo":"D1","packInfoList":[{)" + row + R"("operationType":"出库","operationUserName":"U7"}]})");
    QTest::newRow("packing panels") << 2 << true << "板件"
        << QByteArray(R"({"orderNo":"D1","packInfoList":[{"area":0.24,)" + row
                      + R"("operationType":"板件","operationUserName":"U7","packDetailList":[{"length":600,"num":1,"partNumber":"N1","thickness":18,"width":400}]}]})");
    // Hardware details carry only num and partNumber, although the test supplies length, width and
    // thickness as well.
    QTest::newRow("packing hardware") << 2 << false << "五金"
        << QByteArray(R"({"orderNo":"D1","packInfoList":[{"area":0.24,)" + row
                      + R"("operationType":"五金","operationUserName":"U7","packDetailList":[{"num":1,"partNumber":"N1"}]}]})");
}

// kind picks both the path and the method to call, so the order of the paths list must match the
// branches of the send lambda below.
void TestPlatformPacking::reporting()
{
    QFETCH(int, kind);
    QFETCH(bool, crm);
    QFETCH(QString, type);
    QFETCH(QByteArray, golden);
    const QStringList paths{"saveTorvikInboundSync", "saveTorvikOutboundSync", "saveTorvikPackingSync"};
    const QString path = "/gw/nivexa-reporting-web/api/torvik/" + paths.at(kind);
    m_service.route("POST", path, FakeReply::json(R"({"success":true})"));
    Brasko::setCRMAccountFlag(crm);
    Brasko::setReportingToken("RT-1");
    Platform::setTicket(QString()); // no login test

    dbg::ReportingPackInfo p;
    p.area = 0.24;
    p.bizCode = "P\"1";
    p.num = 2;
    p.operationTime = "2024-03-01 10:00:00";
    p.operationType = type;
    p.operationUserName = "U7";
    // The values are positional: length 600, num 1, partNumber N1, thickness 18, width 400, as the
    // expected panel row shows.
    p.packDetailList.append({600, 1, "N1", 18, 400});
    const auto send = [kind](const QList<dbg::ReportingPackInfo> &packs) {
        return kind == 0 ? Brasko::saveTorvikInboundSync("D1", packs)
             : kind == 1 ? Brasko::saveTorvikOutboundSync("D1", packs)
                         : Brasko::saveTorvikPackingSync("D1", packs);
    };
    QVERIFY2(send({p}), qPrintable(Brasko::getErrorMsg()));
    const auto request = m_service.lastRequest();
    QCOMPARE(QJsonDocument::fromJson(request.body).toJson(QJsonDocument::Compact), golden);
    // The account flag decides which one of the two headers carries the token; the other must not
    // hold it.
    QCOMPARE(request.header("access_user_token"), crm ? QByteArray("RT-1") : QByteArray());
    QCOMPARE(request.header("Hexaloom-Token"), crm ? QByteArray() : QByteArray("RT-1"));
    QVERIFY(request.headerValues("VelmorMes").isEmpty());

    // A reply of success false without a msg makes the call fail with an empty error message, so
    // callers must go by the return value.
    m_service.route("POST", path, FakeReply::json(R"({"success":false})"));
    QVERIFY(!send({}));
    QVERIFY(Brasko::getErrorMsg().isEmpty());
    m_service.route("POST", path, FakeReply::json(R"({"success":false,"msg":"重复回传"})"));
    // Must be set before the call. QTest then swallows the expected critical log line and fails
    // the test if it does not appear.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("重复回传$"));
    QVERIFY(!send({}));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("重复回传"));
    // An empty list of packs is still sent, as an empty array.
    QCOMPARE(m_service.lastRequest().json().value("packInfoList"), QJsonValue(QJsonArray()));
    // A reply that starts with a zero byte is malformed, not empty.
    m_service.route("POST", path, FakeReply::json(QByteArray("\0{\"success\":true}", 17)));
    QVERIFY(!send({}));
    // The reply's length is given as 17, one zero byte plus 16 characters, because a plain C
    // string would end at the zero. The error shows that byte as \x00 so that it stays visible.
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("服务器应答不是JSON：\\x00{\"success\":true}"));
}

// A stamp of 0 is refused without a request, and the caller's list is emptied even so. The list
// starts with one entry to make that visible.
void TestPlatformPacking::upgradeList()
{
    QList<dbg::AutoUpdateInfo> rows{dbg::AutoUpdateInfo()};
    QVERIFY(!Brasko::getUpgradeList(rows, 0, "", ""));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("请更新时间戳"));
    QVERIFY(rows.isEmpty());
    QVERIFY(m_service.requests().isEmpty());

    // updateTimeStamp is accepted both as text and as a number.
    m_service.route("POST", "/api/login/getUpgradeList", platformReply(QJsonArray{
        QJsonObject{{"fileName", "a.dll"}, {"updateTimeStamp", "1700000000001"}, {"updateType", 2}},
        QJsonObject{{"fileName", "b.dll"}, {"updateTimeStamp", 1700000000002.0}, {"updateVersion", "V2"}}}));
    QVERIFY(Brasko::getUpgradeList(rows, 1, "", ""));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).updateTimeStamp, Q_INT64_C(1700000000001));
    QCOMPARE(rows.at(0).updateType, 2);
    QCOMPARE(rows.at(1).updateTimeStamp, Q_INT64_C(1700000000002));
    QCOMPARE(rows.at(1).updateVersion, QStringLiteral("V2"));

    // Numbers past 64 bits, or not whole, read as 0 rather than as whatever a cast gives.
    m_service.route("POST", "/api/login/getUpgradeList", platformReply(QJsonArray{
        QJsonObject{{"updateTimeStamp", 1e300}}, QJsonObject{{"updateTimeStamp", -9.3e18}},
        QJsonObject{{"updateTimeStamp", 9223372036854775807.0}}, QJsonObject{{"updateTimeStamp", 1.5}},
        QJsonObject{{"updateTimeStamp", "99999999999999999999"}}, QJsonObject{{"updateTimeStamp", -4611686018427387904.0}}}));
    // -9.3e18 lies below the 64-bit minimum of about -9.22e18, and 9223372036854775807.0 rounds up
    // to 2^63 as a double, one past the maximum. The last value, -2^62, is exact as a double and
    // must survive.
    QVERIFY(Brasko::getUpgradeList(rows, 1, "", ""));
    // The list is replaced and not appended to: 6 rows, not 2 + 6 = 8. This is the opposite of
    // getPackList.
    QCOMPARE(rows.size(), 6);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(i).updateTimeStamp, Q_INT64_C(0));
    QCOMPARE(rows.at(5).updateTimeStamp, Q_INT64_C(-4611686018427387904));
    QVERIFY(m_service.lastRequest().header("VelmorMes").isEmpty());

    // A row that is no record is named, not left out.
    m_service.route("POST", "/api/login/getUpgradeList",
                    platformReply(QJsonArray{QJsonObject{{"fileName", "a.dll"}}, 5}));
    // Index 1 is the bare number 5. One bad row fails the whole call, and the same text is both
    // logged and kept as the error message.
    QTest::ignoreMessage(QtWarningMsg, "服务器应答格式错误：字段 result[1] 应为对象");
    QVERIFY(!Brasko::getUpgradeList(rows, 1, "", ""));
    QCOMPARE(Brasko::getErrorMsg(), QStringLiteral("服务器应答格式错误：字段 result[1] 应为对象"));
}

// Each row gives a download reply, the expected return value, and whether the installed file is
// replaced. In these rows the file changes exactly when the call succeeds.
void TestPlatformPacking::languagePackage_data()
{
    QTest::addColumn<FakeReply>("download");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("replaced");

    // The 600 spaces make the file 659 bytes long, so the slow row needs 33 chunks of 20 bytes.
    const QByteArray fresh = "<?xml version=\"1.0\"?>\n<TS language=\"vi_VN\">" + QByteArray(600, ' ') + "<context/></TS>\n";
    FakeReply slow = FakeReply::text(fresh, 200, "application/xml");
    slow.behaviour = FakeReply::Trickle;
    slow.chunkSize = 20;
    slow.intervalMs = 60; // about 2 s in all, each gap far below the 1000 ms time-out
    FakeReply late = FakeReply::stall();
    QTest::newRow("fresh package") << FakeReply::text(fresh, 200, "application/xml") << true << true;
    // At 60 ms a chunk the download takes nearly twice the 1000 ms limit, so it passes only if the
    // limit covers silence between chunks and not the whole transfer.
    QTest::newRow("slow but arriving") << slow << true << true;
    QTest::newRow("stalls") << late << false << false;
    QTest::newRow("not a translation file") << FakeReply::text("<html><body>login", 200, "text/html") << false << false;
    QTest::newRow("missing") << FakeReply::text("gone", 404) << false << false;
    // The body is well-formed XML, so the 302 status has to be what rules it out.
    FakeReply moved = FakeReply::text("<html><body>moved</body></html>", 302, "text/html");
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/login")));
    QTest::newRow("redirect page that is XML") << moved << false << false;
    // Well-formed XML is not enough; this row has html as its root element. The next row has the
    // right root but status 500.
    QTest::newRow("XML of another kind") << FakeReply::text("<html><body/></html>", 200, "text/html") << false << false;
    QTest::newRow("server error") << FakeReply::text("<TS/>", 500, "application/xml") << false << false;
    // Well-formed, but deeper than the translator reads: the installed package stays.
    for (int levels : {300, 5000}) {
        const QByteArray deep = "<?xml version=\"1.0\"?>\n<TS><context><name>c</name><message><source>"
            + QByteArray("<b>").repeated(levels) + "s" + QByteArray("</b>").repeated(levels)
            + "</source><translation>t</translation></message></context></TS>\n";
        QTest::addRow("source nested %d levels", levels) << FakeReply::text(deep, 200, "application/xml") << false << false;
    }
}

// A call takes two steps: the gateway names a download address, then the file is fetched from
// there. The target must end up either as the complete download or as it was before.
void TestPlatformPacking::languagePackage()
{
    QFETCH(FakeReply, download);
    QFETCH(bool, ok);
    QFETCH(bool, replaced);
    dbg::HttpUtil::setTimeoutsForTest(1000, 1000);
    const QString target = Velmor::basePath("translations/torvik_vi-VN.xml");
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QByteArray installed = "<TS language=\"old\"/>\n";
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(installed);
    f.close();

    m_service.route("POST", "/gw/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode",
                    FakeReply::json(QJsonObject{{"success", true}, {"data", m_cdn.baseUrl() + "/lang/vi.xml"}}));
    m_cdn.route("GET", "/lang/vi.xml", download);
    QString language = "vi-VN";
    QCOMPARE(Brasko::getPackageUrlByCode(target, language), ok);
    QCOMPARE(readFile(target), replaced ? download.body : installed);
    // Only the target may remain in the folder. Hidden files are listed too, so a leftover partial
    // download would be noticed.
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"torvik_vi-VN.xml"});
    const auto get = m_cdn.lastRequest();
    QCOMPARE(get.header("sysCode"), QByteArray("torvik"));
    // The expected token is looked up through builtInValue, so the test follows the configured
    // value and does not repeat it.
    QCOMPARE(get.header("Hexaloom-Rpc-token"), Velmor::builtInValue("BraskoServices", "gateway_rpc_token").value.toUtf8());

    // No package offered: the installed file stays.
    m_service.route("POST", "/gw/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode",
                    FakeReply::json(R"({"success":true,"data":""})"));
    // An empty address counts as success with nothing to do. The file is compared with its state
    // after the first call, whether or not that call replaced it.
    QVERIFY(Brasko::getPackageUrlByCode(target, language));
    QCOMPARE(readFile(target), replaced ? download.body : installed);
}

void TestPlatformPacking::cutPackingSentOnce_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::newRow("packPart") << Operation([] { return Brasko::packPart({pack("P1", {"a"}, {"1"})}); })
                              << "/api/torvik/packPart";
    QTest::newRow("packDelivery") << Operation([] { return Brasko::packDelivery("DL1", {"K1"}); })
                                  << "/api/torvik/packDelivery";
}

void TestPlatformPacking::cutPackingSentOnce()
{
    // The connection closes before any answer: the service may have done the work, so the
    // request is never sent a second time behind the operator's back.
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    m_service.route("POST", path, FakeReply::cut());
    QVERIFY(!operation());
    // Status 0 means that no HTTP answer arrived; the line break and indent show that further
    // detail follows it.
    QVERIFY2(Brasko::getErrorMsg().startsWith(QStringLiteral("Http状态代码:0\r\n  ")), qPrintable(Brasko::getErrorMsg()));
    QCOMPARE(m_service.requests(path).size(), 1);
}

// At 10 ms the timer starts a heartbeat inside packPart's wait. The pack's answer is due at 100
// ms, but the nested heartbeat holds control until its own time-out near 1000 ms. packPart must
// then go by the answer it already has and not by the time that has passed.
void TestPlatformPacking::packWhileHeartbeatStalls()
{
    // The station's heartbeat timer fires while a pack waits for its answer; the heartbeat's
    // route stalls past the pack's time-out. The pack was answered: it has succeeded.
    dbg::HttpUtil::setTimeoutsForTest(1000, 1000);
    FakeReply packed = FakeReply::json(R"({"success":true,"result":null})");
    packed.delayMs = 100;
    m_service.route("POST", "/api/torvik/packPart", packed);
    m_service.route("POST", "/api/login/clientHeartBeatII", FakeReply::stall());
    bool beat = false;
    // beat is captured by reference and starts as false, so it also stays false if the timer never
    // fires during the pack call.
    QTimer::singleShot(10, [&beat] {
        QString msg;
        beat = Brasko::clientHeartBeat(msg);
    });
    QVERIFY2(Brasko::packPart({pack("P1", {"a"}, {"1"})}), qPrintable(Brasko::getErrorMsg()));
    QVERIFY(beat); // one failed beat does not end the login
    QCOMPARE(m_service.requests("/api/torvik/packPart").size(), 1);
    QCOMPARE(m_service.requests("/api/login/clientHeartBeatII").size(), 1);
}

// Provides main() with a QCoreApplication, enough for timers and networking without a display. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestPlatformPacking)
#include "tst_platformpacking.moc"
