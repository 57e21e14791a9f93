#include "ShapeObjectExpand.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "OffsetRegion_p.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeInternal.h"

#include <osg/Notify>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Shapeline {

namespace {

const osg::Vec3d kAxisX(1.0, 0.0, 0.0);

Line *asLine(ShapeObject *s)
{
    return s && s->getShapeType() == ShapeType::lineType ? dynamic_cast<Line *>(s) : nullptr;
}

Arc *asArc(ShapeObject *s)
{
    return s && s->getShapeType() == ShapeType::arcType ? dynamic_cast<Arc *>(s) : nullptr;
}

osg::Vec3d unit(osg::Vec3d v)
{
    v.normalize(); // a zero vector stays zero
    return v;
}

double sumOfDistances(const osg::Vec3d &p, std::initializer_list<osg::Vec3d> to)
{
    double sum = 0.0;
    for (const osg::Vec3d &q : to)
        sum += (p - q).length();
    return sum;
}

bool hasNaN(const osg::Vec3d &p)
{
    return std::isnan(p.x()) || std::isnan(p.y()) || std::isnan(p.z());
}

// Candidates where the line through p0 and p1 meets the circle (centre, r).
bool lineCircle(const osg::Vec3d &p0, const osg::Vec3d &p1, const osg::Vec3d &centre, double r,
                osg::Vec3d &q1, osg::Vec3d &q2)
{
    const osg::Vec3d u = unit(p1 - p0);
    const double k = u * (centre - p0);
    double d = r * r - ((centre - p0).length2() - k * k);
    if (std::fabs(d) <= 0.001)
        d = 0.0;
    if (d < 0.0)
        return false;
    const double root = std::sqrt(d);
    q1 = p0 + u * (k - root);
    q2 = p0 + u * (k + root);
    return true;
}

// Asks for memory a few shapes ahead of its use: each shape lies in pieces over the heap,
// and a pass over many thousand of them otherwise waits on every piece in turn.
inline void readAhead(const void *p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// How many shapes ahead a pass asks for their memory.
constexpr int kAhead = 8;

// The line in a shape. A cast through the virtual base searches the class tree on every
// call; a line sits at one place inside every shape of one class, so that place is kept
// from the last cast and reused while the shapes are of the same class.
class LineCast
{
public:
    Line *operator()(ShapeObject *s)
    {
        if (!s || s->getShapeType() != ShapeType::lineType)
            return nullptr;
        const std::type_info *type = &typeid(*s);
        if (type == m_type)
            return reinterpret_cast<Line *>(reinterpret_cast<char *>(s) + m_offset);
        Line *line = dynamic_cast<Line *>(s);
        if (line) {
            m_type = type;
            m_offset = reinterpret_cast<char *>(line) - reinterpret_cast<char *>(s);
        }
        return line;
    }

    // Whether the last shape cast is a Line itself, not a class made from it.
    bool plain() const { return m_type && *m_type == typeid(Line); }

private:
    const std::type_info *m_type = nullptr;
    std::ptrdiff_t m_offset = 0;
};

// Reads the shapes of a list ahead of a pass over it, in three steps as each step needs
// the one before: the shape, then a line's point array, then its points. Each step runs
// kAhead shapes behind the one before it.
class ReadAhead
{
public:
    explicit ReadAhead(const ShapeObjectExpand::ShapeList &shapes)
        : m_end(shapes.end())
        , m_shape(shapes.begin())
        , m_array(shapes.begin())
        , m_points(shapes.begin())
    {
        for (int k = 0; k < 3 * kAhead; ++k) {
            readShape();
            if (k >= kAhead)
                readArray();
            if (k >= 2 * kAhead)
                readPoints();
        }
    }

    // Once per shape of the pass, before its work.
    void step()
    {
        readShape();
        readArray();
        readPoints();
    }

private:
    void readShape()
    {
        if (m_shape == m_end)
            return;
        const ShapeObject *s = m_shape->get();
        ++m_shape;
        if (!s)
            return;
        // The class pointers, the type and a line's array pointer. A placement, when a
        // shape has one, lies apart and is read when needed.
        const char *at = reinterpret_cast<const char *>(s);
        readAhead(at - 2 * sizeof(void *));
        readAhead(at);
    }

    void readArray()
    {
        if (m_array == m_end)
            return;
        Line *line = m_cast(m_array->get());
        ++m_array;
        if (const osg::Vec3dArray *array = line ? detail::pointArray(*line) : nullptr)
            readAhead(&array->asVector());
    }

    void readPoints()
    {
        if (m_points == m_end)
            return;
        Line *line = m_cast(m_points->get());
        ++m_points;
        const osg::Vec3dArray *array = line ? detail::pointArray(*line) : nullptr;
        if (array && !array->empty()) {
            // Not through the array's class: its own pointers lie elsewhere.
            const char *points = reinterpret_cast<const char *>(array->asVector().data());
            readAhead(points);
            readAhead(points + 2 * sizeof(osg::Vec3d) - 1);
        }
    }

    ShapeObjectExpand::ShapeList::const_iterator m_end, m_shape, m_array, m_points;
    LineCast m_cast;
};

void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

osg::Vec3d at3(const osg::Vec2d &p, double z)
{
    return osg::Vec3d(p.x(), p.y(), z);
}

osg::Vec2d flat2(const osg::Vec3d &p)
{
    return osg::Vec2d(p.x(), p.y());
}

// The difference of two angles, brought into (-pi, pi].
double turnBetween(double from, double to)
{
    double d = std::fmod(to - from, 2.0 * osg::PI);
    if (d > osg::PI)
        d -= 2.0 * osg::PI;
    else if (d <= -osg::PI)
        d += 2.0 * osg::PI;
    return d;
}

// An arc's circle and sweep, as drawn or as offset.
struct ArcTrack
{
    bool arc = false;
    osg::Vec3d centre;
    double radius = 0.0;
    double begin = 0.0;
    double sweep = 0.0;
};

// A shape's ends as drawn, and as offset before the junctions moved them. Outlines run to
// many thousand shapes and every pass goes over all tracks, so a track holds no more than
// a line needs: an arc's circle lies in a table of its own.
struct Track
{
    ShapeObject *shape = nullptr;
    Line *line = nullptr; // the shape as a line or arc, cast once: casts through the
    Arc *arcShape = nullptr; // virtual base cost more than the geometry
    ShapeObjectExpand::ShapeList::iterator node; // where the shape sits in the engine's list
    // A plain line of two points is worked on here and written back once: every read
    // of the line itself goes through three allocations.
    osg::Vec3d p0, p1;
    osg::Vec3d from, to;
    osg::Vec3d start, end;
    // A plain Line's own two points, written in place: its setPoint is the library's, and
    // going through it reads the point array as well.
    osg::Vec3d *points = nullptr;
    int arc = -1; // in the arc table, once the arc is offset
    bool cached = false;
    // An arc whose offset passed its centre: dropped from the outline, but its mirrored
    // remainder still counts where the region is judged the way Clipper draws it.
    bool collapsed = false;
};

using ArcTable = std::vector<ArcTrack>;

// A track's circle and sweep; none (arc false) for a shape that is no arc.
const ArcTrack &arcOf(const Track &t, const ArcTable &arcs)
{
    static const ArcTrack none;
    return t.arc >= 0 ? arcs[std::size_t(t.arc)] : none;
}

int addArc(ArcTable &arcs, const ArcTrack &arc)
{
    arcs.push_back(arc);
    return int(arcs.size() - 1);
}

Track trackOf(ShapeObject *s)
{
    Track t;
    t.shape = s;
    t.line = asLine(s);
    t.arcShape = t.line ? nullptr : asArc(s);
    return t;
}

// Takes a line's two points into the track, when it has exactly two and no placement.
void cache(Track &t)
{
    Line *line = t.line;
    t.cached = line && line->getSize() == 2 && line->getMatrix().isIdentity();
    if (t.cached) {
        t.p0 = line->getPoint(0);
        t.p1 = line->getPoint(1);
    }
}

void writeBack(const Track &t)
{
    if (t.points) {
        t.points[0] = t.p0;
        t.points[1] = t.p1;
    } else if (t.cached) {
        t.line->setPoint(0, t.p0);
        t.line->setPoint(1, t.p1);
    }
}

// Line::isVaild for two points.
// Whether a length, given squared, is at most limit, as comparing the length itself tells
// it; the root is taken only close to the limit. For limits well inside the normal range.
bool atMost(double squared, double limit)
{
    if (squared < limit * limit * 0.999999)
        return true;
    if (squared > limit * limit * 1.000001)
        return false;
    return std::sqrt(squared) <= limit;
}

inline bool lineValid(const osg::Vec3d &a, const osg::Vec3d &b)
{
    // Checked several times per shape: the root only near the limit. A point with a NaN
    // makes the squared length NaN, so that one test covers the points' own.
    const double squared = (b - a).length2();
    return !std::isnan(squared) && !atMost(squared, 0.001);
}

bool isValid(const Track &t)
{
    return t.cached ? lineValid(t.p0, t.p1) : t.shape && t.shape->isVaild();
}

// The first two points of a line track, which the junctions move.
osg::Vec3d linePoint(const Track &t, unsigned k)
{
    return t.cached ? (k == 0 ? t.p0 : t.p1) : t.line->getPoint(k);
}

void setLinePoint(Track &t, unsigned k, const osg::Vec3d &p)
{
    if (t.cached)
        (k == 0 ? t.p0 : t.p1) = p;
    else
        t.line->setPoint(k, p);
}

// Moves a line's two points sideways by offset (left of its direction when positive).
void offsetLine(osg::Vec3d &p0, osg::Vec3d &p1, double offset)
{
    const osg::Vec3d u = unit(p1 - p0);
    osg::Vec3f n(float(-u.y()), float(u.x()), 0.0f);
    n.normalize();
    const osg::Vec3f shift = n * float(offset);
    p0 = p0 + osg::Vec3d(shift);
    p1 = p1 + osg::Vec3d(shift);
}

bool endsOf(const Track &t, osg::Vec3d &first, osg::Vec3d &last)
{
    if (t.cached) {
        first = t.p0;
        last = t.p1;
        return true;
    }
    if (Line *line = t.line) {
        if (line->getSize() < 2)
            return false;
        first = line->getPoint(0);
        last = line->getPoint(line->getSize() - 1);
        return true;
    }
    if (Arc *arc = t.arcShape) {
        first = arc->getPointBegin();
        last = arc->getPointEnd();
        return true;
    }
    osg::ref_ptr<osg::Vec3dArray> pts = t.shape->getPoints();
    if (!pts || pts->empty())
        return false;
    first = pts->front();
    last = pts->back();
    return true;
}

ArcTrack trackArc(Arc *arc)
{
    ArcTrack track;
    double end = 0.0;
    if (arc && arc->getData(track.centre, track.radius, track.begin, end)) {
        track.arc = true;
        track.sweep = end - track.begin;
    }
    return track;
}

// The offset outline as one closed curve: lines and arcs as they are after the junctions
// moved, other shapes by their points, and a straight bridge where two neighbours did not
// meet. An arc is followed from its offset circle, so an arc whose ends passed each other
// runs backwards instead of round the whole circle; finish tells when a shape ran backwards.
class CurveBuilder
{
public:
    CurveBuilder(const std::vector<Track> &tracks, const ArcTable &arcs)
        : m_tracks(tracks)
        , m_arcs(arcs)
    {
        m_chain.reserve(tracks.size() + 8);
    }

    void add(std::size_t i)
    {
        // A cached line is read from its track: its points go back to the shape later, in
        // one pass with the output.
        const Track &track = m_tracks[i];
        ShapeObject *s = track.shape;
        if (!s || !isValid(track))
            return;
        const int source = int(i);
        if (Arc *arc = track.arcShape) {
            const ArcTrack &t = arcOf(track, m_arcs);
            if (!t.arc || !(t.radius > 0.0))
                return;
            const osg::Vec3d b = arc->getPointBegin(), e = arc->getPointEnd();
            const double begin = t.begin + turnBetween(t.begin, std::atan2(b.y() - t.centre.y(), b.x() - t.centre.x()));
            const double endBefore = t.begin + t.sweep;
            const double end = endBefore + turnBetween(endBefore, std::atan2(e.y() - t.centre.y(), e.x() - t.centre.x()));
            detail::CurvePiece p = detail::arcPiece(flat2(t.centre), t.radius, begin, end - begin, source);
            p.a = flat2(b);
            p.b = flat2(e);
            p.za = p.zb = t.centre.z();
            osg::Vec3d c;
            double r = 0.0, a0 = 0.0, a1 = 0.0;
            if (!arc->getData(c, r, a0, a1) || std::fabs((a1 - a0) - p.sweep) > 1e-6
                || p.sweep * t.sweep <= 0.0)
                m_turned = true;
            append(p);
            return;
        }
        // Lines are read in place: copying every point array costs more than the offset.
        Line *line = track.line;
        osg::ref_ptr<osg::Vec3dArray> pts = line ? nullptr : s->getPoints();
        const std::size_t count = track.cached ? 2 : line ? line->getSize() : pts ? pts->size() : 0;
        auto point = [&track, line, &pts](std::size_t k) -> const osg::Vec3d & {
            if (track.cached)
                return k == 0 ? track.p0 : track.p1;
            return line ? line->getPoint(unsigned(k)) : (*pts)[k];
        };
        for (std::size_t k = 1; k < count; ++k) {
            const osg::Vec3d &a = point(k - 1), &b = point(k);
            if (flat2(a) == flat2(b))
                continue;
            detail::CurvePiece p = detail::linePiece(flat2(a), flat2(b), source);
            p.za = a.z();
            p.zb = b.z();
            append(p);
        }
        // A line that the junctions turned round has passed its whole offset distance.
        if (line && count >= 2 && (point(count - 1) - point(0)) * (track.end - track.start) <= 0.0)
            m_turned = true;
    }

    // The closed curve; turned is set when a shape ran backwards after its junctions.
    std::vector<detail::CurvePiece> finish(bool &turned)
    {
        if (m_chain.size() >= 2 && (m_chain.back().b - m_chain.front().a).length() > kJoined) {
            detail::CurvePiece gap = detail::linePiece(m_chain.back().b, m_chain.front().a, -1);
            gap.za = m_chain.back().zb;
            gap.zb = m_chain.front().za;
            m_chain.push_back(gap);
        } else if (!m_chain.empty()) {
            m_chain.back().b = m_chain.front().a;
        }
        turned = m_turned;
        return std::move(m_chain);
    }

    void restart()
    {
        m_chain.clear();
        m_turned = false;
    }

private:
    static constexpr double kJoined = 1e-6;

    void append(const detail::CurvePiece &p)
    {
        if (!m_chain.empty()) {
            const osg::Vec2d lastEnd = m_chain.back().b;
            const double apart = (lastEnd - p.a).length2();
            if (!atMost(apart, kJoined) && !std::isnan(apart)) {
                detail::CurvePiece gap = detail::linePiece(lastEnd, p.a, -1);
                gap.za = m_chain.back().zb;
                gap.zb = p.za;
                m_chain.push_back(gap);
            } else {
                m_chain.push_back(p);
                m_chain.back().a = lastEnd;
                return;
            }
        }
        m_chain.push_back(p);
    }

    const std::vector<Track> &m_tracks;
    const ArcTable &m_arcs;
    std::vector<detail::CurvePiece> m_chain;
    bool m_turned = false;
};

// Of two meeting points, the one nearer the corner where the two offset ends lie.
osg::Vec3d nearer(const osg::Vec3d &first, const osg::Vec3d &second, const osg::Vec3d &a,
                  const osg::Vec3d &b)
{
    const osg::Vec3d corner = (a + b) * 0.5;
    return (first - corner).length2() <= (second - corner).length2() ? first : second;
}

// A line meets an arc's circle twice: the junction is the meeting point by the corner.
// Choosing by the distances to the arc's three points, as the primitive does, takes the far
// point on long arcs and sends the arc the wrong way round.
osg::Vec3d junction(const Track &line, Arc *arc, const osg::Vec3d &end, const osg::Vec3d &begin, bool &ok)
{
    osg::Vec3d c, first, second;
    double r = 0.0, b = 0.0, e = 0.0;
    ok = false;
    if ((!line.cached && line.line->getSize() < 2) || !arc->getData(c, r, b, e))
        return osg::Vec3d();
    ShapeObjectExpand::Intersection(linePoint(line, 0), linePoint(line, 1), c, r, first, second, &ok);
    return ok ? nearer(first, second, end, begin) : osg::Vec3d();
}

osg::Vec3d junction(Arc *previous, Arc *current, bool &ok)
{
    osg::Vec3d c1, c2, first, second;
    double r1 = 0.0, r2 = 0.0, b = 0.0, e = 0.0;
    ok = false;
    if (!previous->getData(c1, r1, b, e) || !current->getData(c2, r2, b, e))
        return osg::Vec3d();
    if (osg::equivalent(c1, c2, 1e-4))
        return ShapeObjectExpand::Intersection(previous, current, &ok);
    ShapeObjectExpand::Intersection(c1, r1, c2, r2, first, second, &ok);
    // The circles' meeting points lie in the XY plane; the arcs keep their height.
    first.z() = second.z() = c1.z();
    return ok ? nearer(first, second, previous->getPointEnd(), current->getPointBegin()) : osg::Vec3d();
}

// Moves the touching ends of neighbours to their junction, each shape after the one before
// it (the last before the first). Gives the shapes in order, or nothing when one of them is
// not valid.
// With a curve builder, each shape joins the curve as soon as both its ends are final, so
// the shapes are read once while they are at hand; complete tells whether that worked out.
// The shapes must then come in valid.
std::vector<Track *> stretchTracks(std::vector<Track> &tracks, CurveBuilder *curve = nullptr,
                                   bool *complete = nullptr)
{
    std::vector<Track *> out;
    if (complete)
        *complete = false;
    if (tracks.empty())
        return out;
    out.reserve(tracks.size());
    bool joinedPast = false;
    Track *prev = &tracks.back();
    for (Track &t : tracks) {
        Track *cur = &t;
        bool prevValid = prev->shape && isValid(*prev);
        if (prev->shape && !prevValid && !out.empty() && out.back() == prev) {
            // The previous shape shrank to nothing at its junction in this pass: join past it.
            out.pop_back();
            prev = out.empty() ? &tracks.back() : out.back();
            prevValid = prev->shape && isValid(*prev);
            joinedPast = true;
        }
        // With a curve the shapes come in valid, and only the last was moved (at the first
        // junction) before its turn here.
        const bool curValid = curve && cur != &tracks.back() ? cur->shape != nullptr
                                                             : cur->shape && isValid(*cur);
        if (!prevValid || !curValid)
            return {};
        bool ok = false;
        if (prev->line) {
            if (cur->line) {
                const osg::Vec3d j = ShapeObjectExpand::Intersection(
                    linePoint(*prev, 0), linePoint(*prev, 1), linePoint(*cur, 0), linePoint(*cur, 1), &ok);
                if (ok) {
                    setLinePoint(*prev, 1, j);
                    setLinePoint(*cur, 0, j);
                }
            } else if (Arc *ca = cur->arcShape) {
                const osg::Vec3d j = junction(*prev, ca, linePoint(*prev, 1), ca->getPointBegin(), ok);
                if (ok) {
                    setLinePoint(*prev, 1, j);
                    ca->setPointBegin(j, true);
                }
            }
        } else if (Arc *pa = prev->arcShape) {
            if (cur->line) {
                const osg::Vec3d j = junction(*cur, pa, pa->getPointEnd(), linePoint(*cur, 0), ok);
                if (ok) {
                    pa->setPointEnd(j, true);
                    setLinePoint(*cur, 0, j);
                }
            } else if (Arc *ca = cur->arcShape) {
                const osg::Vec3d j = junction(pa, ca, ok);
                if (ok) {
                    pa->setPointEnd(j, true);
                    ca->setPointBegin(j, true);
                }
            }
        }
        out.push_back(cur);
        prev = cur;
        if (curve && out.size() >= 2)
            curve->add(std::size_t(out[out.size() - 2] - tracks.data()));
    }
    if (curve) {
        curve->add(std::size_t(out.back() - tracks.data()));
        if (complete)
            *complete = !joinedPast;
    }
    return out;
}

// One shape moved by its distance, the sign set by the outline's orientation.
void expandOne(Track &t, double d, bool cw)
{
    if (t.cached) {
        offsetLine(t.p0, t.p1, cw ? d : -d);
    } else if (t.line) {
        ShapeObjectExpand::Expand(t.line, cw ? d : -d);
    } else if (t.arcShape) {
        ShapeObjectExpand::Expand(t.arcShape, t.arcShape->isClockwise() == cw ? d : -d);
    } else if (t.shape->getShapeType() == ShapeType::circleType) {
        if (auto *circle = dynamic_cast<Circle *>(t.shape))
            ShapeObjectExpand::Expand(circle, d);
    } else if (t.shape->getShapeType() == ShapeType::rectangleType) {
        if (auto *rectangle = dynamic_cast<Rectangle *>(t.shape))
            ShapeObjectExpand::Expand(rectangle, d);
    }
}


// A rectangle whose placement turned it off the axes has no centre and size to rebuild from.
bool isTurned(const Rectangle &rectangle)
{
    osg::ref_ptr<osg::Vec3dArray> pts = rectangle.getPoints();
    if (!pts || pts->size() < 4)
        return false;
    for (std::size_t k = 0; k < 4; ++k) {
        const osg::Vec3d d = (*pts)[(k + 1) % 4] - (*pts)[k];
        const double slack = 1e-9 * (std::fabs(d.x()) + std::fabs(d.y()));
        if (std::fabs(d.x()) > slack && std::fabs(d.y()) > slack)
            return true;
    }
    return false;
}

// The offset outline the way Clipper draws it: every shape at its full offset length, joined
// at its junction where the two pieces open apart (an outer corner) and, at an inner corner,
// through the corner as drawn. Its winding tells the offset region even where the joined
// outline of the shapes turned over as a whole (a triangle shrunk past its inner circle).
std::vector<detail::CurvePiece> fullCurveOf(const std::vector<Track> &tracks, const ArcTable &arcs)
{
    const std::size_t n = tracks.size();
    auto tangentAtEnd = [&tracks, &arcs](std::size_t i, bool atEnd) {
        const Track &t = tracks[i];
        const ArcTrack &arc = arcOf(t, arcs);
        if (arc.arc) {
            const double a = arc.begin + (atEnd ? arc.sweep : 0.0);
            return osg::Vec2d(-std::sin(a), std::cos(a)) * arc.sweep;
        }
        return flat2(t.end - t.start);
    };
    // Per junction after shape i: meet at the moved ends, or go round.
    std::vector<char> mitre(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        osg::Vec3d first, last, nextFirst, nextLast;
        if (!endsOf(tracks[i], first, last) || !endsOf(tracks[j], nextFirst, nextLast))
            continue;
        const osg::Vec2d ti = tangentAtEnd(i, true), tj = tangentAtEnd(j, false);
        const osg::Vec2d e = flat2(tracks[i].end), st = flat2(tracks[j].start);
        const bool outer = (st - e) * ti > 0.0;
        const bool met = (flat2(last) - flat2(nextFirst)).length() <= 1e-6;
        mitre[i] = !tracks[i].collapsed && !tracks[j].collapsed && outer && met
            && (flat2(last) - e) * ti >= -1e-9 && (flat2(nextFirst) - st) * tj <= 1e-9;
    }
    std::vector<detail::CurvePiece> chain;
    auto add = [&chain](const detail::CurvePiece &p) {
        if (p.arc || (p.b - p.a).length() > 0.0)
            chain.push_back(p);
    };
    auto line = [](const osg::Vec3d &a, const osg::Vec3d &b, int source) {
        detail::CurvePiece p = detail::linePiece(flat2(a), flat2(b), source);
        p.za = a.z();
        p.zb = b.z();
        return p;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = (i + n - 1) % n;
        const Track &t = tracks[i];
        osg::Vec3d first, last;
        if (!endsOf(t, first, last))
            continue;
        const osg::Vec3d a = mitre[prev] ? first : t.start;
        const osg::Vec3d b = mitre[i] ? last : t.end;
        const ArcTrack &arc = arcOf(t, arcs);
        if (arc.arc) {
            const double end0 = arc.begin + arc.sweep;
            const double begin = arc.begin
                + turnBetween(arc.begin, std::atan2(a.y() - arc.centre.y(), a.x() - arc.centre.x()));
            const double end = end0 + turnBetween(end0, std::atan2(b.y() - arc.centre.y(), b.x() - arc.centre.x()));
            detail::CurvePiece p = detail::arcPiece(flat2(arc.centre), arc.radius, begin, end - begin, int(i));
            p.a = flat2(a);
            p.b = flat2(b);
            p.za = p.zb = arc.centre.z();
            add(p);
        } else if (t.line) {
            add(line(a, b, int(i)));
        } else {
            osg::ref_ptr<osg::Vec3dArray> pts = t.shape->getPoints();
            for (std::size_t k = 1; pts && k < pts->size(); ++k)
                add(line((*pts)[k - 1], (*pts)[k], int(i)));
        }
        if (!mitre[i]) {
            const Track &next = tracks[(i + 1) % n];
            const osg::Vec2d ti = tangentAtEnd(i, true);
            if ((flat2(next.start) - flat2(t.end)) * ti > 0.0) {
                add(line(b, next.start, -1));
            } else {
                add(line(b, t.to, -1));
                add(line(t.to, next.from, -1));
                add(line(next.from, next.start, -1));
            }
        }
    }
    // Close the chain exactly; the pieces met to within rounding.
    for (std::size_t k = 0; k < chain.size(); ++k)
        chain[(k + 1) % chain.size()].a = chain[k].b;
    return chain;
}

osg::ref_ptr<ShapeObject> bridge(const detail::CurvePiece &p)
{
    return new Line(at3(p.a, p.za), at3(p.b, p.zb));
}


} // namespace

ShapeObjectExpand::ShapeObjectExpand() = default;

ShapeObjectExpand::~ShapeObjectExpand()
{
    // The large table goes first: freeing a large block makes the allocator merge the small
    // blocks freed before it, and the list's many nodes are about to be.
    m_offsets.clear();
    m_offsets.shrink();
    // Letting go of many thousand shapes waits on each one's reference count in turn:
    // their class pointers, and then their counts, are read a few shapes ahead.
    auto counted = m_objs.begin(), classed = m_objs.begin();
    for (int k = 0; k < 2 * kAhead && classed != m_objs.end(); ++k, ++classed) {
        readAhead(classed->get());
        if (k >= kAhead && counted != m_objs.end())
            readAhead(static_cast<const osg::Referenced *>((counted++)->get()));
    }
    while (!m_objs.empty()) {
        if (classed != m_objs.end())
            readAhead((classed++)->get());
        if (counted != m_objs.end())
            readAhead(static_cast<const osg::Referenced *>((counted++)->get()));
        m_objs.pop_front();
    }
}

void ShapeObjectExpand::setObjs(Shapeline::Polyline *polyline)
{
    setObjs(polyline, 0.0);
}

void ShapeObjectExpand::setObjs(Shapeline::Polyline *polyline, double offset)
{
    setObjs(polyline ? polyline->getShapelines() : ShapeList(), offset);
}

void ShapeObjectExpand::setObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes)
{
    setObjs(std::move(shapes), 0.0);
}

void ShapeObjectExpand::setObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes,
                                double offset)
{
    m_objs.clear();
    m_offsets.clear();
    m_offsets.reserve(shapes.size());
    // The list is our own copy: its nodes are kept rather than copied once more.
    ReadAhead ahead(shapes);
    LineCast lineOf;
    for (auto it = shapes.begin(); it != shapes.end(); ahead.step()) {
        // A plain Line of two points is checked here as Line::isVaild checks it.
        const Line *line = lineOf(it->get());
        const bool valid = line && lineOf.plain() && line->getSize() == 2
            ? lineValid(line->getPoint(0), line->getPoint(1))
            : *it && (*it)->isVaild();
        if (!valid) {
            it = shapes.erase(it);
            continue;
        }
        setOffset(it->get(), offset);
        ++it;
    }
    m_objs.splice(m_objs.end(), shapes);
}

void ShapeObjectExpand::setOffset(double offset)
{
    for (const osg::ref_ptr<ShapeObject> &s : m_objs)
        setOffset(s.get(), offset);
}

void ShapeObjectExpand::setOffset(Shapeline::ShapeObject *shape, double offset)
{
    m_offsets.set(shape, offset);
}

void ShapeObjectExpand::Offsets::set(Shapeline::ShapeObject *shape, double offset)
{
    if (m_sorted && !m_entries.empty() && !(m_entries.back().first < shape))
        m_sorted = false;
    m_uniform = m_entries.empty() || (m_uniform && m_entries.front().second == offset);
    m_entries.emplace_back(shape, offset);
}

const double *ShapeObjectExpand::Offsets::uniform() const
{
    return m_uniform && !m_entries.empty() ? &m_entries.front().second : nullptr;
}

void ShapeObjectExpand::Offsets::sort() const
{
    if (m_sorted)
        return;
    // Stable, so the last distance set for a shape is the one that stays.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (out > 0 && m_entries[out - 1].first == m_entries[i].first)
            m_entries[out - 1].second = m_entries[i].second;
        else
            m_entries[out++] = m_entries[i];
    }
    m_entries.resize(out);
    m_sorted = true;
}

const double *ShapeObjectExpand::Offsets::find(Shapeline::ShapeObject *shape) const
{
    sort();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), shape,
                               [](const auto &e, Shapeline::ShapeObject *s) { return e.first < s; });
    return it != m_entries.end() && it->first == shape ? &it->second : nullptr;
}

void ShapeObjectExpand::Offsets::erase(Shapeline::ShapeObject *shape)
{
    sort();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), shape,
                               [](const auto &e, Shapeline::ShapeObject *s) { return e.first < s; });
    if (it != m_entries.end() && it->first == shape)
        m_entries.erase(it);
}

bool ShapeObjectExpand::Offsets::allWithin(double tolerance) const
{
    if (const double *d = uniform())
        return std::fabs(*d) <= tolerance;
    auto within = [tolerance](const auto &e) { return std::fabs(e.second) <= tolerance; };
    if (std::all_of(m_entries.begin(), m_entries.end(), within))
        return true;
    sort(); // a distance set again later replaces the earlier one
    return std::all_of(m_entries.begin(), m_entries.end(), within);
}

void ShapeObjectExpand::addShapeObject(Shapeline::ShapeObject *shape, double offset)
{
    if (!shape || !shape->isVaild())
        return;
    m_objs.push_back(shape);
    setOffset(shape, offset);
}

bool ShapeObjectExpand::isZeroOffset() const
{
    return m_offsets.allWithin(1e-6);
}

double ShapeObjectExpand::offsetOf(Shapeline::ShapeObject *shape) const
{
    const double *found = m_offsets.find(shape);
    return found ? *found : 0.0;
}

bool ShapeObjectExpand::isClockwise() const
{
    if (m_objs.size() == 1)
        return m_objs.front()->isClockwise();
    return ShapeObject::IsClockwise(m_objs);
}

void ShapeObjectExpand::expandObjs(ShapeList &shapes)
{
    const bool cw = m_clockwise ? *m_clockwise : isClockwise();
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        Track t = trackOf(s.get());
        expandOne(t, offsetOf(s.get()), cw);
    }
}


ShapeObjectExpand::ShapeList ShapeObjectExpand::stretchLink(ShapeList &shapes)
{
    std::vector<Track> tracks;
    tracks.reserve(shapes.size());
    for (const osg::ref_ptr<ShapeObject> &s : shapes)
        tracks.push_back(trackOf(s.get()));
    ShapeList out;
    for (const Track *t : stretchTracks(tracks))
        out.emplace_back(t->shape);
    return out;
}

ShapeObjectExpand::ShapeList ShapeObjectExpand::removeInVaildObj(const ShapeList &shapes)
{
    ShapeList out;
    for (const osg::ref_ptr<ShapeObject> &s : shapes) {
        if (s && s->isVaild())
            out.push_back(s);
    }
    return out;
}

std::list<ShapeObjectExpand::ShapeList> ShapeObjectExpand::separateShape(ShapeList shapes)
{
    const std::vector<osg::ref_ptr<ShapeObject>> v(shapes.begin(), shapes.end());
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            osg::Vec3d p;
            if (!Intersection(v[i].get(), v[j].get(), p) || !isPointInShape(p, v[i].get())
                || !isPointInShape(p, v[j].get()))
                continue;
            ShapeList first(v.begin() + long(i), v.begin() + long(j) + 1);
            ShapeList second(v.begin() + long(j), v.end());
            second.insert(second.end(), v.begin(), v.begin() + long(i) + 1);
            std::list<ShapeList> loops;
            if (first.size() >= 2)
                loops.splice(loops.end(), separateShape(first));
            if (second.size() >= 2)
                loops.splice(loops.end(), separateShape(second));
            return loops;
        }
    }
    return {shapes};
}

std::list<std::list<osg::ref_ptr<Shapeline::ShapeObject>>> ShapeObjectExpand::expandMuti()
{
    if (m_objs.empty())
        return {}; // nothing to follow is no loop
    if (isZeroOffset())
        return {m_objs};
    // A plain line or arc without placement has nothing to apply.
    auto placeable = [](ShapeObject *s) {
        const ShapeType &type = s->getShapeType();
        return !s->getMatrix().isIdentity() || (type != ShapeType::lineType && type != ShapeType::arcType);
    };
    auto place = [&placeable](ShapeObject *s) {
        if (placeable(s))
            s->applyMatrix(true);
    };
    if (m_objs.size() == 1) {
        place(m_objs.front().get());
        splitTurnedRectangle(m_objs.begin());
    }
    if (m_objs.size() == 1) {
        const bool cw = isClockwise();
        Track only = trackOf(m_objs.front().get());
        expandOne(only, offsetOf(m_objs.front().get()), cw);
        // A circle or rectangle that shrank to nothing leaves no loop.
        if (!m_objs.front()->isVaild())
            return {};
        return {m_objs};
    }

    // One walk over the shapes for their orientation (before any placement is applied) and
    // their tracks; plain lines bring their two points along, so the passes below work on
    // the tracks alone.
    static const osg::Matrixd identity;
    std::vector<Track> tracks;
    tracks.reserve(m_objs.size());
    detail::ChainWalk walk;
    bool placing = false;
    ReadAhead ahead(m_objs);
    LineCast lineOf;
    for (auto it = m_objs.begin(); it != m_objs.end(); ++it, ahead.step()) {
        ShapeObject *s = it->get();
        if (Line *line = lineOf(s)) {
            // A plain two-point line, read once for both the walk and its track.
            if (line->getSize() == 2 && line->getMatrix().isIdentity()) {
                tracks.emplace_back();
                Track &t = tracks.back();
                t.shape = s;
                t.line = line;
                t.node = it;
                t.cached = true;
                t.p0 = line->getPoint(0);
                t.p1 = line->getPoint(1);
                if (lineOf.plain())
                    t.points = &line->getPoint(0);
                // Line::isVaild of two points, which the walk skips on.
                if (lineValid(t.p0, t.p1)) {
                    walk.to(t.p0);
                    walk.to(t.p1);
                }
                continue;
            }
        }
        detail::WalkedShape seen;
        detail::walkShape(s, identity, true, walk, &seen);
        Track t;
        if (seen.line || seen.arc) {
            t.shape = it->get();
            t.line = seen.line;
            t.arcShape = seen.arc;
        } else {
            t = trackOf(it->get());
        }
        t.node = it;
        cache(t);
        placing = placing || (!t.cached && placeable(t.shape));
        tracks.push_back(t);
    }
    const bool cw = detail::chainClockwise(walk, m_objs);

    // Every shape here has its distance set; mostly all share one, which spares the lookup.
    // (copied: turned rectangles add their sides to the table on the way)
    const double *shared = m_offsets.uniform();
    const std::optional<double> same = shared ? std::optional<double>(*shared) : std::nullopt;
    if (placing) {
        // Placements applied; a turned rectangle becomes its sides.
        std::vector<Track> placed;
        placed.reserve(tracks.size() + 8);
        for (const Track &t : tracks) {
            if (t.cached || !placeable(t.shape)) {
                placed.push_back(t);
                continue;
            }
            const auto next = std::next(t.node);
            place(t.shape);
            for (auto it = splitTurnedRectangle(t.node); it != next; ++it) {
                Track side = trackOf(it->get());
                side.node = it;
                cache(side);
                placed.push_back(side);
            }
        }
        tracks.swap(placed);
    }

    // One pass per shape: its ends as drawn (inner corners of the offset outline go round
    // them), the offset, and its ends as offset. Shapes the offset made invalid drop out.
    std::vector<std::pair<std::size_t, Track>> collapsed; // each before the track at its index
    ArcTable arcs;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track &t = tracks[i];
        endsOf(t, t.from, t.to);
        const double d = same ? *same : offsetOf(t.shape);
        ArcTrack drawn;
        if (t.arcShape)
            drawn = trackArc(t.arcShape);
        const bool arcGrows = t.arcShape && t.arcShape->isClockwise() == cw;
        expandOne(t, d, cw);
        if (!isValid(t)) {
            writeBack(t);
            const double radius = drawn.radius + (arcGrows ? d : -d);
            if (drawn.arc && radius < 0.0) {
                // Mirrored through the centre: the arc's offset with a negative radius.
                t.collapsed = true;
                ArcTrack mirrored = drawn;
                mirrored.radius = -radius;
                mirrored.begin += osg::PI;
                const auto at = [&mirrored](double angle) {
                    return mirrored.centre + osg::Vec3d(std::cos(angle), std::sin(angle), 0.0) * mirrored.radius;
                };
                t.start = at(mirrored.begin);
                t.end = at(mirrored.begin + mirrored.sweep);
                t.arc = addArc(arcs, mirrored);
                collapsed.emplace_back(kept, t);
            }
            m_objs.erase(t.node);
            continue;
        }
        endsOf(t, t.start, t.end);
        if (t.arcShape)
            t.arc = addArc(arcs, trackArc(t.arcShape));
        if (kept != i)
            tracks[kept] = t;
        ++kept;
    }
    tracks.resize(kept);
    CurveBuilder curve(tracks, arcs);
    bool complete = false;
    stretchTracks(tracks, &curve, &complete);
    if (!complete) {
        // A junction moved a shape that had joined the curve already: read them all again.
        curve.restart();
        for (std::size_t i = 0; i < tracks.size(); ++i)
            curve.add(i);
    }
    bool rebuild = false;
    std::vector<detail::CurvePiece> chain = curve.finish(rebuild);
    // The cached lines' final points go back to their shapes, in order; where the outline
    // comes back whole, together with taking each shape into the loop.
    std::size_t written = 0;
    auto writeBackTo = [&tracks, &written](std::size_t end) {
        // Each cached line is read ahead in three steps, each needing the one before: the
        // line (its array pointer and reference count), its array, its points.
        auto cachedAt = [&tracks](std::size_t k) -> const Track * {
            return k < tracks.size() && tracks[k].cached ? &tracks[k] : nullptr;
        };
        for (; written < end; ++written) {
            if (const Track *t = cachedAt(written + 3 * kAhead)) {
                const char *at = reinterpret_cast<const char *>(t->line);
                readAhead(at);
                readAhead(at + 64);
                readAhead(at + 128);
                readAhead(t->points);
            }
            if (const Track *t = cachedAt(written + 2 * kAhead); t && !t->points)
                readAhead(&detail::pointArray(*t->line)->asVector());
            if (const Track *t = cachedAt(written + kAhead); t && !t->points)
                readAhead(detail::pointArray(*t->line)->asVector().data());
            writeBack(tracks[written]);
        }
    };
    if (chain.empty()) {
        writeBackTo(tracks.size());
        return {};
    }
    detail::OffsetRegion region;
    if (!rebuild)
        region = detail::offsetRegion(std::move(chain), cw);
    if (rebuild || region.crossed || region.loops.empty())
        writeBackTo(tracks.size());
    // The whole outline, collapsed arcs included, for judging it the way Clipper draws it.
    std::vector<Track> all;
    if (rebuild || region.crossed) {
        all.reserve(tracks.size() + collapsed.size());
        auto next = collapsed.begin();
        for (std::size_t i = 0; i <= tracks.size(); ++i) {
            for (; next != collapsed.end() && next->first == i; ++next)
                all.push_back(next->second);
            if (i < tracks.size())
                all.push_back(tracks[i]);
        }
        region = detail::offsetRegion(fullCurveOf(all, arcs), cw);
        region.crossed = true;
    }
    if (region.loops.empty())
        return {};

    std::list<ShapeList> loops;
    if (!region.crossed && !rebuild) {
        // The outline kept its shape: the engine's own shapes, closed where a junction
        // could not be found.
        ShapeList loop;
        int last = -2;
        for (const detail::CurvePiece &p : region.loops.front()) {
            if (p.source < 0) {
                loop.push_back(bridge(p));
            } else if (p.source != last) {
                writeBackTo(std::size_t(p.source) + 1);
                // Made in place: one reference taken, not a temporary's as well.
                loop.emplace_back(tracks[std::size_t(p.source)].shape);
            }
            last = p.source;
        }
        writeBackTo(tracks.size());
        loops.push_back(std::move(loop));
        return loops;
    }
    // Loops cut from the outline hold copies of the shapes they come from.
    auto cutOf = [this](ShapeObject *source, const detail::CurvePiece &p) {
        osg::ref_ptr<ShapeObject> copy;
        if (p.arc && source->getShapeType() == ShapeType::arcType) {
            copy = source->clone();
            dynamic_cast<Arc *>(copy.get())->setData(at3(p.c, p.za), at3(p.a, p.za), at3(p.b, p.zb),
                                                    p.sweep < 0.0);
        } else if (source->getShapeType() == ShapeType::lineType) {
            copy = source->clone();
            dynamic_cast<Line *>(copy.get())
                ->setPoints(std::vector<osg::Vec3d>{at3(p.a, p.za), at3(p.b, p.zb)});
        } else {
            copy = bridge(p);
            copy->setBeginDepth(source->getBeginDepth());
            copy->setEndDepth(source->getEndDepth());
        }
        if (m_cloneCallback)
            m_cloneCallback(this, source, copy.get());
        return copy;
    };
    for (const std::vector<detail::CurvePiece> &pieces : region.loops) {
        ShapeList loop;
        for (const detail::CurvePiece &p : pieces)
            loop.push_back(p.source < 0 ? bridge(p) : cutOf(all[std::size_t(p.source)].shape, p));
        loops.push_back(std::move(loop));
    }
    return loops;
}

ShapeObjectExpand::ShapeList::iterator
ShapeObjectExpand::splitTurnedRectangle(ShapeList::iterator it)
{
    auto *rectangle = (*it)->getShapeType() == ShapeType::rectangleType
        ? dynamic_cast<Rectangle *>(it->get())
        : nullptr;
    if (!rectangle || !isTurned(*rectangle))
        return it;
    const double d = offsetOf(rectangle);
    auto first = it;
    bool any = false;
    for (const osg::ref_ptr<Line> &side : rectangle->separate()) {
        side->setBeginDepth(rectangle->getBeginDepth());
        side->setEndDepth(rectangle->getEndDepth());
        side->setProduceData(rectangle->getProduceData());
        auto inserted = m_objs.insert(it, side.get());
        if (!any)
            first = inserted;
        any = true;
        m_offsets.set(side.get(), d);
    }
    m_offsets.erase(rectangle);
    m_objs.erase(it);
    return first;
}

std::list<osg::ref_ptr<Shapeline::ShapeObject>> ShapeObjectExpand::expand()
{
    std::list<ShapeList> loops = expandMuti();
    return loops.empty() ? ShapeList() : loops.front();
}

Shapeline::Polyline *ShapeObjectExpand::expandPolyline()
{
    osg::ref_ptr<Polyline> polyline = new Polyline;
    polyline->setShapelines(expand());
    return polyline.release();
}

std::list<osg::ref_ptr<Shapeline::Polyline>> ShapeObjectExpand::expandPolylineMuti()
{
    std::list<osg::ref_ptr<Polyline>> out;
    for (const ShapeList &loop : expandMuti()) {
        osg::ref_ptr<Polyline> polyline = new Polyline;
        polyline->setShapelines(loop);
        out.push_back(polyline);
    }
    return out;
}

void ShapeObjectExpand::Expand(Shapeline::Line *line, double offset)
{
    osg::Vec3d p0 = line->getPoint(0);
    osg::Vec3d p1 = line->getPoint(1);
    offsetLine(p0, p1, offset);
    line->setPoint(0, p0);
    line->setPoint(1, p1);
}

void ShapeObjectExpand::Expand(Shapeline::Arc *arc, double offset)
{
    osg::Vec3d c;
    double r = 0.0, b = 0.0, e = 0.0;
    if (!arc->getData(c, r, b, e))
        return;
    const double radius = std::max(0.0, r + offset);
    arc->setData(c, radius, b, e);
}

void ShapeObjectExpand::Expand(Shapeline::Circle *circle, double offset)
{
    circle->setRadius(std::max(0.0, circle->getRadius() + offset));
}

void ShapeObjectExpand::Expand(Shapeline::Rectangle *rectangle, double offset)
{
    // Each side grows by the distance, not twice the distance.
    rectangle->setWidth(std::max(0.0, rectangle->getWidth() + offset));
    rectangle->setHeight(std::max(0.0, rectangle->getHeight() + offset));
}

osg::Vec3d ShapeObjectExpand::Intersection(Shapeline::Line *a, Shapeline::Line *b, bool *ok)
{
    return Intersection(a->getPoint(0), a->getPoint(1), b->getPoint(0), b->getPoint(1), ok);
}

osg::Vec3d ShapeObjectExpand::Intersection(osg::Vec3d a, osg::Vec3d b, osg::Vec3d c, osg::Vec3d d,
                                           bool *ok)
{
    const osg::Vec3d u = b - a;
    const osg::Vec3d v = d - c;
    const osg::Vec3d w = u ^ v;
    if (atMost(w.length2(), 1e-6)) {
        const bool touching = osg::equivalent(c, b, 1e-4);
        setOk(ok, touching);
        return touching ? b : osg::Vec3d();
    }
    setOk(ok, true);
    // Signed, so a meeting point behind a stays behind a.
    const double t = (((c - a) ^ v) * w) / w.length2();
    return a + u * t;
}

osg::Vec3d ShapeObjectExpand::Intersection(Shapeline::Arc *arc, Shapeline::Line *line,
                                           osg::Vec3f hint, bool *ok)
{
    const osg::Vec3d p0 = line->getPoint(0);
    const osg::Vec3d p1 = line->getPoint(1);
    osg::Vec3d c;
    double r = 0.0, b = 0.0, e = 0.0;
    osg::Vec3d q1, q2;
    if (!arc->getData(c, r, b, e) || !lineCircle(p0, p1, c, r, q1, q2))
        return osg::Vec3d();
    setOk(ok, true);
    const osg::Vec3d h(hint);
    const auto near = {arc->getPointBegin(), arc->getPointCenter(), arc->getPointEnd(), h};
    return sumOfDistances(q2, near) > sumOfDistances(q1, near) ? q1 : q2;
}

osg::Vec3d ShapeObjectExpand::Intersection(Shapeline::Arc *a, Shapeline::Arc *b, bool *ok)
{
    osg::Vec3d ca, cb;
    double ra = 0.0, rb = 0.0, t0 = 0.0, t1 = 0.0;
    if (!a->getData(ca, ra, t0, t1) || !b->getData(cb, rb, t0, t1)) {
        setOk(ok, false);
        return osg::Vec3d();
    }
    if (!osg::equivalent(ca, cb, 1e-4)) {
        osg::Vec3d first, second;
        bool found = false;
        Intersection(ca, ra, cb, rb, first, second, &found);
        if (!found) {
            setOk(ok, false);
            return osg::Vec3d();
        }
        setOk(ok, true);
        const auto near = {a->getPointBegin(), a->getPointCenter(), a->getPointEnd()};
        return sumOfDistances(first, near) < sumOfDistances(second, near) ? first : second;
    }
    const bool bEndOnABegin = osg::equivalent(b->getPointEnd(), a->getPointBegin(), 1e-4);
    const bool bBeginOnAEnd = osg::equivalent(b->getPointBegin(), a->getPointEnd(), 1e-4);
    if (bEndOnABegin && !bBeginOnAEnd) {
        setOk(ok, true);
        return a->getPointBegin();
    }
    if (bBeginOnAEnd && !bEndOnABegin) {
        setOk(ok, true);
        return a->getPointEnd();
    }
    setOk(ok, false);
    return osg::Vec3d();
}

osg::Vec3d ShapeObjectExpand::Intersection(osg::Vec3d c1, double r1, osg::Vec3d c2, double r2,
                                           osg::Vec3d &first, osg::Vec3d &second, bool *ok)
{
    const osg::Vec3d flat1(c1.x(), c1.y(), 0.0);
    const osg::Vec3d flat2(c2.x(), c2.y(), 0.0);
    const double d = (flat1 - flat2).length();
    auto distanceOff = [](const osg::Vec3d &p, const osg::Vec3d &c, double r) {
        return osg::Vec3d(p.x() - c.x(), p.y() - c.y(), 0.0).length() - r;
    };
    if (std::fabs(d - (r1 + r2)) <= 0.001 || std::fabs(d - std::fabs(r2 - r1)) <= 0.001) {
        const osg::Vec3d n = unit(flat1 - flat2);
        first = r2 < r1 ? flat1 - n * r1 : flat2 + n * r2;
        second = first;
        setOk(ok, true);
    } else if (d > r1 + r2 || std::max(r1, r2) > std::min(r1, r2) + d) {
        setOk(ok, false);
        return osg::Vec3d();
    } else {
        const double o = 2.0 * r1 * (c1.x() - c2.x());
        const double t = 2.0 * r1 * (c1.y() - c2.y());
        const double g = r2 * r2 - r1 * r1 - d * d;
        const double qa = o * o + t * t;
        const double qb = -2.0 * g * o;
        const double qc = g * g - t * t;
        const double root = std::sqrt(std::max(0.0, qb * qb - 4.0 * qa * qc));
        const double x1 = (-qb + root) / (2.0 * qa);
        const double x2 = (-qb - root) / (2.0 * qa);
        auto onCircle1 = [&](double x, double s) {
            return osg::Vec3d(c1.x() + r1 * x, c1.y() + r1 * s, 0.0);
        };
        auto pick = [&](double x) {
            const double s = std::sqrt(std::max(0.0, 1.0 - x * x));
            const osg::Vec3d p = onCircle1(x, s);
            return std::fabs(distanceOff(p, c2, r2)) > 0.001 ? onCircle1(x, -s) : p;
        };
        first = pick(x1);
        second = pick(x2);
        if (osg::equivalent(first, second, 0.001))
            first = onCircle1(x1, -std::sqrt(std::max(0.0, 1.0 - x1 * x1)));
        setOk(ok, true);
    }
    if (osg::isNotifyEnabled(osg::NOTICE)) {
        for (const osg::Vec3d &p : {first, second}) {
            const double e1 = distanceOff(p, c1, r1);
            const double e2 = distanceOff(p, c2, r2);
            if (std::fabs(e1) > 0.001 || std::fabs(e2) > 0.001)
                osg::notify(osg::NOTICE) << "运算过后，交点与圆心距离不等于半径:" << e1 << ","
                                         << e2 << std::endl;
        }
    }
    return osg::Vec3d();
}

osg::Vec3d ShapeObjectExpand::Intersection(osg::Vec3d p0, osg::Vec3d p1, osg::Vec3d centre,
                                           double r, osg::Vec3d &first, osg::Vec3d &second,
                                           bool *ok)
{
    osg::Vec3d q1, q2;
    if (lineCircle(p0, p1, centre, r, q1, q2)) {
        first = q1;
        second = q2;
        setOk(ok, true);
    }
    return osg::Vec3d();
}

osg::Vec3d ShapeObjectExpand::Intersection(osg::Vec3d p1, osg::Vec3d corner, osg::Vec3d p2,
                                           double d1, double d2)
{
    const osg::Vec3d u1 = unit(p1 - corner);
    const osg::Vec3d u2 = unit(p2 - corner);
    const double alpha = std::acos(std::max(-1.0, std::min(1.0, u1 * u2)));
    if (std::fabs(std::fmod(alpha, osg::PI)) <= 1e-6) {
        const osg::Vec3f n(float(-u2.y()), float(u2.x()), 0.0f);
        return osg::Vec3d(osg::Vec3f(corner) + n * float(-d2));
    }
    const double s = std::sin(osg::PI - alpha);
    return corner - u1 * (d2 / s) - u2 * (d1 / s);
}

std::vector<osg::Vec3d> ShapeObjectExpand::Intersection(std::vector<osg::Vec3d> points, double d)
{
    const std::size_t n = points.size();
    if (n < 2)
        return points;
    std::vector<osg::Vec3d> dirs(n);
    for (std::size_t i = 0; i < n; ++i)
        dirs[i] = unit(points[(i + 1) % n] - points[i]);
    std::vector<osg::Vec3d> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const osg::Vec3d &prev = dirs[(i + n - 1) % n];
        out[i] = points[i] + (dirs[i] - prev) * d / (prev * dirs[i]);
    }
    return out;
}

bool ShapeObjectExpand::Intersection(Shapeline::ShapeObject *s1, Shapeline::ShapeObject *s2,
                                     osg::Vec3d &point)
{
    try {
        if (!s1 || !s2 || !s1->isVaild() || !s2->isVaild())
            return false;
        bool ok = false;
        osg::Vec3d p;
        Line *l1 = asLine(s1), *l2 = asLine(s2);
        Arc *a1 = asArc(s1), *a2 = asArc(s2);
        if (l1 && l2)
            p = Intersection(l2, l1, &ok);
        else if (a1 && l2)
            p = Intersection(a1, l2, osg::Vec3f(a1->getPointBegin()), &ok);
        else if (l1 && a2)
            p = Intersection(a2, l1, osg::Vec3f(a2->getPointEnd()), &ok);
        else if (a1 && a2)
            p = Intersection(a2, a1, &ok);
        else
            return false;
        point = p;
        return ok && !hasNaN(p);
    } catch (...) {
        return false;
    }
}

bool ShapeObjectExpand::isPointInShape(const osg::Vec3d &p, const osg::Vec3d &a,
                                       const osg::Vec3d &b)
{
    const double g = (p - a).length();
    const double h = (b - a).length();
    if (g > h + 1e-4)
        return false;
    return std::fabs(unit(b - a) * unit(p - a) - 1.0) <= 1e-4;
}

bool ShapeObjectExpand::isPointInShape(const osg::Vec3d &p, const Shapeline::Line *line)
{
    return isPointInShape(p, line->getPoint(0), line->getPoint(1));
}

bool ShapeObjectExpand::isPointInShape(const osg::Vec3d &p, const Shapeline::Arc *arc)
{
    osg::Vec3d c;
    double r = 0.0, a0 = 0.0, a1 = 0.0;
    if (!arc->getData(c, r, a0, a1))
        return isPointInShape(p, arc->getPointBegin(), arc->getPointCenter())
            || isPointInShape(p, arc->getPointCenter(), arc->getPointEnd());
    const osg::Vec3d rel(p.x() - c.x(), p.y() - c.y(), 0.0);
    if (std::fabs(rel.length() - r) > 0.01)
        return false;
    const double phi = GetAngle(rel, kAxisX);
    const double lo = std::min(a0, a1);
    const double hi = std::max(a0, a1);
    for (int k = -1; k <= 1; ++k) {
        const double shifted = phi + 2.0 * osg::PI * k;
        if (lo < shifted + 0.005 && hi > shifted - 0.005)
            return true;
    }
    return false;
}

bool ShapeObjectExpand::isPointInShape(const osg::Vec3d &p, const Shapeline::ShapeObject *shape)
{
    if (!shape)
        return false;
    if (shape->getShapeType() == ShapeType::lineType)
        if (auto *line = dynamic_cast<const Line *>(shape))
            return isPointInShape(p, line);
    if (shape->getShapeType() == ShapeType::arcType)
        if (auto *arc = dynamic_cast<const Arc *>(shape))
            return isPointInShape(p, arc);
    return false;
}

} // namespace Shapeline
