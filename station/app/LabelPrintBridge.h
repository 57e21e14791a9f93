#pragma once
// How the station's pages print labels: template and data loading, the template
// designers, preview and print, over the label report library.

#include <QString>
#include <QStringList>

// No template has been loaded by the printing path yet (true at start).
extern bool g_labelTemplateStale;
// The hardware label template was the last one loaded, by its designer.
extern bool g_hardwareTemplateLoaded;

QString packageLabelTemplatePath();
QString hardwareLabelTemplatePath();

void loadLabelTemplate(const QString &path);
// Records the path as the label data source and loads the file when it exists.
void loadPackageLabelData(const QString &path);
// Why the last loadPackageLabelData or printLabel failed (the label database in use by
// another program, the data file missing); empty when the reason is not known.
QString labelPrintError();
// `message`, and below it the reason of labelPrintError() when there is one.
QString withLabelPrintError(const QString &message);
// Every page of the loaded labels; the page list and the flag are not passed on.
void previewLabel(const QStringList &pages, const QString &localeName, bool flag);
// Every page on the current printer; true when printed.
bool printLabel(const QString &unused);
void designPanelLabelTemplate(const QString &localeName);
void designHardwareLabelTemplate(const QString &localeName);

// The package template loaded again when no printing has loaded it yet or a designer
// left the hardware template in the engine.
void ensurePackageLabelTemplate();
