#include "ShapeObject.h"

#include "ShapeInternal.h"

#include <vector>

namespace Shapeline {

namespace {

const double kDuplicate = 0.001;
const double kSame = 0.01;
const double kMaxXTie = 1e-4;

} // namespace

ShapeObject::ShapeObject(Shapeline::ShapeType type)
    : m_shapeType(type)
    , m_produceData(Json::objectValue)
{
    m_produceData["ProduceStyle"] = 0;
    m_produceData["thickness"] = 0.0;
    m_produceData["depth"] = 0.0;
    m_produceData["face"] = -1;
}

ShapeObject::ShapeObject(const ShapeObject &other)
    : osg::Object()
    , m_shapeType(other.m_shapeType)
    , m_isClosed(other.m_isClosed)
    , m_produceData(other.m_produceData)
    , m_matrix(other.m_matrix)
    , m_beginDepth(other.m_beginDepth)
    , m_endDepth(other.m_endDepth)
{
}

ShapeObject &ShapeObject::operator=(const ShapeObject &other)
{
    m_shapeType = other.m_shapeType;
    return *this;
}

ShapeObject::~ShapeObject() = default;

bool ShapeObject::isClockwise() const
{
    osg::ref_ptr<osg::Vec3dArray> points = getPoints();
    return IsClockwise(points.get());
}

void ShapeObject::reverse()
{
    swapDepths();
}

void ShapeObject::swapDepths()
{
    std::swap(m_beginDepth, m_endDepth);
}

void ShapeObject::setThickness(double thickness)
{
    m_produceData["thickness"] = Json::Value(thickness);
}

void ShapeObject::setProduceData(const char *key, Json::Value value)
{
    if (key)
        m_produceData[key] = std::move(value);
}

void ShapeObject::setProduceData(Json::Value data)
{
    m_produceData = std::move(data);
}

void ShapeObject::setMatrix(osg::Matrixd matrix)
{
    m_matrix = matrix;
}

void ShapeObject::setParent(Shapeline::ShapeObject *parent)
{
    m_parent = parent;
}

void ShapeObject::setID(std::string id)
{
    m_id = std::move(id);
}

void ShapeObject::applyMatrix(bool)
{
    m_matrix.makeIdentity();
}

void ShapeObject::setBeginDepth(double depth)
{
    m_beginDepth = depth;
}

void ShapeObject::setEndDepth(double depth)
{
    m_endDepth = depth;
}

osg::Object *ShapeObject::clone(const osg::CopyOp &) const
{
    return clone();
}

const char *ShapeObject::libraryName() const
{
    return "";
}

const char *ShapeObject::className() const
{
    return "ShapeObject";
}

double ShapeObject::getThickness() const
{
    // The JSON float conversion: a stored real passes through single precision.
    const Json::Value *v = m_produceData.isObject() ? m_produceData.find("thickness", "thickness" + 9)
                                                    : nullptr;
    if (!v)
        return 0.0;
    return double(v->asFloat());
}

osg::Matrixd ShapeObject::getWordMatrix(const Shapeline::ShapeObject *ancestor) const
{
    osg::Matrixd m = m_matrix;
    for (const ShapeObject *a = m_parent; a && a != ancestor; a = a->m_parent)
        m.preMult(a->m_matrix);
    return m;
}

bool ShapeObject::IsClockwise(osg::Vec3dArray *points)
{
    std::vector<osg::Vec3d> pts;
    if (points) {
        for (const osg::Vec3d &p : *points) {
            if (pts.empty() || !osg::equivalent(pts.back(), p, kDuplicate))
                pts.push_back(p);
        }
        points->assign(pts.begin(), pts.end());
    }
    if (pts.size() < 3)
        throw std::logic_error("顶点数小于3个");

    std::vector<std::size_t> candidates;
    double maxX = pts.front().x();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double x = pts[i].x();
        if (std::fabs(x - maxX) <= kMaxXTie) {
            candidates.push_back(i);
        } else if (x > maxX + kMaxXTie) {
            candidates.assign(1, i);
            maxX = x;
        }
    }

    const std::size_t n = pts.size();
    for (std::size_t i : candidates) {
        const osg::Vec3d &c = pts[i];
        osg::Vec3d prev = pts[i == 0 ? n - 1 : i - 1];
        if (osg::equivalent(prev, c, kSame))
            prev = pts[n - 2];
        osg::Vec3d next = pts[i == n - 1 ? 0 : i + 1];
        if (osg::equivalent(next, c, kSame))
            next = pts[1];
        osg::Vec3d normal = (c - prev) ^ (next - prev);
        if (osg::equivalent(normal, osg::Vec3d(), kSame))
            continue;
        normal.normalize();
        if (osg::equivalent(normal, osg::Vec3d(0, 0, 1), kSame))
            return false;
        if (osg::equivalent(normal, osg::Vec3d(0, 0, -1), kSame))
            return true;
    }
    throw std::logic_error("无法判断图形顺逆时针方向");
}

bool ShapeObject::IsClockwise(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    osg::ref_ptr<osg::Vec3dArray> points = GetPoints(shapes);
    return IsClockwise(points.get());
}

osg::ref_ptr<osg::Vec3dArray>
ShapeObject::GetPoints(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes)
{
    return detail::chainPoints(shapes);
}

bool ShapeObject::IsClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes, double)
{
    if (shapes.empty() || !shapes.front() || !shapes.back())
        return false;
    osg::ref_ptr<osg::Vec3dArray> first = shapes.front()->getPoints();
    osg::ref_ptr<osg::Vec3dArray> last = shapes.back()->getPoints();
    if (!first || !last || first->size() < 2 || last->size() < 2)
        return false;
    const bool startMeetsEnd = osg::equivalent(first->front(), last->back(), kSame);
    const bool endMeetsStart = osg::equivalent(first->back(), last->front(), kSame);
    // Two shapes that meet at one end only are an open chain, not a loop.
    if (shapes.size() == 2)
        return startMeetsEnd && endMeetsStart;
    return startMeetsEnd || endMeetsStart;
}

bool ShapeObject::IsLinkAndClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes,
                                 double tolerance)
{
    if (shapes.empty())
        return false;
    osg::Vec3d start;
    osg::Vec3d end;
    bool first = true;
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        if (!s)
            return false;
        osg::ref_ptr<osg::Vec3dArray> pts = s->getPoints();
        if (!pts || pts->empty())
            return false;
        const osg::Vec3d f = pts->front();
        const osg::Vec3d l = pts->back();
        if (first) {
            start = f;
            end = l;
            first = false;
        } else if (osg::equivalent(end, f, tolerance)) {
            end = l;
        } else if (osg::equivalent(start, l, tolerance)) {
            start = f;
        } else {
            return false;
        }
    }
    return osg::equivalent(start, end, tolerance);
}

namespace detail {

osg::ref_ptr<osg::Vec3dArray> chainPoints(const std::list<osg::ref_ptr<ShapeObject>> &shapes)
{
    osg::ref_ptr<osg::Vec3dArray> out = new osg::Vec3dArray;
    for (const osg::ref_ptr<ShapeObject> &child : shapes) {
        if (!child || !child->isVaild())
            continue;
        osg::ref_ptr<osg::Vec3dArray> pts = child->getPoints();
        if (!pts)
            continue;
        const osg::Matrixd &m = child->getMatrix();
        auto it = pts->begin();
        if (!out->empty()) {
            while (it != pts->end() && osg::equivalent(*it * m, out->back(), 0.005))
                ++it;
        }
        for (; it != pts->end(); ++it)
            out->push_back(*it * m);
    }
    return out;
}

} // namespace detail

} // namespace Shapeline
