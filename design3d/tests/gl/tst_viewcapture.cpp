// What the head-up axes, dimension and distance marks and the wire frame look like on
// screen, read back through the capture callback from an off-screen buffer.

#include "../DesignFixture.h"
#include "../PartitionFixture.h"
#include "OffscreenViewer.h"

#include "model/UnitGroup.h"

#include "view/DimensionMark.h"
#include "view/DistanceDisplay.h"
#include "view/HUDAxis.h"
#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"
#include "view/WireFrameEventHandler.h"

#include <osg/Geometry>
#include <osg/Group>
#include <osgText/Text>
#include <osgViewer/Viewer>

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Pixel
{
    int r, g, b;
};

Pixel pixelAt(const osg::Image &image, int x, int y)
{
    const unsigned char *p = image.data(x, y);
    return {p[0], p[1], p[2]};
}

// Counts the pixels of a region whose one channel clearly dominates.
struct Counts
{
    int red = 0, green = 0, blue = 0, lit = 0;
};

Counts countRegion(const osg::Image &image, int x0, int y0, int x1, int y1)
{
    Counts c;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel p = pixelAt(image, x, y);
            if (p.r + p.g + p.b > 60)
                ++c.lit;
            if (p.r > 150 && p.g < 90 && p.b < 90)
                ++c.red;
            if (p.g > 150 && p.r < 90 && p.b < 90)
                ++c.green;
            if (p.b > 150 && p.r < 90 && p.g < 90)
                ++c.blue;
        }
    return c;
}

// Pixels of the marks' blue labels in a box of the picture; the dark blue of small text
// blended into the background counts.
int bluePixels(const osg::Image &image, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
            const Pixel p = pixelAt(image, x, y);
            n += p.b - std::max(p.r, p.g) > 50 ? 1 : 0;
        }
    return n;
}

// A world point in window coordinates, origin at the lower left as the image's rows.
osg::Vec3d windowPoint(const osg::Camera &camera, const osg::Vec3d &world)
{
    return world * camera.getViewMatrix() * camera.getProjectionMatrix() * camera.getViewport()->computeWindowMatrix();
}

struct Segment
{
    osg::Vec2d a, b;
};

// Every line of the wire-frame overlays, in window coordinates.
std::vector<Segment> overlayLines(osg::Node &scene, const osg::Camera &camera)
{
    struct Collect : osg::NodeVisitor
    {
        Collect()
            : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
        {
        }
        void apply(osg::Drawable &drawable) override
        {
            if (drawable.getName() == WireFrameCreater::GetFrameNodeName())
                found.push_back(drawable.asGeometry());
        }
        std::vector<osg::Geometry *> found;
    } collect;
    scene.accept(collect);
    std::vector<Segment> out;
    for (osg::Geometry *geometry : collect.found) {
        const osg::Matrixd world = geometry->getWorldMatrices().front();
        const auto *vertices = static_cast<const osg::Vec3Array *>(geometry->getVertexArray());
        const auto project = [&](unsigned i) {
            const osg::Vec3d w = windowPoint(camera, osg::Vec3d((*vertices)[i]) * world);
            return osg::Vec2d(w.x(), w.y());
        };
        for (unsigned p = 0; p < geometry->getNumPrimitiveSets(); ++p) {
            const osg::PrimitiveSet *set = geometry->getPrimitiveSet(p);
            const bool strip = set->getMode() == GL_LINE_STRIP;
            for (unsigned i = 0; i + 1 < set->getNumIndices(); i += strip ? 1 : 2)
                out.push_back({project(set->index(i)), project(set->index(i + 1))});
        }
    }
    return out;
}

double distanceTo(const Segment &s, const osg::Vec2d &p)
{
    const osg::Vec2d d = s.b - s.a;
    const double len2 = d.length2();
    const double t = len2 > 0 ? std::clamp(((p - s.a) * d) / len2, 0.0, 1.0) : 0.0;
    return (s.a + d * t - p).length();
}

// Pixels that differ from the background, and how many of them lie away from every line.
struct Drawn
{
    int lit = 0, awayFromLines = 0;
};

Drawn drawnPixels(const osg::Image &image, const Pixel &background, const std::vector<Segment> &lines)
{
    Drawn d;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = pixelAt(image, x, y);
            if (std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) <= 24)
                continue;
            ++d.lit;
            const osg::Vec2d centre(x + 0.5, y + 0.5);
            const bool near = std::any_of(lines.begin(), lines.end(),
                                          [&](const Segment &s) { return distanceTo(s, centre) <= 3.0; });
            d.awayFromLines += near ? 0 : 1;
        }
    return d;
}

osg::ref_ptr<osgGA::GUIEventAdapter> keyUp(int key)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter;
    e->setEventType(osgGA::GUIEventAdapter::KEYUP);
    e->setKey(key);
    return e;
}

} // namespace

class TestViewCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup()
    {
        m_viewer = nullptr;
        m_capture = nullptr;
    }
    void axesAtLowerRight();
    void markLabel();
    void distanceLabels();
    void distanceLabelsInMovedGroups();
    void pointModeShowsOutlinesOnly();

private:
    osg::ref_ptr<CaptureCallback> draw(osg::Node *scene, const osg::Vec3d &eye, const osg::Vec3d &centre = {},
                                       const osg::Vec4 &background = {0, 0, 0, 1});
    const osg::Image &picture() { return *m_capture->getCameraImageMap().at(m_viewer->getCamera()); }
    osg::ref_ptr<SceneViewer> m_viewer;
    osg::ref_ptr<CaptureCallback> m_capture;
};

void TestViewCapture::initTestCase()
{
    // The test runs under Xvfb: a missing display is a fault of the run, not a skip.
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
}

osg::ref_ptr<CaptureCallback> TestViewCapture::draw(osg::Node *scene, const osg::Vec3d &eye, const osg::Vec3d &centre,
                                                    const osg::Vec4 &background)
{
    osg::ref_ptr<CaptureCallback> capture;
    m_viewer = velmor::test::offscreenViewer(kWidth, kHeight, eye, centre, background, 10000.0, capture);
    if (!m_viewer)
        return nullptr;
    m_viewer->setSceneData(scene);
    m_viewer->realize();
    for (int i = 0; i < 3; ++i)
        m_viewer->frame();
    m_capture = capture;
    return capture;
}

void TestViewCapture::axesAtLowerRight()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // Looking down at the corner between x, y and z so all three arrows show.
    osg::ref_ptr<CaptureCallback> capture = draw(root, osg::Vec3d(400, -300, 500));
    QVERIFY(capture);
    root->addChild(new HUDAxis(m_viewer->getCamera()));
    // The first frame already shows the axes in their corner, turned as the scene is.
    m_viewer->frame();

    const osg::Image &image = *capture->getCameraImageMap().at(m_viewer->getCamera());
    QCOMPARE(image.s(), kWidth);
    QCOMPARE(image.t(), kHeight);
    QCOMPARE(image.getPixelFormat(), GLenum(GL_RGB));
    // Rows start at the bottom: the lower right quarter holds the three colours, the rest
    // of the window stays dark.
    const Counts corner = countRegion(image, kWidth / 2, 0, kWidth, kHeight / 2);
    QVERIFY2(corner.red > 20 && corner.green > 20 && corner.blue > 20,
             qPrintable(QStringLiteral("%1 %2 %3").arg(corner.red).arg(corner.green).arg(corner.blue)));
    const Counts rest = countRegion(image, 0, kHeight / 2, kWidth, kHeight);
    QCOMPARE(rest.lit, 0);

    // Turned, the view's next frame shows the axes turned with it, not a frame late.
    const osg::ref_ptr<osg::Image> before = new osg::Image(image, osg::CopyOp::DEEP_COPY_ALL);
    m_viewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(-300, -400, 200), osg::Vec3d(), osg::Vec3d(0, 0, 1));
    m_viewer->frame();
    const osg::ref_ptr<osg::Image> turned = new osg::Image(image, osg::CopyOp::DEEP_COPY_ALL);
    QVERIFY(velmor::test::differingPixels(*before, *turned) > 0);
    m_viewer->frame();
    QCOMPARE(velmor::test::differingPixels(*turned, image), 0);
}

void TestViewCapture::markLabel()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(new DimensionMark(osg::Vec3f(-300, 0, 0), osg::Vec3f(300, 0, 0), osg::Vec3f(0, 0, 1), 0));
    osg::ref_ptr<CaptureCallback> capture = draw(root, osg::Vec3d(0, -1500, 0));
    QVERIFY(capture);
    const osg::Image &image = *capture->getCameraImageMap().at(m_viewer->getCamera());
    QCOMPARE(image.s(), kWidth);
    // The mark's lines and its label "600" above them show in the middle of the window.
    const Counts middle = countRegion(image, kWidth / 4, kHeight / 4, 3 * kWidth / 4, 3 * kHeight / 4);
    QVERIFY2(middle.lit > 30, qPrintable(QString::number(middle.lit)));
    const Counts edge = countRegion(image, 0, 0, kWidth / 8, kHeight);
    QCOMPARE(edge.lit, 0);
}

void TestViewCapture::distanceLabels()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    // Straight at the open front.
    QVERIFY(draw(root, osg::Vec3d(600, -3000, 360), osg::Vec3d(600, 0, 360)));
    const osg::Camera &camera = *m_viewer->getCamera();
    // The labels stand on the middle of each mark's dimension line, 30 above the spans
    // 18..400, 418..818 and 836..1182 at z 342.1.
    std::vector<osg::Vec3d> anchors;
    for (const double x : {209.0, 618.0, 1009.0})
        anchors.push_back(windowPoint(camera, osg::Vec3d(x, -200, 372.1)));
    const auto labelBox = [&](const osg::Vec3d &a) {
        return bluePixels(picture(), int(a.x()) - 25, int(a.y()) - 4, int(a.x()) + 25, int(a.y()) + 30);
    };
    for (const osg::Vec3d &a : anchors)
        QCOMPARE(labelBox(a), 0);

    QVERIFY(osgUtilEx::DisplayPartitionDistance(m_viewer.get()));
    m_viewer->frame();
    for (const osg::Vec3d &a : anchors)
        QVERIFY2(labelBox(a) > 10, qPrintable(QStringLiteral("%1 blue at %2, %3").arg(labelBox(a)).arg(a.x()).arg(a.y())));

    osgUtilEx::DeletePartitionDistance(m_viewer.get());
    m_viewer->frame();
    QCOMPARE(bluePixels(picture(), 0, 0, kWidth, kHeight), 0);
}

// The cabinet inside two groups, the outer one moved, with every display on: the marks
// read the cabinet's own sizes and clear distances, and their labels stand where the
// geometry puts them on screen.
void TestViewCapture::distanceLabelsInMovedGroups()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::partitionedCabinet();
    osg::ref_ptr<UnitGroup> inner = new UnitGroup;
    inner->setPosition({0, 200, 0});
    inner->addChild(cabinet.get());
    osg::ref_ptr<UnitGroup> outer = new UnitGroup;
    outer->setPosition({100, 0, 300});
    outer->addChild(inner.get());
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("客厅");
    room->addChild(outer.get());
    // Straight at the open front, which lies at y -200 in the world.
    QVERIFY(draw(room, osg::Vec3d(700, -3400, 660), osg::Vec3d(700, 0, 660)));

    m_viewer->showUnitDimension();
    QVERIFY(m_viewer->createInnerBoundingFrame(osg::BoundingBox(18, -400, 168, 400, 0, 500), cabinet.get()));
    cabinet->addChild(velmor::test::freeDimension("300", {0, 0, 1020}, {300, 0, 1020}, {0, 0, 0}).get());
    QVERIFY(osgUtilEx::DisplayDepthDistance(m_viewer.get()));
    QVERIFY(osgUtilEx::DisplayPartitionDistance(m_viewer.get()));
    QVERIFY(osgUtilEx::DisplayPlaywoodDistance(m_viewer.get()));
    m_viewer->frame();

    // The numbers each display shows, mark by mark.
    const auto labels = [&cabinet](const std::string &name) {
        struct Texts : osg::NodeVisitor
        {
            Texts()
                : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
            {
            }
            void apply(osg::Drawable &drawable) override
            {
                if (const auto *text = dynamic_cast<const osgText::Text *>(&drawable))
                    found << QString::fromStdString(text->getText().createUTF8EncodedString());
            }
            QStringList found;
        } texts;
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            if (cabinet->getChild(i)->getName() == name)
                cabinet->getChild(i)->accept(texts);
        return texts.found;
    };
    // W 1200, D 400, H 720; the free dimension 300 above and the unit dimensions do not count.
    QCOMPARE(labels("柜体标注"), (QStringList{"400", "720", "1200"}));
    // Sides x 0..18 and 1182..1200, partitions 400..418 and 818..836.
    QCOMPARE(labels("立板标注"), (QStringList{"382", "400", "346"}));
    // Top 702, shelves at 500..518 and 150..168, bottom 0..18: the two columns.
    QCOMPARE(labels("层板标注"), (QStringList{"184", "332", "132", "184", "332", "132"}));

    // On screen the partition labels stand on the middle of each span, 30 above z 342.1
    // in the cabinet's frame, carried through both groups.
    const osg::Matrixd world = cabinet->getWorldMatrices().front();
    const osg::Camera &camera = *m_viewer->getCamera();
    for (const double x : {209.0, 618.0, 1009.0}) {
        const osg::Vec3d a = windowPoint(camera, osg::Vec3d(x, -200, 372.1) * world);
        const int blue = bluePixels(picture(), int(a.x()) - 25, int(a.y()) - 4, int(a.x()) + 25, int(a.y()) + 30);
        QVERIFY2(blue > 10, qPrintable(QStringLiteral("%1 blue at %2, %3").arg(blue).arg(a.x()).arg(a.y())));
    }
}

void TestViewCapture::pointModeShowsOutlinesOnly()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    // From the front, a little above and to the right, on a background the black lines
    // stand out from.
    const osg::Vec4 background(0.3f, 0.3f, 0.5f, 1);
    QVERIFY(draw(root, osg::Vec3d(900, -2000, 1000), osg::Vec3d(300, 200, 360), background));
    const osg::Image &image = picture();
    const Pixel back = {int(std::lround(background.r() * 255)), int(std::lround(background.g() * 255)),
                        int(std::lround(background.b() * 255))};
    osg::ref_ptr<WireFrameEventHandler> handler = new WireFrameEventHandler(true, true);

    // Overlays on filled faces: the faces cover far more than the lines.
    QVERIFY(!handler->handle(*keyUp('q'), *m_viewer));
    m_viewer->frame();
    std::vector<Segment> lines = overlayLines(*root, *m_viewer->getCamera());
    QVERIFY(!lines.empty());
    const Drawn filled = drawnPixels(image, back, lines);
    QVERIFY2(filled.awayFromLines > 2000, qPrintable(QString::number(filled.awayFromLines)));
    QVERIFY(!handler->handle(*keyUp('q'), *m_viewer));

    // "w": the faces are drawn as points, so what shows lies on the outlines.
    QVERIFY(handler->handle(*keyUp('w'), *m_viewer));
    m_viewer->frame();
    lines = overlayLines(*root, *m_viewer->getCamera());
    const Drawn outlines = drawnPixels(image, back, lines);
    QVERIFY2(outlines.lit > 200, qPrintable(QString::number(outlines.lit)));
    QCOMPARE(outlines.awayFromLines, 0);

    // Reset brings the normal display back: faces, no lines.
    handler->reset();
    m_viewer->frame();
    QVERIFY(overlayLines(*root, *m_viewer->getCamera()).empty());
    const Drawn normal = drawnPixels(image, back, lines);
    QVERIFY2(normal.awayFromLines > 2000, qPrintable(QString::number(normal.awayFromLines)));
}

QTEST_GUILESS_MAIN(TestViewCapture)
#include "tst_viewcapture.moc"
