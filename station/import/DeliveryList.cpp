/*
 * Writes one outbound run into a copy of the Excel template. The rows are sorted by order number,
 * the order data from the cache fills the head of the sheet, and the packs follow from row 8 with
 * a total row beneath them. Every cell goes through one ListSheet, which remembers a refused write
 * until the check before saving. Each failure is logged and returns false.
 */
#include "DeliveryList.h"

#include "ExcelListFiles_p.h"
#include "OrderDataCache.h"

#include <xlsxdocument.h>

#include <QLoggingCategory>
#include <QObject>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDeliveryList, "velmor.station.deliverylist")

namespace {

// An empty value still gets its slash, so positions match across the header fields: "A", "" and
// "C" give "A//C".
void appendJoined(QString &to, const QString &value, bool last)
{
    to += value;
    if (!last)
        to += QLatin1Char('/');
}

// `key` and `reissue` matter only when the cache holds no selection; otherwise every selected
// order contributes to the header.
OrderRowRecord headerRecord(const QString &key, bool reissue)
{
    OrderDataCache &cache = OrderDataCache::instance();
    const QSet<QString> selected = cache.selectedOrders();
    if (selected.isEmpty())
        return reissue ? cache.orderRecord(key) : cache.selectedOrderRecord(key);

    OrderRowRecord header;
    int left = selected.size();
    // A QSet has no defined order, but one pass fills all the fields, so the second name and the
    // second phone belong to the same order.
    for (const QString &orderNo : selected) {
        const OrderRowRecord r = cache.selectedOrderRecord(orderNo);
        const bool last = --left == 0;
        appendJoined(header.orderName, r.orderName, last);
        appendJoined(header.customerName, r.customerName, last);
        appendJoined(header.customerPhone, r.customerPhone, last);
        appendJoined(header.customerAddress, r.customerAddress, last);
        appendJoined(header.receiverName, r.receiverName, last);
        appendJoined(header.receiverPhone, r.receiverPhone, last);
        appendJoined(header.receiverAddress, r.receiverAddress, last);
    }
    return header;
}

} // namespace

bool exportDeliveryList(const QString &reportFolder, const QString &listNo, const QString &key,
                        QList<OutboundPackRow> rows, int orderCount, bool reissue)
{
    // The merge loop below finds only neighbouring rows of one order, so it depends on this sort;
    // being stable, it keeps the caller's sequence within an order.
    std::stable_sort(rows.begin(), rows.end(), [](const OutboundPackRow &a, const OutboundPackRow &b) {
        return a.orderNo < b.orderNo;
    });

    const QString templateFile = excellist::templatePath(QObject::tr("发货清单.xlsx"));
    const QString target = reissue ? excellist::outputPath(reportFolder, QObject::tr("出库单(补)-"), key)
                                   : excellist::outputPath(reportFolder, QObject::tr("出库单-"), listNo);
    if (target.isEmpty()) {
        qCWarning(lcDeliveryList) << "no usable file name for the delivery list" << listNo << key;
        return false;
    }

    QXlsx::Document xlsx(templateFile);
    if (!xlsx.isLoadPackage()) {
        qCWarning(lcDeliveryList).noquote() << xlsx.errorString();
        return false;
    }
    excellist::ListSheet cells(xlsx);
    // Turned bold for the total row further down, so the data rows have to be written before that.
    QXlsx::Format format = excellist::dataFormat();

    const OrderRowRecord header = headerRecord(key, reissue);
    const int n = rows.size();
    cells.write(3, 2, header.orderName);
    cells.write(3, 6, QString::number(orderCount));
    cells.write(4, 2, header.customerName);
    cells.write(4, 6, header.customerPhone);
    cells.write(5, 2, header.customerAddress);
    // With two selected orders the joined lists simply follow each other: "A/B" and "1/2" become
    // "A/B/1/2".
    cells.write(5, 6, header.receiverName + QLatin1Char('/') + header.receiverPhone);
    cells.write(6, 2, header.receiverAddress);
    cells.write(6, 6, QString::number(n));

    qint64 total = 0;
    for (int i = 0; i < n; ++i) {
        const OutboundPackRow &p = rows.at(i);
        const int r = 8 + i;
        cells.setRowHeight(r, r, 20);
        cells.write(r, 1, QString::number(i + 1), format);
        cells.write(r, 2, p.packType, format);
        cells.write(r, 3, p.packBarcode, format);
        cells.write(r, 4, p.storageLocation, format);
        cells.write(r, 5, p.partCount);
        cells.write(r, 6, p.orderNo, format);
        bool ok = false;
        // A count that is no integer adds 0 to the total, though its cell still shows it as it
        // came.
        const int count = p.partCount.toInt(&ok);
        total += ok ? count : 0;
    }

    // F:G over each run of one order; the last run only when it has two rows or more.
    for (int start = 0; start < n;) {
        // Orders A, A, B: the first run merges F8:G9, then B alone in row 10 is left unmerged.
        int end = start;
        while (end + 1 < n && rows.at(end + 1).orderNo == rows.at(start).orderNo)
            ++end;
        const bool last = end + 1 == n;
        if (!last || end > start)
            cells.mergeCells(QXlsx::CellRange(8 + start, 6, 8 + end, 7), format);
        start = end + 1;
    }

    // Three packs fill rows 8 to 10 and the total lands in row 11; without packs it takes row 8.
    const int t = 8 + n;
    format.setFontBold(true);
    cells.write(t, 1, QObject::tr("合计"), format);
    cells.write(t, 2, QString(), format);
    cells.write(t, 3, QString(), format);
    cells.write(t, 4, QString(), format);
    cells.write(t, 5, QString::number(total), format);
    cells.write(t, 6, QString(), format);
    cells.mergeCells(QXlsx::CellRange(t, 6, t, 7), format);

    // Checked before saving, so a sheet with a refused cell never reaches the target file.
    if (!cells.ok()) {
        qCWarning(lcDeliveryList).noquote() << cells.errorString();
        return false;
    }
    if (!xlsx.saveAs(target)) {
        qCWarning(lcDeliveryList).noquote() << xlsx.errorString();
        return false;
    }
    return true;
}
