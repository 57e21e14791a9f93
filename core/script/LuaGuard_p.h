#pragma once
// Inside the script runner: the library functions that can run long inside one call (pattern
// matching, repetition, the table functions that loop over a length the script gives),
// rewritten so that they watch the run's deadline.

struct lua_State;

namespace velmor::lua {

// Raises the stop error when the running script is past its deadline; returns otherwise.
void checkDeadline(lua_State *L);

// The same, from the flag that the watchdog sets at the deadline only: cheap enough for every
// step of a loop. Such a loop still calls checkDeadline now and then.
void checkStopped(lua_State *L);

// Replaces find, match, gmatch, gsub and rep of the string library table at `index` with
// versions that call checkDeadline while they work. Same results and errors as Lua's own.
void installGuardedStringFunctions(lua_State *L, int index);

// Replaces insert, remove, move, concat, unpack and sort of the table library table at
// `index` in the same way.
void installGuardedTableFunctions(lua_State *L, int index);

} // namespace velmor::lua
