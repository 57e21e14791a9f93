// Editing a cabinet's dimensions in the view under Xvfb: hover, select, type, commit,
// refuse, delete, through Qt events at the projected points of the dimension texts.

#include "ViewTestSupport.h"

#include "design3d/tests/NotifyCapture.h"

#include "view/CreateDimHandler.h"
#include "view/DimensionCreator.h"
#include "view/DimensionEventHandle.h"
#include "view/DimensionUnit.h"
#include "view/EditDimension.h"

#include <osg/ComputeBoundsVisitor>
#include <osgGA/TrackballManipulator>
#include <osgText/TextBase>

#include <QTest>

using namespace viewtest;
using dimension::DimensionUnit;

namespace {

// The visitor starts at the node itself, so the box includes the node's own transform but none
// from its parents. That is enough here, since the tests compare boxes taken at the same level of
// the scene.
osg::BoundingBox boundsOf(osg::Node *node)
{
    osg::ComputeBoundsVisitor bounds;
    node->accept(bounds);
    return bounds.getBoundingBox();
}

// Fixture that a test builds for itself: a cabinet with dimensions along z, shown in a real widget
// with a fixed camera. The input helpers send Qt events and draw afterwards; the lookup helpers
// read the scene graph directly, so a test can act on the screen and check the result in the
// scene.
struct Window
{
    // Members are initialised in the order they are declared: root is built from cabinet and
    // viewer refers to a part of widget, so they have to stay below those two.
    osg::ref_ptr<Cupboard> cabinet = velmor::test::shelvedCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    SceneViewWidget widget;
    SceneViewer &viewer = *widget.viewer();
    osg::ref_ptr<dimension::DimensionEventHandle> handler = new dimension::DimensionEventHandle;
    bool exposed = false;

    Window()
    {
        // Editable dimensions of the gaps along z.
        dimension::DimensionCreator creator;
        creator.setDimensionType(0);
        creator.setEnableDir({osg::Vec3f(0, 0, 1)});
        creator.setMinValueDimension(10.0f);
        // The children are gathered before a dimension is created, so the second loop walks a
        // fixed list even if nodes are added to the cabinet meanwhile.
        std::vector<osg::ref_ptr<osg::Node>> children;
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            children.emplace_back(cabinet->getChild(i));
        for (const osg::ref_ptr<osg::Node> &child : children)
            creator.createInGroup(child.get());

        widget.resize(kWidth, kHeight);
        viewer.setSceneData(root.get());
        // The eye looks along +y with z up, so x runs to the right on the screen and z upwards.
        // With 30 degrees at a distance of 3400 the view is 2 * 3400 * tan(15°), about 1822 units
        // high at y = 0.
        viewer.getCamera()->setViewMatrixAsLookAt({300, -3400, 550}, {300, 0, 550}, {0, 0, 1});
        viewer.getCamera()->setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, 10.0, 10000.0);
        viewer.addEventHandler(handler.get());
        widget.show();
        exposed = QTest::qWaitForWindowExposed(&widget);
        frame();
    }
    // Grabbing the framebuffer draws at once instead of waiting for the event loop, so a check
    // after a helper sees the state after the drawing.
    QImage frame() { return widget.grabFramebuffer(); }
    // Empty when the cabinet has no dimension group; children of other types are skipped. The
    // pointers are borrowed: hold a ref_ptr to a unit that must outlive its removal from the
    // scene.
    std::vector<DimensionUnit *> units() const
    {
        std::vector<DimensionUnit *> out;
        if (osg::Group *group = dimension::DimensionCreator::getDimensionGroup(*cabinet))
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                if (auto *unit = dynamic_cast<DimensionUnit *>(group->getChild(i)))
                    out.push_back(unit);
        return out;
    }
    // Takes the first unit less than 0.5 from the value, so 500 matches 499.6 but not 499.5;
    // nullptr when none does.
    DimensionUnit *unitOf(float value) const
    {
        for (DimensionUnit *unit : units())
            if (std::fabs(unit->getValue() - value) < 0.5f)
                return unit;
        return nullptr;
    }
    // The pixel holds for the present camera and text position only, so work it out again after
    // either has changed.
    QPoint textOf(DimensionUnit *unit)
    {
        osgText::TextBase *text = unit->getTextNode();
        // OSG multiplies row vectors, so the position stands left of the matrix.
        const osg::Vec3d world = osg::Vec3d(text->getPosition()) * text->getWorldMatrices().front();
        return pixelOf(viewer, world, widget.height());
    }
    // sendEvent delivers the event before it returns and does not depend on where the real pointer
    // is.
    void move(const QPoint &pos)
    {
        QMouseEvent event(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        frame();
    }
    // Moves there first, so that the text under the pixel is hovered before the press arrives, as
    // with a real mouse.
    void click(const QPoint &pos)
    {
        move(pos);
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, pos);
        frame();
    }
    void rightClick(const QPoint &pos)
    {
        QTest::mouseClick(&widget, Qt::RightButton, Qt::NoModifier, pos);
        frame();
    }
    void doubleClick(const QPoint &pos)
    {
        // As a user's double click arrives: press, release, double click, release.
        move(pos);
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, pos);
        frame();
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        move(from);
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
        frame();
        // The last but one argument says that the left button is held; without it this would be a
        // plain hover. The first button argument stays NoButton because a move is not caused by a
        // button.
        QMouseEvent event(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        frame();
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
        frame();
    }
    // The first visible surface point under a pixel, as the tools see it.
    osg::Vec3d surfaceAt(const QPoint &pixel)
    {
        osgUtil::LineSegmentIntersector::Intersection hit;
        // Qt counts rows from the top, OSG from the bottom: in a widget 600 high, row 0 becomes
        // 599 and row 599 becomes 0. A miss gives a point so far off that a comparison with a real
        // point fails.
        if (!PickHandler::GetFristIntersection(&viewer, pixel.x(), widget.height() - 1 - pixel.y(), hit))
            return osg::Vec3d(-1e9, -1e9, -1e9);
        return hit.getWorldIntersectPoint();
    }
    osg::Node *childNamed(const std::string &name) const
    {
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            if (cabinet->getChild(i)->getName() == name)
                return cabinet->getChild(i);
        return nullptr;
    }
    dimension::FreeEditDimension *freeDimension() const
    {
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            if (auto *free = dynamic_cast<dimension::FreeEditDimension *>(cabinet->getChild(i)))
                return free;
        return nullptr;
    }
    // Meant for digits and the point. The digit keys are consecutive in Qt, so '5' gives Key_0 + 5
    // = Key_5. An empty string sends no key and just draws.
    void type(const QString &keys)
    {
        for (QChar c : keys) {
            if (c == '.')
                QTest::keyClick(&widget, Qt::Key_Period);
            else
                QTest::keyClick(&widget, Qt::Key(Qt::Key_0 + (c.unicode() - '0')));
        }
        frame();
    }
    void key(Qt::Key key)
    {
        QTest::keyClick(&widget, key);
        frame();
    }
    // The clear gap between the two measured panels along z.
    float gap(DimensionUnit *unit) const
    {
        // Works whichever panel is the lower one: 0..18 and 518..536 give 518 - 18 = 500 in both
        // orders. Overlapping panels give a negative number.
        const osg::BoundingBox a = boundsOf(unit->getNode1()), b = boundsOf(unit->getNode2());
        return a.zMax() <= b.zMin() ? b.zMin() - a.zMax() : a.zMin() - b.zMax();
    }
};

} // namespace

// The tests share just the captured OSG messages, which pile up from one test to the next; a test
// that checks them clears the lines right before the key it is about.
class TestDimensionHandle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hoverAndSelect();
    void typeAndCommit();
    void refusedValues_data();
    void refusedValues();
    void backSpaceShiftAndDelete();
    void clickAwayRestores();
    void pressOnUnitDimensionTurnsView();
    void freeDimensionByPicking();
    void freeDimensionDoubleClickAndDrag();

private:
    osg::ref_ptr<NotifyCapture> m_notify = new NotifyCapture;
};

void TestDimensionHandle::initTestCase()
{
    // NOTICE lets notices and more severe messages through to the capture; refusedValues reads the
    // refusal there.
    osg::setNotifyLevel(osg::NOTICE);
    osg::setNotifyHandler(m_notify.get());
}

void TestDimensionHandle::cleanupTestCase()
{
    osg::setNotifyHandler(new osg::StandardNotifyHandler);
}

void TestDimensionHandle::hoverAndSelect()
{
    Window w;
    DimensionUnit *a = w.unitOf(500);
    DimensionUnit *b = w.unitOf(282);
    QVERIFY(a && b);
    QVERIFY(dynamic_cast<dimension::UnitEditDimension *>(a));
    w.move(w.textOf(a));
    QCOMPARE(int(a->getDisplayMode()), int(dimension::Hovered));
    w.move(w.textOf(b));
    QCOMPARE(int(a->getDisplayMode()), int(dimension::NormalAfterHover));
    QCOMPARE(int(b->getDisplayMode()), int(dimension::Hovered));
    // A corner pixel stands for empty view, where no dimension text lies.
    w.move(QPoint(5, 5));
    QCOMPARE(int(b->getDisplayMode()), int(dimension::NormalAfterHover));

    // A click selects the whole text; the edited one stays edited under the mouse.
    w.click(w.textOf(a));
    QCOMPARE(int(a->getDisplayMode()), int(dimension::Edited));
    QVERIFY(static_cast<dimension::EditDimension *>(a)->getIsSelectAll());
    w.move(w.textOf(b));
    w.move(w.textOf(a));
    w.move(QPoint(5, 5));
    QCOMPARE(int(a->getDisplayMode()), int(dimension::Edited));
    // A press on a unit dimension is not used (its drag flag is off).
    QVERIFY(!a->getIsDrag());
}

void TestDimensionHandle::typeAndCommit()
{
    Window w;
    DimensionUnit *unit = w.unitOf(500);
    QVERIFY(unit);
    // Held by reference count, so that the panel can still be measured after the commit, whatever
    // happens to the unit.
    osg::ref_ptr<osg::Node> first = unit->getNode1();
    const osg::BoundingBox before = boundsOf(first.get());
    QCOMPARE(w.gap(unit), 500.0f);
    w.click(w.textOf(unit));
    // The click selected the whole text, so the first digit replaces "500" and the next two are
    // appended. The loop types the characters of the last entry, "450", one by one.
    const QStringList expected = {"4", "45", "450"};
    for (int i = 0; i < 3; ++i) {
        w.type(QString(expected.back()[i]));
        QCOMPARE(QString::fromStdString(unit->getDisplayStr()), expected[i]);
    }
    m_notify->lines.clear();
    w.key(Qt::Key_Return);
    QVERIFY(m_notify->lines.isEmpty());
    // The first measured panel moved 50 towards the second; one 450 unit remains.
    const osg::BoundingBox after = boundsOf(first.get());
    // 500 - 450 = 50; the absolute value leaves open which way along z the panel goes.
    QCOMPARE(std::fabs(after.zMin() - before.zMin()), 50.0f);
    // Counting, rather than asking unitOf, also catches a second unit with the new value.
    int at450 = 0;
    for (DimensionUnit *u : w.units())
        at450 += std::fabs(u->getValue() - 450) < 0.5f ? 1 : 0;
    QCOMPARE(at450, 1);
    QVERIFY(!w.unitOf(500));
}

// Qt Test pairs this with refusedValues by name and runs that once per row. The last row pins down
// that the upper limit is itself refused.
void TestDimensionHandle::refusedValues_data()
{
    QTest::addColumn<QString>("typed"); // "" after BackSpace: the lone space
    QTest::newRow("5000, beyond the highest") << "5000";
    QTest::newRow("a point alone") << ".";
    QTest::newRow("a lone space") << "";
    QTest::newRow("3000, the highest itself") << "3000";
}

void TestDimensionHandle::refusedValues()
{
    QFETCH(QString, typed);
    Window w;
    DimensionUnit *unit = w.unitOf(500);
    QVERIFY(unit);
    osg::ref_ptr<osg::Node> first = unit->getNode1();
    const osg::BoundingBox before = boundsOf(first.get());
    w.click(w.textOf(unit));
    // typing "" would send no key and leave the old text in place, so this row empties it with
    // BackSpace.
    if (typed.isEmpty())
        w.key(Qt::Key_Backspace);
    else
        w.type(typed);
    m_notify->lines.clear();
    w.key(Qt::Key_Return);
    // Comparing the whole list also checks that the refusal is reported exactly once.
    QCOMPARE(m_notify->lines, QStringList("设置数值错误或超出范围:-3000~3000"));
    QCOMPARE(boundsOf(first.get()).zMin(), before.zMin());
    QCOMPARE(unit->getValue(), 500.0f);
    // A refusal ends the editing too, and the panel and the value stay as they were.
    QCOMPARE(int(unit->getDisplayMode()), int(dimension::Normal));
}

void TestDimensionHandle::backSpaceShiftAndDelete()
{
    Window w;
    DimensionUnit *unit = w.unitOf(500);
    QVERIFY(unit);
    // BackSpace right after the click empties the text: a single space shows.
    w.click(w.textOf(unit));
    w.key(Qt::Key_Backspace);
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QString(" "));
    w.type("4");
    // Trimmed because the lone space may still stand beside the digit.
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()).trimmed(), QString("4"));

    // Shift ends the select-all state: the next digit is appended.
    DimensionUnit *other = w.unitOf(282);
    w.click(w.textOf(other));
    w.key(Qt::Key_Shift);
    QVERIFY(!static_cast<dimension::EditDimension *>(other)->getIsSelectAll());
    w.type("1");
    // "282" with "1" appended; had the text still been selected, "1" alone would show.
    QCOMPARE(QString::fromStdString(other->getDisplayStr()), QString("2821"));

    // Delete takes the edited dimension out of the scene.
    osg::ref_ptr<DimensionUnit> kept = other;
    w.key(Qt::Key_Delete);
    QCOMPARE(kept->getNumParents(), 0u);
}

void TestDimensionHandle::clickAwayRestores()
{
    Window w;
    DimensionUnit *unit = w.unitOf(500);
    QVERIFY(unit);
    w.click(w.textOf(unit));
    w.type("12");
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QString("12"));
    w.click(QPoint(5, 5));
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QString::fromStdString(unit->valueToDisplayString(500)));
    QCOMPARE(int(unit->getDisplayMode()), int(dimension::Normal));
    // Keys reach no dimension now.
    w.type("7");
    QCOMPARE(QString::fromStdString(unit->getDisplayStr()), QString::fromStdString(unit->valueToDisplayString(500)));
}

void TestDimensionHandle::pressOnUnitDimensionTurnsView()
{
    Window w;
    w.viewer.setCameraManipulator(new osgGA::TrackballManipulator);
    // The manipulator sets the camera from its own home position when it is installed. Drawing
    // once lets that happen before the matrix is copied, so the difference found later comes from
    // the drag.
    w.frame();
    DimensionUnit *unit = w.unitOf(500);
    QVERIFY(unit);
    const osg::Matrixd before = w.viewer.getCamera()->getViewMatrix();
    const QPoint at = w.textOf(unit);
    w.drag(at, at + QPoint(40, 0));
    QVERIFY(!(w.viewer.getCamera()->getViewMatrix() == before));
    QVERIFY(std::fabs(unit->getValue() - 500) < 0.5f);
}

void TestDimensionHandle::freeDimensionByPicking()
{
    Window w;
    osg::ref_ptr<CreateDimHandler> tool = new CreateDimHandler;
    w.viewer.addEventHandler(tool.get());
    tool->reset();
    int cancels = 0;
    // Counts the calls through a pointer to the test's local variable, then passes on to nested
    // callbacks with traverse.
    struct Count : osg::Callback
    {
        int *n;
        explicit Count(int *n) : n(n) {}
        bool run(osg::Object *o, osg::Object *d) override
        {
            ++*n;
            return traverse(o, d);
        }
    };
    tool->setOrAddCancelCallBack(new Count(&cancels));
    // Both points share y and z and lie 582 apart in x, so the distance projects onto x.
    const QPoint left = pixelOf(w.viewer, {9, 0, 300}, w.widget.height());
    const QPoint right = pixelOf(w.viewer, {591, 0, 300}, w.widget.height());
    // A point follows the mouse over the cabinet and leaves when the mouse does.
    w.move(left);
    // (The view reads window points once an event has told it its window.)
    const osg::Vec3d a = w.surfaceAt(left), b = w.surfaceAt(right);
    auto *display = dynamic_cast<PointsDisplayNode *>(w.childNamed("PointsDisplayNode"));
    QVERIFY(display);
    QCOMPARE(display->count(), 1u);
    w.move(QPoint(3, 3));
    QCOMPARE(display->count(), 0u);
    // Moving twice onto the same pixel: the point's own ball is never the hit.
    w.move(left);
    w.move(left);
    w.click(left);
    QCOMPARE(tool->getPickPoints().size(), size_t(1));
    const osg::Vec3f fixed = tool->getPickPoints().front();
    QVERIFY2(std::fabs(fixed.y() - a.y()) < 0.5, qPrintable(QString("%1 %2 %3 against %4 %5 %6").arg(fixed.x()).arg(fixed.y()).arg(fixed.z()).arg(a.x()).arg(a.y()).arg(a.z())));

    // The second point: a free dimension of the projected distance, under the cabinet.
    w.click(right);
    dimension::FreeEditDimension *free = w.freeDimension();
    QVERIFY(free);
    // Rounds to two decimals, half up: 581.634 becomes 58163.4, plus 0.5 and floored 58163, so
    // 581.63. It starts from the surface points hit, not from 582, because a pixel covers more
    // than one point.
    const double expected = std::floor(float(std::fabs(b.x() - a.x())) * 100.0f + 0.5) / 100.0;
    QVERIFY2(std::fabs(free->getValue() - expected) < 1e-3,
             qPrintable(QString("%1 against %2").arg(free->getValue()).arg(expected)));
    QVERIFY(!w.childNamed("PointsDisplayNode"));
    // An empty list means the tool is ready for the next pair, which the clicks below start
    // without another reset.
    QVERIFY(tool->getPickPoints().empty());

    // A right click takes a point back, the next cancels and takes the display away.
    w.move(left);
    w.click(left);
    QCOMPARE(tool->getPickPoints().size(), size_t(1));
    w.rightClick(left);
    QVERIFY(tool->getPickPoints().empty());
    QVERIFY(w.childNamed("PointsDisplayNode"));
    QCOMPARE(cancels, 0);
    w.rightClick(left);
    QCOMPARE(cancels, 1);
    QVERIFY(!w.childNamed("PointsDisplayNode"));
}

void TestDimensionHandle::freeDimensionDoubleClickAndDrag()
{
    Window w;
    osg::ref_ptr<CreateDimHandler> tool = new CreateDimHandler;
    w.viewer.addEventHandler(tool.get());
    tool->reset();
    w.click(pixelOf(w.viewer, {9, 0, 300}, w.widget.height()));
    w.click(pixelOf(w.viewer, {591, 0, 300}, w.widget.height()));
    // With the tool off, the clicks below are left to the dimension handler and pick no new
    // points.
    tool->setEnable(false);
    dimension::FreeEditDimension *free = w.freeDimension();
    QVERIFY(free);
    w.frame();

    int asked = 0;
    bool answer = true;
    // The answer decides what the double click does: true takes the text given and leaves the
    // dimension in Normal, false lets the ordinary editing begin. Both variables are captured by
    // reference, so setting answer later changes the same callback.
    w.handler->setDoubleClickFuncCall([&](DimensionUnit *unit, std::string &text) {
        ++asked;
        if (unit == free)
            text = "门洞宽";
        return answer;
    });
    w.doubleClick(w.textOf(free));
    QCOMPARE(asked, 1);
    QCOMPARE(QString::fromStdString(free->getDisplayStr()), QString("门洞宽"));
    QCOMPARE(int(free->getDisplayMode()), int(dimension::Normal));
    answer = false;
    w.doubleClick(w.textOf(free));
    QCOMPARE(asked, 2);
    QCOMPARE(int(free->getDisplayMode()), int(dimension::Edited));
    // Ends the editing started by the refused double click before the drag is tried.
    w.click(QPoint(3, 3));

    // Dragging shifts the line and text across the dimension's direction only.
    const osg::Vec3f before = free->getShowboxOffset();
    const QPoint at = w.textOf(free);
    w.drag(at, at + QPoint(15, -25));
    const osg::Vec3f shift = free->getShowboxOffset() - before;
    // The dimension runs along x, so the 15 pixels to the right must have no effect. The -25 is
    // upwards in Qt's rows, hence a positive shift in z.
    QVERIFY2(std::fabs(shift.x()) < 1e-3f && shift.z() > 1.0f,
             qPrintable(QString("%1 %2 %3").arg(shift.x()).arg(shift.y()).arg(shift.z())));
}

int main(int argc, char **argv)
{
    // Under Xvfb the offscreen platform has no GL: draw into an X window.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before this line.
    QApplication app(argc, argv);
    TestDimensionHandle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dimensionhandle.moc"
