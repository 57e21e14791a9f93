#pragma once

#include "BetterEnum.h"

// Kind of a virtual machining unit, stored by name in its "VProduceType" property.
BETTER_ENUM(VProduceType, int, empty, hold, slot)
