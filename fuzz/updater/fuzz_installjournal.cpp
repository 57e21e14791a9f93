// Any bytes as the install journal a killed run left behind: resume it. Nothing may
// crash or hang, and nothing outside the installation folder may change.
#include "InstallTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_root = nullptr;

// QFile does not create missing folders, so the parent is made first. The file closes on return,
// so its bytes are written out before the next step.
void put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.updater.install=false"));
    g_root = new QTemporaryDir(QDir::temp().filePath(QStringLiteral("fuzz-journal-XXXXXX")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Journals name absolute paths: "@" stands for the installation folder.
    const QString install = g_root->filePath(QStringLiteral("install"));
    // An earlier input may have changed this tree, so it is rebuilt for each one.
    QDir(install).removeRecursively();
    put(install + QStringLiteral("/a.txt"), "a");
    put(install + QStringLiteral("/.a.txt.VelmorUpdater-new"), "new a");
    put(install + QStringLiteral("/.VelmorUpdater-backup-x/0"), "old");
    const QString outside = g_root->filePath(QStringLiteral("outside.txt"));
    put(outside, "outside");
    QByteArray journal(reinterpret_cast<const char *>(data), int(size));
    // With the root at /tmp/r, "@/../outside.txt" becomes "/tmp/r/install/../outside.txt", so a
    // journal can also point at the file checked below.
    journal.replace('@', QFile::encodeName(install));
    put(velmor::updater::InstallTransaction::defaultJournalPath(install), journal);

    {
        // The block ends the transaction before the checks, so they also see what its destructor
        // does.
        velmor::updater::InstallTransaction transaction(install);
        if (transaction.resume() == velmor::updater::InstallTransaction::Completed)
            transaction.commit();
    }
    QFile file(outside);
    // The root must hold exactly install and outside.txt. Hidden entries count, so one stray file
    // makes three and a lost install folder leaves one; both abort.
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != "outside"
        || QDir(g_root->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() != 2)
        std::abort();
    return 0;
}
