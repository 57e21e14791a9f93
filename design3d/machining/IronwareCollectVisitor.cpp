/*
 * Tallies hardware by name and kind as a design is walked, one apply() for hardware units and one
 * for plain models. Neither traverses further, so nothing below a counted item is visited, and an
 * item without a parent is ignored.
 */
#include "IronwareCollectVisitor.h"

#include "IronwareCollecter.h"
#include "model/DoorGroup.h"
#include "model/ModelUnits.h"

#include "common/NumberText.h"

namespace braskod {

IronwareCollectVisitor::IronwareCollectVisitor()
{
    setTraversalMode(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    setNodeMaskOverride(0);
}

void IronwareCollectVisitor::apply(Ironware &item)
{
    if (item.getNumParents() == 0)
        return;
    std::string kind;
    // The exact class name is compared, so hinges under a class derived from DoorGroup that
    // reports its own name get an empty kind.
    if (const auto *doors = dynamic_cast<const DoorGroup *>(item.getParent(0));
        doors && std::string(doors->className()) == "DoorGroup" && item.getName() == "铰链")
        kind = IronwareCollecter::DoorTypeName(doors->get_doorStyle(0));
    ++counts[{item.getName(), kind}];
    ++total;
}

void IronwareCollectVisitor::apply(Model &model)
{
    if (model.getNumParents() == 0)
        return;
    const std::string name = model.getName();
    float value = 0;
    if (name == "衣杆")
        value = model.getWidth();
    else if (name == "三节导轨" || name == "托底轨" || name == "裤架杆")
        value = model.getDepth();
    const std::string kind = value != 0 ? velmor::fixedNumberText(static_cast<double>(value)) : std::string();
    ++counts[{name, kind}];
}

} // namespace braskod
