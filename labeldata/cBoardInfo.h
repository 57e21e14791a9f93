#pragma once
// Reader of the cutting-result board file: boards with placed panels and leftovers, packs.

#include "BoardRecords.h"
#include "velmor_label_data_export.h"

#include <QObject>

class VELMOR_LABEL_DATA_EXPORT cBoardInfo : public QObject
{
    Q_OBJECT
public:
    explicit cBoardInfo(QObject *parent = nullptr);
    ~cBoardInfo() override;

    // Empties and refills both lists. False for a null list, a file that cannot be
    // opened or a malformed (e.g. truncated) file; both lists then keep their contents.
    bool read(const QString &path, QList<sBoardInfo> *boards, QList<sPackInfo> *packs);
};
