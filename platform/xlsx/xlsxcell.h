#pragma once
// One cell of a worksheet, owned by its sheet.

#include "qxlsx_export.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QVariant>

namespace QXlsx {

namespace detail {
struct CellSource;
class SheetModel;
}

class QXLSX_EXPORT Cell
{
public:
    ~Cell();
    Cell(const Cell &) = delete;
    Cell &operator=(const Cell &) = delete;

    // Text (QString), number (double), boolean (bool), an error text such as "#N/A", or the
    // cached result of a formula; invalid for a cell without value. A date cell holds its
    // serial number here and its date in dateTime().
    QVariant value() const;
    // True when the cell's number format shows a date or a time.
    bool isDateTime() const;
    // The date and time a date cell shows, as wall-clock time marked UTC; a time without
    // a date falls on 1899-12-31. Invalid for other cells.
    QDateTime dateTime() const;

private:
    friend class detail::SheetModel;
    Cell();

    QVariant m_value;
    QSharedPointer<const detail::CellSource> m_source; // what a loaded cell held beyond its value
    int m_style = 0;
    int m_sharedString = -1;
    quint8 m_kind = 0;
    bool m_isDate = false;
    bool m_date1904 = false;
};

} // namespace QXlsx
