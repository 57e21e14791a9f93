#pragma once
// The panel table of one order of a sort task: open rows with a "选择" button, sorted rows
// greyed at the bottom. The page hands a scan to one order's table, which acts on its own rows.

#include "SortTaskInfo.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <QWidget>

class QModelIndex;
class QTableView;
class SortTableModel;

class SortTableCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit SortTableCtrl(QWidget *parent = nullptr);
    ~SortTableCtrl() override;

    void setPanels(QList<SortPanelPtr> panels);
    // The fixed columns and a readable panel name column, with the frame.
    static int minimumTableWidth();
    // The view; its model holds one row per entry (open rows, then sorted ones).
    QTableView *table() const { return m_table; }
    // Takes back the count of the last accepted panel (its record could not be written):
    // the entry's count and its row are as before the scan.
    void undoLastSort();
    // The entry the last sort counted (null before the first): the page counts and records
    // that entry, not another of the same ID.
    SortPanelPtr lastSorted() const { return m_lastSort.entry; }
    // A row of this ID still waits to be sorted.
    bool isWaiting(const QString &id) const;

signals:
    // isSelect: the panel was just counted as sorted; isScan: from the scan entry or a row
    // selection rather than from the "选择" button.
    void on_selected_boardID(QString id, int stackID, bool isSelect, bool isScan = true);

public slots:
    void on_selectBoardByScan(QString id, int stackID, bool isSelect);

private slots:
    void slot_selected_clicked();
    void slot_currentCellChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    void initTable();
    void sortRow(int row, int stackNo, bool isScan);
    void listenToCurrentCell(bool on);
    SortPanelPtr entryOfRow(int row) const;

    QStringList m_headers;
    QHash<QString, SortPanelPtr> m_panels;
    // Per ID the entries (by index) of its rows from the top: open rows, then sorted ones.
    // Rows only ever move to the bottom, so this order holds as the table changes.
    using RowList = QVarLengthArray<int, 1>; // most IDs have one row: no allocation of its own
    QHash<QString, RowList> m_rowsById;
    QString m_buttonStyle;
    SortTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    struct LastSort
    {
        SortPanelPtr entry;
        int previousSortedNum = 0;
        int row = -1;
        bool moved = false;
    } m_lastSort;
};
