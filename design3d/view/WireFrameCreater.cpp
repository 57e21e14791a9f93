#include "view/WireFrameCreater.h"

#include "panel/Panel.h"

#include <osg/LineWidth>
#include <osg/PolygonOffset>

#include <algorithm>
#include <cmath>
#include <iterator>

WireFrameCreater::WireFrameCreater() = default;
WireFrameCreater::WireFrameCreater(const WireFrameCreater &other) = default;
WireFrameCreater::WireFrameCreater(WireFrameCreater &&other) = default;
WireFrameCreater::~WireFrameCreater() = default;

std::string WireFrameCreater::getWireFrameNodeName() const
{
    return m_nodeName.empty() ? GetFrameNodeName() : m_nodeName;
}

osg::Geometry *WireFrameCreater::getFirstWireFrameNode() const
{
    return m_first.get();
}

void WireFrameCreater::ClearWireFrameNode(osg::Group &group, std::string name)
{
    if (name.empty())
        name = GetFrameNodeName();
    for (unsigned i = group.getNumChildren(); i-- > 0;) {
        if (group.getChild(i)->getName() == name)
            group.removeChildren(i, 1);
    }
}

namespace {

bool differs(const osg::Vec3f &a, const osg::Vec3f &b)
{
    return std::fabs(a.x() - b.x()) > 1e-6f || std::fabs(a.y() - b.y()) > 1e-6f
        || std::fabs(a.z() - b.z()) > 1e-6f;
}

// Appends the loop, closing it when its last vertex is not its first.
void appendClosed(osg::Vec3Array &out, const osg::Vec3Array &loop)
{
    out.insert(out.end(), loop.begin(), loop.end());
    if (differs(loop.back(), loop.front()))
        out.push_back(loop.front());
}

} // namespace

void WireFrameCreater::apply(Panel &panel)
{
    ClearWireFrameNode(panel, getWireFrameNodeName());
    if (m_deleteOnly) {
        UnitVisitor::apply(static_cast<BaseUnit &>(panel));
        return;
    }
    osg::ref_ptr<osg::Vec3Array> bottom = panel.getBottomVectices();
    osg::ref_ptr<osg::Vec3Array> top = panel.getTopVectices();
    if (!bottom || !top || bottom->size() < 2 || top->size() < 2)
        return;

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(bottom->size() + top->size() + 2);
    appendClosed(*vertices, *bottom);
    const unsigned n = vertices->size();
    appendClosed(*vertices, *top);
    // The corner edges pair each bottom vertex with its top vertex; a top outline of
    // another length has no such pairs, so it gets no overlay.
    if (vertices->size() != 2 * n)
        return;

    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices.get());
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, n));
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, n, n));
    osg::ref_ptr<osg::DrawElementsUInt> edges = new osg::DrawElementsUInt(GL_LINES);
    edges->reserve(2 * n);
    const osg::Vec3Array &v = *vertices;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned p = i == 0 ? n - 1 : i - 1;
        const unsigned q = i == n - 1 ? 0 : i + 1;
        osg::Vec3d a = v.at(i) - v.at(p);
        osg::Vec3d b = v.at(q) - v.at(i);
        const double la = a.normalize();
        const double lb = b.normalize();
        bool corner = true;
        // A repeated vertex has no turning angle; its edge is drawn.
        if (la > 0 && lb > 0) {
            osg::Quat turn;
            turn.makeRotate(a, b);
            double angle = 0;
            osg::Vec3d axis;
            turn.getRotate(angle, axis);
            corner = !(std::fabs(angle) < m_minDisplayAngle);
        }
        if (corner) {
            edges->push_back(i);
            edges->push_back(n + i);
        }
    }
    geometry->addPrimitiveSet(edges.get());
    geometry->setName(getWireFrameNodeName());
    // One colour and one normal for every overlay of this creator, as their look is one.
    if (!m_colours || m_colours->front() != m_lineColor) {
        m_colours = new osg::Vec4Array(osg::Array::BIND_OVERALL, 1);
        m_colours->front() = m_lineColor;
    }
    geometry->setColorArray(m_colours.get(), osg::Array::BIND_OVERALL);
    if (!m_normals) {
        m_normals = new osg::Vec3Array(osg::Array::BIND_OVERALL, 1);
        m_normals->front() = osg::Vec3(0, 0, 1);
    }
    geometry->setNormalArray(m_normals.get(), osg::Array::BIND_OVERALL);
    setAttribute(*geometry);

    panel.addChild(geometry.get());
    remember(geometry.get());
    if (!m_first.valid())
        m_first = geometry.get();
    UnitVisitor::apply(static_cast<BaseUnit &>(panel));
}

void WireFrameCreater::remember(osg::Geometry *overlay)
{
    // A creator run on every toggle would otherwise keep an entry per overlay it ever made.
    if (m_made.size() >= m_pruneAt) {
        for (auto made = m_made.begin(); made != m_made.end();)
            made = made->valid() ? std::next(made) : m_made.erase(made);
        m_pruneAt = std::max<std::size_t>(1024, 2 * m_made.size());
    }
    // An entry is ordered by its address, which a new overlay may take over from a dead one.
    if (const auto same = m_made.find(overlay); same != m_made.end() && !same->valid())
        m_made.erase(same);
    m_made.insert(overlay);
}

void WireFrameCreater::setAttribute(osg::Node &node)
{
    if (osg::StateSet *own = node.getStateSet()) {
        fillLook(*own);
        return;
    }
    // Overlays share their look a few hundred at a time: a set and its attributes made for
    // each of ten thousand overlays held the wire frame's first frame, while one set for
    // all would make freeing them quadratic (a state set keeps its users in a list).
    constexpr unsigned kOverlaysPerLook = 256;
    const auto *width =
        m_look ? static_cast<const osg::LineWidth *>(m_look->getAttribute(osg::StateAttribute::LINEWIDTH)) : nullptr;
    if (!width || width->getWidth() != m_lineWidth || m_look->getNumParents() >= kOverlaysPerLook) {
        m_look = new osg::StateSet;
        fillLook(*m_look);
    }
    node.setStateSet(m_look.get());
}

void WireFrameCreater::fillLook(osg::StateSet &look) const
{
    look.setAttributeAndModes(new osg::PolygonOffset(0, 0), osg::StateAttribute::ON);
    look.setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    look.setAttributeAndModes(new osg::LineWidth(m_lineWidth), osg::StateAttribute::ON);
}
