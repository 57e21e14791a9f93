/*
 * Turns text into a barcode through zint and draws it with QPainter. A symbology name is first
 * mapped to a zint id; encode() then stores the symbol's size and dark rectangles in zint's own
 * units, and paint() scales them into whatever box it is given. Because the result is kept as
 * vectors, one encode() can serve several paints at different sizes. Each encode() drops the
 * previous bars first, so a failed call leaves none behind.
 */
#include "BarcodeSymbol.h"

#include <QPainter>

#include <memory>
#include <zint.h>

namespace LimeReport {

namespace {

struct Symbology {
    const char *name;
    int id;
};

constexpr Symbology kSymbologies[] = {
    {"CODE128", BARCODE_CODE128},
    {"QRCODE", BARCODE_QRCODE},
    {"CODE39", BARCODE_CODE39},
    {"DATAMATRIX", BARCODE_DATAMATRIX},
    {"EAN13", BARCODE_EANX},
    {"PDF417", BARCODE_PDF417},
};

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

bool isAscii(const QByteArray &utf8)
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

int BarcodeSymbol::symbologyId(const QString &name)
{
    const QString key = name.trimmed().toUpper();
    for (const Symbology &s : kSymbologies)
        if (key == QLatin1String(s.name))
            return s.id;
    // encode() rejects negative ids, so the result can be passed on unchecked.
    return -1;
}

bool BarcodeSymbol::encode(int symbology, const QString &content, QString *error)
{
    m_bars.clear();
    m_size = QSizeF();
    if (symbology < 0 || !ZBarcode_ValidID(symbology)) {
        if (error)
            *error = QStringLiteral("unknown symbology");
        return false;
    }
    if (content.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty content");
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = content.toUtf8();
    // Readers hand non-ASCII content back as UTF-8 only when the symbol says so.
    if (!isAscii(utf8) && (ZBarcode_Cap(symbology, ZINT_CAP_ECI) & ZINT_CAP_ECI))
        symbol->eci = 26;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size(), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    m_size = QSizeF(symbol->vector->width, symbol->vector->height);
    // The rectangles belong to the zint symbol and are freed with it on return, so their geometry
    // is copied. Colour -1 marks the foreground.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1)
            m_bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    m_fixedRatio = ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO;
    if (m_size.isEmpty() || m_bars.isEmpty()) {
        m_bars.clear();
        if (error)
            *error = QStringLiteral("empty symbol");
        return false;
    }
    return true;
}

void BarcodeSymbol::paint(QPainter &painter, const QRectF &box) const
{
    if (isNull() || box.isEmpty())
        return;
    qreal sx = box.width() / m_size.width();
    qreal sy = box.height() / m_size.height();
    QPointF origin = box.topLeft();
    // Uses the smaller scale and centres the rest. A 20x20 symbol in a 100x60 box has scales 5 and
    // 3; 3 is used, and the origin moves right by (100 - 60) / 2 = 20.
    if (m_fixedRatio) {
        const qreal s = qMin(sx, sy);
        origin += QPointF((box.width() - s * m_size.width()) / 2, (box.height() - s * m_size.height()) / 2);
        sx = sy = s;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    // The white ground goes down before the bars and covers the quiet zones, which are part of
    // m_size.
    painter.fillRect(QRectF(origin, QSizeF(m_size.width() * sx, m_size.height() * sy)), Qt::white);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : m_bars)
        painter.drawRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy,
                                bar.width() * sx, bar.height() * sy));
    painter.restore();
}

} // namespace LimeReport
