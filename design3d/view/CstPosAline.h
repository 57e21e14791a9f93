#pragma once

#include "BetterEnum.h"

// How a moved cabinet is placed by the node-modifying handler.
BETTER_ENUM(CstPosAline, int, Copy, Pos_Offset, PA_NULL)
