#pragma once
// The one way to write a file that holds a user's work or settings: a temp file
// beside the target, renamed over it only when everything was written.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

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

} // namespace velmor
