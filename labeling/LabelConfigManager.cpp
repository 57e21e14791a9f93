#include "LabelConfigManager.h"

#include "CMachineType.h"
#include "HostBridge.h"
#include "LabelingLog_p.h"
#include "XmlStream.h"
#include "common/EventParams.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

using velmor::labeling::getAppProperty;

namespace {

QString machinesFolder()
{
    return QStringLiteral("%1/Machines/").arg(getAppProperty(QStringLiteral("ConfigDir")));
}

// Empty when the name cannot stand as one folder name.
QString machineFolder(const QString &machine)
{
    if (!velmor::isSafePathComponent(machine))
        return QString();
    return machinesFolder() + machine;
}

QString configFile(const QString &machine)
{
    const QString folder = machineFolder(machine);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/LabelConfig.xml");
}

} // namespace

template <>
LabelConfigManager *CSingleton<LabelConfigManager>::instance()
{
    static LabelConfigManager manager;
    return &manager;
}

LabelConfigManager::LabelConfigManager()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LabelConfigManager::~LabelConfigManager()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QSharedPointer<PRODENTITY::LabelModel> LabelConfigManager::get(const QString &machine)
{
    auto it = m_models.constFind(machine);
    if (it == m_models.constEnd()) {
        load(machine);
        it = m_models.constFind(machine);
    }
    return it.value();
}

void LabelConfigManager::load(const QString &machine)
{
    const QString path = configFile(machine);
    if (path.isEmpty()) {
        // Never written: the name would not stay one folder under "Machines/".
        qCWarning(lcLabeling) << "machine name cannot be a folder name, using default label settings:" << machine;
        m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
        return;
    }
    if (QFileInfo::exists(path)) {
        PRODENTITY::BaseModel element = PRODENTITY::XmlStream::DeserializeXml_Decrypt(path, true);
        if (element.get_Name().isEmpty()) {
            // The damaged file stays as it is until the user saves settings over it.
            qCWarning(lcLabeling) << "cannot read label settings, using defaults:" << path;
            m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
            return;
        }
        m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create(&element));
        return;
    }
    m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
    save(machine);
}

void LabelConfigManager::save(const QString &machine)
{
    const auto it = m_models.constFind(machine);
    if (it == m_models.constEnd()) {
        qCDebug(lcLabeling).noquote() << QStringLiteral("PTP配置[%1]不存在，无法保存").arg(machine);
        return;
    }
    const QString folder = machineFolder(machine);
    if (folder.isEmpty()) {
        qCWarning(lcLabeling) << "machine name cannot be a folder name, label settings not saved:" << machine;
        return;
    }
    const QString path = folder + QStringLiteral("/LabelConfig.xml");
    const QSharedPointer<PRODENTITY::BaseModel> tree = it.value()->Serialize();
    if (!QDir().mkpath(folder) || !PRODENTITY::XmlStream::SerializeXml_Encrypt(*tree, path, true))
        qCWarning(lcLabeling) << "cannot write label settings:" << path;
}

void LabelConfigManager::loadMachinesOfTypes(const QStringList &types)
{
    QStringList folders = QDir(machinesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : qAsConst(folders)) {
        for (const QString &type : types) {
            if (!type.isEmpty() && name.startsWith(type)) {
                load(name);
                break;
            }
        }
    }
}

bool LabelConfigManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != QCoreApplication::instance())
        return false;
    const CMachineType *types = CMachineType::getInstance();
    const QStringList known{types->firstLabelType, types->secondLabelType, types->thirdLabelType};
    if (int(event->type()) == velmor::labeling::ReloadAllEvent) {
        m_models.clear();
        loadMachinesOfTypes(known);
    } else if (int(event->type()) == velmor::labeling::ReloadMachineEvent) {
        const QVariantList params = velmor::topEventParams();
        const QString type = params.value(0).toString();
        const QString name = params.value(1).toString();
        if (known.contains(type)) {
            if (!name.isEmpty())
                load(name);
            else
                loadMachinesOfTypes({type});
        }
    }
    return false;
}
