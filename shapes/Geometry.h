#pragma once

#include "velmor_shapes_export.h"

#include <osg/Quat>
#include <osg/Vec2d>
#include <osg/Vec2f>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/Vec4d>
#include <osg/Vec4f>

#include <string>

namespace osg {

// Per-axis comparison with inclusive bounds; a NaN component never compares equal.
VELMOR_SHAPES_EXPORT bool equivalent(const osg::Vec3d &a, const osg::Vec3d &b, double tolerance);
VELMOR_SHAPES_EXPORT bool equivalent(const osg::Vec3f &a, const osg::Vec3f &b, float tolerance);
VELMOR_SHAPES_EXPORT bool equivalent(const osg::Vec2d &a, const osg::Vec2d &b, double tolerance);
VELMOR_SHAPES_EXPORT bool equivalent(const osg::Vec2f &a, const osg::Vec2f &b, float tolerance);

} // namespace osg

namespace Shapeline {

// Signed angle (radians) by which ref turns onto v, counter-clockwise positive about +Z.
VELMOR_SHAPES_EXPORT double GetAngle(const osg::Vec3d &v, const osg::Vec3d &ref);
VELMOR_SHAPES_EXPORT double GetAngle(const osg::Vec3d &v, const osg::Vec3f &ref);

} // namespace Shapeline

namespace std {

VELMOR_SHAPES_EXPORT std::string to_string(const osg::Vec3f &v);
VELMOR_SHAPES_EXPORT std::string to_string(const osg::Vec3d &v);
VELMOR_SHAPES_EXPORT std::string to_string(const osg::Vec4f &v);
VELMOR_SHAPES_EXPORT std::string to_string(const osg::Vec4d &v);
VELMOR_SHAPES_EXPORT std::string to_string(const osg::Quat &q);

} // namespace std
