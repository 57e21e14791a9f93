#include "DxfSizeReader.h"

#include "Arc.h"

#include <osg/Math>
#include <osg/ref_ptr>

#include <algorithm>

DxfSizeReader::DxfSizeReader() = default;

DxfSizeReader::DxfSizeReader(const DxfSizeReader &other) = default;

DxfSizeReader &DxfSizeReader::operator=(const DxfSizeReader &other) = default;

DxfSizeReader::~DxfSizeReader() = default;

void DxfSizeReader::addPoint(double x, double y)
{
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
