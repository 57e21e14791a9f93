/*
 * Checks how connectors (cams, pins, biscuits) are chosen, spaced, turned and hung on the panels
 * of a cabinet, with the expected places written out as text. The tests grow in scale: spacing
 * along one joint, the choice of a rule by length, the turn from a distance along a joint into a
 * position, then a few panels, a small cabinet and whole rows of cabinets. Helpers build rules,
 * panels and scenes and turn results into strings the tests compare. Panels must hang under a root
 * before the creater gets them, because it drops loose ones. Placed connectors become children of
 * their panels, so the tests can read them back from the scene.
 */
#include "CabinetFixture.h"
#include "NotifyCapture.h"
#include "MachiningSettings.h"
#include "PanelFixtures.h"

#include "machining/ConnectIronware.h"
#include "machining/ConnectIronwareCreater.h"
#include "machining/DodgeIronware.h"
#include "machining/HoldCollecter.h"
#include "machining/UnitTVisitor.h"
#include "model/ParamData.h"
#include "model/ProduceNode.h"
#include "model/UnitMarkers.h"

#include "common/BaseFolder.h"

#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osgDB/WriteFile>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace braskod;
using velmor::test::CatchNotices;

namespace {

// Opens the protected steps of the placement to the tests.
class Creater : public ConnectIronwareCreater
{
public:
    using ConnectIronwareCreater::ConnectIronwareCreater;
    using ConnectIronwareCreater::createSetupList;
    using ConnectIronwareCreater::getIronSetupRule;
    using ConnectIronwareCreater::getPanelInstallFaces;
    using ConnectIronwareCreater::transLateIronware;
};

// Rounds to one decimal and drops a trailing ".0", so 10.0 gives "10" and 26.5 stays "26.5".
// Values within 0.0005 of zero become plain 0 first; without that the negative zeros in a negated
// axis such as -X would print as "-0" and never equal "0".
QString num(double v)
{
    return QString::number(std::fabs(v) < 5e-4 ? 0.0 : v, 'f', 1).replace(".0", "");
}

// Comparing text with one decimal keeps float noise from turned frames out of the comparisons, and
// a failing test prints readable coordinates. A change to this format also changes the digests
// expected in cabinetsTogether_data.
QString vec(const osg::Vec3d &v)
{
    return QString("(%1 %2 %3)").arg(num(v.x()), num(v.y()), num(v.z()));
}

// "T184 W216": the kind's first letter (D for the double cam) and the place along the joint.
QString layoutText(const std::list<IronwareSetupInfo> &list)
{
    // Entries are written in list order, unsorted, so the expected strings fix the order in which
    // the layout emits connectors and tenons as well as their places.
    QStringList parts;
    for (const IronwareSetupInfo &e : list) {
        const QString kind = e.type == +IronwareType::DoubleTripleConnection ? "D" : QString(e.type._to_string()).left(1);
        parts << kind + num(e.pos.x());
    }
    return parts.join(' ');
}

IronSetupRule rule(IronwareType type, int count, bool center, int margin = 0, int marginEnd = 0, int tenon = 0)
{
    // Margins are whole millimetres counted from the two ends of the joint. In the expected
    // layouts a non-zero end margin on an uncentred rule makes the places follow the margins and
    // not the grid; with an end margin of 0 they follow the grid from the first margin.
    IronSetupRule r;
    r.connectionType = type;
    r.connectionCount = count;
    r.center = center;
    r.margin = margin;
    r.marginEnd = marginEnd;
    r.woodenTenon = tenon;
    return r;
}

// Rules by joint length under the fallback name "DefaultConfig".
ConfigInfo configWith(IronSetupRules rules)
{
    // 32 is the grid step stored with this set of rules. Each key is the longest joint its rule is
    // meant for, so the same list gives different counts for short and long joints.
    ConfigInfo config;
    config.layouts["DefaultConfig"] = {32, std::move(rules)};
    return config;
}

// Two cams up to 600, three up to 1200. The two-panel tests use joints of 300 to 500, so they
// expect two cams, at 42 and 458 when the joint is 500 long.
ConfigInfo twoTriples()
{
    return configWith({{600, rule(IronwareType::TripleConnection, 2, true)},
                       {1200, rule(IronwareType::TripleConnection, 3, true)}});
}

// A panel placed as in a design: "X" upright across x, "" lying; sizes along x, y, z.
osg::ref_ptr<Panel> placed(const char *name, const char *type, const std::string &direction, double x, double y,
                           double z, double w, double d, double h)
{
    // Ten significant digits are needed because the number is passed as text: a panel at 400.4005
    // would be cut to six digits by the default format, and the cases just around the 0.4 limit in
    // pairs_data would no longer test what they say.
    const auto text = [](double v) { return QString::number(v, 'g', 10).toStdString(); };
    osg::ref_ptr<Panel> p = makePanel(text(w), text(d), text(h), direction);
    ParamData *data = p->getParamData();
    data->setName(name);
    data->setProperty("PanelType", std::string(type));
    // The position names a different corner by direction, as the tests' own figures show: a lying
    // panel at y 0 with depth 500 fills y -500..0, while an "X" upright at y -500 with depth 500
    // also fills -500..0. The panel exists before its place is set, so it is rebuilt afterwards to
    // take it.
    data->setProperty("pos_x", text(x));
    data->setProperty("pos_y", text(y));
    data->setProperty("pos_z", text(z));
    p->rebuild();
    return p;
}

std::set<ConnectIronware *> connectorsOf(Panel *panel)
{
    // Looks at direct children alone, which is where a placement hangs its connectors. The set is
    // ordered by address, so its order can differ from run to run; sort before comparing, as
    // placesOf does.
    std::set<ConnectIronware *> found;
    for (unsigned i = 0; i < panel->getNumChildren(); ++i)
        if (auto *c = dynamic_cast<ConnectIronware *>(panel->getChild(i)))
            found.insert(c);
    return found;
}

// The connectors' kinds and world places, sorted.
QStringList placesOf(const std::set<ConnectIronware *> &connectors)
{
    QStringList rows;
    for (ConnectIronware *c : connectors) {
        // OSG multiplies row vectors from the left, so the origin times the world matrix is the
        // connector's own origin in world coordinates. The front matrix belongs to the first
        // parent path, the only one in these scenes.
        const osg::Vec3d world = osg::Vec3d() * c->getWorldMatrices().front();
        rows << QString::fromStdString(c->get_IronwareType("")) + " " + vec(world);
    }
    // Sorting is by text, not by number, and expected lists must follow it: "(366 -42 9)" comes
    // before "(366 -458 9)" because '2' sorts before '5'.
    rows.sort();
    return rows;
}

} // namespace

// Needed so that these types can be columns of a test table. The macro must stand outside any
// namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(IronSetupRule)
Q_DECLARE_METATYPE(osg::Vec3f)

class TestConnectorPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots and quiets OSG's messages below the fatal level for the
    // whole suite.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    // Qt Test pairs a slot with its "_data" twin by name: the twin fills a table, then the test
    // runs once per row. Renaming one of the two without the other breaks the pairing.
    void layout_data();
    void layout();
    void ruleChoice_data();
    void ruleChoice();
    void transfer_data();
    void transfer();
    void pairs_data();
    void pairs();
    void parallelPanels();
    void placedAgainAfterRebuild_data();
    void placedAgainAfterRebuild();
    void cornerConnectorsGiveWay();
    void settersAndErrors();
    void smallCabinet();
    void smallCabinetDepth_data();
    void smallCabinetDepth();
    void cabinetsTogether_data();
    void cabinetsTogether();
    void dodging_data();
    void dodging();
    void modelFileAddedBetweenRuns();
};

void TestConnectorPlacement::layout_data()
{
    QTest::addColumn<IronSetupRule>("rule");
    QTest::addColumn<QString>("type"); // the template's kind
    QTest::addColumn<int>("grid");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("expected"); // empty: the notice and nothing placed

    const IronwareType T = IronwareType::TripleConnection;
    // Spacing is a whole number of grid steps. Here 458 - 42 = 416 = 13 × 32, with 42 left free at
    // each end.
    QTest::newRow("centred 500") << rule(T, 2, true) << "TripleConnection" << 32 << 500.0 << "T42 T458";
    // 164 - 36 = 128, four grid steps, which leaves 36 at both ends of the 200.
    QTest::newRow("centred 200: one step more below 256") << rule(T, 2, true) << "TripleConnection" << 32 << 200.0
                                                          << "T36 T164";
    // 56 - 24 = 32, a single grid step, so two cams still fit on a joint of 80 with 24 free at
    // each end.
    QTest::newRow("centred 80: half a step more") << rule(T, 2, true) << "TripleConnection" << 32 << 80.0 << "T24 T56";
    QTest::newRow("centred 1200, three") << rule(T, 3, true) << "TripleConnection" << 32 << 1200.0 << "T136 T584 T1032";
    // The first place is the margin itself and the spacing is 256 = 8 × 32. Nine steps would be
    // 288 and put the third cam at 50 + 576 = 626, past the end of the joint.
    QTest::newRow("grid from the margin, 600") << rule(T, 3, false, 50) << "TripleConnection" << 32 << 600.0
                                               << "T50 T306 T562";
    // Ten more length changes nothing: 626 would still lie beyond 610. The spare length stays at
    // the far end, because an uncentred rule does not shift the row.
    QTest::newRow("grid from the margin, 610") << rule(T, 3, false, 50) << "TripleConnection" << 32 << 610.0
                                               << "T50 T306 T562";
    // The tenon stands one grid step from the cam, 184 + 32 = 216, and the pair as a whole is
    // centred: both are 16 away from the middle at 200.
    QTest::newRow("one centred, tenon beside") << rule(T, 1, true, 0, 0, 1) << "TripleConnection" << 32 << 400.0
                                               << "T184 W216";
    // Each tenon goes one step towards the middle from its cam: 42 + 32 = 74 and 458 - 32 = 426.
    QTest::newRow("two centred, tenons inside") << rule(T, 2, true, 0, 0, 1) << "TripleConnection" << 32 << 500.0
                                                << "T42 W74 W426 T458";
    // The rule names cams and asks for tenons, but the template's kind is a pin. The entries take
    // the template's kind, and no tenon is added beside a pin.
    QTest::newRow("tenons only beside cams") << rule(T, 2, true, 0, 0, 1) << "MovablePin" << 32 << 500.0 << "M42 M458";
    // The second place is the length less the end margin, 100 - 80 = 20, just 10 after the first.
    // Together with the next row this brackets the least distance allowed: 10 is too close, 16 is
    // enough.
    QTest::newRow("both margins: 10 apart, one dropped") << rule(T, 2, false, 10, 80) << "TripleConnection" << 32
                                                         << 100.0 << "T10";
    QTest::newRow("both margins: 16 apart, both kept") << rule(T, 2, false, 10, 74) << "TripleConnection" << 32 << 100.0
                                                       << "T10 T26";
    // With one connector the start margin alone decides the place; the end margin of 5 has no
    // effect.
    QTest::newRow("both margins, one") << rule(T, 1, false, 30, 5) << "TripleConnection" << 32 << 100.0 << "T30";
    // Biscuits ignore the grid. With 50 free at each end the remaining 400 is split evenly, giving
    // a spacing of 200, which is not a multiple of 32.
    QTest::newRow("biscuits between the margins")
        << rule(IronwareType::LaMiLuoConnection, 3, true, 50) << "LaMiLuoConnection" << 32 << 500.0 << "L50 L250 L450";
    QTest::newRow("one biscuit: the middle")
        << rule(IronwareType::LaMiLuoConnection, 1, true, 50) << "LaMiLuoConnection" << 32 << 500.0 << "L250";
    // Both margins are set, so the step is what lies between them: 100 - 1 + 200 = 299. That is
    // more than the face length of 100, so the layout is refused; layout() compares the whole
    // notice for this row.
    QTest::newRow("step beyond the length") << rule(T, 2, false, -200, 1) << "TripleConnection" << 32 << 100.0 << "";
    // A first place of exactly 0 would sit on the corner of the panel and is refused, although a
    // joint of 600 has room for two.
    QTest::newRow("first place 0") << rule(T, 2, false, 0, 0) << "TripleConnection" << 32 << 600.0 << "";
    // From here on the input itself is impossible: a grid or a count of zero or below must end in
    // a notice and an empty list, not in a division by zero or an endless loop.
    QTest::newRow("grid 0") << rule(T, 2, true) << "TripleConnection" << 0 << 500.0 << "";
    QTest::newRow("grid below 0") << rule(T, 2, true) << "TripleConnection" << -32 << 500.0 << "";
    QTest::newRow("no connectors") << rule(T, 0, true) << "TripleConnection" << 32 << 500.0 << "";
    QTest::newRow("count below 0") << rule(T, -2, false, 50) << "TripleConnection" << 32 << 500.0 << "";
}

void TestConnectorPlacement::layout()
{
    QFETCH(IronSetupRule, rule);
    QFETCH(QString, type);
    QFETCH(int, grid);
    QFETCH(double, length);
    QFETCH(QString, expected);
    ConfigInfo config;
    // The grid is set directly on the config and no rules are stored, because the rule is handed
    // to createSetupList by the test and none has to be looked up.
    config.distance = grid;
    Creater creater(config);
    IronwareSetupInfo setupTemplate;
    setupTemplate.type = IronwareType::_from_string(type.toLatin1().constData());
    // Must exist before the call to collect its messages and must outlive the checks below, which
    // read the collected text.
    CatchNotices notices;
    const std::list<IronwareSetupInfo> list = creater.createSetupList(float(length), rule, setupTemplate);
    QCOMPARE(layoutText(list), expected);
    // One row pins the complete notice, including start, grid, step, length and count. The other
    // refused rows are checked for its opening and the face length, so their remaining figures are
    // free.
    if (QByteArray(QTest::currentDataTag()) == "step beyond the length") {
        QCOMPARE(notices.catcher->text, QStringLiteral("非法连接按位置：\n起始位置：-200\n间距倍数：32\n步长：299\n"
                                                       "面长：100\n安装个数：2\n\n"));
    } else if (expected.isEmpty()) {
        QVERIFY2(notices.catcher->text.startsWith("非法连接按位置：\n起始位置："), qPrintable(notices.catcher->text));
        QVERIFY(notices.catcher->text.contains(QString("\n面长：%1\n").arg(length)));
    } else {
        // An accepted layout must also be silent. This catches a layout that returns the right
        // places but still reports them as illegal.
        QCOMPARE(notices.catcher->text, QString());
    }
}

void TestConnectorPlacement::ruleChoice_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("count"); // the rule's count tells which one was chosen; 0 none
    // Between two keys the next larger one wins: 250 is too long for the 200 rule and takes the
    // one for 300.
    QTest::newRow("250: the 300 rule") << 250.0 << 3;
    QTest::newRow("200.05: the 200 rule") << 200.05 << 2;
    // Past the last key there is no larger rule, so the largest serves every longer joint.
    QTest::newRow("350: the largest") << 350.0 << 3;
    QTest::newRow("50: the smallest") << 50.0 << 1;
    QTest::newRow("100.0005: the smallest") << 100.0005 << 1;
    QTest::newRow("100.05: the smallest") << 100.05 << 1;
    // With the row below, this brackets the tolerance above a key: 100.1 still counts as 100,
    // 100.2 does not. It absorbs joints that measure a hair too long because of float arithmetic.
    QTest::newRow("100.1: the smallest") << 100.1 << 1;
    QTest::newRow("100.2: the 200 rule") << 100.2 << 2;
    QTest::newRow("300") << 300.0 << 3;
}

void TestConnectorPlacement::ruleChoice()
{
    QFETCH(double, length);
    QFETCH(int, count);
    // There is no entry for the kind "cengban" here, so each lookup also goes through the fallback
    // name. The three rules differ in their count alone, which is how the test recognises the
    // chosen one.
    const Creater creater(configWith({{100, rule(IronwareType::TripleConnection, 1, true)},
                                      {200, rule(IronwareType::TripleConnection, 2, true)},
                                      {300, rule(IronwareType::TripleConnection, 3, true)}}));
    const IronSetupRule chosen = creater.getIronSetupRule(float(length), 18, PanelType::cengban);
    QCOMPARE(chosen.connectionCount, count);
    QCOMPARE(+chosen.connectionType, count ? +IronwareType::TripleConnection : +IronwareType::IronwareNull);

    // A kind without rules anywhere gets the default rule: nothing placed.
    ConfigInfo other;
    // The only rules stand under another kind and there is no "DefaultConfig" either, so neither
    // the direct lookup nor the fallback can succeed.
    other.layouts["beiban"] = {32, {{100, rule(IronwareType::TripleConnection, 1, true)}}};
    const IronSetupRule none = Creater(other).getIronSetupRule(float(length), 18, PanelType::cengban);
    QCOMPARE(+none.connectionType, +IronwareType::IronwareNull);
    QCOMPARE(none.connectionCount, 0);
}

// A joint of 400, a place 10 along it, on the face of each normal; A is the end the
// layout starts from, B the far end lifted by the thickness 18. With "direction" (up is
// -Y) the ±X faces count from y 400 and the ±Y faces from x 0; without it the other way.
// The model's X axis always turns onto the normal.
void TestConnectorPlacement::transfer_data()
{
    QTest::addColumn<osg::Vec3f>("normal");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<osg::Vec3f>("start");
    QTest::addColumn<osg::Vec3f>("end");
    QTest::addColumn<QString>("type");
    QTest::addColumn<osg::Vec3f>("position");
    QTest::addColumn<osg::Vec3f>("yAxis");

    const osg::Vec3f X(1, 0, 0), Y(0, 1, 0);
    // The place 10 is counted from the y 400 end, giving 400 - 10 = 390. The next row flips the
    // direction and counts from 0, giving 10. The height of B does not enter the result: z stays
    // 0.
    QTest::newRow("+X, up -Y") << X << true << osg::Vec3f(0, 0, 0) << osg::Vec3f(0, 400, 18) << "Hinge"
                               << osg::Vec3f(0, 390, 0) << Y;
    QTest::newRow("+X, up +Y") << X << false << osg::Vec3f(0, 0, 0) << osg::Vec3f(0, 400, 18) << "Hinge"
                               << osg::Vec3f(0, 10, 0) << Y;
    QTest::newRow("-X, up -Y") << -X << true << osg::Vec3f(0, 400, 0) << osg::Vec3f(0, 0, 18) << "Hinge"
                               << osg::Vec3f(0, 390, 0) << -Y;
    QTest::newRow("-X, up +Y") << -X << false << osg::Vec3f(0, 400, 0) << osg::Vec3f(0, 0, 18) << "Hinge"
                               << osg::Vec3f(0, 10, 0) << -Y;
    QTest::newRow("+Y, up -Y") << Y << true << osg::Vec3f(400, 0, 0) << osg::Vec3f(0, 0, 18) << "Hinge"
                               << osg::Vec3f(10, 0, 0) << -X;
    QTest::newRow("+Y, up +Y") << Y << false << osg::Vec3f(400, 0, 0) << osg::Vec3f(0, 0, 18) << "Hinge"
                               << osg::Vec3f(390, 0, 0) << -X;
    QTest::newRow("-Y, up -Y") << -Y << true << osg::Vec3f(0, 0, 0) << osg::Vec3f(400, 0, 18) << "Hinge"
                               << osg::Vec3f(10, 0, 0) << X;
    QTest::newRow("-Y, up +Y") << -Y << false << osg::Vec3f(0, 0, 0) << osg::Vec3f(400, 0, 18) << "Hinge"
                               << osg::Vec3f(390, 0, 0) << X;
    // The cam's own offset (-34, 0, 9) is given in its frame: 34 back from the face into
    // the panel, 9 up.
    QTest::newRow("+X, cam") << X << false << osg::Vec3f(0, 0, 0) << osg::Vec3f(0, 400, 18) << "TripleConnection"
                             << osg::Vec3f(-34, 10, 9) << Y;
    // The offset is turned along with the model. Its X axis points to -Y, so -34 along it becomes
    // +34 in y, while the 9 stays in z. With the place 10 along x the result is (10 34 9).
    QTest::newRow("-Y, cam") << -Y << true << osg::Vec3f(0, 0, 0) << osg::Vec3f(400, 0, 18) << "TripleConnection"
                             << osg::Vec3f(10, 34, 9) << X;
}

void TestConnectorPlacement::transfer()
{
    QFETCH(osg::Vec3f, normal);
    QFETCH(bool, direction);
    QFETCH(osg::Vec3f, start);
    QFETCH(osg::Vec3f, end);
    QFETCH(QString, type);
    QFETCH(osg::Vec3f, position);
    QFETCH(osg::Vec3f, yAxis);
    ConfigInfo config;
    config.direction = direction;
    const Creater creater(config);
    IronwareSetupInfo entry;
    entry.type = IronwareType::_from_string(type.toLatin1().constData());
    // On input only x carries meaning, as the distance along the joint. The call rewrites the same
    // entry, after which pos is a real position and attitude is set.
    entry.pos.x() = 10;
    std::list<IronwareSetupInfo> list{entry};
    creater.transLateIronware(normal, start, end, list);
    QCOMPARE(vec(list.front().pos), vec(position));
    const osg::Quat &q = list.front().attitude;
    // Turning the model's X and Y axes and comparing the results checks the orientation without
    // depending on the sign of the quaternion, since q and -q describe the same turn.
    QCOMPARE(vec(q * osg::Vec3d(1, 0, 0)), vec(normal));
    QCOMPARE(vec(q * osg::Vec3d(0, 1, 0)), vec(yAxis));
    // A quaternion that is not of unit length would no longer describe a pure rotation.
    QVERIFY(std::fabs(q.length() - 1) < 1e-9);
}

// Panel P: lying, 400 × 500 × 18, x 0..400, y -500..0, z 0..18, kind "dingban" (its
// ends take connectors). Q: an upright across x against P's end x = 400.
void TestConnectorPlacement::pairs_data()
{
    QTest::addColumn<double>("gap");      // between P's end and Q
    QTest::addColumn<double>("qY");       // Q's front (its y runs qY..qY+qDepth)
    QTest::addColumn<double>("qDepth");
    QTest::addColumn<double>("qTop");     // Q runs z -100..qTop
    QTest::addColumn<QString>("pKind");   // P's "IronwareType"
    QTest::addColumn<QStringList>("expected");

    // The cams sit 34 inside P's end, 400 - 34 = 366, at half the thickness, z 9, and 42 from
    // either end of the 500 joint.
    const QStringList two{"TripleConnection (366 -42 9)", "TripleConnection (366 -458 9)"};
    QTest::newRow("joint 500 on an 18 edge") << 0.0 << -500.0 << 500.0 << 200.0 << "" << two;
    // The expected x stays 366 although Q has moved away, so places are measured from P's own end
    // and not from Q's face.
    QTest::newRow("0.3 apart: still one face") << 0.3 << -500.0 << 500.0 << 200.0 << "" << two;
    // The limit is 0.4 off the plane, to the hundredth and below.
    QTest::newRow("0.39 apart: still one face") << 0.39 << -500.0 << 500.0 << 200.0 << "" << two;
    QTest::newRow("0.4005 apart: no common face") << 0.4005 << -500.0 << 500.0 << 200.0 << "" << QStringList();
    QTest::newRow("0.41 apart: no common face") << 0.41 << -500.0 << 500.0 << 200.0 << "" << QStringList();
    QTest::newRow("10 apart: neighbours, no common face") << 10.0 << -500.0 << 500.0 << 200.0 << "" << QStringList();
    // With the next row this brackets how much of the 18 edge must be covered: 16.5 is too little,
    // 17 is enough.
    QTest::newRow("covers 16.5 of the 18") << 0.0 << -500.0 << 500.0 << 16.5 << "" << QStringList();
    QTest::newRow("covers 17 of the 18") << 0.0 << -500.0 << 500.0 << 17.0 << "" << two;
    // Q starts at y -1.9 and runs forward past P's edge at y 0, so the two faces share a strip 1.9
    // long, too short to count as a joint.
    QTest::newRow("common length 1.9") << 0.0 << -1.9 << 300.0 << 200.0 << "" << QStringList();
    // The panel's own kind takes precedence over the rule. "IronwareNull" switches the connectors
    // off; the next row replaces the rule's cams with another kind at the same places along the
    // joint.
    QTest::newRow("no connectors on the panel") << 0.0 << -500.0 << 500.0 << 200.0 << "IronwareNull" << QStringList();
    QTest::newRow("kind from the panel") << 0.0 << -500.0 << 500.0 << 200.0 << "ComboConnection"
                                         << QStringList{"ComboConnection (390 -42 9)", "ComboConnection (390 -458 9)"};
}

void TestConnectorPlacement::pairs()
{
    QFETCH(double, gap);
    QFETCH(double, qY);
    QFETCH(double, qDepth);
    QFETCH(double, qTop);
    QFETCH(QString, pKind);
    QFETCH(QStringList, expected);
    // Both panels are hung under this group before setPanels, because a panel without a parent
    // would be left out of the placement.
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<Panel> p = placed("P", "dingban", "", 0, 0, 0, 400, 500, 18);
    if (!pKind.isEmpty())
        p->set_IronwareType(pKind.toStdString());
    // Q starts at z -100, so its height is qTop + 100. This lets qTop say directly how far Q
    // reaches up the 18 thick edge of P.
    osg::ref_ptr<Panel> q = placed("Q", "qitaban", "X", 400 + gap, qY, -100, 18, qDepth, qTop + 100);
    root->addChild(p.get());
    root->addChild(q.get());
    Creater creater(twoTriples());
    creater.setPanels({p.get(), q.get()});
    // Places connectors on P alone; Q is just the neighbour it is measured against. The second
    // argument is the refresh that placedAgainAfterRebuild switches on and off.
    const std::set<ConnectIronware *> made = creater.install(p.get(), true);
    QCOMPARE(placesOf(made), expected);
    // The returned set and P's children must be the same objects, so nothing is hung without being
    // reported or reported without being hung.
    QCOMPARE(connectorsOf(p.get()), made);
    // For the plain touching cases the intermediate step is checked too: one common face, its full
    // length of 500, the neighbour it belongs to, and a normal that points out of P.
    if (gap == 0 && !expected.isEmpty() && pKind.isEmpty()) {
        const auto faces = creater.getFaceLenInfo(creater.getPanelInstallFaces(p.get()), q.get(), p.get());
        QCOMPARE(faces.size(), size_t(1));
        QCOMPARE(faces.front().length, 500.0f);
        QCOMPARE(faces.front().otherPanel, q.get());
        QCOMPARE(vec(faces.front().normal), QString("(1 0 0)"));
    }
}

// One creater placing a panel's connectors again after its neighbour was rebuilt shorter
// in place (its faces made anew, its matrix the same): what a fresh creater places, with or
// without a refresh; nothing of the faces is kept from the last call.
void TestConnectorPlacement::placedAgainAfterRebuild_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("refresh") << true;
    QTest::newRow("no refresh") << false;
}

void TestConnectorPlacement::placedAgainAfterRebuild()
{
    QFETCH(bool, refresh);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<Panel> p = placed("P", "dingban", "", 0, 0, 0, 400, 500, 18);
    osg::ref_ptr<Panel> q = placed("Q", "qitaban", "X", 400, -500, -100, 18, 500, 300);
    root->addChild(p.get());
    root->addChild(q.get());
    // Walks a copy of the children, so removing them does not disturb the loop. It has to run
    // between placements, or connectors of the earlier one would still hang on P and be counted
    // again.
    const auto takeAway = [&p] {
        for (ConnectIronware *c : connectorsOf(p.get()))
            p->removeChild(c);
    };
    Creater creater(twoTriples());
    creater.setPanels({p.get(), q.get()});
    // The places are kept as text at once, because the connectors themselves are removed from the
    // panel two lines below.
    const QStringList first = placesOf(creater.install(p.get(), true));
    QCOMPARE(first.size(), 2);
    takeAway();

    // Held, so that no new face takes an old one's address.
    std::vector<osg::ref_ptr<osg::Geometry>> oldFaces;
    for (osg::Geometry *face : ConnectIronwareCreater::Getfaces(q.get(), osg::Vec3f()))
        oldFaces.emplace_back(face);
    // Q now runs y -500..-200, so the joint shrinks from 500 to 300. It still falls under the 600
    // rule and takes two cams, but at other places.
    q->getParamData()->setProperty("depth", std::string("300"));
    QVERIFY(q->rebuild());
    // Makes sure the rebuild really replaced the faces. If they were reused, the rest of the test
    // would pass without showing anything about stale data.
    for (osg::Geometry *face : ConnectIronwareCreater::Getfaces(q.get(), osg::Vec3f()))
        QVERIFY(std::find(oldFaces.begin(), oldFaces.end(), face) == oldFaces.end());

    // A creater with no past gives the reference result, so the test needs no hand-computed places
    // for the shorter joint.
    Creater fresh(twoTriples());
    fresh.setPanels({p.get(), q.get()});
    const QStringList expected = placesOf(fresh.install(p.get(), true));
    QCOMPARE(expected.size(), 2);
    // The new places must differ from the first ones. Otherwise a creater that still used the old
    // faces would give the expected answer by chance.
    QVERIFY(expected != first);
    takeAway();
    QCOMPARE(placesOf(creater.install(p.get(), refresh)), expected);
    QCOMPARE(placesOf(connectorsOf(p.get())), expected);
}

// Two lying panels meeting end to end with equal faces: only the one nearer the origin
// takes double cams; with different widths the narrower face takes them.
void TestConnectorPlacement::parallelPanels()
{
    // Both depths meet at x = 400 over a common length of 500: the right panel has either the same
    // end face or one that is 100 wider.
    for (const double otherDepth : {500.0, 600.0}) {
        osg::ref_ptr<osg::Group> root = new osg::Group;
        osg::ref_ptr<Panel> left = placed("L", "dingban", "", 0, 0, 0, 400, 500, 18);
        osg::ref_ptr<Panel> right = placed("R", "dingban", "", 400, 0, 0, 400, otherDepth, 18);
        root->addChild(left.get());
        root->addChild(right.get());
        Creater creater(twoTriples());
        creater.setPanels({left.get(), right.get()});
        creater.installAll();
        const QStringList onLeft = placesOf(connectorsOf(left.get()));
        const QStringList onRight = placesOf(connectorsOf(right.get()));
        // Counts both panels together, because connectors placed from each side of the joint would
        // make four and collide. The rules ask for ordinary cams; it is the meeting of two
        // parallel panels that turns them into double ones.
        QCOMPARE(onLeft.size() + onRight.size(), 2);
        for (const QString &row : onLeft + onRight)
            QVERIFY2(row.startsWith("DoubleTripleConnection"), qPrintable(row));
        // Equal widths: the left one (smaller x); otherwise the narrower face wins.
        if (otherDepth == 500.0)
            QCOMPARE(onLeft.size(), 2);
    }
}

// P (400 × 500, any side takes connectors) meets Q at its end x = 400 and R along its
// front y = -500; the rule puts a cam 10 from each end of a joint. The front joint (400)
// is placed first; on the end joint (500) the cam 10 from the corner meets the front's
// and moves 32 along its own Y towards the middle of its joint: y -490 to -458.
void TestConnectorPlacement::cornerConnectorsGiveWay()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<Panel> p = placed("P", "qitaban", "", 0, 0, 0, 400, 500, 18);
    osg::ref_ptr<Panel> q = placed("Q", "qitaban", "X", 400, -500, -100, 18, 500, 300);
    // R is 18 thick and starts at y -518, so its face lies at y -500, exactly on P's front edge.
    osg::ref_ptr<Panel> r = placed("R", "qitaban", "+Y", 0, -518, -100, 400, 18, 300);
    for (Panel *panel : {p.get(), q.get(), r.get()})
        root->addChild(panel);
    QCOMPARE(placesOf(connectorsOf(r.get())), QStringList());
    // Margins of 10 at both ends, unlike the centred rules above, push the cams into the corner so
    // that those of two neighbouring joints collide. Both joints, 400 and 500, fall under the 600
    // key.
    Creater creater(configWith({{600, rule(IronwareType::TripleConnection, 2, false, 10, 10)}}));
    creater.setPanels({p.get(), q.get(), r.get()});
    const std::set<ConnectIronware *> made = creater.install(p.get(), true);
    // On the front joint the cams are 34 inside the edge, y -500 + 34 = -466, at x 10 and 390. The
    // end joint starts with y -10 and -490 at x 366; (366 -490) is too near (390 -466) and moves
    // to -458, while the far one at -10 stays.
    QCOMPARE(placesOf(made), QStringList({"TripleConnection (10 -466 9)", "TripleConnection (366 -10 9)",
                                          "TripleConnection (366 -458 9)", "TripleConnection (390 -466 9)"}));
}

void TestConnectorPlacement::settersAndErrors()
{
    // The config has no rules. That does not matter to the setters and is what makes installAll
    // throw further down.
    Creater creater(ConfigInfo{});
    // The sign of a limit is dropped, so a negative minimum becomes its positive size and does not
    // switch the check off.
    creater.setMinFaceLen(-3);
    QCOMPARE(creater.getMinFaceLen(), 3.0f);
    creater.setMinThickness(-4);
    QCOMPARE(creater.getMinThickness(), 4.0f);
    QCOMPARE(creater.getBoundingBoxAddition(), osg::Vec3f(5, 5, 5));
    QVERIFY(creater.getIsSameDirectionPanel());
    QCOMPARE(creater.getOffsetStep(), 32);

    // A panel outside every scene takes no part.
    osg::ref_ptr<Panel> loose = placed("P", "dingban", "", 0, 0, 0, 400, 500, 18);
    // Not an error: the panel has no parent, so it is silently left out. The same panel is
    // accepted once it hangs under a group.
    creater.setPanels({loose.get()});
    QVERIFY(creater.getPanels().empty());

    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(loose.get());
    creater.addPanels({loose.get()});
    QCOMPARE(creater.getPanels().size(), size_t(1));
    // The panel list must not be empty here, so that the exception comes from the missing rules.
    // Its text says that the hole layout rules are empty.
    try {
        creater.installAll();
        QFAIL("no exception");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("排孔规则配置为空"));
    }
    creater.clear();
    QVERIFY(creater.getPanels().empty());

    // Reading a point is forgiving: a null array and an index past the end both give the zero
    // vector. Index 1 in an array of one point is the first one out of range.
    QCOMPARE(ConnectIronwareCreater::GetPoint(nullptr, 0), osg::Vec3f());
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    points->push_back(osg::Vec3f(1, 2, 3));
    QCOMPARE(ConnectIronwareCreater::GetPoint(points.get(), 1), osg::Vec3f());
    QCOMPARE(ConnectIronwareCreater::GetFirstPoint(points.get()), osg::Vec3f(1, 2, 3));
}

// The small cabinet's carcass with "DefaultConfig": 600 and shorter two cams centred.
// Top and bottom take them on their 400 joints with the sides at 40 and 360, the shelf its
// pins on the 380 joints at 46 and 334 from its front edge (y 20): 66 and 354. The
// collector then finds in the sides the cams' dowel holes 10 × 11 at 9 below the top
// edge (z 711) and above the bottom (z 9), and the pin holes 5 × 7.
void TestConnectorPlacement::smallCabinet()
{
    // The tests that read the configuration from disk call this first and then read it, and each
    // checks both results before it places anything.
    QVERIFY(velmor::test::writeHoleSet());
    ConfigInfo config;
    QVERIFY(ConfigInfo::ReadConfigInfo(config, ""));
    osg::ref_ptr<osg::Group> scene = velmor::test::sceneOf(velmor::test::smallCabinet(false).get());
    UnitTVisitor<Panel> panels;
    scene->accept(panels);
    QCOMPARE(panels.nodes.size(), size_t(5));

    Creater creater(config);
    creater.setPanels(ConnectIronwareCreater::PanelSet(panels.nodes.begin(), panels.nodes.end()));
    const std::set<ConnectIronware *> made = creater.installAll();
    // Four on the top, four on the bottom and four pins on the shelf. The sides carry none
    // themselves; they receive the holes.
    QCOMPARE(made.size(), size_t(12));
    const auto placesOn = [](const char *name, Panel *panel) {
        QStringList rows;
        for (const QString &row : placesOf(connectorsOf(panel)))
            rows << QString(name) + " " + row;
        return rows;
    };
    QStringList places;
    for (Panel *p : panels.nodes)
        places << placesOn(p->getName().c_str(), p);
    places.sort();
    // x 52 is the side's 18 plus the cam's 34, mirrored at 600 - 52 = 548. The pins sit 8.5 beyond
    // the side, at 26.5 and 573.5. The list is in text order, which is why 354 comes before 66.
    const QStringList expectedPlaces{
        "层板 MovablePin (26.5 354 348.5)", "层板 MovablePin (26.5 66 348.5)", "层板 MovablePin (573.5 354 348.5)",
        "层板 MovablePin (573.5 66 348.5)",  "底板 TripleConnection (52 360 9)", "底板 TripleConnection (52 40 9)",
        "底板 TripleConnection (548 360 9)", "底板 TripleConnection (548 40 9)", "顶板 TripleConnection (52 360 711)",
        "顶板 TripleConnection (52 40 711)", "顶板 TripleConnection (548 360 711)", "顶板 TripleConnection (548 40 711)"};
    QCOMPARE(places, expectedPlaces);

    // The holes the collector finds, in world coordinates where they enter each panel.
    const auto holeRows = [&]() {
        // Builds a new collector on each call, so the two calls in this test share no state. All
        // panels and all their hole-producing nodes go in together, because a connector on one
        // panel also drills its neighbour.
        HoldCollecter::PanelSet panelSet(panels.nodes.begin(), panels.nodes.end());
        HoldCollecter collecter(panelSet);
        HoldCollecter::HoldSet holds;
        for (Panel *p : panels.nodes)
            for (HoldProduceNode *h : HoldCollecter::GetHoldProduceNodes(p))
                holds.insert(h);
        collecter.setHolds(holds);
        collecter.run();
        QStringList rows;
        for (const auto &entry : collecter.getPanelHoldInfoMap()) {
            // Hole positions are kept in the frame of the panel they enter. Turning them into
            // world coordinates makes holes in a side comparable with the connectors on the top or
            // the shelf.
            const osg::Matrixd world = entry.first->getWorldMatrices().front();
            for (const HoleInfo &h : entry.second)
                rows << QString("%1 %2x%3 %4")
                            .arg(QString::fromStdString(entry.first->getName()))
                            .arg(double(h.diameter))
                            .arg(double(h.depth))
                            .arg(vec(osg::Vec3d(h.pos) * world));
        }
        rows.sort();
        return rows;
    };
    const QStringList holes = holeRows();
    // Picks out one panel and hole size by the start of the row. The rows are already sorted, so
    // the picked ones stay in order.
    const auto matching = [&holes](const QString &prefix) {
        QStringList rows;
        for (const QString &row : holes)
            if (row.startsWith(prefix))
                rows << row;
        return rows;
    };
    // The dowel holes enter the inner faces of the sides, x 18 on the left and 600 - 18 = 582 on
    // the right, at the same y and z as the cams they belong to.
    QCOMPARE(matching("左侧板 10x11"), QStringList({"左侧板 10x11 (18 360 711)", "左侧板 10x11 (18 360 9)",
                                                    "左侧板 10x11 (18 40 711)", "左侧板 10x11 (18 40 9)"}));
    QCOMPARE(matching("右侧板 10x11"), QStringList({"右侧板 10x11 (582 360 711)", "右侧板 10x11 (582 360 9)",
                                                    "右侧板 10x11 (582 40 711)", "右侧板 10x11 (582 40 9)"}));
    // The cam housings open on the underside of the top, z 720 - 18 = 702, straight below each
    // cam.
    QCOMPARE(matching("顶板 15x13"), QStringList({"顶板 15x13 (52 360 702)", "顶板 15x13 (52 40 702)",
                                                   "顶板 15x13 (548 360 702)", "顶板 15x13 (548 40 702)"}));
    QCOMPARE(matching("左侧板 5x7"), QStringList({"左侧板 5x7 (18 354 348.5)", "左侧板 5x7 (18 66 348.5)"}));
    QCOMPARE(matching("右侧板 5x7"), QStringList({"右侧板 5x7 (582 354 348.5)", "右侧板 5x7 (582 66 348.5)"}));

    // Taken away and placed again from fresh caches: the same.
    for (ConnectIronware *c : made)
        c->getParent(0)->removeChild(c);
    // Uses the same creater without setting the panels again, so anything it kept from the first
    // placement would show up here. The pointers in made must not be used any more, since removing
    // a connector from its parent can free it.
    const std::set<ConnectIronware *> again = creater.installAll();
    QCOMPARE(again.size(), size_t(12));
    places.clear();
    for (Panel *p : panels.nodes)
        places << placesOn(p->getName().c_str(), p);
    places.sort();
    QCOMPARE(places, expectedPlaces);
    QCOMPARE(holeRows(), holes);
}

namespace {

// A row description: "D@0,0 T@0,-5 | D@0,0^90 !D@0,300": kind letter (D double cam,
// T cam), place x,y, "^a" turned a degrees about z, "!" without parent, "|" a new parent
// 1000 further along x.
struct DodgeScene
{
    // The reference pointers keep connectors alive even without a parent. Their order follows the
    // description, which is what places() relies on; a set would order them by address.
    std::vector<osg::ref_ptr<osg::MatrixTransform>> parents;
    std::vector<osg::ref_ptr<ConnectIronware>> connectors;
    osg::ref_ptr<osg::Group> root = new osg::Group;

    explicit DodgeScene(const QString &text)
    {
        newParent();
        for (QString item : text.split(' ', Qt::SkipEmptyParts)) {
            if (item == "|") {
                newParent();
                continue;
            }
            const bool orphan = item.startsWith('!');
            if (orphan)
                item.remove(0, 1);
            const QString kind = item.left(1) == "D" ? "DoubleTripleConnection" : "TripleConnection";
            // Skips the kind letter and the '@', then splits off the optional turn: "D@500,0^90"
            // leaves "500,0" and "90".
            const QStringList placeAndTurn = item.mid(2).split('^');
            const QStringList xy = placeAndTurn[0].split(',');
            osg::ref_ptr<ConnectIronware> c = new ConnectIronware;
            ParamData *data = c->getorCreateParamData();
            data->setProperty("IronwareType", kind.toStdString());
            data->setProperty("pos_x", xy[0].toFloat());
            data->setProperty("pos_y", xy[1].toFloat());
            if (placeAndTurn.size() > 1)
                data->setProperty("attitude", osg::Quat(osg::DegreesToRadians(placeAndTurn[1].toDouble()), osg::Z_AXIS));
            c->set_connectionInfo("{}");
            c->rebuild();
            // A connector marked with '!' is still listed and still handed to the dodging, but it
            // hangs nowhere in the scene.
            if (!orphan)
                parents.back()->addChild(c.get());
            connectors.push_back(c);
        }
    }
    void newParent()
    {
        // The shift uses the number of parents before the new one is added: the first stays at 0,
        // the second stands at 1000. Rows on different parents are thus far apart in the world
        // even with equal local places.
        parents.push_back(new osg::MatrixTransform(osg::Matrixd::translate(1000.0 * parents.size(), 0, 0)));
        root->addChild(parents.back().get());
    }
    QString places(const DodgeIronware::IronwareSet &only = {}, bool all = true) const
    {
        // Writes local positions, so a connector at the start of the second parent still reads
        // "0,0". With all set to false, only the members of the given set are written, still in
        // the order of the description.
        QStringList rows;
        for (const auto &c : connectors)
            if (all || only.count(c.get()))
                rows << QString("%1,%2").arg(num(c->getPosition().x()), num(c->getPosition().y()));
        return rows.join(' ');
    }
    DodgeIronware::IronwareSet set() const
    {
        DodgeIronware::IronwareSet s;
        for (const auto &c : connectors)
            s.insert(c.get());
        return s;
    }
};

} // namespace

// Top and bottom of the small cabinet at depths about the 600 key: a joint measured a
// hair above it still takes its rule (two cams), well above it the 1200 rule (three).
void TestConnectorPlacement::smallCabinetDepth_data()
{
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("cams");
    // Top and bottom each have a joint with both sides: four joints with two cams make 8. Under
    // the 1200 rule each takes three, which makes 12.
    QTest::newRow("600") << "600" << 8;
    QTest::newRow("600.05: the 600 rule") << "600.05" << 8;
    QTest::newRow("600.1: the 600 rule") << "600.1" << 8;
    QTest::newRow("600.2: the 1200 rule") << "600.2" << 12;
}

void TestConnectorPlacement::smallCabinetDepth()
{
    QFETCH(QString, depth);
    QFETCH(int, cams);
    QVERIFY(velmor::test::writeHoleSet());
    ConfigInfo config;
    QVERIFY(ConfigInfo::ReadConfigInfo(config, ""));
    osg::ref_ptr<osg::Group> scene =
        velmor::test::sceneOf(velmor::test::smallCabinet(false, depth.toStdString()).get());
    UnitTVisitor<Panel> panels;
    scene->accept(panels);
    Creater creater(config);
    creater.setPanels(ConnectIronwareCreater::PanelSet(panels.nodes.begin(), panels.nodes.end()));
    int made = 0;
    // Only cams are counted; the shelf's pins are placed in the same run and would blur the sum.
    for (ConnectIronware *c : creater.installAll())
        made += c->get_IronwareType("") == "TripleConnection";
    QCOMPARE(made, cams);
}

namespace {

// Cabinets "柜2" under one root, each "x,y,z" or "x,y,z^a" (turned a degrees about z),
// each under two transforms so their world matrices are products.
struct CabinetScene
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> places;
    std::vector<std::vector<Panel *>> panels; // by cabinet

    explicit CabinetScene(const QString &text)
    {
        for (const QString &item : text.split(' ', Qt::SkipEmptyParts)) {
            const QStringList placeAndTurn = item.split('^');
            const QStringList xyz = placeAndTurn[0].split(',');
            const double turn = placeAndTurn.size() > 1 ? placeAndTurn[1].toDouble() : 0.0;
            // A cabinet is first turned about its own origin by the inner transform and then moved
            // by the outer one, so the given x, y, z is the place of its corner whatever the turn.
            osg::ref_ptr<osg::MatrixTransform> outer = new osg::MatrixTransform(
                osg::Matrixd::translate(xyz[0].toDouble(), xyz[1].toDouble(), xyz[2].toDouble()));
            osg::ref_ptr<osg::MatrixTransform> inner =
                new osg::MatrixTransform(osg::Matrixd::rotate(osg::DegreesToRadians(turn), osg::Z_AXIS));
            osg::ref_ptr<Cupboard> cabinet = velmor::test::shelvedCabinet();
            inner->addChild(cabinet.get());
            outer->addChild(inner.get());
            root->addChild(outer.get());
            // The inner transform is kept because its world matrix contains both the move and the
            // turn; rowsOf inverts it to get back into the cabinet's frame.
            places.push_back(inner);
            UnitTVisitor<Panel> found;
            cabinet->accept(found);
            panels.emplace_back(found.nodes.begin(), found.nodes.end());
        }
    }

    std::set<ConnectIronware *> installAll(const ConfigInfo &config) const
    {
        // All cabinets go into one placement, so their panels can be neighbours of each other. One
        // run per cabinet could not show joints between cabinets.
        ConnectIronwareCreater::PanelSet all;
        for (const auto &list : panels)
            all.insert(list.begin(), list.end());
        ConnectIronwareCreater creater(config);
        creater.setPanels(all);
        return creater.installAll();
    }

    // Cabinet i's connectors: "panel kind (x y z)" in the cabinet's own frame, sorted.
    QStringList rowsOf(std::size_t i) const
    {
        // Bringing the places back into the cabinet's frame lets a moved or turned cabinet be
        // compared row by row with one standing alone at the origin. Rounding to one decimal
        // absorbs the error of the turn.
        const osg::Matrixd toCabinet = osg::Matrixd::inverse(places[i]->getWorldMatrices().front());
        QStringList rows;
        for (Panel *p : panels[i])
            for (ConnectIronware *c : connectorsOf(p))
                rows << QString("%1 %2 %3")
                            .arg(QString::fromStdString(p->getName()),
                                 QString::fromStdString(c->get_IronwareType("")),
                                 vec(osg::Vec3d() * c->getWorldMatrices().front() * toCabinet));
        rows.sort();
        return rows;
    }

    // Every cabinet's rows, each prefixed by its index.
    QStringList rows() const
    {
        QStringList all;
        for (std::size_t i = 0; i < panels.size(); ++i)
            for (const QString &row : rowsOf(i))
                all << QString::number(i) + " " + row;
        return all;
    }
};

} // namespace

// Cabinets side by side, stacked and turned against one another. Where no panel of one
// cabinet meets a panel of another, each cabinet takes what it takes alone; the whole
// placement is held by its count and a digest of every connector's kind and place.
void TestConnectorPlacement::cabinetsTogether_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<bool>("apart"); // no joint between cabinets
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("digest");

    const QString sideBySide = "0,0,0 600,0,0 1200,0,0";
    const QString twoRows = "0,0,0 600,0,0 0,0,1100 600,0,1100";
    const QString backToBack = "0,0,0 600,0,0 600,0,0^180 1200,0,0^180 0,0,1100 600,0,1100 600,0,1100^180";
    // One cabinet takes 26 connectors. Rows without joints between cabinets are plain multiples of
    // it, such as 3 × 26 = 78 and 2 × 26 = 52.
    QTest::newRow("one") << "0,0,0" << true << 26 << "18ba6bf381ebbfbd";
    QTest::newRow("three side by side") << sideBySide << true << 78 << "d63e27fa0673d536";
    // 112 is 4 × 26 + 8: each of the two stacked pairs adds four connectors between the lower and
    // the upper cabinet.
    QTest::newRow("two rows of two") << twoRows << false << 112 << "9e4f295506813e49";
    QTest::newRow("turned, its side's end against another's side")
        << "0,0,0 600,-600,0^90" << true << 52 << "406b0c98da1dbbf2";
    // Same digest as three side by side, because rows are written in each cabinet's own frame and
    // both scenes come down to three copies of the lone cabinet.
    QTest::newRow("turned, apart") << "0,0,0 2000,0,0^90 4000,0,0^180" << true << 78 << "d63e27fa0673d536";
    // 25 columns 600 apart, two rows 1100 apart in height. That gives 50 × 26 = 1300 plus 25
    // stacked pairs × 4 = 1400.
    QString rows;
    for (int i = 0; i < 50; ++i)
        rows += QString(" %1,0,%2").arg(600 * (i % 25)).arg(1100 * (i / 25));
    QTest::newRow("two rows of 25") << rows << false << 1400 << "b9f16b42c54ca9be";
    // Seven cabinets and three stacked pairs: 7 × 26 + 3 × 4 = 194. Standing back to back or side
    // by side adds nothing.
    QTest::newRow("back to back, stacked") << backToBack << false << 194 << "16cd3e675c7334c8";
}

void TestConnectorPlacement::cabinetsTogether()
{
    QFETCH(QString, scene);
    QFETCH(bool, apart);
    QFETCH(int, count);
    QFETCH(QString, digest);
    QVERIFY(velmor::test::writeHoleSet());
    ConfigInfo config;
    QVERIFY(ConfigInfo::ReadConfigInfo(config, ""));

    const CabinetScene together(scene);
    const std::set<ConnectIronware *> made = together.installAll(config);
    const QStringList rows = together.rows();
    // Every connector reported must be found again on a panel of some cabinet, and no panel may
    // carry one that was not reported.
    QCOMPARE(rows.size(), int(made.size()));
    // The hash is just a short fingerprint in place of up to 1400 expected rows. It covers the
    // exact text, so it also changes when num, vec or the row format changes.
    const QString sum = QCryptographicHash::hash(rows.join('\n').toUtf8(), QCryptographicHash::Md5).toHex().left(16);
    // The count is compared before the digest, because a wrong number says more about a failure
    // than a differing hash.
    QCOMPARE(int(made.size()), count);
    QCOMPARE(sum, digest);

    if (apart) {
        // A lone cabinet placed in a scene of its own is the reference. Unlike the digest, this
        // comparison names the first row that differs.
        const CabinetScene alone("0,0,0");
        alone.installAll(config);
        for (std::size_t i = 0; i < together.panels.size(); ++i)
            QCOMPARE(together.rowsOf(i), alone.rowsOf(0));
    }
}

void TestConnectorPlacement::dodging_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QString>("after"); // every connector's place, in the order given
    QTest::addColumn<QString>("moved"); // the places of those reported, in the order given

    QTest::newRow("nothing") << "" << 32.0 << "" << "";
    QTest::newRow("no double cams") << "T@0,0 T@0,10" << 32.0 << "0,0 0,10" << "";
    // A move goes towards the middle of the row. A single cam has no middle to move to, so it
    // stays, but it is still reported as touching.
    QTest::newRow("a lone double cam touching: reported, not moved") << "D@0,0 T@0,-5" << 32.0 << "0,0 0,-5" << "0,0";
    // One contact moves the whole row: the first cam goes from 0 to 32 and the last from 300 to
    // 268, though nothing touches the last one. The row stays symmetric and the ordinary cam keeps
    // its place.
    QTest::newRow("two in a row, one touching") << "D@0,0 D@0,300 T@0,-5" << 32.0 << "0,32 0,268 0,-5"
                                                << "0,32 0,268";
    // The outer two move inwards, 0 to 32 and 200 to 168. The middle one does not move but is
    // reported with its row.
    QTest::newRow("three in a row: the middle stays") << "D@0,0 D@0,100 D@0,200 T@0,-5" << 32.0
                                                      << "0,32 0,100 0,168 0,-5" << "0,32 0,100 0,168";
    QTest::newRow("nothing in the way") << "D@0,0 D@0,300" << 32.0 << "0,0 0,300" << "";
    // A row ends at its parent. The second parent's cams have the same local places, but nothing
    // touches them, so they neither move nor get reported.
    QTest::newRow("rows on two parents") << "D@0,0 D@0,300 T@0,-5 | D@0,0 D@0,300" << 32.0
                                         << "0,32 0,268 0,-5 0,0 0,300" << "0,32 0,268";
    // Under one parent the direction separates the rows: the cams turned by 90 degrees form their
    // own row, which has no contact.
    QTest::newRow("rows pointing different ways") << "D@0,0 D@0,300 T@0,-5 D@500,0^90 D@800,0^90" << 32.0
                                                  << "0,32 0,268 0,-5 500,0 800,0" << "0,32 0,268";
    // Being reported depends on the contact, not on an actual change of place, so a distance of 0
    // still reports the row.
    QTest::newRow("distance 0: reported, not moved") << "D@0,0 D@0,300 T@0,-5" << 0.0 << "0,0 0,300 0,-5"
                                                     << "0,0 0,300";
    // Without a shared parent the two double cams do not form a row. The first touches and is
    // reported but stays, and the second is not involved at all.
    QTest::newRow("without a parent: a row of one") << "!D@0,0 !D@0,300 T@0,-5" << 32.0 << "0,0 0,300 0,-5"
                                                    << "0,0";
}

void TestConnectorPlacement::dodging()
{
    QFETCH(QString, scene);
    QFETCH(double, distance);
    QFETCH(QString, after);
    QFETCH(QString, moved);
    DodgeScene built(scene);
    DodgeIronware dodge;
    // The default equals the grid step of the rules, so a moved cam lands on the next grid place.
    // Each row then sets its own distance.
    QCOMPARE(dodge.getDistance(), 32.0);
    dodge.setDistance(distance);
    dodge.setIronwares(built.set());
    dodge.run();
    QCOMPARE(built.places(), after);
    // The second argument false limits the text to the reported connectors. An empty set therefore
    // gives an empty string and not every place.
    QCOMPARE(built.places(dodge.getModifyIronwares(), false), moved);
    // A run uses up its working list of double cams, so none may be left when it has finished.
    QVERIFY(dodge.getIronwareDouble().empty());
}

// A run looks for a missing model file once; the next run looks again, so a file put in
// place between two runs is shown by every connector of the second.
void TestConnectorPlacement::modelFileAddedBetweenRuns()
{
    QVERIFY(velmor::test::writeHoleSet());
    ConfigInfo config;
    QVERIFY(ConfigInfo::ReadConfigInfo(config, ""));
    const QString model = velmor::baseFolder() + "/data/model/三合一连接件.IVE";
    // A failed check returns from the test early. The destructor removes the file on that path as
    // well, so no later test sees it.
    struct Removed
    {
        QString path;
        ~Removed() { QFile::remove(path); } // later tests place connectors without it
    } removed{model};
    // A file left over from an aborted run would spoil the first half of the test, which expects
    // no model.
    QFile::remove(model);

    // The same creater serves both runs. A new one for the second run would have nothing
    // remembered and could not show that the search is repeated.
    Creater creater(config);
    // The cams placed in a fresh cabinet, and how many of them show a model.
    const auto place = [&creater]() {
        // A new cabinet for each run, so connectors and models from the first cannot be counted in
        // the second.
        osg::ref_ptr<osg::Group> scene = velmor::test::sceneOf(velmor::test::smallCabinet(false).get());
        UnitTVisitor<Panel> panels;
        scene->accept(panels);
        creater.setPanels(ConnectIronwareCreater::PanelSet(panels.nodes.begin(), panels.nodes.end()));
        std::pair<int, int> cams;
        for (ConnectIronware *c : creater.installAll()) {
            if (c->get_IronwareType("") != "TripleConnection")
                continue;
            ++cams.first;
            // Adds one for each child that is a transform, the form in which a loaded model hangs
            // under its connector.
            for (unsigned i = 0; i < c->getNumChildren(); ++i)
                cams.second += dynamic_cast<osg::MatrixTransform *>(c->getChild(i)) != nullptr;
        }
        return cams;
    };
    const std::pair<int, int> before = place();
    QVERIFY(before.first > 0);
    // Without the file no cam may show a model. This also proves that the count of transforms does
    // not pick up anything else under a connector.
    QCOMPARE(before.second, 0);

    // The folder may not exist yet, and writing the model would fail without it. mkpath also
    // succeeds when it is already there.
    QVERIFY(QDir().mkpath(QFileInfo(model).absolutePath()));
    osg::ref_ptr<osg::Geode> box = createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(osg::Vec3(), osg::Vec3(30, 30, 10)));
    // OSG picks the file format by the extension. Any readable model will do, so a plain box of 30
    // × 30 × 10 is written.
    QVERIFY(osgDB::writeNodeFile(*box, model.toUtf8().toStdString()));
    const std::pair<int, int> after = place();
    QCOMPARE(after.first, before.first);
    // One model per cam: the two sums are equal only if the second run noticed the new file for
    // all of its cams.
    QCOMPARE(after.second, after.first);
}

// Starts the tests with a core application, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp, so the generated .moc must be included after it or linking fails.
QTEST_GUILESS_MAIN(TestConnectorPlacement)
#include "tst_connectorplacement.moc"
