#pragma once

#include "velmor_entity_export.h"

#include <QList>
#include <QMetaType>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace PRODENTITY {

// One XML element in memory: a name, attributes looked up without regard to case
// (stored as spelled, in the order first added) and child elements in order.
class VELMOR_ENTITY_EXPORT BaseModel
{
public:
    explicit BaseModel(const QString &name = QString());
    BaseModel(const QMap<QString, QString> &properties, const QString &name);

    QString get_Name() const { return m_name; }
    void set_Name(const QString &name) { m_name = name; }

    void SetProperty(const QString &key, const QString &value);
    // SetProperty for readers that hold the key's lower-case form already.
    void SetPropertyLowered(const QString &key, const QString &lowerKey, const QString &value);
    // Reading an absent key adds it with the empty value, so a later write carries it.
    QString GetProperty(const QString &key);
    QString GetPropertyBySensitive(const QString &key);
    // The value, or the empty string when absent; unlike GetProperty it adds nothing.
    QString PropertyValue(const QString &key) const;
    bool Contains(const QString &key) const;
    void DelProperty(const QString &key);
    QStringList Keys() const { return m_keys; }
    // Calls f(lower-case key, value) for every attribute, in lower-case key order.
    template <class F>
    void ForEachProperty(F &&f) const
    {
        for (auto it = m_props.cbegin(); it != m_props.cend(); ++it)
            f(it.key(), it->second);
    }

    QString GetNodeProperty(const QString &name);
    void SetNodeProperty(const QString &name, const QString &value, bool search);

    void AddChild(const BaseModel &child);
    void AddChildren(const QList<BaseModel> &children);
    QList<BaseModel> &ChildNodes() { return m_children; }
    const QList<BaseModel> &ChildNodes() const { return m_children; }
    void ClearChildren() { m_children.clear(); }
    void DelChildren(int index);

    bool IsEqual(const BaseModel &other) const;

private:
    using Properties = QMap<QString, QPair<QString, QString>>;
    Properties::const_iterator findProperty(const QString &key) const;

    QString m_name;
    QMap<QString, QPair<QString, QString>> m_props; // lower-case key -> (spelling, value)
    QStringList m_keys;                              // spellings in first-added order
    QList<BaseModel> m_children;
};

} // namespace PRODENTITY

Q_DECLARE_METATYPE(PRODENTITY::BaseModel)
