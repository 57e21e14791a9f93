#pragma once

#include "velmor_core_export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace Velmor {

class OrderedJsonArray;

// Compact JSON text whose members stand in the order they are added, with every string
// escaped as JSON requires. Request bodies with a fixed member order are written with it,
// never pasted together.
class VELMOR_CORE_EXPORT OrderedJsonObject
{
public:
    OrderedJsonObject &add(const QString &name, const QString &value);
    OrderedJsonObject &add(const QString &name, const char *value) { return add(name, QString::fromUtf8(value)); }
    OrderedJsonObject &add(const QString &name, int value);
    OrderedJsonObject &add(const QString &name, qint64 value);
    OrderedJsonObject &add(const QString &name, double value);
    OrderedJsonObject &add(const QString &name, bool value);
    OrderedJsonObject &add(const QString &name, const OrderedJsonObject &value);
    OrderedJsonObject &add(const QString &name, const OrderedJsonArray &value);
    // Any framework JSON value (objects keep the framework's member order).
    OrderedJsonObject &add(const QString &name, const QJsonValue &value);
    // Ready-made members ("key":value pairs without braces) from a caller. Appended only
    // when they form complete members on their own; false otherwise, and nothing is added.
    bool addMembersText(const QString &members);

    bool isEmpty() const { return m_members.isEmpty(); }
    QByteArray toJson() const;

private:
    OrderedJsonObject &addRaw(const QString &name, const QByteArray &json);
    QByteArray m_members;
};

class VELMOR_CORE_EXPORT OrderedJsonArray
{
public:
    OrderedJsonArray &append(const QString &value);
    OrderedJsonArray &append(int value);
    OrderedJsonArray &append(const OrderedJsonObject &value);
    OrderedJsonArray &append(const QJsonValue &value);

    bool isEmpty() const { return m_items.isEmpty(); }
    QByteArray toJson() const;

private:
    OrderedJsonArray &appendRaw(const QByteArray &json);
    QByteArray m_items;
};

// A JSON string literal (quotes included) for `text`.
VELMOR_CORE_EXPORT QByteArray jsonString(const QString &text);

} // namespace Velmor
