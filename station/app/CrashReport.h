#pragma once
// The crash report: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT the handler writes
// Log/Velmor_torvik.dmp in the base folder (signal, fault address, backtrace), logs the
// critical line, starts the reporter process that apologises to the operator, and lets the
// signal end the process.

#include <QString>
#include <QStringList>

#include <csignal>

// The station program's switch that makes it the reporter: "--crash-report <code> <address>".
inline constexpr char crashReportSwitch[] = "--crash-report";

// Prepares everything the handler needs (paths, the reporter's arguments, an alternate
// stack) and installs writeCrashDump. The reporter is started as `reporter`
// `reporterArguments...` <code> <address>.
void installCrashDump(const QString &reporter, const QStringList &reporterArguments);

// The signal handler. Only async-signal-safe calls.
void writeCrashDump(int signal, siginfo_t *info, void *context);

// The apology box of the reporter process; without a display the apology goes to the log.
void showCrashApology(const QString &code, const QString &address);

// The reporter process ("--crash-report <code> <address>"): writes the apology to the log
// and standard error first, then shows the box when there is a display to show it on.
int runCrashReporter(int argc, char *argv[]);
