#pragma once
// Entry functions through which the label report library loads label data.

#include "PackageLabelDesign.h"
#include "cBoard.h"
#include "cPanel.h"
#include "cPanelView.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// Pack records of the caller; the loader never reads or fills them.
struct sPackObject
{
};

// A cutting job: the cutting-board file and its order XML. 0 loaded, -1 a path empty
// or a list missing, -2 the board file failed, -3 the order XML failed, -4 the join failed.
// With a board id only that board's thumbnails are written and the order XML of the
// last full load is reused.
VELMOR_LABEL_DATA_EXPORT int openQuentaFile(QList<QSharedPointer<sPackObject>> *packs,
                                            QList<QSharedPointer<cPanel>> *panels,
                                            QList<QSharedPointer<cBoard>> *boards,
                                            QList<QSharedPointer<cPanelView>> *views, const QString &boardFile,
                                            const QString &orderFile, bool withLeftovers, bool queue,
                                            QString boardId);

// An order XML alone, one synthetic board per cabinet. 0, -1, -3 or -4 as above.
VELMOR_LABEL_DATA_EXPORT int openXmlFile(const QString &orderFile, QList<QSharedPointer<cPanel>> *panels,
                                         QList<QSharedPointer<cBoard>> *boards,
                                         QList<QSharedPointer<cPanelView>> *views);

// The package label data file: 0 read, -1 empty path, -2 cannot open, -3 malformed.
VELMOR_LABEL_DATA_EXPORT int openPackageXmlFile(QString path, QList<sPackageLabelDesign> &packages,
                                                QList<sPackagePanelLabelDesign> &panels,
                                                QList<sPackageMetalLabelDesign> &metals,
                                                QList<sPackageSlidingDoorLabelDesign> &slidingDoors,
                                                QList<sPackageTableExLabelDesign> &tables,
                                                QList<sPackageBaseLineLabelDesign> &baseLines);

// The extra field names of the last package read: package, panel, metal, sliding door,
// countertop, line product. Always true.
VELMOR_LABEL_DATA_EXPORT bool packageLabelInfoList(QStringList &package, QStringList &panel, QStringList &metal,
                                                   QStringList &slidingDoor, QStringList &table,
                                                   QStringList &baseLine);

// The extra field names of the last join; valid while the library is loaded.
VELMOR_LABEL_DATA_EXPORT QStringList &panelLabelInfoList();

// Composite pictures of the boards of the last load that produced boards.
VELMOR_LABEL_DATA_EXPORT bool saveBoardComposeThumnail(QString folder, QString suffix, bool turn);
