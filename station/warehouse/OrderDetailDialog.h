#pragma once

#include "OrderPickerDialog.h"

// The outbound page's order picker for the platform (type 0) and the order platform
// (type 1). For the platform every ticked order must pass the pre-delivery check.
class OrderDetailDialog : public OrderPickerDialog
{
    Q_OBJECT
public:
    OrderDetailDialog(QWidget *parent, QStringList orderNumbers);
    ~OrderDetailDialog() override;

    using OrderPickerDialog::selectOrders;

public slots:
    void slotSearchCloudOrder() override;
    void btn_ok_Action() override;

private:
    void reset();
    QList<Column> columns() const;

    int m_systemType = 0;
};
