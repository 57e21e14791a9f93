/*
 * Checks the fittings that Drawer's static loaders add to a built drawer: trouser rods, slides
 * with their screw holes, a handle and a lattice insert. makeDrawer() supplies a drawer with a
 * known parameter list, addPanel() gives the slide loader boards to attach to, and guide() the
 * JSON that describes a slide. Results are found by type among direct children and compared both
 * as stored text and as node positions. Drawer coordinates run x across from 0 to dw, y from 0 at
 * one end to -sd at the other, and z upwards.
 */
#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "model/PushParameter.h"
#include "model/VProduce.h"
#include "model/WineLattice.h"
#include "panel/Panel.h"

#include "UnitTestKinds.h"

#include <json/json.h>

#include <QTest>

#include <cmath>

namespace {

// The value is held as text, and std::to_string writes six decimals, so 10 becomes "10.000000".
PushParameter parameter(const std::string &expression, float value)
{
    PushParameter p;
    p.expression = expression;
    p.value = std::to_string(value);
    return p;
}

// A built drawer of the template's parameters; inner width dw - 2*ist - 2*st.
osg::ref_ptr<Drawer> makeDrawer(float innerWidth, const char *hn = nullptr, const char *hds = nullptr)
{
    osg::ref_ptr<Drawer> drawer = new Drawer;
    ExpressionData *data = drawer->getorCreateParamData();
    data->setName("抽屉");
    // Works outwards from the inner width so that tests can state the clear space directly: 500
    // gives 500 + 20 + 30 = 550, the value behind "dw" in later checks.
    const float dw = innerWidth + 2 * 10 + 2 * 15;
    data->setPushParameterList({parameter("dw", dw), parameter("ist", 10), parameter("st", 15),
                                parameter("sd", 400), parameter("hdt", 5), parameter("hdm", 20),
                                parameter("sh", 150), parameter("bi", 10), parameter("bt", 12),
                                parameter("lid", 0), parameter("lt", 12), parameter("R1", 0),
                                parameter("vnum", 3), parameter("hnum", 2)});
    // The outer sizes repeat dw, sd and sh from the parameter list and have to stay in step with
    // them.
    data->setProperty("width", std::to_string(dw));
    data->setProperty("depth", std::string("400"));
    data->setProperty("height", std::string("150"));
    data->setProperty("veneer", std::string("樱桃木"));
    // A null pointer leaves the property unset, which is a different case from setting it to
    // unusable text.
    if (hn)
        data->setProperty("hn", std::string(hn));
    if (hds)
        data->setProperty("hds", std::string(hds));
    drawer->rebuild();
    return drawer;
}

// Uses the type both as the name and as PanelType. The result is null if the unit built from the
// data is not a Panel. The height of 18 is the board's thickness when it lies flat, and enters the
// expected slide height in slidesOnLaterBottom().
Panel *addPanel(Drawer &drawer, const std::string &type, float z, float depth)
{
    osg::ref_ptr<ParamData> d = new ParamData("Panel");
    d->setName(type);
    d->setProperty("width", std::string("380"));
    d->setProperty("depth", std::to_string(depth));
    d->setProperty("height", std::string("18"));
    d->setProperty("pos_z", std::to_string(z));
    d->setProperty("PanelType", type);
    return dynamic_cast<Panel *>(drawer.addAndBuildBaseUnit(d.get()));
}

// Looks at direct children only and keeps their order. The const_cast is needed because a const
// group hands out const nodes; the pointers remain owned by the group.
template <class T>
std::vector<T *> childrenOf(const osg::Group &group)
{
    std::vector<T *> found;
    for (unsigned i = 0; i < group.getNumChildren(); ++i)
        if (T *t = dynamic_cast<T *>(const_cast<osg::Node *>(group.getChild(i))))
            found.push_back(t);
    return found;
}

// The defaults describe a slide that gets holes. Callers change single keys, or the two hole
// values, to reach the other branches.
Json::Value guide(float diameter = 4, float holdDepth = 10)
{
    Json::Value g(Json::objectValue);
    g["depth"] = 350;
    g["width"] = 12;
    g["height"] = 40;
    g["posz"] = 10;
    g["holdDiameter"] = diameter;
    g["holdDepth"] = holdDepth;
    return g;
}

bool near(const osg::Vec3d &a, const osg::Vec3d &b)
{
    return (a - b).length() < 1e-3;
}

} // namespace

class TestDrawerFittings : public QObject
{
    Q_OBJECT

private slots:
    void trousersRods_data();
    void trousersRods();
    void slidesOnLeftSide();
    void slidesOnLaterBottom();
    void slideHoles_data();
    void slideHoles();
    void slideBadJsonAndNoPanel();
    void handle();
    void latticeInsert();
};

void TestDrawerFittings::trousersRods_data()
{
    QTest::addColumn<float>("inner");
    QTest::addColumn<QString>("hn");
    QTest::addColumn<QString>("hds");
    QTest::addColumn<QList<float>>("xs"); // over ist + st
    // 500 / 60 allows 8 rods. Their 7 gaps take 420, and the remaining 80 is split evenly, so the
    // first rod is at 40 and the last at 460.
    QTest::newRow("spacing 60") << 500.0f << QString() << QString("60")
                                << QList<float>{40, 100, 160, 220, 280, 340, 400, 460};
    // A rod count takes precedence over the spacing: 3 rods make 4 equal gaps of 500 / 4 = 125.
    QTest::newRow("three rods") << 500.0f << QString("3") << QString("60")
                                << QList<float>{125, 250, 375};
    // An inner width of 50 is less than one spacing, so no rod fits.
    QTest::newRow("too narrow") << 50.0f << QString() << QString("60") << QList<float>{};
    // The count is not a number and no spacing is set, so nothing is created.
    QTest::newRow("neither") << 500.0f << QString("x") << QString() << QList<float>{};
}

void TestDrawerFittings::trousersRods()
{
    QFETCH(float, inner);
    QFETCH(QString, hn);
    QFETCH(QString, hds);
    QFETCH(QList<float>, xs);
    // These strings own the characters passed on as const char *, so they have to live until
    // makeDrawer() has copied them. An empty column stands for a property that is not set.
    const std::string hnText = hn.toStdString(), hdsText = hds.toStdString();
    osg::ref_ptr<Drawer> drawer = makeDrawer(inner, hn.isEmpty() ? nullptr : hnText.c_str(),
                                             hds.isEmpty() ? nullptr : hdsText.c_str());
    Drawer::loadTrousersRack(drawer.get());
    const std::vector<Ironware *> rods = childrenOf<Ironware>(*drawer);
    // Also covers the empty rows, where the loop below does not run.
    QCOMPARE(int(rods.size()), xs.size());
    for (int k = 0; k < xs.size(); ++k) {
        Ironware *rod = rods[k];
        QCOMPARE(rod->getName(), std::string("库架杆")); // the build names it by its type
        QCOMPARE(rod->get_IronwareType(""), std::string("TrouserBar"));
        // The inner space starts at ist + st = 10 + 15 = 25. In y the rod starts 5 outside the
        // inner face at -15, that is at -10.
        QVERIFY(near(rod->getPosition(), osg::Vec3d(25 + xs[k], 5 - 15, 35)));
        QCOMPARE(rod->getWidth(), 20.0f);
        // The inner depth is 400 - 30 = 370, and 5 more at each end gives 380.
        QCOMPARE(rod->getDepth(), 400.0f - 30 + 10);
        QCOMPARE(rod->getHeight(), 20.0f);
        // no model file here, so nothing to measure and no hole
        QVERIFY(childrenOf<VHoldProduce>(*rod).empty());
        QVERIFY(rod->getParamData()->getParamDataList().empty());
    }
}

// The left side board decides the height even with bottom boards before and after it in the child
// list. The slide keeps its own depth of 350, not the board's 300, since the JSON does not ask for
// the panel's depth.
void TestDrawerFittings::slidesOnLeftSide()
{
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    addPanel(*drawer, "diban", 0, 380);
    QVERIFY(addPanel(*drawer, "zuoceban", 20, 300));
    addPanel(*drawer, "diban", 60, 380);
    Drawer::loadGuide(drawer.get(), guide());
    const std::vector<Ironware *> slides = childrenOf<Ironware>(*drawer);
    QCOMPARE(slides.size(), std::size_t(2));
    for (int i = 0; i < 2; ++i) {
        const ParamData *d = slides[i]->getParamData();
        QCOMPARE(d->getName(), std::string("滑轨"));
        // Positions are stored as expressions, so they follow later changes of dw and sd; the node
        // check below shows their evaluated values, 550 and -400.
        QCOMPARE(d->getProperty("pos_x"), std::string(i ? "dw" : "0"));
        QCOMPARE(d->getProperty("pos_y"), std::string("-sd"));
        QCOMPARE(d->getProperty("pos_z"), std::string("50.000000")); // 20 + 10 + 40/2
        QCOMPARE(d->getProperty("depth"), std::string("350.000000"));
        QCOMPARE(d->getProperty("width"), std::string("12.000000"));
        QCOMPARE(slides[i]->get_IronwareType(""), std::string("DrawerGuide"));
        QCOMPARE(d->getProperty("modelFile"), std::string(".\\data\\model\\三节导轨.IVE"));
        QVERIFY(near(slides[i]->getPosition(), osg::Vec3d(i ? 550 : 0, -400, 50)));
        // The second slide is the first one turned half way round about y, so that it faces
        // inwards from the opposite side.
        const osg::Quat turn = i ? osg::Quat(osg::PI, osg::Vec3d(0, 1, 0)) : osg::Quat();
        QVERIFY(std::fabs(std::fabs(slides[i]->getAttitude().asVec4() * turn.asVec4()) - 1) < 1e-6);
    }
}

// Without a left side board the last bottom board is used, here the one at 60. isMiddle centres
// the slide on the board's thickness instead of using posz and the slide's height.
void TestDrawerFittings::slidesOnLaterBottom()
{
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    addPanel(*drawer, "diban", 0, 380);
    addPanel(*drawer, "diban", 60, 250);
    Json::Value g = guide();
    g["isMiddle"] = true;
    g["isDepthByPanel"] = true;
    g["name"] = 5; // not a string: the default name
    Drawer::loadGuide(drawer.get(), g);
    const std::vector<Ironware *> slides = childrenOf<Ironware>(*drawer);
    QCOMPARE(slides.size(), std::size_t(2));
    const ParamData *d = slides[0]->getParamData();
    QCOMPARE(d->getName(), std::string("滑轨"));
    QCOMPARE(d->getProperty("pos_z"), std::string("69.000000")); // 60 + 18/2
    QCOMPARE(d->getProperty("depth"), std::string("250.000000")); // the panel's depth
}

// Holes need both a usable diameter and a depth; a diameter of 0.005 already counts as none. The
// slides themselves are still created in these rows.
void TestDrawerFittings::slideHoles_data()
{
    QTest::addColumn<float>("diameter");
    QTest::addColumn<float>("holdDepth");
    QTest::addColumn<int>("holes");
    QTest::newRow("holes") << 4.0f << 10.0f << 4;
    QTest::newRow("diameter 0.005") << 0.005f << 10.0f << 0;
    QTest::newRow("depth 0") << 4.0f << 0.0f << 0;
}

void TestDrawerFittings::slideHoles()
{
    QFETCH(float, diameter);
    QFETCH(float, holdDepth);
    QFETCH(int, holes);
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    addPanel(*drawer, "zuoceban", 20, 300);
    Drawer::loadGuide(drawer.get(), guide(diameter, holdDepth));
    const std::vector<Ironware *> slides = childrenOf<Ironware>(*drawer);
    QCOMPARE(slides.size(), std::size_t(2));
    for (Ironware *slide : slides) {
        const std::vector<VHoldProduce *> h = childrenOf<VHoldProduce>(*slide);
        QCOMPARE(int(h.size()), holes);
        if (!holes)
            continue;
        // 50 from each end of the 350 slide, on both sides of its width 12
        const osg::Vec3d at[] = {{0, 300, 0}, {12, 300, 0}, {0, 50, 0}, {12, 50, 0}};
        // The holes point in opposite directions along x, a quarter turn either way about y,
        // alternating between the two faces of the slide in the same order as the positions.
        const osg::Quat down(osg::PI_2, osg::Vec3d(0, -1, 0)), up(osg::PI_2, osg::Vec3d(0, 1, 0));
        const osg::Quat turns[] = {down, up, down, up};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(near(h[i]->getPosition(), at[i]));
            QVERIFY(std::fabs(std::fabs(h[i]->getAttitude().asVec4() * turns[i].asVec4()) - 1) < 1e-6);
            QCOMPARE(h[i]->get_diameterVal(0), 4.0f);
            QCOMPARE(h[i]->getParamData()->getProperty("height"), std::string("10.000000"));
        }
    }
}

void TestDrawerFittings::slideBadJsonAndNoPanel()
{
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    addPanel(*drawer, "zuoceban", 20, 300);
    const unsigned before = drawer->getNumChildren();
    Json::Value g = guide();
    // Text where a number is expected makes the JSON library throw. The child count has to be
    // unchanged afterwards, so the values must be read before any slide is added.
    g["depth"] = "350";
    QVERIFY_EXCEPTION_THROWN(Drawer::loadGuide(drawer.get(), g), Json::LogicError);
    QCOMPARE(drawer->getNumChildren(), before);

    osg::ref_ptr<Drawer> bare = makeDrawer(500);
    // A right side board alone is not accepted as a support: the loader logs a message and adds
    // nothing.
    addPanel(*bare, "youceban", 20, 300);
    osg::ref_ptr<NotifyCapture> capture = new NotifyCapture;
    // Holding the old handler in a ref_ptr keeps it from being deleted when it is replaced. It is
    // put back before the checks, since a failing check leaves the function at once.
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    osg::setNotifyHandler(capture.get());
    Drawer::loadGuide(bare.get(), guide());
    osg::setNotifyHandler(previous.get());
    QVERIFY(capture->lines.contains("没有左侧板或底板无法安装滑轨"));
    QVERIFY(childrenOf<Ironware>(*bare).empty());
}

void TestDrawerFittings::handle()
{
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    Drawer::setupHandle(drawer.get());
    const std::vector<Ironware *> h = childrenOf<Ironware>(*drawer);
    QCOMPARE(h.size(), std::size_t(1));
    QCOMPARE(h[0]->getName(), std::string("拉手"));
    QCOMPARE(h[0]->get_IronwareType(""), std::string("DoorHandle"));
    QCOMPARE(h[0]->getParamData()->getProperty("modelFile"),
             Ironware::GetDefaultModelFile(IronwareType::DoorHandle));
    // Centred on the front: 550 / 2 = 275 across, 150 / 2 = 75 up, and y at -sd.
    QVERIFY(near(h[0]->getPosition(), osg::Vec3d(275, -400, 75)));
}

// The insert is a lattice laid on its back, so its height runs along the drawer's depth and its
// depth along the drawer's height. That is why 150 - 10 - 12 - 0 = 128 appears as depth and 400 -
// 30 = 370 as height.
void TestDrawerFittings::latticeInsert()
{
    osg::ref_ptr<Drawer> drawer = makeDrawer(500);
    Drawer::creatLatticeRack(drawer.get());
    const std::vector<WineLattice *> l = childrenOf<WineLattice>(*drawer);
    QCOMPARE(l.size(), std::size_t(1));
    const ExpressionData *d = l[0]->getParamData();
    QCOMPARE(d->getDataType(), std::string("WineLattice"));
    QCOMPARE(d->getName(), std::string("抽屉格"));
    QCOMPARE(d->getCondition(), std::string("1"));
    const std::pair<const char *, const char *> expected[] = {
        {"veneer", "樱桃木"},
        {"WineLatticeType", "0"},
        {"HExtend", "1"},
        {"VExtend", "1"},
        {"width", "500.000000"},
        {"depth", "128.000000"},  // inner height sh - bi - bt - lid
        {"height", "370.000000"}, // inner depth sd - 2*st
        {"HNums", "3"},           // "vnum"
        {"VNums", "2"},           // "hnum"
        {"PanelThick", "12.000000"},
        {"AutoFill", "1"},
        {"GapDepthOffSet", "5"},
        {"Radius", "0.000000"},
        {"pos_x", "25.000000"},
        {"pos_y", "-15.000000"},
        {"pos_z", "150.000000"},
    };
    for (const auto &e : expected)
        QCOMPARE(d->getProperty(e.first), std::string(e.second));
    std::istringstream in(d->getProperty("attitude"));
    // A default Quat is the identity. If the text could not be read, the dot product with the
    // quarter turn would be about 0.707 and the check would fail.
    osg::Quat q;
    in >> q.x() >> q.y() >> q.z() >> q.w();
    // The quarter turn about x carries the lattice's z axis to the drawer's -y, so the 370 runs
    // from y -15 to -385.
    QVERIFY(std::fabs(std::fabs(q.asVec4() * osg::Quat(osg::PI_2, osg::Vec3d(1, 0, 0)).asVec4()) - 1)
            < 1e-6);
    // The boards were laid out: 3 across, 2 along.
    int vertical = 0, horizontal = 0;
    // Each comparison adds 0 or 1, so the sums count the boards by name and confirm that the
    // lattice was really built, not just described.
    for (BaseUnit *b : l[0]->getBaseUnitChildren(false)) {
        vertical += b->getParamData()->getName() == "格竖板";
        horizontal += b->getParamData()->getName() == "格横板";
    }
    QCOMPARE(vertical, 3);
    QCOMPARE(horizontal, 2);
}

QTEST_MAIN(TestDrawerFittings)
#include "tst_drawerfittings.moc"
