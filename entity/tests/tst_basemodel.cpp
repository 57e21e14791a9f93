/*
 * Checks the element tree and the helpers around it: attribute lookup and spelling, child
 * handling, deep comparison, text conversion, tolerance comparison and the two kinds of attribute
 * reader. Most tests build a small element, act on it and then compare its key list, because key
 * order, spelling and unwanted additions show there. The table-driven tests take their rows from
 * the function of the same name ending in _data. No state is shared between tests, so they can run
 * alone or in any order.
 */
#include "BaseModel.h"
#include "EntityAttributes.h"
#include "EntityIO.h"
#include "Tripoly.h"

#include <QTest>
#include <limits>

using namespace PRODENTITY;

class TestBaseModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test and pairs a slot with its _data slot by name, so
    // the two must be renamed together.
    void respellingKeepsPosition();
    void getPropertyAddsMissingKey();
    void containsAddsNothing();
    void delPropertyAnySpelling();
    void nodeProperties();
    void isEqual_data();
    void isEqual();
    void delChildrenOutOfRange();
    void mapConstructorCollapsesCase();
    void tripoly_data();
    void tripoly();
    void parseRules_data();
    void parseRules();
    void formats_data();
    void formats();
    void attributeCopyRoundTrip();
    void readerAddsAbsentKeys();
    void readOnlyReaderReadsAlike_data();
    void readOnlyReaderReadsAlike();
};

// Setting "NAME" over "Name" must replace both value and spelling while the key stays second of
// three. An implementation that removed and appended the key would give First, Last, NAME.
void TestBaseModel::respellingKeepsPosition()
{
    BaseModel e(QStringLiteral("Panel"));
    e.SetProperty(QStringLiteral("First"), QStringLiteral("1"));
    e.SetProperty(QStringLiteral("Name"), QStringLiteral("a"));
    e.SetProperty(QStringLiteral("Last"), QStringLiteral("2"));
    e.SetProperty(QStringLiteral("NAME"), QStringLiteral("b"));
    QCOMPARE(e.Keys(), QStringList({"First", "NAME", "Last"}));
    QCOMPARE(e.GetProperty(QStringLiteral("name")), QStringLiteral("b"));
    QCOMPARE(e.Keys().size(), 3);
}

// Reading is not free of effects: asking for an absent key appends it with an empty value, and
// Contains then finds it under another case. The last check shows that GetPropertyBySensitive
// finds "x" when asked for "X".
void TestBaseModel::getPropertyAddsMissingKey()
{
    BaseModel e(QStringLiteral("a"));
    e.SetProperty(QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(e.GetProperty(QStringLiteral("Missing")), QString());
    QCOMPARE(e.Keys().last(), QStringLiteral("Missing"));
    QVERIFY(e.Contains(QStringLiteral("missing")));
    QCOMPARE(e.GetPropertyBySensitive(QStringLiteral("X")), QStringLiteral("1"));
}

void TestBaseModel::containsAddsNothing()
{
    BaseModel e(QStringLiteral("a"));
    QVERIFY(!e.Contains(QStringLiteral("absent")));
    // The key list is the real check, since a Contains built on GetProperty would add "absent"
    // while looking for it.
    QVERIFY(e.Keys().isEmpty());
}

void TestBaseModel::delPropertyAnySpelling()
{
    BaseModel e(QStringLiteral("a"));
    e.SetProperty(QStringLiteral("Name"), QStringLiteral("v"));
    e.SetProperty(QStringLiteral("Other"), QStringLiteral("w"));
    e.DelProperty(QStringLiteral("name"));
    QVERIFY(!e.Contains(QStringLiteral("NAME")));
    QCOMPARE(e.Keys(), QStringList({"Other"}));
    // Deleting a key that is absent must leave the others alone and not fail.
    e.DelProperty(QStringLiteral("nothing"));
    QCOMPARE(e.Keys(), QStringList({"Other"}));
}

// A node property is a child element that carries the key as its attribute. Passing true with a
// key and value already present adds no second child; passing false adds one, so two children then
// hold "Code", with 7 and 8.
void TestBaseModel::nodeProperties()
{
    BaseModel e(QStringLiteral("Cabinet"));
    e.SetNodeProperty(QStringLiteral("Code"), QStringLiteral("7"), true);
    e.SetNodeProperty(QStringLiteral("Code"), QStringLiteral("7"), true);
    QCOMPARE(e.ChildNodes().size(), 1);
    QCOMPARE(e.ChildNodes().first().Keys(), QStringList({"Code"}));
    QCOMPARE(e.GetNodeProperty(QStringLiteral("Code")), QStringLiteral("7"));
    e.SetNodeProperty(QStringLiteral("Code"), QStringLiteral("8"), false);
    QCOMPARE(e.ChildNodes().size(), 2);
    QCOMPARE(e.GetNodeProperty(QStringLiteral("Code")), QStringLiteral("7"));   // first one answers

    // Unlike GetProperty, a lookup that finds nothing adds nothing: there are still two children
    // afterwards.
    QCOMPARE(e.GetNodeProperty(QStringLiteral("Nothing")), QString());
    QCOMPARE(e.ChildNodes().size(), 2);
    QCOMPARE(e.GetNodeProperty(QStringLiteral("code")), QString());              // names are exact
}

void TestBaseModel::isEqual_data()
{
    QTest::addColumn<BaseModel>("a");
    QTest::addColumn<BaseModel>("b");
    QTest::addColumn<bool>("equal");

    // Lookup ignores case but comparison does not: "Id" and "ID" with the same value count as
    // different.
    BaseModel id(QStringLiteral("x"));
    id.SetProperty(QStringLiteral("Id"), QStringLiteral("1"));
    BaseModel ID(QStringLiteral("x"));
    ID.SetProperty(QStringLiteral("ID"), QStringLiteral("1"));
    QTest::newRow("key spelled in another case") << id << ID << false;

    // The element's own name takes no part in the comparison. Renaming the copy must also leave
    // the source named "x".
    BaseModel renamed = id;
    renamed.set_Name(QStringLiteral("y"));
    QTest::newRow("names differ only") << id << renamed << true;

    BaseModel ab(QStringLiteral("x")), ba(QStringLiteral("x"));
    ab.SetProperty(QStringLiteral("a"), QStringLiteral("1"));
    ab.SetProperty(QStringLiteral("b"), QStringLiteral("2"));
    ba.SetProperty(QStringLiteral("b"), QStringLiteral("2"));
    ba.SetProperty(QStringLiteral("a"), QStringLiteral("1"));
    QTest::newRow("attribute order ignored") << ab << ba << true;

    BaseModel value2 = ab;
    value2.SetProperty(QStringLiteral("b"), QStringLiteral("3"));
    QTest::newRow("value differs") << ab << value2 << false;

    // The added value is empty, so looking "c" up in the other element would also give an empty
    // text. Only a comparison of the keys or their count tells the two apart.
    BaseModel extra = ab;
    extra.SetProperty(QStringLiteral("c"), QString());
    QTest::newRow("extra empty attribute") << ab << extra << false;

    // Both parents have the same attributes and one child each, and the children differ only in
    // key spelling, so the comparison has to descend to find the difference.
    BaseModel withChild = ab, withOtherChild = ab;
    withChild.AddChild(id);
    withOtherChild.AddChild(ID);
    QTest::newRow("children compared deeply") << withChild << withOtherChild << false;
    QTest::newRow("child count") << withChild << ab << false;
}

void TestBaseModel::isEqual()
{
    QFETCH(BaseModel, a);
    QFETCH(BaseModel, b);
    QFETCH(bool, equal);
    // Compared in both directions, because a check that walks only one side's attributes would
    // miss an extra one on the other side.
    QCOMPARE(a.IsEqual(b), equal);
    QCOMPARE(b.IsEqual(a), equal);
}

void TestBaseModel::delChildrenOutOfRange()
{
    BaseModel e(QStringLiteral("a"));
    e.AddChildren({BaseModel(QStringLiteral("b")), BaseModel(QStringLiteral("c"))});
    // With two children the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side
    // and must be ignored.
    e.DelChildren(-1);
    e.DelChildren(2);
    QCOMPARE(e.ChildNodes().size(), 2);
    // Removing index 0 moves "c" to the front, which shows that the right child went.
    e.DelChildren(0);
    QCOMPARE(e.ChildNodes().first().get_Name(), QStringLiteral("c"));
}

void TestBaseModel::mapConstructorCollapsesCase()
{
    // QMap sorts upper case first, so the constructor meets "A", "a", "b". The second key takes
    // over the place of the first with its own spelling and value, which leaves "a" with 3 and "b"
    // with 2.
    const QMap<QString, QString> map{{"b", "2"}, {"A", "1"}, {"a", "3"}};
    BaseModel e(map, QStringLiteral("n"));
    QCOMPARE(e.Keys(), QStringList({"a", "b"}));
    QCOMPARE(e.GetProperty(QStringLiteral("A")), QStringLiteral("3"));
    QCOMPARE(e.GetProperty(QStringLiteral("b")), QStringLiteral("2"));
    QCOMPARE(e.get_Name(), QStringLiteral("n"));
}

void TestBaseModel::tripoly_data()
{
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("tol");   // < 0: the built-in tolerance
    QTest::addColumn<bool>("equal");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The difference equals the bound exactly, and the bound is strict, so the two are not equal.
    QTest::newRow("double, exactly the tolerance") << false << 0.0 << 1e-6 << -1.0 << false;
    QTest::newRow("double, inside") << false << 0.0 << 9e-7 << -1.0 << true;
    // The nearest float to 1e-6 is slightly smaller than the double 1e-6, so the same input that
    // fails as double passes as float.
    QTest::newRow("float, 1e-6 rounds below the bound") << true << 0.0 << 1e-6 << -1.0 << true;
    QTest::newRow("double, NaN") << false << nan << 0.0 << -1.0 << false;
    QTest::newRow("float, NaN") << true << nan << 0.0 << -1.0 << false;
    // 1.0, 1.5 and 0.5 are exact in binary, so the difference is exactly the tolerance and no
    // rounding can decide the row.
    QTest::newRow("double tol, boundary") << false << 1.0 << 1.5 << 0.5 << false;
    // The difference is 1.0 minus 1.4, about -0.4, which lies above the lower bound of -0.5.
    QTest::newRow("double tol, inside") << false << 1.0 << 1.4 << 0.5 << true;
    QTest::newRow("float tol, boundary") << true << 1.0 << 1.5 << 0.5 << false;
    QTest::newRow("float tol, negative side") << true << 1.4 << 1.0 << 0.5 << true;
}

void TestBaseModel::tripoly()
{
    QFETCH(bool, isFloat);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, tol);
    QFETCH(bool, equal);
    bool got;
    // Arguments are narrowed to float before the call, which both selects the float overload and
    // brings in the rounding some rows depend on. A negative tolerance in the row selects the
    // overload without that argument.
    if (isFloat)
        got = tol < 0 ? Tripoly::equal(float(a), float(b)) : Tripoly::equal(float(a), float(b), float(tol));
    else
        got = tol < 0 ? Tripoly::equal(a, b) : Tripoly::equal(a, b, tol);
    QCOMPARE(got, equal);
}

// Every text goes through all three conversions, and text that does not fit gives 0 or false
// instead of an error. The integer rule is stricter than the double rule: "3.0" and "1e3" are
// numbers but give 0 as integers.
void TestBaseModel::parseRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");

    QTest::newRow("empty") << "" << 0.0 << 0 << false;
    QTest::newRow("int text 3.0") << "3.0" << 3.0 << 0 << false;
    QTest::newRow("exponent") << "1e3" << 1000.0 << 0 << false;
    QTest::newRow("white space and sign") << "  -42 " << -42.0 << -42 << false;
    QTest::newRow("comma decimal") << "1,5" << 0.0 << 0 << false;
    // This is 2 to the power 32, exact as a double but too large for int, so the integer result is
    // 0.
    QTest::newRow("beyond 32 bits") << "4294967296" << 4294967296.0 << 0 << false;
    QTest::newRow("TRUE") << "TRUE" << 0.0 << 0 << true;
    QTest::newRow("True") << "True" << 0.0 << 0 << true;
    // Only the word counts as a flag, in any of the tested cases; a number does not.
    QTest::newRow("1 is no flag") << "1" << 1.0 << 1 << false;
    QTest::newRow("nan is no number") << "nan" << 0.0 << 0 << false;
    QTest::newRow("garbage") << "12abc" << 0.0 << 0 << false;
}

void TestBaseModel::parseRules()
{
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(int, asInt);
    QFETCH(bool, asBool);
    QCOMPARE(EntityValue::toDouble(text), asDouble);
    QCOMPARE(EntityValue::toInt(text), asInt);
    QCOMPARE(EntityValue::toBool(text), asBool);
}

void TestBaseModel::formats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("600") << 600.0 << "600.00";
    QTest::newRow("-3.5") << -3.5 << "-3.50";
    // Two decimals are always written, and this row shows that the third is rounded and not cut:
    // .567 becomes .57.
    QTest::newRow("1234.567") << 1234.567 << "1234.57";
}

void TestBaseModel::formats()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(EntityValue::fromDouble(value), text);
    // These two checks do not depend on the row and simply repeat with each one.
    QCOMPARE(EntityValue::fromInt(-7), QStringLiteral("-7"));
    QCOMPARE(EntityValue::fromBool(true), QStringLiteral("true"));
}

void TestBaseModel::attributeCopyRoundTrip()
{
    BaseModel in(QStringLiteral("Hardware"));
    in.SetProperty(QStringLiteral("zeta"), QStringLiteral("z"));
    in.SetProperty(QStringLiteral("Name"), QStringLiteral("old"));
    in.SetProperty(QStringLiteral("Beta"), QStringLiteral("b"));
    AttributeCopy copy;
    copy.fill(in);
    // Filling the copy must not add keys to the source element.
    QCOMPARE(in.Keys().size(), 3);

    EntityWriter w(QStringLiteral("Hardware"));
    // The copy goes in first so that the class's own "name" can then replace the copied "old" with
    // "new".
    copy.writeTo(w);
    w.text(QStringLiteral("name"), QStringLiteral("new"));
    BaseModel out = w.result();
    // Upper case sorts first; the class's own attribute overwrites in place, in its spelling.
    QCOMPARE(out.Keys(), QStringList({"Beta", "name", "zeta"}));
    QCOMPARE(out.GetProperty(QStringLiteral("NAME")), QStringLiteral("new"));
}

void TestBaseModel::readerAddsAbsentKeys()
{
    BaseModel e(QStringLiteral("Metal"));
    e.SetProperty(QStringLiteral("Width"), QStringLiteral("12.5"));
    EntityReader r(e);
    QVERIFY(r.is(QStringLiteral("Metal")));
    // Element names are compared with case, while the attribute lookup below finds "Width" through
    // "width".
    QVERIFY(!r.is(QStringLiteral("metal")));
    QCOMPARE(r.number(QStringLiteral("width")), 12.5);
    QCOMPARE(r.integer(QStringLiteral("Count")), 0);
    // The reader works on e itself, not on a copy: "Count" is now in its keys. "Width" keeps its
    // spelling, so reading does not respell a key that is present.
    QCOMPARE(e.Keys(), QStringList({"Width", "Count"}));
}

namespace {
struct Sample
{
    QString name;
    QString alias; // the same key as `name` in another spelling
    QString chinese;
    QString umlaut;
    // The starting values differ from what empty text converts to, 0 and false. If one reader
    // reset a field for an absent key and the other left it alone, the comparison would show it.
    double length = 7;
    int count = 7;
    bool flag = true;

    static const EntityAttributes<Sample> &attributes()
    {
        // Two rows share one key in different spellings, so a single attribute has to reach both
        // fields. The keys outside ASCII test that case is ignored there in the same way by both
        // readers.
        static const EntityAttributes<Sample> table{
            {QStringLiteral("Name"), &Sample::name},     {QStringLiteral("NAME"), &Sample::alias},
            {QStringLiteral("宽度名"), &Sample::chinese}, {QStringLiteral("Äbc"), &Sample::umlaut},
            {QStringLiteral("Length"), &Sample::length}, {QStringLiteral("Count"), &Sample::count},
            {QStringLiteral("IsOn"), &Sample::flag},
        };
        return table;
    }
};
} // namespace

void TestBaseModel::readOnlyReaderReadsAlike_data()
{
    QTest::addColumn<QStringList>("pairs"); // key, value, key, value...
    QTest::newRow("none") << QStringList();
    QTest::newRow("as spelled") << QStringList{"Name", "a", "Length", "600.5", "Count", "3", "IsOn", "True"};
    // Besides the odd spellings, this row gives a number with spaces around it and a count that is
    // no number.
    QTest::newRow("other case") << QStringList{"nAmE", "b", "LENGTH", " 12 ", "count", "x", "ISON", "false"};
    // "äBC" has to meet the table key "Äbc", and "Other" is an attribute that no field asks for.
    QTest::newRow("beyond ascii") << QStringList{"宽度名", "c", "äBC", "d", "Other", "e"};
    QTest::newRow("empty values") << QStringList{"Name", "", "Length", "", "IsOn", ""};
}

// A reader of an element copy skips the absent keys and walks the element's own
// attributes; what it reads must be what the adding reader reads.
void TestBaseModel::readOnlyReaderReadsAlike()
{
    QFETCH(QStringList, pairs);
    BaseModel element(QStringLiteral("Sample"));
    // Steps through key and value pairs; the bound on i + 1 keeps the last read inside the list
    // even if a key has no value.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        element.SetProperty(pairs.at(i), pairs.at(i + 1));
    const QStringList keysBefore = element.Keys();

    // The adding reader changes what it reads, so it gets its own copy. Sharing the element would
    // hand the second reader keys that the first had added.
    BaseModel adding = element;
    EntityReader addingReader(adding);
    Sample expected;
    readAttributes(addingReader, expected, Sample::attributes());

    auto reader = EntityReader::readOnly(element);
    Sample read;
    readAttributes(reader, read, Sample::attributes());

    QCOMPARE(read.name, expected.name);
    // QString treats null and empty as equal, so the check above cannot tell an absent name from
    // an empty one; this one can.
    QCOMPARE(read.name.isNull(), expected.name.isNull());
    QCOMPARE(read.alias, expected.alias);
    QCOMPARE(read.chinese, expected.chinese);
    QCOMPARE(read.umlaut, expected.umlaut);
    QCOMPARE(read.length, expected.length);
    QCOMPARE(read.count, expected.count);
    QCOMPARE(read.flag, expected.flag);
    // Compares the full list, so an added, moved or respelled key in the source would fail here.
    QCOMPARE(element.Keys(), keysBefore);
    QCOMPARE(element.PropertyValue(QStringLiteral("ABSENT")), QString());
    QVERIFY(adding.Keys().size() >= keysBefore.size());
}

// Runs the tests without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(TestBaseModel)
#include "tst_basemodel.moc"
