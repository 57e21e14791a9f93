/*
 * Declares the cabinet unit, which plugs into the scene graph through the clone, accept and bounds
 * overrides and takes its sizes from parameter data.
 */
#pragma once

#include "BaseCupboard.h"

class Panel;

// The cabinet proper: sizes from its parameter list, a carcass board thickness, a veneer
// and a base material.
class VELMOR_DESIGN3D_EXPORT Cupboard : public BaseCupboard
{
public:
    Cupboard();
    Cupboard(const Cupboard &other);
    Cupboard(const Cupboard &other, osg::CopyOp op);

    osg::Object *cloneType() const override { return new Cupboard; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new Cupboard(*this, op); }
    const char *className() const override { return "Cupboard"; }
    void accept(osg::NodeVisitor &nv) override;

    bool rebuild() override;
    bool getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const override;
    std::string getVeneer() override;

    void setParamToCupboard();
    float getCabinetBoardThick() const;
    void setCabinetBoardThick(float thickness);
    std::string getBaseMaterial() const;
    int getCstType() const;
    Panel *getPanelByName(const std::string &name) const;

protected:
    // Protected because OSG objects are reference counted: they are released through ref_ptr, not
    // deleted or placed on the stack.
    ~Cupboard() override;

private:
    // Refreshed from "CT" by setParamToCupboard; getCabinetBoardThick reads the data instead of
    // this copy.
    float m_boardThickness = 18.0f;
};
