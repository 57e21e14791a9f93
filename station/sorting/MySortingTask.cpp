// The four sort-task builders: the cabinets of one order become numbered stacks by order,
// room, cabinet or group cabinet.
#include "MySorting.h"

#include "SortingLog_p.h"
#include "VelmorMessageBox.h"

#include "Cabinet.h"
#include "Panel.h"
#include "config/CommonConfig.h"

#include "common/YieldPoint.h"
#include "common/LogText.h"

#include <QMap>
#include <QStringList>
#include <QTableWidget>

#include <charconv>
#include <cmath>

using PRODENTITY::CCabinet;
using PRODENTITY::CPanel;

namespace {

// A cabinet whose order count is zero counts as ordered once, so its panels keep their own
// quantity: part quantity 3 with order count 0 gives 3 pieces, not none.
int multiplierOf(const CCabinet &cabinet)
{
    return cabinet.get_OrderCount() == 0 ? 1 : cabinet.get_OrderCount();
}

// As QString::number(value, 'g', 6). Whole millimetres below a million, nearly every size,
// come out as the integer, written here without a string of their own.
void appendSize(QString &text, double value)
{
    // From a million on, the 'g' format with six digits turns to exponents, so 1000000 must take
    // the other branch to come out as "1e+06". The bound also keeps the cast in range and the text
    // within seven characters of the buffer, sign included. NaN is unequal to itself and goes to
    // the other branch too.
    if (value == std::trunc(value) && std::fabs(value) < 1e6) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
        text.append(QLatin1String(digits, int(end - digits)));
    } else {
        text.append(QString::number(value, 'g', 6));
    }
}

// Length, width and thickness joined by asterisks: 2400, 600 and 18.5 give "2400*600*18.5".
QString sizeText(const CPanel &panel)
{
    QString text;
    text.reserve(20);
    appendSize(text, panel.get_Length());
    text.append(QLatin1Char('*'));
    appendSize(text, panel.get_Width());
    text.append(QLatin1Char('*'));
    appendSize(text, panel.get_Thickness());
    return text;
}

} // namespace

// An outsourced panel is left out only when the system configuration is not 2 and outsource
// sorting is off. Other panels are taken under either setting.
bool MySorting::takesPanel(const CPanel &panel) const
{
    return CommonConfig::instance()->getSystemConfig() == 2 || !panel.get_IsOutsourcing()
           || m_sortConfig.IsOutsourceSort;
}

// Besides making the entry, this books the panel in the task's own state: the remaining count, the
// total, and the shape, craft mark and produce number by panel ID. Call it only for a panel that
// really joins a stack. Order and room fields come from the cabinet passed as name source, which
// need not be the one that holds the panel.
SortPanelPtr MySorting::makeEntry(const QSharedPointer<CPanel> &panel, const QString &stackNo, const CCabinet &nameSource,
                                  const QString &cabinetName, int multiplier)
{
    auto entry = SortPanelPtr::create();
    entry->ID = panel->get_ID();
    entry->name = panel->get_Name();
    entry->stackNo = stackNo;
    entry->cabinetName = cabinetName;
    entry->orderNo = nameSource.get_OrderNo();
    entry->orderName = nameSource.get_OrderName();
    // Base material and colour; where one is missing or blank the other stands without a separator.
    QStringList material;
    for (const QString &part : {panel->get_BasicMaterial(), panel->get_Material()})
        if (!part.trimmed().isEmpty())
            material << part;
    entry->material = material.join(QLatin1Char('/'));
    entry->size = sizeText(*panel);
    entry->roomName = nameSource.get_RoomName();
    // The count is in pieces: part quantity 2 in a cabinet ordered 3 times gives 6. The remaining
    // count starts at the same 6 while the sorted count starts at 0.
    entry->num = panel->get_PartQty() * multiplier;
    entry->sortedNum = 0;
    m_panelRemaining.insert(entry->ID, entry->num);
    m_totalCount += entry->num;
    m_panelShapes.insert(entry->ID, panel);
    m_panelCrafts.insert(entry->ID, panel->get_CraftMark());
    m_panelProduceNos.insert(entry->ID, panel->get_ProduceNumber());
    return entry;
}

// Appends to the caller's list, so several cabinets can be gathered into one stack by repeated
// calls. The result is the number of pieces, not of entries: two panels with 6 and 1 pieces return
// 7 and add two entries. Null and refused panels add nothing to either.
int MySorting::addEntries(const QList<QSharedPointer<CPanel>> &panels, int stackNo, const CCabinet &nameSource,
                          const QString &cabinetName, int multiplier, QList<SortPanelPtr> &entries)
{
    int total = 0;
    const QString stackText = QString::number(stackNo); // one text for the stack's entries
    for (const QSharedPointer<CPanel> &panel : panels) {
        if (!panel || !takesPanel(*panel))
            continue;
        SortPanelPtr entry = makeEntry(panel, stackText, nameSource, cabinetName, multiplier);
        total += entry->num;
        entries.append(entry);
        velmor::yieldPoint();
    }
    return total;
}

// Records a finished stack and adds its entries to those of the whole order. The table row for the
// stack must already be there, which is why the callers insert it before collecting the panels.
// The row starts at 0 sorted of the total.
void MySorting::closeStack(int stackNo, const QString &orderNo, const QString &name, const QList<SortPanelPtr> &entries,
                           int total, QList<SortPanelPtr> &orderEntries)
{
    auto stack = QSharedPointer<SortStackInfo>::create();
    stack->orderNo = orderNo;
    stack->stackNo = stackNo;
    stack->name = name;
    stack->num = total;
    stack->panels = entries;
    m_stacks.append(stack);
    updateStackRow(stackNo, orderNo, name, 0, total);
    orderEntries += entries;
}

// The last step of a builder, and the source of its result. The cabinet list must not be empty, as
// both outcomes read its first element. A refused order has made no entries, so makeEntry has not
// touched the remaining counts or the total for it.
bool MySorting::closeOrder(const SortCabinetList &cabinets, int lastStackNo, const QList<SortPanelPtr> &entries,
                           int orderTotal, const QString &refusal)
{
    if (!entries.isEmpty()) {
        addOrderNode(lastStackNo, entries, orderTotal, cabinets.first());
        return true;
    }
    qCWarning(lcSorting).noquote() << tr("%1订单没有符合分拣条件的板件！").arg(velmor::forLog(cabinets.first()->get_OrderNo()));
    m_errorText = refusal;
    showMessageBox(this, tr("错误"), refusal);
    return false;
}

// Puts the cabinets of the list into a single stack numbered after the rows already shown: with 4
// rows the new stack is number 5, at row index 4.
bool MySorting::buildTaskByOrder(SortCabinetList &cabinets)
{
    const int row = stackingTable->rowCount();
    const int stackNo = row + 1;
    QList<SortPanelPtr> entries;
    int total = 0;
    for (const QSharedPointer<CCabinet> &cabinet : cabinets)
        total += addEntries(cabinet->get_Panels(), stackNo, *cabinet, cabinet->get_Name(), multiplierOf(*cabinet), entries);
    // Tested before a row or stack is made, so a refused order leaves both as they were. The code
    // below also relies on a first entry being there.
    if (entries.isEmpty())
        return closeOrder(cabinets, stackNo, entries, total,
                          tr("%1订单没有符合分拣条件的板件！").arg(velmor::forLog(cabinets.first()->get_OrderNo())));
    auto stack = QSharedPointer<SortStackInfo>::create();
    stack->orderNo = entries.first()->orderNo;
    stack->stackNo = stackNo;
    stack->name = cabinets.first()->get_OrderName();
    stack->num = total;
    stack->panels = entries;
    m_stacks.append(stack);
    addOrderNode(stackNo, entries, total, cabinets.first());
    insertStackRow(row);
    updateStackRow(stackNo, entries.first()->orderNo, entries.first()->orderName, 0, total);
    return true;
}

// One stack per cabinet, numbered on from the rows in the table: with 2 rows and 3 cabinets the
// stacks are 3, 4 and 5, and the order node gets 5. A cabinet without accepted panels still gets
// its row and number, with a total of 0.
bool MySorting::buildTaskByCabinet(SortCabinetList &cabinets)
{
    int stackNo = stackingTable->rowCount();
    QList<SortPanelPtr> orderEntries;
    int orderTotal = 0;
    for (const QSharedPointer<CCabinet> &cabinet : cabinets) {
        ++stackNo;
        insertStackRow(stackNo - 1);
        QList<SortPanelPtr> entries;
        const int total =
            addEntries(cabinet->get_Panels(), stackNo, *cabinet, cabinet->get_Name(), multiplierOf(*cabinet), entries);
        orderTotal += total;
        closeStack(stackNo, cabinet->get_OrderNo(), cabinet->get_Name(), entries, total, orderEntries);
    }
    return closeOrder(cabinets, stackNo, orderEntries, orderTotal, tr("该订单没有符合分拣条件的板件！"));
}

// One stack per room name, numbered in the map's key order and not in the order of the cabinets.
// Within a room the cabinets keep their order.
bool MySorting::buildTaskByRoom(SortCabinetList &cabinets)
{
    QMap<QString, SortCabinetList> rooms; // QString order: UTF-16 code units, the empty name first
    for (const QSharedPointer<CCabinet> &cabinet : cabinets)
        rooms[cabinet->get_RoomName()].append(cabinet);
    int stackNo = stackingTable->rowCount();
    QList<SortPanelPtr> orderEntries;
    int orderTotal = 0;
    for (auto room = rooms.cbegin(); room != rooms.cend(); ++room) {
        ++stackNo;
        insertStackRow(stackNo - 1);
        QList<SortPanelPtr> entries;
        int total = 0;
        for (const QSharedPointer<CCabinet> &cabinet : room.value())
            total += addEntries(cabinet->get_Panels(), stackNo, *cabinet, cabinet->get_Name(), multiplierOf(*cabinet),
                                entries);
        orderTotal += total;
        // A room enters the map together with a cabinet, so its list has a first element. That
        // cabinet gives the order number and name of the stack, while each entry keeps the fields
        // of its own cabinet.
        const CCabinet &first = *room.value().first();
        closeStack(stackNo, first.get_OrderNo(), first.get_RoomName(), entries, total, orderEntries);
    }
    return closeOrder(cabinets, stackNo, orderEntries, orderTotal, tr("该订单没有符合分拣条件的板件！"));
}

// Cabinets with the same group UID share a stack, and a cabinet without one stands alone under its
// own UID. Stacks are numbered in key order.
bool MySorting::buildTaskByGroupCabinet(SortCabinetList &cabinets)
{
    QMap<QString, QList<QSharedPointer<CPanel>>> panelsByKey;
    QMap<QString, QSharedPointer<CCabinet>> representative;
    for (const QSharedPointer<CCabinet> &cabinet : cabinets) {
        const bool grouped = !cabinet->get_GroupCabinetUID().isEmpty();
        const QString key = grouped ? cabinet->get_GroupCabinetUID() : cabinet->get_Uid();
        // A group gathers the panels of its members, so it appends. An ungrouped cabinet assigns,
        // so a second one with the same UID replaces the first one's panels.
        if (grouped)
            panelsByKey[key] += cabinet->get_Panels();
        else
            panelsByKey[key] = cabinet->get_Panels();
        representative[key] = cabinet; // the last cabinet of a group represents it
    }
    int stackNo = stackingTable->rowCount();
    QList<SortPanelPtr> orderEntries;
    int orderTotal = 0;
    for (auto key = panelsByKey.cbegin(); key != panelsByKey.cend(); ++key) {
        ++stackNo;
        insertStackRow(stackNo - 1);
        // Both maps are filled under the same keys in the loop above, so the lookup finds a
        // cabinet to dereference.
        const CCabinet &rep = *representative.value(key.key());
        const QString groupName = rep.get_GroupCabinetName().isEmpty() ? rep.get_Name() : rep.get_GroupCabinetName();
        QList<SortPanelPtr> entries;
        // Every panel of the group takes the representative's count and order fields.
        const int total = addEntries(key.value(), stackNo, rep, groupName, multiplierOf(rep), entries);
        orderTotal += total;
        closeStack(stackNo, rep.get_OrderNo(), groupName, entries, total, orderEntries);
    }
    return closeOrder(cabinets, stackNo, orderEntries, orderTotal, tr("该订单没有符合分拣条件的板件！"));
}
