// Contours and side edge values of one order panel (members of cIntegration).
#include "cIntegration.h"
#include "Numbers.h"

#include <QLineF>
#include <QPointF>

#include <cmath>

namespace {

// Picks the cut that frames the panel: zero width, groove type 0, more than two lines and a depth
// no smaller than the thickness, so a shallower path never counts.
bool isOutlineCandidate(const sMachiningInfo &m, float thickness)
{
    return m.type == 3 && m.width == 0 && m.grooveType == 0 && m.lines.size() > 2 && !(m.depth < thickness);
}

bool isInnerCut(const sMachiningInfo &m)
{
    return m.type == 3 && m.grooveType == 1 && m.holeType == 0 && m.width == 0;
}

// First the end of the last line with the first line's arc, then every line's end
// with the arc of the line after it, the last with arc 0.
QList<sContourPoint> linePath(const QList<sLineInfo> &lines)
{
    // The ring comes back to its start: line ends A, B, C, D give the five points D, A, B, C, D.
    // Angles become thousandths, so 90 is stored as 90000.
    QList<sContourPoint> pts;
    if (lines.isEmpty())
        return pts;
    pts.append({lines.last().endX, lines.last().endY, labeldata::saturatedInt(lines.first().angle * 1000.0)});
    for (int i = 0; i < lines.size(); ++i) {
        const int arc = i + 1 < lines.size() ? labeldata::saturatedInt(lines[i + 1].angle * 1000.0) : 0;
        pts.append({lines[i].endX, lines[i].endY, arc});
    }
    return pts;
}

// Returns 0 outside the list, which also covers the -1 that sideValues keeps when no line
// qualified for a side.
float edgeThickness(const QList<sEdgeInfo> &edges, int index)
{
    return index >= 0 && index < edges.size() ? edges[index].thickness : 0.0f;
}

struct Sides
{
    float left = 0, bottom = 0, right = 0, top = 0;
};

// Assigns edge thicknesses to the four sides: by list order without an outline, by the geometry of
// its lines with one. A count that fits no branch, such as two edges, leaves all four at 0.
Sides sideValues(const sPanelInfo &panel, const sMachiningInfo *outline)
{
    Sides s;
    const QList<sEdgeInfo> &edges = panel.edges;
    bool allZero = !edges.isEmpty();
    for (const sEdgeInfo &e : edges)
        allZero = allZero && e.thickness == 0;
    if (allZero)
        return s;

    if (edges.size() == 4 && !outline) {
        s = {edges[0].thickness, edges[1].thickness, edges[2].thickness, edges[3].thickness};
    } else if (edges.size() >= 4 && outline) {
        // Points t and t + 1 bound line t, which carries edge t. The sum of both ends is twice the
        // midpoint, and strict tests keep the first line on a tie. For ends (0,0), (600,0),
        // (600,400), (0,400) the x sums are 0, 600, 1200, 600 and the y sums 400, 0, 400, 800,
        // giving left 0, bottom 1, right 2, top 3.
        QList<QPointF> p{QPointF(outline->lines.last().endX, outline->lines.last().endY)};
        for (const sLineInfo &l : outline->lines)
            p.append(QPointF(l.endX, l.endY));
        double minSx = 9999999, minSy = 9999999, maxSx = 0, maxSy = 0;
        int left = -1, bottom = -1, right = -1, top = -1;
        for (int t = 0; t + 1 < p.size(); ++t) {
            const double sx = p[t].x() + p[t + 1].x();
            const double sy = p[t].y() + p[t + 1].y();
            if (sx < minSx) { minSx = sx; left = t; }
            if (sy < minSy) { minSy = sy; bottom = t; }
            if (sx > maxSx) { maxSx = sx; right = t; }
            if (sy > maxSy) { maxSy = sy; top = t; }
        }
        s = {edgeThickness(edges, left), edgeThickness(edges, bottom), edgeThickness(edges, right),
             edgeThickness(edges, top)};
    } else if (edges.size() == 3 && outline) {
        // With three edges, the extreme end points pick the lines. For ends (0,0), (600,0),
        // (0,400) lowest is 0, rightmost 1, highest 2 and leftmost also 2, since its tie goes to
        // the larger y; edge 2 then serves as both right and top.
        int lowest = -1, highest = -1, leftmost = -1, rightmost = -1;
        double lowY = 9999999, highY = 0, leftX = 9999999, rightX = 0;
        for (int i = 0; i < 3 && i < outline->lines.size(); ++i) {
            const double x = outline->lines[i].endX, y = outline->lines[i].endY;
            if (y < lowY || (y == lowY && lowest >= 0 && x < outline->lines[lowest].endX)) { lowY = y; lowest = i; }
            if (y > highY || (y == highY && highest >= 0 && x > outline->lines[highest].endX)) { highY = y; highest = i; }
            if (x < leftX || (x == leftX && leftmost >= 0 && y > outline->lines[leftmost].endY)) { leftX = x; leftmost = i; }
            if (x > rightX) { rightX = x; rightmost = i; }
        }
        s = {edgeThickness(edges, lowest), edgeThickness(edges, rightmost), edgeThickness(edges, highest),
             edgeThickness(edges, leftmost)};
    }
    return s;
}

// Snaps points within 0.1 of the panel size onto it and drops repeated points.
void tidyOutline(QList<sLineInfo> &lines, float length, float width)
{
    bool markNext = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (markNext) {
            markNext = false;
            lines.removeAt(i);
            continue;
        }
        sLineInfo &p = lines[i];
        bool snapped = false;
        // Closes only gaps between 0.001 and 0.1: with length 600, 599.95 becomes 600, while 599.8
        // stays.
        const float dx = std::fabs(p.endX - length);
        if (dx < 0.1f && dx > 0.001f) {
            p.endX = length;
            snapped = true;
        }
        const float dy = std::fabs(p.endY - width);
        if (dy < 0.1f && dy > 0.001f) {
            p.endY = width;
            snapped = true;
        }
        // A point that was just snapped swallows an equal successor whatever its angle; otherwise
        // the angles must match too.
        if (i + 1 < lines.size()) {
            const sLineInfo &n = lines[i + 1];
            if (n.endX == p.endX && n.endY == p.endY && (snapped || n.angle == p.angle))
                markNext = true;
        }
        if (i >= 2) {
            const sLineInfo &prev = lines[i - 1];
            if (prev.endX == p.endX && prev.endY == p.endY && prev.angle == p.angle) {
                lines.removeAt(i);
                markNext = false;
                --i;
            }
        }
    }
}

void cutPoint(float &x, float &y, double a, double b, const sPanelInfo &panel)
{
    double px = x, py = y;
    cIntegration::toCutPosition(px, py, a, b, panel.actualLength, panel.actualWidth);
    x = float(px);
    y = float(py);
}

// Turns a face into the contour type that picks the shape in cPanelView::drawPanelContour: face 5
// gives 1, a circle, and face 3 gives 4, a rectangle. Other faces give 0, which that method does
// not draw.
int holeKind(int face)
{
    switch (face) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 4;
    case 4: return 3;
    case 5: return 1;
    case 6: return 2;
    default: return 0;
    }
}

} // namespace

// Moves a point by the offset (a, b) and clamps it to the panel: with a = 1, x = 50 becomes 49 and
// x = 0.5 becomes 0. A zero offset returns before the clamp, and a zero size returns false with
// the point unchanged.
bool cIntegration::toCutPosition(double &x, double &y, double a, double b, double length, double width)
{
    if (a == 0 && b == 0)
        return true;
    if (length == 0 || width == 0)
        return false;
    x = qBound(0.0, x - a, length);
    y = qBound(0.0, y - b, width);
    return true;
}

// Shifts each side by its edge thickness, rejoins the corners and reports the smallest
// coordinates, which createPanelContours uses as the offset for holes and grooves. With fewer than
// two lines both minima stay at 2147483647.
bool cIntegration::offsetOutline(QList<sLineInfo> &lines, const QList<sEdgeInfo> &edges, double &minX, double &minY)
{
    minX = 2147483647;
    minY = 2147483647;
    const int n = lines.size();
    if (n < 2)
        return true;

    // The outline is a closed ring: side k runs from the end of line k-1 (the last
    // line for k = 0) to the end of line k and carries edge k.
    QList<QLineF> sides;
    sides.reserve(n);
    for (int k = 0; k < n; ++k) {
        const sLineInfo &from = lines[(k + n - 1) % n];
        QLineF side(from.endX, from.endY, lines[k].endX, lines[k].endY);
        const double d = side.length();
        if (k < edges.size() && d > 0) {
            const double t = edges[k].thickness;
            // The shift is perpendicular to the side, so the winding decides its direction: from
            // (0,0) to (600,0) with thickness 2 the side moves by -2 in y.
            side.translate(t * side.dy() / d, -t * side.dx() / d);
        }
        sides.append(side);
    }
    // Neighbours are joined where their lines, extended if needed, cross. Parallel neighbours have
    // no crossing and keep their own ends.
    for (int k = 0; k < n; ++k) {
        QLineF &prev = sides[(k + n - 1) % n];
        QLineF &cur = sides[k];
        QPointF cross;
        if (prev.intersects(cur, &cross) != QLineF::NoIntersection) {
            prev.setP2(cross);
            cur.setP1(cross);
        }
    }
    for (int k = 0; k < n; ++k) {
        lines[k].endX = float(sides[k].p2().x());
        lines[k].endY = float(sides[k].p2().y());
        minX = qMin(minX, qMin(sides[k].p1().x(), sides[k].p2().x()));
        minY = qMin(minY, qMin(sides[k].p1().y(), sides[k].p2().y()));
    }
    return true;
}

// Appends the inner cuts, then the outline, then the other machinings; the outline must precede
// that last group because it sets a and b. The panel changes too: its side values are stored and
// its outline lines tidied. Returns false without a target list or for a blank panel.
bool cIntegration::createPanelContours(sPanelInfo &panel, QList<sContour> *contours, float partDistance)
{
    if (!contours)
        return false;
    if (panel.thickness == 0 && panel.name.isEmpty() && panel.material.isEmpty() && panel.length == 0
        && panel.width == 0)
        return false;

    // The last candidate wins; earlier ones are emitted as plain paths by the final loop.
    int outlineIndex = -1;
    for (int i = 0; i < panel.machinings.size(); ++i) {
        if (isOutlineCandidate(panel.machinings[i], panel.thickness))
            outlineIndex = i;
    }
    // Runs before tidyOutline, which can remove lines and so shift the index that links a line to
    // its edge.
    const Sides sides = sideValues(panel, outlineIndex >= 0 ? &panel.machinings[outlineIndex] : nullptr);
    panel.edgeLeft = sides.left;
    panel.edgeBottom = sides.bottom;
    panel.edgeRight = sides.right;
    panel.edgeTop = sides.top;
    if (outlineIndex >= 0)
        tidyOutline(panel.machinings[outlineIndex].lines, panel.length, panel.width);

    const int panelId = panel.id.toInt(nullptr, 10);
    for (const sMachiningInfo &m : qAsConst(panel.machinings)) {
        if (!isInnerCut(m) || m.lines.isEmpty())
            continue;
        sContour c;
        c.type = m.face == 5 ? 29 : 28;
        c.id = panelId;
        // Deepens a cut whose depth, cut to a whole number, equals the thickness: 18 in a panel of
        // 18 becomes 18.1.
        c.depth = labeldata::saturatedInt(m.depth) == panel.thickness ? m.depth + 0.1f : m.depth;
        c.diameter = partDistance;
        c.points = linePath(m.lines);
        contours->append(c);
    }

    double a = 0, b = 0;
    sContour outline;
    outline.type = 30;
    outline.id = panelId;
    outline.diameter = partDistance;
    if (outlineIndex >= 0) {
        const sMachiningInfo &m = panel.machinings[outlineIndex];
        QList<sLineInfo> lines = m.lines;
        QList<sEdgeInfo> edges = panel.edges;
        // Evens out the lists to one edge per line: with four edges and six lines, the last two
        // lines take the first edge again. An empty list stays empty, and no side is moved.
        while (!edges.isEmpty() && edges.size() < lines.size())
            edges.append(edges.first());
        while (edges.size() > lines.size())
            edges.removeLast();
        offsetOutline(lines, edges, a, b);
        outline.depth = m.depth;
        outline.points = linePath(lines);
    } else {
        outline.depth = panel.thickness;
        outline.points = {{0, 0, 0}, {panel.actualLength, 0, 0}, {panel.actualLength, panel.actualWidth, 0},
                          {0, panel.actualWidth, 0}};
        a = sides.left;
        b = sides.bottom;
    }
    contours->append(outline);

    for (int i = 0; i < panel.machinings.size(); ++i) {
        const sMachiningInfo &m = panel.machinings[i];
        if (i == outlineIndex || isInnerCut(m))
            continue;
        sContour c;
        c.id = m.id.toInt(nullptr, 10);
        c.depth = m.depth;
        c.diameter = m.diameter;
        if (m.type == 1 || m.type == 2) {
            c.type = holeKind(m.face);
            sContourPoint p{m.x, m.y, 0};
            cutPoint(p.x, p.y, a, b, panel);
            c.points.append(p);
        } else if (m.type == 3 && m.width != 0) {
            if ((m.face != 5 && m.face != 6) || m.lines.isEmpty())
                continue;
            c.type = m.face == 5 ? 29 : 28;
            float sx = m.x, sy = m.y, ex = m.lines.first().endX, ey = m.lines.first().endY;
            cutPoint(sx, sy, a, b, panel);
            cutPoint(ex, ey, a, b, panel);
            // The groove becomes a box along its longer axis: from (100,50) to (500,50) with width
            // 6 it spans y 47 to 53.
            const float w = m.width / 2;
            const float xlow = qMin(sx, ex), xhigh = qMax(sx, ex), ylow = qMin(sy, ey), yhigh = qMax(sy, ey);
            if (std::fabs(sy - ey) > std::fabs(sx - ex))
                c.points = {{xlow - w, ylow, 0}, {xlow + w, ylow, 0}, {xlow + w, yhigh, 0}, {xlow - w, yhigh, 0}};
            else
                c.points = {{xlow, ylow - w, 0}, {xhigh, ylow - w, 0}, {xhigh, ylow + w, 0}, {xlow, ylow + w, 0}};
        } else if (m.type == 3 && m.width == 0) {
            c.type = m.face == 5 ? 29 : 28;
            // Without lines the contour is still appended, but with no points, so readers must
            // test before taking the first.
            c.points = linePath(m.lines);
        } else {
            continue;
        }
        contours->append(c);
    }
    return true;
}
