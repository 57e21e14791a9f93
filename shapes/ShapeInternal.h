#pragma once

// Helpers shared by the shape sources; not part of the library's interface.

#include "ShapeObject.h"

#include <osg/Array>
#include <osg/Matrixd>
#include <osg/ref_ptr>

#include <list>
#include <utility>
#include <stdexcept>

namespace Shapeline {

class Arc;
class Line;

namespace detail {

// The standard library's subscript failure text, thrown explicitly so it is the same everywhere.
[[noreturn]] inline void throwSubscript()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

inline void checkIndex(const osg::Vec3dArray *points, unsigned int i)
{
    if (!points || i >= points->size())
        throwSubscript();
}

// Points of valid shapes in order, each with its own matrix, joints within 0.005 merged.
osg::ref_ptr<osg::Vec3dArray> chainPoints(const std::list<osg::ref_ptr<ShapeObject>> &shapes);

inline osg::ref_ptr<osg::Vec3dArray> copyArray(const osg::Vec3dArray *points)
{
    osg::ref_ptr<osg::Vec3dArray> out = new osg::Vec3dArray;
    if (points)
        out->assign(points->begin(), points->end());
    return out;
}

// Puts back the parents that a temporary linked polyline takes over, so that no shape
// keeps pointing at a polyline that is gone.
class ParentKeeper
{
public:
    template <class Shapes>
    explicit ParentKeeper(const Shapes &shapes)
    {
        for (const auto &s : shapes)
            if (s)
                m_saved.emplace_back(s.get(), s->getParent());
    }
    ~ParentKeeper()
    {
        for (auto &entry : m_saved)
            entry.first->setParent(entry.second);
    }
    ParentKeeper(const ParentKeeper &) = delete;
    ParentKeeper &operator=(const ParentKeeper &) = delete;

private:
    std::list<std::pair<osg::ref_ptr<ShapeObject>, ShapeObject *>> m_saved;
};

inline double crossZ(const osg::Vec3d &a, const osg::Vec3d &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// The signed area along a chain of shapes, walked one shape at a time.
struct ChainWalk
{
    double twice = 0.0;
    osg::Vec3d normal; // Newell's normal, for rings tilted off XY
    std::size_t corners = 0;
    bool started = false;
    osg::Vec3d first, last;
    osg::Vec2d low, high;

    void to(const osg::Vec3d &p);
};

// What the walk found a shape to be, so a caller need not cast it again.
struct WalkedShape
{
    Line *line = nullptr; // a valid line (not a rectangle)
    Arc *arc = nullptr; // a valid arc
};

// Adds one shape, placed by its own matrix and then by outer (plain when outer is the identity).
void walkShape(ShapeObject *shape, const osg::Matrixd &outer, bool outerPlain, ChainWalk &w,
               WalkedShape *seen = nullptr);
// The orientation of the walked chain of shapes; throws as ShapeObject::IsClockwise does.
bool chainClockwise(ChainWalk &w, const std::list<osg::ref_ptr<ShapeObject>> &shapes);

} // namespace detail
} // namespace Shapeline
