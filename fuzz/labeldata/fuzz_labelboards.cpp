// The cutting board file into board and pack records.

#include "cBoardInfo.h"
#include "fuzz_labeldata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = inputFile(data, size, QStringLiteral("boards.xml"));
    if (path.isEmpty())
        return 0;
    cBoardInfo reader;
    QList<sBoardInfo> boards;
    QList<sPackInfo> packs;
    reader.read(path, &boards, &packs);
    return 0;
}
