/*
 * Checks how cIntegration turns the order data of a panel into cutting contours. The small
 * builders make one panel per table row; createPanelContours fills the contour list and also the
 * side thicknesses of the panel itself, and text() and sides() flatten both to strings so that a
 * row can state its whole expected result. Further tables cover toCutPosition, which moves a point
 * from the finished panel to the unbanded one, and offsetOutline, whose result is compared with an
 * inward offset made by the Clipper library.
 */
#include "cIntegration.h"

#include <clipper.hpp>

#include <QTest>

namespace {

sEdgeInfo edge(float thickness)
{
    sEdgeInfo e;
    e.edgeType = QStringLiteral("PVC");
    e.thickness = thickness;
    return e;
}

// The depth shows up as "d12" in the expected text; id and diameter of a hole are not compared by
// contours().
sMachiningInfo hole(float x, float y, int face, const QString &id = QStringLiteral("7"))
{
    sMachiningInfo m;
    m.id = id;
    m.type = 1;
    m.face = face;
    m.x = x;
    m.y = y;
    m.diameter = 5;
    m.depth = 12;
    return m;
}

// An entry of ends is only the end of a line, which starts where the line before it ended. x and y
// are not set here, so a slot row must add its start point afterwards.
sMachiningInfo path(int type, int face, const QList<QPointF> &ends, float depth = 18, float width = 0)
{
    sMachiningInfo m;
    m.id = QStringLiteral("9");
    m.type = type;
    m.face = face;
    m.depth = depth;
    m.width = width;
    for (int i = 0; i < ends.size(); ++i) {
        sLineInfo l;
        l.lineId = QString::number(i + 1);
        l.endX = float(ends[i].x());
        l.endY = float(ends[i].y());
        m.lines.append(l);
    }
    return m;
}

// The actual size is the finished one less two 2 mm bands: 600 - 4 = 596 and 400 - 4 = 396. It
// does not follow edgeThickness, which is why rows with thickness 0 still expect an outline of 596
// x 396. With edges = 0 a row can supply its own bands.
sPanelInfo panel600(float edgeThickness = 2, int edges = 4)
{
    sPanelInfo p;
    p.id = QStringLiteral("1001");
    p.name = QStringLiteral("侧板");
    p.length = 600;
    p.width = 400;
    p.thickness = 18;
    p.actualLength = 596;
    p.actualWidth = 396;
    for (int i = 0; i < edges; ++i)
        p.edges.append(edge(edgeThickness));
    return p;
}

// Coordinates are rounded to hundredths so that float noise cannot break a string compare. The arc
// is added only when it is not 0, and a contour without points ends after the colon and blank, as
// in "28 d5: ".
QString text(const sContour &c)
{
    QStringList parts;
    for (const sContourPoint &p : c.points)
        parts << QStringLiteral("%1,%2").arg(qRound(p.x * 100) / 100.0).arg(qRound(p.y * 100) / 100.0)
                + (p.arc ? QStringLiteral("a%1").arg(p.arc) : QString());
    return QStringLiteral("%1 d%2: ").arg(c.type).arg(double(c.depth)) + parts.join(QLatin1Char(' '));
}

// The order is left, bottom, right, top and not that of the edge list.
QString sides(const sPanelInfo &p)
{
    return QStringLiteral("%1 %2 %3 %4").arg(p.edgeLeft).arg(p.edgeBottom).arg(p.edgeRight).arg(p.edgeTop);
}

// The sign depends on the direction of the ring, so callers take the absolute value. The modulo
// joins the last point to the first, and the products are formed in double because a float has too
// few digits for areas of this size.
double shoelace(const QList<sLineInfo> &lines)
{
    double a = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const sLineInfo &p = lines[i];
        const sLineInfo &q = lines[(i + 1) % lines.size()];
        a += double(p.endX) * q.endY - double(q.endX) * p.endY;
    }
    return a / 2;
}

} // namespace

// addColumn and QFETCH handle values through the meta type system, so this has to stand at global
// scope, ahead of the first use of the type in a table.
Q_DECLARE_METATYPE(sPanelInfo)

class TestContours : public QObject
{
    Q_OBJECT
private slots:
    void contours_data();
    void contours();
    void emptyPanel();
    void cutPosition_data();
    void cutPosition();
    void offsetAgainstClipper_data();
    void offsetAgainstClipper();
};

void TestContours::contours_data()
{
    QTest::addColumn<sPanelInfo>("panel");
    QTest::addColumn<QString>("sideValues");
    QTest::addColumn<QStringList>("contours");

    sPanelInfo p = panel600();
    // The left and bottom bands move the origin: 100 - 2 = 98 and 50 - 2 = 48.
    p.machinings = {hole(100, 50, 5)};
    QTest::newRow("rectangle with banded hole") << p << "2 2 2 2"
        << QStringList{"30 d18: 0,0 596,0 596,396 0,396", "1 d12: 98,48"};

    p = panel600(0);
    p.machinings = {hole(100, 50, 5)};
    QTest::newRow("unbanded edges keep hole") << p << "0 0 0 0"
        << QStringList{"30 d18: 0,0 596,0 596,396 0,396", "1 d12: 100,50"};

    p = panel600();
    // -5 - 2 is raised to 0, while 700 - 2 and 500 - 2 are cut back to 596 and 396. Faces 5, 2, 7
    // and 3 must give the kinds 1, 6, 0 and 4.
    p.machinings = {hole(-5, 50, 5), hole(700, 500, 2), hole(10, 10, 7), hole(10, 10, 3)};
    QTest::newRow("holes clamp and take kinds by face") << p << "2 2 2 2"
        << QStringList{"30 d18: 0,0 596,0 596,396 0,396", "1 d12: 0,48", "6 d12: 596,396", "0 d12: 8,8",
                       "4 d12: 8,8"};

    p = panel600(0);
    // With grooveType 1 both paths must come out ahead of the outline, kind 30. Each closed
    // polyline starts with its last end point, so 100,100 appears first and last.
    p.machinings = {path(3, 5, {{50, 50}, {100, 50}, {100, 100}}, 18), path(3, 6, {{10, 10}, {20, 10}}, 17.5)};
    p.machinings[0].grooveType = 1;
    p.machinings[1].grooveType = 1;
    QTest::newRow("inner cuts first, depth 18 becomes 18.1") << p << "0 0 0 0"
        << QStringList{"29 d18.1: 100,100 50,50 100,50 100,100", "28 d17.5: 20,10 10,10 20,10",
                       "30 d18: 0,0 596,0 596,396 0,396"};

    p = panel600(0);
    // Width 6 puts 3 on either side of the line: from 50,50 to 300,50 the slot covers y 47 to 53,
    // and towards 50,300 it covers x 47 to 53.
    p.machinings = {path(3, 4, {{300, 50}}, 8, 6), path(3, 6, {{300, 50}}, 8, 6), path(3, 5, {{50, 300}}, 8, 6)};
    p.machinings[0].x = p.machinings[1].x = p.machinings[2].x = 50;
    p.machinings[0].y = p.machinings[1].y = p.machinings[2].y = 50;
    QTest::newRow("slots: face 4 none, face 6 kind 28") << p << "0 0 0 0"
        << QStringList{"30 d18: 0,0 596,0 596,396 0,396", "28 d8: 50,47 300,47 300,53 50,53",
                       "29 d8: 47,50 53,50 53,300 47,300"};

    p = panel600(0);
    // 599.95 is pulled to the panel length of 600, where 599.85 in the next row is not. A polyline
    // round the whole panel takes the place of the rectangle built from the actual size.
    p.machinings = {path(3, 5, {{0, 0}, {599.95f, 0}, {599.95f, 400}, {0, 400}}),
                    path(3, 6, {}, 5)};
    QTest::newRow("polyline without lines has no points") << p << "0 0 0 0"
        << QStringList{"30 d18: 0,400 0,0 600,0 600,400 0,400", "28 d5: "};

    p = panel600(0);
    p.machinings = {path(3, 5, {{0, 0}, {599.85f, 0}, {599.85f, 400}, {599.85f, 400}, {0, 400}})};
    QTest::newRow("599.85 stays, repeated point dropped") << p << "0 0 0 0"
        << QStringList{"30 d18: 0,400 0,0 599.85,0 599.85,400 0,400"};

    // The outline machining is not repeated as a polyline and the machining after it
    // is still drawn.
    p = panel600(0);
    p.machinings = {path(3, 5, {{0, 0}, {600, 0}, {600, 400}, {0, 400}}), hole(30, 40, 5)};
    QTest::newRow("outline before a hole") << p << "0 0 0 0"
        << QStringList{"30 d18: 0,400 0,0 600,0 600,400 0,400", "1 d12: 30,40"};

    p = panel600(0, 0);
    p.edges = {edge(1), edge(2), edge(3)};
    // Band 1 lies on the bottom, 3 on the left, and 2 on the slope, which counts as both right and
    // top. The slope 2x + 3y = 1200 moves in by 2 to 1192.79, so it meets y = 1 at x = 594.89 and
    // x = 3 at y = 395.6.
    p.machinings = {path(3, 5, {{600, 0}, {0, 400}, {0, 0}})};
    QTest::newRow("three edges, right triangle") << p << "3 1 2 2"
        << QStringList{"30 d18: 3,1 594.89,1 3,395.6 3,1"};

    p = panel600(0, 0);
    p.edges = {edge(1), edge(2), edge(3), edge(4)};
    // A shaped outline keeps the coordinates of the finished panel, so it starts at 4,1 and not at
    // 0,0; the far sides are 600 - 2 = 598 and 400 - 3 = 397.
    p.machinings = {path(3, 5, {{600, 0}, {600, 400}, {0, 400}, {0, 0}})};
    QTest::newRow("shaped outline, sides by position") << p << "4 1 2 3"
        << QStringList{"30 d18: 4,1 598,1 598,397 4,397 4,1"};
}

void TestContours::contours()
{
    QFETCH(sPanelInfo, panel);
    QFETCH(QString, sideValues);
    QFETCH(QStringList, contours);
    QList<sContour> out;
    // Has to run before sides(), because it writes the side thicknesses into the panel. The 6 must
    // come back as the diameter of the outline contour.
    QVERIFY(cIntegration::createPanelContours(panel, &out, 6));
    QCOMPARE(sides(panel), sideValues);
    QStringList got;
    for (const sContour &c : out) {
        got << text(c);
        QCOMPARE(c.rollAngle, 0);
        if (c.type == 30)
            QCOMPARE(c.diameter, 6.0f);
    }
    QCOMPARE(got, contours);
}

void TestContours::emptyPanel()
{
    sPanelInfo empty;
    // A marker: a refused panel must keep its old side values.
    empty.edgeLeft = 5;
    QList<sContour> out;
    QVERIFY(!cIntegration::createPanelContours(empty, &out, 0));
    QVERIFY(out.isEmpty());
    QCOMPARE(empty.edgeLeft, 5.0f);
    sPanelInfo named;
    named.name = QStringLiteral("x");
    QVERIFY(!cIntegration::createPanelContours(named, nullptr, 0));
    QVERIFY(cIntegration::createPanelContours(named, &out, 0));
}

void TestContours::cutPosition_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("result");
    // With the origin at 0,0 nothing is moved or clamped, so -5 survives and the zero size is no
    // error.
    QTest::newRow("no origin") << QPointF(-5, 50) << QPointF(0, 0) << QSizeF(0, 0) << true << QPointF(-5, 50);
    QTest::newRow("shift") << QPointF(100, 50) << QPointF(2, 2) << QSizeF(596, 396) << true << QPointF(98, 48);
    QTest::newRow("clamp low") << QPointF(-5, 50) << QPointF(2, 2) << QSizeF(596, 396) << true << QPointF(0, 48);
    QTest::newRow("clamp high") << QPointF(900, 900) << QPointF(2, 2) << QSizeF(596, 396) << true << QPointF(596, 396);
    QTest::newRow("zero size") << QPointF(10, 10) << QPointF(2, 2) << QSizeF(596, 0) << false << QPointF(10, 10);
}

void TestContours::cutPosition()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, origin);
    QFETCH(QSizeF, size);
    QFETCH(bool, ok);
    QFETCH(QPointF, result);
    double x = point.x(), y = point.y();
    QCOMPARE(cIntegration::toCutPosition(x, y, origin.x(), origin.y(), size.width(), size.height()), ok);
    QCOMPARE(QPointF(x, y), result);
}

void TestContours::offsetAgainstClipper_data()
{
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<double>("thickness");
    // Counter-clockwise, as order files give them; each row also runs clockwise.
    QTest::newRow("rectangle, 2 mm") << QList<QPointF>{{600, 0}, {600, 400}, {0, 400}, {0, 0}} << 2.0;
    QTest::newRow("800 x 500, 2 mm") << QList<QPointF>{{800, 0}, {800, 500}, {0, 500}, {0, 0}} << 2.0;
    QTest::newRow("L shape, 1 mm")
        << QList<QPointF>{{600, 0}, {600, 200}, {300, 200}, {300, 400}, {0, 400}, {0, 0}} << 1.0;
    QTest::newRow("trapezoid, 3 mm") << QList<QPointF>{{800, 0}, {650, 300}, {150, 300}, {0, 0}} << 3.0;
}

void TestContours::offsetAgainstClipper()
{
    QFETCH(QList<QPointF>, outline);
    QFETCH(double, thickness);

    // The same ring both ways round; the clockwise one starts from the same point.
    QList<QPointF> clockwise{outline.last()};
    // The last point is already in the list, so the loop starts one before it: 0,0 is followed by
    // 0,400, then 600,400 and 600,0 for the first row.
    for (int i = outline.size() - 2; i >= 0; --i)
        clockwise.append(outline.at(i));

    QList<QSet<QPair<int, int>>> cutPoints;
    ClipperLib::Path original;
    // Clipper works on integers, so millimetres are scaled by 1000 and its areas have to be
    // divided by 1e6.
    for (const QPointF &p : outline)
        original.push_back(ClipperLib::IntPoint(qRound64(p.x() * 1000), qRound64(p.y() * 1000)));
    // The argument is the miter limit, set high so that corners stay pointed instead of being
    // squared off.
    ClipperLib::ClipperOffset offset(1000);
    offset.AddPath(original, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, -thickness * 1000);   // inward
    QCOMPARE(int(solution.size()), 1);
    const double expected = std::abs(ClipperLib::Area(solution.front())) / 1e6;

    for (const QList<QPointF> &ring : {outline, clockwise}) {
        QList<sLineInfo> lines;
        for (const QPointF &p : ring) {
            sLineInfo l;
            l.endX = float(p.x());
            l.endY = float(p.y());
            lines.append(l);
        }
        QList<sEdgeInfo> edges;
        // One band per line, all equal, because the Clipper offset uses a single distance for the
        // whole ring.
        for (int i = 0; i < lines.size(); ++i)
            edges.append(edge(float(thickness)));

        double minX = 0, minY = 0;
        QVERIFY(cIntegration::offsetOutline(lines, edges, minX, minY));
        double lowX = 1e9, lowY = 1e9;
        QSet<QPair<int, int>> points;
        for (const sLineInfo &l : lines) {
            lowX = qMin(lowX, double(l.endX));
            lowY = qMin(lowY, double(l.endY));
            // A set of rounded points ignores start and direction, so both rings can be compared
            // directly at the end.
            points.insert({qRound(l.endX * 100), qRound(l.endY * 100)});
        }
        QVERIFY(qAbs(minX - lowX) < 1e-3);
        QVERIFY(qAbs(minY - lowY) < 1e-3);
        // Inside the finished outline, which starts at 0: the band's width in at least.
        QVERIFY2(minX > thickness - 1e-3 && minY > thickness - 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(minX).arg(minY)));

        const double actual = std::abs(shoelace(lines));
        // The tolerance is relative: 596 x 396 = 236016 may be off by about 2.4 square
        // millimetres.
        QVERIFY2(qAbs(actual - expected) < expected * 1e-5,
                 qPrintable(QStringLiteral("area %1, Clipper %2").arg(actual).arg(expected)));
        cutPoints.append(points);
    }
    QCOMPARE(cutPoints.at(1), cutPoints.at(0));
}

QTEST_GUILESS_MAIN(TestContours)
#include "tst_contours.moc"
