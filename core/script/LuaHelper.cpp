#include "LuaHelper.h"

#include "BaseFolder.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <lua.hpp>

#include <cmath>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcLua, "velmor.core.lua")

namespace {

constexpr int kHookEvery = 1000;        // instructions between two limit checks
constexpr int kMaxResultDepth = 100;     // nesting of a returned table
constexpr int kMaxCachedChunks = 64;
constexpr qint64 kMaxModuleSize = 4 * 1024 * 1024;

struct Budget
{
    size_t used = 0;
    size_t limit = LuaHelper::MemoryLimit;
    long long instructions = 0;
};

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

void countHook(lua_State *L, lua_Debug *)
{
    Budget *budget = budgetOf(L);
    budget->instructions += kHookEvery;
    if (budget->instructions > LuaHelper::InstructionLimit) {
        // From now on every instruction fails, so a pcall inside the script cannot catch the
        // stop and carry on: each enclosing level fails in turn.
        lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
        luaL_error(L, "script stopped: more than %d instructions", int(LuaHelper::InstructionLimit));
    }
}

const char kSandboxKey[] = "velmor.sandbox";   // registry: the template of a script's globals
const char kLoadedKey[] = "velmor.loaded";     // registry: modules of the current run

// require(name): a module of the script folder, loaded as text into the running script's
// environment (the function's upvalue 1), once per run.
int sandboxRequire(lua_State *L)
{
    const char *raw = luaL_checkstring(L, 1);
    const QString name = QString::fromUtf8(raw);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        return luaL_error(L, "module '%s' not found: only modules of the script folder can be required", raw);
    lua_getfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    lua_getfield(L, -1, raw);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    QFile file(LuaHelper::scriptFolder() + QLatin1Char('/') + name + QStringLiteral(".lua"));
    if (!file.open(QIODevice::ReadOnly))
        return luaL_error(L, "module '%s' not found in the script folder", raw);
    if (file.size() > kMaxModuleSize)
        return luaL_error(L, "module '%s' is too large", raw);
    const QByteArray code = file.readAll();
    const QByteArray chunkName = "@" + name.toUtf8() + ".lua";
    if (luaL_loadbufferx(L, code.constData(), size_t(code.size()), chunkName.constData(), "t") != LUA_OK)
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

bool toJson(lua_State *L, int index, int depth, QJsonValue &out, QString &error);

bool tableToJson(lua_State *L, int index, int depth, QJsonValue &out, QString &error)
{
    if (depth > kMaxResultDepth) {
        error = QStringLiteral("returned table nested deeper than %1 levels").arg(kMaxResultDepth);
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
    }
    if (onlySequence && count == n) {
        QJsonArray array;
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, index, i);
            QJsonValue v;
            const bool ok = toJson(L, -1, depth + 1, v, error);
            lua_pop(L, 1);
            if (!ok)
                return false;
            array.append(v);
        }
        out = array;
        return true;
    }
    QJsonObject object;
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
        if (!toJson(L, -1, depth + 1, v, error)) {
            lua_pop(L, 2);
            return false;
        }
        object.insert(key, v);
        lua_pop(L, 1);
    }
    out = object;
    return true;
}

bool toJson(lua_State *L, int index, int depth, QJsonValue &out, QString &error)
{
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
    case LUA_TSTRING:
        out = QString::fromUtf8(lua_tostring(L, index));
        return true;
    case LUA_TTABLE:
        return tableToJson(L, index, depth, out, error);
    default:
        error = QStringLiteral("returned value holds a %1").arg(QString::fromUtf8(luaL_typename(L, index)));
        return false;
    }
}

} // namespace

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

        // The template of a script's globals: the safe base functions and the libraries.
        lua_newtable(L);
        lua_pushglobaltable(L);
        static const char *const base[] = {"assert", "error", "ipairs", "next", "pairs", "pcall", "xpcall",
                                           "rawequal", "rawget", "rawlen", "rawset", "select", "setmetatable",
                                           "getmetatable", "tonumber", "tostring", "type", "_VERSION"};
        for (const char *name : base) {
            lua_getfield(L, -1, name);
            lua_setfield(L, -3, name);
        }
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
        error = QString::fromUtf8(lua_tostring(L, -1));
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
                error = QString::fromUtf8(lua_tostring(L, -1));
            } else if (lua_type(L, -1) == LUA_TTABLE) {
                QJsonValue value;
                if (toJson(L, -1, 0, value, error)) {
                    result = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
                    ok = true;
                }
            } else if (lua_type(L, -1) == LUA_TSTRING) {
                QJsonParseError parse;
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(lua_tostring(L, -1)), &parse);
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
