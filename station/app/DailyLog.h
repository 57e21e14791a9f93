#pragma once

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// Opens the log file for appending (an empty path: Log/Torvik_<yyyy-MM-dd>_log.log in the
// base folder) and installs logMessageHandler. Once a file is open, later calls keep it.
void openDailyLog(const QString &path = QString());
// Flushes and closes the log file; later lines go to standard error only.
void closeDailyLog();

// One line per message, in UTF-8 with CR LF, to the log file and to standard error; safe
// from any thread (each line is written whole under one lock).
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);
