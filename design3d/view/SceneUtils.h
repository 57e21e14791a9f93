#pragma once

#include "velmor_design3d_export.h"

namespace osg {
class Node;
}

namespace osgUtilEx {

// Extents of the node's bounds over all children; all 0 for a null node.
VELMOR_DESIGN3D_EXPORT void getModelSize(osg::Node *node, double &x, double &y, double &z);

} // namespace osgUtilEx
