#pragma once
// Logging category of the report engine.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReportEngine)
