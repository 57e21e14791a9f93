#include "InstallTransaction.h"
#include "UpdaterTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmor::updater;
using namespace updatertest;

namespace {
const QString skipName = QStringLiteral("VelmorUpdater");

bool noBackupLeft(const QString &install)
{
    return QDir(install).entryList({QStringLiteral(".VelmorUpdater-backup-*")},
                                   QDir::AllEntries | QDir::Hidden).isEmpty();
}
} // namespace

class TestInstallTransaction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copiesTheUpdate();
    void failureRestoresEverything_data();
    void failureRestoresEverything();
    void uncommittedIsUndone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_install;
    QString m_update;
};

void TestInstallTransaction::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_install = m_dir->filePath(QStringLiteral("install"));
    m_update = m_install + QStringLiteral("/update");
    QVERIFY(QDir().mkpath(m_update));
}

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
    QVERIFY(QFile::link(m_dir->filePath("outside"), m_update + "/linkdir"));
    const auto updateBefore = snapshot(m_update);

    InstallTransaction install(m_install);
    QVERIFY(install.copyTree(m_update, m_install, true, skipName));
    install.commit();

    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    QCOMPARE(readFile(m_install + "/keep.txt"), QByteArray("kept"));
    QCOMPARE(readFile(m_install + "/VelmorUpdater"), QByteArray("running updater"));
    QCOMPARE(readFile(m_install + "/sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile(m_install + "/sub/deeper/c.txt"), QByteArray("c"));
    for (const char *absent : {"sub/deeper/VelmorUpdater", ".hidden", "link.txt", "linkdir"})
        QVERIFY2(!QFileInfo(m_install + '/' + absent).exists() && !QFileInfo(m_install + '/' + absent).isSymLink(),
                 absent);
    QCOMPARE(snapshot(m_update), updateBefore);
    QVERIFY(noBackupLeft(m_install));
}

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

void TestInstallTransaction::failureRestoresEverything()
{
    QFETCH(QString, fixture);
    QFETCH(int, failure);
    QFETCH(QString, failedName);

    if (fixture == "ten") {
        for (int i = 1; i <= 10; ++i) {
            const QString name = QStringLiteral("file%1").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(m_install + '/' + name, "old " + name.toUtf8());
            writeFile(m_update + '/' + name, "new " + name.toUtf8());
        }
        QFile(m_install + "/file02").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    } else if (fixture == "tree") {
        writeFile(m_install + "/a.txt", "old a");
        writeFile(m_install + "/lib.so.1", "library");
        QVERIFY(QFile::link("lib.so.1", m_install + "/lib.so"));
        writeFile(m_install + "/z", "old z");
        QFile(m_install + "/z").setPermissions(QFileDevice::ReadOwner);
        writeFile(m_update + "/a.txt", "new a");
        writeFile(m_update + "/lib.so", "not a link");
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

QTEST_GUILESS_MAIN(TestInstallTransaction)
#include "tst_installtransaction.moc"
