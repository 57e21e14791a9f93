/*
 * Checks that cutting notches, slots, chamfers and arcs into a closed panel outline changes the
 * outline as intended, or leaves it untouched when the cut is refused. Helpers build a 600 by 400
 * outline of formula-based lines in a scene, and a QuickShapeCreater maps locations to shapes and
 * installs them into the shape list or directly into a Panel. The results are measured through
 * area, closedness, direction and the formula text of single lines. The scene is declared before
 * its outline in each test, and install() edits the listed objects in place, so the comparisons
 * need copies taken beforehand.
 */
#include "PanelFixtures.h"

#include "panel/QuickShape.h"

#include "Arc.h"
#include "ArcUnit.h"
#include "CircleUnit.h"
#include "LineUnit.h"
#include "Polyline.h"

#include <osg/Notify>

#include "testsupport/CommaLocale.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Shapeline;
using ShapeMaker = std::function<IQuickShape *()>;
// Needed so that a std::function can travel in a test data column: addColumn and QFETCH store
// values in a QVariant, which accepts registered types only.
Q_DECLARE_METATYPE(ShapeMaker)

namespace {

// These repeat as numbers what the outline helpers set as the formulas w and h. Expected areas
// start from W * H = 240000, so a change here has to be made in the helpers too.
constexpr double W = 600;
constexpr double H = 400;

// A w × h rectangle of line units in a scene, walked clockwise from the top-left corner
// (top, right, bottom, left) or counter-clockwise.
ShapeObjectList rectangleOutline(felsig::Scene &scene, bool clockwise)
{
    // Corners are written in terms of w and h, not as plain numbers, so the cut lines can be
    // checked as formulas. The top edge lies at y = 0 and the bottom at y = -h, so y is negative
    // inside the panel.
    scene.setFormula("w", "600");
    scene.setFormula("h", "400");
    std::vector<SPoint> p = {{"0", "0"}, {"w", "0"}, {"w", "-h"}, {"0", "-h"}};
    // Reversed, the walk starts at (0, -h) and its first line is the bottom side. Tests that take
    // outline.front() as the top and outline.back() as the left side therefore need the clockwise
    // form.
    if (!clockwise)
        std::reverse(p.begin(), p.end());
    // The modulo joins the last corner to the first. For i = 3 the line runs from p[3] to p[0],
    // which closes the outline.
    for (size_t i = 0; i < p.size(); ++i)
        scene.addObj(new LineUnit({p[i], p[(i + 1) % p.size()]}));
    scene.build();
    return scene.getObjs();
}

// Shoelace area with arcs interpolated at unit length.
double area(const ShapeObjectList &outline)
{
    osg::ref_ptr<osg::Vec3dArray> pts = new osg::Vec3dArray;
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        // An arc is asked for points at a step of 1, because its curve has to be turned into
        // chords before the polygon formula can measure it. Straight shapes give their end points.
        auto *arc = dynamic_cast<Arc *>(s.get());
        osg::ref_ptr<osg::Vec3dArray> own = arc ? arc->getPoints(1.0) : s->getPoints();
        // The last point of a shape is the first point of the next one, so it is left out. This
        // relies on a closed, ordered outline and on shapes that have at least one point. A
        // zero-length line adds one doubled vertex, which contributes no area.
        pts->insert(pts->end(), own->begin(), own->end() - 1);
    }
    double a = 0;
    for (size_t i = 0; i < pts->size(); ++i) {
        const osg::Vec3d &p = (*pts)[i];
        const osg::Vec3d &q = (*pts)[(i + 1) % pts->size()];
        // For the plain clockwise rectangle the four terms are 0, -240000, -240000 and 0. Their
        // sum is -480000, and half of it without the sign is 240000.
        a += p.x() * q.y() - q.x() * p.y();
    }
    // Dropping the sign makes both walking directions give the same area. A reversed outline would
    // go unnoticed here, which is why the tests check IsClockwise as well.
    return std::fabs(a / 2);
}

// The same rectangle with a zero-length line at every corner, as DXF outlines have them.
ShapeObjectList repeatedVertexOutline(felsig::Scene &scene, bool clockwise)
{
    scene.setFormula("w", "600");
    scene.setFormula("h", "400");
    std::vector<SPoint> p = {{"0", "0"}, {"w", "0"}, {"w", "-h"}, {"0", "-h"}};
    if (!clockwise)
        std::reverse(p.begin(), p.end());
    for (size_t i = 0; i < p.size(); ++i) {
        // The zero-length line comes before the side that leaves the same corner, so the list has
        // eight entries and begins with a point-like line, not with a side. At a corner, the two
        // real sides are therefore not neighbours in the list.
        scene.addObj(new LineUnit({p[i], p[i]}));
        scene.addObj(new LineUnit({p[i], p[(i + 1) % p.size()]}));
    }
    scene.build();
    return scene.getObjs();
}

// Every shape's points, in order: what an unchanged outline must still give.
QString pointsText(const ShapeObjectList &outline)
{
    // Numbers are printed with QString's default of six significant digits, so changes smaller
    // than that do not show in the text.
    QString text;
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        // Held here: getPoints() may make a fresh array that the temporary alone would own.
        const osg::ref_ptr<osg::Vec3dArray> points = s->getPoints();
        for (const osg::Vec3d &p : *points)
            text += QStringLiteral("%1,%2 ").arg(p.x()).arg(p.y());
        // The separator keeps shape borders in the text. Without it, a point that moved from the
        // end of one shape to the start of the next would leave the text the same.
        text += QLatin1Char('|');
    }
    return text;
}

// No two non-neighbouring sides of the outline meet.
bool simple(const ShapeObjectList &outline)
{
    std::vector<osg::Vec3d> v;
    for (const osg::ref_ptr<ShapeObject> &s : outline) {
        auto *arc = dynamic_cast<Arc *>(s.get());
        osg::ref_ptr<osg::Vec3dArray> own = arc ? arc->getPoints(1.0) : s->getPoints();
        // Points closer than 1e-6 to the one before are merged. Shared end points and zero-length
        // lines would otherwise form sides of no length, and true neighbours would no longer be
        // next to each other by index.
        for (const osg::Vec3d &p : *own)
            if (v.empty() || (p - v.back()).length() > 1e-6)
                v.push_back(p);
    }
    // The closing point equals the first one in a closed outline. It goes, because the modulo
    // below already supplies the side from the last vertex back to the first.
    if (v.size() > 1 && (v.front() - v.back()).length() <= 1e-6)
        v.pop_back();
    // Tells on which side of the line o-a the point b lies, by the sign of the cross product: 1
    // for left, -1 for right, and 0 when the value is within 1e-9 of collinear.
    auto side = [](const osg::Vec3d &o, const osg::Vec3d &a, const osg::Vec3d &b) {
        const double c = (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
        return c > 1e-9 ? 1 : (c < -1e-9 ? -1 : 0);
    };
    const size_t n = v.size();
    // Each pair of sides is tested once. Starting j at i + 2 skips the side that follows i, since
    // the two share a vertex and touch by design.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // The first and the last side are neighbours too, through the vertex v[0], though
            // their indices are far apart.
            if (i == 0 && j == n - 1)
                continue;
            const osg::Vec3d &a = v[i], &b = v[(i + 1) % n], &c = v[j], &d = v[(j + 1) % n];
            // Two sides cross when each has the ends of the other strictly on opposite sides. For
            // a(0,0), b(10,0), c(5,-5), d(5,5) the signs are -1 and 1, then 1 and -1, so both
            // products are -1. Sides that only touch or lie on one line give a product of 0 and
            // are not reported.
            if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0)
                return false;
        }
    // An outline that shrinks to fewer than three distinct vertices encloses nothing, so it does
    // not count as simple even though no sides cross.
    return n >= 3;
}

// Gives null when the shape is no LineUnit, which emptyShapeRestores uses as its check. The
// pointer does not own the shape, so the caller's list or ref_ptr has to stay alive while it is
// used.
LineUnit *line(const osg::ref_ptr<ShapeObject> &s)
{
    return dynamic_cast<LineUnit *>(s.get());
}

// Turns a refusal into text that QCOMPARE can show. It catches std::logic_error and what derives
// from it, such as std::out_of_range; another kind of exception passes through and fails the test.
// An empty result means that f returned normally.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::logic_error &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The eight install locations, with the corner size each takes.
struct LocationRow
{
    const char *name;
    int location;
    // Passed on as the third argument of Right_angleQuickShape, the distance from the corner at
    // which a slot on a side begins.
    double c;
};
// Corners use 0. On the sides, 50 keeps a 20 by 30 slot clear of both ends: on Top it covers x
// from 50 to 70, on Left y from -50 to -80.
const LocationRow kLocationRows[] = {{"LeftTop", LeftTop, 0},       {"RightTop", RightTop, 0}, {"RightBottom", RightBottom, 0},
                                     {"LeftBottom", LeftBottom, 0}, {"Left", Left, 50},        {"Right", Right, 50},
                                     {"Top", Top, 50},              {"Bottom", Bottom, 50}};

} // namespace

// Qt Test calls the private slots in their declared order, with initTestCase first. A slot whose
// name ends in _data fills the table for the slot it is named after, which then runs once per row.
// Each test builds its own scenes and shapes, so none depends on what another left behind.
class TestQuickShape : public QObject
{
    Q_OBJECT
private slots:
    // Lowers OSG's message level for the whole process, so that below-fatal notices do not fill
    // the test output.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void rightAngleCornerWalk();
    void areas_data();
    void areas();
    void innerArcOnSide();
    void sideNotchSplitsLine();
    void emptyShapeRestores();
    void skippedAndRefused();
    void openOutlineRejected();
    void points();
    void locationOfBoxes();
    void panelInstall();
    void repeatedVertices_data();
    void repeatedVertices();
    void repeatedVerticesOnPanel();
    void oversizeRefused_data();
    void oversizeRefused();
    void commaLocale();
    void badSizesLeaveTheOutline_data();
    void badSizesLeaveTheOutline();
    void cornerStubs_data();
    void cornerStubs();
};

// Follows one corner cut line by line. Walking clockwise, the left side now stops at (0, -30), the
// new lines go to (20, -30) and up to (20, 0), and the top continues from there.
void TestQuickShape::rightAngleCornerWalk()
{
    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    // References to the two original sides are kept, because the checks below must tell a side
    // that was shortened in place from one that was replaced by a new object.
    osg::ref_ptr<ShapeObject> top = outline.front(), left = outline.back();
    QuickShapeCreater creater;
    creater.setLocationShapeMap(LeftTop, new Right_angleQuickShape(20, 30, 0));
    creater.install(outline);

    // left, two new lines, top: the list starts with the new lines and ends with the left side.
    QCOMPARE(outline.size(), size_t(6));
    QCOMPARE(outline.back(), left);
    auto it = outline.begin();
    LineUnit *first = line(*it++);
    LineUnit *second = line(*it++);
    QCOMPARE(*it, top);
    // The trimmed coordinate is compared as text, since lines store formulas. Sizes appear with
    // six decimals, while coordinates the cut does not move keep their original spelling, such as
    // "0".
    QCOMPARE(line(left)->getShapeData().end.y, std::string("-30.000000"));
    QCOMPARE(first->getShapeData().begin.x, std::string("0"));
    QCOMPARE(first->getShapeData().begin.y, std::string("-30.000000"));
    QCOMPARE(first->getShapeData().end.x, std::string("20.000000"));
    QCOMPARE(first->getShapeData().end.y, std::string("-30.000000"));
    QCOMPARE(second->getShapeData().end.x, std::string("20.000000"));
    QCOMPARE(second->getShapeData().end.y, std::string("0"));
    QCOMPARE(line(top)->getShapeData().begin.x, std::string("20.000000"));
    // The text alone does not prove that the new line was evaluated. Its points must already hold
    // numbers after install(), with no further build of the scene by the caller.
    QCOMPARE(first->getPoints()->back(), osg::Vec3d(20, -30, 0));
    // Just the two new lines count as installed shapes; the shortened left and top sides do not.
    QCOMPARE(creater.getInstalledShapes().size(), size_t(2));
    QVERIFY(ShapeObject::IsClose(outline, 0.001));
}

// Builds 40 rows, from 20 combinations of shape and location in both walking directions. The
// removed area is worked out by hand, independently of the code that cuts.
void TestQuickShape::areas_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<ShapeMaker>("make");
    QTest::addColumn<double>("removed");
    QTest::addColumn<bool>("clockwise");

    const double pi = osg::PI;
    // A row holds a function that makes the shape, not the shape itself. Shapes carry state such
    // as their location, so each run gets a fresh one.
    struct Row
    {
        const char *name;
        int location;
        ShapeMaker make;
        double removed;
    };
    // A 20 by 30 notch or slot removes 600 and a chamfer half of that, 300. Rounding a corner with
    // radius 10 removes the square less the quarter disc, 100 - 78.54 = 21.46. An inner arc
    // removes 157.08 as a semicircle on a side and 78.54 as a quarter at a corner.
    const Row rows[] = {
        {"notch LeftTop", LeftTop, [] { return new Right_angleQuickShape(20, 30, 0); }, 600},
        {"notch RightTop", RightTop, [] { return new Right_angleQuickShape(20, 30, 0); }, 600},
        {"notch RightBottom", RightBottom, [] { return new Right_angleQuickShape(20, 30, 0); }, 600},
        {"notch LeftBottom", LeftBottom, [] { return new Right_angleQuickShape(20, 30, 0); }, 600},
        {"slot Left", Left, [] { return new Right_angleQuickShape(20, 30, 50); }, 600},
        {"slot Right", Right, [] { return new Right_angleQuickShape(20, 30, 50); }, 600},
        {"slot Top", Top, [] { return new Right_angleQuickShape(20, 30, 50); }, 600},
        {"slot Bottom", Bottom, [] { return new Right_angleQuickShape(20, 30, 50); }, 600},
        {"bevel LeftTop", LeftTop, [] { return new Bevel_angleQuickShape(20, 30); }, 300},
        {"bevel RightBottom", RightBottom, [] { return new Bevel_angleQuickShape(20, 30); }, 300},
        {"outer arc LeftTop", LeftTop, [] { return new Outer_arcQuickShape(10, 0); }, (1 - pi / 4) * 100},
        {"outer arc RightTop", RightTop, [] { return new Outer_arcQuickShape(10, 0); }, (1 - pi / 4) * 100},
        {"outer arc RightBottom", RightBottom, [] { return new Outer_arcQuickShape(10, 0); }, (1 - pi / 4) * 100},
        {"outer arc LeftBottom", LeftBottom, [] { return new Outer_arcQuickShape(10, 0); }, (1 - pi / 4) * 100},
        {"semicircle Top", Top, [] { return new Inner_arcQuickShape(10, 50); }, pi * 100 / 2},
        {"semicircle Bottom", Bottom, [] { return new Inner_arcQuickShape(10, 50); }, pi * 100 / 2},
        {"semicircle Left", Left, [] { return new Inner_arcQuickShape(10, 50); }, pi * 100 / 2},
        {"semicircle Right", Right, [] { return new Inner_arcQuickShape(10, 50); }, pi * 100 / 2},
        {"quarter LeftTop", LeftTop, [] { return new Inner_arcQuickShape(10, 0); }, pi * 100 / 4},
        {"quarter RightBottom", RightBottom, [] { return new Inner_arcQuickShape(10, 0); }, pi * 100 / 4},
    };
    for (const Row &r : rows) {
        for (bool cw : {true, false}) {
            QTest::addRow("%s %s", r.name, cw ? "cw" : "ccw")
                << r.location << r.make << r.removed << cw;
        }
    }
}

void TestQuickShape::areas()
{
    QFETCH(int, location);
    QFETCH(ShapeMaker, make);
    QFETCH(double, removed);
    QFETCH(bool, clockwise);

    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, clockwise);
    QuickShapeCreater creater;
    // The table stores the location as an int, a type Qt Test already knows, so it is cast back to
    // the enum here.
    creater.setLocationShapeMap(ShapeLocation(location), make());
    creater.install(outline);
    QVERIFY(ShapeObject::IsClose(outline, 0.001));
    // The new shapes have to be inserted in the walking direction of the outline. The area has
    // lost its sign, so this is the check that notices a flipped outline.
    QCOMPARE(ShapeObject::IsClockwise(outline), clockwise);
    // Arcs are measured through their interpolated points.
    QVERIFY2(std::fabs(area(outline) - (W * H - removed)) < 0.5,
             qPrintable(QString::number(area(outline), 'f', 3)));

    // Installing the same again replaces, it does not cut twice.
    creater.install(outline);
    // The tolerance of 0.5 leaves room for arcs measured as chords. The smallest cut in the table
    // is 21.46, so a cut that is absent or made twice still falls well outside it.
    QVERIFY(std::fabs(area(outline) - (W * H - removed)) < 0.5);
}

// Shows how an inner arc turns its radius into a box once it knows its side, and which way the
// installed arc runs.
void TestQuickShape::innerArcOnSide()
{
    osg::ref_ptr<Inner_arcQuickShape> arc = new Inner_arcQuickShape(10, 50);
    QCOMPARE(arc->A, 10.f);
    arc->setLocation(Top);
    // Along a horizontal side the arc needs its diameter as width and its radius as depth, so
    // radius 10 gives 20 by 10. On Left the two swap. A returning to 10 shows that a new location
    // is worked out from the radius and does not build on the earlier result.
    QCOMPARE(arc->A, 20.f);
    QCOMPARE(arc->B, 10.f);
    arc->setLocation(Left);
    QCOMPARE(arc->A, 10.f);
    QCOMPARE(arc->B, 20.f);

    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    QuickShapeCreater creater;
    creater.setLocationShapeMap(Top, new Inner_arcQuickShape(10, 50));
    creater.install(outline);
    QCOMPARE(creater.getInstalledShapes().size(), size_t(1));
    auto *unit = dynamic_cast<ArcUnit *>(creater.getInstalledShapes().front().get());
    QVERIFY(unit);
    // The slot begins 50 from the corner and the centre lies one radius further along the side, at
    // 60. The sum stays in the formula as written, and the y of 0 puts the centre on the edge
    // itself.
    QCOMPARE(unit->getShapeData().center.x, std::string("50.000000+10.000000"));
    QCOMPARE(unit->getShapeData().center.y, std::string("0"));
    // Both ends are copied as values, so they do not depend on the point arrays staying alive. The
    // arc must run from x = 50 to x = 70, the same way as the clockwise top side, or the outline
    // would not join up.
    const osg::Vec3d begin = unit->getPoints()->front(), end = unit->getPoints()->back();
    QVERIFY((begin - osg::Vec3d(50, 0, 0)).length() < 1e-3);
    QVERIFY((end - osg::Vec3d(70, 0, 0)).length() < 1e-3);
}

// A slot in the middle of a side needs that side twice, once before and once after the cut. The
// list therefore grows by four, the second half of the side and three slot lines, from 4 to 8.
void TestQuickShape::sideNotchSplitsLine()
{
    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    osg::ref_ptr<ShapeObject> top = outline.front();
    QuickShapeCreater creater;
    creater.setLocationShapeMap(Top, new Right_angleQuickShape(20, 30, 50));
    creater.install(outline);
    // clone of the top line, three notch lines, the top line itself, then the rest.
    QCOMPARE(outline.size(), size_t(8));
    LineUnit *copy = line(outline.front());
    QVERIFY(copy && outline.front() != top);
    // The copy takes the part before the slot and ends at 50. The original object keeps the part
    // after it, from 50 + 20 = 70 to the far corner at 600.
    QCOMPARE(copy->getPoints()->back(), osg::Vec3d(50, 0, 0));
    QCOMPARE(*std::next(outline.begin(), 4), top);
    QCOMPARE(top->getPoints()->front(), osg::Vec3d(70, 0, 0));
    QCOMPARE(top->getPoints()->back(), osg::Vec3d(600, 0, 0));
}

// An EmptyQuickShape takes away what an earlier install put at its location and adds nothing of
// its own.
void TestQuickShape::emptyShapeRestores()
{
    for (bool cw : {true, false}) {
        felsig::Scene scene;
        ShapeObjectList outline = rectangleOutline(scene, cw);
        QuickShapeCreater creater;
        creater.setLocationShapeMap(LeftTop, new Outer_arcQuickShape(10, 0));
        creater.setLocationShapeMap(Bottom, new Right_angleQuickShape(20, 30, 100));
        creater.install(outline);
        // Four sides, one arc at the corner and four more shapes for the bottom slot make nine.
        QCOMPARE(outline.size(), size_t(9));

        // A second creater does the removal. It has no record of the first install, so the earlier
        // cuts must be recognised from the outline itself.
        QuickShapeCreater restore;
        restore.setLocationShapeMap(LeftTop, new EmptyQuickShape);
        restore.setLocationShapeMap(Bottom, new EmptyQuickShape);
        restore.install(outline);
        // Back to four means that the two halves of the bottom side have become one line again,
        // not merely that the slot lines are gone.
        QCOMPARE(outline.size(), size_t(4));
        QVERIFY(std::fabs(area(outline) - W * H) < 1e-6);
        QVERIFY(restore.getInstalledShapes().empty());
        for (const auto &s : outline)
            QVERIFY(line(s));
    }
}

// Covers two ways in which nothing gets cut. Shapes that are too small, and null entries, are
// passed over without an error, while a shape that does not suit its location is refused by an
// exception as soon as it is set.
void TestQuickShape::skippedAndRefused()
{
    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    const ShapeObjectList before = outline;
    QuickShapeCreater creater;
    creater.setLocationShapeMap(LeftTop, new Outer_arcQuickShape(1, 0));
    // One small size is enough for a shape to be passed over: here the width is 20, but the other
    // size is just 1.
    creater.setLocationShapeMap(RightTop, new Right_angleQuickShape(20, 1, 0));
    creater.setLocationShapeMap(Top, new Inner_arcQuickShape(1, 50));
    creater.setLocationShapeMap(RightBottom, new Bevel_angleQuickShape(1.5f, 1));
    QuickShapeCreater::LocationShapeMap map = creater.getLocationShapeMap();
    // A null entry is put in through the overload that takes a whole map, and install() has to
    // step over it.
    map[Left] = nullptr;
    creater.setLocationShapeMap(map);
    creater.install(outline);
    // This compares pointers, so it proves that the same objects stand in the same order.
    QCOMPARE(outline, before);

    const QString refused = QString::fromUtf8("在指定位置，不能设置该形状");
    QCOMPARE(errorOf([&] { creater.setLocationShapeMap(Top, new Outer_arcQuickShape(10, 0)); }),
             refused);
    QCOMPARE(errorOf([&] { creater.setLocationShapeMap(Left, new Bevel_angleQuickShape(10, 10)); }),
             refused);
    // The refused outer arc must not displace the inner arc already set for Top. That arc still
    // has A = 1 after the install, not the doubled value that setLocation(Top) gives.
    QCOMPARE(creater.getLocationShapeMap().count(Top), size_t(1));
    QCOMPARE(creater.getLocationShapeMap().at(Top)->A, 1.f);

    // A location outside the bits finds no lines.
    QuickShapeCreater odd;
    // The value 3 is none of the eight locations. Setting it is accepted, and the error comes from
    // install(), which must again leave the outline alone.
    odd.setLocationShapeMap(ShapeLocation(3), new Right_angleQuickShape(20, 30, 0));
    QCOMPARE(errorOf([&] { odd.install(outline); }), QString::fromUtf8("无法定位异形位置"));
    QCOMPARE(outline, before);
}

void TestQuickShape::openOutlineRejected()
{
    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    // Removes the left side. The right top corner where the cut would go is still complete, so the
    // refusal has to come from looking at the whole outline.
    outline.pop_back();
    const ShapeObjectList before = outline;
    // A copy of the formulas, not a reference to the line. The list in before shares its objects
    // with outline, so comparing the lists could not show a top side that was shortened in place.
    const LineUnit::ShapeData top = line(outline.front())->getShapeData();
    QuickShapeCreater creater;
    creater.setLocationShapeMap(RightTop, new Right_angleQuickShape(20, 30, 0));
    QCOMPARE(errorOf([&] { creater.install(outline); }), QString::fromUtf8("设置图形不是闭合图形"));
    QCOMPARE(outline, before);
    // The end of the top side is what a cut at RightTop would shorten, so this would reveal an
    // install that edits first and checks later.
    QCOMPARE(line(outline.front())->getShapeData().end.x, top.end.x);

    // Plain shapes without a unit parser.
    ShapeObjectList plain = {new Line(osg::Vec3d(0, 0, 0), osg::Vec3d(10, 0, 0)),
                             new Line(osg::Vec3d(10, 0, 0), osg::Vec3d(0, -10, 0)),
                             new Line(osg::Vec3d(0, -10, 0), osg::Vec3d(0, 0, 0))};
    QCOMPARE(errorOf([&] { creater.install(plain); }), QString::fromUtf8("图形不符合要求"));
}

// Checks the formulas a shape gives for the points where it leaves and rejoins the outline,
// without installing it. They assume a clockwise walk and are compared as text, so the order of
// terms matters: "30.000000-h" and "-h+30.000000" have the same value but are different results.
void TestQuickShape::points()
{
    osg::ref_ptr<Right_angleQuickShape> s = new Right_angleQuickShape(20, 30, 5);
    // Both points depend on the location, so asking before setLocation() is an error and does not
    // fall back to some corner.
    QCOMPARE(errorOf([&] { s->getBeginPoint(); }), QString::fromUtf8("找不到起始点"));
    QCOMPARE(errorOf([&] { s->getEndPoint(); }), QString::fromUtf8("找不到结束点"));
    s->setLocation(RightBottom);
    QCOMPARE(s->getBeginPoint().y, std::string("30.000000-h"));
    QCOMPARE(s->getEndPoint().x, std::string("w-20.000000"));
    s->setLocation(LeftBottom);
    QCOMPARE(s->getEndPoint().y, std::string("-h+30.000000"));
    s->setLocation(Left);
    // Clockwise, the left side is walked upwards, so the slot begins at its lower end: 5 from the
    // corner plus 30 for the slot, at y = -35.
    QCOMPARE(s->getBeginPoint().y, std::string("-5.000000-30.000000"));
    QCOMPARE(QuickShapeCreater::GetLocationPoint(RightBottom).y, std::string("-h"));
    QCOMPARE(errorOf([] { QuickShapeCreater::GetLocationPoint(Top); }), QString::fromUtf8("没有找到点"));
    // True for a slot location on a side and false for a corner.
    QVERIFY(QuickShapeCreater::IsEraseLine(Bottom));
    QVERIFY(!QuickShapeCreater::IsEraseLine(LeftBottom));
    osg::ref_ptr<Bevel_angleQuickShape> bevel = new Bevel_angleQuickShape(20, 30);
    // A chamfer accepts a side through setLocation(), but getShape() then throws. The creater
    // refuses the same pairing earlier, when the shape is set.
    bevel->setLocation(Top);
    QVERIFY_EXCEPTION_THROWN(bevel->getShape(), std::out_of_range);
    // Copying a shape takes its location along with its sizes. The copy is on Left without a
    // setLocation() call of its own.
    osg::ref_ptr<Right_angleQuickShape> copy = new Right_angleQuickShape(*s);
    QCOMPARE(copy->getLocation(), Left);
    QCOMPARE(copy->C, 5.f);
}

// GetLocation() returns a set of bits that tell which edges of the first box lie within the
// region. A box wholly inside sets all four, giving 15, and a box that does not meet the region
// gives 0.
void TestQuickShape::locationOfBoxes()
{
    const osg::BoundingBox region(0, 0, 0, 100, 100, 18);
    QCOMPARE(GetLocation(osg::BoundingBox(-50, -50, 0, 50, 50, 18), region), 6u); // Right | Top
    QCOMPARE(GetLocation(osg::BoundingBox(50, 50, 0, 150, 150, 18), region), 9u);
    QCOMPARE(GetLocation(osg::BoundingBox(10, 10, 0, 90, 90, 18), region), 15u);
    // The region ends at x = 100. A box starting 0.005 beyond that counts as outside, and one
    // starting 0.005 before it as overlapping. The overlapping box reaches to x = 200, so the bit
    // for its right edge stays unset.
    QCOMPARE(GetLocation(osg::BoundingBox(100.005f, 10, 0, 200, 90, 18), region), 0u);
    QCOMPARE(GetLocation(osg::BoundingBox(99.995f, 10, 0, 200, 90, 18), region), 1u | 4u | 8u);
    // In x and y this box lies inside the region, but it starts at z = 20, above the region's top
    // at 18. Height has to be part of the test.
    QCOMPARE(GetLocation(osg::BoundingBox(10, 10, 20, 90, 90, 30), region), 0u);
}

// Runs install() on whole panels. The panel must have been rebuilt and have a polyline outline, or
// it is refused. After a successful install the face is measured following another rebuild().
void TestQuickShape::panelInstall()
{
    osg::ref_ptr<Panel> bare = makePanel("600", "400", "18");
    QuickShapeCreater creater;
    creater.setLocationShapeMap(RightTop, new Right_angleQuickShape(20, 30, 0));
    QCOMPARE(errorOf([&] { creater.install(bare.get()); }), QString::fromUtf8("图形不符合要求"));

    // A round panel: its outline is a circle, not a polyline.
    osg::ref_ptr<Panel> round = makePanel("200", "200", "18");
    felsig::Scene circle;
    circle.addObj(new CircleUnit({{"100", "-100"}, "100"}));
    round->setShape(&circle);
    QVERIFY(round->rebuild());
    QVERIFY(round->getOutlineShape() && !dynamic_cast<Polyline *>(round->getOutlineShape()));
    // Taken before the refused install, because a refusal must leave the panel's stored outline
    // data as it was, not just report an error.
    const std::string scenedata = round->getParamData()->getProperty("scenedata");
    QCOMPARE(errorOf([&] { creater.install(round.get()); }), QString::fromUtf8("图形不符合要求"));
    QCOMPARE(round->getParamData()->getProperty("scenedata"), scenedata);

    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    QVERIFY(panel->isRectangle());
    creater.install(panel.get());
    QVERIFY(!panel->isRectangle());
    QVERIFY(panel->rebuild());
    // Only straight edges are involved, so the tolerance can be much tighter than for arcs: 240000
    // - 600 = 239400.
    QVERIFY(std::fabs(measure(*panel->getFace0()).area - (W * H - 600)) < 1e-2);

    // Now a panel with a scene: a chamfer on another corner keeps the notch.
    QuickShapeCreater more;
    // The second creater knows nothing of the notch, yet the notch has to survive. The chamfer
    // removes another 300, which makes 900 in all.
    more.setLocationShapeMap(LeftBottom, new Bevel_angleQuickShape(20, 30));
    more.install(panel.get());
    QVERIFY(panel->rebuild());
    QVERIFY(std::fabs(measure(*panel->getFace0()).area - (W * H - 900)) < 1e-2);
    // The outline follows the sizes as formulas.
    panel->getParamData()->setProperty("width", std::string("700"));
    QVERIFY(panel->rebuild());
    // The width grows while the cut sizes stay as they are: 700 * 400 - 900 = 279100. Had the
    // outline been stored as plain numbers, the area would not follow the new width.
    QVERIFY(std::fabs(measure(*panel->getFace0()).area - (700 * H - 900)) < 1e-2);
}

void TestQuickShape::repeatedVertices_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<double>("c");
    QTest::addColumn<bool>("clockwise");
    // Eight locations in two directions give 16 rows.
    for (const LocationRow &r : kLocationRows)
        for (bool cw : {true, false})
            QTest::addRow("%s %s", r.name, cw ? "cw" : "ccw") << r.location << r.c << cw;
}

// With doubled corner vertices, the shape next to a corner is a zero-length line that cannot be
// shortened. The cut must reach the real sides beyond it and still leave a closed outline in the
// same direction.
void TestQuickShape::repeatedVertices()
{
    QFETCH(int, location);
    QFETCH(double, c);
    QFETCH(bool, clockwise);
    felsig::Scene scene;
    ShapeObjectList outline = repeatedVertexOutline(scene, clockwise);
    // Confirms the starting point: the zero-length lines add no area, so any later difference
    // comes from the cut.
    QCOMPARE(area(outline), W * H);
    QuickShapeCreater creater;
    creater.setLocationShapeMap(ShapeLocation(location), new Right_angleQuickShape(20, 30, float(c)));
    creater.install(outline);
    QVERIFY2(std::fabs(area(outline) - (W * H - 600)) < 1e-3, qPrintable(QString::number(area(outline))));
    QVERIFY(ShapeObject::IsClose(outline, 0.001));
    // The area alone is not enough, because in a self-crossing outline loops of opposite direction
    // cancel out and can hide a wrong walk.
    QVERIFY(simple(outline));
    QCOMPARE(ShapeObject::IsClockwise(outline), clockwise);
}

void TestQuickShape::repeatedVerticesOnPanel()
{
    // The notch path: a panel whose outline scene repeats its corner vertices.
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    felsig::Scene scene;
    const char *x[] = {"0", "w", "w", "0"};
    const char *y[] = {"0", "0", "-h", "-h"};
    for (int i = 0; i < 4; ++i) {
        scene.addObj(lineUnit(x[i], y[i], x[i], y[i]));
        // The modulo leads from the last corner back to the first, as in the list helper above,
        // but here the scene is handed to a panel.
        scene.addObj(lineUnit(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]));
    }
    panel->setShape(&scene);
    QVERIFY(panel->rebuild());
    // Measured before the cut as well, so a panel that cannot handle repeated vertices fails here
    // and is not blamed on the notch.
    QVERIFY(std::fabs(measure(*panel->getFace0()).area - W * H) < 1e-2);
    QuickShapeCreater creater;
    creater.setLocationShapeMap(RightTop, new Right_angleQuickShape(20, 30, 0));
    creater.install(panel.get());
    QVERIFY(panel->rebuild());
    QVERIFY2(std::fabs(measure(*panel->getFace0()).area - (W * H - 600)) < 1e-2,
             qPrintable(QString::number(measure(*panel->getFace0()).area)));
}

// Each row has a size that does not fit the 600 by 400 outline, and all expect the same error.
// Some rows use the outline with repeated vertices, where a refusal has more shapes to put back.
void TestQuickShape::oversizeRefused_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<ShapeMaker>("make");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("corner 700 x 500") << int(LeftTop) << ShapeMaker([] { return new Right_angleQuickShape(700, 500, 0); }) << false;
    QTest::newRow("corner 700 x 500, repeated vertices")
        << int(RightBottom) << ShapeMaker([] { return new Right_angleQuickShape(700, 500, 0); }) << true;
    // The slot itself is small, but it begins at 550 and is 100 wide, so it would end at 650 on a
    // side of 600. The left slot is the same case upright: 350 + 100 = 450 against 400.
    QTest::newRow("top slot past the side") << int(Top) << ShapeMaker([] { return new Right_angleQuickShape(100, 30, 550); }) << false;
    QTest::newRow("left slot past the side") << int(Left) << ShapeMaker([] { return new Right_angleQuickShape(30, 100, 350); }) << true;
    // Along the side this slot fits, from 50 to 150. Its depth of 450 would take it through the
    // opposite side, 400 away.
    QTest::newRow("top slot through the panel") << int(Top) << ShapeMaker([] { return new Right_angleQuickShape(100, 450, 50); }) << false;
    QTest::newRow("chamfer longer than the side") << int(RightTop) << ShapeMaker([] { return new Bevel_angleQuickShape(650, 30); }) << false;
    // A radius of 450 fits the width of 600 but not the height of 400, so both sides at the corner
    // have to be considered.
    QTest::newRow("outer arc larger than the panel") << int(LeftBottom) << ShapeMaker([] { return new Outer_arcQuickShape(450, 0); }) << false;
}

void TestQuickShape::oversizeRefused()
{
    QFETCH(int, location);
    QFETCH(ShapeMaker, make);
    QFETCH(bool, repeated);
    for (bool cw : {true, false}) {
        felsig::Scene scene;
        ShapeObjectList outline = repeated ? repeatedVertexOutline(scene, cw) : rectangleOutline(scene, cw);
        const ShapeObjectList before = outline;
        // Both records are needed. The list shows that the same objects are back in order, and the
        // text shows that their coordinates are too, since install() changes sides in place.
        const QString points = pointsText(outline);
        QuickShapeCreater creater;
        creater.setLocationShapeMap(ShapeLocation(location), make());
        QCOMPARE(errorOf([&] { creater.install(outline); }), QString::fromUtf8("图形错位，生成的不是连续图形"));
        QCOMPARE(outline, before);
        QCOMPARE(pointsText(outline), points);
        // After a refusal the creater must not go on listing shapes that are no longer part of the
        // outline.
        QVERIFY(creater.getInstalledShapes().empty());
    }
}

// In a German locale, C number formatting writes 20,5 for 20.5, which would spoil a formula. The
// cuts have to keep the decimal point, both in a plain outline and in a panel.
void TestQuickShape::commaLocale()
{
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    felsig::Scene scene;
    ShapeObjectList outline = rectangleOutline(scene, true);
    QuickShapeCreater creater;
    creater.setLocationShapeMap(Top, new Inner_arcQuickShape(10, 50));
    // 20.5 has an exact float value, so any deviation in the area comes from writing or reading
    // the formula, not from rounding the size.
    creater.setLocationShapeMap(RightBottom, new Right_angleQuickShape(20.5f, 30, 0));
    creater.install(outline);
    auto *arc = dynamic_cast<ArcUnit *>(creater.getInstalledShapes().front().get());
    QVERIFY(arc);
    QCOMPARE(arc->getShapeData().center.x, std::string("50.000000+10.000000"));
    // The semicircle removes 157.08 and the notch 20.5 * 30 = 615, about 772.08 together. Losing
    // the half would change the area by 15, far beyond the tolerance.
    QVERIFY(std::fabs(area(outline) - (W * H - osg::PI * 50 - 20.5 * 30)) < 0.5);

    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    QuickShapeCreater notch;
    notch.setLocationShapeMap(LeftTop, new Right_angleQuickShape(20.5f, 30, 0));
    notch.install(panel.get());
    QVERIFY(panel->rebuild());
    QVERIFY(std::fabs(measure(*panel->getFace0()).area - (W * H - 615)) < 1e-2);
}

// A size that is no number, or whose formulas give none, changes nothing: not the
// location it was meant for, nor the locations installed before it in the same call.
void TestQuickShape::badSizesLeaveTheOutline_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<ShapeMaker>("make");
    QTest::addColumn<QString>("error");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString invalid = QString::fromUtf8("异形尺寸无效");
    // The lambdas capture by value because they run later, in the test slot, when the local inf
    // and nan no longer exist. The locations used in this table all come after Left, so the valid
    // slot there is cut first.
    QTest::newRow("corner, infinite width") << int(RightBottom) << ShapeMaker([=] { return new Right_angleQuickShape(inf, 30, 0); }) << invalid;
    QTest::newRow("side slot, NaN offset") << int(Bottom) << ShapeMaker([=] { return new Right_angleQuickShape(20, 30, nan); }) << invalid;
    QTest::newRow("inner arc, infinite radius") << int(Bottom) << ShapeMaker([=] { return new Inner_arcQuickShape(inf, 50); }) << invalid;
    QTest::newRow("outer arc, infinite radius") << int(RightBottom) << ShapeMaker([=] { return new Outer_arcQuickShape(inf, 0); }) << invalid;
    QTest::newRow("chamfer, infinite height") << int(RightBottom) << ShapeMaker([=] { return new Bevel_angleQuickShape(20, inf); }) << invalid;
    // Finite, but offset and width add up past what a float holds: refused, whichever check sees it first.
    QTest::newRow("side slot past float range") << int(Bottom) << ShapeMaker([] { return new Right_angleQuickShape(3e38f, 30, 3e38f); }) << QString();
}

void TestQuickShape::badSizesLeaveTheOutline()
{
    QFETCH(int, location);
    QFETCH(ShapeMaker, make);
    QFETCH(QString, error);
    for (bool cw : {true, false}) {
        felsig::Scene scene;
        ShapeObjectList outline = rectangleOutline(scene, cw);
        const ShapeObjectList before = outline;
        const QString points = pointsText(outline);
        QuickShapeCreater creater;
        // Installed first (Left sorts before the others), then undone with the rest.
        creater.setLocationShapeMap(Left, new Right_angleQuickShape(30, 100, 50));
        // The Left slot is valid by itself, so the error can only come from this second shape.
        // Everything must still be as before, which means a finished cut has to be undone.
        creater.setLocationShapeMap(ShapeLocation(location), make());
        const QString got = errorOf([&] { creater.install(outline); });
        QVERIFY2(!got.isEmpty() && got.startsWith(error), qPrintable(got));
        QCOMPARE(outline, before);
        QCOMPARE(pointsText(outline), points);
        QVERIFY(creater.getInstalledShapes().empty());
    }
}

// Corner stubs, as DXF outlines have them: the sides stop short of each corner and a tiny
// diagonal joins them. Up to the shapes library's tolerance (0.01 in each coordinate,
// 0.014 long) they are corners like any other, at all eight locations.
void TestQuickShape::cornerStubs_data()
{
    // Eight locations with four stub sizes make 32 rows; the test itself adds the two directions.
    QTest::addColumn<int>("location");
    QTest::addColumn<double>("stub");
    QTest::addColumn<double>("c");
    // Per coordinate; the stub is sqrt(2) times as long (0.011 to 0.0134 for the last three).
    for (const LocationRow &r : kLocationRows)
        for (double stub : {0.005, 0.008, 0.0092, 0.0095})
            QTest::addRow("%s, stub %.4f", r.name, stub) << r.location << stub << r.c;
}

void TestQuickShape::cornerStubs()
{
    QFETCH(int, location);
    QFETCH(double, stub);
    QFETCH(double, c);
    // QString::number() writes a decimal point in any locale. The text goes into formulas such as
    // "w-0.009500".
    const std::string s = QString::number(stub, 'f', 6).toStdString();
    for (bool cw : {true, false}) {
        felsig::Scene scene;
        scene.setFormula("w", "600");
        scene.setFormula("h", "400");
        // Sides and stubs take turns: the first pair of points is the top side, the next pair the
        // stub at the right top corner. The pair that wraps around from the last point to the
        // first is the stub at the left top corner.
        std::vector<SPoint> p = {{s, "0"},          {"w-" + s, "0"},  {"w", "-" + s}, {"w", "-h+" + s},
                                 {"w-" + s, "-h"}, {s, "-h"},        {"0", "-h+" + s}, {"0", "-" + s}};
        if (!cw)
            std::reverse(p.begin(), p.end());
        for (size_t i = 0; i < p.size(); ++i)
            scene.addObj(new LineUnit({p[i], p[(i + 1) % p.size()]}));
        scene.build();
        ShapeObjectList outline = scene.getObjs();
        // Measured instead of taken as W * H, because the stubs themselves cut off a little: four
        // triangles of 0.0095 * 0.0095 / 2 come to about 0.00018.
        const double full = area(outline);
        QuickShapeCreater creater;
        creater.setLocationShapeMap(ShapeLocation(location), new Right_angleQuickShape(20, 30, float(c)));
        const QString error = errorOf([&] { creater.install(outline); });
        QVERIFY2(error.isEmpty(), qPrintable(error + (cw ? " (cw)" : " (ccw)")));
        // The tolerance is tight enough to notice a corner notch measured from the wrong end of a
        // stub. An offset of 0.0095 in one direction changes the area by 0.19 or 0.285.
        QVERIFY2(std::fabs(area(outline) - (full - 600)) < 0.05, qPrintable(QString::number(full - area(outline))));
        QVERIFY(ShapeObject::IsClose(outline, 0.001));
        QCOMPARE(ShapeObject::IsClockwise(outline), cw);
    }
}

// The Q_OBJECT class is defined in this .cpp file, so the moc output has to be included here,
// after the class, for its slots to be linked in.
QTEST_MAIN(TestQuickShape)
#include "tst_quickshape.moc"
