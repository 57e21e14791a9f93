#pragma once

#include "velmor_carving_export.h"

#include <QString>

#include <string>

struct sqlite3;

namespace felsig {
namespace detail {

// What LocalDB_IO and DB_IO share: opening and keying an existing file, holding the connection
// and closing it exactly once (move-only), and the escape table. The two stay separate types.
class VELMOR_CARVING_EXPORT KeyedConnection
{
public:
    KeyedConnection(const KeyedConnection &) = delete;
    KeyedConnection &operator=(const KeyedConnection &) = delete;

    // Slash-escapes / [ ] % & _ ( ) and doubles the single quote.
    static std::string SqliteEscape(const std::string &text);

protected:
    // Keyed with the library's database password (defaults file, [Carving] DatabasePassword).
    KeyedConnection(const std::string &path, bool readOnly);
    // Throws std::logic_error "打开数据库失败：" + path when the file cannot be opened.
    KeyedConnection(const std::string &path, const std::string &password, bool readOnly);
    KeyedConnection(KeyedConnection &&other) noexcept;
    KeyedConnection &operator=(KeyedConnection &&other) noexcept;
    ~KeyedConnection();

    bool m_readOnly = false;
    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace detail
} // namespace felsig
