#include "UnitVisitor.h"

#include "BaseUnit.h"

UnitVisitor::UnitVisitor()
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
{
}

UnitVisitor::~UnitVisitor() = default;

void UnitVisitor::apply(BaseUnit &unit)
{
    osg::NodeVisitor::apply(static_cast<osg::PositionAttitudeTransform &>(unit));
}
