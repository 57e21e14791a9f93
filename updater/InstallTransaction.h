#pragma once
// Copies an unpacked update over an installation so that it can be undone:
// every file that is replaced is first moved into a backup folder, and
// rollback() puts the installation back exactly as it was.

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTemporaryDir;

namespace velmor::updater {

class InstallTransaction
{
public:
    enum Failure { NoFailure, FolderFailure, FileFailure };

    // `installFolder` holds the backup folder while the transaction is open.
    explicit InstallTransaction(const QString &installFolder);
    // Rolls back whatever was neither committed nor rolled back.
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction &) = delete;
    InstallTransaction &operator=(const InstallTransaction &) = delete;

    // Copies the folder `source` into `target`, sub-folders included. Hidden
    // entries, symbolic links and files named `skipName` are left out. Stops
    // at the first failure; what was done so far stays until rollback().
    bool copyTree(const QString &source, const QString &target, bool overwrite,
                  const QString &skipName = QString());

    // Undoes every change; false when something could not be put back (the
    // backup folder is then kept, see backupFolder()).
    bool rollback();
    // Keeps the changes and drops the backups.
    void commit();

    Failure failure() const { return m_failure; }
    // Source path of the file that could not be copied.
    QString failedFile() const { return m_failedFile; }
    QString errorString() const { return m_error; }
    QString backupFolder() const;

private:
    enum Kind { CreatedFolder, CreatedFile, ReplacedFile };
    struct Step
    {
        Kind kind;
        QString target;
        QString backup;
    };

    bool copyFile(const QString &source, const QString &target, bool overwrite);
    bool moveToBackup(const QString &target, QString *backup);
    bool fail(Failure failure, const QString &file, const QString &error);

    QString m_installFolder;
    std::unique_ptr<QTemporaryDir> m_backup;
    QVector<Step> m_steps;
    Failure m_failure = NoFailure;
    QString m_failedFile;
    QString m_error;
    bool m_open = true;
};

} // namespace velmor::updater
