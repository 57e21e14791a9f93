#include "OrderedJson.h"

#include <QtTest>

using Velmor::OrderedJsonArray;
using Velmor::OrderedJsonObject;

class TestOrderedJson : public QObject
{
    Q_OBJECT
private slots:
    void memberOrderKept();
    void stringsSurvive_data();
    void stringsSurvive();
    void nestedAndNumbers();
};

void TestOrderedJson::memberOrderKept()
{
    OrderedJsonObject o;
    o.add("z", "1").add("a", 2).add("m", true);
    QCOMPARE(o.toJson(), QByteArray(R"({"z":"1","a":2,"m":true})"));
    QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
}

void TestOrderedJson::stringsSurvive_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote and backslash") << QStringLiteral("P\"01\\2");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\rd") + QChar(0x01) + QChar(0x1f);
    QTest::newRow("chinese") << QStringLiteral("板件\"五金\"");
    QTest::newRow("looks like json") << QStringLiteral("\",\"x\":\"y");
    QTest::newRow("empty") << QString();
}

void TestOrderedJson::stringsSurvive()
{
    QFETCH(QString, text);
    OrderedJsonObject o;
    o.add("packNo", text).add(text, 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(o.toJson(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("packNo").toString(), text);
    QCOMPARE(doc.object().value(text).toInt(), 1);
}

void TestOrderedJson::nestedAndNumbers()
{
    OrderedJsonArray list;
    list.append(OrderedJsonObject().add("b", 1.5).add("a", qint64(12345678901)));
    list.append(QJsonValue(QJsonObject{{"k", "v"}}));
    list.append(QStringLiteral("s"));
    OrderedJsonObject o;
    o.add("packList", list).add("none", QJsonValue()).add("inf", qInf());
    QCOMPARE(o.toJson(), QByteArray(R"({"packList":[{"b":1.5,"a":12345678901},{"k":"v"},"s"],"none":null,"inf":null})"));
}

QTEST_GUILESS_MAIN(TestOrderedJson)
#include "tst_orderedjson.moc"
