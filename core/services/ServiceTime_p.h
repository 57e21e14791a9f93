#pragma once
// Internal to core/services: the order services speak Shanghai wall-clock time; the station
// shows its own.

#include "ConvertLocalTime.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace dbg::servicetime {

inline const QTimeZone &zone()
{
    static const QTimeZone shanghai("Asia/Shanghai");
    return shanghai;
}

// A "yyyy-MM-dd HH:mm:ss" text of the service in the station's time; any other text unchanged.
inline QString toLocalText(const QString &serviceText)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime t = QDateTime::fromString(serviceText, format);
    return t.isValid() ? ConvertLocalTime::zoneToLocal(t, zone()).toString(format) : serviceText;
}

// The service's own wall-clock reading of a station day at the given time of day.
inline QDateTime dayInZone(const QDate &day, const QTime &time)
{
    return ConvertLocalTime::localToZone(QDateTime(day, time), zone());
}

} // namespace dbg::servicetime
