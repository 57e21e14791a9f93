/*
 * Looks up enumeration records by enumeration name, then by English text, Chinese text or number.
 * The two templates do the work: buildMap turns a list into a keyed map, and findRecord scans it
 * for one record. The public methods add only the key or the test. Lookups read m_enums and hand
 * out copies, except getInfolist, which returns a reference.
 */
#include "BetterEnumMgr.h"

namespace {

// Key comes first because it cannot be deduced from the arguments: callers name it and leave KeyOf
// to the compiler. An unregistered name gives an empty map, the same result as a registered but
// empty list.
template <class Key, class KeyOf>
std::unordered_map<Key, BetterEnumMgr::EnumInfo>
buildMap(const std::unordered_map<std::string, BetterEnumMgr::EnumInfoList> &enums,
         const std::string &enumName, KeyOf keyOf)
{
    std::unordered_map<Key, BetterEnumMgr::EnumInfo> map;
    const auto found = enums.find(enumName);
    if (found == enums.end())
        return map;
    for (const BetterEnumMgr::EnumInfo &info : found->second)
        map[keyOf(info)] = info; // a later record with the same key wins
    return map;
}

// Scans in list order and stops at the first match, whereas buildMap keeps the last. With two
// records of value 3, getValue returns the earlier one and getValueMap holds the later.
template <class Match>
BetterEnumMgr::EnumInfo
findRecord(const std::unordered_map<std::string, BetterEnumMgr::EnumInfoList> &enums,
           const std::string &enumName, bool *notFound, Match match)
{
    const auto found = enums.find(enumName);
    if (found != enums.end()) {
        for (const BetterEnumMgr::EnumInfo &info : found->second) {
            if (match(info)) {
                if (notFound)
                    *notFound = false;
                return info;
            }
        }
    }
    // An unregistered enumeration is "not found" too; leaving the flag unwritten would
    // let a caller whose flag starts false read a hit.
    if (notFound)
        *notFound = true;
    // The default record has value 0 and empty texts, which a real member may also have, so only
    // the flag tells a miss from a hit.
    return {};
}

} // namespace

BetterEnumMgr::BetterEnumMgr() = default;
BetterEnumMgr::BetterEnumMgr(const BetterEnumMgr &other) = default;
BetterEnumMgr &BetterEnumMgr::operator=(const BetterEnumMgr &other) = default;
BetterEnumMgr::~BetterEnumMgr() = default;

BetterEnumMgr &BetterEnumMgr::instance()
{
    // Built on the first call; C++ makes that initialisation thread-safe, but later reads and
    // assignments take no lock.
    static BetterEnumMgr registry;
    return registry;
}

const BetterEnumMgr::EnumInfoList &BetterEnumMgr::getInfolist(const std::string &enumName) const
{
    // A static empty list gives the returned reference something that outlives the call. A
    // reference to a registered list lasts only until the registry is assigned anew.
    static const EnumInfoList none;
    const auto found = m_enums.find(enumName);
    return found == m_enums.end() ? none : found->second;
}

std::unordered_map<std::string, BetterEnumMgr::EnumInfo>
BetterEnumMgr::getENMap(const std::string &enumName) const
{
    return buildMap<std::string>(m_enums, enumName, [](const EnumInfo &i) { return i.en; });
}

std::unordered_map<std::string, BetterEnumMgr::EnumInfo>
BetterEnumMgr::getCHSMap(const std::string &enumName) const
{
    return buildMap<std::string>(m_enums, enumName, [](const EnumInfo &i) { return i.chs; });
}

std::unordered_map<int, BetterEnumMgr::EnumInfo>
BetterEnumMgr::getValueMap(const std::string &enumName) const
{
    return buildMap<int>(m_enums, enumName, [](const EnumInfo &i) { return i.value; });
}

BetterEnumMgr::EnumInfo BetterEnumMgr::getEN(const std::string &enumName, const std::string &en,
                                             bool *notFound) const
{
    return findRecord(m_enums, enumName, notFound, [&](const EnumInfo &i) { return i.en == en; });
}

BetterEnumMgr::EnumInfo BetterEnumMgr::getCHS(const std::string &enumName,
                                              const std::string &chs, bool *notFound) const
{
    return findRecord(m_enums, enumName, notFound,
                      [&](const EnumInfo &i) { return i.chs == chs; });
}

BetterEnumMgr::EnumInfo BetterEnumMgr::getValue(const std::string &enumName, int value,
                                                bool *notFound) const
{
    return findRecord(m_enums, enumName, notFound,
                      [&](const EnumInfo &i) { return i.value == value; });
}
