/*
 * Treats a list of child shapes as one shape by passing operations on to the children. Children
 * are reference counted and know their polyline as parent: addShapeObject() sets that link, and
 * removal and destruction clear it where it still names this polyline.
 */
#include "Polyline.h"

#include "ShapeInternal.h"

namespace Shapeline {

Polyline::Polyline()
    : ShapeObject(ShapeType::polylineType)
{
}

// osg::Object is a virtual base, so this class initialises it itself. clone() relies on the child
// list starting empty, as it adds its own copies.
Polyline::Polyline(const Polyline &other)
    : osg::Object()
    , ShapeObject(other)
{
}

Polyline::Polyline(Polyline &&other)
    : osg::Object()
    , ShapeObject(other)
    , m_children(std::move(other.m_children))
{
    // The source is going away; its children must not keep pointing at it.
    for (osg::ref_ptr<ShapeObject> &child : m_children) {
        // A child shared through assignment may name another polyline as its parent; that link is
        // left alone.
        if (child && child->getParent() == &other)
            child->setParent(this);
    }
    other.m_children.clear();
}

Polyline &Polyline::operator=(const Polyline &other)
{
    ShapeObject::operator=(other);
    m_children = other.m_children;
    return *this;
}

Polyline &Polyline::operator=(Polyline &&other)
{
    ShapeObject::operator=(other);
    m_children.swap(other.m_children);
    return *this;
}

Polyline::~Polyline()
{
    // A child may outlive its polyline; it must not keep pointing at it.
    for (const osg::ref_ptr<ShapeObject> &child : m_children) {
        if (child && child->getParent() == this)
            child->setParent(nullptr);
    }
}

// Both steps are needed: A-B, B-C becomes B-A, C-B once the children turn, and C-B, B-A once the
// list does.
void Polyline::reverse()
{
    swapDepths();
    for (osg::ref_ptr<ShapeObject> &child : m_children) {
        if (child)
            child->reverse();
    }
    m_children.reverse();
}

// An empty polyline counts as valid; a null child makes it invalid.
bool Polyline::isVaild() const
{
    for (const osg::ref_ptr<ShapeObject> &child : m_children) {
        if (!child || !child->isVaild())
            return false;
    }
    return true;
}

Polyline *Polyline::clone() const
{
    Polyline *copy = new Polyline(*this);
    for (const osg::ref_ptr<ShapeObject> &child : m_children) {
        if (child)
            copy->m_children.push_back(child->clone());
    }
    return copy;
}

osg::ref_ptr<osg::Vec3dArray> Polyline::getPoints() const
{
    return detail::chainPoints(m_children);
}

void Polyline::applyMatrix(bool toGeometry)
{
    // Copied before the base class runs, so the children get the matrix held on entry. The child's
    // own matrix is the left factor, which in OSG's row-vector order applies first.
    const osg::Matrixd m = getMatrix();
    for (osg::ref_ptr<ShapeObject> &child : m_children) {
        if (!child)
            continue;
        child->setMatrix(child->getMatrix() * m);
        if (toGeometry)
            child->applyMatrix(true);
    }
    ShapeObject::applyMatrix(toGeometry);
}

Polyline *Polyline::cloneType() const
{
    return new Polyline();
}

void Polyline::addShapeObject(Shapeline::ShapeObject *shape)
{
    if (!shape)
        return;
    shape->setParent(this);
    m_children.push_back(shape);
}

void Polyline::removeShapeObject(Shapeline::ShapeObject *shape)
{
    if (!shape || shape->getParent() != this)
        return;
    // Keeps the shape alive until the end, as the list may hold the last reference.
    osg::ref_ptr<ShapeObject> keep = shape;
    shape->setParent(nullptr);
    m_children.remove_if([shape](const osg::ref_ptr<ShapeObject> &c) { return c.get() == shape; });
}

void Polyline::setShapelines(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes)
{
    // The parameter holds its own references, so a caller may pass this polyline's own list.
    m_children.clear();
    for (const osg::ref_ptr<ShapeObject> &s : shapes)
        addShapeObject(s.get());
}

} // namespace Shapeline
