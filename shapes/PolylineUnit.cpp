/*
 * Places a group of shapes by expressions held as text. build() evaluates them, builds the child
 * units, measures the children and turns mirror, scale, angle and offset into one matrix for the
 * whole group. The children sit in the Polyline base, and the getters sort them into units and
 * plain shapes by cast. A change to the data or to a child shows in the placement only after
 * another build().
 */
#include "PolylineUnit.h"

#include "UnitVisitors.h"

#include "mpParser.h"

namespace Shapeline {

PolylineUnit::PolylineUnit() = default;

PolylineUnit::PolylineUnit(ShapeData data)
    : m_data(std::move(data))
{
}

// Cloning the children keeps a later build() of the copy from touching the source's shapes. The
// expressions come along but the matrix does not, so the copy needs its own build() to be placed.
PolylineUnit::PolylineUnit(const PolylineUnit &other)
    : osg::Object()
    , IShapeUnit()
    , Polyline()
    , m_data(other.m_data)
{
    IShapeUnit::operator=(other);
    for (const osg::ref_ptr<ShapeObject> &child : other.getShapelines()) {
        if (child)
            Polyline::addShapeObject(child->clone());
    }
}

PolylineUnit &PolylineUnit::operator=(const PolylineUnit &other)
{
    IShapeUnit::operator=(other);
    Polyline::operator=(other);
    m_data = other.m_data;
    return *this;
}

PolylineUnit::~PolylineUnit() = default;

void PolylineUnit::build()
{
    mup::ParserX &parser = createmuParser();
    const float bx = evalFloat(parser, m_data.begin.x);
    const float by = evalFloat(parser, m_data.begin.y);
    const float angle = evalFloat(parser, m_data.angle);

    // Nested units are built before the measuring below, since the scale depends on their size.
    // Each gets this unit's parser first because its own build() evaluates expressions too.
    for (IShapeUnit *unit : getUnits()) {
        unit->setmuParser(getmuParser());
        unit->build();
    }

    ShapeBoundingVisitor bounds;
    for (ShapeObject *child : getShapes())
        bounds.visit(*child);
    const osg::BoundingBoxImpl<osg::Vec3f> &box = bounds.getBoundingBox();
    const osg::Vec3f c = (box._min + box._max) * 0.5f;
    const float bw = box._max.x() - box._min.x();
    const float bh = box._max.y() - box._min.y();

    float sx = 1.0f;
    float sy = 1.0f;
    if (m_data.scaleType == ScaleType::XY) {
        sx = evalFloat(parser, m_data.scale.x);
        sy = evalFloat(parser, m_data.scale.y);
    } else if (m_data.scaleType == ScaleType::WidthHeight) {
        const double w = evalDouble(parser, m_data.width);
        const double h = evalDouble(parser, m_data.height);
        // A negative size counts as not given, and a single given size sets both factors to keep
        // the proportions: a 200 by 100 box with width 50 and height -1 gets 50 / 200 = 0.25 and
        // ends up 50 by 25. A box without area keeps factor 1, which avoids a division by zero.
        if (bw * bh > 0.0f) {
            if (w >= 0.0 && h < 0.0) {
                sx = sy = float(w / double(bw));
            } else if (h >= 0.0 && w < 0.0) {
                sx = sy = float(h / double(bh));
            } else if (w >= 0.0 && h >= 0.0) {
                sx = float(w / double(bw));
                sy = float(h / double(bh));
            }
        }
    }

    const osg::Vec3d centre(c);
    const osg::Matrixd toCentre = osg::Matrixd::translate(-centre);
    const osg::Matrixd fromCentre = osg::Matrixd::translate(centre);
    const float radians = angle * 3.1415927f / 180.0f;
    // Row vectors: the leftmost factor acts first.
    osg::Matrixd m = toCentre;
    m *= osg::Matrixd::scale(m_data.isHMirror ? -1.0 : 1.0, m_data.isVMirror ? -1.0 : 1.0, 1.0);
    // Moving back here makes scale and rotation act about the origin, and the later toCentre
    // cancels the final fromCentre. With the centre at x = 10, factor 2 and no angle or offset,
    // the centre lands at 20 instead of staying at 10.
    if (!m_data.isCenterScale)
        m *= fromCentre;
    m *= osg::Matrixd::scale(sx, sy, 0.0);
    m *= osg::Matrixd::rotate(double(radians), osg::Vec3d(0.0, 0.0, 1.0));
    if (!m_data.isCenterScale)
        m *= toCentre;
    m *= fromCentre;
    m *= osg::Matrixd::translate(bx, by, 0.0);
    setMatrix(m);
    onchange();
}

PolylineUnit *PolylineUnit::clone() const
{
    return new PolylineUnit(*this);
}

const Shapeline::ShapeType &PolylineUnit::getShapeType() const
{
    return ShapeObject::getShapeType();
}

void PolylineUnit::setShapeData(ShapeData data)
{
    // Nothing is evaluated here; the matrix keeps its old placement until build().
    m_data = std::move(data);
}

void PolylineUnit::addShapeObject(Shapeline::IShapeUnit *unit)
{
    if (unit)
        Polyline::addShapeObject(unit->asShapeObject());
}

void PolylineUnit::addShapeObject(Shapeline::ShapeObject *shape)
{
    Polyline::addShapeObject(shape);
}

std::vector<Shapeline::IShapeUnit *> PolylineUnit::getUnits() const
{
    std::vector<IShapeUnit *> units;
    for (const osg::ref_ptr<ShapeObject> &child : getShapelines()) {
        // A null child casts to null, so it needs no test of its own. The returned pointers are
        // borrowed from the child list.
        if (auto *unit = dynamic_cast<IShapeUnit *>(child.get()))
            units.push_back(unit);
    }
    return units;
}

std::vector<Shapeline::ShapeObject *> PolylineUnit::getShapes() const
{
    std::vector<ShapeObject *> shapes;
    for (const osg::ref_ptr<ShapeObject> &child : getShapelines()) {
        if (child)
            shapes.push_back(child.get());
    }
    return shapes;
}

std::vector<Shapeline::ShapeObject *> PolylineUnit::getShapesNotUnit() const
{
    std::vector<ShapeObject *> shapes;
    for (const osg::ref_ptr<ShapeObject> &child : getShapelines()) {
        if (child && !dynamic_cast<IShapeUnit *>(child.get()))
            shapes.push_back(child.get());
    }
    return shapes;
}

} // namespace Shapeline
