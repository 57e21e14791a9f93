/*
 * Reads a worksheet's XML into rows of cells, column ranges and merges, lets callers change them,
 * and writes them back into the part they came from. parse() runs parseSheet(), which tries the
 * byte scanner on the sheet data and falls back on the stream reader; both routes meet in
 * interpretCell(), setStyle() and storeRow(). Edits such as write() and mergeCells() change the
 * rows, columns and merges in memory. serialize() then needs the same original bytes again: it
 * puts the model's own elements in their places, and skips the old sheet data through the offsets
 * that parse() noted. The budget pointer is set only while parse() runs, so the parsing methods
 * cannot be called outside it.
 */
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

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // Compared with local names in the copy filter of serialize(), so a prefix on the element
    // makes no difference.
    static const QSet<QString> names = {QStringLiteral("drawing"),        QStringLiteral("legacyDrawing"),
                                        QStringLiteral("legacyDrawingHF"), QStringLiteral("drawingHF"),
                                        QStringLiteral("picture"),        QStringLiteral("oleObjects"),
                                        QStringLiteral("controls"),       QStringLiteral("tableParts")};
    return names;
}

// Gives the shortest digits that read back as the same double, so 0.1 is written as 0.1 and not
// with seventeen digits. The 'g' form turns to an exponent for large values: 1000000 becomes
// 1e+06.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Excel keeps at most this many characters in a cell.
constexpr int MaxCellText = 32767;
// A format is spread over every cell of a merge; beyond this a merge is not a table.
constexpr qint64 MaxFormattedMergeCells = 1 << 20;

// Tells write() which variants to store as a double. Bool is not listed because write() tests for
// it first; a type missing here, such as QDateTime, ends up stored as its text.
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

// The Styles pointer is kept as given and clone() passes the same one on, so the Styles object has
// to outlive the model and its copies. setStyle() uses it without a null test.
SheetModel::SheetModel(Styles *styles, bool date1904)
    : m_styles(styles)
    , m_date1904(date1904)
{
}

SheetModel::~SheetModel() = default;

// Sets the style and works out again whether the cell is a date, from its kind, value and style
// together. Call it after m_kind and m_value are in place. A number such as 45000 is a date only
// under a date style, and only if the serial converts to a valid date; an IsoDate cell goes by its
// value, whatever the style.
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

// Sheet data has two readers, on purpose. The byte scanner (PlainSheetData) reads only the
// plain form every spreadsheet program writes, several times faster than the stream reader,
// and notes where the data lies so that a rewrite copies it without tokenizing it again: the
// station reads a 20,000-part list at each import. Everything else (other encodings,
// entities, formulas, rich text, kept attributes) it answers "not plain" for, and the stream
// reader, which reads the whole grammar, takes over; a sheet that fails fails in the stream
// reader's words. Neither decides what a cell means: both hand their cells and rows to
// interpretCell() and storeRow(), and take the same budget.
bool SheetModel::parse(const QByteArray &xml, const QStringList &sharedStrings, ReadBudget *budget, QString *error)
{
    // Held for the length of this call; the scanner, the stream reader and interpretCell() all
    // charge or ask the budget through it with no null test.
    m_budget = budget;
    // A copy of the budget as it stood before the first reading. Without putting it back, a second
    // reading would pay for the same rows and cells twice.
    const ReadBudget before = *budget;
    bool ok = parseSheet(xml, sharedStrings, true, error);
    // Over budget is over budget however the sheet data was read: no second reading.
    if (!ok && m_dataBegin >= 0 && !budget->exceeded() && !budget->cellRefused()) {
        // The sheet data was read straight from the bytes, but the sheet fails elsewhere:
        // read it all again the plain way, so that the failure reads as it always has.
        *budget = before;
        // parseColumns() and parseMerges() append to what is there, so leftovers of the first
        // reading would appear twice. The offsets go back to -1 too, which tells serialize() that
        // the place of the sheet data is not known.
        m_rows.clear();
        m_columns.clear();
        m_merges.clear();
        m_dataBegin = m_dataEnd = m_sourceSize = -1;
        error->clear();
        ok = parseSheet(xml, sharedStrings, false, error);
    }
    // The budget belongs to the caller and may be gone once parse() returns.
    m_budget = nullptr;
    return ok;
}

namespace {

// Byte offset in UTF-8 `data` of a reader's character offset (UTF-16 units); -1 when the
// bytes do not get there.
int byteOffsetOf(const QByteArray &data, qint64 units)
{
    // Walks the UTF-8 sequences and counts the UTF-16 units they make. For "é<" and one unit the
    // answer is 2, since é takes two bytes but one unit.
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const int n = data.size();
    qint64 count = 0;
    int i = data.startsWith("\xef\xbb\xbf") ? 3 : 0; // the reader does not count a byte order mark
    while (i < n && count < units) {
        const uchar b = p[i];
        // The top bits of the first byte give the length of the sequence: 0 is one byte, 110 two,
        // 1110 three, 11110 four. A continuation byte in this place gives 0 and ends the walk with
        // -1.
        const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > n)
            return -1;
        // A character of four bytes lies beyond U+FFFF and is a surrogate pair in UTF-16, so it
        // counts as two units.
        count += length == 4 ? 2 : 1;
        i += length;
    }
    // The count can overshoot when the wanted offset falls between the halves of a surrogate pair;
    // no byte offset matches that, so the answer is -1.
    return count == units ? i : -1;
}

// True when `end` lies just after the start tag <qualifiedName ...> (not an empty one).
bool isAfterStartTag(const QByteArray &data, int end, const QByteArray &qualifiedName)
{
    // Checks that the converted offset really points where the scanner must start. For
    // "<sheetData>" and end 11 the tag opens at 0, the name fills bytes 1 to 9 and byte 10 is the
    // '>'. An empty tag has no content to scan and is turned down here.
    if (end < 2 || end > data.size() || data[end - 1] != '>' || data[end - 2] == '/')
        return false;
    // No '<' can stand inside a tag, not even in an attribute value.
    const int open = data.lastIndexOf('<', end - 1);
    // The size test comes first so that neither memcmp nor the look at the byte after the name
    // goes past the end of the tag.
    if (open < 0 || open + 1 + qualifiedName.size() >= end
        || memcmp(data.constData() + open + 1, qualifiedName.constData(), size_t(qualifiedName.size())) != 0)
        return false;
    // The byte after the name must end it, otherwise a longer name that begins the same way would
    // match.
    const char next = data[open + 1 + qualifiedName.size()];
    return next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r';
}

} // namespace

// Walks the children of the root and leaves each one to a method that reads up to and including
// its end tag, so depth only counts the root itself. On failure the error is set and the model may
// be partly filled; parse() decides whether to clear it and read again.
bool SheetModel::parseSheet(const QByteArray &xml, const QStringList &sharedStrings, bool allowFast, QString *error)
{
    auto owned = std::make_unique<PartReader>(xml); // not through the base: its destructor is not virtual
    QXmlStreamReader *reader = owned.get();
    QByteArray skeleton; // the part without its sheet data, once that was read from the bytes
    // The prefix "xml" is bound by XML itself and needs no declaration. The prefixes declared on
    // the root are added below, so that the scanner can refuse an attribute whose prefix nobody
    // declared.
    QVector<QByteArray> prefixes = {QByteArrayLiteral("xml")};
    int depth = 0;
    bool sawRoot = false;
    bool utf8 = true;
    bool sawSheetData = false;
    while (nextToken(*reader)) {
        if (reader->isEndElement()) {
            --depth;
            continue;
        }
        if (reader->tokenType() == QXmlStreamReader::StartDocument) {
            const QStringRef encoding = reader->documentEncoding();
            // XML without an encoding declaration is UTF-8 unless a byte order mark says
            // otherwise, so an empty name counts as UTF-8 here and the mark is tested separately
            // below.
            utf8 = encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!reader->isStartElement())
            continue;
        if (depth == 0) {
            if (reader->name() != QLatin1String("worksheet")) {
                *error = QStringLiteral("not a worksheet");
                return false;
            }
            for (const QXmlStreamNamespaceDeclaration &ns : reader->namespaceDeclarations())
                prefixes.append(ns.prefix().toUtf8());
            sawRoot = true;
            ++depth;
            continue;
        }
        bool ok = true;
        if (reader->name() == QLatin1String("sheetData")) {
            const QByteArray name = reader->qualifiedName().toUtf8();
            // UTF-16 can come without a declaration and then shows only by its byte order mark.
            // The scanner compares single bytes and cannot read it.
            const bool utf16 = xml.startsWith("\xfe\xff") || xml.startsWith("\xff\xfe");
            // Only the first: the rest of the part is then read from where that one ends.
            const int begin = allowFast && utf8 && !utf16 && !sawSheetData
                ? byteOffsetOf(xml, reader->characterOffset())
                : -1;
            // Set whichever way the element is read. A second sheetData goes to the stream reader,
            // because the search in the shortened part below stops at the first one.
            sawSheetData = true;
            int end = -1, endTagEnd = -1;
            bool fast = false;
            if (begin >= 0 && isAfterStartTag(xml, begin, name)) {
                // Declarations on the sheetData tag itself hold for its rows as well, so they join
                // those of the root.
                QVector<QByteArray> inScope = prefixes;
                for (const QXmlStreamNamespaceDeclaration &ns : reader->namespaceDeclarations())
                    inScope.append(ns.prefix().toUtf8());
                fast = parseSheetDataFast(xml, begin, name, inScope, sharedStrings, &end, &endTagEnd);
                // The scanner may have stored many rows before it met something it does not read.
                // The stream reader starts again at the first row, so these must go.
                if (!fast)
                    m_rows.clear();
                // Running out of budget is final: the stream reader would take at least as many
                // items for the same rows, so the message is given at once.
                if (m_budget->exceeded()) {
                    *error = m_budget->message();
                    return false;
                }
            }
            // end is where the end tag begins, so the shortened part still holds an empty
            // sheetData element, with its start tag and its end tag. The cols, mergeCells and
            // other elements after it are then read as usual.
            if (fast) {
                // Go on reading the rest from the part without the sheet data.
                skeleton = xml.left(begin) + xml.mid(end);
                // The old reader is destroyed by this assignment, so the plain pointer has to be
                // fetched again before its next use.
                owned = std::make_unique<PartReader>(skeleton);
                reader = owned.get();
                int d = 0;
                bool found = false;
                while (!found && nextToken(*reader)) {
                    if (reader->isStartElement()) {
                        ++d;
                        // Depth 2 is a direct child of the root. Elements that come before the
                        // sheet data are passed over without being handled, since the first reader
                        // has already dealt with them.
                        found = d == 2 && reader->name() == QLatin1String("sheetData");
                    } else if (reader->isEndElement()) {
                        --d;
                    }
                }
                // The element must close at once, as its content was cut out. Its end tag is
                // consumed here, so the outer loop goes on behind it and depth stays as it is.
                if (!found || !nextToken(*reader) || !reader->isEndElement()) {
                    // Cannot happen for the same bytes; the plain way gives the true answer.
                    *error = QStringLiteral("the sheet data cannot be read");
                    // A value of 0 or more is what parse() looks for before it reads the sheet
                    // again with the stream reader.
                    m_dataBegin = begin;
                    return false;
                }
                // The range from m_dataBegin to m_dataEnd covers the content between the two
                // sheetData tags but not the tags. The size of the part is noted beside it, so
                // that serialize() can tell whether it is handed a part of the same length.
                m_dataBegin = begin;
                m_dataEnd = end;
                m_sourceSize = xml.size();
            } else {
                ok = parseSheetData(*reader, sharedStrings, error);
            }
        } else if (reader->name() == QLatin1String("cols")) {
            ok = parseColumns(*reader, error);
        } else if (reader->name() == QLatin1String("mergeCells")) {
            ok = parseMerges(*reader, error);
        } else {
            reader->skipCurrentElement();
        }
        // The parsing methods leave the error empty when the XML itself is broken; the reader's
        // own message then takes its place.
        if (!ok) {
            if (error->isEmpty())
                *error = parseError(*reader);
            return false;
        }
    }
    if (reader->hasError()) {
        *error = parseError(*reader);
        return false;
    }
    if (!sawRoot) {
        *error = QStringLiteral("not a worksheet");
        return false;
    }
    return true;
}

namespace {

bool sameName(const char *name, int size, const QByteArray &expected)
{
    return size == expected.size() && memcmp(name, expected.constData(), size_t(size)) == 0;
}

// A reader of the plain sheet data spreadsheet writers produce: rows of cells with r, s
// and t, each with a <v> of ASCII text, no entities, comments or line-end carriage returns.
// It says "not plain" (false) for anything else, and the reader of the full grammar takes over.
class PlainSheetData
{
public:
    // The pointers lead into the scanned bytes and nothing is copied, so an Attribute is of use
    // only while the XML array lives and its slot has not been filled again. For "r:id" nameSize
    // is 4 and localAt is 2; without a prefix localAt is 0.
    struct Attribute
    {
        const char *name;
        int nameSize;
        int localAt; // where the local name starts after a prefix
        const char *value;
        int valueSize;
    };

    PlainSheetData(const char *p, const char *end)
        : m_p(p)
        , m_end(end)
    {
    }

    const char *position() const { return m_p; }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r'))
            ++m_p;
    }

    // At '<': true and the tag's qualified name for a start tag; the reader stays on the name's end.
    bool startTag(const char **name, int *size)
    {
        if (m_p >= m_end || *m_p != '<')
            return false;
        ++m_p;
        // Names are read as ASCII. A byte where readName() stops, such as the first of a non-ASCII
        // letter, is none of the characters allowed here, and the tag counts as not plain.
        return readName(name, size, nullptr) && m_p < m_end
            && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r' || *m_p == '>' || *m_p == '/');
    }

    // "</name>" at the current place.
    bool endTag(const QByteArray &name)
    {
        // The 3 stands for the two characters "</" and the closing '>', so "</c>" needs four
        // bytes.
        if (m_end - m_p < name.size() + 3 || m_p[0] != '<' || m_p[1] != '/'
            || memcmp(m_p + 2, name.constData(), size_t(name.size())) != 0)
            return false;
        m_p += 2 + name.size();
        skipSpace();
        // After the name only white space may come before '>'. This is what keeps "</row>" from
        // passing as the end of an element called "r". The position has moved by then, which does
        // no harm because a false answer ends the scan.
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }

    bool isEndTag() const { return m_end - m_p >= 2 && m_p[0] == '<' && m_p[1] == '/'; }

    enum Next { Child, End, NotPlain };
    // Past white space: the end tag of `parent`, or the start tag of a `child` with its attributes.
    Next next(const QByteArray &parent, const QByteArray &child, Attribute *list, int capacity, int *count,
              bool *empty)
    {
        // Text, a comment or another element in place of the expected child gives NotPlain. That
        // is how a formula or an inline string in a cell is handed over to the stream reader,
        // since the scanner asks for <v> alone.
        skipSpace();
        if (isEndTag())
            return endTag(parent) ? End : NotPlain;
        const char *name;
        int size;
        // The order matters: startTag() fills in the name that sameName() compares, and
        // attributes() goes on from the end of that name to behind the '>'.
        if (!startTag(&name, &size) || !sameName(name, size, child) || !attributes(list, capacity, count, empty))
            return NotPlain;
        return Child;
    }

    // The attributes of the tag just opened, up to its '>' or "/>".
    bool attributes(Attribute *list, int capacity, int *count, bool *empty)
    {
        *count = 0;
        for (;;) {
            // Remembers the place before the white space. In a="1"b="2" the position has not moved
            // when b is reached, and the tag is refused. The same test below refuses an attribute
            // when the list is full.
            const char *before = m_p;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                *empty = false;
                return true;
            }
            if (*m_p == '/') {
                if (m_end - m_p < 2 || m_p[1] != '>')
                    return false;
                m_p += 2;
                *empty = true;
                return true;
            }
            if (before == m_p || *count == capacity)
                return false; // attributes are set apart by white space
            Attribute &a = list[(*count)++];
            if (!readName(&a.name, &a.nameSize, &a.localAt))
                return false;
            skipSpace();
            if (m_p >= m_end || *m_p != '=')
                return false;
            ++m_p;
            skipSpace();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            // Either quote may open a value, and the value runs to the next quote of the same
            // sort; the other sort may stand inside it.
            const char quote = *m_p++;
            a.value = m_p;
            while (m_p < m_end && *m_p != quote) {
                const uchar c = uchar(*m_p);
                // Entities, line ends (normalized by a parser) and non-ASCII are not plain.
                if (c < 0x20 || c >= 0x7f || c == '<' || c == '&')
                    return false;
                ++m_p;
            }
            if (m_p >= m_end)
                return false;
            a.valueSize = int(m_p - a.value);
            ++m_p;
            // Compares the local names without their prefixes. Two different attributes such as
            // a:x and b:x are therefore refused as well, which costs no more than a reading by the
            // stream reader.
            for (int i = 0; i + 1 < *count; ++i) {
                const Attribute &b = list[i];
                if (b.nameSize - b.localAt == a.nameSize - a.localAt
                    && memcmp(b.name + b.localAt, a.name + a.localAt, size_t(a.nameSize - a.localAt)) == 0)
                    return false; // the same attribute twice is an error for the full reader
            }
        }
    }

    // Text up to the next '<'.
    bool text(const char **begin, int *size)
    {
        *begin = m_p;
        while (m_p < m_end && *m_p != '<') {
            const uchar c = uchar(*m_p);
            // A parser turns a carriage return into a line feed, and "]]>" may not stand in text,
            // so both '\r' and '>' are left to the full reader. Tabs and line feeds pass through a
            // parser unchanged and are allowed.
            if (c >= 0x7f || c == '&' || c == '>' || c == '\r' || (c < 0x20 && c != '\n' && c != '\t'))
                return false;
            ++m_p;
        }
        *size = int(m_p - *begin);
        // Text that runs to the end of the bytes has no end tag and is not plain.
        return m_p < m_end;
    }

private:
    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    // Takes a name with at most one colon, which must be followed by the start of another name. In
    // "x:row" the colon is at 1 and the local name starts at 2; in "row" colon stays -1, which
    // makes localAt 0.
    bool readName(const char **name, int *size, int *localAt)
    {
        const char *begin = m_p;
        int colon = -1;
        if (m_p >= m_end || !isNameStart(*m_p))
            return false;
        ++m_p;
        while (m_p < m_end && (isNameChar(*m_p) || (*m_p == ':' && colon < 0))) {
            if (*m_p == ':') {
                colon = int(m_p - begin);
                if (m_p + 1 >= m_end || !isNameStart(m_p[1]))
                    return false;
            }
            ++m_p;
        }
        *name = begin;
        *size = int(m_p - begin);
        if (localAt)
            *localAt = colon + 1;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

// Requires a name without prefix: x:r is another attribute than r and must not be taken for the
// reference.
bool isName(const PlainSheetData::Attribute &a, const char *name)
{
    const int n = int(strlen(name));
    return a.localAt == 0 && a.nameSize == n && memcmp(a.name, name, size_t(n)) == 0;
}

// ASCII text as the QString the full reader gives; `buffer` holds it and must outlive it.
QString rawText(const char *text, int size, QChar *buffer)
{
    // The string made below points at the buffer, so the next call with the same buffer changes
    // its text. The callers take a number or a reference out of it at once and do not store it.
    for (int i = 0; i < size; ++i)
        buffer[i] = QLatin1Char(text[i]);
    return QString::fromRawData(buffer, size);
}

bool isDigits(const char *text, int size)
{
    // Nine digits at most, as 999999999 still fits an int while ten digits may not. digitsValue()
    // relies on this test having passed.
    if (size < 1 || size > 9)
        return false;
    for (int i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Reads "12" as 0 * 10 + 1 = 1 and then 1 * 10 + 2 = 12. It tests neither the characters nor the
// range.
int digitsValue(const char *text, int size)
{
    int value = 0;
    for (int i = 0; i < size; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

// The size of the rest of the part gives the upper bound: with 1,000,000 bytes left there can be
// no more than 500,000 items, and if the budget has room for those the counting pass is left out.
// That pass charges nothing when it succeeds. On false the caller asks the budget whether it ran
// out or whether the data was merely not plain.
bool SheetModel::parseSheetDataFast(const QByteArray &xml, int begin, const QByteArray &qualifiedName,
                                    const QVector<QByteArray> &prefixes, const QStringList &sharedStrings,
                                    int *endTagBegin, int *endTagEnd)
{
    // Every record takes two bytes at least (a blank cell "<c/>" four, an attribute ' a=""'
    // five for its two items). Sheet data that could hold more than the budget has left is
    // counted first without keeping anything: millions of blank cells or empty rows in a
    // small file are refused before they are allocated, not after.
    if (!m_budget->hasItems((xml.size() - begin) / 2)
        && !scanSheetData(xml, begin, qualifiedName, prefixes, sharedStrings, false, endTagBegin, endTagEnd))
        return false;
    return scanSheetData(xml, begin, qualifiedName, prefixes, sharedStrings, true, endTagBegin, endTagEnd);
}

// Reads the rows with three nested loops, for row, cell and value, and returns false as soon as
// something is not plain. With keep off it makes the same tests and the same count but stores no
// rows. With keep on it stores rows as it goes, so the caller must clear them after a false.
bool SheetModel::scanSheetData(const QByteArray &xml, int begin, const QByteArray &qualifiedName,
                               const QVector<QByteArray> &prefixes, const QStringList &sharedStrings, bool keep,
                               int *endTagBegin, int *endTagEnd)
{
    // Rows, cells and values must carry the same prefix as the sheetData tag. For "x:sheetData"
    // the colon is at 1 and the prefix "x:", which gives "x:row"; without a colon indexOf gives -1
    // and the prefix is empty.
    const int colon = qualifiedName.indexOf(':');
    const QByteArray prefix = qualifiedName.left(colon + 1);
    const QByteArray rowName = prefix + "row";
    const QByteArray cellName = prefix + "c";
    const QByteArray valueName = prefix + "v";
    // Refuses an attribute whose prefix was not declared, which is an error for a namespace-aware
    // reader, and one that declares a namespace, which would change what is in scope for the
    // elements inside.
    const auto declared = [&](const PlainSheetData::Attribute &a) {
        if (a.localAt == 0)
            return !(a.nameSize == 5 && memcmp(a.name, "xmlns", 5) == 0);
        const QByteArray p = QByteArray::fromRawData(a.name, a.localAt - 1);
        return p != "xmlns" && prefixes.contains(p);
    };

    PlainSheetData in(xml.constData() + begin, xml.constData() + xml.size());
    // One list serves the row, cell and value tags in turn. What is needed of a row is copied out
    // before its first cell is read.
    PlainSheetData::Attribute attributes[16];
    // Must hold the longest text passed to rawText() below: 32 characters for a reference, 64 for
    // a value.
    QChar buffer[64];
    qint64 items = 0;
    int lastRow = 0;
    ParsedCells cells;
    for (;;) {
        in.skipSpace();
        // Taken after the white space, so for the last pass this is the '<' of the end tag, and
        // the space before that tag counts as part of the sheet data.
        const int at = int(in.position() - xml.constData());
        int count;
        bool empty;
        const auto next = in.next(qualifiedName, rowName, attributes, 16, &count, &empty);
        if (next == PlainSheetData::NotPlain)
            return false;
        if (next == PlainSheetData::End) {
            *endTagBegin = at;
            *endTagEnd = int(in.position() - xml.constData());
            break;
        }
        QString r;
        QXmlStreamAttributes kept;
        int keptCount = 0;
        for (int i = 0; i < count; ++i) {
            const PlainSheetData::Attribute &a = attributes[i];
            if (!declared(a))
                return false;
            // The spans attribute is dropped: it tells which columns the row's cells take up and
            // would no longer fit after cells are added. The other attributes are counted in both
            // passes but copied only when the row is kept.
            if (isName(a, "r")) {
                r = QString::fromLatin1(a.value, a.valueSize);
            } else if (!isName(a, "spans")) {
                ++keptCount;
                if (keep)
                    kept.append(QString::fromLatin1(a.name, a.nameSize), QString::fromLatin1(a.value, a.valueSize));
            }
        }
        // The row is kept even without cells, with the attributes it carries.
        items += ReadBudget::recordItems(keptCount);
        // The items are compared as a running total, since nothing has been charged to the budget
        // for them yet.
        if (!m_budget->hasItems(items)) {
            m_budget->takeItems(items); // spent: the full reader would only spend it again
            return false;
        }
        cells.clear();
        int lastColumn = 0;
        while (!empty) {
            bool emptyCell;
            const auto cellNext = in.next(rowName, cellName, attributes, 16, &count, &emptyCell);
            if (cellNext == PlainSheetData::NotPlain)
                return false;
            if (cellNext == PlainSheetData::End)
                break;
            const PlainSheetData::Attribute *reference = nullptr, *style = nullptr, *type = nullptr;
            for (int i = 0; i < count; ++i) {
                const PlainSheetData::Attribute &a = attributes[i];
                if (isName(a, "r"))
                    reference = &a;
                else if (isName(a, "s"))
                    style = &a;
                else if (isName(a, "t"))
                    type = &a;
                else
                    return false; // kept with the cell: the full reader keeps its source
            }
            const char *v = nullptr;
            int vSize = 0;
            bool hasV = false;
            while (!emptyCell) {
                bool emptyValue;
                const auto valueNext = in.next(cellName, valueName, attributes, 16, &count, &emptyValue);
                // The reference, style and type pointers lead into the same attribute list. A <v>
                // with an attribute of its own would overwrite them, so it ends the scan.
                if (valueNext == PlainSheetData::NotPlain || (valueNext == PlainSheetData::Child && count > 0))
                    return false;
                if (valueNext == PlainSheetData::End)
                    break;
                // When a cell has several <v> elements the last one counts, as in parseCell(). An
                // empty one leaves v null and vSize 0 but still sets hasV.
                hasV = true;
                v = nullptr;
                vSize = 0;
                if (!emptyValue && (!in.text(&v, &vSize) || !in.endTag(valueName)))
                    return false;
            }

            // A row of 0 means that the cell names no row and belongs to the one around it.
            // Without a reference the column follows the cell before: after one in column 2 comes
            // column 3. parseCellReference() replaces both.
            int cellRow = 0;
            int column = lastColumn + 1;
            if (reference && reference->valueSize > 0
                && (reference->valueSize > 32
                    || !parseCellReference(rawText(reference->value, reference->valueSize, buffer), &cellRow, &column)))
                return false;
            // Left to the stream reader, which refuses the sheet with a message.
            if (column > MaxColumns)
                return false;
            int styleIndex = 0;
            if (style) {
                // Longer or odd texts take the slower way, which has the same outcome as in
                // parseCell(): what is not an int becomes style 0, and so does a negative number.
                styleIndex = isDigits(style->value, style->valueSize)
                    ? digitsValue(style->value, style->valueSize)
                    : qMax(0, QString::fromLatin1(style->value, style->valueSize).toInt());
            }
            Cell scratch; // what a counting reading makes and drops
            std::unique_ptr<Cell> owned(keep ? new Cell : nullptr);
            Cell *cell = keep ? owned.get() : &scratch;
            // Numbers and shared strings, nearly every cell, are made here; the rest as the full reader makes them.
            bool done = false;
            // The limit is the size of buffer. Longer values go through interpretCell(), which
            // gets a string of its own.
            if (hasV && vSize <= 64) {
                const QString text = rawText(v, vSize, buffer).trimmed();
                if (!type && !text.isEmpty()) {
                    bool ok = false;
                    const double number = text.toDouble(&ok);
                    if (ok) {
                        cell->m_value = number;
                        cell->m_kind = quint8(CellKind::Number);
                        done = true;
                    }
                } else if (type && type->valueSize == 1 && type->value[0] == 's') {
                    bool ok = false;
                    const int index = text.toInt(&ok);
                    // Returning false here makes the stream reader meet the same cell and report
                    // it with its place in the sheet.
                    if (!ok || index < 0 || index >= sharedStrings.size())
                        return false;
                    cell->m_value = sharedStrings.at(index);
                    cell->m_sharedString = index;
                    cell->m_kind = quint8(CellKind::SharedString);
                    done = true;
                }
            } else if (!hasV && !type) {
                done = true; // blank
            }
            if (done) {
                setStyle(cell, styleIndex);
            } else {
                // Reached by booleans, errors, formula results, dates, an explicit type "n",
                // unknown types and empty or long values. The message of interpretCell() is
                // dropped, because after a false the sheet data is read again by the stream
                // reader.
                CellSource source;
                if (type)
                    source.type = QString::fromLatin1(type->value, type->valueSize);
                QString error;
                // An empty <v> reads as a null text, as the full reader gives it.
                if (!interpretCell(cell, source, false, vSize > 0 ? QString::fromLatin1(v, vSize) : QString(), hasV,
                                   QString(), false, styleIndex, sharedStrings, cellRow, column, &error))
                    return false;
            }
            // A plain cell has no kept attributes and counts as one item.
            if (!m_budget->hasItems(++items)) {
                m_budget->takeItems(items);
                return false;
            }
            lastColumn = column;
            if (keep)
                cells.push_back({cellRow, column, std::move(owned)});
        }
        QString error;
        // The counting pass checks and advances the row number as well, so a bad one is found
        // before anything is stored.
        if (keep ? !storeRow(r, kept, cells, &lastRow, &error) : !rowNumberOf(r, &lastRow, &error))
            return false;
    }
    // Charged in one sum at the end. A scan that stops at something not plain has thus charged
    // nothing for its rows, and the stream reader does not pay for them twice.
    if (keep)
        m_budget->takeItems(items);
    return true;
}

// Children are read to their own end tags, so the first end tag seen here is that of the sheet
// data. If the tokens run out before it, the answer depends on the reader's error, and the error
// text stays empty for parseSheet() to fill in.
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

// Collects the cells of one row and hands them to storeRow() together, once the row has been read
// without a fault. The row number itself is worked out there.
bool SheetModel::parseRow(QXmlStreamReader &reader, const QStringList &sharedStrings, int *lastRow, QString *error)
{
    // Read through a const copy: iterating the reader's attributes directly detaches them.
    const QXmlStreamAttributes all = reader.attributes();
    QString r;
    QXmlStreamAttributes attributes;
    for (const QXmlStreamAttribute &a : all) {
        const QStringRef name = a.qualifiedName();
        if (name == QLatin1String("r"))
            r = a.value().toString();
        else if (name != QLatin1String("spans"))
            attributes.append(name.toString(), a.value().toString());
    }

    // The row and its kept attributes are charged before its cells are read.
    if (!m_budget->takeRecord(attributes.size())) {
        *error = m_budget->message();
        return false;
    }
    ParsedCells cells;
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
        // Both values go in as defaults and come back changed if the cell has a reference: row 0
        // for the row around it, and the column after the last one.
        int cellRow = 0;
        int column = lastColumn + 1;
        std::unique_ptr<Cell> cell = parseCell(reader, sharedStrings, &cellRow, &column, error);
        if (!cell)
            return false;
        if (column > MaxColumns) {
            *error = QStringLiteral("a cell lies beyond the last column");
            return false;
        }
        // Attributes kept with the cell and those of its formula take memory too, so they count
        // along with the cell.
        const int extra = cell->m_source ? cell->m_source->extra.size() + cell->m_source->formulaAttributes.size() : 0;
        if (!m_budget->takeRecord(extra)) {
            *error = m_budget->message();
            return false;
        }
        // A cell without a reference continues from here: after one at E5 it lands in column 6.
        lastColumn = column;
        cells.push_back({cellRow, column, std::move(cell)});
    }
    if (reader.hasError())
        return false;
    return storeRow(r, attributes, cells, lastRow, error);
}

// A row without r follows the row before it, whatever rows its cells name, as spreadsheet
// programs read it; a cell with r lies where its reference says.
bool SheetModel::rowNumberOf(const QString &r, int *lastRow, QString *error)
{
    // After row 4 a row without r becomes 5; one with r="10" becomes 10, and the next without r
    // then 11. lastRow is changed only when the number passes the test, so a refused row leaves it
    // alone.
    int rowNumber = *lastRow + 1;
    if (!r.isEmpty()) {
        bool ok = false;
        rowNumber = r.toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("row number \"%1\" is not a number").arg(r);
            return false;
        }
    }
    if (rowNumber < 1 || rowNumber > MaxRows) {
        *error = QStringLiteral("row %1 lies outside the sheet").arg(rowNumber);
        return false;
    }
    *lastRow = rowNumber;
    return true;
}

bool SheetModel::storeRow(const QString &r, const QXmlStreamAttributes &attributes, ParsedCells &cells,
                          int *lastRow, QString *error)
{
    if (!rowNumberOf(r, lastRow, error))
        return false;
    // The reference is held while rows for other cells may be added below. This needs a container
    // that does not move its elements when it grows.
    Row &row = m_rows[*lastRow];
    // A row number that occurs twice adds to the same row: its cells are joined, and a second tag
    // without attributes leaves those of the first in place.
    if (!attributes.isEmpty())
        row.attributes = attributes;
    // A cell in row 3 with the reference B5 is stored in row 5. A later cell at the same place
    // replaces the earlier one. The cells are moved out, so the list holds null pointers
    // afterwards.
    for (auto &entry : cells)
        (entry.row > 0 && entry.row != *lastRow ? m_rows[entry.row] : row).cells[entry.column] = std::move(entry.cell);
    return true;
}

// Returns null on failure. The error is set for a bad reference or value, but left empty when the
// reader itself failed, so that parseSheet() takes the reader's message.
std::unique_ptr<Cell> SheetModel::parseCell(QXmlStreamReader &reader, const QStringList &sharedStrings, int *row,
                                            int *column, QString *error)
{
    std::unique_ptr<Cell> cell(new Cell);
    // Most cells need no source; it is allocated only for those that do.
    CellSource source;
    bool needSource = false;
    int style = 0;
    QStringRef reference;
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        const QStringRef name = a.qualifiedName();
        if (name == QLatin1String("r")) {
            reference = a.value();
        } else if (name == QLatin1String("s")) {
            style = qMax(0, a.value().toInt());
        } else if (name == QLatin1String("t")) {
            source.type = a.value().toString();
        } else {
            // Attributes this model does not interpret are kept in their order, and writeCell()
            // puts them back.
            source.extra.append(name.toString(), a.value().toString());
            needSource = true;
        }
    }
    if (!reference.isEmpty() && !parseCellReference(reference, row, column)) {
        *error = QStringLiteral("\"%1\" is not a cell reference").arg(reference.toString());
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
            source.hasFormula = true;
            // Taken before the text is read, because reading on moves the reader away from the
            // start tag and its attributes.
            source.formulaAttributes = ownedAttributes(reader.attributes());
            source.formula = velmor::readElementTextBounded(reader);
            needSource = true;
            if (source.formula.size() > ReadBudget::MaxCellCharacters) {
                // The refusal is raised on the reader and not put into the error text.
                // parseSheet() finds that text empty and asks the reader for it.
                reader.raiseError(m_budget->refuseCell());
                return nullptr;
            }
        } else if (reader.name() == QLatin1String("is")) {
            inlineText = readStringItem(reader, m_budget);
            hasInline = true;
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        return nullptr;
    if (!interpretCell(cell.get(), source, needSource, v, hasV, inlineText, hasInline, style, sharedStrings, *row,
                       *column, error))
        return nullptr;
    return cell;
}

// Turns the type and text of a cell into a kind and a value, for the scanner and the stream reader
// alike. A CellSource is attached only if something must be written back that kind and value do
// not hold, such as a formula, kept attributes or the raw text. A cell without a value stays
// blank. The source passed in may be moved from and should not be used after the call.
bool SheetModel::interpretCell(Cell *cell, CellSource &source, bool needSource, const QString &v, bool hasV,
                               const QString &inlineText, bool hasInline, int style, const QStringList &sharedStrings,
                               int row, int column, QString *error) const
{
    if (v.size() > ReadBudget::MaxCellCharacters) {
        *error = m_budget->refuseCell();
        return false;
    }
    // A reference into source, so it may be read only up to the point where source is moved into
    // the cell.
    const QString &t = source.type;
    CellKind kind = CellKind::Blank;
    if (t == QLatin1String("s")) {
        if (hasV) {
            bool ok = false;
            const int index = v.trimmed().toInt(&ok);
            // For the message below, row is 0 when the cell had no reference of its own.
            if (!ok || index < 0 || index >= sharedStrings.size()) {
                *error = QStringLiteral("cell %1 refers to shared string %2, which does not exist")
                             .arg(cellReference(row > 0 ? row : 0, column), v);
                return false;
            }
            kind = CellKind::SharedString;
            // The index is kept beside the text so that an unchanged cell goes back to the file as
            // the same shared string.
            cell->m_sharedString = index;
            cell->m_value = sharedStrings.at(index);
        }
    } else if (t == QLatin1String("inlineStr")) {
        if (hasInline || hasV) {
            kind = CellKind::InlineString;
            // An <is> element wins over a <v>. Either way the cell is written back with an <is>.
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
            // A second try for text that holds a date alone, which becomes midnight of that day.
            if (!when.isValid())
                when = QDateTime(QDate::fromString(v.trimmed(), Qt::ISODate), QTime(0, 0), Qt::UTC);
            if (when.isValid()) {
                // Changes the label and not the clock reading: 08:30 read as local time becomes
                // 08:30 UTC, so the value does not depend on the time zone of the machine.
                when.setTimeSpec(Qt::UTC);
                cell->m_value = when;
            } else {
                // Text that is no date stays as a string under the same kind; setStyle() then
                // finds no valid date in it.
                cell->m_value = v;
            }
            // The text as it stood in the file is what gets written back, so its precision and
            // form survive the reading.
            source.raw = v;
            needSource = true;
        }
    } else if (t.isEmpty() || t == QLatin1String("n")) {
        // A <v> with nothing but white space leaves the cell blank.
        if (hasV && !v.trimmed().isEmpty()) {
            bool ok = false;
            const double number = v.trimmed().toDouble(&ok);
            if (ok) {
                kind = CellKind::Number;
                cell->m_value = number;
                // The type "n" is the default and adds nothing to the value. It is kept so that it
                // is written again where the file had it.
                needSource = needSource || t == QLatin1String("n");
            } else {
                // Text that is not a number is kept as it is and written back unchanged, and does
                // not make the sheet fail.
                kind = CellKind::Raw;
                cell->m_value = v;
                source.raw = v;
                needSource = true;
            }
        }
    } else if (hasV) {
        kind = CellKind::Raw;
        cell->m_value = v;
        source.raw = v;
        needSource = true;
    }
    // A cell such as <c t="s"/> has a type but no value. The source keeps the type, which would
    // otherwise be lost on writing.
    if (kind == CellKind::Blank && !t.isEmpty())
        needSource = true;
    cell->m_kind = quint8(kind);
    // Held through a shared pointer, so that clone() can share it between copies of the cell.
    if (needSource)
        cell->m_source = QSharedPointer<CellSource>::create(std::move(source));
    // Comes last because the date test reads the kind and value set above.
    setStyle(cell, style);
    return true;
}

bool SheetModel::parseColumns(QXmlStreamReader &reader, QString *error)
{
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("col")) {
            // Counted before anything is copied; min and max are read in place.
            const QXmlStreamAttributes all = reader.attributes(); // const: iterating the reader's copy detaches it
            if (!m_budget->takeRecord(all.size())) {
                *error = m_budget->message();
                return false;
            }
            Columns columns;
            columns.attributes.reserve(all.size());
            bool sawMin = false, sawMax = false;
            for (const QXmlStreamAttribute &a : all) {
                const QStringRef name = a.qualifiedName();
                if (name == QLatin1String("min") && !sawMin) {
                    // Text that is no number gives 0, which the range test below refuses for first
                    // and for last alike.
                    columns.first = a.value().toInt();
                    sawMin = true;
                } else if (name == QLatin1String("max") && !sawMax) {
                    columns.last = a.value().toInt();
                    sawMax = true;
                } else if (name != QLatin1String("min") && name != QLatin1String("max")) {
                    columns.attributes.append(name.toString(), a.value().toString());
                }
            }
            if (columns.first < 1 || columns.last < columns.first || columns.last > MaxColumns) {
                *error = QStringLiteral("a column range lies outside the sheet");
                return false;
            }
            m_columns.append(columns);
        }
        reader.skipCurrentElement();
    }
    // setColumnWidth() walks the ranges from left to right and counts on this order.
    std::sort(m_columns.begin(), m_columns.end(),
              [](const Columns &a, const Columns &b) { return a.first < b.first; });
    return !reader.hasError();
}

// Adds one range for each mergeCell and charges it as one item. The ranges keep the order of the
// file, and serialize() writes them in that order.
bool SheetModel::parseMerges(QXmlStreamReader &reader, QString *error)
{
    while (nextToken(reader)) {
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("mergeCell")) {
            if (!m_budget->takeItems()) {
                *error = m_budget->message();
                return false;
            }
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (!parseRangeReference(reader.attributes().value(QLatin1String("ref")), &r1, &c1, &r2, &c2)) {
                *error = QStringLiteral("a merge has no valid range");
                return false;
            }
            m_merges.append(CellRange(r1, c1, r2, c2));
        }
        reader.skipCurrentElement();
    }
    return !reader.hasError();
}

// Copies rows, cells, columns and merges, so that an edit in one model does not show in the other.
// The Styles object stays common to both.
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
            // Both cells now point to the same CellSource. write() lets go of the pointer and does
            // not change what it points to; code that edits a source in place would change the
            // other sheet too.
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
    // The offsets describe the part this model was read from, so the copy has to be serialized
    // against those same bytes.
    copy->m_dataBegin = m_dataBegin;
    copy->m_dataEnd = m_dataEnd;
    copy->m_sourceSize = m_sourceSize;
    return copy;
}

// Looks the cell up without creating anything; null when the row or the column is missing. The
// cell still belongs to the model.
Cell *SheetModel::cellAt(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return nullptr;
    const auto c = r->second.cells.find(column);
    return c == r->second.cells.end() ? nullptr : c->second.get();
}

// Creates the row and a blank cell when they are missing. It checks no limits, so the callers test
// row and column first.
Cell *SheetModel::cellFor(int row, int column)
{
    std::unique_ptr<Cell> &slot = m_rows[row].cells[column];
    if (!slot)
        slot.reset(new Cell);
    return slot.get();
}

CellRange SheetModel::dimension() const
{
    // firstColumn starts one beyond the last column, so that the first cell found replaces it.
    // firstRow of 0 means that no cell has been seen.
    int firstRow = 0, lastRow = 0, firstColumn = MaxColumns + 1, lastColumn = 0;
    for (const auto &entry : m_rows) {
        // Rows that carry only attributes, such as a height, do not widen the range. Blank cells
        // do: with cells at B2 and D7 the range is B2:D7 even if D7 is empty.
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

// Lists the cells by row and then by column, blank ones included. The pointers lead to cells the
// model owns. Rows come in ascending order, so the last one seen is the greatest, while the column
// needs a maximum. Without cells both limits are 0, and either pointer may be null.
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
    // Kind and value are worked out first and the cell is touched after the last check, so a
    // refused value leaves the sheet as it was.
    CellKind kind = CellKind::Blank;
    QVariant stored;
    const int type = value.userType();
    // A null value empties the cell but does not remove it, so its style remains.
    if (!value.isValid() || value.isNull()) {
        kind = CellKind::Blank;
    } else if (type == QMetaType::Bool) {
        kind = CellKind::Boolean;
        stored = value.toBool();
    } else if (isNumberType(type)) {
        const double number = value.toDouble();
        // Infinity and NaN have no form as a number in a sheet.
        if (!std::isfinite(number)) {
            *error = QStringLiteral("cell %1: a workbook cannot hold %2").arg(cellReference(row, column)).arg(number);
            return false;
        }
        kind = CellKind::Number;
        stored = number;
    } else {
        // Text stays text, also when it starts with "=": values from outside are never formulas.
        const QString text = value.toString();
        // The length is counted in UTF-16 units: 32767 passes and 32768 is refused.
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
    // -1 means that no format was given and the cell keeps the style it has.
    const int style = format.isValid() ? m_styles->styleFor(format) : -1;
    Cell *cell = cellFor(row, column);
    cell->m_value = stored;
    cell->m_kind = quint8(kind);
    // Cuts the link to what the file had here. A source left behind would bring the old formula,
    // type or kept attributes back when the new value is written.
    cell->m_sharedString = -1;
    cell->m_source.reset();
    // Runs even if the style stays the same, because the new value decides anew whether the cell
    // is a date: 45000 written into a cell with a date style becomes one.
    setStyle(cell, style >= 0 ? style : cell->m_style);
    return true;
}

// Runs its checks before it changes anything, so a refused merge leaves no styled cells behind.
bool SheetModel::mergeCells(const CellRange &range, const Format &format, QString *error)
{
    if (!range.isValid() || (range.rowCount() == 1 && range.columnCount() == 1)) {
        *error = QStringLiteral("\"%1\" is not a range of two cells or more").arg(range.toString());
        return false;
    }
    for (const CellRange &m : qAsConst(m_merges)) {
        // Two ranges are apart when one ends before the other begins, in rows or in columns. A1:B2
        // and C1:D2 are apart, since column 2 lies before column 3; A1:B2 and B2:C3 share B2 and
        // are refused.
        const bool apart = range.lastRow() < m.firstRow() || m.lastRow() < range.firstRow()
            || range.lastColumn() < m.firstColumn() || m.lastColumn() < range.firstColumn();
        if (!apart) {
            *error = QStringLiteral("%1 overlaps the merged cells %2").arg(range.toString(), m.toString());
            return false;
        }
    }
    if (format.isValid()) {
        // Multiplied as 64-bit, as the rows and columns of a large range can exceed an int. A
        // range of 1024 by 1024 cells just passes.
        if (qint64(range.rowCount()) * range.columnCount() > MaxFormattedMergeCells) {
            *error = QStringLiteral("%1 is too large to format cell by cell").arg(range.toString());
            return false;
        }
        const int style = m_styles->styleFor(format);
        // Missing cells are created blank to carry the style, so that borders and fills cover the
        // whole range. Values already in the range stay.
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
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (first < 1 || last < first || last > MaxRows || !(height >= 0 && height <= 409)) {
        *error = QStringLiteral("rows %1 to %2 cannot be %3 points high").arg(first).arg(last).arg(height);
        return false;
    }
    // Missing rows are created with nothing but attributes. writeSheetData() writes such rows,
    // while dimension() passes over them.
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
    // Takes the attributes by value and returns a changed copy, so the rest of a split range keeps
    // its old width. Other attributes of the range, such as a style, carry over.
    const auto widen = [&](QXmlStreamAttributes attributes) {
        setAttribute(attributes, QStringLiteral("width"), numberText(width));
        setAttribute(attributes, QStringLiteral("customWidth"), QStringLiteral("1"));
        return attributes;
    };
    // Builds the new list by splitting ranges at first and last. With 2-3 and 6-8 present, setting
    // 1 to 7 gives 1-1, 2-3, 4-5 and 6-7 with the new width, and 8-8 with its old attributes.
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
        // Fills a gap between existing ranges with a range that has only the new width. This works
        // because the list is sorted: what lies before from has been seen already.
        if (next < from)
            result.append({next, from - 1, widen({})});
        result.append({from, to, widen(c.attributes)});
        next = to + 1;
        if (c.last > last)
            result.append({last + 1, c.last, c.attributes});
    }
    // Covers what remains to the right of the last range touched, or the whole span when no range
    // touched it.
    if (next <= last)
        result.append({next, last, widen({})});
    // The piece added last can belong before ranges that were copied earlier, so the order has to
    // be restored for the next call and for writing.
    std::sort(result.begin(), result.end(), [](const Columns &a, const Columns &b) { return a.first < b.first; });
    m_columns = result;
    return true;
}

// Cells that share a formula name it by its si number, and the master is the one that also has a
// ref. Gathered from the cells as they are now, so a master overwritten by write() is no longer
// among them.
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

// Writes one cell through the stream writer, with formula and kept attributes. The bytes
// appendCell() makes for simpler cells must match what this method writes, so a change to one
// belongs in both.
void SheetModel::writeCell(QXmlStreamWriter &w, const QString &prefix, int row, int column, const Cell &cell,
                           const QSet<QString> &masters) const
{
    const auto q = [&](const char *local) { return prefix + QLatin1String(local); };
    const CellSource *source = cell.m_source.data();
    const auto kind = CellKind(cell.m_kind);
    w.writeStartElement(q("c"));
    w.writeAttribute(QStringLiteral("r"), cellReference(row, column));
    // Style 0 is the default and is left out.
    if (cell.m_style != 0)
        w.writeAttribute(QStringLiteral("s"), QString::number(cell.m_style));
    QString t;
    QString v;
    switch (kind) {
    case CellKind::Blank:
        t = source ? source->type : QString();
        break;
    case CellKind::Number:
        // The type comes from the source, which keeps an explicit "n" or the type of a cell
        // without a value; otherwise there is none.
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
    // Attributes have to be written before the first child element, since the writer closes the
    // start tag there.
    if (source) {
        for (const QXmlStreamAttribute &a : source->extra)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        // A cell that shares a formula whose master is gone has nothing to refer to. Its formula
        // is left out and its last value stays.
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
    // The value comes after the formula, which is the order the schema gives for the children of a
    // cell.
    if (kind == CellKind::InlineString) {
        const QString text = encodeEscapes(cell.m_value.toString());
        w.writeStartElement(q("is"));
        w.writeStartElement(q("t"));
        // Asks readers to keep white space at the ends and line breaks, which they may otherwise
        // drop.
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

namespace {

// The bytes QXmlStreamWriter writes for text (and, with `inAttribute`, for an attribute value);
// false for a character it would need to judge itself (controls, surrogates, U+FFFE/F).
bool appendEscaped(QByteArray &out, const QString &text, bool inAttribute)
{
    // Appends as it goes, so after a false the output holds part of the text and the caller has to
    // cut it back.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            switch (u) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                // In an attribute a parser turns a plain tab or line end into a space; the
                // character reference keeps it.
                out += inAttribute ? "&#9;" : "\t";
                break;
            case '\n':
                out += inAttribute ? "&#10;" : "\n";
                break;
            case '\r':
                out += inAttribute ? "&#13;" : "\r";
                break;
            default:
                if (u < 0x20)
                    return false;
                out += char(u);
            }
        } else if (u < 0x800) {
            // Two bytes of UTF-8: é, U+00E9, becomes C3 A9.
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if ((u >= 0xD800 && u < 0xE000) || u >= 0xFFFE) {
            return false;
        } else {
            // Three bytes of UTF-8: the euro sign, U+20AC, becomes E2 82 AC.
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return true;
}

void appendNumber(QByteArray &out, qint64 n)
{
    char digits[24];
    int i = sizeof digits;
    const bool negative = n < 0;
    quint64 u = negative ? quint64(-n) : quint64(n);
    // Fills the digits from the right, so 305 is stored as 5, 0, 3. The loop runs at least once,
    // which gives "0" for zero.
    do {
        digits[--i] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        digits[--i] = '-';
    out.append(digits + i, int(sizeof digits) - i);
}

// numberText() as bytes.
void appendNumberText(QByteArray &out, double value)
{
    // Whole numbers below a million print as integers; beyond, Qt switches to exponents.
    if (value > -1e6 && value < 1e6 && value == std::trunc(value)) {
        appendNumber(out, qint64(value));
        return;
    }
    out += numberText(value).toLatin1();
}

void appendColumn(QByteArray &out, int column)
{
    char letters[8];
    int i = sizeof letters;
    // Letters count from A = 1 with no zero, hence the column - 1. For 28, 27 % 26 = 1 gives B and
    // 27 / 26 = 1 is left, which gives A: "AB".
    while (column > 0) {
        letters[--i] = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    out.append(letters + i, int(sizeof letters) - i);
}

} // namespace

// Writes the same cell as writeCell() straight into the buffer. False means that the cell needs
// the stream writer, and the buffer is then as long as before the call.
bool SheetModel::appendCell(QByteArray &out, const QByteArray &prefix, int row, int column, const Cell &cell) const
{
    const CellSource *source = cell.m_source.data();
    // Formulas and kept attributes are left to writeCell(), which also knows the masters of shared
    // formulas.
    if (source && (source->hasFormula || !source->extra.isEmpty()))
        return false;
    const int start = out.size();
    const auto kind = CellKind(cell.m_kind);
    out += '<';
    out += prefix;
    out += "c r=\"";
    appendColumn(out, column);
    appendNumber(out, row);
    out += '"';
    if (cell.m_style != 0) {
        out += " s=\"";
        appendNumber(out, cell.m_style);
        out += '"';
    }
    const auto type = [&](const QString &t) {
        if (t.isEmpty())
            return true;
        out += " t=\"";
        const bool ok = appendEscaped(out, t, true);
        out += '"';
        return ok;
    };
    // Closes the start tag, lets append put the content into <v>, and writes the end tags of value
    // and cell. The tags are completed even if append fails; the cut at the end removes them
    // together.
    const auto value = [&](const auto &append) {
        out += "><";
        out += prefix;
        out += "v>";
        const bool ok = append();
        out += "</";
        out += prefix;
        out += "v></";
        out += prefix;
        out += "c>";
        return ok;
    };
    bool ok = true;
    switch (kind) {
    case CellKind::Blank:
        ok = type(source ? source->type : QString());
        out += "/>";
        break;
    case CellKind::Number:
        ok = type(source ? source->type : QString())
            && value([&] { appendNumberText(out, cell.m_value.toDouble()); return true; });
        break;
    case CellKind::SharedString:
        out += " t=\"s\"";
        value([&] { appendNumber(out, cell.m_sharedString); return true; });
        break;
    case CellKind::InlineString: {
        const QString text = encodeEscapes(cell.m_value.toString());
        out += " t=\"inlineStr\"><";
        out += prefix;
        out += "is><";
        out += prefix;
        out += 't';
        if (text != text.trimmed() || text.contains(u'\n'))
            out += " xml:space=\"preserve\"";
        out += '>';
        ok = appendEscaped(out, text, false);
        out += "</";
        out += prefix;
        out += "t></";
        out += prefix;
        out += "is></";
        out += prefix;
        out += "c>";
        break;
    }
    case CellKind::Boolean:
        out += " t=\"b\"";
        value([&] { out += cell.m_value.toBool() ? '1' : '0'; return true; });
        break;
    case CellKind::Error:
        out += " t=\"e\"";
        ok = value([&] { return appendEscaped(out, cell.m_value.toString(), false); });
        break;
    case CellKind::FormulaString:
        out += " t=\"str\"";
        ok = value([&] { return appendEscaped(out, encodeEscapes(cell.m_value.toString()), false); });
        break;
    case CellKind::IsoDate:
    case CellKind::Raw:
        ok = type(source ? source->type : QString())
            && value([&] { return appendEscaped(out, source ? source->raw : cell.m_value.toString(), false); });
        break;
    }
    // Takes back the half-written cell, so that writeCell() can write it whole.
    if (!ok)
        out.truncate(start);
    return ok;
}

void SheetModel::writeSheetData(QXmlStreamWriter &w, const QString &prefix) const
{
    w.writeStartElement(prefix + QLatin1String("sheetData"));
    // A row with neither cells nor attributes says nothing and is left out.
    const auto written = [](const Row &row) { return !row.cells.empty() || !row.attributes.isEmpty(); };
    if (std::none_of(m_rows.begin(), m_rows.end(), [&](const auto &entry) { return written(entry.second); })) {
        w.writeEndElement();
        return;
    }
    // Rows go straight into the writer's device as the bytes the writer would make; a cell
    // of a rarer kind (a formula, attributes kept from the file, odd characters) goes
    // through the writer itself.
    w.writeCharacters(QString()); // closes the start tag
    // Bytes now go past the writer, so it must have been set up on a device and must encode as
    // UTF-8.
    QIODevice *device = w.device();
    const QByteArray p = prefix.toUtf8();
    // Finding the masters means a walk over all cells, so it waits for the first cell that needs
    // the stream writer.
    QSet<QString> masters;
    bool haveMasters = false;
    QByteArray out;
    out.reserve(1 << 17);
    // Has to run before each use of the writer; otherwise what the writer puts out would land in
    // front of the bytes still in the buffer.
    const auto flush = [&] {
        device->write(out);
        out.clear();
    };
    for (const auto &entry : m_rows) {
        const Row &row = entry.second;
        if (!written(row))
            continue;
        // If an attribute turns out to need the writer, the buffer is cut back to here and the row
        // tag is begun again.
        const int rowStart = out.size();
        out += '<';
        out += p;
        out += "row r=\"";
        appendNumber(out, entry.first);
        out += '"';
        bool plain = true;
        for (const QXmlStreamAttribute &a : row.attributes) {
            out += ' ';
            out += a.qualifiedName().toUtf8();
            out += "=\"";
            plain = plain && appendEscaped(out, a.value().toString(), true);
            out += '"';
        }
        if (!plain) {
            // The writer judges the row's attributes itself.
            out.truncate(rowStart);
            flush();
            // A row opened by the writer must be closed by it too, which the plain flag decides
            // further down.
            w.writeStartElement(prefix + QLatin1String("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(entry.first));
            for (const QXmlStreamAttribute &a : row.attributes)
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            if (row.cells.empty()) {
                w.writeEndElement();
                continue;
            }
            // Closes the row's start tag in the device, so that cells can follow as bytes.
            w.writeCharacters(QString());
        } else if (row.cells.empty()) {
            out += "/>";
            continue;
        } else {
            out += '>';
        }
        for (const auto &c : row.cells) {
            if (appendCell(out, p, entry.first, c.first, *c.second))
                continue;
            flush();
            if (!haveMasters) {
                masters = sharedFormulaMasters();
                haveMasters = true;
            }
            writeCell(w, prefix, entry.first, c.first, *c.second, masters);
        }
        // Ends the row the same way it was begun; the cells in between may have come from either
        // way.
        if (plain) {
            out += "</";
            out += p;
            out += "row>";
        } else {
            flush();
            w.writeEndElement();
        }
        // Passes the bytes on once more than 64 KiB have gathered, tested after a row with cells,
        // so the buffer does not grow with the whole sheet.
        if (out.size() > (1 << 16))
            flush();
    }
    // The remaining rows must reach the device before the writer closes the sheet data.
    flush();
    w.writeEndElement();
}

// Writes the part anew from the original, with the model's own dimension, cols, sheetData and
// mergeCells in place of the old ones. A handler gets a reader standing on the old element and
// must read past it, or null, which means there is none to read.
bool SheetModel::serialize(const QByteArray &original, bool asCopy, QByteArray *out, QString *error) const
{
    PartRewriter rewriter(worksheetOrder());
    PartRewriter *rw = &rewriter;
    // A function and not a stored string, so that the root's prefix is asked for when a handler
    // runs, after the rewriting has begun.
    const auto prefix = [rw] { return rw->rootPrefix().isEmpty() ? QString() : rw->rootPrefix() + u':'; };
    // Readers that stream (openpyxl's read-only mode, pandas) stop at the recorded range.
    rewriter.own(QStringLiteral("dimension"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        // A part without a dimension element gets none.
        if (!reader)
            return;
        // Copied before the element is skipped, since skipping moves the reader on. Attributes
        // other than ref are kept.
        QXmlStreamAttributes attributes = reader->attributes();
        reader->skipCurrentElement();
        const CellRange used = dimension();
        // An empty sheet has no valid range and is recorded as A1.
        setAttribute(attributes, QStringLiteral("ref"), used.isValid() ? used.toString() : QStringLiteral("A1"));
        w.writeEmptyElement(rw->name(QStringLiteral("dimension")));
        for (const QXmlStreamAttribute &a : attributes)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    });
    rewriter.own(QStringLiteral("cols"), [&](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (reader)
            reader->skipCurrentElement();
        // The schema wants at least one col inside cols, so with no ranges the element is left
        // out. The same goes for mergeCells below.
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
        // Runs for a copy, which does not have the relationships of the source sheet. Returning
        // false drops the element.
        rewriter.setFilter([](const QXmlStreamReader &reader, QXmlStreamAttributes &attributes) {
            if (relatedPartElements().contains(reader.name().toString()))
                return false;
            // Otherwise the copy would be marked as selected together with its source.
            if (reader.name() == QLatin1String("sheetView"))
                removeAttribute(attributes, QStringLiteral("tabSelected"));
            // Goes backwards because removing an attribute shifts those after it.
            for (int i = attributes.size() - 1; i >= 0; --i) {
                if (!isRelationshipNamespace(attributes[i].namespaceUri()))
                    continue;
                // A pageSetup still makes sense without its relationship, so it loses just that
                // attribute and keeps the paper and scale settings.
                if (reader.name() != QLatin1String("pageSetup"))
                    return false; // a hyperlink or object that lives in the source's relationships
                attributes.remove(i);
            }
            return true;
        });
    }
    // The sheet data is ours: when its place is known, the rewriter does not read it again.
    const bool known = m_dataBegin >= 0 && original.size() == m_sourceSize;
    // Cutting the old data leaves an empty sheetData element, so its handler still runs in the
    // right place. The length is the one test that the original is the part parse() read, so the
    // caller must pass those same bytes; with another length the whole part is read.
    if (!rewriter.rewrite(known ? original.left(m_dataBegin) + original.mid(m_dataEnd) : original, out, error))
        return false;
    return true;
}

} // namespace QXlsx::detail
