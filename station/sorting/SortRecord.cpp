/*
 * Keeps how many pieces of each panel are sorted, nested as orders, stacks and panels, and turns
 * this to and from JSON. A whole record goes through toJson and fromJson; a single change travels
 * as an entry made by updateEntry and is replayed by applyEntry, which ends in update. Incoming
 * JSON is checked against a RecordShape before it is converted, so the key names in shapes,
 * writers and readers must agree. An update moves the order, stack and panel it touches to the end
 * of their lists, and the JSON arrays keep that order.
 */
#include "SortRecord.h"
#include "RecordShape.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A record of a few hundred thousand panels stays far below this.
constexpr qint64 MaxRecordBytes = 256 * 1024 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("MySorting", text);
}

// One sorted panel, as the file's stacks and the journal's lines hold it. A panel without its
// ID or order, or with a count below 0, is damaged: its scans would be dropped on replay.
// So is one with more pieces sorted than it has: the replay would scan it again and again
// past its last piece.
RecordShape panelShape()
{
    // Both shapes below build on this one, so a rule added here binds the file and the journal
    // alike. With num 3, a sortedNum of 3 passes and 4 does not.
    return RecordShape::object()
        .required(QStringLiteral("ID"), RecordShape::key())
        .required(QStringLiteral("num"), RecordShape::count())
        .required(QStringLiteral("sortedNum"), RecordShape::count())
        .atMost(QStringLiteral("sortedNum"), QStringLiteral("num"));
}

const RecordShape &fileShape()
{
    static const RecordShape shape = [] {
        const RecordShape stack = RecordShape::object()
                                      .required(QStringLiteral("stackNo"), RecordShape::whole())
                                      .required(QStringLiteral("sortedPanelIDs"), RecordShape::arrayOf(panelShape()));
        const RecordShape order = RecordShape::object()
                                      .required(QStringLiteral("orderNo"), RecordShape::key())
                                      .required(QStringLiteral("stackInfo"), RecordShape::arrayOf(stack));
        RecordShape root = RecordShape::object();
        root.required(QStringLiteral("sortcmd"), RecordShape::whole());
        // Optional, so a record lacking them still loads, but a flag that is present must be a
        // boolean.
        for (const char *flag : {"IsOutsourceSort", "IsOutsourceWithParent", "IsShowChildPanel", "IsShowParentPanel"})
            root.optional(QLatin1String(flag), RecordShape::boolean());
        return root.required(QStringLiteral("orderinfo"), RecordShape::arrayOf(order));
    }();
    return shape;
}

const RecordShape &entryShape()
{
    // An entry is flat: the panel's own fields plus the order and stack that locate it, which the
    // file expresses by nesting.
    static const RecordShape shape = RecordShape(panelShape())
                                         .required(QStringLiteral("orderNo"), RecordShape::key())
                                         .required(QStringLiteral("stackNo"), RecordShape::whole());
    return shape;
}

} // namespace

void SortRecord::addStack(const QString &orderNo, int stackNo, const QList<SortRecordPanel> &panels)
{
    int index = -1;
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).orderNo == orderNo) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        orders.append(SortRecordOrder{orderNo, {}});
        index = orders.size() - 1;
    } else {
        // With orders A, B, C, a stack for A gives B, C, A; the index must follow to 2, or the
        // stack would land in B.
        orders.move(index, orders.size() - 1);
        index = orders.size() - 1;
    }
    orders[index].stacks.append(SortRecordStack{stackNo, panels});
}

// Sets the count rather than adding to it, so replaying an entry twice leaves the same number. An
// order, stack or panel not found is created on the way.
void SortRecord::update(const QString &orderNo, int stackNo, const QString &id, int num, int sortedNum)
{
    const SortRecordPanel panel{id, num, sortedNum};
    int o = -1;
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).orderNo == orderNo) {
            o = i;
            break;
        }
    }
    if (o < 0) {
        orders.append(SortRecordOrder{orderNo, {SortRecordStack{stackNo, {panel}}}});
        return;
    }
    orders.move(o, orders.size() - 1);
    SortRecordOrder &order = orders.last();
    int s = -1;
    for (int i = 0; i < order.stacks.size(); ++i) {
        if (order.stacks.at(i).stackNo == stackNo) {
            s = i;
            break;
        }
    }
    if (s < 0) {
        order.stacks.append(SortRecordStack{stackNo, {panel}});
        return;
    }
    order.stacks.move(s, order.stacks.size() - 1);
    SortRecordStack &stack = order.stacks.last();
    for (int i = 0; i < stack.panels.size(); ++i) {
        if (stack.panels.at(i).id == id) {
            // The count is written before the move, because afterwards index i may hold another
            // panel. The stored num stays; the passed one matters only for a panel new to the
            // stack.
            stack.panels[i].sortedNum = sortedNum;
            stack.panels.move(i, stack.panels.size() - 1);
            return;
        }
    }
    stack.panels.append(panel);
}

QByteArray SortRecord::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("sortcmd"), sortCmd);
    // A record read without the full set of flags is written back without them, so loading and
    // saving invents no values.
    if (hasFlags) {
        root.insert(QStringLiteral("IsOutsourceSort"), isOutsourceSort);
        root.insert(QStringLiteral("IsOutsourceWithParent"), isOutsourceWithParent);
        root.insert(QStringLiteral("IsShowChildPanel"), isShowChildPanel);
        root.insert(QStringLiteral("IsShowParentPanel"), isShowParentPanel);
    }
    QJsonArray orderArray;
    for (const SortRecordOrder &order : orders) {
        QJsonArray stackArray;
        for (const SortRecordStack &stack : order.stacks) {
            QJsonArray panelArray;
            for (const SortRecordPanel &panel : stack.panels) {
                panelArray.append(QJsonObject{{QStringLiteral("ID"), panel.id},
                                              {QStringLiteral("num"), panel.num},
                                              {QStringLiteral("sortedNum"), panel.sortedNum}});
            }
            stackArray.append(QJsonObject{{QStringLiteral("stackNo"), stack.stackNo},
                                          {QStringLiteral("sortedPanelIDs"), panelArray}});
        }
        orderArray.append(
            QJsonObject{{QStringLiteral("orderNo"), order.orderNo}, {QStringLiteral("stackInfo"), stackArray}});
    }
    root.insert(QStringLiteral("orderinfo"), orderArray);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The sortedNum given here is the new total, not an increment, since update overwrites the stored
// count with it on replay.
QJsonObject SortRecord::updateEntry(const QString &orderNo, int stackNo, const QString &id, int num, int sortedNum)
{
    return QJsonObject{{QStringLiteral("orderNo"), orderNo},
                       {QStringLiteral("stackNo"), stackNo},
                       {QStringLiteral("ID"), id},
                       {QStringLiteral("num"), num},
                       {QStringLiteral("sortedNum"), sortedNum}};
}

bool SortRecord::applyEntry(const QJsonObject &entry, QString *error)
{
    // Checked before update runs, so a damaged entry leaves the record unchanged.
    const QString wrong = entryShape().mismatch(entry);
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        return false;
    }
    update(entry.value(QStringLiteral("orderNo")).toString(), entry.value(QStringLiteral("stackNo")).toInt(),
           entry.value(QStringLiteral("ID")).toString(), entry.value(QStringLiteral("num")).toInt(),
           entry.value(QStringLiteral("sortedNum")).toInt());
    return true;
}

// Clears the record first, so a failure leaves it empty rather than half filled. Unlike in
// applyEntry, error must point to a string.
bool SortRecord::fromJson(const QByteArray &data, SortRecord *record, QString *error)
{
    *record = SortRecord();
    // The limit is 268435456 bytes, tested before any parsing; a record of exactly that size still
    // passes.
    if (data.size() > MaxRecordBytes) {
        *error = tr("分拣记录文件过大");
        return false;
    }
    QJsonDocument doc;
    if (!RecordShape::read(data, fileShape(), &doc, error))
        return false;
    // The conversions from here on report no failure: toInt and toString give 0 or an empty string
    // for a wrong type, so the shape check has to come first.
    const QJsonObject root = doc.object();
    record->sortCmd = root.value(QStringLiteral("sortcmd")).toInt();
    // Names and targets are matched by index, so a new flag needs both arrays, the loop bound,
    // fileShape and toJson changed together.
    const char *flags[] = {"IsOutsourceSort", "IsOutsourceWithParent", "IsShowChildPanel", "IsShowParentPanel"};
    bool *targets[] = {&record->isOutsourceSort, &record->isOutsourceWithParent, &record->isShowChildPanel,
                       &record->isShowParentPanel};
    // A record without every flag was written before the flags were kept.
    record->hasFlags = true;
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = root.value(QLatin1String(flags[i]));
        *targets[i] = v.toBool();
        // A missing flag reads as undefined: its target becomes false and isBool fails, so with
        // three of the four present hasFlags still ends up false.
        record->hasFlags = record->hasFlags && v.isBool();
    }
    for (const QJsonValue &o : root.value(QStringLiteral("orderinfo")).toArray()) {
        const QJsonObject order = o.toObject();
        SortRecordOrder parsedOrder{order.value(QStringLiteral("orderNo")).toString(), {}};
        for (const QJsonValue &s : order.value(QStringLiteral("stackInfo")).toArray()) {
            const QJsonObject stack = s.toObject();
            SortRecordStack parsedStack;
            parsedStack.stackNo = stack.value(QStringLiteral("stackNo")).toInt();
            for (const QJsonValue &p : stack.value(QStringLiteral("sortedPanelIDs")).toArray()) {
                const QJsonObject panel = p.toObject();
                parsedStack.panels.append(SortRecordPanel{panel.value(QStringLiteral("ID")).toString(),
                                                          panel.value(QStringLiteral("num")).toInt(),
                                                          panel.value(QStringLiteral("sortedNum")).toInt()});
            }
            parsedOrder.stacks.append(parsedStack);
        }
        // Appended in file order, so the order changed last stays at the end after a reload.
        record->orders.append(parsedOrder);
    }
    return true;
}
