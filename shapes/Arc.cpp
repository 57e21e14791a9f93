/*
 * Converts between two views of a circular arc: the three points it stores, and the centre, radius
 * and angles worked out from them on demand. The setData forms reduce their input to points, while
 * getData goes the other way in the xy plane; the direction query, the end moves and the sampling
 * build on it. No derived value is cached, so a point can change without a refresh step. Points in
 * a straight line are stored as well, and the readers then fall back or report false.
 */
#include "Arc.h"

#include "ShapeInternal.h"

#include <algorithm>
#include <cmath>

namespace Shapeline {

namespace {

const osg::Vec3d kAxisX(1.0, 0.0, 0.0);
const long long kMaxArcPoints = 100000;

bool hasNaN(const osg::Vec3d &p)
{
    return std::isnan(p.x()) || std::isnan(p.y()) || std::isnan(p.z());
}

osg::Vec3d flat(const osg::Vec3d &p)
{
    return osg::Vec3d(p.x(), p.y(), 0.0);
}

} // namespace

Arc::Arc()
    : ShapeObject(ShapeType::arcType)
{
}

Arc::Arc(osg::Vec3d center, double radius, double beginAngle, double endAngle)
    : Arc()
{
    setData(center, radius, beginAngle, endAngle);
}

Arc::Arc(osg::Vec3d begin, osg::Vec3d middle, osg::Vec3d end)
    : ShapeObject(ShapeType::arcType)
    , m_begin(begin)
    , m_middle(middle)
    , m_end(end)
{
}

// osg::Object is a virtual base, so the most derived class constructs it; the default constructor
// gives the copy a reference count of its own, starting at zero.
Arc::Arc(const Arc &other)
    : osg::Object()
    , ShapeObject(other)
    , m_begin(other.m_begin)
    , m_middle(other.m_middle)
    , m_end(other.m_end)
    , m_interpLength(other.m_interpLength)
{
}

// Moving copies, so the source keeps its points.
Arc::Arc(Arc &&other)
    : Arc(static_cast<const Arc &>(other))
{
}

Arc &Arc::operator=(const Arc &other)
{
    ShapeObject::operator=(other);
    m_begin = other.m_begin;
    m_middle = other.m_middle;
    m_end = other.m_end;
    m_interpLength = other.m_interpLength;
    return *this;
}

Arc &Arc::operator=(Arc &&other)
{
    return operator=(static_cast<const Arc &>(other));
}

Arc::~Arc() = default;

// The result of getData is ignored on purpose of the preset: points that form no arc leave cw
// false and read as counter-clockwise.
bool Arc::isClockwise() const
{
    osg::Vec3d c;
    double r = 0.0, a0 = 0.0, a1 = 0.0;
    bool cw = false;
    getData(c, r, a0, a1, cw);
    return cw;
}

// The middle point stays, as it lies between the ends either way; the direction flips by itself
// because getData derives it from the order of the points.
void Arc::reverse()
{
    swapDepths();
    std::swap(m_begin, m_end);
}

bool Arc::isVaild() const
{
    return isArc();
}

Arc *Arc::clone() const
{
    return new Arc(*this);
}

osg::ref_ptr<osg::Vec3dArray> Arc::getPoints() const
{
    return getPoints(m_interpLength);
}

void Arc::applyMatrix(bool toGeometry)
{
    // The points are transformed before the base class runs, so they use the matrix as it stands
    // on entry. An uneven scale yields another circle, not an ellipse: (1,0), (0,1), (-1,0)
    // stretched by 2 in x gives centre (0,-1.5) and radius 2.5.
    const osg::Matrixd &m = getMatrix();
    m_begin = m_begin * m;
    m_middle = m_middle * m;
    m_end = m_end * m;
    ShapeObject::applyMatrix(toGeometry);
}

Arc *Arc::cloneType() const
{
    return new Arc();
}

const char *Arc::className() const
{
    return "Arc";
}

void Arc::setInterpLenght(double length)
{
    m_interpLength = length;
}

void Arc::setPointBegin(osg::Vec3d point, bool keepOnCircle)
{
    if (!keepOnCircle) {
        m_begin = point;
        return;
    }
    moveEnd(point, true);
}

void Arc::setPointEnd(osg::Vec3d point, bool keepOnCircle)
{
    if (!keepOnCircle) {
        m_end = point;
        return;
    }
    moveEnd(point, false);
}

void Arc::moveEnd(const osg::Vec3d &point, bool begin)
{
    // On an arc that is no circle the centre reads as the origin.
    osg::Vec3d c;
    double r = 0.0, a0 = 0.0, a1 = 0.0;
    bool cw = false;
    getData(c, r, a0, a1, cw);
    // The kept end is passed as a copy, so setData holds no reference to a field it writes. It
    // takes the radius from the begin point.
    if (begin)
        setData(c, point, osg::Vec3d(m_end), cw);
    else
        setData(c, osg::Vec3d(m_begin), point, cw);
}

void Arc::setPoinCenter(osg::Vec3d point)
{
    m_middle = point;
}

bool Arc::IsArc(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3)
{
    if (hasNaN(p1) || hasNaN(p2) || hasNaN(p3))
        return false;
    // The length is twice the area of the triangle in 3D, so points in line or coinciding give 0.
    // The limit is absolute: (0,0), (0.001,0), (0,0.001) gives 1e-6 and is no arc.
    return ((p2 - p1) ^ (p3 - p1)).length() > 1e-4;
}

bool Arc::isArc() const
{
    return IsArc(m_begin, m_middle, m_end);
}

bool Arc::GetRadiusCenter(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3,
                          double &radius, osg::Vec3d &center)
{
    const double a = p1.x(), c = p1.y();
    const double b = p2.x(), d = p2.y();
    const double e = p3.x(), f = p3.y();
    // Zero when the points are in line in xy; it is the divisor for the centre below. For (2,0),
    // (1,1), (0,0): g = -2, h = 1, l = 2, so the centre is (1,0) and the radius 1.
    const double g = (a - e) * (c - d) - (c - f) * (a - b);
    if (std::fabs(g) <= 1e-6) {
        radius = -1.0;
        return false;
    }
    const double h = ((c * c - d * d) + (a * a - b * b)) / 2.0;
    const double l = ((c * c - f * f) + (a * a - e * e)) / 2.0;
    center.set(-(h * (c - f) - l * (c - d)) / g, -(l * (a - b) - h * (a - e)) / g, 0.0);
    radius = std::hypot(a - center.x(), c - center.y());
    return true;
}

bool Arc::getData(osg::Vec3d &center, double &radius, double &beginAngle, double &endAngle,
                  bool &clockwise) const
{
    if (!isVaild())
        return false;
    const osg::Vec3d b = flat(m_begin);
    const osg::Vec3d m = flat(m_middle);
    const osg::Vec3d e = flat(m_end);
    double r = 0.0;
    osg::Vec3d c;
    // isVaild measures in 3D, so an upright triangle such as (0,0,0), (1,0,1), (2,0,0) passes it
    // and is turned down here, where depth is dropped.
    if (!GetRadiusCenter(b, m, e, r, c))
        return false;
    double a0 = GetAngle(b - c, kAxisX);
    double a1 = GetAngle(e - c, kAxisX);
    const bool cw = detail::crossZ(m - b, e - b) < 0.0;
    // Full turns are added or taken off until the sign of a1 - a0 matches the direction:
    // counter-clockwise from 270 to 90 degrees becomes 270 to 450, a sweep of +180.
    if (cw) {
        while (a1 > a0)
            a1 -= 2.0 * osg::PI;
    } else {
        while (a1 < a0)
            a1 += 2.0 * osg::PI;
    }
    center = c;
    radius = r;
    beginAngle = a0;
    endAngle = a1;
    clockwise = cw;
    return true;
}

bool Arc::getData(osg::Vec3d &center, double &radius, double &beginAngle, double &endAngle) const
{
    bool cw = false;
    return getData(center, radius, beginAngle, endAngle, cw);
}

bool Arc::getData(osg::Vec3d &begin, osg::Vec3d &middle, osg::Vec3d &end) const
{
    begin = m_begin;
    middle = m_middle;
    end = m_end;
    return true;
}

void Arc::setData(const osg::Vec3d &center, const double &radius, const double &beginAngle,
                  const double &endAngle)
{
    // The plain average keeps the direction: 0 to 3*pi/2 passes through 3*pi/4, while 0 to -pi/2
    // passes through -pi/4.
    const double mid = (beginAngle + endAngle) / 2.0;
    auto at = [&](double a) {
        return osg::Vec3d(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a),
                          center.z());
    };
    m_begin = at(beginAngle);
    m_middle = at(mid);
    m_end = at(endAngle);
}

void Arc::setData(const osg::Vec3d &begin, const osg::Vec3d &middle, const osg::Vec3d &end)
{
    setPointBegin(begin, false);
    m_middle = middle;
    m_end = end;
}

void Arc::setData(const osg::Vec3d &center, const osg::Vec3d &begin, const osg::Vec3d &end,
                  bool clockwise)
{
    double a0 = GetAngle(begin - center, kAxisX);
    double a1 = GetAngle(end - center, kAxisX);
    // Without the shift the average would land on the opposite side. Counter-clockwise from 90 to
    // 0 degrees, a0 drops to -270 and the middle falls at -135, which is 225.
    if (clockwise && a0 < a1) {
        while (a1 > a0)
            a1 -= 2.0 * osg::PI;
    } else if (!clockwise && a0 > a1) {
        while (a0 > a1)
            a0 -= 2.0 * osg::PI;
    }
    const double r = (begin - center).length();
    const double m = (a0 + a1) / 2.0;
    m_begin = begin;
    m_end = end;
    m_middle.set(center.x() + r * std::cos(m), center.y() + r * std::sin(m), center.z());
}

osg::ref_ptr<osg::Vec3dArray> Arc::getPoints(double step) const
{
    if (!isVaild()) {
        osg::ref_ptr<osg::Vec3dArray> pts = new osg::Vec3dArray;
        pts->push_back(m_begin);
        pts->push_back(m_middle);
        pts->push_back(m_end);
        return pts;
    }
    step = std::max(step, 1.0);
    osg::Vec3d c;
    double r = 0.0, a0 = 0.0, a1 = 0.0;
    // Reached by points that span a triangle in 3D but a line in xy; the array is then empty.
    if (!getData(c, r, a0, a1))
        return new osg::Vec3dArray;
    osg::ref_ptr<osg::Vec3dArray> pts = ArcInterpolation(a0, a1, r, step, c, 3);
    // The stored ends replace the computed ones, which carry rounding and the depth of the centre.
    // The minimum count of 3 guarantees that both exist.
    pts->front() = m_begin;
    pts->back() = m_end;
    return pts;
}

osg::ref_ptr<osg::Vec3dArray> Arc::ArcInterpolation(double beginAngle, double endAngle,
                                                    double radius, double step,
                                                    osg::Vec3d center, unsigned int minCount)
{
    step = std::max(step, 1.0);
    const double sweep = endAngle - beginAngle;
    // A huge radius would ask for more points than memory holds (and a count beyond the
    // integer range is undefined): an arc keeps at most kMaxArcPoints.
    const double wanted = std::fabs(2.0 * sweep * radius) / step;
    const long long f = std::isfinite(wanted) ? static_cast<long long>(std::min(wanted, double(kMaxArcPoints)))
                                              : 0;
    // f and k count the points between the ends. Sweep pi, radius 30 and step 15 want 12.57, so k
    // = 12 and 14 points result, about 7.25 apart. minCount is widened to a signed type first, so
    // 0 or 1 goes negative instead of wrapping, and k + 1 stays at least 1 as a divisor.
    const long long k = std::max<long long>(static_cast<long long>(minCount) - 2, f);
    osg::ref_ptr<osg::Vec3dArray> pts = new osg::Vec3dArray;
    pts->reserve(static_cast<std::size_t>(k + 2));
    for (long long i = 0; i <= k + 1; ++i) {
        const double a = beginAngle + double(i) * sweep / double(k + 1);
        pts->push_back(center + osg::Vec3d(radius * std::cos(a), radius * std::sin(a), 0.0));
    }
    return pts;
}

} // namespace Shapeline
