#pragma once
// The one way to write a file that holds a user's work or settings: a temp file
// beside the target, renamed over it only when everything was written.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace velmor {

// A failed write's reason: Qt's text, or the system's for the errno of the failing call
// where Qt has none ("Unknown error" when a full disk fails the flush).
inline QString writeFailure(const QFileDevice &file, int savedErrno)
{
    const QString text = file.errorString();
    if (savedErrno != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return text;
}

inline bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = writeFailure(file, errno);
        return false;
    }
    // QSaveFile buffers: a failed flush (disk full, file size limit) would otherwise go
    // unnoticed by commit() and the cut file would replace the good one.
    errno = 0;
    if (file.write(data) != data.size() || !file.flush()) {
        const int failure = errno;
        if (error)
            *error = writeFailure(file, failure);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        const int failure = errno;
        if (error)
            *error = writeFailure(file, failure);
        return false;
    }
    return true;
}

// Copies what `in` has left to `out`; false, with the reason, on a read or write error.
inline bool copyDeviceData(QIODevice &in, QIODevice &out, QString *error = nullptr)
{
    char buffer[64 * 1024];
    for (;;) {
        errno = 0;
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 || out.write(buffer, n) != n) {
            const int failure = errno;
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            if (error && n >= 0)
                if (const auto *file = qobject_cast<const QFileDevice *>(&out))
                    *error = writeFailure(*file, failure);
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
    errno = 0;
    if (!copyDeviceData(in, out, error) || !out.flush()) {
        const int failure = errno;
        if (error && error->isEmpty())
            *error = writeFailure(out, failure);
        out.cancelWriting();
        return false;
    }
    errno = 0;
    if (!out.commit()) {
        const int failure = errno;
        if (error)
            *error = writeFailure(out, failure);
        return false;
    }
    QFile::setPermissions(target, in.permissions());
    return true;
}

// Renames `from` over `to`, replacing an existing file in one step.
inline bool replaceFile(const QString &from, const QString &to, QString *error = nullptr)
{
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                                     reinterpret_cast<const wchar_t *>(to.utf16()), MOVEFILE_REPLACE_EXISTING);
#else
    const bool renamed = std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
    if (!renamed && error)
        *error = QStringLiteral("cannot rename %1 to %2").arg(from, to);
    return renamed;
}

// Puts a finished temp file (written beside `path`) in place of `path`: its data reaches
// the disk first, so a crash leaves either the old file or the whole new one.
inline bool commitTempFile(QTemporaryFile &file, const QString &path, QString *error = nullptr)
{
    errno = 0;
    bool synced = file.flush();
#ifdef Q_OS_WIN
    synced = synced && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    synced = synced && ::fsync(file.handle()) == 0;
#endif
    if (!synced) {
        const int failure = errno;
        if (error)
            *error = writeFailure(file, failure);
        return false;
    }
    file.close();
    // A temp file is private to its owner; the file it becomes keeps the permissions of the
    // one it replaces, or gets those of any new file of the station.
    const QFileInfo old(path);
    file.setPermissions(old.exists() ? old.permissions()
                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
    if (!replaceFile(file.fileName(), path, error))
        return false;
    file.setAutoRemove(false);
    return true;
}

// For caches that can be made again (thumbnails): the same temp file and rename, so a
// reader never sees half a file, but without waiting for the data to reach the disk.
inline bool writeCacheFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        const int failure = errno;
        if (error)
            *error = writeFailure(file, failure);
        return false;
    }
    file.close();
    // As a new file would be made; a temp file is private to its owner.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!replaceFile(file.fileName(), path, error))
        return false;
    file.setAutoRemove(false);
    return true;
}

} // namespace velmor
