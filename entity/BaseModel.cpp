/*
 * Keeps the attributes and children of one element. Attributes live in two containers that must
 * change together: m_props finds spelling and value by lower-case key, and m_keys holds the same
 * spellings in order. Values are set through SetPropertyLowered and looked up through
 * findProperty. Children are held by value, so a model carries its whole subtree when copied.
 */
#include "BaseModel.h"

#include <QVarLengthArray>

namespace PRODENTITY {

BaseModel::BaseModel(const QString &name)
    : m_name(name)
{
}

BaseModel::BaseModel(const QMap<QString, QString> &properties, const QString &name)
    : m_name(name)
{
    // The map is walked in key order, so m_keys starts out sorted. Of keys that differ only in
    // case the last wins: Width sorts before width, so width gives the spelling and the value.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        SetProperty(it.key(), it.value());
}

void BaseModel::SetProperty(const QString &key, const QString &value)
{
    SetPropertyLowered(key, key.toLower(), value);
}

// k must be the lower-case form of key, or later lookups miss the entry.
void BaseModel::SetPropertyLowered(const QString &key, const QString &k, const QString &value)
{
    auto it = m_props.find(k);
    if (it == m_props.end()) {
        m_keys.append(key);
    } else if (it->first != key) {
        // The new spelling takes the old one's place: setting WIDTH after Width keeps one entry at
        // the same position.
        const int pos = m_keys.indexOf(it->first);
        if (pos >= 0)
            m_keys[pos] = key;
    }
    m_props.insert(k, qMakePair(key, value));
}

BaseModel::Properties::const_iterator BaseModel::findProperty(const QString &key) const
{
    // Entity readers look up a hundred keys per element: an ASCII key is lowered on the
    // stack rather than in a new string each time.
    QVarLengthArray<QChar, 64> lower(key.size());
    for (int i = 0; i < key.size(); ++i) {
        const ushort c = key.at(i).unicode();
        if (c >= 0x80)
            return m_props.constFind(key.toLower());
        lower[i] = QChar(c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c);
    }
    // The raw string only borrows the stack buffer, which is enough for a lookup but must not be
    // stored.
    return m_props.constFind(QString::fromRawData(lower.constData(), lower.size()));
}

QString BaseModel::GetProperty(const QString &key)
{
    const auto it = findProperty(key);
    if (it != m_props.cend())
        return it->second;
    SetProperty(key, QString());
    return QString();
}

QString BaseModel::PropertyValue(const QString &key) const
{
    const auto it = findProperty(key);
    return it != m_props.cend() ? it->second : QString();
}

QString BaseModel::GetPropertyBySensitive(const QString &key)
{
    return GetProperty(key);
}

bool BaseModel::Contains(const QString &key) const
{
    return findProperty(key) != m_props.cend();
}

void BaseModel::DelProperty(const QString &key)
{
    const auto it = m_props.find(key.toLower());
    if (it == m_props.end())
        return;
    // The list needs the spelling held in the entry, so this comes before the erase.
    m_keys.removeOne(it->first);
    m_props.erase(it);
}

// The value sits in a child called name, under an attribute of that same name. The first such
// child counts, and its name must match in case.
QString BaseModel::GetNodeProperty(const QString &name)
{
    for (BaseModel &child : m_children) {
        if (child.m_name == name)
            return child.GetProperty(name);
    }
    return QString();
}

void BaseModel::SetNodeProperty(const QString &name, const QString &value, bool search)
{
    if (search) {
        for (BaseModel &child : m_children) {
            if (child.m_name == name) {
                child.SetProperty(name, value);
                return;
            }
        }
    }
    // Without search a further child is added even if one of this name exists, and GetNodeProperty
    // goes on reading the first.
    BaseModel child(name);
    child.SetProperty(name, value);
    m_children.append(child);
}

void BaseModel::AddChild(const BaseModel &child)
{
    m_children.append(child);
}

void BaseModel::AddChildren(const QList<BaseModel> &children)
{
    m_children.append(children);
}

void BaseModel::DelChildren(int index)
{
    if (index >= 0 && index < m_children.size())
        m_children.removeAt(index);
}

bool BaseModel::IsEqual(const BaseModel &other) const
{
    if (m_props.size() != other.m_props.size())
        return false;
    // With equal counts and unique keys, looking up in one direction is enough. The spelling of a
    // key counts, its place in m_keys does not.
    for (auto it = m_props.cbegin(); it != m_props.cend(); ++it) {
        const auto o = other.m_props.constFind(it.key());
        if (o == other.m_props.cend() || o->first != it->first || o->second != it->second)
            return false;
    }
    if (m_children.size() != other.m_children.size())
        return false;
    for (int i = 0; i < m_children.size(); ++i) {
        if (!m_children.at(i).IsEqual(other.m_children.at(i)))
            return false;
    }
    return true;
}

} // namespace PRODENTITY
