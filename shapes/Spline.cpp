/*
 * Stores a spline's control points and turns them into a smooth point list on request. getPoints
 * chooses the samples per segment from the straight-line length between control points,
 * Catmull_Rom_SplinePoints_new slides a window of four points along them, and
 * Catmull_Rom_SplinePoint_new blends a window into one sample. The curve is rebuilt on each call
 * and not kept, so edits to the control points show in the next one.
 */
#include "Spline.h"

#include "ShapeInternal.h"

#include <algorithm>
#include <cmath>

namespace Shapeline {

namespace {

const long long kMaxSplinePoints = 100000;

} // namespace

Spline::Spline()
    : ShapeObject(ShapeType::splineType)
{
}

Spline::Spline(const Spline &other)
    : osg::Object()
    , ShapeObject(other)
    , m_points(other.m_points ? detail::copyArray(other.m_points.get()) : nullptr)
{
}

Spline &Spline::operator=(const Spline &other)
{
    ShapeObject::operator=(other);
    // Both splines now use one array, so setPoint, reverse or applyMatrix on either changes both
    // until setPoints gives one of them another array.
    m_points = other.m_points;
    m_interpLength = other.m_interpLength;
    return *this;
}

Spline::~Spline() = default;

void Spline::setPoint(unsigned int index, osg::Vec3d point)
{
    detail::checkIndex(m_points.get(), index);
    (*m_points)[index] = point;
}

void Spline::setPoints(std::vector<osg::Vec3d> points)
{
    m_points = new osg::Vec3dArray(points.begin(), points.end());
}

void Spline::setPoints(osg::Vec3dArray *points)
{
    m_points = points;
}

void Spline::reverse()
{
    if (m_points)
        std::reverse(m_points->begin(), m_points->end());
}

bool Spline::isVaild() const
{
    return m_points && m_points->size() > 2;
}

Spline *Spline::clone() const
{
    return new Spline(*this);
}

osg::ref_ptr<osg::Vec3dArray> Spline::getPoints() const
{
    return getPoints(m_interpLength);
}

void Spline::applyMatrix(bool toGeometry)
{
    // The control points are transformed whatever toGeometry says; the flag is just passed on.
    // This comes before the base call because m refers to the live matrix, which that call may
    // change.
    if (m_points) {
        const osg::Matrixd &m = getMatrix();
        for (osg::Vec3d &p : *m_points)
            p = p * m;
    }
    ShapeObject::applyMatrix(toGeometry);
}

Spline *Spline::cloneType() const
{
    return new Spline();
}

const osg::Vec3d &Spline::getPoint(unsigned int index) const
{
    detail::checkIndex(m_points.get(), index);
    return (*m_points)[index];
}

unsigned int Spline::getSize() const
{
    return static_cast<unsigned int>(getPoints()->size());
}

osg::ref_ptr<osg::Vec3dArray> Spline::getPoints(double interpLength) const
{
    if (!m_points || m_points->size() <= 2)
        return detail::copyArray(m_points.get());
    double length = 0.0;
    for (std::size_t i = 1; i < m_points->size(); ++i)
        length += ((*m_points)[i] - (*m_points)[i - 1]).length();
    // Four control points 60 apart give a length of 180, so 180 / 15 / 4 = 3 samples per segment;
    // three segments plus the two added end points make 11 points.
    const double v = length / interpLength / double(m_points->size());
    // At most so many samples in all, whatever the length: a count past the integer range
    // is undefined and a huge one runs out of memory.
    const double most = double(kMaxSplinePoints) / double(m_points->size());
    // The cast drops the fraction. A v that is NaN or negative fails the test and gives 1, while
    // an infinite v, from a zero interpLength, meets the cap: 25000 for four points.
    const int samples = v > 1.0 ? static_cast<int>(std::min(v, std::max(most, 1.0))) : 1;
    return Catmull_Rom_SplinePoints_new(m_points, samples);
}

osg::ref_ptr<osg::Vec3dArray>
Spline::Catmull_Rom_SplinePoints_new(osg::ref_ptr<osg::Vec3dArray> points, int samplesPerSegment)
{
    if (!points || points->size() < 2)
        detail::throwSubscript();
    const osg::Vec3dArray &p = *points;
    const std::size_t n = p.size();
    osg::ref_ptr<osg::Vec3dArray> extended = new osg::Vec3dArray;
    extended->reserve(n + 2);
    // Mirrored points beyond both ends give the first and last segments an outer neighbour: a
    // spline starting 0, 10 is preceded by -10.
    extended->push_back(p[0] * 2.0 - p[1]);
    extended->insert(extended->end(), p.begin(), p.end());
    extended->push_back(p[n - 1] * 2.0 - p[n - 2]);

    osg::ref_ptr<osg::Vec3dArray> out = new osg::Vec3dArray;
    out->reserve((n - 1) * std::size_t(std::max(samplesPerSegment, 0)) + 2);
    out->push_back(p[0]);
    const float step = 1.0f / float(samplesPerSegment);
    osg::ref_ptr<osg::Vec3dArray> four = new osg::Vec3dArray(4);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::copy(extended->begin() + long(i), extended->begin() + long(i) + 4, four->begin());
        for (int j = 0; j < samplesPerSegment; ++j)
            out->push_back(osg::Vec3d(Catmull_Rom_SplinePoint_new(float(j) * step, four.get())));
    }
    // In the loop t stops short of 1, so the end point is added here as stored.
    out->push_back(p[n - 1]);
    return out;
}

osg::Vec3f Spline::Catmull_Rom_SplinePoint_new(float t, osg::Vec3dArray *points)
{
    if (!points || points->size() < 4)
        detail::throwSubscript();
    // The weights sum to 1. At t = 0 the result is q[1] and at t = 1 it is q[2], so neighbouring
    // segments meet; at 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w0 = -0.5f * t3 + t2 - 0.5f * t;
    const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float w3 = 0.5f * t3 - 0.5f * t2;
    const osg::Vec3dArray &q = *points;
    osg::Vec3f r;
    for (int k = 0; k < 3; ++k)
        r[k] = float(q[0][k] * w0 + q[1][k] * w1 + q[2][k] * w2 + q[3][k] * w3);
    return r;
}

} // namespace Shapeline
