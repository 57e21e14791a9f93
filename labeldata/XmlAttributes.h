#pragma once
// Reads attributes of one start element into record fields. Names match exactly;
// an absent attribute leaves the field alone; numbers follow Numbers.h.

#include "Numbers.h"

#include <QXmlStreamAttributes>

namespace labeldata {

class AttributeReader
{
public:
    explicit AttributeReader(const QXmlStreamAttributes &attributes) : m_attributes(attributes) {}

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
    // The first attribute of that qualified name, as QXmlStreamAttributes::value answers;
    // one pass, and the length decides most names before any character is compared
    // (a panel is read by a hundred names against its few dozen attributes).
    const QXmlStreamAttribute *find(QLatin1String name) const
    {
        for (const QXmlStreamAttribute &attribute : m_attributes) {
            const QStringRef qualified = attribute.qualifiedName();
            if (qualified.size() != name.size())
                continue;
            const QChar *c = qualified.unicode();
            const char *l = name.data();
            int i = 0;
            while (i < name.size() && c[i].unicode() == static_cast<unsigned char>(l[i]))
                ++i;
            if (i == name.size())
                return &attribute;
        }
        return nullptr;
    }

    const QXmlStreamAttributes &m_attributes;
};

} // namespace labeldata
