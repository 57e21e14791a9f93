/*
 * Builds the XML document that pack labels are printed from and writes it to one fixed path, where
 * each write replaces the last. The two pack writers turn the part records into PackGroups, which
 * also picks the source cabinet for order-wide fields, bundle everything in a PackageContext and
 * let the element builders fill one Package per pack. The profile writer copies its records
 * straight into attributes. CommonConfig decides whether quantities come from the pack records or
 * from the entities multiplied by an order count. Entities are only read, and the writers share
 * nothing between calls but the file.
 */
#include "PackLabelData.h"

#include "core/BaseFolder.h"
#include "BaseModel.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "OrderPartIndex.h"
#include "XmlStream.h"
#include "common/YieldPoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>
#include <cerrno>

Q_LOGGING_CATEGORY(lcPackLabelData, "velmor.station.packlabeldata")

using PRODENTITY::BaseModel;
using PRODENTITY::CCabinet;
using PRODENTITY::CMetal;
using PRODENTITY::CPanel;

namespace {

using CabinetPtr = QSharedPointer<CCabinet>;

QString intText(int value)
{
    return QString::number(value);
}

// Six significant digits: 1234.5678 becomes "1234.57", and from a million on the text turns to
// exponent form, 1234567 giving "1.23457e+06".
QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

// Sixteen significant digits keep a size such as 1234.5678 as it is, without trailing zeros.
// Cabinet and profile sizes go through here, so they can show more digits than panel and metal
// sizes do.
QString g16(double value)
{
    return QString::number(value, 'g', 16);
}

// Needs both a non-zero system config and the net package flag. The answer decides which field of
// a part record counts: packItems, where one part can be in several packs with a quantity for
// each, or the single packID.
bool serverPackingMode()
{
    const CommonConfig *config = CommonConfig::instance();
    return config->getSystemConfig() != 0 && config->getNetPackageFlag();
}

// Independent of the net package flag, so this and serverPackingMode() can hold together: config 2
// with the flag set makes both true, config 2 without it only this one.
bool mesBackEnd()
{
    return CommonConfig::instance()->getSystemConfig() == 2;
}

// The panel and hardware parts of the packs to print, and the cabinets tied to each of them
// by their parts. A part's packs are a set: a part in two packs belongs to both, and "12" is
// never part of "123".
struct PackGroups
{
    QHash<QString, QSet<QString>> panels;
    QHash<QString, QSet<QString>> hardware;
    // Pack ID -> the cabinets tied to it by their parts, in cabinet order.
    QMap<QString, QList<CabinetPtr>> cabinets;
    // The cabinet that order-wide fields come from: the first one tied to the pack whose ID
    // sorts first among all packs of the order that any cabinet is tied to.
    CabinetPtr source;

    // value() gives an empty set for a pack without such parts, so callers can test or iterate the
    // result directly.
    QSet<QString> panelsOf(const QString &packId) const { return panels.value(packId); }
    QSet<QString> hardwareOf(const QString &packId) const { return hardware.value(packId); }
};

void addToGroup(PackGroups &groups, const PartModel &part, const QString &packId)
{
    // A part of another type joins neither group and so is not listed or counted by group, but
    // makePackGroups() still lets it tie its cabinet to the pack.
    if (part.partType == 0)
        groups.panels[packId].insert(part.partID);
    else if (part.partType == 1)
        groups.hardware[packId].insert(part.partID);
}

// One label's data needs the groups of its own packs only; the whole order (18,000 packed
// parts) is walked for the source cabinet, keeping no more than each part's first pack.
PackGroups makePackGroups(const QList<CabinetPtr> &cabinets, const QList<QSharedPointer<PartModel>> &parts,
                          bool server, const QStringList &packIds)
{
    const QSet<QString> wanted(packIds.cbegin(), packIds.cend());
    PackGroups groups;
    QHash<QString, QString> firstPackOf;        // part ID -> the lowest of its pack IDs
    QHash<QString, QSet<QString>> wantedPacksOf; // part ID -> its packs among those wanted
    firstPackOf.reserve(parts.size());
    for (const QSharedPointer<PartModel> &part : parts) {
        velmor::yieldPoint();
        if (!part)
            continue;
        if (server) {
            for (auto it = part->packItems.cbegin(); it != part->packItems.cend(); ++it) {
                // Keeps the lowest pack ID over all records of the part, whatever order they come
                // in. IDs compare as text, so "10" is lower than "9".
                const auto first = firstPackOf.find(part->partID);
                if (first == firstPackOf.end())
                    firstPackOf.insert(part->partID, it.key());
                else if (it.key() < *first)
                    *first = it.key();
                if (wanted.contains(it.key())) {
                    wantedPacksOf[part->partID].insert(it.key());
                    addToGroup(groups, *part, it.key());
                }
            }
        } else if (!part->packID.isEmpty()) {
            // A later record of the same part stands for it.
            firstPackOf.insert(part->partID, part->packID);
            if (wanted.contains(part->packID)) {
                // Assigns instead of inserting: without server packing a part has one pack, and
                // the latest record decides which pack its cabinet is tied to.
                wantedPacksOf[part->partID] = {part->packID};
                addToGroup(groups, *part, part->packID);
            } else {
                // The latest record puts the part in a pack that is not asked for, so an earlier
                // tie to a wanted pack must not remain.
                wantedPacksOf.remove(part->partID);
            }
        }
    }

    bool sourceFound = false;
    QString sourcePack;
    for (const CabinetPtr &cabinet : cabinets) {
        velmor::yieldPoint();
        if (!cabinet)
            continue;
        // Only the wanted packs this cabinet has parts in. `lowest` looks at the other packs of
        // the order too, which is why `tied` is kept apart: a cabinet can be tied while this set
        // stays empty.
        QSet<QString> packs;
        bool tied = false;
        QString lowest;
        // Adds one part's packs to the cabinet's. A part that no record puts in a pack changes
        // nothing. `lowest` has no meaning until `tied` is set, so the first hit is taken without
        // comparing.
        auto tie = [&](const QString &partId) {
            const auto first = firstPackOf.constFind(partId);
            if (first == firstPackOf.cend())
                return;
            if (!tied || *first < lowest)
                lowest = *first;
            tied = true;
            packs.unite(wantedPacksOf.value(partId));
        };
        const auto panels = cabinet->get_Panels();
        for (const QSharedPointer<CPanel> &panel : panels)
            if (panel)
                tie(panel->get_PartID());
        const auto metals = cabinet->get_Metals();
        for (const QSharedPointer<CMetal> &metal : metals)
            if (metal)
                tie(metal->get_PartID());
        // The set holds each pack once, so a cabinet with twenty parts in a pack is still listed
        // once for it. The outer loop gives the lists their cabinet order.
        for (const QString &pack : packs)
            groups.cabinets[pack].append(cabinet);
        // The strict comparison lets the earlier cabinet win a tie. With lowest packs "5", "2" and
        // "2" for three cabinets, the second becomes the source. Since unwanted packs count as
        // well, the source does not depend on which packs are being printed.
        if (tied && (!sourceFound || lowest < sourcePack)) {
            sourceFound = true;
            sourcePack = lowest;
            groups.source = cabinet;
        }
    }
    return groups;
}

// The quantity of the first part record of `partId` that lists `packId`; -1 when none.
int quantityInPack(const QList<QSharedPointer<PartModel>> &parts, const QString &partId, const QString &packId)
{
    // Walks the records for each part asked about. contains() is tested first because a listed
    // quantity of 0 is a real answer and must differ from "not listed"; records of the same part
    // that lack this pack are passed over.
    for (const QSharedPointer<PartModel> &part : parts) {
        if (part && part->partID == partId && part->packItems.contains(packId))
            return part->packItems.value(packId);
    }
    return -1;
}

// QSet has no fixed order, so without sorting the part indexes could change from one print to the
// next. The order is that of text: "P10" comes before "P2".
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// Copies the order record into a LabelInfo element. Only the shop name and contract number come
// from the source cabinet, and they are empty texts when there is none. The single-pack writer
// passes false and sets those two on the Package instead.
BaseModel labelInfo(const dbg::QuentaOrderInfo &order, const CabinetPtr &source, bool withShopFields)
{
    BaseModel info(QStringLiteral("LabelInfo"));
    info.SetProperty(QStringLiteral("breakUserName"), order.breakUserName);
    info.SetProperty(QStringLiteral("channelSalesMan"), order.channelSalesMan);
    info.SetProperty(QStringLiteral("customerName"), order.customerName);
    info.SetProperty(QStringLiteral("customerPhone"), order.customerPhone);
    info.SetProperty(QStringLiteral("customerAddr"), order.customerAddr);
    info.SetProperty(QStringLiteral("consigneeName"), order.consigneeName);
    info.SetProperty(QStringLiteral("consigneePhone"), order.consigneePhone);
    info.SetProperty(QStringLiteral("consigneeAddr"), order.consigneeAddr);
    info.SetProperty(QStringLiteral("diyOrderNo"), order.diyOrderNo);
    info.SetProperty(QStringLiteral("orderDesc"), order.orderDesc);
    info.SetProperty(QStringLiteral("orderName"), order.orderName);
    info.SetProperty(QStringLiteral("orderNo"), order.orderNo);
    info.SetProperty(QStringLiteral("orderRoom"), intText(order.orderRoom));
    info.SetProperty(QStringLiteral("orderState"), intText(order.orderState));
    info.SetProperty(QStringLiteral("orderType"), order.orderType);
    info.SetProperty(QStringLiteral("patchReason"), order.patchReason);
    info.SetProperty(QStringLiteral("saleBillNo"), order.saleBillNo);
    info.SetProperty(QStringLiteral("sourceOrderNo"), order.sourceOrderNo);
    info.SetProperty(QStringLiteral("submitDate"), order.submitDate);
    // The order record carries no order path.
    info.SetProperty(QStringLiteral("orderPath"), QString());
    info.SetProperty(QStringLiteral("orderBatchNo"), order.batchNo);
    if (withShopFields) {
        info.SetProperty(QStringLiteral("shopOrderName"), source ? source->get_shopOrderName() : QString());
        info.SetProperty(QStringLiteral("contractNo"), source ? source->get_contractNo() : QString());
    }
    return info;
}

// Distinct values over the cabinets, joined with "、"; an empty value counts as one.
QString joined(const QList<CabinetPtr> &cabinets, QString (CCabinet::*get)() const)
{
    // Values stay in the order they are first met: rooms "A", "B", "A" give "A、B". The cabinets
    // are dereferenced unchecked, which holds because makePackGroups() puts no null cabinet into
    // its lists.
    QStringList values;
    for (const CabinetPtr &cabinet : cabinets) {
        const QString value = (cabinet.data()->*get)();
        if (!values.contains(value))
            values << value;
    }
    return values.join(QStringLiteral("、"));
}

// What the element builders need for one write. The references point at the writer's arguments and
// locals, so a context must not outlive that call. It is filled by position in braces: a member
// added or moved here has to be added or moved in both pack writers.
struct PackageContext
{
    const PackGroups &groups;
    const QList<QSharedPointer<PackModel>> &packs;
    const QList<QSharedPointer<PartModel>> &parts;
    const OrderPartIndex &index;
    bool server;
    int factor;
    PackTotal total;
};

// Sets the attributes of one Package from three places: the pack itself, totals over the order's
// pack records, and the source cabinet. Without a source cabinet its fields are written as empty
// texts. The category follows the parts found, not the pack's type: one hardware part is enough to
// make it hardware.
void setPackageAttributes(BaseModel &package, const PackageContext &c, const PackModel &pack, int partCount)
{
    const CabinetPtr &src = c.groups.source;
    auto fromSource = [&src](QString (CCabinet::*get)() const) { return src ? (src.data()->*get)() : QString(); };
    // Counted over the whole list of pack records, not just those printed. Packs of another type
    // count in PkgCount alone: types 0, 0, 1, 2 give PkgCount 4, PanelPkgCount 2 and MetalPkgCount
    // 1.
    int metalPacks = 0, panelPacks = 0;
    for (const QSharedPointer<PackModel> &p : c.packs) {
        if (p && p->packType == 1)
            ++metalPacks;
        else if (p && p->packType == 0)
            ++panelPacks;
    }
    package.SetProperty(QStringLiteral("ID"), pack.packNo);
    package.SetProperty(QStringLiteral("CurrentUser"), CommonConfig::instance()->getLoginUserName());
    package.SetProperty(QStringLiteral("CreateTime"), pack.packDate);
    package.SetProperty(QStringLiteral("PkgNo"), intText(pack.packSeq));
    // When the total is not known the three counts are written empty, so that the label shows no
    // number rather than a wrong one.
    const bool known = c.total == PackTotal::Known;
    package.SetProperty(QStringLiteral("PkgCount"), known ? intText(c.packs.size()) : QString());
    package.SetProperty(QStringLiteral("MetalPkgCount"), known ? intText(metalPacks) : QString());
    package.SetProperty(QStringLiteral("PanelPkgCount"), known ? intText(panelPacks) : QString());
    package.SetProperty(QStringLiteral("PkgPanelNumber"), intText(partCount));
    package.SetProperty(QStringLiteral("PkgCategory"),
                        c.groups.hardwareOf(pack.packID).isEmpty()
                            ? QCoreApplication::translate("PackLabelData", "板件")
                            : QCoreApplication::translate("PackLabelData", "五金"));
    package.SetProperty(QStringLiteral("OrderNo"), fromSource(&CCabinet::get_OrderNo));
    package.SetProperty(QStringLiteral("OrderName"), fromSource(&CCabinet::get_OrderName));
    package.SetProperty(QStringLiteral("CustomerName"), fromSource(&CCabinet::get_Customer));
    package.SetProperty(QStringLiteral("Mobile"), fromSource(&CCabinet::get_Tel));
    package.SetProperty(QStringLiteral("CustomAddress"), fromSource(&CCabinet::get_CustomAddress));
    package.SetProperty(QStringLiteral("DisOrderNickName"), fromSource(&CCabinet::get_DisOrderNickName));
    package.SetProperty(QStringLiteral("BatchNo"), fromSource(&CCabinet::get_BatchNo));
    package.SetProperty(QStringLiteral("DiyOrderNo"), fromSource(&CCabinet::get_DiyOrderNo));
    package.SetProperty(QStringLiteral("ContactAddress"), fromSource(&CCabinet::get_ContactAddress));
    package.SetProperty(QStringLiteral("ContactRealName"), fromSource(&CCabinet::get_ContactRealName));
    package.SetProperty(QStringLiteral("ContactWay"), fromSource(&CCabinet::get_ContactWay));
    package.SetProperty(QStringLiteral("OrderDate"), QString());
    package.SetProperty(QStringLiteral("ItemNo"), fromSource(&CCabinet::get_ItemNo));
    package.SetProperty(QStringLiteral("ShopName"), fromSource(&CCabinet::get_ShopName));
    package.SetProperty(QStringLiteral("SignUserNickName"), fromSource(&CCabinet::get_SignUserNickName));

    // These fields come from the cabinets of this very pack, not from the source cabinet. A pack
    // without a tied cabinet gets none of the six attributes, which differs from getting them
    // empty.
    const auto group = c.groups.cabinets.constFind(pack.packID);
    if (group != c.groups.cabinets.cend()) {
        package.SetProperty(QStringLiteral("RoomName"), joined(*group, &CCabinet::get_RoomName));
        package.SetProperty(QStringLiteral("CabinetName"), joined(*group, &CCabinet::get_Name));
        package.SetProperty(QStringLiteral("GroupCabName"), joined(*group, &CCabinet::get_GroupCabinetName));
        package.SetProperty(QStringLiteral("CabinetCraftMark"), joined(*group, &CCabinet::get_CraftMark));
        package.SetProperty(QStringLiteral("CabPartNumber"), joined(*group, &CCabinet::get_PartNumber));
        package.SetProperty(QStringLiteral("CabinetNo"), joined(*group, &CCabinet::get_CabinetNo));
    }
}

// Lists the pack's panels in part ID order, each with the fields of its own cabinet, which may not
// be the source cabinet. Panels that the index does not know are left out.
BaseModel panelsElement(const PackageContext &c, const PackModel &pack)
{
    BaseModel panels(QStringLiteral("Panels"));
    int partIndex = 0;
    for (const QString &partId : sorted(c.groups.panelsOf(pack.packID))) {
        const OrderPartIndex::PanelEntry entry = c.index.panel(partId);
        if (!entry.item || !entry.cabinet)
            continue;
        const CPanel &p = *entry.item;
        const CCabinet &cab = *entry.cabinet;
        BaseModel panel(QStringLiteral("Panel"));
        panel.SetProperty(QStringLiteral("ID"), p.get_ID());
        panel.SetProperty(QStringLiteral("Name"), p.get_Name());
        // Counted up only for panels that are written, so the numbering runs 1, 2, 3 without gaps
        // even when a part ID was skipped.
        panel.SetProperty(QStringLiteral("PartIndex"), intText(++partIndex));
        if (c.server) {
            // A part can be split over packs, so the quantity is the one recorded for this pack.
            // Without a record the attribute is left out; a recorded 0 is written.
            const int quantity = quantityInPack(c.parts, partId, pack.packID);
            if (quantity >= 0)
                panel.SetProperty(QStringLiteral("Num"), intText(quantity));
        } else {
            // The entity holds the quantity for one set of the order: PartQty 2 with a factor of 3
            // gives Num 6.
            panel.SetProperty(QStringLiteral("Num"), intText(p.get_PartQty() * c.factor));
        }
        panel.SetProperty(QStringLiteral("BasicMaterial"), p.get_BasicMaterial());
        panel.SetProperty(QStringLiteral("Material"), p.get_Material());
        panel.SetProperty(QStringLiteral("Length"), g6(p.get_Length()));
        panel.SetProperty(QStringLiteral("Width"), g6(p.get_Width()));
        panel.SetProperty(QStringLiteral("Thickness"), g6(p.get_Thickness()));
        panel.SetProperty(QStringLiteral("PanelPartNumber"), p.get_PartNumber());
        panel.SetProperty(QStringLiteral("Category"), p.get_Category());
        panel.SetProperty(QStringLiteral("IsOutsourcing"), p.get_IsOutsourcing() ? QStringLiteral("1") : QStringLiteral("0"));
        panel.SetProperty(QStringLiteral("PanelCraftMark"), p.get_CraftMark());
        panel.SetProperty(QStringLiteral("GroupCabName"), cab.get_GroupCabinetName());
        panel.SetProperty(QStringLiteral("CabinetName"), cab.get_Name());
        panel.SetProperty(QStringLiteral("CabinetPartNumber"), cab.get_PartNumber());
        panel.SetProperty(QStringLiteral("RoomName"), cab.get_RoomName());
        panel.SetProperty(QStringLiteral("OrderNo"), cab.get_OrderNo());
        panel.SetProperty(QStringLiteral("DiyOrderNo"), cab.get_DiyOrderNo());
        panel.SetProperty(QStringLiteral("BatchNo"), cab.get_BatchNo());
        panel.SetProperty(QStringLiteral("CabinetCraftMark"), cab.get_CraftMark());
        panel.SetProperty(QStringLiteral("ItemNo"), cab.get_ItemNo());
        panel.SetProperty(QStringLiteral("ShopName"), cab.get_ShopName());
        panel.SetProperty(QStringLiteral("CabinetNo"), cab.get_CabinetNo());
        panel.SetProperty(QStringLiteral("CabinetHeight"), g16(cab.get_Height()));
        panel.SetProperty(QStringLiteral("CabinetLength"), g16(cab.get_Length()));
        panel.SetProperty(QStringLiteral("CabinetWidth"), g16(cab.get_Width()));
        panels.AddChild(panel);
    }
    return panels;
}

// `num` empty leaves Num (and count) out.
BaseModel metalElement(const CMetal &m, const CCabinet *cabinet, int partIndex, const QString &num, bool withCount)
{
    // Shared by both metal lists. The cabinet may be null, which leaves its two names empty. Only
    // the merged list asks for `count`, which repeats Num.
    BaseModel metal(QStringLiteral("Metal"));
    metal.SetProperty(QStringLiteral("ID"), m.get_Id());
    metal.SetProperty(QStringLiteral("Name"), m.get_Name());
    metal.SetProperty(QStringLiteral("PartIndex"), intText(partIndex));
    metal.SetProperty(QStringLiteral("CraftMark"), m.get_CraftMark());
    if (!num.isEmpty()) {
        metal.SetProperty(QStringLiteral("Num"), num);
        if (withCount)
            metal.SetProperty(QStringLiteral("count"), num);
    }
    metal.SetProperty(QStringLiteral("CabinetName"), cabinet ? cabinet->get_Name() : QString());
    metal.SetProperty(QStringLiteral("GroupCabName"), cabinet ? cabinet->get_GroupCabinetName() : QString());
    metal.SetProperty(QStringLiteral("length"), g6(m.get_Length()));
    metal.SetProperty(QStringLiteral("width"), g6(m.get_Width()));
    metal.SetProperty(QStringLiteral("PartNumber"), m.get_PartNumber());
    metal.SetProperty(QStringLiteral("Style"), m.get_Style());
    metal.SetProperty(QStringLiteral("Unit"), m.get_Unit());
    metal.SetProperty(QStringLiteral("height"), g6(m.get_Height()));
    metal.SetProperty(QStringLiteral("subType"), QString());
    metal.SetProperty(QStringLiteral("type"), QString());
    return metal;
}

// Equal metals (name, part number, exact size) merged into one with the summed count.
// Copies: the caller's entities keep their counts, so a second write gives the same file.
BaseModel mergedMetalsElement(const PackageContext &c, const PackModel &pack)
{
    struct Item
    {
        CMetal metal;
        CabinetPtr cabinet;
    };
    QList<Item> items;
    for (const QString &partId : sorted(c.groups.hardwareOf(pack.packID))) {
        const OrderPartIndex::MetalEntry entry = c.index.metal(partId);
        if (entry.item)
            items.append({*entry.item, entry.cabinet});
    }
    // Each item absorbs its later equals. Running j downwards keeps the indexes still to be
    // visited valid after a removal, and `first` stays in place because only items behind it are
    // removed. Three equal metals with counts 4, 2 and 1 end as one with 4 + 1 + 2 = 7, under the
    // cabinet of the first.
    for (int i = 0; i < items.size(); ++i) {
        CMetal &first = items[i].metal;
        for (int j = items.size() - 1; j > i; --j) {
            const CMetal &other = items.at(j).metal;
            if (other.get_Name() == first.get_Name() && other.get_PartNumber() == first.get_PartNumber()
                && other.get_Length() == first.get_Length() && other.get_Width() == first.get_Width()
                && other.get_Height() == first.get_Height()) {
                // The sum must be taken before removeAt(), since `other` refers to the item being
                // removed.
                first.set_Num(first.get_Num() + other.get_Num());
                items.removeAt(j);
            }
        }
    }
    BaseModel metals(QStringLiteral("Metals"));
    int partIndex = 0;
    for (const Item &item : items)
        metals.AddChild(metalElement(item.metal, item.cabinet.data(), ++partIndex, intText(item.metal.get_Num()), true));
    return metals;
}

// The unmerged list: one element per part ID, so that each keeps its own number and cabinet.
BaseModel metalsElement(const PackageContext &c, const PackModel &pack)
{
    BaseModel metals(QStringLiteral("Metals"));
    int partIndex = 0;
    for (const QString &partId : sorted(c.groups.hardwareOf(pack.packID))) {
        const OrderPartIndex::MetalEntry entry = c.index.metal(partId);
        if (!entry.item)
            continue;
        // Stays empty when the pack records give no quantity, which makes metalElement() leave Num
        // out.
        QString num;
        if (c.server) {
            const int quantity = quantityInPack(c.parts, partId, pack.packID);
            if (quantity >= 0)
                num = intText(quantity);
        } else {
            num = intText(entry.item->get_Num() * c.factor);
        }
        metals.AddChild(metalElement(*entry.item, entry.cabinet.data(), ++partIndex, num, false));
    }
    return metals;
}

// Replaces the file with `packages`. The old file goes first, so a failed write never
// leaves the previous job's labels behind.
bool writeDocument(const BaseModel &packages)
{
    const QString path = packLabelDataPath();
    // A failed removal is only logged; the write below is still tried and decides the result.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(lcPackLabelData).noquote() << "cannot remove the old" << path;
    BaseModel root(QStringLiteral("Root"));
    root.AddChild(packages);
    // Cleared so that an error code left by an earlier call is not reported for this write.
    errno = 0;
    if (!PRODENTITY::XmlStream::SerializeXml(root, path, true)) {
        // Read at once, because building and logging the message could change errno.
        const int code = errno;
        qCDebug(lcPackLabelData).noquote()
            << QStringLiteral("GetWorkedOrderNo()文件%1打开失败,错误码:%2!").arg(path).arg(code);
        return false;
    }
    return true;
}

void removeOldFile()
{
    const QString path = packLabelDataPath();
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace

// The one place that names the file; the writers and the removal of the old file go through it. It
// lies under the base folder, so it does not depend on the working directory.
QString packLabelDataPath()
{
    return QDir(Velmor::baseFolder()).filePath(QStringLiteral("temp/labledata.xml"));
}

// Writes the label of a single pack, the one named first in packIds. If no pack record fits, the
// document is still written with an empty Packages element, and the result tells only whether
// writing worked.
bool writePackLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                        const QList<QSharedPointer<PartModel>> &partRecords,
                        const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                        dbg::QuentaOrderInfo orderRecord, QString prodLineCode, QString prodLineName,
                        QString prodLineMark, int orderCount, int /*unused*/, PackTotal total,
                        const OrderPartIndex *index)
{
    if (packIds.isEmpty()) {
        // A print that ignores the result must not find the previous job's file.
        removeOldFile();
        qCWarning(lcPackLabelData) << "no pack to write";
        return false;
    }
    const bool server = serverPackingMode();
    const bool mes = mesBackEnd();
    const PackGroups groups = makePackGroups(cabinets, partRecords, server, packIds);
    // Holds an index built here until the function ends, as the context keeps a reference to it.
    // An index passed in spares that walk, but has to cover the same cabinets, because the part
    // IDs from the groups are looked up in it.
    std::optional<OrderPartIndex> own;
    if (!index)
        index = &own.emplace(cabinets);
    // Multiplies the entities' quantities when they do not come from the pack records. The MES
    // back end takes the caller's orderCount as it is; otherwise the source cabinet's count
    // applies from 1 upwards, so a count of 0 leaves the factor at 1. Without a source cabinet it
    // is 1 in both cases.
    int factor = 1;
    if (groups.source) {
        if (mes)
            factor = orderCount;
        else if (groups.source->get_OrderCount() >= 1)
            factor = groups.source->get_OrderCount();
    }
    const PackageContext context{groups, packRecords, partRecords, *index, server, factor, total};

    QSharedPointer<PackModel> pack;
    for (const QSharedPointer<PackModel> &p : packRecords) {
        // With server packing a record without part items is passed over, so a later record with
        // the same pack ID can still be chosen.
        if (p && p->packID == packIds.first() && (!server || !p->partItems.isEmpty())) {
            pack = p;
            break;
        }
    }

    BaseModel packages(QStringLiteral("Packages"));
    if (pack) {
        const int hardware = groups.hardwareOf(pack->packID).size();
        // Hardware packs count distinct parts. Panel packs count pieces with server packing, where
        // items of 2 and 3 give 5, and distinct panels otherwise, where the same two parts give 2.
        int partCount = 0;
        if (server) {
            partCount = hardware;
            if (partCount == 0)
                for (int quantity : pack->partItems)
                    partCount += quantity;
        } else {
            partCount = hardware >= 1 ? hardware : groups.panelsOf(pack->packID).size();
        }

        BaseModel package(QStringLiteral("Package"));
        package.AddChild(labelInfo(orderRecord, groups.source, false));
        setPackageAttributes(package, context, *pack, partCount);
        const CabinetPtr &src = groups.source;
        // Reads back what setPackageAttributes() has written, so it must come after that call. The
        // order record's batch number steps in when the source cabinet has none or there is no
        // source.
        if (package.GetProperty(QStringLiteral("BatchNo")).isEmpty())
            package.SetProperty(QStringLiteral("BatchNo"), orderRecord.batchNo);
        package.SetProperty(QStringLiteral("shopOrderName"), src ? src->get_shopOrderName() : QString());
        package.SetProperty(QStringLiteral("contractNo"), src ? src->get_contractNo() : QString());
        if (mes) {
            package.SetProperty(QStringLiteral("OrderCount"), intText(orderCount));
            package.SetProperty(QStringLiteral("submitName"), src ? src->get_submitName() : QString());
            // A code with a comma, such as "A,B", leaves the three line attributes out. An empty
            // code has no comma, so they are written, possibly empty.
            if (!prodLineCode.contains(QLatin1Char(','))) {
                package.SetProperty(QStringLiteral("ProductionLineNo"), prodLineCode);
                package.SetProperty(QStringLiteral("ProductionLineName"), prodLineName);
                package.SetProperty(QStringLiteral("ProductionSign"), prodLineMark);
            }
        }
        // The pack's type picks the one list written here, whereas the PkgCategory text follows
        // the parts found.
        if (pack->packType == 0)
            package.AddChild(panelsElement(context, *pack));
        else
            package.AddChild(mergedMetalsElement(context, *pack));
        packages.AddChild(package);
    }
    return writeDocument(packages);
}

// Writes one Package for each matching pack record, in the order of the records and not of
// packIds. With no IDs given nothing matches, and a document with an empty Packages element
// replaces the old file.
bool writePacksLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                         const QList<QSharedPointer<PartModel>> &partRecords,
                         const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                         dbg::QuentaOrderInfo orderRecord, PackTotal total, const OrderPartIndex *index)
{
    const bool server = serverPackingMode();
    const PackGroups groups = makePackGroups(cabinets, partRecords, server, packIds);
    std::optional<OrderPartIndex> own;
    if (!index)
        index = &own.emplace(cabinets);
    // An order count below 1 counts as 1, so quantities are not multiplied down to 0.
    const int factor = groups.source ? std::max(groups.source->get_OrderCount(), 1) : 1;
    const PackageContext context{groups, packRecords, partRecords, *index, server, factor, total};

    BaseModel packages(QStringLiteral("Packages"));
    for (const QSharedPointer<PackModel> &pack : packRecords) {
        if (!pack || !packIds.contains(pack->packID) || (server && pack->partItems.isEmpty()))
            continue;
        const int hardware = groups.hardwareOf(pack->packID).size();
        // Counts distinct parts in both packing modes. Panels are counted only when the pack has
        // no hardware part.
        const int partCount = hardware >= 1 ? hardware : groups.panelsOf(pack->packID).size();
        BaseModel package(QStringLiteral("Package"));
        package.AddChild(labelInfo(orderRecord, groups.source, true));
        setPackageAttributes(package, context, *pack, partCount);
        package.AddChild(panelsElement(context, *pack));
        package.AddChild(metalsElement(context, *pack));
        packages.AddChild(package);
    }
    return writeDocument(packages);
}

// Needs neither cabinets nor pack groups: each record becomes a Package with attributes only. The
// caller's packageCount is written to each of them as it is, even if it differs from the number of
// records.
bool writeProfilePackLabelData(QList<dbg::XC_Order_Record> records, int packageCount)
{
    BaseModel packages(QStringLiteral("Packages"));
    for (const dbg::XC_Order_Record &r : records) {
        BaseModel package(QStringLiteral("Package"));
        package.SetProperty(QStringLiteral("ID"), r.packNo);
        // Pairs of attribute name and value, written in this order. The names are converted with
        // fromLatin1() below, so they must stay within Latin-1; the values are QStrings and may
        // hold other characters.
        const std::pair<const char *, QString> texts[] = {
            {"factoryOrderCode", r.factoryOrderCode},
            {"factoryOrderId", r.factoryOrderId},
            {"shapeSize", r.shapeSize},
            {"completeSize", r.completeSize},
            {"productName", r.productName},
            {"packTypeName", r.packTypeName},
            {"colour", r.colour},
            {"series", r.series},
            {"packingTime", r.packingTime},
            {"packCategory", r.packCategory},
            {"installationPosition", r.installationPosition},
            {"receivingAddress", r.receivingAddress},
            {"splitTime", r.splitTime},
            {"organId", r.organId},
            {"packerName", r.packerName},
            {"position", r.position},
            {"deliveryDate", r.deliveryDate},
            {"planDeliveryDate", r.planDeliveryDate},
            {"dealerCode", r.dealerCode},
            {"dealerName", r.dealerName},
            {"shopCode", r.shopCode},
            {"shopName", r.shopName},
            {"expectPositionCode", r.expectPositionCode},
            {"productionOrderCode", r.productionOrderCode},
            {"PkgCount", intText(packageCount)},
            {"material", r.material},
            {"basicMaterial", r.basicMaterial},
            {"length", g16(r.length)},
            {"width", g16(r.width)},
            {"height", g16(r.height)},
        };
        for (const auto &[name, value] : texts)
            package.SetProperty(QString::fromLatin1(name), value);
        packages.AddChild(package);
    }
    return writeDocument(packages);
}
