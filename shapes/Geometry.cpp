#include "Geometry.h"

#include "common/NumberText.h"

#include <cmath>
#include <cstdio>

namespace {

template <class V, class T>
bool equivalentVec(const V &a, const V &b, T tolerance)
{
    for (unsigned i = 0; i < V::num_components; ++i) {
        // Written so that a NaN on either side fails.
        if (!(std::fabs(b[i] - a[i]) <= tolerance))
            return false;
    }
    return true;
}

std::string joinFloats(const float *values, int count)
{
    // "%.5f" in the C locale: these texts are stored in files and read back.
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += velmor::fixedNumberText(double(values[i]), 5);
    }
    return out;
}

} // namespace

namespace osg {

bool equivalent(const osg::Vec3d &a, const osg::Vec3d &b, double tolerance)
{
    return equivalentVec(a, b, tolerance);
}

bool equivalent(const osg::Vec3f &a, const osg::Vec3f &b, float tolerance)
{
    return equivalentVec(a, b, tolerance);
}

bool equivalent(const osg::Vec2d &a, const osg::Vec2d &b, double tolerance)
{
    return equivalentVec(a, b, tolerance);
}

bool equivalent(const osg::Vec2f &a, const osg::Vec2f &b, float tolerance)
{
    return equivalentVec(a, b, tolerance);
}

} // namespace osg

namespace Shapeline {

double GetAngle(const osg::Vec3d &v, const osg::Vec3d &ref)
{
    // atan2 keeps its precision next to a half turn, where an arccosine loses it.
    const osg::Vec3d normal = ref ^ v;
    const double sine = normal.length();
    if (sine > 0.0) {
        const double turn = std::atan2(sine, ref * v);
        return normal.z() < 0.0 ? -turn : turn;
    }
    // Parallel or opposite: the half turn takes the axis the scene-graph library picks.
    osg::Quat q;
    q.makeRotate(ref, v);
    double angle = 0.0;
    osg::Vec3f axis;
    q.getRotate(angle, axis);
    return (axis * osg::Vec3f(0.f, 0.f, 1.f)) < 0.f ? -angle : angle;
}

double GetAngle(const osg::Vec3d &v, const osg::Vec3f &ref)
{
    return GetAngle(v, osg::Vec3d(ref));
}

} // namespace Shapeline

namespace std {

std::string to_string(const osg::Vec3f &v)
{
    return joinFloats(v.ptr(), 3);
}

std::string to_string(const osg::Vec3d &v)
{
    return to_string(osg::Vec3f(v));
}

std::string to_string(const osg::Vec4f &v)
{
    return joinFloats(v.ptr(), 4);
}

std::string to_string(const osg::Vec4d &v)
{
    return to_string(osg::Vec4f(v));
}

std::string to_string(const osg::Quat &q)
{
    double angle = 0.0;
    osg::Vec3f axis;
    q.getRotate(angle, axis);
    return velmor::fixedNumberText(angle, 5) + ' ' + joinFloats(axis.ptr(), 3);
}

} // namespace std
