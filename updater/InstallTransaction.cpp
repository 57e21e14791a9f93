/*
 * Installs a folder of update files over an installation and keeps a journal from which an
 * interrupted run can be finished or undone. copyTree first plans the whole tree without changing
 * anything, then copies each new file beside its target under a staged name, then moves the old
 * files into a backup folder and renames the new ones into place. The plan lives in m_entries and
 * m_folders and is written to the journal as the phases change; resume reads it back and chooses
 * between completing, committing and rolling back. After a successful copyTree or a Completed
 * resume, commit must follow, or the destructor restores the old files.
 */
#include "InstallTransaction.h"
#include "common/NestingDepth.h"
#include "InstallTransaction_p.h"

#include "common/AtomicFile.h"
#include "common/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstall, "velmor.updater.install")

namespace velmor::updater {
namespace detail {
namespace {
// Called after single steps with the step's name and the entry's index, or -1 for a step of the
// whole transaction. One hook serves the whole process and null turns it off.
StepHook stepHook = nullptr;
}
void setStepHook(StepHook hook)
{
    stepHook = hook;
}
} // namespace detail

namespace {

// Also checked by readJournal: a journal whose staged names end differently is refused, so
// changing this text makes journals already on a disk unusable.
const QString stagedSuffix = QStringLiteral(".VelmorUpdater-new");

void step(const char *name, int index = -1)
{
    if (detail::stepHook)
        detail::stepHook(name, index);
}

// True when something (a file, a folder, a link, even a dangling one) has this name.
bool taken(const QString &path)
{
    // exists() follows a link and is false for a dangling one, so the link itself has to be asked
    // about as well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves the directory entry itself; a link is moved, never followed.
bool renameEntry(const QString &from, const QString &to, QString *error = nullptr)
{
    // rename replaces an existing target in one step but cannot cross file systems. That is why
    // staged copies lie beside their targets and the backups inside the installation.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

// The result is whether the name is free afterwards, so a name that was never there counts as
// success. A folder is not removed and gives false.
bool removeEntry(const QString &path)
{
    if (taken(path))
        QFile::remove(path);
    return !taken(path);
}

// Copies one file to a new name with its permissions. No flush to disk per file: the
// whole folder is flushed once before the first old file is moved aside.
bool copyFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // NewOnly refuses a name that exists, so nothing is overwritten by accident; stage() clears an
    // old staged copy first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = out.errorString();
        return false;
    }
    if (!velmor::copyDeviceData(in, out, error))
        return false;
    // Flushing hands Qt's buffer to the system, so that a write error such as a full disk is seen
    // here and not lost when the file closes.
    if (!out.flush() || !out.setPermissions(in.permissions())) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// Everything written so far reaches the disk before the next step depends on it.
void syncFolder(const QString &folder)
{
    // syncfs flushes the whole file system that holds the folder, so one call covers all the
    // staged copies. It is a best effort: no result goes back to the caller.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::syncfs(fd) != 0)
        qCWarning(lcInstall).noquote() << "cannot flush" << folder << ":" << qt_error_string(errno);
    ::close(fd);
}

// The names stand in the order of the Phase values, which serve as the index. They are written to
// the journal and matched again by readJournal, so order and spelling must stay as they are.
const char *phaseName(int phase)
{
    static const char *const names[] = {"planned", "staging", "swapping", "swapped", "rollingback", "committing"};
    return names[phase];
}

} // namespace

// The folder is made absolute and clean because readJournal compares it as text with the one in
// the journal.
InstallTransaction::InstallTransaction(const QString &installFolder, const QString &journalPath)
    : m_installFolder(QDir::cleanPath(QDir(installFolder).absolutePath()))
    , m_journalPath(journalPath.isEmpty() ? defaultJournalPath(installFolder) : journalPath)
{
}

// m_open is true from the end of planning until commit or rollback, so a copyTree that failed
// halfway is undone here unless the caller has done it already.
InstallTransaction::~InstallTransaction()
{
    if (m_open)
        rollback();
}

QString InstallTransaction::defaultJournalPath(const QString &installFolder)
{
    return QDir(installFolder).absoluteFilePath(QStringLiteral(".VelmorUpdater-journal.json"));
}

// Always returns false, so that callers can end with "return fail(...)". The latest failure
// replaces the one before.
bool InstallTransaction::fail(Failure failure, const QString &file, const QString &error)
{
    m_failure = failure;
    m_failedFile = file;
    m_error = error;
    qCWarning(lcInstall).noquote() << "update stopped at" << file << ":" << error;
    return false;
}

bool InstallTransaction::copyTree(const QString &source, const QString &target, bool overwrite,
                                  const QString &skipName)
{
    // Set before planning, since planFile builds the backup paths from it. The random part keeps
    // this run apart from a backup folder left by another.
    m_backupFolder = m_installFolder + QStringLiteral("/.VelmorUpdater-backup-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Nothing changes until every file and folder is known to be installable.
    if (!planTree(source, QDir::cleanPath(QDir(target).absolutePath()), overwrite, skipName)) {
        // A failed plan has touched nothing, so it is simply forgotten and m_open stays false.
        m_entries.clear();
        m_folders.clear();
        return false;
    }
    // Opened before the first change, since a half-finished stage() has to be undone too.
    m_open = true;
    return stage() && swap();
}

// Walks the tree depth first and notes a missing folder before its contents. m_folders thus has
// parents before children, the order stage() needs to create them; rollback goes through it
// backwards.
bool InstallTransaction::planTree(const QString &source, const QString &target, bool overwrite,
                                  const QString &skipName)
{
    const QFileInfo targetInfo(target);
    // A link to an existing folder passes as a folder because isDir follows it; a dangling link or
    // a plain file stops the plan.
    if (!taken(target))
        m_folders << target;
    else if (!targetInfo.isDir())
        return fail(FolderFailure, target, QStringLiteral("cannot create the folder"));

    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Applies at every depth, to files and folders alike.
        if (entry.fileName() == skipName)
            continue;
        if (entry.isSymLink()) {
            qCWarning(lcInstall).noquote() << "symbolic link not installed:" << entry.filePath();
            continue;
        }
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!planTree(entry.filePath(), to, overwrite, skipName))
                return false;
        } else if (!planFile(entry.filePath(), to, overwrite)) {
            return false;
        }
    }
    return true;
}

bool InstallTransaction::planFile(const QString &source, const QString &target, bool overwrite)
{
    const QFileInfo existing(target);
    const bool replacing = taken(target);
    if (replacing) {
        // One existing file stops the whole update; it is not skipped.
        if (!overwrite)
            return fail(FileFailure, source, QStringLiteral("the target file exists"));
        // A link to a folder may be replaced, since renaming moves the link and not the folder
        // behind it.
        if (existing.isDir() && !existing.isSymLink())
            return fail(FileFailure, source, QStringLiteral("a folder has the target's name"));
        // A write-protected file is left alone, as the station's read-only files always were.
        if (!existing.isSymLink() && !(existing.permissions() & QFileDevice::WriteOwner))
            return fail(FileFailure, source, QStringLiteral("the target file is read-only"));
    }
    if (!QFileInfo(source).isReadable())
        return fail(FileFailure, source, QStringLiteral("the update's file cannot be read"));
    Entry entry;
    entry.source = source;
    entry.target = target;
    // In the target's own folder, so the later rename stays on one file system. For /opt/v/app
    // this gives /opt/v/.app.VelmorUpdater-new.
    entry.temp = existing.absolutePath() + QStringLiteral("/.") + existing.fileName() + stagedSuffix;
    // Numbered by position, so the third file is kept as "2". Files of the same name from
    // different folders cannot collide in the flat backup folder.
    entry.backup = m_backupFolder + QLatin1Char('/') + QString::number(m_entries.size());
    // Tells rollback whether an old file has to come back or the new one only has to go.
    entry.existed = replacing;
    m_entries.append(entry);
    return true;
}

bool InstallTransaction::stage()
{
    // Written before the first change, so that a run stopped anywhere in staging leaves a list of
    // what to clean up.
    if (!writeJournal(Staging))
        return false;
    if (!QDir().mkpath(m_backupFolder))
        return fail(FolderFailure, m_backupFolder, QStringLiteral("cannot create the backup folder"));
    for (const QString &folder : qAsConst(m_folders)) {
        // mkdir makes one level only, which is enough as parents come first. It fails when the
        // folder has appeared since planning, so a folder made by someone else does not pass as
        // ours.
        if (!QDir().mkdir(folder))
            return fail(FolderFailure, folder, QStringLiteral("cannot create the folder"));
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        // The message for a failed removal; copyFile replaces it with its own when the copy fails.
        QString error = QStringLiteral("cannot remove an old staged copy");
        if (!removeEntry(e.temp) || !copyFile(e.source, e.temp, &error))
            return fail(FileFailure, e.source, error);
        step("staged", i);
    }
    // The new files must be on the disk before any old one is moved aside.
    syncFolder(m_installFolder);
    // The turning point for resume: before this record it undoes the update, from here on it
    // finishes it, as every staged copy is complete.
    return writeJournal(Swapping);
}

bool InstallTransaction::swap()
{
    // From now on rollback may take a missing staged copy as a sign that the new file is in place.
    m_swapsBegan = true;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        QString error;
        if (e.existed) {
            // Between this rename and the next the target's name is free. A run stopped there
            // leaves the staged copy and the backup, and complete() then does only the second
            // rename.
            if (!renameEntry(e.target, e.backup, &error))
                return fail(FileFailure, e.source, QStringLiteral("cannot move the old file aside: ") + error);
            step("aside", i);
        }
        if (!renameEntry(e.temp, e.target, &error))
            return fail(FileFailure, e.source, QStringLiteral("cannot put the new file in place: ") + error);
        step("swapped-file", i);
    }
    if (!writeJournal(Swapped))
        return false;
    step("swapped");
    return true;
}

// Finishes the swaps from the names found on the disk, as the journal does not record how far
// swap() got. No staged copy means the file is done; a staged copy with a backup lacks the second
// rename; without a backup both are due. Files already done are passed over, so it can run again.
bool InstallTransaction::complete()
{
    // The journal of the swapping phase was written while this was still false. rollback needs it
    // true if a rename below fails.
    m_swapsBegan = true;
    for (const Entry &e : qAsConst(m_entries)) {
        if (!taken(e.temp)) {
            if (!taken(e.target))
                return fail(FileFailure, e.target, QStringLiteral("neither the new nor the old file is there"));
            continue; // already in place
        }
        QString error;
        // An existing backup is the real old file, so it is never overwritten here.
        if (e.existed && taken(e.target) && !taken(e.backup) && !renameEntry(e.target, e.backup, &error))
            return fail(FileFailure, e.target, QStringLiteral("cannot move the old file aside: ") + error);
        if (!renameEntry(e.temp, e.target, &error))
            return fail(FileFailure, e.target, QStringLiteral("cannot put the new file in place: ") + error);
    }
    return writeJournal(Swapped);
}

bool InstallTransaction::rollback()
{
    // Cleared first, so that the destructor does not start a second rollback.
    m_open = false;
    if (m_entries.isEmpty() && m_folders.isEmpty() && !taken(m_journalPath))
        return true;
    // Makes a later resume go on restoring instead of completing. The result is not used, so the
    // old files are brought back even when the journal cannot be written.
    writeJournal(RollingBack);
    bool restored = true;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &e = m_entries.at(i);
        // A new file is in place when its staged copy is gone after the swaps began.
        const bool newInPlace = m_swapsBegan && !taken(e.temp) && taken(e.target);
        // Has to come after the newInPlace test, which reads the presence of the staged copy that
        // is deleted here.
        bool ok = removeEntry(e.temp);
        QString error;
        if (e.existed) {
            // No backup means the old file was not moved yet or is already back, so the target is
            // left as it is. This also lets a stopped rollback run again.
            if (taken(e.backup))
                ok = ok && removeEntry(e.target) && renameEntry(e.backup, e.target, &error);
        } else if (newInPlace) {
            // Without newInPlace, whatever has the target's name did not come from this update and
            // stays.
            ok = ok && removeEntry(e.target);
        }
        if (!ok) {
            restored = false;
            qCCritical(lcInstall).noquote() << "cannot restore" << e.target << error;
        }
    }
    // Backwards, so that children go before their parents. rmdir removes only empty folders, so
    // one that has gained a foreign file stays and counts as not restored.
    for (int i = m_folders.size() - 1; i >= 0; --i) {
        const QString &folder = m_folders.at(i);
        if (QFileInfo(folder).isDir() && !QDir().rmdir(folder)) {
            restored = false;
            qCCritical(lcInstall).noquote() << "cannot remove the new folder" << folder;
        }
    }
    // The journal, the backups and the lists are all kept, so that the rollback can be tried
    // again.
    if (!restored) {
        qCCritical(lcInstall).noquote() << "the replaced files are kept in" << m_backupFolder;
        return false;
    }
    // QDir takes an empty path as the current folder, so without this check the working folder
    // would be deleted.
    if (!m_backupFolder.isEmpty())
        QDir(m_backupFolder).removeRecursively();
    removeJournal();
    m_entries.clear();
    m_folders.clear();
    return true;
}

bool InstallTransaction::commit()
{
    m_open = false;
    // Without a journal there is nothing to commit, and that counts as success.
    if (!taken(m_journalPath))
        return true;
    // The new files must be on the disk before the old ones are deleted.
    syncFolder(m_installFolder);
    // Recorded before any backup is deleted. A run stopped in the middle then goes on deleting,
    // where a rollback would find only part of the old files.
    writeJournal(Committing);
    step("committing");
    bool clean = true;
    if (!m_backupFolder.isEmpty() && taken(m_backupFolder) && !QDir(m_backupFolder).removeRecursively()) {
        qCWarning(lcInstall).noquote() << "cannot remove the backup folder" << m_backupFolder;
        clean = false;
    }
    step("backup-removed");
    // The journal stays while the backup folder does, so the next resume comes back to commit()
    // and tries again. The new files are in place either way.
    if (clean)
        removeJournal();
    m_entries.clear();
    m_folders.clear();
    return clean;
}

InstallTransaction::Resumed InstallTransaction::resume()
{
    if (!taken(m_journalPath))
        return NoJournal;
    // Nothing on the disk is changed when the journal cannot be used.
    if (!readJournal()) {
        qCCritical(lcInstall).noquote() << "cannot finish the unfinished update of" << m_journalPath << ":"
                                        << m_error;
        return Unresolved;
    }
    qCInfo(lcInstall).noquote() << "finishing an interrupted update, phase" << phaseName(m_phase);
    // If ten files were to be swapped and the run stopped after three, the phase is swapping and
    // complete() moves the other seven.
    switch (m_phase) {
    case Swapping:
    case Swapped:
        if (complete()) {
            // The new files are in place but not final: the caller still has to commit, as after
            // copyTree.
            m_open = true;
            return Completed;
        }
        return rollback() ? RolledBack : Unresolved;
    case Committing:
        return commit() ? Committed : Unresolved;
    case Planned:
    // No old file has been moved in this phase, so going back only removes staged copies, new
    // folders and the backup folder.
    case Staging:
    case RollingBack:
        break;
    }
    return rollback() ? RolledBack : Unresolved;
}

// Writes the whole plan anew for each phase, atomically, so a reader finds either the old journal
// or the new one. The source paths are left out: a resumed update works from the staged copies
// alone.
bool InstallTransaction::writeJournal(Phase phase)
{
    m_phase = phase;
    QJsonArray files;
    for (const Entry &e : qAsConst(m_entries)) {
        files.append(QJsonObject{{QStringLiteral("target"), e.target},
                                 {QStringLiteral("temp"), e.temp},
                                 {QStringLiteral("backup"), e.backup},
                                 {QStringLiteral("existed"), e.existed}});
    }
    const QJsonObject journal{
        {QStringLiteral("phase"), QString::fromLatin1(phaseName(phase))},
        {QStringLiteral("swapsBegan"), m_swapsBegan},
        {QStringLiteral("install"), m_installFolder},
        {QStringLiteral("backup"), m_backupFolder},
        {QStringLiteral("folders"), QJsonArray::fromStringList(m_folders)},
        {QStringLiteral("files"), files},
        {QStringLiteral("data"), m_data},
    };
    QString error;
    if (!velmor::writeFileAtomically(m_journalPath, QJsonDocument(journal).toJson(QJsonDocument::Compact), &error))
        return fail(JournalFailure, m_journalPath, QStringLiteral("cannot write the install journal: ") + error);
    return true;
}

bool InstallTransaction::readJournal()
{
    QFile file(m_journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(JournalFailure, m_journalPath, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument doc = velmor::jsonFromOutside(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(JournalFailure, m_journalPath, parseError.errorString());
    const QJsonObject journal = doc.object();

    const QString phase = journal.value(QStringLiteral("phase")).toString();
    int found = -1;
    // Begins at Staging, so a journal that says "planned" is refused as unknown; this code writes
    // none.
    for (int p = Staging; p <= Committing; ++p) {
        if (phase == QLatin1String(phaseName(p)))
            found = p;
    }
    if (found < 0)
        return fail(JournalFailure, m_journalPath, QStringLiteral("unknown phase ") + phase);
    if (QDir::cleanPath(journal.value(QStringLiteral("install")).toString()) != m_installFolder)
        return fail(JournalFailure, m_journalPath, QStringLiteral("the journal belongs to another folder"));

    // Every path must stay inside this installation, whatever the file says.
    auto inside = [this](const QString &path) { return velmor::isInside(m_installFolder, path); };
    // The members are filled while the checks run, so after a false result they may hold part of
    // the journal.
    m_backupFolder = journal.value(QStringLiteral("backup")).toString();
    if (!inside(m_backupFolder))
        return fail(JournalFailure, m_journalPath, QStringLiteral("backup folder outside the installation"));
    m_folders.clear();
    for (const QJsonValue &v : journal.value(QStringLiteral("folders")).toArray()) {
        if (!inside(v.toString()))
            return fail(JournalFailure, m_journalPath, QStringLiteral("folder outside the installation"));
        m_folders << v.toString();
    }
    m_entries.clear();
    for (const QJsonValue &v : journal.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.target = o.value(QStringLiteral("target")).toString();
        e.temp = o.value(QStringLiteral("temp")).toString();
        e.backup = o.value(QStringLiteral("backup")).toString();
        e.existed = o.value(QStringLiteral("existed")).toBool();
        // These paths will be renamed and deleted. The backup has to lie in the backup folder
        // itself, and the staged name must have the suffix, so that removing the staged copy
        // cannot hit an ordinary file of the installation.
        if (!inside(e.target) || !inside(e.temp) || !velmor::isInside(m_backupFolder, e.backup)
            || !e.temp.endsWith(stagedSuffix))
            return fail(JournalFailure, m_journalPath, QStringLiteral("file outside the installation"));
        m_entries.append(e);
    }
    m_data = journal.value(QStringLiteral("data")).toObject();
    // A missing value reads as false, and rollback then leaves newly added files where they are.
    m_swapsBegan = journal.value(QStringLiteral("swapsBegan")).toBool();
    m_phase = Phase(found);
    return true;
}

// A failure is only logged; the journal left behind is met by the next resume.
void InstallTransaction::removeJournal()
{
    if (!removeEntry(m_journalPath))
        qCWarning(lcInstall).noquote() << "cannot remove the install journal" << m_journalPath;
}

} // namespace velmor::updater
