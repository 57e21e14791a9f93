/*
 * Builds dimension units between a node and the siblings it faces. createInGroup() measures the
 * siblings, then takes each facing pair through a chain of checks: direction enabled, gap long
 * enough, not shown yet, and room for the line among the siblings' boxes. What passes becomes a
 * unit whose text is shifted away from other texts. createInGroupForChildren() repeats this for
 * each child while keeping the measured boxes, so nodes must not move during that walk.
 */
#include "view/DimensionCreator.h"

#include "model/BaseUnit.h"
#include "panel/PanelBoundingBoxVisitor.h"
#include "view/DimensionObserver.h"
#include "view/EditDimension.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace dimension {

const char *const DimensionCreator::g_dimensionGroupName = "DimensionGroup";

namespace {

osg::Vec3f extents(const osg::BoundingBox &box)
{
    return box._max - box._min;
}

osg::BoundingBox moved(const osg::BoundingBox &box, const osg::Vec3f &by)
{
    return osg::BoundingBox(box._min + by, box._max + by);
}

// Touching counts as meeting.
bool meets(const osg::BoundingBox &a, const osg::BoundingBox &b)
{
    // The boxes share a stretch of an axis when the larger start is not beyond the smaller end:
    // [0, 18] and [18, 600] meet at 18. One axis without a shared stretch is enough to keep them
    // apart.
    for (int i = 0; i < 3; ++i) {
        if (std::max(a._min[i], b._min[i]) > std::min(a._max[i], b._max[i]))
            return false;
    }
    return true;
}

} // namespace

template <typename Test>
bool DimensionCreator::anyUnit(Test test) const
{
    // While holding, m_units is not consulted, so a unit made during the call must be added to
    // m_held as well.
    if (m_holding) {
        for (const osg::ref_ptr<DimensionUnit> &unit : m_held) {
            if (test(*unit))
                return true;
        }
        return false;
    }
    for (const osg::observer_ptr<DimensionUnit> &known : m_units) {
        osg::ref_ptr<DimensionUnit> unit;
        if (known.lock(unit) && test(*unit))
            return true;
    }
    return false;
}

osg::Group *DimensionCreator::createInGroup(osg::Node *node)
{
    removeInGroup(node);
    if (!node || node->getNumParents() == 0)
        return nullptr;
    // Only the first parent counts; a node shared between groups is not dimensioned in the others.
    osg::ref_ptr<osg::Group> parent = node->getParent(0);
    osg::Group *group = getOrCreateDimensionGroup(*parent);

    // If tryInstall() declines, the unique_ptr deletes the observer.
    std::unique_ptr<DimensionObserver> observer(new DimensionObserver(group));
    if (DimensionObserver::tryInstall(node, observer.get()))
        observer.release(); // now listed on the node, which frees it

    // Outside a walk over children the boxes are measured on every call, so moves since the last
    // one are seen.
    if (!m_boxesKept || m_parent != parent.get())
        createNodeBBMap(parent.get());
    m_parent = parent.get();
    // A creator that knows no units yet takes over those already in the group, so
    // isSameDimension() also sees units made by another creator.
    if (m_units.empty())
        collectDimensionUnit(group);
    if (!m_holding)
        removeInvaildUnit(); // a held unit cannot expire
    // Held for the call (for the whole of createInGroupForChildren): the checks below look
    // at every known unit per candidate, and a lock per look costs more than the look.
    const bool outermost = !m_holding;
    // In a walk over children, the first call still releases its units at the end, since
    // m_boxesKept is set only after it; the second takes them again and they stay held until the
    // walk is over.
    if (outermost) {
        m_held.clear();
        m_held.reserve(m_units.size());
        for (const osg::observer_ptr<DimensionUnit> &known : m_units) {
            osg::ref_ptr<DimensionUnit> unit;
            if (known.lock(unit))
                m_held.push_back(unit);
        }
        m_holding = true;
    }
    // Releases the units on each way out of the function, exceptions included.
    struct Release {
        DimensionCreator *self;
        bool on;
        ~Release()
        {
            if (on) {
                self->m_holding = false;
                self->m_held.clear();
            }
        }
    } release{this, outermost && !m_boxesKept};

    const auto own = m_nodeBoxes.find(node);
    const osg::BoundingBox nodeBox = own != m_nodeBoxes.end() ? own->second : osg::BoundingBox();
    for (unsigned i = 0; i < parent->getNumChildren(); ++i) {
        osg::Node *sibling = parent->getChild(i);
        if (sibling == node)
            continue;
        const auto found = m_nodeBoxes.find(sibling);
        if (found == m_nodeBoxes.end())
            continue; // not a unit: an empty box, which never faces anything
        osg::Vec3f dir;
        osg::BoundingBox overlap;
        if (!DimensionUnit::CheckBoxOverLap(nodeBox, found->second, dir, overlap))
            continue;
        if (!isEnableDiretion(dir))
            continue;
        // The length of the gap along dir: with dir (0, -1, 0) and extents (500, 300, 20) it is
        // 300. A gap exactly as long as the minimum is kept.
        if (m_minValue > osg::componentMultiply(dir, extents(overlap)).length())
            continue;
        if (isSameDimension(dir, overlap))
            continue;

        osg::BoundingBox chosen;
        bool free = false;
        // The candidates come in order of preference and the first free one is taken; if none is
        // free, the gap gets no unit.
        for (const osg::BoundingBox &candidate : createCheckBoxs(overlap, dir)) {
            if (!isIntersectWithUnit(candidate)) {
                chosen = candidate;
                free = true;
                break;
            }
        }
        if (!free)
            continue;

        osg::ref_ptr<DimensionUnit> unit = createDimensionUnit();
        unit->setTwoNode(node, sibling);
        unit->setCheckBox(chosen);
        unit->rebuild();

        // When every shift collides with another text, the last one tried stays set.
        for (const osg::Vec3f &shift : createShowOffsets(chosen, dir)) {
            osgText::TextBase *text = unit->getTextNode();
            if (!text)
                break;
            unit->setShowOffset(shift);
            const osg::BoundingBox textBox = text->getBoundingBox();
            const bool apart = !anyUnit([&textBox](const DimensionUnit &other) {
                return other.getTextNode() && meets(textBox, other.getTextNode()->getBoundingBox());
            });
            if (apart)
                break;
        }

        // The unit is registered only now: had it been known earlier, the text check above would
        // have compared its text with itself.
        group->addChild(unit.get());
        m_units.insert(unit.get());
        if (m_holding)
            m_held.push_back(unit);
        // Stored in both directions, so isSameTwoNode() gives the same answer whichever node comes
        // first.
        m_nodePairs[node].insert(sibling);
        m_nodePairs[sibling].insert(node);
    }
    return group;
}

void DimensionCreator::createInGroupForChildren(osg::Group &parent)
{
    // The dimension group is added to the parent on the way: walk the children as they were.
    std::vector<osg::ref_ptr<osg::Node>> children;
    children.reserve(parent.getNumChildren());
    for (unsigned i = 0; i < parent.getNumChildren(); ++i)
        children.emplace_back(parent.getChild(i));
    // The first child must measure the siblings anew, whatever an earlier call left behind; the
    // flag is set after it.
    m_boxesKept = false;
    for (const osg::ref_ptr<osg::Node> &child : children) {
        createInGroup(child.get());
        m_boxesKept = true;
    }
    m_boxesKept = false;
    m_holding = false;
    m_held.clear();
}

bool DimensionCreator::removeInGroup(osg::Node *node)
{
    if (!node || node->getNumParents() == 0)
        return false;
    try {
        DimensionObserver::Uninstall(node);
    } catch (...) {
        // Withdrawing is best effort; the node is gone from the caller's view either way.
    }
    // True means that the node had a parent, not that anything was withdrawn.
    return true;
}

osg::Group *DimensionCreator::getDimensionGroup(osg::Group &group)
{
    // The first child with the name decides, and the result is null if that child is not a group;
    // getOrCreateDimensionGroup() passes over such a child instead.
    for (unsigned i = 0; i < group.getNumChildren(); ++i) {
        osg::Node *child = group.getChild(i);
        if (child->getName() == g_dimensionGroupName)
            return child->asGroup();
    }
    return nullptr;
}

osg::Group *DimensionCreator::getOrCreateDimensionGroup(osg::Group &group)
{
    for (unsigned i = 0; i < group.getNumChildren(); ++i) {
        osg::Node *child = group.getChild(i);
        if (child->getName() == g_dimensionGroupName && child->asGroup())
            return child->asGroup();
    }
    osg::ref_ptr<osg::Group> created = new osg::Group;
    created->setName(g_dimensionGroupName);
    group.addChild(created.get());
    return created.get();
}

// The node's address is only compared, never dereferenced. The returned references keep the units
// alive, so a caller may take them out of the group while going through the list.
std::vector<osg::ref_ptr<DimensionUnit>> DimensionCreator::GetDimensionUnitByNode(osg::Group *group, void *node)
{
    std::vector<osg::ref_ptr<DimensionUnit>> units;
    if (!group)
        return units;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        auto *unit = dynamic_cast<DimensionUnit *>(group->getChild(i));
        if (unit && (unit->getNode1() == node || unit->getNode2() == node))
            units.emplace_back(unit);
    }
    return units;
}

osg::ref_ptr<DimensionUnit> DimensionCreator::createDimensionUnit() const
{
    // Type 0 is the editable kind; it also selects the order of positions in createCheckBoxs().
    if (m_dimensionType == 0)
        return new UnitEditDimension;
    return new DimensionUnit;
}

// A box around the centre of the overlap, as long as the gap along dir and m_checkSize wide across
// it. Size 50 and extents (500, 300, 20) give (50, 300, 50) for both (0, 1, 0) and (0, -1, 0). The
// formula expects dir to be a unit vector along an axis.
osg::BoundingBox DimensionCreator::createCheckBox(const osg::BoundingBox &box, const osg::Vec3f &dir) const
{
    const float s = float(m_checkSize);
    const osg::Vec3f e = extents(box);
    const bool positive = dir.x() + dir.y() + dir.z() > 0;
    osg::Vec3f lengths;
    for (int i = 0; i < 3; ++i)
        lengths[i] = positive ? (1 - dir[i]) * s + e[i] * dir[i] : (dir[i] + 1) * s - e[i] * dir[i];
    const osg::Vec3f c = box.center();
    return osg::BoundingBox(c - lengths * 0.5f, c + lengths * 0.5f);
}

std::vector<osg::BoundingBox> DimensionCreator::createCheckBoxs(const osg::BoundingBox &box,
                                                                const osg::Vec3f &dir) const
{
    const osg::BoundingBox b = createCheckBox(box, dir);
    // Factors of a sixth of the overlap's extent across the line. For an extent of 600, type 0
    // tries 0, 100, -100, 200 and -200, starting in the middle; other types try -250, -170, 170,
    // 250 and the middle last.
    static const float editFactors[] = {0, 1, -1, 2, -2};
    static const float otherFactors[] = {-2.5f, -1.7f, 1.7f, 2.5f, 0};
    const float *factors = m_dimensionType == 0 ? editFactors : otherFactors;
    const osg::Vec3f m = DimensionUnit::CreateMoveDir(dir);
    // Without a direction to move in, the centred box is the only candidate.
    if (m.length2() <= 1e-6f)
        return {b};
    const float step = osg::componentMultiply(m, extents(box)).length() / 6;
    std::vector<osg::BoundingBox> boxes;
    boxes.reserve(5);
    for (int i = 0; i < 5; ++i)
        boxes.push_back(moved(b, m * (factors[i] * step)));
    return boxes;
}

std::vector<osg::Vec3f> DimensionCreator::createShowOffsets(const osg::BoundingBox &box, const osg::Vec3f &dir) const
{
    // Across the line, where setShowOffset lets a text move; along the line it would not.
    const osg::Vec3f m = DimensionUnit::CreateMoveDir(dir);
    // createInGroup() passes the chosen check box, so the step follows m_checkSize: a width of 50
    // gives about 8.3 per step.
    const float step = osg::componentMultiply(m, extents(box)).length() / 6;
    std::vector<osg::Vec3f> shifts;
    shifts.reserve(5);
    for (float f : {0.0f, 1.0f, -1.0f, 2.0f, -2.0f})
        shifts.push_back(m * (f * step));
    return shifts;
}

// Tests against the measured boxes of the siblings, not against dimension units.
bool DimensionCreator::isIntersectWithUnit(const osg::BoundingBox &box) const
{
    // A check box spans the whole gap and so touches the panels at both ends; as touching counts
    // as meeting, it would never be free without this margin. A box thinner than 1 on some axis
    // turns inside out and then meets nothing.
    const osg::Vec3f shrink(0.5f, 0.5f, 0.5f);
    const osg::BoundingBox inner(box._min + shrink, box._max - shrink);
    for (const osg::BoundingBox &unitBox : m_wideBoxes) {
        if (meets(inner, unitBox))
            return true;
    }
    // A narrow box that meets starts at most its reach before the look's start.
    const int a = m_sweepAxis;
    // With a reach of 20 and a look starting at 100, the search begins at 80: a box starting
    // before that ends before 100.
    const float from = inner._min[a] - m_narrowReach;
    auto it = std::lower_bound(m_narrowBoxes.begin(), m_narrowBoxes.end(), from,
                               [a](const osg::BoundingBox &b, float value) { return b._min[a] < value; });
    // The boxes are sorted by start, so the first one starting beyond the look's end finishes the
    // search.
    for (; it != m_narrowBoxes.end() && it->_min[a] <= inner._max[a]; ++it) {
        if (meets(inner, *it))
            return true;
    }
    return false;
}

// Two dimensions are the same when length, position along dir and axis agree. The position across
// dir is left out, so equal gaps between the same two planes are shown once, even for different
// nodes.
bool DimensionCreator::isSameDimension(const osg::Vec3f &dir, const osg::BoundingBox &box) const
{
    const float length = osg::componentMultiply(dir, extents(box)).length();
    const osg::Vec3f c = osg::componentMultiply(dir, box.center());
    return anyUnit([&](const DimensionUnit &unit) {
        if (std::abs(unit.getValue() - length) > 0.001f)
            return false;
        const osg::Vec3f uc = osg::componentMultiply(dir, unit.getOverlapeBox().center());
        if (std::abs(uc.x() - c.x()) > 1e-6f || std::abs(uc.y() - c.y()) > 1e-6f || std::abs(uc.z() - c.z()) > 1e-6f)
            return false;
        // The absolute value lets opposite directions count as the same.
        return std::abs(std::abs(unit.getDir() * dir) - 1) <= 1e-6f;
    });
}

bool DimensionCreator::isSameTwoNode(osg::Node *a, osg::Node *b) const
{
    const auto found = m_nodePairs.find(a);
    return found != m_nodePairs.end() && found->second.count(b) > 0;
}

bool DimensionCreator::isEnableDiretion(const osg::Vec3f &dir) const
{
    // An empty list enables every direction.
    if (m_enableDirs.empty())
        return true;
    osg::Vec3f d = dir;
    if (d.length() > 0)
        d.normalize();
    for (const osg::Vec3f &enabled : m_enableDirs) {
        // The sign does not matter and only perpendicular directions fail: (1, 0, 0) lets (-1, 0,
        // 0) through but not (0, 1, 0).
        if (std::abs(enabled * d) > 1e-6f)
            return true;
    }
    return false;
}

void DimensionCreator::removeInvaildUnit()
{
    // m_units does not own its units, so those deleted with their group leave expired entries
    // behind.
    for (auto it = m_units.begin(); it != m_units.end();) {
        if (!it->valid())
            it = m_units.erase(it);
        else
            ++it;
    }
}

void DimensionCreator::createNodeBBMap(osg::Group *group)
{
    m_nodeBoxes.clear();
    m_narrowBoxes.clear();
    m_wideBoxes.clear();
    m_narrowReach = 0;
    if (!group)
        return;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        osg::Node *child = group->getChild(i);
        // This also leaves out the dimension group, a plain osg::Group, so drawn dimensions do not
        // block new ones.
        if (!dynamic_cast<BaseUnit *>(child))
            continue;
        PanelBoundingBoxVisitor visitor;
        child->accept(visitor);
        m_nodeBoxes[child] = visitor.getBoundingBox();
    }
    sortBoxes();
}

// Splits the measured boxes into a sorted list for the sweep and a short list that is looked at in
// full. It must run after each change of m_nodeBoxes, as isIntersectWithUnit() reads only these
// lists.
void DimensionCreator::sortBoxes()
{
    std::vector<osg::BoundingBox> boxes;
    boxes.reserve(m_nodeBoxes.size());
    for (const auto &entry : m_nodeBoxes) {
        // A box with a NaN or an infinity would not sort: looked at always, as before.
        const osg::BoundingBox &b = entry.second;
        // An empty box lands in the second list too, because the squares of its huge corners
        // overflow to infinity; it meets nothing there.
        if (std::isfinite(b._min.length2()) && std::isfinite(b._max.length2()))
            boxes.push_back(b);
        else
            m_wideBoxes.push_back(b);
    }
    if (boxes.empty())
        return;
    osg::BoundingBox centres;
    for (const osg::BoundingBox &b : boxes)
        centres.expandBy(b.center());
    const osg::Vec3f spread = extents(centres);
    // The axis along which the centres lie furthest apart separates the boxes best; on a tie the
    // earlier axis wins.
    m_sweepAxis = spread.x() >= spread.y() && spread.x() >= spread.z() ? 0 : (spread.y() >= spread.z() ? 1 : 2);
    const int a = m_sweepAxis;

    std::vector<float> lengths;
    lengths.reserve(boxes.size());
    for (const osg::BoundingBox &b : boxes)
        lengths.push_back(b._max[a] - b._min[a]);
    // Only the median is needed, so the lengths are not fully sorted. For 18, 18, 18 and 564 it is
    // 18 and the limit 36: the 564 box goes to the wide list and the reach stays 18, where
    // otherwise every search would have to start 564 earlier.
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    const float wide = 2 * lengths[lengths.size() / 2];
    for (const osg::BoundingBox &b : boxes) {
        const float length = b._max[a] - b._min[a];
        if (length > wide) {
            m_wideBoxes.push_back(b);
        } else {
            m_narrowBoxes.push_back(b);
            m_narrowReach = std::max(m_narrowReach, length);
        }
    }
    // The binary search in isIntersectWithUnit() relies on this order and on the same axis.
    std::sort(m_narrowBoxes.begin(), m_narrowBoxes.end(),
              [a](const osg::BoundingBox &l, const osg::BoundingBox &r) { return l._min[a] < r._min[a]; });
}

void DimensionCreator::collectDimensionUnit(osg::Group *group)
{
    if (!group)
        return;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        // Other children of the group are passed over, and the set keeps a known unit from being
        // listed twice.
        if (auto *unit = dynamic_cast<DimensionUnit *>(group->getChild(i)))
            m_units.insert(unit);
    }
}

} // namespace dimension
