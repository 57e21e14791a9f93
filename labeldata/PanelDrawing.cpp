// Drawing operations of cPanelView: painter y grows downwards, so a point (x, y)
// of the panel frame is drawn at (x + ox, -(y + oy)).
#include "cPanelView.h"
#include "Numbers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {

QPointF rotated(const QPointF &v, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

// Centre of the arc from a to b with central angle arc (thousandths of a degree).
QPointF arcCentre(const QPointF &a, const QPointF &b, int arc)
{
    // Needs a nonzero arc, since the sine would be 0; the callers branch on that first. The signed
    // radius is half the chord over the sine of the half angle, and its sign picks the side of the
    // chord. From (1,0) to (0,1) with arc 90000 the half angle is 45 degrees, the chord 1.414, the
    // radius 1 and the centre (0,0).
    const double h = arc > 0 ? 1 : -1;
    const float half = float(qDegreesToRadians(std::abs(arc) / 2000.0));
    const QPointF d = b - a;
    const float chord = float(std::sqrt(d.x() * d.x() + d.y() * d.y()));
    const float len = float(h * chord / std::sin(half) * 0.5);
    const QPointF c = rotated(QPointF(0, len), std::atan2(d.y(), d.x()) - h * half);
    return QPointF(float(c.x() + a.x()), float(c.y() + a.y()));
}

struct ArcGeometry
{
    QRectF rect;
    double startDeg;
    double spanDeg;
};

// Only the rectangle is mirrored into painter coordinates. The angles stay as measured with y
// upwards, because Qt counts arc angles counterclockwise from three o'clock, so a positive arc
// sweeps counterclockwise.
ArcGeometry arcGeometry(const QPointF &a, const QPointF &b, int arc)
{
    const QPointF c = arcCentre(a, b, arc);
    const double r = QLineF(a, c).length();
    return {QRectF(c.x() - r, -c.y() - r, 2 * r, 2 * r),
            qRadiansToDegrees(std::atan2(a.y() - c.y(), a.x() - c.x())), arc / 1000.0};
}

// Segments in ring order: last to first, then first to second and so on.
template <typename Visit>
void forEachSegment(const QList<sContourPoint> &pts, double ox, double oy, Visit visit)
{
    // The arc belongs to the point a segment leaves, which matches the lists built by linePath. A
    // single point yields one segment onto itself.
    const int n = pts.size();
    for (int k = 0; k < n; ++k) {
        const sContourPoint &from = pts[(k + n - 1) % n];
        const sContourPoint &to = pts[k];
        visit(QPointF(from.x + ox, from.y + oy), QPointF(to.x + ox, to.y + oy), from.arc);
    }
}

void drawSegment(QPainter &painter, const QPointF &a, const QPointF &b, int arc)
{
    if (arc == 0) {
        painter.drawLine(QPointF(a.x(), -a.y()), QPointF(b.x(), -b.y()));
        return;
    }
    const ArcGeometry g = arcGeometry(a, b, arc);
    // QPainter takes sixteenths of a degree here: an arc of 90000 is 90 degrees and passes 1440.
    painter.drawArc(g.rect, labeldata::pixel(g.startDeg * 16), labeldata::pixel(g.spanDeg * 16));
}

void drawSegments(QPainter &painter, const sContour &c, double ox, double oy)
{
    forEachSegment(c.points, ox, oy, [&painter](const QPointF &a, const QPointF &b, int arc) {
        drawSegment(painter, a, b, arc);
    });
}

// The point list must not be empty, which the callers check. 5760 is a full turn in sixteenths of
// a degree.
void drawCircle(QPainter &painter, const sContour &c, double ox, double oy, double diameter)
{
    const sContourPoint &p = c.points.first();
    painter.drawArc(QRectF(p.x + ox - diameter / 2, -(p.y + oy + diameter / 2), diameter, diameter), 0, 5760);
}

// Circles for holes, segments for paths and outlines, nothing for other kinds.
void drawByKind(QPainter &painter, const sContour &c, double ox, double oy)
{
    if (c.points.isEmpty())
        return;
    // Types 2 to 6 and 28 get no shape here; drawPanelContour has its own cases for them.
    switch (c.type) {
    case 0: case 1:
        drawCircle(painter, c, ox, oy, c.diameter);
        break;
    case 10: case 20: case 29: case 30:
        drawSegments(painter, c, ox, oy);
        break;
    default:
        break;
    }
}

QPen dottedBlack()
{
    return QPen(QBrush(Qt::black), 2, Qt::DotLine);
}

} // namespace

// Draws the outline with its texts, then hollows and parts, either at the view's offset or at the
// panel's own origin. Selection changes the outline pen alone.
void cPanelView::draw(QPainter &painter, QPen &pen, QPen &selectedPen, QPen &textPen, bool useOffset)
{
    const double ox = useOffset ? m_offsetX : 0;
    const double oy = useOffset ? m_offsetY : 0;
    const sContour &outline = m_outline.contour;

    painter.setPen(m_selected ? selectedPen : pen);
    drawByKind(painter, outline, ox, oy);

    if (!outline.points.isEmpty() && outline.type == 30) {
        float minX = outline.points.first().x, maxX = minX, minY = outline.points.first().y, maxY = minY;
        for (const sContourPoint &p : outline.points) {
            minX = qMin(minX, p.x);
            maxX = qMax(maxX, p.x);
            minY = qMin(minY, p.y);
            maxY = qMax(maxY, p.y);
        }
        const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
        painter.setPen(textPen);
        const QString label = m_machiningNo >= 1 ? QString::number(m_machiningNo) : m_name;
        QFont bold = painter.font();
        bold.setWeight(75);
        const QRect r1 = QFontMetrics(bold).boundingRect(label);
        // The baseline goes half the text height below the centre, with y negated: centre 200,
        // offset 100 and height 20 give 10 - 200 - 100 = -290.
        painter.drawText(labeldata::pixel(ox + cx - r1.width() / 2), labeldata::pixel(r1.height() / 2 - cy - oy), label);

        QFont sizeFont;
        sizeFont.setPixelSize(40);
        painter.setFont(sizeFont);
        painter.setPen(QColor(0, 0, 255));
        // A roll of 90 or 270 exchanges the two sizes; 0 or 180 keeps them.
        const bool quarter = outline.rollAngle % 180 != 0;
        const QString vertical = labelNumber(quarter ? m_actualLength : m_actualWidth);
        const QString horizontal = labelNumber(quarter ? m_actualWidth : m_actualLength);
        painter.drawText(labeldata::pixel(ox + minX), labeldata::pixel(r1.height() / 2 - cy - oy), vertical);
        const QRect r2 = QFontMetrics(bold).boundingRect(horizontal);
        painter.drawText(labeldata::pixel(ox + cx - r2.width() / 2), labeldata::pixel(r2.height() - maxY - oy - 40), horizontal);
        painter.setFont(bold);
    }

    for (const sContour &c : qAsConst(m_hollowContours)) {
        painter.setPen(pen);
        drawByKind(painter, c, ox, oy);
    }
    for (const sContour &c : qAsConst(m_parts)) {
        painter.setPen(pen);
        drawByKind(painter, c, ox, oy);
    }
}

// Fills the shape in solid black, or draws its lines and, on request, the machining number; number
// has no effect together with fill. The given pen is set again at the end.
void cPanelView::drawContour(QPainter &painter, QPen &pen, bool fill, bool number)
{
    painter.setPen(pen);
    const sContour &outline = m_outline.contour;
    if (outline.points.isEmpty())
        return;
    if (fill) {
        QPainterPath path;
        bool first = true;
        forEachSegment(outline.points, m_offsetX, m_offsetY,
                       [&](const QPointF &a, const QPointF &b, int arc) {
            drawSegment(painter, a, b, arc);
            const QPointF pa(a.x(), -a.y());
            // The path is opened once, at the start of the first segment; later segments continue
            // it, so the ring becomes one area to fill.
            if (first) {
                path.moveTo(pa);
                first = false;
            }
            if (arc == 0) {
                path.lineTo(pa);
                path.lineTo(QPointF(b.x(), -b.y()));
            } else {
                // arcTo takes degrees, not the sixteenths of drawArc, so the values go in
                // unscaled.
                const ArcGeometry g = arcGeometry(a, b, arc);
                path.arcTo(g.rect, g.startDeg, g.spanDeg);
            }
        });
        painter.fillPath(path, QBrush(Qt::black, Qt::SolidPattern));
    } else {
        drawSegments(painter, outline, m_offsetX, m_offsetY);
        if (number) {
            painter.setPen(QPen(QBrush(Qt::black), 50, Qt::SolidLine));
            const QFont former = painter.font();
            const double fs = former.pointSizeF() / 0.08;
            QFont arial(QStringLiteral("Arial"));
            // The size grows by 12.5, so 9 points become 112.5, cut to 112. A font set in pixels
            // reports -1 and ends at the lower limit of 1, as QFont needs a positive size.
            arial.setPointSize(qBound(1, labeldata::saturatedInt(fs), 4096));
            painter.setFont(arial);
            const int digits = m_machiningNo >= 10 ? 2 : 1;
            double L = m_actualLength, W = m_actualWidth;
            const int quarters = outline.rollAngle / 90;
            if (quarters > 0 && quarters % 2 == 1)
                std::swap(L, W);
            // Half a font size per digit moves the text off the centre: L 600, W 400, no offset,
            // fs 112.5 and one digit give x 243 and y -143.
            painter.drawText(labeldata::pixel(L / 2 + m_offsetX - fs / 2 * digits), labeldata::pixel(-(W / 2 + m_offsetY - fs / 2 * digits)),
                             QString::number(m_machiningNo));
            painter.setFont(former);
        }
    }
    painter.setPen(pen);
}

// Draws one panel at its own origin, without the view's offsets. The marks of drawByGear come
// first, so they appear even when the outline has no points. The scale affects circles alone.
void cPanelView::drawPanelContour(QPainter &painter, QPen &pen, float scale)
{
    painter.setPen(pen);
    drawByGear(painter, pen);
    if (m_outline.contour.points.isEmpty())
        return;
    drawSegments(painter, m_outline.contour, 0, 0);
    for (const sContour &c : qAsConst(m_parts)) {
        if (c.points.isEmpty())
            continue;
        const sContourPoint &p = c.points.first();
        const double D = c.diameter, T = c.depth;
        switch (c.type) {
        case 1:
            drawCircle(painter, c, 0, 0, D * scale);
            break;
        case 2:
            painter.setPen(dottedBlack());
            drawCircle(painter, c, 0, 0, D * scale);
            painter.setPen(pen);
            break;
        case 3:
            // Types 3 to 6 show a hole seen from its side as a rectangle, diameter across and
            // depth along. Type 5 at (100,400) with diameter 8 and depth 30 covers x 96 to 104 and
            // panel y 400 down to 370.
            painter.drawRect(labeldata::pixel(p.x), labeldata::pixel(-(D / 2 + p.y)), labeldata::pixel(T), labeldata::pixel(D));
            break;
        case 4:
            painter.drawRect(labeldata::pixel(p.x - T), labeldata::pixel(-(D / 2 + p.y)), labeldata::pixel(T), labeldata::pixel(D));
            break;
        case 5:
            painter.drawRect(labeldata::pixel(p.x - D / 2), labeldata::pixel(-p.y), labeldata::pixel(D), labeldata::pixel(T));
            break;
        case 6:
            painter.drawRect(labeldata::pixel(p.x - D / 2), labeldata::pixel(-(T + p.y)), labeldata::pixel(D), labeldata::pixel(T));
            break;
        case 10: case 20: case 29: case 30:
            drawSegments(painter, c, 0, 0);
            break;
        case 28:
            painter.setPen(dottedBlack());
            drawSegments(painter, c, 0, 0);
            painter.setPen(pen);
            break;
        default:
            break;
        }
    }
}

// Marks a corner by two strokes that meet 30 outside the panel. The station text must have exactly
// two comma-separated parts, a corner in either letter order and an edge meeting there, such as
// "LB,B"; other texts draw nothing.
void cPanelView::drawByGear(QPainter &painter, QPen &pen)
{
    const QStringList parts = m_alignmentStation.split(QLatin1Char(','));
    if (parts.size() != 2)
        return;
    const double AL = m_actualLength, AW = m_actualWidth, W = m_width;
    QPen marker(QBrush(Qt::black), 30, Qt::SolidLine);
    // Sets the reach of the strokes: width 400 with length 1000 gives 200 and a thicker pen,
    // length 600 keeps 180 while m_width is at most 800, and width 100 gives 100.
    double m = 180;
    if (AW < 180 || AL < 180) {
        m = AW;
    } else if ((AW > 180 && AL > 800) || (AL > 180 && W > 800)) {
        m = AW / 2;
        marker.setWidth(50);
    }
    painter.setPen(marker);
    const QString corner = parts[0], edge = parts[1];
    const auto is = [&corner](const char *a, const char *b) {
        return corner == QLatin1String(a) || corner == QLatin1String(b);
    };
    const auto line = [&painter](double x1, double y1, double x2, double y2) {
        painter.drawLine(labeldata::pixel(x1), labeldata::pixel(y1), labeldata::pixel(x2), labeldata::pixel(y2));
    };
    const QString B = QStringLiteral("B"), L = QStringLiteral("L"), R = QStringLiteral("R"), T = QStringLiteral("T");
    if (is("LB", "BL") && (edge == B || edge == L)) {
        line(-30, 30, m, 30);
        line(-30, 30, -30, -m);
    } else if (is("LT", "TL") && edge == L) {
        // From here on, the two edges of a corner differ only in which stroke is drawn first.
        line(-30, -(AW + 30), -30, -(AW - m));
        line(-30, -(AW + 30), m, -(AW + 30));
    } else if (is("LT", "TL") && edge == T) {
        line(-30, -(AW + 30), m, -(AW + 30));
        line(-30, -(AW + 30), -30, -(AW - m));
    } else if (is("RT", "TR") && edge == R) {
        line(AL + 30, -(AW + 30), AL + 30, -(AW + 30 - m));
        line(AL + 30, -(AW + 30), AL - m, -(AW + 30));
    } else if (is("RT", "TR") && edge == T) {
        line(AL + 30, -(AW + 30), AL - m, -(AW + 30));
        line(AL + 30, -(AW + 30), AL + 30, -(AW + 30 - m));
    } else if (is("RB", "BR") && edge == R) {
        line(AL + 30, 30, AL + 30, -m);
        line(AL + 30, 30, AL - m, 30);
    } else if (is("RB", "BR") && edge == B) {
        line(AL + 30, 30, AL - m, 30);
        line(AL + 30, 30, AL + 30, -m);
    }
    painter.setPen(pen);
}

// Draws the outline with a pen sized to the panel and sets a black triangle at the middle of each
// qualifying edge. The new width stays in the caller's pen, which is passed by reference.
void cPanelView::drawPanelEdgeContour(QPainter &painter, QPen &pen, float unused)
{
    Q_UNUSED(unused)
    const QList<sContourPoint> &pts = m_outline.contour.points;
    if (pts.isEmpty())
        return;
    const QList<sEdgeStats> edges = m_edgeStats;

    const double M = qMax(m_actualLength, m_actualWidth);
    struct Step { double below; int width; double size; };
    static const Step steps[] = {{200, 7, 15}, {500, 10, 30}, {1000, 13, 50}, {1500, 16, 70},
                                 {2000, 19, 80}, {2300, 22, 85}, {2700, 22, 90}};
    int width = 22;
    double s = 105;
    // The first bound above the larger side wins: 600 falls under 1000 and takes width 13 and size
    // 50. From 2700 up, 22 and 105 remain.
    for (const Step &step : steps) {
        if (M < step.below) {
            width = step.width;
            s = step.size;
            break;
        }
    }
    pen.setWidth(width);
    painter.setPen(pen);

    const int n = pts.size();
    int j = 0;
    const bool skipFirst = m_isAccurate == QLatin1String("1");
    for (int i = 0; i < n; ++i) {
        // Points from linePath begin and end at the same place, which makes this segment empty.
        // Skipping it leaves j at 0, so the first edge goes to the first real segment.
        if (i == 0 && skipFirst)
            continue;
        const sContourPoint &from = pts[(i + n - 1) % n];
        const sContourPoint &to = pts[i];
        const auto clean = [](double v) { return std::fabs(v) < 1e-10 ? 0.0 : v; };
        const QPointF P(clean(from.x), clean(from.y));
        const QPointF C(clean(to.x), clean(to.y));
        drawSegment(painter, P, C, from.arc);
        // Edges are matched by count of drawn segments, so j also advances past those without a
        // triangle. The first segment lacking an entry is still drawn, then the loop ends.
        if (j >= edges.size())
            break;
        const QPointF d = C - P;
        if (edges[j].edgeType != QLatin1String("N") && (std::fabs(d.x()) >= 10 || std::fabs(d.y()) >= 10)) {
            const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
            QPointF normal(-d.y(), d.x());
            if (len > 0)
                normal /= len;
            QPointF base = (P + C) / 2;
            // Uses the middle of the arc, not of the chord. Raising aC above aP gives the
            // counterclockwise middle; a clockwise arc lies opposite. For -90000 from (0,1) to
            // (1,0), 90 and 360 degrees average 225, and adding 180 gives 405, that is 45.
            if (from.arc != 0) {
                const QPointF Q = arcCentre(P, C, from.arc);
                const double r = QLineF(P, Q).length();
                const double aP = std::atan2(P.y() - Q.y(), P.x() - Q.x());
                double aC = std::atan2(C.y() - Q.y(), C.x() - Q.x());
                while (aC < aP)
                    aC += 2 * M_PI;
                double mid = (aP + aC) / 2;
                if (from.arc / 1000 < 0)
                    mid += M_PI;
                base = Q + QPointF(r * std::cos(mid), r * std::sin(mid));
            }
            // The triangle's centre lies s away from the edge, against the normal. For (0,0) to
            // (600,0) with s 50 it is (300,-50); the tip touches the edge at (300,0), and the
            // other corners lie near (250,100) and (350,100) in painter coordinates.
            const QPointF B = base - normal * s;
            const double phi = std::atan2(normal.y(), normal.x()) + 3 * M_PI / 2;
            const double c = std::cos(phi), sn = std::sin(phi);
            QPolygon triangle;
            const double uv[3][2] = {{0, -s}, {-s, s}, {s, s}};
            for (const auto &p : uv) {
                const double u = p[0], v = p[1];
                triangle << QPoint(labeldata::pixel(B.x() + u * c + v * sn), labeldata::pixel(-B.y() + (-(u * sn) + v * c)));
            }
            painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
            painter.drawPolygon(triangle, Qt::OddEvenFill);
        }
        ++j;
    }
}

void cPanelView::drawSlopeLine(QPainter &painter, QPen &pen)
{
    const sContour &c = m_outline.contour;
    if (c.type < 30 || c.points.isEmpty())
        return;
    painter.setPen(pen);
    const sContourPoint &p = c.points.first();
    // Joins the entry point to the first outline point. pixel limits its result, so negating it
    // cannot overflow.
    painter.drawLine(labeldata::pixel(c.entryX + m_offsetX), -labeldata::pixel(c.entryY + m_offsetY), labeldata::pixel(p.x + m_offsetX),
                     -labeldata::pixel(p.y + m_offsetY));
}
