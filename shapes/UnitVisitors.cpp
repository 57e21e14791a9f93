/*
 * Adds a second dispatch step for formula-driven units and measures bounding boxes on top of it.
 * The overload of a shape kind tries the matching unit class first; the unit overloads fall back
 * to apply for ShapeObject, then to apply for IShapeUnit, and from there to the base walk into
 * children. ShapeBoundingVisitor hooks the ShapeObject step, where plain shapes and units both
 * arrive, so one override covers them.
 */
#include "UnitVisitors.h"

#include "ArcUnit.h"
#include "CircleUnit.h"
#include "LineUnit.h"
#include "PolylineUnit.h"
#include "RectangleUnit.h"

namespace Shapeline {

ShapeUnitVistor::ShapeUnitVistor() = default;

void ShapeUnitVistor::apply(Shapeline::Rectangle &rectangle)
{
    if (auto *unit = dynamic_cast<RectangleUnit *>(&rectangle))
        apply(*unit);
    else
        apply(static_cast<ShapeObject &>(rectangle));
}

void ShapeUnitVistor::apply(Shapeline::Polyline &polyline)
{
    if (auto *unit = dynamic_cast<PolylineUnit *>(&polyline))
        apply(*unit);
    else
        apply(static_cast<ShapeObject &>(polyline));
}

void ShapeUnitVistor::apply(Shapeline::Circle &circle)
{
    if (auto *unit = dynamic_cast<CircleUnit *>(&circle))
        apply(*unit);
    else
        apply(static_cast<ShapeObject &>(circle));
}

void ShapeUnitVistor::apply(Shapeline::Arc &arc)
{
    if (auto *unit = dynamic_cast<ArcUnit *>(&arc))
        apply(*unit);
    else
        apply(static_cast<ShapeObject &>(arc));
}

void ShapeUnitVistor::apply(Shapeline::Line &line)
{
    if (auto *unit = dynamic_cast<LineUnit *>(&line))
        apply(*unit);
    else
        apply(static_cast<ShapeObject &>(line));
}

void ShapeUnitVistor::apply(Shapeline::ShapeObject &shape)
{
    if (auto *unit = dynamic_cast<IShapeUnit *>(&shape))
        apply(*unit);
    else
        ShapeObjectVisitor::apply(shape);
}

void ShapeUnitVistor::apply(Shapeline::RectangleUnit &unit)
{
    apply(static_cast<ShapeObject &>(unit));
}

void ShapeUnitVistor::apply(Shapeline::PolylineUnit &unit)
{
    apply(static_cast<ShapeObject &>(unit));
}

void ShapeUnitVistor::apply(Shapeline::CircleUnit &unit)
{
    apply(static_cast<ShapeObject &>(unit));
}

void ShapeUnitVistor::apply(Shapeline::ArcUnit &unit)
{
    apply(static_cast<ShapeObject &>(unit));
}

void ShapeUnitVistor::apply(Shapeline::LineUnit &unit)
{
    apply(static_cast<ShapeObject &>(unit));
}

void ShapeUnitVistor::apply(Shapeline::IShapeUnit &unit)
{
    // The qualified call goes straight to the base walk; an unqualified one would land in the
    // ShapeObject overload, find the unit again and never end.
    if (ShapeObject *shape = unit.asShapeObject())
        ShapeObjectVisitor::apply(*shape);
}

void ShapeUnitVistor::visit(Shapeline::IShapeUnit &unit)
{
    if (ShapeObject *shape = unit.asShapeObject())
        tryApply(*shape);
}

void ShapeUnitVistor::visit(std::list<Shapeline::IShapeUnit *> &units)
{
    for (IShapeUnit *unit : units) {
        if (unit)
            visit(*unit);
    }
}

ShapeBoundingVisitor::ShapeBoundingVisitor()
    : m_ownStack(1, osg::Matrixd::identity())
{
}

void ShapeBoundingVisitor::apply(Shapeline::ShapeObject &shape)
{
    const bool isPolyline = dynamic_cast<Polyline *>(&shape) != nullptr;
    // The polyline's matrix stands on the left, so it acts before the outer ones: inside a parent
    // moved by (0, 5, 0), a polyline moved by (10, 0, 0) puts its point (1, 1, 0) at (11, 6, 0).
    if (isPolyline)
        m_ownStack.push_back(shape.getMatrix() * m_ownStack.back());
    const osg::Matrixd top = m_ownStack.back();
    osg::ref_ptr<osg::Vec3dArray> points = shape.getPoints();
    if (points) {
        for (const osg::Vec3d &p : *points)
            m_box.expandBy(osg::Vec3f(p * top));
    }
    // The points were added above, so UnitBoundingVisitor, whose IShapeUnit overload is empty,
    // still measures a unit but skips its children.
    if (auto *unit = dynamic_cast<IShapeUnit *>(&shape))
        apply(*unit);
    else
        ShapeObjectVisitor::apply(shape);
    // Popped after the children were walked, since they are measured with this matrix.
    if (isPolyline)
        m_ownStack.pop_back();
}

void ShapeBoundingVisitor::reset()
{
    // Successive visits keep growing the same box until it is emptied here.
    m_box.init();
}

UnitBoundingVisitor::UnitBoundingVisitor() = default;

void UnitBoundingVisitor::apply(Shapeline::IShapeUnit &)
{
}

} // namespace Shapeline
