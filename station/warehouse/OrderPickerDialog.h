#pragma once
// What the two order pickers of the outbound page share: the form (search row, order table,
// paging row, commit row), the header check box, paging, the keyboard rule, the
// pre-selection and the recording of the ticked orders in OrderDataCache.

#include "MyDialog.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QCustomComboBox;

class OrderPickerDialog : public MyDialog
{
    Q_OBJECT
public:
    struct Column
    {
        const char *header; // translated in the dialog's context
        int width;          // 0: the default width
        bool hidden;
    };
    // Columns of the recorded fields; -1 for a field the picker does not record.
    struct RecordColumns
    {
        int customerName;
        int customerPhone;
        int customOrderNo;
        int orderName;
        int orderNo;
        int customerAddress;
        int receiverName;
        int receiverPhone;
        int receiverAddress;
        int factoryDeliveryDate;
    };
    ~OrderPickerDialog() override;

    // Ticks the rows of these order numbers on one 100-row page; accepts when all were
    // found, else lists the missing ones in a box and waits for the operator.
    void selectOrders(QStringList orderNumbers);
    // Records the ticked rows in OrderDataCache; true when they belong to different customers.
    bool collectCheckedOrders();

public slots:
    virtual void slotSearchCloudOrder() = 0;
    virtual void btn_ok_Action();
    void slotEdit_clicked();

protected:
    struct SearchInputs
    {
        int page;
        int pageSize;
        QDate begin;
        QDate end;
        int field;
        QString text;
    };

    OrderPickerDialog(QWidget *parent, const QString &objectName, const QSize &size, const QString &stateLabelName,
                      const RecordColumns &recordColumns);

    void keyPressEvent(QKeyEvent *event) override;

    SearchInputs readInputs() const;
    // A new model with these columns and rows (cells as text; column 0 becomes the tick).
    // `stretchColumn` takes the spare width; -1 stretches the last shown column.
    void rebuildTable(const QList<Column> &columns, const QList<QStringList> &rows, int stretchColumn);
    // Highest page, "共 n 条" and the page buttons for the page that was asked for.
    void updatePaging(int askedPage);
    // Resets the common filters and runs one search; the subclass sets its own presets first.
    void resetFilters(const QDate &begin, const QDate &end, int field);
    void connectSearchTriggers();
    static QDate monthsFromToday(int months);

    QFrame *frameBg = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;
    QDateEdit *dateEdit_begin = nullptr;
    QDateEdit *dateEdit_end = nullptr;
    QCustomComboBox *selectBox = nullptr;
    QLineEdit *selectLineEdit = nullptr;
    QLabel *stateLabel = nullptr;
    QCustomComboBox *cbx_orderState = nullptr;
    QPushButton *btnQuery = nullptr;
    QPushButton *resetBtn = nullptr;
    QTableView *tableView__Cloud = nullptr;
    QLabel *label_PageCount = nullptr;
    QPushButton *btn_first = nullptr;
    QPushButton *btn_pre = nullptr;
    QSpinBox *spinBox_PageIndex = nullptr;
    QPushButton *btn_next = nullptr;
    QPushButton *btn_end = nullptr;
    QComboBox *combo_PageSize = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancle = nullptr;
    QCheckBox *m_checkAll = nullptr;
    int m_recordCount = 1;

private:
    void setupForm(const QString &stateLabelName);
    void setupTableBehaviour();
    void setAllRowsChecked(bool checked);
    QStandardItemModel *model() const;

    RecordColumns m_recordColumns;
};
