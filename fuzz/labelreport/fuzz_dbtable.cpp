/*
 * Any bytes as a column description: they go into columns.xml, a table is made from it, and one
 * row is inserted. A failed call must leave the column list empty and name the path in its last
 * error, or the run aborts; the result of the insert is not checked.
 */
#include "labelreport/LabelAPI.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz_dbtable";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir home;
    static const bool homeSet = qputenv("VELMOR_HOME", home.path().toLocal8Bit());
    Q_UNUSED(homeSet);

    const QString path = home.filePath(QStringLiteral("columns.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    std::vector<sXmlDbConfig> columns;
    if (!LabelAPI_CreateDbTable(path, columns, QStringLiteral("Fuzz"))) {
        // A description that cannot be read fails the call, with nothing read from it; the
        // database itself, never held here, may not.
        if (!columns.empty() || !LabelAPI_GetLastError().contains(path))
            abort();
        return 0;
    }
    // Each column's own code serves as its value, so the row is as wide as the table.
    std::vector<sLableInfo> rows(1);
    for (const sXmlDbConfig &c : columns)
        rows[0].values << c.code;
    LabelAPI_InsertDbData(QStringLiteral("Fuzz"), rows);
    return 0;
}
