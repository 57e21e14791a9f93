#include "StorageLocations.h"

#include "SettingsKeys.h"

#include "SettingManager.h"

#include <QSet>
#include <QSettings>

OfferedLocations readOfferedLocations(const QString &userConfigPath)
{
    using namespace localcfg::storage;
    OfferedLocations offered;
    if (userConfigPath.isEmpty())
        return offered;
    const std::unique_ptr<QSettings> settings = SettingManager::getSetting(userConfigPath)->reader();
    if (!settings)
        return offered;
    const QStringList groups = settings->childGroups();
    if (!groups.contains(sortGroup))
        return offered;

    offered.areas = settings->value(sortGroup + QLatin1Char('/') + Areas).toStringList();

    QSet<QString> inUse;
    for (const QString &group : groups) {
        if (!group.startsWith(locationGroupPrefix))
            continue;
        settings->beginGroup(group);
        if (settings->value(status).toBool())
            inUse.insert(settings->value(storageName).toString());
        settings->endGroup();
    }

    for (const QString &area : qAsConst(offered.areas)) {
        const QStringList listed = settings->value(sortGroup + QLatin1Char('/') + sortOrderKey(area)).toStringList();
        QStringList names;
        for (const QString &name : listed) {
            if (inUse.contains(name))
                names.append(name);
        }
        if (!names.isEmpty())
            offered.byArea.insert(area, names);
    }
    return offered;
}
