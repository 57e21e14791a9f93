/*
 * Checks InstallTransaction on temporary installations: files are copied from an update folder,
 * put back after a failure or a missing commit, and brought to one whole version after a kill. The
 * cases build both folders, take a snapshot, run the transaction and compare. For the kill cases a
 * forked child installs and ends itself at a named step, then the parent calls
 * recoverUnfinishedUpdate() on what is left. The update folder lies inside the installation, so
 * snapshots of the installation cover it too unless it is skipped.
 */
#include "InstallTransaction.h"
#include "InstallTransaction_p.h"
#include "UpdaterTestSupport.h"
#include "VelmorUpdater.h"
#include "VersionKeys.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmor::updater;
using namespace updatertest;

namespace {
// copyTree() is told to leave out entries of this name, at the top and in subfolders alike.
const QString skipName = QStringLiteral("VelmorUpdater");

// The backup folder's name starts with a dot, so without QDir::Hidden it would not be listed and
// the check would pass with a backup still there.
bool noBackupLeft(const QString &install)
{
    return QDir(install).entryList({QStringLiteral(".VelmorUpdater-backup-*")},
                                   QDir::AllEntries | QDir::Hidden).isEmpty();
}

// Where the forked install kills itself.
const char *killStep = nullptr;
// -1 accepts the step at whatever index it is reported. Both variables are set only in the forked
// child, so the parent's own recovery is not killed.
int killIndex = -1;

// SIGKILL cannot be caught, so no destructor runs and nothing is rolled back: the folder stays
// just as the step left it.
void killAtStep(const char *step, int index)
{
    if (killStep && std::strcmp(step, killStep) == 0 && (killIndex < 0 || index == killIndex))
        ::raise(SIGKILL);
}

// The key has to be spelled as it is in the file; another spelling would read as an empty string.
QString versionIn(const QString &install)
{
    QSettings settings(install + QStringLiteral("/Config/setting.ini"), QSettings::IniFormat);
    return settings.value(QStringLiteral("AutoUpdate/ProductVesion")).toString();
}
} // namespace

// QtTest calls init() before each test function and again before each of its data rows; a slot
// ending in _data supplies the rows for the slot of the same name.
class TestInstallTransaction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copiesTheUpdate();
    void failureRestoresEverything_data();
    void failureRestoresEverything();
    void uncommittedIsUndone();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void damagedJournalIsLeftAlone_data();
    void damagedJournalIsLeftAlone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_install;
    QString m_update;
};

// Replacing m_dir deletes the folder of the previous case, so nothing carries over between rows.
// Making the update folder also makes the installation around it.
void TestInstallTransaction::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_install = m_dir->filePath(QStringLiteral("install"));
    m_update = m_install + QStringLiteral("/update");
    QVERIFY(QDir().mkpath(m_update));
}

// Covers both sides of the copy: plain files are replaced or added at any depth, while the
// updater's own name, hidden entries and links are left out. A file that only the installation has
// must stay.
void TestInstallTransaction::copiesTheUpdate()
{
    writeFile(m_install + "/a.txt", "old a");
    writeFile(m_install + "/keep.txt", "kept");
    writeFile(m_install + "/VelmorUpdater", "running updater");
    writeFile(m_update + "/a.txt", "new a");
    writeFile(m_update + "/VelmorUpdater", "new updater");
    writeFile(m_update + "/.hidden", "hidden");
    writeFile(m_update + "/sub/b.txt", "b");
    writeFile(m_update + "/sub/deeper/c.txt", "c");
    writeFile(m_update + "/sub/deeper/VelmorUpdater", "deep updater");
    writeFile(m_dir->filePath("outside/secret.txt"), "outside");
    QVERIFY(QFile::link(m_dir->filePath("outside/secret.txt"), m_update + "/link.txt"));
    // One link leads to a file and one to a folder, since following the second would copy a whole
    // tree from outside the update.
    QVERIFY(QFile::link(m_dir->filePath("outside"), m_update + "/linkdir"));
    const auto updateBefore = snapshot(m_update);

    InstallTransaction install(m_install);
    QVERIFY(install.copyTree(m_update, m_install, true, skipName));
    // Without the commit the destructor would undo the copy, as uncommittedIsUndone() shows.
    install.commit();

    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    QCOMPARE(readFile(m_install + "/keep.txt"), QByteArray("kept"));
    QCOMPARE(readFile(m_install + "/VelmorUpdater"), QByteArray("running updater"));
    QCOMPARE(readFile(m_install + "/sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile(m_install + "/sub/deeper/c.txt"), QByteArray("c"));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    for (const char *absent : {"sub/deeper/VelmorUpdater", ".hidden", "link.txt", "linkdir"})
        QVERIFY2(!QFileInfo(m_install + '/' + absent).exists() && !QFileInfo(m_install + '/' + absent).isSymLink(),
                 absent);
    // The update folder is a source only: nothing in it may be moved, changed or removed.
    QCOMPARE(snapshot(m_update), updateBefore);
    QVERIFY(noBackupLeft(m_install));
}

// The failure kind travels as an int, so the enum needs no metatype declaration.
void TestInstallTransaction::failureRestoresEverything_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("failedName");
    QTest::newRow("read-only second of ten files") << "ten" << int(InstallTransaction::FileFailure) << "file02";
    QTest::newRow("new folders and files removed, links kept as links")
        << "tree" << int(InstallTransaction::FileFailure) << "z";
    QTest::newRow("a folder where a file goes") << "folder-for-file" << int(InstallTransaction::FileFailure) << "b";
    QTest::newRow("a file where a folder goes") << "file-for-folder" << int(InstallTransaction::FolderFailure) << "sub";
}

// In each fixture the failing entry comes after others in name order, so there can be earlier work
// to undo. The snapshot taken before must match the one after rollback(), including modes, link
// targets and folders.
void TestInstallTransaction::failureRestoresEverything()
{
    QFETCH(QString, fixture);
    QFETCH(int, failure);
    QFETCH(QString, failedName);

    if (fixture == "ten") {
        for (int i = 1; i <= 10; ++i) {
            // Padding to two digits gives file02 and file10, so name order is also number order.
            const QString name = QStringLiteral("file%1").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(m_install + '/' + name, "old " + name.toUtf8());
            writeFile(m_update + '/' + name, "new " + name.toUtf8());
        }
        // A rename needs write access to the folder, not to the file, so a read-only target has to
        // be refused on purpose for this row to pass.
        QFile(m_install + "/file02").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    } else if (fixture == "tree") {
        writeFile(m_install + "/a.txt", "old a");
        writeFile(m_install + "/lib.so.1", "library");
        QVERIFY(QFile::link("lib.so.1", m_install + "/lib.so"));
        writeFile(m_install + "/z", "old z");
        QFile(m_install + "/z").setPermissions(QFileDevice::ReadOwner);
        writeFile(m_update + "/a.txt", "new a");
        // The target is a link to lib.so.1. Writing through it would change the library, and
        // restoring a plain file would lose the link; the snapshot shows either.
        writeFile(m_update + "/lib.so", "not a link");
        // Neither folder exists in the installation, so rollback has to remove both and not just
        // the file.
        writeFile(m_update + "/new/deeper/x.txt", "x");
        writeFile(m_update + "/z", "new z");
    } else if (fixture == "folder-for-file") {
        writeFile(m_install + "/a", "old a");
        writeFile(m_install + "/b/inside.txt", "inside");
        writeFile(m_update + "/a", "new a");
        writeFile(m_update + "/b", "new b");
    } else if (fixture == "file-for-folder") {
        writeFile(m_install + "/a", "old a");
        writeFile(m_install + "/sub", "a file");
        writeFile(m_update + "/a", "new a");
        writeFile(m_update + "/sub/x", "x");
    }
    const auto before = snapshot(m_install);

    InstallTransaction install(m_install);
    QVERIFY(!install.copyTree(m_update, m_install, true, skipName));
    QCOMPARE(int(install.failure()), failure);
    QCOMPARE(QFileInfo(install.failedFile()).fileName(), failedName);
    QVERIFY(!install.errorString().isEmpty());

    QVERIFY(install.rollback());
    QCOMPARE(snapshot(m_install), before);
    QVERIFY(noBackupLeft(m_install));
}

// Leaving the inner scope without commit() must roll back in the destructor. The check inside the
// scope proves that the new content was really in place before.
void TestInstallTransaction::uncommittedIsUndone()
{
    writeFile(m_install + "/a", "old a");
    writeFile(m_update + "/a", "new a");
    writeFile(m_update + "/b/c", "c");
    const auto before = snapshot(m_install);
    {
        InstallTransaction install(m_install);
        QVERIFY(install.copyTree(m_update, m_install, true, skipName));
        QCOMPARE(readFile(m_install + "/a"), QByteArray("new a"));
    }
    QCOMPARE(snapshot(m_install), before);
}

// Until the first old file is moved aside, recovery returns to the old version; from that step on
// it must finish the new one. The newVersion column states which side a row falls on.
void TestInstallTransaction::killedAtEveryStep_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("newVersion");

    // Entries in name order: f00..f19 replace old files, f20..f29 are new, then sub/.
    QTest::newRow("before anything") << QByteArray("start") << -1 << false;
    QTest::newRow("first file staged") << QByteArray("staged") << 0 << false;
    QTest::newRow("half staged") << QByteArray("staged") << 15 << false;
    // f00 to f29 and the five files in sub/deeper make 35 entries, so index 34 is the last.
    QTest::newRow("all staged") << QByteArray("staged") << 34 << false;
    QTest::newRow("first old file moved aside") << QByteArray("aside") << 0 << true;
    QTest::newRow("old file moved aside, new not in place") << QByteArray("aside") << 7 << true;
    // Index 25 is f25, a file without an old counterpart, after all twenty replacements.
    QTest::newRow("half swapped") << QByteArray("swapped-file") << 25 << true;
    QTest::newRow("all swapped, keys not written") << QByteArray("swapped") << -1 << true;
    QTest::newRow("keys written, backups being removed") << QByteArray("committing") << -1 << true;
    QTest::newRow("backups removed, journal left") << QByteArray("backup-removed") << -1 << true;
    // No step has this name, so the child commits and exits normally.
    QTest::newRow("not killed") << QByteArray("none") << -1 << true;
}

void TestInstallTransaction::killedAtEveryStep()
{
    QFETCH(QByteArray, step);
    QFETCH(int, index);
    QFETCH(bool, newVersion);

    const QByteArray oldSettings = "; station\n[AutoUpdate]\nProductVesion=1.0\nProductStamp=1\nProductSwitch=0\n";
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    writeFile(m_install + "/keep.txt", "kept");
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i < 20)
            writeFile(m_install + name, "old " + name.toUtf8());
        writeFile(m_update + name, "new " + name.toUtf8());
    }
    for (int i = 0; i < 5; ++i)
        writeFile(m_update + QStringLiteral("/sub/deeper/s%1").arg(i), "s");
    // The update folder is no part of the result, and the settings change by their keys, so they
    // are checked separately.
    const QStringList skip{QStringLiteral("update"), QStringLiteral("Config")};
    const auto oldVersion = snapshot(m_install, skip);
    QMap<QString, QString> installed = oldVersion;
    const auto update = snapshot(m_update);
    // Both snapshots use paths relative to their root, so laying the update's entries over the old
    // ones gives the expected result: f00 is replaced, f20 added, keep.txt kept.
    for (auto it = update.cbegin(); it != update.cend(); ++it)
        installed.insert(it.key(), it.value());
    const QByteArray home = qgetenv("VELMOR_HOME");
    // Set before the fork, so that the child and the recovery in the parent both see it.
    qputenv("VELMOR_HOME", QFile::encodeName(m_install));

    const pid_t child = ::fork();
    if (child == 0) {
        killStep = step.constData();
        killIndex = index;
        detail::setStepHook(killAtStep);
        // Called directly, so that the "start" row dies before a transaction exists.
        killAtStep("start", -1);
        {
            InstallTransaction install(m_install);
            // Recovery is given only the folder. For a kill after the swap but before the keys are
            // written, version and stamp must come from the journal.
            install.setJournalData({{QStringLiteral("version"), QStringLiteral("2.0")},
                                    {QStringLiteral("stamp"), QStringLiteral("2")}});
            // The commit comes last: if the copy or the key write fails, the transaction stays
            // open and its destructor undoes it.
            if (install.copyTree(m_update, m_install, true, skipName)
                && writeVersionKeys(m_install + "/Config/setting.ini", QStringLiteral("2.0"), QStringLiteral("2")))
                install.commit();
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Proves that the kill struck; a step name that is never reported would otherwise go unnoticed
    // as a normal install.
    QCOMPARE(WIFSIGNALED(status), step != "none");

    // Must also succeed in the "none" row, where the commit left nothing to recover.
    QVERIFY(recoverUnfinishedUpdate(m_install));
    qputenv("VELMOR_HOME", home);

    const auto after = snapshot(m_install, skip);
    if (newVersion) {
        QCOMPARE(after, installed);
        QCOMPARE(versionIn(m_install), QStringLiteral("2.0"));
    } else {
        QCOMPARE(after, oldVersion);
        // Compared as bytes, so the comment line has to survive too.
        QCOMPARE(readFile(m_install + "/Config/setting.ini"), oldSettings);
    }
    QVERIFY(noBackupLeft(m_install));
    QVERIFY(!QFileInfo::exists(InstallTransaction::defaultJournalPath(m_install)));
    // A second recovery finds nothing more to do.
    InstallTransaction again(m_install);
    QCOMPARE(int(again.resume()), int(InstallTransaction::NoJournal));
}

// "@" stands for the installation path, which is known only once init() has run.
void TestInstallTransaction::damagedJournalIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::newRow("not json") << QByteArray("{\"phase\":\"swapp");
    QTest::newRow("unknown phase") << QByteArray("{\"phase\":\"later\",\"install\":\"@\"}");
    QTest::newRow("another installation") << QByteArray("{\"phase\":\"staging\",\"install\":\"/elsewhere\"}");
    QTest::newRow("a file outside the installation")
        << QByteArray("{\"phase\":\"staging\",\"install\":\"@\",\"backup\":\"@/.b\",\"files\":"
                      "[{\"target\":\"@/../victim\",\"temp\":\"@/.x.VelmorUpdater-new\",\"backup\":\"@/.b/0\","
                      "\"existed\":true}]}");
}

void TestInstallTransaction::damagedJournalIsLeftAlone()
{
    QFETCH(QByteArray, journal);
    journal.replace('@', QFile::encodeName(m_install));
    writeFile(m_install + "/a.txt", "a");
    writeFile(m_dir->filePath(QStringLiteral("victim")), "outside");
    writeFile(InstallTransaction::defaultJournalPath(m_install), journal);
    // Taken from the parent folder, so that a change to the victim file outside the installation
    // shows, as does removal of the journal.
    const auto before = snapshot(m_dir->path());

    InstallTransaction install(m_install);
    QCOMPARE(int(install.resume()), int(InstallTransaction::Unresolved));
    QVERIFY(!install.errorString().isEmpty());
    QCOMPARE(snapshot(m_dir->path()), before);
}

QTEST_GUILESS_MAIN(TestInstallTransaction)
#include "tst_installtransaction.moc"
