#pragma once
// An INI file as an independent reader sees it: Python's configparser (Debian's python3).

#include <QMap>
#include <QString>

namespace velmor::test {

enum class IniRead {
    Strict,     // a line the reader cannot parse gives no result at all
    PastErrors, // lines it cannot parse are skipped, a byte-order mark is allowed
};

// "group/key" -> value, read as UTF-8 with case-sensitive keys and no interpolation.
QMap<QString, QString> readIniWithPython(const QString &path, IniRead mode = IniRead::Strict);

} // namespace velmor::test
