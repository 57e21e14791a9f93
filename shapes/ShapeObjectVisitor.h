#pragma once

#include "velmor_shapes_export.h"

#include <osg/Matrixd>
#include <osg/Vec3d>

#include <deque>
#include <list>

namespace Shapeline {

class Arc;
class Circle;
class Line;
class Polyline;
class Rectangle;
class ShapeObject;

// Dispatches a shape to the apply overload of its kind and walks into polylines.
class VELMOR_SHAPES_EXPORT ShapeObjectVisitor
{
public:
    ShapeObjectVisitor();
    ShapeObjectVisitor(const ShapeObjectVisitor &) = default;
    ShapeObjectVisitor(ShapeObjectVisitor &&) = default;
    ShapeObjectVisitor &operator=(const ShapeObjectVisitor &) = default;
    ShapeObjectVisitor &operator=(ShapeObjectVisitor &&) = default;

    virtual void apply(Shapeline::Rectangle &rectangle);
    virtual void apply(Shapeline::Polyline &polyline);
    virtual void apply(Shapeline::Circle &circle);
    virtual void apply(Shapeline::Arc &arc);
    virtual void apply(Shapeline::Line &line);
    virtual void apply(Shapeline::ShapeObject &shape);

    void visit(Shapeline::ShapeObject &shape);
    void visit(std::list<Shapeline::ShapeObject *> &shapes);

protected:
    void tryApply(Shapeline::ShapeObject &shape);
    void traverse(Shapeline::ShapeObject &shape);
    const osg::Matrixd &getCurMatrix() const { return m_matrixStack.back(); }

    std::deque<osg::Matrixd> m_matrixStack;
};

// Applies a matrix to the geometry of every visited shape (their own matrices stay).
class VELMOR_SHAPES_EXPORT ShapeObjectTransfrom : public ShapeObjectVisitor
{
public:
    ShapeObjectTransfrom();
    explicit ShapeObjectTransfrom(osg::Matrixd transform);
    ~ShapeObjectTransfrom() = default;

    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;
    // Splines too, so an outline holding one stays joined.
    void apply(Shapeline::ShapeObject &shape) override;
    virtual void setTransfromM(osg::Matrixd transform);

    const osg::Matrixd &getTransfromM() const { return m_transform; }

private:
    osg::Matrixd m_transform;
};

// Moves every visited shape by a vector.
class VELMOR_SHAPES_EXPORT ShapeOffsetVisitor : public ShapeObjectVisitor
{
public:
    ShapeOffsetVisitor();
    ShapeOffsetVisitor(float x, float y);
    explicit ShapeOffsetVisitor(osg::Vec3d offset);
    ~ShapeOffsetVisitor() = default;

    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;
    // Splines too, so an outline holding one stays joined.
    void apply(Shapeline::ShapeObject &shape) override;

    const osg::Vec3d &getOffset() const { return m_offset; }
    void setOffset(osg::Vec3d offset) { m_offset = offset; }

private:
    osg::Vec3d m_offset;
};

} // namespace Shapeline
