/*
 * Groups plain values so that one sPanelData holds everything about a panel by value, with no
 * pointers to manage. Each edge, hole, outline and slot entry repeats the panelId, so it can be
 * matched to its panel even outside the lists. Numbers declared here start at 0 and flags at
 * false, so a member nobody filled looks the same as a stored zero.
 */
#pragma once
// Data of one panel label record: identity, sizes, position on its board, label row
// and the edge, hole, outline and slot messages.

#include "LabelDesign.h"

#include <QList>
#include <QString>

struct sEdgeMsg
{
    QString panelId;
    double thickness = 0;
    double preMilling = 0;
    int face = 0;
    bool lightFace = false;
};

struct sHoleMsg
{
    QString panelId;
    int type = 0;
    int isGenCode = 0;
    int face = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    double diameter = 0;
    double depth = 0;
};

struct sOutLineMsg
{
    QString panelId;
    QString lineId;
    double x = 0;
    double y = 0;
    double angle = 0;
    double thickness = 0;
};

struct sSlotMsg
{
    QString panelId;
    int type = 0;
    int face = 0;
    double startX = 0;
    double startY = 0;
    double startZ = 0;
    double endX = 0;
    double endY = 0;
    double spare = 0;
    double depth = 0;
    double width = 0;
    int isGenCode = 0;
};

struct sPanelData
{
    QString stockInTime;
    QString stockOutTime;
    QString boardId;
    QString packageId;
    int workStatue = 0;
    double rotatedAngle = 0;
    unsigned int flowPosition = 0;
    QString strId;
    int id = 0;
    QString face5Id;
    QString face6Id;
    QString name;
    QString material;
    QString batchNo;
    QString orderNo;
    int type = 0;
    double thickness = 0;
    double produceLength = 0;
    double produceWidth = 0;
    double noEdgedLength = 0;
    double noEdgedWidth = 0;
    QString grain;
    QString priceP;
    QString basicMaterial;
    QString pkgNo;
    int spareNumber = 0;
    double offsetX = 0;
    double offsetY = 0;
    double labelX = 0;
    double labelY = 0;
    double pouRingStore1HandToPanelSideOffset = 0;
    bool isOddments = false;
    QString labelName;
    sLabelDesign labelDesign;
    double rollAngle = 0;
    QList<sEdgeMsg> edges;
    QList<sHoleMsg> holes;
    // One flat list of points, in contrast to inLines below.
    QList<sOutLineMsg> outLines;
    // Each inner list is a separate run of points; joining them would lose where one ends and the
    // next begins.
    QList<QList<sOutLineMsg>> inLines;
    // "slots" is a Qt keyword macro, hence the longer name.
    QList<sSlotMsg> slotList;
};
