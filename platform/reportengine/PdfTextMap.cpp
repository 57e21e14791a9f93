/*
 * Corrects the character codes in a PDF's ToUnicode tables so that text taken from it matches what
 * was drawn. Text goes in first through addText, which notes the characters each raw font draws.
 * applyTo then asks replacements which codes the tables would name wrongly, finds the tables
 * through the cross-reference table and rewrites those that hold such a code. Since a rewritten
 * table changes size, stream lengths, object offsets and the startxref address change with it. A
 * layout it does not recognise makes applyTo return false with the PDF untouched.
 */
#include "PdfTextMap.h"

#include <QFontDatabase>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace LimeReport {

namespace {

// Qt's tables reach the Basic Multilingual Plane only, four hex digits a code.
constexpr uint kBmpEnd = 0x10000;

// Left out of the scan in replacements: a high and a low surrogate side by side would be read as
// one character, and glyphs would no longer line up with codes.
bool isSurrogate(uint u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

// CJK radicals (supplement and Kangxi), drawn with the glyphs of their ideographs.
bool isRadical(uint u)
{
    return u >= 0x2E80 && u <= 0x2FDF;
}

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// Both positions are byte offsets into the CMap data; applyTo replaces what lies between them and
// keeps the rest.
struct CMapEntries {
    int bodyStart = 0; // the first "N beginbfchar/beginbfrange" line
    int bodyEnd = 0;   // after the last "endbfchar/endbfrange"
    QMap<uint, QByteArray> map; // CID -> hex of its text
};

// The mapping section of a ToUnicode CMap as Qt writes it: bfchar and bfrange blocks,
// ranges given by a first code or by an array.
bool parseCMap(const QByteArray &data, CMapEntries *out)
{
    const QString text = QString::fromLatin1(data.constData(), data.size());
    // Reading starts behind the codespace section, whose own hex pair would otherwise be taken for
    // the start of a block.
    int from = text.indexOf(QLatin1String("endcodespacerange"));
    if (from < 0)
        return false;
    from += int(qstrlen("endcodespacerange"));
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]|[A-Za-z]+|\\d+"));
    struct Token {
        QString text;
        int start;
        int end;
    };
    QVector<Token> tokens;
    auto it = token.globalMatch(text, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        tokens.append({m.captured(0), m.capturedStart(), m.capturedEnd()});
    }
    // Accepts exactly four digits in angle brackets: 0041 gives 0x41, a longer or shorter string
    // sets ok to false.
    auto hexValue = [](const QString &t, bool *ok) {
        *ok = t.size() == 6 && t.startsWith(QLatin1Char('<'));
        return *ok ? t.midRef(1, 4).toUInt(ok, 16) : 0u;
    };
    bool sawBlock = false;
    // Each pass takes one block: a count, its kind, the entries and the end word. The count is not
    // compared with the entries; the end word closes the block.
    for (int i = 0; i < tokens.size();) {
        const QString &t = tokens.at(i).text;
        if (t == QLatin1String("endcmap"))
            break;
        if (i + 1 >= tokens.size() || t.isEmpty() || !t.at(0).isDigit())
            return false;
        const QString &kind = tokens.at(i + 1).text;
        if (kind != QLatin1String("beginbfchar") && kind != QLatin1String("beginbfrange"))
            return false;
        if (!sawBlock)
            out->bodyStart = tokens.at(i).start;
        sawBlock = true;
        const bool range = kind == QLatin1String("beginbfrange");
        const QString end = range ? QStringLiteral("endbfrange") : QStringLiteral("endbfchar");
        i += 2;
        while (i < tokens.size() && tokens.at(i).text != end) {
            bool ok = false;
            const uint lo = hexValue(tokens.at(i).text, &ok);
            if (!ok || i + 1 >= tokens.size())
                return false;
            if (!range) {
                const QString &dst = tokens.at(i + 1).text;
                if (!dst.startsWith(QLatin1Char('<')))
                    return false;
                // The target keeps its digits at whatever length it has, so a glyph that stands
                // for several characters comes through unchanged.
                out->map.insert(lo, dst.mid(1, dst.size() - 2).toLatin1());
                i += 2;
                continue;
            }
            const uint hi = hexValue(tokens.at(i + 1).text, &ok);
            if (!ok || hi < lo || i + 2 >= tokens.size())
                return false;
            i += 2;
            if (tokens.at(i).text == QLatin1String("[")) {
                ++i;
                // One target for each CID, then the closing bracket: 0003 to 0005 needs three
                // targets. hi has four digits at most, so the counter cannot wrap.
                for (uint cid = lo; cid <= hi; ++cid, ++i) {
                    if (i >= tokens.size() || !tokens.at(i).text.startsWith(QLatin1Char('<')))
                        return false;
                    const QString &dst = tokens.at(i).text;
                    out->map.insert(cid, dst.mid(1, dst.size() - 2).toLatin1());
                }
                if (i >= tokens.size() || tokens.at(i).text != QLatin1String("]"))
                    return false;
                ++i;
            } else {
                const uint first = hexValue(tokens.at(i).text, &ok);
                if (!ok)
                    return false;
                // With lo 0003, hi 0005 and first 0041, CID 3 gets 0041, CID 4 gets 0042 and CID 5
                // gets 0043.
                for (uint cid = lo; cid <= hi; ++cid)
                    out->map.insert(cid, hex4(first + cid - lo));
                ++i;
            }
        }
        if (i >= tokens.size())
            return false;
        // Moves on with each block, while bodyStart stays at the first.
        out->bodyEnd = tokens.at(i).end;
        ++i;
    }
    return sawBlock;
}

// Writes single entries only, since a replaced code may no longer fit a consecutive range. 250
// entries become blocks of 100, 100 and 50 in rising CID order. The last block gets no newline
// because the data kept from bodyEnd on follows it directly.
QByteArray bfcharBlocks(const QMap<uint, QByteArray> &map)
{
    QByteArray out;
    const QList<uint> cids = map.keys();
    // A CMap block holds at most 100 entries.
    for (int at = 0; at < cids.size(); at += 100) {
        const int n = std::min(100, int(cids.size()) - at);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (int k = at; k < at + n; ++k)
            out += '<' + hex4(cids.at(k)) + "> <" + map.value(cids.at(k)) + ">\n";
        out += "endbfchar";
        if (at + n < cids.size())
            out += '\n';
    }
    return out;
}

// Position and length count bytes of the PDF as passed in, before any edit is made.
struct Edit {
    int pos;
    int length;
    QByteArray text;
};

} // namespace

// Fonts are compared as raw fonts, so different QFont keys that resolve to the same one share a
// single set of characters.
PdfTextMap::Face &PdfTextMap::face(const QRawFont &font)
{
    for (Face &f : m_faces)
        if (f.font == font)
            return f;
    m_faces.append({font, {}});
    return m_faces.last();
}

void PdfTextMap::addText(const QFont &font, const QString &text)
{
    // The family list is part of the key, so fonts that differ only there do not share cached
    // faces.
    const QString key = font.key() + QLatin1Char('|') + font.families().join(QLatin1Char(','));
    QVector<QRawFont> &faces = m_fontsByKey[key];
    if (faces.isEmpty())
        faces = {QRawFont::fromFont(font), QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese)};
    // Surrogate pairs are joined here, so a character beyond the BMP arrives as one code and is
    // skipped below.
    const QVector<uint> chars = text.toUcs4();
    for (uint c : chars) {
        // ASCII is the lowest code point of its glyphs, so its entries are right as written.
        if (c < 0x80 || c >= kBmpEnd)
            continue;
        // The first face that has the character gets it: the font's own, then the one for
        // Simplified Chinese. A character that neither has is not recorded.
        for (const QRawFont &f : qAsConst(faces)) {
            if (f.isValid() && f.supportsCharacter(c)) {
                face(f).chars.insert(c);
                break;
            }
        }
    }
}

// Maps the code a table would give to the character really drawn. Example: a font uses one glyph
// for U+2F00 and U+4E00, and a label draws U+4E00. The scan meets U+2F00 first for that glyph, so
// the result holds 2F00 to 4E00.
QHash<uint, uint> PdfTextMap::replacements() const
{
    // Collected over all faces, because the result is applied to each table in the PDF without
    // regard to its font.
    QSet<uint> drawn;
    for (const Face &f : m_faces)
        drawn.unite(f.chars);
    QHash<uint, uint> out;
    QSet<uint> ambiguous;
    for (const Face &f : m_faces) {
        if (f.chars.isEmpty())
            continue;
        QHash<quint32, uint> drawnGlyphs; // glyph -> the character drawn with it
        for (uint c : f.chars) {
            const QChar ch(c);
            quint32 glyph = 0;
            int n = 1;
            // A glyph names one character: where a radical in the data and its ideograph
            // share one, the ideograph, so that the label's own words read right.
            if (f.font.glyphIndexesForChars(&ch, 1, &glyph, &n) && glyph != 0
                && (!drawnGlyphs.contains(glyph) || isRadical(drawnGlyphs.value(glyph))))
                drawnGlyphs.insert(glyph, c);
        }
        // The lowest code point of each of those glyphs, as the table gives it.
        QVector<QChar> all;
        QVector<uint> codes;
        all.reserve(int(kBmpEnd));
        codes.reserve(int(kBmpEnd));
        for (uint u = 1; u < kBmpEnd; ++u) {
            if (!isSurrogate(u)) {
                all.append(QChar(u));
                codes.append(u);
            }
        }
        QVector<quint32> glyphs(all.size());
        int n = glyphs.size();
        // The lookup below relies on glyphs and codes sharing an index; a face that returns
        // another number of glyphs is skipped.
        if (!f.font.glyphIndexesForChars(all.constData(), all.size(), glyphs.data(), &n) || n != all.size())
            continue;
        QSet<quint32> seen;
        for (int i = 0; i < n; ++i) {
            const quint32 glyph = glyphs.at(i);
            // Codes rise through the scan, so the first hit on a glyph is its lowest code and
            // later ones are passed over.
            if (glyph == 0 || seen.contains(glyph) || !drawnGlyphs.contains(glyph))
                continue;
            seen.insert(glyph);
            const uint lowest = codes.at(i);
            const uint c = drawnGlyphs.value(glyph);
            // Nothing to do if the lowest code is the drawn one. If the lowest code is itself
            // drawn somewhere, replacing it would spoil its own text, except for a radical, which
            // gives way to its ideograph.
            if (lowest == c || (drawn.contains(lowest) && !isRadical(lowest)))
                continue;
            if (out.contains(lowest) && out.value(lowest) != c)
                ambiguous.insert(lowest);
            out.insert(lowest, c);
        }
    }
    // Removed after the loop over the faces, so that a later face cannot put a disputed code back.
    for (uint u : qAsConst(ambiguous))
        out.remove(u);
    return out;
}

// Returns true with the PDF unchanged when there is nothing to replace. The edits are gathered
// first and made on a copy, so a false return leaves the caller's bytes as they were.
bool PdfTextMap::applyTo(QByteArray &pdf) const
{
    const QHash<uint, uint> replace = replacements();
    if (replace.isEmpty())
        return true;
    const QString text = QString::fromLatin1(pdf.constData(), pdf.size()); // one character per byte

    // One cross-reference table, as Qt writes it: where each object starts.
    static const QRegularExpression startxref(QStringLiteral("startxref\\s*(\\d+)\\s*%%EOF\\s*$"));
    const QRegularExpressionMatch sx = startxref.match(text);
    if (!sx.hasMatch())
        return false;
    const int xref = sx.captured(1).toInt();
    static const QRegularExpression head(QStringLiteral("\\Gxref\\r?\\n(\\d+) (\\d+)\\r?\\n"));
    // The table must start at object 0 and have no /Prev behind it: an earlier table would keep
    // offsets that are not updated here.
    const QRegularExpressionMatch h = head.match(text, xref, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchoredMatchOption);
    if (!h.hasMatch() || h.captured(1) != QLatin1String("0") || text.indexOf(QLatin1String("/Prev"), xref) >= 0)
        return false;
    // The index in the list is the object number; linePos is where its ten-digit offset begins.
    struct XrefEntry {
        int linePos;
        int offset;
        bool inUse;
    };
    QVector<XrefEntry> objects;
    static const QRegularExpression entry(QStringLiteral("\\G(\\d{10}) \\d{5} ([nf])[ \\r]?\\n"));
    int at = h.capturedEnd();
    for (int k = 0, count = h.captured(2).toInt(); k < count; ++k) {
        const QRegularExpressionMatch e = entry.match(text, at, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchoredMatchOption);
        if (!e.hasMatch())
            return false;
        objects.append({at, e.captured(1).toInt(), e.captured(2) == QLatin1String("n")});
        at = e.capturedEnd();
    }

    // A set, because a table referenced twice must be edited once; two edits of the same bytes
    // would corrupt the output.
    QSet<int> maps;
    static const QRegularExpression reference(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    for (auto it = reference.globalMatch(text); it.hasNext();)
        maps.insert(it.next().captured(1).toInt());

    QVector<Edit> edits;
    for (int number : qAsConst(maps)) {
        if (number <= 0 || number >= objects.size() || !objects.at(number).inUse)
            return false;
        // Only a dictionary holding nothing but a direct /Length matches, so a stream with a
        // filter is refused instead of being read as text.
        const QRegularExpression object(
            QStringLiteral("\\G%1 0 obj\\s*(<<\\s*/Length (\\d+)\\s*>>\\s*stream\\r?\\n)").arg(number));
        const QRegularExpressionMatch m = object.match(text, objects.at(number).offset, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchoredMatchOption);
        if (!m.hasMatch())
            return false;
        const int dataStart = m.capturedEnd(1);
        const int length = m.captured(2).toInt();
        // Checks the stated length: the data must end before the table, with "endstream" in the
        // next 12 bytes, which leaves three for the line break.
        if (dataStart + length > xref || !text.midRef(dataStart + length, 12).contains(QLatin1String("endstream")))
            return false;
        const QByteArray data = pdf.mid(dataStart, length);
        CMapEntries cmap;
        if (!parseCMap(data, &cmap))
            return false;
        bool changed = false;
        for (auto e = cmap.map.begin(); e != cmap.map.end(); ++e) {
            bool ok = false;
            // Only targets of one four-digit code are looked up; longer ones stay as they are.
            const uint u = e.value().size() == 4 ? QString::fromLatin1(e.value()).toUInt(&ok, 16) : 0;
            if (ok && replace.contains(u)) {
                e.value() = hex4(replace.value(u));
                changed = true;
            }
        }
        if (!changed)
            continue;
        const QByteArray rewritten = data.left(cmap.bodyStart) + bfcharBlocks(cmap.map) + data.mid(cmap.bodyEnd);
        // The edit begins at the dictionary, not at the data, because the length written there
        // changes too.
        const int dictStart = m.capturedStart(1);
        edits.append({dictStart, dataStart + length - dictStart,
                      "<< /Length " + QByteArray::number(rewritten.size()) + " >>\nstream\n" + rewritten});
    }
    if (edits.isEmpty())
        return true;

    // Every object, the table and its address move by the edits before them.
    auto shift = [&edits](int offset) {
        // If 200 bytes at 1000 become 260, an object at 1500 moves to 1560 and one at 900 stays.
        // The object being edited keeps its offset, as its header lies before the edit.
        int delta = 0;
        for (const Edit &e : edits)
            if (e.pos < offset)
                delta += e.text.size() - e.length;
        return delta;
    };
    QByteArray out = pdf;
    // Positions refer to the original bytes, so the work runs from the back: this number may
    // change width but lies behind the table, and the table entries keep their ten digits.
    out.replace(sx.capturedStart(1), sx.capturedLength(1), QByteArray::number(xref + shift(xref)));
    for (const XrefEntry &e : qAsConst(objects))
        if (e.inUse)
            out.replace(e.linePos, 10, QByteArray::number(e.offset + shift(e.offset)).rightJustified(10, '0'));
    // Last position first, so that the edits still to come find their bytes where they were
    // measured.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos > b.pos; });
    for (const Edit &e : qAsConst(edits))
        out.replace(e.pos, e.length, e.text);
    pdf = out;
    return true;
}

} // namespace LimeReport
