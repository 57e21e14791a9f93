#pragma once
// The one way to write a file that holds a user's work or settings: a temp file
// beside the target, renamed over it only when everything was written.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cstdio>
#endif

namespace velmor {

inline bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // QSaveFile buffers: a failed flush (disk full, file size limit) would otherwise go
    // unnoticed by commit() and the cut file would replace the good one.
    if (file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Copies what `in` has left to `out`; false, with the reason, on a read or write error.
inline bool copyDeviceData(QIODevice &in, QIODevice &out, QString *error = nullptr)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 || out.write(buffer, n) != n) {
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            return false;
        }
    }
}

// Copies `source` to `target` through a temp file beside the target, so an interrupted copy
// never leaves a half-written target; the source's permissions go with it.
inline bool copyFileAtomically(const QString &source, const QString &target, QString *error = nullptr)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    if (!copyDeviceData(in, out, error)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QFile::setPermissions(target, in.permissions());
    return true;
}

// For caches that can be made again (thumbnails): the same temp file and rename, so a
// reader never sees half a file, but without waiting for the data to reach the disk.
inline bool writeCacheFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<const wchar_t *>(file.fileName().utf16()),
                                     reinterpret_cast<const wchar_t *>(path.utf16()), MOVEFILE_REPLACE_EXISTING);
#else
    const bool renamed = std::rename(QFile::encodeName(file.fileName()).constData(),
                                     QFile::encodeName(path).constData()) == 0;
#endif
    if (!renamed) {
        if (error)
            *error = QStringLiteral("cannot rename %1 to %2").arg(file.fileName(), path);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace velmor
