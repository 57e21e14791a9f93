/*
 * Loads a label template, renders its pages from the data source and sends them to a printer, PDF
 * files, image files or the preview. Output calls go through ensurePages first, which renders
 * again only when the pages were marked invalid or the data's generation has moved on. The pages
 * are then chosen by id or index as positions in the shared page list and drawn by PageRenderer at
 * the target's dots per millimetre. Finished PDFs pass through PdfTextMap, so that their text can
 * be read back as drawn.
 */
#include "ReportEngine.h"
#include "common/WidgetApplication.h"

#include "DesignerDialog.h"
#include "PreviewDialog.h"
#include "PdfTextMap.h"
#include "ReportEngineLog.h"
#include "ReportEngine_p.h"
#include "ReportEngineTestHooks_p.h"

#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/OutsideXml.h"
#include "common/SafePath.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSet>

namespace LimeReport {

namespace {

// About 23.6 dots per millimetre. writePdf paints at this resolution, and keepTextReadable builds
// its fonts for it.
constexpr int kPdfResolution = 600;
constexpr qreal kMmPerInch = 25.4;

QPageSize pageSize(const RenderedPage &page)
{
    // ExactMatch keeps the label's own size instead of moving it to a standard size close by.
    return QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// The page size is taken as drawn, so a wide label stays wide without turning it.
QPageLayout pageLayout(const RenderedPage &page)
{
    return QPageLayout(pageSize(page), QPageLayout::Portrait, QMarginsF());
}

// "<id>.<suffix>"; the further pages of a long list "<id>~2.<suffix>", "<id>~3.<suffix>", ...
// A "~" of the id itself is written twice, so no page's name is another's: "<id>-2" as a
// page number made the second page of "A" and the first of "A-2" one file.
QString pageFileName(const RenderedPage &page, const QString &suffix, int copy = 1)
{
    // Example: id "A~1" as second label with part 1 and suffix "png" becomes "A~~1", then
    // "A~~1_2", then "A~~1_2~2.png". Parts count from 0, so part 1 is written as page 2.
    QString name = page.id;
    name.replace(QLatin1Char('~'), QLatin1String("~~"));
    if (copy > 1)
        name += QLatin1Char('_') + QString::number(copy);
    if (page.part > 0)
        name += QLatin1Char('~') + QString::number(page.part + 1);
    return name + QLatin1Char('.') + suffix;
}

// File names of the pages of one image export. Two rows of one panel id are two labels:
// under one name the second overwrote the first, so the second label of an id is written
// as "<id>_2", the third "<id>_3", and so on (a continuation page follows its label).
class PageFileNames
{
public:
    explicit PageFileNames(const QString &suffix)
        : m_suffix(suffix)
    {
    }

    // Call once for each page, in page order: the first page of a label picks the copy number, and
    // its further pages find it again through their row.
    QString next(const RenderedPage &page)
    {
        // A continuation page whose row has not been seen yet is treated like the start of a
        // label.
        if (page.part == 0 || !m_copyOfRow.contains(page.row)) {
            int copy = m_copies.value(page.id) + 1;
            // A copy's name can equal another id's plain name. For labels "A", "A" and "A_2" the
            // first two take "A" and "A_2", so the third moves on to "A_2_2".
            while (m_taken.contains(pageFileName(page, m_suffix, copy)))
                ++copy;
            m_copies.insert(page.id, copy);
            m_copyOfRow.insert(page.row, copy);
            if (copy > 1)
                qCInfo(lcReportEngine).noquote() << "label id" << page.id << "appears more than once: label" << copy
                                                 << "written as" << pageFileName(page, m_suffix, copy);
        }
        const QString name = pageFileName(page, m_suffix, m_copyOfRow.value(page.row));
        m_taken.insert(name);
        return name;
    }

private:
    QString m_suffix;
    QHash<QString, int> m_copies;    // id -> labels of it so far
    QHash<int, int> m_copyOfRow;     // row -> which label of its id it is
    // Full file names handed out so far, over all ids.
    QSet<QString> m_taken;
};

// With VELMOR_LABEL_PDF_DIR naming a folder, each print job becomes a new PDF there
// ("label-000001.pdf", ...), so a station without a label printer still prints.
QString nextPrintPdfPath()
{
    const QString folder = qEnvironmentVariable("VELMOR_LABEL_PDF_DIR");
    // An empty result tells print to use the printer; a folder that does not exist counts as none.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    const QDir dir(folder);
    // Takes the lowest free number, so a gap is filled: with 000001 and 000003 present the next
    // file is 000002.
    for (int n = 1; n < 1000000; ++n) {
        const QString path = dir.filePath(QStringLiteral("label-%1.pdf").arg(n, 6, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// Rewrites a PDF of these pages so that a reader takes its text for the characters drawn.
bool keepTextReadable(QByteArray &pdf, const QVector<RenderedPage> &pages, const QVector<int> &selection)
{
    // The map needs the text of the pages in this PDF only, so it is built anew from the
    // selection.
    PdfTextMap map;
    for (int index : selection)
        for (const RenderedItem &item : pages.at(index).items)
            if (item.kind == TemplateItem::Text)
                map.addText(PageRenderer::textFont(item, kPdfResolution / kMmPerInch), item.text);
    // True also covers a PDF that needed no change. On false the bytes are as they were, so
    // callers can still use them.
    if (map.applyTo(pdf))
        return true;
    qCWarning(lcReportEngine) << "the PDF's text tables are not as expected; left as written";
    return false;
}

} // namespace

// ---- engine ----------------------------------------------------------------------

ReportEngine::ReportEngine(QObject *parent)
    : QObject(parent)
    , d(new ReportEnginePrivate(this))
{
}

ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadFromFile(const QString &fileName, bool keepPages)
{
    // The error text belongs to the latest load and is empty after a success.
    d->loadError.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        d->loadError = file.errorString();
        qCWarning(lcReportEngine) << "template not opened:" << fileName << file.errorString();
        return false;
    }
    // A label template is a few kilobytes; anything this big is not one.
    if (file.size() > velmor::SmallXmlBounds.maxBytes) {
        d->loadError = velmor::xmlTooLargeText(velmor::SmallXmlBounds.maxBytes);
        qCWarning(lcReportEngine).noquote() << fileName << d->loadError;
        return false;
    }
    // Read into a local template first, so a file that fails to load leaves the current template
    // and its pages in use.
    LabelTemplate tpl;
    QString error;
    if (!tpl.load(file.readAll(), &error)) {
        d->loadError = error;
        qCWarning(lcReportEngine).noquote() << fileName << error;
        return false;
    }
    d->tpl = tpl;
    d->templatePath = fileName;
    // With keepPages the pages already rendered stay valid and go on being used, although they
    // come from the template before.
    if (!keepPages)
        d->pagesValid = false;
    return true;
}

QString ReportEngine::lastLoadError() const
{
    return d->loadError;
}

// Writes the template as it is now; the path remembered from loading does not change.
bool ReportEngine::saveToFile(const QString &fileName)
{
    if (d->tpl.isNull()) {
        qCWarning(lcReportEngine) << "no template to save";
        return false;
    }
    QString error;
    if (!velmor::writeFileAtomically(fileName, d->tpl.save(), &error)) {
        qCWarning(lcReportEngine) << "template not saved:" << fileName << error;
        return false;
    }
    return true;
}

// Points into the engine's private part, so it is good only as long as the engine lives. Changes
// to the data are noticed later through its generation.
IDataSourceManager *ReportEngine::dataManager()
{
    return &d->data;
}

void ReportEngine::setShowProgressDialog(bool show)
{
    d->showProgressDialog = show;
}

void ReportEngine::loadSystemLanguage(const QString &language)
{
    // An empty name keeps the present language, and asking for the same one again does nothing.
    if (language.isEmpty() || language == d->language)
        return;
    // Noted before the file is tried, so a language without a translation is not looked for again
    // on each call.
    d->language = language;
    if (d->translator) {
        QCoreApplication::removeTranslator(d->translator);
        delete d->translator;
    }
    const QString folder = velmor::baseSubFolder(QStringLiteral("translations"));
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("reportengine_") + language, folder)) {
        QCoreApplication::installTranslator(translator);
        d->translator = translator;
    } else {
        qCInfo(lcReportEngine) << "no engine translation for" << language << "in" << folder;
        delete translator;
    }
}

// A null list prints all pages; an empty list prints nothing and returns false.
bool ReportEngine::printPages(QStringList *pages)
{
    if (!d->ensurePages())
        return false;
    // The labels that exist are printed; a listed id without one makes the answer a failure.
    QStringList missing;
    const bool printed = d->print(d->pagesById(pages, &missing), false);
    return printed && missing.isEmpty();
}

bool ReportEngine::printPages(int from, int to, bool showDialog)
{
    if (!d->ensurePages())
        return false;
    // Both ends are included and are compared with each page's own index, not its position in the
    // list.
    return d->print(d->pagesByIndex(from, to), showDialog);
}

void ReportEngine::initCurrentPages(bool reloadImages)
{
    // Without this, images already in the cache are used again by the new render.
    if (reloadImages)
        d->imageCache.clear();
    // Renders even when the pages are still valid, and without the engine's own progress window;
    // progress is seen through the render signals.
    d->render(false);
}

bool ReportEngine::saveToPdf(QMap<QString, QStringList> &files)
{
    if (!d->ensurePages())
        return false;
    // One failed file does not stop the others; the result is true only if each was written.
    bool ok = true;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // A PDF short of a label it was asked for is not written: the caller would take
        // it for the whole job.
        QStringList missing;
        const QVector<int> pages = d->pagesById(&it.value(), &missing);
        if (pages.isEmpty() || !missing.isEmpty()) {
            qCWarning(lcReportEngine).noquote() << "PDF not written:" << it.key() << "- no page for"
                                                << (missing.isEmpty() ? QStringLiteral("any listed id")
                                                                      : missing.join(QLatin1String(", ")));
            ok = false;
            continue;
        }
        // writePdf stands first so that it runs even after an earlier failure.
        ok = d->writePdf(it.key(), pages) && ok;
    }
    return ok;
}

void ReportEngine::setCurrentUseSqlTableName(const QString &name)
{
    // Pages hold the data of the table they were rendered from; setting the same name keeps them.
    if (name != d->table)
        d->pagesValid = false;
    d->table = name;
}

void ReportEngine::designReport(const QString &localeName)
{
    if (d->tpl.isNull()) {
        qCWarning(lcReportEngine) << "no template to design";
        return;
    }
    if (!velmor::isWidgetApplication())
        return;
    loadSystemLanguage(localeName);
    // The designer edits a draft: closed without saving, labels keep printing what the
    // file holds; a save installs the draft.
    LabelTemplate draft = d->tpl.clone();
    DesignerDialog dialog(draft, d->data.fieldNames(), d->templatePath);
    // The saver refers to the local draft, which outlives its use because exec returns only when
    // the dialog is closed.
    dialog.setSaver([this, &draft](const QString &path) {
        QString error;
        // The file comes first: if it cannot be written, the engine keeps printing from the
        // template it had.
        if (!velmor::writeFileAtomically(path, draft.save(), &error)) {
            qCWarning(lcReportEngine) << "template not saved:" << path << error;
            return false;
        }
        // A clone again, so that edits made after this save stay in the draft until the next one.
        d->tpl = draft.clone();
        d->pagesValid = false;     // items may have moved or changed
        return true;
    });
    dialog.exec();
}

void ReportEngine::previewReport(QStringList *pages, const QString &localeName, PreviewHints hints)
{
    if (!velmor::isWidgetApplication() || !d->ensurePages())
        return;
    loadSystemLanguage(localeName);
    // The chosen pages are copied, so a preview left open does not depend on what the engine
    // renders later. Ids without a page are logged and left out.
    QVector<RenderedPage> shown;
    for (int i : d->pagesById(pages))
        shown.append(d->pages.at(i));
    auto *dialog = new PreviewDialog(shown, d->scaleType, d->scalePercent, hints);
    // The dialog has no parent and frees itself on closing, in the modal case as well.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (hints.testFlag(PreviewModal))
        dialog->exec();
    else
        dialog->show();
}

void ReportEngine::setPreviewScaleType(ScaleType::Type type, int percent)
{
    d->scaleType = type;
    // Used by the Percents scale only; 1000 is stored as 800 and 0 as 5.
    d->scalePercent = qBound(5, percent, 800);
}

bool ReportEngine::saveAllLabelImage(const QString &folder, const QString &suffix, int resolution,
                                     QImage::Format format)
{
    // Resolution is in dots per millimetre, as pageImage takes it.
    if (resolution <= 0) {
        qCWarning(lcReportEngine) << "image resolution must be positive, not" << resolution;
        return false;
    }
    if (!d->ensurePages())
        return false;
    if (d->pages.isEmpty()) {
        qCWarning(lcReportEngine) << "no label pages: no image written to" << folder;
        return false;
    }
    // Sent only after the checks above; nothing below returns early, so the end signal always
    // follows.
    emit signalBeginSaveImage();
    bool ok = true;
    const int count = d->pages.size();
    PageFileNames names(suffix);
    for (int i = 0; i < count; ++i) {
        const RenderedPage &page = d->pages.at(i);
        // Taken for each page, even one that is then skipped, so the copy numbers stay in step
        // with the rows.
        const QString name = names.next(page);
        // The folder is taken as given: the caller's names count on folder + name.
        if (!velmor::isSafePathComponent(name)) {
            qCWarning(lcReportEngine) << "page id not usable as a file name:" << page.id;
            ok = false;
        } else {
            QImage image = d->pageImage(page, resolution);
            // Threshold dithering sets each pixel by its own brightness, so bars and text keep
            // clean edges in black and white instead of getting a dot pattern.
            if (format != QImage::Format_Invalid && format != image.format())
                image = image.convertToFormat(format, Qt::ThresholdDither);
            // The write stands before the test of ok, so that pages after a failure are still
            // written.
            ok = d->writeImage(image, folder + name, suffix) && ok;
        }
        // Also sent for a skipped page, so a progress display reaches the full count.
        emit signalHadSavedImagePage(i + 1, count);
    }
    emit signalEndSaveImage();
    return ok;
}

bool ReportEngine::saveLabelImage(const QString &folder, const QString &id, const QString &suffix, int resolution)
{
    if (resolution <= 0) {
        qCWarning(lcReportEngine) << "image resolution must be positive, not" << resolution;
        return false;
    }
    if (!d->ensurePages())
        return false;
    const QStringList ids{id};
    // Finds the first row with this id and all its pages; further labels with the same id are
    // written by saveAllLabelImage only.
    const QVector<int> found = d->pagesById(&ids);
    if (found.isEmpty())
        return false;
    bool ok = true;
    PageFileNames names(suffix);
    for (const int i : found) {
        const QString path = velmor::joinInside(folder, names.next(d->pages.at(i)));
        // The pages found share one id, so a name that cannot be used ends the export at once.
        if (path.isEmpty()) {
            qCWarning(lcReportEngine) << "page id not usable as a file name:" << id;
            return false;
        }
        ok = d->writeImage(d->pageImage(d->pages.at(i), resolution), path, suffix) && ok;
    }
    return ok;
}

bool ReportEngine::setPrintName(const QString &printerName)
{
    // An unknown name is refused here, and the printer chosen before stays set.
    if (!QPrinterInfo::availablePrinterNames().contains(printerName)) {
        qCWarning(lcReportEngine) << "no printer named" << printerName;
        return false;
    }
    d->printerName = printerName;
    return true;
}

void ReportEngine::cancelRender()
{
    // Only sets a flag. The callback in render reads it after a page and stops there; with no
    // render running the call has no effect.
    if (d->rendering)
        d->cancelRequested = true;
}

// ---- inside ----------------------------------------------------------------------

bool ReportEnginePrivate::render(bool ownProgressWindow)
{
    // Slots on the signals below, and the modal progress window's event handling, can call the
    // engine again. A render inside a render is refused, as both would write the same page list.
    if (rendering)
        return false;
    if (tpl.isNull()) {
        qCWarning(lcReportEngine) << "no template loaded";
        return false;
    }
    rendering = true;
    cancelRequested = false;
    PageRenderer renderer(tpl, data, table);
    const int count = renderer.pageCount();
    QScopedPointer<QProgressDialog> progress;
    if (ownProgressWindow && showProgressDialog && velmor::isWidgetApplication() && count > 0) {
        // The empty button text leaves the window without a cancel button; a render is stopped
        // through cancelRender.
        progress.reset(new QProgressDialog(ReportEngine::tr("Rendering labels"), QString(), 0, count));
        progress->setWindowModality(Qt::ApplicationModal);
        // The window appears only if the work is expected to take longer than half a second.
        progress->setMinimumDuration(500);
    }
    emit q->renderStarted(count);
    pages = renderer.render(imageCache, [this, &progress](int page) {
        emit q->renderPageFinished(page);
        if (progress)
            progress->setValue(page);
        // False tells the renderer to stop, and the pages done so far are returned.
        return !cancelRequested;
    });
    if (cancelRequested)
        qCInfo(lcReportEngine) << "render cancelled after" << pages.size() << "pages";
    // ensurePages compares this number with the data's to see whether the pages are out of date.
    renderedGeneration = data.generation();
    // Set after a cancelled render too: the pages that were finished are used until the template,
    // the table or the data changes.
    pagesValid = true;
    // Cleared before the finished signal, so that a slot connected to it may start the next
    // render.
    rendering = false;
    cancelRequested = false;
    emit q->renderFinished();
    return true;
}

bool ReportEnginePrivate::ensurePages()
{
    // Both must hold: the flag covers template and table, the generation covers the data.
    if (pagesValid && renderedGeneration == data.generation())
        return true;
    return render(true);
}

QVector<int> ReportEnginePrivate::pagesById(const QStringList *ids, QStringList *missing) const
{
    QVector<int> out;
    // Null means all pages, unlike an empty list, which selects none.
    if (!ids) {
        out.reserve(pages.size());
        for (int i = 0; i < pages.size(); ++i)
            out.append(i);
        return out;
    }
    // The first row of an id wins; all of that row's pages come with it.
    QHash<QString, int> byId;
    // Runs backwards, so the earliest page of an id is inserted last and stays. For pages A, B, A
    // the table ends with A at 0 and B at 1.
    for (int i = pages.size() - 1; i >= 0; --i)
        if (pages.at(i).part == 0)
            byId.insert(pages.at(i).id, i);
    // The result follows the order of the list, and an id listed twice gives its pages twice.
    for (const QString &id : *ids) {
        const auto it = byId.constFind(id);
        if (it == byId.cend()) {
            qCWarning(lcReportEngine) << "no page with id" << id;
            if (missing)
                missing->append(id);
            continue;
        }
        const int row = pages.at(*it).row;
        // Relies on the pages of a row standing next to each other, first page first.
        for (int i = *it; i < pages.size() && pages.at(i).row == row; ++i)
            out.append(i);
    }
    return out;
}

QVector<int> ReportEnginePrivate::pagesByIndex(int from, int to) const
{
    QVector<int> out;
    // A range with from above to matches nothing, and print then reports that there is nothing to
    // print.
    for (int i = 0; i < pages.size(); ++i)
        if (pages.at(i).pageIndex >= from && pages.at(i).pageIndex <= to)
            out.append(i);
    return out;
}

bool ReportEnginePrivate::print(const QVector<int> &selection, bool showDialog)
{
    if (selection.isEmpty()) {
        qCWarning(lcReportEngine) << "nothing to print";
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    // A path set through the test hook comes before the folder from the environment; with neither
    // the job goes to the printer.
    const QString outputFile = printerOutputFile.isEmpty() ? nextPrintPdfPath() : printerOutputFile;
    if (!outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
    }
    // Puts the origin at the corner of the paper, not of the printable area, so positions match
    // the label.
    printer.setFullPage(true);
    const RenderedPage &first = pages.at(selection.first());
    // The first page takes its size from the layout in force when the painter begins, so it is set
    // before that.
    printer.setPageLayout(pageLayout(first));
    if (showDialog && velmor::isWidgetApplication()) {
        QPrintDialog dialog(&printer);
        // Closing the dialog without accepting counts as not printed.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcReportEngine) << "the printer did not start:" << printer.printerName();
        return false;
    }
    for (int n = 0; n < selection.size(); ++n) {
        const RenderedPage &page = pages.at(selection.at(n));
        if (n > 0) {
            // Set before newPage, because a layout applies from the next page on; labels in one
            // job may differ in size.
            printer.setPageLayout(pageLayout(page));
            if (!printer.newPage()) {
                painter.end();
                return false;
            }
        }
        PageRenderer::paint(painter, page, printer.resolution() / kMmPerInch);
    }
    // Ending the painter finishes the job, and for a PDF completes the file that is read back
    // below.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return false;
    // A print job kept as a PDF file is read like any other PDF of the labels.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString pdfPath = printer.outputFileName();
        QFile file(pdfPath);
        QByteArray pdf;
        if (file.open(QIODevice::ReadOnly))
            pdf = file.readAll();
        file.close();
        QString error;
        // By now the job is done, so a failure here is logged and the PDF stays as printed.
        if (!pdf.isEmpty() && keepTextReadable(pdf, pages, selection)
            && !velmor::writeFileAtomically(pdfPath, pdf, &error))
            qCWarning(lcReportEngine).noquote() << "PDF text tables not written:" << pdfPath << error;
    }
    return true;
}

// The selection must not be empty, since its first page sets the layout; saveToPdf sees to that.
bool ReportEnginePrivate::writePdf(const QString &path, const QVector<int> &selection)
{
    QByteArray pdf;
    {
        // Built in memory, so the text tables can be corrected before a file appears. The inner
        // block ends writer and buffer before the bytes are changed.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Velmor"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        const RenderedPage &first = pages.at(selection.first());
        writer.setPageLayout(pageLayout(first));
        QPainter painter;
        if (!painter.begin(&writer)) {
            qCWarning(lcReportEngine) << "PDF not started:" << path;
            return false;
        }
        for (int n = 0; n < selection.size(); ++n) {
            const RenderedPage &page = pages.at(selection.at(n));
            if (n > 0) {
                writer.setPageLayout(pageLayout(page));
                writer.newPage();
            }
            PageRenderer::paint(painter, page, kPdfResolution / kMmPerInch);
        }
        painter.end();
    }
    // The result is not needed: on failure the PDF is written as Qt made it, and the warning is
    // already logged.
    keepTextReadable(pdf, pages, selection);
    QSaveFile file(path);
    // The target is replaced only on commit, so a failed or short write leaves a file already
    // there as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        qCWarning(lcReportEngine) << "PDF not written:" << path << file.errorString();
        return false;
    }
    return true;
}

QImage ReportEnginePrivate::pageImage(const RenderedPage &page, int dotsPerMm) const
{
    // A label of 100 by 50 mm at 12 dots per millimetre gives 1200 by 600 pixels.
    const QSize size(qRound(page.size.width() * dotsPerMm), qRound(page.size.height() * dotsPerMm));
    QImage image(size, QImage::Format_RGB32);
    // Qt returns a null image when the size is invalid or memory runs out; writeImage turns that
    // into a failure.
    if (image.isNull()) {
        qCWarning(lcReportEngine) << "page image too large:" << size;
        return image;
    }
    // Qt wants dots per metre, so 12 per millimetre is stored as 12000 and the image keeps its
    // printed size.
    image.setDotsPerMeterX(dotsPerMm * 1000);
    image.setDotsPerMeterY(dotsPerMm * 1000);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PageRenderer::paint(painter, page, dotsPerMm);
    return image;
}

bool ReportEnginePrivate::writeImage(const QImage &image, const QString &path, const QString &suffix) const
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcReportEngine) << "image not written:" << path << file.errorString();
        return false;
    }
    // The format comes from the suffix in lower case, not from the path: "PNG" is passed on as
    // "png". An unsupported format makes save fail.
    if (!image.save(&file, suffix.toLower().toLatin1().constData()) || !file.commit()) {
        // Drops the partly written data, so nothing is put in place of an existing file.
        file.cancelWriting();
        qCWarning(lcReportEngine) << "image not written:" << path << "as" << suffix;
        return false;
    }
    return true;
}

void setPrinterOutputFileForTesting(ReportEngine *engine, const QString &pdfPath)
{
    // Takes effect at the next print; an empty path brings back the normal choice.
    ReportEnginePrivate::get(engine)->printerOutputFile = pdfPath;
}

int renderedPageCountForTesting(ReportEngine *engine)
{
    // Counts what is there without rendering, so it can be used to see the state between calls.
    return ReportEnginePrivate::get(engine)->pages.size();
}

} // namespace LimeReport
