#pragma once
// Debian's python3 as the suites' independent reader (json, configparser, ElementTree, zlib).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmor::test {

// Runs /usr/bin/python3 with `arguments` ("-c" and a program, or a script, then its
// arguments), writing `input` to its standard input. `out` gets its standard output. False
// when it does not finish within 30 s or exits non-zero; `error` then gets its standard error.
inline bool runPython(const QStringList &arguments, const QByteArray &input, QByteArray *out,
                      QString *error = nullptr)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!input.isEmpty())
        py.write(input);
    py.closeWriteChannel();
    const bool ok = py.waitForFinished(30000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
    *out = py.readAllStandardOutput();
    if (!ok && error)
        *error = QString::fromUtf8(py.readAllStandardError());
    return ok;
}

} // namespace velmor::test
