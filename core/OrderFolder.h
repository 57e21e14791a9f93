#pragma once
// The local folder of an order (temp/<name of its number>), shared by every page and
// service that downloads into it. A folder records the order it holds, so that an order
// whose number maps to an existing folder never takes another order's files for its own.

#include "velmor_core_export.h"

#include <QString>

namespace Velmor {

// <base>/temp/<velmor::orderPathName(number)>; empty for an empty or unusable number.
VELMOR_CORE_EXPORT QString orderFolderPath(const QString &orderNo);

// True when `folder` may hold the files of `orderNo`: it records that order, or records none
// (a folder from before the record, or not yet written into).
VELMOR_CORE_EXPORT bool isOwnOrderFolder(const QString &folder, const QString &orderNo);

// Creates `folder` when missing and records `orderNo` in it. False with a reason when the
// folder holds another order or cannot be written.
VELMOR_CORE_EXPORT bool claimOrderFolder(const QString &folder, const QString &orderNo, QString *error);

} // namespace Velmor
