#include "ProcessControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <climits>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcProcess, "velmor.updater.process")

namespace velmor::updater {
namespace {

// The paths under which /proc may show `executable`: as given and resolved,
// and with the kernel's mark for a file replaced while it runs.
QStringList executableNames(const QString &executable)
{
    const QFileInfo info(executable);
    QStringList names{QDir::cleanPath(info.absoluteFilePath())};
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty() && !names.contains(canonical))
        names << canonical;
    const int plain = names.size();
    for (int i = 0; i < plain; ++i)
        names << names.at(i) + QStringLiteral(" (deleted)");
    return names;
}

// Executable of `pid`; empty when it is gone or a zombie. Another user's process
// hides its executable, but not the program path it was started by.
QString executableOf(qint64 pid)
{
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink((proc + "/exe").constData(), buffer, sizeof buffer);
    if (n > 0 && n < ssize_t(sizeof buffer))
        return QFile::decodeName(QByteArray(buffer, int(n)));
    if (errno != EACCES && errno != EPERM)
        return QString();
    QFile cmdline(QFile::decodeName(proc + "/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    const QString program = QFile::decodeName(cmdline.read(PATH_MAX).split('\0').value(0));
    return QDir::isAbsolutePath(program) ? QDir::cleanPath(program) : QString();
}

bool runs(qint64 pid, const QStringList &names)
{
    return names.contains(executableOf(pid));
}

QList<qint64> stillRunning(const QList<qint64> &pids, const QStringList &names)
{
    QList<qint64> left;
    for (qint64 pid : pids) {
        if (runs(pid, names))
            left << pid;
    }
    return left;
}

void signalAll(const QList<qint64> &pids, int signal)
{
    for (qint64 pid : pids) {
        if (::kill(pid_t(pid), signal) != 0 && errno != ESRCH)
            qCWarning(lcProcess) << "cannot signal process" << pid << ":" << qt_error_string(errno);
    }
}

// Waits up to `ms` for the processes to end; answers those still running.
QList<qint64> waitGone(QList<qint64> pids, const QStringList &names, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pids = stillRunning(pids, names);
        if (pids.isEmpty() || clock.elapsed() >= ms)
            return pids;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

} // namespace

QList<qint64> processesRunning(const QString &executable)
{
    const QStringList names = executableNames(executable);
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid != QCoreApplication::applicationPid() && runs(pid, names))
            found << pid;
    }
    return found;
}

bool endProcesses(const QList<qint64> &pids, const QString &executable, int graceMs)
{
    const QStringList names = executableNames(executable);
    QList<qint64> left = stillRunning(pids, names);
    if (left.isEmpty())
        return true;
    // A process that may not be signalled (another user's) cannot be ended: none is
    // touched, so the caller can leave everything as it is.
    for (qint64 pid : qAsConst(left)) {
        if (::kill(pid_t(pid), 0) != 0 && errno == EPERM) {
            qCWarning(lcProcess) << "not allowed to end process" << pid << "running" << executable;
            return false;
        }
    }
    signalAll(left, SIGTERM);
    left = waitGone(left, names, graceMs);
    if (left.isEmpty())
        return true;
    qCWarning(lcProcess) << "processes ignored the request to end, killing" << left;
    signalAll(left, SIGKILL);
    left = waitGone(left, names, 5000);
    if (!left.isEmpty())
        qCWarning(lcProcess) << "processes still running after kill:" << left;
    return left.isEmpty();
}

bool startProgram(const QString &executable, const QString &workingFolder)
{
    const QString path = QFileInfo(executable).absoluteFilePath();
    if (!QProcess::startDetached(path, QStringList(), workingFolder)) {
        qCWarning(lcProcess) << "cannot start" << path;
        return false;
    }
    return true;
}

} // namespace velmor::updater
