/*
 * Turns short parameter keys such as "W" into Chinese display names. The table is built from a
 * list of pairs on the first call and only read after that, and the lookup falls back to the
 * caller's own text for an unknown key.
 */
#include "PushParameter.h"

#include <utility>

PushParameter::PushParameter() = default;
PushParameter::PushParameter(const PushParameter &other) = default;
// Being noexcept lets a std::vector move its elements when it grows instead of copying their
// strings.
PushParameter::PushParameter(PushParameter &&other) noexcept = default;
PushParameter &PushParameter::operator=(const PushParameter &other) = default;
PushParameter &PushParameter::operator=(PushParameter &&other) noexcept = default;
PushParameter::~PushParameter() = default;

const std::map<std::string, std::string> &PushParameter::GetExpressionChsNames()
{
    static const std::map<std::string, std::string> names = [] {
        // Order matters where a key repeats: "W" shows as 柜宽, not 柜宽W, and "R" as 圆弧半径, not 半径.
        static const std::pair<const char *, const char *> pairs[] = {
            {"W", "柜宽"},
            {"D", "柜深"},
            {"H", "柜高"},
            {"CT", "柜身板厚"},
            {"SBH", "踢脚板高"},
            {"R", "圆弧半径"},
            {"UFE", "顶板前缩入值"},
            {"LFE", "顶板侧缩入值"},
            {"FSBSV", "前踢脚板内缩值"},
            {"BSBSV", "后踢脚板内缩值"},
            {"BT", "背板厚"},
            {"BSV", "背板内缩值"},
            {"SD", "背板槽深"},
            {"LenA", "长度A"},
            {"LenB", "长度B"},
            {"R", "半径"},
            {"GW", "缺口宽"},
            {"GD", "缺口深"},
            {"GO", "缺口偏移"},
            {"GT", "缺口类型"},
            {"W1", "柜宽W1"},
            {"W2", "柜宽W2"},
            {"W", "柜宽W"},
            {"W3", "柜宽W3"},
            {"R1", "圆弧半径R1"},
            {"R1", "圆弧半径R1"},
            {"R2", "圆弧半径R2"},
        };
        std::map<std::string, std::string> table;
        for (const auto &p : pairs)
            table.emplace(p.first, p.second); // a repeated key keeps its first name
        return table;
    }();
    return names;
}

std::string PushParameter::GetExpressionChsName(const std::string &expression,
                                                const std::string &defaultName)
{
    const auto &names = GetExpressionChsNames();
    // The whole text must match, case included: "W1" is found, while "w" or "W+1" gives
    // defaultName.
    const auto found = names.find(expression);
    return found == names.end() ? defaultName : found->second;
}
