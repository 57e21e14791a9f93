#include "SettingManager.h"

#include "BaseFolder.h"

#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcSettings, "velmor.core.settings")

QMap<QString, QSharedPointer<SettingManager>> SettingManager::m_mapInstance;

namespace {

// Non-ASCII values would otherwise be written as escapes and read back as Latin-1.
void useUtf8(QSettings &settings)
{
    settings.setIniCodec("UTF-8");
}

bool committed(QSettings &settings, const QString &what)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    qCWarning(lcSettings).noquote() << "could not write" << what << "to" << settings.fileName()
                                    << (settings.status() == QSettings::AccessError ? "(access denied)"
                                                                                    : "(format error)");
    return false;
}

} // namespace

SettingManager::SettingManager(const QString &path)
    : m_path(path)
{
}

QSharedPointer<SettingManager> SettingManager::getSetting(QString path)
{
    if (path.isEmpty())
        path = Velmor::basePath(QStringLiteral("Config/setting.ini"));
    auto it = m_mapInstance.constFind(path);
    if (it != m_mapInstance.constEnd())
        return it.value();
    QSharedPointer<SettingManager> instance(new SettingManager(path));
    m_mapInstance.insert(path, instance);
    return instance;
}

QString SettingManager::settingPath() const
{
    return m_path;
}

QVariant SettingManager::value(const QString &group, const QString &key) const
{
    QSettings settings(m_path, QSettings::IniFormat);
    useUtf8(settings);
    settings.beginGroup(group);
    const QVariant v = settings.value(key);
    settings.endGroup();
    return v;
}

bool SettingManager::valueToBool(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    if (v.userType() != QMetaType::QString)
        return false;
    const QString text = v.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

int SettingManager::valueToInt(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList)
        return 0;
    bool ok = false;
    const int n = v.toString().toInt(&ok, 10);
    return ok ? n : 0;
}

double SettingManager::valueToDouble(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList)
        return 0.0;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0.0;
}

QString SettingManager::valueToString(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList) {
        const QStringList list = v.toStringList();
        return list.size() == 1 ? list.first() : QString();
    }
    return v.toString();
}

bool SettingManager::setValue(const QString &group, const QString &key, const QVariant &value, bool overwrite)
{
    QSettings settings(m_path, QSettings::IniFormat);
    useUtf8(settings);
    settings.beginGroup(group);
    if (!overwrite && settings.contains(key)) {
        settings.endGroup();
        return true;
    }
    settings.setValue(key, value);
    settings.endGroup();
    return committed(settings, group + QLatin1Char('/') + key);
}

bool SettingManager::removeGroup(const QString &group, const QString &key)
{
    QSettings settings(m_path, QSettings::IniFormat);
    useUtf8(settings);
    settings.beginGroup(group);
    settings.remove(key);
    settings.endGroup();
    return committed(settings, group + QLatin1Char('/') + key);
}
