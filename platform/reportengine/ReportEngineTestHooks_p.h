#pragma once
// Hooks for the engine's own tests; not part of the engine's API.

#include "velmor_label_core_export.h"

#include <QString>

namespace LimeReport {

class ReportEngine;

// Prints into this PDF file instead of a printer device.
VELMOR_LABEL_CORE_EXPORT void setPrinterOutputFileForTesting(ReportEngine *engine, const QString &pdfPath);
VELMOR_LABEL_CORE_EXPORT int renderedPageCountForTesting(ReportEngine *engine);

} // namespace LimeReport
