#pragma once
// The packing pages' log category.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPacking)

// A scan as the log keeps it: a bar code whole, anything longer (a pasted file, a stuck
// scanner) as its start and its length, so one scan never floods the daily log.
inline QString scanForLog(const QString &scan)
{
    constexpr int kept = 64;
    if (scan.size() <= kept)
        return scan;
    return scan.left(kept) + QStringLiteral("…(%1 chars)").arg(scan.size());
}
