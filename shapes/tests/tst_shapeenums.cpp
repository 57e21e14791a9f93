/*
 * Pins down the names, numbers and lookup rules of the enums, which follow the Better Enums
 * interface. The tests compare the complete name and value lists of ShapeType, run texts through
 * the checked, non-throwing and case-insensitive lookups, and fix the exact wording of the
 * exceptions. The last two tests look at values outside an enum, which the unchecked conversion
 * lets through, and at the Chinese display names of knife types.
 */
#include "ShapeEnums.h"
#include "ShapeTestUtil.h"

#include <QTest>

using Shapeline::ShapeType;
using felsig::KMovingType;

class TestShapeEnums : public QObject
{
    Q_OBJECT
private slots:
    void namesAndValues();
    void lookups_data();
    void lookups();
    void failureTexts_data();
    void failureTexts();
    void uncheckedValueHasNoName();
    void knifeTypeNames_data();
    void knifeTypeNames();
};

void TestShapeEnums::namesAndValues()
{
    QCOMPARE(QString(ShapeType::_name()), QStringLiteral("ShapeType"));
    QCOMPARE(int(ShapeType::_size()), 7);
    QCOMPARE(int(ShapeType::_size_constant), 7);
    QStringList names;
    for (const char *n : ShapeType::_names())
        names << n;
    // Names and numbers are compared in declaration order, so inserting or reordering a member
    // breaks this list or the one below. A new member also changes the size checked above.
    QCOMPARE(names, QStringList({"unknownType", "lineType", "arcType", "polylineType",
                                 "circleType", "rectangleType", "splineType"}));
    QList<int> values;
    for (ShapeType t : ShapeType::_values())
        values << t._to_integral();
    QCOMPARE(values, QList<int>({0, 1, 2, 3, 4, 5, 6}));

    QCOMPARE(QString(KMovingType::_name()), QStringLiteral("KMovingType"));
    QCOMPARE(int(KMovingType::_size()), 4);
    // Default construction has to compile and give the value 0.
    QCOMPARE(KMovingType()._to_integral(), 0);
    QCOMPARE(QString(KMovingType(KMovingType::panel)._to_string()), QStringLiteral("panel"));
    // The text is the identifier letter for letter, so respelling the member would change what
    // _to_string() returns and what lookups accept.
    QCOMPARE(QString(felsig::Face(felsig::Face::backage)._to_string()), QStringLiteral("backage"));
    QCOMPARE(Shapeline::ScaleType(Shapeline::ScaleType::XY)._to_integral(), 1);
    QCOMPARE(Shapeline::ArcShapeDataType::_from_string("ThreePoint")._to_integral(), 1);
}

void TestShapeEnums::lookups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("nocase");
    QTest::addColumn<int>("value");

    QTest::newRow("lineType exactly") << "lineType" << true << true << 1;
    QTest::newRow("LineType, capital first letter") << "LineType" << false << true << 1;
    QTest::newRow("LINETYPE in capitals") << "LINETYPE" << false << true << 1;
    // Where both flags are false, the -1 is a filler that lookups() does not compare. A match has
    // to cover the whole name: neither a prefix nor a longer text counts.
    QTest::newRow("prefix lineTyp") << "lineTyp" << false << false << -1;
    QTest::newRow("longer lineTypeX") << "lineTypeX" << false << false << -1;
    // Better Enums takes its names from the stringized declaration, where an initializer can
    // follow the name; that part must not become searchable.
    QTest::newRow("with value text 'lineType = 1'") << "lineType = 1" << false << false << -1;
    QTest::newRow("empty text") << "" << false << false << -1;
    QTest::newRow("splineType, last member") << "splineType" << true << true << 6;
}

void TestShapeEnums::lookups()
{
    QFETCH(QString, text);
    QFETCH(bool, exact);
    QFETCH(bool, nocase);
    QFETCH(int, value);
    // Keeps the UTF-8 bytes alive for all the constData() calls below.
    const QByteArray t = text.toUtf8();

    QCOMPARE(ShapeType::_is_valid(t.constData()), exact);
    QCOMPARE(ShapeType::_is_valid_nocase(t.constData()), nocase);
    QCOMPARE(bool(ShapeType::_from_string_nothrow(t.constData())), exact);
    // The result is an optional: false when nothing matched, and dereferenced below only where the
    // row expects a match.
    const auto n = ShapeType::_from_string_nocase_nothrow(t.constData());
    QCOMPARE(bool(n), nocase);
    if (exact)
        QCOMPARE(ShapeType::_from_string(t.constData())._to_integral(), value);
    if (nocase)
        QCOMPARE(n->_to_integral(), value);
}

void TestShapeEnums::failureTexts_data()
{
    // kind selects the case in failureTexts(), so the numbers here and there have to stay in step.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("KMovingType from_string In_Line")
        << 0 << "KMovingType::_from_string: invalid argument";
    QTest::newRow("KMovingType from_string_nocase bogus")
        << 1 << "KMovingType::_from_string_nocase: invalid argument";
    QTest::newRow("KMovingType from_integral 4") << 2 << "KMovingType::_from_integral: invalid argument";
    QTest::newRow("ShapeType from_integral 7") << 3 << "ShapeType::_from_integral: invalid argument";
    QTest::newRow("ShapeType from_string LineType") << 4 << "ShapeType::_from_string: invalid argument";
}

void TestShapeEnums::failureTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QByteArray text = expected.toUtf8();
    switch (kind) {
    case 0:
        VERIFY_THROWS_TEXT(std::runtime_error, KMovingType::_from_string("In_Line"), text.constData());
        // The text that fails the exact lookup succeeds here, since it differs from the name in
        // case alone.
        QCOMPARE(KMovingType::_from_string_nocase("In_Line")._to_integral(), 1);
        break;
    case 1:
        // Ignoring case does not ignore the underscore: inline is not a spelling of the member
        // found through In_Line.
        VERIFY_THROWS_TEXT(std::runtime_error, KMovingType::_from_string_nocase("inline"), text.constData());
        break;
    case 2:
        // The four members are numbered from 0, so 4 is the first value past the end; the nothrow
        // form reports the same failure as an empty optional.
        VERIFY_THROWS_TEXT(std::runtime_error, KMovingType::_from_integral(4), text.constData());
        QVERIFY(!KMovingType::_from_integral_nothrow(4));
        break;
    case 3:
        VERIFY_THROWS_TEXT(std::runtime_error, ShapeType::_from_integral(7), text.constData());
        QVERIFY(!ShapeType::_is_valid(7));
        break;
    case 4:
        VERIFY_THROWS_TEXT(std::runtime_error, ShapeType::_from_string("LineType"), text.constData());
        break;
    }
}

void TestShapeEnums::uncheckedValueHasNoName()
{
    // The unchecked conversion accepts 7, one past the last member, and keeps the number. Such a
    // value has no text: _to_string() gives a null pointer, which must not be passed to
    // std::string.
    const ShapeType t = ShapeType::_from_integral_unchecked(7);
    QCOMPARE(t._to_integral(), 7);
    QVERIFY(t._to_string() == nullptr);
    QCOMPARE(QString(ShapeType(ShapeType::arcType)._to_string()), QStringLiteral("arcType"));
}

void TestShapeEnums::knifeTypeNames_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << 0 << QStringLiteral("未命名");
    QTest::newRow("custom") << 1 << QStringLiteral("花边刀");
    QTest::newRow("cylinder") << 2 << QStringLiteral("平底刀");
    QTest::newRow("hemisphere") << 3 << QStringLiteral("球头刀");
    QTest::newRow("cone") << 4 << QStringLiteral("锥度平底刀");
    // Numbers outside the table fall back to the name of value 0, on both sides of the range.
    QTest::newRow("outside the table, 5") << 5 << QStringLiteral("未命名");
    QTest::newRow("outside the table, -1") << -1 << QStringLiteral("未命名");
}

void TestShapeEnums::knifeTypeNames()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    // The unchecked conversion carries 5 and -1 as far as KnifeTypeToChs without a throw. The
    // returned bytes are read as UTF-8 below.
    const std::string text =
        felsig::KnifeTypeToChs(felsig::KnifeType::_from_integral_unchecked(value));
    QCOMPARE(QString::fromStdString(text), name);
}

QTEST_GUILESS_MAIN(TestShapeEnums)
#include "tst_shapeenums.moc"
