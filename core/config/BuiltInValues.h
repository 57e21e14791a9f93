#pragma once

#include "velmor_core_export.h"

#include <QString>

namespace Velmor {

// A value the program is built with (client ids and secrets, key texts, service tokens).
// None stands in the code: they live in Config/defaults.ini in the program's folder,
// which the build copies there.
struct BuiltInValue
{
    bool ok = false;
    QString value;
    QString error; // set when !ok: names the group, key and file
};

// Reads [group] key from the defaults file. An absent or empty value is an error.
VELMOR_CORE_EXPORT BuiltInValue builtInValue(const QString &group, const QString &key);

// The defaults file: Config/defaults.ini beside the program (not under VELMOR_HOME,
// which tests point at an empty folder).
VELMOR_CORE_EXPORT QString builtInValuesPath();

} // namespace Velmor
