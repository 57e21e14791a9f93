#pragma once

#include "OrderPickerDialog.h"

// The outbound page's order picker for the gateway back ends (MES, whole-line service):
// orders of at most 124 days, filtered by one search field and the production state.
class NivexaOrderDetailDialog : public OrderPickerDialog
{
    Q_OBJECT
public:
    NivexaOrderDetailDialog(QWidget *parent, QStringList orderNumbers);
    ~NivexaOrderDetailDialog() override;

    using OrderPickerDialog::selectOrders;

public slots:
    void slotSearchCloudOrder() override;
    void btn_ok_Action() override;

private:
    void reset();

    bool m_suppressRequest = false;
};
