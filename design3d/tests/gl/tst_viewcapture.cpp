// What the head-up axes and a dimension mark look like on screen, read back through the
// capture callback from an off-screen buffer.

#include "view/DimensionMark.h"
#include "view/HUDAxis.h"

#include <osg/Group>
#include <osgViewer/Viewer>

#include <QTest>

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

} // namespace

class TestViewCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_viewer = nullptr; }
    void axesAtLowerRight();
    void markLabel();

private:
    osg::ref_ptr<CaptureCallback> draw(osg::Node *scene, const osg::Vec3d &eye);
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
};

void TestViewCapture::initTestCase()
{
    // The test runs under Xvfb: a missing display is a fault of the run, not a skip.
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
}

osg::ref_ptr<CaptureCallback> TestViewCapture::draw(osg::Node *scene, const osg::Vec3d &eye)
{
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->width = kWidth;
    traits->height = kHeight;
    traits->pbuffer = true;
    traits->doubleBuffer = false;
    traits->alpha = 0;
    traits->readDISPLAY();
    osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits);
    if (!gc)
        return nullptr;
    m_viewer = new osgViewer::Viewer;
    m_viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera *camera = m_viewer->getCamera();
    camera->setGraphicsContext(gc);
    camera->setViewport(0, 0, kWidth, kHeight);
    camera->setDrawBuffer(GL_FRONT);
    camera->setReadBuffer(GL_FRONT);
    camera->setClearColor(osg::Vec4(0, 0, 0, 1));
    camera->setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, 1.0, 10000.0);
    camera->setViewMatrixAsLookAt(eye, osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    m_viewer->setCameraManipulator(nullptr);
    m_viewer->setSceneData(scene);
    osg::ref_ptr<CaptureCallback> capture = new CaptureCallback({camera});
    camera->setFinalDrawCallback(capture);
    m_viewer->realize();
    for (int i = 0; i < 3; ++i)
        m_viewer->frame();
    return capture;
}

void TestViewCapture::axesAtLowerRight()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // Looking down at the corner between x, y and z so all three arrows show.
    osg::ref_ptr<CaptureCallback> capture = draw(root, osg::Vec3d(400, -300, 500));
    QVERIFY(capture);
    root->addChild(new HUDAxis(m_viewer->getCamera()));
    // The axes take the camera's matrices while they are culled, so they show from the
    // second frame on.
    m_viewer->frame();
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

QTEST_GUILESS_MAIN(TestViewCapture)
#include "tst_viewcapture.moc"
