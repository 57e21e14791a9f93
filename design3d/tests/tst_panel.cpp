/*
 * Runs a Panel through its life with Qt Test: parameters are written as text, rebuild() turns them
 * into outlines, faces and placement, and the tests then read back sizes, bounds, child nodes and
 * render state. Bounds are taken either in the frame of a temporary parent group, where the
 * panel's own transform counts, or through the panel's own measuring call. Two visitors are driven
 * over panels as well, one that counts them and one that draws edge overlays. Nearly every test
 * builds its own panels, so state does not pass from one test to the next through them.
 */
#include "PanelFixtures.h"
#include "UnitTestKinds.h"

#include "model/ModelUnits.h"
#include "model/ProduceNode.h"
#include "model/VProduce.h"
#include "panel/PanelBoundingBoxVisitor.h"
#include "panel/PanelKind.h"
#include "view/WireFrameCreater.h"

#include <osg/BlendColor>
#include <osg/ComputeBoundsVisitor>
#include <osg/Depth>

#include <QTest>

// QFETCH and addColumn store values in a QVariant, so the vector type of the "p" column has to be
// registered with the meta-type system first.
Q_DECLARE_METATYPE(osg::Vec3f)

namespace {

// Gives the bounds with the panel's position and attitude applied, by hanging it under a temporary
// group and collecting bounds from there. The caller must hold its own reference to the panel:
// removeChild() drops the group's reference, and without another one the panel would be deleted
// here.
osg::BoundingBox boxInParent(Panel &panel)
{
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    parent->addChild(&panel);
    osg::ComputeBoundsVisitor cbv;
    parent->accept(cbv);
    parent->removeChild(&panel);
    return cbv.getBoundingBox();
}

// Compares by distance, not per component, and the limit itself does not count as near. The
// default of 1e-3 leaves room for float rounding in turned and shifted coordinates.
bool near(const osg::Vec3 &a, const osg::Vec3 &b, float eps = 1e-3f)
{
    return (a - b).length() < eps;
}

// Returns the first direct child that has this name and is a geometry, or nullptr. A group or
// geode with the same name is passed over, and deeper levels are not searched.
osg::Geometry *childGeometry(osg::Group &g, const std::string &name)
{
    for (unsigned i = 0; i < g.getNumChildren(); ++i) {
        if (g.getChild(i)->getName() == name && g.getChild(i)->asGeometry())
            return g.getChild(i)->asGeometry();
    }
    return nullptr;
}

// Vertical edges of an overlay: the pairs of its third primitive set.
std::vector<osg::Vec3> cornerEdges(const osg::Geometry &overlay)
{
    // The casts are unchecked: the overlay must have a Vec3Array and at least three primitive
    // sets, the third a DrawElementsUInt. The first two sets are the outline loops.
    std::vector<osg::Vec3> corners;
    const auto *v = static_cast<const osg::Vec3Array *>(overlay.getVertexArray());
    const auto *lines = static_cast<const osg::DrawElementsUInt *>(overlay.getPrimitiveSet(2));
    // Steps over index pairs and keeps the first vertex of each, the end at z 0 that
    // wireFrameRoundedSide() compares with. Writing i + 1 < size() keeps an empty or odd list from
    // being read past its end.
    for (size_t i = 0; i + 1 < lines->size(); i += 2)
        corners.push_back((*v)[(*lines)[i]]);
    return corners;
}

// Counts visits at two levels. The base class forwards a panel to the BaseUnit overload, so one
// panel raises both counters, and it also carries the walk on to child units.
class PanelCounter : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    // The base call is what reaches apply(BaseUnit &) and the children. Without it, units would
    // stay 0 and a nested panel would not be seen.
    void apply(Panel &panel) override
    {
        ++panels;
        UnitVisitor::apply(panel);
    }
    void apply(BaseUnit &unit) override
    {
        ++units;
        UnitVisitor::apply(unit);
    }
    int panels = 0;
    int units = 0;
};

} // namespace

// Each private slot is a test function, and a slot with the _data suffix fills the table for the
// test of the same name, which then runs once per row. The class declares Q_OBJECT in a source
// file, hence the .moc include at the end.
class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void properties();
    void validity();
    void panelKinds_data();
    void panelKinds();
    void checkPosIn_data();
    void checkPosIn();
    void copies();
    void visitors();
    void slotNode_data();
    void slotNode();
    void measureSkipsHardwareAndMachining();
    void directionStyle();
    void placementKeepsBasePoint();
    void selection();
    void wireFrameRectangle();
    void wireFrameRoundedSide();
    void clearWireFrameNode();
};

void TestPanel::properties()
{
    osg::ref_ptr<Panel> panel = new Panel;
    QCOMPARE(panel->getDirection(), std::string("+Z"));
    // Getters return the fallback they are given as long as the panel has no parameter data, and
    // reading does not create that data. The first setter does, as the check after
    // set_isTilingVal() shows.
    QCOMPARE(panel->get_isTilingVal(5), 5.0f);
    QCOMPARE(panel->get_veneer("none"), std::string("none"));
    QVERIFY(!panel->getParamData());

    panel->set_isTilingVal(true);
    QVERIFY(panel->getParamData());
    QCOMPARE(panel->get_isTiling(""), std::string("1"));
    panel->set_isCreateSlotVal(false);
    QCOMPARE(panel->get_isCreateSlot(""), std::string("0"));
    // Values are kept as text, and the form depends on the setter: 18 becomes "18.000000" here,
    // while set_beSetIronwareVal(12) gives a plain "12". Code comparing the stored text has to
    // know which form it gets.
    panel->set_slotDepthVal(18);
    QCOMPARE(panel->get_slotDepth(""), std::string("18.000000"));
    QCOMPARE(panel->get_slotDepthVal(0), 18.0f);
    panel->set_beSetIronwareVal(12);
    QCOMPARE(panel->get_beSetIronware(""), std::string("12"));
    panel->set_PanelType("zuoceban");
    QCOMPARE(panel->getParamData()->getProperty("PanelType"), std::string("zuoceban"));

    // Unreadable text gives 0 and so gets the same name as an explicit "0". The fallback passed to
    // the getter is 0 too.
    const struct { const char *text; float value; const char *chs; } grains[] = {
        {"1", 1, "竖纹"}, {"0", 0, "横纹"}, {"2", 2, "无纹理"}, {"not a number", 0, "横纹"}};
    for (const auto &g : grains) {
        panel->set_textureDir(g.text);
        QCOMPARE(panel->get_textureDirVal(0), g.value);
        QCOMPARE(panel->getTextureDirChsName(), std::string(g.chs));
    }
    panel->set_textureDirVal(3);
    QCOMPARE(panel->get_textureDir(""), std::string("3"));

    // updateVeneer() writes through to the veneer parameter, so the ordinary getter sees the new
    // value.
    panel->updateVeneer("oak.png");
    QCOMPARE(panel->get_veneer(""), std::string("oak.png"));
    panel->updateName("左侧板");
    QCOMPARE(panel->getName(), std::string("左侧板"));
    panel->setPid("P-7");
    panel->setBaseMaterial("颗粒板");
    QCOMPARE(panel->getPid(), std::string("P-7"));
    QCOMPARE(panel->getBaseMaterial(), std::string("颗粒板"));
    QCOMPARE(panel->get_baseMaterial("-"), std::string("-")); // a member, not the property
    QCOMPARE(panel->className(), "Panel");
    QCOMPARE(panel->libraryName(), "vk");
    // getDirection() answers "+Z" for a panel without a direction parameter, but such a panel does
    // not count as direction style.
    QVERIFY(!panel->isDirectionStyle());
}

void TestPanel::validity()
{
    osg::ref_ptr<NotifyCapture> capture = new NotifyCapture;
    // The ref_ptr keeps the old handler alive, since setNotifyHandler() gives up OSG's own
    // reference to it.
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    osg::setNotifyHandler(capture.get());
    osg::setNotifyLevel(osg::NOTICE);

    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    // Before the first rebuild() there are no outlines, which produces the first of the two
    // expected messages.
    QVERIFY(!panel->isVaild());
    QVERIFY(panel->rebuild());
    QVERIFY(panel->isVaild());
    // The outlines pair up vertex by vertex. Dropping one from the top leaves 4 against 5, which
    // makes the panel invalid again and produces the second message.
    panel->getTopVectices()->pop_back();
    QVERIFY(!panel->isVaild());
    // The handler goes back before the comparison because a failing QCOMPARE returns from the
    // function at once. The successful isVaild() and rebuild() calls add no line, so exactly two
    // are expected.
    osg::setNotifyHandler(previous.get());
    QCOMPARE(capture->lines, QStringList({QString::fromUtf8("正面或反面轮廓数据空白"),
                                          QString::fromUtf8("正面或反面轮廓数据长度不一致")}));
}

void TestPanel::panelKinds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("chs");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<bool>("ironwareUp");
    // Values 0, 14 and -1 have no name and share one result: direction Z with hardware on the
    // upper side. For the named kinds the hardware side does not follow from the direction: 1 and
    // 2 both use X but differ in it.
    const struct { int v; const char *chs, *dir; bool up; } rows[] = {
        {0, "", "Z", true},        {1, "左侧板", "X", false}, {2, "右侧板", "X", true},
        {3, "顶板", "Z", false},   {4, "底板", "Z", true},    {5, "层板", "Z", false},
        {6, "挡板", "Y", true},    {7, "辅组板", "Z", true},  {8, "立板", "X", true},
        {9, "背板", "Y", true},    {10, "门板", "Y", true},   {11, "踢脚板", "Y", false},
        {12, "拉条", "X", true},   {13, "其他板", "Z", true}, {14, "", "Z", true},
        {-1, "", "Z", true}};
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QString::number(r.v))) << r.v << QString::fromUtf8(r.chs)
                                                        << r.dir << r.up;
}

void TestPanel::panelKinds()
{
    QFETCH(int, value);
    QFETCH(QString, chs);
    QFETCH(QString, direction);
    QFETCH(bool, ironwareUp);
    // The unchecked conversion lets a number such as -1 reach the lookup functions, so their
    // handling of unnamed values is covered too.
    const PanelType type = PanelType::_from_integral_unchecked(value);
    QCOMPARE(QString::fromStdString(toChs(type)), chs);
    QCOMPARE(QString::fromStdString(GetDirectionStr(type)), direction);
    QCOMPARE(GetIsIronwareUp(type), ironwareUp);
}

// The panel covers x from 0 to 600 and y from -400 to 0. Points up to 0.0005 outside are accepted
// and points 0.002 outside are refused, so the tolerance lies between those two. The z values 7
// and -3 show that height plays no part.
void TestPanel::checkPosIn_data()
{
    QTest::addColumn<osg::Vec3f>("p");
    QTest::addColumn<bool>("in");
    QTest::newRow("just outside the corner, z ignored") << osg::Vec3f(-0.0005f, 0.0005f, 7) << true;
    QTest::newRow("past the width") << osg::Vec3f(600.002f, -10, 0) << false;
    QTest::newRow("on the far edge") << osg::Vec3f(600.0005f, -400.0005f, -3) << true;
    QTest::newRow("below the depth") << osg::Vec3f(300, -400.002f, 0) << false;
    QTest::newRow("above the x axis") << osg::Vec3f(300, 0.002f, 0) << false;
}

void TestPanel::checkPosIn()
{
    QFETCH(osg::Vec3f, p);
    QFETCH(bool, in);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->checkPosIn(p), in);
}

// Contrasts a deep clone, which gets its own outlines but loses much of what rebuild() derived,
// with the default copy constructor, which shares the outline arrays and keeps the derived values.
void TestPanel::copies()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", "X");
    panel->setPid("P-1");
    panel->setBaseMaterial("MDF");
    QVERIFY(panel->rebuild());

    osg::ref_ptr<Panel> deep = static_cast<Panel *>(panel->clone(osg::CopyOp::DEEP_COPY_ALL));
    // The arrays must be different objects with equal contents. With shared ones, editing the
    // outline of the clone would change the original as well.
    QVERIFY(deep->getBottomVectices() && deep->getBottomVectices() != panel->getBottomVectices());
    QCOMPARE(deep->getBottomVectices()->asVector(), panel->getBottomVectices()->asVector());
    QCOMPARE(deep->getTopVectices()->asVector(), panel->getTopVectices()->asVector());
    QVERIFY(!deep->getOutlineShape());
    QVERIFY(deep->getInnerHold().empty());
    QCOMPARE(deep->getXoyW(), 0.0f);
    // The clone still points at the original's front face geometry although its own face geode is
    // null. Size, holes, outline shape and base point offset are reset, while the direction
    // rotation and base material are kept.
    QCOMPARE(deep->getFace0(), panel->getFace0());
    QVERIFY(!deep->getFaceGeode());
    QVERIFY(deep->getPid().empty());
    QCOMPARE(deep->getBaseMaterial(), std::string("MDF"));
    QVERIFY(deep->getDirectionRotation() == panel->getDirectionRotation());
    QCOMPARE(deep->getBasePointOffset(), osg::Vec3f());

    // Here the copy holds the same outline arrays as its source, so a change made through one
    // panel shows in the other. The width is 18 because direction X puts the 18 side in the
    // outline plane.
    osg::ref_ptr<Panel> plain = new Panel(*panel);
    QCOMPARE(plain->getBottomVectices(), panel->getBottomVectices());
    QCOMPARE(plain->getOutlineShape(), panel->getOutlineShape());
    QCOMPARE(plain->getPid(), std::string("P-1"));
    QCOMPARE(plain->getXoyW(), 18.0f);
    QCOMPARE(plain->getBasePointOffset(), panel->getBasePointOffset());

    // cloneType() gives a new object of the same dynamic type without the source's contents.
    // isSameKindAs() refuses a VProduce although that is a unit too.
    osg::ref_ptr<osg::Object> fresh = panel->cloneType();
    QVERIFY(dynamic_cast<Panel *>(fresh.get()));
    QVERIFY(panel->isSameKindAs(fresh.get()));
    osg::ref_ptr<VProduce> other = new VProduce;
    QVERIFY(!panel->isSameKindAs(other.get()));
}

void TestPanel::visitors()
{
    osg::ref_ptr<Panel> outer = makePanel("600", "400", "18");
    osg::ref_ptr<Panel> inner = makePanel("100", "100", "18");
    outer->addChild(inner.get());
    PanelCounter counter;
    // The inner panel is reached by traversal from the outer one, so a single accept() gives 2.
    outer->accept(counter);
    QCOMPARE(counter.panels, 2);
    QCOMPARE(counter.units, 2); // each panel goes on to the plain-unit handling

    // Mask 0x1 against node mask 0x2 has no common bit, so OSG refuses the outer panel and its
    // children are not entered. The panel counter is cleared by hand because counts add up over
    // calls.
    counter.setTraversalMask(0x1);
    outer->setNodeMask(0x2);
    counter.panels = 0;
    outer->accept(counter);
    QCOMPARE(counter.panels, 0);
}

void TestPanel::slotNode_data()
{
    QTest::addColumn<QString>("isCreateSlot");
    QTest::addColumn<bool>("slot");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0.5") << "0.5" << false;
    QTest::newRow("absent") << "" << false;
}

void TestPanel::slotNode()
{
    QFETCH(QString, isCreateSlot);
    QFETCH(bool, slot);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    // The "absent" row leaves the parameter unset, which must behave like a value that does not
    // switch the slot on.
    if (!isCreateSlot.isEmpty())
        panel->set_isCreateSlot(isCreateSlot.toStdString());
    QVERIFY(panel->rebuild());
    // The cast also gives nullptr when a child of that name has another type, so name and type are
    // checked together.
    auto *node = dynamic_cast<SlotProduceNode *>(panel->getChildByName("PanelSlotHit"));
    QCOMPARE(node != nullptr, slot);
    if (node) {
        QCOMPARE(node->getBox()._min, osg::Vec3(0, -400, 0));
        // The hit box matches the panel in x and y but ends at z 19, which is 1 above the top face
        // at 18.
        QCOMPARE(node->getBox()._max, osg::Vec3(600, 0, 19));
    }
    // A second build replaces it.
    QVERIFY(panel->rebuild());
    // Counts over the children, because getChildByName() stops at the first match and would hide a
    // leftover from the first build.
    int slotCount = 0;
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        slotCount += panel->getChild(i)->getName() == "PanelSlotHit";
    QCOMPARE(slotCount, slot ? 1 : 0);
}

void TestPanel::measureSkipsHardwareAndMachining()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    // Far larger than the panel in each direction, so if either extra child were measured the
    // result could not stay at 600 x 400 x 18.
    const osg::BoundingBox big(-500, -500, -500, 1500, 1500, 1500);
    osg::ref_ptr<Ironware> hardware = new Ironware;
    hardware->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), big));
    osg::ref_ptr<VProduce> machining = new VProduce;
    machining->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), big));
    panel->addChild(hardware.get());
    panel->addChild(machining.get());

    osg::BoundingBox box;
    // Without a visitor the panel uses its own way of measuring, which leaves out Ironware and
    // VProduce children.
    QVERIFY(panel->getBoundingBox(box, nullptr));
    QCOMPARE(box._min, osg::Vec3(0, -400, 0));
    QCOMPARE(box._max, osg::Vec3(600, 0, 18));
    // A caller's visitor replaces that rule: the plain OSG one takes in the big boxes, so the
    // minimum drops to -500 on each axis.
    osg::ComputeBoundsVisitor plain;
    QVERIFY(panel->getBoundingBox(box, &plain));
    QCOMPARE(box._min, big._min);

    // Measured from the panel itself: its transform counts.
    panel->setPosition(osg::Vec3d(10, 0, 0));
    PanelBoundingBoxVisitor measure;
    panel->accept(measure);
    QCOMPARE(measure.getBoundingBox()._min, osg::Vec3(10, -400, 0));
}

void TestPanel::directionStyle()
{
    // No direction: breaking changes nothing.
    osg::ref_ptr<Panel> flat = makePanel("600", "400", "18");
    QVERIFY(flat->rebuild());
    flat->breakDirectionStyle();
    // Width stays 600 and no attitude parameter appears, so the call leaves no trace on a panel
    // without a direction.
    QCOMPARE(flat->getWidth(), 600.0f);
    QVERIFY(!flat->getParamData()->isHasProperty("attitude"));

    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", "X");
    ParamData *d = panel->getParamData();
    d->setProperty("pos_x", std::string("100"));
    d->setProperty("pos_y", std::string("50"));
    d->setProperty("pos_z", std::string("10"));
    QVERIFY(panel->rebuild());
    QVERIFY(panel->isDirectionStyle());

    // The attitude is stored relative to the direction rotation.
    const osg::Quat turn(0.3, osg::Vec3d(0, 0, 1));
    // Takes the complete attitude, direction included. Rotated vectors are compared instead of
    // quaternion components because q and -q stand for the same rotation.
    panel->updateAttitude(panel->getDirectionRotation() * turn);
    QVERIFY(near(osg::Vec3(panel->getAttitude() * osg::Vec3d(1, 2, 3)),
                 osg::Vec3(panel->getDirectionRotation() * turn * osg::Vec3d(1, 2, 3))));
    // Rebuilding must arrive at the same attitude again. Storing the complete rotation would apply
    // the direction twice at this point.
    QVERIFY(panel->rebuild());
    QVERIFY(near(osg::Vec3(panel->getAttitude() * osg::Vec3d(1, 2, 3)),
                 osg::Vec3(panel->getDirectionRotation() * turn * osg::Vec3d(1, 2, 3)), 1e-4f));
    // Has to be measured before the direction is removed, as it is the reference for the
    // comparison at the end.
    const osg::BoundingBox before = boxInParent(*panel);

    // Moves the direction's effect into the sizes: with X, width 600, depth 400 and height 18
    // become width 18, depth 400 and height 600. The base point offset becomes zero, since the
    // parameters now describe the placement directly.
    panel->breakDirectionStyle();
    QVERIFY(!d->isHasProperty("direction"));
    QVERIFY(!panel->isDirectionStyle());
    QCOMPARE(panel->getWidth(), 18.0f);
    QCOMPARE(panel->getHeight(), 600.0f);
    QCOMPARE(panel->getDepth(), 400.0f);
    QCOMPARE(panel->getBasePointOffset(), osg::Vec3f());
    // Rebuilt flat, the panel keeps its place and orientation.
    QVERIFY(panel->rebuild());
    const osg::BoundingBox after = boxInParent(*panel);
    // The limit is ten times the default of near(), as rounding from rewriting the placement and
    // rebuilding adds up.
    QVERIFY(near(after._min, before._min, 1e-2f));
    QVERIFY(near(after._max, before._max, 1e-2f));
}

void TestPanel::placementKeepsBasePoint()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", "Y");
    QVERIFY(panel->rebuild());
    const osg::Vec3f offset = panel->getBasePointOffset();
    // With a zero offset, the checks that follow would pass even if the offset were ignored.
    QVERIFY(offset.length() > 1);
    // The argument is the node position, offset included, while the parameter stores the base
    // point: pos_x becomes 5 and the lower corner of the box lands on (5, 6, 7).
    panel->updatePosition(osg::Vec3f(5, 6, 7) + offset);
    QCOMPARE(panel->get_pos_xVal(0), 5.0f);
    QVERIFY(near(boxInParent(*panel)._min, osg::Vec3(5, 6, 7)));

    panel->moveToBasePoint();
    QVERIFY(near(boxInParent(*panel)._min, osg::Vec3()));

    // With the flag the offset is measured again from where the panel stands.
    panel->setPosition(osg::Vec3d(offset) + osg::Vec3d(1, 1, 1));
    panel->updatePosition(osg::Vec3f(50, 0, 0), true);
    QVERIFY(near(panel->getBasePointOffset(), offset));
    QVERIFY(near(osg::Vec3(panel->getPosition()), osg::Vec3(50, 0, 0)));
}

void TestPanel::selection()
{
    osg::ref_ptr<Panel> empty = new Panel;
    empty->select();
    QVERIFY(empty->getSelectedState());
    QCOMPARE(empty->getNumChildren(), 0u); // no outline, no box: no highlight

    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    // Taken before selecting, so that unSelect() can be shown to remove exactly what select()
    // added.
    const unsigned children = panel->getNumChildren();
    const osg::ref_ptr<osg::StateSet> faceState = panel->getFaceGeode()->getOrCreateStateSet();
    // A separate copy is needed as the reference, because faceState is the panel's live object.
    // The copy is shallow, so both sets hold the same attribute objects.
    const osg::ref_ptr<osg::StateSet> faceLook = new osg::StateSet(*faceState, osg::CopyOp::SHALLOW_COPY);
    panel->select();
    QVERIFY(panel->getSelectedState());
    osg::Geode *highlight = nullptr;
    for (unsigned i = 0; i < panel->getNumChildren(); ++i) {
        osg::Geode *g = panel->getChild(i)->asGeode();
        // The highlight is told apart from the faces by being the other geode. asGeode() gives
        // nullptr for children of other kinds.
        if (g && g != panel->getFaceGeode())
            highlight = g;
    }
    QVERIFY(highlight);
    QCOMPARE(highlight->getNumChildren(), 2u);
    osg::Geometry *wire = highlight->getChild(0)->asGeometry();
    QCOMPARE(wire->getName(), std::string("BoundingFrame"));
    QCOMPARE(static_cast<osg::Vec4Array *>(wire->getColorArray())->front(), osg::Vec4(0, 1, 0, 1));
    QVERIFY(highlight->getChild(1)->asGeometry()->getStateSet()->getAttribute(
        osg::StateAttribute::BLENDFUNC));
    osg::StateSet *hs = highlight->getStateSet();
    // Bins are drawn in ascending order, so 9999 puts the highlight late, and with the depth test
    // off it shows through whatever lies in front of it.
    QCOMPARE(hs->getBinNumber(), 9999);
    QCOMPARE(hs->getBinName(), std::string("RenderBin"));
    QCOMPARE(hs->getMode(GL_DEPTH_TEST), GLenum(osg::StateAttribute::OFF));
    QCOMPARE(hs->getMode(GL_LIGHTING), GLenum(osg::StateAttribute::OFF));

    osg::StateSet *fs = panel->getFaceGeode()->getStateSet();
    QCOMPARE(fs->getRenderingHint(), int(osg::StateSet::TRANSPARENT_BIN));
    // Setting the transparent hint assigns a bin number of its own, so 13 has to be set after the
    // hint or it would be lost.
    QCOMPARE(fs->getBinNumber(), 13);
    auto *colour = dynamic_cast<osg::BlendColor *>(fs->getAttribute(osg::StateAttribute::BLENDCOLOR));
    QVERIFY(colour);
    QCOMPARE(colour->getConstantColor().a(), 0.3f);
    QCOMPARE(fs->getMode(GL_BLEND), GLenum(osg::StateAttribute::ON));

    // Selecting again replaces the highlight.
    panel->select();
    int highlights = 0;
    for (unsigned i = 0; i < panel->getNumChildren(); ++i) {
        osg::Geode *g = panel->getChild(i)->asGeode();
        highlights += g && g != panel->getFaceGeode();
    }
    QCOMPARE(highlights, 1);

    panel->unSelect();
    QVERIFY(!panel->getSelectedState());
    QCOMPARE(panel->getNumChildren(), children);
    // The faces draw as before the selection, veneer and all.
    QCOMPARE(panel->getFaceGeode()->getStateSet(), faceState.get());
    // StateSet::compare() covers modes and attributes but not the render bin, which is why bin
    // mode and number are compared separately.
    QCOMPARE(faceState->compare(*faceLook, true), 0);
    QCOMPARE(faceState->getRenderBinMode(), faceLook->getRenderBinMode());
    QCOMPARE(faceState->getBinNumber(), faceLook->getBinNumber());

    // What is given to the faces while selected stays once the selection ends.
    panel->select();
    // The same mode goes into the panel's set and into the reference. They stay equal only if
    // unSelect() takes back what select() changed instead of restoring an older snapshot of the
    // whole set.
    faceState->setMode(GL_CULL_FACE, osg::StateAttribute::ON);
    faceLook->setMode(GL_CULL_FACE, osg::StateAttribute::ON);
    panel->unSelect();
    QCOMPARE(faceState->compare(*faceLook, true), 0);
    QVERIFY(!faceState->getAttribute(osg::StateAttribute::BLENDCOLOR));
}

void TestPanel::wireFrameRectangle()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    QVERIFY(panel->rebuild());
    // Open loops of four vertices, as a panel with an unclosed outline has them.
    panel->getBottomVectices()->pop_back();
    panel->getTopVectices()->pop_back();
    QCOMPARE(panel->getBottomVectices()->size(), size_t(4));

    WireFrameCreater creator;
    QCOMPARE(creator.getWireFrameNodeName(), std::string("WireFrameNode"));
    QCOMPARE(creator.getLineWidth(), 1.5f);
    panel->accept(creator);
    osg::Geometry *overlay = childGeometry(*panel, "WireFrameNode");
    QVERIFY(overlay);
    QCOMPARE(creator.getFirstWireFrameNode(), overlay);
    // Two loops of 4 corners plus the repeated first one: 2 x 5 = 10 vertices, with 5 indices in
    // each outline set.
    QCOMPARE(overlay->getVertexArray()->getNumElements(), 10u);
    QCOMPARE(overlay->getNumPrimitiveSets(), 3u);
    QCOMPARE(overlay->getPrimitiveSet(0)->getNumIndices(), 5u);
    QCOMPARE(overlay->getPrimitiveSet(1)->getNumIndices(), 5u);
    const std::vector<osg::Vec3> corners = cornerEdges(*overlay);
    QCOMPARE(corners.size(), size_t(5)); // four corners, the first twice
    QCOMPARE(corners.front(), corners.back());
    QCOMPARE(overlay->getStateSet()->getMode(GL_LIGHTING), GLenum(osg::StateAttribute::OFF));

    // Running again replaces the overlay; zero angle gives every vertex an edge.
    creator.setMinDisplayAngle(0);
    panel->accept(creator);
    int overlays = 0;
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        overlays += panel->getChild(i)->getName() == "WireFrameNode";
    QCOMPARE(overlays, 1);
    QCOMPARE(cornerEdges(*childGeometry(*panel, "WireFrameNode")).size(), size_t(5));

    // Delete only: no overlay left.
    creator.setIsDeleteOnly(true);
    panel->accept(creator);
    QVERIFY(!childGeometry(*panel, "WireFrameNode"));

    // A top outline of another length gets no overlay.
    WireFrameCreater again;
    panel->getTopVectices()->pop_back();
    panel->accept(again);
    QVERIFY(!childGeometry(*panel, "WireFrameNode"));
}

void TestPanel::wireFrameRoundedSide()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    felsig::Scene scene;
    // With w 600 and h 400 the outline runs counter-clockwise from (0, -400) to (600, -400) and
    // (600, -100), along an arc around (500, -100) to (500, 0), then to (0, 0) and back. Each
    // piece starts where the last one ended.
    scene.addObj(lineUnit("0", "-h", "w", "-h"));
    scene.addObj(lineUnit("w", "-h", "w", "-100"));
    Shapeline::ArcUnit::ShapeData arc;
    arc.center = {"w-100", "-100"};
    arc.radius = "100";
    arc.beginAngle = "0";
    arc.endAngle = "90";
    scene.addObj(new Shapeline::ArcUnit(arc));
    scene.addObj(lineUnit("w-100", "0", "0", "0"));
    scene.addObj(lineUnit("0", "0", "0", "-h"));
    panel->setShape(&scene);
    QVERIFY(panel->rebuild());
    QVERIFY(panel->getBottomVectices()->size() > 10);

    WireFrameCreater creator;
    panel->accept(creator);
    // Three corners are expected, not five: the arc meets both straight sides tangentially, so
    // (600, -100) and (500, 0) have no visible bend.
    const osg::Vec3 real[] = {{0, -400, 0}, {600, -400, 0}, {0, 0, 0}};
    const std::vector<osg::Vec3> corners = cornerEdges(*childGeometry(*panel, "WireFrameNode"));
    // This loop rules out edges along the curve, and the next one rules out missing corners.
    // Either alone would accept a wrong result.
    for (const osg::Vec3 &c : corners) {
        bool atCorner = false;
        for (const osg::Vec3 &r : real)
            atCorner |= near(c, r);
        QVERIFY2(atCorner, qPrintable(QString("%1 %2").arg(c.x()).arg(c.y())));
    }
    for (const osg::Vec3 &r : real) {
        bool found = false;
        for (const osg::Vec3 &c : corners)
            found |= near(c, r);
        QVERIFY(found);
    }
    // With no minimum angle each outline point gets an edge, the arc's points and the closing one
    // included, so the counts must match.
    creator.setMinDisplayAngle(0);
    panel->accept(creator);
    QCOMPARE(cornerEdges(*childGeometry(*panel, "WireFrameNode")).size(),
             panel->getBottomVectices()->size());
}

void TestPanel::clearWireFrameNode()
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    for (const char *name : {"WireFrameNode", "WireFrameNode2", "x", "WireFrameNode"}) {
        osg::ref_ptr<osg::Geode> g = new osg::Geode;
        g->setName(name);
        group->addChild(g.get());
    }
    // Names are matched in full: both "WireFrameNode" children go, first and last in the group,
    // while "WireFrameNode2" stays and moves to index 0.
    WireFrameCreater::ClearWireFrameNode(*group, "");
    QCOMPARE(group->getNumChildren(), 2u);
    QCOMPARE(group->getChild(0)->getName(), std::string("WireFrameNode2"));
    WireFrameCreater::ClearWireFrameNode(*group, "x");
    QCOMPARE(group->getNumChildren(), 1u);
}

// Runs with a core application and no GUI, so no display is needed; the tests look at scene graph
// objects and draw nothing.
QTEST_GUILESS_MAIN(TestPanel)
#include "tst_panel.moc"
