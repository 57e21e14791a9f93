/*
 * Evaluates a rectangle's centre and size from text expressions. The data is only stored until
 * build() runs the parser over it and feeds the results to the Rectangle setters, which rebuild
 * the points.
 */
#include "RectangleUnit.h"

#include "mpParser.h"

namespace Shapeline {

RectangleUnit::RectangleUnit()
    : ShapeObject(ShapeType::rectangleType)
{
}

RectangleUnit::RectangleUnit(ShapeData data)
    : ShapeObject(ShapeType::rectangleType)
    , m_data(std::move(data))
{
}

RectangleUnit::RectangleUnit(const RectangleUnit &other)
    : osg::Object()
    , ShapeObject(other)
    , IShapeUnit(other)
    , Rectangle(other)
    , m_data(other.m_data)
{
}

RectangleUnit::RectangleUnit(RectangleUnit &&other)
    : RectangleUnit(static_cast<const RectangleUnit &>(other))
{
}

RectangleUnit &RectangleUnit::operator=(const RectangleUnit &other)
{
    IShapeUnit::operator=(other);
    Rectangle::operator=(other);
    m_data = other.m_data;
    return *this;
}

RectangleUnit &RectangleUnit::operator=(RectangleUnit &&other)
{
    return operator=(static_cast<const RectangleUnit &>(other));
}

RectangleUnit::~RectangleUnit() = default;

void RectangleUnit::build()
{
    mup::ParserX &parser = createmuParser();
    const float cx = evalFloat(parser, m_data.center.x);
    const float cy = evalFloat(parser, m_data.center.y);
    const float w = evalFloat(parser, m_data.width);
    const float h = evalFloat(parser, m_data.height);
    // Each setter rebuilds the ring from one new value and two old ones, so the points are right
    // only after the third; onchange() therefore comes last.
    setCenter(osg::Vec3d(cx, cy, 0.0));
    setWidth(w);
    setHeight(h);
    onchange();
}

RectangleUnit *RectangleUnit::clone() const
{
    return new RectangleUnit(*this);
}

const Shapeline::ShapeType &RectangleUnit::getShapeType() const
{
    return ShapeObject::getShapeType();
}

void RectangleUnit::seShapetData(ShapeData data)
{
    m_data = std::move(data);
}

} // namespace Shapeline
