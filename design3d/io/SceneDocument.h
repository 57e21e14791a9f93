#pragma once

#include "velmor_design3d_export.h"

namespace osg {
class Node;
}
namespace tinyxml2 {
class XMLDocument;
}

// The design document: a scene of plain groups and units as one XML document, and back.
// Relative paths are taken from the base folder, backslashes as folder separators.
class VELMOR_DESIGN3D_EXPORT SceneDocument
{
public:
    // Through a temp file and a rename: a failed save leaves the old file whole. False for a
    // null node or a key that cannot stand as an XML name.
    static bool save(osg::Node *node, const char *path);
    static bool save(osg::Node *node, tinyxml2::XMLDocument &document);

    // The first top-level node built, handed over without a reference (the caller adopts
    // it), or null for a missing, unreadable or malformed file.
    static osg::Node *load(const char *path);
    static osg::Node *load(tinyxml2::XMLDocument &document);

    // The same document, enciphered.
    static bool saveqzt(osg::Node *node, const char *path);
    static osg::Node *loadqzt(const char *path);

    SceneDocument() = delete;
};
