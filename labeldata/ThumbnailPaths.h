#pragma once
// Where the thumbnails of boards and panels live; ids from the cutting files become
// one safe file-name component each.

#include "cBoard.h"
#include "common/BaseFolder.h"
#include "common/SafePath.h"

namespace labeldata {

inline QString thumbnailFolder()
{
    return velmor::baseFolder() + cBoard::getThumbnailImageDirPath();
}

inline QString thumbnailSubFolder(const char *sub)
{
    return thumbnailFolder() + QLatin1Char('/') + QLatin1String(sub);
}

// An id as a file name stem: no separators or ".." can leave the folder.
inline QString thumbnailStem(const QString &id)
{
    const QString stem = velmor::sanitizePathComponent(id);
    return stem.isEmpty() ? QStringLiteral("_") : stem;
}

} // namespace labeldata

class QImage;

namespace labeldata {

enum class ImageUse {
    Cache,   // a thumbnail, redrawn when lost: not synced to disk
    Kept,    // a picture handed to the caller: synced before the rename
};

// Saves through a temp file and a rename; false (logged) when it failed.
bool saveImage(const QImage &image, const QString &path, const char *format, ImageUse use = ImageUse::Cache);

} // namespace labeldata
