/*
 * Holds an open chain of points in one reference-counted osg array, which is null after default
 * construction until setPoints supplies one. Copy construction and getPoints go through
 * detail::copyArray, while assignment shares the array. Edits in place, such as setPoint, reverse
 * and applyMatrix, therefore show in every line sharing it; setPoints swaps in another array for
 * this line alone.
 */
#include "Line.h"

#include "ShapeInternal.h"

#include <algorithm>
#include <cmath>

namespace Shapeline {

const osg::Vec3dArray *detail::pointArray(const Line &line)
{
    return line.m_points.get();
}

Line::Line()
    : ShapeObject(ShapeType::lineType)
{
}

namespace {

// Both points in one allocation, not grown point by point.
osg::Vec3dArray *twoPoints(const osg::Vec3d &begin, const osg::Vec3d &end)
{
    const osg::Vec3d ends[2] = {begin, end};
    return new osg::Vec3dArray(2, ends);
}

} // namespace

Line::Line(const osg::Vec3d &begin, const osg::Vec3d &end)
    : ShapeObject(ShapeType::lineType)
    , m_points(twoPoints(begin, end))
{
}

Line::Line(const Line &other)
    : osg::Object()
    , ShapeObject(other)
    , m_points(other.m_points ? detail::copyArray(other.m_points.get()) : nullptr)
{
}

Line &Line::operator=(const Line &other)
{
    ShapeObject::operator=(other);
    m_points = other.m_points;
    return *this;
}

Line::~Line() = default;

void Line::setPoint(unsigned int index, osg::Vec3d point)
{
    detail::checkIndex(m_points.get(), index);
    (*m_points)[index] = point;
}

void Line::setPoints(std::vector<osg::Vec3d> points)
{
    m_points = new osg::Vec3dArray(points.begin(), points.end());
}

// Adopts the caller's array without copying, so later changes to it show here. Null leaves the
// line without points.
void Line::setPoints(osg::Vec3dArray *points)
{
    if (points != m_points.get())
        m_points = points;
}

void Line::reverse()
{
    swapDepths();
    if (m_points)
        std::reverse(m_points->begin(), m_points->end());
}

bool Line::isVaild() const
{
    if (!m_points || m_points->size() < 2)
        return false;
    // Sums the segments rather than measuring end to end, so a chain from (0,0) to (10,0) and back
    // counts 20 and passes, while two equal points give 0 and fail.
    double length = 0.0;
    for (std::size_t i = 0; i < m_points->size(); ++i) {
        const osg::Vec3d &p = (*m_points)[i];
        if (std::isnan(p.x()) || std::isnan(p.y()) || std::isnan(p.z()))
            return false;
        if (i > 0)
            length += (p - (*m_points)[i - 1]).length();
    }
    return std::fabs(length) > 0.001;
}

Line *Line::clone() const
{
    return new Line(*this);
}

osg::ref_ptr<osg::Vec3dArray> Line::getPoints() const
{
    return detail::copyArray(m_points.get());
}

void Line::applyMatrix(bool toGeometry)
{
    if (m_points) {
        const osg::Matrixd &m = getMatrix();
        // osg multiplies row vectors, so the point stands left of the matrix.
        for (osg::Vec3d &p : *m_points)
            p = p * m;
    }
    ShapeObject::applyMatrix(toGeometry);
}

Line *Line::cloneType() const
{
    return new Line();
}

const char *Line::className() const
{
    return "Line";
}

osg::Vec3d &Line::getPoint(unsigned int index)
{
    detail::checkIndex(m_points.get(), index);
    return (*m_points)[index];
}

const osg::Vec3d &Line::getPoint(unsigned int index) const
{
    detail::checkIndex(m_points.get(), index);
    return (*m_points)[index];
}

osg::Vec3d &Line::operator[](unsigned int index)
{
    return getPoint(index);
}

const osg::Vec3d &Line::operator[](unsigned int index) const
{
    return getPoint(index);
}

unsigned int Line::getSize() const
{
    return m_points ? static_cast<unsigned int>(m_points->size()) : 0u;
}

// Four points give three pieces. Pieces take only their two points, not this line's other state;
// the short case uses the virtual clone(), so a derived line yields its own type.
std::list<osg::ref_ptr<Shapeline::Line>> Line::separate() const
{
    std::list<osg::ref_ptr<Line>> pieces;
    if (!m_points || m_points->size() <= 2) {
        pieces.push_back(clone());
        return pieces;
    }
    for (std::size_t i = 0; i + 1 < m_points->size(); ++i)
        pieces.push_back(new Line((*m_points)[i], (*m_points)[i + 1]));
    return pieces;
}

} // namespace Shapeline
