#pragma once

#include "ShapeObjectVisitor.h"

#include <osg/BoundingBox>
#include <osg/Vec3f>

namespace Shapeline {

class ArcUnit;
class CircleUnit;
class IShapeUnit;
class LineUnit;
class PolylineUnit;
class RectangleUnit;

// Routes every unit to the apply of its unit kind; plain shapes go the base way.
class VELMOR_SHAPES_EXPORT ShapeUnitVistor : public ShapeObjectVisitor
{
public:
    ShapeUnitVistor();

    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Polyline &polyline) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;
    void apply(Shapeline::ShapeObject &shape) override;
    virtual void apply(Shapeline::RectangleUnit &unit);
    virtual void apply(Shapeline::PolylineUnit &unit);
    virtual void apply(Shapeline::CircleUnit &unit);
    virtual void apply(Shapeline::ArcUnit &unit);
    virtual void apply(Shapeline::LineUnit &unit);
    virtual void apply(Shapeline::IShapeUnit &unit);

    using ShapeObjectVisitor::visit;
    void visit(Shapeline::IShapeUnit &unit);
    void visit(std::list<Shapeline::IShapeUnit *> &units);
};

// Accumulates the single-precision bounding box of the visited shapes.
class VELMOR_SHAPES_EXPORT ShapeBoundingVisitor : public ShapeUnitVistor
{
public:
    ShapeBoundingVisitor();

    using ShapeUnitVistor::apply;
    void apply(Shapeline::ShapeObject &shape) override;

    void reset();
    const osg::BoundingBoxImpl<osg::Vec3f> &getBoundingBox() const { return m_box; }

private:
    osg::BoundingBoxImpl<osg::Vec3f> m_box;
    std::deque<osg::Matrixd> m_ownStack;
};

// Measures a unit by its own points without walking into it.
class VELMOR_SHAPES_EXPORT UnitBoundingVisitor : public ShapeBoundingVisitor
{
public:
    UnitBoundingVisitor();
    UnitBoundingVisitor(const UnitBoundingVisitor &) = default;
    UnitBoundingVisitor(UnitBoundingVisitor &&) = default;
    UnitBoundingVisitor &operator=(UnitBoundingVisitor &&) = default;

    using ShapeBoundingVisitor::apply;
    void apply(Shapeline::IShapeUnit &unit) override;
};

} // namespace Shapeline
