#pragma once

// Marker geometry that units and machining nodes draw around themselves.

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Vec3>
#include <osg/Vec4>

namespace osg {
class Geode;
class Geometry;
} // namespace osg

// The green wire frame of a selected unit, a geode named "BoundingFrame"; null for an
// invalid box.
VELMOR_DESIGN3D_EXPORT osg::Geode *createBoundingFrame(const osg::BoundingBox &box);
// The twelve edges of a box as lines.
VELMOR_DESIGN3D_EXPORT osg::Geometry *createWireBoxGeometry(const osg::Vec4 &colour,
                                                            const osg::Vec3 &min,
                                                            const osg::Vec3 &max);
// A flat triangle just in front of the box; null when it would have no size.
VELMOR_DESIGN3D_EXPORT osg::Geometry *createSelectMarkGeometry(const osg::Vec4 &colour,
                                                               const osg::BoundingBox &box,
                                                               float limit);
// Six one-colour faces of a box, each with its outward normal.
VELMOR_DESIGN3D_EXPORT osg::Geode *createBoxGeode(const osg::Vec4 &colour,
                                                  const osg::BoundingBox &box);
