#pragma once
// Logging category of the label report library.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLabelReport)
