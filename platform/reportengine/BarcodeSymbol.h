#pragma once
// One encoded barcode symbol: the dark modules as rectangles in the symbol's own
// units, ready to be scaled into an item's box on any paint device.

#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

namespace LimeReport {

class BarcodeSymbol
{
public:
    // Symbology names as templates write them ("CODE128", "QRCODE", ...); -1 when unknown.
    static int symbologyId(const QString &name);

    // Encodes `content`; false with `error` set when the symbology refuses it.
    bool encode(int symbology, const QString &content, QString *error);

    bool isNull() const { return m_bars.isEmpty(); }
    QSizeF size() const { return m_size; }
    // Matrix symbols keep their square shape; linear ones stretch to the box.
    bool keepsAspect() const { return m_fixedRatio; }
    // Draws into `box` (device units); a white box with the symbol in black.
    void paint(QPainter &painter, const QRectF &box) const;

private:
    QVector<QRectF> m_bars;
    QSizeF m_size;
    bool m_fixedRatio = false;
};

} // namespace LimeReport
