#pragma once
// Text dumps of label records for golden-file comparisons: one "field=value" line per
// field that differs from its default, hash keys sorted.

#include "BoardRecords.h"
#include "CabinetRecords.h"
#include "PackageLabelDesign.h"

#include <QStringList>
#include <algorithm>

namespace dump {

inline QString num(double v) { return QString::number(v, 'g', 9); }
inline void put(QStringList &o, const QString &ind, const char *n, const QString &v) { if (!v.isEmpty()) o << ind + QLatin1String(n) + QLatin1Char('=') + v; }
inline void put(QStringList &o, const QString &ind, const char *n, double v) { if (v != 0) o << ind + QLatin1String(n) + QLatin1Char('=') + num(v); }
inline void put(QStringList &o, const QString &ind, const char *n, const QHash<QString, QString> &h)
{
    QStringList keys = h.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &k : keys)
        o << ind + QLatin1String(n) + QLatin1Char('[') + k + QLatin1String("]=") + h.value(k);
}

inline void put(QStringList &o, const QString &ind, const sLineInfo &r)
{
    put(o, ind, "lineId", r.lineId);
    put(o, ind, "endX", r.endX);
    put(o, ind, "endY", r.endY);
    put(o, ind, "angle", r.angle);
    put(o, ind, "thickness", r.thickness);
}

inline void put(QStringList &o, const QString &ind, const sMachiningInfo &r)
{
    put(o, ind, "id", r.id);
    put(o, ind, "isGenCode", r.isGenCode);
    put(o, ind, "x", r.x);
    put(o, ind, "y", r.y);
    put(o, ind, "z", r.z);
    put(o, ind, "diameter", r.diameter);
    put(o, ind, "depth", r.depth);
    put(o, ind, "width", r.width);
    put(o, ind, "grooveType", r.grooveType);
    put(o, ind, "holeType", r.holeType);
    put(o, ind, "type", r.type);
    put(o, ind, "face", r.face);
    for (int i = 0; i < r.lines.size(); ++i) {
        o << ind + QStringLiteral("lines[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.lines[i]);
    }
}

inline void put(QStringList &o, const QString &ind, const sEdgeInfo &r)
{
    put(o, ind, "edgeType", r.edgeType);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "preMilling", r.preMilling);
    put(o, ind, "x", r.x);
    put(o, ind, "y", r.y);
    put(o, ind, "length", r.length);
    put(o, ind, "face", r.face);
    put(o, ind, "lightFace", r.lightFace);
}

inline void put(QStringList &o, const QString &ind, const sSlopeEdgeInfo &r)
{
    put(o, ind, "angle", r.angle);
    put(o, ind, "deltaZ", r.deltaZ);
    put(o, ind, "face", r.face);
    put(o, ind, "isFaceUp", r.isFaceUp);
    put(o, ind, "isSlope", r.isSlope);
    put(o, ind, "slopeFace", r.slopeFace);
}

inline void put(QStringList &o, const QString &ind, const sMetalInfo &r)
{
    put(o, ind, "name", r.name);
    put(o, ind, "style", r.style);
    put(o, ind, "unit", r.unit);
    put(o, ind, "count", r.count);
}

inline void put(QStringList &o, const QString &ind, const sPanelInfo &r)
{
    put(o, ind, "isProduce", r.isProduce);
    put(o, ind, "id", r.id);
    put(o, ind, "cabinetPanelNo", r.cabinetPanelNo);
    put(o, ind, "name", r.name);
    put(o, ind, "material", r.material);
    put(o, ind, "materialId", r.materialId);
    put(o, ind, "type", r.type);
    put(o, ind, "grain", r.grain);
    put(o, ind, "productionName", r.productionName);
    put(o, ind, "face5Id", r.face5Id);
    put(o, ind, "face6Id", r.face6Id);
    put(o, ind, "clerk", r.clerk);
    put(o, ind, "pkgNo", r.pkgNo);
    put(o, ind, "isAccurate", r.isAccurate);
    put(o, ind, "basicMaterial", r.basicMaterial);
    put(o, ind, "partNumber", r.partNumber);
    put(o, ind, "category", r.category);
    put(o, ind, "doorDirection", r.doorDirection);
    put(o, ind, "hasHorizontalHole", r.hasHorizontalHole);
    put(o, ind, "priceP", r.priceP);
    put(o, ind, "orderNo", r.orderNo);
    put(o, ind, "batchNo", r.batchNo);
    put(o, ind, "remarksDescribe1", r.remarksDescribe1);
    put(o, ind, "remarksDescribe2", r.remarksDescribe2);
    put(o, ind, "remarksDescribe3", r.remarksDescribe3);
    put(o, ind, "remarksDescribe4", r.remarksDescribe4);
    put(o, ind, "remarksDescribe5", r.remarksDescribe5);
    put(o, ind, "craftMark", r.craftMark);
    put(o, ind, "partNumber2", r.partNumber2);
    put(o, ind, "face1HasHHole", r.face1HasHHole);
    put(o, ind, "face2HasHHole", r.face2HasHHole);
    put(o, ind, "face3HasHHole", r.face3HasHHole);
    put(o, ind, "face4HasHHole", r.face4HasHHole);
    put(o, ind, "face1HHoleDesc", r.face1HHoleDesc);
    put(o, ind, "face2HHoleDesc", r.face2HHoleDesc);
    put(o, ind, "face3HHoleDesc", r.face3HHoleDesc);
    put(o, ind, "face4HHoleDesc", r.face4HHoleDesc);
    put(o, ind, "orderCountNo", r.orderCountNo);
    put(o, ind, "isAccurate2", r.isAccurate2);
    put(o, ind, "isOutSourcing", r.isOutSourcing);
    put(o, ind, "isProduce2", r.isProduce2);
    put(o, ind, "hSlotFace5", r.hSlotFace5);
    put(o, ind, "hSlotFace6", r.hSlotFace6);
    put(o, ind, "hVerticalHoleFace5", r.hVerticalHoleFace5);
    put(o, ind, "hVerticalHoleFace6", r.hVerticalHoleFace6);
    put(o, ind, "hInnerMillingFace5", r.hInnerMillingFace5);
    put(o, ind, "hInnerMillingFace6", r.hInnerMillingFace6);
    put(o, ind, "hSlotPanel", r.hSlotPanel);
    put(o, ind, "hVerticalHole", r.hVerticalHole);
    put(o, ind, "hInnerMilling", r.hInnerMilling);
    put(o, ind, "hSlotCount", r.hSlotCount);
    put(o, ind, "slotCount", r.slotCount);
    put(o, ind, "verticalHoleCount", r.verticalHoleCount);
    put(o, ind, "hHoleCount", r.hHoleCount);
    put(o, ind, "edgeGroupTypeName", r.edgeGroupTypeName);
    put(o, ind, "handleDirection", r.handleDirection);
    put(o, ind, "handlePartNumber", r.handlePartNumber);
    put(o, ind, "handleName", r.handleName);
    put(o, ind, "originalLength", r.originalLength);
    put(o, ind, "originalWidth", r.originalWidth);
    put(o, ind, "originalActualLength", r.originalActualLength);
    put(o, ind, "originalActualWidth", r.originalActualWidth);
    put(o, ind, "cabinetPanelCount", r.cabinetPanelCount);
    put(o, ind, "orderPanelCount", r.orderPanelCount);
    put(o, ind, "projectCount", r.projectCount);
    put(o, ind, "batchPanelCount", r.batchPanelCount);
    put(o, ind, "cabinetPanelNo2", r.cabinetPanelNo2);
    put(o, ind, "originalId", r.originalId);
    put(o, ind, "edgeList", r.edgeList);
    put(o, ind, "extraFields", r.extraFields);
    put(o, ind, "produceNumber", r.produceNumber);
    put(o, ind, "edgeLeft", r.edgeLeft);
    put(o, ind, "edgeBottom", r.edgeBottom);
    put(o, ind, "edgeRight", r.edgeRight);
    put(o, ind, "edgeTop", r.edgeTop);
    put(o, ind, "length", r.length);
    put(o, ind, "width", r.width);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "actualLength", r.actualLength);
    put(o, ind, "actualWidth", r.actualWidth);
    put(o, ind, "machiningPoint", r.machiningPoint);
    for (int i = 0; i < r.edges.size(); ++i) {
        o << ind + QStringLiteral("edges[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.edges[i]);
    }
    for (int i = 0; i < r.slopeEdges.size(); ++i) {
        o << ind + QStringLiteral("slopeEdges[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.slopeEdges[i]);
    }
    for (int i = 0; i < r.machinings.size(); ++i) {
        o << ind + QStringLiteral("machinings[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.machinings[i]);
    }
}

inline void put(QStringList &o, const QString &ind, const sCabinetInfo &r)
{
    put(o, ind, "name", r.name);
    put(o, ind, "id", r.id);
    put(o, ind, "orderDate", r.orderDate);
    put(o, ind, "designer", r.designer);
    put(o, ind, "customId", r.customId);
    put(o, ind, "batchNo", r.batchNo);
    put(o, ind, "thinEdgeValue", r.thinEdgeValue);
    put(o, ind, "thickEdgeValue", r.thickEdgeValue);
    put(o, ind, "orderNo", r.orderNo);
    put(o, ind, "shopName", r.shopName);
    put(o, ind, "orderName", r.orderName);
    put(o, ind, "customer", r.customer);
    put(o, ind, "roomName", r.roomName);
    put(o, ind, "customAddress", r.customAddress);
    put(o, ind, "taskNo", r.taskNo);
    put(o, ind, "comment", r.comment);
    put(o, ind, "contactRealName", r.contactRealName);
    put(o, ind, "contactWay", r.contactWay);
    put(o, ind, "contactAddress", r.contactAddress);
    put(o, ind, "diyOrderNo", r.diyOrderNo);
    put(o, ind, "craftMark", r.craftMark);
    put(o, ind, "cabinetNo", r.cabinetNo);
    put(o, ind, "tel", r.tel);
    put(o, ind, "deliveryDate", r.deliveryDate);
    put(o, ind, "signUserNickName", r.signUserNickName);
    put(o, ind, "partNumber", r.partNumber);
    put(o, ind, "roomName2", r.roomName2);
    put(o, ind, "length", r.length);
    put(o, ind, "width", r.width);
    put(o, ind, "height", r.height);
    put(o, ind, "orderCabinetCount", r.orderCabinetCount);
    put(o, ind, "batchCabinetCount", r.batchCabinetCount);
    put(o, ind, "sourceCabinetName", r.sourceCabinetName);
    put(o, ind, "outsideOrderNo", r.outsideOrderNo);
    put(o, ind, "extraFields", r.extraFields);
    put(o, ind, "cabinetNumber", r.cabinetNumber);
    for (int i = 0; i < r.panels.size(); ++i) {
        o << ind + QStringLiteral("panels[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.panels[i]);
    }
    for (int i = 0; i < r.metals.size(); ++i) {
        o << ind + QStringLiteral("metals[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.metals[i]);
    }
}

inline void put(QStringList &o, const QString &ind, const sPanelOffset &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "panelName", r.panelName);
    put(o, ind, "spare1", r.spare1);
    put(o, ind, "spare2", r.spare2);
    put(o, ind, "labelName", r.labelName);
    put(o, ind, "panelCount", r.panelCount);
    put(o, ind, "boardCount", r.boardCount);
    put(o, ind, "curBoardIndex", r.curBoardIndex);
    put(o, ind, "curPanelIndex", r.curPanelIndex);
    put(o, ind, "alignmentStation", r.alignmentStation);
    put(o, ind, "panelTurnDirection", r.panelTurnDirection);
    put(o, ind, "offsetX", r.offsetX);
    put(o, ind, "offsetY", r.offsetY);
    put(o, ind, "spare3", r.spare3);
    put(o, ind, "spare4", r.spare4);
    put(o, ind, "slopePosX", r.slopePosX);
    put(o, ind, "slopePosY", r.slopePosY);
    put(o, ind, "labelX", r.labelX);
    put(o, ind, "labelY", r.labelY);
    put(o, ind, "cutIndex", r.cutIndex);
    put(o, ind, "rollAngle", r.rollAngle);
    put(o, ind, "stationAngle", r.stationAngle);
}

inline void put(QStringList &o, const QString &ind, const sWasteInfo &r)
{
    put(o, ind, "id", r.id);
    put(o, ind, "panelName", r.panelName);
    put(o, ind, "length", r.length);
    put(o, ind, "width", r.width);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "material", r.material);
    put(o, ind, "basicMaterial", r.basicMaterial);
    put(o, ind, "cutIndex", r.cutIndex);
    put(o, ind, "leftTopX", r.leftTopX);
    put(o, ind, "rightBottomY", r.rightBottomY);
}

inline void put(QStringList &o, const QString &ind, const sBoardInfo &r)
{
    put(o, ind, "boardId", r.boardId);
    put(o, ind, "useRate", r.useRate);
    put(o, ind, "boardName", r.boardName);
    put(o, ind, "material", r.material);
    put(o, ind, "length", r.length);
    put(o, ind, "width", r.width);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "color", r.color);
    put(o, ind, "spare1", r.spare1);
    put(o, ind, "partDistance", r.partDistance);
    put(o, ind, "spare2", r.spare2);
    put(o, ind, "basicMaterial", r.basicMaterial);
    put(o, ind, "groupNo", r.groupNo);
    put(o, ind, "extraAttributes", r.extraAttributes);
    put(o, ind, "status", r.status);
    put(o, ind, "index", r.index);
    for (int i = 0; i < r.panelOffsets.size(); ++i) {
        o << ind + QStringLiteral("panelOffsets[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.panelOffsets[i]);
    }
    for (int i = 0; i < r.wastes.size(); ++i) {
        o << ind + QStringLiteral("wastes[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.wastes[i]);
    }
}

inline void put(QStringList &o, const QString &ind, const sPackPanel &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "centerX", r.centerX);
    put(o, ind, "centerY", r.centerY);
    put(o, ind, "angle", r.angle);
    put(o, ind, "layerNum", r.layerNum);
}

inline void put(QStringList &o, const QString &ind, const sPackInfo &r)
{
    put(o, ind, "packId", r.packId);
    put(o, ind, "packDes", r.packDes);
    for (int i = 0; i < r.panels.size(); ++i) {
        o << ind + QStringLiteral("panels[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.panels[i]);
    }
}

inline void put(QStringList &o, const QString &ind, const sPackageLabelDesign &r)
{
    put(o, ind, "index", r.index);
    put(o, ind, "id", r.id);
    put(o, ind, "orderName", r.orderName);
    put(o, ind, "orderNo", r.orderNo);
    put(o, ind, "customerName", r.customerName);
    put(o, ind, "mobile", r.mobile);
    put(o, ind, "customAddress", r.customAddress);
    put(o, ind, "disOrderNickName", r.disOrderNickName);
    put(o, ind, "cabinetName", r.cabinetName);
    put(o, ind, "currentUser", r.currentUser);
    put(o, ind, "createTime", r.createTime);
    put(o, ind, "pkgCategory", r.pkgCategory);
    put(o, ind, "pkgNo", r.pkgNo);
    put(o, ind, "pkgCount", r.pkgCount);
    put(o, ind, "pkgPanelNumber", r.pkgPanelNumber);
    put(o, ind, "panelPkgCount", r.panelPkgCount);
    put(o, ind, "metalPkgCount", r.metalPkgCount);
    put(o, ind, "remarks", r.remarks);
    put(o, ind, "contactRealName", r.contactRealName);
    put(o, ind, "contactAddress", r.contactAddress);
    put(o, ind, "contactWay", r.contactWay);
    put(o, ind, "batchNo", r.batchNo);
    put(o, ind, "diyOrderNo", r.diyOrderNo);
    put(o, ind, "roomName", r.roomName);
    put(o, ind, "extraFields", r.extraFields);
}

inline void put(QStringList &o, const QString &ind, const sPackagePanelLabelDesign &r)
{
    put(o, ind, "id", r.id);
    put(o, ind, "packageId", r.packageId);
    put(o, ind, "material", r.material);
    put(o, ind, "basicMaterial", r.basicMaterial);
    put(o, ind, "name", r.name);
    put(o, ind, "width", r.width);
    put(o, ind, "length", r.length);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "count", r.count);
    put(o, ind, "extraFields", r.extraFields);
}

inline void put(QStringList &o, const QString &ind, const sPackageMetalLabelDesign &r)
{
    put(o, ind, "packageId", r.packageId);
    put(o, ind, "name", r.name);
    put(o, ind, "style", r.style);
    put(o, ind, "num", r.num);
    put(o, ind, "extraFields", r.extraFields);
}

template <typename T>
QString list(const QList<T> &records, const char *what)
{
    QStringList o;
    for (int i = 0; i < records.size(); ++i) {
        o << QStringLiteral("%1[%2]").arg(QLatin1String(what)).arg(i);
        put(o, QStringLiteral("  "), records[i]);
    }
    return o.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace dump
