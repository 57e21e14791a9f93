#pragma once
// Copies an unpacked update over an installation so that a crash, a kill or a power
// cut at any moment leaves a state the next run can finish or undo. Before the first
// change a journal (written atomically) lists every step; each file is first copied
// to a temp name beside its target, and only then are the old files moved into a
// backup folder and the new ones renamed into place. A run that finds an unfinished
// journal completes the install when all new files were staged, and otherwise puts the
// old version back.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmor::updater {

class InstallTransaction
{
public:
    enum Failure { NoFailure, FolderFailure, FileFailure, JournalFailure };
    enum Resumed {
        NoJournal,  // nothing was left unfinished
        Completed,  // the new version is in place; commit() or rollback() it
        RolledBack, // the old version is back
        Committed,  // the install had been kept; its leftovers are gone
        Unresolved, // the journal could not be finished; it is kept for a later run
    };

    // The journal is `journalPath`, by default a hidden file in `installFolder`.
    explicit InstallTransaction(const QString &installFolder, const QString &journalPath = QString());
    // Rolls back whatever was neither committed nor rolled back.
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction &) = delete;
    InstallTransaction &operator=(const InstallTransaction &) = delete;

    static QString defaultJournalPath(const QString &installFolder);

    // Kept in the journal for the run that completes it (the version being installed).
    void setJournalData(const QJsonObject &data) { m_data = data; }
    QJsonObject journalData() const { return m_data; }

    // Copies the folder `source` into `target`, sub-folders included. Hidden entries,
    // symbolic links and files named `skipName` are left out. Everything is checked
    // before anything changes; a failure stops the copy, and what was done so far
    // stays until rollback().
    bool copyTree(const QString &source, const QString &target, bool overwrite,
                  const QString &skipName = QString());

    // Finishes what a run left behind in the journal (see Resumed).
    Resumed resume();

    // Undoes every change; false when something could not be put back (the backup
    // folder and the journal are then kept, see backupFolder()).
    bool rollback();
    // Keeps the changes and drops the backups and the journal.
    bool commit();

    Failure failure() const { return m_failure; }
    // Source path of the file that could not be copied.
    QString failedFile() const { return m_failedFile; }
    QString errorString() const { return m_error; }
    QString backupFolder() const { return m_backupFolder; }

private:
    enum Phase { Planned, Staging, Swapping, Swapped, RollingBack, Committing };
    struct Entry
    {
        QString source;
        QString target;
        QString temp;
        QString backup;
        bool existed = false;
    };

    bool planTree(const QString &source, const QString &target, bool overwrite, const QString &skipName);
    bool planFile(const QString &source, const QString &target, bool overwrite);
    bool stage();
    bool swap();
    bool complete();
    bool writeJournal(Phase phase);
    bool readJournal();
    void removeJournal();
    bool fail(Failure failure, const QString &file, const QString &error);

    QString m_installFolder;
    QString m_journalPath;
    QString m_backupFolder;
    QStringList m_folders; // folders the install creates, parents first
    QVector<Entry> m_entries;
    QJsonObject m_data;
    Phase m_phase = Planned;
    bool m_swapsBegan = false;
    Failure m_failure = NoFailure;
    QString m_failedFile;
    QString m_error;
    bool m_open = false;
};

} // namespace velmor::updater
