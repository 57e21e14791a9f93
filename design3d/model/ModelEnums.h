#pragma once

// The kinds the cabinet model names by text: design files and settings store the
// member names and values, so both are fixed.

#include "BetterEnum.h"
#include "velmor_design3d_export.h"

#include <string>

BETTER_ENUM(IronwareType, int, IronwareNull = -1, TripleConnection, ComboConnection, MovablePin,
            WoodenTenon, DoorHandle, Hinge, LaMiLuoConnection, DrawerGuide, TrouserBar, GasBrace,
            Hook, Basket, UConnection, DoubleTripleConnection, TConnection)
BETTER_ENUM(Coordinate_Axis, int, X_Pos = 0, X_Neg, Y_Pos, Y_Neg, Z_Pos, Z_Neg, empty = -1)
BETTER_ENUM(SelectModel, int, CST, PART, IRONWARE)
BETTER_ENUM(ECabinetType, int, Cabinet_1 = 0, Cabinet_2 = 1, Cabinet_3 = 2, Cabinet_4 = 3,
            Cabinet_5 = 4, Cabinet_6 = 5, Cabinet_7 = 6, Cabinet_8 = 7)
BETTER_ENUM(ECabinetArt, int, CabinetArt_1 = 0, CabinetArt_2 = 1)
BETTER_ENUM(GroupCupboardType, int, Combination_1 = 0, Combination_2 = 1, Combination_3 = 2,
            Combination_4 = 3, Combination_5 = 4, Combination_6 = 5, Combination_7 = 6,
            Combination_UNKNOW = -1)
BETTER_ENUM(ArcCupboardType, int, Arc_1 = 0, Arc_2 = 1, Arc_UNKNOW = -1)
BETTER_ENUM(CommandResultType, int, unknown, good, noCommand, noRedo, noUndo)
BETTER_ENUM(ThicknessType, int, Thin, Thick)
BETTER_ENUM(OrientationType, int, empty =0, Vertical, Horizontal)
BETTER_ENUM(MountType, int, BuiltIn, BuiltOut)

namespace osgUtilEx {

// Chinese name of a hardware kind, UTF-8; empty for a value outside the table.
VELMOR_DESIGN3D_EXPORT std::string toChs(const IronwareType &type);

} // namespace osgUtilEx
