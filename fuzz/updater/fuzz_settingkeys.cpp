// Any bytes as the station's setting.ini: set the update's keys. Nothing may crash or
// hang; a refused file stays as it was, an edited one keeps every line before the first
// that names the group and holds the new stamp.
#include "VersionKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    static QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("setting.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(input);
    }
    const bool ok = velmor::updater::writeVersionKeys(g_path, QStringLiteral("2.0.1"), QStringLiteral("1234"));
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = file.readAll();
    if (!ok && after != input)
        std::abort();
    if (ok) {
        const int group = input.indexOf("AutoUpdate");
        const int kept = group < 0 ? input.size() : input.lastIndexOf('\n', group) + 1;
        if (!after.startsWith(input.left(kept)) || !after.contains("=1234"))
            std::abort();
    }
    return 0;
}
