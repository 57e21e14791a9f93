#pragma once
// Hooks for tests of the label report library and its hosts; not part of the API.

#include "velmor_label_report_export.h"

namespace LimeReport {
class ReportEngine;
}

// The engine of the process-wide report object (created on first use).
VELMOR_LABEL_REPORT_EXPORT LimeReport::ReportEngine *labelReportEngineForTesting();
