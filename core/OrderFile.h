#pragma once
// The check that a downloaded or imported order file is an order XML at all, the one rule
// for every back end before anything reads or rewrites the file.

#include "velmor_core_export.h"

#include <QString>

namespace Velmor {

// Why a file that should hold an order is no order XML (empty, not well-formed, a web
// page); empty when it reads as XML. The text names the file.
VELMOR_CORE_EXPORT QString orderXmlProblem(const QString &path);

// Why an XML file gave no element tree: it cannot be read, or it is not well-formed.
VELMOR_CORE_EXPORT QString xmlUnreadableReason(const QString &path);

} // namespace Velmor
