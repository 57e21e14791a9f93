#pragma once
// An xlsx workbook read from a file, changed in memory and saved under another name.
// Parts of the package that this layer does not handle are saved as they were read.

#include "qxlsx_export.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxformat.h"
#include "xlsxworksheet.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace QXlsx {

class DocumentPrivate;

class QXLSX_EXPORT Document : public QObject
{
    Q_OBJECT

public:
    // Reads the workbook; isLoadPackage() tells whether that worked, errorString() why not.
    explicit Document(const QString &xlsxName, QObject *parent = nullptr);
    ~Document() override;

    // What reading the workbook or a sheet of it was refused for, so that a program can
    // say it in its own words; errorString() has the details.
    enum class ReadError { None, NotWorkbook, TooManyBytes, TooManyRecords, CellTooLong, Malformed };

    bool isLoadPackage() const;
    // Why the last load, change or save failed.
    QString errorString() const;
    ReadError readError() const;

    QStringList sheetNames() const;
    bool selectSheet(const QString &name);
    bool selectSheet(int index);
    // The selected sheet; at first the workbook's active one. Null when it is no worksheet.
    Worksheet *currentWorksheet() const;
    // Appends a copy of a worksheet (cells, styles, merges, sizes, page set-up, print area).
    bool copySheet(const QString &srcName, const QString &distName);
    // Refuses to delete the last (visible) sheet.
    bool deleteSheet(const QString &name);

    // The calls below act on the current worksheet.
    CellRange dimension() const;
    Cell *cellAt(int row, int column) const;
    QVector<CellLocation> getFullCells(int *maxRow, int *maxCol) const;
    QVariant read(int row, int column) const;
    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    bool mergeCells(const CellRange &range, const Format &format = Format());
    bool setRowHeight(int rowFirst, int rowLast, double height);
    bool setColumnWidth(int colFirst, int colLast, double width);

    // Writes a temp file beside the target and renames it over the target; a failed save
    // leaves an existing file as it was. The file the workbook was read from is never written.
    bool saveAs(const QString &xlsxName) const;

private:
    std::unique_ptr<DocumentPrivate> d;
};

} // namespace QXlsx
