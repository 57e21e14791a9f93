#pragma once
// The check that a downloaded or imported order file is an order XML at all, the one rule
// for every back end before anything reads or rewrites the file.

#include "velmor_core_export.h"

#include <QString>

namespace Velmor {

// Why a file that should hold the order `orderNo` is no order XML of it (empty, not
// well-formed, a web page or any other root than "Root", a root without elements, or
// order numbers that name another order only); empty when it is. The text names the file.
VELMOR_CORE_EXPORT QString orderXmlProblem(const QString &path, const QString &orderNo);

// Why an XML file gave no element tree: it cannot be read, or it is not well-formed.
VELMOR_CORE_EXPORT QString xmlUnreadableReason(const QString &path);

} // namespace Velmor
