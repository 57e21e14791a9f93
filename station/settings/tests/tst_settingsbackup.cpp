// The settings backup and its import: a Config folder round trip read back by Python's
// json, refused backups that change nothing, and an import killed at many moments that
// the next start-up leaves all old or all new.
#include "SettingsBackup.h"
#include "SoftSettingDlg.h"

#include "BaseFolder.h"
#include "FileBytes.h"
#include "PythonRun.h"
#include "KillAfterLines.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file below `folder` (hidden ones included) with its bytes, by relative path.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Only files are recorded, so an empty folder leaves no trace in a snapshot; roundTrip()
    // checks that one separately. Hidden files are included so that stray ones show up as a
    // difference.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), velmor::test::readFile(path));
    }
    return files;
}

void write(const QString &path, const QByteArray &bytes)
{
    // The parent folders are created first, as writing the file would not make them.
    QDir().mkpath(QFileInfo(path).path());
    // A failing check here leaves only this helper. The test is marked as failed, but its caller
    // carries on.
    QVERIFY(velmor::test::writeFile(path, bytes));
}

// The length comes from the literal: the bytes hold NULs, so strlen cannot give it.
const char xlsxRaw[] = "PK\x03\x04\x14\x00\x06\x00\xff\xfe\x80\x81 not text";
// Subtracting 1 drops the closing NUL of the literal: 21 bytes remain, of which strlen would see
// only the first 5.
const QByteArray xlsxBytes(xlsxRaw, sizeof xlsxRaw - 1);

} // namespace

class TestSettingsBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTrip();
    void refusedBackups_data();
    void refusedBackups();
    void unwritableTarget();
    void killedImport();

private:
    // Most tests here work on the real base folder, where SoftSettingDlg looks for Config. Only
    // killedImport() uses a folder of its own.
    QString config() const { return Velmor::basePath(QStringLiteral("Config")); }
    QString oldConfig() const { return Velmor::basePath(QStringLiteral("oldConfig")); }
};

void TestSettingsBackup::init()
{
    QDir(config()).removeRecursively();
    // oldConfig is removed and not recreated, so each test starts as if no import had ever run.
    QDir(oldConfig()).removeRecursively();
    QDir().mkpath(config());
}

void TestSettingsBackup::roundTrip()
{
    // Written with CRLF on purpose: the backup stores LF, so this file comes back changed in its
    // line ends only. The next one has LF already and must come back byte for byte.
    const QByteArray local("[VoiceTips]\r\nScanedSuccess=扫描成功\r\nIsOpen=true\r\n");
    const QByteArray user("[StorageArea1]\nstorageName=A区01-001\n");
    write(config() + QStringLiteral("/LocalConfig.ini"), local);
    write(config() + QStringLiteral("/UserConfig.ini"), user);
    write(config() + QStringLiteral("/one/only.xml"), "<a>一</a>\r\n");
    QDir().mkpath(config() + QStringLiteral("/empty"));
    // This file and one/deeper/ below are the two things a backup cannot carry: bytes that are not
    // text, and a second level of folders.
    write(config() + QStringLiteral("/ExcelFormTemplate/包装清单.xlsx"), xlsxBytes);
    write(config() + QStringLiteral("/one/deeper/x.txt"), "deep");

    SoftSettingDlg page;
    const QString backup = Velmor::basePath(QStringLiteral("Torvik配置.torvikconfig"));
    QString error;
    QVERIFY2(page.backupConfig(backup, error), qPrintable(error));
    // A skipped file is listed by its path, a skipped folder once with a trailing slash and not
    // file by file.
    QCOMPARE(page.backupLeftOut(), (QStringList{"ExcelFormTemplate/包装清单.xlsx", "one/deeper/"}));

    // Python reads what every station writes: sorted keys, four blanks, LF only.
    QByteArray out;
    QString pyError;
    QVERIFY2(velmor::test::runPython({QStringLiteral("-c"), QStringLiteral(
                 "import json,sys\n"
                 "raw=open(sys.argv[1],'rb').read()\n"
                 "assert b'\\r' not in raw\n"
                 "d=json.loads(raw.decode('utf-8'))\n"
                 "assert raw.startswith(b'{\\n    \"')\n"
                 "print(json.dumps(d,sort_keys=True,ensure_ascii=False))"), backup},
                                     {}, &out, &pyError),
             qPrintable(pyError));
    // Python's output is parsed again by Qt, so the values compared below have passed through an
    // independent JSON reader.
    const QJsonObject read = QJsonDocument::fromJson(out).object();
    QCOMPARE(read.value("LocalConfig.ini").toString(), QString::fromUtf8(local).replace("\r\n", "\n"));
    QCOMPARE(read.value("one").toObject().value("only.xml").toString(), QStringLiteral("<a>一</a>\n"));
    // A missing key would also give an empty object here and in the next line; the list of keys
    // two lines on proves that both folders are really there.
    QCOMPARE(read.value("empty").toObject(), QJsonObject());
    QCOMPARE(read.value("ExcelFormTemplate").toObject(), QJsonObject());
    QCOMPARE(read.keys(), (QStringList{"ExcelFormTemplate", "LocalConfig.ini", "UserConfig.ini", "empty", "one"}));

    // Changed, then imported: the texts come back (LF), the template is left as it is.
    write(config() + QStringLiteral("/LocalConfig.ini"), "changed");
    write(config() + QStringLiteral("/one/only.xml"), "changed");
    QDir(config() + QStringLiteral("/empty")).removeRecursively();
    // Taken after the changes, because oldConfig must later equal the state right before the
    // import, not the one that was backed up.
    const QMap<QString, QByteArray> before = snapshot(config());
    QVERIFY2(page.importConfig(backup, error), qPrintable(error));
    const QMap<QString, QByteArray> after = snapshot(config());
    QCOMPARE(after.value("LocalConfig.ini"), QByteArray(local).replace("\r\n", "\n"));
    QCOMPARE(after.value("UserConfig.ini"), user);
    QCOMPARE(after.value("one/only.xml"), QByteArray("<a>一</a>\n"));
    QCOMPARE(after.value("ExcelFormTemplate/包装清单.xlsx"), xlsxBytes);
    // What the backup left out must survive the import, so importing cannot simply swap in a
    // folder built from the backup alone.
    QCOMPARE(after.value("one/deeper/x.txt"), QByteArray("deep"));
    QVERIFY(QFileInfo(config() + QStringLiteral("/empty")).isDir());
    // Five files before and five after: nothing was added and nothing lost.
    QCOMPARE(after.size(), before.size());
    // oldConfig holds Config as it was before the import; nothing of the import is left beside it.
    QCOMPARE(snapshot(oldConfig()), before);
    // The filter matches the names ConfigImport.staging and ConfigImport.journal, which
    // killedImport() checks for as well.
    QCOMPARE(QDir(Velmor::baseFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("Import"),
             QStringList());
}

void TestSettingsBackup::refusedBackups_data()
{
    QTest::addColumn<QByteArray>("backup");
    // A fragment that the message must contain, not the whole message.
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("[VoiceTips]\nIsOpen=true\n") << "不是JSON对象";
    QTest::newRow("an array") << QByteArray("[\"LocalConfig.ini\"]") << "不是JSON对象";
    // The first entry is valid, so this also shows that one bad name refuses the whole backup and
    // nothing is imported in part.
    QTest::newRow("../x") << QByteArray(R"({"LocalConfig.ini":"a","../x":"b"})") << "“../x”不是有效的文件名";
    QTest::newRow("/etc/x") << QByteArray(R"({"/etc/x":"b"})") << "“/etc/x”不是有效的文件名";
    QTest::newRow("a/b") << QByteArray(R"({"a/b":"b"})") << "“a/b”不是有效的文件名";
    QTest::newRow("hidden name") << QByteArray(R"({".journal":"b"})") << "“.journal”不是有效的文件名";
    QTest::newRow("a number") << QByteArray(R"({"LocalConfig.ini":5})") << "“LocalConfig.ini”既不是文本也不是文件夹";
    // An error inside a folder is reported with its path, here "d/e".
    QTest::newRow("a number in a folder") << QByteArray(R"({"d":{"e":true}})") << "“d/e”不是文本";
    QTest::newRow("two folder levels") << QByteArray(R"({"d":{"e":{"f":"x"}}})") << "“d/e”含有多层文件夹";
    // These two are well-formed backups that clash with what refusedBackups() puts on disk:
    // LocalConfig.ini is a file there and sub a folder. They fail at writing, not at reading.
    QTest::newRow("folder over a file") << QByteArray(R"({"LocalConfig.ini":{"f":"x"}})") << "写文件";
    QTest::newRow("file over a folder") << QByteArray(R"({"sub":"x"})") << "写文件";
    // One byte over the limit, built from the constant so that the row moves with it; the text "16
    // MB" in the message does not.
    QTest::newRow("oversized file")
        << QByteArray("{\"big\":\"") + QByteArray(settingsbackup::MaxEntryBytes + 1, 'a') + QByteArray("\"}")
        << "“big”超过16 MB";
}

void TestSettingsBackup::refusedBackups()
{
    QFETCH(QByteArray, backup);
    QFETCH(QString, error);
    write(config() + QStringLiteral("/LocalConfig.ini"), "[VoiceTips]\nIsOpen=true\n");
    write(config() + QStringLiteral("/sub/a.xml"), "<a/>");
    // Stands for the copy kept by an earlier import. A refused backup must not replace it, or the
    // user would lose it for nothing.
    write(oldConfig() + QStringLiteral("/LocalConfig.ini"), "older");
    const QString file = Velmor::basePath(QStringLiteral("bad.torvikconfig"));
    write(file, backup);
    const QMap<QString, QByteArray> configBefore = snapshot(config());
    const QMap<QString, QByteArray> oldBefore = snapshot(oldConfig());

    SoftSettingDlg page;
    QString message;
    QVERIFY(!page.importConfig(file, message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(snapshot(config()), configBefore);
    QCOMPARE(snapshot(oldConfig()), oldBefore);
}

void TestSettingsBackup::unwritableTarget()
{
    write(config() + QStringLiteral("/LocalConfig.ini"), "x");
    // A plain file in place of the folder makes the target impossible to create.
    write(Velmor::basePath(QStringLiteral("blocker")), "x");
    const QString target = Velmor::basePath(QStringLiteral("blocker/b.torvikconfig"));
    SoftSettingDlg page;
    QString error;
    QVERIFY(!page.backupConfig(target, error));
    // The whole message is compared: the target path followed directly by the text.
    QCOMPARE(error, target + QStringLiteral("保存失败!"));
}

void TestSettingsBackup::killedImport()
{
    constexpr int Files = 200;
    // The base folder is passed to the helper process as an argument, so this test leaves the
    // shared Config alone.
    QTemporaryDir base;
    const QString baseConfig = base.filePath(QStringLiteral("Config"));
    QJsonObject backup;
    QJsonObject folder;
    for (int i = 0; i < Files; ++i) {
        // Every fourth file goes into the subfolder, 50 of the 200, so that both levels are
        // affected by the kill.
        if (i % 4 == 0)
            folder.insert(QStringLiteral("f%1.ini").arg(i), QStringLiteral("new %1\n").arg(i));
        else
            backup.insert(QStringLiteral("f%1.ini").arg(i), QStringLiteral("new %1\n").arg(i));
    }
    backup.insert(QStringLiteral("sub"), folder);
    const QString file = base.filePath(QStringLiteral("new.torvikconfig"));
    write(file, QJsonDocument(backup).toJson());
    // Must divide the files exactly as the loop above does: 4 becomes sub/f4.ini and 5 becomes
    // f5.ini.
    const auto pathOf = [](int i) { return (i % 4 == 0 ? QStringLiteral("sub/f%1.ini") : QStringLiteral("f%1.ini")).arg(i); };

    int sawOld = 0, sawNew = 0;
    // Round 0 kills after the first reported line; the others draw a count from 1 to 603, as the
    // upper bound of bounded() is exclusive.
    for (int round = 0; round < 5; ++round) {
        // Each round starts from the old state again, since the one before may have ended with the
        // new files.
        QDir(baseConfig).removeRecursively();
        QDir(base.filePath(QStringLiteral("oldConfig"))).removeRecursively();
        for (int i = 0; i < Files; ++i)
            write(baseConfig + QLatin1Char('/') + pathOf(i), QStringLiteral("old %1\n").arg(i).toUtf8());
        const QMap<QString, QByteArray> old = snapshot(baseConfig);

        QProcess child;
        child.start(QStringLiteral(VELMOR_STATION_HELPER), {QStringLiteral("settings-import"), base.path(), file});
        QVERIFY(child.waitForStarted());
        // Killed after a random number of reported steps: while oldConfig is copied or the
        // import staged (right after "begin"), or anywhere in putting it in place.
        velmor::test::killAfterLines(child, round == 0 ? 1 : QRandomGenerator::global()->bounded(1, 3 * Files + 4));
        QCOMPARE(child.state(), QProcess::NotRunning);
        // A crash exit proves that the kill hit a running import. Had the helper finished by
        // itself, the round would test nothing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start-up.
        QString error;
        // Runs in this process, on the same base folder and only after the child is gone, as the
        // two must not work on it at once.
        QVERIFY2(settingsbackup::finishInterruptedImport(base.path(), &error), qPrintable(error));
        const QMap<QString, QByteArray> now = snapshot(baseConfig);
        QCOMPARE(now.size(), Files);
        // One file decides which state is expected, and all 200 must then agree with it. A mix of
        // old and new fails, whichever file is the odd one.
        const bool isNew = now.value(QStringLiteral("f1.ini")) == QByteArray("new 1\n");
        for (int i = 0; i < Files; ++i) {
            const QByteArray expected = QStringLiteral("%1 %2\n").arg(isNew ? "new" : "old").arg(i).toUtf8();
            QCOMPARE(now.value(pathOf(i)), expected);
        }
        isNew ? ++sawNew : ++sawOld;
        // Every file of oldConfig is a whole copy of the old one; after a finished import all are there.
        const QMap<QString, QByteArray> kept = snapshot(base.filePath(QStringLiteral("oldConfig")));
        // Looping over what is there, not over all 200, allows for a kill in the middle of the
        // copying: oldConfig may then be incomplete, but no file in it may be cut short.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(it.value(), old.value(it.key()));
        if (isNew)
            QCOMPARE(kept.size(), Files);
        // Both leftovers must be gone whether the import was completed or dropped.
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("ConfigImport.staging"))));
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("ConfigImport.journal"))));
    }
    // Only reported, not checked: the moments are random, so neither outcome is certain to occur
    // in five rounds.
    qInfo() << "rounds ending old:" << sawOld << "new:" << sawNew;
}

QTEST_MAIN(TestSettingsBackup)
#include "tst_settingsbackup.moc"
