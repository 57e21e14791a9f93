/*
 * Builds the translucent markers of machining nodes and the intersectors that go with them. Three
 * unit-sized geodes are created once, on first use, and then shared between nodes; rebuild() drops
 * a node's children and fits the shared shape to its dimensions by scaling. The hole scales its
 * own transform, while the slot and the U-slot scale an inner one, which leaves their own
 * coordinates in real dimensions. Setting a dimension changes only the stored value, so the
 * picture follows at the next rebuild(), whereas createIntersector() reads the current values at
 * each call.
 */
#include "ProduceNode.h"

#include "UnitMarkers.h"
#include "panel/PolytopeCutIntersector.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/PolygonOffset>
#include <osg/ShapeDrawable>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/Optimizer>

#include <cmath>

namespace {

// The function-local static is made on first use, so the colour is ready even for code that runs
// during static initialisation. setColor() writes through the returned reference.
osg::Vec4f &markerColor()
{
    static osg::Vec4f color(1.0f, 0.0f, 0.0f, 0.5f);
    return color;
}

// Returns the same pointer without taking a reference, so the caller must hold the geode in a
// ref_ptr across the call.
osg::Geode *finishMarker(osg::Geode *geode)
{
    geode->setDataVariance(osg::Object::STATIC);
    ProduceNode::SetDefaultStateSet(geode->getOrCreateStateSet());
    return geode;
}

// The unit cylinder from z = 0 to z = 1, shared by every hole.
osg::Geode *holeMarker()
{
    // The static ref_ptr keeps its reference until the program ends, so the marker outlives the
    // nodes that drop it as a child. The colour is read once, here; a later setColor() no longer
    // reaches this geode.
    static osg::ref_ptr<osg::Geode> marker = [] {
        osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
        hints->setTessellationMode(osg::TessellationHints::USE_TARGET_NUM_FACES);
        hints->setDetailRatio(0.2f);
        hints->setTargetNumFaces(10);
        hints->setCreateNormals(false);
        // Centre z 0.5 with height 1 puts the base on the node's origin, so scaling z by the depth
        // moves only the far end.
        osg::ref_ptr<osg::ShapeDrawable> drawable =
            new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(0, 0, 0.5f), 1.0f, 1.0f), hints.get());
        drawable->setColor(ProduceNode::getColor());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(drawable.get());
        return osg::ref_ptr<osg::Geode>(finishMarker(geode.get()));
    }();
    return marker.get();
}

// The unit cube around the origin, shared by every slot.
osg::Geode *slotMarker()
{
    static osg::ref_ptr<osg::Geode> marker = [] {
        osg::ref_ptr<osg::Geode> geode = createBoxGeode(
            ProduceNode::getColor(), osg::BoundingBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        return osg::ref_ptr<osg::Geode>(finishMarker(geode.get()));
    }();
    return marker.get();
}

// A U-slot of Width, DimWide and DepthNarrow 1, shared and scaled per node.
osg::Geode *uSlotMarker()
{
    static osg::ref_ptr<osg::Geode> marker = [] {
        // Length 2 around y = -0.5 spans y from -1.5 to 0.5. With a Width of 40 that becomes -60
        // to 20: one end lies at getHeadPoint(), y = 20, and the box runs 40 past
        // getMiddlePoint(), y = -20.
        osg::ref_ptr<osg::Box> box = new osg::Box(osg::Vec3(0, -0.5f, 0.5f), 1.0f, 2.0f, 1.0f);
        osg::ref_ptr<osg::Geometry> geometry =
            osg::convertShapeToGeometry(*box, nullptr, ProduceNode::getColor());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry.get());
        // Set before the optimizer runs, since it looks at the data variance to decide what it may
        // change.
        geode->setDataVariance(osg::Object::STATIC);
        osgUtil::Optimizer().optimize(geode.get());
        return osg::ref_ptr<osg::Geode>(finishMarker(geode.get()));
    }();
    return marker.get();
}

// Gives the shortest rotation from +z to the direction, whose length does not matter. For (1, 0,
// 0) that is 90 degrees about +y. The twist around the direction is not the caller's to choose,
// which shows on a slot but not on a round hole.
osg::Quat turnZTo(const osg::Vec3f &direction)
{
    osg::Quat q;
    q.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(direction));
    return q;
}

} // namespace

ProduceNode::ProduceNode() = default;

ProduceNode::ProduceNode(const ProduceNode &other, const osg::CopyOp &op)
    : osg::PositionAttitudeTransform(other, op)
    , m_display(other.m_display)
{
}

ProduceNode::~ProduceNode() = default;

const osg::Vec4f &ProduceNode::getColor()
{
    return markerColor();
}

void ProduceNode::setColor(osg::Vec4f &color)
{
    markerColor() = color;
}

void ProduceNode::SetDefaultStateSet(osg::StateSet *state)
{
    if (!state)
        return;
    state->setAttributeAndModes(new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA,
                                                   osg::BlendFunc::ONE_MINUS_SRC_ALPHA),
                                osg::StateAttribute::ON);
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    // The hint above has just set the bin number, so reading it here puts markers one bin after
    // ordinary transparent geometry. Because the hint resets the number first, a second call on
    // the same state set does not push it further.
    state->setRenderBinDetails(state->getBinNumber() + 1, "DepthSortedBin");
    // Positive offsets move the marker slightly away from the viewer in depth, so it does not
    // flicker against a face in the same plane.
    state->setAttributeAndModes(new osg::PolygonOffset(0.1f, 0.1f), osg::StateAttribute::ON);
}

HoldProduceNode::HoldProduceNode() = default;

HoldProduceNode::HoldProduceNode(float diameter, float depth, osg::Vec3f start,
                                 osg::Vec3f direction)
    : m_diameter(diameter)
    , m_depth(depth)
{
    // The start point is kept only as the node's position; getStart() answers in local
    // coordinates, where that point is the origin.
    setPosition(osg::Vec3d(start));
    setDir(direction);
}

HoldProduceNode::HoldProduceNode(const HoldProduceNode &other, const osg::CopyOp &op)
    : ProduceNode(other, op)
    , m_diameter(other.m_diameter)
    , m_depth(other.m_depth)
{
}

HoldProduceNode::~HoldProduceNode() = default;

bool HoldProduceNode::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const HoldProduceNode *>(obj) != nullptr;
}

void HoldProduceNode::setDir(osg::Vec3f direction)
{
    setAttitude(turnZTo(direction));
}

osg::Vec3f HoldProduceNode::getStart() const
{
    return osg::Vec3f();
}

osg::Vec3f HoldProduceNode::getEnd() const
{
    // Dividing by the z scale cancels the scale that rebuild() puts on this node. For depth 12 the
    // local end is z = 12 before a rebuild (scale 1) and z = 1 after it (scale 12); both lie 12
    // from the start once the node's transform is applied.
    return osg::Vec3f(0, 0, 1) * float(m_depth / getScale().z());
}

osgUtil::LineSegmentIntersector *HoldProduceNode::createIntersector() const
{
    return new osgUtil::LineSegmentIntersector(osg::Vec3d(getStart()), osg::Vec3d(getEnd()));
}

bool HoldProduceNode::rebuild()
{
    // The old children go first, so a rebuild that returns false leaves the node empty.
    removeChildren(0, getNumChildren());
    // Stops a zero size before it reaches setScale(): getEnd() divides by the z scale, and a flat
    // transform has no inverse.
    if (std::fabs(m_depth) <= 1e-6f || std::fabs(m_diameter) <= 1e-6f)
        return false;
    // A hidden hole counts as built. Its scale stays as it was, which getEnd() allows for.
    if (!m_display)
        return true;
    // The unit marker has radius 1, hence half the diameter: diameter 8 and depth 12 give the
    // scale (4, 4, 12).
    setScale(osg::Vec3d(m_diameter / 2, m_diameter / 2, m_depth));
    addChild(holeMarker());
    return true;
}

SlotProduceNode::SlotProduceNode() = default;

SlotProduceNode::SlotProduceNode(osg::Vec3f size)
{
    setSize(size);
}

SlotProduceNode::SlotProduceNode(float length, float width, float depth)
{
    setSize(osg::Vec3f(length, width, depth));
}

SlotProduceNode::SlotProduceNode(const osg::BoundingBox &box)
    : m_box(box)
{
}

SlotProduceNode::SlotProduceNode(const SlotProduceNode &other, const osg::CopyOp &op)
    : ProduceNode(other, op)
    , m_box(other.m_box)
{
}

SlotProduceNode::~SlotProduceNode() = default;

bool SlotProduceNode::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const SlotProduceNode *>(obj) != nullptr;
}

void SlotProduceNode::setSize(osg::Vec3f size)
{
    // A size of (600, 20, 10) gives x -300 to 300, y -10 to 10 and z 0 to 10.
    m_box.set(-size.x() / 2, -size.y() / 2, 0, size.x() / 2, size.y() / 2, size.z());
}

void SlotProduceNode::setBox(osg::BoundingBox box)
{
    m_box = box;
}

void SlotProduceNode::setDir(osg::Vec3f direction)
{
    setAttitude(turnZTo(direction));
}

osgUtil::PolytopeCutIntersector *SlotProduceNode::createIntersector() const
{
    osg::Polytope polytope;
    // The planes are in this node's own coordinates and match the marker because rebuild() leaves
    // the node's own scale alone.
    polytope.setToBoundingBox(m_box);
    return new osgUtil::PolytopeCutIntersector(polytope);
}

bool SlotProduceNode::rebuild()
{
    removeChildren(0, getNumChildren());
    const osg::Vec3f size = m_box._max - m_box._min;
    // Must come before the volume test: two inverted axes multiply to a positive volume, as -2 *
    // -3 * 4 = 24 shows.
    if (m_box._max.x() < m_box._min.x() || m_box._max.y() < m_box._min.y()
        || m_box._max.z() < m_box._min.z())
        return false;
    // One flat axis is enough to make the volume zero and refuse the slot.
    const float volume = size.x() * size.y() * size.z();
    if (std::fabs(volume) <= 1e-6f || volume < 0 || std::fabs(size.length2()) <= 1e-6f)
        return false;
    // Maps the unit cube onto the box by scaling, then moving. For z 0 to 10 the cube's -0.5 to
    // 0.5 becomes -5 to 5, and the centre at 5 shifts it to 0 to 10.
    osg::ref_ptr<osg::PositionAttitudeTransform> place = new osg::PositionAttitudeTransform;
    place->setPosition(osg::Vec3d(m_box.center()));
    place->setScale(osg::Vec3d(size));
    place->addChild(slotMarker());
    addChild(place.get());
    return true;
}

UProduceNode::UProduceNode() = default;

UProduceNode::UProduceNode(float Width, float DepthWide, float DimWide, float DepthNarrow,
                           float DimNarrow)
    : m_width(Width)
    , m_depthWide(DepthWide)
    , m_dimWide(DimWide)
    , m_depthNarrow(DepthNarrow)
    , m_dimNarrow(DimNarrow)
{
}

UProduceNode::UProduceNode(const UProduceNode &other, const osg::CopyOp &op)
    : ProduceNode(other, op)
    , m_width(other.m_width)
    , m_depthWide(other.m_depthWide)
    , m_dimWide(other.m_dimWide)
    , m_depthNarrow(other.m_depthNarrow)
    , m_dimNarrow(other.m_dimNarrow)
{
}

UProduceNode::~UProduceNode() = default;

bool UProduceNode::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const UProduceNode *>(obj) != nullptr;
}

osg::Vec3f UProduceNode::getHeadPoint() const
{
    return osg::Vec3f(0, m_width / 2, 0);
}

osg::Vec3f UProduceNode::getMiddlePoint() const
{
    return osg::Vec3f(0, -m_width / 2, 0);
}

osgUtil::LineSegmentIntersector *UProduceNode::createIntersector() const
{
    // Unlike the hole's segment this needs no correction for scale, because rebuild() scales only
    // the inner transform.
    return new osgUtil::LineSegmentIntersector(osg::Vec3d(0, 0, 0),
                                               osg::Vec3d(0, 0, m_depthNarrow));
}

bool UProduceNode::rebuild()
{
    removeChildren(0, getNumChildren());
    // The shared unit box, scaled to this node's own dimensions.
    osg::ref_ptr<osg::PositionAttitudeTransform> size = new osg::PositionAttitudeTransform;
    // The default dimensions give the scale (8, 40, 9), so the marker covers x -4 to 4 and z 0 to
    // 9. No dimension is tested, so the result is true for any values.
    size->setScale(osg::Vec3d(m_dimWide, m_width, m_depthNarrow));
    size->addChild(uSlotMarker());
    addChild(size.get());
    return true;
}
