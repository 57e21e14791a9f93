#pragma once
// Keyed fixture databases with the tables of the carving stores, made by the sqlcipher tool
// with the library's default key.

#include "CipherDb.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <exception>
#include <functional>

namespace carvingtest {

inline const QString &defaultKey()
{
    static const QString key = QStringLiteral("qarvistel7342");
    return key;
}

inline const char *knifeTables()
{
    return "CREATE TABLE t_knife(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, description TEXT,"
           " angle REAL, diameter REAL, height REAL, safeZ REAL, cutType TEXT);\n"
           "CREATE TABLE t_workstation(id INTEGER PRIMARY KEY AUTOINCREMENT, stationIndex INTEGER,"
           " toolID TEXT, toolCode TEXT, isWork INTEGER);\n";
}

inline const char *doorTable()
{
    return "CREATE TABLE t_door(id TEXT PRIMARY KEY, name TEXT, keyword TEXT, data BLOB, picture BLOB,"
           " width REAL, height REAL, thickness REAL, createTime TEXT, modifytime TEXT);\n";
}

// Creates the database with the given SQL; answers the tool's error text (empty on success).
inline QString makeDb(const QString &path, const QString &sql, const QString &key = defaultKey())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    testsupport::cipherSql(path, key, sql, &error);
    return error;
}

// The text of what the call throws; empty when it returns.
inline QString thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

inline QString cipherRead(const QString &path, const QString &sql)
{
    return testsupport::cipherSql(path, defaultKey(), sql);
}

} // namespace carvingtest
