#pragma once
// What the machining collectors share: world matrices as the collectors take them, the
// world box of a panel and the quick test that spares a traversal.

#include "HoldCollecter.h"
#include "panel/Panel.h"

#include <osg/BoundingBox>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Notify>
#include <osgUtil/LineSegmentIntersector>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <stdexcept>

namespace velmor::design3d {

// The first of the node's world matrices; a node under no root has none.
inline osg::Matrixd firstWorldMatrix(const osg::Node &node)
{
    const osg::MatrixList matrices = node.getWorldMatrices();
    if (matrices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return matrices.front();
}

// The box of the node's children (its own frame) carried into world coordinates.
osg::BoundingBox worldBoxOfChildren(const osg::Group &group, const osg::Matrixd &world);

inline osg::BoundingBox transformedBox(const osg::BoundingBox &box, const osg::Matrixd &m)
{
    osg::BoundingBox out;
    if (!box.valid())
        return out;
    for (unsigned i = 0; i < 8; ++i)
        out.expandBy(box.corner(i) * m);
    return out;
}

inline bool parallel(const osg::Vec3d &a, const osg::Vec3d &b)
{
    const osg::Vec3d c = a ^ b;
    return std::fabs(c.x()) <= 1e-6 && std::fabs(c.y()) <= 1e-6 && std::fabs(c.z()) <= 1e-6;
}

// Two decimals, halves away from zero, in single precision.
inline float roundTo2(float value)
{
    return std::round(value * 100.0f) / 100.0f;
}

// The hole and U-slot collectors: each node's axis shot through each panel's faces; a
// pair that passes the thickness and depth tests is handed to `record` with the hits, the
// face normals, the depth inside the panel and M (panel to world to the node's frame).
template <class NodeSet, class Record>
void runAxisCollector(const std::set<const Panel *> &panels, const NodeSet &nodes, double minDepth,
                      Record &&record)
{
    std::map<const Panel *, std::pair<osg::Matrixd, osg::BoundingBox>> panelWorld;
    for (const Panel *panel : panels) {
        const osg::Matrixd world = firstWorldMatrix(*panel);
        panelWorld[panel] = {world, worldBoxOfChildren(*panel, world)};
    }
    std::vector<osg::Matrixd> nodeWorld;
    for (const auto *node : nodes)
        nodeWorld.push_back(firstWorldMatrix(*node));

    std::size_t index = 0;
    for (const auto *node : nodes) {
        const osg::Matrixd &world = nodeWorld[index++];
        const osg::Matrixd inverse = osg::Matrixd::inverse(world);
        for (const Panel *panel : panels) {
            osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = node->createIntersector();
            // A node far from the panel cannot enter it: spare the traversal.
            osg::BoundingBox segment;
            segment.expandBy(intersector->getStart() * world);
            segment.expandBy(intersector->getEnd() * world);
            const osg::Vec3d margin(0.01, 0.01, 0.01);
            const osg::BoundingBox reach(segment._min - margin, segment._max + margin);
            if (!panelWorld[panel].second.intersects(reach))
                continue;

            std::vector<osg::Vec3d> hits;
            std::vector<osg::Vec3d> normals;
            osg::Vec3d dir;
            braskod::HoldCollecter::LineHitPanel(intersector.get(), panelWorld[panel].first, inverse, panel, hits,
                                                 normals, dir);
            const float t = hits.size() >= 2 ? static_cast<float>((hits.back() - hits.front()).length()) : 0.0f;
            const float thickness = panel->getThickness();
            if (parallel(dir, osg::Vec3d(0, 0, 1)) && t > thickness + 0.1f) {
                osg::notify(osg::NOTICE) << "错误：孔深大于板厚[" << t << ">" << thickness << "]";
                continue;
            }
            if (t < minDepth)
                continue;
            record(panel, node, hits, normals, t, panelWorld[panel].first * inverse);
        }
    }
}

} // namespace velmor::design3d
