#pragma once

#include <QString>

namespace dbg {

// One order of an order list. Other back ends fill it too, so some members stay
// empty for the platform's list.
struct QuentaOrderInfo
{
    QString breakUserName;
    QString channelSalesMan;
    QString customerName;
    QString customerPhone;
    QString customerAddr;
    QString consigneeName;
    QString consigneePhone;
    QString consigneeAddr;
    QString diyOrderNo;
    QString orderDesc;
    QString orderName;
    QString orderNo;
    int orderRoom = 0;
    int orderState = 0;
    QString orderType;
    QString patchReason;
    QString saleBillNo;
    QString sourceOrderNo;
    QString submitDate; // station local time, "yyyy-MM-dd HH:mm:ss"
    QString batchNo;
    QString factoryDeliveryDate;
    QString roomName;
    QString orderStateText;
};

} // namespace dbg
