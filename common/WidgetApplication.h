#pragma once
// Whether the process runs a widget application. Libraries are also used by hosts with a
// QGuiApplication or a QCoreApplication (services, tests, converters), where creating a
// widget aborts the process: every dialog, box or progress window asks this first.

#include <QApplication>
#include <QCoreApplication>

namespace velmor {

inline bool isWidgetApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace velmor
