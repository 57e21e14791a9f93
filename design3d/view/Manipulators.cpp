/*
 * Computes home views that look along a chosen direction and fit the whole design. Both
 * manipulators take the same path: homeSphere measures the node while leaving out misplaced
 * geometry, the projection gives a distance, and homeEye steps back from the centre against the
 * direction. The result goes through setHomePosition, which derives the stored direction again
 * from eye and centre. PanelManipulator also resizes an orthographic projection to its orbit
 * distance, because moving the eye alone would not zoom there.
 */
#include "Manipulators.h"

#include "model/DesignExtent.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Notify>
#include <osg/io_utils>

#include <cmath>

namespace {

// A mark beyond it (a free dimension typed as 1e30) is a mistake; the home view would
// frame it instead of the cabinet.
constexpr double kFarthest = velmor::design3d::kFarthestPlace;

// The finite checks also reject NaN; the limit itself is still accepted.
bool sane(const osg::Vec3d &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z())
        && std::abs(point.x()) <= kFarthest && std::abs(point.y()) <= kFarthest && std::abs(point.z()) <= kFarthest;
}

// The bounds of the drawables that lie where a design can be.
class SaneBounds : public osg::ComputeBoundsVisitor
{
public:
    using osg::ComputeBoundsVisitor::apply;
    // One corner out of range drops the whole drawable, so a stray mark can't stretch the box.
    // Corners are tested after the transforms above them are applied, as a small shape may be
    // moved far away.
    void apply(osg::Drawable &drawable) override
    {
        const osg::BoundingBox box = drawable.getBoundingBox();
        if (!box.valid())
            return;
        for (unsigned i = 0; i < 8; ++i) {
            const osg::Vec3d corner = _matrixStack.empty() ? osg::Vec3d(box.corner(i))
                                                           : osg::Vec3d(box.corner(i)) * _matrixStack.back();
            if (!sane(corner))
                return;
        }
        osg::ComputeBoundsVisitor::apply(drawable);
    }
};

osg::BoundingSphere homeSphere(osg::Node *node, const osg::Camera *camera, bool useBoundingBox)
{
    osg::BoundingSphere sphere = node->getBound();
    // An invalid sphere (a bound that overflowed single precision) has a sane centre and a
    // negative radius: framed, it puts the eye behind the design.
    const bool saneSphere = sphere.valid() && sane(sphere.center()) && std::isfinite(sphere.radius())
                            && sphere.radius() <= kFarthest;
    if (useBoundingBox || !saneSphere) {
        SaneBounds cbv;
        // Going straight to the children leaves out a transform on the node itself, so the box is
        // in the node's own coordinates.
        if (osg::Group *group = node->asGroup()) {
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                group->getChild(i)->accept(cbv);
        } else {
            node->accept(cbv);
        }
        const osg::BoundingBox &box = cbv.getBoundingBox();
        // The sphere's radius is half the box's diagonal: 600 x 800 x 2400 has a diagonal of 2600
        // and gives 1300. With no valid box a sane sphere is kept as it was.
        if (box.valid()) {
            sphere.init();
            sphere.expandBy(box);
        } else if (!saneSphere) {
            sphere.init();
        }
    }
    OSG_INFO << " CameraManipulator::computeHomePosition(" << camera << ", " << useBoundingBox << ")" << std::endl;
    OSG_INFO << "    boundingSphere.center() = (" << sphere.center() << ")" << std::endl;
    OSG_INFO << "    boundingSphere.radius() = " << sphere.radius() << std::endl;
    return sphere;
}

// Distance at which a perspective camera sees the whole sphere, or 0 when it is not one.
double perspectiveDistance(const osg::Camera *camera, double r)
{
    double left, right, bottom, top, zNear, zFar;
    if (!camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar))
        return 0.0;
    // h is the tangent of half the narrower view angle. The sine is needed because the view's edge
    // touches the sphere from the side: with h = 0.75 the sine is 0.6, so r = 1200 needs 2000,
    // while dividing by the tangent gives 1600 and cuts the sphere off.
    const double h = std::min(std::abs(top - bottom) / zNear * 0.5, std::abs(right - left) / zNear * 0.5);
    return r / std::sin(std::atan2(h, 1.0));
}

osg::Vec3d homeEye(const osg::Vec3d &centre, const osg::Vec3f &dir, float multiplier, double dist)
{
    // The direction points from eye to centre, hence the minus: centre 0, direction +Y and
    // distance 2000 put the eye at y = -2000.
    const float s = static_cast<float>(-(multiplier * dist));
    const osg::Vec3f c(centre);
    return osg::Vec3d(c.x() + s * dir.x(), c.y() + s * dir.y(), c.z() + s * dir.z());
}

// The home view must not look along its own up vector.
osg::Vec3d homeUp(const osg::Vec3f &dir)
{
    const osg::Vec3d up(0, 0, 1);
    osg::Vec3d d(dir);
    if (d.length() > 0 && (d ^ up).length() < 1e-9 * d.length())
        return osg::Vec3d(0, 1, 0);
    return up;
}

} // namespace

PanelManipulator::PanelManipulator() : osgGA::OrbitManipulator(DEFAULT_SETTINGS)
{
    // The negative factor makes a wheel step up shrink the distance to 1 - 0.2 = 0.8 of its value.
    setWheelZoomFactor(-0.2);
}

PanelManipulator::PanelManipulator(const PanelManipulator &other, const osg::CopyOp &op)
    : osg::Object(other, op), osg::Callback(other, op), osgGA::OrbitManipulator(other, op),
      m_homeDir(other.m_homeDir), m_mutiDist(other.m_mutiDist)
{
}

void PanelManipulator::setHomePosition(const osg::Vec3d &eye, const osg::Vec3d &center, const osg::Vec3d &up,
                                       bool autoComputeHomePosition)
{
    m_homeDir = osg::Vec3f(float(center.x() - eye.x()), float(center.y() - eye.y()), float(center.z() - eye.z()));
    // Must be read before normalize(), while the vector still has the length from eye to centre.
    // updateCamera sizes the orthographic view by it.
    _distance = m_homeDir.length();
    if (m_homeDir.length() > 0)
        m_homeDir.normalize();
    osgGA::OrbitManipulator::setHomePosition(eye, center, up, autoComputeHomePosition);
}

void PanelManipulator::computeHomePosition(const osg::Camera *camera, bool useBoundingBox)
{
    if (!getNode())
        return;
    const osg::BoundingSphere sphere = homeSphere(const_cast<osg::Node *>(getNode()), camera, useBoundingBox);
    const double r = sphere.radius();
    // Twice the radius suits an orthographic view: updateCamera makes the shorter side equal to
    // the distance, so at a factor of 1 the sphere just fits.
    double dist = 2.0 * r;
    if (camera) {
        const double persp = perspectiveDistance(camera, r);
        if (persp > 0)
            dist = persp;
    }
    const osg::Vec3d eye = homeEye(sphere.center(), m_homeDir, m_mutiDist, dist);
    // The current flag is passed on because the parameter's default, false, would switch automatic
    // home positions off.
    setHomePosition(eye, sphere.center(), homeUp(m_homeDir), getAutoComputeHomePosition());
}

void PanelManipulator::updateCamera(osg::Camera &camera)
{
    double left, right, bottom, top, zNear, zFar;
    if (camera.getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar)) {
        const double extent = std::min(right - left, top - bottom);
        if (extent > 0) {
            // Scales the shorter side to _distance and keeps the proportions. For ±400 by ±300 and
            // a distance of 1200, a is 1200 / 600 = 2, giving ±800 by ±600. On the next call a is
            // 1 and the projection is left alone.
            const double a = _distance / extent;
            if (std::abs(1.0 - a) > 1e-6)
                camera.setProjectionMatrixAsOrtho(a * left, a * right, a * bottom, a * top, zNear, zFar);
        }
    }
    osgGA::OrbitManipulator::updateCamera(camera);
}

bool PanelManipulator::performMovementLeftMouseButton(const double eventTimeDelta, const double dx, const double dy)
{
    // The middle button's movement is the base's pan, so dragging does not rotate the view.
    return performMovementMiddleMouseButton(eventTimeDelta, dx, dy);
}

bool PanelManipulator::performMovementRightMouseButton(const double eventTimeDelta, const double dx, const double dy)
{
    return performMovementMiddleMouseButton(eventTimeDelta, dx, dy);
}

HomeDirTrackballManipulator::HomeDirTrackballManipulator() : osgGA::TrackballManipulator(DEFAULT_SETTINGS)
{
    setWheelZoomFactor(-0.2);
}

HomeDirTrackballManipulator::HomeDirTrackballManipulator(const HomeDirTrackballManipulator &other,
                                                         const osg::CopyOp &op)
    : osg::Object(other, op), osg::Callback(other, op), osgGA::TrackballManipulator(other, op),
      m_homeDir(other.m_homeDir), m_mutiDist(other.m_mutiDist)
{
}

void HomeDirTrackballManipulator::setHomePosition(const osg::Vec3d &eye, const osg::Vec3d &center,
                                                  const osg::Vec3d &up, bool autoComputeHomePosition)
{
    m_homeDir = osg::Vec3f(float(center.x() - eye.x()), float(center.y() - eye.y()), float(center.z() - eye.z()));
    if (m_homeDir.length() > 0)
        m_homeDir.normalize();
    osgGA::TrackballManipulator::setHomePosition(eye, center, up, autoComputeHomePosition);
}

void HomeDirTrackballManipulator::computeHomePosition(const osg::Camera *camera, bool useBoundingBox)
{
    if (!getNode())
        return;
    const osg::BoundingSphere sphere = homeSphere(const_cast<osg::Node *>(getNode()), camera, useBoundingBox);
    const double r = sphere.radius();
    double dist = r;
    if (camera) {
        double left, right, bottom, top, zNear, zFar;
        const double persp = perspectiveDistance(camera, r);
        if (persp > 0)
            dist = persp;
        else if (camera->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar))
            dist = std::abs(zFar - zNear) * 0.5;
    }
    const osg::Vec3d eye = homeEye(sphere.center(), m_homeDir, m_mutiDist, dist);
    setHomePosition(eye, sphere.center(), homeUp(m_homeDir), getAutoComputeHomePosition());
}
