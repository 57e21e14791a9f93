#pragma once

#include "velmor_carving_export.h"

#include <QString>

#include <string>

struct sqlite3;

namespace felsig {

// An open, keyed connection to an existing SQLite database file. Move-only: the connection is
// closed exactly once, by the object that holds it last.
class VELMOR_CARVING_EXPORT LocalDB_IO
{
public:
    // Keyed with the library's database password (defaults file, [Carving] DatabasePassword).
    LocalDB_IO(const std::string &path, bool readOnly);
    // Throws std::logic_error "打开数据库失败：" + path when the file cannot be opened.
    LocalDB_IO(const std::string &path, const std::string &password, bool readOnly);
    LocalDB_IO(LocalDB_IO &&other) noexcept;
    LocalDB_IO &operator=(LocalDB_IO &&other) noexcept;
    LocalDB_IO(const LocalDB_IO &) = delete;
    LocalDB_IO &operator=(const LocalDB_IO &) = delete;
    virtual ~LocalDB_IO() = 0;

    // Slash-escapes / [ ] % & _ ( ) and doubles the single quote.
    static std::string SqliteEscape(const std::string &text);

protected:
    bool m_readOnly = false;
    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace felsig
