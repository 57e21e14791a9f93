// Any bytes as a translation file: load it and look a few texts up. Nothing may crash,
// hang or leak, and a failed load keeps the texts loaded before.
#include "VelmorTranslator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.translator=false"));
    g_path = QDir::temp().filePath(QStringLiteral("fuzz_translation_%1.xml").arg(QCoreApplication::applicationPid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    VelmorTranslator *translator = VelmorTranslator::getInstance();
    const QString before = translator->translate("A", "%n x", "c", 2);
    if (!translator->Load(g_path) && translator->translate("A", "%n x", "c", 2) != before)
        std::abort();
    translator->translate("VelmorMessageBox", "确定");
    translator->translate("A", "%n x", nullptr, 1);
    return 0;
}
