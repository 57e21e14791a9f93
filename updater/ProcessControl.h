#pragma once
// Finding, ending and starting the station program of one installation.
// A process is the station when its executable is that installation's file (for
// another user's process, whose executable is hidden: when it was started by that
// path), so another installation's station (or any other program) is never touched.

#include <QList>
#include <QString>

namespace velmor::updater {

// Ids of the running processes whose executable is `executable`.
QList<qint64> processesRunning(const QString &executable);

// Asks every process in `pids` that still runs `executable` to end (SIGTERM),
// kills those left after `graceMs` (SIGKILL) and waits until they are gone.
// True when none of them runs any more; false at once, with nothing signalled,
// when one of them may not be signalled.
bool endProcesses(const QList<qint64> &pids, const QString &executable, int graceMs = 5000);

// Starts `executable` by its absolute path, detached, in `workingFolder`.
bool startProgram(const QString &executable, const QString &workingFolder);

} // namespace velmor::updater
