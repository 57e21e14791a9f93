#pragma once

#include "ShapeObject.h"

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

namespace Shapeline {

class Arc;
class Circle;
class Line;
class Polyline;
class Rectangle;

// Offsets an outline of lines and arcs: positive distances grow it, negative shrink it.
// The shapes handed in are changed in place.
class VELMOR_SHAPES_EXPORT ShapeObjectExpand
{
public:
    using ShapeList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;
    using CloneCallback = std::function<void(Shapeline::ShapeObjectExpand *,
                                             Shapeline::ShapeObject *, Shapeline::ShapeObject *)>;

    ShapeObjectExpand();
    ShapeObjectExpand(const ShapeObjectExpand &) = default;
    ShapeObjectExpand &operator=(const ShapeObjectExpand &) = default;
    virtual ~ShapeObjectExpand();

    virtual void setObjs(Shapeline::Polyline *polyline);
    virtual void setObjs(Shapeline::Polyline *polyline, double offset);
    virtual void setObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes);
    virtual void setObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes, double offset);
    virtual void setOffset(double offset);
    virtual void setOffset(Shapeline::ShapeObject *shape, double offset);

    void addShapeObject(Shapeline::ShapeObject *shape, double offset);
    const ShapeList &getObjs() const { return m_objs; }

    std::list<std::list<osg::ref_ptr<Shapeline::ShapeObject>>> expandMuti();
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> expand();
    // A new polyline that the caller takes over (reference count 0).
    Shapeline::Polyline *expandPolyline();
    std::list<osg::ref_ptr<Shapeline::Polyline>> expandPolylineMuti();
    bool isZeroOffset() const;

    static void Expand(Shapeline::Line *line, double offset);
    static void Expand(Shapeline::Arc *arc, double offset);
    static void Expand(Shapeline::Circle *circle, double offset);
    static void Expand(Shapeline::Rectangle *rectangle, double offset);

    static osg::Vec3d Intersection(Shapeline::Line *a, Shapeline::Line *b, bool *ok);
    static osg::Vec3d Intersection(Shapeline::Arc *arc, Shapeline::Line *line, osg::Vec3f hint,
                                   bool *ok);
    static osg::Vec3d Intersection(Shapeline::Arc *a, Shapeline::Arc *b, bool *ok);
    static osg::Vec3d Intersection(osg::Vec3d a, osg::Vec3d b, osg::Vec3d c, osg::Vec3d d,
                                   bool *ok);
    static osg::Vec3d Intersection(osg::Vec3d c1, double r1, osg::Vec3d c2, double r2,
                                   osg::Vec3d &first, osg::Vec3d &second, bool *ok);
    static osg::Vec3d Intersection(osg::Vec3d p0, osg::Vec3d p1, osg::Vec3d centre, double r,
                                   osg::Vec3d &first, osg::Vec3d &second, bool *ok);
    static osg::Vec3d Intersection(osg::Vec3d p1, osg::Vec3d corner, osg::Vec3d p2, double d1,
                                   double d2);
    static std::vector<osg::Vec3d> Intersection(std::vector<osg::Vec3d> points, double d);
    static bool Intersection(Shapeline::ShapeObject *s1, Shapeline::ShapeObject *s2,
                             osg::Vec3d &point);

    static bool isPointInShape(const osg::Vec3d &p, const osg::Vec3d &a, const osg::Vec3d &b);
    static bool isPointInShape(const osg::Vec3d &p, const Shapeline::Line *line);
    static bool isPointInShape(const osg::Vec3d &p, const Shapeline::Arc *arc);
    static bool isPointInShape(const osg::Vec3d &p, const Shapeline::ShapeObject *shape);

protected:
    bool isClockwise() const;
    void expandObjs(ShapeList &shapes);
    ShapeList stretchLink(ShapeList &shapes);
    ShapeList removeInVaildObj(const ShapeList &shapes);
    std::list<ShapeList> separateShape(ShapeList shapes);

    // Told about every shape copied while loops are separated.
    CloneCallback m_cloneCallback;

private:
    ShapeList::iterator splitTurnedRectangle(ShapeList::iterator it);
    double offsetOf(Shapeline::ShapeObject *shape) const;

    ShapeList m_objs;
    // The distance of each shape: a flat table sorted on first lookup, as outlines run to
    // many thousand shapes and a map node per shape costs more than its offset.
    class Offsets
    {
    public:
        void set(Shapeline::ShapeObject *shape, double offset);
        const double *find(Shapeline::ShapeObject *shape) const;
        void erase(Shapeline::ShapeObject *shape);
        void clear()
        {
            m_entries.clear();
            m_sorted = true;
            m_uniform = true;
        }
        void reserve(std::size_t count) { m_entries.reserve(count); }
        void shrink() { m_entries.shrink_to_fit(); }
        bool allWithin(double tolerance) const;
        // The one distance every shape has, when all have the same.
        const double *uniform() const;

    private:
        void sort() const;
        mutable std::vector<std::pair<Shapeline::ShapeObject *, double>> m_entries;
        mutable bool m_sorted = true;
        bool m_uniform = true;
    };
    Offsets m_offsets;
    // The orientation taken once per offset, before any shape moves.
    std::optional<bool> m_clockwise;
};

} // namespace Shapeline
