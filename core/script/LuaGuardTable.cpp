// Lua's table functions whose loops take their length from the script (an argument, or a
// __len metamethod that answers 1e14): table.move({}, 1, 1e14, 2) would loop 10^14 times
// inside one C call, where no instruction hook fires, and a sort of a million long strings
// compares for hours. Same results and errors as Lua's own, with a look at the deadline at
// every step.
//
// Everything here may be left by a Lua error (a long jump): no object with a destructor lives
// in these frames.
#include "LuaGuard_p.h"

#include <lua.hpp>

#include <climits>
#include <ctime>

namespace velmor::lua {

namespace {

constexpr int kTableRead = 1;
constexpr int kTableWrite = 2;
constexpr int kTableLength = 4;
constexpr unsigned kTableStepsPerClockLook = 256;
constexpr unsigned kSortRandomLimit = 100;   // from this size a sort may pick random pivots

// One step of a loop: the watchdog's flag every time, the clock now and then (should the
// watchdog's thread be late).
void tableStep(lua_State *L, unsigned &steps)
{
    checkStopped(L);
    if (++steps % kTableStepsPerClockLook == 0)
        checkDeadline(L);
}

bool hasField(lua_State *L, const char *key, int n)
{
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or a value whose metatable gives the operations asked for.
void checkTableLike(lua_State *L, int arg, int what)
{
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & kTableRead) || hasField(L, "__index", ++n))
        && (!(what & kTableWrite) || hasField(L, "__newindex", ++n))
        && (!(what & kTableLength) || hasField(L, "__len", ++n))) {
        lua_pop(L, n);
    } else {
        luaL_checktype(L, arg, LUA_TTABLE);   // raises
    }
}

lua_Integer lengthOf(lua_State *L, int arg, int what)
{
    checkTableLike(L, arg, what | kTableLength);
    return luaL_len(L, arg);
}

int tableInsert(lua_State *L)
{
    checkDeadline(L);
    unsigned steps = 0;
    // The first empty element; wraps as Lua's own does for a length of maxinteger.
    const lua_Integer e = lua_Integer(lua_Unsigned(lengthOf(L, 1, kTableRead | kTableWrite)) + 1u);
    lua_Integer pos;
    switch (lua_gettop(L)) {
    case 2:
        pos = e;
        break;
    case 3:
        pos = luaL_checkinteger(L, 2);
        luaL_argcheck(L, lua_Unsigned(pos) - 1u < lua_Unsigned(e), 2, "position out of bounds");
        for (lua_Integer i = e; i > pos; --i) {
            tableStep(L, steps);
            lua_geti(L, 1, i - 1);
            lua_seti(L, 1, i);
        }
        break;
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

int tableRemove(lua_State *L)
{
    checkDeadline(L);
    unsigned steps = 0;
    const lua_Integer size = lengthOf(L, 1, kTableRead | kTableWrite);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size)
        luaL_argcheck(L, lua_Unsigned(pos) - 1u <= lua_Unsigned(size), 1, "position out of bounds");   // #1 in Lua's own message too
    lua_geti(L, 1, pos);
    for (; pos < size; ++pos) {
        tableStep(L, steps);
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

int tableMove(lua_State *L)
{
    checkDeadline(L);
    unsigned steps = 0;
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
    checkTableLike(L, 1, kTableRead);
    checkTableLike(L, tt, kTableWrite);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        // Upwards where that cannot overwrite what is still to be read.
        if (t > e || t <= f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < n; ++i) {
                tableStep(L, steps);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        } else {
            for (lua_Integer i = n - 1; i >= 0; --i) {
                tableStep(L, steps);
                lua_geti(L, 1, f + i);
                lua_seti(L, tt, t + i);
            }
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

void addConcatField(lua_State *L, luaL_Buffer *b, lua_Integer i)
{
    lua_geti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
                   static_cast<LUAI_UACINT>(i));
    luaL_addvalue(b);
}

int tableConcat(lua_State *L)
{
    checkDeadline(L);
    unsigned steps = 0;
    luaL_Buffer b;
    lua_Integer last = lengthOf(L, 1, kTableRead);
    size_t lsep;
    const char *sep = luaL_optlstring(L, 2, "", &lsep);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    luaL_buffinit(L, &b);
    for (; i < last; ++i) {
        tableStep(L, steps);
        addConcatField(L, &b, i);
        luaL_addlstring(&b, sep, lsep);
    }
    if (i == last)
        addConcatField(L, &b, i);
    luaL_pushresult(&b);
    return 1;
}

int tableUnpack(lua_State *L)
{
    checkDeadline(L);
    unsigned steps = 0;
    lua_Integer i = luaL_optinteger(L, 2, 1);
    const lua_Integer e = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    if (i > e)
        return 0;
    lua_Unsigned n = lua_Unsigned(e) - lua_Unsigned(i);   // elements minus one
    if (n >= unsigned(INT_MAX) || !lua_checkstack(L, int(++n)))
        return luaL_error(L, "too many results to unpack");
    for (; i < e; ++i) {
        tableStep(L, steps);
        lua_geti(L, 1, i);
    }
    lua_geti(L, 1, e);
    return int(n);
}

// Quicksort as in Lua's own library (Sedgewick's), so that a comparison function that is not
// a strict order fails the same way.
using Index = unsigned int;

struct Sort
{
    lua_State *L;
    unsigned steps;
};

unsigned randomPivotSeed()
{
    return unsigned(std::clock()) + unsigned(std::time(nullptr));
}

void set2(lua_State *L, Index i, Index j)
{
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

// Whether the value at `a` sorts before the one at `b`.
bool sortLess(Sort &s, int a, int b)
{
    lua_State *L = s.L;
    tableStep(L, s.steps);
    if (lua_isnil(L, 2))
        return lua_compare(L, a, b, LUA_OPLT);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool less = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return less;
}

// The pivot P is on top of the stack; a[lo] <= P == a[up - 1] <= a[up]. Answers i with
// a[lo .. i - 1] <= a[i] == P <= a[i + 1 .. up].
Index partition(Sort &s, Index lo, Index up)
{
    lua_State *L = s.L;
    Index i = lo;
    Index j = up - 1;
    for (;;) {
        while ((void)lua_geti(L, 1, ++i), sortLess(s, -1, -2)) {
            if (i == up - 1)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        while ((void)lua_geti(L, 1, --j), sortLess(s, -3, -1)) {
            if (j < i)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        if (j < i) {
            lua_pop(L, 1);
            set2(L, up - 1, i);
            return i;
        }
        set2(L, i, j);
    }
}

Index choosePivot(Index lo, Index up, unsigned rnd)
{
    const Index r4 = (up - lo) / 4;
    return rnd % (r4 * 2) + (lo + r4);
}

void sortRange(Sort &s, Index lo, Index up, unsigned rnd)
{
    lua_State *L = s.L;
    while (lo < up) {
        lua_geti(L, 1, lo);
        lua_geti(L, 1, up);
        if (sortLess(s, -1, -2))
            set2(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1)
            return;
        Index p = (up - lo < kSortRandomLimit || rnd == 0) ? (lo + up) / 2 : choosePivot(lo, up, rnd);
        lua_geti(L, 1, p);
        lua_geti(L, 1, lo);
        if (sortLess(s, -2, -1)) {
            set2(L, p, lo);
        } else {
            lua_pop(L, 1);
            lua_geti(L, 1, up);
            if (sortLess(s, -1, -2))
                set2(L, p, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2)
            return;
        lua_geti(L, 1, p);
        lua_pushvalue(L, -1);
        lua_geti(L, 1, up - 1);
        set2(L, p, up - 1);
        p = partition(s, lo, up);
        Index smaller;
        if (p - lo < up - p) {
            sortRange(s, lo, p - 1, rnd);
            smaller = p - lo;
            lo = p + 1;
        } else {
            sortRange(s, p + 1, up, rnd);
            smaller = up - p;
            up = p - 1;
        }
        if ((up - lo) / 128 > smaller)   // badly unbalanced: other pivots
            rnd = randomPivotSeed();
    }
}

int tableSort(lua_State *L)
{
    checkDeadline(L);
    const lua_Integer n = lengthOf(L, 1, kTableRead | kTableWrite);
    if (n > 1) {
        luaL_argcheck(L, n < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2))
            luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        Sort s{L, 0};
        sortRange(s, 1, Index(n), 0);
    }
    return 0;
}

} // namespace

void installGuardedTableFunctions(lua_State *L, int index)
{
    index = lua_absindex(L, index);
    static const luaL_Reg functions[] = {
        {"insert", tableInsert}, {"remove", tableRemove}, {"move", tableMove},
        {"concat", tableConcat}, {"unpack", tableUnpack}, {"sort", tableSort},
    };
    for (const luaL_Reg &f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, index, f.name);
    }
}

} // namespace velmor::lua
