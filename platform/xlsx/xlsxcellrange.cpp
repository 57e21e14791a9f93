/*
 * Turns references such as "B7" or "$A$1:$I$20" into numbers counted from 1 and back, and keeps
 * them as a rectangle. Text flows from the range parser to the cell parser and on to the column
 * letters, and a refusal at any stage makes the whole range invalid. The limits of the sheet are
 * checked while parsing and again in isValid(), because ranges built from numbers skip the parser.
 */
#include "xlsxcellrange.h"
#include "xlsxcellreference_p.h"

#include <QVector>

namespace QXlsx {

namespace detail {

int columnFromLetters(QStringView letters)
{
    // Three letters are enough for the last column, "XFD", and the limit keeps the sum below far
    // from overflowing.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        // Base 26 with digits 1 to 26: "XFD" gives 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4 =
        // 16384.
        column = column * 26 + (u - u'A' + 1);
    }
    return column <= MaxColumns ? column : 0;
}

QString columnLetters(int column)
{
    QString letters;
    while (column > 0) {
        // The digits have no zero, hence the 1 taken off before both divisions: 28 gives rest 1
        // ("B"), then column 1 gives "A", so "AB". A column below 1 gives an empty string.
        const int rest = (column - 1) % 26;
        letters.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

bool parseCellReference(QStringView text, int *row, int *column)
{
    int i = 0;
    const int n = text.size();
    if (i < n && text[i] == u'$')
        ++i;
    const int lettersStart = i;
    while (i < n && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    const int col = columnFromLetters(text.mid(lettersStart, i - lettersStart));
    if (i < n && text[i] == u'$')
        ++i;
    const QStringView digits = text.mid(i);
    // MaxRows has seven digits, so longer text is refused before the sum could overflow an int.
    if (digits.isEmpty() || digits.size() > 7)
        return false;
    int r = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        r = r * 10 + (c.unicode() - u'0');
    }
    if (col == 0 || r < 1 || r > MaxRows)
        return false;
    *row = r;
    *column = col;
    return true;
}

QString cellReference(int row, int column)
{
    return columnLetters(column) + QString::number(row);
}

bool parseRangeReference(QStringView text, int *firstRow, int *firstColumn, int *lastRow, int *lastColumn)
{
    // Read in place: a sheet may hold a million of them.
    text = text.trimmed();
    int colon = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != u':')
            continue;
        // A second colon is refused; without a colon both corners are the same cell.
        if (colon >= 0)
            return false;
        colon = i;
    }
    if (!parseCellReference(colon < 0 ? text : text.left(colon), firstRow, firstColumn))
        return false;
    if (colon < 0) {
        *lastRow = *firstRow;
        *lastColumn = *firstColumn;
        return true;
    }
    // On failure here the first corner has already been written, so callers must ignore the
    // outputs when this returns false.
    return parseCellReference(text.mid(colon + 1), lastRow, lastColumn);
}

} // namespace detail

CellRange::CellRange() = default;

// The corners may come in any order: rows 9 and 7 are stored as 7 to 9. Nothing is checked against
// the sheet here.
CellRange::CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
    : m_firstRow(qMin(firstRow, lastRow))
    , m_firstColumn(qMin(firstColumn, lastColumn))
    , m_lastRow(qMax(firstRow, lastRow))
    , m_lastColumn(qMax(firstColumn, lastColumn))
{
}

CellRange::CellRange(const QString &range)
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Refused text leaves the default members, -1 and -2, which isValid() rejects.
    if (detail::parseRangeReference(range, &r1, &c1, &r2, &c2))
        *this = CellRange(r1, c1, r2, c2);
}

CellRange::CellRange(const char *range)
    : CellRange(QString::fromUtf8(range))
{
}

bool CellRange::isValid() const
{
    return m_firstRow >= 1 && m_firstColumn >= 1 && m_lastRow <= detail::MaxRows
        && m_lastColumn <= detail::MaxColumns && m_firstRow <= m_lastRow && m_firstColumn <= m_lastColumn;
}

QString CellRange::toString(bool rowAbsolute, bool columnAbsolute) const
{
    if (!isValid())
        return QString();
    const auto ref = [&](int row, int column) {
        return (columnAbsolute ? QStringLiteral("$") : QString()) + detail::columnLetters(column)
            + (rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(row);
    };
    const QString first = ref(m_firstRow, m_firstColumn);
    if (m_firstRow == m_lastRow && m_firstColumn == m_lastColumn)
        return first;
    return first + u':' + ref(m_lastRow, m_lastColumn);
}

bool CellRange::operator==(const CellRange &other) const
{
    return m_firstRow == other.m_firstRow && m_firstColumn == other.m_firstColumn && m_lastRow == other.m_lastRow
        && m_lastColumn == other.m_lastColumn;
}

} // namespace QXlsx
