#include "LuaHelper.h"

#include "BaseFolder.h"
#include "LuaGuard_p.h"
#include "LuaHelper_p.h"
#include "LuaWatchdog_p.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <locale.h>

Q_LOGGING_CATEGORY(lcLua, "velmor.core.lua")

namespace velmor::lua {

using Clock = std::chrono::steady_clock;

enum class StopReason { None, Instructions, Time };

// The limits of the running script, reached through the allocator's user data.
struct Budget
{
    size_t used = 0;
    size_t limit = LuaHelper::MemoryLimit;
    long long instructions = 0;
    Clock::time_point deadline = Clock::time_point::max();
    int timeLimitMs = LuaHelper::TimeLimitMs;
    StopReason stopped = StopReason::None;
    std::atomic<bool> expired{false};   // set by the watchdog at the deadline
    size_t printed = 0;                 // bytes print wrote to the log in this run

    void startRun(int milliseconds)
    {
        instructions = 0;
        printed = 0;
        stopped = StopReason::None;
        expired = false;
        timeLimitMs = milliseconds;
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    }
};

} // namespace velmor::lua

namespace {

using velmor::lua::Budget;
using velmor::lua::Clock;
using velmor::lua::StopReason;

constexpr int kHookEvery = 1000;        // instructions between two limit checks
constexpr int kMaxResultDepth = 20;      // nesting of a result, table or JSON text
constexpr int kMaxResultValues = 200000; // values of a result, all levels
constexpr size_t kMaxResultBytes = 16u * 1024u * 1024u;   // about the size of its JSON text
constexpr size_t kResultValueBytes = 8;  // what a value adds to that beside its text
constexpr int kMaxCachedChunks = 64;
constexpr qint64 kMaxModuleSize = 4 * 1024 * 1024;
constexpr int kMaxPrintedLine = 4000;
constexpr size_t kMaxPrintedRun = 64 * 1024;   // a run's lines: the host's log is a file on its disk
constexpr size_t kMaxErrorText = 4000;

std::atomic<int> timeLimitMs{LuaHelper::TimeLimitMs};

void *budgetAlloc(void *ud, void *ptr, size_t osize, size_t nsize)
{
    auto *budget = static_cast<Budget *>(ud);
    if (ptr == nullptr)
        osize = 0;
    if (nsize == 0) {
        budget->used -= osize;
        std::free(ptr);
        return nullptr;
    }
    const size_t room = budget->limit - std::min(budget->used, budget->limit);
    if (nsize > osize && nsize - osize > room)
        return nullptr;   // Lua raises "not enough memory"
    void *grown = std::realloc(ptr, nsize);
    if (grown)
        budget->used = budget->used - osize + nsize;
    return grown;
}

Budget *budgetOf(lua_State *L)
{
    void *ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Budget *>(ud);
}

void countHook(lua_State *L, lua_Debug *);

const char *stopFormat(StopReason reason)
{
    return reason == StopReason::Instructions ? "script stopped: more than %d instructions"
                                              : "script stopped: it ran longer than %d ms";
}

int stopValue(const Budget &budget)
{
    return budget.stopped == StopReason::Instructions ? int(LuaHelper::InstructionLimit) : budget.timeLimitMs;
}

// From the first stop on, every instruction and every guarded call fails, so a pcall inside
// the script cannot catch the stop and carry on: each enclosing level fails in turn.
[[noreturn]] void stop(lua_State *L, Budget *budget, StopReason reason)
{
    if (budget->stopped == StopReason::None)
        budget->stopped = reason;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    luaL_error(L, stopFormat(budget->stopped), stopValue(*budget));
    std::abort();   // luaL_error does not return
}

void countHook(lua_State *L, lua_Debug *)
{
    Budget *budget = budgetOf(L);
    if (budget->stopped != StopReason::None || budget->expired.load(std::memory_order_relaxed))
        stop(L, budget, StopReason::Time);
    budget->instructions += kHookEvery;
    if (budget->instructions > LuaHelper::InstructionLimit)
        stop(L, budget, StopReason::Instructions);
    if (Clock::now() > budget->deadline)
        stop(L, budget, StopReason::Time);
}

const char kSandboxKey[] = "velmor.sandbox";   // registry: the template of a script's globals
const char kLoadedKey[] = "velmor.loaded";     // registry: modules of the current run

// Pushes the compiled module `name` of the script folder, or an error text; answers whether
// it loaded. Kept apart from sandboxRequire so that no Qt object lives in a frame that a Lua
// error leaves.
bool loadModule(lua_State *L, const char *raw)
{
    const QString name = QString::fromUtf8(raw);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) {
        lua_pushfstring(L, "module '%s' not found: only modules of the script folder can be required", raw);
        return false;
    }
    QFile file(LuaHelper::scriptFolder() + QLatin1Char('/') + name + QStringLiteral(".lua"));
    if (!file.open(QIODevice::ReadOnly)) {
        lua_pushfstring(L, "module '%s' not found in the script folder", raw);
        return false;
    }
    if (file.size() > kMaxModuleSize) {
        lua_pushfstring(L, "module '%s' is too large", raw);
        return false;
    }
    const QByteArray code = file.readAll();
    const QByteArray chunkName = "@" + name.toUtf8() + ".lua";
    return luaL_loadbufferx(L, code.constData(), size_t(code.size()), chunkName.constData(), "t") == LUA_OK;
}

// require(name): a module of the script folder, loaded as text into the running script's
// environment (the function's upvalue 1), once per run.
int sandboxRequire(lua_State *L)
{
    const char *raw = luaL_checkstring(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    lua_getfield(L, -1, raw);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    if (!loadModule(L, raw))
        return lua_error(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setupvalue(L, -2, 1);   // the module sees the script's globals
    lua_pushstring(L, raw);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, raw);
    return 1;
}

// A library function behind a look at the clock: linear work on a string of tens of
// megabytes is quick once but not a thousand times between two instruction hooks. The
// original is called in this frame, so its error messages keep the name it was called by.
int checkedCall(lua_State *L)
{
    velmor::lua::checkDeadline(L);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// setmetatable without finalizers: Lua runs __gc with hooks off, so a looping finalizer
// could never be stopped (nor the interpreter closed).
int sandboxSetmetatable(lua_State *L)
{
    if (lua_type(L, 2) == LUA_TTABLE && (lua_pushliteral(L, "__gc"), lua_rawget(L, 2)) != LUA_TNIL)
        return luaL_error(L, "label scripts cannot set a __gc metamethod");
    lua_settop(L, 2);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// xpcall whose message handler runs once the error has been caught, as pcall's caller would
// run it. Lua calls a handler before it unwinds, with hooks off when the error came from a
// hook (the stop at the deadline), so a looping handler could never be stopped. Without the
// debug library a handler sees only the error value, so nothing else changes for a script.
int sandboxXpcall(lua_State *L)
{
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    luaL_checkstack(L, n, "too many arguments");
    lua_pushvalue(L, 1);
    for (int i = 3; i <= n; ++i)
        lua_pushvalue(L, i);
    if (lua_pcall(L, n - 2, LUA_MULTRET, 0) == LUA_OK) {
        lua_pushboolean(L, 1);
        lua_insert(L, n + 1);
        return lua_gettop(L) - n;
    }
    lua_pushvalue(L, 2);
    lua_insert(L, -2);
    lua_pcall(L, 1, 1, 0);   // the handler's answer, or its own error
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// print: a line in the log instead of the console a host may not have. A run that prints
// in a loop would write gigabytes before its deadline; past its share the lines are left out.
int sandboxPrint(lua_State *L)
{
    Budget *budget = budgetOf(L);
    if (budget->printed >= kMaxPrintedRun)
        return 0;
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            luaL_addchar(&b, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    const size_t shown = std::min<size_t>(length, kMaxPrintedLine);
    qCInfo(lcLua).noquote() << "script:" << QString::fromUtf8(text, int(shown));
    budget->printed += shown + 1;
    if (budget->printed >= kMaxPrintedRun)
        qCInfo(lcLua).noquote() << QStringLiteral("script: further lines of this run left out (%1 bytes printed)").arg(kMaxPrintedRun);
    return 0;
}

void wrapLibrary(lua_State *L, const char *name)
{
    lua_getglobal(L, name);
    const int lib = lua_gettop(L);
    std::vector<const char *> keys;   // not changed while being walked
    lua_pushnil(L);
    while (lua_next(L, lib)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1))
            keys.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const char *key : keys) {
        lua_getfield(L, lib, key);
        lua_pushcclosure(L, checkedCall, 1);
        lua_setfield(L, lib, key);
    }
    lua_pop(L, 1);
}

void copyLibrary(lua_State *L, int from, int to, const char *name)
{
    lua_getfield(L, from, name);
    if (lua_istable(L, -1)) {
        lua_newtable(L);
        lua_pushnil(L);
        while (lua_next(L, -3)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_settable(L, -4);
        }
        lua_remove(L, -2);
    }
    lua_setfield(L, to < 0 ? to - 1 : to, name);
}

// A number as Lua's tostring writes it ("%.14g", "2.0" for an integral float), without
// asking Lua, which would allocate.
QString numberText(lua_State *L, int index)
{
    if (lua_isinteger(L, index))
        return QString::number(qlonglong(lua_tointeger(L, index)));
    char text[64];
    std::snprintf(text, sizeof text - 2, "%.14g", double(lua_tonumber(L, index)));
    if (text[std::strspn(text, "-0123456789")] == '\0')
        std::strcat(text, ".0");
    return QString::fromLatin1(text);
}

// The text of an error object; a table or nil is named by its type. A long one is cut: it
// reaches the host's messages and logs (error(('x'):rep(6e7)) is a 60 MB text).
QString errorText(lua_State *L)
{
    if (lua_type(L, -1) == LUA_TNUMBER)
        return numberText(L, -1);
    if (lua_type(L, -1) != LUA_TSTRING)
        return QStringLiteral("(error object is a %1 value)").arg(QString::fromUtf8(luaL_typename(L, -1)));
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    if (length <= kMaxErrorText)
        return QString::fromUtf8(text, int(length));
    size_t cut = kMaxErrorText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;   // not inside a UTF-8 sequence
    return QString::fromUtf8(text, int(cut)) + QStringLiteral("… (%1 bytes)").arg(qulonglong(length));
}

// The bounds of a result, whatever its form: depth, values and bytes, a string counted each
// time it is used (one 16 MB string referred to 40 times is 640 MB of JSON).
class ResultBounds
{
public:
    explicit ResultBounds(const char *form)
        : m_form(QString::fromLatin1(form))
    {
    }

    bool enter(int depth)
    {
        if (depth < kMaxResultDepth)
            return true;
        error = QStringLiteral("the returned %1 is nested too deeply (more than %2 levels)").arg(m_form).arg(kMaxResultDepth);
        return false;
    }
    bool addValues(long long n)
    {
        m_values += n;
        if (m_values <= kMaxResultValues)
            return true;
        error = QStringLiteral("the returned %1 is too large (more than %2 values)").arg(m_form).arg(kMaxResultValues);
        return false;
    }
    bool addBytes(size_t n)
    {
        m_bytes += std::min(n, kMaxResultBytes + 1);
        if (m_bytes <= kMaxResultBytes)
            return true;
        error = QStringLiteral("the returned %1 is too large (more than %2 bytes)").arg(m_form).arg(qulonglong(kMaxResultBytes));
        return false;
    }
    long long values() const { return m_values; }

    QString error;

private:
    QString m_form;
    long long m_values = 0;
    size_t m_bytes = 0;
};

// Whether the run is past its deadline, the watchdog's word or the clock's: a result is
// taken only within it, so the stop holds where no instruction follows (a C call the
// script returns from, the result's conversion).
bool pastDeadline(const Budget &budget)
{
    return budget.expired.load(std::memory_order_relaxed) || Clock::now() > budget.deadline;
}

QString timeStopText(const Budget &budget)
{
    return QString::asprintf(stopFormat(StopReason::Time), budget.timeLimitMs);
}

// A returned table as JSON. Runs outside any protected call, so it must raise no Lua error:
// it allocates nothing inside Lua, asks for stack room at each level and checks the bounds
// before it copies anything. A result of the most values takes long to copy, so it looks
// at the clock as it goes.
class Converter
{
public:
    Converter(lua_State *L, const Budget &budget)
        : L(L)
        , m_budget(budget)
        , m_bounds("table")
    {
    }
    bool convert(int index, QJsonValue &out) { return value(index, 0, out); }
    QString error() const { return m_bounds.error; }

private:
    bool table(int index, int depth, QJsonValue &out)
    {
        if (!m_bounds.enter(depth))
            return false;
        if (!lua_checkstack(L, 4)) {
            m_bounds.enter(kMaxResultDepth);   // no stack room: as deep as it can go
            return false;
        }
        index = lua_absindex(L, index);
        const lua_Integer n = lua_Integer(lua_rawlen(L, index));
        // Keys 1 to n and nothing else: an array.
        lua_Integer count = 0;
        bool onlySequence = n > 0;
        lua_pushnil(L);
        while (lua_next(L, index)) {
            ++count;
            if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 || lua_tointeger(L, -2) > n)
                onlySequence = false;
            lua_pop(L, 1);
            if (m_bounds.values() + count > kMaxResultValues) {
                lua_pop(L, 1);
                return m_bounds.addValues(count);
            }
        }
        if (onlySequence && count == n) {
            QJsonArray array;
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L, index, i);
                QJsonValue v;
                const bool ok = value(-1, depth + 1, v);
                lua_pop(L, 1);
                if (!ok)
                    return false;
                array.append(v);
            }
            out = array;
            return true;
        }
        // Inserted in key order: one by one in any other order is quadratic.
        std::vector<std::pair<QString, QJsonValue>> members;
        members.reserve(size_t(count));
        lua_pushnil(L);
        while (lua_next(L, index)) {
            QString key;
            if (lua_type(L, -2) == LUA_TSTRING) {
                size_t length = 0;
                const char *text = lua_tolstring(L, -2, &length);
                if (!m_bounds.addBytes(length)) {
                    lua_pop(L, 2);
                    return false;
                }
                key = QString::fromUtf8(text, int(length));
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                key = numberText(L, -2);
            } else {
                m_bounds.error = QStringLiteral("returned table has a %1 key").arg(QString::fromUtf8(luaL_typename(L, -2)));
                lua_pop(L, 2);
                return false;
            }
            QJsonValue v;
            if (!value(-1, depth + 1, v)) {
                lua_pop(L, 2);
                return false;
            }
            members.emplace_back(std::move(key), std::move(v));
            lua_pop(L, 1);
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QJsonObject object;
        for (auto &member : members)
            object.insert(member.first, member.second);
        out = object;
        return true;
    }

    bool value(int index, int depth, QJsonValue &out)
    {
        if (!m_bounds.addValues(1) || !m_bounds.addBytes(kResultValueBytes))
            return false;
        if (m_bounds.values() % kClockEveryValues == 0 && pastDeadline(m_budget)) {
            m_bounds.error = timeStopText(m_budget);
            return false;
        }
        switch (lua_type(L, index)) {
        case LUA_TNIL:
            out = QJsonValue(QJsonValue::Null);
            return true;
        case LUA_TBOOLEAN:
            out = bool(lua_toboolean(L, index));
            return true;
        case LUA_TNUMBER:
            if (lua_isinteger(L, index))
                out = double(lua_tointeger(L, index));
            else {
                const double d = lua_tonumber(L, index);
                out = std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
            }
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            const char *text = lua_tolstring(L, index, &length);
            if (!m_bounds.addBytes(length))
                return false;
            out = QString::fromUtf8(text, int(length));
            return true;
        }
        case LUA_TTABLE:
            return table(index, depth, out);
        default:
            m_bounds.error = QStringLiteral("returned value holds a %1").arg(QString::fromUtf8(luaL_typename(L, index)));
            return false;
        }
    }

    static constexpr long long kClockEveryValues = 1024;

    lua_State *L;
    const Budget &m_budget;
    ResultBounds m_bounds;
};

// A returned JSON text within the bounds of a returned table, looked at before it is parsed:
// its size, its nesting and the number of its values (containers, strings that are not
// member names, and the other tokens). Malformed text is left to the parser.
bool jsonTextWithinBounds(const char *text, size_t length, QString &error)
{
    ResultBounds bounds("JSON text");
    if (!bounds.addBytes(length)) {
        error = bounds.error;
        return false;
    }
    auto isTokenChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'; };
    int depth = 0;
    long long values = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < length && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            size_t next = i + 1;
            while (next < length && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            if (next >= length || text[next] != ':')
                ++values;
        } else if (c == '[' || c == '{') {
            if (!bounds.enter(depth++)) {
                error = bounds.error;
                return false;
            }
            ++values;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (isTokenChar(c) && (i == 0 || !isTokenChar(text[i - 1]))) {
            ++values;
        }
        if (values > kMaxResultValues)
            break;
    }
    if (!bounds.addValues(values)) {
        error = bounds.error;
        return false;
    }
    return true;
}

// The C locale on this thread for a run, whatever the host's: string comparison in byte order
// (strcoll of a CJK locale runs for seconds on long strings) and numbers with a point.
class CLocaleScope
{
public:
    CLocaleScope()
        : m_previous(uselocale(cLocale()))
    {
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    static locale_t cLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t m_previous;
};

// A fresh environment: copies of the libraries, so one run cannot change the next.
void pushEnvironment(lua_State *L)
{
    lua_newtable(L);
    const int env = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kSandboxKey);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, env);
    }
    lua_pop(L, 1);
    lua_pushglobaltable(L);
    for (const char *name : {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_UTF8LIBNAME})
        copyLibrary(L, lua_gettop(L), env, name);
    lua_pop(L, 1);
    lua_pushvalue(L, env);
    lua_setfield(L, env, "_G");
    lua_pushvalue(L, env);
    lua_pushcclosure(L, sandboxRequire, 1);
    lua_setfield(L, env, "require");
}

// What one run needs inside its protected call. Plain data: a Lua error leaves that frame.
struct RunInput
{
    const QByteArray *code;                // the script text, when not compiled yet
    int chunk;                             // registry reference of the compiled chunk, or LUA_NOREF
    const std::vector<QByteArray> *arguments;
    const char *entry;
};

// The whole run inside one protected call, so that no step can fail unprotected (an argument
// beyond the memory limit, a full heap when the chunk is kept): compile or fetch the chunk,
// run it in a fresh environment, call the entry function. Leaves its result.
int runProtected(lua_State *L)
{
    auto *run = static_cast<RunInput *>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (run->chunk == LUA_NOREF) {
        if (luaL_loadbufferx(L, run->code->constData(), size_t(run->code->size()), "=script", "t") != LUA_OK)
            return lua_error(L);
        lua_pushvalue(L, 1);
        run->chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run->chunk);
    }
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    pushEnvironment(L);
    lua_pushvalue(L, 2);
    lua_setupvalue(L, 1, 1);   // the chunk's _ENV
    lua_pushvalue(L, 1);
    lua_call(L, 0, 0);
    lua_getfield(L, 2, run->entry);
    if (!lua_isfunction(L, -1)) {
        lua_pushfstring(L, "the script has no function %s", run->entry);
        return lua_error(L);
    }
    luaL_checkstack(L, int(std::min<size_t>(run->arguments->size(), INT_MAX / 2)), "too many arguments");
    for (const QByteArray &a : *run->arguments)
        lua_pushlstring(L, a.constData(), size_t(a.size()));
    lua_call(L, int(run->arguments->size()), 1);
    return 1;
}

} // namespace

void velmor::lua::checkDeadline(lua_State *L)
{
    Budget *budget = budgetOf(L);
    if (budget->stopped != StopReason::None || budget->expired.load(std::memory_order_relaxed)
        || Clock::now() > budget->deadline)
        stop(L, budget, StopReason::Time);
}

void velmor::lua::checkStopped(lua_State *L)
{
    Budget *budget = budgetOf(L);
    if (budget->stopped != StopReason::None || budget->expired.load(std::memory_order_relaxed))
        stop(L, budget, StopReason::Time);
}

void velmor::lua::setTimeLimitForTests(int milliseconds)
{
    timeLimitMs = milliseconds > 0 ? milliseconds : LuaHelper::TimeLimitMs;
}

struct LuaHelper::State
{
    Budget budget;
    lua_State *L = nullptr;
    QHash<QString, int> chunks;   // script text -> registry reference of its compiled chunk
    velmor::lua::Watchdog watchdog;

    ~State() { close(); }

    void close()
    {
        if (L)
            lua_close(L);
        L = nullptr;
        chunks.clear();
        budget.used = 0;
    }

    bool open(QString &error)
    {
        if (L)
            return true;
        budget.used = 0;
        budget.limit = MemoryLimit;
        L = lua_newstate(budgetAlloc, &budget);
        if (!L) {
            error = QStringLiteral("cannot start the script interpreter");
            return false;
        }
        static const luaL_Reg libraries[] = {
            {LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
            {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},
        };
        for (const luaL_Reg &lib : libraries) {
            luaL_requiref(L, lib.name, lib.func, 1);
            lua_pop(L, 1);
        }
        // Scripts cannot reach the string library through a string's metatable, nor dump code.
        lua_pushliteral(L, "");
        lua_getmetatable(L, -1);
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 2);
        lua_getglobal(L, LUA_STRLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 1);
        // Library calls look at the clock; the ones that can run long inside one call watch it
        // while they work.
        for (const char *name : {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_UTF8LIBNAME})
            wrapLibrary(L, name);
        lua_getglobal(L, LUA_STRLIBNAME);
        velmor::lua::installGuardedStringFunctions(L, -1);
        lua_pop(L, 1);
        lua_getglobal(L, LUA_TABLIBNAME);
        velmor::lua::installGuardedTableFunctions(L, -1);
        lua_pop(L, 1);

        // The sandbox's own forms stand in the global table too, where Lua looks up the name
        // of a function for its error messages ("bad argument #2 to 'xpcall'").
        lua_getglobal(L, "setmetatable");
        lua_pushcclosure(L, sandboxSetmetatable, 1);
        lua_setglobal(L, "setmetatable");
        lua_pushcfunction(L, sandboxPrint);
        lua_setglobal(L, "print");
        lua_pushcfunction(L, sandboxXpcall);
        lua_setglobal(L, "xpcall");

        // The template of a script's globals: the safe base functions and the libraries.
        lua_newtable(L);
        lua_pushglobaltable(L);
        static const char *const base[] = {"assert", "error", "ipairs", "next", "pairs", "pcall", "xpcall",
                                           "rawequal", "rawget", "rawlen", "rawset", "select", "getmetatable",
                                           "setmetatable", "print", "tonumber", "tostring", "type", "_VERSION"};
        for (const char *name : base) {
            lua_getfield(L, -1, name);
            lua_setfield(L, -3, name);
        }
        lua_pop(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, kSandboxKey);
        return true;
    }
};

template <>
LuaHelper *CSingleton<LuaHelper>::instance()
{
    static LuaHelper helper;
    return &helper;
}

LuaHelper::LuaHelper()
    : m_state(new State)
{
}

LuaHelper::~LuaHelper() = default;

QString LuaHelper::scriptFolder()
{
    return Velmor::basePath(QStringLiteral("temp/lua"));
}

bool LuaHelper::RunContent(const QString &script, const QString &argument, QJsonDocument &result, QString &error,
                           const QString &entry)
{
    return RunContent(script, QStringList{argument}, result, error, entry);
}

bool LuaHelper::RunContent(const QString &script, const QStringList &arguments, QJsonDocument &result,
                           QString &error, const QString &entry)
{
    State &s = *m_state;
    const CLocaleScope locale;
    if (s.chunks.size() >= kMaxCachedChunks)
        s.close();
    if (!s.open(error))
        return false;
    lua_State *L = s.L;
    const int top = lua_gettop(L);

    const auto cached = s.chunks.constFind(script);
    const bool compiled = cached != s.chunks.constEnd();
    const QByteArray code = compiled ? QByteArray() : script.toUtf8();
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(size_t(arguments.size()));
    for (const QString &a : arguments)
        argumentBytes.push_back(a.toUtf8());
    const QByteArray entryName = entry.toUtf8();
    RunInput run{&code, compiled ? cached.value() : LUA_NOREF, &argumentBytes, entryName.constData()};

    s.budget.startRun(timeLimitMs);
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookEvery);
    s.watchdog.arm(L, countHook, s.budget.deadline, &s.budget.expired);
    lua_pushcfunction(L, runProtected);
    lua_pushlightuserdata(L, &run);
    const int status = lua_pcall(L, 1, 1, 0);
    s.watchdog.disarm();
    lua_sethook(L, nullptr, 0, 0);

    bool ok = false;
    if (status != LUA_OK) {
        error = errorText(L);
    } else if (s.budget.stopped != StopReason::None) {
        error = QString::asprintf(stopFormat(s.budget.stopped), stopValue(s.budget));
    } else if (pastDeadline(s.budget)) {
        error = timeStopText(s.budget);
    } else if (lua_type(L, -1) == LUA_TTABLE) {
        Converter converter(L, s.budget);
        QJsonValue value;
        if (!converter.convert(-1, value)) {
            error = converter.error();
        } else if (pastDeadline(s.budget)) {
            error = timeStopText(s.budget);
        } else {
            result = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
            ok = true;
        }
    } else if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char *text = lua_tolstring(L, -1, &length);
        if (jsonTextWithinBounds(text, length, error)) {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text, int(length)), &parse);
            if (parse.error != QJsonParseError::NoError) {
                error = QStringLiteral("the returned text is not JSON: %1").arg(parse.errorString());
            } else if (pastDeadline(s.budget)) {
                error = timeStopText(s.budget);
            } else {
                result = doc;
                ok = true;
            }
        }
    } else {
        error = QStringLiteral("function %1 returned a %2, not a table or JSON text")
                    .arg(entry, QString::fromUtf8(luaL_typename(L, -1)));
    }
    lua_settop(L, top);
    if (ok) {
        if (!compiled)
            s.chunks.insert(script, run.chunk);
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
        lua_gc(L, LUA_GCCOLLECT, 0);
    } else {
        // A failed run may have left anything behind (a half-built module, a full heap):
        // the next run starts on a new interpreter.
        s.close();
    }
    return ok;
}
