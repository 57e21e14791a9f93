// The depth scanner that every reader of outside JSON asks before it builds a tree,
// compared with Qt's own reader on a seeded random corpus.
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

QJsonValue randomJson(QRandomGenerator &random, int depth)
{
    if (depth <= 0 || random.bounded(4) == 0) {
        static const char *const texts[] = {"[", "]}", "\\\"{", "plain"};
        return QString::fromLatin1(texts[random.bounded(int(std::size(texts)))]);
    }
    if (random.bounded(2)) {
        QJsonArray array;
        for (int i = int(random.bounded(3)); i >= 0; --i)
            array.append(randomJson(random, depth - 1));
        return array;
    }
    QJsonObject object;
    for (int i = int(random.bounded(3)); i >= 0; --i)
        object.insert(QStringLiteral("k{%1").arg(i), randomJson(random, depth - 1));
    return object;
}

int jsonDepth(const QJsonValue &value)
{
    int below = 0;
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            below = qMax(below, jsonDepth(v));
        return below + 1;
    }
    if (value.isObject()) {
        for (const QJsonValue &v : value.toObject())
            below = qMax(below, jsonDepth(v));
        return below + 1;
    }
    return 0;
}

} // namespace

class TestNestingDepth : public QObject
{
    Q_OBJECT

private slots:
    void jsonDepthAsQtReadsIt();
    void bound_data();
    void bound();
};

void TestNestingDepth::jsonDepthAsQtReadsIt()
{
    QRandomGenerator random(105);
    for (int n = 0; n < 300; ++n) {
        const QJsonValue value = randomJson(random, 1 + int(random.bounded(12)));
        const QByteArray json = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        if (!value.isArray() && !value.isObject())
            continue;
        QCOMPARE(velmor::jsonNestingDepth(json.constData(), json.size(), 1000), jsonDepth(value));
    }
}

void TestNestingDepth::bound_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("within");
    QTest::newRow("256") << 256 << true;
    QTest::newRow("257") << 257 << false;
    QTest::newRow("100,000") << 100000 << false;
}

void TestNestingDepth::bound()
{
    QFETCH(int, levels);
    QFETCH(bool, within);
    const QByteArray json = QByteArray("[").repeated(levels) + QByteArray("]").repeated(levels);
    QCOMPARE(velmor::jsonDepthWithin(json), within);
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside(json, &error);
    QCOMPARE(error.error == QJsonParseError::NoError, within);
    QCOMPARE(doc.isArray(), within);
    if (!within) {
        QCOMPARE(error.error, QJsonParseError::DeepNesting);
        QCOMPARE(error.offset, velmor::MaxNestingDepth);
    }
    // Brackets inside strings are text.
    QVERIFY(velmor::jsonDepthWithin("[\"" + QByteArray("[").repeated(levels) + "\"]"));
}

QTEST_GUILESS_MAIN(TestNestingDepth)
#include "tst_nestingdepth.moc"
