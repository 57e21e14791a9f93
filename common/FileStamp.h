#pragma once
// What tells a change of a file without reading it, for readers that parse a small file
// once per change of it rather than once per value. Header-only, as the rest of common/.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

namespace velmor {

struct FileStamp
{
    bool isFile = false;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    // Which file: a link turned to another file of the same size and times is another file.
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp &o) const
    {
        return isFile == o.isFile && size == o.size && modified == o.modified && changed == o.changed
            && device == o.device && inode == o.inode;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }

    // A file changed within the last seconds may change again within the times'
    // resolution without a new stamp: only its bytes tell then.
    bool isFresh() const
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        return isFile && (now - modified < 2000 || now - changed < 2000);
    }
};

inline FileStamp fileStamp(const QString &path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.isFile = info.isFile();
    if (stamp.isFile) {
        stamp.size = info.size();
        stamp.modified = info.lastModified().toMSecsSinceEpoch();
        stamp.changed = info.metadataChangeTime().toMSecsSinceEpoch();
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            stamp.device = quint64(st.st_dev);
            stamp.inode = quint64(st.st_ino);
        }
    }
    return stamp;
}

} // namespace velmor
