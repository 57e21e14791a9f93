/*
 * Declares a shape group that keeps its placement as expressions, its children in Polyline and the
 * result of build() in the shape's matrix.
 */
#pragma once

#include "Polyline.h"
#include "ShapeUnit.h"

#include <vector>

namespace Shapeline {

// A group of shapes placed as a whole (mirror, scale, rotate, move) through its matrix.
class VELMOR_SHAPES_EXPORT PolylineUnit : public IShapeUnit, public Polyline
{
public:
    struct ShapeData
    {
        // An offset added after mirror, scale and rotation, not the point where the group's corner
        // or centre ends up.
        SPoint begin;
        // In degrees; positive turns counter-clockwise seen from +z.
        std::string angle = "0";
        bool isHMirror = false;
        bool isVMirror = false;
        // Chooses the fixed point of scale and rotation: the centre of the children's box, or the
        // origin when false. Mirroring uses the box centre in both cases.
        bool isCenterScale = true;
        Shapeline::ScaleType scaleType = Shapeline::ScaleType::WidthHeight;
        // Read for ScaleType::XY only, while width and height are read for WidthHeight only.
        SPoint scale{"1", "1"};
        // Negative means not given; with both sizes negative the group keeps its drawn size.
        std::string width = "-1";
        std::string height = "-1";
    };

    PolylineUnit();
    explicit PolylineUnit(ShapeData data);
    // Clones the children; the shape-level fields start fresh.
    PolylineUnit(const PolylineUnit &other);
    // Shares the children.
    PolylineUnit &operator=(const PolylineUnit &other);
    ~PolylineUnit() override;

    void build() override;
    PolylineUnit *clone() const override;
    const Shapeline::ShapeType &getShapeType() const override;
    virtual void setShapeData(ShapeData data);
    const ShapeData &getShapeData() const { return m_data; }

    void addShapeObject(Shapeline::IShapeUnit *unit);
    void addShapeObject(Shapeline::ShapeObject *shape);
    std::vector<Shapeline::IShapeUnit *> getUnits() const;
    std::vector<Shapeline::ShapeObject *> getShapes() const;
    std::vector<Shapeline::ShapeObject *> getShapesNotUnit() const;

    using IShapeUnit::getID;
    using IShapeUnit::getName;
    using IShapeUnit::setID;
    using IShapeUnit::setName;

private:
    ShapeData m_data;
};

} // namespace Shapeline
