#pragma once
// The folder that holds everything the station keeps "beside the program"
// (Config/, temp/, Log/, Report/, translations/, databases).
// VELMOR_HOME overrides the program's folder; tests always set it.
// Velmor.Core exports this as its base-folder function; libraries that may not
// link Velmor.Core include this header instead of repeating the rule.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace velmor {

inline QString baseFolder()
{
    const QByteArray home = qgetenv("VELMOR_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

// A folder under the base folder, e.g. baseSubFolder("Config").
inline QString baseSubFolder(const QString &relative)
{
    return QDir::cleanPath(baseFolder() + QLatin1Char('/') + relative);
}

} // namespace velmor
