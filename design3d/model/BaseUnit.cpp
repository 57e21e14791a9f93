/*
 * Keeps a scene node's transform and size fields in step with the texts in its parameter data.
 * Positions and sizes are stored as formula texts and computed when read, while the update and
 * size setters write plain numbers back. Bounds are gathered from the children that count in the
 * size, and a nested unit is asked for its own box instead of being searched. select() builds its
 * frame from those bounds, which is why the frame itself must stay out of them.
 */
#include "BaseUnit.h"

#include "UnitMarkers.h"
#include "UnitVisitor.h"

#include "common/NumberText.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>

#include <mpParser.h>

#include <cmath>

BaseUnit::BaseUnit() = default;

BaseUnit::BaseUnit(float width, float depth, float height)
    : m_width(width)
    , m_depth(depth)
    , m_height(height)
{
}

// Shares the child nodes, both data objects, the frame and the parser with the source, so a
// property set on one unit shows in the other.
BaseUnit::BaseUnit(const BaseUnit &other)
    : osg::PositionAttitudeTransform(other, osg::CopyOp::SHALLOW_COPY)
    , m_width(other.m_width)
    , m_depth(other.m_depth)
    , m_height(other.m_height)
    , m_selected(other.m_selected)
    , m_parentParser(other.m_parentParser)
    , m_frame(other.m_frame)
    , m_data(other.m_data)
    , m_pushData(other.m_pushData)
{
    m_parser = other.getParser().lock();
}

BaseUnit::BaseUnit(const BaseUnit &other, osg::CopyOp op)
    : osg::PositionAttitudeTransform(other, op)
    , m_width(other.m_width)
    , m_depth(other.m_depth)
    , m_height(other.m_height)
    , m_selected(other.m_selected)
    , m_parentParser(other.m_parentParser)
{
    // The parser is copied by value, so that constants defined in the clone do not reach the
    // source.
    if (const std::shared_ptr<mup::ParserX> parser = other.getParser().lock())
        m_parser = std::make_shared<mup::ParserX>(*parser);
    m_data = static_cast<ParamData *>(op(other.m_data.get()));
    m_pushData = static_cast<ParamData *>(op(other.m_pushData.get()));
    // Looked up among this unit's own children, because after a deep copy the source's frame is a
    // different node.
    if (other.m_frame)
        m_frame = getChildByName(other.m_frame->getName());
    // CopyOp shares an object unless its flags ask for deep object copies. With DEEP_COPY_NODES
    // alone both units would write to the same data, so any copy that is not shallow clones them
    // here.
    if (op.getCopyFlags() != osg::CopyOp::SHALLOW_COPY && m_data && m_data == other.m_data)
        m_data = static_cast<ParamData *>(other.m_data->clone(op));
}

BaseUnit::~BaseUnit() = default;

bool BaseUnit::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const BaseUnit *>(obj) != nullptr;
}

void BaseUnit::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

// Stamps the data with this unit's class name, which overwrites the type they had before. Null
// detaches the data.
void BaseUnit::setParamData(ParamData *data)
{
    if (data)
        data->setDataType(className());
    m_data = data;
}

void BaseUnit::setPushParamData(ParamData *data)
{
    m_pushData = data;
}

ParamData *BaseUnit::getorCreateParamData()
{
    if (!m_data)
        setParamData(new ParamData(className()));
    return m_data.get();
}

std::string BaseUnit::getProperty(const std::string &key, const std::string &defaultText) const
{
    return m_data ? m_data->getProperty(key, defaultText) : defaultText;
}

// Can be const because it changes the data object and not the unit. Without data the value is
// dropped, whereas setFormulaText() creates the data first.
void BaseUnit::setProperty(const std::string &key, std::string value) const
{
    if (m_data)
        m_data->setProperty(key, std::move(value));
}

void BaseUnit::setFormulaText(const char *key, std::string text)
{
    getorCreateParamData()->setProperty(key, std::move(text));
}

// Defines four members per key: two setters that store the same text, a getter for the text and a
// Val getter that computes it. set_width("W-36") stores that text and get_widthVal() evaluates it
// through computeFormula(). These setters leave m_width, m_depth and m_height as they are.
#define VELMOR_UNIT_FORMULA_KEY(key)                                                               \
    void BaseUnit::set_##key(std::string text) { setFormulaText(#key, std::move(text)); }          \
    void BaseUnit::set_##key##Val(std::string text) { setFormulaText(#key, std::move(text)); }     \
    std::string BaseUnit::get_##key(const std::string &defaultText) const                          \
    {                                                                                              \
        return getProperty(#key, defaultText);                                                     \
    }                                                                                              \
    float BaseUnit::get_##key##Val(float defaultValue) const                                       \
    {                                                                                              \
        return computeFormula(getProperty(#key, std::string()), defaultValue);                     \
    }

VELMOR_UNIT_FORMULA_KEY(pos_x)
VELMOR_UNIT_FORMULA_KEY(pos_y)
VELMOR_UNIT_FORMULA_KEY(pos_z)
VELMOR_UNIT_FORMULA_KEY(width)
VELMOR_UNIT_FORMULA_KEY(height)
VELMOR_UNIT_FORMULA_KEY(depth)

#undef VELMOR_UNIT_FORMULA_KEY

void BaseUnit::storeSizeIfChanged(const char *key, float value)
{
    if (!m_data)
        return;
    // A formula that already gives the value stays a formula.
    const float current = computeFormula(m_data->getProperty(key), 0.0f);
    // If "W-36" computes to 764, setWidth(764) keeps the formula and setWidth(700) replaces it
    // with the number.
    if (std::fabs(value - current) > 0.000001f)
        m_data->setProperty(key, value);
}

void BaseUnit::setWidth(float width)
{
    m_width = width;
    storeSizeIfChanged("width", width);
}

void BaseUnit::setDepth(float depth)
{
    m_depth = depth;
    storeSizeIfChanged("depth", depth);
}

void BaseUnit::setHeight(float height)
{
    m_height = height;
    storeSizeIfChanged("height", height);
}

// Freezes the six formulas at their present values, after which they no longer follow the
// parameters. Data are created if the unit has none.
void BaseUnit::absoluteValue()
{
    set_pos_x(velmor::fixedNumberText(get_pos_xVal(0.0f)));
    set_pos_y(velmor::fixedNumberText(get_pos_yVal(0.0f)));
    set_pos_z(velmor::fixedNumberText(get_pos_zVal(0.0f)));
    set_width(velmor::fixedNumberText(get_widthVal(0.0f)));
    set_height(velmor::fixedNumberText(get_heightVal(0.0f)));
    set_depth(velmor::fixedNumberText(get_depthVal(0.0f)));
}

// Overwrites any position formulas with numbers. Plain setPosition() moves just the node and
// leaves the stored texts alone.
void BaseUnit::updatePosition(osg::Vec3f position)
{
    setPosition(osg::Vec3d(position));
    if (m_data) {
        m_data->setProperty("pos_x", position.x());
        m_data->setProperty("pos_y", position.y());
        m_data->setProperty("pos_z", position.z());
    }
}

void BaseUnit::updateAttitude(osg::Quat attitude)
{
    setAttitude(attitude);
    if (m_data)
        m_data->setProperty("attitude", attitude);
}

void BaseUnit::updateScale(osg::Vec3f scale)
{
    setScale(osg::Vec3d(scale));
    if (m_data)
        m_data->setProperty("scale", scale);
}

// Moves the node only; the stored pos_x, pos_y and pos_z keep the former place.
void BaseUnit::moveToBasePoint()
{
    setPosition(osg::Vec3d());
}

void BaseUnit::postMutiMatrix(const osg::Matrixd &matrix)
{
    // Leaving early on an identity also spares the position formulas, which updatePosition() would
    // turn into numbers.
    if (matrix.isIdentity() || matrix.isNaN())
        return;
    osg::Matrixd local;
    computeLocalToWorldMatrix(local, nullptr);
    const osg::Matrixd result = local * matrix; // the unit's own transform first
    osg::Vec3d translation;
    osg::Quat rotation;
    osg::Vec3d scale;
    osg::Quat scaleOrientation;
    // A PositionAttitudeTransform has separate position, attitude and scale, so the product must
    // be split again. A unit at x = 5 moved by 10 ends at 15, and the data receive the same values
    // as the node.
    result.decompose(translation, rotation, scale, scaleOrientation);
    updatePosition(osg::Vec3f(translation));
    updateScale(osg::Vec3f(scale));
    updateAttitude(rotation);
}

osg::Matrixd BaseUnit::getTranslateMatrix() const
{
    return osg::Matrixd::translate(getPosition());
}

osg::Matrixd BaseUnit::getRotateMatrix() const
{
    return osg::Matrixd::rotate(getAttitude());
}

void BaseUnit::roundPos(osg::Vec3f &v)
{
    for (int i = 0; i < 3; ++i) {
        // Rounds to one decimal with halves going away from zero: 0.25 becomes 0.3 and -0.25
        // becomes -0.3. Without the small negative push, floor() would turn -0.25 into -0.2.
        const double s = v[i] >= 0 ? 1e-7 : -1e-7;
        v[i] = float(std::floor((double(v[i]) + 0.05) * 10.0 + s) / 10.0);
    }
}

std::vector<BaseUnit *> BaseUnit::getBaseUnitChildren(bool) const
{
    std::vector<BaseUnit *> units;
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        if (BaseUnit *unit = dynamic_cast<BaseUnit *>(const_cast<osg::Node *>(getChild(i))))
            units.push_back(unit);
    }
    return units;
}

// Lists the data of the direct child units first, then the entries of the unit's own data. An
// entry reachable both ways appears twice, and units without data are left out.
std::vector<ParamData *> BaseUnit::getParamDataChildren(bool) const
{
    std::vector<ParamData *> data;
    for (BaseUnit *unit : getBaseUnitChildren(false)) {
        if (unit->getParamData())
            data.push_back(unit->getParamData());
    }
    if (m_data) {
        for (const osg::ref_ptr<ParamData> &entry : m_data->getParamDataList())
            data.push_back(entry.get());
    }
    return data;
}

osg::Node *BaseUnit::getChildByName(const std::string &name)
{
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly.
    return const_cast<osg::Node *>(static_cast<const BaseUnit *>(this)->getChildByName(name));
}

const osg::Node *BaseUnit::getChildByName(const std::string &name) const
{
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        if (getChild(i)->getName() == name)
            return getChild(i);
    }
    return nullptr;
}

unsigned BaseUnit::removeNotBaseUnitChildren()
{
    unsigned removed = 0;
    // Counts down because a removal shifts the children behind it, which have been visited by
    // then.
    for (unsigned i = getNumChildren(); i-- > 0;) {
        if (!dynamic_cast<BaseUnit *>(getChild(i))) {
            removeChildren(i, 1);
            ++removed;
        }
    }
    return removed;
}

bool BaseUnit::sizesUnit(const osg::Node &child) const
{
    // Dimension marks do not size the unit.
    return child.getName().find("标注") == std::string::npos;
}

bool BaseUnit::countsInSize(const osg::Node &child) const
{
    return &child != m_frame.get() && sizesUnit(child);
}

namespace {

// Bounds in which every unit met below is measured by its own rule too: a cabinet inside
// another keeps its marks, dimensions and selection frame out of both, and counts with its
// own size where it has no panels to show it.
class UnitBoundsVisitor : public osg::ComputeBoundsVisitor
{
public:
    UnitBoundsVisitor()
        : osg::ComputeBoundsVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
    {
    }

    void apply(osg::Transform &transform) override
    {
        const auto *unit = dynamic_cast<const BaseUnit *>(&transform);
        if (!unit) {
            osg::ComputeBoundsVisitor::apply(transform);
            return;
        }
        // The unit measures its own children by its own rule, and they are not traversed here, so
        // whatever it excludes stays out of the outer box too.
        osg::BoundingBox own;
        if (!unit->getBoundingBox(own, nullptr) || !own.valid())
            return;
        // Starts from the transforms gathered above the unit, or from the identity at the top, and
        // adds the unit's own.
        osg::Matrix matrix;
        if (!getMatrixStack().empty())
            matrix = getMatrixStack().back();
        transform.computeLocalToWorldMatrix(matrix, this);
        // All eight corners are needed: once rotated, the box's minimum and maximum corners need
        // not be the extremes any more.
        for (unsigned i = 0; i < 8; ++i)
            _bb.expandBy(own.corner(i) * matrix);
    }
};

} // namespace

// The box is in the unit's own coordinates, as the children are visited without the unit's
// transform. A visitor passed in keeps what it gathered before, so the box then covers that as
// well. An empty unit returns false.
bool BaseUnit::getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const
{
    UnitBoundsVisitor own;
    osg::ComputeBoundsVisitor *cbv = visitor ? visitor : &own;
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        osg::Node *child = const_cast<osg::Node *>(getChild(i));
        if (countsInSize(*child))
            child->accept(*cbv);
    }
    box = cbv->getBoundingBox();
    return box.valid();
}

void BaseUnit::select()
{
    m_selected = true;
    // The old frame goes first and a new one is built, so that selecting again after a resize fits
    // the present size. A unit without a valid box stays marked as selected but has no frame.
    if (m_frame) {
        removeChild(m_frame.get());
        m_frame = nullptr;
    }
    osg::BoundingBox box;
    if (!getBoundingBox(box, nullptr) || !box.valid())
        return;
    m_frame = createBoundingFrame(box);
    addChild(m_frame.get());
}

void BaseUnit::unSelect()
{
    m_selected = false;
    if (m_frame)
        removeChild(m_frame.get());
    // Also removes frames of this name that m_frame does not point to, counting down so that
    // removals do not skip a child.
    for (unsigned i = getNumChildren(); i-- > 0;) {
        if (getChild(i)->getName() == "BoundingFrame")
            removeChildren(i, 1);
    }
    m_frame = nullptr;
}
