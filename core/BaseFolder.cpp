/*
 * Forwards both exported path functions to the shared lower-case velmor helpers.
 */
#include "BaseFolder.h"

#include "common/BaseFolder.h"

namespace Velmor {

QString baseFolder()
{
    return velmor::baseFolder();
}

QString basePath(const QString &relative)
{
    return velmor::baseSubFolder(relative);
}

} // namespace Velmor
