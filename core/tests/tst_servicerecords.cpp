/*
 * Checks how PackModel, OrderModel and PartModel turn a JSON object into typed fields, and which
 * value a field takes when its key is absent or holds another JSON type. In the table-driven
 * pairs, Qt Test runs the _data slot first, then the slot of the same name once per row; that slot
 * builds a model from the row's JSON and compares one field with "expected". The last three slots
 * check several fields at once on hand-written objects.
 */
#include "OrderModel.h"
#include "PackModel.h"
#include "PartModel.h"

#include <QTest>
#include <QJsonDocument>

namespace {

// Text that does not parse gives a null document and so an empty object. A typo in a row's JSON
// therefore looks like an absent key, and a row expecting 0 or false would still pass.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestServiceRecords : public QObject
{
    Q_OBJECT
private slots:
    void packSeq_data();
    void packSeq();
    void wholeNumbers_data();
    void wholeNumbers();
    void isPack_data();
    void isPack();
    void packedNumFollowsPack_data();
    void packedNumFollowsPack();
    void countMaps();
    void emptyObject();
    void fullOrder();
};

void TestServiceRecords::packSeq_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    // packSeq takes digits as text as well as a number. orderState below does not: there "2" gives
    // 0.
    QTest::newRow("digits as text") << QByteArray(R"({"packSeq":"17"})") << 17;
    QTest::newRow("number") << QByteArray(R"({"packSeq":12})") << 12;
    QTest::newRow("text with a letter") << QByteArray(R"({"packSeq":"1a"})") << 0;
    // A fraction is not cut to 12; it counts as no whole number and gives 0.
    QTest::newRow("fraction") << QByteArray(R"({"packSeq":12.5})") << 0;
    QTest::newRow("bool") << QByteArray(R"({"packSeq":true})") << 0;
    QTest::newRow("absent") << QByteArray("{}") << 0;
}

void TestServiceRecords::packSeq()
{
    QFETCH(QByteArray, json);
    QTEST(PackModel(obj(json)).packSeq, "expected");
}

void TestServiceRecords::wholeNumbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.0") << QByteArray(R"({"orderState":2.0})") << 2;
    QTest::newRow("digits as text") << QByteArray(R"({"orderState":"2"})") << 0;
    QTest::newRow("negative") << QByteArray(R"({"orderState":-3})") << -3;
    // 1e12 is past the int maximum of 2147483647 and must give 0, not a clamped or wrapped number.
    QTest::newRow("beyond int") << QByteArray(R"({"orderState":1e12})") << 0;
    QTest::newRow("null") << QByteArray(R"({"orderState":null})") << 0;
}

void TestServiceRecords::wholeNumbers()
{
    QFETCH(QByteArray, json);
    QTEST(OrderModel(obj(json)).orderState, "expected");
}

void TestServiceRecords::isPack_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray(R"({"isPack":1})") << true;
    // A number is true when it is not zero. Converted to int first, 0.5 would become 0 and read as
    // false.
    QTest::newRow("0.5") << QByteArray(R"({"isPack":0.5})") << true;
    QTest::newRow("0") << QByteArray(R"({"isPack":0})") << false;
    QTest::newRow("true") << QByteArray(R"({"isPack":true})") << true;
    QTest::newRow("text") << QByteArray(R"({"isPack":"true"})") << false;
    QTest::newRow("absent") << QByteArray("{}") << false;
}

void TestServiceRecords::isPack()
{
    QFETCH(QByteArray, json);
    QTEST(PartModel(obj(json)).isPack, "expected");
}

void TestServiceRecords::packedNumFollowsPack_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    // Without a usable packedNum the value follows packID: 1 for a part with a pack, 0 for an
    // empty ID.
    QTest::newRow("in a pack, no count") << QByteArray(R"({"packID":"P1"})") << 1.0;
    QTest::newRow("in no pack") << QByteArray(R"({"packID":""})") << 0.0;
    QTest::newRow("count given") << QByteArray(R"({"packID":"P1","packedNum":3})") << 3.0;
    // A count given as text is not read as 3; it falls back to 1, as if absent.
    QTest::newRow("count as text") << QByteArray(R"({"packID":"P1","packedNum":"3"})") << 1.0;
}

void TestServiceRecords::packedNumFollowsPack()
{
    QFETCH(QByteArray, json);
    QTEST(PartModel(obj(json)).packedNum, "expected");
}

void TestServiceRecords::countMaps()
{
    const PackModel pack(obj(R"({"partItems":[{"partID":"a","partNum":1},{"partID":"b","partNum":2},
                                              {"partID":"a","partNum":5},7]})"));
    // The later "a" replaces the first, giving 5 and not the sum 6. The bare 7 is no object, yet
    // it still leaves an entry, under the empty key with count 0.
    QMap<QString, int> expected{{"a", 5}, {"b", 2}, {"", 0}};
    QCOMPARE(pack.partItems, expected);

    // A count given as text becomes 0, but its pack stays in the map.
    const PartModel part(obj(R"({"packItems":[{"packID":"P","partNum":"4"}], "isCanPack":true})"));
    QCOMPARE(part.packItems, (QMap<QString, int>{{"P", 0}}));
    QVERIFY(part.isCanPack);
    QVERIFY(PackModel(obj(R"({"partItems":{"partID":"a"}})")).partItems.isEmpty());
}

void TestServiceRecords::emptyObject()
{
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    const PartModel part{QJsonObject()};
    QVERIFY(part.partID.isEmpty());
    QCOMPARE(part.num, 0.0);
    QVERIFY(!part.isCanPack);
    QVERIFY(part.packItems.isEmpty());
    const PackModel pack{QJsonObject()};
    QVERIFY(!pack.isDelete);
    QCOMPARE(pack.packQty, 0);
}

void TestServiceRecords::fullOrder()
{
    // fromJson expects UTF-8, so the Chinese values come through only if the compiler keeps narrow
    // string literals in UTF-8.
    const OrderModel o(obj(R"({"customerAddr":"深圳","customerName":"张三","customerPhone":"138",
        "orderName":"主卧","orderNo":"D001","orderId":"9","orderStateDesc":"生产中","orderState":3,"suitCount":2})"));
    QCOMPARE(o.customerName, QStringLiteral("张三"));
    QCOMPARE(o.orderNo, QStringLiteral("D001"));
    QCOMPARE(o.orderId, QStringLiteral("9"));
    QCOMPARE(o.orderStateDesc, QStringLiteral("生产中"));
    QCOMPARE(o.orderState, 3);
    QCOMPARE(o.suitCount, 2);
    // remark is given as a number, which must leave the text empty and not turn into "7".
    const PartModel p(obj(R"({"partID":"X1","num":2.5,"thickness":18,"partType":1,"remark":7})"));
    QCOMPARE(p.num, 2.5);
    QCOMPARE(p.thickness, 18.0);
    QCOMPARE(p.partType, 1);
    QVERIFY(p.remark.isEmpty());
}

QTEST_GUILESS_MAIN(TestServiceRecords)
#include "tst_servicerecords.moc"
