/*
 * Turns source shapes into the polylines a knife follows, with cutting depths and optional oblique
 * moves at corners. The base path holds the settings and the depth and corner steps;
 * ShapeKnifePath supplies the geometry, either back-and-forth rows over a bounding box or offset
 * outlines. Its build() starts from an empty result and reads the settings as they are at that
 * moment, so a changed setting takes effect at the next build(). Change calls from source units
 * can trigger that rebuild.
 */
#include "KnifePath.h"

#include "Line.h"
#include "PolylineLinker.h"
#include "Rectangle.h"
#include "ShapeObjectExpand.h"
#include "ShapeUnit.h"
#include "UnitVisitors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Shapeline {

UnitSetDepthVisitor::UnitSetDepthVisitor(double beginDepth, double endDepth)
    : m_endDepth(endDepth)
    , m_beginDepth(beginDepth)
{
}

void UnitSetDepthVisitor::setBeginDepth(double depth)
{
    m_beginDepth = depth;
}

void UnitSetDepthVisitor::setEndDepth(double depth)
{
    m_endDepth = depth;
}

// Sets the shape's own depths and then descends, so nested shapes receive the same pair.
void UnitSetDepthVisitor::apply(Shapeline::ShapeObject &shape)
{
    shape.setBeginDepth(m_beginDepth);
    shape.setEndDepth(m_endDepth);
    traverse(shape);
}

} // namespace Shapeline

namespace felsig {

using Shapeline::Line;
using Shapeline::Polyline;
using Shapeline::ShapeObject;

namespace {

// Rows closer than this would take forever to clear a panel.
const double kMinRowSpacing = 0.01;

// Goes through a Line because a polyline is filled with shapes, not points; separate() supplies
// the pieces.
osg::ref_ptr<Polyline> separatedPolyline(const std::vector<osg::Vec3d> &points)
{
    osg::ref_ptr<Line> line = new Line;
    line->setPoints(points);
    osg::ref_ptr<Polyline> polyline = new Polyline;
    for (const osg::ref_ptr<Line> &piece : line->separate())
        polyline->addShapeObject(piece.get());
    return polyline;
}

} // namespace

KnifePath::KnifePath() = default;

KnifePath::~KnifePath() = default;

void KnifePath::setKnifeInfo(felsig::knife info)
{
    m_knife = std::move(info);
}

void KnifePath::setKmovingType(felsig::KMovingType type)
{
    m_movingType = type;
}

void KnifePath::setID(std::string id)
{
    m_id = std::move(id);
}

// For outlines, a magnitude up to 1e-6 counts as no offset. In panel mode a positive value widens
// the cleared area on each side.
void KnifePath::setMovingValue(float value)
{
    m_movingValue = value;
}

void KnifePath::setBeginCutDepth(float depth)
{
    m_beginCutDepth = depth;
}

void KnifePath::setEndCutDepth(float depth)
{
    m_endCutDepth = depth;
}

void KnifePath::setName(std::string name)
{
    m_name = std::move(name);
}

void KnifePath::setCutFace(felsig::Face face)
{
    m_cutFace = face;
}

// Master switch: the line-arc and arc-arc flags have no effect while this one is off.
void KnifePath::setIsOblique(bool oblique)
{
    m_isOblique = oblique;
}

void KnifePath::setIsObliqueLineArc(bool oblique)
{
    m_isObliqueLineArc = oblique;
}

void KnifePath::setIsObliqueArcArc(bool oblique)
{
    m_isObliqueArcArc = oblique;
}

float KnifePath::getReadOffset() const
{
    return m_movingValue;
}

float KnifePath::getKMovingLineOffset() const
{
    return 0.f;
}

// Gives half the cutting width at the working depth. With angle 90, height 10, begin depth 3 and
// diameter 4, t is 1 and c is 3, so a cone yields 3 + 2 = 5, a custom knife 3, and the remaining
// types 2.
float KnifePath::getDimByKnifeDepth() const
{
    const float t = std::tan(m_knife.angle * 0.5f * 3.1415927f / 180.f);
    const float c = std::min(m_knife.height, m_beginCutDepth);
    switch (m_knife.cutType._to_integral()) {
    case KnifeType::custom:
        return t * c;
    case KnifeType::cone:
        return t * c + m_knife.diameter * 0.5f;
    default:
        return m_knife.diameter * 0.5f;
    }
}

bool KnifePath::isCreateOblique(const Shapeline::ShapeType &a, const Shapeline::ShapeType &b) const
{
    // Adding the two values makes the order of the pair irrelevant: 1 with 2 and 2 with 1 both
    // give 3. Sums outside 2 to 4 get no oblique move.
    switch (a._to_integral() + b._to_integral()) {
    case 2:
        return m_isOblique;
    case 3:
        return m_isOblique && m_isObliqueLineArc;
    case 4:
        return m_isOblique && m_isObliqueArcArc;
    default:
        return false;
    }
}

void KnifePath::setShapeDepth()
{
    Shapeline::UnitSetDepthVisitor depth(m_beginCutDepth, m_endCutDepth);
    for (const osg::ref_ptr<Polyline> &p : m_shapeObjs) {
        if (p)
            depth.visit(*p);
    }
}

void KnifePath::makeOblique(std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    if (shapes.size() < 2)
        return;
    const float w = getDimByKnifeDepth();
    if (w < 0.01f)
        return;
    // The iterators are collected up front so that inserted lines are not treated as corners
    // themselves; std::list insertion leaves them valid.
    std::vector<std::list<osg::ref_ptr<ShapeObject>>::iterator> original;
    for (auto it = shapes.begin(); it != shapes.end(); ++it)
        original.push_back(it);
    for (std::size_t i = 0; i < original.size(); ++i) {
        ShapeObject *cur = original[i]->get();
        // The modulo pairs the last shape with the first, which covers the seam of a closed
        // outline.
        ShapeObject *next = original[(i + 1) % original.size()]->get();
        if (!cur || !next || !isCreateOblique(cur->getShapeType(), next->getShapeType()))
            continue;
        osg::ref_ptr<osg::Vec3dArray> p = cur->getPoints();
        osg::ref_ptr<osg::Vec3dArray> n = next->getPoints();
        // Only shapes that really meet, within 0.01 per axis, form a corner; this also drops the
        // wrapped pair of an open path.
        if (p->size() < 2 || n->size() < 2 || !osg::equivalent(p->back(), n->front(), 0.01))
            continue;
        osg::Vec3d t = p->back() - (*p)[p->size() - 2];
        t.normalize();
        osg::Vec3d u = (*n)[1] - (*n)[0];
        u.normalize();
        // With w = 5, arriving along (1, 0) and leaving along (0, 1) gives (5, 5). Opposite
        // directions cancel to zero, and the length check then skips the corner.
        const osg::Vec3d v = t * double(w) + u * double(w);
        if (v.length() <= 0.01)
            continue;
        const osg::Vec3d corner = p->back();
        osg::ref_ptr<Line> out = new Line(corner, corner + v);
        out->setBeginDepth(getBeginCutDepth());
        out->setEndDepth(0.0);
        // The reversed copy returns to the corner, so the path is continuous again where the next
        // shape begins.
        osg::ref_ptr<Line> back = out->clone();
        back->reverse();
        // The final order is current shape, out, back, next shape; for the last shape both lines
        // land at the end of the list.
        auto at = std::next(original[i]);
        at = shapes.insert(at, out.get());
        shapes.insert(std::next(at), back.get());
    }
}

void KnifePath::makeOblique(Shapeline::Polyline &polyline)
{
    // The polyline's own list is passed by reference, so the lines are inserted in place.
    makeOblique(polyline.getShapelines());
}

// The listener captures this, so it belongs to one object and must be unregistered before that
// object goes away. It rebuilds only when the changed unit is the first source shape.
ShapeKnifePath::ShapeKnifePath()
    : m_listener([this](Shapeline::IShapeUnit *unit) {
        if (unit && unit->asShapeObject() == getDependObj())
            build();
    })
{
}

// Delegating to the default constructor gives the copy a listener bound to itself. The source
// shapes are shared, but the copy is not registered with them.
ShapeKnifePath::ShapeKnifePath(const ShapeKnifePath &other)
    : ShapeKnifePath()
{
    KnifePath::operator=(other);
    m_dependObjs = other.m_dependObjs;
}

ShapeKnifePath &ShapeKnifePath::operator=(const ShapeKnifePath &other)
{
    // Without this check, self-assignment would drop the object's own registrations.
    if (this == &other)
        return *this;
    eraseListener();
    KnifePath::operator=(other);
    m_dependObjs = other.m_dependObjs;
    return *this;
}

ShapeKnifePath::~ShapeKnifePath()
{
    eraseListener();
}

void ShapeKnifePath::setDependObj(Shapeline::ShapeObject *shape)
{
    // Setting the same single shape again keeps the existing registration.
    if (m_dependObjs.size() == 1 && m_dependObjs.front().get() == shape)
        return;
    setDependObjs({shape});
}

void ShapeKnifePath::setDependObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes)
{
    // Unregistering comes first, while m_dependObjs still holds the old units. No build happens
    // here; the caller has to start it.
    eraseListener();
    m_dependObjs = std::move(shapes);
    setupListener();
}

Shapeline::ShapeObject *ShapeKnifePath::getDependObj() const
{
    return m_dependObjs.empty() ? nullptr : m_dependObjs.front().get();
}

void ShapeKnifePath::setupListener()
{
    for (const osg::ref_ptr<ShapeObject> &s : m_dependObjs) {
        // Plain shapes and null entries fail the cast and are skipped, so only units can report
        // changes.
        if (auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(s.get()))
            m_registrations.emplace_back(unit, unit->addOnChangeCall(m_listener));
    }
}

void ShapeKnifePath::eraseListener()
{
    for (const auto &reg : m_registrations)
        reg.first->removeOnChangeCall(reg.second);
    // Clearing makes a second call harmless, for instance from the destructor after a
    // reassignment.
    m_registrations.clear();
}

void ShapeKnifePath::build()
{
    m_shapeObjs.clear();
    if (getKmovingType() == KMovingType::panel) {
        buildFaceShape();
    } else {
        std::list<osg::ref_ptr<Polyline>> outlines;
        ShapeList loose;
        for (const osg::ref_ptr<ShapeObject> &s : m_dependObjs) {
            if (!s)
                continue;
            // Polylines and rectangles each form an outline of their own; the remaining shapes are
            // gathered and grouped later by how they connect.
            if (auto *polyline = dynamic_cast<Polyline *>(s.get())) {
                outlines.push_back(polyline);
            } else if (auto *rectangle = dynamic_cast<Shapeline::Rectangle *>(s.get())) {
                osg::ref_ptr<Polyline> sides = new Polyline;
                for (const osg::ref_ptr<Line> &side : rectangle->separate())
                    sides->addShapeObject(side.get());
                // The sides come without the rectangle's placement; the outline carries it.
                sides->setMatrix(rectangle->getMatrix());
                outlines.push_back(sides);
            } else {
                loose.push_back(s);
            }
        }
        const float e = getMovingValue();
        const bool zero = std::fabs(e) <= 1e-6f;

        for (const osg::ref_ptr<Polyline> &outline : outlines) {
            // Works on a copy, because applying the matrix rewrites geometry and the source shape
            // must stay as it is.
            osg::ref_ptr<Polyline> copy = outline->clone();
            // A polyline unit's copy starts unplaced; the path follows the placed outline.
            copy->setMatrix(outline->getMatrix());
            copy->applyMatrix(true);
            Shapeline::ShapeObjectExpand engine;
            // Declared outside the branch so that the linker lives until the engine has produced
            // its polylines.
            osg::ref_ptr<Shapeline::PolylineLinker> linker;
            // Only the case of no offset and unlinked pieces bypasses the linker; any real offset
            // needs a joined outline first.
            if (zero && !Shapeline::PolylineLinker::IsLinked(copy->getShapelines())) {
                engine.setObjs(copy->getShapelines(), 0.0);
            } else {
                linker = new Shapeline::PolylineLinker;
                linker->setIsLinkClosewise(true);
                for (const osg::ref_ptr<ShapeObject> &child : copy->getShapelines())
                    linker->addShapeObject(child.get());
                linker->link();
                engine.setObjs(linker->getPolyLineLinked()->getShapelines(), e);
            }
            for (const osg::ref_ptr<Polyline> &p : engine.expandPolylineMuti()) {
                p->setID(getID());
                m_shapeObjs.push_back(p);
            }
        }

        if (!loose.empty()) {
            ShapeList copies;
            for (const osg::ref_ptr<ShapeObject> &s : loose) {
                osg::ref_ptr<ShapeObject> copy = s->clone();
                // Placement goes into the geometry before grouping, so that end points are
                // compared in common coordinates.
                copy->applyMatrix(true);
                copies.push_back(copy);
            }
            for (const ShapeList &group : Shapeline::PolylineLinker::LinkSeperateGroup(copies)) {
                if (ShapeObject::IsClose(group, 0.0010000000474974513)) {
                    Shapeline::ShapeObjectExpand engine;
                    for (const osg::ref_ptr<ShapeObject> &s : group)
                        engine.addShapeObject(s.get(), e);
                    for (const osg::ref_ptr<Polyline> &p : engine.expandPolylineMuti())
                        m_shapeObjs.push_back(p);
                } else if (!zero) {
                    // An open group has no closed outline to offset. The exception leaves the
                    // paths finished so far in m_shapeObjs, before depths are set.
                    throw std::logic_error("不连续图形不能有偏移");
                } else {
                    osg::ref_ptr<Polyline> open = new Polyline;
                    open->setShapelines(group);
                    m_shapeObjs.push_back(open);
                }
            }
        }

        // Must precede makeOblique: the visitor writes one depth pair to every shape and would
        // overwrite the zero end depth of the oblique lines.
        setShapeDepth();
        if (getIsOblique()) {
            for (const osg::ref_ptr<Polyline> &p : m_shapeObjs)
                makeOblique(*p);
        }
    }
    // Covers the paths from loose shapes and panel rows, which have no id yet.
    for (const osg::ref_ptr<Polyline> &p : m_shapeObjs)
        p->setID(getID());
}

void ShapeKnifePath::buildFaceShape()
{
    Shapeline::ShapeBoundingVisitor bounds;
    for (const osg::ref_ptr<ShapeObject> &s : m_dependObjs) {
        if (s)
            bounds.visit(*s);
    }
    const osg::BoundingBoxImpl<osg::Vec3f> &box = bounds.getBoundingBox();
    // With no bounds there is nothing to clear, and the result stays empty.
    if (!box.valid())
        return;
    const float h = getDimByKnifeDepth();
    const float m = getMovingValue();
    // Insets the box by h/2 on each side and moves it outward by m. For 0 to 100 with h = 5, m = 0
    // gives 2.5 to 97.5 and m = 1 gives 1.5 to 98.5.
    const float x0 = box._min.x() + h / 2.f - m;
    const float x1 = x0 + (box._max.x() - box._min.x()) - h + 2.f * m;
    const float y0 = box._min.y() + h / 2.f - m;
    const float y1 = y0 + (box._max.y() - box._min.y()) - h + 2.f * m;
    // For h = 5 the rows lie 9.8 apart, slightly less than the full width of 10, so neighbours
    // overlap. The lower limit keeps the loop advancing when h is 0.1.
    const double spacing = std::max(kMinRowSpacing, 2.0 * std::fabs(double(h) - 0.1));

    std::vector<osg::Vec3d> rows;
    // Starting one step below puts the first row exactly on y0.
    double previous = double(y0) - spacing;
    bool forward = true;
    while (previous < double(y1)) {
        // Clamping puts the last row on y1 and ends the loop. From 2.5 to 97.5 at 9.8 the rows run
        // 2.5, 12.3 and so on to 90.7, then 97.5.
        const double y = std::min(double(y1), previous + spacing);
        const osg::Vec3d left(x0, y, 0.0), right(x1, y, 0.0);
        // Alternating the direction starts each row on the side where the previous one ended,
        // which keeps the connecting moves short.
        rows.push_back(forward ? left : right);
        rows.push_back(forward ? right : left);
        forward = !forward;
        previous = y;
    }
    m_shapeObjs.push_back(separatedPolyline(rows));
    // The first corner is repeated at the end so that the border pass closes.
    m_shapeObjs.push_back(separatedPolyline({osg::Vec3d(x0, y0, box._min.z()),
                                             osg::Vec3d(x1, y0, 0.0), osg::Vec3d(x1, y1, 0.0),
                                             osg::Vec3d(x0, y1, 0.0),
                                             osg::Vec3d(x0, y0, box._min.z())}));
    setShapeDepth();
}

DependKnifePath::DependKnifePath() = default;

void DependKnifePath::build()
{
}

// Only records the path; it neither builds nor registers for changes.
void DependKnifePath::setDependPath(felsig::KnifePath *path)
{
    m_dependPath = path;
}

} // namespace felsig
