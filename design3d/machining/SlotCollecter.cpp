/*
 * Works out which slot nodes cut which panels and measures the cut they leave. run() pairs the
 * slot nodes with the panels, drops pairs that cannot meet and hands the rest to createSlotInfo(),
 * which cuts the panel's faces with the slot's polytope and reads length, width and depth from the
 * cut points. The static helpers serve that step: a probe line picks a face whose normal gives a
 * direction, and GetPointsStartEnd() measures the points along a direction. Panels and slot nodes
 * must be set before run(), and a panel that no slot cuts gets no entry in the result map.
 */
#include "SlotCollecter.h"

#include "CollectorGeometry_p.h"
#include "HoldCollecter.h"
#include "model/ProduceNode.h"
#include "panel/Panel.h"
#include "panel/PolytopeCutIntersector.h"

#include <osg/Geometry>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <algorithm>
#include <limits>

namespace braskod {

using velmor::design3d::firstWorldMatrix;
using velmor::design3d::parallel;

namespace {

const osg::Vec3f X(1, 0, 0);
const osg::Vec3f Y(0, 1, 0);
const osg::Vec3f Z(0, 0, 1);

// Doubles as the test for parallel vectors, whose cross product vanishes, and for the zero vector
// that firstNormal() returns when it finds nothing.
bool nearZero(const osg::Vec3f &v)
{
    return std::fabs(v.x()) <= 1e-6f && std::fabs(v.y()) <= 1e-6f && std::fabs(v.z()) <= 1e-6f;
}

// Takes the first normal for the whole face, which holds for flat faces. A missing face or missing
// normals give the zero vector, which callers test with nearZero().
osg::Vec3f firstNormal(const osg::Drawable *face)
{
    const osg::Geometry *geometry = face ? face->asGeometry() : nullptr;
    if (!geometry || !geometry->getNormalArray() || geometry->getNormalArray()->getNumElements() == 0)
        return osg::Vec3f();
    return HoldCollecter::GetPoint(geometry->getNormalArray(), 0);
}

// The distance between the extremes of the points along n, measured through p.
float extentAlong(const osg::Vec3f &n, const osg::Vec3f &p, const std::vector<osg::Vec3f> &points)
{
    osg::Vec3f s;
    osg::Vec3f e;
    if (!SlotCollecter::GetPointsStartEnd(n, p, points, s, e))
        return 0;
    return (e - s).length();
}

bool isOwnSlot(const osg::Node &node, const Panel *panel)
{
    for (unsigned i = 0; i < node.getNumParents(); ++i)
        if (node.getParent(i) == panel)
            return true;
    return false;
}

} // namespace

SlotCollecter::SlotCollecter() = default;

void SlotCollecter::clear()
{
    m_slotNodes.clear();
    m_panels.clear();
    m_panelSlotInfoMap.clear();
}

void SlotCollecter::run()
{
    m_panelSlotInfoMap.clear();
    std::map<const Panel *, std::pair<osg::Matrixd, osg::BoundingBox>> panelWorld;
    for (const Panel *panel : m_panels) {
        const osg::Matrixd world = firstWorldMatrix(*panel);
        // Computed once per panel here, since the loop below needs it again for every slot node.
        panelWorld[panel] = {world, velmor::design3d::worldBoxOfChildren(*panel, world)};
    }
    for (const SlotProduceNode *node : m_slotNodes) {
        osg::ref_ptr<osgUtil::PolytopeCutIntersector> intersector = node->createIntersector();
        if (!intersector)
            continue;
        const osg::Matrixd world = firstWorldMatrix(*node);
        const osg::Matrixd inverse = osg::Matrixd::inverse(world);
        const osg::BoundingBox reach = velmor::design3d::transformedBox(node->getBox(), world);
        for (const Panel *panel : m_panels) {
            // A grooving panel's own slot node cuts the panels around it, never the panel.
            if (isOwnSlot(*node, panel))
                continue;
            // A slot far from the panel cannot cut it: spare the traversal.
            const osg::Vec3d margin(0.01, 0.01, 0.01);
            // The margin keeps touching boxes in play: a slot ending at x = 100 is still tried on
            // a panel starting at 100.005. A slot without a valid box skips this test and goes
            // through the full intersection.
            if (reach.valid()
                && !panelWorld[panel].second.intersects(osg::BoundingBox(reach._min - margin, reach._max + margin)))
                continue;
            // One intersector serves all panels of this node, so it is reset before the next panel
            // is cut.
            intersector->reset();
            SlotInfo info;
            if (createSlotInfo(info, panel, panelWorld[panel].first, intersector.get(), inverse))
                m_panelSlotInfoMap[panel].push_back(info);
        }
    }
}

// Fills info in one go at the very end, so a false return leaves it untouched. The panel's
// children are visited instead of the panel itself, because m already contains the panel's own
// transform and would otherwise have it applied twice.
bool SlotCollecter::createSlotInfo(SlotInfo &info, const Panel *panel, const osg::Matrixd &panelWorld,
                                   osgUtil::PolytopeCutIntersector *intersector, const osg::Matrixd &nodeInverseWorld)
{
    // Cut: the slot's box expressed in panel coordinates.
    const osg::Matrixd m = panelWorld * nodeInverseWorld;
    osgUtil::IntersectionVisitor visitor(intersector);
    visitor.setTraversalMode(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    // Lets the visitor enter nodes hidden by their node mask, so a panel that is not displayed is
    // still cut.
    visitor.setNodeMaskOverride(0xFFFFFFFF);
    visitor.pushModelMatrix(new osg::RefMatrix(m));
    // The clone must come after the matrix is pushed: osgUtil intersectors are cloned into the
    // frame of the visitor's current model matrix, which here brings the slot's polytope into
    // panel coordinates. The hits are read from the original intersector below.
    osg::ref_ptr<osgUtil::Intersector> clone = intersector->clone(visitor);
    visitor.setIntersector(clone.get());
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        const_cast<osg::Node *>(panel->getChild(i))->accept(visitor);

    // The cut points on the panel's faces, inside the panel's box.
    osg::BoundingBox panelBox;
    panel->getBoundingBox(panelBox, nullptr);
    std::vector<osg::Vec3f> points;
    osg::BoundingBox range;
    for (const auto &cut : intersector->getIntersections()) {
        if (!cut.drawable || cut.drawable->getName().find("panelface") == std::string::npos)
            continue;
        for (const osg::Vec3d &p : cut.intersectionPoints) {
            const osg::Vec3f point(p);
            if (panelBox.valid() && panelBox.contains(point)) {
                points.push_back(point);
                range.expandBy(point);
            }
        }
    }
    if (points.empty() || !range.valid())
        return false;
    // A real cut has volume. Points spanning 600 x 8 x 0.005 come from a slot that merely grazes a
    // surface and are refused.
    const osg::Vec3f extent = range._max - range._min;
    if (extent.x() <= 0.01f || extent.y() <= 0.01f || extent.z() <= 0.01f)
        return false;

    // Length direction.
    const osg::Matrixd toPanel = osg::Matrixd::inverse(m);
    osg::Vec3f slotZ = osg::Matrixd::transform3x3(osg::Vec3d(Z), toPanel); // rotation part, row-vector order
    osg::Vec3f length;
    const osg::Vec3f c = range.center();
    if (nearZero(slotZ ^ Z)) {
        // Cut into a big face: the slot runs along the side face its centre line meets.
        const float hx = extent.x() / 2 + 1;
        std::vector<const osg::Drawable *> faces = GetInterctFaces(panel, c - X * hx, c + X * hx);
        // Faces met on both sides say nothing about the direction along X, so Y is tried instead.
        if (faces.size() >= 2) {
            const float hy = extent.y() / 2 + 1;
            faces = GetInterctFaces(panel, c - Y * hy, c + Y * hy);
        }
        if (faces.size() == 1) {
            // The cross product lies in the side face and across the thickness: a normal of (1, 0,
            // 0) gives (0, -1, 0), a slot running along Y.
            length = firstNormal(faces.front()) ^ Z;
        } else {
            // A groove running from edge to edge, or stopped inside the face: it runs the
            // longer way of its cut.
            if (std::fabs(extent.x() - extent.y()) <= 1e-6f) {
                osg::notify(osg::NOTICE) << "没有找到槽长方向,算法错误" << std::endl;
                return false;
            }
            length = extent.x() > extent.y() ? X : Y;
        }
    } else {
        length = slotZ ^ Z;
    }
    // GetPointsStartEnd() multiplies the direction by distances, so it needs unit length.
    length.normalize();

    // Ends.
    osg::Vec3f s;
    osg::Vec3f e;
    if (!GetPointsStartEnd(length, c, points, s, e))
        return false;

    // Depth direction.
    osg::Vec3f depthDir = -GetInterctFaceDir(panel, Z, points);
    if (nearZero(depthDir))
        depthDir = -GetInterctFaceDir(panel, Z ^ length, points);
    if (nearZero(depthDir)) {
        osg::notify(osg::NOTICE) << "没有找到槽深方向,算法错误" << std::endl;
        return false;
    }

    // Taking one of the points themselves puts the measuring plane within their range, which
    // GetPointsStartEnd() requires.
    const osg::Vec3f &through = points.front();
    const float depth = extentAlong(depthDir, through, points);
    const float width = extentAlong(depthDir ^ length, through, points);
    const float slotLength = (e - s).length();
    // With the default minimum of 1.5, a cut 1.2 wide is dropped however long it is. Depth has no
    // such minimum and just has to differ from zero.
    if (width < m_minSlotLen || slotLength < m_minSlotLen || std::fabs(depth) <= 1e-6f)
        return false;

    // s and e lie on the line through the centre of the cut, half the depth below the face. For a
    // cut from z = 18 down to 10 the centre is at 14 and depthDir is (0, 0, -1), so stepping back
    // by 4 returns to 18.
    info.sPos = s - depthDir * (depth / 2);
    info.ePos = e - depthDir * (depth / 2);
    info.width = width;
    info.depth = depth;
    info.dir = depthDir;
    return true;
}

// Builds the polytope from the panel's box in the panel's own coordinates. The caller takes
// ownership and should hold the result in a ref_ptr; a null panel or one without a valid box gives
// null.
osgUtil::PolytopeCutIntersector *SlotCollecter::CreateIntersetor(const Panel *panel)
{
    osg::BoundingBox box;
    if (!panel || !panel->getBoundingBox(box, nullptr) || !box.valid())
        return nullptr;
    osg::Polytope polytope;
    polytope.setToBoundingBox(box);
    return new osgUtil::PolytopeCutIntersector(polytope);
}

// The line from a to b is in panel coordinates, as the children are visited without the panel's
// transform. Each hit adds an entry, so a face crossed twice is listed twice. The pointers are
// borrowed from the scene graph.
std::vector<const osg::Drawable *> SlotCollecter::GetInterctFaces(const Panel *panel, const osg::Vec3f &a,
                                                                  const osg::Vec3f &b)
{
    std::vector<const osg::Drawable *> faces;
    if (!panel)
        return faces;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new osgUtil::LineSegmentIntersector(a, b);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    visitor.setTraversalMode(osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN);
    visitor.setNodeMaskOverride(0xFFFFFFFF);
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        const_cast<osg::Node *>(panel->getChild(i))->accept(visitor);
    for (const auto &hit : intersector->getIntersections()) {
        if (hit.drawable && hit.drawable->asGeometry() && hit.drawable->getName().rfind("panelface", 0) == 0)
            faces.push_back(hit.drawable.get());
    }
    return faces;
}

// osgUtil sorts the hits along the line, so the front one is the face nearest to a. Swapping a and
// b can therefore change the result.
const osg::Drawable *SlotCollecter::GetInterctFace(const Panel *panel, const osg::Vec3f &a, const osg::Vec3f &b)
{
    const std::vector<const osg::Drawable *> faces = GetInterctFaces(panel, a, b);
    return faces.empty() ? nullptr : faces.front();
}

osg::Vec3f SlotCollecter::GetInterctFaceDir(const Panel *panel, const osg::Vec3f &v,
                                            const std::vector<osg::Vec3f> &points)
{
    const osg::Vec3f c = GetCenterPoint(points);
    osg::Vec3f s;
    osg::Vec3f e;
    if (!GetPointsStartEnd(v, c, points, s, e))
        return osg::Vec3f();
    // The line overshoots the points by 0.1 at both ends, enough to cross a face on which the
    // outermost points lie. For points from z = 10 to 18 it runs from 9.9 to 18.1 and meets a face
    // at 18. v must have unit length for this.
    const osg::Drawable *face = GetInterctFace(panel, s - v * 0.1f, e + v * 0.1f);
    return face ? firstNormal(face) : osg::Vec3f();
}

bool SlotCollecter::GetPointsStartEnd(const osg::Vec3f &n, const osg::Vec3f &p, const std::vector<osg::Vec3f> &points,
                                      osg::Vec3f &start, osg::Vec3f &end)
{
    if (points.empty())
        return false;
    const osg::Plane plane(n, p);
    float dmin = std::numeric_limits<float>::max();
    float dmax = std::numeric_limits<float>::lowest();
    for (const osg::Vec3f &q : points) {
        const float d = plane.distance(q);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    // Fails when the points all lie on one side of p. Signed distances from -3 to 5 give p - 3n
    // and p + 5n, while distances from 2 to 5 are refused.
    if (dmax < -1e-6f || dmin > 1e-6f)
        return false;
    start = p + n * dmin;
    end = p + n * dmax;
    return true;
}

// The mean of the points, not the centre of their box, so it leans towards where the points crowd.
// No points give the origin.
osg::Vec3f SlotCollecter::GetCenterPoint(const std::vector<osg::Vec3f> &points)
{
    osg::Vec3f sum;
    if (points.empty())
        return sum;
    const float share = 1.0f / static_cast<float>(points.size());
    for (const osg::Vec3f &p : points)
        sum += p * share;
    return sum;
}

} // namespace braskod
