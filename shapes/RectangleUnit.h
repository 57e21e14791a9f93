/*
 * Declares a rectangle whose centre and size are expressions, evaluated by build().
 */
#pragma once

#include "Rectangle.h"
#include "ShapeUnit.h"

namespace Shapeline {

class VELMOR_SHAPES_EXPORT RectangleUnit : public IShapeUnit, public Rectangle
{
public:
    struct ShapeData
    {
        // The middle of the rectangle, not a corner; build() sets its z to 0.
        SPoint center;
        // With the default sizes build() gives a rectangle of no extent, which isVaild() rejects.
        std::string width = "0";
        std::string height = "0";
    };

    RectangleUnit();
    explicit RectangleUnit(ShapeData data);
    RectangleUnit(const RectangleUnit &other);
    RectangleUnit(RectangleUnit &&other);
    RectangleUnit &operator=(const RectangleUnit &other);
    RectangleUnit &operator=(RectangleUnit &&other);
    ~RectangleUnit() override;

    void build() override;
    RectangleUnit *clone() const override;
    const Shapeline::ShapeType &getShapeType() const override;
    // Takes effect at the next build(); the points stay as they are until then.
    virtual void seShapetData(ShapeData data);
    const ShapeData &getShapeData() const { return m_data; }

    using IShapeUnit::getID;
    using IShapeUnit::getName;
    using IShapeUnit::setID;
    using IShapeUnit::setName;

private:
    ShapeData m_data;
};

} // namespace Shapeline
