#pragma once
// The update's three keys in the station's settings file, set by editing the file as
// text: every other byte (comments, order, encoding mark, lines the settings layer
// cannot parse) stays as it was.

#include <QString>

namespace velmor::updater {

// Sets "ProductVesion", "ProductStamp" and "ProductSwitch" (1) in the group
// "AutoUpdate" of the INI file `path`, creating the file, the group or the keys when
// missing. A file that cannot be read as text is left untouched and false returned.
bool writeVersionKeys(const QString &path, const QString &version, const QString &stamp,
                      QString *error = nullptr);

} // namespace velmor::updater
