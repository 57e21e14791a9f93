#pragma once
// Reader of the order XML into cabinet label records (2018 and 2019 layouts).

#include "CabinetRecords.h"
#include "velmor_label_data_export.h"

#include <QObject>
#include <QStringList>

class VELMOR_LABEL_DATA_EXPORT cCabinet : public QObject
{
    Q_OBJECT
public:
    explicit cCabinet(QObject *parent = nullptr);
    ~cCabinet() override;

    // Probes the first path and reads all paths with that layout. False for an empty
    // list, an unknown layout or a malformed file.
    bool readLabelData(QStringList paths, QList<sCabinetInfo> *cabinets);

    // "2018", "2019" or empty.
    QString xmlVersion(const QString &path);

    // False for a null output list or a malformed file; a file that cannot be opened
    // is skipped. On failure the output list is left empty.
    bool read2018(QStringList paths, QList<sCabinetInfo> *cabinets);
    bool read2019(QStringList paths, QList<sCabinetInfo> *cabinets);
};
