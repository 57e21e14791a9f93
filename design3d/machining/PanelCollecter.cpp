/*
 * Builds a panel's production record in two stages: finished size, edge bands and gaps come first,
 * then the outline is inset by them to give the cut outline. Cutting the outline also yields an
 * offset, and the holes, slots and inner shapes are measured from it, so their lists have to be
 * built afterwards. The collecters and the cupboard context are borrowed pointers set from
 * outside; with none set, a list stays empty and the cupboard name blank. Outline, holes, slots
 * and U slots are written twice, once relative to the cut outline and once, under the "_ex" keys,
 * without that offset.
 */
#include "PanelCollecter.h"

#include "ConfigInfo.h"
#include "DetailedLlistVisitor.h"
#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "model/ExpressionData.h"
#include "model/ParamData.h"
#include "model/ProduceNode.h"
#include "panel/Panel.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "ShapeObjectExpand.h"
#include "ShapeObjectVisitor.h"

#include <osg/BoundingBox>
#include <osg/Notify>
#include <osgDB/FileNameUtils>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace braskod {

namespace {

// Indexes PanelInfo::edges and PanelInfo::sideOffsets, and fixes the order of the four numbers in
// the record's "Edge" array. Renumbering a side changes the written list too.
enum Side { Front = 0, Back = 1, Left = 2, Right = 3 };

// Five decimals, as the outline text: float noise (8.67e-19 for a zero, 0.800000011920929
// for 0.8) never reaches the list.
double listPrecision(float value)
{
    // + 0 makes a negated zero plain: (0, 0, -1) reads "0 0 -1", not "-0 -0 -1".
    return std::round(double(value) * 1e5) / 1e5 + 0.0;
}

// A vector as three default-formatted numbers ("0 0 -1", "100 32.5 9"), C locale.
std::string vectorText(const osg::Vec3f &v)
{
    // The classic locale keeps a decimal point and no digit grouping whatever the global locale
    // is. The default stream format holds six significant digits, so 0.12345 stays whole while
    // 1234.567 is written as "1234.57".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << listPrecision(v.x()) << ' ' << listPrecision(v.y()) << ' ' << listPrecision(v.z());
    return out.str();
}

// One number in the same format as vectorText, for the warning and error texts. It does not round
// away float noise itself, so callers pass the value through listPrecision first.
std::string numberText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Whether the circle of radius r around p lies within the closed outline, to the
// tolerance: a hole whose centre is on the face may still leave a round or arched edge.
bool circleWithin(const osg::Vec3dArray &outline, const osg::Vec2d &p, double r, double tolerance)
{
    // Even-odd test: `inside` flips for every edge that a ray from p towards +x crosses. Because
    // the two y comparisons must differ, a horizontal edge is skipped before the division by b.y -
    // a.y.
    bool inside = false;
    const std::size_t n = outline.size();
    // j trails i and starts at the last point, so the closing edge back to the first point is
    // tested as well. It needs a non-empty outline; holeWarning asks for at least three points
    // before calling.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const osg::Vec2d a(outline[i].x(), outline[i].y());
        const osg::Vec2d b(outline[j].x(), outline[j].y());
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
        const osg::Vec2d d = b - a;
        const double len2 = d.length2();
        // t is p projected on the edge and held to its ends, so the distance is to the segment and
        // not to its endless line. With a (0,0), b (100,0) and p (30,4), t is 0.3 and the distance
        // 4, which fails a radius of 5. Two equal points give t = 0 and the distance to that
        // point.
        const double t = len2 > 0 ? std::clamp(((p - a) * d) / len2, 0.0, 1.0) : 0.0;
        if ((a + d * t - p).length() < r - tolerance)
            return false;
    }
    return inside;
}

// What a CNC cannot drill as listed: a hole that goes right through the panel (from a
// face or into an edge), a hole whose circle leaves the face it is drilled into. Empty
// when the hole fits. `outline` is the face's outline where it is no rectangle.
std::string holeWarning(const HoleInfo &hole, const osg::BoundingBox &panelBox, const osg::Vec3dArray *outline)
{
    if (!panelBox.valid())
        return std::string();
    // Only a direction along one of the panel's axes can be compared with the box. Axis 2 means
    // drilling into a face, axis 0 or 1 into an edge; a slanted hole leaves axis at -1 and gets no
    // warning.
    int axis = -1;
    for (int a = 0; a < 3; ++a)
        if (std::fabs(hole.dir[a]) > 0.999f)
            axis = a;
    if (axis < 0)
        return std::string();
    constexpr float tolerance = 0.01f;
    std::string warning;
    const float extent = panelBox._max[axis] - panelBox._min[axis];
    // The depth the hole was drawn with; the collector lists only what lies in the panel.
    const float drawn = hole.hold ? std::max(hole.hold->getDepth(), hole.depth) : hole.depth;
    // A face hole is judged by its listed depth, an edge hole by the deeper of drawn and listed.
    // On an 18 thick panel a listed depth of 18 warns and 12 does not. Both texts quote the drawn
    // depth, so a hole drawn 30 deep but listed as 18 reads 30.
    if (axis == 2 && hole.depth >= extent - tolerance)
        warning = "孔深超出板厚（孔深 " + numberText(listPrecision(drawn)) + "，板厚 "
                  + numberText(listPrecision(extent)) + "）";
    else if (axis != 2 && drawn >= extent - tolerance)
        warning = "孔深超出板件（孔深 " + numberText(listPrecision(drawn)) + "，板件 "
                  + numberText(listPrecision(extent)) + "）";
    // The circle is tested in the two directions across the drilling axis. A hole of diameter 5
    // whose centre is 2 from the border reaches 0.5 past it and counts as leaving.
    const float r = hole.diameter / 2;
    bool leaves = false;
    for (int b = 0; b < 3; ++b) {
        if (b == axis)
            continue;
        if (hole.pos[b] - r < panelBox._min[b] - tolerance || hole.pos[b] + r > panelBox._max[b] + tolerance)
            leaves = true;
    }
    // The outline lies in the x-y plane, so it says something about face holes only. It catches a
    // hole in a cut-away corner, which the bounding box alone lets through.
    if (!leaves && axis == 2 && outline && outline->size() >= 3)
        leaves = !circleWithin(*outline, osg::Vec2d(hole.pos.x(), hole.pos.y()), r, tolerance);
    // Both problems can hold for one hole; they are then joined by "；" into a single text.
    if (leaves)
        warning += std::string(warning.empty() ? "" : "；") + "孔超出板面（直径 "
                   + numberText(listPrecision(hole.diameter)) + "）";
    return warning;
}

// A panel without parameter data reads as an empty text, so callers test for empty and need no
// null check of their own.
std::string panelProperty(const Panel &panel, const char *key)
{
    const ParamData *data = panel.getParamData();
    return data ? data->getProperty(key) : std::string();
}

// Tells a property that is present from one that is not, which the text from panelProperty cannot
// show when it is empty.
bool hasProperty(const Panel &panel, const char *key)
{
    const ParamData *data = panel.getParamData();
    return data && data->isHasProperty(key);
}

// A panel of a unit inside the cabinet (a drawer, a door group) is listed with the unit's
// name before its own.
std::string listedName(const std::string &cupboardName, const Panel &panel)
{
    // A panel that was never built has no name of its own yet, only its description's.
    const std::string own =
        panel.getName().empty() && panel.getParamData() ? panel.getParamData()->getName() : panel.getName();
    // Only the first parent is looked at. In cupboard "A", a panel "P" under a unit "D" is listed
    // as "D_P", and one directly under "A" as "P".
    if (panel.getNumParents() > 0 && panel.getParent(0)->getName() != cupboardName)
        return panel.getParent(0)->getName() + "_" + own;
    return own;
}

// An empty list is written as JSON null and not as [], so a reader of the record has to accept
// null for "no entries".
Json::Value listOrNull(Json::Value list)
{
    return list.empty() ? Json::Value() : list;
}

// The shelf-pin clearance "F" of the hole-set rules; 1.5 when the file cannot give it.
float movablePinClearance()
{
    // The configuration is read again on each call. A runtime_error from reading is logged and
    // answered with the built-in default, so an unreadable file does not stop the panel list;
    // other exceptions pass through.
    ConfigInfo config;
    try {
        ConfigInfo::ReadConfigInfo(config, "");
    } catch (const std::runtime_error &e) {
        osg::notify(osg::NOTICE) << ConfigInfo::holesetfile() << ": " << e.what() << std::endl;
        return MovablePinInfo().F;
    }
    return config.movablePin.F;
}

} // namespace

// Overwrites the context in place, so a walk has to store it before and restore it after the
// cupboard's children, as NumberVisitor does. A plain "BaseCupboard", a null or a unit without
// expression data changes nothing, and its panels keep the surrounding context.
void PanelCollecter::GlobalInfo::fromCupboard(BaseCupboard *cupboard)
{
    const ExpressionData *data = cupboard ? dynamic_cast<const ExpressionData *>(cupboard->BaseUnit::getParamData()) : nullptr;
    if (!data || std::string(cupboard->className()) == "BaseCupboard")
        return;
    // Set both ways: a part whose own "stype" is not 1 clears the flag it would have had from the
    // cupboard around it.
    external = ParamData::stringToInt(data->getProperty("stype")) == 1;
    if (std::string(cupboard->className()) == "Cupboard")
        cupboardName = cupboard->getName();
    else if (cupboard->getNumParents() > 0)
        cupboardName = cupboard->getParent(0)->getName();
    // Unlike the flag, the material is inherited: a part without one of its own keeps the one
    // already in the context.
    const std::string material = data->getProperty("baseMaterial");
    if (!material.empty())
        baseMaterial = material;
}

osg::Vec3f PanelInfo::getStuffOffset() const
{
    // With a left offset of 1, a left band of 0.5, a back offset of 0 and a back band of 0.5 this
    // gives (-1.5, 0.5, 0).
    return osg::Vec3f(-(sideOffsets[Left] + edges[Left]), sideOffsets[Back] + edges[Back], 0);
}

PanelCollecter::PanelCollecter()
{
    SplitSetInfo::ReadSplitSet(m_splitSet, "");
}

PanelCollecter::~PanelCollecter() = default;

// A panel whose isCreateSlot value is not 0 gets no bands at all. The others are looked up by
// panel type together with a flag that is 1 when the first parent is a "Drawer".
std::pair<double, double> PanelCollecter::GetEdgeInfo(Panel *panel, SplitSetInfo settings)
{
    if (panel->get_isCreateSlotVal(0) != 0)
        return {0, 0};
    const int drawer =
        panel->getNumParents() > 0 && std::string(panel->getParent(0)->className()) == "Drawer" ? 1 : 0;
    auto found = settings.m_edges.find({panel->get_PanelType(""), drawer});
    // The fallback is the general "qitaban" entry. A drawer panel without an entry of its own goes
    // straight there and does not try its type with the flag at 0.
    if (found == settings.m_edges.end())
        found = settings.m_edges.find({"qitaban", 0});
    if (found == settings.m_edges.end())
        return {0, 0};
    return found->second;
}

// The width is the panel's thickness and the length is the arc's angle times its radius, plus a
// fixed 30. A quarter circle of radius 300, with angles in radians, gives 471.24 + 30 = 501.24. On
// false both outputs keep what the caller put in them.
bool PanelCollecter::GetArcPanelSize(Panel *panel, float &length, float &width)
{
    auto *outline = dynamic_cast<Shapeline::Polyline *>(panel->getOutlineShape());
    if (!outline)
        return false;
    for (const auto &child : outline->getShapelines()) {
        if (!child || child->getShapeType() != +Shapeline::ShapeType::arcType)
            continue;
        // The first arc decides: if it is not valid the search ends with false, even when another
        // arc follows.
        auto *arc = dynamic_cast<Shapeline::Arc *>(child.get());
        if (!arc || !arc->isVaild())
            return false;
        osg::Vec3d centre;
        double radius = 0;
        double begin = 0;
        double end = 0;
        arc->getData(centre, radius, begin, end);
        width = panel->getXoyT();
        length = static_cast<float>(std::fabs(end - begin) * radius + 30);
        return true;
    }
    return false;
}

PanelInfo PanelCollecter::GetPanelInfo(std::string cupboardName, std::string baseMaterial, SplitSetInfo settings,
                                       Panel *panel)
{
    PanelInfo info;
    info.cupboardName = cupboardName;
    info.panelName = listedName(cupboardName, *panel);

    const std::pair<double, double> edge = GetEdgeInfo(panel, settings);
    const float thin = static_cast<float>(edge.first);
    const float thick = static_cast<float>(edge.second);
    info.textureDir = static_cast<int>(panel->get_textureDirVal(0));

    // Gaps between the panel and its neighbours, chosen by panel type; other types keep 0. Shelves
    // held by movable pins take the pin clearance at the sides in place of the configured gap.
    float side = 0;
    float back = 0;
    const std::string kind = panel->get_PanelType("");
    if (kind == "liban") {
        side = settings.m_vside;
        back = settings.m_vback;
    } else if (kind == "cengban") {
        side = settings.m_hside;
        back = settings.m_hback;
        if (panel->hasMovablePinIron())
            side = movablePinClearance();
    }

    // A panel's own bands count only when it is a rectangle and carries all four properties. With
    // one missing, the other three are ignored too and the bands of its kind apply: thick in
    // front, thin on the other sides.
    if (panel->isRectangle() && hasProperty(*panel, "edgeF") && hasProperty(*panel, "edgeB")
        && hasProperty(*panel, "edgeL") && hasProperty(*panel, "edgeR")) {
        info.edges[Front] = ParamData::stringToFloat(panelProperty(*panel, "edgeF"));
        info.edges[Back] = ParamData::stringToFloat(panelProperty(*panel, "edgeB"));
        info.edges[Left] = ParamData::stringToFloat(panelProperty(*panel, "edgeL"));
        info.edges[Right] = ParamData::stringToFloat(panelProperty(*panel, "edgeR"));
    } else {
        info.edges[Front] = thick;
        info.edges[Back] = info.edges[Left] = info.edges[Right] = thin;
    }
    // These two are simply the front and the back band. With a panel's own bands, 0.5 in front and
    // 2 at the back, thickEdge is 0.5 and thinEdge 2.
    info.thickEdge = info.edges[Front];
    info.thinEdge = info.edges[Back];
    // Drops the directory and the extension: "wood/oak.jpg" becomes "oak".
    info.textureName = osgDB::getStrippedName(panel->get_veneer(""));
    info.baseMaterial = panelProperty(*panel, "baseMaterial");
    if (info.baseMaterial.empty())
        info.baseMaterial = baseMaterial;

    // The side gap comes off both ends, the back gap once: 800 long with a side gap of 1 leaves
    // 798.
    info.length = panel->getXoyW() - 2 * side;
    info.width = panel->getXoyD() - back;
    info.thickness = panel->getXoyT();
    const int style = ParamData::stringToInt(panelProperty(*panel, "styleId"));
    // These two styles are bent panels, cut from their unrolled size. Without a usable arc the
    // flat length and width stay. The thickness comes from the cabinet when the first parent is a
    // Cupboard, with 18 when that has no parameter data.
    if (style == 590 || style == 591) {
        float length = info.length;
        float width = info.width;
        if (GetArcPanelSize(panel, length, width)) {
            info.length = length;
            info.width = width;
        }
        if (panel->getNumParents() > 0) {
            if (auto *cupboard = dynamic_cast<Cupboard *>(panel->getParent(0))) {
                if (ExpressionData *data = cupboard->getParamData())
                    info.thickness = data->getExpressionValue("CT", 18.0f);
                else
                    info.thickness = 18;
            }
        }
    }
    // The allowance is added on both ends, after the bands are taken off. A length of 798 with
    // bands of 1 left and right and a prep of 0.5 is cut at 798 - 1 - 1 + 1 = 797.
    const float prep = settings.m_prep;
    info.cutLength = info.length - info.edges[Left] - info.edges[Right] + 2 * prep;
    info.cutWidth = info.width - info.edges[Front] - info.edges[Back] + 2 * prep;
    // Measured from the drawn outline inwards and without the bands, so a negative value lies
    // outside it. The front has no gap and moves out by prep; a back gap of 10 with a prep of 0.5
    // gives 9.5. getOutShapePro adds the band to get the full inset.
    info.sideOffsets[Front] = -prep;
    info.sideOffsets[Back] = back - prep;
    info.sideOffsets[Left] = info.sideOffsets[Right] = side - prep;
    const float product = info.width * info.length;
    info.area = static_cast<float>(double(product) / 1000000.0);
    return info;
}

void PanelCollecter::GetMinMaxPoint(osg::Vec3dArray *points, float &minX, float &maxX, float &minY, float &maxY)
{
    // Without points the four outputs are left untouched, so callers set them to 0 beforehand.
    if (!points || points->empty())
        return;
    minX = maxX = static_cast<float>(points->front().x());
    minY = maxY = static_cast<float>(points->front().y());
    for (const osg::Vec3d &p : *points) {
        minX = std::min(minX, static_cast<float>(p.x()));
        maxX = std::max(maxX, static_cast<float>(p.x()));
        minY = std::min(minY, static_cast<float>(p.y()));
        maxY = std::max(maxY, static_cast<float>(p.y()));
    }
}

bool PanelCollecter::isExternal(const Panel &panel)
{
    return ParamData::stringToInt(panelProperty(panel, "stype")) == 1;
}

bool PanelCollecter::isExternal(const Panel &panel, const GlobalInfo &info)
{
    // An external cupboard takes only its panels with "面板" in the name along with it; the rest are
    // external only by their own "stype". Counting and listing have to use the same form of this
    // test, or the numbers drift from the records.
    return (info.external && panel.getName().find("面板") != std::string::npos) || isExternal(panel);
}

std::vector<HoleInfo> PanelCollecter::getHoleInfoList(Panel *panel) const
{
    // No collecter and no entry for this panel both read as "no holes". The result is a copy, so
    // changing it does not touch the collecter's map.
    if (!m_holdCollecter)
        return {};
    const auto found = m_holdCollecter->getPanelHoldInfoMap().find(panel);
    if (found == m_holdCollecter->getPanelHoldInfoMap().end())
        return {};
    return std::vector<HoleInfo>(found->second.begin(), found->second.end());
}

std::vector<SlotInfo> PanelCollecter::getSoltInfoList(Panel *panel) const
{
    if (!m_slotCollecter)
        return {};
    const auto found = m_slotCollecter->getPanelSlotInfoMap().find(panel);
    if (found == m_slotCollecter->getPanelSlotInfoMap().end())
        return {};
    return std::vector<SlotInfo>(found->second.begin(), found->second.end());
}

namespace {

// Relative to the offset, y measured downwards from it.
osg::Vec3f fromOffset(const osg::Vec3f &p, const osg::Vec3f &offset)
{
    return osg::Vec3f(p.x() - offset.x(), std::fabs(p.y() - offset.y()), p.z() - offset.z());
}

} // namespace

Json::Value PanelCollecter::getHoleInfo(Panel *panel, osg::Vec3f offset) const
{
    Json::Value list(Json::arrayValue);
    osg::BoundingBox box;
    panel->getBoundingBox(box, nullptr);
    // A rectangle is its box; any other outline is checked as it is drawn.
    const Shapeline::ShapeObject *shape = panel->isRectangle() ? nullptr : panel->getOutlineShape();
    const osg::ref_ptr<osg::Vec3dArray> outline = shape ? shape->getPoints() : nullptr;
    for (const HoleInfo &hole : getHoleInfoList(panel)) {
        Json::Value item;
        item["Dir"] = vectorText(hole.dir);
        item["Diameter"] = listPrecision(hole.diameter);
        item["Depth"] = listPrecision(hole.depth);
        item["Pos"] = vectorText(fromOffset(hole.pos, offset));
        // Checked with the hole's own position and not the shifted one, because the box and the
        // outline are in panel coordinates. The same hole therefore carries the same warning in
        // "HoleList" and "HoleList_ex".
        const std::string warning = holeWarning(hole, box, outline.get());
        if (!warning.empty())
            item["Warning"] = warning;
        list.append(item);
    }
    return list;
}

Json::Value PanelCollecter::getSoltInfo(Panel *panel, osg::Vec3f offset) const
{
    Json::Value list(Json::arrayValue);
    for (const SlotInfo &slot : getSoltInfoList(panel)) {
        Json::Value item;
        item["Dir"] = vectorText(slot.dir);
        item["Depth"] = listPrecision(slot.depth);
        item["Width"] = listPrecision(slot.width);
        // Both ends are measured from the same offset. With an offset of (1.5, -0.5, 0) the point
        // (101.5, -50.5, 0) is written as "100 50 0".
        item["sPos"] = vectorText(fromOffset(slot.sPos, offset));
        item["ePos"] = vectorText(fromOffset(slot.ePos, offset));
        list.append(item);
    }
    return list;
}

Json::Value PanelCollecter::getUSoltInfo(Panel *panel, osg::Vec3f offset) const
{
    Json::Value list(Json::arrayValue);
    if (!m_uslotCollecter)
        return list;
    const auto found = m_uslotCollecter->getPanelHoldInfoMap().find(panel);
    if (found == m_uslotCollecter->getPanelHoldInfoMap().end())
        return list;
    // U slots take the negated difference where holes and slots take its size.
    const auto moved = [&](const osg::Vec3f &p) {
        // Below the offset this agrees with fromOffset. A point above it, y 3 against an offset of
        // 1, gives -2 here where a hole would give 2.
        return osg::Vec3f(p.x() - offset.x(), -(p.y() - offset.y()), p.z() - offset.z());
    };
    for (const USlotInfo &u : found->second) {
        Json::Value item;
        item["Dir"] = vectorText(u.dir);
        item["MiddlePos"] = vectorText(moved(u.middlePoint));
        item["HeadPos"] = vectorText(moved(u.headPoint));
        item["DiameterWide"] = listPrecision(u.dimWide);
        item["DepthWide"] = listPrecision(u.depthWide);
        item["DiameterNarrow"] = listPrecision(u.dimNarrow);
        item["DepthNarrow"] = listPrecision(u.depthNarrow);
        list.append(item);
    }
    return list;
}

std::string PanelCollecter::ShapeObjectToString(const Shapeline::ShapeObject *shape, osg::Vec2f shift, bool withData)
{
    DetailedLlistVisitor visitor;
    // Shift and data flag are set before the visit, and the text is taken after makeClose has
    // ended the outline. The const_cast is there because the visitor takes a non-const shape.
    visitor.setShift(shift.x(), shift.y());
    visitor.setWithData(withData);
    visitor.visit(*const_cast<Shapeline::ShapeObject *>(shape));
    visitor.makeClose();
    return visitor.text();
}

std::string PanelCollecter::getShapesInfo(const PanelInfo &, const Shapeline::ShapeObject *shape, osg::Vec3f move)
{
    if (!shape)
        return std::string();
    // The move is applied to a clone, so the panel's own outline stays where it is for the calls
    // that follow.
    osg::ref_ptr<Shapeline::ShapeObject> copy = shape->clone();
    Shapeline::ShapeObjectTransfrom transform(osg::Matrixd::translate(osg::Vec3d(move)));
    transform.visit(*copy);
    return ShapeObjectToString(copy.get(), osg::Vec2f(0, 0), true);
}

// Returns the cut outline as text and hands back its size and the offset the machining is measured
// from. A polyline gets one inset per segment, is drawn inwards by them and is then moved so that
// its corner at the smallest x and largest y becomes the origin.
Json::Value PanelCollecter::getOutShapePro(Panel *panel, const PanelInfo &info, float &length, float &width,
                                           osg::Vec3f &offset)
{
    Shapeline::ShapeObject *outline = panel->getOutlineShape();
    if (auto *circle = dynamic_cast<Shapeline::Circle *>(outline)) {
        // A circle is not inset: its size is the full diameter, and only its position moves.
        length = width = static_cast<float>(2 * circle->getRadius());
        // The outline text moves by the stuff offset; holes and inner shapes are taken
        // relative to the offset, so it is the negated one.
        offset = -info.getStuffOffset();
        return getShapesInfo(info, outline, info.getStuffOffset());
    }
    auto *polyline = dynamic_cast<Shapeline::Polyline *>(outline);
    if (!polyline)
        throw std::logic_error(panel->getName() + ":轮廓异常!");

    // The bounds of the drawn outline serve to recognise a rectangle's sides and as the size when
    // no inset outline results.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    GetMinMaxPoint(polyline->getPoints().get(), minX, maxX, minY, maxY);
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> segments;
    for (const auto &child : polyline->getShapelines())
        if (child && child->isVaild())
            segments.push_back(child->clone());

    // Holds one inset per entry of `segments`, in the same order; the expand loop below pairs them
    // by index. A branch that skips a segment would shift the remaining insets and read past the
    // end.
    std::vector<float> insets;
    const int style = ParamData::stringToInt(panelProperty(*panel, "styleId"));
    if (style == 590 || style == 591) {
        float l = 0;
        float w = 0;
        GetArcPanelSize(panel, l, w);
        // The bent outline is replaced by its unrolled rectangle, drawn from the origin to the
        // right and down. Its lines are therefore back, right, front and left, which is the order
        // of the insets below. Only the bands come off here, no gaps.
        segments = {new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(l, 0, 0)),
                    new Shapeline::Line(osg::Vec3d(l, 0, 0), osg::Vec3d(l, -w, 0)),
                    new Shapeline::Line(osg::Vec3d(l, -w, 0), osg::Vec3d(0, -w, 0)),
                    new Shapeline::Line(osg::Vec3d(0, -w, 0), osg::Vec3d(0, 0, 0))};
        insets = {info.edges[Back], info.edges[Right], info.edges[Front], info.edges[Left]};
    } else if (panel->isRectangle() && segments.size() == 4) {
        // A side is recognised by both its ends lying on one of the bounds, so the segments may
        // come in any order; smallest y is the front, largest y the back. A segment on none of
        // them keeps an inset of 0. The sum matches GetPanelInfo: gap 1, prep 0.5 and band 1 inset
        // by 1.5 a side, and 800 - 3 = 797.
        const auto at = [](double v, float m) { return std::fabs(static_cast<float>(v) - m) <= 0.001f; };
        for (const auto &segment : segments) {
            const osg::ref_ptr<osg::Vec3dArray> points = segment->getPoints();
            float inset = 0;
            if (points && !points->empty()) {
                const osg::Vec3d &a = points->front();
                const osg::Vec3d &b = points->back();
                if (at(a.x(), minX) && at(b.x(), minX))
                    inset = info.sideOffsets[Left] + info.edges[Left];
                else if (at(a.y(), minY) && at(b.y(), minY))
                    inset = info.sideOffsets[Front] + info.edges[Front];
                else if (at(a.x(), maxX) && at(b.x(), maxX))
                    inset = info.sideOffsets[Right] + info.edges[Right];
                else if (at(a.y(), maxY) && at(b.y(), maxY))
                    inset = info.sideOffsets[Back] + info.edges[Back];
            }
            insets.push_back(inset);
        }
    } else if (!panelProperty(*panel, "Edges").empty()) {
        // Here the segments carry their own band as their thickness; gaps and prep are left out.
        for (const auto &segment : segments)
            insets.push_back(static_cast<float>(segment->getThickness()));
    } else {
        // For other outlines a straight segment along the smallest y is the front and takes the
        // front band; the rest, arcs included, take the back band.
        for (const auto &segment : segments) {
            const osg::ref_ptr<osg::Vec3dArray> points = segment->getPoints();
            const bool front = segment->getShapeType() == +Shapeline::ShapeType::lineType && points
                               && !points->empty() && points->front().y() == double(minY)
                               && points->back().y() == double(minY);
            insets.push_back(front ? info.thickEdge : info.thinEdge);
        }
    }

    Shapeline::ShapeObjectExpand expand;
    std::size_t i = 0;
    // The inset is negated so that the sides move inwards.
    for (const auto &segment : segments)
        expand.addShapeObject(segment.get(), -insets[i++]);
    osg::ref_ptr<Shapeline::Polyline> inset = expand.expandPolyline();
    osg::ref_ptr<osg::Vec3dArray> insetPoints = inset ? inset->getPoints() : nullptr;
    // When nothing usable is left after the inset, the drawn outline is listed with its own size.
    // This shows only as a message at INFO level; the caller gets an ordinary result.
    if (!inset || !insetPoints || insetPoints->empty() || inset->getShapelines().empty()) {
        if (osg::isNotifyEnabled(osg::INFO))
            osg::notify(osg::INFO) << "内缩数据为空" << std::endl;
        length = maxX - minX;
        width = maxY - minY;
        offset = osg::Vec3f(minX, maxY, 0);
        return getShapesInfo(info, polyline, osg::Vec3f(-minX, -maxY, 0));
    }
    GetMinMaxPoint(insetPoints.get(), minX, maxX, minY, maxY);
    length = maxX - minX;
    width = maxY - minY;
    // The corner in panel coordinates that the text takes as its origin. For an outline from x 0
    // to 800 and y -500 to 0, inset by 1.5 on the left and 0.5 at the back, it is (1.5, -0.5, 0).
    offset = osg::Vec3f(minX, maxY, 0);
    return getShapesInfo(info, inset.get(), osg::Vec3f(-minX, -maxY, 0));
}

Json::Value PanelCollecter::unbuiltPanelInfo(Panel *panel)
{
    static const GlobalInfo outside;
    const GlobalInfo &context = m_info ? *m_info : outside;
    Json::Value record(Json::objectValue);
    record["CstName"] = context.cupboardName;
    record["PanelName"] = listedName(context.cupboardName, *panel);
    record["Error"] = panel->buildProblem();
    // These keys are written as null so that a reader finds them in this row too. The outline
    // texts stay strings, and the texture and edge band keys are absent.
    for (const char *key : {"Thick", "Length", "Width", "Length_Stuff", "Width_Stuff", "HoleList", "SlotList",
                            "USlotList", "HoleList_ex", "SlotList_ex", "USlotList_ex", "InnerHolds", "InnerShapes"})
        record[key] = Json::Value();
    record["OutShape"] = std::string();
    record["OutShape_ex"] = std::string();
    return record;
}

Json::Value PanelCollecter::collectPanelInfo(Panel *panel)
{
    static const GlobalInfo outside;
    const GlobalInfo &context = m_info ? *m_info : outside;
    const PanelInfo info = GetPanelInfo(context.cupboardName, context.baseMaterial, m_splitSet, panel);
    Json::Value record(Json::objectValue);
    record["CstName"] = context.cupboardName;
    record["PanelName"] = info.panelName;
    record["Texture"] = info.baseMaterial + "-" + info.textureName;
    record["TextureDir"] = info.textureDir;
    record["Thick"] = listPrecision(info.thickness);
    record["Edge_Thick"] = listPrecision(info.thickEdge);
    record["Edge_Thin"] = listPrecision(info.thinEdge);

    Shapeline::ShapeObject *outline = panel->getOutlineShape();
    if (!outline)
        throw std::logic_error(panel->getName() + ":轮廓异常!");
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    GetMinMaxPoint(outline->getPoints().get(), minX, maxX, minY, maxY);
    // The size of the outline as drawn, before gaps and bands; "Length_Stuff" and "Width_Stuff"
    // below give the cut size.
    record["Length"] = listPrecision(maxX - minX);
    record["Width"] = listPrecision(maxY - minY);

    float length = 0;
    float width = 0;
    osg::Vec3f offset;
    // Has to come before the lists: it fills length, width and offset, and the offset places the
    // holes, slots and inner shapes.
    record["OutShape"] = getOutShapePro(panel, info, length, width, offset);
    record["Length_Stuff"] = listPrecision(length);
    record["Width_Stuff"] = listPrecision(width);
    // Gaps and bands that leave nothing of the panel, a size that is no number or a board
    // that is no positive thickness give no cut: the panel is listed with its error and
    // without a size to cut.
    const bool cuttable = std::isfinite(info.cutLength) && std::isfinite(info.cutWidth) && info.cutLength > 0
                          && info.cutWidth > 0 && std::isfinite(length) && std::isfinite(width) && length > 0
                          && width > 0;
    const bool thick = std::isfinite(info.thickness) && info.thickness > 0;
    // A bad thickness is reported ahead of a bad size when both apply. Only the cut outline and
    // the cut size are emptied; the machining lists, the bands and the drawn outline are still
    // written.
    if (!cuttable || !thick) {
        record["Error"] = !thick ? "无法裁切：板厚 " + numberText(listPrecision(info.thickness))
                                 : "无法裁切：裁切尺寸 " + numberText(listPrecision(info.cutLength)) + " × "
                                       + numberText(listPrecision(info.cutWidth));
        record["OutShape"] = std::string();
        record["Length_Stuff"] = Json::Value();
        record["Width_Stuff"] = Json::Value();
    }
    record["HoleList"] = listOrNull(getHoleInfo(panel, offset));
    record["SlotList"] = listOrNull(getSoltInfo(panel, offset));
    record["USlotList"] = listOrNull(getUSoltInfo(panel, offset));

    // With a zero offset the values are in the panel's own coordinates, but y of holes and slots
    // still loses its sign: -50 reads 50.
    record["OutShape_ex"] = getShapesInfo(info, outline, osg::Vec3f());
    record["HoleList_ex"] = listOrNull(getHoleInfo(panel, osg::Vec3f()));
    record["SlotList_ex"] = listOrNull(getSoltInfo(panel, osg::Vec3f()));
    record["USlotList_ex"] = listOrNull(getUSoltInfo(panel, osg::Vec3f()));

    Json::Value edges(Json::arrayValue);
    for (float e : info.edges)
        edges.append(listPrecision(e));
    record["Edge"] = edges;

    Json::Value holds(Json::arrayValue);
    // -offset is the same move getOutShapePro gave the outline, for circles as well as polylines,
    // so the inner shapes keep their place within "OutShape".
    for (const auto &shape : panel->getInnerHold())
        holds.append(getShapesInfo(info, shape.get(), -offset));
    record["InnerHolds"] = listOrNull(holds);
    Json::Value shapes(Json::arrayValue);
    for (const auto &shape : panel->getInnerShape())
        shapes.append(getShapesInfo(info, shape.get(), -offset));
    record["InnerShapes"] = listOrNull(shapes);
    return record;
}

} // namespace braskod
