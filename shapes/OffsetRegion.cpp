#include "OffsetRegion_p.h"

#include <osg/Math>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace Shapeline {
namespace detail {

namespace {

const double kTwoPi = 2.0 * osg::PI;
// Parameter slack when a crossing lies at the very end of a piece.
const double kParamSlack = 1e-9;

double cross(const osg::Vec2d &a, const osg::Vec2d &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

struct Box
{
    double x0, y0, x1, y1;
};

// Where an angle lies on an arc as a parameter in [0, 1], or -1 when it is off the arc.
double arcParam(const CurvePiece &p, double angle, double slack)
{
    const double span = std::fabs(p.sweep);
    if (span <= 0.0)
        return -1.0;
    double d = p.sweep >= 0.0 ? angle - p.a0 : p.a0 - angle;
    d = std::fmod(d, kTwoPi);
    if (d < 0.0)
        d += kTwoPi;
    const double t = d / span;
    if (t <= 1.0 + slack)
        return std::min(t, 1.0);
    if ((d - kTwoPi) / span >= -slack)
        return 0.0;
    return -1.0;
}

Box boxOf(const CurvePiece &p)
{
    Box b{std::min(p.a.x(), p.b.x()), std::min(p.a.y(), p.b.y()), std::max(p.a.x(), p.b.x()),
          std::max(p.a.y(), p.b.y())};
    if (p.arc) {
        for (int k = 0; k < 4; ++k) {
            const double angle = k * osg::PI_2;
            if (arcParam(p, angle, 0.0) < 0.0)
                continue;
            const osg::Vec2d q = p.c + osg::Vec2d(std::cos(angle), std::sin(angle)) * p.r;
            b.x0 = std::min(b.x0, q.x());
            b.y0 = std::min(b.y0, q.y());
            b.x1 = std::max(b.x1, q.x());
            b.y1 = std::max(b.y1, q.y());
        }
    }
    return b;
}

double lengthOf(const CurvePiece &p)
{
    return p.arc ? p.r * std::fabs(p.sweep) : (p.b - p.a).length();
}

struct Hit
{
    double t;
    int vertex;
};

// Crossing points of two pieces with their parameters on each.
struct Meeting
{
    osg::Vec2d point;
    double t, u;
};

bool inRange(double t)
{
    return t >= -kParamSlack && t <= 1.0 + kParamSlack;
}

double clamp01(double t)
{
    return std::max(0.0, std::min(1.0, t));
}

int lineLine(const CurvePiece &p, const CurvePiece &q, double near, Meeting *out)
{
    const osg::Vec2d r = p.b - p.a;
    const osg::Vec2d s = q.b - q.a;
    const double lr = r.length(), ls = s.length();
    if (lr <= 0.0 || ls <= 0.0)
        return 0;
    const double den = cross(r, s);
    const osg::Vec2d qp = q.a - p.a;
    if (std::fabs(den) <= 1e-12 * lr * ls) {
        // Parallel: only pieces on one line share points. Their ends that lie on the other
        // piece become meeting points, so the overlap is cut out of both.
        if (std::fabs(cross(qp, r)) / lr > near)
            return 0;
        int count = 0;
        for (int k = 0; k < 2; ++k) {
            const osg::Vec2d &e = k ? q.b : q.a;
            const double t = ((e - p.a) * r) / (lr * lr);
            if (inRange(t))
                out[count++] = {e, clamp01(t), double(k)};
        }
        for (int k = 0; k < 2; ++k) {
            const osg::Vec2d &e = k ? p.b : p.a;
            const double u = ((e - q.a) * s) / (ls * ls);
            if (inRange(u))
                out[count++] = {e, double(k), clamp01(u)};
        }
        return count;
    }
    const double t = cross(qp, s) / den;
    const double u = cross(qp, r) / den;
    if (!inRange(t) || !inRange(u))
        return 0;
    out[0] = {p.a + r * clamp01(t), clamp01(t), clamp01(u)};
    return 1;
}

int lineArc(const CurvePiece &p, const CurvePiece &q, Meeting *out)
{
    const osg::Vec2d d = p.b - p.a;
    const osg::Vec2d f = p.a - q.c;
    const double a = d * d;
    if (a <= 0.0)
        return 0;
    const double b = 2.0 * (f * d);
    const double c = f * f - q.r * q.r;
    const double disc = b * b - 4.0 * a * c;
    if (disc <= 0.0)
        return 0; // a tangent touch is no crossing
    const double root = std::sqrt(disc);
    int count = 0;
    for (double t : {(-b - root) / (2.0 * a), (-b + root) / (2.0 * a)}) {
        if (!inRange(t))
            continue;
        const osg::Vec2d pt = p.a + d * clamp01(t);
        const double u = arcParam(q, std::atan2(pt.y() - q.c.y(), pt.x() - q.c.x()), kParamSlack);
        if (u >= 0.0)
            out[count++] = {pt, clamp01(t), u};
    }
    return count;
}

int arcArc(const CurvePiece &p, const CurvePiece &q, Meeting *out)
{
    const osg::Vec2d dv = q.c - p.c;
    const double d = dv.length();
    if (d <= 1e-12 * (p.r + q.r) || d > p.r + q.r || d < std::fabs(p.r - q.r))
        return 0;
    const double a = (p.r * p.r - q.r * q.r + d * d) / (2.0 * d);
    const double h2 = p.r * p.r - a * a;
    if (h2 <= 0.0)
        return 0;
    const double h = std::sqrt(h2);
    const osg::Vec2d base = p.c + dv * (a / d);
    const osg::Vec2d perp = osg::Vec2d(-dv.y(), dv.x()) * (h / d);
    int count = 0;
    for (const osg::Vec2d &pt : {base + perp, base - perp}) {
        const double t = arcParam(p, std::atan2(pt.y() - p.c.y(), pt.x() - p.c.x()), kParamSlack);
        const double u = arcParam(q, std::atan2(pt.y() - q.c.y(), pt.x() - q.c.x()), kParamSlack);
        if (t >= 0.0 && u >= 0.0)
            out[count++] = {pt, t, u};
    }
    return count;
}

int meet(const CurvePiece &p, const CurvePiece &q, double near, Meeting *out)
{
    if (!p.arc && !q.arc)
        return lineLine(p, q, near, out);
    if (!p.arc)
        return lineArc(p, q, out);
    if (!q.arc) {
        const int n = lineArc(q, p, out);
        for (int i = 0; i < n; ++i)
            std::swap(out[i].t, out[i].u);
        return n;
    }
    return arcArc(p, q, out);
}

// Buckets of piece indices over a regular grid, stored flat.
class Grid
{
public:
    Grid(const std::vector<Box> &boxes, const Box &all, double cell, int nx, int ny)
        : m_all(all)
        , m_perCell(1.0 / cell)
        , m_nx(nx)
        , m_ny(ny)
        , m_start(std::size_t(nx) * std::size_t(ny) + 1, 0)
    {
        // The cells of each box, found once for both passes and for the pair test.
        m_spans.reserve(boxes.size());
        for (const Box &b : boxes)
            m_spans.push_back({col(b.x0), col(b.x1), row(b.y0), row(b.y1)});
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::size_t> fill;
            if (pass == 1) {
                std::partial_sum(m_start.begin(), m_start.end(), m_start.begin());
                m_items.resize(m_start.back());
                fill.assign(m_start.begin(), m_start.end() - 1);
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Span &b = m_spans[i];
                for (int y = b.y0; y <= b.y1; ++y) {
                    for (int x = b.x0; x <= b.x1; ++x) {
                        const std::size_t c = std::size_t(y) * std::size_t(m_nx) + std::size_t(x);
                        if (pass == 0)
                            ++m_start[c + 1];
                        else
                            m_items[fill[c]++] = int(i);
                    }
                }
            }
        }
    }

    // The first and last column and row a box covers.
    struct Span
    {
        int x0, x1, y0, y1;
    };

    int col(double x) const { return index(x - m_all.x0, m_nx); }
    const Span &span(int box) const { return m_spans[std::size_t(box)]; }
    int row(double y) const { return index(y - m_all.y0, m_ny); }
    std::size_t cells() const { return m_start.size() - 1; }
    const int *begin(std::size_t c) const { return m_items.data() + m_start[c]; }
    const int *end(std::size_t c) const { return m_items.data() + m_start[c + 1]; }
    int columns() const { return m_nx; }

private:
    int index(double offset, int count) const
    {
        // Any rounding here is the same for every box and probe, so pairs still meet.
        const double k = std::floor(offset * m_perCell);
        return k < 0.0 ? 0 : k >= double(count) ? count - 1 : int(k);
    }

    Box m_all;
    double m_perCell;
    int m_nx, m_ny;
    std::vector<std::size_t> m_start;
    std::vector<int> m_items;
    std::vector<Span> m_spans;
};

class UnionFind
{
public:
    explicit UnionFind(std::size_t n)
        : m_parent(n)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int add()
    {
        m_parent.push_back(int(m_parent.size()));
        return m_parent.back();
    }
    int find(int v)
    {
        while (m_parent[std::size_t(v)] != v) {
            m_parent[std::size_t(v)] = m_parent[std::size_t(m_parent[std::size_t(v)])];
            v = m_parent[std::size_t(v)];
        }
        return v;
    }
    void join(int a, int b) { m_parent[std::size_t(find(a))] = find(b); }
    std::size_t size() const { return m_parent.size(); }

private:
    std::vector<int> m_parent;
};

// Winding number of the curve round a point, by a ray towards +x over horizontal bands.
class Winding
{
public:
    Winding(const std::vector<CurvePiece> &chain, const std::vector<Box> &boxes, const Box &all)
        : m_chain(chain)
    {
        const std::size_t n = chain.size();
        const int rows = int(std::max<std::size_t>(1, std::min<std::size_t>(n / 2, 8192)));
        const double height = std::max(all.y1 - all.y0, 1e-300);
        // One column of horizontal bands: a ray to +x meets what lies in its band.
        std::vector<Box> flat(boxes);
        for (Box &b : flat) {
            b.x0 = all.x0;
            b.x1 = all.x0;
        }
        m_grid.reset(new Grid(flat, all, height / rows, 1, rows));
    }

    int at(const osg::Vec2d &p) const
    {
        const std::size_t r = std::size_t(m_grid->row(p.y()));
        int w = 0;
        for (const int *it = m_grid->begin(r); it != m_grid->end(r); ++it) {
            const CurvePiece &q = m_chain[std::size_t(*it)];
            if (!q.arc) {
                const bool up = q.a.y() <= p.y() && p.y() < q.b.y();
                const bool down = q.b.y() <= p.y() && p.y() < q.a.y();
                if (!up && !down)
                    continue;
                const double x = q.a.x() + (p.y() - q.a.y()) * (q.b.x() - q.a.x()) / (q.b.y() - q.a.y());
                if (x > p.x())
                    w += up ? 1 : -1;
                continue;
            }
            const double dy = p.y() - q.c.y();
            if (std::fabs(dy) >= q.r)
                continue;
            const double dx = std::sqrt(q.r * q.r - dy * dy);
            for (double sx : {-dx, dx}) {
                if (q.c.x() + sx <= p.x())
                    continue;
                const double t = arcParam(q, std::atan2(dy, sx), 0.0);
                if (t < 0.0 || t >= 1.0)
                    continue;
                const double rising = sx * q.sweep;
                if (rising > 0.0)
                    ++w;
                else if (rising < 0.0)
                    --w;
            }
        }
        return w;
    }

private:
    const std::vector<CurvePiece> &m_chain;
    std::unique_ptr<Grid> m_grid;
};

} // namespace

osg::Vec2d CurvePiece::at(double t) const
{
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    if (!arc)
        return a + (b - a) * t;
    const double angle = a0 + sweep * t;
    return c + osg::Vec2d(std::cos(angle), std::sin(angle)) * r;
}

osg::Vec2d CurvePiece::tangent(double t) const
{
    if (!arc)
        return b - a;
    const double angle = a0 + sweep * t;
    return osg::Vec2d(-std::sin(angle), std::cos(angle)) * (sweep * r);
}

CurvePiece CurvePiece::part(double t0, double t1) const
{
    CurvePiece p = *this;
    p.a = at(t0);
    p.b = at(t1);
    p.za = za + (zb - za) * t0;
    p.zb = za + (zb - za) * t1;
    if (arc) {
        p.a0 = a0 + sweep * t0;
        p.sweep = sweep * (t1 - t0);
    }
    return p;
}

CurvePiece linePiece(const osg::Vec2d &a, const osg::Vec2d &b, int source)
{
    CurvePiece p;
    p.a = a;
    p.b = b;
    p.source = source;
    return p;
}

CurvePiece arcPiece(const osg::Vec2d &c, double r, double a0, double sweep, int source)
{
    CurvePiece p;
    p.arc = true;
    p.c = c;
    p.r = r;
    p.a0 = a0;
    p.sweep = sweep;
    p.source = source;
    p.a = c + osg::Vec2d(std::cos(a0), std::sin(a0)) * r;
    p.b = c + osg::Vec2d(std::cos(a0 + sweep), std::sin(a0 + sweep)) * r;
    return p;
}

double signedArea(const std::vector<CurvePiece> &loop)
{
    double twice = 0.0;
    for (const CurvePiece &p : loop) {
        twice += cross(p.a, p.b);
        if (p.arc)
            twice += p.r * p.r * (p.sweep - std::sin(p.sweep));
    }
    return twice / 2.0;
}

OffsetRegion offsetRegion(std::vector<CurvePiece> chain, bool clockwise)
{
    OffsetRegion result;
    const std::size_t n = chain.size();
    if (n == 0)
        return result;

    std::vector<Box> boxes;
    boxes.reserve(n);
    Box all = boxOf(chain.front());
    double sizes = 0.0;
    for (const CurvePiece &p : chain) {
        boxes.push_back(boxOf(p));
        const Box &b = boxes.back();
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
               std::max(all.y1, b.y1)};
        sizes += std::max(b.x1 - b.x0, b.y1 - b.y0);
    }
    const double scale = std::max({all.x1 - all.x0, all.y1 - all.y0, 1e-12});
    const double near = 1e-9 * scale; // points this close are one point
    const double areaFloor = 1e-10 * scale * scale;
    const double sign = clockwise ? -1.0 : 1.0;

    // Crossing search over a grid of cells about as large as an average piece.
    // Cells about as large as an average piece; larger only to keep the grid near n cells.
    double cell = std::max(sizes / double(n), near);
    int nx = 0, ny = 0;
    for (;;) {
        nx = int(std::min(1e6, std::floor((all.x1 - all.x0) / cell) + 1));
        ny = int(std::min(1e6, std::floor((all.y1 - all.y0) / cell) + 1));
        if (double(nx) * double(ny) <= 4.0 * double(n) + 64.0)
            break;
        cell *= 1.5;
    }
    for (Box &b : boxes) {
        b.x0 -= near;
        b.y0 -= near;
        b.x1 += near;
        b.y1 += near;
    }
    const Grid grid(boxes, all, cell, nx, ny);

    UnionFind vertices(n); // vertex i joins piece i to piece i + 1
    std::vector<std::vector<Hit>> hits; // one list per piece, made at the first crossing
    Meeting found[4];
    for (std::size_t c = 0; c < grid.cells(); ++c) {
        const int *first = grid.begin(c), *last = grid.end(c);
        if (last - first < 2)
            continue;
        const int cx = int(c % std::size_t(grid.columns()));
        const int cy = int(c / std::size_t(grid.columns()));
        for (const int *i = first; i != last; ++i) {
            for (const int *j = i + 1; j != last; ++j) {
                const Box &bi = boxes[std::size_t(*i)], &bj = boxes[std::size_t(*j)];
                if (bi.x0 > bj.x1 || bj.x0 > bi.x1 || bi.y0 > bj.y1 || bj.y0 > bi.y1)
                    continue;
                // Each pair is tested once, in the cell holding its overlap's low corner
                // (cells grow with the coordinates, so that is the larger of the low cells).
                const Grid::Span &si = grid.span(*i), &sj = grid.span(*j);
                if (std::max(si.x0, sj.x0) != cx || std::max(si.y0, sj.y0) != cy)
                    continue;
                const std::size_t a = std::size_t(std::min(*i, *j)), b = std::size_t(std::max(*i, *j));
                const CurvePiece &pa = chain[a], &pb = chain[b];
                const int count = meet(pa, pb, near, found);
                for (int k = 0; k < count; ++k) {
                    const Meeting &m = found[k];
                    // Neighbours meet at their junction by construction.
                    if (b == a + 1 && (m.point - pa.b).length() <= near)
                        continue;
                    if (a == 0 && b == n - 1 && (m.point - pb.b).length() <= near)
                        continue;
                    const int v = vertices.add();
                    if (hits.empty())
                        hits.resize(n);
                    hits[a].push_back({m.t, v});
                    hits[b].push_back({m.u, v});
                }
            }
        }
    }

    if (hits.empty()) {
        const double area = signedArea(chain);
        if (area * sign > areaFloor)
            result.loops.push_back(std::move(chain));
        return result;
    }
    result.crossed = true;

    // Cut every piece at its crossings.
    struct Cut
    {
        CurvePiece piece;
        int from, to;
        bool used = false;
    };
    std::vector<Cut> cuts;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<Hit> &h = hits[i];
        std::sort(h.begin(), h.end(), [](const Hit &x, const Hit &y) { return x.t < y.t; });
        const double length = lengthOf(chain[i]);
        const int end = int(i);
        double t = 0.0;
        int from = int((i + n - 1) % n);
        for (const Hit &hit : h) {
            if ((hit.t - t) * length <= near) {
                vertices.join(hit.vertex, from);
                continue;
            }
            cuts.push_back({chain[i].part(t, hit.t), from, hit.vertex});
            t = hit.t;
            from = hit.vertex;
        }
        if ((1.0 - t) * length <= near)
            vertices.join(from, end);
        else
            cuts.push_back({chain[i].part(t, 1.0), from, end});
    }

    // Keep the cuts with the region on their left (counter-clockwise) or right (clockwise)
    // and none on the other side; of pieces lying on one another only one is kept.
    const Winding winding(chain, boxes, all);
    auto inside = [clockwise](int w) { return clockwise ? w <= -1 : w >= 1; };
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const CurvePiece &p = cuts[k].piece;
        const double t = 0.4142135623730951; // off centre, away from symmetric vertices
        osg::Vec2d dir = p.tangent(t);
        if (dir.normalize() <= 0.0)
            continue;
        const osg::Vec2d at = p.at(t), normal(-dir.y(), dir.x());
        // Probe just beside the cut; where another piece runs closer than that (a sliver
        // between nearly parallel pieces), the two sides differ by more than one: look closer.
        int left = 0, right = 0;
        for (double side : {1e-8, 1e-11, 1e-13}) {
            left = winding.at(at + normal * (side * scale));
            right = winding.at(at - normal * (side * scale));
            if (std::abs(left - right) <= 1)
                break;
        }
        if (inside(left) != inside(right) && inside(left) != clockwise)
            kept.push_back(k);
    }
    for (std::size_t k : kept) {
        cuts[k].from = vertices.find(cuts[k].from);
        cuts[k].to = vertices.find(cuts[k].to);
    }
    {
        std::vector<std::size_t> unique;
        std::sort(kept.begin(), kept.end(), [&cuts](std::size_t x, std::size_t y) {
            return std::make_pair(cuts[x].from, cuts[x].to) < std::make_pair(cuts[y].from, cuts[y].to);
        });
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const Cut &c = cuts[kept[i]];
            bool twin = false;
            for (std::size_t j = i; j-- > 0;) {
                const Cut &o = cuts[kept[j]];
                if (o.from != c.from || o.to != c.to)
                    break;
                twin = twin || (o.piece.at(0.5) - c.piece.at(0.5)).length() <= near * 10.0;
            }
            if (!twin)
                unique.push_back(kept[i]);
        }
        kept.swap(unique);
    }

    // Link the kept cuts through their vertices.
    std::vector<std::vector<std::size_t>> leaving(vertices.size());
    for (std::size_t k : kept)
        leaving[std::size_t(cuts[k].from)].push_back(k);
    for (std::size_t first : kept) {
        if (cuts[first].used)
            continue;
        std::vector<CurvePiece> loop;
        std::size_t k = first;
        bool closed = false;
        while (!cuts[k].used) {
            cuts[k].used = true;
            loop.push_back(cuts[k].piece);
            if (cuts[k].to == cuts[first].from) {
                closed = true;
                break;
            }
            // Where several ways leave one point, take the sharpest turn towards the
            // outside, so that loops touching at a point stay apart.
            const osg::Vec2d in = cuts[k].piece.tangent(1.0);
            std::size_t next = cuts.size();
            double best = 0.0;
            for (std::size_t o : leaving[std::size_t(cuts[k].to)]) {
                if (cuts[o].used)
                    continue;
                const osg::Vec2d out = cuts[o].piece.tangent(0.0);
                const double turn = std::atan2(cross(in, out), in * out) * sign;
                if (next == cuts.size() || turn < best) {
                    next = o;
                    best = turn;
                }
            }
            if (next == cuts.size())
                break;
            k = next;
        }
        if (!closed)
            continue;
        const double area = signedArea(loop);
        if (area * sign > areaFloor)
            result.loops.push_back(std::move(loop));
    }
    return result;
}

} // namespace detail
} // namespace Shapeline
