#pragma once
// The one rule for turning the bytes of a text file from outside into text.
// Files come from many tools: older ones write GB18030 or Big5, others write
// UTF-8 but keep the declaration of an older encoding. So:
//   1. a byte-order mark decides (UTF-8, UTF-16, UTF-32);
//   2. bytes that are valid UTF-8 are UTF-8, whatever a declaration says;
//   3. otherwise the encoding the file declares, when it names one we can decode (UTF-8
//      only for formats that were UTF-8 from their start, see DeclaredUtf8);
//   4. otherwise GB18030, the encoding such files come in.
// Header-only so that libraries that may not link Velmor.Core use the same rule.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <cstring>
#include <limits>

namespace velmor {

// Where the first sequence that is not strict UTF-8 begins (overlong forms, surrogates,
// anything above U+10FFFF, a cut-off sequence); -1 when there is none.
inline qsizetype invalidUtf8Offset(const char *data, qsizetype size)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *p = begin;
    const auto *end = p + size;
    while (p < end) {
        // Runs of ASCII, the bulk of every order file, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return p - begin;
        }
        if (end - p <= more)
            return p - begin;
        if (p[1] < low || p[1] > high)
            return p - begin;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return p - begin;
        }
        p += more + 1;
    }
    return -1;
}

inline bool isValidUtf8(const char *data, qsizetype size)
{
    return invalidUtf8Offset(data, size) < 0;
}

inline bool isValidUtf8(const QByteArray &bytes)
{
    return isValidUtf8(bytes.constData(), bytes.size());
}

// The bytes as GB18030 text when they are exactly that (every sequence valid, nothing cut
// off, and the text encodes back to the same bytes); false otherwise.
inline bool decodeGb18030Exactly(const QByteArray &bytes, QString *text)
{
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    if (!gb18030)
        return false;
    QTextCodec::ConverterState state;
    const QString decoded = gb18030->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0 || gb18030->fromUnicode(decoded) != bytes)
        return false;
    if (text)
        *text = decoded;
    return true;
}

// Text a settings file may hold: UTF-8, or GB18030 from older tools.
inline bool isUtf8OrGb18030Text(const QByteArray &bytes)
{
    return isValidUtf8(bytes) || decodeGb18030Exactly(bytes, nullptr);
}

// The bytes at the end of `data` that begin a sequence the data cuts off (0 to 3).
inline int cutOffUtf8Tail(const char *data, int size)
{
    for (int back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Whether the rest of `file`, from where it stands, is valid UTF-8; read in pieces.
inline bool restOfFileIsValidUtf8(QFile &file)
{
    QByteArray piece;
    int carried = 0;
    for (;;) {
        piece.resize(carried + (1 << 16));
        const qint64 n = file.read(piece.data() + carried, 1 << 16);
        if (n < 0)
            return false;
        if (n == 0)
            return carried == 0;
        const int size = carried + int(n);
        carried = cutOffUtf8Tail(piece.constData(), size);
        if (!isValidUtf8(piece.constData(), size - carried))
            return false;
        std::memmove(piece.data(), piece.constData() + size - carried, size_t(carried));
    }
}

// The codec a byte-order mark names, and the mark's length; null when there is none.
inline QTextCodec *codecByByteOrderMark(const QByteArray &bytes, int *markLength)
{
    struct Mark { const char *bytes; int length; const char *codec; };
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    static const Mark marks[] = {
        {"\xEF\xBB\xBF", 3, "UTF-8"},
        {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
        {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
        {"\xFF\xFE", 2, "UTF-16LE"},
        {"\xFE\xFF", 2, "UTF-16BE"},
    };
    for (const Mark &m : marks) {
        if (bytes.size() >= m.length && std::memcmp(bytes.constData(), m.bytes, size_t(m.length)) == 0) {
            *markLength = m.length;
            return QTextCodec::codecForName(m.codec);
        }
    }
    *markLength = 0;
    return nullptr;
}

// What a declaration of UTF-8 on bytes that are not valid UTF-8 means.
enum class DeclaredUtf8 {
    // Order and label files: older tools wrote their code page under a UTF-8 declaration.
    MeansLegacy,
    // Formats that were UTF-8 from their start (version-1 design documents): the text is
    // UTF-8 with a damaged sequence, which becomes U+FFFD; the rest stays as written.
    MeansUtf8,
};

// The bytes as text by the rule above; `declared` is the encoding the file names, if any.
inline QString decodeText(const QByteArray &bytes, const QByteArray &declared = QByteArray(),
                          DeclaredUtf8 utf8Declared = DeclaredUtf8::MeansLegacy)
{
    int mark = 0;
    if (QTextCodec *codec = codecByByteOrderMark(bytes, &mark))
        return codec->toUnicode(bytes.constData() + mark, bytes.size() - mark);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QTextCodec *codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared);
    if (codec && codec->mibEnum() == 106 && utf8Declared == DeclaredUtf8::MeansUtf8)
        return QString::fromUtf8(bytes);
    // Otherwise a declaration read from bytes that are not UTF-8 cannot truthfully name
    // UTF-8, UTF-16 or UTF-32: such files were written in the legacy encoding.
    if (!codec || codec->mibEnum() == 106 || codec->name().startsWith("UTF-"))
        codec = QTextCodec::codecForName("GB18030");
    return codec->toUnicode(bytes);
}

// The encoding named by the XML declaration at the start of `bytes` ("GB2312"), empty when none.
inline QByteArray xmlDeclaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    const int end = bytes.indexOf("?>");
    if (end < 0)
        return QByteArray();
    const QByteArray declaration = bytes.left(end);
    int at = declaration.indexOf("encoding");
    if (at < 0)
        return QByteArray();
    at += 8;
    while (at < declaration.size() && (declaration.at(at) == ' ' || declaration.at(at) == '\t'
                                       || declaration.at(at) == '\r' || declaration.at(at) == '\n'
                                       || declaration.at(at) == '='))
        ++at;
    if (at >= declaration.size() || (declaration.at(at) != '"' && declaration.at(at) != '\''))
        return QByteArray();
    const char quote = declaration.at(at);
    const int close = declaration.indexOf(quote, at + 1);
    return close < 0 ? QByteArray() : declaration.mid(at + 1, close - at - 1).trimmed();
}

// UTF-16 without a byte-order mark, told by the first bytes as XML itself tells it
// (the document begins with '<'); null otherwise.
inline QTextCodec *xmlUtf16CodecWithoutMark(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return nullptr;
    if (bytes.at(0) == '<' && bytes.at(1) == 0 && bytes.at(2) != 0 && bytes.at(3) == 0)
        return QTextCodec::codecForName("UTF-16LE");
    if (bytes.at(0) == 0 && bytes.at(1) == '<' && bytes.at(2) == 0 && bytes.at(3) != 0)
        return QTextCodec::codecForName("UTF-16BE");
    return nullptr;
}

// The text of an XML file by the rule above, without its declaration: the text is no
// longer in the encoding that names, and a reader handed text still refuses a name
// it does not know ("ANSI").
inline QString decodeXmlText(const QByteArray &bytes, DeclaredUtf8 utf8Declared = DeclaredUtf8::MeansLegacy)
{
    QTextCodec *utf16 = xmlUtf16CodecWithoutMark(bytes);
    QString text = utf16 ? utf16->toUnicode(bytes) : decodeText(bytes, xmlDeclaredEncoding(bytes), utf8Declared);
    if (text.startsWith(QLatin1String("<?xml")) && text.size() > 5
        && (text.at(5).isSpace() || text.at(5) == QLatin1Char('?'))) {
        const int end = text.indexOf(QLatin1String("?>"));
        if (end > 0)
            text.remove(0, end + 2);
    }
    return text;
}

// True when an XML reader handed the bytes themselves reads them as decodeXmlText
// does: plain UTF-8 declared as UTF-8 or not at all. Saves a copy of large files;
// otherwise the reader must be given the text, as it would believe the declaration.
// `valid` answers whether the bytes are valid UTF-8, for callers that check that apart.
inline bool xmlReadsAsIs(const QByteArray &head, bool valid)
{
    int mark = 0;
    if (!valid || codecByByteOrderMark(head, &mark) || xmlUtf16CodecWithoutMark(head))
        return false;
    const QByteArray declared = xmlDeclaredEncoding(head).toLower();
    return declared.isEmpty() || declared == "utf-8" || declared == "utf8";
}

inline bool xmlReadsAsIs(const QByteArray &bytes)
{
    return xmlReadsAsIs(bytes, isValidUtf8(bytes));
}

} // namespace velmor
