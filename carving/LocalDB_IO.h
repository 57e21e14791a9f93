#pragma once

#include "KeyedConnection.h"

namespace felsig {

// An open, keyed connection to an existing SQLite database file. Move-only: the connection is
// closed exactly once, by the object that holds it last.
class VELMOR_CARVING_EXPORT LocalDB_IO : public detail::KeyedConnection
{
public:
    // Keyed with the library's database password (defaults file, [Carving] DatabasePassword).
    LocalDB_IO(const std::string &path, bool readOnly);
    // Throws std::logic_error "打开数据库失败：" + path when the file cannot be opened.
    LocalDB_IO(const std::string &path, const std::string &password, bool readOnly);
    LocalDB_IO(LocalDB_IO &&other) noexcept = default;
    LocalDB_IO &operator=(LocalDB_IO &&other) noexcept = default;
    LocalDB_IO(const LocalDB_IO &) = delete;
    LocalDB_IO &operator=(const LocalDB_IO &) = delete;
    virtual ~LocalDB_IO() = 0;
};

} // namespace felsig
