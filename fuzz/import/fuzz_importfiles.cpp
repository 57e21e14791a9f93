// Any bytes as an order file. The first byte picks the reader: CSV or PNX cutting list
// (with the shipped column configuration), or split-order XML followed by the board-sort
// pass with children shown; an XML file also goes through the check a downloaded order
// file passes. Nothing may crash, hang or leak.
#include "CommonConfig.h"
#include "ImportExcelFile.h"
#include "OrderFile.h"
#include "OrderImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>

namespace {
QTemporaryDir *g_home = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.*=false"));
    g_home = new QTemporaryDir();
    qputenv("VELMOR_HOME", g_home->path().toLocal8Bit());
    QDir().mkpath(g_home->path() + QStringLiteral("/Config"));
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/import/config/ExcelConfig.xml"),
                g_home->path() + QStringLiteral("/Config/ExcelConfig.xml"));
    BoardSortConfig sort;
    sort.IsShowChildPanel = true;
    CommonConfig::instance()->setBoardSortSetting(sort);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const suffixes[] = {"csv", "pnx", "xml"};
    const char *suffix = suffixes[data[0] % 3];
    const QString path = g_home->path() + QStringLiteral("/order.") + QLatin1String(suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    file.close();

    if (data[0] % 3 == 2)
        Velmor::orderXmlProblem(path, QStringLiteral("DEMO-0001"));
    CabinetList cabinets;
    QString error;
    importOrderFiles({path}, cabinets, error);
    return 0;
}
