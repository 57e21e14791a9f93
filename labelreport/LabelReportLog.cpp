/*
 * Defines the logging category that the label report library's warnings go through.
 */
#include "LabelReportLog.h"

Q_LOGGING_CATEGORY(lcLabelReport, "velmor.label.report")
