/*
 * Turns one pack into JSON in two forms, pairing partIDs and partNums by index. toJson also lists
 * the bare ids beside the paired items.
 */
#include "PackPartModel.h"

#include <QJsonArray>

QJsonObject PackPartModel::toJson() const
{
    // The loop below reads partNums at each index of partIDs, so a shorter partNums would be read
    // past its end without this check.
    if (!hasAllPartNums())
        return QJsonObject();
    QJsonArray ids;
    QJsonArray items;
    for (int i = 0; i < partIDs.size(); ++i) {
        ids.append(partIDs.at(i));
        items.append(QJsonObject{{QStringLiteral("partID"), partIDs.at(i)}, {QStringLiteral("partNum"), partNums.at(i)}});
    }
    return QJsonObject{{QStringLiteral("packType"), packType},     {QStringLiteral("pkgCategory"), pkgCategory},
                       {QStringLiteral("packDate"), packDate},     {QStringLiteral("packNo"), packNo},
                       {QStringLiteral("packQty"), packQty},       {QStringLiteral("packSeq"), packSeq},
                       {QStringLiteral("partID"), ids},            {QStringLiteral("partItems"), items}};
}

QJsonObject PackPartModel::toGatewayJson() const
{
    if (!hasAllPartNums())
        return QJsonObject();
    QJsonArray items;
    // Bounded by partIDs: with 2 ids and 3 quantities the third quantity is left out.
    for (int i = 0; i < partIDs.size(); ++i)
        items.append(QJsonObject{{QStringLiteral("partID"), partIDs.at(i)}, {QStringLiteral("partNum"), partNums.at(i)}});
    return QJsonObject{{QStringLiteral("packType"), packType}, {QStringLiteral("packDate"), packDate},
                       {QStringLiteral("packNo"), packNo},     {QStringLiteral("packQty"), packQty},
                       {QStringLiteral("packSeq"), packSeq},   {QStringLiteral("partItems"), items}};
}
