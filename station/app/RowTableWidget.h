#pragma once
// A table of thousands of rows that changes a row at a time while scans come in. A view
// repaints everything it shows after any row change, and painting its text is what a scan
// would spend its time on: here a single row taken out of the view moves the rows below it
// up by the window's own pixels, and a row added at the end paints only itself (with the rows
// whose cells changed while that waited to be laid out). Cell text is
// drawn from a cache of laid-out lines and the grid by plain fills. Everything else (sorting,
// refills, resets) repaints the whole view as usual.

#include <QRegion>
#include <QTableWidget>

class RowTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit RowTableWidget(QWidget *parent = nullptr);
    ~RowTableWidget() override;

    void doItemsLayout() override;
    void reset() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;

private:
    void needFullLayout() { m_full = true; }
    // Only appends and single removals since the last layout: what they changed is drawn.
    bool m_rowSteps = false;
    bool m_full = false;
    bool m_inLayout = false;
    QRegion m_appended; // the appended rows, in viewport coordinates after the layout
    int m_appendedFrom = -1;
    // Rows whose cells changed while a row step waited for its layout: the view leaves
    // those to the layout, which here draws only what the steps changed.
    int m_changedFrom = -1;
    int m_changedTo = -1;
};
