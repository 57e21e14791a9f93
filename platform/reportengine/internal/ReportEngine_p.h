#pragma once
// Inside of the report engine. Not for callers.

#include "DataSourceManager.h"
#include "LabelTemplate.h"
#include "PageRenderer.h"
#include "ReportEngine.h"

#include <QHash>
#include <QPointer>
#include <QTranslator>

namespace LimeReport {

class ReportEnginePrivate
{
public:
    explicit ReportEnginePrivate(ReportEngine *engine) : q(engine) {}
    static ReportEnginePrivate *get(ReportEngine *engine) { return engine->d.data(); }

    bool render(bool ownProgressWindow);
    bool ensurePages();
    // `missing` (may be null) gets the listed ids that have no page.
    QVector<int> pagesById(const QStringList *ids, QStringList *missing = nullptr) const;
    QVector<int> pagesByIndex(int from, int to) const;
    bool print(const QVector<int> &pages, bool showDialog);
    bool writePdf(const QString &path, const QVector<int> &pages);
    QImage pageImage(const RenderedPage &page, int dotsPerMm) const;
    bool writeImage(const QImage &image, const QString &path, const QString &suffix) const;

    ReportEngine *q;
    LabelTemplate tpl;
    QString templatePath;
    QString loadError; // why the last load failed
    DataSourceManager data;
    QString table;
    QVector<RenderedPage> pages;
    bool pagesValid = false;
    quint64 renderedGeneration = 0;
    QHash<QString, QImage> imageCache;
    bool rendering = false;
    bool cancelRequested = false;
    bool showProgressDialog = true;
    QString printerName;
    QString printerOutputFile;      // tests print into a PDF file instead of a device
    ScaleType::Type scaleType = ScaleType::Percents;
    int scalePercent = 100;
    QString language;
    QPointer<QTranslator> translator;
};

} // namespace LimeReport
