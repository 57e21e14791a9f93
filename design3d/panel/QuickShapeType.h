#pragma once

#include "BetterEnum.h"

// Corner shape kinds of the quick corner shapes.
BETTER_ENUM(QuickShapeType, int, inner_arc, outer_arc, right_angle, bevel_angle, empty)
