#pragma once
// Reads attributes of one start element into record fields. Names match exactly;
// an absent attribute leaves the field alone, an unconvertible number gives 0.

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
            field = float(m_attributes.value(name).toDouble());
    }
    void number(QLatin1String name, double &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = m_attributes.value(name).toDouble();
    }
    void number(QLatin1String name, int &field) const
    {
        if (m_attributes.hasAttribute(name))
            field = m_attributes.value(name).toInt(nullptr, 10);
    }

private:
    const QXmlStreamAttributes &m_attributes;
};

} // namespace labeldata
