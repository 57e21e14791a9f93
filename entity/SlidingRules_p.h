#pragma once
// The reading and writing rules every class of the sliding-door family follows.
// Internal to the entity library.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "SlidingFrame.h"

namespace PRODENTITY::sliding {

// False when the element is missing or of another name.
template <class Entity>
bool readSliding(BaseModel *element, const QString &elementName, Entity &entity, AttributeCopy &copy,
                 const EntityAttributes<Entity> &table)
{
    if (!element || element->get_Name() != elementName)
        return false;
    readKeptAttributes(*element, entity, copy, table);
    return true;
}

// Each child is built from a private copy of its element, so the caller's tree never changes.
template <class Child>
void appendChild(const SharedEntityList<Child> &list, const BaseModel &element, bool children)
{
    BaseModel copy = element;
    list->append(QSharedPointer<Child>::create(&copy, children));
}

template <class Child>
void writeChildren(EntityWriter &writer, const SharedEntityList<Child> &list)
{
    if (!list)
        return;
    for (const QSharedPointer<Child> &child : *list) {
        if (child)
            writer.child(*child->Serialize());
    }
}

template <class Child>
SharedEntityList<Child> newList()
{
    return SharedEntityList<Child>::create();
}

} // namespace PRODENTITY::sliding
