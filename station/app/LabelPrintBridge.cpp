#include "LabelPrintBridge.h"

#include "core/BaseFolder.h"
#include "labelreport/LabelAPI.h"
#include "labelsetting/cSettingConfig.h"
#include "SlicedLoad.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLabelBridge, "velmor.station.labelbridge")

bool g_labelTemplateStale = true;
bool g_hardwareTemplateLoaded = false;

namespace {

// The label API's answer is not passed on, but the engine keeps the last job after a
// failed load: preview and print stay refused until a load succeeds.
bool g_labelDataLoaded = false;
// Why the last load or print failed, for the page's message.
QString g_labelPrintError;
// Why the last template load failed: until one loads, labels are not printed with another.
QString g_labelTemplateError;

QString labelTemplatePath(const QString &name)
{
    return QDir(Velmor::baseFolder()).filePath(QStringLiteral("Config/LabelConfig/") + name);
}

void designTemplate(const QString &path, const QString &localeName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LabelAPI_LoadFromTemplateFile(path);
    QApplication::restoreOverrideCursor();
    LabelAPI_DesignReport(localeName);
    LabelAPI_LoadFromTemplateFile(path);
}

} // namespace

QString packageLabelTemplatePath()
{
    return labelTemplatePath(QStringLiteral("Label.lrxml"));
}

QString hardwareLabelTemplatePath()
{
    return labelTemplatePath(QStringLiteral("wjLabel.lrxml"));
}

void loadLabelTemplate(const QString &path)
{
    if (LabelAPI_LoadFromTemplateFile(path)) {
        g_labelTemplateError.clear();
        return;
    }
    g_labelTemplateError = LabelAPI_GetLastError();
    qCWarning(lcLabelBridge).noquote() << "label template" << path << "not loaded:" << g_labelTemplateError;
}

void loadPackageLabelData(const QString &path)
{
    // A wait for the label database lets the window paint (and holds the page's actions).
    const SlicedLoad sliced;
    g_labelPrintError.clear();
    cSettingConfig().setParameter(cSettingConfig::OpenQuentaFilePath, path);
    if (!QFileInfo::exists(path)) {
        g_labelDataLoaded = false;
        g_labelPrintError = QCoreApplication::translate("LabelPrintBridge", "标签数据文件不存在：%1").arg(path);
        qCWarning(lcLabelBridge).noquote() << "no label data file" << path;
        return;
    }
    const int code = LabelAPI_LoadPackageXmlFile(path);
    g_labelDataLoaded = code == 0;
    if (!g_labelDataLoaded) {
        g_labelPrintError = LabelAPI_GetLastError();
        qCWarning(lcLabelBridge).noquote() << "label data file" << path << "not loaded, code" << code << ":"
                                           << g_labelPrintError;
    }
}

QString labelPrintError()
{
    return g_labelTemplateError.isEmpty() ? g_labelPrintError : g_labelTemplateError;
}

QString withLabelPrintError(const QString &message)
{
    const QString error = labelPrintError();
    return error.isEmpty() ? message : message + QLatin1Char('\n') + error;
}

void previewLabel(const QStringList &, const QString &localeName, bool)
{
    if (!g_labelDataLoaded) {
        qCWarning(lcLabelBridge) << "no label data loaded: preview refused";
        return;
    }
    LabelAPI_PreviewReport(nullptr, localeName);
}

bool printLabel(const QString &)
{
    if (!g_labelDataLoaded) {
        qCWarning(lcLabelBridge) << "no label data loaded: print refused";
        return false;
    }
    if (!g_labelTemplateError.isEmpty()) {
        qCWarning(lcLabelBridge) << "the label template did not load: print refused";
        return false;
    }
    g_labelPrintError.clear();
    return LabelAPI_Print(nullptr);
}

void designPanelLabelTemplate(const QString &localeName)
{
    designTemplate(packageLabelTemplatePath(), localeName);
    g_hardwareTemplateLoaded = false;
    g_labelTemplateStale = false;
}

void designHardwareLabelTemplate(const QString &localeName)
{
    designTemplate(hardwareLabelTemplatePath(), localeName);
    g_hardwareTemplateLoaded = true;
    g_labelTemplateStale = false;
}

void ensurePackageLabelTemplate()
{
    if (!g_labelTemplateStale && !g_hardwareTemplateLoaded)
        return;
    loadLabelTemplate(packageLabelTemplatePath());
    // A template that did not load is tried again at the next label.
    g_labelTemplateStale = !g_labelTemplateError.isEmpty();
    g_hardwareTemplateLoaded = false;
}
