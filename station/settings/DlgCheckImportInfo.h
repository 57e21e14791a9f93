#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantList>

class QContextMenuEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// Shows tabular data for checking before it is taken over: the user names the columns
// through the header menu (one field per column, "(null)" clears, "<new>" asks for a name),
// marks the first and last data row on the table's context menu, searches, adds and deletes
// rows. Confirming needs every required field on a column and gathers the marked rows.
class DlgCheckImportInfo : public QDialog
{
    Q_OBJECT
public:
    // `rows`: the data, one list of cell texts per row; `fieldNames`: the names the header
    // menu offers; `requiredFields`: the names that must be on a column to confirm.
    DlgCheckImportInfo(const QList<QStringList> &rows, const QStringList &fieldNames, const QStringList &requiredFields,
                       QWidget *parent = nullptr);
    ~DlgCheckImportInfo() override;

    // What the last confirmation gathered: one list of cell texts per row, and the header
    // texts of every column (column 0 included).
    QList<QVariantList> importRows() const { return m_importRows; }
    QStringList headerNames() const { return m_headerNames; }

public slots:
    void slotOK();
    void slotCancel();
    void slotAdd();
    void slotDelete();
    void slotSearch();
    void slotSelectAll();
    void slotClearHead();
    void setSignHeaderMenu();
    void onHeaderClicked(int column);
    void slotVisibleItemsChanged(bool checked);
    void slotSignItemsChanged();
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool containsPoint(QWidget *widget, QPoint point);

private:
    void setupForm(int dataColumns);
    void fill(const QList<QStringList> &rows);
    QAction *addFieldAction(const QString &name, bool checked);
    void gather();
    void setNumber(int row);

    QStringList m_headerNames;
    QStringList m_requiredFields;
    QList<QVariantList> m_importRows;
    QWidget *m_rowMarkWidget = nullptr;
    QMenu *m_fieldMenu = nullptr;
    int m_currentColumn = 0;
    int m_startRow = 0;
    int m_endRow = 0;
    QPushButton *m_checkSelectAll = nullptr;
    QLineEdit *m_editSearch = nullptr;
    QLabel *m_labelFound = nullptr;
    QTableWidget *m_importTable = nullptr;
};
