/*
 * Gives the Chinese display text for a connector style, and an empty string for a value with no
 * case of its own.
 */
#include "PanelEnums.h"

std::string toChs(const ConnectIronwareStyle &style)
{
    switch (style._to_integral()) {
    case ConnectIronwareStyle::LeftRight:
        return "左右安装";
    case ConnectIronwareStyle::FrontBack:
        return "前后安装";
    case ConnectIronwareStyle::AllSides:
        return "所有安装";
    case ConnectIronwareStyle::Empty:
        return "不安装";
    default:
        return {};
    }
}
