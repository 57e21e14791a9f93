#pragma once
// Reader of the package label data file (temp/labledata.xml) into package label rows.

#include "PackageLabelDesign.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

class VELMOR_LABEL_DATA_EXPORT cPackageXml : public QObject
{
    Q_OBJECT
public:
    static cPackageXml *instance();

    // 0 read, -1 empty path, -2 the file failed to open, -3 malformed XML (the
    // output lists and field-name lists then keep what they held before).
    int readPackageLabelData(const QString &path,
                             QList<sPackageLabelDesign> &packages,
                             QList<sPackagePanelLabelDesign> &panels,
                             QList<sPackageMetalLabelDesign> &metals,
                             QList<sPackageSlidingDoorLabelDesign> &slidingDoors,
                             QList<sPackageTableExLabelDesign> &tables,
                             QList<sPackageBaseLineLabelDesign> &baseLines);

    // Names of the attributes without a field of their own, each once, first met first.
    QStringList &packageFieldList() { return m_packageFields; }
    QStringList &panelFieldList() { return m_panelFields; }
    QStringList &metalFieldList() { return m_metalFields; }
    QStringList &slidingDoorFieldList() { return m_slidingDoorFields; }
    QStringList &tableFieldList() { return m_tableFields; }
    QStringList &baseLineFieldList() { return m_baseLineFields; }

private:
    cPackageXml();
    ~cPackageXml() override;

    QStringList m_packageFields;
    QStringList m_panelFields;
    QStringList m_metalFields;
    QStringList m_slidingDoorFields;
    QStringList m_tableFields;
    QStringList m_baseLineFields;
};
