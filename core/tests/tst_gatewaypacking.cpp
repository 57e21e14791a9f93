/*
 * Checks the packing calls of KeltraServiceManager: the JSON that the writes send and the rows
 * that the profile reads return. initTestCase() logs in once, and the static token then serves the
 * tests that follow. A test calls one method and compares the service's last request, the rows and
 * the message texts with what it expects. The write paths get a plain success reply once for the
 * whole run, while the read paths are routed inside the tests. roadFailures() takes the token
 * away, changes a route and puts both back.
 */
#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "GatewaySetup.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace velmor::test;
using Keltra = dbg::KeltraServiceManager;

namespace {

const QString api = QStringLiteral("/nivexa-webapi/api/torvik/");
const QString profileApi = QStringLiteral("/nivexa-webapi/api/AluminumPackage/");

// Deriving from the class gives the tests access to m_UserName, the name that the request bodies
// carry as operateUserName. It is static, so a change lasts until the next one.
struct Platform : dbg::BraskoServicesManeger
{
    static void setUserName(const QString &name) { m_UserName = name; }
};

// Builds a pack whose quantity follows the ids and not the numbers. Lists of different length are
// allowed on purpose: ids {"a", "b"} with nums {"1"} give packQty 2 and a pack that must be
// refused.
QSharedPointer<PackPartModel> pack(const QString &packNo, const QString &seq, const QStringList &ids,
                                   const QStringList &nums)
{
    auto p = QSharedPointer<PackPartModel>::create();
    p->packType = 1;
    p->packDate = QStringLiteral("2024-05-02 10:00:00");
    p->packNo = packNo;
    p->packQty = ids.size();
    p->packSeq = seq;
    p->partIDs = ids;
    p->partNums = nums;
    return p;
}

using Call = std::function<bool()>;

// Every member of a profile row, with the JSON type that the reader expects.
QJsonObject fullProfileRow()
{
    QJsonObject o;
    const char *const texts[] = {"id", "packNo", "packTypeName", "packTypeCode", "factoryOrderId",
                                 "factoryOrderCode", "productionOrderId", "productionOrderCode", "packCategory",
                                 "completeSize", "productName", "series", "colour", "shapeSize", "packingTime",
                                 "packerName", "workshopName", "remarks", "splitTime", "organId",
                                 "installationPosition", "receivingAddress", "position", "abnormalMsg",
                                 "deliveryDate", "planDeliveryDate", "dealerCode", "dealerName", "shopCode",
                                 "shopName", "expectPositionCode", "material", "basicMaterial"};
    // A value carries its own key, such as "v-colour" under "colour", so a reader that mixes up
    // two members is caught by the text it returns.
    for (const char *key : texts)
        o.insert(key, QStringLiteral("v-") + key);
    o.insert("labelGroup", 3);
    o.insert("isCustomPackageCount", 1);
    o.insert("isPrint", "1"); // a text where a number belongs reads as 0
    o.insert("scanStatus", 2);
    o.insert("isCanPack", true);
    o.insert("length", 1200.5);
    o.insert("width", 60);
    return o; // no "height"
}

} // namespace

// Qt Test can carry a type of one's own in a data column only once it is declared as a metatype,
// and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(dbg::MES_Prodline_Info)

class TestGatewayPacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void packPart();
    void shortPartNumbersSendNothing();
    void packPartByProdID_data();
    void packPartByProdID();
    void idsAndOperator();
    void profileRows();
    void profileReadEmptiesRows();
    void packageState();
    void packageTypeCount();
    void roadFailures_data();
    void roadFailures();

private:
    FakeHttpService m_service;
    QTemporaryDir m_keyDir;
    TestRsaKey m_key;
    // Owned here; the login of initTestCase() is made against it and the later routes are set on
    // it.
    QScopedPointer<FakeGateway> m_gateway;
};

// The order matters: the gateway is made from a listening service and a filled key, and the login
// at the end needs all three.
void TestGatewayPacking::initTestCase()
{
    QVERIFY(m_service.listen());
    QVERIFY2(installTestRsaKey(m_keyDir.path(), m_key), qPrintable(m_key.error));
    m_gateway.reset(newFakeGateway(m_service, m_key));
    // These calls read nothing from the reply but its success, so a reply with a null result is
    // enough.
    for (const char *path : {"packPart", "packDelete", "packDelivery", "packStore", "updatePackSeq",
                             "updateFactoryOrderPackConfirm"})
        m_gateway->route(api + path, gatewayReply(QJsonValue()));
    m_gateway->route(profileApi + "updatePackage", gatewayReply(QJsonValue()));
    m_gateway->route(profileApi + "updatePackageTypeCount", gatewayReply(QJsonValue()));
    QVERIFY(logInMes01(m_service, *m_gateway));
}

// The login is left alone, as it is made just once. The name is set again because idsAndOperator()
// changes it.
void TestGatewayPacking::init()
{
    m_service.clearRequests();
    Platform::setUserName("张工");
}

void TestGatewayPacking::packPart()
{
    // The second pack has no parts. It must still be sent, with packQty 0 and an empty partItems.
    QList<QSharedPointer<PackPartModel>> packs{pack("P1", "3", {"a", "b"}, {"1", "2"}), pack("P2", "4", {}, {})};
    QVERIFY(Keltra::packPart(packs, "D1", "u01"));
    const QJsonObject body = m_service.lastRequest().json();
    // QJsonObject compares by key, so the order of members does not matter here, but the order of
    // packs and of parts in their arrays does.
    const QJsonObject expected{
        {"packList",
         QJsonArray{QJsonObject{{"packType", 1}, {"packDate", "2024-05-02 10:00:00"}, {"packNo", "P1"}, {"packQty", 2},
                                {"packSeq", "3"},
                                {"partItems", QJsonArray{QJsonObject{{"partID", "a"}, {"partNum", "1"}},
                                                         QJsonObject{{"partID", "b"}, {"partNum", "2"}}}}},
                    QJsonObject{{"packType", 1}, {"packDate", "2024-05-02 10:00:00"}, {"packNo", "P2"}, {"packQty", 0},
                                {"packSeq", "4"}, {"partItems", QJsonArray()}}}},
        {"orderNo", "D1"}, {"operateUserCode", "u01"}, {"operateUserName", "张工"}};
    QCOMPARE(body, expected);
    const QJsonObject first = body.value("packList").toArray().first().toObject();
    QVERIFY(first.value("packQty").isDouble() && first.value("packType").isDouble());
    // The sequence goes out as text here, while updatePackSeq() sends a number under the same
    // name.
    QVERIFY(first.value("packSeq").isString());
    QVERIFY(first.value("partItems").toArray().first().toObject().value("partNum").isString());
    // The kept request text is the body exactly as it was sent, layout included.
    QCOMPARE(Keltra::getRequestMsg(), QString::fromUtf8(m_service.lastRequest().body));

    // An empty pack list still goes out.
    packs.clear();
    QVERIFY(Keltra::packPart(packs, "D1", "u01"));
    // The member is present as an empty array, not left out.
    QCOMPARE(m_service.lastRequest().json().value("packList"), QJsonValue(QJsonArray()));
    QCOMPARE(m_service.requests().size(), 2);
}

// The packs are checked before anything is sent. The first one is complete, yet it does not go out
// alone: one short pack, here with two ids and one number, stops the whole call. The error names
// that pack.
void TestGatewayPacking::shortPartNumbersSendNothing()
{
    QList<QSharedPointer<PackPartModel>> packs{pack("P1", "1", {"a"}, {"1"}), pack("P-短", "2", {"a", "b"}, {"1"})};
    QVERIFY(!Keltra::packPart(packs, "D1", "u01"));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("包件P-短的板件数量不全，未提交"));
    QVERIFY(!Keltra::packPartByProdID(packs, "D1", "u01", dbg::MES_Prodline_Info()));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("包件P-短的板件数量不全，未提交"));
    QCOMPARE(m_service.requests().size(), 0);
    // A call stopped this early leaves an empty request text, not the body of an earlier call.
    QCOMPARE(Keltra::getRequestMsg(), QString());
}

// "members" holds what packPartByProdID() adds to a pack beyond the members that packPart() sends.
void TestGatewayPacking::packPartByProdID_data()
{
    QTest::addColumn<dbg::MES_Prodline_Info>("line");
    QTest::addColumn<QJsonObject>("members");

    // With an empty line the package number is the bare sequence "3", and the three members that
    // describe the line are left out.
    QTest::newRow("several lines: all empty") << dbg::MES_Prodline_Info() << QJsonObject{{"packageNumber", "3"}};
    // The package number is the line's fourth value followed by the pack's sequence: "L1" and "3"
    // give "L13". The last two values, "W" and "车间", are not sent.
    QTest::newRow("line L1") << dbg::MES_Prodline_Info{"7", "C7", "一号线", "L1", "W", "车间"}
                             << QJsonObject{{"packageNumber", "L13"}, {"productionLineCode", "C7"},
                                            {"productionLineId", "7"}, {"productionLineName", "一号线"}};
}

void TestGatewayPacking::packPartByProdID()
{
    QFETCH(dbg::MES_Prodline_Info, line);
    QFETCH(QJsonObject, members);
    QList<QSharedPointer<PackPartModel>> packs{pack("P1", "3", {"a"}, {"1"})};
    QVERIFY(Keltra::packPartByProdID(packs, "D1", "u01", line));
    QJsonObject expected{{"packType", 1}, {"packDate", "2024-05-02 10:00:00"}, {"packNo", "P1"}, {"packQty", 1},
                         {"packSeq", "3"}, {"partItems", QJsonArray{QJsonObject{{"partID", "a"}, {"partNum", "1"}}}}};
    // Adds the row's members to the common ones, so the comparison below also fails on a member
    // that should not be there.
    for (auto it = members.begin(); it != members.end(); ++it)
        expected.insert(it.key(), it.value());
    const QJsonObject body = m_service.lastRequest().json();
    // The call has no path of its own: it goes where packPart() goes, with richer packs.
    QCOMPARE(m_service.lastRequest().path, api + "packPart");
    QCOMPARE(body.value("packList").toArray().first().toObject(), expected);
    QCOMPARE(body.value("operateUserName"), QJsonValue("张工"));
}

// Goes through the smaller writes one after another. They differ in what they say of the operator:
// packDelete() and updatePackSeq() send the code alone, packDelivery() and packStore() the code
// and the name, and updateFactoryOrderPackConfirm() neither.
void TestGatewayPacking::idsAndOperator()
{
    QStringList none;
    QVERIFY(Keltra::packDelete(none, "u01"));
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"packIds", QJsonArray()}, {"operateUserCode", "u01"}}));

    // Before any platform login the operator's name is empty.
    Platform::setUserName(QString());
    QVERIFY(Keltra::packDelivery("DN1", {"k1", "k2"}, "2024-05-09", "u01"));
    // The empty name is sent as "" and not left out.
    QCOMPARE(m_service.lastRequest().json(),
             (QJsonObject{{"deliveryNo", "DN1"}, {"packIds", QJsonArray{"k1", "k2"}}, {"deliveryDate", "2024-05-09"},
                          {"operateUserCode", "u01"}, {"operateUserName", ""}}));
    // packStore() below expects the name again within this same test, so init() would come too
    // late.
    Platform::setUserName("张工");

    // Six values go in and five come out: the last one, "不发送", has no member in the body. The
    // area's code stands before its name in the struct, so "A-01" is storeAreaCode and "一区" is
    // storeArea.
    auto store = QSharedPointer<PackStoreModel>::create();
    *store = PackStoreModel{"k1", "N1", "A-01", "一区", "2024-05-09", "不发送"};
    QList<QSharedPointer<PackStoreModel>> records{store};
    QVERIFY(Keltra::packStore(records, "u01"));
    QCOMPARE(m_service.lastRequest().json(),
             (QJsonObject{{"storeList", QJsonArray{QJsonObject{{"packId", "k1"}, {"packNo", "N1"}, {"storeArea", "一区"},
                                                                {"storeAreaCode", "A-01"}, {"storeDate", "2024-05-09"}}}},
                          {"operateUserCode", "u01"}, {"operateUserName", "张工"}}));

    // QMap hands out its entries by key, and QString compares by character code, capitals first:
    // "C", "a", "b". The list therefore follows the pack ids and not the sequence numbers.
    QMap<QString, int> seqs{{"b", 1}, {"a", 2}, {"C", 3}};
    QVERIFY(Keltra::updatePackSeq(seqs, "u01"));
    const QJsonObject seqBody = m_service.lastRequest().json();
    QCOMPARE(seqBody, (QJsonObject{{"list", QJsonArray{QJsonObject{{"packId", "C"}, {"packSeq", 3}},
                                                       QJsonObject{{"packId", "a"}, {"packSeq", 2}},
                                                       QJsonObject{{"packId", "b"}, {"packSeq", 1}}}},
                                   {"operateUserCode", "u01"}}));
    QVERIFY(seqBody.value("list").toArray().first().toObject().value("packSeq").isDouble());

    QVERIFY(Keltra::updateFactoryOrderPackConfirm("OID-1"));
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"stringValue", "OID-1"}}));
}

void TestGatewayPacking::profileRows()
{
    QJsonObject fixture = fullProfileRow();
    // The profile reads take their rows from "data", where the other replies here use "result".
    // The second row is empty, to show what missing members read as.
    m_gateway->route(profileApi + "getScanData", gatewayReply(QJsonArray{fixture, QJsonObject()}, "data"));
    QList<dbg::XC_Order_Record> rows;
    QVERIFY(Keltra::getDoveZavPackList("PO-1", rows));
    QCOMPARE(m_service.lastRequest().json(), (QJsonObject{{"stringValue", "PO-1"}}));
    QCOMPARE(rows.size(), 2);
    // This refers into the list, and scanPartBarCode() below replaces the list's content. Checks
    // that use r have to stay above that call.
    const dbg::XC_Order_Record &r = rows.first();
    // This list and the list of keys below are matched by position. A member added to one belongs
    // at the same place in the other.
    const QStringList texts{r.id, r.packNo, r.packTypeName, r.packTypeCode, r.factoryOrderId, r.factoryOrderCode,
                            r.productionOrderId, r.productionOrderCode, r.packCategory, r.completeSize,
                            r.productName, r.series, r.colour, r.shapeSize, r.packingTime, r.packerName,
                            r.workshopName, r.remarks, r.splitTime, r.organId, r.installationPosition,
                            r.receivingAddress, r.position, r.abnormalMsg, r.deliveryDate, r.planDeliveryDate,
                            r.dealerCode, r.dealerName, r.shopCode, r.shopName, r.expectPositionCode, r.material,
                            r.basicMaterial};
    const QStringList keys{"id", "packNo", "packTypeName", "packTypeCode", "factoryOrderId", "factoryOrderCode",
                           "productionOrderId", "productionOrderCode", "packCategory", "completeSize",
                           "productName", "series", "colour", "shapeSize", "packingTime", "packerName",
                           "workshopName", "remarks", "splitTime", "organId", "installationPosition",
                           "receivingAddress", "position", "abnormalMsg", "deliveryDate", "planDeliveryDate",
                           "dealerCode", "dealerName", "shopCode", "shopName", "expectPositionCode", "material",
                           "basicMaterial"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(texts.at(i), "v-" + keys.at(i));
    // The reply has no such member, so the field must stay empty.
    QCOMPARE(r.spare, QString());
    QCOMPARE(r.labelGroup, 3);
    QCOMPARE(r.isCustomPackageCount, 1);
    // The fixture holds the text "1" here. It is neither converted nor reported as an error.
    QCOMPARE(r.isPrint, 0);
    QCOMPARE(r.scanStatus, 2);
    QCOMPARE(r.isCanPack, true);
    QCOMPARE(r.length, 1200.5);
    QCOMPARE(r.width, 60.0);
    // A number missing from the row reads as 0.
    QCOMPARE(r.height, 0.0);
    QCOMPARE(rows.at(1).id, QString()); // an empty row reads as an empty one

    m_gateway->route(profileApi + "scanPartBarCode", gatewayReply(QJsonArray{fixture}, "data"));
    QVERIFY(Keltra::scanPartBarCode("BAR-9", rows));
    QCOMPARE(m_service.lastRequest().path, profileApi + "scanPartBarCode");
    // The list held two rows before the call: the read replaces them and does not append.
    QCOMPARE(rows.size(), 1);

    // A row that is no object is named, not read as an empty one.
    m_gateway->route(profileApi + "scanPartBarCode", gatewayReply(QJsonArray{fixture, "x"}, "data"));
    QVERIFY(!Keltra::scanPartBarCode("BAR-9", rows));
    // The index counts from 0, so data[1] is the "x" behind the valid row.
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("服务器应答格式错误：字段 data[1] 应为对象"));
}

// A profile read empties the caller's list whether it succeeds or fails, so old rows cannot be
// taken for the answer. The list starts with one row both times; otherwise an empty result would
// prove nothing.
void TestGatewayPacking::profileReadEmptiesRows()
{
    QList<dbg::XC_Order_Record> rows{dbg::XC_Order_Record()};
    m_gateway->route(profileApi + "getScanData", gatewayReply(QJsonArray(), "data"));
    QVERIFY(Keltra::getDoveZavPackList("PO-1", rows));
    QVERIFY(rows.isEmpty());

    rows.append(dbg::XC_Order_Record());
    m_gateway->route(profileApi + "scanPartBarCode", gatewayRefusal("条码不存在"));
    QVERIFY(!Keltra::scanPartBarCode("BAR-0", rows));
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("条码不存在"));
    QVERIFY(rows.isEmpty());
}

// The ids keep the order given. The packer does not come from the arguments: the name equals the
// account that is logged in, not the operator name "张工" set by init().
void TestGatewayPacking::packageState()
{
    QVERIFY(Keltra::updatePackageState({"i2", "i1"}, 1, 1));
    const QJsonObject body = m_service.lastRequest().json();
    QCOMPARE(body, (QJsonObject{{"ids", QJsonArray{"i2", "i1"}}, {"packerId", 234}, {"packerName", "mes01"},
                                {"scanStatus", 1}, {"isPrint", 1}}));
    QVERIFY(body.value("isPrint").isDouble() && body.value("scanStatus").isDouble() && body.value("packerId").isDouble());
}

// The body is a bare array with one object per package type, and the order id is repeated in each
// of them. "B" is given first but "A" is sent first, sorted by type code.
void TestGatewayPacking::packageTypeCount()
{
    QVERIFY(Keltra::updatePackageTypeCount("PO-7", {{"B", 2}, {"A", 5}}));
    const RecordedRequest r = m_service.lastRequest();
    QVERIFY(r.body.startsWith('['));
    // Parsed here as an array because the recorded request's json() gives an object.
    QCOMPARE(QJsonDocument::fromJson(r.body).array(),
             (QJsonArray{QJsonObject{{"proOrderId", "PO-7"}, {"packageTypeCode", "A"}, {"count", 5}},
                         QJsonObject{{"proOrderId", "PO-7"}, {"packageTypeCode", "B"}, {"count", 2}}}));
    QCOMPARE(Keltra::getRequestMsg(), QString::fromUtf8(r.body));

    // An empty map is still sent, as an empty array.
    QVERIFY(Keltra::updatePackageTypeCount("PO-7", {}));
    QCOMPARE(QJsonDocument::fromJson(m_service.lastRequest().body).array(), QJsonArray());
}

// One write and one read run through the same failures. The lambdas are wrapped in Call because a
// row's value must have exactly the type of its column.
void TestGatewayPacking::roadFailures_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");

    QTest::newRow("write: packDelete") << Call([] {
        QStringList ids{"k"};
        return Keltra::packDelete(ids, "u");
    }) << api + "packDelete";
    QTest::newRow("read: getDoveZavPackList") << Call([] {
        QList<dbg::XC_Order_Record> rows;
        return Keltra::getDoveZavPackList("PO", rows);
    }) << profileApi + "getScanData";
}

// Runs a call through three failures in turn: no token, a refusal by the gateway, and a reply that
// is not JSON.
void TestGatewayPacking::roadFailures()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    // The whole run shares one login, so the token is kept here and put back after the first case.
    const QString token = Keltra::m_token;

    Keltra::m_token.clear();
    QVERIFY(!call());
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("您还未登录！"));
    QCOMPARE(m_service.requests().size(), 0);
    Keltra::m_token = token;

    m_gateway->route(path, gatewayRefusal("拒绝"));
    // Must come before the call. It keeps the expected line out of the output and also makes the
    // test fail if exactly this line is not logged.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(m_service.baseUrl() + path + ": 拒绝"));
    QVERIFY(!call());
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("拒绝"));

    // The status is 200, so the content alone makes this reply an error. Its text then appears in
    // the error and, unchanged, in the response text.
    m_gateway->route(path, FakeReply::text("<html>busy</html>", 200, "text/html"));
    QVERIFY(!call());
    QCOMPARE(Keltra::getErrorMsg(), QStringLiteral("服务器应答不是JSON：<html>busy</html>"));
    QCOMPARE(Keltra::getResponseMsg(), QStringLiteral("<html>busy</html>"));
    // The success reply goes back in place, so the refusal does not reach whatever uses this path
    // next.
    m_gateway->route(path, gatewayReply(QJsonValue()));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestGatewayPacking test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gatewaypacking.moc"
