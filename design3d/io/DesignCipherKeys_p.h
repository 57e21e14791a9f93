#pragma once

namespace velmor::design3d {

// Sets the string cipher's key and initialisation texts from the defaults file once;
// false (and logged) when they are missing.
bool ensureDesignCipherKeys();

} // namespace velmor::design3d
