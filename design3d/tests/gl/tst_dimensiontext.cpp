// The texts of a cabinet's unit dimensions: drawn as ever where they can be read, left out
// where their letters would be a few pixels high, whatever else the view holds.

#include "../CabinetFixture.h"
#include "OffscreenViewer.h"

#include "view/SceneViewer.h"

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osgText/Text>

#include <QTest>

#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class Texts : public osg::NodeVisitor
{
public:
    Texts()
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
    {
    }
    void apply(osg::Drawable &drawable) override
    {
        if (auto *text = dynamic_cast<osgText::Text *>(&drawable))
            found.push_back(text);
    }
    std::vector<osgText::Text *> found;
};

} // namespace

class TestDimensionText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY")); }
    void drawnWhereReadable_data();
    void drawnWhereReadable();
};

void TestDimensionText::drawnWhereReadable_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("readable");
    QTest::newRow("near, readable") << 2500.0 << true;
    // Letters a little over two pixels high.
    QTest::newRow("twenty metres away") << 20000.0 << false;
}

void TestDimensionText::drawnWhereReadable()
{
    QFETCH(double, distance);
    QFETCH(bool, readable);

    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    SceneViewer::showUnitDimension(*cabinet);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(cabinet.get());
    Texts texts;
    root->accept(texts);
    QVERIFY(!texts.found.empty());

    osg::ref_ptr<CaptureCallback> capture;
    const osg::ref_ptr<SceneViewer> viewer = velmor::test::offscreenViewer(
        kWidth, kHeight, {300, -distance, 360}, {300, 0, 360}, {0.2f, 0.2f, 0.4f, 1}, distance * 4, capture);
    QVERIFY(viewer);
    viewer->setSceneData(root.get());
    viewer->realize();
    const auto draw = [&] {
        for (int i = 0; i < 2; ++i)
            viewer->frame();
        return osg::ref_ptr<osg::Image>(
            new osg::Image(*capture->getCameraImageMap().at(viewer->getCamera()), osg::CopyOp::DEEP_COPY_ALL));
    };

    const osg::ref_ptr<osg::Image> shown = draw();
    // The same view with every text drawn whatever its size, and with none.
    std::vector<osg::ref_ptr<osg::Callback>> callbacks;
    for (osgText::Text *text : texts.found) {
        callbacks.emplace_back(text->getCullCallback());
        text->setCullCallback(nullptr);
    }
    const osg::ref_ptr<osg::Image> all = draw();
    for (osgText::Text *text : texts.found)
        text->setNodeMask(0);
    const osg::ref_ptr<osg::Image> none = draw();

    // Drawn, the texts show, as specks at least where they cannot be read.
    QVERIFY(velmor::test::differingPixels(*all, *none) > 0);
    QCOMPARE(velmor::test::differingPixels(*shown, readable ? *all : *none), 0);
}

QTEST_MAIN(TestDimensionText)
#include "tst_dimensiontext.moc"
