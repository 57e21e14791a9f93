/*
 * Turns a double click in a cabinet into a box of empty space and shows it as the viewer's inner
 * frame. The double click stores its position, then initIntersection finds the cabinet, a seed
 * point just in front of what was hit, and the cabinet's bounds. getAutoRangePoints casts rays
 * from that seed and gathers the corners of the parts they stop at; getInnerBox shrinks the ray
 * length in each direction to the nearest of those corners. Seed, bounds and range points are all
 * in the cabinet's own frame, so initIntersection has to succeed before the other two steps mean
 * anything.
 */
#include "view/AutoPickSpaceHandler.h"

#include "machining/CollectorGeometry_p.h"
#include "model/Cupboard.h"
#include "panel/Panel.h"
#include "view/DimensionUnit.h"
#include "view/InnnerBoundingFrame.h"
#include "view/SceneViewer.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osgText/TextBase>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>

using SpaceHit = osgUtil::LineSegmentIntersector::Intersection;

namespace {

// The path of a hit on a part also runs through the cabinet that holds it. Without the second test
// a cabinet could count as the part that stops a ray.
bool isPartUnit(const osg::Node *node)
{
    return dynamic_cast<const BaseUnit *>(node) && !dynamic_cast<const Cupboard *>(node);
}

bool isLabel(const osg::Node *node)
{
    return dynamic_cast<const osgText::TextBase *>(node) || dynamic_cast<const dimension::DimensionUnit *>(node);
}

bool sameSpacePoint(const osg::Vec3d &a, const osg::Vec3d &b)
{
    return std::fabs(a.x() - b.x()) <= 0.001 && std::fabs(a.y() - b.y()) <= 0.001 && std::fabs(a.z() - b.z()) <= 0.001;
}

// The hit a ray from the seed stops at: the nearest on a part of the cabinet (a unit
// that is no cabinet, met before any text or dimension), else the farthest whose path
// holds none of these at all.
const SpaceHit *stoppingHit(const osgUtil::LineSegmentIntersector::Intersections &hits)
{
    // The hits come nearest first, so the first part found is the answer, while plain is
    // overwritten on each pass and ends as the farthest. With a plain hit at 100, a label at 200
    // and a part at 400 the part wins; without the part the result is the hit at 100.
    const SpaceHit *plain = nullptr;
    for (const SpaceHit &hit : hits) {
        bool part = false, label = false;
        // The path runs from the root to the leaf, so whichever of label and part stands higher in
        // the tree decides.
        for (const osg::Node *node : hit.nodePath) {
            if (isLabel(node)) {
                label = true;
                break;
            }
            if (isPartUnit(node)) {
                part = true;
                break;
            }
        }
        if (part)
            return &hit;
        if (!label)
            plain = &hit;
    }
    return plain;
}

// The bounds, in its own frame, of the node the hit belongs to: a slot's hit group or a
// part unit.
bool stoppingNodeBounds(const SpaceHit &hit, osg::Node *&owner, osg::BoundingBox &bounds)
{
    // Read from the leaf upwards, so the innermost owner wins: a slot group below a panel is taken
    // before the panel itself.
    for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend(); ++it) {
        osg::Node *node = *it;
        osg::Group *group = node->asGroup();
        if (group && group->getName() == "PanelSlotHit") {
            // Only the children are visited, which keeps a transform of the group itself out of
            // the bounds. The caller applies the owner's world matrix, and that matrix already
            // holds it.
            osg::ComputeBoundsVisitor visitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                group->getChild(i)->accept(visitor);
            owner = node;
            bounds = visitor.getBoundingBox();
            return true;
        }
        if (isPartUnit(node)) {
            owner = node;
            static_cast<BaseUnit *>(node)->getBoundingBox(bounds, nullptr);
            return true;
        }
    }
    return false;
}

} // namespace

// getInnerBox uses the dot product with these vectors as a distance, so they must keep unit
// length.
AutoPickSpaceHandler::AutoPickSpaceHandler()
    : m_directions{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}
{
}

// Object and Callback are virtual bases, so this constructor has to pass other on to them itself;
// left out, they would be default-constructed. The copy observes the same cabinet and does not
// clone it.
AutoPickSpaceHandler::AutoPickSpaceHandler(const AutoPickSpaceHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_cabinet(other.m_cabinet)
    , m_mode(other.m_mode)
    , m_seed(other.m_seed)
    , m_directions(other.m_directions)
    , m_rayLength(other.m_rayLength)
    , m_clickX(other.m_clickX)
    , m_clickY(other.m_clickY)
    , m_cabinetBounds(other.m_cabinetBounds)
{
}

AutoPickSpaceHandler::~AutoPickSpaceHandler() = default;

void AutoPickSpaceHandler::reset()
{
    // getAutoRangePoints returns no points until initIntersection has found a cabinet again. The
    // seed and the bounds stay as they were.
    m_cabinet = nullptr;
    if (SceneViewer *viewer = getSceneView())
        viewer->removeInnerBoundingFrame();
}

bool AutoPickSpaceHandler::onButtonUp(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (event.getKey() == osgGA::GUIEventAdapter::KEY_Escape)
        reset();
    return false;
}

bool AutoPickSpaceHandler::OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    // The end of a drag is no click and leaves the frame in place.
    if (getIsDrag())
        return false;
    auto *viewer = dynamic_cast<SceneViewer *>(view);
    if (!viewer || !viewer->getInnnerBoundingFrame())
        return false;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (viewer->computeIntersections(event.getX(), event.getY(), hits, ~0u)) {
        // Every hit is looked at, not just the nearest, so a click on the frame keeps it even
        // where other geometry lies in front. A click that hits nothing counts as outside.
        for (const SpaceHit &hit : hits)
            for (const osg::Node *node : hit.nodePath)
                if (dynamic_cast<const InnnerBoundingFrame *>(node))
                    return false;
    }
    viewer->removeInnerBoundingFrame();
    return true;
}

bool AutoPickSpaceHandler::OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    if (event.getHandled())
        return false;
    auto *viewer = dynamic_cast<SceneViewer *>(view);
    // The old frame goes before the search starts, so a double click that finds no space leaves no
    // frame behind.
    if (viewer)
        viewer->removeInnerBoundingFrame();
    // initIntersection takes the click from these two members, not from the event.
    m_clickX = event.getX();
    m_clickY = event.getY();
    if (!viewer)
        return false;

    std::vector<osg::Vec3f> points;
    // In any other mode points stays empty, and the box reaches from the last seed to the
    // cabinet's corners.
    if (m_mode == AUTO_SPACE) {
        if (!initIntersection())
            return false;
        points = getAutoRangePoints();
    }
    const osg::BoundingBox box = getInnerBox(points);
    // getInnerBox stops at the first direction without a limit. If it got only through +X and -X,
    // the box has width but no extent in Y or Z, and is refused here.
    const bool flat = box.xMax() - box.xMin() <= 1e-6 || box.yMax() - box.yMin() <= 1e-6
                   || box.zMax() - box.zMin() <= 1e-6;
    if (!box.valid() || flat)
        return false;
    viewer->createInnerBoundingFrame(box._min, box._max, m_cabinet.get());
    return true;
}

bool AutoPickSpaceHandler::initIntersection()
{
    osgViewer::View *view = getView();
    if (!getCurrentEvent() || !view)
        return false;
    // Forgotten before the pick and set again only on success, so a search that hits nothing
    // usable leaves no cabinet from the click before.
    m_cabinet = nullptr;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!view->computeIntersections(float(m_clickX), float(m_clickY), hits, ~0u))
        return false;

    Cupboard *cabinet = nullptr;
    std::vector<osg::Vec3d> points;
    osg::Vec3d reference;
    bool stopped = false;
    // Hits are taken from near to far, each path from leaf to root. A stop ends the path at once,
    // before the cabinet above a panel is reached, so the cabinet has to come from a node met
    // earlier, such as the parent of the hide_box in front. The first cabinet found is kept.
    for (const SpaceHit &hit : hits) {
        for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend() && !stopped; ++it) {
            osg::Node *node = *it;
            if (node->asGeode() && node->getNumParents() > 0 && node->getName() == "hide_box") {
                // A cabinet's own box is passed through; any other box ends the walk.
                if (!dynamic_cast<Cupboard *>(node->getParent(0))) {
                    stopped = true;
                } else if (points.size() < 2) {
                    // At most two separate points are kept, as where the ray enters and leaves the
                    // box. Hits within 0.001 of the last one on each axis count as the same point.
                    const osg::Vec3d point = hit.getWorldIntersectPoint();
                    if (points.empty() || !sameSpacePoint(points.back(), point))
                        points.push_back(point);
                }
            } else if (dynamic_cast<Panel *>(node) || node->getName() == "PanelSlotHit") {
                stopped = true;
            } else if (!cabinet) {
                cabinet = dynamic_cast<Cupboard *>(node);
            }
        }
        if (stopped) {
            reference = hit.getWorldIntersectPoint();
            points.push_back(reference);
            break;
        }
    }
    if (!cabinet || points.empty())
        return false;
    // With nothing to stop at, the last point on the cabinet's box serves as the reference.
    if (!stopped)
        reference = points.back();

    const osg::Camera *camera = view->getCamera();
    // The eye is the origin of view space: the inverse view matrix takes it out of there, the
    // camera's world matrix into the scene, and the translation is its position.
    const osg::Vec3d eye =
        (osg::Matrixd::inverse(camera->getViewMatrix()) * velmor::design3d::firstWorldMatrix(*camera)).getTrans();
    osg::Vec3d towardsEye = eye - reference;
    if (towardsEye.length() > 0)
        towardsEye.normalize();
    // The seed must lie in the free space before the surface, not on it. With a box point at z
    // 600, a panel hit at z 50 and the eye straight ahead on +Z, there are two points and the seed
    // lands at z 70.
    const double step = points.size() == 1 ? 2.0 : 20.0;
    const osg::Matrixd cabinetWorld = velmor::design3d::firstWorldMatrix(*cabinet);
    m_seed = (reference + towardsEye * step) * osg::Matrixd::inverse(cabinetWorld);
    m_cabinet = cabinet;

    // In the cabinet's own frame, where the seed and the range points are.
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        cabinet->getChild(i)->accept(bounds);
    m_cabinetBounds = bounds.getBoundingBox();
    return true;
}

std::vector<osg::Vec3f> AutoPickSpaceHandler::getAutoRangePoints()
{
    std::vector<osg::Vec3f> points;
    osg::ref_ptr<Cupboard> cabinet;
    osgViewer::View *view = getView();
    // The lock holds a reference, so the cabinet can't be deleted while the rays are cast.
    if (!m_cabinet.lock(cabinet) || !view || !view->getSceneData())
        return points;
    const osg::Matrixd world = velmor::design3d::firstWorldMatrix(*cabinet);
    const osg::Matrixd toCabinet = osg::Matrixd::inverse(world);
    for (const osg::Vec3d &direction : m_directions) {
        // The seed and the ray's end are built in the cabinet's frame, so the rays follow the axes
        // of a turned cabinet, and are then taken into the world for the cast.
        const osg::Vec3d start = osg::Vec3d(m_seed) * world;
        const osg::Vec3d end = (osg::Vec3d(m_seed) + direction * m_rayLength) * world;
        osgUtil::LineSegmentIntersector::Intersections hits;
        if (!GetIntersect(start, end, view->getSceneData(), hits))
            continue;
        const SpaceHit *hit = stoppingHit(hits);
        // A direction without a usable hit adds no points; the others still count.
        if (!hit || hit->nodePath.empty())
            continue;
        osg::Node *owner = nullptr;
        osg::BoundingBox bounds;
        if (!stoppingNodeBounds(*hit, owner, bounds) || !bounds.valid())
            continue;
        // Owner to world, then world to cabinet. All eight corners are carried over because in a
        // turned part any of them may become the outermost.
        const osg::Matrixd toCabinetOfOwner = velmor::design3d::firstWorldMatrix(*owner) * toCabinet;
        for (unsigned i = 0; i < 8; ++i)
            points.push_back(osg::Vec3d(bounds.corner(i)) * toCabinetOfOwner);
    }
    return points;
}

osg::BoundingBox AutoPickSpaceHandler::getInnerBox(const std::vector<osg::Vec3f> &points) const
{
    std::vector<osg::Vec3f> corners;
    if (m_cabinetBounds.valid())
        for (unsigned i = 0; i < 8; ++i)
            corners.push_back(m_cabinetBounds.corner(i));
    // The nearest of the points ahead of the seed along the direction, within the ray.
    const auto nearestAhead = [this](const std::vector<osg::Vec3f> &candidates, const osg::Vec3d &direction,
                                     double &reach) {
        for (const osg::Vec3f &q : candidates) {
            // Only the part of the offset along the direction counts, so a corner far to the side
            // still limits the reach. With the seed at x 100 and a panel from x 500 to 518, +X
            // gets 400 and 418 and keeps 400. Corners level with or behind the seed are left out.
            const double distance = (osg::Vec3d(q) - osg::Vec3d(m_seed)) * direction;
            if (distance > 0 && distance < reach)
                reach = distance;
        }
    };
    osg::BoundingBox box;
    for (const osg::Vec3d &direction : m_directions) {
        double reach = m_rayLength;
        nearestAhead(points, direction, reach);
        // reach still equal to the ray length means no point was nearer; only then are the
        // cabinet's corners tried.
        if (reach == m_rayLength)
            nearestAhead(corners, direction, reach);
        if (reach == m_rayLength)
            break;
        // Each direction adds one point on its axis. With the seed at x 100, a reach of 300 along
        // +X and 80 along -X the box spans x 20 to 400.
        box.expandBy(osg::Vec3d(m_seed) + direction * reach);
    }
    return box;
}
