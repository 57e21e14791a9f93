#pragma once
// The readers take paths: the fuzzer's bytes become one file in a temp folder.

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline QString inputFile(const uint8_t *data, size_t size, const QString &name)
{
    static QTemporaryDir dir;
    static const bool quiet = qputenv("QT_LOGGING_RULES", "velmor.*=false");
    (void)quiet;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
