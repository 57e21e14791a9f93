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

    bool has(QLatin1String name) const { return m_attributes.hasAttribute(name); }

    void text(QLatin1String name, QString &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = m_attributes.value(name).toString();
    }
    void number(QLatin1String name, float &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = floatFrom(m_attributes.value(name));
    }
    void number(QLatin1String name, double &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = doubleFrom(m_attributes.value(name));
    }
    void number(QLatin1String name, int &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = intFrom(m_attributes.value(name));
    }

private:
    const QXmlStreamAttributes &m_attributes;
};

} // namespace labeldata
