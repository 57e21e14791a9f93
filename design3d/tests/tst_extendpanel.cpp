/*
 * Checks how ExtendPanel lengthens or shortens a panel along one of its own axes, and how
 * ShapeLineVisitor counts the outline lengths of shapes. The panel tests build a panel first,
 * because sizes, position and box are read from the built state, then call ExtendPanel and compare
 * that state again. Refusals come as std::logic_error and must leave the panel as it was. The
 * visitor tests feed shapes to visitors and compare the maps from whole length to number of
 * occurrences.
 */
#include "PanelFixtures.h"

#include "panel/ExtendPanel.h"
#include "panel/ShapeLineVisitor.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"

#include <osg/Notify>

#include <QTest>

#include <cmath>
#include <map>
#include <stdexcept>

using LenCounts = std::map<std::int32_t, std::int32_t>;
// QFETCH takes the vectors out of QVariant cells of the data tables, and QVariant can hold
// osg::Vec3f only once the type is declared.
Q_DECLARE_METATYPE(osg::Vec3f)

namespace {

// Gives a built flat panel of 600 × 400 × 18. pos_x goes in before rebuild(), so the panel already
// stands at x = 100 when a test reads its starting position.
osg::ref_ptr<Panel> builtPanel(const std::string &x = "100")
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->getParamData()->setProperty("pos_x", x);
    panel->rebuild();
    return panel;
}

// Panel box moved to the panel's position (the panels here are not turned).
osg::BoundingBox placedBox(Panel &panel)
{
    osg::BoundingBox box;
    panel.getBoundingBox(box, nullptr);
    const osg::Vec3f p(panel.getPosition());
    return osg::BoundingBox(box._min + p, box._max + p);
}

} // namespace

class TestExtendPanel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests; OSG messages less severe than FATAL stay out of the
    // test output.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void extend_data();
    void extend();
    void refused_data();
    void refused();
    void shorteningToZeroPasses();
    void tinyLengthStillRebuilds();
    void rotatedPanelMovesAlongItsOwnAxis();
    void standingPanelMadeFlat();
    void lengthCounts();
    void visitorCopies();
};

// The rows start from width 600, depth 400 and x = 100. Growth to -X or +Y carries the position
// along with the moving edge; growth to +X or -Y leaves the position alone.
void TestExtendPanel::extend_data()
{
    QTest::addColumn<osg::Vec3f>("direction");
    QTest::addColumn<double>("length");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("depth");
    QTest::addColumn<osg::Vec3f>("position");

    QTest::newRow("-X grows left") << osg::Vec3f(-1, 0, 0) << 50.0 << 650.f << 400.f
                                   << osg::Vec3f(50, 0, 0);
    QTest::newRow("+X grows right") << osg::Vec3f(1, 0, 0) << 50.0 << 650.f << 400.f
                                    << osg::Vec3f(100, 0, 0);
    QTest::newRow("+Y grows top") << osg::Vec3f(0, 1, 0) << 20.0 << 600.f << 420.f
                                  << osg::Vec3f(100, 20, 0);
    QTest::newRow("-Y grows bottom") << osg::Vec3f(0, -1, 0) << 20.0 << 600.f << 420.f
                                     << osg::Vec3f(100, 0, 0);
    // A negative length pulls the named edge inwards: 600 - 100 = 500, and the left edge goes from
    // 100 to 200.
    QTest::newRow("-X shortens") << osg::Vec3f(-1, 0, 0) << -100.0 << 500.f << 400.f
                                 << osg::Vec3f(200, 0, 0);
    QTest::newRow("zero direction is +X") << osg::Vec3f(0, 0, 0) << 30.0 << 630.f << 400.f
                                          << osg::Vec3f(100, 0, 0);
    // A longer direction vector moves by the length, not by a multiple of it.
    QTest::newRow("(-2,0,0) moves by L") << osg::Vec3f(-2, 0, 0) << 50.0 << 650.f << 400.f
                                         << osg::Vec3f(50, 0, 0);
    QTest::newRow("(0,3,0) moves by L") << osg::Vec3f(0, 3, 0) << 20.0 << 600.f << 420.f
                                        << osg::Vec3f(100, 20, 0);
    // The new size is expected to three decimals: 600 + 10.0006 becomes 610.001.
    QTest::newRow("thousandths") << osg::Vec3f(1, 0, 0) << 10.0006 << 610.001f << 400.f
                                 << osg::Vec3f(100, 0, 0);
}

void TestExtendPanel::extend()
{
    QFETCH(osg::Vec3f, direction);
    QFETCH(double, length);
    QFETCH(float, width);
    QFETCH(float, depth);
    QFETCH(osg::Vec3f, position);

    osg::ref_ptr<Panel> panel = builtPanel();
    const osg::BoundingBox before = placedBox(*panel);
    ExtendPanel(panel.get(), direction, length);

    QCOMPARE(panel->getWidth(), width);
    QCOMPARE(panel->getDepth(), depth);
    QCOMPARE(panel->getXoyW(), width);
    QCOMPARE(panel->getXoyD(), depth);
    QCOMPARE(osg::Vec3f(panel->getPosition()), position);
    // The edge facing away from the direction stays where it was.
    const osg::BoundingBox after = placedBox(*panel);
    if (direction.x() < 0)
        QCOMPARE(after.xMax(), before.xMax());
    // Covers +X and the zero direction, which counts as +X; the test on y keeps the Y rows out.
    if (direction.x() >= 0 && direction.y() == 0)
        QCOMPARE(after.xMin(), before.xMin());
    if (direction.y() > 0)
        QCOMPARE(after.yMin(), before.yMin());
    if (direction.y() < 0)
        QCOMPARE(after.yMax(), before.yMax());
    QCOMPARE(after.zMax() - after.zMin(), 18.f);
}

void TestExtendPanel::refused_data()
{
    QTest::addColumn<osg::Vec3f>("direction");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("message");

    QTest::newRow("Z") << osg::Vec3f(0, 0, 1) << 10.0 << QString::fromUtf8("不支持该延伸方向");
    QTest::newRow("diagonal") << osg::Vec3f(1, 1, 0) << 10.0 << QString::fromUtf8("不支持该延伸方向");
    // Takes off half a unit more than the 600 handed to makePanel. Taking off exactly the full
    // width is still allowed, see shorteningToZeroPasses().
    QTest::newRow("X too short") << osg::Vec3f(-1, 0, 0) << -600.5
                                 << QString::fromUtf8("延伸方向大于板件大小");
    QTest::newRow("Y too short") << osg::Vec3f(0, 1, 0) << -400.5
                                 << QString::fromUtf8("延伸方向大于板件大小");
}

void TestExtendPanel::refused()
{
    QFETCH(osg::Vec3f, direction);
    QFETCH(double, length);
    QFETCH(QString, message);

    // Built with a direction style, unlike builtPanel(), because a successful call clears that
    // style. A refusal that comes after the first change would therefore show.
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", "X");
    panel->getParamData()->setProperty("pos_x", std::string("100"));
    QVERIFY(panel->rebuild());
    const osg::Quat attitude = panel->getAttitude();
    const osg::Vec3d position = panel->getPosition();
    const float width = panel->getWidth();
    try {
        ExtendPanel(panel.get(), direction, length);
        // QFAIL records the failure and leaves the function, so the checks after the catch run
        // only when the exception came.
        QFAIL("no error");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // Nothing changed, not even the direction style.
    QVERIFY(panel->isDirectionStyle());
    QCOMPARE(panel->getParamData()->getProperty("direction"), std::string("X"));
    QCOMPARE(panel->getPosition(), position);
    QCOMPARE(panel->getAttitude(), attitude);
    QCOMPARE(panel->getWidth(), width);
}

void TestExtendPanel::shorteningToZeroPasses()
{
    osg::ref_ptr<Panel> panel = builtPanel();
    ExtendPanel(panel.get(), osg::Vec3f(1, 0, 0), -600);
    QCOMPARE(panel->getWidth(), 0.f);
}

void TestExtendPanel::tinyLengthStillRebuilds()
{
    osg::ref_ptr<Panel> panel = builtPanel();
    // The next build shows whether it ran: the width formula changed behind the panel's back.
    panel->getParamData()->setProperty("width", std::string("500"));
    // 0.0004 is 0 at three decimals, so the panel must not move, yet the build must run. A width
    // of 600 afterwards would mean that the build was skipped or the old width was written over
    // the new one.
    ExtendPanel(panel.get(), osg::Vec3f(-1, 0, 0), 0.0004);
    QCOMPARE(panel->getXoyW(), 500.f);
    QCOMPARE(panel->getPosition(), osg::Vec3d(100, 0, 0));
}

void TestExtendPanel::rotatedPanelMovesAlongItsOwnAxis()
{
    osg::ref_ptr<Panel> panel = builtPanel();
    // A quarter turn about z makes the panel's own -X point along -Y outside, so 50 takes (100, 0)
    // to (100, -50). The 1e-3 tolerance absorbs the rounding of the rotation.
    panel->updateAttitude(osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
    ExtendPanel(panel.get(), osg::Vec3f(-1, 0, 0), 50);
    const osg::Vec3d p = panel->getPosition();
    QVERIFY(std::fabs(p.x() - 100) < 1e-3);
    QVERIFY(std::fabs(p.y() + 50) < 1e-3);
    QCOMPARE(panel->getWidth(), 650.f);
}

void TestExtendPanel::standingPanelMadeFlat()
{
    osg::ref_ptr<Panel> panel = makePanel("18", "400", "700", "X");
    QVERIFY(panel->rebuild());
    const float w = panel->getXoyW();
    const float d = panel->getXoyD();
    const osg::BoundingBox before = placedBox(*panel);
    // A length of 0 leaves just the change from standing to flat: the direction style goes, the
    // former getXoyW() and getXoyD() become width and depth, and the panel must fill the same
    // space as before.
    ExtendPanel(panel.get(), osg::Vec3f(1, 0, 0), 0);
    QVERIFY(!panel->isDirectionStyle());
    QCOMPARE(panel->getWidth(), w);
    QCOMPARE(panel->getDepth(), d);
    const osg::BoundingBox after = placedBox(*panel);
    QVERIFY((after._min - before._min).length() < 1e-3f);
    QVERIFY((after._max - before._max).length() < 1e-3f);
}

void TestExtendPanel::lengthCounts()
{
    // A visitor keeps adding to its map from visit to visit, so the kinds of shape below get
    // visitors of their own.
    ShapeLineVisitor visitor(0.1f);

    osg::ref_ptr<Shapeline::Rectangle> rect = new Shapeline::Rectangle(300, -200, 600, 400);
    visitor.visit(*rect);
    QCOMPARE(visitor.getLenCountMap(), (LenCounts{{400, 2}, {600, 2}}));

    ShapeLineVisitor lines(0.1f);
    osg::ref_ptr<Shapeline::Line> tiny = new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(0.7, 0, 0));
    // A line of 0.7, which would cut to 0, gets no entry.
    lines.visit(*tiny);
    QVERIFY(lines.getLenCountMap().empty());
    // z does not count, the length is cut to a whole number.
    osg::ref_ptr<Shapeline::Line> slanted = new Shapeline::Line(osg::Vec3d(0, 0, 0), osg::Vec3d(3, 4.9, 90));
    // √(3² + 4.9²) is about 5.745 and counts as 5.
    lines.visit(*slanted);
    QCOMPARE(lines.getLenCountMap(), (LenCounts{{5, 1}}));

    ShapeLineVisitor circles(0.1f);
    osg::ref_ptr<Shapeline::Circle> circle = new Shapeline::Circle(osg::Vec3d(), 10);
    circles.visit(*circle);
    osg::ref_ptr<Shapeline::Circle> dot = new Shapeline::Circle(osg::Vec3d(), 0.1);
    circles.visit(*dot);
    // Radius 10 gives 62.8, cut to 62. Radius 0.1 gives 0.63 and does get an entry under 0, unlike
    // the short line.
    QCOMPARE(circles.getLenCountMap(), (LenCounts{{0, 1}, {62, 1}}));

    ShapeLineVisitor arcs(0.1f);
    osg::ref_ptr<Shapeline::Arc> quarter = new Shapeline::Arc(osg::Vec3d(), 100, 0, osg::PI_2);
    arcs.visit(*quarter);
    // 100 · π/2 is 157.08, the length along the arc; the chord would give 141.
    QCOMPARE(arcs.getLenCountMap(), (LenCounts{{157, 1}}));
}

void TestExtendPanel::visitorCopies()
{
    ShapeLineVisitor visitor(0.25f);
    osg::ref_ptr<Shapeline::Circle> circle = new Shapeline::Circle(osg::Vec3d(), 10);
    visitor.visit(*circle);
    // Taken between the two visits: the copy must stay at 1 while the original goes on to 2, so
    // they may not share a map.
    ShapeLineVisitor copy(visitor);
    visitor.visit(*circle);
    QCOMPARE(copy.getPrecision(), 0.25f);
    QCOMPARE(copy.getLenCountMap(), (LenCounts{{62, 1}}));
    QCOMPARE(visitor.getLenCountMap(), (LenCounts{{62, 2}}));
    ShapeLineVisitor moved(1.f);
    // The assignment has to replace the precision too, from 1 to 0.25.
    moved = std::move(visitor);
    QCOMPARE(moved.getLenCountMap(), (LenCounts{{62, 2}}));
    QCOMPARE(moved.getPrecision(), 0.25f);
}

// The test class is defined in a .cpp file, so moc's output is included after it; without that the
// members declared by Q_OBJECT would be missing at link time.
QTEST_MAIN(TestExtendPanel)
#include "tst_extendpanel.moc"
