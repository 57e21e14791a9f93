#pragma once
// Rows of a query as the sqlite3 program prints them: the independent reader of the
// label database in tests.

#include "CipherDb.h"

#include <QList>
#include <QProcess>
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

// Another program holding a database as its open transaction leaves it (a database browser
// showing a table holds a read lock): the sqlite3 program runs `sql` ("BEGIN; SELECT ...;")
// and keeps its transaction until release() or the end of the object.
class Sqlite3Holder
{
public:
    bool hold(const QString &database, const QByteArray &sql)
    {
        m_program.start(QStringLiteral("sqlite3"), {database});
        if (!m_program.waitForStarted())
            return false;
        m_program.write(sql + "\nSELECT 'held';\n");
        QByteArray out;
        while (!out.contains("held") && m_program.waitForReadyRead(30000))
            out += m_program.readAllStandardOutput();
        return out.contains("held");
    }
    void release()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.closeWriteChannel();
        if (!m_program.waitForFinished(30000))
            m_program.kill();
    }
    ~Sqlite3Holder() { release(); }

private:
    QProcess m_program;
};

} // namespace velmor::test
