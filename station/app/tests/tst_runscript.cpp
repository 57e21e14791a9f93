// scripts/run's headless smoke run inside the finished build, against the cloud fake:
// it passes with the demo account, on every back end through the fake gateway, and fails,
// showing the log's tail, when the fake refuses the login.
#include "FileBytes.h"
#include "IniReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using velmor::test::readFile;

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void smokeRun_data();
    void smokeRun();
    void restartedStationKeepsTheRun();
    void runEndsWhileSpeechServiceLives();
    void failedStationShowsItsStandardError();
    void settingsFilesKeptAsTheyStand_data();
    void settingsFilesKeptAsTheyStand();
    void settingsLinkLeadingNowhereLeft_data();
    void settingsLinkLeadingNowhereLeft();
};

// A build folder with the fake cloud and a shell script in the station's place.
static bool makeStandInBuild(const QString &build, const QByteArray &station)
{
    if (!QDir().mkpath(build + "/bin/Config")
        || !QFile::copy(QStringLiteral(VELMOR_BUILD_DIR "/bin/Config/defaults.ini"), build + "/bin/Config/defaults.ini")
        || !QFile::link(QStringLiteral(VELMOR_BUILD_DIR "/bin/VelmorFakeCloud"), build + "/bin/VelmorFakeCloud"))
        return false;
    QFile file(build + "/bin/Velmor.Station");
    if (!file.open(QIODevice::WriteOnly) || file.write(station) != station.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Starts scripts/run on a stand-in build and home; `interactive` as with a display.
static void startRun(QProcess &run, const QString &build, const QString &home, const QStringList &arguments,
                     bool interactive)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_BUILD_DIR", build);
    env.insert("VELMOR_HOME", home);
    if (interactive)
        env.insert("DISPLAY", ":stand-in");
    env.remove("VELMOR_FAKE_CLOUD_ARGS");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/run"), arguments);
}

void TestRunScript::smokeRun_data()
{
    QTest::addColumn<QString>("backend"); // --backend, or none
    QTest::addColumn<QString>("fakeArguments");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("expected"); // in the output
    QTest::addColumn<QString>("secret");   // in neither the station's log nor the tail shown of it
    QTest::newRow("demo account") << QString() << QString() << true << "Smoke run passed" << QString();
    QTest::newRow("login refused") << QString() << "--refuse-login 演示账号已停用" << false << "登录失败，原因：演示账号已停用"
                                   << QString();
    QTest::newRow("login refused, cut pair") << QString() << R"(--refuse-login {"key":"token","value":"hunter4)" << false
                                             << R"(登录失败，原因：{"key":"token","value":"***")" << "hunter4";
    QTest::newRow("order platform") << "1" << QString() << true
                                    << "logged in to back end 1 through the fake gateway" << QString();
    QTest::newRow("MES gateway") << "2" << QString() << true << "logged in to back end 2 through the fake gateway"
                                 << QString();
    QTest::newRow("MES gateway refuses") << "2" << "--refuse-gateway-login 网关账号已停用" << false
                                         << "gateway login of demo: refused (网关账号已停用)" << QString();
    QTest::newRow("MES gateway refuses, cut pair")
        << "2" << R"(--refuse-gateway-login {"name":"password","value":"hunter2)" << false
        << R"(/sso-plus/lgr/passLogin: {"name":"password","value":"***")" << "hunter2";
    QTest::newRow("MES gateway refuses, escaped JSON in a string")
        << "2" << R"(--refuse-gateway-login {"data":"{\"name\":\"password\",\"value\":\"hunter5)" << false
        << R"(\"name\":\"password\",\"value\":\"***\")" << "hunter5";
    QTest::newRow("login refused, single quotes") << QString() << "--refuse-login {'name':'password','value':'hunter6'}"
                                                  << false << "登录失败，原因：{'name':'password','value':'***'}"
                                                  << "hunter6";
}

void TestRunScript::smokeRun()
{
    QFETCH(QString, backend);
    QFETCH(QString, fakeArguments);
    QFETCH(bool, passes);
    QFETCH(QString, expected);
    QFETCH(QString, secret);
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(home.isValid());
    const QString buildDefaults = QStringLiteral(VELMOR_BUILD_DIR "/bin/Config/defaults.ini");
    const QByteArray defaultsBefore = readFile(buildDefaults);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMOR_BUILD_DIR", QStringLiteral(VELMOR_BUILD_DIR));
    env.insert("VELMOR_HOME", home.path());
    env.insert("VELMOR_SMOKE_TIMEOUT", "60");
    env.insert("VELMOR_FAKE_CLOUD_ARGS", fakeArguments);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{"--smoke", "--no-build"};
    if (!backend.isEmpty())
        arguments << "--backend" << backend;
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/run"), arguments);
    QVERIFY(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(output.contains(expected), qPrintable(output));
    if (!secret.isEmpty()) {
        // The fake's own line of what it answered may quote it; the station's lines may not.
        QVERIFY2(!output.mid(output.indexOf("--- last lines of")).contains(secret), qPrintable(output));
        const QFileInfoList logs = QDir(home.filePath("Log")).entryInfoList(QDir::Files);
        QVERIFY(!logs.isEmpty());
        for (const QFileInfo &log : logs)
            QVERIFY2(!readFile(log.filePath()).contains(secret.toUtf8()), qPrintable(log.filePath()));
    }

    // The throwaway key pair and the station's copy are gone with the run; the build's
    // defaults file still holds its placeholder.
    QCOMPARE(readFile(buildDefaults), defaultsBefore);
    QVERIFY(defaultsBefore.contains("RsaPublicKey=\"PLACEHOLDER"));
    QCOMPARE(QDir(home.path()).entryList({".run-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    QVERIFY(!output.contains("PRIVATE KEY"));
    const QMap<QString, QString> settings = velmor::test::readIniWithPython(home.filePath("Config/setting.ini"));
    const QString gatewayLine = QStringLiteral("gateway login of demo: ");
    const QString fakeOutput = QString::fromUtf8(readFile(home.filePath("fakecloud.out")));
    if (!backend.isEmpty()) {
        const char *groups[] = {"", "OrderSysLogin/Order", "NivexaSysLogin/Nivexa", "SorvelSysLogin/Sorvel"};
        const QString prefix = QLatin1String(groups[backend.toInt()]);
        QCOMPARE(settings.value("SystemConfig/CurrentSystem"), backend);
        QCOMPARE(settings.value(prefix + "UserName"), QStringLiteral("demo"));
        QCOMPARE(settings.value("Login/GatewayUrl"), settings.value("Login/MachineUrl"));
        QCOMPARE(settings.value("Login/AccessConfigUrl"), settings.value("Login/MachineUrl"));
        QVERIFY2(fakeOutput.contains(gatewayLine + (passes ? "accepted" : "refused")), qPrintable(fakeOutput));
    } else {
        QVERIFY2(!fakeOutput.contains(gatewayLine), qPrintable(fakeOutput));
    }

    if (passes) {
        QVERIFY2(run.exitCode() == 0, qPrintable(output));
        // The run home was seeded: the fake's addresses and the label templates.
        QFile settingsFile(home.filePath("Config/setting.ini"));
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(settingsFile.readAll().contains("MachineUrl=http://127.0.0.1:"));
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

// A switch of language or back end restarts the station as a detached copy and ends the first
// with 0. A stand-in station does the same; its copy, a second later, still finds its program
// and the fake's login route, and the run cleans up only after the copy ended.
void TestRunScript::restartedStationKeepsTheRun()
{
    QTemporaryDir build(QStringLiteral(VELMOR_BUILD_DIR "/run-build-XXXXXX"));
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(build.isValid() && home.isValid());
    QVERIFY(makeStandInBuild(build.path(), R"sh(#!/bin/sh
if [ -z "$STANDIN_RESTARTED" ]; then
  STANDIN_RESTARTED=1 setsid "$0" </dev/null >/dev/null 2>&1 &
  exit 0
fi
sleep 1
url="$(grep '^MachineUrl=' "$VELMOR_HOME/Config/setting.ini" | cut -d= -f2-)"
if [ -x "$0" ] && /usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(urllib.request.Request(sys.argv[1] + "/api/login/logout", data=b"{}"), timeout=5)' "$url"; then
  echo up > "$VELMOR_HOME/restarted.txt"
else
  echo down > "$VELMOR_HOME/restarted.txt"
fi
)sh"));

    QProcess run;
    startRun(run, build.path(), home.path(), {"--no-build"}, true);
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    QCOMPARE(readFile(home.filePath("restarted.txt")), QByteArray("up\n"));
    QCOMPARE(QDir(home.path()).entryList({".run-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A speech service that the station's speaker started outlives the station, with the
// station's environment: the run still ends with the station, and leaves the service be.
void TestRunScript::runEndsWhileSpeechServiceLives()
{
    QTemporaryDir build(QStringLiteral(VELMOR_BUILD_DIR "/run-build-XXXXXX"));
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(build.isValid() && home.isValid());
    QVERIFY(makeStandInBuild(build.path(), R"sh(#!/bin/sh
setsid sh -c 'echo $$ > "$VELMOR_HOME/service.pid"; exec sleep 60' </dev/null >/dev/null 2>&1 &
while [ ! -s "$VELMOR_HOME/service.pid" ]; do sleep 0.05; done
exit 0
)sh"));

    QProcess run;
    startRun(run, build.path(), home.path(), {"--no-build"}, true);
    const bool ended = run.waitForFinished(30000);
    const pid_t service = pid_t(readFile(home.filePath("service.pid")).trimmed().toInt());
    const bool serviceAlive = service > 0 && ::kill(service, 0) == 0;
    if (service > 0)
        ::kill(service, SIGKILL);
    // A run that waited on the service ends with it and cleans up after itself.
    if (!ended && !run.waitForFinished(15000)) {
        run.terminate();
        run.waitForFinished(15000);
    }
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(ended, qPrintable(output));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    QVERIFY(serviceAlive);
    QCOMPARE(QDir(home.path()).entryList({".run-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A station that ends badly on SIGTERM (here a sanitizer's leak report) has the report in
// its standard error, not in the daily log: the smoke run shows it.
void TestRunScript::failedStationShowsItsStandardError()
{
    QTemporaryDir build(QStringLiteral(VELMOR_BUILD_DIR "/run-build-XXXXXX"));
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(build.isValid() && home.isValid());
    QVERIFY(makeStandInBuild(build.path(), R"sh(#!/bin/sh
trap 'echo "==42==ERROR: LeakSanitizer: detected memory leaks" >&2; echo "Direct leak of 32 byte(s)" >&2; exit 1' TERM
echo "stand-in starting" >&2
echo '{"type": 1, "code": 1}'
while :; do sleep 0.1; done
)sh"));

    QProcess run;
    startRun(run, build.path(), home.path(), {"--smoke", "--no-build"}, false);
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains("the station ended with 1 instead of 0"), qPrintable(output));
    QVERIFY2(output.contains("ERROR: LeakSanitizer: detected memory leaks\nDirect leak of 32 byte(s)"), qPrintable(output));
    QVERIFY2(!output.contains("stand-in starting"), qPrintable(output)); // from the report on
}

static QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

void TestRunScript::settingsFilesKeptAsTheyStand_data()
{
    QTest::addColumn<QString>("file"); // under Config/
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("untouched");
    QTest::addColumn<bool>("link"); // Config/ holds a symbolic link to the file
    const QByteArray damaged("[VoiceTips]\nPanelNotInOrder=\xe6\x9d\xbf\xe4\xbb\xb6\xe4\xb8\x8d\xe5\xb1\x9e\xe4\xba\x8e\nNote=\xe4\xb8\xad\x80\xe6\x96\x87\n");
    QTest::newRow("setting.ini, a bad byte") << "setting.ini" << QByteArray("[Login]\n" + damaged.mid(12)) << true << false;
    QTest::newRow("LocalConfig.ini, a bad byte, keys missing") << "LocalConfig.ini" << damaged << true << false;
    QTest::newRow("LocalConfig.ini, UTF-16 with BOM")
        << "LocalConfig.ini" << utf16WithBom(QStringLiteral("[VoiceTips]\r\nPanelScaned=板件已扫描\r\n")) << true << false;
    QTest::newRow("setting.ini, UTF-16 with BOM")
        << "setting.ini" << utf16WithBom(QStringLiteral("[SystemConfig]\r\nCurrentSystem=0\r\n")) << true << false;
    QTest::newRow("setting.ini, larger than a settings file")
        << "setting.ini" << QByteArray("[Login]\nNote=" + QByteArray(1024 * 1024, 'x') + "\n") << true << false;
    QTest::newRow("LocalConfig.ini, GB18030")
        << "LocalConfig.ini" << QByteArray("[VoiceTips]\nPanelScaned=\xb0\xe5\xbc\xfe\xd2\xd1\xc9\xa8\xc3\xe8\n") << true << false;
    // A file that reads gets the run's keys, every line of its own kept as it stands.
    QTest::newRow("LocalConfig.ini, comments and CRLF")
        << "LocalConfig.ini"
        << QByteArray("\xef\xbb\xbf; kept\r\n[VoiceTips]\r\nPanelScaned=\xe6\x9d\xbf\xe4\xbb\xb6\r\n  Spaced = a;b \r\n\r\n"
                      "[BoardSortConfig]\r\nIsOpenBoardSort=true\r\n")
        << false << false;
    QTest::newRow("setting.ini, comments")
        << "setting.ini" << QByteArray("# kept\n[Login]\nMachineUrl=https://old\nNote=\xe4\xb8\xad\xe6\x96\x87, x\n") << false << false;
    // Line ends of an older editor (CR alone) stay, and so does a link to a shared file.
    QTest::newRow("setting.ini, CR line ends")
        << "setting.ini" << QByteArray("# kept\r[Login]\rMachineUrl=https://old\rNote=\xe4\xb8\xad\xe6\x96\x87, x\r") << false
        << false;
    QTest::newRow("setting.ini, a symbolic link")
        << "setting.ini" << QByteArray("# kept\n[Login]\nMachineUrl=https://old\nNote=\xe4\xb8\xad\xe6\x96\x87, x\n") << false
        << true;
    QTest::newRow("LocalConfig.ini, CR line ends")
        << "LocalConfig.ini" << QByteArray("[VoiceTips]\rPanelScaned=\xe6\x9d\xbf\xe4\xbb\xb6\r[BoardSortConfig]\rIsOpenBoardSort=true\r")
        << false << false;
}

// The run's set-up never writes back a settings file that it cannot read as it stands (a bad
// byte, UTF-16, GB18030): the file stays byte for byte for the station to read or report, and
// the run goes on. One that reads keeps every line and gains only the run's keys.
void TestRunScript::settingsFilesKeptAsTheyStand()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, untouched);
    QFETCH(bool, link);
    QTemporaryDir build(QStringLiteral(VELMOR_BUILD_DIR "/run-build-XXXXXX"));
    QTemporaryDir home(QStringLiteral(VELMOR_BUILD_DIR "/run-test-XXXXXX"));
    QVERIFY(build.isValid() && home.isValid());
    QVERIFY(makeStandInBuild(build.path(), "#!/bin/sh\nexit 0\n"));
    QVERIFY(QDir(home.path()).mkpath("Config"));
    const QString path = link ? home.filePath("shared-" + file) : home.filePath("Config/" + file);
    QFile settings(path);
    QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(bytes) == bytes.size());
    settings.close();
    if (link)
        QVERIFY(QFile::link(path, home.filePath("Config/" + file)));

    QProcess run;
    startRun(run, build.path(), home.path(), {"--no-build", "--backend", "2"}, true);
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    const QByteArray after = readFile(path);
    if (untouched) {
        QCOMPARE(after, bytes);
        QVERIFY2(output.contains(QRegularExpression(QRegularExpression::escape(home.filePath("Config/" + file))
                                                    + " is (not UTF-8 text|larger than 1024 KB)")),
                 qPrintable(output));
        return;
    }
    QVERIFY2(!output.contains("left as it is"), qPrintable(output));
    // Every line of the file but the address the run sets is still there, in its order.
    if (link)
        QCOMPARE(QFileInfo(home.filePath("Config/" + file)).symLinkTarget(), path);
    const bool crOnly = !bytes.contains('\n');
    QCOMPARE(after.contains('\n'), !crOnly);
    int from = 0;
    for (const QByteArray &line : bytes.split(crOnly ? '\r' : '\n')) {
        if (line.startsWith("MachineUrl="))
            continue;
        const int at = after.indexOf(line, from);
        QVERIFY2(at >= from, (line + " in\n" + after).constData());
        from = at + line.size();
    }
    const QMap<QString, QString> read = velmor::test::readIniWithPython(path, velmor::test::IniRead::PastErrors);
    if (file == "LocalConfig.ini") {
        QCOMPARE(read.value("BoardSortConfig/BoardSortCondition"), QStringLiteral("2"));
        QCOMPARE(read.value("BoardSortConfig/IsOpenBoardSort"), QStringLiteral("true"));
        QCOMPARE(read.value("VoiceTips/PanelScaned"), QStringLiteral("板件"));
        QVERIFY(after.contains(crOnly ? "\rBoardSortCondition=2\r" : "\r\nBoardSortCondition=2\r\n"));
    } else {
        QVERIFY(read.value("Login/MachineUrl").startsWith("http://127.0.0.1:"));
        QCOMPARE(read.value("Login/Note"), QStringLiteral("中文, x"));
        QCOMPARE(read.value("SystemConfig/CurrentSystem"), QStringLiteral("2"));
        QCOMPARE(read.value("NivexaSysLogin/NivexaPassword"), QStringLiteral("demo"));
        QVERIFY(!after.contains("https://old"));
    }
}

void TestRunScript::settingsLinkLeadingNowhereLeft_data()
{
    QTest::addColumn<QString>("target"); // where Config/setting.ini leads
    QTest::newRow("a loop of links") << "loop.ini";
    QTest::newRow("a missing folder") << "missing/setting.ini";
}

// A settings file that is a link leading nowhere is left as it stands, never replaced by a
// plain file in the link's place; the run goes on.
void TestRunScript::settingsLinkLeadingNowhereLeft()
{
    QFETCH(QString, target);
    QTemporaryDir home;
    QVERIFY(home.isValid() && QDir(home.path()).mkpath("Config"));
    const QString link = home.filePath("Config/setting.ini");
    QVERIFY(QFile::link(target, link));
    if (target == "loop.ini")
        QVERIFY(QFile::link("setting.ini", home.filePath("Config/loop.ini")));
    QProcess script;
    script.start("/usr/bin/python3", {VELMOR_SOURCE_DIR "/scripts/settings_ini.py", link, "Login/UserName=demo"});
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), 0);
    QVERIFY2(script.readAllStandardError().contains("leads nowhere"), qPrintable(link));
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(home.filePath("Config/" + target)).absoluteFilePath());
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
