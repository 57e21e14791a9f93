/*
 * Feeds small DXF drawings to two dxflib readers, one that turns entities into shapes inside a
 * Polyline and one that only measures their extents. The helpers build each drawing as text, parse
 * sends it through DL_Dxf into a reader, and the outcome is compared as the text from describe or
 * as a box within a tolerance. initTestCase first runs a Python script that writes further
 * drawings and their expected extents into a temporary folder. The tests for half circles, splines
 * and ezdxf sizes read from there, so they cannot run without it.
 */
#include "CarvingTestUtil.h"
#include "DxfSizeReader.h"
#include "DxfToShapeReader.h"

#include <dl_dxf.h>
#include <osg/Notify>

#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <limits>
#include <fstream>
#include <sstream>

using namespace Shapeline;
using carvingtest::describe;
using V = osg::Vec3d;

namespace {

// Hand-written drawings: only the ENTITIES section, as small as dxflib accepts.
QByteArray drawing(const QByteArray &entities)
{
    // A DXF file is a list of line pairs, a group code and then its value. Each entity text has to
    // end with a line break, so that entities can be joined with + and the closing 0 starts on its
    // own line.
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Seventeen significant digits bring a double back unchanged from text. The tests with bulges of
// 1e-20 and coordinates such as 999.9 depend on exact values.
QByteArray n(double v)
{
    return QByteArray::number(v, 'g', 17);
}

QByteArray line(double x1, double y1, double x2, double y2)
{
    return "0\nLINE\n8\n0\n10\n" + n(x1) + "\n20\n" + n(y1) + "\n30\n0\n11\n" + n(x2) + "\n21\n"
        + n(y2) + "\n31\n0\n";
}

QByteArray xline(double bx, double by, double dx, double dy)
{
    // The second triple is a direction and not an end point: base (1,1) with (0,2) describes a
    // line through (1,3).
    return "0\nXLINE\n8\n0\n10\n" + n(bx) + "\n20\n" + n(by) + "\n30\n0\n11\n" + n(dx) + "\n21\n"
        + n(dy) + "\n31\n0\n";
}

// Angles are in degrees and the arc runs counter-clockwise from a1 to a2, so 350 to 10 is an arc
// of 20 degrees across 0.
QByteArray arc(double cx, double cy, double r, double a1, double a2)
{
    return "0\nARC\n8\n0\n10\n" + n(cx) + "\n20\n" + n(cy) + "\n30\n0\n40\n" + n(r) + "\n50\n"
        + n(a1) + "\n51\n" + n(a2) + "\n";
}

QByteArray circle(double cx, double cy, double r)
{
    return "0\nCIRCLE\n8\n0\n10\n" + n(cx) + "\n20\n" + n(cy) + "\n30\n0\n40\n" + n(r) + "\n";
}

// The bulge belongs to the segment that leaves this vertex. On a closed polyline the last vertex's
// bulge shapes the segment back to the first; on an open one it has no segment.
struct Vx
{
    double x, y, bulge;
};

// An LWPOLYLINE; declared < 0 declares as many vertices as given.
QByteArray lwpolyline(const std::vector<Vx> &vertices, bool closed, int declared = -1)
{
    // The declared count goes into code 90 independently of the vertices that follow, so a test
    // can announce 5 and give 3, or announce 2 and give 3.
    QByteArray s = "0\nLWPOLYLINE\n8\n0\n90\n"
        + QByteArray::number(declared < 0 ? int(vertices.size()) : declared) + "\n70\n"
        + QByteArray(closed ? "1" : "0") + "\n";
    for (const Vx &v : vertices) {
        s += "10\n" + n(v.x) + "\n20\n" + n(v.y) + "\n";
        if (v.bulge != 0.0)
            s += "42\n" + n(v.bulge) + "\n";
    }
    return s;
}

QByteArray splineEntity(const std::vector<V> &fit)
{
    // Only fit points are given. The knot and control point counts, codes 72 and 73, are 0, so a
    // reader has to build the curve from the fit points.
    QByteArray s = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n0\n74\n"
        + QByteArray::number(int(fit.size())) + "\n";
    for (const V &p : fit)
        s += "11\n" + n(p.x()) + "\n21\n" + n(p.y()) + "\n31\n" + n(p.z()) + "\n";
    return s;
}

// Returns what dxflib reports. A std::logic_error thrown by a reader's callback passes through to
// the caller, which badDrawings relies on.
bool parse(const QByteArray &bytes, DL_CreationInterface &reader)
{
    std::istringstream in(bytes.toStdString());
    DL_Dxf dxf;
    return dxf.in(in, &reader);
}

// The parse result is not checked here, so a drawing that is cut short shows up only in the shapes
// it yields. Offsets and line separation have to be set before parsing, because the reader applies
// them while entities arrive.
QString readShapes(const QByteArray &bytes, double ox = 0, double oy = 0, bool separate = false)
{
    osg::ref_ptr<Polyline> target = new Polyline;
    DxfToShapeReader reader(target.get());
    reader.setOffsetX(ox);
    reader.setOffsetY(oy);
    reader.setIsSeparateLine(separate);
    parse(bytes, reader);
    return describe(target->getShapelines());
}

// Collects the scene graph's notices, so the readers' messages can be checked.
class NoticeCollector : public osg::NotifyHandler
{
public:
    void notify(osg::NotifySeverity severity, const char *message) override
    {
        // OSG gives more severe messages lower numbers, so this keeps notices, warnings and errors
        // and drops info and debug output.
        if (severity <= osg::NOTICE)
            text += QString::fromUtf8(message);
    }
    QString text;
};

// Reaches the bulge conversion directly.
class BulgeProbe : public DxfToShapeReader
{
public:
    // Folds the three outcomes into one text that a table row can state: a false return, a thrown
    // std::logic_error, or the arc's centre, radius and angles. Only the first vertex carries the
    // bulge, since it governs the segment to the second.
    static QString arcOf(double x1, double y1, double bulge, double x2, double y2)
    {
        DL_ArcData a(0, 0, 0, 0, 0, 0);
        try {
            if (!bulgeToArc(DL_VertexData(x1, y1, 0, bulge), DL_VertexData(x2, y2, 0, 0), a))
                return QStringLiteral("no centre");
        } catch (const std::logic_error &e) {
            return QString::fromUtf8(e.what());
        }
        using carvingtest::num;
        return QStringLiteral("c %1,%2 r%3 %4..%5")
            .arg(num(a.cx), num(a.cy), num(a.radius), num(a.angle1), num(a.angle2));
    }
};

} // namespace

class TestDxfReaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shapes_data();
    void shapes();
    void bulgeToArc_data();
    void bulgeToArc();
    void halfCircles();
    void splineWithoutOffsets();
    void notices();
    void badDrawings_data();
    void badDrawings();
    void sizes_data();
    void sizes();
    void sizesAgreeWithEzdxf_data();
    void sizesAgreeWithEzdxf();
    void copies();

private:
    QTemporaryDir m_ezdxf;
    QJsonObject m_extents;
};

void TestDxfReaders::initTestCase()
{
    QVERIFY(m_ezdxf.isValid());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELMOR_TEST_DATA_DIR "/data/make_dxf.py"), m_ezdxf.path()});
    // False if the script did not start or ran longer than a minute. The exit code is meaningful
    // only once the process has ended.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QFile f(m_ezdxf.filePath(QStringLiteral("extents.json")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_extents = QJsonDocument::fromJson(f.readAll()).object();
    // One entry for each row of sizesAgreeWithEzdxf_data; a new drawing there needs this number
    // raised too.
    QCOMPARE(m_extents.size(), 3);
}

// In the expected text an arc is given by start, middle and end point, which also shows its
// direction. Shapes are joined by " | " in the order the reader added them.
void TestDxfReaders::shapes_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<double>("ox");
    QTest::addColumn<double>("oy");
    QTest::addColumn<bool>("separate");
    QTest::addColumn<QString>("expected");

    // The end is raised by a full turn to 370, so the middle lies at 360 degrees, which is (5,0).
    // Halving 350 and 10 directly would give 180 and the point (-5,0).
    QTest::newRow("ARC 350 to 10 runs 350 to 370, through 0")
        << drawing(arc(0, 0, 5, 350, 10)) << 0.0 << 0.0 << false
        << "Arc(4.924,-0.868,0 5,0,0 4.924,0.868,0)";
    QTest::newRow("ARC 10 to 350 is unchanged, through 180")
        << drawing(arc(0, 0, 5, 10, 350)) << 0.0 << 0.0 << false
        << "Arc(4.924,0.868,0 -5,0,0 4.924,-0.868,0)";
    // The third line is exactly as long as the limit of 0.01, which pins down that the limit
    // itself is dropped.
    QTest::newRow("line of 0.005 dropped, of 0.05 kept, of 0.01 (single precision) dropped")
        << drawing(line(0, 0, 0.005, 0) + line(0, 0, 0.05, 0) + line(0, 0, 0, 0.01)) << 0.0 << 0.0
        << false << "Line(0,0,0 0.05,0,0)";
    // The limit for arcs is on the radius, and 0.1 itself is already out. The middle of the kept
    // arc lies at 45 degrees: 0.2 * 0.7071 = 0.141.
    QTest::newRow("arc of radius 0.1 dropped, of 0.2 kept")
        << drawing(arc(0, 0, 0.1, 0, 90) + arc(0, 0, 0.2, 0, 90)) << 0.0 << 0.0 << false
        << "Arc(0.2,0,0 0.141,0.141,0 0,0.2,0)";
    // The second circle, with radius 0.05, is kept although an arc of radius 0.1 is not.
    QTest::newRow("circle, no radius threshold")
        << drawing(circle(10, 10, 5) + circle(1, 1, 0.05)) << 0.0 << 0.0 << false
        << "Circle(10,10,0 r5) | Circle(1,1,0 r0.05)";
    // Closing repeats the first vertex at the end, so four vertices give five points.
    QTest::newRow("closed four-vertex polyline: one line of five points")
        << drawing(lwpolyline({{0, 0, 0}, {600, 0, 0}, {600, 400, 0}, {0, 400, 0}}, true)) << 0.0
        << 0.0 << false << "Line(0,0,0 600,0,0 600,400,0 0,400,0 0,0,0)";
    // A positive bulge turns counter-clockwise. From (0,0) to (10,0) the half circle therefore
    // passes below the chord through (5,-5), and the way back passes above it through (5,5).
    QTest::newRow("two vertices with bulge 1, closed: two half circles")
        << drawing(lwpolyline({{0, 0, 1}, {10, 0, 1}}, true)) << 0.0 << 0.0 << false
        << "Arc(0,0,0 5,-5,0 10,0,0) | Arc(10,0,0 5,5,0 0,0,0)";
    // The arc rises from its chord by bulge times half the chord, 0.5 * 5 = 2.5, which puts the
    // middle at (12.5,5). The arc is listed first although the line is drawn first, because
    // straight runs are added after the polyline's arcs.
    QTest::newRow("open polyline with a middle bulge of 0.5: the arc, then the line")
        << drawing(lwpolyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}}, false)) << 0.0 << 0.0
        << false << "Arc(10,0,0 12.5,5,0 10,10,0) | Line(0,0,0 10,0,0)";
    QTest::newRow("negative bulge turns clockwise")
        << drawing(lwpolyline({{0, 0, -1}, {10, 0, 0}}, false)) << 0.0 << 0.0 << false
        << "Arc(0,0,0 5,5,0 10,0,0)";
    // The 0.7 has no following segment to bend. The segment to (10,10) is governed by the vertex
    // before it, whose bulge is 0.
    QTest::newRow("open polyline whose last vertex has a bulge keeps the segment to it")
        << drawing(lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0.7}}, false)) << 0.0 << 0.0
        << false << "Line(0,0,0 10,0,0 10,10,0)";
    // The vertex (30,0) carries a bulge for the next segment and still has to end the straight
    // run, otherwise a gap would remain between (20,0) and the arc.
    QTest::newRow("a straight stretch between arcs ends on the next arc's start")
        << drawing(lwpolyline({{0, 0, 1}, {10, 0, 0}, {20, 0, 0}, {30, 0, 1}, {40, 0, 0}}, false))
        << 0.0 << 0.0 << false
        << "Arc(0,0,0 5,-5,0 10,0,0) | Arc(30,0,0 35,-5,0 40,0,0) | Line(10,0,0 20,0,0 30,0,0)";
    QTest::newRow("separate lines: a four-point run gives three lines")
        << drawing(lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, false)) << 0.0
        << 0.0 << true << "Line(0,0,0 10,0,0) | Line(10,0,0 10,10,0) | Line(10,10,0 0,10,0)";
    // Each shape is moved by (100,-200) exactly once. The circle at (1,2) lands on (101,-198), and
    // the arc's middle at 5 * 0.7071 = 3.536 lands on (103.536,-196.464).
    QTest::newRow("offsets on lines, arcs, circles, polylines and bulge arcs")
        << drawing(line(0, 0, 10, 0) + arc(0, 0, 5, 0, 90) + circle(1, 2, 3)
                   + lwpolyline({{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false))
        << 100.0 << -200.0 << false
        << "Line(100,-200,0 110,-200,0) | Arc(105,-200,0 103.536,-196.464,0 100,-195,0)"
           " | Circle(101,-198,0 r3) | Arc(110,-200,0 115,-205,0 120,-200,0)"
           " | Line(100,-200,0 110,-200,0)";
    QTest::newRow("XLINE: a line from its base point one direction length on")
        << drawing(xline(1, 1, 0, 2)) << 0.0 << 0.0 << false << "Line(1,1,0 1,3,0)";
    // The two vertices that were announced but not given must not be taken from the next polyline,
    // nor filled with zeros.
    QTest::newRow("fewer vertices than declared: the record ends with its entity")
        << drawing(lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false, 5)
                   + lwpolyline({{20, 0, 0}, {30, 0, 0}}, false))
        << 0.0 << 0.0 << false << "Line(0,0,0 10,0,0 10,10,0) | Line(20,0,0 30,0,0)";
}

void TestDxfReaders::shapes()
{
    QFETCH(QByteArray, dxf);
    QFETCH(double, ox);
    QFETCH(double, oy);
    QFETCH(bool, separate);
    QFETCH(QString, expected);
    QCOMPARE(readShapes(dxf, ox, oy, separate), expected);
}

// The expected text holds centre, radius and both angles in degrees. An end angle below the start
// angle marks a clockwise arc.
void TestDxfReaders::bulgeToArc_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<double>("bulge");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<QString>("expected");
    // Seen from the centre (5,0) the start lies at 180 degrees. The end is written as 360 and not
    // 0, so that the angles grow along a counter-clockwise arc.
    QTest::newRow("bulge 1: half circle counter-clockwise")
        << QPointF(0, 0) << 1.0 << QPointF(10, 0) << "c 5,0 r5 180..360";
    QTest::newRow("bulge -1: half circle clockwise")
        << QPointF(0, 0) << -1.0 << QPointF(10, 0) << "c 5,0 r5 180..0";
    // Half chord 5 and rise 2.5 give the radius (25 + 6.25) / 5 = 6.25. The arc's middle is at x
    // 12.5, so the centre is at 12.5 - 6.25 = 6.25.
    QTest::newRow("bulge 0.5 upwards") << QPointF(10, 0) << 0.5 << QPointF(10, 10)
                                       << "c 6.25,5 r6.25 -53.13..53.13";
    // Half chord 1 and rise 0.25 give (1 + 0.0625) / 0.5 = 2.125. The arc's middle is at x -9.75,
    // so the centre is at -9.75 - 2.125 = -11.875.
    QTest::newRow("bulge -0.25 on a downward chord: clockwise, centre to the left")
        << QPointF(-10, 1) << -0.25 << QPointF(-10, -1) << "c -11.875,0 r2.125 28.072..-28.072";
    // The middle point falls on the chord, so the bisectors of its two halves never meet. This is
    // reported by the return value and not by an exception.
    QTest::newRow("so small that the bisectors are parallel")
        << QPointF(0, 1000) << 1e-300 << QPointF(10, 1000) << "no centre";
    // With coordinates near 1000 a rise this small is lost in rounding, so on a slanted chord
    // chance decides the side of the middle point. The direction check then contradicts the sign
    // of the bulge.
    QTest::newRow("middle point rounded to the wrong side")
        << QPointF(1, 999.9) << 1e-20 << QPointF(11, 1001)
        << "Arc and Bulge direction do not match.\n";
    // NaN and infinity have to end in the same exception as a wrong direction, and not in an arc
    // with unusable numbers.
    QTest::newRow("bulge that is no number") << QPointF(0, 0) << double(NAN) << QPointF(10, 0)
                                             << "Arc and Bulge direction do not match.\n";
    QTest::newRow("infinite bulge") << QPointF(0, 0) << double(INFINITY) << QPointF(10, 0)
                                    << "Arc and Bulge direction do not match.\n";
}

void TestDxfReaders::bulgeToArc()
{
    QFETCH(QPointF, p1);
    QFETCH(double, bulge);
    QFETCH(QPointF, p2);
    QFETCH(QString, expected);
    QCOMPARE(BulgeProbe::arcOf(p1.x(), p1.y(), bulge, p2.x(), p2.y()), expected);
}

void TestDxfReaders::halfCircles()
{
    for (const QString &name : {QStringLiteral("bulges.dxf")}) {
        osg::ref_ptr<Polyline> target = new Polyline;
        DxfToShapeReader reader(target.get());
        std::ifstream in(m_ezdxf.filePath(name).toStdString());
        DL_Dxf dxf;
        QVERIFY(dxf.in(in, &reader));
        // ezdxf's closed polyline of two bulge-1 vertices, then its open one with a middle bulge.
        QCOMPARE(describe(target->getShapelines()),
                 QStringLiteral("Arc(0,0,0 5,-5,0 10,0,0) | Arc(10,0,0 5,5,0 0,0,0)"
                                " | Arc(10,0,0 12.5,5,0 10,10,0) | Line(0,0,0 10,0,0)"));
        // Centres and radii of the three arcs in the order of the text above. The loop stops
        // before the fourth shape, the line, which would fail the cast to Arc.
        const std::vector<std::pair<V, double>> expected{
            {V(5, 0, 0), 5.0}, {V(5, 0, 0), 5.0}, {V(6.25, 5, 0), 6.25}};
        auto it = target->getShapelines().begin();
        for (const auto &[centre, radius] : expected) {
            auto *a = dynamic_cast<Arc *>(it->get());
            QVERIFY(a);
            V c;
            double r = 0, a0 = 0, a1 = 0;
            QVERIFY(a->getData(c, r, a0, a1));
            QVERIFY2(osg::equivalent(c, centre, 1e-9), qPrintable(carvingtest::pt(c)));
            QCOMPARE(r, radius);
            // The bulges in this drawing are positive, so the arcs run counter-clockwise.
            QVERIFY(!a->isClockwise());
            ++it;
        }
    }
}

// The expected curve comes from Spline itself, given the same fit points and copied into a Line.
// The reader has offsets of 1000 set, and the result must still match the curve without them.
void TestDxfReaders::splineWithoutOffsets()
{
    const std::vector<V> fit{V(0, 0, 0), V(100, 50, 0), V(200, 0, 0), V(300, 80, 0)};
    osg::ref_ptr<Spline> s = new Spline;
    s->setPoints(fit);
    osg::ref_ptr<Line> expected = new Line;
    expected->setPoints(s->getPoints().get());

    // The extra line shows that a following entity does not disturb the spline, so only the first
    // shape is compared below.
    const QByteArray handWritten = drawing(splineEntity(fit) + line(0, 0, 10, 0));
    QFile f(m_ezdxf.filePath(QStringLiteral("spline.dxf")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    for (const QByteArray &dxf : {handWritten, f.readAll()}) {
        osg::ref_ptr<Polyline> target = new Polyline;
        DxfToShapeReader reader(target.get());
        reader.setOffsetX(1000);
        reader.setOffsetY(1000);
        QVERIFY(parse(dxf, reader));
        QVERIFY(target->getShapelines().size() >= 1);
        QCOMPARE(describe(*target->getShapelines().front()), describe(*expected));
        // More points than the four fit points means the curve was really sampled. Without this,
        // two plain copies of the fit points would pass as equal.
        QVERIFY(expected->getSize() > 4);
    }
    // A spline with too few fit points gives nothing; separate lines split a valid one.
    QCOMPARE(readShapes(drawing(splineEntity({V(0, 0, 0), V(1, 1, 0)}))), QString());
    const QStringList pieces =
        readShapes(drawing(splineEntity(fit)), 0, 0, true).split(QStringLiteral(" | "));
    // A run of n points splits into n - 1 separate lines.
    QCOMPARE(pieces.size(), int(expected->getSize()) - 1);
}

void TestDxfReaders::notices()
{
    // Handler and level are global to OSG, so both are kept here and put back at the end. The
    // reference also keeps the old handler alive while the collector replaces it.
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    const osg::NotifySeverity level = osg::getNotifyLevel();
    osg::ref_ptr<NoticeCollector> collector = new NoticeCollector;
    osg::setNotifyHandler(collector.get());
    // At a lower level OSG would drop the notices before they reach the collector.
    osg::setNotifyLevel(osg::NOTICE);

    // A large radius is reported and still read.
    const QString big = readShapes(drawing(arc(0, 0, 2e7, 0, 1)));
    QVERIFY(big.startsWith(QStringLiteral("Arc(")));
    QCOMPARE(collector->text, QStringLiteral("弧半径过大可能出现问题\n"));

    // A bulge so small that the bisectors are parallel: no centre, the segment stays straight.
    collector->text.clear();
    // The middle vertex loses its bulge but stays in the run, so the result is one line of three
    // points and not two lines.
    const QString straight =
        readShapes(drawing(lwpolyline({{0, 1000, 0}, {10, 1000, 1e-300}, {20, 1000, 0}}, false)));
    QCOMPARE(straight, QStringLiteral("Line(0,1000,0 10,1000,0 20,1000,0)"));
    QCOMPARE(collector->text, QStringLiteral("Intersecting lines cannot be parallel.\n"));

    osg::setNotifyLevel(level);
    osg::setNotifyHandler(previous.get());
}

// The error column is the text of the exception that leaves the parse, empty if there is none. The
// expected column lists the shapes that must be in the target even so.
void TestDxfReaders::badDrawings_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");

    // The order of line, circle and polyline matters: the cuts below look for an entity's name and
    // expect the entities before it to survive.
    const QByteArray good = drawing(line(0, 0, 10, 0) + circle(5, 5, 1)
                                    + lwpolyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}}, true));
    // The cut falls right after the first vertex's x. The unfinished polyline is not added.
    QTest::newRow("truncated in a polyline: what came before stays")
        << good.left(good.indexOf("LWPOLYLINE") + 30) << QString()
        << "Line(0,0,0 10,0,0) | Circle(5,5,0 r1)";
    // The cut falls 20 bytes into the record, after the circle's centre and before its radius, so
    // no circle results.
    QTest::newRow("truncated in a number") << good.left(good.indexOf("CIRCLE") + 20) << QString()
                                            << "Line(0,0,0 10,0,0)";
    // The third vertex ends up in the last declared place, so the line runs from (0,0) to (10,10)
    // and the vertex (10,0) is lost.
    QTest::newRow("more vertices than declared: dxflib keeps the declared number")
        << drawing(lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false, 2)) << QString()
        << "Line(0,0,0 10,10,0)";
    // The same chord and bulge as in the bulge table. The exception leaves the parse at once, so
    // neither the polyline nor the circle after it is added, while the earlier line stays.
    QTest::newRow("a bulge that does not match its arc: the error, the rest not converted")
        << drawing(line(0, 0, 10, 0)
                   + lwpolyline({{0, 0, 0}, {1, 999.9, 1e-20}, {11, 1001, 0}, {20, 0, 0}}, false)
                   + circle(0, 0, 1))
        << "Arc and Bulge direction do not match.\n"
        << "Line(0,0,0 10,0,0)";
    // The replace changes the second vertex's x from 10 to inf, which is read as 0, so its point
    // repeats the first one. In the line, abc and nan become 0 as well, leaving (0,0) to (0,1).
    QTest::newRow("texts where numbers belong read as 0 (dxflib), a zero radius gives nothing")
        << drawing("0\nLINE\n8\n0\n10\nabc\n20\n0\n11\nnan\n21\n1\n"
                   "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\nx\n"
                   + lwpolyline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false).replace("10\n10", "10\ninf"))
        << QString() << "Line(0,0,0 0,1,0) | Line(0,0,0 0,0,0 20,0,0)";
    // The length is given because the first byte is zero and would otherwise end the text at once.
    QTest::newRow("not a drawing at all") << QByteArray("\x00\xff garbage\n\n\n", 14) << QString()
                                          << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();
}

void TestDxfReaders::badDrawings()
{
    QFETCH(QByteArray, dxf);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    osg::ref_ptr<Polyline> target = new Polyline;
    DxfToShapeReader reader(target.get());
    QString thrown;
    try {
        parse(dxf, reader);
    } catch (const std::logic_error &e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, error);
    QCOMPARE(describe(target->getShapelines()), expected);
    // The reader is left clean: the next drawing reads as if it were the first.
    QCOMPARE(reader.isPolylineFinish(), true);
    QVERIFY(parse(drawing(lwpolyline({{0, 0, 0}, {1, 0, 0}}, false)), reader));
    // The target still holds the shapes from the bad drawing, so only the end of the text is
    // compared.
    QVERIFY(describe(target->getShapelines()).endsWith(QStringLiteral("Line(0,0,0 1,0,0)")));

    // The same bytes go through the size reader as well. Only the absence of an exception is
    // checked here, not the extents.
    DxfSizeReader size;
    try {
        parse(dxf, size);
    } catch (const std::logic_error &) {
        QFAIL("the size reader does not convert bulges");
    }
}

void TestDxfReaders::sizes_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<QRectF>("extents"); // minX, minY, maxX, maxY as x, y, right, bottom

    // Built from two corners, since QRectF also keeps a reversed pair. The empty drawing needs
    // that, with its left at 99999 and its right at -99999.
    auto box = [](double x0, double y0, double x1, double y1) {
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    };
    QTest::newRow("circle of radius 5 at (10, 10)") << drawing(circle(10, 10, 5)) << box(5, 5, 15, 15);
    // The minimum starts above the maximum, which is how a caller can tell that nothing was
    // measured.
    QTest::newRow("empty drawing keeps the start values")
        << drawing(QByteArray()) << box(99999, 99999, -99999, -99999);
    // Both x values lie above the start value of minX. A plain minimum with 99999 would leave minX
    // there, so the first point has to replace the start values.
    QTest::newRow("a drawing at x 150000") << drawing(line(150000, 5, 150100, 7))
                                           << box(150000, 5, 150100, 7);
    // The mirrored case: a plain maximum with -99999 would keep maxX and maxY at the start value.
    QTest::newRow("a drawing wholly below -99999") << drawing(circle(-200000, -300000, 1))
                                                   << box(-200001, -300001, -199999, -299999);
    // The full circle would reach from -10 to 10 on both axes.
    QTest::newRow("a quarter arc counts its sampled points, not its circle")
        << drawing(arc(0, 0, 10, 0, 90)) << box(0, 0, 10, 10);
    // Both ends lie at x = 10 * cos 10 = 9.848, so only a point near 0 degrees brings the width to
    // 10.
    QTest::newRow("ARC 350 to 10 reaches x = r")
        << drawing(arc(0, 0, 10, 350, 10)) << box(9.848, -1.736, 10, 1.736);
    // The two half circles reach y -5 and 5, but only the vertices are counted, which leaves a
    // height of 0.
    QTest::newRow("bulges do not widen, offsets do not apply")
        << drawing(lwpolyline({{0, 0, 1}, {10, 0, 1}}, true)) << box(0, 0, 10, 0);
    // The end at 30 degrees gives maxX 8.66e8 and minY 5e8, the end at 100 gives minX -1.736e8.
    // The top of 1e9 comes from the quadrant point at 90, which lies between them.
    QTest::newRow("a huge arc is measured by its ends and quadrant points, not sampled")
        << drawing(arc(0, 0, 1e9, 30, 100)) << box(-1.736e8, 5e8, 8.660254e8, 1e9);
    QTest::newRow("a huge full arc measures as its circle")
        << drawing(arc(5, 5, 1e8, 0, 360)) << box(5 - 1e8, 5 - 1e8, 5 + 1e8, 5 + 1e8);
    QTest::newRow("radius 1e999 (dxflib reads the largest double): measured, not sampled")
        << drawing("0\nARC\n8\n0\n10\n0\n20\n0\n40\n1e999\n50\n0\n51\n90\n" + line(0, 0, 1, 1))
        << box(0, 0, std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    // 2^60 and 2^60 + 256: a step of 90 no longer changes the angle; read modulo 360 it is
    // the arc from 136 to 392 degrees.
    QTest::newRow("ARC with angles near 2^60 ends")
        << drawing("0\nARC\n8\n0\n10\n0\n20\n0\n40\n1e6\n50\n1152921504606846976\n51\n1152921504606847232\n")
        << box(-1e6, -1e6, 1e6, 694658.37);
    // Counting the lone vertex would stretch the box to (50,50).
    QTest::newRow("a one-vertex polyline does not count")
        << drawing(lwpolyline({{50, 50, 0}}, false) + line(0, 0, 1, 1)) << box(0, 0, 1, 1);
}

void TestDxfReaders::sizes()
{
    QFETCH(QByteArray, dxf);
    QFETCH(QRectF, extents);
    DxfSizeReader reader;
    QVERIFY(parse(dxf, reader));
    // The tolerance is a thousandth of the expected value but at least 0.001, so 1e9 may be off by
    // 1e6 and 0 by 0.001.
    auto near = [](double a, double e) { return std::fabs(a - e) <= 1e-3 * std::max(1.0, std::fabs(e)); };
    QVERIFY2(near(reader.minX, extents.left()), qPrintable(QString::number(reader.minX, 'g', 12)));
    QVERIFY2(near(reader.minY, extents.top()), qPrintable(QString::number(reader.minY, 'g', 12)));
    QVERIFY2(near(reader.maxX, extents.right()), qPrintable(QString::number(reader.maxX, 'g', 12)));
    QVERIFY2(near(reader.maxY, extents.bottom()), qPrintable(QString::number(reader.maxY, 'g', 12)));
}

// Each name is both the drawing's file name and its key in extents.json, so it has to match what
// the script writes.
void TestDxfReaders::sizesAgreeWithEzdxf_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("polyline, circle, arc and line (R2013)") << "outline";
    QTest::newRow("old-style polyline and an arc across 0 (R12)") << "old_polyline";
    QTest::newRow("beyond x 99999 (R2000)") << "far_away";
}

void TestDxfReaders::sizesAgreeWithEzdxf()
{
    QFETCH(QString, name);
    DxfSizeReader reader;
    std::ifstream in(m_ezdxf.filePath(name + ".dxf").toStdString());
    DL_Dxf dxf;
    QVERIFY(dxf.in(in, &reader));
    const QJsonArray e = m_extents.value(name).toArray();
    // An unknown name yields an empty array, which would otherwise read as four zeros.
    QCOMPARE(e.size(), 4);
    // Arcs are sampled at half the 5-unit step; the sag of radius 30 and up stays below 0.03.
    const double tol = 0.05;
    const double got[4] = {reader.minX, reader.minY, reader.maxX, reader.maxY};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::fabs(got[i] - e.at(i).toDouble()) <= tol,
                 qPrintable(QStringLiteral("%1: %2 vs ezdxf %3").arg(i).arg(got[i]).arg(e.at(i).toDouble())));
}

// Each reader holds its extrusion through a pointer, so copies need one of their own with the same
// values.
void TestDxfReaders::copies()
{
    DxfSizeReader a;
    a.setExtrusion(0, 0, -1, 2.5);
    a.addPoint(1, 2);
    {
        // The inner scope destroys the copies before the original is read again. A shared
        // extrusion would be gone by then.
        DxfSizeReader b(a);
        QCOMPARE(b.getExtrusion()->getDirection()[2], -1.0);
        QCOMPARE(b.getExtrusion()->getElevation(), 2.5);
        QVERIFY(b.getExtrusion() != a.getExtrusion());
        b.addPoint(-5, 10);
        QCOMPARE(b.minX, -5.0);
        DxfSizeReader c;
        c = b;
        // Self-assignment must not free the extrusion before copying from it; the checks below
        // read it afterwards.
        c = c;
        QCOMPARE(c.maxY, 10.0);
        QCOMPARE(c.getExtrusion()->getDirection()[2], -1.0);
    }
    // The point (-5,10) was added to the copy only, so the original still has 1 from its own first
    // point.
    QCOMPARE(a.minX, 1.0);
    QCOMPARE(a.getExtrusion()->getDirection()[2], -1.0);

    osg::ref_ptr<Polyline> target = new Polyline;
    DxfToShapeReader r(target.get());
    r.setOffsetX(3);
    // The spline is parsed first, so the copies below are taken from a reader that has already
    // been used.
    parse(drawing(splineEntity({V(0, 0, 0), V(1, 1, 0), V(2, 0, 0)})), r);
    EasyCreationAdapter base;
    {
        DxfToShapeReader copy(r);
        QCOMPARE(copy.getOffsetX(), 3.0);
        EasyCreationAdapter baseCopy(base);
        baseCopy = base;
        copy = r;
    }
    // Copying, assigning and destroying readers neither adds the spline again nor takes it out of
    // the target.
    QCOMPARE(int(target->getShapelines().size()), 1);
}

QTEST_MAIN(TestDxfReaders)
#include "tst_dxfreaders.moc"
