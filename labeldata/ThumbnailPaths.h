#pragma once
// Where the thumbnails of boards and panels live; ids from the cutting files become
// one safe file-name component each.

#include "LabelDataLog.h"
#include "cBoard.h"
#include "common/BaseFolder.h"
#include "common/SafePath.h"

#include <QCryptographicHash>

#include <cmath>

namespace labeldata {

inline QString thumbnailFolder()
{
    return velmor::baseFolder() + cBoard::getThumbnailImageDirPath();
}

inline QString thumbnailSubFolder(const char *sub)
{
    return thumbnailFolder() + QLatin1Char('/') + QLatin1String(sub);
}

// An id as a file name stem: no separators or ".." can leave the folder. Ids that
// cleaning changes get a short hash of the id itself, so that distinct ids ("1001 "
// and "1001", "A/1" and "A_1") never share a picture.
inline QString thumbnailStem(const QString &id)
{
    const QString stem = velmor::sanitizePathComponent(id);
    if (stem == id)
        return stem;
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return (stem.isEmpty() ? QStringLiteral("_") : stem) + QLatin1Char('~') + QString::fromLatin1(hash);
}

} // namespace labeldata

class QImage;

namespace labeldata {

// Pictures beyond these are skipped: one panel typed 20 m square, or a board 1 mm
// wide, would otherwise ask for gigabytes and many seconds per picture.
constexpr double kMaxPicturePixels = 30e6;
constexpr double kMaxPictureSide = 32767;

// True when a picture of width x height pixels may be drawn; a log line otherwise.
inline bool pictureFits(double width, double height, const QString &what)
{
    if (std::isfinite(width) && std::isfinite(height) && width <= kMaxPictureSide && height <= kMaxPictureSide
        && width * height <= kMaxPicturePixels)
        return true;
    qCWarning(lcLabelData).noquote() << QStringLiteral("picture skipped: %1 would be %2 x %3 pixels (at most %4)")
        .arg(what).arg(width, 0, 'g', 10).arg(height, 0, 'g', 10).arg(kMaxPicturePixels, 0, 'g', 10);
    return false;
}

enum class ImageUse {
    Cache,   // a thumbnail, redrawn when lost: not synced to disk
    Kept,    // a picture handed to the caller: synced before the rename
};

// Saves through a temp file and a rename; false (logged) when it failed.
bool saveImage(const QImage &image, const QString &path, const char *format, ImageUse use = ImageUse::Cache);

} // namespace labeldata
