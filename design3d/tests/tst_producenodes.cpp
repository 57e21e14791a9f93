/*
 * Checks the scene nodes that stand for holes, box-shaped grooves and U-shaped slots, and the
 * VProduce units that build hole and groove nodes from string fields. The node tests construct a
 * node from sizes, call rebuild() to create its marker, then look at children, transforms, bounds
 * or the result of createIntersector(). For sizes that cannot be built, the return value and the
 * child count are checked together. The last test goes one level up, where the type name selects a
 * kind and the kind selects the node that becomes the unit's child.
 */
#include "model/ProduceNode.h"
#include "model/UnitMarkers.h"
#include "model/UnitVisitor.h"
#include "model/VProduce.h"
#include "panel/PolytopeCutIntersector.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osgUtil/LineSegmentIntersector>

#include <QTest>

Q_DECLARE_METATYPE(osg::Vec3f)

namespace {

// Holds a newly allocated unit in a ref_ptr and passes the sizes as text, since the setters take
// strings: 12 becomes "12.000000". A null type leaves that field unset, for classes with a fixed
// kind.
osg::ref_ptr<VProduce> produceUnit(VProduce *unit, const char *type, const char *diameter,
                                   float w, float d, float h)
{
    osg::ref_ptr<VProduce> u = unit;
    if (type)
        u->set_VProduceType(type);
    u->set_diameter(diameter);
    u->set_width(std::to_string(w));
    u->set_depth(std::to_string(d));
    u->set_height(std::to_string(h));
    return u;
}

// Records class names in visiting order. The using line keeps the other apply() overloads visible,
// which the override would otherwise hide.
class ProduceCounter : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(VProduce &unit) override
    {
        seen.push_back(unit.className());
        // Calling the base keeps the default handling that the override would otherwise cut off.
        UnitVisitor::apply(unit);
    }
    std::vector<std::string> seen;
};

} // namespace

class TestProduceNodes : public QObject
{
    Q_OBJECT
private slots:
    void hole();
    void holeIntersectorInParentFrame_data();
    void holeIntersectorInParentFrame();
    void slot();
    void slotRefused_data();
    void slotRefused();
    void uSlot();
    void produceUnits();
};

void TestProduceNodes::hole()
{
    osg::ref_ptr<HoldProduceNode> h =
        new HoldProduceNode(5, 12, osg::Vec3f(1, 2, 3), osg::Vec3f(1, 0, 0));
    QCOMPARE(std::string(h->className()), std::string("HoldProduceNode"));
    QVERIFY(h->rebuild());
    // The scale carries the sizes: radius 5 / 2 = 2.5 across and depth 12 along z. The local
    // segment from 0 to z = 1 thus covers the full depth.
    QCOMPARE(h->getScale(), osg::Vec3d(2.5, 2.5, 12));
    QCOMPARE(h->getEnd(), osg::Vec3f(0, 0, 1));
    QCOMPARE(h->getStart(), osg::Vec3f());
    QCOMPARE(int(h->getNumChildren()), 1);

    osg::ref_ptr<HoldProduceNode> other = new HoldProduceNode(8, 3, osg::Vec3f(), osg::Vec3f(0, 0, 1));
    QVERIFY(other->rebuild());
    QCOMPARE(other->getChild(0), h->getChild(0)); // one marker for every hole
    // Since holes share this marker, changing it for one would show on the others; size and place
    // have to stay on the node.
    QCOMPARE(h->getChild(0)->getDataVariance(), osg::Object::STATIC);
    QCOMPARE(h->getChild(0)->getStateSet()->getBinNumber(), 11);

    osg::ref_ptr<HoldProduceNode> copy = static_cast<HoldProduceNode *>(h->clone(osg::CopyOp::DEEP_COPY_ALL));
    QCOMPARE(copy->getDiameter(), 5.0f);
    QCOMPARE(copy->getDepth(), 12.0f);

    // A zero diameter or a zero depth is refused. The child added beforehand shows that a refused
    // rebuild() also clears old children, so no stale marker remains.
    for (const auto &sizes : {std::make_pair(0.0f, 12.0f), std::make_pair(5.0f, 0.0f)}) {
        osg::ref_ptr<HoldProduceNode> flat =
            new HoldProduceNode(sizes.first, sizes.second, osg::Vec3f(), osg::Vec3f(0, 0, 1));
        flat->addChild(new osg::Geode);
        QVERIFY(!flat->rebuild());
        QCOMPARE(int(flat->getNumChildren()), 0);
    }
}

void TestProduceNodes::holeIntersectorInParentFrame_data()
{
    QTest::addColumn<float>("boxStart");
    QTest::addColumn<bool>("hits");
    // The hole starts at x = 1 and runs 12 along x, so it ends at x = 13: a box from 10 is
    // reached, one from 14 is not.
    QTest::newRow("box from x = 10: hit at 10") << 10.0f << true;
    QTest::newRow("box from x = 14: beyond the 12 of the hole") << 14.0f << false;
}

void TestProduceNodes::holeIntersectorInParentFrame()
{
    QFETCH(float, boxStart);
    QFETCH(bool, hits);

    osg::ref_ptr<HoldProduceNode> h =
        new HoldProduceNode(5, 12, osg::Vec3f(1, 2, 3), osg::Vec3f(1, 0, 0));
    QVERIFY(h->rebuild());
    osg::Matrixd local;
    h->computeLocalToWorldMatrix(local, nullptr);
    // The panel, in the parent's frame, seen from the hole's own frame.
    osg::ref_ptr<osg::MatrixTransform> panelFromHole =
        new osg::MatrixTransform(osg::Matrixd::inverse(local));
    // The box spans -10 to 10 in y and z, so the hole's axis at y = 2, z = 3 meets its x face.
    panelFromHole->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(boxStart, -10, -10, 30, 10, 10)));

    osg::ref_ptr<osgUtil::LineSegmentIntersector> lsi = h->createIntersector();
    osgUtil::IntersectionVisitor iv(lsi.get());
    panelFromHole->accept(iv);
    QCOMPARE(lsi->containsIntersections(), hits);
    if (hits) {
        // "World" is the hole's own frame here, because traversal starts at panelFromHole.
        // Multiplying by local leads back to the parent: the hit lies 9 of 12 along the hole, and
        // 1 + 9 = 10.
        const osg::Vec3d inParent = lsi->getFirstIntersection().getWorldIntersectPoint() * local;
        QVERIFY((inParent - osg::Vec3d(10, 2, 3)).length() < 1e-4);
    }
}

void TestProduceNodes::slot()
{
    osg::ref_ptr<SlotProduceNode> s = new SlotProduceNode(osg::Vec3f(100, 8, 10));
    // A size alone centres the box in x and y and stands it on z = 0: 100 gives -50 to 50, while
    // 10 gives 0 to 10.
    QCOMPARE(s->getBox()._min, osg::Vec3f(-50, -4, 0));
    QCOMPARE(s->getBox()._max, osg::Vec3f(50, 4, 10));
    QVERIFY(s->rebuild());
    QCOMPARE(int(s->getNumChildren()), 1);
    auto *place = dynamic_cast<osg::PositionAttitudeTransform *>(s->getChild(0));
    QVERIFY(place);
    // The marker is centred on its origin, so it is raised by half the height, 10 / 2 = 5, to
    // stand on z = 0.
    QCOMPARE(place->getPosition(), osg::Vec3d(0, 0, 5));
    QCOMPARE(place->getScale(), osg::Vec3d(100, 8, 10));

    osg::ref_ptr<SlotProduceNode> t = new SlotProduceNode(20, 4, 2);
    QVERIFY(t->rebuild());
    // A slot's marker hangs below the placing transform, one level deeper than a hole's, so the
    // comparison goes through the first child.
    QCOMPARE(t->getChild(0)->asGroup()->getChild(0), place->getChild(0)); // shared marker

    osg::ref_ptr<osgUtil::PolytopeCutIntersector> pci = s->createIntersector();
    QCOMPARE(int(pci->getPolytope().getPlaneList().size()), 6);
    // x = 49 and x = 51 lie on either side of the box face at 50.
    QVERIFY(pci->getPolytope().contains(osg::Vec3(49, 3, 9)));
    QVERIFY(!pci->getPolytope().contains(osg::Vec3(51, 3, 9)));

    osg::ref_ptr<SlotProduceNode> empty = new SlotProduceNode;
    // A default node has no valid box until it is given a size, and rebuild() refuses it.
    QVERIFY(!empty->getBox().valid());
    QVERIFY(!empty->rebuild());
}

void TestProduceNodes::slotRefused_data()
{
    QTest::addColumn<osg::Vec3f>("min");
    QTest::addColumn<osg::Vec3f>("max");
    QTest::newRow("flat in z") << osg::Vec3f(0, 0, 0) << osg::Vec3f(10, 10, 0);
    QTest::newRow("inverted in x") << osg::Vec3f(10, 0, 0) << osg::Vec3f(0, 10, 10);
    // (0 - 10) * (0 - 10) * 10 = 1000, so a test on the volume's sign would accept this box; each
    // axis has to be checked by itself.
    QTest::newRow("two axes inverted, positive volume") << osg::Vec3f(10, 10, 0) << osg::Vec3f(0, 0, 10);
}

void TestProduceNodes::slotRefused()
{
    QFETCH(osg::Vec3f, min);
    QFETCH(osg::Vec3f, max);
    osg::ref_ptr<SlotProduceNode> s = new SlotProduceNode(osg::BoundingBox(min, max));
    QVERIFY(!s->rebuild());
    QCOMPARE(int(s->getNumChildren()), 0);
}

void TestProduceNodes::uSlot()
{
    osg::ref_ptr<UProduceNode> u = new UProduceNode;
    QCOMPARE(u->getHeadPoint(), osg::Vec3f(0, 20, 0));
    QCOMPARE(u->getMiddlePoint(), osg::Vec3f(0, -20, 0));
    QCOMPARE(u->getDepthWide(), 5.0f);
    QCOMPARE(u->getDimNarrow(), 5.0f);
    osg::ref_ptr<osgUtil::LineSegmentIntersector> lsi = u->createIntersector();
    QCOMPARE(lsi->getStart(), osg::Vec3d(0, 0, 0));
    QCOMPARE(lsi->getEnd(), osg::Vec3d(0, 0, 9));
    QVERIFY(u->rebuild());

    osg::ComputeBoundsVisitor cbv;
    u->accept(cbv);
    const osg::BoundingBox box = cbv.getBoundingBox();
    // The shape ends at the head point, y = 20, but reaches 40 past the middle point, from -20 to
    // -60. In z it spans 0 to 9, like the intersector's segment.
    QVERIFY((box._min - osg::Vec3f(-4, -60, 0)).length() < 1e-4);
    QVERIFY((box._max - osg::Vec3f(4, 20, 9)).length() < 1e-4);

    osg::ref_ptr<UProduceNode> longer = new UProduceNode(80, 5, 8, 9, 5);
    QVERIFY(longer->rebuild());
    // Bounds accumulate in a visitor, so a second one keeps the first node's box out. With 80 as
    // first argument the y range doubles, from -60..20 to -120..40.
    osg::ComputeBoundsVisitor cbv2;
    longer->accept(cbv2);
    QVERIFY(std::fabs(cbv2.getBoundingBox().yMin() + 120) < 1e-3);
    QVERIFY(std::fabs(cbv2.getBoundingBox().yMax() - 40) < 1e-3);
}

void TestProduceNodes::produceUnits()
{
    osg::ref_ptr<VProduce> hole = produceUnit(new VProduce, "hold", "8", 0, 0, 12);
    // For a hole the unit's height becomes the node's depth, and the zero width and depth do not
    // stop it.
    QVERIFY(hole->rebuild());
    QCOMPARE(hole->getType(), VProduceType(VProduceType::hold));
    QCOMPARE(int(hole->getNumChildren()), 1);
    auto *node = dynamic_cast<HoldProduceNode *>(hole->getChild(0));
    QVERIFY(node);
    QCOMPARE(node->getDiameter(), 8.0f);
    QCOMPARE(node->getDepth(), 12.0f);
    QVERIFY(hole->rebuild());
    QCOMPARE(int(hole->getNumChildren()), 1); // built anew, not added twice

    osg::ref_ptr<VProduce> wrongCase = produceUnit(new VProduce, "Hold", "8", 0, 0, 12);
    // Type names are matched with their case, so "Hold" is unknown and, with no kind read before,
    // rebuild() fails.
    QVERIFY(!wrongCase->rebuild());
    QCOMPARE(wrongCase->getType(), VProduceType(VProduceType::empty));
    // A wrong name later keeps the kind read before.
    hole->set_VProduceType("Hold");
    QVERIFY(hole->rebuild());

    osg::ref_ptr<VProduce> badDiameter = produceUnit(new VProduce, "hold", "x+", 0, 0, 12);
    // An unreadable diameter gives no child, yet rebuild() returns true, so a caller that needs
    // the node has to look at the children.
    QVERIFY(badDiameter->rebuild());
    QCOMPARE(int(badDiameter->getNumChildren()), 0);

    osg::ref_ptr<VProduce> slot = produceUnit(new VProduce, "slot", "0", 100, 8, 10);
    // A groove takes its box from width, depth and height, so the diameter of 0 does not matter.
    QVERIFY(slot->rebuild());
    QVERIFY(dynamic_cast<SlotProduceNode *>(slot->getChild(0)));

    osg::ref_ptr<VProduce> fixedHole = produceUnit(new VHoldProduce, nullptr, "6", 0, 0, 5);
    // VHoldProduce brings its own kind and builds a hole with no type set.
    QVERIFY(fixedHole->rebuild());
    QVERIFY(dynamic_cast<HoldProduceNode *>(fixedHole->getChild(0)));
    osg::ref_ptr<VProduce> fixedSlot = produceUnit(new VSlotProduce, "hold", "6", 10, 10, 0);
    QVERIFY(!fixedSlot->rebuild()); // a flat groove
    QCOMPARE(int(fixedSlot->getNumChildren()), 0);

    osg::ref_ptr<VProduce> copy = static_cast<VProduce *>(hole->clone(osg::CopyOp::DEEP_COPY_ALL));
    // A clone starts without a kind, whereas the copy constructor below keeps the one already
    // read.
    QCOMPARE(copy->getType(), VProduceType(VProduceType::empty));
    osg::ref_ptr<VProduce> plain = new VProduce(*hole);
    QCOMPARE(plain->getType(), VProduceType(VProduceType::hold));
    QCOMPARE(std::string(fixedHole->className()), std::string("VHoldProduce"));
    QVERIFY(hole->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE));

    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(hole.get());
    root->addChild(fixedHole.get());
    root->addChild(fixedSlot.get());
    ProduceCounter counter;
    root->accept(counter);
    // The three classes arrive through apply(VProduce &) in child order. fixedSlot is visited too,
    // although its rebuild() failed and left it without children.
    QCOMPARE(counter.seen, (std::vector<std::string>{"VProduce", "VHoldProduce", "VSlotProduce"}));

    osg::ref_ptr<VProduce> noData = new VProduce;
    // With no fields set rebuild() fails, and the numeric getter returns the fallback it is given,
    // here 3. The numeric setter stores text with six decimals, so 4.5 reads back as "4.500000".
    QVERIFY(!noData->rebuild());
    QCOMPARE(noData->get_diameterVal(3), 3.0f);
    noData->set_diameterVal(4.5f);
    QCOMPARE(noData->get_diameter(""), std::string("4.500000"));
}

QTEST_GUILESS_MAIN(TestProduceNodes)
#include "tst_producenodes.moc"
