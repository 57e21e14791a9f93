/*
 * Checks the wine lattice from its settings to its finished boards. The layout tests share one
 * path: makeLattice() stores the inputs as parameters, rebuild() takes them in, and
 * creatWineLattice() computes counts and spacing and adds the boards. The boards are then found by
 * name and measured by the small geometry helpers, so the expected numbers come from arithmetic on
 * sizes and not from the lattice's own code. Other tests call the outline calculation directly, or
 * read split settings from XML written into a temporary home. The rest covers stored properties,
 * copying, the unit factory and visitor dispatch.
 */
#include "io/SplitSetInfo.h"
#include "io/UnitIOManager.h"
#include "io/UnitIOFactory.h"
#include "model/UnitVisitor.h"
#include "model/WineLattice.h"
#include "panel/Panel.h"

#include "Arc.h"
#include "Line.h"
#include "Polyline.h"
#include "TempHome.h"

#include "testsupport/CommaLocale.h"

#include <QTest>

#include <optional>

#include <cmath>

namespace {

// Inputs of one test lattice. With these defaults the pitch is 100 + 16 = 116, which gives 4
// vertical and 2 horizontal boards in 600 x 400. The expected numbers in several tests rest on
// these values, so changing a default means working them out again. hNums = -1 means that the
// property is not set at all.
struct LatticeSetup
{
    float W = 600, D = 100, H = 400;
    int kind = 0;
    int layers = 10;
    float dis = 100, thick = 16;
    int autoFill = 0, hExtend = 0, vExtend = 0, hNums = -1;
    float gapWidthOffset = 0, radius = 0;
};

// Returns a lattice that has its parameters but no boards yet: the caller still has to run
// rebuild() and then creatWineLattice(). Sizes go in as decimal text because properties are
// strings.
osg::ref_ptr<WineLattice> makeLattice(const LatticeSetup &s)
{
    osg::ref_ptr<WineLattice> l = new WineLattice;
    ParamData *data = l->getorCreateParamData();
    data->setName("酒格");
    data->setProperty("width", std::to_string(s.W));
    data->setProperty("depth", std::to_string(s.D));
    data->setProperty("height", std::to_string(s.H));
    l->set_WineLatticeType(s.kind);
    l->set_Layers(s.layers);
    l->set_Dis(s.dis);
    l->set_PanelThick(s.thick);
    l->set_AutoFill(s.autoFill);
    l->set_HExtend(s.hExtend);
    l->set_VExtend(s.vExtend);
    // Writing -1 would store a count. Leaving the property out is what lets the lattice work out
    // the number from the width.
    if (s.hNums >= 0)
        l->set_HNums(s.hNums);
    l->set_GapWidthOffSet(s.gapWidthOffset);
    l->set_Radius(s.radius);
    l->set_veneer("橡木");
    return l;
}

// Picks the panels with exactly this name, in child order. The layout tests rely on that order,
// since they take the i-th result for the i-th position. The pointers are plain ones into the
// lattice, so the caller must keep its ref_ptr while using them.
std::vector<Panel *> boards(const WineLattice &l, const std::string &name)
{
    std::vector<Panel *> found;
    for (BaseUnit *child : l.getBaseUnitChildren(false)) {
        Panel *panel = dynamic_cast<Panel *>(child);
        if (panel && panel->getParamData()->getName() == name)
            found.push_back(panel);
    }
    return found;
}

// Shoelace over the chained points of an outline (repeated joint points add nothing).
double area(const Shapeline::ShapeObject &shape)
{
    osg::ref_ptr<osg::Vec3dArray> p = shape.getPoints();
    double sum = 0;
    // The modulo joins the last point to the first, so an outline counts as closed even if its end
    // point is not repeated. A repeated point gives a.x * a.y - a.x * a.y = 0, and no points at
    // all give an area of 0.
    for (std::size_t i = 0; i < p->size(); ++i) {
        const osg::Vec3d &a = (*p)[i];
        const osg::Vec3d &b = (*p)[(i + 1) % p->size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    // The sign depends only on the direction in which the outline runs, which does not matter
    // here.
    return std::fabs(sum) / 2;
}

// The board's box in the lattice's coordinates.
osg::BoundingBox placedBox(const Panel &board)
{
    osg::BoundingBox local, placed;
    if (!board.getBoundingBox(local, nullptr))
        return placed;
    osg::Matrixd m;
    board.computeLocalToWorldMatrix(m, nullptr);
    // All eight corners are transformed and boxed again, because after a rotation the old minimum
    // and maximum corners need not be the new ones. If the board has no bounds, the invalid box is
    // returned, which is why callers may check valid() first.
    for (unsigned i = 0; i < 8; ++i)
        placed.expandBy(local.corner(i) * m);
    return placed;
}

// x of the notch sides: the points that go down from the edge y = -w.
std::vector<double> notchStarts(const Shapeline::Polyline &path, double w, double length)
{
    std::vector<double> xs;
    for (const auto &shape : path.getShapelines()) {
        const Shapeline::Line *line = dynamic_cast<const Shapeline::Line *>(shape.get());
        if (!line)
            continue;
        const osg::Vec3d a = line->getPoint(0), b = line->getPoint(1);
        // Only a vertical line that begins on y = -w and runs to a larger y counts. The opposite
        // side of a notch ends on that edge instead of starting there, so a notch yields one x.
        // The closing side at x = length also starts on the edge and has to be excluded by the
        // last condition.
        if (std::fabs(a.x() - b.x()) < 1e-6 && std::fabs(a.y() + w) < 1e-6 && b.y() > a.y()
            && a.x() < length - 1e-6)
            xs.push_back(a.x());
    }
    return xs;
}

} // namespace

// Qt Test runs the private slots as tests. A slot named like a test with _data added supplies the
// rows, and the test runs once for each row, fetching the columns by name. Column names and types
// must therefore match the QFETCH lines.
class TestWineLattice : public QObject
{
    Q_OBJECT

private slots:
    void splitSetReading_data();
    void splitSetReading();
    void splitSetFailures();
    void rectangularLayout_data();
    void rectangularLayout();
    void boardOutline_data();
    void boardOutline();
    void cornerRadius();
    void diamondNotchCounts_data();
    void diamondNotchCounts();
    void diamondLimits();
    void edgeValuesFromSettings();
    void propertiesAndCopies();
    void factoryAndVisitor();
};

void TestWineLattice::splitSetReading_data()
{
    QTest::addColumn<bool>("comma");
    QTest::newRow("C locale") << false;
    QTest::newRow("comma-decimal locale") << true; // numbers of files never follow the user's
}

void TestWineLattice::splitSetReading()
{
    QFETCH(bool, comma);
    // The optional lets the locale be switched on for one row only and still last until the end of
    // the test, so that both reads below happen under it.
    std::optional<velmor::test::CommaLocale> locale;
    if (comma) {
        locale.emplace();
        if (!locale->isActive())
            QSKIP("no de_DE locale on this machine");
    }
    velmor::test::TempHome home;
    home.write("config/splitset.xml",
               "<Setting Name=\"拆单设置\">\n"
               " <Edge Name=\"柜身板封边\">\n"
               "  <Parameter Name=\"qitaban\" type=\"0\" val_b=\"1.50\" val_h=\"2.00\"/>\n"
               "  <Other Name=\"cengban\" type=\"1\" val_b=\"0.80\" val_h=\"1.00\"/>\n"
               "  <Parameter Name=\"beiban\" val_b=\"0.40\"/>\n"
               "  <Parameter type=\"0\" val_b=\"9\"/>\n"
               " </Edge>\n"
               " <Baiting Name=\"间隙预留值\"><Hside>2.500000</Hside><Hback>1.5mm</Hback>"
               "<Vside>abc</Vside><Prep/></Baiting>\n"
               "</Setting>\n");
    // The values set before reading show which fields the XML replaces and which it leaves alone.
    SplitSetInfo info;
    info.m_edges[{"dingban", 0}] = {3, 4};
    info.m_prep = 7;
    info.m_hback = 20;
    info.m_vside = 10;
    QVERIFY(SplitSetInfo::ReadSplitSet(info, std::string()));
    // Three named entries from the XML plus the existing "dingban" make 4. The tag of an entry
    // does not matter, as "Parameter" and "Other" are both read, and the key is the pair of Name
    // and type.
    QCOMPARE(info.m_edges.size(), std::size_t(4)); // the nameless entry is skipped
    QCOMPARE(info.m_edges.at({"qitaban", 0}), std::make_pair(1.5, 2.0));
    // The value passes through a float, so 0.80 arrives as 0.8f widened to double, which is not
    // equal to the double 0.8.
    QCOMPARE(info.m_edges.at({"cengban", 1}), std::make_pair(double(0.8f), 1.0));
    // A missing type counts as 0 and a missing val_h as 0.
    QCOMPARE(info.m_edges.at({"beiban", 0}), std::make_pair(double(0.4f), 0.0));
    QCOMPARE(info.m_edges.at({"dingban", 0}), std::make_pair(3.0, 4.0)); // kept
    QCOMPARE(info.m_hside, 2.5f);
    QCOMPARE(info.m_hback, 20.0f); // "1.5mm" is no number: refused, told, kept
    QCOMPARE(info.m_vside, 10.0f); // "abc" as well
    QCOMPARE(info.m_prep, 7.0f); // no text: kept
    QCOMPARE(QString(SplitSetInfo::splitsetfile()), QString("./config/splitset.xml"));

    // An absolute name is read as given; no "Baiting" keeps the values.
    const QString other = home.write("other.xml", "<Setting><Edge><P Name=\"qitaban\" "
                                                  "val_b=\"5\" val_h=\"6\"/></Edge></Setting>");
    QVERIFY(SplitSetInfo::ReadSplitSet(info, other.toStdString()));
    QCOMPARE(info.m_edges.at({"qitaban", 0}), std::make_pair(5.0, 6.0));
    QCOMPARE(info.m_hside, 2.5f);
}

// Each failure must return false and leave the caller's values untouched. The missing case has to
// come first, because the later cases create the settings in the same place.
void TestWineLattice::splitSetFailures()
{
    velmor::test::TempHome home;
    SplitSetInfo info;
    info.m_edges[{"qitaban", 0}] = {1, 2};
    info.m_hside = 3;
    QVERIFY(!SplitSetInfo::ReadSplitSet(info, std::string())); // missing
    // The entry with val_b 9 is complete before the error, yet the checks below expect the old
    // pair 1, 2. A reader that stored entries while still parsing would fail here.
    home.write("config/splitset.xml", "<Setting><Edge><P Name=\"qitaban\" val_b=\"9\"/>");
    QVERIFY(!SplitSetInfo::ReadSplitSet(info, std::string())); // not well-formed
    home.write("config/splitset.xml", "");
    QVERIFY(!SplitSetInfo::ReadSplitSet(info, std::string())); // no document element
    QCOMPARE(info.m_edges.size(), std::size_t(1));
    QCOMPARE(info.m_edges.at({"qitaban", 0}), std::make_pair(1.0, 2.0));
    QCOMPARE(info.m_hside, 3.0f);
}

void TestWineLattice::rectangularLayout_data()
{
    QTest::addColumn<int>("autoFill");
    QTest::addColumn<int>("layers");
    QTest::addColumn<int>("hNums");
    QTest::addColumn<int>("expectH");
    QTest::addColumn<int>("expectV");
    QTest::addColumn<float>("expectB");
    QTest::addColumn<float>("expectA");
    // n boards leave n + 1 gaps. Across 600, 4 boards need 5 * 100 + 4 * 16 = 564 and 5 would need
    // 680, so 4 fit. Across 400, 2 boards need 332 and 3 would need 448, so 2 fit.
    QTest::newRow("spacing as set") << 0 << 10 << -1 << 4 << 2 << 100.0f << 100.0f;
    // The counts stay the same and the gaps grow to use up the whole size: (600 - 4 * 16) / 5 =
    // 107.2 and (400 - 2 * 16) / 3 = 122.67.
    QTest::newRow("auto fill") << 1 << 10 << -1 << 4 << 2 << 107.2f << 368.0f / 3;
    QTest::newRow("HNums fixes the count") << 0 << 10 << 3 << 3 << 2 << 100.0f << 100.0f;
    // In the rectangular kind, layers counts compartments, so 3 layers allow 2 boards each way.
    // The diamond kind differs, see diamondLimits().
    QTest::newRow("layers 3 limit to 2") << 0 << 3 << -1 << 2 << 2 << 100.0f << 100.0f;
}

void TestWineLattice::rectangularLayout()
{
    QFETCH(int, autoFill);
    QFETCH(int, layers);
    QFETCH(int, hNums);
    QFETCH(int, expectH);
    QFETCH(int, expectV);
    QFETCH(float, expectB);
    QFETCH(float, expectA);
    LatticeSetup s;
    s.autoFill = autoFill;
    s.layers = layers;
    s.hNums = hNums;
    osg::ref_ptr<WineLattice> l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QCOMPARE(l->getHNums(), expectH);
    QCOMPARE(l->getVNums(), expectV);
    float B = 0, A = 0;
    l->getActualDistance(B, A);
    QVERIFY(qFuzzyCompare(B, expectB));
    QVERIFY(qFuzzyCompare(A, expectA));

    const std::vector<Panel *> horizontal = boards(*l, "格横板");
    const std::vector<Panel *> vertical = boards(*l, "格竖板");
    // The counts cross over: the number along the height is the number of horizontal boards, and
    // the number along the width that of the vertical ones.
    QCOMPARE(int(horizontal.size()), expectV);
    QCOMPARE(int(vertical.size()), expectH);
    // A board spans all gaps and all crossing boards, for example 5 * 100 + 4 * 16 = 564. It ends
    // there and does not reach 600 unless auto fill stretches the gaps.
    const float hLength = (expectH + 1) * expectB + expectH * 16;
    const float vLength = (expectV + 1) * expectA + expectV * 16;
    for (int i = 0; i < expectV; ++i) {
        Panel *b = horizontal[i];
        QCOMPARE(b->get_width(""), std::to_string(hLength));
        QCOMPARE(b->get_depth(""), std::string("100.000000"));
        QCOMPARE(b->get_height(""), std::string("16.000000"));
        QCOMPARE(b->get_veneer(""), std::string("橡木"));
        QCOMPARE(b->get_IronwareType(""), std::string("IronwareNull"));
        QCOMPARE(b->getProperty("Edges", ""), std::string("1"));
        const osg::BoundingBox box = placedBox(*b);
        QVERIFY(box.valid());
        QVERIFY(std::fabs(box.xMin()) < 1e-3 && std::fabs(box.xMax() - hLength) < 1e-2);
        QVERIFY(std::fabs(box.yMin() + 100) < 1e-3 && std::fabs(box.yMax()) < 1e-3);
        // Below board i lie i boards and i + 1 gaps. With a gap of 100, board 1 starts at 16 + 200
        // = 216 and ends at 232.
        const float z = i * 16 + (i + 1) * expectA;
        QVERIFY2(std::fabs(box.zMin() - z) < 1e-2 && std::fabs(box.zMax() - z - 16) < 1e-2,
                 qPrintable(QString("%1 %2").arg(box.zMin()).arg(z)));
    }
    for (int i = 0; i < expectH; ++i) {
        Panel *b = vertical[i];
        // The long side is stored as the width for vertical boards too. The placement turns it
        // upright, which the z range from 0 to vLength confirms.
        QCOMPARE(b->get_width(""), std::to_string(vLength));
        const osg::BoundingBox box = placedBox(*b);
        const float x = i * 16 + (i + 1) * expectB;
        QVERIFY2(std::fabs(box.xMin() - x) < 1e-2 && std::fabs(box.xMax() - x - 16) < 1e-2,
                 qPrintable(QString("%1 %2 %3").arg(box.xMin()).arg(box.xMax()).arg(x)));
        QVERIFY(std::fabs(box.yMin() + 100) < 1e-2 && std::fabs(box.yMax()) < 1e-2);
        QVERIFY(std::fabs(box.zMin()) < 1e-2 && std::fabs(box.zMax() - vLength) < 1e-2);
    }
}

void TestWineLattice::boardOutline_data()
{
    QTest::addColumn<float>("gwo");
    QTest::newRow("no offset") << 0.0f;
    QTest::newRow("GapWidthOffSet 1") << 1.0f;
}

void TestWineLattice::boardOutline()
{
    QFETCH(float, gwo);
    const float t = 16, w = 100, B = 100;
    // The offset widens the notch beyond the board thickness. A notch goes half way through the
    // depth, so that two crossing boards slot into each other.
    const float gw = t + gwo, gd = w / 2;
    const float L = 5 * B + 4 * t;
    QCOMPARE(L, 564.0f);
    // The first gap loses half the offset and the following ones the whole of it, which keeps the
    // pitch at (B - gwo) + (t + gwo) = 116. With gwo = 1 the first notch starts at 99.5, is 17
    // wide and has its centre at 108, the middle of the crossing board.
    osg::ref_ptr<Shapeline::Polyline> path =
        WineLattice::calcWinePanelPath(L, w, B - gwo / 2, B - gwo, 4, gw, gd, 1.5f, 0);
    const std::vector<double> xs = notchStarts(*path, w, L);
    QCOMPARE(xs.size(), std::size_t(4));
    for (int j = 1; j <= 4; ++j) {
        QVERIFY(std::fabs(xs[j - 1] - (100 - gwo / 2 + (j - 1) * 116)) < 1e-4);
        // centred on the crossing board
        QVERIFY(std::fabs(xs[j - 1] + gw / 2 - (B + t / 2 + (j - 1) * (B + t))) < 1e-4);
    }
    // The notches take away all that is missing from the rectangle: without offset, 564 * 100 - 4
    // * 16 * 50 = 53200.
    QVERIFY(std::fabs(area(*path) - (L * w - 4 * gw * gd)) < 1e-2);
    // outer edges carry the edge value, notch sides and bottoms none
    int banded = 0, bare = 0;
    for (const auto &shape : path->getShapelines())
        (shape->getThickness() == 1.5 ? banded : bare) += 1;
    // Each of the 4 notches adds two sides and a bottom, 12 lines in all. They also cut the lower
    // edge into 5 pieces, which with the two ends and the top make the 8 banded ones.
    QCOMPARE(bare, 12);
    QCOMPARE(banded, 2 + 4 + 2); // start side, bottom pieces between notches, far side, top

    // A board as long as the pitch gets no notch.
    osg::ref_ptr<Shapeline::Polyline> plain =
        WineLattice::calcWinePanelPath(84, w, 0, 84, 3, gw, gd, 0, 0);
    // A count of 3 was passed, so the length has to win over the count.
    QVERIFY(notchStarts(*plain, w, 84).empty());
    QVERIFY(std::fabs(area(*plain) - 84 * w) < 1e-3);

    // The lattice's boards carry that outline.
    LatticeSetup s;
    s.gapWidthOffset = gwo;
    osg::ref_ptr<WineLattice> l = makeLattice(s);
    QVERIFY(l->rebuild());
    QCOMPARE(l->getGapWidth(), gw);
    QCOMPARE(l->getGapDepth(), 50.0f);
    WineLattice::creatWineLattice(l.get());
    Panel *board = boards(*l, "格横板").front();
    QVERIFY(board->getOutlineShape());
    QVERIFY(std::fabs(area(*board->getOutlineShape()) - (L * w - 4 * gw * gd)) < 0.5);
}

void TestWineLattice::cornerRadius()
{
    LatticeSetup s;
    s.radius = 20;
    osg::ref_ptr<WineLattice> l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QCOMPARE(boards(*l, "格竖板").size(), std::size_t(4));
    QCOMPARE(boards(*l, "格横板").size(), std::size_t(2));

    // The length of a vertical board in this setup, 332. The outline is computed directly so that
    // the arc itself can be looked at.
    const float L = 3 * 100 + 2 * 16;
    osg::ref_ptr<Shapeline::Polyline> path =
        WineLattice::calcWinePanelPath(L, 100, 100, 100, 2, 16, 50, 0, 20);
    const Shapeline::Arc *arc = nullptr;
    int arcs = 0;
    for (const auto &shape : path->getShapelines()) {
        if (const Shapeline::Arc *a = dynamic_cast<const Shapeline::Arc *>(shape.get())) {
            arc = a;
            ++arcs;
        }
    }
    QCOMPARE(arcs, 1);
    // The arc replaces the corner at the far end of the notched edge. It runs from (312, -100) to
    // (332, -80), with its centre at (312, -80).
    QVERIFY(std::fabs(arc->getPointBegin().x() - (L - 20)) < 1e-3);
    QVERIFY(std::fabs(arc->getPointBegin().y() + 100) < 1e-3);
    QVERIFY(std::fabs(arc->getPointEnd().x() - L) < 1e-3);
    QVERIFY(std::fabs(arc->getPointEnd().y() + 80) < 1e-3);
    double radius = 0;
    osg::Vec3d centre;
    // Three points fix the circle. Checking the end points alone would also accept an arc that
    // curves the wrong way or has another radius.
    QVERIFY(Shapeline::Arc::GetRadiusCenter(arc->getPointBegin(), arc->getPointCenter(),
                                            arc->getPointEnd(), radius, centre));
    QVERIFY(std::fabs(radius - 20) < 1e-3);
    QVERIFY((centre - osg::Vec3d(L - 20, -80, 0)).length() < 1e-3);
    // the arc bulges towards the corner (L, -w)
    QVERIFY(arc->getPointCenter().x() > L - 20 && arc->getPointCenter().y() < -80);
    // horizontal boards never round
    for (Panel *b : boards(*l, "格横板")) {
        // The full 53200 is left although the lattice has a radius of 20, so no corner was cut
        // from these boards.
        QVERIFY(std::fabs(area(*b->getOutlineShape()) - (564 * 100 - 4 * 16 * 50)) < 0.5);
    }
}

void TestWineLattice::diamondNotchCounts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("notches");
    // The outer boards cross few or no others and the middle ones cross most, so the notch counts
    // read the same from both ends.
    QTest::newRow("diamond") << 1 << QList<int>{0, 2, 3, 2, 0};
    QTest::newRow("diamond shifted") << 2 << QList<int>{1, 3, 3, 1};
}

void TestWineLattice::diamondNotchCounts()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, notches);
    LatticeSetup s;
    s.kind = kind;
    s.W = 525; // trunc((525 - K*16) / (K*116)) = 3
    s.H = 360; // 2
    osg::ref_ptr<WineLattice> l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QCOMPARE(l->getHNums(), 3);
    QCOMPARE(l->getVNums(), 2);
    for (const char *name : {"格斜横板", "格斜竖板"}) {
        const std::vector<Panel *> family = boards(*l, name);
        QCOMPARE(int(family.size()), notches.size());
        const bool second = std::string(name) == "格斜竖板";
        for (int i = 0; i < notches.size(); ++i) {
            int extra = 0; // kind 2 lengthens its first-family boards at n_h and n_v
            // With the counts 3 and 2 these are the boards at index 2 and 1. Each is one
            // thickness, 16, longer, which has to come off before the notches can be derived from
            // the length.
            if (kind == 2 && !second)
                extra = (i + 1 == 3 ? 1 : 0) + (i + 1 == 2 ? 1 : 0);
            const float L = family[i]->getWidth() - extra * 16;
            // A board with k notches is 100 + k * 116 long, and one of the second family is 32
            // longer. For k = 3 that gives 448 and 480. Rounding absorbs small float errors.
            const int k = static_cast<int>(
                std::lround((L - 100 - (second ? 32 : 0)) / 116.0));
            QCOMPARE(k, notches[i]);
            QVERIFY(family[i]->getProperty("IronwareType", "none") == "none");
            QCOMPARE(family[i]->getProperty("Edges", ""), std::string("1"));
            // The length only tells how many notches there should be. The area proves that they
            // were cut: 448 * 100 - 3 * 16 * 50 = 42400. The full width is used here, including
            // any extra length.
            QVERIFY(std::fabs(area(*family[i]->getOutlineShape())
                              - (family[i]->getWidth() * 100 - k * 16 * 50))
                    < 0.5);
        }
    }
}

void TestWineLattice::diamondLimits()
{
    LatticeSetup s;
    s.kind = 1;
    s.W = 2000;
    s.H = 2000;
    // A 2000 square has room for more than 3, so the limit decides. For diamonds it is the number
    // itself and not one less.
    s.layers = 3;
    osg::ref_ptr<WineLattice> l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::calGapNumDis(l.get());
    QCOMPARE(l->getHNums(), 3);
    QCOMPARE(l->getVNums(), 3);

    // A count of 0 builds nothing and leaves the spacing as set.
    s.W = 100;
    s.autoFill = 1;
    s.hExtend = 1;
    l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QCOMPARE(l->getHNums(), 0);
    QVERIFY(l->getBaseUnitChildren(false).empty());
    float B = 0, A = 0;
    l->getActualDistance(B, A);
    // Auto fill is on, but with no boards there is nothing to share the rest between, so the
    // spacing must stay at 100.
    QCOMPARE(A, 100.0f);

    // Nothing for an unknown kind or a spacing and thickness of 0.
    s = LatticeSetup();
    s.kind = 7;
    l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QVERIFY(l->getBaseUnitChildren(false).empty());
    s.kind = 0;
    // The pitch, spacing plus thickness, becomes 0. The count must still come out as 0 although
    // dividing by that pitch gives no usable number.
    s.dis = 0;
    s.thick = 0;
    l = makeLattice(s);
    QVERIFY(l->rebuild());
    WineLattice::creatWineLattice(l.get());
    QCOMPARE(l->getHNums(), 0);
}

void TestWineLattice::edgeValuesFromSettings()
{
    // The home must exist before rebuild(), because that is where the edge values are read from
    // the settings.
    velmor::test::TempHome home;
    home.write("config/splitset.xml",
               "<Setting><Edge><Parameter Name=\"qitaban\" type=\"0\" val_b=\"1.00\" "
               "val_h=\"2.00\"/><Parameter Name=\"qitaban\" type=\"1\" val_b=\"7\"/></Edge>"
               "</Setting>");
    osg::ref_ptr<WineLattice> l = makeLattice(LatticeSetup());
    QVERIFY(l->rebuild());
    // Only the "qitaban" entry of type 0 is used: val_b becomes the first value and val_h the
    // second. The entry of type 1 with 7 must not replace it.
    QCOMPARE(l->getEdgeValue(), 1.0f);
    QCOMPARE(l->getEdgeValue2(), 2.0f);
    WineLattice::creatWineLattice(l.get());
    Panel *board = boards(*l, "格横板").front();
    QVERIFY(board->getOutlineShape());

    home.write("config/splitset.xml", "<Setting><Edge/></Setting>");
    QVERIFY(l->rebuild());
    // Without an entry the values return to 0 on the next rebuild, so values from earlier settings
    // do not linger.
    QCOMPARE(l->getEdgeValue(), 0.0f);
    QCOMPARE(l->getEdgeValue2(), 0.0f);
}

void TestWineLattice::propertiesAndCopies()
{
    osg::ref_ptr<WineLattice> l = new WineLattice;
    // While a property is not set, its getter returns the argument as the default.
    QCOMPARE(l->get_Layers(5), 5);
    QCOMPARE(l->get_veneer("x"), std::string("x"));
    l->set_Dis(12.5f);
    l->set_HNums(3);
    l->set_veneer("胡桃");
    // A float is stored with six decimals and an int without any. These texts are the stored form,
    // so a change of format shows up here.
    QCOMPARE(l->getParamData()->getProperty("Dis"), std::string("12.500000"));
    QCOMPARE(l->getParamData()->getProperty("HNums"), std::string("3"));
    QCOMPARE(l->get_Dis(0), 12.5f);
    QCOMPARE(l->get_HNums(0), 3);
    QCOMPARE(l->get_veneer(""), std::string("胡桃"));

    // Rebuilding keeps the boards and one intersect box.
    osg::ref_ptr<WineLattice> built = makeLattice(LatticeSetup());
    QVERIFY(built->rebuild());
    WineLattice::creatWineLattice(built.get());
    osg::ref_ptr<WineLattice> copy = new WineLattice(*built);
    // A plain copy carries the computed count over, while the copy with a CopyOp further down
    // starts again at 0.
    QCOMPARE(copy->getHNums(), 4);
    QVERIFY(built->rebuild());
    QVERIFY(built->rebuild());
    // 4 vertical and 2 horizontal boards. Two more rebuilds may neither drop nor double them.
    QCOMPARE(built->getBaseUnitChildren(false).size(), std::size_t(6));
    int boxes = 0;
    // The box is not among the unit children, so the scene graph children are searched by name. A
    // rebuild that added a box without replacing the old one would give more than 1.
    for (unsigned i = 0; i < built->getNumChildren(); ++i)
        boxes += built->getChild(i)->getName() == "hide_box" ? 1 : 0;
    QCOMPARE(boxes, 1);

    osg::ref_ptr<WineLattice> fresh = new WineLattice(*copy, osg::CopyOp::SHALLOW_COPY);
    QCOMPARE(fresh->getHNums(), 0);

    // Without data a rebuild fails.
    osg::ref_ptr<WineLattice> empty = new WineLattice;
    QVERIFY(!empty->rebuild());
}

namespace {
// Counts the two overloads separately, so that a lattice dispatched as a cabinet is noticed and
// not just one that is not visited at all.
class LatticeVisitor : public UnitVisitor
{
public:
    void apply(WineLattice &) override { ++lattices; }
    void apply(BaseCupboard &) override { ++cabinets; }
    int lattices = 0;
    int cabinets = 0;
};
} // namespace

void TestWineLattice::factoryAndVisitor()
{
    // The unit is created by its registered name, so this also fails if the name is not known to
    // the manager.
    UnitIOFactory *factory = UnitIOManager::get().getUnitFactory("WineLattice");
    QVERIFY(factory);
    osg::ref_ptr<osg::Node> unit = factory->createUnit();
    QVERIFY(dynamic_cast<WineLattice *>(unit.get()));
    LatticeVisitor visitor;
    unit->accept(visitor);
    QCOMPARE(visitor.lattices, 1);
    QCOMPARE(visitor.cabinets, 0);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestWineLattice)
#include "tst_winelattice.moc"
