/*
 * Turns label records into repeatable text, so that a change in a listed field shows up as a
 * changed line. list() writes a header per record and calls put(); overload resolution on the
 * record type picks the overload that knows its fields, and that one calls the scalar overloads
 * for plain members and further record overloads, two spaces deeper, for nested ones. The scalar
 * overloads alone decide which values are left out. All of them append to the one QStringList
 * passed in and keep no other state, so the order of the calls is the order of the lines.
 */
#pragma once
// Text dumps of label records for golden-file comparisons: one "field=value" line per
// field that differs from its default, hash keys sorted.

#include "BoardRecords.h"
#include "CabinetRecords.h"
#include "PackageLabelDesign.h"

#include <QStringList>
#include <algorithm>

namespace dump {

// Nine significant digits hide the rounding noise of double arithmetic: 0.1 + 0.2 prints as 0.3,
// and 1234.5 stays 1234.5. With ten or more integer digits the value is rounded and changes to
// exponent form, so 1234567891 becomes 1.23456789e+09. QString::number ignores the system locale,
// so the decimal sign is a point on every machine.
inline QString num(double v) { return QString::number(v, 'g', 9); }
// Null and empty strings look the same in a dump, as neither leaves a line. The text "0" is not
// empty and is printed, while the number 0 is dropped by the next overload, so changing a member
// between QString and a number can change the golden files. Values are not escaped: one that holds
// a newline runs on over further lines. The name is decoded as UTF-8 because the field names of
// sLabelDesign contain non-ASCII characters.
inline void put(QStringList &o, const QString &ind, const char *n, const QString &v) { if (!v.isEmpty()) o << ind + QString::fromUtf8(n) + QLatin1Char('=') + v; }
// The test is against 0, not against the initial value in the record: a member that starts at 1 is
// printed even when untouched, and vanishes when set to 0. A missing line therefore reads as 0.
// There is no tolerance, so a residue such as 1e-12 does get a line, and so does NaN, which
// compares unequal to 0. In the records from here down to list(), int members also arrive here by
// conversion, because the int overload is declared further down.
inline void put(QStringList &o, const QString &ind, const char *n, double v) { if (v != 0) o << ind + QString::fromUtf8(n) + QLatin1Char('=') + num(v); }
// Writes one line per entry and nothing for an empty hash. Unlike the overloads above it keeps
// empty values, because the presence of a key is information in itself: a field f holding b=2 and
// an empty a gives "f[a]=" and then "f[b]=2".
inline void put(QStringList &o, const QString &ind, const char *n, const QHash<QString, QString> &h)
{
    // The iteration order of QHash is unspecified and can change from one run to the next, so the
    // keys are copied and sorted. QString compares by character code, which keeps the order
    // independent of the locale.
    QStringList keys = h.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &k : keys)
        o << ind + QString::fromUtf8(n) + QLatin1Char('[') + k + QLatin1String("]=") + h.value(k);
}

// The type of each member in the record header selects the text or the number overload, so these
// lists need no type information. That holds for all record overloads. A new member has to be
// added by hand, otherwise changes in it do not show up in a dump.
inline void put(QStringList &o, const QString &ind, const sLineInfo &r)
{
    put(o, ind, "lineId", r.lineId);
    put(o, ind, "endX", r.endX);
    put(o, ind, "endY", r.endY);
    put(o, ind, "angle", r.angle);
    put(o, ind, "thickness", r.thickness);
}

// The record overloads are ordinary functions, not templates, so a call binds only to overloads
// declared above it. This is why nested records come first: sLineInfo before sMachiningInfo, and
// both before sPanelInfo and sCabinetInfo.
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
        // The header is written before the fields and without a check, so an entry with nothing
        // set still shows up and the number of entries can be read from the dump. The extra two
        // spaces are added to the indent received, so the depth adds up: inside list() a machining
        // of a cabinet's panel has its header at four spaces, its lines[0] at six and the fields
        // of that line at eight.
        o << ind + QStringLiteral("lines[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.lines[i]);
    }
}

// x, y and length are part of this dump but not of the one for sEdgeMsg, so a wrong edge position
// shows up only in dumps of the cabinet records.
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

// face and slopeFace, like isFaceUp and isSlope, are separate members with similar names. Each
// label repeats its member's name, so a value stored in the wrong one moves to another line.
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

// Writes the panel's own members first and its three nested lists last. The labels are part of the
// golden files: renaming one or moving a line changes the dump of each panel that has the field
// set, even though the data is the same.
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
    // Members such as isAccurate and isAccurate2, isProduce and isProduce2 or partNumber and
    // partNumber2 are dumped under their own names and never merged. A value that ends up in the
    // wrong one of a pair is thus visible as one line gone and another one added.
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
    // The original sizes have lines apart from length, width, actualLength and actualWidth further
    // down, so a size changed after the originals were taken can be seen beside them.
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
    // These four members and the nested edges list below are dumped independently; nothing here
    // checks that they agree.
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
    // Lists keep the order of the record and are not sorted like hash keys, so that order is part
    // of what a golden file checks. With two edges of which only the second has its face set to 2,
    // the lines are "edges[0]", "edges[1]" and, two spaces deeper, "face=2". An empty list leaves
    // no line at all.
    for (int i = 0; i < r.edges.size(); ++i) {
        o << ind + QStringLiteral("edges[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.edges[i]);
    }
    // The index counts positions in this list only; slopeEdges[0] and edges[0] need not belong to
    // the same side, for which the face line has to be read.
    for (int i = 0; i < r.slopeEdges.size(); ++i) {
        o << ind + QStringLiteral("slopeEdges[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.slopeEdges[i]);
    }
    for (int i = 0; i < r.machinings.size(); ++i) {
        o << ind + QStringLiteral("machinings[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.machinings[i]);
    }
}

// The root of the cabinet dump: panels, their machinings and the lines of those are all reached
// from here, so one call writes the complete tree. A field line belongs to the nearest header
// above it that is indented less, which is how the name of a panel is told from the name of its
// cabinet.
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
    // Swapping two panels changes the dump even when their contents stay the same. Inserting one
    // at the front renumbers all later headers, so the first difference reported is then not the
    // only one.
    for (int i = 0; i < r.panels.size(); ++i) {
        o << ind + QStringLiteral("panels[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.panels[i]);
    }
    // Metals follow after the last panel, at the same depth as the panel headers and with their
    // own numbering from 0.
    for (int i = 0; i < r.metals.size(); ++i) {
        o << ind + QStringLiteral("metals[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.metals[i]);
    }
}

// Holds the placement of a panel and refers to it by panelId and panelName; the data of the panel
// itself is not repeated here. The spare members are dumped too, so an unexpected value in one of
// them does not go unnoticed.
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

// Only one x and one y are dumped, leftTopX and rightBottomY, and they come from opposite corners.
// They do not form one point, so the extent has to be read together with length and width.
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

// Mirrors the cabinet dump for boards: own members first, then the placed panels, then the wastes.
// The offsets are nested under their board, so a panel assigned to another board moves to another
// block.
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
    // cutIndex occurs in the wastes as well as in the panel offsets, and the entries are listed in
    // record order, not by cutIndex.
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

// The header panels[0] also occurs in cabinet dumps. Which fields follow it depends on the element
// type of the list, here the placement of a panel within a pack.
inline void put(QStringList &o, const QString &ind, const sPackInfo &r)
{
    put(o, ind, "packId", r.packId);
    put(o, ind, "packDes", r.packDes);
    for (int i = 0; i < r.panels.size(); ++i) {
        o << ind + QStringLiteral("panels[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.panels[i]);
    }
}

// A flat record without nested lists. The panel and metal records of packages carry a packageId
// instead of hanging below this one, so they need dumps of their own.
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
    // Each extra field with an unlisted name can still be seen if the member is a hash, because
    // the key is part of the line.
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

// Starts a dump: T can be a record type that has a put() overload, and `what` is only the text of
// the headers. list(records, "board") with two records gives "board[0]", its fields indented by
// two spaces, then "board[1]" and its fields. QLatin1String means that `what` has to be plain
// Latin-1 text, unlike the field names.
template <typename T>
QString list(const QList<T> &records, const char *what)
{
    QStringList o;
    for (int i = 0; i < records.size(); ++i) {
        o << QStringLiteral("%1[%2]").arg(QLatin1String(what)).arg(i);
        put(o, QStringLiteral("  "), records[i]);
    }
    // The lines are joined without a final separator, so the newline is added here and the text
    // ends like an ordinary text file. An empty list gives a single newline, not an empty string.
    return o.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace dump

// Records of the label join.
#include "PanelData.h"

namespace dump {

// With the bool overload below in place, an int argument would fit double and bool equally well
// and the call would be ambiguous; this overload and the next settle that. The cast is essential:
// without it the function would call itself forever. Other integer types such as qint64 have no
// exact match and need a cast at the call. Going through double also means the nine-digit rounding
// of num() applies.
inline void put(QStringList &o, const QString &ind, const char *n, int v) { put(o, ind, n, double(v)); }
inline void put(QStringList &o, const QString &ind, const char *n, unsigned int v) { put(o, ind, n, double(v)); }
// False leaves no line and true prints as "=true". The records above list() were bound before this
// overload existed, so a bool member there prints as "=1". Text must be passed as QString: a plain
// const char * would land here, since the built-in conversion to bool is preferred to the one to
// QString.
inline void put(QStringList &o, const QString &ind, const char *n, bool v) { if (v) o << ind + QString::fromUtf8(n) + QStringLiteral("=true"); }

// The panelId is printed in each nested entry although the enclosing panel has its own id lines,
// so an entry attached to the wrong panel can be recognised. The same goes for holes, outlines and
// slots.
inline void put(QStringList &o, const QString &ind, const sEdgeMsg &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "preMilling", r.preMilling);
    put(o, ind, "face", r.face);
    put(o, ind, "lightFace", r.lightFace);
}

inline void put(QStringList &o, const QString &ind, const sHoleMsg &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "type", r.type);
    put(o, ind, "isGenCode", r.isGenCode);
    put(o, ind, "face", r.face);
    put(o, ind, "x", r.x);
    put(o, ind, "y", r.y);
    put(o, ind, "z", r.z);
    put(o, ind, "diameter", r.diameter);
    put(o, ind, "depth", r.depth);
}

// Used for the entries of both outLines and inLines of sPanelData, so the header above the block
// is what tells the two apart.
inline void put(QStringList &o, const QString &ind, const sOutLineMsg &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "lineId", r.lineId);
    put(o, ind, "x", r.x);
    put(o, ind, "y", r.y);
    put(o, ind, "angle", r.angle);
    put(o, ind, "thickness", r.thickness);
}

// Start and end are written as separate coordinates; z has a line for the start only.
inline void put(QStringList &o, const QString &ind, const sSlotMsg &r)
{
    put(o, ind, "panelId", r.panelId);
    put(o, ind, "type", r.type);
    put(o, ind, "face", r.face);
    put(o, ind, "startX", r.startX);
    put(o, ind, "startY", r.startY);
    put(o, ind, "startZ", r.startZ);
    put(o, ind, "endX", r.endX);
    put(o, ind, "endY", r.endY);
    put(o, ind, "spare", r.spare);
    put(o, ind, "depth", r.depth);
    put(o, ind, "width", r.width);
    put(o, ind, "isGenCode", r.isGenCode);
}

// The labels repeat the member names letter by letter, including the Chinese part and the uneven
// spelling, so a line in a golden file can be searched for in the sources. The literals must be
// compiled as UTF-8, as the scalar overloads decode them that way; with another encoding the names
// in the dump would be garbled.
inline void put(QStringList &o, const QString &ind, const sLabelDesign &r)
{
    put(o, ind, "pageIndex_标签页索引", r.pageIndex_标签页索引);
    put(o, ind, "machingNo_板件开料顺序", r.machingNo_板件开料顺序);
    put(o, ind, "length_长度", r.length_长度);
    put(o, ind, "width_宽度", r.width_宽度);
    put(o, ind, "thickness_厚度", r.thickness_厚度);
    put(o, ind, "actualWidth_未封边宽", r.actualWidth_未封边宽);
    put(o, ind, "actualLength_未封边长", r.actualLength_未封边长);
    put(o, ind, "edgeLeft_左封边值", r.edgeLeft_左封边值);
    put(o, ind, "edgeBottom_底封边值", r.edgeBottom_底封边值);
    put(o, ind, "edgeRight_右封边值", r.edgeRight_右封边值);
    put(o, ind, "edgeTop_顶封边值", r.edgeTop_顶封边值);
    put(o, ind, "RotateAngle_旋转角度", r.RotateAngle_旋转角度);
    put(o, ind, "cabinetName_柜体名字", r.cabinetName_柜体名字);
    put(o, ind, "orderDate_下单日期", r.orderDate_下单日期);
    put(o, ind, "designer_设计师", r.designer_设计师);
    put(o, ind, "batchNo_批次号", r.batchNo_批次号);
    put(o, ind, "orderNo_订单号", r.orderNo_订单号);
    put(o, ind, "customer_客户", r.customer_客户);
    put(o, ind, "customAddress_客户地址", r.customAddress_客户地址);
    put(o, ind, "shopName_门店名称", r.shopName_门店名称);
    put(o, ind, "orderName_订单名称", r.orderName_订单名称);
    put(o, ind, "panelID_板件ID", r.panelID_板件ID);
    put(o, ind, "panelName_板件名称", r.panelName_板件名称);
    put(o, ind, "material_材质", r.material_材质);
    put(o, ind, "machiningPoint", r.machiningPoint);
    put(o, ind, "grain", r.grain);
    put(o, ind, "productionName", r.productionName);
    put(o, ind, "face5ID_板件5面id", r.face5ID_板件5面id);
    put(o, ind, "face6ID_板件6面id", r.face6ID_板件6面id);
    put(o, ind, "clerk", r.clerk);
    put(o, ind, "pkgNo_包号", r.pkgNo_包号);
    put(o, ind, "basicMaterial_基础材质", r.basicMaterial_基础材质);
    put(o, ind, "partNumber", r.partNumber);
    put(o, ind, "category", r.category);
    put(o, ind, "doorDirection", r.doorDirection);
    put(o, ind, "hasHorizontalHole_有无水平孔", r.hasHorizontalHole_有无水平孔);
    put(o, ind, "priceP", r.priceP);
    put(o, ind, "boardThumbnail_大板缩略图", r.boardThumbnail_大板缩略图);
    put(o, ind, "produceNumber_生产备注", r.produceNumber_生产备注);
    put(o, ind, "taskNo_任务号ID", r.taskNo_任务号ID);
    put(o, ind, "panelThumbnail_板件缩略图", r.panelThumbnail_板件缩略图);
    put(o, ind, "work5Face_加工5面", r.work5Face_加工5面);
    put(o, ind, "work6Face_加工6面", r.work6Face_加工6面);
    // Shares its ASCII part with panelID_板件ID above. Only the suffix separates the two lines, so
    // it must not be shortened away in the labels.
    put(o, ind, "panelID_二维码", r.panelID_二维码);
    put(o, ind, "roomName_房间名称", r.roomName_房间名称);
    put(o, ind, "orderCountNo_分单号", r.orderCountNo_分单号);
    put(o, ind, "groupNo_大板分组序号", r.groupNo_大板分组序号);
    put(o, ind, "boardCount_大板总数", r.boardCount_大板总数);
    put(o, ind, "curBoardIndex_当前大板序号", r.curBoardIndex_当前大板序号);
    put(o, ind, "panelCount_小板数量", r.panelCount_小板数量);
    put(o, ind, "curPanelIndex_当前小板序号", r.curPanelIndex_当前小板序号);
    put(o, ind, "alignmentStation_靠挡标记", r.alignmentStation_靠挡标记);
    put(o, ind, "panelTurnDirection_翻板方向", r.panelTurnDirection_翻板方向);
    put(o, ind, "drillCnc_打孔CNC", r.drillCnc_打孔CNC);
    put(o, ind, "contactRealName_收货人", r.contactRealName_收货人);
    put(o, ind, "contactWay_收货人电话", r.contactWay_收货人电话);
    put(o, ind, "contactAddress_收货人地址", r.contactAddress_收货人地址);
    put(o, ind, "diyOrderNo_自定义单号", r.diyOrderNo_自定义单号);
    put(o, ind, "cabinetPanelNo_柜体编号", r.cabinetPanelNo_柜体编号);
    put(o, ind, "isAccurate_是否异型板件", r.isAccurate_是否异型板件);
    put(o, ind, "remarksDescribe_1_备注1", r.remarksDescribe_1_备注1);
    put(o, ind, "remarksDescribe_2_备注2", r.remarksDescribe_2_备注2);
    put(o, ind, "remarksDescribe_3_备注3", r.remarksDescribe_3_备注3);
    put(o, ind, "remarksDescribe_4_备注4", r.remarksDescribe_4_备注4);
    put(o, ind, "remarksDescribe_5_备注5", r.remarksDescribe_5_备注5);
    put(o, ind, "cabinetCraftMark_", r.cabinetCraftMark_);
    put(o, ind, "cabinetPartNumber_柜体编号", r.cabinetPartNumber_柜体编号);
    put(o, ind, "cabinetNo_柜号", r.cabinetNo_柜号);
    put(o, ind, "deliveryDate_交货时间", r.deliveryDate_交货时间);
    put(o, ind, "tel_客户电话", r.tel_客户电话);
    put(o, ind, "signUserNickName_签收人", r.signUserNickName_签收人);
    put(o, ind, "panelCraftMark_板件备注", r.panelCraftMark_板件备注);
    put(o, ind, "panelPartNumber_柜体板序号", r.panelPartNumber_柜体板序号);
    // The flags for the four faces and the texts for them below are separate members, and the dump
    // does not derive one from the other; a flag without its text, or the reverse, stays visible.
    put(o, ind, "face1HasHHole_是否有上水平孔", r.face1HasHHole_是否有上水平孔);
    put(o, ind, "face2HasHHole_是否有下水平孔", r.face2HasHHole_是否有下水平孔);
    put(o, ind, "face3HasHHole_是否有右水平孔", r.face3HasHHole_是否有右水平孔);
    put(o, ind, "face4HasHHole_是否有左水平孔", r.face4HasHHole_是否有左水平孔);
    put(o, ind, "face1HHoleDesc_上面水平孔显示", r.face1HHoleDesc_上面水平孔显示);
    put(o, ind, "face2HHoleDesc_下面水平孔显示", r.face2HHoleDesc_下面水平孔显示);
    put(o, ind, "face3HHoleDesc_右面水平孔显示", r.face3HHoleDesc_右面水平孔显示);
    put(o, ind, "face4HHoleDesc_左面水平孔显示", r.face4HHoleDesc_左面水平孔显示);
    put(o, ind, "isOutsourcing_是否外购", r.isOutsourcing_是否外购);
    put(o, ind, "isProduce_是否生产", r.isProduce_是否生产);
    put(o, ind, "hSlotFace5_5面是否有槽", r.hSlotFace5_5面是否有槽);
    put(o, ind, "hSlotFace6_6面是否有槽", r.hSlotFace6_6面是否有槽);
    put(o, ind, "hVerticalHoleFace5_5面是否有垂直孔", r.hVerticalHoleFace5_5面是否有垂直孔);
    put(o, ind, "HVerticalHoleFace6_6面是否有垂直孔", r.HVerticalHoleFace6_6面是否有垂直孔);
    put(o, ind, "hInnerMillingFace5_5面是否有内铣", r.hInnerMillingFace5_5面是否有内铣);
    put(o, ind, "hInnerMillingFace6_6面是否有内铣", r.hInnerMillingFace6_6面是否有内铣);
    put(o, ind, "hSlotPanel_是否有槽", r.hSlotPanel_是否有槽);
    put(o, ind, "hVerticalHole_是否有垂直孔", r.hVerticalHole_是否有垂直孔);
    put(o, ind, "hInnerMilling_是否有内铣", r.hInnerMilling_是否有内铣);
    put(o, ind, "hSlotCount_水平槽数量", r.hSlotCount_水平槽数量);
    put(o, ind, "slotCount_垂直槽数量", r.slotCount_垂直槽数量);
    put(o, ind, "verticalHoleCount_垂直孔数量", r.verticalHoleCount_垂直孔数量);
    put(o, ind, "hHoleCount_水平孔数量", r.hHoleCount_水平孔数量);
    put(o, ind, "edgeGroupTypeName_封边方案名称", r.edgeGroupTypeName_封边方案名称);
    put(o, ind, "handleDirection_拉手位置", r.handleDirection_拉手位置);
    put(o, ind, "handlePartNumber_拉手型号", r.handlePartNumber_拉手型号);
    put(o, ind, "handleName_拉手名称", r.handleName_拉手名称);
    put(o, ind, "cabinetPanelCount_当前柜体小板总数", r.cabinetPanelCount_当前柜体小板总数);
    put(o, ind, "orderPanelCount_当前订单小板总数", r.orderPanelCount_当前订单小板总数);
    put(o, ind, "batchPanelCount_当前批次小板总数", r.batchPanelCount_当前批次小板总数);
    put(o, ind, "cabinetLength_柜体长", r.cabinetLength_柜体长);
    put(o, ind, "cabinetWidth_柜体宽", r.cabinetWidth_柜体宽);
    put(o, ind, "cabinetHeight_柜体高", r.cabinetHeight_柜体高);
    put(o, ind, "projectCount_工程单当前第几套", r.projectCount_工程单当前第几套);
    put(o, ind, "orderCabinetCount_订单柜体总数", r.orderCabinetCount_订单柜体总数);
    put(o, ind, "batchCabinetCount_批次柜体总数", r.batchCabinetCount_批次柜体总数);
    put(o, ind, "originalLength_原始成型长度", r.originalLength_原始成型长度);
    put(o, ind, "originalWidth_原始成型宽度", r.originalWidth_原始成型宽度);
    put(o, ind, "originalActualLength_原始开料长度", r.originalActualLength_原始开料长度);
    put(o, ind, "originalActualWidth_原始开料宽度", r.originalActualWidth_原始开料宽度);
    put(o, ind, "sourceCabinetName_源柜体名称", r.sourceCabinetName_源柜体名称);
    put(o, ind, "outsideOrderNo_外部订单号", r.outsideOrderNo_外部订单号);
    put(o, ind, "edgeList_封边值集合", r.edgeList_封边值集合);
    put(o, ind, "originalId_原始板件ID", r.originalId_原始板件ID);
    put(o, ind, "extraFields", r.extraFields);
    put(o, ind, "face1UpperBevel_是否有上斜面", r.face1UpperBevel_是否有上斜面);
    put(o, ind, "face2BownBevel_是否有下斜面", r.face2BownBevel_是否有下斜面);
    put(o, ind, "face3RightBevel_是否有右斜面", r.face3RightBevel_是否有右斜面);
    put(o, ind, "face4LeftBevel_是否有左斜面", r.face4LeftBevel_是否有左斜面);
    put(o, ind, "edgeThumbnail_板件封边缩略图", r.edgeThumbnail_板件封边缩略图);
}

// Some facts occur twice, for example batchNo here and batchNo_批次号 in the nested labelDesign. Both
// copies are dumped, so a value that reaches one but not the other can be seen.
inline void put(QStringList &o, const QString &ind, const sPanelData &r)
{
    put(o, ind, "stockInTime", r.stockInTime);
    put(o, ind, "stockOutTime", r.stockOutTime);
    put(o, ind, "boardId", r.boardId);
    put(o, ind, "packageId", r.packageId);
    put(o, ind, "workStatue", r.workStatue);
    // rotatedAngle, the rollAngle further down and RotateAngle_旋转角度 in labelDesign are three
    // independent members. They are printed as stored, without being brought to a common range or
    // compared.
    put(o, ind, "rotatedAngle", r.rotatedAngle);
    put(o, ind, "flowPosition", r.flowPosition);
    put(o, ind, "strId", r.strId);
    put(o, ind, "id", r.id);
    put(o, ind, "face5Id", r.face5Id);
    put(o, ind, "face6Id", r.face6Id);
    put(o, ind, "name", r.name);
    put(o, ind, "material", r.material);
    put(o, ind, "batchNo", r.batchNo);
    put(o, ind, "orderNo", r.orderNo);
    put(o, ind, "type", r.type);
    put(o, ind, "thickness", r.thickness);
    put(o, ind, "produceLength", r.produceLength);
    put(o, ind, "produceWidth", r.produceWidth);
    put(o, ind, "noEdgedLength", r.noEdgedLength);
    put(o, ind, "noEdgedWidth", r.noEdgedWidth);
    put(o, ind, "grain", r.grain);
    put(o, ind, "priceP", r.priceP);
    put(o, ind, "basicMaterial", r.basicMaterial);
    put(o, ind, "pkgNo", r.pkgNo);
    put(o, ind, "spareNumber", r.spareNumber);
    put(o, ind, "offsetX", r.offsetX);
    put(o, ind, "offsetY", r.offsetY);
    put(o, ind, "labelX", r.labelX);
    put(o, ind, "labelY", r.labelY);
    put(o, ind, "pouRingStore1HandToPanelSideOffset", r.pouRingStore1HandToPanelSideOffset);
    put(o, ind, "isOddments", r.isOddments);
    put(o, ind, "labelName", r.labelName);
    // A single member, so the header has no index. It is written without a check, which means that
    // even a panel with nothing set dumps this one line.
    o << ind + QStringLiteral("labelDesign");
    put(o, ind + QLatin1String("  "), r.labelDesign);
    // Back at the outer indent after the nested block. The indent alone shows that rollAngle
    // belongs to the panel and not to labelDesign.
    put(o, ind, "rollAngle", r.rollAngle);
    for (int i = 0; i < r.edges.size(); ++i) {
        o << ind + QStringLiteral("edges[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.edges[i]);
    }
    for (int i = 0; i < r.holes.size(); ++i) {
        o << ind + QStringLiteral("holes[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.holes[i]);
    }
    for (int i = 0; i < r.outLines.size(); ++i) {
        o << ind + QStringLiteral("outLines[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.outLines[i]);
    }
    // A list of lists, flattened into headers with two indices. Inner lists with 2, 0 and 1
    // entries give inLines[0][0], inLines[0][1] and inLines[2][0]: an empty inner list shows only
    // as a gap in the first index, and leaves no trace when it is the last one.
    for (int i = 0; i < r.inLines.size(); ++i) {
        for (int j = 0; j < r.inLines[i].size(); ++j) {
            o << ind + QStringLiteral("inLines[%1][%2]").arg(i).arg(j);
            put(o, ind + QLatin1String("  "), r.inLines[i][j]);
        }
    }
    for (int i = 0; i < r.slotList.size(); ++i) {
        o << ind + QStringLiteral("slotList[%1]").arg(i);
        put(o, ind + QLatin1String("  "), r.slotList[i]);
    }
}

} // namespace dump
