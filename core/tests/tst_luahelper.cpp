// The script runner's own pattern functions against Lua's: same results and the same error
// texts on a seeded random corpus, and a bound on the time a single call can take.
#include "LuaHelper.h"
#include "LuaHelper_p.h"

#include "testsupport/BuiltLocale.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <lua.hpp>

#include <memory>
#include <random>

namespace {

// What the scripts print (the "script:" lines of the log), counted, not passed on.
qint64 printedCharacters = 0;
// Holds the last whole line with the prefix; hostileRules compares it with "script: next" to see
// that the good rule's print got through.
QString lastPrinted;
QtMessageHandler nonScriptHandler = nullptr;

// Installed by hostileRules for two runs of the helper. Text that doesn't come from a script goes
// on to the handler that was there before, so Qt's own warnings still show in the test log.
void countPrinted(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The count takes in the prefix too, so the number is a little above what the script itself
    // printed.
    if (text.startsWith(QLatin1String("script:"))) {
        printedCharacters += text.size();
        lastPrinted = text;
    } else if (nonScriptHandler) {
        nonScriptHandler(type, context, text);
    }
}

// Every byte as a decimal escape: any subject or pattern stands in a Lua string literal.
QString luaLiteral(const QByteArray &bytes)
{
    // The result holds nothing but quotes, backslashes and digits. No % can get into it, so later
    // arg() calls on the same text find no place marker in a pattern such as "%1".
    QString out = QStringLiteral("\"");
    // The cast to unsigned char matters for bytes above 127: where char is signed, 0xe4 would come
    // out as -28, which is no Lua escape; with the cast it is \228. A NUL becomes \000 and stays
    // inside the literal.
    for (const char c : bytes)
        out += QStringLiteral("\\%1").arg(int(static_cast<unsigned char>(c)), 3, 10, QLatin1Char('0'));
    return out + QLatin1Char('"');
}

// Builds a pattern from valid pieces most of the time and leaves some of them malformed, so that
// both matching and the error texts get compared. All choices come from `rng`, and `open` counts
// the captures begun by the "(" branch that still need a ")".
QByteArray randomPattern(std::mt19937 &rng)
{
    // The "(" here is not counted in `open`, so a pattern that draws it can end with an unfinished
    // capture. "%1" is an error unless a capture has been closed before it.
    static const char *const atoms[] = {"a", "b", "(", ".", "%a", "%d", "%s", "%W", "[ab]", "[^a]", "[a-c]", "[%d_]",
                                        "[]]", "%b()", "%f[%w]", "%1", "x", "%%", "%(", "1", " ", "%z"};
    // Three of the seven entries are empty, so an atom without a quantifier is the most common
    // outcome, at 44 draws of 100.
    static const char *const quantifiers[] = {"", "", "", "*", "+", "-", "?"};
    // Endings that are mostly malformed by themselves: a lone %, a set without its ], %b without
    // its two characters, %f without a set, a capture never closed or never opened.
    static const char *const broken[] = {"%", "[a", "(", ")", "%b", "%f", "%g[", "(()", "%2"};
    std::uniform_int_distribution<int> pick(0, 99);
    QByteArray p;
    if (pick(rng) < 15)
        p += '^';
    // One to six pieces; a parenthesis counts as a piece too, so a pattern may hold no atom at
    // all.
    const int atomsCount = 1 + pick(rng) % 6;
    int open = 0;
    for (int i = 0; i < atomsCount; ++i) {
        // Of 100 draws, 12 open a capture and 8 close one. With nothing open, those 8 fall through
        // to an atom, so this branch never writes a ")" without its "(".
        const int r = pick(rng);
        if (r < 12) {
            p += pick(rng) < 20 ? "()" : "(";
            // "()" is a position capture, complete as it stands; only a plain "(" has to be closed
            // later.
            if (!p.endsWith("()"))
                ++open;
            continue;
        }
        if (r < 20 && open > 0) {
            p += ')';
            --open;
            continue;
        }
        const char *atom = atoms[size_t(pick(rng)) % (sizeof atoms / sizeof *atoms)];
        p += atom;
        // In Lua a quantifier applies to a single character class only. After %b(), %f[%w] or %1
        // the sign would be an ordinary character to match, so none is added there.
        const bool single = qstrcmp(atom, "%b()") != 0 && qstrcmp(atom, "%f[%w]") != 0 && qstrcmp(atom, "%1") != 0;
        if (single)
            p += quantifiers[size_t(pick(rng)) % (sizeof quantifiers / sizeof *quantifiers)];
    }
    // Each missing ")" is added with a chance of 80 in 100, and the first miss ends the loop. With
    // two captures open, both get closed in 64 of 100 cases; the rest keep an unfinished capture.
    while (open-- > 0 && pick(rng) < 80)
        p += ')';
    // A "$" is an anchor only as the last character. When a broken ending follows it, it stands
    // for itself.
    if (pick(rng) < 10)
        p += '$';
    if (pick(rng) < 5)
        p += broken[size_t(pick(rng)) % (sizeof broken / sizeof *broken)];
    return p;
}

// Gives 0 to 14 bytes from the few characters that the atoms of randomPattern can match, so that
// matches are frequent. The NUL and the byte 0xe4 test that lengths are respected and that bytes
// above 127 are classed as Lua classes them.
QByteArray randomSubject(std::mt19937 &rng)
{
    static const char alphabet[] = {'a', 'b', 'c', '(', ')', ' ', '1', '_', 'x', '\0', '\xe4'};
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 1);
    QByteArray s;
    for (int n = length(rng); n > 0; --n)
        s += alphabet[letter(rng)];
    return s;
}

// Runs every case through find, match, gmatch, gsub (with a string, a function, a table) and
// rep; each outcome becomes one line of text, an error its message.
const char kCorpusRunner[] = R"(
local function show(ok, ...)
    if not ok then return 'error: ' .. tostring((...)) end
    local parts = {}
    for k = 1, select('#', ...) do parts[k] = type((select(k, ...))) .. ' ' .. tostring((select(k, ...))) end
    return table.concat(parts, ' | ')
end
function main()
    local out = {}
    for _, c in ipairs(cases) do
        out[#out + 1] = show(pcall(string.find, c.s, c.p, c.i))
        out[#out + 1] = show(pcall(string.match, c.s, c.p, c.i))
        out[#out + 1] = show(pcall(function()
            local seen = {}
            for a, b in string.gmatch(c.s, c.p, c.i) do
                seen[#seen + 1] = tostring(a) .. ',' .. tostring(b)
                if #seen > 40 then break end
            end
            return table.concat(seen, ';')
        end))
        out[#out + 1] = show(pcall(string.gsub, c.s, c.p, '<%0%1>', c.n))
        out[#out + 1] = show(pcall(string.gsub, c.s, c.p, function(...) return select('#', ...) > 1 and '' or nil end))
        out[#out + 1] = show(pcall(string.gsub, c.s, c.p, { a = 'A', [''] = false }))
        out[#out + 1] = show(pcall(string.rep, c.s, c.i, c.p))
    end
    return out
end
)";

// Random calls of the table functions (and xpcall), from Lua's own generator (the same in both runs):
// positions and ranges around the edges, proxies that answer through metamethods, order
// functions that are not an order, values of the wrong type.
const char kTableCorpus[] = R"(
local function describe(v) return type(v) == 'table' and 'table' or type(v) .. ' ' .. tostring(v) end
local function show(ok, ...)
    if not ok then return 'error: ' .. tostring((...)) end
    local parts = {}
    for k = 1, select('#', ...) do parts[k] = describe((select(k, ...))) end
    return table.concat(parts, ' | ')
end
local function contents(t)
    local parts = {}
    for i = -1, 14 do parts[#parts + 1] = tostring(rawget(t, i)) end
    return table.concat(parts, ',')
end
local function pick(...) return (select(math.random(select('#', ...)), ...)) end
local function randomTable()
    local t = {}
    for i = 1, math.random(0, 9) do t[i] = pick(math.random(1, 9), 'x' .. math.random(1, 9), true) end
    if math.random() < 0.2 then t[#t + 2] = 'after a gap' end
    return t
end
local function numbers()
    local t = {}
    for i = 1, math.random(0, 60) do t[i] = math.random(1, 20) end
    return t
end
local function proxy(t)
    return setmetatable({}, { __index = t, __newindex = t, __len = function() return #t end })
end
local position = function() return pick(math.random(-2, 12), 0, 1, math.maxinteger, math.mininteger, 2.5, '3', nil) end
function main()
    math.randomseed(SEED)
    local out = {}
    for _ = 1, 150 do
        local t = randomTable()
        local target = math.random() < 0.5 and t or proxy(t)
        local kind = math.random(1, 7)
        local r
        if kind == 1 then
            local p = position()
            r = pick(show(pcall(table.insert, target, 'v')), show(pcall(table.insert, target, p, 'v')),
                     show(pcall(table.insert, target, p, 'v', 'w')))
        elseif kind == 2 then
            r = pick(show(pcall(table.remove, target)), show(pcall(table.remove, target, position())))
        elseif kind == 3 then
            local other = math.random() < 0.5 and {} or nil
            local small = function() return math.random(-2, 12) end   -- Lua's own would loop for ages
            r = show(pcall(table.move, target, small(), small(), small(), other))
            if other then r = r .. ' / ' .. contents(other) end
        elseif kind == 4 then
            r = show(pcall(table.concat, target, pick(nil, ', ', 7), position(), position()))
        elseif kind == 5 then
            r = show(pcall(table.unpack, target, position(), pick(position(), 1e7, nil)))
        elseif kind == 6 then
            local n = numbers()
            local order = pick(nil, function(a, b) return a > b end, function() return true end,
                               function(a, b) return a <= b end, 'not a function')
            if math.random() < 0.1 then n[#n + 1] = 'x' end
            r = show(pcall(table.sort, math.random() < 0.5 and n or proxy(n), order)) .. ' / ' .. contents(n)
        else
            r = pick(show(pcall(table.insert)), show(pcall(table.sort, 1)), show(pcall(table.concat, {}, '', 1, 3)),
                     show(pcall(table.unpack, {}, math.mininteger, math.maxinteger)), show(pcall(table.move, {}, 1, 2)),
                     show(pcall(table.move, {}, 1, math.maxinteger, 2)), show(pcall(table.move, {}, -1, math.maxinteger, 1)),
                     show(xpcall(function(a, b) return a + b, a end, function(e) return 'handled ' .. e end, 1, 2)),
                     show(xpcall(error, function(e) return 'handled ' .. tostring(e) end, 'x')),
                     show(xpcall(function() error({}) end, type)), show(pcall(xpcall)), show(pcall(xpcall, print)))
        end
        out[#out + 1] = r .. ' => ' .. contents(t)
    end
    return out
end
)";

// The reference side of the comparison: a new state with the stock libraries runs the chunk, then
// calls its main. If loading, running or main fails, the answer is a single line with the message,
// which the callers notice by the number of lines.
QStringList runPlainLua(const QByteArray &chunk)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    QStringList lines;
    // The "=" makes Lua use the rest of the name unchanged, so positions in messages read
    // "script:12:". Some corpus results carry such positions, and they have to agree with the
    // helper's.
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=script") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        lines << QString::fromUtf8(lua_tostring(L, -1));
    } else {
        lua_getglobal(L, "main");
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            lines << QString::fromUtf8(lua_tostring(L, -1));
        } else {
            // Lua arrays start at 1. The table is at -1 whenever the condition is checked, because
            // the loop body pops the element it pushed.
            for (lua_Integer i = 1; i <= lua_Integer(lua_rawlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
                // The strings may contain NUL bytes, so the length has to travel with the pointer;
                // otherwise the text would end at the first NUL. The pointer belongs to Lua, hence
                // the copy into a QString before the pop.
                size_t length = 0;
                const char *text = lua_tolstring(L, -1, &length);
                lines << QString::fromUtf8(text, int(length));
                lua_pop(L, 1);
            }
        }
    }
    lua_close(L);
    return lines;
}

// Runs `chunk`'s main through the helper; `got` is its answer as an array.
bool runInHelper(const QString &chunk, QJsonArray &got)
{
    // RunContent gets the name "main" as the function to call, the same one runPlainLua looks up,
    // so both sides run one and the same text.
    QJsonDocument result;
    QString error;
    if (!CSingleton<LuaHelper>::instance()->RunContent(chunk, QStringList(), result, error, QStringLiteral("main"))) {
        qWarning().noquote() << "the helper refused the chunk:" << error;
        return false;
    }
    // If the document holds something other than an array, this gives an empty one, and the
    // callers' comparison of sizes fails.
    got = result.array();
    return true;
}

} // namespace

// Qt Test calls each private slot as a test, once for each row its _data slot adds. The rows are
// not isolated: they all go through the helper from CSingleton and through the time limit, the
// message handler and the process locale, so a test that changes one of these has to put it back
// for the next row.
class TestLuaHelper : public QObject
{
    Q_OBJECT
private slots:
    void patternsAsLua_data();
    void patternsAsLua();
    // The same three seeds serve both corpora; here the seed goes to Lua's math.randomseed instead
    // of std::mt19937.
    void tableFunctionsAsLua_data() { patternsAsLua_data(); }
    void tableFunctionsAsLua();
    void longCallsStop_data();
    void longCallsStop();
    void hostileRules_data();
    void hostileRules();
    void resultBounds_data();
    void resultBounds();

private:
    std::unique_ptr<velmor::test::BuiltLocale> m_chinese;   // the stations' locale, built once
};

void TestLuaHelper::patternsAsLua_data()
{
    QTest::addColumn<quint32>("seed");
    // The u suffix makes the value a quint32. Qt Test checks the type of each value against its
    // column, and a plain 1 would be an int.
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

// Writes 20 fixed and 400 random cases as a Lua table, runs them through both interpreters and
// compares line by line. Seven calls per case give 2940 lines.
void TestLuaHelper::patternsAsLua()
{
    QFETCH(quint32, seed);
    std::mt19937 rng(seed);
    // Used for i, the start position in find, match and gmatch and the count in rep, and for n,
    // the replacement limit in gsub. The range covers negative, zero and past-the-end values for
    // subjects of at most 14 bytes.
    std::uniform_int_distribution<int> init(-6, 9);
    QString cases = QStringLiteral("cases = {\n");
    // Hand-made cases first: the corners of each feature.
    const QList<QPair<QByteArray, QByteArray>> fixed{
        {"hello world", "o"},       {"hello world", "(o)(r)"},  {"[[x]]", "%b[]"},       {"THE (quick) fox", "%f[%a]%a+"},
        {"key = value", "(%w+)%s*=%s*(%w+)"}, {"aaa", "a-b"},   {"aaa", "^a-$"},          {"", ""},
        {"abc", "()"},              {"abc", "%"},               {"abc", "[a"},            {"abc", "(()"},
        {"abc", "%1"},              {"x=1, y=2", "(%w)=(%d)"},  {"abab", "(ab)%1"},       {"a.b", "a.b"},
        {"a+b", "a+b"},             {"\xe4\xb8\xad", "[\x80-\xff]+"}, {"a\0b", "%z"},     {"abc", "[]"},
    };
    for (const auto &c : fixed)
        cases += QStringLiteral("{ s = %1, p = %2, i = 1, n = 2 },\n").arg(luaLiteral(c.first), luaLiteral(c.second));
    // C++ leaves open whether the subject or the pattern is drawn first, so one seed may give
    // other cases with another compiler. The comparison doesn't depend on it, as both sides get
    // the finished text.
    for (int k = 0; k < 400; ++k) {
        cases += QStringLiteral("{ s = %1, p = %2, i = %3, n = %4 },\n")
                     .arg(luaLiteral(randomSubject(rng)), luaLiteral(randomPattern(rng)))
                     .arg(init(rng))
                     .arg(init(rng));
    }
    cases += QStringLiteral("}\n");
    const QString chunk = cases + QString::fromLatin1(kCorpusRunner);

    const QStringList expected = runPlainLua(chunk.toUtf8());
    // A chunk that fails in plain Lua gives a single line, and without this check two equally
    // broken runs could agree and pass.
    QVERIFY(expected.size() > 1000);
    QJsonArray got;
    QVERIFY(runInHelper(chunk, got));
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (got.at(i).toString() != expected.at(i)) {
            // Which case and which call: seven lines per case.
            const QString shown = QString(got.at(i).toString()).replace(QChar(0), QLatin1String("\\0"));
            // The opening "cases = {" is section 0, so case k stands in section k + 1. For i = 15
            // that is section 3, the third case, and call 1, which is match. NULs are written as
            // \0 because qPrintable gives a C string, which would end at the first one.
            QFAIL(qPrintable(QStringLiteral("%1, call %2: %3 instead of %4")
                                 .arg(cases.section(QLatin1Char('\n'), i / 7 + 1, i / 7 + 1))
                                 .arg(i % 7)
                                 .arg(shown, QString(expected.at(i)).replace(QChar(0), QLatin1String("\\0")))));
        }
    }
}

// Both runs seed Lua's generator from the SEED line in front of the chunk, so the calls are chosen
// alike. This holds only while both draw the same number of random values: a function that calls
// its order function or metamethods differently shows up in the results, not in the choice of
// cases.
void TestLuaHelper::tableFunctionsAsLua()
{
    QFETCH(quint32, seed);
    const QString chunk = QStringLiteral("SEED = %1\n").arg(seed) + QString::fromLatin1(kTableCorpus);
    const QStringList expected = runPlainLua(chunk.toUtf8());
    // The number of rounds in kTableCorpus; change both together. A chunk that fails gives one
    // line and stops here.
    QCOMPARE(expected.size(), 150);
    QJsonArray got;
    QVERIFY(runInHelper(chunk, got));
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(got.at(i).toString(), expected.at(i));
}

// Each body would run for a very long time or forever. In the backtracking rows the subject has no
// "b", so no match exists and every way of sharing out the letters among the ".-" items gets
// tried.
void TestLuaHelper::longCallsStop_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("find backtracking") << "return (('a'):rep(3000)):find('.-.-.-.-.-.-b')";
    // The only match leaves all 32 optional letters empty, which greedy matching tries last, so
    // the work grows exponentially with the count although the subject has just 32 letters.
    QTest::newRow("optional letters") << "return (('a'):rep(32)):match(('a?'):rep(32) .. ('a'):rep(32))";
    QTest::newRow("gmatch backtracking") << "for x in (('a'):rep(3000)):gmatch('.-.-.-.-.-b') do end";
    QTest::newRow("gsub backtracking") << "return (('a'):rep(3000)):gsub('.-.-.-.-.-b', '')";
    // The script's pcall sits inside an endless loop, so an error it could catch and ignore would
    // not end the run.
    QTest::newRow("under pcall") << "local s = ('a'):rep(3000) while true do pcall(string.find, s, '.-.-.-.-b') end";
    // Each call is quick for its 8 MB, but it is a single instruction to the interpreter; a limit
    // that only counted instructions would be reached very late.
    QTest::newRow("linear calls in a loop") << "local s = ('x'):rep(8e6) while true do local _ = s:upper() end";
}

void TestLuaHelper::longCallsStop()
{
    QFETCH(QString, body);
    velmor::lua::setTimeLimitForTests(300);
    QElapsedTimer clock;
    clock.start();
    QJsonDocument result;
    QString error;
    QVERIFY(!CSingleton<LuaHelper>::instance()->RunContent(QStringLiteral("function main() %1 end").arg(body),
                                                           QStringList(), result, error, QStringLiteral("main")));
    const qint64 elapsed = clock.elapsed();
    // Back to 0 ahead of the two checks below, since a failing check returns at once and later
    // tests would run under 300 ms.
    velmor::lua::setTimeLimitForTests(0);
    QVERIFY2(error.contains(QStringLiteral("script stopped")), qPrintable(error));
    // Bounded, not timed: a loaded machine may take seconds longer; a rule left running
    // would take minutes.
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
}

// Rules that ran past the deadline inside one call, or whose result or memory had no bound,
// each under the stations' locale and the C locale; after each, a good rule runs right.
void TestLuaHelper::hostileRules_data()
{
    QTest::addColumn<QString>("body");       // of main(a)
    QTest::addColumn<QString>("message");    // in the error
    QTest::addColumn<int>("argumentBytes");  // the size of a, 0: none
    QTest::addColumn<bool>("chinese");       // under zh_CN.UTF-8, else the C locale
    QTest::addColumn<int>("limitMs");        // the time limit, 0: by the message
    // These rows are matched by one shared text, so they don't tell which of the two limits ended
    // the run. hostileRules also uses this text to choose the short time limit.
    const QString stopped = QStringLiteral("script stopped");   // by the clock, or by the instruction limit first
    // In the rows with shared strings the script holds only 4 MB itself; the 40 uses add up to 160
    // MB once the result is copied out.
    const QString tooLarge = QStringLiteral("too large");
    const QString memory = QStringLiteral("not enough memory");
    // The rows fill the members by position, and the structured binding below names all of them in
    // this order, so a new member has to be added there too. Rows that leave out the last one get
    // 0.
    struct Rule
    {
        const char *name;
        QString body;
        QString message;
        int argumentBytes = 0;
        int limitMs = 0;
    };
    // Some sizes are chosen so that only the intended limit applies. Fifteen uses of a 1 MB
    // argument make 15 MB, below the 16 MB bound, and the last JSON text has exactly the 200000
    // values that resultBounds accepts, so the clock has to stop both. The 25000010 bytes are
    // 25000000 letters and the 10 characters of "script:1: " that error() puts in front.
    const QList<Rule> rules{
        // A C loop whose length comes from the script.
        {"table.move over 1e14 elements", "table.move({}, 1, 1e14, 2)", stopped, 0},
        {"table.insert, __len of 1e14", "table.insert(setmetatable({}, { __len = function() return 1e14 end }), 1, 'x')", stopped, 0},
        {"table.remove, __len of 1e14", "table.remove(setmetatable({}, { __len = function() return 1e14 end }), 1)", stopped, 0},
        {"table.concat through __index over 1e14", "table.concat(setmetatable({}, { __index = function() return '' end }), '', 1, 1e14)",
         stopped, 0},
        {"table.sort of a million 16 MB strings", "local s = ('x'):rep(2^24) local t = {} for i = 1, 1e6 do t[i] = s end table.sort(t)",
         stopped, 0},
        {"table.sort of 400000 short strings, again and again",
         "local t = {} for i = 1, 4e5 do t[i] = tostring(i * 7919 % 400000) end while true do table.sort(t) end",
         stopped, 0},
        {"order function that loops", "table.sort({ 3, 2, 1 }, function() while true do end end)", stopped, 0},
        {"__lt that loops, called by sort",
         "local mt = { __lt = function() while true do end end } table.sort({ setmetatable({}, mt), setmetatable({}, mt) })", stopped, 0},
        {"__close that loops, after an error",
         "local x <close> = setmetatable({}, { __close = function() while true do end end }) error('first')", stopped, 0},
        {"message handler that loops", "xpcall(error, function() while true do end end) return {}", stopped, 0},
        // One instruction that takes long, thousands of times between two instruction hooks.
        {"16 MB strings compared in a loop", "local x = ('x'):rep(2^24) local y = x .. 'y' local n = 0 while true do if x < y then n = n + 1 end end",
         stopped, 0},
        {"12 MB of Chinese text compared in a loop",
         "local x = ('中'):rep(2^22) local y = x .. '文' local n = 0 while true do if x <= y then n = n + 1 end end", stopped, 0},
        // A result bounded in bytes, each use of a shared string counted; a JSON text as a table.
        {"40 references to one 4 MB string", "local s = ('x'):rep(2^22) local t = {} for i = 1, 40 do t[i] = s end return t", tooLarge, 0},
        {"a 4 MB key in 40 tables", "local s = ('k'):rep(2^22) local t = {} for i = 1, 40 do t[i] = { [s] = true } end return t", tooLarge, 0},
        {"JSON text of 3 million values", "return '[' .. ('0,'):rep(3e6) .. '0]'", tooLarge, 0},
        {"JSON text of 20 MB", "return '[\"' .. ('x'):rep(2e7) .. '\"]'", tooLarge, 0},
        {"JSON text nested 30 levels", "return ('['):rep(30) .. (']'):rep(30)", QStringLiteral("nested too deeply"), 0},
        // The script's memory, through any library.
        {"string.upper past the memory limit", "local s = ('x'):rep(2^24) local t = {} while true do t[#t + 1] = s:upper() end", memory, 0},
        {"table.concat past the memory limit", "local s = ('x'):rep(2^22) local t = {} for i = 1, 32 do t[i] = s end return { #table.concat(t) }",
         memory, 0},
        {"utf8.char past the memory limit",
         "local full = {} for i = 1, 13 do full[i] = string.char(96 + i):rep(2^22) end "
         "local c = {} for i = 1, 1e5 do c[i] = 0x10FFFF end local t = {} while true do t[#t + 1] = utf8.char(table.unpack(c)) end",
         memory, 0},
        {"an argument past the memory limit", "return { #a }", memory, 65 * 1024 * 1024},
        // An error text reaches the host's messages and logs.
        {"an error of 25 MB", "error(('x'):rep(2.5e7))", QStringLiteral("… (25000010 bytes)"), 0},
        // The run ends at the deadline even where no instruction follows: copying a result
        // takes longer than the limit, which the script itself stays within.
        {"a result copied past the deadline", "return { a, a, a, a, a, a, a, a, a, a, a, a, a, a, a }", stopped, 1 << 20, 2},
        // The host's log is a file on its disk.
        {"print in a loop", "local s = ('x'):rep(4000) while true do print(s, s) end", stopped, 0},
        {"a JSON text read past the deadline", "return '[' .. ('0,'):rep(199998) .. '0]'", stopped, 0, 5},
    };
    // All rules run under the C locale first, so the Chinese locale is not built until those rows
    // are done.
    for (const bool chinese : {false, true}) {
        for (const auto &[name, body, message, argumentBytes, limitMs] : rules) {
            QTest::addRow("%s, %s", name, chinese ? "zh_CN.UTF-8" : "C") << body << message << argumentBytes << chinese << limitMs;
        }
    }
}

// Runs the hostile rule, then a good one on the same helper, and puts the limit, the handler and
// the locale back before the first check. The checks return on failure, so they all wait until the
// end.
void TestLuaHelper::hostileRules()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    QFETCH(int, argumentBytes);
    QFETCH(bool, chinese);
    QFETCH(int, limitMs);
    // The first Chinese row constructs the locale object; later rows switch it on again after the
    // restore() that ended the row before.
    if (chinese) {
        if (!m_chinese)
            m_chinese = std::make_unique<velmor::test::BuiltLocale>(QStringLiteral("zh_CN"), LC_ALL);
        else
            m_chinese->activate();
        // Covers both ways above. The skip comes before the limit and the handler are changed, so
        // there is nothing to put back.
        if (!m_chinese->isActive())
            QSKIP("no zh_CN.UTF-8 locale here, and localedef could not build one (Debian's locales package)");
    }
    // A short limit where the clock is what stops the rule; elsewhere a long one, so that a busy
    // machine (filling 64 MB takes seconds under a sanitizer) cannot turn another limit's
    // message into this one.
    const int limit = limitMs ? limitMs : message == QLatin1String("script stopped") ? 500 : 30000;
    velmor::lua::setTimeLimitForTests(limit);
    LuaHelper *lua = CSingleton<LuaHelper>::instance();
    // With size 0 the list still has one element, an empty string, so main gets an argument in
    // each row and most bodies ignore it.
    const QString argument(argumentBytes, QLatin1Char('x'));
    printedCharacters = 0;
    // The previous handler is kept for two uses: countPrinted passes other messages to it, and it
    // is installed again after the good run.
    nonScriptHandler = qInstallMessageHandler(countPrinted);
    QElapsedTimer clock;
    clock.start();
    QJsonDocument result;
    QString error;
    const bool ran = lua->RunContent(QStringLiteral("function main(a) %1 end").arg(body), QStringList{argument}, result, error,
                                     QStringLiteral("main"));
    const qint64 elapsed = clock.elapsed();
    velmor::lua::setTimeLimitForTests(0);
    // Taken before the good rule runs, as its print adds to the same counter.
    const qint64 printed = printedCharacters;

    // The next good rule runs right, and sees the C locale whatever the host's.
    QJsonDocument good;
    QString goodError;
    // In bytes 中 is E4 B8 AD and 乙 is E4 B9 99, so the C locale puts 中 first and `less` is true;
    // pinyin order, yi before zhong, would make it false. The sort, the print and the argument
    // show that these still work after the stopped run.
    const bool goodRan = lua->RunContent(QStringLiteral("function main(a) local t = { 'b', 'c', 'a' } table.sort(t) print('next') "
                                                        "return { less = '中' < '乙', number = tostring(1.5), sorted = table.concat(t), a = a } end"),
                                         QStringList{QStringLiteral("ok")}, good, goodError, QStringLiteral("main"));
    // Comes after the good run because its "next" has to reach countPrinted as well.
    qInstallMessageHandler(nonScriptHandler);
    if (m_chinese)
        m_chinese->restore();

    // The result is cut to 200 bytes for the message, since a result accepted by mistake could be
    // many megabytes.
    QVERIFY2(!ran, qPrintable(result.toJson(QJsonDocument::Compact).left(200)));
    QVERIFY2(error.contains(message), qPrintable(error.left(200)));
    QVERIFY(error.size() < 5000);
    QVERIFY2(elapsed < limit + 20000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // In the print row each call writes more than 8000 characters, so about a dozen calls passed
    // on in full would already reach this bound.
    QVERIFY2(printed < 100000, qPrintable(QStringLiteral("%1 characters printed").arg(printed)));
    QVERIFY2(goodRan, qPrintable(goodError));
    // What the stopped rule printed must not use up anything the next rule needs: its one line
    // still arrives, and as the last.
    QCOMPARE(lastPrinted, QStringLiteral("script: next"));
    QCOMPARE(good, QJsonDocument::fromJson(R"({"less":true,"number":"1.5","sorted":"abc","a":"ok"})"));
}

// A returned table and a returned JSON text meet the same bounds, on either side of each.
void TestLuaHelper::resultBounds_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");   // empty: accepted
    const QString nested = QStringLiteral("nested too deeply");
    const QString tooLarge = QStringLiteral("too large");
    // The outer table is level 1 and the loop adds one level for each i from 2 up to %1, so the
    // argument is the number of levels.
    const QString tableLevels = QStringLiteral("local r = {} local t = r for i = 2, %1 do t.x = {} t = t.x end return r");
    // The table itself counts as a value: 199999 elements make 200000.
    const QString tableValues = QStringLiteral("local t = {} for i = 1, %1 do t[i] = 0 end return t");
    QTest::newRow("table, 20 levels") << tableLevels.arg(20) << QString();
    QTest::newRow("table, 21 levels") << tableLevels.arg(21) << nested;
    QTest::newRow("text, 20 levels") << "return ('['):rep(20) .. (']'):rep(20)" << QString();
    // Twenty objects and the empty array inside them make 21 levels, so objects and arrays count
    // alike.
    QTest::newRow("text, 21 levels") << "return ('{\"a\":'):rep(20) .. '[]' .. ('}'):rep(20)" << nested;
    QTest::newRow("table, 200000 values") << tableValues.arg(199999) << QString();
    QTest::newRow("table, 200001 values") << tableValues.arg(200000) << tooLarge;
    // 199998 zeros, the last zero and the array make 200000.
    QTest::newRow("text, 200000 values") << "return '[' .. ('0,'):rep(199998) .. '0]'" << QString();
    QTest::newRow("text, 200001 values") << "return '[' .. ('\"\",'):rep(199999) .. '\"\"]'" << tooLarge;
    // 199998 numbers, the inner object and the outer one make 200000 values. Counting the names as
    // well would give nearly twice that, and repeated names still count a value each time.
    QTest::newRow("text, names are not values") << "return '{' .. ('\"k\" : 1,'):rep(199998) .. '\"k\":{}}'" << QString();
    // The string has to stay 16 bytes short of 2^24 here, so the table form counts something
    // beyond the bytes of the string.
    QTest::newRow("table, 16 MB") << "return { ('x'):rep(2^24 - 16) }" << QString();
    QTest::newRow("table, past 16 MB") << "return { ('x'):rep(2^24 - 15) }" << tooLarge;
    // Brackets and quotes are 4 characters, so the text is exactly 2^24 bytes long; the row after
    // it is one byte longer.
    QTest::newRow("text, 16 MB") << "return '[\"' .. ('x'):rep(2^24 - 4) .. '\"]'" << QString();
    QTest::newRow("text, past 16 MB") << "return '[\"' .. ('x'):rep(2^24 - 3) .. '\"]'" << tooLarge;
}

void TestLuaHelper::resultBounds()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    QJsonDocument result;
    QString error;
    // The bounds are tried, not the clock: building and copying a 16 MB result takes seconds
    // on a busy machine, past the scripts' own deadline.
    velmor::lua::setTimeLimitForTests(60000);
    const bool ran = CSingleton<LuaHelper>::instance()->RunContent(QStringLiteral("function main() %1 end").arg(body), QStringList(),
                                                                   result, error, QStringLiteral("main"));
    // As in the other tests, the limit goes back to 0 before a failing check can return.
    velmor::lua::setTimeLimitForTests(0);
    // An empty message means the result must be accepted. For those rows this comparison decides
    // alone, because contains() is true for an empty string.
    QCOMPARE(ran, message.isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
}

// Sets up a QCoreApplication without the GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestLuaHelper)
#include "tst_luahelper.moc"
