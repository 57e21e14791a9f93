/*
 * Measures the gap between two nodes and shows it as a line, a text and an invisible box for
 * picking. A rebuild takes the bounding boxes of both nodes, derives the one axis that separates
 * them and the gap's extent as the value, and then creates fresh drawables. Without two living
 * nodes it uses the stored direction and text as they are. Later changes of the offset move the
 * existing line, text and box in place, so these three have to stay in step.
 */
#include "view/DimensionUnit.h"

#include "panel/PanelBoundingBoxVisitor.h"
#include "view/DesignFonts.h"
#include "view/SharedGeode_p.h"

#include <osg/BlendFunc>
#include <osg/CullStack>
#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/ShapeDrawable>
#include <osg/ValueObject>
#include <osgText/Text>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace dimension {

namespace {

// Added to the text position in both rebuild and setShowOffset. A different lift in one of them
// would make the text jump at the first drag.
const osg::Vec3f kTextLift(0, -10, 0);

// A mark's text whose letters would stand less than this many pixels high on screen is not
// drawn: nothing of it can be read, and tens of thousands of such specks in a view of a
// whole large design were a third of every frame.
constexpr float kUnreadablePixels = 3.0f;

class UnreadableTextCull : public osg::DrawableCullCallback
{
public:
    bool cull(osg::NodeVisitor *nv, osg::Drawable *drawable, osg::RenderInfo *) const override
    {
        const auto *stack = dynamic_cast<const osg::CullStack *>(nv);
        const auto *text = dynamic_cast<const osgText::TextBase *>(drawable);
        // The drawable is kept when either cast fails, as its size on screen cannot be worked out
        // then.
        if (!stack || !text)
            return false;
        // The size of a sphere whose diameter is the letters' height.
        const float letters = stack->pixelSize(text->getPosition(), 0.5f * text->getCharacterHeight());
        return std::abs(letters) < kUnreadablePixels;
    }
};

// Also true for opposite directions and for a zero vector, whose cross product is zero. The limit
// is absolute, so it suits vectors of about unit length.
bool parallel(const osg::Vec3f &v, const osg::Vec3f &axis)
{
    return (v ^ axis).length2() <= 1e-6f;
}

osg::Vec3f extents(const osg::BoundingBox &box)
{
    return box._max - box._min;
}

} // namespace

DimensionUnit::DimensionUnit()
{
    m_dirColors[DirX] = osg::Vec4f(0.9f, 1, 1, 1);
    m_dirColors[DirY] = osg::Vec4f(1, 1, 0.9f, 1);
    m_dirColors[DirZ] = osg::Vec4f(1, 0.9f, 1, 1);
    osg::StateSet *state = getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    // Units can be dragged unless setIsDrag turns this off.
    setIsDrag(true);
}

// The line, text and panel members refer to the source's objects until rebuild creates new ones.
DimensionUnit::DimensionUnit(const DimensionUnit &other, const osg::CopyOp &op)
    : osg::PositionAttitudeTransform(other, op)
    , m_value(other.m_value)
    , m_textSize(other.m_textSize)
    , m_textMargin(other.m_textMargin)
    , m_isFixed(other.m_isFixed)
    , m_showOffset(other.m_showOffset)
    , m_dirMode(other.m_dirMode)
    , m_displayMode(other.m_displayMode)
    , m_node1(other.m_node1)
    , m_node2(other.m_node2)
    , m_dir(other.m_dir)
    , m_overlapBox(other.m_overlapBox)
    , m_checkBox(other.m_checkBox)
    , m_textNode(other.m_textNode)
    , m_line(other.m_line)
    , m_textPanel(other.m_textPanel)
    , m_displayStr(other.m_displayStr)
{
    for (int i = 0; i < 3; ++i)
        m_dirColors[i] = other.m_dirColors[i];
}

void DimensionUnit::drag(osg::Vec3f)
{
    getIsDrag();
}

// Only stores the pair, as weak references; value and geometry follow at the next rebuild.
void DimensionUnit::setTwoNode(osg::Node *first, osg::Node *second)
{
    m_node1 = first;
    m_node2 = second;
}

std::string DimensionUnit::valueToDisplayString(float value) const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value;
    std::string text = out.str();
    const std::string::size_type zeros = text.find(".00");
    if (zeros != std::string::npos)
        text.erase(zeros, 3);
    return text;
}

void DimensionUnit::setDisplayStr(const std::string &text)
{
    // An empty text becomes one space, so the text node gets no empty string from here. Before the
    // first rebuild the string is just stored.
    m_displayStr = text.empty() ? std::string(" ") : text;
    if (m_textNode)
        m_textNode->setText(m_displayStr, osgText::String::ENCODING_UTF8);
}

void DimensionUnit::setPosition(const osg::Vec3f &position)
{
    osg::PositionAttitudeTransform::setPosition(osg::Vec3d(position));
}

osg::Vec4f DimensionUnit::getDirColor(DirMode mode) const
{
    // A mode outside the three axes falls back to the X colour, whereas setDirColor ignores it.
    return m_dirColors[mode >= DirX && mode <= DirZ ? mode : DirX];
}

void DimensionUnit::setDirColor(osg::Vec4f colour, DirMode mode)
{
    if (mode >= DirX && mode <= DirZ)
        m_dirColors[mode] = colour;
}

void DimensionUnit::setIsDrag(bool drag)
{
    // Kept as a named user value on the node, so the name has to match the one in getIsDrag. There
    // a missing value or one of another type counts as false.
    setUserValue("IsDrag", drag);
}

bool DimensionUnit::getIsDrag() const
{
    const osg::UserDataContainer *container = getUserDataContainer();
    if (!container)
        return false;
    const auto *value = dynamic_cast<const osg::BoolValueObject *>(container->getUserObject("IsDrag"));
    return value && value->getValue();
}

// True while both nodes exist and have a direct parent in common; a shared ancestor further up is
// not enough.
bool DimensionUnit::good() const
{
    osg::ref_ptr<osg::Node> first;
    osg::ref_ptr<osg::Node> second;
    if (!m_node1.lock(first) || !m_node2.lock(second))
        return false;
    if (first->getNumParents() == 0 || second->getNumParents() == 0)
        return false;
    for (unsigned i = 0; i < first->getNumParents(); ++i) {
        if (first->getParent(i)->containsNode(second.get()))
            return true;
    }
    return false;
}

// Finds the gap between two boxes that are apart along exactly one axis. dir points from b1
// towards b2, and overlap spans the gap on that axis and the common range on the other two. Both
// outputs are written only on success.
bool DimensionUnit::CheckBoxOverLap(const osg::BoundingBox &b1, const osg::BoundingBox &b2, osg::Vec3f &dir,
                                    osg::BoundingBox &overlap)
{
    osg::Vec3f d;
    for (int i = 0; i < 3; ++i) {
        if (b1._min[i] > b2._max[i])
            d[i] -= 1;
        else if (b2._min[i] > b1._max[i])
            d[i] += 1;
    }
    // The squared length counts the separating axes: 0 for touching or intersecting boxes, 2 or 3
    // for boxes set diagonally. An empty osg::BoundingBox has its minimum above its maximum, gets
    // 3 and is refused as well.
    if (std::abs(d.length2() - 1.0f) > 1e-6f)
        return false;

    osg::BoundingBox s1 = b1;
    osg::BoundingBox s2 = b2;
    const int axis = d.x() != 0 ? 0 : (d.y() != 0 ? 1 : 2);
    // Each box is stretched to the facing side of the other, so that their intersection is the
    // gap. For b1 from 0 to 10 and b2 from 30 to 40 on X, s1 becomes 0 to 30 and s2 10 to 40,
    // which leaves 10 to 30.
    if (d.x() + d.y() + d.z() > 0) {
        s1._max[axis] = b2._min[axis];
        s2._min[axis] = b1._max[axis];
    } else {
        s1._min[axis] = b2._max[axis];
        s2._max[axis] = b1._min[axis];
    }
    osg::BoundingBox result;
    for (int i = 0; i < 3; ++i) {
        result._min[i] = std::max(s1._min[i], s2._min[i]);
        result._max[i] = std::min(s1._max[i], s2._max[i]);
        if (result._max[i] < result._min[i])
            return false;
    }
    dir = d;
    overlap = result;
    return true;
}

// For a direction along an axis the result is perpendicular to it: Y and Z give X, and X gives Z.
// Slanted directions give Z too.
osg::Vec3f DimensionUnit::CreateMoveDir(const osg::Vec3f &dir)
{
    if (parallel(dir, osg::Y_AXIS) || parallel(dir, osg::Z_AXIS))
        return osg::Vec3f(1, 0, 0);
    return osg::Vec3f(0, 0, 1);
}

std::array<osg::Vec3f, 2> DimensionUnit::getLinePointByBox(const osg::BoundingBox &box) const
{
    // Only the extent along m_dir counts. For a box from 10 to 30 on X and a direction of (1, 0,
    // 0), the ends lie at 10 and 30 on X and at the centre of the other axes. The direction (-1,
    // 0, 0) swaps the two ends.
    const osg::Vec3f c = box.center();
    const osg::Vec3f h = osg::componentMultiply(extents(box) * 0.5f, m_dir);
    return {c - h, c + h};
}

// A slanted direction leaves the previous mode in place.
void DimensionUnit::computeDirMode()
{
    if (parallel(m_dir, osg::X_AXIS))
        m_dirMode = DirX;
    else if (parallel(m_dir, osg::Y_AXIS))
        m_dirMode = DirY;
    else if (parallel(m_dir, osg::Z_AXIS))
        m_dirMode = DirZ;
}

void DimensionUnit::rebuild()
{
    removeChildren(0, getNumChildren());

    osg::ref_ptr<osg::Node> first;
    osg::ref_ptr<osg::Node> second;
    if (m_node1.lock(first) && m_node2.lock(second)) {
        PanelBoundingBoxVisitor visitor;
        first->accept(visitor);
        const osg::BoundingBox box1 = visitor.getBoundingBox();
        visitor.reset();
        second->accept(visitor);
        const osg::BoundingBox box2 = visitor.getBoundingBox();
        m_dir = osg::Vec3f();
        // Without a single separating axis the unit stays without children and m_dir stays zero,
        // while value and text keep their last state.
        if (!CheckBoxOverLap(box1, box2, m_dir, m_overlapBox))
            return;
        if (m_dir.length2() <= 1e-6f)
            return;
        computeDirMode();
        // The product keeps the extent along the one non-zero axis, and length drops the sign, so
        // a gap of 20 along -X still gives 20.
        m_value = osg::componentMultiply(m_dir, extents(m_overlapBox)).length();
        m_displayStr = valueToDisplayString(getValue());
    }

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("DimensionUnitGeode");
    addChild(geode.get());

    const std::array<osg::Vec3f, 2> ends = getLinePointByBox(m_checkBox);
    m_line = createLine(ends[0], ends[1]);
    geode->addDrawable(m_line.get());

    m_textNode = createTextNode(m_checkBox.center() + kTextLift);
    geode->addDrawable(m_textNode.get());
    // As UTF-8, as setDisplayStr does: byte by byte a Chinese text would show garbled.
    m_textNode->setText(m_displayStr, osgText::String::ENCODING_UTF8);

    m_textPanel = createPanelByText(m_textNode.get());
    if (m_textPanel)
        addChild(m_textPanel.get());

    setDisplayMode(Normal);
}

osg::ref_ptr<osg::Geometry> DimensionUnit::createLine(const osg::Vec3f &p1, const osg::Vec3f &p2)
{
    osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(p1);
    // Points 0 and 3 are the fixed ends, 1 and 2 the shifted ones. setShowOffset relies on this
    // order when it rewrites the middle two.
    vertices->push_back(p1 + m_showOffset);
    vertices->push_back(p2 + m_showOffset);
    vertices->push_back(p2);
    line->setVertexArray(vertices.get());
    osg::ref_ptr<osg::DrawElementsUByte> strip = new osg::DrawElementsUByte(GL_LINE_STRIP);
    for (GLubyte i = 0; i < 4; ++i)
        strip->push_back(i);
    line->addPrimitiveSet(strip.get());
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(getDirColor());
    line->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::StateSet *state = line->getOrCreateStateSet();
    state->setAttributeAndModes(new osg::LineWidth(1.3f));
    // Drawn as the inverse of what lies behind, so it shows on light and dark panels.
    state->setAttributeAndModes(new osg::BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO));
    return line;
}

osg::ref_ptr<osgText::TextBase> DimensionUnit::createTextNode(const osg::Vec3f &position)
{
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    if (osg::ref_ptr<osgText::Font> font = velmor::design3d::resolveDesignFont("fonts/simhei.ttf"))
        text->setFont(font.get());
    text->setCharacterSize(float(m_textSize));
    text->setFontResolution(32, 32);
    text->setAxisAlignment(osgText::TextBase::SCREEN);
    text->setPosition(position);
    text->setBackdropType(osgText::Text::OUTLINE);
    text->setBackdropOffset(0.05f);
    text->setBoundingBoxColor(osg::Vec4f(1, 1, 1, 0.5f));
    text->setAlignment(osgText::TextBase::CENTER_CENTER);
    text->setCharacterSizeMode(osgText::TextBase::OBJECT_COORDS_WITH_MAXIMUM_SCREEN_SIZE_CAPPED_BY_FONT_HEIGHT);
    text->setBoundingBoxMargin(float(m_textMargin));
    text->setUseVertexBufferObjects(true);
    text->setColor(getDirColor());
    text->getOrCreateStateSet()->setMode(GL_BLEND, osg::StateAttribute::ON);
    // One instance serves every text, as the callback has no state of its own.
    static const osg::ref_ptr<UnreadableTextCull> unreadable = new UnreadableTextCull;
    text->setCullCallback(unreadable.get());
    return text;
}

osg::ref_ptr<osg::AutoTransform> DimensionUnit::createPanelByText(osgText::TextBase *text)
{
    if (!text)
        return nullptr;
    // The box is 1.8 times as wide as the text size: 180 by 100 by 100 for a size of 100. The
    // maker uses nothing but the size, and the place belongs to the transform around the geode.
    const osg::ref_ptr<osg::Geode> geode = velmor::design3d::sharedGeode(
        velmor::design3d::SharedGeodeKind::TextPickBox, float(m_textSize), [](float size) {
            osg::ref_ptr<osg::ShapeDrawable> box =
                new osg::ShapeDrawable(new osg::Box(osg::Vec3f(), 1.8f * size, size, size));
            // Alpha 0 keeps the box invisible under blending, while a picking ray still hits it
            // and finds the unit further up the node path.
            box->setColor(osg::Vec4f(1, 1, 1, 0));
            osg::ref_ptr<osg::Geode> made = new osg::Geode;
            made->addDrawable(box.get());
            return made;
        });
    osg::ref_ptr<osg::AutoTransform> panel = new osg::AutoTransform;
    panel->setAutoScaleToScreen(true);
    panel->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_CAMERA);
    // Limits the screen scaling, so the box does not grow beyond its own size in scene units.
    panel->setMaximumScale(1.0);
    panel->setPosition(osg::Vec3d(text->getPosition()));
    panel->addChild(geode.get());
    return panel;
}

// Replaces the offset instead of adding to it, and keeps only parts across the measured direction.
// An offset of (3, 4, 5) becomes (0, 0, 5) for a direction along X or Y and (3, 4, 0) for one
// along Z.
void DimensionUnit::setShowOffset(osg::Vec3f offset)
{
    osg::Vec3f mask;
    if (parallel(m_dir, osg::X_AXIS) || parallel(m_dir, osg::Y_AXIS)) {
        mask = osg::Vec3f(0, 0, 1);
    } else {
        for (int i = 0; i < 3; ++i)
            mask[i] = std::abs(m_dir[i]) <= 1e-6f ? 1.0f : 0.0f;
    }
    m_showOffset = osg::componentMultiply(offset, mask);

    // A line whose geode was dropped by a rebuild has no parent any more and is left alone.
    if (m_line && m_line->getNumParents() > 0) {
        if (auto *vertices = dynamic_cast<osg::Vec3Array *>(m_line->getVertexArray());
            vertices && vertices->size() >= 4) {
            (*vertices)[1] = (*vertices)[0] + m_showOffset;
            (*vertices)[2] = (*vertices)[3] + m_showOffset;
            // The vertex data, the bounds used for culling and picking, and the compiled GL
            // objects would each keep the old shape, so all three are renewed.
            vertices->dirty();
            m_line->dirtyBound();
            m_line->dirtyGLObjects();
        }
    }
    if (m_textNode) {
        const osg::Vec3f position = m_checkBox.center() + m_showOffset + kTextLift;
        m_textNode->setPosition(position);
        // The pick box follows the text; otherwise a click on the moved text would miss it.
        if (m_textPanel)
            m_textPanel->setPosition(osg::Vec3d(position));
    }
}

} // namespace dimension
