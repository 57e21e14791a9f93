// Any bytes as _Config.xml: open it, read and change a parameter. Nothing may crash,
// hang or leak; a file that does not parse is never changed, one that does always
// takes the change.
#include "cSettingConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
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
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.label.setting=false"));
    static QTemporaryDir home;
    qputenv("VELMOR_HOME", QFile::encodeName(home.path()));
    g_path = home.filePath(QStringLiteral("_Config.xml"));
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
    cSettingConfig config;
    QString value, describe;
    bool readOnly = false;
    config.getParameterEx(cSettingConfig::PrintPanelId, value, describe, readOnly);
    const bool changed = config.setParameterEx(cSettingConfig::TemplateFilePath, QStringLiteral("模板\"<&>"),
                                               QStringLiteral("d"), true);
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = file.readAll();
    if (!changed && after != input)
        std::abort();
    if (changed && (!config.getParameter(cSettingConfig::TemplateFilePath, value) || value != QStringLiteral("模板\"<&>")))
        std::abort();
    return 0;
}
