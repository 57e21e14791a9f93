/*
 * Implements a board as a scene graph node: copying, settings kept as text in ParamData, placement
 * and the look while selected. Placement involves two corrections, the base point offset and the
 * direction rotation, which updatePosition and updateAttitude take into account and
 * breakDirectionStyle clears. select records the faces' look in m_faceLookBeforeSelect and
 * unSelect puts it back, so the two work as a pair.
 */
#include "panel/Panel.h"

#include "machining/ConnectIronware.h"
#include "panel/PanelBoundingBoxVisitor.h"
#include "model/UnitMarkers.h"
#include "model/UnitVisitor.h"
#include "view/WireFrameCreater.h"

#include "common/NumberText.h"
#include "ShapeObject.h"

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>

#include <string>

Panel::Panel() = default;

Panel::Panel(float width, float depth, float height)
    : BaseUnit(width, depth, height)
{
}

// Both vertex arrays are copied in full whatever op says. GapCreater clones with DEEP_COPY_NODES,
// which does not cover arrays; if they were shared, a change to one part of a split panel would
// show in the other.
Panel::Panel(const Panel &other, osg::CopyOp op)
    : BaseUnit(other, op)
    , m_baseMaterial(other.m_baseMaterial)
    , m_textureWidth(other.m_textureWidth)
    , m_textureHeight(other.m_textureHeight)
    , m_directionRotation(other.m_directionRotation)
    , m_face0(other.m_face0)
    , m_face1(other.m_face1)
{
    const osg::CopyOp deep(osg::CopyOp::DEEP_COPY_ALL);
    if (other.m_bottom)
        m_bottom = static_cast<osg::Vec3Array *>(other.m_bottom->clone(deep));
    if (other.m_top)
        m_top = static_cast<osg::Vec3Array *>(other.m_top->clone(deep));
}

Panel::Panel(const Panel &other) = default;

Panel::~Panel() = default;

osg::Object *Panel::cloneType() const
{
    return new Panel();
}

osg::Object *Panel::clone(const osg::CopyOp &op) const
{
    return new Panel(*this, op);
}

bool Panel::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const Panel *>(obj) != nullptr;
}

void Panel::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

// Property accessors: text forms read and write the ParamData entry, number forms go
// through the parent's formula parser.
#define PANEL_TEXT_PROPERTY(key)                                                                 \
    void Panel::set_##key(std::string text)                                                      \
    {                                                                                            \
        getorCreateParamData()->setProperty(#key, std::move(text));                              \
    }                                                                                            \
    std::string Panel::get_##key(const std::string &defaultText) const                           \
    {                                                                                            \
        return getProperty(#key, defaultText);                                                   \
    }
// The number getters return float for int and bool keys as well, and hand their default on to the
// formula parser. The key is both part of the accessor's name and the name of the stored entry, so
// renaming it loses touch with entries already written.
#define PANEL_PROPERTY(key, valueType, toText)                                                   \
    PANEL_TEXT_PROPERTY(key)                                                                     \
    float Panel::get_##key##Val(float defaultValue) const                                        \
    {                                                                                            \
        return computeFormula(getProperty(#key, std::string()), defaultValue);                   \
    }                                                                                            \
    void Panel::set_##key##Val(valueType value) { set_##key(toText(value)); }

namespace {
std::string intText(int v)
{
    return std::to_string(v);
}
std::string boolText(bool v)
{
    return v ? "1" : "0";
}
std::string floatText(float v)
{
    return velmor::fixedNumberText(v);
}
} // namespace

PANEL_PROPERTY(textureDir, int, intText)
PANEL_PROPERTY(beSetIronware, int, intText)
PANEL_TEXT_PROPERTY(veneer)
PANEL_TEXT_PROPERTY(baseMaterial)
PANEL_TEXT_PROPERTY(ConnectIronwareStyle)
PANEL_TEXT_PROPERTY(IronwareType)
PANEL_TEXT_PROPERTY(PanelType)
PANEL_PROPERTY(isIronwareUp, bool, boolText)
PANEL_PROPERTY(isCreateSlot, bool, boolText)
PANEL_PROPERTY(slotDepth, float, floatText)
PANEL_PROPERTY(isTiling, bool, boolText)

#undef PANEL_PROPERTY
#undef PANEL_TEXT_PROPERTY

bool Panel::hasMovablePinIron() const
{
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        const auto *connector = dynamic_cast<const ConnectIronware *>(getChild(i));
        if (connector && connector->getType() == +IronwareType::MovablePin)
            return true;
    }
    return false;
}

std::string Panel::getDirection() const
{
    return getProperty("direction", "+Z");
}

std::string Panel::getTextureDirChsName() const
{
    // 0 is also the default handed to the getter, so horizontal grain is the fallback; values
    // other than 0 and 1 mean no grain.
    const float dir = get_textureDirVal(0);
    if (dir == 1.0f)
        return "竖纹";
    if (dir == 0.0f)
        return "横纹";
    return "无纹理";
}

osg::Vec3f Panel::getPanelDirection() const
{
    // The matrix starts as identity and takes in only this node's transform, so the result is the
    // panel's Z axis in its parent's coordinates, not the world's.
    osg::Matrixd m;
    computeLocalToWorldMatrix(m, nullptr);
    return m.getRotate() * osg::Vec3d(0, 0, 1);
}

// The outline runs over x 0 to m_xoyW and y -m_xoyD to 0, with a tolerance of 0.001; z is not
// checked. At 600 by 400, (10, -400.0005) is in and (10, 5) is out.
bool Panel::checkPosIn(const osg::Vec3f &p) const
{
    return p.x() >= -0.001f && p.x() <= m_xoyW + 0.001f && p.y() >= -m_xoyD - 0.001f
        && p.y() <= 0.001f;
}

bool Panel::getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const
{
    PanelBoundingBoxVisitor own;
    return BaseUnit::getBoundingBox(box, visitor ? visitor : &own);
}

void Panel::moveToBasePoint()
{
    // The reset comes first so that the old position does not enter the measurement. The lowest
    // corner is then brought to the origin: a minimum of (-5, -400, 0) gives the position (5, 400,
    // 0).
    setPosition(osg::Vec3d());
    PanelBoundingBoxVisitor measure;
    accept(measure);
    setPosition(-osg::Vec3d(measure.getBoundingBox()._min));
}

void Panel::updatePosition(osg::Vec3f position)
{
    // BaseUnit is given the base point, while the node is set to the position itself. With an
    // offset of 18 in x, a move to x 200 passes 182 on and puts the node at 200.
    BaseUnit::updatePosition(position - m_basePointOffset);
    setPosition(position);
}

void Panel::updatePosition(osg::Vec3f position, bool keepBasePoint)
{
    // Takes the offset afresh from where the panel stands now, so it has to happen before the
    // move.
    if (keepBasePoint) {
        PanelBoundingBoxVisitor measure;
        accept(measure);
        m_basePointOffset = osg::Vec3f(getPosition()) - measure.getBoundingBox()._min;
    }
    Panel::updatePosition(position);
}

void Panel::updateAttitude(osg::Quat attitude)
{
    BaseUnit::updateAttitude(attitude);
    // The direction's rotation is taken out before storing, which leaves the attitude relative to
    // it; without such a rotation the attitude is stored unchanged.
    if (ParamData *data = getParamData())
        data->setProperty("attitude", m_directionRotation.inverse() * attitude);
}

void Panel::updateName(std::string name)
{
    setName(std::move(name));
}

void Panel::updateVeneer(std::string veneer)
{
    set_veneer(std::move(veneer));
}

// The entry alone is not enough: a direction that brings no rotation does not count.
bool Panel::isDirectionStyle() const
{
    const ParamData *data = getParamData();
    return data && data->isHasProperty("direction") && !m_directionRotation.zeroRotation();
}

// Turns a panel described by a direction into one described by its outline: a board of 800 by 600
// and 18 thick gets width 800, depth 600 and height 18. Offset and rotation have to be cleared
// before the two updates, which would otherwise still take them off the values they pass on or
// store.
void Panel::breakDirectionStyle()
{
    if (!isDirectionStyle())
        return;
    getParamData()->deleteProperty("direction");
    setWidth(m_xoyW);
    setHeight(m_thickness);
    setDepth(m_xoyD);
    m_basePointOffset = osg::Vec3f();
    m_directionRotation = osg::Quat();
    updatePosition(osg::Vec3f(getPosition()));
    updateAttitude(getAttitude());
}

void Panel::postMutiMatrix(const osg::Matrixd &matrix)
{
    breakDirectionStyle();
    BaseUnit::postMutiMatrix(matrix);
}

void Panel::select()
{
    setSelectedState(true);
    // The old highlight goes before the frame is made and the bounds are taken, so neither pass
    // meets it and repeated calls do not pile up highlights.
    if (osg::Node *old = highlightNode())
        removeChild(old);
    osg::ref_ptr<osg::Geode> highlight = new osg::Geode;

    WireFrameCreater frame;
    frame.setLineColor(osg::Vec4f(0, 1, 0, 1));
    frame.setWireFrameNodeName("BoundingFrame");
    accept(frame);
    if (osg::Node *wire = frame.getFirstWireFrameNode())
        highlight->addChild(wire);

    osg::BoundingBox box;
    getBoundingBox(box, nullptr);
    if (box.valid()) {
        if (osg::Geometry *mark = createSelectMarkGeometry(osg::Vec4(1, 1, 0, 0.8f), box, 60)) {
            mark->getOrCreateStateSet()->setAttributeAndModes(
                new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA, osg::BlendFunc::ONE_MINUS_SRC_ALPHA));
            highlight->addDrawable(mark);
        }
    }

    if (highlight->getNumChildren() > 0) {
        osg::StateSet *ss = highlight->getOrCreateStateSet();
        // Without a depth test and in a very high bin, the highlight is drawn late and shows
        // through whatever stands in front.
        ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
        ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        ss->setRenderBinDetails(9999, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
        setHighlightNode(highlight.get());
        addChild(highlight.get());
    } else {
        setHighlightNode(nullptr);
    }

    if (osg::ref_ptr<osg::Geode> faces = m_faceGeode.get()) {
        // Shared by every panel; the faces show at 30 % opacity.
        static const osg::ref_ptr<osg::BlendColor> blendColour =
            new osg::BlendColor(osg::Vec4(1, 1, 1, 0.3f));
        static const osg::ref_ptr<osg::BlendFunc> blendFunc =
            new osg::BlendFunc(osg::BlendFunc::CONSTANT_ALPHA,
                               osg::BlendFunc::ONE_MINUS_CONSTANT_ALPHA);
        blendColour->setConstantColor(osg::Vec4(1, 1, 1, 0.3f));
        blendFunc->setFunction(osg::BlendFunc::CONSTANT_ALPHA,
                               osg::BlendFunc::ONE_MINUS_CONSTANT_ALPHA);
        FaceLook &before = m_faceLookBeforeSelect;
        // Recorded only on the first select; a second one without unSelect between them would take
        // the selection's own look for the original.
        if (!before.held) {
            before = FaceLook();
            before.held = true;
            if (const osg::StateSet *own = faces->getStateSet()) {
                before.hadStateSet = true;
                before.hint = own->getRenderingHint();
                before.binMode = own->getRenderBinMode();
                before.binNumber = own->getBinNumber();
                before.binName = own->getBinName();
                if (const auto *pair = own->getAttributePair(osg::StateAttribute::BLENDCOLOR))
                    before.blendColour = *pair;
                if (const auto *pair = own->getAttributePair(osg::StateAttribute::BLENDFUNC))
                    before.blendFunc = *pair;
                const osg::StateSet::ModeList &modes = own->getModeList();
                if (const auto mode = modes.find(GL_BLEND); mode != modes.end()) {
                    before.hadBlendMode = true;
                    before.blendMode = mode->second;
                }
            }
        }
        osg::StateSet *ss = faces->getOrCreateStateSet();
        ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
        // setRenderingHint has just set the bin number to 10, so this gives 13 however often it
        // runs: after ordinary transparent objects, before the highlight.
        ss->setBinNumber(ss->getBinNumber() + 3);
        ss->setAttributeAndModes(blendColour.get());
        ss->setAttributeAndModes(blendFunc.get());
    }
}

void Panel::unSelect()
{
    BaseUnit::unSelect();
    osg::ref_ptr<osg::Geode> faces = m_faceGeode.get();
    // The recorded look is taken and cleared ahead of the early return, so the next selection
    // records a new one even if the faces are gone by now.
    FaceLook before = m_faceLookBeforeSelect;
    m_faceLookBeforeSelect = FaceLook();
    if (!faces || !faces->getStateSet() || !before.held)
        return;
    // Put back what the selection changed, and only that: a veneer given meanwhile stays.
    osg::StateSet *ss = faces->getStateSet();
    // The hint rewrites the bin's number, name and mode, so the recorded details have to follow
    // it.
    ss->setRenderingHint(before.hint);
    ss->setRenderBinDetails(before.binNumber, before.binName, before.binMode);
    for (const auto &[type, pair] : {std::pair(osg::StateAttribute::BLENDCOLOR, before.blendColour),
                                     std::pair(osg::StateAttribute::BLENDFUNC, before.blendFunc)}) {
        // An empty pair means the faces had no such attribute, so it is removed. setAttribute
        // leaves the modes alone, which is why GL_BLEND is put back separately below.
        if (pair.first)
            ss->setAttribute(pair.first.get(), pair.second);
        else
            ss->removeAttribute(type);
    }
    if (before.hadBlendMode)
        ss->setMode(GL_BLEND, before.blendMode);
    else
        ss->removeMode(GL_BLEND);
    // A state set the selection made and left empty goes, as the faces had none.
    if (!before.hadStateSet && ss->getAttributeList().empty() && ss->getModeList().empty()
        && ss->getTextureAttributeList().empty() && ss->getTextureModeList().empty() && ss->getUniformList().empty()
        && ss->getDefineList().empty() && !ss->getUpdateCallback() && !ss->getEventCallback())
        faces->setStateSet(nullptr);
}
