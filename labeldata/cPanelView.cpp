/*
 * Holds a placed panel's outline and parts in the panel's own coordinates and adds the board
 * offset when contours are handed out. Rotation rewrites the stored points, moves the outline back
 * to start at zero and retypes holes that lie on an edge, so contours and actual size must be set
 * before it. Arcs are sampled into points to find the turned outline's true extent. The hit test
 * at the end works on board positions.
 */
#include "cPanelView.h"

#include <QtMath>

#include <climits>
#include <cmath>

QString labelNumber(double value)
{
    // The default format keeps six significant digits and drops trailing zeros: 600.0 reads 600
    // and 1234.567 reads 1234.57.
    return QStringLiteral("%1").arg(value);
}

cPanelView::cPanelView() = default;

QString cPanelView::getActualSize() const
{
    return labelNumber(m_actualLength) + QLatin1Char('*') + labelNumber(m_actualWidth);
}

void cPanelView::setActualSize(double length, double width)
{
    m_actualLength = length;
    m_actualWidth = width;
}

void cPanelView::setSize(double length, double width)
{
    m_length = length;
    m_width = width;
}

void cPanelView::setOffset(double x, double y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void cPanelView::move(double dx, double dy)
{
    m_offsetX += dx;
    m_offsetY += dy;
}

void cPanelView::setLabelPos(double x, double y)
{
    m_labelX = x;
    m_labelY = y;
}

void cPanelView::setContour(const sContour &contour)
{
    // Contours of a lower type are ignored and leave the present outline in place.
    if (contour.type < 30)
        return;
    m_outline.contour = contour;
    const QList<sContourPoint> &pts = contour.points;
    int shaped = 1;
    // Four points with a right angle at each make a plain rectangle, shaped 0; anything else is 1.
    // At corner (0,0) with neighbours (600,0) and (0,300) the dot product is 0; with (10,300) as
    // the second neighbour it is 6000, so the panel counts as shaped.
    if (pts.size() == 4) {
        shaped = 0;
        for (int i = 0; i < 4; ++i) {
            const sContourPoint &p = pts[i];
            const sContourPoint &a = pts[(i + 3) % 4];
            const sContourPoint &b = pts[(i + 1) % 4];
            const float dot = (b.x - p.x) * (a.x - p.x) + (b.y - p.y) * (a.y - p.y);
            if (std::fabs(dot) > 0.0001f) {
                shaped = 1;
                break;
            }
        }
    }
    m_outline.shaped = shaped;
}

// Changes the contour in place, entry point included, so callers that must keep the original pass
// a copy.
void cPanelView::offsetContour(sContour &contour, double dx, double dy)
{
    contour.entryX = float(contour.entryX + dx);
    contour.entryY = float(contour.entryY + dy);
    for (sContourPoint &p : contour.points) {
        p.x = float(p.x + dx);
        p.y = float(p.y + dy);
    }
}

sContour cPanelView::getContour4NcPath() const
{
    sContour c = m_outline.contour;
    offsetContour(c, m_offsetX, m_offsetY);
    return c;
}

// Inverse of getContour4NcPath: takes board coordinates and subtracts the present offset, so the
// offset has to be set first. The shaped flag is not worked out again.
void cPanelView::setContour4NcPath(const sContour &contour)
{
    m_outline.contour = contour;
    offsetContour(m_outline.contour, -m_offsetX, -m_offsetY);
}

void cPanelView::setEntry(double x, double y)
{
    m_outline.contour.entryX = float(x);
    m_outline.contour.entryY = float(y);
}

QList<sContour> cPanelView::getPath4NcPath() const
{
    QList<sContour> out;
    out.reserve(m_parts.size());
    // Taken by value, so the shift does not touch the stored parts.
    for (sContour c : m_parts) {
        offsetContour(c, m_offsetX, m_offsetY);
        out.append(c);
    }
    return out;
}

// The angle is the absolute position to reach, not a turn to add; asking for the present angle
// again does nothing.
void cPanelView::setRollAngle(int angle, bool flag)
{
    Q_UNUSED(flag)
    QList<sContourPoint> &pts = m_outline.contour.points;
    if (pts.isEmpty() || angle == m_outline.contour.rollAngle)
        return;

    // Only the difference is turned: going from 90 to 180 rotates the points by 90 degrees.
    const double d = (double(angle) - double(m_outline.contour.rollAngle)) / 180.0 * M_PI;
    const float c = float(std::cos(d));
    const float s = float(std::sin(d));
    for (sContourPoint &p : pts) {
        // Both results need the old x and y, so neither may be stored before the other is worked
        // out.
        const float x = c * p.x - s * p.y;
        const float y = s * p.x + c * p.y;
        p.x = x;
        p.y = y;
    }

    // Arcs count with their outermost points, not only their ends.
    float minX = pts.first().x, maxX = minX, minY = pts.first().y, maxY = minY;
    for (int i = 0; i < pts.size(); ++i) {
        const sContourPoint &p = pts[i];
        if (p.arc == 0) {
            minX = qMin(minX, p.x);
            maxX = qMax(maxX, p.x);
            minY = qMin(minY, p.y);
            maxY = qMax(maxY, p.y);
            continue;
        }
        // The arc value sits on the point where the arc starts and is in thousandths of a degree:
        // 90000 means a quarter turn to the next point. The last point's arc closes to the first.
        const sContourPoint &n = pts[(i + 1) % pts.size()];
        double aMinX = 2147483648.0, aMinY = 2147483648.0, aMaxX = -2147483648.0, aMaxY = -2147483648.0;
        for (const QPointF &q : ArcToPoints(QPointF(p.x, p.y), QPointF(n.x, n.y), p.arc / 1000.0, 1)) {
            aMinX = qMin(aMinX, q.x());
            aMaxX = qMax(aMaxX, q.x());
            aMinY = qMin(aMinY, q.y());
            aMaxY = qMax(aMaxY, q.y());
        }
        minX = qMin(minX, float(aMinX));
        maxX = qMax(maxX, float(aMaxX));
        minY = qMin(minY, float(aMinY));
        maxY = qMax(maxY, float(aMaxY));
    }
    // A 600 by 300 outline turned by 90 degrees spans x from -300 to 0; subtracting the minimum
    // brings it back to 0 to 300.
    for (sContourPoint &p : pts) {
        p.x -= minX;
        p.y -= minY;
    }
    // Parts get the outline's turn and the outline's shift, not one of their own, so they keep
    // their place within the panel.
    for (sContour &part : m_parts) {
        for (sContourPoint &p : part.points) {
            const float x = c * p.x - s * p.y - minX;
            const float y = s * p.x + c * p.y - minY;
            p.x = x;
            p.y = y;
        }
    }
    m_outline.contour.rollAngle = angle;

    // Single-point parts lying on an edge are edge holes of that edge.
    const int k = angle / 90;
    double L = m_actualLength, W = m_actualWidth;
    // The actual size stays unturned in the record, so at odd quarter turns its two values trade
    // places for the edge test.
    if (k % 2 != 0)
        std::swap(L, W);
    for (sContour &part : m_parts) {
        if (part.points.size() != 1)
            continue;
        const double x = part.points.first().x;
        const double y = part.points.first().y;
        // The 0.01 margin absorbs float rounding from the turn. The first match wins, so a hole at
        // a corner goes to an x edge; one that is near no edge keeps its type.
        if (-0.01 < x && x < 0.01)
            part.type = 3;
        else if (L - 0.01 < x && x < L + 0.01)
            part.type = 4;
        else if (-0.01 < y && y < 0.01)
            part.type = 6;
        else if (W - 0.01 < y && y < W + 0.01)
            part.type = 5;
    }
}

// Half the chord over the sine of half the angle: a chord of 100 at 180 degrees gives 50. The
// angle must not be 0; setRollAngle handles such points as straight.
double cPanelView::GetRadius(const QPointF &start, const QPointF &end, double angle)
{
    const QPointF d = end - start;
    const double chord = std::sqrt(d.x() * d.x() + d.y() * d.y());
    return std::fabs(chord / (2 * std::sin(qDegreesToRadians(angle) / 2)));
}

QPointF cPanelView::TurnVector(const QPointF &v, double angle)
{
    const double r = qDegreesToRadians(angle);
    return QPointF(v.x() * std::cos(r) - v.y() * std::sin(r), v.x() * std::sin(r) + v.y() * std::cos(r));
}

QPointF cPanelView::GetCenter(const QPointF &start, const QPointF &end, double angle, double &radius)
{
    radius = GetRadius(start, end, angle);
    QPointF n = end - start;
    const double len = std::sqrt(n.x() * n.x() + n.y() * n.y());
    if (len > 0)
        n /= len;
    // This is the angle from the chord to the line from start to centre. From (0,0) to (100,0)
    // with 90 degrees, the radius is about 70.7 and phi is 45, so the centre is (50,50); with -90
    // it is (50,-50).
    const double phi = angle > 0 ? 90 - angle / 2 : -90 - angle / 2;
    const QPointF t = TurnVector(n * radius, phi);
    return QPointF(float(t.x()), float(t.y())) + start;
}

QList<QPointF> cPanelView::ArcToPoints(const QPointF &start, const QPointF &end, double angle, double step)
{
    QList<QPointF> points{start};
    double r = 0;
    const QPointF centre = GetCenter(start, end, angle, r);
    const double arcLength = std::fabs(r * M_PI * angle / 180);
    // A broken file can claim a (near) full turn between two distinct points, whose
    // circle is astronomically large: sample such an arc coarser instead of forever.
    const double maxPoints = 100000;
    if (step > 0 && (arcLength - 1) / step > maxPoints)
        step = (arcLength - 1) / maxPoints;
    // Equal ends give radius 0, and then the result is just the two end points.
    if (r > 0 && step > 0) {
        const QPointF v = start - centre;
        // Walks by length along the arc. A half circle over a chord of 100 is about 157.08 long,
        // so step 1 gives 157 points between the ends. The given end is appended as it stands,
        // free of rounding.
        for (double s = 1; s < arcLength; s += step) {
            const double turn = (angle > 0 ? 1 : -1) * (s / r);
            const double c = std::cos(turn), sn = std::sin(turn);
            points.append(centre + QPointF(v.x() * c - v.y() * sn, v.x() * sn + v.y() * c));
        }
    }
    points.append(end);
    return points;
}

// Counts the outline edges crossed by a horizontal line through the point, on its left and right
// separately. Arcs count as straight lines between their ends.
bool isPointInPanel(double x, double y, cPanelView *view)
{
    if (!view)
        return false;
    const QList<sContourPoint> pts = view->getContour4NcPath().points;
    if (pts.isEmpty())
        return false;
    const float e = 0.01f;
    int right = 0, left = 0;
    for (int i = 0; i < pts.size(); ++i) {
        const sContourPoint &p1 = pts[(i + pts.size() - 1) % pts.size()];
        const sContourPoint &p2 = pts[i];
        const double y1 = p1.y, y2 = p2.y, x1 = p1.x, x2 = p2.x;
        // Also drops horizontal edges, so the division by y2 - y1 below cannot be by zero.
        if (!(qMin(y1, y2) + e < y && y < qMax(y1, y2) - e))
            continue;
        if (!(std::fabs(x - x1) > e && std::fabs(x - x2) > e))
            continue;
        // The x where the edge reaches height y: an edge from (0,0) to (100,200) at y 50 gives 25.
        const double xc = (y - y1) / (y2 - y1) * (x2 - x1) + x1;
        if (x > xc)
            ++right;
        else
            ++left;
    }
    // Inside a closed outline, an odd number of edges lies on either side.
    return right % 2 == 1 && left % 2 == 1;
}
