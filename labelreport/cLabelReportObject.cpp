/*
 * Keeps one report engine for the process and feeds it the label database's tables as data
 * sources. Tables are registered by loadPanelsToDesign, or emptied by showNoRows, and
 * initReportPages then builds the pages that are printed or saved. Printing by id looks the page
 * up in the table named last through setCurrentUseSqlTable. The engine's render signals drive an
 * idle flag and a progress dialog, and several requests do nothing while a render runs.
 */
#include "cLabelReportObject.h"
#include "common/WidgetApplication.h"

#include "LabelReportLog.h"
#include "LabelReportTestHooks_p.h"
#include "ReportEngine.h"
#include "cSqlOperator.h"
#include "common/SqlIdentifier.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QProgressDialog>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QVariant>

#include <atomic>

namespace {

// A property of the application object: a host sets it true after changing the template, and
// loadFromTemplateFile clears it.
const char *const TemplateChangedProperty = "LabelTemplateChanged";

// Stored with release order once the object is complete, so a thread that reads it with acquire
// order sees a finished object.
std::atomic<cLabelReportObject *> instanceCreated{nullptr};

} // namespace

cLabelReportObject *cLabelReportObject::m_pLabelReportObject = nullptr;

// Calls after the first need no lock. The second load, under the lock, keeps two threads that both
// saw null from making an object each.
cLabelReportObject *cLabelReportObject::getInstance()
{
    cLabelReportObject *instance = instanceCreated.load(std::memory_order_acquire);
    if (!instance) {
        static QBasicMutex lock;
        QMutexLocker locker(&lock);
        instance = instanceCreated.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new cLabelReportObject;
            m_pLabelReportObject = instance;
            instanceCreated.store(instance, std::memory_order_release);
        }
    }
    return instance;
}

// The engine is a direct child, so it is freed with this object and labelReportEngineForTesting
// can find it.
cLabelReportObject::cLabelReportObject(QObject *parent)
    : QObject(parent)
    , m_pReportEngine(new LimeReport::ReportEngine(this))
    , m_strSqlTable(QStringLiteral("Panel"))
{
    signalSlotConnect();
}

cLabelReportObject::~cLabelReportObject()
{
    // A dialog without a parent window has no other owner. If its parent already took it, the
    // guarded pointer is null and the delete does nothing.
    delete m_pProgressDialog;
}

void cLabelReportObject::signalSlotConnect()
{
    using LimeReport::ReportEngine;
    connect(m_pReportEngine, &ReportEngine::renderStarted, this, &cLabelReportObject::slotRenderStarted);
    connect(m_pReportEngine, &ReportEngine::renderPageFinished, this, &cLabelReportObject::slotRenderPageFinished);
    connect(m_pReportEngine, &ReportEngine::renderFinished, this, &cLabelReportObject::slotRenderFinished);
    // The image signals are passed straight on, so a host connects to this object and needs no
    // engine header.
    connect(m_pReportEngine, &ReportEngine::signalBeginSaveImage, this, &cLabelReportObject::signalBeginSaveImage);
    connect(m_pReportEngine, &ReportEngine::signalHadSavedImagePage, this,
            &cLabelReportObject::signalHadSavedImagePage);
    connect(m_pReportEngine, &ReportEngine::signalEndSaveImage, this, &cLabelReportObject::signalEndSaveImage);

    cSqlOperator *sql = cSqlOperator::getInstance();
    if (!QFile::exists(sql->getDatabaseFilePath()) || !sql->getDatabase()->isOpen())
        return;
    for (const QString &table : {QStringLiteral("Panel"), QStringLiteral("Package"), QStringLiteral("Package_Panel"),
                                QStringLiteral("Package_Metal")}) {
        auto *model = new QSqlQueryModel(this);
        model->setQuery(QStringLiteral("select * from ") + table, *sql->getDatabase());
        // A half-read result would keep the table locked against the next job's DROP.
        while (model->canFetchMore())
            model->fetchMore();
        // Each model stays its creator's (this object or the database's cache) and is freed with it.
        m_pReportEngine->dataManager()->addModel(table, model, false);
    }
}

// Reads a template once: the same path again answers true without touching the file unless the
// host has set the property. During a render it answers false, because a new template would
// replace the one being drawn.
bool cLabelReportObject::loadFromTemplateFile(const QString &path)
{
    if (!m_bIdle || !m_pReportEngine)
        return false;
    QCoreApplication *app = QCoreApplication::instance();
    const bool changed = app && app->property(TemplateChangedProperty).toBool();
    if (!changed && path == m_strTemplatePath)
        return true;
    // Path and flag are settled before the load, so a failed load also uses up the flag; the
    // cleared path then makes the next request read again.
    m_strTemplatePath = path;
    if (app)
        app->setProperty(TemplateChangedProperty, false);
    const bool loaded = m_pReportEngine->loadFromFile(path, false);
    // A template that did not load is not taken for the loaded one: the next request tries again.
    if (!loaded) {
        qCWarning(lcLabelReport).noquote() << "label template" << path << "failed to load";
        m_strTemplatePath.clear();
    }
    return loaded;
}

QString cLabelReportObject::templateError() const
{
    return m_pReportEngine ? m_pReportEngine->lastLoadError() : QString();
}

// True does not promise rows: it is also the answer when the database file is missing, where
// nothing is registered, and when the table is missing, where an empty model is.
bool cLabelReportObject::loadPanelsToDesign(const QString &table)
{
    cSqlOperator *sql = cSqlOperator::getInstance();
    if (!QFile::exists(sql->getDatabaseFilePath()))
        return true;
    if (!sql->hasTable(table)) {
        // The job gave this list no column: a band that shows it shows nothing, never
        // the rows of an earlier job.
        m_pReportEngine->dataManager()->addModel(table, new QStandardItemModel, true);
        return true;
    }
    QSqlQueryModel *model = sql->getSqlQueryModel(QStringLiteral("select * from ") + velmor::quotedSqlIdentifier(table));
    if (model) {
        m_pReportEngine->dataManager()->addModel(table, model, false);
        return true;
    }
    qCWarning(lcLabelReport).noquote() << "label database not open, table" << table << "not registered";
    // The box does not block and frees itself when closed. A host without widgets gets the log
    // line alone, since Qt aborts when a widget is made without a QApplication.
    if (velmor::isWidgetApplication()) {
        auto *box = new QMessageBox(QMessageBox::Information, tr("提示"), tr("标签加载数据库时发生错误！"),
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    return false;
}

void cLabelReportObject::showNoRows(const QStringList &tables)
{
    for (const QString &table : tables)
        m_pReportEngine->dataManager()->addModel(table, new QStandardItemModel, true);
    // The pages are built after the empty models are in, so that they come from those; during a
    // render this call does nothing.
    initReportPages(false);
}

// Both copies of the name must change together, or print would look an id up in one table while
// the engine works with another.
void cLabelReportObject::setCurrentUseSqlTable(const QString &table)
{
    m_pReportEngine->setCurrentUseSqlTableName(table);
    m_strSqlTable = table;
}

void cLabelReportObject::initReportPages(bool reloadImages)
{
    // Renders do not nest: a request from inside a render would rebuild the pages under it.
    if (!m_bIdle)
        return;
    m_pReportEngine->initCurrentPages(reloadImages);
}

void cLabelReportObject::designReport(const QString &localeName)
{
    if (!m_bIdle)
        return;
    m_pReportEngine->dataManager()->updateDatasourceModel();
    m_pReportEngine->setShowProgressDialog(false);
    m_pReportEngine->designReport(localeName);
}

void cLabelReportObject::previewReport(QStringList *pages, const QString &localeName)
{
    if (!m_bIdle)
        return;
    m_pReportEngine->setPreviewScaleType(LimeReport::ScaleType::Percents, 50);
    m_pReportEngine->previewReport(pages, localeName, LimeReport::PreviewModal);
}

bool cLabelReportObject::print(QStringList *pages)
{
    return m_pReportEngine->printPages(pages);
}

bool cLabelReportObject::print(const QString &id)
{
    int index = -1;
    if (!cSqlOperator::getInstance()->getPageIndex(id, index, m_strSqlTable))
        return false;
    // For a given id the index is both ends of the range; for an empty id it is the last page, and
    // the range starts at 0.
    if (!id.isEmpty())
        return m_pReportEngine->printPages(index, index, false);
    return m_pReportEngine->printPages(0, index, false);
}

bool cLabelReportObject::saveAllLabelImage(const QString &folder, const QString &suffix, int resolution,
                                           QImage::Format format)
{
    if (!m_bIdle)
        return false;
    return m_pReportEngine->saveAllLabelImage(folder, suffix, resolution, format);
}

bool cLabelReportObject::saveLabelImageByPanelId(const QString &folder, const QString &id, const QString &suffix,
                                                 int resolution)
{
    return m_pReportEngine->saveLabelImage(folder, id, suffix, resolution);
}

bool cLabelReportObject::saveTemplateFile(const QString &path)
{
    return m_pReportEngine->saveToFile(path);
}

bool cLabelReportObject::saveToPdf(QMap<QString, QStringList> &files)
{
    return m_pReportEngine->saveToPdf(files);
}

bool cLabelReportObject::setPrintName(const QString &printerName)
{
    return m_pReportEngine->setPrintName(printerName);
}

void cLabelReportObject::setLanguage(const QString &language)
{
    if (!m_bIdle)
        return;
    m_pReportEngine->loadSystemLanguage(language);
}

bool cLabelReportObject::setProgressWnd(QWidget *parent)
{
    m_pProgressWnd = parent;
    return true;
}

// The flag drops first, because processEvents below can deliver a click or timer that asks for new
// work. It drops in hosts without widgets too.
void cLabelReportObject::slotRenderStarted(int)
{
    m_bIdle = false;
    delete m_pProgressDialog;
    m_pProgressDialog = nullptr;
    if (!velmor::isWidgetApplication())
        return;
    m_pProgressDialog = new QProgressDialog(tr("Start render"), tr("Cancel"), 0, 0, m_pProgressWnd);
    m_pProgressDialog->setModal(true);
    m_pProgressDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pProgressDialog->setWindowTitle(tr("正在加载标签"));
    // Window-modal without a window under it would block nothing.
    m_pProgressDialog->setWindowModality(m_pProgressWnd ? Qt::WindowModal : Qt::ApplicationModal);
    m_pProgressDialog->setCancelButton(nullptr);
    // A count of 0 gives the range 0 to 0, which Qt shows as a busy bar.
    m_pProgressDialog->setRange(0, cSqlOperator::getInstance()->getPanelCounts());
    // The button is gone, but QProgressDialog also emits this signal when it is closed.
    connect(m_pProgressDialog, &QProgressDialog::canceled, m_pReportEngine, &LimeReport::ReportEngine::cancelRender);
    m_pProgressDialog->show();
    QCoreApplication::processEvents();
}

// There is no dialog in a host without widgets, or once the parent window has taken it along.
void cLabelReportObject::slotRenderPageFinished(int page)
{
    if (!m_pProgressDialog)
        return;
    m_pProgressDialog->setLabelText(tr("等待中......"));
    m_pProgressDialog->setValue(page);
}

void cLabelReportObject::slotRenderFinished()
{
    if (m_pProgressDialog) {
        m_pProgressDialog->close();
        delete m_pProgressDialog;
    }
    // Idle again even when the dialog went with its parent window, else no job would run again.
    m_bIdle = true;
    m_pProgressDialog = nullptr;
}

// Searches by type among direct children only, so an engine nested deeper is not returned.
LimeReport::ReportEngine *labelReportEngineForTesting()
{
    return cLabelReportObject::getInstance()->findChild<LimeReport::ReportEngine *>(QString(),
                                                                                      Qt::FindDirectChildrenOnly);
}
