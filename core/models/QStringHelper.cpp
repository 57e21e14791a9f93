#include "QStringHelper.h"

#include <QLocale>

#include <cmath>

QString QStringHelper::DoubleToString(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // QString::number writes the C locale whatever the user's locale is.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
