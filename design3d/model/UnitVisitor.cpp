#include "model/UnitVisitor.h"

#include "BaseUnit.h"
#include "panel/Panel.h"

UnitVisitor::UnitVisitor()
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
{
}

UnitVisitor::~UnitVisitor() = default;

void UnitVisitor::apply(BaseUnit &unit)
{
    osg::NodeVisitor::apply(static_cast<osg::PositionAttitudeTransform &>(unit));
}

void UnitVisitor::apply(Panel &panel)
{
    apply(static_cast<BaseUnit &>(panel));
}
