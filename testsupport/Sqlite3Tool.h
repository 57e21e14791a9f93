#pragma once
// Rows of a query as the sqlite3 program prints them: the independent reader of the
// label database in tests.

#include <QDebug>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmor::test {

// Fields split on a unit separator, so texts with "|" or "," stay whole.
inline QList<QStringList> sqlite3Rows(const QString &database, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-list"), QStringLiteral("-separator"),
                                        QStringLiteral("\x1f"), database, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning() << "sqlite3 failed:" << p.readAllStandardError();
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QChar(0x1f));
    return rows;
}

} // namespace velmor::test
