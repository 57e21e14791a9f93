#pragma once
// The coercion rules of the service records: what a member counts as when it is missing
// or of another JSON type than expected.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <cmath>
#include <limits>

namespace Velmor::json {

// A JSON string, else empty.
inline QString text(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString();
}

// A JSON number that is a whole number within int range, else 0.
inline int whole(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

// A JSON number that is a whole number within 64-bit range, else 0.
inline qint64 whole64(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // 2^63 itself is the first double past the range.
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return 0;
    return static_cast<qint64>(d);
}

// A JSON number, else 0.0.
inline double number(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : 0.0;
}

// A JSON bool, else false.
inline bool boolean(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

// A JSON string of decimal digits gives its value (0 when it is not one); anything else
// follows the whole-number rule.
inline int wholeOrDigits(const QJsonValue &v)
{
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok, 10);
        return ok ? n : 0;
    }
    return whole(v);
}

// A quantity from outside: a finite JSON number from 0 to the int range, or a text that
// reads as one ("3"); `ok` says whether it was one (the value is then 0). A denormal is
// none: it would wait as a part left to pack that shows as 0.
inline double quantity(const QJsonValue &v, bool *ok = nullptr)
{
    bool read = v.isDouble();
    double d = v.toDouble();
    if (v.isString())
        d = v.toString().trimmed().toDouble(&read);
    read = read && std::isfinite(d) && d >= 0 && d <= std::numeric_limits<int>::max()
        && std::fpclassify(d) != FP_SUBNORMAL;
    if (ok)
        *ok = read;
    return read ? d + 0.0 : 0.0; // -0 reads as 0
}

// An array of {keyName: text, countName: whole number} into a map; later entries win,
// a non-object element counts as an empty object.
inline QMap<QString, int> countMap(const QJsonValue &v, const QString &keyName, const QString &countName)
{
    QMap<QString, int> map;
    const QJsonArray items = v.toArray();
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        map.insert(text(o.value(keyName)), whole(o.value(countName)));
    }
    return map;
}

} // namespace Velmor::json
