#pragma once
// Intersections along a node's own frame, shared by the distance marks and the hits beyond a
// panel.

#include <osg/Group>
#include <osgUtil/LineSegmentIntersector>

namespace osgUtilEx {

// The hits of a segment given in group's own frame, cast through group's children: the
// points come back in that frame too, so no transform on the path down to group (groups
// nested, moved and turned at any depth) is applied twice or left out. Nearest first.
osgUtil::LineSegmentIntersector::Intersections hitsInFrameOf(const osg::Group &group, const osg::Vec3d &start,
                                                             const osg::Vec3d &end);

} // namespace osgUtilEx
