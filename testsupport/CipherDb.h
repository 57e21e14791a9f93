#pragma once
// Keyed SQLite fixtures made and read back with the sqlcipher command-line tool, and the plain
// sqlite3 tool as the reader that must not understand them.

#include <QByteArray>
#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs SQL through a command-line shell on a database; stdout, or null with the error in *error.
inline QString runShell(const QString &program, const QString &path, const QString &sql,
                        QString *error = nullptr)
{
    QProcess p;
    p.start(program, {QStringLiteral("-batch"), path});
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = program + QStringLiteral(" does not start");
        return QString();
    }
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (error)
        *error = err;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString keySql(const QString &key)
{
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("PRAGMA key='%1';\n").arg(quoted);
}

// Runs SQL on a keyed database (created when missing) with the sqlcipher tool.
inline QString cipherSql(const QString &path, const QString &key, const QString &sql,
                         QString *error = nullptr)
{
    return runShell(QStringLiteral("sqlcipher"), path, keySql(key) + sql, error);
}

// The same SQL through Debian's plain sqlite3 tool.
inline QString plainSql(const QString &path, const QString &sql, QString *error = nullptr)
{
    return runShell(QStringLiteral("sqlite3"), path, sql, error);
}

// Runs one SQL text given as an argument to the sqlite3 tool, with its `options` before the
// database; its standard output. A failure is logged and answers what the tool wrote.
inline QByteArray sqlite3Output(const QString &path, const QString &sql, const QStringList &options = {})
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-batch")} + options + QStringList{path, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning() << "sqlite3 failed:" << p.readAllStandardError();
    return p.readAllStandardOutput();
}

} // namespace testsupport
