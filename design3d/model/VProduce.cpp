/*
 * Turns a machining unit's properties into geometry: a rebuild clears the old geometry, evaluates
 * the common parameters, builds a hole or slot node from the unit's sizes and adds it as a child.
 * The general unit picks the shape from its type property, while the two derived units are fixed
 * to one shape each. Setters only store properties, so a change shows after the next rebuild.
 */
#include "VProduce.h"

#include "ProduceNode.h"
#include "SharedState_p.h"
#include "UnitVisitor.h"


namespace {

// A node that rebuilds, or null.
osg::Node *rebuilt(ProduceNode *node)
{
    // Holding the new node here frees it when its rebuild fails. On success release() gives it up
    // without deleting it, so the caller gets a node with no owner and must put it in a ref_ptr or
    // under a parent.
    osg::ref_ptr<ProduceNode> held = node;
    return held->rebuild() ? held.release() : nullptr;
}

} // namespace

VProduce::VProduce()
{
    // PROTECTED keeps this polygon mode even when a parent's state set overrides the mode for its
    // whole subtree.
    getOrCreateStateSet()->setAttributeAndModes(
        filledPolygonMode(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
}

VProduce::VProduce(const VProduce &other)
    : BaseUnit(other)
    , m_type(other.m_type)
{
}

// Does not take over m_type: the copy starts as empty and gets its type from the property at its
// next rebuild.
VProduce::VProduce(const VProduce &other, const osg::CopyOp &op)
    : BaseUnit(other, op)
{
}

VProduce::~VProduce() = default;

bool VProduce::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const VProduce *>(obj) != nullptr;
}

void VProduce::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

std::string VProduce::get_VProduceType(const std::string &defaultText) const
{
    return getProperty("VProduceType", defaultText);
}

void VProduce::set_VProduceType(std::string text)
{
    getorCreateParamData()->setProperty("VProduceType", std::move(text));
}

std::string VProduce::get_diameter(const std::string &defaultText) const
{
    return getProperty("diameter", defaultText);
}

void VProduce::set_diameter(std::string text)
{
    getorCreateParamData()->setProperty("diameter", std::move(text));
}

float VProduce::get_diameterVal(float defaultValue) const
{
    // Evaluates the stored text as a formula, so the diameter may be an expression and not just a
    // number.
    return computeFormula(getProperty("diameter", std::string()), defaultValue);
}

void VProduce::set_diameterVal(float value)
{
    getorCreateParamData()->setProperty("diameter", value);
}

osg::Node *VProduce::buildHole()
{
    return rebuilt(new HoldProduceNode(get_diameterVal(0.0f), getHeight(), osg::Vec3f(),
                                       osg::Vec3f(0, 0, 1)));
}

osg::Node *VProduce::buildSlot()
{
    return rebuilt(new SlotProduceNode(osg::Vec3f(getWidth(), getDepth(), getHeight())));
}

std::vector<osg::ref_ptr<osg::Node>> VProduce::buildProduceNode()
{
    std::vector<osg::ref_ptr<osg::Node>> nodes;
    osg::Node *node = nullptr;
    if (m_type == VProduceType::hold)
        node = buildHole();
    else if (m_type == VProduceType::slot)
        node = buildSlot();
    if (node)
        nodes.emplace_back(node);
    return nodes;
}

bool VProduce::rebuild()
{
    removeNotBaseUnitChildren();
    if (!pushCommonParameter())
        return false;
    // A text that names no known type leaves m_type as it was, so a unit that was a slot stays a
    // slot.
    if (const auto type = VProduceType::_from_string_nothrow(get_VProduceType("").c_str()))
        m_type = *type;
    if (m_type == VProduceType::empty)
        return false;
    // A shape that fails to build gives an empty list, and the rebuild still reports success; the
    // hole and slot units return false in that case.
    for (const osg::ref_ptr<osg::Node> &node : buildProduceNode())
        addChild(node.get());
    return true;
}

VHoldProduce::VHoldProduce() = default;
VHoldProduce::VHoldProduce(const VHoldProduce &other) = default;

VHoldProduce::VHoldProduce(const VHoldProduce &other, const osg::CopyOp &op)
    : VProduce(other, op)
{
}

VHoldProduce::~VHoldProduce() = default;

bool VHoldProduce::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const VHoldProduce *>(obj) != nullptr;
}

void VHoldProduce::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

bool VHoldProduce::rebuild()
{
    // Ignores m_type and the type property: this unit is a hole whatever they hold. The old
    // geometry is gone even when a later step fails.
    removeNotBaseUnitChildren();
    if (!pushCommonParameter())
        return false;
    osg::ref_ptr<osg::Node> hole = buildHole();
    if (!hole)
        return false;
    addChild(hole.get());
    return true;
}

VSlotProduce::VSlotProduce() = default;
VSlotProduce::VSlotProduce(const VSlotProduce &other) = default;

VSlotProduce::VSlotProduce(const VSlotProduce &other, const osg::CopyOp &op)
    : VProduce(other, op)
{
}

VSlotProduce::~VSlotProduce() = default;

bool VSlotProduce::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const VSlotProduce *>(obj) != nullptr;
}

void VSlotProduce::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

bool VSlotProduce::rebuild()
{
    removeNotBaseUnitChildren();
    if (!pushCommonParameter())
        return false;
    osg::ref_ptr<osg::Node> slot = buildSlot();
    if (!slot)
        return false;
    addChild(slot.get());
    return true;
}
