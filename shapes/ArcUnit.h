#pragma once

#include "Arc.h"
#include "ShapeUnit.h"

namespace Shapeline {

class VELMOR_SHAPES_EXPORT ArcUnit : public IShapeUnit, public Arc
{
public:
    // Angles in degrees. dataType picks the fields that build() reads.
    struct ShapeData
    {
        Shapeline::ArcShapeDataType dataType = Shapeline::ArcShapeDataType::CenterAngle;
        SPoint center;
        std::string radius = "0";
        std::string beginAngle = "0";
        std::string endAngle = "0";
        SPoint beginPoint;
        SPoint centerPoint;
        SPoint endPoint;
    };

    ArcUnit();
    explicit ArcUnit(ShapeData data);
    ArcUnit(const ArcUnit &other);
    ArcUnit(ArcUnit &&other);
    ArcUnit &operator=(const ArcUnit &other);
    ArcUnit &operator=(ArcUnit &&other);
    ~ArcUnit() override;

    void build() override;
    ArcUnit *clone() const override;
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
    ShapeData m_data;
};

} // namespace Shapeline
