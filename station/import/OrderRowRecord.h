#pragma once
// One order row of the outbound page's order pickers, as the order data cache keeps it.

#include <QString>

struct OrderRowRecord
{
    QString customerName;
    QString customerPhone;
    QString customOrderNo;
    QString orderName;
    QString orderNo;
    QString customerAddress;
    QString receiverName;
    QString receiverPhone;
    QString receiverAddress;
    QString factoryDeliveryDate;
};
