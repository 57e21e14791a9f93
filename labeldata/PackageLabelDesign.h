/*
 * Gives each table its own value struct. Packages, panels and metal parts have named members plus
 * a hash for further fields, while sliding doors, countertops and line products consist of a hash
 * alone. Panel and metal rows carry a packageId beside their own data. Sizes and package counts
 * stay text.
 */
#pragma once
// Rows of the package label tables, filled from the package label data file.
// Plain values shared with the label database side (header only, no link).

#include <QHash>
#include <QString>

struct sPackageLabelDesign
{
    // Stays -1 until a position is assigned, so 0 remains usable as the first one.
    int index = -1;
    QString id;
    QString orderName;
    QString orderNo;
    QString customerName;
    QString mobile;
    QString customAddress;
    QString disOrderNickName;
    QString cabinetName;
    QString currentUser;
    QString createTime;
    QString pkgCategory;
    QString pkgNo;
    QString pkgCount;
    QString pkgPanelNumber;
    QString panelPkgCount;
    QString metalPkgCount;
    QString remarks;
    QString contactRealName;
    QString contactAddress;
    QString contactWay;
    QString batchNo;
    QString diyOrderNo;
    QString roomName;
    QHash<QString, QString> extraFields;
};

struct sPackagePanelLabelDesign
{
    QString id;
    QString packageId;
    QString material;
    QString basicMaterial;
    QString name;
    QString width;
    QString length;
    QString thickness;
    // A row that sets no count stands for one piece.
    int count = 1;
    QHash<QString, QString> extraFields;
};

struct sPackageMetalLabelDesign
{
    QString packageId;
    QString name;
    QString style;
    int num = 1;
    QHash<QString, QString> extraFields;
};

struct sPackageSlidingDoorLabelDesign
{
    QHash<QString, QString> fields;
};

struct sPackageTableExLabelDesign
{
    QHash<QString, QString> fields;
};

struct sPackageBaseLineLabelDesign
{
    QHash<QString, QString> fields;
};
