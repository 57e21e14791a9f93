#pragma once

#include "BaseCupboard.h"

// A plain group of units with its own parameter list.
class VELMOR_DESIGN3D_EXPORT UnitGroup : public BaseCupboard
{
public:
    UnitGroup();
    UnitGroup(const UnitGroup &other);
    // A group made from any cabinet-like unit.
    UnitGroup(const BaseCupboard &other, osg::CopyOp op);

    osg::Object *cloneType() const override { return new UnitGroup; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new UnitGroup(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "UnitGroup"; }

    bool rebuild() override;

protected:
    ~UnitGroup() override;
};
