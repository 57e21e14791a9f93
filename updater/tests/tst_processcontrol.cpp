#include "ProcessControl.h"
#include "UpdaterTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor::updater;
using namespace updatertest;

class TestProcessControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void findsOnlyThisInstallation();
    void endProcesses_data();
    void endProcesses();
    void startsByAbsolutePath();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_marker;
    // Declared after m_dir and so destroyed before it, while the marker can still be read.
    std::unique_ptr<StandInReaper> m_reaper;
};

void TestProcessControl::init()
{
    // The old reaper reads its marker when it is destroyed, and the marker lies in the old m_dir.
    // Replacing m_dir first would delete the list of processes to kill.
    m_reaper.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_marker = m_dir->filePath(QStringLiteral("starts.log"));
    qputenv("VELMOR_STANDIN_MARKER", m_marker.toLocal8Bit());
    m_reaper = std::make_unique<StandInReaper>(m_marker);
}

void TestProcessControl::findsOnlyThisInstallation()
{
    const QString mine = installStandIn(m_dir->filePath(QStringLiteral("install")));
    const QString other = installStandIn(m_dir->filePath(QStringLiteral("other")));
    QVERIFY(!mine.isEmpty() && !other.isEmpty());
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("install")), m_dir->filePath(QStringLiteral("linked"))));

    QVERIFY(processesRunning(mine).isEmpty());
    QProcess a, b;
    a.start(mine, QStringList());
    b.start(other, QStringList());
    QVERIFY(a.waitForStarted() && b.waitForStarted());

    QCOMPARE(processesRunning(mine), QList<qint64>{a.processId()});
    QCOMPARE(processesRunning(other), QList<qint64>{b.processId()});
    // The path through the linked folder names the same executable, so it must find the same
    // process.
    QCOMPARE(processesRunning(m_dir->filePath(QStringLiteral("linked/Velmor.Station"))),
             QList<qint64>{a.processId()});
    QVERIFY(processesRunning(m_dir->filePath(QStringLiteral("install/sleep"))).isEmpty());
    for (QProcess *p : {&a, &b}) {
        p->kill();
        p->waitForFinished();
    }
}

void TestProcessControl::endProcesses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("graceMs");
    // Here the grace period is just an upper limit; the 300 ms of the other row must pass in full
    // before the kill.
    QTest::newRow("ends on request") << QStringList() << 5000;
    QTest::newRow("ignores the request, killed after the grace period")
        << QStringList{QStringLiteral("--ignore-term")} << 300;
}

void TestProcessControl::endProcesses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, graceMs);
    const QString mine = installStandIn(m_dir->filePath(QStringLiteral("install")));
    const QString other = installStandIn(m_dir->filePath(QStringLiteral("other")));
    QProcess first, second, bystander;
    first.start(mine, arguments);
    second.start(mine, arguments);
    bystander.start(other, arguments);
    QVERIFY(first.waitForStarted() && second.waitForStarted() && bystander.waitForStarted());
    QTRY_COMPARE(starts(m_marker).size(), 3); // signal handlers are in place

    QElapsedTimer clock;
    clock.start();
    // Qualified because the plain name would find this test's own slot.
    QVERIFY(velmor::updater::endProcesses(processesRunning(mine), mine, graceMs));
    if (!arguments.isEmpty())
        QVERIFY(clock.elapsed() >= graceMs);

    // QProcess learns of the end through events, which the retrying macro processes.
    QTRY_COMPARE(first.state(), QProcess::NotRunning);
    QTRY_COMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QCOMPARE(second.exitStatus(), QProcess::CrashExit);
    QVERIFY(processesRunning(mine).isEmpty());
    QCOMPARE(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished();
}

void TestProcessControl::startsByAbsolutePath()
{
    const QString folder = m_dir->filePath(QStringLiteral("install"));
    const QString mine = installStandIn(folder);
    // A station on the search path must not be the one started.
    const QString decoyFolder = m_dir->filePath(QStringLiteral("bin"));
    installStandIn(decoyFolder);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", decoyFolder.toLocal8Bit() + ':' + path);
    const bool started = startProgram(mine, folder);
    // Restored before the check, because a failing QVERIFY returns at once and would leave the
    // decoy on the path.
    qputenv("PATH", path);
    QVERIFY(started);

    QTRY_COMPARE(starts(m_marker).size(), 1);
    const Start s = starts(m_marker).first();
    QCOMPARE(s.executable, QFileInfo(mine).canonicalFilePath());
    QCOMPARE(s.workingFolder, QFileInfo(folder).canonicalFilePath());
    QCOMPARE(processesRunning(mine), QList<qint64>{s.pid});
}

QTEST_GUILESS_MAIN(TestProcessControl)
#include "tst_processcontrol.moc"
