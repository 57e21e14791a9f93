#pragma once

#include <QString>

namespace dbg {

// Outcome of a platform login: succeeded when userID is not empty, else message says why.
struct CustomerInfo
{
    QString userID;
    QString userName;
    QString channelID;
    QString organID;
    QString organName;
    QString message;
};

} // namespace dbg
