#include "OrderedJson.h"
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace Velmor {

QByteArray jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

namespace {

QByteArray numberText(double value)
{
    // JSON has no NaN or infinity; the framework's writer gives null for them too.
    if (!std::isfinite(value))
        return "null";
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toUtf8();
}

QByteArray valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? "true" : "false";
    case QJsonValue::Double: return numberText(value.toDouble());
    case QJsonValue::String: return jsonString(value.toString());
    case QJsonValue::Array: return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object: return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    default: return "null";
    }
}

} // namespace

OrderedJsonObject &OrderedJsonObject::addRaw(const QString &name, const QByteArray &json)
{
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += jsonString(name) + ':' + json;
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &name, const QString &value) { return addRaw(name, jsonString(value)); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, int value) { return addRaw(name, QByteArray::number(value)); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, qint64 value) { return addRaw(name, QByteArray::number(value)); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, double value) { return addRaw(name, numberText(value)); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, bool value) { return addRaw(name, value ? "true" : "false"); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, const OrderedJsonObject &value) { return addRaw(name, value.toJson()); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, const OrderedJsonArray &value) { return addRaw(name, value.toJson()); }
OrderedJsonObject &OrderedJsonObject::add(const QString &name, const QJsonValue &value) { return addRaw(name, valueText(value)); }

bool OrderedJsonObject::addMembersText(const QString &members)
{
    const QByteArray text = members.toUtf8().trimmed();
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside('{' + text + '}', &error);
    if (text.isEmpty() || error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += text;
    return true;
}

QByteArray OrderedJsonObject::toJson() const
{
    return '{' + m_members + '}';
}

OrderedJsonArray &OrderedJsonArray::appendRaw(const QByteArray &json)
{
    if (!m_items.isEmpty())
        m_items += ',';
    m_items += json;
    return *this;
}

OrderedJsonArray &OrderedJsonArray::append(const QString &value) { return appendRaw(jsonString(value)); }
OrderedJsonArray &OrderedJsonArray::append(int value) { return appendRaw(QByteArray::number(value)); }
OrderedJsonArray &OrderedJsonArray::append(const OrderedJsonObject &value) { return appendRaw(value.toJson()); }
OrderedJsonArray &OrderedJsonArray::append(const QJsonValue &value) { return appendRaw(valueText(value)); }

QByteArray OrderedJsonArray::toJson() const
{
    return '[' + m_items + ']';
}

} // namespace Velmor
