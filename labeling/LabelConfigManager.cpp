/*
 * Keeps one label record per machine name in memory and moves it to and from that machine's XML
 * file. A lookup fills the cache through load, and save writes only what the cache holds. An event
 * filter on the application object listens for the host's reload events and replaces cached
 * records. A reload puts a new object into the map, so a pointer obtained earlier still refers to
 * the previous record.
 */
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
#include <QSaveFile>

using velmor::labeling::getAppProperty;

namespace {

// Empty without "ConfigDir": the records never go to "/Machines" at the filesystem root.
QString machinesFolder()
{
    const QString config = getAppProperty(QStringLiteral("ConfigDir"));
    return config.isEmpty() ? QString() : QStringLiteral("%1/Machines/").arg(config);
}

// Empty when the name cannot stand as one folder name, or there is no configuration folder.
QString machineFolder(const QString &machine)
{
    if (!velmor::isSafePathComponent(machine) || machinesFolder().isEmpty())
        return QString();
    return machinesFolder() + machine;
}

QString configFile(const QString &machine)
{
    // With ConfigDir "/cfg" and machine "M1" the result is "/cfg/Machines/M1/LabelConfig.xml".
    const QString folder = machineFolder(machine);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/LabelConfig.xml");
}

} // namespace

template <>
LabelConfigManager *CSingleton<LabelConfigManager>::instance()
{
    // Built on the first call. The constructor installs the event filter only if the application
    // object already exists, so the first call has to come after it is created for reload events
    // to be seen.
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
    // As a static object this can be destroyed after the application, hence the null check.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QSharedPointer<PRODENTITY::LabelModel> LabelConfigManager::get(const QString &machine)
{
    auto it = m_models.constFind(machine);
    if (it == m_models.constEnd()) {
        load(machine);
        // The second lookup succeeds because load inserts a record on each of its paths, with
        // defaults if nothing can be read.
        it = m_models.constFind(machine);
    }
    return it.value();
}

void LabelConfigManager::load(const QString &machine)
{
    const QString path = configFile(machine);
    if (path.isEmpty()) {
        // Never written: the name would not stay one folder under "Machines/", or there is no
        // configuration folder to hold it.
        qCWarning(lcLabeling) << "no label settings file for machine" << machine
                              << "(no ConfigDir, or the name cannot be a folder name): using defaults";
        m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
        return;
    }
    if (QFileInfo::exists(path)) {
        PRODENTITY::BaseModel element = PRODENTITY::XmlStream::DeserializeXml_Decrypt(path, true);
        // An empty element name is the sign that reading failed.
        if (element.get_Name().isEmpty()) {
            // The damaged file stays as it is until the user saves settings over it.
            qCWarning(lcLabeling) << "cannot read label settings, using defaults:" << path;
            m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
            return;
        }
        m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create(&element));
        return;
    }
    // The insert must come first, since save looks the record up in the cache. Asking for a
    // machine without a file thus creates its folder and a default file; if that fails, it is
    // logged and the defaults remain usable.
    m_models.insert(machine, QSharedPointer<PRODENTITY::LabelModel>::create());
    save(machine);
}

bool LabelConfigManager::save(const QString &machine, QString *why)
{
    const auto fail = [why](const QString &text) {
        qCWarning(lcLabeling).noquote() << "label settings not saved:" << text;
        if (why)
            *why = text;
        return false;
    };
    const auto it = m_models.constFind(machine);
    // Nothing is loaded here: a machine without a cached record is refused, not written with
    // defaults.
    if (it == m_models.constEnd()) {
        qCDebug(lcLabeling).noquote() << QStringLiteral("PTP配置[%1]不存在，无法保存").arg(machine);
        if (why)
            *why = QStringLiteral("PTP配置[%1]不存在，无法保存").arg(machine);
        return false;
    }
    // machineFolder returns empty for a missing ConfigDir as well as for an unusable name. Testing
    // the first case separately lets the message give the right reason.
    if (machinesFolder().isEmpty())
        return fail(QCoreApplication::translate("LabelConfigManager", "没有设置配置目录（ConfigDir）"));
    const QString folder = machineFolder(machine);
    if (folder.isEmpty())
        return fail(QCoreApplication::translate("LabelConfigManager", "机器名称[%1]不能作为目录名").arg(machine));
    const QString path = folder + QStringLiteral("/LabelConfig.xml");
    const QString shown = QDir::toNativeSeparators(path);
    if (!QDir().mkpath(folder))
        return fail(QCoreApplication::translate("LabelConfigManager", "%1：无法创建目录").arg(shown));
    const QSharedPointer<PRODENTITY::BaseModel> tree = it.value()->Serialize();
    if (!PRODENTITY::XmlStream::SerializeXml_Encrypt(*tree, path, true)) {
        // The writer gives no reason; opening the file the same way does.
        QSaveFile probe(path);
        // The probe is never committed, so an existing file keeps its content. If it opens, the
        // cause lies elsewhere and the general text is used.
        const QString reason = probe.open(QIODevice::WriteOnly)
            ? QCoreApplication::translate("LabelConfigManager", "写入失败")
            : probe.errorString();
        return fail(QStringLiteral("%1：%2").arg(shown, reason));
    }
    return true;
}

void LabelConfigManager::loadMachinesOfTypes(const QStringList &types)
{
    if (machinesFolder().isEmpty())
        return;
    QStringList folders = QDir(machinesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : qAsConst(folders)) {
        for (const QString &type : types) {
            // Types match as case-sensitive prefixes: "AB" takes in "AB1" and "ABC". An empty type
            // is skipped because each name starts with an empty string. The break loads a folder
            // once even if two types match.
            if (!type.isEmpty() && name.startsWith(type)) {
                load(name);
                break;
            }
        }
    }
}

bool LabelConfigManager::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too; only those sent to
    // the application itself matter.
    if (watched != QCoreApplication::instance())
        return false;
    const CMachineType *types = CMachineType::getInstance();
    const QStringList known{types->firstLabelType, types->secondLabelType, types->thirdLabelType};
    if (int(event->type()) == velmor::labeling::ReloadAllEvent) {
        // Clearing first also drops machines that the reload does not cover; get loads them again
        // when they are next needed.
        m_models.clear();
        loadMachinesOfTypes(known);
    } else if (int(event->type()) == velmor::labeling::ReloadMachineEvent) {
        const QVariantList params = velmor::topEventParams();
        // The list holds the type, then the machine name. value() gives an empty string for a
        // missing entry, so a list with only a known type reloads all machines of that type.
        const QString type = params.value(0).toString();
        const QString name = params.value(1).toString();
        if (known.contains(type)) {
            if (!name.isEmpty())
                load(name);
            else
                loadMachinesOfTypes({type});
        }
    }
    // False lets the event travel on to its other receivers.
    return false;
}
