// The packing page's tables: part details, the wait table, the pack rows, the counters.
#include "MyPacking2.h"
#include "common/YieldPoint.h"

#include "CommonConfig.h"
#include "PackingLog.h"
#include "PageUtil.h"
#include "QtPanel2DDrawWidget.h"
#include "common/PlainText.h"

#include <QComboBox>
#include <algorithm>
#include <QHeaderView>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <cmath>


namespace {

// Column 0 of a row carries the address of the row's record under this role. The cell does not own
// the record, so the record has to outlive the row or at least any read of it.
const int RecordRole = Qt::UserRole + 1;
// Six significant digits with trailing zeros dropped: 18.0 gives "18", 18.50 gives "18.5", and
// 1234567 turns into "1.23457e+06".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A negative row, a row without a first cell and a first cell without a record all give null. The
// cast checks nothing, so T has to be the type the table was filled with: PackModel for
// tableWidget_Package, PartModel for tableWidget_Panel and tableWidget_temp.
template <typename T>
T *recordAt(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? reinterpret_cast<T *>(item->data(RecordRole).value<quintptr>()) : nullptr;
}

// Touches the enabled bit alone; the item's other flags, such as selectable, stay as they were.
void setButtonEnabled(QTableWidgetItem *item, bool enabled)
{
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

// The caller passes the new item to setItem, which makes the table its owner; until then nothing
// else would delete it.
QTableWidgetItem *recordItem(const void *record)
{
    auto *item = new QTableWidgetItem();
    item->setData(RecordRole, QVariant::fromValue(quintptr(record)));
    return item;
}

// The wait table's cell: bar codes that are plain positive numbers, thicknesses and
// quantities sort as numbers; a number with leading zeros stays text.
void setWaitCell(QTableWidgetItem *item, bool code, bool figure, const QString &value)
{
    // "10023" is stored as the number 10023, while "0123", "-5", "A12" and digits too long for 64
    // bits fall through to the text at the end.
    if (code) {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (ok && number > 0 && !value.startsWith(QLatin1Char('0'))) {
            item->setData(Qt::DisplayRole, number);
            return;
        }
    } else if (figure) {
        // A whole amount from zero up is stored as an integer and any other as a double, so 18 and
        // 18.5 still compare as numbers. Empty text does not parse and stays text.
        bool ok = false;
        const double amount = value.toDouble(&ok);
        if (ok) {
            if (amount >= 0 && amount == std::floor(amount))
                item->setData(Qt::DisplayRole, uint(amount));
            else
                item->setData(Qt::DisplayRole, amount);
            return;
        }
    }
    item->setData(Qt::DisplayRole, value);
}

// A count beside its caption: the label keeps the size its text asks for, so a new count
// of the same width lays nothing out again (every scan changes several counts).
void setCount(QLabel *label, const QString &text)
{
    label->setText(text);
    const QSize hint = label->sizeHint();
    // setFixedSize sets both the minimum and the maximum, so both have to match the hint before
    // the call can be skipped.
    if (label->minimumSize() != hint || label->maximumSize() != hint)
        label->setFixedSize(hint);
}

} // namespace

// Has to run after a change to m_PackList: m_openCandidate is a raw pointer into that list and
// would otherwise outlive its record.
void MyPacking2::packListChanged()
{
    // A record's state never changes while it is listed: the open ones are counted when the
    // list changes, not on every scan.
    m_openCandidate = nullptr;
    m_openCandidates = 0;
    for (const auto &pack : qAsConst(m_PackList)) {
        if (pack->packState == 0) {
            // With several open packs this ends up as the last of them; the count then tells
            // findOpenPack not to rely on it.
            m_openCandidate = pack.data();
            ++m_openCandidates;
        }
    }
}

PackModel *MyPacking2::findOpenPack() const
{
    // The records say which pack is open without reading 3,000 cells per scan. The row is
    // still checked, so a record the table does not show is no answer.
    if (m_openCandidates == 0)
        return nullptr;
    // Openness is judged by the text in column 5, which setPackRow writes with the same
    // packStateName call; the two have to stay in step.
    const QString open = packStateName(0);
    if (m_openCandidates == 1) {
        PackModel *candidate = m_openCandidate;
        // Two likely rows are tried before any scan: the one the sequence number points to
        // (packSeq 7 is row 6) and the last one. Both the record and the state text must match.
        for (const int r : {candidate->packSeq - 1, tableWidget_Package->rowCount() - 1}) {
            const QTableWidgetItem *state = r >= 0 ? tableWidget_Package->item(r, 5) : nullptr;
            if (state && recordAt<PackModel>(tableWidget_Package, r) == candidate && state->text() == open)
                return candidate;
        }
    }
    // Reached when several packs are open, or when the single candidate is not in either expected
    // row. The first row from the top with the open text wins.
    for (int r = 0; r < tableWidget_Package->rowCount(); ++r) {
        const QTableWidgetItem *state = tableWidget_Package->item(r, 5);
        if (state && state->text() == open)
            return recordAt<PackModel>(tableWidget_Package, r);
    }
    return nullptr;
}

// Keeps m_packUnits, one entry per row, and m_packUnitsSum in step with the table. Call it once: a
// second set of connections would insert every new row into the cache twice. The connections are
// to the model, so a QSignalBlocker on the table widget does not silence them.
void MyPacking2::trackPackUnits()
{
    // The sum of the current pack's "数量" column follows each change of its rows, so a scan
    // into a large pack does not read every row again.
    QAbstractItemModel *rows = tableWidget_temp->model();
    // Changes that could shuffle rows or shift column 4 are not followed; they only mark the cache
    // stale, and currentPackUnits reads the table again when next asked.
    auto forget = [this] { m_packUnitsKnown = false; };
    connect(rows, &QAbstractItemModel::modelReset, this, forget);
    connect(rows, &QAbstractItemModel::layoutChanged, this, forget);
    connect(rows, &QAbstractItemModel::rowsMoved, this, forget);
    connect(rows, &QAbstractItemModel::columnsInserted, this, forget);
    connect(rows, &QAbstractItemModel::columnsRemoved, this, forget);
    // New rows start at 0 units, since their cells are not filled yet. When column 4 is set
    // afterwards, dataChanged adds the real figure: a sum of 10 stays 10 on insertion and becomes
    // 13 once "3" is written.
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (m_packUnitsKnown && first <= m_packUnits.size())
            m_packUnits.insert(first, last - first + 1, 0);
        else
            m_packUnitsKnown = false;
    });
    // Works from the cached units and runs before the removal, while the row numbers still match
    // the cache. With units 2, 3 and 5, removing row 1 takes the sum from 10 to 7.
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (!m_packUnitsKnown || last >= m_packUnits.size()) {
            m_packUnitsKnown = false;
            return;
        }
        for (int r = first; r <= last; ++r)
            m_packUnitsSum -= m_packUnits.at(r);
        m_packUnits.remove(first, last - first + 1);
    });
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // Only a changed range that spans column 4 can alter the units. A stale cache is left
        // alone as well, because it is rebuilt in full later.
        if (!m_packUnitsKnown || !from.isValid() || !to.isValid() || from.column() > 4 || to.column() < 4)
            return;
        if (to.row() >= m_packUnits.size()) {
            m_packUnitsKnown = false;
            return;
        }
        for (int r = from.row(); r <= to.row(); ++r) {
            const qlonglong units = unitsOfCurrentRow(r);
            // The sum moves by the difference, so rewriting a cell from 3 to 5 adds 2 and
            // rewriting the same value adds nothing.
            m_packUnitsSum += units - m_packUnits.at(r);
            m_packUnits[r] = units;
        }
    });
}

// Column 4 is where appendCurrentRow and showPackParts put the units. A cell not yet set, or text
// that is not a whole number, counts as 0.
qlonglong MyPacking2::unitsOfCurrentRow(int row) const
{
    const QTableWidgetItem *cell = tableWidget_temp->item(row, 4);
    return cell ? cell->text().toLongLong() : 0;
}

// Reads the rows only if the cache was marked stale or never filled; otherwise the answer is the
// running sum.
qlonglong MyPacking2::currentPackUnits()
{
    if (!m_packUnitsKnown) {
        m_packUnits.resize(tableWidget_temp->rowCount());
        m_packUnitsSum = 0;
        for (int r = 0; r < m_packUnits.size(); ++r) {
            m_packUnits[r] = unitsOfCurrentRow(r);
            m_packUnitsSum += m_packUnits.at(r);
        }
        m_packUnitsKnown = true;
    }
    return m_packUnitsSum;
}

// Joins the order's parts with the panels and metals of its cabinets by part ID and fills
// m_partInfoList, which showDetails and the counters read. Returns false with m_errorText set if
// nothing matched or parts are missing from the cabinets; the details that did match stay in the
// list. Once m_orderLoaded is set it returns true without touching anything.
bool MyPacking2::rebuildPartInfo()
{
    if (m_orderLoaded)
        return true;
    for (QLabel *label : {lbl_orderName, lbl_boardName, lbl_material, lbl_boardSize, lbl_cabName, lbl_roomName})
        label->setText(QStringLiteral("  "));
    showPanel({});
    velmor::clearWithYields(m_partInfoList);
    // The marks are the loaded order's only, not every order's of the session; a reload of
    // the same order files keeps them.
    const bool newMarks = m_marksOf != m_cabinetList;
    if (newMarks) {
        velmor::clearWithYields(m_craftMarks);
        velmor::clearWithYields(m_produceNumbers);
        m_marksOf = m_cabinetList;
    }
    const QString panelKind = tr("板件");
    const QString metalKind = tr("五金");
    // The first cabinet's order number becomes the current one; with no cabinets the previous
    // number is kept.
    if (!m_cabinetList.isEmpty())
        CommonConfig::instance()->setCurOrderNo(m_cabinetList.first()->get_OrderNo());

    // Parts by part ID, so the join is one pass over the cabinet file.
    QHash<QString, QList<PartModel *>> byPartId;
    byPartId.reserve(m_PartList.size());
    for (const auto &part : qAsConst(m_PartList)) {
        // A list per ID, because several part records may share one ID and each of them gets its
        // own details.
        byPartId[part->partID].append(part.data());
        velmor::yieldPoint();
    }
    for (const auto &cabinet : qAsConst(m_cabinetList)) {
        velmor::yieldPoint();
        // The group's UID and name replace the cabinet's own only under condition 3 and only if
        // the cabinet has a group. Panels pass m_packCondition and metals m_metalPackCondition, so
        // items of one cabinet can end up with different group UIDs.
        auto fillPlace = [&](PartInfo &info, int condition) {
            const bool group = condition == 3 && !cabinet->get_GroupCabinetUID().isEmpty();
            info.groupUid = group ? cabinet->get_GroupCabinetUID() : cabinet->get_Uid();
            info.cabinetName = group ? cabinet->get_GroupCabinetName() : cabinet->get_Name();
            info.orderNo = cabinet->get_OrderNo();
            info.orderName = cabinet->get_OrderName();
            info.roomName = cabinet->get_RoomName();
        };
        const auto panels = cabinet->get_Panels();
        for (const auto &panel : panels) {
            if (newMarks) {
                m_craftMarks.insert(panel->get_ID(), panel->get_CraftMark());
                m_produceNumbers.insert(panel->get_ID(), panel->get_ProduceNumber());
            }
            // An ID without a part record yields an empty list, so a panel that is not in the part
            // list adds no details, although its marks were still recorded above.
            for (PartModel *part : byPartId.value(panel->get_PartID())) {
                auto info = QSharedPointer<PartInfo>::create();
                info->partID = part->partID;
                fillPlace(*info, m_packCondition);
                info->itemId = panel->get_ID();
                info->name = panel->get_Name();
                info->material = panel->get_Material();
                info->count = number(part->num);
                // The kind has to be set before recordedScans is called, because that method
                // decides by it; the metals below keep the same order.
                info->kind = panelKind;
                info->scannedCount = recordedScans(part, *info);
                info->size = QStringLiteral("%1*%2*%3")
                                 .arg(number(panel->get_Length()), number(panel->get_Width()), number(panel->get_Thickness()));
                // Shared ownership keeps the drawing's data alive with the details. Metals leave
                // this null, which is how showDetails comes to clear the drawing.
                info->panel = panel;
                m_partInfoList.insert(part->partID, info);
            }
        }
        const auto metals = cabinet->get_Metals();
        for (const auto &metal : metals) {
            for (PartModel *part : byPartId.value(metal->get_PartID())) {
                auto info = QSharedPointer<PartInfo>::create();
                info->partID = part->partID;
                fillPlace(*info, m_metalPackCondition);
                info->itemId = metal->get_Id();
                info->name = metal->get_Name();
                info->count = number(part->num);
                info->size = metal->get_Style();
                info->kind = metalKind;
                info->scannedCount = recordedScans(part, *info);
                m_partInfoList.insert(part->partID, info);
            }
        }
    }
    velmor::clearWithYields(byPartId);
    // The totals are kept as running sums, so they are counted anew here, before any of the
    // returns below.
    recountSums();
    if (m_partInfoList.isEmpty()) {
        m_errorText = tr("部件列表已更新或者没有符合包装条件的板件，请检查。");
        return false;
    }
    qCDebug(lcPacking).noquote() << "UpdateUI m_partInfoList count = " << m_partInfoList.size()
                                 << "m_PartList cnt = " << m_PartList.size() << "\r\n";
    if (m_partInfoList.size() >= m_PartList.size())
        return true;
    // Lists the id, not the partID used for the lookup, of every part that found no cabinet item,
    // as in "A1;A2;".
    QString missing;
    for (const auto &part : qAsConst(m_PartList))
        if (!m_partInfoList.contains(part->partID))
            missing += part->id + QLatin1Char(';');
    m_errorText = (m_systemType == 3 ? tr("请在订单页面重新下载该订单，目前部件列表中存在拆单xml找不到的部件有：%1")
                                     : tr("请检查该订单是否重新拆单，目前部件列表中存在拆单xml找不到的部件有：%1"))
                      .arg(missing);
    qCDebug(lcPacking).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
    return false;
}

// Panels, and everything when getProjListConfig is on, report the units packed so far. Other
// hardware is all or nothing: with num 4 it reports 4 once isPack is set and 0 before that.
int MyPacking2::recordedScans(const PartModel *part, const PartInfo &info) const
{
    if (info.kind == tr("板件") || CommonConfig::instance()->getProjListConfig())
        return int(part->packedNum);
    return part->isPack ? int(part->num) : 0;
}

// Index 0 shows both kinds, 1 panels and 2 hardware. A part type other than 0 or 1 is hidden under
// every choice.
bool MyPacking2::typeFilterShows(const PartModel *part) const
{
    const int type = combo_Type->currentIndex();
    if (part->partType == 0)
        return type == 0 || type == 1;
    return part->partType == 1 && (type == 0 || type == 2);
}

void MyPacking2::appendWaitRow(PartModel *part, const QString &quantity)
{
    // A part of a kind the filter hides comes back with the next refill.
    if (!typeFilterShows(part))
        return;
    const int w = tableWidget_Panel->rowCount();
    tableWidget_Panel->insertRow(w);
    writeWaitRow(w, part, quantity);
}

// Units left to pack, or a whole part in no pack, the open one included: what the wait table
// lists before the type filter and the pack's group narrow it.
static bool waitsForPack(const PartModel *part, const QSet<QString> &inOpenPack, bool units)
{
    // By units, a part with num 5 and packedNum 3 still waits with 2 left, even if it already has
    // a row in the open pack. Otherwise the part must be neither in the given set nor assigned to
    // a pack.
    return units ? part->num > part->packedNum : !inOpenPack.contains(part->partID) && part->packID.isEmpty();
}

// Judges the whole part list by waitsForPack, regardless of the type filter and group, so an empty
// wait table alone does not make this true. An empty part list does.
bool MyPacking2::nothingLeftToPack() const
{
    QSet<QString> inPack;
    for (int r = 0; r < tableWidget_temp->rowCount(); ++r)
        if (const PartModel *part = recordAt<PartModel>(tableWidget_temp, r))
            inPack.insert(part->partID);
    const bool units = quantityMode();
    return std::none_of(m_PartList.cbegin(), m_PartList.cend(), [&](const QSharedPointer<PartModel> &part) {
        return waitsForPack(part.data(), inPack, units);
    });
}

// An empty groupValue means no group limit. A given one only switches the limit on: if the current
// pack has rows, the group comes from their parts, and groupValue itself counts only for a pack
// without rows.
void MyPacking2::fillWaitTable(const QString &groupValue, int groupMode)
{
    if (m_PartList.isEmpty())
        return;
    QSet<QString> inPack;
    QString g;
    for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
        if (const PartModel *part = recordAt<PartModel>(tableWidget_temp, r)) {
            inPack.insert(part->partID);
            // Each row overwrites the last, so the group of the last row with a record decides.
            if (!groupValue.isEmpty())
                g = groupField(part, groupMode);
        }
    }
    if (tableWidget_temp->rowCount() == 0 && !groupValue.isEmpty())
        g = groupValue;

    const bool units = quantityMode();
    QList<PartModel *> selected;
    selected.reserve(m_PartList.size());
    for (const auto &part : qAsConst(m_PartList)) {
        const bool allowed = typeFilterShows(part.data());
        const bool inGroup = g.isEmpty() || groupField(part.data(), groupMode) == g;
        if (allowed && inGroup && waitsForPack(part.data(), inPack, units))
            selected.append(part.data());
    }

    const QSignalBlocker blocker(tableWidget_Panel);
    // Only a column the operator sorted by needs the rows sorted again; switching sorting
    // back on with none re-lays out every row of the table.
    const bool sorted = tableWidget_Panel->horizontalHeader()->sortIndicatorSection() >= 0;
    // In a table with sorting on, writing a cell of the sorted column can move its row at once,
    // and r would then point at a different part. Sorting therefore stays off until all rows are
    // written.
    if (sorted)
        tableWidget_Panel->setSortingEnabled(false);
    tableWidget_Panel->setRowCount(selected.size());
    // Rows kept by setRowCount are reused for other parts and surplus ones are deleted, so the old
    // part-to-item entries no longer hold.
    m_waitItems.clear();
    m_waitItems.reserve(selected.size());
    for (int r = 0; r < selected.size(); ++r) {
        velmor::yieldPoint();
        // The quantity shown is what is left: num 5 with packedNum 2 gives "3".
        writeWaitRow(r, selected.at(r), number(selected.at(r)->num - selected.at(r)->packedNum));
    }
    if (sorted)
        tableWidget_Panel->setSortingEnabled(true);
}

// Fills a row that may be new or reused. Existing cells are overwritten in place and missing ones
// created, so everything a previous part left in the row, its flags included, has to be set again.
void MyPacking2::writeWaitRow(int r, PartModel *part, const QString &quantity)
{
    const int columns = tableWidget_Panel->columnCount();
    const bool panel = part->partType == 0;
    // This changes the part record itself, not just the display: under system types 0 and 1
    // partHeight carries the thickness.
    if (panel && (m_systemType == 0 || m_systemType == 1))
        part->thickness = part->partHeight;
    QTableWidgetItem *first = tableWidget_Panel->item(r, 0);
    if (!first) {
        first = new QTableWidgetItem();
        tableWidget_Panel->setItem(r, 0, first);
    }
    first->setData(RecordRole, QVariant::fromValue(quintptr(part)));
    first->setText(tr("选择"));
    // The item is remembered rather than the row number, because an item can still tell its row
    // after sorting or after rows above it are removed.
    m_waitItems.insert(part, first);
    for (int c = 1; c < columns; ++c) {
        // Columns past the end of m_waitFields count as Other and are written blank, which also
        // clears a reused cell.
        const WaitField field = c < m_waitFields.size() ? m_waitFields.at(c) : WaitField::Other;
        QString value;
        switch (field) {
        case WaitField::Code: value = part->id; break;
        case WaitField::Name: value = part->partName; break;
        case WaitField::Color: value = part->material; break;
        case WaitField::Spec:
            value = panel ? QStringLiteral("%1*%2*%3").arg(number(part->partLength), number(part->partWidth),
                                                           number(part->partHeight))
                          : part->style;
            break;
        case WaitField::Thickness: value = part->partHeight == 0 ? QString() : number(part->partHeight); break;
        case WaitField::Type: value = panel ? tr("板件") : tr("五金"); break;
        case WaitField::Cabinet: value = part->cabinetName; break;
        case WaitField::Quantity: value = quantity; break;
        case WaitField::Room: value = part->roomName; break;
        case WaitField::Other: break;
        }
        QTableWidgetItem *cell = tableWidget_Panel->item(r, c);
        if (!cell) {
            cell = new QTableWidgetItem();
            tableWidget_Panel->setItem(r, c, cell);
        }
        setWaitCell(cell, field == WaitField::Code, field == WaitField::Thickness || field == WaitField::Quantity,
                    value);
    }
    // Flags are set in both directions, since a reused cell may still be disabled from a forbidden
    // part. The loops above have created every cell by now, so none is null here.
    if (m_systemType == 2) {
        const bool forbidden = m_forbiddenParts.contains(part->partID);
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem *cell = tableWidget_Panel->item(r, c);
            cell->setFlags(forbidden ? cell->flags() & ~Qt::ItemIsEnabled : cell->flags() | Qt::ItemIsEnabled);
        }
    }
}

// Null means the part has no row in the wait table. The item belongs to the table, so the pointer
// is good only while that row exists.
QTableWidgetItem *MyPacking2::waitItemOf(const PartModel *part) const
{
    return m_waitItems.value(part, nullptr);
}

// Finds the column by its name "数量". The result 0 stands for not found; column 0 holds the select
// cell.
int MyPacking2::waitQuantityColumn() const
{
    for (auto it = m_waitColumns.cbegin(); it != m_waitColumns.cend(); ++it)
        if (it.value() == QStringLiteral("数量"))
            return it.key();
    return 0;
}

void MyPacking2::removeWaitRow(int row)
{
    // The entry has to go first: removing the row deletes the item it points to, and the record
    // could no longer be read from the row.
    if (const PartModel *part = recordAt<PartModel>(tableWidget_Panel, row))
        m_waitItems.remove(part);
    tableWidget_Panel->removeRow(row);
}

namespace {

// What a part adds to the counters: a panel its units, a hardware item one.
QString panelKind()
{
    // Uses the class's translation context by name so that the result equals the tr() text stored
    // in PartInfo::kind; another context could translate differently and no panel would be
    // recognised.
    return QCoreApplication::translate("MyPacking2", "板件");
}

bool isPanelInfo(const PartInfo &info, const QString &panel = panelKind())
{
    return info.kind == panel;
}

qulonglong totalShare(const PartInfo &info, bool panel)
{
    // The count is text, and anything that is not a whole number adds 0. Hardware ignores its
    // count: an item of 20 screws adds 1.
    return panel ? info.count.toULongLong() : 1;
}

qulonglong scannedShare(const PartInfo &info, bool panel)
{
    // A negative panel count is raised to 0 before the unsigned cast, which would otherwise make
    // it huge. Hardware adds its 1 as soon as anything of it is scanned, matching totalShare.
    return panel ? qulonglong(qMax(0, info.scannedCount)) : (info.scannedCount > 0 ? 1 : 0);
}

} // namespace

void MyPacking2::recountSums()
{
    // Index 0 holds panels and index 1 hardware in both arrays.
    m_totalSum[0] = m_totalSum[1] = m_scannedSum[0] = m_scannedSum[1] = 0;
    const QString kind = panelKind();
    for (const auto &info : qAsConst(m_partInfoList)) {
        const bool panel = isPanelInfo(*info, kind);
        m_totalSum[panel ? 0 : 1] += totalShare(*info, panel);
        m_scannedSum[panel ? 0 : 1] += scannedShare(*info, panel);
        velmor::yieldPoint();
    }
}

// Changes a scanned count and its running sum together; writing scannedCount directly on listed
// details would leave the sum behind until the next recountSums.
void MyPacking2::setScanned(PartInfo *info, int count)
{
    const bool panel = isPanelInfo(*info);
    // The old share is taken out while the old count is still there. A panel going from 2 to 3
    // subtracts 2 and adds 3; hardware going from 1 to 2 subtracts 1 and adds 1.
    m_scannedSum[panel ? 0 : 1] -= scannedShare(*info, panel);
    info->scannedCount = count;
    m_scannedSum[panel ? 0 : 1] += scannedShare(*info, panel);
}

void MyPacking2::refreshCounters()
{
    const int type = combo_Type->currentIndex();
    // Filter 1 leaves out hardware and 2 leaves out panels. With 40 panel units and 6 hardware
    // items the total reads 46, 40 or 6.
    const qulonglong total = (type == 2 ? 0 : m_totalSum[0]) + (type == 1 ? 0 : m_totalSum[1]);
    const qulonglong scanned = (type == 2 ? 0 : m_scannedSum[0]) + (type == 1 ? 0 : m_scannedSum[1]);
    setCount(label_count, QString::number(total));
    setCount(label_scandedtxt, QString::number(scanned));
    // The subtraction is signed, so more scans than units show as a small negative number instead
    // of wrapping round.
    setCount(label_noScan, QString::number(qlonglong(total) - qlonglong(scanned)));
    setCount(label_pkgCount, QString::number(tableWidget_Package->rowCount()));

    const qlonglong inPack = currentPackUnits();
    setCount(label_bjCount, QString::number(inPack));
    lbl_panelCount->setText(QString::number(inPack));
    const PackModel *open = findOpenPack();
    const QString seq = open ? QString::number(open->packSeq) : QString();
    setCount(label_curPkgNo, seq);
    lbl_currentPkgNo->setText(seq);
    // Printing needs at least one pack besides the open one: a single row enables the buttons only
    // if that pack is not open.
    const bool finished = tableWidget_Package->rowCount() > (open ? 1 : 0);
    btn_printLable->setEnabled(finished);
    btn_printDetail->setEnabled(finished);
}

// Writes all cells of an existing row anew; setItem deletes the item it replaces, so pointers to
// the row's old cells are invalid afterwards.
void MyPacking2::setPackRow(int row, PackModel *pack)
{
    auto setText = [this, row](int column, const QString &text) {
        tableWidget_Package->setItem(row, column, new QTableWidgetItem(text));
    };
    // The row's buttons are drawn from these cells' texts; a disabled cell greys its out.
    const bool changeable = pack->packState < 2 && !(m_systemType == 3 && pack->packConfirm == 1);
    QTableWidgetItem *record = recordItem(pack);
    record->setText(changeable ? tr("删除") : QString());
    tableWidget_Package->setItem(row, 0, record);
    setText(1, QString::number(pack->packSeq));
    setText(2, pack->packNo);
    setText(3, QString::number(pack->packQty));
    setText(4, kindOf(pack));
    setText(5, packStateName(pack->packState));
    auto *repack = new QTableWidgetItem(changeable ? tr("重新打包") : QString());
    // An open pack keeps its repack text but greyed; state 1 alone enables it. Printing is enabled
    // for every state but 0.
    setButtonEnabled(repack, pack->packState == 1);
    tableWidget_Package->setItem(row, 6, repack);
    auto *print = new QTableWidgetItem(tr("打印标签"));
    setButtonEnabled(print, pack->packState != 0);
    tableWidget_Package->setItem(row, 7, print);
    setText(8, pack->packUserName);
    setText(9, pack->packDate);
}

void MyPacking2::appendCurrentRow(PartModel *part, const PartInfo *info, const QString &units)
{
    const int r = tableWidget_temp->rowCount();
    tableWidget_temp->insertRow(r);
    QTableWidgetItem *record = recordItem(part);
    record->setText(tr("删除"));
    tableWidget_temp->setItem(r, 0, record);
    // The order here is the table's column order from 1 on, so units land in column 4, where
    // unitsOfCurrentRow reads them. showPackParts fills the same table and has to keep the same
    // order.
    const QStringList cells{info->itemId, info->name, info->material, units, info->size, info->kind,
                            info->cabinetName, info->roomName};
    for (int c = 0; c < cells.size(); ++c)
        tableWidget_temp->setItem(r, c + 1, new QTableWidgetItem(cells.at(c)));
}

void MyPacking2::showPackParts(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    // Moving within one row changes nothing. While a pack is open the table holds that pack's
    // rows, and showing another pack would overwrite them.
    if (!current || (previous && previous->row() == current->row()) || findOpenPack())
        return;
    const PackModel *pack = recordAt<PackModel>(tableWidget_Package, current->row());
    if (!pack)
        return;
    // A pack without listed parts gives an empty list, which empties the table and shows a count
    // of 0.
    const QList<QSharedPointer<PartModel>> parts = m_packParts.value(pack->packID);
    const QSignalBlocker blocker(tableWidget_temp);
    tableWidget_temp->setRowCount(parts.size());
    const bool units = quantityMode();
    qlonglong sum = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const PartModel *part = parts.at(i).data();
        int q = int(part->num);
        // By units, a part can be spread over packs: with num 5 and packItems holding 2 for this
        // pack, the row shows 2. Without such an entry the full num is shown.
        if (units && part->packItems.contains(pack->packID))
            q = part->packItems.value(pack->packID);
        sum += q;
        const double third = (m_systemType == 0 || m_systemType == 1) ? part->partHeight : part->thickness;
        const QString size = part->partType != 0
                                 ? part->style
                                 : QStringLiteral("%1*%2*%3").arg(number(part->partLength), number(part->partWidth), number(third));
        const QStringList cells{part->id, part->partName, part->material, QString::number(q), size,
                                part->partType != 0 ? tr("五金") : tr("板件"), part->cabinetName, part->roomName};
        // A finished pack's parts leave it only by deleting or repacking the pack.
        QTableWidgetItem *record = recordItem(part);
        record->setText(tr("删除"));
        setButtonEnabled(record, false);
        tableWidget_temp->setItem(i, 0, record);
        for (int c = 0; c < cells.size(); ++c)
            tableWidget_temp->setItem(i, c + 1, new QTableWidgetItem(cells.at(c)));
    }
    setCount(label_bjCount, QString::number(sum));
    lbl_panelCount->setText(QString::number(sum));
    setCount(label_curPkgNo, QString::number(pack->packSeq));
    lbl_currentPkgNo->setText(QString::number(pack->packSeq));
}

// An unknown or null part leaves the previous details on screen unchanged.
void MyPacking2::showDetails(PartModel *part, bool withToolTips)
{
    if (!part)
        return;
    const auto found = m_partInfoList.constFind(part->partID);
    if (found == m_partInfoList.constEnd())
        return;
    const PartInfo &info = **found;
    const QList<QPair<QLabel *, QString>> values{{lbl_orderName, info.orderName}, {lbl_boardName, info.name},
                                                 {lbl_material, info.material},   {lbl_boardSize, info.size},
                                                 {lbl_cabName, info.cabinetName}, {lbl_roomName, info.roomName}};
    for (const auto &v : values) {
        // Plain text makes the labels show names literally, even if they contain characters that
        // Qt would take for rich text.
        v.first->setTextFormat(Qt::PlainText);
        v.first->setText(v.second);
        if (withToolTips)
            v.first->setToolTip(velmor::plainToolTip(v.second));
    }
    // Hardware has no drawing: the previous part's panel must not stay on screen.
    showPanel(info.panel);
}

void MyPacking2::showPanel(const QSharedPointer<PRODENTITY::CPanel> &panel)
{
    // The view gets a bare pointer, so m_shownPanel holds a reference for as long as the panel is
    // displayed. The view is switched first, and only then is the old panel's reference dropped.
    panelView->setPanel(panel.data(), true, true, true);
    m_shownPanel = panel;
}

void MyPacking2::tableWidget_Panel_selectChanged(int currentRow, int, int, int)
{
    // While m_selecting is set, moves of the current cell do not update the details. A row of -1
    // means the table has no current cell.
    if (!m_selecting && currentRow >= 0)
        showDetails(recordAt<PartModel>(tableWidget_Panel, currentRow), true);
}

void MyPacking2::tableWidget_temp_selectChanged(int currentRow, int, int, int)
{
    if (!m_selecting && currentRow >= 0)
        showDetails(recordAt<PartModel>(tableWidget_temp, currentRow), false);
}

void MyPacking2::combo_Type_IndexChanged(int)
{
    // The empty group drops any group limit, so the refilled table is narrowed by the type filter
    // alone.
    fillWaitTable(QString(), 0);
    refreshCounters();
}

void MyPacking2::selectPartsForRepack(const QStringList &partIds)
{
    for (const QString &id : partIds) {
        // The search starts from the top for every ID and stops at the first match, so no row
        // number is used again after the slot has run. An ID that is not in the wait table is
        // skipped.
        for (int r = 0; r < tableWidget_Panel->rowCount(); ++r) {
            const PartModel *part = recordAt<PartModel>(tableWidget_Panel, r);
            if (part && part->partID == id) {
                tableWidget_Panel->setCurrentCell(r, 1);
                slot_selected_clicked();
                break;
            }
        }
    }
}

void MyPacking2::resetPage()
{
    // The tables go first because their cells hold bare addresses of the records released below.
    // The blocker stops the widgets' signals, while the models still report the removed rows to
    // the unit cache.
    for (QTableWidget *table : {tableWidget_Panel, tableWidget_temp, tableWidget_Package}) {
        const QSignalBlocker blocker(table);
        table->setRowCount(0);
    }
    m_waitItems.clear();
    m_partsByCode.clear();
    m_PartList.clear();
    m_PackList.clear();
    // Clears the pointer to the open pack, whose record the list has just let go.
    packListChanged();
    m_packParts.clear();
    m_cabinetList.clear();
    m_partInfoList.clear();
    // With the details gone this sets all four sums to 0.
    recountSums();
    m_craftMarks.clear();
    m_produceNumbers.clear();
    m_marksOf.clear();
    for (QLabel *label : {lbl_orderName, lbl_boardName, lbl_material, lbl_boardSize, lbl_cabName, lbl_roomName})
        label->setText(QStringLiteral("  "));
    showPanel({});
    lbl_panelCount->clear();
    lbl_currentPkgNo->clear();
    g_localDataFile.clear();
    CommonConfig::instance()->setCurOrderNo(QString());
}
