#include "CrashReport.h"
#include "CrashReport_p.h"

#include "AppIdentity.h"

#include "DailyLog.h"
#include "DailyLog_p.h"
#include "VelmorMessageBox.h"

#include "BaseFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocumentFragment>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler touches is prepared before a crash: it may not allocate.
std::string g_dumpPath;
std::string g_reporter;
std::vector<std::string> g_reporterArgs;
std::vector<char *> g_reporterArgv;
char g_codeText[24];
char g_addressText[24];
long g_utcOffset = 0;
volatile sig_atomic_t g_inHandler = 0;
alignas(16) char g_alternateStack[64 * 1024];

// A small fixed buffer that the handler fills without allocating.
struct Text
{
    char data[1024];
    size_t size = 0;

    void add(const char *s)
    {
        while (*s && size < sizeof data)
            data[size++] = *s++;
    }
    void addNumber(uint64_t value, unsigned base, int width = 0)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < int(sizeof digits));
        while (n < width && n < int(sizeof digits))
            digits[n++] = '0';
        while (n && size < sizeof data)
            data[size++] = digits[--n];
    }
    void writeTo(int fd) const
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t w = ::write(fd, data + done, size - done);
            if (w <= 0)
                return;
            done += size_t(w);
        }
    }
};

void hexInto(char *out, size_t capacity, uint64_t value)
{
    Text t;
    t.addNumber(value, 16);
    const size_t n = t.size < capacity - 1 ? t.size : capacity - 1;
    std::memcpy(out, t.data, n);
    out[n] = '\0';
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// "yyyy-MM-dd hh:mm:ss" of local time from the offset taken at installation.
void addLocalTime(Text &t)
{
    const int64_t local = int64_t(::time(nullptr)) + g_utcOffset;
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    t.addNumber(uint64_t(year), 10, 4);
    t.add("-");
    t.addNumber(uint64_t(month), 10, 2);
    t.add("-");
    t.addNumber(uint64_t(day), 10, 2);
    t.add(" ");
    t.addNumber(uint64_t(seconds / 3600), 10, 2);
    t.add(":");
    t.addNumber(uint64_t(seconds / 60 % 60), 10, 2);
    t.add(":");
    t.addNumber(uint64_t(seconds % 60), 10, 2);
}

void writeDumpFile(int signal, const siginfo_t *info, uint64_t address)
{
    const int fd = ::open(g_dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600); // a dump replaced in place keeps no wider mode
    Text head;
    head.add("signal: ");
    head.addNumber(uint64_t(signal), 10);
    head.add(" (");
    head.add(signalName(signal));
    head.add(")\ncode: ");
    head.addNumber(uint64_t(info ? uint32_t(info->si_code) : 0), 10);
    head.add("\nfault address: 0x");
    head.addNumber(address, 16);
    head.add("\nprocess: ");
    head.addNumber(uint64_t(::getpid()), 10);
    head.add("\nbacktrace:\n");
    head.writeTo(fd);
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void startReporter()
{
    if (g_reporter.empty())
        return;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    const pid_t pid = ::_Fork(); // unlike fork(), safe in a signal handler
#else
    const pid_t pid = ::fork();
#endif
    if (pid == 0) {
        ::execve(g_reporter.c_str(), g_reporterArgv.data(), environ);
        ::_exit(127);
    }
}

void writeLogLine()
{
    Text line;
    line.add("[Critical] [");
    addLocalTime(line);
    line.add("] 程序崩溃！错误代码：");
    line.add(g_codeText);
    line.add("；错误地址：");
    line.add(g_addressText);
    line.add(" [File:[] Line:[0]]");
    line.add("\n");
    line.writeTo(STDERR_FILENO);
    const int fd = dailylog::descriptor();
    if (fd >= 0) {
        line.size--; // the log file ends its lines with CR LF
        line.add("\r\n");
        line.writeTo(fd);
    }
}

} // namespace

void writeCrashDump(int signal, siginfo_t *info, void *)
{
    if (g_inHandler) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_inHandler = 1;
    // A fault carries its address; a signal sent by a process (abort) has none.
    const uint64_t address = info && info->si_code > 0 ? uint64_t(uintptr_t(info->si_addr)) : 0;
    hexInto(g_codeText, sizeof g_codeText, uint64_t(signal));
    hexInto(g_addressText, sizeof g_addressText, address);

    writeDumpFile(signal, info, address);
    startReporter();
    writeLogLine();

    // End by the signal itself: it is blocked here and arrives with the default action on return.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashDump(const QString &reporter, const QStringList &reporterArguments)
{
    g_dumpPath = QFile::encodeName(Velmor::basePath(QStringLiteral("Log/Velmor_torvik.dmp"))).toStdString();
    g_reporter = reporter.isEmpty() ? std::string() : QFile::encodeName(reporter).toStdString();
    g_reporterArgs.clear();
    g_reporterArgs.push_back(g_reporter);
    for (const QString &argument : reporterArguments)
        g_reporterArgs.push_back(argument.toLocal8Bit().toStdString());
    g_reporterArgv.clear();
    for (std::string &argument : g_reporterArgs)
        g_reporterArgv.push_back(argument.data());
    g_reporterArgv.push_back(g_codeText);
    g_reporterArgv.push_back(g_addressText);
    g_reporterArgv.push_back(nullptr);
    g_utcOffset = QDateTime::currentDateTime().offsetFromUtc();

    // backtrace() loads its unwinder on first use; that must not happen inside the handler.
    void *frames[4];
    ::backtrace(frames, 4);

    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action{};
    action.sa_sigaction = writeCrashDump;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : crashSignals)
        ::sigaction(signal, &action, nullptr);
}

namespace {
bool apologyBoxOffscreen = false;
}

void setApologyBoxOffscreenForTest(bool on)
{
    apologyBoxOffscreen = on;
}

namespace {

QString apologyText(const QString &code, const QString &address)
{
    return QCoreApplication::translate("CrashReport", "<FONT size=4><div><b>对于发生的错误，表示诚挚的歉意</b><br/></div>")
        + QCoreApplication::translate("CrashReport", "<div>错误代码：%1</div><div>错误地址：%2</div></FONT>").arg(code, address);
}

// The station's boxes show plain text.
QString apologyPlainText(const QString &code, const QString &address)
{
    return QTextDocumentFragment::fromHtml(apologyText(code, address)).toPlainText();
}

void logApology(const QString &code, const QString &address)
{
    openDailyLog();
    qCritical().noquote() << QStringLiteral("程序崩溃:") << apologyPlainText(code, address);
    closeDailyLog();
}

bool isWindowlessPlatform(const QString &platform)
{
    return (platform == QLatin1String("offscreen") && !apologyBoxOffscreen) || platform == QLatin1String("minimal");
}

// Whether a window can be tried at all: Qt's X11 and Wayland platforms end the process
// when there is no display to connect to.
bool displayMayExist()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (isWindowlessPlatform(platform.section(QLatin1Char(':'), 0, 0)))
        return false;
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Whether Qt's window system starts: its X11 and Wayland platforms end the process (abort)
// when the display named cannot be reached, so a child tries it first, for a few seconds
// at most. Its complaint goes nowhere: the apology is in the log already.
bool windowSystemStarts(int argc, char *argv[])
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        QGuiApplication probe(argc, argv);
        ::_exit(0);
    }
    for (int waited = 0; waited < 5000; waited += 20) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        ::usleep(20 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

} // namespace

void showCrashApology(const QString &code, const QString &address)
{
    // Without a display nobody could close the box, and the process would never end.
    if (isWindowlessPlatform(QGuiApplication::platformName())) {
        logApology(code, address);
        return;
    }
    showMessageBox(nullptr, QStringLiteral("程序崩溃"), apologyPlainText(code, address), 0x400, 0, false);
}

int runCrashReporter(int argc, char *argv[])
{
    const QString code = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString address = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    {
        QCoreApplication core(argc, argv);
        station::setApplicationIdentity();
        logApology(code, address);
    }
    if (!displayMayExist() || !windowSystemStarts(argc, argv))
        return 0;
    QApplication app(argc, argv);
    station::setApplicationIdentity();
    if (!isWindowlessPlatform(QGuiApplication::platformName()))
        showMessageBox(nullptr, QStringLiteral("程序崩溃"), apologyPlainText(code, address), 0x400, 0, false);
    return 0;
}
