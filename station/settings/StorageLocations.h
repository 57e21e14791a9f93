#pragma once
// The storage locations of Config/UserConfig.ini as the location chooser offers them.

#include <QMap>
#include <QSharedPointer>
#include <QStringList>

struct OfferedLocations
{
    QStringList areas;                    // StorageSort/Areas, in display order
    QMap<QString, QStringList> byArea;    // area -> its locations in use, in display order
};

class SettingManager;

// The settings layer's accessor of UserConfig.ini, whose order lists are INI lists.
QSharedPointer<SettingManager> userConfigFile(const QString &path);

// Nothing when the file is missing, is no text or has no StorageSort group. A location is
// offered when its name is listed for its area and a "StorageArea" group of that name is in
// use; an area without any has no entry.
OfferedLocations readOfferedLocations(const QString &userConfigPath);

// One location group of UserConfig.ini ("StorageArea" and a number).
struct StorageLocation
{
    QString group;
    QString name;
    bool inUse = false;
};

// The area of a location: its first character when that is an upper-case letter, else "special".
QString storageAreaKey(const QString &name);
// Display order: the parts before the first "-" as texts, then the numbers after it.
bool storageLocationLess(const QString &a, const QString &b);
// The names of a run of `count` starting at `name`: the digits at the end count up and keep
// their width ("A区01-009", 2: "A区01-009", "A区01-010"). Without digits every name is the same.
QStringList storageLocationRun(const QString &name, int count);
// Why a new name cannot be a location (blank, white space at an end, control characters),
// empty when it can.
QString storageNameProblem(const QString &name);

// The storage table's file operations; each is one write of the file (all or nothing).
// False with the reason in `error` when the file cannot be read as text or written.
class StorageTableFile
{
public:
    explicit StorageTableFile(const QString &userConfigPath);

    // Every location group (all groups but StorageSort), in the order of the settings reader.
    QList<StorageLocation> locations() const;
    // The table's blocks: each area of Areas with its listed locations that have a group,
    // then the unlisted locations in location order.
    QList<QList<StorageLocation>> blocks() const;

    // StorageSort built from the location groups when it is missing.
    bool buildInitialOrder(QString *error);
    bool add(const QStringList &names, QString *error);
    bool remove(const QStringList &names, QString *error);
    bool sort(QString *error);
    bool setInUse(const QString &group, bool inUse, QString *error);

private:
    QString m_path;
};
