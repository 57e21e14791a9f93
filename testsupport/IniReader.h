#pragma once
// An INI file as an independent reader sees it: Python's configparser (Debian's python3).

#include <QMap>
#include <QString>

namespace velmor::test {

// "group/key" -> value, read as UTF-8 with case-sensitive keys and no interpolation.
QMap<QString, QString> readIniWithPython(const QString &path);

} // namespace velmor::test
