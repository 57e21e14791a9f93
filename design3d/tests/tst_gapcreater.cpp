/*
 * Checks how a notch is cut into a unit and closed with panels. The lower layer is a creator
 * chosen by direction and location: given a thickness and a gap box, it yields the volumes to cut
 * with and the data of the closing panels. The upper layer, GapCreater, places the gap box inside
 * a unit in setGap, picks the creator and hands the panel requests to it, so setGap must succeed
 * before panels are asked for. Boxes and panel data are turned into short strings, which lets the
 * tables state whole results in one line. The remaining tests cover refused positions,
 * intersection with a panel and snapping to its sides.
 */
#include "PanelFixtures.h"
#include "UnitTestKinds.h"

#include "panel/GapCreater.h"
#include "panel/GapCreaterKinds.h"

#include <osg/ComputeBoundsVisitor>

#include <QTest>

#include <algorithm>
#include <memory>

using namespace braskod;
using Box = osg::BoundingBoxImpl<osg::Vec3f>;

// Needed for the Box column in snapping_data: QTest carries table values by their meta type.
Q_DECLARE_METATYPE(Box)

namespace {

// The box a polytope of six axis planes encloses.
Box polytopeBox(const osg::Polytope &polytope)
{
    // Starts inside out, so an axis that lacks a plane shows up as absurd limits in the compared
    // text.
    Box box;
    for (const osg::Plane &plane : polytope.getPlaneList()) {
        // A point p is inside when n*p + d >= 0. A normal along +x with d = -18 means x >= 18, so
        // the minimum is -d; a normal along -x with d = 118 means x <= 118, so the maximum is d.
        const osg::Vec3d n = plane.getNormal();
        for (int axis = 0; axis < 3; ++axis) {
            if (n[axis] > 0.5)
                box._min[axis] = float(-plane[3]);
            else if (n[axis] < -0.5)
                box._max[axis] = float(plane[3]);
        }
    }
    return box;
}

// Prints the x, y and z ranges in that order; the default number format writes 18.0f as 18, which
// keeps the expected strings short.
QString text(const Box &b)
{
    return QStringLiteral("%1..%2 %3..%4 %5..%6")
        .arg(b.xMin()).arg(b.xMax()).arg(b.yMin()).arg(b.yMax()).arg(b.zMin()).arg(b.zMax());
}

// Goes through a double so that "100" and "100.000000" read alike. A missing property becomes nan
// in the output instead of an exception from std::stod.
QString number(const ParamData &data, const char *key)
{
    return QString::number(std::stod(data.getProperty(key, "nan")));
}

// One closing panel as "direction width depth height x y z grain", sorted: the sets are
// ordered by address.
QStringList describe(const std::set<osg::ref_ptr<ParamData>> &set)
{
    QStringList out;
    for (const auto &data : set) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(QString::fromStdString(data->getProperty("direction", "")), number(*data, "width"),
                        number(*data, "depth"), number(*data, "height"), number(*data, "pos_x"),
                        number(*data, "pos_y"), number(*data, "pos_z"),
                        QString::fromStdString(data->getProperty("textureDir", "")));
    }
    out.sort();
    return out;
}

// The arguments are the three minima, then the three maxima: 100 wide in x, 200 high in y (500 to
// 700) and 560 deep in z.
const Box kGap(0, 500, 0, 100, 700, 560);

// Returns null where no creator exists for the position. Otherwise the creator is ready to use,
// since size and box are both set before it is handed out.
std::unique_ptr<IGapCreater> makeCreater(GapLocationDir direction, GapLocation location, float size = 18)
{
    std::unique_ptr<IGapCreater> creater(createGapCreater(direction, location));
    if (creater) {
        creater->setSize(size);
        creater->setBox(kGap);
    }
    return creater;
}

// Opens the protected steps.
class OpenGapCreater : public GapCreater
{
public:
    using GapCreater::creater;
    using GapCreater::fixGapBoxSize;
    using GapCreater::gapBox;
    using GapCreater::getIntersectionGapBox;
    using GapCreater::getLocateGapBox;
    using GapCreater::getPanelCreateMask;
    using GapCreater::isExtendLocation;
    using GapCreater::unitBox;
};

// A unit 600 wide, 720 high and 560 deep, drawn as one box from the origin.
osg::ref_ptr<TestUnit> makeUnit()
{
    // The depth property spans y and height spans z, so the unit's box is 0..600, 0..720, 0..560.
    // The rebuild is what gives the unit something to measure.
    osg::ref_ptr<TestUnit> unit = new TestUnit;
    ParamData *data = unit->getorCreateParamData();
    data->setProperty("width", std::string("600"));
    data->setProperty("depth", std::string("720"));
    data->setProperty("height", std::string("560"));
    unit->rebuild();
    return unit;
}

} // namespace

// Slots ending in _data fill the rows that the slot of the same name fetches by column name. The
// first group drives the creators directly on kGap, the second goes through GapCreater.
class TestGapCreater : public QObject
{
    Q_OBJECT

private slots:
    void registry_data();
    void registry();
    void cornerCutVolumes();
    void secondBoxes_data();
    void secondBoxes();
    void bigBoxVolume();
    void closingPanels_data();
    void closingPanels();
    void closingPanelNames();

    void locateGapBox_data();
    void locateGapBox();
    void refusedPositions_data();
    void refusedPositions();
    void wrongPosition();
    void failedSetGapDropsCreater();
    void createGapPanelThroughGap();
    void intersectionInPanelCoordinates();
    void snapping_data();
    void snapping();
    void extendLocations();
};

void TestGapCreater::registry_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("kind");
    QTest::newRow("Z LU") << int(Z) << int(LU) << "LU_Z";
    QTest::newRow("Z U") << int(Z) << int(U) << "U_Z";
    QTest::newRow("Z RU") << int(Z) << int(RU) << "RU_Z";
    QTest::newRow("Z LD") << int(Z) << int(LD) << "LD_Z";
    QTest::newRow("Z RD") << int(Z) << int(RD) << "RD_Z";
    QTest::newRow("X LU") << int(X) << int(LU) << "LU_X";
    QTest::newRow("X U") << int(X) << int(U) << "U_X";
    QTest::newRow("X RU") << int(X) << int(RU) << "RU_X";
    QTest::newRow("X LD") << int(X) << int(LD) << "LD_X";
    QTest::newRow("X RD") << int(X) << int(RD) << "RD_X";
    // An empty kind marks a position that must give no creator: the plain left, right and lower
    // sides, a direction other than Z and X, and a location outside the known ones.
    QTest::newRow("Z L") << int(Z) << int(L) << "";
    QTest::newRow("X R") << int(X) << int(R) << "";
    QTest::newRow("Z D") << int(Z) << int(D) << "";
    QTest::newRow("direction 1") << 1 << int(LU) << "";
    QTest::newRow("location 8") << int(Z) << 8 << "";
}

void TestGapCreater::registry()
{
    QFETCH(int, direction);
    QFETCH(int, location);
    QFETCH(QString, kind);
    std::unique_ptr<IGapCreater> creater(
        createGapCreater(GapLocationDir(direction), GapLocation(location)));
    if (kind.isEmpty()) {
        QVERIFY(!creater);
        return;
    }
    QVERIFY(creater);
    QCOMPARE(int(creater->getDirection()), direction);
    QCOMPARE(int(creater->getLocation()), location);
    const bool second = dynamic_cast<SecondBoxGapCreater *>(creater.get()) != nullptr;
    // The five Z kinds and LD_X cut with a second box; the other four X kinds cut with one
    // enlarged box. The next check makes the two families exclude each other.
    QCOMPARE(second, kind.endsWith("_Z") || kind == "LD_X");
    QCOMPARE(dynamic_cast<BigBoxGapCreater *>(creater.get()) != nullptr, !second);
    // Each call makes a new object.
    std::unique_ptr<IGapCreater> again(createGapCreater(GapLocationDir(direction), GapLocation(location)));
    // Both objects are alive here, so differing addresses do prove two objects.
    QVERIFY(again.get() != creater.get());
}

void TestGapCreater::cornerCutVolumes()
{
    auto creater = makeCreater(Z, LU);
    const std::vector<osg::Polytope> volumes = creater->getCutPolytopes();
    // The first volume is the gap itself. The second makes room for the closing panels: with size
    // 18 it moves x from 0..100 to 18..118 and lowers the bottom from 500 to 482.
    QCOMPARE(volumes.size(), size_t(2));
    QCOMPARE(text(polytopeBox(volumes[0])), text(kGap));
    QCOMPARE(text(polytopeBox(volumes[1])), QStringLiteral("18..118 482..700 0..560"));

    // Read with pos_y as the top edge, the X panel covers y 500..700 at x 100, and the Y panel
    // covers 482..500 starting at x 18. Both lie in the strip that the second volume adds to the
    // gap.
    QCOMPARE(describe(creater->createGapPanelData(nullptr)),
             QStringList({"X 18 200 560 100 700 0 0", "Y 100 18 560 18 500 0 1"}));
}

void TestGapCreater::secondBoxes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("second");
    // Against kGap with size 18, LU shifts x by +18, RU by -18, and U grows it on both sides. The
    // three upper kinds only lower the bottom to 482; the lower Z kinds also raise the top to 718.
    QTest::newRow("LU_Z") << int(Z) << int(LU) << "18..118 482..700 0..560";
    QTest::newRow("U_Z") << int(Z) << int(U) << "-18..118 482..700 0..560";
    QTest::newRow("RU_Z") << int(Z) << int(RU) << "-18..82 482..700 0..560";
    QTest::newRow("LD_Z") << int(Z) << int(LD) << "18..118 482..718 0..560";
    QTest::newRow("RD_Z") << int(Z) << int(RD) << "-18..82 482..718 0..560";
    // The one X kind here leaves x and the bottom at 500 alone and grows the top to 718 and the
    // far z end to 578.
    QTest::newRow("LD_X") << int(X) << int(LD) << "0..100 500..718 0..578";
}

void TestGapCreater::secondBoxes()
{
    QFETCH(int, direction);
    QFETCH(int, location);
    QFETCH(QString, second);
    auto creater = makeCreater(GapLocationDir(direction), GapLocation(location));
    auto *kind = dynamic_cast<SecondBoxGapCreater *>(creater.get());
    QVERIFY(kind);
    QCOMPARE(text(kind->getSecondBox()), second);
    const auto volumes = kind->getCutPolytopes();
    QCOMPARE(volumes.size(), size_t(2));
    QCOMPARE(text(polytopeBox(volumes[1])), second);

    // A second box turned inside out (a negative size larger than the gap) is not cut with.
    kind->setSize(-300);
    // For LU_Z the bottom becomes 500 + 300 = 800, above the top at 700, so the gap itself is the
    // only volume left.
    QCOMPARE(kind->getCutPolytopes().size(), size_t(1));
}

void TestGapCreater::bigBoxVolume()
{
    for (GapLocation location : {LU, U, RU, RD}) {
        auto creater = makeCreater(X, location);
        const auto volumes = creater->getCutPolytopes();
        QCOMPARE(volumes.size(), size_t(1));
        // The gap grows by the size on all six sides, whatever the location: x 0..100 becomes
        // -18..118, and z 0..560 becomes -18..578.
        QCOMPARE(text(polytopeBox(volumes[0])), QStringLiteral("-18..118 482..718 -18..578"));
    }
}

void TestGapCreater::closingPanels_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("location");
    QTest::addColumn<QStringList>("panels");
    // These four are the upright panels, named by the side of the gap they close. On the minimum
    // side the position is one thickness outside the gap, at -18; on the maximum side it is the
    // gap's own limit, 100 or 560.
    const QString xMin = "X 18 200 560 -18 700 0 0";
    const QString xMax = "X 18 200 560 100 700 0 0";
    const QString zMin = "Z 100 200 18 0 700 -18 1";
    const QString zMax = "Z 100 200 18 0 700 560 1";
    QTest::newRow("LU_Z") << int(Z) << int(LU) << QStringList{xMax, "Y 100 18 560 18 500 0 1"};
    // The Y panel starts at x 18 and is 100 wide, so it ends at 118, flush with the outer face of
    // the X panel standing at 100..118.
    QTest::newRow("U_Z") << int(Z) << int(U) << QStringList{xMin, xMax, "Y 136 18 560 -18 500 0 1"};
    // With an upright on both sides the Y panel must reach under both: 100 + 2*18 = 136, starting
    // at -18.
    QTest::newRow("RU_Z") << int(Z) << int(RU) << QStringList{xMin, "Y 100 18 560 -18 500 0 1"};
    // For the lower kinds the Y panel closes the gap from above: its top is 700 + 18 = 718.
    QTest::newRow("LD_Z") << int(Z) << int(LD) << QStringList{xMax, "Y 100 18 560 18 718 0 1"};
    QTest::newRow("RD_Z") << int(Z) << int(RD) << QStringList{xMin, "Y 100 18 560 -18 718 0 1"};
    // Along X the Y panel grows in z instead: 560 + 18 = 578 with one upright, and 560 + 2*18 =
    // 596 for U_X below.
    QTest::newRow("LU_X") << int(X) << int(LU) << QStringList{zMax, "Y 100 18 578 0 500 0 1"};
    QTest::newRow("U_X") << int(X) << int(U) << QStringList{zMin, zMax, "Y 100 18 596 0 500 -18 1"};
    QTest::newRow("RU_X") << int(X) << int(RU) << QStringList{zMin, "Y 100 18 578 0 500 -18 1"};
    QTest::newRow("LD_X") << int(X) << int(LD) << QStringList{zMax, "Y 100 18 578 0 718 0 1"};
    QTest::newRow("RD_X") << int(X) << int(RD) << QStringList{zMin, "Y 100 18 578 0 718 -18 1"};
}

void TestGapCreater::closingPanels()
{
    QFETCH(int, direction);
    QFETCH(int, location);
    QFETCH(QStringList, panels);
    auto creater = makeCreater(GapLocationDir(direction), GapLocation(location));
    // The rows list panels in reading order, while describe returns them sorted as strings, so
    // both sides need the same order.
    panels.sort();
    QCOMPARE(describe(creater->createGapPanelData(nullptr)), panels);

    // Grain across: a wide, shallow gap turns the grain of the Z and X slabs.
    creater->setBox(Box(0, 0, 0, 300, 100, 50));
    for (const auto &data : creater->createGapPanelData(nullptr)) {
        // In kGap the Z panel is 100 by 200 with grain 1 and the X panel 200 by 560 with grain 0.
        // Here they are 300 by 100 and 100 by 50, so both values flip. The Y panel is not checked.
        const std::string dir = data->getProperty("direction", "");
        if (dir == "Z")
            QCOMPARE(data->getProperty("textureDir", ""), std::string("0"));
        else if (dir == "X")
            QCOMPARE(data->getProperty("textureDir", ""), std::string("1"));
    }
}

void TestGapCreater::closingPanelNames()
{
    auto creater = makeCreater(Z, U);
    osg::ref_ptr<ParamData> unnamed = new ParamData;
    unnamed->setProperty("material", std::string("橡木"));
    // Copied before the name is set, so both templates carry the material and just this one has a
    // name.
    osg::ref_ptr<ParamData> named = new ParamData(*unnamed);
    named->setName("背板");
    // A child entry, there to show below that nested data is copied and not shared with the
    // template.
    named->addParamData(new ParamData);

    for (const auto &data : creater->createGapPanelData(unnamed.get())) {
        // A template without a name gets this default name; a named one passes its own name on.
        QCOMPARE(data->getName(), std::string("缺口板"));
        QCOMPARE(data->getProperty("material", ""), std::string("橡木"));
        // Sizes are written as text with a decimal point, which is why the other tests compare
        // them as numbers.
        QCOMPARE(data->getProperty("width", "").find('.') != std::string::npos, true);
    }
    // The creator works on copies: neither the default name nor the sizes may end up in the
    // template.
    QVERIFY(unnamed->getName().empty());
    QVERIFY(!unnamed->isHasProperty("width"));
    for (const auto &data : creater->createGapPanelData(named.get())) {
        QCOMPARE(data->getName(), std::string("背板"));
        QCOMPARE(data->getParamDataList().size(), size_t(1));
        QVERIFY(data->getParamDataList().front() != named->getParamDataList().front());
    }

    // A template panel without data still gives fresh panels, each on its own data.
    osg::ref_ptr<Panel> bare = new Panel;
    const auto panels = creater->createGapPanel(bare.get());
    QCOMPARE(panels.size(), size_t(3));
    std::set<ParamData *> datas;
    for (const auto &panel : panels) {
        QVERIFY(panel->getParamData());
        QCOMPARE(panel->getParamData()->getName(), std::string("缺口板"));
        // The new panels hang under no node yet; adding them to a scene is left to the caller.
        QCOMPARE(panel->getNumParents(), 0u);
        datas.insert(panel->getParamData());
    }
    // The set holds addresses, so a size of three means that no two panels share their data.
    QCOMPARE(datas.size(), size_t(3));
    QCOMPARE(creater->createGapPanel(nullptr).size(), size_t(3));
}

void TestGapCreater::locateGapBox_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("location");
    QTest::addColumn<float>("offset");
    QTest::addColumn<QString>("box");
    // Comparing masks with boxes, the bits stand for the gap's z maximum, z minimum, x minimum, x
    // maximum, y minimum and y maximum. A bit is 1 where that side lies inside the unit and needs
    // closing. For Z LU, x ends at 100 and y starts at 520, hence 000110.
    QTest::addColumn<QString>("mask");
    // Unit 0..600 x 0..720 x 0..560; width 100, height 200.
    QTest::newRow("Z LU") << int(Z) << int(LU) << 0.f << "0..100 520..720 0..560" << "000110";
    // The right and upper kinds measure from the far sides: 600 - 100 = 500 and 720 - 200 = 520.
    QTest::newRow("Z RU") << int(Z) << int(RU) << 0.f << "500..600 520..720 0..560" << "001010";
    QTest::newRow("Z LD") << int(Z) << int(LD) << 0.f << "0..100 0..200 0..560" << "000101";
    QTest::newRow("Z RD") << int(Z) << int(RD) << 0.f << "500..600 0..200 0..560" << "001001";
    // U touches neither the left nor the right side, so the offset sets its start, 50, and both x
    // bits are 1.
    QTest::newRow("Z U") << int(Z) << int(U) << 50.f << "50..150 520..720 0..560" << "001110";
    // Along X the gap runs through the full width of 600, and the gap width of 100 is measured in
    // z.
    QTest::newRow("X LU") << int(X) << int(LU) << 0.f << "0..600 520..720 0..100" << "100010";
    QTest::newRow("X U") << int(X) << int(U) << 230.f << "0..600 520..720 230..330" << "110010";
    QTest::newRow("X RD") << int(X) << int(RD) << 0.f << "0..600 0..200 460..560" << "010001";
}

void TestGapCreater::locateGapBox()
{
    QFETCH(int, direction);
    QFETCH(int, location);
    QFETCH(float, offset);
    QFETCH(QString, box);
    QFETCH(QString, mask);
    osg::ref_ptr<TestUnit> unit = makeUnit();
    OpenGapCreater gap;
    // After the unit come the panel thickness, location, direction, gap width, gap height and
    // offset.
    gap.setGap(unit.get(), 18, GapLocation(location), GapLocationDir(direction), 100, 200, offset);
    QCOMPARE(text(gap.unitBox()), QStringLiteral("0..600 0..720 0..560"));
    QCOMPARE(text(gap.gapBox()), box);
    QCOMPARE(text(gap.getLocateGapBox()), box);
    QString bits;
    for (bool b : gap.getPanelCreateMask(gap.gapBox()))
        bits += b ? '1' : '0';
    QCOMPARE(bits, mask);
    QVERIFY(gap.creater());
    // The creator must have received the mask, size and box that GapCreater worked out, since the
    // closing panels are built from the creator.
    QCOMPARE(gap.creater()->getMask(), gap.getPanelCreateMask(gap.gapBox()));
    QCOMPARE(gap.creater()->getSize(), 18.f);
    QCOMPARE(text(gap.creater()->getBox()), box);
}

void TestGapCreater::refusedPositions_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("location");
    QTest::newRow("L") << int(Z) << int(L);
    QTest::newRow("R") << int(Z) << int(R);
    QTest::newRow("D") << int(X) << int(D);
    QTest::newRow("direction 1") << 1 << int(LU);
}

void TestGapCreater::refusedPositions()
{
    QFETCH(int, direction);
    QFETCH(int, location);
    osg::ref_ptr<TestUnit> unit = makeUnit();
    GapCreater gap;
    try {
        gap.setGap(unit.get(), 18, GapLocation(location), GapLocationDir(direction), 100, 200, 0);
        QFAIL("refused position accepted");
    } catch (const std::logic_error &e) {
        // The text is compared because setGap throws the same exception type for a misplaced box,
        // with another message.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("该位置不能进行开缺"));
    }
}

void TestGapCreater::wrongPosition()
{
    GapCreater gap;
    // A unit that draws nothing has no box; no unit at all is the same.
    osg::ref_ptr<TestUnit> empty = new TestUnit;
    // The casts give the list one element type; a TestUnit pointer beside nullptr would not
    // deduce.
    for (BaseUnit *unit : {static_cast<BaseUnit *>(empty.get()), static_cast<BaseUnit *>(nullptr)}) {
        try {
            gap.setGap(unit, 18, LU, Z, 100, 200, 0);
            QFAIL("no unit box accepted");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("缺口位置错误"));
        }
    }
    // A negative width turns the gap box inside out.
    osg::ref_ptr<TestUnit> unit = makeUnit();
    // From the left side at 0 the box would end at x = -700, so its maximum lies below its
    // minimum.
    QVERIFY_EXCEPTION_THROWN(gap.setGap(unit.get(), 18, LU, Z, -700, 200, 0), std::logic_error);
}

void TestGapCreater::failedSetGapDropsCreater()
{
    osg::ref_ptr<TestUnit> unit = makeUnit();
    OpenGapCreater gap;
    // Without an earlier setGap there is no creator, so both requests throw instead of returning
    // an empty result.
    QVERIFY_EXCEPTION_THROWN(gap.createGapPanelData(nullptr), std::logic_error);
    QVERIFY_EXCEPTION_THROWN(gap.createGapPanel(nullptr), std::logic_error);
    gap.setGap(unit.get(), 18, LU, Z, 100, 200, 0);
    QCOMPARE(gap.createGapPanelData(nullptr).size(), size_t(2));
    // A refused call must also discard the creator of the earlier successful one; otherwise the
    // next request would return panels for the old gap.
    QVERIFY_EXCEPTION_THROWN(gap.setGap(unit.get(), 18, L, Z, 100, 200, 0), std::logic_error);
    QVERIFY(!gap.creater());
    try {
        gap.createGapPanel(nullptr);
        QFAIL("no creator");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("该位置不能进行开缺"));
    }
}

void TestGapCreater::createGapPanelThroughGap()
{
    osg::ref_ptr<TestUnit> unit = makeUnit();
    GapCreater gap;
    gap.setGap(unit.get(), 18, U, X, 100, 200, 230);
    osg::ref_ptr<Panel> templ = makePanel("600", "400", "18");
    const auto panels = gap.createGapPanel(templ.get());
    QCOMPARE(panels.size(), size_t(3));
    QStringList described;
    std::set<osg::ref_ptr<ParamData>> datas;
    for (const auto &panel : panels) {
        QCOMPARE(panel->getParamData()->getName(), std::string("板"));
        QVERIFY(panel->getParamData() != templ->getParamData());
        datas.insert(panel->getParamData());
    }
    // The gap is z 230..330 with its bottom at y 520. The Z panels stand at 230 - 18 = 212 and at
    // 330, and the Y panel reaches under both: 100 + 2*18 = 136 from z 212. The Z panels are 600
    // by 200, wider than high, hence grain 0.
    QCOMPARE(describe(datas), QStringList({"Y 600 18 136 0 520 212 0", "Z 600 200 18 0 720 212 0",
                                           "Z 600 200 18 0 720 330 0"}));
    // The template keeps its own sizes.
    QCOMPARE(templ->getParamData()->getProperty("width", ""), std::string("600"));
}

void TestGapCreater::intersectionInPanelCoordinates()
{
    // A 600 x 400 x 18 panel lying at z 100 in the unit; the volume covers its top-left
    // 100 x 150 and runs through it.
    osg::ref_ptr<TestUnit> unit = makeUnit();
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    // Set before the rebuild so that the panel is built with this position.
    panel->getParamData()->setProperty("pos_z", std::string("100"));
    QVERIFY(panel->rebuild());
    unit->addChild(panel.get());
    osg::ComputeBoundsVisitor bounds;
    panel->accept(bounds);
    // The top edge is measured rather than assumed, and the volume below is laid against it.
    const osg::BoundingBox placed = bounds.getBoundingBox();

    OpenGapCreater gap;
    gap.setGap(unit.get(), 18, LU, Z, 100, 200, 0);
    osg::Polytope volume;
    // The volume sticks out by 5 at the left and top and runs well past the panel in z, so a
    // correct result has to be clipped to the panel and cannot simply repeat the volume.
    volume.setToBoundingBox(osg::BoundingBox(-5, placed.yMax() - 150, 0, 100, placed.yMax() + 5, 560));
    // An inside-out box is one that valid() rejects, so a box the call leaves alone can be told
    // from one it fills.
    Box gapBox(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    Box panelBox = gapBox;
    gap.getIntersectionGapBox(panel.get(), volume, gapBox, panelBox);

    osg::BoundingBox own;
    QVERIFY(panel->getBoundingBox(own, nullptr));
    QCOMPARE(text(panelBox), text(own));
    // In the panel's own frame: from its left side, from its top edge down 150, through it.
    QVERIFY(std::abs(gapBox.xMin() - own.xMin()) < 1e-3f);
    // The tolerance allows for rounding in the change of coordinates. The volume ends at x 100 in
    // the unit, which is 100 from the panel's left side.
    QVERIFY(std::abs(gapBox.xMax() - (own.xMin() + 100)) < 1e-3f);
    QVERIFY(std::abs(gapBox.yMax() - own.yMax()) < 1e-3f);
    QVERIFY(std::abs(gapBox.yMin() - (own.yMax() - 150)) < 1e-3f);
    QVERIFY(std::abs(gapBox.zMin() - own.zMin()) < 1e-3f);
    QVERIFY(std::abs(gapBox.zMax() - own.zMax()) < 1e-3f);

    // A volume that misses the panel: the cut projects the faces onto its planes, so the box
    // is flat (the notch steps skip boxes with an extent within 0.01 of zero).
    Box missed(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    Box panelBox2 = missed;
    osg::Polytope away;
    // The panel lies at z 100, and this volume begins at z 300.
    away.setToBoundingBox(osg::BoundingBox(0, 0, 300, 100, 100, 400));
    gap.getIntersectionGapBox(panel.get(), away, missed, panelBox2);
    const osg::Vec3f extent = missed._max - missed._min;
    QVERIFY(!missed.valid() || std::min({extent.x(), extent.y(), extent.z()}) <= 0.01f);
    // The panel's own box is reported even though the cut finds nothing of it.
    QVERIFY(panelBox2.valid());

    // A panel without a built outline has no box: both stay as passed in.
    osg::ref_ptr<Panel> bare = new Panel;
    unit->addChild(bare.get());
    Box g(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX), p = g;
    gap.getIntersectionGapBox(bare.get(), volume, g, p);
    QVERIFY(!g.valid());
    QVERIFY(!p.valid());
}

void TestGapCreater::snapping_data()
{
    QTest::addColumn<Box>("gap");
    QTest::addColumn<QString>("snapped");
    // Panel 0..600 x -400..0; size 18, so within 19 of a side snaps to it.
    QTest::newRow("clear of every side") << Box(100, -300, 0, 200, -100, 18) << "100..200 -300..-100 0..18";
    // The left side is 18.5 away and the top edge also 18.5, both under 19, so they move to 0; the
    // other limits stay.
    QTest::newRow("near left and top") << Box(18.5f, -150, 0, 100, -18.5f, 18) << "0..100 -150..0 0..18";
    // The limit itself is excluded: at a distance of exactly 19 nothing moves.
    QTest::newRow("exactly 19 off stays") << Box(19, -150, 0, 100, -19, 18) << "19..100 -150..-19 0..18";
    // 590 is 10 from the right side at 600, and -390 is 10 from the bottom at -400.
    QTest::newRow("near right and bottom") << Box(300, -390, 0, 590, -100, 18) << "300..600 -400..-100 0..18";
    // Limits outside the panel are pulled back to its sides in x and y, but z stays at -5..30:
    // thickness is not snapped.
    QTest::newRow("beyond the sides") << Box(-10, -410, -5, 610, 10, 30) << "0..600 -400..0 -5..30";
}

void TestGapCreater::snapping()
{
    QFETCH(Box, gap);
    QFETCH(QString, snapped);
    osg::ref_ptr<TestUnit> unit = makeUnit();
    OpenGapCreater creater;
    // Called for the size of 18, from which the snapping distance comes.
    creater.setGap(unit.get(), 18, LU, Z, 100, 200, 0);
    // The gap box is changed in place; the panel box passed first serves as the reference.
    creater.fixGapBoxSize(Box(0, -400, 0, 600, 0, 18), gap);
    QCOMPARE(text(gap), snapped);
}

void TestGapCreater::extendLocations()
{
    QStringList extend;
    for (unsigned location = 0; location < 16; ++location) {
        if (OpenGapCreater::isExtendLocation(location))
            extend << QString::number(location);
    }
    // Read as four bits, the accepted values have both of the lower two bits set (3, 7, 11, 15) or
    // both of the upper two (12 to 15). One bit from each pair, such as 5 or 10, is not enough.
    QCOMPARE(extend, QStringList({"3", "7", "11", "12", "13", "14", "15"}));
}

QTEST_GUILESS_MAIN(TestGapCreater)
#include "tst_gapcreater.moc"
