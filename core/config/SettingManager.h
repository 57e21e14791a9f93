#pragma once

#include "velmor_core_export.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

// Typed access to one INI file by group and key. Every call opens the file afresh,
// so values written by other components are seen at once and writes are on disk
// when the call returns. Files are written in UTF-8; a file that is not valid UTF-8
// is read as GB18030 and rewritten in UTF-8 by the first write.
class VELMOR_CORE_EXPORT SettingManager
{
public:
    // One shared instance per path text (compared exactly); an empty path is Config/setting.ini
    // in the base folder.
    static QSharedPointer<SettingManager> getSetting(QString path = QString());

    QString settingPath() const;

    QVariant value(const QString &group, const QString &key) const;
    bool valueToBool(const QString &group, const QString &key) const;
    int valueToInt(const QString &group, const QString &key) const;
    double valueToDouble(const QString &group, const QString &key) const;
    QString valueToString(const QString &group, const QString &key) const;

    // False (and a warning) when the file could not be written, or is neither UTF-8 nor
    // GB18030 text; the previous file is then kept.
    bool setValue(const QString &group, const QString &key, const QVariant &value, bool overwrite = true);
    // An empty key removes the whole group.
    bool removeGroup(const QString &group, const QString &key);

private:
    explicit SettingManager(const QString &path);

    QString m_path;
    static QMap<QString, QSharedPointer<SettingManager>> m_mapInstance;
};
