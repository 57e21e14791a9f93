/*
 * Styles the text of editable dimensions and turns a new value into a change of the design.
 * Setting a value stores the number and its text; for a gap between two units it also shifts the
 * first node by the difference and has that node's dimensions made again, while a dimension
 * between free points holds on to a text it already has. The text's look follows the display mode
 * and, in Edited, the select-all flag.
 */
#include "view/EditDimension.h"

#include "model/BaseUnit.h"
#include "view/DimensionCreator.h"

#include <osg/MatrixTransform>
#include <osgText/Text>

#include <cmath>

namespace dimension {

EditDimension::EditDimension()
{
    setIsDrag(false);
    setDataVariance(osg::Object::DYNAMIC);
}

EditDimension::EditDimension(const EditDimension &other, const osg::CopyOp &op)
    : DimensionUnit(other, op)
    , m_isSelectAll(other.m_isSelectAll)
    , m_offsetCall(other.m_offsetCall)
{
}

void EditDimension::setValue(double value)
{
    m_value = float(value);
    setDisplayStr(valueToDisplayString(getValue()));
}

void EditDimension::setIsSelectAll(bool selectAll)
{
    m_isSelectAll = selectAll;
    // Only the Edited style reads the flag, so the current mode is applied again to make the
    // change visible.
    setDisplayMode(m_displayMode);
}

void EditDimension::setDisplayMode(DisplayMode mode)
{
    m_displayMode = mode;
    // The mode is stored even without a text node; only the styling is skipped.
    if (mode > Edited || mode < Hovered || !m_textNode)
        return;
    osgText::TextBase *base = m_textNode.get();
    auto *text = dynamic_cast<osgText::Text *>(base);
    using TB = osgText::TextBase;
    switch (mode) {
    case Hovered:
        base->setDrawMode(TB::TEXT | TB::FILLEDBOUNDINGBOX);
        base->setBoundingBoxColor(osg::Vec4f(0.9f, 0.9f, 0.9f, 0.5f));
        if (text)
            text->setBackdropColor(osg::Vec4f(1, 0, 0, 1));
        break;
    case NormalAfterHover:
    case Normal:
        base->setDrawMode(TB::TEXT | TB::FILLEDBOUNDINGBOX);
        base->setBoundingBoxColor(osg::Vec4f(1, 1, 1, 0.1f));
        // Edited without select-all paints the text yellow, so white has to be restored here.
        if (text) {
            text->setColor(osg::Vec4f(1, 1, 1, 1));
            text->setBackdropColor(osg::Vec4f(0, 0, 0, 1));
        }
        break;
    case Edited:
        if (!text)
            break;
        if (m_isSelectAll) {
            text->setDrawMode(TB::TEXT | TB::BOUNDINGBOX | TB::FILLEDBOUNDINGBOX);
            text->setBoundingBoxColor(osg::Vec4f(0, 0.5f, 1, 0.9f));
            text->setColor(osg::Vec4f(1, 1, 1, 1));
        } else {
            text->setDrawMode(TB::TEXT | TB::BOUNDINGBOX);
            text->setBoundingBoxColor(osg::Vec4f(0.9f, 0.9f, 0.9f, 0.5f));
            text->setColor(osg::Vec4f(1, 1, 0, 1));
        }
        text->setBackdropColor(osg::Vec4f(0, 0, 0, 0.7f));
        break;
    }
}

void UnitEditDimension::setValue(double value)
{
    if (!good())
        return;
    // Rebuilding the node's dimensions below takes this unit out of its group.
    osg::ref_ptr<UnitEditDimension> keep(this);
    // Read before the base call overwrites m_value, since the shift is the old gap minus the new
    // one: 300 changed to 250 with m_dir (1, 0, 0) moves the node by +50 in x.
    const double old = getValue();
    EditDimension::setValue(value);
    const osg::Vec3f move(osg::Vec3d(m_dir) * (old - value));
    if (std::isnan(move.x()) || std::isnan(move.y()) || std::isnan(move.z()))
        return;

    osg::ref_ptr<osg::Node> node = getNode1();
    // A callback, if set, replaces the built-in move entirely; otherwise the first matching type
    // decides how the node is shifted.
    if (m_offsetCall) {
        m_offsetCall(node.get(), move);
    } else if (auto *unit = dynamic_cast<BaseUnit *>(node.get())) {
        unit->updatePosition(osg::Vec3f(unit->getPosition()) + move);
    } else if (auto *pat = dynamic_cast<osg::PositionAttitudeTransform *>(node.get())) {
        pat->setPosition(pat->getPosition() + osg::Vec3d(move));
    } else if (auto *mt = dynamic_cast<osg::MatrixTransform *>(node.get())) {
        osg::Matrixd m = mt->getMatrix();
        // Replaces the translation alone, so the node's rotation and scale stay.
        m.setTrans(m.getTrans() + osg::Vec3d(move));
        mt->setMatrix(m);
    }

    DimensionCreator().removeInGroup(node.get());
    DimensionCreator().createInGroup(node.get());
}

void UnitEditDimension::rebuild()
{
    DimensionUnit::rebuild();
    if (m_textNode)
        m_textNode->setDataVariance(osg::Object::DYNAMIC);
}

FreeEditDimension::FreeEditDimension()
{
    setIsDrag(true);
}

FreeEditDimension::FreeEditDimension(const FreeEditDimension &other, const osg::CopyOp &op)
    : EditDimension(other, op)
    , m_p1(other.m_p1)
    , m_p2(other.m_p2)
    , m_freeSelectAll(other.m_freeSelectAll)
{
}

void FreeEditDimension::setTwoPoint(osg::Vec3f p1, osg::Vec3f p2)
{
    m_p1 = p1;
    m_p2 = p2;
    // Emptied first, or the box would still span the points of an earlier call.
    m_checkBox.init();
    m_checkBox.expandBy(p1);
    m_checkBox.expandBy(p2);
    m_dir = p2 - p1;
    // Two equal points leave m_dir at zero.
    if (m_dir.length() > 0)
        m_dir.normalize();
    computeDirMode();
}

std::string FreeEditDimension::valueToDisplayString(float value) const
{
    // An existing text wins over the number: with "A" set, setValue(120) stores 120 but hands "A"
    // back to setDisplayStr.
    if (!m_displayStr.empty())
        return m_displayStr;
    return DimensionUnit::valueToDisplayString(value);
}

} // namespace dimension
