#pragma once
// The label libraries' entry for hosts: label jobs that read a label data file into
// the label database, and the design, preview, print, image and PDF requests.
// Jobs answer 0 when done and a negative code otherwise, and show no messages.

#include "velmor_label_report_export.h"

#include "labeldata/PackageLabelDesign.h"
#include "labeldata/cBoard.h"
#include "labeldata/cDrawUtil.h"
#include "labeldata/cPanel.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class QWidget;

// One column of a table described by an XML file ("Item" elements).
struct sXmlDbConfig
{
    QString tableTxt; // the column name, attribute "TableTxt"
    QString code;     // attribute "Code"
};

// One row of LabelAPI_InsertDbData: the texts in column order after the key.
struct sLableInfo
{
    QStringList values;
};

// A cutting-board file (".Quenta" or ".quenta") and its cabinet file (".bak" beside it)
// into table "Panel". 0 done, -1 empty path, -2 no cabinet file, -3 reading or joining
// failed, -4 another suffix, -5 the label database could not be filled.
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_LoadQuentaFile(const QString &path, QList<QSharedPointer<cPanel>> &panels,
                                                       QList<QSharedPointer<cBoard>> &boards, bool withLeftovers,
                                                       bool queue);
// A cabinet label-data file into table "Panel". 0 done, -3 reading failed, -5 as above.
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_LoadXmlOrBakFile(const QString &path, QList<QSharedPointer<cPanel>> &panels,
                                                         QList<QSharedPointer<cBoard>> &boards);
// The package label data file into the package tables; "Package" makes the pages.
// 0 done, -1 reading failed, -5 the label database could not be filled (the job's
// labels then have no rows). `packages`, when given, receives the packages read.
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_LoadPackageXmlFile(const QString &path,
                                                           QList<sPackageLabelDesign> *packages = nullptr);
// Redraws one board's thumbnails and rebuilds the panel pages. 0 done or not a
// cutting-board path, -2 no cabinet file, -3 reading or joining failed, -5 as above.
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_UpdateBoardThumnail(const QString &path, const QString &boardId,
                                                            QWidget *progressWnd);

// A table whose columns are the "Item" elements of an XML file. False when the file does
// not open or the label database cannot take the table.
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_CreateDbTable(const QString &xmlPath, std::vector<sXmlDbConfig> &columns,
                                                       const QString &table);
// Rows numbered 1, 2, 3 ... in the order given. False, with no row stored, when one
// cannot be stored.
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_InsertDbData(const QString &table, const std::vector<sLableInfo> &rows);
// Why the last job above failed (the label database in use by another program, a file
// that could not be read), for the host's message; empty after a job that was made.
VELMOR_LABEL_REPORT_EXPORT QString LabelAPI_GetLastError();

VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_LoadFromTemplateFile(const QString &path);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_SaveTemplateFile(const QString &path);
VELMOR_LABEL_REPORT_EXPORT void LabelAPI_DesignReport(const QString &localeName);
VELMOR_LABEL_REPORT_EXPORT void LabelAPI_PreviewReport(QStringList *pages, const QString &localeName);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_Print(QStringList *pages);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_Print(const QString &id);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_SaveAllLabelImage(const QString &folder, const QString &suffix,
                                                           int resolution, QImage::Format format);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_SaveLabelImageByPanelId(const QString &folder, const QString &id,
                                                                 const QString &suffix, int resolution);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_SaveToPdf(QMap<QString, QStringList> &files);
VELMOR_LABEL_REPORT_EXPORT bool LabelAPI_SetPrintName(const QString &printerName);
VELMOR_LABEL_REPORT_EXPORT QStringList LabelAPI_GetAllPrintNames();
VELMOR_LABEL_REPORT_EXPORT void LabelAPI_SetlanguageStr(const QString &language);
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_GetTableDataCount();
// 0 when the board composites were written, else -1.
VELMOR_LABEL_REPORT_EXPORT int LabelAPI_SaveBoardComposeThumnail(const QString &folder, const QString &suffix,
                                                                 bool turn);
VELMOR_LABEL_REPORT_EXPORT void LabelAPI_CreateThumnailImage(std::vector<sBoardEntity> &boards, bool flip);
// The report object, for connecting to its image-export signals.
VELMOR_LABEL_REPORT_EXPORT QObject *LabelAPI_Object();
