#pragma once
// The one reader of the defaults file (Config/defaults.ini beside the program): the values
// the program is built with (ids, secrets, key texts, passwords). Libraries that may not link
// Velmor.Core read it here; Velmor::builtInValue calls the same code.

#include "common/TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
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

// [group] key of the defaults file. An absent value is an error; an empty one too unless
// allowEmpty (settings whose default is empty).
inline DefaultsValue defaultsValue(const QString &group, const QString &key, bool allowEmpty = false)
{
    DefaultsValue result;
    const QString path = defaultsFilePath();
    if (!QFileInfo::exists(path)) {
        result.error = QStringLiteral("The defaults file %1 is missing (needed for [%2] %3)").arg(path, group, key);
        return result;
    }
    // Read as UTF-8, a damaged byte would give U+FFFD in place of a key or a password.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The defaults file %1 cannot be read: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype damaged = invalidUtf8Offset(bytes.constData(), bytes.size());
    if (damaged >= 0) {
        result.error = QStringLiteral("%1: %2").arg(path, damagedUtf8Text(lineOfOffset(bytes, damaged)));
        return result;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString name = group + QLatin1Char('/') + key;
    const QVariant v = settings.value(name);
    if (v.userType() == QMetaType::QStringList) {
        result.error = QStringLiteral("[%1] %2 in %3 is a list; quote the value").arg(group, key, path);
        return result;
    }
    result.value = v.toString();
    if (!settings.contains(name) || (result.value.isEmpty() && !allowEmpty)) {
        result.error = QStringLiteral("[%1] %2 is missing from %3").arg(group, key, path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace velmor
