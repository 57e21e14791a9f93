/*
 * Joins loose shapes into one chain by growing it at both free ends. Added polylines are flattened
 * first; link() then records the shapes' end points, starts from one shape and keeps attaching
 * whichever touches the front or back, reversing pieces in place. The result goes into a new
 * polyline, which becomes the parent of the linked shapes and is turned to the wanted orientation.
 * The static helpers run this on temporary linkers, to test whether a list links up or to split it
 * into groups.
 */
#include "PolylineLinker.h"

#include "ShapeInternal.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

namespace Shapeline {

namespace {

// A shape whose ends lie 0.005 apart along one axis counts as open, yet another shape starting
// that close to its end still joins it.
const double kClosedShape = 0.001;
const double kTouch = 0.01;

struct Entry
{
    ShapeObject *shape = nullptr;
    bool closed = false;
    // End points as they were before any reversal; link() relies on that when it moves the chain's
    // ends.
    osg::Vec3d first;
    osg::Vec3d last;
    bool taken = false;
};

bool touches(const osg::Vec3d &a, const osg::Vec3d &b)
{
    return osg::equivalent(a, b, kTouch);
}

} // namespace

PolylineLinker::PolylineLinker() = default;

PolylineLinker::PolylineLinker(const PolylineLinker &other)
    : osg::Referenced()
    , m_shapes(other.m_shapes)
    , m_firstLinkShape(other.m_firstLinkShape)
    , m_linked(other.m_linked)
    , m_shapesLinked(other.m_shapesLinked)
    , m_autoClose(other.m_autoClose)
    , m_linkClockwise(other.m_linkClockwise)
{
}

PolylineLinker::PolylineLinker(PolylineLinker &&other)
    : osg::Referenced()
    , m_shapes(std::move(other.m_shapes))
    , m_firstLinkShape(other.m_firstLinkShape)
    , m_linked(other.m_linked)
    , m_shapesLinked(std::move(other.m_shapesLinked))
    , m_autoClose(other.m_autoClose)
    , m_linkClockwise(other.m_linkClockwise)
{
}

PolylineLinker &PolylineLinker::operator=(const PolylineLinker &other)
{
    m_shapes = other.m_shapes;
    m_firstLinkShape = other.m_firstLinkShape;
    m_linked = other.m_linked;
    m_shapesLinked = other.m_shapesLinked;
    m_autoClose = other.m_autoClose;
    m_linkClockwise = other.m_linkClockwise;
    return *this;
}

PolylineLinker &PolylineLinker::operator=(PolylineLinker &&other)
{
    m_shapes = std::move(other.m_shapes);
    m_firstLinkShape = other.m_firstLinkShape;
    m_linked = other.m_linked;
    m_shapesLinked = std::move(other.m_shapesLinked);
    m_autoClose = other.m_autoClose;
    m_linkClockwise = other.m_linkClockwise;
    return *this;
}

PolylineLinker::~PolylineLinker() = default;

void PolylineLinker::setIsLinkClosewise(bool clockwise)
{
    m_linkClockwise = clockwise;
}

void PolylineLinker::setFistLinkShape(Shapeline::ShapeObject *shape)
{
    m_firstLinkShape = shape;
}

void PolylineLinker::addShapeObject(Shapeline::ShapeObject *shape)
{
    if (!shape)
        return;
    // Overloads are chosen by static type, so this cast is what sends a polyline held as a plain
    // shape to the flattening overload. That one calls back here for each child, which reaches any
    // depth.
    if (auto *polyline = dynamic_cast<Polyline *>(shape))
        addShapeObject(polyline);
    else
        m_shapes.push_back(shape);
}

void PolylineLinker::addShapeObject(Shapeline::Polyline *polyline)
{
    if (!polyline)
        return;
    for (const osg::ref_ptr<ShapeObject> &child : polyline->getShapelines())
        addShapeObject(child.get());
}

void PolylineLinker::removeShapeObject(Shapeline::ShapeObject *shape)
{
    auto it = std::find_if(m_shapes.begin(), m_shapes.end(),
                           [shape](const osg::ref_ptr<ShapeObject> &s) { return s.get() == shape; });
    if (it != m_shapes.end())
        m_shapes.erase(it);
}

void PolylineLinker::link()
{
    // Made anew on each call, so getPolyLineLinked() gives an empty polyline, not null, when
    // nothing links.
    m_linked = new Polyline;
    if (m_shapes.empty())
        return;

    // Candidates in the order they were given, so equal choices repeat from run to run.
    std::vector<Entry> entries;
    for (const osg::ref_ptr<ShapeObject> &s : m_shapes) {
        if (!s)
            continue;
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&s](const Entry &e) { return e.shape == s.get(); });
        osg::ref_ptr<osg::Vec3dArray> pts = s->getPoints();
        // Fewer than two points give no ends to join, and a second entry for the same shape could
        // attach it to itself.
        if (seen || !pts || pts->size() < 2)
            continue;
        Entry e;
        e.shape = s.get();
        e.first = pts->front();
        e.last = pts->back();
        e.closed = osg::equivalent(e.first, e.last, kClosedShape);
        entries.push_back(e);
    }
    if (entries.empty())
        return;

    ShapeObject *start = m_firstLinkShape ? m_firstLinkShape : m_shapes.front().get();
    std::deque<osg::ref_ptr<ShapeObject>> chain{start};
    // The chain's free ends: s at the front, e at the back. A closed start has both at its one
    // joint.
    osg::Vec3d s, e;
    for (Entry &entry : entries) {
        if (entry.shape == start) {
            s = entry.first;
            e = entry.closed ? entry.first : entry.last;
            entry.taken = true;
            break;
        }
    }

    for (;;) {
        Entry *taken = nullptr;
        // Closed shapes go first because they leave the chain's end in place, within the
        // tolerance. An open shape would move that end on, and a closed one sitting there could be
        // missed.
        for (Entry &c : entries) {
            if (c.taken || !c.closed)
                continue;
            if (touches(c.first, e)) {
                chain.push_back(c.shape);
                e = c.first;
                taken = &c;
            } else if (touches(c.first, s)) {
                chain.push_front(c.shape);
                s = c.first;
                taken = &c;
            }
            if (taken)
                break;
        }
        if (!taken) {
            // Each case joins the shape's matching end to the chain and moves the free end to its
            // other one. With a chain from (0,0) to (10,0), a shape from (20,0) to (10,0) meets
            // the back with its last point: it is reversed and appended, and e becomes its old
            // first point (20,0).
            for (Entry &o : entries) {
                if (o.taken || o.closed)
                    continue;
                if (touches(o.first, e)) {
                    chain.push_back(o.shape);
                    e = o.last;
                } else if (touches(o.first, s)) {
                    o.shape->reverse();
                    chain.push_front(o.shape);
                    s = o.last;
                } else if (touches(o.last, s)) {
                    chain.push_front(o.shape);
                    s = o.first;
                } else if (touches(o.last, e)) {
                    o.shape->reverse();
                    chain.push_back(o.shape);
                    e = o.first;
                } else {
                    continue;
                }
                taken = &o;
                break;
            }
        }
        if (!taken)
            break;
        taken->taken = true;
    }

    // A single shape is a result only when its ends meet; two or more are kept even if the chain
    // stays open.
    if (chain.size() < 2 && !touches(s, e))
        return;
    m_shapesLinked.assign(chain.begin(), chain.end());
    m_linked->setShapelines(m_shapesLinked);
    try {
        if (m_linked->isClockwise() != m_linkClockwise) {
            m_linked->reverse();
            // Both lists hold the same shapes, which the polyline has just reversed, so here only
            // the order has to follow.
            m_shapesLinked.reverse();
        }
    } catch (...) {
        // An undecidable orientation leaves the chain as linked.
    }
}

bool PolylineLinker::IsLinked(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    if (shapes.empty())
        return true;
    std::list<osg::ref_ptr<ShapeObject>> flat;
    for (const osg::ref_ptr<ShapeObject> &s : shapes)
        flat.splice(flat.end(), breakObjectInSmall(s.get()));
    // link() makes its own polyline the parent, and that polyline's destructor clears the link.
    // Declared before linker, keep is destroyed after that has happened.
    const detail::ParentKeeper keep(flat);
    osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
    for (const osg::ref_ptr<ShapeObject> &s : shapes)
        linker->addShapeObject(s.get());
    linker->link();
    // If the first two of three lines touch and the third touches neither, this compares 2 with 3
    // and gives false; a lone open line compares 0 with 1.
    return linker->getPolyLineLinked()->getShapelines().size() == shapes.size();
}

std::list<osg::ref_ptr<Shapeline::ShapeObject>>
PolylineLinker::breakObjectInSmall(Shapeline::ShapeObject *shape)
{
    std::list<osg::ref_ptr<ShapeObject>> out;
    auto *polyline = dynamic_cast<Polyline *>(shape);
    // A null shape takes this branch too and yields a list with one null entry, so callers have to
    // check for it.
    if (!polyline) {
        out.push_back(shape);
        return out;
    }
    for (const osg::ref_ptr<ShapeObject> &child : polyline->getShapelines())
        out.splice(out.end(), breakObjectInSmall(child.get()));
    return out;
}

std::list<std::list<osg::ref_ptr<Shapeline::ShapeObject>>>
PolylineLinker::LinkSeperateGroup(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes)
{
    std::list<osg::ref_ptr<ShapeObject>> work;
    // A piece may be in work only once: the loop below erases one entry per linked shape, and a
    // leftover would be linked again.
    auto contains = [&work](ShapeObject *s) {
        return std::any_of(work.begin(), work.end(),
                           [s](const osg::ref_ptr<ShapeObject> &w) { return w.get() == s; });
    };
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        for (const osg::ref_ptr<ShapeObject> &piece : breakObjectInSmall(s.get())) {
            if (piece && !contains(piece.get()))
                work.push_back(piece);
        }
    }

    const detail::ParentKeeper keep(work);
    std::list<std::list<osg::ref_ptr<ShapeObject>>> groups;
    while (!work.empty()) {
        const std::size_t before = work.size();
        osg::ref_ptr<PolylineLinker> linker = new PolylineLinker;
        for (const osg::ref_ptr<ShapeObject> &s : work)
            linker->addShapeObject(s.get());
        linker->link();
        const ShapeList chain = linker->getShapesLinked();
        if (!chain.empty()) {
            for (const osg::ref_ptr<ShapeObject> &s : chain) {
                auto it = std::find(work.begin(), work.end(), s);
                if (it != work.end())
                    work.erase(it);
            }
            groups.push_back(chain);
        } else {
            // The front shape is where link() started; it is open and nothing touches it, so it is
            // dropped and appears in no group.
            work.pop_front();
        }
        if (work.size() == before)
            throw std::logic_error("循环次数过多，无法连接图形");
    }
    return groups;
}

} // namespace Shapeline
