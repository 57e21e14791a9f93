/*
 * Crashes a helper program in child processes and checks what each crash leaves behind: the way
 * the process ended, a dump, a critical log line and the arguments its reporter received.
 * crashChild runs the helper under a shell and gathers all of that into one CrashRun, which the
 * tests then compare. The other tests cover the apology itself, first as a box in this process,
 * then as plain text from the station program started without a usable display. The child
 * processes find their folder through VELMOR_HOME, set to a TempHome made by the test, so no test
 * reads another's dump or log.
 */
#include "CrashReport.h"
#include "CrashReport_p.h"
#include "StationTestSupport.h"

#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace stationtest;

namespace {

struct CrashRun
{
    // Stays -1 when the shell timed out or printed no status, a value that no compare against 128
    // + signal can accept.
    int shellStatus = -1; // 128 + signal when the child ended by a signal
    QByteArray dump;
    QFile::Permissions dumpPermissions;
    QStringList criticalLines;
    QString recorded;
};

// Runs the helper that crashes in the given way, under a shell that reports how it ended.
CrashRun crashChild(const velmor::test::TempHome &home, const QString &how)
{
    CrashRun run;
    const QString record = home.file(QStringLiteral("reporter-%1.txt").arg(how));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_HOME"), home.path());
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(QDir::tempPath()); // the dump goes to the base folder, wherever this is
    // After -c and its script, sh takes the next argument as $0 and the rest as $@, so the script
    // runs the helper with "crash", how and record, and the quotes keep paths with spaces whole.
    // The echo comes from the shell, which outlives the crash: a helper ended by signal 11 gives
    // "status:139".
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" 2>/dev/null; echo \"status:$?\""),
                                             QStringLiteral(VELMOR_STATION_HELPER), QStringLiteral("crash"), how, record});
    if (!shell.waitForFinished(60000))
        return run;
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    const int at = out.indexOf(QLatin1String("status:"));
    if (at >= 0)
        run.shellStatus = out.mid(at + 7).trimmed().toInt();

    // With no dump file the array stays empty, which is what noLogFolderStillReportsAndEnds
    // expects.
    QFile dump(home.path() + QStringLiteral("/Log/Velmor_torvik.dmp"));
    if (dump.open(QIODevice::ReadOnly)) {
        run.dump = dump.readAll();
        run.dumpPermissions = dump.permissions();
    }
    // The date is part of the log's name, hence the wildcard. Two crashes in one home on either
    // side of midnight leave two files, and the lines of both are counted.
    const QStringList logs = QDir(home.path() + QStringLiteral("/Log")).entryList({QStringLiteral("Torvik_*_log.log")});
    for (const QString &name : logs) {
        QFile log(home.path() + QStringLiteral("/Log/") + name);
        if (!log.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1String("[Critical]")))
                run.criticalLines.append(line);
        }
    }
    // The reporter runs on after the crashed process ended.
    QFile recorded(record);
    // Polls for at most 1000 times 10 ms, about 10 seconds. If the file never appears, recorded
    // stays empty and the caller's compare fails.
    for (int i = 0; i < 1000 && !recorded.exists(); ++i)
        QTest::qWait(10);
    if (recorded.open(QIODevice::ReadOnly))
        run.recorded = QString::fromUtf8(recorded.readAll());
    return run;
}

} // namespace

// Qt Test calls a slot once for each row of the _data slot of the same name. No slot here relies
// on what an earlier one left.
class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void crashLeavesTheReport_data();
    void crashLeavesTheReport();
    void secondCrashReplacesTheDump();
    void noLogFolderStillReportsAndEnds();
    void apologyBox();
    void apologyWithoutDisplay_data();
    void apologyWithoutDisplay();
};

void TestCrashReport::crashLeavesTheReport_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("address");
    // The code column is the signal number in hexadecimal: SIGSEGV is 11 and so "b", while 6 and 8
    // look the same in both bases. The two segmentation faults use different addresses, 10 and 20,
    // so a report shows which of them it came from.
    QTest::newRow("segmentation fault") << "segv" << int(SIGSEGV) << "b" << "10";
    QTest::newRow("segmentation fault in a worker thread") << "thread-segv" << int(SIGSEGV) << "b" << "20";
    QTest::newRow("abort") << "abort" << int(SIGABRT) << "6" << "0";
    QTest::newRow("division by zero") << "fpe" << int(SIGFPE) << "8" << "";
}

void TestCrashReport::crashLeavesTheReport()
{
    QFETCH(QString, how);
    QFETCH(int, signal);
    QFETCH(QString, code);
    QFETCH(QString, address);
    velmor::test::TempHome home;
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Log")));
    const CrashRun run = crashChild(home, how);

    // The process must still die by the signal after its handler has done the reporting. An
    // ordinary exit from the handler would give a small status instead of, say, 128 + 11 = 139.
    QCOMPARE(run.shellStatus, 128 + signal);

    QVERIFY2(run.dump.startsWith(QStringLiteral("signal: %1 (").arg(signal).toUtf8()), run.dump.constData());
    QVERIFY(run.dump.contains("\nbacktrace:\n"));
    QVERIFY(run.dump.contains("station_testhelper"));
    // Masks out the read and write bits of group and others and wants none of them set, so only
    // the owner can read the memory details in the dump.
    QCOMPARE(run.dumpPermissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    QCOMPARE(run.criticalLines.size(), 1);
    const QRegularExpression line(QStringLiteral(
        "^\\[Critical\\] \\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] 程序崩溃！错误代码：([0-9a-f]+)；错误地址：([0-9a-f]+) \\[File:\\[\\] Line:\\[0\\]\\]$"));
    const QRegularExpressionMatch m = line.match(run.criticalLines.first());
    QVERIFY2(m.hasMatch(), qPrintable(run.criticalLines.first()));
    QCOMPARE(m.captured(1), code);
    // A row without a fixed address skips this compare, but its address must still be hexadecimal
    // and equal to the one the reporter got.
    if (!address.isEmpty())
        QCOMPARE(m.captured(2), address);

    // The reporter got the same code and address as its last two arguments.
    QCOMPARE(run.recorded, m.captured(1) + QLatin1Char(' ') + m.captured(2));
}

// Both crashes share one home. The dump must be written anew, while the log must be added to, so
// two critical lines are expected at the end.
void TestCrashReport::secondCrashReplacesTheDump()
{
    velmor::test::TempHome home;
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Log")));
    const CrashRun first = crashChild(home, QStringLiteral("segv"));
    QVERIFY(first.dump.startsWith("signal: 11 "));
    const CrashRun second = crashChild(home, QStringLiteral("abort"));
    QVERIFY(second.dump.startsWith("signal: 6 "));
    QVERIFY(!second.dump.contains("signal: 11"));
    // The backtraces of the two crashes differ in length, so the size is bounded with 4096 bytes
    // of slack instead of being compared for equality.
    QVERIFY(second.dump.size() < first.dump.size() + 4096);
    QCOMPARE(second.criticalLines.size(), 2);
}

// The Log folder is left out here, unlike in the other crash tests. The handler then has nowhere
// to put the dump, yet it must still start the reporter with "b 10" and let the process end by
// SIGSEGV.
void TestCrashReport::noLogFolderStillReportsAndEnds()
{
    velmor::test::TempHome home;
    const CrashRun run = crashChild(home, QStringLiteral("segv"));
    QCOMPARE(run.shellStatus, 128 + SIGSEGV);
    QVERIFY(run.dump.isEmpty());
    QCOMPARE(run.recorded, QStringLiteral("b 10"));
}

void TestCrashReport::apologyBox()
{
    setApologyBoxOffscreenForTest(true);
    SeenBox seen;
    // Armed before the call, because showCrashApology returns only after the box has closed. The
    // texts are copied into seen before the click, while the box surely still exists.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box);
        clickButton(box, "btn_OK");
    });
    showCrashApology(QStringLiteral("b"), QStringLiteral("10"));
    QCOMPARE(seen.title, QStringLiteral("程序崩溃"));
    QVERIFY(seen.text.contains(QStringLiteral("对于发生的错误，表示诚挚的歉意")));
    QVERIFY2(seen.text.contains(QStringLiteral("错误代码：b\n错误地址：10")), qPrintable(seen.text));
    QVERIFY(!seen.text.contains(QLatin1Char('<'))); // the box shows text, not markup
    QVERIFY(!seen.cancelVisible);
}

// The reporter started without a display: nobody could close a box, so it writes the
// apology to standard error and the log and ends.
void TestCrashReport::apologyWithoutDisplay_data()
{
    // An empty platform or display means that the variable is removed from the reporter's
    // environment, not set to nothing.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::newRow("offscreen platform") << QStringLiteral("offscreen") << QString();
    // No platform named and no display: Qt's X11 platform would end the process first.
    QTest::newRow("DISPLAY unset") << QString() << QString();
    // A display named but not there: Qt's X11 platform aborted after the log line.
    // "unused" stands for a display number no server holds when the row runs.
    QTest::newRow("unreachable X display") << QString() << QStringLiteral("unused");
    QTest::newRow("unreachable X display, xcb named") << QStringLiteral("xcb") << QStringLiteral("unused");
    // The top-level domain "invalid" is reserved and never resolves, so this display cannot be
    // reached on any machine.
    QTest::newRow("X display on an unknown host") << QStringLiteral("xcb") << QStringLiteral("nohost.invalid:0");
    QTest::newRow("no such platform, display named") << QStringLiteral("nosuch") << QStringLiteral("unused");
    QTest::newRow("wayland named, no wayland display") << QStringLiteral("wayland") << QStringLiteral("unused");
}

// A display number with neither a socket nor a lock: other test runs start their own
// servers beside this one, so no fixed number is sure to be free.
static QString unusedDisplay()
{
    // A number counts as free only if both files are missing: for 97 these are /tmp/.X11-unix/X97
    // and /tmp/.X97-lock. A server that is starting or has died may have just one of them.
    for (int n = 97; n < 2000; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":1999");
}

void TestCrashReport::apologyWithoutDisplay()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    // Looked up in the test body, not in the data function, so the number is checked shortly
    // before the reporter starts.
    if (display == QLatin1String("unused"))
        display = unusedDisplay();
    velmor::test::TempHome home;
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Log")));
    QProcess reporter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_HOME"), home.path());
    // Both variables are removed first, otherwise the reporter would inherit the display of the
    // session running the tests and could open a real box there.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (platform.isEmpty())
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    reporter.setProcessEnvironment(env);
    // Passes code and address as the last two arguments, in the order in which a crashing process
    // hands them to its reporter.
    reporter.start(QStringLiteral(VELMOR_STATION_PROGRAM), {QLatin1String(crashReportSwitch), "b", "10"});
    // A reporter that waited on a box nobody can close would run into this limit. The checks after
    // it also rule out an abort inside Qt's platform start, which would be a CrashExit.
    QVERIFY(reporter.waitForFinished(60000));
    QCOMPARE(reporter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reporter.exitCode(), 0);
    const QString err = QString::fromUtf8(reporter.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("程序崩溃")) && err.contains(QStringLiteral("错误代码：b")), qPrintable(err));
    QVERIFY(!err.contains(QLatin1String("<div>")));
    const QStringList logs = QDir(home.path() + QStringLiteral("/Log")).entryList({QStringLiteral("Torvik_*_log.log")});
    // The same apology must reach the log as well, in a single file that the reporter opened
    // itself.
    QCOMPARE(logs.size(), 1);
    QFile log(home.path() + QStringLiteral("/Log/") + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("错误地址：10")));
}

QTEST_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
