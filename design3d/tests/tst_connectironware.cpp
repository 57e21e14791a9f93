/*
 * Checks that a connector, given an ironware type and a JSON parameter string, produces the
 * expected holes and slots. Most tests follow one path: `connector` stores the type and
 * parameters, `rebuild` turns them into child nodes, and `holeRows` or `childrenOf` reads those
 * children back. Holes are compared as text rows, so position, direction, diameter, depth and
 * child order are checked together. Other tests cover refused values, repeated rebuilds, the XML
 * factory, panels that look for pin connectors, and the hinges of a sample cabinet.
 */
#include "CabinetFixture.h"

#include "io/UnitIOManager.h"
#include "machining/ConnectIronware.h"
#include "machining/ConnectionInfo.h"
#include "model/ProduceNode.h"

#include <osg/Notify>
#include <tinyxml2.h>

#include <QTest>

namespace {

// One hole as the collector sees it: start and unit direction through the node's own
// transform (in the connector's frame), diameter and depth.
struct HoleRow
{
    QString name;
    osg::Vec3f start;
    osg::Vec3f direction;
    float diameter;
    // Measured through the transform, not taken from the node's `getDepth`.
    float depth;
};

// Start and direction are rounded to three decimals, which hides float noise from the rotations.
// Diameter and depth use the default number format, so 13.0 prints as 13 and 8.5 would stay 8.5.
QString text(const HoleRow &r)
{
    return QString("%1 (%2 %3 %4) (%5 %6 %7) %8 %9")
        .arg(r.name)
        .arg(double(r.start.x()), 0, 'f', 3).arg(double(r.start.y()), 0, 'f', 3).arg(double(r.start.z()), 0, 'f', 3)
        .arg(double(r.direction.x()), 0, 'f', 3).arg(double(r.direction.y()), 0, 'f', 3)
        .arg(double(r.direction.z()), 0, 'f', 3)
        .arg(double(r.diameter)).arg(double(r.depth));
}

// Rows follow child order, so a change in the order holes are created fails the tests even when
// the geometry is the same. Children that are not holes, such as slots, are skipped and need their
// own checks.
QStringList holeRows(osg::Group &unit)
{
    QStringList rows;
    for (unsigned i = 0; i < unit.getNumChildren(); ++i) {
        auto *hole = dynamic_cast<HoldProduceNode *>(unit.getChild(i));
        if (!hole)
            continue;
        osg::Matrix m;
        // The matrix starts as identity and only the node's own transform is applied, so points
        // land in the parent connector's frame.
        hole->computeLocalToWorldMatrix(m, nullptr);
        const osg::Vec3f start = osg::Vec3f(0, 0, 0) * m;
        // The node is scaled to its depth: local (0, 0, 1) is the far end.
        osg::Vec3f along = osg::Vec3f(0, 0, 1) * m - start;
        // `normalize` returns the length it had before scaling to one. A hole at x = 34 running 34
        // deep towards -x maps its far end to (0, 0, 0), so `along` is (-34, 0, 0), which gives
        // length 34 and direction (-1, 0, 0).
        const float length = along.normalize();
        rows << text({QString::fromStdString(hole->getName()), start, along, hole->getDiameter(), length});
        // The node's stated depth must agree with its scale. On a mismatch the extra row breaks
        // the list comparison, since no expected list contains it.
        if (std::fabs(length - hole->getDepth()) > 1e-4f)
            rows << "depth differs";
    }
    return rows;
}

// Sets the inputs only; the caller must run `rebuild` before looking for children. A null `info`
// leaves the property unset, which is a different case from the empty object "{}".
osg::ref_ptr<ConnectIronware> connector(const std::string &type, const char *info)
{
    osg::ref_ptr<ConnectIronware> unit = new ConnectIronware;
    ParamData *data = unit->getorCreateParamData();
    data->setProperty("IronwareType", type);
    if (info)
        unit->set_connectionInfo(info);
    return unit;
}

// The pointers hold no reference, so they are usable only while the group keeps those children.
// Child order is preserved, and classes derived from T match too.
template <class T>
std::vector<T *> childrenOf(osg::Group &group)
{
    std::vector<T *> found;
    for (unsigned i = 0; i < group.getNumChildren(); ++i)
        if (T *t = dynamic_cast<T *>(group.getChild(i)))
            found.push_back(t);
    return found;
}

// A quaternion and its negation describe the same rotation, so the absolute value of the dot
// product is compared with 1. Both inputs must have unit length. The tolerance of 1e-6 lets
// through a difference of roughly 0.16 degrees.
bool sameTurn(const osg::Quat &a, const osg::Quat &b)
{
    return std::fabs(std::fabs(a.asVec4() * b.asVec4()) - 1.0) < 1e-6;
}

} // namespace

// Qt Test finds the tests through the private slots, so a new one must be declared there to run. A
// slot ending in `_data` supplies the rows for the slot with the same name without the suffix.
// Each test builds its own objects, so none depends on another having run.
class TestConnectIronware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { osg::setNotifyLevel(osg::WARN); }
    void holes_data();
    void holes();
    void pinRowCapped();
    void slotsOfU();
    void slotsOfT();
    void rebuildKeepsOneSet();
    void connectionInfoProperty();
    void readThroughFactory();
    void movablePinOnPanel_data();
    void movablePinOnPanel();
    void doorHingesAreConnectors();
};

void TestConnectIronware::holes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("info"); // "-" for none
    QTest::addColumn<QStringList>("rows");

    // The two horizontal holes share the start x = 34: d1 runs back 34 to the axis of the D hole,
    // and d0 goes 11 the other way.
    QTest::newRow("triple, defaults") << "TripleConnection" << "{}"
        << QStringList{"偏心孔D (0.000 0.000 9.000) (0.000 0.000 -1.000) 15 13",
                       "长杆孔d1 (34.000 0.000 0.000) (-1.000 0.000 0.000) 8 34",
                       "预埋孔d0 (34.000 0.000 0.000) (1.000 0.000 0.000) 10 11"};
    // A depth of 0 drills nothing: refused, the default drilled (and told, see the cut list).
    QTest::newRow("triple, C 0 refused") << "TripleConnection" << R"({"C": 0})"
        << QStringList{"偏心孔D (0.000 0.000 9.000) (0.000 0.000 -1.000) 15 13",
                       "长杆孔d1 (34.000 0.000 0.000) (-1.000 0.000 0.000) 8 34",
                       "预埋孔d0 (34.000 0.000 0.000) (1.000 0.000 0.000) 10 11"};
    // A moves the shared start and is also the depth of d1, so both become 40. OF is the height
    // where the D hole starts, and d0 changes only that hole's diameter. Everything not named
    // keeps its default.
    QTest::newRow("triple, other values") << "TripleConnection" << R"({"A": 40, "OF": 8.5, "d0": 8})"
        << QStringList{"偏心孔D (0.000 0.000 8.500) (0.000 0.000 -1.000) 15 13",
                       "长杆孔d1 (40.000 0.000 0.000) (-1.000 0.000 0.000) 8 40",
                       "预埋孔d0 (40.000 0.000 0.000) (1.000 0.000 0.000) 8 11"};
    // One long hole joins the two D holes, so its depth equals their spacing of 68.
    QTest::newRow("double triple") << "DoubleTripleConnection" << "{}"
        << QStringList{"偏心孔D1 (0.000 0.000 9.000) (0.000 0.000 -1.000) 15 13",
                       "偏心孔D2 (68.000 0.000 9.000) (0.000 0.000 -1.000) 15 13",
                       "长杆孔d1 (0.000 0.000 0.000) (1.000 0.000 0.000) 8 68"};
    QTest::newRow("combo") << "ComboConnection" << "{}"
        << QStringList{"偏心孔D (0.000 0.000 9.000) (0.000 0.000 -1.000) 20 13",
                       "预埋孔d (10.000 0.000 0.000) (1.000 0.000 0.000) 5 12"};
    // An odd count is centred on zero: three pins at spacing 64 sit at -64, 0 and 64. Each name
    // carries the pin's index and its z with two decimals.
    QTest::newRow("pins, 3") << "MovablePin" << R"({"Num": 3, "Dis": 64, "d": 5})"
        << QStringList{"预埋孔d_1_-64.00 (8.500 0.000 -64.000) (1.000 0.000 0.000) 5 7",
                       "预埋孔d_2_0.00 (8.500 0.000 0.000) (1.000 0.000 0.000) 5 7",
                       "预埋孔d_3_64.00 (8.500 0.000 64.000) (1.000 0.000 0.000) 5 7"};
    // An even count cannot be centred on a pin, so the spare one goes to the positive side, giving
    // 0 and 64.
    QTest::newRow("pins, 2 leaning up") << "MovablePin" << R"({"Num": 2})"
        << QStringList{"预埋孔d_1_0.00 (8.500 0.000 0.000) (1.000 0.000 0.000) 5 7",
                       "预埋孔d_2_64.00 (8.500 0.000 64.000) (1.000 0.000 0.000) 5 7"};
    // With the flag set the spare pin goes to the negative side instead, giving -64 and 0.
    QTest::newRow("pins, 2 UpFirst") << "MovablePin" << R"({"Num": 2, "UpFirst": true})"
        << QStringList{"预埋孔d_1_-64.00 (8.500 0.000 -64.000) (1.000 0.000 0.000) 5 7",
                       "预埋孔d_2_0.00 (8.500 0.000 0.000) (1.000 0.000 0.000) 5 7"};
    // Zero still yields a single pin in the middle.
    QTest::newRow("pins, Num 0") << "MovablePin" << R"({"Num": 0})"
        << QStringList{"预埋孔d_1_0.00 (8.500 0.000 0.000) (1.000 0.000 0.000) 5 7"};
    // The spacing is raised to d + 1. With d at 5 that is 6, so the second pin sits at 6, not 3.
    QTest::newRow("pins, Dis 3 below d + 1") << "MovablePin" << R"({"Num": 2, "Dis": 3})"
        << QStringList{"预埋孔d_1_0.00 (8.500 0.000 0.000) (1.000 0.000 0.000) 5 7",
                       "预埋孔d_2_6.00 (8.500 0.000 6.000) (1.000 0.000 0.000) 5 7"};
    QTest::newRow("wooden tenon") << "WoodenTenon" << "{}"
        << QStringList{"预埋孔C1 (22.000 0.000 0.000) (-1.000 0.000 0.000) 8 22",
                       "预埋孔C2 (22.000 0.000 0.000) (1.000 0.000 0.000) 8 9"};
    // An empty list here means no round holes; `holeRows` would not show other kinds of children.
    QTest::newRow("lamello: none") << "LaMiLuoConnection" << "{}" << QStringList{};
    QTest::newRow("U") << "UConnection" << "{}"
        << QStringList{"预埋孔1 (0.000 16.000 0.000) (-1.000 0.000 0.000) 8 33",
                       "预埋孔2 (0.000 -16.000 0.000) (-1.000 0.000 0.000) 8 33"};
    QTest::newRow("T") << "TConnection" << "{}"
        << QStringList{"预埋孔 (0.000 0.000 0.000) (1.000 0.000 0.000) 5 3",
                       "引孔1 (0.000 -16.000 0.000) (-1.000 0.000 0.000) 5 13",
                       "引孔2 (0.000 16.000 0.000) (-1.000 0.000 0.000) 5 13"};
    // From here on the rows give no holes, yet `rebuild` must still return true. This one is valid
    // JSON but not an object.
    QTest::newRow("JSON array") << "TripleConnection" << "[1,2]" << QStringList{};
    QTest::newRow("not JSON") << "TripleConnection" << "{\"A\":" << QStringList{};
    QTest::newRow("no parameters") << "TripleConnection" << "-" << QStringList{};
    QTest::newRow("a kind without parameters") << "Hinge" << "{}" << QStringList{};
    // Five thousand unclosed brackets must end as an ordinary refusal, not as runaway recursion in
    // the parser.
    QTest::newRow("nested too deep") << "TripleConnection" << QString("[").repeated(5000) << QStringList{};
}

void TestConnectIronware::holes()
{
    QFETCH(QString, type);
    QFETCH(QString, info);
    QFETCH(QStringList, rows);
    // The byte array from `toUtf8` is a temporary that lives until the end of this statement. Its
    // pointer is therefore valid during the call, but must not be kept in a variable for later
    // use.
    osg::ref_ptr<ConnectIronware> unit =
        connector(type.toStdString(), info == "-" ? nullptr : info.toUtf8().constData());
    QVERIFY(unit->rebuild());
    QCOMPARE(QString(unit->getType()._to_string()), type);
    QCOMPARE(holeRows(*unit), rows);
}

// A design file's absurd pin count is refused by the record, which keeps its default and
// says so; a record set in code builds a bounded row, told, instead of filling memory.
void TestConnectIronware::pinRowCapped()
{
    osg::ref_ptr<ConnectIronware> unit = connector("MovablePin", R"({"Num": 5000})");
    QVERIFY(unit->rebuild());
    QCOMPARE(childrenOf<HoldProduceNode>(*unit).size(), size_t(1));
    QCOMPARE(unit->getRecordProblems(),
             std::vector<std::string>{"connectionInfo: Num = 5000 不可用（应在 0 与 1000 之间），保留原值"});

    // A record filled in code does not pass through the JSON range check, so the limit of 1000 has
    // to hold in `CreateProduceNodes` itself.
    MovablePinInfo many;
    many.Num = 5000;
    std::vector<std::string> told;
    QCOMPARE(ConnectIronware::CreateProduceNodes(&many, &told).size(), size_t(1000));
    QCOMPARE(told, std::vector<std::string>{"活动层板销数量 5000 超过 1000，只钻 1000 个"});

    // Features of no size, set in code, are left out and told one by one.
    TripleConnectionInfo flat;
    // D is the diameter of one hole and C the depth of another, so two of the three holes drop out
    // and only d1 remains.
    flat.D = 0;
    flat.C = 0;
    told.clear();
    QCOMPARE(ConnectIronware::CreateProduceNodes(&flat, &told).size(), size_t(1));
    QCOMPARE(told, (std::vector<std::string>{"偏心孔D 无法生成，不钻孔", "预埋孔d0 无法生成，不钻孔"}));

    // 1e12 does not fit a 32-bit integer. The message must still quote it as given, so the range
    // has to be tested on the parsed number.
    unit = connector("MovablePin", R"({"Num": 1e12})");
    QVERIFY(unit->rebuild());
    QCOMPARE(childrenOf<HoldProduceNode>(*unit).size(), size_t(1));
    QCOMPARE(unit->getRecordProblems(),
             std::vector<std::string>{"connectionInfo: Num = 1e+12 不可用（应在 0 与 1000 之间），保留原值"});
}

void TestConnectIronware::slotsOfU()
{
    // The keys starting with c feed the depth getters and those starting with d the dim getters;
    // the second letter picks wide or narrow.
    osg::ref_ptr<ConnectIronware> unit = connector("UConnection", R"({"W": 42, "cw": 5, "cn": 9, "dw": 8, "dn": 5})");
    QVERIFY(unit->rebuild());
    const auto made = childrenOf<UProduceNode>(*unit);
    QCOMPARE(made.size(), size_t(1));
    QCOMPARE(QString::fromStdString(made[0]->getName()), QStringLiteral("U形槽"));
    QCOMPARE(made[0]->getWidth(), 42.0f);
    QCOMPARE(made[0]->getDepthWide(), 5.0f);
    QCOMPARE(made[0]->getDimWide(), 8.0f);
    QCOMPARE(made[0]->getDepthNarrow(), 9.0f);
    QCOMPARE(made[0]->getDimNarrow(), 5.0f);
    // The slot's local z axis must point along +x. A spin about that axis would not be noticed
    // here.
    const osg::Vec3f z = made[0]->getAttitude() * osg::Vec3f(0, 0, 1);
    QVERIFY((z - osg::Vec3f(1, 0, 0)).length() < 1e-6f);
}

void TestConnectIronware::slotsOfT()
{
    osg::ref_ptr<ConnectIronware> unit = connector("TConnection", "{}");
    QVERIFY(unit->rebuild());
    const auto made = childrenOf<SlotProduceNode>(*unit);
    QCOMPARE(made.size(), size_t(1));
    QCOMPARE(QString::fromStdString(made[0]->getName()), QStringLiteral("槽位"));
    // The turns apply from left to right: a quarter turn about -y, then one about x. The slot's
    // local x, its length, ends up along -y, and its local z along -x.
    const osg::Quat expected(osg::PI_2, osg::Vec3d(0, -1, 0), osg::PI_2, osg::Vec3d(1, 0, 0), 0, osg::Vec3d(0, 0, 1));
    QVERIFY(sameTurn(made[0]->getAttitude(), expected));
    // Length 42 along the slot, width 10, depth 10 from its face.
    const osg::BoundingBox &box = made[0]->getBox();
    QCOMPARE(box.xMax() - box.xMin(), 42.0f);
    QCOMPARE(box.yMax() - box.yMin(), 10.0f);
    QCOMPARE(box.zMax() - box.zMin(), 10.0f);
}

void TestConnectIronware::rebuildKeepsOneSet()
{
    osg::ref_ptr<ConnectIronware> unit = connector("TripleConnection", "{}");
    QVERIFY(unit->rebuild());
    // The total child count is compared as well as the holes, so leftovers of another kind would
    // also be caught.
    const unsigned children = unit->getNumChildren();
    QVERIFY(unit->rebuild());
    QCOMPARE(unit->getNumChildren(), children);
    QCOMPARE(childrenOf<HoldProduceNode>(*unit).size(), size_t(3));
    // New parameters replace the old holes.
    unit->set_connectionInfo(R"({"C": 20})");
    QVERIFY(unit->rebuild());
    QCOMPARE(childrenOf<HoldProduceNode>(*unit).size(), size_t(3));
    // `value` returns an empty string for an index out of range, so a short list fails the
    // comparison instead of crashing.
    QCOMPARE(holeRows(*unit).value(2), QStringLiteral("预埋孔d0 (34.000 0.000 0.000) (1.000 0.000 0.000) 10 20"));
}

void TestConnectIronware::connectionInfoProperty()
{
    osg::ref_ptr<ConnectIronware> unit = new ConnectIronware;
    // Must come before the setter is called: the argument is returned only while the property is
    // unset.
    QCOMPARE(unit->get_connectionInfo("none"), std::string("none"));
    QCOMPARE(unit->getType()._to_integral(), int(IronwareType::IronwareNull));
    unit->set_connectionInfo("{}");
    QVERIFY(unit->getParamData());
    QCOMPARE(unit->get_connectionInfo("none"), std::string("{}"));
    QCOMPARE(unit->getParamData()->getProperty("connectionInfo"), std::string("{}"));
    QCOMPARE(QString(unit->className()), QStringLiteral("ConnectIronware"));
    // A clone made by `cloneType` counts as the same kind, while a plain `Ironware` must not.
    osg::ref_ptr<Ironware> plain = new Ironware;
    const osg::ref_ptr<osg::Object> fresh = unit->cloneType();
    QVERIFY(unit->isSameKindAs(fresh.get()));
    QVERIFY(!unit->isSameKindAs(plain.get()));
}

void TestConnectIronware::readThroughFactory()
{
    tinyxml2::XMLDocument doc;
    // The element name selects the class to create. The XML parser turns each `&quot;` into a
    // quotation mark, so the property arrives as ordinary JSON with A = 40.
    QCOMPARE(doc.Parse(R"(<ConnectIronware Name="三合一">
  <Property><IronwareType Value="TripleConnection"/><connectionInfo Value="{&quot;A&quot;: 40}"/></Property>
</ConnectIronware>)"),
             tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(doc.RootElement());
    auto *unit = dynamic_cast<ConnectIronware *>(node.get());
    QVERIFY(unit);
    QVERIFY(unit->rebuild());
    QCOMPARE(holeRows(*unit).value(1), QStringLiteral("长杆孔d1 (40.000 0.000 0.000) (-1.000 0.000 0.000) 8 40"));
    tinyxml2::XMLDocument out;
    // The element belongs to `out`, which must outlive it. Only its name is checked, not the
    // properties written.
    tinyxml2::XMLElement *written = UnitIOManager::get().writeUnit(unit, out);
    QVERIFY(written);
    QCOMPARE(QString(written->Name()), QStringLiteral("ConnectIronware"));
}

void TestConnectIronware::movablePinOnPanel_data()
{
    QTest::addColumn<QString>("child"); // "" for none
    QTest::addColumn<bool>("expected");
    QTest::newRow("pin connector") << "MovablePin" << true;
    QTest::newRow("another kind") << "TripleConnection" << false;
    QTest::newRow("none") << "" << false;
}

void TestConnectIronware::movablePinOnPanel()
{
    QFETCH(QString, child);
    QFETCH(bool, expected);
    osg::ref_ptr<Panel> panel = new Panel(564, 380, 18);
    if (!child.isEmpty()) {
        osg::ref_ptr<ConnectIronware> unit = connector(child.toStdString(), "{}");
        QVERIFY(unit->rebuild());
        panel->addChild(unit.get());
    }
    QCOMPARE(panel->hasMovablePinIron(), expected);
    // Only direct children count.
    osg::ref_ptr<osg::Group> between = new osg::Group;
    osg::ref_ptr<ConnectIronware> deep = connector("MovablePin", "{}");
    QVERIFY(deep->rebuild());
    between->addChild(deep.get());
    osg::ref_ptr<Panel> other = new Panel(564, 380, 18);
    other->addChild(between.get());
    QVERIFY(!other->hasMovablePinIron());
}

// The small cabinet's door hinges are connector units now that the kind is registered.
void TestConnectIronware::doorHingesAreConnectors()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet();
    DoorGroup *doors = nullptr;
    // Keeps the first door group found; later children leave the pointer unchanged.
    for (BaseUnit *child : cabinet->getBaseUnitChildren(false))
        doors = doors ? doors : dynamic_cast<DoorGroup *>(child);
    QVERIFY(doors);
    const auto hinges = childrenOf<ConnectIronware>(*doors);
    QCOMPARE(hinges.size(), size_t(4));
    for (ConnectIronware *hinge : hinges) {
        QCOMPARE(hinge->getType()._to_integral(), int(IronwareType::Hinge));
        QCOMPARE(holeRows(*hinge), QStringList{}); // a hinge has no connection parameters
    }
}

// Creates a main with a core application only, so the tests need no display. The moc include below
// is required because the `Q_OBJECT` class is declared in a source file.
QTEST_GUILESS_MAIN(TestConnectIronware)
#include "tst_connectironware.moc"
