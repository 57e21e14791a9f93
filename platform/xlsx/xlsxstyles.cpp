/*
 * Works out which cell style indexes show dates, and appends new fonts, borders and cell styles
 * behind those already in the styles part. load() keeps the part's bytes and counts its records;
 * styleFor() turns a Format into an index past those counts, and write() replays the bytes with
 * the additions at the end of their lists. Since additions only go at the end, indexes that cells
 * already hold stay valid. load() has to run first, because the indexes handed out depend on its
 * counts.
 */
#include "xlsxstyles_p.h"
#include "xlsxbudget_p.h"
#include "xlsxformat_p.h"
#include "xlsxxml_p.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace QXlsx::detail {

namespace {

// load() parses this like any other part, so it counts one font, two fills, one border and one
// cell style: style 0 is the default and the first format added gets index 1.
const char MinimalStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

QString borderName(Format::BorderStyle style)
{
    // Indexed by the enum's numeric value, so the entries must stand in the enum's order; a value
    // outside the table gives "none".
    static const char *const names[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double",
                                        "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                        "mediumDashDotDot", "slantDashDot"};
    const int i = int(style);
    return QLatin1String(i >= 0 && i < int(std::size(names)) ? names[i] : "none");
}

QString horizontalName(Format::HorizontalAlignment alignment)
{
    // Same indexing by enum value, with "general" for a value outside the table.
    static const char *const names[] = {"general", "left", "center", "right", "fill", "justify",
                                        "centerContinuous", "distributed"};
    const int i = int(alignment);
    return QLatin1String(i >= 0 && i < int(std::size(names)) ? names[i] : "general");
}

QString verticalName(Format::VerticalAlignment alignment)
{
    // Falls back to "bottom", which is also what a cell without a vertical alignment has.
    static const char *const names[] = {"top", "center", "bottom", "justify", "distributed"};
    const int i = int(alignment);
    return QLatin1String(i >= 0 && i < int(std::size(names)) ? names[i] : "bottom");
}

} // namespace

// 14 to 22 are the common dates and times, 45 to 47 the minute, second and elapsed time forms. 37
// to 44 are number and accounting formats and stay out.
bool isBuiltInDateFormat(int id)
{
    // 27-36 and 50-58 are the dates and times of the East Asian built-in formats.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Looks for a date or time letter that is not literal text: yyyy-mm-dd is settled at its first y,
// while 0.0"days" and [Red]0.00 come out false although both contain a d. An empty code is false.
bool isDateFormatCode(const QString &code)
{
    bool quoted = false;
    const int n = code.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        // Inside quotes none of the tests below apply, so a backslash or bracket there is plain
        // text.
        if (quoted)
            continue;
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // escaped character, padding or fill: literal, not a code
            continue;
        }
        if (c == u'[') {
            // Stops on the closing bracket, which the loop's own ++i then passes; without one it
            // runs to the end and the answer is false.
            while (i < n && code[i] != u']')
                ++i;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'd':
        case u'm':
        case u'y':
        case u'h':
        case u's':
            return true;
        default:
            break;
        }
    }
    return false;
}

// One pass over the part that recognises records by their depth and parent. After a false return
// the tables are filled only up to the error and must not be relied on.
bool Styles::load(const QByteArray &xml, ReadBudget *budget, QString *error)
{
    m_existed = !xml.isEmpty();
    m_xml = m_existed ? xml : QByteArray(MinimalStyles);
    m_numFmts.clear();
    m_xfNumFmt.clear();
    m_fontCount = m_borderCount = m_fillCount = 0;
    m_hasCellStyleXfs = false;
    m_baseFont.clear();

    PartReader reader(m_xml);
    QStringList path;
    while (nextStartElement(reader, path)) {
        // Every record kept, and every element under the first font, is one item.
        if (path.size() >= 3 && !budget->takeRecord(reader.attributes().size())) {
            reader.raiseError(budget->message());
            break;
        }
        // path begins with the root, so depth 0 is the style sheet, 1 a list such as fonts, 2 a
        // record in it and 3 a child of a record.
        const QString name = path.last();
        const int depth = path.size() - 1;
        const QString parent = path.value(depth - 1);
        if (depth == 2 && parent == QLatin1String("numFmts") && name == QLatin1String("numFmt")) {
            bool ok = false;
            const int id = reader.attributes().value(QLatin1String("numFmtId")).toInt(&ok);
            if (ok)
                m_numFmts.insert(id, reader.attributes().value(QLatin1String("formatCode")).toString());
        } else if (depth == 2 && parent == QLatin1String("fonts") && name == QLatin1String("font")) {
            ++m_fontCount;
        } else if (depth == 3 && path.value(1) == QLatin1String("fonts") && m_fontCount == 1) {
            // The count stays at 1 until a second font starts, so only children of the first font
            // land here. Their attributes are copied because they are used again in fontFor() and
            // write(), long after the reader is gone.
            m_baseFont.append({name, ownedAttributes(reader.attributes())});
        } else if (depth == 2 && parent == QLatin1String("fills") && name == QLatin1String("fill")) {
            ++m_fillCount;
        } else if (depth == 2 && parent == QLatin1String("borders") && name == QLatin1String("border")) {
            ++m_borderCount;
        } else if (depth == 1 && name == QLatin1String("cellStyleXfs")) {
            m_hasCellStyleXfs = true;
        } else if (depth == 2 && parent == QLatin1String("cellXfs") && name == QLatin1String("xf")) {
            // One entry per xf in file order, so the position is the index that cells refer to. A
            // missing or unreadable id becomes 0, the general format; leaving the record out would
            // shift the indexes after it.
            m_xfNumFmt.push_back(reader.attributes().value(QLatin1String("numFmtId")).toInt());
        }
    }
    if (reader.hasError()) {
        *error = QStringLiteral("the styles do not parse: %1").arg(parseError(reader));
        return false;
    }
    return true;
}

bool Styles::isDateStyle(int xf) const
{
    // A cell may name a style that the part does not have; it then counts as no date.
    if (xf < 0 || xf >= int(m_xfNumFmt.size()))
        return false;
    const int id = m_xfNumFmt[size_t(xf)];
    // The part's own definition goes before the built-in ranges, so a numFmt with id 14 and code
    // 0.00 is not a date.
    const auto custom = m_numFmts.constFind(id);
    if (custom != m_numFmts.constEnd())
        return isDateFormatCode(*custom);
    return isBuiltInDateFormat(id);
}

int Styles::fontFor(const Format &format)
{
    const FormatPrivate &f = FormatPrivate::of(format);
    // Font 0 serves a format that asks for nothing, but only if there is one; with an empty list a
    // font is made so that the index has a target.
    if (!f.hasFont() && m_fontCount > 0)
        return 0;
    bool bold = false;
    int size = 11;
    for (const auto &child : qAsConst(m_baseFont)) {
        // A bare b element means bold, hence true for a missing val. Sizes are rounded to whole
        // points and kept at 1 or more, so 10.5 becomes 11.
        if (child.first == QLatin1String("b"))
            bold = isTrueValue(attribute(child.second, QStringLiteral("val")), true);
        else if (child.first == QLatin1String("sz"))
            size = qMax(1, qRound(child.second.value(QLatin1String("val")).toDouble()));
    }
    if (f.hasBold)
        bold = f.bold;
    if (f.fontSize > 0)
        size = f.fontSize;
    const QPair<bool, int> key(bold, size);
    // Equal pairs of bold and size share one font. New fonts follow the part's own: with 3 in the
    // part, the second new one gets 3 + 1 = 4.
    int i = m_newFonts.indexOf(key);
    if (i < 0) {
        m_newFonts.append(key);
        i = m_newFonts.size() - 1;
    }
    return m_fontCount + i;
}

int Styles::borderFor(const Format &format)
{
    const FormatPrivate &f = FormatPrivate::of(format);
    if (!f.hasBorder && m_borderCount > 0)
        return 0;
    // Without a border in the format this is reached only when the part has no borders at all; an
    // empty one is then added for the style to point to.
    const Format::BorderStyle style = f.hasBorder ? f.border : Format::BorderNone;
    int i = m_newBorders.indexOf(style);
    if (i < 0) {
        m_newBorders.append(style);
        i = m_newBorders.size() - 1;
    }
    return m_borderCount + i;
}

// The same format gets the same index, by a linear search over the formats added here; cell styles
// the part already had are not searched for a match.
int Styles::styleFor(const Format &format)
{
    // m_xfNumFmt holds the part's styles and then one entry per added format, so the difference is
    // the index of the first added one: 7 entries with 2 added give 5.
    const int base = int(m_xfNumFmt.size()) - m_added.size();
    for (int i = 0; i < m_added.size(); ++i) {
        if (m_added[i].format == format)
            return base + i;
    }
    Added added;
    added.format = format;
    added.font = fontFor(format);
    added.border = borderFor(format);
    m_added.append(added);
    // Has to go together with the append above, as base is computed from both sizes. The 0 is the
    // number format write() gives the new xf, so isDateStyle() judges it as it will be stored.
    m_xfNumFmt.push_back(0);
    return int(m_xfNumFmt.size()) - 1;
}

// m_xml is not changed, so each call starts again from the part as loaded and writes all the
// additions.
bool Styles::write(QByteArray *out, QString *error) const
{
    // The children of a style sheet in schema order, from which PartRewriter finds the place for a
    // list that the part lacks.
    PartRewriter rewriter({QStringLiteral("numFmts"), QStringLiteral("fonts"), QStringLiteral("fills"),
                           QStringLiteral("borders"), QStringLiteral("cellStyleXfs"), QStringLiteral("cellXfs"),
                           QStringLiteral("cellStyles"), QStringLiteral("dxfs"), QStringLiteral("tableStyles"),
                           QStringLiteral("colors"), QStringLiteral("extLst")});
    PartRewriter *rw = &rewriter;

    // Copies the list's own items, then appends ours; a missing list is made when we add to it.
    const auto appendTo = [rw](const QString &list, int oldCount, int added,
                               const std::function<void(QXmlStreamWriter &)> &writeAdded) {
        // Captured by value, since the callback runs later, inside rewrite(), when the parameters
        // of appendTo are gone.
        rw->own(list, [=](QXmlStreamReader *reader, QXmlStreamWriter &writer) {
            // A null reader means the part has no such list; with nothing to add it stays absent.
            if (!reader && added == 0)
                return;
            if (reader) {
                QXmlStreamAttributes attributes = reader->attributes();
                // The count is built from the records seen in load(), whatever the attribute said
                // before.
                setAttribute(attributes, QStringLiteral("count"), QString::number(oldCount + added));
                writeStartElement(writer, *reader, attributes);
                // copyElement() consumes each record up to its own end tag, so the next end tag
                // seen here closes the list.
                while (nextToken(*reader)) {
                    if (reader->isStartElement())
                        copyElement(*reader, writer);
                    else if (reader->isEndElement())
                        break;
                }
            } else {
                writer.writeStartElement(rw->name(list));
                writer.writeAttribute(QStringLiteral("count"), QString::number(added));
            }
            writeAdded(writer);
            writer.writeEndElement();
        });
    };

    // The number of cell styles the part had itself, which is the old count for cellXfs.
    const int firstNew = int(m_xfNumFmt.size()) - m_added.size();
    appendTo(QStringLiteral("fonts"), m_fontCount, m_newFonts.size(), [&](QXmlStreamWriter &w) {
        for (const auto &font : m_newFonts) {
            w.writeStartElement(rw->name(QStringLiteral("font")));
            if (font.first)
                w.writeEmptyElement(rw->name(QStringLiteral("b")));
            w.writeEmptyElement(rw->name(QStringLiteral("sz")));
            w.writeAttribute(QStringLiteral("val"), QString::number(font.second));
            bool named = false;
            for (const auto &child : m_baseFont) {
                // Bold and size were written from the key above; the default font's other
                // children, such as its name and family, carry over with their attributes.
                if (child.first == QLatin1String("b") || child.first == QLatin1String("sz"))
                    continue;
                named = named || child.first == QLatin1String("name");
                w.writeEmptyElement(rw->name(child.first));
                for (const QXmlStreamAttribute &a : child.second)
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            if (!named) {
                w.writeEmptyElement(rw->name(QStringLiteral("name")));
                w.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
            }
            w.writeEndElement();
        }
    });
    appendTo(QStringLiteral("fills"), m_fillCount, m_fillCount == 0 ? 2 : 0, [&](QXmlStreamWriter &w) {
        // This runs for an existing list too, even with nothing to add. Only an empty or absent
        // list gets the two fills, so that fill 0, named by the new cell styles, exists.
        if (m_fillCount > 0)
            return;
        for (const char *pattern : {"none", "gray125"}) {
            w.writeStartElement(rw->name(QStringLiteral("fill")));
            w.writeEmptyElement(rw->name(QStringLiteral("patternFill")));
            w.writeAttribute(QStringLiteral("patternType"), QLatin1String(pattern));
            w.writeEndElement();
        }
    });
    appendTo(QStringLiteral("borders"), m_borderCount, m_newBorders.size(), [&](QXmlStreamWriter &w) {
        for (Format::BorderStyle style : m_newBorders) {
            w.writeStartElement(rw->name(QStringLiteral("border")));
            for (const char *side : {"left", "right", "top", "bottom", "diagonal"}) {
                w.writeEmptyElement(rw->name(QLatin1String(side)));
                // The diagonal stays an empty element, and BorderNone leaves all the sides without
                // a style.
                if (style != Format::BorderNone && qstrcmp(side, "diagonal") != 0)
                    w.writeAttribute(QStringLiteral("style"), borderName(style));
            }
            w.writeEndElement();
        }
    });
    appendTo(QStringLiteral("cellXfs"), firstNew, m_added.size(), [&](QXmlStreamWriter &w) {
        for (const Added &added : m_added) {
            const FormatPrivate &f = FormatPrivate::of(added.format);
            w.writeStartElement(rw->name(QStringLiteral("xf")));
            w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("0"));
            w.writeAttribute(QStringLiteral("fontId"), QString::number(added.font));
            w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
            w.writeAttribute(QStringLiteral("borderId"), QString::number(added.border));
            // xfId points into cellStyleXfs; without that list the reference would have no target.
            if (m_hasCellStyleXfs)
                w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
            if (f.hasFont())
                w.writeAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
            if (f.hasBorder)
                w.writeAttribute(QStringLiteral("applyBorder"), QStringLiteral("1"));
            // The apply flag has to come before the child element, as an xf takes no more
            // attributes once its content has started.
            if (f.hasAlignment()) {
                w.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
                w.writeEmptyElement(rw->name(QStringLiteral("alignment")));
                if (f.hasHorizontal)
                    w.writeAttribute(QStringLiteral("horizontal"), horizontalName(f.horizontal));
                if (f.hasVertical)
                    w.writeAttribute(QStringLiteral("vertical"), verticalName(f.vertical));
            }
            w.writeEndElement();
        }
    });
    return rewriter.rewrite(m_xml, out, error);
}

} // namespace QXlsx::detail
