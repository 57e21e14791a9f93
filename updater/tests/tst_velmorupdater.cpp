#include "VelmorUpdater.h"
#include "UpdaterTestSupport.h"

#include "IniReader.h"
#include "TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace updatertest;

namespace {

const QString version = QStringLiteral("2.0.1");
const QString stamp = QStringLiteral("20240102030405678");
const QByteArray oldSettings = "[Login]\nUser=张三\n\n[AutoUpdate]\nProductVesion=1.0.0\n"
                               "ProductStamp=20230101000000000\nProductSwitch=0\n";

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
    void malformedSettingsStillTakeTheVersion();

private:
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
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_xdg);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(QStringLiteral(VELMOR_UPDATER_EXE), arguments);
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
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(frame->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(2, 2));
    QCOMPARE(shadow->color(), QColor(Qt::gray));
    QCOMPARE(shadow->blurRadius(), 9.0);
}

void TestVelmorUpdater::installsAndRestarts()
{
    const QString station = installStandIn(m_install);
    QVERIFY(!station.isEmpty());
    writeFile(m_install + "/Config/setting.ini", oldSettings);
    writeFile(m_install + "/lib/a.so", "old a");
    writeFile(m_install + "/old.txt", "kept");
    installStandIn(m_update);
    writeFile(m_update + "/lib/a.so", "new a");
    writeFile(m_update + "/lib/plugins/p.so", "p");
    writeFile(m_update + "/lib/plugins/VelmorUpdater", "updater");
    writeFile(m_update + "/VelmorUpdater", "updater");
    const auto updateBefore = snapshot(m_update);

    QProcess running;
    running.start(station, QStringList());
    QVERIFY(running.waitForStarted());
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
    QCOMPARE(user.value("General/argc"), QStringLiteral("4"));

    QTRY_COMPARE(starts(m_marker).size(), 2);
    const Start again = starts(m_marker).at(1);
    QVERIFY(again.pid != running.processId());
    QCOMPARE(again.executable, canonical(station));
    QCOMPARE(again.workingFolder, canonical(m_install));
}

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
    for (QString &a : arguments)
        a.replace(QLatin1Char('@'), m_install);
    const QString station = installStandIn(m_install);
    writeFile(m_update + "/a.txt", "new a");
    writeFile(m_install + "/a.txt", "old a");
    const auto before = snapshot(m_install);

    QCOMPARE(runUpdater(arguments), 0);

    QCOMPARE(snapshot(m_install), before);
    QVERIFY(!QFileInfo::exists(m_install + "/Config/setting.ini"));
    QCOMPARE(QDir(m_xdg).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), !recordsArgc);
    QTest::qWait(300);
    QVERIFY(starts(m_marker).isEmpty());
}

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
    QTest::newRow("settings cannot be written") << "settings" << "setting更新失败，请去官网下载更新!";
}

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
        writeFile(m_update + "/new/b.txt", "b");
    }
    installStandIn(m_update);
    const auto before = snapshot(m_install, {QStringLiteral("update")});

    QProcess running;
    running.start(station, QStringList());
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 1);

    QStringList shown;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);

    VelmorUpdater w(version, stamp, m_update);
    w.fiesUpdate();

    QCOMPARE(shown, QStringList{QStringLiteral("在线更新失败|") + message});
    QTRY_COMPARE(running.state(), QProcess::NotRunning);
    QCOMPARE(snapshot(m_install, {QStringLiteral("update")}), before);
    QTRY_COMPARE(starts(m_marker).size(), 2);
    QCOMPARE(starts(m_marker).at(1).executable, canonical(station));
}

void TestVelmorUpdater::malformedSettingsStillTakeTheVersion()
{
    installStandIn(m_install);
    writeFile(m_install + "/Config/setting.ini", "[Login\nUser=x\n\"unterminated\n");
    writeFile(m_update + "/a.txt", "new a");
    {
        QSettings probe(m_install + "/Config/setting.ini", QSettings::IniFormat);
        QCOMPARE(probe.status(), QSettings::FormatError);
    }

    VelmorUpdater w(version, stamp, m_update);
    w.fiesUpdate();

    QCOMPARE(readFile(m_install + "/a.txt"), QByteArray("new a"));
    QSettings settings(m_install + "/Config/setting.ini", QSettings::IniFormat);
    QCOMPARE(settings.value("AutoUpdate/ProductVesion").toString(), version);
    QCOMPARE(settings.value("AutoUpdate/ProductStamp").toString(), stamp);
    QTRY_COMPARE(starts(m_marker).size(), 1);
}

QTEST_MAIN(TestVelmorUpdater)
#include "tst_velmorupdater.moc"
