// scripts/run's headless smoke run inside the finished build, against the cloud fake:
// it passes with the demo account and fails, showing the log's tail, when the fake
// refuses the login.
#include "IniReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void smokeRun_data();
    void smokeRun();
};

void TestRunScript::smokeRun_data()
{
    QTest::addColumn<QString>("fakeArguments");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("expected"); // in the output
    QTest::newRow("demo account") << QString() << true << "Smoke run passed";
    QTest::newRow("login refused") << "--refuse-login 演示账号已停用" << false << "登录失败，原因：演示账号已停用";
}

void TestRunScript::smokeRun()
{
    QFETCH(QString, fakeArguments);
    QFETCH(bool, passes);
    QFETCH(QString, expected);
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(home.isValid());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_BUILD_DIR", QStringLiteral(VELMOR_BUILD_DIR));
    env.insert("VELMOR_HOME", home.path());
    env.insert("VELMOR_SMOKE_TIMEOUT", "60");
    env.insert("VELMOR_FAKE_CLOUD_ARGS", fakeArguments);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/run"), {"--smoke", "--no-build"});
    QVERIFY(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(output.contains(expected), qPrintable(output));
    if (passes) {
        QVERIFY2(run.exitCode() == 0, qPrintable(output));
        // The run home was seeded: the fake's addresses and the label templates.
        QFile settings(home.filePath("Config/setting.ini"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("MachineUrl=http://127.0.0.1:"));
        QVERIFY(QFileInfo(home.filePath("Config/LabelConfig/Label.lrxml")).isFile());
        // The settings page completed the local settings; the demo locations are there.
        const QMap<QString, QString> local = velmor::test::readIniWithPython(home.filePath("Config/LocalConfig.ini"));
        QCOMPARE(local.size(), 37);
        QCOMPARE(local.value("XcPrint/PrintCnt"), QStringLiteral("2"));
        QCOMPARE(local.value("VoiceTips/ScanedSuccess"), QStringLiteral("扫描成功"));
        // The packing demo prints each pack and finishes orders with the report.
        QCOMPARE(local.value("PrintLabel/autoPrint"), QStringLiteral("true"));
        QCOMPARE(local.value("PrintLabel/previewPrint"), QStringLiteral("false"));
        QCOMPARE(local.value("FunctionnalConfig/IsConfirmPacked"), QStringLiteral("true"));
        QCOMPARE(local.value("FunctionnalConfig/IsReturnReportAssist"), QStringLiteral("true"));
        // Without a printer the labels go to PDF files.
        if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
            QVERIFY(QFileInfo(home.filePath("Report/labels")).isDir());
        const QMap<QString, QString> user = velmor::test::readIniWithPython(home.filePath("Config/UserConfig.ini"));
        QCOMPARE(user.value("StorageSort/Areas"), QStringLiteral("A, B"));
        QCOMPARE(user.value("StorageArea3/storageName"), QStringLiteral("A区01-003"));
        QCOMPARE(user.value("StorageArea3/status"), QStringLiteral("false"));
    } else {
        QVERIFY2(run.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains("--- last lines of"), qPrintable(output));
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
