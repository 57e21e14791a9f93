#pragma once
// The one rule for every reader of XML from outside (QDom, tinyxml, tinyxml2, the stream
// readers): a document declares no entities. Qt's readers expand an internal entity at
// every use, so a few kilobytes of declarations become gigabytes, and a file read and
// written back comes out expanded. Declarations stand only in a DOCTYPE's internal subset,
// and a DOCTYPE only before the root element, so the prolog of the very text a parser is
// handed is checked before the parser sees it. A bare <!DOCTYPE name> (Qt's translation
// files carry one) declares nothing and stays readable.
//
// Readers that build and walk a tree recursively (QDom, tinyxml) also get their depth
// bound from a stream reader's walk over that same text: a loop with a counter, which
// sees the levels every conforming parser sees.

#include "common/NestingDepth.h"
#include "common/TextDecoding.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <string>

namespace velmor {

inline QString xmlDeclarationsRefusedText()
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件含有DTD内部子集或实体声明，不予读取");
}

inline QString xmlTooDeepText(int maxDepth = MaxNestingDepth)
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML元素嵌套超过%1层，不予读取").arg(maxDepth);
}

// Qt's stream reader and tinyxml2 compare each attribute with every earlier one of its
// element: 40,000 attributes on one tag take seconds, a few megabytes minutes.
constexpr int MaxXmlAttributes = 1024;
// So a document holds few tags that wide: a tag of more than WideXmlTag attributes weighs
// the square of their number, the comparisons it costs, and the document's tags together
// weigh no more than MaxXmlWideWeight (sixteen tags of 1,024 attributes).
constexpr qint64 WideXmlTag = 64;
constexpr qint64 MaxXmlWideWeight = 16LL * 1024 * 1024;
// Each prefixed name is looked up through every namespace declaration in scope.
constexpr qint64 MaxXmlNamespaceDeclarations = 1024;

// Bounds of one whole document, whatever reader builds it.
struct XmlBounds
{
    qint64 maxBytes;        // 0: the reader bounds the size itself
    qint64 maxNodes;        // elements, comments, processing instructions, CDATA sections
    qint64 maxAttributes;   // all attributes of the document
};

// Order files, design documents, workbook parts: large, but nothing a real one comes near.
constexpr XmlBounds LargeXmlBounds{0, 4000000, 16000000};
// Files that are never large: label settings, templates, translation packages.
constexpr XmlBounds SmallXmlBounds{8LL * 1024 * 1024, 200000, 1000000};

inline QString xmlTooManyAttributesText(int maxAttributes = MaxXmlAttributes)
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML元素的属性超过%1个，不予读取").arg(maxAttributes);
}

inline QString xmlTooLargeText(qint64 maxBytes)
{
    if (maxBytes % (1024 * 1024) != 0)
        return QCoreApplication::translate("velmor::OutsideXml", "XML文件超过%1 KB，不予读取").arg(maxBytes / 1024);
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件超过%1 MB，不予读取").arg(maxBytes / (1024 * 1024));
}

inline QString xmlTooManyNodesText(qint64 maxNodes)
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件的节点超过%1个，不予读取").arg(maxNodes);
}

inline QString xmlTooManyDocumentAttributesText(qint64 maxAttributes)
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件的属性共超过%1个，不予读取").arg(maxAttributes);
}

inline QString xmlTooManyWideTagsText()
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件中属性超过%1个的元素太多，不予读取").arg(WideXmlTag);
}

inline QString xmlTooManyNamespacesText()
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML文件的命名空间声明超过%1个，不予读取")
        .arg(MaxXmlNamespaceDeclarations);
}

inline QString xmlMalformedText(const QXmlStreamReader &reader)
{
    // The rule for outside XML says why itself, with the line where there is one; the
    // reader's position would be another line.
    if (reader.error() == QXmlStreamReader::CustomError)
        return reader.errorString();
    return QCoreApplication::translate("velmor::OutsideXml", "XML格式错误：%1（第%2行，第%3列）")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

enum class XmlProlog {
    Clean,      // the root element begins, nothing declared before it
    Declares,   // an internal subset, or a declaration a prolog may not hold
    CutOff,     // the text ends inside the prolog, nothing declared so far
};

namespace outsidexml {

template<typename Char>
bool startsAt(const Char *data, qsizetype size, qsizetype at, const char *what)
{
    for (qsizetype k = 0; what[k]; ++k) {
        if (at + k >= size || data[at + k] != Char(what[k]))
            return false;
    }
    return true;
}

// Whether the text ends inside `what`, which begins at `at`.
template<typename Char>
bool endsInside(const Char *data, qsizetype size, qsizetype at, const char *what)
{
    const qsizetype n = qsizetype(std::char_traits<char>::length(what));
    return size - at < n && startsAt(data, size, at, std::string(what, size_t(size - at)).c_str());
}

// Where `what` ends after `from`, or `size` when it does not occur.
template<typename Char>
qsizetype endOf(const Char *data, qsizetype size, qsizetype from, const char *what)
{
    const qsizetype n = qsizetype(std::char_traits<char>::length(what));
    for (qsizetype i = from; i + n <= size; ++i) {
        if (data[i] == Char(what[0]) && startsAt(data, size, i, what))
            return i + n;
    }
    return size;
}

} // namespace outsidexml

// The prolog of XML text as a parser is handed it: UTF-16 code units, or bytes it reads
// as UTF-8 (any encoding that keeps ASCII as ASCII). Work ends where the root element
// begins. A '[' anywhere in a DOCTYPE counts as a subset, quoted or not, so no reading
// of its literals can hide one.
template<typename Char>
XmlProlog xmlProlog(const Char *data, qsizetype size)
{
    using outsidexml::endOf;
    using outsidexml::endsInside;
    using outsidexml::startsAt;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] != Char('<')) {
            ++i; // white space, a byte-order mark; anything else the parser refuses itself
            continue;
        }
        if (startsAt(data, size, i, "<?")) {
            i = endOf(data, size, i + 2, "?>");
        } else if (startsAt(data, size, i, "<!--")) {
            i = endOf(data, size, i + 4, "-->");
        } else if (startsAt(data, size, i, "<!DOCTYPE")) {
            Char quote = 0;
            for (i += 9; i < size; ++i) {
                const Char c = data[i];
                if (c == Char('['))
                    return XmlProlog::Declares;
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    quote = c;
                } else if (c == Char('>')) {
                    break;
                }
            }
            if (i >= size)
                return XmlProlog::CutOff;
            ++i;
            continue;
        } else if (i + 1 >= size || endsInside(data, size, i, "<!--") || endsInside(data, size, i, "<!DOCTYPE")) {
            return XmlProlog::CutOff;
        } else if (startsAt(data, size, i, "<!")) {
            // <!ENTITY, <!ELEMENT, <![CDATA[ before the root: nothing a prolog may hold.
            return XmlProlog::Declares;
        } else {
            return XmlProlog::Clean;
        }
        if (i >= size)
            return XmlProlog::CutOff;
    }
    return XmlProlog::CutOff;
}

// Why the text breaks the bounds of a whole document (`bounds`, MaxXmlAttributes per tag and
// the wide tags and namespace declarations above); empty when it keeps them. One pass that
// counts the markup of each tag and the '=' outside quotes, comments, PIs and CDATA skipped:
// a parser that reads a tag otherwise stops at an error before it counts any further.
template<typename Char>
QString xmlBoundsFault(const Char *data, qsizetype size, const XmlBounds &bounds = LargeXmlBounds)
{
    using outsidexml::endOf;
    using outsidexml::startsAt;
    qint64 nodes = 0, attributes = 0, wideWeight = 0, namespaces = 0;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] != Char('<')) {
            ++i;
            continue;
        }
        if (!startsAt(data, size, i, "</") && ++nodes > bounds.maxNodes)
            return xmlTooManyNodesText(bounds.maxNodes);
        if (startsAt(data, size, i, "<!--")) {
            i = endOf(data, size, i + 4, "-->");
        } else if (startsAt(data, size, i, "<![CDATA[")) {
            i = endOf(data, size, i + 9, "]]>");
        } else if (startsAt(data, size, i, "<?")) {
            i = endOf(data, size, i + 2, "?>");
        } else {
            qint64 count = 0;
            Char quote = 0;
            bool gap = false; // white space before: a name may begin
            for (++i; i < size; ++i) {
                const Char c = data[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    quote = c;
                } else if (c == Char('=')) {
                    if (++count > MaxXmlAttributes)
                        return xmlTooManyAttributesText();
                    if (++attributes > bounds.maxAttributes)
                        return xmlTooManyDocumentAttributesText(bounds.maxAttributes);
                } else if (c == Char('>')) {
                    break;
                } else if (c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r')) {
                    gap = true;
                    continue;
                } else if (gap && startsAt(data, size, i, "xmlns") && ++namespaces > MaxXmlNamespaceDeclarations) {
                    return xmlTooManyNamespacesText();
                }
                gap = false;
            }
            if (count > WideXmlTag && (wideWeight += count * count) > MaxXmlWideWeight)
                return xmlTooManyWideTagsText();
        }
    }
    return QString();
}

inline QString xmlBoundsFault(const QByteArray &utf8, const XmlBounds &bounds = LargeXmlBounds)
{
    return xmlBoundsFault(utf8.constData(), utf8.size(), bounds);
}

inline QString xmlBoundsFault(const std::string &utf8, const XmlBounds &bounds = LargeXmlBounds)
{
    return xmlBoundsFault(utf8.data(), qsizetype(utf8.size()), bounds);
}

inline QString xmlBoundsFault(const QString &text, const XmlBounds &bounds = LargeXmlBounds)
{
    return xmlBoundsFault(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), bounds);
}

// Whether a whole document breaks the rule.
inline bool xmlDeclares(const QByteArray &utf8)
{
    return xmlProlog(utf8.constData(), utf8.size()) == XmlProlog::Declares;
}

inline bool xmlDeclares(const std::string &utf8)
{
    return xmlProlog(utf8.data(), qsizetype(utf8.size())) == XmlProlog::Declares;
}

inline bool xmlDeclares(const QString &text)
{
    return xmlProlog(reinterpret_cast<const char16_t *>(text.utf16()), text.size()) == XmlProlog::Declares;
}

// The same rule for a stream reader handed bytes whose encoding it decides itself (the
// parts of a package): called on each token, it refuses the DTD token, which the reader
// gives before any entity it declares can be used. True when the token was refused.
inline bool refuseXmlDeclarations(QXmlStreamReader &reader)
{
    if (reader.tokenType() != QXmlStreamReader::DTD)
        return false;
    if (!reader.text().contains(QLatin1Char('[')) && reader.entityDeclarations().isEmpty())
        return false;
    reader.raiseError(xmlDeclarationsRefusedText());
    return true;
}

// Walks the document `reader` stands before to its end, counting levels. False with
// `error` set past `maxDepth`, or when the document is not well-formed: a reader that
// went on past the fault might find more levels.
inline bool xmlWalkWithin(QXmlStreamReader &reader, int maxDepth, QString *error)
{
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth) {
            if (error)
                *error = xmlTooDeepText(maxDepth);
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (reader.hasError()) {
        if (error)
            *error = xmlMalformedText(reader);
        return false;
    }
    return true;
}

// Outside XML by the one rule, ready for a reader: false with `error` set when the document
// is refused (damaged UTF-8 names its line). Otherwise `asIs` says whether a reader may be
// handed the bytes themselves; when not, `text` holds them decoded, which hands the reader
// no encoding to believe.
inline bool outsideXmlInput(const QByteArray &bytes, const XmlBounds &bounds, bool *asIs, QString *text,
                            QString *error)
{
    QString fault;
    *asIs = false;
    if (bounds.maxBytes > 0 && bytes.size() > bounds.maxBytes) {
        fault = xmlTooLargeText(bounds.maxBytes);
    } else if (xmlReadsAsIs(bytes)) {
        *asIs = true;
        fault = xmlDeclares(bytes) ? xmlDeclarationsRefusedText() : xmlBoundsFault(bytes, bounds);
    } else {
        qsizetype damaged = -1;
        *text = decodeXmlText(bytes, &damaged);
        if (damaged >= 0)
            fault = damagedUtf8Text(lineOfOffset(bytes, damaged));
        else
            fault = xmlDeclares(*text) ? xmlDeclarationsRefusedText() : xmlBoundsFault(*text, bounds);
    }
    if (fault.isEmpty())
        return true;
    text->clear();
    if (error)
        *error = fault;
    return false;
}

// Outside XML for a reader that builds a tree (QDom): its text by the one rule, when it is
// read and nests no deeper than `maxDepth`; false with `error` set otherwise.
inline bool outsideXmlText(const QByteArray &bytes, QString *text, QString *error,
                           const XmlBounds &bounds = LargeXmlBounds, int maxDepth = MaxNestingDepth)
{
    bool asIs = false;
    QString decoded;
    if (!outsideXmlInput(bytes, bounds, &asIs, &decoded, error))
        return false;
    if (asIs)
        decoded = QString::fromUtf8(bytes);
    QXmlStreamReader walk(decoded);
    if (!xmlWalkWithin(walk, maxDepth, error))
        return false;
    *text = decoded;
    return true;
}

// Hands an XML file's bytes to a stream reader by the one rule; a document that breaks it
// reaches the reader as an error (errorString() says why), never as data.
inline void addXmlData(QXmlStreamReader &reader, const QByteArray &bytes, const XmlBounds &bounds = LargeXmlBounds)
{
    bool asIs = false;
    QString text;
    QString error;
    if (!outsideXmlInput(bytes, bounds, &asIs, &text, &error))
        reader.raiseError(error);
    else if (asIs)
        reader.addData(bytes);
    else
        reader.addData(text);
}

// Sets `reader` on `file` (open for reading, not in text mode) as addXmlData does. Plain
// UTF-8 is streamed from the file as the reader goes, so a large file is never held
// whole; other files are decoded whole first. `file` must stay open while the reader reads.
inline void setXmlFile(QXmlStreamReader &reader, QFile &file, const XmlBounds &bounds = LargeXmlBounds)
{
    if (bounds.maxBytes > 0 && file.size() > bounds.maxBytes) {
        reader.raiseError(xmlTooLargeText(bounds.maxBytes));
        return;
    }
    if (!file.isSequential()) {
        // The declaration stands in the first bytes; validity needs them all.
        const QByteArray head = file.peek(4096);
        if (xmlReadsAsIs(head, restOfFileIsValidUtf8(file)) && file.seek(0)) {
            // The prolog is read as far as it goes, which is near the start in any real file.
            XmlProlog prolog = XmlProlog::CutOff;
            for (qint64 window = 1 << 16; prolog == XmlProlog::CutOff; window *= 2) {
                const QByteArray start = file.peek(window);
                prolog = xmlProlog(start.constData(), start.size());
                if (start.size() < window)
                    break;
            }
            // Mapped, not read: the whole file is scanned without being held.
            QString fault;
            if (prolog == XmlProlog::Declares) {
                fault = xmlDeclarationsRefusedText();
            } else if (uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
                fault = xmlBoundsFault(reinterpret_cast<const char *>(mapped), qsizetype(file.size()), bounds);
                file.unmap(mapped);
            }
            if (!fault.isEmpty())
                reader.raiseError(fault);
            else
                reader.setDevice(&file);
            return;
        }
        file.seek(0);
    }
    addXmlData(reader, bounds.maxBytes > 0 ? file.read(bounds.maxBytes + 1) : file.readAll(), bounds);
}

} // namespace velmor
