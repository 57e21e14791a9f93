#pragma once
// Settings files' bound and a test hook; never used outside the settings layer.

#include "velmor_core_export.h"

#include "common/SettingsFile.h"

#include <QtGlobal>

namespace velmor {

// How many times a settings file has been parsed, for tests that a read parses once.
VELMOR_CORE_EXPORT int settingsParsesForTest();

} // namespace velmor
