// The packing page's pack operations: moving parts into the open pack, opening a pack,
// one-click hardware packing, completing and repacking.
#include "CancelableProgress.h"
#include "MyPacking2.h"
#include "PendingLabels.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "PackingLog.h"
#include "PageUtil.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

// Column 0 of a row carries the address of its record under this role, as an integer. The
// displayed text stays in the default role, so formatting a cell does not disturb the link.
const int RecordRole = Qt::UserRole + 1;

// Gives the record behind a row, or null for a negative row, a missing cell or a cell without an
// address. The cast is unchecked, so the caller must name the type the table holds: PartModel for
// the wait and current tables, PackModel for the packed list. The pointer owns nothing and dangles
// once a reload replaces the record, so copy the needed keys before reloading.
template <typename T>
T *recordAt(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? reinterpret_cast<T *>(item->data(RecordRole).value<quintptr>()) : nullptr;
}

// Tries the lock for 100 ms; a busy lock ends the operation silently.
class TryLock
{
public:
    // The mutex is not recursive, so the wait also runs out when the same thread comes back in,
    // for example through a click handled while a message box of the first call is still open.
    // Callers must test locked() before going on.
    explicit TryLock(QMutex &mutex) : m_mutex(mutex), m_locked(mutex.tryLock(100)) {}
    ~TryLock()
    {
        // Unlocking a mutex this guard did not get would release another holder's lock or be
        // undefined, hence the stored result.
        if (m_locked)
            m_mutex.unlock();
    }
    bool locked() const { return m_locked; }

private:
    QMutex &m_mutex;
    bool m_locked;
};

} // namespace

// Moves the part of the current wait row into the open pack, opening a pack first when there is
// none. The checks on kind and group come before any change, so a refused part leaves both tables
// and the counters as they were. The part's packed units, its scanned count and the two tables
// have to change together, since the counters and slot_tmpDel_clicked work from them.
void MyPacking2::slot_selected_clicked()
{
    const int row = tableWidget_Panel->currentRow();
    if (row < 0)
        return;
    TryLock lock(m_selectMutex);
    if (!lock.locked())
        return;
    // Holds m_selecting true for the length of the selection and drops it on each of the early
    // returns below as well.
    struct Selecting
    {
        bool &flag;
        explicit Selecting(bool &f) : flag(f) { flag = true; }
        ~Selecting() { flag = false; }
    } selecting(m_selecting);

    PartModel *part = recordAt<PartModel>(tableWidget_Panel, row);
    if (!part)
        return;
    const auto found = m_partInfoList.constFind(part->partID);
    if (found == m_partInfoList.constEnd()) {
        showMessageBox(this, tr("提示"), tr("未找到%1部件！").arg(part->id));
        return;
    }
    PartInfo *info = found->data();
    // The keys that find the part again after a wait on the service.
    const QString partId = part->partID;
    const QString code = part->id;

    PackModel *open = findOpenPack();
    if (open) {
        if (kindOf(open) != info->kind) {
            showMessageBox(this, tr("提示"), tr("暂时不支持生成属性不同的打包操作"));
            return;
        }
        // The first row stands for the whole pack: a new part must share its group value under the
        // condition for the pack's kind, m_packCondition for panels and m_metalPackCondition for
        // hardware. An empty pack has no group yet and takes the part without this check.
        if (tableWidget_temp->rowCount() > 0) {
            const PartModel *first = recordAt<PartModel>(tableWidget_temp, 0);
            const int cond = kindOf(open) == tr("板件") ? m_packCondition : m_metalPackCondition;
            if (first && groupField(part, cond) != groupField(first, cond)) {
                showMessageBox(this, tr("提示"),
                               tr("选择的部件与包内部件不属于同一个%1！").arg(m_conditionNames.value(cond)));
                return;
            }
        }
    }
    bool opened = false;
    if (!open) {
        {
            const QSignalBlocker blocker(tableWidget_temp);
            tableWidget_temp->setRowCount(0);
        }
        bool ok;
        // After rePackAction in system type 3 the new pack takes over the number and bar code of
        // the deleted one. Both are cleared right after the request, so the pack after this one
        // gets a number of its own.
        if (m_systemType == 3 && m_repackSeq != 0) {
            ok = fetchPackBarCode(part->partType, m_repackPackNo, m_repackSeq);
            m_repackSeq = 0;
            m_repackPackNo.clear();
        } else {
            ok = fetchPackBarCode(part->partType, QString(), 0);
        }
        // Without a pack behind it the part keeps waiting.
        if (!ok)
            return;
        opened = true;
        // The bar code request waits on the service: the records are looked up again by
        // their keys, whatever happened to the lists meanwhile.
        part = nullptr;
        for (PartModel *candidate : m_partsByCode.value(code))
            if (candidate->partID == partId)
                part = candidate;
        const auto again = m_partInfoList.constFind(partId);
        // The part may have gone from the list or from the wait table during the wait. Going on
        // would put a part into the pack that the operator no longer sees waiting.
        if (!part || !waitItemOf(part) || again == m_partInfoList.constEnd())
            return;
        info = again->data();
    }

    {
        // Both tables are silent while rows are added and removed, so the selection handlers do
        // not run on a half-finished move.
        const QSignalBlocker blockTemp(tableWidget_temp);
        const QSignalBlocker blockWait(tableWidget_Panel);
        const int remaining = info->count.toInt() - info->scannedCount;
        PartModel *listed = part; // the wait row carries the list's own record
        const bool projectList = CommonConfig::instance()->getProjListConfig();
        // The row is looked up again through the part's cell, because the wait table may have been
        // refilled or sorted since the click. The clicked row is used when no cell is known.
        const int waitRow = waitItemOf(part) ? waitItemOf(part)->row() : row;
        QTableWidgetItem *waitCount = tableWidget_Panel->item(waitRow, waitQuantityColumn());
        // Panels in quantity mode are gathered in one row per bar code and may go in unit by unit.
        // Hardware, and panels outside that mode, take the other branch and leave the wait table
        // as a whole row.
        if (info->kind == tr("板件") && remaining != 0 && quantityMode()) {
            int existing = -1;
            for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
                if (tableWidget_temp->item(r, 1) && tableWidget_temp->item(r, 1)->text() == info->itemId) {
                    existing = r;
                    break;
                }
            }
            const int w = waitCount ? waitCount->text().toInt() : 0;
            // Moves a single unit: a wait quantity of 3 becomes 2, and a quantity of 1 removes the
            // row. The quantity is stored as a number rather than text, so that sorting the column
            // puts 10 after 9. After a removal waitCount points to a deleted cell, so this may run
            // once per selection.
            auto takeOne = [&]() {
                listed->packedNum += 1;
                setScanned(info, info->scannedCount + 1);
                if (w > 1)
                    waitCount->setData(Qt::DisplayRole, uint(w - 1));
                else
                    removeWaitRow(waitRow);
            };
            if (existing >= 0) {
                QTableWidgetItem *units = tableWidget_temp->item(existing, 4);
                const int q = units->text().toInt();
                if (projectList) {
                    takeOne();
                    units->setText(QString::number(q + 1));
                } else {
                    // Without the project list setting a panel is packed with its full count in
                    // one go, so the units are set to that count instead of being raised by one.
                    listed->packedNum = listed->num;
                    setScanned(info, int(listed->num));
                    removeWaitRow(waitRow);
                    units->setText(QString::number(listed->num, 'g', 6));
                }
            } else {
                // The new row starts with one unit. With the project list setting that is already
                // right; otherwise the last line of this branch overwrites it with the part's
                // count, so a part of 4 ends up as 4 in column 4.
                appendCurrentRow(part, info, QStringLiteral("1"));
                if (projectList) {
                    takeOne();
                } else {
                    listed->packedNum = listed->num;
                    setScanned(info, int(info->count.toUInt()));
                    removeWaitRow(waitRow);
                    tableWidget_temp->item(tableWidget_temp->rowCount() - 1, 4)->setText(info->count);
                }
            }
        } else {
            // The row shows the part's count in either case, but the scanned count differs by
            // kind: a panel is recorded as 1, while hardware with a count of 20 is recorded as 20.
            appendCurrentRow(part, info, info->count);
            setScanned(info, info->kind == tr("板件") ? 1 : info->count.toInt());
            if (listed->partType == 0)
                listed->packedNum += 1;
            else
                listed->packedNum = listed->num;
            removeWaitRow(waitRow);
        }
    }
    // The type filter moves to the kind just packed, index 1 for panels and 2 for hardware,
    // because the pack now accepts no other kind.
    if (info->kind == tr("板件") && combo_Type->currentIndex() != 1)
        combo_Type->setCurrentIndex(1);
    else if (info->kind == tr("五金") && combo_Type->currentIndex() != 2)
        combo_Type->setCurrentIndex(2);
    refreshCounters();
    qCDebug(lcPacking).noquote() << tr("MyPacking2::slot_selected_clicked() 订单：%1 板件%2 包装成功.").arg(velmor::forLog(info->orderNo), velmor::forLog(part->id));

    // The first part decides the group of a new pack, so the wait table is refilled with just that
    // group. For a pack that was already open the table is left alone.
    if (opened && (part->partType == 0 || part->partType == 1)) {
        const int mode = part->partType == 0 ? m_packCondition : m_metalPackCondition;
        // The part may leave the list by the refill; its group value is read first.
        const QString value = groupField(part, mode);
        // The flag is lowered before the refill rather than at the end of the method, so the
        // refill does not run as part of a selection. The guard's destructor clears it again
        // without effect.
        m_selecting = false;
        fillWaitTable(value, mode);
    }
}

// A given packSeq and packNo reopen a pack under its old identity; 0 and an empty string ask for
// the next number and a fresh code. The table and m_PackList are touched only once a code is
// there, so a refusal leaves the page without a half-made pack.
bool MyPacking2::fetchPackBarCode(int packType, QString packNo, int packSeq)
{
    if (findOpenPack()) {
        showMessageBox(this, QStringLiteral("提示"), QStringLiteral("请先完成正在进行的打包操作!"));
        return false;
    }
    const int n = tableWidget_Package->rowCount();
    int number = packSeq;
    if (number == 0) {
        number = n + 1;
        // Looks for the first gap, relying on the rows being in ascending order. With packs 1, 2
        // and 4 the third row holds 4, which is more than 3, so the new pack becomes 3. With 1, 2
        // and 3 there is no gap and it becomes 4.
        for (int i = 0; i < n; ++i) {
            const PackModel *listed = recordAt<PackModel>(tableWidget_Package, i);
            if (listed && listed->packSeq > i + 1) {
                number = i + 1;
                break;
            }
        }
    }
    QString code = packNo;
    if (code.isEmpty()) {
        // In system type 3 the code is requested for this order and pack number. The other types
        // send an empty order and a fixed 1, so there the code does not depend on the number
        // chosen above.
        const bool wholeLine = m_systemType == 3;
        code = m_dataInterface->packBarCode(QStringLiteral("1"), wholeLine ? g_currentOrderId : QString(),
                                            wholeLine ? number : 1);
        // A code that holds "error" is a refusal: no pack opens on it.
        if (code.isEmpty() || code.contains(QLatin1String("error"))) {
            m_errorText = tr("获取包条码失败：%1！").arg(m_dataInterface->m_ErrorMsg);
            showMessageBox(this, tr("提示"), m_errorText);
            qCDebug(lcPacking).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
            return false;
        }
    }
    {
        const QSignalBlocker blocker(tableWidget_temp);
        tableWidget_temp->clearContents();
        tableWidget_temp->setRowCount(0);
    }
    auto pack = QSharedPointer<PackModel>::create();
    pack->packNo = code;
    pack->packSeq = number;
    pack->packQty = 0;
    pack->packDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // State 0 marks the pack as open, which is what completePack tests. packID stays empty until
    // the pack has been saved, and the print, repack and delete actions tell an unsaved pack by
    // that.
    pack->packState = 0;
    pack->packType = packType;
    pack->packConfirm = 0;
    // A number found here decides the row: 3 goes to row 2, ahead of pack 4. A number passed in
    // says nothing about the rows now listed, so that pack goes to the end.
    const int row = packSeq != 0 ? n : number - 1;
    {
        const QSignalBlocker blocker(tableWidget_Package);
        tableWidget_Package->insertRow(row);
        setPackRow(row, pack.data());
    }
    // The list holds the shared pointer that keeps the record alive; the table row refers to it by
    // address alone.
    m_PackList.append(pack);
    packListChanged();
    refreshCounters();
    return true;
}

// Packs the hardware listed in the wait table by selecting its first row again and again, then
// completes the pack. The selection that opens a pack narrows the table to one group, so a run
// covers that group and other groups wait for another run.
void MyPacking2::oneClickPackMetal()
{
    // Hardware joins no panel pack.
    const PackModel *open = findOpenPack();
    if (open && open->packType != 1) {
        showMessageBox(this, tr("警告"), tr("不支持不同部件属性的打包操作"));
        return;
    }
    combo_Type->setCurrentIndex(2);
    while (tableWidget_Panel->rowCount() > 0) {
        const int before = tableWidget_Panel->rowCount();
        tableWidget_Panel->setCurrentCell(0, 1);
        slot_selected_clicked();
        // A refused selection leaves the row in place. Without this test the loop would repeat the
        // same refusal and its message for ever.
        if (tableWidget_Panel->rowCount() == before)
            break;
    }
    // What was packed before an early stop is still completed. Going through the button's signal
    // means that a completion already running, which blocks that button, is not started twice.
    if (tableWidget_temp->rowCount() > 0)
        emit btn_comPacakage->clicked(false);
}

// Shares m_packMutex with repacking, deleting and taking a part out, so a label is not printed
// while one of them is changing the packs. The open pack has no packID yet and is skipped.
void MyPacking2::slot_printOneLable_clicked()
{
    const int row = tableWidget_Package->currentRow();
    if (row < 0)
        return;
    TryLock lock(m_packMutex);
    if (!lock.locked())
        return;
    const PackModel *pack = recordAt<PackModel>(tableWidget_Package, row);
    if (pack && !pack->packID.isEmpty())
        printPackLabels({pack->packID});
}

// Saves the open pack, reloads the order and prints the labels that are due. The order of steps
// matters: labels are recorded as owed, then the pack is saved, then the reload supplies the
// packID that printing needs. When the save fails the pack stays open with its rows, so completing
// can be tried again.
void MyPacking2::completePack()
{
    const QSignalBlocker buttonBlocker(btn_comPacakage);
    PackModel *open = findOpenPack();
    // The reload below replaces every pack record: nothing of `open` is read after it.
    const bool selectLast = !open || open->packState == 0;
    if (open && open->packState == 0) {
        const bool units = quantityMode();
        auto record = QSharedPointer<PackPartModel>::create();
        record->packType = open->packType;
        record->pkgCategory = open->packType != 0 ? tr("五金") : tr("板件");
        record->packDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        record->packNo = open->packNo;
        record->packSeq = QString::number(open->packSeq);
        // Units by partID, taken from the table before the reload and put on the new record of the
        // same pack afterwards.
        QMap<QString, int> quantities;
        int quantity = 0;
        // partIDs and partNums run in parallel, one entry per row. Two rows with 3 and 2 units
        // give a pack quantity of 5 in quantity mode and 2 outside it, where a row counts as one
        // piece.
        for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
            const PartModel *part = recordAt<PartModel>(tableWidget_temp, r);
            const QString units4 = tableWidget_temp->item(r, 4) ? tableWidget_temp->item(r, 4)->text() : QString();
            record->partIDs << (part ? part->partID : QString());
            record->partNums << (units ? units4 : QStringLiteral("1"));
            quantity += units ? units4.toInt() : 1;
            if (units && part)
                quantities.insert(part->partID, units4.toInt());
        }
        record->packQty = quantity;
        const QString code = open->packNo;

        // A label printed after the save is owed from before it: a kill between the two leaves
        // the pack booked, and the next run says it has none.
        const PrintSetting print = CommonConfig::instance()->getPrintSetting();
        const bool last = nothingLeftToPack();
        // With printTime 0 a label is due for this pack at once. With other values it is due only
        // when this pack ends the order, and nothing is due when automatic printing is off.
        const bool labelDue = print.autoPrint && (print.printTime == 0 || last);
        // Printed at the order's end, every pack's label is owed by its last save.
        QStringList owed{code};
        // Packs with a packID are the saved ones. The open pack has none, and its code is already
        // first in the list, so it is not entered twice.
        if (labelDue && last && print.printTime == 1)
            for (const auto &pack : qAsConst(m_PackList))
                if (!pack->packID.isEmpty())
                    owed.append(pack->packNo);
        PendingLabels pending(CommonConfig::instance()->getCurOrderNo());
        QString pendingError;
        QStringList added;
        // Failing to note the owed labels is logged but does not stop the save: the pack matters
        // more than the reminder.
        if (labelDue && !pending.add(owed, &added, &pendingError))
            qCWarning(lcPacking).noquote() << "labels of packs" << owed.join(QLatin1Char(','))
                                           << "not recorded as owed:" << pendingError;
        if (!m_dataInterface->packParts({record})) {
            // Only the entries that this attempt added are taken back, so labels already owed from
            // before remain recorded.
            if (!added.isEmpty() && !pending.remove(added, &pendingError))
                qCWarning(lcPacking).noquote() << pendingError;
            showMessageBox(this, tr("提示"), tr("保存包件信息失败:") + m_dataInterface->m_ErrorMsg);
        } else {
            {
                // The filter goes back to showing both kinds without a signal, because the reload
                // that follows fills the wait table anyway.
                const QSignalBlocker comboBlocker(combo_Type);
                combo_Type->setCurrentIndex(0);
            }
            qCDebug(lcPacking).noquote()
                << QStringLiteral("MyPacking2::btn_comPacakage() 订单 %1 完成打包 %2.").arg(CommonConfig::instance()->getCurOrderNo(), code);
            loadOrderParts(false);
            QString newId;
            // The pack number survives the reload while the record does not, so the new packID is
            // found through it.
            for (const auto &pack : qAsConst(m_PackList)) {
                if (pack->packNo != code)
                    continue;
                newId = pack->packID;
                if (pack->packType == 0 && units)
                    pack->partItems = quantities;
            }
            // At the end of the order printTime 1 prints through the button for the whole list,
            // and other values print this pack alone, since the earlier ones had their turn when
            // they were completed.
            if (nothingLeftToPack()) {
                if (print.autoPrint) {
                    if (print.printTime == 1)
                        emit btn_printLable->clicked(false);
                    else
                        printPackLabels({newId});
                }
                showToast(this, tr("成功"), tr("所有部件已经打包完毕!"));
            } else if (print.autoPrint && print.printTime == 0) {
                printPackLabels({newId});
            }
            VoicePlayer::instance()->speak(CommonConfig::instance()->getVoiceSetting().PackageOver.toStdWString());
        }
    }
    if (selectLast && tableWidget_Package->rowCount() > 0) {
        // The reload may leave the same cell current, which changes nothing by itself: the
        // last pack's parts are shown either way.
        const int last = tableWidget_Package->rowCount() - 1;
        {
            const QSignalBlocker blocker(tableWidget_Package);
            tableWidget_Package->setCurrentCell(last, 1);
        }
        showPackParts(tableWidget_Package->item(last, 1), nullptr);
    }
}

// Deletes a saved pack at the source and selects its parts again into a new one. The number, code,
// packID and part list are copied first, because the reload replaces the records they come from.
void MyPacking2::rePackAction()
{
    const int row = tableWidget_Package->currentRow();
    if (row < 0)
        return;
    TryLock lock(m_packMutex);
    if (!lock.locked())
        return;
    if (findOpenPack()) {
        showMessageBox(this, QStringLiteral("提示"), QStringLiteral("请先完成正在进行的打包操作!"));
        return;
    }
    const QString state = tableWidget_Package->item(row, 5) ? tableWidget_Package->item(row, 5)->text() : QString();
    if (state == packStateName(2) || state == packStateName(3)) {
        showMessageBox(this, tr("提示"), tr("当前包:%1，不能重新打包！").arg(state));
        return;
    }
    const PackModel *pack = recordAt<PackModel>(tableWidget_Package, row);
    if (!pack || pack->packID.isEmpty())
        return;
    m_repackSeq = pack->packSeq;
    m_repackPackNo = pack->packNo;
    const QString packId = pack->packID;
    // Each part comes back as often as the pack held it (units in quantity mode).
    QStringList ids;
    for (const auto &part : m_packParts.value(packId)) {
        if (ids.contains(part->partID))
            continue;
        // With quantity mode and the project list setting a selection takes one unit, so a part
        // with 3 units in the pack is listed three times. Otherwise one selection takes the part
        // whole and one entry is enough. A missing or zero count still gives one entry.
        const int times = quantityMode() && CommonConfig::instance()->getProjListConfig()
                              ? qMax(1, part->packItems.value(packId))
                              : 1;
        for (int i = 0; i < times; ++i)
            ids << part->partID;
    }
    qCDebug(lcPacking).noquote()
        << QStringLiteral("订单 %1 包 %2 重新打包。").arg(CommonConfig::instance()->getCurOrderNo(), pack->packNo);
    QStringList doomed{packId};
    if (!m_dataInterface->deletePacks(doomed)) {
        showMessageBox(this, tr("提示"), tr("包重置失败：%1！").arg(m_dataInterface->m_ErrorMsg));
        loadOrderParts(false);
        // The remembered number and code are dropped, or the next new pack in system type 3 would
        // open under those of a pack that still exists.
        m_repackSeq = 0;
        m_repackPackNo.clear();
        return;
    }
    loadOrderParts(false);
    // Every part of the pack is listed again, whatever the filter showed.
    combo_Type->setCurrentIndex(0);
    selectPartsForRepack(ids);
}

// Handles two cases: a saved pack is deleted at the source, while an open one, which has no
// packID, is just dropped from the page. Both then reload the order and bring the scanned counts
// in line, before the reload on a local folder and after it on a server order.
void MyPacking2::slot_packageDel_clicked()
{
    const int row = tableWidget_Package->currentRow();
    if (row < 0)
        return;
    TryLock lock(m_packMutex);
    if (!lock.locked())
        return;
    const QString state = tableWidget_Package->item(row, 5) ? tableWidget_Package->item(row, 5)->text() : QString();
    // The open pack itself may be deleted, but while it is open no other pack may be.
    if (state != packStateName(0) && findOpenPack()) {
        showMessageBox(this, QStringLiteral("提示"), QStringLiteral("请先完成正在进行的打包操作!"));
        return;
    }
    if (state == packStateName(2) || state == packStateName(3)) {
        showMessageBox(this, tr("提示"), tr("当前包:%1，不能删除！").arg(state));
        return;
    }
    const bool network = CommonConfig::instance()->getNetPackageFlag();
    const PackModel *pack = recordAt<PackModel>(tableWidget_Package, row);
    // The parts whose counters follow the source after the reload.
    QStringList touched;
    if (pack && !pack->packID.isEmpty()) {
        const QString packId = pack->packID;
        const QString packNo = pack->packNo;
        for (const auto &part : m_packParts.value(packId))
            touched << part->partID;
        QStringList doomed{packId};
        if (!m_dataInterface->deletePacks(doomed)) {
            showMessageBox(this, tr("提示"), tr("包删除失败：%1！").arg(m_dataInterface->m_ErrorMsg));
            loadOrderParts(false);
            return;
        }
        qCDebug(lcPacking).noquote() << QStringLiteral("MyPacking2::slot_packageDel_clicked() 订单 %1 包 %2 删除成功.")
                                            .arg(CommonConfig::instance()->getCurOrderNo(), packNo);
        // This runs before the reload, since the method counts on the deleted row still being in
        // the table. System type 3 keeps its numbers, and the gap is filled by the next pack
        // opened.
        if (m_systemType != 3)
            recomputePackNumbers(row);
        // For a local folder the page resets its own records: the parts lose their pack and packed
        // units, and the details with the same bar codes go back to 0 scanned.
        if (!network) {
            QSet<QString> ids;
            for (const auto &part : qAsConst(m_PartList)) {
                if (part->packID != packId)
                    continue;
                ids.insert(part->id);
                part->packID.clear();
                part->isPack = false;
                part->packedNum = 0;
            }
            for (const auto &info : qAsConst(m_partInfoList))
                if (ids.contains(info->itemId))
                    setScanned(info.data(), 0);
        }
    } else {
        QSet<QString> codes;
        for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
            if (const QTableWidgetItem *code = tableWidget_temp->item(r, 1))
                codes.insert(code->text());
            if (const PartModel *part = recordAt<PartModel>(tableWidget_temp, r))
                touched << part->partID;
        }
        if (!network) {
            for (const auto &part : qAsConst(m_PartList)) {
                if (!codes.contains(part->id))
                    continue;
                part->packID.clear();
                part->isPack = false;
                part->packedNum = 0;
            }
            for (const auto &info : qAsConst(m_partInfoList))
                if (codes.contains(info->itemId))
                    setScanned(info.data(), 0);
        }
    }
    loadOrderParts(false);
    // The reload keeps the part details; on a server order their counts follow what the
    // source now holds, so "已扫描" never counts a deleted pack.
    if (network) {
        // Built from the reloaded list, so the pointers are current. A touched part that is no
        // longer in the order gives null and is passed over.
        QHash<QString, const PartModel *> byId;
        for (const auto &part : qAsConst(m_PartList))
            byId.insert(part->partID, part.data());
        for (const QString &id : qAsConst(touched)) {
            const PartModel *part = byId.value(id);
            PartInfo *info = m_partInfoList.value(id).data();
            if (part && info)
                setScanned(info, recordedScans(part, *info));
        }
        refreshCounters();
    }
}

// Must be called while the deleted pack is still listed, as numbering restarts at the number of
// its row. Say packs 1 to 5 lose pack 2 and pack 4 is shipped: 3 becomes 2, 4 stays, and 5 becomes
// 3, the next number not in use.
void MyPacking2::recomputePackNumbers(int deletedRow)
{
    const int n = tableWidget_Package->rowCount();
    if (deletedRow >= n - 1)
        return;
    int next = deletedRow + 1;
    QSet<int> used;
    QMap<QString, int> renumber;
    for (int r = deletedRow + 1; r < n; ++r) {
        const PackModel *pack = recordAt<PackModel>(tableWidget_Package, r);
        if (!pack)
            continue;
        if (pack->packState >= 2) {
            used.insert(pack->packSeq);
            continue;
        }
        while (used.contains(next))
            ++next;
        renumber.insert(pack->packID, next);
        used.insert(next);
    }
    // Nothing to move: every later pack keeps its number.
    if (renumber.isEmpty())
        return;
    if (!m_dataInterface->updatePackSeq(renumber))
        showMessageBox(this, tr("提示"), tr("重算包号失败：%1！").arg(m_dataInterface->m_ErrorMsg));
}

// Takes the current row back out of the open pack, the reverse of slot_selected_clicked. One unit
// returns at a time for panels in quantity mode with the project list setting; otherwise the row
// returns whole. A part without details is treated as a whole row.
void MyPacking2::slot_tmpDel_clicked()
{
    const int row = tableWidget_temp->currentIndex().row();
    if (row < 0)
        return;
    TryLock lock(m_packMutex);
    if (!lock.locked())
        return;
    PartModel *part = recordAt<PartModel>(tableWidget_temp, row);
    if (!part)
        return;
    const QSignalBlocker waitBlocker(tableWidget_Panel);
    // With sorting on, writing a cell could move its row between two writes. Sorting comes back on
    // in the last line, so no return may be added in between.
    tableWidget_Panel->setSortingEnabled(false);
    PartInfo *info = m_partInfoList.value(part->partID).data();
    QTableWidgetItem *unitsCell = tableWidget_temp->item(row, 4);
    // The text is copied now because removing the row deletes the cell, and the units are still
    // needed for the wait row.
    const QString units = unitsCell ? unitsCell->text() : QString();
    const QString logLine = QStringLiteral("MyPacking2::slot_tmpDel_clicked() 订单 %1 板件%2 删除成功.")
                                .arg(info ? info->orderNo : part->orderNo, part->id);
    const QSignalBlocker tempBlocker(tableWidget_temp);

    if (info && info->kind == tr("板件") && quantityMode()) {
        if (CommonConfig::instance()->getProjListConfig()) {
            // One unit goes back to the wait table.
            const int k = units.toInt();
            QTableWidgetItem *waitFirst = waitItemOf(part);
            if (waitFirst) {
                QTableWidgetItem *waitCount = tableWidget_Panel->item(waitFirst->row(), waitQuantityColumn());
                const int m = waitCount ? waitCount->text().toInt() : 0;
                if (waitCount)
                    waitCount->setData(Qt::DisplayRole, uint(m + 1));
            }
            if (k > 1)
                unitsCell->setText(QString::number(k - 1));
            else
                tableWidget_temp->removeRow(row);
            part->packedNum -= 1;
            setScanned(info, info->scannedCount - 1);
            // The last unit had removed the wait row, so a new one is made. Its quantity is worked
            // out after the scanned count went down: with a count of 5 and 5 scanned, 4 remain
            // scanned and the row shows 1.
            if (!waitFirst) {
                appendWaitRow(part, QString::number(info->count.toInt() - info->scannedCount));
                qCDebug(lcPacking).noquote() << logLine;
            }
        } else {
            part->packedNum = 0;
            setScanned(info, 0);
            tableWidget_temp->removeRow(row);
            appendWaitRow(part, info->count);
            qCDebug(lcPacking).noquote() << logLine;
        }
    } else {
        appendWaitRow(part, units);
        if (info)
            setScanned(info, 0);
        part->packedNum = 0;
        qCDebug(lcPacking).noquote() << logLine;
        tableWidget_temp->removeRow(row);
    }
    refreshCounters();
    tableWidget_Panel->setSortingEnabled(true);
}

// Confirms the finished order with the service in system type 3, then offers to send the packing
// data on. Each step needs the one before it to succeed, so declining or failing the confirmation
// also skips the report.
void MyPacking2::on_btn_confirmPack_clicked()
{
    // The filter is reset first, or an empty wait table could merely mean that the chosen kind is
    // done while parts of the other kind still wait.
    combo_Type->setCurrentIndex(0);
    const qlonglong total = label_count->text().toLongLong();
    const qlonglong scanned = label_scandedtxt->text().toLongLong();
    if (tableWidget_Panel->rowCount() > 0) {
        showMessageBox(this, tr("警告"), tr("当前订单未完成全部部件的包装，无法进行该操作！"));
        return;
    }
    // An order without parts, or one whose scanned units differ from the total, ends here without
    // a message. A label that holds no number reads as 0.
    if (total == 0 || scanned != total)
        return;
    if (CommonConfig::instance()->getSystemConfig() == 3 && !g_currentOrderId.isEmpty()) {
        if (showMessageBox(this, QStringLiteral("询问"), QStringLiteral("完成打包后无法再进行重新打包或删除包操作，请确认?"), 0,
                           0, true)
            != VelmorMessageBox::OkCode)
            return;
        // Confirming again confirms once: a cancelled confirm is settled by the next 完成.
        const QString failure = CancelableProgress::write(
            tr("更新订单完成包装状态……"),
            [&] { return dbg::KeltraServiceManager::updateFactoryOrderPackConfirm(g_currentOrderId); },
            [&] { return dbg::KeltraServiceManager::getErrorMsg(); });
        if (!failure.isEmpty()) {
            const QString text = tr("更新订单完成包装状态失败：%1").arg(failure);
            showMessageBox(this, tr("错误"), text);
            qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
            return;
        }
        showToast(this, tr("成功"), tr("同步订单完成包件状态成功。"));
        loadOrderParts(false);
    }
    if (!CommonConfig::instance()->getFunctionnalConfig().IsReturnReportAssist)
        return;
    if (showMessageBox(this, tr("提示"), tr("是否回传数据到Lunder?"), 0, 0, true) != VelmorMessageBox::OkCode)
        return;

    const bool units = quantityMode();
    QList<dbg::ReportingPackInfo> report;
    for (const auto &pack : qAsConst(m_PackList)) {
        dbg::ReportingPackInfo info;
        info.bizCode = pack->packNo;
        info.num = pack->packQty;
        info.operationTime = pack->packDate;
        info.operationType = pack->packType != 0 ? tr("五金") : tr("板件");
        info.operationUserName = pack->packUserCode;
        double area = 0;
        for (const auto &part : m_packParts.value(pack->packID)) {
            // What this pack holds of the part: its units here, not the part's whole count.
            const int held = units && part->packItems.contains(pack->packID) ? part->packItems.value(pack->packID)
                                                                             : int(part->num);
            dbg::ReportingPackDetail detail;
            detail.partNumber = part->id;
            detail.num = held;
            // Sizes and area are filled in for panel packs; a hardware pack reports an area of 0.
            if (pack->packType == 0) {
                detail.length = part->partLength;
                detail.width = part->partWidth;
                detail.thickness = part->thickness;
                // Both sides are divided by 1000 before multiplying: a 2000 by 500 panel held 3
                // times adds 2.0 * 0.5 * 3 = 3.0.
                area += part->partLength / 1000.0 * (part->partWidth / 1000.0) * held;
            }
            info.packDetailList.append(detail);
        }
        info.area = area;
        report.append(info);
    }
    // The report names each pack by its number: sent again after a cancel, it says the same.
    const QString failure = CancelableProgress::write(
        tr("包装数据回传Lunder……"),
        [&] { return dbg::BraskoServicesManeger::saveTorvikPackingSync(CommonConfig::instance()->getCurOrderNo(), report); },
        [&] { return dbg::BraskoServicesManeger::getErrorMsg(); });
    // An empty text means success, as with the confirmation above. A failed report leaves the
    // packs and the confirmation as they are.
    if (failure.isEmpty()) {
        showToast(this, tr("成功"), tr("包装数据回传Lunder成功。"));
    } else {
        const QString text = tr("包装数据回传Lunder失败：%1\n").arg(failure);
        showMessageBox(this, tr("错误"), text);
        qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
    }
}

