#include "UnitFactories.h"

#include "UnitIOManager.h"
#include "machining/ConnectIronware.h"
#include "model/Cupboard.h"
#include "model/DoorGroup.h"
#include "model/Drawer.h"
#include "model/WineLattice.h"
#include "model/ModelUnits.h"
#include "model/UnitGroup.h"
#include "model/VProduce.h"
#include "panel/Panel.h"

GroupIOFactory::GroupIOFactory()
    : UnitIOFactory("Group")
{
}

osg::Group *GroupIOFactory::createUnit() const
{
    return new osg::Group;
}

osg::Group *GroupIOFactory::createUnit(const tinyxml2::XMLElement *element) const
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    if (element && element->Attribute("Name"))
        group->setName(element->Attribute("Name"));
    return group.release();
}

tinyxml2::XMLElement *GroupIOFactory::writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const
{
    if (!node || !node->asGroup())
        return nullptr;
    tinyxml2::XMLElement *element = document.NewElement("Group");
    element->SetAttribute("Name", node->getName().c_str());
    return element;
}

namespace {

#define VELMOR_UNIT_FACTORY(Kind, Base)                                                                  \
    class Kind##IOFactory : public Base<Kind>                                                             \
    {                                                                                                    \
    public:                                                                                              \
        Kind##IOFactory()                                                                                \
            : Base<Kind>(#Kind)                                                                          \
        {                                                                                                \
        }                                                                                                \
    };

VELMOR_UNIT_FACTORY(Panel, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Model, BaseUnitFactory)
VELMOR_UNIT_FACTORY(HangingClothes, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Ironware, BaseUnitFactory)
VELMOR_UNIT_FACTORY(ConnectIronware, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VHoldProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VSlotProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Cupboard, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(UnitGroup, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(Drawer, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(WineLattice, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(DoorGroup, BaseCupboardIOFactory)

#undef VELMOR_UNIT_FACTORY

// Runs when the library is loaded; the first registration creates the registry.
const bool registered = [] {
    UnitIOManager &registry = UnitIOManager::get();
    registry.registerFactory(new PanelIOFactory);
    registry.registerFactory(new ModelIOFactory);
    registry.registerFactory(new HangingClothesIOFactory);
    registry.registerFactory(new IronwareIOFactory);
    registry.registerFactory(new ConnectIronwareIOFactory);
    registry.registerFactory(new VProduceIOFactory);
    registry.registerFactory(new VHoldProduceIOFactory);
    registry.registerFactory(new VSlotProduceIOFactory);
    registry.registerFactory(new CupboardIOFactory);
    registry.registerFactory(new UnitGroupIOFactory);
    registry.registerFactory(new DrawerIOFactory);
    registry.registerFactory(new WineLatticeIOFactory);
    registry.registerFactory(new DoorGroupIOFactory);
    registry.registerFactory(new GroupIOFactory);
    return true;
}();

} // namespace
