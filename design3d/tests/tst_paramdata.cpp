/*
 * Checks data nodes that keep attributes and properties as text and hold child nodes, and the
 * derived kind that adds a list of parameters with values and ranges. The tests cover what the
 * setters store and the getters read back, which parts a copy or a move carries over, and how
 * numbers become text and text becomes numbers. The number writers are compared with a C++ stream
 * in the classic locale, first on chosen values and then on 40,000 seeded ones. Absent entries
 * show up as a fallback, an empty text or a null pointer, and setting the value of an absent
 * parameter adds nothing.
 */
#include "model/ExpressionData.h"
#include "model/ParamData.h"
#include "model/PushParameter.h"

#include "CommaLocale.h"

#include "common/NumberText.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>

namespace {

// Returns an owning pointer, so a call such as addParamData(node("x").get()) works: the temporary
// holds the node until the end of the statement, by which time the parent has its own reference.
osg::ref_ptr<ParamData> node(const std::string &name, const std::string &type = "Panel")
{
    osg::ref_ptr<ParamData> p = new ParamData(type);
    p->setName(name);
    return p;
}

// Names of the children, grandchildren in brackets: "a[x,y],b".
QString tree(const ParamData &p)
{
    QStringList parts;
    for (const auto &c : p.getParamDataList()) {
        QString s = QString::fromStdString(c->getName());
        if (!c->getParamDataList().empty())
            s += '[' + tree(*c) + ']';
        parts << s;
    }
    return parts.join(',');
}

// The default bounds are those of a fresh PushParameter, so tests that name none get an ordinary
// one. The name and the default value stay unset.
PushParameter parameter(const std::string &expression, const std::string &value,
                        double minValue = 0.0, double maxValue = 9999.0)
{
    PushParameter p;
    p.expression = expression;
    p.value = value;
    p.minValue = minValue;
    p.maxValue = maxValue;
    return p;
}

} // namespace

class TestParamData : public QObject
{
    Q_OBJECT
private slots:
    void newData();
    void attributesAndProperties();
    void textForms_data();
    void textForms();
    void textFormsUnderCommaLocale();
    void numberTexts_data();
    void numberTexts();
    void numberTextsOnASeededCorpus();
    void numberReading_data();
    void numberReading();
    void copies_data();
    void copies();
    void childList();
    void expressionRange_data();
    void expressionRange();
    void expressionValue_data();
    void expressionValue();
    void setExpressionValue_data();
    void setExpressionValue();
    void setExpressionReplacesAll();
    void expressionDataCopies();
    void displayNames_data();
    void displayNames();
};

// A new node already has one attribute, the condition "1", but no name and no type.
void TestParamData::newData()
{
    osg::ref_ptr<ParamData> p = new ParamData;
    QCOMPARE(int(p->getAttributes().size()), 1);
    QCOMPARE(p->getCondition(), std::string("1"));
    QVERIFY(p->getName().empty());
    QVERIFY(p->getDataType().empty());
    QCOMPARE(std::string(p->className()), std::string("ParamData"));
    QCOMPARE(std::string(p->libraryName()), std::string("braskod"));

    osg::ref_ptr<ParamData> typed = new ParamData("Cupboard");
    QCOMPARE(typed->getDataType(), std::string("Cupboard"));
    QCOMPARE(typed->getCondition(), std::string("1"));

    // cloneType() makes an empty object of the same class; the data type "Cupboard" isn't carried
    // over.
    osg::ref_ptr<osg::Object> fresh = typed->cloneType();
    QVERIFY(dynamic_cast<ParamData *>(fresh.get()));
    QVERIFY(static_cast<ParamData *>(fresh.get())->getDataType().empty());
}

// Name, remark, code and condition are plain attributes with fixed keys, so setName() and
// getAttribute("Name") meet in the same entry. Properties live in a separate map.
void TestParamData::attributesAndProperties()
{
    osg::ref_ptr<ParamData> p = new ParamData;
    QVERIFY(p->getAttribute("Missing").empty());
    p->setName("左侧板");
    p->setRemark("r");
    p->setCode("C1");
    p->setCondition("W>600");
    p->setAttribute("Extra", "kept");
    QCOMPARE(p->getName(), std::string("左侧板"));
    QCOMPARE(p->getAttribute("Name"), std::string("左侧板"));
    QCOMPARE(p->getRemark(), std::string("r"));
    QCOMPARE(p->getCode(), std::string("C1"));
    QCOMPARE(p->getCondition(), std::string("W>600"));
    QCOMPARE(p->getAttribute("Extra"), std::string("kept"));
    QVERIFY(p->getAttribute("name").empty()); // keys are case-sensitive

    p->setProperty("width", std::string("W-2*CT"));
    QVERIFY(p->isHasProperty("width"));
    // The second argument stands in for an absent key only: width is there and ignores "0", depth
    // isn't and gives "D".
    QCOMPARE(p->getProperty("width", "0"), std::string("W-2*CT"));
    QCOMPARE(p->getProperty("depth", "D"), std::string("D"));
    p->setProperty("width", std::string("600"));
    QCOMPARE(p->getProperty("width"), std::string("600"));
    QCOMPARE(int(p->getPropertyMap().size()), 1);
    // The return value tells whether there was an entry to delete. The size after it shows that
    // asking for depth above didn't create one.
    QVERIFY(!p->deleteProperty("depth"));
    QCOMPARE(int(p->getPropertyMap().size()), 1);
    QVERIFY(p->deleteProperty("width"));
    QVERIFY(!p->isHasProperty("width"));
}

void TestParamData::textForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("a");
    QTest::addColumn<QString>("stored");

    // Floats are stored with six decimals, while vectors and quaternions use six significant
    // digits: 1e7 as a float is written out in full, but 1e6 as a vector part becomes 1e+06.
    QTest::newRow("float 600") << "float" << 600.0 << "600.000000";
    QTest::newRow("float -0.25") << "float" << -0.25 << "-0.250000";
    QTest::newRow("float 1e7") << "float" << 1e7 << "10000000.000000";
    QTest::newRow("bool true") << "bool" << 1.0 << "1";
    QTest::newRow("bool false") << "bool" << 0.0 << "0";
    QTest::newRow("int -3") << "int" << -3.0 << "-3";
    QTest::newRow("int 1200") << "int" << 1200.0 << "1200";
    // Stored in the order x, y, z, w, with half the angle: the sine and cosine of 45 degrees are
    // both 0.707107.
    QTest::newRow("quat, 90 degrees about z") << "quat" << 90.0 << "0 0 0.707107 0.707107";
    QTest::newRow("vec3f") << "vec3f" << 1.5 << "1.5 -2 1e+06";
    // C++ converts a string literal to bool in preference to std::string, so without a fitting
    // overload this text would be stored as "1".
    QTest::newRow("text literal") << "literal" << 0.0 << "W/2";
}

void TestParamData::textForms()
{
    QFETCH(QString, kind);
    QFETCH(double, a);
    QFETCH(QString, stored);

    osg::ref_ptr<ParamData> p = new ParamData;
    if (kind == "float")
        p->setProperty("k", float(a));
    else if (kind == "bool")
        p->setProperty("k", a != 0.0);
    else if (kind == "int")
        p->setProperty("k", int(a));
    else if (kind == "quat")
        p->setProperty("k", osg::Quat(osg::DegreesToRadians(a), osg::Z_AXIS));
    else if (kind == "vec3f")
        p->setProperty("k", osg::Vec3f(float(a), -2.0f, 1e6f));
    else
        p->setProperty("k", "W/2");
    QCOMPARE(QString::fromStdString(p->getProperty("k")), stored);
}

// Under a locale with a decimal comma, the C library's number functions write 600,5 and stop
// reading at a dot. Storing and reading have to use the dot regardless, or data saved under one
// locale would read differently under another.
void TestParamData::textFormsUnderCommaLocale()
{
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no comma-decimal locale can be built here");

    // Results are collected while the comma locale is on and compared after restore(), so the
    // comparisons and their messages run under the usual locale.
    osg::ref_ptr<ExpressionData> p = new ExpressionData;
    p->setProperty("f", 600.5f);
    p->setProperty("q", osg::Quat(0.5, 0.5, 0.5, 0.5));
    p->setProperty("v", osg::Vec3f(1.5f, 0.25f, 3.0f));
    p->setExpression(parameter("W", "600.5"));
    const float read = p->getExpressionValue("W", 0.0f);
    // H was never added, so this call has to do nothing.
    p->setExpressionValue("H", 0.0f);
    p->setExpression(parameter("D", ""));
    p->setExpressionValue("D", 12.5f);
    // Reading that followed the locale would stop at the dot and give 2.
    const float parsed = ParamData::stringToFloat("2.5mm");
    comma.restore();

    QCOMPARE(p->getProperty("f"), std::string("600.500000"));
    QCOMPARE(p->getProperty("q"), std::string("0.5 0.5 0.5 0.5"));
    QCOMPARE(p->getProperty("v"), std::string("1.5 0.25 3"));
    QCOMPARE(read, 600.5f);
    QCOMPARE(p->getExpression("D")->value, std::string("12.5"));
    QCOMPARE(parsed, 2.5f);
}

// The number texts are what a stream in the C locale prints, at every size and precision.
void TestParamData::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *name;
        double value;
    } values[] = {{"0", 0.0},         {"-0", -0.0},           {"600", 600.0},      {"-0.25", -0.25},
                  {"0.5", 0.5},       {"2.5", 2.5},           {"1e-7", 1e-7},      {"-1e-9", -1e-9},
                  {"1/3", 1.0 / 3},   {"float 0.1", double(0.1f)}, {"1e21", 1e21}, {"123456.5", 123456.5},
                  {"1e300", 1e300},   {"largest", std::numeric_limits<double>::max()},
                  {"smallest", std::numeric_limits<double>::denorm_min()},      {"nan", nan},
                  {"-nan", -nan},     {"inf", inf},           {"-inf", -inf}};
    // 19 values by 5 precisions give 95 rows. At precision 0 the values 0.5 and 2.5 lie halfway
    // between two whole numbers, and -1 checks a precision outside the normal range.
    for (const auto &v : values)
        for (int precision : {6, 0, 2, 17, -1})
            QTest::addRow("%s, %d", v.name, precision) << v.value << precision;
}

// The C-locale stream's text of a number: the reference the number writers must match.
template <class T>
std::string streamText(bool fixed, int precision, T v)
{
    std::ostringstream out;
    // A new stream takes the global locale, which could carry a decimal comma, so the classic one
    // is set before anything is written.
    out.imbue(std::locale::classic());
    if (fixed)
        out.setf(std::ios::fixed);
    out.precision(precision);
    out << v;
    return out.str();
}

void TestParamData::numberTexts()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QCOMPARE(velmor::fixedNumberText(value, precision), streamText(true, precision, value));
    QCOMPARE(velmor::streamNumberText(value, precision), streamText(false, precision, value));
    QCOMPARE(velmor::streamNumberText(float(value), precision), streamText(false, precision, float(value)));
}

// Beyond the hand-picked values: random bit patterns (every exponent, subnormals, NaN
// payloads), sizes as designs hold them (millimetres with a few decimals, halves that round
// either way, float sizes), turn components and the neighbours of short decimals (one step
// either side of a rounding edge), at every precision the writers are called with.
void TestParamData::numberTextsOnASeededCorpus()
{
    // The fixed seed gives the same numbers on each run of a build, so the index in a failure
    // message leads back to the failing value.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> precisions(-1, 17);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 40000; ++i) {
        double value;
        switch (i % 5) {
        case 0: {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            // A value above 1e30 is scaled by its own power of two, which leaves a magnitude from
            // 1 up to 2: 2 to the power of 100 becomes 1. NaN fails the comparison and passes
            // unchanged, and infinity stays infinite.
            if (std::abs(value) > 1e30) // fixed texts of huge numbers are long, not different
                value = std::ldexp(value, -std::ilogb(value));
            break;
        }
        case 1:
            // Whole numbers up to a million either way over 1, 2, 4 and so on to 128; 5 / 8 =
            // 0.625 lies exactly halfway at two decimals. The cast comes before the subtraction
            // because a small unsigned number minus 1000000 would wrap round.
            value = double(std::int64_t(random() % 2000001) - 1000000) / double(1 << (random() % 8));
            break;
        case 2:
            value = double(float(unit(random) * 6000));
            break;
        case 3:
            value = unit(random);
            break;
        default:
            // Takes a short decimal and moves it by the smallest possible step up or down. The
            // neighbours of 0.125 must give 0.13 and 0.12 at two decimals, so a writer that rounds
            // too early is caught.
            value = std::nextafter(double(std::int64_t(random() % 20000001) - 10000000) / std::pow(10.0, double(random() % 11)),
                                   random() % 2 ? 1e300 : -1e300);
            break;
        }
        const int precision = precisions(random);
        const std::string context = std::to_string(i) + ", precision " + std::to_string(precision);
        QVERIFY2(velmor::fixedNumberText(value, precision) == streamText(true, precision, value), context.c_str());
        QVERIFY2(velmor::streamNumberText(value, precision) == streamText(false, precision, value), context.c_str());
        QVERIFY2(velmor::streamNumberText(float(value), precision) == streamText(false, precision, float(value)),
                 context.c_str());
        // Several numbers are joined by one blank, each formatted as if it stood alone.
        QVERIFY2(velmor::streamNumbersText({value, -value}, precision)
                     == streamText(false, precision, value) + ' ' + streamText(false, precision, -value),
                 context.c_str());
    }
}

// Reading takes the number at the start and ignores the rest; no number at all gives 0. Integers
// stop at a dot or an exponent, so "1e3" is 1 as an int and 1000 as a float.
void TestParamData::numberReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<float>("asFloat");

    QTest::newRow("12abc") << "12abc" << 12 << 12.0f;
    QTest::newRow("abc") << "abc" << 0 << 0.0f;
    QTest::newRow("2.5mm") << "2.5mm" << 2 << 2.5f;
    QTest::newRow("empty") << "" << 0 << 0.0f;
    QTest::newRow("-3") << "-3" << -3 << -3.0f;
    QTest::newRow("leading blanks") << "  7" << 7 << 7.0f;
    QTest::newRow("1e3") << "1e3" << 1 << 1000.0f;
    QTest::newRow("formula W1+W2") << "W1+W2" << 0 << 0.0f;
    QTest::newRow("comma 600,5") << "600,5" << 600 << 600.0f;
}

void TestParamData::numberReading()
{
    QFETCH(QString, text);
    QFETCH(int, asInt);
    QFETCH(float, asFloat);
    QCOMPARE(ParamData::stringToInt(text.toStdString()), asInt);
    QCOMPARE(ParamData::stringToFloat(text.toStdString()), asFloat);
}

// A shallow copy has no children at all instead of sharing them, and the objects flag alone is
// enough to clone the whole subtree.
void TestParamData::copies_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("children");

    QTest::newRow("shallow") << int(osg::CopyOp::SHALLOW_COPY) << "";
    QTest::newRow("deep, all flags") << int(osg::CopyOp::DEEP_COPY_ALL) << "a[x,y],b";
    QTest::newRow("deep, objects only") << int(osg::CopyOp::DEEP_COPY_OBJECTS) << "a[x,y],b";
}

void TestParamData::copies()
{
    QFETCH(int, flags);
    QFETCH(QString, children);

    osg::ref_ptr<ParamData> source = node("root", "Cupboard");
    source->setProperty("width", "600");
    source->setAttribute("Code", "C9");
    osg::ref_ptr<ParamData> a = node("a");
    a->addParamData(node("x").get());
    a->addParamData(node("y").get());
    source->addParamData(a.get());
    source->addParamData(node("b").get());

    osg::ref_ptr<ParamData> copy =
        static_cast<ParamData *>(source->clone(osg::CopyOp(osg::CopyOp::CopyFlags(flags))));
    QCOMPARE(copy->getDataType(), std::string("Cupboard"));
    QCOMPARE(copy->getName(), std::string("root"));
    QCOMPARE(copy->getCode(), std::string("C9"));
    QCOMPARE(copy->getProperty("width"), std::string("600"));
    QCOMPARE(tree(*copy), children);
    if (!copy->getParamDataList().empty()) {
        // Clones, not the same nodes: changing one leaves the other.
        QVERIFY(copy->getParamDataList().front() != a);
        a->setName("changed");
        QCOMPARE(tree(*copy), children);
    }
    // This holds for the shallow copy too: its properties are copied although its children are
    // left out.
    copy->setProperty("width", "700");
    QCOMPARE(source->getProperty("width"), std::string("600"));
}

void TestParamData::childList()
{
    osg::ref_ptr<ParamData> parent = node("parent");
    osg::ref_ptr<ParamData> held = node("held");
    held->addParamData(node("grandchild").get());

    parent->addParamData(held.get());
    // std::move picks the overload that builds a new node from held. The original keeps its name
    // and its grandchild, as the next check shows, and is used further on.
    parent->addParamData(std::move(*held)); // a childless copy
    QCOMPARE(tree(*parent), QStringLiteral("held[grandchild],held"));
    held->setName("renamed");
    QCOMPARE(tree(*parent), QStringLiteral("renamed[grandchild],held"));
    // One reference belongs to the local pointer and one to the list; the copy added above is a
    // separate node.
    QCOMPARE(held->referenceCount(), 2);

    // The list is now renamed, held, renamed. The first removal takes only the first match and
    // leaves held, renamed; the second takes the other one and the third finds nothing.
    parent->addParamData(held.get()); // now held twice
    QVERIFY(parent->removeParamData(held.get()));
    QCOMPARE(tree(*parent), QStringLiteral("held,renamed[grandchild]"));
    QVERIFY(parent->removeParamData(held.get()));
    QVERIFY(!parent->removeParamData(held.get()));
    QCOMPARE(held->referenceCount(), 1);

    ParamData::ParamDataList shared{held, node("other")};
    // Replaces the whole list, including the leftover copy, and takes the given nodes themselves,
    // not clones.
    parent->setParamDataList(shared);
    QCOMPARE(tree(*parent), QStringLiteral("renamed[grandchild],other"));
    QCOMPARE(parent->getParamDataList().front().get(), held.get());
}

void TestParamData::expressionRange_data()
{
    QTest::addColumn<bool>("hasW");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");

    // The fallback pair is for a missing parameter only; bounds of 0 and 0 on an existing one are
    // returned as they stand.
    QTest::newRow("no W, default pair") << false << 0.0 << 0.0 << 1.0f << 2.0f;
    QTest::newRow("W without bounds from a file") << true << 0.0 << 0.0 << 0.0f << 0.0f;
    QTest::newRow("W 300..2400") << true << 300.0 << 2400.0 << 300.0f << 2400.0f;
}

void TestParamData::expressionRange()
{
    QFETCH(bool, hasW);
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(float, first);
    QFETCH(float, second);

    osg::ref_ptr<ExpressionData> e = new ExpressionData("Cupboard");
    // H comes first in the list, so the lookup has to go by key and can't just take the front
    // entry.
    e->setExpression(parameter("H", "2000"));
    if (hasW)
        e->setExpression(parameter("W", "600", minValue, maxValue));
    const auto range = e->getExpressionRange("W", std::make_tuple(1.0f, 2.0f));
    QCOMPARE(std::get<0>(range), first);
    QCOMPARE(std::get<1>(range), second);

    // Changes an existing parameter only. Without W the read below still gives the fallback 1 and
    // 2, and the list stays at one entry.
    e->setExpressionRange("W", std::make_tuple(10.0, 20.0));
    const auto after = e->getExpressionRange("W", std::make_tuple(1.0f, 2.0f));
    QCOMPARE(std::get<0>(after), hasW ? 10.0f : 1.0f);
    QCOMPARE(std::get<1>(after), hasW ? 20.0f : 2.0f);
    QCOMPARE(int(e->getPushParameterList().size()), hasW ? 2 : 1);
}

void TestParamData::expressionValue_data()
{
    QTest::addColumn<QString>("value"); // null: no "W" at all
    QTest::addColumn<int>("asInt");
    QTest::addColumn<float>("asFloat");

    // A null QString stands for no parameter, an empty one for a parameter with an empty value.
    // The first gives the fallback, the second reads as 0.
    QTest::newRow("no W") << QString() << -1 << -1.5f;
    QTest::newRow("formula W1+W2") << "W1+W2" << 0 << 0.0f;
    QTest::newRow("600.5") << "600.5" << 600 << 600.5f;
    QTest::newRow("empty value") << "" << 0 << 0.0f;
}

void TestParamData::expressionValue()
{
    QFETCH(QString, value);
    QFETCH(int, asInt);
    QFETCH(float, asFloat);

    osg::ref_ptr<ExpressionData> e = new ExpressionData;
    if (!value.isNull())
        e->setExpression(parameter("W", value.toStdString()));
    // The type of the fallback picks the overload: "600.5" reads as 600 with an int and as 600.5
    // with a float.
    QCOMPARE(e->getExpressionValue("W", -1), asInt);
    QCOMPARE(e->getExpressionValue("W", -1.5f), asFloat);
}

void TestParamData::setExpressionValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("stored");

    QTest::newRow("float 600") << "float" << "" << 600.0 << "600";
    QTest::newRow("float 12.5") << "float" << "" << 12.5 << "12.5";
    // Six significant digits are kept, so this value would read back as 1234570.
    QTest::newRow("float 1234567") << "float" << "" << 1234567.0 << "1.23457e+06";
    // Text goes in up to the first blank after any leading ones, so "  W/2 +1" in the next row
    // leaves W/2.
    QTest::newRow("text '12 34' keeps its first word") << "text" << "12 34" << 0.0 << "12";
    QTest::newRow("text with leading blanks") << "text" << "  W/2 +1" << 0.0 << "W/2";
    QTest::newRow("empty text") << "text" << "" << 0.0 << "";
}

void TestParamData::setExpressionValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QString, stored);

    osg::ref_ptr<ExpressionData> e = new ExpressionData;
    e->setExpression(parameter("W", "old"));
    if (kind == "float") {
        e->setExpressionValue("W", float(number));
        e->setExpressionValue("Q", float(number));
    } else {
        e->setExpressionValue("W", text.toStdString());
        e->setExpressionValue("Q", text.toStdString());
    }
    QCOMPARE(QString::fromStdString(e->getExpression("W")->value), stored);
    QVERIFY(!e->getExpression("Q")); // absent parameters are left absent
    QCOMPARE(int(e->getPushParameterList().size()), 1);
}

// setExpression() finds the entry by its key and overwrites it whole. Nothing is merged: the name
// and default value of the old W are gone because the replacement doesn't set them.
void TestParamData::setExpressionReplacesAll()
{
    osg::ref_ptr<ExpressionData> e = new ExpressionData;
    PushParameter w = parameter("W", "600", 300, 2400);
    w.name = "柜宽";
    w.defaultValue = 600.0f;
    e->setExpression(w);
    e->setExpression(parameter("H", "2000"));

    const PushParameter replacement = parameter("W", "W1+W2", 1, 2);
    e->setExpression(replacement);
    QCOMPARE(int(e->getPushParameterList().size()), 2);
    // W is still at the front, so the entry was replaced in place and not moved behind H.
    const PushParameter &got = e->getPushParameterList().front();
    QCOMPARE(got.expression, std::string("W"));
    QCOMPARE(got.value, std::string("W1+W2"));
    QVERIFY(got.name.empty());
    QCOMPARE(got.defaultValue, 0.0f);
    QCOMPARE(got.minValue, 1.0);
    QCOMPARE(got.maxValue, 2.0);
    QVERIFY(!e->getExpression("w"));

    const PushParameter defaults;
    QVERIFY(defaults.expression.empty() && defaults.value.empty() && defaults.name.empty());
    QCOMPARE(defaults.defaultValue, 0.0f);
    QCOMPARE(defaults.maxValue, 9999.0);
    QCOMPARE(defaults.minValue, 0.0);
}

void TestParamData::expressionDataCopies()
{
    osg::ref_ptr<ExpressionData> e = new ExpressionData("Cupboard");
    e->setName("柜子");
    e->setExpression(parameter("W", "600"));
    e->addParamData(node("child").get());
    QCOMPARE(std::string(e->className()), std::string("ExpressionData"));
    QCOMPARE(std::string(e->libraryName()), std::string("braskod"));

    // The plain copy constructor acts like a shallow clone: name and parameters come along,
    // children don't.
    osg::ref_ptr<ExpressionData> plain = new ExpressionData(*e);
    QCOMPARE(plain->getName(), std::string("柜子"));
    QCOMPARE(plain->getExpression("W")->value, std::string("600"));
    QVERIFY(plain->getParamDataList().empty());

    osg::ref_ptr<ExpressionData> deep =
        static_cast<ExpressionData *>(e->clone(osg::CopyOp::DEEP_COPY_ALL));
    QCOMPARE(tree(*deep), QStringLiteral("child"));
    QCOMPARE(deep->getExpression("W")->value, std::string("600"));
    deep->setExpressionValue("W", 700.0f);
    QCOMPARE(e->getExpression("W")->value, std::string("600"));

    osg::ref_ptr<ExpressionData> moved = new ExpressionData(std::move(*plain));
    QCOMPARE(moved->getExpression("W")->value, std::string("600"));
    QCOMPARE(moved->getDataType(), std::string("Cupboard"));
    QVERIFY(moved->getParamDataList().empty());

    osg::ref_ptr<osg::Object> fresh = e->cloneType();
    QVERIFY(dynamic_cast<ExpressionData *>(fresh.get()));
    QVERIFY(static_cast<ExpressionData *>(fresh.get())->getPushParameterList().empty());

    std::vector<PushParameter> list{parameter("D", "560"), parameter("H", "720")};
    // Replaces all parameters, so W is gone afterwards; setExpression() touches one entry and
    // leaves the others.
    e->setPushParameterList(list);
    QCOMPARE(int(e->getPushParameterList().size()), 2);
    QVERIFY(!e->getExpression("W"));
    QCOMPARE(e->getExpressionValue("H", 0), 720);
}

void TestParamData::displayNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("chs");

    // Known keys with their Chinese labels. The two rows after the table must give the caller's
    // fallback text, and "w" shows that case matters.
    const QList<QPair<QString, QString>> table = {
        {"W", "柜宽"},          {"D", "柜深"},           {"H", "柜高"},
        {"CT", "柜身板厚"},      {"SBH", "踢脚板高"},      {"R", "圆弧半径"},
        {"UFE", "顶板前缩入值"}, {"LFE", "顶板侧缩入值"},  {"FSBSV", "前踢脚板内缩值"},
        {"BSBSV", "后踢脚板内缩值"}, {"BT", "背板厚"},     {"BSV", "背板内缩值"},
        {"SD", "背板槽深"},      {"LenA", "长度A"},        {"LenB", "长度B"},
        {"GW", "缺口宽"},        {"GD", "缺口深"},         {"GO", "缺口偏移"},
        {"GT", "缺口类型"},      {"W1", "柜宽W1"},         {"W2", "柜宽W2"},
        {"W3", "柜宽W3"},        {"R1", "圆弧半径R1"},     {"R2", "圆弧半径R2"},
    };
    for (const auto &row : table)
        QTest::addRow("%s", qPrintable(row.first)) << row.first << row.second;
    QTest::newRow("Q, not in the table") << "Q" << "默认";
    QTest::newRow("w, other case") << "w" << "默认";
}

void TestParamData::displayNames()
{
    QFETCH(QString, key);
    QFETCH(QString, chs);

    const auto &names = PushParameter::GetExpressionChsNames();
    // A label added to the class needs a row in the table above and a new count here.
    QCOMPARE(int(names.size()), 24);
    // Equal addresses show that the names are one shared table and not built anew for each call.
    QCOMPARE(&names, &PushParameter::GetExpressionChsNames());
    QCOMPARE(QString::fromStdString(
                 PushParameter::GetExpressionChsName(key.toStdString(), "默认")),
             chs);
}

QTEST_GUILESS_MAIN(TestParamData)
#include "tst_paramdata.moc"
