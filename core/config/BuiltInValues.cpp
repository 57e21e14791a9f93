/*
 * Forwards to the shared defaults-file helpers and copies their result field by field, so callers
 * need only the exported BuiltInValue type.
 */
#include "BuiltInValues.h"

#include "common/DefaultsFile.h"

namespace Velmor {

QString builtInValuesPath()
{
    return velmor::defaultsFilePath();
}

BuiltInValue builtInValue(const QString &group, const QString &key)
{
    const velmor::DefaultsValue v = velmor::defaultsValue(group, key);
    BuiltInValue result;
    result.ok = v.ok;
    result.value = v.value;
    result.error = v.error;
    return result;
}

} // namespace Velmor
