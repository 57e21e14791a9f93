/*
 * Produces a circle from text expressions: centre and radius are kept as strings and become
 * numbers in build(). Construction from data and seShapetData only store the strings, so the
 * circle keeps its earlier values until build() runs.
 */
#include "CircleUnit.h"

#include "mpParser.h"

namespace Shapeline {

CircleUnit::CircleUnit()
{
}

CircleUnit::CircleUnit(ShapeData data)
    : m_data(std::move(data))
{
}

CircleUnit::CircleUnit(const CircleUnit &other)
    : osg::Object()
    , IShapeUnit(other)
    , Circle(other)
    , m_data(other.m_data)
{
}

CircleUnit::CircleUnit(CircleUnit &&other)
    : CircleUnit(static_cast<const CircleUnit &>(other))
{
}

CircleUnit &CircleUnit::operator=(const CircleUnit &other)
{
    IShapeUnit::operator=(other);
    Circle::operator=(other);
    m_data = other.m_data;
    return *this;
}

CircleUnit &CircleUnit::operator=(CircleUnit &&other)
{
    return operator=(static_cast<const CircleUnit &>(other));
}

CircleUnit::~CircleUnit() = default;

void CircleUnit::build()
{
    mup::ParserX &parser = createmuParser();
    // All three texts are evaluated before the circle is changed, so an exception here would leave
    // the old geometry in place.
    const float cx = evalFloat(parser, m_data.center.x);
    const float cy = evalFloat(parser, m_data.center.y);
    const float r = evalFloat(parser, m_data.radius);
    setCenter(osg::Vec3d(cx, cy, 0.0));
    setRadius(r);
    // Comes last so that whoever reacts to the change finds the new centre and radius.
    onchange();
}

CircleUnit *CircleUnit::clone() const
{
    return new CircleUnit(*this);
}

const Shapeline::ShapeType &CircleUnit::getShapeType() const
{
    // The qualifier is needed: the bare name would find this same method and recurse without end.
    return ShapeObject::getShapeType();
}

void CircleUnit::seShapetData(ShapeData data)
{
    m_data = std::move(data);
}

} // namespace Shapeline
