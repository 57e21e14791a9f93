#include "LabelPrintBridge.h"

#include "core/BaseFolder.h"
#include "labelreport/LabelAPI.h"
#include "labelsetting/cSettingConfig.h"

#include <QApplication>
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
    LabelAPI_LoadFromTemplateFile(path);
}

void loadPackageLabelData(const QString &path)
{
    cSettingConfig().setParameter(cSettingConfig::OpenQuentaFilePath, path);
    if (!QFileInfo::exists(path)) {
        g_labelDataLoaded = false;
        qCWarning(lcLabelBridge).noquote() << "no label data file" << path;
        return;
    }
    const int code = LabelAPI_LoadPackageXmlFile(path);
    g_labelDataLoaded = code == 0;
    if (!g_labelDataLoaded)
        qCWarning(lcLabelBridge).noquote() << "label data file" << path << "not loaded, code" << code;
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
    g_labelTemplateStale = false;
    g_hardwareTemplateLoaded = false;
}
