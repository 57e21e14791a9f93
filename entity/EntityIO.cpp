/*
 * Holds the text conversions shared by the entity classes, the writer that applies them while
 * building an element, and the store for kept attributes. Parsing never reports failure: unusable
 * text becomes 0 or false.
 */
#include "EntityIO.h"

#include <cmath>

namespace PRODENTITY {

namespace EntityValue {

double toDouble(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);   // QString::toDouble is C-locale
    return (ok && std::isfinite(v)) ? v : 0.0;
}

// The whole text must be an integer in range: " 12 " gives 12, but "12.0" and "2147483648" give 0.
int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Unlike the number parsers, this does not trim, so " true" is false, as is "1".
bool toBool(const QString &text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString fromDouble(double value, int decimals)
{
    // Digits beyond the given decimals are lost on writing: 0.126 with two decimals becomes
    // "0.13".
    return QString::number(value, 'f', decimals);
}

QString fromInt(int value)
{
    return QString::number(value);
}

QString fromBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace EntityValue

EntityWriter &EntityWriter::text(const QString &key, const QString &value)
{
    m_element.SetProperty(key, value);
    return *this;
}

EntityWriter &EntityWriter::number(const QString &key, double value, int decimals)
{
    m_element.SetProperty(key, EntityValue::fromDouble(value, decimals));
    return *this;
}

EntityWriter &EntityWriter::integer(const QString &key, int value)
{
    m_element.SetProperty(key, EntityValue::fromInt(value));
    return *this;
}

EntityWriter &EntityWriter::flag(const QString &key, bool value)
{
    m_element.SetProperty(key, EntityValue::fromBool(value));
    return *this;
}

EntityWriter &EntityWriter::child(const BaseModel &child)
{
    m_element.AddChild(child);
    return *this;
}

void AttributeCopy::fill(const BaseModel &element)
{
    // Clearing first keeps attributes of an earlier element from mixing in.
    m_map.clear();
    BaseModel copy = element;   // GetProperty is non-const; the keys exist, so nothing is added
    const QStringList keys = copy.Keys();
    for (const QString &key : keys)
        m_map.insert(key, copy.GetProperty(key));
}

void AttributeCopy::writeTo(BaseModel &element) const
{
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        element.SetProperty(it.key(), it.value());
}

} // namespace PRODENTITY
