#pragma once
// Reads attributes of one start element into record fields. Names match exactly;
// an absent attribute leaves the field alone; numbers follow Numbers.h.

#include "Numbers.h"

#include <QXmlStreamAttributes>

namespace labeldata {

// An element or attribute name against a literal: the length decides most names before
// any character is compared.
inline bool sameName(const QStringRef &name, QLatin1String literal)
{
    if (name.size() != literal.size())
        return false;
    const QChar *c = name.unicode();
    const char *l = literal.data();
    for (int i = 0; i < literal.size(); ++i) {
        if (c[i].unicode() != static_cast<unsigned char>(l[i]))
            return false;
    }
    return true;
}

class AttributeReader
{
public:
    explicit AttributeReader(const QXmlStreamAttributes &attributes)
        : m_attributes(attributes)
        , m_count(attributes.size())
    {
        const int cached = m_count < kCached ? m_count : kCached;
        for (int i = 0; i < m_count; ++i) {
            const QStringRef name = attributes[i].qualifiedName();
            if (name.size() < 64)
                m_lengths |= quint64(1) << name.size();
            if (i < cached) {
                m_names[i] = name.unicode();
                m_sizes[i] = name.size();
            }
        }
    }

    bool has(QLatin1String name) const { return find(name) != nullptr; }

    void text(QLatin1String name, QString &field) const
    {
        if (const QXmlStreamAttribute *attribute = find(name))
            field = attribute->value().toString();
    }
    void number(QLatin1String name, float &field) const
    {
        if (const QXmlStreamAttribute *attribute = find(name))
            field = floatFrom(attribute->value());
    }
    void number(QLatin1String name, double &field) const
    {
        if (const QXmlStreamAttribute *attribute = find(name))
            field = doubleFrom(attribute->value());
    }
    void number(QLatin1String name, int &field) const
    {
        if (const QXmlStreamAttribute *attribute = find(name))
            field = intFrom(attribute->value());
    }

private:
    // The first attribute of that qualified name, as QXmlStreamAttributes::value answers.
    // A panel is read by a hundred names against its few dozen attributes: most names
    // are told absent by their length alone, the rest compared against the names taken
    // out of the attributes once.
    const QXmlStreamAttribute *find(QLatin1String name) const
    {
        const int size = name.size();
        if (size < 64 && !(m_lengths & (quint64(1) << size)))
            return nullptr;
        const int cached = m_count < kCached ? m_count : kCached;
        const char *l = name.data();
        for (int i = 0; i < cached; ++i) {
            if (m_sizes[i] != size)
                continue;
            const QChar *c = m_names[i];
            int k = 0;
            while (k < size && c[k].unicode() == static_cast<unsigned char>(l[k]))
                ++k;
            if (k == size)
                return &m_attributes[i];
        }
        for (int i = cached; i < m_count; ++i) {
            if (sameName(m_attributes[i].qualifiedName(), name))
                return &m_attributes[i];
        }
        return nullptr;
    }

    static constexpr int kCached = 64;
    const QXmlStreamAttributes &m_attributes;
    const int m_count;
    quint64 m_lengths = 0; // bit n: some attribute name has n characters
    const QChar *m_names[kCached];
    int m_sizes[kCached];
};

} // namespace labeldata
