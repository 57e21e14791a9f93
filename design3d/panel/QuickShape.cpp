#include "QuickShape.h"

#include "Panel.h"

#include "ArcUnit.h"
#include "Line.h"
#include "LineUnit.h"
#include "Polyline.h"
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Shapeline {

namespace {

std::string text(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(value));
    return buffer;
}

bool isCorner(ShapeLocation location)
{
    return location == LeftTop || location == RightTop || location == LeftBottom
        || location == RightBottom;
}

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
    if (!isCorner(m_location))
        throw std::out_of_range("no points for this location");
    return {new LineUnit({getBeginPoint(), getEndPoint()})};
}

// ---- QuickShapeCreater -------------------------------------------------------------------

void QuickShapeCreater::setLocationShapeMap(ShapeLocation location, IQuickShape *shape)
{
    if (!shape || !shape->isCanSetup(location))
        throw std::logic_error("在指定位置，不能设置该形状");
    m_shapes[location] = shape;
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

ShapeObjectList QuickShapeCreater::locate(const ShapeObjectList &outline, ShapeLocation location,
                                          bool) const
{
    struct Group
    {
        double key;
        bool smallest;
        std::vector<osg::ref_ptr<ShapeObject>> lines;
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
        if (std::fabs(p1.x() - p0.x()) <= 0.01) {
            left.offer(p0.x(), s.get());
            right.offer(p0.x(), s.get());
        }
        if (std::fabs(p1.y() - p0.y()) <= 0.01) {
            bottom.offer(p0.y(), s.get());
            top.offer(p0.y(), s.get());
        }
    }
    auto firstPoint = [](const osg::ref_ptr<ShapeObject> &s) { return s->getPoints()->front(); };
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
    if (!ShapeObject::IsClose(outline, 0.001))
        throw std::logic_error("设置图形不是闭合图形");
    const bool clockwise = ShapeObject::IsClockwise(outline);

    std::shared_ptr<mup::ParserX> parser;
    bool haveUnit = false;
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
        ShapeObjectList located = locate(outline, location, true);
        if (located.empty() || located.size() > 2)
            throw std::logic_error("无法定位异形位置");
        shape->setLocation(location);
        ShapeObjectList segments = shape->getShape();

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
            continue;
        }

        // Both joins must be line units; checked before the outline changes.
        for (const osg::ref_ptr<ShapeObject> &s : located) {
            if (!dynamic_cast<LineUnit *>(s.get()))
                throw std::logic_error("图形不符合要求");
        }
        if (located.size() == 1) {
            osg::ref_ptr<ShapeObject> line = located.front();
            osg::ref_ptr<ShapeObject> copy = line->clone();
            outline.insert(std::find(outline.begin(), outline.end(), line), copy);
            located = {copy, line};
        }
        auto *first = dynamic_cast<LineUnit *>(located.front().get());
        auto *second = dynamic_cast<LineUnit *>(located.back().get());
        SPoint begin = shape->getBeginPoint();
        SPoint end = shape->getEndPoint();
        if (!clockwise)
            std::swap(begin, end);
        SetShapeUnitPoint(first, begin, second, end);
        first->build();
        second->build();
        eraseBetween(outline, first, second);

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
        auto at = std::find(outline.begin(), outline.end(), osg::ref_ptr<ShapeObject>(second));
        outline.insert(at, segments.begin(), segments.end());
        m_installed.insert(m_installed.end(), segments.begin(), segments.end());
    }
    if (!ShapeObject::IsClose(outline, 0.001))
        throw std::logic_error("图形错位，生成的不是连续图形");
}

void QuickShapeCreater::install(Panel *panel)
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
