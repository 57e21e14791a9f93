/*
 * Walks a design and counts its innermost hardware items by name, then by door type or length key.
 * Each cabinet is walked between store() and restore(), and both hand the collecter the current
 * info pointer, so an item's record is built with the info of the cabinet around it.
 */
#include "CollectIronwareVisitor.h"

#include "model/BaseCupboard.h"
#include "model/ModelUnits.h"

#include "common/NumberText.h"

#include <cmath>

namespace braskod {

CollectIronwareVisitor::CollectIronwareVisitor()
    : m_collecter(std::make_unique<IronwareCollecter>())
{
    m_collecter->setCurinfo(getGlobalInfoPtr());
}

CollectIronwareVisitor::~CollectIronwareVisitor() = default;

void CollectIronwareVisitor::setCollecter(std::unique_ptr<IronwareCollecter> collecter)
{
    // Null is accepted: getOrCreateCollecter() makes a default one when next asked.
    m_collecter = std::move(collecter);
    if (m_collecter)
        m_collecter->setCurinfo(getGlobalInfoPtr());
}

IronwareCollecter *CollectIronwareVisitor::getOrCreateCollecter()
{
    if (!m_collecter)
        setCollecter(std::make_unique<IronwareCollecter>());
    return m_collecter.get();
}

void CollectIronwareVisitor::store()
{
    InfoStackVisitor::store();
    // Must follow the base call, since the collecter needs the pointer that is current after the
    // change.
    getOrCreateCollecter()->setCurinfo(getGlobalInfoPtr());
}

void CollectIronwareVisitor::restore()
{
    InfoStackVisitor::restore();
    getOrCreateCollecter()->setCurinfo(getGlobalInfoPtr());
}

void CollectIronwareVisitor::apply(BaseCupboard &cupboard)
{
    store();
    getGlobalInfo().fromCupboard(&cupboard);
    traverse(cupboard);
    restore();
}

std::string CollectIronwareVisitor::LengthKey(double length)
{
    const float l = static_cast<float>(length);
    const double tenths = std::ceil(static_cast<double>(l) * 10.0);
    const float key = static_cast<float>(tenths) / 10.0f;
    return velmor::fixedNumberText(static_cast<double>(key));
}

void CollectIronwareVisitor::apply(Ironware &item)
{
    const osg::Matrixd world = osg::computeLocalToWorld(getNodePath(), true);
    // One counter per open item, for the items directly inside it: an item holding two others ends
    // at 2 and is not listed, while each of those ends at 0 and is.
    m_counters.push_back(0);
    traverse(item);
    const int nested = m_counters.back();
    m_counters.pop_back();
    if (!m_counters.empty())
        ++m_counters.back();
    // Only innermost items are listed.
    if (nested != 0)
        return;
    const Json::Value record = getOrCreateCollecter()->getIronwareInfo(item, world.getScale());
    // The door type wins over the length; a record with neither counts under an empty key.
    std::string key;
    if (record["strDoorType"].isString())
        key = record["strDoorType"].asString();
    else if (record["length"].isNumeric())
        key = LengthKey(record["length"].asDouble());
    ++m_result[record["name"].asString()][key];
}

} // namespace braskod
