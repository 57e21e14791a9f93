/*
 * Turns drilling axes into per-panel hole records and supplies the geometry helpers for that.
 * run() passes the panels, holes and minimum depth to the shared axis collector, whose callback
 * appends a HoleInfo for each reported entry. LineHitPanel() does the segment work: it lengthens
 * the segment, intersects it with the panel's named faces and returns points and normals as two
 * lists that match by index.
 */
#include "HoldCollecter.h"

#include "CollectorGeometry_p.h"
#include "UnitTVisitor.h"
#include "model/ProduceNode.h"
#include "panel/Panel.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

ICollecter::~ICollecter() = default;

namespace velmor::design3d {

// The children are visited rather than the group, so the group's own transform is left out and
// must be contained in world. The full mask override includes hidden children.
osg::BoundingBox worldBoxOfChildren(const osg::Group &group, const osg::Matrixd &world)
{
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    bounds.setNodeMaskOverride(0xFFFFFFFF);
    for (unsigned i = 0; i < group.getNumChildren(); ++i)
        const_cast<osg::Node *>(group.getChild(i))->accept(bounds);
    return transformedBox(bounds.getBoundingBox(), world);
}

} // namespace velmor::design3d

namespace braskod {

using velmor::design3d::firstWorldMatrix;
using velmor::design3d::parallel;

HoldCollecter::HoldCollecter() = default;

HoldCollecter::HoldCollecter(PanelSet panels)
    : m_panels(std::move(panels))
{
}

// The panels go too, so they must be set again before the next run().
void HoldCollecter::clear()
{
    m_panels.clear();
    m_panelHoldInfoMap.clear();
}

void HoldCollecter::run()
{
    velmor::design3d::runAxisCollector(
        m_panels, m_holds, m_minHoldDepth,
        [this](const Panel *panel, const HoldProduceNode *hold, const std::vector<osg::Vec3d> &hits,
               const std::vector<osg::Vec3d> &normals, float depth, const osg::Matrixd &) {
            HoleInfo info;
            info.pos = osg::Vec3f(hits.front());
            // The face normal is reversed to point into the panel: a normal of (0,0,1) is stored
            // as (0,0,-1).
            info.dir = -osg::Vec3f(normals.front());
            info.diameter = velmor::design3d::roundTo2(hold->getDiameter());
            info.depth = velmor::design3d::roundTo2(depth);
            info.hold = hold;
            m_panelHoldInfoMap[panel].push_back(info);
        });
}

// Both ends move outwards by d, so a segment from z = 0 to 18 with d = 0.0005 runs from -0.0005 to
// 18.0005. One of zero length has no direction and is left alone.
void HoldCollecter::ExtandLine(osgUtil::LineSegmentIntersector *intersector, float d)
{
    if (!intersector)
        return;
    osg::Vec3d along = intersector->getEnd() - intersector->getStart();
    if (along.normalize() == 0.0)
        return;
    intersector->setStart(intersector->getStart() - along * d);
    intersector->setEnd(intersector->getEnd() + along * d);
}

// The empty test comes before the range test, so only an index past the end of a filled array
// throws. A null array gives (0,0,0).
osg::Vec3f HoldCollecter::GetPoint(const osg::Array *array, unsigned i)
{
    if (const auto *v = dynamic_cast<const osg::Vec3Array *>(array)) {
        if (v->empty())
            return osg::Vec3f();
        if (i >= v->size())
            throw std::out_of_range("invalid vector<T> subscript");
        return (*v)[i];
    }
    if (const auto *v = dynamic_cast<const osg::Vec3dArray *>(array)) {
        if (v->empty())
            return osg::Vec3f();
        if (i >= v->size())
            throw std::out_of_range("invalid vector<T> subscript");
        return osg::Vec3f((*v)[i]);
    }
    return osg::Vec3f();
}

std::vector<HoldProduceNode *> HoldCollecter::GetHoldProduceNodes(osg::Node *node)
{
    if (!node)
        return {};
    UnitTVisitor<HoldProduceNode> visitor;
    node->accept(visitor);
    return std::vector<HoldProduceNode *>(visitor.nodes.begin(), visitor.nodes.end());
}

// Results are appended, and the single-hit case below looks at the total size, so hits and normals
// should be empty on entry.
void HoldCollecter::LineHitPanel(osgUtil::LineSegmentIntersector *intersector, const osg::Matrixd &panelWorld,
                                 const osg::Matrixd &nodeInverseWorld, const Panel *panel,
                                 std::vector<osg::Vec3d> &hits, std::vector<osg::Vec3d> &normals, osg::Vec3d &dir)
{
    // The original ends are kept because the lengthened ones would falsify the inner end point
    // computed below. Lengthening lets a segment that ends exactly on a face still meet it.
    const osg::Vec3d start = intersector->getStart();
    const osg::Vec3d end = intersector->getEnd();
    ExtandLine(intersector, 0.0005f);
    // Panel coordinates to world, then into the node's frame. The panel's own transform is already
    // contained here, which is why its children are visited directly.
    const osg::Matrixd m = panelWorld * nodeInverseWorld;

    osgUtil::IntersectionVisitor visitor(intersector);
    visitor.setTraversalMode(osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN);
    visitor.setNodeMaskOverride(0xFFFFFFFF);
    visitor.pushModelMatrix(new osg::RefMatrix(m));
    // The clone holds the segment in panel coordinates and records into the intersector.
    osg::ref_ptr<osgUtil::Intersector> clone = intersector->clone(visitor);
    visitor.setIntersector(clone.get());
    auto *lineClone = static_cast<osgUtil::LineSegmentIntersector *>(clone.get());
    dir = lineClone->getEnd() - lineClone->getStart();
    dir.normalize();
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        const_cast<osg::Node *>(panel->getChild(i))->accept(visitor);

    osg::Matrixd worldToPanel;
    panel->computeWorldToLocalMatrix(worldToPanel, nullptr);
    // OSG keeps intersections sorted along the segment, so hits are appended from its start
    // towards its end.
    for (const osgUtil::LineSegmentIntersector::Intersection &hit : intersector->getIntersections()) {
        const osg::Geometry *face = hit.drawable ? hit.drawable->asGeometry() : nullptr;
        if (!face || face->getName().rfind("panelface", 0) != 0)
            continue;
        const osg::MatrixList matrices = face->getWorldMatrices(panel);
        // The path to the face includes the panel's own transform; worldToPanel cancels it,
        // leaving face to panel coordinates.
        const osg::Matrixd faceToPanel = (matrices.empty() ? osg::Matrixd() : matrices.front()) * worldToPanel;
        const osg::Vec3d n = face->getNormalArray() && face->getNormalArray()->getNumElements() > 0
                                 ? osg::Vec3d(GetPoint(face->getNormalArray(), 0))
                                 : osg::Vec3d();
        if (!parallel(dir, n))
            continue;
        const osg::Vec3d p = hit.localIntersectionPoint * faceToPanel;
        bool known = false;
        // A segment through an edge shared by two triangles can report the same point twice; a
        // second copy would pass for another face.
        for (const osg::Vec3d &q : hits)
            known = known
                    || (std::fabs(q.x() - p.x()) <= 1e-6 && std::fabs(q.y() - p.y()) <= 1e-6
                        && std::fabs(q.z() - p.z()) <= 1e-6);
        if (!known) {
            hits.push_back(p);
            normals.push_back(n);
        }
    }
    if (hits.size() == 1) {
        // Met one face: the other end of the hole lies inside the panel.
        osg::Vec3d a = dir;
        osg::Vec3d b = normals.front();
        a.normalize();
        b.normalize();
        // An axis running along the normal leaves the panel, so its start is inside; otherwise its
        // end is. For a face at z = 18 with normal (0,0,1), a segment from z = 30 down to 10 takes
        // 10.
        const osg::Vec3d inside = std::fabs(a * b - 1.0) <= 1e-6 ? start : end;
        hits.push_back(inside * osg::Matrixd::inverse(m));
        normals.push_back(normals.front());
    }
}

} // namespace braskod
