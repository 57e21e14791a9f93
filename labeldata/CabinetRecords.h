/*
 * Plain value records that form a tree: a cabinet holds its panels and metals, a panel its edges,
 * slope edges and machinings, and a machining its lines. LabelData.cpp has lists of cabinets
 * filled from the order file and passes them to cIntegration, which joins them with the boards.
 * Children are held by value in QList, so copying a cabinet copies the whole tree logically, and
 * changing the copy leaves the source alone. Numbers start at 0 and texts start empty, so a record
 * can be used before all of its fields are set.
 */
#pragma once
// Label records of the order XML (2018 and 2019 layouts), filled by cCabinet.

#include <QHash>
#include <QList>
#include <QString>

struct sEdgeInfo
{
    QString edgeType;
    float thickness = 0;
    float preMilling = 0;
    float x = 0;
    float y = 0;
    float length = 0;
    int face = 0;
    int lightFace = 0;
};

struct sSlopeEdgeInfo
{
    float angle = 0;
    float deltaZ = 0;
    // The face is text here but an int in sEdgeInfo and sMachiningInfo, so matching them needs a
    // conversion.
    QString face;
    QString isFaceUp;
    QString isSlope;
    QString slopeFace;
};

// Holds an end point but no start point, so whoever follows a path must take the start from
// elsewhere; keep the order of sMachiningInfo::lines when copying or filtering.
struct sLineInfo
{
    QString lineId;
    float endX = 0;
    float endY = 0;
    float angle = 0;
    float thickness = 0;
};

struct sMachiningInfo
{
    QString id;
    QString isGenCode;
    float x = 0;
    float y = 0;
    float z = 0;
    float diameter = 0;
    float depth = 0;
    float width = 0;
    int grooveType = 0;
    int holeType = 0;
    // Stored apart from grooveType and holeType; all three start at 0, so a 0 does not tell an
    // unset value from one that was read as 0.
    int type = 0;
    int face = 0;
    QList<sLineInfo> lines;
};

// One Metal element; the order XML gives these no attributes the labels use.
struct sMetalInfo
{
    QString name;
    QString style;
    QString unit;
    int count = 0;
};

struct sPanelInfo
{
    QString isProduce;
    // openXmlFile copies this id into sPanelOffset::panelId, which is the one link between its
    // synthetic boards and the order's panels.
    QString id;
    QString cabinetPanelNo;
    QString name;
    QString material;
    QString materialId;
    QString type;
    QString grain;
    QString productionName;
    QString face5Id;
    QString face6Id;
    QString clerk;
    QString pkgNo;
    QString isAccurate;
    QString basicMaterial;
    QString partNumber;
    QString category;
    QString doorDirection;
    QString hasHorizontalHole;
    QString priceP;
    QString orderNo;
    QString batchNo;
    QString remarksDescribe1;
    QString remarksDescribe2;
    QString remarksDescribe3;
    QString remarksDescribe4;
    QString remarksDescribe5;
    QString craftMark;
    QString partNumber2;
    QString face1HasHHole;
    QString face2HasHHole;
    QString face3HasHHole;
    QString face4HasHHole;
    QString face1HHoleDesc;
    QString face2HHoleDesc;
    QString face3HHoleDesc;
    QString face4HHoleDesc;
    QString orderCountNo;
    QString isAccurate2;
    QString isOutSourcing;
    QString isProduce2;
    QString hSlotFace5;
    QString hSlotFace6;
    QString hVerticalHoleFace5;
    QString hVerticalHoleFace6;
    QString hInnerMillingFace5;
    QString hInnerMillingFace6;
    QString hSlotPanel;
    QString hVerticalHole;
    QString hInnerMilling;
    QString hSlotCount;
    QString slotCount;
    QString verticalHoleCount;
    QString hHoleCount;
    QString edgeGroupTypeName;
    QString handleDirection;
    QString handlePartNumber;
    QString handleName;
    QString originalLength;
    QString originalWidth;
    QString originalActualLength;
    QString originalActualWidth;
    QString cabinetPanelCount;
    QString orderPanelCount;
    QString projectCount;
    QString batchPanelCount;
    QString cabinetPanelNo2;
    QString originalId;
    QString edgeList;
    // Keyed by text, so inserting a key a second time replaces the earlier value.
    QHash<QString, QString> extraFields;
    QString produceNumber;
    // These four values, the edgeList text and the edges list are separate storage; changing one
    // does not update the others. A new numeric member needs an initializer like these, or it
    // starts with an indeterminate value.
    float edgeLeft = 0;
    float edgeBottom = 0;
    float edgeRight = 0;
    float edgeTop = 0;
    float length = 0;
    float width = 0;
    float thickness = 0;
    float actualLength = 0;
    float actualWidth = 0;
    int machiningPoint = 0;
    QList<sEdgeInfo> edges;
    QList<sSlopeEdgeInfo> slopeEdges;
    QList<sMachiningInfo> machinings;
};

struct sCabinetInfo
{
    QString name;
    QString id;
    QString orderDate;
    QString designer;
    QString customId;
    QString batchNo;
    QString thinEdgeValue;
    QString thickEdgeValue;
    QString orderNo;
    QString shopName;
    QString orderName;
    QString customer;
    QString roomName;
    QString customAddress;
    QString taskNo;
    QString comment;
    QString contactRealName;
    QString contactWay;
    QString contactAddress;
    QString diyOrderNo;
    QString craftMark;
    QString cabinetNo;
    QString tel;
    QString deliveryDate;
    QString signUserNickName;
    QString partNumber;
    QString roomName2;
    // Cabinet sizes are text, unlike the float sizes of sPanelInfo.
    QString length;
    QString width;
    QString height;
    QString orderCabinetCount;
    QString batchCabinetCount;
    QString sourceCabinetName;
    QString outsideOrderNo;
    QHash<QString, QString> extraFields;
    int cabinetNumber = 0;
    QList<sPanelInfo> panels;
    QList<sMetalInfo> metals;
};
