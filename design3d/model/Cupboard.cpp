/*
 * Reads a cabinet's name, sizes and board thickness from its parameter data and keeps the unit's
 * members in step with them. On rebuild the members are refreshed first, then the common
 * parameters are pushed and the base class rebuilds. The remaining getters read the data at each
 * call and fall back to a default when there is none.
 */
#include "Cupboard.h"

#include "UnitVisitor.h"
#include "panel/Panel.h"

#include "common/NumberText.h"

Cupboard::Cupboard() = default;

Cupboard::Cupboard(const Cupboard &other)
    : BaseCupboard(other)
    , m_boardThickness(other.m_boardThickness)
{
}

Cupboard::Cupboard(const Cupboard &other, osg::CopyOp op)
    : BaseCupboard(other, op)
{
    // Sizes and thickness are read again from the data the base copy left here; without data the
    // thickness keeps its default of 18.
    setParamToCupboard();
}

Cupboard::~Cupboard() = default;

void Cupboard::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

bool Cupboard::rebuild()
{
    setParamToCupboard();
    pushCommonParameter();
    BaseCupboard::rebuild();
    // This test must follow the base rebuild, since it asks whether that left the cabinet without
    // child units. The result is true whatever the base steps report.
    if (getBaseUnitChildren(false).empty())
        select();
    return true;
}

void Cupboard::setParamToCupboard()
{
    // The ref_ptr keeps the data alive while the unit is detached from it further down.
    const osg::ref_ptr<ExpressionData> data = getParamData();
    if (!data)
        return;
    setName(data->getAttribute("Name"));
    int width = data->getExpressionValue("W", -1);
    // -1 stands for "no W given"; the width is then the sum of W1 to W3. With 400.6, 300.6 and 0
    // the steps give 400, 700 and 700, where truncating the plain sum would give 701.
    if (width == -1) {
        // Kept as the cabinets were always read: each step truncates to whole millimetres.
        width = int(data->getExpressionValue("W1", 0.0f));
        width = int(data->getExpressionValue("W2", 0.0f) + float(width));
        width = int(data->getExpressionValue("W3", 0.0f) + float(width));
    }
    const float depth = data->getExpressionValue("D", 0.0f);
    const float height = data->getExpressionValue("H", 0.0f);
    // The members only: detached from its data, the unit setters write no property.
    BaseUnit::setParamData(nullptr);
    BaseUnit::setWidth(float(width));
    BaseUnit::setDepth(depth);
    BaseUnit::setHeight(height);
    // Attached again only after the three setters have run; the thickness below is read through
    // getParamData and so needs the data back.
    BaseUnit::setParamData(data.get());
    m_boardThickness = getCabinetBoardThick();
}

float Cupboard::getCabinetBoardThick() const
{
    ExpressionData *data = getParamData();
    return data ? data->getExpressionValue("CT", 18.0f) : 18.0f;
}

void Cupboard::setCabinetBoardThick(float thickness)
{
    m_boardThickness = thickness;
    ExpressionData *data = getParamData();
    // Only an existing "CT" expression is changed; none is created for data that lacks it.
    if (data && data->getExpression("CT"))
        data->setExpressionValue("CT", velmor::fixedNumberText(thickness));
}

std::string Cupboard::getVeneer()
{
    const ExpressionData *data = getParamData();
    return data ? data->getProperty("veneer") : std::string();
}

std::string Cupboard::getBaseMaterial() const
{
    const ExpressionData *data = getParamData();
    return data ? data->getProperty("baseMaterial") : std::string();
}

int Cupboard::getCstType() const
{
    const ExpressionData *data = getParamData();
    return data && data->isHasProperty("csttype") ? ParamData::stringToInt(data->getProperty("csttype")) : 0;
}

bool Cupboard::getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const
{
    BaseUnit::getBoundingBox(box, visitor);
    // The cabinet fills x 0..width, y -depth..0 and z 0..height, so these two corners bring in its
    // nominal size even where no geometry reaches. A depth of 560 takes yMin to -560 or lower.
    box.expandBy(osg::Vec3f(0.0f, -getDepth(), 0.0f));
    box.expandBy(osg::Vec3f(getWidth(), 0.0f, getHeight()));
    return box.xMin() <= box.xMax() && box.yMin() <= box.yMax() && box.zMin() <= box.zMax();
}

Panel *Cupboard::getPanelByName(const std::string &name) const
{
    // Looks at direct children only and returns the first match; the cabinet keeps ownership of
    // the panel.
    for (unsigned i = 0; i < getNumChildren(); ++i) {
        Panel *panel = dynamic_cast<Panel *>(const_cast<osg::Node *>(getChild(i)));
        if (panel && panel->getName() == name)
            return panel;
    }
    return nullptr;
}
