/*
 * Steps through XML under common checks and copies parts while replacing chosen children.
 * nextToken() is the step the loops here share; they can stop on an error that shows only in the
 * reader, so callers test hasError() afterwards. PartRewriter streams a part from reader to
 * writer: children registered with own() go to their callbacks, the others through copyElement().
 * A callback gets the reader on its child's start tag and must leave it on the matching end tag,
 * or the rewriter loses its place.
 */
#include "xlsxxml_p.h"
#include "common/OutsideXml.h"
#include "xlsxbudget_p.h"
#include "common/XmlText.h"

#include <QBuffer>

namespace QXlsx::detail {

namespace {

// Judges a single UTF-16 unit. Surrogates pass, so encodeEscapes() has to sort those out before it
// asks.
bool isXmlChar(char16_t u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xFFFE);
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// True when text[i..] is "_xHHHH_".
bool isEscapeAt(const QString &text, int i)
{
    // The length test comes first, as an escape is 7 characters long and the tests after it index
    // up to i + 6.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (int k = 2; k < 6; ++k) {
        if (!isHex(text[i + k]))
            return false;
    }
    return true;
}

// Four upper-case digits, padded with zeros: unit 0x1F becomes _x001F_.
QString hex4(char16_t u)
{
    return QLatin1String("_x") + QString::number(uint(u), 16).toUpper().rightJustified(4, u'0') + u'_';
}

} // namespace

QString encodeEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // A proper pair is one character beyond the 16-bit range and goes out whole; a lone half
        // cannot stand in XML and is escaped below.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (QChar::isSurrogate(u) || !isXmlChar(u)) {
            out += hex4(u);
        } else if (u == u'_' && isEscapeAt(text, i)) {
            // Text that merely looks like an escape gets its underscore escaped, so _x0041_ goes
            // out as _x005F_x0041_; left alone it would be read back as A.
            out += QLatin1String("_x005F_");
        } else {
            out += text[i];
        }
    }
    return out;
}

QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (isEscapeAt(text, i)) {
            out += QChar(char16_t(text.midRef(i + 2, 4).toUInt(nullptr, 16)));
            // With the loop's ++i this passes all 7 characters. The decoded character is not
            // examined again, so _x005F_x0041_ yields _x0041_.
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isXmlText(const QString &text)
{
    return velmor::isXmlText(text);
}

bool nextToken(QXmlStreamReader &reader)
{
    if (reader.atEnd())
        return false;
    reader.readNext();
    if (velmor::refuseXmlDeclarations(reader))
        return false;
    // The end-of-document token also gives false, so loops built on this do not get to see it.
    return !reader.hasError() && reader.tokenType() != QXmlStreamReader::EndDocument;
}

QString parseError(const QXmlStreamReader &reader)
{
    return QStringLiteral("line %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

// path holds the open elements from the root to the current one. It has to start empty with a
// fresh reader, and the caller must not consume elements itself, or the removals no longer match.
bool nextStartElement(QXmlStreamReader &reader, QStringList &path)
{
    while (nextToken(reader)) {
        if (reader.isEndElement()) {
            path.removeLast();
        } else if (reader.isStartElement()) {
            path.append(reader.name().toString());
            return true;
        }
    }
    return false;
}

// Starts on the item's start tag and ends on its end tag, with depth counted from the item. An r
// holding t "ab", an rPh holding t "x" and a plain t "c" give "abc". After an error the text is
// incomplete.
QString readStringItem(QXmlStreamReader &reader, ReadBudget *budget)
{
    // Only t directly in the item or in a run counts; phonetic runs (rPh) hold readings.
    QString text;
    int depth = 0;
    bool inRun = false;
    while (nextToken(reader)) {
        if (reader.isStartElement()) {
            // A string of millions of runs costs its time and memory like as many cells.
            if (!budget->takeItems()) {
                reader.raiseError(budget->message());
                break;
            }
            ++depth;
            // Set by direct children only, so a t at depth 2 is taken under r and ignored under
            // rPh.
            if (depth == 1)
                inRun = reader.name() == QLatin1String("r");
            if (reader.name() == QLatin1String("t") && (depth == 1 || (depth == 2 && inRun))) {
                text += velmor::readElementTextBounded(reader);
                // Reading the text has consumed the end tag of t, so the loop will not see it to
                // count it down.
                --depth;
                // Tested on the sum after each t, so that many short runs are held to the limit as
                // well.
                if (text.size() > ReadBudget::MaxCellCharacters) {
                    reader.raiseError(budget->refuseCell());
                    break;
                }
            }
        } else if (reader.isEndElement()) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    return decodeEscapes(text);
}

// Only the end is compared, as the transitional and strict variants of the format begin their URIs
// differently.
bool isRelationshipNamespace(QStringView uri)
{
    return uri.endsWith(QLatin1String("/officeDocument/2006/relationships"))
        || uri.endsWith(QLatin1String("/officeDocument/relationships"));
}

// A missing or empty value takes the default the caller gives in absent; a value other than 1 and
// true is false.
bool isTrueValue(QStringView value, bool absent)
{
    if (value.isEmpty())
        return absent;
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Builds each attribute from strings of its own, so the list can outlive the reader. Only the
// qualified name and the value carry over, not the namespace URI.
QXmlStreamAttributes ownedAttributes(const QXmlStreamAttributes &attributes)
{
    QXmlStreamAttributes owned;
    owned.reserve(attributes.size());
    for (const QXmlStreamAttribute &a : attributes)
        owned.append(a.qualifiedName().toString(), a.value().toString());
    return owned;
}

// Replaces in place to keep the attributes in order, and appends only when the name is not there.
void setAttribute(QXmlStreamAttributes &attributes, const QString &qualifiedName, const QString &value)
{
    for (QXmlStreamAttribute &a : attributes) {
        if (a.qualifiedName() == qualifiedName) {
            a = QXmlStreamAttribute(qualifiedName, value);
            return;
        }
    }
    attributes.append(qualifiedName, value);
}

void removeAttribute(QXmlStreamAttributes &attributes, const QString &name)
{
    // Goes from the end, as each removal shifts the later entries down.
    for (int i = attributes.size() - 1; i >= 0; --i) {
        if (attributes[i].qualifiedName() == name)
            attributes.remove(i);
    }
}

// A missing attribute gives a null string, which isTrueValue() takes as absent.
QString attribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.qualifiedName() == name)
            return a.value().toString();
    }
    return QString();
}

// Names are written qualified and namespace declarations as plain attributes, so the prefixes stay
// as they are in the source.
void writeStartElement(QXmlStreamWriter &writer, const QXmlStreamReader &reader, const QXmlStreamAttributes &attributes)
{
    writer.writeStartElement(reader.qualifiedName().toString());
    for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
        const QString name = ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                   : QStringLiteral("xmlns:") + ns.prefix().toString();
        writer.writeAttribute(name, ns.namespaceUri().toString());
    }
    for (const QXmlStreamAttribute &a : attributes)
        writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Returns with the reader on the end tag of the element it started on. The filter may change the
// attributes or, by returning false, drop the element with all its content.
void copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer, const ElementFilter &filter)
{
    // The reader stands on a start element.
    int depth = 0;
    // Depth of the element being dropped, -1 while copying. After a drop at depth 2 the end of a
    // child at depth 3 changes nothing; the end at 2 is swallowed and copying resumes.
    int droppedDepth = -1;
    do {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (droppedDepth >= 0)
                break;
            QXmlStreamAttributes attributes = reader.attributes();
            if (filter && !filter(reader, attributes)) {
                droppedDepth = depth;
                break;
            }
            writeStartElement(writer, reader, attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (droppedDepth < 0)
                writer.writeEndElement();
            else if (droppedDepth == depth)
                droppedDepth = -1;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (droppedDepth >= 0)
                break;
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            if (droppedDepth < 0)
                writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (droppedDepth < 0)
                writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                  reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
        if (depth == 0)
            return;
    } while (nextToken(reader));
}

PartRewriter::PartRewriter(QStringList childOrder)
    : m_order(std::move(childOrder))
{
}

void PartRewriter::own(const QString &localName, ChildWriter writer)
{
    m_owned.append(localName);
    m_writers.insert(localName, std::move(writer));
}

// The prefix is taken from the root during rewrite(), so names should be asked for from within the
// callbacks.
QString PartRewriter::name(const QString &localName) const
{
    return m_prefix.isEmpty() ? localName : m_prefix + u':' + localName;
}

// Calls the writers of owned children due before orderIndex with a null reader, which means that
// none was met so far; a negative index takes all that are left. With the order fonts, fills,
// borders, meeting borders while fills is still missing writes fills first.
void PartRewriter::writeOwnedBefore(int orderIndex, QXmlStreamWriter &writer)
{
    for (const QString &owned : qAsConst(m_owned)) {
        if (m_done.value(owned))
            continue;
        const int ownedIndex = m_order.indexOf(owned);
        if (orderIndex < 0 || ownedIndex < orderIndex) {
            m_done.insert(owned, true);
            m_writers.value(owned)(nullptr, writer);
        }
    }
}

bool PartRewriter::rewrite(const QByteArray &in, QByteArray *out, QString *error)
{
    QXmlStreamReader reader(in);
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    m_done.clear();
    int depth = 0;
    while (nextToken(reader)) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument(QStringLiteral("1.0"), true);
            break;
        case QXmlStreamReader::StartElement: {
            // Children are consumed whole further down, so depth is 1 inside the root and 0
            // outside it.
            if (depth == 0) {
                m_prefix = reader.prefix().toString();
                writeStartElement(writer, reader, reader.attributes());
                ++depth;
                break;
            }
            // A direct child of the root.
            const QString local = reader.name().toString();
            const int index = m_order.indexOf(local);
            // A child that is not in the order list triggers nothing here and keeps its place
            // among its neighbours.
            if (index >= 0)
                writeOwnedBefore(index, writer);
            if (m_writers.contains(local) && !m_done.value(local)) {
                m_done.insert(local, true);
                m_writers.value(local)(&reader, writer);
            } else if (m_writers.contains(local)) {
                reader.skipCurrentElement(); // a second copy of an owned child
            } else {
                copyElement(reader, writer, m_filter);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Only the root's end tag gets here, which is the last place for owned children not
            // yet written.
            writeOwnedBefore(-1, writer);
            writer.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Indentation between the root's children is dropped; copyElement() keeps the white
            // space inside a copied child.
            if (depth > 0 && !reader.isWhitespace())
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    // On failure out holds the output up to the error, so it is not a usable part.
    if (reader.hasError()) {
        *error = parseError(reader);
        return false;
    }
    writer.writeEndDocument();
    return true;
}

} // namespace QXlsx::detail
