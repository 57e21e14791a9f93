/*
 * Gives the Chinese display name of a knife type; unknown has no case and takes the default text.
 */
#include "ShapeEnums.h"

namespace felsig {

std::string KnifeTypeToChs(felsig::KnifeType type)
{
    switch (type._to_integral()) {
    case KnifeType::custom:
        return "花边刀";
    case KnifeType::cylinder:
        return "平底刀";
    case KnifeType::hemisphere:
        return "球头刀";
    case KnifeType::cone:
        return "锥度平底刀";
    default:
        return "未命名";
    }
}

} // namespace felsig
