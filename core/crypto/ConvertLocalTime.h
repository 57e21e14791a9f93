#pragma once

#include "velmor_core_export.h"

#include <QDateTime>
#include <QTimeZone>

// Shifts a time between the system zone's wall clock and another zone's, with the
// offsets of both zones taken at the given instant.
class VELMOR_CORE_EXPORT ConvertLocalTime
{
public:
    // The wall-clock reading that the same instant has in `zone`, shown in the system zone.
    static QDateTime localToZone(const QDateTime &time, const QTimeZone &zone);
    // The inverse shift.
    static QDateTime zoneToLocal(const QDateTime &time, const QTimeZone &zone);
};
