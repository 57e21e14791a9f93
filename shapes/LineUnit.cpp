/*
 * Computes a two-point line from formulas. Constructing with data or setting it only stores the
 * formulas; points appear when build() evaluates them, and onchange() follows once they are in
 * place.
 */
#include "LineUnit.h"

#include "mpParser.h"

namespace Shapeline {

LineUnit::LineUnit()
    : ShapeObject(ShapeType::lineType)
{
}

LineUnit::LineUnit(ShapeData data)
    : ShapeObject(ShapeType::lineType)
    , m_data(std::move(data))
{
}

LineUnit::LineUnit(const LineUnit &other)
    : osg::Object()
    , ShapeObject(other)
    , IShapeUnit(other)
    , Line(other)
    , m_data(other.m_data)
{
}

// Moving copies, so the source keeps its points and formulas.
LineUnit::LineUnit(LineUnit &&other)
    : LineUnit(static_cast<const LineUnit &>(other))
{
}

LineUnit &LineUnit::operator=(const LineUnit &other)
{
    IShapeUnit::operator=(other);
    Line::operator=(other);
    m_data = other.m_data;
    return *this;
}

LineUnit &LineUnit::operator=(LineUnit &&other)
{
    return operator=(static_cast<const LineUnit &>(other));
}

LineUnit::~LineUnit() = default;

void LineUnit::build()
{
    // Results pass through float, which keeps about seven significant digits: 16777217 becomes
    // 16777216. The line lies at z = 0.
    mup::ParserX &parser = createmuParser();
    const float bx = evalFloat(parser, m_data.begin.x);
    const float by = evalFloat(parser, m_data.begin.y);
    const float ex = evalFloat(parser, m_data.end.x);
    const float ey = evalFloat(parser, m_data.end.y);
    setPoints(std::vector<osg::Vec3d>{osg::Vec3d(bx, by, 0.0), osg::Vec3d(ex, ey, 0.0)});
    onchange();
}

LineUnit *LineUnit::clone() const
{
    return new LineUnit(*this);
}

const Shapeline::ShapeType &LineUnit::getShapeType() const
{
    return ShapeObject::getShapeType();
}

// The points still show the old formulas until build() runs.
void LineUnit::seShapetData(ShapeData data)
{
    m_data = std::move(data);
}

void LineUnit::reverse()
{
    Line::reverse();
    std::swap(m_data.begin, m_data.end);
}

} // namespace Shapeline
