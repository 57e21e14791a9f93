/*
 * Reads and writes plain groups and free dimensions as XML elements, and fills the process-wide
 * factory registry during static initialization. The registry then picks a factory by element name
 * when reading and by the node's class name when writing, so the type passed to each constructor
 * has to match both. A node being read is held by a ref_ptr until it is complete and is then
 * handed to the caller.
 */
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
#include "view/EditDimension.h"

#include "common/NumberText.h"

#include <locale>
#include <sstream>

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
    // release() gives up the reference without deleting the group, so it is returned with a count
    // of 0 and the caller has to take hold of it.
    return group.release();
}

tinyxml2::XMLElement *GroupIOFactory::writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const
{
    // asGroup() also accepts classes derived from osg::Group. Only the name is written; the
    // children are left to the caller.
    if (!node || !node->asGroup())
        return nullptr;
    tinyxml2::XMLElement *element = document.NewElement("Group");
    element->SetAttribute("Name", node->getName().c_str());
    return element;
}

namespace {

// Three numbers separated by white space, in the C locale; a missing one, or one after
// text that is not a number, is 0.
osg::Vec3f pointAttribute(const tinyxml2::XMLElement *element, const char *name)
{
    osg::Vec3f v;
    const char *text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return v;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (int i = 0; i < 3; ++i) {
        // Each number is read into a local because a failed extraction can itself store a value.
        // "5 7" gives (5, 7, 0).
        float c = 0;
        if (!(in >> c))
            break;
        v[i] = c;
    }
    return v;
}

// The document's point text: six significant digits, C locale, single spaces.
std::string pointText(const osg::Vec3f &v)
{
    return velmor::streamNumbersText({double(v.x()), double(v.y()), double(v.z())});
}

} // namespace

DimensionIOFactory::DimensionIOFactory()
    : UnitIOFactory("FreeEditDimension")
{
}

dimension::FreeEditDimension *DimensionIOFactory::createUnit() const
{
    return new dimension::FreeEditDimension;
}

dimension::FreeEditDimension *DimensionIOFactory::createUnit(const tinyxml2::XMLElement *element) const
{
    osg::ref_ptr<dimension::FreeEditDimension> dimension = new dimension::FreeEditDimension;
    // The element records two points and no nodes, so the dimension is tied to none.
    dimension->setTwoNode(nullptr, nullptr);
    // A missing attribute reads as zeros or empty text; the dimension is still built.
    dimension->setTwoPoint(pointAttribute(element, "pos1"), pointAttribute(element, "pos2"));
    dimension->rebuild();
    const char *text = element ? element->Attribute("text") : nullptr;
    dimension->setDisplayStr(text ? text : "");
    dimension->setShowOffset(pointAttribute(element, "offset"));
    return dimension.release();
}

tinyxml2::XMLElement *DimensionIOFactory::writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const
{
    // The cast gives null for a null node as well as for another kind, so one test covers both.
    auto *dimension = dynamic_cast<dimension::FreeEditDimension *>(node);
    if (!dimension)
        return nullptr;
    tinyxml2::XMLElement *element = document.NewElement("FreeEditDimension");
    element->SetAttribute("text", dimension->getDisplayStr().c_str());
    // Rounding to six significant digits applies to each coordinate: 12345.678 is written as
    // 12345.7.
    element->SetAttribute("pos1", pointText(dimension->getP1()).c_str());
    element->SetAttribute("pos2", pointText(dimension->getP2()).c_str());
    element->SetAttribute("offset", pointText(dimension->getShowboxOffset()).c_str());
    return element;
}

namespace {

// Runs when the library is loaded; the first registration creates the registry.
const bool registered = [] {
    // The registry holds each factory in a ref_ptr, so nothing here deletes them. Types must
    // differ, since a second factory of the same type replaces the first. A new kind needs a line
    // here, or its elements and nodes find no factory.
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
    registry.registerFactory(new DimensionIOFactory);
    return true;
}();

} // namespace
