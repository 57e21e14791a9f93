/*
 * Declares an OSG intersector that an IntersectionVisitor clones for the transforms it meets. The
 * clones test the drawables, and the records are read afterwards through getIntersections on the
 * object that was cloned. Masks and the reference plane belong on that object before the
 * traversal, since a clone copies them when it is made.
 */
#pragma once

#include "velmor_design3d_export.h"

#include <osg/Drawable>
#include <osg/Plane>
#include <osg/Polytope>
#include <osgUtil/IntersectionVisitor>

#include <set>
#include <vector>

namespace osgUtil {

// Finds where geometry meets a convex polytope and keeps each primitive's whole cut:
// its polygon clipped to the polytope, every point of it, closed. Built like
// osgUtil::PolytopeIntersector; a clipped-away primitive is projected, never rejected.
class VELMOR_DESIGN3D_EXPORT PolytopeCutIntersector : public Intersector
{
public:
    PolytopeCutIntersector(const osg::Polytope &polytope);
    PolytopeCutIntersector(CoordinateFrame cf, const osg::Polytope &polytope);
    PolytopeCutIntersector(CoordinateFrame cf, double xMin, double yMin, double xMax, double yMax);
    PolytopeCutIntersector(const PolytopeCutIntersector &other);
    PolytopeCutIntersector(PolytopeCutIntersector &&other);
    PolytopeCutIntersector &operator=(const PolytopeCutIntersector &other);
    PolytopeCutIntersector &operator=(PolytopeCutIntersector &&other);

    struct VELMOR_DESIGN3D_EXPORT Intersection
    {
        bool operator<(const Intersection &other) const;

        // Signed distance of the centre from the reference plane; maxDistance is that of the
        // farthest point of the cut.
        double distance = 0.0;
        double maxDistance = 0.0;
        osg::NodePath nodePath;
        osg::ref_ptr<osg::Drawable> drawable;
        osg::ref_ptr<osg::RefMatrix> matrix;
        osg::Vec3d localIntersectionPoint;
        // A cut line or polygon ends where it began; a point primitive has one entry.
        std::vector<osg::Vec3d> intersectionPoints;
        unsigned int primitiveIndex = 0;
    };
    using Intersections = std::set<Intersection>;

    // 1 points, 2 lines, 4 triangles and quads.
    void setPrimitiveMask(unsigned int mask) { _primitiveMask = mask; }
    unsigned int getPrimitiveMask() const { return _primitiveMask; }
    // Another name for the primitive mask: both setters write one field.
    void setDimensionMask(unsigned int mask) { _primitiveMask = mask; }
    unsigned int getDimensionMask() const { return _primitiveMask; }

    void setReferencePlane(const osg::Plane &plane) { _referencePlane = plane; }
    const osg::Plane &getReferencePlane() const { return _referencePlane; }
    osg::Polytope &getPolytope() { return _polytope; }
    const osg::Polytope &getPolytope() const { return _polytope; }

    Intersections &getIntersections();
    void insertIntersection(const Intersection &intersection);
    Intersection getFirstIntersection();

    Intersector *clone(IntersectionVisitor &iv) override;
    bool enter(const osg::Node &node) override;
    void leave() override;
    void intersect(IntersectionVisitor &iv, osg::Drawable *drawable) override;
    void reset() override;
    bool containsIntersections() override;

protected:
    // Protected because the objects are reference counted and die by unref.
    ~PolytopeCutIntersector() override;

    // Not owned: the object that made the clone must outlive it.
    PolytopeCutIntersector *_parent = nullptr;
    osg::Polytope _polytope;
    // 7 is 1 + 2 + 4, so points, lines and polygons are accepted.
    unsigned int _primitiveMask = 7;
    osg::Plane _referencePlane;
    Intersections _intersections;
};

} // namespace osgUtil
