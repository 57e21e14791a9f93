/*
 * Generates the panels, hinges and handle of a door from the properties in its data. The static
 * generators are separate from rebuild, which calls none of them itself, and they add to the group
 * without removing earlier results, so a second run adds a second set. They share one frame: x
 * runs across the width, y through the thickness from 0 to D, and z up the height. Sizes and
 * properties must therefore be set before a generator is called.
 */
#include "DoorGroup.h"

#include "ModelUnits.h"
#include "UnitPropertyAccessors_p.h"
#include "UnitVisitor.h"
#include "common/NumberText.h"
#include "panel/Panel.h"

DoorGroup::DoorGroup() = default;

DoorGroup::DoorGroup(const DoorGroup &other) = default;

DoorGroup::DoorGroup(const DoorGroup &other, const osg::CopyOp &op)
    : BaseCupboard(other, op)
{
}

DoorGroup::~DoorGroup() = default;

bool DoorGroup::isSameKindAs(const osg::Object *obj) const
{
    // The cast also accepts classes derived from DoorGroup, and a null object gives false.
    return dynamic_cast<const DoorGroup *>(obj) != nullptr;
}

void DoorGroup::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

bool DoorGroup::rebuild()
{
    // A failed push ends here, before the base class rebuilds anything.
    if (!pushCommonParameter())
        return false;
    return BaseCupboard::rebuild();
}

// Each line defines the get and set pair the class declares for that key, so the kind of macro has
// to agree with the type in the header.
VELMOR_UNIT_TEXT_ACCESSORS(DoorGroup, veneer)
VELMOR_UNIT_TEXT_ACCESSORS(DoorGroup, baseMaterial)
VELMOR_UNIT_TEXT_ACCESSORS(DoorGroup, slotDepth)
VELMOR_UNIT_INT_ACCESSORS(DoorGroup, doorType)
VELMOR_UNIT_INT_ACCESSORS(DoorGroup, doorStyle)
VELMOR_UNIT_INT_ACCESSORS(DoorGroup, openMode)
VELMOR_UNIT_INT_ACCESSORS(DoorGroup, stype)
VELMOR_UNIT_FLOAT_ACCESSORS(DoorGroup, widthL)
VELMOR_UNIT_FLOAT_ACCESSORS(DoorGroup, widthR)
VELMOR_UNIT_FLOAT_ACCESSORS(DoorGroup, widthT)
VELMOR_UNIT_FLOAT_ACCESSORS(DoorGroup, widthB)
VELMOR_UNIT_FLOAT_ACCESSORS(DoorGroup, innerThick)


float DoorGroup::get_slotDepthVal(float defaultValue) const
{
    // The depth is stored as text that may be a formula, so it is evaluated at each read. The
    // setter below writes a plain number and thereby replaces any formula.
    return computeFormula(get_slotDepth(std::string()), defaultValue);
}

void DoorGroup::set_slotDepthVal(float value)
{
    set_slotDepth(velmor::fixedNumberText(value));
}

// A slab is one panel of the full size; a frame is two uprights, two rails and a core; other types
// add nothing. A door without a stored type counts as a slab, because the default 0 is Slab.
void DoorGroup::creatDoorGroup(DoorGroup *group)
{
    const float W = group->getWidth();
    const float H = group->getHeight();
    const float D = group->getDepth();
    const ExpressionData *data = group->getParamData();
    const std::string N = data ? data->getName() : std::string();
    const int type = group->get_doorType(0);
    if (type == Slab || type == SlabAlike) {
        createPanel(group, osg::Vec3f(), W, H, D, N, "1");
        return;
    }
    if (type != Frame)
        return;
    const float L = group->get_widthL(0);
    const float R = group->get_widthR(0);
    const float T = group->get_widthT(0);
    const float B = group->get_widthB(0);
    const float I = group->get_innerThick(0);
    const float S = group->get_slotDepthVal(0);
    // The uprights take the full height and the rails fit between them. With W 600 and L and R 60,
    // M is 480 and the rails start at x 60. L + R must stay below W for M to be positive.
    const float M = W - L - R;
    createPanel(group, osg::Vec3f(0, 0, 0), L, H, D, N + "_左档", "1");
    createPanel(group, osg::Vec3f(W - R, 0, 0), R, H, D, N + "_右档", "1");
    createPanel(group, osg::Vec3f(L, 0, 0), M, B, D, N + "_下档", "0");
    createPanel(group, osg::Vec3f(L, 0, H - T), M, T, D, N + "_上档", "0");
    // A "+Y" panel's thickness runs from its position towards +y, so the door fills y 0..D
    // and the core sits centred in it at (D - I) / 2.
    if (Panel *core = createPanel(group, osg::Vec3f(L - S, (D - I) / 2, B - S), M + 2 * S,
                                  (H - T - B) + 2 * S, I, "门芯", "1"))
        core->set_slotDepth(velmor::fixedNumberText(S));
}

Panel *DoorGroup::createPanel(DoorGroup *group, const osg::Vec3f &pos, float width, float height,
                              float thick, std::string name, std::string textureDir)
{
    // Holds the panel until addChild gives the group its own reference; the raw pointer returned
    // at the end relies on that one.
    osg::ref_ptr<Panel> panel = new Panel;
    panel->set_veneer(group->get_veneer(std::string()));
    panel->set_IronwareType("IronwareNull");
    panel->set_isTilingVal(true);
    ParamData *data = panel->getorCreateParamData();
    data->setName(std::move(name));
    data->setProperty("baseMaterial", group->get_baseMaterial(std::string()));
    data->setProperty("direction", "+Y");
    data->setProperty("textureDir", std::move(textureDir));
    data->setProperty("PanelType", "menban");
    data->setProperty("pos_x", velmor::fixedNumberText(pos.x()));
    data->setProperty("pos_y", velmor::fixedNumberText(pos.y()));
    data->setProperty("pos_z", velmor::fixedNumberText(pos.z()));
    data->setProperty("width", velmor::fixedNumberText(width));
    data->setProperty("height", velmor::fixedNumberText(height));
    // The panel's "depth" is its thickness, while width and height span the door's face.
    data->setProperty("depth", velmor::fixedNumberText(thick));
    data->setProperty("stype", std::to_string(group->get_stype(0)));
    // Rebuilt only once the properties are in place, so that the build can use them.
    panel->rebuild();
    group->addChild(panel.get());
    return panel.get();
}

// Places two hinges at a quarter and three quarters of the hinged edge, then spreads further ones
// between them. Modes and styles outside the enumerations leave the points at the origin.
void DoorGroup::LoadHinge(DoorGroup *group)
{
    const int mode = group->get_openMode(0);
    const int style = group->get_doorStyle(0);
    const float H = group->getHeight();
    const float W = group->getWidth();
    osg::Vec3f p1, p2;
    osg::Quat attitude;
    // Guards the two tables below, which have one entry for each DoorStyle value, 0 to 2.
    const bool knownStyle = style >= 0 && style <= 2;
    const float sideOffset[] = {15, 25, 15};
    const float flapOffset[] = {20, 25, 15};
    switch (mode) {
    case HingeLeft:
        if (knownStyle) {
            // With H 2000 and style Inset the hinges stand 15 from the edge, at z 500 and 1500.
            const float c = sideOffset[style];
            p1.set(c, 0, H / 4);
            p2.set(c, 0, 3 * H / 4);
        }
        break;
    case HingeRight:
        // Each turn about Y points the hinge's own x axis from the hinged edge into the door:
        // towards -x here, up for HingeBottom and down for HingeTop. HingeLeft needs no turn.
        attitude.makeRotate(osg::PI, osg::Vec3d(0, 1, 0));
        if (knownStyle) {
            const float c = sideOffset[style];
            p1.set(W - c, 0, H / 4);
            p2.set(W - c, 0, 3 * H / 4);
        }
        break;
    case HingeBottom:
        attitude.makeRotate(-osg::PI_2, osg::Vec3d(0, 1, 0));
        if (knownStyle) {
            const float c = flapOffset[style];
            p1.set(W / 4, 0, c);
            p2.set(3 * W / 4, 0, c);
        }
        break;
    case HingeTop:
        attitude.makeRotate(osg::PI_2, osg::Vec3d(0, 1, 0));
        if (knownStyle) {
            const float c = flapOffset[style];
            p1.set(W / 4, 0, H - c);
            p2.set(3 * W / 4, 0, H - c);
        }
        break;
    default:
        break;
    }
    const IronwareType hinge = IronwareType::Hinge;
    createIronware(group, hinge, p1, attitude, false);
    createIronware(group, hinge, p2, attitude, false);
    const ExpressionData *data = group->getParamData();
    const int n = data && data->isHasProperty("HingeCount")
                      ? ParamData::stringToInt(data->getProperty("HingeCount"))
                      : 0;
    // The two end hinges exist already, so only n - 2 are added; a count of 2 or less adds none,
    // and n - 1 is at least 2 whenever the division runs. With n 4 the fractions are 1/3 and 2/3,
    // which for z 500 to 1500 gives about 833 and 1167.
    for (int i = 1; i <= n - 2; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);
        createIronware(group, hinge, p1 + (p2 - p1) * f, attitude, false);
    }
}

// The handle sits 80 from the edge opposite the hinges and midway along it: a left-hinged door 600
// wide has it at x 520. Flaps hinged at top or bottom get it turned by a right angle to lie across
// the width.
void DoorGroup::LoadDoorHandle(DoorGroup *group)
{
    const float H = group->getHeight();
    const float W = group->getWidth();
    const float D = group->getDepth();
    osg::Vec3f position;
    osg::Quat attitude;
    // On the door's front face, y = D (the door panels fill y 0..D).
    switch (group->get_openMode(0)) {
    case HingeLeft:
        position.set(W - 80, D, H / 2);
        break;
    case HingeRight:
        position.set(80, D, H / 2);
        break;
    case HingeBottom:
        position.set(W / 2, D, H - 80);
        attitude.makeRotate(osg::PI_2, osg::Vec3d(0, 1, 0));
        break;
    case HingeTop:
        position.set(W / 2, D, 80);
        attitude.makeRotate(osg::PI_2, osg::Vec3d(0, 1, 0));
        break;
    default:
        break;
    }
    createIronware(group, IronwareType::DoorHandle, position, attitude, false);
}

BaseUnit *DoorGroup::createIronware(BaseUnit *parent, const IronwareType &type,
                                    const osg::Vec3f &pos, const osg::Quat &attitude,
                                    bool upward)
{
    // The hardware is described as data first and the parent builds the unit from it, so position,
    // turn and model file must all be set before the last call.
    osg::ref_ptr<ParamData> data = new ParamData(std::string("ConnectIronware"));
    data->setProperty("IronwareType", std::string(type._to_string()));
    data->setProperty("upward", std::string(upward ? "1" : "0"));
    data->setProperty("pos_x", velmor::fixedNumberText(pos.x()));
    data->setProperty("pos_y", velmor::fixedNumberText(pos.y()));
    data->setProperty("pos_z", velmor::fixedNumberText(pos.z()));
    data->setProperty("attitude", attitude);
    data->setProperty("modelFile", Ironware::GetDefaultModelFile(type));
    return parent->addAndBuildBaseUnit(data.get());
}
