#pragma once
// A rectangle of cells, rows and columns counted from 1.

#include "qxlsx_export.h"

#include <QString>

namespace QXlsx {

class QXLSX_EXPORT CellRange
{
public:
    CellRange();
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // "B7:B9", "$A$1:$I$20" or one cell "C3"; anything else gives an invalid range.
    CellRange(const QString &range);
    CellRange(const char *range);

    bool isValid() const;
    QString toString(bool rowAbsolute = false, bool columnAbsolute = false) const;

    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastColumn() const { return m_lastColumn; }
    int rowCount() const { return isValid() ? m_lastRow - m_firstRow + 1 : 0; }
    int columnCount() const { return isValid() ? m_lastColumn - m_firstColumn + 1 : 0; }

    bool operator==(const CellRange &other) const;
    bool operator!=(const CellRange &other) const { return !(*this == other); }

private:
    int m_firstRow = -1;
    int m_firstColumn = -1;
    int m_lastRow = -2;
    int m_lastColumn = -2;
};

} // namespace QXlsx

// Four ints: a sheet's list of merges grows without copying each range.
Q_DECLARE_TYPEINFO(QXlsx::CellRange, Q_MOVABLE_TYPE);
