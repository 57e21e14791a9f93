#include "SortTableCtrl.h"
#include "RowButtonDelegate.h"

#include "SortingLog_p.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"

#include "config/CommonConfig.h"
#include "common/LogText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QAbstractTableModel>
#include <QTableView>

#include <algorithm>

namespace {

// The "选择" buttons of open rows, painted in the buttons' style and acting on a click:
// twenty thousand button widgets would take seconds to build and to lay out on every move.
class SelectButtonDelegate : public QStyledItemDelegate
{
public:
    SelectButtonDelegate(SortTableCtrl *table, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_ctrl(table)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != 0 || !(index.flags() & Qt::ItemIsEnabled)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyle *style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        painter->save();
        QFont font = option.font;
        font.setBold(true);
        font.setUnderline(true);
        painter->setFont(font);
        const bool hover = option.state & QStyle::State_MouseOver;
        // On the selection's blue the link blue would vanish: the selection's text colour then.
        if (option.state & QStyle::State_Selected)
            painter->setPen(option.palette.color(QPalette::HighlightedText));
        else
            painter->setPen(hover ? QColor(0x45, 0xA5, 0xFF) : QColor(0x19, 0x8F, 0xFF));
        QRect button = option.rect;
        button.setWidth(qMin(50, button.width()));
        button.adjust(4, 0, 0, 0);
        painter->drawText(button, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_doubleClick.watch(option.widget);
        if (index.column() == 0 && (index.flags() & Qt::ItemIsEnabled) && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && option.rect.contains(static_cast<QMouseEvent *>(event)->pos())) {
            // The sorted row has gone to the bottom: a double-click's second half would sort
            // the row that moved up under the pointer.
            if (m_doubleClick.isSecondHalf())
                return true;
            QMetaObject::invokeMethod(m_ctrl, "slot_selected_clicked", Qt::DirectConnection);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    SortTableCtrl *m_ctrl;
    RowButtonDoubleClick m_doubleClick;
};

void moveToEnd(QVarLengthArray<int, 1> &rows, int index)
{
    const auto at = std::find(rows.begin(), rows.end(), index);
    if (at != rows.end())
        rows.remove(int(at - rows.begin()));
    rows.append(index);
}

} // namespace

// One row per entry: an order's rows are read from its entries rather than kept as twenty
// thousand times five items. Open rows stand in entry order, sorted rows follow in the
// order they were sorted (rows only ever move to the bottom, and an undo moves the last
// one back), so the open rows are counted in a Fenwick tree: a row moves, and a row is
// found for an entry, in log n steps rather than by renumbering the rows below it.
class SortTableModel : public QAbstractTableModel
{
public:
    SortTableModel(const QStringList &headers, QObject *parent)
        : QAbstractTableModel(parent)
        , m_headers(headers)
        , m_select(SortTableCtrl::tr("选择"))
    {
    }

    void reset(QVector<SortPanelPtr> entries, QVector<int> counts)
    {
        beginResetModel();
        m_entries = std::move(entries);
        m_counts = std::move(counts);
        const int n = m_entries.size();
        m_sorted.fill(false, n);
        m_sortedPos.fill(-1, n);
        m_sortedOrder.clear();
        m_open = n;
        m_tree.fill(0, n + 1);
        for (int i = 1; i <= n; ++i) {
            m_tree[i] += 1;
            const int parent = i + (i & -i);
            if (parent <= n)
                m_tree[parent] += m_tree[i];
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_open + m_sortedOrder.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_headers.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        const int k = entryIndexOfRow(index.isValid() ? index.row() : -1);
        if (k < 0)
            return QVariant();
        const SortPanelInfo &entry = *m_entries.at(k);
        switch (index.column()) {
        case 0:
            return m_select;
        case 1:
            return entry.ID;
        case 2:
            return entry.name;
        case 3:
            return QString::number(m_counts.at(k));
        case 4:
            return entry.stackNo;
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const int k = entryIndexOfRow(index.isValid() ? index.row() : -1);
        if (k < 0)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (!m_sorted.at(k))
            f |= Qt::ItemIsEnabled;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_headers.at(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    }

    // The entry (by index) shown in a row, or -1.
    int entryIndexOfRow(int row) const
    {
        if (row < 0 || row >= rowCount())
            return -1;
        return row < m_open ? nthOpen(row) : m_sortedOrder.at(row - m_open);
    }
    SortPanelPtr entryOfRow(int row) const
    {
        const int k = entryIndexOfRow(row);
        return k < 0 ? SortPanelPtr() : m_entries.at(k);
    }
    int rowOfEntry(int k) const { return m_sorted.at(k) ? m_open + m_sortedPos.at(k) : openBefore(k); }

    void setCount(int row, int count)
    {
        m_counts[entryIndexOfRow(row)] = count;
        emit dataChanged(index(row, 3), index(row, 3));
    }

    // The open row becomes a sorted row at the bottom, showing `count`.
    void moveToBottom(int row, int count)
    {
        const int k = entryIndexOfRow(row);
        beginRemoveRows(QModelIndex(), row, row);
        addOpen(k, -1);
        m_sorted[k] = true;
        endRemoveRows();
        const int bottom = rowCount();
        beginInsertRows(QModelIndex(), bottom, bottom);
        m_sortedPos[k] = m_sortedOrder.size();
        m_sortedOrder.append(k);
        m_counts[k] = count;
        endInsertRows();
    }

    // The last sorted row becomes open again, in its place among the open rows.
    void reopenLast(int count)
    {
        if (m_sortedOrder.isEmpty())
            return;
        const int k = m_sortedOrder.last();
        const int bottom = rowCount() - 1;
        beginRemoveRows(QModelIndex(), bottom, bottom);
        m_sortedOrder.removeLast();
        m_sortedPos[k] = -1;
        endRemoveRows();
        const int row = openBefore(k);
        beginInsertRows(QModelIndex(), row, row);
        m_sorted[k] = false;
        addOpen(k, +1);
        m_counts[k] = count;
        endInsertRows();
    }

private:
    void addOpen(int k, int delta)
    {
        m_open += delta;
        for (int i = k + 1; i < m_tree.size(); i += i & -i)
            m_tree[i] += delta;
    }
    // Open entries with an index below k.
    int openBefore(int k) const
    {
        int n = 0;
        for (int i = k; i > 0; i -= i & -i)
            n += m_tree.at(i);
        return n;
    }
    // The index of the open entry with `rank` open entries before it.
    int nthOpen(int rank) const
    {
        int pos = 0;
        int step = 1;
        while (step * 2 < m_tree.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step < m_tree.size() && m_tree.at(pos + step) <= rank) {
                pos += step;
                rank -= m_tree.at(pos);
            }
        }
        return pos;
    }

    QStringList m_headers;
    QString m_select;
    QVector<SortPanelPtr> m_entries;
    QVector<int> m_counts; // per entry, the figure of column 3
    QVector<bool> m_sorted;
    QVector<int> m_tree;        // Fenwick tree of the open entries
    int m_open = 0;
    QVector<int> m_sortedOrder; // the sorted rows' entries, top down
    QVector<int> m_sortedPos;   // per sorted entry, its place in m_sortedOrder
};

SortTableCtrl::SortTableCtrl(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SortTableCtrl"));
    resize(400, 449);
    setWindowTitle(tr("SortTableCtrl"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    grid->addWidget(m_table, 0, 0);
    m_buttonStyle = QStringLiteral(
        "QPushButton{min-width:50px;max-width:50px;background:transparent;font-weight:bold;"
        "text-decoration:underline;color:#198FFF;border:none;text-align:left;}"
        "QPushButton:hover{color:#45A5FF;}"
        "QPushButton:disabled{color:#92989F;background:#F6F6F6;border:1px solid #D3D9DE;border-radius:4px;}");
    initTable();
}

SortTableCtrl::~SortTableCtrl() = default;

int SortTableCtrl::minimumTableWidth()
{
    return 60 + 140 + 120 + 60 + 60 + 4;
}

void SortTableCtrl::initTable()
{
    m_headers = QStringList{tr("操作"), tr("板件ID"), tr("板件名称"), tr("数量"), tr("堆垛号")};
    m_model = new SortTableModel(m_headers, this);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalScrollBar()->hide();
    m_table->verticalScrollBar()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setItemDelegate(new SelectButtonDelegate(this, m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 140);
    m_table->setColumnWidth(3, 60);
    m_table->setColumnWidth(4, 60);
    listenToCurrentCell(true);
}

void SortTableCtrl::listenToCurrentCell(bool on)
{
    if (on)
        connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &SortTableCtrl::slot_currentCellChanged, Qt::UniqueConnection);
    else
        disconnect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   &SortTableCtrl::slot_currentCellChanged);
}

void SortTableCtrl::setPanels(QList<SortPanelPtr> panels)
{
    listenToCurrentCell(false);
    m_rowsById.clear();
    const bool projectList = CommonConfig::instance()->getProjListConfig();
    QVector<SortPanelPtr> entries;
    QVector<int> counts;
    entries.reserve(panels.size());
    counts.reserve(panels.size());
    m_panels.reserve(m_panels.size() + panels.size());
    m_rowsById.reserve(panels.size());
    for (int i = 0; i < panels.size(); ++i) {
        const SortPanelPtr &entry = panels.at(i);
        m_panels.insert(entry->ID, entry);
        entries.append(entry);
        counts.append(projectList ? entry->num - entry->sortedNum : entry->num);
        m_rowsById[entry->ID].append(i);
    }
    m_model->reset(std::move(entries), std::move(counts));
    if (!panels.isEmpty()) {
        m_table->setCurrentIndex(m_model->index(0, 1));
        emit on_selected_boardID(panels.first()->ID, panels.first()->stackNo.toInt(), false, true);
    }
    listenToCurrentCell(true);
}

SortPanelPtr SortTableCtrl::entryOfRow(int row) const
{
    return m_model->entryOfRow(row);
}

void SortTableCtrl::sortRow(int row, int stackNo, bool isScan)
{
    const SortPanelPtr entry = entryOfRow(row);
    if (!entry)
        return;
    const QString id = entry->ID;
    if (entry->num == entry->sortedNum) {
        const QString text = tr("%1堆垛已存在该板件%2，请勿重复扫描").arg(stackNo).arg(id);
        qCWarning(lcSorting).noquote() << velmor::forLog(text, velmor::logMessageChars);
        showToast(this, tr("错误"), text);
        const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
        if (voice.IsOpenMp3)
            VoicePlayer::instance()->playSound(false);
        else if (voice.IsOpen)
            VoicePlayer::instance()->speak(tr("%1堆垛已存在该板件，请勿重复扫描").arg(stackNo).toStdWString());
        emit on_selected_boardID(id, stackNo, false, false);
        return;
    }
    listenToCurrentCell(false);
    const int remaining = entry->num - entry->sortedNum;
    m_lastSort = LastSort{entry, entry->sortedNum, row, false};
    if (CommonConfig::instance()->getProjListConfig() && remaining > 1) {
        ++entry->sortedNum;
        m_model->setCount(row, remaining - 1);
    } else {
        entry->sortedNum = entry->num;
        const int index = m_model->entryIndexOfRow(row);
        m_model->moveToBottom(row, entry->num);
        moveToEnd(m_rowsById[id], index);
        m_lastSort.moved = true;
    }
    emit on_selected_boardID(id, stackNo, true, isScan);
    listenToCurrentCell(true);
}

void SortTableCtrl::undoLastSort()
{
    const LastSort last = m_lastSort;
    m_lastSort = LastSort();
    if (!last.entry)
        return;
    listenToCurrentCell(false);
    last.entry->sortedNum = last.previousSortedNum;
    const bool projectList = CommonConfig::instance()->getProjListConfig();
    const int count = projectList ? last.entry->num - last.entry->sortedNum : last.entry->num;
    if (!last.moved) {
        m_model->setCount(last.row, count);
    } else {
        // The sorted row went last; it becomes the open row it was, in its old place.
        const int index = m_model->entryIndexOfRow(m_model->rowCount() - 1);
        m_model->reopenLast(count);
        RowList &rows = m_rowsById[last.entry->ID];
        moveToEnd(rows, index);
        std::sort(rows.begin(), rows.end(),
                  [this](int a, int b) { return m_model->rowOfEntry(a) < m_model->rowOfEntry(b); });
    }
    listenToCurrentCell(true);
}

bool SortTableCtrl::isWaiting(const QString &id) const
{
    const auto found = m_rowsById.constFind(id);
    if (found == m_rowsById.constEnd())
        return false;
    for (const int index : *found) {
        const SortPanelPtr entry = entryOfRow(m_model->rowOfEntry(index));
        if (entry && entry->num != entry->sortedNum)
            return true;
    }
    return false;
}

void SortTableCtrl::on_selectBoardByScan(QString id, int stackID, bool)
{
    const auto found = m_rowsById.constFind(id);
    if (found == m_rowsById.constEnd() || found->isEmpty())
        return;
    // Two cabinets of one order can hold the same panel ID on different stacks. A scan sorts
    // the first row of that ID still waiting, on its own stack; the signalled stack only
    // chooses among waiting rows (a replayed record names the stack it counted on).
    int waiting = -1;
    for (const int index : *found) {
        const int row = m_model->rowOfEntry(index);
        const SortPanelPtr entry = entryOfRow(row);
        if (!entry || entry->num == entry->sortedNum)
            continue;
        if (entry->stackNo.toInt() == stackID) {
            sortRow(row, stackID, true);
            return;
        }
        if (waiting < 0)
            waiting = row;
    }
    if (waiting >= 0)
        sortRow(waiting, entryOfRow(waiting)->stackNo.toInt(), true);
    else
        sortRow(m_model->rowOfEntry(found->first()), stackID, true); // every one sorted: the refusal
}

void SortTableCtrl::slot_selected_clicked()
{
    const int row = m_table->currentIndex().row();
    // The press on the button has already made its row the current one (the view sets the
    // current index on the press, before the delegate sees the release), so there is nothing
    // to wait for here.
    if (row < 0)
        return;
    sortRow(row, entryOfRow(row)->stackNo.toInt(), false);
}

void SortTableCtrl::slot_currentCellChanged(const QModelIndex &current, const QModelIndex &)
{
    const int row = current.row();
    if (row < 0 || row >= m_model->rowCount() || current.column() == 0)
        return;
    const SortPanelPtr entry = entryOfRow(row);
    emit on_selected_boardID(entry->ID, entry->stackNo.toInt(), false, true);
}
