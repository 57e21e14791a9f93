// The scan road of the sorting page and its local sort record: counting a panel,
// showing it, the prompt, the record and its journal, and the continue of a recorded task.
#include "MySorting.h"

#include "QtPanel2DDrawWidget.h"
#include "RecordJournal.h"
#include "SlicedLoad.h"
#include "SortTableCtrl.h"
#include "SortingLog_p.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"

#include "Cabinet.h"
#include "OrderImport.h"
#include "config/CommonConfig.h"
#include "ExcelListFiles_p.h"

#include <xlsxdocument.h>

#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/SafePath.h"
#include "common/LogText.h"
#include "common/PlainText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QSet>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

using PRODENTITY::CCabinet;

namespace {

// The 400 px style serves one- and two-digit stack numbers and the 270 px one numbers from 100 on.
// showPanel applies either only when the task has 100 stacks or more.
const char *const StackLabelStyle400 = "font-size: 400px; font:PingFangSC-Medium; color: rgb(255, 0, 0);";
const char *const StackLabelStyle270 = "font-size: 270px; font:PingFangSC-Medium; color: rgb(255, 0, 0);";

QString recordFileOf(const QString &taskPath)
{
    return taskPath + QStringLiteral("/sortRecord.json");
}

// A journal line refused, named by its file and line.
QString journalRefusal(const QString &journal, int index, const QString &why)
{
    // index counts from zero and the message from one, so the first line of the journal is passed
    // as 0 and shown as 1. Callers that hold a one-based line number subtract one first.
    return QCoreApplication::translate("MySorting", "%1本地分拣记录文件加载失败!").arg(journal) + QLatin1Char(' ')
           + QCoreApplication::translate("MySorting", "第%1行：").arg(index + 1) + why;
}

// A panel of the record file refused, named by its place in the file.
QString recordRefusal(const QString &record, int order, int stack, int panel, const QString &why)
{
    // The three places stay zero-based, as in the record's arrays: the fourth panel in the second
    // stack of the first order is named orderinfo[0].stackInfo[1].sortedPanelIDs[3].
    return QCoreApplication::translate("MySorting", "%1本地分拣记录文件加载失败!").arg(record) + QLatin1Char(' ')
           + QStringLiteral("orderinfo[%1].stackInfo[%2].sortedPanelIDs[%3]：").arg(order).arg(stack).arg(panel) + why;
}

} // namespace

// Looks the typed or scanned text up in m_scanIndex, picks one order's entry and passes it to that
// order's table through scanIntoOrder. Nothing is counted here; the counting is done in
// selectBoardChanged. The text must equal the panel ID exactly, as it is neither trimmed nor
// changed in case.
void MySorting::scanEnterEdit_clicked()
{
    // Keeps the edit's own signals quiet until the method returns, so the clear() at the end does
    // not report a text change.
    const QSignalBlocker blocker(scanEnter);
    const QString text = scanEnter->text();
    if (text.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("请输入条码"));
        return;
    }
    // The mutex is not recursive, so a scan arriving while an earlier one is still held up, for
    // instance by an open box, is dropped after 100 ms with its text left in the edit. From here
    // on every path has to reach the unlock() at the end; an early return would block all later
    // scans.
    if (!m_scanLock.tryLock(100))
        return;
    const auto hits = m_scanIndex.constFind(text);
    if (hits != m_scanIndex.constEnd()) {
        // One scan sorts one panel: that of the first order still waiting for the ID. The
        // other orders' panels of the ID wait for their own scans; with none waiting, the
        // first order's table refuses the repeated scan.
        const ScanHit *target = &hits->first();
        // The hits stand in order sequence. If orders 0 and 2 both hold the ID and order 0 has no
        // piece waiting, the loop passes over it and stops at order 2.
        for (const ScanHit &hit : *hits) {
            // value() gives null for an index outside the list, and the QPointer is null once its
            // table has been deleted, hence the test before use.
            const SortTableCtrl *table = m_orderTables.value(hit.order);
            if (table && table->isWaiting(text)) {
                target = &hit;
                break;
            }
        }
        const ScanHit hit = *target; // a copy: a box inside the acceptance may change the index
        scanIntoOrder(hit.order, hit.panel->ID, hit.panel->stackNo.toInt());
    } else {
        const QString message = tr("板件不属于当前分拣任务，请稍后扫描!");
        showToast(this, tr("错误"), message);
        // The sound file goes before speech: with both switched on, only playSound(false) runs.
        // The same call with true marks an accepted scan in prompt().
        const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
        if (voice.IsOpenMp3)
            VoicePlayer::instance()->playSound(false);
        else if (voice.IsOpen)
            VoicePlayer::instance()->speak(message.toStdWString());
    }
    // Done for an unknown ID as well as for an accepted one, so the next code from the scanner
    // lands in an empty, focused edit instead of being appended to the last.
    scanEnter->clear();
    scanEnter->setFocus();
    m_scanLock.unlock();
}

// Shared by live scans and by the replay in on_btn_continueSort_clicked. An order index with no
// table does nothing.
void MySorting::scanIntoOrder(int order, const QString &id, int stackNo)
{
    if (SortTableCtrl *table = m_orderTables.value(order))
        table->on_selectBoardByScan(id, stackNo, true);
}

// Finds the entry that a table selected; with isSelect it also records and counts it, and either
// way the panel is shown. The record is written before any counter of the page moves, so a failed
// write only needs the table's own count undone.
void MySorting::selectBoardChanged(QString id, int stackNo, bool isSelect, bool isScan)
{
    // Stack numbers start at 1 and give the place in m_stacks: stack 1 is at(0). Zero and numbers
    // past the end are ignored.
    if (stackNo < 1 || stackNo > m_stacks.size())
        return;
    const QSharedPointer<SortStackInfo> stack = m_stacks.at(stackNo - 1);
    SortPanelPtr panel;
    // A counted sort names its own entry: another entry of the same ID (a second cabinet
    // of the order on this stack) must not take its count or its record line.
    if (const auto *table = qobject_cast<SortTableCtrl *>(sender()); table && isSelect) {
        // The table's last entry is used only if ID and stack number match this call and the stack
        // really holds it. Otherwise the search below decides.
        const SortPanelPtr sorted = table->lastSorted();
        if (sorted && sorted->ID == id && sorted->stackNo.toInt() == stackNo && stack->panels.contains(sorted))
            panel = sorted;
    }
    // Runs only while no entry is known, as with a plain selection or a call that no table sent.
    // It takes the first entry with the ID on the stack.
    for (int i = 0; !panel && i < stack->panels.size(); ++i) {
        if (stack->panels.at(i)->ID == id)
            panel = stack->panels.at(i);
    }
    if (!panel)
        return;
    if (isSelect) {
        QSharedPointer<SortOrderInfo> order;
        for (const auto &o : m_orders) {
            if (o->orderNo == panel->orderNo) {
                order = o;
                break;
            }
        }
        if (order) {
            // Replayed counts come out of the record, so writing them to the journal again would
            // only repeat it.
            if (!m_replaying) {
                auto *table = qobject_cast<SortTableCtrl *>(sender());
                // The folder on disk is created by the first counted panel, not when the task is
                // built. A failure has already been shown by createPanelSortRecordToFile, so only
                // the table's count is undone here and no second box appears.
                if (m_taskPath.isEmpty() && !createPanelSortRecordToFile(panel)) {
                    if (table)
                        table->undoLastSort();
                    return;
                }
                if (!updatePanelSortRecord(recordFileOf(m_taskPath), panel)) {
                    // Not recorded means not sorted: the table takes its count back.
                    if (table)
                        table->undoLastSort();
                    showMessageBox(this, tr("提示"), tr("本地分拣记录失败：") + m_errorText);
                    return;
                }
            }
            // With the project list on, a scan counts one piece; otherwise it counts the whole
            // entry. An entry with num 3 thus takes three scans of 1 or one scan of 3. The replay
            // in on_btn_continueSort_clicked relies on the same rule.
            const int step = CommonConfig::instance()->getProjListConfig() ? 1 : panel->num;
            m_sortedCount += step;
            order->sortedNum += step;
            stack->sortedNum += step;
            updateSortCounters();
            updateStackRow(stackNo, panel->orderNo, stack->name, stack->sortedNum, stack->num);
            if (!m_replaying && isScan)
                prompt(panel, stackNo);
            // Pieces still to sort, for the list of unsorted panels: num 3 with sortedNum 1 leaves
            // 2. The key is the ID alone, so entries sharing an ID share this number.
            m_panelRemaining.insert(id, panel->num - panel->sortedNum);
            qCInfo(lcSorting).noquote()
                << tr("%1 订单 堆垛号 %2 板件 %3 分拣成功!").arg(panel->orderNo).arg(stackNo).arg(id);
        }
    }
    // Reached for a plain selection too, so clicking a panel shows its details without counting
    // it.
    showPanel(panel, stackNo);
    if (m_totalCount == m_sortedCount) {
        const QString done = tr("%1 订单板件总数 %2 分拣完成!").arg(panel->orderNo).arg(m_totalCount);
        showToast(this, tr("成功"), done);
        qCInfo(lcSorting).noquote() << done;
    }
}

void MySorting::showPanel(const SortPanelPtr &panel, int stackNo)
{
    const std::pair<QLabel *, QString> details[] = {
        {lbl_orderNum, panel->orderNo},   {lbl_orderName, panel->orderName}, {lbl_boardName, panel->name},
        {lbl_material, panel->material}, {lbl_boardSize, panel->size},       {lbl_cabName, panel->cabinetName},
        {lbl_roomName, panel->roomName},
    };
    for (const auto &d : details) {
        // The values come from imported orders. Plain text makes a name containing markup appear
        // as written instead of being rendered.
        d.first->setTextFormat(Qt::PlainText);
        d.first->setText(d.second);
        d.first->setToolTip(velmor::plainToolTip(d.second));
    }
    // setGraphicsEffect hands the effect to the label, which deletes the one it had, so a new
    // shadow for each panel does not pile up.
    auto *shadow = new QGraphicsDropShadowEffect(m_stackNoLabel);
    shadow->setOffset(4, 8);
    shadow->setColor(QColor(0, 0, 0, 61));
    shadow->setBlurRadius(8);
    m_stackNoLabel->setGraphicsEffect(shadow);
    // Both sizes are set each time because a scan may go from stack 120 back to stack 7. In a task
    // with fewer than 100 stacks the label keeps the style it already has.
    if (m_stacks.size() >= 100)
        m_stackNoLabel->setStyleSheet(QLatin1String(stackNo >= 100 ? StackLabelStyle270 : StackLabelStyle400));
    m_stackNoLabel->setAlignment(Qt::AlignCenter); // whatever a pass over all labels set
    m_stackNoLabel->setText(QString::number(stackNo));
    // The drawing may reorder a panel's lists: it gets a copy, so the imported panels (which
    // the task's files are written from) stay as read, and 20,000 copies are not made up front.
    const QSharedPointer<PRODENTITY::CPanel> source = m_panelShapes.value(panel->ID);
    // An ID without an imported shape gives a null pointer here, and the view is then passed null
    // rather than the previous panel.
    const auto shown = source ? QSharedPointer<PRODENTITY::CPanel>::create(*source) : source;
    // The view receives a raw pointer, so m_shownPanel has to own the copy for as long as it is
    // shown. The old copy is released only after the view has been given the new one; keep these
    // two lines in this order.
    panelView->setPanel(shown.data(), true, true, true);
    m_shownPanel = shown;
}

void MySorting::prompt(const SortPanelPtr &panel, int stackNo)
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    // A sound file replaces speech altogether, so the settings for what to speak matter only when
    // it is off.
    if (voice.IsOpenMp3) {
        VoicePlayer::instance()->playSound(true);
        return;
    }
    // Speech after a sort needs both switches, whereas the message for an unknown ID in
    // scanEnterEdit_clicked asks for IsOpen alone.
    if (!voice.IsOpen || !voice.IsOpenSortVoice)
        return;
    const BoardSortConfig sort = CommonConfig::instance()->getBoardSortSetting();
    QString subject;
    // The first option that applies wins: name, then craft, then produce number. An empty craft or
    // produce number lets the next option have its turn, but a chosen name that is empty ends the
    // choice, and then only the stack number is spoken.
    if (sort.IsSortedPlayName)
        subject = panel->name;
    else if (sort.IsSortedPlayCraft && !m_panelCrafts.value(panel->ID).isEmpty())
        subject = m_panelCrafts.value(panel->ID);
    else if (sort.IsSortedPlayProdCraft && !m_panelProduceNos.value(panel->ID).isEmpty())
        subject = m_panelProduceNos.value(panel->ID);
    const QString text = subject.isEmpty() ? tr("堆垛号%1").arg(stackNo) : tr("%1 堆垛号%2").arg(subject).arg(stackNo);
    VoicePlayer::instance()->speak(text.toStdWString());
}

// Builds the task's folder in three steps: the source files under srcFiles, then sortRecord.json,
// and last the members that point to them. Since m_taskPath is set only at the end, a failure
// leaves it empty and the next counted panel tries again from the start.
bool MySorting::createPanelSortRecordToFile(const SortPanelPtr &panel)
{
    const QString root = velmor::baseSubFolder(QStringLiteral("temp/localSort"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // An order number that yields no usable path name is replaced by an underscore, so the folder
    // name still has an order part.
    QString orderPart = velmor::orderPathName(panel->orderNo);
    if (orderPart.isEmpty())
        orderPart = QStringLiteral("_");
    const QString name = stamp + QLatin1Char('_') + orderPart;
    // A second record in the same second gets its own folder rather than sharing the first's.
    QString folder = velmor::joinInside(root, name);
    // Tries name, name-2, name-3 and so on until one is free. An empty result from joinInside ends
    // the loop and is refused below, before mkpath could run on a path without its folder.
    for (int n = 2; !folder.isEmpty() && QFileInfo::exists(folder); ++n)
        folder = velmor::joinInside(root, name + QLatin1Char('-') + QString::number(n));
    const QString srcFiles = folder + QStringLiteral("/srcFiles");
    if (folder.isEmpty() || !QDir().mkpath(srcFiles)) {
        m_errorText = tr("创建本地分拣记录文件失败!");
        failBox(tr("错误"));
        return false;
    }
    // Removes the whole folder, which holds only what this call put there because its name was
    // free. It returns false so that a caller can end with return fail(...).
    auto fail = [&](const QString &reason) {
        m_errorText = tr("创建本地分拣记录文件失败!") + QLatin1Char('\n') + reason;
        QDir(folder).removeRecursively();
        failBox(tr("错误"));
        return false;
    };
    // Under condition 3 the imported cabinets are written out, one XML file per order number.
    // Under the other conditions the source files themselves are copied.
    if (m_sortCmd == 3) {
        QMap<QString, SortCabinetList> byOrder;
        for (const QSharedPointer<CCabinet> &cabinet : m_importedCabinets)
            byOrder[cabinet->get_OrderNo()].append(cabinet);
        for (auto it = byOrder.cbegin(); it != byOrder.cend(); ++it) {
            QString fileName = velmor::orderPathName(it.key());
            if (fileName.isEmpty())
                fileName = QStringLiteral("_");
            const QString target = velmor::joinInside(srcFiles, fileName + QStringLiteral(".xml"));
            if (target.isEmpty() || !saveCabinetsToXml(target, it.value()))
                return fail(target.isEmpty() ? it.key() : target);
        }
    } else {
        for (int i = 0; i < m_sourceFiles.size(); ++i) {
            const QString source = m_sourceFiles.at(i);
            // The index in front keeps files of the same name from different folders apart: the
            // first becomes 000_name, the thirteenth 012_name. It also keeps their sequence,
            // because a continue lists the folder sorted by name.
            const QString target = srcFiles + QLatin1Char('/') + QString::number(i).rightJustified(3, QLatin1Char('0'))
                                   + QLatin1Char('_') + QFileInfo(source).fileName();
            QString reason;
            if (!velmor::copyFileAtomically(source, target, &reason))
                return fail(source + QStringLiteral(": ") + reason);
        }
    }
    SortRecord record;
    record.sortCmd = m_sortCmd;
    // The four flags are stored so that loadSortRecord can refuse to continue under different
    // settings.
    record.hasFlags = true;
    record.isOutsourceSort = m_sortConfig.IsOutsourceSort;
    record.isOutsourceWithParent = m_sortConfig.IsOutsourceWithParent;
    record.isShowChildPanel = m_sortConfig.IsShowChildPanel;
    record.isShowParentPanel = m_sortConfig.IsShowParentPanel;
    for (const QSharedPointer<SortStackInfo> &stack : m_stacks) {
        // Every panel starts at 0, including the one whose scan led here. That scan is entered
        // right afterwards by updatePanelSortRecord.
        QList<SortRecordPanel> panels;
        panels.reserve(stack->panels.size());
        for (const SortPanelPtr &p : stack->panels)
            panels.append(SortRecordPanel{p->ID, p->num, 0});
        record.addStack(stack->orderNo, stack->stackNo, panels);
    }
    QString reason;
    // The record comes after the source files, so a folder left half-made by a kill during copying
    // has no record, and loadSortRecord refuses it.
    if (!velmor::writeFileAtomically(recordFileOf(folder), record.toJson(), &reason))
        return fail(reason);
    m_taskPath = folder;
    m_record = record;
    m_journal = QSharedPointer<RecordJournal>::create(RecordJournal::journalPathOf(recordFileOf(folder)));
    m_journal->clear();
    qCInfo(lcSorting).noquote() << tr("创建本地分拣任务单成功。") << "MySorting::createPanelSortRecordToFile";
    return true;
}

// Appends the entry's present count to the journal, then updates the record in memory and leaves
// the whole file to flushSortRecord. On false neither the record nor the timer has been touched,
// and the caller must undo the table's count.
bool MySorting::updatePanelSortRecord(const QString &path, const SortPanelPtr &panel)
{
    if (!m_journal)
        m_journal = QSharedPointer<RecordJournal>::create(RecordJournal::journalPathOf(path));
    const int stackNo = panel->stackNo.toInt();
    // The journal line is on disk before the panel counts; the record follows when idle.
    if (!m_journal->append(SortRecord::updateEntry(panel->orderNo, stackNo, panel->ID, panel->num, panel->sortedNum))) {
        m_errorText = tr("本地分拣记录文件打开失败!") + QLatin1Char(' ') + m_journal->errorString();
        qCWarning(lcSorting).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
        return false;
    }
    m_record.update(panel->orderNo, stackNo, panel->ID, panel->num, panel->sortedNum);
    // Starting a running timer restarts it, so during steady scanning the whole-file write waits
    // until a full interval has passed without a scan.
    m_idleFlush.start();
    qCInfo(lcSorting).noquote() << tr("板件ID：%1 分拣记录文件写入成功!").arg(velmor::forLog(panel->ID));
    return true;
}

// Writes the whole record and then empties the journal. The sequence matters: with the journal
// emptied first, a kill between the two steps would lose the scans it carried.
void MySorting::flushSortRecord()
{
    m_idleFlush.stop();
    if (m_taskPath.isEmpty() || !m_journal || m_journal->isEmpty())
        return;
    QString reason;
    if (!velmor::writeFileAtomically(recordFileOf(m_taskPath), m_record.toJson(), &reason)) {
        // The journal keeps the scans; the next idle moment tries again.
        qCWarning(lcSorting).noquote() << tr("本地分拣记录写入失败：") << reason;
        return;
    }
    m_journal->clear();
}

// Reads the record, applies the journal to it and checks it against the present condition and
// settings. On success m_record holds the merged state, items the flat list for the replay, and
// the m_loaded members keep what recordFitsTask still has to check. m_record is assigned only at
// the end, so a refusal leaves it alone.
bool MySorting::loadSortRecord(const QString &path, QList<SortRecordItem> &items)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorText = tr("%1本地分拣记录文件加载失败!").arg(path);
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.trimmed().isEmpty()) {
        m_errorText = tr("%1本地分拣记录文件加载失败!").arg(path) + QLatin1Char(' ') + tr("文件为空");
        return false;
    }
    SortRecord record;
    QString error;
    if (!SortRecord::fromJson(data, &record, &error)) {
        m_errorText = tr("%1本地分拣记录文件加载失败!").arg(path) + QLatin1Char(' ') + error;
        return false;
    }
    // Copied before the journal is applied, so recordFitsTask can check the file's panels and the
    // journal's lines separately and name the exact place of a misfit.
    const SortRecord fromFile = record;
    // The scans confirmed after the record was last written whole. A whole line that is no
    // such scan is damage, refused like the record's own; whether it fits the task is known
    // only once the task is built.
    m_loadedJournal.clear();
    const QString journal = RecordJournal::journalPathOf(path);
    RecordJournal::Damage damage;
    bool torn = false;
    const QList<QJsonObject> entries = RecordJournal::readEntries(journal, &torn, &damage);
    if (damage.line > 0) {
        m_errorText = journalRefusal(journal, damage.line - 1, damage.why);
        return false;
    }
    // An incomplete last line does not refuse the task, unlike a damaged whole line. It is left
    // out here, and the flag is kept so that the continue can tell the sorter.
    if (torn)
        qCWarning(lcSorting).noquote() << journal << "ends in a line cut by a kill; it is left out";
    for (int i = 0; i < entries.size(); ++i) {
        if (!record.applyEntry(entries.at(i), &error)) {
            m_errorText = journalRefusal(journal, i, error);
            return false;
        }
    }
    // The task is rebuilt under the page's present condition, and the recorded stack numbers have
    // meaning only under the one they were made with. A condition without a name is shown by its
    // number.
    if (record.sortCmd != m_sortCmd) {
        m_errorText = tr("分拣记录文件分拣条件为%1，请切换分拣条件后重新点击继续分拣。")
                          .arg(m_sortCmdNames.value(record.sortCmd, QString::number(record.sortCmd)));
        return false;
    }
    m_sortConfig = CommonConfig::instance()->getBoardSortSetting();
    // A record without flags passes without this comparison. With flags, all four must equal the
    // current settings.
    if (record.hasFlags
        && (record.isOutsourceSort != m_sortConfig.IsOutsourceSort
            || record.isOutsourceWithParent != m_sortConfig.IsOutsourceWithParent
            || record.isShowChildPanel != m_sortConfig.IsShowChildPanel
            || record.isShowParentPanel != m_sortConfig.IsShowParentPanel)) {
        auto text = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        m_errorText = tr("当前分拣任务单外购属性为%1，%2，%3，%4，请更改配置到一致后再使用继续分拣。")
                          .arg(text(record.isOutsourceSort), text(record.isOutsourceWithParent),
                               text(record.isShowChildPanel), text(record.isShowParentPanel));
        return false;
    }
    // Panels with a count of zero are listed too; the continue needs them to find each order's
    // first stack, though they cause no replay.
    for (const SortRecordOrder &order : record.orders)
        for (const SortRecordStack &stack : order.stacks)
            for (const SortRecordPanel &panel : stack.panels)
                items.append(SortRecordItem{order.orderNo, panel.id, stack.stackNo, panel.num, panel.sortedNum});
    m_record = record;
    m_loadedRecordPath = path;
    m_loadedRecordFile = fromFile;
    m_loadedJournalPath = journal;
    m_loadedJournal = entries;
    m_loadedJournalTorn = torn;
    return true;
}

// Compares the loaded file and journal with the task just built, before any count is replayed. It
// changes no task data, so the caller can drop the task as a whole on false.
bool MySorting::recordFitsTask()
{
    // Taken out of the members, so both are empty afterwards whatever the result, and a second
    // call would have nothing to check.
    const SortRecord file = std::exchange(m_loadedRecordFile, {});
    const QList<QJsonObject> lines = std::exchange(m_loadedJournal, {});
    // Two cabinets of an order may put one ID on a stack twice: any of its entries will do.
    QHash<QPair<int, QString>, QList<int>> counts;
    for (int s = 0; s < m_stacks.size(); ++s) {
        // Keyed by stack number, counted from 1, and ID. If a stack holds an ID twice with num 2
        // and num 1, the list is 2, 1: a recorded num of 1 fits, while 3 is refused with a message
        // naming the first, 2.
        for (const SortPanelPtr &entry : m_stacks.at(s)->panels)
            counts[qMakePair(s + 1, entry->ID)].append(entry->num);
    }
    // One rule for the file's panels and the journal's lines. With its count the task's, the
    // sortedNum (at most its num) cannot pass the panel's last piece.
    const auto misfit = [&](const QString &orderNo, int stackNo, const QString &id, int num) {
        QList<int> found;
        // A stack that exists but belongs to another order leaves the list empty, so it is refused
        // in the same way as a missing panel.
        if (stackNo >= 1 && stackNo <= m_stacks.size() && m_stacks.at(stackNo - 1)->orderNo == orderNo)
            found = counts.value(qMakePair(stackNo, id));
        if (found.isEmpty())
            return tr("订单%1的堆垛%2中没有板件%3").arg(orderNo, QString::number(stackNo), id);
        if (!found.contains(num))
            return tr("板件%1的 num（%2）与任务中的数量（%3）不符")
                .arg(id, QString::number(num), QString::number(found.first()));
        return QString();
    };
    for (int o = 0; o < file.orders.size(); ++o) {
        const SortRecordOrder &order = file.orders.at(o);
        for (int s = 0; s < order.stacks.size(); ++s) {
            const SortRecordStack &stack = order.stacks.at(s);
            for (int p = 0; p < stack.panels.size(); ++p) {
                const SortRecordPanel &panel = stack.panels.at(p);
                const QString wrong = misfit(order.orderNo, stack.stackNo, panel.id, panel.num);
                if (!wrong.isEmpty()) {
                    m_errorText = recordRefusal(m_loadedRecordPath, o, s, p, wrong);
                    return false;
                }
            }
        }
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject &line = lines.at(i);
        // A missing field would read as an empty text or 0, and stack 0 fits no task.
        const QString wrong = misfit(line.value(QStringLiteral("orderNo")).toString(),
                                     line.value(QStringLiteral("stackNo")).toInt(),
                                     line.value(QStringLiteral("ID")).toString(), line.value(QStringLiteral("num")).toInt());
        if (!wrong.isEmpty()) {
            m_errorText = journalRefusal(m_loadedJournalPath, i, wrong);
            return false;
        }
    }
    return true;
}

// Without source files this succeeds with nothing built. recordFitsTask then refuses a record that
// names panels, as no stack holds them.
bool MySorting::importSortFiles(const QStringList &orderNos, const QStringList &files)
{
    if (files.isEmpty())
        return true;
    // The orders in the sequence of their first build, so every stack keeps its number.
    return importCabinets(files, true, orderNos);
}

// Continues a recorded task: reads the record, rebuilds the task from the copied source files,
// checks that the two fit and replays the recorded counts through the tables. Because the replay
// takes the same road as live scans, tables, stacks and counters come out as if the panels had
// been scanned again.
void MySorting::on_btn_continueSort_clicked()
{
    if (!m_orders.isEmpty() || m_totalCount != 0) {
        m_errorText = tr("请先切换任务再继续分拣。");
        showToast(this, tr("警告"), m_errorText);
        qCWarning(lcSorting).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
        return;
    }
    // The button sends no clicks until this method ends, so a second continue cannot start while
    // the dialog is open or the load yields.
    const QSignalBlocker blocker(btn_continueSort);
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("选择本地打包文件夹"), velmor::baseSubFolder(QStringLiteral("temp/localSort")) + QLatin1Char('/'),
        QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Must come before loadSortRecord, which compares the record with the page's sort condition.
    if (!readSortCondition())
        return;
    QList<SortRecordItem> items;
    if (!loadSortRecord(recordFileOf(folder), items)) {
        failBox(tr("错误"));
        m_record = SortRecord();
        return;
    }
    m_taskPath = folder;
    QStringList files;
    const QDir src(folder + QStringLiteral("/srcFiles/"));
    // Sorted by name, so the numbered prefixes given when the files were copied bring back their
    // import sequence.
    for (const QString &name :
         src.entryList({QStringLiteral("*.xml"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx"),
                        QStringLiteral("*.pnx"), QStringLiteral("*.csv")},
                       QDir::Files | QDir::Hidden, QDir::Name))
        files.append(folder + QStringLiteral("/srcFiles/") + name);
    // Orders in the sequence of their first build: by the stack number of their first item.
    QStringList sequence;
    // The first item of an order decides its place: with order A first at stack 3 and order B
    // first at stack 1, the sequence is B, A, even if the record lists A first.
    QHash<QString, int> firstStack;
    for (const SortRecordItem &item : items) {
        if (!firstStack.contains(item.orderNo)) {
            firstStack.insert(item.orderNo, item.stackNo);
            sequence.append(item.orderNo);
        }
    }
    std::stable_sort(sequence.begin(), sequence.end(),
                     [&](const QString &a, const QString &b) { return firstStack.value(a) < firstStack.value(b); });
    // The import and the replay of the record in slices; scans wait for the whole task.
    const SlicedLoad load;
    // Set aside during the import and put back afterwards, so the replay does not depend on what
    // the import does to m_record.
    const SortRecord loaded = m_record;
    if (!importSortFiles(sequence, files)) {
        m_taskPath.clear();
        m_record = SortRecord();
        return;
    }
    if (!recordFitsTask()) {
        // Refused as a whole and nothing written: the folder stays as it was for a second look.
        failBox(tr("错误"));
        m_taskPath.clear();
        m_journal.reset();
        clearSortTask();
        setupStackTable();
        return;
    }
    m_taskPath = folder;
    m_record = loaded;
    m_journal = QSharedPointer<RecordJournal>::create(RecordJournal::journalPathOf(recordFileOf(folder)));
    // While this is set, selectBoardChanged counts and shows panels but writes no journal line and
    // gives no voice prompt.
    m_replaying = true;
    const bool projectList = CommonConfig::instance()->getProjListConfig();
    QHash<QString, int> orderIndex;
    for (int i = 0; i < m_orders.size(); ++i)
        orderIndex.insert(m_orders.at(i)->orderNo, i);
    for (const SortRecordItem &item : items) {
        // Each recorded count goes back to its own order's table only.
        const int order = orderIndex.value(item.orderNo, -1);
        // Mirrors the step in selectBoardChanged. For a sortedNum of 3 the project list needs
        // three replays of one piece; without it a single replay counts the entry's full num. An
        // order that the task does not hold gets none.
        const int times = order < 0 ? 0 : projectList ? item.sortedNum : (item.sortedNum != 0 ? 1 : 0);
        for (int i = 0; i < times; ++i)
            scanIntoOrder(order, item.ID, item.stackNo);
        velmor::yieldPoint();
    }
    m_replaying = false;
    updateSortCounters();
    // The journal's scans now stand in the record itself.
    if (!m_journal->isEmpty()) {
        // A failed write is not reported here. The journal then keeps its lines, and
        // flushSortRecord can merge them later.
        QString reason;
        if (velmor::writeFileAtomically(recordFileOf(folder), m_record.toJson(), &reason))
            m_journal->clear();
    }
    // A scan whose line a kill cut was never counted; the sorter hears that it is gone.
    if (std::exchange(m_loadedJournalTorn, false))
        showToast(this, tr("警告"),
                  tr("任务%1的分拣记录最后一行写入时被中断，未完整的扫描已略去。").arg(QDir(folder).dirName()));
}

// Collects the IDs with pieces left from the task's entries, then walks the imported cabinets to
// write a row for each panel with such an ID, since the order, customer and size details come from
// there. The sheet is filled before the target is asked for, so cancelling that dialog leaves no
// file.
void MySorting::btn_outputNoSort_clicked()
{
    if (m_totalCount <= 0) {
        m_errorText = tr("板件列表为空！");
        failBox(tr("错误"));
        return;
    }
    QStringList unsorted;
    QSet<QString> seen;
    if (m_totalCount != m_sortedCount) {
        for (const auto &order : m_orders) {
            for (const SortPanelPtr &entry : order->panels) {
                // An ID held by several entries is taken once, as soon as one of them has pieces
                // left.
                if (entry->sortedNum < entry->num && !seen.contains(entry->ID)) {
                    seen.insert(entry->ID);
                    unsorted.append(entry->ID);
                }
            }
        }
    }
    if (unsorted.isEmpty()) {
        m_errorText = tr("板件已经全部分拣完！");
        failBox(tr("错误"));
        return;
    }
    const QString templateFile = excellist::templatePath(tr("未分拣板件清单.xlsx"));
    if (!QFileInfo(templateFile).isFile()) {
        m_errorText = tr("资源文件丢失未分拣板件清单.xlsx！");
        failBox(tr("错误"));
        return;
    }
    QXlsx::Document xlsx(templateFile);
    excellist::ListSheet cells(xlsx);
    const QXlsx::Format format = excellist::dataFormat();
    // Writing starts at the third row and leaves the two above to the template. The running number
    // is row - 2, so the first panel is number 1.
    int row = 3;
    // Six significant digits without trailing zeros: 2440.0 becomes 2440 and 18.5 stays 18.5.
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    for (auto order = m_cabinetsByOrder.cbegin(); order != m_cabinetsByOrder.cend(); ++order) {
        for (const QSharedPointer<CCabinet> &cabinet : order.value()) {
            for (const QSharedPointer<PRODENTITY::CPanel> &panel : cabinet->get_Panels()) {
                if (!panel || !seen.contains(panel->get_ID()))
                    continue;
                // The position is the column: values[0] goes to column 1 and values[17] to column
                // 18. Adding or moving a value means changing the array size, the loop below and
                // the template together.
                const QString values[18] = {
                    QString::number(row - 2),
                    cabinet->get_OrderNo(),
                    cabinet->get_DiyOrderNo(),
                    cabinet->get_OrderName(),
                    cabinet->get_RoomName(),
                    cabinet->get_Customer(),
                    cabinet->get_CustomAddress(),
                    cabinet->get_Name(),
                    panel->get_Name(),
                    panel->get_ID(),
                    panel->get_BasicMaterial(),
                    panel->get_Material(),
                    number(panel->get_Length()),
                    number(panel->get_Width()),
                    number(panel->get_Thickness()),
                    QString::number(m_panelRemaining.value(panel->get_ID(), 0)),
                    panel->get_Grain(),
                    panel->get_CraftMark(),
                };
                for (int c = 0; c < 18; ++c)
                    cells.write(row, c + 1, values[c], format);
                ++row;
            }
        }
    }
    const QString target = QFileDialog::getSaveFileName(this, tr("请选择未分拣板件清单存储路径"),
                                                        tr("未分拣板件清单.xlsx"), tr("*.xlsx;;*.xls"));
    if (target.isEmpty())
        return;
    // A refused value fails the list; saveAs writes beside the target and renames over it,
    // so a failed save leaves an older list whole.
    if (!cells.ok())
        qCWarning(lcSorting).noquote() << cells.errorString();
    // A refused cell stops the evaluation before saveAs, so no incomplete list reaches the target.
    const bool saved = cells.ok() && xlsx.saveAs(target);
    if (!saved) {
        m_errorText = target + tr("导出失败,请检查文件是否打开.");
        failBox(tr("提示"));
        return;
    }
    showToast(this, tr("成功"), tr("导出成功"));
    qCInfo(lcSorting).noquote() << target << tr("导出成功");
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}
