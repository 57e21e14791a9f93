/*
 * Holds what shapes have in common and decides in which direction chains of them run. Matrix,
 * produce data and ID sit in a block that is allocated on first write, so a plain shape stays
 * small. To find an orientation, walkShape() and walkPlaced() call each other down through nested
 * polylines, carrying the combined matrix and adding each piece to one ChainWalk; chainClockwise()
 * then closes the ring and reads the sign of its area. Where that gives no clear answer, the
 * points are collected by chainPoints() and tested by the point version of IsClockwise(), which
 * throws if it cannot decide either.
 */
#include "ShapeObject.h"

#include "Arc.h"
#include "Line.h"
#include "Polyline.h"
#include "ShapeInternal.h"

#include <algorithm>
#include <cmath>

#include <vector>

namespace Shapeline {

namespace {

// Steps within this distance do not count as a new corner.
const double kDuplicate = 0.001;
// Serves as a distance in IsClose() and as the sine of the permitted tilt in the orientation
// tests, where 0.01 is about 0.57 degrees.
const double kSame = 0.01;

// The sign of twice the signed area; a ring of no area has no orientation.
bool orientationOf(double twiceArea, const osg::Vec2d &extent)
{
    const double size = std::max(extent.x(), extent.y());
    // The limit grows with the square of the size, as an area does: an extent of 1000 needs more
    // than 1e-6. Written as a negated comparison, it also catches NaN, which compares false.
    if (!(std::fabs(twiceArea) > 1e-12 * size * size) || !std::isfinite(twiceArea))
        throw std::logic_error("无法判断图形顺逆时针方向");
    return twiceArea < 0.0;
}

} // namespace

namespace detail {

void ChainWalk::to(const osg::Vec3d &p)
{
    if (!started) {
        first = last = p;
        low = high = osg::Vec2d(p.x(), p.y());
        started = true;
        corners = 1;
        return;
    }
    // Exact equality only: a tiny step still has to enter the area sum, or the ring would have a
    // gap.
    if (p == last)
        return; // where one shape ends and the next begins: adds nothing
    if (!osg::equivalent(p, last, kDuplicate))
        ++corners;
    // One term of the shoelace sum, positive for a counter-clockwise turn about the origin. The
    // terms give twice the area only once the ring is closed, which chainClockwise() does.
    twice += last.x() * p.y() - p.x() * last.y();
    normal += osg::Vec3d((last.y() - p.y()) * (last.z() + p.z()),
                         (last.z() - p.z()) * (last.x() + p.x()),
                         (last.x() - p.x()) * (last.y() + p.y()));
    last = p;
    low.set(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
    high.set(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
}

namespace {

void walk(const std::list<osg::ref_ptr<ShapeObject>> &shapes, const osg::Matrixd &outer,
          ChainWalk &w)
{
    // Tested once for the whole list, so that the shapes in it need not repeat the comparison.
    const bool outerPlain = outer.isIdentity();
    for (const osg::ref_ptr<ShapeObject> &s : shapes)
        walkShape(s.get(), outer, outerPlain, w);
}

// One valid shape under its whole placement m (plain when m is the identity).
void walkPlaced(ShapeObject *s, const osg::Matrixd &m, bool plain, ChainWalk &w, WalkedShape *seen)
{
    // One cast per shape, chosen by its type: casts through the virtual base are dear.
    const ShapeType &type = s->getShapeType();
    auto *polyline = type == ShapeType::polylineType ? dynamic_cast<const Polyline *>(s) : nullptr;
    if (polyline) {
        // m already contains the polyline's own matrix, so the children are placed by theirs first
        // and then by m.
        walk(polyline->getShapelines(), m, w);
        return;
    }
    auto *arc = type == ShapeType::arcType ? dynamic_cast<Arc *>(s) : nullptr;
    if (arc) {
        if (seen)
            seen->arc = arc;
        // An arc counts by its chord and the area between chord and arc.
        const osg::Vec3d b = arc->getPointBegin() * m, c = arc->getPointCenter() * m,
                         e = arc->getPointEnd() * m;
        double r = 0.0;
        osg::Vec3d centre;
        // Has to come before the widening of low and high below, since the first point of a walk
        // overwrites both.
        w.to(b);
        // If no circle passes through the three points, the arc counts as its straight chord.
        if (Arc::GetRadiusCenter(b, c, e, r, centre)) {
            const osg::Vec2d u(b.x() - centre.x(), b.y() - centre.y());
            const osg::Vec2d v(e.x() - centre.x(), e.y() - centre.y());
            // atan2 gives the short way round, between -pi and pi, while an arc may take the long
            // way. The side on which the middle point lies tells the direction: a
            // counter-clockwise three-quarter arc comes out as -pi/2 and is corrected to 3 pi/2.
            double sweep = std::atan2(u.x() * v.y() - u.y() * v.x(), u * v);
            const bool cw = detail::crossZ(c - b, e - b) < 0.0;
            if (cw && sweep > 0.0)
                sweep -= 2.0 * osg::PI;
            else if (!cw && sweep < 0.0)
                sweep += 2.0 * osg::PI;
            // Twice the area between chord and arc, signed like the sweep. A counter-clockwise
            // half circle of radius 1 adds pi - sin(pi) = pi, which is twice its area of pi/2.
            w.twice += r * r * (sweep - std::sin(sweep));
            // The arc's reach widens the measure of size.
            w.low.set(std::min(w.low.x(), centre.x() - r), std::min(w.low.y(), centre.y() - r));
            w.high.set(std::max(w.high.x(), centre.x() + r), std::max(w.high.y(), centre.y() + r));
        }
        w.to(e);
        return;
    }
    auto *line = type == ShapeType::lineType || type == ShapeType::rectangleType
        ? dynamic_cast<Line *>(s)
        : nullptr;
    if (line) {
        if (seen && type == ShapeType::lineType)
            seen->line = line;
        // Read in place: a copy of every point array costs more than the sum.
        for (unsigned i = 0; i < line->getSize(); ++i)
            w.to(plain ? line->getPoint(i) : line->getPoint(i) * m);
        return;
    }
    // Reached by the remaining types, such as circles and splines, and by a shape whose class does
    // not match its type.
    osg::ref_ptr<osg::Vec3dArray> pts = s->getPoints();
    if (!pts)
        return;
    for (const osg::Vec3d &p : *pts)
        w.to(plain ? p : p * m);
}

} // namespace

void walkShape(ShapeObject *s, const osg::Matrixd &outer, bool outerPlain, ChainWalk &w,
               WalkedShape *seen)
{
    if (!s || !s->isVaild())
        return;
    // Most shapes carry no placement: spare them the matrix product and its copy.
    const osg::Matrixd &own = s->getMatrix();
    if (own.isIdentity()) {
        walkPlaced(s, outer, outerPlain, w, seen);
    } else if (outerPlain) {
        walkPlaced(s, own, false, w, seen);
    } else {
        // With row vectors the shape's own matrix stands on the left and acts first. The product
        // is tested again because the two can cancel each other.
        const osg::Matrixd both = own * outer;
        walkPlaced(s, both, both.isIdentity(), w, seen);
    }
}

bool chainClockwise(ChainWalk &w, const std::list<osg::ref_ptr<ShapeObject>> &shapes)
{
    // Adds the edge back to the start; a chain that already ends exactly there gains nothing.
    if (w.started)
        w.to(w.first);
    const osg::Vec2d extent = w.high - w.low;
    const double size = std::max(extent.x(), extent.y());
    const bool flat = osg::Vec2d(w.normal.x(), w.normal.y()).length() <= kSame * w.normal.length();
    // The return to the start counts as a corner, so a triangle a b c a has 4. Two half circles
    // have only 3 and go to the point test, which sees the points along the arcs.
    if (w.corners < 4 || !flat || !(std::fabs(w.twice) > 1e-12 * size * size)) {
        // Undecided: the point test gives the failure, with its text.
        osg::ref_ptr<osg::Vec3dArray> points = ShapeObject::GetPoints(shapes);
        return ShapeObject::IsClockwise(points.get());
    }
    return w.twice < 0.0;
}

} // namespace detail

// Every shape starts with the same produce data: copying one ready map is cheaper than
// building it member by member, and the names are literals that the copies share.
const Json::Value &ShapeObject::defaultProduceData()
{
    static const Json::Value data = [] {
        Json::Value v(Json::objectValue);
        v[Json::StaticString("ProduceStyle")] = 0;
        v[Json::StaticString("thickness")] = 0.0;
        v[Json::StaticString("depth")] = 0.0;
        v[Json::StaticString("face")] = -1;
        return v;
    }();
    return data;
}

const osg::Matrixd &ShapeObject::identity()
{
    static const osg::Matrixd matrix;
    return matrix;
}

const std::string &ShapeObject::noID()
{
    static const std::string id;
    return id;
}

ShapeObject::Extras &ShapeObject::extras()
{
    // Creates the block on the first write with an identity matrix, the default produce data and
    // no ID, so setting one of them leaves the other two at their defaults.
    if (!m_extras)
        m_extras.reset(new Extras{osg::Matrixd(), defaultProduceData(), std::string()});
    return *m_extras;
}

ShapeObject::ShapeObject(Shapeline::ShapeType type)
    : m_shapeType(type)
{
}

// The identifier is not copied.
ShapeObject::ShapeObject(const ShapeObject &other)
    : osg::Object()
    , m_shapeType(other.m_shapeType)
    , m_isClosed(other.m_isClosed)
    , m_extras(other.m_extras ? new Extras{other.m_extras->matrix, other.m_extras->produceData,
                                           std::string()}
                              : nullptr)
    , m_beginDepth(other.m_beginDepth)
    , m_endDepth(other.m_endDepth)
{
}

ShapeObject &ShapeObject::operator=(const ShapeObject &other)
{
    // Only the type is taken over; matrix, produce data, ID, depths and parent stay those of the
    // target.
    m_shapeType = other.m_shapeType;
    return *this;
}

ShapeObject::~ShapeObject() = default;

bool ShapeObject::isClockwise() const
{
    // The shape's own matrix is not applied here, unlike in the list version, so a mirrored shape
    // can give a different answer there.
    osg::ref_ptr<osg::Vec3dArray> points = getPoints();
    return IsClockwise(points.get());
}

void ShapeObject::reverse()
{
    // The base has no points to turn; swapping keeps each depth with its end once a derived class
    // has reversed its points.
    swapDepths();
}

void ShapeObject::swapDepths()
{
    std::swap(m_beginDepth, m_endDepth);
}

void ShapeObject::setThickness(double thickness)
{
    extras().produceData["thickness"] = Json::Value(thickness);
}

void ShapeObject::setProduceData(const char *key, Json::Value value)
{
    // A null key is ignored. Writing one key on a fresh shape first brings in the defaults for the
    // others.
    if (key)
        extras().produceData[key] = std::move(value);
}

void ShapeObject::setProduceData(Json::Value data)
{
    // Replaces the whole value, so default members missing from data are gone; readers must cope
    // with that.
    extras().produceData = std::move(data);
}

void ShapeObject::setMatrix(osg::Matrixd matrix)
{
    extras().matrix = matrix;
}

void ShapeObject::setParent(Shapeline::ShapeObject *parent)
{
    // The child does not keep its parent alive. Whoever links shapes to a temporary parent must
    // put the old one back, as ParentKeeper does.
    m_parent = parent;
}

void ShapeObject::setID(std::string id)
{
    // Clearing the ID of a shape without extras would allocate a block just to hold nothing.
    if (m_extras || !id.empty())
        extras().id = std::move(id);
}

void ShapeObject::applyMatrix(bool)
{
    // Only forgets the placement. Moving points by the matrix is left to derived classes, which
    // must do it before the matrix is reset.
    if (m_extras)
        m_extras->matrix.makeIdentity();
}

void ShapeObject::setBeginDepth(double depth)
{
    m_beginDepth = depth;
}

void ShapeObject::setEndDepth(double depth)
{
    m_endDepth = depth;
}

osg::Object *ShapeObject::clone(const osg::CopyOp &) const
{
    // The copy flags are ignored; how deep the copy goes is settled by each class's own clone().
    return clone();
}

const char *ShapeObject::libraryName() const
{
    return "";
}

const char *ShapeObject::className() const
{
    return "ShapeObject";
}

double ShapeObject::getThickness() const
{
    // The JSON float conversion: a stored real passes through single precision.
    const Json::Value &data = getProduceData();
    // The produce data can be replaced by any JSON value, so a value that is not an object, or
    // lacks the key, gives 0.
    const Json::Value *v = data.isObject() ? data.find("thickness", "thickness" + 9)
                                        : nullptr;
    if (!v)
        return 0.0;
    return double(v->asFloat());
}

osg::Matrixd ShapeObject::getWordMatrix(const Shapeline::ShapeObject *ancestor) const
{
    osg::Matrixd m = getMatrix();
    // Stops before the given ancestor, whose matrix is left out; with null, or a shape that is not
    // among the parents, the loop runs to the topmost one.
    for (const ShapeObject *a = m_parent; a && a != ancestor; a = a->m_parent)
        m.preMult(a->getMatrix());
    return m;
}

bool ShapeObject::IsClockwise(osg::Vec3dArray *points)
{
    std::vector<osg::Vec3d> pts;
    if (points) {
        for (const osg::Vec3d &p : *points) {
            // Compared with the last point kept, not the last one read, so a run of tiny steps
            // still yields a point once it has gone far enough.
            if (pts.empty() || !osg::equivalent(pts.back(), p, kDuplicate))
                pts.push_back(p);
        }
        // The thinned list goes back into the caller's array, which may become shorter.
        points->assign(pts.begin(), pts.end());
    }
    if (pts.size() < 3)
        throw std::logic_error("顶点数小于3个");

    osg::Vec2d low(pts.front().x(), pts.front().y()), high = low;
    double twice = 0.0;
    osg::Vec3d normal; // Newell's normal of the ring
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The modulo joins the last point to the first, so an open list is treated as closed. For
        // (0,0), (1,0), (1,1) the terms are 0, 1 and 0: twice an area of 0.5, positive and so
        // counter-clockwise.
        const osg::Vec3d &p = pts[i], &q = pts[(i + 1) % pts.size()];
        twice += p.x() * q.y() - q.x() * p.y();
        normal += osg::Vec3d((p.y() - q.y()) * (p.z() + q.z()), (p.z() - q.z()) * (p.x() + q.x()),
                             (p.x() - q.x()) * (p.y() + q.y()));
        low.set(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high.set(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    // A ring in a plane tilted off XY has no orientation seen from above.
    if (osg::Vec2d(normal.x(), normal.y()).length() > kSame * normal.length())
        throw std::logic_error("无法判断图形顺逆时针方向");
    return orientationOf(twice, high - low);
}

bool ShapeObject::IsClockwise(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    detail::ChainWalk w;
    // Walks the shapes in place with no outer placement; an array of points is built only if the
    // result is undecided.
    detail::walk(shapes, osg::Matrixd(), w);
    return detail::chainClockwise(w, shapes);
}

osg::ref_ptr<osg::Vec3dArray>
ShapeObject::GetPoints(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    return detail::chainPoints(shapes);
}

bool ShapeObject::IsClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes, double)
{
    if (shapes.empty() || !shapes.front() || !shapes.back())
        return false;
    osg::ref_ptr<osg::Vec3dArray> first = shapes.front()->getPoints();
    osg::ref_ptr<osg::Vec3dArray> last = shapes.back()->getPoints();
    if (!first || !last || first->size() < 2 || last->size() < 2)
        return false;
    // Only the outer ends are compared, in either storing order; whether the shapes in between
    // connect is the business of IsLinkAndClose().
    const bool startMeetsEnd = osg::equivalent(first->front(), last->back(), kSame);
    const bool endMeetsStart = osg::equivalent(first->back(), last->front(), kSame);
    // Two shapes that meet at one end only are an open chain, not a loop.
    if (shapes.size() == 2)
        return startMeetsEnd && endMeetsStart;
    return startMeetsEnd || endMeetsStart;
}

bool ShapeObject::IsLinkAndClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes,
                                 double tolerance)
{
    if (shapes.empty())
        return false;
    osg::Vec3d start;
    osg::Vec3d end;
    bool first = true;
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        if (!s)
            return false;
        osg::ref_ptr<osg::Vec3dArray> pts = s->getPoints();
        if (!pts || pts->empty())
            return false;
        const osg::Vec3d f = pts->front();
        const osg::Vec3d l = pts->back();
        if (first) {
            start = f;
            end = l;
            first = false;
        } else if (osg::equivalent(end, f, tolerance)) {
            end = l;
        } else if (osg::equivalent(start, l, tolerance)) {
            start = f;
        } else {
            return false;
        }
    }
    return osg::equivalent(start, end, tolerance);
}

namespace detail {

osg::ref_ptr<osg::Vec3dArray> chainPoints(const std::list<osg::ref_ptr<ShapeObject>> &shapes)
{
    osg::ref_ptr<osg::Vec3dArray> out = new osg::Vec3dArray;
    for (const osg::ref_ptr<ShapeObject> &child : shapes) {
        if (!child || !child->isVaild())
            continue;
        osg::ref_ptr<osg::Vec3dArray> pts = child->getPoints();
        if (!pts)
            continue;
        const osg::Matrixd &m = child->getMatrix();
        auto it = pts->begin();
        if (!out->empty()) {
            // Skips every leading point close to the last one written, not just the first.
            // Repeated points further inside a shape are kept.
            while (it != pts->end() && osg::equivalent(*it * m, out->back(), 0.005))
                ++it;
        }
        for (; it != pts->end(); ++it)
            out->push_back(*it * m);
    }
    return out;
}

} // namespace detail

} // namespace Shapeline
