// The order XML into cabinet label records (2018 and 2019 layouts, any encoding).

#include "cCabinet.h"
#include "fuzz_labeldata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = inputFile(data, size, QStringLiteral("order.xml"));
    if (path.isEmpty())
        return 0;
    cCabinet reader;
    QList<sCabinetInfo> cabinets;
    reader.readLabelData({path}, &cabinets);
    return 0;
}
