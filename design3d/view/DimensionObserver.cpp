/*
 * Removes a node's dimension units from the scene when the node dies or is uninstalled. Both
 * routes run through the same deletion callback, and a flag decides who frees the observer: the
 * callback itself for a dying node, the uninstalling call otherwise. The group is only observed,
 * so nothing is removed once it is gone.
 */
#include "view/DimensionObserver.h"

#include "view/DimensionCreator.h"
#include "view/DimensionUnit.h"

namespace dimension {

DimensionObserver::DimensionObserver(osg::Group *group)
    : m_group(group)
{
}

DimensionObserver::~DimensionObserver() = default;

void DimensionObserver::objectDeleted(void *object)
{
    osg::ref_ptr<osg::Group> group;
    if (m_group.lock(group)) {
        for (const osg::ref_ptr<DimensionUnit> &unit : DimensionCreator::GetDimensionUnitByNode(group.get(), object)) {
            if (!unit->getIsFixed() && unit->getNumParents() > 0)
                unit->getParent(0)->removeChild(unit.get());
        }
    }
    // Called by the dying node: nothing lists this observer any more.
    if (!m_uninstalling)
        delete this;
}

DimensionObserver *DimensionObserver::Create(osg::Node *node)
{
    return new DimensionObserver(node ? node->asGroup() : nullptr);
}

DimensionObserver *DimensionObserver::GetFromNode(osg::Node *node)
{
    if (!node)
        return nullptr;
    osg::ObserverSet *set = node->getObserverSet();
    if (!set)
        return nullptr;
    // A copy: reading the set must not race its own lock.
    const osg::ObserverSet::Observers observers = set->getObservers();
    for (osg::Observer *observer : observers) {
        if (auto *found = dynamic_cast<DimensionObserver *>(observer))
            return found;
    }
    return nullptr;
}

bool DimensionObserver::IsInstall(osg::Node *node)
{
    return GetFromNode(node) != nullptr;
}

// On false the observer was not attached and still belongs to the caller.
bool DimensionObserver::tryInstall(osg::Node *node, DimensionObserver *observer)
{
    if (!node || !observer || IsInstall(node))
        return false;
    node->addObserver(observer);
    return true;
}

void DimensionObserver::Uninstall(osg::Node *node)
{
    DimensionObserver *observer = GetFromNode(node);
    if (!observer)
        return;
    // Must be set before the call below, or objectDeleted would free the observer that
    // removeObserver and delete still use.
    observer->m_uninstalling = true;
    observer->objectDeleted(node);
    node->removeObserver(observer);
    delete observer;
}

} // namespace dimension
