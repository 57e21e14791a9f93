/*
 * Moves a time by the difference between two zones' UTC offsets, added in one direction and
 * subtracted in the other.
 */
#include "ConvertLocalTime.h"

namespace {

// Seconds by which the zone is ahead of the system zone: UTC+8 against UTC+1 gives 25200.
int offsetDifference(const QDateTime &time, const QTimeZone &zone)
{
    return zone.offsetFromUtc(time) - QTimeZone::systemTimeZone().offsetFromUtc(time);
}

} // namespace

QDateTime ConvertLocalTime::localToZone(const QDateTime &time, const QTimeZone &zone)
{
    return time.addSecs(offsetDifference(time, zone));
}

QDateTime ConvertLocalTime::zoneToLocal(const QDateTime &time, const QTimeZone &zone)
{
    return time.addSecs(-offsetDifference(time, zone));
}
