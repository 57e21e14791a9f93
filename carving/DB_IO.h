#pragma once

#include "KeyedConnection.h"

namespace felsig {

// The same keyed connection as LocalDB_IO under a type of its own (neither is a kind of the
// other); it shares LocalDB_IO's code and its UTF-8 failure text.
class VELMOR_CARVING_EXPORT DB_IO : public detail::KeyedConnection
{
public:
    DB_IO(const std::string &path, bool readOnly);
    DB_IO(const std::string &path, const std::string &password, bool readOnly);
    DB_IO(DB_IO &&other) noexcept = default;
    DB_IO &operator=(DB_IO &&other) noexcept = default;
    DB_IO(const DB_IO &) = delete;
    DB_IO &operator=(const DB_IO &) = delete;
    virtual ~DB_IO() = 0;
};

} // namespace felsig
