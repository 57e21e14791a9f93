/*
 * Exercises formula evaluation in the units, both through the static BaseUnit calls that take a
 * parser and through a unit's own and parent parsers. Tables feed a text, a parser setup and the
 * expected value to a test body, which sends the same text through several entry points and
 * expects one answer. Texts that cannot be evaluated must yield the caller's default, and
 * conditions must then be false. The parsers are shared objects that units may reach through weak
 * links, so the tests also control how long a parser lives. A last test evaluates from several
 * threads at once.
 */
#include "UnitTestKinds.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The caller must keep the returned pointer: a weak link made from it expires as soon as the last
// owner is gone.
std::shared_ptr<mup::ParserX> parserWithW(double w)
{
    // The complex package is needed for rows such as sqrt(-4)+3, whose result 3+2i reads as 3.
    auto p = std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX);
    p->DefineConst("W", mup::Value(w));
    return p;
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data slot runs once per row of its
// table.
class TestFormula : public QObject
{
    Q_OBJECT
private slots:
    void formulas_data();
    void formulas();
    void conditions_data();
    void conditions();
    void plainNumbers_data();
    void plainNumbers();
    void realValues_data();
    void realValues();
    void unitForms();
    void severalThreads();
};

void TestFormula::formulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parser"); // none, W=200, W=50, expired
    QTest::addColumn<float>("defaultValue");
    QTest::addColumn<float>("expected");

    // The default 7 differs from the successful results in this table, so a 7 shows that the text
    // was not evaluated.
    QTest::newRow("empty text") << "" << "W=200" << 7.0f << 7.0f;
    QTest::newRow("undefined name") << "W" << "none" << 7.0f << 7.0f;
    QTest::newRow("syntax error") << "2*(" << "W=200" << 7.0f << 7.0f;
    QTest::newRow("W>100, W=200") << "W>100" << "W=200" << 7.0f << 1.0f;
    QTest::newRow("W>100, W=50") << "W>100" << "W=50" << 7.0f << 0.0f;
    QTest::newRow("2*3 without a parser") << "2*3" << "none" << 7.0f << 6.0f;
    QTest::newRow("2*3 over an expired link") << "2*3" << "expired" << 7.0f << 6.0f;
    QTest::newRow("W over an expired link") << "W" << "expired" << 7.0f << 7.0f;
    QTest::newRow("W-2*18") << "W-2*18" << "W=200" << 7.0f << 164.0f;
    QTest::newRow("complex result, real part") << "sqrt(-4)+3" << "none" << 7.0f << 3.0f;
    QTest::newRow("string plus number") << "\"a\"+1" << "none" << 7.0f << 7.0f;
}

void TestFormula::formulas()
{
    QFETCH(QString, text);
    QFETCH(QString, parser);
    QFETCH(float, defaultValue);
    QFETCH(float, expected);
    const std::string t = text.toStdString();

    std::shared_ptr<mup::ParserX> p;
    std::weak_ptr<mup::ParserX> link;
    if (parser == "W=200")
        p = parserWithW(200);
    else if (parser == "W=50")
        p = parserWithW(50);
    // For "none" p is null, so the link is empty from the start.
    link = p;
    if (parser == "expired") {
        // gone is the sole owner and dies at the closing brace, which leaves a link that once had
        // a parser and now has expired.
        auto gone = parserWithW(200);
        link = gone;
    }
    QCOMPARE(BaseUnit::computeFormula(t, link, defaultValue), expected);
    // An expired link has no counterpart here: p is null for that row, so these overloads would
    // merely repeat the case without a parser.
    if (parser != "expired") {
        QCOMPARE(BaseUnit::computeFormula(t, p.get(), defaultValue), expected);
        QCOMPARE(BaseUnit::computeFormula(t, p, defaultValue), expected);
    }

    // The unit forms: the parent link, and the own parser.
    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->setParentParser(link);
    QCOMPARE(u->computeFormula(t, defaultValue), expected);
    if (parser != "expired") {
        u->setParser(p);
        QCOMPARE(u->computeFormulaSelf(t, defaultValue), expected);
    }
}

void TestFormula::conditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parser"); // own W=200, given W=200, none
    QTest::addColumn<bool>("holds");

    QTest::newRow("1") << "1" << "none" << true;
    QTest::newRow("2") << "2" << "none" << false;
    // A condition holds for the value 1, not for any non-zero value: 2 and 0.5 are both false,
    // while W/200 with W=200 gives 1 and is true.
    QTest::newRow("0.5") << "0.5" << "none" << false;
    QTest::newRow("1.0") << "1.0" << "none" << true;
    QTest::newRow("W>100, own W=200") << "W>100" << "own" << true;
    QTest::newRow("W>100, given W=200") << "W>100" << "given" << true;
    QTest::newRow("W>300, own W=200") << "W>300" << "own" << false;
    QTest::newRow("W>100, no W anywhere") << "W>100" << "none" << false;
    QTest::newRow("W/200, own W=200") << "W/200" << "own" << true;
    QTest::newRow("empty text") << "" << "own" << false;
    QTest::newRow("text result") << "\"yes\"" << "none" << false;
    QTest::newRow("complex result") << "sqrt(-1)" << "none" << false;
    QTest::newRow("true") << "true" << "none" << true;
}

void TestFormula::conditions()
{
    QFETCH(QString, text);
    QFETCH(QString, parser);
    QFETCH(bool, holds);

    osg::ref_ptr<TestUnit> u = new TestUnit;
    // The unit gets the parser only for "own"; for "given" it travels as a raw pointer, so w must
    // outlive the call below.
    auto w = parserWithW(200);
    if (parser == "own")
        u->setParser(w);
    QCOMPARE(u->computeCondition(text.toStdString(), parser == "given" ? w.get() : nullptr),
             holds);
}

// Stored numbers are read without the parser; what comes out must be what the parser
// makes of the same text, sign of a zero included, and texts it cannot read its default.
void TestFormula::plainNumbers_data()
{
    QTest::addColumn<QString>("text");
    // The list mixes plain numbers with near misses. 16777217 is 2^24+1, which a float cannot
    // hold, so it narrows to 16777216; the last two lie above the largest finite float.
    for (const char *text : {"600.000000", "-0.250000", "0", "-0", "-0.000000", "007", "12345678.9", "16777217.000000",
                             "0.1", "0.30000000000000004", "123456789012345678901234567890.5", "1e5", "12.", ".5",
                             "+5", "--5", "- 5", "1.5.2", "1 ", " 1", "-", "5-", "0x10", "1,5", "3.4028236e38",
                             "340282356779733661637539395458142568448"})
        QTest::newRow(text) << text;
}

void TestFormula::plainNumbers()
{
    QFETCH(QString, text);
    const std::string t = text.toStdString();
    const auto p = parserWithW(200);
    // Starts at the default passed to computeFormula below, so a text on which the parser throws
    // must give -7 on both sides.
    float byParser = -7.0f;
    try {
        p->SetExpr(t);
        byParser = float(p->Eval().GetFloat());
    } catch (...) {
    }
    const float read = BaseUnit::computeFormula(t, p.get(), -7.0f);
    QCOMPARE(read, byParser);
    // Zero and minus zero compare equal, so the sign needs its own check.
    QCOMPARE(std::signbit(read), std::signbit(byParser));
}

// What a place may be: a real number. A complex value or a text reads as its real part or
// 0 through computeFormula and is refused as no real number; what cannot be computed at all
// is no place either, but not for this reason.
void TestFormula::realValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("real");
    QTest::newRow("plain") << "564" << true;
    QTest::newRow("W-36") << "W-36" << true;
    QTest::newRow("sqrt(4)") << "sqrt(4)" << true;
    QTest::newRow("comparison") << "W>100" << true;
    QTest::newRow("sqrt(-1)") << "sqrt(-1)" << false;
    QTest::newRow("5+2*i") << "5+2*i" << false;
    QTest::newRow("i") << "i" << false;
    QTest::newRow("text") << "\"abc\"" << false;
    QTest::newRow("matrix") << "{1,2}" << false;
    QTest::newRow("syntax error: not this check's") << "2*(" << true;
    QTest::newRow("empty") << "" << true;
}

void TestFormula::realValues()
{
    QFETCH(QString, text);
    QFETCH(bool, real);
    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->getorCreateParamData()->setProperty("pos_x", text.toStdString());
    const std::shared_ptr<mup::ParserX> p = parserWithW(200);
    u->setParentParser(p);
    u->pushCommonParameter();
    // The search text stops after "x ", so it matches the refusal for pos_x whatever follows; a
    // refusal for another reason counts as real here.
    QCOMPARE(u->placeRefusal().find("位置不是实数（x ") == std::string::npos, real);
}

void TestFormula::unitForms()
{
    osg::ref_ptr<TestUnit> u = new TestUnit;
    QCOMPARE(u->get_widthVal(5), 5.0f); // no data
    u->set_width("W+");
    QCOMPARE(u->get_widthVal(5), 5.0f);
    u->set_width("W");
    QCOMPARE(u->get_widthVal(5), 5.0f); // the parent defines no W
    auto parent = parserWithW(600);
    u->setParentParser(parent);
    QCOMPARE(u->get_widthVal(5), 600.0f);
    // The plain getter returns the stored text, while the Val getter evaluates it. The default "d"
    // is not used because a width is set.
    QCOMPARE(u->get_width("d"), std::string("W"));
    // Takes a formula text despite the Val in its name: 600/4 gives 150.
    u->set_pos_xVal("W/4");
    QCOMPARE(u->get_pos_xVal(0), 150.0f);
    QCOMPARE(u->get_depth("D"), std::string("D"));
    QCOMPARE(u->get_depthVal(-1), -1.0f);
    parent.reset();
    QCOMPARE(u->get_widthVal(5), 5.0f); // expired: the fallback parser knows no W
}

void TestFormula::severalThreads()
{
    // Each thread evaluates in its own parser and in the shared fallback at once.
    constexpr int threads = 4;
    constexpr int rounds = 300;
    // Failures are counted rather than compared in the workers, since a failing QCOMPARE would
    // return only from the lambda.
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    osg::ref_ptr<TestUnit> shared = new TestUnit;
    shared->setParser(parserWithW(10));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t, &wrong, &shared] {
            auto own = parserWithW(100 * (t + 1));
            for (int i = 0; i < rounds; ++i) {
                // With t=2 and i=7 the thread's W is 300, so the four checks expect 307, 14, true
                // and 20.
                if (BaseUnit::computeFormula("W+" + std::to_string(i), own, -1) != 100 * (t + 1) + i)
                    ++wrong;
                if (BaseUnit::computeFormula(std::to_string(t) + "*" + std::to_string(i), nullptr,
                                             -1)
                    != t * i)
                    ++wrong;
                if (shared->computeCondition("W==10", nullptr) != true)
                    ++wrong;
                if (shared->computeFormulaSelf("W*" + std::to_string(t), -1) != 10 * t)
                    ++wrong;
            }
        });
    }
    // Joining comes first: the workers hold references to wrong and shared, and destroying a
    // joinable std::thread ends the program.
    for (auto &th : pool)
        th.join();
    QCOMPARE(wrong.load(), 0);
}

// Generates a main without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
