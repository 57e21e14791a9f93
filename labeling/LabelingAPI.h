#pragma once
// The free exports of the label module, in the order a host uses them: initialise, embed the
// settings pages, read single settings, name labels, compute label data and positions, export.

#include "velmor_labeling_export.h"

#include "Panel.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QWidget;

VELMOR_LABELING_EXPORT void LABELAPI_Init();
VELMOR_LABELING_EXPORT void LABELAPI_GetConfig(QString machine, QString &out);
VELMOR_LABELING_EXPORT bool LABELAPI_GetIsLabelAvoid(QString machine);
VELMOR_LABELING_EXPORT bool LABELAPI_GetIsMergeWasteLabel(QString machine);
// The data rule and label settings pages (DataRuleSettingView, LabelConfigView); they belong to
// `parent`, or to the caller when it is null.
VELMOR_LABELING_EXPORT QWidget *LABELAPI_DataSettingView(QWidget *parent);
VELMOR_LABELING_EXPORT QWidget *LABELAPI_LabelSettingView(QWidget *parent);

// The machine's label name pattern expanded from one label's data record.
VELMOR_LABELING_EXPORT QString LABELAPI_GetLabelName(QString machine, QJsonObject &data);
// `pattern` (the per-board PDF folder setting) expanded from one label's data record.
VELMOR_LABELING_EXPORT QString LABELAPI_GetLabelPDFDirName(QString pattern, QString machine, QJsonObject &data);
// The machine's label name pattern expanded from a panel.
VELMOR_LABELING_EXPORT QString LABELAPI_GetLabelDirName(QString machine, QSharedPointer<PRODENTITY::CPanel> panel);
// The label image's file name of a panel; empty when `flag` is false.
VELMOR_LABELING_EXPORT QString getLabelRelativePath(QSharedPointer<PRODENTITY::CPanel> panel, QString machine, bool flag);

// Runs the machine's data rules on (first, second); key -> value texts, or an empty map and
// `error` set when the script fails.
VELMOR_LABELING_EXPORT QMap<QString, QString> LABELAPI_GetDataSource(QString ignored, QString machine, QString second,
                                                                     QString first, QString &error);
// Appends the machine's ten label-placement values to `out`.
VELMOR_LABELING_EXPORT void LABELAPI_CalCulateLabelAxis(QString folderKey, QString machine, QList<QVariant> &out);

// Writes a job's label images and PDF files: [product key, export folder (prefix),
// board -> label IDs, board -> (order -> label ID), panels]. False when an image, PDF or
// move failed or a name would leave the export folder; the export still runs to its end.
VELMOR_LABELING_EXPORT bool LABELAPI_ExportLabel(const QList<QVariant> &arguments);

// Registers the containers that the export's arguments and product properties carry.
VELMOR_LABELING_EXPORT void registerLabelExportTypes();

Q_DECLARE_METATYPE(QSharedPointer<PRODENTITY::CPanel>)
