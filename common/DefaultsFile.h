#pragma once
// The one reader of the defaults file (Config/defaults.ini beside the program): the values
// the program is built with (ids, secrets, key texts, passwords). Libraries that may not link
// Velmor.Core read it here; Velmor::builtInValue calls the same code.

#include "common/SettingsFile.h"
#include "common/TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QDebug>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

namespace velmor {

struct DefaultsValue
{
    bool ok = false;
    QString value;
    QString error; // set when !ok: names the group, key and file
};

// Beside the program, not under VELMOR_HOME (which tests point at an empty folder).
inline QString defaultsFilePath()
{
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                                : QDir::currentPath();
    return QDir(programFolder).filePath(QStringLiteral("Config/defaults.ini"));
}

struct DefaultsSnapshot
{
    SettingsFileText file;
    QString fault; // names the file; empty when it reads
    QHash<QString, QVariant> values;
};

// How many times a defaults file was parsed in this program, for tests that a read parses once.
inline QAtomicInt &defaultsParses()
{
    static QAtomicInt parses;
    return parses;
}

// Read through the settings files' bound and parsed once per change of the file.
inline std::shared_ptr<const DefaultsSnapshot> defaultsSnapshot(const QString &path)
{
    struct Slot
    {
        QMutex mutex;
        std::shared_ptr<const DefaultsSnapshot> snapshot;
    };
    static QMutex slotsMutex;
    static QHash<QString, std::shared_ptr<Slot>> slotsByPath;
    std::shared_ptr<Slot> slot;
    {
        QMutexLocker lock(&slotsMutex);
        std::shared_ptr<Slot> &found = slotsByPath[path];
        if (!found)
            found = std::make_shared<Slot>();
        slot = found;
    }
    return settingsSnapshot(path, slot->mutex, slot->snapshot, [&path](DefaultsSnapshot &snapshot) {
            const QByteArray &bytes = snapshot.file.bytes;
            if (!snapshot.file.fault.isEmpty()) {
                snapshot.fault = QStringLiteral("%1: %2").arg(path, snapshot.file.fault);
                return;
            }
            // Read as UTF-8, a damaged byte would give U+FFFD in place of a key or a password.
            const qsizetype damaged = invalidUtf8Offset(bytes.constData(), bytes.size());
            if (damaged >= 0) {
                snapshot.fault = QStringLiteral("%1: %2").arg(path, damagedUtf8Text(lineOfOffset(bytes, damaged)));
                return;
            }
            if (!snapshot.file.stamp.isFile)
                return;
            defaultsParses().ref();
            // From a copy of these very bytes: QSettings keeps a file's text while its size and
            // time stay the same. Where no copy can be written (a full disk, a file size limit)
            // the file itself is read: the settings must not be lost for want of a temp file.
            QTemporaryFile copy;
            const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
            if (!copied)
                qWarning().noquote() << "no copy of" << path << "to read from:" << copy.errorString();
            QSettings settings(copied ? copy.fileName() : path, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            const QStringList keys = settings.allKeys();
            snapshot.values.reserve(keys.size());
            for (const QString &key : keys)
                snapshot.values.insert(key, settings.value(key));
        });
}

// [group] key of the defaults file at path. An absent value is an error; an empty one too
// unless allowEmpty (settings whose default is empty).
inline DefaultsValue defaultsValueIn(const QString &path, const QString &group, const QString &key,
                                     bool allowEmpty = false)
{
    DefaultsValue result;
    if (!QFileInfo::exists(path)) {
        result.error = QStringLiteral("The defaults file %1 is missing (needed for [%2] %3)").arg(path, group, key);
        return result;
    }
    const std::shared_ptr<const DefaultsSnapshot> snapshot = defaultsSnapshot(path);
    if (!snapshot->fault.isEmpty()) {
        result.error = snapshot->fault;
        return result;
    }
    const QString name = group + QLatin1Char('/') + key;
    const auto found = snapshot->values.constFind(name);
    const QVariant v = found == snapshot->values.constEnd() ? QVariant() : found.value();
    if (v.userType() == QMetaType::QStringList) {
        result.error = QStringLiteral("[%1] %2 in %3 is a list; quote the value").arg(group, key, path);
        return result;
    }
    result.value = v.toString();
    if (found == snapshot->values.constEnd() || (result.value.isEmpty() && !allowEmpty)) {
        result.error = QStringLiteral("[%1] %2 is missing from %3").arg(group, key, path);
        return result;
    }
    result.ok = true;
    return result;
}

// [group] key of the defaults file beside the program.
inline DefaultsValue defaultsValue(const QString &group, const QString &key, bool allowEmpty = false)
{
    return defaultsValueIn(defaultsFilePath(), group, key, allowEmpty);
}

} // namespace velmor
