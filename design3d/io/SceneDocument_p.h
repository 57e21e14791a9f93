#pragma once
// SceneDocument's file operations with the reason of a failure, for the design host's
// messages: the public ones answer only yes or no (and write a notice).

#include "velmor_design3d_export.h"

#include <atomic>
#include <string>

namespace osg {
class Node;
}

namespace velmor::design3d {

VELMOR_DESIGN3D_EXPORT bool saveDesignXml(osg::Node *node, const char *path, std::string *cause);
VELMOR_DESIGN3D_EXPORT bool saveDesignQzt(osg::Node *node, const char *path, std::string *cause);
// The scene, handed over as SceneDocument::loadqzt and SceneDocument::load hand it, or null
// with the cause. `stop`, set from another thread, ends a read before its next unit; the
// read then answers null and frees what it built.
VELMOR_DESIGN3D_EXPORT osg::Node *loadDesignQzt(const char *path, std::string *cause,
                                                const std::atomic<bool> *stop = nullptr);
VELMOR_DESIGN3D_EXPORT osg::Node *loadDesignXml(const char *path, const std::atomic<bool> *stop = nullptr);
// The cause a stopped read answers with.
VELMOR_DESIGN3D_EXPORT extern const char *const kReadStopped;

} // namespace velmor::design3d
