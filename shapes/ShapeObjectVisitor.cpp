/*
 * Walks shapes by kind and changes their coordinates in place. A visit call enters tryApply, which
 * picks the apply overload for the reported kind; the base overloads funnel into apply for
 * ShapeObject, and that calls traverse, which sends a polyline's children back through tryApply,
 * so nested polylines are reached too. The transform visitor multiplies points by one matrix and
 * the offset visitor adds one vector. Both handle splines in their ShapeObject overload, since
 * splines have no overload of their own.
 */
#include "ShapeObjectVisitor.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "Spline.h"

namespace Shapeline {

namespace {

// Bakes a transform into a spline's control points through its own matrix slot.
void transformSpline(ShapeObject &shape, const osg::Matrixd &m)
{
    if (shape.getShapeType() != ShapeType::splineType || !dynamic_cast<Spline *>(&shape))
        return;
    // A copy, because setMatrix replaces the value next. Spline::applyMatrix multiplies the
    // control points by whatever getMatrix returns, so m is lent to the shape for that call and
    // the shape's own matrix is put back last.
    const osg::Matrixd own = shape.getMatrix();
    shape.setMatrix(m);
    shape.applyMatrix(true);
    shape.setMatrix(own);
}

} // namespace

ShapeObjectVisitor::ShapeObjectVisitor()
    : m_matrixStack(1, osg::Matrixd::identity())
{
}

void ShapeObjectVisitor::apply(Shapeline::Rectangle &rectangle)
{
    // The cast selects the ShapeObject overload; a plain apply(rectangle) would call this method
    // again without end. That overload is virtual, so a derived visitor's version runs.
    apply(static_cast<ShapeObject &>(rectangle));
}

void ShapeObjectVisitor::apply(Shapeline::Polyline &polyline)
{
    apply(static_cast<ShapeObject &>(polyline));
}

void ShapeObjectVisitor::apply(Shapeline::Circle &circle)
{
    apply(static_cast<ShapeObject &>(circle));
}

void ShapeObjectVisitor::apply(Shapeline::Arc &arc)
{
    apply(static_cast<ShapeObject &>(arc));
}

void ShapeObjectVisitor::apply(Shapeline::Line &line)
{
    apply(static_cast<ShapeObject &>(line));
}

void ShapeObjectVisitor::apply(Shapeline::ShapeObject &shape)
{
    traverse(shape);
}

void ShapeObjectVisitor::visit(Shapeline::ShapeObject &shape)
{
    tryApply(shape);
}

// Null entries are skipped. A shape listed twice is visited twice, so an offset of (1, 0, 0) would
// move a line by 2 in x.
void ShapeObjectVisitor::visit(std::list<Shapeline::ShapeObject *> &shapes)
{
    for (ShapeObject *s : shapes) {
        if (s)
            tryApply(*s);
    }
}

// The kind selects the case and dynamic_cast confirms the class. A shape whose kind and class
// disagree is skipped without an error, as is an unlisted kind.
void ShapeObjectVisitor::tryApply(Shapeline::ShapeObject &shape)
{
    switch (shape.getShapeType()._to_integral()) {
    case ShapeType::lineType:
        if (auto *s = dynamic_cast<Line *>(&shape))
            apply(*s);
        break;
    case ShapeType::arcType:
        if (auto *s = dynamic_cast<Arc *>(&shape))
            apply(*s);
        break;
    case ShapeType::polylineType:
        if (auto *s = dynamic_cast<Polyline *>(&shape))
            apply(*s);
        break;
    case ShapeType::circleType:
        if (auto *s = dynamic_cast<Circle *>(&shape))
            apply(*s);
        break;
    case ShapeType::rectangleType:
        if (auto *s = dynamic_cast<Rectangle *>(&shape))
            apply(*s);
        break;
    case ShapeType::splineType:
        if (dynamic_cast<Spline *>(&shape))
            apply(shape);
        break;
    default:
        break;
    }
}

void ShapeObjectVisitor::traverse(Shapeline::ShapeObject &shape)
{
    if (shape.getShapeType() != ShapeType::polylineType)
        return;
    auto *polyline = dynamic_cast<Polyline *>(&shape);
    if (!polyline)
        return;
    // A copy: a visitor may change the child list while walking it.
    const std::list<osg::ref_ptr<ShapeObject>> children = polyline->getShapelines();
    // The list holds counted references, so a child removed during the walk stays alive until the
    // loop ends; one added meanwhile is not visited.
    for (const osg::ref_ptr<ShapeObject> &child : children) {
        if (child)
            tryApply(*child);
    }
}

ShapeObjectTransfrom::ShapeObjectTransfrom() = default;

ShapeObjectTransfrom::ShapeObjectTransfrom(osg::Matrixd transform)
    : m_transform(transform)
{
}

void ShapeObjectTransfrom::setTransfromM(osg::Matrixd transform)
{
    m_transform = transform;
}

void ShapeObjectTransfrom::apply(Shapeline::Line &line)
{
    const unsigned int n = static_cast<unsigned int>(line.getPoints()->size());
    // OSG treats points as row vectors, so the point stands to the left of the matrix.
    for (unsigned int i = 0; i < n; ++i)
        line.setPoint(i, line.getPoint(i) * m_transform);
    apply(static_cast<ShapeObject &>(line));
}

void ShapeObjectTransfrom::apply(Shapeline::Arc &arc)
{
    arc.setData(arc.getPointBegin() * m_transform, arc.getPointCenter() * m_transform,
                arc.getPointEnd() * m_transform);
    apply(static_cast<ShapeObject &>(arc));
}

void ShapeObjectTransfrom::apply(Shapeline::Circle &circle)
{
    osg::Vec3d p1, p2, p3;
    circle.getData(p1, p2, p3);
    circle.setData(p1 * m_transform, p2 * m_transform, p3 * m_transform);
    apply(static_cast<ShapeObject &>(circle));
}

void ShapeObjectTransfrom::apply(Shapeline::Rectangle &rectangle)
{
    osg::Vec3d p0, p1, p2, p3;
    rectangle.getData(p0, p1, p2, p3);
    rectangle.setData(p0 * m_transform, p1 * m_transform, p2 * m_transform, p3 * m_transform);
    apply(static_cast<ShapeObject &>(rectangle));
}

void ShapeObjectTransfrom::apply(Shapeline::ShapeObject &shape)
{
    // Has no effect on other kinds. Children of a polyline each get the same m_transform, without
    // the polyline's own matrix mixed in.
    transformSpline(shape, m_transform);
    ShapeObjectVisitor::apply(shape);
}

ShapeOffsetVisitor::ShapeOffsetVisitor() = default;

ShapeOffsetVisitor::ShapeOffsetVisitor(float x, float y)
    : m_offset(x, y, 0.0)
{
}

ShapeOffsetVisitor::ShapeOffsetVisitor(osg::Vec3d offset)
    : m_offset(offset)
{
}

// Unlike the transform visitor, this overload does not forward to the ShapeObject one. Nothing is
// lost, because traverse descends into polylines only.
void ShapeOffsetVisitor::apply(Shapeline::Line &line)
{
    const unsigned int n = static_cast<unsigned int>(line.getPoints()->size());
    for (unsigned int i = 0; i < n; ++i)
        line.setPoint(i, line.getPoint(i) + m_offset);
}

void ShapeOffsetVisitor::apply(Shapeline::Rectangle &rectangle)
{
    rectangle.setCenter(rectangle.getCenter() + m_offset);
}

void ShapeOffsetVisitor::apply(Shapeline::Circle &circle)
{
    circle.setCenter(circle.getCenter() + m_offset);
}

void ShapeOffsetVisitor::apply(Shapeline::Arc &arc)
{
    arc.setData(arc.getPointBegin() + m_offset, arc.getPointCenter() + m_offset,
                arc.getPointEnd() + m_offset);
}

void ShapeOffsetVisitor::apply(Shapeline::ShapeObject &shape)
{
    // The offset becomes a translation matrix: with (3, 0, 0), control point (1, 2, 0) ends at (4,
    // 2, 0).
    transformSpline(shape, osg::Matrixd::translate(m_offset));
    ShapeObjectVisitor::apply(shape);
}

} // namespace Shapeline
