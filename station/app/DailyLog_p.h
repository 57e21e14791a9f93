#pragma once
// Internals of the daily log that its tests and the crash report use.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace dailylog {

// "[Warning] [2024-03-05 08:09:10] x [File:[] Line:[0]]" (without the line end).
QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &text, const QDateTime &time);

// The open log file's descriptor, or -1; read from a signal handler, so it is kept apart.
int descriptor();

// The path of the open log file; empty when none is open.
QString openPath();

} // namespace dailylog
