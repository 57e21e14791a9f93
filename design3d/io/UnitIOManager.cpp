/*
 * Keeps one factory per type name and passes each create or write call to the matching one.
 * Reading looks it up by element name and writing by the node's class name; a name without a
 * factory gives null.
 */
#include "UnitIOManager.h"

#include <osg/Node>

#include <tinyxml2.h>

UnitIOManager::UnitIOManager() = default;
UnitIOManager::~UnitIOManager() = default;

UnitIOManager &UnitIOManager::get()
{
    // Lives until the process exits; the reference keeps it from being deleted early.
    static osg::ref_ptr<UnitIOManager> instance = new UnitIOManager;
    return *instance;
}

bool UnitIOManager::registerFactory(UnitIOFactory *factory)
{
    if (!factory)
        return false;
    // Replaces an earlier factory of the same type, which is deleted if this was its last
    // reference.
    m_factories[factory->getType()] = factory;
    return true;
}

bool UnitIOManager::unRegisterFactory(UnitIOFactory *factory)
{
    if (!factory)
        return false;
    const auto found = m_factories.find(factory->getType());
    // Only the very object registered is removed, so a factory that was replaced cannot take out
    // its successor.
    if (found == m_factories.end() || found->second.get() != factory)
        return false;
    // May delete the factory, so the caller's pointer is usable afterwards only if the caller
    // holds a reference.
    m_factories.erase(found);
    return true;
}

UnitIOFactory *UnitIOManager::getUnitFactory(const std::string &type) const
{
    const auto found = m_factories.find(type);
    return found == m_factories.end() ? nullptr : found->second.get();
}

osg::Node *UnitIOManager::createUnit(const tinyxml2::XMLElement *element) const
{
    if (!element || !element->Name())
        return nullptr;
    const UnitIOFactory *factory = getUnitFactory(element->Name());
    return factory ? factory->createUnit(element) : nullptr;
}

osg::Node *UnitIOManager::createUnit(const std::string &type) const
{
    const UnitIOFactory *factory = getUnitFactory(type);
    return factory ? factory->createUnit() : nullptr;
}

tinyxml2::XMLElement *UnitIOManager::writeUnit(osg::Node *node,
                                               tinyxml2::XMLDocument &document) const
{
    if (!node)
        return nullptr;
    const UnitIOFactory *factory = getUnitFactory(node->className());
    return factory ? factory->writeUnit(node, document) : nullptr;
}

std::vector<std::string> UnitIOManager::getUnitFactoieNames() const
{
    std::vector<std::string> names;
    names.reserve(m_factories.size());
    // The map is sorted, so the names come out in ascending order.
    for (const auto &entry : m_factories)
        names.push_back(entry.first);
    return names;
}
