// Dimension units, marks, the automatic creator and the editable dimensions, checked as
// numbers on the scene graph (no GL context).

#include "PanelFixtures.h"

#include "model/Cupboard.h"
#include "model/UnitMarkers.h"
#include "view/DimensionCreator.h"
#include "view/DimensionMark.h"
#include "view/DimensionObserver.h"
#include "view/EditDimension.h"
#include "view/DesignFonts.h"

#include "testsupport/CommaLocale.h"

#include <osg/AutoTransform>
#include <osg/BlendFunc>
#include <osg/LineWidth>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/ValueObject>
#include <osgText/Text>

#include <QTest>

#include <locale>

using namespace dimension;

// QTest::addColumn() and QFETCH carry values through QVariant, which needs a metatype for each
// column type. The macro specialises a template, so it must stand at global scope, ahead of the
// first use of the type in a table.
Q_DECLARE_METATYPE(osg::Vec3f)
Q_DECLARE_METATYPE(osg::BoundingBox)
Q_DECLARE_METATYPE(osg::Vec4f)

namespace {

// The bound is strict and compares the length of the difference vector, not each component. A NaN
// in either vector makes the comparison false, so a broken result fails the check instead of
// slipping through.
bool near(const osg::Vec3f &a, const osg::Vec3f &b, float eps = 1e-3f)
{
    return (a - b).length() < eps;
}

bool sameBox(const osg::BoundingBox &a, const osg::BoundingBox &b, float eps = 1e-3f)
{
    return near(a._min, b._min, eps) && near(a._max, b._max, eps);
}

// Gives the failure message of QVERIFY2 the actual position, since the macro by itself prints just
// the failed expression.
QByteArray text(const osg::Vec3f &v)
{
    return QByteArray::number(v.x()) + "," + QByteArray::number(v.y()) + "," + QByteArray::number(v.z());
}

// QByteArray::number() ignores the locale and writes six significant digits: 109.99 stays
// "109.99", while 1234.567 would become "1234.57". Sizes and positions for the fixtures should
// therefore need no more than six digits.
std::string num(float v)
{
    return QByteArray::number(v).toStdString();
}

// A flat panel: width along +x, depth along -y, height along +z from its position.
osg::ref_ptr<Panel> boxPanel(osg::Group &parent, float w, float d, float h, const osg::Vec3f &pos)
{
    // Sizes and position are handed over as text properties. The position is set before rebuild(),
    // which has to come after it for the panel to stand at pos when it is measured. The parent
    // then holds its own reference, so callers may drop the returned one and the panel lives on in
    // the scene.
    osg::ref_ptr<Panel> panel = makePanel(num(w), num(d), num(h));
    ParamData *data = panel->getParamData();
    data->setProperty("pos_x", num(pos.x()));
    data->setProperty("pos_y", num(pos.y()));
    data->setProperty("pos_z", num(pos.z()));
    panel->rebuild();
    parent.addChild(panel.get());
    return panel;
}

// Two sides 18 x 560 x 720, 500 apart; bottom, top and two shelves between them, 216 apart.
struct Cabinet
{
    // In x the left side fills 0 to 18 and the right one 518 to 536, leaving 500 clear. In z the
    // boards start at 0, 234, 468 and 702 and are 18 thick, so each clear height is 216: 234 - 18,
    // 468 - 252 and 702 - 486. The expected values of the creator tests come from these numbers;
    // change one and they change too.
    osg::ref_ptr<Cupboard> cupboard = new Cupboard;
    osg::ref_ptr<Panel> left, right, bottom, top, shelf1, shelf2;
    Cabinet()
    {
        left = boxPanel(*cupboard, 18, 560, 720, {0, 0, 0});
        right = boxPanel(*cupboard, 18, 560, 720, {518, 0, 0});
        bottom = boxPanel(*cupboard, 500, 560, 18, {18, 0, 0});
        top = boxPanel(*cupboard, 500, 560, 18, {18, 0, 702});
        shelf1 = boxPanel(*cupboard, 500, 560, 18, {18, 0, 234});
        shelf2 = boxPanel(*cupboard, 500, 560, 18, {18, 0, 468});
    }
    // Null until a creator has made the dimension group in this cupboard; units() copes with that
    // and returns an empty list.
    osg::Group *group() { return DimensionCreator::getDimensionGroup(*cupboard); }
    // The pointers are plain ones and the dimension group owns the units. After a call that can
    // withdraw or remake units the list must be fetched again, because the old entries may dangle.
    std::vector<DimensionUnit *> units()
    {
        std::vector<DimensionUnit *> found;
        osg::Group *g = group();
        // The null test sits in the loop condition, so a cupboard without a dimension group is
        // never asked for its child count.
        for (unsigned i = 0; g && i < g->getNumChildren(); ++i)
            if (auto *u = dynamic_cast<DimensionUnit *>(g->getChild(i)))
                found.push_back(u);
        return found;
    }
};

// Relies on the child order a rebuild leaves behind: child 0 is the geode with the line, child 1
// the pick panel. Returns null for a unit that has not been built, which has no children.
osg::Geometry *lineOf(DimensionUnit &unit)
{
    osg::Geode *geode = unit.getNumChildren() ? unit.getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() ? geode->getDrawable(0)->asGeometry() : nullptr;
}

// The dynamic_cast turns a second child of another type into null, so the caller's QVERIFY reports
// it rather than a crash.
osg::AutoTransform *panelOf(DimensionUnit &unit)
{
    return unit.getNumChildren() > 1 ? dynamic_cast<osg::AutoTransform *>(unit.getChild(1)) : nullptr;
}

// A free unit drawn between two boxes' facing gap (no nodes).
osg::ref_ptr<FreeEditDimension> freeUnit(const osg::Vec3f &p1, const osg::Vec3f &p2)
{
    // Sets the end points but does not rebuild. The direction is known from here on, which is
    // enough for offset checks; line and text nodes need a rebuild() by the caller first.
    osg::ref_ptr<FreeEditDimension> unit = new FreeEditDimension;
    unit->setTwoPoint(p1, p2);
    return unit;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is not a test itself: it fills the table for its namesake, which then runs once per row. Column
// names and types in QFETCH must match those given to addColumn().
class TestDimension : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxOverLap_data();
    void checkBoxOverLap();
    void valueText_data();
    void valueText();
    void valueTextUnderCommaLocale();
    void showOffsetAndMoveDir();
    void userValuesAndDisplayString();
    void rebuildBetweenNodes();
    void rebuildLeavesFacingFailuresEmpty();
    void chineseDisplayString();
    void fonts();

    void mark_data();
    void mark();
    void markZeroDirection();

    void creatorCases();
    void creatorDirectionsAndMinimum_data();
    void creatorDirectionsAndMinimum();
    void creatorTouchingAndDiagonal();
    void creatorGroupAndCandidates();
    void fixedUnitSurvivesDeletion();
    void equalSpacingsShareOneUnit();
    void overlappingTextsEndApart();
    void deletingPanelRemovesItsUnits();
    void observerLifetime();

    void editMovesNode();
    void editWithOffsetCall();
    void editMovesOtherTransforms();
    void setTwoPoint_data();
    void setTwoPoint();
    void freeDisplayText();
    void displayModes_data();
    void displayModes();
};

void TestDimension::checkBoxOverLap_data()
{
    QTest::addColumn<osg::BoundingBox>("b1");
    QTest::addColumn<osg::BoundingBox>("b2");
    QTest::addColumn<bool>("separated");
    QTest::addColumn<osg::Vec3f>("dir");
    QTest::addColumn<osg::BoundingBox>("overlap");

    // The direction points from the first box to the second, so swapping the pair flips its sign
    // but leaves the overlap box the same. That box spans the gap on the separating axis, x 100 to
    // 150, and the shared range on the others: y 10 to 40 and z 20 to 50, where a ends at 50 and b
    // starts at 20.
    const osg::BoundingBox a(0, 0, 0, 100, 50, 50);
    const osg::BoundingBox b(150, 10, 20, 200, 40, 80);
    const osg::BoundingBox gap(100, 10, 20, 150, 40, 50);
    QTest::newRow("pair") << a << b << true << osg::Vec3f(1, 0, 0) << gap;
    QTest::newRow("swapped") << b << a << true << osg::Vec3f(-1, 0, 0) << gap;
    QTest::newRow("touching") << a << osg::BoundingBox(100, 0, 0, 200, 50, 50) << false << osg::Vec3f() << osg::BoundingBox();
    // Here the boxes are apart on two axes, 50 in x and 10 in y, so no faces look at each other
    // and there is nothing to measure. The "not facing" row is the same case with x and z.
    QTest::newRow("diagonal") << a << osg::BoundingBox(150, 60, 0, 200, 90, 50) << false << osg::Vec3f() << osg::BoundingBox();
    QTest::newRow("overlapping") << a << osg::BoundingBox(50, 0, 0, 200, 50, 50) << false << osg::Vec3f() << osg::BoundingBox();
    QTest::newRow("not facing") << a << osg::BoundingBox(150, 0, 60, 200, 50, 90) << false << osg::Vec3f() << osg::BoundingBox();
    // The first box lies above the second, so the direction is negative. The gap still comes out
    // with its corners in order, from 18, the top of the lower box, to 100, the bottom of the
    // upper one.
    QTest::newRow("below along z") << osg::BoundingBox(0, 0, 100, 10, 10, 110) << osg::BoundingBox(0, 0, 0, 10, 10, 18)
                                   << true << osg::Vec3f(0, 0, -1) << osg::BoundingBox(0, 0, 18, 10, 10, 100);
}

void TestDimension::checkBoxOverLap()
{
    QFETCH(osg::BoundingBox, b1);
    QFETCH(osg::BoundingBox, b2);
    QFETCH(bool, separated);
    QFETCH(osg::Vec3f, dir);
    QFETCH(osg::BoundingBox, overlap);

    // Seeds the direction with a value that no unit vector can equal, so a failing call that wrote
    // to its output would be noticed.
    osg::Vec3f d(7, 7, 7);
    osg::BoundingBox o;
    QCOMPARE(DimensionUnit::CheckBoxOverLap(b1, b2, d, o), separated);
    if (separated) {
        QCOMPARE(d, dir);
        QVERIFY(sameBox(o, overlap));
    } else {
        QCOMPARE(d, osg::Vec3f(7, 7, 7)); // outputs untouched on failure
    }
}

void TestDimension::valueText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    // The text is the number with two decimals, from which the first ".00" is cut. 600 becomes
    // "600.00" and then "600"; 600.5 becomes "600.50" and keeps its zero, because there is no
    // ".00" in it. -0.001 rounds to "-0.00" and keeps its sign as "-0".
    QTest::newRow("600") << 600.0f << "600";
    QTest::newRow("600.5") << 600.5f << "600.50";
    QTest::newRow("1234.567") << 1234.567f << "1234.57";
    QTest::newRow("-0.001") << -0.001f << "-0";
    QTest::newRow("12.5") << 12.5f << "12.50";
    QTest::newRow("0") << 0.0f << "0";
    QTest::newRow("100.004 (first .00 only)") << 100.004f << "100";
}

void TestDimension::valueText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    osg::ref_ptr<DimensionUnit> unit = new DimensionUnit;
    QCOMPARE(QString::fromStdString(unit->valueToDisplayString(value)), expected);
}

void TestDimension::valueTextUnderCommaLocale()
{
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    // Both the C locale and the C++ global locale are switched, since number formatting may go
    // through either. The std::locale constructor throws for an unknown name, which is why the
    // skip for a machine without the locale comes first.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    osg::ref_ptr<DimensionUnit> unit = new DimensionUnit;
    const std::string a = unit->valueToDisplayString(600.5f);
    const std::string b = unit->valueToDisplayString(1234.567f);
    // The old locale is put back before the comparisons: a failing QCOMPARE returns from the
    // function at once and would leave the comma locale on for the tests that follow.
    std::locale::global(previous);
    QCOMPARE(QString::fromStdString(a), QStringLiteral("600.50"));
    QCOMPARE(QString::fromStdString(b), QStringLiteral("1234.57"));
}

void TestDimension::showOffsetAndMoveDir()
{
    // An offset keeps just the parts that shift a line sideways. Lines along x and y keep z alone,
    // so (5, 5, 5) becomes (0, 0, 5); a line along z keeps x and y and loses z, giving (5, 5, 0).
    // The y unit runs towards -y, so the mask does not depend on the sign.
    osg::ref_ptr<FreeEditDimension> x = freeUnit({0, 0, 0}, {100, 0, 0});
    x->setShowOffset(osg::Vec3f(5, 5, 5));
    QCOMPARE(x->getShowboxOffset(), osg::Vec3f(0, 0, 5));
    osg::ref_ptr<FreeEditDimension> y = freeUnit({0, 0, 0}, {0, -100, 0});
    y->setShowOffset(osg::Vec3f(5, 5, 5));
    QCOMPARE(y->getShowboxOffset(), osg::Vec3f(0, 0, 5));
    osg::ref_ptr<FreeEditDimension> z = freeUnit({0, 0, 0}, {0, 0, 100});
    z->setShowOffset(osg::Vec3f(5, 5, 5));
    QCOMPARE(z->getShowboxOffset(), osg::Vec3f(5, 5, 0));

    // The move direction is an axis across the line: x for lines along z or y, and z for lines
    // along x. It comes out positive even when the line runs backwards, as the -y and -x cases
    // show.
    QCOMPARE(DimensionUnit::CreateMoveDir({0, 0, 1}), osg::Vec3f(1, 0, 0));
    QCOMPARE(DimensionUnit::CreateMoveDir({0, -1, 0}), osg::Vec3f(1, 0, 0));
    QCOMPARE(DimensionUnit::CreateMoveDir({1, 0, 0}), osg::Vec3f(0, 0, 1));
    QCOMPARE(DimensionUnit::CreateMoveDir({-1, 0, 0}), osg::Vec3f(0, 0, 1));
}

void TestDimension::userValuesAndDisplayString()
{
    osg::ref_ptr<DimensionUnit> unit = new DimensionUnit;
    QVERIFY(unit->getIsDrag());
    QCOMPARE(int(unit->getDisplayMode()), 2);
    QCOMPARE(QString(unit->className()), QStringLiteral("DimensionUnit"));
    unit->setIsDrag(false);
    QVERIFY(!unit->getIsDrag());
    // Replaces the stored bool by a string. The flag is read as a bool, so a value of another type
    // counts as false, whatever it says; the int 1 below is treated the same way.
    unit->setUserValue("IsDrag", std::string("true")); // another type
    QVERIFY(!unit->getIsDrag());
    unit->setUserValue("IsDrag", 1);
    QVERIFY(!unit->getIsDrag());
    // A fresh unit reads true, yet one without a user data container reads false. The default is
    // thus a value stored in the container, not what the getter falls back to, and removing the
    // container loses it.
    osg::ref_ptr<DimensionUnit> bare = new DimensionUnit;
    bare->setUserDataContainer(nullptr);
    QVERIFY(!bare->getIsDrag());

    // An empty text is stored as one blank, so the getter does not hand back the string that was
    // set.
    unit->setDisplayStr("");
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QStringLiteral(" "));

    // The two editable kinds differ in their defaults: a unit between nodes cannot be dragged,
    // while a free one can.
    osg::ref_ptr<UnitEditDimension> edit = new UnitEditDimension;
    QVERIFY(!edit->getIsDrag());
    QCOMPARE(edit->getDataVariance(), osg::Object::DYNAMIC);
    osg::ref_ptr<FreeEditDimension> free = new FreeEditDimension;
    QVERIFY(free->getIsDrag());

    // Cloning through the object operations gives a plain transform.
    osg::ref_ptr<osg::Object> clone = unit->clone(osg::CopyOp::SHALLOW_COPY);
    QVERIFY(!dynamic_cast<DimensionUnit *>(clone.get()));
}

void TestDimension::rebuildBetweenNodes()
{
    Cabinet c;
    osg::ref_ptr<UnitEditDimension> unit = new UnitEditDimension;
    unit->setTwoNode(c.left.get(), c.right.get());
    QVERIFY(unit->good());
    // [18,518] x [-560,0] x [0,720]: the line rod through the middle of the facing faces.
    DimensionCreator creator;
    // The rod that createCheckBox() makes keeps the gap's full length along the direction and is
    // 50 wide across it, centred. The middle of the gap is y -280 and z 360, which gives -305 to
    // -255 and 335 to 385.
    const osg::BoundingBox gap(18, -560, 0, 518, 0, 720);
    const osg::BoundingBox check = creator.createCheckBox(gap, {1, 0, 0});
    QVERIFY(sameBox(check, osg::BoundingBox(18, -305, 335, 518, -255, 385)));
    // The check box has to be there before rebuild(), which places the line along its middle. It
    // does not have to equal the measured gap: value and overlap box come from the nodes, the
    // drawing position from the check box.
    unit->setCheckBox(check);
    unit->setShowOffset(osg::Vec3f(0, 0, 40)); // direction not known yet: masked to z
    unit->rebuild();

    QCOMPARE(unit->getValue(), 500.0f);
    QCOMPARE(unit->getDir(), osg::Vec3f(1, 0, 0));
    QCOMPARE(int(unit->getDirMode()), 0);
    QCOMPARE(int(unit->getDisplayMode()), 2);
    QVERIFY(sameBox(unit->getOverlapeBox(), gap));
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QStringLiteral("500"));
    QCOMPARE(unit->getNumChildren(), 2u);
    QCOMPARE(QString::fromStdString(unit->getChild(0)->getName()), QStringLiteral("DimensionUnitGeode"));

    osg::Geometry *line = lineOf(*unit);
    QVERIFY(line);
    const auto *v = static_cast<const osg::Vec3Array *>(line->getVertexArray());
    QCOMPARE(v->size(), size_t(4));
    // The strip is an open bracket: its two ends stay on the faces at the rod's middle, z 360,
    // while the two inner points carry the offset of 40 and so lie at z 400. Text and pick panel
    // do not follow the offset until setShowOffset() is called on the built unit.
    QVERIFY(near((*v)[0], {18, -280, 360}));
    QVERIFY(near((*v)[1], {18, -280, 400}));
    QVERIFY(near((*v)[2], {518, -280, 400}));
    QVERIFY(near((*v)[3], {518, -280, 360}));
    const auto *strip = dynamic_cast<const osg::DrawElementsUByte *>(line->getPrimitiveSet(0));
    QVERIFY(strip);
    QCOMPARE(strip->getMode(), GLenum(GL_LINE_STRIP));
    QCOMPARE(strip->size(), size_t(4));
    const auto *colours = static_cast<const osg::Vec4Array *>(line->getColorArray());
    // The colour tells the axis: 0.9 red for a line along x here and 0.9 green for the one along z
    // further down.
    QCOMPARE(colours->front(), osg::Vec4f(0.9f, 1, 1, 1));
    const auto *width = dynamic_cast<const osg::LineWidth *>(line->getStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
    QCOMPARE(width->getWidth(), 1.3f);
    const auto *blend = dynamic_cast<const osg::BlendFunc *>(line->getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC));
    // With these factors the pixel becomes colour times (1 - background), and the old pixel adds
    // nothing. A nearly white line thus shows up as the inverse of what lies behind it: dark on
    // white, light on black.
    QCOMPARE(blend->getSource(), GLenum(GL_ONE_MINUS_DST_COLOR));
    QCOMPARE(blend->getDestination(), GLenum(GL_ZERO));

    osgText::TextBase *t = unit->getTextNode();
    QVERIFY(t);
    // In x the text stands halfway between the faces, (18 + 518) / 2 = 268, and in y 10 in front
    // of the line's -280.
    QVERIFY(near(t->getPosition(), {268, -290, 360})); // the offset is not applied at rebuild
    QCOMPARE(QString::fromStdString(t->getText().createUTF8EncodedString()), QStringLiteral("500"));
    QCOMPARE(t->getCharacterHeight(), 80.0f);
    QCOMPARE(t->getColor(), osg::Vec4f(1, 1, 1, 1)); // restyled by the editable display

    osg::AutoTransform *panel = panelOf(*unit);
    QVERIFY(panel);
    QVERIFY(near(osg::Vec3f(panel->getPosition()), t->getPosition()));
    QCOMPARE(panel->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_CAMERA);
    QVERIFY(panel->getAutoScaleToScreen());
    QCOMPARE(panel->getMaximumScale(), 1.0);
    auto *shape = dynamic_cast<osg::ShapeDrawable *>(panel->getChild(0)->asGeode()->getDrawable(0));
    auto *box = dynamic_cast<const osg::Box *>(shape->getShape());
    // osg::Box stores half lengths, so the pick box is 144 x 80 x 80. It takes part in the scene
    // as geometry but has zero alpha.
    QCOMPARE(box->getHalfLengths(), osg::Vec3f(72, 40, 40));
    QCOMPARE(shape->getColor().a(), 0.0f);

    // Shown offset moves line, text and panel across the gap.
    unit->setShowOffset(osg::Vec3f(9, 9, -30));
    QVERIFY(near((*v)[1], {18, -280, 330}));
    QVERIFY(near((*v)[2], {518, -280, 330}));
    QVERIFY(near(t->getPosition(), {268, -290, 330}));
    QVERIFY(near(osg::Vec3f(panel->getPosition()), {268, -290, 330}));

    // A plain unit keeps the direction colour on its text.
    osg::ref_ptr<DimensionUnit> plain = new DimensionUnit;
    // The bottom ends at z 18 and the first shelf starts at 234, so the value is 216 and the
    // direction mode is 2, for z.
    plain->setTwoNode(c.bottom.get(), c.shelf1.get());
    plain->setCheckBox(creator.createCheckBox(osg::BoundingBox(18, -560, 18, 518, 0, 234), {0, 0, 1}));
    plain->rebuild();
    QCOMPARE(plain->getValue(), 216.0f);
    QCOMPARE(int(plain->getDirMode()), 2);
    QCOMPARE(plain->getTextNode()->getColor(), osg::Vec4f(1, 0.9f, 1, 1));
    QCOMPARE(static_cast<const osg::Vec4Array *>(lineOf(*plain)->getColorArray())->front(), osg::Vec4f(1, 0.9f, 1, 1));
    // Its pick box, of the same text size, is the same node, not a box made again.
    QCOMPARE(panelOf(*plain)->getChild(0), panel->getChild(0));
}

void TestDimension::rebuildLeavesFacingFailuresEmpty()
{
    Cabinet c;
    osg::ref_ptr<DimensionUnit> unit = new DimensionUnit;
    // The left side ends at x 18, exactly where the bottom begins, so the gap is zero and no
    // facing pair is found. The rebuild then leaves the unit without children, even though it has
    // both nodes and a check box.
    unit->setTwoNode(c.left.get(), c.bottom.get()); // touching
    unit->setCheckBox(osg::BoundingBox(0, 0, 0, 1, 1, 1));
    unit->rebuild();
    QCOMPARE(unit->getNumChildren(), 0u);

    // Once a node is gone the unit draws from what it stored.
    osg::ref_ptr<DimensionUnit> kept = new DimensionUnit;
    {
        // Both boxes are held by local references, and the cupboard keeps a after the block. Once
        // b is taken out of the cupboard, its local reference is the last one, so b is deleted at
        // the closing brace. The gap before that is 1100 - 1010 = 90.
        osg::ref_ptr<Panel> a = boxPanel(*c.cupboard, 10, 10, 10, {1000, 0, 0});
        osg::ref_ptr<Panel> b = boxPanel(*c.cupboard, 10, 10, 10, {1100, 0, 0});
        kept->setTwoNode(a.get(), b.get());
        kept->setCheckBox(osg::BoundingBox(1010, -30, -20, 1100, 20, 30));
        kept->rebuild();
        QCOMPARE(kept->getValue(), 90.0f);
        c.cupboard->removeChild(b.get());
    }
    // The unit refers to its nodes weakly: it does not keep b alive, and the pointer reads null
    // after the deletion. One missing node is enough for good() to be false.
    QVERIFY(!kept->getNode2());
    QVERIFY(!kept->good());
    kept->rebuild();
    QCOMPARE(kept->getNumChildren(), 2u);
    QCOMPARE(QString::fromStdString(kept->getTextNode()->getText().createUTF8EncodedString()), QStringLiteral("90"));
}

void TestDimension::chineseDisplayString()
{
    osg::ref_ptr<FreeEditDimension> unit = freeUnit({0, 0, 0}, {100, 0, 0});
    // The two Chinese characters take three bytes each in UTF-8, which with the blank and three
    // digits makes ten bytes for six characters. A text size of ten would mean that the bytes had
    // been read one by one as characters.
    const std::string chinese = "宽度 600";
    unit->setDisplayStr(chinese);
    unit->rebuild();
    // Handed over as UTF-8 by the rebuild too: six characters, not ten bytes.
    QCOMPARE(unit->getTextNode()->getText().size(), size_t(6));
    QCOMPARE(QString::fromStdString(unit->getTextNode()->getText().createUTF8EncodedString()),
             QString::fromUtf8(chinese.c_str()));
    // Takes the other path: the text node exists by now, so the string goes to it directly and not
    // through a rebuild. Both paths have to name the encoding.
    unit->setDisplayStr(chinese);
    QCOMPARE(unit->getTextNode()->getText().size(), size_t(6));
    QCOMPARE(QString::fromStdString(unit->getTextNode()->getText().createUTF8EncodedString()),
             QString::fromUtf8(chinese.c_str()));
}

void TestDimension::fonts()
{
    using velmor::design3d::resolveDesignFont;
    // Not under the base folder nor on the data path: the free fonts of the defaults file.
    osg::ref_ptr<osgText::Font> simhei = resolveDesignFont("fonts/simhei.ttf");
    QVERIFY(simhei);
    QVERIFY(QString::fromStdString(simhei->getFileName()).contains(QStringLiteral("NotoSansCJK")));
    // The same font object comes back, not just an equal one. The pointer comparisons at the end
    // of this test rest on that.
    QCOMPARE(resolveDesignFont("fonts/simhei.ttf"), simhei); // loaded once
    osg::ref_ptr<osgText::Font> calibri = resolveDesignFont("fonts/calibri.ttf");
    QVERIFY(calibri);
    QVERIFY(QString::fromStdString(calibri->getFileName()).contains(QStringLiteral("LiberationSans")));

    // A font in the base folder's fonts/ comes first.
    const QString home = QString::fromLocal8Bit(qgetenv("VELMOR_HOME"));
    QVERIFY(QDir(home).mkpath(QStringLiteral("fonts")));
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
                        home + QStringLiteral("/fonts/own.ttf")));
    osg::ref_ptr<osgText::Font> own = resolveDesignFont("fonts/own.ttf");
    QVERIFY(own);
    QVERIFY(QString::fromStdString(own->getFileName()).startsWith(home));
    // Nothing anywhere: null, and the text keeps osgText's default font.
    QVERIFY(!resolveDesignFont("fonts/nowhere.ttf"));

    // The unit's and the mark's texts carry the resolved fonts.
    osg::ref_ptr<FreeEditDimension> unit = freeUnit({0, 0, 0}, {10, 0, 0});
    unit->rebuild();
    QCOMPARE(unit->getTextNode()->getFont(), simhei.get());
    osg::ref_ptr<DimensionMark> mark = new DimensionMark(osg::Vec3f(), osg::Vec3f(10, 0, 0), osg::Vec3f(0, 0, 1), 0);
    // Child 3 of a mark is the geode with its label; child 0 holds the lines and children 1 and 2
    // the arrowheads.
    QCOMPARE(static_cast<osgText::Text *>(mark->getChild(3)->asGeode()->getDrawable(0))->getFont(), calibri.get());
}

void TestDimension::mark_data()
{
    QTest::addColumn<osg::Vec3f>("p2");
    QTest::addColumn<float>("arrow");
    QTest::addColumn<QString>("label");
    QTest::addColumn<osg::Vec3f>("labelAt");
    // Short spans get arrows in proportion, 60 * span / 500: 36 for a span of 300. At 600 the
    // length stays at 60. The label shows the span rounded to a whole number and normally sits on
    // the dimension line, 30 out from the points.
    QTest::newRow("600") << osg::Vec3f(600, 0, 0) << 60.0f << "600" << osg::Vec3f(300, 0, 30);
    QTest::newRow("300: short arrows") << osg::Vec3f(300, 0, 0) << 36.0f << "300" << osg::Vec3f(150, 0, 30);
    // This row and the next bracket the step at which the label is lifted. 39.4 is shown as 39 and
    // raised by 10, to 40; 39.5 is shown as 40 and stays at 30.
    QTest::newRow("39.4: raised") << osg::Vec3f(39.4f, 0, 0) << 60 * 39.4f / 500 << "39" << osg::Vec3f(19.7f, 0, 40);
    QTest::newRow("39.5: not raised") << osg::Vec3f(39.5f, 0, 0) << 60 * 39.5f / 500 << "40" << osg::Vec3f(19.75f, 0, 30);
}

void TestDimension::mark()
{
    QFETCH(osg::Vec3f, p2);
    QFETCH(float, arrow);
    QFETCH(QString, label);
    QFETCH(osg::Vec3f, labelAt);

    osg::ref_ptr<DimensionMark> mark = new DimensionMark(osg::Vec3f(), p2, osg::Vec3f(0, 0, 2), 0);
    QCOMPARE(mark->getDir(), osg::Vec3f(0, 0, 1));
    QCOMPARE(mark->getNumChildren(), 4u);

    const osg::Geometry *lines = mark->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    const auto *v = static_cast<const osg::Vec3Array *>(lines->getVertexArray());
    QCOMPARE(v->size(), size_t(6));
    // GL_LINES takes the points in pairs: the extension line at the first point, the one at the
    // second, both 60 long, and then the dimension line joining them halfway up at 30.
    const osg::Vec3f expected[] = {{0, 0, 0}, {0, 0, 60}, p2, p2 + osg::Vec3f(0, 0, 60), {0, 0, 30}, p2 + osg::Vec3f(0, 0, 30)};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(near((*v)[i], expected[i]), text((*v)[i]).constData());
    QCOMPARE(lines->getPrimitiveSet(0)->getMode(), GLenum(GL_LINES));
    QCOMPARE(lines->getPrimitiveSet(0)->getNumIndices(), 6u);

    // Arrowheads: +Z turned onto n at E and onto -n at F; the tips touch the extension lines.
    auto *head1 = dynamic_cast<osg::PositionAttitudeTransform *>(mark->getChild(1));
    auto *head2 = dynamic_cast<osg::PositionAttitudeTransform *>(mark->getChild(2));
    QVERIFY(head1 && head2);
    // Both arrowheads hang the same cone node under their own transforms, so they differ in
    // position and attitude alone.
    QCOMPARE(head1->getChild(0), head2->getChild(0));
    QVERIFY(near(osg::Vec3f(head1->getPosition()), {0, 0, 30}));
    QVERIFY(near(osg::Vec3f(head2->getPosition()), p2 + osg::Vec3f(0, 0, 30)));
    QVERIFY(near(osg::Vec3f(head1->getAttitude() * osg::Vec3d(0, 0, 1)), {-1, 0, 0}));
    QVERIFY(near(osg::Vec3f(head2->getAttitude() * osg::Vec3d(0, 0, 1)), {1, 0, 0}));
    const auto *cone = dynamic_cast<const osg::Cone *>(
        static_cast<const osg::ShapeDrawable *>(head1->getChild(0)->asGeode()->getDrawable(0))->getShape());
    QVERIFY(cone);
    QVERIFY(qAbs(cone->getHeight() - arrow) < 1e-3f);
    QVERIFY(qAbs(cone->getRadius() - arrow / 10) < 1e-3f);
    // OSG places a cone's centre a quarter of its height above the base, which leaves three
    // quarters up to the tip. Shifting the centre down by 0.75 of the height puts the tip at the
    // local origin: for 60 the centre is at -45, the base at -60 and the tip at 0. The transform's
    // position is then the point the arrow touches.
    QVERIFY(near(cone->getCenter(), {0, 0, -0.75f * arrow}));

    const auto *t = dynamic_cast<const osgText::Text *>(mark->getChild(3)->asGeode()->getDrawable(0));
    QVERIFY(t);
    QCOMPARE(QString::fromStdString(t->getText().createUTF8EncodedString()), label);
    QVERIFY2(near(t->getPosition(), labelAt), text(t->getPosition()).constData());
    QCOMPARE(t->getColor(), osg::Vec4f(0, 0, 1, 1));
    QCOMPARE(t->getAlignment(), osgText::TextBase::CENTER_BOTTOM);
    // Bin 100 is drawn after OSG's standard opaque and transparent bins, 0 and 10. With the depth
    // test off as well, the label is not hidden by the panels in front of it.
    QCOMPARE(t->getStateSet()->getBinNumber(), 100);
    QCOMPARE(t->getStateSet()->getMode(GL_DEPTH_TEST) & osg::StateAttribute::ON, 0u);

    // Rebuilding gives the same children.
    mark->rebuild();
    QCOMPARE(mark->getNumChildren(), 4u);

    // A mark of the same span elsewhere draws the same arrowhead node, not a copy of its own.
    const osg::Vec3f elsewhere(0, 500, 0);
    osg::ref_ptr<DimensionMark> twin = new DimensionMark(elsewhere, p2 + elsewhere, osg::Vec3f(0, 0, 1), 0);
    QCOMPARE(twin->getChild(1)->asGroup()->getChild(0), mark->getChild(1)->asGroup()->getChild(0));
}

void TestDimension::markZeroDirection()
{
    // OSG leaves a zero vector as it is when normalising, so each distance measured along the
    // direction shrinks to nothing, the 20 passed here included. The extension lines collapse to
    // points and the label lies on the span itself, at its middle.
    osg::ref_ptr<DimensionMark> mark = new DimensionMark(osg::Vec3f(), osg::Vec3f(100, 0, 0), osg::Vec3f(), 20);
    QCOMPARE(mark->getDir(), osg::Vec3f());
    const auto *v = static_cast<const osg::Vec3Array *>(mark->getChild(0)->asGeode()->getDrawable(0)->asGeometry()->getVertexArray());
    QVERIFY(near((*v)[1], {0, 0, 0}));
    QVERIFY(near((*v)[5], {100, 0, 0}));
    const auto *t = static_cast<const osgText::Text *>(mark->getChild(3)->asGeode()->getDrawable(0));
    QVERIFY(near(t->getPosition(), {50, 0, 0}));

    // Coincident points: no turn rather than a NaN attitude.
    osg::ref_ptr<DimensionMark> point = new DimensionMark(osg::Vec3f(5, 5, 5), osg::Vec3f(5, 5, 5), osg::Vec3f(0, 0, 1), 0);
    auto *head = dynamic_cast<osg::PositionAttitudeTransform *>(point->getChild(1));
    QVERIFY(!head->getAttitude().asVec4().isNaN());
    const auto *label = static_cast<const osgText::Text *>(point->getChild(3)->asGeode()->getDrawable(0));
    QCOMPARE(QString::fromStdString(label->getText().createUTF8EncodedString()), QStringLiteral("0"));
    QVERIFY(near(label->getPosition(), {5, 5, 5 + 30 + 10}));
}

void TestDimension::creatorCases()
{
    Cabinet c;
    DimensionCreator first;
    // The left side touches the bottom, the top and both shelves, and a zero gap is not measured.
    // What remains is the right side, 500 away. The call also installs an observer on the panel,
    // which later clears up when the panel is deleted.
    osg::Group *group = first.createInGroup(c.left.get());
    QVERIFY(group);
    QCOMPARE(group, c.group());
    QVERIFY(DimensionObserver::IsInstall(c.left.get()));
    std::vector<DimensionUnit *> units = c.units();
    QCOMPARE(units.size(), size_t(1));
    QCOMPARE(units[0]->getValue(), 500.0f);
    QCOMPARE(units[0]->getNode1(), c.left.get());
    QCOMPARE(units[0]->getNode2(), c.right.get());
    QVERIFY(dynamic_cast<UnitEditDimension *>(units[0]));
    QVERIFY(first.isSameTwoNode(c.left.get(), c.right.get()));
    QVERIFY(first.isSameTwoNode(c.right.get(), c.left.get()));
    QVERIFY(!first.isSameTwoNode(c.left.get(), c.top.get()));

    // From the second side the gap is a duplicate.
    DimensionCreator second;
    // The same pair of nodes counts as the same dimension in either order, so the unit made from
    // the left side is kept and no second one is added.
    second.createInGroup(c.right.get());
    QCOMPARE(c.units().size(), size_t(1));
    QCOMPARE(c.units()[0], units[0]);

    // The first side again: its unit is withdrawn and made anew.
    osg::observer_ptr<DimensionUnit> old = units[0];
    DimensionCreator again;
    again.createInGroup(c.left.get());
    QVERIFY(!old.valid());
    QCOMPARE(c.units().size(), size_t(1));
    QCOMPARE(c.units()[0]->getValue(), 500.0f);

    // A shelf: 216 to the bottom and to the other shelf; the top lies behind the other shelf.
    DimensionCreator shelf;
    // Downwards the gap is 234 - 18 and upwards 468 - 252, both 216. The two values are equal, but
    // the units stay separate because they lie in different gaps. The filter on the first node
    // leaves out the unit between the sides, which is still in the group.
    shelf.createInGroup(c.shelf1.get());
    std::vector<float> values;
    for (DimensionUnit *u : c.units())
        if (u->getNode1() == c.shelf1.get())
            values.push_back(u->getValue());
    QCOMPARE(values, (std::vector<float>{216, 216}));

    // A null panel, and one without a parent to hold the dimension group, both give null or false
    // and create nothing.
    QCOMPARE(first.createInGroup(nullptr), static_cast<osg::Group *>(nullptr));
    QVERIFY(!first.removeInGroup(nullptr));
    osg::ref_ptr<Panel> orphan = makePanel("10", "10", "10");
    QCOMPARE(first.createInGroup(orphan.get()), static_cast<osg::Group *>(nullptr));
    QVERIFY(!first.removeInGroup(orphan.get()));
    QVERIFY(DimensionCreator::GetDimensionUnitByNode(nullptr, c.left.get()).empty());
}

void TestDimension::creatorDirectionsAndMinimum_data()
{
    QTest::addColumn<float>("gap");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("units");
    QTest::newRow("x gap, all directions") << 500.0f << 0.0f << 0 << false << 1;
    QTest::newRow("x gap, x and z enabled") << 500.0f << 0.0f << 0 << true << 1;
    QTest::newRow("z gap, x and z enabled") << 300.0f << 0.0f << 2 << true << 1;
    QTest::newRow("y gap, x and z enabled") << 500.0f << 0.0f << 1 << true << 0;
    QTest::newRow("y gap, all directions") << 500.0f << 0.0f << 1 << false << 1;
    // The minimum itself is still accepted: a gap of 10 passes a minimum of 10, while 9.99 is
    // dropped.
    QTest::newRow("minimum 10, gap 10") << 10.0f << 10.0f << 0 << false << 1;
    QTest::newRow("minimum 10, gap 9.99") << 9.99f << 10.0f << 0 << false << 0;
}

void TestDimension::creatorDirectionsAndMinimum()
{
    QFETCH(float, gap);
    QFETCH(float, minimum);
    QFETCH(int, axis);
    QFETCH(bool, restricted);
    QFETCH(int, units);

    osg::ref_ptr<Cupboard> cupboard = new Cupboard;
    osg::Vec3f at;
    // Both boxes are 100 wide and placed by a corner, so the second starts at 100 plus the gap. In
    // y the panels reach from their position towards -y: the first fills -100 to 0, and at -600
    // the second ends 500 behind it.
    at[axis] = 100 + gap;
    if (axis == 1)
        at[axis] = -at[axis]; // depth runs towards -y
    osg::ref_ptr<Panel> a = boxPanel(*cupboard, 100, 100, 100, {});
    osg::ref_ptr<Panel> b = boxPanel(*cupboard, 100, 100, 100, at);
    DimensionCreator creator;
    creator.setMinValueDimension(minimum);
    if (restricted)
        creator.setEnableDir({{1, 0, 0}, {0, 0, 1}});
    creator.createInGroup(a.get());
    osg::Group *group = DimensionCreator::getDimensionGroup(*cupboard);
    // The dimension group is made even when no gap qualifies, so the rows expecting 0 units still
    // find an empty group, not a null pointer.
    QVERIFY(group);
    QCOMPARE(int(group->getNumChildren()), units);
    if (units) {
        auto *unit = static_cast<DimensionUnit *>(group->getChild(0));
        QVERIFY(qAbs(unit->getValue() - gap) < 1e-3f);
    }
}

void TestDimension::creatorTouchingAndDiagonal()
{
    osg::ref_ptr<Cupboard> cupboard = new Cupboard;
    osg::ref_ptr<Panel> a = boxPanel(*cupboard, 100, 100, 100, {});
    boxPanel(*cupboard, 100, 100, 100, {100, 0, 0});   // touching
    boxPanel(*cupboard, 100, 100, 100, {300, 0, 300}); // diagonal
    osg::ref_ptr<osg::Group> notUnit = new osg::Group; // not a unit: never measured
    notUnit->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(0, 0, 500, 100, 100, 600)));
    cupboard->addChild(notUnit.get());
    DimensionCreator creator;
    creator.createInGroup(a.get());
    QCOMPARE(DimensionCreator::getDimensionGroup(*cupboard)->getNumChildren(), 0u);
}

void TestDimension::creatorGroupAndCandidates()
{
    osg::ref_ptr<osg::Group> g = new osg::Group;
    QVERIFY(!DimensionCreator::getDimensionGroup(*g));
    // Looking up does not create the group, and creating is done once: the second call finds the
    // first group by its name. A node with that name that is not a group, like the leaf below,
    // does not count.
    osg::Group *made = DimensionCreator::getOrCreateDimensionGroup(*g);
    QCOMPARE(DimensionCreator::getOrCreateDimensionGroup(*g), made);
    QCOMPARE(g->getNumChildren(), 1u);
    QCOMPARE(QString::fromStdString(made->getName()), QStringLiteral("DimensionGroup"));
    QCOMPARE(QString(DimensionCreator::g_dimensionGroupName), QStringLiteral("DimensionGroup"));
    osg::ref_ptr<osg::Group> leafNamed = new osg::Group;
    osg::ref_ptr<osg::Node> leaf = new osg::Node;
    leaf->setName("DimensionGroup");
    leafNamed->addChild(leaf.get());
    QVERIFY(!DimensionCreator::getDimensionGroup(*leafNamed));

    DimensionCreator creator;
    const osg::BoundingBox gap(100, 10, 20, 150, 40, 50);
    QVERIFY(sameBox(creator.createCheckBox(gap, {1, 0, 0}), osg::BoundingBox(100, 0, 10, 150, 50, 60)));
    QVERIFY(sameBox(creator.createCheckBox(gap, {-1, 0, 0}), osg::BoundingBox(100, 0, 10, 150, 50, 60)));
    // The first candidate is the centred rod and the others step away from it in turn, 5 to each
    // side and then 10, along z, the move direction of an x line. The length along the line stays
    // the same.
    const std::vector<osg::BoundingBox> candidates = creator.createCheckBoxs(gap, {1, 0, 0});
    QCOMPARE(candidates.size(), size_t(5));
    const float shifts[] = {0, 5, -5, 10, -10};
    for (int i = 0; i < 5; ++i)
        QVERIFY(sameBox(candidates[i], osg::BoundingBox(100, 0, 10 + shifts[i], 150, 50, 60 + shifts[i])));
    // Type 1 starts its candidates 12.5 lower, at z -2.5 instead of 10, and the fifth one is back
    // at the centred place. It also makes plain units that cannot be edited, and these can be
    // dragged.
    creator.setDimensionType(1);
    const std::vector<osg::BoundingBox> other = creator.createCheckBoxs(gap, {1, 0, 0});
    QVERIFY(sameBox(other[0], osg::BoundingBox(100, 0, -2.5f, 150, 50, 47.5f)));
    QVERIFY(sameBox(other[4], osg::BoundingBox(100, 0, 10, 150, 50, 60)));
    QVERIFY(!dynamic_cast<EditDimension *>(creator.createDimensionUnit().get()));
    QVERIFY(creator.createDimensionUnit()->getIsDrag());

    // Text shifts run across the line, by a sixth of the check box's side.
    const std::vector<osg::Vec3f> texts = creator.createShowOffsets(osg::BoundingBox(100, 0, 10, 150, 50, 70), {1, 0, 0});
    QCOMPARE(texts.size(), size_t(5));
    QVERIFY(near(texts[1], {0, 0, 10}));
    QVERIFY(near(texts[4], {0, 0, -20}));

    // Without a list each direction is allowed. With one, an entry admits its opposite too: {1, 0,
    // 0} also lets -x through.
    QVERIFY(creator.isEnableDiretion({0, 1, 0}));
    creator.setEnableDir({{1, 0, 0}});
    QVERIFY(creator.isEnableDiretion({-1, 0, 0}));
    QVERIFY(!creator.isEnableDiretion({0, 0, 1}));
}

void TestDimension::fixedUnitSurvivesDeletion()
{
    Cabinet c;
    DimensionCreator creator;
    creator.createInGroup(c.left.get());
    QCOMPARE(c.units().size(), size_t(1));
    // A fixed unit stays when its panel's units are removed. removeInGroup() still returns true
    // and takes the observer off the panel, so the panel can be measured again afterwards.
    c.units()[0]->setIsFixed(true);
    QVERIFY(creator.removeInGroup(c.left.get()));
    QVERIFY(!DimensionObserver::IsInstall(c.left.get()));
    QCOMPARE(c.units().size(), size_t(1));

    DimensionCreator().createInGroup(c.left.get()); // the fixed unit is a duplicate
    QCOMPARE(c.units().size(), size_t(1));
    // The panel dies when its last reference goes, so both the cupboard's and the fixture's have
    // to be dropped before the observer can run. The fixed unit outlives it and its weak first
    // node reads null.
    c.cupboard->removeChild(c.left.get());
    c.left = nullptr; // deleted: its observer runs and frees itself
    QCOMPARE(c.units().size(), size_t(1));
    QVERIFY(!c.units()[0]->getNode1());
}

void TestDimension::equalSpacingsShareOneUnit()
{
    // A partition splits the cabinet; a shelf on each side at the same height.
    osg::ref_ptr<Cupboard> cupboard = new Cupboard;
    // Both shelves stand at z 300 above a bottom that ends at 18, so each has a clear height of
    // 282. The partition fills x 491 to 509 and touches both, so there is no x gap. The second
    // shelf's 282 repeats a spacing already shown and is left out; the unit that remains belongs
    // to the shelf measured first.
    osg::ref_ptr<Panel> bottom = boxPanel(*cupboard, 1000, 560, 18, {0, 0, 0});
    boxPanel(*cupboard, 18, 560, 700, {491, 0, 18});
    osg::ref_ptr<Panel> leftShelf = boxPanel(*cupboard, 491, 560, 18, {0, 0, 300});
    osg::ref_ptr<Panel> rightShelf = boxPanel(*cupboard, 491, 560, 18, {509, 0, 300});
    DimensionCreator creator;
    creator.createInGroup(leftShelf.get());
    creator.createInGroup(rightShelf.get());
    osg::Group *group = DimensionCreator::getDimensionGroup(*cupboard);
    QCOMPARE(group->getNumChildren(), 1u); // the shelves face each other only through the partition
    auto *unit = static_cast<DimensionUnit *>(group->getChild(0));
    QCOMPARE(unit->getValue(), 282.0f);
    QCOMPARE(unit->getNode1(), leftShelf.get());
}

void TestDimension::overlappingTextsEndApart()
{
    // Two narrow pairs of posts one behind the other: their X gaps share the middle and
    // their texts would lie on one another; the second text moves across its line.
    osg::ref_ptr<Cupboard> cupboard = new Cupboard;
    // The gaps run from x 18 to 518 and from 118 to 418, so both are centred on 268. The pairs are
    // just 10 apart in y, -40 against -50, which brings two texts of height 80 on top of each
    // other. The posts of different pairs share no x range, so no y gap is measured between them.
    osg::ref_ptr<Panel> a = boxPanel(*cupboard, 18, 40, 720, {0, 0, 0});
    boxPanel(*cupboard, 18, 40, 720, {518, 0, 0});
    osg::ref_ptr<Panel> c = boxPanel(*cupboard, 18, 40, 720, {100, -50, 0});
    boxPanel(*cupboard, 18, 40, 720, {418, -50, 0});
    DimensionCreator creator;
    creator.createInGroup(a.get());
    creator.createInGroup(c.get());
    osg::Group *group = DimensionCreator::getDimensionGroup(*cupboard);
    QCOMPARE(group->getNumChildren(), 2u);
    auto *u1 = static_cast<DimensionUnit *>(group->getChild(0));
    auto *u2 = static_cast<DimensionUnit *>(group->getChild(1));
    QCOMPARE(u1->getValue(), 500.0f);
    QCOMPARE(u2->getValue(), 300.0f);
    QCOMPARE(u1->getShowboxOffset(), osg::Vec3f());
    const osg::BoundingBox t1 = u1->getTextNode()->getBoundingBox();
    const osg::BoundingBox t2 = u2->getTextNode()->getBoundingBox();
    QVERIFY(t1.valid() && t2.valid());
    // Where the second text stood first, the two would meet.
    osg::BoundingBox unshifted = t2;
    unshifted._min.z() = unshifted._max.z() = t1._min.z();
    QVERIFY(t1.intersects(unshifted));
    QVERIFY2(!t1.intersects(t2), text(u2->getShowboxOffset()).constData());
    // The check box is 50 wide across the line, so the first step of a sixth is about 8.33 in z,
    // and that one step is enough.
    QVERIFY(qAbs(u2->getShowboxOffset().z() - 50.0f / 6) < 1e-3f);
}

void TestDimension::deletingPanelRemovesItsUnits()
{
    Cabinet c;
    DimensionCreator creator;
    creator.createInGroup(c.shelf1.get());
    creator.createInGroup(c.left.get());
    // Two units come from the shelf, down to the bottom and up to the second shelf, and one from
    // the left side across to the right. Deleting the shelf takes its own two along and leaves the
    // third.
    QCOMPARE(c.units().size(), size_t(3));
    c.cupboard->removeChild(c.shelf1.get());
    c.shelf1 = nullptr;
    QCOMPARE(c.units().size(), size_t(1));
    QCOMPARE(c.units()[0]->getNode1(), c.left.get());
    // Rebuilding the whole cabinet still works with the survivors.
    QVERIFY(creator.removeInGroup(c.left.get()));
    QCOMPARE(c.units().size(), size_t(0));
}

void TestDimension::observerLifetime()
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Group> node = new osg::Group;
    auto *observer = DimensionObserver::Create(group.get());
    // A node takes one observer. After a successful install the node side owns it, so the test
    // must not delete it. A refused observer stays with the caller, which is why the second one is
    // deleted by hand.
    QVERIFY(DimensionObserver::tryInstall(node.get(), observer));
    QCOMPARE(DimensionObserver::GetFromNode(node.get()), observer);
    auto *second = new DimensionObserver(group.get());
    QVERIFY(!DimensionObserver::tryInstall(node.get(), second));
    delete second;
    DimensionObserver::Uninstall(node.get());
    QVERIFY(!DimensionObserver::IsInstall(node.get()));
    DimensionObserver::Uninstall(node.get()); // nothing left: nothing happens
    QVERIFY(!DimensionObserver::GetFromNode(nullptr));
    // Freed with its node (the sanitizer run checks no leak or double free).
    QVERIFY(DimensionObserver::tryInstall(node.get(), DimensionObserver::Create(nullptr)));
    node = nullptr;
}

void TestDimension::editMovesNode()
{
    Cabinet c;
    DimensionCreator creator;
    creator.createInGroup(c.left.get());
    auto *unit = dynamic_cast<UnitEditDimension *>(c.units()[0]);
    QVERIFY(unit);
    QVERIFY(unit->good());
    // The first node moves along the unit's direction by the old value minus the new one: 500 -
    // 450 = 50 in +x, which closes the gap. The right side stays where it is.
    unit->setValue(450);
    QVERIFY(qAbs(c.left->get_pos_xVal(0) - 50) < 1e-3f); // towards the right side
    // The list is read again because measuring anew may have replaced the unit the value was set
    // on.
    const std::vector<DimensionUnit *> units = c.units();
    QCOMPARE(units.size(), size_t(1));
    QCOMPARE(units[0]->getValue(), 450.0f);
    QCOMPARE(units[0]->getNode1(), c.left.get());
    QCOMPARE(QString::fromStdString(units[0]->getDisplayStr()), QStringLiteral("450"));
}

void TestDimension::editWithOffsetCall()
{
    Cabinet c;
    DimensionCreator().createInGroup(c.left.get());
    auto *unit = dynamic_cast<UnitEditDimension *>(c.units()[0]);
    osg::Node *called = nullptr;
    osg::Vec3f move;
    // With a callback set, setValue() reports the node and the wanted move and does not move the
    // node itself. The callback here just records them, so the left side stays at x 0 and the
    // value returns to 500 instead of keeping the typed 450.
    unit->setOffsetCall([&](osg::Node *n, osg::Vec3f v) {
        called = n;
        move = v;
    });
    unit->setValue(450);
    QCOMPARE(called, static_cast<osg::Node *>(c.left.get()));
    QCOMPARE(move, osg::Vec3f(50, 0, 0));
    QCOMPARE(c.left->get_pos_xVal(-1), 0.0f);
    QCOMPARE(c.units().size(), size_t(1));
    QCOMPARE(c.units()[0]->getValue(), 500.0f); // measured anew: nothing moved

    // Not good any more: nothing happens.
    osg::ref_ptr<UnitEditDimension> loose = new UnitEditDimension;
    loose->setValue(3);
    QCOMPARE(loose->getValue(), 0.0f);
}

void TestDimension::editMovesOtherTransforms()
{
    // A non-unit node is moved but never measured again (the creator measures units only).
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    // Covers the two transform types that are not units: the matrix transform is moved through its
    // translation, the other one through its position. The first box ends at z 10 and the second
    // starts at 110, a gap of 100; asking for 80 lifts the first by 20.
    osg::ref_ptr<osg::MatrixTransform> a = new osg::MatrixTransform;
    a->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(0, 0, 0, 10, 10, 10)));
    osg::ref_ptr<osg::PositionAttitudeTransform> b = new osg::PositionAttitudeTransform;
    b->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(0, 0, 0, 10, 10, 10)));
    b->setPosition(osg::Vec3d(0, 0, 110));
    parent->addChild(a.get());
    parent->addChild(b.get());
    osg::ref_ptr<UnitEditDimension> unit = new UnitEditDimension;
    unit->setTwoNode(a.get(), b.get());
    unit->setCheckBox(osg::BoundingBox(-20, -20, 10, 30, 30, 110));
    unit->rebuild();
    QCOMPARE(unit->getValue(), 100.0f);
    unit->setValue(80);
    QVERIFY(near(osg::Vec3f(a->getMatrix().getTrans()), {0, 0, 20}));

    // Measured the other way round, the upper box is now the node that moves and the direction is
    // -z. The gap is 110 - 30 = 80. Asking for more gives 80 - 90 = -10 along -z, so the box goes
    // up from 110 to 120 and away from the other.
    osg::ref_ptr<UnitEditDimension> back = new UnitEditDimension;
    back->setTwoNode(b.get(), a.get());
    back->setCheckBox(osg::BoundingBox(-20, -20, 30, 30, 30, 110));
    back->rebuild();
    QCOMPARE(back->getValue(), 80.0f);
    back->setValue(90);
    QVERIFY(near(osg::Vec3f(b->getPosition()), {0, 0, 120}));
}

void TestDimension::setTwoPoint_data()
{
    QTest::addColumn<osg::Vec3f>("p2");
    QTest::addColumn<osg::Vec3f>("dir");
    QTest::addColumn<int>("mode");
    QTest::addColumn<osg::BoundingBox>("check");
    // The direction runs from the first point to the second at length 1, and the zero vector
    // remains for equal points. The check box is the box around both points with its corners in
    // order, so "down z" spans -50 to 0. The mode is 0, 1 or 2 for the axis; a slanted line
    // matches none and leaves it at its starting 0.
    QTest::newRow("same point") << osg::Vec3f() << osg::Vec3f() << 0 << osg::BoundingBox(0, 0, 0, 0, 0, 0);
    QTest::newRow("along y") << osg::Vec3f(0, 300, 0) << osg::Vec3f(0, 1, 0) << 1 << osg::BoundingBox(0, 0, 0, 0, 300, 0);
    QTest::newRow("down z") << osg::Vec3f(0, 0, -50) << osg::Vec3f(0, 0, -1) << 2 << osg::BoundingBox(0, 0, -50, 0, 0, 0);
    QTest::newRow("slanted: mode kept") << osg::Vec3f(30, 40, 0) << osg::Vec3f(0.6f, 0.8f, 0) << 0
                                        << osg::BoundingBox(0, 0, 0, 30, 40, 0);
}

void TestDimension::setTwoPoint()
{
    QFETCH(osg::Vec3f, p2);
    QFETCH(osg::Vec3f, dir);
    QFETCH(int, mode);
    QFETCH(osg::BoundingBox, check);
    osg::ref_ptr<FreeEditDimension> unit = new FreeEditDimension;
    unit->setTwoPoint(osg::Vec3f(), p2);
    QCOMPARE(unit->getP1(), osg::Vec3f());
    QCOMPARE(unit->getP2(), p2);
    QVERIFY(near(unit->getDir(), dir, 1e-6f));
    QCOMPARE(int(unit->getDirMode()), mode);
    QVERIFY(sameBox(unit->getCheckBox(), check));
}

void TestDimension::freeDisplayText()
{
    osg::ref_ptr<FreeEditDimension> unit = freeUnit({0, 0, 0}, {123.456f, 0, 0});
    unit->setValue(123.456);
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QStringLiteral("123.46"));
    unit->rebuild();
    QCOMPARE(QString::fromStdString(unit->getTextNode()->getText().createUTF8EncodedString()), QStringLiteral("123.46"));
    // A text of its own takes precedence over the number: after setValue(5) the rebuild still
    // shows "W". The value does not move the end points either, so the line keeps its drawn length
    // of 123.456.
    unit->setDisplayStr("W");
    unit->setValue(5);
    unit->rebuild();
    QCOMPARE(QString::fromStdString(unit->getTextNode()->getText().createUTF8EncodedString()), QStringLiteral("W"));
    const auto *v = static_cast<const osg::Vec3Array *>(lineOf(*unit)->getVertexArray());
    QVERIFY(near((*v)[0], {0, 0, 0}));
    QVERIFY(near((*v)[3], {123.456f, 0, 0}));

    // Its own select-all flag leaves the display alone.
    unit->setDisplayMode(Edited);
    unit->setIsSelectAll(true);
    QVERIFY(unit->getIsSelectAll());
    // Yellow is the typing colour. A unit between nodes would turn its text white once everything
    // is selected, as the table of displayModes() shows.
    QCOMPARE(unit->getTextNode()->getColor(), osg::Vec4f(1, 1, 0, 1));
}

void TestDimension::displayModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<unsigned>("drawMode");
    QTest::addColumn<osg::Vec4f>("boxColour");
    QTest::addColumn<osg::Vec4f>("textColour");
    QTest::addColumn<osg::Vec4f>("outline");
    using TB = osgText::TextBase;
    // A colour that none of the modes uses. The test gives it to the text beforehand, so the
    // "hovered" row can tell that this mode leaves the text colour alone.
    const osg::Vec4f untouched(0.25f, 0.5f, 0.75f, 1);
    QTest::newRow("hovered") << 0 << false << unsigned(TB::TEXT | TB::FILLEDBOUNDINGBOX) << osg::Vec4f(0.9f, 0.9f, 0.9f, 0.5f)
                             << untouched << osg::Vec4f(1, 0, 0, 1);
    QTest::newRow("after hover") << 1 << false << unsigned(TB::TEXT | TB::FILLEDBOUNDINGBOX) << osg::Vec4f(1, 1, 1, 0.1f)
                                 << osg::Vec4f(1, 1, 1, 1) << osg::Vec4f(0, 0, 0, 1);
    QTest::newRow("normal") << 2 << false << unsigned(TB::TEXT | TB::FILLEDBOUNDINGBOX) << osg::Vec4f(1, 1, 1, 0.1f)
                            << osg::Vec4f(1, 1, 1, 1) << osg::Vec4f(0, 0, 0, 1);
    // Selecting everything fills the box in blue behind white text; while typing there is just the
    // frame, without a fill, and yellow text.
    QTest::newRow("edited, all selected") << 3 << true << unsigned(TB::TEXT | TB::BOUNDINGBOX | TB::FILLEDBOUNDINGBOX)
                                          << osg::Vec4f(0, 0.5f, 1, 0.9f) << osg::Vec4f(1, 1, 1, 1) << osg::Vec4f(0, 0, 0, 0.7f);
    QTest::newRow("edited, typing") << 3 << false << unsigned(TB::TEXT | TB::BOUNDINGBOX) << osg::Vec4f(0.9f, 0.9f, 0.9f, 0.5f)
                                    << osg::Vec4f(1, 1, 0, 1) << osg::Vec4f(0, 0, 0, 0.7f);
}

void TestDimension::displayModes()
{
    QFETCH(int, mode);
    QFETCH(bool, selectAll);
    QFETCH(unsigned, drawMode);
    QFETCH(osg::Vec4f, boxColour);
    QFETCH(osg::Vec4f, textColour);
    QFETCH(osg::Vec4f, outline);

    Cabinet c;
    DimensionCreator().createInGroup(c.left.get());
    auto *unit = dynamic_cast<UnitEditDimension *>(c.units()[0]);
    auto *t = dynamic_cast<osgText::Text *>(unit->getTextNode());
    QVERIFY(t);
    QCOMPARE(t->getDataVariance(), osg::Object::DYNAMIC);
    t->setColor(osg::Vec4f(0.25f, 0.5f, 0.75f, 1));
    // The mode is set before the flag, so setIsSelectAll() has to restyle a text that is already
    // in edit mode. In the other rows the flag is false and must not disturb the style.
    unit->setDisplayMode(DisplayMode(mode));
    unit->setIsSelectAll(selectAll);
    QCOMPARE(int(unit->getDisplayMode()), mode);
    QCOMPARE(t->getDrawMode(), drawMode);
    QCOMPARE(t->getBoundingBoxColor(), boxColour);
    QCOMPARE(t->getColor(), textColour);
    QCOMPARE(t->getBackdropColor(), outline);

    // Beyond the known modes only the number is kept.
    unit->setDisplayMode(DisplayMode(7));
    QCOMPARE(int(unit->getDisplayMode()), 7);
    QCOMPARE(t->getDrawMode(), drawMode);
}

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT lives
// in a .cpp file, so its generated moc code has to be included below.
QTEST_GUILESS_MAIN(TestDimension)
#include "tst_dimension.moc"
