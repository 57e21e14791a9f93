/*
 * Plain value records for a cutting result: a board holds its placed panels and wastes by value,
 * and a pack holds its panels. openQuentaFile has them read from the board file and hands the
 * boards to cIntegration. openXmlFile builds boards itself and sets nothing but the panel ids, so
 * code using these records must cope with empty texts and zeros.
 */
#pragma once
// Records of the cutting-result board file, filled by cBoardInfo.

#include <QHash>
#include <QList>
#include <QString>

struct sPanelOffset
{
    QString panelId;
    QString panelName;
    QString spare1;
    QString spare2;
    QString labelName;
    QString panelCount;
    QString boardCount;
    QString curBoardIndex;
    QString curPanelIndex;
    QString alignmentStation;
    QString panelTurnDirection;
    float offsetX = 0;
    float offsetY = 0;
    float spare3 = 0;
    float spare4 = 0;
    float slopePosX = 0;
    float slopePosY = 0;
    float labelX = 0;
    float labelY = 0;
    int cutIndex = 0;
    int rollAngle = 0;
    double stationAngle = 0;
};

struct sWasteInfo
{
    QString id;
    QString panelName;
    double length = 0;
    double width = 0;
    double thickness = 0;
    QString material;
    QString basicMaterial;
    int cutIndex = 0;
    double leftTopX = 0;
    double rightBottomY = 0;
};

struct sBoardInfo
{
    QString boardId;
    QString useRate;
    QString boardName;
    QString material;
    // Board sizes are text here, while sWasteInfo holds numbers, so comparing the two needs a
    // conversion.
    QString length;
    QString width;
    QString thickness;
    QString color;
    QString spare1;
    QString partDistance;
    QString spare2;
    QString basicMaterial;
    QString groupNo;
    QHash<QString, QString> extraAttributes;
    int status = 0;
    int index = 0;
    QList<sPanelOffset> panelOffsets;
    QList<sWasteInfo> wastes;
};

struct sPackPanel
{
    QString panelId;
    double centerX = 0;
    double centerY = 0;
    double angle = 0;
    int layerNum = 0;
};

struct sPackInfo
{
    QString packId;
    QString packDes;
    QList<sPackPanel> panels;
};
