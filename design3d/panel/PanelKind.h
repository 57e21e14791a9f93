#pragma once

#include "panel/PanelEnums.h"
#include "velmor_design3d_export.h"

#include <string>

// What a panel kind means for its name, its standing axis and its connector side.
VELMOR_DESIGN3D_EXPORT std::string toChs(const PanelType &type);
VELMOR_DESIGN3D_EXPORT std::string GetDirectionStr(const PanelType &type);
VELMOR_DESIGN3D_EXPORT bool GetIsIronwareUp(const PanelType &type);
