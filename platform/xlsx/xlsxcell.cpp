#include "xlsxcell.h"
#include "xlsxsheetmodel_p.h"

#include <cmath>

namespace QXlsx {

namespace detail {

QDateTime serialToDateTime(double serial, bool date1904)
{
    // 2958465 is 9999-12-31 in the 1900 system, the last day a workbook can show.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return QDateTime();
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    const qint64 days = ms / 86400000;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms % 86400000));
    QDate date;
    if (days == 0) {
        date = QDate(1899, 12, 31); // a time of day without a date
    } else if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days < 60) {
        date = QDate(1899, 12, 31).addDays(days);
    } else if (days == 60) {
        date = QDate(1900, 2, 28); // the 29 February 1900 that Excel counts but that never was
    } else {
        date = QDate(1899, 12, 30).addDays(days);
    }
    return QDateTime(date, time, Qt::UTC);
}

} // namespace detail

Cell::Cell() = default;
Cell::~Cell() = default;

QVariant Cell::value() const
{
    return m_value;
}

bool Cell::isDateTime() const
{
    return m_isDate;
}

QDateTime Cell::dateTime() const
{
    if (!m_isDate)
        return QDateTime();
    if (m_value.userType() == QMetaType::QDateTime)
        return m_value.toDateTime();
    return detail::serialToDateTime(m_value.toDouble(), m_date1904);
}

} // namespace QXlsx
