/*
 * Pins down the geometry of cPanelView and cBoard with figures worked out by hand: board defaults,
 * the shaped flag, turning a panel, splitting arcs into points, hit testing and the order of the
 * cutting contours. Panels are built from short point lists by polygon() and single() and mostly
 * compared as rounded text. A view gets its contour, paths and offset before it is turned or
 * handed to a board, since those steps work on what it already holds. Arcs in a contour are
 * thousandths of a degree, while ArcToPoints takes degrees.
 */
#include "TempHome.h"
#include "cBoard.h"
#include "cPanelView.h"

#include <QPainter>
#include <QTest>

// Reaches the private geometry helpers that the tables below pin down.
struct cPanelViewProbe
{
    static QList<QPointF> arcToPoints(const QPointF &s, const QPointF &e, double a, double step)
    {
        return cPanelView::ArcToPoints(s, e, a, step);
    }
};

struct cBoardProbe
{
    static QList<sContour> ncContours(const cBoard &b) { return b.lstParts(); }
};

namespace {

// arcs may be shorter than points: value(i) yields 0 past its end, which means a straight line
// from that point.
sContour polygon(const QList<QPointF> &points, int type = 30, const QList<int> &arcs = {})
{
    sContour c;
    c.type = type;
    for (int i = 0; i < points.size(); ++i)
        c.points.append({float(points[i].x()), float(points[i].y()), arcs.value(i)});
    return c;
}

// A hole is a contour with one point; its type tells which side it is drilled from, as the roll
// table shows.
sContour single(double x, double y, int type = 1)
{
    return polygon({QPointF(x, y)}, type);
}

// Leaves out the arcs, so a test that cares about them has to look at the points itself.
QString pointsText(const sContour &c)
{
    QStringList parts;
    for (const sContourPoint &p : c.points)
        parts << QStringLiteral("%1,%2").arg(qRound(p.x * 100) / 100.0).arg(qRound(p.y * 100) / 100.0);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    void boardDefaults();
    void boardFoldersUnderBase();
    void shapeTest_data();
    void shapeTest();
    void rollAngle_data();
    void rollAngle();
    void rollAngleRepeatsAndReturns();
    void arcCountsInBox();
    void arcToPoints_data();
    void arcToPoints();
    void impossibleArcStaysBounded();
    void pointInPanel_data();
    void pointInPanel();
    void ncPathOrder();
    void metaType();
};

void TestGeometry::boardDefaults()
{
    cBoard b;
    QCOMPARE(b.getLength(), 2440.0f);
    QCOMPARE(b.getWidth(), 1220.0f);
    // The size text is length, width, thickness, with the default thickness of 18 at the end.
    QCOMPARE(b.getBoardSize(), QStringLiteral("2440*1220*18"));
    QCOMPARE(b.getPanelsCounts(), QStringLiteral("0"));
    // Material and colour are joined by a dash that stays even when both are empty.
    QCOMPARE(b.getMaterial(), QStringLiteral("-"));
    QCOMPARE(b.setTaskBoardIndex(4), 0);
    // A negative index is refused with -1 and the stored 4 stays, while 0 is a valid index.
    QCOMPARE(b.setTaskBoardIndex(-1), -1);
    QCOMPARE(b.getTaskBoardIndex(), 4);
    QCOMPARE(b.setTaskBoardIndex(0), 0);
    // Numbers are written with six significant digits, so 1234567 turns into exponent form.
    QCOMPARE(cBoard(18.5f, 1234567, 600).getBoardSize(), QStringLiteral("1.23457e+06*600*18.5"));
    b.setMaterial(QStringLiteral("颗粒板"));
    b.setColor(QStringLiteral("白"));
    QCOMPARE(b.getMaterial(), QStringLiteral("颗粒板-白"));
    cPanelView v;
    v.setActualSize(596, 396.5);
    QCOMPARE(v.getActualSize(), QStringLiteral("596*396.5"));
}

void TestGeometry::boardFoldersUnderBase()
{
    // Has to be created before the board, so that the folders checked below are looked for under
    // the temporary home and not a real one.
    velmor::test::TempHome home;
    cBoard b;
    QVERIFY(QFileInfo(home.path() + QStringLiteral("/temp/thumbnail/Board")).isDir());
    QVERIFY(QFileInfo(home.path() + QStringLiteral("/temp/thumbnail/Panel")).isDir());
    // The path is relative to the home folder and starts with a slash, so callers put the home
    // path in front.
    QCOMPARE(cBoard::getThumbnailImageDirPath(), QStringLiteral("/temp/thumbnail"));
}

void TestGeometry::shapeTest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<int>("shaped");  // -1: contour not taken
    const QList<QPointF> rect{{0, 0}, {600, 0}, {600, 400}, {0, 400}};
    QTest::newRow("type 29 refused") << 29 << rect << -1;
    QTest::newRow("rectangle") << 30 << rect << 0;
    // All sides of this outline are straight and it has four points, but its corners are not
    // square, so the count alone does not make a rectangle.
    QTest::newRow("rhombus") << 30 << QList<QPointF>{{0, 0}, {100, 0}, {150, 80}, {50, 80}} << 1;
    QTest::newRow("three points") << 30 << QList<QPointF>{{0, 0}, {100, 0}, {0, 100}} << 1;
    // 100,50 lies on the right side, so the figure is still a square, yet the extra point makes it
    // count as shaped. The row also shows that type 31 is accepted.
    QTest::newRow("five points") << 31 << QList<QPointF>{{0, 0}, {100, 0}, {100, 50}, {100, 100}, {0, 100}} << 1;
}

void TestGeometry::shapeTest()
{
    QFETCH(int, type);
    QFETCH(QList<QPointF>, points);
    QFETCH(int, shaped);
    cPanelView v;
    sOutline before;
    // 7 is a marker that setContour would not produce in these rows: it must survive a refused
    // contour and be replaced by an accepted one.
    before.shaped = 7;
    v.setOutline(before);
    v.setContour(polygon(points, type));
    if (shaped < 0) {
        QCOMPARE(v.getOutline().shaped, 7);
        QVERIFY(v.getContour().points.isEmpty());
    } else {
        QCOMPARE(v.getOutline().shaped, shaped);
        QCOMPARE(v.getContour().points.size(), points.size());
    }
}

void TestGeometry::rollAngle_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPointF>("part");
    QTest::addColumn<QString>("outline");
    QTest::addColumn<QString>("partAfter");
    QTest::addColumn<int>("partType");
    // For 90 degrees x,y becomes 400 - y,x, so the hole at 0,200 lands on 200,0. It starts as type
    // 1 and takes its new type from the edge it ends on: 6 at y = 0, 3 at x = 0, 5 at the top.
    QTest::newRow("roll 90, 600x400, part on left edge") << 90 << QPointF(0, 200)
        << "400,0 400,600 0,600 0,0" << "200,0" << 6;
    // 400 - 100 = 300, so the hole ends at 300,100, away from the edges, and keeps type 1.
    QTest::newRow("roll 90, part inside") << 90 << QPointF(100, 100) << "400,0 400,600 0,600 0,0" << "300,100" << 1;
    QTest::newRow("roll 180") << 180 << QPointF(600, 100) << "600,400 0,400 0,0 600,0" << "0,300" << 3;
    // For 270 degrees x,y becomes y,600 - x: 300,0 lands on 0,300, and in the next row 0,100 lands
    // on 100,600.
    QTest::newRow("roll 270") << 270 << QPointF(300, 0) << "0,600 0,0 400,0 400,600" << "0,300" << 3;
    QTest::newRow("roll 270, top edge") << 270 << QPointF(0, 100) << "0,600 0,0 400,0 400,600" << "100,600" << 5;
}

void TestGeometry::rollAngle()
{
    QFETCH(int, angle);
    QFETCH(QPointF, part);
    QFETCH(QString, outline);
    QFETCH(QString, partAfter);
    QFETCH(int, partType);
    cPanelView v;
    v.setActualSize(600, 400);
    v.setContour(polygon({{0, 0}, {600, 0}, {600, 400}, {0, 400}}));
    v.setEntry(5, 6);
    v.setLabelPos(7, 8);
    v.addPath(single(part.x(), part.y()));
    v.setRollAngle(angle);
    QCOMPARE(v.getRollAngle(), angle);
    QCOMPARE(pointsText(v.getContour()), outline);
    QCOMPARE(pointsText(v.getPartsContour().first()), partAfter);
    QCOMPARE(int(v.getPartsContour().first().type), partType);
    // Entry and label points stay where the cutting software put them.
    QCOMPARE(v.getContour().entryX, 5.0f);
    QCOMPARE(v.getLabelX(), 7.0);
    // The actual size is not swapped either, although the turned outline is now 400 wide and 600
    // high.
    QCOMPARE(v.getActualLength(), 600.0);
}

void TestGeometry::rollAngleRepeatsAndReturns()
{
    cPanelView v;
    v.setActualSize(600, 400);
    v.setContour(polygon({{0, 0}, {600, 0}, {600, 400}, {0, 400}}));
    v.addPath(polygon({{10, 20}, {30, 20}, {30, 40}}, 29));
    v.setRollAngle(90);
    const QString turned = pointsText(v.getContour());
    // The angle is absolute: setting 90 twice must not turn the panel by 180, and setting 0 must
    // bring back the first position, paths included.
    v.setRollAngle(90);
    QCOMPARE(pointsText(v.getContour()), turned);
    v.setRollAngle(0);
    QCOMPARE(pointsText(v.getContour()), QStringLiteral("0,0 600,0 600,400 0,400"));
    QCOMPARE(pointsText(v.getPartsContour().first()), QStringLiteral("10,20 30,20 30,40"));
    cPanelView empty;
    empty.setRollAngle(90);
    // Without a contour there is nothing to turn, so the angle stays 0.
    QCOMPARE(empty.getRollAngle(), 0);
}

void TestGeometry::arcCountsInBox()
{
    // The arc from (0,0) to (100,0) bulges 20.71 below the x axis; a full turn must
    // lift the whole outline by that much.
    cPanelView v;
    // 90000 is a quarter turn. A chord of 100 gives a radius of 70.71, and its centre is 50 from
    // the chord, so the arc reaches 70.71 - 50 = 20.71 beyond it. The turned outline is moved
    // until its box starts at 0, which lifts the first point by that amount.
    v.setContour(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 30, {90000, 0, 0, 0}));
    v.setRollAngle(360);
    const sContour c = v.getContour();
    QVERIFY2(qAbs(c.points[0].y - 20.71f) < 0.02f, qPrintable(pointsText(c)));
    QVERIFY(qAbs(c.points[0].x) < 0.01f);
    // A straight outline does not move on a full turn.
    cPanelView straight;
    straight.setContour(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    straight.setRollAngle(360);
    QCOMPARE(pointsText(straight.getContour()), QStringLiteral("0,0 100,0 100,100 0,100"));
}

void TestGeometry::arcToPoints_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("middle");
    // A step of 1 along an arc length of 31.4 needs 32 pieces, hence 33 points; the quarter of
    // radius 100 is 157.1 long and needs 158 pieces. A positive angle runs counter-clockwise, so
    // from 0,0 to 20,0 it passes below the chord.
    QTest::newRow("half circle r 10, ccw") << QPointF(0, 0) << QPointF(20, 0) << 180.0 << 33 << QPointF(10, -10);
    QTest::newRow("half circle r 10, cw") << QPointF(0, 0) << QPointF(20, 0) << -180.0 << 33 << QPointF(10, 10);
    QTest::newRow("quarter r 100") << QPointF(100, 0) << QPointF(0, 100) << 90.0 << 159 << QPointF(70.71, 70.71);
}

void TestGeometry::arcToPoints()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, angle);
    QFETCH(int, count);
    QFETCH(QPointF, middle);
    const QList<QPointF> pts = cPanelViewProbe::arcToPoints(start, end, angle, 1);
    QCOMPARE(pts.size(), count);
    QCOMPARE(pts.first(), start);
    QCOMPARE(pts.last(), end);
    // The counts are odd, so this index is the true middle and shows on which side of the chord
    // the arc runs.
    const QPointF mid = pts.at(pts.size() / 2);
    QVERIFY2(QLineF(mid, middle).length() < 1.0, qPrintable(QStringLiteral("%1,%2").arg(mid.x()).arg(mid.y())));
}

void TestGeometry::impossibleArcStaysBounded()
{
    // A line of a broken order XML claiming a full turn between two distinct corners
    // would need a circle of radius ~1e18: turning such a panel must still finish.
    const QList<QPointF> pts = cPanelViewProbe::arcToPoints(QPointF(0, 0), QPointF(100, 0), 360.0, 1);
    // Only an upper bound, since the exact number does not matter; both end points must still be
    // exact.
    QVERIFY2(pts.size() < 100010, qPrintable(QString::number(pts.size())));
    QCOMPARE(pts.first(), QPointF(0, 0));
    QCOMPARE(pts.last(), QPointF(100, 0));

    cPanelView v;
    v.setContour(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 30, {360000, 0, 0, 0}));
    v.setRollAngle(90);
    QCOMPARE(v.getRollAngle(), 90);
    QCOMPARE(v.getContour().points.size(), 4);

    QImage image(200, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    QPen pen(Qt::black);
    // No pixel is checked: the drawing calls take the same arc and only have to return.
    v.drawPanelContour(painter, pen, 1);
    v.drawContour(painter, pen, true, false);
    v.drawPanelEdgeContour(painter, pen, 1);
}

void TestGeometry::pointInPanel_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << QPointF(1050, 550) << true;
    // The panel covers 1000 to 1100 by 500 to 600. A point must clear the edge by a small margin:
    // 0.005 is too little, while 0.02 in the last row is enough.
    QTest::newRow("too close to a corner in y") << QPointF(1050, 500.005) << false;
    QTest::newRow("outside right") << QPointF(1150, 550) << false;
    QTest::newRow("outside left") << QPointF(950, 550) << false;
    QTest::newRow("on the left edge") << QPointF(1000, 550) << false;
    QTest::newRow("just inside the left edge") << QPointF(1000.02, 550) << true;
}

void TestGeometry::pointInPanel()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    cPanelView v;
    v.setContour(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    v.setOffset(1000, 500);
    QCOMPARE(isPointInPanel(point.x(), point.y(), &v), inside);
    QVERIFY(!isPointInPanel(point.x(), point.y(), nullptr));
}

void TestGeometry::ncPathOrder()
{
    cBoard board;
    for (int i = 0; i < 2; ++i) {
        cPanelView v;
        sContour outline = polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
        outline.id = i + 1;
        v.setContour(outline);
        sContour hole = single(10, 10);
        // Ids 1 and 2 for outlines and 10 and 20 for holes let the order be read from the ids
        // alone.
        hole.id = 10 * (i + 1);
        v.addPath(hole);
        v.setOffset(200 * i, 100);
        board.addPanelView(v);
    }
    board.createNcPath();
    const QList<sContour> nc = cBoardProbe::ncContours(board);
    QCOMPARE(nc.size(), 4);
    QCOMPARE(nc[0].id, 1);
    QCOMPARE(nc[1].id, 10);
    QCOMPARE(nc[2].id, 2);
    QCOMPARE(nc[3].id, 20);
    QCOMPARE(pointsText(nc[2]), QStringLiteral("200,100 300,100 300,150 200,150"));
    QCOMPARE(pointsText(nc[3]), QStringLiteral("210,110"));
    // A second call must rebuild the list, not append to it, so the count stays at 4 and not 8.
    board.createNcPath();
    QCOMPARE(cBoardProbe::ncContours(board).size(), 4);

    // Board coordinates and back again.
    cPanelView v = board.getPanelViewList().at(1);
    const sContour before = v.getContour();
    // getContour4NcPath adds the offset and the setter takes it off again, so the pair must leave
    // the panel coordinates unchanged.
    v.setContour4NcPath(v.getContour4NcPath());
    QCOMPARE(pointsText(v.getContour()), pointsText(before));
}

void TestGeometry::metaType()
{
    const int id = cBoardMetaTypeId();
    // Asking again must return the same id and not register a second type.
    QCOMPARE(id, cBoardMetaTypeId());
    QCOMPARE(QByteArray(QMetaType::typeName(id)), QByteArray("cBoard"));
    cBoard b(18, 3000, 1500);
    b.setBoardId(QStringLiteral("B7"));
    const QVariant v = QVariant::fromValue(b);
    QCOMPARE(v.userType(), id);
    QCOMPARE(v.value<cBoard>().getBoardId(), QStringLiteral("B7"));
    // An int cannot be converted to a board, so value() returns a default-constructed one,
    // recognised by its length of 2440.
    QCOMPARE(QVariant(5).value<cBoard>().getLength(), 2440.0f);
}

// Runs with a QCoreApplication only, so painting here has to stay on QImage and without text.
QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
