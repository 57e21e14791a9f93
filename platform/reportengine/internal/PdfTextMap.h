#pragma once
// What a PDF reader takes a label's text for. Qt's PDF writer tells readers which
// character each glyph of an embedded font stands for (the font's ToUnicode table) by the
// lowest code point the font maps to that glyph. CJK fonts draw a radical and its
// ideograph with one glyph (U+2F69 ⽩ and U+767D 白), so the table gave the radical where
// the label shows the ideograph, and search and copy in the PDF failed. This map notes the
// characters a document draws and the faces that draw them, and rewrites the document's
// ToUnicode tables so that each such glyph reads as the character drawn.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <QVector>

namespace LimeReport {

class PdfTextMap
{
public:
    // Text as it is drawn with this font (its families and fallback included).
    void addText(const QFont &font, const QString &text);

    // Code point a table would give -> the character drawn with that glyph. A code point
    // that is drawn itself, or that two drawn characters share, stays as it is; a radical
    // drawn beside its ideograph reads as the ideograph.
    QHash<uint, uint> replacements() const;

    // Rewrites the ToUnicode tables of a PDF that Qt wrote. False, with the bytes
    // untouched, when the document is not laid out as Qt writes it.
    bool applyTo(QByteArray &pdf) const;

private:
    struct Face {
        QRawFont font;
        QSet<uint> chars; // drawn with it, beyond ASCII
    };
    Face &face(const QRawFont &font);

    QVector<Face> m_faces;
    QHash<QString, QVector<QRawFont>> m_fontsByKey; // QFont::key() -> primary face, Chinese face
};

} // namespace LimeReport
