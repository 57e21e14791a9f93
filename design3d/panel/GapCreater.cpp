/*
 * Turns a notch given by unit, location, axis and sizes into a box in the unit's coordinates and
 * cuts it out of the registered panels. setGap must come first: it works out the box and picks the
 * IGapCreater, without which the other operations throw std::logic_error. run takes the creator's
 * cutting volumes in turn, finds where each one meets a panel, and removes, shortens, splits or
 * reshapes that panel. The closing panels come from the creator alone and do not join the set that
 * run cuts.
 */
#include "panel/GapCreater.h"

#include "model/BaseUnit.h"
#include "panel/GapCreaterKinds.h"
#include "panel/Panel.h"
#include "panel/ExtendPanel.h"
#include "panel/PolytopeCutIntersector.h"
#include "panel/QuickShape.h"
#include "view/IntersectBox.h"

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osgUtil/IntersectionVisitor>

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace braskod {

namespace {

const char *const kNoGapHere = "该位置不能进行开缺";
const char *const kWrongGapPosition = "缺口位置错误";

// Starts inside out, so expandBy replaces both corners with the first point it gets, and a box
// that gets none still fails anyMaxBelowMin.
GapCreater::BoundingBox invalidBox()
{
    return GapCreater::BoundingBox(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
}

bool anyMaxBelowMin(const GapCreater::BoundingBox &box)
{
    return box.xMax() < box.xMin() || box.yMax() < box.yMin() || box.zMax() < box.zMin();
}

} // namespace

GapCreater::GapCreater() = default;

GapCreater::~GapCreater()
{
    delete m_creater;
}

void GapCreater::setGap(BaseUnit *unit, float size, GapLocation location, GapLocationDir direction,
                        float width, float height, float offset)
{
    m_unit = unit;
    m_size = size;
    m_location = location;
    m_direction = direction;
    m_width = width;
    m_height = height;
    m_offset = offset;
    m_unitBox = invalidBox();
    if (m_unit)
        m_unit->getBoundingBox(m_unitBox, nullptr);

    m_gapBox = getLocateGapBox();
    if (anyMaxBelowMin(m_gapBox))
        throw std::logic_error(kWrongGapPosition);
    const std::array<bool, 6> mask = getPanelCreateMask(m_gapBox);

    // A pair without a creator leaves m_creater null, so a later run throws as well instead of
    // working with the previous notch.
    delete m_creater;
    m_creater = createGapCreater(direction, location);
    if (!m_creater)
        throw std::logic_error(kNoGapHere);
    m_creater->setSize(m_size);
    m_creater->setBox(m_gapBox);
    m_creater->setMask(mask);
}

IGapCreater &GapCreater::requireCreater() const
{
    if (!m_creater)
        throw std::logic_error(kNoGapHere);
    return *m_creater;
}

std::set<osg::ref_ptr<Panel>> GapCreater::createGapPanel(const Panel *templatePanel)
{
    return requireCreater().createGapPanel(templatePanel);
}

std::set<osg::ref_ptr<ParamData>> GapCreater::createGapPanelData(const ParamData *templateData)
{
    return requireCreater().createGapPanelData(templateData);
}

// Narrows the unit's box on two axes and keeps its full length along the notch's own axis. For a
// unit of x 0 to 600 and y -500 to 0, direction Z, location RU, width 100 and height 80 give x 500
// to 600 and y -80 to 0. m_offset counts only for U and D, from the low side: 200 gives x 200 to
// 300.
GapCreater::BoundingBox GapCreater::getLocateGapBox()
{
    BoundingBox box;
    if (!m_unit || !m_unit->getBoundingBox(box, nullptr))
        return invalidBox();
    if (m_direction != X && m_direction != Z)
        return box;

    // The across axis: x when the notch runs along z, z when it runs along x.
    const int across = m_direction == Z ? 0 : 2;
    const float low = box._min[across];
    const float high = box._max[across];
    switch (m_location) {
    case L:
    case LU:
    case LD:
        box._max[across] = low + m_width;
        break;
    case R:
    case RU:
    case RD:
        box._min[across] = high - m_width;
        break;
    case U:
    case D:
        box._min[across] = low + m_offset;
        box._max[across] = low + m_offset + m_width;
        break;
    }
    switch (m_location) {
    case U:
    case LU:
    case RU:
        box.yMin() = box.yMax() - m_height;
        break;
    case D:
    case LD:
    case RD:
        box.yMax() = box.yMin() + m_height;
        break;
    default:
        break;
    }
    return box;
}

// The entries follow the order of GapSide. One is true only when that face lies strictly inside
// the unit: with the notch at x 500 to 600 in a unit of 0 to 600, xMin gives true and xMax, flush
// with the unit, false.
std::array<bool, 6> GapCreater::getPanelCreateMask(const BoundingBox &gapBox)
{
    const BoundingBox &u = m_unitBox;
    auto inside = [](float v, float low, float high) { return low < v && v < high; };
    return {inside(gapBox.zMax(), u.zMin(), u.zMax()), inside(gapBox.zMin(), u.zMin(), u.zMax()),
            inside(gapBox.xMin(), u.xMin(), u.xMax()), inside(gapBox.xMax(), u.xMin(), u.xMax()),
            inside(gapBox.yMin(), u.yMin(), u.yMax()), inside(gapBox.yMax(), u.yMin(), u.yMax())};
}

bool GapCreater::isExtendLocation(unsigned location)
{
    return ((location & 1u) && (location & 2u)) || ((location & 4u) && (location & 8u));
}

// Finds the part of the panel inside the cutting volume, in panel coordinates. gapBox must come in
// inside out: without bounds or hits it stays so, which run reads as no contact.
void GapCreater::getIntersectionGapBox(Panel *panel, const osg::Polytope &polytope, BoundingBox &gapBox,
                                       BoundingBox &panelBox)
{
    // Panel coordinates to the unit's.
    osg::Matrix toUnit = panel->getWorldMatrices(m_unit).at(0);
    // The matrix collected up to m_unit includes the unit's own transform; this takes it off
    // again, since the polytope is given in the unit's coordinates.
    if (m_unit)
        m_unit->computeWorldToLocalMatrix(toUnit, nullptr);

    if (!panel->getBoundingBox(panelBox, nullptr))
        return;

    osg::ref_ptr<osgUtil::PolytopeCutIntersector> intersector = new osgUtil::PolytopeCutIntersector(polytope);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    // The visitor clones the intersector under the transform, so it cuts in panel coordinates.
    osg::ref_ptr<osg::MatrixTransform> frame = new osg::MatrixTransform(toUnit);
    osg::ref_ptr<osg::Geode> target = osgUtilEx::CreateIntersectBox(panelBox);
    frame->addChild(target.get());
    frame->accept(visitor);

    for (const auto &hit : intersector->getIntersections()) {
        for (const osg::Vec3d &point : hit.intersectionPoints)
            gapBox.expandBy(osg::Vec3f(point));
    }
}

// Moves a notch edge onto the panel edge when the strip left between them would be narrower than
// the size plus 1. With size 18 and a panel of x 0 to 600, an xMax of 585 becomes 600, while 581
// stays. Edges beyond the panel are pulled back the same way; z is not touched.
void GapCreater::fixGapBoxSize(const BoundingBox &panelBox, BoundingBox &gapBox)
{
    const float m = m_size + 1.0f;
    if (gapBox.xMax() + m > panelBox.xMax())
        gapBox.xMax() = panelBox.xMax();
    if (gapBox.yMax() + m > panelBox.yMax())
        gapBox.yMax() = panelBox.yMax();
    if (panelBox.xMin() > gapBox.xMin() - m)
        gapBox.xMin() = panelBox.xMin();
    if (panelBox.yMin() > gapBox.yMin() - m)
        gapBox.yMin() = panelBox.yMin();
}

void GapCreater::run()
{
    IGapCreater &creater = requireCreater();
    const std::vector<osg::Polytope> polytopes = creater.getCutPolytopes();
    // Panels detached from the scene may lose their last owner there; they stay alive until
    // the run is over so that the host's callback may still look at them.
    std::vector<osg::ref_ptr<Panel>> detached;

    for (const osg::Polytope &polytope : polytopes) {
        std::set<Panel *> created;
        // Works on a copy, since swallowed panels are erased from m_panels inside the loop.
        const std::vector<Panel *> current(m_panels.begin(), m_panels.end());
        for (Panel *panel : current) {
            BoundingBox gapBox = invalidBox();
            BoundingBox panelBox = invalidBox();
            getIntersectionGapBox(panel, polytope, gapBox, panelBox);
            if (anyMaxBelowMin(gapBox))
                continue;
            const osg::Vec3f extent = gapBox._max - gapBox._min;
            // Has to precede fixGapBoxSize, which could widen a mere touch into a real strip.
            if (std::fabs(extent.x()) <= 0.01f || std::fabs(extent.y()) <= 0.01f
                || std::fabs(extent.z()) <= 0.01f)
                continue;
            fixGapBoxSize(panelBox, gapBox);

            const unsigned location = Shapeline::GetLocation(panelBox, gapBox);
            if (location == 15 && Shapeline::GetLocation(gapBox, panelBox) == 15) {
                if (m_onRemovePanel)
                    m_onRemovePanel(panel);
                detached.emplace_back(panel);
                m_panels.erase(panel);
                while (panel->getNumParents() > 0)
                    panel->getParent(0)->removeChild(panel);
            } else if (isExtendLocation(location)) {
                extendPanelByLocatitonBox(gapBox, location, panel, created);
            } else {
                const float a = gapBox.xMax() - gapBox.xMin();
                const float b = gapBox.yMax() - gapBox.yMin();
                float c = 0.0f;
                // c is where the notch starts along its edge: from the left for top or bottom,
                // from the top down for left or right. On a panel of x 0 to 800, a top notch at x
                // 300 to 400 and y -80 to 0 gives a 100, b 80 and c 300. A notch that reaches no
                // edge is refused.
                if (location & (Shapeline::Top | Shapeline::Bottom))
                    c = gapBox.xMin() - panelBox.xMin();
                else if (location & (Shapeline::Left | Shapeline::Right))
                    c = panelBox.yMax() - gapBox.yMax();
                else
                    throw std::logic_error(kWrongGapPosition);
                if (m_onModifyPanel)
                    m_onModifyPanel(panel);
                Shapeline::QuickShapeCreater shapes;
                shapes.setLocationShapeMap(Shapeline::ShapeLocation(location),
                                           new Shapeline::Right_angleQuickShape(a, b, c));
                shapes.install(panel);
                panel->rebuild();
            }
        }
        // Split-off parts join only now, so this volume does not visit them, but the next one cuts
        // them too.
        m_panels.insert(created.begin(), created.end());
    }
}

// Handles a notch that crosses the panel between opposite edges. If it also reaches a third edge,
// the panel is only shortened there; otherwise a clone keeps one remainder and the panel the
// other. Lengths are gathered first and applied at the end, so the clone is taken from the
// untrimmed panel.
void GapCreater::extendPanelByLocatitonBox(BoundingBox &gapBox, unsigned location, Panel *panel,
                                           std::set<Panel *> &created)
{
    struct Extension
    {
        Panel *panel;
        osg::Vec3f direction;
        float length;
    };
    const osg::Vec3f plusX(1, 0, 0);
    const osg::Vec3f plusY(0, 1, 0);

    // A copy in the panel's first parent that takes over one part of a split panel.
    auto split = [&]() -> Panel * {
        osg::ref_ptr<Panel> clone = static_cast<Panel *>(panel->clone(osg::CopyOp::DEEP_COPY_NODES));
        panel->getParent(0)->addChild(clone.get());
        clone->rebuild();
        created.insert(clone.get());
        if (m_onAddGapPanel)
            m_onAddGapPanel(clone.get());
        return clone.get();
    };

    std::vector<Extension> extensions;
    if ((location & Shapeline::Left) && (location & Shapeline::Right)) {
        const float depth = gapBox.yMax() - gapBox.yMin();
        if (location & Shapeline::Top) {
            extensions.push_back({panel, plusY, -depth});
        } else if (location & Shapeline::Bottom) {
            extensions.push_back({panel, -plusY, -depth});
        } else {
            if (panel->getNumParents() == 0)
                return;
            // With a depth of 600 and the notch at y -400 to -300, the clone loses 300 at the
            // bottom and keeps -300 to 0; the panel loses 400 at the top and keeps -600 to -400.
            Panel *clone = split();
            extensions.push_back({clone, -plusY, -(clone->getXoyD() + gapBox.yMax())});
            extensions.push_back({panel, plusY, gapBox.yMin()});
        }
    } else {
        const float width = gapBox.xMax() - gapBox.xMin();
        if (location & Shapeline::Left) {
            extensions.push_back({panel, -plusX, -width});
        } else if (location & Shapeline::Right) {
            extensions.push_back({panel, plusX, -width});
        } else {
            if (panel->getNumParents() == 0)
                return;
            Panel *clone = split();
            extensions.push_back({panel, plusX, -(panel->getXoyW() - gapBox.xMin())});
            extensions.push_back({clone, -plusX, -gapBox.xMax()});
        }
    }

    // Added to a negative length, the slot depth leaves each part that much longer, so it reaches
    // into the notch: -300 with a slot of 5 becomes -295.
    const float slot = panel->get_slotDepthVal(0);
    for (const Extension &e : extensions) {
        if (m_onModifyPanel)
            m_onModifyPanel(e.panel);
        ExtendPanel(e.panel, e.direction, double(e.length + slot));
    }
}

} // namespace braskod
