/*
 * Checks how drilled holes, grooves and U connectors in a scene are turned into lists of machining
 * data per panel, with positions and directions in the panel's own frame. A test puts panels and
 * tool nodes in a scene, hands both to a collector, runs it and looks the panel up in the
 * resulting map. The findings are compared as text rows, which hides float noise and makes a
 * failure readable. Most tests use a lying panel whose frame is the world's, so expected numbers
 * can be read straight off the input. The last one goes through a whole cabinet with turned panels
 * and placed connectors.
 */
#include "CabinetFixture.h"
#include "NotifyCapture.h"
#include "PanelFixtures.h"

#include "machining/ConnectIronware.h"
#include "machining/ConnectionInfo.h"
#include "machining/HoldCollecter.h"
#include "machining/SlotCollecter.h"
#include "machining/USlotCollecter.h"
#include "model/ProduceNode.h"
#include "model/UnitVisitor.h"

#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osgUtil/LineSegmentIntersector>

#include <QTest>

#include <stdexcept>

using namespace braskod;

// QtTest stores table columns as QVariant, so a type used with addColumn and QFETCH must be
// declared as a metatype first, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(osg::Vec3f)
Q_DECLARE_METATYPE(osg::Vec4f)

namespace {

using velmor::test::CatchNotices;

QString vec(const osg::Vec3f &v)
{
    // Values within 0.00005 of zero are printed as plain 0. Otherwise rounding noise such as
    // -0.000001 from a rotation would come out as -0.00 and fail the text comparison.
    const auto n = [](float f) { return QString::number(std::fabs(f) < 5e-5f ? 0.0 : double(f), 'f', 2); };
    return QString("(%1 %2 %3)").arg(n(v.x()), n(v.y()), n(v.z()));
}

// Start, direction, diameter and depth in one line. The last two use the default number format
// with six significant digits, so the float 0.4 prints as 0.4 and 5 as 5, while 5.005 would keep
// its third decimal.
QString row(const HoleInfo &h)
{
    return QString("%1 %2 %3 %4").arg(vec(h.pos), vec(h.dir)).arg(double(h.diameter)).arg(double(h.depth));
}

// Start and end of the centre line, width, depth and cutting direction. Start and end are not
// interchangeable here: the same groove listed the other way round gives a different row.
QString row(const SlotInfo &s)
{
    return QString("%1 %2 w%3 d%4 %5").arg(vec(s.sPos), vec(s.ePos)).arg(double(s.width)).arg(double(s.depth)).arg(vec(s.dir));
}

// A lying panel 600 × 400 × thickness: x 0..600, y -400..0, z 0..thickness, its own frame
// the world's.
osg::ref_ptr<Panel> lyingPanel(const std::string &thickness = "18")
{
    // The dimensions are passed as text, and the faces that the collectors cut against are there
    // only after rebuild().
    osg::ref_ptr<Panel> panel = makePanel("600", "400", thickness);
    panel->rebuild();
    return panel;
}

// The root's references keep the nodes alive; the two sets hold plain pointers to the same nodes
// for handing to a collector. A node taken out of the root must therefore leave its set as well.
// The root has no transform, so a child's position is its world position.
struct Scene
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    std::set<const Panel *> panels;
    std::set<const HoldProduceNode *> holds;

    Panel *add(osg::ref_ptr<Panel> panel)
    {
        // The group takes its own reference, so the returned pointer stays good after the
        // parameter is gone, for as long as the scene lives.
        root->addChild(panel.get());
        panels.insert(panel.get());
        return panel.get();
    }
    // Start and direction are in world coordinates. The node is rebuilt before it joins the scene,
    // and its address goes into the set that holeRows() gives to the collector.
    HoldProduceNode *hole(float diameter, float depth, osg::Vec3f start, osg::Vec3f dir)
    {
        osg::ref_ptr<HoldProduceNode> node = new HoldProduceNode(diameter, depth, start, dir);
        node->rebuild();
        root->addChild(node.get());
        holds.insert(node.get());
        return node.get();
    }
    // Runs a new collector over what the scene holds at this moment, so panels and holes have to
    // be added first. A panel that has no entry in the result yields an empty list.
    QStringList holeRows(const Panel *panel, bool twice = false)
    {
        HoldCollecter collecter(panels);
        collecter.setHolds(holds);
        collecter.run();
        // A second run adds to the results of the first instead of replacing them;
        // runTwiceDoubles() relies on this switch to show it.
        if (twice)
            collecter.run();
        QStringList rows;
        const auto found = collecter.getPanelHoldInfoMap().find(panel);
        if (found != collecter.getPanelHoldInfoMap().end())
            for (const HoleInfo &h : found->second)
                rows << row(h);
        // The holes sit in a set ordered by address, which changes from one process to the next,
        // so the rows need an order of their own before they are compared.
        rows.sort();
        return rows;
    }
};

} // namespace

// Where a test has a partner ending in _data, QtTest calls that first and then runs the test once
// per table row. The tests build their own scenes, so they do not depend on the order they run in.
class TestMachiningCollect : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test. Notices below the fatal level are then kept
    // out of the test output.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void holes_data();
    void holes();
    void tooDeepForThePanel_data();
    void tooDeepForThePanel();
    void runTwiceDoubles();
    void holesBadInput();
    void points();
    void slotsOnPanel_data();
    void slotsOnPanel();
    void uSlots();
    void smallCabinet();
};

void TestMachiningCollect::holes_data()
{
    QTest::addColumn<float>("diameter");
    QTest::addColumn<float>("depth");
    QTest::addColumn<osg::Vec3f>("start");
    QTest::addColumn<osg::Vec3f>("dir");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("10 into the top face") << 5.0f << 10.0f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1)
                                          << QStringList{"(100.00 -100.00 18.00) (0.00 0.00 -1.00) 5 10"};
    QTest::newRow("10 into the bottom face") << 8.0f << 10.0f << osg::Vec3f(100, -100, 0) << osg::Vec3f(0, 0, 1)
                                             << QStringList{"(100.00 -100.00 0.00) (0.00 0.00 1.00) 8 10"};
    // The hole runs from z 24 down to -6, but the panel spans 0 to 18. The row starts where the
    // hole enters, at 18, and its depth is the 18 inside the panel, not the 30 asked for.
    QTest::newRow("30 through 18") << 5.0f << 30.0f << osg::Vec3f(100, -100, 24) << osg::Vec3f(0, 0, -1)
                                   << QStringList{"(100.00 -100.00 18.00) (0.00 0.00 -1.00) 5 18"};
    // Starts 5 outside the side face and is 35 long, so it ends at x 30: entry at x 0, depth 30.
    QTest::newRow("side face, along the plane") << 10.0f << 35.0f << osg::Vec3f(-5, -100, 9) << osg::Vec3f(1, 0, 0)
                                                << QStringList{"(0.00 -100.00 9.00) (1.00 0.00 0.00) 10 30"};
    QTest::newRow("a miss") << 5.0f << 10.0f << osg::Vec3f(700, -100, 18) << osg::Vec3f(0, 0, -1) << QStringList{};
    // The smallest depth kept is 0.4, the value getMinHoldDepth() reports. This row and the next
    // sit on either side of it.
    QTest::newRow("depth 0.39 dropped") << 5.0f << 0.39f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1) << QStringList{};
    QTest::newRow("depth 0.4 kept") << 5.0f << 0.4f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1)
                                    << QStringList{"(100.00 -100.00 18.00) (0.00 0.00 -1.00) 5 0.4"};
    // The centre of the 600 × 400 face lies on its diagonal, whichever way the rectangle is split.
    // A line there can hit both triangles, and the hole must still be listed once.
    QTest::newRow("on the shared edge of two triangles") << 5.0f << 10.0f << osg::Vec3f(300, -200, 18) << osg::Vec3f(0, 0, -1)
                                                         << QStringList{"(300.00 -200.00 18.00) (0.00 0.00 -1.00) 5 10"};
    // Diameters are rounded to two decimals. The float nearest 5.005 lies just above it and so
    // becomes 5.01; 4.994 in the next row becomes 4.99.
    QTest::newRow("5.005 rounds up") << 5.005f << 10.0f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1)
                                     << QStringList{"(100.00 -100.00 18.00) (0.00 0.00 -1.00) 5.01 10"};
    QTest::newRow("4.994 rounds down") << 4.994f << 10.0f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1)
                                       << QStringList{"(100.00 -100.00 18.00) (0.00 0.00 -1.00) 4.99 10"};
    // Start and end of the hole coincide, so there is no line to cut with; the result is an empty
    // list, not an error.
    QTest::newRow("depth 0") << 5.0f << 0.0f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1) << QStringList{};
}

void TestMachiningCollect::holes()
{
    QFETCH(float, diameter);
    QFETCH(float, depth);
    QFETCH(osg::Vec3f, start);
    QFETCH(osg::Vec3f, dir);
    QFETCH(QStringList, rows);
    Scene scene;
    Panel *panel = scene.add(lyingPanel());
    scene.hole(diameter, depth, start, dir);
    QCOMPARE(scene.holeRows(panel), rows);
}

// The two rows bracket the tolerance: 0.05 more than the stated thickness is accepted, 0.2 more is
// not.
void TestMachiningCollect::tooDeepForThePanel_data()
{
    QTest::addColumn<QString>("geometry"); // the faces lie this far apart; the panel says 18
    QTest::addColumn<bool>("recorded");
    QTest::newRow("18.05 recorded") << "18.05" << true;
    QTest::newRow("18.2 refused") << "18.2" << false;
}

void TestMachiningCollect::tooDeepForThePanel()
{
    QFETCH(QString, geometry);
    QFETCH(bool, recorded);
    Scene scene;
    Panel *panel = scene.add(lyingPanel(geometry.toStdString()));
    // getThickness() returns a reference. It is overwritten after the rebuild, so the faces stay
    // as far apart as the geometry says while the panel claims 18.
    panel->getThickness() = 18;
    // From z 30 down to -10 the hole passes right through, so the depth found equals the distance
    // between the faces, 18.05 or 18.2.
    scene.hole(5, 40, osg::Vec3f(100, -100, 30), osg::Vec3f(0, 0, -1));
    // Must exist before the collector runs, or the notice would be missed.
    CatchNotices notices;
    const QStringList rows = scene.holeRows(panel);
    osg::notify(osg::NOTICE) << std::flush; // the notice ends without a line end
    QCOMPARE(rows.size(), recorded ? 1 : 0);
    if (recorded)
        QCOMPARE(rows.front(), QString("(100.00 -100.00 %1) (0.00 0.00 -1.00) 5 %1").arg(geometry));
    // A refused hole is reported with its measured depth and the stated thickness, as in 18.2>18;
    // an accepted one leaves no text at all.
    QCOMPARE(notices.catcher->text, recorded ? QString() : QString("错误：孔深大于板厚[%1>18]").arg(geometry));
}

void TestMachiningCollect::runTwiceDoubles()
{
    Scene scene;
    Panel *panel = scene.add(lyingPanel());
    scene.hole(5, 10, osg::Vec3f(100, -100, 18), osg::Vec3f(0, 0, -1));
    scene.hole(5, 10, osg::Vec3f(200, -100, 18), osg::Vec3f(0, 0, -1));
    // Two holes, collected twice into the same map, make four rows.
    QCOMPARE(scene.holeRows(panel, true).size(), 4);
    HoldCollecter collecter(scene.panels);
    collecter.setHolds(scene.holds);
    collecter.run();
    // Empties the panels and the results but keeps the holes and the smallest depth, so panels
    // have to be given again before the collector is reused.
    collecter.clear();
    QVERIFY(collecter.getPanels().empty());
    QVERIFY(collecter.getPanelHoldInfoMap().empty());
    QCOMPARE(collecter.getHolds().size(), size_t(2));
    QCOMPARE(collecter.getMinHoldDepth(), 0.4);
}

void TestMachiningCollect::holesBadInput()
{
    Scene scene;
    Panel *withFaces = scene.add(lyingPanel());
    osg::ref_ptr<Panel> bare = new Panel; // never rebuilt: no faces
    scene.add(bare);
    scene.hole(5, 10, osg::Vec3f(100, -100, 18), osg::Vec3f(0, 0, -1));
    scene.hole(5, 10, osg::Vec3f(5000, 5000, 5000), osg::Vec3f(0, 0, -1)); // outside every panel
    HoldCollecter collecter(scene.panels);
    collecter.setHolds(scene.holds);
    collecter.run();
    QCOMPARE(collecter.getPanelHoldInfoMap().size(), size_t(1));
    // The map's size of one shows that the panel without faces got no empty entry. The cast is
    // there because QCOMPARE wants the same type on both sides.
    QCOMPARE(collecter.getPanelHoldInfoMap().begin()->first, static_cast<const Panel *>(withFaces));

    // A panel standing alone is its own root: its own transform is its world.
    osg::ref_ptr<Panel> alone = lyingPanel();
    alone->setPosition(osg::Vec3d(1000, 0, 0));
    // Neither the panel nor the hole has a parent here. The hole's world x of 1100 less the
    // panel's 1000 gives the 100 expected in the panel's frame.
    osg::ref_ptr<HoldProduceNode> hole = new HoldProduceNode(5, 10, osg::Vec3f(1100, -100, 18), osg::Vec3f(0, 0, -1));
    hole->rebuild();
    HoldCollecter single({alone.get()});
    single.setHolds({hole.get()});
    single.run();
    QCOMPARE(row(single.getPanelHoldInfoMap().at(alone.get()).front()),
             QStringLiteral("(100.00 -100.00 18.00) (0.00 0.00 -1.00) 5 10"));
}

// Covers the static helpers: reading a vertex from an array of unknown type, lengthening a line at
// both ends, and finding the hole nodes below a node.
void TestMachiningCollect::points()
{
    osg::ref_ptr<osg::Vec3Array> floats = new osg::Vec3Array;
    floats->push_back(osg::Vec3f(1, 2, 3));
    floats->push_back(osg::Vec3f(4, 5, 6));
    osg::ref_ptr<osg::Vec3dArray> doubles = new osg::Vec3dArray;
    doubles->push_back(osg::Vec3d(1.5, 2.5, 3.5));
    osg::ref_ptr<osg::Vec3Array> empty = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> other = new osg::Vec2Array;
    other->push_back(osg::Vec2f(1, 2));
    QCOMPARE(HoldCollecter::GetPoint(floats.get(), 1), osg::Vec3f(4, 5, 6));
    QCOMPARE(HoldCollecter::GetPoint(doubles.get(), 0), osg::Vec3f(1.5f, 2.5f, 3.5f));
    // An empty array, an array of another element type and a null pointer give the zero vector
    // whatever the index. An index past the end of a filled array throws instead, as the index 2
    // into two points does below.
    QCOMPARE(HoldCollecter::GetPoint(empty.get(), 3), osg::Vec3f());
    QCOMPARE(HoldCollecter::GetPoint(other.get(), 0), osg::Vec3f());
    QCOMPARE(HoldCollecter::GetPoint(nullptr, 0), osg::Vec3f());
    try {
        HoldCollecter::GetPoint(floats.get(), 2);
        QFAIL("no exception");
    } catch (const std::out_of_range &e) {
        // The message text is compared too, so rewording it breaks this test.
        QCOMPARE(QString(e.what()), QStringLiteral("invalid vector<T> subscript"));
    }
    osg::ref_ptr<osgUtil::LineSegmentIntersector> line = new osgUtil::LineSegmentIntersector(osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 10));
    // Both ends move outwards by 1 along the line, turning z 0..10 into -1..11.
    HoldCollecter::ExtandLine(line.get(), 1);
    QCOMPARE(line->getStart(), osg::Vec3d(0, 0, -1));
    QCOMPARE(line->getEnd(), osg::Vec3d(0, 0, 11));
    // A line of no length has no direction to grow in, so its end must stay put rather than turn
    // into not-a-number from a division by zero.
    osg::ref_ptr<osgUtil::LineSegmentIntersector> point = new osgUtil::LineSegmentIntersector(osg::Vec3d(1, 1, 1), osg::Vec3d(1, 1, 1));
    HoldCollecter::ExtandLine(point.get(), 1);
    QCOMPARE(point->getEnd(), osg::Vec3d(1, 1, 1));
    // Nothing to compare: the call just has to return.
    HoldCollecter::ExtandLine(nullptr, 1);

    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<ConnectIronware> connector = new ConnectIronware;
    connector->getorCreateParamData()->setProperty("IronwareType", std::string("TripleConnection"));
    connector->set_connectionInfo("{}");
    connector->rebuild();
    group->addChild(connector.get());
    const auto holds = HoldCollecter::GetHoldProduceNodes(group.get());
    // One TripleConnection brings three hole nodes. The name check on the third also pins the
    // order in which they are returned.
    QCOMPARE(holds.size(), size_t(3));
    QCOMPARE(QString::fromStdString(holds[2]->getName()), QStringLiteral("预埋孔d0"));
    QVERIFY(HoldCollecter::GetHoldProduceNodes(nullptr).empty());
}

// With the origin at z 10 and a depth of 8, the box spans z 10..18 and opens in the top face. The
// expected row gives the centre line at that face and a direction pointing down into the panel.
void TestMachiningCollect::slotsOnPanel_data()
{
    QTest::addColumn<osg::Vec3f>("position"); // the slot node's origin (its box: centred in x, y; z up to depth)
    QTest::addColumn<osg::Vec4f>("turn");     // angle, axis of the node
    QTest::addColumn<osg::Vec3f>("size");     // length, width, depth
    QTest::addColumn<QStringList>("rows");
    const osg::Vec4f none(0, 0, 0, 1);
    QTest::newRow("rebate along the front edge") << osg::Vec3f(300, -5, 10) << none << osg::Vec3f(600, 10, 8)
        << QStringList{"(0.00 -5.00 18.00) (600.00 -5.00 18.00) w10 d8 (0.00 0.00 -1.00)"};
    QTest::newRow("groove through from edge to edge") << osg::Vec3f(300, -355, 10) << none << osg::Vec3f(600, 10, 8)
        << QStringList{"(0.00 -355.00 18.00) (600.00 -355.00 18.00) w10 d8 (0.00 0.00 -1.00)"};
    // The box is 10 along x and 400 along y, so the row runs along y, the longer extent, and the
    // 10 becomes the width.
    QTest::newRow("groove across, edge to edge") << osg::Vec3f(550, -200, 10) << none << osg::Vec3f(10, 400, 8)
        << QStringList{"(550.00 -400.00 18.00) (550.00 0.00 18.00) w10 d8 (0.00 0.00 -1.00)"};
    QTest::newRow("stopped groove") << osg::Vec3f(200, -355, 10) << none << osg::Vec3f(200, 10, 8)
        << QStringList{"(100.00 -355.00 18.00) (300.00 -355.00 18.00) w10 d8 (0.00 0.00 -1.00)"};
    // A quarter turn about x sends the node's z to the world's -y and its y to the world's z. The
    // depth of 5 thus runs from the front face at y 0 to -5, and the width of 6 spans z 6..12
    // around the centre line at 9.
    QTest::newRow("edge groove in the front face") << osg::Vec3f(300, 0, 9) << osg::Vec4f(float(osg::PI_2), 1, 0, 0)
        << osg::Vec3f(600, 6, 5) << QStringList{"(600.00 0.00 9.00) (0.00 0.00 9.00) w6 d5 (0.00 -1.00 0.00)"};
    QTest::newRow("1.4 across left out") << osg::Vec3f(300, -5, 10) << none << osg::Vec3f(1.4f, 10, 8) << QStringList{};
    // Here the 10 along y is the longer extent: the groove runs from y -10 to 0 and is 1.5 wide.
    // Together with the row before, this places the limit between 1.4 and 1.5.
    QTest::newRow("1.5 across kept") << osg::Vec3f(300, -5, 10) << none << osg::Vec3f(1.5f, 10, 8)
        << QStringList{"(300.00 -10.00 18.00) (300.00 0.00 18.00) w1.5 d8 (0.00 0.00 -1.00)"};
    // The limit applies to the short extent even when the other one is 400.
    QTest::newRow("1.4 long left out") << osg::Vec3f(300, -200, 10) << none << osg::Vec3f(1.4f, 400, 8) << QStringList{};
    QTest::newRow("a miss") << osg::Vec3f(900, -100, 10) << none << osg::Vec3f(10, 10, 8) << QStringList{};
}

void TestMachiningCollect::slotsOnPanel()
{
    QFETCH(osg::Vec3f, position);
    QFETCH(osg::Vec4f, turn);
    QFETCH(osg::Vec3f, size);
    QFETCH(QStringList, rows);
    Scene scene;
    Panel *panel = scene.add(lyingPanel());
    osg::ref_ptr<SlotProduceNode> slot = new SlotProduceNode(size.x(), size.y(), size.z());
    slot->setPosition(osg::Vec3d(position));
    // The row packs the angle in the first component and the axis in the other three.
    slot->setAttitude(osg::Quat(turn.x(), osg::Vec3d(turn.y(), turn.z(), turn.w())));
    slot->rebuild();
    scene.root->addChild(slot.get());
    SlotCollecter collecter;
    collecter.setPanels(scene.panels);
    collecter.setSlotNodes({slot.get()});
    CatchNotices notices;
    collecter.run();
    // Unlike the hole collector, this one does not add up over runs, so the expected rows are
    // listed once.
    collecter.run(); // starts afresh
    QStringList found;
    const auto entry = collecter.getPanelSlotInfoMap().find(panel);
    if (entry != collecter.getPanelSlotInfoMap().end())
        for (const SlotInfo &s : entry->second)
            found << row(s);
    QCOMPARE(found, rows);
    // Holds for the rows without a result as well: a miss or a groove left out is not reported.
    QCOMPARE(notices.catcher->text, QString());
}

void TestMachiningCollect::uSlots()
{
    Scene scene;
    Panel *panel = scene.add(lyingPanel());
    // A U connector drilled into the top face, its slot lying along y.
    osg::ref_ptr<UProduceNode> node = new UProduceNode(40, 5, 8, 9, 5);
    // The origin lies on the top face, and the half turn about x points the node's z down into the
    // panel. The length of 40 reaches 20 to either side of y -100, hence the end points at -120
    // and -80.
    node->setPosition(osg::Vec3d(100, -100, 18));
    node->setAttitude(osg::Quat(osg::PI, osg::Vec3d(1, 0, 0)));
    node->rebuild();
    scene.root->addChild(node.get());
    USlotCollecter collecter(scene.panels);
    collecter.setHolds({node.get()});
    collecter.run();
    const auto &list = collecter.getPanelHoldInfoMap().at(panel);
    QCOMPARE(list.size(), size_t(1));
    const USlotInfo &u = list.front();
    QCOMPARE(vec(u.headPoint), QStringLiteral("(100.00 -120.00 18.00)"));
    QCOMPARE(vec(u.middlePoint), QStringLiteral("(100.00 -80.00 18.00)"));
    QCOMPARE(vec(u.dir), QStringLiteral("(0.00 0.00 -1.00)"));
    QCOMPARE(u.dimWide, 8.0f);
    QCOMPARE(u.depthWide, 5.0f);
    QCOMPARE(u.dimNarrow, 5.0f);
    QCOMPARE(u.depthNarrow, 9.0f);
    // Adds to the earlier result as the hole collector does, so the list grows to two. It is
    // looked up again below, and the references taken above are not used any more.
    collecter.run();
    QCOMPARE(collecter.getPanelHoldInfoMap().at(panel).size(), size_t(2));
}

namespace {

// Finds the panels below a node by name. The pointers are not counted, so the cabinet must outlive
// the map, and of two panels with the same name the one visited last is kept. The using line keeps
// the base's other overloads visible, which the override would otherwise hide.
class PanelsByName : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(Panel &panel) override
    {
        panels[panel.getName()] = &panel;
        // Hands the panel on to the base class, so that the visit carries on as it would without
        // this override.
        UnitVisitor::apply(panel);
    }
    std::map<std::string, Panel *> panels;
};

// A connector seated as placement does it: its parameters' seat on an 18 panel, then
// turned and moved onto the joint.
void placeConnector(osg::Group &cabinet, const std::string &type, const osg::Matrixd &turn, const osg::Vec3d &at)
{
    // The type has to be set before the rebuild, since the seat is then looked up by the
    // connector's type.
    osg::ref_ptr<ConnectIronware> connector = new ConnectIronware;
    connector->getorCreateParamData()->setProperty("IronwareType", type);
    connector->set_connectionInfo("{}");
    connector->rebuild();
    const auto info = ConnectionInfo::GetConnectionInfo(connector->getType());
    // OSG multiplies row vectors, so the matrices act from left to right: seat, then turn, then
    // the move to the joint. In another order the turn would swing the connector around the
    // world's origin.
    osg::ref_ptr<osg::MatrixTransform> seat =
        new osg::MatrixTransform(info->getMatrix(18, false, false) * turn * osg::Matrixd::translate(at));
    seat->addChild(connector.get());
    cabinet.addChild(seat.get());
}

} // namespace

// The small cabinet with three-in-one connectors joining the top to the left side 40 and
// 360 from the front edge, and the shelf's pins in both sides 66 from the front edge.
void TestMachiningCollect::smallCabinet()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    // The top's seat: its X (towards the joint) is the world's -X, its Z (off the face the
    // cam is drilled from) the world's -Z: half a turn about Y, onto x 18 (the side's inner
    // face), z 720 (the top's upper face).
    const osg::Matrixd aboutY = osg::Matrixd::rotate(osg::PI, osg::Y_AXIS);
    for (double y : {40.0, 360.0})
        placeConnector(*cabinet, "TripleConnection", aboutY, osg::Vec3d(18, y, 720));
    // The shelf's seats: Z up from its underside (z 351), X towards each side.
    placeConnector(*cabinet, "MovablePin", osg::Matrixd::rotate(osg::PI, osg::Z_AXIS), osg::Vec3d(18, 66, 351));
    // No turn is needed here: X already points at the right side, whose inner face is at x 582.
    placeConnector(*cabinet, "MovablePin", osg::Matrixd(), osg::Vec3d(582, 66, 351));

    PanelsByName byName;
    cabinet->accept(byName);
    HoldCollecter collecter;
    for (const auto &[name, panel] : byName.panels)
        collecter.addPanels(panel);
    const auto nodes = HoldCollecter::GetHoldProduceNodes(root.get());
    // Two three-in-one connectors with three holes and two pins with one make eight.
    QCOMPARE(nodes.size(), size_t(8));
    collecter.setHolds(HoldCollecter::HoldSet(nodes.begin(), nodes.end()));
    collecter.run();
    // at() throws on a name the cabinet does not have, so a misspelt panel cannot pass as one
    // without holes. Sorting is by text, which puts -360.00 before -40.00 in the lists below.
    const auto rows = [&](const std::string &name) {
        QStringList out;
        const auto found = collecter.getPanelHoldInfoMap().find(byName.panels.at(name));
        if (found != collecter.getPanelHoldInfoMap().end())
            for (const HoleInfo &h : found->second)
                out << row(h);
        out.sort();
        return out;
    };
    // The top's frame: x 0..564 from its left end, y -400..0 from the back, z 0..18 up from
    // its underside (world minus (18, 400, 702)).
    //   cam 偏心孔D: seat (-34, 0, 18) -> world (52, y, 702): (34, y-400, 0), drilled up 13.
    //   bolt 长杆孔d1: seat (0, 0, 9) -> world (18, y, 711): (0, y-400, 9), along +x 34.
    //   the dowel and the bolt only touch the other panel's face there: depth 0, dropped.
    QCOMPARE(rows("顶板"), (QStringList{"(0.00 -360.00 9.00) (1.00 0.00 0.00) 8 34",
                                      "(0.00 -40.00 9.00) (1.00 0.00 0.00) 8 34",
                                      "(34.00 -360.00 0.00) (0.00 0.00 1.00) 15 13",
                                      "(34.00 -40.00 0.00) (0.00 0.00 1.00) 15 13"}));
    // The left side's frame (upright, turned about -y): x = world z, y = world y - 400,
    // z = 18 - world x (its inner face at z 0).
    //   dowel 预埋孔d0: world (18, y, 711) along -x 11: (711, y-400, 0), 10 × 11.
    //   pin: seat (0, 0, -2.5) -> world (18, 66, 348.5) along -x 7: (348.5, -334, 0), 5 × 7.
    QCOMPARE(rows("左侧板"), (QStringList{"(348.50 -334.00 0.00) (0.00 0.00 1.00) 5 7",
                                       "(711.00 -360.00 0.00) (0.00 0.00 1.00) 10 11",
                                       "(711.00 -40.00 0.00) (0.00 0.00 1.00) 10 11"}));
    // The right side: z = 600 - world x, its inner face at z 18.
    QCOMPARE(rows("右侧板"), QStringList{"(348.50 -334.00 18.00) (0.00 0.00 -1.00) 5 7"});
    // The pins run at z 348.5, which is 2.5 below the shelf's underside at 351, so their axes
    // never enter it. No connector was placed at the bottom panel.
    QCOMPARE(rows("层板"), QStringList{});
    QCOMPARE(rows("底板"), QStringList{});
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestMachiningCollect)
#include "tst_machiningcollect.moc"
