// The script runner's own pattern functions against Lua's: same results and the same error
// texts on a seeded random corpus, and a bound on the time a single call can take.
#include "LuaHelper.h"
#include "LuaHelper_p.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <lua.hpp>

#include <random>

namespace {

// Every byte as a decimal escape: any subject or pattern stands in a Lua string literal.
QString luaLiteral(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (const char c : bytes)
        out += QStringLiteral("\\%1").arg(int(static_cast<unsigned char>(c)), 3, 10, QLatin1Char('0'));
    return out + QLatin1Char('"');
}

QByteArray randomPattern(std::mt19937 &rng)
{
    static const char *const atoms[] = {"a", "b", "(", ".", "%a", "%d", "%s", "%W", "[ab]", "[^a]", "[a-c]", "[%d_]",
                                        "[]]", "%b()", "%f[%w]", "%1", "x", "%%", "%(", "1", " ", "%z"};
    static const char *const quantifiers[] = {"", "", "", "*", "+", "-", "?"};
    static const char *const broken[] = {"%", "[a", "(", ")", "%b", "%f", "%g[", "(()", "%2"};
    std::uniform_int_distribution<int> pick(0, 99);
    QByteArray p;
    if (pick(rng) < 15)
        p += '^';
    const int atomsCount = 1 + pick(rng) % 6;
    int open = 0;
    for (int i = 0; i < atomsCount; ++i) {
        const int r = pick(rng);
        if (r < 12) {
            p += pick(rng) < 20 ? "()" : "(";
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
        const bool single = qstrcmp(atom, "%b()") != 0 && qstrcmp(atom, "%f[%w]") != 0 && qstrcmp(atom, "%1") != 0;
        if (single)
            p += quantifiers[size_t(pick(rng)) % (sizeof quantifiers / sizeof *quantifiers)];
    }
    while (open-- > 0 && pick(rng) < 80)
        p += ')';
    if (pick(rng) < 10)
        p += '$';
    if (pick(rng) < 5)
        p += broken[size_t(pick(rng)) % (sizeof broken / sizeof *broken)];
    return p;
}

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

QStringList runPlainLua(const QByteArray &chunk)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    QStringList lines;
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=script") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        lines << QString::fromUtf8(lua_tostring(L, -1));
    } else {
        lua_getglobal(L, "main");
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            lines << QString::fromUtf8(lua_tostring(L, -1));
        } else {
            for (lua_Integer i = 1; i <= lua_Integer(lua_rawlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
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

} // namespace

class TestLuaHelper : public QObject
{
    Q_OBJECT
private slots:
    void patternsAsLua_data();
    void patternsAsLua();
    void longCallsStop_data();
    void longCallsStop();
};

void TestLuaHelper::patternsAsLua_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

void TestLuaHelper::patternsAsLua()
{
    QFETCH(quint32, seed);
    std::mt19937 rng(seed);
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
    for (int k = 0; k < 400; ++k) {
        cases += QStringLiteral("{ s = %1, p = %2, i = %3, n = %4 },\n")
                     .arg(luaLiteral(randomSubject(rng)), luaLiteral(randomPattern(rng)))
                     .arg(init(rng))
                     .arg(init(rng));
    }
    cases += QStringLiteral("}\n");
    const QString chunk = cases + QString::fromLatin1(kCorpusRunner);

    const QStringList expected = runPlainLua(chunk.toUtf8());
    QVERIFY(expected.size() > 1000);
    QJsonDocument result;
    QString error;
    QVERIFY2(CSingleton<LuaHelper>::instance()->RunContent(chunk, QStringList(), result, error, QStringLiteral("main")),
             qPrintable(error));
    const QJsonArray got = result.array();
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (got.at(i).toString() != expected.at(i)) {
            // Which case and which call: seven lines per case.
            const QString shown = QString(got.at(i).toString()).replace(QChar(0), QLatin1String("\\0"));
            QFAIL(qPrintable(QStringLiteral("%1, call %2: %3 instead of %4")
                                 .arg(cases.section(QLatin1Char('\n'), i / 7 + 1, i / 7 + 1))
                                 .arg(i % 7)
                                 .arg(shown, QString(expected.at(i)).replace(QChar(0), QLatin1String("\\0")))));
        }
    }
}

void TestLuaHelper::longCallsStop_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("find backtracking") << "return (('a'):rep(3000)):find('.-.-.-.-.-.-b')";
    QTest::newRow("optional letters") << "return (('a'):rep(32)):match(('a?'):rep(32) .. ('a'):rep(32))";
    QTest::newRow("gmatch backtracking") << "for x in (('a'):rep(3000)):gmatch('.-.-.-.-.-b') do end";
    QTest::newRow("gsub backtracking") << "return (('a'):rep(3000)):gsub('.-.-.-.-.-b', '')";
    QTest::newRow("under pcall") << "local s = ('a'):rep(3000) while true do pcall(string.find, s, '.-.-.-.-b') end";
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
    velmor::lua::setTimeLimitForTests(0);
    QVERIFY2(error.contains(QStringLiteral("script stopped")), qPrintable(error));
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(TestLuaHelper)
#include "tst_luahelper.moc"
