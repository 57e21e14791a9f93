#pragma once
// The storage locations of Config/UserConfig.ini as the location chooser offers them.

#include <QMap>
#include <QStringList>

struct OfferedLocations
{
    QStringList areas;                    // StorageSort/Areas, in display order
    QMap<QString, QStringList> byArea;    // area -> its locations in use, in display order
};

// Nothing when the file is missing, is no text or has no StorageSort group. A location is
// offered when its name is listed for its area and a "StorageArea" group of that name is in
// use; an area without any has no entry.
OfferedLocations readOfferedLocations(const QString &userConfigPath);
