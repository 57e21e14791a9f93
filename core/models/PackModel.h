#pragma once

#include "velmor_core_export.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// One pack (package) of an order.
struct VELMOR_CORE_EXPORT PackModel
{
    PackModel() = default;
    explicit PackModel(QJsonObject obj);

    QString packID;
    QString packNo;
    int packSeq = 0;
    int packType = 0;
    QString diyPackType;
    int packState = 0;
    int packQty = 0;
    int packConfirm = 0;
    QString storeArea;
    QString deliveryID;
    bool isDelete = false;
    QString packDate;
    QString packUserCode;
    QString packUserName;
    QString storeDate;
    QString storeUserCode;
    QString storeUserName;
    QString creatorName;
    QString operateUserCode;
    QString operateUserName;
    QString factoryOrderCode;
    QMap<QString, int> partItems; // part id -> count
};

// The pack as the station's local records store it; PackModel(QJsonObject) reads it back.
// creatorName and factoryOrderCode are not written.
VELMOR_CORE_EXPORT QJsonObject packModelToJson(const PackModel &pack);
