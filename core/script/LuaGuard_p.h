#pragma once
// Inside the script runner: the parts of the string library that can run long inside one call
// (pattern matching, repetition), rewritten so that they watch the run's deadline.

struct lua_State;

namespace velmor::lua {

// Raises the stop error when the running script is past its deadline; returns otherwise.
void checkDeadline(lua_State *L);

// Replaces find, match, gmatch, gsub and rep of the string library table at `index` with
// versions that call checkDeadline while they work. Same results and errors as Lua's own.
void installGuardedStringFunctions(lua_State *L, int index);

} // namespace velmor::lua
