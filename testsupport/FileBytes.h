#pragma once
// Reading and writing a whole file in a test.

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

// Replaces the file's content; false when it cannot be written whole.
inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace velmor::test
