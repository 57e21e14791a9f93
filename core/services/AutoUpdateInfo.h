#pragma once

#include <QString>

namespace dbg {

// One update item of the product.
struct AutoUpdateInfo
{
    QString fileDir;
    QString fileName;
    QString modifyDate;
    QString modifyUserCode;
    QString modifyUserName;
    QString ossKey;
    QString productID;
    QString updateItemID;
    qint64 updateTimeStamp = 0;
    int updateType = 0;
    QString updateVersion;
};

} // namespace dbg
