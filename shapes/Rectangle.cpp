/*
 * Keeps a rectangle as centre, width and height and derives from them the closed five-point ring
 * that the Line base stores. The size and centre setters change one value and call init(), which
 * replaces all the points. Data also flows the other way: setData() and applyMatrix() receive or
 * move corners and work the centre and size out of them, so that a later init() starts from the
 * right place. Code that moves the points by another route has to update those values too, or the
 * next rebuild undoes the move.
 */
#include "Rectangle.h"

#include "ShapeInternal.h"

#include <algorithm>
#include <cmath>

namespace Shapeline {

// No points are built here, and the zero size fails isVaild() until the width and height are set.
Rectangle::Rectangle()
    : ShapeObject(ShapeType::rectangleType)
{
}

Rectangle::Rectangle(double cx, double cy, double width, double height)
    : ShapeObject(ShapeType::rectangleType)
    , m_center(cx, cy, 0.0)
    , m_width(width)
    , m_height(height)
{
    init();
}

// The z of the centre is dropped; the ring lies at z = 0.
Rectangle::Rectangle(osg::Vec3d center, double side)
    : Rectangle(center.x(), center.y(), side, side)
{
}

Rectangle::Rectangle(osg::Vec3d center, double width, double height)
    : Rectangle(center.x(), center.y(), width, height)
{
}

// ShapeObject is a virtual base, so the most derived class has to pass other to it; the call made
// by Line's constructor is skipped.
Rectangle::Rectangle(const Rectangle &other)
    : osg::Object()
    , ShapeObject(other)
    , Line(other)
    , m_center(other.m_center)
    , m_width(other.m_width)
    , m_height(other.m_height)
    , m_depth(other.m_depth)
    , m_clockwise(other.m_clockwise)
{
}

Rectangle &Rectangle::operator=(const Rectangle &other)
{
    Line::operator=(other);
    m_center = other.m_center;
    m_width = other.m_width;
    m_height = other.m_height;
    m_depth = other.m_depth;
    m_clockwise = other.m_clockwise;
    return *this;
}

Rectangle::~Rectangle() = default;

void Rectangle::setWidth(double width)
{
    m_width = width;
    init();
}

void Rectangle::setHeight(double height)
{
    m_height = height;
    init();
}

void Rectangle::setCenter(osg::Vec3d center)
{
    m_center = center;
    init();
}

void Rectangle::setClockwise(bool clockwise)
{
    // Setting the same direction twice must not turn the ring twice. The depths are swapped along
    // with the points so that each stays at its end. As the ring is closed, reversing p0 p1 p2 p3
    // p0 gives p0 p3 p2 p1 p0, with the same start.
    if (clockwise != m_clockwise) {
        swapDepths();
        if (m_points)
            std::reverse(m_points->begin(), m_points->end());
    }
    m_clockwise = clockwise;
}

void Rectangle::setDepth(double depth)
{
    m_depth = depth;
}

void Rectangle::reverse()
{
    Line::reverse();
    m_clockwise = !m_clockwise;
}

bool Rectangle::isVaild() const
{
    // isnormal() turns away zero, infinity and NaN. The limit below looks at the absolute value,
    // so a width of -5 passes while 0.01 itself does not.
    if (!std::isnormal(m_width) || !std::isnormal(m_height))
        return false;
    if (std::isnan(m_center.x()) || std::isnan(m_center.y()) || std::isnan(m_center.z()))
        return false;
    return std::fabs(m_width) > 0.01 && std::fabs(m_height) > 0.01;
}

Rectangle *Rectangle::clone() const
{
    Rectangle *copy = new Rectangle(*this);
    // The copy's ring is computed afresh from centre, width and height, so it is parallel to the
    // axes whatever the source's points were.
    copy->init();
    return copy;
}

osg::ref_ptr<osg::Vec3dArray> Rectangle::getPoints() const
{
    return Line::getPoints();
}

void Rectangle::applyMatrix(bool toGeometry)
{
    // Read before the base call, because ShapeObject::applyMatrix() resets the matrix to identity.
    const bool placed = !getMatrix().isIdentity();
    Line::applyMatrix(toGeometry);
    // Centre and size follow the placed corners, or the next rebuild (a size setter,
    // clone, an offset) would put the rectangle back where it was drawn. A placement that
    // turned it off the axes keeps its size: offsets then take it as its four sides.
    if (placed && m_points && m_points->size() >= 4) {
        const osg::Vec3dArray &p = *m_points;
        // Four corners only: the fifth point repeats the first and would pull the average towards
        // it.
        m_center.x() = (p[0].x() + p[1].x() + p[2].x() + p[3].x()) / 4.0;
        m_center.y() = (p[0].y() + p[1].y() + p[2].y() + p[3].y()) / 4.0;
        const osg::Vec3d side = p[1] - p[0];
        const double slack = 1e-9 * (std::fabs(side.x()) + std::fabs(side.y()));
        if (std::fabs(side.x()) <= slack || std::fabs(side.y()) <= slack) {
            // The diagonal from p0 to p2 gives the extents after a quarter turn as well: a 4 by 2
            // rectangle turned by 90 degrees becomes width 2 and height 4. copysign() keeps a
            // negative size negative.
            m_width = std::copysign(std::fabs(p[0].x() - p[2].x()), m_width);
            m_height = std::copysign(std::fabs(p[0].y() - p[2].y()), m_height);
        }
    }
}

Rectangle *Rectangle::cloneType() const
{
    return new Rectangle();
}

const char *Rectangle::className() const
{
    return "Rectangle";
}

void Rectangle::getData(osg::Vec3d &p0, osg::Vec3d &p1, osg::Vec3d &p2, osg::Vec3d &p3)
{
    osg::ref_ptr<osg::Vec3dArray> pts = getPoints();
    // Throws std::out_of_range on a missing array or fewer than four points, before an output is
    // written.
    detail::checkIndex(pts.get(), 3);
    p0 = (*pts)[0];
    p1 = (*pts)[1];
    p2 = (*pts)[2];
    p3 = (*pts)[3];
}

void Rectangle::setData(const osg::Vec3d &p0, const osg::Vec3d &p1, const osg::Vec3d &p2,
                        const osg::Vec3d &p3)
{
    // A negative cross product means the corners turn right: (0,0), (0,1), (1,1) gives 0 * 1 - 1 *
    // 1 = -1, which is clockwise.
    m_clockwise = detail::crossZ(p1 - p0, p2 - p0) < 0.0;
    m_center.x() = (p0.x() + p1.x() + p2.x() + p3.x()) / 4.0;
    m_center.y() = (p0.y() + p1.y() + p2.y() + p3.y()) / 4.0;
    m_width = std::fabs(p0.x() - p2.x());
    m_height = std::fabs(p0.y() - p2.y());
    // The corners are stored as given instead of going through init(), which would lose their
    // order and start. p0 is added again to close the ring.
    setPoints(std::vector<osg::Vec3d>{p0, p1, p2, p3, p0});
}

std::list<osg::ref_ptr<Shapeline::Line>> Rectangle::separate() const
{
    return Line::separate();
}

void Rectangle::init(double cx, double cy, double width, double height)
{
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    // Centre (10, 5), width 4 and height 2 give (8,4), (12,4), (12,6), (8,6) and (8,4) again: from
    // the lower left, counter-clockwise for positive sizes.
    setPoints(std::vector<osg::Vec3d>{{cx - hw, cy - hh, 0.0},
                                      {cx + hw, cy - hh, 0.0},
                                      {cx + hw, cy + hh, 0.0},
                                      {cx - hw, cy + hh, 0.0},
                                      {cx - hw, cy - hh, 0.0}});
}

void Rectangle::init()
{
    init(m_center.x(), m_center.y(), m_width, m_height);
}

} // namespace Shapeline
