#pragma once
// Keeps every log line of a suite so that it can check afterwards what was (or was not)
// written; each line is passed on to the handler it replaced (Qt Test's own).

#include <QStringList>
#include <QtGlobal>

namespace velmor::test {

inline QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

inline QtMessageHandler &forwardedHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    capturedLog().append(text);
    if (forwardedHandler())
        forwardedHandler()(type, context, text);
}

// Puts captureMessage in front of the current handler (from initTestCase).
inline void startLogCapture()
{
    forwardedHandler() = qInstallMessageHandler(captureMessage);
}

// Gives the replaced handler back (from cleanupTestCase).
inline void stopLogCapture()
{
    qInstallMessageHandler(forwardedHandler());
}

} // namespace velmor::test
