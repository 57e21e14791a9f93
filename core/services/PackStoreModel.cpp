/*
 * Writes a storage record as one flat JSON object of six text members, an unset one as empty text.
 */
#include "PackStoreModel.h"

QJsonObject PackStoreModel::toJson() const
{
    return QJsonObject{{QStringLiteral("packID"), packID},       {QStringLiteral("packNo"), packNo},
                       {QStringLiteral("storeAreaCode"), storeAreaCode}, {QStringLiteral("storeArea"), storeArea},
                       {QStringLiteral("storeDate"), storeDate}, {QStringLiteral("storeName"), storeName}};
}
