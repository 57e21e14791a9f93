#pragma once

#include "velmor_core_export.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// One part of an order: a panel, a hardware item or another produced item.
struct VELMOR_CORE_EXPORT PartModel
{
    PartModel() = default;
    explicit PartModel(QJsonObject obj);

    QString basicMaterial;
    QString orderNo;
    QString cabinetName;
    QString cabinetUid;
    QString roomName;
    QString category;
    QString diyCategory;
    QString material;
    QString partID;
    QString partName;
    QString partNumber;
    QString unit;
    QString style;
    QString id;
    double num = 0.0;
    double packedNum = 0.0;
    double partHeight = 0.0;
    double partLength = 0.0;
    double partWidth = 0.0;
    double thickness = 0.0;
    int partType = 0;
    bool isPack = false;
    QString packID; // empty while the part is in no pack
    bool isCanPack = false;
    QString remark;
    QMap<QString, int> packItems; // pack id -> count
};
