#include "LuaHelper.h"

#include "BaseFolder.h"
#include "LuaGuard_p.h"
#include "LuaHelper_p.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcLua, "velmor.core.lua")

namespace velmor::lua {

using Clock = std::chrono::steady_clock;

// The limits of the running script, reached through the allocator's user data.
struct Budget
{
    size_t used = 0;
    size_t limit = LuaHelper::MemoryLimit;
    long long instructions = 0;
    Clock::time_point deadline = Clock::time_point::max();
    int timeLimitMs = LuaHelper::TimeLimitMs;
    bool stopped = false;
};

} // namespace velmor::lua

namespace {

using velmor::lua::Budget;
using velmor::lua::Clock;

constexpr int kHookEvery = 1000;        // instructions between two limit checks
constexpr int kMaxResultDepth = 20;      // nesting of a returned table
constexpr int kMaxResultValues = 200000; // values of a returned table, all levels
constexpr size_t kConversionHeadroom = 16u * 1024u * 1024u;
constexpr int kMaxCachedChunks = 64;
constexpr qint64 kMaxModuleSize = 4 * 1024 * 1024;
constexpr int kMaxPrintedLine = 4000;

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
    if (nsize > osize && budget->used + (nsize - osize) > budget->limit)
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

// From the first stop on, every instruction and every guarded call fails, so a pcall inside
// the script cannot catch the stop and carry on: each enclosing level fails in turn.
[[noreturn]] void stop(lua_State *L, Budget *budget)
{
    budget->stopped = true;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    if (budget->instructions > LuaHelper::InstructionLimit)
        luaL_error(L, "script stopped: more than %d instructions", int(LuaHelper::InstructionLimit));
    luaL_error(L, "script stopped: it ran longer than %d ms", budget->timeLimitMs);
    std::abort();   // luaL_error does not return
}

void countHook(lua_State *L, lua_Debug *)
{
    Budget *budget = budgetOf(L);
    budget->instructions += kHookEvery;
    if (budget->stopped || budget->instructions > LuaHelper::InstructionLimit || Clock::now() > budget->deadline)
        stop(L, budget);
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

// print: a line in the log instead of the console a host may not have.
int sandboxPrint(lua_State *L)
{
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
    qCInfo(lcLua).noquote() << "script:" << QString::fromUtf8(text, int(std::min<size_t>(length, kMaxPrintedLine)));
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

// The text of an error object; a table or nil is named by its type.
QString errorText(lua_State *L)
{
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        return QString::fromUtf8(lua_tostring(L, -1));
    return QStringLiteral("(error object is a %1 value)").arg(QString::fromUtf8(luaL_typename(L, -1)));
}

// A returned value as JSON. Runs outside any protected call, so it must raise no Lua error:
// it asks for stack room at each level and stays within depth and size bounds.
class Converter
{
public:
    explicit Converter(lua_State *L)
        : L(L)
    {
    }
    bool convert(int index, QJsonValue &out) { return value(index, 0, out); }
    QString error;

private:
    bool tooLarge()
    {
        error = QStringLiteral("the returned table is too large (more than %1 values)").arg(kMaxResultValues);
        return false;
    }

    bool table(int index, int depth, QJsonValue &out)
    {
        if (depth >= kMaxResultDepth || !lua_checkstack(L, 4)) {
            error = QStringLiteral("the returned table is nested too deeply (more than %1 levels)").arg(kMaxResultDepth);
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
            if (m_values + count > kMaxResultValues) {
                lua_pop(L, 1);
                return tooLarge();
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
                key = QString::fromUtf8(lua_tostring(L, -2));
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                lua_pushvalue(L, -2);   // lua_tostring would change the key in place
                key = QString::fromUtf8(lua_tostring(L, -1));
                lua_pop(L, 1);
            } else {
                error = QStringLiteral("returned table has a %1 key").arg(QString::fromUtf8(luaL_typename(L, -2)));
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
        if (++m_values > kMaxResultValues)
            return tooLarge();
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
            out = QString::fromUtf8(text, int(length));
            return true;
        }
        case LUA_TTABLE:
            return table(index, depth, out);
        default:
            error = QStringLiteral("returned value holds a %1").arg(QString::fromUtf8(luaL_typename(L, index)));
            return false;
        }
    }

    lua_State *L;
    int m_values = 0;
};

} // namespace

void velmor::lua::checkDeadline(lua_State *L)
{
    Budget *budget = budgetOf(L);
    if (budget->stopped || Clock::now() > budget->deadline)
        stop(L, budget);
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
        budget = Budget();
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

        // The template of a script's globals: the safe base functions and the libraries.
        lua_newtable(L);
        lua_pushglobaltable(L);
        static const char *const base[] = {"assert", "error", "ipairs", "next", "pairs", "pcall", "xpcall",
                                           "rawequal", "rawget", "rawlen", "rawset", "select",
                                           "getmetatable", "tonumber", "tostring", "type", "_VERSION"};
        for (const char *name : base) {
            lua_getfield(L, -1, name);
            lua_setfield(L, -3, name);
        }
        lua_getfield(L, -1, "setmetatable");
        lua_pushcclosure(L, sandboxSetmetatable, 1);
        lua_setfield(L, -3, "setmetatable");
        lua_pushcfunction(L, sandboxPrint);
        lua_setfield(L, -3, "print");
        lua_pop(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, kSandboxKey);
        return true;
    }

    // A fresh environment: copies of the libraries, so one run cannot change the next.
    void pushEnvironment()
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
    if (!s.open(error))
        return false;
    lua_State *L = s.L;
    const int top = lua_gettop(L);
    s.budget.instructions = 0;
    s.budget.stopped = false;
    s.budget.timeLimitMs = timeLimitMs;
    s.budget.deadline = Clock::now() + std::chrono::milliseconds(s.budget.timeLimitMs);

    // The compiled chunk, once per script text.
    auto cached = s.chunks.constFind(script);
    if (cached == s.chunks.constEnd()) {
        if (s.chunks.size() >= kMaxCachedChunks) {
            for (int ref : qAsConst(s.chunks))
                luaL_unref(L, LUA_REGISTRYINDEX, ref);
            s.chunks.clear();
        }
        const QByteArray code = script.toUtf8();
        if (luaL_loadbufferx(L, code.constData(), size_t(code.size()), "=script", "t") != LUA_OK) {
            error = QString::fromUtf8(lua_tostring(L, -1));
            lua_settop(L, top);
            return false;
        }
        cached = s.chunks.insert(script, luaL_ref(L, LUA_REGISTRYINDEX));
    }

    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookEvery);

    bool ok = false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cached.value());
    s.pushEnvironment();
    lua_pushvalue(L, -1);
    lua_setupvalue(L, -3, 1);   // the chunk's _ENV
    const int env = lua_gettop(L);
    lua_pushvalue(L, env - 1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        error = errorText(L);
    } else {
        const QByteArray entryName = entry.toUtf8();
        lua_getfield(L, env, entryName.constData());
        if (!lua_isfunction(L, -1)) {
            error = QStringLiteral("the script has no function %1").arg(entry);
        } else {
            bool pushed = lua_checkstack(L, arguments.size() + 4);
            for (const QString &a : arguments) {
                if (!pushed)
                    break;
                const QByteArray bytes = a.toUtf8();
                lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
            }
            if (!pushed) {
                error = QStringLiteral("too many arguments");
            } else if (lua_pcall(L, arguments.size(), 1, 0) != LUA_OK) {
                error = errorText(L);
            } else if (lua_type(L, -1) == LUA_TTABLE) {
                lua_sethook(L, nullptr, 0, 0);
                // The script is done: the conversion may allocate a little beyond its cap
                // (number keys become strings) without raising an unprotected error.
                s.budget.limit = MemoryLimit + kConversionHeadroom;
                Converter converter(L);
                QJsonValue value;
                if (converter.convert(-1, value)) {
                    result = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
                    ok = true;
                } else {
                    error = converter.error;
                }
                s.budget.limit = MemoryLimit;
            } else if (lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char *text = lua_tolstring(L, -1, &length);
                QJsonParseError parse;
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text, int(length)), &parse);
                if (parse.error != QJsonParseError::NoError) {
                    error = QStringLiteral("the returned text is not JSON: %1").arg(parse.errorString());
                } else {
                    result = doc;
                    ok = true;
                }
            } else {
                error = QStringLiteral("function %1 returned a %2, not a table or JSON text")
                            .arg(entry, QString::fromUtf8(luaL_typename(L, -1)));
            }
        }
    }
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, top);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    if (ok) {
        lua_gc(L, LUA_GCCOLLECT, 0);
    } else {
        // A failed run may have left anything behind (a half-built module, a full heap):
        // the next run starts on a new interpreter.
        s.close();
    }
    return ok;
}
