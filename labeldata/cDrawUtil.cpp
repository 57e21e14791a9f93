/*
 * Draws black-on-white JPEG pictures of boards and of their single panels from plain geometry. The
 * board pass makes the pictures that show where each panel lies, then hands the same panels to the
 * panel pass, which draws each alone with its holes, lines and inner contours. Both passes share
 * the thumbnail folder, the canvas and the y flip, and nothing is kept between calls.
 */
#include "cDrawUtil.h"
#include "Numbers.h"

#include "ThumbnailPaths.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// The picture's height when y is flipped, 0 otherwise.
struct Flip
{
    bool on;
    double height;
    // With flip on and a height of 100, v = 30 becomes 70 before the pixel conversion.
    int y(double v) const { return labeldata::pixel(on ? height - v : v); }
    // Keeps fractions, for the calls that take QPointF.
    double yf(double v) const { return on ? height - v : v; }
};

QPolygon polygon(const std::vector<QPointF> &points, const Flip &flip)
{
    QPolygon p;
    for (const QPointF &q : points)
        p << QPoint(labeldata::pixel(q.x()), flip.y(q.y()));
    return p;
}

void saveJpeg(const QImage &image, const QString &path)
{
    // One retry: the label engine may hold the old file for a moment.
    if (!labeldata::saveImage(image, path, "JPG"))
        labeldata::saveImage(image, path, "JPG");
}

QImage canvas(double width, double height)
{
    // int() cuts fractions, so 0.4 would give 0; the minimum of 1 avoids a null image, which a
    // painter cannot draw on.
    QImage image(qMax(1, int(width)), qMax(1, int(height)), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

void cDrawUtil::saveThumnailImage(std::vector<sBoardEntity> &boards, bool flip)
{
    const QString folder = labeldata::thumbnailFolder();
    for (const sBoardEntity &board : boards) {
        const Flip f{flip, board.height};
        for (size_t k = 0; k < board.panels.size(); ++k) {
            QImage image = canvas(board.width, board.height);
            {
                // The inner scope ends the painter before the image is saved.
                QPainter painter(&image);
                painter.setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 5));
                painter.drawRect(0, 0, labeldata::pixel(board.width), labeldata::pixel(board.height));
                // Every outline goes into every picture and only number k is filled: three panels
                // give three pictures of three outlines each. A board without panels gives none.
                for (size_t i = 0; i < board.panels.size(); ++i) {
                    painter.setBrush(i == k ? QBrush(Qt::black, Qt::SolidPattern) : QBrush(Qt::NoBrush));
                    painter.drawPolygon(polygon(board.panels[i].outline, f));
                }
            }
            saveJpeg(image, folder + QLatin1Char('/')
                         + labeldata::thumbnailStem(board.name + QLatin1Char('_') + board.panels[k].name)
                         + QStringLiteral(".jpg"));
        }
        savePanelsImageFile(board.panels, flip);
    }
}

void cDrawUtil::savePanelsImageFile(const std::vector<sPanelEntity> &panels, bool flip)
{
    const QString folder = labeldata::thumbnailFolder();
    for (const sPanelEntity &panel : panels) {
        const float width = float(panel.width), height = float(panel.height);
        const Flip f{flip, panel.height};
        QImage image = canvas(width, height);
        {
            QPainter painter(&image);
            double minX = 0, maxY = 0;
            // On an empty outline the searches would return end(), which must not be dereferenced.
            if (!panel.outline.empty()) {
                minX = std::min_element(panel.outline.begin(), panel.outline.end(),
                                        [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); })->x();
                maxY = std::max_element(panel.outline.begin(), panel.outline.end(),
                                        [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); })->y();
            }
            painter.translate(minX, maxY);
            painter.setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 5));
            painter.drawPolygon(polygon(panel.outline, f));
            for (const sEntityHole &h : panel.holes)
                painter.drawEllipse(QPointF(h.x, f.yf(h.y)), h.diameter / 2, h.diameter / 2);
            for (const sEntityLine &l : panel.lines)
                painter.drawLine(QPointF(l.x1, f.yf(l.y1)), QPointF(l.x2, f.yf(l.y2)));
            // A polyline is not closed by Qt, so a contour looks closed only if it repeats its
            // first point.
            for (const std::vector<QPointF> &inner : panel.innerContours)
                painter.drawPolyline(polygon(inner, f));
        }
        saveJpeg(image, folder + QLatin1Char('/') + labeldata::thumbnailStem(panel.name) + QStringLiteral(".jpg"));
    }
}
