// The package label data file into package, panel, metal, door, table and line rows.

#include "cPackageXml.h"
#include "fuzz_labeldata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = inputFile(data, size, QStringLiteral("labledata.xml"));
    if (path.isEmpty())
        return 0;
    QList<sPackageLabelDesign> packages;
    QList<sPackagePanelLabelDesign> panels;
    QList<sPackageMetalLabelDesign> metals;
    QList<sPackageSlidingDoorLabelDesign> doors;
    QList<sPackageTableExLabelDesign> tables;
    QList<sPackageBaseLineLabelDesign> lines;
    cPackageXml::instance()->readPackageLabelData(path, packages, panels, metals, doors, tables, lines);
    return 0;
}
