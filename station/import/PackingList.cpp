/*
 * Builds the packing list workbook of one order from a template: each non-null pack gets a copy of
 * the template's sheet1, filled with order data, one row per part and a total row.
 * exportPackingList settles the target path first, then opens the template, and saves as its last
 * step, so a failure on the way returns before anything is saved. partRow turns a part into the
 * printed columns through an OrderPartIndex built once per export, and validSheetName keeps sheet
 * names apart through a set of lower-case names that grows with each pack.
 */
#include "PackingList.h"

#include "CommonConfig.h"
#include "ExcelListFiles_p.h"
#include "PackingList_p.h"
#include "PageUtil.h"
#include "OrderPartIndex.h"

#include <xlsxdocument.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QObject>
#include <QStringList>

Q_LOGGING_CATEGORY(lcPackingList, "velmor.station.packinglist")

using namespace PRODENTITY;

namespace packinglist {

namespace {

// At most `size` UTF-16 units, never half of a surrogate pair.
QString leftOnCharacter(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    // A high surrogate in the last kept place has its partner just past the cut, so it goes too: a
    // pair at units 31 and 32 leaves 30 units for a size of 31.
    if (size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

} // namespace

// Characters are replaced first, then the length is cut, then duplicates are numbered. `taken`
// must hold lower-case names, because the lower-case form is what gets looked up.
QString validSheetName(const QString &wanted, QSet<QString> &taken)
{
    constexpr int MaxName = 31; // UTF-16 units, as Excel counts them
    QString name;
    for (int i = 0; i < wanted.size(); ++i) {
        const QChar c = wanted.at(i);
        // A complete pair is copied whole and its second half skipped; the test below would turn
        // both halves into underscores.
        if (c.isHighSurrogate() && i + 1 < wanted.size() && wanted.at(i + 1).isLowSurrogate()) {
            name.append(c);
            name.append(wanted.at(++i));
            continue;
        }
        // One underscore per refused unit keeps the length. "A/B" and "A_B" thus become the same
        // name, which the numbering below tells apart.
        const bool bad = c.unicode() < 0x20 || c.isSurrogate() || c.isNonCharacter() || QStringLiteral("[]:*?/\\").contains(c);
        name.append(bad ? QLatin1Char('_') : c);
    }
    // Excel refuses names that start or end with an apostrophe.
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char('_');
    name = leftOnCharacter(name, MaxName);
    // Tested again after the cut, which can bring an apostrophe from the middle to the end. A
    // numbered name ends in a bracket and needs no such test.
    if (name.endsWith(QLatin1Char('\'')))
        name[name.size() - 1] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");

    QString candidate = name;
    // Each try starts from the plain name, so suffixes do not pile up: A, A(2), A(3). For "(2)" a
    // full name is cut to 28 units, which keeps the result within 31.
    for (int n = 2; taken.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = leftOnCharacter(name, MaxName - suffix.size()) + suffix;
    }
    taken.insert(candidate.toLower());
    return candidate;
}

} // namespace packinglist

namespace {

// Keeps the order of first appearance and drops empty values: "A", "", "B", "A" gives "A、B".
QString joinDistinct(const QStringList &values)
{
    QStringList distinct;
    for (const QString &v : values) {
        if (!v.isEmpty() && !distinct.contains(v))
            distinct.append(v);
    }
    return distinct.join(QStringLiteral("、"));
}

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

struct PartRow
{
    QString name;
    QString number;
    QString material;
    QString size;
    QString note;
    int quantity = 0;
};

// Type 0 is looked up among the panels and type 1 among the hardware items. Another type, or an ID
// that is not found, falls through to the warning and the part's own name and ID.
PartRow partRow(const PartModel &part, const OrderPartIndex &lookup, int factor)
{
    PartRow row;
    if (part.partType == 0) {
        if (const auto panel = lookup.panel(part.partID).item) {
            row.name = panel->get_Name();
            row.number = panel->get_ID().isEmpty() ? panel->get_Uid() : panel->get_ID();
            row.material = panel->get_BasicMaterial() + panel->get_Material();
            row.size = QStringLiteral("%1*%2*%3")
                           .arg(general(panel->get_Length()), general(panel->get_Width()),
                                general(panel->get_Thickness()));
            row.note = panel->get_CraftMark();
            // A panel record counts once per `factor`, while hardware brings its own count: 4
            // hinges with a factor of 3 are listed as 12.
            row.quantity = factor;
            return row;
        }
    } else if (part.partType == 1) {
        if (const auto metal = lookup.metal(part.partID).item) {
            row.name = metal->get_Name();
            row.number = metal->get_Id().isEmpty() ? metal->get_PartID() : metal->get_Id();
            row.size = metal->get_Style();
            row.note = metal->get_CraftMark();
            row.quantity = metal->get_Num() * factor;
            return row;
        }
    }
    // Packed all the same: it is listed with what its own record knows.
    qCWarning(lcPackingList).noquote()
        << QStringLiteral("part %1 (type %2) matches no panel or hardware item of the order")
               .arg(part.partID)
               .arg(part.partType);
    // The quantity stays 0 here, so the row adds nothing to the total unless the caller puts in
    // the pack's own count.
    row.name = part.partName;
    row.number = part.id;
    return row;
}

} // namespace

bool exportPackingList(const QString &reportFolder, QList<QSharedPointer<CCabinet>> cabinets,
                       QList<QSharedPointer<PackModel>> packs,
                       QMap<QString, QList<QSharedPointer<PartModel>>> &packParts)
{
    const OrderPartIndex lookup(cabinets);
    // Taken from the first cabinet for the whole order. With no cabinet, a null one or a count of
    // 0 it stays 1, as a factor of 0 would empty every computed quantity.
    int factor = 1;
    if (!cabinets.isEmpty() && cabinets.first() && cabinets.first()->get_OrderCount() != 0)
        factor = cabinets.first()->get_OrderCount();

    CommonConfig *config = CommonConfig::instance();
    const bool serverQuantities = config->getSystemConfig() != 0 && config->getNetPackageFlag();
    QString name = config->getCurOrderNo();
    const auto targetOf = [&reportFolder](const QString &n) {
        return excellist::outputPath(reportFolder, QObject::tr("包装清单-"), n);
    };
    QString target;
    if (name.isEmpty()) {
        // Without an order number the name is drawn; an earlier list under a drawn name is
        // never replaced, so draw again (the first draw's seed repeats every minute).
        name = randomDigitString(11);
        target = targetOf(name);
        // An empty path ends the loop as well and is reported by the check further down. The
        // redraws use the global generator, so they do not follow the first draw's seed.
        for (int tries = 0; !target.isEmpty() && QFileInfo::exists(target) && tries < 1000; ++tries) {
            name.clear();
            for (int i = 0; i < 11; ++i)
                name.append(QLatin1Char(char('0' + QRandomGenerator::global()->bounded(10))));
            target = targetOf(name);
        }
        if (QFileInfo::exists(target)) {
            qCWarning(lcPackingList) << "no free file name for the packing list in" << reportFolder;
            return false;
        }
    } else {
        // Unlike a drawn name, an order number is used as it is, without looking for an existing
        // file.
        target = targetOf(name);
    }
    if (target.isEmpty()) {
        qCWarning(lcPackingList) << "no usable file name for the packing list of" << name;
        return false;
    }

    QXlsx::Document xlsx(excellist::templatePath(QObject::tr("包装清单.xlsx")));
    if (!xlsx.isLoadPackage()) {
        qCWarning(lcPackingList).noquote() << xlsx.errorString();
        return false;
    }
    excellist::ListSheet cells(xlsx);
    const QString templateSheet = QStringLiteral("sheet1");

    QXlsx::Format headerFormat;
    headerFormat.setHorizontalAlignment(QXlsx::Format::AlignHCenter);
    headerFormat.setVerticalAlignment(QXlsx::Format::AlignVCenter);
    headerFormat.setBorderStyle(QXlsx::Format::BorderThin);
    headerFormat.setFontBold(true);
    headerFormat.setFontSize(10);

    // Starts with the template's own sheets, in lower case as validSheetName expects, so a pack's
    // sheet cannot take one of their names.
    QSet<QString> sheetNames;
    for (const QString &existing : xlsx.sheetNames())
        sheetNames.insert(existing.toLower());

    const QList<QSharedPointer<PartModel>> noParts;
    for (const auto &pack : packs) {
        if (!pack)
            continue;
        const QString sheet =
            packinglist::validSheetName(QObject::tr("包条码-") + pack->packNo, sheetNames);
        // The template sheet has to stay until the last pack is done, since each pack copies it.
        // The copy is then selected so that the writes below go to it.
        if (!xlsx.copySheet(templateSheet, sheet) || !xlsx.selectSheet(sheet)) {
            qCWarning(lcPackingList).noquote() << xlsx.errorString();
            return false;
        }
        // Made anew for each pack: the total row below turns it bold and larger, which would
        // otherwise carry over into the next pack's part rows.
        QXlsx::Format format = excellist::dataFormat();

        // constFind leaves the caller's map as it is, where operator[] would add an empty list for
        // a pack without parts.
        const auto found = packParts.constFind(pack->packID);
        const QList<QSharedPointer<PartModel>> &parts = found == packParts.constEnd() ? noParts : *found;

        // Gathered from the cabinets of the parts, since one pack may hold parts of several
        // orders; joinDistinct then prints each value once.
        QStringList orderNames, orderNos, customers, phones, addresses;
        for (const auto &part : parts) {
            if (!part)
                continue;
            if (const auto cabinet = lookup.cabinet(part->partID)) {
                orderNames << cabinet->get_OrderName();
                orderNos << cabinet->get_OrderNo();
                customers << cabinet->get_Customer();
                phones << cabinet->get_Tel();
                addresses << cabinet->get_CustomAddress();
            }
        }
        cells.write(2, 2, joinDistinct(orderNames));
        cells.write(2, 7, joinDistinct(orderNos));
        cells.write(3, 2, joinDistinct(customers));
        cells.write(3, 7, joinDistinct(phones));
        cells.write(4, 2, joinDistinct(addresses));
        cells.write(5, 2, pack->packNo);
        cells.write(5, 7, pack->packSeq);
        cells.write(5, 9, packs.size());

        cells.setColumnWidth(2, 3, 10.5);
        cells.setColumnWidth(4, 5, 20);
        cells.setColumnWidth(7, 7, 22);
        cells.setColumnWidth(8, 8, 16);

        QSet<QString> seenCabinets;
        QList<int> groupSizes;
        // Part rows start at row 7, so the serial number r - 6 starts at 1.
        int r = 7;
        qint64 total = 0;
        for (const auto &part : parts) {
            if (!part)
                continue;
            // The "c:" prefix keeps a cabinet whose Uid is "-" from falling into the group without
            // a cabinet.
            const auto cabinet = lookup.cabinet(part->partID);
            // Parts without a cabinet form their own group.
            const QString cabinetKey = cabinet ? QStringLiteral("c:") + cabinet->get_Uid() : QStringLiteral("-");
            if (!seenCabinets.contains(cabinetKey)) {
                seenCabinets.insert(cabinetKey);
                groupSizes.append(1);
            } else {
                ++groupSizes.last();
            }

            // A count stored in the pack replaces the computed one even when it is 0; a part the
            // pack has no count for keeps the computed one.
            PartRow row = partRow(*part, lookup, factor);
            if (serverQuantities && pack->partItems.contains(part->partID))
                row.quantity = pack->partItems.value(part->partID);

            cells.setRowHeight(r, r, 20);
            cells.write(r, 1, QString::number(r - 6), format);
            cells.write(r, 2, QString::number(groupSizes.size()), headerFormat);
            cells.write(r, 3, cabinet ? cabinet->get_Name() : QString(), headerFormat);
            cells.write(r, 4, row.name, format);
            cells.write(r, 5, row.number, format);
            cells.write(r, 6, QString::number(row.quantity), format);
            cells.write(r, 7, row.material, format);
            cells.write(r, 8, row.size, format);
            cells.write(r, 9, row.note, format);
            total += row.quantity;
            ++r;
        }

        // The first row after the parts; a pack without parts gets its total of 0 in row 7.
        const int t = r;
        format.setFontBold(true);
        cells.write(t, 1, QObject::tr("合计"), headerFormat);
        cells.mergeCells(QXlsx::CellRange(t, 1, t, 5), headerFormat);
        format.setFontSize(12);
        cells.write(t, 6, QString::number(total), format);
        cells.write(t, 7, QString(), format);
        cells.write(t, 8, QString(), format);
        cells.write(t, 9, QString(), format);

        // Walks the groups again to merge their number and name cells: sizes 3 and 2 merge rows 7
        // to 9 and 10 to 11. The sizes add up to the number of part rows, so no merge reaches the
        // total row.
        int s = 7;
        for (const int c : groupSizes) {
            if (c > 1) {
                cells.mergeCells(QXlsx::CellRange(s, 2, s + c - 1, 2), headerFormat);
                cells.mergeCells(QXlsx::CellRange(s, 3, s + c - 1, 3), headerFormat);
            }
            s += c;
        }
    }

    // A workbook needs a sheet: without packs the template's stays.
    if (xlsx.sheetNames().size() > 1)
        xlsx.deleteSheet(templateSheet);

    // The cell writes above are not checked one by one; their outcome is asked for here, before
    // the file is saved.
    if (!cells.ok()) {
        qCWarning(lcPackingList).noquote() << cells.errorString();
        return false;
    }
    if (!xlsx.saveAs(target)) {
        qCWarning(lcPackingList).noquote() << xlsx.errorString();
        return false;
    }
    return true;
}
