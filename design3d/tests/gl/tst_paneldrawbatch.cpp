// A design drawn with its panel faces merged looks as the same design drawn panel by
// panel, whatever has changed since the merge (hidden, selected, moved, new veneer), and
// picking still finds the panels themselves.

#include "../CabinetFixture.h"
#include "OffscreenViewer.h"

#include "machining/UnitTVisitor.h"
#include "panel/Panel.h"
#include "view/PanelDrawBatch.h"
#include "view/WireFrameCreater.h"

#include <osg/Geode>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Two cabinets, one with doors, under a room as a design file gives them.
osg::ref_ptr<osg::Group> design()
{
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("客厅");
    osg::ref_ptr<Cupboard> shelved = velmor::test::shelvedCabinet();
    room->addChild(shelved.get());
    osg::ref_ptr<Cupboard> doors = velmor::test::smallCabinet(true);
    doors->setPosition({800, 0, 0});
    room->addChild(doors.get());
    return room;
}

Panel *panelNamed(osg::Node *design, const std::string &cabinet, const std::string &name)
{
    UnitTVisitor<Panel> panels;
    design->accept(panels);
    for (Panel *panel : panels.nodes)
        for (const osg::NodePath &path : panel->getParentalNodePaths())
            for (osg::Node *node : path)
                if (node->getName() == cabinet && panel->getName() == name)
                    return panel;
    return nullptr;
}

Cupboard *cabinetNamed(osg::Node *design, const std::string &name)
{
    UnitTVisitor<Cupboard> cabinets;
    design->accept(cabinets);
    for (Cupboard *cabinet : cabinets.nodes)
        if (cabinet->getName() == name)
            return cabinet;
    return nullptr;
}

// Draws the root into an off-screen buffer from the front, a little from above and left.
class Picture
{
public:
    explicit Picture(osg::Node *root)
    {
        viewer = velmor::test::offscreenViewer(kWidth, kHeight, {300, -3600, 1700}, {700, -200, 500}, {0, 0, 0, 1},
                                               20000.0, capture);
        if (!viewer)
            return;
        viewer->setSceneData(root);
        viewer->realize();
    }
    const osg::Image *draw()
    {
        if (!viewer)
            return nullptr;
        for (int i = 0; i < 2; ++i)
            viewer->frame();
        return capture->getCameraImageMap().at(viewer->getCamera()).get();
    }

    osg::ref_ptr<SceneViewer> viewer;
    osg::ref_ptr<CaptureCallback> capture;
};

// Pixels of clearly other colour: the same faces drawn from world or from panel coordinates
// differ by a rounding at a few edges only.
int differing(const osg::Image &a, const osg::Image &b)
{
    return velmor::test::differingPixels(a, b, 60);
}

int lit(const osg::Image &image)
{
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char *p = image.data(x, y);
            n += p[0] + p[1] + p[2] > 30 ? 1 : 0;
        }
    return n;
}

using Change = std::function<void(osg::Node *design)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestPanelDrawBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test runs under Xvfb: a missing display is a fault of the run, not a skip.
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    }
    void drawsAsThePanels_data();
    void drawsAsThePanels() { drawnAfter(false); }
    // The batch keeps what it found out about each panel over the frames of one view: a
    // change made after a frame is seen all the same.
    void changedBetweenFrames_data() { drawsAsThePanels_data(); }
    void changedBetweenFrames() { drawnAfter(true); }
    void pickingFindsThePanels();

private:
    void drawnAfter(bool framesBefore);
};

void TestPanelDrawBatch::drawsAsThePanels_data()
{
    QTest::addColumn<Change>("change");
    // Panels of the batch that it no longer draws after the change.
    QTest::addColumn<int>("missing");
    // The picture it must give is the design's as made, not the changed one's.
    QTest::addColumn<bool>("looksAsMade");

    QTest::newRow("as made") << Change([](osg::Node *) {}) << 0 << false;
    QTest::newRow("top hidden") << Change([](osg::Node *d) { panelNamed(d, "柜2", "顶板")->setNodeMask(0); }) << 1 << false;
    QTest::newRow("cabinet hidden") << Change([](osg::Node *d) { cabinetNamed(d, "柜2")->setNodeMask(0); }) << 7 << false;
    QTest::newRow("shelf selected") << Change([](osg::Node *d) { panelNamed(d, "柜2", "层板1")->select(); }) << 1 << false;
    // Back panel and shelf: ended, the selection leaves no trace in the picture, and both are
    // drawn merged again.
    QTest::newRow("selected then deselected") << Change([](osg::Node *d) {
        for (const char *name : {"背板", "层板1"}) {
            Panel *panel = panelNamed(d, "柜2", name);
            QVERIFY(panel);
            panel->select();
            panel->unSelect();
        }
    }) << 0 << true;
    QTest::newRow("cabinet moved") << Change([](osg::Node *d) {
        Cupboard *cabinet = cabinetNamed(d, "柜2");
        cabinet->setPosition(cabinet->getPosition() + osg::Vec3d(-250, 0, 300));
    }) << 7 << false;
    QTest::newRow("side rebuilt narrower") << Change([](osg::Node *d) {
        Panel *side = panelNamed(d, "柜2", "左侧板");
        side->setDepth(200);
        side->rebuild();
    }) << 1 << false;
    QTest::newRow("top given another look") << Change([](osg::Node *d) {
        Panel *top = panelNamed(d, "柜2", "顶板");
        top->getFaceGeode()->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    }) << 1 << false;
    // Wire-frame overlays made after the batch: drawn with it, or by a panel the batch
    // no longer draws.
    QTest::newRow("wire frame") << Change([](osg::Node *d) {
        osg::ref_ptr<WireFrameCreater> wire = new WireFrameCreater;
        d->accept(*wire);
    }) << 0 << false;
    QTest::newRow("wire frame, cabinet moved") << Change([](osg::Node *d) {
        osg::ref_ptr<WireFrameCreater> wire = new WireFrameCreater;
        d->accept(*wire);
        Cupboard *cabinet = cabinetNamed(d, "柜2");
        cabinet->setPosition(cabinet->getPosition() + osg::Vec3d(-250, 0, 300));
    }) << 7 << false;
    QTest::newRow("wire frame, shelf selected") << Change([](osg::Node *d) {
        osg::ref_ptr<WireFrameCreater> wire = new WireFrameCreater;
        d->accept(*wire);
        panelNamed(d, "柜2", "层板1")->select();
    }) << 1 << false;
    QTest::newRow("state above a cabinet") << Change([](osg::Node *d) {
        cabinetNamed(d, "柜2")->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    }) << 7 << false;
}

void TestPanelDrawBatch::drawnAfter(bool framesBefore)
{
    QFETCH(Change, change);
    QFETCH(int, missing);
    QFETCH(bool, looksAsMade);

    const osg::ref_ptr<osg::Group> plain = design();
    if (!looksAsMade)
        change(plain.get());
    osg::ref_ptr<osg::Group> plainRoot = new osg::Group;
    plainRoot->addChild(plain.get());
    Picture expected(plainRoot.get());
    const osg::Image *want = expected.draw();
    QVERIFY(want);
    QVERIFY(lit(*want) > kWidth * kHeight / 40);

    const osg::ref_ptr<osg::Group> merged = design();
    osg::ref_ptr<PanelDrawBatch> batch = new PanelDrawBatch(merged.get());
    UnitTVisitor<Panel> panels;
    merged->accept(panels);
    QCOMPARE(batch->panelCount(), panels.nodes.size());
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(merged.get());
    root->addChild(batch.get());
    Picture drawn(root.get());
    if (framesBefore) {
        QVERIFY(drawn.draw());
        QCOMPARE(batch->drawnLastFrame(), batch->panelCount());
    }
    change(merged.get());
    const osg::Image *got = drawn.draw();
    QVERIFY(got);
    QCOMPARE(int(batch->drawnLastFrame()), int(batch->panelCount()) - missing);
    QVERIFY2(differing(*want, *got) <= kWidth * kHeight / 200,
             qPrintable(QStringLiteral("%1 pixels differ").arg(differing(*want, *got))));

    // Taken out of the scene, the batch leaves every panel to draw itself.
    root->removeChild(batch.get());
    const osg::Image *alone = drawn.draw();
    QVERIFY(differing(*want, *alone) <= kWidth * kHeight / 200);
}

void TestPanelDrawBatch::pickingFindsThePanels()
{
    const osg::ref_ptr<osg::Group> merged = design();
    osg::ref_ptr<PanelDrawBatch> batch = new PanelDrawBatch(merged.get());
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(merged.get());
    root->addChild(batch.get());
    Picture drawn(root.get());
    QVERIFY(drawn.draw());
    QVERIFY(batch->drawnLastFrame() > 0);

    // Down through the shelved cabinet's top, its shelves and its bottom.
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(osg::Vec3d(300, -200, 3000), osg::Vec3d(300, -200, -1000));
    osgUtil::IntersectionVisitor visitor(ray.get());
    visitor.setTraversalMask(~0u);
    root->accept(visitor);
    QVERIFY(!ray->getIntersections().empty());
    int panelFaces = 0;
    for (const osgUtil::LineSegmentIntersector::Intersection &hit : ray->getIntersections()) {
        QVERIFY(std::find(hit.nodePath.begin(), hit.nodePath.end(), batch.get()) == hit.nodePath.end());
        for (osg::Node *node : hit.nodePath)
            if (auto *panel = dynamic_cast<Panel *>(node); panel && panel->getFaceGeode() == hit.nodePath.back())
                ++panelFaces;
    }
    // Top, two shelves and bottom, each entered and left.
    QVERIFY2(panelFaces >= 8, qPrintable(QString::number(panelFaces)));
}

QTEST_MAIN(TestPanelDrawBatch)
#include "tst_paneldrawbatch.moc"
