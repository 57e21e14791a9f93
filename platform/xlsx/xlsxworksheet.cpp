/*
 * Forwards the calls on a worksheet to its SheetModel and marks the sheet dirty after a change
 * that succeeded. The model pointer is used unchecked, so it has to be set before the sheet is
 * read or changed.
 */
#include "xlsxworksheet.h"
#include "xlsxworksheet_p.h"

namespace QXlsx {

Worksheet::Worksheet(std::unique_ptr<WorksheetPrivate> priv)
    : d(std::move(priv))
{
}

// Defined here, where WorksheetPrivate is complete, as the unique_ptr needs the full type to
// delete it.
Worksheet::~Worksheet() = default;

Cell *Worksheet::cellAt(int row, int column) const
{
    return d->model->cellAt(row, column);
}

CellRange Worksheet::dimension() const
{
    return d->model->dimension();
}

QVector<CellLocation> Worksheet::getFullCells(int *maxRow, int *maxCol) const
{
    return d->model->valueCells(maxRow, maxCol);
}

QVariant Worksheet::read(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    if (!cell)
        return QVariant();
    return cell->isDateTime() ? QVariant(cell->dateTime()) : cell->value();
}

bool Worksheet::write(int row, int column, const QVariant &value, const Format &format)
{
    // A refused write leaves the dirty flag as it was; d->error is where the model can put its
    // reason.
    if (!d->model->write(row, column, value, format, d->error))
        return false;
    d->dirty = true;
    return true;
}

bool Worksheet::mergeCells(const CellRange &range, const Format &format)
{
    if (!d->model->mergeCells(range, format, d->error))
        return false;
    d->dirty = true;
    return true;
}

bool Worksheet::setRowHeight(int rowFirst, int rowLast, double height)
{
    if (!d->model->setRowHeight(rowFirst, rowLast, height, d->error))
        return false;
    d->dirty = true;
    return true;
}

bool Worksheet::setColumnWidth(int colFirst, int colLast, double width)
{
    if (!d->model->setColumnWidth(colFirst, colLast, width, d->error))
        return false;
    d->dirty = true;
    return true;
}

} // namespace QXlsx
