/*
 * Rebuilds as BaseCupboard does, but calls pushCommonParameter() first and returns false, without
 * running the base rebuild, when that fails.
 */
#include "UnitGroup.h"

UnitGroup::UnitGroup() = default;

UnitGroup::UnitGroup(const UnitGroup &other)
    : BaseCupboard(other)
{
}

UnitGroup::UnitGroup(const BaseCupboard &other, osg::CopyOp op)
    : BaseCupboard(other, op)
{
}

UnitGroup::~UnitGroup() = default;

bool UnitGroup::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const UnitGroup *>(obj) != nullptr;
}

bool UnitGroup::rebuild()
{
    if (!pushCommonParameter())
        return false;
    return BaseCupboard::rebuild();
}
