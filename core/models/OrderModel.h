#pragma once

#include "velmor_core_export.h"

#include <QJsonObject>
#include <QString>

// An order header as the back ends send it.
struct VELMOR_CORE_EXPORT OrderModel
{
    OrderModel() = default;
    explicit OrderModel(QJsonObject obj);

    QString customerAddr;
    QString customerName;
    QString customerPhone;
    QString orderName;
    QString orderNo;
    QString orderId;
    QString orderStateDesc;
    int orderState = 0;
    int suitCount = 0;
};
