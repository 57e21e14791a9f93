// The packing page's printing: package labels, the packing list and the leftover parts list.
#include "MyPacking2.h"

#include "BaseFolder.h"
#include "CancelableProgress.h"
#include "CommonConfig.h"
#include "ExcelListFiles_p.h"
#include "LabelPrintBridge.h"
#include "NetworkDataProxy.h"
#include "OrderPartIndex.h"
#include "PackLabelData.h"
#include "PackingList.h"
#include "PackingLog.h"
#include "PendingLabels.h"
#include "SlicedLoad.h"
#include "ToastTipWidget.h"
#include "TranslatorName.h"
#include "VelmorMessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <utility>

// Runs on the cabinets already held in m_cabinetList, so an edit to the stored order shows up on a
// label only once that list has been loaded again. The result of printLabelsOf is dropped here,
// because that method has already told the operator about any failure.
void MyPacking2::printPackLabels(const QStringList &packIds)
{
    // From the cabinets the page loaded with the order: reading the order files again for
    // each pack costs a second at 20,000 parts.
    printLabelsOf(m_cabinetList, packIds);
}

// The cache is keyed on the list itself. Comparing two lists of shared pointers compares the
// pointers, not the cabinets behind them, so a cabinet changed in place does not cause a rebuild.
// The returned reference holds until a call with a different list replaces the index.
const OrderPartIndex &MyPacking2::labelIndexOf(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    // Built once per loaded order, not once per label: a reload hands over another list.
    if (!m_labelIndex || m_labelIndexOf != cabinets) {
        m_labelIndex = QSharedPointer<const OrderPartIndex>::create(cabinets);
        // Keeping the list, not just a flag, also keeps its cabinets alive, so a newly loaded
        // cabinet cannot take the address of an old one and pass for it in the comparison.
        m_labelIndexOf = cabinets;
    }
    return *m_labelIndex;
}

// Writes the label data file, loads it into the label engine, then previews or prints it, in that
// order. A false return means a message box has already been shown, so callers need not report it
// again.
bool MyPacking2::printLabelsOf(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets, const QStringList &packIds)
{
    qCDebug(lcPacking).noquote() << QStringLiteral("print pack labels: %1").arg(packIds.join(QLatin1Char(',')));
    // A label of a 20,000-part order walks the whole order: the window repaints between its
    // steps (and within them), as during the order's load.
    const SlicedLoad sliced;
    dbg::QuentaOrderInfo order;
    {
        // The cloud's order row may wait a request's whole time-out: 取消 refuses the print.
        const CancelableProgress progress(0, tr("获取订单信息……"), tr("加载进度"),
                                          !qSharedPointerDynamicCast<NetworkDataProxy>(m_dataInterface).isNull());
        order = m_dataInterface->orderInfo();
        if (progress.isCanceled()) {
            showMessageBox(this, tr("错误"), tr("打印标签失败！") + tr("已取消"));
            return false;
        }
    }
    // The total number of packs is final only once nothing is left to pack; until then the labels
    // are written with the total marked open.
    const PackTotal total = orderPacked() ? PackTotal::Known : PackTotal::Open;
    const OrderPartIndex *index = &labelIndexOf(cabinets);
    bool written;
    if (packIds.size() > 1) {
        written = writePacksLabelData(cabinets, m_PartList, m_PackList, packIds, order, total, index);
    } else if (m_systemType == 2 && CommonConfig::instance()->getFunctionnalConfig().IsProdPack) {
        // A single pack in this mode carries the production line's code, name and mark, taken from
        // the application's properties, and the order's suit count. The branch below passes empty
        // texts and 1 in their place. Requests for two or more packs go to the batch writer above
        // and get none of these.
        written = writePackLabelData(cabinets, m_PartList, m_PackList, packIds, order,
                                     qApp->property("CurProdlineCode").toString(),
                                     qApp->property("CurProdlineName").toString(),
                                     qApp->property("CurProdlineMark").toString(), g_orderSuitCount, 1, total, index);
    } else {
        written = writePackLabelData(cabinets, m_PartList, m_PackList, packIds, order, QString(), QString(), QString(), 1,
                                     1, total, index);
    }
    // Without the data file the engine would print the previous job's labels.
    if (!written) {
        showMessageBox(this, tr("错误"), tr("打印标签失败！"));
        return false;
    }
    velmor::yieldPoint();
    ensurePackageLabelTemplate();
    velmor::yieldPoint();
    // Must come after the write above, since it reads the data file from disk.
    loadPackageLabelData(packLabelDataPath());
    velmor::yieldPoint();
    // A preview of data that did not load would show nothing, and say nothing.
    if (!labelPrintError().isEmpty()) {
        showMessageBox(this, tr("错误"), withLabelPrintError(tr("打印标签失败！")));
        return false;
    }
    // Callers pass pack IDs, while the preview and the pending record work with pack numbers. The
    // numbers come out in the order of m_PackList, not in the order requested.
    QStringList numbers;
    for (const auto &pack : qAsConst(m_PackList))
        if (packIds.contains(pack->packID))
            numbers.append(pack->packNo);
    if (CommonConfig::instance()->getPrintSetting().previewPrint) {
        previewLabel(numbers, localeNameOfTranslator(CommonConfig::instance()->getUserLanguage()), false);
    } else if (!printLabel(QString())) {
        showMessageBox(this, tr("错误"), withLabelPrintError(tr("打印标签失败！")));
        return false;
    } else {
        showToast(this, tr("成功"), tr("打印标签成功!"));
    }
    QString error;
    // Reached after a preview as well as after a print, so either one settles the debt. A record
    // that cannot be updated is only logged and the call still returns true.
    if (!PendingLabels(CommonConfig::instance()->getCurOrderNo()).remove(numbers, &error))
        qCWarning(lcPacking).noquote() << error;
    return true;
}

// Compares the pending record with the loaded packs and names those that were booked but still owe
// a label. Needs m_PackList filled for the current order, otherwise every owed number would look
// unbooked and be removed.
void MyPacking2::tellPacksWithoutLabel()
{
    const QString orderNo = CommonConfig::instance()->getCurOrderNo();
    // The exchange stores the order number before anything is read, so a failed read is not
    // repeated for the same order either. Only the last order is remembered: opening A, A, B, A
    // checks on the first, third and fourth.
    if (orderNo.isEmpty() || std::exchange(m_labelsToldFor, orderNo) == orderNo)
        return;
    PendingLabels pending(orderNo);
    QStringList owed;
    QString error;
    if (!pending.read(&owed, &error)) {
        showMessageBox(this, tr("提示"), tr("无法读取待打印标签记录：") + error);
        return;
    }
    QStringList booked;
    for (const auto &pack : qAsConst(m_PackList))
        if (pack->packState != 0 && owed.contains(pack->packNo))
            booked.append(pack->packNo);
    // One the save never booked owes nothing.
    QStringList unbooked = owed;
    for (const QString &packNo : qAsConst(booked))
        unbooked.removeAll(packNo);
    // With 3, 5 and 7 owed and 3 and 7 booked, only 5 is dropped here. The booked numbers stay on
    // record until printLabelsOf removes them.
    if (!unbooked.isEmpty() && !pending.remove(unbooked, &error))
        qCWarning(lcPacking).noquote() << error;
    if (booked.isEmpty())
        return;
    qCWarning(lcPacking).noquote() << "packs booked without a label:" << booked.join(QLatin1Char(','));
    showMessageBox(this, tr("提示"),
                   tr("上次运行中断，以下包已包装但没有打印标签：%1\n请在包列表中点该包的“打印标签”补打。")
                       .arg(booked.join(QStringLiteral("、"))));
}

// An open pack settles the answer at once. Otherwise each part must be done: in quantity mode 3
// packed of 4 keeps the order open, else a part counts once it is flagged or has a pack ID. An
// empty part list counts as packed.
bool MyPacking2::orderPacked() const
{
    if (findOpenPack())
        return false;
    const bool units = quantityMode();
    return std::all_of(m_PartList.cbegin(), m_PartList.cend(), [units](const QSharedPointer<PartModel> &part) {
        return units ? part->packedNum >= part->num : (part->isPack || !part->packID.isEmpty());
    });
}

void MyPacking2::printAllPackLabels()
{
    // Printing lets the window handle events between steps, so without this a second click could
    // start another run inside the first. The signals return when the method ends, on every path.
    const QSignalBlocker blocker(btn_printLable);
    if (m_PackList.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("当前没有标签可以打印！"));
        return;
    }
    // The open pack has no labels yet.
    const auto packs = m_PackList;
    // Loops over a copy, so a change to m_PackList while events are handled cannot upset the
    // iteration. Each pack is its own job of one ID, and a failed one does not stop those after
    // it.
    for (const auto &pack : packs)
        if (!pack->packID.isEmpty())
            printLabelsOf(m_cabinetList, {pack->packID});
}

void MyPacking2::printPackingList()
{
    const QSignalBlocker blocker(btn_printDetail);
    if (m_PackList.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("当前没有打包清单可以打印！"));
        return;
    }
    const QString report = Velmor::basePath(QStringLiteral("Report")) + QLatin1Char('/');
    // Made at start-up; an operator may have removed it since.
    QDir().mkpath(report);
    // On success the folder is opened, not the file.
    if (exportPackingList(report, m_cabinetList, m_PackList, m_packParts))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(report).absoluteFilePath()));
    else
        showMessageBox(this, tr("错误"), tr("包装生成清单失败,请检查是否已经打开了该文件!"));
}

// Collects the leftover items, builds one row for each from the cabinets or, failing that, from
// the part records, then fills a copy of the template in memory. Nothing reaches the disk until
// the operator has chosen a target.
void MyPacking2::on_btn_outputNoPack_clicked()
{
    if (m_partInfoList.isEmpty()) {
        showMessageBox(this, tr("错误"), tr("板件列表为空！"));
        return;
    }
    const QString templateFile = excellist::templatePath(tr("包装遗留部件清单.xlsx"));
    if (!QFileInfo(templateFile).isFile()) {
        showMessageBox(this, tr("错误"), tr("资源文件丢失包装遗留部件清单.xlsx！"));
        return;
    }
    QMap<QString, const PartInfo *> unpacked; // item ID -> the first detail met
    QStringList partIds;                        // of the unpacked parts, ascending
    for (auto it = m_partInfoList.cbegin(); it != m_partInfoList.cend(); ++it) {
        const PartInfo *info = it.value().data();
        // The count is stored as text, and text that is no number reads as 0, so such a part is
        // never left over. Details sharing an item ID are represented by the first one only.
        if (info->count.toInt() > info->scannedCount && !unpacked.contains(info->itemId)) {
            unpacked.insert(info->itemId, info);
            partIds.append(it.key());
        }
    }
    if (unpacked.isEmpty()) {
        showMessageBox(this, tr("错误"), tr("板件已经全部打包完！"));
        return;
    }

    // Six significant digits without trailing zeros: 18.0 becomes 18 and 1234.567 becomes 1234.57.
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    // Call only with an ID held in unpacked; another would give a null pointer. A count of 5 with
    // 3 scanned gives 2.
    auto left = [&unpacked](const QString &itemId) {
        const PartInfo *info = unpacked.value(itemId);
        return QString::number(info->count.toInt() - info->scannedCount);
    };
    using Row = QStringList; // columns 2 to 19
    // Both kinds share one layout of 18 cells, 7 for the place and 11 for the part. A value that
    // does not apply needs an empty text, or the cells after it shift left.
    QList<Row> panelRows, hardwareRows;
    QSet<QString> listed;
    for (const auto &cabinet : qAsConst(m_cabinetList)) {
        const Row place{cabinet->get_OrderNo(),  cabinet->get_DiyOrderNo(),   cabinet->get_OrderName(),
                        cabinet->get_RoomName(), cabinet->get_Customer(), cabinet->get_CustomAddress(),
                        cabinet->get_Name()};
        for (const auto &panel : cabinet->get_Panels()) {
            if (!panel || !unpacked.contains(panel->get_ID()))
                continue;
            listed.insert(panel->get_ID());
            panelRows.append(place + Row{panel->get_Name(), panel->get_ID(),
                                         panel->get_IsAccurate() == QLatin1String("0") ? QString() : tr("异形"),
                                         panel->get_BasicMaterial(), panel->get_Material(), number(panel->get_Length()),
                                         number(panel->get_Width()), number(panel->get_Thickness()),
                                         left(panel->get_ID()), panel->get_Grain(), panel->get_CraftMark()});
        }
        for (const auto &metal : cabinet->get_Metals()) {
            if (!metal || !unpacked.contains(metal->get_Id()))
                continue;
            listed.insert(metal->get_Id());
            // Hardware puts its style in the material column and its height in the thickness
            // column.
            hardwareRows.append(place + Row{metal->get_Name(), metal->get_Id(), QString(), QString(), metal->get_Style(),
                                            number(metal->get_Length()), number(metal->get_Width()),
                                            number(metal->get_Height()), left(metal->get_Id()), QString(),
                                            metal->get_CraftMark()});
        }
    }
    // A part the cabinets do not hold is still left over: its own record names it.
    QHash<QString, const PartModel *> records;
    for (const auto &part : qAsConst(m_PartList))
        records.insert(part->partID, part.data());
    for (const QString &partId : qAsConst(partIds)) {
        const PartInfo *info = m_partInfoList.value(partId).data();
        const PartModel *part = records.value(partId);
        // Skips items the cabinets already supplied, which would otherwise appear twice, and those
        // without a part record to describe them.
        if (listed.contains(info->itemId) || !part || unpacked.value(info->itemId) != info)
            continue;
        const bool panel = part->partType == 0;
        const Row row{part->orderNo, QString(), info->orderName, part->roomName, QString(), QString(), part->cabinetName,
                      part->partName, info->itemId, QString(), part->basicMaterial,
                      panel ? part->material : part->style, number(part->partLength), number(part->partWidth),
                      number(panel ? part->thickness : part->partHeight), left(info->itemId), QString(), QString()};
        (panel ? panelRows : hardwareRows).append(row);
    }

    QXlsx::Document xlsx(templateFile);
    excellist::ListSheet cells(xlsx);
    const QXlsx::Format format = excellist::dataFormat();
    // The first two rows are left to the template. The running number is the row less 2, so row 3
    // is number 1, and it carries on from the panels into the hardware.
    int sheetRow = 3;
    for (const Row &row : panelRows + hardwareRows) {
        cells.write(sheetRow, 1, QString::number(sheetRow - 2), format);
        for (int c = 0; c < row.size(); ++c)
            cells.write(sheetRow, c + 2, row.at(c), format);
        ++sheetRow;
    }
    const QString target = QFileDialog::getSaveFileName(this, tr("请选择包装遗留部件清单存储路径"),
                                                        tr("包装遗留部件清单.xlsx"), tr("*.xlsx;;*.xls"));
    // An empty name means the dialog was cancelled; the filled sheet is simply discarded.
    if (target.isEmpty())
        return;
    if (!cells.ok())
        qCWarning(lcPacking).noquote() << cells.errorString();
    // The cell check comes first, so a sheet with a failed write is never saved over the chosen
    // file.
    if (!cells.ok() || !xlsx.saveAs(target)) {
        const QString text = target + tr("导出失败,请检查文件是否打开.");
        showMessageBox(this, tr("提示"), text);
        qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
        return;
    }
    showToast(this, tr("成功"), tr("导出成功"));
    qCDebug(lcPacking).noquote() << target + tr("导出成功");
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}
