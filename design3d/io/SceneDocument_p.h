#pragma once
// SceneDocument's file operations with the reason of a failure, for the design host's
// messages: the public ones answer only yes or no (and write a notice).

#include "velmor_design3d_export.h"

#include <string>

namespace osg {
class Node;
}

namespace velmor::design3d {

VELMOR_DESIGN3D_EXPORT bool saveDesignXml(osg::Node *node, const char *path, std::string *cause);
VELMOR_DESIGN3D_EXPORT bool saveDesignQzt(osg::Node *node, const char *path, std::string *cause);
// The scene, handed over as SceneDocument::loadqzt hands it, or null with the cause.
VELMOR_DESIGN3D_EXPORT osg::Node *loadDesignQzt(const char *path, std::string *cause);

} // namespace velmor::design3d
