#pragma once

#include "velmor_design3d_export.h"

#include <osg/Matrixd>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osgUtil/LineSegmentIntersector>

#include <string>

namespace osg {
class Camera;
class Node;
} // namespace osg
class Panel;
class Cupboard;

namespace osgUtilEx {

// An overlay camera drawn after the main one, in window-like coordinates. The caller adopts it.
VELMOR_DESIGN3D_EXPORT osg::Camera *createHUDCamera(double left, double right, double bottom, double top);

// "左" "右" "上" "下" "前" "后" for the six exact axis vectors, empty otherwise.
VELMOR_DESIGN3D_EXPORT std::string CameraDirToChs(const osg::Vec3f &dir);
// The same words for any direction along an axis; with yUp false, +Z is up and -Y front.
VELMOR_DESIGN3D_EXPORT std::string toChs(const osg::Vec3f &dir, bool yUp);
// The first of +X +Y +Z -X -Y -Z less than 45 degrees from dir, else the zero vector.
VELMOR_DESIGN3D_EXPORT osg::Vec3d CheckNear(const osg::Vec3d &dir);
// Unsigned angle between the directions, radians.
VELMOR_DESIGN3D_EXPORT double GetAngle(const osg::Vec3f &a, const osg::Vec3f &b);

// Every hit of the segment (model coordinates) on node's subgraph, nearest first; out is
// replaced only when something was hit.
VELMOR_DESIGN3D_EXPORT bool intersectToNode(const osg::Vec3d &start, const osg::Vec3d &end, const osg::Node *node,
                                            osgUtil::LineSegmentIntersector::Intersections &out);
// The nearest hit around the cupboard that does not lie in panel.
VELMOR_DESIGN3D_EXPORT bool intersectToWardrobe(const osg::Vec3f &start, const osg::Vec3f &end, osg::Vec3f &point,
                                                Panel *panel, Cupboard *cupboard);

} // namespace osgUtilEx

namespace osg {

// Node coordinates to the camera's eye coordinates (row vectors: p * M). Either may be null.
VELMOR_DESIGN3D_EXPORT osg::Matrixd GetMartixNodeToCamera(const osg::Node *node, const osg::Camera *camera);
VELMOR_DESIGN3D_EXPORT osg::Matrixd GetMartixCameraToNode(const osg::Camera *camera, const osg::Node *node);
// Directions only: translation and scale stay out.
VELMOR_DESIGN3D_EXPORT osg::Vec3f GetDirNodeToCamera(osg::Vec3f dir, const osg::Node *node, const osg::Camera *camera);
VELMOR_DESIGN3D_EXPORT osg::Vec3f GetDirCameraToNode(osg::Vec3f dir, const osg::Camera *camera, const osg::Node *node);
// dir normalised and, with useCamera, read in the camera's eye space; throws
// std::logic_error for a zero direction.
VELMOR_DESIGN3D_EXPORT osg::Vec3f GetDirAndTryFromCamera(osg::Vec3f dir, bool useCamera, const osg::Camera *camera);

} // namespace osg
