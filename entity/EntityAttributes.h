#pragma once
// Table-driven reading and writing of an entity's attributes: each class lists its
// attributes once, in its fixed order, and EntityReader/EntityWriter do the rest.

#include "BaseModel.h"
#include "EntityIO.h"

#include <QHash>
#include <QList>
#include <QVarLengthArray>
#include <QVector>
#include <QSharedPointer>
#include <QString>

#include <algorithm>
#include <initializer_list>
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

// An entity's attribute table, with its rows by lower-case key so that a read-only
// reader walks the element's few attributes instead of looking up every row.
template <class Entity>
class EntityAttributes : public std::vector<EntityAttribute<Entity>>
{
public:
    EntityAttributes(std::initializer_list<EntityAttribute<Entity>> rows)
        : std::vector<EntityAttribute<Entity>>(rows)
    {
        for (int i = 0; i < int(this->size()); ++i)
            m_rowsByKey[this->at(i).key.toLower()].append(i);
    }

    const QVector<int> *rowsOf(const QString &lowerKey) const
    {
        const auto it = m_rowsByKey.constFind(lowerKey);
        return it == m_rowsByKey.cend() ? nullptr : &*it;
    }

private:
    QHash<QString, QVector<int>> m_rowsByKey;
};

namespace detail {
template <class Entity, class T>
void assignAttribute(EntityReader &reader, Entity &entity, T Entity::*member, const QString &key)
{
    if constexpr (std::is_same_v<T, QString>)
        entity.*member = reader.text(key);
    else if constexpr (std::is_same_v<T, double>)
        entity.*member = reader.number(key);
    else if constexpr (std::is_same_v<T, int>)
        entity.*member = reader.integer(key);
    else
        entity.*member = reader.flag(key);
}

template <class Entity, class T>
void assignValue(Entity &entity, T Entity::*member, const QString &text)
{
    if constexpr (std::is_same_v<T, QString>)
        entity.*member = text;
    else if constexpr (std::is_same_v<T, double>)
        entity.*member = EntityValue::toDouble(text);
    else if constexpr (std::is_same_v<T, int>)
        entity.*member = EntityValue::toInt(text);
    else
        entity.*member = EntityValue::toBool(text);
}
} // namespace detail

// Reads every attribute of the table, in table order, converting by the field's type.
// An absent attribute reads as the empty text.
template <class Entity>
void readAttributes(EntityReader &reader, Entity &entity, const EntityAttributes<Entity> &table)
{
    const BaseModel *view = reader.readOnlyElement();
    if (!view) {
        for (const EntityAttribute<Entity> &row : table)
            std::visit([&](auto member) { detail::assignAttribute(reader, entity, member, row.key); }, row.field);
        return;
    }
    QVarLengthArray<const QString *, 128> values(int(table.size()));
    std::fill(values.begin(), values.end(), nullptr);
    view->ForEachProperty([&](const QString &lowerKey, const QString &value) {
        if (const QVector<int> *rows = table.rowsOf(lowerKey)) {
            for (int row : *rows)
                values[row] = &value;
        }
    });
    const QString empty;
    for (int i = 0; i < int(table.size()); ++i) {
        const QString &text = values[i] ? *values[i] : empty;
        std::visit([&](auto member) { detail::assignValue(entity, member, text); }, table[i].field);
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
