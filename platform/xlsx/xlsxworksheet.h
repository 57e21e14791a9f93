#pragma once
// One worksheet of a Document, owned by it. Rows and columns count from 1.

#include "qxlsx_export.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxformat.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace QXlsx {

class WorksheetPrivate;

struct CellLocation
{
    int row = 0;
    int col = 0;
    const Cell *cell = nullptr;
};

class QXLSX_EXPORT Worksheet
{
public:
    ~Worksheet();
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    // Null where the sheet has no cell.
    Cell *cellAt(int row, int column) const;
    // The range of the cells present; invalid for a sheet without cells.
    CellRange dimension() const;
    // The cells present, row by row: a walk over them costs what the sheet holds, not the
    // area of its range. maxRow and maxCol (may be null) get the last row and column, 0 on
    // an empty sheet.
    QVector<CellLocation> getFullCells(int *maxRow, int *maxCol) const;
    // The cell's date for a date cell, else its value.
    QVariant read(int row, int column) const;

    // Text is always written as text. Without a format the cell keeps its style.
    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    // Refused when the range overlaps a merge; a format is given to every cell of the range.
    bool mergeCells(const CellRange &range, const Format &format = Format());
    // Points.
    bool setRowHeight(int rowFirst, int rowLast, double height);
    // Characters of the default font.
    bool setColumnWidth(int colFirst, int colLast, double width);

private:
    friend class DocumentPrivate;
    explicit Worksheet(std::unique_ptr<WorksheetPrivate> d);
    std::unique_ptr<WorksheetPrivate> d;
};

} // namespace QXlsx
