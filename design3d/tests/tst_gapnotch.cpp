#include "PanelFixtures.h"
#include "UnitTestKinds.h"

#include "panel/GapCreater.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/observer_ptr>

#include <QTest>

#include <cmath>

using namespace braskod;

namespace {

// A panel of the cabinet: extents along the cabinet's x, y and z, the thickness axis, and
// its smallest corner.
Panel *addPanel(osg::Group *cabinet, const char *name, float w, float d, float h, const char *direction,
                float x, float y, float z)
{
    osg::ref_ptr<Panel> panel = makePanel(std::to_string(w), std::to_string(d), std::to_string(h), direction);
    ParamData *data = panel->getParamData();
    data->setName(name);
    data->setProperty("pos_x", std::to_string(x));
    data->setProperty("pos_y", std::to_string(y));
    data->setProperty("pos_z", std::to_string(z));
    panel->setName(name);
    if (!panel->rebuild())
        return nullptr;
    cabinet->addChild(panel.get());
    return panel.get();
}

QString boxText(osg::Node &node)
{
    osg::ComputeBoundsVisitor bounds;
    node.accept(bounds);
    const osg::BoundingBox b = bounds.getBoundingBox();
    auto n = [](float v) { return QString::number(std::round(v * 100) / 100); };
    return QStringLiteral("%1..%2 %3..%4 %5..%6")
        .arg(n(b.xMin()), n(b.xMax()), n(b.yMin()), n(b.yMax()), n(b.zMin()), n(b.zMax()));
}

double faceArea(Panel &panel)
{
    osg::Geometry *face = drawable(faceGeode(panel), "panelface0");
    return face ? measure(*face).area : -1.0;
}

// A cabinet 600 wide, 720 high and 560 deep (y up, z from the back): two sides, a top and
// a back, in one scene with the obstacles that need notches.
struct Cabinet
{
    Cabinet()
    {
        root = new osg::Group;
        cabinet = new osg::Group;
        root->addChild(cabinet.get());
        left = addPanel(cabinet.get(), "左侧板", 18, 720, 560, "X", 0, 0, 0);
        right = addPanel(cabinet.get(), "右侧板", 18, 720, 560, "X", 582, 0, 0);
        top = addPanel(cabinet.get(), "顶板", 564, 18, 560, "Y", 18, 702, 0);
        // A flat panel is placed by its top-left corner.
        back = addPanel(cabinet.get(), "背板", 564, 702, 18, "Z", 18, 702, 0);
    }

    // An obstacle unit w × d × h at (x, y, z) beside the cabinet.
    TestUnit *obstacle(float w, float d, float h, float x, float y, float z)
    {
        osg::ref_ptr<TestUnit> unit = new TestUnit;
        ParamData *data = unit->getorCreateParamData();
        data->setProperty("width", std::to_string(w));
        data->setProperty("depth", std::to_string(d));
        data->setProperty("height", std::to_string(h));
        data->setProperty("pos_x", std::to_string(x));
        data->setProperty("pos_y", std::to_string(y));
        data->setProperty("pos_z", std::to_string(z));
        unit->rebuild();
        root->addChild(unit.get());
        return unit.get();
    }

    osg::ref_ptr<osg::Group> root;
    osg::ref_ptr<osg::Group> cabinet;
    Panel *left = nullptr;
    Panel *right = nullptr;
    Panel *top = nullptr;
    Panel *back = nullptr;
};

struct Calls
{
    QStringList modified, removed, added;
    void attach(GapCreater &gap)
    {
        gap.setOnModifyPanel([this](Panel *p) { modified << QString::fromStdString(p->getName()); });
        gap.setOnRemovePanel([this](Panel *p) { removed << QString::fromStdString(p->getName()); });
        gap.setOnAddGapPanel([this](Panel *p) { added << QString::fromStdString(p->getName()); });
    }
};

} // namespace

class TestGapNotch : public QObject
{
    Q_OBJECT

private slots:
    void fixture();
    void cornerNotchesAndShortening();
    void backPanelSplit();
    void removedPanelDetached();
    void touchingOverlapLeftAlone();
    void refusedAndWrongPositions();
    void sideNotchWidenedToCorner();
};

void TestGapNotch::fixture()
{
    Cabinet c;
    QVERIFY(c.left && c.right && c.top && c.back);
    QCOMPARE(boxText(*c.left), QStringLiteral("0..18 0..720 0..560"));
    QCOMPARE(boxText(*c.right), QStringLiteral("582..600 0..720 0..560"));
    QCOMPARE(boxText(*c.top), QStringLiteral("18..582 702..720 0..560"));
    QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..702 0..18"));
}

void TestGapNotch::cornerNotchesAndShortening()
{
    // A beam along the whole width at the back top: 100 deep, 100 high.
    Cabinet c;
    TestUnit *beam = c.obstacle(600, 100, 100, 0, 620, 0);
    GapCreater gap;
    Calls calls;
    calls.attach(gap);
    gap.setPanels({c.left, c.right, c.top, c.back});
    gap.setGap(beam, 0, LU, X, 100, 100, 0);
    const double sideArea = faceArea(*c.left);
    QCOMPARE(sideArea, 720.0 * 560.0);
    gap.run();

    // Sides: a corner notch of the gap's extents; bounding boxes unchanged.
    for (Panel *side : {c.left, c.right}) {
        QVERIFY2(std::fabs(faceArea(*side) - (sideArea - 100.0 * 100.0)) < 0.5,
                 qPrintable(QString::number(faceArea(*side))));
        QCOMPARE(boxText(*side), side == c.left ? QStringLiteral("0..18 0..720 0..560")
                                                : QStringLiteral("582..600 0..720 0..560"));
    }
    // Top: shortened at the back by the notch depth; back: shortened at the top.
    QCOMPARE(boxText(*c.top), QStringLiteral("18..582 702..720 100..560"));
    QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..620 0..18"));
    calls.modified.sort();
    QCOMPARE(calls.modified, QStringList({"右侧板", "左侧板", "背板", "顶板"}));
    QVERIFY(calls.removed.isEmpty());
    QVERIFY(calls.added.isEmpty());
    QCOMPARE(gap.getPanels().size(), size_t(4));
}

void TestGapNotch::backPanelSplit()
{
    // A rail 50 × 50 across the back in the middle of its height.
    Cabinet c;
    TestUnit *rail = c.obstacle(600, 50, 50, 0, 300, 0);
    GapCreater gap;
    Calls calls;
    calls.attach(gap);
    gap.setPanels({c.back, c.top});
    QVERIFY(c.back->getParamData()->getProperty("slotDepth", "").empty());
    gap.setGap(rail, 0, U, X, 50, 50, 0);
    gap.run();

    QCOMPARE(c.cabinet->getNumChildren(), 5u);
    Panel *clone = dynamic_cast<Panel *>(c.cabinet->getChild(4));
    QVERIFY(clone && clone != c.back);
    QCOMPARE(boxText(*clone), QStringLiteral("18..582 350..702 0..18"));
    QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..300 0..18"));
    QCOMPARE(boxText(*c.top), QStringLiteral("18..582 702..720 0..560"));
    QVERIFY(clone->getParamData() != c.back->getParamData());
    QCOMPARE(calls.added, QStringList({"背板"}));
    QCOMPARE(calls.modified, QStringList({"背板", "背板"}));
    QCOMPARE(gap.getPanels().size(), size_t(3));
    QVERIFY(gap.getPanels().count(clone));

    // A split panel without a parent is left as it is.
    osg::ref_ptr<Panel> loose = makePanel("564", "702", "18", "Z");
    loose->getParamData()->setProperty("pos_x", std::string("18"));
    loose->getParamData()->setProperty("pos_y", std::string("702"));
    QVERIFY(loose->rebuild());
    GapCreater alone;
    Calls none;
    none.attach(alone);
    alone.addPanel(loose.get());
    alone.setGap(rail, 0, U, X, 50, 50, 0);
    const QString before = boxText(*loose);
    alone.run();
    QCOMPARE(boxText(*loose), before);
    QVERIFY(none.modified.isEmpty() && none.added.isEmpty());
}

void TestGapNotch::removedPanelDetached()
{
    // A shelf wholly inside a block: the notch takes it out of the scene. The scene held
    // its only reference; the creator cuts with two volumes, and the second must not read it.
    Cabinet c;
    Panel *shelf = addPanel(c.cabinet.get(), "层板", 564, 18, 542, "Y", 18, 300, 18);
    QVERIFY(shelf);
    osg::observer_ptr<Panel> watched(shelf);
    TestUnit *block = c.obstacle(600, 60, 560, 0, 280, 0);
    GapCreater gap;
    Calls calls;
    bool aliveAtRemoval = false;
    calls.attach(gap);
    gap.setOnRemovePanel([&](Panel *p) {
        calls.removed << QString::fromStdString(p->getName());
        aliveAtRemoval = p->getNumParents() == 1;
    });
    gap.setPanels({shelf, c.top});
    gap.setGap(block, 0, LU, Z, 600, 60, 0);
    gap.run();

    QCOMPARE(calls.removed, QStringList({"层板"}));
    QVERIFY(aliveAtRemoval);
    QVERIFY(calls.modified.isEmpty());
    QCOMPARE(c.cabinet->getNumChildren(), 4u);
    QVERIFY(!gap.getPanels().count(shelf));
    QCOMPARE(gap.getPanels().size(), size_t(1));
    // Released once the run is over.
    QVERIFY(!watched.valid());

    // A panel the host still holds survives the detachment.
    osg::ref_ptr<Panel> held = addPanel(c.cabinet.get(), "层板", 564, 18, 542, "Y", 18, 300, 18);
    GapCreater again;
    again.addPanel(held.get());
    again.setGap(block, 0, LU, Z, 600, 60, 0);
    again.run();
    QCOMPARE(held->getNumParents(), 0u);
    QCOMPARE(boxText(*held), QStringLiteral("18..582 300..318 18..560"));
}

void TestGapNotch::touchingOverlapLeftAlone()
{
    // An obstacle whose box reaches less than 0.01 into the back panel leaves it alone; half
    // a millimetre is a cut.
    for (const float overlap : {0.0078125f, 0.5f}) {
        Cabinet c;
        TestUnit *thin = c.obstacle(600, 100, 100, 0, 300, 18.0f - overlap);
        GapCreater gap;
        Calls calls;
        calls.attach(gap);
        gap.setPanels({c.back});
        gap.setGap(thin, 0, LU, X, 100, 100, 0);
        const double area = faceArea(*c.back);
        gap.run();
        if (overlap < 0.01f) {
            QVERIFY(calls.modified.isEmpty() && calls.removed.isEmpty() && calls.added.isEmpty());
            QCOMPARE(faceArea(*c.back), area);
            QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..702 0..18"));
        } else {
            QVERIFY(!calls.modified.isEmpty());
        }
    }
}

void TestGapNotch::refusedAndWrongPositions()
{
    Cabinet c;
    TestUnit *beam = c.obstacle(600, 100, 100, 0, 620, 0);
    GapCreater gap;
    gap.setPanels({c.back});
    try {
        gap.run();
        QFAIL("run without a notch");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("该位置不能进行开缺"));
    }
    for (int location : {int(L), int(R), int(D)}) {
        try {
            gap.setGap(beam, 0, GapLocation(location), X, 100, 100, 0);
            QFAIL("refused location accepted");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("该位置不能进行开缺"));
        }
    }
    QVERIFY_EXCEPTION_THROWN(gap.setGap(beam, 0, LU, GapLocationDir(1), 100, 100, 0), std::logic_error);
    osg::ref_ptr<TestUnit> empty = new TestUnit;
    try {
        gap.setGap(empty.get(), 0, LU, X, 100, 100, 0);
        QFAIL("no unit box accepted");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("缺口位置错误"));
    }
    QVERIFY_EXCEPTION_THROWN(gap.run(), std::logic_error);
    QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..702 0..18"));

    // A notch in the middle of a panel touches none of its sides.
    TestUnit *knob = c.obstacle(100, 100, 100, 200, 300, 0);
    gap.setGap(knob, 0, LU, X, 100, 100, 0);
    try {
        gap.run();
        QFAIL("inner notch accepted");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("缺口位置错误"));
    }
}

void TestGapNotch::sideNotchWidenedToCorner()
{
    // A rail 80 high, 22 below the back panel's top. The cut volume is the rail grown by the
    // size; with size 11 its top comes within size + 1 of the panel's top, snaps to it, and
    // the back is shortened; with size 9 it stays clear and the back is split.
    {
        Cabinet c;
        TestUnit *rail = c.obstacle(600, 80, 100, 0, 600, 0);
        GapCreater gap;
        gap.setPanels({c.back});
        gap.setGap(rail, 11, LU, X, 100, 80, 0);
        gap.run();
        QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..589 0..18"));
        QCOMPARE(c.cabinet->getNumChildren(), 4u);
    }
    {
        Cabinet c;
        TestUnit *rail = c.obstacle(600, 80, 100, 0, 600, 0);
        GapCreater gap;
        gap.setPanels({c.back});
        gap.setGap(rail, 9, LU, X, 100, 80, 0);
        gap.run();
        QCOMPARE(boxText(*c.back), QStringLiteral("18..582 0..591 0..18"));
        QCOMPARE(c.cabinet->getNumChildren(), 5u);
        QCOMPARE(boxText(*c.cabinet->getChild(4)), QStringLiteral("18..582 689..702 0..18"));
    }
}

QTEST_GUILESS_MAIN(TestGapNotch)
#include "tst_gapnotch.moc"
