#include "InstallTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>

Q_LOGGING_CATEGORY(lcInstall, "velmor.updater.install")

namespace velmor::updater {
namespace {

// True when something (a file, a folder, a link, even a dangling one) has this name.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves the directory entry itself; a link is moved, never followed.
bool renameEntry(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

bool removeEntry(const QString &path)
{
    if (taken(path))
        QFile::remove(path);
    return !taken(path);
}

} // namespace

InstallTransaction::InstallTransaction(const QString &installFolder)
    : m_installFolder(QDir(installFolder).absolutePath())
{
}

InstallTransaction::~InstallTransaction()
{
    if (m_open)
        rollback();
}

QString InstallTransaction::backupFolder() const
{
    return m_backup ? m_backup->path() : QString();
}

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
    const QDir targetDir(target);
    if (!targetDir.exists()) {
        if (taken(target) || !QDir().mkdir(targetDir.absolutePath()))
            return fail(FolderFailure, target, QStringLiteral("cannot create the folder"));
        m_steps.append({CreatedFolder, targetDir.absolutePath(), QString()});
    }

    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == skipName)
            continue;
        if (entry.isSymLink()) {
            qCWarning(lcInstall).noquote() << "symbolic link not installed:" << entry.filePath();
            continue;
        }
        const QString to = targetDir.absoluteFilePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), to, overwrite, skipName))
                return false;
        } else if (!copyFile(entry.filePath(), to, overwrite)) {
            return false;
        }
    }
    return true;
}

bool InstallTransaction::copyFile(const QString &source, const QString &target, bool overwrite)
{
    const QFileInfo existing(target);
    const bool replacing = taken(target);
    if (replacing) {
        if (!overwrite)
            return fail(FileFailure, source, QStringLiteral("the target file exists"));
        if (existing.isDir() && !existing.isSymLink())
            return fail(FileFailure, source, QStringLiteral("a folder has the target's name"));
        // A write-protected file is left alone, as the station's read-only files always were.
        if (!existing.isSymLink() && !(existing.permissions() & QFileDevice::WriteOwner))
            return fail(FileFailure, source, QStringLiteral("the target file is read-only"));
        QString backup;
        if (!moveToBackup(target, &backup))
            return false;
        m_steps.append({ReplacedFile, target, backup});
    }

    QFile in(source);
    if (!in.copy(target))
        return fail(FileFailure, source, in.errorString());
    if (!replacing)
        m_steps.append({CreatedFile, target, QString()});
    return true;
}

bool InstallTransaction::moveToBackup(const QString &target, QString *backup)
{
    if (!m_backup) {
        m_backup = std::make_unique<QTemporaryDir>(m_installFolder + QStringLiteral("/.VelmorUpdater-backup-XXXXXX"));
        m_backup->setAutoRemove(false);
        if (!m_backup->isValid()) {
            const QString error = m_backup->errorString();
            m_backup.reset();
            return fail(FileFailure, target, QStringLiteral("cannot create the backup folder: ") + error);
        }
    }
    // Numbered names: the backup needs no copy of the installation's folder tree.
    *backup = m_backup->filePath(QString::number(m_steps.size()));
    QString error;
    if (!renameEntry(target, *backup, &error))
        return fail(FileFailure, target, QStringLiteral("cannot move the old file aside: ") + error);
    return true;
}

bool InstallTransaction::rollback()
{
    m_open = false;
    bool restored = true;
    for (int i = m_steps.size() - 1; i >= 0; --i) {
        const Step &step = m_steps.at(i);
        bool ok = true;
        QString error;
        switch (step.kind) {
        case CreatedFile:
            ok = removeEntry(step.target);
            break;
        case ReplacedFile:
            ok = removeEntry(step.target) && renameEntry(step.backup, step.target, &error);
            break;
        case CreatedFolder:
            ok = QDir().rmdir(step.target);
            break;
        }
        if (!ok) {
            restored = false;
            qCCritical(lcInstall).noquote() << "cannot restore" << step.target << error;
        }
    }
    m_steps.clear();
    if (m_backup) {
        if (restored)
            m_backup->remove();
        else
            qCCritical(lcInstall).noquote() << "the replaced files are kept in" << m_backup->path();
        m_backup.reset();
    }
    return restored;
}

void InstallTransaction::commit()
{
    m_open = false;
    m_steps.clear();
    if (m_backup) {
        if (!m_backup->remove())
            qCWarning(lcInstall).noquote() << "cannot remove the backup folder" << m_backup->path();
        m_backup.reset();
    }
}

} // namespace velmor::updater
