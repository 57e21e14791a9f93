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
#include <QTableWidget>
#include <QThread>

#include <algorithm>

namespace {

constexpr int EntryRole = Qt::UserRole + 1;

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

QTableWidgetItem *plainItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

} // namespace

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
    m_table = new QTableWidget(this);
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
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalScrollBar()->hide();
    m_table->verticalScrollBar()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setItemDelegate(new SelectButtonDelegate(this, m_table));
    m_headers = QStringList{tr("操作"), tr("板件ID"), tr("板件名称"), tr("数量"), tr("堆垛号")};
    m_table->setColumnCount(m_headers.size());
    m_table->setHorizontalHeaderLabels(m_headers);
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 140);
    m_table->setColumnWidth(3, 60);
    m_table->setColumnWidth(4, 60);
    for (int c = 0; c < m_headers.size(); ++c)
        m_table->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listenToCurrentCell(true);
}

void SortTableCtrl::listenToCurrentCell(bool on)
{
    if (on)
        connect(m_table, &QTableWidget::currentCellChanged, this, &SortTableCtrl::slot_currentCellChanged,
                Qt::UniqueConnection);
    else
        disconnect(m_table, &QTableWidget::currentCellChanged, this, &SortTableCtrl::slot_currentCellChanged);
}

void SortTableCtrl::setPanels(QList<SortPanelPtr> panels)
{
    listenToCurrentCell(false);
    if (m_table->rowCount() > 0)
        m_table->clearContents();
    m_table->setRowCount(0);
    m_rowsById.clear();
    m_entries.clear();
    const bool projectList = CommonConfig::instance()->getProjListConfig();
    const QString select = tr("选择");
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(panels.size());
    m_entries.reserve(panels.size());
    for (int i = 0; i < panels.size(); ++i) {
        const SortPanelPtr &entry = panels.at(i);
        m_panels.insert(entry->ID, entry);
        m_entries.append(entry);
        auto *id = plainItem(entry->ID);
        id->setData(EntryRole, i);
        m_table->setItem(i, 0, plainItem(select));
        m_table->setItem(i, 1, id);
        m_table->setItem(i, 2, plainItem(entry->name));
        m_table->setItem(i, 3, plainItem(QString::number(projectList ? entry->num - entry->sortedNum : entry->num)));
        m_table->setItem(i, 4, plainItem(entry->stackNo));
        m_rowsById[entry->ID].append(id);
    }
    m_table->setUpdatesEnabled(true);
    if (!panels.isEmpty()) {
        m_table->setCurrentCell(0, 1);
        emit on_selected_boardID(panels.first()->ID, panels.first()->stackNo.toInt(), false, true);
    }
    listenToCurrentCell(true);
}

SortPanelPtr SortTableCtrl::entryOfRow(int row) const
{
    const QTableWidgetItem *id = m_table->item(row, 1);
    if (!id)
        return {};
    const int index = id->data(EntryRole).toInt();
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : SortPanelPtr();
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
        m_table->item(row, 3)->setText(QString::number(remaining - 1));
    } else {
        entry->sortedNum = entry->num;
        QTableWidgetItem *oldId = m_table->item(row, 1);
        const QStringList cells{tr("选择"), id, m_table->item(row, 2)->text(), QString::number(entry->num),
                                m_table->item(row, 4)->text()};
        const int bottom = m_table->rowCount();
        m_table->insertRow(bottom);
        QTableWidgetItem *newId = nullptr;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = plainItem(cells.at(c));
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            if (c == 1) {
                item->setData(EntryRole, oldId->data(EntryRole));
                newId = item;
            }
            m_table->setItem(bottom, c, item);
        }
        QList<QTableWidgetItem *> &rows = m_rowsById[id];
        rows.removeOne(oldId);
        rows.append(newId);
        m_table->removeRow(row);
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
    const QString count = QString::number(projectList ? last.entry->num - last.entry->sortedNum : last.entry->num);
    if (!last.moved) {
        m_table->item(last.row, 3)->setText(count);
    } else {
        // The sorted row went last; it becomes the open row it was, in its old place.
        const int bottom = m_table->rowCount() - 1;
        QTableWidgetItem *sortedId = m_table->item(bottom, 1);
        const QVariant index = sortedId->data(EntryRole);
        const QString name = m_table->item(bottom, 2)->text();
        const QString stack = m_table->item(bottom, 4)->text();
        QList<QTableWidgetItem *> &rows = m_rowsById[last.entry->ID];
        rows.removeOne(sortedId);
        m_table->removeRow(bottom);
        m_table->insertRow(last.row);
        auto *id = plainItem(last.entry->ID);
        id->setData(EntryRole, index);
        m_table->setItem(last.row, 0, plainItem(tr("选择")));
        m_table->setItem(last.row, 1, id);
        m_table->setItem(last.row, 2, plainItem(name));
        m_table->setItem(last.row, 3, plainItem(count));
        m_table->setItem(last.row, 4, plainItem(stack));
        rows.append(id);
        std::sort(rows.begin(), rows.end(),
                  [this](QTableWidgetItem *a, QTableWidgetItem *b) { return m_table->row(a) < m_table->row(b); });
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
    for (QTableWidgetItem *item : *found) {
        const int row = m_table->row(item);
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
        sortRow(m_table->row(found->first()), stackID, true); // every one sorted: the refusal
}

void SortTableCtrl::slot_selected_clicked()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    QThread::msleep(100);
    sortRow(row, m_table->item(row, 4)->text().toInt(), false);
}

void SortTableCtrl::slot_currentCellChanged(int row, int col, int, int)
{
    if (row < 0 || row >= m_table->rowCount() || col == 0)
        return;
    emit on_selected_boardID(m_table->item(row, 1)->text(), m_table->item(row, 4)->text().toInt(), false, true);
}
