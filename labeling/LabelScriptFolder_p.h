#pragma once

namespace velmor::labeling {

// Creates the script folder when missing and copies the script libraries from
// "lua_template" beside the program into it when they are missing there.
void prepareScriptFolder();

} // namespace velmor::labeling
