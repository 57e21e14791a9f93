#pragma once

#include <QString>

// One panel or hardware item of a pack, as the order service lists them.
struct PanelRelation
{
    QString orderNo;
    QString panelID;
    QString partNumber;
    QString partName;
    QString cabinetName;
    QString roomName;
    QString cabinetCraftMark;
    QString cabPartNumber;
    QString cabinetNo;
    double cabinetHeight = 0.0;
    double cabinetLength = 0.0;
    double cabinetWidth = 0.0;
    QString sizeOrStyle; // a panel's "size", a hardware item's "style"
    double width = 0.0;
    double length = 0.0;
    double thickness = 0.0;
    QString metalID;
    QString priceP;
    QString packBarCode;
    QString material;
    QString face5ID;
    QString face6ID;
    QString basicMaterial;
    QString category;
    double actualLength = 0.0;
    double actualWidth = 0.0;
    double num = 0.0;
    QString unit;
    QString doorDirection;
    bool isOutsourcing = false;
    QString craftMark;
};
