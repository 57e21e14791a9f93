/*
 * Builds run-time identifiers from local time and an object's address, so two live objects stamped
 * in the same millisecond still differ.
 */
#include "EntityAttributes.h"

#include <QDateTime>

namespace PRODENTITY {

QString objectAddressText(const void *object)
{
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(object), 16);
}

QString objectIdentifier(const QString &prefix, const void *object)
{
    return prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"))
           + QLatin1Char('_') + objectAddressText(object);
}

} // namespace PRODENTITY
