/*
 * Grows or shrinks a panel along its own x or y axis while the opposite edge stays in place. All
 * checks come before the first change, so a refused request leaves the panel as it was.
 */
#include "ExtendPanel.h"

#include "Panel.h"

#include <osg/Matrixd>

#include <cmath>
#include <stdexcept>

namespace {

constexpr float kEpsilon = 1e-6f;

bool nearZero(const osg::Vec3f &v)
{
    return std::fabs(v.x()) <= kEpsilon && std::fabs(v.y()) <= kEpsilon
        && std::fabs(v.z()) <= kEpsilon;
}

bool sameDirection(osg::Vec3f axis, const osg::Vec3f &normalised)
{
    axis.normalize();
    // Expects a unit vector as second argument; the opposite direction gives -1 and does not
    // match.
    return std::fabs(axis * normalised - 1.0f) <= kEpsilon;
}

} // namespace

void ExtendPanel(Panel *panel, osg::Vec3f direction, double length)
{
    if (!panel)
        throw std::logic_error("板件为空");
    const double l = std::round(length * 1000.0) / 1000.0;
    osg::Vec3f d = direction;
    d.normalize();

    // The move uses the unit direction: a longer direction vector must not move the panel
    // farther than it grows, or the edge that has to stay would move.
    osg::Vec3f move;
    // Growth towards -x or +y needs the origin moved as well: 50 towards -x shifts it by -50 and
    // widens the panel by 50, so the right edge stays.
    if (sameDirection(osg::Vec3f(-1, 0, 0), d))
        move = d * l;
    if (sameDirection(osg::Vec3f(0, 1, 0), d))
        move = d * l;

    osg::Vec3f size;
    if (nearZero(direction ^ osg::Vec3f(1, 0, 0))) {
        size = osg::Vec3f(l, 0, 0);
        // A negative length shrinks the panel and may not exceed its size.
        if (panel->getXoyW() < -l)
            throw std::logic_error("延伸方向大于板件大小");
    } else if (nearZero(direction ^ osg::Vec3f(0, 1, 0))) {
        size = osg::Vec3f(0, l, 0);
        if (panel->getXoyD() < -l)
            throw std::logic_error("延伸方向大于板件大小");
    } else {
        throw std::logic_error("不支持该延伸方向");
    }

    panel->breakDirectionStyle();

    osg::Matrixd own;
    panel->computeLocalToWorldMatrix(own, nullptr);
    osg::Vec3d translation, scale;
    osg::Quat rotation, scaleOrientation;
    own.decompose(translation, rotation, scale, scaleOrientation);
    // The position is in the parent's coordinates, so the move is turned by the panel's own
    // rotation, without its scale.
    const osg::Vec3f turned = rotation * move;
    if (!nearZero(turned))
        panel->updatePosition(osg::Vec3f(panel->getPosition()) + turned);

    if (std::fabs(size.x()) > kEpsilon)
        panel->setWidth(panel->getWidth() + size.x());
    if (std::fabs(size.z()) > kEpsilon)
        panel->setHeight(panel->getHeight() + size.z());
    if (std::fabs(size.y()) > kEpsilon)
        panel->setDepth(panel->getDepth() + size.y());

    panel->rebuild();
}
