#pragma once
// Internal to Velmor.Carving: the database password setting, opening and closing keyed
// connections, and statement helpers over the one access to libsqlcipher.

#include "SqlCipherApi.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace felsig {
namespace detail {

// The [Carving] DatabasePassword of the defaults file; a missing value throws its error.
std::string databasePassword();

// Opens an existing file and keys it; throws "打开数据库失败：" + path.
sqlite3 *openKeyed(const std::string &path, const std::string &password, bool readOnly);
void closeKeyed(sqlite3 *db);

const velmor::sqlcipher::Api &sqlite();

// The connection's error text, or empty.
std::string errorText(sqlite3 *db);

// A prepared statement finalized however the scope ends.
class Statement
{
public:
    // Throws the connection's error text when the statement cannot be prepared, unless
    // throwOnError is false: then get() is null and prepareResult() holds SQLite's code.
    Statement(sqlite3 *db, const std::string &sql, bool throwOnError = true);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    int prepareResult() const { return m_rc; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = 0;
};

// Where a database path points: backslashes are folder separators, a relative path
// (".\userdata\x.db", "./userdata/x.db") lies under the base folder, an absolute one stays.
QString underBaseFolder(const QString &path);

} // namespace detail
} // namespace felsig
