#pragma once
// The rules every entity class follows when it is read from an element and
// written back: number and flag parsing, formats, and the kept unknown attributes.

#include "BaseModel.h"
#include "velmor_entity_export.h"

#include <QMap>
#include <QString>

namespace PRODENTITY {

namespace EntityValue {
// C-locale decimal, surrounding white space allowed; anything else (and non-finite) is 0.
VELMOR_ENTITY_EXPORT double toDouble(const QString &text);
// Base-10 32-bit integer, optional sign, surrounding white space allowed; anything else is 0.
VELMOR_ENTITY_EXPORT int toInt(const QString &text);
// True exactly for "true" in any letter case.
VELMOR_ENTITY_EXPORT bool toBool(const QString &text);

// Fixed point with `decimals` digits (two unless a class says otherwise).
VELMOR_ENTITY_EXPORT QString fromDouble(double value, int decimals = 2);
VELMOR_ENTITY_EXPORT QString fromInt(int value);
VELMOR_ENTITY_EXPORT QString fromBool(bool value);
} // namespace EntityValue

// Reads typed attributes from an element with GetProperty, so an absent key is
// added to the element read (which matters only for by-pointer constructors).
class VELMOR_ENTITY_EXPORT EntityReader
{
public:
    explicit EntityReader(BaseModel &element) : m_element(&element), m_view(&element) {}
    // Adds nothing to the element: for constructors that read a copy of their element and
    // consult none of the added keys afterwards.
    static EntityReader readOnly(const BaseModel &element) { return EntityReader(element); }

    // True when the element carries exactly this name (case-sensitive).
    bool is(const QString &elementName) const { return m_view->get_Name() == elementName; }

    QString text(const QString &key) { return value(key); }
    double number(const QString &key) { return EntityValue::toDouble(value(key)); }
    int integer(const QString &key) { return EntityValue::toInt(value(key)); }
    bool flag(const QString &key) { return EntityValue::toBool(value(key)); }

    // The element when this reader adds nothing to it, else null.
    const BaseModel *readOnlyElement() const { return m_element ? nullptr : m_view; }

private:
    explicit EntityReader(const BaseModel &element) : m_view(&element) {}
    QString value(const QString &key)
    {
        return m_element ? m_element->GetProperty(key) : m_view->PropertyValue(key);
    }

    BaseModel *m_element = nullptr; // null when read-only
    const BaseModel *m_view;
};

// Builds the element an entity serialises to; attributes come out in call order.
class VELMOR_ENTITY_EXPORT EntityWriter
{
public:
    explicit EntityWriter(const QString &elementName) : m_element(elementName) {}

    EntityWriter &text(const QString &key, const QString &value);
    EntityWriter &number(const QString &key, double value, int decimals = 2);
    EntityWriter &integer(const QString &key, int value);
    EntityWriter &flag(const QString &key, bool value);
    EntityWriter &child(const BaseModel &child);

    BaseModel &element() { return m_element; }
    BaseModel result() const { return m_element; }

private:
    BaseModel m_element;
};

// Attributes a class does not know, kept so that they survive a read and a write.
// Held privately by the classes that keep unknown attributes.
class VELMOR_ENTITY_EXPORT AttributeCopy
{
public:
    // Every attribute of the element, as spelled there.
    void fill(const BaseModel &element);
    // Writes the kept attributes in ascending key order; call before the class's own.
    void writeTo(BaseModel &element) const;
    void writeTo(EntityWriter &writer) const { writeTo(writer.element()); }

    const QMap<QString, QString> &map() const { return m_map; }
    bool isEmpty() const { return m_map.isEmpty(); }

private:
    QMap<QString, QString> m_map;
};

} // namespace PRODENTITY
