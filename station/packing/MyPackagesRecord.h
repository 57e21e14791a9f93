#pragma once
// The pack record query page: packs recorded by the MES gateway within a date range, by
// state, order or pack number and packing account, 100 to a page. It only reads.

#include "PackModel.h"

#include <QList>
#include <QSharedPointer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class MyPackagesRecord : public QWidget
{
    Q_OBJECT
public:
    explicit MyPackagesRecord(QWidget *parent = nullptr);

    static constexpr int PageSize = 100;

public slots:
    void on_btnQuery_clicked();
    void slotEdit_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupForm();
    void initTable();
    void query();
    void fillTable();
    void reset();

    QDateEdit *dateEdit_begin = nullptr;
    QDateEdit *dateEdit_end = nullptr;
    QComboBox *cbx_packState = nullptr;
    QLineEdit *edit_orderNo = nullptr;
    QLineEdit *edit_packAccount = nullptr;
    QPushButton *btnQuery = nullptr;
    QPushButton *resetBtn = nullptr;
    QTableWidget *pkgTable = nullptr;
    QLabel *label_PageCount = nullptr;
    QPushButton *btn_first = nullptr;
    QPushButton *btn_pre = nullptr;
    QPushButton *btn_next = nullptr;
    QPushButton *btn_end = nullptr;
    QSpinBox *spinBox_PageIndex = nullptr;
    QComboBox *combo_PageSize = nullptr;

    int m_total = 0;
    QList<QSharedPointer<PackModel>> m_records;
};
