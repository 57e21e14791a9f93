#pragma once
// What reading one workbook may cost, counted over all of its parts together: every
// unpacked byte (the time it takes), and every record kept (the memory): cells, rows,
// column and merge records, shared strings and their runs, styles, relationships, package
// entries, and the attributes kept with them. A limit per part
// let a small file spend seconds and hundreds of megabytes on shared strings, styles or
// sheets nobody asked for; one budget per workbook bounds the sum.

#include <QString>
#include <QtGlobal>

namespace QXlsx::detail {

class ReadBudget
{
public:
    // A cutting list of 20,000 parts of 20 columns unpacks to under 20 MB and 400,000
    // cells; a kept cell costs about 150 bytes.
    static constexpr qint64 MaxBytes = 48LL * 1024 * 1024;
    static constexpr qint64 MaxItems = 1000000;
    // What one cell of a spreadsheet holds at most; the readers of a list copy a value per
    // row, so one longer text used in every row would cost gigabytes.
    static constexpr int MaxCellCharacters = 32767;

    // The refusal of a cell text longer than MaxCellCharacters; noted for cellRefused().
    QString refuseCell()
    {
        m_cellRefused = true;
        return QStringLiteral("a cell holds more than %1 characters, more than a spreadsheet cell holds")
            .arg(MaxCellCharacters);
    }
    bool cellRefused() const { return m_cellRefused; }
    bool bytesExceeded() const { return m_bytes > MaxBytes; }
    qint64 bytesLeft() const { return qMax<qint64>(0, MaxBytes - m_bytes); }

    bool takeBytes(qint64 n)
    {
        m_bytes += n;
        if (m_bytes > MaxBytes)
            m_exceeded = true;
        return !m_exceeded;
    }
    bool takeItems(qint64 n = 1)
    {
        m_items += n;
        if (m_items > MaxItems)
            m_exceeded = true;
        return !m_exceeded;
    }
    // What a record kept with `attributes` attributes costs: each attribute holds a name and
    // a value of its own, twice a cell's memory.
    static qint64 recordItems(qint64 attributes) { return 1 + 2 * attributes; }
    bool takeRecord(qint64 attributes) { return takeItems(recordItems(attributes)); }
    // Whether n more items fit, without taking them.
    bool hasItems(qint64 n) const { return !m_exceeded && m_items + n <= MaxItems; }
    bool exceeded() const { return m_exceeded; }
    QString message() const
    {
        if (m_bytes > MaxBytes)
            return QStringLiteral("the workbook unpacks to more than %1 MB, more than a cutting list or list has")
                .arg(MaxBytes / (1024 * 1024));
        return QStringLiteral("the workbook holds more than %1 cells, shared strings and formats, "
                              "more than a cutting list or list has")
            .arg(MaxItems);
    }

private:
    qint64 m_bytes = 0;
    qint64 m_items = 0;
    bool m_exceeded = false;
    bool m_cellRefused = false;
};

} // namespace QXlsx::detail
