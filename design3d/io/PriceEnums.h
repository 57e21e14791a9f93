#pragma once

#include "BetterEnum.h"

// Price settings: entries are stored by kind name, the drawer method by its value.
BETTER_ENUM(PriceType, int, Panel = 0, Ironware, Other)
BETTER_ENUM(QuotationMethod, int, Whole = 1, Unit, None)
