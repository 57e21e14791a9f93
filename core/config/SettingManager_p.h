#pragma once
// Settings files' bound and a test hook; never used outside the settings layer.

#include "velmor_core_export.h"

#include <QtGlobal>

namespace velmor {

// Settings files are kilobytes; a larger one is not read.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// How many times a settings file has been parsed, for tests that a read parses once.
VELMOR_CORE_EXPORT int settingsParsesForTest();

} // namespace velmor
