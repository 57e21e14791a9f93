#pragma once

#include "velmor_design3d_export.h"

#include <osg/NodeVisitor>
#include <osg/PositionAttitudeTransform>

class BaseUnit;
class Panel;

// Visits units by kind; each overload by default hands the unit on to its base kind's.
class VELMOR_DESIGN3D_EXPORT UnitVisitor : public osg::NodeVisitor
{
public:
    UnitVisitor();
    ~UnitVisitor() override;

    const char *className() const override { return "UnitVisitor"; }

    using osg::NodeVisitor::apply;
    virtual void apply(BaseUnit &unit);
    virtual void apply(Panel &panel);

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
