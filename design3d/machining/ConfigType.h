#pragma once

#include "BetterEnum.h"

// Hole-rule configuration kind; its name is the last key the rule lookup tries.
BETTER_ENUM(ConfigType, int, DefaultConfig = 0, CupboardConfig, DrawerConfig)
