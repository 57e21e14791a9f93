#pragma once

#include "BetterEnum.h"
#include "velmor_design3d_export.h"

#include <string>

// Panel kinds and connector styles, stored by name in a panel's properties.
BETTER_ENUM(PanelType, int, unknown = 0, zuoceban, youceban, dingban, diban, cengban, dangban,
            fuzhuban, liban, beiban, menban, tijiaoban, latiao, qitaban)
BETTER_ENUM(ConnectIronwareStyle, int, LeftRight = 0, FrontBack, AllSides, Empty)

// Chinese name of a connector style, UTF-8; empty for a value outside the table.
VELMOR_DESIGN3D_EXPORT std::string toChs(const ConnectIronwareStyle &style);
