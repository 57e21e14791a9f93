#pragma once
// Logging categories of the label-data library.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLabelData)
// Token-by-token trace of the package label reader; off unless enabled by rules.
Q_DECLARE_LOGGING_CATEGORY(lcPackageXml)
