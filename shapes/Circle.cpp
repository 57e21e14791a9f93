/*
 * Models a circle as centre, radius and direction, and converts it to three points on the rim or
 * to an interpolated point list. applyMatrix relies on the three-point form: getData samples the
 * rim, the points are mapped, and setData fits a circle through them. The direction lives in the
 * order of those points, so it survives the round trip.
 */
#include "Circle.h"

#include "Arc.h"
#include "ShapeInternal.h"

#include <cmath>

namespace Shapeline {

Circle::Circle()
    : ShapeObject(ShapeType::circleType)
{
}

Circle::Circle(osg::Vec3d center, double radius)
    : ShapeObject(ShapeType::circleType)
    , m_center(center)
    , m_radius(radius)
{
}

// osg::Object is a virtual base, so the most derived class constructs it, here afresh: the copy
// takes the geometry but not the source's osg::Object state.
Circle::Circle(const Circle &other)
    : osg::Object()
    , ShapeObject(other)
    , m_center(other.m_center)
    , m_radius(other.m_radius)
    , m_clockwise(other.m_clockwise)
    , m_interpLength(other.m_interpLength)
{
}

Circle::Circle(Circle &&other)
    : Circle(static_cast<const Circle &>(other))
{
}

Circle &Circle::operator=(const Circle &other)
{
    ShapeObject::operator=(other);
    m_center = other.m_center;
    m_radius = other.m_radius;
    m_clockwise = other.m_clockwise;
    m_interpLength = other.m_interpLength;
    return *this;
}

Circle &Circle::operator=(Circle &&other)
{
    return operator=(static_cast<const Circle &>(other));
}

Circle::~Circle() = default;

// Centre and radius stay as they are; depths and direction must change together, or the depths
// would no longer fit the travel.
void Circle::reverse()
{
    swapDepths();
    m_clockwise = !m_clockwise;
}

bool Circle::isVaild() const
{
    if (std::isnan(m_radius) || std::isnan(m_center.x()) || std::isnan(m_center.y())
        || std::isnan(m_center.z()))
        return false;
    // Collinear points leave the radius at -1: that is no circle.
    return m_radius > 1e-6;
}

Circle *Circle::clone() const
{
    return new Circle(*this);
}

osg::ref_ptr<osg::Vec3dArray> Circle::getPoints() const
{
    return getPoints(m_interpLength);
}

void Circle::applyMatrix(bool toGeometry)
{
    osg::Vec3d p1, p2, p3;
    getData(p1, p2, p3);
    const osg::Matrixd &m = getMatrix();
    // A mirroring matrix reverses the turn of the mapped points, so setData flips m_clockwise to
    // match.
    setData(p1 * m, p2 * m, p3 * m);
    ShapeObject::applyMatrix(toGeometry);
}

Circle *Circle::cloneType() const
{
    return new Circle();
}

const char *Circle::className() const
{
    return "Circle";
}

void Circle::setCenter(osg::Vec3d center)
{
    m_center = center;
}

void Circle::setRadius(double radius)
{
    m_radius = radius;
}

void Circle::setIsClockwise(bool clockwise)
{
    m_clockwise = clockwise;
}

void Circle::setInterpLenght(double length)
{
    m_interpLength = length;
}

bool Circle::getData(osg::Vec3d &p1, osg::Vec3d &p2, osg::Vec3d &p3) const
{
    auto at = [this](double a) {
        return osg::Vec3d(m_center.x() + m_radius * std::cos(a),
                          m_center.y() + m_radius * std::sin(a), m_center.z());
    };
    p1 = at(2.0 * osg::PI / 3.0);
    p2 = at(4.0 * osg::PI / 3.0);
    p3 = at(2.0 * osg::PI);
    // Swapping the ends turns the angles 120, 240, 360 degrees into 360, 240, 120, which is the
    // clockwise order.
    if (m_clockwise)
        std::swap(p1, p3);
    return true;
}

bool Circle::setData(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3)
{
    // A failed fit returns before the direction is touched.
    if (!Arc::GetRadiusCenter(p1, p2, p3, m_radius, m_center))
        return false;
    // A clockwise unit circle at the origin gives (1, 0), (-0.5, -0.87), (-0.5, 0.87); the cross
    // product is about -2.6, so the flag comes out true again.
    m_clockwise = detail::crossZ(p2 - p1, p3 - p1) < 0.0;
    return true;
}

osg::ref_ptr<osg::Vec3dArray> Circle::getPoints(double step) const
{
    return m_clockwise ? Arc::ArcInterpolation(2.0 * osg::PI, 0.0, m_radius, step, m_center, 3)
                       : Arc::ArcInterpolation(0.0, 2.0 * osg::PI, m_radius, step, m_center, 3);
}

} // namespace Shapeline
