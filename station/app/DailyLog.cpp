/*
 * Qt log messages become single text lines, written under one mutex to standard error and, while
 * one is open, to an append-mode file. openDailyLog chooses the file and installs
 * logMessageHandler, which formats each message through dailylog::formatLine before it takes the
 * lock. The descriptor is mirrored in an atomic so that it can be read without the mutex.
 * closeDailyLog leaves the handler installed.
 */
#include "DailyLog.h"
#include "DailyLog_p.h"

#include "BaseFolder.h"
#include "common/LogText.h"

#include <QDate>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace {

struct LogFile
{
    QMutex mutex;
    QFile file;
};

// A function-local static is built on first use, so a message logged while other globals are still
// being constructed finds a ready mutex and file.
LogFile &logFile()
{
    static LogFile log;
    return log;
}

std::atomic<int> g_descriptor{-1};

const char *levelText(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "[Warning]";
    case QtCriticalMsg:
        return "[Critical]";
    case QtFatalMsg:
        return "[Fatal]";
    case QtDebugMsg:
    case QtInfoMsg:
    default:
        return "[Debug]";
    }
}

} // namespace

namespace dailylog {

QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &text, const QDateTime &time)
{
    const QString position = QStringLiteral("[File:[%1] Line:[%2]]")
                                 .arg(context.file ? QString::fromUtf8(context.file) : QString())
                                 .arg(context.line);
    const QString stamp = QStringLiteral("[%1]").arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // Whatever a message carries from outside, one line stays a line.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(levelText(type)), stamp, velmor::forLog(text, velmor::logLineChars), position);
}

int descriptor()
{
    return g_descriptor.load();
}

QString openPath()
{
    LogFile &log = logFile();
    QMutexLocker lock(&log.mutex);
    return log.file.isOpen() ? log.file.fileName() : QString();
}

} // namespace dailylog

void openDailyLog(const QString &path)
{
    LogFile &log = logFile();
    {
        QMutexLocker lock(&log.mutex);
        // A second call keeps the first file: the log of a run stays in one place.
        if (!log.file.isOpen()) {
            const QString target = path.isEmpty()
                ? Velmor::basePath(QStringLiteral("Log/Torvik_%1_log.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
                : path;
            log.file.setFileName(target);
            // A failed open leaves the descriptor at -1. It is reported with fprintf because the
            // mutex is held here: a qWarning would enter an already installed handler and lock the
            // same mutex again.
            if (log.file.open(QIODevice::WriteOnly | QIODevice::Append))
                g_descriptor.store(log.file.handle());
            else
                std::fprintf(stderr, "cannot open the log file %s: %s\n", qUtf8Printable(target),
                             qUtf8Printable(log.file.errorString()));
        }
    }
    qInstallMessageHandler(logMessageHandler);
}

void closeDailyLog()
{
    LogFile &log = logFile();
    QMutexLocker lock(&log.mutex);
    // Cleared before the close, so that a later reader is not handed the number of a closed file.
    g_descriptor.store(-1);
    if (log.file.isOpen()) {
        log.file.flush();
        log.file.close();
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = dailylog::formatLine(type, context, text, QDateTime::currentDateTime()).toUtf8();
    LogFile &log = logFile();
    QMutexLocker lock(&log.mutex);
    // Standard error stands for the debugger channel; it needs the line end to stay readable.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (log.file.isOpen()) {
        log.file.write(line + "\r\n");
        // QFile buffers its writes; flushing after each line keeps finished lines out of that
        // buffer if the process ends abruptly.
        log.file.flush();
    }
}
