/*
 * Helpers for directions, matrices and segment hits in the scene. Directions are named in Chinese
 * words or snapped to an axis, and the functions in namespace osg carry points and directions
 * between a node's frame and the camera's eye space. The hit functions differ in their frame:
 * intersectToNode visits the node itself, while hitsInFrameOf starts below the group and leaves
 * the group's own matrix to the caller. intersectToWardrobe builds on the latter and takes and
 * returns world points.
 */
#include "view/CameraFunctions.h"
#include "view/CameraFunctions_p.h"

#include "model/Cupboard.h"
#include "panel/Panel.h"

#include <osg/Camera>
#include <osg/PolygonMode>
#include <osgUtil/IntersectionVisitor>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// A node has one world matrix for each parent path, and only the first is used, so a node shared
// by several parents is placed by one of them. An empty list throws instead of reading its front.
osg::Matrixd firstWorldMatrix(const osg::Node &node)
{
    const osg::MatrixList matrices = node.getWorldMatrices();
    if (matrices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return matrices.front();
}

// Reads the angle back from the quaternion that turns one direction into the other. The lengths
// don't matter, and the result lies between 0 and pi: +X to +Y gives pi/2.
double rotationAngle(const osg::Vec3f &from, const osg::Vec3f &to)
{
    osg::Quat q;
    q.makeRotate(from, to);
    double angle = 0;
    osg::Vec3d axis;
    q.getRotate(angle, axis);
    return angle;
}

bool sameDirection(const osg::Vec3f &d, const osg::Vec3f &axis)
{
    osg::Vec3f n = d;
    if (n.length() > 0)
        n.normalize();
    // The cosine may differ from 1 by 1e-6, which allows about 0.08 degrees. axis must have unit
    // length. A zero direction gives a cosine of 0 and matches nothing.
    return std::fabs(n * axis - 1.0f) <= 1e-6f;
}

} // namespace

namespace osgUtilEx {

osg::Camera *createHUDCamera(double left, double right, double bottom, double top)
{
    auto *camera = new osg::Camera;
    // Transforms of the parents don't move the overlay.
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // Only depth is cleared: the picture drawn before stays, but its depth can't hide the overlay.
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER, 0);
    camera->setAllowEventFocus(false);
    camera->setProjectionMatrix(osg::Matrixd::ortho2D(left, right, bottom, top));
    camera->setViewMatrix(osg::Matrixd::identity());
    osg::StateSet *state = camera->getOrCreateStateSet();
    // PROTECTED keeps the faces filled even when a parent overrides the polygon mode, as for a
    // wireframe view.
    state->setAttribute(new osg::PolygonMode(osg::PolygonMode::FRONT, osg::PolygonMode::FILL),
                        osg::StateAttribute::PROTECTED);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return camera;
}

std::string CameraDirToChs(const osg::Vec3f &dir)
{
    static const std::map<osg::Vec3f, std::string> words = {
        {osg::Vec3f(-1, 0, 0), "左"}, {osg::Vec3f(1, 0, 0), "右"},  {osg::Vec3f(0, 1, 0), "上"},
        {osg::Vec3f(0, -1, 0), "下"}, {osg::Vec3f(0, 0, 1), "前"}, {osg::Vec3f(0, 0, -1), "后"}};
    // The lookup compares components exactly: (0, 0, 1) finds 前, while (0, 0, 2) finds nothing.
    const auto found = words.find(dir);
    return found != words.end() ? found->second : std::string();
}

std::string toChs(const osg::Vec3f &dir, bool yUp)
{
    struct Word
    {
        osg::Vec3f axis;
        const char *text;
    };
    // Left and right don't depend on the up axis. The other four words do: +Y is 上 with yUp and 后
    // without.
    static const Word common[] = {{{1, 0, 0}, "右"}, {{-1, 0, 0}, "左"}};
    static const Word yUpWords[] = {{{0, 1, 0}, "上"}, {{0, -1, 0}, "下"}, {{0, 0, -1}, "后"}, {{0, 0, 1}, "前"}};
    static const Word zUpWords[] = {{{0, -1, 0}, "前"}, {{0, 1, 0}, "后"}, {{0, 0, 1}, "上"}, {{0, 0, -1}, "下"}};
    for (const Word &w : common)
        if (sameDirection(dir, w.axis))
            return w.text;
    for (const Word &w : yUp ? yUpWords : zUpWords)
        if (sameDirection(dir, w.axis))
            return w.text;
    return {};
}

osg::Vec3d CheckNear(const osg::Vec3d &dir)
{
    const osg::Vec3f d(dir);
    if (d.length2() == 0.0f)
        return {};
    static const osg::Vec3f candidates[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    // Two different axes are at least 90 degrees apart, so no direction is within 45 degrees of
    // both and the order of the candidates can't change the result. (2, 1, 0) is about 27 degrees
    // from +X and gives +X; (1, 1, 1) is about 55 degrees from its nearest axes and gives zero.
    for (const osg::Vec3f &c : candidates)
        if (std::fabs(rotationAngle(d, c)) < osg::PI_4)
            return osg::Vec3d(c);
    return {};
}

double GetAngle(const osg::Vec3f &a, const osg::Vec3f &b)
{
    return rotationAngle(a, b);
}

bool intersectToNode(const osg::Vec3d &start, const osg::Vec3d &end, const osg::Node *node,
                     osgUtil::LineSegmentIntersector::Intersections &out)
{
    if (!node)
        return false;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(start, end);
    osgUtil::IntersectionVisitor visitor(picker.get());
    visitor.setTraversalMask(~0u);
    const_cast<osg::Node *>(node)->accept(visitor);
    if (!picker->containsIntersections())
        return false;
    out = picker->getIntersections();
    return true;
}

osgUtil::LineSegmentIntersector::Intersections hitsInFrameOf(const osg::Group &group, const osg::Vec3d &start,
                                                             const osg::Vec3d &end)
{
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(start, end);
    osgUtil::IntersectionVisitor visitor(picker.get());
    visitor.setTraversalMask(~0u);
    // Casting through the children keeps the group's own matrix off the visitor's stack, so the
    // hit's world point is in fact a point in the group's frame.
    for (unsigned i = 0; i < group.getNumChildren(); ++i)
        const_cast<osg::Node *>(group.getChild(i))->accept(visitor);
    return picker->getIntersections();
}

namespace {

// The world segment cast through what lies under around, in around's frame; false when
// nothing is hit. point: the nearest hit outside panel, in the world.
bool hitAround(const osg::Group *around, const osg::Vec3d &start, const osg::Vec3d &end, const Panel *panel,
               bool &found, osg::Vec3f &point)
{
    if (!around)
        return false;
    const osg::Matrixd world = firstWorldMatrix(*around);
    const osg::Matrixd toLocal = osg::Matrixd::inverse(world);
    const osgUtil::LineSegmentIntersector::Intersections hits = hitsInFrameOf(*around, start * toLocal, end * toLocal);
    if (hits.empty())
        return false;
    for (const auto &hit : hits) {
        // Hits on the panel itself are passed over. If there are no others the function still
        // returns true, but found stays false and point is untouched.
        if (std::find(hit.nodePath.begin(), hit.nodePath.end(), panel) != hit.nodePath.end())
            continue;
        point = osg::Vec3f(hit.getWorldIntersectPoint() * world);
        found = true;
        break;
    }
    return true;
}

} // namespace

bool intersectToWardrobe(const osg::Vec3f &start, const osg::Vec3f &end, osg::Vec3f &point, Panel *panel,
                         Cupboard *cupboard)
{
    if (!cupboard || cupboard->getNumParents() == 0)
        return false;
    const osg::Group *parent = cupboard->getParent(0);
    bool found = false;
    // The cupboard's parent is searched first; its grandparent is tried only when that cast hits
    // nothing at all.
    if (!hitAround(parent, start, end, panel, found, point))
        hitAround(parent->getNumParents() ? parent->getParent(0) : nullptr, start, end, panel, found, point);
    return found;
}

} // namespace osgUtilEx

namespace osg {

// With row vectors the product reads from left to right: node to world, world to the camera's
// frame, then to the eye. A null node starts from the world, a null camera ends there; with both
// null the result is the identity.
Matrixd GetMartixNodeToCamera(const Node *node, const Camera *camera)
{
    Matrixd m;
    if (node)
        m = m * firstWorldMatrix(*node);
    if (camera)
        m = m * Matrixd::inverse(firstWorldMatrix(*camera)) * camera->getViewMatrix();
    return m;
}

Matrixd GetMartixCameraToNode(const Camera *camera, const Node *node)
{
    return Matrixd::inverse(GetMartixNodeToCamera(node, camera));
}

Vec3f GetDirNodeToCamera(Vec3f dir, const Node *node, const Camera *camera)
{
    return GetMartixNodeToCamera(node, camera).getRotate() * dir;
}

Vec3f GetDirCameraToNode(Vec3f dir, const Camera *camera, const Node *node)
{
    return GetMartixCameraToNode(camera, node).getRotate() * dir;
}

Vec3f GetDirAndTryFromCamera(Vec3f dir, bool useCamera, const Camera *camera)
{
    // Checked before normalising, which can give a zero vector no direction.
    if (std::fabs(dir.x()) <= 1e-6f && std::fabs(dir.y()) <= 1e-6f && std::fabs(dir.z()) <= 1e-6f)
        throw std::logic_error("没有指定方向");
    if (dir.length() > 0)
        dir.normalize();
    // Without useCamera both arguments are null, the matrix is the identity and the normalised
    // direction comes back unchanged: (0, 0, 2) gives (0, 0, 1).
    return GetDirCameraToNode(dir, useCamera ? camera : nullptr, nullptr);
}

} // namespace osg
