#pragma once

#include "velmor_design3d_export.h"

#include <string>
#include <utility>

namespace velmor::design3d {

// The JSON text and shape ID of built-in outline scene 1 to 7; empty for other numbers.
VELMOR_DESIGN3D_EXPORT std::pair<std::string, std::string> builtInPanelScene(int number);

} // namespace velmor::design3d
