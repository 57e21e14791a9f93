/*
 * Prints pack labels for one order at a time, from a scanned code or from the buttons in the pack
 * table. A scan fetches the packs for its code into m_packList, fills the table and hands any code
 * other than the order number to processProfileScan; the print button goes there with an empty
 * code. That method picks the packs, asks for custom counts where needed, prints, records the
 * printed state and reloads the list. The table can be sorted, so a row is tied to its record by
 * data stored in its print cell, not by its row number.
 */
#include "MyDoveZavPack.h"
#include "CancelableProgress.h"
#include "ScanEntryFocus.h"

#include "CommonConfig.h"
#include "LabelPrintBridge.h"
#include "PackLabelData.h"
#include "PackingLog.h"
#include "RowButtonDelegate.h"
#include "ToastTipWidget.h"
#include "TranslatorName.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"
#include "diyPkgCntSetDlg.h"
#include "common/PlainText.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolTip>

using dbg::KeltraServiceManager;
using dbg::XC_Order_Record;

namespace {

// Both roles are set on the print cell only: the pack's ID, by which a reprint finds its record,
// and the type code, by which a row print collects its packs.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int TypeCodeRole = Qt::UserRole + 2;

// The numbers follow the order of the headers in initPackTable and of the cells in
// refreshPackTable. A column added or moved in one place must be changed in all three, with
// ColumnCount equal to the length of both lists.
enum Column { PrintColumn = 0, ReprintColumn = 1, PrintStateColumn = 13, ColumnCount = 19 };

} // namespace

// setupForm has to run first, since initPackTable and the connections use the widgets it creates.
MyDoveZavPack::MyDoveZavPack(QWidget *parent) : QWidget(parent)
{
    setupForm();
    initPackTable();
    connect(scanEnter, &QLineEdit::returnPressed, this, &MyDoveZavPack::slotEdit_clicked);
    connect(btn_changeOrder, &QPushButton::clicked, this, &MyDoveZavPack::changeProfileOrder);
    // Connected last: the focus comes back once an action and its dialogs are done.
    new ScanEntryFocus(this, scanEnter);
}

void MyDoveZavPack::setupForm()
{
    setObjectName(QStringLiteral("MyDoveZavPack"));
    setWindowTitle(QStringLiteral("MyDoveZavPack"));
    resize(1096, 730);

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(11, 11, 11, 11);

    topTitleWidget = new QWidget(this);
    topTitleWidget->setObjectName(QStringLiteral("topTitleWidget"));
    // The height limit on the bar leaves the remaining height of the window to the table.
    topTitleWidget->setMaximumHeight(72);
    auto *bar = new QHBoxLayout(topTitleWidget);
    bar->setObjectName(QStringLiteral("horizontalLayout_12"));
    bar->setSpacing(6);
    bar->setContentsMargins(9, 0, 9, 0);
    lbl_entry = new QLabel(tr("扫描入口"), topTitleWidget);
    lbl_entry->setObjectName(QStringLiteral("lbl_entry"));
    lbl_entry->setAlignment(Qt::AlignCenter);
    scanEnter = new QLineEdit(topTitleWidget);
    scanEnter->setObjectName(QStringLiteral("scanEnter"));
    scanEnter->setFixedWidth(250);
    btn_changeOrder = new QPushButton(tr("切换订单"), topTitleWidget);
    btn_changeOrder->setObjectName(QStringLiteral("btn_changeOrder"));
    bar->addWidget(lbl_entry);
    bar->addWidget(scanEnter);
    bar->addWidget(btn_changeOrder);
    bar->addStretch();
    grid->addWidget(topTitleWidget, 0, 0);

    tableWidget_pack = new QTableWidget(this);
    tableWidget_pack->setObjectName(QStringLiteral("tableWidget_pack"));
    grid->addWidget(tableWidget_pack, 1, 0);
}

void MyDoveZavPack::initPackTable()
{
    const QStringList headers{tr("操作"),     tr("操作"),     tr("包条码"),   tr("包类型"),   tr("自定义包"),
                              tr("标签组"),   tr("订单号"),   tr("包装分类"), tr("产品名称"), tr("系列"),
                              tr("颜色"),     tr("外形尺寸"), tr("成品尺寸"), tr("打印状态"), tr("打印人"),
                              tr("打印时间"), tr("生产车间"), tr("异常信息"), tr("备注")};
    QTableWidget *t = tableWidget_pack;
    t->setColumnCount(ColumnCount);
    t->setHorizontalHeaderLabels(headers);
    // Columns missing from this map keep the default width.
    const QMap<int, int> widths{{0, 100}, {1, 100}, {2, 120}, {3, 120}, {4, 80},  {5, 80},
                                {6, 130}, {7, 120}, {8, 140}, {15, 160}, {16, 200}};
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        t->setColumnWidth(it.key(), it.value());
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(false);
    // Without mouse tracking itemEntered is not emitted while no button is held, and the cell tips
    // would not appear.
    t->setMouseTracking(true);
    t->setSortingEnabled(true);
    connect(t, &QTableWidget::itemEntered, this, &MyDoveZavPack::slotItemEnter);

    // The two button columns are drawn; a click acts on the row it lands on.
    m_rowButtons = new RowButtonDelegate(this);
    t->setItemDelegateForColumn(PrintColumn, m_rowButtons);
    t->setItemDelegateForColumn(ReprintColumn, m_rowButtons);
    connect(m_rowButtons, &RowButtonDelegate::clicked, this, [this](const QModelIndex &index) {
        // Both handlers read the table's current row, so the clicked cell must become current
        // before either is called.
        tableWidget_pack->setCurrentCell(index.row(), index.column());
        if (index.column() == PrintColumn)
            printRowPacks();
        else
            slotPrintCurPack();
    });
}

// Puts the cursor in the entry field on each show, so a scan can be typed in without a click
// first.
void MyDoveZavPack::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scanEnter->setFocus();
}

// Logs the text before opening the box, so the log has the error even while the box still waits
// for an answer.
void MyDoveZavPack::showError(const QString &text)
{
    qCInfo(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
    showMessageBox(this, tr("错误"), text);
}

// Handles one entry, either an order number or a part code. The result goes into a local list
// first, and m_packList is replaced only when packs came back, so a failed fetch keeps the loaded
// order and its table.
void MyDoveZavPack::slotEdit_clicked()
{
    // A nested event loop (a box, the count dialog) must not start a second scan.
    const QSignalBlocker blocker(scanEnter);
    const QString text = scanEnter->text();
    qCInfo(lcPacking).noquote() << "MyDoveZavPack::slotEdit_clicked orderNo=" + velmor::forLog(text);
    if (text.isEmpty()) {
        showMessageBox(this, tr("警告"), tr("请输入条码"));
        return;
    }
    // The field is emptied before the fetch, so the next scan does not get appended to this code;
    // text keeps the copy used below.
    scanEnter->clear();

    QList<XC_Order_Record> records;
    bool fetched = false;
    {
        // The inner block ends the progress object before any message or count dialog opens.
        const CancelableProgress progress(0, tr("获取包列表信息……"), tr("加载进度"));
        fetched = KeltraServiceManager::getDoveZavPackList(text, records);
    }
    if (fetched && !records.isEmpty()) {
        m_packList = records;
        // The order number and ID come from the first record, because the entered text may be a
        // part code.
        m_orderNo = records.first().productionOrderCode;
        m_orderId = records.first().productionOrderId;
        CommonConfig::instance()->setCurOrderNo(m_orderNo);
        refreshPackTable();
        // Entering the order number itself only lists its packs; nothing is printed.
        if (text == m_orderNo)
            return;
        const int result = processProfileScan(text);
        // AlreadyPrinted and CountCancelled get no prompt here: the first has given its own inside
        // processProfileScan, and the second was the operator's choice.
        if (result == ScanDone)
            promptScanResult(tr("扫描成功"), true);
        else if (result == ScanFailed)
            promptScanResult(tr("扫描失败"), false);
        return;
    }
    // With an order loaded the message is a toast and a voice prompt, with no box to close;
    // without one the service's error is shown in a box.
    if (!m_packList.isEmpty() && !m_orderNo.isEmpty()) {
        const QString message = tr("该型材不属于当前订单!");
        showToast(this, tr("错误"), message);
        qCInfo(lcPacking).noquote() << velmor::forLog(message, velmor::logMessageChars);
        promptScanResult(message, false);
        return;
    }
    const QString message = tr("获取包信息失败：") + KeltraServiceManager::getErrorMsg();
    qCInfo(lcPacking).noquote() << velmor::forLog(message, velmor::logMessageChars);
    showMessageBox(this, tr("错误"), message);
}

// Prints the packs belonging to a part code or, when the code is empty, the unprinted packs that
// share the type of the table's current row. The packs are chosen twice, since setting custom
// counts reloads m_packList in between. The return value tells the caller which prompt to give,
// and ScanDone also covers the case where nothing was left to print.
int MyDoveZavPack::processProfileScan(const QString &code)
{
    const bool rowPrint = code.isEmpty();
    QList<XC_Order_Record> work;
    QString typeCode;
    if (!rowPrint) {
        if (!scanPartCode(code, work)) {
            showError(tr("获取部件所属包信息失败：") + KeltraServiceManager::getErrorMsg());
            return ScanFailed;
        }
        // Only the first record is tested. A pack already printed is not printed again by a scan;
        // the operator is sent to the buttons instead.
        if (!work.isEmpty() && work.first().isPrint != 0) {
            const QString name = work.first().packTypeName;
            const QString message = tr("%1 已打印，不允许重复扫描，如需修改请点打印。").arg(name);
            qCInfo(lcPacking).noquote() << velmor::forLog(message, velmor::logMessageChars);
            showToast(this, tr("警告"), message);
            promptScanResult(tr("%1 已扫描").arg(name), false);
            return AlreadyPrinted;
        }
        if (work.isEmpty()) {
            showError(tr("该订单包列表为空"));
            return ScanFailed;
        }
    } else {
        // A row print covers the type, not just the clicked row: with three unprinted packs of one
        // type that can be packed, one click prints all three.
        const QTableWidgetItem *item = tableWidget_pack->item(tableWidget_pack->currentRow(), PrintColumn);
        typeCode = item ? item->data(TypeCodeRole).toString() : QString();
        for (const XC_Order_Record &r : qAsConst(m_packList))
            if (r.packTypeCode == typeCode)
                work.append(r);
    }

    // Names left from an earlier scan would open the count dialog for types that have nothing to
    // do with this one.
    m_customTypeNames.clear();
    // Running from the end keeps the indexes still to be visited valid: removing record 1 of 0 to
    // 3 shifts only 2 and 3, which have been checked already.
    for (int i = work.size() - 1; i >= 0; --i)
        if (!work.at(i).isCanPack || (rowPrint && work.at(i).isPrint != 0))
            work.removeAt(i);
    if (work.isEmpty()) {
        showToast(this, tr("警告"), tr("没有可打印的包数据！"));
        return ScanDone;
    }

    // The first record decides for the whole run. Group 0 means the packs in work stand alone; any
    // other number draws in every pack of the order with that label group, whatever its type.
    const int group = work.first().labelGroup;
    if (group == 0) {
        for (const XC_Order_Record &r : qAsConst(work))
            if (r.isCustomPackageCount != 0)
                m_customTypeNames.insert(r.packTypeCode, r.packTypeName);
    } else {
        // Each type is judged by its first record in the group, so later packs of the same type
        // are passed over.
        QSet<QString> seen;
        for (const XC_Order_Record &r : qAsConst(m_packList)) {
            if (r.labelGroup != group || seen.contains(r.packTypeCode))
                continue;
            seen.insert(r.packTypeCode);
            if (r.isCustomPackageCount != 0)
                m_customTypeNames.insert(r.packTypeCode, r.packTypeName);
        }
    }

    if (!m_customTypeNames.isEmpty()) {
        // The dialog works with type names, while m_customTypeNames keeps the codes needed to
        // translate its answer back in slotDiyPkgCntSet.
        QMap<QString, int> counts; // type name -> packs of that type now
        for (auto it = m_customTypeNames.cbegin(); it != m_customTypeNames.cend(); ++it) {
            int count = 0;
            for (const XC_Order_Record &r : qAsConst(m_packList))
                count += r.packTypeCode == it.key() ? 1 : 0;
            counts.insert(it.value(), count);
        }
        diyPkgCntSetDlg dialog(this, counts);
        connect(&dialog, &diyPkgCntSetDlg::sig_diyPkgSet, this, &MyDoveZavPack::slotDiyPkgCntSet);
        if (dialog.exec() != QDialog::Accepted)
            return CountCancelled;
        // slotDiyPkgCntSet has no return value, so it reports through this flag whether the counts
        // were saved and the list reloaded.
        if (!m_customCountOk)
            return ScanFailed;
        // The records gathered before the dialog may no longer match the reloaded list, so they
        // are collected again by the same route.
        work.clear();
        if (!rowPrint) {
            if (!scanPartCode(code, work)) {
                showError(tr("获取部件所属包信息出错：") + KeltraServiceManager::getErrorMsg());
                return ScanFailed;
            }
        } else {
            for (const XC_Order_Record &r : qAsConst(m_packList))
                if (r.packTypeCode == typeCode)
                    work.append(r);
        }
    }

    // The tests for isCanPack and isPrint are repeated because work may have been refilled without
    // the earlier filter. For group 2 the packs come from m_packList, so a scan takes all packable
    // packs of group 2, printed or not, while a row print takes only the unprinted ones.
    QStringList selected;
    for (const XC_Order_Record &r : group == 0 ? qAsConst(work) : qAsConst(m_packList))
        if ((group == 0 || r.labelGroup == group) && r.isCanPack && (!rowPrint || r.isPrint == 0))
            selected.append(r.id);
    if (selected.isEmpty()) {
        showError(tr("没有符合打印条件的包！"));
        return ScanFailed;
    }

    // A pack is marked printed only when every copy of its label printed (a preview counts).
    CommonConfig *config = CommonConfig::instance();
    const int copies = config->getXcPrintCnt();
    QSet<QString> failed;
    const QSet<QString> chosen(selected.cbegin(), selected.cend());
    // The loop runs over its own copy, so a change to m_packList during printing cannot disturb
    // the iteration. Labels come out in list order, not in the order shown in the table.
    const QList<XC_Order_Record> packs = m_packList;
    for (const XC_Order_Record &r : packs) {
        if (!chosen.contains(r.id))
            continue;
        for (int n = 0; n < copies; ++n) {
            // The data must be written before each print call, which loads it from the label data
            // path. The second argument is the pack count of the whole list, not of the chosen
            // packs.
            if (!writeProfilePackLabelData({r}, packs.size())) {
                qCWarning(lcPacking).noquote() << "label data of pack" << r.id << "not written";
                failed.insert(r.id);
                continue;
            }
            // One failed copy is enough to hold the pack back: with two copies, a failure on the
            // first still lets the second be tried, but the pack stays in failed.
            if (!printProfilePackLabel(r.id))
                failed.insert(r.id);
        }
    }
    QStringList printed;
    for (const QString &id : qAsConst(selected))
        if (!failed.contains(id))
            printed.append(id);
    // When no pack came through, the method leaves before the state update, so the packs' recorded
    // state does not change.
    if (printed.isEmpty()) {
        showError(withLabelPrintError(tr("打印标签失败！")));
        return ScanFailed;
    }

    // Setting the printed state again sets it once: a cancelled update is settled by the next print.
    const QString stateError = CancelableProgress::write(
        tr("更新包状态……"),
        [&] { return KeltraServiceManager::updatePackageState(printed, 1, 1); },
        [&] { return KeltraServiceManager::getErrorMsg(); });
    if (!stateError.isEmpty()) {
        showError(tr("更新包状态失败：") + stateError);
        return ScanFailed;
    }
    // The reload brings in the new printed states, which the table's colours and buttons depend
    // on.
    m_packList.clear();
    if (!fetchPackList()) {
        showError(tr("获取包列表信息失败：") + KeltraServiceManager::getErrorMsg());
        return ScanFailed;
    }
    refreshPackTable();
    // Partial failure is reported only after the good packs are recorded: with five chosen and one
    // failed, four are marked printed, the table is refreshed, and the result is still ScanFailed.
    if (!failed.isEmpty()) {
        showError(withLabelPrintError(tr("打印标签失败！")));
        return ScanFailed;
    }
    showToast(this, tr("成功"), tr("型材打印成功."));
    return ScanDone;
}

// Runs when the count dialog reports its values. The two lists are parallel, so entry i of the
// second is the count for the type name at i in the first. Each name is turned back into its type
// code, the counts are sent for m_orderId, and the pack list is reloaded, because packs may have
// been added or dropped.
void MyDoveZavPack::slotDiyPkgCntSet(QStringList diyPackLst, QStringList diyPackCntLst)
{
    QMap<QString, int> counts; // type code -> packs
    for (int i = 0; i < diyPackLst.size(); ++i) {
        QString code;
        for (auto it = m_customTypeNames.cbegin(); it != m_customTypeNames.cend(); ++it) {
            if (it.value() == diyPackLst.at(i)) {
                code = it.key();
                break;
            }
        }
        // A count under no type code would reach the gateway as a type without a code.
        if (code.isEmpty()) {
            qCWarning(lcPacking).noquote() << "no custom pack type named" << diyPackLst.at(i);
            continue;
        }
        // A missing or non-numeric count becomes 0.
        counts.insert(code, diyPackCntLst.value(i).toInt());
    }
    // Set before the calls and lowered by either failure, so a result from an earlier dialog does
    // not linger.
    m_customCountOk = true;
    const QString countError = CancelableProgress::write(
        tr("更新自定义包数量……"),
        [&] { return KeltraServiceManager::updatePackageTypeCount(m_orderId, counts); },
        [&] { return KeltraServiceManager::getErrorMsg(); });
    if (!countError.isEmpty()) {
        showError(tr("更新自定义包数量失败：") + countError);
        m_customCountOk = false;
        return;
    }
    m_packList.clear();
    if (!fetchPackList()) {
        showError(tr("获取包列表信息失败：") + KeltraServiceManager::getErrorMsg());
        m_customCountOk = false;
    }
    refreshPackTable();
}

// Prints the label of the current row's pack again, and only if that row shows the printed state.
// The pack's recorded state is left alone, so no reload is needed.
void MyDoveZavPack::slotPrintCurPack()
{
    const int row = tableWidget_pack->currentRow();
    const QTableWidgetItem *state = tableWidget_pack->item(row, PrintStateColumn);
    const QTableWidgetItem *button = tableWidget_pack->item(row, PrintColumn);
    // The comparison relies on refreshPackTable writing the same translated text into this column;
    // change both together. The null tests cover a table without a current row.
    if (!state || !button || state->text() != tr("已打印"))
        return;
    const QString id = button->data(IdRole).toString();
    // The record is looked up by ID because after sorting the row number is no index into
    // m_packList.
    for (const XC_Order_Record &r : qAsConst(m_packList)) {
        if (r.id != id)
            continue;
        // One write serves all copies here, since the same pack is printed each time.
        if (!writeProfilePackLabelData({r}, m_packList.size())) {
            qCWarning(lcPacking).noquote() << "label data of pack" << id << "not written";
            return;
        }
        const int copies = CommonConfig::instance()->getXcPrintCnt();
        for (int n = 0; n < copies; ++n) {
            if (!printProfilePackLabel(id)) {
                showError(withLabelPrintError(tr("打印标签失败！")));
                return;
            }
        }
        return;
    }
}

void MyDoveZavPack::slotItemEnter(QTableWidgetItem *item)
{
    if (item)
        QToolTip::showText(QCursor::pos(), velmor::plainToolTip(item->text()));
}

// Rebuilds all rows from m_packList. An empty list leaves the table as it is; changeProfileOrder
// clears the rows itself.
void MyDoveZavPack::refreshPackTable()
{
    if (m_packList.isEmpty())
        return;
    QTableWidget *t = tableWidget_pack;
    // With sorting on, a row could move as soon as its cell in the sort column is set, and the
    // remaining cells would land in another pack's row.
    t->setSortingEnabled(false);
    t->setRowCount(0);
    t->setRowCount(m_packList.size());
    const QString printedText = tr("已打印");
    for (int row = 0; row < m_packList.size(); ++row) {
        const XC_Order_Record &r = m_packList.at(row);
        const QStringList cells{tr("打印"),
                                tr("补打标签"),
                                r.packNo,
                                r.packTypeName,
                                r.isCustomPackageCount == 1 ? tr("是") : tr("否"),
                                QString::number(r.labelGroup),
                                r.productionOrderCode,
                                r.packCategory,
                                r.productName,
                                r.series,
                                r.colour,
                                r.shapeSize,
                                r.completeSize,
                                r.isPrint != 0 ? printedText : tr("未打印"),
                                r.packerName,
                                r.packingTime,
                                r.workshopName,
                                r.abnormalMsg,
                                r.remarks};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c >= 2 && !r.isCanPack)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            t->setItem(row, c, item);
        }
        QTableWidgetItem *print = t->item(row, PrintColumn);
        print->setData(IdRole, r.id);
        print->setData(TypeCodeRole, r.packTypeCode);
        // An inactive button is drawn greyed and takes no click.
        if (!(r.isCanPack && r.isPrint == 0))
            print->setFlags(print->flags() & ~Qt::ItemIsEnabled);
        // The condition mirrors the print button's, so at most one of the two is active: print for
        // an unprinted pack, reprint for a printed one, and neither when the pack cannot be
        // packed.
        if (!(r.isCanPack && r.isPrint != 0)) {
            QTableWidgetItem *reprint = t->item(row, ReprintColumn);
            reprint->setFlags(reprint->flags() & ~Qt::ItemIsEnabled);
        }
        if (r.isPrint != 0) {
            t->item(row, PrintStateColumn)->setForeground(QColor(0, 100, 0));
            for (int c = 0; c < ColumnCount; ++c)
                t->item(row, c)->setBackground(QColor(204, 232, 208));
        }
    }
    // Turning sorting back on sorts the rows at once, so from here on row numbers may differ from
    // positions in m_packList.
    t->setSortingEnabled(true);
}

// Prints one copy from the label data file, which the caller must have written for this pack
// beforehand. The ID goes only to the preview and the log; it does not select what printLabel
// prints.
bool MyDoveZavPack::printProfilePackLabel(const QString &packId)
{
    ensurePackageLabelTemplate();
    loadPackageLabelData(packLabelDataPath());
    // Checked after both the template and the data are loaded, so a problem with either stops the
    // print.
    if (!labelPrintError().isEmpty())
        return false;
    CommonConfig *config = CommonConfig::instance();
    if (config->getPrintSetting().previewPrint) {
        // A preview returns true, so processProfileScan goes on to mark the pack as printed.
        previewLabel({packId}, localeNameOfTranslator(config->getUserLanguage()), false);
        return true;
    }
    const bool printed = printLabel(QString());
    if (printed)
        showToast(this, tr("成功"), tr("打印标签成功!"));
    qCInfo(lcPacking).noquote() << QStringLiteral("打印包标签 %1").arg(packId);
    return printed;
}

// The sound setting takes precedence: with both switched on, the sound is played and the text is
// not spoken. With both off the call does nothing.
void MyDoveZavPack::promptScanResult(const QString &text, bool success)
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    if (voice.IsOpenMp3)
        VoicePlayer::instance()->playSound(success);
    else if (voice.IsOpen)
        VoicePlayer::instance()->speak(text.toStdWString());
}

// Forgets the current order here and in the shared configuration. With the list and number empty,
// a failed fetch in slotEdit_clicked is again shown as a service error and not as a part outside
// the order.
void MyDoveZavPack::changeProfileOrder()
{
    const QSignalBlocker blocker(btn_changeOrder);
    tableWidget_pack->setRowCount(0);
    m_customTypeNames.clear();
    m_packList.clear();
    m_orderNo.clear();
    m_orderId.clear();
    CommonConfig::instance()->setCurOrderNo(QString());
}

// The empty code makes processProfileScan work from the table's current row, which the button
// click has just set.
void MyDoveZavPack::printRowPacks()
{
    const int result = processProfileScan(QString());
    if (result == ScanDone)
        promptScanResult(tr("扫描成功"), true);
    else if (result == ScanFailed)
        promptScanResult(tr("扫描失败"), false);
}

// The progress object lives until the return, so it covers the whole service call.
bool MyDoveZavPack::scanPartCode(const QString &code, QList<XC_Order_Record> &work)
{
    const CancelableProgress progress(0, tr("获取部件所属包信息……"), tr("加载进度"));
    return KeltraServiceManager::scanPartBarCode(code, work);
}

// Fetches by m_orderNo, which must be set by then, and fills m_packList directly; both callers
// clear the list first, so no old packs remain beside the new ones.
bool MyDoveZavPack::fetchPackList()
{
    const CancelableProgress progress(0, tr("获取包列表信息……"), tr("加载进度"));
    return KeltraServiceManager::getDoveZavPackList(m_orderNo, m_packList);
}
