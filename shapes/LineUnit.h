/*
 * Lets one object act both as a formula unit and as an ordinary line. The formulas are the source
 * and the points their result, so new data needs a build() to take effect.
 */
#pragma once

#include "Line.h"
#include "ShapeUnit.h"

namespace Shapeline {

class VELMOR_SHAPES_EXPORT LineUnit : public IShapeUnit, public Line
{
public:
    struct ShapeData
    {
        SPoint begin;
        SPoint end;
    };

    LineUnit();
    explicit LineUnit(ShapeData data);
    LineUnit(const LineUnit &other);
    LineUnit(LineUnit &&other);
    LineUnit &operator=(const LineUnit &other);
    LineUnit &operator=(LineUnit &&other);
    ~LineUnit() override;

    void build() override;
    LineUnit *clone() const override;
    const Shapeline::ShapeType &getShapeType() const override;
    virtual void seShapetData(ShapeData data);
    const ShapeData &getShapeData() const { return m_data; }

    // Also swaps the begin and end formulas, so a later build keeps the direction.
    void reverse() override;

    using IShapeUnit::getID;
    using IShapeUnit::getName;
    using IShapeUnit::setID;
    using IShapeUnit::setName;

private:
    // Point edits made through Line's setters leave this untouched, so the next build() overwrites
    // them.
    ShapeData m_data;
};

} // namespace Shapeline
