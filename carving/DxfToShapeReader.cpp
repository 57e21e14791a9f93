/*
 * Turns the entities of a DXF drawing, as the parser reports them one by one, into Shapeline
 * objects on the target polyline. Lines, arcs and circles are converted at once, shifted by the
 * offsets. Polylines and splines arrive in pieces, so their data is gathered and converted in
 * polylineFinish and endEntity, which then clear it for the next entity. Bulged polyline stretches
 * go through bulgeToArc and addArcNoClock, straight ones through createLinesByPoints. Without a
 * target nothing is added.
 */
#include "DxfToShapeReader.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Spline.h"

#include <osg/Math>
#include <osg/Notify>
#include <osg/ref_ptr>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const double kPi = osg::PI;

bool samePoint(const DL_VertexData &a, const DL_VertexData &b)
{
    // The tolerance applies to each axis by itself, z included.
    return std::fabs(a.x - b.x) <= 0.000001 && std::fabs(a.y - b.y) <= 0.000001
        && std::fabs(a.z - b.z) <= 0.000001;
}

// Angle of the point about the centre, from its x offset, on the side of its y offset.
double angleAbout(double x, double y, double cx, double cy, double r)
{
    // Rounding can push the ratio slightly past 1, where acos would return NaN, hence the clamp.
    // acos alone covers only the upper half circle; a point below the centre gets the negative
    // angle, so (0,-1) about the origin with radius 1 gives -90 degrees.
    const double a = std::acos(std::clamp((x - cx) / r, -1.0, 1.0));
    return (y - cy < 0.0) ? -a : a;
}

} // namespace

DxfToShapeReader::DxfToShapeReader(Shapeline::Polyline *target)
    : m_target(target)
{
}

DxfToShapeReader::DxfToShapeReader(const DxfToShapeReader &other) = default;

DxfToShapeReader &DxfToShapeReader::operator=(const DxfToShapeReader &other) = default;

DxfToShapeReader::~DxfToShapeReader() = default;

void DxfToShapeReader::addLine(const DL_LineData &data)
{
    // Measured in single precision, as the drawing's lengths were always compared.
    const float dx = float(data.x2) - float(data.x1);
    const float dy = float(data.y2) - float(data.y1);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line exactly as long as the minimum is dropped too, so a minimum of 0 still removes
    // zero-length lines.
    if (m_minLineLength >= length)
        return;
    osg::ref_ptr<Shapeline::Line> line = new Shapeline::Line;
    line->setPoints(std::vector<osg::Vec3d>{
        osg::Vec3d(data.x1 + m_offsetX, data.y1 + m_offsetY, 0.0),
        osg::Vec3d(data.x2 + m_offsetX, data.y2 + m_offsetY, 0.0)});
    if (line->isVaild() && m_target)
        m_target->addShapeObject(line.get());
}

void DxfToShapeReader::addArcNoClock(const DL_ArcData &data)
{
    // Only a notice; the arc is still converted.
    if (data.radius > 1e7 && osg::isNotifyEnabled(osg::NOTICE))
        osg::notify(osg::NOTICE) << "弧半径过大可能出现问题" << std::endl;
    if (m_minArcRadius >= data.radius)
        return;
    // The offsets are added here, so callers, polylineFinish among them, must pass the centre in
    // drawing coordinates. The angles come in degrees and Arc is given radians.
    osg::ref_ptr<Shapeline::Arc> arc = new Shapeline::Arc(
        osg::Vec3d(data.cx + m_offsetX, data.cy + m_offsetY, 0.0), data.radius,
        osg::DegreesToRadians(data.angle1), osg::DegreesToRadians(data.angle2));
    if (arc->isVaild() && m_target)
        m_target->addShapeObject(arc.get());
}

void DxfToShapeReader::addCircle(const DL_CircleData &data)
{
    osg::ref_ptr<Shapeline::Circle> circle = new Shapeline::Circle(
        osg::Vec3d(data.cx + m_offsetX, data.cy + m_offsetY, 0.0), data.radius);
    if (circle->isVaild() && m_target)
        m_target->addShapeObject(circle.get());
}

// Splits the vertices into straight runs and arcs. For an open polyline A, B, C, D with a bulge
// only on B, the run A-B, the arc B-C and the run C-D come out. An exception from bulgeToArc
// leaves this function, and shapes added before it stay in the target.
void DxfToShapeReader::polylineFinish()
{
    // The state is reset however the polyline ends, so a failed one never runs into the next.
    struct Reset
    {
        DxfToShapeReader &r;
        ~Reset()
        {
            r.m_vertexCount = 0;
            r.m_polylineFlags = 0;
            r.m_vertices.clear();
        }
    } reset{*this};

    if (m_vertices.size() < 2)
        return;
    std::vector<DL_VertexData> vertices = m_vertices;
    const bool closed = (m_polylineFlags & 1) != 0;
    // Repeating the first vertex makes the closing stretch an ordinary one: a square of 4 vertices
    // is walked as 5.
    if (closed)
        vertices.push_back(vertices.front());

    const std::size_t n = vertices.size();
    osg::ref_ptr<osg::Vec3dArray> run;
    for (std::size_t i = 0; i < n; ++i) {
        const DL_VertexData &p = vertices[i];
        const bool last = i + 1 == n;
        const DL_VertexData &next = last ? vertices.front() : vertices[i + 1];

        // A bulge describes the stretch to the following vertex, so on the last vertex of an open
        // polyline it has no meaning.
        double bulge = (!closed && last) ? 0.0 : p.bulge;
        DL_ArcData arc(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        bool hasArc = false;
        // Coincident points have no chord to build an arc on. This also covers the repeated end of
        // a closed polyline, which carries the first vertex's bulge but is followed by that same
        // vertex.
        if (bulge != 0.0 && !samePoint(p, next)) {
            hasArc = bulgeToArc(p, next, arc);
            // Without a centre the stretch to the next vertex stays straight.
            if (!hasArc)
                bulge = 0.0;
        }

        const osg::Vec3d point(p.x + m_offsetX, p.y + m_offsetY, p.z);
        if (bulge == 0.0) {
            if (!run)
                run = new osg::Vec3dArray;
            run->push_back(point);
        } else if (run) {
            // A vertex with a bulge still ends the straight run that leads to it.
            run->push_back(point);
        }
        if (hasArc)
            addArcNoClock(arc);
        // A run started at the last vertex, right after an arc, holds a single point, and
        // createLinesByPoints drops it.
        if (run && (bulge != 0.0 || last)) {
            createLinesByPoints(run.get());
            run = nullptr;
        }
    }
}

// Finds the centre from three points on the arc: both ends and its middle M. For P1 (0,0), P2
// (10,0) and bulge 1 the radius is 5, M is (5,-5), the centre is (5,0) and the arc runs from 180
// to 360 degrees. The points must differ and the bulge must not be 0, or the radius has no value.
// False means no centre was found.
bool DxfToShapeReader::bulgeToArc(const DL_VertexData &p1, const DL_VertexData &p2,
                                  DL_ArcData &arc)
{
    const double b = p1.bulge;
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    // The bulge is the tangent of a quarter of the included angle, so 1 is a half circle.
    const double theta = 4.0 * std::atan(b);
    const double chord = std::hypot(x2 - x1, y2 - y1);
    const double r = std::fabs(chord / (2.0 * std::sin(theta / 2.0)));
    // The height of the arc's middle above its chord.
    const double h = std::fabs(chord / 2.0 * b);

    double a = std::atan2(y2 - y1, x2 - x1);
    // M lies to the right of the direction P1 to P2 for a positive, counter-clockwise bulge and to
    // the left for a negative one.
    a += (b < 0.0) ? kPi / 2.0 : -kPi / 2.0;
    const double mx = (x1 + x2) / 2.0 + h * std::cos(a);
    const double my = (y1 + y2) / 2.0 + h * std::sin(a);

    // Perpendicular bisectors of P1-M and M-P2, intersected by Cramer's rule.
    const double q1x = (x1 + mx) / 2.0, q1y = (y1 + my) / 2.0;
    const double q2x = (mx + x2) / 2.0, q2y = (my + y2) / 2.0;
    const double a1 = std::atan2(my - y1, mx - x1) + kPi / 2.0;
    const double a2 = std::atan2(y2 - my, x2 - mx) + kPi / 2.0;
    const double d1x = std::cos(a1), d1y = std::sin(a1);
    const double d2x = std::cos(a2), d2y = std::sin(a2);
    const double det = d1x * -d2y - -d2x * d1y;
    // The bisectors are parallel when P1, M and P2 lie on one line, as a very flat bulge can give
    // after rounding.
    if (det == 0.0) {
        osg::notify(osg::NOTICE) << "Intersecting lines cannot be parallel." << std::endl;
        return false;
    }
    const double ex = q2x - q1x, ey = q2y - q1y;
    const double t = (ex * -d2y - -d2x * ey) / det;
    const double cx = q1x + t * d1x;
    const double cy = q1y + t * d1y;

    // Twice the signed area of the triangle P1, M, P2, negative when it turns counter-clockwise;
    // the example above gives -50.
    const double s = (x2 - mx) * (my + y2) + (my + y1) * (mx - x1) + (y1 + y2) * (x1 - x2);
    const bool matches = (b < 0.0) ? (s >= 0.0) : (s < 0.0);
    if (!matches)
        throw std::logic_error("Arc and Bulge direction do not match.\n");

    const double start = angleAbout(x1, y1, cx, cy, r);
    double end = angleAbout(x2, y2, cx, cy, r);
    // The sign of the sweep carries the direction: a clockwise arc must end at or below its start
    // angle, a counter-clockwise one at or above it, so whole turns are taken off or added.
    if (b < 0.0) {
        while (end > start)
            end -= 2.0 * kPi;
    } else {
        while (start > end)
            end += 2.0 * kPi;
    }
    arc = DL_ArcData(cx, cy, 0.0, r, osg::RadiansToDegrees(start), osg::RadiansToDegrees(end));
    return true;
}

// Takes the points as they are, so any offsets must already be in them. Depending on
// m_separateLine the target gets one line through all points or the pieces that separate()
// returns.
void DxfToShapeReader::createLinesByPoints(osg::Vec3dArray *points)
{
    if (!points || points->size() < 2 || !m_target)
        return;
    osg::ref_ptr<Shapeline::Line> line = new Shapeline::Line;
    line->setPoints(points);
    if (!m_separateLine) {
        m_target->addShapeObject(line.get());
        return;
    }
    for (const osg::ref_ptr<Shapeline::Line> &piece : line->separate())
        m_target->addShapeObject(piece.get());
}

// Starts a new spline; its points and knots follow in calls of their own until endEntity.
void DxfToShapeReader::addSpline(const DL_SplineData &data)
{
    m_spline = data;
    m_controlPoints.clear();
    m_knots.clear();
}

void DxfToShapeReader::addControlPoint(const DL_ControlPointData &data)
{
    m_controlPoints.emplace_back(data.x, data.y, data.z, data.w);
}

void DxfToShapeReader::addKnot(const DL_KnotData &data)
{
    m_knots.push_back(data.k);
}

void DxfToShapeReader::addFitPoint(const DL_FitPointData &data)
{
    m_fitPoints.emplace_back(data.x, data.y, data.z);
}

void DxfToShapeReader::endEntity()
{
    EasyCreationAdapter::endEntity();
    // This runs after entities of other kinds as well; m_spline is set only when addSpline came
    // first.
    if (m_spline) {
        osg::ref_ptr<Shapeline::Spline> spline = new Shapeline::Spline;
        spline->setPoints(m_fitPoints);
        if (spline->isVaild()) {
            // Fit points are placed as the drawing gives them, without the offsets.
            const osg::ref_ptr<osg::Vec3dArray> points = spline->getPoints();
            createLinesByPoints(points.get());
        }
    }
    // Cleared even when no shape was made, so fit points never carry over into the next spline.
    m_spline.reset();
    m_controlPoints.clear();
    m_knots.clear();
    m_fitPoints.clear();
}
