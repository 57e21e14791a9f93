/*
 * Declares a circle whose dimensions are text expressions, combining the unit interface, which
 * supplies id and name, with the circle geometry.
 */
#pragma once

#include "Circle.h"
#include "ShapeUnit.h"

namespace Shapeline {

class VELMOR_SHAPES_EXPORT CircleUnit : public IShapeUnit, public Circle
{
public:
    struct ShapeData
    {
        SPoint center;
        // This default evaluates to 0, a radius that isVaild() rejects, so a usable circle needs
        // its own text.
        std::string radius = "0";
    };

    CircleUnit();
    explicit CircleUnit(ShapeData data);
    CircleUnit(const CircleUnit &other);
    CircleUnit(CircleUnit &&other);
    CircleUnit &operator=(const CircleUnit &other);
    CircleUnit &operator=(CircleUnit &&other);
    ~CircleUnit() override;

    void build() override;
    CircleUnit *clone() const override;
    const Shapeline::ShapeType &getShapeType() const override;
    virtual void seShapetData(ShapeData data);
    const ShapeData &getShapeData() const { return m_data; }

    using IShapeUnit::getID;
    using IShapeUnit::getName;
    using IShapeUnit::setID;
    using IShapeUnit::setName;

private:
    // Holds the source texts only; the evaluated numbers live in the Circle base.
    ShapeData m_data;
};

} // namespace Shapeline
