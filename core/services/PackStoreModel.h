#pragma once

#include "velmor_core_export.h"

#include <QJsonObject>
#include <QString>

// One pack to be taken into storage.
struct VELMOR_CORE_EXPORT PackStoreModel
{
    QString packID;
    QString packNo;
    QString storeAreaCode;
    QString storeArea;
    QString storeDate;
    QString storeName;

    QJsonObject toJson() const;
};
