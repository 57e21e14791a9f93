#pragma once
// Settings files (station settings, the defaults file): their bound and the one way they
// are read, bounded and parsed once per change of the file rather than once per value.
// Header-only, as the rest of common/.

#include "common/FileStamp.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

namespace velmor {

// Settings files are kilobytes; a larger one is not read, nor written past the bound.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

inline QString settingsTooLargeText()
{
    return QCoreApplication::translate("SettingManager", "设置文件超过%1 KB，不予读取")
        .arg(kMaxSettingsFileBytes / 1024);
}

// At most one byte past the bound, enough to tell a file too large.
inline QByteArray settingsFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kMaxSettingsFileBytes + 1) : QByteArray();
}

// A settings file's bytes as of one stamp, or why they are not read.
struct SettingsFileText
{
    FileStamp stamp;
    QByteArray bytes;
    QString fault; // empty when the file reads (or is absent)

    bool operator==(const SettingsFileText &o) const
    {
        return stamp == o.stamp && bytes == o.bytes && fault == o.fault;
    }
};

inline SettingsFileText readSettingsFile(const QString &path, const FileStamp &stamp)
{
    SettingsFileText text;
    text.stamp = stamp;
    if (stamp.size > kMaxSettingsFileBytes) {
        text.fault = settingsTooLargeText();
    } else if (stamp.isFile) {
        text.bytes = settingsFileBytes(path);
        if (text.bytes.size() > kMaxSettingsFileBytes) {
            text.fault = settingsTooLargeText();
            text.bytes.clear();
        }
    }
    return text;
}

// The snapshot of `path` held in `slot`, read and parsed anew only when the file changed.
// Snapshot has a SettingsFileText `file`; parse(Snapshot &) fills the rest from it.
template <class Snapshot, class Parse>
std::shared_ptr<const Snapshot> settingsSnapshot(const QString &path, QMutex &mutex,
                                                 std::shared_ptr<const Snapshot> &slot, Parse parse)
{
    const FileStamp stamp = fileStamp(path);
    QMutexLocker lock(&mutex);
    const std::shared_ptr<const Snapshot> current = slot;
    if (current && current->file.stamp == stamp && !stamp.isFresh())
        return current;
    auto next = std::make_shared<Snapshot>();
    next->file = readSettingsFile(path, stamp);
    if (current && current->file == next->file)
        return current;
    parse(*next);
    slot = next;
    return next;
}

} // namespace velmor
