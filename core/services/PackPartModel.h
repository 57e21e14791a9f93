#pragma once

#include "velmor_core_export.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One finished pack as packPart sends it.
struct VELMOR_CORE_EXPORT PackPartModel
{
    int packType = 0; // 0 panels, otherwise hardware
    QString pkgCategory;
    QString packDate;
    QString packNo;
    int packQty = 0;
    QString packSeq;     // decimal text, sent as a string
    QStringList partIDs;
    QStringList partNums; // element i is the quantity of partIDs[i]

    // False when a part id has no quantity beside it: such a pack is never sent.
    bool hasAllPartNums() const { return partNums.size() >= partIDs.size(); }
    // The pack as the order service reads it; an empty object when a part has no quantity.
    QJsonObject toJson() const;
    // The pack as the gateway's services read it (no category, parts as "partItems");
    // an empty object when a part has no quantity.
    QJsonObject toGatewayJson() const;
};
