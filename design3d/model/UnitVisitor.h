#pragma once

#include "velmor_design3d_export.h"

#include <osg/NodeVisitor>
#include <osg/PositionAttitudeTransform>

class BaseUnit;
class BaseCupboard;
class Cupboard;
class Drawer;
class DoorGroup;
class WineLattice;
class VProduce;
class VHoldProduce;
class VSlotProduce;
class Ironware;
class ConnectIronware;
class Model;
class HangingClothes;
class Panel;

// Visits units by kind; each overload by default hands the unit on to its base kind's.
class VELMOR_DESIGN3D_EXPORT UnitVisitor : public osg::NodeVisitor
{
public:
    UnitVisitor();
    ~UnitVisitor() override;

    const char *className() const override { return "UnitVisitor"; }

    using osg::NodeVisitor::apply;
    virtual void apply(VSlotProduce &unit);
    virtual void apply(VHoldProduce &unit);
    virtual void apply(VProduce &unit);
    virtual void apply(WineLattice &unit);
    virtual void apply(DoorGroup &unit);
    virtual void apply(Panel &unit);
    virtual void apply(ConnectIronware &unit);
    virtual void apply(Ironware &unit);
    virtual void apply(Model &unit);
    virtual void apply(HangingClothes &unit);
    virtual void apply(Drawer &unit);
    virtual void apply(Cupboard &unit);
    virtual void apply(BaseCupboard &unit);
    virtual void apply(BaseUnit &unit);

    // What every unit kind's accept does: its own overload for a unit visitor, the
    // position-attitude transform handling for any other visitor.
    template <class Unit>
    static void acceptUnit(Unit &unit, osg::NodeVisitor &nv)
    {
        if (!nv.validNodeMask(unit))
            return;
        nv.pushOntoNodePath(&unit);
        if (UnitVisitor *uv = dynamic_cast<UnitVisitor *>(&nv))
            uv->apply(unit);
        else
            nv.apply(static_cast<osg::PositionAttitudeTransform &>(unit));
        nv.popFromNodePath();
    }
};
