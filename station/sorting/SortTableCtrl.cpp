#include "SortTableCtrl.h"

#include "SortingLog_p.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"

#include "config/CommonConfig.h"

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
#include <QThread>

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
        if (index.column() == 0 && (index.flags() & Qt::ItemIsEnabled) && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && option.rect.contains(static_cast<QMouseEvent *>(event)->pos())) {
            QMetaObject::invokeMethod(m_ctrl, "slot_selected_clicked", Qt::DirectConnection);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    SortTableCtrl *m_ctrl;
};

void moveToEnd(QVarLengthArray<int, 1> &rows, int index)
{
    const auto at = std::find(rows.begin(), rows.end(), index);
    if (at != rows.end())
        rows.remove(int(at - rows.begin()));
    rows.append(index);
}

} // namespace

// One row per entry: an open order's rows are filled once from the entries, so the rows
// are read from them rather than kept as twenty thousand times five items.
class SortTableModel : public QAbstractTableModel
{
public:
    struct Row
    {
        int entry;   // index into the entries
        int count;   // the figure of column 3
        bool sorted; // greyed at the bottom
    };

    SortTableModel(const QStringList &headers, QObject *parent)
        : QAbstractTableModel(parent)
        , m_headers(headers)
        , m_select(SortTableCtrl::tr("选择"))
    {
    }

    void reset(QVector<SortPanelPtr> entries, QVector<Row> rows)
    {
        beginResetModel();
        m_entries = std::move(entries);
        m_rows = std::move(rows);
        m_rowOf.fill(-1, m_entries.size());
        renumber(0);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows.size(); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_headers.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        const Row &row = m_rows.at(index.row());
        const SortPanelInfo &entry = *m_entries.at(row.entry);
        switch (index.column()) {
        case 0:
            return m_select;
        case 1:
            return entry.ID;
        case 2:
            return entry.name;
        case 3:
            return QString::number(row.count);
        case 4:
            return entry.stackNo;
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (!m_rows.at(index.row()).sorted)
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

    const Row &row(int r) const { return m_rows.at(r); }
    int rowOfEntry(int entry) const { return m_rowOf.value(entry, -1); }
    SortPanelPtr entryOfRow(int r) const
    {
        return r >= 0 && r < m_rows.size() ? m_entries.at(m_rows.at(r).entry) : SortPanelPtr();
    }

    void setCount(int r, int count)
    {
        m_rows[r].count = count;
        emit dataChanged(index(r, 3), index(r, 3));
    }

    void insertRow(int at, const Row &row)
    {
        beginInsertRows(QModelIndex(), at, at);
        m_rows.insert(at, row);
        renumber(at);
        endInsertRows();
    }

    void removeRow(int r)
    {
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.remove(r);
        renumber(r);
        endRemoveRows();
    }

private:
    void renumber(int from)
    {
        for (int r = from; r < m_rows.size(); ++r)
            m_rowOf[m_rows.at(r).entry] = r;
    }

    QStringList m_headers;
    QString m_select;
    QVector<SortPanelPtr> m_entries;
    QVector<Row> m_rows;
    QVector<int> m_rowOf; // per entry, its row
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
    QVector<SortTableModel::Row> rows;
    entries.reserve(panels.size());
    rows.reserve(panels.size());
    m_panels.reserve(m_panels.size() + panels.size());
    m_rowsById.reserve(panels.size());
    for (int i = 0; i < panels.size(); ++i) {
        const SortPanelPtr &entry = panels.at(i);
        m_panels.insert(entry->ID, entry);
        entries.append(entry);
        rows.append({i, projectList ? entry->num - entry->sortedNum : entry->num, false});
        m_rowsById[entry->ID].append(i);
    }
    m_model->reset(std::move(entries), std::move(rows));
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
        qCWarning(lcSorting).noquote() << text;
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
        const int index = m_model->row(row).entry;
        m_model->insertRow(m_model->rowCount(), {index, entry->num, true});
        m_model->removeRow(row);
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
        const int bottom = m_model->rowCount() - 1;
        const int index = m_model->row(bottom).entry;
        m_model->removeRow(bottom);
        m_model->insertRow(last.row, {index, count, false});
        RowList &rows = m_rowsById[last.entry->ID];
        moveToEnd(rows, index);
        std::sort(rows.begin(), rows.end(),
                  [this](int a, int b) { return m_model->rowOfEntry(a) < m_model->rowOfEntry(b); });
    }
    listenToCurrentCell(true);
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
    if (row < 0)
        return;
    QThread::msleep(100);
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
