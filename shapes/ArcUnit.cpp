/*
 * Evaluates an arc described by text formulas and stores the result in the inherited points.
 * Setting the data changes only the formulas; the points follow when build runs, which reads
 * either centre, radius and angles or three points. Reversing turns both the formulas and the
 * points already built.
 */
#include "ArcUnit.h"

#include "mpParser.h"

namespace Shapeline {

ArcUnit::ArcUnit()
{
}

ArcUnit::ArcUnit(ShapeData data)
    : m_data(std::move(data))
{
}

ArcUnit::ArcUnit(const ArcUnit &other)
    : osg::Object()
    , IShapeUnit(other)
    , Arc(other)
    , m_data(other.m_data)
{
}

ArcUnit::ArcUnit(ArcUnit &&other)
    : ArcUnit(static_cast<const ArcUnit &>(other))
{
}

ArcUnit &ArcUnit::operator=(const ArcUnit &other)
{
    IShapeUnit::operator=(other);
    Arc::operator=(other);
    m_data = other.m_data;
    return *this;
}

ArcUnit &ArcUnit::operator=(ArcUnit &&other)
{
    return operator=(static_cast<const ArcUnit &>(other));
}

ArcUnit::~ArcUnit() = default;

void ArcUnit::build()
{
    mup::ParserX &parser = createmuParser();
    switch (m_data.dataType._to_integral()) {
    case ArcShapeDataType::CenterAngle: {
        const float cx = evalFloat(parser, m_data.center.x);
        const float cy = evalFloat(parser, m_data.center.y);
        const float r = evalFloat(parser, m_data.radius);
        const float b = evalFloat(parser, m_data.beginAngle);
        const float e = evalFloat(parser, m_data.endAngle);
        const double pi = 3.141592653589793;
        // The formulas give degrees while setData takes radians: 90 becomes 0.5 * pi.
        setData(osg::Vec3d(cx, cy, 0.0), double(r), double(b / 180.0f) * pi,
                double(e / 180.0f) * pi);
        break;
    }
    case ArcShapeDataType::ThreePoint: {
        // Order matters: a formula of one point may assign a variable the next ones read.
        const osg::Vec3d end = EvalVec3d(parser, m_data.endPoint);
        const osg::Vec3d middle = EvalVec3d(parser, m_data.centerPoint);
        const osg::Vec3d begin = EvalVec3d(parser, m_data.beginPoint);
        setPointBegin(begin, false);
        m_middle = middle;
        m_end = end;
        break;
    }
    // A type not listed above keeps the points already held, yet onchange still runs.
    default:
        break;
    }
    onchange();
}

ArcUnit *ArcUnit::clone() const
{
    return new ArcUnit(*this);
}

const Shapeline::ShapeType &ArcUnit::getShapeType() const
{
    return ShapeObject::getShapeType();
}

void ArcUnit::seShapetData(ShapeData data)
{
    m_data = std::move(data);
}

void ArcUnit::reverse()
{
    Arc::reverse();
    // Both pairs are swapped whichever type is active, so the data stays reversed if dataType
    // changes later. With angles 0 and 90 the rebuilt arc runs from 90 down to 0 through the same
    // point at 45 degrees.
    std::swap(m_data.beginAngle, m_data.endAngle);
    std::swap(m_data.beginPoint, m_data.endPoint);
}

} // namespace Shapeline
