#pragma once
// The packing pages' log category.

#include "common/LogText.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPacking)
