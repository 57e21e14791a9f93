/*
 * Checks the geometry that Panel::rebuild() produces against values worked out by hand: faces,
 * normals, areas, volume, holes, texture coordinates and placement. Each test sets parameters or a
 * drawn shape first, calls rebuild(), and then looks up the faces by the names "panelface0",
 * "panelface1" and so on. A notify handler installed for the whole run records OSG messages and is
 * emptied before each test function, so a test can demand silence or one exact line. The veneer
 * tests also use a small image file and a local socket.
 */
#include "PanelFixtures.h"
#include "UnitTestKinds.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Image>
#include <osg/TexMat>
#include <osg/Texture2D>
#include <osgDB/WriteFile>

#include <QTcpServer>
#include <QTest>

// Needed for the vector columns of standingPanels_data(), since test data travels in QVariant.
Q_DECLARE_METATYPE(osg::Vec3)

namespace {

// Describes one 100 x 50 rectangle, area 5000, in the middle of a 600 x 400 panel. The text lives
// in a static string, so the returned pointer is good only until the next call and callers must
// copy it. QByteArray::number() writes 5 as "5" where std::to_string() would give "5.000000".
const char *holeXml(int face, double depth)
{
    static std::string text;
    text = "<InnerShape><Rectangle center=\"300 -200 0\" width=\"100\" height=\"50\" data_face=\""
        + std::to_string(face) + "\" data_depth=\"" + QByteArray::number(depth).toStdString()
        + "\" data_thickness=\"18\"/></InnerShape>";
    return text.c_str();
}

// A missing face gives -1, which cannot be mistaken for a real area, so the comparison in the
// caller fails instead of crashing.
double faceArea(Panel &panel, const char *name)
{
    osg::Geometry *g = drawable(faceGeode(panel), name);
    return g ? measure(*g).area : -1;
}

// The temporary parent makes the panel's own transform part of the result. The caller must hold a
// reference, or removing the child would delete the panel.
osg::BoundingBox boxInParent(Panel &panel)
{
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    parent->addChild(&panel);
    osg::ComputeBoundsVisitor cbv;
    parent->accept(cbv);
    parent->removeChild(&panel);
    return cbv.getBoundingBox();
}

// The folder is created first because the OSG writer does not do it. A failing QVERIFY leaves just
// this helper: the failure is recorded, but the calling test carries on.
void writePng(const QString &path, int w, int h)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    memset(image->data(), 200, image->getTotalSizeInBytes());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(osgDB::writeImageFile(*image, path.toStdString()));
}

} // namespace

// The message capture is shared by the tests; the panels are created in each one.
class TestPanelBuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function and each data row, after initTestCase() has
    // created the capture. Messages of an earlier row therefore cannot reach the next one.
    void init() { m_capture->lines.clear(); }

    void flatRectangle();
    void standingPanels_data();
    void standingPanels();
    void zeroSize();
    void closedSolid_data();
    void closedSolid();
    void holesAndPockets_data();
    void holesAndPockets();
    void sceneInnerShapes_data();
    void sceneInnerShapes();
    void tiledCoordinates();
    void veneerImage_data();
    void veneerImage();
    void remoteVeneerNotFetched();
    void placementFormulas();

private:
    osg::ref_ptr<NotifyCapture> m_capture;
    // Holds a reference so that the original handler outlives its replacement and can be put back
    // in cleanupTestCase().
    osg::ref_ptr<osg::NotifyHandler> m_previous;
};

void TestPanelBuild::initTestCase()
{
    m_capture = new NotifyCapture;
    m_previous = osg::getNotifyHandler();
    osg::setNotifyHandler(m_capture.get());
    osg::setNotifyLevel(osg::NOTICE);
}

void TestPanelBuild::cleanupTestCase()
{
    osg::setNotifyHandler(m_previous.get());
}

void TestPanelBuild::flatRectangle()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", "+Z");
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->getXoyW(), 600.0f);
    QCOMPARE(panel->getXoyD(), 400.0f);
    QCOMPARE(panel->getThickness(), 18.0f);
    QCOMPARE(panel->getName(), std::string("板"));

    osg::Geode *geode = faceGeode(*panel);
    QVERIFY(geode);
    QCOMPARE(panel->getFaceGeode(), geode);
    QCOMPARE(geode->getDataVariance(), osg::Object::STATIC);
    QVERIFY(geode->getStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET));

    // Face 0 is the top at z 18 with its normal up, and face 1 is the bottom at z 0 with its
    // normal down. Other code reaches face 0 directly through getFace0().
    osg::Geometry *face0 = drawable(geode, "panelface0");
    osg::Geometry *face1 = drawable(geode, "panelface1");
    QVERIFY(face0 && face1);
    QCOMPARE(panel->getFace0(), face0);
    for (const osg::Vec3 &v : *static_cast<osg::Vec3Array *>(face0->getVertexArray()))
        QCOMPARE(v.z(), 18.0f);
    for (const osg::Vec3 &v : *static_cast<osg::Vec3Array *>(face1->getVertexArray()))
        QCOMPARE(v.z(), 0.0f);
    QCOMPARE(static_cast<osg::Vec3Array *>(face0->getNormalArray())->front(), osg::Vec3(0, 0, 1));
    QCOMPARE(static_cast<osg::Vec3Array *>(face1->getNormalArray())->front(), osg::Vec3(0, 0, -1));

    // The rectangle's vertex list closes on itself: four side faces, outward normals.
    const osg::Vec3 outward[] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int i = 2; i <= 5; ++i) {
        osg::Geometry *side = drawable(geode, "panelface" + std::to_string(i));
        QVERIFY2(side, qPrintable(QString::number(i)));
        const osg::Vec3 n = static_cast<osg::Vec3Array *>(side->getNormalArray())->front();
        QVERIFY((n - outward[i - 2]).length() < 1e-5f);
    }
    // The closing vertex repeats the first one and must not give a fifth side of zero length.
    QVERIFY(!drawable(geode, "panelface6"));

    const osg::BoundingBox box = boxInParent(*panel);
    QCOMPARE(box._min, osg::Vec3(0, -400, 0));
    QCOMPARE(box._max, osg::Vec3(600, 0, 18));
    QVERIFY(panel->isVaild());
    QVERIFY(m_capture->lines.isEmpty());
}

// For X, the 18 and 400 sides lie in the outline plane and 600 is the extrusion; for Y it is 600
// by 18, extruded by 400. The box in the parent is 600 x 400 x 18 in each row, so direction
// changes how the board is built and turned, not the room it takes. "-X" gives the same result as
// "X".
void TestPanelBuild::standingPanels_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<osg::Vec3>("inPlane"); // width, depth, thickness
    QTest::addColumn<osg::Vec3>("axis");
    QTest::addColumn<osg::Vec3>("size");     // box size in the parent
    QTest::newRow("X") << "X" << osg::Vec3(18, 400, 600) << osg::Vec3(0, -1, 0)
                       << osg::Vec3(600, 400, 18);
    QTest::newRow("-X") << "-X" << osg::Vec3(18, 400, 600) << osg::Vec3(0, -1, 0)
                        << osg::Vec3(600, 400, 18);
    QTest::newRow("Y") << "Y" << osg::Vec3(600, 18, 400) << osg::Vec3(1, 0, 0)
                       << osg::Vec3(600, 400, 18);
}

void TestPanelBuild::standingPanels()
{
    QFETCH(QString, direction);
    QFETCH(osg::Vec3, inPlane);
    QFETCH(osg::Vec3, axis);
    QFETCH(osg::Vec3, size);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", direction.toStdString());
    ParamData *data = panel->getParamData();
    data->setProperty("pos_x", std::string("100"));
    data->setProperty("pos_y", std::string("50"));
    data->setProperty("pos_z", std::string("10"));
    QVERIFY(panel->rebuild());
    QCOMPARE(osg::Vec3(panel->getXoyW(), panel->getXoyD(), panel->getThickness()), inPlane);

    // Each row is a quarter turn. For X the turn is about -Y and sends the extrusion from +Z to
    // -X.
    const osg::Quat expected(osg::PI_2, axis);
    QVERIFY(panel->getDirectionRotation().asVec4() == expected.asVec4());
    QVERIFY((panel->getAttitude().asVec4() - expected.asVec4()).length() < 1e-9);
    QVERIFY(panel->isDirectionStyle());

    const osg::BoundingBox box = boxInParent(*panel);
    // The turned board would reach into negative coordinates, so the node position has to make up
    // for it. For X it extends 600 towards -X and 400 towards -Y, which puts the node at (700,
    // 450, 10) for a lower corner at (100, 50, 10).
    QVERIFY((box._min - osg::Vec3(100, 50, 10)).length() < 1e-3f);
    QVERIFY((box._max - box._min - size).length() < 1e-3f);
    // The faces' normal in the parent frame.
    const osg::Vec3f n = panel->getPanelDirection();
    QVERIFY((n - expected * osg::Vec3(0, 0, 1)).length() < 1e-5f);
}

void TestPanelBuild::zeroSize()
{
    osg::ref_ptr<Panel> panel = makePanel("0", "400", "18");
    // The old child and the position are there to show that a failed build also clears the panel,
    // leaving no geometry from before.
    panel->addChild(new osg::Geode);
    panel->setPosition(osg::Vec3d(5, 5, 5));
    QVERIFY(!panel->rebuild());
    QCOMPARE(panel->getNumChildren(), 0u);
    QCOMPARE(panel->getPosition(), osg::Vec3d());
    QCOMPARE(m_capture->lines.size(), 1);
    // The message names all three sizes, and its order is width, height, depth, unlike the
    // argument order of makePanel(), which is width, depth, height.
    QCOMPARE(m_capture->lines.front(),
             QString::fromUtf8("板件尺寸错误,getWidth = 0  getHeight = 18  getDepth = 400"));

    // A panel without parameter data fails in the same way, by returning false.
    osg::ref_ptr<Panel> bare = new Panel;
    QVERIFY(!bare->rebuild());
}

void TestPanelBuild::closedSolid_data()
{
    QTest::addColumn<int>("outline");
    QTest::addColumn<double>("area"); // exact area of the outline, arcs as true arcs
    QTest::newRow("rectangle") << 0 << 600.0 * 400;
    // The square of 100 x 100 at the corner is replaced by a quarter circle: 240000 - 10000 + 7854
    // is about 237854. The cut corner below removes a triangle with legs of 50, so 240000 - 1250 =
    // 238750.
    QTest::newRow("rounded corner r 100") << 1 << 600.0 * 400 - 100.0 * 100 + M_PI * 100 * 100 / 4;
    QTest::newRow("corner cut 50") << 2 << 600.0 * 400 - 50.0 * 50 / 2;
}

void TestPanelBuild::closedSolid()
{
    QFETCH(int, outline);
    QFETCH(double, area);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    felsig::Scene scene;
    // Outline 0 calls no setShape() and leaves the panel to make its own rectangle. The other two
    // are given as connected pieces in counter-clockwise order, with formulas in w and h.
    if (outline == 1) {
        scene.addObj(lineUnit("0", "-h", "w", "-h"));
        scene.addObj(lineUnit("w", "-h", "w", "-100"));
        Shapeline::ArcUnit::ShapeData arc;
        arc.center = {"w-100", "-100"};
        arc.radius = "100";
        arc.beginAngle = "0";
        arc.endAngle = "90";
        scene.addObj(new Shapeline::ArcUnit(arc));
        scene.addObj(lineUnit("w-100", "0", "0", "0"));
        scene.addObj(lineUnit("0", "0", "0", "-h"));
    } else if (outline == 2) {
        scene.addObj(lineUnit("0", "-h", "w-50", "-h"));
        scene.addObj(lineUnit("w-50", "-h", "w", "-h+50"));
        scene.addObj(lineUnit("w", "-h+50", "w", "0"));
        scene.addObj(lineUnit("w", "0", "0", "0"));
        scene.addObj(lineUnit("0", "0", "0", "-h"));
    }
    if (outline != 0)
        panel->setShape(&scene);
    QVERIFY(panel->rebuild());

    // The area is signed, and a clockwise outline would come out negative. Side normals depend on
    // this direction.
    const double outlineArea = loopArea(*panel->getBottomVectices());
    QVERIFY(outlineArea > 0); // counter-clockwise
    // The arc is approximated by straight chords, which lie inside the circle and lose a little
    // area, hence the wide limit of 0.2 percent.
    QVERIFY(std::fabs(outlineArea - area) / area < 2e-3);
    // The reference is the area of the panel's own outline times 18, not the exact area, so the
    // chord error drops out and a limit of 1e-5 is possible. A missing or reversed face would
    // change the volume by far more.
    const double volume = solidVolume(faceGeode(*panel));
    QVERIFY2(std::fabs(volume - outlineArea * 18) / volume < 1e-5,
             qPrintable(QString("%1 vs %2").arg(volume).arg(outlineArea * 18)));
    QVERIFY(std::fabs(faceArea(*panel, "panelface0") - outlineArea) / outlineArea < 1e-5);
    QVERIFY(std::fabs(faceArea(*panel, "panelface1") - outlineArea) / outlineArea < 1e-5);
}

// A depth of 0 or of the full thickness 18 goes through, and so does face -1 at whatever depth is
// given here. Anything in between is a pocket that opens just the named face, even at 0.5. Face 2
// is neither large face, so nothing is cut.
void TestPanelBuild::holesAndPockets_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<double>("depth");
    QTest::addColumn<bool>("cuts0");
    QTest::addColumn<bool>("cuts1");
    QTest::newRow("face 0, depth 5: pocket of face 0") << 0 << 5.0 << true << false;
    QTest::newRow("face 0, depth 18: through") << 0 << 18.0 << true << true;
    QTest::newRow("face 0, depth 0: through") << 0 << 0.0 << true << true;
    QTest::newRow("face 0, depth 0.5: pocket") << 0 << 0.5 << true << false;
    QTest::newRow("face 1, depth 5: pocket of face 1") << 1 << 5.0 << false << true;
    QTest::newRow("face -1, depth 5: through") << -1 << 5.0 << true << true;
    QTest::newRow("face 2, depth 5: neither") << 2 << 5.0 << false << false;
}

void TestPanelBuild::holesAndPockets()
{
    QFETCH(int, face);
    QFETCH(double, depth);
    QFETCH(bool, cuts0);
    QFETCH(bool, cuts1);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->getParamData()->setProperty("InnerShape", std::string(holeXml(face, depth)));
    QVERIFY(panel->rebuild());
    // The shape is recorded even when it cuts no face, so the count is 1 in the face 2 row as
    // well.
    QCOMPARE(panel->getInnerHold().size(), size_t(1));
    const double full = 600.0 * 400;
    // An opening takes 100 x 50 = 5000 away, leaving 235000 of 240000. A pocket must leave the
    // opposite face at the full area.
    QCOMPARE(faceArea(*panel, "panelface0"), cuts0 ? full - 5000 : full);
    QCOMPARE(faceArea(*panel, "panelface1"), cuts1 ? full - 5000 : full);
}

void TestPanelBuild::sceneInnerShapes_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<bool>("groove");
    QTest::addColumn<bool>("hole");
    QTest::newRow("face 0, width 6, depth 8: groove line") << 0 << true << false;
    QTest::newRow("face -1: through hole") << -1 << false << true;
    QTest::newRow("face 1: ignored") << 1 << false << false;
}

void TestPanelBuild::sceneInnerShapes()
{
    QFETCH(int, face);
    QFETCH(bool, groove);
    QFETCH(bool, hole);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    // Starts from the panel's own rectangle and adds the smaller one, so the scene holds an outer
    // outline with a shape inside it.
    felsig::Scene scene = panel->makeRectangleShape();
    Shapeline::RectangleUnit::ShapeData r;
    r.center = {"300", "-200"};
    r.width = "100";
    r.height = "50";
    Shapeline::RectangleUnit *inner = new Shapeline::RectangleUnit(r);
    Json::Value produce;
    produce["face"] = face;
    produce["width"] = 6;
    produce["depth"] = 8;
    inner->setProduceData(produce);
    scene.addObj(inner);
    panel->setShape(&scene);
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->getInnerShape().size(), size_t(1));

    osg::Geode *geode = faceGeode(*panel);
    osg::Geometry *line = nullptr;
    // The groove line is recognised by its empty name, since the faces are called "panelface" with
    // a number.
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
        if (geode->getDrawable(i)->getName().empty())
            line = geode->getDrawable(i)->asGeometry();
    }
    QCOMPARE(line != nullptr, groove);
    if (line) {
        const auto *v = static_cast<osg::Vec3Array *>(line->getVertexArray());
        QVERIFY(!v->empty());
        // The line lies 0.01 above the top face at 18, so the two do not compete for the same
        // depth. It is drawn on the face and does not open it, which is why the areas further down
        // stay full for a groove.
        for (const osg::Vec3 &p : *v)
            QCOMPARE(p.z(), 18.01f);
        QCOMPARE(line->getPrimitiveSet(0)->getMode(), GLenum(GL_LINE_STRIP));
        QCOMPARE(static_cast<osg::Vec4Array *>(line->getColorArray())->front(),
                 osg::Vec4(0, 0, 0, 1));
    }
    const double full = 600.0 * 400;
    QCOMPARE(faceArea(*panel, "panelface0"), hole ? full - 5000 : full);
    QCOMPARE(faceArea(*panel, "panelface1"), hole ? full - 5000 : full);
}

void TestPanelBuild::tiledCoordinates()
{
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->set_isTilingVal(true);
    QVERIFY(panel->rebuild());
    osg::Geometry *face0 = panel->getFace0();
    const auto *v = static_cast<osg::Vec3Array *>(face0->getVertexArray());
    const auto *t = static_cast<osg::Vec2Array *>(face0->getTexCoordArray(0));
    QCOMPARE(t->size(), v->size());
    // The flags make sure both corners were really met. Without them the test would pass on a face
    // that lacks these vertices.
    bool origin = false;
    bool corner = false;
    for (size_t i = 0; i < v->size(); ++i) {
        if ((*v)[i] == osg::Vec3(0, 0, 18)) {
            origin = true;
            QCOMPARE((*t)[i], osg::Vec2(0, 0));
        }
        // Tiled coordinates are divided by the panel size: 600 / 600 = 1 and -400 / 400 = -1. The
        // image then spans the panel once, whatever its pixel size.
        if ((*v)[i] == osg::Vec3(600, -400, 18)) {
            corner = true;
            QCOMPARE((*t)[i], osg::Vec2(1, -1));
        }
    }
    QVERIFY(origin && corner);
}

void TestPanelBuild::veneerImage_data()
{
    QTest::addColumn<QString>("veneer");
    QTest::addColumn<int>("grain");
    QTest::addColumn<bool>("texture");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("relative, grain 1") << "veneers/oak.png" << 1 << true << false;
    // Backslashes must lead to the same file. A texture matrix is expected for grain 0 and 2 but
    // not for 1; with grain 3 the image size is read although no texture is attached.
    QTest::newRow("backslashes, grain 0") << "veneers\\oak.png" << 0 << true << true;
    QTest::newRow("grain 2") << "veneers/oak.png" << 2 << true << true;
    QTest::newRow("grain 3: no texture, size taken") << "veneers/oak.png" << 3 << false << false;
}

void TestPanelBuild::veneerImage()
{
    QFETCH(QString, veneer);
    QFETCH(int, grain);
    QFETCH(bool, texture);
    QFETCH(bool, rotated);
    // Relative veneer names are looked up below the folder in this environment variable, so it
    // must name a place that can be written to.
    writePng(qEnvironmentVariable("VELMOR_HOME") + "/veneers/oak.png", 64, 32);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->set_veneer(veneer.toStdString());
    panel->set_textureDirVal(grain);
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->getTextureWidth(), 64);
    QCOMPARE(panel->getTextureHeight(), 32);

    osg::StateSet *ss = faceGeode(*panel)->getStateSet();
    auto *tex = dynamic_cast<osg::Texture2D *>(
        ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    QCOMPARE(tex != nullptr, texture);
    if (tex) {
        QVERIFY(tex->getImage());
        QCOMPARE(tex->getImage()->s(), 64);
        QCOMPARE(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::MIRROR);
    }
    QCOMPARE(ss->getTextureAttribute(0, osg::StateAttribute::TEXMAT) != nullptr, rotated);

    // Untiled: the image repeats at its pixel size.
    const auto *v = static_cast<osg::Vec3Array *>(panel->getFace0()->getVertexArray());
    const auto *t = static_cast<osg::Vec2Array *>(panel->getFace0()->getTexCoordArray(0));
    for (size_t i = 0; i < v->size(); ++i) {
        // At x 600 this gives 600 / 64 = 9.375 repeats, and at y -400 it gives -400 / 32 = -12.5.
        // The untiled mapping thus depends on the image size, unlike the tiled one.
        QCOMPARE((*t)[i].x(), (*v)[i].x() / 64);
        QCOMPARE((*t)[i].y(), (*v)[i].y() / 32);
    }

    // Re-texturing a built panel: a missing file keeps the size and the coordinates.
    QVERIFY(!panel->setTexture("veneers/none.png"));
    QCOMPARE(panel->getParamData()->getProperty("veneer"), std::string("veneers/none.png"));
    QCOMPARE(panel->getTextureWidth(), 64);
}

void TestPanelBuild::remoteVeneerNotFetched()
{
    // A real listener on a free local port makes an attempted download visible as an incoming
    // connection.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18");
    panel->set_veneer("http://127.0.0.1:" + std::to_string(listener.serverPort()) + "/oak.png");
    panel->set_textureDirVal(1);
    QVERIFY(panel->rebuild());
    // Waiting the full 200 ms without a connection is the expected outcome, so the test always
    // takes at least that long when it passes.
    QVERIFY(!listener.waitForNewConnection(200));
    // Without an image the size is 512, not 0, so dividing coordinates by it still works.
    QCOMPARE(panel->getTextureWidth(), 512);
    // The faces are built untextured: a texture without image.
    auto *tex = dynamic_cast<osg::Texture2D *>(faceGeode(*panel)->getStateSet()->getTextureAttribute(
        0, osg::StateAttribute::TEXTURE));
    QVERIFY(tex && !tex->getImage());
}

void TestPanelBuild::placementFormulas()
{
    osg::ref_ptr<TestCabinet> cabinet = new TestCabinet;
    cabinet->getorCreateParamData()->setProperty("W", std::string("800"));
    QVERIFY(cabinet->rebuild());
    // W is not a parameter of the panel. It is resolved through the cabinet's parser, giving 800 -
    // 36 = 764, so the parser has to be set before the panel is rebuilt.
    osg::ref_ptr<Panel> panel = makePanel("W-36", "400", "18");
    panel->setParentParser(cabinet->getParser());
    ParamData *d = panel->getParamData();
    d->setProperty("pos_x", std::string("18"));
    // The four numbers are x, y, z and w of a quaternion, here a quarter turn about Z. The
    // coordinates pos_y and pos_z are not set by this test and come out as 0.
    d->setProperty("attitude", std::string("0 0 0.7071067811865476 0.7071067811865476"));
    d->setProperty("scale", std::string("1 2 1"));
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->getXoyW(), 764.0f);
    QCOMPARE(panel->getPosition(), osg::Vec3d(18, 0, 0));
    QVERIFY(std::fabs(panel->getAttitude().z() - 0.70710678) < 1e-6);
    QCOMPARE(panel->getScale(), osg::Vec3d(1, 2, 1));
}

QTEST_GUILESS_MAIN(TestPanelBuild)
#include "tst_panelbuild.moc"
