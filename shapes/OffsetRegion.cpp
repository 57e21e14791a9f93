#include "OffsetRegion_p.h"

#include <osg/Math>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <tuple>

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
    const double lr2 = r.length2(), ls2 = s.length2();
    if (lr2 <= 0.0 || ls2 <= 0.0)
        return 0;
    const double den = cross(r, s);
    const osg::Vec2d qp = q.a - p.a;
    // Most pairs are far from parallel, which the squares tell without a root; the test
    // as written decides near the limit and where the squares leave the normal range.
    const double bound = 1e-24 * lr2 * ls2;
    const bool clearlyCrossing = bound >= std::numeric_limits<double>::min()
        && bound <= std::numeric_limits<double>::max() && den * den > bound * 1.000001;
    double lr = 0.0, ls = 0.0;
    if (!clearlyCrossing) {
        lr = std::sqrt(lr2);
        ls = std::sqrt(ls2);
    }
    if (!clearlyCrossing && std::fabs(den) <= 1e-12 * lr * ls) {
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
    if (qp == r && std::isfinite(den)) {
        // q starts where p ends, as neighbours in a curve do: the quotients below are then
        // exactly 1 and 0, without the divisions.
        out[0] = {p.a + r, 1.0, 0.0};
        return 1;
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

// The cell of a coordinate measured in cells, the outside ones taken by the end cells: the
// floor of it, found by truncation, which needs no call into the maths library.
int cellIndex(double k, int count)
{
    if (!(k >= 0.0))
        return 0;
    return k >= double(count) ? count - 1 : int(k);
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
        // Each cell's count, then where it ends; the boxes are then put in from the last,
        // each cell filled from its end, which leaves every cell's start in place and its
        // boxes in ascending order.
        const std::size_t cells = m_start.size() - 1;
        for (const Span &b : m_spans)
            forCells(b, [this](std::size_t c) { ++m_start[c]; });
        std::partial_sum(m_start.begin(), m_start.begin() + std::ptrdiff_t(cells), m_start.begin());
        m_start[cells] = cells > 0 ? m_start[cells - 1] : 0;
        m_items.resize(m_start[cells]);
        for (std::size_t i = m_spans.size(); i-- > 0;)
            forCells(m_spans[i], [this, i](std::size_t c) { m_items[--m_start[c]] = int(i); });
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
    template <class Visit>
    void forCells(const Span &b, Visit visit) const
    {
        for (int y = b.y0; y <= b.y1; ++y) {
            for (int x = b.x0; x <= b.x1; ++x)
                visit(std::size_t(y) * std::size_t(m_nx) + std::size_t(x));
        }
    }

    int index(double offset, int count) const
    {
        // Any rounding here is the same for every box and probe, so pairs still meet.
        return cellIndex(offset * m_perCell, count);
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

// The boxes of a curve's pieces and the sizes that follow from them.
struct Sizing
{
    std::vector<Box> boxes; // grown by near on every side
    Box all;                // round the pieces, not grown
    double sizes = 0.0;     // the pieces' larger extents, summed
    double scale = 0.0;
    double near = 0.0;      // points this close are one point
};

Sizing sizingOf(const std::vector<CurvePiece> &chain)
{
    Sizing z;
    z.boxes.reserve(chain.size());
    z.all = boxOf(chain.front());
    for (const CurvePiece &p : chain) {
        z.boxes.push_back(boxOf(p));
        const Box &b = z.boxes.back();
        z.all = {std::min(z.all.x0, b.x0), std::min(z.all.y0, b.y0), std::max(z.all.x1, b.x1),
                 std::max(z.all.y1, b.y1)};
        z.sizes += std::max(b.x1 - b.x0, b.y1 - b.y0);
    }
    z.scale = std::max({z.all.x1 - z.all.x0, z.all.y1 - z.all.y0, 1e-12});
    z.near = 1e-9 * z.scale;
    for (Box &b : z.boxes) {
        b.x0 -= z.near;
        b.y0 -= z.near;
        b.x1 += z.near;
        b.y1 += z.near;
    }
    return z;
}

bool overlap(const Box &p, const Box &q)
{
    return !(p.x0 > q.x1 || q.x0 > p.x1 || p.y0 > q.y1 || q.y0 > p.y1);
}

// The order meetings are taken in, on which the numbering of the loops' vertices and so the
// order the loops come out in rest: row by row over a grid of at most 4n + 64 cells, by the
// cell holding the low corner of the two boxes' overlap, then by the two pieces.
class MeetingOrder
{
public:
    explicit MeetingOrder(const Sizing &z, std::size_t n)
        : m_x0(z.all.x0)
        , m_y0(z.all.y0)
    {
        double cell = std::max(z.sizes / double(n), z.near);
        for (;;) {
            m_nx = int(std::min(1e6, std::floor((z.all.x1 - z.all.x0) / cell) + 1));
            m_ny = int(std::min(1e6, std::floor((z.all.y1 - z.all.y0) / cell) + 1));
            if (double(m_nx) * double(m_ny) <= 4.0 * double(n) + 64.0)
                break;
            cell *= 1.5;
        }
        m_cell = cell;
        m_perCell = 1.0 / cell;
    }

    double cell() const { return m_cell; }
    int columns() const { return m_nx; }
    int rows() const { return m_ny; }

    std::size_t cellOf(const Box &p, const Box &q) const
    {
        const int x = std::max(index(p.x0 - m_x0, m_nx), index(q.x0 - m_x0, m_nx));
        const int y = std::max(index(p.y0 - m_y0, m_ny), index(q.y0 - m_y0, m_ny));
        return std::size_t(y) * std::size_t(m_nx) + std::size_t(x);
    }

private:
    int index(double offset, int count) const { return cellIndex(offset * m_perCell, count); }

    double m_x0, m_y0, m_cell = 1.0, m_perCell = 1.0;
    int m_nx = 1, m_ny = 1;
};

struct Found
{
    std::size_t cell; // in the meeting order
    int a, b;
    Meeting m;
};

// Tests one pair of pieces (a before b) and keeps their meetings.
void meetPair(const std::vector<CurvePiece> &chain, const Sizing &z, const MeetingOrder &order,
              std::size_t a, std::size_t b, std::vector<Found> &out)
{
    const CurvePiece &pa = chain[a], &pb = chain[b];
    Meeting found[4];
    const int count = meet(pa, pb, z.near, found);
    const std::size_t n = chain.size();
    // Whether a point lies within near of another, as the distance tells it; the root is
    // taken only close to the limit, as every pair of neighbours asks this.
    const double nearSquared = z.near * z.near;
    auto within = [&z, nearSquared](const osg::Vec2d &p, const osg::Vec2d &q) {
        const double squared = (p - q).length2();
        if (squared < nearSquared * 0.999999)
            return true;
        if (squared > nearSquared * 1.000001)
            return false;
        return std::sqrt(squared) <= z.near;
    };
    for (int k = 0; k < count; ++k) {
        const Meeting &m = found[k];
        // Neighbours meet at their junction by construction.
        if (b == a + 1 && within(m.point, pa.b))
            continue;
        if (a == 0 && b == n - 1 && within(m.point, pb.b))
            continue;
        out.push_back({order.cellOf(z.boxes[a], z.boxes[b]), int(a), int(b), m});
    }
}

// The grid of the meeting order, searched cell by cell. Each pair of overlapping boxes is
// tested once, in the cell holding the low corner of their overlap (cells grow with the
// coordinates, so that is the larger of the low cells). A cell that a long stretch of the
// curve runs through holds many pieces: they are swept along the way the stretch runs,
// which leaves each piece few others to test.
void gridMeetings(const std::vector<CurvePiece> &chain, const Sizing &z, const MeetingOrder &order,
                  std::vector<Found> &out)
{
    const Grid grid(z.boxes, z.all, order.cell(), order.columns(), order.rows());
    struct Swept
    {
        double low;
        int piece;
    };
    std::vector<Swept> swept;
    for (std::size_t c = 0; c < grid.cells(); ++c) {
        const int *first = grid.begin(c), *last = grid.end(c);
        const std::ptrdiff_t count = last - first;
        if (count < 2)
            continue;
        const int cx = int(c % std::size_t(grid.columns()));
        const int cy = int(c / std::size_t(grid.columns()));
        auto test = [&](int i, int j) {
            const Box &bi = z.boxes[std::size_t(i)], &bj = z.boxes[std::size_t(j)];
            if (!overlap(bi, bj))
                return;
            const Grid::Span &si = grid.span(i), &sj = grid.span(j);
            if (std::max(si.x0, sj.x0) != cx || std::max(si.y0, sj.y0) != cy)
                return;
            meetPair(chain, z, order, std::size_t(std::min(i, j)), std::size_t(std::max(i, j)), out);
        };
        if (count < 16) {
            for (const int *i = first; i != last; ++i) {
                for (const int *j = i + 1; j != last; ++j)
                    test(*i, *j);
            }
            continue;
        }
        // Along x or y, whichever the pieces' boxes spread further over.
        double x0 = z.boxes[std::size_t(*first)].x0, x1 = x0;
        double y0 = z.boxes[std::size_t(*first)].y0, y1 = y0;
        for (const int *i = first; i != last; ++i) {
            const Box &b = z.boxes[std::size_t(*i)];
            x0 = std::min(x0, b.x0);
            x1 = std::max(x1, b.x0);
            y0 = std::min(y0, b.y0);
            y1 = std::max(y1, b.y0);
        }
        const bool alongX = x1 - x0 >= y1 - y0;
        swept.clear();
        auto low = [&z, alongX](int piece) {
            const Box &b = z.boxes[std::size_t(piece)];
            return alongX ? b.x0 : b.y0;
        };
        // Pieces follow the curve, so they come nearly in order, one way or the other: an
        // insertion sort from the end that comes first.
        const bool backwards = low(*first) > low(*(last - 1));
        for (std::ptrdiff_t n = 0; n < count; ++n) {
            const int piece = backwards ? *(last - 1 - n) : *(first + n);
            const Swept s{low(piece), piece};
            std::size_t k = swept.size();
            swept.push_back(s);
            for (; k > 0 && swept[k - 1].low > s.low; --k)
                swept[k] = swept[k - 1];
            swept[k] = s;
        }
        for (std::size_t i = 0; i < swept.size(); ++i) {
            const Box &b = z.boxes[std::size_t(swept[i].piece)];
            const double high = alongX ? b.x1 : b.y1;
            for (std::size_t j = i + 1; j < swept.size() && swept[j].low <= high; ++j)
                test(swept[i].piece, swept[j].piece);
        }
    }
}

// Every pair of pieces whose boxes overlap.
void everyPairMeetings(const std::vector<CurvePiece> &chain, const Sizing &z,
                       const MeetingOrder &order, std::vector<Found> &out)
{
    for (std::size_t a = 0; a < chain.size(); ++a) {
        for (std::size_t b = a + 1; b < chain.size(); ++b) {
            if (overlap(z.boxes[a], z.boxes[b]))
                meetPair(chain, z, order, a, b, out);
        }
    }
}

std::vector<Found> meetingsOf(const std::vector<CurvePiece> &chain, const Sizing &z, bool everyPair)
{
    const MeetingOrder order(z, chain.size());
    std::vector<Found> found;
    if (everyPair)
        everyPairMeetings(chain, z, order, found);
    else
        gridMeetings(chain, z, order, found);
    // Stable: the meetings of one pair keep their order.
    std::stable_sort(found.begin(), found.end(), [](const Found &x, const Found &y) {
        return std::tie(x.cell, x.a, x.b) < std::tie(y.cell, y.a, y.b);
    });
    return found;
}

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

    const Sizing z = sizingOf(chain);
    const std::vector<Box> &boxes = z.boxes;
    const Box &all = z.all;
    const double scale = z.scale;
    const double near = z.near;
    const double areaFloor = 1e-10 * scale * scale;
    const double sign = clockwise ? -1.0 : 1.0;

    const std::vector<Found> found = meetingsOf(chain, z, false);
    if (found.empty()) {
        const double area = signedArea(chain);
        if (area * sign > areaFloor)
            result.loops.push_back(std::move(chain));
        return result;
    }
    result.crossed = true;
    UnionFind vertices(n); // vertex i joins piece i to piece i + 1
    std::vector<std::vector<Hit>> hits(n); // one list per piece
    for (const Found &f : found) {
        const int v = vertices.add();
        hits[std::size_t(f.a)].push_back({f.m.t, v});
        hits[std::size_t(f.b)].push_back({f.m.u, v});
    }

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

std::vector<ChainMeeting> chainMeetings(const std::vector<CurvePiece> &chain, bool everyPair)
{
    std::vector<ChainMeeting> out;
    if (chain.empty())
        return out;
    for (const Found &f : meetingsOf(chain, sizingOf(chain), everyPair))
        out.push_back({f.a, f.b, f.m.t, f.m.u, f.m.point});
    return out;
}

} // namespace detail
} // namespace Shapeline
