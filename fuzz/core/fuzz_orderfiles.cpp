// The five order-file loaders on one file that holds the fuzzer's bytes, each making its
// entities from what it finds (cabinets, hardware, sliding doors, tables, line products).

#include "BaseLine.h"
#include "Cabinet.h"
#include "FileUtil.h"
#include "Metal.h"
#include "Sliding.h"
#include "Table.h"

#include "FuzzHome.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QTemporaryDir &dir = fuzzHome();
    const QString path = dir.filePath(QStringLiteral("order.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QStringList paths{path, dir.filePath(QStringLiteral("missing.xml"))};
    QString error;
    FileUtil::ComAPI_LoadCabinet(paths, error);
    FileUtil::ComAPI_LoadHardware(paths);
    FileUtil::ComAPI_LoadSliding(paths);
    FileUtil::ComAPI_LoadTables(paths);
    FileUtil::ComAPI_LoadBaseLine(paths);
    return 0;
}
