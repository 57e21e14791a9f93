#pragma once
// Cutting a child process short at a chosen point of its work.

#include <QByteArray>
#include <QProcess>

namespace velmor::test {

// Reads the started `child` until it has written `lines` lines (or ended), then kills it
// with SIGKILL and waits for it. Returns all it wrote, what came with the kill included.
inline QByteArray killAfterLines(QProcess &child, int lines)
{
    QByteArray out;
    while (out.count('\n') < lines && child.state() == QProcess::Running) {
        child.waitForReadyRead(5000);
        out += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished(10000);
    return out + child.readAllStandardOutput();
}

} // namespace velmor::test
