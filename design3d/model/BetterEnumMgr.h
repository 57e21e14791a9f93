#pragma once

#include "velmor_design3d_export.h"

#include <string>
#include <unordered_map>
#include <vector>

// Pairs the members of named enumerations with their display names, for hosts.
// Records enter only by assigning a filled registry to the single instance.
class VELMOR_DESIGN3D_EXPORT BetterEnumMgr
{
public:
    struct EnumInfo
    {
        int value = 0;
        std::string chs;
        std::string en;
    };
    using EnumInfoList = std::vector<EnumInfo>;

    static BetterEnumMgr &instance();

    BetterEnumMgr(const BetterEnumMgr &other);
    BetterEnumMgr &operator=(const BetterEnumMgr &other);
    ~BetterEnumMgr();

    const EnumInfoList &getInfolist(const std::string &enumName) const;
    std::unordered_map<std::string, EnumInfo> getENMap(const std::string &enumName) const;
    std::unordered_map<std::string, EnumInfo> getCHSMap(const std::string &enumName) const;
    std::unordered_map<int, EnumInfo> getValueMap(const std::string &enumName) const;

    // A given flag is set to true when nothing matched, the enumeration included.
    EnumInfo getEN(const std::string &enumName, const std::string &en,
                   bool *notFound = nullptr) const;
    EnumInfo getCHS(const std::string &enumName, const std::string &chs,
                    bool *notFound = nullptr) const;
    EnumInfo getValue(const std::string &enumName, int value, bool *notFound = nullptr) const;

protected:
    BetterEnumMgr();

    std::unordered_map<std::string, EnumInfoList> m_enums;
};
