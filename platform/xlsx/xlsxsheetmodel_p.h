#pragma once
// The cells, rows, columns and merges of one worksheet, read from its part without a
// tree and written back into it; everything else of the part stays as it was.

#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxformat.h"
#include "xlsxworksheet.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamAttributes>

#include <map>
#include <memory>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace QXlsx::detail {

class ReadBudget;
class Styles;

enum class CellKind : quint8 { Blank, Number, SharedString, InlineString, Boolean, Error, FormulaString, IsoDate, Raw };

// What a loaded cell held that its value alone does not give back.
struct CellSource
{
    QString type;          // the t attribute as it stood
    QString raw;           // the v text as it stood
    bool hasFormula = false;
    QXmlStreamAttributes formulaAttributes;
    QString formula;
    QXmlStreamAttributes extra; // attributes other than r, s and t
};

// Wall-clock date and time of a serial day number; invalid outside 0 .. 9999-12-31.
QDateTime serialToDateTime(double serial, bool date1904);

class SheetModel
{
public:
    SheetModel(Styles *styles, bool date1904);
    ~SheetModel();

    // Every element read takes one item of the workbook's budget.
    bool parse(const QByteArray &xml, const QStringList &sharedStrings, ReadBudget *budget, QString *error);
    std::unique_ptr<SheetModel> clone() const;
    // The sheet's part with our cells, columns and merges. A copy loses what points to
    // the source sheet's own related parts (drawings, printer settings) and its selection.
    bool serialize(const QByteArray &original, bool asCopy, QByteArray *out, QString *error) const;

    Cell *cellAt(int row, int column) const;
    CellRange dimension() const;
    QVector<CellLocation> valueCells(int *maxRow, int *maxCol) const;
    // A format with nothing set keeps the cell's own style.
    bool write(int row, int column, const QVariant &value, const Format &format, QString *error);
    bool mergeCells(const CellRange &range, const Format &format, QString *error);
    bool setRowHeight(int first, int last, double height, QString *error);
    bool setColumnWidth(int first, int last, double width, QString *error);

private:
    struct Row
    {
        QXmlStreamAttributes attributes; // all but r and spans
        std::map<int, std::unique_ptr<Cell>> cells;
    };
    struct Columns
    {
        int first = 0;
        int last = 0;
        QXmlStreamAttributes attributes; // all but min and max
    };

    // A cell read from a row, with the row its reference names (0 without one).
    struct ParsedCell
    {
        int row;
        int column;
        std::unique_ptr<Cell> cell;
    };
    using ParsedCells = std::vector<ParsedCell>;

    bool parseSheet(const QByteArray &xml, const QStringList &sharedStrings, bool allowFast, QString *error);
    bool parseSheetData(QXmlStreamReader &reader, const QStringList &sharedStrings, QString *error);
    bool parseRow(QXmlStreamReader &reader, const QStringList &sharedStrings, int *lastRow, QString *error);
    std::unique_ptr<Cell> parseCell(QXmlStreamReader &reader, const QStringList &sharedStrings, int *row,
                                    int *column, QString *error);
    // The number of a row read after `lastRow`, set there; false when it is none or outside the sheet.
    static bool rowNumberOf(const QString &r, int *lastRow, QString *error);
    bool storeRow(const QString &r, const QXmlStreamAttributes &attributes, ParsedCells &cells, int *lastRow,
                  QString *error);
    // What a cell's type, value and text make of it; false (with `error`) for a dangling shared string.
    bool interpretCell(Cell *cell, CellSource &source, bool needSource, const QString &v, bool hasV,
                       const QString &inlineText, bool hasInline, int style, const QStringList &sharedStrings, int row,
                       int column, QString *error) const;
    // The sheet data of the plain kind every writer produces, read straight from the bytes from
    // `begin` (just after its start tag); false when anything is not of that kind.
    bool parseSheetDataFast(const QByteArray &xml, int begin, const QByteArray &qualifiedName,
                            const QVector<QByteArray> &prefixes, const QStringList &sharedStrings, int *endTagBegin,
                            int *endTagEnd);
    // One reading of it; without `keep` only counted and checked, nothing kept.
    bool scanSheetData(const QByteArray &xml, int begin, const QByteArray &qualifiedName,
                       const QVector<QByteArray> &prefixes, const QStringList &sharedStrings, bool keep,
                       int *endTagBegin, int *endTagEnd);
    bool parseColumns(QXmlStreamReader &reader, QString *error);
    bool parseMerges(QXmlStreamReader &reader, QString *error);
    Cell *cellFor(int row, int column);
    void setStyle(Cell *cell, int style) const;

    void writeSheetData(QXmlStreamWriter &writer, const QString &prefix) const;
    // Shared formulas whose defining cell is still there; the others' cells keep their results only.
    QSet<QString> sharedFormulaMasters() const;
    // The cell as the bytes writeCell() makes of it; false (nothing added) for a cell it leaves to writeCell().
    bool appendCell(QByteArray &out, const QByteArray &prefix, int row, int column, const Cell &cell) const;
    void writeCell(QXmlStreamWriter &writer, const QString &prefix, int row, int column, const Cell &cell,
                   const QSet<QString> &masters) const;

    Styles *m_styles;
    bool m_date1904;
    std::map<int, Row> m_rows;
    QVector<Columns> m_columns;
    QVector<CellRange> m_merges;
    ReadBudget *m_budget = nullptr; // while parsing
    // Where the sheet data's content lies in the part it was read from, when it was read
    // straight from the bytes: writing skips it without tokenizing it again.
    int m_dataBegin = -1;
    int m_dataEnd = -1;
    int m_sourceSize = -1;
};

} // namespace QXlsx::detail
