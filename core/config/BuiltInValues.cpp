#include "BuiltInValues.h"

#include "SettingManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Velmor {

QString builtInValuesPath()
{
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                                : QDir::currentPath();
    return QDir(programFolder).filePath(QStringLiteral("Config/defaults.ini"));
}

BuiltInValue builtInValue(const QString &group, const QString &key)
{
    BuiltInValue result;
    const QString path = builtInValuesPath();
    if (!QFileInfo::exists(path)) {
        result.error = QStringLiteral("The defaults file %1 is missing (needed for [%2] %3)").arg(path, group, key);
        return result;
    }
    const QVariant v = SettingManager::getSetting(path)->value(group, key);
    if (v.userType() == QMetaType::QStringList) {
        result.error = QStringLiteral("[%1] %2 in %3 is a list; quote the value").arg(group, key, path);
        return result;
    }
    result.value = v.toString();
    if (result.value.isEmpty()) {
        result.error = QStringLiteral("[%1] %2 is missing from %3").arg(group, key, path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace Velmor
