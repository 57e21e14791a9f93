#pragma once
// One pack row of the outbound page's pack table, as the delivery list reads it.

#include <QString>

struct OutboundPackRow
{
    QString orderNo;
    QString packType;
    QString packBarcode;
    QString partCount; // as the table shows it; not always a number
    QString storageLocation;
};

// The warehouse pages know the same record by this name.
using DeliveryListRow = OutboundPackRow;
