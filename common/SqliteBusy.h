#pragma once
// Whether a statement failed because another connection holds a lock it needs, so that a
// database in use elsewhere is told apart from one that refuses the statement.

#include <QSqlError>
#include <QString>

namespace velmor {

// SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
inline bool isSqliteBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 || code == 6);
}

} // namespace velmor
