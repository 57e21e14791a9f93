#include "SortRecord.h"
#include "common/NestingDepth.h"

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

bool readInt(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0 || d != double(int(d)))
        return false;
    *out = int(d);
    return true;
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
        orders.move(index, orders.size() - 1);
        index = orders.size() - 1;
    }
    orders[index].stacks.append(SortRecordStack{stackNo, panels});
}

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

QJsonObject SortRecord::updateEntry(const QString &orderNo, int stackNo, const QString &id, int num, int sortedNum)
{
    return QJsonObject{{QStringLiteral("orderNo"), orderNo},
                       {QStringLiteral("stackNo"), stackNo},
                       {QStringLiteral("ID"), id},
                       {QStringLiteral("num"), num},
                       {QStringLiteral("sortedNum"), sortedNum}};
}

bool SortRecord::applyEntry(const QJsonObject &entry)
{
    int stackNo = 0;
    int num = 0;
    int sortedNum = 0;
    if (!entry.value(QStringLiteral("orderNo")).isString() || !entry.value(QStringLiteral("ID")).isString()
        || !readInt(entry.value(QStringLiteral("stackNo")), &stackNo) || !readInt(entry.value(QStringLiteral("num")), &num)
        || !readInt(entry.value(QStringLiteral("sortedNum")), &sortedNum))
        return false;
    update(entry.value(QStringLiteral("orderNo")).toString(), stackNo, entry.value(QStringLiteral("ID")).toString(), num,
           sortedNum);
    return true;
}

bool SortRecord::fromJson(const QByteArray &data, SortRecord *record, QString *error)
{
    *record = SortRecord();
    if (data.size() > MaxRecordBytes) {
        *error = tr("分拣记录文件过大");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = velmor::jsonFromOutside(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    if (!doc.isObject()) {
        *error = tr("分拣记录文件格式错误");
        return false;
    }
    const QJsonObject root = doc.object();
    const auto bad = [error](const QString &what) {
        *error = tr("分拣记录文件格式错误") + QStringLiteral(": ") + what;
        return false;
    };
    if (!readInt(root.value(QStringLiteral("sortcmd")), &record->sortCmd))
        return bad(QStringLiteral("sortcmd"));
    const char *flags[] = {"IsOutsourceSort", "IsOutsourceWithParent", "IsShowChildPanel", "IsShowParentPanel"};
    bool *targets[] = {&record->isOutsourceSort, &record->isOutsourceWithParent, &record->isShowChildPanel,
                       &record->isShowParentPanel};
    record->hasFlags = true;
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = root.value(QLatin1String(flags[i]));
        if (v.isBool())
            *targets[i] = v.toBool();
        else
            record->hasFlags = false;
    }
    const QJsonValue orderinfo = root.value(QStringLiteral("orderinfo"));
    if (!orderinfo.isArray())
        return bad(QStringLiteral("orderinfo"));
    for (const QJsonValue &o : orderinfo.toArray()) {
        const QJsonObject order = o.toObject();
        if (!o.isObject() || !order.value(QStringLiteral("orderNo")).isString()
            || !order.value(QStringLiteral("stackInfo")).isArray())
            return bad(QStringLiteral("orderinfo"));
        SortRecordOrder parsedOrder{order.value(QStringLiteral("orderNo")).toString(), {}};
        for (const QJsonValue &s : order.value(QStringLiteral("stackInfo")).toArray()) {
            const QJsonObject stack = s.toObject();
            SortRecordStack parsedStack;
            if (!s.isObject() || !readInt(stack.value(QStringLiteral("stackNo")), &parsedStack.stackNo)
                || !stack.value(QStringLiteral("sortedPanelIDs")).isArray())
                return bad(QStringLiteral("stackInfo"));
            for (const QJsonValue &p : stack.value(QStringLiteral("sortedPanelIDs")).toArray()) {
                const QJsonObject panel = p.toObject();
                SortRecordPanel parsedPanel;
                if (!p.isObject() || !panel.value(QStringLiteral("ID")).isString()
                    || !readInt(panel.value(QStringLiteral("num")), &parsedPanel.num)
                    || !readInt(panel.value(QStringLiteral("sortedNum")), &parsedPanel.sortedNum))
                    return bad(QStringLiteral("sortedPanelIDs"));
                parsedPanel.id = panel.value(QStringLiteral("ID")).toString();
                parsedStack.panels.append(parsedPanel);
            }
            parsedOrder.stacks.append(parsedStack);
        }
        record->orders.append(parsedOrder);
    }
    return true;
}
