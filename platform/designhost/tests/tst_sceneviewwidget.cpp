// The view widget under Xvfb (Mesa): the small cabinet drawn in a known front view,
// checked by pixels at projected points, and Qt input reaching a handler at the window
// point OSG reads.

#include "ViewTestSupport.h"

#include "view/DimensionCreator.h"
#include "view/DimensionUnit.h"
#include "view/MainEventHandler.h"
#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"

#include <osg/ComputeBoundsVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgText/TextBase>
#include <osgViewer/View>

#include <QTest>

#include <cmath>

using namespace viewtest;

namespace {

// Both members are counted references, so the root and the cabinet stay alive until the test ends,
// whatever the viewer does with its scene data.
struct Scene
{
    osg::ref_ptr<Cupboard> cabinet;
    osg::ref_ptr<osg::Group> root;
};

Scene smallCabinetScene()
{
    Scene s;
    s.cabinet = velmor::test::smallCabinet(false);
    s.root = velmor::test::sceneOf(s.cabinet.get());
    return s;
}

// Grows the box pixel by pixel. Uniting with a null QRect yields the other one, so the first
// differing pixel starts the box, and an image of pure background returns a null QRect. Differing
// pixels at (10, 5) and (12, 9) alone give columns 10 to 12 and rows 5 to 9, a 3x5 box.
QRect nonBackground(const QImage &image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!nearColour(image.pixel(x, y), background, 6))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

// QTest runs the private slots, and keys() once for each row of keys_data(). Each slot builds its
// own widget, so no viewer state or recorded event carries over from one to the next. With
// Q_OBJECT in a .cpp file, the moc output has to be included at the end.
class TestSceneViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void frontViewPixels();
    void dimensionsAndWireFrame();
    void clicksReachHandler();
    void keys_data();
    void keys();
    void buttonsWheelAndDoubleClick();
};

void TestSceneViewWidget::frontViewPixels()
{
    Scene s = smallCabinetScene();
    SceneViewWidget widget;
    widget.resize(kWidth, kHeight);
    widget.viewer()->setSceneData(s.root.get());
    frontView(*widget.viewer());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The image is in device pixels. Comparing its size with the widget's also shows that the
    // pixel ratio is 1, which the projected points below rely on when they index the image
    // directly.
    const QImage image = widget.grabFramebuffer();
    QCOMPARE(image.size(), QSize(kWidth, kHeight));
    SceneViewer &viewer = *widget.viewer();
    const QRgb background = clearColour(viewer);

    // The fronts of a side and of the shelf face the headlight; the open back shows the
    // background, as do the corners.
    const QRgb side = image.pixel(pixelOf(viewer, {9, 0, 360}, kHeight));
    const QRgb shelf = image.pixel(pixelOf(viewer, {300, 20, 360}, kHeight));
    // The shelf is compared with the side instead of a fixed colour, so only the side's brightness
    // is tied to a number. On failure the message gives the side's colour in hex.
    QVERIFY2(qGray(side) > 200 && nearColour(side, shelf), qPrintable(QString::number(side, 16)));
    QVERIFY(nearColour(image.pixel(pixelOf(viewer, {300, 400, 200}, kHeight)), background));
    QVERIFY(nearColour(image.pixel(2, 2), background));
    QVERIFY(nearColour(image.pixel(kWidth - 3, kHeight - 3), background));

    // The drawn cabinet covers exactly its panels' projected box (the invisible
    // intersection box draws nothing).
    QRect projected;
    for (unsigned i = 0; i < s.cabinet->getNumChildren(); ++i) {
        if (!dynamic_cast<Panel *>(s.cabinet->getChild(i)))
            continue;
        // The visitor accumulates bounds, so each panel gets a fresh one. It starts at the panel
        // itself: transforms further up the graph are not in the box, and its corners are
        // projected as they stand.
        osg::ComputeBoundsVisitor bounds;
        s.cabinet->getChild(i)->accept(bounds);
        for (int c = 0; c < 8; ++c) {
            const osg::Vec3d w = project(viewer, bounds.getBoundingBox().corner(c));
            // Window y runs upwards and image rows downwards, hence the subtraction from kHeight.
            // Each corner is united as a 1x1 rectangle, since an empty one would add nothing to
            // the box.
            projected |= QRect(QPoint(int(std::lround(w.x())), kHeight - int(std::lround(w.y()))), QSize(1, 1));
        }
    }
    const QRect drawn = nonBackground(image, background);
    const QString boxes = QString("drawn %1,%2 %3x%4, projected %5,%6 %7x%8")
                              .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                              .arg(projected.x()).arg(projected.y()).arg(projected.width()).arg(projected.height());
    // Each edge is checked separately, so a shifted box fails even when its size is right. Two
    // pixels leave room for rounding and for edge rasterisation.
    QVERIFY2(std::abs(drawn.left() - projected.left()) <= 2 && std::abs(drawn.right() - projected.right()) <= 2
                 && std::abs(drawn.top() - projected.top()) <= 2
                 && std::abs(drawn.bottom() - projected.bottom()) <= 2,
             qPrintable(boxes));
}

void TestSceneViewWidget::dimensionsAndWireFrame()
{
    Scene s = smallCabinetScene();
    SceneViewWidget widget;
    widget.resize(kWidth, kHeight);
    widget.viewer()->setSceneData(s.root.get());
    frontView(*widget.viewer());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    SceneViewer &viewer = *widget.viewer();
    // The baseline for both later comparisons, so it has to be grabbed before the dimensions and
    // the wire frame change the scene.
    const QImage plain = widget.grabFramebuffer();

    viewer.showUnitDimension();
    const QImage dimensioned = widget.grabFramebuffer();
    osg::Group *group = dimension::DimensionCreator::getDimensionGroup(*s.cabinet);
    QVERIFY(group && group->getNumChildren() > 0);
    int checked = 0;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        auto *unit = dynamic_cast<dimension::DimensionUnit *>(group->getChild(i));
        QVERIFY(unit && unit->getTextNode());
        osgText::TextBase *text = unit->getTextNode();
        // The text position is local to its node. OSG multiplies row vectors from the left, and
        // front() takes the matrix of the first parent path.
        const osg::Vec3d world = osg::Vec3d(text->getPosition()) * text->getWorldMatrices().front();
        const QPoint at = pixelOf(viewer, world, kHeight);
        // Light glyph pixels around the text's projected centre that were not there before.
        int glyph = 0;
        // Searches 21x11 pixels around the centre. A pixel counts when it is light and has changed
        // clearly: grey 50 turning 130 passes both limits, while 100 turning 130 differs by only
        // 30 and does not. The bounds check on the dimensioned image also serves the plain one, as
        // the widget is not resized in between.
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -10; dx <= 10; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (dimensioned.rect().contains(p) && qGray(dimensioned.pixel(p)) > 120
                    && std::abs(qGray(dimensioned.pixel(p)) - qGray(plain.pixel(p))) > 60)
                    ++glyph;
            }
        QVERIFY2(glyph >= 6, qPrintable(QString::fromStdString(unit->getDisplayStr())));
        ++checked;
    }
    // Keeps the loop from passing on a group with only one or two dimensions.
    QVERIFY(checked >= 3);

    // A wire-frame pass outlines the panels in black: the left side's front edge.
    viewer.removeUnitDimension();
    osg::ref_ptr<WireFrameCreater> wire = new WireFrameCreater;
    s.cabinet->accept(*wire);
    const QImage outlined = widget.grabFramebuffer();
    // Looks at a 3x3 block because a thin line may rasterise one pixel beside its projected point.
    // There is no bounds check, so the points must lie at least one pixel inside the image.
    auto blackNear = [&](const QImage &image, const QPoint &at) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (qGray(image.pixel(at + QPoint(dx, dy))) < 40)
                    return true;
        return false;
    };
    for (const osg::Vec3d &edge : {osg::Vec3d(0, 0, 500), osg::Vec3d(600, 0, 200), osg::Vec3d(300, 20, 369)}) {
        const QPoint at = pixelOf(viewer, edge, kHeight);
        QVERIFY2(blackNear(outlined, at), qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
        // The same point must not be dark in the baseline, otherwise the black could not be
        // credited to the wire-frame pass.
        QVERIFY(!blackNear(plain, at));
    }
}

void TestSceneViewWidget::clicksReachHandler()
{
    Scene s = smallCabinetScene();
    SceneViewWidget widget;
    widget.resize(kWidth, kHeight);
    widget.viewer()->setSceneData(s.root.get());
    frontView(*widget.viewer());
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    widget.viewer()->addEventHandler(probe.get());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    SceneViewer &viewer = *widget.viewer();
    // The panel is compared by address with the nodes on each hit path. If the name were not
    // found, no node would match and the sideHit check would fail.
    Panel *side = s.cabinet->getPanelByName("左侧板");

    // The second size repeats the check after a resize, where a window height kept from the first
    // pass would put y in the wrong place.
    for (const QSize size : {QSize(kWidth, kHeight), QSize(400, 200)}) {
        widget.resize(size);
        widget.grabFramebuffer(); // a frame at the new size
        probe->seen.clear();
        // Projected again for each size, and only after the grab, so that the camera already has
        // the new viewport.
        const osg::Vec3d window = project(viewer, {9, 0, 360});
        // Turns OSG's upward y into Qt's downward row. At height 200, a window point of (100.6,
        // 150.3) becomes pixel (100, 49), since 200 - 1 - 150 = 49.
        const QPoint pixel(int(std::floor(window.x())), size.height() - 1 - int(std::floor(window.y())));
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, pixel);
        widget.update();
        // Runs the event loop until the release is recorded. The list was cleared for this size,
        // so exactly one is expected, and the press sent before it can then be read.
        QTRY_COMPARE(probe->count("LeftUp"), 1);
        const ProbeHandler::Seen down = probe->last("LeftDown");
        // OSG's window point: origin lower left, the pixel's centre within one pixel.
        QVERIFY2(std::fabs(down.x - window.x()) <= 1.0 && std::fabs(down.y - window.y()) <= 1.0,
                 qPrintable(QString("%1,%2 against %3,%4").arg(down.x).arg(down.y).arg(window.x()).arg(window.y())));
        // And OSG picks the side there.
        osgUtil::LineSegmentIntersector::Intersections hits;
        // Picks with the coordinates the handler received, not the computed ones, so the whole
        // path from Qt event to OSG pick is covered.
        QVERIFY(viewer.computeIntersections(viewer.getCamera(), osgUtil::Intersector::WINDOW, down.x, down.y, hits));
        bool sideHit = false;
        // A node path runs from the root down to the hit geometry's node, so the panel is found
        // even if the geometry hangs below it. Any hit counts, not just the nearest.
        for (const auto &hit : hits)
            for (osg::Node *node : hit.nodePath)
                sideHit = sideHit || node == side;
        QVERIFY(sideHit);
    }
}

// Each row gives the Qt key and modifiers to send, then the OSG key and modifier mask expected.
// Values are streamed in column order, and the enums are cast to int to match the column type.
void TestSceneViewWidget::keys_data()
{
    using E = osgGA::GUIEventAdapter;
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("osgKey");
    QTest::addColumn<int>("modKeys");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << int(E::KEY_Return) << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 0 << int(E::KEY_Return) << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << int(E::KEY_Escape) << 0;
    QTest::newRow("BackSpace") << int(Qt::Key_Backspace) << 0 << int(E::KEY_BackSpace) << 0;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << int(E::KEY_Delete) << 0;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << int(E::KEY_Space) << 0;
    QTest::newRow("digit 4") << int(Qt::Key_4) << 0 << int('4') << 0;
    QTest::newRow("period") << int(Qt::Key_Period) << 0 << int('.') << 0;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << int('-') << 0;
    // The keypad modifier selects a different OSG key code but is not expected in the modifier
    // mask.
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << int(E::KEY_KP_5) << 0;
    QTest::newRow("keypad point") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << int(E::KEY_KP_Decimal) << 0;
    QTest::newRow("w") << int(Qt::Key_W) << 0 << int('w') << 0;
    // Ctrl and Alt leave the letter in lower case; with Shift the upper-case code is expected, as
    // in the last row.
    QTest::newRow("Ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << int('a') << int(E::MODKEY_CTRL);
    QTest::newRow("Alt+q") << int(Qt::Key_Q) << int(Qt::AltModifier) << int('q') << int(E::MODKEY_ALT);
    QTest::newRow("Shift+Ctrl+z") << int(Qt::Key_Z) << int(Qt::ShiftModifier | Qt::ControlModifier) << int('Z')
                                  << int(E::MODKEY_CTRL | E::MODKEY_SHIFT);
}

void TestSceneViewWidget::keys()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, osgKey);
    QFETCH(int, modKeys);
    SceneViewWidget widget;
    widget.resize(120, 90);
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    widget.viewer()->addEventHandler(probe.get());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
    widget.update();
    // Modifier keys come as keys of their own around the key itself.
    auto findKey = [&](const QString &operation) {
        for (const ProbeHandler::Seen &seen : probe->seen)
            if (seen.operation == operation && seen.key == osgKey)
                return seen;
        return ProbeHandler::Seen();
    };
    // The release is sent after the press, so once it has arrived the KeyDown entry can be read
    // without another wait.
    QTRY_COMPARE(findKey("KeyUp").key, osgKey);
    const ProbeHandler::Seen down = findKey("KeyDown");
    QCOMPARE(down.key, osgKey);
    const int relevant = osgGA::GUIEventAdapter::MODKEY_CTRL | osgGA::GUIEventAdapter::MODKEY_ALT
                       | osgGA::GUIEventAdapter::MODKEY_SHIFT;
    // Each OSG modifier mask joins the left and right key bits. Comparing as bool accepts either
    // side, where comparing the raw masks would demand both.
    QCOMPARE(bool(down.modKeys & osgGA::GUIEventAdapter::MODKEY_CTRL), bool(modKeys & osgGA::GUIEventAdapter::MODKEY_CTRL));
    QCOMPARE(bool(down.modKeys & osgGA::GUIEventAdapter::MODKEY_ALT), bool(modKeys & osgGA::GUIEventAdapter::MODKEY_ALT));
    QCOMPARE(bool(down.modKeys & osgGA::GUIEventAdapter::MODKEY_SHIFT), bool(modKeys & osgGA::GUIEventAdapter::MODKEY_SHIFT));
    QVERIFY(modKeys || !(down.modKeys & relevant));
    // Escape reaches the handlers and leaves the viewer running.
    QVERIFY(!widget.viewer()->done());
}

void TestSceneViewWidget::buttonsWheelAndDoubleClick()
{
    using E = osgGA::GUIEventAdapter;
    SceneViewWidget widget;
    widget.resize(160, 120);
    osg::ref_ptr<ProbeHandler> probe = new ProbeHandler;
    widget.viewer()->addEventHandler(probe.get());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTest::mousePress(&widget, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(&widget, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mousePress(&widget, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(&widget, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    widget.update();
    // The double click is sent last, so waiting for it also covers the right and middle presses
    // checked next.
    QTRY_COMPARE(probe->count("Double"), 1);
    QCOMPARE(probe->count("RightDown"), 1);
    QCOMPARE(probe->count("MiddleDown"), 1);
    QCOMPARE(probe->last("RightDown").button, int(E::RIGHT_MOUSE_BUTTON));
    QCOMPARE(probe->last("MiddleDown").button, int(E::MIDDLE_MOUSE_BUTTON));
    QCOMPARE(probe->last("Double").button, int(E::LEFT_MOUSE_BUTTON));
    QCOMPARE(probe->last("Double").x, 30.0f);
    // The expected row is 120 - 1 - 40 = 79.
    QCOMPARE(probe->last("Double").y, 120.0f - 1 - 40.0f); // OSG's rows run 0..height-1 upwards

    // A press, a move with the button held and the release: a drag. The moves are sent as
    // events: QTest moves the real cursor, and under load the server's move event can come
    // after the release.
    const auto move = [&widget](const QPoint &at, Qt::MouseButtons held) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::NoButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    move(QPoint(60, 55), Qt::LeftButton);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(60, 55));
    move(QPoint(70, 60), Qt::NoButton);
    widget.update();
    // The move without a button is the last event sent, so by then the drag has been recorded too.
    // The held buttons passed with each move decide whether it counts as LeftDrag or Move.
    QTRY_VERIFY(probe->count("Move") >= 1);
    QCOMPARE(probe->count("LeftDrag"), 1);
    QCOMPARE(probe->last("LeftDrag").x, 60.0f);

    // An angle delta of 120 is one notch of a common wheel, and a positive y means turning away
    // from the user, hence SCROLL_UP.
    QWheelEvent wheel(QPointF(20, 20), widget.mapToGlobal(QPoint(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    widget.update();
    QTRY_COMPARE(probe->count("Scroll"), 1);
    QCOMPARE(probe->last("Scroll").scroll, int(E::SCROLL_UP));
}

int main(int argc, char **argv)
{
    // Under Xvfb the offscreen platform has no GL: draw into an X window.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestSceneViewWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sceneviewwidget.moc"
