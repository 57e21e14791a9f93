#include "xlsxsheetmodel_p.h"
#include "xlsxbudget_p.h"
#include "common/XmlText.h"
#include "xlsxcellreference_p.h"
#include "xlsxstyles_p.h"
#include "xlsxxml_p.h"

#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace QXlsx::detail {

namespace {

// Children of a worksheet in the order the schema gives them.
const QStringList &worksheetOrder()
{
    static const QStringList order = {
        QStringLiteral("sheetPr"), QStringLiteral("dimension"), QStringLiteral("sheetViews"),
        QStringLiteral("sheetFormatPr"), QStringLiteral("cols"), QStringLiteral("sheetData"),
        QStringLiteral("sheetCalcPr"), QStringLiteral("sheetProtection"), QStringLiteral("protectedRanges"),
        QStringLiteral("scenarios"), QStringLiteral("autoFilter"), QStringLiteral("sortState"),
        QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews"), QStringLiteral("mergeCells"),
        QStringLiteral("phoneticPr"), QStringLiteral("conditionalFormatting"), QStringLiteral("dataValidations"),
        QStringLiteral("hyperlinks"), QStringLiteral("printOptions"), QStringLiteral("pageMargins"),
        QStringLiteral("pageSetup"), QStringLiteral("headerFooter"), QStringLiteral("rowBreaks"),
        QStringLiteral("colBreaks"), QStringLiteral("customProperties"), QStringLiteral("cellWatches"),
        QStringLiteral("ignoredErrors"), QStringLiteral("smartTags"), QStringLiteral("drawing"),
        QStringLiteral("legacyDrawing"), QStringLiteral("legacyDrawingHF"), QStringLiteral("drawingHF"),
        QStringLiteral("picture"), QStringLiteral("oleObjects"), QStringLiteral("controls"),
        QStringLiteral("webPublishItems"), QStringLiteral("tableParts"), QStringLiteral("extLst")};
    return order;
}

// Elements of a sheet that live in the sheet's own related parts; a copy has none of them.
const QSet<QString> &relatedPartElements()
{
    static const QSet<QString> names = {QStringLiteral("drawing"),        QStringLiteral("legacyDrawing"),
                                        QStringLiteral("legacyDrawingHF"), QStringLiteral("drawingHF"),
                                        QStringLiteral("picture"),        QStringLiteral("oleObjects"),
                                        QStringLiteral("controls"),       QStringLiteral("tableParts")};
    return names;
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Excel keeps at most this many characters in a cell.
constexpr int MaxCellText = 32767;
// A format is spread over every cell of a merge; beyond this a merge is not a table.
constexpr qint64 MaxFormattedMergeCells = 1 << 20;

bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

SheetModel::SheetModel(Styles *styles, bool date1904)
    : m_styles(styles)
    , m_date1904(date1904)
{
}

SheetModel::~SheetModel() = default;

void SheetModel::setStyle(Cell *cell, int style) const
{
    cell->m_style = style;
    const auto kind = CellKind(cell->m_kind);
    cell->m_date1904 = m_date1904;
    if (kind == CellKind::IsoDate)
        cell->m_isDate = cell->m_value.toDateTime().isValid();
    else
        cell->m_isDate = kind == CellKind::Number && m_styles->isDateStyle(style)
            && serialToDateTime(cell->m_value.toDouble(), m_date1904).isValid();
}

bool SheetModel::parse(const QByteArray &xml, const QStringList &sharedStrings, ReadBudget *budget, QString *error)
{
    m_budget = budget;
    const bool ok = parseSheet(xml, sharedStrings, error);
    m_budget = nullptr;
    return ok;
}

bool SheetModel::parseSheet(const QByteArray &xml, const QStringList &sharedStrings, QString *error)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool sawRoot = false;
    while (nextToken(reader)) {
        if (reader.isEndElement()) {
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        if (depth == 0) {
            if (reader.name() != QLatin1String("worksheet")) {
                *error = QStringLiteral("not a worksheet");
                return false;
            }
            sawRoot = true;
            ++depth;
            continue;
        }
        bool ok = true;
        if (reader.name() == QLatin1String("sheetData"))
            ok = parseSheetData(reader, sharedStrings, error);
        else if (reader.name() == QLatin1String("cols"))
            ok = parseColumns(reader, error);
        else if (reader.name() == QLatin1String("mergeCells"))
            ok = parseMerges(reader, error);
        else
            reader.skipCurrentElement();
        if (!ok) {
            if (error->isEmpty())
                *error = parseError(reader);
            return false;
        }
    }
    if (reader.hasError()) {
        *error = parseError(reader);
        return false;
    }
    if (!sawRoot) {
        *error = QStringLiteral("not a worksheet");
        return false;
    }
    return true;
}

bool SheetModel::parseSheetData(QXmlStreamReader &reader, const QStringList &sharedStrings, QString *error)
{
    int lastRow = 0;
    while (nextToken(reader)) {
        if (reader.isEndElement())
            return true;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("row")) {
            if (!parseRow(reader, sharedStrings, &lastRow, error))
                return false;
        } else {
            reader.skipCurrentElement();
        }
    }
    return !reader.hasError();
}

bool SheetModel::parseRow(QXmlStreamReader &reader, const QStringList &sharedStrings, int *lastRow, QString *error)
{
    QXmlStreamAttributes attributes = reader.attributes();
    const QString r = attribute(attributes, QStringLiteral("r"));
    removeAttribute(attributes, QStringLiteral("r"));
    removeAttribute(attributes, QStringLiteral("spans"));

    std::vector<std::pair<int, std::unique_ptr<Cell>>> cells;
    int rowOfFirstCell = 0;
    int lastColumn = 0;
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() != QLatin1String("c")) {
            reader.skipCurrentElement();
            continue;
        }
        int cellRow = 0;
        int column = lastColumn + 1;
        std::unique_ptr<Cell> cell = parseCell(reader, sharedStrings, &cellRow, &column, error);
        if (!cell)
            return false;
        if (column > MaxColumns) {
            *error = QStringLiteral("a cell lies beyond the last column");
            return false;
        }
        if (!m_budget->takeItems()) {
            *error = m_budget->message();
            return false;
        }
        if (cells.empty())
            rowOfFirstCell = cellRow;
        lastColumn = column;
        cells.emplace_back(column, std::move(cell));
    }
    if (reader.hasError())
        return false;

    int rowNumber = *lastRow + 1;
    if (!r.isEmpty()) {
        bool ok = false;
        rowNumber = r.toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("row number \"%1\" is not a number").arg(r);
            return false;
        }
    } else if (rowOfFirstCell > 0) {
        rowNumber = rowOfFirstCell;
    }
    if (rowNumber < 1 || rowNumber > MaxRows) {
        *error = QStringLiteral("row %1 lies outside the sheet").arg(rowNumber);
        return false;
    }
    *lastRow = rowNumber;
    Row &row = m_rows[rowNumber];
    if (!attributes.isEmpty())
        row.attributes = attributes;
    for (auto &entry : cells)
        row.cells[entry.first] = std::move(entry.second);
    return true;
}

std::unique_ptr<Cell> SheetModel::parseCell(QXmlStreamReader &reader, const QStringList &sharedStrings, int *row,
                                            int *column, QString *error)
{
    std::unique_ptr<Cell> cell(new Cell);
    QSharedPointer<CellSource> source(new CellSource);
    bool needSource = false;
    int style = 0;
    QString reference;
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        const QStringRef name = a.qualifiedName();
        if (name == QLatin1String("r")) {
            reference = a.value().toString();
        } else if (name == QLatin1String("s")) {
            style = qMax(0, a.value().toInt());
        } else if (name == QLatin1String("t")) {
            source->type = a.value().toString();
        } else {
            source->extra.append(a);
            needSource = true;
        }
    }
    if (!reference.isEmpty() && !parseCellReference(reference, row, column)) {
        *error = QStringLiteral("\"%1\" is not a cell reference").arg(reference);
        return nullptr;
    }

    QString v;
    bool hasV = false;
    QString inlineText;
    bool hasInline = false;
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("v")) {
            v = velmor::readElementTextBounded(reader);
            hasV = true;
        } else if (reader.name() == QLatin1String("f")) {
            source->hasFormula = true;
            source->formulaAttributes = reader.attributes();
            source->formula = velmor::readElementTextBounded(reader);
            needSource = true;
        } else if (reader.name() == QLatin1String("is")) {
            inlineText = readStringItem(reader);
            hasInline = true;
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        return nullptr;

    const QString &t = source->type;
    CellKind kind = CellKind::Blank;
    if (t == QLatin1String("s")) {
        if (hasV) {
            bool ok = false;
            const int index = v.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= sharedStrings.size()) {
                *error = QStringLiteral("cell %1 refers to shared string %2, which does not exist")
                             .arg(cellReference(*row > 0 ? *row : 0, *column), v);
                return nullptr;
            }
            kind = CellKind::SharedString;
            cell->m_sharedString = index;
            cell->m_value = sharedStrings.at(index);
        }
    } else if (t == QLatin1String("inlineStr")) {
        if (hasInline || hasV) {
            kind = CellKind::InlineString;
            cell->m_value = hasInline ? inlineText : decodeEscapes(v);
        }
    } else if (t == QLatin1String("b")) {
        if (hasV) {
            kind = CellKind::Boolean;
            cell->m_value = v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true");
        }
    } else if (t == QLatin1String("e")) {
        if (hasV) {
            kind = CellKind::Error;
            cell->m_value = v;
        }
    } else if (t == QLatin1String("str")) {
        if (hasV) {
            kind = CellKind::FormulaString;
            cell->m_value = decodeEscapes(v);
        }
    } else if (t == QLatin1String("d")) {
        if (hasV) {
            kind = CellKind::IsoDate;
            QDateTime when = QDateTime::fromString(v.trimmed(), Qt::ISODateWithMs);
            if (!when.isValid())
                when = QDateTime(QDate::fromString(v.trimmed(), Qt::ISODate), QTime(0, 0), Qt::UTC);
            if (when.isValid()) {
                when.setTimeSpec(Qt::UTC);
                cell->m_value = when;
            } else {
                cell->m_value = v;
            }
            source->raw = v;
            needSource = true;
        }
    } else if (t.isEmpty() || t == QLatin1String("n")) {
        if (hasV && !v.trimmed().isEmpty()) {
            bool ok = false;
            const double number = v.trimmed().toDouble(&ok);
            if (ok) {
                kind = CellKind::Number;
                cell->m_value = number;
                needSource = needSource || t == QLatin1String("n");
            } else {
                kind = CellKind::Raw;
                cell->m_value = v;
                source->raw = v;
                needSource = true;
            }
        }
    } else if (hasV) {
        kind = CellKind::Raw;
        cell->m_value = v;
        source->raw = v;
        needSource = true;
    }
    if (kind == CellKind::Blank && !t.isEmpty())
        needSource = true;
    cell->m_kind = quint8(kind);
    if (needSource)
        cell->m_source = source;
    setStyle(cell.get(), style);
    return cell;
}

bool SheetModel::parseColumns(QXmlStreamReader &reader, QString *error)
{
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("col")) {
            Columns columns;
            columns.attributes = reader.attributes();
            columns.first = attribute(columns.attributes, QStringLiteral("min")).toInt();
            columns.last = attribute(columns.attributes, QStringLiteral("max")).toInt();
            removeAttribute(columns.attributes, QStringLiteral("min"));
            removeAttribute(columns.attributes, QStringLiteral("max"));
            if (columns.first < 1 || columns.last < columns.first || columns.last > MaxColumns) {
                *error = QStringLiteral("a column range lies outside the sheet");
                return false;
            }
            m_columns.append(columns);
        }
        reader.skipCurrentElement();
    }
    std::sort(m_columns.begin(), m_columns.end(),
              [](const Columns &a, const Columns &b) { return a.first < b.first; });
    return !reader.hasError();
}

bool SheetModel::parseMerges(QXmlStreamReader &reader, QString *error)
{
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("mergeCell")) {
            const CellRange range(reader.attributes().value(QLatin1String("ref")).toString());
            if (!range.isValid()) {
                *error = QStringLiteral("a merge has no valid range");
                return false;
            }
            m_merges.append(range);
        }
        reader.skipCurrentElement();
    }
    return !reader.hasError();
}

std::unique_ptr<SheetModel> SheetModel::clone() const
{
    std::unique_ptr<SheetModel> copy(new SheetModel(m_styles, m_date1904));
    for (const auto &entry : m_rows) {
        Row &row = copy->m_rows[entry.first];
        row.attributes = entry.second.attributes;
        for (const auto &c : entry.second.cells) {
            std::unique_ptr<Cell> cell(new Cell);
            const Cell &from = *c.second;
            cell->m_value = from.m_value;
            cell->m_source = from.m_source;
            cell->m_style = from.m_style;
            cell->m_sharedString = from.m_sharedString;
            cell->m_kind = from.m_kind;
            cell->m_isDate = from.m_isDate;
            cell->m_date1904 = from.m_date1904;
            row.cells.emplace(c.first, std::move(cell));
        }
    }
    copy->m_columns = m_columns;
    copy->m_merges = m_merges;
    return copy;
}

Cell *SheetModel::cellAt(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return nullptr;
    const auto c = r->second.cells.find(column);
    return c == r->second.cells.end() ? nullptr : c->second.get();
}

Cell *SheetModel::cellFor(int row, int column)
{
    std::unique_ptr<Cell> &slot = m_rows[row].cells[column];
    if (!slot)
        slot.reset(new Cell);
    return slot.get();
}

CellRange SheetModel::dimension() const
{
    int firstRow = 0, lastRow = 0, firstColumn = MaxColumns + 1, lastColumn = 0;
    for (const auto &entry : m_rows) {
        if (entry.second.cells.empty())
            continue;
        if (firstRow == 0)
            firstRow = entry.first;
        lastRow = entry.first;
        firstColumn = qMin(firstColumn, entry.second.cells.begin()->first);
        lastColumn = qMax(lastColumn, entry.second.cells.rbegin()->first);
    }
    if (firstRow == 0)
        return CellRange();
    return CellRange(firstRow, firstColumn, lastRow, lastColumn);
}

QVector<CellLocation> SheetModel::valueCells(int *maxRow, int *maxCol) const
{
    QVector<CellLocation> cells;
    int lastRow = 0, lastColumn = 0;
    for (const auto &row : m_rows) {
        for (const auto &c : row.second.cells) {
            cells.append({row.first, c.first, c.second.get()});
            lastRow = row.first;
            lastColumn = qMax(lastColumn, c.first);
        }
    }
    if (maxRow)
        *maxRow = lastRow;
    if (maxCol)
        *maxCol = lastColumn;
    return cells;
}

bool SheetModel::write(int row, int column, const QVariant &value, const Format &format, QString *error)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns) {
        *error = QStringLiteral("cell (%1, %2) lies outside the sheet").arg(row).arg(column);
        return false;
    }
    CellKind kind = CellKind::Blank;
    QVariant stored;
    const int type = value.userType();
    if (!value.isValid() || value.isNull()) {
        kind = CellKind::Blank;
    } else if (type == QMetaType::Bool) {
        kind = CellKind::Boolean;
        stored = value.toBool();
    } else if (isNumberType(type)) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            *error = QStringLiteral("cell %1: a workbook cannot hold %2").arg(cellReference(row, column)).arg(number);
            return false;
        }
        kind = CellKind::Number;
        stored = number;
    } else {
        // Text stays text, also when it starts with "=": values from outside are never formulas.
        const QString text = value.toString();
        if (text.size() > MaxCellText) {
            *error = QStringLiteral("cell %1: text of %2 characters is longer than a cell holds (%3)")
                         .arg(cellReference(row, column))
                         .arg(text.size())
                         .arg(MaxCellText);
            return false;
        }
        if (!text.isEmpty()) {
            kind = CellKind::InlineString;
            stored = text;
        }
    }
    const int style = format.isValid() ? m_styles->styleFor(format) : -1;
    Cell *cell = cellFor(row, column);
    cell->m_value = stored;
    cell->m_kind = quint8(kind);
    cell->m_sharedString = -1;
    cell->m_source.reset();
    setStyle(cell, style >= 0 ? style : cell->m_style);
    return true;
}

bool SheetModel::mergeCells(const CellRange &range, const Format &format, QString *error)
{
    if (!range.isValid() || (range.rowCount() == 1 && range.columnCount() == 1)) {
        *error = QStringLiteral("\"%1\" is not a range of two cells or more").arg(range.toString());
        return false;
    }
    for (const CellRange &m : qAsConst(m_merges)) {
        const bool apart = range.lastRow() < m.firstRow() || m.lastRow() < range.firstRow()
            || range.lastColumn() < m.firstColumn() || m.lastColumn() < range.firstColumn();
        if (!apart) {
            *error = QStringLiteral("%1 overlaps the merged cells %2").arg(range.toString(), m.toString());
            return false;
        }
    }
    if (format.isValid()) {
        if (qint64(range.rowCount()) * range.columnCount() > MaxFormattedMergeCells) {
            *error = QStringLiteral("%1 is too large to format cell by cell").arg(range.toString());
            return false;
        }
        const int style = m_styles->styleFor(format);
        for (int r = range.firstRow(); r <= range.lastRow(); ++r) {
            for (int c = range.firstColumn(); c <= range.lastColumn(); ++c)
                setStyle(cellFor(r, c), style);
        }
    }
    m_merges.append(range);
    return true;
}

bool SheetModel::setRowHeight(int first, int last, double height, QString *error)
{
    if (first < 1 || last < first || last > MaxRows || !(height >= 0 && height <= 409)) {
        *error = QStringLiteral("rows %1 to %2 cannot be %3 points high").arg(first).arg(last).arg(height);
        return false;
    }
    for (int r = first; r <= last; ++r) {
        Row &row = m_rows[r];
        setAttribute(row.attributes, QStringLiteral("ht"), numberText(height));
        setAttribute(row.attributes, QStringLiteral("customHeight"), QStringLiteral("1"));
    }
    return true;
}

bool SheetModel::setColumnWidth(int first, int last, double width, QString *error)
{
    if (first < 1 || last < first || last > MaxColumns || !(width >= 0 && width <= 255)) {
        *error = QStringLiteral("columns %1 to %2 cannot be %3 wide").arg(first).arg(last).arg(width);
        return false;
    }
    const auto widen = [&](QXmlStreamAttributes attributes) {
        setAttribute(attributes, QStringLiteral("width"), numberText(width));
        setAttribute(attributes, QStringLiteral("customWidth"), QStringLiteral("1"));
        return attributes;
    };
    QVector<Columns> result;
    int next = first; // first column of [first, last] not yet covered
    for (const Columns &c : qAsConst(m_columns)) {
        if (c.last < first || c.first > last) {
            result.append(c);
            continue;
        }
        if (c.first < first)
            result.append({c.first, first - 1, c.attributes});
        const int from = qMax(c.first, first);
        const int to = qMin(c.last, last);
        if (next < from)
            result.append({next, from - 1, widen({})});
        result.append({from, to, widen(c.attributes)});
        next = to + 1;
        if (c.last > last)
            result.append({last + 1, c.last, c.attributes});
    }
    if (next <= last)
        result.append({next, last, widen({})});
    std::sort(result.begin(), result.end(), [](const Columns &a, const Columns &b) { return a.first < b.first; });
    m_columns = result;
    return true;
}

QSet<QString> SheetModel::sharedFormulaMasters() const
{
    QSet<QString> masters;
    for (const auto &row : m_rows) {
        for (const auto &c : row.second.cells) {
            const CellSource *source = c.second->m_source.data();
            if (source && source->hasFormula && attribute(source->formulaAttributes, QStringLiteral("t")) == QLatin1String("shared")
                && !attribute(source->formulaAttributes, QStringLiteral("ref")).isEmpty())
                masters.insert(attribute(source->formulaAttributes, QStringLiteral("si")));
        }
    }
    return masters;
}

void SheetModel::writeCell(QXmlStreamWriter &w, const QString &prefix, int row, int column, const Cell &cell,
                           const QSet<QString> &masters) const
{
    const auto q = [&](const char *local) { return prefix + QLatin1String(local); };
    const CellSource *source = cell.m_source.data();
    const auto kind = CellKind(cell.m_kind);
    w.writeStartElement(q("c"));
    w.writeAttribute(QStringLiteral("r"), cellReference(row, column));
    if (cell.m_style != 0)
        w.writeAttribute(QStringLiteral("s"), QString::number(cell.m_style));
    QString t;
    QString v;
    switch (kind) {
    case CellKind::Blank:
        t = source ? source->type : QString();
        break;
    case CellKind::Number:
        t = source ? source->type : QString();
        v = numberText(cell.m_value.toDouble());
        break;
    case CellKind::SharedString:
        t = QStringLiteral("s");
        v = QString::number(cell.m_sharedString);
        break;
    case CellKind::InlineString:
        t = QStringLiteral("inlineStr");
        break;
    case CellKind::Boolean:
        t = QStringLiteral("b");
        v = cell.m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case CellKind::Error:
        t = QStringLiteral("e");
        v = cell.m_value.toString();
        break;
    case CellKind::FormulaString:
        t = QStringLiteral("str");
        v = encodeEscapes(cell.m_value.toString());
        break;
    case CellKind::IsoDate:
    case CellKind::Raw:
        t = source ? source->type : QString();
        v = source ? source->raw : cell.m_value.toString();
        break;
    }
    if (!t.isEmpty())
        w.writeAttribute(QStringLiteral("t"), t);
    if (source) {
        for (const QXmlStreamAttribute &a : source->extra)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        const bool orphan = attribute(source->formulaAttributes, QStringLiteral("t")) == QLatin1String("shared")
            && attribute(source->formulaAttributes, QStringLiteral("ref")).isEmpty()
            && !masters.contains(attribute(source->formulaAttributes, QStringLiteral("si")));
        if (source->hasFormula && !orphan) {
            w.writeStartElement(q("f"));
            for (const QXmlStreamAttribute &a : source->formulaAttributes)
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            w.writeCharacters(source->formula);
            w.writeEndElement();
        }
    }
    if (kind == CellKind::InlineString) {
        const QString text = encodeEscapes(cell.m_value.toString());
        w.writeStartElement(q("is"));
        w.writeStartElement(q("t"));
        if (text != text.trimmed() || text.contains(u'\n'))
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
    } else if (kind != CellKind::Blank) {
        w.writeTextElement(q("v"), v);
    }
    w.writeEndElement();
}

void SheetModel::writeSheetData(QXmlStreamWriter &w, const QString &prefix) const
{
    w.writeStartElement(prefix + QLatin1String("sheetData"));
    const QSet<QString> masters = sharedFormulaMasters();
    for (const auto &entry : m_rows) {
        const Row &row = entry.second;
        if (row.cells.empty() && row.attributes.isEmpty())
            continue;
        w.writeStartElement(prefix + QLatin1String("row"));
        w.writeAttribute(QStringLiteral("r"), QString::number(entry.first));
        for (const QXmlStreamAttribute &a : row.attributes)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        for (const auto &c : row.cells)
            writeCell(w, prefix, entry.first, c.first, *c.second, masters);
        w.writeEndElement();
    }
    w.writeEndElement();
}

bool SheetModel::serialize(const QByteArray &original, bool asCopy, QByteArray *out, QString *error) const
{
    PartRewriter rewriter(worksheetOrder());
    PartRewriter *rw = &rewriter;
    const auto prefix = [rw] { return rw->rootPrefix().isEmpty() ? QString() : rw->rootPrefix() + u':'; };
    // Readers that stream (openpyxl's read-only mode, pandas) stop at the recorded range.
    rewriter.own(QStringLiteral("dimension"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (!reader)
            return;
        QXmlStreamAttributes attributes = reader->attributes();
        reader->skipCurrentElement();
        const CellRange used = dimension();
        setAttribute(attributes, QStringLiteral("ref"), used.isValid() ? used.toString() : QStringLiteral("A1"));
        w.writeEmptyElement(rw->name(QStringLiteral("dimension")));
        for (const QXmlStreamAttribute &a : attributes)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    });
    rewriter.own(QStringLiteral("cols"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (reader)
            reader->skipCurrentElement();
        if (m_columns.isEmpty())
            return;
        w.writeStartElement(rw->name(QStringLiteral("cols")));
        for (const Columns &c : m_columns) {
            w.writeEmptyElement(rw->name(QStringLiteral("col")));
            w.writeAttribute(QStringLiteral("min"), QString::number(c.first));
            w.writeAttribute(QStringLiteral("max"), QString::number(c.last));
            for (const QXmlStreamAttribute &a : c.attributes)
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        }
        w.writeEndElement();
    });
    rewriter.own(QStringLiteral("sheetData"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (reader)
            reader->skipCurrentElement();
        writeSheetData(w, prefix());
    });
    rewriter.own(QStringLiteral("mergeCells"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (reader)
            reader->skipCurrentElement();
        if (m_merges.isEmpty())
            return;
        w.writeStartElement(rw->name(QStringLiteral("mergeCells")));
        w.writeAttribute(QStringLiteral("count"), QString::number(m_merges.size()));
        for (const CellRange &m : m_merges) {
            w.writeEmptyElement(rw->name(QStringLiteral("mergeCell")));
            w.writeAttribute(QStringLiteral("ref"), m.toString());
        }
        w.writeEndElement();
    });
    if (asCopy) {
        rewriter.setFilter([](const QXmlStreamReader &reader, QXmlStreamAttributes &attributes) {
            if (relatedPartElements().contains(reader.name().toString()))
                return false;
            if (reader.name() == QLatin1String("sheetView"))
                removeAttribute(attributes, QStringLiteral("tabSelected"));
            for (int i = attributes.size() - 1; i >= 0; --i) {
                if (!isRelationshipNamespace(attributes[i].namespaceUri()))
                    continue;
                if (reader.name() != QLatin1String("pageSetup"))
                    return false; // a hyperlink or object that lives in the source's relationships
                attributes.remove(i);
            }
            return true;
        });
    }
    if (!rewriter.rewrite(original, out, error))
        return false;
    return true;
}

} // namespace QXlsx::detail
