/*
 * Streams a cutting-result XML file into board and pack records. Start elements fill a record in
 * progress, and the matching end elements append it to a local result list. Placements and
 * leftovers wait in pending lists until the end of a PanelList or BoardInfo hands them to the
 * current board. The caller's lists are replaced only after the whole file has parsed, so a
 * failure on the way leaves them as they were.
 */
#include "cBoardInfo.h"
#include "common/OutsideXml.h"

#include "LabelDataLog.h"
#include "XmlAttributes.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

using labeldata::AttributeReader;

namespace {

inline QLatin1String L(const char *s) { return QLatin1String(s); }

void readBoard(const QXmlStreamAttributes &attributes, sBoardInfo &b)
{
    // Each attribute is also kept as text under a prefixed key, whether or not a field below reads
    // it: Material ends up both in b.material and under "大板_Material".
    for (const QXmlStreamAttribute &attr : attributes)
        b.extraAttributes.insert(QStringLiteral("大板_") + attr.name(), attr.value().toString());
    const AttributeReader a(attributes);
    a.text(L("BoardID"), b.boardId);
    a.text(L("UseRate"), b.useRate);
    a.text(L("BoardName"), b.boardName);
    a.text(L("Material"), b.material);
    a.text(L("Length"), b.length);
    a.text(L("Width"), b.width);
    a.text(L("Thickness"), b.thickness);
    a.text(L("Color"), b.color);
    a.text(L("PartDistane"), b.partDistance);
    a.text(L("GroupNo"), b.groupNo);
    a.number(L("Status"), b.status);
}

sPanelOffset readPanelOffset(const AttributeReader &a)
{
    sPanelOffset p;
    a.text(L("PanelID"), p.panelId);
    a.text(L("PanelName"), p.panelName);
    a.text(L("LabelName"), p.labelName);
    a.text(L("PanelCount"), p.panelCount);
    a.text(L("BoardCount"), p.boardCount);
    a.text(L("CurBoardIndex"), p.curBoardIndex);
    a.text(L("CurPanelIndex"), p.curPanelIndex);
    a.text(L("AlignmentStation"), p.alignmentStation);
    a.text(L("PanelTurnDirection"), p.panelTurnDirection);
    a.number(L("OffsetX"), p.offsetX);
    a.number(L("OffsetY"), p.offsetY);
    a.number(L("SlopePosX"), p.slopePosX);
    a.number(L("SlopePosY"), p.slopePosY);
    a.number(L("LabelX"), p.labelX);
    a.number(L("LabelY"), p.labelY);
    a.number(L("CutIndex"), p.cutIndex);
    a.number(L("RollAngle"), p.rollAngle);
    a.number(L("StationAngle"), p.stationAngle);
    return p;
}

sWasteInfo readWaste(const AttributeReader &a)
{
    sWasteInfo w;
    a.text(L("ID"), w.id);
    a.text(L("PanelName"), w.panelName);
    a.number(L("Length"), w.length);
    a.number(L("Width"), w.width);
    a.number(L("Thickness"), w.thickness);
    a.text(L("Material"), w.material);
    a.text(L("BasicMaterial"), w.basicMaterial);
    a.number(L("CutIndex"), w.cutIndex);
    a.number(L("LeftTopPointX"), w.leftTopX);
    a.number(L("RightBottomPointY"), w.rightBottomY);
    return w;
}

sPackPanel readPackPanel(const AttributeReader &a)
{
    sPackPanel p;
    a.text(L("PanelID"), p.panelId);
    a.number(L("CenterX"), p.centerX);
    a.number(L("CenterY"), p.centerY);
    a.number(L("Angle"), p.angle);
    double layer = 0;
    // The layer is read through a double that starts at 0, so a missing LayerNum still gives the
    // conversion a defined value.
    a.number(L("LayerNum"), layer);
    p.layerNum = labeldata::saturatedInt(layer);
    return p;
}

} // namespace

cBoardInfo::cBoardInfo(QObject *parent) : QObject(parent) {}

cBoardInfo::~cBoardInfo() = default;

bool cBoardInfo::read(const QString &path, QList<sBoardInfo> *boards, QList<sPackInfo> *packs)
{
    if (!boards || !packs)
        return false;
    QFile file(path);
    // Raw bytes: text mode drops every 0x0D byte, which UTF-16 characters hold (名 is U+540D).
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLabelData).noquote() << "board file" << path << "cannot be opened:" << file.errorString();
        return false;
    }

    // Results gather in locals first; writing to the caller's lists directly would leave half a
    // file in them when the XML breaks off.
    QList<sBoardInfo> readBoards;
    QList<sPackInfo> readPacks;
    sBoardInfo board;
    sPackInfo pack;
    QList<sPanelOffset> pendingPanels;
    QList<sWasteInfo> pendingWastes;
    // Counts for the whole file, not for one board: once an Index has been met, the running count
    // is no longer used.
    bool indexMet = false;
    int runningCount = 0;

    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            // The reader keeps a reference to the attributes and pointers to their names, so
            // attributes has to outlive it; both last for this one token.
            const AttributeReader a(attributes);
            if (name == L("BoardInfo")) {
                // Placements standing between boards belong to none of them.
                if (!pendingPanels.isEmpty() || !pendingWastes.isEmpty()) {
                    qCWarning(lcLabelData).noquote()
                        << QStringLiteral("board file %1: %2 placements and %3 leftovers outside any board skipped")
                               .arg(path).arg(pendingPanels.size()).arg(pendingWastes.size());
                    pendingPanels.clear();
                    pendingWastes.clear();
                }
                readBoard(attributes, board);
            } else if (name == L("Index")) {
                // readElementText reads on through the closing Index tag, so the loop below never
                // sees that end element. A child element inside Index raises a parse error, which
                // fails the whole file.
                board.index = labeldata::intFrom(xml.readElementText());
                indexMet = true;
            } else if (name == L("PanelOffset")) {
                pendingPanels.append(readPanelOffset(a));
            } else if (name == L("WasteInfo")) {
                pendingWastes.append(readWaste(a));
            } else if (name == L("PackInfo")) {
                // The record is reused from pack to pack, so its panels are emptied here;
                // otherwise a pack would also list the panels of those before it.
                pack.panels.clear();
                a.text(L("PackID"), pack.packId);
                a.text(L("PackDes"), pack.packDes);
            } else if (name == L("Package")) {
                pack.panels.append(readPackPanel(a));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = xml.name();
            if (name == L("BoardInfo")) {
                // Three boards without any Index get 1, 2 and 3. If only the second has one, say
                // 7, they get 1, 7 and 7: the first is counted, the third keeps the value carried
                // over below.
                if (!indexMet)
                    board.index = ++runningCount;
                // Placements and leftovers after the board's PanelList are still its own.
                board.panelOffsets += pendingPanels;
                // After a PanelList has closed, the pending lists hold only what came later, so
                // nothing is added twice.
                board.wastes += pendingWastes;
                pendingPanels.clear();
                pendingWastes.clear();
                readBoards.append(board);
                // Nothing of one board may leak into the next, but its index: a board
                // without an Index element in a file that has them keeps the one before.
                const int index = board.index;
                board = sBoardInfo();
                board.index = index;
            } else if (name == L("PanelList")) {
                // The board record is fresh, so an empty list means "no panels" and
                // leftovers without panels stay with their own board.
                board.panelOffsets += pendingPanels;
                board.wastes += pendingWastes;
                pendingPanels.clear();
                pendingWastes.clear();
            } else if (name == L("PackInfo")) {
                readPacks.append(pack);
            }
        }
    }
    // atEnd is also true after a parse error, so leaving the loop does not prove the file was
    // complete. A truncated file ends up here as well.
    if (xml.hasError()) {
        qCWarning(lcLabelData).noquote() << QStringLiteral("malformed board file %1 (line %2, column %3): %4")
            .arg(path).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
        return false;
    }

    // The sort has to be stable: boards sharing an index, as in 1, 7, 7, then stay in file order.
    std::stable_sort(readBoards.begin(), readBoards.end(),
                     [](const sBoardInfo &l, const sBoardInfo &r) { return l.index < r.index; });
    *boards = readBoards;
    *packs = readPacks;
    return true;
}
