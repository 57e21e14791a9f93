/*
 * Maps a hardware kind to its Chinese display name through one switch, which Ironware::rebuild
 * uses for an item whose description has no name.
 */
#include "ModelEnums.h"

namespace osgUtilEx {

std::string toChs(const IronwareType &type)
{
    switch (type._to_integral()) {
    case IronwareType::IronwareNull:
        return "无类型";
    case IronwareType::TripleConnection:
        return "三合一连接件";
    case IronwareType::ComboConnection:
        return "二合一连接件";
    case IronwareType::MovablePin:
        return "活动层板销";
    case IronwareType::WoodenTenon:
        return "木榫";
    case IronwareType::DoorHandle:
        return "拉手";
    case IronwareType::Hinge:
        return "铰链";
    case IronwareType::LaMiLuoConnection:
        return "拉米诺连接件";
    case IronwareType::DrawerGuide:
        return "抽屉导轨";
    case IronwareType::TrouserBar:
        return "库架杆";
    case IronwareType::GasBrace:
        return "气撑";
    case IronwareType::Hook:
        return "吊码";
    case IronwareType::Basket:
        return "篮子";
    case IronwareType::UConnection:
        return "U型连接件";
    case IronwareType::DoubleTripleConnection:
        return "对拉杆";
    case IronwareType::TConnection:
        return "隐形螺丝扣件";
    // A kind added to the enum without a case above ends here with an empty name. IronwareNull
    // doesn't: its -1 has a case and gives "无类型".
    default:
        return {};
    }
}

} // namespace osgUtilEx
