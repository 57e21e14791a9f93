// Any bytes as a settings backup (".torvikconfig"). Reading may refuse but must not crash,
// hang or leak; a backup that passes is imported into a temp base folder, and whatever
// it held must then stand in Config under its own name, nowhere else.
#include "SettingsBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_base = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
    g_base = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QVector<settingsbackup::BackupFile> files;
    QStringList folders;
    QString error;
    if (!settingsbackup::readBackup(bytes, &files, &folders, &error))
        return 0;
    if (files.size() > 64)
        return 0; // the import itself is exercised by small backups
    const QString base = g_base->path();
    QDir(base + QStringLiteral("/Config")).removeRecursively();
    QDir(base + QStringLiteral("/oldConfig")).removeRecursively();
    const QString file = base + QStringLiteral("/backup.torvikconfig");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    out.write(bytes);
    out.close();
    if (!settingsbackup::importBackup(base, file, &error))
        return 0;
    for (const settingsbackup::BackupFile &f : qAsConst(files)) {
        QFile written(base + QStringLiteral("/Config/") + f.path);
        if (!written.open(QIODevice::ReadOnly) || written.readAll() != f.text)
            std::abort();
    }
    // Nothing beside Config but oldConfig and the backup itself.
    const QStringList entries = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (name != QLatin1String("Config") && name != QLatin1String("oldConfig") && name != QLatin1String("backup.torvikconfig"))
            std::abort();
    }
    return 0;
}
