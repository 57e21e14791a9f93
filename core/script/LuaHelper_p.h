#pragma once
// Test hooks of the script runner.

#include "velmor_core_export.h"

namespace velmor::lua {

// The wall-clock limit of the runs that start from now on; 0 puts back LuaHelper::TimeLimitMs.
VELMOR_CORE_EXPORT void setTimeLimitForTests(int milliseconds);

} // namespace velmor::lua
