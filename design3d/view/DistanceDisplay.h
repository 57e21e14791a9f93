#pragma once

#include "velmor_design3d_export.h"

#include <osg/Vec3f>

#include <vector>

namespace osg {
class Group;
}
class Cupboard;
class Panel;
class SceneViewer;

namespace osgUtilEx {

// Measuring marks put into every cabinet of the viewer's scene (at any depth, as
// SceneViewer::collectCupboards finds them), each kind in a group of
// its own ("柜体标注", "立板标注", "层板标注") that a new call replaces. The marks keep
// the sizes of the moment; they do not follow later edits.

// The cabinet's width, depth and height along its bounding box.
VELMOR_DESIGN3D_EXPORT bool DisplayDepthDistance(SceneViewer *viewer);
// The clear distances between the vertical partitions ("立板"), row by row.
VELMOR_DESIGN3D_EXPORT bool DisplayPartitionDistance(SceneViewer *viewer);
// The clear distances between the shelves ("层板"), column by column; a shelf lying
// within a longer one is measured with that one.
VELMOR_DESIGN3D_EXPORT bool DisplayPlaywoodDistance(SceneViewer *viewer);
// Removes the three groups from every cabinet.
VELMOR_DESIGN3D_EXPORT void DeletePartitionDistance(SceneViewer *viewer);

// World points where a line across the cabinet at the height of the first panel meets
// it, from the left side to the right, nearest first. Throws std::out_of_range for an
// empty list.
VELMOR_DESIGN3D_EXPORT bool calIntersectionSet(std::vector<Panel *> &panels, std::vector<osg::Vec3f> &points,
                                               Cupboard *cupboard);
// The same from the top down, through the middle of the first panel's width.
VELMOR_DESIGN3D_EXPORT bool calIntersectionSet2(std::vector<Panel *> &panels, std::vector<osg::Vec3f> &points,
                                                Cupboard *cupboard);
// Adds to group a mark from each partition left and right of panel to the panel.
VELMOR_DESIGN3D_EXPORT bool intersectToLeftAndRight(osg::Group *group, std::vector<Panel *> &panels, Panel *panel,
                                                    Cupboard *cupboard);

} // namespace osgUtilEx
