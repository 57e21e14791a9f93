/*
 * Answers what a panel kind is called, which axis it stands along and whether its connectors face
 * up, all from one table indexed by the kind's number.
 */
#include "panel/PanelKind.h"

namespace {

struct KindRow
{
    const char *chs;
    const char *direction;
    bool ironwareUp;
};

// The row order must follow the PanelType values, since the number is the index: dingban is 3 and
// finds the fourth row.
constexpr KindRow kRows[] = {
    {"", "Z", true},         {"左侧板", "X", false}, {"右侧板", "X", true},
    {"顶板", "Z", false},    {"底板", "Z", true},    {"层板", "Z", false},
    {"挡板", "Y", true},     {"辅组板", "Z", true},  {"立板", "X", true},
    {"背板", "Y", true},     {"门板", "Y", true},    {"踢脚板", "Y", false},
    {"拉条", "X", true},     {"其他板", "Z", true},
};

const KindRow &row(const PanelType &type)
{
    const int v = type._to_integral();
    if (v < 1 || v >= int(sizeof kRows / sizeof kRows[0]))
        return kRows[0];
    return kRows[v];
}

} // namespace

std::string toChs(const PanelType &type)
{
    return row(type).chs;
}

std::string GetDirectionStr(const PanelType &type)
{
    return row(type).direction;
}

bool GetIsIronwareUp(const PanelType &type)
{
    return row(type).ironwareUp;
}
