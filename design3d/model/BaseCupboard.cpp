/*
 * Gives a unit a formula parser fed from its parameter list. rebuild() makes a fresh parser,
 * defines the parameters as constants, lets BaseUnit rebuild the unit and finally hangs an
 * intersect box fitted to the result. The size setters keep the W, D and H parameters in step with
 * the unit's own size, and the veneer setters carry one value down through both the child units
 * and the parameter data.
 */
#include "BaseCupboard.h"

#include "UnitVisitor.h"
#include "panel/Panel.h"
#include "view/IntersectBox.h"

#include "common/NumberText.h"

#include <osg/Geode>

#include <mpParser.h>

#include <cmath>
#include <limits>

BaseCupboard::BaseCupboard() = default;

BaseCupboard::BaseCupboard(const BaseCupboard &other)
    : BaseUnit(other)
    , m_intersectBox(other.m_intersectBox)
{
}

BaseCupboard::BaseCupboard(const BaseCupboard &other, osg::CopyOp op)
    : BaseUnit(other, op)
{
}

BaseCupboard::~BaseCupboard() = default;

bool BaseCupboard::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const BaseCupboard *>(obj) != nullptr;
}

void BaseCupboard::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

ExpressionData *BaseCupboard::getParamData() const
{
    return dynamic_cast<ExpressionData *>(BaseUnit::getParamData());
}

// Data of another type than ExpressionData count as missing and are replaced.
ExpressionData *BaseCupboard::getorCreateParamData()
{
    if (!getParamData())
        BaseUnit::setParamData(new ExpressionData(className()));
    return getParamData();
}

bool BaseCupboard::rebuild()
{
    // A new parser is needed each time: DefineConst() refuses names it already knows, so the old
    // one would keep the values of the previous rebuild. The list must be defined before
    // BaseUnit::rebuild(), where formulas may use it.
    setParser(std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX));
    rebuildParameterList();
    const bool built = BaseUnit::rebuild();
    if (built)
        createIntersectBox();
    return built;
}

void BaseCupboard::rebuildParameterList()
{
    ExpressionData *data = getParamData();
    const std::shared_ptr<mup::ParserX> parser = getParser().lock();
    if (!data || !parser)
        return;
    for (const PushParameter &p : data->getPushParameterList()) {
        const float value = computeFormula(p.value, p.defaultValue);
        try {
            // The parser refuses names that are no identifiers and names it knows already,
            // so the first of two parameters with one name wins.
            parser->DefineConst(p.expression, mup::Value(double(value)));
        } catch (const mup::ParserError &) {
        }
    }
}

void BaseCupboard::absoluteValue()
{
    BaseUnit::absoluteValue();
    ExpressionData *data = getParamData();
    const std::shared_ptr<mup::ParserX> parser = getParser().lock();
    if (!data || !parser)
        return;
    // NaN marks a formula that could not be computed, so its text stays. With W = 600, "W/2" is
    // replaced by the number text of 300.
    const float failed = std::numeric_limits<float>::quiet_NaN();
    for (PushParameter &p : data->getPushParameterList()) {
        const float value = computeFormula(p.value, parser, failed);
        if (!std::isnan(value))
            p.value = velmor::fixedNumberText(value);
    }
}

// Stores the width under "W" as well, beside what BaseUnit keeps. The parser's constant changes at
// the next rebuild, when the list is defined afresh.
void BaseCupboard::setWidth(float width)
{
    BaseUnit::setWidth(width);
    if (ExpressionData *data = getParamData())
        data->setExpressionValue("W", width);
}

void BaseCupboard::setDepth(float depth)
{
    BaseUnit::setDepth(depth);
    if (ExpressionData *data = getParamData())
        data->setExpressionValue("D", velmor::fixedNumberText(depth));
}

void BaseCupboard::setHeight(float height)
{
    BaseUnit::setHeight(height);
    if (ExpressionData *data = getParamData())
        data->setExpressionValue("H", height);
}

std::string BaseCupboard::getVeneer()
{
    const ExpressionData *data = getParamData();
    return data ? data->getProperty("veneer") : std::string();
}

void BaseCupboard::setVeneer(std::string veneer)
{
    ExpressionData *data = getParamData();
    if (data)
        data->setProperty("veneer", veneer);
    SetVeneer(data, veneer);
    // Nested cabinets repeat the whole procedure for their own data and children, panels take the
    // property directly, and other units are passed over.
    for (BaseUnit *child : getBaseUnitChildren(false)) {
        if (BaseCupboard *cabinet = dynamic_cast<BaseCupboard *>(child))
            cabinet->setVeneer(veneer);
        else if (dynamic_cast<Panel *>(child))
            child->setProperty("veneer", veneer);
    }
}

// Descends through ExpressionData only; other data are leaves, and of these just the ones typed
// "Panel" take the veneer.
void BaseCupboard::SetVeneer(ParamData *data, const std::string &veneer)
{
    if (!data)
        return;
    if (ExpressionData *expression = dynamic_cast<ExpressionData *>(data)) {
        expression->setProperty("veneer", veneer);
        for (const osg::ref_ptr<ParamData> &child : expression->getParamDataList())
            SetVeneer(child.get(), veneer);
    } else if (data->getDataType() == "Panel") {
        data->setProperty("veneer", veneer);
    }
}

// Pushed entries overwrite the unit's own under the same key, while keys missing from the pushed
// data keep their values.
void BaseCupboard::pushPorpertyAttribute()
{
    ExpressionData *data = getParamData();
    const ParamData *pushed = getPushParamData();
    if (!data || !pushed)
        return;
    data->setDataType(pushed->getDataType());
    for (const auto &attribute : pushed->getAttributes())
        data->setAttribute(attribute.first, attribute.second);
    for (const auto &property : pushed->getPropertyMap())
        data->setProperty(property.first, property.second);
}

// A parameter takes over the property of the same name: property "W" = "800" makes parameter W
// "800". Called after pushPorpertyAttribute(), it carries pushed properties into the parameters.
void BaseCupboard::pushPropertyExpression()
{
    ExpressionData *data = getParamData();
    if (!data)
        return;
    for (PushParameter &p : data->getPushParameterList()) {
        const auto it = data->getPropertyMap().find(p.expression);
        if (it != data->getPropertyMap().end())
            p.value = it->second;
    }
}

bool BaseCupboard::sizesUnit(const osg::Node &child) const
{
    return dynamic_cast<const BaseUnit *>(&child) != nullptr;
}

void BaseCupboard::createIntersectBox()
{
    // getChildIndex() returns the child count for a node that is not a child. That can happen
    // here, since a copied cupboard shares the pointer with its source.
    if (m_intersectBox && getChildIndex(m_intersectBox.get()) < getNumChildren())
        removeChild(m_intersectBox.get());
    osg::BoundingBox box;
    if (!getBoundingBox(box, nullptr))
        return;
    m_intersectBox = osgUtilEx::CreateIntersectBox(box);
    addChild(m_intersectBox.get());
}
