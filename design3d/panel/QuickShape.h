#pragma once

#include "velmor_design3d_export.h"

#include "ShapeUnit.h"

#include <osg/BoundingBox>
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <list>
#include <map>

class Panel;

namespace Shapeline {

class ShapeObject;
class LineUnit;

// Sides of an outline as bits, corners as the bits of their two sides.
enum ShapeLocation : unsigned {
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    LeftTop = 5,
    RightTop = 6,
    LeftBottom = 9,
    RightBottom = 10,
};

using ShapeObjectList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;

// A ready-made cut replacing a corner of an outline or notching the middle of one side.
// Its segments are formula units in the outline variables "w" and "h"; the outline's
// top-left corner is the origin and the outline lies in y from 0 down to -h.
class VELMOR_DESIGN3D_EXPORT IQuickShape : public osg::Referenced
{
public:
    IQuickShape(const IQuickShape &other);
    IQuickShape &operator=(const IQuickShape &other);

    virtual SPoint getBeginPoint() const;
    virtual SPoint getEndPoint() const;
    virtual bool isVaild() const = 0;
    virtual ShapeObjectList getShape() = 0;
    virtual void setLocation(ShapeLocation location);
    virtual bool isCanSetup(ShapeLocation location) const;

    ShapeLocation getLocation() const { return m_location; }

    float A = 0; // extent along a horizontal side
    float B = 0; // extent along a vertical side
    float C = 0; // offset of a side notch from the start of its side

protected:
    ~IQuickShape() override;
    IQuickShape(float a, float b, float c);
    SPoint getPoint(unsigned index) const;

    ShapeLocation m_location = ShapeLocation(0);

private:
    IQuickShape();
};

// Restores the plain corner or the straight side.
class VELMOR_DESIGN3D_EXPORT EmptyQuickShape : public IQuickShape
{
public:
    EmptyQuickShape();
    bool isVaild() const override { return true; }
    ShapeObjectList getShape() override { return {}; }
};

// Convex rounded corner.
class VELMOR_DESIGN3D_EXPORT Outer_arcQuickShape : public IQuickShape
{
public:
    Outer_arcQuickShape(float r, float c);
    bool isVaild() const override { return R > 1; }
    ShapeObjectList getShape() override;
    bool isCanSetup(ShapeLocation location) const override;

    float R = 0;
};

// Concave quarter circle at a corner, semicircle on a side.
class VELMOR_DESIGN3D_EXPORT Inner_arcQuickShape : public IQuickShape
{
public:
    Inner_arcQuickShape(float r, float c);
    bool isVaild() const override { return R > 1; }
    ShapeObjectList getShape() override;
    void setLocation(ShapeLocation location) override;

    float R = 0;
};

// Rectangular corner notch or side slot.
class VELMOR_DESIGN3D_EXPORT Right_angleQuickShape : public IQuickShape
{
public:
    Right_angleQuickShape(float a, float b, float c);
    bool isVaild() const override { return A > 1 && B > 1; }
    ShapeObjectList getShape() override;
};

// Chamfer.
class VELMOR_DESIGN3D_EXPORT Bevel_angleQuickShape : public IQuickShape
{
public:
    Bevel_angleQuickShape(float a, float b);
    bool isVaild() const override { return A > 1 && B > 1; }
    ShapeObjectList getShape() override;
    bool isCanSetup(ShapeLocation location) const override;
};

// Installs one quick shape per location into a closed outline.
class VELMOR_DESIGN3D_EXPORT QuickShapeCreater
{
public:
    using LocationShapeMap = std::map<ShapeLocation, osg::ref_ptr<IQuickShape>>;

    QuickShapeCreater() = default;
    QuickShapeCreater(const QuickShapeCreater &) = default;
    QuickShapeCreater &operator=(const QuickShapeCreater &) = default;

    // Both throw std::logic_error and leave the outline as it was when a shape does not fit.
    virtual void install(Panel *panel);
    virtual void install(ShapeObjectList &outline);

    void setLocationShapeMap(ShapeLocation location, IQuickShape *shape);
    void setLocationShapeMap(LocationShapeMap map) { m_shapes = std::move(map); }
    const LocationShapeMap &getLocationShapeMap() const { return m_shapes; }
    const ShapeObjectList &getInstalledShapes() const { return m_installed; }

    ShapeObjectList locate(const ShapeObjectList &outline, ShapeLocation location, bool) const;

    static void SetShapeUnitPoint(LineUnit *first, const SPoint &p, LineUnit *second,
                                  const SPoint &q);
    static bool IsEraseLine(ShapeLocation location);
    static SPoint GetLocationPoint(ShapeLocation location);

private:
    void installAll(ShapeObjectList &outline);
    void installInPanel(Panel *panel);

    LocationShapeMap m_shapes;
    ShapeObjectList m_installed;
};

// Which sides of box lie within region, in the bits of ShapeLocation; 0 when apart.
VELMOR_DESIGN3D_EXPORT unsigned GetLocation(const osg::BoundingBoxImpl<osg::Vec3f> &box,
                                            const osg::BoundingBoxImpl<osg::Vec3f> &region);

} // namespace Shapeline
