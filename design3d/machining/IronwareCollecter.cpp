/*
 * Builds the JSON record of a hardware item from its geometry and the cupboard around it.
 * GlobalInfo::fromCupboard() prepares the context, setCurinfo() installs it, and getIronwareInfo()
 * reads the door type from it for hinges. The context is only pointed to, so its owner must keep
 * it alive meanwhile.
 */
#include "IronwareCollecter.h"

#include "model/BaseCupboard.h"
#include "model/DoorGroup.h"
#include "model/ExpressionData.h"
#include "model/ModelUnits.h"

#include <osg/ComputeBoundsVisitor>

#include <stdexcept>

namespace braskod {

std::string IronwareCollecter::DoorTypeName(int style)
{
    switch (style) {
    case 0:
        return "内嵌式";
    case 1:
        return "外盖式";
    case 2:
        return "半盖式";
    default:
        return std::string();
    }
}

void IronwareCollecter::GlobalInfo::fromCupboard(BaseCupboard *cupboard)
{
    if (!cupboard || !dynamic_cast<const ExpressionData *>(cupboard->BaseUnit::getParamData()))
        return;
    // A plain BaseCupboard keeps the inherited name, and below an unknown door style keeps the
    // inherited door type.
    if (std::string(cupboard->className()) != "BaseCupboard")
        cupboardName = cupboard->getName();
    if (const auto *doors = dynamic_cast<const DoorGroup *>(cupboard)) {
        const std::string type = DoorTypeName(doors->get_doorStyle(0));
        if (!type.empty())
            doorType = type;
    }
}

Json::Value IronwareCollecter::getIronwareInfo(Ironware &item, const osg::Vec3d &scale)
{
    Json::Value record(Json::objectValue);
    const std::string name = item.getName();
    record["name"] = name;
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    // Measuring the children leaves out the item's own transform; the caller's scale is applied
    // instead. A rod spanning x from -400 to 400 with scale 1.5 gets length 1200.
    for (unsigned i = 0; i < item.getNumChildren(); ++i)
        item.getChild(i)->accept(bounds);
    const osg::BoundingBox &box = bounds.getBoundingBox();
    // An item without geometry (its model file missing) measures 0, not minus infinity.
    const double xSize = box.valid() ? (box.xMax() - box.xMin()) * scale.x() : 0.0;
    const double ySize = box.valid() ? (box.yMax() - box.yMin()) * scale.y() : 0.0;
    if (name == "衣杆" && std::string(item.className()) != "HangingClothes")
        record["length"] = xSize;
    else if (name == "三节导轨" || name == "托底轨" || name == "裤架杆")
        record["length"] = ySize;
    else if (name == "铰链")
        record["strDoorType"] = m_curinfo ? m_curinfo->doorType : std::string();
    return record;
}

Json::Value IronwareCollecter::getModelInfo(Model &, const osg::Vec3d &)
{
    throw std::logic_error("未实现");
}

} // namespace braskod
