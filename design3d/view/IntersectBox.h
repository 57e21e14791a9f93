#pragma once

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>

namespace osg {
class Geode;
}

namespace osgUtilEx {

// An invisible "hide_box" geode filling the box: pickers pass over it, line intersections
// still hit it. The caller adopts the new node.
VELMOR_DESIGN3D_EXPORT osg::Geode *CreateIntersectBox(const osg::BoundingBox &box);

} // namespace osgUtilEx
