#pragma once
// The one rule for turning the bytes of a text file from outside into text.
// Files come from many tools: older ones write GB18030 or Big5, others write
// UTF-8 but keep the declaration of an older encoding. So:
//   1. a byte-order mark decides (UTF-8, UTF-16, UTF-32);
//   2. bytes that are valid UTF-8 are UTF-8, unless the file declares a legacy encoding and
//      the bytes hold no three- or four-byte sequence (Chinese in UTF-8 always has them);
//   3. bytes that read as UTF-8 but for a few damaged sequences (a character cut in half,
//      a stray byte) are damaged UTF-8: refused with the line, never read as another encoding;
//      so are bytes that cannot tell (a few sequences either way, or two-byte sequences
//      only under a declaration that names no encoding we know);
//   4. otherwise the encoding the file declares, when it names one we can decode but
//      UTF-8: older tools wrote their code page under a UTF-8 declaration;
//   5. otherwise GB18030, the encoding such files come in;
//   6. bytes that their encoding cannot read whole (a bad byte or a character cut off in
//      the encoding of 4 or 5, a lone surrogate in UTF-16) are refused with the line as
//      damaged UTF-8 is, never read with U+FFFD.
// Header-only so that libraries that may not link Velmor.Core use the same rule.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <cstring>
#include <limits>

namespace velmor {

namespace textdecoding {

// Length of the strict UTF-8 sequence at `p` (overlong forms, surrogates, anything above
// U+10FFFF and a cut-off sequence are none); 0 when there is none.
inline int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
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
        return 0;
    }
    if (end - p <= more)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return more + 1;
}

// Skips the run of ASCII at `p`, the bulk of every order file, eight bytes at a time.
inline const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

} // namespace textdecoding

// Where the first sequence that is not strict UTF-8 begins (overlong forms, surrogates,
// anything above U+10FFFF, a cut-off sequence); -1 when there is none.
inline qsizetype invalidUtf8Offset(const char *data, qsizetype size)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *end = begin + size;
    for (const unsigned char *p = textdecoding::skipAscii(begin, end); p < end; p = textdecoding::skipAscii(p, end)) {
        const int length = textdecoding::utf8SequenceLength(p, end);
        if (length == 0)
            return p - begin;
        p += length;
    }
    return -1;
}

// Where the bytes stop being text in `codec`: the first sequence it cannot read (a bad
// byte, a character cut off at the end), found as the first character that does not encode
// back to the bytes it came from; -1 when the whole text encodes back to the same bytes.
// The decoders put U+FFFD in place of a bad sequence without counting it, so only the way
// back tells. Some put a stand-in there that does encode back to the same byte (Big5 and
// the Korean codec read 0x80 as U+0080 and 0xFF as a private-use character, windows-1252
// its unassigned bytes as C1 controls): no text holds such a character made of one byte,
// so it is a fault too. `text` gets the decoded text when it is exact.
inline bool isStandInOfOneByte(QChar c, const QByteArray &back)
{
    const ushort u = c.unicode();
    return back.size() == 1 && ((u >= 0x80 && u < 0xA0) || (u >= 0xE000 && u <= 0xF8FF));
}

inline bool mayHoldStandIns(const QString &decoded)
{
    for (const QChar c : decoded) {
        const ushort u = c.unicode();
        if ((u >= 0x80 && u < 0xA0) || (u >= 0xE000 && u <= 0xF8FF))
            return true;
    }
    return false;
}

inline qsizetype inexactDecodingOffset(QTextCodec *codec, const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state;
    const QString decoded = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0 && !mayHoldStandIns(decoded)
        && codec->fromUnicode(decoded) == bytes) {
        if (text)
            *text = decoded;
        return -1;
    }
    // Only on refusal: character by character, to name the line.
    qsizetype at = 0;
    for (int i = 0; i < decoded.size(); ++i) {
        const int length = decoded.at(i).isHighSurrogate() && i + 1 < decoded.size() ? 2 : 1;
        const QByteArray back = codec->fromUnicode(decoded.constData() + i, length);
        if (back.isEmpty() || bytes.mid(at, back.size()) != back || isStandInOfOneByte(decoded.at(i), back))
            return at;
        at += back.size();
        i += length - 1;
    }
    // A text with stand-ins of two-byte characters only (a private-use Big5 code) is exact.
    if (at == bytes.size() && state.invalidChars == 0 && state.remainingChars == 0) {
        if (text)
            *text = decoded;
        return -1;
    }
    return at < bytes.size() ? at : 0;
}

// The bytes as GB18030 text when they are exactly that (every sequence valid, nothing cut
// off, and the text encodes back to the same bytes); false otherwise.
inline bool decodeGb18030Exactly(const QByteArray &bytes, QString *text)
{
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    return gb18030 && inexactDecodingOffset(gb18030, bytes, text) < 0;
}

// Whether `declared` names a legacy encoding that we can decode: an older tool's code page,
// not UTF-8, UTF-16 or UTF-32.
inline bool isLegacyDeclaration(const QByteArray &declared)
{
    if (declared.isEmpty())
        return false;
    QTextCodec *codec = QTextCodec::codecForName(declared);
    return codec && codec->mibEnum() != 106 && !codec->name().startsWith("UTF-")
        && !codec->name().startsWith("ISO-10646");
}

// Counts of the sound two-byte and three- or four-byte UTF-8 sequences and of the bytes
// that begin none.
struct Utf8Census
{
    qsizetype shortValid = 0;
    qsizetype longValid = 0;
    qsizetype invalid = 0;
};

inline Utf8Census utf8Census(const char *data, qsizetype size)
{
    Utf8Census census;
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *end = begin + size;
    for (const unsigned char *p = textdecoding::skipAscii(begin, end); p < end; p = textdecoding::skipAscii(p, end)) {
        const int length = textdecoding::utf8SequenceLength(p, end);
        if (length == 0) {
            ++census.invalid;
            ++p;
            continue;
        }
        ++(length == 2 ? census.shortValid : census.longValid);
        p += length;
    }
    return census;
}

// A declared legacy encoding is followed when the bytes hold no three- or four-byte UTF-8
// sequence: Chinese in UTF-8 always has them, while a few GB2312 characters (欧式, 木) form
// two-byte sequences by chance.
inline bool followsLegacyDeclaration(const char *data, qsizetype size, const QByteArray &declared)
{
    return isLegacyDeclaration(declared) && utf8Census(data, size).longValid == 0;
}

// GB18030 text forms a sound three-byte UTF-8 sequence by chance about once in thirty
// characters; one in fewer than this many is UTF-8 with faults as much as GB18030.
constexpr qsizetype gb18030CharactersToTell = 8;

// Where damaged UTF-8 begins, or where bytes that cannot tell begin: both are refused.
// A byte-order mark of UTF-8 says UTF-8, so any fault after it is damage. A legacy
// declaration is followed when the bytes hold no three- or four-byte sequence. Otherwise
// the sequences that read as UTF-8 must outweigh the faults: a Chinese character is three
// bytes in UTF-8, and GB18030 text forms such a sequence only by chance, far more rarely
// than it breaks the rule, while short two-byte sequences it forms often (one character in
// seven), so those count only when they far outnumber the faults (accented Latin text).
// A character cut in half is two faults. Bytes that are GB18030 exactly are GB18030 only
// when its characters are many more than the sound three-byte sequences: a few sequences
// either way (a short value with a flipped bit reads as GB18030 just as well) cannot tell,
// and a refusal is mended by saving again, a garbled label is not. Without any such
// sequence, one damage of a value of two characters or more cannot give them; a single
// GB18030 character is a UTF-8 one cut in half as much.
// -1 when the bytes are valid UTF-8, GB18030 that tells, or no UTF-8 at all (left to the
// legacy encoding, whose own reader names the fault).
inline qsizetype damagedUtf8Offset(const char *data, qsizetype size, const QByteArray &declared = QByteArray())
{
    const qsizetype first = invalidUtf8Offset(data, size);
    const bool marked = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    if (first < 0) {
        // A declaration that names no encoding we know ("GB2313", "ANSI") over bytes whose
        // only sequences are two-byte ones (欧式 in GB2312 reads as "ŷʽ"): neither tells.
        if (marked || declared.isEmpty() || QTextCodec::codecForName(declared))
            return -1;
        const Utf8Census census = utf8Census(data, size);
        if (census.longValid > 0 || census.shortValid == 0)
            return -1;
        const auto *begin = reinterpret_cast<const unsigned char *>(data);
        return textdecoding::skipAscii(begin, begin + size) - begin;
    }
    if (marked)
        return first;
    const Utf8Census census = utf8Census(data, size);
    if (census.longValid == 0 && isLegacyDeclaration(declared))
        return -1;
    if (2 * census.longValid > census.invalid || census.shortValid > 4 * census.invalid)
        return first;
    QString gb18030;
    if (decodeGb18030Exactly(QByteArray::fromRawData(data, int(size)), &gb18030)) {
        qsizetype characters = 0;
        for (const QChar c : qAsConst(gb18030))
            characters += c.unicode() >= 0x80;
        const qsizetype needed = census.longValid == 0 ? 2 : gb18030CharactersToTell * census.longValid;
        return characters >= needed ? -1 : first;
    }
    // Not GB18030 either: damaged UTF-8 when the sound sequences are more than text in
    // another encoding forms by chance (a bad byte in such text is left to its own reader).
    if (2 * (2 * census.longValid + census.shortValid) >= census.invalid)
        return first;
    return -1;
}

inline qsizetype damagedUtf8Offset(const QByteArray &bytes, const QByteArray &declared = QByteArray())
{
    return damagedUtf8Offset(bytes.constData(), bytes.size(), declared);
}

// Why damaged text (UTF-8, or the legacy encoding) was refused; the caller names the file.
inline QString damagedUtf8Text(int line)
{
    return QCoreApplication::translate("velmor::TextDecoding", "第%1行的文字编码无法识别").arg(line);
}

inline bool isValidUtf8(const char *data, qsizetype size)
{
    return invalidUtf8Offset(data, size) < 0;
}

inline bool isValidUtf8(const QByteArray &bytes)
{
    return isValidUtf8(bytes.constData(), bytes.size());
}

// Text a settings file may hold: UTF-8, or GB18030 from older tools; damaged UTF-8 is
// neither, though its bytes often read as GB18030.
inline bool isUtf8OrGb18030Text(const QByteArray &bytes)
{
    return isValidUtf8(bytes) || (damagedUtf8Offset(bytes) < 0 && decodeGb18030Exactly(bytes, nullptr));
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

// The lines (from 1) that `text` begins; CR LF, LF and a lone CR each end one.
inline int linesOf(const QString &text)
{
    int line = 1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')
            || (c == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

// The wide codec (UTF-16, UTF-32) the bytes are in, by their mark or, without one, as XML
// tells it; null for any other encoding. `markLength` gets the mark's length.
inline QTextCodec *wideCodec(const QByteArray &bytes, int *markLength)
{
    QTextCodec *codec = codecByByteOrderMark(bytes, markLength);
    if (codec && codec->mibEnum() != 106)
        return codec;
    *markLength = 0;
    return xmlUtf16CodecWithoutMark(bytes);
}

// The line (from 1) that the byte at `offset` stands on; CR LF, LF and a lone CR each end one.
// In UTF-16 and UTF-32 a line end is a character, not every byte 0x0A.
inline int lineOfOffset(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype end = qBound<qsizetype>(0, offset, bytes.size());
    int mark = 0;
    if (QTextCodec *wide = wideCodec(bytes, &mark)) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return end <= mark ? 1 : linesOf(wide->toUnicode(bytes.constData() + mark, int(end - mark), &state));
    }
    int line = 1;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
            ++line;
    }
    return line;
}

// The bytes after `mark` in the wide `codec`: -1 with the text when every unit reads;
// otherwise where the first that does not stands (a lone surrogate, a unit above U+10FFFF,
// a unit cut off at the end), which the decoder passes on or drops without a count.
inline qsizetype wideDecodingFault(QTextCodec *codec, const QByteArray &bytes, int mark, QString *text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString decoded = codec->toUnicode(bytes.constData() + mark, bytes.size() - mark, &state);
    const int unit = codec->name().startsWith("UTF-32") ? 4 : 2;
    qsizetype at = mark;
    for (int i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate()) {
            ++i;
            at += 4;
            continue;
        }
        if (c.isSurrogate() || (state.invalidChars > 0 && c == QChar::ReplacementCharacter))
            return at;
        at += unit;
    }
    if (state.remainingChars > 0)
        return at;
    if (text)
        *text = decoded;
    return -1;
}

// The codec of bytes that are not UTF-8 (steps 4 and 5 of the rule).
inline QTextCodec *legacyCodec(const QByteArray &declared)
{
    QTextCodec *codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared);
    // A declaration read from bytes that are not UTF-8 cannot truthfully name UTF-8, UTF-16
    // or UTF-32: such files were written in the legacy encoding.
    // GBK and GB2312 are read as GB18030, which holds them: their own decoder turns a byte
    // that is no character (0xFF) into one of the private area and the fault goes unseen.
    if (!codec || codec->mibEnum() == 106 || codec->name().startsWith("UTF-") || codec->name() == "GBK")
        codec = QTextCodec::codecForName("GB18030");
    return codec;
}

// The bytes as text by the rule above; `declared` is the encoding the file names, if any.
// Damaged UTF-8, and bytes that the legacy encoding cannot read whole (a bad byte, a
// character cut in half), give a null text, with where the fault begins in `damagedAt`:
// never a text with U+FFFD in place of what the file said.
inline QString decodeText(const QByteArray &bytes, const QByteArray &declared = QByteArray(),
                          qsizetype *damagedAt = nullptr)
{
    if (damagedAt)
        *damagedAt = -1;
    int mark = 0;
    QTextCodec *marked = codecByByteOrderMark(bytes, &mark);
    if (marked && marked->mibEnum() != 106) {
        QString text;
        const qsizetype fault = wideDecodingFault(marked, bytes, mark, &text);
        if (fault >= 0 && damagedAt)
            *damagedAt = fault;
        return fault >= 0 ? QString() : text;
    }
    qsizetype damaged = damagedUtf8Offset(bytes, declared);
    if (damaged < 0 && (marked || (isValidUtf8(bytes) && !followsLegacyDeclaration(bytes.constData(), bytes.size(), declared))))
        return QString::fromUtf8(bytes.constData() + mark, bytes.size() - mark);
    QString text;
    if (damaged < 0)
        damaged = inexactDecodingOffset(legacyCodec(declared), bytes, &text);
    if (damaged >= 0) {
        if (damagedAt)
            *damagedAt = damaged;
        return QString();
    }
    return text;
}

// Where decodeText refuses the bytes (damaged UTF-8, or a sequence the legacy encoding
// cannot read); -1 when they read. For readers that check before they parse the bytes.
inline qsizetype undecodableOffset(const QByteArray &bytes, const QByteArray &declared = QByteArray())
{
    int mark = 0;
    QTextCodec *marked = codecByByteOrderMark(bytes, &mark);
    if (marked && marked->mibEnum() != 106)
        return wideDecodingFault(marked, bytes, mark, nullptr);
    const qsizetype damaged = damagedUtf8Offset(bytes, declared);
    if (damaged >= 0 || marked || (isValidUtf8(bytes) && !followsLegacyDeclaration(bytes.constData(), bytes.size(), declared)))
        return damaged;
    return inexactDecodingOffset(legacyCodec(declared), bytes, nullptr);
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

// The text of an XML file by the rule above, without its declaration: the text is no
// longer in the encoding that names, and a reader handed text still refuses a name
// it does not know ("ANSI").
// Damaged text gives a null text, as decodeText does.
inline QString decodeXmlText(const QByteArray &bytes, qsizetype *damagedAt = nullptr)
{
    if (damagedAt)
        *damagedAt = -1;
    QTextCodec *utf16 = xmlUtf16CodecWithoutMark(bytes);
    QString text;
    if (!utf16) {
        text = decodeText(bytes, xmlDeclaredEncoding(bytes), damagedAt);
    } else if (const qsizetype fault = wideDecodingFault(utf16, bytes, 0, &text); fault >= 0) {
        if (damagedAt)
            *damagedAt = fault;
        return QString();
    }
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
