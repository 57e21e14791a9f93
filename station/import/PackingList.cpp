#include "PackingList.h"

#include "CommonConfig.h"
#include "ExcelListFiles_p.h"
#include "PackingList_p.h"
#include "PageUtil.h"
#include "OrderPartIndex.h"

#include <xlsxdocument.h>

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

Q_LOGGING_CATEGORY(lcPackingList, "velmor.station.packinglist")

using namespace PRODENTITY;

namespace packinglist {

QString validSheetName(const QString &wanted, QSet<QString> &taken)
{
    constexpr int MaxName = 31;
    QString name;
    for (const QChar c : wanted) {
        const bool bad = c.unicode() < 0x20 || QStringLiteral("[]:*?/\\").contains(c);
        name.append(bad ? QLatin1Char('_') : c);
    }
    // Excel refuses names that start or end with an apostrophe.
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char('_');
    name = name.left(MaxName);
    if (name.endsWith(QLatin1Char('\'')))
        name[name.size() - 1] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");

    QString candidate = name;
    for (int n = 2; taken.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = name.left(MaxName - suffix.size()) + suffix;
    }
    taken.insert(candidate.toLower());
    return candidate;
}

} // namespace packinglist

namespace {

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
    int factor = 1;
    if (!cabinets.isEmpty() && cabinets.first() && cabinets.first()->get_OrderCount() != 0)
        factor = cabinets.first()->get_OrderCount();

    CommonConfig *config = CommonConfig::instance();
    const bool serverQuantities = config->getSystemConfig() != 0 && config->getNetPackageFlag();
    QString name = config->getCurOrderNo();
    if (name.isEmpty())
        name = randomDigitString(11);
    const QString target =
        excellist::outputPath(reportFolder, QObject::tr("包装清单-") + name + QStringLiteral(".xlsx"));
    if (target.isEmpty()) {
        qCWarning(lcPackingList) << "no usable file name for the packing list of" << name;
        return false;
    }

    QXlsx::Document xlsx(excellist::templatePath(QObject::tr("包装清单.xlsx")));
    if (!xlsx.isLoadPackage()) {
        qCWarning(lcPackingList).noquote() << xlsx.errorString();
        return false;
    }
    const QString templateSheet = QStringLiteral("sheet1");

    QXlsx::Format headerFormat;
    headerFormat.setHorizontalAlignment(QXlsx::Format::AlignHCenter);
    headerFormat.setVerticalAlignment(QXlsx::Format::AlignVCenter);
    headerFormat.setBorderStyle(QXlsx::Format::BorderThin);
    headerFormat.setFontBold(true);
    headerFormat.setFontSize(10);

    QSet<QString> sheetNames;
    for (const QString &existing : xlsx.sheetNames())
        sheetNames.insert(existing.toLower());

    const QList<QSharedPointer<PartModel>> noParts;
    for (const auto &pack : packs) {
        if (!pack)
            continue;
        const QString sheet =
            packinglist::validSheetName(QObject::tr("包条码-") + pack->packNo, sheetNames);
        if (!xlsx.copySheet(templateSheet, sheet) || !xlsx.selectSheet(sheet)) {
            qCWarning(lcPackingList).noquote() << xlsx.errorString();
            return false;
        }
        QXlsx::Format format = excellist::dataFormat();

        const auto found = packParts.constFind(pack->packID);
        const QList<QSharedPointer<PartModel>> &parts = found == packParts.constEnd() ? noParts : *found;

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
        xlsx.write(2, 2, joinDistinct(orderNames));
        xlsx.write(2, 7, joinDistinct(orderNos));
        xlsx.write(3, 2, joinDistinct(customers));
        xlsx.write(3, 7, joinDistinct(phones));
        xlsx.write(4, 2, joinDistinct(addresses));
        xlsx.write(5, 2, pack->packNo);
        xlsx.write(5, 7, pack->packSeq);
        xlsx.write(5, 9, packs.size());

        xlsx.setColumnWidth(2, 3, 10.5);
        xlsx.setColumnWidth(4, 5, 20);
        xlsx.setColumnWidth(7, 7, 22);
        xlsx.setColumnWidth(8, 8, 16);

        QSet<QString> seenCabinets;
        QList<int> groupSizes;
        int r = 7;
        qint64 total = 0;
        for (const auto &part : parts) {
            if (!part)
                continue;
            const auto cabinet = lookup.cabinet(part->partID);
            // Parts without a cabinet form their own group.
            const QString cabinetKey = cabinet ? QStringLiteral("c:") + cabinet->get_Uid() : QStringLiteral("-");
            if (!seenCabinets.contains(cabinetKey)) {
                seenCabinets.insert(cabinetKey);
                groupSizes.append(1);
            } else {
                ++groupSizes.last();
            }

            PartRow row = partRow(*part, lookup, factor);
            if (serverQuantities && pack->partItems.contains(part->partID))
                row.quantity = pack->partItems.value(part->partID);

            xlsx.setRowHeight(r, r, 20);
            xlsx.write(r, 1, QString::number(r - 6), format);
            xlsx.write(r, 2, QString::number(groupSizes.size()), headerFormat);
            xlsx.write(r, 3, cabinet ? cabinet->get_Name() : QString(), headerFormat);
            xlsx.write(r, 4, row.name, format);
            xlsx.write(r, 5, row.number, format);
            xlsx.write(r, 6, QString::number(row.quantity), format);
            xlsx.write(r, 7, row.material, format);
            xlsx.write(r, 8, row.size, format);
            xlsx.write(r, 9, row.note, format);
            total += row.quantity;
            ++r;
        }

        const int t = r;
        format.setFontBold(true);
        xlsx.write(t, 1, QObject::tr("合计"), headerFormat);
        xlsx.mergeCells(QXlsx::CellRange(t, 1, t, 5), headerFormat);
        format.setFontSize(12);
        xlsx.write(t, 6, QString::number(total), format);
        xlsx.write(t, 7, QString(), format);
        xlsx.write(t, 8, QString(), format);
        xlsx.write(t, 9, QString(), format);

        int s = 7;
        for (const int c : groupSizes) {
            if (c > 1) {
                xlsx.mergeCells(QXlsx::CellRange(s, 2, s + c - 1, 2), headerFormat);
                xlsx.mergeCells(QXlsx::CellRange(s, 3, s + c - 1, 3), headerFormat);
            }
            s += c;
        }
    }

    // A workbook needs a sheet: without packs the template's stays.
    if (xlsx.sheetNames().size() > 1)
        xlsx.deleteSheet(templateSheet);

    if (!xlsx.saveAs(target)) {
        qCWarning(lcPackingList).noquote() << xlsx.errorString();
        return false;
    }
    return true;
}
