#pragma once

#include "velmor_core_export.h"

#include <QString>

class VELMOR_CORE_EXPORT QStringHelper
{
public:
    // The shortest C-locale text that QString::toDouble reads back as the same number
    // ("100", "0.1", "1e-07"); "0" for values that are not finite.
    static QString DoubleToString(double value);
};
