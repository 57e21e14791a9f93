#pragma once

#include <json/value.h>

#include <cstddef>

namespace felsig {

// A member name that the written document refers to instead of copying: writers set
// thousands of members with the same few literal names.
inline Json::StaticString operator""_key(const char *name, std::size_t)
{
    return Json::StaticString(name);
}

} // namespace felsig
