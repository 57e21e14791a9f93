/*
 * Turns a panel into a list of primitives in panel units and paints that list. buildPanelPicture
 * adds the outline with its edge bands, then the machinings, then the annotations if wanted; the
 * list is painted in that order, so later items cover earlier ones. Holes leave their positions in
 * the picture's marks, from which the annotation pass makes its dimension chains, so that pass has
 * to come last. For painting, setUpPainter sets the view, scale and offset, and paintPicture works
 * on top of the transform it finds. Panel y points up and picture y down, so y is negated as the
 * primitives are made.
 */
#include "PanelDrawing.h"

#include "PanelAnnotations.h"

#include "Machining.h"
#include "Panel.h"
#include "Tripoly.h"

#include <QPainter>
#include <QTextOption>
#include <QVector2D>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

using PRODENTITY::CEdge;
using PRODENTITY::CLine;
using PRODENTITY::CMachining;
using PRODENTITY::CPanel;
using PRODENTITY::Tripoly;

namespace paneldraw {

namespace {

// The largest scale fitPanel gives, so a small panel is not blown up to fill the view.
constexpr double Cap = 1.45;
// Beyond this radius single precision cannot place an arc's points (they scatter by
// hundreds of units); such an arc is as flat as its chord on any screen.
constexpr double FlatArcRadius = 1e6;

const QColor LightBlue(187, 229, 253);
const QColor Orange(255, 128, 0);

QPen pen(const QColor &colour, qreal width, Qt::PenStyle style, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    return QPen(QBrush(colour), width, style, cap, join);
}

// With y pointing up, a positive angle turns counter-clockwise.
QVector2D rotated(const QVector2D &v, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return QVector2D(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

bool finitePoint(const QPointF &p)
{
    return isFinite(p.x()) && isFinite(p.y());
}

// One bad number rejects the whole machining. This has to happen before a shape is built, because
// a NaN among the marks would upset the order of their sorted sets. Null lines pass here and are
// left to the code that draws them.
bool finiteMachining(CMachining &m)
{
    if (!isFinite(m.get_X()) || !isFinite(m.get_Y()) || !isFinite(m.get_Diameter()) || !isFinite(m.get_Depth())
        || !isFinite(m.get_Width()))
        return false;
    for (const QSharedPointer<CLine> &line : m.get_Lines()) {
        if (line && (!isFinite(line->get_EndX()) || !isFinite(line->get_EndY()) || !isFinite(line->get_Angle())))
            return false;
    }
    return true;
}

bool isFace6(const CMachining &m)
{
    return m.get_Face() == QLatin1String("6");
}

// Face 6 is drawn dotted and filled grey, the other faces solid and white.
Qt::PenStyle face6Style(const CMachining &m)
{
    return isFace6(m) ? Qt::DotLine : Qt::SolidLine;
}

QBrush face6Fill(const CMachining &m)
{
    return QBrush(isFace6(m) ? QColor(Qt::gray) : QColor(Qt::white));
}

Primitive rectItem(const QRectF &rect, const QPen &p, const QBrush &brush)
{
    Primitive item;
    item.shape = Primitive::Rect;
    item.rect = rect;
    item.pen = p;
    item.brush = brush;
    return item;
}

// Takes points in panel coordinates and negates y itself, so callers must not do it beforehand.
Primitive polygonItem(const QVector<QPointF> &points, const QPen &p, const QBrush &brush)
{
    Primitive item;
    item.shape = Primitive::Polygon;
    item.pen = p;
    item.brush = brush;
    item.fillRule = Qt::OddEvenFill;
    item.polygon.reserve(points.size());
    for (const QPointF &pt : points)
        item.polygon.append(QPointF(pt.x(), -pt.y()));
    return item;
}

// A type 1 hole enters through one of the four edges and shows as a rectangle, diameter by depth,
// reaching into the panel. Type 2 shows as a circle. Both leave marks for the dimension chains: x
// on the top and bottom, y on the left and right.
void addHole(PanelPicture &picture, CMachining &m, int type)
{
    const double x = m.get_X();
    const double y = m.get_Y();
    const double d = m.get_Diameter();
    const double p = m.get_Depth();
    if (type == 1) {
        bool ok = false;
        const int face = m.get_Face().toInt(&ok);
        if (!ok || face < 1 || face > 4)
            return;
        QRectF rect;
        switch (face) {
        case 1:
            // A hole at x 100, y 600 with diameter 8 and depth 30 covers x 96 to 104 and, from the
            // top edge inwards, y 600 down to 570.
            rect = QRectF(x - d / 2, -y, d, p);
            picture.marks.top.insert(x);
            break;
        case 2:
            rect = QRectF(x - d / 2, -(y + p), d, p);
            picture.marks.bottom.insert(x);
            break;
        case 3:
            rect = QRectF(x - p, -(y + d / 2), p, d);
            picture.marks.right.insert(y);
            break;
        default:
            rect = QRectF(x, -(y + d / 2), p, d);
            picture.marks.left.insert(y);
            break;
        }
        // Without a positive diameter and depth there is nothing to draw, but the mark set above
        // stays and the position is still dimensioned.
        if (!rect.isEmpty())
            picture.items.append(rectItem(rect, pen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
                                          QBrush(Qt::white)));
        return;
    }
    // Face hole.
    const int r = truncated(d / 2);
    Primitive item;
    item.shape = Primitive::Ellipse;
    // Whole units throughout: diameter 15 gives radius 7, so at x 100 the circle's box starts at
    // 93 and is 15 wide.
    item.rect = QRect(truncated(x - r), truncated(-(y + r)), truncated(d), truncated(d));
    item.pen = pen(Qt::black, 1, face6Style(m), Qt::RoundCap, Qt::RoundJoin);
    item.brush = face6Fill(m);
    picture.items.append(item);
    // A face hole is dimensioned on two sides, the nearer one of each pair. On a panel of 600 by
    // 400, a hole at (100, 300) puts 300 on the left and 100 on the top. A hole exactly in the
    // middle goes to the right and the top.
    if (x < picture.length / 2)
        picture.marks.left.insert(y);
    else
        picture.marks.right.insert(y);
    if (y < picture.width / 2)
        picture.marks.bottom.insert(x);
    else
        picture.marks.top.insert(x);
}

// With a width of at least 1 this draws a bar along the first line. Otherwise it draws the closed
// path of the lines, and only for groove type 1.
void addSlotOrPocket(PanelPicture &picture, CMachining &m)
{
    const QList<QSharedPointer<CLine>> lines = m.Lines();
    if (lines.isEmpty())
        return;
    // The width is cut to an integer before the test, so 0.8 counts as no width.
    const int w = truncated(m.get_Width());
    if (w > 0) {
        const QSharedPointer<CLine> &first = lines.first();
        if (!first)
            return;
        QPointF a(m.get_X(), -m.get_Y());
        QPointF b(first->get_EndX(), -first->get_EndY());
        const int half = w / 2; // integer halving, as the machines' drawings always did
        // The bar is widened across its run: an upright one in x, a level one in y. Width 5 halves
        // to 2, so at x 100 it covers 98 to 102.
        if (Tripoly::equal(first->get_EndX(), m.get_X())) {
            a.rx() -= half;
            b.rx() += half;
        } else if (Tripoly::equal(first->get_EndY(), m.get_Y())) {
            a.ry() -= half;
            b.ry() += half;
        }
        picture.items.append(rectItem(QRectF(a, b).normalized(),
                                      pen(Qt::black, 1, face6Style(m), Qt::SquareCap, Qt::MiterJoin), face6Fill(m)));
    } else if (m.get_GrooveType() == 1) {
        picture.items.append(polygonItem(machiningPath(m), pen(Qt::black, 2, face6Style(m), Qt::RoundCap, Qt::BevelJoin),
                                         face6Fill(m)));
    }
}

// With a width, only the first line counts, and the rectangle's other side comes from the depth.
// Without one, the lines are drawn as a closed, dotted, grey polygon whatever the face.
void addGrooveOrPath(PanelPicture &picture, CMachining &m)
{
    const QList<QSharedPointer<CLine>> lines = m.Lines();
    if (lines.isEmpty())
        return;
    if (m.get_Width() > 0) {
        const QSharedPointer<CLine> &first = lines.first();
        if (!first)
            return;
        QPointF end(first->get_EndX(), -first->get_EndY());
        const double p = m.get_Depth();
        const QString face = m.get_Face();
        // The end is moved by the depth from the edge into the panel. On face 1, a groove along y
        // 400 with depth 10 covers picture y -400 to -390. Other faces add no shift.
        if (face == QLatin1String("1"))
            end.ry() += p;
        else if (face == QLatin1String("2"))
            end.ry() -= p;
        else if (face == QLatin1String("3"))
            end.rx() -= p;
        else if (face == QLatin1String("4"))
            end.rx() += p;
        picture.items.append(rectItem(QRectF(QPointF(m.get_X(), -m.get_Y()), end).normalized(),
                                      pen(Qt::black, 1, face6Style(m), Qt::SquareCap, Qt::MiterJoin), face6Fill(m)));
    } else {
        picture.items.append(polygonItem(machiningPath(m), pen(Qt::black, 2, Qt::DotLine, Qt::RoundCap, Qt::BevelJoin),
                                         QBrush(Qt::gray)));
    }
}

} // namespace

bool isFinite(double value)
{
    return std::isfinite(value);
}

// Drops the fraction towards zero, so 7.9 gives 7 and -7.9 gives -7.
int truncated(double value)
{
    // A quarter of the int range: QRect adds position and size (and QPainter offsets them),
    // which must not overflow either. Far beyond any panel.
    constexpr int limit = std::numeric_limits<int>::max() / 4;
    // Only NaN differs from itself. It would pass both limit tests below and reach the cast, which
    // is undefined for it, as it is for values outside the int range.
    if (!(value == value))
        return 0;
    if (value <= -double(limit))
        return -limit;
    if (value >= double(limit))
        return limit;
    return int(value);
}

// Rounds by way of decimal text, so 0.4567 gives 0.46. Infinity and NaN are returned as they are.
double roundTo2(double value)
{
    if (!isFinite(value))
        return value;
    return QString::number(value, 'f', 2).toDouble();
}

// The tighter direction decides the scale, and the rest is split evenly. A panel of 2400 by 600 in
// a view of 800 by 600 has the ratios 0.333 and 1, so the scale is 0.33, offsetX is 4 and offsetY
// is -201. offsetY is negative because setUpPainter puts the origin at the bottom left and the
// panel lies above it. A zero size divides to infinity and ends at the cap.
FitResult fitPanel(double length, double width, int drawWidth, int drawHeight)
{
    FitResult fit;
    double ratio = std::min(drawWidth / length, drawHeight / width);
    if (std::isnan(ratio))
        ratio = std::numeric_limits<double>::infinity(); // NaN sizes fit like zero sizes: the cap
    fit.scale = std::min(roundTo2(ratio), Cap);
    fit.offsetY = -(drawHeight - fit.scale * width) / 2;
    fit.offsetX = (drawWidth - fit.scale * length) / 2;
    if (!isFinite(fit.offsetX))
        fit.offsetX = 0;
    if (!isFinite(fit.offsetY))
        fit.offsetY = 0;
    return fit;
}

double wheelScale(double scale, int delta)
{
    if (delta > 0)
        return scale > 5.0 ? scale : scale + 0.2;
    return scale < 0.2 ? scale : scale - 0.2;
}

// Gives the points from s to e, both ends included, about one step of arc length apart. The angle
// is in degrees, and a positive one runs counter-clockwise with y up. For a chord of 100 and 90
// degrees the radius is 70.7 and the arc 111.1 long, so step 3 gives 37 points between the ends.
QVector<QPointF> arcByLength(const QPointF &s, const QPointF &e, double angle, double step)
{
    QVector<QPointF> points;
    points.append(s);
    const double half = std::sin(qDegreesToRadians(angle) / 2);
    const QVector2D chordVector(float(e.x() - s.x()), float(e.y() - s.y()));
    const float chord = chordVector.length();
    const double r = std::fabs(chord / (2 * half));
    const double length = r * angle * M_PI / 180;
    // A zero angle makes the radius infinite and a zero chord makes it 0. Both fail here, as do
    // very flat arcs, and the result is then just the two ends.
    if (isFinite(r) && r > 0 && r <= FlatArcRadius && isFinite(length)) {
        const QVector2D n = chordVector.normalized();
        // The direction from the start to the centre, measured from the chord. For 90 degrees it
        // is 45, so a chord from (0,0) to (100,0) has its centre at (50,50); for -90 it is at
        // (50,-50). Past half a circle the angle changes sign and the centre moves to the other
        // side of the chord.
        const double phi = (angle > 0 ? 90.0 : -90.0) - angle / 2;
        const QVector2D toCentre = rotated(n * float(r), float(qDegreesToRadians(phi)));
        const QPointF centre = s + toCentre.toPointF();
        const QVector2D d(float(s.x() - centre.x()), float(s.y() - centre.y()));
        const double sign = angle > 0 ? 1.0 : -1.0;
        const double span = std::fabs(length);
        // Long arcs take a longer step, so that no arc gives more than MaxArcPoints points.
        const double k0 = 1;
        const double stride = std::max(step, span / MaxArcPoints);
        for (double k = k0; k < span; k += stride) {
            // k is a distance along the arc, so k / r is the angle turned from the start, in
            // radians.
            const QPointF p = centre + rotated(d, float(sign * k / r)).toPointF();
            if (finitePoint(p))
                points.append(p);
        }
    }
    points.append(e);
    return points;
}

// Finds the circle of an arc from its chord and bulge, the tangent of a quarter of the arc's
// angle. A bulge of 0.4142 means 90 degrees; on a chord from (0,0) to (100,0) that gives the
// centre (50,50) and radius 70.71. Nearly straight or vanishing arcs return false with the outputs
// untouched.
bool bulgeCentre(const QPointF &p1, const QPointF &p2, double bulge, QPointF *centre, double *radius)
{
    const double theta = 4 * std::atan(std::fabs(bulge));
    if (theta < 1e-6)
        return false;
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    const double c = std::sqrt(dx * dx + dy * dy);
    const double r = (c / 2) / std::sin(theta / 2);
    if (std::fabs(r) < 1e-6)
        return false;
    const QPointF m((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2);
    if (std::fabs(bulge - 1) < 1e-6) {
        *centre = m;
        *radius = r;
        return true;
    }
    double alpha = std::atan2(dy, dx);
    if (alpha < 0)
        alpha += 2 * M_PI;
    double beta = alpha;
    // The centre lies at right angles to the chord: on its left for a positive bulge below half a
    // circle, on its right for a negative one. Past half a circle the sides change over.
    if ((bulge > 0 && theta < M_PI) || (bulge < 0 && theta > M_PI))
        beta = alpha + M_PI / 2;
    else if ((bulge < 0 && theta < M_PI) || (bulge > 0 && theta > M_PI))
        beta = alpha - M_PI / 2;
    if (beta < 0)
        beta += 2 * M_PI;
    if (beta > 2 * M_PI)
        beta -= 2 * M_PI;
    QPointF found = m;
    // In a half circle the centre is the middle of the chord, so there is no offset to add.
    if (theta != M_PI) {
        const double d = std::sqrt(r * r - c * c / 4);
        found = m + QPointF(d * std::cos(beta), d * std::sin(beta));
    }
    *centre = QPointF(roundTo2(found.x()), roundTo2(found.y()));
    *radius = roundTo2(r);
    return true;
}

// Gives only the points between the ends, every 2 degrees from 1 degree on: 90 degrees gives 45
// points, at 1, 3 up to 89. The caller adds the ends. If there is no circle the result is empty,
// and the caller's path runs straight.
QVector<QPointF> arcByDegree(const QPointF &p1, const QPointF &p2, double angle)
{
    QVector<QPointF> points;
    QPointF centre;
    double radius = 0;
    if (!bulgeCentre(p1, p2, std::tan(qDegreesToRadians(angle) / 4), &centre, &radius))
        return points;
    const QVector2D v(float(p1.x() - centre.x()), float(p1.y() - centre.y()));
    const float r = v.length();
    double heading = qRadiansToDegrees(std::atan2(double(v.y()), double(v.x())));
    if (heading < 0)
        heading += 360;
    heading = roundTo2(heading);
    // Whole turns are dropped and the sign is kept: 450 gives 90, and -90 stays negative and steps
    // backwards below.
    const double a = std::fmod(angle, 360.0);
    auto add = [&](double k) {
        const double t = qDegreesToRadians(heading + k);
        const QPointF p = centre + QPointF(r * std::cos(t), r * std::sin(t));
        if (finitePoint(p))
            points.append(p);
    };
    if (a > 0) {
        for (double k = 1; k < a; k += 2)
            add(k);
    } else {
        for (double k = -1; k > a; k -= 2)
            add(k);
    }
    return points;
}

// A milled panel takes its corners from the outline's line ends and is left without vertices if it
// has no outline. Other panels give a rectangle, counter-clockwise from the origin.
QVector<OutlineVertex> outlineVertices(CPanel &panel)
{
    QVector<OutlineVertex> vertices;
    if (panel.HasMilling()) {
        CMachining *outline = panel.GetOutLine();
        if (outline) {
            for (const QSharedPointer<CLine> &line : outline->Lines()) {
                if (!line)
                    continue;
                OutlineVertex v;
                v.x = line->get_EndX();
                v.y = line->get_EndY();
                v.arcAngle = line->get_Angle();
                vertices.append(v);
            }
        }
    } else {
        const double l = panel.get_Length();
        const double w = panel.get_Width();
        vertices = {{0, 0, 0, {}}, {l, 0, 0, {}}, {l, w, 0, {}}, {0, w, 0, {}}};
    }
    if (!vertices.isEmpty()) {
        const QList<QSharedPointer<CEdge>> edges = panel.EdgeGroup();
        // Edges match vertices by index, and a vertex's edge type belongs to the segment that
        // arrives at it. On the plain rectangle, edge 0 is therefore the left side, followed by
        // the bottom, right and top. Surplus edges are ignored, and vertices without an edge keep
        // their type as it was.
        for (int i = 0; i < edges.size() && i < vertices.size(); ++i) {
            if (edges.at(i))
                vertices[i].edgeType = edges.at(i)->get_EdgeType();
        }
    }
    return vertices;
}

QVector<OutlineVertex> expandOutline(const QVector<OutlineVertex> &vertices)
{
    QVector<OutlineVertex> expanded;
    expanded.reserve(vertices.size());
    for (int i = 0; i < vertices.size(); ++i) {
        const OutlineVertex &v = vertices.at(i);
        if (std::fabs(v.arcAngle) > 0) {
            // The outline is closed, so the first vertex has the last one as its predecessor.
            const OutlineVertex &prev = vertices.at(i == 0 ? vertices.size() - 1 : i - 1);
            const QVector<QPointF> arc = arcByLength(QPointF(prev.x, prev.y), QPointF(v.x, v.y), v.arcAngle, 3);
            for (const QPointF &p : arc) {
                // Copying the vertex gives each point of the arc the same edge type, so the band
                // follows the whole curve.
                OutlineVertex point = v;
                point.x = p.x();
                point.y = p.y();
                point.arcAngle = 0;
                expanded.append(point);
            }
        }
        OutlineVertex plain = v;
        plain.arcAngle = 0;
        expanded.append(plain);
    }
    return expanded;
}

// The path stays in panel coordinates; polygonItem negates y. Arcs add their inner points before
// the line's end, and the first line's arc starts at the last line's end because the path is
// closed. An arc after a null line has no start and is drawn straight.
QVector<QPointF> machiningPath(CMachining &machining)
{
    QVector<QPointF> points;
    const QList<QSharedPointer<CLine>> lines = machining.Lines();
    for (int i = 0; i < lines.size(); ++i) {
        const QSharedPointer<CLine> &line = lines.at(i);
        if (!line)
            continue;
        const QPointF end(line->get_EndX(), line->get_EndY());
        if (std::fabs(line->get_Angle()) > 0) {
            const QSharedPointer<CLine> &prev = lines.at(i == 0 ? lines.size() - 1 : i - 1);
            if (prev)
                points += arcByDegree(QPointF(prev->get_EndX(), prev->get_EndY()), end, line->get_Angle());
        }
        points.append(end);
    }
    return points;
}

// Maps a point (x, y) of the bottom frame to (y, 20 - x) in the picture, so y runs along the
// panel's length and x points up, starting 20 below the lower edge. The top frame's further shift
// of width + 40 puts its x of 0 at 20 above the upper edge.
QTransform PanelPicture::frameTransform(Primitive::Frame frame) const
{
    QTransform t;
    if (frame == Primitive::PanelFrame)
        return t;
    // The bottom and top chains are written in a frame turned a quarter counter-clockwise.
    t.translate(0, 20);
    t.rotate(-90);
    if (frame == Primitive::TopFrame)
        t.translate(width + 40, 0);
    return t;
}

void addOutline(PanelPicture &picture, CPanel &panel)
{
    const QVector<OutlineVertex> expanded = expandOutline(outlineVertices(panel));
    if (expanded.isEmpty())
        return;
    for (const OutlineVertex &v : expanded) {
        if (!isFinite(v.x) || !isFinite(v.y))
            return; // a broken outline is left out, the machining still shows
    }
    Primitive outline;
    outline.shape = Primitive::Polygon;
    outline.pen = pen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    outline.brush = QBrush(LightBlue);
    outline.fillRule = Qt::OddEvenFill;
    Primitive hBands;
    hBands.shape = Primitive::Lines;
    hBands.pen = pen(Orange, 4, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    Primitive bBands;
    bBands.shape = Primitive::Lines;
    bBands.pen = pen(Qt::yellow, 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    for (int i = 0; i < expanded.size(); ++i) {
        const OutlineVertex &v = expanded.at(i);
        outline.polygon.append(QPointF(v.x, -v.y));
        const OutlineVertex &prev = expanded.at(i == 0 ? expanded.size() - 1 : i - 1);
        const QLineF segment(QPointF(prev.x, -prev.y), QPointF(v.x, -v.y));
        if (v.edgeType == QLatin1String("H"))
            hBands.lines.append(segment);
        else if (v.edgeType == QLatin1String("B"))
            bBands.lines.append(segment);
    }
    // The filled outline must go in first, or it would cover the bands. The wider orange H bands
    // are painted after the yellow B bands.
    picture.items.append(outline);
    if (!bBands.lines.isEmpty())
        picture.items.append(bBands);
    if (!hBands.lines.isEmpty())
        picture.items.append(hBands);
}

// Null entries, hidden faces, types that are not numbers and machinings with non-finite values are
// skipped before they can draw or leave marks. A hidden face therefore has no dimensions in the
// chains either.
void addMachinings(PanelPicture &picture, CPanel &panel, const DrawFlags &flags)
{
    for (const QSharedPointer<CMachining> &entry : panel.Machines()) {
        if (!entry)
            continue;
        CMachining &m = *entry;
        const QString face = m.get_Face();
        if (!flags.face5 && face == QLatin1String("5"))
            continue;
        if (!flags.face6 && face == QLatin1String("6"))
            continue;
        bool ok = false;
        const int type = m.get_Type().toInt(&ok);
        if (!ok || !finiteMachining(m))
            continue;
        switch (type) {
        case 1:
        case 2:
            addHole(picture, m, type);
            break;
        case 3:
        case 6:
        case 7:
            addSlotOrPocket(picture, m);
            break;
        case 5:
            addGrooveOrPath(picture, m);
            break;
        default:
            break;
        }
    }
}

PanelPicture buildPanelPicture(CPanel &panel, const DrawFlags &flags, int margin, const QPaintDevice *device)
{
    PanelPicture picture;
    picture.length = panel.get_Length();
    picture.width = panel.get_Width();
    addOutline(picture, panel);
    addMachinings(picture, panel, flags);
    if (flags.annotations)
        addAnnotations(picture, panel, margin, device);
    return picture;
}

void setUpPainter(QPainter &painter, int drawWidth, int drawHeight, int margin, double scale, double offsetX,
                  double offsetY, bool hasPanel)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setViewport(0, 0, drawWidth, drawHeight);
    // The window starts at -drawHeight, so the logical origin is the bottom left corner of the
    // view and the negated panel coordinates go upwards from it.
    painter.setWindow(0, -drawHeight, drawWidth, drawHeight);
    if (!hasPanel)
        return;
    painter.scale(scale, scale);
    // The shift comes after the scaling and is itself scaled, so it is divided by the scale first.
    // With scale 0.33, offset 4 and margin 50 it is 163.1, or about 54 on the view. The added
    // 0.001 keeps a scale of 0 from dividing by zero.
    painter.translate((offsetX + margin) / (scale + 0.001), (offsetY + margin) / (scale + 0.001));
}

void paintPicture(QPainter &painter, const PanelPicture &picture)
{
    const QTransform base = painter.worldTransform();
    int frame = Primitive::PanelFrame;
    bool fontSet = false;
    for (const Primitive &item : picture.items) {
        if (item.frame != frame) {
            frame = item.frame;
            // The item's frame is applied first and the view's transform after it; the factors
            // must stay in this order. For the panel frame the first factor is the identity, which
            // restores the base.
            painter.setWorldTransform(picture.frameTransform(item.frame) * base);
        }
        painter.setPen(item.pen);
        painter.setBrush(item.brush);
        switch (item.shape) {
        case Primitive::Polygon:
            painter.drawPolygon(item.polygon, item.fillRule);
            break;
        case Primitive::Lines:
            painter.drawLines(item.lines);
            break;
        case Primitive::Rect:
            painter.drawRect(item.rect);
            break;
        case Primitive::Ellipse:
            painter.drawEllipse(item.rect);
            break;
        case Primitive::Text:
            // The font is set once, at the first text, and stays on the painter afterwards, as do
            // the last pen and brush. Only the transform is put back at the end.
            if (!fontSet) {
                painter.setFont(picture.font);
                fontSet = true;
            }
            painter.drawText(item.rect, item.text, QTextOption());
            break;
        }
    }
    painter.setWorldTransform(base);
}

} // namespace paneldraw
