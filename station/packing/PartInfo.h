#pragma once
// What the packing page knows of one part beyond the part list: its place in the order's
// cabinet file, its name, size and kind, and how many of its units are packed.

#include "Panel.h"

#include <QSharedPointer>
#include <QString>

struct PartInfo
{
    QString partID;
    QString groupUid;
    QString itemId;
    QString name;
    QString material;
    QString count;
    int scannedCount = 0;
    QString size;
    QString kind;
    QString cabinetName;
    QString orderNo;
    QString orderName;
    QString roomName;
    // The panel as the cabinet file holds it (empty for hardware), shared with the cabinet list.
    QSharedPointer<PRODENTITY::CPanel> panel;
};
