#pragma once
// Reading a whole file in a test.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmor::test {

// The file's bytes, or nothing when it cannot be opened.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace velmor::test
