/*
 * Joins the order data (cabinets with their panels) with the nesting result (boards with
 * placements and leftovers) into label records, panel views and board objects. For each board,
 * integrate looks up the order panel behind each placement by id, builds its view and its label
 * data, and can then add the leftovers in the same way. The helpers above it each fill one part of
 * these records. Label numbers and the list of extra field names build up over the whole run, so
 * the order of boards and placements decides the result. NC paths are created last, when the
 * boards are complete.
 */
#include "cIntegration.h"
#include "Numbers.h"

#include "LabelDataLog.h"
#include "ThumbnailPaths.h"
#include "cPanelEx.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace {

// The context name is part of the lookup key: a text moved from here to trObject would no longer
// find its translation. Without a match the source text itself is returned.
QString trJoin(const char *text)
{
    return QCoreApplication::translate("cIntegration", text);
}

QString trObject(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString yesNo(bool yes)
{
    return yes ? trJoin("是") : trJoin("否");
}

// The suffix follows the stem, so the plain picture and the "Edge" picture of one panel can share
// a folder without sharing a name.
QString thumbnailPath(const char *sub, const QString &id, const char *suffix = "")
{
    return labeldata::thumbnailSubFolder(sub) + QLatin1Char('/') + labeldata::thumbnailStem(id)
        + QLatin1String(suffix) + QStringLiteral(".png");
}

// The two letters of the corner may come in either order, so each meaning has two keys. The match
// is exact, and an unknown or empty code gives an empty string.
QString alignmentDescription(const QString &code)
{
    static const QHash<QString, const char *> descriptions{
        {QStringLiteral("LB,B"), "左下-->下"}, {QStringLiteral("BL,B"), "左下-->下"},
        {QStringLiteral("LB,L"), "左下-->左"}, {QStringLiteral("BL,L"), "左下-->左"},
        {QStringLiteral("RB,B"), "右下-->下"}, {QStringLiteral("BR,B"), "右下-->下"},
        {QStringLiteral("RB,R"), "右下-->右"}, {QStringLiteral("BR,R"), "右下-->右"},
        {QStringLiteral("LT,L"), "左上-->左"}, {QStringLiteral("TL,L"), "左上-->左"},
        {QStringLiteral("LT,T"), "左上-->上"}, {QStringLiteral("TL,T"), "左上-->上"},
        {QStringLiteral("RT,T"), "右上-->上"}, {QStringLiteral("TR,T"), "右上-->上"},
        {QStringLiteral("RT,R"), "右上-->右"}, {QStringLiteral("TR,R"), "右上-->右"},
    };
    const auto it = descriptions.constFind(code);
    return it == descriptions.constEnd() ? QString() : trObject(it.value());
}

sOutLineMsg pointMsg(const QString &panelId, const QString &lineId, double x, double y, double angle, double thickness)
{
    sOutLineMsg m;
    m.panelId = panelId;
    m.lineId = lineId;
    m.x = x;
    m.y = y;
    m.angle = angle;
    m.thickness = thickness;
    return m;
}

// Turns a path into points: the start gets id "0", and each line adds only its end, as it begins
// where the previous one stopped. Four lines give five entries.
QList<sOutLineMsg> pathMsgs(const QString &panelId, const sMachiningInfo &m)
{
    QList<sOutLineMsg> out{pointMsg(panelId, QStringLiteral("0"), m.x, m.y, 0, 0)};
    for (const sLineInfo &l : m.lines)
        out.append(pointMsg(panelId, l.lineId, l.endX, l.endY, l.angle, l.thickness));
    return out;
}

// Sorts machinings into label messages. A type other than 3 is a hole; type 3 with a width is a
// slot; type 3 without a width is a path, which may be the outline, an inner line or neither, and
// in the last case is left out.
void fillMessages(sPanelData &d, const sPanelInfo &panel)
{
    const QString &pid = panel.id;
    // Index of the outline candidate, -1 while there is none. A later candidate replaces an
    // earlier one, so the last match wins.
    int outline = -1;
    for (int i = 0; i < panel.machinings.size(); ++i) {
        const sMachiningInfo &m = panel.machinings[i];
        if (m.type != 3) {
            sHoleMsg h;
            h.panelId = pid;
            h.type = m.type;
            // Text that is not a decimal number, or is empty, gives 0.
            h.isGenCode = m.isGenCode.toInt(nullptr, 10);
            h.face = m.face;
            h.x = m.x;
            h.y = m.y;
            h.z = m.z;
            h.diameter = m.diameter;
            h.depth = m.depth;
            d.holes.append(h);
        } else if (m.width != 0) {
            sSlotMsg s;
            s.panelId = pid;
            s.type = m.type;
            s.face = m.face;
            s.startX = m.x;
            s.startY = m.y;
            s.startZ = m.z;
            // The slot end comes from the first line only. Without lines, the end keeps the
            // default of sSlotMsg.
            if (!m.lines.isEmpty()) {
                s.endX = m.lines.first().endX;
                s.endY = m.lines.first().endY;
            }
            s.depth = m.depth;
            s.width = m.width;
            s.isGenCode = m.isGenCode.toInt(nullptr, 10);
            d.slotList.append(s);
        } else {
            // At least three lines are required, since fewer straight sides cannot enclose an
            // area.
            if (m.grooveType == 0 && m.face == 5 && m.lines.size() > 2)
                outline = i;
            if (m.grooveType == 1 && m.holeType == 0)
                d.inLines.append(pathMsgs(pid, m));
        }
    }
    // Converted after the loop, so only the winning candidate is turned into points; without one
    // the outline stays as it was.
    if (outline >= 0)
        d.outLines = pathMsgs(pid, panel.machinings[outline]);
    for (const sEdgeInfo &e : panel.edges) {
        sEdgeMsg m;
        m.panelId = pid;
        m.thickness = e.thickness;
        m.preMilling = e.preMilling;
        m.face = e.face;
        m.lightFace = e.lightFace != 0;
        d.edges.append(m);
    }
}

// Keys in sorted order so that the field-name list does not depend on hash seeds.
void mergeExtra(const QHash<QString, QString> &source, sLabelDesign &row, QStringList &names)
{
    QStringList keys = source.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : qAsConst(keys)) {
        // The list is shared by all rows of a run, so a name is added only when it first appears.
        if (!names.contains(key))
            names.append(key);
        // An existing value under the same key is replaced, so the order in which sources are
        // merged matters.
        row.extraFields.insert(key, source.value(key));
    }
}

void fillRow(sLabelDesign &r, const sCabinetInfo &cab, const sPanelInfo &p, const sBoardInfo &board,
             const sPanelOffset &place, bool fromXmlOnly, QStringList &names)
{
    r.machingNo_板件开料顺序 = place.cutIndex;
    r.length_长度 = p.length;
    r.width_宽度 = p.width;
    r.thickness_厚度 = p.thickness;
    r.actualWidth_未封边宽 = p.actualWidth;
    r.actualLength_未封边长 = p.actualLength;

    // One flag per side, collected with "or" because a panel can have several bevels. Faces "1" to
    // "4" stand for up, down, right and left; other values are ignored.
    bool up = false, down = false, right = false, left = false;
    for (const sSlopeEdgeInfo &s : p.slopeEdges) {
        up = up || s.face == QLatin1String("1");
        down = down || s.face == QLatin1String("2");
        right = right || s.face == QLatin1String("3");
        left = left || s.face == QLatin1String("4");
    }
    // Sides and bevels as they lie after the panel was turned on the board.
    struct Turned { double l, b, r, t; bool u, d, ri, le; };
    // The values must follow the member order: left, bottom, right, top, then the bevels up, down,
    // right, left.
    Turned t{p.edgeLeft, p.edgeBottom, p.edgeRight, p.edgeTop, up, down, right, left};
    // At 90 the top side moves to the left, left to the bottom, bottom to the right and right to
    // the top. Sides left 1, bottom 2, right 3, top 4 become left 4, bottom 1, right 2, top 3.
    // Bevels must move in the same way as the edge values. An angle other than 90, 180 or 270
    // leaves everything unturned.
    switch (place.rollAngle) {
    case 90: t = {p.edgeTop, p.edgeLeft, p.edgeBottom, p.edgeRight, right, left, down, up}; break;
    case 180: t = {p.edgeRight, p.edgeTop, p.edgeLeft, p.edgeBottom, down, up, left, right}; break;
    case 270: t = {p.edgeBottom, p.edgeRight, p.edgeTop, p.edgeLeft, left, right, up, down}; break;
    default: break;
    }
    r.edgeLeft_左封边值 = t.l;
    r.edgeBottom_底封边值 = t.b;
    r.edgeRight_右封边值 = t.r;
    r.edgeTop_顶封边值 = t.t;
    r.RotateAngle_旋转角度 = place.rollAngle;

    r.cabinetName_柜体名字 = cab.name;
    r.orderDate_下单日期 = cab.orderDate;
    r.designer_设计师 = cab.designer;
    r.batchNo_批次号 = p.batchNo;
    r.orderNo_订单号 = cab.orderNo;
    r.customer_客户 = cab.customer;
    r.customAddress_客户地址 = cab.customAddress;
    r.shopName_门店名称 = cab.shopName;
    r.orderName_订单名称 = cab.orderName;
    r.panelID_板件ID = p.id;
    r.panelName_板件名称 = p.name;
    r.material_材质 = p.material;
    r.machiningPoint = QString::number(p.machiningPoint);
    r.grain = p.grain;
    r.productionName = p.productionName;
    r.face5ID_板件5面id = p.face5Id;
    r.face6ID_板件6面id = p.face6Id;
    r.clerk = p.clerk;
    r.pkgNo_包号 = p.pkgNo;
    r.basicMaterial_基础材质 = p.basicMaterial;
    r.partNumber = p.partNumber;
    r.category = p.category;
    r.doorDirection = p.doorDirection;
    r.hasHorizontalHole_有无水平孔 = p.hasHorizontalHole;
    r.priceP = p.priceP;
    // The board picture path is left empty in XML-only mode, while the panel picture path below is
    // set in both modes.
    r.boardThumbnail_大板缩略图 = fromXmlOnly ? QString() : thumbnailPath("Board", p.id);
    r.produceNumber_生产备注 = p.produceNumber;
    r.taskNo_任务号ID = cab.taskNo;
    r.panelThumbnail_板件缩略图 = thumbnailPath("Panel", p.id);
    // Marked for drilling if the horizontal hole flag reads as 1 or a face 6 id exists; either is
    // enough.
    r.work6Face_加工6面 = (p.hasHorizontalHole.toInt(nullptr, 10) == 1 || !p.face6Id.isEmpty())
        ? trObject("钻孔") : QString();
    r.roomName_房间名称 = cab.roomName;
    r.orderCountNo_分单号 = p.orderCountNo;
    r.groupNo_大板分组序号 = board.groupNo;
    r.boardCount_大板总数 = place.boardCount;
    r.curBoardIndex_当前大板序号 = place.curBoardIndex;
    r.panelCount_小板数量 = place.panelCount;
    r.curPanelIndex_当前小板序号 = place.curPanelIndex;
    // The code stays in front of its description, so an unknown code is still printed, just
    // without the text.
    r.alignmentStation_靠挡标记 = place.alignmentStation + alignmentDescription(place.alignmentStation);
    r.panelTurnDirection_翻板方向 = place.panelTurnDirection;
    // The mark depends only on which face ids are filled: both, face 5 alone, face 6 alone or
    // none.
    const bool f5 = !p.face5Id.isEmpty(), f6 = !p.face6Id.isEmpty();
    r.drillCnc_打孔CNC = trObject(f5 && f6 ? "[正反]" : f5 ? "[正]" : f6 ? "[反]" : "[无]");
    r.contactRealName_收货人 = cab.contactRealName;
    r.contactWay_收货人电话 = cab.contactWay;
    r.contactAddress_收货人地址 = cab.contactAddress;
    r.diyOrderNo_自定义单号 = cab.diyOrderNo;
    r.cabinetPanelNo_柜体编号 = p.cabinetPanelNo;
    r.isAccurate_是否异型板件 = p.isAccurate == QLatin1String("1") ? trJoin("异型") : QString();
    r.remarksDescribe_1_备注1 = p.remarksDescribe1;
    r.remarksDescribe_2_备注2 = p.remarksDescribe2;
    r.remarksDescribe_3_备注3 = p.remarksDescribe3;
    r.remarksDescribe_4_备注4 = p.remarksDescribe4;
    r.remarksDescribe_5_备注5 = p.remarksDescribe5;
    r.cabinetCraftMark_ = cab.craftMark;
    r.cabinetPartNumber_柜体编号 = cab.partNumber;
    r.cabinetNo_柜号 = cab.cabinetNo;
    r.deliveryDate_交货时间 = cab.deliveryDate;
    r.tel_客户电话 = cab.tel;
    r.signUserNickName_签收人 = cab.signUserNickName;
    r.panelCraftMark_板件备注 = p.craftMark;
    r.panelPartNumber_柜体板序号 = p.partNumber2;
    // The input uses two notations for yes: some fields hold "true", others "1". The comparison is
    // exact, so testing a field with the wrong helper would turn its yes into a no.
    const auto isTrue = [](const QString &s) { return s == QLatin1String("true"); };
    const auto isOne = [](const QString &s) { return s == QLatin1String("1"); };
    r.face1HasHHole_是否有上水平孔 = yesNo(isTrue(p.face1HasHHole));
    r.face2HasHHole_是否有下水平孔 = yesNo(isTrue(p.face2HasHHole));
    r.face3HasHHole_是否有右水平孔 = yesNo(isTrue(p.face3HasHHole));
    r.face4HasHHole_是否有左水平孔 = yesNo(isTrue(p.face4HasHHole));
    r.face1HHoleDesc_上面水平孔显示 = isTrue(p.face1HHoleDesc) ? trJoin("↑") : QString();
    r.face2HHoleDesc_下面水平孔显示 = isTrue(p.face2HHoleDesc) ? trJoin("↓") : QString();
    r.face3HHoleDesc_右面水平孔显示 = isTrue(p.face3HHoleDesc) ? trJoin("→") : QString();
    r.face4HHoleDesc_左面水平孔显示 = isTrue(p.face4HHoleDesc) ? trJoin("←") : QString();
    r.isOutsourcing_是否外购 = yesNo(isTrue(p.isOutSourcing));
    r.isProduce_是否生产 = yesNo(isTrue(p.isProduce2));
    r.hSlotFace5_5面是否有槽 = yesNo(isOne(p.hSlotFace5));
    r.hSlotFace6_6面是否有槽 = yesNo(isOne(p.hSlotFace6));
    r.hVerticalHoleFace5_5面是否有垂直孔 = yesNo(isOne(p.hVerticalHoleFace5));
    r.HVerticalHoleFace6_6面是否有垂直孔 = yesNo(isOne(p.hVerticalHoleFace6));
    r.hInnerMillingFace5_5面是否有内铣 = yesNo(isOne(p.hInnerMillingFace5));
    r.hInnerMillingFace6_6面是否有内铣 = yesNo(isOne(p.hInnerMillingFace6));
    r.hSlotPanel_是否有槽 = yesNo(isOne(p.hSlotPanel));
    r.hVerticalHole_是否有垂直孔 = yesNo(isOne(p.hVerticalHole));
    r.hInnerMilling_是否有内铣 = yesNo(isOne(p.hInnerMilling));
    r.hSlotCount_水平槽数量 = p.hSlotCount;
    r.slotCount_垂直槽数量 = p.slotCount;
    r.verticalHoleCount_垂直孔数量 = p.verticalHoleCount;
    r.hHoleCount_水平孔数量 = p.hHoleCount;
    r.edgeGroupTypeName_封边方案名称 = p.edgeGroupTypeName;
    r.handleDirection_拉手位置 = p.handleDirection;
    r.handlePartNumber_拉手型号 = p.handlePartNumber;
    r.handleName_拉手名称 = p.handleName;
    r.cabinetPanelCount_当前柜体小板总数 = p.cabinetPanelCount;
    r.orderPanelCount_当前订单小板总数 = p.orderPanelCount;
    r.batchPanelCount_当前批次小板总数 = p.batchPanelCount;
    r.cabinetLength_柜体长 = cab.length;
    r.cabinetWidth_柜体宽 = cab.width;
    r.cabinetHeight_柜体高 = cab.height;
    r.projectCount_工程单当前第几套 = p.projectCount;
    r.orderCabinetCount_订单柜体总数 = cab.orderCabinetCount;
    r.batchCabinetCount_批次柜体总数 = cab.batchCabinetCount;
    r.originalLength_原始成型长度 = p.originalLength;
    r.originalWidth_原始成型宽度 = p.originalWidth;
    r.originalActualLength_原始开料长度 = p.originalActualLength;
    r.originalActualWidth_原始开料宽度 = p.originalActualWidth;
    r.sourceCabinetName_源柜体名称 = cab.sourceCabinetName;
    r.outsideOrderNo_外部订单号 = cab.outsideOrderNo;
    r.edgeList_封边值集合 = p.edgeList;
    r.originalId_原始板件ID = p.originalId;
    // Cabinet first, then panel, then board: on a shared key the board's value ends up in the row,
    // and the panel's beats the cabinet's.
    mergeExtra(cab.extraFields, r, names);
    mergeExtra(p.extraFields, r, names);
    mergeExtra(board.extraAttributes, r, names);
    // These use the turned flags, so they agree with the edge values above and not with the
    // order's own orientation.
    r.face1UpperBevel_是否有上斜面 = yesNo(t.u);
    r.face2BownBevel_是否有下斜面 = yesNo(t.d);
    r.face3RightBevel_是否有右斜面 = yesNo(t.ri);
    r.face4LeftBevel_是否有左斜面 = yesNo(t.le);
    r.edgeThumbnail_板件封边缩略图 = thumbnailPath("Panel", p.id, "Edge");
}

sPanelData panelData(const sCabinetInfo &cab, const sPanelInfo &p, const sBoardInfo &board,
                     const sPanelOffset &place, bool fromXmlOnly, QStringList &names)
{
    sPanelData d;
    d.boardId = board.boardId;
    d.strId = p.id;
    // A non-numeric id becomes 0 here, so strId is the field that still identifies such a panel.
    d.id = p.id.toInt(nullptr, 10);
    d.face5Id = p.face5Id;
    d.face6Id = p.face6Id;
    d.name = p.name;
    d.material = p.material;
    d.batchNo = p.batchNo;
    d.orderNo = p.orderNo;
    d.type = p.type.toInt(nullptr, 10);
    d.thickness = p.thickness;
    d.produceLength = p.length;
    d.produceWidth = p.width;
    d.noEdgedLength = p.actualLength;
    d.noEdgedWidth = p.actualWidth;
    d.grain = p.grain;
    d.priceP = p.priceP;
    d.basicMaterial = p.basicMaterial;
    d.pkgNo = p.pkgNo;
    d.offsetX = place.offsetX;
    d.offsetY = place.offsetY;
    d.labelX = place.labelX;
    d.labelY = place.labelY;
    d.labelName = place.labelName;
    d.rollAngle = place.rollAngle;
    fillRow(d.labelDesign, cab, p, board, place, fromXmlOnly, names);
    fillMessages(d, p);
    return d;
}

// Builds the record of a leftover piece, which has no order panel behind it: order and customer
// fields keep their defaults, and the finished and unedged sizes are equal.
sPanelData leftoverData(const sWasteInfo &w, const sBoardInfo &board, int boardCount)
{
    sPanelData d;
    d.strId = w.id;
    d.name = w.panelName;
    d.thickness = w.thickness;
    d.produceLength = w.length;
    d.produceWidth = w.width;
    d.material = w.material;
    d.basicMaterial = w.basicMaterial;
    // The four corners of the rectangle. A piece of 600 by 300 gives (0,0), (600,0), (600,300),
    // (0,300); the first corner is not repeated at the end.
    d.outLines = {pointMsg(QString(), QStringLiteral("1"), 0, 0, 0, 1.0),
                  pointMsg(QString(), QStringLiteral("2"), w.length, 0, 0, 1.0),
                  pointMsg(QString(), QStringLiteral("3"), w.length, w.width, 0, 1.0),
                  pointMsg(QString(), QStringLiteral("4"), 0, w.width, 0, 1.0)};
    sLabelDesign &r = d.labelDesign;
    r.machingNo_板件开料顺序 = w.cutIndex;
    r.length_长度 = w.length;
    r.width_宽度 = w.width;
    r.thickness_厚度 = w.thickness;
    r.actualWidth_未封边宽 = w.width;
    r.actualLength_未封边长 = w.length;
    r.panelID_板件ID = w.id;
    r.panelName_板件名称 = w.panelName;
    r.material_材质 = w.material;
    r.basicMaterial_基础材质 = w.basicMaterial;
    r.boardThumbnail_大板缩略图 = thumbnailPath("Board", w.id);
    r.groupNo_大板分组序号 = board.groupNo;
    // Board total and board index, so the board with index 2 out of 5 reads "5-2".
    r.curBoardIndex_当前大板序号 = QString::number(boardCount) + QLatin1Char('-') + QString::number(board.index);
    r.curPanelIndex_当前小板序号 = QString::number(w.cutIndex);
    r.originalId_原始板件ID = w.id;
    return d;
}

// Builds the view of one placed panel: shape and size come from the order panel, position, entry
// point and label position from the placement.
cPanelView placedView(sPanelInfo &panel, const sPanelOffset &place, float partDistance)
{
    QList<sContour> contours;
    cIntegration::createPanelContours(panel, &contours, partDistance);
    cPanelView view;
    view.setStrID(panel.id);
    view.setMachiningNo(place.cutIndex);
    view.setName(panel.name);
    // The first contour of type 30 becomes the view's own contour and is taken out of the list, so
    // it is not passed on as a part too. The loop must stop there, because removal shifts the
    // later indices.
    for (int i = 0; i < contours.size(); ++i) {
        if (contours[i].type == 30) {
            view.setContour(contours.takeAt(i));
            break;
        }
    }
    view.setLstParts(contours);
    view.setActualSize(panel.actualLength, panel.actualWidth);
    view.setSize(panel.length, panel.width);
    view.setOffset(place.offsetX, place.offsetY);
    view.setEntry(place.slopePosX, place.slopePosY);
    view.setLabelPos(place.labelX, place.labelY);
    view.setAlignmentStation(place.alignmentStation);
    QList<sEdgeStats> stats;
    for (const sEdgeInfo &e : qAsConst(panel.edges))
        stats.append({e.edgeType, e.thickness, e.x, e.y, e.length, e.face, e.lightFace});
    view.setEdgeStats(stats);
    view.setisAccurate(panel.isAccurate);
    // The view is turned by stationAngle, while the label row uses rollAngle. Zero or a negative
    // angle leaves the view's default.
    if (place.stationAngle > 0)
        view.setRollAngle(labeldata::saturatedInt(place.stationAngle));
    return view;
}

cPanelView leftoverView(const sWasteInfo &w, const sBoardInfo &board, float partDistance)
{
    cPanelView view;
    view.setStrID(w.id);
    view.setMachiningNo(w.cutIndex);
    view.setName(w.panelName);
    // A bare panel with only id and sizes, so that leftovers go through the same contour code as
    // order panels.
    sPanelInfo piece;
    piece.id = w.id;
    piece.length = piece.actualLength = float(w.length);
    piece.width = piece.actualWidth = float(w.width);
    piece.thickness = float(w.thickness);
    QList<sContour> contours;
    cIntegration::createPanelContours(piece, &contours, partDistance);
    // Only a single contour of type 30 is taken as the contour; any other result, an empty one
    // included, is passed on as parts.
    if (contours.size() == 1 && contours.first().type == 30)
        view.setContour(contours.first());
    else
        view.setLstParts(contours);
    view.setActualSize(w.length, w.width);
    view.setSize(w.length, w.width);
    // A leftover has no station of its own and borrows that of the board's first placement, or
    // gets an empty one if there is none.
    view.setAlignmentStation(board.panelOffsets.isEmpty() ? QString() : board.panelOffsets.first().alignmentStation);
    view.setOffset(w.leftTopX, w.rightBottomY);
    return view;
}

} // namespace

cIntegration::cIntegration() = default;

cIntegration::~cIntegration() = default;

// The one instance is created on first use. It holds the field-name list that integrate rewrites
// without a lock, so runs must not overlap.
cIntegration *cIntegration::getInstance()
{
    static cIntegration instance;
    return &instance;
}

// Only boards is required, and a null there is the one case that returns false. Null cabinets
// count as an empty order, and each null output list is simply not filled. The output lists are
// appended to and never cleared here, so a caller who wants only this run's results must pass
// empty ones.
bool cIntegration::integrate(QList<sCabinetInfo> *cabinets, QList<sBoardInfo> *boards,
                             QList<QSharedPointer<cPanel>> *panels, QList<QSharedPointer<cBoard>> *boardObjects,
                             QList<QSharedPointer<cPanelView>> *views, bool withLeftovers)
{
    if (!boards)
        return false;
    // Otherwise field names from an earlier run would remain in the list.
    m_panelLabelInfoList.clear();
    // Runs across all boards and includes leftovers: after three labelled panels and one leftover,
    // the next board starts at 5.
    int labelCounter = 0;

    // Order panels by id in cabinet-then-panel order. Each placement is one cut panel
    // and takes the next order panel of its id (starting over when all were taken), so
    // duplicate ids neither hide a later placement nor label one placement twice.
    const QList<sCabinetInfo> noCabinets;
    // Binds without copying the order, which is why noCabinets has to be a named object that lives
    // as long as the reference.
    const QList<sCabinetInfo> &cabs = cabinets ? *cabinets : noCabinets;
    // Holds cabinet and panel indices, which stay valid only while the cabinet list is unchanged.
    QHash<QString, QList<QPair<int, int>>> byId;
    for (int c = 0; c < cabs.size(); ++c) {
        for (int p = 0; p < cabs[c].panels.size(); ++p)
            byId[cabs[c].panels[p].id].append(qMakePair(c, p));
    }
    // Kept outside the board loop, so an id that appears again on a later board goes on with its
    // next order panel.
    QHash<QString, int> taken;

    for (const sBoardInfo &info : qAsConst(*boards)) {
        QSharedPointer<cBoard> board(new cBoard(labeldata::floatFrom(QStringRef(&info.thickness)), labeldata::floatFrom(QStringRef(&info.length)),
                                                  labeldata::floatFrom(QStringRef(&info.width))));
        const float partDistance = labeldata::floatFrom(QStringRef(&info.partDistance));

        for (const sPanelOffset &place : info.panelOffsets) {
            board->setBasicMaterial(info.basicMaterial);
            board->setColor(info.color);
            board->setMaterial(info.material);
            board->setStrId(info.boardId);
            board->setBoardId(info.boardId);
            board->setPartDistance(partDistance);
            board->setUseRate(info.useRate);
            board->setBoardName(info.boardName);
            board->setTaskBoardIndex(info.index);

            // A placement without an order panel gets no view and no label, and uses up no label
            // number.
            const auto found = byId.constFind(place.panelId);
            if (found == byId.constEnd())
                continue;
            // A new id starts at 0, and the reference lets the increment below reach the map.
            int &next = taken[place.panelId];
            // With two order panels of one id, three placements take panels 0, 1 and 0. The list
            // is never empty, since an id enters the map only together with an entry, so the
            // modulo cannot divide by zero.
            const QPair<int, int> match = found.value().at(next % found.value().size());
            ++next;

            const sCabinetInfo &cab = cabs[match.first];
            // A copy, so that building the view works on it and not on the caller's order data.
            sPanelInfo panel = cab.panels[match.second];
            const cPanelView view = placedView(panel, place, partDistance);
            // Set at each match, so on a board that mixes orders the last matched placement
            // decides.
            board->setBatchNo(cab.batchNo);
            board->setOrderNo(cab.orderNo);
            board->addPanelView(view);
            if (views)
                views->append(QSharedPointer<cPanelView>(new cPanelView(view)));
            sPanelData data = panelData(cab, panel, info, place, m_fromXmlOnly, m_panelLabelInfoList);
            data.labelDesign.pageIndex_标签页索引 = ++labelCounter;
            if (panels)
                panels->append(QSharedPointer<cPanel>(new cPanelEx(data)));
        }

        // Leftovers come after the placed panels of their board, both in the output lists and in
        // the label numbering.
        if (withLeftovers) {
            for (const sWasteInfo &w : info.wastes) {
                sPanelData data = leftoverData(w, info, boards->size());
                data.labelDesign.pageIndex_标签页索引 = ++labelCounter;
                if (panels)
                    panels->append(QSharedPointer<cPanel>(new cPanelEx(data)));
                const cPanelView view = leftoverView(w, info, partDistance);
                board->addPanelView(view);
                if (views)
                    views->append(QSharedPointer<cPanelView>(new cPanelView(view)));
            }
        }
        if (boardObjects)
            boardObjects->append(board);
    }

    // Runs over the whole list, including boards that were in it before this call, and skips null
    // entries.
    if (boardObjects) {
        for (const QSharedPointer<cBoard> &board : qAsConst(*boardObjects)) {
            if (!board)
                continue;
            // A board rejected with invalid_argument only loses its own path and is logged; the
            // others go on and the result is still true. Other exceptions reach the caller.
            try {
                board->createNcPath();
            } catch (const std::invalid_argument &e) {
                qCWarning(lcLabelData) << "NC path of board" << board->getBoardId() << "skipped:" << e.what();
            }
        }
    }
    return true;
}
