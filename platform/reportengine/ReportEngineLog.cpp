/*
 * Defines the logging category under which the engine's messages are filtered.
 */
#include "ReportEngineLog.h"

Q_LOGGING_CATEGORY(lcReportEngine, "velmor.reportengine")
