#pragma once
// The packing pages' log category.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPacking)
