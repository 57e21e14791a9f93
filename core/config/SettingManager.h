#pragma once

#include "velmor_core_export.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QSettings;

// Typed access to one INI file by group and key. The file is parsed once per change of
// it (its size and times, or its bytes while it is fresh), so values written by other
// components are seen at once and writes are on disk when the call returns. Settings
// files are kilobytes: a larger one is not read (textFault says why). Files are written in UTF-8; a file that is not valid UTF-8
// is read as GB18030 and rewritten in UTF-8 by the first write. A file whose text is
// damaged (textFault) reads as empty and is left as it is.
class VELMOR_CORE_EXPORT SettingManager
{
public:
    // One shared instance per path text (compared exactly); an empty path is Config/setting.ini
    // in the base folder.
    static QSharedPointer<SettingManager> getSetting(QString path = QString());

    ~SettingManager();

    QString settingPath() const;
    // A file whose values are lists by design (UserConfig.ini): an unquoted comma stays
    // the INI list form and is never quoted into one text.
    void setListValues(bool lists);

    // Why the file's text cannot be read, by the line it stands on ("第N行的文字编码无法识别");
    // empty when it reads, or when there is no such file. Such a file is neither read nor
    // written: every value is absent and every write refused, never text with U+FFFD.
    QString textFault() const;

    QVariant value(const QString &group, const QString &key) const;
    // The file for reading many values at once (groups, lists), with the codec its text is
    // in; null when the file holds bytes that are no text. Missing file: an empty reader.
    // For reading only: the file is never written through it.
    std::unique_ptr<QSettings> reader() const;
    bool valueToBool(const QString &group, const QString &key) const;
    int valueToInt(const QString &group, const QString &key) const;
    double valueToDouble(const QString &group, const QString &key) const;
    QString valueToString(const QString &group, const QString &key) const;

    // False (and a warning) when the file could not be written, or is neither UTF-8 nor
    // GB18030 text; the previous file is then kept.
    bool setValue(const QString &group, const QString &key, const QVariant &value, bool overwrite = true);

    struct Entry
    {
        QString group;
        QString key;
        QVariant value;
    };
    // Several values in one write of the file (all or none); without overwrite only the
    // keys that are missing. An entry without value removes its key (an empty key: the
    // whole group). Nothing to write leaves the file untouched. `error` gets the reason
    // of a failure.
    bool setValues(const QVector<Entry> &entries, bool overwrite = true, QString *error = nullptr);
    // An empty key removes the whole group.
    bool removeGroup(const QString &group, const QString &key);

private:
    explicit SettingManager(const QString &path);
    bool writeEntries(const QVector<Entry> &entries, bool overwrite, QString *error) const;
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot() const;
    std::unique_ptr<QSettings> settingsOf(const QByteArray &bytes) const;
    void forgetSnapshot();

    QString m_path;
    bool m_listValues = false;
    struct Cache;
    const std::unique_ptr<Cache> m_cache;
    static QMap<QString, QSharedPointer<SettingManager>> m_mapInstance;
};
