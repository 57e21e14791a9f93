#include "VelmorUpdater.h"
#include "UpdaterTestSupport.h"

#include "IniReader.h"
#include "TempHome.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QTest>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

using namespace updatertest;

namespace {

const QString version = QStringLiteral("2.0.1");
const QString stamp = QStringLiteral("20240102030405678");
// The Login group must survive an update untouched; its non-ASCII value would reveal a change of
// encoding.
const QByteArray oldSettings = "[Login]\nUser=张三\n\n[AutoUpdate]\nProductVesion=1.0.0\n"
                               "ProductStamp=20230101000000000\nProductSwitch=0\n";

// Answers every message box the updater shows and keeps "title|text" of each.
class BoxAnswerer
{
public:
    // A modal box blocks the code that opened it but runs an event loop of its own, in which this
    // timer goes on firing and can click the box away.
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Recorded before the click closes the box. The box must have an Ok button, as
                // button() returns null otherwise.
                shown << box->windowTitle() + QLatin1Char('|') + box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    QStringList shown;

private:
    QTimer m_timer;
};

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestVelmorUpdater : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void form();
    void installsAndRestarts();
    void endsWithoutTouching_data();
    void endsWithoutTouching();
    void stationNotRunningIsNotEnded();
    void failedUpdateRestores_data();
    void failedUpdateRestores();
    void settingsKeptByteForByte();
    void killedInstallRecovers_data();
    void killedInstallRecovers();
    void stationThatCannotBeEnded();
    void stationThatDoesNotStart();

private:
    // Returns the updater's exit code, or -1 when it did not start, crashed or ran for more than a
    // minute.
    int runUpdater(const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<velmor::test::TempHome> m_home;
    std::unique_ptr<StandInReaper> m_reaper;
    QString m_install;
    QString m_update;
    QString m_xdg;
    QString m_marker;
};

void TestVelmorUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_home = std::make_unique<velmor::test::TempHome>();
    m_install = m_home->path();
    m_update = m_install + QStringLiteral("/update");
    m_xdg = m_dir->filePath(QStringLiteral("xdg"));
    // The marker and the user settings lie outside the installation, so they never appear in its
    // snapshots.
    m_marker = m_dir->filePath(QStringLiteral("starts.log"));
    QVERIFY(QDir().mkpath(m_update) && QDir().mkpath(m_xdg));
    qputenv("VELMOR_STANDIN_MARKER", m_marker.toLocal8Bit());
    m_reaper = std::make_unique<StandInReaper>(m_marker);
}

void TestVelmorUpdater::cleanup()
{
    m_reaper.reset();
    m_home.reset();
}

int TestVelmorUpdater::runUpdater(const QStringList &arguments)
{
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_HOME"), m_install);
    // QSettings keeps its user file below this folder, so the run leaves the real user's settings
    // alone and the test can inspect the file.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_xdg);
    // Lets the updater's window open on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(QStringLiteral(VELMOR_UPDATER_EXE), arguments);
    // waitForFinished() is also false when the program could not be started, so that case ends in
    // -1 too.
    if (!updater.waitForFinished(60000) || updater.exitStatus() != QProcess::NormalExit) {
        updater.kill();
        updater.waitForFinished();
        return -1;
    }
    return updater.exitCode();
}

void TestVelmorUpdater::form()
{
    VelmorUpdater w(version, stamp, m_update);
    QCOMPARE(w.objectName(), QStringLiteral("VelmorUpdaterClass"));
    QCOMPARE(w.windowTitle(), QStringLiteral("VelmorUpdater"));
    QCOMPARE(w.size(), QSize(231, 45));
    const Qt::WindowFlags flags = w.windowFlags();
    // The flags are tested singly, so further ones may be set without failing the test.
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::WindowStaysOnTopHint)
            && flags.testFlag(Qt::WindowSystemMenuHint) && flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowState().testFlag(Qt::WindowMinimized));

    auto *central = w.findChild<QWidget *>(QStringLiteral("centralWidget"));
    auto *frame = w.findChild<QFrame *>(QStringLiteral("frame"));
    auto *label = w.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(central && frame && label);
    QCOMPARE(w.centralWidget(), central);
    QCOMPARE(label->text(), QStringLiteral("正在安装中,请稍等..."));
    QCOMPARE(central->layout()->spacing(), 0);
    QCOMPARE(central->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(frame->layout()->spacing(), 5);
    QCOMPARE(frame->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    // The cast gives null both for a missing effect and for one of another kind.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(frame->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(2, 2));
    QCOMPARE(shadow->color(), QColor(Qt::gray));
    QCOMPARE(shadow->blurRadius(), 9.0);
}

// Follows a whole update from outside: the running station is ended, files and keys are written,
// and the station is started again from its own folder.
void TestVelmorUpdater::installsAndRestarts()
{
    const QString station = installStandIn(m_install);
    QVERIFY(!station.isEmpty());
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    writeFile(m_install + "/lib/a.so", "old a");
    writeFile(m_install + "/old.txt", "kept");
    // The update brings a station program too, so the executable of a running process has to be
    // replaced.
    installStandIn(m_update);
    writeFile(m_update + "/lib/a.so", "new a");
    writeFile(m_update + "/lib/plugins/p.so", "p");
    // The updater's name is placed at two depths, and neither copy may reach the installation.
    writeFile(m_update + "/lib/plugins/VelmorUpdater", "updater");
    writeFile(m_update + "/VelmorUpdater", "updater");
    const auto updateBefore = snapshot(m_update);

    QProcess running;
    running.start(station, QStringList());
    QVERIFY(running.waitForStarted());
    // The first start must be on record before the updater ends the station; otherwise its line
    // could be missing and the count of two below never reached.
    QTRY_COMPARE(starts(m_marker).size(), 1);

    QCOMPARE(runUpdater({version, stamp, m_update}), 0);

    QTRY_COMPARE(running.state(), QProcess::NotRunning);
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(m_install + "/lib/a.so"), QByteArray("new a"));
    QCOMPARE(readFile(m_install + "/lib/plugins/p.so"), QByteArray("p"));
    QCOMPARE(readFile(m_install + "/old.txt"), QByteArray("kept"));
    QVERIFY(!QFileInfo::exists(m_install + "/VelmorUpdater"));
    QVERIFY(!QFileInfo::exists(m_install + "/lib/plugins/VelmorUpdater"));
    QCOMPARE(snapshot(m_update), updateBefore);

    const auto ini = velmor::test::readIniWithPython(m_install + "/Config/setting.ini");
    QCOMPARE(ini.value("AutoUpdate/ProductVesion"), version);
    QCOMPARE(ini.value("AutoUpdate/ProductStamp"), stamp);
    QCOMPARE(ini.value("AutoUpdate/ProductSwitch"), QStringLiteral("1"));
    QCOMPARE(ini.value("Login/User"), QStringLiteral("张三"));
    const auto user = velmor::test::readIniWithPython(m_xdg + QStringLiteral("/Velmor/VelmorTorvik扫描信息管理软件.conf"));
    // The program name and its three arguments make 4. A key without a group is stored by
    // QSettings under General.
    QCOMPARE(user.value("General/argc"), QStringLiteral("4"));

    // The restarted station may write its line only after the updater has exited, hence the retry.
    QTRY_COMPARE(starts(m_marker).size(), 2);
    const Start again = starts(m_marker).at(1);
    QVERIFY(again.pid != running.processId());
    QCOMPARE(again.executable, canonical(station));
    QCOMPARE(again.workingFolder, canonical(m_install));
}

// The first two rows stop at the argument count in main(): two arguments and the program name make
// 3, below the 4 required. The other two pass it, so argc is recorded before the update is given
// up.
void TestVelmorUpdater::endsWithoutTouching_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("recordsArgc");
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("two arguments") << QStringList{version, stamp} << false;
    QTest::newRow("missing update folder") << QStringList{version, stamp, "@/missing"} << true;
    QTest::newRow("empty stamp") << QStringList{version, QString(), "@/update"} << true;
}

void TestVelmorUpdater::endsWithoutTouching()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, recordsArgc);
    // The rows are built without knowing the installation path, so "@" is replaced by it here.
    for (QString &a : arguments)
        a.replace(QLatin1Char('@'), m_install);
    const QString station = installStandIn(m_install);
    writeFile(m_update + "/a.txt", "new a");
    writeFile(m_install + "/a.txt", "old a");
    const auto before = snapshot(m_install);

    QCOMPARE(runUpdater(arguments), 0);

    QCOMPARE(snapshot(m_install), before);
    QVERIFY(!QFileInfo::exists(m_install + "/Config/setting.ini"));
    // The folder must be empty exactly when main() returned before it touched the user settings.
    QCOMPARE(QDir(m_xdg).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), !recordsArgc);
    // A start that must not happen can only be waited for; this gives a station started by mistake
    // time to record itself.
    QTest::qWait(300);
    QVERIFY(starts(m_marker).isEmpty());
}

// A station of another installation is running while this one's is not. The updater must leave the
// other alone, install, and still start its own.
void TestVelmorUpdater::stationNotRunningIsNotEnded()
{
    const QString station = installStandIn(m_install);
    const QString otherStation = installStandIn(m_dir->filePath(QStringLiteral("other")));
    writeFile(m_update + "/a.txt", "new a");
    QProcess other;
    other.start(otherStation, QStringList());
    QVERIFY(other.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 1);

    QCOMPARE(runUpdater({version, stamp, m_update}), 0);

    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    // The first line belongs to the other station, the second to the one the updater started.
    QTRY_COMPARE(starts(m_marker).size(), 2);
    QCOMPARE(starts(m_marker).at(1).executable, canonical(station));
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

void TestVelmorUpdater::failedUpdateRestores_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only second of ten files") << "ten" << "file02更新失败，请去官网下载更新!";
    // The message names setting.ini without its extension.
    QTest::newRow("settings cannot be written") << "settings" << "setting更新失败，请去官网下载更新!";
}

// Runs the update in this process, so that the message box can be read and closed. Whatever fails,
// the box must name the file, the folder must be as before and the station must run again.
void TestVelmorUpdater::failedUpdateRestores()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    const QString station = installStandIn(m_install);
    if (fixture == "ten") {
        writeFile(m_install + "/Config/setting.ini", oldSettings);
        for (int i = 1; i <= 10; ++i) {
            const QString name = QStringLiteral("file%1").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(m_install + '/' + name, "old " + name.toUtf8());
            writeFile(m_update + '/' + name, "new " + name.toUtf8());
        }
        QFile(m_install + "/file02").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    } else {
        // A folder in the settings file's place makes the write fail, even for root.
        QVERIFY(QDir().mkpath(m_install + "/Config/setting.ini"));
        writeFile(m_install + "/a.txt", "old a");
        writeFile(m_update + "/a.txt", "new a");
        // All files here can be copied, so only the settings fail; the replaced a.txt must come
        // back, and the new folder must go.
        writeFile(m_update + "/new/b.txt", "b");
    }
    installStandIn(m_update);
    const auto before = snapshot(m_install, {QStringLiteral("update")});

    QProcess running;
    running.start(station, QStringList());
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 1);

    // Has to exist before fiesUpdate(), which does not return while a message box is open.
    BoxAnswerer boxes;

    VelmorUpdater w(version, stamp, m_update);
    w.fiesUpdate();

    // Comparing the whole list also proves that no second box appeared.
    QCOMPARE(boxes.shown, QStringList{QStringLiteral("在线更新失败|") + message});
    QTRY_COMPARE(running.state(), QProcess::NotRunning);
    QCOMPARE(snapshot(m_install, {QStringLiteral("update")}), before);
    // The old station is started again after a failed update, so the user is not left without it.
    QTRY_COMPARE(starts(m_marker).size(), 2);
    QCOMPARE(starts(m_marker).at(1).executable, canonical(station));
}

void TestVelmorUpdater::settingsKeptByteForByte()
{
    installStandIn(m_install);
    // An encoding mark, a comment and a line without an equals sign: content that a rewrite
    // through QSettings would not carry over byte for byte.
    const QByteArray head = "\xEF\xBB\xBF; 站点\n[Login]\nUser=张三\n\"broken line without equals\n";
    const QByteArray tail = "\n[Printer]\nName=Zebra\n";
    writeFile(m_install + "/Config/setting.ini",
              head + "[AutoUpdate]\nProductVesion=1.0.0\nProductStamp=1\nProductSwitch=0\n" + tail);
    writeFile(m_update + "/a.txt", "new a");

    VelmorUpdater w(version, stamp, m_update);
    w.fiesUpdate();

    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    // Only the three values differ from the file written above; the head and the tail, with their
    // blank lines, must match exactly.
    QCOMPARE(readFile(m_install + "/Config/setting.ini"),
             head + "[AutoUpdate]\nProductVesion=" + version.toUtf8() + "\nProductStamp=" + stamp.toUtf8()
                 + "\nProductSwitch=1\n" + tail);
    QTRY_COMPARE(starts(m_marker).size(), 1);
}

// Apart from "before", a point is the text to look for in the journal, quotes included, so it
// depends on the journal being written without spaces around the colon.
void TestVelmorUpdater::killedInstallRecovers_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::newRow("before the copy") << QByteArray("before");
    QTest::newRow("while staging") << QByteArray("\"phase\":\"staging\"");
    QTest::newRow("while swapping") << QByteArray("\"phase\":\"swapping\"");
    QTest::newRow("after the copy") << QByteArray("\"phase\":\"swapped\"");
}

// Kills the updater at a chosen point, runs it again without arguments and expects one whole
// version, with keys that match it. The many files make the phases long enough to be caught by
// polling.
void TestVelmorUpdater::killedInstallRecovers()
{
    QFETCH(QByteArray, point);
    const QString station = installStandIn(m_install);
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    // 3,000 files of the old version, 2,000 of them replaced and 200 added by the update.
    for (int d = 0; d < 30; ++d) {
        for (int f = 0; f < 100; ++f) {
            const QString rel = QStringLiteral("/d%1/f%2").arg(d).arg(f);
            writeFile(m_install + rel, "old" + rel.toUtf8());
            // Leaves out f0, f3 and so on up to f99, which is 34 of 100; the other 66 in each of
            // 30 folders make 1,980 replaced files.
            if (f % 3 != 0)
                writeFile(m_update + rel, "new" + rel.toUtf8());
        }
    }
    for (int f = 0; f < 200; ++f)
        writeFile(m_update + QStringLiteral("/added/sub/f%1").arg(f), "added");
    const QStringList skip{QStringLiteral("update"), QStringLiteral("Config")};
    const auto oldVersion = snapshot(m_install, skip);
    auto newVersion = oldVersion;
    const auto update = snapshot(m_update);
    // Entries of the update win over old ones of the same path, and files the update lacks stay in
    // the expected result.
    for (auto it = update.cbegin(); it != update.cend(); ++it)
        newVersion.insert(it.key(), it.value());

    QProcess running;
    running.start(station, QStringList());
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 1);

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_HOME"), m_install);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_xdg);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    updater.setProcessEnvironment(env);
    updater.start(QStringLiteral(VELMOR_UPDATER_EXE), {version, stamp, m_update});
    QVERIFY(updater.waitForStarted());

    // Killed as soon as the install reaches the point.
    const QString journal = m_install + QStringLiteral("/.VelmorUpdater-journal.json");
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    while (!reached && updater.state() == QProcess::Running && clock.elapsed() < 60000) {
        // No event loop runs here, so without this call the state of both processes would not be
        // kept up to date.
        QCoreApplication::processEvents();
        QThread::usleep(200);
        if (point == "before") {
            // The station has ended but no journal exists yet, so the installation is still
            // untouched.
            reached = running.state() == QProcess::NotRunning && !QFileInfo::exists(journal);
        } else {
            QFile f(journal);
            // Reading just the last 64 bytes keeps a poll short however many files the journal
            // lists, but the phase must stand near its end. qMax() covers a journal shorter than
            // that.
            if (f.open(QIODevice::ReadOnly) && f.seek(qMax<qint64>(0, f.size() - 64)))
                reached = f.read(64).contains(point);
        }
    }
    updater.kill();
    updater.waitForFinished();
    // Polling can miss a short phase. This only warns, because a finished update also leaves a
    // whole version for the checks below.
    if (!reached)
        qWarning("the update ended before the point was seen");
    QCOMPARE(running.state(), QProcess::NotRunning);

    // Without arguments main() goes straight to recoverUnfinishedUpdate() and starts no new
    // update.
    QCOMPARE(runUpdater({}), 0);

    const auto after = snapshot(m_install, skip);
    // The kill lands slightly after the point was seen, so the phase may have moved on and either
    // version is accepted; only the two checks at the end demand a particular one.
    const bool isNew = after == newVersion;
    QVERIFY2(isNew || after == oldVersion, "the folder holds neither whole version");
    const auto ini = velmor::test::readIniWithPython(m_install + "/Config/setting.ini");
    // The key must agree with the files: new files with the old version number, or the reverse,
    // would be a mixed state.
    QCOMPARE(ini.value("AutoUpdate/ProductVesion"), isNew ? version : QStringLiteral("1.0.0"));
    QCOMPARE(ini.value("AutoUpdate/ProductStamp"), isNew ? stamp : QStringLiteral("20230101000000000"));
    QCOMPARE(ini.value("Login/User"), QStringLiteral("张三"));
    if (point == "before")
        QVERIFY(!isNew);
    // True only for the last row, as "swapping" does not contain "swapped".
    if (point.contains("swapped"))
        QVERIFY(isNew);
}

// The update must give up before it changes a file when the old station keeps running, and it must
// not start a second one beside it.
void TestVelmorUpdater::stationThatCannotBeEnded()
{
    if (::geteuid() != 0)
        QSKIP("runs the station as another user, which needs root");
    const QString station = installStandIn(m_install);
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    writeFile(m_install + "/a.txt", "old a");
    writeFile(m_update + "/a.txt", "new a");
    // The stand-in runs as "nobody", ignores SIGTERM and must be able to record its start.
    QFile(m_dir->path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // Execute permission lets other users pass through the folder to the station program without
    // being able to list or change it.
    QFile(m_install).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    writeFile(m_marker, QByteArray());
    QFile(m_marker).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                   | QFileDevice::WriteOther);
    QProcess running;
    // setpriv changes the user and then executes the station in the same process, so `running`
    // follows the station itself.
    running.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                              QStringLiteral("--clear-groups"), station,
                                              QStringLiteral("--ignore-term")});
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 1);
    const auto before = snapshot(m_install);

    BoxAnswerer boxes;

    {
        // The updater runs as a third user, so it may neither signal nor kill the station.
        QVERIFY(::seteuid(65533) == 0);
        VelmorUpdater w(version, stamp, m_update);
        w.fiesUpdate();
        // seteuid() changed only the effective user, and the real one is still root, so the way
        // back is open. The snapshot and the later cleanup need it.
        QVERIFY(::seteuid(0) == 0);
    }

    QCOMPARE(boxes.shown, QStringList{QStringLiteral("在线更新失败|Velmor.Station更新失败，请去官网下载更新!")});
    QCOMPARE(snapshot(m_install), before);
    QCOMPARE(running.state(), QProcess::Running);
    QCOMPARE(starts(m_marker).size(), 1);
}

void TestVelmorUpdater::stationThatDoesNotStart()
{
    // No station program in the installation: the install goes through, the start fails.
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    writeFile(m_update + "/a.txt", "new a");
    BoxAnswerer boxes;
    // An expected message that does not arrive fails the test, so these lines also check that both
    // are logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot start")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^the station did not start")));

    VelmorUpdater w(version, stamp, m_update);
    w.fiesUpdate();

    // The title lacks the word for failure used by the other boxes: the update counts as done, and
    // only the start is left to the user.
    QCOMPARE(boxes.shown, QStringList{QStringLiteral("在线更新|Velmor.Station启动失败，请手动启动!")});
    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    // The files and keys stay at the new version; a failed start does not roll the install back.
    QCOMPARE(velmor::test::readIniWithPython(m_install + "/Config/setting.ini").value("AutoUpdate/ProductVesion"), version);
}

// The windows built in this process need a QApplication, which a guiless main would not provide.
QTEST_MAIN(TestVelmorUpdater)
#include "tst_velmorupdater.moc"
