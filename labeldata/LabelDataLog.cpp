/*
 * Defines the library's logging categories; the package reader's starts at info level.
 */
#include "LabelDataLog.h"

Q_LOGGING_CATEGORY(lcLabelData, "velmor.labeldata")
Q_LOGGING_CATEGORY(lcPackageXml, "velmor.labeldata.packagexml", QtInfoMsg)
