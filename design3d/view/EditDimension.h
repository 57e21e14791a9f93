#pragma once

#include "view/DimensionUnit.h"

#include <functional>

namespace dimension {

// A dimension whose text the user can change in the view; shows the highlight states.
class VELMOR_DESIGN3D_EXPORT EditDimension : public DimensionUnit
{
public:
    using OffsetCall = std::function<void(osg::Node *, osg::Vec3f)>;

    EditDimension();
    EditDimension(const EditDimension &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    virtual void setValue(double value);
    virtual void setIsSelectAll(bool selectAll);
    virtual void setOffsetCall(OffsetCall call) { m_offsetCall = std::move(call); }

    void setDisplayMode(DisplayMode mode) override;
    // The select-all state typing replaces; a free dimension keeps its own apart.
    bool getIsSelectAll() const { return m_isSelectAll; }

protected:
    ~EditDimension() override = default;

    bool m_isSelectAll = false;
    OffsetCall m_offsetCall;
};

// Measures the gap between two units of a cabinet; a new value moves the first unit.
class VELMOR_DESIGN3D_EXPORT UnitEditDimension : public EditDimension
{
public:
    UnitEditDimension() = default;
    UnitEditDimension(const UnitEditDimension &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY)
        : EditDimension(other, op)
    {
    }

    void setValue(double value) override;
    void rebuild() override;

protected:
    ~UnitEditDimension() override = default;
};

// Measures between two free points and keeps whatever text the user gives it.
class VELMOR_DESIGN3D_EXPORT FreeEditDimension : public EditDimension
{
public:
    FreeEditDimension();
    FreeEditDimension(const FreeEditDimension &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    void setTwoPoint(osg::Vec3f p1, osg::Vec3f p2);
    osg::Vec3f getP1() const { return m_p1; }
    osg::Vec3f getP2() const { return m_p2; }

    std::string valueToDisplayString(float value) const override;
    // Its own flag, read by the host; the display is not restyled.
    void setIsSelectAll(bool selectAll) override { m_freeSelectAll = selectAll; }
    bool getIsSelectAll() const { return m_freeSelectAll; }

protected:
    ~FreeEditDimension() override = default;

private:
    osg::Vec3f m_p1;
    osg::Vec3f m_p2;
    bool m_freeSelectAll = false;
};

} // namespace dimension
