/*
 * Checks the daily log at two levels: dailylog::formatLine is called directly with a fixed time,
 * and real Qt messages are sent and read back from the file. initTestCase opens the log and
 * cleanupTestCase closes it, so the slots between them write to one growing file, kept in
 * m_logFile. For that reason they look at its last line or search for their own text instead of
 * expecting a fresh file. VELMOR_HOME must be set by the time initTestCase runs.
 */
#include "DailyLog.h"
#include "DailyLog_p.h"

#include "FileBytes.h"
#include "TempHome.h"

#include <QDate>
#include <QDir>
#include <QThread>
#include <QTest>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <vector>

namespace {

// The groups are level, text, file and line number. The text may hold brackets of its own: the
// greedy group runs on to the last "[File:[" that still lets the rest match up to the end of the
// line. Information messages are written as Debug, so there is no level of their own here.
const QRegularExpression linePattern(QStringLiteral(
    "^\\[(Debug|Warning|Critical|Fatal)\\] \\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] (.*) \\[File:\\[(.*)\\] Line:\\[(\\d+)\\]\\]$"));

using velmor::test::readFile;

// The file's lines; every line must end with CR LF.
QStringList linesOf(const QString &path, bool *allCrLf)
{
    // An empty file gives no lines and counts as correctly ended. Splitting "a\r\nb\r\n" at the
    // line feed gives "a\r", "b\r" and an empty last piece, which is skipped.
    const QByteArray bytes = readFile(path);
    *allCrLf = bytes.isEmpty() || bytes.endsWith("\r\n");
    QStringList lines;
    for (const QByteArray &raw : bytes.split('\n')) {
        if (raw.isEmpty())
            continue;
        // Finds a bare line feed in the middle, which the check of the file's end misses:
        // "a\nb\r\n" ends well, but its first piece "a" has no CR.
        if (!raw.endsWith('\r'))
            *allCrLf = false;
        lines.append(QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw));
    }
    return lines;
}

} // namespace

// Qt Test runs initTestCase before the other slots and cleanupTestCase after them, whatever their
// place in the list.
class TestDailyLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lineFormat_data();
    void lineFormat();
    void writesToTheDayFile_data();
    void writesToTheDayFile();
    void secondOpenKeepsTheFirstFile();
    void eightThreadsNeverInterleave();

private:
    // Built in initTestCase from the folder and today's date, not asked from the logger, so
    // comparing it with dailylog::openPath is a real check of the name.
    QString m_logFile;
};

void TestDailyLog::initTestCase()
{
    QVERIFY(QDir().mkpath(qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/Log")));
    openDailyLog();
    m_logFile = qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/Log/Torvik_%1_log.log")
                                                          .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(dailylog::openPath(), QDir::cleanPath(m_logFile));
    QVERIFY(dailylog::descriptor() >= 0);
}

// After the close a message must leave the file unchanged. The default handler is put back last,
// so the warning still goes through whatever handler the close left installed.
void TestDailyLog::cleanupTestCase()
{
    closeDailyLog();
    QCOMPARE(dailylog::descriptor(), -1);
    const QByteArray before = readFile(m_logFile);
    qWarning("after the close");
    QCOMPARE(readFile(m_logFile), before);
    qInstallMessageHandler(nullptr);
}

void TestDailyLog::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("warning without position") << int(QtWarningMsg) << QByteArray() << 0 << "x"
                                              << "[Warning] [2024-03-05 08:09:10] x [File:[] Line:[0]]";
    QTest::newRow("information is Debug") << int(QtInfoMsg) << QByteArray() << 0 << "启动"
                                          << "[Debug] [2024-03-05 08:09:10] 启动 [File:[] Line:[0]]";
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray() << 0 << "d" << "[Debug] [2024-03-05 08:09:10] d [File:[] Line:[0]]";
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0 << "c"
                              << "[Critical] [2024-03-05 08:09:10] c [File:[] Line:[0]]";
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray() << 0 << "f" << "[Fatal] [2024-03-05 08:09:10] f [File:[] Line:[0]]";
    QTest::newRow("with position") << int(QtWarningMsg) << QByteArray("main.cpp") << 42 << "y"
                                   << "[Warning] [2024-03-05 08:09:10] y [File:[main.cpp] Line:[42]]";
    // These two rows mark the limit of 8192 characters: a text of just that length is written
    // whole, while one of 100000 keeps its first 8192, followed by the full length in brackets.
    QTest::newRow("longest line whole") << int(QtDebugMsg) << QByteArray() << 0 << QString(8192, 'z')
                                        << "[Debug] [2024-03-05 08:09:10] " + QString(8192, 'z') + " [File:[] Line:[0]]";
    QTest::newRow("a pasted file cut") << int(QtDebugMsg) << QByteArray() << 0 << QString(100000, 'z')
                                       << "[Debug] [2024-03-05 08:09:10] " + QString(8192, 'z')
            + QStringLiteral("…(100000 chars)") + " [File:[] Line:[0]]";
}

void TestDailyLog::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The context stores the file name as a bare pointer, so the byte array has to live until
    // formatLine is done. Rows without a name pass null, as Qt does when no position is recorded.
    const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line, nullptr, nullptr);
    // Month, day, hour and minute have one digit, so the expected 2024-03-05 08:09:10 also proves
    // the padding with zeros.
    QCOMPARE(dailylog::formatLine(QtMsgType(type), context, text,
                                  QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))),
             expected);
}

void TestDailyLog::writesToTheDayFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("level");
    QTest::newRow("information") << int(QtInfoMsg) << "Debug";
    QTest::newRow("warning") << int(QtWarningMsg) << "Warning";
    QTest::newRow("critical") << int(QtCriticalMsg) << "Critical";
}

void TestDailyLog::writesToTheDayFile()
{
    QFETCH(int, type);
    QFETCH(QString, level);
    // The level is part of the text, so each row looks for a line of its own. The brackets and the
    // Chinese characters test the pattern and the encoding.
    const QString text = QStringLiteral("用户[张三]登录成功！ %1").arg(level);
    // Without noquote() QDebug would put quotation marks around the QString and the captured text
    // would differ. There is no fatal row, because a fatal message ends the process; formatLine
    // alone covers that level.
    switch (type) {
    case QtInfoMsg:
        qInfo().noquote() << text;
        break;
    case QtWarningMsg:
        qWarning().noquote() << text;
        break;
    default:
        qCritical().noquote() << text;
        break;
    }
    bool crlf = false;
    // The file is read straight after the call with no flush between, so the handler must have
    // written the line before it returned.
    const QStringList lines = linesOf(m_logFile, &crlf);
    QVERIFY(crlf);
    QVERIFY(!lines.isEmpty());
    const QRegularExpressionMatch m = linePattern.match(lines.last());
    QVERIFY2(m.hasMatch(), qPrintable(lines.last()));
    QCOMPARE(m.captured(1), level);
    QCOMPARE(m.captured(2), text);
}

// An open while the log is already open must change nothing: the path stays, messages go on to the
// first file and the second is not even created.
void TestDailyLog::secondOpenKeepsTheFirstFile()
{
    const QString other = qEnvironmentVariable("VELMOR_HOME") + QStringLiteral("/Log/other.log");
    openDailyLog(other);
    QCOMPARE(dailylog::openPath(), QDir::cleanPath(m_logFile));
    qWarning("still the first file");
    QVERIFY(!QFile::exists(other));
    QVERIFY(readFile(m_logFile).contains("still the first file [File:[] Line:[0]]\r\n"));
}

void TestDailyLog::eightThreadsNeverInterleave()
{
    // Both constants are used in the lambda without a capture, which is allowed because only their
    // compile-time values are read. Together they make 8 * 400 = 3200 lines, each padded beyond
    // 200 characters so that a write split in two would show.
    constexpr int threads = 8;
    constexpr int perThread = 400;
    const QString padding(200, QLatin1Char('='));
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([t, padding] {
            for (int i = 0; i < perThread; ++i)
                qWarning().noquote() << QStringLiteral("线程%1 行%2 %3").arg(t).arg(i).arg(padding);
        }));
        workers.back()->start();
    }
    for (auto &w : workers)
        QVERIFY(w->wait(60000));

    bool crlf = false;
    const QStringList lines = linesOf(m_logFile, &crlf);
    QVERIFY(crlf);
    QSet<QString> seen;
    const QRegularExpression threadText(QStringLiteral("^线程(\\d) 行(\\d+) =+$"));
    for (const QString &line : lines) {
        // The slots before this one wrote to the same file, so their lines must fit the format
        // too, but only the thread lines are counted.
        const QRegularExpressionMatch m = linePattern.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        if (!m.captured(2).startsWith(QStringLiteral("线程")))
            continue;
        const QRegularExpressionMatch t = threadText.match(m.captured(2));
        QVERIFY2(t.hasMatch() && t.captured(0).size() == m.captured(2).size(), qPrintable(line));
        QVERIFY2(m.captured(2).endsWith(padding), qPrintable(line));
        // The key is thread and row, such as "3/17". A line that got lost or mixed up leaves the
        // set short of 3200.
        seen.insert(t.captured(1) + QLatin1Char('/') + t.captured(2));
    }
    QCOMPARE(seen.size(), threads * perThread);
}

QTEST_MAIN(TestDailyLog)
#include "tst_dailylog.moc"
