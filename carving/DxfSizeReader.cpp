#include "DxfSizeReader.h"

#include "Arc.h"

#include <osg/Math>
#include <osg/ref_ptr>

#include <algorithm>
#include <cmath>

DxfSizeReader::DxfSizeReader() = default;

DxfSizeReader::DxfSizeReader(const DxfSizeReader &other) = default;

DxfSizeReader &DxfSizeReader::operator=(const DxfSizeReader &other) = default;

DxfSizeReader::~DxfSizeReader() = default;

void DxfSizeReader::addPoint(double x, double y)
{
    // A point at infinity or NaN has no place in the extents (and would poison them).
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (!m_hasPoint) {
        minX = maxX = x;
        minY = maxY = y;
        m_hasPoint = true;
        return;
    }
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void DxfSizeReader::addLine(const DL_LineData &data)
{
    addPoint(data.x1, data.y1);
    addPoint(data.x2, data.y2);
}

void DxfSizeReader::addCircle(const DL_CircleData &data)
{
    addPoint(data.cx - data.radius, data.cy - data.radius);
    addPoint(data.cx + data.radius, data.cy - data.radius);
    addPoint(data.cx + data.radius, data.cy + data.radius);
    addPoint(data.cx - data.radius, data.cy + data.radius);
}

void DxfSizeReader::addArcNoClock(const DL_ArcData &data)
{
    if (!std::isfinite(data.cx) || !std::isfinite(data.cy) || !std::isfinite(data.radius)
        || !std::isfinite(data.angle1) || !std::isfinite(data.angle2))
        return;
    // Sampling takes a point every 2.5 units of arc; a huge arc (radius 1e7 and more occur in
    // real drawings) would take gigabytes, so it is measured by its ends and quadrant points.
    const double sweep = std::fabs(osg::DegreesToRadians(data.angle2 - data.angle1));
    if (2.0 * sweep * std::fabs(data.radius) / 5.0 > kMaxArcSamples) {
        addArcExtents(data);
        return;
    }
    osg::ref_ptr<Shapeline::Arc> arc = new Shapeline::Arc(
        osg::Vec3d(data.cx, data.cy, 0.0), data.radius, osg::DegreesToRadians(data.angle1),
        osg::DegreesToRadians(data.angle2));
    const osg::ref_ptr<osg::Vec3dArray> points = arc->getPoints(5.0);
    if (!points || points->empty()) {
        addCircle(DL_CircleData(data.cx, data.cy, data.cz, data.radius));
        return;
    }
    for (const osg::Vec3d &p : *points)
        addPoint(p.x(), p.y());
}

void DxfSizeReader::addArcExtents(const DL_ArcData &data)
{
    const double r = std::fabs(data.radius);
    auto at = [&](double degrees) {
        const double a = osg::DegreesToRadians(degrees);
        addPoint(data.cx + r * std::cos(a), data.cy + r * std::sin(a));
    };
    double lo = std::min(data.angle1, data.angle2);
    double hi = std::max(data.angle1, data.angle2);
    if (hi - lo >= 360.0) {
        addCircle(DL_CircleData(data.cx, data.cy, data.cz, r));
        return;
    }
    // Angles far beyond one turn (2^60 occurs in broken files) are taken modulo 360: there
    // a step of 90 degrees no longer changes the number and the walk would never end.
    const double sweep = hi - lo;
    lo = std::fmod(lo, 360.0);
    if (lo < 0)
        lo += 360.0;
    hi = lo + sweep;
    at(lo);
    at(hi);
    // Less than a turn: at most four quadrant points lie between the ends.
    double q = std::ceil(lo / 90.0) * 90.0;
    for (int i = 0; i < 4 && q <= hi; ++i, q += 90.0)
        at(q);
}

// Vertices are measured as they come, not gathered, so bulges do not widen the extents.
// Old-style polylines declare no vertex number (0) and count; a one-vertex record does not.
void DxfSizeReader::addVertex(const DL_VertexData &data)
{
    if (m_vertexCount == 1)
        return;
    addPoint(data.x, data.y);
}

void DxfSizeReader::polylineFinish()
{
    m_vertexCount = 0;
    m_polylineFlags = 0;
    m_vertices.clear();
}
