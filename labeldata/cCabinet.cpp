/*
 * Reads order XML files of two layouts, "2018" and "2019", into cabinet records with their panels,
 * edges, machinings and lines. The layout is detected once, from the first path, and picks the
 * file reader that readAll runs over all paths. Both file readers offer each start and end element
 * to Progress first, which handles the groups common to both layouts, and treat only the rest
 * themselves. Records are filled at start elements and handed upwards at end elements: lines to a
 * machining, machinings and edges to a panel, panels to a cabinet. A file that cannot be opened is
 * skipped, while a malformed one empties the result and fails the call.
 */
#include "cCabinet.h"
#include "common/OutsideXml.h"

#include "LabelDataLog.h"
#include "XmlAttributes.h"

#include <QFile>
#include <QXmlStreamReader>

#include <utility>

using labeldata::AttributeReader;
using labeldata::sameName;

namespace {

inline QLatin1String L(const char *s) { return QLatin1String(s); }

// Hands the finished record to the list and leaves a fresh one in its place, without
// copying the record's texts.
template<class T>
void moveAppend(QList<T> &list, T &record)
{
    // The swap trades the new default element for the finished record, so the record is back to
    // default values afterwards. That matters because the attribute readers leave a field alone
    // when its attribute is absent: an old value would otherwise show up in the next record.
    list.append(T());
    std::swap(list.last(), record);
}

void readCabinet(const AttributeReader &a, sCabinetInfo &c)
{
    a.text(L("Name"), c.name);
    a.text(L("Id"), c.id);
    a.text(L("OrderDate"), c.orderDate);
    a.text(L("Designer"), c.designer);
    a.text(L("CustomId"), c.customId);
    a.text(L("BatchNo"), c.batchNo);
    a.text(L("ThinEdgeValue"), c.thinEdgeValue);
    a.text(L("ThickEdgeValue"), c.thickEdgeValue);
    a.text(L("OrderNo"), c.orderNo);
    a.text(L("ShopName"), c.shopName);
    a.text(L("OrderName"), c.orderName);
    a.text(L("Customer"), c.customer);
    a.text(L("RoomName"), c.roomName);
    a.text(L("CustomAddress"), c.customAddress);
    a.text(L("TaskNO"), c.taskNo);
    a.text(L("ContactRealName"), c.contactRealName);
    a.text(L("ContactWay"), c.contactWay);
    a.text(L("ContactAddress"), c.contactAddress);
    a.text(L("DiyOrderNo"), c.diyOrderNo);
    a.text(L("CraftMark"), c.craftMark);
    a.text(L("CabinetNo"), c.cabinetNo);
    a.text(L("Tel"), c.tel);
    a.text(L("DeliveryDate"), c.deliveryDate);
    a.text(L("SignUserNickName"), c.signUserNickName);
    a.text(L("PartNumber"), c.partNumber);
    a.text(L("RoomName"), c.roomName2);
    a.text(L("Length"), c.length);
    a.text(L("Width"), c.width);
    a.text(L("Height"), c.height);
    a.text(L("OrderCabinetCount"), c.orderCabinetCount);
    a.text(L("BatchCabinetCount"), c.batchCabinetCount);
    a.text(L("SourceCabinetName"), c.sourceCabinetName);
    a.text(L("OutsideOrderNo"), c.outsideOrderNo);
}

// The order attributes of OrderInfo (both layouts) and of a 2019 Panel.
void readOrderInfo(const AttributeReader &a, sCabinetInfo &c)
{
    // Only attributes that are present overwrite the cabinet, so this can run several times on one
    // record and later values win. With OrderNo "A" on a first element and none on a second, the
    // cabinet keeps "A".
    a.text(L("OrderNo"), c.orderNo);
    a.text(L("BatchNo"), c.batchNo);
    a.text(L("Customer"), c.customer);
    a.text(L("ShopName"), c.shopName);
    a.text(L("OrderDate"), c.orderDate);
    a.text(L("Designer"), c.designer);
    // CabinetNo is stored as a number here, while readCabinet keeps the same attribute as text in
    // cabinetNo.
    a.number(L("CabinetNo"), c.cabinetNumber);
    a.text(L("Name"), c.name);
    a.text(L("CustomAddress"), c.customAddress);
    a.text(L("Comment"), c.comment);
}

void readPanel(const AttributeReader &a, sPanelInfo &p)
{
    // Some attributes fill two fields, for example PartNumber, IsAccurate, IsProduce and
    // CabinetPanelNo. When such an attribute name changes, both of its lines have to change.
    a.text(L("IsProduce"), p.isProduce);
    a.text(L("ID"), p.id);
    a.text(L("CabinetPanelNo"), p.cabinetPanelNo);
    a.text(L("Name"), p.name);
    a.text(L("Material"), p.material);
    a.text(L("MaterialId"), p.materialId);
    a.text(L("Type"), p.type);
    a.text(L("Grain"), p.grain);
    a.text(L("ProductionName"), p.productionName);
    a.text(L("Face5ID"), p.face5Id);
    a.text(L("Face6ID"), p.face6Id);
    a.text(L("clerk"), p.clerk);
    a.text(L("PkgNo"), p.pkgNo);
    a.text(L("IsAccurate"), p.isAccurate);
    a.text(L("BasicMaterial"), p.basicMaterial);
    a.text(L("PartNumber"), p.partNumber);
    a.text(L("Category"), p.category);
    a.text(L("DoorDirection"), p.doorDirection);
    a.text(L("HasHorizontalHole"), p.hasHorizontalHole);
    a.text(L("priceP"), p.priceP);
    a.text(L("RemarksDescribe_1"), p.remarksDescribe1);
    a.text(L("RemarksDescribe_2"), p.remarksDescribe2);
    a.text(L("RemarksDescribe_3"), p.remarksDescribe3);
    a.text(L("RemarksDescribe_4"), p.remarksDescribe4);
    a.text(L("RemarksDescribe_5"), p.remarksDescribe5);
    a.text(L("CraftMark"), p.craftMark);
    a.text(L("PartNumber"), p.partNumber2);
    a.text(L("Face1HasHHole"), p.face1HasHHole);
    a.text(L("Face2HasHHole"), p.face2HasHHole);
    a.text(L("Face3HasHHole"), p.face3HasHHole);
    a.text(L("Face4HasHHole"), p.face4HasHHole);
    a.text(L("Face1HasHHole"), p.face1HHoleDesc);
    a.text(L("Face2HasHHole"), p.face2HHoleDesc);
    a.text(L("Face3HasHHole"), p.face3HHoleDesc);
    a.text(L("Face4HasHHole"), p.face4HHoleDesc);
    a.text(L("OrderCountNo"), p.orderCountNo);
    a.text(L("IsAccurate"), p.isAccurate2);
    a.text(L("IsOutSourcing"), p.isOutSourcing);
    a.text(L("IsProduce"), p.isProduce2);
    a.text(L("HSlotFace5"), p.hSlotFace5);
    a.text(L("HSlotFace6"), p.hSlotFace6);
    a.text(L("HVerticalHoleFace5"), p.hVerticalHoleFace5);
    a.text(L("HVerticalHoleFace6"), p.hVerticalHoleFace6);
    a.text(L("HInnerMillingFace5"), p.hInnerMillingFace5);
    a.text(L("HInnerMillingFace6"), p.hInnerMillingFace6);
    a.text(L("HSlotPanel"), p.hSlotPanel);
    a.text(L("HVerticalHole"), p.hVerticalHole);
    a.text(L("HInnerMilling"), p.hInnerMilling);
    a.text(L("HSlotCount"), p.hSlotCount);
    a.text(L("SlotCount"), p.slotCount);
    a.text(L("VerticalHoleCount"), p.verticalHoleCount);
    a.text(L("HHoleCount"), p.hHoleCount);
    a.text(L("EdgeGroupTypeName"), p.edgeGroupTypeName);
    a.text(L("HandleDirection"), p.handleDirection);
    a.text(L("HandlePartNumber"), p.handlePartNumber);
    a.text(L("HandleName"), p.handleName);
    a.text(L("OriginalLength"), p.originalLength);
    a.text(L("OriginalWidth"), p.originalWidth);
    a.text(L("OriginalActualLength"), p.originalActualLength);
    a.text(L("OriginalActualWidth"), p.originalActualWidth);
    a.text(L("CabinetPanelCount"), p.cabinetPanelCount);
    a.text(L("OrderPanelCount"), p.orderPanelCount);
    a.text(L("ProjectCount"), p.projectCount);
    a.text(L("BatchPanelCount"), p.batchPanelCount);
    a.text(L("CabinetPanelNo"), p.cabinetPanelNo2);
    a.text(L("OriginalID"), p.originalId);
    a.text(L("EdgeList"), p.edgeList);
    a.text(L("ProduceNumber"), p.produceNumber);
    a.number(L("Length"), p.length);
    a.number(L("Width"), p.width);
    a.number(L("Thickness"), p.thickness);
    a.number(L("ActualLength"), p.actualLength);
    a.number(L("ActualWidth"), p.actualWidth);
    a.number(L("MachiningPoint"), p.machiningPoint);
}

void readEdge(const AttributeReader &a, sEdgeInfo &e)
{
    a.text(L("EdgeType"), e.edgeType);
    a.number(L("Thickness"), e.thickness);
    a.number(L("Pre_Milling"), e.preMilling);
    a.number(L("X"), e.x);
    a.number(L("Y"), e.y);
    a.number(L("Length"), e.length);
    a.number(L("Face"), e.face);
    a.number(L("LightFace"), e.lightFace);
}

void readSlopeEdge(const AttributeReader &a, sSlopeEdgeInfo &e)
{
    a.number(L("Angle"), e.angle);
    a.number(L("DeltaZ"), e.deltaZ);
    a.text(L("Face"), e.face);
    a.text(L("IsFaceUp"), e.isFaceUp);
    a.text(L("IsSlope"), e.isSlope);
    a.text(L("SlopeFace"), e.slopeFace);
}

void readMachining(const AttributeReader &a, sMachiningInfo &m)
{
    a.text(L("ID"), m.id);
    a.text(L("IsGenCode"), m.isGenCode);
    a.number(L("X"), m.x);
    a.number(L("Y"), m.y);
    a.number(L("Z"), m.z);
    a.number(L("Diameter"), m.diameter);
    a.number(L("Depth"), m.depth);
    a.number(L("Width"), m.width);
    a.number(L("GrooveType"), m.grooveType);
    a.number(L("HoleType"), m.holeType);
    a.number(L("Type"), m.type);
    a.number(L("Face"), m.face);
}

void readLine(const AttributeReader &a, sLineInfo &l)
{
    a.text(L("LineID"), l.lineId);
    a.number(L("EndX"), l.endX);
    a.number(L("EndY"), l.endY);
    a.number(L("Angle"), l.angle);
    a.number(L("Thickness"), l.thickness);
}

// Records in progress of one file; the edge, machining and line groups close the
// same way in both layouts.
struct Progress
{
    // One record of each kind is open at a time, and the lists below collect finished ones until
    // their group closes. Anything that can nest inside its own kind needs extra storage, as
    // read2018File has for panels.
    sCabinetInfo cabinet;
    sPanelInfo panel;
    sEdgeInfo edge;
    sSlopeEdgeInfo slopeEdge;
    sMachiningInfo machining;
    sLineInfo line;
    QList<sPanelInfo> panels;
    QList<sEdgeInfo> edges;
    QList<sSlopeEdgeInfo> slopeEdges;
    QList<sMachiningInfo> machinings;
    QList<sLineInfo> lines;
    QList<sMetalInfo> metals;

    // True means the element was dealt with and the caller goes on to the next token; false leaves
    // it to the layout's own reader.
    bool startFeature(const QStringRef &name, const AttributeReader &a)
    {
        if (sameName(name, L("Edge"))) {
            // Both kinds of edge use the element name Edge; the presence of a SlopeFace attribute
            // tells them apart.
            if (a.has(L("SlopeFace")))
                readSlopeEdge(a, slopeEdge);
            else
                readEdge(a, edge);
        } else if (sameName(name, L("Machining"))) {
            readMachining(a, machining);
        } else if (sameName(name, L("Line"))) {
            readLine(a, line);
        } else {
            return false;
        }
        return true;
    }

    bool endFeature(const QStringRef &name)
    {
        if (sameName(name, L("Edge"))) {
            // An end element carries no attributes, so the kind is recognised by the slopeFace
            // text its start element stored. moveAppend resets slopeEdge, which keeps a following
            // plain edge from being taken for a slope edge.
            if (!slopeEdge.slopeFace.isEmpty())
                moveAppend(slopeEdges, slopeEdge);
            else
                moveAppend(edges, edge);
        } else if (sameName(name, L("EdgeGroup"))) {
            // The group's edges replace those of the panel, even when the group was empty.
            // Clearing the list afterwards keeps them from reaching the next panel.
            panel.edges = edges;
            edges.clear();
        } else if (sameName(name, L("SlopeEdgeGroup"))) {
            panel.slopeEdges = slopeEdges;
            slopeEdges.clear();
        } else if (sameName(name, L("Machining"))) {
            moveAppend(machinings, machining);
        } else if (sameName(name, L("Machines"))) {
            // Unlike an edge group, an empty Machines group leaves the panel's machinings as they
            // are.
            if (!machinings.isEmpty())
                panel.machinings = machinings;
            machinings.clear();
        } else if (sameName(name, L("Line"))) {
            moveAppend(lines, line);
        } else if (sameName(name, L("Lines"))) {
            // Lines closes while its Machining is still open, so the lines go into the record in
            // progress; the end of Machining then moves both into the list together.
            if (!lines.isEmpty())
                machining.lines = lines;
            lines.clear();
        } else {
            return false;
        }
        return true;
    }
};

bool reportMalformed(const QString &path, const QXmlStreamReader &xml)
{
    // The answer is fixed to false so that a file reader can log and fail in one return statement.
    qCWarning(lcLabelData).noquote() << QStringLiteral("malformed order XML %1 (line %2, column %3): %4")
        .arg(path).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
    return false;
}

enum class Level { None, Cabinet, Panel };

bool read2018File(QFile &file, QList<sCabinetInfo> *cabinets)
{
    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    Progress p;
    // Tells which record a LabelInfo element describes: the innermost open panel, else the open
    // cabinet, else none.
    Level level = Level::None;
    // Nesting depth of Panels groups. Only when it is back at 0 do the collected panels go to the
    // cabinet, so an inner group does not hand them over early.
    int openPanels = 0;
    // Outer panels whose own Panels group holds further panels; each nested panel
    // gets a record of its own.
    QList<sPanelInfo> outerPanels;
    bool panelOpen = false;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = xml.name();
            // Has to stay alive as long as the reader built on it in the next line, which refers
            // to it instead of copying.
            const QXmlStreamAttributes attributes = xml.attributes();
            const AttributeReader a(attributes);
            if (p.startFeature(name, a))
                continue;
            if (sameName(name, L("Cabinet"))) {
                readCabinet(a, p.cabinet);
                level = Level::Cabinet;
            } else if (sameName(name, L("Panels"))) {
                ++openPanels;
            } else if (sameName(name, L("Panel"))) {
                if (panelOpen) {
                    // Sets the outer panel aside until the nested one ends. For panel A holding
                    // panel B, A is put on the stack here, B is finished first, and A comes back
                    // to take its remaining elements. The cabinet thus lists B before A.
                    outerPanels.append(p.panel);
                    p.panel = sPanelInfo();
                }
                panelOpen = true;
                readPanel(a, p.panel);
                level = Level::Panel;
            } else if (sameName(name, L("OrderInfo"))) {
                readOrderInfo(a, p.cabinet);
            } else if (sameName(name, L("LabelInfo"))) {
                // With no cabinet or panel open the target is null and the element is ignored.
                // Otherwise its attributes are added by name, and a repeated name replaces the
                // earlier value.
                QHash<QString, QString> *target = level == Level::Panel ? &p.panel.extraFields
                    : level == Level::Cabinet ? &p.cabinet.extraFields : nullptr;
                if (target) {
                    for (const QXmlStreamAttribute &attr : attributes)
                        target->insert(attr.name().toString(), attr.value().toString());
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = xml.name();
            if (p.endFeature(name))
                continue;
            if (sameName(name, L("Cabinet"))) {
                moveAppend(*cabinets, p.cabinet);
                level = Level::None;
            } else if (sameName(name, L("Panel"))) {
                // The order numbers are copied when the panel ends, so an OrderInfo standing
                // earlier in the cabinet counts and one after this panel does not. It has to
                // happen before moveAppend, which leaves p.panel empty.
                p.panel.orderNo = p.cabinet.orderNo;
                p.panel.batchNo = p.cabinet.batchNo;
                moveAppend(p.panels, p.panel);
                if (!outerPanels.isEmpty()) {
                    // Back in the outer panel: the level returns to Panel as well, so that a
                    // LabelInfo after the nested panel goes to the outer one and not to the
                    // cabinet. panelOpen stays true for the same reason.
                    p.panel = outerPanels.takeLast();
                    level = Level::Panel;
                } else {
                    panelOpen = false;
                    level = Level::Cabinet;
                }
            } else if (sameName(name, L("Panels"))) {
                if (openPanels > 0)
                    --openPanels;
                // Sibling Panels groups of one cabinet all count.
                if (openPanels == 0 && !p.panels.isEmpty()) {
                    // Adding instead of assigning keeps the panels of an earlier group: groups of
                    // 3 and 2 panels give the cabinet 5.
                    p.cabinet.panels += p.panels;
                    p.panels.clear();
                }
            } else if (sameName(name, L("Metal"))) {
                p.metals.append(sMetalInfo());
            } else if (sameName(name, L("Metals"))) {
                if (!p.metals.isEmpty())
                    p.cabinet.metals = p.metals;
                p.metals.clear();
            }
        }
    }
    // The loop also stops at a parse error. Cabinets completed before it are already in the
    // caller's list by then; readAll takes them out again.
    if (xml.hasError())
        return reportMalformed(file.fileName(), xml);
    return true;
}

bool read2019File(QFile &file, QList<sCabinetInfo> *cabinets)
{
    // This layout has no Cabinet element: the panels of one file share a single cabinet record,
    // which is appended when Root closes.
    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    Progress p;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            const AttributeReader a(attributes);
            if (p.startFeature(name, a))
                continue;
            if (sameName(name, L("Panel"))) {
                readPanel(a, p.panel);
                // A panel carries the order attributes itself, so they are read from the same
                // element into the shared cabinet. Where panels differ, the last one that has the
                // attribute decides.
                readOrderInfo(a, p.cabinet);
            } else if (sameName(name, L("OrderInfo"))) {
                readOrderInfo(a, p.cabinet);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = xml.name();
            if (p.endFeature(name))
                continue;
            if (sameName(name, L("Panel"))) {
                moveAppend(p.panels, p.panel);
            } else if (sameName(name, L("Root"))) {
                if (!p.panels.isEmpty())
                    p.cabinet.panels = p.panels;
                p.panels.clear();
                // Reached only at the closing Root tag, so a file cut off before it adds no
                // cabinet and is then reported as malformed.
                moveAppend(*cabinets, p.cabinet);
            }
        }
    }
    if (xml.hasError())
        return reportMalformed(file.fileName(), xml);
    return true;
}

template <typename FileReader>
bool readAll(const QStringList &paths, QList<sCabinetInfo> *cabinets, FileReader readFile)
{
    // A null list is refused before any file is opened.
    if (!cabinets)
        return false;
    // From here on the caller's old contents are gone, whatever the result. If none of the paths
    // can be opened, the answer is still true, with an empty list.
    cabinets->clear();
    for (const QString &path : paths) {
        QFile file(path);
        // Raw bytes: text mode drops every 0x0D byte, which UTF-16 characters hold.
        if (!file.open(QIODevice::ReadOnly)) {
            qCInfo(lcLabelData).noquote() << "order XML skipped, cannot open" << path << file.errorString();
            continue;
        }
        // The list holds the cabinets of all files read so far, so a failure drops those of
        // earlier, intact files too. With three paths and a broken second file the list ends up
        // empty and the third file is never opened.
        if (!readFile(file, cabinets)) {
            // Partial records of a broken file would print wrong labels.
            cabinets->clear();
            return false;
        }
    }
    return true;
}

} // namespace

cCabinet::cCabinet(QObject *parent) : QObject(parent) {}

cCabinet::~cCabinet() = default;

bool cCabinet::readLabelData(QStringList paths, QList<sCabinetInfo> *cabinets)
{
    // An empty path list fails without touching the cabinets, and so does an unknown layout
    // further down.
    if (paths.isEmpty())
        return false;
    // Only the first file is examined, and its layout is applied to every path, so all files of
    // one call have to share it.
    const QString version = xmlVersion(paths.first());
    if (version == QLatin1String("2018"))
        return read2018(paths, cabinets);
    if (version == QLatin1String("2019"))
        return read2019(paths, cabinets);
    qCDebug(lcLabelData).noquote()
        << tr("解析标签数据失败，获取XML的版本信息失败, XmlVesion: %1").arg(version);
    return false;
}

namespace {

// "2018", "2019" or empty from the elements `xml` gives.
QString layoutOf(QXmlStreamReader &xml)
{
    // The first Cabinet or Panel after Root decides. Root, Cabinet, Panels, Panel gives "2018"
    // because Cabinet comes before the panels it encloses; Root directly followed by Panel gives
    // "2019".
    bool rootSeen = false;
    // Input that ends or breaks before either element is found also stops the loop and gives the
    // empty answer.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("Root"))
            rootSeen = true;
        else if (rootSeen && name == QLatin1String("Cabinet"))
            return QStringLiteral("2018");
        else if (rootSeen && name == QLatin1String("Panel"))
            return QStringLiteral("2019");
    }
    return QString();
}

} // namespace

QString cCabinet::xmlVersion(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same empty answer as an unknown layout, and readLabelData then
    // returns false.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The answer stands near the start: the file's first bytes by the same decoding
    // rule usually tell it without a pass over a large file.
    constexpr qint64 kHead = 1 << 16;
    // The head is 65536 bytes. A file of exactly that size or less goes straight to the full
    // parse, since reading its head would save nothing.
    if (file.size() > kHead) {
        // The head gets a reader of its own: cut off in the middle, it can end in a parse error
        // that must not carry over to the full parse. Such an error does no harm if the layout was
        // found before it.
        QXmlStreamReader head;
        velmor::addXmlData(head, file.read(kHead));
        const QString layout = layoutOf(head);
        if (!layout.isEmpty())
            return layout;
        // Reading the head moved the file position to 65536; without going back, the full parse
        // would start in the middle of the document.
        file.seek(0);
    }
    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    return layoutOf(xml);
}

bool cCabinet::read2018(QStringList paths, QList<sCabinetInfo> *cabinets)
{
    // read2018File supplies only the parsing of one open file; opening, skipping and clearing on
    // failure are shared with the 2019 layout through readAll.
    return readAll(paths, cabinets, read2018File);
}

bool cCabinet::read2019(QStringList paths, QList<sCabinetInfo> *cabinets)
{
    return readAll(paths, cabinets, read2019File);
}
