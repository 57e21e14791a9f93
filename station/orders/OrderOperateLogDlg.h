#pragma once
// The operation log of the orders ticked in an order tab, one order and one page at a time:
// type 0 the platform's log by order number, type 3 the gateway's log by record id.

#include <QDialog>
#include <QMap>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class OrderOperateLogDlg : public QDialog
{
    Q_OBJECT
public:
    // `orders`: order number -> log key (the gateway's record id for type 3); at least one.
    OrderOperateLogDlg(QMap<QString, QString> orders, int type, QWidget *parent = nullptr);
    ~OrderOperateLogDlg() override;

public slots:
    void slotOrderLogChanged(QString curOrderNo);

private:
    void setupForm();
    int pageSize() const;

    QMap<QString, QString> m_orders;
    int m_recordCount = 0;
    int m_type = 0;

    QComboBox *cbx_ordersList = nullptr;
    QTableWidget *tableWidget = nullptr;
    QLabel *label_PageCount = nullptr;
    QPushButton *btn_pre = nullptr;
    QSpinBox *spinBox_PageIndex = nullptr;
    QPushButton *btn_next = nullptr;
    QComboBox *combo_PageSize = nullptr;
};
