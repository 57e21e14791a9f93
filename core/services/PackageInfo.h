#pragma once

#include <QDateTime>
#include <QString>

// One package as the package queries return it.
struct PackageInfo
{
    QString orderNo;
    QString pkgNo;
    QString channelName;
    QString customerInfo;
    QString packType; // "板件" or "五金"
    QString packBarCode;
    QString partCount; // decimal text
    QString storeName;
    int packState = 0;
    QString deliveryID;
    QDateTime createDate; // invalid when the service's text does not match
};
