#pragma once

#include "velmor_core_export.h"

#include <QString>

namespace Velmor {

// The folder that holds Config/, temp/, Log/, Report/, translations/ and the databases:
// the program's folder, unless VELMOR_HOME names another.
VELMOR_CORE_EXPORT QString baseFolder();

// `relative` under the base folder (e.g. "Config/setting.ini").
VELMOR_CORE_EXPORT QString basePath(const QString &relative);

} // namespace Velmor
