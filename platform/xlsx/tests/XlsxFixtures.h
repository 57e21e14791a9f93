#pragma once
// Runs the fixture script beside the tests with Debian's python3, which has openpyxl.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// Other libraries' tests reuse the script (its "inspect" view) by naming it first.
#ifndef VELMOR_XLSX_FIXTURES
#define VELMOR_XLSX_FIXTURES VELMOR_TEST_DATA_DIR "/xlsxfixtures.py"
#endif

namespace xlsxtest {

// Standard output of the script; empty with `error` set when it failed.
inline QByteArray runFixtures(const QStringList &arguments, QString *error = nullptr)
{
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONWARNINGS"), QStringLiteral("ignore"));
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(env);
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(VELMOR_XLSX_FIXTURES)} + arguments);
    python.waitForFinished(-1);
    if (python.error() == QProcess::FailedToStart || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        if (error) {
            // Never empty: callers read an empty error as success.
            *error = QString::fromUtf8(python.readAllStandardError());
            if (error->isEmpty())
                *error = QStringLiteral("the fixture script failed: %1 (exit code %2)")
                             .arg(python.errorString())
                             .arg(python.exitCode());
        }
        return QByteArray();
    }
    return python.readAllStandardOutput();
}

inline bool makeFixture(const QStringList &arguments, QString *error)
{
    QString why;
    runFixtures(arguments, &why);
    if (!why.isEmpty() && error)
        *error = why;
    return why.isEmpty();
}

// Several fixtures made by one run of the script, side by side.
inline bool makeFixtures(const QList<QStringList> &commands, QString *error)
{
    QStringList arguments{QStringLiteral("batch")};
    for (const QStringList &command : commands)
        arguments << command << QStringLiteral("--");
    return makeFixture(arguments, error);
}

inline QJsonObject fixtureJson(const QStringList &arguments, QString *error)
{
    return QJsonDocument::fromJson(runFixtures(arguments, error)).object();
}

inline QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace xlsxtest
