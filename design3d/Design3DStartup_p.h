#pragma once

// Test hook: whether the library's start-up has built its enumeration name tables.

#include "velmor_design3d_export.h"

namespace Design3DPrivate {

VELMOR_DESIGN3D_EXPORT bool nameTablesBuilt();

} // namespace Design3DPrivate
