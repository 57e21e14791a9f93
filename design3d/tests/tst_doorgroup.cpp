/*
 * Checks that a DoorGroup turns its stored parameters into panels, hinges and a handle of the
 * expected size, place and turn. The geometry cases run in a fixed order: makeDoor() stores the
 * outer sizes, setters add the options, rebuild() must report success, and then a static DoorGroup
 * loader adds the children. Results are read back from the door's child list by the helper
 * filters, so the cases cover what was stored as text as well as the built nodes. In door
 * coordinates x runs across the width, y through the thickness and z up the height. A last case
 * covers defaults, odd property text, the unit factory and visitor dispatch.
 */
#include "io/UnitIOFactory.h"
#include "io/UnitIOManager.h"
#include "model/DoorGroup.h"
#include "model/ModelUnits.h"
#include "model/UnitVisitor.h"
#include "panel/Panel.h"
#include "common/NumberText.h"

#include <QTest>

#include <cmath>

// QTest columns and QFETCH carry values through QVariant, which needs the element types declared
// here. Declaring Vec3f also makes QList<osg::Vec3f> usable as a column type.
Q_DECLARE_METATYPE(osg::Vec3f)
Q_DECLARE_METATYPE(osg::Vec4f)

namespace {

// Stores name and size as properties but does not rebuild, so that a test can still set options
// first. The ref_ptr keeps the door alive; the raw pointers handed out by the helpers below are
// good only as long as it is held.
osg::ref_ptr<DoorGroup> makeDoor(float W, float H, float D)
{
    osg::ref_ptr<DoorGroup> door = new DoorGroup;
    ParamData *data = door->getorCreateParamData();
    data->setName("左门");
    data->setProperty("width", velmor::fixedNumberText(W));
    data->setProperty("height", velmor::fixedNumberText(H));
    data->setProperty("depth", velmor::fixedNumberText(D));
    return door;
}

// Keeps the order of the door's child list, which the tests rely on when they index the result.
std::vector<Panel *> panels(const DoorGroup &door)
{
    std::vector<Panel *> found;
    for (BaseUnit *child : door.getBaseUnitChildren(false))
        if (Panel *p = dynamic_cast<Panel *>(child))
            found.push_back(p);
    return found;
}

// Reads parameter data rather than scene nodes, so fittings are judged by their stored properties.
// Both the data type and the IronwareType must match.
std::vector<ParamData *> ironware(const DoorGroup &door, const std::string &type)
{
    std::vector<ParamData *> found;
    for (ParamData *d : door.getParamDataChildren(false))
        if (d->getDataType() == "ConnectIronware" && d->getProperty("IronwareType") == type)
            found.push_back(d);
    return found;
}

// std::stof throws if a coordinate is not numeric text, so a malformed position ends the test
// instead of passing as zero.
osg::Vec3f posOf(const ParamData &d)
{
    return osg::Vec3f(std::stof(d.getProperty("pos_x")), std::stof(d.getProperty("pos_y")),
                      std::stof(d.getProperty("pos_z")));
}

// The text holds x, y, z, w in that order. If it cannot be read the components stay zero, and such
// a quaternion fails sameTurn() because its dot product is 0, not 1.
osg::Quat attitudeOf(const ParamData &d)
{
    std::istringstream in(d.getProperty("attitude"));
    double x = 0, y = 0, z = 0, w = 0;
    in >> x >> y >> z >> w;
    return osg::Quat(x, y, z, w);
}

// The tolerance absorbs float rounding and the six decimals of stored text, as for 1000/3 kept as
// 333.333333.
bool near(const osg::Vec3f &a, const osg::Vec3f &b)
{
    return (a - b).length() < 1e-3f;
}

// A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
// Taking the absolute value accepts both.
bool sameTurn(const osg::Quat &a, const osg::Quat &b)
{
    return std::fabs(std::fabs(a.asVec4() * b.asVec4()) - 1.0) < 1e-6;
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data: the data slot fills the table,
// then the test slot runs once per row.
class TestDoorGroup : public QObject
{
    Q_OBJECT

private slots:
    void frameDoor_data();
    void frameDoor();
    void handleOnFrontFace();
    void slabDoors_data();
    void slabDoors();
    void doorPanelProperties();
    void hinges_data();
    void hinges();
    void handles_data();
    void handles();
    void accessorsFactoryVisitor();
};

// Box of a unit in its parent's coordinates.
static osg::BoundingBox boxInParent(BaseUnit &unit)
{
    // All eight corners are transformed because a rotation can swap which corner is the minimum.
    // The matrix starts as identity, so it ends up holding just this unit's own transform.
    osg::BoundingBox local, box;
    unit.getBoundingBox(local, nullptr);
    osg::Matrixd m;
    unit.computeLocalToWorldMatrix(m, nullptr);
    for (unsigned c = 0; c < 8; ++c)
        box.expandBy(local.corner(c) * m);
    return box;
}

// Two thicknesses show that the core is centred rather than at a fixed offset: its y is (18 - 8) /
// 2 = 5 in one row and (22 - 8) / 2 = 7 in the other.
void TestDoorGroup::frameDoor_data()
{
    QTest::addColumn<float>("D");
    QTest::newRow("D 18") << 18.0f;
    QTest::newRow("D 22") << 22.0f;
}

void TestDoorGroup::frameDoor()
{
    QFETCH(float, D);
    osg::ref_ptr<DoorGroup> door = makeDoor(600, 700, D);
    door->set_doorType(1);
    door->set_widthL(60);
    door->set_widthR(60);
    door->set_widthT(60);
    door->set_widthB(60);
    door->set_innerThick(8);
    door->set_slotDepthVal(5);
    QVERIFY(door->rebuild());
    DoorGroup::creatDoorGroup(door.get());
    const std::vector<Panel *> p = panels(*door);
    QCOMPARE(p.size(), std::size_t(5));
    // One row per panel, in the order the panels are created; the loop compares by index, so a
    // change of creation order fails here too.
    struct Expected
    {
        const char *name;
        float x, y, z, w, h, d;
        const char *grain;
    };
    const float coreY = (D - 8) / 2;
    // The uprights take the full 700. The cross members fit between them: 600 - 60 - 60 = 480
    // wide, the upper one at 700 - 60 = 640. The core goes 5 into each neighbour, so it starts at
    // 60 - 5 = 55 and measures 480 + 10 = 490 by 580 + 10 = 590.
    const Expected expected[] = {
        {"左门_左档", 0, 0, 0, 60, 700, D, "1"},   {"左门_右档", 540, 0, 0, 60, 700, D, "1"},
        {"左门_下档", 60, 0, 0, 480, 60, D, "0"},  {"左门_上档", 60, 0, 640, 480, 60, D, "0"},
        {"门芯", 55, coreY, 55, 490, 590, 8, "1"},
    };
    for (int i = 0; i < 5; ++i) {
        const ParamData *d = p[i]->getParamData();
        const Expected &e = expected[i];
        QCOMPARE(d->getName(), std::string(e.name));
        QVERIFY(near(posOf(*d), osg::Vec3f(e.x, e.y, e.z)));
        QCOMPARE(std::stof(d->getProperty("width")), e.w);
        QCOMPARE(std::stof(d->getProperty("height")), e.h);
        QCOMPARE(std::stof(d->getProperty("depth")), e.d);
        QCOMPARE(d->getProperty("textureDir"), std::string(e.grain));
    }
    // The slot depth is passed on to the core; the left upright must not carry the property at
    // all.
    QCOMPARE(p[4]->get_slotDepth(""), std::string("5.000000"));
    QVERIFY(!p[0]->getParamData()->isHasProperty("slotDepth"));

    // The members fill y 0..D; the core reaches 5 into every member, centred in the thickness.
    const osg::BoundingBox stile = boxInParent(*p[0]);
    QVERIFY2(std::fabs(stile.yMin()) < 1e-3 && std::fabs(stile.yMax() - D) < 1e-3,
             qPrintable(QString("%1 %2").arg(stile.yMin()).arg(stile.yMax())));
    // Checks the built geometry, not just the stored numbers: 55 + 490 = 545 across and 55 + 590 =
    // 645 up.
    const osg::BoundingBox box = boxInParent(*p[4]);
    QVERIFY2(std::fabs(box.xMin() - 55) < 1e-3 && std::fabs(box.xMax() - 545) < 1e-3
                 && std::fabs(box.zMin() - 55) < 1e-3 && std::fabs(box.zMax() - 645) < 1e-3
                 && std::fabs(box.yMin() - coreY) < 1e-3 && std::fabs(box.yMax() - (coreY + 8)) < 1e-3,
             qPrintable(QString("%1 %2 %3 / %4 %5 %6").arg(box.xMin()).arg(box.yMin())
                            .arg(box.zMin()).arg(box.xMax()).arg(box.yMax()).arg(box.zMax())));
}

// Compares the handle with the panel actually built, at two thicknesses, so both have to agree on
// where the front is. No door type is set, so this also relies on the default producing a panel.
void TestDoorGroup::handleOnFrontFace()
{
    for (float D : {18.0f, 22.0f}) {
        osg::ref_ptr<DoorGroup> door = makeDoor(600, 700, D);
        QVERIFY(door->rebuild());
        DoorGroup::creatDoorGroup(door.get());
        DoorGroup::LoadDoorHandle(door.get());
        const osg::BoundingBox slab = boxInParent(*panels(*door).front());
        QVERIFY(std::fabs(slab.yMax() - D) < 1e-3);
        const std::vector<ParamData *> h = ironware(*door, "DoorHandle");
        QCOMPARE(h.size(), std::size_t(1));
        QCOMPARE(posOf(*h[0]).y(), D); // on the front face, not D off it
    }
}

// Types 0 and 2 give one plain panel, while type 3 gives none even though rebuild() succeeds.
void TestDoorGroup::slabDoors_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::newRow("type 0") << 0 << 1;
    QTest::newRow("type 2") << 2 << 1;
    QTest::newRow("type 3") << 3 << 0;
}

void TestDoorGroup::slabDoors()
{
    QFETCH(int, type);
    QFETCH(int, count);
    osg::ref_ptr<DoorGroup> door = makeDoor(450, 700, 18);
    door->set_doorType(type);
    QVERIFY(door->rebuild());
    DoorGroup::creatDoorGroup(door.get());
    const std::vector<Panel *> p = panels(*door);
    QCOMPARE(int(p.size()), count);
    // With no panel there is nothing to index. Otherwise the single panel takes the door's own
    // name, origin and full size.
    if (count) {
        const ParamData *d = p[0]->getParamData();
        QCOMPARE(d->getName(), std::string("左门"));
        QVERIFY(near(posOf(*d), osg::Vec3f()));
        QCOMPARE(d->getProperty("width"), std::string("450.000000"));
        QCOMPARE(d->getProperty("height"), std::string("700.000000"));
        QCOMPARE(d->getProperty("depth"), std::string("18.000000"));
        QCOMPARE(d->getProperty("textureDir"), std::string("1"));
    }
}

// Type 1 splits the door into several panels, so the loop shows that the shared properties reach
// frame members and core alike. Here the slot depth is given as text, unlike the numeric setter in
// frameDoor().
void TestDoorGroup::doorPanelProperties()
{
    osg::ref_ptr<DoorGroup> door = makeDoor(600, 700, 18);
    door->set_doorType(1);
    door->set_widthL(60);
    door->set_widthR(60);
    door->set_widthT(60);
    door->set_widthB(60);
    door->set_innerThick(8);
    door->set_slotDepth("5");
    door->set_veneer("白橡");
    door->set_baseMaterial("颗粒板");
    door->set_stype(2);
    QVERIFY(door->rebuild());
    DoorGroup::creatDoorGroup(door.get());
    for (Panel *p : panels(*door)) {
        const ParamData *d = p->getParamData();
        QCOMPARE(d->getProperty("PanelType"), std::string("menban"));
        QCOMPARE(d->getProperty("direction"), std::string("+Y"));
        QCOMPARE(p->get_IronwareType(""), std::string("IronwareNull"));
        QCOMPARE(p->get_veneer(""), std::string("白橡"));
        QCOMPARE(d->getProperty("baseMaterial"), std::string("颗粒板"));
        QCOMPARE(d->getProperty("stype"), std::string("2"));
        QCOMPARE(p->get_isTilingVal(0), 1.0f);
    }
}

// Outer hinges sit at a quarter and three quarters of the hinged edge, such as 700 / 4 = 175 and
// 525. An empty count leaves HingeCount unset, and two hinges are expected.
void TestDoorGroup::hinges_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("style");
    QTest::addColumn<float>("W");
    QTest::addColumn<float>("H");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QList<osg::Vec3f>>("positions");
    QTest::addColumn<osg::Vec4f>("turn"); // angle, axis
    QTest::newRow("mode 1 style 1") << 1 << 1 << 450.0f << 700.0f << QString()
                                    << QList<osg::Vec3f>{{425, 0, 175}, {425, 0, 525}}
                                    << osg::Vec4f(float(osg::PI), 0, 1, 0);
    // Extra hinges follow the two outer ones in the list and divide the span between them evenly:
    // from 200 to 600 in thirds gives 333.33 and 466.67.
    QTest::newRow("HingeCount 4")
        << 0 << 0 << 450.0f << 800.0f << QString("4")
        << QList<osg::Vec3f>{{15, 0, 200}, {15, 0, 600}, {15, 0, 1000.0f / 3}, {15, 0, 1400.0f / 3}}
        << osg::Vec4f(0, 0, 1, 0);
    QTest::newRow("HingeCount 2") << 0 << 0 << 450.0f << 800.0f << QString("2")
                                  << QList<osg::Vec3f>{{15, 0, 200}, {15, 0, 600}}
                                  << osg::Vec4f(0, 0, 1, 0);
    // A flap is hinged along its width, so x varies (800 / 4 = 200 and 600) while z stays near the
    // top or bottom edge.
    QTest::newRow("flap up, style 0") << 3 << 0 << 800.0f << 400.0f << QString()
                                      << QList<osg::Vec3f>{{200, 0, 380}, {600, 0, 380}}
                                      << osg::Vec4f(float(osg::PI_2), 0, 1, 0);
    QTest::newRow("flap down, style 2") << 2 << 2 << 800.0f << 400.0f << QString()
                                        << QList<osg::Vec3f>{{200, 0, 15}, {600, 0, 15}}
                                        << osg::Vec4f(float(-osg::PI_2), 0, 1, 0);
    // With a mode or style that has no placement, the two hinges are still created but stay at the
    // origin without a turn.
    QTest::newRow("open mode 5") << 5 << 1 << 450.0f << 700.0f << QString()
                                 << QList<osg::Vec3f>{{0, 0, 0}, {0, 0, 0}} << osg::Vec4f(0, 0, 1, 0);
    QTest::newRow("style 4") << 0 << 4 << 450.0f << 700.0f << QString()
                             << QList<osg::Vec3f>{{0, 0, 0}, {0, 0, 0}} << osg::Vec4f(0, 0, 1, 0);
}

// LoadHinge() runs without creatDoorGroup(), which shows that hinge placement needs only the
// door's parameters and not its panels.
void TestDoorGroup::hinges()
{
    QFETCH(int, mode);
    QFETCH(int, style);
    QFETCH(float, W);
    QFETCH(float, H);
    QFETCH(QString, count);
    QFETCH(QList<osg::Vec3f>, positions);
    QFETCH(osg::Vec4f, turn);
    osg::ref_ptr<DoorGroup> door = makeDoor(W, H, 18);
    door->set_openMode(mode);
    door->set_doorStyle(style);
    if (!count.isEmpty())
        door->getParamData()->setProperty("HingeCount", count.toStdString());
    QVERIFY(door->rebuild());
    DoorGroup::LoadHinge(door.get());
    const std::vector<ParamData *> h = ironware(*door, "Hinge");
    // QCOMPARE leaves the test on a mismatch, so the indexing below stays in range.
    QCOMPARE(h.size(), std::size_t(positions.size()));
    // The row packs the angle in x and the axis in the other three components.
    const osg::Quat expected(turn.x(), osg::Vec3d(turn.y(), turn.z(), turn.w()));
    for (int i = 0; i < positions.size(); ++i) {
        const osg::Vec3f p = posOf(*h[i]);
        const osg::Vec3f e = positions[i];
        QVERIFY2(near(p, e),
                 qPrintable(QString("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
        QVERIFY(sameTurn(attitudeOf(*h[i]), expected));
        QCOMPARE(h[i]->getProperty("upward"), std::string("0"));
        QCOMPARE(h[i]->getProperty("modelFile"), Ironware::GetDefaultModelFile(IronwareType::Hinge));
    }
    // Loading hinges must not add a handle as a side effect.
    QVERIFY(ironware(*door, "DoorHandle").empty());
}

// The handle lies opposite the hinges, 80 in from the free edge and centred along it: 600 - 80 =
// 520 at half of 700 for left hinges, 700 - 80 = 620 at half of 600 for a flap hinged below. Flaps
// also turn it a quarter about y.
void TestDoorGroup::handles_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<osg::Vec3f>("position");
    QTest::addColumn<float>("angle");
    QTest::newRow("hinges left") << 0 << osg::Vec3f(520, 18, 350) << 0.0f;
    QTest::newRow("hinges right") << 1 << osg::Vec3f(80, 18, 350) << 0.0f;
    QTest::newRow("flap down") << 2 << osg::Vec3f(300, 18, 620) << float(osg::PI_2);
    QTest::newRow("flap up") << 3 << osg::Vec3f(300, 18, 80) << float(osg::PI_2);
    QTest::newRow("open mode 5") << 5 << osg::Vec3f(0, 0, 0) << 0.0f;
}

void TestDoorGroup::handles()
{
    QFETCH(int, mode);
    QFETCH(osg::Vec3f, position);
    QFETCH(float, angle);
    osg::ref_ptr<DoorGroup> door = makeDoor(600, 700, 18);
    door->set_openMode(mode);
    QVERIFY(door->rebuild());
    DoorGroup::LoadDoorHandle(door.get());
    const std::vector<ParamData *> h = ironware(*door, "DoorHandle");
    QCOMPARE(h.size(), std::size_t(1));
    QVERIFY(near(posOf(*h[0]), position));
    QVERIFY(sameTurn(attitudeOf(*h[0]), osg::Quat(angle, osg::Vec3d(0, 1, 0))));
}

namespace {
// Overrides only the DoorGroup overload, so the count rises only if accept() dispatches on the
// real type of the unit.
class DoorVisitor : public UnitVisitor
{
public:
    void apply(DoorGroup &) override { ++doors; }
    int doors = 0;
};
} // namespace

void TestDoorGroup::accessorsFactoryVisitor()
{
    osg::ref_ptr<DoorGroup> door = new DoorGroup;
    // The argument of a getter is the fallback for an absent property, so a new door returns it
    // unchanged.
    QCOMPARE(door->get_doorType(7), 7);
    QCOMPARE(door->get_widthL(3.5f), 3.5f);
    door->set_widthL(12.25f);
    QCOMPARE(door->getParamData()->getProperty("widthL"), std::string("12.250000"));
    // Trailing text after a leading number is ignored when the style is read.
    door->getParamData()->setProperty("doorStyle", std::string("2abc"));
    QCOMPARE(door->getDoorStyle(), DoorGroup::HalfOverlay);
    door->getParamData()->setProperty("openMode", std::string("x"));
    QCOMPARE(door->get_openMode(9), 0); // present but not a number
    // A door without stored sizes cannot be built, and rebuild() reports that by returning false.
    QVERIFY(!osg::ref_ptr<DoorGroup>(new DoorGroup)->rebuild());

    // Units are looked up by type name and come back as plain nodes, so the cast proves that the
    // factory registered under this name makes the right class.
    UnitIOFactory *factory = UnitIOManager::get().getUnitFactory("DoorGroup");
    QVERIFY(factory);
    osg::ref_ptr<osg::Node> unit = factory->createUnit();
    QVERIFY(dynamic_cast<DoorGroup *>(unit.get()));
    DoorVisitor visitor;
    unit->accept(visitor);
    QCOMPARE(visitor.doors, 1);
}

// The Q_OBJECT class is defined in a .cpp, so moc's output has to be included after it; without
// that include its meta-object code would be absent at link time.
QTEST_MAIN(TestDoorGroup)
#include "tst_doorgroup.moc"
