#pragma once
// Rows of a query as the sqlite3 program prints them: the independent reader of the
// label database in tests.

#include "CipherDb.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor::test {

// Fields split on a unit separator, so texts with "|" or "," stay whole.
inline QList<QStringList> sqlite3Rows(const QString &database, const QString &sql)
{
    const QByteArray out = testsupport::sqlite3Output(
        database, sql, {QStringLiteral("-list"), QStringLiteral("-separator"), QStringLiteral("\x1f")});
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QChar(0x1f));
    return rows;
}

} // namespace velmor::test
