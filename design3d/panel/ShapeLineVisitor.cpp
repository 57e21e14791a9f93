/*
 * Tallies how many outline pieces share each whole-number length: straight shapes are split into
 * segments by getLineData, curves add one entry each, and all counts accumulate in m_lenCount.
 */
#include "ShapeLineVisitor.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"

#include <cmath>

ShapeLineVisitor::ShapeLineVisitor(float precision)
    : m_precision(precision)
{
}

void ShapeLineVisitor::apply(Shapeline::Rectangle &rectangle)
{
    getLineData(rectangle.getPoints());
}

void ShapeLineVisitor::apply(Shapeline::Polyline &polyline)
{
    getLineData(polyline.getPoints());
}

void ShapeLineVisitor::apply(Shapeline::Circle &circle)
{
    // The circumference is cut, not rounded: radius 10 gives 62.83 and counts under 62.
    ++m_lenCount[static_cast<std::int32_t>(circle.getRadius() * 6.283185307179586)];
}

void ShapeLineVisitor::apply(Shapeline::Arc &arc)
{
    osg::Vec3d centre;
    double radius = 0, begin = 0, end = 0;
    arc.getData(centre, radius, begin, end);
    // Arc length is angle times radius, so the angles must be radians; fabs makes the sweep
    // direction irrelevant.
    ++m_lenCount[static_cast<std::int32_t>(std::fabs(end - begin) * radius)];
}

void ShapeLineVisitor::apply(Shapeline::Line &line)
{
    getLineData(line.getPoints());
}

void ShapeLineVisitor::getLineData(const osg::ref_ptr<osg::Vec3dArray> &points)
{
    if (!points || points->size() < 2)
        return;
    // Only neighbouring points are paired, so a closing edge counts only if the first point is
    // repeated at the end.
    for (size_t i = 1; i < points->size(); ++i) {
        const osg::Vec3d &a = (*points)[i - 1];
        const osg::Vec3d &b = (*points)[i];
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const auto len = static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
        // Lengths below 1 truncate to 0 and are dropped, including repeated points.
        if (len > 0)
            ++m_lenCount[len];
    }
}
