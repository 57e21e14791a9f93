/*
 * Clips the primitives of a drawable to a convex polytope and records the cuts, sorted by distance
 * from a reference plane. For a visitor, clone makes a copy whose polytope is in the local space
 * of the current model matrix; intersect then runs a functor over the drawable in float or double.
 * The functor closes a line, triangle or quad into a ring, cuts it plane by plane and hands the
 * result to insertIntersection. A clone stores into its parent's set, so the results are read from
 * the intersector that was cloned.
 */
#include "PolytopeCutIntersector.h"

#include <osg/KdTree>
#include <osg/TemplatePrimitiveFunctor>

#include <cfloat>
#include <cmath>

namespace PolytopeCutIntersectorUtils {

// What one intersect call shares with its functor.
struct Settings : public osg::Referenced
{
    osgUtil::PolytopeCutIntersector *_polytopeIntersector = nullptr;
    osgUtil::IntersectionVisitor *_iv = nullptr;
    osg::Drawable *_drawable = nullptr;
    osg::ref_ptr<osg::Vec3Array> _vertices;
    bool _limitOneIntersection = false;
    unsigned int _primitiveMask = 0;
};

// Turns an accepted primitive into at most one record, called either by the plain walk or by the
// kd-tree. Vec3 sets the number type of the clipping. _src holds the ring being cut and _dest the
// next one; both are reused from primitive to primitive.
template <class Vec3>
class IntersectFunctor
{
public:
    using value_type = typename Vec3::value_type;
    using PointList = std::vector<Vec3>;

    IntersectFunctor()
    {
        _src.reserve(10);
        _dest.reserve(10);
    }

    void operator()(const osg::Vec3 &v0, bool)
    {
        if (done())
            return;
        // A point cannot be cut: one that fails a plane gives no record, while larger primitives
        // are projected.
        if (_settings->_primitiveMask & 1) {
            const osg::Polytope &polytope = _settings->_polytopeIntersector->getPolytope();
            const osg::Polytope::ClippingMask mask = polytope.getCurrentMask();
            bool inside = true;
            if (mask && (mask & 1)) {
                for (const osg::Plane &plane : polytope.getPlaneList()) {
                    if (distance(plane, Vec3(v0)) < 0) {
                        inside = false;
                        break;
                    }
                }
            }
            if (inside) {
                _src.assign(1, Vec3(v0));
                record();
            }
        }
        // Counts primitives the mask skips too, so the index stays the place in the drawable's
        // walk.
        ++_primitiveIndex;
    }

    void operator()(const osg::Vec3 &v0, const osg::Vec3 &v1, bool)
    {
        if (done())
            return;
        if (_settings->_primitiveMask & 2) {
            // A line becomes the ring v0, v1, v0, so that clip can treat it like a polygon.
            _src.assign({Vec3(v0), Vec3(v1), Vec3(v0)});
            clipAndRecord();
        }
        ++_primitiveIndex;
    }

    void operator()(const osg::Vec3 &v0, const osg::Vec3 &v1, const osg::Vec3 &v2, bool)
    {
        if (done())
            return;
        if (_settings->_primitiveMask & 4) {
            _src.assign({Vec3(v0), Vec3(v1), Vec3(v2), Vec3(v0)});
            clipAndRecord();
        }
        ++_primitiveIndex;
    }

    void operator()(const osg::Vec3 &v0, const osg::Vec3 &v1, const osg::Vec3 &v2,
                    const osg::Vec3 &v3, bool)
    {
        if (done())
            return;
        if (_settings->_primitiveMask & 4) {
            _src.assign({Vec3(v0), Vec3(v1), Vec3(v2), Vec3(v3), Vec3(v0)});
            clipAndRecord();
        }
        ++_primitiveIndex;
    }

    // The kd-tree walk: the mask is pushed and popped per inner node, nothing is culled,
    // so the tree gives the records the plain walk gives.
    bool enter(const osg::BoundingBox &)
    {
        _settings->_polytopeIntersector->getPolytope().pushCurrentMask();
        return true;
    }
    void leave() { _settings->_polytopeIntersector->getPolytope().popCurrentMask(); }

    // The tree visits primitives in its own order, so the index comes from the tree and not from
    // counting.
    void intersect(const osg::Vec3Array *v, int primitiveIndex, unsigned int p0)
    {
        if (done())
            return;
        _primitiveIndex = primitiveIndex;
        if ((_settings->_primitiveMask & 1)
            && _settings->_polytopeIntersector->getPolytope().contains((*v)[p0])) {
            _src.assign(1, Vec3((*v)[p0]));
            record();
        }
    }
    void intersect(const osg::Vec3Array *v, int primitiveIndex, unsigned int p0, unsigned int p1)
    {
        // The call below adds one to the index afterwards; the next tree call overwrites that.
        _primitiveIndex = primitiveIndex;
        (*this)((*v)[p0], (*v)[p1], false);
    }
    void intersect(const osg::Vec3Array *v, int primitiveIndex, unsigned int p0, unsigned int p1,
                   unsigned int p2)
    {
        _primitiveIndex = primitiveIndex;
        (*this)((*v)[p0], (*v)[p1], (*v)[p2], false);
    }
    void intersect(const osg::Vec3Array *v, int primitiveIndex, unsigned int p0, unsigned int p1,
                   unsigned int p2, unsigned int p3)
    {
        _primitiveIndex = primitiveIndex;
        (*this)((*v)[p0], (*v)[p1], (*v)[p2], (*v)[p3], false);
    }

    osg::ref_ptr<Settings> _settings;
    unsigned int _primitiveIndex = 0;
    bool _hit = false;

private:
    // _hit belongs to one functor, which is made per drawable, so the limit here is one record per
    // drawable.
    bool done() const { return _settings->_limitOneIntersection && _hit; }

    // Zero or more is the inner side. Computed in value_type, which keeps the double functor's
    // arithmetic in double.
    static value_type distance(const osg::Plane &plane, const Vec3 &p)
    {
        return value_type(plane[0]) * p.x() + value_type(plane[1]) * p.y()
               + value_type(plane[2]) * p.z() + value_type(plane[3]);
    }

    static bool samePoint(const Vec3 &a, const Vec3 &b)
    {
        return std::fabs(a.x() - b.x()) <= value_type(1e-6)
               && std::fabs(a.y() - b.y()) <= value_type(1e-6)
               && std::fabs(a.z() - b.z()) <= value_type(1e-6);
    }

    void clipAndRecord()
    {
        const osg::Polytope &polytope = _settings->_polytopeIntersector->getPolytope();
        if (polytope.getCurrentMask() && !polytope.getPlaneList().empty()) {
            for (const osg::Plane &plane : polytope.getPlaneList())
                clip(plane);
        }
        // A cut reduced to nothing (a lone point projected away) leaves no record.
        if (!_src.empty())
            record();
    }

    // One Sutherland-Hodgman step; when at most one point stays inside, the outside
    // points are projected onto the plane instead, so the primitive is kept.
    void clip(const osg::Plane &plane)
    {
        _dest.clear();
        for (std::size_t i = 0; i + 1 < _src.size(); ++i) {
            const Vec3 &a = _src[i];
            const Vec3 &b = _src[i + 1];
            const value_type da = distance(plane, a);
            const value_type db = distance(plane, b);
            if (da >= 0)
                _dest.push_back(a);
            // Strictly opposite sides: an end lying on the plane counts as inside and needs no
            // crossing point. With da 3 and db -1, r is 0.75 and the cut lies three quarters of
            // the way to b.
            if (da * db < 0) {
                const value_type r = da / (da - db);
                _dest.push_back(a * (1 - r) + b * r);
            }
        }
        // The loop adds the start of each edge, which leaves out the ring's last point.
        if (!_src.empty() && distance(plane, _src.back()) >= 0)
            _dest.push_back(_src.back());
        if (_dest.size() <= 1) {
            _dest.clear();
            const Vec3 n{value_type(plane[0]), value_type(plane[1]), value_type(plane[2])};
            for (const Vec3 &p : _src) {
                const value_type d = distance(plane, p);
                // p - n * d lands on the plane when n has unit length. Points on the inner side
                // are left out here.
                if (d < 0)
                    _dest.push_back(p - n * d);
            }
        }
        // Closes the ring again, because the next plane reads it as closed. If the first point was
        // cut off, the ring no longer ends where it begins.
        if (!_dest.empty() && !samePoint(_dest.back(), _dest.front()))
            _dest.push_back(_dest.front());
        _src.swap(_dest);
    }

    // Needs at least one point in _src, as the centre is a mean. The closing point counts like the
    // others: 0, 3, 0 along one axis gives 1. The points are in the drawable's local space, and
    // hit.matrix leads out of it.
    void record()
    {
        osgUtil::PolytopeCutIntersector *pi = _settings->_polytopeIntersector;
        const osg::Plane &reference = pi->getReferencePlane();
        Vec3 centre;
        double maxDistance = -DBL_MAX;
        for (const Vec3 &p : _src) {
            centre += p;
            maxDistance = std::max(maxDistance, reference.distance(osg::Vec3d(p)));
        }
        centre /= value_type(_src.size());

        osgUtil::PolytopeCutIntersector::Intersection hit;
        hit.distance = reference.distance(osg::Vec3d(centre));
        hit.maxDistance = maxDistance;
        hit.nodePath = _settings->_iv->getNodePath();
        hit.drawable = _settings->_drawable;
        hit.matrix = _settings->_iv->getModelMatrix();
        hit.localIntersectionPoint = osg::Vec3d(centre);
        hit.intersectionPoints.reserve(_src.size());
        for (const Vec3 &p : _src)
            hit.intersectionPoints.emplace_back(p);
        hit.primitiveIndex = _primitiveIndex;
        pi->insertIntersection(hit);
        _hit = true;
    }

    PointList _src;
    PointList _dest;
};

} // namespace PolytopeCutIntersectorUtils

namespace osgUtil {

namespace {

osg::Plane lastPlane(const osg::Polytope &polytope)
{
    return polytope.getPlaneList().empty() ? osg::Plane() : polytope.getPlaneList().back();
}

// The near plane is added last, because the constructor takes the last plane as reference. Normals
// point inwards: xMin 10 gives x - 10 >= 0. Depth starts at -1 in PROJECTION and at 0 otherwise,
// and there is no far plane.
osg::Polytope rectangle(Intersector::CoordinateFrame cf, double xMin, double yMin, double xMax,
                        double yMax)
{
    const double zNear = cf == Intersector::PROJECTION ? 1.0 : 0.0;
    osg::Polytope p;
    p.add(osg::Plane(1.0, 0.0, 0.0, -xMin));
    p.add(osg::Plane(-1.0, 0.0, 0.0, xMax));
    p.add(osg::Plane(0.0, 1.0, 0.0, -yMin));
    p.add(osg::Plane(0.0, -1.0, 0.0, yMax));
    p.add(osg::Plane(0.0, 0.0, 1.0, zNear));
    return p;
}

template <class Vec3>
void runFunctor(PolytopeCutIntersectorUtils::Settings *settings, IntersectionVisitor &iv,
                osg::Drawable *drawable)
{
    osg::TemplatePrimitiveFunctor<PolytopeCutIntersectorUtils::IntersectFunctor<Vec3>> functor;
    functor._settings = settings;
    // A kd-tree replaces the plain walk; one without nodes gives no records.
    osg::KdTree *kdTree =
        iv.getUseKdTreeWhenAvailable() ? dynamic_cast<osg::KdTree *>(drawable->getShape()) : nullptr;
    if (kdTree) {
        if (!kdTree->getNodes().empty())
            kdTree->intersect(functor, kdTree->getNode(0));
        return;
    }
    drawable->accept(functor);
}

} // namespace

PolytopeCutIntersector::PolytopeCutIntersector(const osg::Polytope &polytope)
    : PolytopeCutIntersector(MODEL, polytope)
{
}

PolytopeCutIntersector::PolytopeCutIntersector(CoordinateFrame cf, const osg::Polytope &polytope)
    : Intersector(cf)
    , _polytope(polytope)
    , _referencePlane(lastPlane(polytope))
{
}

PolytopeCutIntersector::PolytopeCutIntersector(CoordinateFrame cf, double xMin, double yMin,
                                               double xMax, double yMax)
    : PolytopeCutIntersector(cf, rectangle(cf, xMin, yMin, xMax, yMax))
{
}

PolytopeCutIntersector::PolytopeCutIntersector(const PolytopeCutIntersector &other) = default;
PolytopeCutIntersector::PolytopeCutIntersector(PolytopeCutIntersector &&other) = default;
PolytopeCutIntersector &
PolytopeCutIntersector::operator=(const PolytopeCutIntersector &other) = default;
PolytopeCutIntersector &PolytopeCutIntersector::operator=(PolytopeCutIntersector &&other) = default;
PolytopeCutIntersector::~PolytopeCutIntersector() = default;

// Ties on distance are settled by primitive, path and drawable. Two hits equal in all four are one
// entry for the set, and the first inserted stays.
bool PolytopeCutIntersector::Intersection::operator<(const Intersection &other) const
{
    if (distance != other.distance)
        return distance < other.distance;
    if (primitiveIndex != other.primitiveIndex)
        return primitiveIndex < other.primitiveIndex;
    if (nodePath != other.nodePath)
        return nodePath < other.nodePath;
    return drawable < other.drawable;
}

// Looks one level up: the parent's own set is used even if that parent is itself a clone.
PolytopeCutIntersector::Intersections &PolytopeCutIntersector::getIntersections()
{
    return _parent ? _parent->_intersections : _intersections;
}

void PolytopeCutIntersector::insertIntersection(const Intersection &intersection)
{
    getIntersections().insert(intersection);
}

// Without records this returns a default Intersection, whose drawable is null.
PolytopeCutIntersector::Intersection PolytopeCutIntersector::getFirstIntersection()
{
    const Intersections &all = getIntersections();
    return all.empty() ? Intersection() : *all.begin();
}

bool PolytopeCutIntersector::containsIntersections()
{
    return !getIntersections().empty();
}

// Builds the matrix from local space up to the frame: preMult puts each further matrix in front,
// so WINDOW ends as model * view * projection * window. That matrix is the inverse of the one that
// brings the polytope down to local space, which is what the ProvidingInverse calls want. The
// caller takes ownership of the released pointer.
Intersector *PolytopeCutIntersector::clone(IntersectionVisitor &iv)
{
    osg::Matrixd matrix;
    const bool untransformed = _coordinateFrame == MODEL && !iv.getModelMatrix();
    if (!untransformed) {
        switch (_coordinateFrame) {
        case WINDOW:
            if (iv.getWindowMatrix())
                matrix.preMult(*iv.getWindowMatrix());
            [[fallthrough]];
        case PROJECTION:
            if (iv.getProjectionMatrix())
                matrix.preMult(*iv.getProjectionMatrix());
            [[fallthrough]];
        case VIEW:
            if (iv.getViewMatrix())
                matrix.preMult(*iv.getViewMatrix());
            [[fallthrough]];
        case MODEL:
            if (iv.getModelMatrix())
                matrix.preMult(*iv.getModelMatrix());
            break;
        }
    }
    osg::ref_ptr<PolytopeCutIntersector> pi;
    if (untransformed) {
        pi = new PolytopeCutIntersector(_polytope);
        // The constructor took the last plane; this keeps one set by setReferencePlane.
        pi->_referencePlane = _referencePlane;
    } else {
        osg::Polytope transformed;
        transformed.setAndTransformProvidingInverse(_polytope, matrix);
        pi = new PolytopeCutIntersector(transformed);
        pi->_referencePlane = _referencePlane;
        pi->_referencePlane.transformProvidingInverse(matrix);
    }
    // Settings are copied by hand, so a new one has to be added here or clones will run with its
    // default.
    pi->_parent = this;
    pi->_intersectionLimit = _intersectionLimit;
    pi->_primitiveMask = _primitiveMask;
    pi->_precisionHint = _precisionHint;
    return pi.release();
}

bool PolytopeCutIntersector::enter(const osg::Node &node)
{
    if (reachedLimit())
        return false;
    return !node.isCullingActive() || _polytope.contains(node.getBound());
}

// enter changes no state, so there is nothing to undo.
void PolytopeCutIntersector::leave()
{
}

void PolytopeCutIntersector::intersect(IntersectionVisitor &iv, osg::Drawable *drawable)
{
    if (reachedLimit() || !drawable)
        return;
    osg::ref_ptr<PolytopeCutIntersectorUtils::Settings> settings =
        new PolytopeCutIntersectorUtils::Settings;
    settings->_polytopeIntersector = this;
    settings->_iv = &iv;
    settings->_drawable = drawable;
    // Both limits stop the functor at its first hit; with LIMIT_ONE, reachedLimit then turns away
    // further drawables.
    settings->_limitOneIntersection =
        _intersectionLimit == LIMIT_ONE_PER_DRAWABLE || _intersectionLimit == LIMIT_ONE;
    settings->_primitiveMask = _primitiveMask;
    if (_precisionHint == USE_DOUBLE_CALCULATIONS)
        runFunctor<osg::Vec3d>(settings.get(), iv, drawable);
    else
        runFunctor<osg::Vec3f>(settings.get(), iv, drawable);
}

// Clears this object's own set. Records made by a clone are in its parent and stay.
void PolytopeCutIntersector::reset()
{
    Intersector::reset();
    _intersections.clear();
}

} // namespace osgUtil
