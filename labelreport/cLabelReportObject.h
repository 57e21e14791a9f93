#pragma once
// The process-wide report engine of the label libraries, with the label database's
// tables as its data sources and a progress dialog while it renders.

#include "velmor_label_report_export.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QProgressDialog;
class QWidget;

namespace LimeReport {
class ReportEngine;
}

class VELMOR_LABEL_REPORT_EXPORT cLabelReportObject : public QObject
{
    Q_OBJECT
public:
    static cLabelReportObject *getInstance();

    explicit cLabelReportObject(QObject *parent = nullptr);
    ~cLabelReportObject() override;

    bool loadFromTemplateFile(const QString &path);
    // Why the last template load failed; empty after one that succeeded.
    QString templateError() const;
    bool loadPanelsToDesign(const QString &table);
    // The engine shows no rows for these tables (a job that failed), never an earlier job's.
    void showNoRows(const QStringList &tables);
    void setCurrentUseSqlTable(const QString &table);
    void initReportPages(bool reloadImages);

    void designReport(const QString &localeName);
    void previewReport(QStringList *pages, const QString &localeName);
    bool print(QStringList *pages);
    // One label by panel or package id of the current table; an empty id prints every page.
    bool print(const QString &id);

    bool saveAllLabelImage(const QString &folder, const QString &suffix, int resolution, QImage::Format format);
    bool saveLabelImageByPanelId(const QString &folder, const QString &id, const QString &suffix, int resolution);
    bool saveTemplateFile(const QString &path);
    bool saveToPdf(QMap<QString, QStringList> &files);
    bool setPrintName(const QString &printerName);
    void setLanguage(const QString &language);
    bool setProgressWnd(QWidget *parent);

    static cLabelReportObject *m_pLabelReportObject;

signals:
    void signalBeginSaveImage();
    void signalHadSavedImagePage(int page, int pageCount);
    void signalEndSaveImage();

private slots:
    void slotRenderStarted(int pageCount);
    void slotRenderPageFinished(int page);
    void slotRenderFinished();

private:
    void signalSlotConnect();

    LimeReport::ReportEngine *m_pReportEngine = nullptr;
    bool m_bIdle = true;
    QString m_strTemplatePath;
    QString m_strSqlTable;
    QPointer<QWidget> m_pProgressWnd;
    // Guarded: the dialog goes with its parent window if that closes mid-render.
    QPointer<QProgressDialog> m_pProgressDialog;
};
