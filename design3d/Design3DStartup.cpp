/*
 * Initialises each enumeration in LibraryEnums from a static initialiser and lets nameTablesBuilt
 * report the outcome; building and checking share that one list, so a type added to it gets both.
 */
#include "Design3DStartup_p.h"

#include "ShapeEnums.h"
#include "io/PriceEnums.h"
#include "machining/ConfigType.h"
#include "model/ModelEnums.h"
#include "model/VProduceType.h"
#include "panel/PanelEnums.h"
#include "panel/QuickShapeType.h"
#include "view/CstPosAline.h"

namespace {

template <class... Enums>
struct EnumList
{
    static void build() { (Enums::initialize(), ...); }
    static bool built() { return (Enums::_initialized() && ...); }
};

using LibraryEnums =
    EnumList<IronwareType, PanelType, ConnectIronwareStyle, VProduceType, Coordinate_Axis,
             SelectModel, CstPosAline, ECabinetType, ECabinetArt, GroupCupboardType,
             ArcCupboardType, PriceType, QuotationMethod, ConfigType, QuickShapeType,
             CommandResultType, ThicknessType, OrientationType, MountType,
             Shapeline::ShapeType, Shapeline::ArcShapeDataType, Shapeline::ScaleType,
             felsig::Face, felsig::KnifeType, felsig::KMovingType>;

// Runs when the library is loaded, before any of its exported operations can be called.
const bool startedUp = [] {
    LibraryEnums::build();
    return true;
}();

} // namespace

namespace Design3DPrivate {

bool nameTablesBuilt()
{
    // startedUp is still false when this is called before the initialiser above has run, and the
    // enumerations are then not asked.
    return startedUp && LibraryEnums::built();
}

} // namespace Design3DPrivate
