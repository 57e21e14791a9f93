#pragma once
// The reading and writing rules every class of the sliding-door family follows.
// Internal to the entity library.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "SlidingFrame.h"

namespace PRODENTITY::sliding {

// Keeps every attribute of the element, then reads the class's own; false when the
// element is missing or of another name.
template <class Entity>
bool readSliding(BaseModel *element, const QString &elementName, Entity &entity, AttributeCopy &copy,
                 const EntityAttributes<Entity> &table)
{
    if (!element || element->get_Name() != elementName)
        return false;
    copy.fill(*element);
    EntityReader reader(*element);
    readAttributes(reader, entity, table);
    return true;
}

// The kept attributes in key order, then the class's own (which take over a kept one of the same name).
template <class Entity>
EntityWriter writeSliding(const QString &elementName, const Entity &entity, const AttributeCopy &copy,
                          const EntityAttributes<Entity> &table)
{
    EntityWriter writer(elementName);
    copy.writeTo(writer);
    writeAttributes(writer, entity, table);
    return writer;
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
