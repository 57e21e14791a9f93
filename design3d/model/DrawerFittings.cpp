// The fittings of a drawer: slides, handle, trousers rack and lattice insert.
#include "Drawer.h"

#include "ModelUnits.h"
#include "VProduce.h"
#include "WineLattice.h"
#include "common/NumberText.h"
#include "panel/Panel.h"
#include "panel/PanelBoundingBoxVisitor.h"

#include <json/json.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Notify>

#include <cmath>

namespace {

const osg::Vec3d AxisX(1, 0, 0);
const osg::Vec3d AxisY(0, 1, 0);
const osg::Vec3d AxisZ(0, 0, 1);

// Evaluated with the drawer's parser, so that names such as "dw" or "st" mean this drawer's
// parameters; 0 is the fallback.
float formula(Drawer *drawer, const std::string &text)
{
    return BaseUnit::computeFormula(text, drawer->getParser(), 0.0f);
}

// Missing data or a missing key gives 0, which loadTrousersRack takes as "not given".
int intProperty(const Drawer *drawer, const char *key)
{
    const ExpressionData *data = drawer->getParamData();
    if (!data || !data->isHasProperty(key))
        return 0;
    return velmor::leadingNumber<int>(data->getProperty(key));
}

// The initial values are what a slide gets for keys the description leaves out.
struct GuideDescription
{
    std::string name = "滑轨";
    float depth = 0;
    float width = 0;
    float height = 0;
    bool isMiddle = false;
    float posz = 0;
    float holdDiameter = 0;
    float holdDepth = 0;
    float holdSidePos = 50;
    bool isDepthByPanel = false;
};

// The number keys raise jsoncpp's conversion error for a string, array or object.
GuideDescription readGuide(const Json::Value &json)
{
    GuideDescription d;
    if (!json.isObject())
        return d;
    const auto number = [&json](const char *key) {
        return json.isMember(key) ? json[key].asFloat() : 0.0f;
    };
    d.depth = number("depth");
    d.width = number("width");
    d.height = number("height");
    d.holdDiameter = number("holdDiameter");
    d.holdDepth = number("holdDepth");
    // On a const value, jsoncpp's operator[] yields null for a missing key instead of adding it.
    // The type tests then fail and the default stays; a value of the wrong type is passed over in
    // the same way.
    if (json["name"].isString())
        d.name = json["name"].asString();
    if (json["isMiddle"].isBool())
        d.isMiddle = json["isMiddle"].asBool();
    if (json["posz"].isNumeric())
        d.posz = json["posz"].asFloat();
    if (json["holdSidePos"].isNumeric())
        d.holdSidePos = json["holdSidePos"].asFloat();
    if (json["isDepthByPanel"].isBool())
        d.isDepthByPanel = json["isDepthByPanel"].asBool();
    return d;
}

// The first "zuoceban" panel wins at once; without one the last "diban" panel serves, and without
// either the result is null.
Panel *guideReferencePanel(const Drawer &drawer)
{
    Panel *lastBottom = nullptr;
    for (unsigned i = 0; i < drawer.getNumChildren(); ++i) {
        Panel *panel = dynamic_cast<Panel *>(const_cast<osg::Node *>(drawer.getChild(i)));
        if (!panel)
            continue;
        const std::string type = panel->get_PanelType(std::string());
        if (type == "zuoceban")
            return panel;
        if (type == "diban")
            lastBottom = panel;
    }
    return lastBottom;
}

// The clone starts with no reference, so callers put it straight into a ref_ptr. The flag asks for
// the user data to be copied instead of shared.
VHoldProduce *copyOf(const VHoldProduce &hole)
{
    return static_cast<VHoldProduce *>(
        hole.clone(osg::CopyOp(osg::CopyOp::DEEP_COPY_USERDATA)));
}

} // namespace

// Adds one slide for each side of the drawer, placed by the height of a reference panel, with four
// holes in each. Without a reference panel it logs a notice and adds nothing.
void Drawer::loadGuide(Drawer *drawer, Json::Value description)
{
    const GuideDescription d = readGuide(description);
    Panel *reference = guideReferencePanel(*drawer);
    if (!reference) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "没有左侧板或底板无法安装滑轨" << std::endl;
        return;
    }
    PanelBoundingBoxVisitor measure;
    reference->accept(measure);
    const osg::BoundingBox &box = measure.getBoundingBox();
    const float zMin = box.zMin();
    const float ez = box.zMax() - box.zMin();
    const float ey = box.yMax() - box.yMin();
    // The length follows the reference panel's extent in y or the described depth.
    const float length = d.isDepthByPanel ? ey : d.depth;
    // A diameter or depth within 0.01 of zero, which includes an absent key, means a slide without
    // holes.
    const bool noHoles = std::fabs(d.holdDiameter) <= 0.01f || std::fabs(d.holdDepth) <= 0.01f;

    for (int i = 0; i < 2; ++i) {
        osg::ref_ptr<Ironware> slide = new Ironware;
        // The parser comes first because the positions below are formulas in the drawer's names:
        // "dw" puts the second slide at the far side, "-sd" puts both at the front end of the box.
        slide->setParentParser(drawer->getParser());
        ParamData *data = slide->getorCreateParamData();
        data->setName(d.name);
        data->setProperty("pos_x", std::string(i == 0 ? "0" : "dw"));
        data->setProperty("pos_y", std::string("-sd"));
        // The position is the middle of the slide's height, while "posz" measures to its lower
        // edge. With zMin 10, posz 20 and height 40 it is 50; a middle slide on a panel 100 high
        // sits at 60.
        data->setProperty("pos_z", velmor::fixedNumberText(
                                       d.isMiddle ? zMin + ez / 2 : zMin + d.posz + d.height / 2));
        data->setProperty("width", velmor::fixedNumberText(d.width));
        data->setProperty("depth", velmor::fixedNumberText(length));
        data->setProperty("height", velmor::fixedNumberText(d.height));
        slide->set_modelFile(Ironware::GetDefaultModelFile(IronwareType::DrawerGuide));
        slide->set_IronwareType("DrawerGuide");
        // Half a turn about Y makes the second slide face the first and leaves y unchanged, so the
        // hole distances hold for both.
        slide->updateAttitude(i == 0 ? osg::Quat() : osg::Quat(osg::PI, AxisY));
        // A slide that is not built stays as a description among the drawer's child data.
        if (drawer->buildBaseUnit(slide.get(), true))
            drawer->addChild(slide.get());
        else
            drawer->getorCreateParamData()->addParamData(slide->getParamData());

        if (noHoles)
            continue;
        osg::ref_ptr<VHoldProduce> hole = new VHoldProduce;
        hole->set_diameterVal(d.holdDiameter);
        hole->set_height(velmor::fixedNumberText(d.holdDepth));
        // Two holes sit near each end, one on either face of the slide. With length 450 and
        // holdSidePos 50 they lie at y 400 and y 50. The opposite turns point each hole's z axis
        // outwards, towards -x at x 0 and +x at the full width.
        osg::ref_ptr<VHoldProduce> a = copyOf(*hole);
        osg::ref_ptr<VHoldProduce> b = copyOf(*hole);
        a->updatePosition(osg::Vec3f(0, length - d.holdSidePos, 0));
        a->updateAttitude(osg::Quat(osg::PI_2, -AxisY));
        b->updatePosition(osg::Vec3f(d.width, length - d.holdSidePos, 0));
        b->updateAttitude(osg::Quat(osg::PI_2, AxisY));
        // Copied only after the turns are set, so the second pair keeps them and needs just a new
        // position.
        osg::ref_ptr<VHoldProduce> c = copyOf(*a);
        osg::ref_ptr<VHoldProduce> e = copyOf(*b);
        c->updatePosition(osg::Vec3f(0, d.holdSidePos, 0));
        e->updatePosition(osg::Vec3f(d.width, d.holdSidePos, 0));
        for (VHoldProduce *h : {a.get(), b.get(), c.get(), e.get()})
            slide->addAndBuildBaseUnit(h);
    }
}

void Drawer::setupHandle(Drawer *drawer)
{
    osg::ref_ptr<Ironware> handle = new Ironware;
    handle->setParamData(new ParamData);
    handle->setName("拉手");
    handle->set_IronwareType("DoorHandle");
    handle->setModelFileByType();
    // The middle of the front face: the drawer extends towards -y, so the front lies at -depth.
    handle->updatePosition(
        osg::Vec3f(drawer->getWidth() / 2, -drawer->getDepth(), drawer->getHeight() / 2));
    handle->updateAttitude(osg::Quat(osg::PI_2, AxisY));
    drawer->addAndBuildBaseUnit(handle.get());
}

// Lays rods side by side, either a given number "hn" or as many as fit at the spacing "hds"; "hn"
// wins when both are set. With neither, or with a spacing wider than the inside, nothing is added.
void Drawer::loadTrousersRack(Drawer *drawer)
{
    const int hds = intProperty(drawer, "hds");
    const int hn = intProperty(drawer, "hn");
    const int inner = static_cast<int>(formula(drawer, "dw-2*ist-2*st"));
    int count = 0;
    int spacing = 0;
    float x0 = 0;
    if (hn >= 1) {
        count = hn;
        // n rods leave n + 1 gaps: an inner width of 860 with 4 rods gives 172, the rods standing
        // at 172, 344, 516 and 688 from the inner side.
        spacing = inner / (hn + 1);
        x0 = formula(drawer, "ist+st") + spacing;
    } else if (hds >= 1) {
        count = inner / hds;
        const int rest = inner % hds;
        spacing = hds;
        // The remainder is shared between both ends. Inner width 860 at spacing 100 gives 8 rods
        // and a rest of 60, so the first stands 80 in and the last 80 from the other side.
        x0 = formula(drawer, "ist+st") + (hds + rest) / 2;
    }
    if (count < 1)
        return;
    const float y = formula(drawer, "hdt") - formula(drawer, "st");
    // The rod is longer than the clear depth by "hdt" at each end: with sd 450, st 18 and hdt 8
    // the clear depth is 414 and the rod 430, starting at y -10 instead of -18.
    const float rodLength = formula(drawer, "sd-2*st+2*hdt");
    const float rodSize = formula(drawer, "hdm");
    for (int k = 0; k < count; ++k) {
        const float x = x0 + static_cast<float>(k * spacing);
        osg::ref_ptr<Ironware> rod = new Ironware;
        rod->setParentParser(drawer->getParser());
        rod->setName("裤架杆");
        rod->set_IronwareType("TrouserBar");
        rod->setModelFileByType();
        rod->setWidth(rodSize);
        rod->setDepth(rodLength);
        rod->setHeight(rodSize);
        rod->updatePosition(osg::Vec3f(x, y, 35));
        drawer->addAndBuildBaseUnit(rod.get());

        // Measured after the build, since the hole is sized from the rod's actual geometry. A new
        // visitor for each rod keeps the boxes from adding up; a rod without geometry stays but
        // gets no hole.
        osg::ComputeBoundsVisitor measure(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
        rod->accept(measure);
        const osg::BoundingBox &box = measure.getBoundingBox();
        if (!box.valid())
            continue;
        const float dx = box.xMax() - box.xMin();
        const float dy = box.yMax() - box.yMin();
        const float dz = box.zMax() - box.zMin();
        osg::ref_ptr<VHoldProduce> hole = new VHoldProduce;
        // The larger cross dimension is used, so a rod 15 by 30 gets a diameter of 30 and fits
        // whole.
        hole->set_diameterVal(dz <= dx ? dx : dz);
        hole->setHeight(dy);
        osg::Quat turn;
        // Turns the z axis onto -y, so that the hole runs along the rod.
        turn.makeRotate(AxisZ, -AxisY);
        hole->updateAttitude(turn);
        rod->addAndBuildBaseUnit(hole.get());
    }
}

// Describes a lattice that fills the inside of the drawer, then has the parent build it. The inner
// sizes come from the drawer's parameters: with sh 150, bi 10, bt 5 and lid 0 the inner height is
// 135.
void Drawer::creatLatticeRack(Drawer *drawer)
{
    const float width = formula(drawer, "dw-2*ist-2*st");
    const float depth = formula(drawer, "sd-2*st");
    const float height = formula(drawer, "sh-bi-bt-lid");
    const float thick = formula(drawer, "lt");
    const float radius = formula(drawer, "R1");
    const float vnum = formula(drawer, "vnum");
    const float hnum = formula(drawer, "hnum");

    osg::ref_ptr<ExpressionData> data = new ExpressionData;
    data->setDataType("WineLattice");
    data->setName("抽屉格");
    data->setCondition("1");
    // The lattice lies turned by a right angle about X: its depth is the inner height.
    data->setProperty("veneer", drawer->getVeneer());
    data->setProperty("WineLatticeType", velmor::streamNumberText(0));
    data->setProperty("HExtend", std::string("1"));
    data->setProperty("VExtend", std::string("1"));
    data->setProperty("width", velmor::fixedNumberText(width));
    data->setProperty("depth", velmor::fixedNumberText(height));
    data->setProperty("height", velmor::fixedNumberText(depth));
    // The two counts are crossed like depth and height above, and the casts drop any fraction.
    data->setProperty("HNums", std::to_string(static_cast<int>(vnum)));
    data->setProperty("VNums", std::to_string(static_cast<int>(hnum)));
    data->setProperty("PanelThick", velmor::fixedNumberText(thick));
    data->setProperty("AutoFill", std::string("1"));
    data->setProperty("GapDepthOffSet", std::string("5"));
    data->setProperty("Radius", velmor::fixedNumberText(radius));
    data->setProperty("pos_x", velmor::fixedNumberText(formula(drawer, "ist+st")));
    data->setProperty("pos_y", velmor::fixedNumberText(formula(drawer, "-st")));
    // The origin lies at the top of the inside, 135 + 15 = 150 in the example. The turn sends the
    // lattice's y axis to z and its z axis to -y, so its height runs from -st towards the front.
    data->setProperty("pos_z", velmor::fixedNumberText(height + formula(drawer, "bi+bt")));
    data->setProperty("attitude", osg::Quat(osg::PI_2, AxisX, 0, AxisY, 0, AxisZ));
    // The cast gives null when nothing was built or the unit is of another type; the lattice
    // generator is then not run.
    if (WineLattice *lattice = dynamic_cast<WineLattice *>(drawer->addAndBuildBaseUnit(data.get())))
        WineLattice::creatWineLattice(lattice);
}
