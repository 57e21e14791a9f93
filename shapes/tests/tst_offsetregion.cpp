#include "OffsetRegion_p.h"

#include <QTest>

#include <osg/Math>

#include <cmath>
#include <random>

using namespace Shapeline::detail;
using Chain = std::vector<CurvePiece>;

namespace {

// Builds a closed curve piece by piece, each piece starting where the last one ended.
class ChainBuilder
{
public:
    explicit ChainBuilder(const osg::Vec2d &start)
        : m_start(start)
        , m_at(start)
    {
    }

    void lineTo(const osg::Vec2d &p)
    {
        if (p == m_at)
            return;
        m_chain.push_back(linePiece(m_at, p, int(m_chain.size())));
        m_at = p;
    }

    // An arc leaving the current point at the given heading, turning by sweep.
    void arc(double heading, double r, double sweep)
    {
        const double side = sweep >= 0.0 ? osg::PI_2 : -osg::PI_2;
        const osg::Vec2d c = m_at + osg::Vec2d(std::cos(heading + side), std::sin(heading + side)) * r;
        const double a0 = std::atan2(m_at.y() - c.y(), m_at.x() - c.x());
        CurvePiece p = arcPiece(c, r, a0, sweep, int(m_chain.size()));
        p.a = m_at;
        m_chain.push_back(p);
        m_at = p.b;
    }

    const osg::Vec2d &at() const { return m_at; }

    Chain close()
    {
        lineTo(m_start);
        return std::move(m_chain);
    }

private:
    osg::Vec2d m_start, m_at;
    Chain m_chain;
};

// Seeded self-crossing outlines of several make: few long pieces, many short ones, pieces
// crowded into a few cells, pieces lying on one another, arcs among lines.
Chain randomChain(std::mt19937 &rng, const QString &kind)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    auto count = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    if (kind == "polygon") {
        // Corners anywhere in a square: long sides crossing each other many times.
        ChainBuilder b(osg::Vec2d(between(0, 100), between(0, 100)));
        for (int i = count(3, 60); i > 1; --i)
            b.lineTo(osg::Vec2d(between(0, 100), between(0, 100)));
        return b.close();
    }
    if (kind == "walk") {
        // Short lines and arcs wandering over their own track, closed by one long line.
        ChainBuilder b(osg::Vec2d(0, 0));
        double heading = between(0, 2 * osg::PI);
        for (int i = count(20, 600); i > 0; --i) {
            if (unit(rng) < 0.3) {
                const double sweep = between(-2.5, 2.5);
                b.arc(heading, between(0.2, 3.0), sweep);
                heading += sweep;
            } else {
                heading += between(-1.2, 1.2);
                b.lineTo(b.at() + osg::Vec2d(std::cos(heading), std::sin(heading)) * between(0.1, 2.0));
            }
        }
        return b.close();
    }
    if (kind == "comb") {
        // Tall thin teeth, close together and leaning into each other, along a slanted
        // base: many pieces share each cell of a grid sized by the long pieces.
        const double slant = between(-1.0, 1.0);
        ChainBuilder b(osg::Vec2d(0, 0));
        double x = 0.0;
        for (int i = count(100, 800); i > 0; --i) {
            x += between(0.01, 0.1);
            const double lean = between(-0.5, 0.5);
            b.lineTo(osg::Vec2d(x + lean, x * slant + between(2.0, 6.0)));
            b.lineTo(osg::Vec2d(x, x * slant));
        }
        b.lineTo(osg::Vec2d(x, x * slant - between(5.0, 30.0)));
        return b.close();
    }
    if (kind == "retraced") {
        // A path and then the same path back, partly shifted along itself: pieces lying on
        // one another and corners on one another.
        std::vector<osg::Vec2d> path{osg::Vec2d(0, 0)};
        for (int i = count(5, 200); i > 0; --i) {
            const osg::Vec2d step = unit(rng) < 0.5 ? osg::Vec2d(count(-3, 3), 0) : osg::Vec2d(0, count(-3, 3));
            path.push_back(path.back() + step);
        }
        ChainBuilder b(path.front());
        for (const osg::Vec2d &p : path)
            b.lineTo(p);
        const double shift = unit(rng) < 0.5 ? 0.0 : between(-0.5, 0.5);
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            b.lineTo(*it + osg::Vec2d(shift, 0.0));
        return b.close();
    }
    // "rings": a wavy ring whose waves are deep enough to cross each other.
    const int n = count(100, 2000);
    const int waves = count(3, 40);
    const double depth = between(5.0, 60.0);
    const double twist = between(0.0, 0.3);
    const bool arcs = unit(rng) < 0.5;
    auto point = [&](int i) {
        const double a = 2.0 * osg::PI * i / n;
        const double r = 100.0 + depth * std::sin(waves * a);
        const double turn = a + twist * std::cos(waves * a);
        return osg::Vec2d(r * std::cos(turn), r * std::sin(turn));
    };
    ChainBuilder b(point(0));
    for (int i = 1; i < n; ++i) {
        if (arcs && i % 7 == 0) {
            const osg::Vec2d d = point(i) - b.at();
            b.arc(std::atan2(d.y(), d.x()), between(1.0, 20.0), between(-1.0, 1.0));
        }
        b.lineTo(point(i));
    }
    return b.close();
}

QString describe(const ChainMeeting &m)
{
    return QString("pieces %1 and %2 at %3, %4 (t %5, u %6)")
        .arg(m.a).arg(m.b).arg(m.point.x(), 0, 'g', 17).arg(m.point.y(), 0, 'g', 17)
        .arg(m.t, 0, 'g', 17).arg(m.u, 0, 'g', 17);
}

bool same(const ChainMeeting &x, const ChainMeeting &y)
{
    return x.a == y.a && x.b == y.b && x.t == y.t && x.u == y.u && x.point == y.point;
}

} // namespace

class TestOffsetRegion : public QObject
{
    Q_OBJECT

private slots:
    void gridFindsWhatEveryPairFinds_data();
    void gridFindsWhatEveryPairFinds();
};

void TestOffsetRegion::gridFindsWhatEveryPairFinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<unsigned>("seed");
    for (const char *kind : {"polygon", "walk", "comb", "retraced", "rings"}) {
        for (unsigned seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QString("%1 %2").arg(kind).arg(seed))) << QString(kind) << seed;
    }
}

// The grid search must report the very meetings of testing every pair, in the same order:
// the loops' vertices are numbered by that order.
void TestOffsetRegion::gridFindsWhatEveryPairFinds()
{
    QFETCH(QString, kind);
    QFETCH(unsigned, seed);
    std::mt19937 rng(seed);
    std::size_t meetings = 0;
    for (int round = 0; round < 25; ++round) {
        const Chain chain = randomChain(rng, kind);
        const std::vector<ChainMeeting> grid = chainMeetings(chain);
        const std::vector<ChainMeeting> pairs = chainMeetings(chain, true);
        const QString what = QString("round %1, %2 pieces").arg(round).arg(chain.size());
        for (std::size_t i = 0; i < std::min(grid.size(), pairs.size()); ++i) {
            QVERIFY2(same(grid[i], pairs[i]),
                     qPrintable(QString("%1, meeting %2: grid %3, every pair %4")
                                    .arg(what).arg(i).arg(describe(grid[i])).arg(describe(pairs[i]))));
        }
        QVERIFY2(grid.size() == pairs.size(),
                 qPrintable(QString("%1: grid %2 meetings, every pair %3").arg(what).arg(grid.size()).arg(pairs.size())));
        meetings += pairs.size();
    }
    // The corpus crosses itself; a search that finds nothing proves nothing.
    QVERIFY(meetings > 25);
}

QTEST_GUILESS_MAIN(TestOffsetRegion)
#include "tst_offsetregion.moc"
