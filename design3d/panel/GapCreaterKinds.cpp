/*
 * Supplies, for a notch box in the unit's coordinates, the volumes that cut the neighbouring
 * panels and the data of the panels that line the cut. createGapCreater looks up a class by axis
 * and location; the caller then sets size and box, which both the cutting and the lining are
 * computed from. Each class picks its sides through getGapPanelBox, adjusts the last one and hands
 * the list to buildGapPanelData.
 */
#include "panel/GapCreaterKinds.h"

#include "model/ParamData.h"
#include "panel/Panel.h"

#include <functional>
#include <map>
#include <mutex>

namespace braskod {

IGapCreater::~IGapCreater() = default;

// Each panel lies outside the notch against the named face, m_size thick. posY is the panel's
// largest y, so YMin takes yMin as it is and YMax needs the size added. For x 500 to 600, y -80 to
// 0, z 0 to 400 and size 18, XMin gives width 18, depth 80 and height 400 at (482, 0, 0).
GapPanelBox IGapCreater::getGapPanelBox(GapSide side) const
{
    const float s = m_size;
    const BoundingBox &b = m_box;
    GapPanelBox box;
    box.width = b.xMax() - b.xMin();
    box.depth = b.yMax() - b.yMin();
    box.height = b.zMax() - b.zMin();
    switch (side) {
    case ZMax:
    case ZMin:
        box.height = s;
        box.posX = b.xMin();
        box.posY = b.yMax();
        box.posZ = side == ZMax ? b.zMax() : b.zMin() - s;
        box.direction = "Z";
        // The grain is 1 when the first extent is no longer than the second, else 0: 100 wide by
        // 80 deep gives 0, a square gives 1.
        box.textureDir = box.width <= box.depth ? 1 : 0;
        break;
    case XMin:
    case XMax:
        box.width = s;
        box.posX = side == XMin ? b.xMin() - s : b.xMax();
        box.posY = b.yMax();
        box.posZ = b.zMin();
        box.direction = "X";
        box.textureDir = box.height <= box.depth ? 1 : 0;
        break;
    case YMin:
    case YMax:
        box.depth = s;
        box.posX = b.xMin();
        box.posY = side == YMin ? b.yMin() : b.yMax() + s;
        box.posZ = b.zMin();
        box.direction = "Y";
        box.textureDir = box.width <= box.height ? 1 : 0;
        break;
    }
    return box;
}

// A null template, or one without data, yields panels built from a plain ParamData. The sets are
// ordered by pointer, so the order of the boxes is not kept.
IGapCreater::PanelSet IGapCreater::createGapPanel(const Panel *templatePanel)
{
    PanelSet panels;
    const ParamData *templateData = templatePanel ? templatePanel->getParamData() : nullptr;
    for (const osg::ref_ptr<ParamData> &data : createGapPanelData(templateData)) {
        osg::ref_ptr<Panel> panel = new Panel;
        panel->setParamData(data.get());
        panels.insert(panel);
    }
    return panels;
}

// Each box gets its own deep copy, so writing size and position leaves the template and the other
// panels untouched. A name taken from the template wins over the default one.
IGapCreater::ParamDataSet IGapCreater::buildGapPanelData(const std::vector<GapPanelBox> &boxes,
                                                         const ParamData *templateData)
{
    ParamDataSet result;
    for (const GapPanelBox &box : boxes) {
        osg::ref_ptr<ParamData> data = templateData
                                           ? new ParamData(*templateData, osg::CopyOp::DEEP_COPY_ALL)
                                           : new ParamData;
        data->setProperty("width", box.width);
        data->setProperty("depth", box.depth);
        data->setProperty("height", box.height);
        data->setProperty("pos_x", box.posX);
        data->setProperty("pos_y", box.posY);
        data->setProperty("pos_z", box.posZ);
        if (data->getName().empty())
            data->setName("缺口板");
        data->setProperty("direction", box.direction);
        data->setProperty("textureDir", box.textureDir);
        result.insert(data);
    }
    return result;
}

namespace {

osg::Polytope boxPolytope(const osg::BoundingBoxImpl<osg::Vec3f> &box)
{
    osg::Polytope polytope;
    polytope.setToBoundingBox(osg::BoundingBox(box._min, box._max));
    return polytope;
}

bool isValid(const osg::BoundingBoxImpl<osg::Vec3f> &box)
{
    return box.xMax() >= box.xMin() && box.yMax() >= box.yMin() && box.zMax() >= box.zMin();
}

} // namespace

// The order counts: GapCreater::run applies the volumes in turn, so the second box meets panels
// the first has already cut, split-off parts included. An inverted second box is left out.
std::vector<osg::Polytope> SecondBoxGapCreater::getCutPolytopes()
{
    std::vector<osg::Polytope> polytopes{boxPolytope(m_box)};
    const BoundingBox second = getSecondBox();
    if (isValid(second))
        polytopes.push_back(boxPolytope(second));
    return polytopes;
}

std::vector<osg::Polytope> BigBoxGapCreater::getCutPolytopes()
{
    // The growth applies along the notch's axis too: with size 18, a range of 0 to 100 becomes -18
    // to 118 on x, y and z alike.
    const osg::Vec3f grow(m_size, m_size, m_size);
    return {boxPolytope(BoundingBox(m_box._min - grow, m_box._max + grow))};
}

// Second boxes: the gap box with the listed faces moved by the size.
IGapCreater::BoundingBox LU_Z_GapCreater::getSecondBox()
{
    // Covers the XMax panel and the YMin panel, which is shifted by the size: x 0 to 100 and y -80
    // to 0 become x 18 to 118 and y -98 to 0 at size 18.
    BoundingBox b = m_box;
    b.xMin() += m_size;
    b.xMax() += m_size;
    b.yMin() -= m_size;
    return b;
}

IGapCreater::BoundingBox U_Z_GapCreater::getSecondBox()
{
    // Upright panels stand on both sides here, so the box widens both ways: x 200 to 300 becomes
    // 182 to 318 at size 18.
    BoundingBox b = m_box;
    b.xMin() -= m_size;
    b.xMax() += m_size;
    b.yMin() -= m_size;
    return b;
}

IGapCreater::BoundingBox RU_Z_GapCreater::getSecondBox()
{
    BoundingBox b = m_box;
    b.xMin() -= m_size;
    b.xMax() -= m_size;
    b.yMin() -= m_size;
    return b;
}

IGapCreater::BoundingBox LD_Z_GapCreater::getSecondBox()
{
    BoundingBox b = m_box;
    b.xMin() += m_size;
    b.xMax() += m_size;
    b.yMin() -= m_size;
    b.yMax() += m_size;
    return b;
}

IGapCreater::BoundingBox RD_Z_GapCreater::getSecondBox()
{
    BoundingBox b = m_box;
    b.xMin() -= m_size;
    b.xMax() -= m_size;
    b.yMin() -= m_size;
    b.yMax() += m_size;
    return b;
}

IGapCreater::BoundingBox LD_X_GapCreater::getSecondBox()
{
    // Encloses just the notch and its two panels: ZMax adds the size in z, YMax adds it in y, and
    // the x range stays.
    BoundingBox b = m_box;
    b.yMax() += m_size;
    b.zMax() += m_size;
    return b;
}

// Closing panels, in creation order; the changes apply to the last box.
IGapCreater::ParamDataSet LU_Z_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(XMax), getGapPanelBox(YMin)};
    boxes.back().posX += m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet U_Z_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(XMin), getGapPanelBox(XMax), getGapPanelBox(YMin)};
    // The YMin panel reaches under both uprights, so it starts one size earlier and grows by two:
    // x 200 and width 100 become 182 and 136 at size 18.
    boxes.back().posX -= m_size;
    boxes.back().width += 2 * m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet RU_Z_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(XMin), getGapPanelBox(YMin)};
    boxes.back().posX -= m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet LD_Z_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(XMax), getGapPanelBox(YMax)};
    boxes.back().posX += m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet RD_Z_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(XMin), getGapPanelBox(YMax)};
    boxes.back().posX -= m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet LU_X_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(ZMax), getGapPanelBox(YMin)};
    // The YMin panel is lengthened, not shifted, so it also passes under the ZMax panel: z 0 to
    // 100 becomes 0 to 118 at size 18.
    boxes.back().height += m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet U_X_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(ZMin), getGapPanelBox(ZMax), getGapPanelBox(YMin)};
    boxes.back().posZ -= m_size;
    boxes.back().height += 2 * m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet RU_X_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(ZMin), getGapPanelBox(YMin)};
    // Both changes belong together, so the far end stays in place: z 300 to 400 becomes 282 to 400
    // at size 18.
    boxes.back().height += m_size;
    boxes.back().posZ -= m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet LD_X_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(ZMax), getGapPanelBox(YMax)};
    boxes.back().height += m_size;
    return buildGapPanelData(boxes, templateData);
}

IGapCreater::ParamDataSet RD_X_GapCreater::createGapPanelData(const ParamData *templateData)
{
    std::vector<GapPanelBox> boxes{getGapPanelBox(ZMin), getGapPanelBox(YMax)};
    boxes.back().posZ -= m_size;
    boxes.back().height += m_size;
    return buildGapPanelData(boxes, templateData);
}

namespace {

using Factory = std::function<IGapCreater *()>;
using Registry = std::map<GapLocationDir, std::map<GapLocation, Factory>>;

template <class Kind>
Factory factory()
{
    return [] { return new Kind; };
}

// Filled once, even if several threads ask first, and only read afterwards. Neither axis has an
// entry for L, R or D, so those locations yield null.
const Registry &registry()
{
    static Registry map;
    static std::once_flag filled;
    std::call_once(filled, [] {
        map[Z][LU] = factory<LU_Z_GapCreater>();
        map[Z][U] = factory<U_Z_GapCreater>();
        map[Z][RU] = factory<RU_Z_GapCreater>();
        map[Z][LD] = factory<LD_Z_GapCreater>();
        map[Z][RD] = factory<RD_Z_GapCreater>();
        map[X][LU] = factory<LU_X_GapCreater>();
        map[X][U] = factory<U_X_GapCreater>();
        map[X][RU] = factory<RU_X_GapCreater>();
        map[X][LD] = factory<LD_X_GapCreater>();
        map[X][RD] = factory<RD_X_GapCreater>();
    });
    return map;
}

} // namespace

// The caller owns the result. Its size, box and mask are still at their defaults and have to be
// set before it is asked for volumes or panels, as GapCreater::setGap does.
IGapCreater *createGapCreater(GapLocationDir direction, GapLocation location)
{
    const Registry &map = registry();
    const auto byDirection = map.find(direction);
    if (byDirection == map.end())
        return nullptr;
    const auto byLocation = byDirection->second.find(location);
    if (byLocation == byDirection->second.end())
        return nullptr;
    IGapCreater *creater = byLocation->second();
    creater->setDirection(direction);
    creater->setLocation(location);
    return creater;
}

} // namespace braskod
