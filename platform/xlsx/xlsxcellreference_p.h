#pragma once
// Cell references ("AB12") and the sheet's limits.

#include <QString>
#include <QStringView>

namespace QXlsx::detail {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// "A" -> 1, "XFD" -> 16384; 0 when the letters are not a column inside the sheet.
int columnFromLetters(QStringView letters);
QString columnLetters(int column);
// Parses "B7" or "$B$7"; false unless both parts are inside the sheet.
bool parseCellReference(QStringView text, int *row, int *column);
QString cellReference(int row, int column);
// Parses "B7:B9" or one cell "C3" (blanks around allowed); false unless both corners are inside the sheet.
bool parseRangeReference(QStringView text, int *firstRow, int *firstColumn, int *lastRow, int *lastColumn);

} // namespace QXlsx::detail
