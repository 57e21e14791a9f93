/*
 * Turns a configuration folder into one JSON text and puts such a text back in place. Writing
 * collects the readable texts of two folder levels and notes what was left out. Importing first
 * settles an earlier interrupted import, then checks the backup, copies the present folder aside,
 * stages the new files and installs them through a journalled transaction. The staging folder and
 * journal have fixed places under the base folder, which is how finishInterruptedImport finds what
 * an earlier run left behind.
 */
#include "SettingsBackup.h"
#include "common/NestingDepth.h"

#include "InstallTransaction.h"

#include "common/AtomicFile.h"
#include "common/SafePath.h"
#include "common/TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettingsBackup, "velmor.station.settingsbackup")

namespace settingsbackup {

namespace {

// Free functions have no class context for translation, so the texts are looked up under this
// fixed one. The translation entries must stand under the same context name.
QString tr(const char *text)
{
    return QCoreApplication::translate("SoftSettingDlg", text);
}

QString stagingFolder(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("ConfigImport.staging"));
}

// The import and the recovery must use the same path, otherwise an interrupted import would not be
// found.
QString journalPath(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("ConfigImport.journal"));
}

// The text of a file as the backup holds it, or false when it is no UTF-8 text.
bool fileText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll returns whatever it got and does not report a failure itself, so the file error is
    // tested afterwards. The UTF-8 check comes before decoding because fromUtf8 replaces bad
    // bytes, and the original content would be lost without notice.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError || !velmor::isValidUtf8(bytes))
        return false;
    *text = QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return true;
}

bool refuse(QString *error, const QString &text)
{
    // Accepts a null error and returns false in either case, so callers can report and leave in
    // one statement.
    if (error)
        *error = text;
    return false;
}

bool plainName(const QString &name)
{
    // Hidden names would be skipped when the import is put in place.
    return velmor::isSafePathComponent(name) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

// The prefix only affects the names in leftOut; the JSON keys stay bare file names. With prefix
// "A", a subfolder "B" is reported as "A/B/" and is not entered.
QJsonObject folderToJson(const QString &folder, QStringList *leftOut, const QString &prefix)
{
    QJsonObject object;
    // Hidden entries are not listed without QDir::Hidden, so they appear neither in the object nor
    // in leftOut.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString shown = prefix.isEmpty() ? entry.fileName() : prefix + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (leftOut)
                leftOut->append(shown + QLatin1Char('/'));
            continue;
        }
        QString text;
        if (fileText(entry.filePath(), &text))
            object.insert(entry.fileName(), text);
        else if (leftOut)
            leftOut->append(shown);
    }
    return object;
}

bool writeBackup(const QString &configFolder, const QString &target, QString *error, QStringList *leftOut)
{
    QJsonObject root;
    const QFileInfoList entries = QDir(configFolder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                                   QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // A folder is inserted even when nothing in it could be read. The empty object lets
            // readBackup list the folder and the import create it again.
            root.insert(entry.fileName(), folderToJson(entry.filePath(), leftOut, entry.fileName()));
            continue;
        }
        QString text;
        if (fileText(entry.filePath(), &text))
            root.insert(entry.fileName(), text);
        else if (leftOut)
            leftOut->append(entry.fileName());
    }
    // Keys sorted, four blanks per level, LF: the same text on every station.
    const QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Indented);
    QString reason;
    if (!velmor::writeFileAtomically(target, out, &reason)) {
        // The technical reason goes to the log, while the user's message names only the target.
        qCWarning(lcSettingsBackup).noquote() << "backup not written to" << target << ":" << reason;
        return refuse(error, tr("%1保存失败!").arg(target));
    }
    return true;
}

// Checks the whole structure before returning true. The output lists are cleared first but filled
// along the way, so after a refusal they can hold the entries read so far and must not be used.
bool readBackup(const QByteArray &data, QVector<BackupFile> *files, QStringList *folders, QString *error)
{
    files->clear();
    folders->clear();
    QJsonParseError parseError;
    const QJsonDocument document = velmor::jsonFromOutside(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(error, tr("文件不是配置备份（不是JSON对象）！"));
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!plainName(it.key()))
            return refuse(error, tr("配置备份的条目“%1”不是有效的文件名！").arg(it.key()));
        if (it.value().isString()) {
            // The limit counts UTF-8 bytes, not characters. Six million Chinese characters of
            // three bytes each make 18,000,000 bytes and exceed the 16,777,216 allowed; a text of
            // exactly that limit passes.
            const QByteArray text = it.value().toString().toUtf8();
            if (text.size() > MaxEntryBytes)
                return refuse(error, tr("配置备份的文件“%1”超过16 MB！").arg(it.key()));
            files->append({it.key(), text});
            continue;
        }
        if (!it.value().isObject())
            return refuse(error, tr("配置备份的条目“%1”既不是文本也不是文件夹！").arg(it.key()));
        // Recorded before its contents are looked at, so a folder without files is kept too.
        folders->append(it.key());
        const QJsonObject folder = it.value().toObject();
        for (auto inner = folder.begin(); inner != folder.end(); ++inner) {
            const QString path = it.key() + QLatin1Char('/') + inner.key();
            if (!plainName(inner.key()))
                return refuse(error, tr("配置备份的条目“%1”不是有效的文件名！").arg(path));
            // Tested ahead of the string check so that a deeper folder gets its own message and
            // not the general one about entries that are no text.
            if (inner.value().isObject())
                return refuse(error, tr("配置备份的条目“%1”含有多层文件夹！").arg(path));
            if (!inner.value().isString())
                return refuse(error, tr("配置备份的条目“%1”不是文本！").arg(path));
            const QByteArray text = inner.value().toString().toUtf8();
            if (text.size() > MaxEntryBytes)
                return refuse(error, tr("配置备份的文件“%1”超过16 MB！").arg(path));
            files->append({path, text});
        }
    }
    return true;
}

// Creates the target before its entries, because mkdir makes one level only; the parent of the
// outermost target must already exist. The first failure stops the copy and leaves what was copied
// until then.
bool copyConfigFolder(const QString &source, const QString &target)
{
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target))
        return false;
    // Hidden entries are included and subfolders followed to any depth, unlike in the JSON backup,
    // so the copy also holds what a backup leaves out.
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString to = QDir(target).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyConfigFolder(entry.filePath(), to))
                return false;
            continue;
        }
        QString reason;
        if (!velmor::copyFileAtomically(entry.filePath(), to, &reason)) {
            qCWarning(lcSettingsBackup).noquote() << "cannot copy" << entry.filePath() << "to" << to << ":" << reason;
            return false;
        }
    }
    return true;
}

bool finishInterruptedImport(const QString &baseFolder, QString *error)
{
    const QString config = QDir(baseFolder).filePath(QStringLiteral("Config"));
    velmor::updater::InstallTransaction transaction(config, journalPath(baseFolder));
    // A completed import still has to be committed, and a failed commit is reported as an error. A
    // rollback, a missing journal or an earlier commit needs nothing more than the staging cleanup
    // below.
    switch (transaction.resume()) {
    case velmor::updater::InstallTransaction::Completed:
        if (!transaction.commit())
            return refuse(error, transaction.errorString());
        qCInfo(lcSettingsBackup) << "an interrupted settings import was completed";
        break;
    case velmor::updater::InstallTransaction::RolledBack:
        qCInfo(lcSettingsBackup) << "an interrupted settings import was undone";
        break;
    // Returns before the staging folder is removed, so the staged files are still there when
    // recovery is tried again.
    case velmor::updater::InstallTransaction::Unresolved:
        return refuse(error, transaction.errorString());
    case velmor::updater::InstallTransaction::NoJournal:
    case velmor::updater::InstallTransaction::Committed:
        break;
    }
    // Staged files of an import that never reached the journal.
    const QString staging = stagingFolder(baseFolder);
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        return refuse(error, tr("无法删除%1").arg(staging));
    return true;
}

// The steps run from harmless to lasting: checks first, then the copy to oldConfig, then staging,
// and only then the installation into Config. Keep new checks ahead of the copy so that a refused
// backup leaves oldConfig alone as well.
bool importBackup(const QString &baseFolder, const QString &file, QString *error)
{
    QString reason;
    // Must come first, because this import uses the same journal and staging paths as the
    // interrupted one.
    if (!finishInterruptedImport(baseFolder, &reason))
        return refuse(error, tr("上次导入配置未完成：%1").arg(reason));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(error, tr("无法读取%1！").arg(file));
    // The largest backup that can pass: every entry at its limit would still be refused
    // one by one, so the file itself needs no more than a generous bound.
    if (in.size() > 64 * MaxEntryBytes)
        return refuse(error, tr("%1太大，不是配置备份！").arg(file));
    QVector<BackupFile> files;
    QStringList folders;
    // The content is loaded only after the size check, whose bound is 64 times 16,777,216, or
    // 1,073,741,824 bytes. The error pointer is passed on, so the message naming the bad entry
    // reaches the caller unchanged.
    if (!readBackup(in.readAll(), &files, &folders, error))
        return false;

    const QString config = QDir(baseFolder).filePath(QStringLiteral("Config"));
    const QString old = QDir(baseFolder).filePath(QStringLiteral("oldConfig"));
    // The entries of the backup must fit what Config holds: a file where a folder is, or
    // the other way round, is refused before anything changes.
    for (const BackupFile &f : qAsConst(files)) {
        const QFileInfo target(QDir(config).filePath(f.path));
        if (target.isDir())
            return refuse(error, tr("导入配置,写文件%1失败！").arg(target.filePath()));
    }
    for (const QString &folder : qAsConst(folders)) {
        // A folder that does not exist yet is fine and will be created; only an existing entry of
        // another kind is refused.
        const QFileInfo target(QDir(config).filePath(folder));
        if (target.exists() && !target.isDir())
            return refuse(error, tr("导入配置,写文件%1失败！").arg(target.filePath()));
    }
    // On a station without a Config folder this creates an empty one, which gives the copy below a
    // source and the transaction a target.
    if (!QFileInfo(config).isDir() && !QDir().mkpath(config))
        return refuse(error, tr("导入配置,写文件%1失败！").arg(config));
    if (!copyConfigFolder(config, old))
        return refuse(error, tr("导入配置，备份旧失败！"));

    // Staged beside Config, then put in place in one journalled step.
    const QString staging = stagingFolder(baseFolder);
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return refuse(error, tr("导入配置,写文件%1失败！").arg(staging));
    // Folders are made before the files because a path such as "folder/name" needs its folder to
    // exist. This also stages folders that have no files.
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir(staging).mkpath(folder))
            return refuse(error, tr("导入配置,写文件%1失败！").arg(QDir(staging).filePath(folder)));
    }
    for (const BackupFile &f : qAsConst(files)) {
        const QString path = QDir(staging).filePath(f.path);
        // The message names the final place in Config and not the staging path, which would mean
        // little to the user.
        if (!velmor::writeFileAtomically(path, f.text, &reason)) {
            QDir(staging).removeRecursively();
            return refuse(error, tr("导入配置,写文件%1失败！").arg(QDir(config).filePath(f.path)));
        }
    }
    velmor::updater::InstallTransaction transaction(config, journalPath(baseFolder));
    if (!transaction.copyTree(staging, config, true)) {
        // The failed file is fetched before the rollback, so the message does not depend on what
        // the transaction remembers afterwards.
        const QString failed = transaction.failedFile();
        transaction.rollback();
        QDir(staging).removeRecursively();
        return refuse(error, tr("导入配置,写文件%1失败！").arg(failed));
    }
    // A failed commit is only logged and the import still counts as done, since the new files are
    // already in place by then. The next call of finishInterruptedImport looks at the same journal
    // again.
    if (!transaction.commit())
        qCWarning(lcSettingsBackup).noquote() << "the import is in place; its leftovers stay:" << transaction.errorString();
    QDir(staging).removeRecursively();
    return true;
}

} // namespace settingsbackup
