/*
 * Turns shapes into text, one bracketed item per point or arc, gathered in a single stream. Each
 * apply() reads a shape's geometry, and the convert methods shift it, mirror it in Y and format
 * it. The first point, its data and the last point carry over from shape to shape, so the order of
 * the visits decides which points are dropped as repeats and where the outline closes. makeClose()
 * belongs after the last shape.
 */
#include "DetailedLlistVisitor.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Rectangle.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <locale>
#include <stdexcept>

namespace {

constexpr double kNoPoint = double(INT64_MIN);

float dataNumber(const Json::Value &data, const char *key)
{
    // jsoncpp does not allow a lookup by name in a number, text or list, so this test must come
    // before it.
    if (!data.isObject())
        return 0;
    const Json::Value &v = data[key];
    return v.isNumeric() ? v.asFloat() : 0.0f;
}

bool samePoint(const osg::Vec2d &a, const osg::Vec2d &b)
{
    // Finer than the five decimals written: points 0.000002 apart count as different though they
    // may print alike.
    return std::fabs(a.x() - b.x()) <= 0.000001 && std::fabs(a.y() - b.y()) <= 0.000001;
}

} // namespace

DetailedLlistVisitor::DetailedLlistVisitor()
    : m_lastPoint(kNoPoint, kNoPoint)
{
    m_text.imbue(std::locale::classic());
    m_text.setf(std::ios::fixed);
    m_text.precision(5);
}

DetailedLlistVisitor::DetailedLlistVisitor(DetailedLlistVisitor &&other) noexcept = default;
DetailedLlistVisitor &DetailedLlistVisitor::operator=(DetailedLlistVisitor &&other) noexcept = default;
DetailedLlistVisitor::~DetailedLlistVisitor() = default;

std::string DetailedLlistVisitor::number(double value) const
{
    std::ostringstream out;
    // Commas separate the fields, so the decimal sign must stay a dot and digits ungrouped under
    // any global locale: 1234.5 gives 1234.50000.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(5);
    out << value;
    return out.str();
}

std::string DetailedLlistVisitor::dataText(const Json::Value &data) const
{
    if (!m_withData)
        return std::string();
    return "," + number(dataNumber(data, "face")) + "," + number(dataNumber(data, "depth")) + ","
           + number(dataNumber(data, "width"));
}

osg::Vec2d DetailedLlistVisitor::transformed(const osg::Vec2d &point) const
{
    // Shifted first, then mirrored: with shifts of 5 and 3, (10, 20) becomes (15, -23).
    return osg::Vec2d(point.x() + m_shiftX, -(point.y() + m_shiftY));
}

std::string DetailedLlistVisitor::vecToQString(osg::Vec2d point, const Json::Value &data)
{
    // Expects a point already transformed and leaves the stored points alone. The third field is
    // -1 here, where an arc has 1 or 0.
    return "(" + number(point.x()) + "," + number(point.y()) + ",-1" + dataText(data) + ");";
}

std::string DetailedLlistVisitor::convertPoint(const osg::Vec3d &point, const Json::Value &data)
{
    return convertPoint(osg::Vec2d(point.x(), point.y()), data);
}

std::string DetailedLlistVisitor::convertPoint(osg::Vec2d point, const Json::Value &data)
{
    const osg::Vec2d p = transformed(point);
    if (m_firstPoint && samePoint(p, m_lastPoint))
        return std::string(); // a repeated point
    const std::string text = vecToQString(p, data);
    m_lastPoint = p;
    if (!m_firstPoint) {
        m_firstPoint = std::make_unique<osg::Vec2d>(p);
        m_firstData = std::make_unique<Json::Value>(data);
    }
    return text;
}

std::string DetailedLlistVisitor::convertArc(const osg::Vec3d &begin, const osg::Vec3d &centre, bool clockwise,
                                             const osg::Vec3d &end, const Json::Value &data)
{
    return convertArc(osg::Vec2d(begin.x(), begin.y()), osg::Vec2d(centre.x(), centre.y()), clockwise,
                      osg::Vec2d(end.x(), end.y()), data);
}

std::string DetailedLlistVisitor::convertArc(osg::Vec2d begin, osg::Vec2d centre, bool clockwise, osg::Vec2d end,
                                             const Json::Value &data)
{
    std::string text;
    // The begin point is written only when nothing precedes the arc; otherwise the arc continues
    // from the item before it.
    if (!m_firstPoint) {
        text = convertPoint(begin, data);
        // makeClose() needs this data, and convertPoint() sets it only along with the first point,
        // so it stays empty for later lines too.
        m_firstData.reset(); // an outline that begins with an arc is not closed
    }
    const osg::Vec2d c = transformed(centre);
    const osg::Vec2d e = transformed(end);
    // Lets convertPoint() drop the first point of a line that starts where this arc ends.
    m_lastPoint = e;
    return text + "(" + number(e.x()) + "," + number(e.y()) + "," + (clockwise ? "1" : "0") + "," + number(c.x())
           + "," + number(c.y()) + dataText(data) + ");";
}

void DetailedLlistVisitor::apply(Shapeline::Line &line)
{
    if (!line.isVaild())
        return;
    const osg::ref_ptr<osg::Vec3dArray> points = line.getPoints();
    if (!points)
        return;
    for (const osg::Vec3d &p : *points)
        m_text << convertPoint(p, line.getProduceData());
}

void DetailedLlistVisitor::apply(Shapeline::Rectangle &rectangle)
{
    // The cast picks the Line overload; without it this method would call itself forever.
    apply(static_cast<Shapeline::Line &>(rectangle));
}

void DetailedLlistVisitor::apply(Shapeline::Circle &circle)
{
    if (!circle.isVaild())
        return;
    const osg::ref_ptr<osg::Vec3dArray> points = circle.getPoints();
    if (!points || points->empty())
        throw std::out_of_range("invalid vector<T> subscript");
    const osg::Vec3d first = points->front();
    if (!m_firstPoint) {
        m_text << convertPoint(first, circle.getProduceData());
        m_firstData = std::make_unique<Json::Value>(circle.getProduceData());
    }
    // Begin and end are the same point, which makes a full turn. A circle that opens the outline
    // ends on its first point, so makeClose() adds nothing right after it.
    m_text << convertArc(first, circle.getCenter(), circle.getIsClockwise(), first, circle.getProduceData());
}

void DetailedLlistVisitor::apply(Shapeline::Arc &arc)
{
    if (!arc.isVaild())
        return;
    osg::Vec3d centre;
    double radius = 0;
    double beginAngle = 0;
    double endAngle = 0;
    bool clockwise = false;
    arc.getData(centre, radius, beginAngle, endAngle, clockwise);
    m_text << convertArc(arc.getPointBegin(), centre, clockwise, arc.getPointEnd(), arc.getProduceData());
}

void DetailedLlistVisitor::makeClose()
{
    // The stored point is already transformed, so it skips convertPoint(), which would shift and
    // mirror it again.
    if (m_firstPoint && m_firstData && !samePoint(*m_firstPoint, m_lastPoint))
        m_text << vecToQString(*m_firstPoint, *m_firstData);
}
