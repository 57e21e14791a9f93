#pragma once
// The settings backup (".torvikconfig"): the Config folder as one JSON object of texts,
// file name -> text, folder name -> {file name -> text}; and its import, checked whole
// before anything changes and put in place through the updater's install journal, so a
// kill at any moment leaves Config all old or all new.

#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace settingsbackup {

// A file entry over this size is refused.
constexpr qint64 MaxEntryBytes = 16 * 1024 * 1024;

struct BackupFile
{
    QString path; // "name" or "folder/name"
    QByteArray text;
};

// The files directly in `folder` that read as UTF-8 text, CR LF as LF; the others are
// named (relative to `folder`'s parent when `prefix` is given) in `leftOut`.
QJsonObject folderToJson(const QString &folder, QStringList *leftOut = nullptr, const QString &prefix = QString());

// Writes the backup of `configFolder` to `target` atomically (sorted keys, four-space
// indent, LF). Files that are no UTF-8 text and folders below the first level are left
// out and named in `leftOut`.
bool writeBackup(const QString &configFolder, const QString &target, QString *error, QStringList *leftOut);

// Reads a backup: every entry a plain name, text files or folders of text files, none over
// MaxEntryBytes; folders lists the folder entries (an empty one included). False with the
// entry named in `error`.
bool readBackup(const QByteArray &data, QVector<BackupFile> *files, QStringList *folders, QString *error);

// Copies `source` into `target` file by file (each copy atomic); entries only in `target` stay.
bool copyConfigFolder(const QString &source, const QString &target);

// Imports `file` into <base>/Config after copying Config to <base>/oldConfig. Nothing is
// changed when the backup is refused or oldConfig cannot be written.
bool importBackup(const QString &baseFolder, const QString &file, QString *error);

// Finishes or undoes an import that was cut short (called at start-up and before an import).
bool finishInterruptedImport(const QString &baseFolder, QString *error = nullptr);

} // namespace settingsbackup
