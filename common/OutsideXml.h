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

inline QString xmlTooManyAttributesText(int maxAttributes = MaxXmlAttributes)
{
    return QCoreApplication::translate("velmor::OutsideXml", "XML元素的属性超过%1个，不予读取").arg(maxAttributes);
}

inline QString xmlMalformedText(const QXmlStreamReader &reader)
{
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

// Whether some tag of the text holds more than `maxAttributes` attributes: one pass
// counting the '=' outside quotes of each tag, comments, PIs and CDATA skipped. A
// parser that reads the tag otherwise stops at an error before it counts any further.
template<typename Char>
bool xmlCrowded(const Char *data, qsizetype size, int maxAttributes = MaxXmlAttributes)
{
    using outsidexml::endOf;
    using outsidexml::startsAt;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] != Char('<')) {
            ++i;
        } else if (startsAt(data, size, i, "<!--")) {
            i = endOf(data, size, i + 4, "-->");
        } else if (startsAt(data, size, i, "<![CDATA[")) {
            i = endOf(data, size, i + 9, "]]>");
        } else if (startsAt(data, size, i, "<?")) {
            i = endOf(data, size, i + 2, "?>");
        } else {
            int count = 0;
            Char quote = 0;
            for (++i; i < size; ++i) {
                const Char c = data[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    quote = c;
                } else if (c == Char('=')) {
                    if (++count > maxAttributes)
                        return true;
                } else if (c == Char('>')) {
                    break;
                }
            }
        }
    }
    return false;
}

inline bool xmlCrowded(const QByteArray &utf8)
{
    return xmlCrowded(utf8.constData(), utf8.size());
}

inline bool xmlCrowded(const std::string &utf8)
{
    return xmlCrowded(utf8.data(), qsizetype(utf8.size()));
}

inline bool xmlCrowded(const QString &text)
{
    return xmlCrowded(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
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

// Outside XML for a reader that builds a tree (QDom): its text by the one decoding rule,
// when it declares nothing and nests no deeper than `maxDepth`; false with `error` set
// otherwise. A text hands the parser no encoding to believe.
inline bool outsideXmlText(const QByteArray &bytes, QString *text, QString *error, int maxDepth = MaxNestingDepth,
                           DeclaredUtf8 utf8Declared = DeclaredUtf8::MeansLegacy)
{
    const QString decoded = xmlReadsAsIs(bytes) ? QString::fromUtf8(bytes) : decodeXmlText(bytes, utf8Declared);
    if (xmlDeclares(decoded)) {
        if (error)
            *error = xmlDeclarationsRefusedText();
        return false;
    }
    if (xmlCrowded(decoded)) {
        if (error)
            *error = xmlTooManyAttributesText();
        return false;
    }
    QXmlStreamReader walk(decoded);
    if (!xmlWalkWithin(walk, maxDepth, error))
        return false;
    *text = decoded;
    return true;
}

// Hands an XML file's bytes to a stream reader by the one decoding rule; a document that
// breaks the rule above reaches it as an error (errorString() says why), never as data.
inline void addXmlData(QXmlStreamReader &reader, const QByteArray &bytes)
{
    if (xmlReadsAsIs(bytes)) {
        if (xmlDeclares(bytes))
            reader.raiseError(xmlDeclarationsRefusedText());
        else if (xmlCrowded(bytes))
            reader.raiseError(xmlTooManyAttributesText());
        else
            reader.addData(bytes);
        return;
    }
    const QString text = decodeXmlText(bytes);
    if (xmlDeclares(text))
        reader.raiseError(xmlDeclarationsRefusedText());
    else if (xmlCrowded(text))
        reader.raiseError(xmlTooManyAttributesText());
    else
        reader.addData(text);
}

// Sets `reader` on `file` (open for reading, not in text mode) as addXmlData does. Plain
// UTF-8 is streamed from the file as the reader goes, so a large file is never held
// whole; other files are decoded whole first. `file` must stay open while the reader reads.
inline void setXmlFile(QXmlStreamReader &reader, QFile &file)
{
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
            uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
            const bool crowded = mapped && xmlCrowded(reinterpret_cast<const char *>(mapped), qsizetype(file.size()));
            if (mapped)
                file.unmap(mapped);
            if (prolog == XmlProlog::Declares)
                reader.raiseError(xmlDeclarationsRefusedText());
            else if (crowded)
                reader.raiseError(xmlTooManyAttributesText());
            else
                reader.setDevice(&file);
            return;
        }
        file.seek(0);
    }
    addXmlData(reader, file.readAll());
}

} // namespace velmor
