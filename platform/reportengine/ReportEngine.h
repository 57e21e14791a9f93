#pragma once
// Velmor's own label report engine with the part of the LimeReport engine API that
// the label libraries call: .lrxml templates, one page per row of the current
// table, printing, PDF, page images, a preview and a small designer.

#include "IDataSourceManager.h"
#include "velmor_label_core_export.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QScopedPointer>
#include <QStringList>

namespace LimeReport {

namespace ScaleType {
enum Type { FitWidth = 0, FitPage = 1, OneToOne = 2, Percents = 3 };
}

enum PreviewHint {
    ShowAllPreviewBars = 0,
    HidePreviewToolBar = 1,
    HidePreviewStatusBar = 2,
    HideAllPreviewBars = HidePreviewToolBar | HidePreviewStatusBar,
    PreviewModal = 8,           // previewReport returns when the window closes
};
Q_DECLARE_FLAGS(PreviewHints, PreviewHint)

class ReportEnginePrivate;

class VELMOR_LABEL_CORE_EXPORT ReportEngine : public QObject
{
    Q_OBJECT
public:
    explicit ReportEngine(QObject *parent = nullptr);
    ~ReportEngine() override;

    // Loads a template; on failure the loaded one stays. With `keepPages` the pages
    // built from the previous template stay until the next initCurrentPages.
    bool loadFromFile(const QString &fileName, bool keepPages = false);
    // Why the last load failed (with the line where the template names one); empty after
    // one that succeeded.
    QString lastLoadError() const;
    bool saveToFile(const QString &fileName);
    IDataSourceManager *dataManager();

    // The engine's own progress window while it builds pages for its own windows and outputs.
    void setShowProgressDialog(bool show);
    // Loads the engine's translation "reportengine_<language>.qm" from translations/.
    void loadSystemLanguage(const QString &language);

    // Page lists name rows by the id column of the current table; null means every page.
    bool printPages(QStringList *pages);
    // Pages whose pageIndex_标签页索引 lies in from..to. The flag shows the print dialog first.
    bool printPages(int from, int to, bool showDialog);
    // Builds the pages of the loaded template over the current table. With
    // `reloadImages` image files are read again (thumbnails that were just redrawn).
    void initCurrentPages(bool reloadImages);
    // One PDF per key (the file path), with the listed pages in list order.
    bool saveToPdf(QMap<QString, QStringList> &files);
    void setCurrentUseSqlTableName(const QString &name);

    void designReport(const QString &localeName);
    void previewReport(QStringList *pages, const QString &localeName, PreviewHints hints);
    void setPreviewScaleType(ScaleType::Type type, int percent);

    // Images named id + "." + suffix after `folder` (appended as given), `resolution`
    // dots per millimetre, converted to `format`.
    bool saveAllLabelImage(const QString &folder, const QString &suffix, int resolution, QImage::Format format);
    bool saveLabelImage(const QString &folder, const QString &id, const QString &suffix, int resolution);
    // False when no installed printer has that name; the previous choice stays.
    bool setPrintName(const QString &printerName);

signals:
    void renderStarted(int pageCount);
    void renderPageFinished(int page);
    void renderFinished();
    void signalBeginSaveImage();
    void signalHadSavedImagePage(int page, int pageCount);
    void signalEndSaveImage();

public slots:
    void cancelRender();

private:
    friend class ReportEnginePrivate;
    QScopedPointer<ReportEnginePrivate> d;
};

} // namespace LimeReport

Q_DECLARE_OPERATORS_FOR_FLAGS(LimeReport::PreviewHints)
