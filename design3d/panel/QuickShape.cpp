/*
 * Cuts arcs, bevels and rectangular notches into a closed outline made of formula lines. An
 * IQuickShape gives its segments and end points as formula text in w and h, written for a
 * clockwise walk with y running from 0 down to -h. QuickShapeCreater keeps one shape per location;
 * it finds the sides with locate, shortens the two lines to the shape's ends and puts the segments
 * between them. On a counter-clockwise outline the ends are swapped and the segments reversed. A
 * failed install puts the outline back, and the panel is written after success.
 */
#include "QuickShape.h"

#include "Panel.h"

#include "ArcUnit.h"
#include "Line.h"
#include "LineUnit.h"
#include "Polyline.h"
#include "Scene.h"

#include "common/NumberText.h"

#include "mpParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Shapeline {

namespace {

// Formula texts: "%f" in the C locale, whatever the user's.
std::string text(float value)
{
    return velmor::fixedNumberText(double(value));
}

bool isCorner(ShapeLocation location)
{
    return location == LeftTop || location == RightTop || location == LeftBottom
        || location == RightBottom;
}

// begin and end are read only with a centre, so they may be null without one; the arc then carries
// just its radius.
ArcUnit *makeArc(const std::string &radius, const SPoint *centre, const char *begin,
                 const char *end)
{
    ArcUnit::ShapeData data;
    data.radius = radius;
    if (centre) {
        data.center = *centre;
        data.beginAngle = begin;
        data.endAngle = end;
    }
    return new ArcUnit(data);
}

// Treats the list as a ring and removes what lies after first and before second. In A B C D E with
// first D and second B, E and A go and B C D stay. The two must differ: with one shape given twice
// the second branch would remove all the others.
void eraseBetween(ShapeObjectList &outline, ShapeObject *first, ShapeObject *second)
{
    auto f = std::find_if(outline.begin(), outline.end(),
                          [first](const osg::ref_ptr<ShapeObject> &s) { return s.get() == first; });
    auto s = std::find_if(outline.begin(), outline.end(),
                          [second](const osg::ref_ptr<ShapeObject> &o) { return o.get() == second; });
    if (f == outline.end() || s == outline.end())
        throw std::logic_error("在列表中无法找到对象");
    if (std::distance(outline.begin(), f) < std::distance(outline.begin(), s)) {
        outline.erase(std::next(f), s);
    } else {
        outline.erase(std::next(f), outline.end());
        outline.erase(outline.begin(), s);
    }
}

// The shapes library's tolerance: points this close in each coordinate are one point
// (closing and linking compare so). A line whose ends are one point by it is a repeated
// vertex or a corner stub (common in DXF outlines) and lies on no side, whatever its
// direction; a length limit let diagonal stubs of up to 0.014 pass as sides.
constexpr double kSamePoint = 0.01;

// Both coordinates have to be close: 0.005 by 30 is a side, 0.01 by 0.01 is a stub.
bool isStub(const osg::Vec3d &p0, const osg::Vec3d &p1)
{
    // The slack absorbs the rounding of "w-0.01" and the like.
    constexpr double slack = 1e-9;
    return std::fabs(p1.x() - p0.x()) <= kSamePoint + slack && std::fabs(p1.y() - p0.y()) <= kSamePoint + slack;
}

// The outline's vertices in walking order, arcs interpolated, repeated vertices dropped.
std::vector<osg::Vec3d> outlineVertices(const ShapeObjectList &outline)
{
    std::vector<osg::Vec3d> v;
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        const osg::ref_ptr<osg::Vec3dArray> pts = s ? s->getPoints() : nullptr;
        if (!pts)
            continue;
        for (const osg::Vec3d &p : *pts) {
            if (v.empty() || (p - v.back()).length() > 1e-6)
                v.push_back(p);
        }
    }
    // The ring is kept without its closing point, because signedArea and isSimple wrap round from
    // the last vertex to the first.
    while (v.size() > 1 && (v.front() - v.back()).length() <= 1e-6)
        v.pop_back();
    return v;
}

// Shoelace sum, positive for a counter-clockwise ring: (0,0), (2,0), (2,1), (0,1) gives 2.
// installAll compares signs to see that the walk was not turned round.
double signedArea(const std::vector<osg::Vec3d> &v)
{
    double a = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const osg::Vec3d &p = v[i];
        const osg::Vec3d &q = v[(i + 1) % v.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return a / 2;
}

// Positive when b lies to the left of the direction from o to a, zero when the three are on one
// line.
double cross(const osg::Vec3d &o, const osg::Vec3d &a, const osg::Vec3d &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Tests the bounding box alone, so it answers just for a p already known to be on the line through
// a and b.
bool onSegment(const osg::Vec3d &p, const osg::Vec3d &a, const osg::Vec3d &b)
{
    return std::min(a.x(), b.x()) - 1e-9 <= p.x() && p.x() <= std::max(a.x(), b.x()) + 1e-9
        && std::min(a.y(), b.y()) - 1e-9 <= p.y() && p.y() <= std::max(a.y(), b.y()) + 1e-9;
}

// Segments a-b and c-d meet (touching counts), in the plane.
bool segmentsMeet(const osg::Vec3d &a, const osg::Vec3d &b, const osg::Vec3d &c, const osg::Vec3d &d)
{
    const double eps = 1e-9;
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // The first test finds true crossings, where each segment's ends lie on opposite sides of the
    // other. The second finds an end touching the other segment and overlaps on one line.
    if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
        return true;
    return (std::fabs(d1) <= eps && onSegment(a, c, d)) || (std::fabs(d2) <= eps && onSegment(b, c, d))
        || (std::fabs(d3) <= eps && onSegment(c, a, b)) || (std::fabs(d4) <= eps && onSegment(d, a, b));
}

bool isSimple(const std::vector<osg::Vec3d> &v)
{
    const size_t n = v.size();
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue; // neighbours share a vertex
            if (segmentsMeet(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

// Where a point lies along a line from its begin (0) to its end (1).
double alongLine(const osg::Vec3d &p, const osg::Vec3d &begin, const osg::Vec3d &end)
{
    const osg::Vec3d d = end - begin;
    const double l2 = d.length2();
    // The projection on the line as a share of its length: for a line from 0 to 4, a point at 1
    // gives 0.25 and one at -1 gives -0.25. A line without length gives 0.
    return l2 > 0 ? ((p - begin) * d) / l2 : 0.0;
}

// The outline as it was before one location was installed: the list and the shape data of
// every line unit in it, which installing changes in place.
struct OutlineSnapshot
{
    // The list shares the shapes with the outline, which keeps removed ones alive, while the line
    // data are copies.
    ShapeObjectList shapes;
    std::vector<std::pair<osg::ref_ptr<LineUnit>, LineUnit::ShapeData>> lines;

    explicit OutlineSnapshot(const ShapeObjectList &outline)
        : shapes(outline)
    {
        for (const osg::ref_ptr<ShapeObject> &s : outline) {
            if (auto *line = dynamic_cast<LineUnit *>(s.get()))
                lines.emplace_back(line, line->getShapeData());
        }
    }
    // Points are rebuilt from the old data, since build is what turns formulas into points.
    // Segments put in since the snapshot drop out with the list.
    void restore(ShapeObjectList &outline) const
    {
        for (const auto &entry : lines) {
            entry.first->seShapetData(entry.second);
            entry.first->build();
        }
        outline = shapes;
    }
};

// Sizes become formula text: inf or NaN would reach the parser only after the outline
// was cut open.
bool hasFiniteSizes(const IQuickShape &shape)
{
    float radius = 0;
    if (auto *outer = dynamic_cast<const Outer_arcQuickShape *>(&shape))
        radius = outer->R;
    else if (auto *inner = dynamic_cast<const Inner_arcQuickShape *>(&shape))
        radius = inner->R;
    return std::isfinite(shape.A) && std::isfinite(shape.B) && std::isfinite(shape.C) && std::isfinite(radius);
}

} // namespace

// ---- IQuickShape ------------------------------------------------------------------------

IQuickShape::IQuickShape() = default;
IQuickShape::IQuickShape(float a, float b, float c)
    : A(a)
    , B(b)
    , C(c)
{
}
IQuickShape::IQuickShape(const IQuickShape &other)
    : osg::Referenced()
    , A(other.A)
    , B(other.B)
    , C(other.C)
    , m_location(other.m_location)
{
}
IQuickShape &IQuickShape::operator=(const IQuickShape &other)
{
    A = other.A;
    B = other.B;
    C = other.C;
    m_location = other.m_location;
    return *this;
}
IQuickShape::~IQuickShape() = default;

void IQuickShape::setLocation(ShapeLocation location)
{
    m_location = location;
}

bool IQuickShape::isCanSetup(ShapeLocation) const
{
    return true;
}

// Sixteen points, numbered clockwise from the top left: 0 to 3 on the top, 4 to 7 down the right
// side, 8 to 11 back along the bottom, 12 to 15 up the left side. A is measured along x and B
// along y. C is the gap from the left end or the top end to a shape set on a side.
SPoint IQuickShape::getPoint(unsigned index) const
{
    const std::string a = text(A), b = text(B), c = text(C);
    switch (index) {
    case 0: return {a, "0"};
    case 1: return {c, "0"};
    case 2: return {c + "+" + a, "0"};
    case 3: return {"w-" + a, "0"};
    case 4: return {"w", "-" + b};
    case 5: return {"w", "-" + c};
    case 6: return {"w", "-" + c + "-" + b};
    case 7: return {"w", b + "-h"};
    case 8: return {"w-" + a, "-h"};
    case 9: return {c + "+" + a, "-h"};
    case 10: return {c, "-h"};
    case 11: return {a, "-h"};
    case 12: return {"0", "-h+" + b};
    case 13: return {"0", "-" + c + "-" + b};
    case 14: return {"0", "-" + c};
    case 15: return {"0", "-" + b};
    default: throw std::logic_error("没有找到对应的点");
    }
}

// The point where a clockwise walk reaches the shape. For Top with C 100 and A 50 it is x 100 and
// the end is x 150; for Left the walk goes up, so it is the lower point.
SPoint IQuickShape::getBeginPoint() const
{
    switch (m_location) {
    case Left: return getPoint(13);
    case Right: return getPoint(5);
    case Top: return getPoint(1);
    case Bottom: return getPoint(9);
    case LeftTop: return getPoint(15);
    case RightTop: return getPoint(3);
    case RightBottom: return getPoint(7);
    case LeftBottom: return getPoint(11);
    default: throw std::logic_error("找不到起始点");
    }
}

SPoint IQuickShape::getEndPoint() const
{
    switch (m_location) {
    case Left: return getPoint(14);
    case Right: return getPoint(6);
    case Top: return getPoint(2);
    case Bottom: return getPoint(10);
    case LeftTop: return getPoint(0);
    case RightTop: return getPoint(4);
    case RightBottom: return getPoint(8);
    case LeftBottom: return getPoint(12);
    default: throw std::logic_error("找不到结束点");
    }
}

// ---- kinds -------------------------------------------------------------------------------

EmptyQuickShape::EmptyQuickShape()
    : IQuickShape(0, 0, 0)
{
}

Outer_arcQuickShape::Outer_arcQuickShape(float r, float c)
    : IQuickShape(r, r, c)
    , R(r)
{
}

bool Outer_arcQuickShape::isCanSetup(ShapeLocation location) const
{
    return isCorner(location);
}

// The angles fall, which keeps the arc bulging outwards. For LeftTop with R 30 the centre is
// (30,-30): 180 is (0,-30) and 90 is (30,0), the same points getBeginPoint and getEndPoint give. A
// location that is no corner yields an arc with a radius and no centre.
ShapeObjectList Outer_arcQuickShape::getShape()
{
    const std::string r = text(R);
    SPoint centre;
    const char *begin = nullptr;
    const char *end = nullptr;
    switch (m_location) {
    case LeftTop: centre = {r, "-" + r}; begin = "180"; end = "90"; break;
    case RightTop: centre = {"w-" + r, "-" + r}; begin = "90"; end = "0"; break;
    case RightBottom: centre = {"w-" + r, "-h+" + r}; begin = "0"; end = "-90"; break;
    case LeftBottom: centre = {r, "-h+" + r}; begin = "-90"; end = "-180"; break;
    default: break;
    }
    return {makeArc(r, begin ? &centre : nullptr, begin, end)};
}

Inner_arcQuickShape::Inner_arcQuickShape(float r, float c)
    : IQuickShape(r, r, c)
    , R(r)
{
}

// Sets A and B from the radius before the location is stored. A half circle on a side takes 2R
// along it and R in depth: R 20 on Left gives A 20 and B 40. A corner's quarter circle takes R
// both ways. getPoint reads A and B, so the location has to be set first.
void Inner_arcQuickShape::setLocation(ShapeLocation location)
{
    if (location == Left || location == Right) {
        A = R;
        B = 2 * R;
    } else if (location == Top || location == Bottom) {
        A = 2 * R;
        B = R;
    } else {
        A = B = R;
    }
    IQuickShape::setLocation(location);
}

// The angles rise here, so the arc curves into the panel around a centre on the edge or corner.
// For Left, -90 is the lower end at -C-2R and 90 the upper end at -C.
ShapeObjectList Inner_arcQuickShape::getShape()
{
    const std::string r = text(R), c = text(C);
    SPoint centre;
    const char *begin = nullptr;
    const char *end = nullptr;
    switch (m_location) {
    case Left: centre = {"0", "-" + c + "-" + r}; begin = "-90"; end = "90"; break;
    case Right: centre = {"w", "-" + c + "-" + r}; begin = "90"; end = "270"; break;
    case Top: centre = {c + "+" + r, "0"}; begin = "-180"; end = "0"; break;
    case Bottom: centre = {c + "+" + r, "-h"}; begin = "0"; end = "180"; break;
    case LeftTop: centre = {"0", "0"}; begin = "-90"; end = "0"; break;
    case RightTop: centre = {"w", "0"}; begin = "-180"; end = "-90"; break;
    case RightBottom: centre = {"w", "-h"}; begin = "90"; end = "180"; break;
    case LeftBottom: centre = {"0", "-h"}; begin = "0"; end = "90"; break;
    default: break;
    }
    return {makeArc(r, begin ? &centre : nullptr, begin, end)};
}

Right_angleQuickShape::Right_angleQuickShape(float a, float b, float c)
    : IQuickShape(a, b, c)
{
}

// A side gets three lines forming a notch, a corner two lines forming a step. LeftTop with A 50
// and B 30 runs (0,-30), (50,-30), (50,0).
ShapeObjectList Right_angleQuickShape::getShape()
{
    const std::string a = text(A), b = text(B);
    std::vector<SPoint> p;
    switch (m_location) {
    case Left: p = {getPoint(13), {a, getPoint(13).y}, {a, getPoint(14).y}, getPoint(14)}; break;
    case Right:
        p = {getPoint(5), {"w-" + a, getPoint(5).y}, {"w-" + a, getPoint(6).y}, getPoint(6)};
        break;
    case Top: p = {getPoint(1), {getPoint(1).x, "-" + b}, {getPoint(2).x, "-" + b}, getPoint(2)}; break;
    case Bottom:
        p = {getPoint(9), {getPoint(9).x, b + "-h"}, {getPoint(10).x, b + "-h"}, getPoint(10)};
        break;
    case LeftTop: p = {getPoint(15), {getPoint(0).x, getPoint(15).y}, getPoint(0)}; break;
    case RightTop: p = {getPoint(3), {getPoint(3).x, getPoint(4).y}, getPoint(4)}; break;
    case RightBottom: p = {getPoint(7), {getPoint(8).x, getPoint(7).y}, getPoint(8)}; break;
    case LeftBottom: p = {getPoint(11), {getPoint(11).x, getPoint(12).y}, getPoint(12)}; break;
    default: break;
    }
    if (p.size() < 2)
        throw std::out_of_range("no points for this location");
    ShapeObjectList lines;
    for (size_t i = 1; i < p.size(); ++i)
        lines.push_back(new LineUnit({p[i - 1], p[i]}));
    return lines;
}

Bevel_angleQuickShape::Bevel_angleQuickShape(float a, float b)
    : IQuickShape(a, b, 0)
{
}

bool Bevel_angleQuickShape::isCanSetup(ShapeLocation location) const
{
    return isCorner(location);
}

ShapeObjectList Bevel_angleQuickShape::getShape()
{
    // The begin and end points of a side lie on that side, so a bevel there would cut nothing.
    if (!isCorner(m_location))
        throw std::out_of_range("no points for this location");
    return {new LineUnit({getBeginPoint(), getEndPoint()})};
}

// ---- QuickShapeCreater -------------------------------------------------------------------

void QuickShapeCreater::setLocationShapeMap(ShapeLocation location, IQuickShape *shape)
{
    // Held at once, so a refused shape is freed rather than leaked.
    osg::ref_ptr<IQuickShape> held(shape);
    // Checked before storing, so a refused shape leaves the map as it was. A second shape at one
    // location replaces the first.
    if (!held || !held->isCanSetup(location))
        throw std::logic_error("在指定位置，不能设置该形状");
    m_shapes[location] = held;
}

bool QuickShapeCreater::IsEraseLine(ShapeLocation location)
{
    return location == Left || location == Right || location == Top || location == Bottom;
}

SPoint QuickShapeCreater::GetLocationPoint(ShapeLocation location)
{
    switch (location) {
    case LeftTop: return {"0", "0"};
    case RightTop: return {"w", "0"};
    case LeftBottom: return {"0", "-h"};
    case RightBottom: return {"w", "-h"};
    default: throw std::logic_error("没有找到点");
    }
}

// Changes the formulas alone, so both lines need a build afterwards. first keeps its begin and
// second its end.
void QuickShapeCreater::SetShapeUnitPoint(LineUnit *first, const SPoint &p, LineUnit *second,
                                          const SPoint &q)
{
    LineUnit::ShapeData a = first->getShapeData();
    a.end = p;
    first->seShapetData(a);
    LineUnit::ShapeData b = second->getShapeData();
    b.begin = q;
    second->seShapetData(b);
}

// Returns the line or lines at a location in walking order, or an empty list when a needed side
// has no straight line. A side is made of the axis-parallel lines with the extreme coordinate, so
// a notched side comes back in several pieces.
ShapeObjectList QuickShapeCreater::locate(const ShapeObjectList &outline, ShapeLocation location,
                                          bool) const
{
    struct Group
    {
        double key;
        bool smallest;
        std::vector<osg::ref_ptr<ShapeObject>> lines;
        // A line at the same coordinate joins the group, a more extreme one starts it afresh. For
        // left, lines at x 50, 0, 20 and 0 leave the two at 0.
        void offer(double k, ShapeObject *line)
        {
            if (std::fabs(k - key) <= 1e-6) {
                lines.push_back(line);
            } else if (smallest ? k < key : k > key) {
                lines.clear();
                key = k;
                lines.push_back(line);
            }
        }
    };
    Group left{999999, true, {}}, right{-999999, false, {}};
    Group bottom{999999, true, {}}, top{-999999, false, {}};
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        if (!dynamic_cast<Line *>(s.get()))
            continue;
        osg::ref_ptr<osg::Vec3dArray> pts = s->getPoints();
        if (!pts || pts->size() != 2)
            continue;
        const osg::Vec3d p0 = pts->front(), p1 = pts->back();
        if (isStub(p0, p1))
            continue;
        // A vertical line is offered to both sides, and the extremes decide which it belongs to.
        if (std::fabs(p1.x() - p0.x()) <= kSamePoint) {
            left.offer(p0.x(), s.get());
            right.offer(p0.x(), s.get());
        }
        if (std::fabs(p1.y() - p0.y()) <= kSamePoint) {
            bottom.offer(p0.y(), s.get());
            top.offer(p0.y(), s.get());
        }
    }
    auto firstPoint = [](const osg::ref_ptr<ShapeObject> &s) { return s->getPoints()->front(); };
    // Sorted as a clockwise walk meets them: up the left, right along the top, down the right,
    // back along the bottom. The corner cases below rely on this when they take front and back.
    std::sort(left.lines.begin(), left.lines.end(),
              [&](auto &a, auto &b) { return firstPoint(a).y() < firstPoint(b).y(); });
    std::sort(right.lines.begin(), right.lines.end(),
              [&](auto &a, auto &b) { return firstPoint(a).y() > firstPoint(b).y(); });
    std::sort(top.lines.begin(), top.lines.end(),
              [&](auto &a, auto &b) { return firstPoint(a).x() < firstPoint(b).x(); });
    std::sort(bottom.lines.begin(), bottom.lines.end(),
              [&](auto &a, auto &b) { return firstPoint(a).x() > firstPoint(b).x(); });

    if (((location & Left) && left.lines.empty()) || ((location & Right) && right.lines.empty())
        || ((location & Top) && top.lines.empty())
        || ((location & Bottom) && bottom.lines.empty()))
        return {};

    const bool clockwise = ShapeObject::IsClockwise(outline);
    auto pair = [clockwise](const osg::ref_ptr<ShapeObject> &a,
                            const osg::ref_ptr<ShapeObject> &b) -> ShapeObjectList {
        if (clockwise)
            return {a, b};
        return {b, a};
    };
    // A side comes in walking order too: on a counter-clockwise outline a notched side
    // would otherwise join its pieces the wrong way round when installed again.
    auto side = [clockwise](const std::vector<osg::ref_ptr<ShapeObject>> &lines) {
        ShapeObjectList result(lines.begin(), lines.end());
        if (!clockwise)
            result.reverse();
        return result;
    };
    switch (location) {
    case Left: return side(left.lines);
    case Right: return side(right.lines);
    case Top: return side(top.lines);
    case Bottom: return side(bottom.lines);
    // The pieces next to the corner: the topmost of the left side and the leftmost of the top.
    case LeftTop: return pair(left.lines.back(), top.lines.front());
    case RightTop: return pair(top.lines.back(), right.lines.front());
    case RightBottom: return pair(right.lines.back(), bottom.lines.front());
    case LeftBottom: return pair(bottom.lines.back(), left.lines.front());
    default: return {};
    }
}

void QuickShapeCreater::install(ShapeObjectList &outline)
{
    m_installed.clear();
    for (const auto &entry : m_shapes) {
        if (entry.second && !hasFiniteSizes(*entry.second))
            throw std::logic_error("异形尺寸无效");
    }
    // All locations or none: a failure at any of them, the formula parser's included (its
    // errors are no std::exception), leaves the outline as it was given.
    const OutlineSnapshot given(outline);
    try {
        installAll(outline);
    } catch (const mup::ParserError &e) {
        given.restore(outline);
        m_installed.clear();
        throw std::logic_error("异形公式错误：" + e.GetMsg());
    } catch (...) {
        given.restore(outline);
        m_installed.clear();
        throw;
    }
}

void QuickShapeCreater::installAll(ShapeObjectList &outline)
{
    if (!ShapeObject::IsClose(outline, 0.001))
        throw std::logic_error("设置图形不是闭合图形");
    const bool clockwise = ShapeObject::IsClockwise(outline);

    std::shared_ptr<mup::ParserX> parser;
    bool haveUnit = false;
    // New segments share the parser of the first unit found, so that w and h mean the same in them
    // as in the outline.
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        if (auto *unit = dynamic_cast<IShapeUnit *>(s.get())) {
            parser = unit->getmuParser();
            haveUnit = true;
            break;
        }
    }
    if (!haveUnit || !parser)
        throw std::logic_error("图形不符合要求");

    for (const auto &entry : m_shapes) {
        const ShapeLocation location = entry.first;
        IQuickShape *shape = entry.second.get();
        if (!shape || !shape->isVaild())
            continue;
        // Located anew for each shape, because the ones before it may have changed the outline.
        ShapeObjectList located = locate(outline, location, true);
        // Two pieces on a side mean it has a gap already; the new shape takes the place of what
        // lies between them. A side in more pieces is refused.
        if (located.empty() || located.size() > 2)
            throw std::logic_error("无法定位异形位置");
        // A corner whose two sides are one line cannot take a shape between them.
        if (located.size() == 2 && located.front() == located.back())
            throw std::logic_error("无法定位异形位置");
        const OutlineSnapshot before(outline);
        const std::vector<osg::Vec3d> beforeVertices = outlineVertices(outline);
        const double beforeArea = signedArea(beforeVertices);
        const size_t installedBefore = m_installed.size();
        // Nothing of this location is kept unless the new outline is sound.
        auto refuse = [&](const char *message) {
            before.restore(outline);
            m_installed.resize(installedBefore);
            throw std::logic_error(message);
        };
        // Still one outline, walked the same way round, enclosing some area, and no more
        // crossing itself than before.
        auto checkResult = [&]() {
            const std::vector<osg::Vec3d> after = outlineVertices(outline);
            const double afterArea = signedArea(after);
            if (!ShapeObject::IsClose(outline, 0.001) || std::fabs(afterArea) < 1e-6
                || (afterArea > 0) != (beforeArea > 0) || (!isSimple(after) && isSimple(beforeVertices)))
                refuse("图形错位，生成的不是连续图形");
        };
        // Must come before getShape and the begin and end points, which depend on the location.
        shape->setLocation(location);
        ShapeObjectList segments = shape->getShape();

        // No segments means the location is to be made plain again. A side in two pieces becomes
        // one line; a corner has both lines drawn out to the corner point. A side in one piece has
        // nothing to undo.
        if (segments.empty()) {
            if (located.size() != 2)
                continue;
            auto *first = dynamic_cast<LineUnit *>(located.front().get());
            auto *second = dynamic_cast<LineUnit *>(located.back().get());
            if (!first || !second)
                continue;
            LineUnit::ShapeData a = first->getShapeData();
            LineUnit::ShapeData b = second->getShapeData();
            if (IsEraseLine(location)) {
                // Both lines take the full length, from a's begin to b's end; the first is removed
                // below, once eraseBetween no longer needs it as a mark.
                a.end = b.end;
                b.begin = a.begin;
            } else {
                a.end = b.begin = GetLocationPoint(location);
            }
            first->seShapetData(a);
            second->seShapetData(b);
            first->build();
            second->build();
            eraseBetween(outline, first, second);
            if (IsEraseLine(location))
                outline.remove(located.front());
            checkResult();
            continue;
        }

        // Both joins must be line units; checked before the outline changes.
        for (const osg::ref_ptr<ShapeObject> &s : located) {
            if (!dynamic_cast<LineUnit *>(s.get()))
                throw std::logic_error("图形不符合要求");
        }
        // An uncut side is split: the copy goes in front and becomes the first part, the line
        // itself stays as the second. eraseBetween and the insertion then work as for a corner.
        if (located.size() == 1) {
            osg::ref_ptr<ShapeObject> line = located.front();
            osg::ref_ptr<ShapeObject> copy = line->clone();
            outline.insert(std::find(outline.begin(), outline.end(), line), copy);
            located = {copy, line};
        }
        auto *first = dynamic_cast<LineUnit *>(located.front().get());
        auto *second = dynamic_cast<LineUnit *>(located.back().get());
        // The old ends are read before the lines are cut, since the fit below is measured against
        // them.
        const osg::Vec3d firstBegin = first->getPoints()->front(), firstEnd = first->getPoints()->back();
        const osg::Vec3d secondBegin = second->getPoints()->front(), secondEnd = second->getPoints()->back();
        SPoint begin = shape->getBeginPoint();
        SPoint end = shape->getEndPoint();
        if (!clockwise)
            std::swap(begin, end);
        SetShapeUnitPoint(first, begin, second, end);
        first->build();
        second->build();
        // The shape must fit the sides it replaces: each cut line keeps its direction.
        const double cutFirst = alongLine(first->getPoints()->back(), firstBegin, firstEnd);
        const double cutSecond = alongLine(second->getPoints()->front(), secondBegin, secondEnd);
        // A top side from 0 to 600 cut at 100 and 150 gives 0.17 and 0.25; a cut at 700 gives 1.17
        // and is refused. Written as a negated range so that NaN is refused as well.
        if (!(cutFirst >= -1e-6 && cutFirst <= 1 + 1e-6) || !(cutSecond >= -1e-6 && cutSecond <= 1 + 1e-6))
            refuse("图形错位，生成的不是连续图形");
        eraseBetween(outline, first, second);

        // Turning the list alone would leave the segments running backwards, so both the segments
        // and their order are reversed.
        if (!clockwise) {
            for (const osg::ref_ptr<ShapeObject> &s : segments)
                s->reverse();
            segments.reverse();
        }
        for (const osg::ref_ptr<ShapeObject> &s : segments) {
            if (auto *unit = dynamic_cast<IShapeUnit *>(s.get())) {
                unit->setmuParser(parser);
                unit->build();
            }
        }
        // Goes in front of second. If first ends the list and second starts it, the segments land
        // at the head, which is still between the two on the ring.
        auto at = std::find(outline.begin(), outline.end(), osg::ref_ptr<ShapeObject>(second));
        outline.insert(at, segments.begin(), segments.end());
        m_installed.insert(m_installed.end(), segments.begin(), segments.end());
        checkResult();
    }
    if (!ShapeObject::IsClose(outline, 0.001))
        throw std::logic_error("图形错位，生成的不是连续图形");
}

// install(outline) converts its own parser errors; this catch also covers those from building the
// panel's scene.
void QuickShapeCreater::install(Panel *panel)
{
    try {
        installInPanel(panel);
    } catch (const mup::ParserError &e) {
        throw std::logic_error("异形公式错误：" + e.GetMsg());
    }
}

// Needs an outline that is a Polyline. A rectangle is stored as the outline alone; otherwise the
// saved scene is loaded so that its other shapes are kept. setShape comes last, so a failed
// install does not change the stored text.
void QuickShapeCreater::installInPanel(Panel *panel)
{
    auto *polyline = panel ? dynamic_cast<Polyline *>(panel->getOutlineShape()) : nullptr;
    if (!polyline)
        throw std::logic_error("图形不符合要求");
    ShapeObjectList shapes = polyline->getShapelines();
    if (panel->isRectangle()) {
        install(shapes);
        panel->setShape(shapes);
        return;
    }
    felsig::Scene scene = panel->getShapeScene(true);
    scene.getOrCreateFormulaInfo("w")->value = text(panel->getXoyW());
    scene.getOrCreateFormulaInfo("h")->value = text(panel->getXoyD());
    scene.build();
    // Removed by ID before installing, since install drops lines from the list and those would
    // otherwise stay in the scene.
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        if (auto *unit = dynamic_cast<IShapeUnit *>(s.get()))
            scene.removeObj(unit->getID());
    }
    install(shapes);
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        if (auto *unit = dynamic_cast<IShapeUnit *>(s.get()))
            scene.addObj(unit);
        else
            scene.addObj(s.get());
    }
    panel->setShape(&scene);
}

// Tells which edges of box fall inside region, as location bits. A box from (0,-400) to (600,0)
// with a region from (-10,-50) to (50,10) gives Left and Top. Boxes that lie apart give 0, and so
// does a region well inside the box.
unsigned GetLocation(const osg::BoundingBoxImpl<osg::Vec3f> &box,
                     const osg::BoundingBoxImpl<osg::Vec3f> &region)
{
    if (std::min(box.xMax(), region.xMax()) < std::max(box.xMin(), region.xMin())
        || std::min(box.yMax(), region.yMax()) < std::max(box.yMin(), region.yMin())
        || std::max(box.zMin(), region.zMin()) > std::min(box.zMax(), region.zMax()))
        return 0;
    auto within = [](double v, double lo, double hi) { return lo - 0.01 <= v && v <= hi + 0.01; };
    unsigned bits = 0;
    if (within(box.xMax(), region.xMin(), region.xMax()))
        bits |= Right;
    if (within(box.xMin(), region.xMin(), region.xMax()))
        bits |= Left;
    if (within(box.yMax(), region.yMin(), region.yMax()))
        bits |= Top;
    if (within(box.yMin(), region.yMin(), region.yMax()))
        bits |= Bottom;
    return bits;
}

} // namespace Shapeline
