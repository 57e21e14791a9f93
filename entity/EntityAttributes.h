#pragma once
// Table-driven reading and writing of an entity's attributes: each class lists its
// attributes once, in its fixed order, and EntityReader/EntityWriter do the rest.

#include "BaseModel.h"
#include "EntityIO.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

// Declares the stored field F of an entity with its get_F / set_F accessors.
// Leaves the class in its private section.
#define PRODENTITY_FIELD(Type, Field)                                      \
public:                                                                    \
    Type get_##Field() const { return m_##Field; }                         \
    void set_##Field(Type value) { m_##Field = std::move(value); }         \
                                                                           \
private:                                                                   \
    Type m_##Field = Type();

namespace PRODENTITY {

// Decimals of a double written in the framework's general number format ('g', 6 digits).
constexpr int GeneralNumberFormat = -1;

template <class Entity>
struct EntityAttribute
{
    using Field = std::variant<QString Entity::*, double Entity::*, int Entity::*, bool Entity::*>;

    QString key;
    Field field;
    int decimals = 2;
};

template <class Entity>
using EntityAttributes = std::vector<EntityAttribute<Entity>>;

// Reads every attribute of the table, in table order, converting by the field's type.
template <class Entity>
void readAttributes(EntityReader &reader, Entity &entity, const EntityAttributes<Entity> &table)
{
    for (const EntityAttribute<Entity> &row : table) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(entity.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    entity.*member = reader.text(row.key);
                else if constexpr (std::is_same_v<T, double>)
                    entity.*member = reader.number(row.key);
                else if constexpr (std::is_same_v<T, int>)
                    entity.*member = reader.integer(row.key);
                else
                    entity.*member = reader.flag(row.key);
            },
            row.field);
    }
}

// Writes every attribute of the table, in table order, in the field's written form.
template <class Entity>
void writeAttributes(EntityWriter &writer, const Entity &entity, const EntityAttributes<Entity> &table)
{
    for (const EntityAttribute<Entity> &row : table) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(entity.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    writer.text(row.key, entity.*member);
                else if constexpr (std::is_same_v<T, double>) {
                    if (row.decimals == GeneralNumberFormat)
                        writer.text(row.key, QString::number(entity.*member));
                    else
                        writer.number(row.key, entity.*member, row.decimals);
                } else if constexpr (std::is_same_v<T, int>)
                    writer.integer(row.key, entity.*member);
                else
                    writer.flag(row.key, entity.*member);
            },
            row.field);
    }
}

// For the classes that keep unknown attributes: every attribute of the element into
// `copy` first, then the class's own, in table order.
template <class Entity>
void readKeptAttributes(BaseModel &element, Entity &entity, AttributeCopy &copy, const EntityAttributes<Entity> &table)
{
    copy.fill(element);
    EntityReader reader(element);
    readAttributes(reader, entity, table);
}

// The kept attributes in key order, then the class's own, which take over a kept one
// of the same name (any letter case) in its place.
template <class Entity>
EntityWriter writeKeptAttributes(const QString &elementName, const Entity &entity, const AttributeCopy &copy,
                                 const EntityAttributes<Entity> &table)
{
    EntityWriter writer(elementName);
    copy.writeTo(writer);
    writeAttributes(writer, entity, table);
    return writer;
}

// Calls read(child) for each child of `element` named exactly `name`, in document order.
template <class Read>
void forEachChild(const BaseModel &element, const QString &name, Read read)
{
    for (const BaseModel &child : element.ChildNodes()) {
        if (child.get_Name() == name)
            read(child);
    }
}

// Calls read(grandchild) for each child named `item` of each child named `group`:
// the "Panels"/"Panel", "Machines"/"Machining" shape of the order file.
template <class Read>
void forEachGroupedChild(const BaseModel &element, const QString &group, const QString &item, Read read)
{
    forEachChild(element, group, [&](const BaseModel &groupElement) { forEachChild(groupElement, item, read); });
}

// A child element `groupName` holding each non-null entry's Serialize() in list order.
template <class Child>
BaseModel serializeGroup(const QString &groupName, const QList<QSharedPointer<Child>> &list)
{
    BaseModel group(groupName);
    for (const QSharedPointer<Child> &child : list) {
        if (child)
            group.AddChild(child->Serialize());
    }
    return group;
}

// Sorts a list of shared entities in place, stably, with null entries last.
template <class T, class Less>
void sortEntities(QList<QSharedPointer<T>> &list, Less less)
{
    std::stable_sort(list.begin(), list.end(), [&](const QSharedPointer<T> &a, const QSharedPointer<T> &b) {
        if (!a || !b)
            return a && !b;
        return less(*a, *b);
    });
}

// "0x" and the object's address in lower-case hexadecimal: tells live objects apart.
VELMOR_ENTITY_EXPORT QString objectAddressText(const void *object);
// <prefix><local time yyyyMMddhhmmsszzz>_0x<address>: a run-time identifier of one object.
VELMOR_ENTITY_EXPORT QString objectIdentifier(const QString &prefix, const void *object);

} // namespace PRODENTITY
