/*
 * Keeps the table of storage locations in the user settings file, one group per location, together
 * with an order list for each area. readOfferedLocations() gives the names in use by area, while
 * StorageTableFile lists and changes the table. Adding and removing read the present state, gather
 * entries and pass them to a single setValues(), so a location and its place in the order change
 * together. A name's area follows from its first character, and storageLocationLess() orders the
 * names within a letter area.
 */
#include "StorageLocations.h"

#include "LocalConfig.h"
#include "SettingsKeys.h"

#include "SettingManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSettings>

#include <algorithm>

// Readers and writes in this file all come through here, so list values are switched on before
// either.
QSharedPointer<SettingManager> userConfigFile(const QString &path)
{
    const QSharedPointer<SettingManager> file = SettingManager::getSetting(path);
    file->setListValues(true);
    return file;
}

OfferedLocations readOfferedLocations(const QString &userConfigPath)
{
    using namespace localcfg::storage;
    OfferedLocations offered;
    if (userConfigPath.isEmpty())
        return offered;
    const std::unique_ptr<QSettings> settings = userConfigFile(userConfigPath)->reader();
    if (!settings)
        return offered;
    const QStringList groups = settings->childGroups();
    // Without a stored order nothing is offered, even if locations exist; buildInitialOrder()
    // creates one.
    if (!groups.contains(sortGroup))
        return offered;

    offered.areas = settings->value(sortGroup + QLatin1Char('/') + Areas).toStringList();

    // Collected by name: of two groups with one name, a single one in use is enough.
    QSet<QString> inUse;
    for (const QString &group : groups) {
        if (!group.startsWith(locationGroupPrefix))
            continue;
        settings->beginGroup(group);
        if (settings->value(status).toBool())
            inUse.insert(settings->value(storageName).toString());
        settings->endGroup();
    }

    // The stored order is kept and names out of use fall away: A-1, A-2 with A-2 off gives A-1. An
    // area left empty stays in areas but gets no entry in byArea.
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

namespace {

using namespace localcfg::storage;

// The number that orders names within a prefix: A-12 gives 12. Without a dash the first two
// characters are skipped, so AB7 gives 7. A rest that is no number, as in A-1-3, gives 0.
int numberAfterDash(const QString &name)
{
    const int dash = name.indexOf(QLatin1Char('-'));
    const QString part = dash < 0 ? name.mid(2) : name.mid(dash + 1);
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok ? n : 0;
}

// Letter areas in ascending order, "special" last.
QStringList orderedAreas(QStringList areas)
{
    // Taken out before the sort, since by character code an upper-case letter such as Ä would come
    // after "special".
    const bool special = areas.removeAll(specialArea) > 0;
    areas.removeDuplicates();
    std::sort(areas.begin(), areas.end());
    if (special)
        areas.append(specialArea);
    return areas;
}

// StorageSort written whole from the location names in group order.
QVector<SettingManager::Entry> freshOrder(const QList<StorageLocation> &locations)
{
    // The map keeps its keys sorted, so the letter areas come out ascending without a sort.
    QMap<QString, QStringList> byArea;
    QStringList special;
    for (const StorageLocation &l : locations) {
        if (l.name.isEmpty())
            continue;
        const QString area = storageAreaKey(l.name);
        if (area == specialArea)
            special.append(l.name);
        else
            byArea[area].append(l.name);
    }
    QVector<SettingManager::Entry> entries;
    if (byArea.isEmpty() && special.isEmpty())
        return entries;
    QStringList areas = byArea.keys();
    if (!special.isEmpty())
        areas.append(specialArea);
    entries.append({sortGroup, Areas, areas});
    for (auto it = byArea.begin(); it != byArea.end(); ++it) {
        std::stable_sort(it->begin(), it->end(), storageLocationLess);
        entries.append({sortGroup, sortOrderKey(it.key()), *it});
    }
    // The special names stay in group order; only the letter areas are sorted.
    if (!special.isEmpty())
        entries.append({sortGroup, sortOrderKey(specialArea), special});
    return entries;
}

} // namespace

// A-3 belongs to "A"; a-3, 3-A and an empty name belong to "special".
QString storageAreaKey(const QString &name)
{
    if (!name.isEmpty() && name.at(0).isUpper())
        return name.left(1);
    return specialArea;
}

// The text before the first dash decides, then the number, so A-2 comes before A-10. Names such as
// A-1-2 and A-1-3 rank equal, and a stable sort leaves them in their order.
bool storageLocationLess(const QString &a, const QString &b)
{
    const QString pa = a.section(QLatin1Char('-'), 0, 0);
    const QString pb = b.section(QLatin1Char('-'), 0, 0);
    if (pa != pb)
        return pa < pb;
    return numberAfterDash(a) < numberAfterDash(b);
}

// Makes names for several locations: A-08 with count 3 gives A-08, A-09 and A-10. The digits keep
// at least their width, and the given name comes first whatever the count.
QStringList storageLocationRun(const QString &name, int count)
{
    QStringList names{name};
    int end = name.size();
    int start = end;
    while (start > 0 && name.at(start - 1).isDigit() && name.at(start - 1).unicode() < 128)
        --start;
    const int lastDash = name.lastIndexOf(QLatin1Char('-'));
    // Only digits after the last "-" count up.
    if (start == end || start <= lastDash) {
        // Nothing to count up, so the same name is repeated: Hall with count 3 gives Hall three
        // times.
        for (int i = 1; i < count; ++i)
            names.append(name);
        return names;
    }
    const int width = end - start;
    const qlonglong first = name.mid(start).toLongLong();
    for (int i = 1; i < count; ++i)
        names.append(name.left(start) + QStringLiteral("%1").arg(first + i, width, 10, QLatin1Char('0')));
    return names;
}

// Returns the message for the first rule the name breaks, or an empty string when it breaks none.
QString storageNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QCoreApplication::translate("MySysSetting", "仓位名不能为空！");
    if (name.trimmed() != name)
        return QCoreApplication::translate("MySysSetting", "仓位名前后不能有空格！");
    // Catches invisible characters inside the name, such as a tab or a zero-width space, that
    // trimmed() leaves there.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QCoreApplication::translate("MySysSetting", "仓位名不能含有控制字符！");
    }
    return QString();
}

StorageTableFile::StorageTableFile(const QString &userConfigPath) : m_path(userConfigPath) {}

QList<StorageLocation> StorageTableFile::locations() const
{
    QList<StorageLocation> out;
    const std::unique_ptr<QSettings> settings = userConfigFile(m_path)->reader();
    if (!settings)
        return out;
    for (const QString &group : settings->childGroups()) {
        // Any other group counts as a location, whatever its name; readOfferedLocations() asks for
        // the prefix.
        if (group == sortGroup)
            continue;
        settings->beginGroup(group);
        out.append({group, settings->value(storageName).toString(), settings->value(status).toBool()});
        settings->endGroup();
    }
    return out;
}

// Gives one block per area that has an order list, in stored order, then one with the names that
// no such list mentions.
QList<QList<StorageLocation>> StorageTableFile::blocks() const
{
    QList<QList<StorageLocation>> out;
    const std::unique_ptr<QSettings> settings = userConfigFile(m_path)->reader();
    if (!settings)
        return out;
    const QList<StorageLocation> all = locations();
    // The first group of each name stands for it.
    QHash<QString, int> firstOfName;
    firstOfName.reserve(all.size());
    // Backwards, so the lowest index is inserted last and wins when a name occurs twice.
    for (int i = all.size() - 1; i >= 0; --i)
        firstOfName.insert(all.at(i).name, i);
    const QStringList areas = settings->value(sortGroup + QLatin1Char('/') + Areas).toStringList();
    QSet<QString> listed;
    for (const QString &area : areas) {
        const QStringList names = settings->value(sortGroup + QLatin1Char('/') + sortOrderKey(area)).toStringList();
        if (names.isEmpty())
            continue;
        QList<StorageLocation> block;
        QSet<QString> inBlock;
        for (const QString &name : names) {
            listed.insert(name);
            // A name listed twice (two groups of one name) shows once.
            if (inBlock.contains(name))
                continue;
            inBlock.insert(name);
            const auto found = firstOfName.constFind(name);
            if (found != firstOfName.cend())
                block.append(all.at(*found));
        }
        out.append(block);
    }
    QList<StorageLocation> rest;
    QSet<QString> seen;
    for (const StorageLocation &l : all) {
        if (!listed.contains(l.name) && !seen.contains(l.name)) {
            seen.insert(l.name);
            rest.append(l);
        }
    }
    std::stable_sort(rest.begin(), rest.end(),
                     [](const StorageLocation &a, const StorageLocation &b) { return storageLocationLess(a.name, b.name); });
    if (!rest.isEmpty())
        out.append(rest);
    return out;
}

// Writes an order only where the file has none, so an arrangement already stored is not
// overwritten. Having nothing to do counts as success.
bool StorageTableFile::buildInitialOrder(QString *error)
{
    const std::unique_ptr<QSettings> settings = userConfigFile(m_path)->reader();
    if (!settings || settings->childGroups().contains(sortGroup))
        return true;
    const QVector<SettingManager::Entry> entries = freshOrder(locations());
    return entries.isEmpty() || userConfigFile(m_path)->setValues(entries, true, error);
}

bool StorageTableFile::add(const QStringList &names, QString *error)
{
    const std::unique_ptr<QSettings> settings = userConfigFile(m_path)->reader();
    if (!settings) {
        *error = settingsTextFault(m_path);
        return false;
    }
    QSet<QString> groups;
    for (const QString &g : settings->childGroups())
        groups.insert(g);
    // StorageSort is no location. With StorageArea1, StorageArea3 and StorageSort the count is 2,
    // so n starts at 3, finds it taken and ends at 4.
    const int locationCount = groups.size() - (groups.contains(sortGroup) ? 1 : 0);
    QStringList areas = settings->value(sortGroup + QLatin1Char('/') + Areas).toStringList();
    QMap<QString, QStringList> lists;
    QVector<SettingManager::Entry> entries;
    int n = locationCount + 1;
    for (const QString &name : names) {
        while (groups.contains(locationGroupPrefix + QString::number(n)))
            ++n;
        const QString group = locationGroupPrefix + QString::number(n);
        groups.insert(group);
        entries.append({group, storageName, name});
        entries.append({group, status, true});
        const QString area = storageAreaKey(name);
        if (!areas.contains(area))
            areas.append(area);
        if (!lists.contains(area))
            lists.insert(area, settings->value(sortGroup + QLatin1Char('/') + sortOrderKey(area)).toStringList());
        // A name already listed gets its new group but no second place in the order.
        if (!lists[area].contains(name))
            lists[area].append(name);
    }
    entries.append({sortGroup, Areas, orderedAreas(areas)});
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        entries.append({sortGroup, sortOrderKey(it.key()), it.value()});
    return userConfigFile(m_path)->setValues(entries, true, error);
}

// Takes out the first group with a given name and one mention in its area's order; names without a
// group are skipped.
bool StorageTableFile::remove(const QStringList &names, QString *error)
{
    const std::unique_ptr<QSettings> settings = userConfigFile(m_path)->reader();
    if (!settings) {
        *error = settingsTextFault(m_path);
        return false;
    }
    const QList<StorageLocation> all = locations();
    QVector<SettingManager::Entry> entries;
    QMap<QString, QStringList> noted;
    for (const QString &name : names) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const StorageLocation &l) { return l.name == name; });
        if (found == all.end())
            continue;
        entries.append({found->group, QString(), QVariant()});
        noted[storageAreaKey(name)].append(name);
    }
    QStringList areas = settings->value(sortGroup + QLatin1Char('/') + Areas).toStringList();
    bool areasChanged = false;
    for (auto it = noted.cbegin(); it != noted.cend(); ++it) {
        QStringList list = settings->value(sortGroup + QLatin1Char('/') + sortOrderKey(it.key())).toStringList();
        for (const QString &name : it.value())
            list.removeOne(name);
        // An area without names loses its order key and its place in Areas.
        if (list.isEmpty()) {
            entries.append({sortGroup, sortOrderKey(it.key()), QVariant()});
            areas.removeAll(it.key());
            areasChanged = true;
        } else {
            entries.append({sortGroup, sortOrderKey(it.key()), list});
        }
    }
    if (areasChanged)
        entries.append({sortGroup, Areas, areas});
    return entries.isEmpty() || userConfigFile(m_path)->setValues(entries, true, error);
}

bool StorageTableFile::sort(QString *error)
{
    // The old order goes first as a whole, so areas that no longer have names leave nothing
    // behind.
    QVector<SettingManager::Entry> entries{{sortGroup, QString(), QVariant()}};
    entries += freshOrder(locations());
    return userConfigFile(m_path)->setValues(entries, true, error);
}

// Addresses the group, not the name, so two groups of one name switch separately. The order lists
// stay, and a location put back in use returns to its old place.
bool StorageTableFile::setInUse(const QString &group, bool inUse, QString *error)
{
    return userConfigFile(m_path)->setValues({{group, status, inUse}}, true, error);
}
