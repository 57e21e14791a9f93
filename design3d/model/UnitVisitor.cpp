/*
 * Lets a visitor treat units by kind: an overload that a derived visitor leaves alone passes the
 * unit one step up its chain of kinds, until BaseUnit hands it to OSG's transform handling, which
 * goes on to the children. Each step is a virtual call, so overriding a base kind's overload also
 * catches the kinds that pass through it.
 */
#include "UnitVisitor.h"

#include "BaseUnit.h"
#include "Cupboard.h"
#include "Drawer.h"
#include "DoorGroup.h"
#include "WineLattice.h"
#include "ModelUnits.h"
#include "VProduce.h"
#include "machining/ConnectIronware.h"
#include "panel/Panel.h"

UnitVisitor::UnitVisitor()
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
{
}

UnitVisitor::~UnitVisitor() = default;

void UnitVisitor::apply(VSlotProduce &unit)
{
    // The cast picks the base kind's overload; without it this call would resolve to itself and
    // recurse without end.
    apply(static_cast<VProduce &>(unit));
}

void UnitVisitor::apply(VHoldProduce &unit)
{
    apply(static_cast<VProduce &>(unit));
}

void UnitVisitor::apply(VProduce &unit)
{
    apply(static_cast<BaseUnit &>(unit));
}

void UnitVisitor::apply(Panel &panel)
{
    apply(static_cast<BaseUnit &>(panel));
}

void UnitVisitor::apply(ConnectIronware &unit)
{
    apply(static_cast<Ironware &>(unit));
}

void UnitVisitor::apply(Ironware &unit)
{
    apply(static_cast<Model &>(unit));
}

void UnitVisitor::apply(Model &unit)
{
    apply(static_cast<BaseUnit &>(unit));
}

void UnitVisitor::apply(HangingClothes &unit)
{
    apply(static_cast<Ironware &>(unit));
}

void UnitVisitor::apply(WineLattice &unit)
{
    apply(static_cast<BaseCupboard &>(unit));
}

void UnitVisitor::apply(DoorGroup &unit)
{
    apply(static_cast<BaseCupboard &>(unit));
}

void UnitVisitor::apply(Drawer &unit)
{
    apply(static_cast<BaseCupboard &>(unit));
}

void UnitVisitor::apply(Cupboard &unit)
{
    apply(static_cast<BaseCupboard &>(unit));
}

void UnitVisitor::apply(BaseCupboard &unit)
{
    apply(static_cast<BaseUnit &>(unit));
}

void UnitVisitor::apply(BaseUnit &unit)
{
    // An override that neither calls this nor traverses by itself leaves the unit's children
    // unvisited.
    osg::NodeVisitor::apply(static_cast<osg::PositionAttitudeTransform &>(unit));
}
