#pragma once
// Text in and out of XML files. Text of an element of outside XML is read without recursion. Qt's
// readElementText(IncludeChildElements) recurses once per nested element, so a file
// with a hundred thousand levels ends the process; this reads any depth in a loop and
// refuses beyond a bound that no real file comes near.

#include <QString>
#include <QXmlStreamReader>

namespace velmor {

constexpr int MaxXmlTextDepth = 256;

// False when the text holds a character XML 1.0 cannot carry (C0 controls but tab and
// line ends, U+FFFE, U+FFFF, a surrogate without its pair): a file holding one no longer
// parses.
inline bool isXmlText(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xFFFE);
        if (QChar::isSurrogate(u) || !allowed)
            return false;
    }
    return true;
}

// Reader on a start element: returns the text of it and its descendants and leaves the
// reader on its end element. Beyond maxDepth levels below it the reader gets an error
// (errorString() names the bound) and the text read so far is returned.
inline QString readElementTextBounded(QXmlStreamReader &reader, int maxDepth = MaxXmlTextDepth)
{
    QString text;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text();
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth) {
                reader.raiseError(QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth));
                return text;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return text;
            break;
        case QXmlStreamReader::Invalid:
            return text;
        default:
            break;
        }
    }
    return text;
}

} // namespace velmor
