/*
 * Collects the vertices that dxflib delivers one at a time and calls polylineFinish(), the hook a
 * reader overrides, once the run is complete. Arcs and endless lines are reshaped and passed on to
 * addArcNoClock() and addLine(). An override of polylineFinish() has to reset the vertices, count
 * and flags, because the closing callbacks test them to decide whether to call it again.
 */
#include "EasyCreationAdapter.h"

namespace {

// DL_Extrusion's own assignment returns a copy that frees the source's direction array.
void copyExtrusion(DL_Extrusion &to, const DL_Extrusion &from)
{
    double direction[3];
    from.getDirection(direction);
    to.setDirection(direction[0], direction[1], direction[2]);
    to.setElevation(from.getElevation());
}

} // namespace

EasyCreationAdapter::EasyCreationAdapter() = default;

EasyCreationAdapter::EasyCreationAdapter(const EasyCreationAdapter &other)
    : DL_CreationAdapter()
    , m_vertices(other.m_vertices)
    , m_vertexCount(other.m_vertexCount)
    , m_polylineFlags(other.m_polylineFlags)
{
    attributes = other.attributes;
    copyExtrusion(*extrusion, *other.extrusion);
}

EasyCreationAdapter &EasyCreationAdapter::operator=(const EasyCreationAdapter &other)
{
    if (this != &other) {
        attributes = other.attributes;
        copyExtrusion(*extrusion, *other.extrusion);
        m_vertices = other.m_vertices;
        m_vertexCount = other.m_vertexCount;
        m_polylineFlags = other.m_polylineFlags;
    }
    return *this;
}

EasyCreationAdapter::~EasyCreationAdapter() = default;

void EasyCreationAdapter::addXLine(const DL_XLineData &data)
{
    addLine(DL_LineData(data.bx, data.by, data.bz, data.bx + data.dx, data.by + data.dy,
                        data.bz + data.dz));
}

void EasyCreationAdapter::addArc(const DL_ArcData &data)
{
    DL_ArcData arc = data;
    // Equal angles stay as they are; 350 to 10 becomes 350 to 370, a positive sweep of 20 degrees.
    if (arc.angle1 > arc.angle2)
        arc.angle2 += 360.0;
    addArcNoClock(arc);
}

void EasyCreationAdapter::addPolyline(const DL_PolylineData &data)
{
    m_vertexCount = data.number;
    m_polylineFlags = data.flags;
}

void EasyCreationAdapter::addVertex(const DL_VertexData &data)
{
    m_vertices.push_back(data);
    // A declared count of 0 never matches, since the size is at least 1 here; endEntity() or
    // endSequence() finishes such a run.
    if (m_vertices.size() == m_vertexCount)
        polylineFinish();
}

// A record that declared more vertices than the drawing holds ends with its entity, so its
// vertices never run into the next polyline.
void EasyCreationAdapter::endEntity()
{
    if (!m_vertices.empty())
        polylineFinish();
}

void EasyCreationAdapter::endSequence()
{
    // A leftover count or flag is enough to get here, so an override can be called with no
    // vertices.
    if (!isPolylineFinish())
        polylineFinish();
}

void EasyCreationAdapter::addArcNoClock(const DL_ArcData &)
{
}

void EasyCreationAdapter::polylineFinish()
{
}

bool EasyCreationAdapter::isPolylineFinish() const
{
    return m_vertexCount == 0 && m_polylineFlags == 0 && m_vertices.empty();
}
