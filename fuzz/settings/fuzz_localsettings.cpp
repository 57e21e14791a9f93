// Any bytes as Config/LocalConfig.ini (completed with defaults and read into the records,
// on each back end) and as Config/UserConfig.ini (the locations the chooser offers).
// Nothing may crash, hang or leak; a listed location must be one of its area's.
#include "LocalConfig.h"
#include "StorageLocations.h"

#include "CommonConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>

namespace {
QTemporaryDir *g_home = nullptr;

bool writeBytes(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.*=false"));
    g_home = new QTemporaryDir();
    qputenv("VELMOR_HOME", g_home->path().toLocal8Bit());
    QDir().mkpath(g_home->path() + QStringLiteral("/Config"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString local = g_home->path() + QStringLiteral("/Config/LocalConfig.ini");
    const QString user = g_home->path() + QStringLiteral("/Config/UserConfig.ini");
    CommonConfig *config = CommonConfig::instance();
    config->setLocalCfgPath(local);
    config->setUserCfgPath(user);

    if (!writeBytes(local, data, size) || !writeBytes(user, data, size))
        return 0;

    config->setSystemConfig(size > 0 ? data[0] % 4 : 0);
    loadLocalConfig();

    const OfferedLocations offered = readOfferedLocations(user);
    for (auto it = offered.byArea.cbegin(); it != offered.byArea.cend(); ++it) {
        if (!offered.areas.contains(it.key()) || it.value().isEmpty())
            __builtin_trap();
    }
    return 0;
}
